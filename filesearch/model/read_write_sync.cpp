/*
 * Grants a shared or exclusive lock by counters under StateLock and parks threads that must wait
 * on counting semaphores. Because releases are counted, a hand-over that comes after a thread has
 * left StateLock but before it reaches Acquire is not lost.
 */
#include "filesearch/model/read_write_sync.h"

namespace vtq {

void TSyncSemaphore::Acquire() {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate covers both spurious wake-ups and a release that came before the wait.
  available_.wait(lock, [this] { return count_ > 0; });
  --count_;
}

void TSyncSemaphore::Release(int32_t count) {
  if (count <= 0) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    count_ += count;
  }
  if (count == 1)
    available_.notify_one();
  else
    available_.notify_all();
}

void TtdReadWriteSync::StartRead() {
  {
    std::lock_guard<std::mutex> state(StateLock);
    if (!WriterActive && BlockedWriters == 0) {
      ++ActiveReaders;
      return;
    }
    ++BlockedReaders;
  }
  // Whoever releases us has already counted us as an active reader.
  ReadersSemaphore.Acquire();
}

void TtdReadWriteSync::EndRead() {
  std::lock_guard<std::mutex> state(StateLock);
  --ActiveReaders;
  // The writer is made active before StateLock is freed, so no newcomer can enter between the
  // hand-over and its waking.
  if (ActiveReaders == 0 && BlockedWriters > 0) {
    --BlockedWriters;
    WriterActive = true;
    WritersSemaphore.Release(1);
  }
}

void TtdReadWriteSync::StartWrite() {
  {
    std::lock_guard<std::mutex> state(StateLock);
    if (!WriterActive && ActiveReaders == 0) {
      WriterActive = true;
      return;
    }
    ++BlockedWriters;
  }
  // Whoever releases us has already set WriterActive for us.
  WritersSemaphore.Acquire();
}

bool TtdReadWriteSync::TryStartWrite() {
  std::lock_guard<std::mutex> state(StateLock);
  // Blocked writers need no test: they wait only while the lock is held.
  if (WriterActive || ActiveReaders > 0) return false;
  WriterActive = true;
  return true;
}

void TtdReadWriteSync::EndWrite() {
  std::lock_guard<std::mutex> state(StateLock);
  WriterActive = false;
  if (BlockedReaders > 0) {
    const int32_t admitted = BlockedReaders;
    // Plain assignment is enough, as no reader is active while a writer holds the lock.
    ActiveReaders = admitted;
    BlockedReaders = 0;
    ReadersSemaphore.Release(admitted);
  } else if (BlockedWriters > 0) {
    --BlockedWriters;
    WriterActive = true;
    WritersSemaphore.Release(1);
  }
}

void TtdReadWriteSync::WriteToRead() {
  std::lock_guard<std::mutex> state(StateLock);
  WriterActive = false;
  const int32_t admitted = BlockedReaders;
  // The converting thread counts as a reader; waiting writers stay blocked
  // until the last of these readers leaves.
  ActiveReaders = admitted + 1;
  BlockedReaders = 0;
  // Released only after the counters include the batch, since a woken reader may call EndRead at
  // once.
  if (admitted > 0) ReadersSemaphore.Release(admitted);
}

}  // namespace vtq
