#pragma once
// The forum login dialog: the name other forum users see, the e-mail
// address, the notification choice and whether every group or only the
// product's groups are listed; it also opens the proxy settings. The panel
// makes it once and keeps it.
#include <QDialog>
#include <memory>

#include "forum/net/forum_records.h"
#include "forum/net/proxy_settings.h"

namespace Ui {
class FormForumLogin;
}

namespace vtq {

class TFormProxySettings;

class TFormForumLogin : public QDialog {
  Q_OBJECT

 public:
  explicit TFormForumLogin(QWidget* parent = nullptr);
  ~TFormForumLogin() override;

  // Puts the product's name in place of "%s" in the group choice.
  void SetProductName(const QString& name);
  // Fills the dialog from the record, shows it modally and, confirmed, writes
  // the name, address, notification letter and the group choice back. A
  // cancelled dialog changes neither; proxy settings changed through it stay.
  bool Execute(TForumUser& user, bool& allGroups, TProxySettings* proxy);

  // The notification letter of a choice, and the choice of a letter.
  static char16_t NotifyLetter(int index);
  static int NotifyIndex(char16_t letter);

  // The dialog's proxy settings dialog (made on first use).
  TFormProxySettings* ProxyDialog() const { return proxy_dialog_; }

 private:
  void EditNameChange();
  void BtnProxyClick();
  int NotifyChoice() const;

  std::unique_ptr<Ui::FormForumLogin> ui_;
  TProxySettings* proxy_ = nullptr;
  TFormProxySettings* proxy_dialog_ = nullptr;
};

}  // namespace vtq
