// Positions in the complex-script layouts: a displayed line is shaped and
// its runs are laid out in visual order from the layout's start side (the
// left edge of the text area in the left-to-right layout, the right edge in
// the right-to-left one). Distances along the line ("layout x") are counted
// from that side; columns too, run by run, each run's characters counted
// from the edge the walk reaches first.
#include "editor/text/text_shaped_positions.h"

#include <algorithm>

#include "editor/text/edit_text.h"

namespace vtq {

TShapedLineLayout::TShapedLineLayout(TKVEditorText& Editor, TAlternateView AV, int32_t LineIndex, bool Styled)
    : editor_(Editor), av_(AV) {
  RightToLeft = Editor.TextLayout == tlUniscribeRTL;
  Editor.LineBounds(LineIndex, AV, S, E);
  IndentColumns = Editor.GetWrapIndentEx(LineIndex, AV, IndentPixels);
  EndX = IndentPixels;
  EndColumn = IndentColumns;
  if (S >= E) return;
  Line = Editor.GetUniscribeLine(LineIndex, S, E, AV, Styled);
  if (!Line) return;
  TKVEditorData& data = *Editor.Data;
  int32_t x = IndentPixels, column = IndentColumns, stopIndex = 0;
  for (int32_t i = 0; i < Line->Count; ++i) {
    TShapedRunPlace p;
    p.Visual = RightToLeft ? Line->Count - 1 - i : i;
    p.Run = Line->VisualToLogical[p.Visual];
    const TUniscribeRunDetails& d = Line->Runs[p.Run];
    p.Kind = d.Kind;
    p.Start = S + Line->RunOffset(p.Run);
    p.Length = d.Length;
    p.Chars = Line->RunChars(p.Run);
    p.Near = x;
    p.ColumnStart = column;
    PosKVEdit c = data.PosAt(p.Start);
    for (int32_t k = 0; k < p.Chars; ++k) {
      p.Offsets.push_back(c.Offset);
      p.Text.push_back(data.NextChar(c));
    }
    p.Offsets.push_back(p.Start + p.Length);
    switch (static_cast<TUniscribeRunKind>(p.Kind)) {
      case urkTextLTR:
      case urkTextRTL:
        p.Width = d.Width;
        p.Columns = 0;
        for (char16_t ch : p.Text) p.Columns += !IsMarkChar(ch) && !(ch >= 0xDC00 && ch <= 0xDFFF);
        break;
      case urkSpaceLTR:
      case urkSpaceRTL:
        p.Width = p.Chars * Editor.DisplayedSpaceWidth;
        p.Columns = p.Chars;
        break;
      case urkTabLTR:
      case urkTabRTL: {
        int32_t col = column, tx = x;
        for (int32_t k = 0; k < p.Chars; ++k) Editor.AdvanceTab(col, stopIndex, tx, IndentColumns);
        p.Width = tx - x;
        p.Columns = col - column;
        break;
      }
    }
    x += p.Width;
    column += p.Columns;
    Runs.push_back(std::move(p));
  }
  EndX = x;
  EndColumn = column;
}

TShapedLineLayout::~TShapedLineLayout() {
  if (Line) editor_.UniscribeCaches[av_]->ReleaseLine(Line);
}

bool TShapedLineLayout::WithLayout(const TShapedRunPlace& P) const { return P.IsRTL() == RightToLeft; }

int32_t TShapedLineLayout::ColumnsInRun(const TShapedRunPlace& P, int32_t K) const {
  if (P.IsTab()) return K > 0 ? P.Columns : 0;
  int32_t n = 0;
  const bool textRun = P.IsText();
  auto counts = [&](int32_t i) {
    const char16_t c = P.Text[static_cast<size_t>(i)];
    return !textRun || (!IsMarkChar(c) && !(c >= 0xDC00 && c <= 0xDFFF));
  };
  // Counted from the edge the walk reaches first: the run's start when it
  // goes the layout's way, its end otherwise.
  if (WithLayout(P)) {
    for (int32_t i = 0; i < K; ++i) n += counts(i);
  } else {
    for (int32_t i = K; i < P.Chars; ++i) n += counts(i);
  }
  return n;
}

const TShapedRunPlace* TShapedLineLayout::RunOfPosition(int32_t Offset, bool Trailing, int32_t& K) const {
  K = 0;
  if (!Line) return nullptr;
  int32_t rel = Offset - S;
  const int32_t visual = Line->VisualRunAtOffset(rel, Trailing);
  if (visual >= Line->Count) return nullptr;
  for (const auto& p : Runs) {
    if (p.Visual != visual) continue;
    for (K = 0; K < p.Chars && p.Offsets[static_cast<size_t>(K)] < Offset; ++K) {
    }
    return &p;
  }
  return nullptr;
}

int32_t TShapedLineLayout::ColumnOf(int32_t Offset, bool Trailing) const {
  int32_t k;
  const TShapedRunPlace* p = RunOfPosition(Offset, Trailing, k);
  if (!p) return Offset <= S ? IndentColumns : EndColumn;
  return p->ColumnStart + ColumnsInRun(*p, k);
}

bool TShapedLineLayout::TrailingAtEnd(const TShapedRunPlace& P) const {
  const size_t here = static_cast<size_t>(&P - Runs.data());
  const TShapedRunPlace* next = here + 1 < Runs.size() ? &Runs[here + 1] : nullptr;
  return !(next && next->Run == P.Run + 1 && WithLayout(P) && WithLayout(*next));
}

namespace {

// Unit K of a run starts a character (no mark or second surrogate half there).
bool StartsCharacter(const TShapedRunPlace& P, int32_t K) {
  if (K <= 0 || K >= P.Chars) return true;
  const char16_t c = P.Text[static_cast<size_t>(K)];
  return !IsMarkChar(c) && !(c >= 0xDC00 && c <= 0xDFFF);
}

}  // namespace

int32_t TShapedLineLayout::BoundaryAfter(size_t Index, bool PreferLeft, bool PreferRight, bool& Trailing) const {
  // Told for the left-to-right layout; the right-to-left one is its mirror
  // image (runs with and against the layout exchange), the preferences keep
  // their roles.
  Trailing = false;
  if (Index + 1 >= Runs.size()) return E;
  const TShapedRunPlace &r = Runs[Index], &n = Runs[Index + 1];
  if (!WithLayout(r)) return PreferRight || !WithLayout(n) ? r.Start : n.Start;
  if (WithLayout(n)) return n.Start;
  // A run against the layout follows: the logical ends of both runs stand at
  // the boundary on screen.
  Trailing = true;
  return PreferLeft ? n.Start + n.Length : r.Start + r.Length;
}

int32_t TShapedLineLayout::OffsetAtColumn(int32_t Target, bool TabRounding, int32_t& Column, bool& Trailing,
                                          bool BetweenChars, bool PreferLeft, bool PreferRight) const {
  Trailing = false;
  Column = IndentColumns;
  if (Runs.empty()) return S;
  Target = std::max(Target, IndentColumns);
  // A side to come from decides where a between-characters caret stands on a
  // run boundary; without one the position keeps to the run it reached.
  const bool sided = BetweenChars && (PreferLeft || PreferRight);
  for (size_t i = 0; i < Runs.size(); ++i) {
    const TShapedRunPlace& p = Runs[i];
    const int32_t end = p.ColumnStart + p.Columns;
    if (Target > end || (Target == end && (!sided || Target == IndentColumns))) continue;
    if (Target == end) {  // exactly on the run's far end: the boundary after it
      Column = end;
      return BoundaryAfter(i, PreferLeft, PreferRight, Trailing);
    }
    const int32_t want = Target - p.ColumnStart;
    int32_t k;
    if (p.IsTab()) {
      // A target at the tab's near edge stands before it.
      const bool after = want > 0 && (!TabRounding || want >= p.Columns / 2);
      k = WithLayout(p) == after ? p.Chars : 0;
    } else if (WithLayout(p)) {  // characters from the near edge; marks stay with their letter
      k = 0;
      while (k < p.Chars && (ColumnsInRun(p, k) < want || !StartsCharacter(p, k))) ++k;
    } else {
      k = p.Chars;
      while (k > 0 && (ColumnsInRun(p, k) < want || !StartsCharacter(p, k))) --k;
    }
    Column = p.ColumnStart + ColumnsInRun(p, k);
    if (sided && Column == end && Column > IndentColumns) return BoundaryAfter(i, PreferLeft, PreferRight, Trailing);
    Trailing = k == p.Chars && TrailingAtEnd(p);
    return p.Offsets[static_cast<size_t>(k)];
  }
  Column = EndColumn;
  return E;
}

TRect TShapedLineLayout::ToView(int32_t D0, int32_t D1, TAlternateView AV) const {
  const TRect edges = editor_.TextEdges(AV);
  const int32_t hs = editor_.HorScroll[AV];
  TRect r;
  if (RightToLeft) {
    r.Right = edges.Right - editor_.RightMargin + hs - D0;
    r.Left = r.Right - (D1 - D0);
  } else {
    r.Left = edges.Left + editor_.LeftMargin - hs + D0;
    r.Right = r.Left + (D1 - D0);
  }
  return r;
}

TRect TShapedLineLayout::PhysicalToView(const TShapedRunPlace& P, int32_t Left, int32_t Right, TAlternateView AV) const {
  // Run-relative pixels from the run's left end.
  return RightToLeft ? ToView(P.Near + P.Width - Right, P.Near + P.Width - Left, AV)
                     : ToView(P.Near + Left, P.Near + Right, AV);
}

int32_t TShapedLineLayout::LocalX(const TShapedRunPlace& P, int32_t X) const {
  return RightToLeft ? P.Near + P.Width - X : X - P.Near;
}

}  // namespace vtq
