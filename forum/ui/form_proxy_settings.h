#pragma once
// The proxy settings dialog. The caller hands the settings object in
// `Settings` before showing the dialog; OK writes the controls back (and marks
// the settings modified), Cancel changes nothing. One instance is meant to be
// created on first use and reused by every caller.
#include <QDialog>
#include <QString>
#include <memory>

#include "forum/net/proxy_settings.h"

namespace Ui {
class FormProxySettings;
}

namespace vtq {

class TFormProxySettings : public QDialog {
  Q_OBJECT

 public:
  explicit TFormProxySettings(QWidget* parent = nullptr);
  ~TFormProxySettings() override;

  // The settings the dialog edits (not owned).
  TProxySettings* Settings = nullptr;

  // The help topic of the Help button.
  static constexpr const char* kHelpTopic = "proxy";

 signals:
  // The Help button asks for the help page of a topic.
  void HelpRequested(const QString& topic);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormShow();
  void CheckDetectClick();
  void CheckUseProxyClick();
  void CheckLoginClick();
  void ComboProtocolChange();
  void BtnOKClick();

  std::unique_ptr<Ui::FormProxySettings> ui_;
  // The values the dialog was shown with (the detection among them).
  TProxyValues shown_;
};

}  // namespace vtq
