// The jobs of the forum's loop threads: listing, downloading, deleting,
// posting and archiving, with their queues and what each reply changes.
#include <algorithm>

#include "forum/forum_database.h"
#include "forum/forum_messages.h"
#include "forum/forum_thread_locks.h"
#include "forum/forum_threads.h"

namespace vtq {

namespace {

// How many conversations of the current group the download thread looks at
// when nothing is queued.
constexpr size_t kForumAutoDownloadScan = 20;

// With these two roles, deleted items that hold other users' contributions stay in the lists
// marked as deleted instead of being removed.
bool MayKeepDeleted() {
  const char16_t role = ForumUserRole().load();
  return role == u'j' || role == u'm';
}

// The null test matters: without it a job that has no group would count as current whenever the
// panel shows none.
bool IsCurrentGroup(const TForumClientGroup* group) { return group && group == CurrentForumGroup(); }

// Wakes the conversation download thread, or makes it (the slot lock is taken here).
void WakeOrCreateConversationDownload() {
  std::lock_guard lock(ForumThreadSlotsLock());
  // A slot held by a thread that is not a loop thread is left alone: the cast fails, but the slot
  // is not empty, so no second thread is made.
  if (auto* loop = dynamic_cast<TForumThreadLoop*>(ForumThreadSlots()[fslDownloadConversation]))
    loop->Wake();
  else if (!ForumThreadSlots()[fslDownloadConversation])
    CreateForumThreadInSlot<TForumThreadDownloadConversation>();
}

}  // namespace

// --- List threads ---

TForumItems<TForumClientRange>& TForumThreadList::Ranges(TForumClientGroup& group) const {
  // The three accessors let one class serve conversations, messages and attachments. They return
  // references into the group, so erasing from the result changes the group's own list.
  return kind_ == lkConversations ? group.ConversationRanges
         : kind_ == lkMessages    ? group.MessageRanges
                                  : group.AttachmentRanges;
}

TForumClientRelist& TForumThreadList::Relist(TForumClientGroup& group) const {
  return kind_ == lkConversations ? group.ConversationRelist
         : kind_ == lkMessages    ? group.MessageRelist
                                  : group.AttachmentRelist;
}

void TForumThreadList::PutRange(TForumClientGroup& group, std::unique_ptr<TForumClientRange> range) const {
  if (kind_ == lkConversations)
    group.PutConversationRange(std::move(range));
  else if (kind_ == lkMessages)
    group.PutMessageRange(std::move(range));
  else
    group.PutAttachmentRange(std::move(range));
}

// The same words serve as the request's command and as the status a successful reply repeats, so
// HandleReply compares against this function. For messages they are "LISTMESSAGES" and
// "RELISTMESSAGES".
std::u16string TForumThreadList::Command(bool relist) const {
  const std::u16string noun = kind_ == lkConversations ? u"CONVERSATIONS" : kind_ == lkMessages ? u"MESSAGES" : u"ATTACHMENTS";
  return (relist ? u"RELIST" : u"LIST") + noun;
}

// Taking a range out of a group's list changes the data: the whole choice
// runs as writer.
bool TForumThreadList::BuildRequest() {
  TForumDataWrite write;
  const auto wanted = [this](TForumClientGroup& group) {
    return !Ranges(group).empty() || Relist(group).IsSet();
  };
  TForumClientGroup* group = CurrentForumGroup();
  // The group on the panel is served first. Only when it wants nothing are the others searched in
  // database order, leaving out those with status "h".
  if (!group || !wanted(*group)) {
    group = nullptr;
    if (TForumDataBase* database = ForumDatabase()) {
      for (int32_t i = 0; i < database->GroupCount() && !group; ++i) {
        TForumClientGroup* candidate = database->GetGroup(i);
        if (candidate->Status != u'h' && wanted(*candidate)) group = candidate;
      }
    }
  }
  if (!group) return false;
  // Waiting ranges go before a relist. If there are none, the group was chosen because its relist
  // is set.
  const bool relist = Ranges(*group).empty();
  // Asked before the range is taken out, so a request that cannot begin leaves the group's list as
  // it was.
  if (!BeginRequest(Command(relist))) return false;
  Data->WriteInteger(group->Id);
  if (relist) {
    Relist(*group).WriteTo(*Data);
  } else {
    // The range moves into range_ while the request is under way, so that RequeueCurrent can give
    // it back. The erase then removes the emptied pointer left at the front.
    range_ = std::move(Ranges(*group).front());
    Ranges(*group).erase(Ranges(*group).begin());
    range_->WriteTo(*Data);
  }
  Data->WriteString(u"en");
  // Marks the request as under way; HandleReply does nothing while group_ is null.
  group_ = group;
  return true;
}

// A relist took no range out of the group, so for it only the marks of the request are reset.
void TForumThreadList::RequeueCurrent() {
  if (group_ && range_) PutRange(*group_, std::move(range_));
  range_.reset();
  group_ = nullptr;
}

// Reads the reply in the fixed order of its fields: for a list a range, the server's time and then
// the items; for a relist the highest number and then the items. An empty status puts the request
// back for another try. The data lock covers the merge, while the download thread is woken after
// its scope ends.
void TForumThreadList::HandleReply() {
  bool wakeDownload = false;
  {
    TForumDataWrite write;
    TForumClientGroup* group = group_;
    if (!group) return;
    const std::u16string status = CheckReplyStatus();
    if (status.empty()) {
      RequeueCurrent();
      return;
    }
    const bool listed = status == Command(false);
    const bool relisted = status == Command(true);
    if (listed || relisted) {
      TDateTime listTime = 0;
      if (listed) {
        auto range = std::make_unique<TForumClientRange>();
        range->ReadFrom(*Data);
        // A valid range in the reply is queued with the group, so a later BuildRequest asks for
        // it.
        if (range->IsValid()) PutRange(*group, std::move(range));
        Data->Need(1);
        listTime = Data->ReadDateTime();
        // The list time is the server's clock, so each list reply renews the offset between the
        // two clocks.
        ForumServerTimeOffset() = ForumTimeOffsetOf(ForumLocalNow(), listTime);
        group->ClearNewMarksOnce();
      } else {
        Data->Need(1);
        Relist(*group).MaxId = Data->ReadInteger();
      }
      if (kind_ == lkConversations) {
        group->MergeConversations(*Data, listTime);
      } else if (kind_ == lkMessages) {
        if (group->MergeMessages(*Data, listTime, CurrentForumConversation())) PostToPanel(kForumMsgMessages);
      } else if (group->MergeAttachments(*Data, listTime, CurrentForumMessage())) {
        PostToPanel(kForumMsgAttachments);
      }
    }
    if (kind_ == lkConversations) {
      if (IsCurrentGroup(group)) PostToPanel(kForumMsgConversations);
      wakeDownload = true;
    }
    // The range that was asked for is dropped here, since its reply has been handled; what remains
    // to be fetched was queued above.
    range_.reset();
    group_ = nullptr;
  }
  if (wakeDownload) WakeOrCreateConversationDownload();
}

// --- Queue threads ---

std::vector<TForumJob> TForumThreadQueue::QueuedJobs() {
  std::lock_guard lock(QueueLock);
  return Queue;
}

// Adds a job, or updates the one with the same key, so an item is not queued twice. With A, B, C
// waiting and B asked for again, the queue becomes B, A, C if the thread moves repeated jobs to
// the front and A, C, B if not. An attachment download instead keeps its place and takes the new
// file name.
void TForumThreadQueue::EnqueueJob(const TForumJob& job) {
  {
    std::lock_guard lock(QueueLock);
    const void* key = KeyOf(job);
    if (Ignored(job) || (Current.Set() && KeyOf(Current) == key)) {
      // Asked again while in flight: a download keeps the newer file name.
      if (!Ignored(job) && SlotIndex() == fslDownloadAttachment) Current.FileName = job.FileName;
    } else {
      auto queued = std::find_if(Queue.begin(), Queue.end(), [&](const TForumJob& j) { return KeyOf(j) == key; });
      if (queued == Queue.end()) {
        Queue.push_back(job);
      } else if (SlotIndex() == fslDownloadAttachment) {
        queued->FileName = job.FileName;  // its place is kept
      } else {
        Queue.erase(queued);
        if (MoveQueuedToFront())
          Queue.insert(Queue.begin(), job);
        else
          Queue.push_back(job);
      }
    }
  }
  // Called once the queue lock is released, because the woken thread needs that lock in
  // BuildRequest.
  Wake();
}

// Takes the data lock, as reader or writer, and then the queue lock; HandleReply uses the same
// order. Both stay held until the request is written, so the job's items cannot be released in
// between.
bool TForumThreadQueue::BuildRequest() {
  std::unique_ptr<TForumDataRead> read;
  std::unique_ptr<TForumDataWrite> write;
  if (BuildsAsWriter())
    write = std::make_unique<TForumDataWrite>();
  else
    read = std::make_unique<TForumDataRead>();
  std::lock_guard lock(QueueLock);
  TForumJob job;
  bool chosen = false;
  if (!Queue.empty()) {
    job = TakeFromEnd() ? Queue.back() : Queue.front();
  } else if (!ChooseJob(job)) {
    return false;
  } else {
    // A job from ChooseJob never was in the queue, so there is nothing to take out for it below.
    chosen = true;
  }
  const std::u16string command = CommandOf(job);
  // The job is still queued at this point, so it is not lost when the request cannot begin.
  if (!BeginRequest(command)) return false;
  if (!chosen) {
    if (TakeFromEnd())
      Queue.pop_back();
    else
      Queue.erase(Queue.begin());
  }
  // Current and CurrentCommand are set before WriteJob because the posting thread's WriteJob looks
  // at CurrentCommand to decide what to send.
  Current = job;
  CurrentCommand = command;
  WriteJob(job);
  return true;
}

// The job goes to the back of the queue. If it was cancelled while in flight, Current is empty and
// nothing returns.
void TForumThreadQueue::RequeueCurrent() {
  std::lock_guard lock(QueueLock);
  if (Current.Set()) Queue.push_back(Current);
  Current = TForumJob();
}

// The reply is handled as writer of the data but without the queue lock:
// what it releases is cancelled in every slot, this one's queue included,
// and the data lock already keeps every other handler and every release out.
void TForumThreadQueue::HandleReply() {
  TForumDataWrite write;
  {
    std::lock_guard lock(QueueLock);
    // The handlers work on this copy. Current stays set meanwhile, so a repeated request still
    // counts as in flight and a cancel can still clear it.
    Job = Current;
  }
  if (!Job.Set()) return;  // cancelled while in flight: the reply changes nothing
  const std::u16string status = CheckReplyStatus();
  if (status.empty()) {
    RequeueCurrent();
  } else {
    HandleStatus(status);
    std::lock_guard lock(QueueLock);
    Current = TForumJob();
  }
  Job = TForumJob();
}

// Forgets a conversation that is being released. Clearing Current makes HandleReply ignore a reply
// still to come, and erasing the queued jobs keeps BuildRequest from using the pointer.
void TForumThreadQueue::CancelConversation(TForumClientConversation* conversation) {
  std::lock_guard lock(QueueLock);
  if (Current.Conversation == conversation) Current = TForumJob();
  std::erase_if(Queue, [conversation](const TForumJob& job) { return job.Conversation == conversation; });
}

// Matches by the job's message, so it also drops attachment jobs that name this message, such as
// those of the deleting and posting threads.
void TForumThreadQueue::CancelMessage(TForumClientMessage* message) {
  std::lock_guard lock(QueueLock);
  if (Current.Message == message) Current = TForumJob();
  std::erase_if(Queue, [message](const TForumJob& job) { return job.Message == message; });
}

void TForumThreadQueue::CancelAttachment(TForumClientAttachment* attachment) {
  std::lock_guard lock(QueueLock);
  if (Current.Attachment == attachment) Current = TForumJob();
  std::erase_if(Queue, [attachment](const TForumJob& job) { return job.Attachment == attachment; });
}

// --- Conversation download ---

void TForumThreadDownloadConversation::Enqueue(TForumClientGroup* group, TForumClientConversation* conversation) {
  EnqueueJob({group, conversation, nullptr, nullptr, {}});
}

// A conversation is named to the server by its number, so one without a positive number cannot be
// asked for.
bool TForumThreadDownloadConversation::Ignored(const TForumJob& job) const {
  return job.Conversation->IsUpToDate() || job.Conversation->Id <= 0;
}

// Called when the queue is empty: picks the first conversation among the leading 20 of the shown
// group that is not up to date. With 50 conversations it looks at indexes 0 to 19, with 5 at all
// of them.
bool TForumThreadDownloadConversation::ChooseJob(TForumJob& job) {
  TForumClientGroup* group = CurrentForumGroup();
  if (!group) return false;
  const size_t scan = std::min(kForumAutoDownloadScan, group->Conversations.size());
  for (size_t i = 0; i < scan; ++i) {
    TForumClientConversation* conversation = group->Conversations[i].get();
    if (!conversation->IsUpToDate()) {
      job = {group, conversation, nullptr, nullptr, {}};
      return true;
    }
  }
  return false;
}

void TForumThreadDownloadConversation::WriteJob(const TForumJob& job) { Data->WriteInteger(job.Conversation->Id); }

// The conversation goes, or stays marked when a moderator keeps others' messages.
static void ApplyConversationDeletion(TForumClientGroup* group, TForumClientConversation* conversation) {
  // The conversation may be gone after this, so callers make it their last step and do not touch
  // the pointer again.
  if (MayKeepDeleted() && conversation->HasOthersMessages())
    conversation->MarkDeleted();
  else
    group->RemoveConversation(conversation);
}

void TForumThreadDownloadConversation::HandleStatus(const std::u16string& status) {
  TForumClientGroup* group = Job.Group;
  TForumClientConversation* conversation = Job.Conversation;
  if (status == u"DELETED") {
    conversation->MarkDeletedUpToDate();
    if (IsCurrentGroup(group)) PostToPanel(kForumMsgConversations);
    ApplyConversationDeletion(group, conversation);
  } else if (status == u"DOWNLOADCONVERSATION") {
    // Clearing comes before ReadMessages, so it cannot wipe marks that reading the reply sets.
    group->ClearNewMarksOnce();
    conversation->ReadMessages(*Data);
    if (conversation == CurrentForumConversation()) PostToPanel(kForumMsgMessages);
  }
}

// --- Attachment download ---

TForumThreadDownloadAttachment::TForumThreadDownloadAttachment() {
  // The list lives as long as the thread works: it is published here and freed in DoTerminate, not
  // in the destructor.
  ForumAttachmentsToOpen() = new TForumAttachmentList();
}

TForumThreadDownloadAttachment::~TForumThreadDownloadAttachment() = default;

void TForumThreadDownloadAttachment::DoTerminate() {
  {
    TForumDataWrite write;  // Release reads the list under the data lock
    // The exchange leaves nullptr behind, which the code that loads the pointer takes as "no
    // list".
    delete ForumAttachmentsToOpen().exchange(nullptr);
  }
  TForumThreadQueue::DoTerminate();
}

void TForumThreadDownloadAttachment::Enqueue(const std::u16string& fileName, TForumClientAttachment* attachment) {
  // An empty file name means the attachment is downloaded to be opened. If it already waits in the
  // open list, its content is here and no second download is queued.
  if (fileName.empty()) {
    TForumAttachmentList* toOpen = ForumAttachmentsToOpen().load();
    if (toOpen && toOpen->Contains(attachment)) return;
  }
  EnqueueJob({nullptr, nullptr, nullptr, attachment, fileName});
}

void TForumThreadDownloadAttachment::WriteJob(const TForumJob& job) { Data->WriteInteger(job.Attachment->Id); }

void TForumThreadDownloadAttachment::HandleStatus(const std::u16string& status) {
  TForumClientAttachment* attachment = Job.Attachment;
  // These jobs carry no message pointer, so the shown message is recognised by its number.
  const auto postIfCurrent = [this, attachment] {
    const TForumClientMessage* message = CurrentForumMessage();
    if (message && message->Id == attachment->MessageId) PostToPanel(kForumMsgAttachments);
  };
  if (status == u"DELETED") {
    attachment->Status = u'd';
    postIfCurrent();
  } else if (status == u"DOWNLOADATTACHMENT") {
    attachment->TakeData(*Data);
    std::u16string fileName;
    {
      // Asked again while in flight, the download keeps the newer file name.
      std::lock_guard lock(QueueLock);
      // If a cancel has cleared Current in the meantime, the name in the Job copy is used.
      fileName = Current.Set() ? Current.FileName : Job.FileName;
    }
    if (!fileName.empty()) {
      // A failed save becomes ErrorText and does not leave the handler, so the panel is still told
      // and the job still ends normally.
      try {
        attachment->SaveToFile(fileName);
      } catch (const std::exception& e) {
        ErrorText = std::u16string(msg::kForumDownloadFailed) + u"\r\n\r\n" + ExceptionText(e);
      }
      postIfCurrent();
    } else {
      // The list is null once the thread has begun to end, so the pointer is tested before the
      // attachment is added.
      if (TForumAttachmentList* toOpen = ForumAttachmentsToOpen().load()) toOpen->Add(attachment);
      PostToPanel(kForumMsgOpenAttachments);
    }
  }
}

// --- Deletions ---

void TForumThreadDeleteConversation::Enqueue(TForumClientGroup* group, TForumClientConversation* conversation) {
  EnqueueJob({group, conversation, nullptr, nullptr, {}});
}

void TForumThreadDeleteConversation::WriteJob(const TForumJob& job) { Data->WriteInteger(job.Conversation->Id); }

void TForumThreadDeleteConversation::HandleStatus(const std::u16string& status) {
  TForumClientGroup* group = Job.Group;
  TForumClientConversation* conversation = Job.Conversation;
  if (status == u"HASREPLIES") {
    ErrorText = RefusalText(CurrentCommand, status);
    // The server kept the conversation, so a deletion mark set on it is taken back; any other
    // status stays.
    if (conversation->Status == u'd') {
      conversation->Status = 0;
      if (IsCurrentGroup(group)) PostToPanel(kForumMsgConversations);
    }
  } else if (status == u"DELETECONVERSATION") {
    // The panel is told before the deletion is applied, because the conversation may not exist
    // afterwards. The writer's lock is still held, so readers of the lists get in only after the
    // change.
    if (IsCurrentGroup(group)) PostToPanel(kForumMsgConversations);
    ApplyConversationDeletion(group, conversation);
  }
}

void TForumThreadDeleteMessage::Enqueue(TForumClientGroup* group, TForumClientConversation* conversation,
                                        TForumClientMessage* message) {
  EnqueueJob({group, conversation, message, nullptr, {}});
}

void TForumThreadDeleteMessage::WriteJob(const TForumJob& job) { Data->WriteInteger(job.Message->Id); }

void TForumThreadDeleteMessage::HandleStatus(const std::u16string& status) {
  TForumClientGroup* group = Job.Group;
  TForumClientConversation* conversation = Job.Conversation;
  TForumClientMessage* message = Job.Message;
  // Worked out first, since the message may be removed further down. The user's own messages are
  // removed even for the roles that keep deleted ones.
  const bool keep = MayKeepDeleted() && !message->Mine;
  if (status == u"OTHERUSER") {
    ErrorText = RefusalText(CurrentCommand, status);
    if (message->Status == u'd') {
      message->Status = 0;
      if (conversation == CurrentForumConversation()) PostToPanel(kForumMsgMessages);
    }
  } else if (status == u"DELETEMESSAGE") {
    if (conversation == CurrentForumConversation()) PostToPanel(kForumMsgMessages);
    if (keep)
      message->MarkDeleted();
    else
      conversation->RemoveMessage(message);
  } else if (status == u"DELETECONVERSATION") {
    // The reply can name the conversation although a message was to be deleted; then the whole
    // conversation is marked or removed. The message pointer is not used after that.
    if (IsCurrentGroup(group)) PostToPanel(kForumMsgConversations);
    if (keep)
      conversation->MarkDeleted();
    else
      group->RemoveConversation(conversation);
  }
}

void TForumThreadDeleteAttachment::Enqueue(TForumClientMessage* message, TForumClientAttachment* attachment) {
  EnqueueJob({nullptr, nullptr, message, attachment, {}});
}

void TForumThreadDeleteAttachment::WriteJob(const TForumJob& job) { Data->WriteInteger(job.Attachment->Id); }

void TForumThreadDeleteAttachment::HandleStatus(const std::u16string& status) {
  TForumClientMessage* message = Job.Message;
  TForumClientAttachment* attachment = Job.Attachment;
  if (status == u"OTHERUSER") {
    ErrorText = RefusalText(CurrentCommand, status);
    if (attachment->Status == u'd') {
      attachment->Status = 0;
      if (message == CurrentForumMessage()) PostToPanel(kForumMsgAttachments);
    }
  } else if (status == u"DELETEATTACHMENT") {
    if (message == CurrentForumMessage()) PostToPanel(kForumMsgAttachments);
    // Follows the rule for messages: others' attachments stay marked for the roles that keep
    // deleted items, the rest are removed.
    if (MayKeepDeleted() && !message->Mine)
      attachment->Status = u'd';
    else
      message->RemoveAttachment(attachment);
  }
}

// --- Posting ---

void TForumThreadPostMessage::Enqueue(TForumClientGroup* group, TForumClientConversation* conversation,
                                      TForumClientMessage* message) {
  EnqueueJob({group, conversation, message, nullptr, {}});
}

// The new conversation is tested first, because its message travels with it in one request.
// Otherwise the number decides: a message numbered 512 is an edit, one numbered 0 a new post.
std::u16string TForumThreadPostMessage::CommandOf(const TForumJob& job) const {
  if (job.Group->IsNewConversation(job.Conversation)) return u"POSTCONVERSATION";
  return job.Message->Id > 0 ? u"EDITMESSAGE" : u"POSTMESSAGE";
}

void TForumThreadPostMessage::WriteJob(const TForumJob& job) {
  // The qualified names call the base classes' WriteTo, whatever the client classes define. A new
  // conversation's record goes before the message's record and text.
  if (CurrentCommand == u"POSTCONVERSATION") job.Conversation->TForumConversation::WriteTo(*Data);
  job.Message->TForumMessage::WriteTo(*Data);
  job.Message->WriteText(*Data);
}

void TForumThreadPostMessage::RequeueCurrent() {
  std::lock_guard lock(QueueLock);
  if (!Current.Set()) return;
  TForumClientConversation* conversation = Current.Conversation;
  // Nothing was posted, so both go back to draft statuses, which sort first in the lists. A
  // conversation with 3 posted messages becomes "R", one with none becomes "E".
  conversation->Status = conversation->PostedMessageCount() > 0 ? u'R' : u'E';
  Current.Message->Status = u'E';
  if (IsCurrentGroup(Current.Group)) PostToPanel(kForumMsgConversations);
  Queue.push_back(Current);
  Current = TForumJob();
}

// A refused message goes back to the posted one of its number (an edit) or away.
void TForumThreadPostMessage::DropMessage() {
  // Release comes first, so that the thread slots let go of the message before it is discarded.
  // Job.Message is cleared because the pointer may not be used afterwards, and the same holds for
  // a caller's own copy of it.
  Job.Message->Release();
  Job.Conversation->DiscardNewMessage(Job.Message);
  Job.Message = nullptr;
}

void TForumThreadPostMessage::HandleStatus(const std::u16string& status) {
  TForumClientGroup* group = Job.Group;
  TForumClientConversation* conversation = Job.Conversation;
  TForumClientMessage* message = Job.Message;
  if (status == u"DELETED") {
    // The conversation no longer exists on the server. It is marked as deleted, but the message
    // stays as a draft, so its text is not lost.
    conversation->Status = u'd';
    message->Status = u'E';
    if (IsCurrentGroup(group)) PostToPanel(kForumMsgConversations);
  } else if (status == u"OTHERUSER") {
    ErrorText = RefusalText(CurrentCommand, status);
    DropMessage();
    if (conversation == CurrentForumConversation()) PostToPanel(kForumMsgMessages);
  } else if (status == u"READONLY") {
    ErrorText = RefusalText(CurrentCommand, status);
    DropMessage();
    // A new conversation that was refused is taken away as well. An existing one stays, and only
    // its message list has to be shown again.
    if (group->IsNewConversation(conversation)) {
      conversation->Release();
      group->RemoveNewConversation(conversation);
      if (IsCurrentGroup(group)) PostToPanel(kForumMsgConversations);
    } else if (conversation == CurrentForumConversation()) {
      PostToPanel(kForumMsgMessages);
    }
  } else if (status == u"POSTCONVERSATION" && status == CurrentCommand) {
    // The reply is read into a temporary record and then assigned, so the conversation object
    // stays the same and pointers to it remain good.
    auto record = std::make_unique<TForumClientConversation>();
    record->ReadFrom(*Data);
    conversation->Assign(record.get());
    Data->Need(1);
    message->Id = Data->ReadInteger();
    group->ConversationPosted(conversation, message);
    // The number is kept because ReadMessages may drop or replace messages. The message is then
    // looked up again instead of trusting the old pointer.
    const int32_t number = message->Id;
    conversation->ReadMessages(*Data);
    QueueAttachments(conversation->FindMessage(number));
  } else if ((status == u"POSTMESSAGE" || status == u"EDITMESSAGE") && status == CurrentCommand) {
    // Kept before the reply overwrites the number, since ReplaceMessage needs both. If message 120
    // was edited and the reply says 135, oldNumber is 120 and Id is 135.
    const int32_t oldNumber = message->Id;
    Data->Need(1);
    message->Id = Data->ReadInteger();
    if (status == u"POSTMESSAGE")
      conversation->MessagePosted(message);
    else
      conversation->ReplaceMessage(message, oldNumber);
    conversation->ClearNewMarks();
    const int32_t number = message->Id;
    conversation->ReadMessages(*Data);
    // The reply may have dropped the message: only what is still there counts.
    TForumClientMessage* posted = conversation->FindMessage(number);
    if (posted) conversation->LastPost = posted->Edited;
    QueueAttachments(posted);
  }
}

// Hands the unsent attachments of a posted message to the attachment posting thread, making that
// thread if its slot is empty. A null message, one dropped by the reply, queues nothing, but the
// panel is told all the same.
void TForumThreadPostMessage::QueueAttachments(TForumClientMessage* message) {
  if (message && message->NewAttachmentCount() > 0) {
    // Held until the jobs are queued, so the slot's thread cannot be exchanged in between by
    // others who take this lock.
    std::lock_guard lock(ForumThreadSlotsLock());
    auto* thread = dynamic_cast<TForumThreadPostAttachment*>(ForumThreadSlots()[fslPostAttachment]);
    const bool made = !thread && !ForumThreadSlots()[fslPostAttachment];
    if (made) {
      thread = new TForumThreadPostAttachment();
      ForumThreadSlots()[fslPostAttachment] = thread;
    }
    if (thread) {
      for (int32_t i = message->NewAttachmentCount(); i-- > 0;) {
        TForumClientAttachment* attachment = message->GetNewAttachment(i);
        // The attachment gets the numbers known from the reply before it is queued, as does its
        // status "S".
        attachment->ConversationId = Job.Conversation->Id;
        attachment->MessageId = message->Id;
        attachment->Status = u'S';
        thread->Enqueue(message, attachment);
      }
      // A new thread starts only after its jobs are queued, so they are already there when it
      // first looks.
      if (made) thread->Start();
    }
  }
  if (IsCurrentGroup(Job.Group)) PostToPanel(kForumMsgConversations);
}

void TForumThreadPostAttachment::Enqueue(TForumClientMessage* message, TForumClientAttachment* attachment) {
  EnqueueJob({nullptr, nullptr, message, attachment, {}});
}

void TForumThreadPostAttachment::WriteJob(const TForumJob& job) { job.Attachment->WriteForPost(*Data); }

void TForumThreadPostAttachment::HandleStatus(const std::u16string& status) {
  TForumClientMessage* message = Job.Message;
  TForumClientAttachment* attachment = Job.Attachment;
  if (status == u"DELETED") {
    // The message is gone on the server, so it is marked as deleted, while the attachment returns
    // to status "E".
    message->Status = u'd';
    attachment->Status = u'E';
    if (message == CurrentForumMessage()) PostToPanel(kForumMsgAttachments);
  } else if (status == u"OTHERUSER") {
    ErrorText = RefusalText(CurrentCommand, status);
    if (attachment->Status == u'd') {
      attachment->Status = 0;
      if (message == CurrentForumMessage()) PostToPanel(kForumMsgAttachments);
    }
  } else if (status == u"POSTATTACHMENT") {
    // Read into a temporary and assigned, so the attachment object that the message and the panel
    // point to stays the same.
    auto record = std::make_unique<TForumClientAttachment>();
    record->ReadFrom(*Data);
    attachment->Assign(record.get());
    message->AttachmentPosted(attachment);
    if (message == CurrentForumMessage()) PostToPanel(kForumMsgAttachments);
  }
}

// --- Archiving ---

std::vector<TForumJob> TForumThreadArchiveConversation::QueuedJobs() {
  // Lists only what still waits; conversations already sent are in in_flight_ and do not appear.
  std::lock_guard lock(queue_lock_);
  return queue_;
}

void TForumThreadArchiveConversation::Enqueue(TForumClientGroup* group, TForumClientConversation* conversation) {
  {
    std::lock_guard lock(queue_lock_);
    const auto same = [conversation](const TForumJob& job) { return job.Conversation == conversation; };
    // A conversation whose archiving is under way is not queued again; the thread is woken all the
    // same.
    if (std::none_of(in_flight_.begin(), in_flight_.end(), same)) {
      const TForumJob job{group, conversation, nullptr, nullptr, {}};
      if (std::erase_if(queue_, same) > 0)
        queue_.insert(queue_.begin(), job);  // asked again: next in line
      else
        queue_.push_back(job);
    }
  }
  Wake();
}

// Sends the whole queue in one request, the count and then the numbers: conversations 7, 9 and 12
// are written as 3, 7, 9, 12. Reading access is enough, since only the thread's own lists change.
bool TForumThreadArchiveConversation::BuildRequest() {
  TForumDataRead read;
  std::lock_guard lock(queue_lock_);
  if (queue_.empty() || !BeginRequest(u"ARCHIVECONVERSATIONS")) return false;
  Data->WriteInteger(static_cast<int32_t>(queue_.size()));
  for (const TForumJob& job : queue_) Data->WriteInteger(job.Conversation->Id);
  // The jobs are kept here until the reply, so they can be marked as archived or queued again.
  in_flight_.insert(in_flight_.end(), queue_.begin(), queue_.end());
  queue_.clear();
  return true;
}

void TForumThreadArchiveConversation::RequeueCurrent() {
  std::lock_guard lock(queue_lock_);
  // The jobs go behind those that were queued while the request was under way.
  queue_.insert(queue_.end(), in_flight_.begin(), in_flight_.end());
  in_flight_.clear();
}

void TForumThreadArchiveConversation::HandleReply() {
  TForumDataWrite write;
  std::lock_guard lock(queue_lock_);
  // Empty when every conversation of the request was cancelled meanwhile; the reply then has
  // nothing to change.
  if (in_flight_.empty()) return;
  const std::u16string status = CheckReplyStatus();
  if (status.empty()) {
    RequeueCurrent();
  } else if (status == u"ARCHIVECONVERSATIONS") {
    // One status answers for all conversations sent, and the panel gets one message however many
    // of them belong to its group.
    bool current = false;
    for (const TForumJob& job : in_flight_) {
      job.Conversation->MarkArchived();
      if (IsCurrentGroup(job.Group)) current = true;
    }
    in_flight_.clear();
    if (current) PostToPanel(kForumMsgConversations);
  }
}

void TForumThreadArchiveConversation::CancelConversation(TForumClientConversation* conversation) {
  std::lock_guard lock(queue_lock_);
  const auto same = [conversation](const TForumJob& job) { return job.Conversation == conversation; };
  std::erase_if(queue_, same);
  // Needed as well as the queue: HandleReply marks every conversation still in in_flight_, so a
  // released one must not stay there.
  std::erase_if(in_flight_, same);
}

}  // namespace vtq
