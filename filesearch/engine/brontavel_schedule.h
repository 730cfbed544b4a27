#pragma once
// TBrontavelSchedule: which worker searches which file. A drive (or share)
// enters the schedule when its listing ends with files to search; a worker
// dedicated to a drive takes that drive's files in tree order, a shared worker
// takes one file from each shared drive in turn, and helps the dedicated
// drives once no shared drive is left. A worker whose drive runs dry becomes
// a shared worker unless the pool is above GrepThreadsMin.
//
// Workers are the engine's threads, seen here only as TScheduledWorker; the
// engine makes and starts one when the schedule asks (CreateWorker).
//
// The end of a run is decided once, under ThreadLock, by one count of live
// threads (listings and workers registered and not yet done): GlobbingDone or
// WorkerDone answers true to exactly one caller per run, which then finishes
// the run. A worker leaving the worker list in NextFile still counts as live
// until its WorkerDone.
//
// Lock order: ThreadLock, then a drive's read lock (the tree walk).
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace vtq {

class TFSDriveBase;
class TFSFolder;

class TScheduledWorker {
 public:
  virtual ~TScheduledWorker() = default;
};

struct TScheduleSettings {
  int32_t GrepThreadsMin = 1;
  bool DedicatedLocalDrives = false;    // GrepThreadsLocalDrives
  bool DedicatedNetworkDrives = false;  // GrepThreadsNetworkDrives
  // Exactly one worker, started once every listing has ended.
  bool SingleWorkerMode() const {
    return GrepThreadsMin <= 1 && !DedicatedLocalDrives && !DedicatedNetworkDrives;
  }
};

class TBrontavelSchedule {
 public:
  explicit TBrontavelSchedule(TScheduleSettings Settings) : settings_(Settings) {}
  TBrontavelSchedule(const TBrontavelSchedule&) = delete;
  TBrontavelSchedule& operator=(const TBrontavelSchedule&) = delete;

  // Makes and starts a worker; the schedule registers it first.
  std::function<TScheduledWorker*()> CreateWorker;
  // The run was aborted or stopped: nothing more is handed out or started.
  std::function<bool()> Halted;

  // Re-entrant: NextFile calls itself.
  std::recursive_mutex ThreadLock;

  // A new run with Listings listing threads registered.
  void Start(int32_t Listings);
  // A listing ended; true when the run ends here.
  bool GlobbingDone(TFSDriveBase* Drive);
  // The next file for the worker, or nil when it must end.
  TFSFolder* NextFile(TScheduledWorker* Worker);
  // The worker's next files into Files, the first as NextFile gives it, and
  // the ones NextFile would give it next while no other worker can ask (a
  // single worker over a single drive): at most Max, and no more once those
  // taken are listed with Bytes bytes or more. None when it must end; a
  // batch stops before the drive runs dry, so that the call after it asks
  // as NextFile would. The count taken.
  int32_t NextFiles(TScheduledWorker* Worker, TFSFolder** Files, int32_t Max, int64_t Bytes);
  // A worker ended; true when the run ends here.
  bool WorkerDone(TScheduledWorker* Worker);

  // For the engine and tests (under ThreadLock or after the run).
  int32_t WorkerCount() const { return int32_t(workers_.size()); }
  int32_t SharedWorkerCount() const { return int32_t(shared_workers_.size()); }
  int32_t DriveCount() const { return int32_t(drives_.size()); }
  TScheduledWorker* DriveWorker(int32_t Index) const { return drive_workers_[size_t(Index)]; }
  TFSDriveBase* Drive(int32_t Index) const { return drives_[size_t(Index)]; }
  bool Globbing() const { return listings_ > 0; }
  int32_t WorkersMade() const { return workers_made_; }

 private:
  bool IsHalted() const { return Halted && Halted(); }
  bool Dedicated(const TFSDriveBase* Drive) const;
  void AddWorker(TFSDriveBase* Drive);
  TFSFolder* NextOfDrive(size_t Index);
  void DropDrive(size_t Index);
  bool RunEnds();
  static void Remove(std::vector<TScheduledWorker*>& List, TScheduledWorker* Worker);

  TScheduleSettings settings_;
  int32_t listings_ = 0;    // listing threads not yet done
  int32_t live_workers_ = 0;  // workers made and not yet done
  int32_t workers_made_ = 0;
  bool finished_ = false;
  int32_t round_robin_ = -1;
  bool shared_drives_left_ = false;
  int32_t last_drive_ = -1;  // the drive NextOfDrive last gave a file of
  std::vector<TFSDriveBase*> drives_;
  std::vector<TFSFolder*> drive_cursors_;
  std::vector<TScheduledWorker*> drive_workers_;
  std::vector<TScheduledWorker*> shared_workers_;
  std::vector<TScheduledWorker*> workers_;
};

}  // namespace vtq
