#pragma once
// The forum's worker threads: one per kind of job, at most one of each kind,
// held in 13 slots. A thread builds a request, sends it with the forum
// transport, folds the reply into the client data under ForumDataLock and
// tells the panel what changed by posting messages (1025-1032). A loop
// thread sleeps on its wake event between jobs; a failed send goes back into
// its queue and is sent again after a pause (while another thread is busy)
// or after the next login.
//
// Lock order, outermost first: ForumDataLock, a thread's own queue lock,
// ForumThreadSlotsLock, other threads' queue locks. A queue thread handles a
// reply as writer of the data without its queue lock (what it releases is
// cancelled in every queue, its own included). ForumLoginLock is only ever
// taken alone. No box is shown while the data lock is held: texts wait in
// ErrorText until the locks are released.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "forum/forum_client_data.h"
#include "forum/forum_globals.h"
#include "forum/net/forum_data_post.h"
#include "forum/net/forum_records.h"
#include "forum/net/http_client.h"
#include "platform/threads.h"

namespace vtq {

class TForumDataBase;
class TForumThread;

enum TForumThreadState : uint8_t {
  ftsIdle,            // a loop thread finished a job
  ftsConnecting,      // a request is about to be built or sent
  ftsTransferring,    // the transfer began
  ftsProcessing,      // the reply is being read
  ftsNotLoggedIn,     // "NEEDLOGIN", or no login to begin a request with
  ftsNoConnection,    // sending failed
  ftsError,           // the server answered "ERROR"
};

// The slots, one per kind of job.
enum TForumSlot : int {
  fslLogin,
  fslListGroups,
  fslListConversations,
  fslListMessages,
  fslListAttachments,
  fslDownloadConversation,
  fslDownloadAttachment,
  fslDeleteConversation,
  fslDeleteMessage,
  fslDeleteAttachment,
  fslPostMessage,
  fslPostAttachment,
  fslArchiveConversation,
};
inline constexpr int kForumSlotCount = 13;

// Messages to the panel (the second argument is 0 but for the first).
inline constexpr int kForumMsgThreadState = 1025;    // the slot index: a state changed or a thread ended
inline constexpr int kForumMsgGroups = 1026;         // the groups changed
inline constexpr int kForumMsgConversations = 1027;  // the current group's conversations changed
inline constexpr int kForumMsgMessages = 1028;       // the current conversation's messages changed
inline constexpr int kForumMsgAttachments = 1029;    // the current message's attachments changed
inline constexpr int kForumMsgOpenAttachments = 1030;  // an attachment waits to be opened
inline constexpr int kForumMsgOpenLink = 1032;       // the waiting forum link can be opened

// The pause before a failed send is tried again while another thread works.
inline constexpr uint32_t kForumRetryPause = 30000;
// The pause the threads use (milliseconds; kForumRetryPause unless a test
// shortens it).
std::atomic<uint32_t>& ForumRetryPause();

// What the threads need of the forum panel. The panel's window posts
// itself events; the boxes run on the main thread.
class IForumPanel {
 public:
  virtual ~IForumPanel() = default;
  // Any thread:
  virtual bool WindowExists() = 0;
  virtual void PostPanelMessage(int message, int wParam) = 0;
  virtual void ApplyProxySettings(THttpClient& client) = 0;
  virtual TForumUser UserRecord() = 0;
  virtual bool AllGroups() = 0;
  virtual std::u16string ProductName() = 0;
  virtual std::u16string ProductAddress() = 0;
  // The forum server: scheme, host and port.
  virtual std::u16string ServerAddress() = 0;
  // A forum link waits to be opened (its group and a conversation or meta path).
  virtual bool ForumLinkWaiting() = 0;
  // Main thread only. The error box: whether it is on screen now; lines
  // added to the box on screen; the box shown modally. The info box.
  virtual bool ErrorBoxShowing() = 0;
  virtual void AddToErrorBox(const std::vector<std::u16string>& lines) = 0;
  virtual void ShowErrorBox(const std::u16string& text) = 0;
  virtual void ShowInfoBox(const std::u16string& text) = 0;
};

// The panel the threads serve (nullptr: none).
IForumPanel*& ForumPanel();

// The slots and their lock, the login and its lock, the store and whether
// the group list has come.
std::array<TForumThread*, kForumSlotCount>& ForumThreadSlots();
TCriticalSection& ForumThreadSlotsLock();
std::unique_ptr<TForumLogin>& CurrentForumLogin();
TCriticalSection& ForumLoginLock();
TForumDataBase*& ForumDatabase();
std::atomic<bool>& ForumGroupsListed();

// The last state of each slot's thread, for the panel: written by the
// thread itself, read by anyone without a lock.
std::array<std::atomic<uint8_t>, kForumSlotCount>& ForumSlotStates();

// The forum threads that exist (made and not yet deleted): the panel waits
// for 0 before it lets the data go.
std::atomic<int>& ForumThreadsAlive();

// Lets the thread slots forget released data (installed as
// ForumSlotNotifier() by the first thread made, or by the panel).
void InstallForumSlotNotifier();

// The local time minus the server's, to the nearest whole minute.
double ForumTimeOffsetOf(TDateTime localNow, TDateTime serverTime);

// An event that lets one waiter through per SetEvent and resets itself.
class TAutoResetEvent {
 public:
  void SetEvent();
  // Waits without time limit.
  void WaitFor();

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool signalled_ = false;
};

class TForumThread : public TThread {
 public:
  TForumThread();
  virtual int SlotIndex() const = 0;
  // The title put above error texts.
  virtual std::u16string GetErrorCaption() const;
  // Asks the thread to end; a running request is aborted.
  virtual void Stop();
  virtual bool IsLoop() const { return false; }
  virtual void CancelConversation(TForumClientConversation*) {}
  virtual void CancelMessage(TForumClientMessage*) {}
  virtual void CancelAttachment(TForumClientAttachment*) {}

  TForumThreadState State() const { return static_cast<TForumThreadState>(state_.load()); }

 protected:
  ~TForumThread() override;
  void Execute() override;
  void TerminatedSet() override;
  virtual void Work();
  // Fills the request; false when there is nothing to send.
  virtual bool BuildRequest() = 0;
  virtual void HandleReply() = 0;

  void SetState(TForumThreadState state);
  // The version line, the command and the login; false without a login.
  bool BeginRequest(const std::u16string& command);
  // Reads the reply's head; "ERROR" and "NEEDLOGIN" are handled here and
  // give an empty status.
  std::u16string CheckReplyStatus();
  void Send();
  // Posts a message to the panel when its window exists.
  void PostToPanel(int message, int wParam = 0);
  // Shows ErrorText (when not empty) with the error or the info box on the
  // main thread, waiting until it is closed, and clears it.
  void ShowError();
  void ShowInfo();
  // A refusal text of this command and status (empty when none).
  static std::u16string RefusalText(const std::u16string& command, const std::u16string& status);
  // The text of an exception for a box.
  static std::u16string ExceptionText(const std::exception& e);

  std::u16string ErrorText;
  std::unique_ptr<THttpClient> Http;
  std::unique_ptr<TForumDataPost> Data;

 private:
  std::atomic<uint8_t> state_{ftsIdle};
};

// Makes a thread in its slot and starts it; the caller holds ForumThreadSlotsLock.
template <class T, class... Args>
T* CreateForumThreadInSlot(Args&&... args) {
  T* thread = new T(std::forward<Args>(args)...);
  ForumThreadSlots()[thread->SlotIndex()] = thread;
  thread->Start();
  return thread;
}

class TForumThreadLogin : public TForumThread {
 public:
  explicit TForumThreadLogin(int32_t extra = 0) : extra_(extra) {}
  int SlotIndex() const override { return fslLogin; }

 protected:
  bool BuildRequest() override;
  void HandleReply() override;

 private:
  int32_t extra_;
};

// The login of a panel that logs in while a login still exists: sends
// nothing and starts the work of a login.
class TForumThreadReuseLogin : public TForumThreadLogin {
 protected:
  void Execute() override;
};

class TForumThreadListGroups : public TForumThread {
 public:
  int SlotIndex() const override { return fslListGroups; }

 protected:
  bool BuildRequest() override;
  void HandleReply() override;
};

// After a login: loads the store, starts the group list and the list
// threads, wakes the others.
void StartAfterForumLogin();

class TForumThreadLoop : public TForumThread {
 public:
  bool IsLoop() const override { return true; }
  void Wake() { wake_.SetEvent(); }
  void Stop() override;

 protected:
  void Work() override;
  // Puts the job in flight back after a failed send.
  virtual void RequeueCurrent() = 0;

 private:
  // The pause before a retry; ends at once when the thread is stopped.
  void PauseBeforeRetry();
  TAutoResetEvent wake_;
  TEvent stopped_;
};

// Listing conversations, messages or attachments: one rule for three kinds.
class TForumThreadList : public TForumThreadLoop {
 protected:
  enum TKind { lkConversations, lkMessages, lkAttachments };
  explicit TForumThreadList(TKind kind) : kind_(kind) {}
  bool BuildRequest() override;
  void HandleReply() override;
  void RequeueCurrent() override;

 private:
  TForumItems<TForumClientRange>& Ranges(TForumClientGroup& group) const;
  TForumClientRelist& Relist(TForumClientGroup& group) const;
  void PutRange(TForumClientGroup& group, std::unique_ptr<TForumClientRange> range) const;
  std::u16string Command(bool relist) const;
  TKind kind_;
  TForumClientGroup* group_ = nullptr;
  std::unique_ptr<TForumClientRange> range_;
};

class TForumThreadListConversations : public TForumThreadList {
 public:
  TForumThreadListConversations() : TForumThreadList(lkConversations) {}
  int SlotIndex() const override { return fslListConversations; }
};

class TForumThreadListMessages : public TForumThreadList {
 public:
  TForumThreadListMessages() : TForumThreadList(lkMessages) {}
  int SlotIndex() const override { return fslListMessages; }
};

class TForumThreadListAttachments : public TForumThreadList {
 public:
  TForumThreadListAttachments() : TForumThreadList(lkAttachments) {}
  int SlotIndex() const override { return fslListAttachments; }
};

// One job of a queue thread: the items it names (nullptr where the kind
// has none) and, for downloads of attachments, the file name.
struct TForumJob {
  TForumClientGroup* Group = nullptr;
  TForumClientConversation* Conversation = nullptr;
  TForumClientMessage* Message = nullptr;
  TForumClientAttachment* Attachment = nullptr;
  std::u16string FileName;
  bool Set() const { return Conversation || Message || Attachment; }
};

// The queue threads: a queue of jobs under a lock of their own and the job
// in flight.
class TForumThreadQueue : public TForumThreadLoop {
 public:
  void CancelConversation(TForumClientConversation* conversation) override;
  void CancelMessage(TForumClientMessage* message) override;
  void CancelAttachment(TForumClientAttachment* attachment) override;
  // What is queued, for the panel and tests.
  std::vector<TForumJob> QueuedJobs();

 protected:
  bool BuildRequest() override;
  void HandleReply() override;
  void RequeueCurrent() override;
  // Adds a job by the thread's rules and wakes it.
  void EnqueueJob(const TForumJob& job);
  // The job's key item (what identifies it in the queue).
  virtual const void* KeyOf(const TForumJob& job) const = 0;
  // The place an already queued job moves to: true the front, false the end.
  virtual bool MoveQueuedToFront() const { return true; }
  // Whether the next job comes from the end of the queue.
  virtual bool TakeFromEnd() const { return false; }
  virtual bool Ignored(const TForumJob&) const { return false; }
  // With the queue empty: a job of the thread's own choosing.
  virtual bool ChooseJob(TForumJob&) { return false; }
  virtual std::u16string CommandOf(const TForumJob& job) const = 0;
  // Writes the job's lines after the request head.
  virtual void WriteJob(const TForumJob& job) = 0;
  // Handles the reply's status for the current job (locks held).
  virtual void HandleStatus(const std::u16string& status) = 0;
  // The data lock is taken as writer for BuildRequest (it changes the item).
  virtual bool BuildsAsWriter() const { return false; }

  TCriticalSection QueueLock;
  std::vector<TForumJob> Queue;
  TForumJob Current;
  std::u16string CurrentCommand;
  // The job whose reply is being handled (this thread's own copy).
  TForumJob Job;
};

class TForumThreadDownloadConversation : public TForumThreadQueue {
 public:
  int SlotIndex() const override { return fslDownloadConversation; }
  void Enqueue(TForumClientGroup* group, TForumClientConversation* conversation);

 protected:
  const void* KeyOf(const TForumJob& job) const override { return job.Conversation; }
  bool MoveQueuedToFront() const override { return false; }
  bool TakeFromEnd() const override { return true; }
  bool Ignored(const TForumJob& job) const override;
  bool ChooseJob(TForumJob& job) override;
  std::u16string CommandOf(const TForumJob&) const override { return u"DOWNLOADCONVERSATION"; }
  void WriteJob(const TForumJob& job) override;
  void HandleStatus(const std::u16string& status) override;
};

class TForumThreadDownloadAttachment : public TForumThreadQueue {
 public:
  TForumThreadDownloadAttachment();
  ~TForumThreadDownloadAttachment() override;
  int SlotIndex() const override { return fslDownloadAttachment; }
  // An empty file name: the attachment is to be opened.
  void Enqueue(const std::u16string& fileName, TForumClientAttachment* attachment);

 protected:
  void DoTerminate() override;
  const void* KeyOf(const TForumJob& job) const override { return job.Attachment; }
  std::u16string CommandOf(const TForumJob&) const override { return u"DOWNLOADATTACHMENT"; }
  void WriteJob(const TForumJob& job) override;
  void HandleStatus(const std::u16string& status) override;
};

class TForumThreadDeleteConversation : public TForumThreadQueue {
 public:
  int SlotIndex() const override { return fslDeleteConversation; }
  void Enqueue(TForumClientGroup* group, TForumClientConversation* conversation);

 protected:
  const void* KeyOf(const TForumJob& job) const override { return job.Conversation; }
  std::u16string CommandOf(const TForumJob&) const override { return u"DELETECONVERSATION"; }
  void WriteJob(const TForumJob& job) override;
  void HandleStatus(const std::u16string& status) override;
};

class TForumThreadDeleteMessage : public TForumThreadQueue {
 public:
  int SlotIndex() const override { return fslDeleteMessage; }
  void Enqueue(TForumClientGroup* group, TForumClientConversation* conversation, TForumClientMessage* message);

 protected:
  const void* KeyOf(const TForumJob& job) const override { return job.Message; }
  std::u16string CommandOf(const TForumJob&) const override { return u"DELETEMESSAGE"; }
  void WriteJob(const TForumJob& job) override;
  void HandleStatus(const std::u16string& status) override;
};

class TForumThreadDeleteAttachment : public TForumThreadQueue {
 public:
  int SlotIndex() const override { return fslDeleteAttachment; }
  void Enqueue(TForumClientMessage* message, TForumClientAttachment* attachment);

 protected:
  const void* KeyOf(const TForumJob& job) const override { return job.Attachment; }
  std::u16string CommandOf(const TForumJob&) const override { return u"DELETEATTACHMENT"; }
  void WriteJob(const TForumJob& job) override;
  void HandleStatus(const std::u16string& status) override;
};

class TForumThreadPostMessage : public TForumThreadQueue {
 public:
  int SlotIndex() const override { return fslPostMessage; }
  void Enqueue(TForumClientGroup* group, TForumClientConversation* conversation, TForumClientMessage* message);

 protected:
  const void* KeyOf(const TForumJob& job) const override { return job.Message; }
  std::u16string CommandOf(const TForumJob& job) const override;
  void WriteJob(const TForumJob& job) override;
  void HandleStatus(const std::u16string& status) override;
  void RequeueCurrent() override;

 private:
  void DropMessage();
  void QueueAttachments(TForumClientMessage* message);
};

class TForumThreadPostAttachment : public TForumThreadQueue {
 public:
  int SlotIndex() const override { return fslPostAttachment; }
  void Enqueue(TForumClientMessage* message, TForumClientAttachment* attachment);

 protected:
  const void* KeyOf(const TForumJob& job) const override { return job.Attachment; }
  std::u16string CommandOf(const TForumJob&) const override { return u"POSTATTACHMENT"; }
  void WriteJob(const TForumJob& job) override;
  void HandleStatus(const std::u16string& status) override;
  bool BuildsAsWriter() const override { return true; }
};

class TForumThreadArchiveConversation : public TForumThreadLoop {
 public:
  int SlotIndex() const override { return fslArchiveConversation; }
  void Enqueue(TForumClientGroup* group, TForumClientConversation* conversation);
  void CancelConversation(TForumClientConversation* conversation) override;
  std::vector<TForumJob> QueuedJobs();

 protected:
  bool BuildRequest() override;
  void HandleReply() override;
  void RequeueCurrent() override;

 private:
  TCriticalSection queue_lock_;
  std::vector<TForumJob> queue_;
  std::vector<TForumJob> in_flight_;
};

}  // namespace vtq
