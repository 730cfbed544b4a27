// The Use panel's copy command and the Help menu's commands.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QDockWidget>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>

#include "app/about_box.h"
#include "app/dm_vanto.h"
#include "app/form_vantorique.h"
#include "app/vanto_files.h"
#include "platform/utf.h"
#include "tests/app/main_window_fixture.h"

namespace vtq {
namespace {

// Triggers the Help menu's actions and the Use panel's F7 copy in the fixture's main window and
// checks what comes out. Most tests put a lambda in one of the data module's hooks, such as
// OnOpenUrl, trigger an action by its name and compare what the lambda recorded. The lambdas
// capture locals by reference, so a test sets the hooks it used on the shared module back to
// nullptr before it ends. One part of the About test goes without a hook and looks at the real
// modal box from a timer.
class HelpCommandsTest : public TMainWindowTest {};

TEST_F(HelpCommandsTest, TheHelpItemsOpenTheirTopicsAndPages) {
  std::vector<std::u16string> topics, pages;
  vanto().OnHelpTopic = [&](const std::u16string& Topic) { topics.push_back(Topic); };
  vanto().OnOpenUrl = [&](const std::u16string& Address) { pages.push_back(Address); };
  // The order of the names matters: the first five reach OnHelpTopic and the last two OnOpenUrl,
  // and both vectors are compared in the order of the calls.
  for (const char16_t* name : {u"ActionHelpVantorique", u"ActionHelpGettingStarted", u"ActionHelpTutorial",
                               u"ActionHelpReference", u"ActionHelpTools", u"ActionHelpWeb", u"ActionHelpVersion"})
    vanto().FindAction(name)->trigger();
  EXPECT_EQ(topics, (std::vector<std::u16string>{u"10.html", u"100.html", u"30000.html", u"31000.html",
                                                 u"33000.html"}));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0], u"https://" + vanto().WebHost + u"/");
  const std::u16string version = u"/cgi-bin/version.pl?ver=450";
  // Without this check a shorter address would make the unsigned subtraction in the next line
  // wrap. Only the end is compared, which leaves the host out.
  ASSERT_GE(pages[1].size(), version.size());
  EXPECT_EQ(pages[1].substr(pages[1].size() - version.size()), version);
  vanto().OnHelpTopic = nullptr;
  vanto().OnOpenUrl = nullptr;
}

TEST_F(HelpCommandsTest, TheManualItemIsShownOnlyWithTheManualBesideTheProgram) {
  const QString manual = QString::fromStdU16String(ChangeFileExt(ProgramPath(), u".pdf"));
  ASSERT_FALSE(QFile::exists(manual));
  EXPECT_FALSE(vanto().FindAction(u"ActionHelpManual")->isVisible());
  QFile file(manual);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("%PDF-1.4\n");
  file.close();
  {
    // The file has to exist before this second module is made; the fixture's own module was set up
    // without it and hides the item.
    TDMVanto other;
    EXPECT_TRUE(other.FindAction(u"ActionHelpManual")->isVisible());
    std::u16string opened;
    other.OnOpenUrl = [&](const std::u16string& Address) { opened = Address; };
    other.FindAction(u"ActionHelpManual")->trigger();
    EXPECT_EQ(opened, u"file://" + manual.toStdU16String());
  }
  QFile::remove(manual);
}

TEST_F(HelpCommandsTest, TheSupportFormsOkShowsTheForumPanelAndLogsOn) {
  bool ok = false;
  int logins = 0;
  // The hook reads ok by reference, so the same lambda answers no the first time and yes the
  // second.
  vanto().OnSupportForm = [&] { return ok; };
  form().OnForumLogin = [&] { ++logins; };
  form().Panel(TFormVantorique::pForum)->hide();
  vanto().FindAction(u"ActionHelpSupport")->trigger();
  EXPECT_FALSE(form().Panel(TFormVantorique::pForum)->isVisible());
  EXPECT_EQ(logins, 0);
  ok = true;
  vanto().FindAction(u"ActionHelpSupport")->trigger();
  EXPECT_TRUE(form().Panel(TFormVantorique::pForum)->isVisible());
  EXPECT_EQ(logins, 1);
  vanto().OnSupportForm = nullptr;
  form().OnForumLogin = nullptr;
}

// The About box is the data module's: made for the call, modal, gone after.
TEST_F(HelpCommandsTest, TheAboutItemShowsTheAboutBoxModally) {
  int hooked = 0;
  vanto().OnAboutBox = [&] { ++hooked; };
  // No timer is waiting to close a modal box here, so this call returns only because the hook
  // stands in for the box.
  vanto().FindAction(u"ActionHelpAbout")->trigger();
  EXPECT_EQ(hooked, 1);
  vanto().OnAboutBox = nullptr;
  bool modal_about = false;
  QPointer<QWidget> shown;
  // Has to be queued before the trigger, which does not return while the box is open; the timer
  // fires in the box's own event loop.
  QTimer::singleShot(0, [&] {
    QWidget* w = QApplication::activeModalWidget();
    modal_about = dynamic_cast<TAboutBox*>(w) != nullptr;
    shown = w;
    if (auto* d = dynamic_cast<QDialog*>(w)) d->reject();
  });
  // A fallback in case the box were not modal: nothing stays open.
  QTimer fallback;
  fallback.setSingleShot(true);
  QObject::connect(&fallback, &QTimer::timeout, [] {
    if (auto* d = dynamic_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
  });
  fallback.start(5000);
  vanto().FindAction(u"ActionHelpAbout")->trigger();
  EXPECT_TRUE(modal_about);
  EXPECT_TRUE(shown.isNull());  // freed when the call ends
  EXPECT_EQ(form().findChildren<TAboutBox*>().size(), 0);
}

TEST_F(HelpCommandsTest, F7CopiesTheWholeCode) {
  form().EditUse()->SetText(u"");
  vanto().UpdateActions();
  EXPECT_FALSE(vanto().FindAction(u"ActionUseCopy")->isEnabled());
  const std::u16string code = u"Regex re = new Regex(\"a+\");\r\nre.Match(s);";
  form().EditUse()->SetText(code);
  vanto().UpdateActions();
  ASSERT_TRUE(vanto().FindAction(u"ActionUseCopy")->isEnabled());
  QGuiApplication::clipboard()->clear();
  // The focus is put outside the Use box to show that the key works from another editor.
  form().EditRegex()->setFocus();
  QTest::keyClick(form().EditRegex(), Qt::Key_F7);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdU16String(), code);
}

}  // namespace
}  // namespace vtq
