/*
 * Hands the files of the listed drives to worker threads and detects when the run is over. Start
 * resets the state, GlobbingDone adds a drive and may start workers, these draw files through
 * NextFile or NextFiles, and WorkerDone signs them off. A drive, its cursor and its worker are
 * found by one index across three lists, and a null worker marks a shared drive. ThreadLock guards
 * this state, and the private helpers rely on their caller holding it.
 */
#include "filesearch/engine/brontavel_schedule.h"

#include <algorithm>

#include "filesearch/model/fs_tree.h"

namespace vtq {

void TBrontavelSchedule::Start(int32_t Listings) {
  std::lock_guard<std::recursive_mutex> lock(ThreadLock);
  listings_ = Listings;
  live_workers_ = 0;
  workers_made_ = 0;
  finished_ = false;
  // The turn is advanced before use, so -1 makes the first one fall on drive 0.
  round_robin_ = -1;
  shared_drives_left_ = false;
  drives_.clear();
  drive_cursors_.clear();
  drive_workers_.clear();
  shared_workers_.clear();
  workers_.clear();
}

void TBrontavelSchedule::Remove(std::vector<TScheduledWorker*>& List, TScheduledWorker* Worker) {
  auto it = std::find(List.begin(), List.end(), Worker);
  if (it != List.end()) List.erase(it);
}

// Callers lower their own count first. The finished_ latch keeps a later call from ending the same
// run twice.
bool TBrontavelSchedule::RunEnds() {
  if (finished_ || listings_ > 0 || live_workers_ > 0) return false;
  finished_ = true;
  return true;
}

bool TBrontavelSchedule::Dedicated(const TFSDriveBase* Drive) const {
  // A share below a server, or a remote mount, counts as a network drive.
  const bool network = Drive->Parent != nullptr || Drive->IsRemote();
  return network ? settings_.DedicatedNetworkDrives : settings_.DedicatedLocalDrives;
}

void TBrontavelSchedule::AddWorker(TFSDriveBase* Drive) {
  ++live_workers_;
  ++workers_made_;
  TScheduledWorker* worker = CreateWorker ? CreateWorker() : nullptr;
  if (!worker) {
    // No thread will call WorkerDone for this one, so its live count is taken back here; otherwise
    // the run could never end.
    --live_workers_;
    return;
  }
  if (Drive)
    drive_workers_.push_back(worker);
  else
    shared_workers_.push_back(worker);
  workers_.push_back(worker);
}

bool TBrontavelSchedule::GlobbingDone(TFSDriveBase* Drive) {
  std::lock_guard<std::recursive_mutex> lock(ThreadLock);
  // Counted down even when halted or without a drive, since RunEnds waits for zero.
  --listings_;
  if (!IsHalted() && Drive && Drive->IncludedFiles > 0) {
    drives_.push_back(Drive);
    drive_cursors_.push_back(nullptr);
    if (settings_.SingleWorkerMode() || !Dedicated(Drive)) {
      drive_workers_.push_back(nullptr);
      shared_drives_left_ = true;
    } else if (shared_workers_.empty()) {
      AddWorker(Drive);
    } else {
      // The promoted worker is not told: its next NextFile call finds it in drive_workers_ and
      // serves it from this drive.
      drive_workers_.push_back(shared_workers_.front());
      shared_workers_.erase(shared_workers_.begin());
    }
    if (!settings_.SingleWorkerMode())
      while (!IsHalted() && int32_t(workers_.size()) < settings_.GrepThreadsMin) {
        const size_t before = workers_.size();
        AddWorker(nullptr);
        if (workers_.size() == before) break;  // no worker could be made
      }
  }
  // Tested outside the block above, so a last listing without files still starts the worker for
  // drives listed earlier.
  if (settings_.SingleWorkerMode() && !IsHalted() && listings_ == 0 && !drives_.empty() && workers_made_ == 0)
    AddWorker(nullptr);
  return RunEnds();
}

TFSFolder* TBrontavelSchedule::NextOfDrive(size_t Index) {
  TFSFolder* cursor = drive_cursors_[Index];
  TFSFolder* next = cursor ? cursor->NextIncludedFile(false) : drives_[Index]->FirstIncludedFile(false);
  if (next) {
    drive_cursors_[Index] = next;
    last_drive_ = int32_t(Index);
  }
  return next;
}

void TBrontavelSchedule::DropDrive(size_t Index) {
  drives_.erase(drives_.begin() + std::ptrdiff_t(Index));
  drive_cursors_.erase(drive_cursors_.begin() + std::ptrdiff_t(Index));
  drive_workers_.erase(drive_workers_.begin() + std::ptrdiff_t(Index));
  // The turn stays on the drive before the dropped one.
  if (round_robin_ >= int32_t(Index)) --round_robin_;
}

// Kept whole: the dedicated and the shared way share the drive lists.
TFSFolder* TBrontavelSchedule::NextFile(TScheduledWorker* Worker) {
  if (IsHalted()) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(ThreadLock);
  if (drives_.empty()) return nullptr;
  auto own = std::find(drive_workers_.begin(), drive_workers_.end(), Worker);
  if (own != drive_workers_.end()) {
    const size_t i = size_t(own - drive_workers_.begin());
    if (TFSFolder* file = NextOfDrive(i)) return file;
    DropDrive(i);
    // With GrepThreadsMin 2 and three workers, the first to run dry leaves and the next stays on
    // as a shared worker.
    if (drives_.empty() || int32_t(workers_.size()) > settings_.GrepThreadsMin) {
      Remove(workers_, Worker);
      return nullptr;
    }
    shared_workers_.push_back(Worker);
    return NextFile(Worker);
  }
  for (;;) {
    if (drives_.empty()) return nullptr;
    // Without this check, the skip of dedicated drives below would loop forever once no slot is
    // null.
    if (shared_drives_left_ &&
        std::none_of(drive_workers_.begin(), drive_workers_.end(), [](TScheduledWorker* w) { return !w; }))
      shared_drives_left_ = false;
    round_robin_ = (round_robin_ + 1) % int32_t(drives_.size());
    const size_t i = size_t(round_robin_);
    if (shared_drives_left_ && drive_workers_[i] != nullptr) continue;
    if (TFSFolder* file = NextOfDrive(i)) return file;
    DropDrive(i);
    if (drives_.empty()) return nullptr;
    if (shared_drives_left_ &&
        std::none_of(drive_workers_.begin(), drive_workers_.end(), [](TScheduledWorker* w) { return !w; })) {
      shared_drives_left_ = false;
      // The last shared drive has just run dry: a surplus worker leaves, while others go on to
      // help the dedicated drives.
      if (int32_t(workers_.size()) > settings_.GrepThreadsMin) {
        Remove(shared_workers_, Worker);
        Remove(workers_, Worker);
        return nullptr;
      }
    }
  }
}

int32_t TBrontavelSchedule::NextFiles(TScheduledWorker* Worker, TFSFolder** Files, int32_t Max, int64_t Bytes) {
  if (Max <= 0) return 0;
  std::lock_guard<std::recursive_mutex> lock(ThreadLock);
  last_drive_ = -1;
  TFSFolder* first = NextFile(Worker);
  if (!first) return 0;
  Files[0] = first;
  // One worker over one drive: its next calls would walk on in that drive.
  // (With more workers, a worker that fails leaves the files it holds.)
  if (Max == 1 || !settings_.SingleWorkerMode() || drives_.size() != 1 || last_drive_ != 0 || IsHalted()) return 1;
  const TFSFile* file = AsFile(first);
  // The first file is taken whatever its size and uses up the budget: with Bytes 1000 and a first
  // file of 300, 700 remain for the rest.
  const int64_t left = Bytes - (file ? std::max<int64_t>(file->FileSize, 0) : 0);
  if (left <= 0) return 1;
  const int32_t more = first->NextIncludedFiles(Files + 1, Max - 1, left, false);
  // Files[0] is the first file, so with three more the last one taken is Files[3], and the next
  // call continues after it.
  if (more > 0) drive_cursors_[0] = Files[more];
  return 1 + more;
}

bool TBrontavelSchedule::WorkerDone(TScheduledWorker* Worker) {
  std::lock_guard<std::recursive_mutex> lock(ThreadLock);
  Remove(shared_workers_, Worker);
  // The drive keeps its cursor, so a shared worker can resume after the last file handed out.
  for (auto& w : drive_workers_)
    if (w == Worker) w = nullptr;
  Remove(workers_, Worker);
  --live_workers_;
  return RunEnds();
}

}  // namespace vtq
