/*
 * Checks the protocol between a buffer and the background threads attached to it. BeginModify
 * names the position of a coming change: a thread working before it pauses, while one at or after
 * it abandons its pass. EndModify hands the delta to DataModified and lets paused threads go on.
 * Changes may nest, and the threads hear only of the outermost one. WorkerThread supplies the
 * thread body and the atomics through which the tests watch it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "buffer/edit_data_threads.h"
#include "buffer/unicode_string_data.h"
#include "recording_listener.h"

namespace vtq {
namespace {

// A body that works at a fixed position, keeps one stored offset (Landmark)
// that follows the changes, and ends when it must abandon its pass.
class WorkerThread : public TThreadKVEditData {
 public:
  WorkerThread(TKVEditorData* data, int32_t position, bool byPosition = true)
      : TThreadKVEditData(data), position_(position), byPosition_(byPosition) {}

  std::atomic<int32_t> Landmark{1000};
  std::atomic<int> Loops{0};
  std::atomic<bool> Abandoned{false};
  std::atomic<bool> CallSynchronize{false};
  std::mutex mutex;
  std::vector<std::pair<int32_t, int32_t>> Modifications;  // (position, delta)

  // Keeps Landmark on the same text: an offset at or after the change moves by delta, so 12
  // becomes 16 when four bytes go in at 4.
  void DataModified(int32_t delta) override {
    std::lock_guard<std::mutex> lock(mutex);
    Modifications.emplace_back(PausePosition.load(), delta);
    if (Landmark.load() >= PausePosition.load()) Landmark += delta;
  }

  // Spins without a limit, so the worker must get past its first pause point or the test hangs.
  void WaitUntilRunning() {
    while (Loops.load() == 0) std::this_thread::yield();
  }

 protected:
  // Calls PausePoint once per pass, since that is where a change can hold or end the thread. Loops
  // is raised after it, so a growing count proves that the thread got through.
  void Execute() override {
    for (;;) {
      const TPausePointAction a = byPosition_ ? PausePoint(position_) : PausePoint();
      if (a == ppStop) return;
      if (a == ppAbandon) {
        Abandoned = true;
        return;
      }
      ++Loops;
      // exchange reads and clears the request in one step, so one request leads to one
      // Synchronize.
      if (CallSynchronize.exchange(false)) Synchronize([] {});
      std::this_thread::yield();
    }
  }

 private:
  int32_t position_;
  bool byPosition_;
};

WorkerThread* StartWorker(TKVEditorData* data, int32_t position, bool byPosition = true) {
  auto* t = new WorkerThread(data, position, byPosition);
  t->Start();
  t->WaitUntilRunning();
  return t;
}

// Tries the lock from a separate thread, since try_lock in a thread that already holds it may
// succeed on a recursive mutex and is undefined on a plain one. The buffer must already have a
// thread list.
bool LockIsFree(TKVEditorData& d) {
  TThreadKVEditDataList* list = d.Threads.load();
  bool free = false;
  std::thread probe([&] {
    if (list->Lock.try_lock()) {
      free = true;
      list->Lock.unlock();
    }
  });
  probe.join();
  return free;
}

TEST(BufferThreads, AThreadBeforeTheChangePausesAndResumesWithMovedOffsets) {
  TKVEditorDataUnicodeString d(u"0123456789");
  WorkerThread* t = StartWorker(&d, 0);
  t->Landmark = 12;
  struct SeesPaused : testing_support::RecordingListener {
    WorkerThread* t = nullptr;
    bool paused = false;
    void DataChanged() override { paused = t->Paused.load(); }
  } listener;
  listener.t = t;
  d.Listener = &listener;
  PosKVEdit p = d.PosAt(4);
  d.InsertStringAt(p, u"ab");
  EXPECT_TRUE(listener.paused);  // the listener is told while the thread holds still
  const int loops = t->Loops.load();
  EXPECT_EQ(t->Modifications, (std::vector<std::pair<int32_t, int32_t>>{{4, 4}}));
  EXPECT_EQ(t->Landmark.load(), 16);
  EXPECT_FALSE(t->Paused.load());
  while (t->Loops.load() == loops) std::this_thread::yield();  // it goes on
  EXPECT_FALSE(t->Abandoned.load());
  // ClearData ends and frees the worker, so t must not be used from here on and needs no Free.
  d.ClearData();
  EXPECT_TRUE(d.Threads.load()->Items.empty());
}

TEST(BufferThreads, AThreadAtOrAfterTheChangeAbandonsAndBeginModifyReturns) {
  // Position 4 is the boundary: a thread exactly at the change abandons too.
  for (int32_t position : {4, 8}) {
    TKVEditorDataUnicodeString d(u"0123456789");
    WorkerThread* t = StartWorker(&d, position);
    d.BeginModify(4);
    EXPECT_TRUE(t->Abandoned.load());
    d.EndModify(0);
    TThread::Free(t);
    EXPECT_TRUE(d.Threads.load()->Items.empty());
  }
}

TEST(BufferThreads, NestedChangesPauseOnceWithTheOuterPositionAndDelta) {
  TKVEditorDataUnicodeString d(u"0123456789abcdef");
  WorkerThread* t = StartWorker(&d, 0);
  d.BeginModify(10);
  EXPECT_TRUE(t->Paused.load());
  PosKVEdit p = d.PosAt(12);
  d.DeleteAt(p, 16);      // inner change, delta -4
  d.InsertStringAt(p, u"xyz");  // inner change, delta +6
  EXPECT_TRUE(t->Modifications.empty());
  // The outer delta is the sum of the inner ones, -4 + 6 = 2, and the worker hears of that alone,
  // at the outer position 10.
  d.EndModify(2);
  EXPECT_EQ(t->Modifications, (std::vector<std::pair<int32_t, int32_t>>{{10, 2}}));
  EXPECT_EQ(d.ModifyLevel.load(), 0);
  EXPECT_TRUE(LockIsFree(d));
  TThread::Free(t);
}

TEST(BufferThreads, AThreadWithoutPositionPausesWherever) {
  TKVEditorDataUnicodeString d(u"0123456789");
  WorkerThread* t = StartWorker(&d, 0, false);
  // A worker at position 0 would have to abandon here; one without a position pauses.
  d.BeginModify(0);
  EXPECT_TRUE(t->Paused.load());
  EXPECT_TRUE(t->WaitingForResume.load());
  d.EndModify(-2);
  EXPECT_FALSE(t->Abandoned.load());
  EXPECT_EQ(t->Modifications.size(), 1u);
  TThread::Free(t);
}

TEST(BufferThreads, AThreadInSynchronizeIsNotWaitedFor) {
  TKVEditorDataUnicodeString d(u"0123456789");
  WorkerThread* t = StartWorker(&d, 0);
  t->CallSynchronize = true;
  while (!t->InSynchronize.load()) std::this_thread::yield();
  // Waiting here would be a deadlock, as the worker stays blocked until this thread runs
  // CheckSynchronize.
  d.BeginModify(8);  // returns although the thread cannot pause
  EXPECT_FALSE(t->Paused.load());
  EXPECT_FALSE(t->PauseRequested.load());
  d.EndModify(2);
  EXPECT_EQ(t->Modifications.size(), 1u);  // still told about the change
  while (!CheckSynchronize()) std::this_thread::yield();
  TThread::Free(t);
}

TEST(BufferThreads, ClearDataWithAPausedThreadEndsItAndKeepsAnEmptyList) {
  TKVEditorDataUnicodeString d(u"0123456789");
  WorkerThread* t1 = StartWorker(&d, 0);
  WorkerThread* t2 = StartWorker(&d, 2);
  t2->SetFreeOnTerminate(true);  // cleared by ClearData, which frees it
  d.BeginModify(6);
  EXPECT_TRUE(t1->Paused.load());
  EXPECT_TRUE(t2->Paused.load());
  d.ClearData();
  // The list must outlive ClearData: the change is still open, and LockIsFree reaches the lock
  // through the list.
  ASSERT_NE(d.Threads.load(), nullptr);
  EXPECT_TRUE(d.Threads.load()->Items.empty());
  d.EndModify(0);
  EXPECT_TRUE(LockIsFree(d));
  EXPECT_EQ(d.Size, 0);
}

TEST(BufferThreads, AttachingUnderOpenChangesKeepsTheLockBalanced) {
  // A worker attached during the change is told once, at the outermost EndModify, however many
  // levels close. A lock left held would show in LockIsFree.
  for (int levels : {1, 2, 3}) {
    TKVEditorDataUnicodeString d(u"0123456789");
    for (int i = 0; i < levels; ++i) d.BeginModify(4);
    auto* t = new WorkerThread(&d, 0);  // creates the list during the change
    for (int i = 0; i < levels; ++i) d.EndModify(1);
    EXPECT_EQ(d.ModifyLevel.load(), 0);
    EXPECT_TRUE(LockIsFree(d)) << levels;
    EXPECT_EQ(t->Modifications.size(), 1u);
    t->Start();
    t->WaitUntilRunning();
    PosKVEdit p = d.PosAt(8);
    d.InsertStringAt(p, u"z");  // the protocol still works afterwards
    EXPECT_EQ(t->Modifications.size(), 2u);
    EXPECT_TRUE(LockIsFree(d));
    TThread::Free(t);
  }
}

TEST(BufferThreads, AnEndedThreadIsNeitherWaitedForNorTold) {
  TKVEditorDataUnicodeString d(u"0123456789");
  WorkerThread* t = StartWorker(&d, 0);
  // After Terminate the body leaves its loop, and once WaitFor returns the thread is off the list;
  // the object itself lives until Free.
  t->Terminate();
  t->WaitFor();
  EXPECT_TRUE(d.Threads.load()->Items.empty());  // it left the list
  d.BeginModify(2);
  d.EndModify(2);
  EXPECT_TRUE(t->Modifications.empty());
  TThread::Free(t);
}

TEST(BufferThreads, ChangesFromABackgroundThreadPauseTheOthers) {
  TKVEditorDataUnicodeString d(u"0123456789");
  WorkerThread* t = StartWorker(&d, 0);
  std::thread changer([&] {
    PosKVEdit p = d.PosAt(10);
    // One character is two bytes, put in at offset 10, behind "01234".
    d.InsertStringAt(p, u"q");
  });
  changer.join();
  EXPECT_EQ(t->Modifications, (std::vector<std::pair<int32_t, int32_t>>{{10, 2}}));
  EXPECT_EQ(d.Text, u"01234q56789");
  TThread::Free(t);
}

TEST(BufferThreads, DestroyingTheBufferFreesItsThreads) {
  auto d = std::make_unique<TKVEditorDataUnicodeString>(u"abc");
  StartWorker(d.get(), 0);
  StartWorker(d.get(), 2);
  d.reset();  // must neither hang nor leak
}

}  // namespace
}  // namespace vtq
