// The engine's part in writing files: the run's histories, the controls of
// the engine and of each worker, and the undo record.
#include "filesearch/engine/brontavel_backup.h"
#include "filesearch/engine/brontavel_core.h"
#include "filesearch/engine/brontavel_threads.h"
#include "filesearch/engine/brontavel_undo.h"
#include "filesearch/model/file_selection.h"
#include "filesearch/model/fs_tree.h"
#include "filesearch/model/results_target.h"

namespace vtq {

namespace {

template <typename T>
void ClearOrMake(std::unique_ptr<T>& History) {
  if (History)
    History->Clear();
  else
    History = std::make_unique<T>();
}

// A worker gets controls unless the action writes no file per source; a
// "find" that deletes its files needs them for the backups it makes first.
bool WorkersWriteTargets(const TBrontavelAction& Action) {
  const TTargetType type = Action.TargetType;
  if (type == TTargetType::Delete) return Action.ActionType == TActionType::Find;
  return type != TTargetType::None && type != TTargetType::Single;
}

}  // namespace

bool TBrontavelCore::IsBackedUp(const std::u16string& Path) {
  std::lock_guard<std::mutex> guard(backed_up_lock_);
  return backed_up_.count(Path) > 0;
}

void TBrontavelCore::NoteBackedUp(const std::u16string& Path) {
  std::lock_guard<std::mutex> guard(backed_up_lock_);
  backed_up_.insert(Path);
}

void TBrontavelCore::ResetHistories() {
  {
    std::lock_guard<std::mutex> guard(backed_up_lock_);
    backed_up_.clear();
  }
  if (Action.CombinesSourcesInTarget())
    TargetFileHistory.reset();
  else
    ClearOrMake(TargetFileHistory);
  ClearOrMake(TargetRootHistory);
  ClearOrMake(BackupRootHistory);
  ClearOrMake(TargetNumberHistory1);
  ClearOrMake(TargetNumberHistory2);
  ClearOrMake(BackupNumberHistory1);
  ClearOrMake(BackupNumberHistory2);
}

void TBrontavelCore::MakeRunControls() {
  TargetControl.reset();
  BackupControl.reset();
  // "merge" always merges into targets the engine writes at the end.
  if (!Results || Results->RunMode == 0 ||
      !(Action.CombinesSourcesInTarget() || Action.ActionType == TActionType::Merge))
    return;
  TargetControl = std::make_unique<TTargetControl>(Action.TargetType, Action.TargetDest, Action.TargetLocation,
                                                   nullptr, TargetRootHistory.get(), TargetNumberHistory1.get(),
                                                   TargetNumberHistory2.get(), FileSelection, Temp);
  if (Action.BackupType != TBackupType::None)
    BackupControl = std::make_unique<TBackupControl>(Action.BackupType, Action.BackupDest, Action.BackupLocation,
                                                     BackupRootHistory.get(), BackupNumberHistory1.get(),
                                                     BackupNumberHistory2.get(), FileSelection);
}

void TBrontavelCore::MakeWorkerControls(TBrontavelThread& Worker) {
  if (!WorkersWriteTargets(Action)) return;
  Worker.TargetControl = std::make_unique<TTargetControl>(
      Action.TargetType, Action.TargetDest, Action.TargetLocation, TargetFileHistory.get(), TargetRootHistory.get(),
      TargetNumberHistory1.get(), TargetNumberHistory2.get(), FileSelection, Temp);
  Worker.TargetControl->OnProgress = [this](int32_t Step) { FileControlProgress(Step); };
  // A file is never deleted without a backup to undo it from: without a
  // backup type of its own the deleted file is kept as "<name>.bak" beside it.
  const bool deletes = Action.TargetType == TTargetType::Delete;
  if (Action.BackupType == TBackupType::None && !deletes) return;
  const bool fallback = Action.BackupType == TBackupType::None;
  Worker.BackupControl = std::make_unique<TBackupControl>(
      fallback ? TBackupType::SingleBak : Action.BackupType, fallback ? TBackupDest::SameFolder : Action.BackupDest,
      fallback ? std::u16string() : Action.BackupLocation, BackupRootHistory.get(), BackupNumberHistory1.get(),
      BackupNumberHistory2.get(), FileSelection);
  Worker.BackupControl->OnProgress = [this](int32_t Step) { FileControlProgress(Step); };
}

void TBrontavelCore::BindTargetNode(TResultsFileTarget& Target, TDateTime Date, int64_t Size) {
  if (!FileSelection) return;
  TFSFolder* node = FileSelection->FindNode(Target.Path, false, false, true, false, false);
  if (!node) return;
  // Workers bind their targets at once, marking the same folders above: the
  // drive's tree is written under its lock.
  TtdReadWriteSync* lock = node->Root ? node->Root->Lock.get() : nullptr;
  if (lock) lock->StartWrite();
  Target.SetFile(node);
  if (auto* file = dynamic_cast<TFSFile*>(node)) file->SetDate(Date, Size);
  if (lock) lock->EndWrite();
}

void TBrontavelCore::NoteDeletedFile(TFSFolder* Node) {
  if (!Node) return;
  std::lock_guard<std::mutex> guard(deleted_lock_);
  deleted_files_.push_back(Node);
}

void TBrontavelCore::RemoveDeletedFiles() {
  std::vector<TFSFolder*> files;
  {
    std::lock_guard<std::mutex> guard(deleted_lock_);
    files.swap(deleted_files_);
  }
  for (TFSFolder* f : files)
    if (f->Parent) f->Parent->RemoveGoneFile(f);
}

// The controls report no steps of their own yet: the status is posted.
void TBrontavelCore::FileControlProgress(int32_t) { Post(StatusWindow, kMsgSearchStatus); }

void TBrontavelCore::AddUndoFile(const std::u16string& Source, const std::u16string& Target,
                                 const std::u16string& Backup, TDateTime NewDate, TDateTime OldDate, int64_t Size,
                                 int64_t OldSize, bool BackedUp, bool BinaryData) {
  std::lock_guard<std::mutex> guard(undo_lock_);
  if (!UndoAction) {
    TBrontavelFileSelection empty(false);
    UndoAction = std::make_unique<TUndoAction>(FileSelection ? *FileSelection : empty, Action);
  }
  UndoAction->AddFile(Source, Target, Backup, NewDate, OldDate, Size, OldSize, BackedUp, BinaryData);
}

std::unique_ptr<TUndoAction> TBrontavelCore::TakeUndoAction() {
  std::lock_guard<std::mutex> guard(undo_lock_);
  return std::move(UndoAction);
}

}  // namespace vtq
