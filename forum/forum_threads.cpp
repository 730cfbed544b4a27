/*
 * Runs the forum's requests to the server on worker threads, each registered in a slot of one
 * shared table. A thread's Execute makes its HTTP client and data buffer and calls Work, which
 * builds a request, sends it and handles the reply; the looping kind repeats this until its work
 * runs out, then sleeps until woken. The current login, the slot table and the forum data have
 * separate locks. A successful login loads the database first and then creates or wakes the
 * threads that depend on it.
 */
#include "forum/forum_threads.h"

#include <cmath>

#include "filesearch/model/read_write_sync.h"
#include "forum/forum_database.h"
#include "forum/forum_messages.h"
#include "forum/forum_thread_locks.h"
#include "platform/format.h"
#include "platform/utf.h"

namespace vtq {

namespace {

#include "forum/forum_thread_tables.inc"

// The reply versions the threads read.
constexpr int32_t kHighestReplyVersion = 2;

// Passes released data to every occupied slot.
class TForumSlotNotifier : public IForumSlotNotifier {
 public:
  // The slots lock is held across the calls because a thread clears its slot under the same lock
  // before it ends, so no thread found here can be freed halfway through.
  void CancelConversation(TForumClientConversation* conversation) override {
    std::lock_guard lock(ForumThreadSlotsLock());
    for (TForumThread* thread : ForumThreadSlots())
      if (thread) thread->CancelConversation(conversation);
  }
  void CancelMessage(TForumClientMessage* message) override {
    std::lock_guard lock(ForumThreadSlotsLock());
    for (TForumThread* thread : ForumThreadSlots())
      if (thread) thread->CancelMessage(message);
  }
  void CancelAttachment(TForumClientAttachment* attachment) override {
    std::lock_guard lock(ForumThreadSlotsLock());
    for (TForumThread* thread : ForumThreadSlots())
      if (thread) thread->CancelAttachment(attachment);
  }
  void WakeListThreads() override {
    std::lock_guard lock(ForumThreadSlotsLock());
    // The cast gives null both for an empty slot and for a thread that does not loop, so neither
    // needs its own test.
    for (int slot : {fslListConversations, fslListMessages, fslListAttachments})
      if (auto* loop = dynamic_cast<TForumThreadLoop*>(ForumThreadSlots()[slot])) loop->Wake();
  }
};

}  // namespace

std::atomic<uint32_t>& ForumRetryPause() {
  static std::atomic<uint32_t> pause{kForumRetryPause};
  return pause;
}

IForumPanel*& ForumPanel() {
  static IForumPanel* panel = nullptr;
  return panel;
}

std::array<TForumThread*, kForumSlotCount>& ForumThreadSlots() {
  // A null entry is a free slot. Threads free themselves, so a pointer from here is good only
  // while the slots lock is held.
  static std::array<TForumThread*, kForumSlotCount> slots{};
  return slots;
}

TCriticalSection& ForumThreadSlotsLock() {
  static TCriticalSection lock;
  return lock;
}

std::unique_ptr<TForumLogin>& CurrentForumLogin() {
  static std::unique_ptr<TForumLogin> login;
  return login;
}

TCriticalSection& ForumLoginLock() {
  static TCriticalSection lock;
  return lock;
}

TForumDataBase*& ForumDatabase() {
  static TForumDataBase* database = nullptr;
  return database;
}

std::atomic<bool>& ForumGroupsListed() {
  static std::atomic<bool> listed{false};
  return listed;
}

void InstallForumSlotNotifier() {
  static TForumSlotNotifier notifier;
  ForumSlotNotifier() = &notifier;
}

// The difference is in days, so multiplying by 1440 gives minutes. A local clock 120.4 minutes
// ahead rounds to 120 and returns 120 / 1440, about 0.0833; a server that is ahead gives a
// negative offset.
double ForumTimeOffsetOf(TDateTime localNow, TDateTime serverTime) {
  // To the nearest whole minute, ties to even.
  return std::nearbyint((localNow - serverTime) * 1440.0) / 1440.0;
}

// The flag stays set when nobody is waiting, so a wake sent while the thread is still working is
// not lost. Several calls before the next wait count as one.
void TAutoResetEvent::SetEvent() {
  {
    std::lock_guard lock(mutex_);
    signalled_ = true;
  }
  cv_.notify_one();
}

void TAutoResetEvent::WaitFor() {
  std::unique_lock lock(mutex_);
  // The predicate covers wakeups without a signal and a signal that came before the wait.
  // Resetting under the same mutex lets one signal release one waiter.
  cv_.wait(lock, [this] { return signalled_; });
  signalled_ = false;
}

// --- TForumThread ---

std::array<std::atomic<uint8_t>, kForumSlotCount>& ForumSlotStates() {
  // Kept apart from the thread objects, so the last state of a slot can still be read after its
  // thread is gone.
  static std::array<std::atomic<uint8_t>, kForumSlotCount> states{};
  return states;
}

std::atomic<int>& ForumThreadsAlive() {
  static std::atomic<int> alive{0};
  return alive;
}

TForumThread::~TForumThread() { --ForumThreadsAlive(); }

TForumThread::TForumThread() {
  // Counts objects rather than occupied slots: a thread that has left its slot still counts until
  // its destructor runs.
  ++ForumThreadsAlive();
  SetFreeOnTerminate(true);
  std::lock_guard lock(ForumThreadSlotsLock());
  // Tested under the lock so that two threads built at once do not both install it.
  // StartAfterForumLogin creates threads while holding this lock, so its owner must be able to
  // take it again.
  if (!ForumSlotNotifier()) InstallForumSlotNotifier();
}

std::u16string TForumThread::GetErrorCaption() const { return kForumThreadErrorTitles[SlotIndex()]; }

void TForumThread::Stop() { Terminate(); }

void TForumThread::TerminatedSet() {
  // Only the abort flag of the client may be touched from another thread.
  std::lock_guard lock(ForumThreadSlotsLock());
  // The client is null before Execute makes it and after Execute releases it. The lock keeps it
  // alive between the test and the abort.
  if (THttpClient* client = Http.get()) client->Abort();
}

std::u16string TForumThread::ExceptionText(const std::exception& e) {
  if (const auto* own = dynamic_cast<const Exception*>(&e)) return own->Message();
  return Utf8ToUtf16(e.what());
}

void TForumThread::Execute() {
  {
    std::lock_guard lock(ForumThreadSlotsLock());
    Http = std::make_unique<THttpClient>();
    // A stop that came before the client existed found nothing to abort, so it is passed on here.
    if (Terminated()) Http->Abort();
  }
  Http->OnWorkBegin = [this](int64_t) { SetState(ftsTransferring); };
  Data = std::make_unique<TForumDataPost>();
  std::u16string failure;
  bool failed = false;
  try {
    Work();
  } catch (const std::exception& e) {
    failed = true;
    failure = ExceptionText(e);
  }
  {
    std::lock_guard lock(ForumThreadSlotsLock());
    // The slot is cleared only if it still holds this thread, so a successor is not wiped out. The
    // client is released under the same lock because TerminatedSet reaches it from other threads.
    if (ForumThreadSlots()[SlotIndex()] == this) ForumThreadSlots()[SlotIndex()] = nullptr;
    if (!Terminated()) PostToPanel(kForumMsgThreadState, SlotIndex());
    Data.reset();
    Http.reset();
  }
  // A stopped thread ends quietly: its request may have been cut off.
  if (failed && !Terminated()) {
    ErrorText = GetErrorCaption() + u"\r\n\r\n" + failure;
    ShowError();
  }
}

void TForumThread::Work() {
  SetState(ftsConnecting);
  // Without a login BeginRequest has already set the state that the panel shows, so nothing more
  // is done here.
  if (!BuildRequest()) return;
  Send();
  SetState(ftsProcessing);
  HandleReply();
  ShowError();
}

void TForumThread::Send() {
  IForumPanel* panel = ForumPanel();
  if (panel) panel->ApplyProxySettings(*Http);
  Data->Post(*Http, panel ? panel->ServerAddress() : std::u16string());
}

void TForumThread::PostToPanel(int message, int wParam) {
  IForumPanel* panel = ForumPanel();
  if (panel && panel->WindowExists()) panel->PostPanelMessage(message, wParam);
}

void TForumThread::SetState(TForumThreadState state) {
  state_.store(state);
  ForumSlotStates()[SlotIndex()].store(state);
  if (!Terminated()) PostToPanel(kForumMsgThreadState, SlotIndex());
  if (state != ftsIdle) return;
  // The waiting forum link opens once both list threads are idle.
  IForumPanel* panel = ForumPanel();
  if (!panel || !panel->ForumLinkWaiting()) return;
  // Both threads are reached through their slots, so the lock must be held while their states are
  // read. An empty slot does not count as idle.
  std::lock_guard lock(ForumThreadSlotsLock());
  TForumThread* conversations = ForumThreadSlots()[fslListConversations];
  TForumThread* messages = ForumThreadSlots()[fslListMessages];
  if (conversations && messages && conversations->State() == ftsIdle && messages->State() == ftsIdle)
    PostToPanel(kForumMsgOpenLink);
}

// The login is copied under its lock, which is held for nothing else: a
// queue thread comes here holding its queue lock.
bool TForumThread::BeginRequest(const std::u16string& command) {
  TForumLogin login;
  bool loggedIn = false;
  {
    std::lock_guard lock(ForumLoginLock());
    if (const TForumLogin* current = CurrentForumLogin().get()) {
      login.LoginId = current->LoginId;
      login.LoginTime = current->LoginTime;
      loggedIn = true;
    }
  }
  if (loggedIn) {
    Data->WriteHeader(command);
    login.WriteTo(*Data);
    return true;
  }
  // An earlier connection failure or server error stays visible instead of being replaced by the
  // plain lack of a login.
  if (State() != ftsNoConnection && State() != ftsError) SetState(ftsNotLoggedIn);
  return false;
}

// Returns an empty string when the reply was an error or a demand to log in. Both are dealt with
// here and drop the login, so callers only compare the result with the status they expect.
std::u16string TForumThread::CheckReplyStatus() {
  Data->ReadHeader(kHighestReplyVersion);
  Data->Need(1);
  const std::u16string status = Data->ReadString();
  if (status == u"ERROR") {
    SetState(ftsError);
    {
      std::lock_guard lock(ForumLoginLock());
      CurrentForumLogin().reset();
    }
    Data->Need(1);
    const int32_t count = Data->ReadInteger();
    Data->Need(count);
    std::u16string text = GetErrorCaption() + u"\r\n\r\n";
    for (int32_t i = 0; i < count; ++i) text += Data->ReadString();
    // Shown once the locks of the reply are released.
    ErrorText += text;
    return {};
  }
  if (status == u"NEEDLOGIN") {
    // Set before the login lock is taken, because SetState may take the slots lock and the two
    // must not be nested this way round.
    SetState(ftsNotLoggedIn);
    std::lock_guard lock(ForumLoginLock());
    CurrentForumLogin().reset();
    return {};
  }
  return status;
}

void TForumThread::ShowError() {
  if (ErrorText.empty()) return;
  const std::u16string text = ErrorText;
  ErrorText.clear();
  // The main thread shows the box while this one waits, so callers must not hold a lock that the
  // main thread may want.
  Synchronize([text] {
    IForumPanel* panel = ForumPanel();
    if (!panel) return;
    if (panel->ErrorBoxShowing())
      panel->AddToErrorBox({u"", text});
    else
      panel->ShowErrorBox(text);
  });
}

void TForumThread::ShowInfo() {
  if (ErrorText.empty()) return;
  const std::u16string text = ErrorText;
  // Clearing the text also keeps the ShowError at the end of Work from showing the same message
  // again as an error.
  ErrorText.clear();
  Synchronize([text] {
    if (IForumPanel* panel = ForumPanel()) panel->ShowInfoBox(text);
  });
}

std::u16string TForumThread::RefusalText(const std::u16string& command, const std::u16string& status) {
  for (const auto& row : kForumRefusals) {
    if (status != row.Status) continue;
    // The added commas make only whole names match: LISTGROUPS is not found in a row for
    // LISTGROUPSALL, since ",LISTGROUPS," does not occur in ",LISTGROUPSALL,".
    const std::u16string commands = u"," + std::u16string(row.Commands) + u",";
    if (commands.find(u"," + command + u",") != std::u16string::npos) return row.Text;
  }
  return {};
}

// --- Login ---

bool TForumThreadLogin::BuildRequest() {
  // Writes the header itself, since BeginRequest refuses to build anything without a login.
  Data->WriteHeader(u"LOGIN");
  TForumUser user;
  if (IForumPanel* panel = ForumPanel()) user = panel->UserRecord();
  user.WriteTo(*Data);
  Data->WriteInteger(extra_);
  return true;
}

void TForumThreadLogin::HandleReply() {
  const std::u16string status = CheckReplyStatus();
  IForumPanel* panel = ForumPanel();
  const std::u16string product = panel ? panel->ProductName() : std::u16string();
  const std::u16string address = panel ? panel->ProductAddress() : std::u16string();
  if (status == u"LOGIN" || status == u"UPGRADE") {
    {
      std::lock_guard lock(ForumLoginLock());
      CurrentForumLogin() = TForumLogin::CreateFrom(*Data);
      Data->Need(1);
      const std::u16string role = Data->ReadString();
      ForumUserRole() = role.empty() ? char16_t{0} : role[0];
    }
    // Called after the login lock is released, because it takes the data lock and the slots lock.
    StartAfterForumLogin();
    if (status == u"UPGRADE") {
      ErrorText = FormatStored(msg::kForumUpgradeAvailable, {product, address});
      ShowInfo();
    }
  } else if (status == u"NEEDUPGRADE") {
    ErrorText = FormatStored(msg::kForumUpgradeNeeded, {product, address});
  } else if (!status.empty()) {
    // A status the login does not know: no login, and the line as it came.
    ErrorText = GetErrorCaption() + u"\r\n\r\n" + status;
  }
}

// Sends nothing, so it replaces the whole of Execute and makes neither client nor data buffer. It
// must therefore clear its slot itself.
void TForumThreadReuseLogin::Execute() {
  SetState(ftsProcessing);
  std::u16string failure;
  bool failed = false;
  try {
    StartAfterForumLogin();
  } catch (const std::exception& e) {
    failed = true;
    failure = ExceptionText(e);
  }
  {
    std::lock_guard lock(ForumThreadSlotsLock());
    if (ForumThreadSlots()[fslLogin] == this) ForumThreadSlots()[fslLogin] = nullptr;
    if (!Terminated()) PostToPanel(kForumMsgThreadState, fslLogin);
  }
  if (failed) {
    ErrorText = GetErrorCaption() + u"\r\n\r\n" + failure;
    ShowError();
  }
}

void StartAfterForumLogin() {
  {
    TForumDataWrite write;
    TForumDataBase* database = ForumDatabase();
    // Loaded is tested under the write lock, so a later login does not load the database again.
    if (database && !database->Loaded) database->Load();
  }
  {
    std::lock_guard lock(ForumThreadSlotsLock());
    auto& slots = ForumThreadSlots();
    if (!ForumGroupsListed().load() && !slots[fslListGroups]) CreateForumThreadInSlot<TForumThreadListGroups>();
    const auto wakeOrCreate = [&slots](int slot, auto create) {
      if (auto* loop = dynamic_cast<TForumThreadLoop*>(slots[slot]))
        loop->Wake();
      else if (!slots[slot])
        create();
    };
    wakeOrCreate(fslListConversations, [] { CreateForumThreadInSlot<TForumThreadListConversations>(); });
    wakeOrCreate(fslListMessages, [] { CreateForumThreadInSlot<TForumThreadListMessages>(); });
    wakeOrCreate(fslListAttachments, [] { CreateForumThreadInSlot<TForumThreadListAttachments>(); });
    // The download threads are only woken here; an empty download slot stays empty.
    for (int slot = fslDownloadConversation; slot < kForumSlotCount; ++slot)
      if (auto* loop = dynamic_cast<TForumThreadLoop*>(slots[slot])) loop->Wake();
  }
  if (IForumPanel* panel = ForumPanel(); panel && panel->WindowExists()) panel->PostPanelMessage(kForumMsgGroups, 0);
}

// --- Group list ---

bool TForumThreadListGroups::BuildRequest() {
  IForumPanel* panel = ForumPanel();
  return BeginRequest(panel && panel->AllGroups() ? u"LISTGROUPSALL" : u"LISTGROUPS");
}

void TForumThreadListGroups::HandleReply() {
  if (CheckReplyStatus() != u"LISTGROUPS") return;
  {
    TForumDataWrite write;
    if (TForumDataBase* database = ForumDatabase()) database->ReadGroups(*Data);
  }
  {
    std::lock_guard lock(ForumThreadSlotsLock());
    // Set after the groups have been read into the database, so the list threads woken next find
    // them there.
    ForumGroupsListed() = true;
    for (int slot : {fslListConversations, fslListMessages, fslListAttachments})
      if (auto* loop = dynamic_cast<TForumThreadLoop*>(ForumThreadSlots()[slot])) loop->Wake();
  }
  PostToPanel(kForumMsgGroups);
}

// --- TForumThreadLoop ---

void TForumThreadLoop::Stop() {
  // Terminate comes first so that the loop sees it on waking. Both events are set because the
  // thread may be in the retry pause or asleep between rounds.
  TForumThread::Stop();
  stopped_.SetEvent();
  wake_.SetEvent();
}

void TForumThreadLoop::PauseBeforeRetry() {
  if (!Terminated()) stopped_.WaitFor(ForumRetryPause().load());
}

void TForumThreadLoop::Work() {
  while (!Terminated()) {
    Data->Clear();
    while (!Terminated() && BuildRequest()) {
      SetState(ftsConnecting);
      bool sent = true;
      try {
        Send();
      } catch (const std::exception&) {
        // Only a failed send is absorbed. An exception from HandleReply leaves the loop and ends
        // the thread through Execute.
        sent = false;
      }
      if (!sent) {
        {
          TForumDataWrite write;
          RequeueCurrent();
        }
        SetState(ftsNoConnection);
        Data->Clear();
        // Another thread at work means the connection is there: keep the
        // login and try again. The slots are looked at before the login lock
        // is taken, so that the login lock is only ever taken alone.
        bool busy = false;
        {
          std::lock_guard slots(ForumThreadSlotsLock());
          for (TForumThread* thread : ForumThreadSlots()) {
            if (!thread) continue;
            const TForumThreadState state = thread->State();
            // This thread has just set itself to ftsNoConnection, so it does not count. If another
            // is in ftsTransferring, the login is kept and the send retried; if all the others are
            // idle or failed too, the login is dropped.
            if (state != ftsIdle && state != ftsNoConnection && state != ftsError) busy = true;
          }
        }
        bool retry = false;
        {
          std::lock_guard login(ForumLoginLock());
          retry = busy && CurrentForumLogin();
          if (!retry) CurrentForumLogin().reset();
        }
        // Leaves for the wait below, where the thread sleeps until something wakes it, such as the
        // next login.
        if (!retry) break;
        PauseBeforeRetry();
        continue;
      }
      SetState(ftsProcessing);
      HandleReply();
      if (State() != ftsError) SetState(ftsIdle);
      Data->Clear();
      ShowError();
    }
    if (Terminated()) return;
    // Returns at once if a wake arrived during the last round, so work queued in the meantime is
    // picked up.
    wake_.WaitFor();
  }
}

}  // namespace vtq
