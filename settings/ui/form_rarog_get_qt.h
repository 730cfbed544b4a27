#pragma once
// TFormRAROGet: the dialog that downloads custom colouring schemes. Each
// showing fetches the list of schemes from the web service and lists them
// with their details; the buttons install, update or uninstall the selected
// scheme in the user folder (uninstalled files go when the dialog hides).
// The opener sets the service address, the two request numbers, the
// catalogue and the proxy settings, and after the dialog reads the three
// flags of TSchemeDownload to refresh its own scheme choices.
#include <QDialog>
#include <functional>
#include <memory>

#include "settings/ui/scheme_download.h"
#include "shell/messenger.h"

class QPushButton;
class QTreeWidget;

namespace vtq {

class TKVStringEditorControl;
class TSyntaxParserURL;

class TFormRAROGet : public QDialog {
 public:
  TFormRAROGet(TCSCSList& List, QWidget* Parent = nullptr);
  ~TFormRAROGet() override;

  TSchemeDownload Download;
  // Edits the proxy settings (the forum client's dialog, which lives above
  // this library); answers true when the user confirmed.
  std::function<bool(TProxySettings&)> OnProxySettings;
  // The proxy dialog of every download dialog whose opener set no
  // OnProxySettings; the program sets it once.
  static std::function<bool(TProxySettings&)> ProxySettingsEditor;
  // Opens an address of a description; by default the desktop's URL opener.
  std::function<void(const std::u16string&)> OnOpenUrl;

  QTreeWidget* ListView = nullptr;
  TKVStringEditorControl* EditComments = nullptr;
  QPushButton* BtnInstall = nullptr;
  QPushButton* BtnUninstall = nullptr;
  QPushButton* BtnUpdate = nullptr;
  QPushButton* BtnSettings = nullptr;
  QPushButton* BtnClose = nullptr;
  TMessenger MsgError;
  std::unique_ptr<TSyntaxParserURL> SyntaxParserURL;

  void ListViewChange();
  void BtnInstallClick();
  void BtnUninstallClick();
  void BtnUpdateClick();
  void BtnSettingsClick();
  void SyntaxParserURLClickURL(const std::u16string& Address);

 protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

 private:
  // Asks for the list; Showing: as the dialog shows (the flags cleared).
  void FetchList(bool Showing);
  void FillList();
  void ShowOutcome(const TSchemeDownload::TOutcome& Outcome);
  int32_t SelectedRow() const;
};

}  // namespace vtq
