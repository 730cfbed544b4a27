/*
 * Takes back what a run did to files, from records of each file's source, target and backup.
 * TUndoAction owns the records and works through them last to first, lending them the same path
 * controls in turn. Each record leaves the registries before its files are touched, then restores,
 * moves back or deletes, depending on whether the target still matches the recorded time and size.
 * TUndoPathRegistry keeps the target and backup paths as two sorted folder trees; records and
 * registries point at each other, so whichever goes first clears the link.
 */
#include "filesearch/engine/brontavel_undo.h"

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "filesearch/model/brontavel_action.h"
#include "filesearch/model/brontavel_sequence.h"
#include "filesearch/model/file_selection.h"
#include "platform/files.h"
#include "platform/utf.h"
#include "settings/shell.h"

namespace vtq {

namespace {

// The time in days, local: noon on 1 January 1970 gives 43200 / 86400 + 25569 = 25569.5.
TDateTime LocalNow() {
  const time_t now = ::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return static_cast<double>(now + local.tm_gmtoff) / 86400.0 + 25569.0;
}

bool IsMoveType(TTargetType Type) { return Type == TTargetType::Move || Type == TTargetType::MoveRecurse; }

}  // namespace

// ---- TUndoPathRegistry ----

struct TUndoPathRegistry::TNode {
  struct TEntry {
    // A folder's key keeps its trailing slash and a file's has none, so List joins prefix and key
    // without a separator.
    std::u16string Key;
    std::unique_ptr<TNode> Folder;  // a folder entry
    TUndoFile* File = nullptr;      // a file entry
  };
  std::vector<TEntry> Entries;  // sorted by key; equal keys in the order added

  // The index after the last entry whose key is not above Key.
  size_t InsertAt(const std::u16string& Key) const {
    return static_cast<size_t>(std::upper_bound(Entries.begin(), Entries.end(), Key,
                                                 [](const std::u16string& K, const TEntry& E) { return K < E.Key; }) -
                               Entries.begin());
  }
  // The folder entry for Key, made at its sorted place when there is none.
  TNode* FolderFor(const std::u16string& Key) {
    const auto range = std::equal_range(Entries.begin(), Entries.end(), TEntry{Key, nullptr, nullptr},
                                        [](const TEntry& A, const TEntry& B) { return A.Key < B.Key; });
    for (auto it = range.first; it != range.second; ++it)
      if (it->Folder) return it->Folder.get();
    TEntry entry{Key, std::make_unique<TNode>(), nullptr};
    TNode* made = entry.Folder.get();
    Entries.insert(Entries.begin() + static_cast<std::ptrdiff_t>(InsertAt(Key)), std::move(entry));
    return made;
  }
  void List(const std::u16string& Prefix, std::vector<std::u16string>& Out) const {
    for (const TEntry& e : Entries) {
      Out.push_back(Prefix + e.Key);
      if (e.Folder) e.Folder->List(Prefix + e.Key, Out);
    }
  }
};

TUndoPathRegistry::TUndoPathRegistry() {
  trees_[0] = std::make_unique<TNode>();
  trees_[1] = std::make_unique<TNode>();
}

TUndoPathRegistry::~TUndoPathRegistry() {
  // Files still listed forget this registry.
  for (int tree = 0; tree < 2; ++tree) {
    std::vector<TNode*> stack{trees_[tree].get()};
    while (!stack.empty()) {
      TNode* node = stack.back();
      stack.pop_back();
      for (TNode::TEntry& e : node->Entries) {
        if (e.Folder) stack.push_back(e.Folder.get());
        // The tree decides which of the file's two links is cleared; a link left behind would send
        // the file's destructor into a registry that is gone.
        if (e.File) (tree == TargetTree ? e.File->TargetRegistry : e.File->BackupRegistry) = nullptr;
      }
    }
  }
}

// Adds or removes File under Path, walking the folders below RootPath. With the root "/data",
// "/data/a/b.txt" starts at 6, goes through the folder "a/" and ends with the name "b.txt". To
// remove, Path must be the one the file was added with.
void TUndoPathRegistry::Update(bool Remove, TTree Tree, const std::u16string& Path, TUndoFile* File) {
  std::lock_guard<std::mutex> guard(lock_);
  std::u16string root = RootPath;
  if (!root.empty() && root.back() != u'/') root += u'/';
  size_t at = Path.rfind(root, 0) == 0 ? root.size() : 0;
  TNode* node = trees_[Tree].get();
  for (;;) {
    const size_t slash = Path.find(u'/', at);
    if (slash == std::u16string::npos) break;
    // An empty component, as before a leading slash, makes no folder.
    if (slash > at) node = node->FolderFor(Path.substr(at, slash - at + 1));
    at = slash + 1;
  }
  const std::u16string name = Path.substr(at);
  TUndoPathRegistry*& link = Tree == TargetTree ? File->TargetRegistry : File->BackupRegistry;
  if (Remove) {
    // Several files may be listed under one name, so the entry must match the file as well as the
    // key.
    auto it = std::find_if(node->Entries.begin(), node->Entries.end(),
                           [&](const TNode::TEntry& E) { return E.File == File && E.Key == name; });
    if (it != node->Entries.end()) node->Entries.erase(it);
    if (link == this) link = nullptr;
    return;
  }
  node->Entries.insert(node->Entries.begin() + static_cast<std::ptrdiff_t>(node->InsertAt(name)),
                       TNode::TEntry{name, nullptr, File});
  link = this;
}

std::vector<std::u16string> TUndoPathRegistry::Listing(TTree Tree) const {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<std::u16string> out;
  trees_[Tree]->List(u"", out);
  return out;
}

// ---- TUndoControl ----

bool TUndoControl::SetFile(const std::u16string& Path, int Mode) {
  SetFullPath(Path);
  FolderReady = false;
  ExistsState = 0;
  ReadOnly = false;
  if (Mode != 0) return true;
  return FileExists(Path);
}

bool TUndoControl::DeleteFile() { return DeleteFileName(FullPath); }

// Destination does the work with this control's path as its source, so both need their SetFile
// first.
bool TUndoControl::RestoreTo(TDateTime, TUndoControl& Destination) {
  Destination.SourceFile = FullPath;
  Destination.CheckReadOnly();
  return Destination.CopyOrMove(true);
}

// ---- TUndoFile ----

TUndoFile::~TUndoFile() { LeaveRegistries(); }

// The paths are the keys the entries are found by, so they must not change while the file is
// listed. Update clears the links, which makes a second call do nothing.
void TUndoFile::LeaveRegistries() {
  if (TargetRegistry) TargetRegistry->Update(true, TUndoPathRegistry::TargetTree, TargetFile, this);
  if (BackupRegistry) BackupRegistry->Update(true, TUndoPathRegistry::BackupTree, BackupFile, this);
}

void TUndoFile::WipeBackup(TUndoControl& A) {
  LeaveRegistries();
  if (!BackupFile.empty() && BackupFile.back() == u'/') {
    // A folder target moved whole: its backup goes whole (links inside are
    // removed, never followed).
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::path(Utf16ToUtf8(BackupFile)), error);
  } else if (!BackupFile.empty()) {
    A.SetFile(BackupFile, 1);
    A.DeleteFile();
  }
  // A final state: a later Undo of this file returns at once.
  Status = TUndoFileStatus::Backupdeleted;
  StatusChanged = true;
}

// The target is there and is not what the run wrote: its time or size
// differ from what was recorded after the write.
bool TUndoFile::TargetChanged(TUndoControl& B) const {
  TDateTime date = 0;
  int64_t size = 0;
  // A target that cannot be read counts as unchanged, so callers check separately whether it is
  // there.
  if (!GetFileTimeAndSize(B.FullPath, date, size)) return false;
  return size != Size || DateTimeToMilliseconds(date) != DateTimeToMilliseconds(NewDate);
}

bool TUndoFile::MoveBack(TUndoControl& B, TUndoControl& C) {
  C.SetFile(SourceFile, 0);
  return B.RestoreTo(NewDate, C);
}

// A serves the backup, B the target and C the source. Files that ended in an error or with a
// modified target can be tried again.
void TUndoFile::Undo(TUndoControl& A, TUndoControl& B, TUndoControl& C) {
  LeaveRegistries();
  if (Status == TUndoFileStatus::Undone || Status == TUndoFileStatus::Backupdeleted) return;
  B.SetFile(TargetFile, 2);
  const bool targetThere = FileExists(TargetFile);
  TUndoFileStatus result = TUndoFileStatus::Undone;
  if (BackedUp && !BackupFile.empty() && BackupFile.back() == u'/') {
    // The target was a folder, moved whole to its backup: it comes back in
    // place of the file the run wrote there (unless that file was changed).
    bool isFolder = false;
    bool taken = FileOrFolderExists(TargetFile, isFolder);
    // An unchanged file is deleted, and the place stays taken only if that fails. A changed file
    // gives Targetmodified; a folder there, or a failed delete, gives Error.
    if (taken && !isFolder && !TargetChanged(B)) taken = !B.DeleteFile();
    if (taken && !isFolder && TargetChanged(B))
      result = TUndoFileStatus::Targetmodified;
    else
      result = !taken && MoveFolderTo(BackupFile, TargetFile) ? TUndoFileStatus::Undone : TUndoFileStatus::Error;
  } else if (BackedUp && !BackupFile.empty()) {
    // A missing target does not stop the restore; only a changed one does.
    if (targetThere && TargetChanged(B)) {
      result = TUndoFileStatus::Targetmodified;
    } else {
      bool ok = true;
      // The moved file leaves the target first, since the backup is about to take its place. If it
      // cannot, the backup is not restored.
      if (MoveUndo && targetThere) ok = MoveBack(B, C);
      A.SetFile(BackupFile, 2);
      B.SetFile(TargetFile, 2);
      if (ok) ok = A.RestoreTo(OldDate, B);
      result = ok ? TUndoFileStatus::Undone : TUndoFileStatus::Error;
    }
  } else if (BackedUp) {
    // The backup was wiped or never made: only a moved file can go back.
    if (MoveUndo && targetThere && !TargetChanged(B) && !MoveBack(B, C)) {
      Status = TUndoFileStatus::Error;
      StatusChanged = true;
      return;
    }
    result = TUndoFileStatus::Backupdeleted;
  } else if (targetThere && TargetChanged(B)) {
    result = TUndoFileStatus::Targetmodified;  // a created target the user changed stays
  } else if (MoveUndo) {
    // Without a backup, a moved file must still be at the target to go back; a missing one is an
    // error. For a created target below, missing already means undone.
    result = targetThere && MoveBack(B, C) ? TUndoFileStatus::Undone : TUndoFileStatus::Error;
  } else if (targetThere && !B.DeleteFile()) {
    result = TUndoFileStatus::Error;
  }
  Status = result;
  StatusChanged = true;
}

// ---- TUndoAction ----

TUndoAction::TUndoAction(TBrontavelFileSelection& Selection, const TBrontavelAction& Action)
    : FileSelection(std::make_unique<TBrontavelFileSelection>(Selection, fctMarks, false, false)),
      Action(Action.Clone()),
      Time(LocalNow()) {}

// Selection may be nil, which leaves FileSelection empty. Action stays empty too, so AddFile tests
// it before use.
TUndoAction::TUndoAction(TBrontavelFileSelection* Selection, const TBrontavelSequence& Sequence)
    : Sequence(Sequence.Clone()), Time(LocalNow()) {
  Kind = TUndoKind::Sequence;
  if (Selection) FileSelection = std::make_unique<TBrontavelFileSelection>(*Selection, fctMarks, false, false);
}

TUndoAction::~TUndoAction() { Files.clear(); }

int32_t TUndoAction::AddFile(const std::u16string& Source, const std::u16string& Target, const std::u16string& Backup,
                             TDateTime NewDate, TDateTime OldDate, int64_t Size, int64_t OldSize, bool BackedUp,
                             bool BinaryData) {
  auto file = std::make_unique<TUndoFile>();
  file->Owner = this;
  file->SourceFile = Source;
  file->TargetFile = Target;
  file->BackupFile = Backup;
  file->NewDate = NewDate;
  file->OldDate = OldDate;
  file->Size = Size;
  file->OldSize = OldSize;
  file->BackedUp = BackedUp;
  file->BinaryData = BinaryData;
  // Settled when the file is added, from the kind and the action's target type at that moment.
  file->MoveUndo = Kind == TUndoKind::Move || (Action && IsMoveType(Action->TargetType));
  if (BackedUp && Backup.empty()) file->Status = TUndoFileStatus::Nobackupcreated;
  Files.push_back(std::move(file));
  return Count() - 1;
}

void TUndoAction::WipeBackups() {
  TUndoControl a(FileSelection.get());
  for (auto it = Files.rbegin(); it != Files.rend(); ++it) (*it)->WipeBackup(a);
  Status = TUndoActionStatus::No;
  StatusChanged = true;
}

void TUndoAction::Undo() {
  TUndoControl a(FileSelection.get()), b(FileSelection.get()), c(FileSelection.get());
  // Last to first, so that a path written twice gets the first write's result back before the
  // first record is undone.
  for (auto it = Files.rbegin(); it != Files.rend(); ++it) (*it)->Undo(a, b, c);
  // Only errors and modified targets make the undo partial. Files whose backup was deleted do not,
  // and an action without files counts as all undone.
  const bool partly = std::any_of(Files.begin(), Files.end(), [](const auto& F) {
    return F->Status == TUndoFileStatus::Error || F->Status == TUndoFileStatus::Targetmodified;
  });
  Status = partly ? TUndoActionStatus::Partially : TUndoActionStatus::Allundone;
  StatusChanged = true;
}

}  // namespace vtq
