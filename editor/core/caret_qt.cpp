/*
 * Keeps a caret on a view by tracking two states: Visible is what the caller asked for, Shown is
 * whether the shape is currently up, and a blink makes them differ. For painted carets, DoShow
 * works out the shape's rectangle, saves the canvas pixels under it and draws; DoHide puts those
 * pixels back. The setters that move or reshape a shown caret therefore hide it, change the value
 * and show it again. BeginPaint and EndPaint bracket a repaint of the view so that saved pixels do
 * not go stale. Timers drive blinking and colour switching, while TKVCaretWindows hands the work
 * to ICaretView.
 */
#include "editor/core/caret_qt.h"

#include <QPainter>
#include <algorithm>

#include "editor/core/colors_qt.h"

namespace vtq {

namespace {
QRect ToQRect(const TRect& R) { return QRect(R.Left, R.Top, R.Width(), R.Height()); }
constexpr int kCaretInterval = 500;
}  // namespace

// --- TKVCaret ---

void TKVCaret::SetView(ICaretView* AView) {
  if (AView == View) return;
  // Hides while View still points to the old view, so the system caret is destroyed there; the
  // caller must make the caret visible again.
  SetVisible(false);
  View = AView;
}

void TKVCaret::SetKeyboardRightToLeft(bool Value) {
  if (FlagKeyboard && Shown) {
    DoHide();
    KeyboardRightToLeft = Value;
    DoShow();
  } else {
    KeyboardRightToLeft = Value;
  }
}

void TKVCaret::FollowVisibleWithSystemCaret(bool Value) {
  if (!WinCaret || !View) return;
  if (Value) View->CreateSystemCaret(1, CaretRect.Height());
  else View->DestroySystemCaret();
}

void TKVCaret::SetVisible(bool Value) {
  if (Value == Visible) return;
  Visible = Value;
  FollowVisibleWithSystemCaret(Value);
  if (Value) DoShow();
  else DoHide();
}

void TKVCaret::SetRect(const TRect& Rect, bool ARightToLeft) {
  if (Shown) {
    DoHide();
    StoreRect(Rect, ARightToLeft);
    DoShow();
  } else {
    StoreRect(Rect, ARightToLeft);
  }
  if (WinCaret && Visible && View) View->SetSystemCaretPos(CaretX(Rect, ARightToLeft), Rect.Top);
}

void TKVCaret::BeginPaint() {
  // Remembered because hiding clears Visible; EndPaint brings the caret back only if it was
  // visible here.
  VisibleBeforePaint = Visible;
  if (Visible) SetVisible(false);
}

void TKVCaret::EndPaint() { SetVisible(VisibleBeforePaint); }

void TKVCaret::Detach() {
  if (WinCaret && View && Shown) View->DestroySystemCaret();
  View = nullptr;
  Shown = false;
  Visible = false;
}

// --- TKVCaretPainted ---

TKVCaretPainted::TKVCaretPainted(TCaretShape AShape, TCaretTiming ATiming) : Shape(AShape), Timing(ATiming) {
  SelfPainted = true;
}

void TKVCaretPainted::SetCanvas(QImage* ACanvas) {
  if (ACanvas == Canvas) return;
  // Hiding first puts the saved pixels back on the old canvas, which must still be alive at this
  // point.
  SetVisible(false);
  Canvas = ACanvas;
}

void TKVCaretPainted::SetColor(TColor Value) { Change(color_, Value); }

TRect TKVCaretPainted::ShapeRect() const {
  const TRect& r = CaretRect;
  const int32_t x = CaretX(r, RightToLeft);
  TRect s;
  switch (Shape) {
    case csBar:
    case csFlag:
      // Centred on x: with width 2 at x = 10 it spans 9 to 11, with width 3 it spans 9 to 12.
      s = {x - width_ / 2, r.Top, x - width_ / 2 + width_, r.Bottom};
      break;
    case csBlock:
      s = r;
      break;
    case csHalfBlock:
      s = {r.Left, (r.Top + r.Bottom) / 2, r.Right, r.Bottom};
      break;
    case csUnderline: {
      const int32_t bottom = r.Bottom + (below_ ? height_ / 2 : 0);
      s = {r.Left, bottom - height_, r.Right, bottom};
      break;
    }
  }
  if (!TextBounds.IsEmpty()) {
    TRect clip = TextBounds;
    // One pixel of slack on the left: at the text's left edge a bar of width 2 starts one pixel
    // before it.
    if (Shape == csBar || Shape == csFlag) clip.Left -= 1;
    if (Shape == csFlag) {
      const TRect i = s.Intersect(clip);
      s.Top = i.Top;
      s.Bottom = i.Bottom;
    } else {
      s = s.Intersect(clip);
    }
  }
  // The flag is added after clipping, so it may stick out sideways past TextBounds, and SavedRect
  // includes its pixels.
  if (Shape == csFlag) {
    if (FlagPointsLeft()) s.Left -= FlagSize;
    else s.Right += FlagSize;
  }
  return s.IsEmpty() ? TRect{} : s;
}

void TKVCaretPainted::DoShow() {
  // Shown is set even when clipping leaves nothing to draw; clearing BackgroundSaved then turns
  // drawing and restoring into no-ops until the next show.
  Shown = true;
  const TRect s = ShapeRect();
  if (s.IsEmpty()) {
    BackgroundSaved = false;
    return;
  }
  SaveBackground(s);
  DrawShape();
}

void TKVCaretPainted::DoHide() {
  // Cleared before restoring, so a repaint handler that runs EndPaint does not draw the shape
  // again.
  Shown = false;
  RestoreBackground();
}

void TKVCaretPainted::SaveBackground(const TRect& Rect) {
  SavedRect = Rect;
  BackgroundSaved = true;
  if (RepaintHandler || !Canvas) return;
  Background = QImage(Rect.Width() + 1, Rect.Height() + 1, Canvas->format());
  QPainter p(&Background);
  p.drawImage(QPoint(0, 0), *Canvas, ToQRect(Rect));
}

void TKVCaretPainted::RestoreBackground() {
  if (!BackgroundSaved) return;
  if (RepaintHandler) {
    RepaintHandler(this, SavedRect);
    return;
  }
  if (!Canvas) return;
  QPainter p(Canvas);
  p.drawImage(QPoint(SavedRect.Left, SavedRect.Top), Background, QRect(0, 0, SavedRect.Width(), SavedRect.Height()));
}

void TKVCaretPainted::BeginPaint() {
  // With a RepaintHandler the caret stays up during painting, and EndPaint draws it over the fresh
  // picture.
  if (!RepaintHandler) TKVCaret::BeginPaint();
}

void TKVCaretPainted::EndPaint() {
  if (!RepaintHandler) TKVCaret::EndPaint();
  else if (Shown) DrawShape();
}

void TKVCaretPainted::Detach() {
  Shown = false;
  Visible = false;
  Canvas = nullptr;
}

void TKVCaretPainted::DrawShape() {
  if (!BackgroundSaved || !Canvas) return;
  QPainter p(Canvas);
  const QColor color = RGBToQColor(ShapeColor());
  if (Shape != csFlag) {
    p.fillRect(ToQRect(SavedRect), color);
    return;
  }
  // A right triangle of side FlagSize at the top of the bar, its right angle
  // at the bar's top corner, pointing away from the bar; rasterised row by
  // row (row k is FlagSize - k pixels long) and cut to SavedRect.
  const TRect& s = SavedRect;
  const int32_t w = width_, f = FlagSize;
  const bool left = FlagPointsLeft();
  const TRect bar = left ? TRect{s.Right - w, s.Top, s.Right, s.Bottom} : TRect{s.Left, s.Top, s.Left + w, s.Bottom};
  for (int32_t k = 0; k < f && s.Top + k < s.Bottom; ++k) {
    // Pointing left, a row's start moves right while its end stays at the bar: with f = 4, row 1
    // covers offsets 1 to 4.
    TRect row = left ? TRect{s.Left + k, s.Top + k, std::min(s.Left + f, s.Right), s.Top + k + 1}
                     : TRect{std::min(s.Left + w, s.Right), s.Top + k, std::min(s.Left + w + f - k, s.Right),
                             s.Top + k + 1};
    if (!row.IsEmpty()) p.fillRect(ToQRect(row), color);
  }
  p.fillRect(ToQRect(bar), color);
}

// --- Steady colour writers: a changed colour is drawn over at once ---

void TKVCaretBar::SetColor(TColor Value) {
  if (Value == color_) return;
  color_ = Value;
  if (Shown) DrawShape();
}

void TKVCaretSquare::SetColor(TColor Value) {
  if (Value == color_) return;
  color_ = Value;
  if (Shown) DrawShape();
}

// --- Blinking ---

TKVCaretBlinking::TKVCaretBlinking(TCaretShape AShape)
    : TKVCaretPainted(AShape, ctBlinking), Timer(std::make_unique<QTimer>()) {
  Timer->setInterval(kCaretInterval);
  Timer->callOnTimeout([this] { BlinkTick(); });
}

// Hiding writes to the canvas when one is set, so the canvas must outlive the caret unless Detach
// came first.
TKVCaretBlinking::~TKVCaretBlinking() { TKVCaretBlinking::SetVisible(false); }

void TKVCaretBlinking::BlinkTick() {
  if (!Visible) return;
  if (Shown) DoHide();
  else DoShow();
}

void TKVCaretBlinking::SetVisible(bool Value) {
  if (Value == Visible) return;
  Visible = Value;
  FollowVisibleWithSystemCaret(Value);
  if (Value) Timer->start();
  else Timer->stop();
  // In the off phase of a blink Shown is already false, so hiding must not restore the same pixels
  // twice.
  if (Value != Shown) {
    if (Value) DoShow();
    else DoHide();
  }
}

void TKVCaretBlinking::SetRect(const TRect& Rect, bool ARightToLeft) {
  // In the off phase the base call just stores the rectangle, so DoShow below brings the caret up;
  // a caret that keeps moving stays lit.
  Timer->stop();
  TKVCaret::SetRect(Rect, ARightToLeft);
  if (Visible) {
    if (!Shown) DoShow();
    Timer->start();  // a full interval before the next blink
  }
}

void TKVCaretBlinking::Detach() {
  Timer->stop();
  TKVCaretPainted::Detach();
}

// --- Alternating ---

TKVCaretAlternating::TKVCaretAlternating(TCaretShape AShape)
    : TKVCaretPainted(AShape, ctAlternating), Timer(std::make_unique<QTimer>()) {
  Timer->setInterval(kCaretInterval);
  Timer->callOnTimeout([this] { AlternateTick(); });
  // Runs from construction on, even while hidden: the phase keeps flipping, and a tick draws only
  // when Shown is true.
  Timer->start();
}

TKVCaretAlternating::~TKVCaretAlternating() = default;

void TKVCaretAlternating::SetColor(TColor Value) {
  color_ = Value;
  if (Shown) DrawShape();
}

void TKVCaretAlternating::SetColorAlternate(TColor Value) {
  colorAlternate_ = Value;
  if (Shown) DrawShape();
}

void TKVCaretAlternating::AlternateTick() {
  AlternatePhase = !AlternatePhase;
  if (Shown) DrawShape();
}

void TKVCaretAlternating::Detach() {
  Timer->stop();
  TKVCaretPainted::Detach();
}

// --- The view's own caret ---

void TKVCaretWindows::DoShow() {
  Shown = true;
  if (View) {
    View->CreateSystemCaret(width_, CaretRect.Height());
    View->SetSystemCaretPos(CaretX(CaretRect, RightToLeft) - width_ / 2, CaretRect.Top);
    View->ShowSystemCaret();
  }
  WinCaret = true;
}

void TKVCaretWindows::DoHide() {
  Shown = false;
  if (View) View->DestroySystemCaret();
}

void TKVCaretWindows::SetVisible(bool Value) {
  if (Value == Visible) return;
  Visible = Value;
  if (Value != Shown) {
    if (Value) DoShow();
    else DoHide();
  }
}

void TKVCaretWindows::SetRect(const TRect& Rect, bool ARightToLeft) {
  if (!Shown) {
    StoreRect(Rect, ARightToLeft);
  } else if (Rect.Height() == CaretRect.Height()) {
    StoreRect(Rect, ARightToLeft);
    if (View) View->SetSystemCaretPos(CaretX(Rect, ARightToLeft) - width_ / 2, Rect.Top);
  } else {
    // The system caret gets its height when it is created, so a new height means destroying and
    // creating it; with an equal height, moving it is enough.
    DoHide();
    StoreRect(Rect, ARightToLeft);
    DoShow();
  }
}

}  // namespace vtq
