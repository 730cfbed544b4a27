#pragma once
// The self-drawn tab strip and the page control built on it. TKVTabControl is
// a strip of tabs along the top or bottom edge with gradient faces, hot
// tracking, optional close crosses, up to three command buttons at the right
// end, scrolling when the tabs do not fit, a menu that lists the tabs and
// Alt+digit shortcuts. TKVPageControl gives every tab a sheet and shows the
// active tab's sheet in the page area.
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/persistent.h"

class QMenu;

namespace vtq {

enum TKVTabDragTabs : uint8_t { tdtMove, tdtDrag, tdtNone };
enum TKVTabPosition : uint8_t { tpTop, tpBottom };
enum TKVTabShowButton : uint8_t { tsbHide, tsbControl, tsbActiveTab, tsbAllTabs };

// Hit-test answers besides a tab index: the buttons, and a tab's close cross.
inline constexpr int32_t kTabHitNone = -1;
inline constexpr int32_t kTabHitScrollLeft = -2;
inline constexpr int32_t kTabHitScrollRight = -3;
inline constexpr int32_t kTabHitMenu = -4;
inline constexpr int32_t kTabHitUnTab = -5;
inline constexpr int32_t kTabHitSecond = -6;
inline constexpr int32_t kTabHitClose = -7;
inline constexpr int32_t kTabHitCross = 0x10000000;  // added to the tab index

// Channel arithmetic of the tab faces.
QColor TabLightColor(const QColor& C);  // +40 a channel, 255 from 215 on
QColor TabDarkColor(const QColor& C);   // -40 a channel, 0 at 40 and below
QColor TabMixColors(const QColor& A, const QColor& B);

class TKVTabColors : public TPersistent {
 public:
  enum TColorIndex : uint8_t {
    ciColor, ciColorText, ciColorActive, ciColorActiveText, ciColorHot, ciColorHotText, ciColorDisabled,
    ciColorDisabledText, ciColorShadow, ciButton, ciButtonPressed, ciButtonHot, ciButtonDisabled, ciCount
  };
  TKVTabColors();
  std::u16string ClassName() const override { return u"TKVTabColors"; }

  QColor Get(TColorIndex I) const { return colors_[I]; }
  // Stores a new value, clears DefaultColors and sets the colour's flag.
  void Set(TColorIndex I, const QColor& C);
  bool IsSet(TColorIndex I) const { return flags_[I]; }
  // The light and dark variants of a face colour (Color, ColorActive, ColorHot, ColorDisabled).
  QColor Light(TColorIndex Face) const { return light_[Face]; }
  QColor Dark(TColorIndex Face) const { return dark_[Face]; }
  bool DefaultColors() const { return defaultColors_; }
  // True recomputes the defaults (or copies the parent's) and clears every flag.
  void SetDefaultColors(bool Value);
  bool LowColorSystem() const { return lowColorSystem_; }
  void SetLowColorSystem(bool Value);
  TKVTabColors* Parent = nullptr;
  std::function<void()> OnChange;
  // Copies the parent's values while DefaultColors is on.
  void CopyFromParent();
  void Assign(const TPersistent* Source) override;

 protected:
  // Raises "Cannot convert TKVTabColors to any other type" for any other kind.
  void AssignTo(TPersistent* Dest) const override;

 private:
  void ComputeDefaults();
  void Variants(TColorIndex Face);
  void Changed() {
    if (OnChange) OnChange();
  }
  std::array<QColor, ciCount> colors_;
  std::array<QColor, ciCount> light_, dark_;
  std::array<bool, ciCount> flags_{};
  bool defaultColors_ = true;
  bool lowColorSystem_ = false;
};

class TKVTabControl;

class TKVTab {
 public:
  virtual ~TKVTab();
  TKVTabControl* TabControl() const { return control_; }
  // Moves the tab to another control (nullptr: out of every control).
  virtual void SetTabControl(TKVTabControl* Control);
  const std::u16string& Caption() const { return caption_; }
  void SetCaption(const std::u16string& Caption);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool Value);
  bool Active() const;
  void SetActive(bool Value);
  int32_t Index() const;
  void SetIndex(int32_t Index);
  std::u16string Hint;
  QMenu* PopupMenu = nullptr;
  TKVTabColors Colors;
  std::function<void()> OnActivate, OnDeactivate;
  // Layout in strip pixels (before scrolling).
  int32_t Left = 0, Width = 0, ImageLeft = 6, TextLeft = 6, ImageTop = -1;

 protected:
  friend class TKVTabControl;
  TKVTab() = default;
  TKVTabControl* control_ = nullptr;
  std::u16string caption_;
  bool enabled_ = true;
};

class TKVTabControl : public QWidget {
 public:
  explicit TKVTabControl(QWidget* Parent = nullptr);
  ~TKVTabControl() override;

  // --- Tabs ---
  TKVTab* AddTab(const std::u16string& Caption);
  int32_t TabCount() const { return static_cast<int32_t>(tabs_.size()); }
  TKVTab* GetTab(int32_t Index) const { return tabs_.at(static_cast<size_t>(Index)).get(); }
  int32_t IndexOf(const TKVTab* Tab) const;
  int32_t TabIndex() const { return tabIndex_; }
  TKVTab* ActiveTab() const { return tabIndex_ >= 0 ? GetTab(tabIndex_) : nullptr; }
  virtual void SetTabIndex(int32_t Index);
  // Raises EInvalidOperation for a tab of another control.
  void SetActiveTab(TKVTab* Tab);
  // A user's choice: OnChanging may refuse it; OnChange follows with the old index.
  void SelectTab(int32_t Index);
  void CloseTab(int32_t Index);
  void RemoveTab(int32_t Index);

  // --- Settings ---
  TKVTabColors Colors;
  TKVTabDragTabs DragTabs = tdtMove;
  bool HotTracking = true;
  bool RightClickActivate = false;
  bool ShortCutAltN = true;
  std::u16string HintDefault, HintNoTab;
  QMenu* DefaultPopupMenu = nullptr;
  QMenu* PopupMenu = nullptr;
  QColor BackColor, ButtonColor{Qt::white}, ButtonColorPressed{Qt::red}, ButtonColorHot{Qt::black},
      ButtonColorDisabled{192, 192, 192};
  int32_t TabSpaceVer() const { return tabSpaceVer_; }
  void SetTabSpaceVer(int32_t Value);
  TKVTabPosition TabPosition() const { return tabPosition_; }
  void SetTabPosition(TKVTabPosition Value);
  TKVTabShowButton ShowCloseButton() const { return showCloseButton_; }
  void SetShowCloseButton(TKVTabShowButton Value);
  bool ShowSecondButton = false;
  bool ShowUnTabButton = false;
  bool ShowCaptions = true;
  int32_t MinimalTabWidth = 0;

  // --- Events ---
  std::function<void(int32_t NewIndex, bool& Allow)> OnChanging;
  std::function<void(int32_t OldIndex)> OnChange;
  std::function<void()> OnTabListChanged;
  std::function<bool(int32_t Index)> OnCanCloseTab;
  std::function<void(int32_t Index)> OnCloseButtonClicked, OnTabMiddleClick, OnTabDragged, OnTabMoved;
  std::function<void()> OnSecondButtonClicked, OnUnTabButtonClicked, OnBackgroundDblClick;

  // --- Geometry ---
  int32_t TabHeight() const { return tabHeight_; }
  int32_t StripHeight() const { return tabHeight_ + 2; }
  QRect StripRect() const;
  QRect PageRect() const;
  int32_t ButtonsAreaWidth() const;
  int32_t AvailableWidth() const { return width() - ButtonsAreaWidth(); }
  int32_t TotalWidth() const { return totalWidth_; }
  bool ScrollingNeeded() const { return totalWidth_ > AvailableWidthFor(true); }
  int32_t Offset() const { return offset_; }
  void SetOffset(int32_t Offset);
  bool CanScrollLeft() const { return offset_ > 0; }
  bool CanScrollRight() const { return offset_ < totalWidth_ - AvailableWidth(); }
  int32_t FirstVisible() const { return firstVisible_; }
  int32_t LastVisible() const { return lastVisible_; }
  void ScrollInView(int32_t Index);
  // What lies at a point of the control: a tab index, a button code, a
  // tab's cross (index + kTabHitCross) or kTabHitNone.
  int32_t HitTest(int32_t X, int32_t Y) const;
  int32_t HotIndex() const { return hot_; }
  int32_t PressedIndex() const { return pressed_; }
  void Layout();

  // --- The auto-repeat of a held scroll button ---
  QTimer& Timer() { return timer_; }
  void TimerTick();

  // --- Tab menus ---
  // The caption of place Place (from 0) of a tab list: "&1 " .. "&9 ", "&0 ",
  // "&A " .. "&Z ", then two spaces, before the tab's caption.
  static std::u16string MenuCaption(int32_t Place, const std::u16string& Caption);
  // Fills Menu with at most Count tabs around the visible range (the pop-up
  // menu 20, a window menu 10), with the paging items when tabs lie beyond.
  void FillTabMenu(QMenu& Menu, int32_t Count, bool Popup);
  QMenu* TabMenu();
  // The strip as last painted.
  const QImage& StripImage() const { return strip_; }

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  virtual void PagesChanged() {}
  void Insert(std::unique_ptr<TKVTab> Tab, int32_t At);

 private:
  friend class TKVTab;
  friend class TKVTabPage;
  int32_t CrossTop(int32_t Index) const;
  int32_t AvailableWidthFor(bool WithScrollButtons) const;
  void MeasureTab(int32_t Index);
  void UpdateTabHeight();
  void UpdateVisibleRange();
  void TabListChanged();
  bool CanClose(int32_t Index) const;
  bool CrossShown(int32_t Index) const;
  void PaintStrip();
  void PaintTab(QPainter& P, int32_t Index);
  void PaintButtons(QPainter& P);
  void ScrollStep(int32_t Delta);
  void ReleaseClick(int32_t Hit, Qt::MouseButton Button);
  void UpdateHint(int32_t Hit);
  std::unique_ptr<TKVTab> Take(int32_t Index);

  std::vector<std::unique_ptr<TKVTab>> tabs_;
  int32_t tabIndex_ = -1;
  int32_t hot_ = -1, pressed_ = -1;
  bool clickPending_ = false;
  bool repeated_ = false;
  int32_t tabHeight_ = 13;
  int32_t tabSpaceVer_ = 3;
  TKVTabPosition tabPosition_ = tpTop;
  TKVTabShowButton showCloseButton_ = tsbHide;
  int32_t totalWidth_ = 0;
  int32_t offset_ = 0;
  int32_t firstVisible_ = -1, lastVisible_ = -1;
  int32_t moving_ = -1, movingX_ = 0;
  int32_t dragging_ = -1;
  QPoint dragStart_;
  QImage strip_;
  QTimer timer_;
  std::unique_ptr<QMenu> tabMenu_;
  int32_t menuFirst_ = -1;
  bool destroying_ = false;
};

class TKVTabPage : public TKVTab {
 public:
  ~TKVTabPage() override;
  // The panel the page shows (a child of the control).
  QWidget* Sheet() const { return sheet_; }
  QPointer<QWidget> ActiveControl;
  void SetActiveControl(QWidget* Control);
  void SetTabControl(TKVTabControl* Control) override;

 private:
  friend class TKVPageControl;
  TKVTabPage() = default;
  QPointer<QWidget> sheet_;
};

class TKVPageControl : public TKVTabControl {
  friend class TKVTabPage;

 public:
  explicit TKVPageControl(QWidget* Parent = nullptr) : TKVTabControl(Parent) {}
  // A new page at the end with its sheet.
  TKVTabPage* AddPage(const std::u16string& Caption);
  TKVTabPage* GetPage(int32_t Index) const { return static_cast<TKVTabPage*>(GetTab(Index)); }
  void SetTabIndex(int32_t Index) override;

 protected:
  void PagesChanged() override;
};

}  // namespace vtq
