// Which worker searches which file: dedicated and shared workers, single-
// worker mode, drives without files, halting, and the end of the run decided
// exactly once. A property test hands out random trees to random numbers of
// workers in random interleavings, and a threaded one runs real threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "filesearch/engine/brontavel_schedule.h"
#include "filesearch/model/results_test_support.h"

namespace vtq {
namespace {

// Ids follow the order of creation and match the index in the fixture's workers_.
struct TFakeWorker : TScheduledWorker {
  int Id = 0;
};

// Drives are built as small trees in memory and handed to a real schedule. Its CreateWorker hook
// yields fake workers without threads, so a test decides itself which worker asks next and can
// check the exact order of files.
class BrontavelScheduleTest : public testing_support::ResultsTreeTest {
 protected:
  // A drive root of its own with the given files (paths below it), all
  // searched.
  TFSDrive* NewDrive(const std::string& Name, const std::vector<std::string>& Files) {
    Sel->IncludeFileItems = true;
    drives_owned_.push_back(TFSDrive::CreateRoot(Sel.get(), U16("/" + Name)));
    TFSDrive* d = drives_owned_.back().get();
    for (const auto& f : Files) AddUnder(d, f);
    d->Exists = true;
    d->Mark = TFSMark::Recurse;
    // Called last, because the totals are taken from the files and marks set above.
    d->UpdateTotals(false, true, false);
    return d;
  }
  // Walks the path piece by piece, reusing folders that are already there and making the others.
  // For "sub/x" the folder sub is found or made first, then x as a file below it; a path given
  // twice adds nothing.
  void AddUnder(TFSFolder* Root, const std::string& Path) {
    TFSFolder* node = Root;
    std::u16string rest = U16(Path);
    while (!rest.empty()) {
      const size_t cut = rest.find(u'/');
      const std::u16string name = rest.substr(0, cut);
      // The test for npos is needed: npos + 1 wraps to 0, so substr would return the same text
      // again and the loop would not end.
      rest = cut == std::u16string::npos ? std::u16string() : rest.substr(cut + 1);
      const bool isFile = cut == std::u16string::npos;
      int32_t index = 0;
      TFSFolder* child = TFSFolder::FindChild(name, isFile ? node->Files : node->Folders, index);
      if (!child) {
        std::unique_ptr<TFSFolder> made;
        if (isFile)
          made = std::make_unique<TFSFile>(node, Sel.get());
        else
          made = std::make_unique<TFSFolder>(node, Sel.get());
        made->Name = name;
        made->Exists = true;
        // The tree takes ownership of the new node; the returned pointer is what the next piece of
        // the path is added under.
        child = node->InsertSorted(std::move(made));
      }
      node = child;
    }
  }
  // The hooks are set before Start, so that they are in place when a listing ends. Listings is the
  // number of GlobbingDone calls the schedule has to wait for. A further call of this helper
  // destroys the schedule made before, and the returned reference with it.
  TBrontavelSchedule& Schedule(TScheduleSettings Settings, int32_t Listings) {
    schedule_ = std::make_unique<TBrontavelSchedule>(Settings);
    schedule_->CreateWorker = [this] {
      auto w = std::make_unique<TFakeWorker>();
      w->Id = int(workers_.size());
      workers_.push_back(std::move(w));
      return workers_.back().get();
    };
    schedule_->Halted = [this] { return halted_.load(); };
    schedule_->Start(Listings);
    return *schedule_;
  }
  static std::string Name(TFSFolder* F) { return F ? Utf16ToUtf8(F->GetFullPath(false)) : "-"; }

  std::vector<std::unique_ptr<TFSDrive>> drives_owned_;
  std::vector<std::unique_ptr<TFakeWorker>> workers_;
  // Declared after the drives and the workers, whose raw pointers pass through it, so it is
  // destroyed before them.
  std::unique_ptr<TBrontavelSchedule> schedule_;
  std::atomic<bool> halted_{false};
};

// The first listing to end makes all three workers, one of them dedicated to drive c. Drive d then
// takes over one of the two shared workers instead of adding a fourth, so the total stays at 3 and
// the shared count falls to 1.
TEST_F(BrontavelScheduleTest, DedicatedDrivesTakeSharedWorkersOver) {
  TFSDrive* c = NewDrive("c", {"1", "2"});
  TFSDrive* d = NewDrive("d", {"3"});
  TBrontavelSchedule& s = Schedule({3, true, false}, 2);
  // GlobbingDone and WorkerDone return true for the one call that ends the run. Here a listing is
  // still open and files are waiting.
  EXPECT_FALSE(s.GlobbingDone(c));
  EXPECT_EQ(s.WorkerCount(), 3);
  EXPECT_EQ(s.SharedWorkerCount(), 2);
  EXPECT_EQ(s.DriveWorker(0), workers_[0].get());
  EXPECT_FALSE(s.GlobbingDone(d));
  EXPECT_EQ(s.WorkerCount(), 3);
  EXPECT_EQ(s.SharedWorkerCount(), 1);
  EXPECT_EQ(s.DriveWorker(1), workers_[1].get());
  // The remaining shared worker helps both drives, since no drive is shared.
  TScheduledWorker* helper = workers_[2].get();
  EXPECT_EQ(Name(s.NextFile(helper)), "/c/1");
  EXPECT_EQ(Name(s.NextFile(helper)), "/d/3");
  // The shared worker had already taken /c/1, so the drive's own worker goes on with the next
  // file.
  EXPECT_EQ(Name(s.NextFile(workers_[0].get())), "/c/2");
}

TEST_F(BrontavelScheduleTest, ADriveWithoutFilesNeverEntersAndItsListingMayEndTheRun) {
  TFSDrive* empty = NewDrive("e", {});
  TBrontavelSchedule& s = Schedule({2, false, false}, 1);
  // No other listing is open and no worker exists that could end the run later, so this call has
  // to do it.
  EXPECT_TRUE(s.GlobbingDone(empty));
  EXPECT_EQ(s.DriveCount(), 0);
  EXPECT_EQ(s.WorkersMade(), 0);
}

TEST_F(BrontavelScheduleTest, SingleWorkerTakesOneFilePerDriveInTurn) {
  TFSDrive* a = NewDrive("a", {"1", "2", "3"});
  TFSDrive* b = NewDrive("b", {"1", "2"});
  TBrontavelSchedule& s = Schedule({1, false, false}, 2);
  EXPECT_FALSE(s.GlobbingDone(a));
  EXPECT_EQ(s.WorkersMade(), 0);  // not before every listing has ended
  EXPECT_FALSE(s.GlobbingDone(b));
  ASSERT_EQ(s.WorkersMade(), 1);
  TScheduledWorker* w = workers_[0].get();
  std::vector<std::string> got;
  while (TFSFolder* f = s.NextFile(w)) got.push_back(Name(f));
  // The drives take turns until b runs out after its second file; the rest of a follows.
  EXPECT_EQ(got, (std::vector<std::string>{"/a/1", "/b/1", "/a/2", "/b/2", "/a/3"}));
  EXPECT_TRUE(s.WorkerDone(w));
}

// A worker takes its files a few at a time only where no other could ask in
// between (one worker, one drive): the batches, one after another, give the
// files NextFile gives one by one, and the run ends as it does then.
TEST_F(BrontavelScheduleTest, BatchesGiveTheFilesOfSingleCallsInTheirOrder) {
  std::vector<std::string> many;
  for (int i = 0; i < 23; ++i) many.push_back("big/f" + std::to_string(i));  // past the look-up by name
  for (const char* f : {"a1", "a2", "a10", "sub/x", "sub/deeper/y", "sub/z", "t/u/v"}) many.push_back(f);
  struct Case {
    const char* Name;
    TScheduleSettings Settings;
    int Drives;
    int32_t Max;
    // It is 1 where another worker or drive could be next in turn, whatever Max allows.
    size_t Largest;  // the largest batch expected
  };
  const Case cases[] = {
      {"one worker, one drive", {1, false, false}, 1, 4, 4},
      {"one worker, one drive, sixteen", {1, false, false}, 1, 16, 16},
      {"one worker, one drive, one at a time", {1, false, false}, 1, 1, 1},
      {"one worker, two drives in turn", {1, false, false}, 2, 4, 1},
      {"two workers", {2, false, false}, 1, 4, 1},
      {"a dedicated worker", {1, true, false}, 1, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::vector<std::string>> orders;
    // The run with single calls comes first and is the measure for the batched one. Trees and
    // workers are built anew for both, as the files of a drive can be handed out once.
    for (bool batched : {false, true}) {
      drives_owned_.clear();
      workers_.clear();
      std::vector<TFSDrive*> drives;
      for (int d = 0; d < c.Drives; ++d) drives.push_back(NewDrive("d" + std::to_string(d), many));
      TBrontavelSchedule& s = Schedule(c.Settings, c.Drives);
      for (TFSDrive* d : drives) EXPECT_FALSE(s.GlobbingDone(d));
      ASSERT_FALSE(workers_.empty());
      TScheduledWorker* w = workers_[0].get();
      std::vector<std::string> got;
      size_t largest = 0;
      TFSFolder* files[16];
      // The limit is far above the 30 files of a drive, so a schedule that kept giving files would
      // fail the count below and not hang the test.
      for (int guard = 0; guard < 1000; ++guard) {
        if (!batched) {
          TFSFolder* f = s.NextFile(w);
          if (!f) break;
          got.push_back(Name(f));
          continue;
        }
        const int32_t n = s.NextFiles(w, files, c.Max, int64_t(1) << 40);
        if (n == 0) break;
        ASSERT_LE(n, c.Max);
        largest = std::max(largest, size_t(n));
        for (int32_t i = 0; i < n; ++i) got.push_back(Name(files[i]));
      }
      if (batched) {
        EXPECT_EQ(largest, c.Largest);
      }
      // Every other worker runs dry too; the run then ends exactly once.
      int ends = 0;
      for (auto& other : workers_)
        if (other.get() != w)
          while (TFSFolder* f = s.NextFile(other.get())) got.push_back(Name(f));
      // Summing over all workers shows that exactly one of them is told it was the last.
      for (auto& other : workers_) ends += s.WorkerDone(other.get()) ? 1 : 0;
      EXPECT_EQ(ends, 1);
      EXPECT_EQ(got.size(), many.size() * size_t(c.Drives));
      orders.push_back(got);
    }
    EXPECT_EQ(orders[1], orders[0]);
  }
  // Halted: nothing is handed out.
  drives_owned_.clear();
  workers_.clear();
  TFSDrive* d = NewDrive("h", many);
  TBrontavelSchedule& s = Schedule({1, false, false}, 1);
  EXPECT_FALSE(s.GlobbingDone(d));
  TFSFolder* files[4];
  ASSERT_EQ(s.NextFiles(workers_[0].get(), files, 4, int64_t(1) << 40), 4);
  // Four of the 30 files are out, so the next call returns none because of the halt and not for
  // want of files.
  halted_ = true;
  EXPECT_EQ(s.NextFiles(workers_[0].get(), files, 4, int64_t(1) << 40), 0);
  halted_ = false;
}

TEST_F(BrontavelScheduleTest, HaltingDuringTheListingsMakesNoWorker) {
  TFSDrive* a = NewDrive("a", {"1"});
  TFSDrive* b = NewDrive("b", {"1"});
  for (TScheduleSettings settings : {TScheduleSettings{1, false, false}, TScheduleSettings{4, true, true}}) {
    workers_.clear();
    halted_ = false;
    TBrontavelSchedule& s = Schedule(settings, 2);
    // Set after Start but before a listing ends, when workers would be made. The first listing
    // then ends quietly, and the last ends the run itself, as there is no worker to do so.
    halted_ = true;
    EXPECT_FALSE(s.GlobbingDone(a));
    EXPECT_TRUE(s.GlobbingDone(b));
    EXPECT_EQ(s.WorkersMade(), 0);
    // A null worker will do here: with the run halted, none is needed to get the answer.
    EXPECT_EQ(s.NextFile(nullptr), nullptr);
  }
}

TEST_F(BrontavelScheduleTest, ADedicatedWorkerRunningDryFinishesTheRunOnce) {
  // The worker of a leaves the worker list in NextFile; b's listing then
  // ends without files and sees no worker; the run still ends only with
  // the worker's WorkerDone.
  TFSDrive* a = NewDrive("a", {"1"});
  TFSDrive* b = NewDrive("b", {});
  TBrontavelSchedule& s = Schedule({1, true, false}, 2);
  EXPECT_FALSE(s.GlobbingDone(a));
  TScheduledWorker* w = workers_[0].get();
  EXPECT_EQ(Name(s.NextFile(w)), "/a/1");
  EXPECT_EQ(s.NextFile(w), nullptr);
  EXPECT_EQ(s.WorkerCount(), 0);  // no drive left: it leaves the list, but lives until WorkerDone
  EXPECT_FALSE(s.GlobbingDone(b));
  EXPECT_TRUE(s.WorkerDone(w));
  // A repeated report must not end the run a second time.
  EXPECT_FALSE(s.WorkerDone(w));
}

// Random trees on random drives, random settings, workers and listings in a
// random interleaving: every file is handed out exactly once and the run
// ends exactly once, after the last thread.
TEST_F(BrontavelScheduleTest, EveryFileIsSearchedExactlyOnce) {
  std::mt19937 rng(95);
  for (int round = 0; round < 60; ++round) {
    drives_owned_.clear();
    workers_.clear();
    std::set<std::string> expected;
    std::vector<TFSDrive*> drives;
    const int driveCount = 1 + int(rng() % 4);
    for (int d = 0; d < driveCount; ++d) {
      std::vector<std::string> files;
      const int n = int(rng() % 7);
      for (int i = 0; i < n; ++i) {
        std::string path = (rng() % 2 ? "s" + std::to_string(rng() % 3) + "/" : "") + "f" + std::to_string(i);
        files.push_back(path);
        expected.insert("/d" + std::to_string(d) + "/" + path);
      }
      drives.push_back(NewDrive("d" + std::to_string(d), files));
    }
    const TScheduleSettings settings{1 + int32_t(rng() % 4), rng() % 2 == 0, rng() % 2 == 0};
    TBrontavelSchedule& s = Schedule(settings, driveCount);
    // A multiset keeps repeats. Compared as a set it shows that no file is missing; its size shows
    // that none was handed out twice.
    std::multiset<std::string> got;
    int ends = 0;
    size_t listed = 0;
    std::set<TScheduledWorker*> done;
    for (int step = 0; step < 10000; ++step) {
      std::vector<TScheduledWorker*> alive;
      for (auto& w : workers_)
        if (!done.count(w.get())) alive.push_back(w.get());
      // A listing is forced when no worker is waiting, since without one nothing else could move
      // on; otherwise it comes up about one time in three, so that listings end among the
      // searches.
      const bool listing = listed < drives.size() && (alive.empty() || rng() % 3 == 0);
      if (listing) {
        ends += s.GlobbingDone(drives[listed++]) ? 1 : 0;
        continue;
      }
      if (alive.empty()) break;
      TScheduledWorker* w = alive[rng() % alive.size()];
      if (TFSFolder* f = s.NextFile(w))
        got.insert(Name(f));
      else {
        // A worker that gets no file reports once and is not asked again, as a real thread would
        // end there.
        done.insert(w);
        ends += s.WorkerDone(w) ? 1 : 0;
      }
    }
    EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), expected) << round;
    EXPECT_EQ(got.size(), expected.size()) << round;
    // This holds for rounds where all drives are empty too: no worker is made, and the last
    // listing ends the run.
    EXPECT_EQ(ends, 1) << round;
    if (settings.SingleWorkerMode()) {
      EXPECT_LE(s.WorkersMade(), 1) << round;
    }
  }
}

// Three listings end on threads of their own while worker threads already take files, so
// GlobbingDone, NextFile and WorkerDone overlap. 600 files in all must come out, none twice.
TEST_F(BrontavelScheduleTest, RealThreadsShareTheFiles) {
  std::vector<TFSDrive*> drives;
  size_t total = 0;
  for (int d = 0; d < 3; ++d) {
    std::vector<std::string> files;
    for (int i = 0; i < 200; ++i) files.push_back("x" + std::to_string(i % 10) + "/f" + std::to_string(i));
    total += files.size();
    drives.push_back(NewDrive("t" + std::to_string(d), files));
  }
  TBrontavelSchedule s({3, true, false});
  std::mutex gotLock;
  std::multiset<std::string> got;
  // Atomic, because listing threads and worker threads may both add to it.
  std::atomic<int> ends{0};
  std::vector<std::thread> threads;
  std::vector<std::unique_ptr<TFakeWorker>> owned;
  std::mutex ownedLock;
  s.CreateWorker = [&]() -> TScheduledWorker* {
    // Listing threads can reach this hook, and the main thread reads the list of threads below, so
    // both go through the same lock.
    std::lock_guard<std::mutex> g(ownedLock);
    owned.push_back(std::make_unique<TFakeWorker>());
    TScheduledWorker* w = owned.back().get();
    // The thread may ask for files before this hook has returned its worker. The pointer is
    // captured by value, since the local variable is gone by then.
    threads.emplace_back([&, w] {
      while (TFSFolder* f = s.NextFile(w)) {
        std::lock_guard<std::mutex> g2(gotLock);
        got.insert(Name(f));
      }
      if (s.WorkerDone(w)) ++ends;
    });
    return w;
  };
  s.Start(3);
  std::vector<std::thread> listings;
  for (TFSDrive* d : drives)
    listings.emplace_back([&, d] {
      if (s.GlobbingDone(d)) ++ends;
    });
  // Joined first, because it is the ending listings that start the worker threads.
  for (auto& t : listings) t.join();
  for (;;) {
    std::unique_lock<std::mutex> g(ownedLock);
    // Waits until a thread is stored for each worker the schedule has made; joining earlier could
    // miss one. The lock is let go on each turn so that the hook can get in.
    if (threads.size() == size_t(s.WorkersMade())) break;
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(got.size(), total);
  EXPECT_EQ(std::set<std::string>(got.begin(), got.end()).size(), total);
  EXPECT_EQ(ends.load(), 1);
}

}  // namespace
}  // namespace vtq
