#pragma once
// TtdReadWriteSync: a lock that lets any number of threads read a shared
// structure at once while at most one thread changes it. It guards the
// results of a file-search run, the file selection and each drive root of its
// tree, and the forum client's data.
//
// A state lock held for a few instructions decides; a thread that must wait
// waits on one of two semaphores after leaving it. The thread that releases
// waiters sets the counters for them first (hand-over), so a woken thread
// never looks at the state again:
// - a new reader yields to a waiting writer;
// - the last reader to leave hands the lock to exactly one waiting writer;
// - a leaving writer admits every waiting reader as one batch, ahead of any
//   waiting writer, and otherwise hands over to one waiting writer.
// Neither a stream of readers nor a stream of writers starves the other side.
//
// The lock is not re-entrant and does not know who holds it: a reader that
// starts reading again while a writer waits deadlocks, and so does a writer
// that starts reading or writing. It must be free when it is destroyed.
// Pair every StartRead with EndRead and every StartWrite (or TryStartWrite
// that answered true) with EndWrite, or with WriteToRead and later EndRead;
// TReadSyncScope and TWriteSyncScope do that for a block.
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace vtq {

// A counting semaphore without upper bound. libstdc++ 12's
// std::counting_semaphore loses wake-ups when releases and acquires of
// several threads overlap (a waiter sleeps on while the count is positive),
// which hangs the lock's hand-overs, so the lock waits on this one.
class TSyncSemaphore {
 public:
  TSyncSemaphore() = default;
  TSyncSemaphore(const TSyncSemaphore&) = delete;
  TSyncSemaphore& operator=(const TSyncSemaphore&) = delete;

  // Waits until the count is positive and takes one.
  void Acquire();
  // Adds to the count and wakes as many waiters.
  void Release(int32_t count = 1);

 private:
  std::mutex mutex_;
  std::condition_variable available_;
  int64_t count_ = 0;
};

class TtdReadWriteSync {
 public:
  TtdReadWriteSync() = default;
  TtdReadWriteSync(const TtdReadWriteSync&) = delete;
  TtdReadWriteSync& operator=(const TtdReadWriteSync&) = delete;

  // Enters as a reader; blocks while a writer holds the lock or waits for it.
  void StartRead();
  // Leaves as a reader.
  void EndRead();
  // Enters as the writer; blocks while anyone holds the lock.
  void StartWrite();
  // Enters as the writer only if that needs no waiting; true when entered.
  // Changes nothing when it answers false.
  bool TryStartWrite();
  // Leaves as the writer.
  void EndWrite();
  // The writer becomes a reader without letting another writer in between;
  // the readers that wait enter with it.
  void WriteToRead();

 private:
  friend class TtdReadWriteSyncProbe;

  // Guards every counter below; never held while waiting.
  std::mutex StateLock;
  // Readers that hold the lock now.
  int32_t ActiveReaders = 0;
  // A writer holds the lock.
  bool WriterActive = false;
  // Readers waiting on ReadersSemaphore.
  int32_t BlockedReaders = 0;
  // Writers waiting on WritersSemaphore.
  int32_t BlockedWriters = 0;
  // Blocked readers wait here; released by the number of readers admitted.
  TSyncSemaphore ReadersSemaphore;
  // Blocked writers wait here; released by one per writer admitted.
  TSyncSemaphore WritersSemaphore;
};

// Holds the read lock for a block.
class TReadSyncScope {
 public:
  explicit TReadSyncScope(TtdReadWriteSync& sync) : sync_(sync) { sync_.StartRead(); }
  ~TReadSyncScope() { sync_.EndRead(); }
  TReadSyncScope(const TReadSyncScope&) = delete;
  TReadSyncScope& operator=(const TReadSyncScope&) = delete;

 private:
  TtdReadWriteSync& sync_;
};

// Holds the write lock for a block; ToRead() turns it into a read lock that
// the scope then releases with EndRead.
class TWriteSyncScope {
 public:
  explicit TWriteSyncScope(TtdReadWriteSync& sync) : sync_(sync) { sync_.StartWrite(); }
  ~TWriteSyncScope() {
    if (reading_)
      sync_.EndRead();
    else
      sync_.EndWrite();
  }
  TWriteSyncScope(const TWriteSyncScope&) = delete;
  TWriteSyncScope& operator=(const TWriteSyncScope&) = delete;

  void ToRead() {
    if (!reading_) {
      sync_.WriteToRead();
      reading_ = true;
    }
  }

 private:
  TtdReadWriteSync& sync_;
  bool reading_ = false;
};

}  // namespace vtq
