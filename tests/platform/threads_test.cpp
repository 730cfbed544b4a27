/*
 * Exercises events and worker threads against the real scheduler. Workers report through atomics,
 * which the test reads after a join, a wait or Free, or polls in a loop. Work handed over with
 * Synchronize runs on the main thread, so a test whose worker uses it must pump the queue, through
 * WaitFor or CheckSynchronize, before it can expect the worker to finish.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "platform/threads.h"

namespace vtq {
namespace {

TEST(Event, ManualResetStaysSignalledUntilReset) {
  TEvent e;
  EXPECT_FALSE(e.WaitFor(0u));
  e.SetEvent();
  EXPECT_TRUE(e.WaitFor(0u));
  EXPECT_TRUE(e.WaitFor(0u));  // still signalled: manual reset
  e.ResetEvent();
  EXPECT_FALSE(e.IsSignalled());
}

TEST(Event, WaitForAllReturnsOnlyWhenEverySignalled) {
  TEvent a, b;
  std::atomic<bool> done{false};
  std::thread waiter([&] {
    WaitForAll({&a, &b});
    done = true;
  });
  a.SetEvent();
  // Nothing has signalled b yet, so this wait times out, and meanwhile gives a waiter wrongly
  // released by a alone time to set done.
  EXPECT_FALSE(b.WaitFor(20u));
  EXPECT_FALSE(done.load());
  b.SetEvent();
  waiter.join();
  EXPECT_TRUE(done.load());
}

TEST(Threads, MainThreadIsRecordedAtStartUp) {
  EXPECT_TRUE(IsMainThread());
  bool other = true;
  // other starts as true, so the false expected below must have come from this thread.
  std::thread t([&] { other = IsMainThread(); });
  t.join();
  EXPECT_FALSE(other);
}

class CountingThread : public TThread {
 public:
  std::atomic<int> loops{0};
  std::atomic<bool>* hookRan = nullptr;

 protected:
  void Execute() override {
    while (!Terminated()) {
      ++loops;
      std::this_thread::yield();
    }
  }
  void DoTerminate() override {
    if (hookRan) *hookRan = true;
    TThread::DoTerminate();
  }
};

TEST(Thread, FreeTerminatesAndJoinsAfterTheHook) {
  std::atomic<bool> hook{false};
  auto* t = new CountingThread;
  t->hookRan = &hook;
  t->Start();
  while (t->loops.load() == 0) std::this_thread::yield();
  // Execute loops until Terminated() holds, so Free has to request that before joining. The flag
  // is a local because t is gone afterwards.
  TThread::Free(t);
  EXPECT_TRUE(hook.load());
}

TEST(Thread, FreeOfAThreadNeverStartedReturns) {
  TThread::Free(new CountingThread);
  TThread::Free(nullptr);
}

class SyncThread : public TThread {
 public:
  std::atomic<bool> ranOnMain{false};
  std::atomic<bool> caught{false};
  std::atomic<bool>* freed = nullptr;
  ~SyncThread() override {
    if (freed) *freed = true;
  }

 protected:
  void Execute() override {
    Synchronize([this] { ranOnMain = IsMainThread(); });
    try {
      // The lambda throws on the main thread, yet the catch here in the worker receives it.
      Synchronize([] { throw std::runtime_error("x"); });
    } catch (const std::runtime_error&) {
      caught = true;
    }
  }
};

TEST(Thread, SynchronizeRunsOnTheMainThreadWhileItWaits) {
  auto* t = new SyncThread;
  t->Start();
  t->WaitFor();  // pumps the queue on the main thread
  EXPECT_TRUE(t->ranOnMain.load());
  EXPECT_TRUE(t->caught.load());
  TThread::Free(t);
}

TEST(Thread, FreeOnTerminateDeletesItselfAndOnTerminateRunsOnMain) {
  std::atomic<bool> freed{false};
  std::atomic<bool> hookOnMain{false};
  auto* t = new SyncThread;
  // Everything is set before Start, since afterwards the object may delete itself at any moment;
  // the loop below therefore polls the local flag and leaves t alone.
  t->freed = &freed;
  t->SetFreeOnTerminate(true);
  t->OnTerminate = [&] { hookOnMain = IsMainThread(); };
  t->Start();
  while (!freed.load()) {
    CheckSynchronize();
    std::this_thread::yield();
  }
  EXPECT_TRUE(hookOnMain.load());
}

TEST(Thread, ExceptionOfTheBodyIsKept) {
  struct Failing : TThread {
    void Execute() override { throw std::runtime_error("body"); }
  };
  auto* t = new Failing;
  t->Start();
  t->WaitFor();
  EXPECT_TRUE(t->FatalException() != nullptr);
  TThread::Free(t);
}

}  // namespace
}  // namespace vtq
