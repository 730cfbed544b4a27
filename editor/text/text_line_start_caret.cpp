#include "editor/text/text_line_start_caret.h"

namespace vtq {

bool LineStartCaretRect(TKVEditorText& Editor, TShapedLineLayout& L, const TTextCaretPos& P, TAlternateView AV,
                        TRect& R, uint8_t& Direction) {
  if (!Editor.CaretBetweenChars(AV) || !L.Line || L.Runs.empty() || L.S >= L.E) return false;
  if (L.ColumnOf(P.Offset, P.Trailing) > L.IndentColumns) return false;
  const TShapedRunPlace& first = L.Runs.front();  // at the layout's start side
  const uint8_t mainDirection = L.RightToLeft ? 1 : 0;
  Direction = mainDirection;
  if (first.IsText() && L.WithLayout(first)) {
    int32_t left = 0, right = 0;
    L.Line->CharBounds(first.Visual, 0, left, right);
    if (right <= left) right = left + Editor.CharWidth;
    R = L.PhysicalToView(first, left, right, AV);
  } else if (!L.WithLayout(first) && P.Trailing && P.Offset > L.S) {
    // Outside the text, before the line's start side.
    R = L.ToView(first.Near - Editor.CharWidth, first.Near, AV);
    Direction = mainDirection ^ 1;
  } else if (first.IsTab() && L.WithLayout(first)) {
    R = L.ToView(first.Near, first.Near + (Editor.ShowSpaces ? Editor.TabMarkWidth : Editor.SpaceWidth), AV);
  } else {
    R = L.ToView(first.Near, first.Near + Editor.DisplayedSpaceWidth, AV);
  }
  return true;
}

}  // namespace vtq
