/*
 * Runs the forum login dialog: Execute fills the fields from the caller's user data, waits for the
 * dialog to close and writes the fields back if it was accepted. The notification choice travels
 * as a letter outside and as an index from 0 to 3 inside, so the letter table, NotifyIndex and
 * both button arrays must keep the same order. The proxy button opens a second dialog on the
 * settings handed to Execute.
 */
#include "forum/ui/form_forum_login.h"

#include "forum/ui/form_proxy_settings.h"
#include "ui_form_forum_login.h"

namespace vtq {

namespace {

// The notification letters by choice: never, conversations started,
// conversations taken part in, all messages.
constexpr char16_t kNotifyLetters[] = {u'n', u'c', u'm', u'a'};

// A name needs more characters than this.
constexpr int kShortestName = 2;

}  // namespace

TFormForumLogin::TFormForumLogin(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::FormForumLogin>()) {
  ui_->setupUi(this);
  connect(ui_->EditName, &QLineEdit::textChanged, this, [this] { EditNameChange(); });
  connect(ui_->BtnLogin, &QPushButton::clicked, this, &QDialog::accept);
  connect(ui_->BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ui_->BtnProxy, &QPushButton::clicked, this, [this] { BtnProxyClick(); });
}

TFormForumLogin::~TFormForumLogin() = default;

void TFormForumLogin::SetProductName(const QString& name) {
  // The first call uses up the "%s" in both captions, so a later call finds nothing to replace.
  ui_->RadioGroupsProduct->setText(ui_->RadioGroupsProduct->text().replace(QStringLiteral("%s"), name));
  ui_->RadioGroupsAll->setText(ui_->RadioGroupsAll->text().replace(QStringLiteral("%s"), name));
}

char16_t TFormForumLogin::NotifyLetter(int index) {
  return index >= 0 && index < 4 ? kNotifyLetters[index] : u'n';
}

// The inverse of NotifyLetter: 'm' gives 2, and 2 gives 'm' again. An unknown letter selects
// "never", and is stored as 'n' once the user logs in.
int TFormForumLogin::NotifyIndex(char16_t letter) {
  switch (letter) {
    case u'a': return 3;
    case u'c': return 1;
    case u'm': return 2;
    default: return 0;
  }
}

int TFormForumLogin::NotifyChoice() const {
  const QRadioButton* buttons[] = {ui_->RadioNotifyNever, ui_->RadioNotifyStarted, ui_->RadioNotifyTookPart,
                                   ui_->RadioNotifyAll};
  for (int i = 0; i < 4; ++i)
    if (buttons[i]->isChecked()) return i;
  return 0;
}

bool TFormForumLogin::Execute(TForumUser& user, bool& allGroups, TProxySettings* proxy) {
  ui_->EditName->setText(QString::fromStdU16String(user.Name));
  ui_->EditEmail->setText(QString::fromStdU16String(user.Email));
  (allGroups ? ui_->RadioGroupsAll : ui_->RadioGroupsProduct)->setChecked(true);
  QRadioButton* notify[] = {ui_->RadioNotifyNever, ui_->RadioNotifyStarted, ui_->RadioNotifyTookPart,
                            ui_->RadioNotifyAll};
  notify[NotifyIndex(user.Notify)]->setChecked(true);
  // Borrowed, not owned: the settings must live at least until exec below returns.
  proxy_ = proxy;
  // setText emits no textChanged when the text stays the same, so the button's state is set here
  // explicitly.
  EditNameChange();
  ui_->EditName->setFocus();
  // After a cancel, user and allGroups keep the values they came with.
  if (exec() != QDialog::Accepted) return false;
  user.Name = ui_->EditName->text().toStdU16String();
  user.Email = ui_->EditEmail->text().toStdU16String();
  allGroups = ui_->RadioGroupsAll->isChecked();
  user.Notify = NotifyLetter(NotifyChoice());
  return true;
}

// The button needs at least three UTF-16 units: "ab" leaves it disabled, "abc" enables it. Spaces
// count too, as the name is not trimmed.
void TFormForumLogin::EditNameChange() { ui_->BtnLogin->setEnabled(ui_->EditName->text().size() > kShortestName); }

void TFormForumLogin::BtnProxyClick() {
  // Created on first use and then kept; as its parent, this dialog deletes it.
  if (!proxy_dialog_) proxy_dialog_ = new TFormProxySettings(this);
  // Set on each click, since a later Execute may bring other settings.
  proxy_dialog_->Settings = proxy_;
  proxy_dialog_->exec();
}

}  // namespace vtq
