// The multi-reader lock: hand-over between readers and writers, observed
// through the lock's counters (a thread that blocks shows up as a blocked
// count), and a stress run that checks mutual exclusion.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "filesearch/model/read_write_sync.h"

namespace vtq {

struct TSyncCounters {
  int32_t ActiveReaders = 0;
  bool WriterActive = false;
  int32_t BlockedReaders = 0;
  int32_t BlockedWriters = 0;
  bool operator==(const TSyncCounters&) const = default;
};

void PrintTo(const TSyncCounters& c, std::ostream* os) {
  *os << "{active " << c.ActiveReaders << ", writer " << c.WriterActive << ", blocked readers "
      << c.BlockedReaders << ", blocked writers " << c.BlockedWriters << "}";
}

class TtdReadWriteSyncProbe {
 public:
  static TSyncCounters Counters(TtdReadWriteSync& sync) {
    std::lock_guard<std::mutex> state(sync.StateLock);
    return {sync.ActiveReaders, sync.WriterActive, sync.BlockedReaders, sync.BlockedWriters};
  }
};

namespace {

TSyncCounters CountersOf(TtdReadWriteSync& sync) { return TtdReadWriteSyncProbe::Counters(sync); }

// Waits until the lock's counters satisfy a condition (a thread has queued).
template <class Pred>
void WaitUntil(TtdReadWriteSync& sync, Pred pred) {
  while (!pred(CountersOf(sync))) std::this_thread::yield();
}

void WaitFor(const std::atomic<bool>& flag) {
  while (!flag.load()) std::this_thread::yield();
}

// A thread that takes the lock as a reader or as the writer, says so, and
// keeps it until told to leave.
class THolder {
 public:
  enum TKind { Reader, Writer };

  THolder(TtdReadWriteSync& sync, TKind kind) : sync_(sync), kind_(kind) {
    thread_ = std::thread([this] {
      if (kind_ == Reader)
        sync_.StartRead();
      else
        sync_.StartWrite();
      entered_.store(true);
      leave_.Acquire();
      if (kind_ == Reader)
        sync_.EndRead();
      else
        sync_.EndWrite();
    });
  }
  ~THolder() {
    if (thread_.joinable()) {
      if (!leaveAsked_) leave_.Release();
      thread_.join();
    }
  }

  bool Entered() const { return entered_.load(); }
  void WaitEntered() const { WaitFor(entered_); }
  // Lets the thread leave the lock and waits until it has.
  void Leave() {
    leaveAsked_ = true;
    leave_.Release();
    thread_.join();
  }

 private:
  TtdReadWriteSync& sync_;
  TKind kind_;
  std::atomic<bool> entered_{false};
  TSyncSemaphore leave_;
  bool leaveAsked_ = false;
  std::thread thread_;
};

// Starts a holder and waits until it either holds the lock or has queued.
std::unique_ptr<THolder> StartReader(TtdReadWriteSync& sync, bool expectBlocked) {
  const int32_t blocked = CountersOf(sync).BlockedReaders;
  auto holder = std::make_unique<THolder>(sync, THolder::Reader);
  if (expectBlocked)
    WaitUntil(sync, [&](const TSyncCounters& c) { return c.BlockedReaders == blocked + 1; });
  else
    holder->WaitEntered();
  return holder;
}

std::unique_ptr<THolder> StartWriter(TtdReadWriteSync& sync, bool expectBlocked) {
  const int32_t blocked = CountersOf(sync).BlockedWriters;
  auto holder = std::make_unique<THolder>(sync, THolder::Writer);
  if (expectBlocked)
    WaitUntil(sync, [&](const TSyncCounters& c) { return c.BlockedWriters == blocked + 1; });
  else
    holder->WaitEntered();
  return holder;
}

TEST(ReadWriteSync, TwoReadersAtOnceAndTheLastOneLetsTheWriterIn) {
  TtdReadWriteSync sync;
  auto r1 = StartReader(sync, false);
  auto r2 = StartReader(sync, false);
  EXPECT_EQ(CountersOf(sync), (TSyncCounters{2, false, 0, 0}));

  auto w = StartWriter(sync, true);
  EXPECT_FALSE(w->Entered());
  r1->Leave();
  EXPECT_EQ(CountersOf(sync), (TSyncCounters{1, false, 0, 1}));
  EXPECT_FALSE(w->Entered());
  r2->Leave();
  // The hand-over has already made the writer active.
  EXPECT_EQ(CountersOf(sync), (TSyncCounters{0, true, 0, 0}));
  w->WaitEntered();
  w->Leave();
  EXPECT_EQ(CountersOf(sync), (TSyncCounters{0, false, 0, 0}));
}

TEST(ReadWriteSync, WaitingWriterKeepsNewReadersOutAndEndWriteAdmitsThemAsOneBatch) {
  TtdReadWriteSync sync;
  auto r1 = StartReader(sync, false);
  auto w1 = StartWriter(sync, true);
  // A new reader yields to the waiting writer.
  auto r2 = StartReader(sync, true);
  auto r3 = StartReader(sync, true);
  auto w2 = StartWriter(sync, true);
  EXPECT_EQ(CountersOf(sync), (TSyncCounters{1, false, 2, 2}));
  EXPECT_FALSE(r2->Entered());

  r1->Leave();
  w1->WaitEntered();
  EXPECT_EQ(CountersOf(sync), (TSyncCounters{0, true, 2, 1}));

  // The leaving writer admits both queued readers, ahead of the second writer.
  w1->Leave();
  EXPECT_EQ(CountersOf(sync), (TSyncCounters{2, false, 0, 1}));
  r2->WaitEntered();
  r3->WaitEntered();
  EXPECT_FALSE(w2->Entered());

  r2->Leave();
  EXPECT_FALSE(w2->Entered());
  r3->Leave();
  w2->WaitEntered();
  EXPECT_EQ(CountersOf(sync), (TSyncCounters{0, true, 0, 0}));
  w2->Leave();
  EXPECT_EQ(CountersOf(sync), (TSyncCounters{0, false, 0, 0}));
}

TEST(ReadWriteSync, EndWriteHandsOverToOneWaitingWriterWhenNoReaderWaits) {
  TtdReadWriteSync sync;
  auto w1 = StartWriter(sync, false);
  auto w2 = StartWriter(sync, true);
  auto w3 = StartWriter(sync, true);
  EXPECT_EQ(CountersOf(sync), (TSyncCounters{0, true, 0, 2}));
  w1->Leave();
  EXPECT_EQ(CountersOf(sync), (TSyncCounters{0, true, 0, 1}));
  // Exactly one of the two waiting writers got in.
  while (!w2->Entered() && !w3->Entered()) std::this_thread::yield();
  EXPECT_NE(w2->Entered(), w3->Entered());
  THolder& first = w2->Entered() ? *w2 : *w3;
  THolder& second = w2->Entered() ? *w3 : *w2;
  first.Leave();
  second.WaitEntered();
  second.Leave();
  EXPECT_EQ(CountersOf(sync), (TSyncCounters{0, false, 0, 0}));
}

TEST(ReadWriteSync, TryStartWriteEntersOnlyAFreeLockAndOtherwiseChangesNothing) {
  struct TCase {
    const char* Name;
    int Readers;
    bool Writer;
    bool WaitingWriter;
  };
  const TCase cases[] = {
      {"free", 0, false, false},
      {"one reader", 1, false, false},
      {"two readers", 2, false, false},
      {"a writer", 0, true, false},
      {"a reader and a waiting writer", 1, false, true},
      {"a writer and a waiting writer", 0, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TtdReadWriteSync sync;
    std::vector<std::unique_ptr<THolder>> holders;
    for (int i = 0; i < c.Readers; ++i) holders.push_back(StartReader(sync, false));
    if (c.Writer) holders.push_back(StartWriter(sync, false));
    if (c.WaitingWriter) holders.push_back(StartWriter(sync, true));
    const TSyncCounters before = CountersOf(sync);
    const bool free = c.Readers == 0 && !c.Writer;
    EXPECT_EQ(sync.TryStartWrite(), free);
    if (free) {
      EXPECT_EQ(CountersOf(sync), (TSyncCounters{0, true, 0, 0}));
      sync.EndWrite();
    } else {
      EXPECT_EQ(CountersOf(sync), before);
    }
    // Leave in order of entry so that a waiting writer gets its turn.
    for (auto& h : holders) h->Leave();
    EXPECT_EQ(CountersOf(sync), (TSyncCounters{0, false, 0, 0}));
  }
}

TEST(ReadWriteSync, WriteToReadAdmitsQueuedReadersAndKeepsAnEarlierWriterWaiting) {
  TtdReadWriteSync sync;
  sync.StartWrite();
  auto r1 = StartReader(sync, true);
  auto r2 = StartReader(sync, true);
  auto w = StartWriter(sync, true);
  EXPECT_EQ(CountersOf(sync), (TSyncCounters{0, true, 2, 1}));

  sync.WriteToRead();
  EXPECT_EQ(CountersOf(sync), (TSyncCounters{3, false, 0, 1}));
  r1->WaitEntered();
  r2->WaitEntered();

  r1->Leave();
  r2->Leave();
  EXPECT_FALSE(w->Entered());
  EXPECT_EQ(CountersOf(sync), (TSyncCounters{1, false, 0, 1}));
  sync.EndRead();
  w->WaitEntered();
  w->Leave();
  EXPECT_EQ(CountersOf(sync), (TSyncCounters{0, false, 0, 0}));
}

TEST(ReadWriteSync, WriteToReadWithNobodyWaitingLeavesOneReader) {
  TtdReadWriteSync sync;
  ASSERT_TRUE(sync.TryStartWrite());
  sync.WriteToRead();
  EXPECT_EQ(CountersOf(sync), (TSyncCounters{1, false, 0, 0}));
  // Another reader may join; a writer may not.
  EXPECT_FALSE(sync.TryStartWrite());
  sync.StartRead();
  EXPECT_EQ(CountersOf(sync).ActiveReaders, 2);
  sync.EndRead();
  sync.EndRead();
  EXPECT_EQ(CountersOf(sync), (TSyncCounters{0, false, 0, 0}));
}

TEST(ReadWriteSync, ScopesReleaseTheLockOnEveryPath) {
  TtdReadWriteSync sync;
  try {
    TReadSyncScope read(sync);
    EXPECT_EQ(CountersOf(sync).ActiveReaders, 1);
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(CountersOf(sync), (TSyncCounters{0, false, 0, 0}));
  {
    TWriteSyncScope write(sync);
    EXPECT_TRUE(CountersOf(sync).WriterActive);
    write.ToRead();
    write.ToRead();
    EXPECT_EQ(CountersOf(sync), (TSyncCounters{1, false, 0, 0}));
  }
  EXPECT_EQ(CountersOf(sync), (TSyncCounters{0, false, 0, 0}));
  { TWriteSyncScope write(sync); }
  EXPECT_EQ(CountersOf(sync), (TSyncCounters{0, false, 0, 0}));
}

// Many threads read, write, try to write and convert at random; every
// holder checks the occupancy it sees. Under ThreadSanitizer this also
// checks that the data a writer changed is seen by the readers after it.
TEST(ReadWriteSync, StressNeverShowsAWriterBesideAnotherHolder) {
  TtdReadWriteSync sync;
  std::atomic<int> readers{0};
  std::atomic<int> writers{0};
  std::atomic<int> faults{0};
  long shared = 0;  // written only under the write lock, read under either
  constexpr int kThreads = 12;
  constexpr int kRounds = 1500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 random(1234u + static_cast<unsigned>(t));
      auto asReader = [&] {
        readers.fetch_add(1);
        if (writers.load() != 0) faults.fetch_add(1);
        volatile long seen = shared;
        (void)seen;
        readers.fetch_sub(1);
      };
      auto asWriter = [&] {
        if (writers.fetch_add(1) != 0 || readers.load() != 0) faults.fetch_add(1);
        ++shared;
        writers.fetch_sub(1);
      };
      for (int i = 0; i < kRounds; ++i) {
        switch (random() % 4) {
          case 0:
          case 1:
            sync.StartRead();
            asReader();
            sync.EndRead();
            break;
          case 2:
            sync.StartWrite();
            asWriter();
            if (random() % 2) {
              sync.WriteToRead();
              asReader();
              sync.EndRead();
            } else {
              sync.EndWrite();
            }
            break;
          default:
            if (sync.TryStartWrite()) {
              asWriter();
              sync.EndWrite();
            }
            break;
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(faults.load(), 0);
  EXPECT_EQ(CountersOf(sync), (TSyncCounters{0, false, 0, 0}));
  EXPECT_GT(shared, 0);
}

}  // namespace
}  // namespace vtq
