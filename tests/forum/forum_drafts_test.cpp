// Drafts: new conversations, messages and attachments before the server has
// them, edits of posted messages, and their moves into the posted lists.
#include <gtest/gtest.h>

#include "forum/forum_client_data.h"
#include "forum/forum_display.h"
#include "forum/forum_globals.h"
#include "forum_test_support.h"

namespace vtq {
namespace {

using test::Numbers;
using test::Statuses;

// Works on a group, its conversations and their messages in memory, with no server behind them.
// Posted and Attach build what the server would already have, the calls under test make drafts,
// and a test plays the server's answer by giving a draft its number before it calls MessagePosted,
// AttachmentPosted, ConversationPosted or ReplaceMessage. The checks then follow the move into the
// posted lists, the status and count of the conversation, the global current items, and the
// released objects that slots_ records by address.
class ForumDrafts : public ::testing::Test {
 protected:
  void SetUp() override {
    user_.Name = u"Writer";
    user_.ProductVersion = 450;
    ForumUser() = &user_;
    group_.Id = 3;
  }
  // The globals point to the fixture's user and to items inside its group, so they are cleared
  // before those members are destroyed.
  void TearDown() override {
    ForumUser() = nullptr;
    CurrentForumConversation() = nullptr;
    CurrentForumMessage() = nullptr;
    CurrentForumAttachment() = nullptr;
  }

  // Message numbers have to be passed from highest to lowest, the order the lists keep, because
  // they are appended as given. The same holds for successive calls, whose conversations are
  // appended to the group.
  TForumClientConversation& Posted(int32_t number, std::vector<int32_t> messages) {
    auto conversation = std::make_unique<TForumClientConversation>(number, 3);
    conversation->Status = 0;
    // Set by hand, since adding to Messages directly does not count them.
    conversation->MessageCount = static_cast<int32_t>(messages.size());
    // A fixed date, so that a test can tell whether a new draft has changed it.
    conversation->Started = 45000;
    for (int32_t id : messages) {
      auto message = std::make_unique<TForumClientMessage>(id, 3, number);
      message->Status = 0;
      conversation->Messages.push_back(std::move(message));
    }
    group_.Conversations.push_back(std::move(conversation));
    // The reference survives further calls: the list holds pointers, and growing it doesn't move
    // the conversation.
    return *group_.Conversations.back();
  }

  // The message owns the attachment; the pointer returned is only borrowed.
  static TForumClientAttachment* Attach(TForumClientMessage& message, int32_t number) {
    auto attachment = std::make_unique<TForumClientAttachment>();
    attachment->Id = number;
    message.Attachments.push_back(std::move(attachment));
    return message.Attachments.back().get();
  }

  TForumClientUser user_;
  TForumClientGroup group_;
  test::RecordingSlots slots_;
};

TEST_F(ForumDrafts, NewMessageInAConversationWithMessagesMakesItR) {
  TForumClientConversation& conversation = Posted(8, {81, 80});
  TForumClientMessage* message = conversation.NewMessage();
  // A draft beside posted messages gives the conversation 'R', while a conversation that is itself
  // new has 'E'.
  EXPECT_EQ(conversation.Status, u'R');
  // The draft counts at once: two posted messages and one unsent.
  EXPECT_EQ(conversation.MessageCount, 3);
  EXPECT_EQ(CurrentForumMessage(), message);
  EXPECT_EQ(message->Status, u'E');
  EXPECT_EQ(message->Author, u"Writer");
  EXPECT_TRUE(message->Mine);
  EXPECT_TRUE(message->HasText);
  EXPECT_EQ(message->ProductVersion, 450);
  EXPECT_EQ(message->ConversationId, 8);
  EXPECT_EQ(conversation.Started, 45000);  // kept: the conversation had started
  EXPECT_TRUE(conversation.IsNewMessage(message));
}

TEST_F(ForumDrafts, DraftsAreDatedByTheServersClock) {
  TForumClientConversation& conversation = Posted(8, {80});
  ForumServerTimeOffset() = 1.0 / 24;  // the local clock runs an hour ahead
  TForumClientMessage* message = conversation.NewMessage();
  TForumClientMessage* edit = conversation.BeginEdit(conversation.GetMessage(0));
  const TDateTime now = ForumLocalNow();
  // Put back to 0 as soon as the drafts are made, so that a failing check can't leave the offset
  // to other tests.
  ForumServerTimeOffset() = 0;
  for (const TForumClientMessage* draft : {message, edit}) {
    // Dates are counted in days, so 1.0 / 24 is the hour of offset and 1.0 / 1440 allows one
    // minute for the time the calls take.
    EXPECT_NEAR(draft->Posted, now - 1.0 / 24, 1.0 / 1440);
    // The display needs the same offset to undo the shift; without it a draft made just now would
    // look an hour old.
    ForumServerTimeOffset() = 1.0 / 24;
    EXPECT_EQ(RelativeTimeText(now, draft->Posted), u"这一分钟");
    ForumServerTimeOffset() = 0;
  }
}

TEST_F(ForumDrafts, NewConversationStartsWithItsFirstMessage) {
  TForumClientConversation* conversation = group_.NewConversation();
  EXPECT_EQ(CurrentForumConversation(), conversation);
  EXPECT_TRUE(group_.IsNewConversation(conversation));
  EXPECT_EQ(conversation->Status, u'E');
  EXPECT_EQ(conversation->MessageCount, 1);
  ASSERT_EQ(conversation->NewMessageCount(), 1);
  // Just a lower bound, to show that a real date was set.
  EXPECT_GT(conversation->Started, 40000);
  EXPECT_EQ(conversation->LastPost, conversation->Started);
  // The three times are compared exactly, so they must come from one reading of the clock.
  EXPECT_EQ(conversation->GetNewMessage(0)->Posted, conversation->Started);
}

TEST_F(ForumDrafts, EditingMovesAttachmentsToTheCopyAndDiscardGivesThemBack) {
  TForumClientConversation& conversation = Posted(8, {81, 80});
  TForumClientMessage* original = conversation.GetMessage(0);
  original->Text = u"old\r\n";
  original->HasText = true;
  TForumClientAttachment* attachment = Attach(*original, 5);
  TForumClientMessage* copy = conversation.BeginEdit(original);
  EXPECT_EQ(copy->Id, 81);
  EXPECT_EQ(copy->Status, u'E');
  EXPECT_EQ(copy->Text, u"old\r\n");
  // The attachments are moved, not copied: the original has none during the edit, and the copy
  // holds the very same object.
  EXPECT_EQ(original->AttachmentCount(), 0);
  ASSERT_EQ(copy->AttachmentCount(), 1);
  EXPECT_EQ(copy->GetAttachment(0), attachment);
  conversation.DiscardNewMessage(copy);
  ASSERT_EQ(original->AttachmentCount(), 1);
  EXPECT_EQ(original->GetAttachment(0), attachment);
  EXPECT_EQ(conversation.MessageCount, 2);  // an edited copy did not count
  EXPECT_EQ(conversation.NewMessageCount(), 0);
  EXPECT_EQ(conversation.Status, 0);
  // The copy is destroyed by now, so its address may be compared but not followed.
  EXPECT_EQ(slots_.Messages, (std::vector<const void*>{copy}));
  EXPECT_TRUE(slots_.Attachments.empty());  // the given-back attachment lives on
}

TEST_F(ForumDrafts, DiscardingANewMessageLowersTheCount) {
  TForumClientConversation& conversation = Posted(8, {80});
  TForumClientMessage* first = conversation.NewMessage();
  TForumClientMessage* second = conversation.NewMessage();
  Attach(*second, 0);
  EXPECT_EQ(conversation.MessageCount, 3);
  conversation.DiscardNewMessage(second);
  EXPECT_EQ(conversation.MessageCount, 2);
  EXPECT_EQ(conversation.Status, u'R');  // the first draft is still there
  EXPECT_EQ(slots_.Attachments.size(), 1u);
  // The current message becomes null and does not fall back to the first draft.
  EXPECT_EQ(CurrentForumMessage(), nullptr);  // the discarded draft was the current message
  conversation.DiscardNewMessage(first);
  EXPECT_EQ(conversation.MessageCount, 1);
  EXPECT_EQ(conversation.Status, 0);
}

TEST_F(ForumDrafts, PostedItemsGoIntoTheirListsInNumberOrder) {
  TForumClientConversation& conversation = Posted(8, {90, 70});
  TForumClientMessage* a = conversation.NewMessage();
  TForumClientMessage* b = conversation.NewMessage();
  // Stands for the number the server assigns. It has to be set before MessagePosted, which places
  // the message by it: 80 goes between 90 and 70.
  a->Id = 80;
  conversation.MessagePosted(a);
  EXPECT_EQ(Numbers(conversation.Messages), (std::vector<int32_t>{90, 80, 70}));
  EXPECT_EQ(a->Status, 0);
  EXPECT_EQ(conversation.Status, u'R');  // b is still a draft
  // Higher than all the others, so this one goes to the front.
  b->Id = 95;
  conversation.MessagePosted(b);
  EXPECT_EQ(Numbers(conversation.Messages), (std::vector<int32_t>{95, 90, 80, 70}));
  EXPECT_EQ(conversation.Status, 0);

  TForumClientAttachment* first = b->NewAttachment();
  TForumClientAttachment* second = b->NewAttachment();
  EXPECT_EQ(CurrentForumAttachment(), second);
  // Taken from the message when the attachment is made, which is why b needed its number first.
  EXPECT_EQ(first->MessageId, 95);
  second->Id = 7;
  first->Id = 6;
  // The lower number is posted first and the higher second, yet the list ends as 7, 6: the place
  // depends on the number and not on the order of posting.
  b->AttachmentPosted(first);
  b->AttachmentPosted(second);
  EXPECT_EQ(Numbers(b->Attachments), (std::vector<int32_t>{7, 6}));
  EXPECT_EQ(Statuses(b->Attachments), u"00");
  EXPECT_EQ(b->NewAttachmentCount(), 0);
}

TEST_F(ForumDrafts, ConversationPostedMovesTheConversationAndItsMessage) {
  Posted(9, {91});
  Posted(5, {51});
  TForumClientConversation* conversation = group_.NewConversation();
  TForumClientMessage* message = conversation->GetNewMessage(0);
  conversation->Id = 7;
  message->Id = 71;
  // One call moves both: the conversation goes between 9 and 5, and its message into the
  // conversation's posted list.
  group_.ConversationPosted(conversation, message);
  EXPECT_EQ(Numbers(group_.Conversations), (std::vector<int32_t>{9, 7, 5}));
  EXPECT_EQ(group_.NewConversationCount(), 0);
  EXPECT_EQ(Numbers(conversation->Messages), (std::vector<int32_t>{71}));
  EXPECT_EQ(conversation->Status, 0);
}

TEST_F(ForumDrafts, ReplaceMessageDropsTheOldNumber) {
  TForumClientConversation& conversation = Posted(8, {90, 80, 70});
  TForumClientMessage* old = conversation.GetMessage(1);
  TForumClientMessage* copy = conversation.BeginEdit(old);
  // The copy started with the original's number 80 and gets a new one here, so ReplaceMessage has
  // to be told which number to remove.
  copy->Id = 95;
  conversation.ReplaceMessage(copy, 80);
  EXPECT_EQ(Numbers(conversation.Messages), (std::vector<int32_t>{95, 90, 70}));
  // The replaced original is released, not the copy, which has taken its place in the
  // conversation.
  EXPECT_EQ(slots_.Messages, (std::vector<const void*>{old}));
}

TEST_F(ForumDrafts, EveryRemovalReleasesFirst) {
  TForumClientConversation& conversation = Posted(8, {80});
  TForumClientMessage* message = conversation.GetMessage(0);
  TForumClientAttachment* posted = Attach(*message, 4);
  TForumClientAttachment* unsent = message->NewAttachment();
  TForumAttachmentList toOpen;
  toOpen.Add(posted);
  // The list borrows the attachment and the global borrows the list, a local, so the global is
  // cleared again right after the removal.
  ForumAttachmentsToOpen() = &toOpen;
  CurrentForumMessage() = message;
  // NewAttachment had made the unsent attachment current; the posted one is chosen here, so that
  // its release has to clear the global.
  CurrentForumAttachment() = posted;
  // Destroys the conversation with all it holds: `conversation`, `message`, `posted` and `unsent`
  // serve only as addresses afterwards.
  group_.RemoveConversation(&conversation);
  ForumAttachmentsToOpen() = nullptr;
  EXPECT_EQ(group_.ConversationCount(), 0);
  // Unsent attachments are released before posted ones.
  EXPECT_EQ(slots_.Attachments, (std::vector<const void*>{unsent, posted}));
  EXPECT_EQ(slots_.Messages, (std::vector<const void*>{message}));
  EXPECT_EQ(slots_.Conversations.size(), 1u);
  EXPECT_EQ(toOpen.Count(), 0);
  EXPECT_EQ(CurrentForumMessage(), nullptr);
  EXPECT_EQ(CurrentForumAttachment(), nullptr);
}

TEST_F(ForumDrafts, MarksReachEveryItemBelow) {
  TForumClientConversation& conversation = Posted(8, {80, 79});
  Attach(*conversation.GetMessage(0), 3);
  conversation.MarkArchived();
  EXPECT_EQ(conversation.Status, u'a');
  EXPECT_EQ(Statuses(conversation.Messages), u"aa");
  EXPECT_EQ(conversation.GetMessage(0)->GetAttachment(0)->Status, u'a');
  // Marking as deleted replaces the archived mark set above.
  conversation.MarkDeleted();
  EXPECT_EQ(Statuses(conversation.Messages), u"dd");
  conversation.LastPost = 46000;
  conversation.MarkDeletedUpToDate();
  EXPECT_TRUE(conversation.IsUpToDate());
}

TEST_F(ForumDrafts, FilterMatchesDraftsAndLowerCasedTexts) {
  TForumClientConversation& conversation = Posted(8, {80});
  conversation.Subject = u"Regex Question";
  TForumClientMessage* message = conversation.GetMessage(0);
  // The capital lies outside Latin-1 and its small letter inside it, so lowering ASCII alone, or
  // Latin-1 alone, would miss the match.
  message->Author = u"Ÿvonne";
  message->Summary = u"Lookbehind";
  message->Text = u"Body TEXT";
  struct Case {
    const char16_t* filter;
    char16_t status;
    bool message, subject, conversation;
  };
  // The filters are in lower case, because the texts are lowered before comparing. A conversation
  // matches through its subject or a message, so "question" finds it although the message doesn't
  // match. With 'E' or 'R' everything matches, which keeps unsent work visible under a filter; 'N'
  // has no such effect.
  const Case cases[] = {
      {u"question", 0, false, true, true},   {u"lookbehind", 0, true, false, true},
      {u"ÿvonne", 0, true, false, true},     {u"body text", 0, true, false, true},
      {u"absent", 0, false, false, false},   {u"absent", u'E', true, true, true},
      {u"absent", u'R', true, true, true},   {u"absent", u'N', false, false, false},
  };
  for (const Case& c : cases) {
    message->Status = c.status;
    conversation.Status = c.status;
    EXPECT_EQ(message->Matches(c.filter), c.message) << char(c.status);
    EXPECT_EQ(conversation.SubjectMatches(c.filter), c.subject) << char(c.status);
    EXPECT_EQ(conversation.Matches(c.filter), c.conversation) << char(c.status);
  }
}

TEST_F(ForumDrafts, TopicSearchSkipsLastingStatusesAndIgnoresAsciiCase) {
  // Stands before the live conversation and has the same topic, so a search that didn't skip
  // archived ones would stop here.
  TForumClientConversation& archived = Posted(9, {});
  archived.Topic = u"Lookahead";
  archived.Status = u'a';
  TForumClientConversation& live = Posted(4, {});
  live.Topic = u"lookAHEAD";
  EXPECT_EQ(group_.FindConversationByTopic(u"LOOKAHEAD"), &live);
  EXPECT_EQ(group_.FindConversationByTopic(u"other"), nullptr);
  // The search by number has no such rule and still finds the archived conversation.
  EXPECT_EQ(group_.FindConversation(9), &archived);
}

TEST_F(ForumDrafts, OthersMessagesAndMineCount) {
  TForumClientConversation& conversation = Posted(8, {83, 82, 81});
  conversation.GetMessage(0)->Mine = true;
  conversation.GetMessage(1)->Mine = true;
  conversation.GetMessage(1)->Status = u'd';
  // Messages 83 and 82 are both the user's, but 82 is deleted and no longer counts.
  EXPECT_EQ(conversation.MineCount(), 1);
  EXPECT_TRUE(conversation.HasOthersMessages());
  // Message 81 was the only one by somebody else; once deleted, it counts for nobody.
  conversation.GetMessage(2)->Status = u'd';
  EXPECT_FALSE(conversation.HasOthersMessages());
}

}  // namespace
}  // namespace vtq
