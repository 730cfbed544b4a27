#include "editor/hexide/folding_view_qt.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace vtq {

namespace {

QRect ToQ(const TRect& R) { return QRect(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top); }

// The icon texts of icons 1 to 10; icon 11 has none.
const char16_t* const kIconTexts[] = {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"0"};

// Strokes of pen width P as the pixels they cover: a stroke along x = X
// covers the columns X - P / 2 .. X - P / 2 + P - 1, one along y = Y the rows
// likewise; the end of a stroke is excluded.
class TGutterPen {
 public:
  TGutterPen(QPainter& Painter, int P, const QColor& Color) : p_(Painter), w_(P), c_(Color) {}
  void Vertical(int X, int Y0, int Y1) {
    if (Y1 > Y0) p_.fillRect(X - w_ / 2, Y0, w_, Y1 - Y0, c_);
  }
  void Horizontal(int X0, int X1, int Y) {
    if (X1 > X0) p_.fillRect(X0, Y - w_ / 2, X1 - X0, w_, c_);
  }
  // N steps from (X, Y) one pixel down and DX across per step.
  void Diagonal(int X, int Y, int DX, int N) {
    for (int i = 0; i < N; ++i) p_.fillRect(X + i * DX - w_ / 2, Y + i - w_ / 2, w_, w_, c_);
  }
  // The outline of the rectangle from (L, T) to (R, B), R and B excluded.
  void Frame(int L, int T, int R, int B) {
    Horizontal(L - w_ / 2, R - 1 - w_ / 2 + w_, T);
    Horizontal(L - w_ / 2, R - 1 - w_ / 2 + w_, B - 1);
    Vertical(L, T, B);
    Vertical(R - 1, T, B);
  }
  void Pixel(int X, int Y) { p_.fillRect(X, Y, 1, 1, c_); }

 private:
  QPainter& p_;
  const int w_;
  const QColor c_;
};

}  // namespace

TKVEditorFoldingView::TKVEditorFoldingView(QWidget* Parent) : TKVEditorMsgView(Parent) {}

TColor TKVEditorFoldingView::ResolvedIconColor() const {
  if (IconColor != clDefault) return IconColor;
  return GutterColor != clDefault ? GutterColor : ViewColor;
}

TColor TKVEditorFoldingView::ResolvedIconTextColor() const {
  if (IconTextColor != clDefault) return IconTextColor;
  return GutterTextColor != clDefault ? GutterTextColor : FontColor;
}

TColor TKVEditorFoldingView::ResolvedFoldLineColor() const {
  if (FoldLineColor != clDefault) return FoldLineColor;
  return GutterTextColor != clDefault ? GutterTextColor : FontColor;
}

void TKVEditorFoldingView::DrawFoldingGutter(const TRect& Cell, int32_t Icon, int32_t Level, int32_t EndLevel,
                                             uint8_t BoxKind, bool RightToLeft) {
  const TRect visible = Cell.Intersect(PaintArea);
  if (visible.IsEmpty()) return;
  EnsureBuffer();
  QPainter p(&buffer_);
  p.setClipRect(ToQ(PaintArea));
  const int W = Cell.Right - Cell.Left, H = Cell.Bottom - Cell.Top;
  if (Icon >= 1 && Icon <= 11) {
    p.fillRect(ToQ(Cell), Resolve(ResolvedIconColor(), false));
    TGutterPen frame(p, 1, Resolve(ResolvedIconTextColor(), true));
    frame.Frame(Cell.Left, Cell.Top, Cell.Right, Cell.Bottom);
    if (Icon <= 10) {
      const QString text = QString::fromUtf16(kIconTexts[Icon - 1]);
      const QFont& f = ViewFont();
      p.setFont(f);
      p.setPen(Resolve(ResolvedIconTextColor(), true));
      const QFontMetrics m(f);
      p.drawText(QPoint(Cell.Left + (W - m.horizontalAdvance(text)) / 2, Cell.Top + m.ascent()), text);
    }
    return;
  }
  if (Level < 0 || (!ShowFoldLines && BoxKind == 0)) return;
  const int P = std::max((W / 2) / 4, 1);
  const int S = W / 2 - P - 1;
  const bool clipped = P > 1;
  if (clipped) p.setClipRect(ToQ(TRect{Cell.Left, 0, Cell.Right, height()}.Intersect(PaintArea)));
  TGutterPen pen(p, P, Resolve(ResolvedFoldLineColor(), true));
  const int CX = Cell.Left + W / 2, CY = Cell.Top + H / 2;
  const int top = Cell.Top, bottom = Cell.Bottom;
  const int side = RightToLeft ? -1 : 1;  // towards the text
  auto lane = [&](int K) { return CX + side * (K - 1) * 2 * P; };
  if (BoxKind == 0) {
    for (int k = 0; k <= std::min(Level, 2); ++k) {
      const int x = lane(k);
      if (EndLevel >= k) {
        if (!RightToLeft && k == 2 && EndLevel < Level) {
          // Inner ranges end here: the lane turns to the cell's right edge.
          pen.Vertical(x, top, bottom - 1);
          pen.Horizontal(x, Cell.Right, bottom - 1);
        } else {
          pen.Vertical(x, top, bottom);
        }
      } else {
        pen.Vertical(x, top, CY);
        const int room = RightToLeft ? x - Cell.Left : Cell.Right - x;
        pen.Diagonal(x, CY, side, std::min(room, H - (CY - top)));
      }
    }
    return;
  }
  if (Level > 0 && top <= CY - S - 2 * P)
    for (int k = 0; k < std::min(Level, 3); ++k) pen.Vertical(lane(k), top, CY - S - P / 2 - (P + 1) / 2 + 1);
  pen.Frame(CX - S, CY - S, CX + S + 1, CY + S + 1);
  const int E = P % 2 == 0 ? 1 : 0, C = clipped ? 0 : 1;
  const int from = CX - S + 2 * P - 1 + C - E;
  pen.Horizontal(from, CX + S - 2 * P + 1, CY);
  if (P == 2) pen.Pixel(from, CY - P / 2 - 1);
  if (BoxKind == 1) pen.Vertical(CX, CY - S + 2 * P - 1 + C - E, CY + S - 2 * P + 1);
  if (EndLevel >= 0 && CY + S + 2 * P <= bottom)
    for (int k = 0; k <= std::min(EndLevel, 2); ++k) pen.Vertical(lane(k), CY + S + 2 * P, bottom);
}

}  // namespace vtq
