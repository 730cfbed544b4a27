#pragma once
// Threads, events and locks of the run-time.
//
// TThread runs Execute() on its own std::thread. It is created idle; the
// creator calls Start() once the object is fully constructed (a base class
// cannot start a thread whose Execute() belongs to a class not yet built).
// Free() is the way to destroy a thread: it runs the virtual Destroy() chain
// (which terminates the thread and waits for its end) and then deletes the
// object, so no part of the object goes away while Execute() still runs.
// With FreeOnTerminate set, a thread deletes itself after its termination
// hook and must not be freed by anyone else.
//
// Synchronize() runs a call on the main thread and blocks until it returned;
// the main thread runs queued calls in CheckSynchronize(). WaitFor() on the
// main thread keeps running them while it waits, so a thread inside
// Synchronize() can always finish. A GUI installs its own wake-up with
// SetSynchronizeWakeup() to have CheckSynchronize() called from its loop.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace vtq {

// The id of the thread that ran the program's start-up (the main thread).
std::thread::id MainThreadId();
bool IsMainThread();

// Queues a call for the main thread without waiting for it; it runs in
// CheckSynchronize() in order with the calls Synchronize() queues. On the
// main thread it is queued too (it runs at the next CheckSynchronize()).
void QueueSynchronized(std::function<void()> method);

// Runs every call queued by Synchronize() on the calling (main) thread.
// Answers whether it ran at least one. Does nothing on another thread.
bool CheckSynchronize();

// Called (on the queueing thread) whenever Synchronize() queues a call.
void SetSynchronizeWakeup(std::function<void()> wakeup);

// A critical section: one thread at a time, re-entrant for its owner.
using TCriticalSection = std::recursive_mutex;

// A manual-reset event: stays signalled until reset.
class TEvent {
 public:
  explicit TEvent(bool initiallySignalled = false) : signalled_(initiallySignalled) {}
  TEvent(const TEvent&) = delete;
  TEvent& operator=(const TEvent&) = delete;

  void SetEvent();
  void ResetEvent();
  bool IsSignalled() const;
  // Waits without time limit.
  void WaitFor();
  // Waits at most the given number of milliseconds; true when signalled.
  bool WaitFor(uint32_t milliseconds);

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool signalled_;
};

// Waits, without time limit, until every event of the list is signalled.
void WaitForAll(const std::vector<TEvent*>& events);

class TThread {
 public:
  TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Starts Execute() on a new thread; a second call does nothing.
  void Start();

  void Terminate();
  bool Terminated() const { return terminated_.load(); }
  bool Finished() const { return finished_.load(); }
  bool Started() const { return started_.load(); }

  bool FreeOnTerminate() const { return free_on_terminate_.load(); }
  void SetFreeOnTerminate(bool value) { free_on_terminate_.store(value); }

  // Waits for the end of Execute() and the termination hook. On the main
  // thread it keeps running synchronised calls meanwhile. Does nothing when
  // the thread never started or when called from the thread itself.
  void WaitFor();

  std::thread::id ThreadId() const;
  // The exception that escaped Execute(), if any.
  std::exception_ptr FatalException() const { return fatal_exception_; }

  // Runs Method on the main thread and waits for it; an exception it raises
  // is raised again here. On the main thread Method runs at once.
  virtual void Synchronize(const std::function<void()>& method);
  // Queues Method for the main thread without waiting (QueueSynchronized).
  static void Queue(std::function<void()> method) { QueueSynchronized(std::move(method)); }

  // Called on the thread after Execute(); runs this hook through Synchronize.
  std::function<void()> OnTerminate;

  // Destroys a thread: Destroy(), then delete. Nothing for nullptr.
  static void Free(TThread* thread);

 protected:
  // Steps before deletion, run by Free(). Overrides do their own part first
  // and then call the base, which terminates the thread and waits for it.
  virtual void Destroy();
  virtual ~TThread();

  virtual void Execute() = 0;
  // The termination hook; runs on the thread after Execute().
  virtual void DoTerminate();
  // Called when Terminate() sets the flag.
  virtual void TerminatedSet() {}

 private:
  static void Run(TThread* self);

  mutable std::mutex start_mutex_;  // guards starting, the id and detaching
  std::mutex join_mutex_;           // one joiner at a time
  std::thread thread_;
  std::thread::id id_;
  std::atomic<bool> started_{false};
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
  std::atomic<bool> free_on_terminate_{false};
  std::exception_ptr fatal_exception_;
};

}  // namespace vtq
