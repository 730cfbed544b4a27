/*
 * Checks the numbers the editor derives from its font and layout settings: character widths, line
 * height, margins, wrapped line starts and page starts. Most tests put the editor on a view with a
 * fixed width table, so that pixel values can be worked out by hand. They change a setting through
 * the editor and read its metric fields back at once. Where a page or window size matters, the
 * tests write it into the editor themselves, before the call that lays out lines or collects
 * pages.
 */
#include <gtest/gtest.h>

#include <QFontDatabase>

#include "tests/editor/text/text_editor_fixture.h"

namespace vtq::test {
namespace {

class MeasuringTest : public TextEditorTest {
 protected:
  TKVEditorText* MakeFixed(const std::u16string& Text) { return Make<TKVEditorText, TFixedWidthView>(Text); }
  std::vector<int32_t> LineStarts() {
    std::vector<int32_t> out;
    // The last entry of ViewLines closes the list and starts no line, so the loop stops one short
    // of it. Offsets are bytes of two-byte text, and halving them gives character positions as in
    // the literals.
    for (int32_t i = 0; i + 1 < ed_->ViewLineCount[avMain]; ++i) out.push_back(ed_->ViewLines(avMain)[i].offset / 2);
    return out;
  }
};

TEST_F(MeasuringTest, TheProportionalLayoutMeasuresFromTheWidthTable) {
  MakeFixed(u"text");
  EXPECT_EQ(ed_->TextLayout, tlLTR);
  EXPECT_EQ(ed_->CharWidth, 8);
  EXPECT_EQ(ed_->SpaceWidth, 5);
  EXPECT_EQ(ed_->DisplayedSpaceWidth, 5);
  EXPECT_EQ(ed_->SpaceMarkWidth, 8);
  EXPECT_EQ(ed_->DigitWidth, 8);
  EXPECT_FALSE(ed_->Monospaced);  // "i" 4, "M" 8
  EXPECT_FALSE(ed_->RectangularPossible());
  // Full-width forms: ASCII is measured as its full-width form.
  EXPECT_EQ(ed_->LayoutCharWidth(u'a'), 8);
  ed_->SetTextLayout(tlLTR, true, nullptr);
  EXPECT_EQ(ed_->LayoutCharWidth(u'a'), 16);
  EXPECT_EQ(ed_->SpaceWidth, 16);  // U+3000
  EXPECT_EQ(ed_->SpaceString(2), u"\u3000\u3000");
  // The space mark follows the forms in use: the wide katakana dot with full-width forms, the
  // middle dot without them.
  ed_->SetShowSpaces(true);
  EXPECT_EQ(ed_->SpaceString(1), u"\u30FB");
  ed_->SetTextLayout(tlLTR, false, nullptr);
  EXPECT_EQ(ed_->SpaceString(1), u"\u00B7");
  ed_->SetShowSpaces(false);
  EXPECT_EQ(ed_->SpaceString(3), u"   ");
}

TEST_F(MeasuringTest, ExtraFontHeightAppliesOnlyAboveThreePixels) {
  MakeFixed(u"text");
  const int32_t h = ed_->LineHeight;
  // Both spacings below are derived from h, so they leave exactly 3 and 4 pixels with any font. A
  // font of 4 pixels would make "changed" and "unchanged" look alike.
  ASSERT_GT(h, 4);
  ed_->SetSpacing(3 - h, 0, 0);  // 14 - 11 = 3: stays 14
  EXPECT_EQ(ed_->LineHeight, h);
  ed_->SetSpacing(4 - h, 0, 0);  // 14 - 10 = 4
  EXPECT_EQ(ed_->LineHeight, 4);
  ed_->SetSpacing(0, 2, 0);
  EXPECT_EQ(ed_->LineHeight, h);
  // Line spacing stays out of LineHeight but counts in the page: with h = 14 and an area of 160
  // pixels, 160 / 16 gives 10 lines. A page never has less than one.
  EXPECT_EQ(ed_->LinesPerPage[avMain], std::max(ed_->TextAreaHeight[avMain] / (h + 2), 1));
}

TEST_F(MeasuringTest, CellWidthChangesWaitForTheCellLayout) {
  MakeFixed(u"text");
  const int32_t width = ed_->CharWidth;
  ed_->SetSpacing(0, 0, 5);  // stored only: the proportional layout has no cells
  EXPECT_EQ(ed_->ExtraFontWidth, 5);
  EXPECT_EQ(ed_->CharWidth, width);
  EXPECT_FALSE(ed_->FontRemeasurePending);
  // The stored 5 takes effect only now: an "m" of 8 pixels gives cells of 13, and the space takes
  // a whole cell too.
  ed_->SetTextLayout(tlLTRMono, false, nullptr);
  EXPECT_EQ(ed_->CharWidth, view_->TextExtent(u"m").width() + 5);
  EXPECT_EQ(ed_->SpaceWidth, ed_->CharWidth);
  EXPECT_TRUE(ed_->Monospaced);
  EXPECT_TRUE(ed_->DoubleWidthCells);
  EXPECT_TRUE(ed_->RectangularPossible());
  // Equal cells are not enough for rectangular selection; word wrap rules it out again.
  ed_->SetWordWrap(20, 0);
  EXPECT_FALSE(ed_->RectangularPossible());
}

TEST_F(MeasuringTest, SettingsMadeInsideAFontChangeWaitForItsEnd) {
  MakeFixed(u"text");
  const int32_t h = ed_->LineHeight;
  // Inside the pair a setting is stored and marked as pending while the old metrics stay in force.
  // The end measures and must also leave no update open, hence the check of UpdateCount.
  ed_->BeginFontChange();
  ed_->SetSpacing(4 - h, 0, 0);
  EXPECT_TRUE(ed_->FontRemeasurePending);
  EXPECT_EQ(ed_->LineHeight, h);
  ed_->EndFontChange();
  EXPECT_FALSE(ed_->FontRemeasurePending);
  EXPECT_EQ(ed_->LineHeight, 4);
  EXPECT_EQ(ed_->UpdateCount, 0);

  // Before the view shows the editor, settings are stored for later too.
  TFixedWidthView other;
  // Declared after its view, so it is destroyed first.
  TKVEditorText detached(&other);
  detached.SetSpacing(4 - h, 1, 0);
  EXPECT_TRUE(detached.FontRemeasurePending);
  EXPECT_EQ(detached.ExtraLineSpacing, 1);
}

TEST_F(MeasuringTest, TextDirectionSwitchesBetweenTheShapedLayouts) {
  MakeFixed(u"text");
  ed_->SetTextLayout(tlLTRMono, false, nullptr);
  ed_->SetTextDirection(2);
  EXPECT_EQ(ed_->TextLayout, tlUniscribeRTL);
  EXPECT_EQ(ed_->BidiLayout, 2);
  ed_->SetTextDirection(1);
  EXPECT_EQ(ed_->TextLayout, tlUniscribeLTR);
  EXPECT_EQ(ed_->BidiLayout, 1);
  ed_->SetTextDirection(1);
  EXPECT_EQ(ed_->TextLayout, tlUniscribeLTR);

  // The view's font leads the fallback list, once.
  const std::u16string face = view_->ViewFont().family().toStdU16String();
  ed_->SetTextLayout(tlUniscribeLTR, false,
                     std::make_unique<std::vector<std::u16string>>(std::vector<std::u16string>{u"A", face, u"B"}));
  ASSERT_NE(ed_->FallbackFonts, nullptr);
  // The view's font stood second in the list handed over; it is moved to the front, not repeated
  // there.
  EXPECT_EQ(*ed_->FallbackFonts, (std::vector<std::u16string>{face, u"A", u"B"}));
  ASSERT_NE(ed_->UniscribeCaches[avMain], nullptr);
  EXPECT_EQ(ed_->UniscribeCaches[avMain]->Fonts, *ed_->FallbackFonts);
  // The same layout with an equal list changes nothing and keeps the list.
  const auto* kept = ed_->FallbackFonts.get();
  ed_->SetTextLayout(tlUniscribeLTR, false, std::make_unique<std::vector<std::u16string>>(*kept));
  // Comparing the pointers shows that the list object itself was kept; equal contents would not
  // tell.
  EXPECT_EQ(ed_->FallbackFonts.get(), kept);
  // Leaving the shaped layouts frees the caches.
  ed_->SetTextLayout(tlLTR, false, nullptr);
  EXPECT_EQ(ed_->UniscribeCaches[avMain], nullptr);
}

TEST_F(MeasuringTest, OnlyAFixedPitchFontIsMonospaced) {
  // Real fonts are needed here: in the width table "i" and "M" differ, which is never monospaced.
  Make(u"text");
  view_->SetViewFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  ed_->FontChanged();
  EXPECT_TRUE(ed_->Monospaced);
  view_->SetViewFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
  ed_->FontChanged();
  EXPECT_FALSE(ed_->Monospaced);
}

TEST_F(MeasuringTest, TheLineNumberMarginGrowsWithTheLargestNumber) {
  std::u16string text;
  for (int i = 1; i < 9999; ++i) text += u"x\n";
  text += u"x";  // 9,999 lines
  MakeFixed(text);
  ed_->SetNumberLines(numLines);
  EXPECT_EQ(ed_->MarginDigits, 4);
  // Four digits of 8 pixels and the fixed 12 make 44; the fifth digit below makes it 52.
  EXPECT_EQ(ed_->LeftMargin, 8 * 4 + 4 + 8);
  EXPECT_EQ(ed_->RightMargin, 0);
  EXPECT_EQ(view_->TextBounds.Left, view_->GetClientRect().Left + ed_->LeftMargin);
  data_->InsertString(0, u"\n");  // the 10,000th line
  EXPECT_EQ(ed_->MarginDigits, 5);
  EXPECT_EQ(ed_->LeftMargin, 8 * 5 + 4 + 8);

  MakeFixed(u"short");
  // The offset counts towards the largest number, so even a single paragraph needs six digits.
  ed_->NumberLinesOffset = 100000;
  ed_->SetNumberLines(numParas);
  EXPECT_EQ(ed_->MarginDigits, 6);
  // Right to left: the margin is on the right.
  ed_->SetTextDirection(2);
  EXPECT_EQ(ed_->LeftMargin, 0);
  EXPECT_EQ(ed_->RightMargin, 8 * 6 + 4 + 8);
}

TEST_F(MeasuringTest, WindowWrapFillsTheWidthWithoutReachingIt) {
  // Letters are 8 pixels, "i" 4, a space 5 and an ideograph 16, against a width of 80. "a" to "j"
  // take 76 and "k" would make 84, so the first case is cut at 10; the second has no "i" and comes
  // to exactly 80. "abc " takes 29 and "defghij" 52, together 81, so that line breaks after the
  // space.
  struct Case {
    const char16_t* text;
    std::vector<int32_t> starts;
  } cases[] = {
      {u"abcdefghijklm", {0, 10}},          // cut at the last character that fits
      {u"abcdefghjk", {0, 10}},             // fills it exactly: an empty line follows
      {u"abc defghij", {0, 4}},
      {u"     ", {0}},                      // spaces that fit: one line
      {u"                    ", {0, 16}},   // spaces that do not: cut where they overflow
      {u"\u4e00\u4e01\u4e02\u4e03\u4e04\u4e05", {0, 5}},  // the overflowing ideograph starts a line
      {u"iiiiiiiiiiiiiiiiiiiiii", {0, 20}},
      {u"ab\ncdefghijklmnop", {0, 3, 13}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    MakeFixed(c.text);
    // Set by hand to be independent of the window, and before SetWordWrap, which lays out the
    // lines with it.
    ed_->TextAreaWidth[avMain] = 80;  // ten characters of 8 pixels
    ed_->SetWordWrap(-1, 0);
    ASSERT_EQ(ed_->WrapWidth(avMain), 80);
    EXPECT_EQ(LineStarts(), c.starts);
  }
  // Showing spaces never lays the lines out again.
  MakeFixed(u"aaaa bbbb cccc dddd");
  ed_->TextAreaWidth[avMain] = 80;
  ed_->SetWordWrap(-1, 0);
  const Entries before = Lines(*ed_, avMain);
  // A shown space grows from 5 to 8 pixels, so "aaaa bbbb " would go from 74 to 80, yet the line
  // entries must stay as they were.
  ed_->SetShowSpaces(true);
  EXPECT_EQ(ed_->DisplayedSpaceWidth, 8);
  EXPECT_EQ(Lines(*ed_, avMain), before);
}

TEST_F(MeasuringTest, PagesEndAfterAFormFeedAndTheListEndsWithTheEndLine) {
  MakeFixed(u"1\n2\n3\f4\n5\n6\n7\n8");
  ed_->LinesPerPage[avMain] = 3;
  std::vector<int32_t> pages;
  ed_->CollectLines(pages, nullptr, false);
  // Lines 0..7 and the closing entry 8; a form feed ends line 2.
  EXPECT_EQ(pages, (std::vector<int32_t>{0, 3, 6, 8}));
  ed_->LinesPerPage[avMain] = 5;
  ed_->CollectLines(pages, nullptr, false);
  EXPECT_EQ(pages, (std::vector<int32_t>{0, 3, 8}));
}

}  // namespace
}  // namespace vtq::test
