#pragma once
// Named docking layouts. TDockingLayoutMenu fills a submenu with one item per
// saved layout plus "save" and "delete" items. A layout is kept in two
// numbered files beside the settings file ("Bars" + N + ".ini" for the tool
// bars, "Dock" + N + ".ini" for the dock panels), which the owner writes and
// reads through the save and load functions it supplies; the settings file
// lists the layouts in section "DockingLayouts" as "name:N", and the owner
// may keep extra values in section "DockingLayout" + N.
#include <QDialog>
#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/messenger.h"
#include "platform/mem_ini_file.h"

class QMenu;

namespace Ui {
class TFormDockingLayoutMenu;
}

namespace vtq {

// The dialog that asks which layouts to delete, with the save prompts.
class TFormDockingLayoutMenu : public QDialog {
  Q_OBJECT

 public:
  explicit TFormDockingLayoutMenu(QWidget* Parent = nullptr);
  ~TFormDockingLayoutMenu() override;

  std::unique_ptr<Ui::TFormDockingLayoutMenu> Ui;
  TMessenger MsgAdd{this};
  TMessenger MsgOverwrite{this};
};

class TDockingLayoutMenu : public QObject {
  Q_OBJECT

 public:
  using TNotifyEvent = std::function<void(TDockingLayoutMenu* Sender)>;
  using TSectionEvent = std::function<void(TDockingLayoutMenu* Sender, const std::u16string& Section)>;
  using TFileEvent = std::function<void(const std::u16string& FileName)>;

  explicit TDockingLayoutMenu(QObject* Owner = nullptr);
  ~TDockingLayoutMenu() override;

  QMenu* Menu() const { return menu_; }
  void SetMenu(QMenu* Value);
  bool SaveBars = true;
  int32_t DefaultBarCount = -1;
  TNotifyEvent OnLayoutLoaded;
  TSectionEvent OnExtraLoad, OnExtraSave;
  // The owner's arrangement: the tool bars and the dock panels written to
  // and read from a layout file; and freeing the tool bars from the index
  // DefaultBarCount on, before a layout's tool bars are loaded.
  TFileEvent SaveBarsToFile, LoadBarsFromFile, SaveDockToFile, LoadDockFromFile;
  std::function<void(int32_t FromIndex)> FreeToolBars;

  // Sub-folder of the user's settings folder ("Kavrel/Vantorique 4").
  std::u16string Folder;
  bool Loading = false;
  int32_t HighestNumber = 0;
  // "name:number", sorted without regard to case.
  const std::vector<std::u16string>& Layouts() const { return layouts_; }
  std::u16string OverwritePrompt;

  // The name and number of an entry: the number follows the last colon.
  static std::u16string LayoutName(const std::u16string& Entry);
  static int32_t LayoutNumber(const std::u16string& Entry);

  // Reads the list; with DeleteFiles the listed layouts' files are deleted
  // and the layouts forgotten.
  void LoadSettings(TMemIniFile& Ini, bool DeleteFiles);
  void SaveSettings(TMemIniFile& Ini);
  // The folder of the layout files, ending in "/".
  std::u16string GetLayoutFolder() const;
  void BuildMenu();
  void ClearMenu();
  void LoadLayout(int32_t Number);
  void SaveLayout();
  void DeleteLayouts();
  // The dialog with the prompts, created on first use.
  TFormDockingLayoutMenu& Dialog();

 private:
  // Adds an entry in sorted place; false when it is there already.
  bool AddLayout(const std::u16string& Entry);
  void DeleteFiles(int32_t Number) const;

  QMenu* menu_ = nullptr;
  std::vector<std::u16string> layouts_;
  std::unique_ptr<TFormDockingLayoutMenu> dialog_;
};

}  // namespace vtq
