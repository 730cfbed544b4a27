#include <gtest/gtest.h>

#include "tests/editor/text/text_editor_fixture.h"

namespace vtq::test {
namespace {

TEST_F(TextEditorTest, TheTopLineStopsAtTheLastFullPage) {
  Make(OneLetterLines(20));  // lines 0 .. 19
  ed_->LinesPerPage[avMain] = 5;
  ed_->SetTopLine(avMain, 100);
  EXPECT_EQ(ed_->TopLine[avMain], 15);
  ed_->SetTopLine(avMain, 14);
  // Down by 3 near the end: stops at the last full page and says it cannot go on.
  EXPECT_FALSE(ed_->Scroll(8, avMain, false, false, 3));
  EXPECT_EQ(ed_->TopLine[avMain], 15);
  EXPECT_TRUE(ed_->Scroll(4, avMain, false, false, 3));
  EXPECT_EQ(ed_->TopLine[avMain], 12);
  EXPECT_FALSE(ed_->Scroll(4, avMain, false, true, 0));
  EXPECT_EQ(ed_->TopLine[avMain], 0);
  // Fewer lines than a page: the top line stays 0.
  Make(OneLetterLines(3));
  ed_->LinesPerPage[avMain] = 5;
  ed_->SetTopLine(avMain, 2);
  EXPECT_EQ(ed_->TopLine[avMain], 0);
}

TEST_F(TextEditorTest, HorizontalScrollingReachesEightCharactersBeyondTheWidestLine) {
  Make(u"text");
  const int32_t width = ed_->TextWidthOf(avMain);
  const int32_t cw = ed_->CharWidth;
  ASSERT_GT(cw, 0);
  ed_->HorExtent[avMain] = width + 100;
  ed_->SetHorScroll(avMain, 100000);
  EXPECT_EQ(ed_->HorScroll[avMain], 100 + 8 * cw);
  ed_->SetHorScroll(avMain, -5);
  EXPECT_EQ(ed_->HorScroll[avMain], 0);
  // The widest line is narrower than the text area: the position stays 0.
  ASSERT_GT(width / 2, 8 * cw);
  ed_->HorExtent[avMain] = width / 2;
  ed_->SetHorScroll(avMain, 100000);
  EXPECT_EQ(ed_->HorScroll[avMain], 0);
  // Wrapped at the window in the cell layout: never scrolled.
  ed_->SetTextLayout(tlLTRMono, false, nullptr);
  ed_->SetWordWrap(-1, 0);
  ed_->HorExtent[avMain] = width + 100;
  ed_->SetHorScroll(avMain, 50);
  EXPECT_EQ(ed_->HorScroll[avMain], 0);
}

TEST_F(TextEditorTest, ACaretAtTheLeftEdgeBringsEightCharactersIntoView) {
  // Digits as wide as CharWidth: the caret's x is its column in CharWidth cells.
  Make<TKVEditorText, TFixedWidthView>(u"0123456789012345678901234567890123456789012345678901234567890123456789");
  const int32_t cw = ed_->CharWidth;
  ed_->HorExtent[avMain] = 200 * cw;
  ed_->SetHorScroll(avMain, 40 * cw);
  ed_->SetCaretOffset(2 * 40);  // at the left edge of the text area
  ed_->ScrollCaretIntoView(avMain);
  EXPECT_EQ(ed_->HorScroll[avMain], 32 * cw);
  ed_->SetCaretOffset(2 * 3);
  ed_->ScrollCaretIntoView(avMain);
  EXPECT_EQ(ed_->HorScroll[avMain], 0);
}

TEST_F(TextEditorTest, AVerticalBarOverAHundredThousandLinesUsesDivisorFour) {
  std::u16string text(99999, u'\n');
  Make(text, kUtf8);
  ASSERT_EQ(ed_->ViewLineCount[avMain], 100001);
  TScrollInfo info;
  int32_t divisor = 0;
  ed_->LinesPerPage[avMain] = 40;
  ed_->SetTopLine(avMain, 50000);
  ed_->GetScrollInfo(true, info, divisor, avMain);
  EXPECT_EQ(divisor, 4);
  EXPECT_EQ(info.Max, 99999 / 4);
  EXPECT_EQ(info.Page, 10);
  EXPECT_EQ(info.Pos, 12500);
}

TEST_F(TextEditorTest, TheAlternateViewContinuesOnePageFurther) {
  Make(OneLetterLines(60));
  AttachAlternate();
  ed_->LinesPerPage = {10, 10};
  ed_->SetViewSync(1);
  ed_->SetTopLine(avMain, 5);
  EXPECT_EQ(ed_->TopLine[avAlternate], 15);
  ed_->SetTopLine(avAlternate, 30);
  EXPECT_EQ(ed_->TopLine[avMain], 20);
  // A fixed distance, kept from either side.
  ed_->SetTopLine(avMain, 0);
  ed_->SetTopLine(avAlternate, 7);
  ed_->SetViewSync(2);
  EXPECT_EQ(ed_->SyncDistance, 7);
  ed_->SetTopLine(avMain, 20);
  EXPECT_EQ(ed_->TopLine[avAlternate], 27);
  ed_->SetTopLine(avAlternate, 40);
  EXPECT_EQ(ed_->TopLine[avMain], 33);
}

TEST_F(TextEditorTest, LinkedViewsOfDifferentWidthsCarryLinesOverByOffset) {
  // Window wrap: the main view 10 characters wide, the alternate one wider.
  std::u16string text;
  for (int i = 0; i < 40; ++i) text += u"aaaa bbbb cccc dddd\n";
  Make<TKVEditorText, TFixedWidthView>(text);
  AttachAlternate(600);
  ed_->TextAreaWidth[avMain] = 80;
  ed_->SetWordWrap(-1, 0);
  ASSERT_GT(ed_->ViewLineCount[avMain], ed_->ViewLineCount[avAlternate]);
  ed_->LinesPerPage = {5, 5};
  // Three main-view lines apart: the alternate view's top line holds the start of main line 3.
  ed_->TopLine[avMain] = 0;
  ed_->TopLine[avAlternate] = ed_->FindLine(ed_->ViewLines(avMain)[3].offset, avAlternate);
  ed_->SetViewSync(2);
  ASSERT_EQ(ed_->SyncDistance, ed_->FindLine(ed_->ViewLines(avAlternate)[ed_->TopLine[avAlternate]].offset, avMain));
  const int32_t distance = ed_->SyncDistance;
  ed_->SetTopLine(avMain, 8);
  EXPECT_EQ(ed_->TopLine[avAlternate], ed_->FindLine(ed_->ViewLines(avMain)[8 + distance].offset, avAlternate));
  ed_->SetTopLine(avAlternate, 10);
  EXPECT_EQ(ed_->TopLine[avMain], ed_->FindLine(ed_->ViewLines(avAlternate)[10].offset, avMain) - distance);
}

}  // namespace
}  // namespace vtq::test
