// Which lines a change of the caret, a selection or a range of text repaints.
#include <algorithm>

#include "editor/text/edit_text.h"

namespace vtq {

void TKVEditorText::PaintCaretLine(TAlternateView AV) {
  if (TextSize() < 1 || ViewLineCount[AV] < 1 || !Carets[AV]) return;
  const int32_t line = Carets[AV]->Line;
  if (line >= TopLine[AV] && line <= LastVisibleLine(AV)) PaintLines(line, line, AV);
}

void TKVEditorText::PaintOffsetRange(int32_t From, int32_t To, TAlternateView AV, bool Deferred) {
  if (!Data || TextSize() == 0 || ViewLineCount[AV] < 2) {
    RepaintView(AV);
    return;
  }
  if (To < From) std::swap(From, To);
  if (From >= TextSize()) From = TextSize() - 1;
  if (To >= TextSize()) To = TextSize() - 1;
  int32_t first = FindLine(From, AV);
  const int32_t lastShown = LastVisibleLine(AV);
  if (first > lastShown) return;
  int32_t last;
  if (From == To) {
    if (first < TopLine[AV]) return;
    last = first;
  } else {
    first = std::max(first, TopLine[AV]);
    last = FindLine(To, AV);
    if (last < TopLine[AV]) return;
    last = std::min(last, lastShown);
  }
  if (Deferred) MarkDirty(AV, first, last);
  else PaintLines(first, last, AV);
}

void TKVEditorText::PaintSelectionChange(const TTextSelectionRange* Old, const TTextSelectionRange* New,
                                         TAlternateView AV) {
  if (!Views[AV] || !Views[AV]->HasWindow() || (!Old && !New)) return;
  // The lower and upper ends in the order the range runs.
  auto ends = [&](const TTextSelectionRange& R, const TTextCaretPos*& Lower, const TTextCaretPos*& Upper) {
    const bool forward = R.IsForward();
    Lower = forward ? R.From.get() : R.To.get();
    Upper = forward ? R.To.get() : R.From.get();
  };
  int32_t first, last;
  const TTextCaretPos *lowNew = nullptr, *upNew = nullptr, *lowOld = nullptr, *upOld = nullptr;
  if (New) ends(*New, lowNew, upNew);
  if (Old) ends(*Old, lowOld, upOld);
  if (!Old || !New) {
    const TTextCaretPos* low = New ? lowNew : lowOld;
    const TTextCaretPos* up = New ? upNew : upOld;
    first = LineOfPosition(*low, AV);
    last = LineOfPosition(*up, AV);
  } else {
    const int32_t ln = LineOfPosition(*lowNew, AV), un = LineOfPosition(*upNew, AV);
    const int32_t lo = LineOfPosition(*lowOld, AV), uo = LineOfPosition(*upOld, AV);
    if (Old->Rectangular || New->Rectangular || NumberLines == numParas) {
      first = std::min(ln, lo);
      last = std::max(un, uo);
    } else if (lowNew->Offset == lowOld->Offset) {
      first = std::min(un, uo);
      last = std::max(un, uo);
    } else if (upNew->Offset == upOld->Offset) {
      first = std::min(ln, lo);
      last = std::max(ln, lo);
    } else {
      first = std::min(ln, lo);
      last = std::max(un, uo);
    }
  }
  if (first > last) std::swap(first, last);
  first = std::max(first, TopLine[AV]);
  last = std::min(last, LastVisibleLine(AV));
  if (first <= last) PaintLines(first, last, AV);
}

}  // namespace vtq
