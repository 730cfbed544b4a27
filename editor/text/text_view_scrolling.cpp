// Bringing the caret, a range of text or the selection into a view, and the
// caret into the visible part of the text.
#include <algorithm>

#include "editor/text/edit_text.h"

namespace vtq {

// Chooses the top line and horizontal scroll that bring the caret, a range or the selection into a
// view, and applies them through SetTopLine and SetHorScroll. Where both directions are handled,
// the vertical step comes first and the rectangle is measured afterwards, against the lines then
// shown. ScrollCaretRectInside is the shared sideways step for the caret. MoveCaretIntoView works
// the other way round and brings the caret to the lines already shown. Methods without a view
// argument act on ActiveView.
bool TKVEditorText::ScrollCaretRectInside(TAlternateView AV, const TRect& Rect) {
  const TRect edges = TextEdges(AV);
  const int32_t areaLeft = edges.Left + LeftMargin, areaRight = edges.Right - RightMargin;
  const int32_t old = HorScroll[AV];
  if (TextLayout == tlUniscribeRTL) {  // the text moves right as the position grows
    if (Rect.Right >= areaRight) SetHorScroll(AV, HorScroll[AV] - (Rect.Right - (areaRight - 8 * CharWidth)));
    else if (Rect.Left < areaLeft) SetHorScroll(AV, HorScroll[AV] + (areaLeft + 8 * CharWidth - Rect.Right));
  } else {
    // The caret lands eight characters inside the edge it crossed, so further movement does not
    // scroll at every step. With areaLeft 50, CharWidth 10 and Rect.Left 20, the scroll drops by
    // 110 and the caret moves to 130.
    if (Rect.Left <= areaLeft) SetHorScroll(AV, HorScroll[AV] - (areaLeft + 8 * CharWidth - Rect.Left));
    else if (Rect.Right > areaRight) SetHorScroll(AV, HorScroll[AV] + Rect.Left - (areaRight - 8 * CharWidth));
  }
  return old != HorScroll[AV];
}

bool TKVEditorText::ScrollCaretIntoView(TAlternateView AV) {
  if (!Data || TextSize() == 0 || !Carets[AV] || !Views[AV]) return false;
  // During a relayout the lines around the caret must be laid out before its line is looked up
  // below.
  if (RelayoutRunning() && (AV == avMain || ViewLineSource[AV] == vlsMainView)) LayOutAround(Carets[AV]->Offset);
  const int32_t top = TopLine[AV], scroll = HorScroll[AV];
  const int32_t line = std::max(LineOfPosition(*Carets[AV], AV), 0);
  if (line < TopLine[AV]) SetTopLine(AV, line);
  else if (line > LastVisibleLine(AV)) SetTopLine(AV, FindLineRelative(line, 1 - LinesPerPage[AV], AV, -1));
  // At -1 lines wrap to a pixel width, so the view stays at its left origin; column wrapping still
  // scrolls sideways.
  if (WordWrap == -1) {
    SetHorScroll(AV, 0);
  } else {
    UpdateCaret(AV, false);
    LastHitLine = line;
    uint8_t direction;
    ScrollCaretRectInside(AV, CaretRectFromPosition(Carets[AV].get(), AV, direction));
  }
  return top != TopLine[AV] || scroll != HorScroll[AV];
}

void TKVEditorText::ScrollCaretToCenter(bool OnlyIfNeeded) {
  const TAlternateView av = ActiveView;
  if (!Data || !Carets[av] || !Views[av] || ViewLineCount[av] < 2) return;
  const int32_t line = LineOfPosition(*Carets[av], av);
  const bool shown = line >= TopLine[av] && line <= LastVisibleLine(av);
  // Skips only the vertical step; a caret on a shown line can still be out of sight sideways.
  if (!(OnlyIfNeeded && shown)) {
    // The divisor is kept at 1 or more, so a zero line height cannot divide by zero.
    const int32_t k = TextAreaHeight[av] / std::max(LineHeight + ExtraLineSpacing, 1);
    SetTopLine(av, FindLineRelative(line, -(k / 2), av, -1));
  }
  if (WordWrap == -1) {
    SetHorScroll(av, 0);
    return;
  }
  LastHitLine = line;
  uint8_t direction;
  ScrollCaretRectInside(av, CaretRectFromPosition(Carets[av].get(), av, direction));
}

void TKVEditorText::ScrollRangeIntoView(int32_t From, int32_t To, bool OnlyIfNeeded) {
  const TAlternateView av = ActiveView;
  if (!Data || !Views[av] || ViewLineCount[av] < 2) return;
  const int32_t first = FindLine(std::min(From, To), av), last = FindLine(std::max(From, To), av);
  if (OnlyIfNeeded && first >= TopLine[av] && last <= LastVisibleLine(av)) return;
  const int32_t k = TextAreaHeight[av] / std::max(LineHeight + ExtraLineSpacing, 1);
  SetTopLine(av, FindLineRelative(first, -((k - (last - first)) / 2), av, -1));
}

void TKVEditorText::ScrollSelectionIntoView(bool OnlyIfNeeded) {
  const TAlternateView av = ActiveView;
  TTextSelectionRange* s = Selections[av].get();
  if (!Data || !s || !Views[av] || ViewLineCount[av] < 2) return;
  const int32_t a = LineOfPosition(*s->From, av), b = LineOfPosition(*s->To, av);
  const int32_t first = std::min(a, b), last = std::max(a, b);
  if (!(OnlyIfNeeded && first >= TopLine[av] && last <= LastVisibleLine(av))) {
    const int32_t k = TextAreaHeight[av] / std::max(LineHeight + ExtraLineSpacing, 1);
    SetTopLine(av, FindLineRelative(first, -((k - (last - first)) / 2), av, -1));
  }
  if (WordWrap == -1) {
    SetHorScroll(av, 0);
    return;
  }
  // A selection over several lines gets no sideways scroll.
  if (a != b) return;
  const TRect r = GetSelectionRect(av);
  const TRect edges = TextEdges(av);
  const int32_t areaLeft = edges.Left + LeftMargin, areaRight = edges.Right - RightMargin;
  if (r.Left >= areaLeft && r.Right <= areaRight) return;
  // Distance between the two centres: a rectangle from 700 to 800 in an area from 50 to 650 gives
  // 400. Right-to-left layout applies it with the opposite sign.
  const int32_t shift = (r.Left + r.Right - areaLeft - areaRight) / 2;
  SetHorScroll(av, TextLayout == tlUniscribeRTL ? HorScroll[av] - shift : HorScroll[av] + shift);
}

void TKVEditorText::MoveCaretIntoView() {
  const TAlternateView av = ActiveView;
  if (!Data || !Carets[av] || !Views[av] || ViewLineCount[av] < 2) return;
  TTextCaretPos& caret = *Carets[av];
  const int32_t line = LineOfPosition(caret, av);
  const bool beyond = Options.Contains(editBeyondEOL);
  if (line < TopLine[av]) MoveCaretToLine(caret, TopLine[av], beyond, av);
  else if (line > LastVisibleLine(av)) MoveCaretToLine(caret, LastVisibleLine(av), beyond, av);
  UpdateCaret(av, true);
  const TRect edges = TextEdges(av);
  const int32_t areaLeft = edges.Left + LeftMargin, areaRight = edges.Right - RightMargin;
  LastHitLine = caret.Line;
  uint8_t direction;
  const TRect r = CaretRectFromPosition(&caret, av, direction);
  // Hitting at the caret's mid-height keeps the sideways move on its own row.
  const int32_t middle = (r.Top + r.Bottom) / 2;
  if (r.Left < areaLeft) CaretToPoint(areaLeft + CharWidth, middle);
  else if (r.Right > areaRight) CaretToPoint(areaRight - CharWidth, middle);
}

bool TKVEditorText::ScrollCaretToRow(int32_t Rows, TAlternateView AV) {
  if (!Views[AV] || !Carets[AV]) return false;
  const int32_t old = TopLine[AV];
  SetTopLine(AV, FindLineRelative(LineOfPosition(*Carets[AV], AV), -Rows, AV, -1));
  return old != TopLine[AV];
}

}  // namespace vtq
