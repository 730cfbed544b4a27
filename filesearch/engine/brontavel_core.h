#pragma once
// TBrontavelCore: runs one file search at a time. Prepare compiles the
// action's parts into matchers and makes a new results object; Execute lists
// every marked drive on a thread of its own (TBrontavelGlobbingThread), and as
// each listing ends its drive enters the schedule (brontavel_schedule.h) and
// workers (TBrontavelThread) take its files one at a time, search them and
// hand their results over. The thread that ends last finishes the run
// (stages 2 to 5) and posts kMsgSearchFinished; progress goes to the status
// receiver as kMsgSearchStatus, each finished file as kMsgSearchFileDone
// while NotifyEachFile is set.
//
// The workers search whole files or their sections for the search part's
// terms, record the matches' contexts and write their targets. Marked
// network shares are listed by threads of their own, like the drives.
//
// Flags and counters that other threads read are atomics; the lists of
// threads and drives live in the schedule under its ThreadLock.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "filesearch/engine/brontavel_matcher.h"
#include "filesearch/engine/brontavel_schedule.h"
#include "filesearch/engine/brontavel_shared_targets.h"
#include "filesearch/model/brontavel_action.h"
#include "filesearch/model/brontavel_results.h"
#include "platform/file_state.h"
#include "platform/posted_messages.h"

namespace vtq {

class TBackupControl;
class TBrontavelFileSelection;
class TBrontavelTemp;
class TBrontavelThread;
class TFSDriveBase;
class TNumberPlaceholderHistory;
class TSearchRootHistory;
class TTargetControl;
class TTargetFileHistory;
class TUndoAction;

class TBrontavelCore {
 public:
  TBrontavelCore();
  ~TBrontavelCore();
  TBrontavelCore(const TBrontavelCore&) = delete;
  TBrontavelCore& operator=(const TBrontavelCore&) = delete;

  // ---- filled by the host ----
  TBrontavelAction Action;
  TMatcherCompileOptions CompileOptions;
  bool NotifyEachFile = false;
  TPostedMessageReceiver* StatusWindow = nullptr;    // not owned
  TPostedMessageReceiver* FinishedWindow = nullptr;  // not owned
  // The worker settings; Prepare takes them from the settings.
  TScheduleSettings Threads;

  // ---- the run ----
  std::atomic<bool> Aborted{false};
  std::atomic<bool> Stopped{false};
  std::atomic<bool> Running{false};
  std::atomic<bool> Searching{false};
  // True while a listing thread of the run has not yet ended.
  std::atomic<bool> Globbing{false};
  std::atomic<uint8_t> Stage{0};
  std::atomic<int64_t> BytesDone{0};
  std::atomic<int64_t> BytesToGrep{0};
  std::atomic<int32_t> FilesGrepped{0};
  std::atomic<int32_t> FilesGlobbed{0};
  std::atomic<int32_t> FilesToGrep{0};
  bool HasTerms = false;
  std::unique_ptr<TBrontavelResults> Results;
  // The named groups the matchers share, nil when no part names another's
  // group (declared first: it outlives them).
  std::unique_ptr<TMatcherSharedGroups> SharedGroups;
  std::unique_ptr<TBrontavelMatcher> FilterFileMatcher, SectionMatcher, SearchMatcher, ExtraMatcher, ContextMatcher;
  // Matches counted per search term over the run (sections that are taken
  // back take their counts back).
  void AddTermCount(int32_t Term, int64_t Delta);
  int64_t TermCount(int32_t Term) const;

  // The selection to search; not owned, kept by the host during the run.
  void SetFileSelection(TBrontavelFileSelection* Selection) { FileSelection = Selection; }
  TBrontavelFileSelection* FileSelection = nullptr;

  // Compiles the matchers (ESearchTextException for a faulty term) and makes
  // a new results object.
  void Prepare();
  void Execute(uint8_t RunMode);
  void Abort();
  // Waits until the run has finished (tests and the host's shutdown).
  void WaitUntilFinished();

  // ---- called by the threads ----
  TFSFolder* NextFile(TBrontavelThread* Worker);
  // The worker's next files, a few at a time (TBrontavelSchedule::NextFiles).
  int32_t NextFiles(TBrontavelThread* Worker, TFSFolder** Files, int32_t Max, int64_t Bytes);
  void GlobbingDone(TFSDriveBase* Drive);
  void WorkerDone(TBrontavelThread* Worker);
  void ReportError(TBrontavelErrorType Type, const std::u16string& Message, bool Stop);
  void AddWorkerProgress(int32_t Files, int64_t Bytes);
  void PostFileDone();
  bool CheckAbort() const { return Aborted.load() || Stopped.load(); }
  // Sees every progress report of the workers (tests); set before Execute.
  std::function<void(int32_t Files, int64_t Bytes)> OnWorkerProgress;
  // Sees how each file was loaded: through a stream window or whole (tests).
  std::function<void(bool Windowed)> OnFileLoaded;
  // A file whose recorded matches may outgrow the results memory has them
  // measured first, and recorded only when the budget keeps them
  // (TBrontavelThread::RecordMatches); off, every match is recorded as it is
  // found (tests compare the two). Set before Execute.
  bool MeasuresRecords = true;
  // The files of the run whose matches were measured (tests).
  std::atomic<int32_t> MeasuredFiles{0};

  // ---- target files, backups and undo (brontavel_core_files.cpp) ----
  // The process's temporary storage (not owned); the host sets it before a
  // run that writes files.
  TBrontavelTemp* Temp = nullptr;
  // The run's histories, cleared (or made) at every start; none for target
  // files when the action combines sources in its targets.
  std::unique_ptr<TTargetFileHistory> TargetFileHistory;
  std::unique_ptr<TSearchRootHistory> TargetRootHistory, BackupRootHistory;
  std::unique_ptr<TNumberPlaceholderHistory> TargetNumberHistory1, TargetNumberHistory2, BackupNumberHistory1,
      BackupNumberHistory2;
  // The engine's own controls, for targets several files share.
  std::unique_ptr<TTargetControl> TargetControl;
  std::unique_ptr<TBackupControl> BackupControl;
  // The undo record of the run, made with its first file.
  std::unique_ptr<TUndoAction> UndoAction;
  void AddUndoFile(const std::u16string& Source, const std::u16string& Target, const std::u16string& Backup,
                   TDateTime NewDate, TDateTime OldDate, int64_t Size, int64_t OldSize, bool BackedUp,
                   bool BinaryData);
  // The undo record, now the caller's.
  std::unique_ptr<TUndoAction> TakeUndoAction();
  // The target paths backed up in this run (a path is backed up once).
  bool IsBackedUp(const std::u16string& Path);
  void NoteBackedUp(const std::u16string& Path);
  // A control's progress step.
  void FileControlProgress(int32_t Step);
  // A worker's own controls (none when the action writes no file per source).
  void MakeWorkerControls(TBrontavelThread& Worker);

  // ---- the single target (brontavel_shared_targets_core.cpp) ----
  // Whether this run writes every file's output into one target.
  bool WritesSingleTargetOutput() const;
  // The encoding of the single target: fixed by the first file that asks
  // (bytes for a hex search, else the action's target encoding, else the
  // file's own).
  // The first file also fixes whether the target starts with a byte-order
  // mark, when its data format keeps the file's own state (LoadedBom).
  EncodingId SingleTargetEncodingFor(EncodingId FileEncoding, bool LoadedBom = false);
  // One file's complete output (in the single target's working encoding),
  // with the places of its matches; the match places are moved to where the
  // output lands in the target when the target is finished.
  void AddToSingleTarget(const std::u16string& Source, TDateTime SourceDate, int64_t Items, std::string Data,
                         std::vector<TSharedTargetRecord> Records);
  // Whether this run writes each file's output into a target named from
  // placeholders; files whose names resolve to one path share that target.
  bool WritesNamedTargetOutput() const;
  // Whether this run writes what each match found into the target its
  // output names ("search" and "collect" with the target "replacement").
  bool WritesPerMatchTargetOutput() const;
  bool GathersSharedOutput() const {
    return WritesSingleTargetOutput() || WritesNamedTargetOutput() || WritesPerMatchTargetOutput();
  }
  // The encoding of the named target at Path, fixed by its first file.
  // The first file also fixes the target's byte-order mark (LoadedBom: the
  // file began with one).
  EncodingId CombinedTargetEncodingFor(const std::u16string& Path, EncodingId FileEncoding, bool LoadedBom = false);
  void AddToCombinedTarget(const std::u16string& Path, const std::u16string& Source, TDateTime SourceDate,
                           int64_t Items, std::string Data, std::vector<TSharedTargetRecord> Records);

  // The results' memory is used up: the shared targets forget the places of
  // the matches in them (once per run).
  void CloseTargets();
  // A written target's node in the file selection's tree (found or added),
  // bound to the target, with the written file's date and size.
  void BindTargetNode(TResultsFileTarget& Target, TDateTime Date, int64_t Size);
  // A searched file deleted from the disk: its node leaves the tree when the
  // run ends (the listings' cursors may stand on it until then).
  void NoteDeletedFile(TFSFolder* Node);

  // ---- lists written into the single target at the end (brontavel_shared_lists.cpp) ----
  // Whether the single target receives a list made when every file is
  // searched: the files with results ("find", "findname") or the unique
  // matches over all files (grouped files).
  bool WritesListTarget() const;
  // The byte-order mark a shared target at Path starts with: its encoding's,
  // when the data format of Path asks for one (none for bytes or a stateful
  // encoding). LoadedBom and HasBuffer: of the first file writing into it.
  std::string SharedTargetPreamble(const std::u16string& Path, EncodingId Encoding, bool LoadedBom,
                                   bool HasBuffer) const;

 private:
  friend class TBrontavelThread;
  void BuildMatchers();
  // Every matcher of the action compiled, with shared named groups or
  // without (Names then collecting the parts' group names).
  void CompileMatchers(TMatcherSharedGroups* Shared, TMatcherSharedGroups* Names);
  void Start();
  void PrepareSelection(std::vector<TFSDriveBase*>& Listed);
  // The listings' reports: what a folder adds to the files to search, and a
  // folder that could not be listed.
  void ScanProgress(int32_t FolderItems, int32_t Files, int64_t Bytes);
  void ScanError(const std::u16string& Path, const std::u16string& Message);
  std::atomic<int32_t> scan_folder_items_{0};
  void Finish();
  void SetStage(uint8_t Value);
  void Post(TPostedMessageReceiver* To, uint32_t Message);
  TScheduledWorker* AddWorker();
  void ResetHistories();
  void MakeRunControls();
  void FinishSharedTargets();
  void AddSharedTargetResults(const TSharedTargetResult& Result, const TSharedTargetWritten& Written,
                              const std::map<std::u16string, TResultsFileSource*>& Sources);
  bool targets_closed_ = false;
  std::unique_ptr<TSingleTargetBuilder> BuildListTarget();
  std::string ListBetween(EncodingId Encoding, bool FileList) const;
  // The preamble of each named target, fixed by its first file.
  std::map<std::u16string, std::string> combined_preambles_;
  std::mutex target_lock_;  // the shared targets
  std::unique_ptr<TSingleTargetBuilder> single_target_;
  EncodingId single_target_encoding_ = 0;
  bool single_target_encoding_set_ = false;
  bool single_target_bom_ = false;
  // Named targets, one set per encoding (the texts around the parts are
  // encoded once per set); each path belongs to the set of its encoding.
  std::map<EncodingId, std::unique_ptr<TCombinedTargets>> combined_targets_;
  std::map<std::u16string, EncodingId> combined_encodings_;
  TSharedTargetSettings SharedTargetSettings(EncodingId Encoding) const;
  EncodingId SharedTargetEncoding(EncodingId FileEncoding) const;
  std::mutex undo_lock_;
  std::mutex deleted_lock_;
  std::vector<TFSFolder*> deleted_files_;
  void RemoveDeletedFiles();
  std::mutex backed_up_lock_;
  std::set<std::u16string> backed_up_;

  std::unique_ptr<std::atomic<int64_t>[]> term_counters_;
  int32_t term_counter_count_ = 0;
  std::unique_ptr<TBrontavelSchedule> schedule_;
  std::mutex workers_lock_;  // guards workers_
  std::vector<TBrontavelThread*> workers_;
  std::mutex finished_lock_;
  std::condition_variable finished_cv_;
  bool finished_ = true;
};

}  // namespace vtq
