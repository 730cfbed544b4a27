#pragma once
// Where paragraphs break into displayed lines.
//
// The wrap rules are a copy of the settings one layout depends on, so that a
// layout can run on the counting thread while the editor's own settings
// change on the main thread: the editor makes the rules (WrapRules) and a
// layout reads nothing else of the editor. Character widths and the columns
// reserved before a paragraph come from the caller.
#include <algorithm>
#include <array>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "buffer/edit_data.h"
#include "editor/text/char_cells.h"
#include "text/line_breaks.h"
#include "text/unicode.h"

namespace vtq {

using TIntegerDynArray = std::vector<int32_t>;

// The tab rule: the columns from Column to the next tab stop (StopIndex runs
// over the stops along a line, from 0) and the tab's width in pixels.
struct TTabRule {
  bool Monospaced = true;
  bool ShowSpaces = false;
  int32_t CharWidth = 0;
  int32_t TabSize = 8;
  int32_t TabsFromIndent = 0;
  int32_t SpaceWidth = 0;
  int32_t TabMarkWidth = 0;
  int32_t Distance(const TIntegerDynArray& Stops, int32_t Column, int32_t& StopIndex, int32_t X, int32_t& Width,
                   int32_t Indent) const;
};

struct TWrapRules {
  TTabRule Tab;
  TIntegerDynArray TabStops;
  int32_t WordWrap = 0;
  int32_t WordWrapIndent = 0;
  int32_t Limit = 0;  // columns (WordWrap > 0) or the wrap width in pixels
  int32_t DisplayedSpaceWidth = 0;
  int32_t MinCharBytes = 1;
  bool DoubleWidthCells = false;
  bool Wrapping = false;  // false: one line per paragraph
  bool Shaped = false;    // a complex-script layout: paragraphs wrap by their shaped runs
  std::array<int32_t, 9> LineBreakLengths{};
};

// The indent entry of a wrapped line (the Indent argument of Append): its
// columns; under window wrapping, when the pixels are no whole number of
// spaces, the top bit with the columns in bits 16-30 and the pixels in bits 0-15.
inline int32_t WrapIndentEntry(bool Columns, int32_t Indent, int32_t IndentPixels, int32_t SpaceWidth) {
  return Columns || IndentPixels == Indent * SpaceWidth
             ? Indent
             : static_cast<int32_t>(0x80000000u | uint32_t(Indent) << 16 | uint32_t(IndentPixels & 0xFFFF));
}

// An indent that leaves less than three spaces of room goes.
inline void DropCrampedIndent(bool Columns, int32_t Limit, int32_t SpaceWidth, int32_t& Indent,
                              int32_t& IndentPixels) {
  if (Columns ? Indent + 3 >= Limit : IndentPixels + 3 * SpaceWidth >= Limit) Indent = IndentPixels = 0;
}

// Under column wrapping: paragraphs no longer than this many characters fit on one line.
inline int32_t ColumnWrapBound(const TWrapRules& R) {
  const int32_t size = std::max(R.Tab.TabSize, 1);
  if (R.TabStops.empty()) return R.Limit / size;
  int32_t bound = 0;
  for (int32_t stop : R.TabStops) bound += stop < R.Limit;
  if (R.TabStops.back() < R.Limit) bound += (R.Limit - R.TabStops.back()) / size;
  return bound;
}

// Where a layout of a paragraph starts when not at its first line: a line of
// it laid out before (its start and its indent), so that an edit inside a long
// paragraph lays out only from the line before it.
struct TWrapResume {
  int32_t Offset = -1;  // -1: at the paragraph's start
  int32_t Indent = 0, IndentPixels = 0;
};

// Appends, through Append(Offset, Style, Indent), one entry per displayed line
// of paragraphs FirstPara .. LastPara; Entry(p) is the paragraph index entry
// p (Entry(LastPara + 1) must exist), Width(c) the pixel width of a character
// that is neither space, tab nor mark, ParaIndent(p, start) the columns
// reserved before paragraph p. With Resume the first paragraph starts at that
// line (which is not appended again). An Append that answers false ends the
// layout there.
// Kept whole: one line is a small state machine (leading breaks, then words
// and break runs until the limit) over shared counters, column, x and the
// break opportunity, which each phase reads and moves on.
template <class TEntry, class TWidth, class TParaIndent, class TAppend>
void LayoutWrapped(const TWrapRules& R, TKVEditorData& Data, int32_t FirstPara, int32_t LastPara, TEntry&& Entry,
                   TWidth&& Width, TParaIndent&& ParaIndent, TAppend&& Append, const TWrapResume& Resume = {}) {
  auto appendLine = [&](int32_t Offset, TKVEditorLineBreakStyle Style, int32_t Indent) {
    if constexpr (std::is_same_v<decltype(Append(Offset, Style, Indent)), bool>) {
      return Append(Offset, Style, Indent);
    } else {
      Append(Offset, Style, Indent);
      return true;
    }
  };
  // Column wrapping counts columns up to n; window wrapping pixels up to the wrap width.
  const bool columns = R.WordWrap > 0;
  const int32_t limit = R.Limit;
  const int32_t bound = columns ? ColumnWrapBound(R) : 0;
  const int32_t minBytes = std::max(R.MinCharBytes, 1);
  const int32_t spaceWidth = R.DisplayedSpaceWidth;
  // What a character adds to the measured value: columns, or pixels.
  auto measure = [&](char16_t C, int32_t Column, int32_t& StopIndex, int32_t X, int32_t Indent, int32_t& Columns) {
    if (C == u'\t') {
      int32_t width;
      Columns = R.Tab.Distance(R.TabStops, Column, StopIndex, X, width, Indent);
      return columns ? Columns : width;
    }
    if (C == u' ') {
      Columns = 1;
      return columns ? 1 : spaceWidth;
    }
    if (IsMarkChar(C) || IsLowSurrogateUnit(C)) {  // a pair is measured by its lead unit
      Columns = 0;
      return 0;
    }
    Columns = IsWideChar(C) && R.DoubleWidthCells ? 2 : 1;
    return columns ? Columns : static_cast<int32_t>(Width(C));
  };
  // The cursor of the last line laid out: the next line's start is found from
  // it (a few blocks on) instead of from an end of the store's block list.
  PosKVEdit near;
  bool haveNear = false;
  auto posAt = [&](int32_t Offset) {
    if (!haveNear) {
      near = Data.PosAt(Offset);
      haveNear = true;
    } else {
      near.Offset = Offset;
      Data.RelocatePos(near);
    }
    return near;
  };
  for (int32_t p = FirstPara; p <= LastPara; ++p) {
    const TKVEditorLineBreak first = Entry(p);
    const int32_t start = first.offset;
    const bool resumed = p == FirstPara && Resume.Offset > start && R.Wrapping;
    if (!resumed && !appendLine(start, first.style, 0)) return;
    if (!R.Wrapping) continue;
    const TKVEditorLineBreak next = Entry(p + 1);
    const int32_t end = next.offset - (next.style != lbImplicit ? R.LineBreakLengths[next.style] : 0);
    const int32_t paraIndent = ParaIndent(p, start);
    int32_t indent = resumed ? Resume.Indent : paraIndent;
    int32_t indentPixels = resumed ? Resume.IndentPixels : indent * spaceWidth;
    bool autoIndent = R.WordWrapIndent < 0 && !resumed;
    int32_t lineStart = resumed ? Resume.Offset : start;
    while (!columns || end - lineStart > bound * minBytes) {
      if (lineStart >= end) break;
      // v is the measured value (columns or pixels); column and x track both.
      int32_t column = columns ? indent : 0, x = indentPixels, stopIndex = 0;
      int32_t v = columns ? column : x;
      PosKVEdit pos = posAt(lineStart);
      // The character after pos, read once: take moves on to where peek stopped.
      PosKVEdit peeked;
      int32_t peekedFrom = -1;
      auto peek = [&] {
        peeked = pos;
        peekedFrom = pos.Offset;
        return Data.NextChar(peeked);
      };
      auto take = [&](int32_t Amount, int32_t Columns) {
        v += Amount;
        column += Columns;
        x = columns ? x : v;
        if (peekedFrom == pos.Offset) pos = peeked;
        else Data.NextChar(pos);
        peekedFrom = -1;
      };
      // Leading run of break characters.
      bool leading = false;
      while (pos.Offset < end) {
        const char16_t c = peek();
        if (!IsWrapBreakChar(c)) break;
        int32_t cols;
        const int32_t amount = measure(c, column, stopIndex, x, columns ? indent : paraIndent, cols);
        if (columns ? v >= limit : (leading && v + amount > limit)) break;
        if (c == u'\t' || c == u' ') {
          if (autoIndent) {
            indent += cols;
            indentPixels += columns ? cols * spaceWidth : amount;
          }
        } else {
          autoIndent = false;
        }
        take(amount, cols);
        leading = true;
      }
      // The indent of the following lines.
      if (R.WordWrapIndent < 0) {
        autoIndent = false;
      } else {
        indent = R.WordWrapIndent;
        indentPixels = R.WordWrapIndent * spaceWidth;
      }
      DropCrampedIndent(columns, limit, spaceWidth, indent, indentPixels);
      if (pos.Offset >= end) break;
      int32_t opportunity = leading ? pos.Offset : -1;
      bool paragraphDone = false;
      if (v < limit) {
        while (true) {
          // A word.
          bool full = false;
          while (pos.Offset < end) {
            const char16_t c = peek();
            if (IsWrapBreakChar(c)) break;
            int32_t cols;
            const int32_t amount = measure(c, column, stopIndex, x, 0, cols);
            const bool wide = IsWideChar(c);
            if (columns ? v + amount >= limit : v + amount > limit) {
              if (wide) opportunity = pos.Offset;  // before it
              full = true;
              break;
            }
            take(amount, cols);
            if (IsHighSurrogateUnit(c) && pos.Offset < end && IsLowSurrogateUnit(peek())) take(0, 0);
            if (wide) opportunity = pos.Offset;  // after it
          }
          if (!full && pos.Offset >= end) {
            paragraphDone = !(!columns && v >= limit);
            break;
          }
          if (full) break;
          // A run of break characters. One that does not fit ends the line
          // (the word before it moves on with it).
          while (pos.Offset < end) {
            const char16_t c = peek();
            if (!IsWrapBreakChar(c)) break;
            int32_t cols, index = stopIndex;
            const int32_t amount = measure(c, column, index, x, indent, cols);
            if (columns ? v >= limit : v + amount > limit) {
              full = true;
              break;
            }
            stopIndex = index;
            take(amount, cols);
          }
          if (full) break;
          if (pos.Offset >= end) {
            paragraphDone = !(!columns && v >= limit);
            break;
          }
          if (v >= limit) break;
          opportunity = pos.Offset;
        }
      }
      if (paragraphDone) break;
      int32_t nextStart = opportunity > lineStart ? opportunity : pos.Offset;
      if (nextStart >= end && !columns && opportunity <= lineStart) {
        // The paragraph fills the width exactly without a break opportunity.
        if (!appendLine(end, lbImplicit, indent)) return;
        break;
      }
      if (nextStart <= lineStart) {  // a line takes at least one character
        PosKVEdit q = posAt(lineStart);
        Data.NextChar(q);
        nextStart = q.Offset;
      }
      if (nextStart >= end) break;
      if (!appendLine(nextStart, lbImplicit, WrapIndentEntry(columns, indent, indentPixels, spaceWidth))) return;
      lineStart = nextStart;
    }
  }
}

}  // namespace vtq
