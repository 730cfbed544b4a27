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
// So far the workers search whole files or their sections for the search
// part's terms ("find" and the searching types) and record the matches'
// contexts; targets, backups and undo come later behind the names used
// here. Network shares are not listed yet.
//
// Flags and counters that other threads read are atomics; the lists of
// threads and drives live in the schedule under its ThreadLock.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "filesearch/engine/brontavel_matcher.h"
#include "filesearch/engine/brontavel_schedule.h"
#include "filesearch/model/brontavel_action.h"
#include "filesearch/model/brontavel_results.h"
#include "platform/posted_messages.h"

namespace vtq {

class TBrontavelFileSelection;
class TBrontavelThread;
class TFSDriveBase;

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
  std::atomic<uint8_t> Stage{0};
  std::atomic<int64_t> BytesDone{0};
  std::atomic<int64_t> BytesToGrep{0};
  std::atomic<int32_t> FilesGrepped{0};
  std::atomic<int32_t> FilesGlobbed{0};
  std::atomic<int32_t> FilesToGrep{0};
  bool HasTerms = false;
  std::unique_ptr<TBrontavelResults> Results;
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

 private:
  friend class TBrontavelThread;
  void BuildMatchers();
  void Start();
  void Finish();
  void SetStage(uint8_t Value);
  void Post(TPostedMessageReceiver* To, uint32_t Message);
  TScheduledWorker* AddWorker();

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
