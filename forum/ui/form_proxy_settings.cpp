/*
 * Moves proxy settings between a settings object and the controls of a dialog. Showing the dialog
 * copies the values into shown_ and fills the controls from that copy; OK reads the object's
 * values again, overlays what the controls hold and stores the result. In between, the check boxes
 * form a chain, detection over proxy use over login, and their handlers set which controls are
 * enabled. Settings has to be set before the dialog is shown, since the filling happens in the
 * show event.
 */
#include "forum/ui/form_proxy_settings.h"

#include "forum/net/forum_data.h"
#include "ui_form_proxy_settings.h"

namespace vtq {

namespace {

constexpr int32_t kHttpPort = 8080;
constexpr int32_t kSocksPort = 1080;

// The port text as a number; `fallback` when it is none.
int32_t PortOf(const QString& text, int32_t fallback) {
  return ForumStrToIntDef(text.trimmed().toStdU16String(), fallback);
}

}  // namespace

TFormProxySettings::TFormProxySettings(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::FormProxySettings>()) {
  ui_->setupUi(this);
  connect(ui_->CheckDetect, &QCheckBox::toggled, this, [this] { CheckDetectClick(); });
  connect(ui_->CheckUseProxy, &QCheckBox::toggled, this, [this] { CheckUseProxyClick(); });
  connect(ui_->CheckLogin, &QCheckBox::toggled, this, [this] { CheckLoginClick(); });
  // Only a choice of the user adapts the port, not filling the list from code.
  connect(ui_->ComboProtocol, &QComboBox::activated, this, [this] { ComboProtocolChange(); });
  connect(ui_->BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
  connect(ui_->BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ui_->BtnHelp, &QPushButton::clicked, this, [this] { emit HelpRequested(QString::fromLatin1(kHelpTopic)); });
}

TFormProxySettings::~TFormProxySettings() = default;

void TFormProxySettings::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

void TFormProxySettings::FormShow() {
  // shown_ has to be filled before the first setChecked: a box that changes runs CheckDetectClick
  // at once, and that reads the detected values from shown_. Without a settings object the dialog
  // shows default values.
  shown_ = Settings != nullptr ? Settings->Values() : TProxyValues();
  ui_->CheckDetect->setChecked(shown_.AutoDetect);
  // With detection on, these fields are left to CheckDetectClick, which fills them from the
  // detected values.
  if (!shown_.AutoDetect) {
    ui_->CheckUseProxy->setChecked(shown_.UseProxy);
    ui_->EditServer->setText(QString::fromStdU16String(shown_.ProxyServer));
    ui_->EditPort->setText(QString::number(shown_.ProxyPort));
    ui_->ComboProtocol->setCurrentIndex(static_cast<int>(shown_.Protocol));
    ui_->CheckLogin->setChecked(shown_.UseLogin);
    ui_->EditUsername->setText(QString::fromStdU16String(shown_.UserName));
    ui_->EditPassword->setText(QString::fromStdU16String(shown_.Password));
  }
  // The enabled states follow the boxes also when no box changed its state
  // (a dialog shown again with the same settings).
  CheckDetectClick();
}

void TFormProxySettings::CheckDetectClick() {
  if (ui_->CheckDetect->isChecked()) {
    // A change of this box runs CheckUseProxyClick, which returns at once while detection is
    // checked and so can't enable the fields again.
    ui_->CheckUseProxy->setChecked(shown_.Detected);
    ui_->CheckUseProxy->setEnabled(false);
    ui_->EditServer->setText(QString::fromStdU16String(shown_.DetectedServer));
    ui_->ComboProtocol->setCurrentIndex(ppHTTP);
    ui_->EditPort->setText(QString::number(shown_.DetectedPort));
    for (QWidget* w : {static_cast<QWidget*>(ui_->EditServer), static_cast<QWidget*>(ui_->LabelServer),
                       static_cast<QWidget*>(ui_->ComboProtocol), static_cast<QWidget*>(ui_->LabelProtocol),
                       static_cast<QWidget*>(ui_->EditPort), static_cast<QWidget*>(ui_->LabelPort)}) {
      w->setEnabled(false);
    }
    ui_->CheckLogin->setChecked(false);
    ui_->CheckLogin->setEnabled(false);
  } else {
    // The detected server and port stay in the fields when detection is switched off.
    ui_->CheckUseProxy->setEnabled(true);
    CheckUseProxyClick();
  }
}

void TFormProxySettings::CheckUseProxyClick() {
  // While the detection is shown its controls stay disabled.
  if (ui_->CheckDetect->isChecked()) return;
  const bool on = ui_->CheckUseProxy->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(ui_->EditServer), static_cast<QWidget*>(ui_->LabelServer),
                     static_cast<QWidget*>(ui_->ComboProtocol), static_cast<QWidget*>(ui_->LabelProtocol),
                     static_cast<QWidget*>(ui_->EditPort), static_cast<QWidget*>(ui_->LabelPort),
                     static_cast<QWidget*>(ui_->CheckLogin)}) {
    w->setEnabled(on);
  }
  CheckLoginClick();
}

void TFormProxySettings::CheckLoginClick() {
  const bool on = ui_->CheckLogin->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(ui_->EditUsername), static_cast<QWidget*>(ui_->LabelUsername),
                     static_cast<QWidget*>(ui_->EditPassword), static_cast<QWidget*>(ui_->LabelPassword)}) {
    w->setEnabled(on);
  }
}

void TFormProxySettings::ComboProtocolChange() {
  const int32_t port = PortOf(ui_->EditPort->text(), -1);
  // -1 stands for a text that is no number. A port that is still one of the two defaults follows
  // the protocol, so 8080 becomes 1080 when a SOCKS protocol is chosen, while 3128 is kept.
  if (port == -1 || port == kHttpPort || port == kSocksPort) {
    ui_->EditPort->setText(QString::number(ui_->ComboProtocol->currentIndex() == ppHTTP ? kHttpPort : kSocksPort));
  }
}

void TFormProxySettings::BtnOKClick() {
  if (Settings != nullptr) {
    // Starting from the object's current values keeps what the dialog doesn't edit; with detection
    // on, the manual proxy and login stay as they were too.
    TProxyValues v = Settings->Values();
    v.AutoDetect = ui_->CheckDetect->isChecked();
    if (!v.AutoDetect) {
      v.UseProxy = ui_->CheckUseProxy->isChecked();
      QString server = ui_->EditServer->text();
      const qsizetype scheme = server.indexOf(QStringLiteral("://"));
      if (scheme >= 0) server.remove(0, scheme + 3);
      v.ProxyServer = server.toStdU16String();
      const int index = ui_->ComboProtocol->currentIndex();
      // A combo box without a selection reports -1, which becomes HTTP instead of being cast to a
      // protocol that doesn't exist.
      v.Protocol = index >= ppHTTP && index <= ppSOCKS4 ? static_cast<TProxyProtocol>(index) : ppHTTP;
      v.ProxyPort = PortOf(ui_->EditPort->text(), kHttpPort);
      v.UseLogin = ui_->CheckLogin->isChecked();
      v.UserName = ui_->EditUsername->text().toStdU16String();
      v.Password = ui_->EditPassword->text().toStdU16String();
    }
    v.Modified = true;
    Settings->SetValues(v);
  }
  accept();
}

}  // namespace vtq
