#pragma once
// Caret components. An editor view shows its caret through one of these:
// most draw the caret themselves into the view's back buffer (a bar, a bar
// with a direction flag, a block, the lower half of a block or an underline;
// steady, blinking, or switching between two colours); TKVCaretWindows asks
// the view for its solid system-style caret instead.
#include <QImage>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>

#include "editor/core/colors.h"
#include "platform/geometry.h"
#include "platform/persistent.h"

namespace vtq {

// What a caret needs of the view that shows it: the system-style caret,
// which the view draws and hands to the input method as its cursor
// rectangle.
class ICaretView {
 public:
  virtual ~ICaretView() = default;
  virtual void CreateSystemCaret(int32_t Width, int32_t Height) = 0;
  virtual void SetSystemCaretPos(int32_t X, int32_t Y) = 0;
  virtual void ShowSystemCaret() = 0;
  virtual void DestroySystemCaret() = 0;
};

class TKVCaret : public TObject {
 public:
  TKVCaret() = default;
  ~TKVCaret() override = default;
  TKVCaret(const TKVCaret&) = delete;
  TKVCaret& operator=(const TKVCaret&) = delete;
  std::u16string ClassName() const override { return u"TKVCaret"; }

  bool VisibleBeforePaint = false;
  bool Shown = false;
  bool BetweenChars = true;
  bool SelfPainted = false;
  TRect TextBounds;  // empty: no clipping
  TRect CaretRect;
  bool RightToLeft = false;
  bool KeyboardRightToLeft = false;
  bool FlagKeyboard = false;
  bool Visible = false;
  bool WinCaret = true;
  ICaretView* View = nullptr;  // not owned

  void SetView(ICaretView* AView);
  void SetKeyboardRightToLeft(bool Value);

  virtual void DoShow() = 0;
  virtual void DoHide() = 0;
  virtual void SetVisible(bool Value);
  virtual void SetRect(const TRect& Rect, bool ARightToLeft);
  virtual void EndPaint();
  virtual void BeginPaint();
  virtual void Detach();

 protected:
  // The caret's x: the cell's right edge in right-to-left text, else its left.
  int32_t CaretX(const TRect& R, bool Rtl) const { return Rtl ? R.Right : R.Left; }
  void StoreRect(const TRect& Rect, bool ARightToLeft) {
    CaretRect = Rect;
    RightToLeft = ARightToLeft;
  }
  void FollowVisibleWithSystemCaret(bool Value);
  // A writer that hides the shape, stores a changed value and shows it again.
  template <class T>
  void Change(T& Field, T Value) {
    if (Field == Value) return;
    if (Shown) {
      DoHide();
      Field = Value;
      DoShow();
    } else {
      Field = Value;
    }
  }
};

enum TCaretShape : uint8_t { csBar, csFlag, csBlock, csHalfBlock, csUnderline };
enum TCaretTiming : uint8_t { ctSteady, ctBlinking, ctAlternating };

class TKVCaretPainted : public TKVCaret {
 public:
  TKVCaretPainted(TCaretShape AShape, TCaretTiming ATiming);
  std::u16string ClassName() const override { return u"TKVCaretPainted"; }

  // When assigned, repaints a rectangle of the view and takes the place of
  // the saved-pixel copy.
  std::function<void(TKVCaretPainted* Sender, const TRect& Rect)> RepaintHandler;
  QImage* Canvas = nullptr;  // not owned
  bool BackgroundSaved = false;
  QImage Background;
  TRect SavedRect;

  const TCaretShape Shape;
  const TCaretTiming Timing;

  void SetCanvas(QImage* ACanvas);

  // Shape properties; which of them a class offers is its own business.
  TColor Color() const { return color_; }
  virtual void SetColor(TColor Value);
  int32_t Width() const { return width_; }
  void SetWidth(int32_t Value) { Change(width_, Value); }
  int32_t FlagSize = 4;
  bool Below() const { return below_; }
  void SetBelow(bool Value) { Change(below_, Value); }
  int32_t Height() const { return height_; }
  void SetHeight(int32_t Value) { Change(height_, Value); }

  void DoShow() override;
  void DoHide() override;
  void BeginPaint() override;
  void EndPaint() override;
  void Detach() override;
  virtual void DrawShape();

  // The rectangle the shape covers for a caret cell, clipped; empty when
  // nothing is drawn.
  TRect ShapeRect() const;
  bool FlagPointsLeft() const {
    return (FlagKeyboard && KeyboardRightToLeft) || (!FlagKeyboard && RightToLeft);
  }

 protected:
  virtual TColor ShapeColor() const { return color_; }
  void SaveBackground(const TRect& Rect);
  void RestoreBackground();
  TColor color_ = clBlack;

 private:
  int32_t width_ = 2;
  bool below_ = false;
  int32_t height_ = 2;
};

// --- Steady carets ---
class TKVCaretBar : public TKVCaretPainted {
 public:
  TKVCaretBar() : TKVCaretBar(csBar) {}
  std::u16string ClassName() const override { return u"TKVCaretBar"; }
  void SetColor(TColor Value) override;

 protected:
  explicit TKVCaretBar(TCaretShape AShape) : TKVCaretPainted(AShape, ctSteady) {}
};
class TKVCaretFlag : public TKVCaretBar {
 public:
  TKVCaretFlag() : TKVCaretBar(csFlag) { FlagKeyboard = true; }
  std::u16string ClassName() const override { return u"TKVCaretFlag"; }
};
class TKVCaretSquare : public TKVCaretPainted {
 public:
  TKVCaretSquare() : TKVCaretSquare(csBlock) {}
  std::u16string ClassName() const override { return u"TKVCaretSquare"; }
  void SetColor(TColor Value) override;

 protected:
  explicit TKVCaretSquare(TCaretShape AShape) : TKVCaretPainted(AShape, ctSteady) { BetweenChars = false; }
};
class TKVCaretHalf : public TKVCaretSquare {
 public:
  TKVCaretHalf() : TKVCaretSquare(csHalfBlock) {}
  std::u16string ClassName() const override { return u"TKVCaretHalf"; }
};
class TKVCaretBottom : public TKVCaretSquare {
 public:
  TKVCaretBottom() : TKVCaretSquare(csUnderline) {}
  std::u16string ClassName() const override { return u"TKVCaretBottom"; }
};

// --- Blinking carets: hidden and shown every interval while visible ---
class TKVCaretBlinking : public TKVCaretPainted {
 public:
  explicit TKVCaretBlinking(TCaretShape AShape);
  ~TKVCaretBlinking() override;
  std::u16string ClassName() const override { return u"TKVCaretBlinking"; }
  std::unique_ptr<QTimer> Timer;
  void BlinkTick();
  void SetVisible(bool Value) override;
  void SetRect(const TRect& Rect, bool ARightToLeft) override;
  void Detach() override;
};
class TKVCaretBlinkingBar : public TKVCaretBlinking {
 public:
  TKVCaretBlinkingBar() : TKVCaretBlinking(csBar) {}
  std::u16string ClassName() const override { return u"TKVCaretBlinkingBar"; }

 protected:
  explicit TKVCaretBlinkingBar(TCaretShape AShape) : TKVCaretBlinking(AShape) {}
};
class TKVCaretBlinkingFlag : public TKVCaretBlinkingBar {
 public:
  TKVCaretBlinkingFlag() : TKVCaretBlinkingBar(csFlag) { FlagKeyboard = true; }
  std::u16string ClassName() const override { return u"TKVCaretBlinkingFlag"; }
};
class TKVCaretBlinkingSquare : public TKVCaretBlinking {
 public:
  TKVCaretBlinkingSquare() : TKVCaretBlinkingSquare(csBlock) {}
  std::u16string ClassName() const override { return u"TKVCaretBlinkingSquare"; }

 protected:
  explicit TKVCaretBlinkingSquare(TCaretShape AShape) : TKVCaretBlinking(AShape) { BetweenChars = false; }
};
class TKVCaretBlinkingBottom : public TKVCaretBlinkingSquare {
 public:
  TKVCaretBlinkingBottom() : TKVCaretBlinkingSquare(csUnderline) {}
  std::u16string ClassName() const override { return u"TKVCaretBlinkingBottom"; }
};
class TKVCaretBlinkingHalf : public TKVCaretBlinkingSquare {
 public:
  TKVCaretBlinkingHalf() : TKVCaretBlinkingSquare(csHalfBlock) {}
  std::u16string ClassName() const override { return u"TKVCaretBlinkingHalf"; }
};

// --- Alternating carets: always shown, switching colour every interval ---
class TKVCaretAlternating : public TKVCaretPainted {
 public:
  explicit TKVCaretAlternating(TCaretShape AShape);
  ~TKVCaretAlternating() override;
  std::u16string ClassName() const override { return u"TKVCaretAlternating"; }
  std::unique_ptr<QTimer> Timer;
  bool AlternatePhase = false;
  TColor ColorAlternate() const { return colorAlternate_; }
  void SetColor(TColor Value) override;
  void SetColorAlternate(TColor Value);
  uint32_t BlinkInterval() const { return static_cast<uint32_t>(Timer->interval()); }
  void SetBlinkInterval(uint32_t Value) { Timer->setInterval(static_cast<int>(Value)); }
  void AlternateTick();
  void Detach() override;

 protected:
  TColor ShapeColor() const override { return AlternatePhase ? colorAlternate_ : color_; }

 private:
  TColor colorAlternate_ = clRed;
};
class TKVCaretAlternatingBar : public TKVCaretAlternating {
 public:
  TKVCaretAlternatingBar() : TKVCaretAlternating(csBar) {}
  std::u16string ClassName() const override { return u"TKVCaretAlternatingBar"; }

 protected:
  explicit TKVCaretAlternatingBar(TCaretShape AShape) : TKVCaretAlternating(AShape) {}
};
class TKVCaretAlternatingFlag : public TKVCaretAlternatingBar {
 public:
  TKVCaretAlternatingFlag() : TKVCaretAlternatingBar(csFlag) { FlagKeyboard = true; }
  std::u16string ClassName() const override { return u"TKVCaretAlternatingFlag"; }
};
class TKVCaretAlternatingSquare : public TKVCaretAlternating {
 public:
  TKVCaretAlternatingSquare() : TKVCaretAlternatingSquare(csBlock) {}
  std::u16string ClassName() const override { return u"TKVCaretAlternatingSquare"; }

 protected:
  explicit TKVCaretAlternatingSquare(TCaretShape AShape) : TKVCaretAlternating(AShape) { BetweenChars = false; }
};
class TKVCaretAlternatingHalf : public TKVCaretAlternatingSquare {
 public:
  TKVCaretAlternatingHalf() : TKVCaretAlternatingSquare(csHalfBlock) {}
  std::u16string ClassName() const override { return u"TKVCaretAlternatingHalf"; }
};
class TKVCaretAlternatingBottom : public TKVCaretAlternatingSquare {
 public:
  TKVCaretAlternatingBottom() : TKVCaretAlternatingSquare(csUnderline) {}
  std::u16string ClassName() const override { return u"TKVCaretAlternatingBottom"; }
};

// The view's own solid caret (blinking at the platform's cursor flash time).
class TKVCaretWindows : public TKVCaret {
 public:
  std::u16string ClassName() const override { return u"TKVCaretWindows"; }
  int32_t Width() const { return width_; }
  void SetWidth(int32_t Value) { Change(width_, Value); }
  void DoShow() override;
  void DoHide() override;
  void SetVisible(bool Value) override;
  void SetRect(const TRect& Rect, bool ARightToLeft) override;

 private:
  int32_t width_ = 2;
};

}  // namespace vtq
