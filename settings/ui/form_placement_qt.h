#pragma once
// Form placement for Qt windows: IPlacementForm over a top-level QWidget
// (screens from QScreen, the window state, the minimum size, a scroll area
// that the form's contents move into when they need to scroll), and the
// placement operations on a widget.
#include <QWidget>
#include <string_view>

#include "platform/mem_ini_file.h"
#include "settings/form_placement.h"

class QScrollArea;

namespace vtq {

class TQtPlacementForm : public IPlacementForm {
 public:
  explicit TQtPlacementForm(QWidget* Form) : form_(Form) {}

  TRect BoundsRect() const override;
  void SetBoundsRect(const TRect& Rect) override;
  TWindowState WindowState() const override;
  void SetWindowState(TWindowState State) override;
  TSizeConstraints Constraints() const override;
  void SetConstraints(const TSizeConstraints& Constraints) override;
  std::vector<TMonitor> Monitors() const override;
  int32_t MonitorNum() const override;
  TRect DesktopRect() const override;
  void SetPositionAsDesigned() override;
  // The form's direct child widgets; their anchors are kept in the dynamic
  // property "anchors" (left and top when not set). Layouts place the
  // children of a laid-out form.
  int32_t ChildCount() const override;
  TAnchors ChildAnchors(int32_t Index) const override;
  void SetChildAnchors(int32_t Index, TAnchors Anchors) override;
  void SetAutoScroll(bool AutoScroll) override;
  int32_t VerticalScrollBarWidth() const override;
  int32_t HorizontalScrollBarHeight() const override;

  // The scroll area the contents were moved into, if any.
  static QScrollArea* ScrollArea(QWidget* Form);

 private:
  QList<QWidget*> Children() const;
  QWidget* form_;
};

void SaveFormSizeToIni(TMemIniFile& Ini, std::u16string_view Section, QWidget* Form);
bool RestoreFormSize(TMemIniFile& Ini, std::u16string_view Section, QWidget* Form);
void FitFormToWorkArea(QWidget* Form);

}  // namespace vtq
