/*
 * Drives a search run from compiled terms to the final report. Prepare compiles the matchers and
 * makes the results, and must come before Execute, which starts the listings and returns while
 * they work. Ended listings and workers report back through GlobbingDone and WorkerDone; the
 * schedule tells one of these calls that nothing is left, and that call runs Finish on its own
 * thread. Shared state is split between atomics for flags and counters, the schedule's ThreadLock,
 * and small mutexes for the worker list, the deleted files and the finished flag.
 */
#include "filesearch/engine/brontavel_core.h"

#include <algorithm>
#include <new>

#include "filesearch/engine/brontavel_backup.h"
#include "filesearch/engine/brontavel_threads.h"
#include "filesearch/engine/brontavel_undo.h"
#include "filesearch/model/file_search_prefs.h"
#include "filesearch/model/file_selection.h"
#include "filesearch/model/fs_tree.h"
#include "filesearch/model/import_file_list.h"
#include "platform/format.h"

namespace vtq {

namespace {

// A folder or archive whose listing failed; %s: its path.
constexpr char16_t kGlobbingError[] = u"意外的错误时出现 globbing 文件夹或存档\"%s\"";

}  // namespace

TBrontavelCore::TBrontavelCore() = default;

// Threads of a run hold a reference to this object, so destruction blocks until Finish has run. A
// core that never ran passes at once, since finished_ starts out true.
TBrontavelCore::~TBrontavelCore() { WaitUntilFinished(); }

void TBrontavelCore::Post(TPostedMessageReceiver* To, uint32_t Message) {
  if (To) To->Post(Message);
}

void TBrontavelCore::BuildMatchers() {
  // Named groups are shared across the parts only when a part names a group
  // of another (a part's capture then shows in another's replacement): the
  // parts are compiled on their own first, and again with shared groups when
  // some reference found nothing.
  bool shareNames = false;
  TMatcherSharedGroups names;
  try {
    CompileMatchers(nullptr, &names);
    for (auto* m : {FilterFileMatcher.get(), SectionMatcher.get(), SearchMatcher.get(), ExtraMatcher.get(),
                    ContextMatcher.get()})
      shareNames = shareNames || (m && m->NamesMissingGroup);
  } catch (const ESearchTextException&) {
    // The fault may only be a reference to a group that another part defines, so it is not
    // reported yet. The second pass has no handler: a term that is faulty in itself throws again
    // there and reaches the caller of Prepare.
    shareNames = true;
  }
  if (shareNames) {
    SharedGroups = std::make_unique<TMatcherSharedGroups>();
    CompileMatchers(SharedGroups.get(), nullptr);
  }
  // Only now is it known which groups a later part's replacement reads.
  for (auto* m : {FilterFileMatcher.get(), SectionMatcher.get(), SearchMatcher.get(), ExtraMatcher.get(),
                  ContextMatcher.get()})
    if (m) m->Optimize();
}

// Called with Shared null for independent parts, or with the core's own SharedGroups for the
// second pass. Both passes start from empty matchers, so nothing of a failed first pass or of an
// earlier action remains.
void TBrontavelCore::CompileMatchers(TMatcherSharedGroups* Shared, TMatcherSharedGroups* Names) {
  FilterFileMatcher.reset();
  SectionMatcher.reset();
  SearchMatcher.reset();
  ExtraMatcher.reset();
  ContextMatcher.reset();
  // In the second pass Shared points at the object SharedGroups owns, so resetting it there would
  // leave the parts compiling into freed memory. The matchers go first because they may refer to
  // the groups.
  if (!Shared) SharedGroups.reset();
  const TBrontavelAction& a = Action;
  if (a.UsesFileFilter() && a.FilterFile.FilterType != TFilterType::Off) {
    FilterFileMatcher = std::make_unique<TBrontavelMatcher>(bmkFileFilter, a.FilterFile);
    FilterFileMatcher->Compile(CompileOptions, Shared, Names);
  }
  if (a.SearchesFileContents() && a.Section.UsesTerms()) {
    SectionMatcher = std::make_unique<TBrontavelMatcher>(bmkSection, a.Section);
    SectionMatcher->Compile(CompileOptions, Shared, Names);
  }
  // Made even when the action has no search terms, and then left uncompiled: Prepare reads its
  // TermCount without a null check.
  SearchMatcher = std::make_unique<TBrontavelMatcher>(bmkSearch, a);
  SearchMatcher->WholeSections = a.UsesSections() && a.Section.WholeSections;
  HasTerms = a.HasSearchTerms();
  if (HasTerms) SearchMatcher->Compile(CompileOptions, Shared, Names);
  if (a.Extra.Enable && a.UsesExtra()) {
    ExtraMatcher = std::make_unique<TBrontavelMatcher>(bmkExtra, a.Extra);
    ExtraMatcher->Compile(CompileOptions, Shared, Names);
  }
  if (a.UsesContext() && a.Context.UsesTerms()) {
    ContextMatcher = std::make_unique<TBrontavelMatcher>(bmkContext, a.Context);
    ContextMatcher->Compile(CompileOptions, Shared, Names);
  }
}

// Workers call this concurrently on atomic counters. A negative Delta takes counts back, and a
// term index outside the table is ignored.
void TBrontavelCore::AddTermCount(int32_t Term, int64_t Delta) {
  if (Term >= 0 && Term < term_counter_count_) term_counters_[size_t(Term)] += Delta;
}

int64_t TBrontavelCore::TermCount(int32_t Term) const {
  return Term >= 0 && Term < term_counter_count_ ? term_counters_[size_t(Term)].load() : 0;
}

// Must not be called during a run, as it replaces the results and counters the threads use. The
// abort flags are cleared here and not in Start, so an Abort between Prepare and Execute still
// holds for the coming run.
void TBrontavelCore::Prepare() {
  Aborted = false;
  Stopped = false;
  const TBrontavelBasePrefs& prefs = FileSearchPrefs();
  Threads.GrepThreadsMin = prefs.GrepThreadsMin;
  Threads.DedicatedLocalDrives = prefs.GrepThreadsLocalDrives;
  Threads.DedicatedNetworkDrives = prefs.GrepThreadsNetworkDrives;
  BuildMatchers();
  // At least one counter exists even if the matcher reports no terms, so index 0 can be counted
  // and read.
  term_counter_count_ = std::max(SearchMatcher->TermCount, 1);
  term_counters_ = std::make_unique<std::atomic<int64_t>[]>(size_t(term_counter_count_));
  for (int32_t i = 0; i < term_counter_count_; ++i) term_counters_[size_t(i)] = 0;
  UndoAction.reset();  // a record the host left
  Results = std::make_unique<TBrontavelResults>();
  Results->Configure(Action);
}

void TBrontavelCore::Execute(uint8_t RunMode) {
  WaitUntilFinished();
  {
    std::lock_guard<std::mutex> g(finished_lock_);
    // Cleared before any thread starts; otherwise a waiter could return while the run is still
    // going, or Finish's true could be overwritten.
    finished_ = false;
  }
  Running = true;
  Results->RunMode = RunMode;
  Start();
}

void TBrontavelCore::Start() {
  BytesDone = 0;
  BytesToGrep = 0;
  FilesGrepped = 0;
  FilesGlobbed = 0;
  FilesToGrep = 0;
  Searching = false;
  Globbing = false;
  Stage = 0;
  {
    std::lock_guard<std::mutex> guard(deleted_lock_);
    deleted_files_.clear();
  }
  schedule_ = std::make_unique<TBrontavelSchedule>(Threads);
  schedule_->CreateWorker = [this] { return AddWorker(); };
  // Abort by the user and a stop after an error both halt the schedule through this one check.
  schedule_->Halted = [this] { return CheckAbort(); };
  int32_t started = 0;
  try {
    std::vector<TFSDriveBase*> listed;
    if (FileSelection) PrepareSelection(listed);
    ResetHistories();
    MakeRunControls();
    // Every listing is registered before any can end.
    std::lock_guard<std::recursive_mutex> lock(schedule_->ThreadLock);
    schedule_->Start(int32_t(listed.size()));
    // Set under ThreadLock, which GlobbingDone also takes: a listing that ends at once waits here,
    // so its update of Globbing cannot be overwritten by this one.
    Globbing = !listed.empty();
    for (TFSDriveBase* d : listed) {
      (new TBrontavelGlobbingThread(*this, d))->Start();
      ++started;
    }
  } catch (const EBrontavelOverallException& E) {
    Results->AddError(E.ErrorType, E.Message(), false);
  } catch (const std::bad_alloc&) {
    Results->AddError(bqeOutOfMemory, u"", false);
  } catch (const Exception& E) {
    Results->AddError(bqeException, E.Message(), false);
  }
  if (started == 0) {
    // Nothing is listed (or the start failed before a listing began): the
    // run ends here.
    std::lock_guard<std::recursive_mutex> lock(schedule_->ThreadLock);
    schedule_->Start(0);
    Globbing = false;
    Finish();
  }
}

// The selection made ready for the run, and what is to be listed: every
// drive with marks, then the shares of the network (the network and the
// marked servers refreshed here, their shares by threads of their own).
void TBrontavelCore::PrepareSelection(std::vector<TFSDriveBase*>& Listed) {
  TBrontavelFileSelection& sel = *FileSelection;
  // When the search is restricted to files with results, the marks of the previous run are what
  // selects them, so they are kept.
  if (!sel.OnlyResults()) {
    std::unique_ptr<TWriteSyncScope> write;
    if (sel.Lock) write = std::make_unique<TWriteSyncScope>(*sel.Lock);
    for (const auto& d : sel.Drives) d->ClearResults();
    if (sel.Network) sel.Network->ClearResults();
    sel.CarriesResults = false;
  }
  if (sel.ImportFileList && sel.ImportFileList->HasFiles()) ApplyImportFileList(sel, *sel.ImportFileList);
  sel.AdaptToAction(Action);
  // The listings report what they count and what fails.
  sel.OnBeforeScan = nullptr;
  sel.OnFolderCounted = [this](bool FolderItem, bool, int32_t IncludedFiles, int32_t, int64_t IncludedBytes) {
    // A folder that is itself an item counts as one more file: with 3 included files it adds 4 to
    // the files to search, without the item 3.
    ScanProgress(FolderItem ? 1 : 0, IncludedFiles + (FolderItem ? 1 : 0), IncludedBytes);
  };
  sel.OnScanError = [this](const std::u16string& Path, const std::u16string& Message) { ScanError(Path, Message); };
  for (const auto& d : sel.Drives)
    if (d->MarksBelow) Listed.push_back(d.get());
  if (TFSNetwork* network = sel.Network.get()) {
    if (network->IsMarked()) network->Refresh(true, false);
    for (const auto& server : network->Folders) {
      // A marked network was already refreshed as a whole above, so its servers are refreshed
      // singly only when the network is not marked.
      if (server->IsMarked() && !network->IsMarked()) server->Refresh(true, false);
      for (const auto& share : server->Folders) {
        auto* drive = dynamic_cast<TFSDriveBase*>(share.get());
        if (drive && (server->IsMarked() || network->IsMarked() || drive->MarksBelow)) Listed.push_back(drive);
      }
    }
  }
}

void TBrontavelCore::ScanProgress(int32_t FolderItems, int32_t Files, int64_t Bytes) {
  scan_folder_items_ += FolderItems;
  FilesGlobbed += Files;
  FilesToGrep += Files;
  BytesToGrep += Bytes;
  // Once workers are searching, a folder that adds no files posts nothing; before that, every
  // folder does, so the status shows the listing moving.
  if (Files > 0 || !Searching.load()) Post(StatusWindow, kMsgSearchStatus);
}

void TBrontavelCore::ScanError(const std::u16string& Path, const std::u16string& Message) {
  Results->AddError(bqeGlob, Format(kGlobbingError, {Path}) + u"\r\n" + Message, false);
}

// Called by the schedule when it wants another worker. Each worker gets its own copy of the shared
// groups, and its matcher clones are tied to that copy, so captures of one thread do not show in
// another's replacements.
TScheduledWorker* TBrontavelCore::AddWorker() {
  auto* w = new TBrontavelThread(*this);
  w->SharedGroups = SharedGroups ? SharedGroups->Copy() : std::make_unique<TMatcherSharedGroups>();
  auto clone = [&](const std::unique_ptr<TBrontavelMatcher>& m) {
    return m ? m->Clone(SharedGroups.get(), w->SharedGroups.get()) : std::unique_ptr<TBrontavelMatcher>();
  };
  w->FilterMatcher = clone(FilterFileMatcher);
  w->SectionMatcher = clone(SectionMatcher);
  w->SearchMatcher = clone(SearchMatcher);
  w->ExtraMatcher = clone(ExtraMatcher);
  w->ContextMatcher = clone(ContextMatcher);
  w->RunMode = Results->RunMode;
  MakeWorkerControls(*w);
  Searching = true;
  {
    std::lock_guard<std::mutex> g(workers_lock_);
    // Listed before it starts, so that Abort can reach it from its first match on and WorkerDone
    // finds it to remove.
    workers_.push_back(w);
  }
  w->Start();
  return w;
}

TFSFolder* TBrontavelCore::NextFile(TBrontavelThread* Worker) { return schedule_->NextFile(Worker); }

int32_t TBrontavelCore::NextFiles(TBrontavelThread* Worker, TFSFolder** Files, int32_t Max, int64_t Bytes) {
  return schedule_->NextFiles(Worker, Files, Max, Bytes);
}

void TBrontavelCore::GlobbingDone(TFSDriveBase* Drive) {
  bool ends = false;
  {
    std::lock_guard<std::recursive_mutex> lock(schedule_->ThreadLock);
    ends = schedule_->GlobbingDone(Drive);
    Globbing = schedule_->Globbing();
  }
  // Runs after ThreadLock is released, as Finish writes targets and takes locks of its own.
  if (ends) Finish();
}

void TBrontavelCore::WorkerDone(TBrontavelThread* Worker) {
  {
    std::lock_guard<std::mutex> g(workers_lock_);
    // Removed before the schedule hears of the end. Abort holds the same lock for its whole loop,
    // so it does not call into a worker that has already left.
    std::erase(workers_, Worker);
  }
  try {
    if (schedule_->WorkerDone(Worker)) Finish();
  } catch (const Exception& E) {
    ReportError(bqeException, E.Message(), false);
  }
}

void TBrontavelCore::ReportError(TBrontavelErrorType Type, const std::u16string& Message, bool Stop) {
  std::lock_guard<std::recursive_mutex> lock(schedule_->ThreadLock);
  // Stopped halts the run like Aborted does, but Finish then does not report an abort by the user.
  if (Stop) Stopped = true;
  Results->AddError(Type, Message, false);
}

void TBrontavelCore::AddWorkerProgress(int32_t Files, int64_t Bytes) {
  if (OnWorkerProgress) OnWorkerProgress(Files, Bytes);
  FilesGrepped += Files;
  BytesDone += Bytes;
  Post(StatusWindow, kMsgSearchStatus);
}

void TBrontavelCore::PostFileDone() {
  if (NotifyEachFile) Post(StatusWindow, kMsgSearchFileDone);
}

void TBrontavelCore::SetStage(uint8_t Value) {
  // Both values are stored before the message is posted, so a receiver that reads them on its
  // arrival sees the new stage.
  Searching = false;
  Stage = Value;
  Post(StatusWindow, kMsgSearchStatus);
}

void TBrontavelCore::Abort() {
  // The flag keeps further work from being taken; the loop below also interrupts matchers in the
  // middle of a file. This does not wait: the run still goes through Finish.
  Aborted = true;
  std::lock_guard<std::mutex> g(workers_lock_);
  for (TBrontavelThread* w : workers_) w->AbortMatchers();
}

// Runs once per run, on the thread that ended last (or in Start).
void TBrontavelCore::Finish() {
  // Every listing has ended: later scans of the selection are not the run's.
  if (FileSelection) {
    FileSelection->OnFolderCounted = nullptr;
    FileSelection->OnScanError = nullptr;
  }
  try {
    SetStage(2);
    Results->Flush();
    RemoveDeletedFiles();
    SetStage(3);
    // Built before the shared targets are finished, because a list target may consist of these
    // unique matches over all files.
    if (Action.GroupsFiles()) {
      TWriteSyncScope write(Results->Lock);
      Results->BuildGlobalUnique(Action.CaseSensitive, true);
      if (Results->CollectMinimum > 0) Results->PruneGlobalBelow(Results->CollectMinimum);
    }
    FinishSharedTargets();
    SetStage(4);
    if (Aborted) {
      Results->AddError(bqeAbortedByUser, u"", false);
    } else if (!Stopped && FileSelection && FileSelection->OnlyResults() && Results->FileWithResultsCount == 0) {
      // Restricted to the files with results of the previous run, and none has any now.
      Results->AddError(bqeWarnNoResults, u"", false);
    }
    SetStage(5);
    // In this mode the unique matches are dropped again, which has to wait until the targets are
    // written.
    if (Results->RunMode == 2) {
      TWriteSyncScope write(Results->Lock);
      Results->ClearGlobalUnique();
    }
  } catch (const std::bad_alloc&) {
    Results->AddError(bqeOutOfMemory, u"", false);
  } catch (const Exception& E) {
    Results->AddError(bqeException, E.Message(), false);
  }
  // Reached after a caught failure too: the message and the finished flag must still come, or
  // waiters would block forever.
  Running = false;
  Post(FinishedWindow, kMsgSearchFinished);
  std::lock_guard<std::mutex> g(finished_lock_);
  finished_ = true;
  // Notified with the lock still held: the waiter may be the destructor, which destroys the
  // condition variable once its wait returns.
  finished_cv_.notify_all();
}

void TBrontavelCore::WaitUntilFinished() {
  std::unique_lock<std::mutex> g(finished_lock_);
  finished_cv_.wait(g, [this] { return finished_; });
}

}  // namespace vtq
