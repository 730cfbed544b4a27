// The forum panel's links against the fake forum server: view links select
// once the list threads are idle, meta links ask before a conversation is
// started, and the list keys copy links and references.
#include <QClipboard>

#include "forum/forum_thread_locks.h"
#include "forum_panel_fixture.h"

namespace vtq {
namespace {

using namespace test;

class ForumLinksPanel : public ForumPanelTest {
 protected:
  // Conversation 30 ("Later", the latest reply) beside 25, optionally about a topic.
  void AddConversation(int32_t id, const std::u16string& topic = u"") {
    {
      TForumDataWrite write;
      auto conversation = std::make_unique<TForumClientConversation>(id, 1000);
      conversation->Status = 0;
      conversation->Subject = u"Later";
      conversation->Topic = topic;
      conversation->Started = conversation->LastPost = conversation->DownloadTime = 45000;
      CurrentForumGroup()->Conversations.insert(CurrentForumGroup()->Conversations.begin(), std::move(conversation));
    }
    frame_->RefreshConversations(false);
  }
  int32_t CurrentConversationId() {
    return CurrentForumConversation() ? CurrentForumConversation()->Id : -1;
  }
  bool WaitForConversation(int32_t id) {
    return QTest::qWaitFor([&] { return CurrentConversationId() == id; }, 20000);
  }
};

TEST_F(ForumLinksPanel, ViewLinksSelectTheirConversationAndMessage) {
  LogInToConversation("u", "p");
  AddConversation(30);
  ASSERT_EQ(CurrentConversationId(), 25);
  frame_->OpenForumLink(u"view/1000");  // a group alone is never navigated to
  EXPECT_FALSE(frame_->ForumLinkWaiting());
  frame_->OpenForumLink(u"view/1000/30");
  ASSERT_TRUE(WaitForConversation(30));
  EXPECT_EQ(frame_->ConversationOf(frame_->ListConversations->currentItem())->Id, 30);
  frame_->OpenForumLink(u"VIEW/1000/25/8");
  ASSERT_TRUE(WaitForConversation(25));
  ASSERT_TRUE(QTest::qWaitFor([] { return CurrentForumMessage() && CurrentForumMessage()->Id == 8; }, 20000));
  EXPECT_EQ(frame_->MessageOf(frame_->ListMessages->currentItem())->Id, 8);
  // A conversation that is not there drops the link.
  frame_->OpenForumLink(u"view/1000/99");
  ASSERT_TRUE(QTest::qWaitFor([&] { return frame_->ForumLink.GroupId == 0; }, 20000));
  EXPECT_EQ(CurrentConversationId(), 25);
  EXPECT_TRUE(frame_->MetaQuestions.empty());
}

TEST_F(ForumLinksPanel, MetaLinksAskThenStartAConversation) {
  LogInToConversation("u", "p");
  struct Case {
    int answer;
    bool made;
    std::u16string topic, subject;
  };
  for (const Case& c : {Case{2, false, u"", u""}, Case{5, true, u"", u""}, Case{1, true, u"k", u"a b"}}) {
    SCOPED_TRACE(c.answer);
    frame_->MetaQuestions.clear();
    frame_->MetaAnswer = c.answer;
    frame_->OpenForumLink(u"meta/1000/k/a+b");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame_->MetaQuestions.empty(); }, 20000));
    EXPECT_EQ(frame_->MetaQuestions, (std::vector<std::u16string>{u"a b"}));
    TForumDataRead read;
    ASSERT_EQ(CurrentForumGroup()->NewConversationCount(), c.made ? 1 : 0);
    if (!c.made) continue;
    TForumClientConversation* draft = CurrentForumGroup()->GetNewConversation(0);
    EXPECT_EQ(CurrentForumConversation(), draft);
    EXPECT_EQ(draft->Topic, c.topic);
    EXPECT_EQ(draft->Subject, c.subject);
    CurrentForumGroup()->RemoveNewConversation(draft);
  }
  // Once a conversation about the topic is listed, the link selects it without asking.
  frame_->RefreshConversations(false);
  AddConversation(40, u"K");
  frame_->MetaQuestions.clear();
  frame_->OpenForumLink(u"meta/1000/k/a+b");
  ASSERT_TRUE(WaitForConversation(40));
  EXPECT_TRUE(frame_->MetaQuestions.empty());
}

TEST_F(ForumLinksPanel, ListKeysCopyLinksAndReferences) {
  QApplication::clipboard()->setText(QStringLiteral("before"));
  // Before the first log-on nothing is copied.
  QTest::keyClick(frame_->ListConversations, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
  LogInToConversation("u", "p");
  ClickMessage(8);
  struct Case {
    QTreeWidget* list;
    Qt::KeyboardModifiers modifiers;
    QString text;
  };
  const Case cases[] = {
      {frame_->ListConversations, Qt::ControlModifier, "vantorique:forum/view/1000/25"},
      {frame_->ListConversations, Qt::ControlModifier | Qt::ShiftModifier, "Topic (25)"},
      {frame_->ListMessages, Qt::ControlModifier, "vantorique:forum/view/1000/25/8"},
      {frame_->ListMessages, Qt::ControlModifier | Qt::AltModifier, "before"},  // not one of the keys
  };
  for (const Case& c : cases) {
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(c.list, Qt::Key_C, c.modifiers);
    EXPECT_EQ(QApplication::clipboard()->text(), c.text);
  }
}

}  // namespace
}  // namespace vtq
