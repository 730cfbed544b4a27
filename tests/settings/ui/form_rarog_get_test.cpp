// The scheme download dialog driven with the mouse against a server the test
// starts on 127.0.0.1.
#include "settings/ui/form_rarog_get_qt.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "editor/controls/editor_control_qt.h"
#include "forum/net/proxy_settings.h"
#include "scheme_server.h"
#include "settings/ui/cscs_list.h"
#include "settings/ui/messages.h"
#include "support/qt_application.h"
#include "syntax/syntax_url.h"

namespace vtq {
namespace {

void SaveGrab(QWidget& Widget, const std::string& Name) {
  const char* folder = std::getenv("VTQ_UI_GRABS");
  if (!folder || !*folder) return;
  Widget.grab().save(QString::fromStdString(std::string(folder) + "/" + Name + ".png"));
}

// Wires a real form to the local server and to a user folder that does not exist yet. Message
// boxes are recorded in shown and closed at once, so a test can check their text without hanging
// on a modal box.
class FormRAROGetTest : public test::QtApplicationTest {
 protected:
  void SetUp() override {
    ASSERT_NE(server.Port(), 0);
    user = std::filesystem::path(folder.Path()) / "user";
    list = std::make_unique<TCSCSList>(user.u16string() + u"/", u"");
    form = std::make_unique<TFormRAROGet>(*list);
    form->Download.Address = server.Address();
    // These two numbers open every request the server logs, as in "4+5+0+0".
    form->Download.Request1 = 4;
    form->Download.Request2 = 5;
    form->Download.Proxy = &proxy;
    form->MsgError.OnShow = [this](TMessenger* Sender, TMessengerForm* Box) {
      shown.push_back(Sender->GetLinesText());
      // The queued call lets OnShow return before the box is closed. With Box as its context
      // object, Qt drops the call if the box is destroyed first.
      QMetaObject::invokeMethod(Box, [Box] { Box->done(mrOk); }, Qt::QueuedConnection);
    };
  }
  void TearDown() override {
    if (form && form->isVisible()) form->reject();
  }
  void Show() {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  void ClickRow(int Row) {
    QTreeWidget* view = form->ListView;
    // visualItemRect answers in viewport coordinates, so the click has to go to the viewport and
    // not to the view itself.
    const QRect r = view->visualItemRect(view->topLevelItem(Row));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
  }
  QString Column(int Row, int Column) const { return form->ListView->topLevelItem(Row)->text(Column); }

  // Members are destroyed in reverse order, so the form goes before the list, proxy settings and
  // server it works with.
  test::TempFolder folder;
  SchemeServer server;
  TProxySettings proxy;
  std::filesystem::path user;
  std::unique_ptr<TCSCSList> list;
  std::unique_ptr<TFormRAROGet> form;
  std::vector<std::u16string> shown;
};

TEST_F(FormRAROGetTest, InstallUninstallAndInstallAgainWithTheMouse) {
  // Replies are stored by operation number, 0 for the list and 1 for an install. A reply must be
  // in place before the form asks for it, and Show already asks for the list.
  server.Reply(0, ListReply({Scheme("3", "a.kvcscs"), Scheme("8", "b/../../x.kvcscs")}, 0));
  server.Reply(1, SchemeLines("A", "5"));
  Show();
  EXPECT_TRUE(shown.empty());
  ASSERT_EQ(form->ListView->topLevelItemCount(), 2);
  EXPECT_EQ(Column(0, 0), "Scheme 3");
  EXPECT_EQ(Column(0, 5), QString::fromUtf16(u"没有"));
  EXPECT_FALSE(form->BtnInstall->isEnabled());
  ClickRow(0);
  // The empty fields of the entry leave no line here, and the "§§§" in the description has become
  // a line break.
  EXPECT_EQ(form->EditComments->GetText(),
            u"作者︰ An Author\r\n作者的电子邮件地址︰ author@example.org\r\n\r\nFirst line\r\nsecond line");
  EXPECT_TRUE(form->BtnInstall->isEnabled());
  EXPECT_FALSE(form->BtnUpdate->isEnabled());
  SaveGrab(*form, "scheme_download_list");
  QTest::mouseClick(form->BtnInstall, Qt::LeftButton);
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(std::filesystem::exists(user / "a.kvcscs"));
  EXPECT_EQ(Column(0, 5), QString::fromUtf16(u"是的"));
  EXPECT_FALSE(form->BtnInstall->isEnabled());
  EXPECT_TRUE(form->BtnUninstall->isEnabled());
  // Uninstalling here only marks the row. The install that follows takes the mark off again
  // without a download, which is why the server sees just two requests: the list, then operation 1
  // for scheme 3.
  QTest::mouseClick(form->BtnUninstall, Qt::LeftButton);
  EXPECT_EQ(Column(0, 5), QString::fromUtf16(u"没有"));
  QTest::mouseClick(form->BtnInstall, Qt::LeftButton);
  EXPECT_EQ(Column(0, 5), QString::fromUtf16(u"是的"));
  EXPECT_EQ(server.Requests(), (std::vector<std::string>{"4+5+0+0", "4+5+1+3"}));
  // A row whose file name leaves the folder keeps every button off.
  ClickRow(1);
  EXPECT_FALSE(form->BtnInstall->isEnabled() || form->BtnUpdate->isEnabled() || form->BtnUninstall->isEnabled());
  QTest::mouseClick(form->BtnClose, Qt::LeftButton);
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(form->Download.SomethingInstalled);
  // The file survives closing because its uninstall mark was lifted before.
  EXPECT_TRUE(std::filesystem::exists(user / "a.kvcscs"));
  // Closing the form also read the folder again: the list was built while the folder was missing,
  // and it now finds the new file.
  EXPECT_EQ(list->IndexOfFile(u"a.kvcscs"), 0);

  // Uninstalled and closed: the file goes and the list follows.
  Show();
  ClickRow(0);
  QTest::mouseClick(form->BtnUninstall, Qt::LeftButton);
  QTest::mouseClick(form->BtnClose, Qt::LeftButton);
  EXPECT_FALSE(std::filesystem::exists(user / "a.kvcscs"));
  EXPECT_TRUE(form->Download.SomethingUninstalled);
  EXPECT_EQ(list->GetCount(), 0);
}

TEST_F(FormRAROGetTest, ARefusedConnectionShowsItsTextAndFocusesTheSettingsButton) {
  // No server listens on a free port, so the first request is refused.
  const std::string address = "http://127.0.0.1:" + std::to_string(test::FreePort()) + "/schemes";
  form->Download.Address = std::u16string(address.begin(), address.end());
  int asked = 0;
  // Returning true stands for confirmed settings and makes the form ask for the list again. The
  // address is switched here, so that second request reaches the running server.
  form->OnProxySettings = [&](TProxySettings&) {
    ++asked;
    form->Download.Address = server.Address();
    return true;
  };
  server.Reply(0, ListReply({Scheme("3", "a.kvcscs")}));
  Show();
  ASSERT_EQ(shown.size(), 1u);
  // Only the fixed opening of the message is compared, as further text may follow it.
  EXPECT_EQ(shown[0].substr(0, std::u16string(msg::kSchemeNoConnection).size()), msg::kSchemeNoConnection);
  EXPECT_EQ(form->focusWidget(), form->BtnSettings);
  EXPECT_EQ(form->ListView->topLevelItemCount(), 0);
  // Confirmed settings ask for the list again.
  QTest::mouseClick(form->BtnSettings, Qt::LeftButton);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(form->ListView->topLevelItemCount(), 1);
  EXPECT_EQ(shown.size(), 1u);
}

// Without a dialog of its opener's the settings button opens the program's
// proxy dialog on the download's settings.
TEST_F(FormRAROGetTest, TheSettingsButtonFallsBackToTheProgramsProxyDialog) {
  server.Reply(0, ListReply({Scheme("3", "a.kvcscs")}));
  Show();
  std::vector<TProxySettings*> edited;
  // The editor is a static member shared by all forms. It is consulted only while the form has no
  // OnProxySettings of its own, and returning false means that nothing was confirmed.
  TFormRAROGet::ProxySettingsEditor = [&](TProxySettings& Settings) {
    edited.push_back(&Settings);
    return false;
  };
  QTest::mouseClick(form->BtnSettings, Qt::LeftButton);
  form->BtnSettings->setFocus();
  // The button is pressed once with the mouse and once with the space bar. Both times the editor
  // must get the very object set as Download.Proxy, not a copy.
  QTest::keyClick(form->BtnSettings, Qt::Key_Space);
  EXPECT_EQ(edited, (std::vector<TProxySettings*>{&proxy, &proxy}));
  // The opener's own dialog comes first.
  int own = 0;
  form->OnProxySettings = [&](TProxySettings&) { return ++own, false; };
  QTest::mouseClick(form->BtnSettings, Qt::LeftButton);
  EXPECT_EQ(own, 1);
  EXPECT_EQ(edited.size(), 2u);
  // The lambda refers to a local of this test, so it has to be removed before the test returns or
  // a later form would call into a dead object.
  TFormRAROGet::ProxySettingsEditor = nullptr;
  // Without either the button changes nothing.
  form->OnProxySettings = nullptr;
  QTest::mouseClick(form->BtnSettings, Qt::LeftButton);
  EXPECT_EQ(form->ListView->topLevelItemCount(), 1);
}

TEST_F(FormRAROGetTest, OnlyWebAndMailAddressesOfADescriptionAreOpened) {
  std::vector<std::u16string> opened;
  form->OnOpenUrl = [&](const std::u16string& Address) { opened.push_back(Address); };
  for (const char16_t* clicked : {u"www.example.org", u"file:///etc/passwd", u"vantorique:run"})
    form->SyntaxParserURL->OnClickURL(nullptr, clicked);
  form->SyntaxParserURL->OnClickMail(nullptr, u"author@example.org");
  EXPECT_EQ(opened, (std::vector<std::u16string>{u"http://www.example.org", u"mailto:author@example.org"}));
}

}  // namespace
}  // namespace vtq
