#pragma once
// The print preview: a modal form that shows the pages of an editor object
// on paper, zooms, pages, lets the margins be dragged, chooses a printer, a
// text layout and the pages to print, and prints. Its editor printer does
// the layout, drawing and printing; the form wires its controls to it and
// keeps its settings.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "editor/controls/editor_printer_qt.h"
#include "editor/controls/text_layout_config.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QToolButton;

namespace vtq {

class TFormTextLayout;
class TMemIniFile;

// How forms keep their size in the settings file and stay inside their
// monitor; the program installs the settings' own (tests leave them empty).
struct TFormSizeHooks {
  std::function<bool(TMemIniFile&, std::u16string_view, QWidget*)> Restore;
  std::function<void(TMemIniFile&, std::u16string_view, QWidget*)> Save;
  std::function<void(QWidget*)> FitToWorkArea;
};
TFormSizeHooks& FormSizeHooks();

class TKVEditorPrintPreview : public QDialog {
 public:
  explicit TKVEditorPrintPreview(QWidget* Parent = nullptr);
  ~TKVEditorPrintPreview() override;

  // The printer: the caller gives it a font and attaches the editor object.
  TKVEditorPrinter* EditorPrinter = nullptr;
  bool Printed = false;  // something was printed since the form was shown
  std::unique_ptr<TTextLayoutConfigList> TextLayouts;
  int32_t TextLayoutSelected = 0;
  int32_t TextLayoutToggle = -1;

  void LoadSettings(TMemIniFile& Ini, std::u16string_view Section, bool RestoreSize, bool LoadLayouts);
  void SaveSettings(TMemIniFile& Ini, std::u16string_view Section, bool SaveLayouts);
  void UpdateControls();
  void UpdatePageControls();
  void UpdateZoomControls();

  // The error message box (text, caption); replaceable for tests.
  std::function<void(const std::u16string& Text, const std::u16string& Caption)> ShowError;
  // The printer setup dialog on the application's printer; true when confirmed.
  std::function<bool(QPrinter& Printer)> RunPrinterSetup;
  // The text layout dialog (made on first use); replaceable for tests.
  std::function<bool(TTextLayoutConfigList& Layouts, int32_t& Index, int32_t& Toggle, TKVEditorData* Sample,
                     bool SampleIsHex)>
      RunTextLayoutDialog;

  // Controls, named as the form names them.
  QScrollArea* ScrollBox = nullptr;
  QWidget* PanelSettings = nullptr;
  QToolButton *BtnPageFirst = nullptr, *BtnPageUp = nullptr, *BtnPageDown = nullptr, *BtnPageLast = nullptr;
  QLabel* LabelPage = nullptr;
  QToolButton *BtnZoomIn = nullptr, *BtnZoomOut = nullptr;
  QLabel* LabelZoom = nullptr;
  QPushButton* BtnPrintSetup = nullptr;
  QLabel *LabelFrom = nullptr, *LabelTo = nullptr;
  QSpinBox *UpDownFrom = nullptr, *UpDownTo = nullptr;  // the range fields with their spinners
  QRadioButton *RadioPagesAll = nullptr, *RadioPagesOdd = nullptr, *RadioPagesEven = nullptr;
  QCheckBox *CheckReversed = nullptr, *CheckSelectionOnly = nullptr;
  QPushButton *BtnPrint = nullptr, *BtnTextLayout = nullptr, *BtnClose = nullptr;

  void BtnPrintClick();
  void BtnPrintSetupClick();
  void BtnTextLayoutClick();
  void EditFromExit();
  void EditToExit();

 protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void CreateControls();
  void ConnectControls();
  void Page(int32_t N);
  bool FormKeyDown(int Key, Qt::KeyboardModifiers Modifiers);
  void ScrollBoxMouseMove(QMouseEvent* Event);
  std::unique_ptr<TFormTextLayout> textLayoutForm_;
};

}  // namespace vtq
