#include "platform/threads.h"

#include <chrono>
#include <deque>
#include <memory>

namespace vtq {

namespace {

// Recorded while the program's static objects are built, which happens on the
// thread that starts the program.
const std::thread::id kMainThreadId = std::this_thread::get_id();

// One queued Synchronize() call.
struct SyncCall {
  const std::function<void()>* method = nullptr;
  std::exception_ptr error;
  bool done = false;
  // A queued call owns its method and has no waiter: it is deleted once run.
  std::function<void()> owned;
  bool queued = false;
};

// The queue of synchronised calls and the signal that wakes the main thread
// (a queued call or a thread that finished).
struct SyncState {
  std::mutex mutex;
  std::condition_variable main_wake;
  std::condition_variable call_done;
  std::deque<SyncCall*> queue;
  std::function<void()> wakeup;
};

SyncState& Sync() {
  static SyncState* state = new SyncState;  // lives until the process ends
  return *state;
}

void WakeMainThread() {
  SyncState& s = Sync();
  std::function<void()> wakeup;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    wakeup = s.wakeup;
  }
  s.main_wake.notify_all();
  if (wakeup) wakeup();
}

}  // namespace

std::thread::id MainThreadId() { return kMainThreadId; }

bool IsMainThread() { return std::this_thread::get_id() == kMainThreadId; }

bool CheckSynchronize() {
  if (!IsMainThread()) return false;
  SyncState& s = Sync();
  bool ran = false;
  for (;;) {
    SyncCall* call;
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      if (s.queue.empty()) break;
      call = s.queue.front();
      s.queue.pop_front();
    }
    std::exception_ptr error;
    if (call->queued) {
      std::unique_ptr<SyncCall> own(call);
      // Nobody waits for a queued call: what it raises is dropped.
      try {
        call->owned();
      } catch (...) {
      }
      ran = true;
      continue;
    }
    try {
      (*call->method)();
    } catch (...) {
      error = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      call->error = error;
      call->done = true;
    }
    s.call_done.notify_all();
    ran = true;
  }
  return ran;
}

void QueueSynchronized(std::function<void()> method) {
  SyncState& s = Sync();
  auto call = std::make_unique<SyncCall>();
  call->owned = std::move(method);
  call->queued = true;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.queue.push_back(call.release());
  }
  WakeMainThread();
}

void SetSynchronizeWakeup(std::function<void()> wakeup) {
  SyncState& s = Sync();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.wakeup = std::move(wakeup);
}

// --- TEvent ---

void TEvent::SetEvent() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_ = true;
  }
  cv_.notify_all();
}

void TEvent::ResetEvent() {
  std::lock_guard<std::mutex> lock(mutex_);
  signalled_ = false;
}

bool TEvent::IsSignalled() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return signalled_;
}

void TEvent::WaitFor() {
  std::unique_lock<std::mutex> lock(mutex_);
  cv_.wait(lock, [this] { return signalled_; });
}

bool TEvent::WaitFor(uint32_t milliseconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  return cv_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return signalled_; });
}

void WaitForAll(const std::vector<TEvent*>& events) {
  // Manual-reset events stay signalled, so waiting for each in turn returns
  // exactly when all of them have been signalled.
  for (TEvent* e : events)
    if (e) e->WaitFor();
}

// --- TThread ---

TThread::TThread() = default;

TThread::~TThread() {
  // Free() has normally joined already; this only guards against a thread
  // object deleted some other way.
  std::lock_guard<std::mutex> lock(join_mutex_);
  if (thread_.joinable()) {
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();
    } else {
      terminated_.store(true);
      thread_.join();
    }
  }
}

void TThread::Start() {
  std::lock_guard<std::mutex> lock(start_mutex_);
  if (started_.load()) return;
  started_.store(true);
  thread_ = std::thread(&TThread::Run, this);
  id_ = thread_.get_id();
}

std::thread::id TThread::ThreadId() const {
  std::lock_guard<std::mutex> lock(start_mutex_);
  return id_;
}

void TThread::Terminate() {
  if (!terminated_.exchange(true)) TerminatedSet();
}

void TThread::Run(TThread* self) {
  {
    // Start() has assigned thread_ and id_ once this lock is free.
    std::lock_guard<std::mutex> lock(self->start_mutex_);
  }
  try {
    self->Execute();
  } catch (...) {
    self->fatal_exception_ = std::current_exception();
  }
  try {
    self->DoTerminate();
  } catch (...) {
    if (!self->fatal_exception_) self->fatal_exception_ = std::current_exception();
  }
  const bool free_self = self->free_on_terminate_.load();
  if (free_self) {
    {
      std::lock_guard<std::mutex> lock(self->start_mutex_);
      self->thread_.detach();
    }
    self->finished_.store(true);
    delete self;
    return;
  }
  {
    SyncState& s = Sync();
    std::lock_guard<std::mutex> lock(s.mutex);
    self->finished_.store(true);
  }
  WakeMainThread();
}

void TThread::DoTerminate() {
  if (OnTerminate) Synchronize(OnTerminate);
}

void TThread::WaitFor() {
  std::thread::id id;
  {
    std::lock_guard<std::mutex> lock(start_mutex_);
    if (!thread_.joinable()) return;
    id = thread_.get_id();
  }
  if (id == std::this_thread::get_id()) return;
  if (IsMainThread()) {
    SyncState& s = Sync();
    for (;;) {
      CheckSynchronize();
      std::unique_lock<std::mutex> lock(s.mutex);
      s.main_wake.wait(lock, [&] { return finished_.load() || !s.queue.empty(); });
      if (finished_.load() && s.queue.empty()) break;
    }
  }
  std::lock_guard<std::mutex> lock(join_mutex_);
  if (thread_.joinable()) thread_.join();
}

void TThread::Synchronize(const std::function<void()>& method) {
  if (IsMainThread()) {
    method();
    return;
  }
  SyncState& s = Sync();
  SyncCall call;
  call.method = &method;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.queue.push_back(&call);
  }
  WakeMainThread();
  {
    std::unique_lock<std::mutex> lock(s.mutex);
    s.call_done.wait(lock, [&] { return call.done; });
  }
  if (call.error) std::rethrow_exception(call.error);
}

void TThread::Destroy() {
  Terminate();
  WaitFor();
}

void TThread::Free(TThread* thread) {
  if (!thread) return;
  thread->Destroy();
  delete thread;
}

}  // namespace vtq
