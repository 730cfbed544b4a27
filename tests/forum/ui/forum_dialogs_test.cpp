// The forum login and feed dialogs, driven with QTest on the offscreen
// platform. With VTQ_UI_GRABS set to a folder the tests save pictures there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "forum/ui/form_forum_feeds.h"
#include "forum/ui/form_forum_login.h"
#include "forum/ui/form_proxy_settings.h"
#include "platform/date_time.h"
#include "settings/prefs_base.h"
#include "support/qt_application.h"

namespace vtq {
namespace {

template <class T>
T* Child(QWidget* parent, const char* name) {
  T* widget = parent->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(widget, nullptr) << name;
  return widget;
}

void Grab(QWidget* widget, const char* name) {
  const QByteArray folder = qgetenv("VTQ_UI_GRABS");
  if (!folder.isEmpty()) widget->grab().save(QString::fromLocal8Bit(folder) + "/" + name + ".png");
}

// Runs `step` inside the next modal loop.
void InModal(std::function<void()> step) { QTimer::singleShot(0, std::move(step)); }

class ForumLoginDialog : public test::QtApplicationTest {
 protected:
  void SetUp() override {
    user_.Name = u"Old Name";
    user_.Email = u"old@example.com";
    user_.Notify = u'm';
    dialog_ = std::make_unique<TFormForumLogin>();
    dialog_->SetProductName(QStringLiteral("Vantorique"));
  }
  QPushButton* Button(const char* name) { return Child<QPushButton>(dialog_.get(), name); }
  QLineEdit* Edit(const char* name) { return Child<QLineEdit>(dialog_.get(), name); }
  QRadioButton* Radio(const char* name) { return Child<QRadioButton>(dialog_.get(), name); }

  TForumUser user_;
  TProxySettings proxy_;
  std::unique_ptr<TFormForumLogin> dialog_;
};

TEST_F(ForumLoginDialog, LoginNeedsANameOfThreeCharacters) {
  struct Case {
    QString typed;
    bool enabled;
  };
  const Case cases[] = {{"ab", false}, {"abc", true}, {"a b", true}, {"  ", false}, {"   ", true}, {"", false}};
  bool checked = false;
  InModal([&] {
    for (const Case& c : cases) {
      Edit("EditName")->clear();
      QTest::keyClicks(Edit("EditName"), c.typed);
      EXPECT_EQ(Button("BtnLogin")->isEnabled(), c.enabled) << c.typed.toStdString();
    }
    Grab(dialog_.get(), "forum_login");
    checked = true;
    Button("BtnCancel")->click();
  });
  bool allGroups = false;
  EXPECT_FALSE(dialog_->Execute(user_, allGroups, &proxy_));
  EXPECT_TRUE(checked);
  EXPECT_EQ(Radio("RadioGroupsProduct")->text(), QStringLiteral("显示仅组相关到 Vantorique"));
}

TEST_F(ForumLoginDialog, ConfirmingWritesTheChoicesBack) {
  InModal([&] {
    EXPECT_EQ(Edit("EditName")->text(), QStringLiteral("Old Name"));
    EXPECT_TRUE(Radio("RadioNotifyTookPart")->isChecked());
    EXPECT_TRUE(Radio("RadioGroupsProduct")->isChecked());
    Edit("EditName")->setText(QStringLiteral(" New "));
    Edit("EditEmail")->setText(QStringLiteral("new@example.com"));
    QTest::mouseClick(Radio("RadioGroupsAll"), Qt::LeftButton, {}, QPoint(5, Radio("RadioGroupsAll")->height() / 2));
    Radio("RadioNotifyAll")->setChecked(true);
    QTest::keyClick(Edit("EditName"), Qt::Key_Return);  // the Login button is the default
  });
  bool allGroups = false;
  ASSERT_TRUE(dialog_->Execute(user_, allGroups, &proxy_));
  EXPECT_EQ(user_.Name, u" New ");  // as typed, not trimmed
  EXPECT_EQ(user_.Email, u"new@example.com");
  EXPECT_EQ(user_.Notify, u'a');
  EXPECT_TRUE(allGroups);
}

TEST_F(ForumLoginDialog, NotificationLettersAndChoices) {
  struct Case {
    char16_t letter;
    const char* radio;
    char16_t saved;
  };
  const Case cases[] = {{u'n', "RadioNotifyNever", u'n'},   {u'c', "RadioNotifyStarted", u'c'},
                        {u'm', "RadioNotifyTookPart", u'm'}, {u'a', "RadioNotifyAll", u'a'},
                        {u'x', "RadioNotifyNever", u'n'},   {0, "RadioNotifyNever", u'n'}};
  for (const Case& c : cases) {
    user_.Notify = c.letter;
    InModal([&] {
      EXPECT_TRUE(Radio(c.radio)->isChecked()) << c.radio;
      Button("BtnLogin")->click();
    });
    bool allGroups = true;
    ASSERT_TRUE(dialog_->Execute(user_, allGroups, &proxy_));
    EXPECT_EQ(user_.Notify, c.saved) << c.radio;
    EXPECT_TRUE(allGroups);
  }
}

TEST_F(ForumLoginDialog, CancelKeepsTheRecordButNotTheProxyChanges) {
  TProxyValues values = proxy_.Values();
  values.AutoDetect = false;
  values.UseProxy = false;
  proxy_.SetValues(values);
  InModal([&] {
    Edit("EditName")->setText(QStringLiteral("Changed"));
    Radio("RadioGroupsAll")->setChecked(true);
    Radio("RadioNotifyNever")->setChecked(true);
    InModal([&] {
      TFormProxySettings* proxyDialog = dialog_->ProxyDialog();
      ASSERT_NE(proxyDialog, nullptr);
      Child<QCheckBox>(proxyDialog, "CheckUseProxy")->setChecked(true);
      Child<QLineEdit>(proxyDialog, "EditServer")->setText(QStringLiteral("proxy.example"));
      Child<QPushButton>(proxyDialog, "BtnOK")->click();
      InModal([&] { Button("BtnCancel")->click(); });
    });
    Button("BtnProxy")->click();
  });
  bool allGroups = false;
  EXPECT_FALSE(dialog_->Execute(user_, allGroups, &proxy_));
  EXPECT_EQ(user_.Name, u"Old Name");
  EXPECT_EQ(user_.Notify, u'm');
  EXPECT_FALSE(allGroups);
  EXPECT_TRUE(proxy_.Values().UseProxy);
  EXPECT_EQ(proxy_.Values().ProxyServer, u"proxy.example");
}

class ForumFeedsDialog : public test::QtApplicationTest {
 protected:
  void SetUp() override {
    TDateTime login = 0;
    ASSERT_TRUE(TryEncodeDateTime(2025, 3, 7, 14, 5, 9, 0, login));
    inputs_.Host = u"forum.vantorique.example";
    inputs_.LoginId = 0x2A;
    inputs_.LoginTime = login;
    inputs_.GroupId = 12;
    inputs_.ConversationId = 345;
  }
  std::unique_ptr<TFormForumFeeds> Show(bool allGroups) {
    auto dialog = std::make_unique<TFormForumFeeds>();
    inputs_.AllGroups = allGroups;
    dialog->Inputs = inputs_;
    dialog->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    return dialog;
  }
  static QString Feed(QWidget* dialog) { return Child<QLineEdit>(dialog, "EditFeed")->text(); }

  TForumFeedInputs inputs_;
};

TEST_F(ForumFeedsDialog, DefaultChoicesGiveTheConversationTexts) {
  for (const bool allGroups : {false, true}) {
    auto dialog = Show(allGroups);
    const QString address = QStringLiteral("forum.vantorique.example/cgi-bin/ForumFeed?group=all") +
                            (allGroups ? "&all=1" : "") + "&item=convtext&login=12A032670E149";
    EXPECT_EQ(Feed(dialog.get()), "feed:" + address);
    EXPECT_EQ(Child<QLineEdit>(dialog.get(), "EditHTTP")->text(), "http://" + address);
    if (allGroups) Grab(dialog.get(), "forum_feeds");
  }
}

TEST_F(ForumFeedsDialog, OnlyChoicesZeroTwoAndThreeCarryAll) {
  auto dialog = Show(true);
  for (int choice = 0; choice < 5; ++choice) {
    QRadioButton* radio = Child<QRadioButton>(dialog.get(), ("RadioConversations" + std::to_string(choice)).c_str());
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(5, radio->height() / 2));
    EXPECT_EQ(Feed(dialog.get()).contains("&all=1"), choice == 0 || choice == 2 || choice == 3) << choice;
  }
  EXPECT_TRUE(Feed(dialog.get()).contains("group=12&conv=345&item=convtext"));
  QRadioButton* item = Child<QRadioButton>(dialog.get(), "RadioItems4");
  QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(5, item->height() / 2));
  EXPECT_TRUE(Feed(dialog.get()).contains("&item=msgtext&"));
}

TEST_F(ForumFeedsDialog, CopyAndOpenHandOverTheAddresses) {
  auto dialog = Show(false);
  QString opened;
  dialog->OpenAddress = [&opened](const QString& address) { opened = address; };
  Child<QPushButton>(dialog.get(), "BtnOpenHTTP")->click();
  EXPECT_EQ(opened, Child<QLineEdit>(dialog.get(), "EditHTTP")->text());
  Child<QPushButton>(dialog.get(), "BtnCopyFeed")->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), Feed(dialog.get()));
}

TEST_F(ForumFeedsDialog, PortableNoticeOnlyInPortableMode) {
  const bool portable = PortableMode();
  for (const bool mode : {false, true}) {
    SetPortableMode(mode);
    TFormForumFeeds dialog;
    EXPECT_EQ(Child<QLabel>(&dialog, "LabelPortable")->isVisibleTo(&dialog), mode);
  }
  SetPortableMode(portable);
}

}  // namespace
}  // namespace vtq
