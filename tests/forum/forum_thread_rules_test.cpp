// The worker threads' rules: retries, the login, queues, cancelling,
// deletions by role, errors and notices, and stopping.
#include <gtest/gtest.h>

#include "forum_thread_fixture.h"

namespace vtq {
namespace {

using test::Concat;
using test::Failure;
using test::Head;
using test::HeldUntil;
using test::Reply;
using test::SlotEmpty;
using test::SlotState;
using test::WaitUntil;

// Adds one helper for the two tests whose failed send must find another worker busy. With a busy
// neighbour the failed job pauses and is sent again under the same login; with all others idle the
// login is dropped instead.
class ForumThreadRules : public test::ForumThreads {
 protected:
  // A conversation download held by the server: its thread stays busy.
  void KeepDownloadBusy(TForumClientGroup* group, TForumClientConversation* conversation) {
    // The caller must first script DOWNLOADCONVERSATION with a held reply and release it later.
    // Without the hold the download could finish before the failure under test happens.
    auto* download = MakeThread<TForumThreadDownloadConversation>();
    download->Enqueue(group, conversation);
    // The thread is certainly busy once its request has reached the server. The test expects
    // exactly one such request, so the helper fits one call per test. A failed ASSERT here leaves
    // this helper, not the calling test.
    ASSERT_TRUE(WaitUntil([this] { return RequestCount("DOWNLOADCONVERSATION") == 1; }));
  }
};

TEST_F(ForumThreadRules, FailedSendWhileAnotherThreadWorksIsRetriedWithTheLogin) {
  // Index 0 is conversation 9 and index 1 is 8, so the held download concerns 9 while the delete
  // request carries "8".
  TForumClientGroup* group = AddGroup(3, {9, 8}, {9});
  LogIn();
  server_.Script({{"DOWNLOADCONVERSATION", {HeldUntil("go", Reply({"2", "DELETED"}))}},
                  {"DELETECONVERSATION", {Failure(), Reply({"2", "DELETECONVERSATION"})}}});
  KeepDownloadBusy(group, group->GetConversation(0));
  auto* remove = MakeThread<TForumThreadDeleteConversation>();
  remove->Enqueue(group, group->GetConversation(1));
  // The second request comes without a call to Wake: the thread retries on its own after its
  // pause.
  ASSERT_TRUE(WaitUntil([this] { return RequestCount("DELETECONVERSATION") == 2; }));
  // Released only now, because a download that ended earlier could leave all threads idle at the
  // moment of the failure, and the login would be dropped instead of kept.
  server_.Release("go");
  // The no-connection state passes quickly, so the test looks for it in the states the panel
  // recorded instead of in the slot.
  EXPECT_TRUE(panel_.SawState(fslDeleteConversation, ftsNoConnection));
  EXPECT_TRUE(LoggedIn());
  const auto sent = server_.RequestsOf("DELETECONVERSATION");
  EXPECT_EQ(sent[0], Concat(Head("DELETECONVERSATION"), {"8"}));
  EXPECT_EQ(sent[1], sent[0]);
  // A request is counted before its reply is handled, so the data is read only after the thread is
  // idle again.
  ASSERT_TRUE(WaitUntil([] { return SlotState(fslDeleteConversation) == ftsIdle; }));
  test::TForumTestRead read;
  EXPECT_EQ(group->FindConversation(8), nullptr);
}

// The counterpart of the test above: here no other worker has anything in progress, so one failure
// is enough to give up the login, and the job goes back to the queue instead of being retried.
TEST_F(ForumThreadRules, FailedSendWhileAllIdleDropsTheLoginAndWaitsForTheNext) {
  TForumClientGroup* group = AddGroup(3, {9});
  LogIn();
  server_.Script({{"DELETECONVERSATION", {Failure(), Reply({"2", "DELETECONVERSATION"})}}});
  auto* remove = MakeThread<TForumThreadDeleteConversation>();
  remove->Enqueue(group, group->GetConversation(0));
  ASSERT_TRUE(WaitUntil([] { return !LoggedIn(); }));
  ASSERT_TRUE(WaitUntil([] { return SlotState(fslDeleteConversation) == ftsNoConnection; }));
  // One request and one queued job together show that nothing was resent and nothing was lost.
  EXPECT_EQ(RequestCount("DELETECONVERSATION"), 1u);
  EXPECT_EQ(remove->QueuedJobs().size(), 1u);
  // The next login wakes it: the same job goes out.
  LogIn();
  // The login has to be in place before the wake. A thread woken without one reports
  // ftsNotLoggedIn and goes on waiting with its job.
  remove->Wake();
  ASSERT_TRUE(WaitUntil([this] { return RequestCount("DELETECONVERSATION") == 2; }));
  ASSERT_TRUE(WaitUntil([] { return SlotState(fslDeleteConversation) == ftsIdle; }));
  EXPECT_TRUE(panel_.Errors.empty());  // a failed send shows nothing
}

TEST_F(ForumThreadRules, WithoutLoginAWokenQueueThreadKeepsItsWork) {
  TForumClientGroup* group = AddGroup(3, {9});
  TForumClientConversation* conversation = group->GetConversation(0);
  TForumClientMessage* message = conversation->NewMessage();
  server_.Script({{"POSTMESSAGE", {Reply({"2", "POSTMESSAGE", "91", "2025-01-01 12:00:00", "0"})}}});
  auto* post = MakeThread<TForumThreadPostMessage>();
  post->Enqueue(group, conversation, message);
  ASSERT_TRUE(WaitUntil([] { return SlotState(fslPostMessage) == ftsNotLoggedIn; }));
  // The missing login is noticed before anything is sent: the job is still in the queue and the
  // server has seen no POSTMESSAGE.
  EXPECT_EQ(post->QueuedJobs().size(), 1u);
  EXPECT_EQ(RequestCount("POSTMESSAGE"), 0u);
  LogIn();
  post->Wake();
  ASSERT_TRUE(WaitUntil([this] { return RequestCount("POSTMESSAGE") == 1; }));
  ASSERT_TRUE(WaitUntil([] { return SlotState(fslPostMessage) == ftsIdle; }));
  test::TForumTestRead read;
  // The accepted reply turns the draft into a posted message, so the conversation no longer counts
  // it as new.
  EXPECT_EQ(conversation->NewMessageCount(), 0);
}

// Runs the same listing twice, first to its natural end and then stopped while its reply is held.
// The natural end posts a state message with State -1; the stopped thread must leave that message
// out.
TEST_F(ForumThreadRules, AStoppedThreadPostsNoEndMessage) {
  for (const bool stop : {false, true}) {
    LogIn();
    server_.Script({{"LISTGROUPS", {HeldUntil(stop ? "never" : "now", Reply({"2", "LISTGROUPS", "0"}))}}});
    // Opens the hold of the first pass before its thread exists, so that reply comes at once. The
    // second pass waits on "never", which nobody releases, so Stop alone can end it.
    server_.Release("now");
    // The panel keeps its messages across both passes, so the last check compares with the count
    // at the start of this pass.
    const int before = panel_.Count(kForumMsgThreadState, fslListGroups);
    TForumThread* thread = MakeThread<TForumThreadListGroups>();
    if (stop) {
      // Two, because the request of the first pass is still counted: a new script does not reset
      // the counter.
      ASSERT_TRUE(WaitUntil([this] { return RequestCount("LISTGROUPS") == 2; }));
      // The guard ends with this block, so the slots lock is free again before the wait for the
      // slot to become empty.
      std::lock_guard lock(ForumThreadSlotsLock());
      thread->Stop();
    }
    ASSERT_TRUE(WaitUntil([] { return SlotEmpty(fslListGroups); }));
    const auto messages = panel_.Snapshot();
    // Looks at the newest message alone. An end message from the first pass is still in the list
    // during the second, so searching the whole list would find the wrong one.
    const bool endPosted = !messages.empty() && messages.back().Message == kForumMsgThreadState &&
                           messages.back().WParam == fslListGroups && messages.back().State == -1;
    EXPECT_EQ(endPosted, !stop) << "stopped " << stop;
    EXPECT_TRUE(panel_.Errors.empty()) << "stopped " << stop;  // a cut-off request shows nothing
    EXPECT_GT(panel_.Count(kForumMsgThreadState, fslListGroups), before);
  }
}

// Repeated requests do not make second jobs; they move the existing one to where it is served
// next. Which end that is differs between downloads and the other two queues.
TEST_F(ForumThreadRules, QueueOrders) {
  TForumClientGroup* group = AddGroup(3, {9, 8, 7}, {9, 8, 7});
  auto conversation = [group](int i) { return group->GetConversation(i); };
  // Without a login nothing is sent: the queues can be looked at.
  auto* download = MakeThread<TForumThreadDownloadConversation>();
  // The queue grows 9, 8, 7. Asking for 9 again moves it to the end, giving 8, 7, 9, and the end
  // is where downloads are taken from.
  for (int i : {0, 1, 2, 0}) download->Enqueue(group, conversation(i));
  auto* remove = MakeThread<TForumThreadDeleteConversation>();
  // The queue grows 9, 8, 7 as well, but the repeated 8 goes to the front, giving 8, 9, 7.
  for (int i : {0, 1, 2, 1}) remove->Enqueue(group, conversation(i));
  const auto numbers = [](const std::vector<TForumJob>& jobs) {
    std::vector<int32_t> out;
    for (const auto& job : jobs) out.push_back(job.Conversation->Id);
    return out;
  };
  auto* post = MakeThread<TForumThreadPostMessage>();
  std::vector<TForumClientMessage*> drafts;
  for (int i : {0, 1, 2}) drafts.push_back(conversation(i)->NewMessage());
  // Each post carries its own draft. The repeated draft of conversation 7 moves to the front, so
  // 9, 8, 7 becomes 7, 9, 8.
  for (int i : {0, 1, 2, 2}) post->Enqueue(group, conversation(i), drafts[i]);
  ASSERT_TRUE(WaitUntil([] { return SlotState(fslDeleteConversation) == ftsNotLoggedIn; }));
  ASSERT_TRUE(WaitUntil([] { return SlotState(fslPostMessage) == ftsNotLoggedIn; }));
  // Downloads come from the end: asked again is next. Deletions and posts from the front.
  EXPECT_EQ(numbers(download->QueuedJobs()), (std::vector<int32_t>{8, 7, 9}));
  EXPECT_EQ(numbers(remove->QueuedJobs()), (std::vector<int32_t>{8, 9, 7}));
  EXPECT_EQ(numbers(post->QueuedJobs()), (std::vector<int32_t>{7, 9, 8}));
  // An up-to-date conversation is not downloaded.
  {
    test::TForumTestWrite write;
    // A download time this late makes conversation 9 count as up to date. Asking for it again
    // changes nothing, and the job already queued for it stays.
    conversation(0)->DownloadTime = 46000;
  }
  download->Enqueue(group, conversation(0));
  EXPECT_EQ(numbers(download->QueuedJobs()), (std::vector<int32_t>{8, 7, 9}));
  // Cancelling a queued item removes it unsent.
  {
    test::TForumTestWrite write;
    // The test calls no cancel method itself: removing conversation 8 from its group takes its
    // jobs out of all three queues, and the remaining jobs keep their order.
    group->RemoveConversation(conversation(1));
  }
  EXPECT_EQ(numbers(download->QueuedJobs()), (std::vector<int32_t>{7, 9}));
  EXPECT_EQ(numbers(remove->QueuedJobs()), (std::vector<int32_t>{9, 7}));
  EXPECT_EQ(numbers(post->QueuedJobs()), (std::vector<int32_t>{7, 9}));
}

// Jobs are recognised by the attachment's address, not by the file name. There is no login in this
// test, so the jobs stay queued and can be inspected.
TEST_F(ForumThreadRules, AttachmentDownloadQueue) {
  TForumClientAttachment a, b;
  a.Id = 1;
  b.Id = 2;
  auto* download = MakeThread<TForumThreadDownloadAttachment>();
  download->Enqueue(u"/tmp/first", &a);
  download->Enqueue(u"/tmp/second", &b);
  // The third call finds the job of a and changes its file name to /tmp/third. Unlike the
  // conversation queues, the job is not moved, so there are two jobs with a still first.
  download->Enqueue(u"/tmp/third", &a);
  auto jobs = download->QueuedJobs();
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].Attachment, &a);  // its place kept, its file name replaced
  EXPECT_EQ(jobs[0].FileName, u"/tmp/third");
  // Waiting to be opened: asked again without a file name is ignored.
  TForumClientAttachment c;
  // An attachment on this list is already wanted for opening, so a request with an empty file name
  // adds nothing. Once it is off the list, the same call queues a third job.
  ForumAttachmentsToOpen().load()->Add(&c);
  download->Enqueue(u"", &c);
  EXPECT_EQ(download->QueuedJobs().size(), 2u);
  ForumAttachmentsToOpen().load()->Remove(&c);
  download->Enqueue(u"", &c);
  EXPECT_EQ(download->QueuedJobs().size(), 3u);
  {
    test::TForumTestWrite write;
    // The attachments are locals and the queue holds their addresses, so their jobs must be gone
    // before the test returns. Release takes them out, which the empty queue below confirms.
    a.Release();
    b.Release();
    c.Release();
  }
  EXPECT_TRUE(download->QueuedJobs().empty());
}

TEST_F(ForumThreadRules, CancellingTheJobInFlightLetsItsReplyChangeNothing) {
  TForumClientGroup* group = AddGroup(3, {9, 8});
  LogIn();
  server_.Script({{"DELETECONVERSATION", {HeldUntil("go", Reply({"2", "DELETECONVERSATION"}))}}});
  auto* remove = MakeThread<TForumThreadDeleteConversation>();
  TForumClientConversation* nine = group->GetConversation(0);
  remove->Enqueue(group, nine);
  // Waiting for the request makes sure the job is already in flight. Cancelled earlier, it would
  // simply be dropped from the queue unsent.
  ASSERT_TRUE(WaitUntil([this] { return RequestCount("DELETECONVERSATION") == 1; }));
  // Cancels through the thread and leaves the conversation in its group, so a reply that was still
  // applied would show as a missing conversation 9.
  remove->CancelConversation(nine);
  server_.Release("go");
  ASSERT_TRUE(WaitUntil([] { return SlotState(fslDeleteConversation) == ftsIdle; }));
  test::TForumTestRead read;
  EXPECT_EQ(group->FindConversation(9), nine);
}

// Archiving sends many conversations in one request: a count followed by the ids. After a failure
// the jobs taken for that request return to the queue and go out together.
TEST_F(ForumThreadRules, ArchiveFailureSendsEverythingAgainAfterTheNextLogin) {
  TForumClientGroup* group = AddGroup(3, {9, 8});
  LogIn();
  server_.Script({{"ARCHIVECONVERSATIONS", {Failure(), Reply({"2", "ARCHIVECONVERSATIONS"})}}});
  auto* archive = MakeThread<TForumThreadArchiveConversation>();
  // Conversation 8 is queued before 9, the reverse of their order in the group, so the ids in the
  // request show that the queue decides the order.
  archive->Enqueue(group, group->GetConversation(1));
  archive->Enqueue(group, group->GetConversation(0));
  // The failed send finds every other thread idle: the login goes, the jobs wait.
  ASSERT_TRUE(WaitUntil([] { return !LoggedIn(); }));
  // The first request may have left before the second job was queued. Two queued jobs mean that
  // the failed one is back and the other has arrived.
  ASSERT_TRUE(WaitUntil([archive] { return archive->QueuedJobs().size() == 2; }));
  ASSERT_TRUE(WaitUntil([] { return SlotState(fslArchiveConversation) == ftsNoConnection; }));
  const auto failed = server_.RequestsOf("ARCHIVECONVERSATIONS");
  LogIn();
  archive->Wake();
  // Counts from the requests seen so far, so that the check concerns the one sent after the new
  // login.
  ASSERT_TRUE(WaitUntil([this, &failed] { return RequestCount("ARCHIVECONVERSATIONS") == failed.size() + 1; }));
  ASSERT_TRUE(WaitUntil([] { return SlotState(fslArchiveConversation) == ftsIdle; }));
  // The second request may already have held both: every job goes again, in queue order.
  EXPECT_EQ(server_.RequestsOf("ARCHIVECONVERSATIONS").back(), Concat(Head("ARCHIVECONVERSATIONS"), {"2", "8", "9"}));
  test::TForumTestRead read;
  EXPECT_EQ(test::Statuses(group->Conversations), u"aa");
}

// For role 'm' the deleted message of another user stays in the conversation with status 'd'; for
// role 'u' it disappears. The server's reply is the same in both cases, so the difference is made
// on the client.
TEST_F(ForumThreadRules, DeletingAnotherUsersMessageDependsOnTheRole) {
  for (const char16_t role : {u'm', u'u'}) {
    // Each role gets its own group id, since the group of the first pass still exists during the
    // second.
    TForumClientGroup* group = AddGroup(role == u'm' ? 3 : 4, {9});
    TForumClientConversation* conversation = group->GetConversation(0);
    auto message = std::make_unique<TForumClientMessage>(90, group->Id, 9);
    message->Status = u'd';
    message->Mine = false;
    TForumClientMessage* held = message.get();
    {
      test::TForumTestWrite write;
      conversation->Messages.push_back(std::move(message));
    }
    LogIn();
    ForumUserRole() = role;
    server_.Script({{"DELETEMESSAGE", {Reply({"2", "DELETEMESSAGE"})}}});
    // The delete thread of the first pass still occupies its slot, so the second pass uses it
    // again instead of making another.
    auto* remove = Slot<TForumThreadDeleteMessage>(fslDeleteMessage);
    if (!remove) remove = MakeThread<TForumThreadDeleteMessage>();
    // Requests add up over both passes, so the wait is for one more than before.
    const size_t before = RequestCount("DELETEMESSAGE");
    remove->Enqueue(group, conversation, held);
    ASSERT_TRUE(WaitUntil([&] { return RequestCount("DELETEMESSAGE") == before + 1; }));
    ASSERT_TRUE(WaitUntil([] { return SlotState(fslDeleteMessage) == ftsIdle; }));
    test::TForumTestRead read;
    if (role == u'm') {
      ASSERT_EQ(conversation->FindMessage(90), held);
      EXPECT_EQ(held->Status, u'd');
    } else {
      EXPECT_EQ(conversation->FindMessage(90), nullptr);
    }
  }
}

// Both refusals answer deletions that were already marked with status 'd'. The refusal must set
// the status back to 0, keep the item and show the text that fits the reason.
TEST_F(ForumThreadRules, RefusalsTurnAPendingDeletionBackAndShowTheirTexts) {
  TForumClientGroup* group = AddGroup(3, {9});
  TForumClientConversation* conversation = group->GetConversation(0);
  conversation->Status = u'd';
  auto message = std::make_unique<TForumClientMessage>(90, 3, 9);
  message->Status = u'd';
  TForumClientMessage* held = message.get();
  conversation->Messages.push_back(std::move(message));
  CurrentForumGroup() = group;
  LogIn();
  server_.Script({{"DELETECONVERSATION", {Reply({"2", "HASREPLIES"})}}, {"DELETEMESSAGE", {Reply({"2", "OTHERUSER"})}}});
  MakeThread<TForumThreadDeleteConversation>()->Enqueue(group, conversation);
  // The second deletion starts only after the first error has arrived, so each text can be checked
  // by its own index.
  ASSERT_TRUE(WaitUntil([this] { return panel_.Errors.size() == 1; }));
  MakeThread<TForumThreadDeleteMessage>()->Enqueue(group, conversation, held);
  ASSERT_TRUE(WaitUntil([this] { return panel_.Errors.size() == 2; }));
  EXPECT_EQ(panel_.Errors[0],
            u"其他人参加了这次谈话。您只能删除没有其他人参加的对话。\r\n但是，您可以删除你自己对这次谈话的答复。");
  EXPECT_EQ(panel_.Errors[1], u"这则消息是由其他人发布的。您只能删除自己的邮件。");
  test::TForumTestRead read;
  EXPECT_EQ(conversation->Status, 0);
  EXPECT_EQ(held->Status, 0);
  EXPECT_GE(panel_.Count(kForumMsgConversations), 1);
}

TEST_F(ForumThreadRules, ErrorWithoutLinesShowsTheTitleAndDropsTheLogin) {
  TForumClientGroup* group = AddGroup(3, {9});
  LogIn();
  server_.Script({{"DELETECONVERSATION", {Reply({"2", "ERROR", "0"}), Reply({"2", "DELETECONVERSATION"})}}});
  auto* remove = MakeThread<TForumThreadDeleteConversation>();
  remove->Enqueue(group, group->GetConversation(0));
  ASSERT_TRUE(WaitUntil([this] { return panel_.Errors.size() == 1; }));
  EXPECT_EQ(panel_.Errors[0], u"删除对话时发生异常\r\n\r\n");
  // Login and state are checked without waiting, so both must already be changed by the time the
  // error text reaches the panel.
  EXPECT_FALSE(LoggedIn());
  EXPECT_EQ(SlotState(fslDeleteConversation), ftsError);
  // The job waits for the next login.
  ASSERT_TRUE(WaitUntil([remove] { return remove->QueuedJobs().size() == 1; }));
  LogIn();
  remove->Wake();
  ASSERT_TRUE(WaitUntil([this] { return RequestCount("DELETECONVERSATION") == 2; }));
  ASSERT_TRUE(WaitUntil([] { return SlotState(fslDeleteConversation) == ftsIdle; }));
  // The successful second attempt adds no error, so the count is still one.
  EXPECT_EQ(panel_.Errors.size(), 1u);
}

// While the first error box is open, a second thread runs into its own error. Its text is added to
// the open box, so the panel ends up with one entry holding both.
TEST_F(ForumThreadRules, TwoErrorsInQuickSuccessionShareOneBox) {
  TForumClientGroup* group = AddGroup(3, {9});
  TForumClientConversation* conversation = group->GetConversation(0);
  auto message = std::make_unique<TForumClientMessage>(90, 3, 9);
  TForumClientMessage* held = message.get();
  auto attachment = std::make_unique<TForumClientAttachment>();
  attachment->Id = 900;
  TForumClientAttachment* file = attachment.get();
  held->Attachments.push_back(std::move(attachment));
  conversation->Messages.push_back(std::move(message));
  LogIn();
  // Each job fails once with "ERROR" and goes through when sent again.
  server_.Script({{"DELETEMESSAGE", {Reply({"2", "ERROR", "2", "first ", "second"}), Reply({"2", "DELETEMESSAGE"})}},
                  {"DELETEATTACHMENT", {Reply({"2", "ERROR", "1", "again"}), Reply({"2", "DELETEATTACHMENT"})}}});
  auto* attachments = MakeThread<TForumThreadDeleteAttachment>();
  bool boxClosed = false;
  panel_.WhileErrorBoxOpen = [&] {
    // The box is not shown under the data lock: the main thread can read the data meanwhile.
    { test::TForumTestRead read; }
    // The first error dropped the login, so a new one is needed before the second thread can send
    // its request from within the open box.
    LogIn();
    attachments->Enqueue(held, file);
    // The box stays open until the second error came in.
    EXPECT_TRUE(WaitUntil([this] { return panel_.Errors.back().find(u"again") != std::u16string::npos; }));
    boxClosed = true;
  };
  MakeThread<TForumThreadDeleteMessage>()->Enqueue(group, conversation, held);
  // The callback uses locals of this test by reference, so the test must not go on before it has
  // finished.
  ASSERT_TRUE(WaitUntil([&] { return boxClosed; }));
  ASSERT_EQ(panel_.Errors.size(), 1u);
  // The server's lines are joined as they are: "first " and "second" give "first second" only
  // because the first ends in a space. A blank line separates each title from its text and one
  // error from the next.
  EXPECT_EQ(panel_.Errors[0], u"删除一条消息时出现异常\r\n\r\nfirst second\r\n\r\n删除附件时出现异常\r\n\r\nagain");
}

// UPGRADE logs in and shows a notice, NEEDUPGRADE refuses with an error, and a status the client
// does not know is refused and shown as received below a title.
TEST_F(ForumThreadRules, LoginNoticesAndUnknownStatuses) {
  struct Case {
    std::string status;
    bool loggedIn;
    std::u16string error, info;
  };
  const Case cases[] = {
      {"UPGRADE", true, u"",
       u"一个新的免费小更新是可供您在 https://vantorique.example/download.html。如果你遇到什么困难与 Vantorique，"
       u"请尝试最新的版本之前要求的技术支持。你所看到的问题可能已经修复的最新版本。"},
      {"NEEDUPGRADE", false,
       u"版本的 Vantorique 您使用的是过时。请下载最新免费小小的升级在 https://vantorique.example/download.html "
       u"和安装它。然后，你将能够连接到论坛。",
       u""},
      {"BANNED", false, u"试图登录时发生异常︰\r\n\r\nBANNED", u""},
  };
  for (const Case& c : cases) {
    // Clears the login of the previous case; otherwise the success of UPGRADE would still be seen
    // by the cases after it.
    CurrentForumLogin().reset();
    ForumGroupsListed() = true;  // no group list wanted here
    panel_.Errors.clear();
    panel_.Infos.clear();
    server_.Script({{"LOGIN", {Reply({"2", c.status, "12", "2025-02-03 04:05:06", "u"})}}});
    MakeThread<TForumThreadLogin>();
    // The login thread ends by itself, and the results are read only after its slot is empty.
    ASSERT_TRUE(WaitUntil([] { return SlotEmpty(fslLogin); }));
    EXPECT_EQ(LoggedIn(), c.loggedIn) << c.status;
    // No entry counts as an empty text, so a case that expects silence can be compared in the same
    // way.
    EXPECT_EQ(panel_.Errors.empty() ? u"" : panel_.Errors[0], c.error) << c.status;
    EXPECT_EQ(panel_.Infos.empty() ? u"" : panel_.Infos[0], c.info) << c.status;
  }
}

TEST_F(ForumThreadRules, LinkMessageOnlyWhenBothListThreadsAreIdle) {
  panel_.LinkWaiting = true;
  LogIn();
  server_.Script({});
  MakeThread<TForumThreadListConversations>();
  ASSERT_TRUE(WaitUntil([] { return SlotState(fslListConversations) == ftsIdle; }));
  // Only one list thread: its idle state asks for nothing... until the other exists too.
  auto* conversations = Slot<TForumThreadLoop>(fslListConversations);
  TForumClientGroup* group = AddGroup(3);
  {
    test::TForumTestWrite write;
    // The new range gives the thread something to ask for: after the wake it sends a
    // LISTCONVERSATIONS request.
    group->ConversationRanges.push_back(std::make_unique<TForumClientRange>(0, 0));
  }
  server_.Script({{"LISTCONVERSATIONS", {Reply({"2", "LISTCONVERSATIONS", "0", "-1", "2025-01-01 12:00:00", "0"})}}});
  conversations->Wake();
  ASSERT_TRUE(WaitUntil([this] { return RequestCount("LISTCONVERSATIONS") == 1; }));
  ASSERT_TRUE(WaitUntil([] { return SlotState(fslListConversations) == ftsIdle; }));
  // A link is waiting and the conversation list is idle, yet nothing is posted because the message
  // list thread does not exist.
  EXPECT_EQ(panel_.Count(kForumMsgOpenLink), 0);
  MakeThread<TForumThreadListMessages>();
  {
    test::TForumTestWrite write;
    database_->FindGroup(3)->ConversationRanges.push_back(std::make_unique<TForumClientRange>(0, 0));
  }
  conversations->Wake();
  ASSERT_TRUE(WaitUntil([this] { return RequestCount("LISTCONVERSATIONS") == 2; }));
  // Either list thread may be the last to become idle, so the test asks for at least one message,
  // not for an exact number.
  ASSERT_TRUE(WaitUntil([this] { return panel_.Count(kForumMsgOpenLink) >= 1; }));
}

TEST_F(ForumThreadRules, StopEndsTheRetryPauseAtOnce) {
  ForumRetryPause() = kForumRetryPause;  // the real pause: only Stop can end it in time
  TForumClientGroup* group = AddGroup(3, {9, 8}, {9});
  LogIn();
  server_.Script({{"DOWNLOADCONVERSATION", {HeldUntil("go", Reply({"2", "DELETED"}))}},
                  {"DELETECONVERSATION", {Failure()}}});
  KeepDownloadBusy(group, group->GetConversation(0));
  auto* remove = MakeThread<TForumThreadDeleteConversation>();
  remove->Enqueue(group, group->GetConversation(1));
  // This state is set after the failed send, so from here on the thread is in its retry pause or
  // about to enter it.
  ASSERT_TRUE(WaitUntil([] { return SlotState(fslDeleteConversation) == ftsNoConnection; }));
  {
    std::lock_guard lock(ForumThreadSlotsLock());
    remove->Stop();
  }
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitUntil([] { return SlotEmpty(fslDeleteConversation); }));
  // The pause is in milliseconds, and the limit is half of it in whole seconds: a pause of 10000
  // would allow 5 seconds. Below 2000 the integer division gives 0 and the check could not pass.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(kForumRetryPause / 1000 / 2));
  // The download stays held until the time has been measured; only then may its thread finish.
  server_.Release("go");
}

}  // namespace
}  // namespace vtq
