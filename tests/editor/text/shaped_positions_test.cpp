// Positions in the complex-script layouts, over Hebrew and Arabic mixed with
// Latin letters, digits, spaces and tabs; no pixel position of a particular
// shaper is pinned: the checks relate hit-testing, caret rectangles, columns
// and ICU's reordering to each other.
#include <gtest/gtest.h>

#include <unicode/ubidi.h>

#include "editor/text/text_shaped_positions.h"
#include "platform/utf.h"
#include "tests/editor/text/text_editor_fixture.h"

namespace vtq::test {
namespace {

const std::u16string kHebrew = u"\u05E9\u05DC\u05D5\u05DD";            // four letters
const std::u16string kArabic = u"\u0645\u0631\u062D\u0628\u0627";      // five letters
const std::u16string kTexts[] = {
    u"abc " + kHebrew + u" 123 def",
    kArabic + u" ab 45 " + kHebrew,
    u"x\t" + kHebrew + u"  " + kArabic + u" 7",
    kHebrew + u" e\u0301 99",
};

class ShapedPositionsTest : public TextEditorTest {
 protected:
  void Shaped(const std::u16string& Text, TKVEditorTextLayout Layout, bool Between, EncodingId Encoding = kUtf16) {
    Make(Text, Encoding);
    ed_->SetTextLayout(Layout, false,
                       std::make_unique<std::vector<std::u16string>>(
                           std::vector<std::u16string>{u"DejaVu Sans", u"Noto Sans CJK SC"}));
    ASSERT_TRUE(ed_->ShapedLayout(avMain));
    view_->CaretBetweenChars = Between;
  }
  int32_t ViewY(int32_t Line) const {
    return ed_->TextEdges(avMain).Top + ed_->TopMargin +
           (Line - ed_->TopLine[avMain]) * (ed_->LineHeight + ed_->ExtraLineSpacing) + 1;
  }
  std::unique_ptr<TTextCaretPos> HitAt(int32_t X, int32_t Line) {
    auto p = ed_->PositionFromPoint(X, ViewY(Line), avMain, false, true);
    return std::unique_ptr<TTextCaretPos>(static_cast<TTextCaretPos*>(p.release()));
  }
  TRect RectOf(const TTextCaretPos& P, uint8_t& Direction) {
    ed_->LastHitLine = P.Line;
    return ed_->CaretRectFromPosition(&P, avMain, Direction);
  }
};

// The line's characters in visual order from the left, as the shaped runs give them.
std::u16string ShapedVisualOrder(TShapedLineLayout& L) {
  std::u16string out;
  std::vector<const TShapedRunPlace*> runs;
  for (const auto& r : L.Runs) runs.push_back(&r);
  if (L.RightToLeft) std::reverse(runs.begin(), runs.end());
  for (const TShapedRunPlace* r : runs) {
    std::u16string t = L.Units(*r).Text;
    if (r->IsRTL()) std::reverse(t.begin(), t.end());
    out += t;
  }
  return out;
}

std::u16string IcuVisualOrder(const std::u16string& Text, bool RightToLeft) {
  UErrorCode status = U_ZERO_ERROR;
  UBiDi* bidi = ubidi_openSized(static_cast<int32_t>(Text.size()), 0, &status);
  ubidi_setPara(bidi, reinterpret_cast<const UChar*>(Text.data()), static_cast<int32_t>(Text.size()),
                RightToLeft ? 1 : 0, nullptr, &status);
  std::vector<int32_t> map(Text.size());
  ubidi_getVisualMap(bidi, map.data(), &status);
  ubidi_close(bidi);
  EXPECT_TRUE(U_SUCCESS(status));
  std::u16string out;
  for (int32_t i : map) out += Text[static_cast<size_t>(i)];
  return out;
}

TEST_F(ShapedPositionsTest, TheRunsReadInVisualOrderAsIcuReordersTheLine) {
  for (const auto& text : kTexts) {
    if (text.find(u'\u0301') != std::u16string::npos) continue;  // ICU reverses marks with their letters only on request
    for (TKVEditorTextLayout layout : {tlUniscribeLTR, tlUniscribeRTL}) {
      Shaped(text, layout, false);
      TShapedLineLayout line(*ed_, avMain, 0);
      ASSERT_NE(line.Line, nullptr);
      EXPECT_EQ(ShapedVisualOrder(line), IcuVisualOrder(text, layout == tlUniscribeRTL))
          << Utf16ToUtf8(text) << (layout == tlUniscribeRTL ? " rtl" : " ltr");
    }
  }
}

TEST_F(ShapedPositionsTest, ClicksCaretRectanglesAndColumnsAgree) {
  for (const auto& text : kTexts) {
    for (TKVEditorTextLayout layout : {tlUniscribeLTR, tlUniscribeRTL}) {
      for (bool between : {false, true}) {
        for (EncodingId encoding : {kUtf16, kUtf8}) {
          Shaped(text, layout, between, encoding);
          const std::string where = Utf16ToUtf8(text) + (layout == tlUniscribeRTL ? " rtl" : " ltr") +
                                    (between ? " bar" : " block") + (encoding == kUtf8 ? " utf-8" : "");
          TShapedLineLayout line(*ed_, avMain, 0);
          const TRect edges = ed_->TextEdges(avMain);
          const int32_t from = layout == tlUniscribeRTL ? edges.Right - line.EndX - 30 : edges.Left - 5;
          const int32_t to = layout == tlUniscribeRTL ? edges.Right + 5 : edges.Left + line.EndX + 30;
          for (int32_t x = from; x <= to; ++x) {
            auto p = HitAt(x, 0);
            ASSERT_NE(p, nullptr) << where;
            ASSERT_GE(p->Offset, 0);
            ASSERT_LE(p->Offset, data_->Size);
            EXPECT_EQ(p->Column, ed_->ColumnOfPosition(*p, avMain) + p->VirtualSpaces) << where << " x " << x;
            if (p->Offset > 0 && p->Offset < data_->Size) {  // on a character boundary, never before a mark
              PosKVEdit at = data_->PosAt(p->Offset);
              EXPECT_FALSE(IsMarkChar(data_->NextChar(at))) << where << " x " << x;
            }
            uint8_t direction;
            const TRect r = RectOf(*p, direction);
            EXPECT_EQ(r.Top, ViewY(0) - 1);
            EXPECT_GT(r.Width(), 0) << where;
            if (p->Trailing || p->VirtualSpaces > 0 || p->Offset >= data_->Size) continue;
            PosKVEdit at = data_->PosAt(p->Offset);
            const bool onTab = data_->NextChar(at) == u'\t';  // its caret is one space wide at its start
            const bool onText = x >= edges.Left && x < edges.Right;
            if (!between && onText && !onTab) {  // a block caret covers what was clicked (its edges included)
              EXPECT_LE(r.Left, x) << where << " x " << x;
              EXPECT_GE(r.Right, x) << where << " x " << x;
            }
            // A click just inside the caret's leading edge finds the same position. The
            // right-to-left layout counts x from the right edge, so its pixels lie one
            // further right.
            const int32_t shift = layout == tlUniscribeRTL ? 1 : 0;
            auto back = HitAt((direction ? r.Right - 1 : r.Left) + shift, 0);
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->Offset, p->Offset) << where << " x " << x;
            EXPECT_EQ(back->Column, p->Column) << where << " x " << x;
          }
        }
      }
    }
  }
}

TEST_F(ShapedPositionsTest, VerticalMovesKeepTheColumn) {
  const std::u16string text = kTexts[0] + u"\n" + kTexts[1] + u"\n" + kTexts[0];
  for (TKVEditorTextLayout layout : {tlUniscribeLTR, tlUniscribeRTL}) {
    Shaped(text, layout, true);
    TTextCaretPos& caret = *ed_->Carets[avMain];
    PosKVEdit c = data_->PosAt(0);
    const int32_t firstEnd = 2 * static_cast<int32_t>(kTexts[0].size());
    // The caret's leading edge: where a bar caret stands.
    auto lead = [&] {
      uint8_t direction;
      const TRect r = RectOf(caret, direction);
      return direction ? r.Right : r.Left;
    };
    while (c.Offset <= firstEnd) {
      // Through another line down to an equal one: the same place on screen, the same column.
      const int32_t offset = c.Offset;
      caret.Trailing = false;
      ed_->PlaceCaret(caret, offset, avMain, false, false);
      const int32_t column = caret.Column, x = lead();
      ed_->MoveCaretToLine(caret, 1, false, avMain);
      EXPECT_EQ(caret.Line, 1);
      ed_->MoveCaretToLine(caret, 2, false, avMain);
      ASSERT_EQ(caret.Line, 2);
      EXPECT_NEAR(lead(), x, 1) << (layout == tlUniscribeRTL ? "rtl " : "ltr ") << offset;
      EXPECT_EQ(caret.Column, column) << (layout == tlUniscribeRTL ? "rtl " : "ltr ") << offset;
      if (c.Offset >= firstEnd) break;
      data_->NextChar(c);
    }
    // By columns: a column reached on one line is reached again on an equal
    // line when the caret comes from the same side (without a side given,
    // the caret's column before the move tells it).
    for (int32_t column = 0; column <= 20; ++column) {
      caret.Line = 0;
      caret.Column = column - 1;
      ed_->MoveCaretToColumn(caret, column, false, true, false, avMain, false, false);
      const int32_t offset = caret.Offset, reached = caret.Column;
      EXPECT_EQ(ed_->ColumnOfPosition(caret, avMain), reached) << column;
      caret.Line = 2;
      caret.Column = column - 1;
      ed_->MoveCaretToColumn(caret, column, false, true, false, avMain, false, false);
      EXPECT_EQ(caret.Column, reached);
      EXPECT_EQ(caret.Offset - 2 * static_cast<int32_t>(kTexts[0].size() + kTexts[1].size() + 2), offset);
    }
  }
}

TEST_F(ShapedPositionsTest, VirtualSpacesMoveTheCaretAwayFromTheText) {
  for (TKVEditorTextLayout layout : {tlUniscribeLTR, tlUniscribeRTL}) {
    Shaped(kTexts[1], layout, true);
    TTextCaretPos end(data_->Size);
    end.Line = 0;
    uint8_t direction;
    const TRect atEnd = RectOf(end, direction);
    end.VirtualSpaces = 3;
    const TRect beyond = RectOf(end, direction);
    EXPECT_EQ(beyond.Width(), ed_->SpaceWidth);
    if (layout == tlUniscribeRTL) {  // the right edge moves left
      EXPECT_EQ(beyond.Right, atEnd.Right - 3 * ed_->DisplayedSpaceWidth);
      EXPECT_EQ(direction, 1);
    } else {
      EXPECT_EQ(beyond.Left, atEnd.Left + 3 * ed_->DisplayedSpaceWidth);
      EXPECT_EQ(direction, 0);
    }
    // A click there gives the virtual spaces back.
    auto p = HitAt(layout == tlUniscribeRTL ? beyond.Right : beyond.Left, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Offset, data_->Size);
    EXPECT_EQ(p->VirtualSpaces, 3);
  }
}


TEST_F(ShapedPositionsTest, AtTheLineStartTheFirstVisualRunPlacesABetweenCharactersCaret) {
  for (TKVEditorTextLayout layout : {tlUniscribeLTR, tlUniscribeRTL}) {
    const bool rtl = layout == tlUniscribeRTL;
    // A first run against the layout: the position at its logical end stands
    // at the line's start side, outside the text.
    Shaped((rtl ? u"abc " : kHebrew + u" ") + (rtl ? kHebrew : u"abc"), layout, true);
    const TRect area = ed_->TextEdges(avMain);
    const int32_t start = rtl ? area.Right - ed_->RightMargin + ed_->HorScroll[avMain]
                              : area.Left + ed_->LeftMargin - ed_->HorScroll[avMain];
    TTextCaretPos p((rtl ? 3 : 4) * data_->MinCharBytes);
    p.Line = 0;
    p.Trailing = true;
    uint8_t direction;
    TRect r = RectOf(p, direction);
    EXPECT_EQ(r.Width(), ed_->CharWidth) << rtl;
    EXPECT_EQ(rtl ? r.Left : r.Right, start) << rtl;
    EXPECT_EQ(direction, rtl ? 0 : 1);

    // A tab of the layout's direction first: the tab's cell at the start side.
    Shaped(u"\tabc", layout, true);
    TTextCaretPos s(0);
    s.Line = 0;
    r = RectOf(s, direction);
    EXPECT_EQ(r.Width(), ed_->SpaceWidth) << rtl;
    EXPECT_EQ(rtl ? r.Right : r.Left, start) << rtl;
  }
}

// A bar caret moved to a column from the left, from the right or from no
// side: all reach the same column at the same place on screen; at a boundary
// between a run of the layout's direction and one against it the caret
// belongs to the run it comes from (Trailing).
TEST_F(ShapedPositionsTest, ColumnsReachedFromEitherSideStandAtTheSamePlace) {
  for (TKVEditorTextLayout layout : {tlUniscribeLTR, tlUniscribeRTL}) {
    for (const std::u16string& text : kTexts) {
      Shaped(text, layout, true);
      TTextCaretPos& caret = *ed_->Carets[avMain];
      TShapedLineLayout line(*ed_, avMain, 0);
      for (int32_t column = 0; column <= line.EndColumn; ++column) {
        SCOPED_TRACE(testing::Message() << (layout == tlUniscribeRTL ? "rtl " : "ltr ") << column);
        std::array<int32_t, 3> lead{}, reached{};
        for (int side = 0; side < 3; ++side) {  // from the left, from the right, no side
          caret.Line = 0;
          ed_->MoveCaretToColumn(caret, column, false, true, false, avMain, side == 0, side == 1);
          EXPECT_EQ(ed_->ColumnOfPosition(caret, avMain), caret.Column);
          uint8_t direction;
          const TRect r = RectOf(caret, direction);
          lead[static_cast<size_t>(side)] = direction ? r.Right : r.Left;
          reached[static_cast<size_t>(side)] = caret.Column;
        }
        EXPECT_EQ(reached[0], reached[2]);
        EXPECT_EQ(reached[1], reached[2]);
        EXPECT_NEAR(lead[0], lead[2], 1);
        EXPECT_NEAR(lead[1], lead[2], 1);
      }
    }
  }
  // "abc" then Hebrew: at column 3 the caret comes from "abc" (its end, Trailing)
  // or, from the right, from the Hebrew run (its logical end, the line's end).
  Shaped(u"abc" + kHebrew, tlUniscribeLTR, true);
  TTextCaretPos& caret = *ed_->Carets[avMain];
  caret.Line = 0;
  ed_->MoveCaretToColumn(caret, 3, false, true, false, avMain, false, true);
  EXPECT_EQ(caret.Offset, 6);
  EXPECT_TRUE(caret.Trailing);
  ed_->MoveCaretToColumn(caret, 3, false, true, false, avMain, true, false);
  EXPECT_EQ(caret.Offset, data_->Size);
  EXPECT_TRUE(caret.Trailing);
}

// Without a side given, the caret comes from its own column (or, when the
// target is not the aim, from the aim): a larger target from the left, a
// smaller one from the right, exactly as with the side given.
// Characters that the shaper draws as one glyph (an emoji with its skin tone,
// a flag, a joined family) do not stop the caret: Right steps over them to the
// line's end and Left back to its start, each step moving the caret.
TEST_F(ShapedPositionsTest, LeftAndRightPassEmojiSequences) {
  const std::u16string text =
      u"a\U0001F44D\U0001F3FDb \U0001F1E9\U0001F1EAy \U0001F468\u200D\U0001F469\u200D\U0001F467z \U0001F600";
  for (bool between : {true, false}) {
    SCOPED_TRACE(between ? "bar" : "block");
    Shaped(text, tlUniscribeLTR, between);
    TTextCaretPos& caret = *ed_->Carets[avMain];
    int32_t s, e;
    ed_->LineBounds(0, avMain, s, e);
    ed_->SetCaretOffset(s);
    for (int step = 0; step < 40 && caret.Offset < e; ++step) {
      const int32_t before = caret.Offset;
      ed_->CaretRight(false, false, false);
      ASSERT_GT(caret.Offset, before) << "step " << step;
    }
    EXPECT_EQ(caret.Offset, e);
    for (int step = 0; step < 40 && caret.Offset > s; ++step) {
      const int32_t before = caret.Offset;
      ed_->CaretLeft(false, false, false);
      ASSERT_LT(caret.Offset, before) << "step " << step;
    }
    EXPECT_EQ(caret.Offset, s);
  }
}

TEST_F(ShapedPositionsTest, WithoutASideTheCaretComesFromItsColumn) {
  for (TKVEditorTextLayout layout : {tlUniscribeLTR, tlUniscribeRTL}) {
    for (bool between : {true, false}) {
      for (const std::u16string& text : kTexts) {
        Shaped(text, layout, between);
        TTextCaretPos& caret = *ed_->Carets[avMain];
        TShapedLineLayout line(*ed_, avMain, 0);
        for (int32_t column = 0; column <= line.EndColumn; ++column) {
          SCOPED_TRACE(testing::Message() << (layout == tlUniscribeRTL ? "rtl " : "ltr ") << (between ? "bar " : "block ")
                                          << Utf16ToUtf8(text) << " " << column);
          for (int side = 0; side < 2; ++side) {  // from the left, from the right
            caret.Line = 0;
            ed_->MoveCaretToColumn(caret, column, false, true, false, avMain, side == 1, side == 0);
            const int32_t offset = caret.Offset, reached = caret.Column;
            const bool trailing = caret.Trailing;
            // Horizontal: the aim is the target, so the caret's column decides.
            caret.Column = side == 0 ? column - 1 : column + 1;
            ed_->MoveCaretToColumn(caret, column, false, true, false, avMain, false, false);
            EXPECT_EQ(caret.Offset, offset);
            EXPECT_EQ(caret.Column, reached);
            EXPECT_EQ(caret.Trailing, trailing);
            // A vertical move aims at the remembered column from the column it had.
            caret.DesiredColumn = column;
            caret.Column = side == 0 ? column - 2 : column + 2;
            ed_->MoveCaretToColumn(caret, column, false, false, false, avMain, false, false);
            EXPECT_EQ(caret.Offset, offset);
            EXPECT_EQ(caret.Trailing, trailing);
          }
        }
      }
    }
  }
}

// A block caret covers one cell per column: moving it column by column over
// a line walks its cells in screen order, each column reached is the column
// of the position, and a run against the layout is entered at its near stop
// (the run's last character in text order).
TEST_F(ShapedPositionsTest, ABlockCaretCoversTheCellsInScreenOrder) {
  for (TKVEditorTextLayout layout : {tlUniscribeLTR, tlUniscribeRTL}) {
    const bool rtl = layout == tlUniscribeRTL;
    for (const std::u16string& text : kTexts) {
      Shaped(text, layout, false);
      TTextCaretPos& caret = *ed_->Carets[avMain];
      TShapedLineLayout line(*ed_, avMain, 0);
      int32_t previous = rtl ? INT32_MAX : INT32_MIN;
      for (int32_t column = 0; column < line.EndColumn; ++column) {
        SCOPED_TRACE(testing::Message() << (rtl ? "rtl " : "ltr ") << Utf16ToUtf8(text) << " " << column);
        caret.Line = 0;
        ed_->MoveCaretToColumn(caret, column, false, true, false, avMain, false, false);
        EXPECT_FALSE(caret.Trailing);
        EXPECT_EQ(ed_->ColumnOfPosition(caret, avMain), caret.Column);
        uint8_t direction;
        const TRect r = RectOf(caret, direction);
        const int32_t lead = rtl ? r.Right : r.Left;
        if (caret.Column == column) {  // a new cell, further along the line than the last one
          EXPECT_TRUE(rtl ? lead < previous : lead > previous) << lead << " after " << previous;
          previous = lead;
        }
        // The caret covers its character: a click inside the cell finds the position again.
        auto back = HitAt((r.Left + r.Right) / 2, 0);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->Offset, caret.Offset);
        EXPECT_EQ(back->Column, caret.Column);
      }
      for (const TShapedRunPlace& run : line.Runs) {
        if (line.WithLayout(run) || !run.IsText()) continue;
        caret.Line = 0;
        ed_->MoveCaretToColumn(caret, run.ColumnStart, false, true, false, avMain, false, false);
        PosKVEdit last = data_->PosAt(run.Start + run.Length);  // its last letter, past its marks
        while (IsMarkChar(data_->PrevChar(last))) {
        }
        EXPECT_EQ(caret.Offset, last.Offset) << Utf16ToUtf8(text);
        EXPECT_EQ(caret.Column, run.ColumnStart);
      }
    }
  }
}

// At or before the line's start column the caret goes to the line's visual
// start: a bar caret to the line's start with Trailing (or, coming from the
// left onto a run against the layout, to that run's logical end), a block
// caret to the outermost run's near stop.
TEST_F(ShapedPositionsTest, ColumnZeroIsTheLinesVisualStart) {
  const std::u16string hebrewFirst = kHebrew + u" abc";  // Hebrew at the left end in the left-to-right layout
  Shaped(hebrewFirst, tlUniscribeLTR, true);
  TTextCaretPos& caret = *ed_->Carets[avMain];
  caret.Line = 0;
  caret.Column = 0;  // no side to come from
  ed_->MoveCaretToColumn(caret, 0, false, true, false, avMain, false, false);
  EXPECT_EQ(caret.Offset, 0);
  EXPECT_TRUE(caret.Trailing);
  EXPECT_EQ(caret.Column, 0);
  EXPECT_EQ(ed_->ColumnOfPosition(caret, avMain), 0);
  uint8_t direction;
  const TRect area = ed_->TextEdges(avMain);
  const int32_t left = area.Left + ed_->LeftMargin - ed_->HorScroll[avMain];
  TRect r = RectOf(caret, direction);
  EXPECT_EQ(r.Left, left);

  // Coming from the right (a column further on): the Hebrew run's logical
  // end, shown just outside the text's left end.
  caret.Column = 5;
  ed_->MoveCaretToColumn(caret, 0, false, true, false, avMain, false, false);
  EXPECT_EQ(caret.Offset, 4 * data_->MinCharBytes);
  EXPECT_TRUE(caret.Trailing);
  EXPECT_EQ(ed_->ColumnOfPosition(caret, avMain), 0);
  r = RectOf(caret, direction);
  EXPECT_EQ(r.Right, left);
  EXPECT_EQ(direction, 1);

  Shaped(hebrewFirst, tlUniscribeLTR, false);
  TTextCaretPos& block = *ed_->Carets[avMain];
  block.Line = 0;
  block.Column = 5;
  ed_->MoveCaretToColumn(block, 0, false, true, false, avMain, false, false);
  EXPECT_EQ(block.Offset, 3 * data_->MinCharBytes);  // the last Hebrew letter, leftmost on screen
  EXPECT_FALSE(block.Trailing);
  EXPECT_EQ(ed_->ColumnOfPosition(block, avMain), 0);
  r = RectOf(block, direction);
  EXPECT_EQ(r.Left, area.Left + ed_->LeftMargin - ed_->HorScroll[avMain]);

  // The mirror image: Latin first in the right-to-left layout stands at the right end.
  Shaped(u"abc " + kHebrew, tlUniscribeRTL, false);
  TTextCaretPos& mirrored = *ed_->Carets[avMain];
  mirrored.Line = 0;
  ed_->MoveCaretToColumn(mirrored, 0, false, true, false, avMain, false, false);
  EXPECT_EQ(mirrored.Offset, 2 * data_->MinCharBytes);  // "c", rightmost on screen
  r = RectOf(mirrored, direction);
  EXPECT_EQ(r.Right, area.Right - ed_->RightMargin + ed_->HorScroll[avMain]);
}

}  // namespace
}  // namespace vtq::test

namespace vtq::test {
namespace {

// A line of Words words of Latin, Hebrew, Arabic, digits, letters with
// combining marks and letters beyond the BMP (surrogate pairs), between
// spaces, runs of spaces and tabs.
std::u16string GeneratedLine(uint32_t Seed, int32_t Words) {
  const std::u16string pieces[] = {u"lorem",  kHebrew,     kArabic, u"42",         u"e\u0301t\u0301",
                                   u"\U0001F600x", u"\u05D0\u05B8", u"\U00010400\U00010401", u"ab-cd", u"\u4E2D"};
  const std::u16string gaps[] = {u" ", u"  ", u"\t", u" \t ", u" "};
  std::u16string s;
  for (int32_t w = 0; w < Words; ++w) {
    Seed = Seed * 1103515245u + 12345u;
    s += pieces[(Seed >> 16) % std::size(pieces)];
    s += gaps[(Seed >> 8) % std::size(gaps)];
  }
  return s;
}

// The run places are read on demand: what each run counts, where each
// position falls and which run an x or a column finds must be what a walk
// over every run's units gives, on lines of many runs in both layouts.
TEST_F(ShapedPositionsTest, RunPlacesAgreeWithAWalkOverTheRunsUnits) {
  for (uint32_t seed : {1u, 7u, 23u}) {
    const std::u16string text = GeneratedLine(seed, 400);
    for (TKVEditorTextLayout layout : {tlUniscribeLTR, tlUniscribeRTL}) {
      for (EncodingId encoding : {kUtf16, kUtf8}) {
        Shaped(text, layout, true, encoding);
        const std::string where = std::to_string(seed) + (layout == tlUniscribeRTL ? " rtl" : " ltr") +
                                  (encoding == kUtf8 ? " utf-8" : " utf-16");
        TShapedLineLayout line(*ed_, avMain, 0);
        ASSERT_NE(line.Line, nullptr) << where;
        ASSERT_EQ(line.Runs.size(), static_cast<size_t>(line.Line->Count)) << where;
        int32_t column = line.IndentColumns, x = line.IndentPixels;
        for (size_t i = 0; i < line.Runs.size(); ++i) {
          const TShapedRunPlace& run = line.Runs[i];
          const TShapedRunUnits& units = line.Units(run);
          ASSERT_EQ(units.Text.size(), static_cast<size_t>(run.Chars)) << where;
          ASSERT_EQ(units.Offsets.back(), run.Start + run.Length) << where;
          if (run.IsText()) {
            int32_t cells = 0;
            for (char16_t c : units.Text) cells += !IsMarkChar(c) && !IsLowSurrogateUnit(c);
            EXPECT_EQ(run.Columns, cells) << where << " run " << i;
          }
          EXPECT_GE(run.Columns, 0) << where << " run " << i;  // columns and x grow along the runs
          EXPECT_GE(run.Width, 0) << where << " run " << i;
          EXPECT_EQ(run.ColumnStart, column) << where << " run " << i;
          EXPECT_EQ(run.Near, x) << where << " run " << i;
          EXPECT_EQ(&line.AtVisual(run.Visual), &run) << where;
          EXPECT_EQ(&line.AtLogical(run.Run), &run) << where;
          column += run.Columns;
          x += run.Width;
        }
        EXPECT_EQ(line.EndColumn, column) << where;
        EXPECT_EQ(line.EndX, x) << where;
        // Every position of the line: its run and unit as a walk over the
        // runs in layout order finds them.
        for (int32_t offset = line.S; offset <= line.E; ++offset) {
          for (bool trailing : {false, true}) {
            int32_t rel = offset - line.S, k = -1;
            const int32_t visual = line.Line->VisualRunAtOffset(rel, trailing);
            const TShapedRunPlace* expected = nullptr;
            int32_t expectedK = 0;
            for (const TShapedRunPlace& run : line.Runs) {
              if (run.Visual != visual) continue;
              const auto& offsets = line.Units(run).Offsets;
              while (expectedK < run.Chars && offsets[static_cast<size_t>(expectedK)] < offset) ++expectedK;
              expected = &run;
              break;
            }
            const TShapedRunPlace* found = line.RunOfPosition(offset, trailing, k);
            ASSERT_EQ(found, expected) << where << " offset " << offset;
            if (found) {
              EXPECT_EQ(k, expectedK) << where << " offset " << offset;
            }
          }
        }
        // Every x: the first run (in layout order) reaching it.
        for (int32_t at = -2; at <= line.EndX + 2; ++at) {
          size_t expected = 0;
          while (expected < line.Runs.size() && at >= line.Runs[expected].Near + line.Runs[expected].Width) ++expected;
          ASSERT_EQ(line.RunIndexAtX(at), expected) << where << " x " << at;
        }
      }
    }
  }
}

}  // namespace
}  // namespace vtq::test
