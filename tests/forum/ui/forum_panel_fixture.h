/*
 * Runs the real forum panel against a scripted server, with overrides standing in for the user's
 * answers to dialogs. One server serves a whole suite, while each test gets a new panel whose
 * store folder is named after the test. Scripts map commands to replies, which the record helpers
 * build as flat lists of fields. Results reach the panel through queued calls, so a test has to
 * keep the event loop turning, as QTest::qWaitFor does, before it checks them. Login and group
 * state lives outside the panel, so TearDown puts it back.
 */
#pragma once
// The forum panel's tests: the panel with its login dialog answered and its
// boxes recorded, logged on to the fake forum server of the thread tests,
// with helpers for the server's reply lines.
#include <gtest/gtest.h>

#include <QApplication>
#include "editor/controls/editor_control_qt.h"
#include <QTest>
#include <QTreeWidget>
#include <filesystem>

#include "../forum_thread_fixture.h"
#include "forum/forum_database.h"
#include "forum/ui/frame_forum_uni.h"
#include "platform/threads.h"
#include "support/qt_application.h"

namespace vtq {
namespace test {


// The panel with the login dialog answered and the boxes recorded.
class TTestForumFrame : public TFrameForumDXUni {
 public:
  // True counts as a confirmed dialog, so the log-on goes on with the user data that NewFrame
  // filled in.
  bool ExecuteLoginDialog() override {
    ++LoginDialogs;
    return true;
  }
  int LoginDialogs = 0;
  int AskMetaTopic(const std::u16string& Subject) override {
    MetaQuestions.push_back(Subject);
    return MetaAnswer;
  }
  std::vector<std::u16string> MetaQuestions;
  // 2 starts no conversation; the link tests also use 5 for a draft without a topic and 1 for one
  // that takes over the link's topic and subject.
  int MetaAnswer = 2;
};

inline const std::string kTime = "2025-01-01 12:00:00";

// Puts the record count between the head and the records' fields, all in one flat list: five head
// fields and two conversation records of nine fields give 5 + 1 + 18 = 24 entries.
inline std::vector<std::string> Lines(std::vector<std::string> head, const std::vector<std::vector<std::string>>& records) {
  head.push_back(std::to_string(records.size()));
  for (const auto& record : records) head.insert(head.end(), record.begin(), record.end());
  return head;
}

inline std::vector<std::string> ConversationRecord(int id, const std::string& subject, const std::string& lastPost) {
  return {std::to_string(id), "1000", "", subject, "", "2024-12-01 00:00:00", lastPost, "2", ""};
}
// The flag changes the author and the field after it together; "Tester" is the name NewFrame gives
// the user.
inline std::vector<std::string> MessageRecord(int id, int conversation, const std::string& summary, const std::string& posted,
                                              bool mine = false) {
  return {std::to_string(id), "1000", std::to_string(conversation), mine ? "Tester" : "Ann", mine ? "1" : "0", "450",
          posted, posted, summary, "0", ""};
}
inline std::vector<std::string> AttachmentRecord(int id, int conversation, int message, const std::string& name) {
  return {std::to_string(id), "1000", std::to_string(conversation), std::to_string(message), "", name, "5", "0", "1", "", ""};
}

// Has the same fields that Lines gives for no records. Scripts place it after a filled list so
// that a later request brings no further records.
inline std::string EmptyList(const std::string& command) { return Reply({"2", command, "0", "-1", kTime, "0"}); }

inline QString Text(QTreeWidgetItem* item, int column = 0) { return item ? item->text(column) : QString(); }

class ForumPanelTest : public QtApplicationTest {
 protected:
  static void SetUpTestSuite() {
    QtApplicationTest::SetUpTestSuite();
    server_ = new FakeForumServer();
    // The wakeup only queues CheckSynchronize to the application's thread, where it runs once the
    // event loop turns.
    SetSynchronizeWakeup([] {
      if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { CheckSynchronize(); }, Qt::QueuedConnection);
    });
  }
  static void TearDownTestSuite() {
    SetSynchronizeWakeup(nullptr);
    delete server_;
    server_ = nullptr;
    QtApplicationTest::TearDownTestSuite();
  }

  void SetUp() override {
    ASSERT_NE(server_->Port(), 0);
    server_->Reset();
    ForumRetryPause() = 50;
    NewFrame("");
  }
  // A new panel with a fresh store of its own (the previous panel goes first).
  void NewFrame(const std::string& suffix) {
    frame_.reset();
    ForumGroupsListed() = false;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->name()) + suffix;
    // The backslash form and the slash path below name one folder: test "A" with suffix "2" uses
    // Panel\A2 under config.
    store_folder_ = u"Panel\\" + Utf8ToUtf16(name);
    std::filesystem::remove_all(kForumTestRoot + "/config/Panel/" + name);
    frame_ = std::make_unique<TTestForumFrame>();
    frame_->StoreFolder = store_folder_;
    frame_->ServerAddressText = server_->Address();
    frame_->User().Name = u"Tester";
    frame_->User().Product = u"vtq";
    frame_->User().ProductVersion = 450;
    frame_->OnShowBox = [this](TForumBox, const std::u16string& text) { boxes_.push_back(text); };
    frame_->resize(900, 600);
    frame_->show();
  }
  void TearDown() override {
    // The panel's box callback writes to boxes_, which is declared after frame_ and so would be
    // destroyed first; resetting here ends the panel while boxes_ still exists.
    frame_.reset();
    ForumGroupsListed() = false;
    ForumUserRole() = 0;
    ForumServerTimeOffset() = 0;
    ForumRetryPause() = kForumRetryPause;
  }

  static bool LoggedIn() {
    std::lock_guard lock(ForumLoginLock());
    return CurrentForumLogin() != nullptr;
  }
  void LogIn() {
    frame_->ActionLoginExecute();
    ASSERT_TRUE(QTest::qWaitFor([] { return LoggedIn(); }, 20000));
  }
  // Logs on with the role letter to group 1000 (its status letter as given)
  // holding conversation 25 with the user's message 7 (attachment 3) and
  // Ann's message 8 (attachment 4); posts and deletions are held by the server.
  void LogInToConversation(const std::string& role, const std::string& groupStatus) {
    server_->Reset();
    // Shared by the eight commands at the end of the script, so what a test sends stays under way
    // and its pending state can be checked.
    const std::string held = HeldUntil("never", Reply({"2", "NONE"}));
    server_->Script(
        {{"LOGIN", {Reply({"2", "LOGIN", "12", kTime, role})}},
         {"LISTGROUPS", {Reply({"2", "LISTGROUPS", "1", "1000", "Vantorique help", groupStatus})}},
         {"LISTCONVERSATIONS", {Reply(Lines({"2", "LISTCONVERSATIONS", "0", "-1", kTime},
                                            {ConversationRecord(25, "Topic", "1899-12-30 00:00:00")})),
                                EmptyList("LISTCONVERSATIONS")}},
         {"LISTMESSAGES", {Reply(Lines({"2", "LISTMESSAGES", "0", "-1", kTime},
                                       {MessageRecord(7, 25, "Mine", "2024-12-19 00:00:00", true),
                                        MessageRecord(8, 25, "Theirs", "2024-12-20 00:00:00")})),
                           EmptyList("LISTMESSAGES")}},
         {"LISTATTACHMENTS", {Reply(Lines({"2", "LISTATTACHMENTS", "0", "-1", kTime},
                                          {AttachmentRecord(3, 25, 7, "mine.txt"), AttachmentRecord(4, 25, 8, "theirs.txt")})),
                              EmptyList("LISTATTACHMENTS")}},
         {"POSTMESSAGE", {held}}, {"POSTCONVERSATION", {held}}, {"POSTATTACHMENT", {held}},
         {"DELETECONVERSATION", {held}}, {"DELETEMESSAGE", {held}}, {"DELETEATTACHMENT", {held}},
         {"ARCHIVECONVERSATIONS", {held}}, {"DOWNLOADATTACHMENT", {held}},
         // The server counts the answers again only when the script's text changes.
         {"UNUSED" + std::to_string(++scripts_), {}}});
    LogIn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame_->ListMessages->topLevelItemCount() == 2; }, 20000));
    // The reply holds an attachment for either message, but the list shows just those of the
    // current one, hence one row.
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame_->ListAttachments->topLevelItemCount() == 1; }, 20000));
  }
  // Selects the message with the number (mouse click on its row).
  void ClickMessage(int32_t id) {
    QTreeWidget* list = frame_->ListMessages;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      if (TFrameForumUni::MessageOf(list->topLevelItem(i))->Id != id) continue;
      // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to
      // the list widget.
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(i)).center());
      return;
    }
    ADD_FAILURE() << "no message " << id;
  }
  static bool SlotHolds(int slot) { return !SlotEmpty(slot); }
  void Grab(const char* name) { frame_->grab().save(QString::fromLatin1("/tmp/vtq_forum_%1.png").arg(name)); }

  static inline FakeForumServer* server_ = nullptr;
  std::unique_ptr<TTestForumFrame> frame_;
  std::u16string store_folder_;
  std::vector<std::u16string> boxes_;
  // Static, so it grows across the tests of a run: the scripts get UNUSED1, UNUSED2 and so on, and
  // their texts differ.
  static inline int scripts_ = 0;
};

}  // namespace test
}  // namespace vtq
