// What the worker threads send for each command and what the replies change.
#include <gtest/gtest.h>

#include "forum_thread_fixture.h"
#include "platform/date_time.h"

namespace vtq {
namespace {

using test::Concat;
using test::Head;
using test::Reply;
using test::SlotEmpty;
using test::SlotState;
using test::WaitUntil;

// Runs real worker threads against the scripted fake server and checks both directions of the
// traffic. A test scripts the replies, creates a thread in its slot, and waits with WaitUntil,
// which also runs the calls queued for the main thread. It then compares the recorded request
// lines and reads the changed data under the data lock. Seeing a request does not mean its reply
// has been worked through, so tests that check the results also wait for an idle state or an empty
// slot. Logged-in requests begin with the lines built by Head.
class ForumRequests : public test::ForumThreads {};

TEST_F(ForumRequests, LoginSendsTheUserAndStartsTheWork) {
  // The reply's 12 becomes the login number and m the user's role. LISTGROUPS is scripted too,
  // because a finished login starts that listing.
  server_.Script({{"LOGIN", {Reply({"2", "LOGIN", "12", "2025-02-03 04:05:06", "m"})}},
                  {"LISTGROUPS", {Reply({"2", "LISTGROUPS", "0"})}}});
  MakeThread<TForumThreadLogin>();
  // MakeThread fills the slot before it returns, so an empty slot here means that the thread has
  // finished, not that it has yet to start.
  ASSERT_TRUE(WaitUntil([] { return SlotEmpty(fslLogin); }));
  const auto logins = server_.RequestsOf("LOGIN");
  ASSERT_EQ(logins.size(), 1u);
  // There is no login number or time to send yet, so the user's data from the fixture follows the
  // command directly.
  EXPECT_EQ(logins[0], (std::vector<std::string>{"2", "LOGIN", "5", "Tester", "t@example.com", "c", "", "vtq", "450",
                                                 "0"}));
  ASSERT_TRUE(LoggedIn());
  EXPECT_EQ(CurrentForumLogin()->LoginId, 12);
  EXPECT_EQ(ForumUserRole().load(), u'm');
  // The listing belongs to another thread and may still be under way when the login slot empties,
  // so it gets a wait of its own.
  EXPECT_TRUE(WaitUntil([this] { return RequestCount("LISTGROUPS") == 1; }));
  EXPECT_TRUE(WaitUntil([] { return ForumGroupsListed().load(); }));
  EXPECT_GE(panel_.Count(kForumMsgGroups), 1);
  // The list threads were made for slots 2 to 4.
  std::lock_guard lock(ForumThreadSlotsLock());
  for (int slot : {fslListConversations, fslListMessages, fslListAttachments})
    EXPECT_NE(ForumThreadSlots()[slot], nullptr) << slot;
}

TEST_F(ForumRequests, ListGroupsAllIsAnsweredListGroups) {
  panel_.AllGroupsOn = true;
  AddGroup(1);
  AddGroup(2);
  LogIn();
  // The answer names LISTGROUPS although LISTGROUPSALL was sent, and must be accepted all the
  // same. After the count of 2 come number, name and status for each group.
  server_.Script({{"LISTGROUPSALL", {Reply({"2", "LISTGROUPS", "2", "2", "Two", "p", "5", "Five", ""})}}});
  MakeThread<TForumThreadListGroups>();
  ASSERT_TRUE(WaitUntil([] { return SlotEmpty(fslListGroups); }));
  EXPECT_EQ(server_.RequestsOf("LISTGROUPSALL"), (std::vector<std::vector<std::string>>{Head("LISTGROUPSALL")}));
  // Group 1 is kept, group 2 is updated in place and group 5 is added, which makes three.
  ASSERT_EQ(database_->GroupCount(), 3);
  // Group 1 is absent from the reply: it is marked h instead of being removed.
  EXPECT_EQ(database_->GetGroup(0)->Status, u'h');
  EXPECT_EQ(database_->GetGroup(1)->Name, u"Two");
  EXPECT_EQ(database_->FindGroup(5)->Name, u"Five");
  EXPECT_TRUE(ForumGroupsListed().load());
  EXPECT_EQ(panel_.Count(kForumMsgGroups), 1);
}

TEST_F(ForumRequests, ListAndRelistRequests) {
  TForumClientGroup* group = AddGroup(3, {9});
  // Conversation 9 is known already, so the open range starts at 10.
  group->ConversationRanges.push_back(std::make_unique<TForumClientRange>(10, kForumOpenRangeEnd));
  LogIn();
  server_.Script({{"LISTCONVERSATIONS", {Reply({"2", "LISTCONVERSATIONS", "0", "-1", "2025-01-01 12:00:00", "0"})}},
                  {"RELISTCONVERSATIONS", {Reply({"2", "RELISTCONVERSATIONS", "0", "0"})}}});
  MakeThread<TForumThreadListConversations>();
  ASSERT_TRUE(WaitUntil([this] { return RequestCount("LISTCONVERSATIONS") == 1; }));
  // A list thread keeps its slot when its work is done, so the end of a pass shows as the idle
  // state.
  ASSERT_TRUE(WaitUntil([] { return SlotState(fslListConversations) == ftsIdle; }));
  EXPECT_EQ(server_.RequestsOf("LISTCONVERSATIONS")[0],
            Concat(Head("LISTCONVERSATIONS"), {"3", "10", "2147483647", "en"}));
  {
    test::TForumTestRead read;
    // The range 0, -1 puts nothing back: nothing more to list, no re-list set.
    EXPECT_TRUE(group->ConversationRanges.empty());
    EXPECT_EQ(RequestCount("RELISTCONVERSATIONS"), 0u);
  }
  // A set re-list record is asked for once there are no ranges.
  {
    test::TForumTestWrite write;
    // A quarter of a day is 06:00, the time expected in the request below.
    group->ConversationRelist.Time = 45658.25;
    group->ConversationRelist.MaxId = 9;
  }
  // The write scope above has ended by now; holding the data lock through the wait would keep the
  // thread from the group.
  Slot<TForumThreadLoop>(fslListConversations)->Wake();
  ASSERT_TRUE(WaitUntil([this] { return RequestCount("RELISTCONVERSATIONS") >= 1; }));
  EXPECT_EQ(server_.RequestsOf("RELISTCONVERSATIONS")[0],
            Concat(Head("RELISTCONVERSATIONS"), {"3", "2025-01-01 06:00:00", "9", "en"}));
  // The request was waited for first, since the idle state from before the wake could otherwise be
  // mistaken for the end of the new pass.
  ASSERT_TRUE(WaitUntil([] { return SlotState(fslListConversations) == ftsIdle; }));
  test::TForumTestRead read;
  // The server's number says where to go on; 0 ends the re-list.
  EXPECT_EQ(group->ConversationRelist.MaxId, 0);
  // Counted again once the thread is idle, to show that no second request followed the 0.
  EXPECT_EQ(RequestCount("RELISTCONVERSATIONS"), 1u);
}

TEST_F(ForumRequests, ListReplyPutsBackWhatIsMissingAndTakesTheServerClock) {
  TForumClientGroup* group = AddGroup(3, {});
  group->MessageRanges.push_back(std::make_unique<TForumClientRange>(0, kForumOpenRangeEnd));
  LogIn();
  // The server's clock: local now less 2 hours 10 minutes 20 seconds.
  const TDateTime server = ForumLocalNow() - (130.0 + 20.0 / 60) / 1440;
  const auto parts = DecodeDateTime(server);
  char text[32];
  // The wire form has whole seconds only, so the fraction is lost here. Its 19 characters and the
  // terminator fit the 32 bytes.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", parts.Year, parts.Month, parts.Day, parts.Hour,
                parts.Minute, parts.Second);
  // The first reply says 0 to 40 is still missing; the second that nothing is.
  server_.Script({{"LISTMESSAGES",
                   {Reply(Concat({"2", "LISTMESSAGES", "0", "40", text},
                                 test::ListLines(std::vector<test::MessageLines>{{41, 8, "", 3}}))),
                    Reply({"2", "LISTMESSAGES", "0", "-1", text, "0"})}}});
  MakeThread<TForumThreadListMessages>();
  ASSERT_TRUE(WaitUntil([this] { return RequestCount("LISTMESSAGES") == 2; }));
  ASSERT_TRUE(WaitUntil([] { return SlotState(fslListMessages) == ftsIdle; }));
  const auto sent = server_.RequestsOf("LISTMESSAGES");
  EXPECT_EQ(sent[0], Concat(Head("LISTMESSAGES"), {"3", "0", "2147483647", "en"}));
  // The second request asks for 0 to 40, the gap named by the first reply, and no longer for the
  // open range.
  EXPECT_EQ(sent[1], Concat(Head("LISTMESSAGES"), {"3", "0", "40", "en"}));
  EXPECT_EQ(RequestCount("LISTMESSAGES"), 2u);
  test::TForumTestRead read;
  EXPECT_TRUE(group->MessageRanges.empty());
  // Local time is ahead by 130 minutes 20 seconds, plus the lost fraction and the time until the
  // reply is handled. Rounding gives 130 as long as these extras stay below 10 seconds.
  EXPECT_DOUBLE_EQ(ForumServerTimeOffset().load() * 1440, 130.0);
  // The group had no conversations: listed message 41 names conversation 8, so an entry with
  // status ? is made for it.
  ASSERT_NE(group->FindConversation(8), nullptr);
  EXPECT_EQ(group->FindConversation(8)->Status, u'?');
  EXPECT_EQ(group->HighestMessageId, 41);
  EXPECT_GT(group->MessageRelist.PendingTime, 45000.0);
}

TEST(ForumTimeOffset, IsTakenToTheWholeMinute) {
  struct Case {
    double minutes, expected;
  };
  // A first time later than the second gives a positive offset. Halves go to the even minute: 2.5
  // becomes 2, but 3.5 becomes 4.
  for (const Case c : {Case{0.4, 0}, Case{0.6, 1}, Case{-2.6, -3}, Case{2.5, 2}, Case{3.5, 4}, Case{90.2, 90}})
    EXPECT_DOUBLE_EQ(ForumTimeOffsetOf(45000.0 + c.minutes / 1440, 45000.0) * 1440, c.expected) << c.minutes;
}

TEST_F(ForumRequests, ConversationListWithAnUnexpectedStatusStillStartsTheDownloads) {
  // Conversation 7 is listed as stale, so its download time is 0 and there is something to fetch.
  TForumClientGroup* group = AddGroup(3, {7}, {7});
  group->ConversationRanges.push_back(std::make_unique<TForumClientRange>(8, kForumOpenRangeEnd));
  CurrentForumGroup() = group;
  LogIn();
  server_.Script({{"LISTCONVERSATIONS", {Reply({"2", "SOMETHINGELSE"})}},
                  {"DOWNLOADCONVERSATION", {Reply({"2", "DOWNLOADCONVERSATION", "2025-01-01 12:00:00", "0"})}}});
  MakeThread<TForumThreadListConversations>();
  // The test creates no download thread itself; this request can come only from one started by the
  // list thread's work.
  ASSERT_TRUE(WaitUntil([this] { return RequestCount("DOWNLOADCONVERSATION") == 1; }));
  EXPECT_EQ(server_.RequestsOf("DOWNLOADCONVERSATION")[0], Concat(Head("DOWNLOADCONVERSATION"), {"7"}));
  EXPECT_GE(panel_.Count(kForumMsgConversations), 1);
}

TEST_F(ForumRequests, WithTheFirstTwentyUpToDateTheDownloadThreadStaysIdle) {
  std::vector<int32_t> numbers;
  for (int32_t n = 30; n > 0; --n) numbers.push_back(n);
  // The numbers run from 30 down to 1, which puts 5 and 4 at indexes 25 and 26.
  TForumClientGroup* group = AddGroup(3, numbers, {5, 4});  // stale ones beyond the first 20
  CurrentForumGroup() = group;
  LogIn();
  server_.Script({{"DOWNLOADCONVERSATION", {Reply({"2", "DOWNLOADCONVERSATION", "2025-01-01 12:00:00", "0"})}}});
  MakeThread<TForumThreadDownloadConversation>();
  ASSERT_TRUE(WaitUntil([] { return SlotState(fslDownloadConversation) == ftsIdle; }));
  // One that is stale among the first twenty is fetched on its own.
  {
    test::TForumTestWrite write;
    // A download time of 0 is older than the last post at 45000, which makes the conversation
    // stale.
    group->Conversations[19]->DownloadTime = 0;
  }
  Slot<TForumThreadLoop>(fslDownloadConversation)->Wake();
  ASSERT_TRUE(WaitUntil([this] { return RequestCount("DOWNLOADCONVERSATION") == 1; }));
  // Index 19 holds 11. As the first recorded request it also proves that 5 and 4 were not fetched
  // earlier.
  EXPECT_EQ(server_.RequestsOf("DOWNLOADCONVERSATION")[0], Concat(Head("DOWNLOADCONVERSATION"), {"11"}));
}

TEST_F(ForumRequests, PostConversationSendsBothRecordsAndTheText) {
  TForumClientGroup* group = AddGroup(3);
  ForumUser() = nullptr;
  TForumClientConversation* conversation = group->NewConversation();
  conversation->Subject = u"Subject";
  conversation->Started = conversation->LastPost = 45658.5;
  TForumClientMessage* message = conversation->GetNewMessage(0);
  message->Posted = 45658.5;
  message->Author = u"Tester";
  message->Text = u"first\r\nsecond";
  LogIn();
  // The server assigns 40 to the conversation and 400 to the message. Its text differs from the
  // one sent, so the test can tell that the reply's text replaces the local one.
  const std::vector<std::string> posted = {"2", "POSTCONVERSATION", "40", "3", "", "Subject", "", "2025-01-01 12:00:00",
                                           "2025-01-01 12:00:00", "1", "", "400", "2025-01-01 12:00:00", "1", "400",
                                           "3", "40", "Tester", "1", "0", "2025-01-01 12:00:00", "2025-01-01 12:00:00",
                                           "", "0", "", "1", "hello"};
  server_.Script({{"POSTCONVERSATION", {Reply(posted)}}});
  TForumThreadPostMessage* thread = MakeThread<TForumThreadPostMessage>();
  // Plain pointers are queued; the group goes on owning the conversation and, through it, the
  // message.
  thread->Enqueue(group, conversation, message);
  ASSERT_TRUE(WaitUntil([this] { return RequestCount("POSTCONVERSATION") == 1; }));
  ASSERT_TRUE(WaitUntil([] { return SlotState(fslPostMessage) == ftsIdle; }));
  // Both records still carry number 0, as does the message's reference to its conversation. The
  // text is split at its line break and sent as a count of 2 and the two lines.
  EXPECT_EQ(server_.RequestsOf("POSTCONVERSATION")[0],
            Concat(Head("POSTCONVERSATION"),
                   {"0", "3", "", "Subject", "", "2025-01-01 12:00:00", "2025-01-01 12:00:00", "1", "E",  //
                    "0", "3", "0", "Tester", "1", "0", "2025-01-01 12:00:00", "", "", "0", "E",          //
                    "2", "first", "second"}));
  test::TForumTestRead read;
  EXPECT_EQ(group->NewConversationCount(), 0);
  // The same object moves from the new conversations to the posted ones, so pointers to it stay
  // good.
  ASSERT_EQ(group->FindConversation(40), conversation);
  ASSERT_EQ(conversation->PostedMessageCount(), 1);
  EXPECT_EQ(conversation->GetMessage(0)->Id, 400);
  // Each text line read from a reply gets a line break, the last one included.
  EXPECT_EQ(conversation->GetMessage(0)->Text, u"hello\r\n");
}

TEST_F(ForumRequests, ArchiveSendsTheWholeQueueInOrder) {
  TForumClientGroup* group = AddGroup(3, {9, 8, 7});
  server_.Script({{"ARCHIVECONVERSATIONS", {Reply({"2", "ARCHIVECONVERSATIONS"})}}});
  auto* thread = MakeThread<TForumThreadArchiveConversation>();
  // Queued by index as 8, 7, 9, which differs from the group's own order of 9, 8, 7.
  thread->Enqueue(group, group->GetConversation(1));
  thread->Enqueue(group, group->GetConversation(2));
  thread->Enqueue(group, group->GetConversation(0));
  // Nobody is logged in yet, so the thread cannot send. All three conversations are queued before
  // the first request, which makes one combined request certain.
  ASSERT_TRUE(WaitUntil([] { return SlotState(fslArchiveConversation) == ftsNotLoggedIn; }));
  LogIn();
  // The fixture's LogIn only stores the login and tells no thread about it, hence the explicit
  // wake.
  thread->Wake();
  ASSERT_TRUE(WaitUntil([this] { return RequestCount("ARCHIVECONVERSATIONS") == 1; }));
  ASSERT_TRUE(WaitUntil([] { return SlotState(fslArchiveConversation) == ftsIdle; }));
  EXPECT_EQ(server_.RequestsOf("ARCHIVECONVERSATIONS")[0], Concat(Head("ARCHIVECONVERSATIONS"), {"3", "8", "7", "9"}));
  test::TForumTestRead read;
  // One plain reply without any numbers marks all three conversations a.
  EXPECT_EQ(test::Statuses(group->Conversations), u"aaa");
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

// A suite of its own gets its own fake server, as the fixture starts one for each suite.
class ForumTransfers : public test::ForumThreads {};

TEST_F(ForumTransfers, PostedMessageSendsItsAttachmentsAfterIt) {
  TForumClientGroup* group = AddGroup(3, {9});
  TForumClientConversation* conversation = group->GetConversation(0);
  TForumClientMessage* message = conversation->NewMessage();
  message->Text = u"see attached";
  TForumClientAttachment* attachment = message->NewAttachment();
  auto content = std::make_unique<TMemoryStream>();
  content->WriteBuffer("abc", 3);
  // The stream's ownership passes to the attachment; content is empty afterwards.
  attachment->SetData(std::move(content), u"note.bin", 2, u"");
  LogIn();
  server_.Script(
      {{"POSTMESSAGE", {Reply({"2", "POSTMESSAGE", "95", "2025-01-01 12:00:00", "1", "95", "3", "9", "Tester", "1",
                               "450", "2025-01-01 12:00:00", "2025-01-01 12:30:00", "", "0", "", "1", "see attached"})}},
       {"POSTATTACHMENT", {Reply({"2", "POSTATTACHMENT", "700", "3", "9", "95", "", "note.bin", "3", "0", "2", "", ""})}}});
  // Only the message thread is created here. The attachment goes out once the message is posted,
  // because its record needs the number 95 from that reply.
  MakeThread<TForumThreadPostMessage>()->Enqueue(group, conversation, message);
  ASSERT_TRUE(WaitUntil([this] { return RequestCount("POSTATTACHMENT") == 1; }));
  ASSERT_TRUE(WaitUntil([] { return SlotState(fslPostAttachment) == ftsIdle; }));
  // RequestsOf drops the last field of a request, which holds the attached bytes, so the full
  // requests are searched instead.
  const auto requests = server_.Requests();
  std::vector<std::string> post;
  for (const auto& request : requests)
    if (request[1] == "POSTATTACHMENT") post = request;
  // The record with the message's new numbers, then the content: 3 bytes do not compress.
  EXPECT_EQ(post, Concat(Head("POSTATTACHMENT"), {"0", "3", "9", "95", "", "note.bin", "3", "0", "2", "", "S", "#616263"}));
  test::TForumTestRead read;
  ASSERT_EQ(conversation->FindMessage(95), message);
  // The last post moves from the fixture's 45000 to the edit time that the reply gives for the
  // message.
  EXPECT_EQ(conversation->LastPost, message->Edited);
  EXPECT_EQ(message->NewAttachmentCount(), 0);
  ASSERT_EQ(message->AttachmentCount(), 1);
  // The object made before posting is kept and moves from the new attachments to the posted ones,
  // now with number 700.
  EXPECT_EQ(message->GetAttachment(0), attachment);
  EXPECT_EQ(attachment->Id, 700);
  EXPECT_EQ(attachment->Status, 0);
}

TEST_F(ForumTransfers, DownloadedAttachmentsGoToTheirFileOrWaitToBeOpened) {
  auto saved = std::make_unique<TForumClientAttachment>();
  saved->Id = 70;
  saved->Size = 5;
  auto opened = std::make_unique<TForumClientAttachment>();
  opened->Id = 71;
  opened->Size = 5;
  LogIn();
  // The hexadecimal digits spell hello, five bytes, matching the Size set on both attachments.
  server_.Script({{"DOWNLOADATTACHMENT", {Reply({"2", "DOWNLOADATTACHMENT"}, "68656c6c6f")}}});
  const std::string file = test::kForumTestRoot + "/downloaded.txt";
  auto* download = MakeThread<TForumThreadDownloadAttachment>();
  download->Enqueue(Utf8ToUtf16(file), saved.get());
  download->Enqueue(u"", opened.get());
  // Waiting for the second attachment is enough: the queue is worked in order, so the first one's
  // file has been written by then.
  ASSERT_TRUE(WaitUntil([this] { return panel_.Count(kForumMsgOpenAttachments) == 1; }));
  EXPECT_EQ(test::ReadFileBytes(file), "hello");
  TForumAttachmentList* toOpen = ForumAttachmentsToOpen().load();
  ASSERT_NE(toOpen, nullptr);
  // Only the attachment queued without a file name is handed over for opening.
  EXPECT_EQ(toOpen->TakeFirst(), opened.get());
  EXPECT_EQ(server_.RequestsOf("DOWNLOADATTACHMENT")[0], Concat(Head("DOWNLOADATTACHMENT"), {"70"}));
  test::TForumTestRead read;
  // Its content is kept in memory on the attachment, where the other one's was checked on disk.
  EXPECT_EQ(opened->GetData()->DataString(), "hello");
}

TEST_F(ForumTransfers, ReusedLoginStartsTheWorkWithoutARequest) {
  LogIn();
  // Set before the thread starts, as this flag decides whether the group listing is started.
  ForumGroupsListed() = true;
  server_.Script({});
  MakeThread<TForumThreadReuseLogin>();
  ASSERT_TRUE(WaitUntil([] { return SlotEmpty(fslLogin); }));
  EXPECT_EQ(RequestCount("LOGIN"), 0u);
  // The panel is told about the groups even though they were not listed again.
  EXPECT_EQ(panel_.Count(kForumMsgGroups), 1);
  // The thread has left its slot, so its earlier state can be seen only in what the panel
  // recorded.
  EXPECT_TRUE(panel_.SawState(fslLogin, ftsProcessing));
  std::lock_guard lock(ForumThreadSlotsLock());
  EXPECT_EQ(ForumThreadSlots()[fslListGroups], nullptr);  // the groups were listed already
  EXPECT_NE(ForumThreadSlots()[fslListConversations], nullptr);
}

}  // namespace
}  // namespace vtq
