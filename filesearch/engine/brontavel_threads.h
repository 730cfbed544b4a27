#pragma once
// The engine's threads: TBrontavelGlobbingThread lists one drive and then
// hands it to the schedule; TBrontavelThread, the worker, takes files from the
// engine one at a time, searches each with its own clones of the matchers and
// hands the file's results to the run's results. Both free themselves when
// they end.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "filesearch/engine/brontavel_matcher.h"
#include "filesearch/engine/brontavel_schedule.h"
#include "platform/threads.h"

namespace vtq {

class TBackupControl;
class TBrontavelCore;
class TTargetControl;
class TFSDriveBase;
class TFSFolder;
class TKVEditorDataWindowed;
class TResultsFileSource;

class TBrontavelGlobbingThread : public TThread {
 public:
  TBrontavelGlobbingThread(TBrontavelCore& Core, TFSDriveBase* Drive);

 protected:
  void Execute() override;

 private:
  TBrontavelCore& core_;
  TFSDriveBase* drive_;
};

class TBrontavelThread : public TThread, public TScheduledWorker {
 public:
  explicit TBrontavelThread(TBrontavelCore& Core);
  ~TBrontavelThread() override;

  std::unique_ptr<TBrontavelMatcher> FilterMatcher, SectionMatcher, SearchMatcher, ExtraMatcher, ContextMatcher;
  uint8_t RunMode = 0;
  // This worker's target and backup controls (brontavel_targets.h,
  // brontavel_backup.h); made by the engine when the action writes targets.
  std::unique_ptr<TTargetControl> TargetControl;
  std::unique_ptr<TBackupControl> BackupControl;

  // From another thread: the running search stops at its next step.
  void AbortMatchers();

 protected:
  void Execute() override;

 private:
  void ProcessFile(TFSFolder* File);
  void HandOver();
  void FailFile(TBrontavelErrorType Type, const std::u16string& Message);
  void ReportProgressAt(int64_t Offset);
  bool ResultsMemoryFull();
  // Searches the loaded file whole for the search part's terms.
  void SearchWholeFile(TKVEditorDataWindowed& Data);
  void FindInFile(TKVEditorDataWindowed& Data);
  // The file filter excludes the file (marking it skipped).
  bool FileFilterRejects(TKVEditorDataWindowed& Data);
  void RecordMatches(TKVEditorDataWindowed& Data);
  [[noreturn]] void RaiseStopped(uint8_t Status);

  TBrontavelCore& core_;
  TFSFolder* current_file_ = nullptr;
  int64_t current_size_ = 0;
  // The bytes of the file being searched, kept from file to file (no
  // allocation and zero fill per file) while no store still holds them.
  std::shared_ptr<TBytes> read_buffer_;
  int64_t reported_bytes_ = 0;
  int64_t accounted_memory_ = 0;
  bool memory_full_ = false;
  std::unique_ptr<TResultsFileSource> source_;
};

}  // namespace vtq
