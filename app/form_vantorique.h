#pragma once
// TFormVantorique: the main window. Its ten panels are dock widgets around a
// hidden central widget of no size; it loads its state from the settings
// file while it is created and writes it when it closes, and every key of
// the program passes its key dispatcher (an application event filter) before
// it reaches the focused control.
#include <QDockWidget>
#include <QMainWindow>
#include <array>
#include <memory>

#include "settings/prefs_base.h"

class QAction;
class QToolBar;

namespace vtq {

class TDMVanto;

class TFormVantorique : public QMainWindow {
  Q_OBJECT

 public:
  // Panel order: the view buttons Alt+1 ... Alt+9 and Alt+0.
  enum TPanel : uint8_t { pRegex, pHistory, pCreate, pConvert, pTest, pDebug, pUse, pLibrary, pGREP, pForum };
  static constexpr int kPanelCount = 10;
  // The version of the tool-bar and docking files this program writes.
  static constexpr int32_t kLayoutVersion = 400;

  explicit TFormVantorique(TDMVanto& Vanto, QWidget* Parent = nullptr);
  ~TFormVantorique() override;

  QDockWidget* Panel(TPanel Which) const { return panels_[Which]; }
  QAction* ViewButton(TPanel Which) const { return view_buttons_[Which]; }
  TBrontavelBasePrefs& Prefs() { return *prefs_; }
  int32_t ToolbarState() const { return FToolbarState; }
  // The dock panel that holds the keyboard focus, else the one last activated.
  QDockWidget* ActivePanel() const;

  void LoadSettings();
  void WriteSettings(TMemIniFile& Ini);
  void SaveSettings();

  // Shows, activates and focuses a panel (the view buttons).
  void ShowPanel(TPanel Which);
  // Makes a panel the active one without moving the keyboard focus.
  void ActivatePanel(TPanel Which);
  void HideAllPanels();
  void ShowAllPanels();
  void BtnViewRestoreClick();
  void BtnViewSideBySideClick();

  // The key dispatcher: true when the key was handled (and goes no further).
  bool BarManagerCheckShortCut(QKeyCombination Key);

 protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void FormCreate();
  void FormShow();
  void ResetToolbars();
  bool LoadLayoutFile(const std::u16string& FileName);
  void RegexRowSizes();
  void SaveLayoutFile(const std::u16string& FileName);
  void DefaultDocking();
  bool ExecuteAction(const char* Name);
  TPanel PanelOf(const QDockWidget* Dock) const;

  TDMVanto& vanto_;
  std::unique_ptr<TBrontavelBasePrefs> prefs_;
  std::array<QDockWidget*, kPanelCount> panels_{};
  std::array<QAction*, kPanelCount> view_buttons_{};
  QToolBar* bar_view_ = nullptr;
  QDockWidget* active_panel_ = nullptr;
  int32_t FToolbarState = 0;
  bool shown_ = false;
  bool docking_loaded_ = false;
};

}  // namespace vtq
