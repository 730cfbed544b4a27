// The forum panel: a draft's subject and summary typed in place, the layout
// keys, the width rule of the two sides and the feed dialog.
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QSplitter>
#include <QTimer>

#include "forum/forum_thread_locks.h"
#include "forum/ui/form_forum_feeds.h"
#include "editor/core/undo_base.h"
#include "syntax/syntax_url.h"
#include "editor/controls/clipboard_ext_qt.h"
#include "platform/mem_ini_file.h"
#include "forum_panel_fixture.h"

namespace vtq {
namespace test {
namespace {

class ForumCaptions : public ForumPanelTest {
 protected:
  // Types Text into the list's open caption editor and ends with Return.
  void Type(QTreeWidget* List, const QString& Text) {
    QLineEdit* editor = frame_->CaptionEditor(List);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, Text);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
  }
  static std::u16string SubjectOfCurrent() {
    TForumDataRead read;
    return CurrentForumConversation() ? CurrentForumConversation()->Subject : u"(none)";
  }
  static std::u16string SummaryOfCurrent() {
    TForumDataRead read;
    return CurrentForumMessage() ? CurrentForumMessage()->Summary : u"(none)";
  }
};

TEST_F(ForumCaptions, ASubjectIsCutAfter100CharactersAndFillsAnEmptySummary) {
  LogInToConversation("u", "p");
  frame_->ActionNewConversation->trigger();
  // The new draft's subject opens for typing.
  ASSERT_TRUE(frame_->EditingConversationCaption);
  // The list's link keys wait while the subject is typed.
  QApplication::clipboard()->setText(QStringLiteral("kept"));
  QTest::keyClick(frame_->ListConversations, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));
  // The draft has no attachments of the message shown before.
  EXPECT_EQ(frame_->ListAttachments->topLevelItemCount(), 0);
  const QString long101 = QString(101, QLatin1Char('s'));
  Type(frame_->ListConversations, long101);
  const std::u16string cut = std::u16string(97, u's') + u"...";
  EXPECT_FALSE(frame_->EditingConversationCaption);
  EXPECT_EQ(frame_->CaptionEditor(frame_->ListConversations), nullptr);
  EXPECT_EQ(SubjectOfCurrent(), cut);
  EXPECT_EQ(SummaryOfCurrent(), cut);
  EXPECT_EQ(Text(frame_->ListConversations->currentItem()).toStdU16String(), cut);
  EXPECT_EQ(Text(frame_->ListMessages->currentItem()).toStdU16String(), cut);
  // The focus goes on to the message text once the edit has closed.
  ASSERT_TRUE(QTest::qWaitFor([&] { return frame_->EditMessage->hasFocus(); }, 5000));

  // A summary of exactly 100 characters stays; the subject is not empty, so it stays too.
  frame_->ListMessages->setFocus();
  QTest::keyClick(frame_->ListMessages, Qt::Key_F2);
  ASSERT_TRUE(frame_->EditingMessageCaption);
  Type(frame_->ListMessages, QString(100, QLatin1Char('m')));
  EXPECT_EQ(SummaryOfCurrent(), std::u16string(100, u'm'));
  EXPECT_EQ(SubjectOfCurrent(), cut);
  // A subject edit no longer touches a summary of its own.
  frame_->ListConversations->setFocus();
  QTest::keyClick(frame_->ListConversations, Qt::Key_F2);
  Type(frame_->ListConversations, QStringLiteral("Short"));
  EXPECT_EQ(SubjectOfCurrent(), u"Short");
  EXPECT_EQ(SummaryOfCurrent(), std::u16string(100, u'm'));
  Grab("captions");
}

TEST_F(ForumCaptions, OnlyTheCurrentDraftOpensAndATopicKeepsItsSubject) {
  LogInToConversation("u", "p");
  // A posted conversation and message do not open.
  for (QTreeWidget* list : {frame_->ListConversations, frame_->ListMessages}) {
    list->setFocus();
    QTest::keyClick(list, Qt::Key_F2);
    EXPECT_EQ(frame_->CaptionEditor(list), nullptr);
  }
  EXPECT_FALSE(frame_->EditingConversationCaption || frame_->EditingMessageCaption);
  // A draft about a link's topic keeps the link's subject.
  frame_->ActionNewConversation->trigger();
  Type(frame_->ListConversations, QStringLiteral("Mine"));
  {
    TForumDataWrite write;
    CurrentForumConversation()->Topic = u"k";
  }
  frame_->ListConversations->setFocus();
  QTest::keyClick(frame_->ListConversations, Qt::Key_F2);
  EXPECT_EQ(frame_->CaptionEditor(frame_->ListConversations), nullptr);
  EXPECT_EQ(SubjectOfCurrent(), u"Mine");
}

TEST_F(ForumCaptions, ARebuildKeepsWhatIsTypedAndSendingStoresIt) {
  LogInToConversation("u", "p");
  frame_->ActionReplyConversation->trigger();
  // The reply's summary opens; a list event while typing keeps the text.
  QLineEdit* editor = frame_->CaptionEditor(frame_->ListMessages);
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, QStringLiteral("Half"));
  frame_->RefreshMessages(false);
  QApplication::processEvents();
  editor = frame_->CaptionEditor(frame_->ListMessages);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text(), QStringLiteral("Half"));
  QTest::keyClick(editor, Qt::Key_End);
  QTest::keyClicks(editor, QStringLiteral(" done"));
  // Sending stores the open caption first, so the summary is there.
  frame_->ActionSendMessageExecute();
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(SummaryOfCurrent(), u"Half done");
  TForumDataRead read;
  EXPECT_EQ(CurrentForumMessage()->Status, u'S');
}

TEST_F(ForumCaptions, TheLayoutGoesThroughASectionAndTheSidesKeepTheirMinimum) {
  const std::u16string file = QDir::temp().filePath(QStringLiteral("vtq_forum_layout.ini")).toStdU16String();
  QFile::remove(QString::fromStdU16String(file));
  TMemIniFile ini(file);
  frame_->SaveLayout(ini, u"Layout1");
  EXPECT_EQ(ini.ReadInteger(u"Layout1", u"ListConvColWidth0", 0), 240);
  EXPECT_EQ(ini.ReadInteger(u"Layout1", u"ListProgressColWidth0", 0), 150);
  EXPECT_EQ(ini.ReadInteger(u"Layout1", u"PanelSubjectsWidth", 0), frame_->SplitterSubjects->sizes()[0]);
  ini.WriteInteger(u"Layout1", u"ListConvColWidth0", 123);
  ini.WriteInteger(u"Layout1", u"ListMsgColWidth1", 0);  // 0 is not applied
  ini.WriteInteger(u"Layout1", u"ListGroupsHeight", 77);
  ini.WriteInteger(u"Layout1", u"PanelSubjectsWidth", 300);
  frame_->LoadLayout(ini, u"Layout1");
  EXPECT_EQ(frame_->ListConversations->columnWidth(0), 123);
  EXPECT_EQ(frame_->ListMessages->columnWidth(1), 120);
  EXPECT_EQ(frame_->SplitterLists->sizes()[0], 77);
  EXPECT_EQ(frame_->SplitterSubjects->sizes()[0], 300);

  // Width rule: narrow panels share evenly, wider ones keep both sides at the minimum.
  QSplitter* sides = frame_->SplitterSubjects;
  const int handle = sides->handleWidth();
  frame_->resize(180, 400);
  QApplication::processEvents();
  EXPECT_EQ(sides->sizes()[0], sides->width() / 2);
  frame_->resize(900, 600);
  QApplication::processEvents();
  sides->setSizes({20, 900 - handle - 20});
  frame_->resize(901, 600);
  QApplication::processEvents();
  EXPECT_EQ(sides->sizes()[0], TFrameForumUni::kSubjectsMinimum);
  sides->setSizes({880, 901 - handle - 880});
  frame_->resize(900, 600);
  QApplication::processEvents();
  EXPECT_EQ(sides->sizes()[0], sides->width() - TFrameForumUni::kSubjectsMinimum - handle);
  QFile::remove(QString::fromStdU16String(file));
}

TEST_F(ForumCaptions, TheFeedDialogGetsTheLoginGroupAndConversation) {
  LogInToConversation("u", "p");
  ASSERT_TRUE(frame_->ActionFeeds->isEnabled());
  TForumFeedInputs seen;
  bool shown = false;
  // The dialog is closed by a timer, whatever happens.
  QTimer::singleShot(0, [&] {
    if (TFormForumFeeds* dialog = frame_->FeedsDialog()) {
      shown = dialog->isVisible();
      seen = dialog->Inputs;
      dialog->reject();
    }
  });
  frame_->ActionFeeds->trigger();
  EXPECT_TRUE(shown);
  EXPECT_EQ(seen.LoginId, 12);
  EXPECT_EQ(seen.GroupId, 1000);
  EXPECT_EQ(seen.ConversationId, 25);
  EXPECT_FALSE(seen.AllGroups);
  // The feed's host is the server's, without the scheme.
  std::u16string host = server_->Address();
  host.erase(0, std::u16string_view(u"http://").size());
  EXPECT_EQ(seen.Host, host);
}

// The server the panel posts to comes from the settings, with a default, and
// goes back to them.
TEST_F(ForumCaptions, TheServerAddressIsASetting) {
  TMemIniFile ini(u"");
  frame_->ServerAddressText.clear();
  frame_->LoadSettings(ini);
  EXPECT_EQ(frame_->ServerAddressText, kForumServerDefault);
  ini.WriteString(u"Forum", u"Server", u"http://forum.test:8080");
  frame_->LoadSettings(ini);
  EXPECT_EQ(frame_->ServerAddress(), u"http://forum.test:8080");
  TMemIniFile saved(u"");
  frame_->SaveSettings(saved);
  EXPECT_EQ(saved.ReadString(u"Forum", u"Server", u""), u"http://forum.test:8080");
}

}  // namespace
}  // namespace test
}  // namespace vtq

namespace vtq {
namespace test {
namespace {

TEST_F(ForumCaptions, OnlyWebAndMailAddressesLeaveTheProgram) {
  std::vector<QString> opened;
  frame_->OnOpenAddress = [&](const QString& address) { opened.push_back(address); };
  struct Case {
    const char16_t* address;
    bool mail;
    const char* goes;  // nullptr: not opened
  };
  const Case cases[] = {
      {u"http://example.com/a?b=1", false, "http://example.com/a?b=1"},
      {u"HTTPS://example.com", false, "HTTPS://example.com"},
      {u"ftp://files.example.com/x", false, "ftp://files.example.com/x"},
      {u"bob@example.com", true, "mailto:bob@example.com"},
      {u"MailTo:bob@example.com", true, "MailTo:bob@example.com"},
      {u"file:///etc/passwd", false, nullptr},
      {u"/usr/bin/xterm", false, nullptr},
      {u"javascript:alert(1)", false, nullptr},
      {u"smb://host/share", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.address));
    opened.clear();
    EXPECT_EQ(frame_->OpenMessageAddress(c.address, c.mail), c.goes != nullptr);
    if (c.goes) {
      ASSERT_EQ(opened.size(), 1u);
      EXPECT_EQ(opened[0], QString::fromUtf8(c.goes));
    } else {
      EXPECT_TRUE(opened.empty());
    }
  }
}

TEST_F(ForumCaptions, TheMessageTextColoursAddressesAndHasItsOwnCommands) {
  // The program's clipboard, as the program installs it.
  struct TInstalled {
    TClipboardExt Clipboard;
    TInstalled() { InstallClipboardExt(&Clipboard); }
    ~TInstalled() { InstallClipboardExt(nullptr); }
  } installed;
  LogInToConversation("u", "p");
  EXPECT_EQ(frame_->EditMessage->GetSyntaxParser(), static_cast<TSyntaxParser*>(frame_->SyntaxParserURL.get()));
  EXPECT_EQ(frame_->EditMessage->Undo(), frame_->UndoMessage.get());
  EXPECT_EQ(frame_->EditMessage->TabSize(), 8);
  EXPECT_EQ(frame_->EditMessage->WordWrap(), -1);
  // A posted message is read-only: no cut, no paste.
  frame_->UpdateActions();
  EXPECT_FALSE(frame_->ActionMsgTextCut->isEnabled());
  EXPECT_TRUE(frame_->ActionMsgTextCopy->isEnabled());
  frame_->ActionReplyConversation->trigger();
  QApplication::processEvents();
  ASSERT_FALSE(frame_->EditMessage->ReadOnly());
  frame_->EditMessage->setFocus();
  QTest::keyClicks(frame_->EditMessage, "see http://example.com/a and bob@example.com");
  EXPECT_EQ(frame_->EditMessage->GetText(), u"see http://example.com/a and bob@example.com");
  frame_->UpdateActions();
  EXPECT_TRUE(frame_->ActionMsgTextCut->isEnabled());
  {
    TForumDataRead read;
    EXPECT_EQ(CurrentForumMessage()->Text, u"see http://example.com/a and bob@example.com");
  }
  // Select all and cut: the draft's text goes to the clipboard.
  frame_->ActionMsgTextSelectAll->trigger();
  frame_->ActionMsgTextCut->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("see http://example.com/a and bob@example.com"));
  {
    TForumDataRead read;
    EXPECT_EQ(CurrentForumMessage()->Text, u"");
  }
  frame_->UpdateActions();
  frame_->ActionMsgTextPaste->trigger();
  {
    TForumDataRead read;
    EXPECT_EQ(CurrentForumMessage()->Text, u"see http://example.com/a and bob@example.com");
  }
  // A double click on the address, once it is coloured, opens it.
  std::vector<QString> opened;
  frame_->OnOpenAddress = [&](const QString& address) { opened.push_back(address); };
  frame_->EditMessage->SetText(u"http://example.com/a");
  QWidget* area = frame_->EditMessage->viewport();
  const QPoint onAddress(area->fontMetrics().horizontalAdvance(QStringLiteral("http://ex")), area->fontMetrics().height() / 2 + 2);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        QTest::mouseDClick(area, Qt::LeftButton, {}, onAddress);
        return !opened.empty();
      },
      10000));
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(opened[0], QStringLiteral("http://example.com/a"));
  Grab("message_text");
}

}  // namespace
}  // namespace test
}  // namespace vtq
