#include <gtest/gtest.h>

#include "tests/editor/text/text_editor_fixture.h"

namespace vtq::test {
namespace {

class ScrollIntoViewTest : public TextEditorTest {
 protected:
  // Lines that fit the text area (the page of the centring rules).
  int32_t Rows() const { return ed_->TextAreaHeight[avMain] / (ed_->LineHeight + ed_->ExtraLineSpacing); }
  int32_t AreaLeft() const { return ed_->TextEdges(avMain).Left + ed_->LeftMargin; }
  int32_t AreaRight() const { return ed_->TextEdges(avMain).Right - ed_->RightMargin; }
};

TEST_F(ScrollIntoViewTest, CentringTheCaretARangeAndTheSelection) {
  Make(OneLetterLines(200));
  const int32_t k = Rows();
  ASSERT_GT(k, 4);
  ed_->SetCaretOffset(2 * 2 * 100);  // line 100
  ed_->ScrollCaretToCenter(false);
  EXPECT_EQ(ed_->TopLine[avMain], 100 - k / 2);
  ed_->SetTopLine(avMain, 98);
  ed_->ScrollCaretToCenter(true);  // visible: stays
  EXPECT_EQ(ed_->TopLine[avMain], 98);

  // A range shorter than the page is centred; a taller one shows its middle part.
  ed_->ScrollRangeIntoView(2 * 2 * 40, 2 * 2 * 44, false);
  EXPECT_EQ(ed_->TopLine[avMain], 40 - (k - 4) / 2);
  ed_->ScrollRangeIntoView(2 * 2 * (10 + k + 10), 2 * 2 * 10, false);
  EXPECT_EQ(ed_->TopLine[avMain], 10 + 5);
  ed_->ScrollRangeIntoView(2 * 2 * 16, 2 * 2 * 17, true);  // already shown
  EXPECT_EQ(ed_->TopLine[avMain], 15);

  ed_->SelectOffsets(2 * 2 * 150, 2 * 2 * 152, false);
  ed_->ScrollSelectionIntoView(false);
  EXPECT_EQ(ed_->TopLine[avMain], 150 - (k - 2) / 2);

  // The caret on the same screen row.
  ed_->SetCaretOffset(2 * 2 * 60);
  EXPECT_TRUE(ed_->ScrollCaretToRow(3, avMain));
  EXPECT_EQ(ed_->TopLine[avMain], 57);
  EXPECT_FALSE(ed_->ScrollCaretToRow(3, avMain));
}

TEST_F(ScrollIntoViewTest, ASelectionOnOneLineIsCentredHorizontally) {
  Make<TKVEditorText, TFixedWidthView>(std::u16string(300, u'x'));  // 8 pixels each
  ed_->HorExtent[avMain] = 300 * 8;  // as painting the line leaves it
  ed_->SelectOffsets(2 * 200, 2 * 210, false);
  ed_->ScrollSelectionIntoView(false);
  const TRect r = ed_->GetSelectionRect(avMain);
  EXPECT_LE(std::abs((r.Left + r.Right) - (AreaLeft() + AreaRight())), 1);
  // A selection over two lines leaves the horizontal position alone.
  Make<TKVEditorText, TFixedWidthView>(std::u16string(300, u'x') + u"\n" + std::u16string(300, u'x'));
  ed_->SelectOffsets(2 * 200, 2 * 500, false);
  ed_->ScrollSelectionIntoView(false);
  EXPECT_EQ(ed_->HorScroll[avMain], 0);
}

TEST_F(ScrollIntoViewTest, TheCaretMovesIntoTheVisibleText) {
  Make<TKVEditorText, TFixedWidthView>(OneLetterLines(100));
  ed_->SetCaretOffset(0);
  ed_->SetTopLine(avMain, 30);
  ed_->MoveCaretIntoView();
  EXPECT_EQ(ed_->Carets[avMain]->Line, 30);
  ed_->SetTopLine(avMain, 0);
  ed_->MoveCaretIntoView();
  EXPECT_EQ(ed_->Carets[avMain]->Line, ed_->LastVisibleLine(avMain));

  // Left of the text area after scrolling sideways: one character inside the left edge.
  Make<TKVEditorText, TFixedWidthView>(std::u16string(300, u'x'));
  ed_->SetCaretOffset(2 * 5);
  ed_->HorExtent[avMain] = 300 * 8;
  ed_->SetHorScroll(avMain, 80);
  ed_->MoveCaretIntoView();
  EXPECT_EQ(ed_->GetCaretOffset(), 2 * 11);  // x 88: the cell under 80 + 8
  EXPECT_GE(ed_->CaretRect[avMain].Left, AreaLeft());
}

}  // namespace
}  // namespace vtq::test

namespace vtq::test {
namespace {

// Inside an update, paint requests only collect in the dirty lines.
class PaintRangesTest : public TextEditorTest {
 protected:
  std::pair<int32_t, int32_t> Dirty() const { return {ed_->DirtyFrom[avMain], ed_->DirtyTo[avMain]}; }
  void Clean() {
    ed_->DirtyFrom[avMain] = INT32_MAX;
    ed_->DirtyTo[avMain] = -1;
  }
  static int32_t Line(int32_t L) { return 2 * 2 * L; }  // start of a one-letter line, UTF-16
};

TEST_F(PaintRangesTest, SelectionChangesRepaintTheLinesWhoseStateChanged) {
  Make(OneLetterLines(20));
  ed_->LinesPerPage[avMain] = 5;  // lines 0 .. 5 are shown
  TUpdateBracket update(*ed_);
  Clean();
  ed_->SelectOffsets(Line(1), Line(3), false);
  EXPECT_EQ(Dirty(), std::make_pair(1, 3));
  Clean();
  ed_->SelectOffsets(Line(1), Line(4), false);  // the lower end stays: between the upper ends
  EXPECT_EQ(Dirty(), std::make_pair(3, 4));
  Clean();
  ed_->SelectOffsets(Line(2) + 2, Line(4), false);  // the upper end stays: between the lower ends
  EXPECT_EQ(Dirty(), std::make_pair(1, 2));
  Clean();
  ed_->SelectOffsets(Line(9), Line(9) + 2, false);  // old lines 2 .. 4, new ones out of view
  EXPECT_EQ(Dirty(), std::make_pair(2, 5));
  Clean();
  ed_->SelectOffsets(Line(10), Line(12), false);  // both out of view
  EXPECT_EQ(Dirty(), std::make_pair(INT32_MAX, -1));

  // Offset ranges: clipped to the shown lines, deferred or not.
  Clean();
  ed_->PaintOffsetRange(Line(3), Line(0), avMain, true);
  EXPECT_EQ(Dirty(), std::make_pair(0, 3));
  Clean();
  ed_->PaintOffsetRange(Line(4), Line(15), avMain, false);
  EXPECT_EQ(Dirty(), std::make_pair(4, 5));
  Clean();
  ed_->PaintOffsetRange(Line(8), Line(8), avMain, false);
  EXPECT_EQ(Dirty(), std::make_pair(INT32_MAX, -1));
  Clean();
  ed_->PaintOffsetRange(data_->Size, data_->Size, avMain, false);  // the text's end: its last line
  EXPECT_EQ(Dirty(), std::make_pair(INT32_MAX, -1));

  // The caret's line, while shown.
  Clean();
  ed_->SetCaretOffset(Line(2));
  Clean();
  ed_->PaintCaretLine(avMain);
  EXPECT_EQ(Dirty(), std::make_pair(2, 2));
}

}  // namespace
}  // namespace vtq::test
