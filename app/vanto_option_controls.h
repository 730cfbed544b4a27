#pragma once
// The widgets of the option bars. A combo sits in one place at a time (the
// two shared ones move to the bar in use); a spin edit item makes one spin
// box for every tool bar and menu that links it and keeps them in step.
#include <QComboBox>
#include <QMenu>
#include <QToolBar>
#include <QWidgetAction>
#include <array>
#include <functional>

#include "app/vanto_options.h"
#include "flavors/flavor_options.h"

class QLabel;
class QSpinBox;

namespace vtq {

class TSpinEditItem : public QWidgetAction {
 public:
  explicit TSpinEditItem(QObject* Parent) : QWidgetAction(Parent) {}

  int32_t Value() const { return value_; }
  int32_t Minimum() const { return minimum_; }
  int32_t Maximum() const { return maximum_; }
  bool CaptionVisible() const { return caption_visible_; }
  // From code: no change event.
  void SetValue(int32_t Value);
  void SetRange(int32_t Minimum, int32_t Maximum);
  void SetCaption(const QString& Caption);
  void SetCaptionVisible(bool Visible);
  // A value the user typed or stepped to: kept within the range, then the
  // change event.
  void Edited(int32_t Value);

  // The value changed in a spin box (CurChange), and a spin box lost the focus (Exit).
  std::function<void()> OnCurChange;
  std::function<void()> OnExit;

 protected:
  QWidget* createWidget(QWidget* Parent) override;

 private:
  void Sync();

  int32_t value_ = 0;
  int32_t minimum_ = 0;
  int32_t maximum_ = 0;
  QString caption_;
  bool caption_visible_ = true;
  bool syncing_ = false;
};

class TRegexGenerator;

struct TOptionControls {
  TOptionControls() = default;
  TOptionControls(const TOptionControls&) = delete;
  TOptionControls& operator=(const TOptionControls&) = delete;
  // Takes the window's option callbacks off the shared regex writer.
  ~TOptionControls();

  // The shared regex writer whose option callbacks the window installed.
  TRegexGenerator* Writer = nullptr;
  QToolBar* BarCombo = nullptr;
  QToolBar* BarToggle = nullptr;
  // By TTwoStateOption.
  std::array<QComboBox*, kTwoStateOptionCount> Combos{};
  std::array<QWidgetAction*, kTwoStateOptionCount> ComboItems{};
  std::array<QAction*, kTwoStateOptionCount> Buttons{};
  QComboBox* FlavorChoice = nullptr;
  QWidgetAction* FlavorChoiceItem = nullptr;
  QComboBox* MultiLineBreaks = nullptr;
  QWidgetAction* MultiLineBreaksItem = nullptr;
  TSpinEditItem* SpinSplitLimit = nullptr;
  QAction* Reset = nullptr;
  QMenu* MenuFlavorChoice = nullptr;
  std::array<QAction*, kFlavorChoiceCount> FlavorChoiceButtons{};
  QMenu* MenuMultiLineBreaks = nullptr;
  std::array<QAction*, kMultiLineBreaksCount> MultiLineBreaksButtons{};
  QAction* BtnRegexMatch = nullptr;
  QAction* BtnRegexReplace = nullptr;
  QAction* BtnRegexSplit = nullptr;
};

}  // namespace vtq
