#include <gtest/gtest.h>

#include <random>

#include "platform/utf.h"
#include "tests/editor/text/text_editor_fixture.h"

namespace vtq::test {
namespace {

// Hit-testing and caret rectangles on the fixed-width test view ("x" and
// most characters 8 pixels, "i" 4, a space 5, wide characters 16, marks 0),
// offsets in UTF-16 bytes (two per unit) unless a test says otherwise.
class PositionsTest : public TextEditorTest {
 protected:
  TKVEditorText* Fixed(const std::u16string& Text, EncodingId Encoding = kUtf16) {
    return Make<TKVEditorText, TFixedWidthView>(Text, Encoding);
  }
  void SetBetween(bool Value) { view_->CaretBetweenChars = Value; }
  int32_t Pitch() const { return ed_->LineHeight + ed_->ExtraLineSpacing; }
  // The view point of text x TextX on displayed line Line.
  int32_t ViewX(int32_t TextX) const {
    const TRect e = ed_->TextEdges(avMain);
    return ed_->TextLayout == tlUniscribeRTL ? e.Right - ed_->RightMargin - TextX + ed_->HorScroll[avMain]
                                             : e.Left + ed_->LeftMargin + TextX - ed_->HorScroll[avMain];
  }
  int32_t ViewY(int32_t Line) const {
    return ed_->TextEdges(avMain).Top + ed_->TopMargin + (Line - ed_->TopLine[avMain]) * Pitch() + 1;
  }
  std::unique_ptr<TTextCaretPos> HitAt(int32_t X, int32_t Y, bool Exact, bool Virtual) {
    auto p = ed_->PositionFromPoint(X, Y, avMain, Exact, Virtual);
    return std::unique_ptr<TTextCaretPos>(static_cast<TTextCaretPos*>(p.release()));
  }
  std::unique_ptr<TTextCaretPos> Hit(int32_t TextX, int32_t Line, bool Exact = false, bool Virtual = false) {
    return HitAt(ViewX(TextX), ViewY(Line), Exact, Virtual);
  }
  TRect RectOf(const TTextCaretPos& P, int32_t Line = -1) {
    ed_->LastHitLine = Line;
    uint8_t direction;
    return ed_->CaretRectFromPosition(&P, avMain, direction);
  }
  TTextCaretPos& Caret() { return *ed_->Carets[avMain]; }
  // A block from one offset to another, in the cell layout.
  void SelectBlock(int32_t From, int32_t To) {
    ed_->SetTextLayout(tlLTRMono, false, nullptr);
    auto from = ed_->CreateCaretPos(From, avMain);
    auto to = ed_->CreateCaretPos(To, avMain);
    ed_->Select(from.get(), to.get(), true);
    ASSERT_TRUE(ed_->Selections[avMain]->Rectangular);
  }
  // Text x of a caret rectangle's left edge.
  int32_t TextXOf(const TRect& R) const { return R.Left - ViewX(0); }
};

TEST_F(PositionsTest, AClickFindsTheBoundaryByTheCaretKind) {
  struct Case {
    int32_t x;
    bool between, exact, virtualSpace;
    int32_t offset;  // characters; -1: no position
    int32_t virtualSpaces;
  } cases[] = {
      // A block caret takes the boundary before the character under the mouse.
      {0, false, false, false, 0, 0}, {7, false, false, false, 0, 0},
      {8, false, false, false, 1, 0}, {23, false, false, false, 2, 0},
      // A bar caret takes the nearest boundary; a tie goes to the left.
      {3, true, false, false, 0, 0}, {4, true, false, false, 0, 0},
      {5, true, false, false, 1, 0}, {13, true, false, false, 2, 0},
      // The text ends at 24: less than one CharWidth beyond is still a hit.
      {31, false, true, false, 3, 0}, {32, false, true, false, -1, 0},
      {60, true, true, false, -1, 0},
      // Beyond the end: virtual spaces of 5 pixels, truncated or rounded.
      {42, false, false, true, 3, 3}, {42, true, false, true, 3, 4},
      {42, false, false, false, 3, 0}, {42, false, true, true, 3, 0},
  };
  for (const auto& c : cases) {
    Fixed(u"abc\ndef");
    SetBetween(c.between);
    auto p = Hit(c.x, 0, c.exact, c.virtualSpace);
    const std::string where = "x " + std::to_string(c.x) + (c.between ? " bar" : " block") +
                              (c.exact ? " exact" : "") + (c.virtualSpace ? " virtual" : "");
    if (c.offset < 0) {
      EXPECT_EQ(p, nullptr) << where;
      continue;
    }
    ASSERT_NE(p, nullptr) << where;
    EXPECT_EQ(p->Offset, 2 * c.offset) << where;
    EXPECT_EQ(p->VirtualSpaces, c.virtualSpaces) << where;
    EXPECT_EQ(p->Column, c.offset + c.virtualSpaces) << where;
    EXPECT_EQ(p->Line, 0) << where;
    EXPECT_EQ(ed_->LastHitLine, 0) << where;
  }
}

TEST_F(PositionsTest, NoClickLandsBetweenALetterAndItsMarks) {
  Fixed(u"e\u0301\u0302x");  // e with two marks (8 pixels), x
  for (bool between : {false, true}) {
    SetBetween(between);
    for (int32_t x = 0; x < 24; ++x) {
      auto p = Hit(x, 0);
      ASSERT_NE(p, nullptr);
      EXPECT_TRUE(p->Offset == 0 || p->Offset == 6 || p->Offset == 8) << x << " " << p->Offset;
      EXPECT_EQ(p->Column, p->Offset == 0 ? 0 : p->Offset == 6 ? 1 : 2);
    }
  }
}

TEST_F(PositionsTest, AClickLeftOfAWrapIndentGivesTheLineStart) {
  Fixed(u"aaaa bbbb cccc dddd eeee");
  ed_->SetWordWrap(10, 2);
  ASSERT_GE(ed_->ViewLineCount[avMain], 4);
  const int32_t start = ed_->ViewLines(avMain)[1].offset;
  int32_t pixels = 0;
  EXPECT_EQ(ed_->GetWrapIndentEx(1, avMain, pixels), 2);
  EXPECT_EQ(pixels, 2 * ed_->DisplayedSpaceWidth);
  EXPECT_EQ(ed_->GetWrapIndent(0, avMain), 0);
  for (bool between : {false, true}) {
    SetBetween(between);
    auto p = Hit(pixels - 1, 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Offset, start);
    EXPECT_EQ(p->Column, 2);
    EXPECT_EQ(p->Trailing, between);
    EXPECT_EQ(Hit(pixels - 1, 1, true), nullptr);
    // The first character of the continuation line starts at the indent.
    auto q = Hit(pixels, 1);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->Offset, start);
    EXPECT_EQ(TextXOf(RectOf(*q, 1)), pixels);
  }
  // Above the text: the first line, or nothing when exact.
  EXPECT_EQ(HitAt(ViewX(0), ed_->TextEdges(avMain).Top + ed_->TopMargin - 1, true, false), nullptr);
  // Below the last line: the last line, or nothing when exact.
  const int32_t last = ed_->ViewLineCount[avMain] - 2;
  auto below = Hit(0, last + 3);
  ASSERT_NE(below, nullptr);
  EXPECT_EQ(below->Line, last);
  EXPECT_EQ(Hit(0, last + 3, true), nullptr);
}

TEST_F(PositionsTest, CaretRectanglesCoverTheCellAtThePosition) {
  Fixed(u"a\tb i");
  const int32_t top = ed_->TextEdges(avMain).Top + ed_->TopMargin;
  struct Case {
    int32_t offset;  // characters
    int32_t virtualSpaces;
    int32_t x, width;
  } cases[] = {
      {0, 0, 0, 8},
      {1, 0, 8, ed_->SpaceWidth},  // the tab: a space wide
      {2, 0, 64, 8},  // the tab reaches the stop at 8 cells
      {3, 0, 72, ed_->DisplayedSpaceWidth},
      {4, 0, 77, 4},
      {5, 0, 81, ed_->CharWidth},  // the line end
      {5, 3, 81 + 3 * ed_->DisplayedSpaceWidth, ed_->SpaceWidth},
  };
  for (bool overwrite : {false, true}) {
    ed_->Overwrite = overwrite;  // the rectangle is the same in both modes
    for (const auto& c : cases) {
      TTextCaretPos p(2 * c.offset);
      p.VirtualSpaces = c.virtualSpaces;
      p.DesiredX = -1;
      const TRect r = RectOf(p);
      EXPECT_EQ(TextXOf(r), c.x) << c.offset;
      EXPECT_EQ(r.Width(), c.width) << c.offset;
      EXPECT_EQ(r.Top, top);
      EXPECT_EQ(r.Height(), ed_->LineHeight);
      EXPECT_EQ(p.DesiredX, c.x - c.virtualSpaces * ed_->DisplayedSpaceWidth) << "refreshed aim";
    }
  }
  // While spaces are shown a tab's caret is as wide as the tab mark.
  ed_->SetShowSpaces(true);
  TTextCaretPos tab(2);
  EXPECT_EQ(RectOf(tab).Width(), ed_->TabMarkWidth);
  EXPECT_EQ(ed_->TabMarkWidth, 8);
}

TEST_F(PositionsTest, AStreamSelectionOverTwoLinesSpansTheWholeWidth) {
  Fixed(u"abc\ndefgh");
  ed_->SelectOffsets(2, 12, false);
  const TRect edges = ed_->TextEdges(avMain);
  TRect r = ed_->GetSelectionRect(avMain);
  EXPECT_EQ(r.Left, edges.Left);
  EXPECT_EQ(r.Right, edges.Right);
  EXPECT_EQ(r.Top, edges.Top + ed_->TopMargin);
  EXPECT_EQ(r.Bottom, r.Top + Pitch() + ed_->LineHeight);
  // Within one line: from the first end's left edge to the second end's right edge.
  ed_->SelectOffsets(14, 10, false);
  r = ed_->GetSelectionRect(avMain);
  EXPECT_EQ(r.Left - ViewX(0), 8);
  EXPECT_EQ(r.Right - ViewX(0), 32);
}

TEST_F(PositionsTest, ADoubleClickInTheNumberMarginSelectsTheCaretsParagraph) {
  Fixed(u"aaaa bbbb cccc\r\nddd\r\neee");
  ed_->SetNumberLines(numParas);
  ASSERT_GT(ed_->LeftMargin, 0);
  ed_->SetWordWrap(6, 0);
  ed_->SetCaretOffset(2 * 11);  // in "cccc", a continuation line
  const int32_t x = ed_->TextEdges(avMain).Left + ed_->LeftMargin - 2;
  EXPECT_FALSE(ed_->MouseDown(0, 0, x, ViewY(2)));  // a single click is the view's
  EXPECT_TRUE(ed_->MouseDown(0, kMouseDoubleClick, x, ViewY(2)));
  EXPECT_EQ(ed_->GetSelectionFrom(), 0);
  EXPECT_EQ(ed_->GetSelectionTo(), 2 * 16);  // with its CR LF
  EXPECT_FALSE(ed_->MouseDown(0, kMouseDoubleClick, ViewX(3), ViewY(2)));  // on the text
  // Numbered lines: the caret's displayed line.
  ed_->SetNumberLines(numLines);
  ed_->SetCaretOffset(2 * 11);
  const int32_t line = ed_->Carets[avMain]->Line;
  EXPECT_TRUE(ed_->MouseDown(0, kMouseDoubleClick, ed_->TextEdges(avMain).Left + 1, ViewY(2)));
  EXPECT_EQ(ed_->GetSelectionFrom(), ed_->ViewLines(avMain)[line].offset);
  EXPECT_EQ(ed_->GetSelectionTo(), ed_->ViewLines(avMain)[line + 1].offset);
  // The margin test itself.
  EXPECT_TRUE(ed_->IsInMargin(ed_->TextEdges(avMain).Left + ed_->LeftMargin - 1, ViewY(0), avMain, false));
  EXPECT_FALSE(ed_->IsInMargin(ViewX(0), ViewY(0), avMain, true));
  EXPECT_TRUE(ed_->IsInMargin(ed_->TextEdges(avMain).Left, ViewY(0), avMain, true));
}

TEST_F(PositionsTest, ACaretAtAWrapPointShowsOnTheContinuationUnlessSticky) {
  Fixed(u"aaaa bbbb cccc dddd");
  ed_->SetWordWrap(6, 0);
  ASSERT_GE(ed_->ViewLineCount[avMain], 5);
  const int32_t wrap = ed_->ViewLines(avMain)[2].offset;  // "cccc " starts
  ed_->StickyLine = -1;
  ed_->PlaceCaret(Caret(), wrap, avMain, false, false);
  EXPECT_EQ(Caret().Line, 2);
  EXPECT_EQ(Caret().Column, 0);
  ed_->StickyLine = 1;
  ed_->PlaceCaret(Caret(), wrap, avMain, false, false);
  EXPECT_EQ(Caret().Line, 1);
  EXPECT_EQ(Caret().Column, 5);  // "bbbb " ends there
  EXPECT_EQ(Caret().DesiredColumn, 5);
  EXPECT_EQ(Caret().DesiredX, 37);  // marked for refreshing, then refreshed by the caret update
}

TEST_F(PositionsTest, PlacingBeyondTheEndStopsThereAndMayKeepVirtualSpaces) {
  Fixed(u"abc\nde");
  ed_->PlaceCaret(Caret(), 1000, avMain, false, false);
  EXPECT_EQ(Caret().Offset, 12);
  EXPECT_EQ(Caret().Line, 1);
  EXPECT_EQ(Caret().Column, 2);
  Caret().VirtualSpaces = 3;
  ed_->PlaceCaret(Caret(), 1000, avMain, true, false);
  EXPECT_EQ(Caret().Column, 5);
  EXPECT_EQ(Caret().VirtualSpaces, 3);
  EXPECT_EQ(Caret().DesiredColumn, 5);
  ed_->DropVirtualSpaces(Caret(), avMain);
  EXPECT_EQ(Caret().Column, 2);
  EXPECT_EQ(Caret().VirtualSpaces, 0);
  ed_->PlaceCaret(Caret(), -5, avMain, false, false);
  EXPECT_EQ(Caret().Offset, 0);
  EXPECT_EQ(Caret().Line, 0);
}

TEST_F(PositionsTest, VerticalMovesComeBackToTheColumnOrPixel) {
  // Monospaced: by column.
  Fixed(u"abcdefg\nab\nabcdefg");
  ed_->SetTextLayout(tlLTRMono, false, nullptr);
  ASSERT_TRUE(ed_->Monospaced);
  ed_->PlaceCaret(Caret(), 2 * 5, avMain, false, false);
  ed_->MoveCaretToLine(Caret(), 1, false, avMain);
  EXPECT_EQ(Caret().Offset, 2 * 10);  // the short line's end
  EXPECT_EQ(Caret().Column, 2);
  ed_->MoveCaretToLine(Caret(), 2, false, avMain);
  EXPECT_EQ(Caret().Offset, 2 * 16);
  EXPECT_EQ(Caret().Column, 5);
  ed_->MoveCaretToLine(Caret(), 1, true, avMain);
  EXPECT_EQ(Caret().Offset, 2 * 10);
  EXPECT_EQ(Caret().VirtualSpaces, 3);
  EXPECT_EQ(Caret().Column, 5);
  ed_->MoveCaretToLine(Caret(), 99, false, avMain);  // clamped to the last line
  EXPECT_EQ(Caret().Line, 2);

  // Proportional: by pixel ("x" 8, "i" 4, "m" 8).
  Fixed(u"xxxxxxx\niiiiiii\niiiixxxx");
  ASSERT_FALSE(ed_->Monospaced);
  ed_->PlaceCaret(Caret(), 2 * 5, avMain, false, false);  // x 40
  ed_->MoveCaretToLine(Caret(), 1, false, avMain);
  EXPECT_EQ(Caret().Offset, 2 * 15);  // "iiiiiii" ends at 28
  ed_->MoveCaretToLine(Caret(), 2, false, avMain);
  EXPECT_EQ(Caret().Offset, 2 * (16 + 7));  // 4 i (16) and 3 x (24): 40
  EXPECT_EQ(Caret().Column, 7);
  ed_->MoveCaretToLine(Caret(), 1, true, avMain);
  EXPECT_EQ(Caret().Offset, 2 * 15);
  EXPECT_EQ(Caret().VirtualSpaces, (40 - 28) / ed_->DisplayedSpaceWidth);
}

TEST_F(PositionsTest, TabsRoundBeforeThemOnVerticalMoves) {
  Fixed(u"\t\tx\nabcdefghijklmnopqrstuvwxyz");
  ed_->SetTextLayout(tlLTRMono, false, nullptr);
  ed_->PlaceCaret(Caret(), 2 * (4 + 12), avMain, false, false);  // column 12, inside the second tab
  ed_->MoveCaretToLine(Caret(), 0, false, avMain);
  EXPECT_EQ(Caret().Offset, 2);
  EXPECT_EQ(Caret().Column, 8);
  EXPECT_EQ(Caret().DesiredColumn, 12);
  ed_->MoveCaretToColumn(Caret(), 12, false, true, false, avMain, false, false);
  EXPECT_EQ(Caret().Offset, 4);
  EXPECT_EQ(Caret().Column, 16);
  EXPECT_EQ(Caret().DesiredColumn, 16);
  // A target inside a tab on a caret beyond the end stays before the tab, not in virtual space.
  ed_->MoveCaretToColumn(Caret(), 3, true, true, true, avMain, false, false);
  EXPECT_EQ(Caret().Offset, 0);
  EXPECT_EQ(Caret().VirtualSpaces, 0);
}

TEST_F(PositionsTest, WideCellsAndMarksInColumnArithmetic) {
  Fixed(u"\u4E2D\u6587a\nae\u0301b");
  ed_->SetTextLayout(tlLTRMono, false, nullptr);
  ed_->DoubleWidthCells = true;
  std::vector<int32_t> columns;
  for (int32_t i = 0; i <= 3; ++i) columns.push_back(ed_->ColumnOfOffset(2 * i, 0, false, avMain));
  EXPECT_EQ(columns, (std::vector<int32_t>{0, 2, 4, 5}));
  // Column 1 lies inside the first ideograph: the walk passes it.
  int32_t column, x;
  EXPECT_EQ(ed_->OffsetAtColumn(0, 6, 0, 1, avMain, column, x, false), 2);
  EXPECT_EQ(column, 2);
  EXPECT_EQ(x, 2 * ed_->CharWidth);
  // The mark belongs to its letter: column 2 is after both.
  EXPECT_EQ(ed_->OffsetAtColumn(8, 16, 0, 2, avMain, column, x, false), 8 + 6);
  EXPECT_EQ(column, 2);
  EXPECT_EQ(ed_->ColumnOfOffset(8 + 6, 1, false, avMain), 2);
}

TEST_F(PositionsTest, AlignOffsetKeepsCrLfTogether) {
  Fixed(u"a\r\nb");
  EXPECT_EQ(ed_->AlignOffset(4, true), 6);
  EXPECT_EQ(ed_->AlignOffset(4, false), 2);
  EXPECT_EQ(ed_->AlignOffset(3, true), 6);  // an odd byte goes onto a unit first, then past the LF
  EXPECT_EQ(ed_->AlignOffset(1, true), 2);
  EXPECT_EQ(ed_->AlignOffset(1, false), 0);
  EXPECT_EQ(ed_->AlignOffset(2, true), 2);
  Fixed(u"");
  EXPECT_EQ(ed_->AlignOffset(4, true), 0);
}

TEST_F(PositionsTest, EditsMovePositionsByTheirPushingRules) {
  // Text typed at a caret on the start of a selection.
  for (bool pushes : {true, false}) {
    Fixed(u"hello world");
    ed_->InsertPushesSelStart = pushes;
    ed_->SelectOffsets(12, 22, false);
    ed_->SetCaretOffset(12);
    data_->InsertString(12, u"xx");
    EXPECT_EQ(ed_->GetSelectionFrom(), pushes ? 16 : 12);
    EXPECT_EQ(ed_->GetSelectionTo(), 26);
    EXPECT_EQ(ed_->GetCaretOffset(), 16);  // carets are pushed (InsertPushesAll)
  }
  // The selection's higher end stays before text inserted there unless InsertPushesSelEnd.
  Fixed(u"hello world");
  ed_->SelectOffsets(0, 10, false);
  data_->InsertString(10, u"y");
  EXPECT_EQ(ed_->GetSelectionTo(), 10);
  ed_->InsertPushesSelEnd = true;
  data_->InsertString(10, u"y");
  EXPECT_EQ(ed_->GetSelectionTo(), 12);

  // Deleting and replacing.
  Fixed(u"0123456789");
  ed_->SetCaretOffset(10);
  data_->Delete(6, 14);  // the caret was inside
  EXPECT_EQ(ed_->GetCaretOffset(), 6);
  Fixed(u"0123456789");
  ed_->SetCaretOffset(12);
  data_->ReplaceString(4, 16, u"ab");  // the caret lay beyond the new text's end
  EXPECT_EQ(ed_->GetCaretOffset(), 8);
  Fixed(u"0123456789");
  ed_->SetCaretOffset(18);
  data_->ReplaceString(4, 16, u"ab");  // behind the replaced range: moves by the difference
  EXPECT_EQ(ed_->GetCaretOffset(), 10);
}

TEST_F(PositionsTest, EveryKeptPositionFollowsAnEdit) {
  Fixed(u"abcdefghij");
  AttachAlternate();
  auto make = [&](int32_t Offset) { return ed_->CreateCaretPos(Offset, avMain); };
  ed_->SetCaretOffset(10);
  ed_->RememberEditPos();
  ed_->SetActiveView(avAlternate);
  ed_->SetCaretOffset(12);
  ed_->RememberEditPos();
  ed_->SetActiveView(avMain);
  ed_->SelectionAnchor[avMain] = make(6);
  ed_->SelectionAnchor[avAlternate] = make(8);
  ed_->DropPosition = make(14);
  TTextSelectionRange search;
  search.From->Assign(*make(2));
  search.To->Assign(*make(16));
  ed_->SetSearchRange(&search);
  ASSERT_GT(ed_->EditPositionCount[avMain], 0);
  ASSERT_GT(ed_->EditPositionCount[avAlternate], 0);
  std::vector<std::pair<TTextCaretPos*, int32_t>> before;
  for (auto* p : {static_cast<TTextCaretPos*>(ed_->SelectionAnchor[avMain].get()),
                  static_cast<TTextCaretPos*>(ed_->SelectionAnchor[avAlternate].get()), ed_->DropPosition.get(),
                  ed_->SearchRange->From.get(), ed_->SearchRange->To.get(),
                  static_cast<TTextCaretPos*>(ed_->EditPositions[avMain][0].get()),
                  static_cast<TTextCaretPos*>(ed_->EditPositions[avAlternate][0].get())})
    before.push_back({p, p->Offset});
  data_->InsertString(0, u"XYZ");
  for (auto [p, offset] : before) {
    EXPECT_EQ(p->Offset, offset + 6);
    EXPECT_EQ(p->Line, 0);
    EXPECT_EQ(p->Column, (offset + 6) / 2);
  }
}

TEST_F(PositionsTest, BlockEndsKeepTheirColumns) {
  Fixed(u"abcdef\nabcdef\nabcdef");
  SelectBlock(2, 2 * (14 + 4));  // line 0 column 1 to line 2 column 4
  data_->Delete(0, 2);  // "a" of line 0: the block's start keeps column 1
  EXPECT_EQ(ed_->Selections[avMain]->From->Column, 1);
  EXPECT_EQ(ed_->Selections[avMain]->From->Offset, 2);
  EXPECT_EQ(ed_->Selections[avMain]->To->Column, 4);
  EXPECT_EQ(ed_->Selections[avMain]->To->Line, 2);
}

TEST_F(PositionsTest, ABlockCopiesLineByLineWithThePredominantBreak) {
  Fixed(u"abc\r\nd\r\nefg");
  SelectBlock(2, 2 * (8 + 3));  // line 0 column 1 to line 2 column 3
  EXPECT_TRUE(ed_->SelectionSpansLines());
  EXPECT_EQ(ed_->GetSelectedText(), u"bc\r\n  \r\nfg\r\n");  // the short line reaches with spaces
  EXPECT_EQ(ed_->SelectedData()->GetAllText(), u"bc\r\n  \r\nfg\r\n");
  int32_t f, t, leading, trailing;
  ed_->ColumnsToOffsets(1, 3, 5, avMain, f, t, leading, trailing);
  EXPECT_EQ(f, 2 * 6);  // the end of "d"
  EXPECT_EQ(leading, 2);
  EXPECT_EQ(trailing, 2);
}

TEST_F(PositionsTest, KeptDataIsCollectedLineByLine) {
  Fixed(u"one two\nthree");
  ed_->KeepDeletedData = true;
  auto target = TKVEditorDataBuffered::CreateFromString(u"", kUtf16);
  data_->Delete(0, 6);  // "one": a CR LF follows it
  ed_->AppendKeptData(*target, -1);
  EXPECT_EQ(ed_->KeptData, nullptr);
  EXPECT_EQ(target->GetAllText(), u"one\r\n");
  ed_->KeepDeletedData = true;  // for one change at a time
  data_->Delete(0, 10);  // " two\n" ends with its own break
  ed_->AppendKeptData(*target, -1);
  EXPECT_EQ(target->GetAllText(), u"one\r\n two\n");
  ed_->KeepDeletedData = true;
  data_->Delete(0, 4);  // "th", put at the front
  ed_->AppendKeptData(*target, 0);
  EXPECT_EQ(target->GetAllText(), u"th\r\none\r\n two\n");
  ed_->AppendKeptData(*target, -1);  // nothing kept: nothing added
  EXPECT_EQ(target->GetAllText(), u"th\r\none\r\n two\n");
}

TEST_F(PositionsTest, ABlockCaretPlacesTrailingPositionsAgain) {
  Fixed(u"aaaa bbbb cccc");
  SetBetween(true);
  ed_->SetWordWrap(6, 0);
  ed_->StickyLine = -1;
  const int32_t wrap = ed_->ViewLines(avMain)[1].offset;
  auto p = Hit(200, 0);  // beyond the first line: its end, the wrap point
  ASSERT_NE(p, nullptr);
  ed_->SetCaret(p.get());
  EXPECT_EQ(Caret().Offset, wrap);
  EXPECT_EQ(Caret().Line, 0);
  Caret().Trailing = true;
  SetBetween(false);
  ed_->RemeasureViews();
  EXPECT_FALSE(Caret().Trailing);
  EXPECT_EQ(Caret().Line, 1);  // placed again: the start of the continuation
  EXPECT_EQ(Caret().Column, 0);
}

// Random texts of narrow, wide, tab, space, marked and supplementary
// characters under random layouts: every click gives a position on a
// character boundary of its line whose column agrees with the column walk,
// whose caret rectangle lies on that line, and a click on the rectangle's
// left edge gives the same position back.
TEST_F(PositionsTest, PointsPositionsAndRectanglesRoundTrip) {
  const std::u16string pieces[] = {u"a", u"i", u"x", u"\u4E2D", u"\uFF76", u" ", u"\t", u"e\u0301",
                                   u"\U0001F600", u"\n", u"\r\n", u"word "};
  std::mt19937 rng(4207);
  auto pick = [&](int N) { return static_cast<int>(rng() % static_cast<unsigned>(N)); };
  for (int round = 0; round < 60; ++round) {
    std::u16string text;
    const int count = 5 + pick(60);
    for (int i = 0; i < count; ++i) text += pieces[pick(static_cast<int>(std::size(pieces)))];
    const EncodingId encoding = round % 2 ? kUtf8 : kUtf16;
    Fixed(text, encoding);
    if (pick(3) == 0) ed_->SetTextLayout(tlLTRMono, false, nullptr);
    ed_->DoubleWidthCells = pick(2) == 0;
    if (pick(3) == 0) ed_->SetShowSpaces(true);
    const int wrap = pick(3);
    if (wrap == 1) ed_->SetWordWrap(6 + pick(10), pick(3));
    if (wrap == 2) ed_->SetWordWrap(-1, 0);
    const bool between = pick(2) == 0;
    SetBetween(between);
    const int32_t lines = ed_->ViewLineCount[avMain] - 1;
    ASSERT_GT(lines, 0);
    ed_->LinesPerPage[avMain] = lines + 1;
    const std::string where = "round " + std::to_string(round) + " text " + Utf16ToUtf8(text);
    for (int probe = 0; probe < 40; ++probe) {
      const int32_t line = pick(lines);
      const int32_t x = pick(400) - 20;
      auto p = Hit(x, line, false, true);
      ASSERT_NE(p, nullptr) << where;
      ASSERT_EQ(p->Line, line) << where;
      int32_t s, e;
      ed_->LineBounds(line, avMain, s, e);
      ASSERT_GE(p->Offset, s) << where;
      ASSERT_LE(p->Offset, e) << where;
      if (p->Offset > s && p->Offset < e) {
        // Never after a high surrogate or before a mark.
        PosKVEdit before = data_->PosAt(p->Offset), at = before;
        const char16_t prev = data_->PrevChar(before);
        const char16_t next = data_->NextChar(at);
        EXPECT_FALSE(prev >= 0xD800 && prev <= 0xDBFF) << where << " x " << x;
        EXPECT_FALSE(IsMarkChar(next)) << where << " x " << x;
      }
      EXPECT_EQ(p->Column, ed_->ColumnOfPosition(*p, avMain) + p->VirtualSpaces) << where << " x " << x;
      const TRect r = RectOf(*p, line);
      EXPECT_EQ(r.Top, ViewY(line) - 1) << where;
      int32_t indentPixels;
      ed_->GetWrapIndentEx(line, avMain, indentPixels);
      if (!between && p->VirtualSpaces == 0 && p->Offset < e && x >= indentPixels) {
        // A block caret stands on the character under the click.
        EXPECT_LE(TextXOf(r), x) << where << " x " << x;
      }
      auto back = HitAt(r.Left, ViewY(line), false, true);
      ASSERT_NE(back, nullptr) << where;
      EXPECT_EQ(back->Offset, p->Offset) << where << " x " << x;
      EXPECT_EQ(back->VirtualSpaces, p->VirtualSpaces) << where << " x " << x;
      EXPECT_EQ(back->Column, p->Column) << where << " x " << x;
      // Columns and offsets are each other's inverse on the line.
      int32_t column, cx;
      const int32_t indent = ed_->GetWrapIndent(line, avMain);
      const int32_t o = ed_->OffsetAtColumn(s, e, indent, p->Column - p->VirtualSpaces, avMain, column, cx, false);
      EXPECT_EQ(ed_->ColumnOfOffset(o, line, false, avMain), column) << where;
      EXPECT_EQ(column, p->Column - p->VirtualSpaces) << where << " x " << x;
    }
  }
}

}  // namespace
}  // namespace vtq::test
