#include "editor/text/wrap_shaped.h"

#include <algorithm>
#include <vector>

namespace vtq {

namespace {

// One run of the shaped paragraph, per UTF-16 unit k: its buffer offset, the
// pixels and columns from the run's logical start to it, and its break
// attributes (entry Chars is the run's end).
struct TWrapRun {
  uint8_t Kind = urkTextLTR;
  std::vector<int32_t> Offsets, Pos, Cols;
  std::vector<uint8_t> Attrs;
  int32_t Chars() const { return static_cast<int32_t>(Offsets.size()) - 1; }
  bool IsText() const { return Kind == urkTextLTR || Kind == urkTextRTL; }
  bool IsSpace() const { return Kind == urkSpaceLTR || Kind == urkSpaceRTL; }
  bool IsTab() const { return Kind == urkTabLTR || Kind == urkTabRTL; }
};

std::vector<TWrapRun> WrapRuns(const TUniscribeLine& L, TKVEditorData& Data, int32_t Start, int32_t SpaceWidth) {
  std::vector<TWrapRun> runs(static_cast<size_t>(L.Count));
  PosKVEdit c = Data.PosAt(Start);
  for (int32_t r = 0; r < L.Count; ++r) {
    TWrapRun& w = runs[static_cast<size_t>(r)];
    const TUniscribeRunDetails& d = L.Runs[static_cast<size_t>(r)];
    w.Kind = d.Kind;
    const int32_t chars = L.RunChars(r), base = L.Items[static_cast<size_t>(r)].iCharPos;
    std::vector<int32_t> leading, trailing;
    if (d.Kind == urkTextLTR || d.Kind == urkTextRTL)
      AllCharEdges(chars, L.RunGlyphs(r), &L.LogClusters[static_cast<size_t>(base)],
                   L.Advances.data() + L.RunFirstGlyph(r), d.Kind == urkTextRTL, leading, trailing);
    int32_t cols = 0;
    for (int32_t k = 0; k < chars; ++k) {
      w.Offsets.push_back(c.Offset);
      w.Cols.push_back(cols);
      w.Attrs.push_back(L.LogAttrs[static_cast<size_t>(base + k)]);
      const char16_t ch = Data.NextChar(c);
      cols += !IsMarkChar(ch) && !(ch >= 0xDC00 && ch <= 0xDFFF);
      if (w.IsSpace()) {
        w.Pos.push_back(k * SpaceWidth);
      } else if (w.IsText()) {
        // From the run's logical start to the character's leading edge.
        const int32_t lead = leading[static_cast<size_t>(k)];
        int32_t at = d.Kind == urkTextRTL ? d.Width - lead : lead;
        at = std::clamp(at, w.Pos.empty() ? 0 : w.Pos.back(), d.Width);
        w.Pos.push_back(at);
      } else {
        w.Pos.push_back(0);
      }
    }
    w.Offsets.push_back(c.Offset);
    w.Cols.push_back(cols);
    w.Attrs.push_back(0);
    w.Pos.push_back(w.IsSpace() ? chars * SpaceWidth : w.IsText() ? std::max(d.Width, w.Pos.back()) : 0);
  }
  return runs;
}

// Where a line ends in run W, which does not fit from its unit K0 on with
// Room left: at a break opportunity before it or in it that fits, else after
// the last character that fits (at least one character per line).
int32_t LineEndInRun(const TWrapRun& W, int32_t K0, int32_t Room, bool Columns, int32_t LineStart, int32_t Opportunity,
                     bool StartsLine) {
  const int32_t chars = W.Chars();
  auto fits = [&](int32_t k) {
    return (Columns ? W.Cols[static_cast<size_t>(k)] - W.Cols[static_cast<size_t>(K0)]
                    : W.Pos[static_cast<size_t>(k)] - W.Pos[static_cast<size_t>(K0)]) <= Room;
  };
  auto at = [&](int32_t k) { return W.Offsets[static_cast<size_t>(k)]; };
  if (W.IsSpace()) {
    if (Opportunity > LineStart) return Opportunity;
    int32_t n = 0;
    while (K0 + n < chars && fits(K0 + n + 1)) ++n;
    if (n == 0 && StartsLine) n = 1;
    return at(K0 + n);
  }
  if (W.IsTab()) return Opportunity > LineStart ? Opportunity : StartsLine ? at(chars) : at(0);
  for (int32_t k = chars - 1; k >= K0; --k)
    if ((W.Attrs[static_cast<size_t>(k)] & slaSoftBreak) && at(k) > LineStart && fits(k)) return at(k);
  if (Opportunity > LineStart) return Opportunity;
  // The word is cut after the last character that fits.
  for (int32_t k = chars - 1; k > K0; --k)
    if ((W.Attrs[static_cast<size_t>(k)] & slaCharStop) && fits(k)) return at(k);
  if (!StartsLine) return at(K0);
  for (int32_t k = K0 + 1; k <= chars; ++k)  // at least one character
    if (k == chars || (W.Attrs[static_cast<size_t>(k)] & slaCharStop)) return at(k);
  return -1;
}

// Moves R and K0 to the run and unit that hold offset Next (the next run when Next ends R).
void SeekRun(const std::vector<TWrapRun>& Runs, int32_t Next, size_t& R, int32_t& K0) {
  while (R > 0 && Runs[R].Offsets.front() > Next) --R;
  while (R + 1 < Runs.size() && Runs[R + 1].Offsets.front() <= Next) ++R;
  const auto& offsets = Runs[R].Offsets;
  K0 = static_cast<int32_t>(std::lower_bound(offsets.begin(), offsets.end(), Next) - offsets.begin());
  if (K0 >= Runs[R].Chars()) {  // at the run's end: the next run
    ++R;
    K0 = 0;
  }
}

}  // namespace

// Kept whole: one walk over the runs, in which a run either fits and moves
// the line's counters on or ends the line; both read and set the same line state.
void LayoutShapedParagraph(const TWrapRules& R, TKVEditorData& Data, const TUniscribeLine& Line, int32_t Start,
                           int32_t ParaIndent, const TAppendLine& Append) {
  // Column wrapping compares columns, window wrapping pixels.
  const bool columns = R.WordWrap > 0;
  const int32_t limit = R.Limit, space = R.DisplayedSpaceWidth;
  std::vector<TWrapRun> runs = WrapRuns(Line, Data, Start, space);
  if (runs.empty()) return;
  int32_t indent = ParaIndent, indentPixels = ParaIndent * space;
  bool autoIndent = R.WordWrapIndent < 0, seenText = false;
  int32_t lineStart = Start;
  // The line: v the measured value, column and x for the tab rule.
  int32_t v = 0, column = 0, x = 0, stopIndex = 0, opportunity = -1;
  bool afterBlank = false;
  auto startLine = [&] {
    column = indent;
    x = indentPixels;
    v = columns ? 0 : indentPixels;
    stopIndex = 0;
    opportunity = -1;
    afterBlank = false;
  };
  startLine();
  size_t r = 0;
  int32_t k0 = 0;  // where the line's part of run r starts
  while (r < runs.size()) {
    const TWrapRun& w = runs[r];
    const int32_t chars = w.Chars();
    const bool startsLine = w.Offsets[static_cast<size_t>(k0)] == lineStart;
    int32_t width = 0, cols = 0, index = stopIndex;
    if (w.IsTab()) {
      cols = R.Tab.Distance(R.TabStops, column, index, x, width, ParaIndent);
    } else {
      width = w.Pos.back() - w.Pos[static_cast<size_t>(k0)];
      cols = w.Cols.back() - w.Cols[static_cast<size_t>(k0)];
    }
    const int32_t amount = columns ? cols : width;
    if (v + amount <= limit) {  // the run fits (ending exactly at the limit included)
      if (w.IsText()) {
        autoIndent = false;
        seenText = true;
        bool found = false;
        for (int32_t k = chars - 1; k >= k0 && !found; --k)
          if ((w.Attrs[static_cast<size_t>(k)] & slaSoftBreak) && w.Offsets[static_cast<size_t>(k)] > lineStart) {
            opportunity = w.Offsets[static_cast<size_t>(k)];
            found = true;
          }
        if (!found && afterBlank && w.Offsets[static_cast<size_t>(k0)] > lineStart)
          opportunity = w.Offsets[static_cast<size_t>(k0)];
        afterBlank = false;
      } else {
        if (autoIndent && !seenText) {
          indent += cols;
          indentPixels += width;
        }
        afterBlank = true;
      }
      stopIndex = index;
      v += amount;
      column += cols;
      x += width;
      ++r;
      k0 = 0;
      continue;
    }
    // The run does not fit: find where the line ends.
    int32_t next = LineEndInRun(w, k0, limit - v, columns, lineStart, opportunity, startsLine);
    if (next <= lineStart) {  // a line takes at least one character
      PosKVEdit q = Data.PosAt(lineStart);
      Data.NextChar(q);
      next = q.Offset;
    }
    if (next >= runs.back().Offsets.back()) break;  // nothing left for another line
    // The indent of the following lines.
    autoIndent = false;
    if (R.WordWrapIndent >= 0) {
      indent = R.WordWrapIndent;
      indentPixels = R.WordWrapIndent * space;
    }
    DropCrampedIndent(columns, limit, space, indent, indentPixels);
    Append(next, lbImplicit, WrapIndentEntry(columns, indent, indentPixels, space));
    lineStart = next;
    startLine();
    // Go on from the run that holds the new line's start.
    SeekRun(runs, next, r, k0);
  }
}

void LayoutShapedParagraphs(const TWrapRules& R, TKVEditorData& Data, TUniscribeLineCache& Cache, int32_t FirstPara,
                            int32_t LastPara, const std::function<TKVEditorLineBreak(int32_t)>& Entry,
                            const std::function<int32_t(int32_t, int32_t)>& ParaIndent, const TAppendLine& Append) {
  for (int32_t p = FirstPara; p <= LastPara; ++p) {
    const TKVEditorLineBreak first = Entry(p);
    Append(first.offset, first.style, 0);
    if (!R.Wrapping) continue;
    const TKVEditorLineBreak next = Entry(p + 1);
    const int32_t end = next.offset - (next.style != lbImplicit ? R.LineBreakLengths[next.style] : 0);
    if (end <= first.offset) continue;
    TUniscribeLine* line = Cache.ItemizeLine(-2, Data, first.offset, end, nullptr, false);
    if (!line) continue;
    struct TRelease {
      TUniscribeLineCache& Cache;
      TUniscribeLine* Line;
      ~TRelease() { Cache.ReleaseLine(Line); }
    } release{Cache, line};
    LayoutShapedParagraph(R, Data, *line, first.offset, ParaIndent(p, first.offset), Append);
  }
}

}  // namespace vtq
