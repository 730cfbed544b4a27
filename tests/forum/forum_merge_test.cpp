// Listing and download replies folded into the forum client's tree.
#include <gtest/gtest.h>

#include "forum/forum_client_data.h"
#include "forum/forum_globals.h"
#include "forum_test_support.h"

namespace vtq {
namespace {

using test::AttachmentLines;
using test::ConversationLines;
using test::FillReply;
using test::ListLines;
using test::MessageLines;
using test::Numbers;
using test::Statuses;

// Builds server replies as lines of text, feeds them to the group's merge methods or to a
// conversation's ReadMessages, and compares the resulting numbers, status letters and answers.
// Hold and HoldMessage set up what the client already has; FillReply loads reply_ and has to run
// before each merge, which reads from it. slots_ records the addresses of removed conversations,
// messages and attachments. The user's role outlives a test, so TearDown puts it back to 0.
class ForumMerge : public ::testing::Test {
 protected:
  void SetUp() override { group_.Id = 1; }
  void TearDown() override { ForumUserRole() = 0; }

  // Appends at the end, so callers hold numbers from high to low, the order the merged lists keep.
  // The returned pointer stays good while the group owns the conversation, because moving a
  // unique_ptr does not move its object.
  TForumClientConversation* Hold(int32_t number, char16_t status = 0) {
    auto conversation = std::make_unique<TForumClientConversation>(number, 1);
    conversation->Status = status;
    // The tests depend on this date: a record of 2024-01-02 00:00:00 equals it, and one of
    // 2024-02-01, day 45323, is later.
    conversation->LastPost = 45293.0;  // 2024-01-02
    TForumClientConversation* held = conversation.get();
    group_.Conversations.push_back(std::move(conversation));
    return held;
  }

  static TForumClientMessage* HoldMessage(TForumClientConversation& conversation, int32_t number) {
    auto message = std::make_unique<TForumClientMessage>(number, 1, conversation.Id);
    // Starts without a mark, so an N found after a merge was put there by the merge.
    message->Status = 0;
    TForumClientMessage* held = message.get();
    conversation.Messages.push_back(std::move(message));
    return held;
  }

  void MergeConversations(const std::vector<ConversationLines>& records, TDateTime listTime = 0) {
    FillReply(reply_, ListLines(records));
    group_.MergeConversations(reply_, listTime);
  }

  TForumClientGroup group_;
  TForumDataStrings reply_;
  test::RecordingSlots slots_;
};

TEST_F(ForumMerge, ConversationRecordsGoInByNumberAndUpdateInPlace) {
  Hold(8);
  TForumClientConversation* seven = Hold(7);
  MergeConversations({{9, ""}, {7, "", "2024-01-02 00:00:00", 1, "renamed"}, {3, ""}}, 45300.0);
  // The list runs from high to low: 9 goes in before 8, and 3 after 7.
  EXPECT_EQ(Numbers(group_.Conversations), (std::vector<int32_t>{9, 8, 7, 3}));
  // 7 keeps its 0 although its subject changed, because the record's last post equals the held
  // one. The unknown 9 and 3 are marked N.
  EXPECT_EQ(Statuses(group_.Conversations), u"N00N");
  // The held object itself is updated, so pointers to it survive the merge.
  EXPECT_EQ(group_.Conversations[2].get(), seven);
  EXPECT_EQ(seven->Subject, u"renamed");
  // The listing noted its time with the highest conversation.
  EXPECT_EQ(group_.ConversationRelist.PendingTime, 45300.0);
  EXPECT_EQ(group_.ConversationRelist.PendingMaxId, 9);
}

TEST_F(ForumMerge, DeletedRecordRemovesOnlyAHeldConversation) {
  Hold(8);
  TForumClientConversation* seven = Hold(7);
  TForumClientMessage* message = HoldMessage(*seven, 70);
  CurrentForumConversation() = seven;
  MergeConversations({{7, "d"}, {6, "d"}});
  EXPECT_EQ(Numbers(group_.Conversations), (std::vector<int32_t>{8}));
  // The group no longer owns what seven and message point to. They are compared as addresses here
  // and must not be dereferenced. The deletion of 6, which was not held, is not reported.
  EXPECT_EQ(slots_.Conversations, (std::vector<const void*>{seven}));
  EXPECT_EQ(slots_.Messages, (std::vector<const void*>{message}));
  // Without this reset the current conversation would still point at the removed one.
  EXPECT_EQ(CurrentForumConversation(), nullptr);
}

TEST_F(ForumMerge, LaterLastPostMarksUpdatedOrNew) {
  struct Case {
    char16_t held;
    std::string incomingStatus;
    std::string lastPost;
    char16_t expected;
  };
  const Case cases[] = {
      {0, "", "2024-02-01 00:00:00", u'U'},    // later post over nothing special
      {u'?', "", "2024-02-01 00:00:00", u'N'},  // a placeholder becomes new
      {0, "", "2024-01-02 00:00:00", 0},       // same post: nothing changes
      {u'N', "", "2024-02-01 00:00:00", u'U'},
      {0, "p", "2024-02-01 00:00:00", u'p'},   // the server's own letter wins
  };
  for (const Case& c : cases) {
    // Starts over with a single conversation, so the mark left by one row cannot reach the next.
    group_.Conversations.clear();
    Hold(5, c.held);
    MergeConversations({{5, c.incomingStatus, c.lastPost}});
    EXPECT_EQ(group_.Conversations[0]->Status, c.expected) << "held " << int(c.held) << " at " << c.lastPost;
  }
}

TEST_F(ForumMerge, ArchivedConversationOfUnknownNumberNeedsRoleJ) {
  for (const char16_t role : {u'u', u'm', u'j'}) {
    group_.Conversations.clear();
    ForumUserRole() = role;
    MergeConversations({{4, "a"}});
    EXPECT_EQ(group_.ConversationCount(), role == u'j' ? 1 : 0) << char(role);
    // The same rule holds for messages: archived message 40 names the unheld conversation 12,
    // which comes in for role j only.
    FillReply(reply_, ListLines(std::vector<MessageLines>{{40, 12, "a"}}));
    group_.MergeMessages(reply_, 0, nullptr);
    EXPECT_EQ(group_.FindConversation(12) != nullptr, role == u'j') << char(role);
  }
}

TEST_F(ForumMerge, MessageOfUnknownConversationMakesAPlaceholder) {
  TForumClientConversation* eight = Hold(8);
  // 81 belongs to the held 8, 51 needs a conversation 5 that is not there yet, and 52 is a
  // deletion, which makes no conversation 6.
  FillReply(reply_, ListLines(std::vector<MessageLines>{{81, 8, ""}, {51, 5, ""}, {52, 6, "d"}}));
  // True because 81 went into the conversation passed in.
  EXPECT_TRUE(group_.MergeMessages(reply_, 45300.0, eight));
  EXPECT_EQ(Numbers(group_.Conversations), (std::vector<int32_t>{8, 5}));
  EXPECT_EQ(Statuses(group_.Conversations), u"0?");
  EXPECT_EQ(Statuses(eight->Messages), u"N");
  EXPECT_EQ(group_.HighestMessageId, 81);
  EXPECT_EQ(group_.MessageRelist.PendingMaxId, 81);
  // The conversation's own record turns the placeholder into a new one.
  MergeConversations({{5, ""}});
  EXPECT_EQ(group_.FindConversation(5)->Status, u'N');
  // Message 51, merged while 5 was a placeholder, is still there after 5 got its own record.
  EXPECT_EQ(group_.FindConversation(5)->PostedMessageCount(), 1);
}

TEST_F(ForumMerge, MessagesOfAnotherConversationAnswerFalse) {
  TForumClientConversation* eight = Hold(8);
  Hold(7);
  FillReply(reply_, ListLines(std::vector<MessageLines>{{71, 7, ""}}));
  // 71 belongs to 7, not to the conversation passed in, so the answer is false although the reply
  // was read without error.
  EXPECT_FALSE(group_.MergeMessages(reply_, 0, eight));
  EXPECT_EQ(group_.MessageRelist.PendingMaxId, 0);  // no real list time
}

TEST_F(ForumMerge, AttachmentsOfTheCurrentMessageAnswerTrue) {
  TForumClientConversation* eight = Hold(8);
  TForumClientMessage* current = HoldMessage(*eight, 80);
  HoldMessage(*eight, 79);
  FillReply(reply_, ListLines(std::vector<AttachmentLines>{{803, 8, 80, ""}, {792, 8, 79, ""}, {781, 8, 78, ""}}));
  // 803 belongs to message 80, the one passed in, hence true. 781 names message 78, which is not
  // held, so a placeholder is made for it at its place in the descending list.
  EXPECT_TRUE(group_.MergeAttachments(reply_, 0, current));
  EXPECT_EQ(Numbers(eight->Messages), (std::vector<int32_t>{80, 79, 78}));
  EXPECT_EQ(eight->Messages[2]->Status, u'?');
  for (const auto& message : eight->Messages) {
    // ASSERT leaves the test here on a wrong count, before GetAttachment(0) is called on a message
    // that may have none.
    ASSERT_EQ(message->AttachmentCount(), 1);
    EXPECT_EQ(message->GetAttachment(0)->Status, u'N');
  }
  EXPECT_EQ(group_.HighestAttachmentId, 803);
}

TEST_F(ForumMerge, AttachmentRecordsUpdateAndDelete) {
  TForumClientConversation* eight = Hold(8);
  TForumClientMessage* message = HoldMessage(*eight, 80);
  FillReply(reply_, ListLines(std::vector<AttachmentLines>{{5, 8, 80, ""}, {3, 8, 80, "S"}}));
  EXPECT_FALSE(group_.MergeAttachments(reply_, 0, nullptr));
  // A new attachment becomes "N" only when it came without a letter.
  EXPECT_EQ(Statuses(message->Attachments), u"NS");
  TForumClientAttachment* five = message->GetAttachment(0);
  // Only 5 is held. 4 is unknown and 2 names the unheld message 77, so those two deletions change
  // nothing.
  FillReply(reply_, ListLines(std::vector<AttachmentLines>{{5, 8, 80, "d"}, {4, 8, 80, "d"}, {2, 8, 77, "d"}}));
  group_.MergeAttachments(reply_, 0, nullptr);
  EXPECT_EQ(Numbers(message->Attachments), (std::vector<int32_t>{3}));
  EXPECT_EQ(slots_.Attachments, (std::vector<const void*>{five}));
  EXPECT_EQ(eight->PostedMessageCount(), 1);  // no placeholder for a deleted record
}

TEST_F(ForumMerge, DownloadReplacesTheMessageList) {
  TForumClientConversation* conversation = Hold(8);
  for (int32_t number : {10, 9, 8}) HoldMessage(*conversation, number);
  // Both pointers are taken before the read, because positions shift once 9 is gone.
  TForumClientMessage* nine = conversation->Messages[1].get();
  TForumClientMessage* ten = conversation->Messages[0].get();
  // A download opens with its time and the record count. After the lines of each record come the
  // number of text lines and the text itself; the single line sent here ends up in Text with \r\n
  // after it.
  auto lines = std::vector<std::string>{"2024-03-01 10:00:00", "2"};
  for (const auto& record : {MessageLines{10, 8, ""}, MessageLines{8, 8, ""}}) {
    for (const auto& line : record.Lines()) lines.push_back(line);
    lines.insert(lines.end(), {"1", "text"});
  }
  FillReply(reply_, lines);
  conversation->ReadMessages(reply_);
  EXPECT_EQ(Numbers(conversation->Messages), (std::vector<int32_t>{10, 8}));
  EXPECT_EQ(conversation->Messages[0].get(), ten);
  EXPECT_EQ(ten->Text, u"text\r\n");
  // 9 is missing from the download, so it is removed and reported, while 10 keeps its object.
  EXPECT_EQ(slots_.Messages, (std::vector<const void*>{nine}));
  EXPECT_GT(conversation->DownloadTime, 45000.0);
}

TEST_F(ForumMerge, DownloadWithDeletedRecords) {
  struct Case {
    std::vector<MessageLines> records;
    std::vector<int32_t> expected;
    std::u16string statuses;
  };
  const Case cases[] = {
      {{{10, 8, ""}, {9, 8, "d"}, {8, 8, ""}}, {10, 8}, u"00"},  // a "d" record removes the held 9 only
      // A record out of order drops what it passed; the later 8 comes in again as new.
      {{{10, 8, ""}, {9, 8, ""}, {7, 8, "d"}, {8, 8, ""}}, {10, 9, 8}, u"00N"},
      {{{11, 8, "d"}, {10, 8, ""}, {9, 8, ""}, {8, 8, ""}}, {10, 9, 8}, u"000"},  // "d" for a number not held
      {{}, {}, u""},  // an empty download leaves nothing
  };
  for (const Case& c : cases) {
    TForumClientConversation conversation(8, 1);
    for (int32_t number : {10, 9, 8}) HoldMessage(conversation, number);
    std::vector<std::string> lines{"2024-03-01 10:00:00", std::to_string(c.records.size())};
    for (const auto& record : c.records) {
      for (const auto& line : record.Lines()) lines.push_back(line);
      // A text of zero lines, so the next record follows at once.
      lines.push_back("0");
    }
    FillReply(reply_, lines);
    conversation.ReadMessages(reply_);
    EXPECT_EQ(Numbers(conversation.Messages), c.expected) << c.records.size() << " records";
    EXPECT_EQ(Statuses(conversation.Messages), c.statuses) << c.records.size() << " records";
  }
}

TEST_F(ForumMerge, ShortReplyKeepsWhatWasMergedBeforeTheError) {
  std::vector<std::string> lines = ListLines(std::vector<ConversationLines>{{9, ""}, {7, ""}});
  // The cut falls inside the last record, 7, and leaves 9 whole.
  lines.resize(lines.size() - 3);
  FillReply(reply_, lines);
  EXPECT_THROW(group_.MergeConversations(reply_, 0), EForumError);
  // An error does not undo the merge: 9 was already in when reading 7 failed. Code that catches
  // EForumError has to expect a partly updated group.
  EXPECT_EQ(Numbers(group_.Conversations), (std::vector<int32_t>{9}));
}

TEST_F(ForumMerge, ClearNewMarksOnceClearsOnlyWhenPending) {
  TForumClientConversation* conversation = Hold(8, u'U');
  TForumClientMessage* message = HoldMessage(*conversation, 80);
  message->Status = u'N';
  auto attachment = std::make_unique<TForumClientAttachment>();
  attachment->Status = u'N';
  message->Attachments.push_back(std::move(attachment));
  // Without the pending flag the call leaves the marks alone.
  group_.ClearNewMarksOnce();
  EXPECT_EQ(conversation->Status, u'U');
  // The flag allows one clearing: the next call resets it and sets the conversation, its message
  // and the attachment to 0, the U as well as the N.
  group_.ClearMarksPending = true;
  group_.ClearNewMarksOnce();
  EXPECT_FALSE(group_.ClearMarksPending);
  EXPECT_EQ(conversation->Status, 0);
  EXPECT_EQ(message->Status, 0);
  EXPECT_EQ(message->GetAttachment(0)->Status, 0);
}

}  // namespace
}  // namespace vtq
