#pragma once
// The undo record of a run. While a run writes files the engine records each
// target in one TUndoAction (AddFile); afterwards the record can put every
// file back (Undo) or delete the backups the run made (WipeBackups).
//
// Undo restores the last written file first: a backup goes back over its
// target (with its bytes, time and mode), a moved source goes back to its
// place, a created target is deleted. Every step goes through the replace
// primitives, so an interrupted undo leaves each file old or new. Each step
// is checked: a target changed after the run (its time or size differ from
// what the run wrote) is left as it is ("targetmodified"), a restore that
// fails is marked "error", and the record then ends "partially" instead of
// "allundone". An undo stopped by an exception (a read-only target without
// OverwriteReadOnly) keeps the statuses set so far; a later Undo skips the
// files already "undone" or "backupdeleted".
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "filesearch/engine/brontavel_targets.h"
#include "filesearch/model/vocabularies.h"
#include "platform/file_state.h"

namespace vtq {

class TBrontavelAction;
class TBrontavelFileSelection;
class TBrontavelSequence;
class TUndoAction;
class TUndoFile;

// A tree of the paths of undo files below a root folder, one for targets and
// one for backups: folders are entries "name/" with a list of their own,
// files entries with their TUndoFile. Nothing of a run attaches files to a
// registry yet; it guards itself with its own lock.
class TUndoPathRegistry {
 public:
  TUndoPathRegistry();
  ~TUndoPathRegistry();
  TUndoPathRegistry(const TUndoPathRegistry&) = delete;
  TUndoPathRegistry& operator=(const TUndoPathRegistry&) = delete;

  enum TTree : uint8_t { BackupTree = 0, TargetTree = 1 };
  std::u16string RootPath;

  // Adds File under Path (below RootPath), or with Remove takes it out (the
  // folder lists stay). A file added sets its TargetRegistry or
  // BackupRegistry; one removed clears it.
  void Update(bool Remove, TTree Tree, const std::u16string& Path, TUndoFile* File);
  // Every entry of a tree in order, folders with their trailing "/" and
  // nested below them: "a/", "a/b.txt" (tests and listings).
  std::vector<std::u16string> Listing(TTree Tree) const;

 private:
  struct TNode;
  mutable std::mutex lock_;
  std::unique_ptr<TNode> trees_[2];
};

class TUndoControl : public TFileControl {
 public:
  explicit TUndoControl(TBrontavelFileSelection* FileSelection)
      : TFileControl(nullptr, nullptr, nullptr, FileSelection) {}
  // Mode 0: true when the file exists; modes 1 and 2: true.
  bool SetFile(const std::u16string& Path, int Mode);
  bool DeleteFile();
  // Moves the file at this control's path to Destination's path (through
  // Destination.CheckReadOnly, which may raise bqeReadOnlyAttr, and
  // CopyOrMove). False with Destination.LastError.
  bool RestoreTo(TDateTime Date, TUndoControl& Destination);
};

class TUndoFile {
 public:
  TUndoAction* Owner = nullptr;
  std::u16string SourceFile;
  std::u16string TargetFile;
  std::u16string BackupFile;
  TDateTime NewDate = 0, OldDate = 0;
  int64_t Size = 0, OldSize = 0;
  TUndoPathRegistry* TargetRegistry = nullptr;
  TUndoPathRegistry* BackupRegistry = nullptr;
  TUndoFileStatus Status = TUndoFileStatus::Ok;
  bool StatusChanged = false;
  bool MoveUndo = false;
  bool BackedUp = false;
  bool BinaryData = false;

  ~TUndoFile();
  void LeaveRegistries();
  void WipeBackup(TUndoControl& A);
  void Undo(TUndoControl& A, TUndoControl& B, TUndoControl& C);

 private:
  bool TargetChanged(TUndoControl& B) const;
  bool MoveBack(TUndoControl& B, TUndoControl& C);
};

class TUndoAction {
 public:
  // A record of a run of Action over Selection (both copied).
  TUndoAction(TBrontavelFileSelection& Selection, const TBrontavelAction& Action);
  // A record of a sequence run; Selection may be null.
  TUndoAction(TBrontavelFileSelection* Selection, const TBrontavelSequence& Sequence);
  ~TUndoAction();
  TUndoAction(const TUndoAction&) = delete;
  TUndoAction& operator=(const TUndoAction&) = delete;

  TUndoKind Kind = TUndoKind::Action;
  std::vector<std::unique_ptr<TUndoFile>> Files;  // in the order written
  std::unique_ptr<TBrontavelFileSelection> FileSelection;
  std::unique_ptr<TBrontavelAction> Action;
  std::unique_ptr<TBrontavelSequence> Sequence;
  TDateTime Time = 0;  // local
  TUndoActionStatus Status = TUndoActionStatus::Fully;
  bool StatusChanged = false;

  // Appends a written target (the engine calls it under its undo lock).
  int32_t AddFile(const std::u16string& Source, const std::u16string& Target, const std::u16string& Backup,
                  TDateTime NewDate, TDateTime OldDate, int64_t Size, int64_t OldSize, bool BackedUp,
                  bool BinaryData);
  int32_t Count() const { return static_cast<int32_t>(Files.size()); }
  TUndoFile* GetUndoFiles(int32_t Index) const { return Files[static_cast<size_t>(Index)].get(); }

  // Deletes every backup; the record ends "no", every file "backupdeleted".
  void WipeBackups();
  // Puts every file back, the last written first (see above).
  void Undo();
};

}  // namespace vtq
