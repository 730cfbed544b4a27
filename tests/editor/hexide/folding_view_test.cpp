// The folding editor on its view: the gutter cell's geometry read from the
// back buffer, folded and open ranges as the painter draws them, icons,
// margins, colours of marked paragraphs, the mouse cursor and clicks in the
// gutter.
#include <gtest/gtest.h>

#include <QTest>

#include <string>
#include <vector>

#include "editor/hexide/edit_ide.h"
#include "editor/hexide/folding_view_qt.h"
#include "editor/text/painting_fixture.h"
#include "syntax/syntax_colors.h"
#include "syntax/syntax_parser.h"

namespace vtq::test {
namespace {

// All three bytes are equal, so the channel swap in Rgb does not change it. It differs from the
// white ViewColor, which lets pixel checks tell the gutter from the text area.
constexpr TColor kGutterBack = 0xE0E0E0;
constexpr TColor kLineColor = 0x000080;  // dark red, as 0x00BBGGRR

// A folding view with the fixed test widths that records every drawing call
// and every gutter cell it is asked to draw.
class TRecordingFoldingView : public TRecordingViewOf<TFixedWidthViewOf<TKVEditorFoldingView>> {
 public:
  // Holds the arguments of one DrawFoldingGutter call. It is filled by brace initialisation, so
  // the field order must match the braces there.
  struct TCell {
    TRect Cell;
    // Level is the nesting depth of the innermost range on the row, counted from 0, and EndLevel
    // the depth that goes on below it; -1 stands for no range. The last line of a range at depth 3
    // inside three others has Level 3 and EndLevel 2.
    int32_t Icon, Level, EndLevel;
    // 0 on rows without a box, 1 for a folded header (plus), 2 for an open one (minus).
    uint8_t Box;
    bool RightToLeft;
  };
  // Grows with every paint until PaintAll clears it. Pointers from CellAt point into it, so they
  // must not be used after the next paint.
  std::vector<TCell> Cells;
  void DrawFoldingGutter(const TRect& Cell, int32_t Icon, int32_t Level, int32_t EndLevel, uint8_t Box,
                         bool RightToLeft) override {
    Cells.push_back({Cell, Icon, Level, EndLevel, Box, RightToLeft});
    // The base still draws, so a test can check both the recorded arguments and the pixels of the
    // same paint.
    TKVEditorFoldingView::DrawFoldingGutter(Cell, Icon, Level, EndLevel, Box, RightToLeft);
  }
  // The cell drawn at a row's top, or nullptr.
  const TCell* CellAt(int32_t Y) const {
    // The first match wins, so a cell left from an earlier paint would hide the newer one at the
    // same height.
    for (const TCell& c : Cells)
      if (c.Cell.Top == Y) return &c;
    // A null result means that no cell was recorded for that row; tests use it to show that lines
    // outside ranges get none.
    return nullptr;
  }
};

// Paragraphs "line00", "line01", ...
std::u16string Lines(int Count) {
  // Each paragraph has six characters and a break, so paragraph n starts at offset 7 * n, which
  // the tests use for carets and bookmarks. There is no break after the last one: Lines(14) has 14
  // * 6 + 13 = 97 characters.
  std::u16string s;
  for (int i = 0; i < Count; ++i) {
    if (i) s += u'\n';
    s += u"line";
    // Two digits are enough for Count up to 100; the fixed width is what keeps the starts seven
    // apart.
    s += char16_t(u'0' + i / 10);
    s += char16_t(u'0' + i % 10);
  }
  return s;
}

// TColor keeps red in the lowest byte and QRgb in the third, so the bytes are taken apart and
// reordered: 0x8080FF becomes red 0xFF, green 0x80, blue 0x80. qRgb also sets full alpha, so only
// opaque pixels compare equal.
QRgb Rgb(TColor C) { return qRgb(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF); }

class FoldingViewTest : public TextEditorTest {
 protected:
  // These two casts are unchecked. They hold only after MakeIde has created the view and the
  // editor with these types.
  TRecordingFoldingView* V() const { return static_cast<TRecordingFoldingView*>(view_.get()); }
  TKVEditorIDE* E() const { return static_cast<TKVEditorIDE*>(ed_); }
  TKVEditorIDE* MakeIde(const std::u16string& Text) {
    TKVEditorIDE* e = Make<TKVEditorIDE, TRecordingFoldingView>(Text, kUtf8);
    // Fixed colours make the pixel checks independent of the view's defaults; black gutter text is
    // what the lane and box checks look for.
    V()->ViewColor = clWhite;
    V()->FontColor = clBlack;
    V()->GutterColor = kGutterBack;
    V()->GutterTextColor = clBlack;
    // Lets pending Qt events be handled before a test reads margins, clicks or paints.
    QCoreApplication::processEvents();
    return e;
  }
  // The top of the first text row. TopMargin grows by one row when the column header is shown, so
  // RowY(0) stays the first text line with or without it.
  int32_t Top() const { return ed_->TextEdges(avMain).Top + ed_->TopMargin; }
  int32_t Pitch() const { return ed_->LineHeight + ed_->ExtraLineSpacing; }
  // Rows are counted on the screen, not in paragraphs. With 3 to 9 folded, paragraph 10 is at
  // RowY(4); in a scrolled view row 0 is the top line.
  int32_t RowY(int32_t Row) const { return Top() + Row * Pitch(); }
  void PaintAll() {
    // Both records are emptied first, so that CellAt and RowText see this pass alone.
    V()->Calls.clear();
    V()->Cells.clear();
    // Paints the text lines only; tests of the column header row call Paint instead.
    ed_->PaintLines(ed_->TopLine[avMain], ed_->LastVisibleLine(avMain), avMain);
  }
  // The text drawn in a row of the view.
  std::string RowText(int32_t Row) const {
    std::string s;
    // Texts whose box starts left of the text, in the left margin, are left out, so the result can
    // be compared with the paragraph itself.
    for (const TPaintCall& c : V()->TextsAt(RowY(Row)))
      if (c.Box.Left >= ed_->TextEdges(avMain).Left + ed_->LeftMargin) s += U8(c.Text);
    return s;
  }
  QImage Buffer() const { return V()->BackBuffer(); }
  // The left of the folding cells.
  int32_t CellLeft() const { return ed_->TextEdges(avMain).Left + ed_->LeftMargin - std::max(12, ed_->DigitWidth); }
};

// ---- the cell on its own ----

// Draws one cell of width W on a white buffer and reads it back.
class GutterCellTest : public QtApplicationTest {
 protected:
  void SetUp() override {
    view_ = std::make_unique<TFixedWidthViewOf<TKVEditorFoldingView>>();
    // Larger than the 60 x 40 area that Draw paints and copies.
    view_->resize(200, 100);
    view_->show();
    view_->ViewColor = clWhite;
    view_->GutterColor = kGutterBack;
    view_->GutterTextColor = clBlack;
  }
  // Draws between PaintRect and AfterPaint and reads the buffer only after the latter. With the
  // default height of 16 the cell covers rows 10 to 25 of the image.
  QImage Draw(int32_t W, int32_t Icon, int32_t Level, int32_t EndLevel, uint8_t Box, bool Rtl = false,
              int32_t H = 16) {
    const TRect all{0, 0, 60, 40};
    view_->PaintRect(all);
    // Wipes the cell of the previous call, so one view can serve many draws in a test.
    view_->FillRect(all, clWhite);
    view_->DrawFoldingGutter({kLeft, kTop, kLeft + W, kTop + H}, Icon, Level, EndLevel, Box, Rtl);
    view_->AfterPaint();
    // QImage::copy makes a deep copy, so images taken earlier in a test keep their pixels when
    // Draw runs again.
    return view_->BackBuffer().copy(0, 0, 60, 40);
  }
  // Only exact black counts; a blended pixel would read as empty.
  static bool Ink(const QImage& I, int X, int Y) { return I.pixel(X, Y) == Rgb(clBlack); }
  // A row of the cell's area as text: '#' at the given offsets from the cell's left.
  static std::string Cols(std::initializer_list<int> Offsets) {
    // The 20 characters stand for the columns kLeft - 2 to kLeft + 17, so an offset o goes to
    // index o + 2 and must lie between -2 and 17. Cols({4}) has its '#' at index 6.
    std::string s(20, '.');
    for (int o : Offsets) s[size_t(o + 2)] = '#';
    return s;
  }
  // The columns of the cell where a row is inked.
  static std::string Row(const QImage& I, int Y, int From = kLeft - 2, int To = kLeft + 18) {
    // The default span is 20 columns, the length of a Cols string, and must stay so for the two to
    // compare equal. It also takes in two columns left and six right of a cell 12 wide, so ink
    // outside the cell fails the check.
    std::string s;
    for (int x = From; x < To; ++x) s += Ink(I, x, Y) ? '#' : '.';
    return s;
  }
  // Pixels of the icon box's inside that are not the fill: the digit's.
  static int Digit(const QImage& I) {
    // The loops cover the 10 x 14 pixels inside the frame of a 12 x 16 cell, so this fits the
    // default size only, with IconColor set to clGreen.
    int n = 0;
    for (int y = kTop + 1; y < kTop + 15; ++y)
      for (int x = kLeft + 1; x < kLeft + 11; ++x) n += I.pixel(x, y) != Rgb(clGreen);
    return n;
  }
  // Away from the image's edges, so that ink left of or above the cell would still be in the copy.
  static constexpr int kLeft = 20, kTop = 10;
  std::unique_ptr<TKVEditorFoldingView> view_;
};

TEST_F(GutterCellTest, BoxesAndLanesOfACellTwelveWide) {
  // The centre is half the width and half the height into the cell, at (26, 18); the wider cell in
  // the next test follows the same rule with (28, 22).
  const int cx = kLeft + 6, cy = kTop + 8;
  // An open range's header: a 9 x 9 outline centred on (left + 6, top + 8)
  // and a minus of five pixels from left + 4 to left + 8.
  QImage open = Draw(12, 0, 0, 0, 2);
  for (int d = -4; d <= 4; ++d) {
    EXPECT_TRUE(Ink(open, cx + d, cy - 4) && Ink(open, cx + d, cy + 4)) << "top and bottom edges at " << d;
    EXPECT_TRUE(Ink(open, cx - 4, cy + d) && Ink(open, cx + 4, cy + d)) << "left and right edges at " << d;
  }
  // Offsets 2 and 10 are the sides of the outline (6 - 4 and 6 + 4), and 4 to 8 are the minus,
  // with one empty column on each side.
  EXPECT_EQ(Row(open, cy), Cols({2, 4, 5, 6, 7, 8, 10}));
  EXPECT_EQ(Row(open, cy - 1), Cols({2, 10})) << "no plus stroke";
  EXPECT_EQ(Row(open, cy - 4), Cols({2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(Row(open, cy + 5), Cols({})) << "the lane below starts at cy + S + 2P";
  // cy + 6 is kTop + 14, so under the box only two rows, 14 and 15, are left for the lane.
  EXPECT_EQ(Row(open, cy + 6), Cols({4}));
  EXPECT_EQ(Row(open, kTop + 15), Cols({4})) << "lane 0 runs to the cell's bottom";
  EXPECT_EQ(Row(open, kTop + 16), Cols({})) << "nothing below the cell";
  EXPECT_EQ(Row(open, kTop), Cols({})) << "no lane above the box of a top-level range";

  // The same box with Box 1 and EndLevel -1: the folded body is hidden, so no lane may leave the
  // cell downwards.
  QImage folded = Draw(12, 0, 0, -1, 1);
  EXPECT_EQ(Row(folded, cy), Cols({2, 4, 5, 6, 7, 8, 10}));
  for (int y = cy - 2; y <= cy + 2; ++y) EXPECT_TRUE(Ink(folded, cx, y)) << "the plus stroke at " << y;
  // One row above the plus stroke only the sides of the outline are left, which fixes the stroke's
  // length at five pixels.
  EXPECT_EQ(Row(folded, cy - 3), Cols({2, 10}));
  EXPECT_EQ(Row(folded, kTop + 15), Cols({})) << "a folded range without outer ranges continues nowhere";

  // Inside two outer ranges the lanes of levels 0 and 1 come from the top.
  QImage nested = Draw(12, 0, 2, 2, 2);
  // The range that starts here has level 2; its own lane, at offset 8, appears only below its box,
  // as the next check shows.
  EXPECT_EQ(Row(nested, kTop), Cols({4, 6}));
  EXPECT_EQ(Row(nested, kTop + 15), Cols({4, 6, 8}));

  // Body lines: lanes at left + 4, + 6 and + 8 from top to bottom.
  QImage body = Draw(12, 0, 2, 2, 0);
  for (int y = kTop; y < kTop + 16; ++y) EXPECT_EQ(Row(body, y), Cols({4, 6, 8})) << y;
  // A fourth nested range shares lane 2.
  EXPECT_EQ(Row(Draw(12, 0, 3, 3, 0), kTop + 3), Cols({4, 6, 8}));
  // Mirrored in right-to-left layouts: lane 0 at left + 8.
  EXPECT_EQ(Row(Draw(12, 0, 0, 0, 0, true), kTop + 3), Cols({8}));

  // The end of a range: its lane goes down to the centre and turns towards the text.
  QImage end = Draw(12, 0, 0, -1, 0);
  // Three points fix the path: column 4 down to the centre, then one column to the right for each
  // row. Two rows below the centre that gives 4 + 2 = 6, and in the last row, seven below, 4 + 7 =
  // 11.
  EXPECT_EQ(Row(end, kTop), Cols({4}));
  EXPECT_EQ(Row(end, cy + 2), Cols({6}));
  EXPECT_EQ(Row(end, kTop + 15), Cols({11})) << "the diagonal reaches the cell's corner";
  // Inner ranges end where an outer one continues: lane 2 turns to the right edge.
  QImage inner = Draw(12, 0, 3, 2, 0);
  // Level 3 shares lane 2 with level 2, which goes on below. So offset 8 is inked down to the last
  // row, and the end of the inner range shows as the stroke from there to offset 11.
  EXPECT_EQ(Row(inner, kTop + 15), Cols({4, 6, 8, 9, 10, 11}));

  // Turns off the lanes only; the box of a header must stay, since it is what the user clicks.
  view_->ShowFoldLines = false;
  EXPECT_EQ(Row(Draw(12, 0, 2, 2, 0), kTop + 3), Cols({})) << "no range lines without a box";
  EXPECT_EQ(Row(Draw(12, 0, 0, 0, 2), cy), Cols({2, 4, 5, 6, 7, 8, 10}));
}

TEST_F(GutterCellTest, WiderCellsDrawWithAThickerPenInsideTheCell) {
  // Twice the pen width also doubles the distance between lanes, from 2 to 4 pixels.
  QImage wide = Draw(16, 0, 2, 2, 2, false, 24);
  // Pen width 2: the box outline is two pixels thick.
  const int cx = kLeft + 8, cy = kTop + 12;
  EXPECT_TRUE(Ink(wide, cx - 5, cy) && Ink(wide, cx - 6, cy));
  EXPECT_TRUE(Ink(wide, cx, cy - 5) && Ink(wide, cx, cy - 6));
  // The pixel next to the two outline columns cx - 6 and cx - 5, taken on the diagonal, where
  // neither the minus nor the outline may reach.
  EXPECT_FALSE(Ink(wide, cx - 4, cy - 4)) << "the box is hollow";
  // Covers all 40 rows of the copy, so strokes that a thick pen pushes over either side are caught
  // above and below the cell too.
  for (int y = 0; y < 40; ++y) {
    EXPECT_FALSE(Ink(wide, kLeft - 1, y)) << "left of the cell at " << y;
    EXPECT_FALSE(Ink(wide, kLeft + 16, y)) << "right of the cell at " << y;
  }
  QImage lanes = Draw(16, 0, 2, 2, 0, false, 24);
  // A stroke of width 2 covers its own column and the one before it: the lane at left + 4 inks
  // offsets 3 and 4.
  EXPECT_EQ(Row(lanes, kTop + 3), Cols({3, 4, 7, 8, 11, 12})) << "lanes of width 2 at left + 4, + 8 and + 12";
}

TEST_F(GutterCellTest, IconBoxes) {
  view_->IconColor = clDefault;  // falls back to the gutter colour
  EXPECT_EQ(view_->ResolvedIconColor(), kGutterBack);
  // With the gutter colour unset as well, the icon colour falls through to the white ViewColor.
  view_->GutterColor = clDefault;
  EXPECT_EQ(view_->ResolvedIconColor(), clWhite);
  // Digit and the counts below compare with this green, so it has to be set before the first icon
  // is drawn.
  view_->IconColor = clGreen;
  view_->FoldLineColor = clDefault;
  EXPECT_EQ(view_->ResolvedFoldLineColor(), clBlack);

  // Counts over the whole 12 x 16 cell, frame included, while Digit looks only inside the frame.
  auto count = [](const QImage& I, TColor C) {
    int n = 0;
    for (int y = kTop; y < kTop + 16; ++y)
      for (int x = kLeft; x < kLeft + 12; ++x) n += I.pixel(x, y) == Rgb(C);
    return n;
  };
  // A box in IconColor framed in IconTextColor, with the digit in IconTextColor.
  QImage three = Draw(12, 3, 0, 0, 2);
  EXPECT_EQ(three.pixel(kLeft, kTop), Rgb(clWhite));
  EXPECT_EQ(three.pixel(kLeft + 11, kTop + 15), Rgb(clWhite));
  EXPECT_EQ(three.pixel(kLeft + 1, kTop + 1), Rgb(clGreen));
  // Box 2 and level 0 were passed as well, so this shows that an icon replaces both the box and
  // the lane.
  EXPECT_EQ(count(three, clBlack), 0) << "only the icon: no box or lane";
  EXPECT_GT(Digit(three), 0) << "the digit";
  QImage eleven = Draw(12, 11, -1, -1, 0);
  // Two edges of 12 and two sides of 14 make 52 frame pixels. With the 10 * 14 = 140 inside that
  // is 192, every pixel of the cell, so nothing else can be drawn in it.
  EXPECT_EQ(count(eleven, clWhite), 2 * 12 + 2 * 14) << "icon 11 has only its frame";
  EXPECT_EQ(count(eleven, clGreen), 10 * 14);
  EXPECT_EQ(Digit(eleven), 0);
}

// ---- the editor painting its view ----

TEST_F(FoldingViewTest, FoldedAndOpenRanges) {
  TKVEditorIDE* e = MakeIde(Lines(14));
  e->ApplyFoldingParas({{3, 9, 1}}, 0);
  PaintAll();
  EXPECT_EQ(RowText(3), "line03");
  EXPECT_EQ(RowText(4), "line10") << "the next painted line is the first after the range";
  const auto* header = V()->CellAt(RowY(3));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->Box, 1);
  EXPECT_EQ(header->Level, 0);
  EXPECT_EQ(header->EndLevel, -1);
  // The cell ends exactly where the text starts.
  EXPECT_EQ(header->Cell.Right, e->TextEdges(avMain).Left + e->LeftMargin);
  EXPECT_EQ(header->Cell.Right - header->Cell.Left, 12);
  EXPECT_FALSE(V()->CellAt(RowY(4)));
  SaveGrab(*V(), "folding_folded.png");

  e->SetFolded(3, false);
  PaintAll();
  EXPECT_EQ(RowText(4), "line04");
  std::vector<std::tuple<int, int, int>> cells;  // box, level, end level of rows 2 to 10
  for (int row = 2; row <= 10; ++row) {
    const auto* c = V()->CellAt(RowY(row));
    // A row without a cell is stored as -1 three times, so the list keeps one entry per row.
    cells.push_back(c ? std::make_tuple(int(c->Box), c->Level, c->EndLevel) : std::make_tuple(-1, -1, -1));
  }
  // Row 2 lies outside, row 3 is the header, rows 4 to 8 are the body, row 9 ends the range and
  // row 10 is outside again. Only the end differs from the body, by EndLevel -1.
  const std::vector<std::tuple<int, int, int>> expected = {
      {-1, -1, -1}, {2, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, -1}, {-1, -1, -1}};
  EXPECT_EQ(cells, expected);
  // Rows below the range: a click lands on the line shown there, and the
  // caret is drawn in that row.
  e->SetFolded(3, true);
  // Two characters of 8 pixels and one more pixel reach column 2 of row 4. That row shows
  // paragraph 10, so the caret must land at 10 * 7 + 2 = 72.
  QTest::mouseClick(V()->viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(e->TextEdges(avMain).Left + e->LeftMargin + 2 * 8 + 1, RowY(4) + 4));
  EXPECT_EQ(e->GetCaretOffset(), 10 * 7 + 2);
  uint8_t direction = 0;
  EXPECT_EQ(e->CaretRectFromPosition(e->GetCaret(), avMain, direction).Top, RowY(4));
  e->SetFolded(3, false);
  // PaintRange with Flag false prints every line, folded or not.
  e->SetFolded(3, true);
  // PaintRange is called directly, so the old texts are cleared by hand; otherwise RowText would
  // join both paints.
  V()->Calls.clear();
  e->PaintRange(0, 13, false);
  EXPECT_EQ(RowText(4), "line04");
  EXPECT_EQ(RowText(13), "line13");
  // Printing must not leave the folding switched off for the screen.
  EXPECT_FALSE(e->IgnoreFolding);
}

TEST_F(FoldingViewTest, NestedRangesAndTheirLanes) {
  TKVEditorIDE* e = MakeIde(Lines(14));
  // Four ranges, each one line shorter at both ends than the one around it, so every depth from 0
  // to 3 has a start and an end on a row of its own.
  e->ApplyFoldingParas({{1, 10, 0}, {2, 9, 0}, {3, 8, 0}, {4, 7, 0}}, 0);
  PaintAll();
  std::vector<std::tuple<int, int, int>> cells;
  for (int row = 1; row <= 10; ++row) {
    const auto* c = V()->CellAt(RowY(row));
    ASSERT_TRUE(c) << row;
    cells.push_back({c->Box, c->Level, c->EndLevel});
  }
  // Nothing is folded, so rows equal paragraphs. The level rises to 3 on row 4; from row 7 on each
  // row ends one range, and its EndLevel is the Level of the row below.
  const std::vector<std::tuple<int, int, int>> expected = {{2, 0, 0}, {2, 1, 1}, {2, 2, 2}, {2, 3, 3}, {0, 3, 3},
                                                           {0, 3, 3}, {0, 3, 2}, {0, 2, 1}, {0, 1, 0}, {0, 0, -1}};
  EXPECT_EQ(cells, expected);
  // Row 5 of the fourth range draws three lanes only: it shares lane 2.
  const QImage b = Buffer();
  const int32_t y = RowY(5) + 2, l = CellLeft();
  const QRgb ink = Rgb(clBlack);
  EXPECT_EQ(b.pixel(l + 4, y), ink);
  EXPECT_EQ(b.pixel(l + 6, y), ink);
  EXPECT_EQ(b.pixel(l + 8, y), ink);
  // The columns between the lanes must show the gutter colour, and so must l + 10, where a fourth
  // lane would stand if level 3 had one of its own.
  for (int x : {l + 3, l + 5, l + 7, l + 9, l + 10}) EXPECT_EQ(b.pixel(x, y), Rgb(kGutterBack)) << x - l;
  SaveGrab(*V(), "folding_nested.png");
}

TEST_F(FoldingViewTest, AWrappedHeaderShowsOnlyItsFirstLine) {
  TKVEditorIDE* e = MakeIde(u"line00\nline01 aaa bbb ccc ddd\nline02\nline03\nline04");
  e->Monospaced = true;
  e->SetWordWrap(8, 0);
  ASSERT_GT(e->ViewLineCount[avMain], e->LineBreakCount);
  e->ApplyFoldingParas({{1, 3, 1}}, 0);
  PaintAll();
  EXPECT_EQ(RowText(0), "line00");
  // Only the name is compared, because the first wrapped line may hold more of the paragraph.
  EXPECT_EQ(RowText(1).substr(0, 6), "line01");
  EXPECT_EQ(RowText(2), "line04") << "the header's continuation lines are hidden";
  ASSERT_TRUE(V()->CellAt(RowY(1)));
  EXPECT_EQ(V()->CellAt(RowY(1))->Box, 1);
  EXPECT_FALSE(V()->CellAt(RowY(2)));
}

TEST_F(FoldingViewTest, IconsOfBookmarksAndParagraphs) {
  TKVEditorIDE* e = MakeIde(Lines(14));
  e->ApplyFoldingParas({{1, 9, 0}}, 0);
  // One slot per bookmark number from 0 to 12; -1 marks an unset one, and a set slot holds a text
  // offset.
  e->BookmarkCount = 13;
  e->Bookmarks.assign(13, -1);
  auto lineStart = [](int Line) { return Line * 7; };
  // Two characters into the line: a bookmark marks its line from any offset in it.
  e->Bookmarks[3] = lineStart(2) + 2;
  e->Bookmarks[10] = lineStart(4);
  // Bookmark 12 is expected as icon 11 below, the box without a digit, while 10 keeps its own
  // icon.
  e->Bookmarks[12] = lineStart(6);
  e->Bookmarks[1] = lineStart(8);
  e->Bookmarks[2] = lineStart(12);
  e->ParaMarks.assign(size_t(e->LineBreakCapacity()), 0);
  e->ParaMarks[8] = 5u << 16;  // a paragraph icon wins over the bookmark
  PaintAll();
  const std::vector<std::pair<int, int>> expected = {{2, 3}, {4, 10}, {6, 11}, {8, 5}, {12, 2}};
  for (auto [row, icon] : expected) {
    const auto* c = V()->CellAt(RowY(row));
    ASSERT_TRUE(c) << row;
    EXPECT_EQ(c->Icon, icon) << row;
  }
  EXPECT_EQ(V()->CellAt(RowY(12))->Level, -1) << "outside ranges the icon is drawn alone";
  // Inside the range the cell shows only the icon box: no lane.
  const QImage b = Buffer();
  const int32_t l = CellLeft();
  EXPECT_EQ(b.pixel(l + 1, RowY(2) + 1), Rgb(clGreen));
  // Offset 4 is the column of lane 0. Green here and black on the line below show that the icon
  // took the lane's place.
  EXPECT_EQ(b.pixel(l + 4, RowY(2) + 2), Rgb(clGreen));
  EXPECT_EQ(b.pixel(l + 4, RowY(3) + 2), Rgb(clBlack)) << "the lane on the line below";
  SaveGrab(*V(), "folding_icons.png");
}

TEST_F(FoldingViewTest, MarginsFollowTheGutterFlagAndTheHeaderRow) {
  TKVEditorIDE* e = MakeIde(Lines(5));
  // The folding strip is 12 pixels wide, or one digit if that is wider.
  EXPECT_EQ(e->LeftMargin, std::max(12, e->DigitWidth));
  EXPECT_EQ(e->MarginGap, 12);
  EXPECT_EQ(e->TopMargin, 0);
  e->SetColumnHeaderMode(-1);
  EXPECT_EQ(e->TopMargin, e->LineHeight + e->ExtraLineSpacing);
  e->SetColumnHeaderMode(0);
  EXPECT_EQ(e->TopMargin, 0);
  e->SetNumberLines(numLines);
  // Room for four and a half digits plus the strip. A digit width of 8 would give 32 + 4 + 12 =
  // 48, and the second term of the check would be 0.
  const int32_t numbers = e->DigitWidth * 4 + e->DigitWidth / 2 + std::max(12, e->DigitWidth);
  EXPECT_EQ(e->LeftMargin, numbers + std::max(e->DigitWidth - 12, 0));
  e->SetNumberLines(numNone);
  // The field is written directly, so WrapWidthChanged has to be called for the margins to follow.
  // The same holds for the Gutter flag below.
  e->TextLayout = tlUniscribeRTL;  // the strip moves to the right margin
  e->WrapWidthChanged();
  EXPECT_EQ(e->RightMargin, std::max(12, e->DigitWidth));
  EXPECT_EQ(e->LeftMargin, 0);
  e->TextLayout = tlLTR;
  V()->Gutter = false;
  e->WrapWidthChanged();
  EXPECT_EQ(e->LeftMargin, 0);
  EXPECT_EQ(e->MarginGap, 12);
}

// Colours every text with colour 0, whose line colour has a background.
class TLineBackParser : public TSyntaxParser {
 public:
  // Only the line colour gets a background, so any green in the view comes from the line colour
  // and not from the text colour.
  TLineBackParser() { Line.BGColor = 0xC0FFC0; }
  TSyntaxColor Color, Line;
  int32_t GetColorCount() override { return 1; }
  TSyntaxColor* GetSyntaxColors(int32_t) override { return &Color; }
  TSyntaxColor* GetSyntaxColorsLine(int32_t) override { return &Line; }
  std::u16string GetSyntaxColorNames(int32_t) override { return u""; }
  void ApplyColors(const TSyntaxColors&) override {}
  // Reports the whole text as parsed, whatever range was asked for, so one call is enough for any
  // text.
  void ParseRange(int32_t& From, int32_t& To, int32_t ATextStart, int32_t ATextEnd, bool, bool) override {
    From = ATextStart;
    To = ATextEnd;
    // Adds the single run only when there is none, so repeated calls do not pile up runs.
    if (SyntaxData->RunCount() == 0) SyntaxData->AddSyntax(0, 0);
  }
};

TEST_F(FoldingViewTest, MarkedParagraphsKeepTheirColour) {
  constexpr TColor kMark = 0x8080FF;
  TLineBackParser parser;
  // The mark must win both over the plain view colour and over a background that a parser gives to
  // the line.
  for (bool syntax : {false, true}) {
    TKVEditorIDE* e = MakeIde(Lines(6));
    if (syntax) e->SetSyntaxParser(&parser);
    e->ParaMarks.assign(size_t(e->LineBreakCapacity()), 0);
    // The mark is an index into ParaMarkColors; 0, the value of all other paragraphs, leads to
    // clDefault and leaves the background alone.
    e->ParaMarks[2] = 1;
    e->ParaMarkColors = {int32_t(clDefault), int32_t(kMark)};
    PaintAll();
    // Twenty characters into a line of six, so the background behind the end of the text is
    // tested.
    const int32_t x = e->TextEdges(avMain).Left + e->LeftMargin + 20 * e->CharWidth;
    EXPECT_EQ(V()->BackAt(x, RowY(2) + 1), kMark) << syntax;
    EXPECT_EQ(V()->BackAt(x, RowY(3) + 1), syntax ? parser.Line.BGColor : clWhite) << syntax;
    // The editor lives in the fixture and outlasts the local parser, so it has to let go of it
    // here.
    if (syntax) e->SetSyntaxParser(nullptr);
  }
}

TEST_F(FoldingViewTest, CursorAndClicksInTheGutter) {
  TKVEditorIDE* e = MakeIde(Lines(14));
  e->ApplyFoldingParas({{3, 9, 0}}, 0);
  // The middle of a cell 12 wide, where the box is drawn.
  const int32_t x = CellLeft() + 6;
  auto y = [&](int Row) { return RowY(Row) + 4; };
  EXPECT_EQ(e->GetCursorAt(x, y(3), avMain), crHandPoint);
  EXPECT_NE(e->GetCursorAt(x, y(4), avMain), crHandPoint);
  EXPECT_NE(e->GetCursorAt(x + 40, y(3), avMain), crHandPoint) << "over the text";
  // GetCursorAt above only asks the editor; this sends a move through the view and checks the
  // cursor that it really sets.
  V()->MouseMove(Qt::NoModifier, x, y(3));
  EXPECT_EQ(V()->CurrentCursor(), Qt::PointingHandCursor);
  V()->MouseMove(Qt::NoModifier, x, y(4));
  EXPECT_EQ(V()->CurrentCursor(), V()->TextCursor);

  // Offset 37, in paragraph 5, which the click is about to hide. The caret must then move to 3 * 7
  // + 6 = 27, still on a visible line.
  e->SetCaretOffset(5 * 7 + 2);  // inside the range
  QTest::mouseClick(V()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y(3)));
  ASSERT_TRUE(e->FoldingByStart());
  EXPECT_TRUE(e->FoldingByStart()->Folded);
  EXPECT_EQ(e->GetCaretOffset(), 3 * 7 + 6) << "the caret goes to the end of the header line";
  EXPECT_TRUE(e->MouseDown(0, kMouseDoubleClick, x, y(3))) << "a double click is handled";
  EXPECT_TRUE(e->FoldingByStart()->Folded) << "and changes nothing";
  QTest::mouseClick(V()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y(3)));
  EXPECT_FALSE(e->FoldingByStart()->Folded);
  // False means that the gutter did not take the click; it may toggle only on the header line of a
  // range.
  EXPECT_FALSE(e->MouseDown(0, 0, x, y(12))) << "a line that starts no range";
  EXPECT_FALSE(e->MouseDown(0, 0, x, y(5))) << "a body line";
  EXPECT_FALSE(e->FoldingByStart()->Folded);
}

TEST_F(FoldingViewTest, FoldingAtTheEndScrollsBackToTheLastPage) {
  TKVEditorIDE* e = MakeIde(Lines(60));
  e->ApplyFoldingParas({{48, 58, 0}}, 0);
  const int32_t lastTop = e->LastPageTop(avMain);
  e->SetTopLine(avMain, lastTop);
  ASSERT_EQ(e->TopLine[avMain], lastTop);
  // Paragraph 48 must be on the last page, or the row computed next would be negative and the
  // click would miss the header.
  ASSERT_LE(lastTop, 48);
  const int32_t row = 48 - lastTop;
  QTest::mouseClick(V()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(CellLeft() + 6, RowY(row) + 4));
  ASSERT_TRUE(e->FoldingByStart()->Folded);
  // Folding hides paragraphs 49 to 58, so ten lines fewer remain below the old top and the view
  // would end in empty space.
  EXPECT_LT(e->TopLine[avMain], lastTop);
  EXPECT_EQ(e->TopLine[avMain], e->LastPageTop(avMain)) << "the view shows a full last page again";
  // Checks the page without LastPageTop: for a page of 20 lines the count from the top line to the
  // last paragraph must be 19.
  EXPECT_EQ(e->CountLines(e->TopLine[avMain], 59, avMain), e->LinesPerPage[avMain] - 1);
}

// ---- column headers ----

std::unique_ptr<TKVEditorColumnHeader> Header(int32_t Position, const std::u16string& Caption, uint8_t Alignment,
                                              bool Guide = false) {
  // In the cases below, alignment 0 starts the caption at Position, 1 ends it there and 2 centres
  // it there: "abc" centred at 5 starts at 5 - 3 / 2 = 4.
  return std::make_unique<TKVEditorColumnHeader>(Position, Caption, Alignment, false, Guide);
}

TEST(ColumnHeaderText, CaptionsFillersAndOverlaps) {
  struct Case {
    const char* name;
    std::vector<std::tuple<int32_t, std::u16string, uint8_t>> headers;
    std::u16string expected;
  };
  // In the second case "abcdef" fills columns 0 to 5 and "XYZ" would cover 4 to 6, so X and Y are
  // lost and Z keeps its column 6. Later captions give way and are not shifted.
  const std::vector<Case> cases = {
      {"right-aligned captions", {{10, u"AAAAA", 1}, {20, u"BBBBBB", 1}}, u"·····AAAAA····BBBBBB"},
      {"cut at the front", {{0, u"abcdef", 0}, {4, u"XYZ", 0}}, u"abcdefZ"},
      {"wholly under the one before; the next lands at its column",
       {{0, u"abcdef", 0}, {2, u"XY", 0}, {8, u"Q", 0}},
       u"abcdef··Q"},
      {"centred", {{5, u"abc", 2}}, u"····abc"},
      {"an empty caption is skipped; other alignments start at the position", {{3, u"", 1}, {2, u"ab", 7}},
       u"··ab"},
  };
  for (const Case& c : cases) {
    TKVEditorColumnHeaders headers;
    for (const auto& [p, caption, a] : c.headers) headers.push_back(Header(p, caption, a));
    EXPECT_EQ(BuildColumnHeaderText(headers, u'·', false), c.expected) << c.name;
  }
  TKVEditorColumnHeaders headers;
  headers.push_back(Header(2, u"a1", 0));
  // In full width the Latin letters and digits are turned into their wide forms, and the filler is
  // a wide dot.
  EXPECT_EQ(BuildColumnHeaderText(headers, 0x30FB, true), u"・・ａ１");
}

TEST(ColumnHeaderText, Ruler) {
  std::u16string ruler;
  // Numbering starts at 1, so the number 10 begins at index 9 and 20 at index 19.
  ExtendColumnRuler(ruler, 22, 10, 1, u'·', false);
  EXPECT_EQ(ruler.substr(0, 9), u"·········");
  EXPECT_EQ(ruler.substr(9, 2), u"10");
  EXPECT_EQ(ruler.substr(11, 8), u"········");
  EXPECT_EQ(ruler.substr(19, 2), u"20");
  std::u16string two;
  ExtendColumnRuler(two, 101, 2, 1, u'·', false);
  // A step of 2 leaves two places per number: 98 stands at index 97, and 100, due at index 99,
  // becomes an X.
  EXPECT_EQ(two.substr(97, 3), u"98X") << "100 has more digits than 2";
  std::u16string wide;
  ExtendColumnRuler(wide, 12, 10, 1, 0x30FB, true);
  EXPECT_EQ(wide.substr(8, 3), u"・１０");
}

TEST_F(FoldingViewTest, HeaderModesAndNumberedHeaders) {
  TKVEditorIDE* e = MakeIde(Lines(5));
  e->SetTabStops({4, 10});
  e->SetNumberedColumnHeaders(1, true, true);
  EXPECT_EQ(e->ColumnHeaderMode, -1);
  // The first number stands at column 0 and one follows at each tab stop: 1 at 0, 2 at 4, 3 at 10.
  EXPECT_EQ(e->ColumnHeaderText, u"1···2·····3");
  ASSERT_EQ(e->ColumnHeaders.size(), 3u);
  EXPECT_FALSE(e->ColumnHeaders[0]->ColumnGuide);
  EXPECT_TRUE(e->ColumnHeaders[2]->ColumnGuide);
  EXPECT_TRUE(e->ColumnHeaders[2]->ExtraFlag);
  // Changes a caption behind the editor's back, so the next check can tell whether the text was
  // built again.
  e->ColumnHeaders[0]->Caption = u"9";
  e->SetColumnHeaderMode(-1);
  EXPECT_EQ(e->ColumnHeaderText, u"1···2·····3") << "the same mode does nothing";
  e->SetNumberedColumnHeaders(5, false, false);
  // With false as the second argument there is no header at column 0: the count starts with 5 at
  // tab stop 4.
  EXPECT_EQ(e->ColumnHeaderText, u"····5·····6") << "numbered headers always re-apply";
  TKVEditorColumnHeaders mine;
  mine.push_back(Header(3, u"x", 0));
  e->SetColumnHeaders(&mine);
  EXPECT_EQ(e->ColumnHeaderText, u"···x");
  // Passing the editor its own list must keep the headers; clearing the list before copying from
  // it would lose them.
  e->SetColumnHeaders(&e->ColumnHeaders);
  EXPECT_EQ(e->ColumnHeaders.size(), 1u);
  e->SetColumnHeaders(nullptr);
  EXPECT_EQ(e->ColumnHeaderText, u"");
}

TEST_F(FoldingViewTest, TheHeaderRowWithRulerAndGuides) {
  constexpr TColor kGuide = 0x00C000;
  TKVEditorIDE* e = MakeIde(Lines(8));
  e->SetTextLayout(tlLTRMono, false, nullptr);
  ASSERT_TRUE(e->Monospaced);
  V()->ColumnGuideColor = kGuide;
  TKVEditorColumnHeaders headers;
  headers.push_back(Header(6, u"name", 1, true));
  headers.push_back(Header(12, u"value", 1, true));
  e->SetColumnHeaders(&headers);
  // Shows the captions and continues them with a ruler numbered in steps of 10.
  e->SetColumnHeaderMode(10);
  V()->Calls.clear();
  // Paint with the full text edges draws the header row too, which lies above the first row that
  // PaintAll covers.
  e->Paint(e->TextEdges(avMain), avMain);
  const int32_t T = e->TextEdges(avMain).Top;
  std::string row;
  for (const TPaintCall& c : V()->TextsAt(T)) row += U8(c.Text);
  EXPECT_EQ(row.substr(0, U8(u"··name·value·").size()), U8(u"··name·value·"));
  EXPECT_EQ(e->ColumnHeaderText.substr(19, 2), u"20") << "the ruler after the captions";
  EXPECT_EQ(RowText(0), "line00") << "the text starts below the header row";
  // Guides at text start + (Position - FirstColumnNumber) x CharWidth.
  const QImage b = Buffer();
  const int32_t start = e->TextEdges(avMain).Left + e->LeftMargin;
  for (int32_t position : {6, 12}) {
    // Positions count from 1 here, so position 6 lies five character widths into the text.
    const int32_t gx = start + (position - 1) * e->CharWidth;
    EXPECT_EQ(b.pixel(gx, RowY(6) + 2), Rgb(kGuide)) << position;
    // The guide is two pixels wide, at gx - 1 and gx.
    EXPECT_EQ(b.pixel(gx - 1, RowY(6) + 2), Rgb(kGuide)) << position;
  }
  // Seven widths in, between the guides at 5 and 11, there must be none.
  EXPECT_NE(b.pixel(start + 7 * e->CharWidth + 1, RowY(6) + 2), Rgb(kGuide));
  SaveGrab(*V(), "folding_header_row.png");

  // A proportional layout: the row is empty in the gutter colours.
  e->SetTextLayout(tlLTR, false, nullptr);
  ASSERT_FALSE(e->Monospaced);
  V()->Calls.clear();
  e->Paint(e->TextEdges(avMain), avMain);
  EXPECT_TRUE(V()->TextsAt(T).empty());
  EXPECT_EQ(V()->BackAt(start + 10, T + 2), kGutterBack);
  const int32_t headerY = T + 2;
  // Without a monospaced layout there are no fixed columns to select, so a press in the header row
  // must not start a column drag.
  e->MouseDown(0, 0, start + 3 * e->CharWidth + 1, headerY);
  EXPECT_EQ(e->HeaderDragColumn, -1) << "dragging does nothing special";
}

TEST(ColumnHeaderText, WideCharactersTakeTwoColumns) {
  struct Case {
    const char* name;
    std::vector<std::tuple<int32_t, std::u16string, uint8_t>> headers;
    std::u16string expected;
    int32_t columns;
  };
  // Wide characters count as two columns. In the fifth case "ab" covers columns 0 and 1, and the
  // first wide character would cover 1 and 2; it is dropped whole, column 2 gets a filler, and the
  // second keeps columns 3 and 4, five in all.
  const std::vector<Case> cases = {
      {"right-aligned over their columns", {{8, u"开始", 1}, {14, u"长度", 1}}, u"····开始··长度", 14},
      {"after narrow captions", {{0, u"No", 0}, {6, u"开始", 1}}, u"No开始", 6},
      {"centred by columns", {{6, u"长度", 2}}, u"····长度", 8},
      {"cut between two wide characters", {{0, u"abc", 0}, {1, u"开始", 0}}, u"abc始", 5},
      {"cut inside a wide character: filler keeps the columns", {{0, u"ab", 0}, {1, u"开始", 0}}, u"ab·始", 5},
      {"a mark takes no column", {{0, u"e\u0301x", 0}, {3, u"y", 0}}, u"e\u0301x·y", 4},
  };
  for (const Case& c : cases) {
    TKVEditorColumnHeaders headers;
    for (const auto& [p, caption, a] : c.headers) headers.push_back(Header(p, caption, a));
    const std::u16string text = BuildColumnHeaderText(headers, u'·', false);
    EXPECT_EQ(text, c.expected) << c.name;
    EXPECT_EQ(HeaderTextColumns(text, false), c.columns) << c.name;
  }
  // Full width: a column holds a full-width character.
  TKVEditorColumnHeaders headers;
  headers.push_back(Header(3, u"开a", 1));
  EXPECT_EQ(BuildColumnHeaderText(headers, 0x30FB, true), u"・开ａ");
  // The ruler goes on counting columns after a wide character.
  std::u16string ruler = u"开";
  ExtendColumnRuler(ruler, 10, 5, 1, u'·', false);
  // The 5 is only the fourth character of the text but stands in column 5, because the wide
  // character before it fills columns 1 and 2.
  EXPECT_EQ(ruler, u"开··5····10·");
}

TEST_F(FoldingViewTest, WideHeaderCaptionsDoNotOverlap) {
  // The details listing's captions over right-aligned number columns.
  TKVEditorIDE* e = MakeIde(Lines(4));
  e->SetTextLayout(tlLTRMono, false, nullptr);
  ASSERT_TRUE(e->Monospaced);
  TKVEditorColumnHeaders headers;
  headers.push_back(Header(0, u"No", 0));
  headers.push_back(Header(8, u"开始", 1));
  headers.push_back(Header(14, u"长度", 1));
  e->SetColumnHeaders(&headers);
  e->SetColumnHeaderMode(-1);
  EXPECT_EQ(e->ColumnHeaderText, u"No··开始··长度");
  V()->Calls.clear();
  e->Paint(e->TextEdges(avMain), avMain);
  const int32_t T = e->TextEdges(avMain).Top;
  const int32_t cw = e->CharWidth;
  const int32_t origin = e->TextEdges(avMain).Left + e->LeftMargin;
  const std::vector<TPaintCall> row = V()->TextsAt(T);
  // The row is drawn as one text, so its columns line up only if the characters themselves keep to
  // the column grid; the ink counts below check that.
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ(row[0].Box.Left, origin);
  EXPECT_EQ(row[0].Text.substr(0, 10), u"No··开始··长度");

  // Ink per column range of the header row: each wide character fills its
  // own two columns, and the two filler columns between the captions hold
  // only their dots.
  const QImage b = Buffer();
  // Taken at the very top of a filler column, above its dot, so it is the plain background of the
  // row.
  const QRgb back = b.pixel(origin + 2 * cw + cw / 2, T);
  const auto ink = [&](int32_t FromColumn, int32_t ToColumn) {
    int n = 0;
    for (int32_t x = origin + FromColumn * cw; x < origin + ToColumn * cw; ++x)
      for (int32_t y = T; y < T + e->LineHeight; ++y) n += b.pixel(x, y) != back;
    return n;
  };
  const int dot = ink(2, 3);
  EXPECT_GT(dot, 0);
  // Each of these columns starts a wide character. More ink than four dots shows that the
  // character is really drawn there.
  for (int32_t column : {4, 6, 10, 12}) EXPECT_GT(ink(column, column + 2), 4 * dot) << column;
  // Both ranges hold two fillers; a caption reaching out of its columns would add ink to one of
  // them.
  EXPECT_EQ(ink(8, 10), ink(2, 4)) << "two filler dots between the captions";
  SaveGrab(*V(), "folding_header_wide.png");
}

TEST_F(FoldingViewTest, DraggingInTheHeaderRowSelectsColumns) {
  TKVEditorIDE* e = MakeIde(Lines(14));
  e->SetTextLayout(tlLTRMono, false, nullptr);
  e->SetColumnHeaderMode(-1);
  const int32_t start = e->TextEdges(avMain).Left + e->LeftMargin, headerY = e->TextEdges(avMain).Top + 2;
  auto columnX = [&](int C) { return start + C * e->CharWidth + 1; };
  for (bool ctrl : {false, true}) {
    const Qt::KeyboardModifiers mods = ctrl ? Qt::ControlModifier : Qt::NoModifier;
    // A selection over paragraphs 4 to 9. A plain drag must keep these lines and replace only the
    // columns; with Ctrl the drag takes all lines, 0 to 13.
    e->SelectOffsets(4 * 7 + 1, 9 * 7 + 3, false);
    V()->MouseDown(Qt::LeftButton, mods, columnX(3), headerY, false);
    // Holds the column where the drag began, and -1 while there is none.
    EXPECT_EQ(e->HeaderDragColumn, 3);
    V()->MouseMove(mods, columnX(5), headerY);
    V()->MouseMove(mods, columnX(7), headerY);
    V()->MouseUp(Qt::LeftButton, mods, columnX(7), headerY);
    EXPECT_EQ(e->HeaderDragColumn, -1);
    const TTextSelectionRange& sel = *e->Selections[avMain];
    ASSERT_TRUE(sel.Rectangular) << ctrl;
    int32_t left, right, top, bottom;
    sel.GetColumnsAndLines(left, right, top, bottom);
    EXPECT_EQ(std::make_pair(left, right), std::make_pair(3, 7)) << ctrl;
    EXPECT_EQ(std::make_pair(top, bottom), ctrl ? std::make_pair(0, 13) : std::make_pair(4, 9)) << ctrl;
  }

  // The main view's auto-scroll timer during a drag.
  e->ClearSelection();
  const int32_t end = e->TextEdges(avMain).Right - e->RightMargin;
  V()->MouseDown(Qt::LeftButton, Qt::NoModifier, columnX(3), headerY, false);
  V()->MouseMove(Qt::NoModifier, end + 5, headerY);
  EXPECT_TRUE(V()->ScrollTimer.isActive()) << "right of the text area";
  // 2 asks for scrolling to the right, 1 for scrolling to the left.
  EXPECT_EQ(V()->AutoScrollDirections, 2);
  V()->MouseMove(Qt::NoModifier, columnX(4), headerY);
  EXPECT_FALSE(V()->ScrollTimer.isActive()) << "between the edges";
  V()->MouseMove(Qt::NoModifier, start - 3, headerY);
  EXPECT_FALSE(V()->ScrollTimer.isActive()) << "left of the text start without horizontal scrolling";
  // Written directly, to give the view something to scroll back to on the left.
  e->HorScroll[avMain] = 4 * e->CharWidth;
  V()->MouseMove(Qt::NoModifier, start - 4, headerY);
  EXPECT_TRUE(V()->ScrollTimer.isActive()) << "left of the text start while scrolled";
  EXPECT_EQ(V()->AutoScrollDirections, 1);
  V()->MouseUp(Qt::LeftButton, Qt::NoModifier, start - 4, headerY);
  EXPECT_FALSE(V()->ScrollTimer.isActive()) << "stopped on release";
  e->HorScroll[avMain] = 0;
}

}  // namespace
}  // namespace vtq::test
