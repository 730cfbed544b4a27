// The proxy settings dialog, driven with QTest on the offscreen platform.
// With VTQ_UI_GRABS set to a folder the tests save pictures of the dialog there.
#include "forum/ui/form_proxy_settings.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <cstdlib>

namespace vtq {
namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "test_forum_ui";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

class ProxyDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    dialog_ = std::make_unique<TFormProxySettings>();
    dialog_->Settings = &settings_;
  }

  template <class T>
  T* Find(const char* name) {
    T* w = dialog_->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QLineEdit* Edit(const char* name) { return Find<QLineEdit>(name); }
  QCheckBox* Check(const char* name) { return Find<QCheckBox>(name); }
  QComboBox* Combo() { return Find<QComboBox>("ComboProtocol"); }

  void Show(const TProxyValues& values) {
    settings_.SetValues(values);
    dialog_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
  }

  // Picks a protocol the way a user does: with the keyboard on the list.
  void ChooseProtocol(int index) {
    QComboBox* combo = Combo();
    combo->setFocus();
    while (combo->currentIndex() < index) QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > index) QTest::keyClick(combo, Qt::Key_Up);
  }

  // Clicks a check box on its box, as a user does.
  void Click(const char* name) {
    QCheckBox* box = Check(name);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
  }

  void Grab(const char* name) {
    const QPixmap picture = dialog_->grab();
    EXPECT_FALSE(picture.isNull());
    if (const char* dir = std::getenv("VTQ_UI_GRABS")) {
      picture.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QString::fromLatin1(name) + ".png");
    }
  }

  static TProxyValues Chosen(int32_t port) {
    TProxyValues v;
    v.AutoDetect = false;
    v.UseProxy = true;
    v.ProxyServer = u"proxyhost";
    v.ProxyPort = port;
    v.UserName = u"anna";
    v.Password = u"secret";
    return v;
  }

  TProxySettings settings_;
  std::unique_ptr<TFormProxySettings> dialog_;
};

TEST_F(ProxyDialog, ShowsTheSettings) {
  TProxyValues v = Chosen(3128);
  v.Protocol = ppSOCKS4A;
  v.UseLogin = true;
  Show(v);
  EXPECT_EQ(dialog_->windowTitle(), QString::fromUtf8("对于 HTTP 连接代理服务器"));
  EXPECT_EQ(dialog_->objectName(), QStringLiteral("FormProxySettings"));
  EXPECT_FALSE(Check("CheckDetect")->isChecked());
  EXPECT_TRUE(Check("CheckUseProxy")->isChecked());
  EXPECT_EQ(Edit("EditServer")->text(), QStringLiteral("proxyhost"));
  EXPECT_EQ(Edit("EditPort")->text(), QStringLiteral("3128"));
  EXPECT_EQ(Combo()->currentIndex(), 2);
  EXPECT_EQ(Combo()->currentText(), QString::fromUtf8("袜子 v4A"));
  EXPECT_TRUE(Check("CheckLogin")->isChecked());
  EXPECT_EQ(Edit("EditUsername")->text(), QStringLiteral("anna"));
  EXPECT_EQ(Edit("EditPassword")->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(Edit("EditServer")->isEnabled());
  EXPECT_TRUE(Edit("EditPassword")->isEnabled());
  Grab("proxy-chosen");

  // Clearing the boxes disables what hangs on them.
  Click("CheckLogin");
  EXPECT_FALSE(Edit("EditUsername")->isEnabled());
  EXPECT_FALSE(Find<QLabel>("LabelPassword")->isEnabled());
  Click("CheckUseProxy");
  EXPECT_FALSE(Edit("EditServer")->isEnabled());
  EXPECT_FALSE(Combo()->isEnabled());
  EXPECT_FALSE(Find<QLabel>("LabelPort")->isEnabled());
  EXPECT_FALSE(Check("CheckLogin")->isEnabled());
  Grab("proxy-none");
}

TEST_F(ProxyDialog, ProtocolChoiceAdaptsTheDefaultPort) {
  struct Case {
    const char* port;
    int from;
    int to;
    const char* shown;
  };
  const Case cases[] = {
      {"8080", 0, 1, "1080"}, {"3128", 0, 1, "3128"}, {"1080", 1, 0, "8080"},
      {"abc", 2, 0, "8080"},  {"", 0, 3, "1080"},     {"8080", 1, 2, "1080"},
  };
  for (const Case& c : cases) {
    TProxyValues v = Chosen(8080);
    v.Protocol = static_cast<TProxyProtocol>(c.from);
    Show(v);
    Edit("EditPort")->setText(QString::fromLatin1(c.port));
    ChooseProtocol(c.to);
    EXPECT_EQ(Combo()->currentIndex(), c.to);
    EXPECT_EQ(Edit("EditPort")->text(), QString::fromLatin1(c.shown)) << c.port << " " << c.from << "->" << c.to;
    dialog_->hide();
  }
  // Showing a SOCKS setting with port 8080 leaves the port alone.
  TProxyValues v = Chosen(8080);
  v.Protocol = ppSOCKS5;
  Show(v);
  EXPECT_EQ(Edit("EditPort")->text(), QStringLiteral("8080"));
}

TEST_F(ProxyDialog, OkStoresTheControls) {
  Show(Chosen(3128));
  ChooseProtocol(1);
  Edit("EditServer")->setText(QStringLiteral("http://proxyhost"));
  Edit("EditPort")->setText(QStringLiteral("abc"));
  Click("CheckLogin");
  Edit("EditUsername")->setText(QStringLiteral("bob"));
  Edit("EditPassword")->setText(QString::fromUtf8("密码"));
  QTest::mouseClick(Find<QPushButton>("BtnOK"), Qt::LeftButton);

  EXPECT_EQ(dialog_->result(), QDialog::Accepted);
  const TProxyValues v = settings_.Values();
  EXPECT_FALSE(v.AutoDetect);
  EXPECT_TRUE(v.UseProxy);
  EXPECT_EQ(v.ProxyServer, u"proxyhost");
  EXPECT_EQ(v.ProxyPort, 8080);
  EXPECT_EQ(v.Protocol, ppSOCKS5);
  EXPECT_TRUE(v.UseLogin);
  EXPECT_EQ(v.UserName, u"bob");
  EXPECT_EQ(v.Password, u"密码");
  EXPECT_TRUE(v.Modified);

  // With the detection ticked only that is stored; the rest stays.
  Show(settings_.Values());
  Click("CheckDetect");
  QTest::mouseClick(Find<QPushButton>("BtnOK"), Qt::LeftButton);
  EXPECT_TRUE(settings_.Values().AutoDetect);
  EXPECT_EQ(settings_.Values().ProxyServer, u"proxyhost");
  EXPECT_EQ(settings_.Values().Protocol, ppSOCKS5);
}

TEST_F(ProxyDialog, DetectionShownDisabled) {
  TProxyValues v = Chosen(3128);
  v.Protocol = ppSOCKS5;
  v.UseLogin = true;
  v.Detected = true;
  v.DetectedServer = u"detected.example";
  v.DetectedPort = 8000;
  Show(v);
  Click("CheckDetect");
  EXPECT_TRUE(Check("CheckDetect")->isChecked());
  EXPECT_TRUE(Check("CheckUseProxy")->isChecked());
  EXPECT_FALSE(Check("CheckUseProxy")->isEnabled());
  EXPECT_EQ(Edit("EditServer")->text(), QStringLiteral("detected.example"));
  EXPECT_EQ(Edit("EditPort")->text(), QStringLiteral("8000"));
  EXPECT_EQ(Combo()->currentIndex(), 0);
  for (QWidget* w : {static_cast<QWidget*>(Edit("EditServer")), static_cast<QWidget*>(Edit("EditPort")),
                     static_cast<QWidget*>(Combo()), static_cast<QWidget*>(Find<QLabel>("LabelServer")),
                     static_cast<QWidget*>(Check("CheckLogin")), static_cast<QWidget*>(Edit("EditUsername"))}) {
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  }
  EXPECT_FALSE(Check("CheckLogin")->isChecked());
  Grab("proxy-detected");

  // Clearing it again hands the controls back.
  Click("CheckDetect");
  EXPECT_TRUE(Check("CheckUseProxy")->isEnabled());
  EXPECT_TRUE(Edit("EditServer")->isEnabled());
  EXPECT_FALSE(Edit("EditUsername")->isEnabled());

  // Shown again with the detection on, nothing detected: all of it disabled.
  dialog_->hide();
  TProxyValues none;
  Show(none);
  EXPECT_TRUE(Check("CheckDetect")->isChecked());
  EXPECT_FALSE(Check("CheckUseProxy")->isChecked());
  EXPECT_EQ(Edit("EditServer")->text(), QString());
  EXPECT_EQ(Edit("EditPort")->text(), QStringLiteral("8080"));
  EXPECT_FALSE(Edit("EditServer")->isEnabled());
}

TEST_F(ProxyDialog, CancelChangesNothing) {
  const TProxyValues before = Chosen(3128);
  Show(before);
  Edit("EditServer")->setText(QStringLiteral("other"));
  Edit("EditPassword")->setText(QStringLiteral("changed"));
  ChooseProtocol(3);
  Click("CheckDetect");
  QTest::mouseClick(Find<QPushButton>("BtnCancel"), Qt::LeftButton);
  EXPECT_EQ(dialog_->result(), QDialog::Rejected);
  const TProxyValues after = settings_.Values();
  EXPECT_EQ(after.AutoDetect, before.AutoDetect);
  EXPECT_EQ(after.ProxyServer, before.ProxyServer);
  EXPECT_EQ(after.Password, before.Password);
  EXPECT_EQ(after.Protocol, before.Protocol);
  EXPECT_FALSE(after.Modified);
}

TEST_F(ProxyDialog, HelpAsksForTheProxyPage) {
  Show(TProxyValues());
  QSignalSpy spy(dialog_.get(), &TFormProxySettings::HelpRequested);
  QTest::mouseClick(Find<QPushButton>("BtnHelp"), Qt::LeftButton);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("proxy"));
  EXPECT_TRUE(dialog_->isVisible());
}

}  // namespace
}  // namespace vtq
