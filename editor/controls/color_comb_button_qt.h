#pragma once
// The colour button: a push button with a swatch of the chosen colour whose
// click drops down a popup with an optional default entry, a palette of 40
// colours, and a more-colours entry that expands the popup to a honeycomb of
// hexagonal cells, a grey row, a brightness slider and three boxes for the
// red, green and blue components. A right click opens the colour dialog.
#include <QElapsedTimer>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "editor/core/colors.h"

class QColorDialog;
class QLineEdit;

namespace vtq {

// No default colour: the popup has no default entry.
inline constexpr TColor kNoDefaultColor = 0x1FFFFFFF;

class TColorCombButtonForm;

class TColorCombButton : public QPushButton {
 public:
  explicit TColorCombButton(QWidget* Parent = nullptr);
  ~TColorCombButton() override;

  TColor DefaultColor() const { return defaultColor_; }
  void SetDefaultColor(TColor Value);
  // clDefault: the default colour.
  TColor SelectedColor() const { return selectedColor_; }
  // Redraws the swatch; does not fire OnChange.
  void SetSelectedColor(TColor Value);
  std::function<void()> OnChange;

  // The popup, made at the first click (nullptr before).
  TColorCombButtonForm* Popup() const { return popup_.get(); }
  // The colour dialog of the right click, made at first use.
  QColorDialog* ColorDialog();
  // Opens or closes the popup as a click does.
  void Click();
  void PositionPopup();
  // A click on the button within this many milliseconds after the popup
  // closed does not open it again.
  static constexpr int64_t kReopenDelay = 200;

 protected:
  void mouseReleaseEvent(QMouseEvent* Event) override;

 private:
  friend class TColorCombButtonForm;
  void UpdateGlyph();
  void PopupClosed();
  int Scale(int Value) const;
  TColor defaultColor_ = kNoDefaultColor;
  TColor selectedColor_ = clDefault;
  std::unique_ptr<TColorCombButtonForm> popup_;
  QColorDialog* colorDialog_ = nullptr;  // owned as a child
  // Monotonic milliseconds; the popup may open again once the clock is past closeTime_.
  QElapsedTimer clock_;
  int64_t closeTime_ = -1;
};

// One cell of the honeycomb or the grey row: its centre relative to its
// area's origin and its colour.
struct TCombEntry {
  int32_t X = 0;
  int32_t Y = 0;
  TColor Color = 0;
};
using TCombArray = std::vector<TCombEntry>;

class TColorCombButtonForm : public QWidget {
 public:
  explicit TColorCombButtonForm(TColorCombButton& AButton);
  ~TColorCombButtonForm() override;

  // Items: 0..39 palette cells, -2 more colours, -3 the default entry, -1 none.
  static constexpr int kItemNone = -1, kItemMore = -2, kItemDefault = -3;
  static constexpr int kColumns = 8, kCells = 40, kRings = 8;

  TColorCombButton& Button;
  TColor CurrentRGB = 0;
  int Edge = 2, Margin = 8, CellSize = 21;
  int Columns = kColumns, Rows = 5;
  int ItemIndex = kItemNone;
  int HotIndex = kItemNone;
  QRect DefaultRect, MoreRect, CombRect, GreyRect, SliderRect, PreviewRect;
  int CombRadius = 0, HexSize = 0, Rings = kRings;
  int ItemHeight = 0, CollapsedHeight = 0, ExpandedHeight = 0;
  TCombArray GreyCells, CombCells;
  std::array<double, 3> CentreColour{1, 1, 1};
  double Brightness = 1;
  int CombSelection = 0;  // k > 0: honeycomb cell k - 1; k < 0: grey cell -k - 1
  int DragMode = 0;       // 1 honeycomb, 2 grey row, 3 brightness slider
  bool Expanded = false;
  std::array<QLineEdit*, 3> RGBEdits{};

  bool HasDefault() const { return Button.defaultColor_ != kNoDefaultColor; }
  static TColor PaletteColor(int Index);
  void CalcLayout();
  void BuildComb();
  // The colour a popup opens with: the palette cell, grey or honeycomb cell
  // that holds it (expanding for a cell outside the palette).
  void SelectColor(TColor C);
  void ShowRGB(TColor C);
  void RGBEditChange();
  void SetHotItem(int Index);
  void SetExpanded(bool Value);
  int ItemAtPoint(QPoint P) const;
  // Honeycomb cell under a point of the popup, or -1; likewise the grey row.
  int CombCellAt(QPoint P) const;
  int GreyCellAt(QPoint P) const;
  void TrackCombArea(QPoint P);
  // Accepts the selected item and closes.
  void CloseUp();
  void ChooseColor(TColor C);
  // The colour of the selected honeycomb or grey cell; false with none.
  bool SelectedCellColor(TColor& C) const;
  // The slider bar that the current brightness points at (0 top, 16 bottom).
  int BrightnessBar() const;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

 private:
  int Scale(int Value) const { return Button.Scale(Value); }
  QRect PaletteCellRect(int Index) const;
  QRect ItemRect(int Index) const;
  void PaintItemFrame(QPainter& P, const QRect& R, int Index);
  void PaintCombPart(QPainter& P);
  bool leftDown_ = false;
  int paletteTop_ = 0;
};

}  // namespace vtq
