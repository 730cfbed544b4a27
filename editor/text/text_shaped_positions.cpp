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

bool TShapedPlaces::Fits(const TShapedPlaces& Key) const {
  return Line == Key.Line && Stamp == Key.Stamp && S == Key.S && IndentColumns == Key.IndentColumns &&
         IndentPixels == Key.IndentPixels && SpaceWidth == Key.SpaceWidth && RightToLeft == Key.RightToLeft &&
         Tab.Monospaced == Key.Tab.Monospaced && Tab.ShowSpaces == Key.Tab.ShowSpaces &&
         Tab.CharWidth == Key.Tab.CharWidth && Tab.TabSize == Key.Tab.TabSize &&
         Tab.TabsFromIndent == Key.Tab.TabsFromIndent && Tab.SpaceWidth == Key.Tab.SpaceWidth &&
         Tab.TabMarkWidth == Key.Tab.TabMarkWidth && TabStops == Key.TabStops;
}

std::shared_ptr<const TShapedPlaces> TShapedPlacesCache::Find(const TShapedPlaces& Key) {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i]->Fits(Key)) {
      std::rotate(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(i),
                  entries_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      return entries_.front();
    }
  return nullptr;
}

std::shared_ptr<TShapedPlaces> TShapedPlacesCache::Take(const TShapedPlaces& Key) {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i]->Fits(Key)) {
      if (entries_[i].use_count() > 1) return nullptr;
      std::shared_ptr<TShapedPlaces> taken = std::move(entries_[i]);
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
      return taken;
    }
  return nullptr;
}

void TShapedPlacesCache::Put(std::shared_ptr<TShapedPlaces> Places) {
  // The same line shaped anew, or laid out under other settings, replaces its places.
  std::erase_if(entries_, [&](const auto& E) { return E->Line == Places->Line; });
  entries_.insert(entries_.begin(), std::move(Places));
  if (entries_.size() > kEntries) entries_.pop_back();
}

namespace {

// Places the runs of a shaped line in layout order from the layout's start
// side; the places of the runs before From stay (only in the left-to-right
// layout, in which layout order is the logical one).
void PlaceRuns(TKVEditorText& Editor, const TUniscribeLine& Line, TShapedPlaces& P, size_t From = 0) {
  From = std::min(From, P.Runs.size());
  int32_t x = P.IndentPixels, column = P.IndentColumns, stopIndex = 0;
  if (From > 0) {  // where the walk stood before run From
    const bool end = From == P.Runs.size();
    x = end ? P.EndX : P.Runs[From].Near;
    column = end ? P.EndColumn : P.Runs[From].ColumnStart;
    stopIndex = end ? P.EndTabStop : P.Runs[From].TabStop;
  }
  P.Runs.resize(From);
  // Where each logical run starts in the line, summed once: a long line
  // has many runs, and summing for each run would be quadratic.
  std::vector<int32_t>& runStarts = P.RunStarts;
  runStarts.resize(size_t(std::max(Line.Count, 0)) + 1);
  if (From == 0) runStarts[0] = 0;
  for (int32_t r = static_cast<int32_t>(From); r < Line.Count; ++r)
    runStarts[size_t(r) + 1] = runStarts[size_t(r)] + Line.Runs[r].Length;
  P.Runs.reserve(size_t(std::max(Line.Count, 0)));
  for (int32_t i = static_cast<int32_t>(From); i < Line.Count; ++i) {
    TShapedRunPlace p;
    p.Visual = P.RightToLeft ? Line.Count - 1 - i : i;
    p.Run = Line.VisualToLogical[p.Visual];
    const TUniscribeRunDetails& d = Line.Runs[p.Run];
    p.Kind = d.Kind;
    p.Start = P.S + runStarts[size_t(p.Run)];
    p.Length = d.Length;
    p.Chars = Line.RunChars(p.Run);
    p.Near = x;
    p.ColumnStart = column;
    p.TabStop = stopIndex;
    switch (static_cast<TUniscribeRunKind>(p.Kind)) {
      case urkTextLTR:
      case urkTextRTL:
        p.Width = d.Width;
        // The run's characters that are neither marks nor the second
        // halves of surrogate pairs, as the shaping counted them.
        p.Columns = d.Count;
        break;
      case urkSpaceLTR:
      case urkSpaceRTL:
        p.Width = p.Chars * Editor.DisplayedSpaceWidth;
        p.Columns = p.Chars;
        break;
      case urkTabLTR:
      case urkTabRTL: {
        int32_t col = column, tx = x;
        for (int32_t k = 0; k < p.Chars; ++k) Editor.AdvanceTab(col, stopIndex, tx, P.IndentColumns);
        p.Width = tx - x;
        p.Columns = col - column;
        break;
      }
    }
    x += p.Width;
    column += p.Columns;
    P.Runs.push_back(std::move(p));
  }
  P.EndX = x;
  P.EndColumn = column;
  P.EndTabStop = stopIndex;
}

}  // namespace

TShapedLineLayout::TShapedLineLayout(TKVEditorText& Editor, TAlternateView AV, int32_t LineIndex, bool Styled)
    : places_(Lay(Editor, AV, LineIndex, Styled)), Runs(places_->Runs), editor_(Editor), av_(AV) {}

std::shared_ptr<const TShapedPlaces> TShapedLineLayout::Lay(TKVEditorText& Editor, TAlternateView AV,
                                                            int32_t LineIndex, bool Styled) {
  RightToLeft = Editor.TextLayout == tlUniscribeRTL;
  Block = !Editor.CaretBetweenChars(AV);
  Editor.LineBounds(LineIndex, AV, S, E);
  IndentColumns = Editor.GetWrapIndentEx(LineIndex, AV, IndentPixels);
  EndX = IndentPixels;
  EndColumn = IndentColumns;
  static const auto kNone = std::make_shared<const TShapedPlaces>();
  if (S >= E) return kNone;
  Line = Editor.GetUniscribeLine(LineIndex, S, E, AV, Styled);
  if (!Line) return kNone;
  auto places = std::make_shared<TShapedPlaces>();
  places->Line = Line;
  places->Stamp = Line->Stamp;
  places->S = S;
  places->IndentColumns = IndentColumns;
  places->IndentPixels = IndentPixels;
  places->SpaceWidth = Editor.DisplayedSpaceWidth;
  places->RightToLeft = RightToLeft;
  places->Tab = Editor.TabRule();
  places->TabStops = Editor.TabStops;
  const bool kept = Line->Count >= TShapedPlacesCache::kMinRuns;
  if (kept) {
    if (!Editor.ShapedPlaces) Editor.ShapedPlaces = std::make_shared<TShapedPlacesCache>();
    if (auto found = Editor.ShapedPlaces->Find(*places)) {
      EndX = found->EndX;
      EndColumn = found->EndColumn;
      return found;
    }
    // Patched since its places were kept: those of the runs before the
    // patch stay, the others are placed again.
    if (!RightToLeft && Line->LevelsZero && Line->PatchedStamp != 0) {
      places->Stamp = Line->PatchedStamp;
      if (auto old = Editor.ShapedPlaces->Take(*places)) {
        old->Stamp = Line->Stamp;
        PlaceRuns(Editor, *Line, *old, static_cast<size_t>(std::max(Line->PatchedRun, 0)));
        EndX = old->EndX;
        EndColumn = old->EndColumn;
        Editor.ShapedPlaces->Put(old);
        return old;
      }
      places->Stamp = Line->Stamp;
    }
  }
  PlaceRuns(Editor, *Line, *places);
  EndX = places->EndX;
  EndColumn = places->EndColumn;
  if (kept) Editor.ShapedPlaces->Put(places);
  return places;
}

TShapedLineLayout::~TShapedLineLayout() {
  if (Line) editor_.UniscribeCaches[av_]->ReleaseLine(Line);
}

bool TShapedLineLayout::WithLayout(const TShapedRunPlace& P) const { return P.IsRTL() == RightToLeft; }

const TShapedRunUnits& TShapedLineLayout::Units(const TShapedRunPlace& P) const {
  auto [it, added] = units_.try_emplace(P.Run);
  TShapedRunUnits& u = it->second;
  if (added) {
    TKVEditorData& data = *editor_.Data;
    u.Offsets.reserve(size_t(P.Chars) + 1);
    u.Text.reserve(size_t(P.Chars));
    PosKVEdit c = data.PosAt(P.Start);
    for (int32_t k = 0; k < P.Chars; ++k) {
      u.Offsets.push_back(c.Offset);
      u.Text.push_back(data.NextChar(c));
    }
    u.Offsets.push_back(P.Start + P.Length);
  }
  return u;
}

const TShapedRunPlace& TShapedLineLayout::AtVisual(int32_t Visual) const {
  return Runs[static_cast<size_t>(RightToLeft ? Line->Count - 1 - Visual : Visual)];
}

const TShapedRunPlace& TShapedLineLayout::AtLogical(int32_t Run) const {
  return AtVisual(Line->LogicalToVisual[static_cast<size_t>(Run)]);
}

size_t TShapedLineLayout::RunIndexAtX(int32_t X) const {
  // Runs follow each other from the layout's start side: their far edges grow.
  const auto it = std::partition_point(Runs.begin(), Runs.end(),
                                       [X](const TShapedRunPlace& P) { return X >= P.Near + P.Width; });
  return static_cast<size_t>(it - Runs.begin());
}

int32_t TShapedLineLayout::ColumnsInRun(const TShapedRunPlace& P, int32_t K) const {
  if (P.IsTab()) return K > 0 ? P.Columns : 0;
  int32_t n = 0;
  const bool textRun = P.IsText();
  const std::u16string& text = Units(P).Text;
  auto counts = [&](int32_t i) {
    const char16_t c = text[static_cast<size_t>(i)];
    return !textRun || (!IsMarkChar(c) && !(c >= 0xDC00 && c <= 0xDFFF));
  };
  // Counted from the edge the walk reaches first: the run's start when it
  // goes the layout's way, its end otherwise.
  if (WithLayout(P)) {
    for (int32_t i = 0; i < K; ++i) n += counts(i);
  } else {
    for (int32_t i = K; i < P.Chars; ++i) n += counts(i);
    // A block caret covers the character after the position: one cell nearer.
    if (Block && K < P.Chars && n > 0) --n;
  }
  return n;
}

int32_t TShapedLineLayout::NearStop(const TShapedRunPlace& P) const {
  int32_t offset = P.Start;
  if (!WithLayout(P) && Line) {
    if (RightToLeft) Line->LastCaretStopLTR(P.Visual, offset, *editor_.Data);
    else Line->LastCaretStopRTL(P.Visual, offset, *editor_.Data);
  }
  return offset;
}

const TShapedRunPlace* TShapedLineLayout::RunOfPosition(int32_t Offset, bool Trailing, int32_t& K) const {
  K = 0;
  if (!Line) return nullptr;
  // The logical run that holds the position, found among the runs' starts
  // (as the shaped line's own walk over the runs would find it).
  const std::vector<int32_t>& starts = places_->RunStarts;
  if (starts.size() != static_cast<size_t>(Line->Count) + 1) return nullptr;
  const int32_t rel = Offset - S;
  // A position on a run's start with Trailing belongs to the run before
  // (the line's end to the last run).
  int32_t run = 0;
  if (rel >= starts.back()) {
    run = Trailing && rel == starts.back() && Line->Count > 0 ? Line->Count - 1 : Line->Count;
  } else if (rel > 0) {
    run = static_cast<int32_t>(std::upper_bound(starts.begin(), starts.end() - 1, rel) - starts.begin()) - 1;
    if (Trailing && run > 0 && rel == starts[static_cast<size_t>(run)]) --run;
  }
  const int32_t visual = run < Line->Count ? Line->LogicalToVisual[static_cast<size_t>(run)] : Line->Count;
  if (visual < 0 || visual >= Line->Count || static_cast<size_t>(Line->Count) != Runs.size()) return nullptr;
  const TShapedRunPlace& p = AtVisual(visual);
  const std::vector<int32_t>& offsets = Units(p).Offsets;
  K = static_cast<int32_t>(std::lower_bound(offsets.begin(), offsets.end() - 1, Offset) - offsets.begin());
  return &p;
}

int32_t TShapedLineLayout::ColumnOf(int32_t Offset, bool Trailing) const {
  // The line's start with Trailing: no character before it, so the caret
  // stands at the line's visual start.
  if (Offset <= S && Trailing) return IndentColumns;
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

int32_t TShapedLineLayout::BoundaryAfter(size_t Index, bool BetweenChars, bool PreferLeft, bool PreferRight,
                                         bool& Trailing) const {
  // Told for the left-to-right layout; the right-to-left one is its mirror
  // image (runs with and against the layout exchange), the preferences keep
  // their roles.
  Trailing = false;
  if (Index + 1 >= Runs.size()) return E;
  const TShapedRunPlace &r = Runs[Index], &n = Runs[Index + 1];
  if (!BetweenChars) return NearStop(n);
  if (!WithLayout(r)) return PreferRight || !WithLayout(n) ? r.Start : n.Start;
  if (WithLayout(n)) return n.Start;
  // A run against the layout follows: the logical ends of both runs stand at
  // the boundary on screen.
  Trailing = true;
  return PreferLeft ? n.Start + n.Length : r.Start + r.Length;
}

int32_t TShapedLineLayout::VisualStart(bool BetweenChars, bool PreferLeft, bool& Trailing) const {
  Trailing = false;
  if (Runs.empty()) return S;
  const TShapedRunPlace& outer = Runs.front();
  if (!BetweenChars) return NearStop(outer);
  Trailing = true;
  return PreferLeft && !WithLayout(outer) ? outer.Start + outer.Length : S;
}

int32_t TShapedLineLayout::PositionInRun(const TShapedRunPlace& P, int32_t Distance, int32_t& Taken, bool BetweenChars,
                                         bool PreferLeft, bool PreferRight) const {
  Taken = 0;
  if (P.IsTab()) {  // a tab against the layout: all or nothing, its nearer edge or the preferred one
    const bool far = PreferLeft != PreferRight ? (RightToLeft ? PreferLeft : PreferRight) : 2 * Distance >= P.Columns;
    Taken = BetweenChars && far ? P.Columns : 0;
    return P.Start;
  }
  // The shaped line walks the run from its logical end back over its caret
  // stops; the stop it reaches first lies on the run's right in a
  // left-to-right run and on its left in a right-to-left one.
  const bool firstIsRight = !P.IsRTL();
  const bool takeEarlier = firstIsRight ? PreferRight && !PreferLeft : PreferLeft && !PreferRight;
  const bool takeLater = firstIsRight ? PreferLeft && !PreferRight : PreferRight && !PreferLeft;
  int32_t offset = P.Start;
  Line->ColumnToStop(P.Visual, Distance, Taken, offset, *editor_.Data, takeEarlier, takeLater, RightToLeft,
                     BetweenChars);
  Taken = std::max(Taken, 0);
  return offset;
}

int32_t TShapedLineLayout::OffsetAtColumn(int32_t Target, bool TabRounding, int32_t& Column, bool& Trailing,
                                          bool BetweenChars, bool PreferLeft, bool PreferRight) const {
  Trailing = false;
  Column = IndentColumns;
  if (Runs.empty() || !Line) return S;
  if (Target <= IndentColumns) return VisualStart(BetweenChars, PreferLeft, Trailing);
  // The first run whose far end reaches Target: the columns grow run by run.
  const auto first = std::partition_point(Runs.begin(), Runs.end(), [Target](const TShapedRunPlace& P) {
    return Target > P.ColumnStart + P.Columns;
  });
  for (size_t i = static_cast<size_t>(first - Runs.begin()); i < Runs.size(); ++i) {
    const TShapedRunPlace& p = Runs[i];
    const int32_t end = p.ColumnStart + p.Columns;
    if (Target > end) continue;
    auto after = [&] {
      Column = end;
      return BoundaryAfter(i, BetweenChars, PreferLeft, PreferRight, Trailing);
    };
    if (Target == end) return after();  // exactly on the run's far end
    const int32_t want = Target - p.ColumnStart;
    Column = p.ColumnStart;
    if (p.IsSpace()) {
      Column = Target;
      const int32_t k = WithLayout(p) ? want : p.Columns - want - (BetweenChars ? 0 : 1);
      return Units(p).Offsets[static_cast<size_t>(std::clamp(k, 0, p.Chars))];
    }
    if (p.IsTab() && WithLayout(p)) {
      if (!TabRounding || want >= p.Columns / 2) return after();
      return p.Start;  // before the tab
    }
    int32_t taken = 0;
    const int32_t offset = PositionInRun(p, want, taken, BetweenChars, PreferLeft, PreferRight);
    if (taken >= p.Columns) return after();
    if (taken > 0) {
      Column += taken;
      return offset;
    }
    if (!BetweenChars) return NearStop(p);
    if (i == 0) return S;
    Column = p.ColumnStart;
    return BoundaryAfter(i - 1, BetweenChars, PreferLeft, PreferRight, Trailing);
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

void TShapedLineLayout::RunsWithin(int32_t Lo, int32_t Hi, size_t& First, size_t& Stop) const {
  // Both edges of the runs grow in layout order.
  First = RunIndexAtX(Lo);
  Stop = static_cast<size_t>(
      std::partition_point(Runs.begin(), Runs.end(), [Hi](const TShapedRunPlace& P) { return P.Near < Hi; }) -
      Runs.begin());
  Stop = std::max(Stop, First);
}

}  // namespace vtq
