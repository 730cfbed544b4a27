// Drive roots, their change watchers, and the listing and refresh of
// folders.
#include <cerrno>

#include <algorithm>
#include <vector>

#include "filesearch/model/file_selection.h"
#include "filesearch/model/fs_tree.h"
#include "platform/drives.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "platform/folder_listing.h"
#include "platform/folder_watcher.h"
#include "platform/utf.h"
#include "text/logical_compare.h"

namespace vtq {

namespace {

// Holds a write lock for the length of a scope. With Skip (the caller holds the lock already) or
// with a null lock it does nothing, so the methods below need no separate path for trees without
// locks.
class TLockScope {
 public:
  TLockScope(TtdReadWriteSync* Sync, bool Skip) : sync_(Skip ? nullptr : Sync) {
    if (sync_) sync_->StartWrite();
  }
  ~TLockScope() {
    if (sync_) sync_->EndWrite();
  }
  TLockScope(const TLockScope&) = delete;
  TLockScope& operator=(const TLockScope&) = delete;
  void Release() {
    if (sync_) sync_->EndWrite();
    sync_ = nullptr;
  }

 private:
  TtdReadWriteSync* sync_;
};

// Folds A to Z by adding 32 ("R" is 82 and becomes 114, "r") and compares everything else exactly,
// so letters outside ASCII match only themselves.
bool SameAsciiText(std::u16string_view A, std::u16string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i) {
    char16_t a = A[i], b = B[i];
    if (a >= u'A' && a <= u'Z') a = static_cast<char16_t>(a + 32);
    if (b >= u'A' && b <= u'Z') b = static_cast<char16_t>(b + 32);
    if (a != b) return false;
  }
  return true;
}

// Merges the nodes a listing found new (in the system's order, each name
// not in List) into List, sorted by their names. A name the system gave
// twice (an entry renamed while the folder was read) is one node, with the
// size and date seen last.
void AddListed(TFSFolder::TNodeList& List, TFSFolder::TNodeList& Listed) {
  if (Listed.empty()) return;
  SortLogically(Listed, [](const std::unique_ptr<TFSFolder>& N) -> std::u16string_view { return N->Name; });
  size_t kept = 0;
  for (size_t i = 0; i < Listed.size(); ++i) {
    // After the sort, equal names are neighbours, so comparing with the last kept node is enough.
    // For a, b, b, c the second b is dropped, c moves to slot 2 and kept ends at 3. A folder given
    // twice has no size or date to carry over.
    if (kept > 0 && Listed[kept - 1]->Name == Listed[i]->Name) {
      if (TFSFile* file = AsFile(Listed[kept - 1].get())) {
        const auto& later = static_cast<const TFSFile&>(*Listed[i]);
        file->FileDate = later.FileDate;
        file->FileSize = later.FileSize;
      }
      continue;
    }
    if (kept != i) Listed[kept] = std::move(Listed[i]);
    ++kept;
  }
  Listed.resize(kept);
  if (List.empty()) {
    // (A first listing: the sorted nodes are the list.)
    List.swap(Listed);
    return;
  }
  // Kept as an offset, not as an iterator: the reserve and the appends below may move the storage.
  // It marks where the old sorted nodes end and the new sorted ones begin, which the merge needs.
  const auto middle = std::ptrdiff_t(List.size());
  auto before = [](const std::unique_ptr<TFSFolder>& A, const std::unique_ptr<TFSFolder>& B) {
    return CompareLogical(A->Name, B->Name) < 0;
  };
  List.reserve(List.size() + Listed.size());
  for (auto& n : Listed) List.push_back(std::move(n));
  std::inplace_merge(List.begin(), List.begin() + middle, List.end(), before);
}

}  // namespace

// Compares whole names without regard to ASCII case: "recycled" matches, "Recycled2" does not.
bool IsDriveSystemFolderName(std::u16string_view Name) {
  static constexpr std::u16string_view kNames[] = {u"Recycled", u"Recycler", u"$RECYCLE.BIN",
                                                   u"System Volume Information", u"_restore"};
  return std::any_of(std::begin(kNames), std::end(kNames), [&](std::u16string_view N) { return SameAsciiText(N, Name); });
}

// --- Drives ---------------------------------------------------------------

TFSDriveBase::TFSDriveBase(TFSFolder* Parent_, TBrontavelFileSelection* Selection_) : TFSFolder(Parent_, Selection_) {
  // A drive is the root of its own subtree, and Scan tells a drive from a plain folder by Root ==
  // this. The lock is made only here, so the selection's Lock and UseDriveLocks must be set before
  // its drives are created.
  Root = this;
  if (Selection && Selection->Lock && Selection->UseDriveLocks) Lock = std::make_unique<TtdReadWriteSync>();
}

TFSDrive::TFSDrive(TFSFolder* Parent_, TBrontavelFileSelection* Selection_) : TFSDriveBase(Parent_, Selection_) {}

TFSDrive::~TFSDrive() {
  // The watcher's thread takes this drive's lock: it ends before the tree.
  watcher_.reset();
}

std::unique_ptr<TFSDrive> TFSDrive::CreateRoot(TBrontavelFileSelection* Selection, const std::u16string& Name) {
  auto drive = std::make_unique<TFSDrive>(nullptr, Selection);
  drive->Name = Name;
  return drive;
}

// A drive below a server is written with backslashes after its parent's path. A drive without a
// parent has its mount path as its name: "/mnt/data" becomes "/mnt/data/", while "/" stays "/".
std::u16string TFSDrive::GetFullPath(bool TrailingSeparator) const {
  if (Parent) return Parent->GetFullPath(true) + Name + (TrailingSeparator ? u"\\" : u"");
  if (!TrailingSeparator) return Name;
  std::u16string path;
  path.reserve(Name.size() + 1);
  AppendRootPath(Name, path);
  return path;
}

void TFSDrive::AppendRootPath(const std::u16string& Name, std::u16string& Path) {
  Path += Name;
  if (Name.empty() || Name.back() != u'/') Path += u'/';
}

bool TFSDrive::IsRemote() const {
  return Unwatchable || Parent != nullptr || (Label.size() >= 2 && Label[0] == u'\\' && Label[1] == u'\\');
}

// Copies the node alone: marks, masks, children and listing state are not carried over. Without a
// new parent the clone stays with this drive's selection.
std::unique_ptr<TFSFolder> TFSDrive::Clone(TFSFolder* NewParent) const {
  auto clone = std::make_unique<TFSDrive>(NewParent, NewParent ? NewParent->Selection : Selection);
  clone->Name = Name;
  clone->Exists = Exists;
  clone->Label = Label;
  clone->Unwatchable = Unwatchable;
  return clone;
}

// Returns null when the copy is neither forced nor called for by the copy type. The read lock
// covers the test as well as the copying, so both see the same state of the tree.
std::unique_ptr<TFSDrive> TFSDrive::CopyDrive(TBrontavelFileSelection* Target, TFSCopyType Type, bool Force) {
  if (Lock) Lock->StartRead();
  std::unique_ptr<TFSDrive> copy;
  if (Force || ShouldCopy(Type)) {
    copy = std::make_unique<TFSDrive>(nullptr, Target);
    copy->Name = Name;
    copy->Exists = Exists;
    copy->Label = Label;
    copy->Unwatchable = Unwatchable;
    CopyChildren(*copy, Type, Force);
    copy->CopyState(*this, Type);
  }
  if (Lock) Lock->EndRead();
  return copy;
}

// Finds the marked node that decides for this drive. A drive's own mark governs what lies below it
// only when it is Recurse; without an own mark the parent is asked. With SelectionMasks the answer
// is the drive itself rather than the marked ancestor, because ResetMasks puts the selection-wide
// masks on each drive.
TFSFolder* TFSDrive::GetGoverningNode(bool FromBelow, bool RequireIncluded, bool SelectionMasks) {
  if (Mark == TFSMark::Unmarked || Included == TFSIncluded::Excluded ||
      (RequireIncluded && Included == TFSIncluded::NotIncluded))
    return nullptr;
  if (IsMarked()) return !FromBelow || Mark == TFSMark::Recurse ? this : nullptr;
  if (!Parent) return nullptr;
  TFSFolder* g = Parent->GetGoverningNode(true, false, SelectionMasks);
  return SelectionMasks && g ? this : g;
}

void TFSDrive::Classify() {
  TBrontavelFileSelection& sel = *Selection;
  const TFSIncluded searched = sel.IncludeFolders() ? TFSIncluded::Included : TFSIncluded::Recurse;
  // The order of the tests matters: a missing drive is NotIncluded whatever its mark, and an
  // Unmarked one, or one without results in a search of results only, is Excluded before other
  // marks count. A Marked drive is taken regardless of folder masks; a Recurse mark gives way to
  // them.
  if (!Exists) {
    Included = TFSIncluded::NotIncluded;
  } else if (Mark == TFSMark::Unmarked || (sel.OnlyResults() && !ResultsBelow)) {
    Included = TFSIncluded::Excluded;
  } else if (Mark == TFSMark::Marked) {
    Included = searched;
  } else if (Mark == TFSMark::Recurse) {
    Included = IncludeFolderMasks ? TFSIncluded::NotIncluded : searched;
  } else {
    TFSFolder* g = Parent ? Parent->GetGoverningNode(true, false, false) : nullptr;
    TFSFolder* holder = sel.SelectionWideMasks() ? this : g;
    // With masks per folder, holder is g and may be null, so g has to be tested first.
    if (!g || holder->IncludeFolderMasks) Included = TFSIncluded::NotIncluded;
    else Included = searched;
  }
}

// Loads the selection's masks into this drive. The folders below are told that the lock is held,
// since this drive's lock covers them.
void TFSDrive::ResetMasks(bool Recursive, bool AlreadyLocked) {
  TLockScope lock(Lock.get(), AlreadyLocked);
  const TBrontavelFileSelection& sel = *Selection;
  SetMasks(sel.IncludeFileMasks, sel.ExcludeFileMasks, sel.IncludeFolderMasks, sel.ExcludeFolderMasks,
           sel.MasksAreRegex, true, true);
  if (Recursive)
    for (auto& f : Folders) f->ResetMasks(true, true);
}

void TFSDrive::InvalidateListings(bool Invalidate) {
  TLockScope lock(Lock.get(), false);
  TFSFolder::InvalidateListings(Invalidate);
}

void TFSDrive::StartWatching() { WatchFolder(*this); }

// Makes the drive's single watcher when the first folder is to be watched and adds further folders
// to it. Unwatchable, once set here, makes later calls return at once and IsRemote answer true.
void TFSDrive::WatchFolder(TFSFolder& Folder) {
  if (Unwatchable || IsRemote()) {
    Unwatchable = true;
    return;
  }
  if (!watcher_) {
    auto watcher = std::make_unique<TFolderChangeWatcher>([this](const std::u16string& Path) { FolderChanged(Path); },
                                                          [this] { WatcherOverflow(); });
    if (!watcher->Valid()) {
      Unwatchable = true;
      return;
    }
    watcher_ = std::move(watcher);
  }
  if (!watcher_->AddFolder(WithoutTrailingSlash(Folder.GetFullPath(false)))) {
    // Past the per-user limit of watches, listings cannot be trusted.
    Unwatchable = true;
    Folder.ListingComplete = false;
  }
}

void TFSDrive::FolderChanged(const std::u16string& Path) {
  TLockScope lock(Lock.get(), false);
  const std::u16string own = GetFullPath(true);
  const std::u16string path = WithoutTrailingSlash(Path);
  // The drive's own folder may come with or without the slash: for "/mnt/data" the first test
  // matches, while for the root directory own is just "/".
  if (path + u'/' == own || path == own) {
    ListingComplete = false;
    return;
  }
  // The prefix ends in a slash, so "/mnt/data2/x" is not taken for a folder of "/mnt/data/". For
  // "/mnt/data/docs" the ten characters of the prefix are cut off and "docs" is looked up.
  if (path.size() <= own.size() || path.compare(0, own.size(), own) != 0) return;
  // Looks up without creating: a folder that has no node has no kept listing to give up. The lock
  // is already held here, hence the last argument.
  TFSFolder* node = FindOrAddPath(std::u16string_view(path).substr(own.size()), true, true, false, false, false, true);
  if (node && node->IsFolder()) node->ListingComplete = false;
}

void TFSDrive::WatcherOverflow() {
  // The lost events may concern any folder.
  InvalidateListings(true);
}

// --- Scanning -------------------------------------------------------------

std::u16string TFSFolder::Scan(bool Selective, bool OwnWanted, bool SubfoldersWanted) {
  TBrontavelFileSelection& sel = *Selection;
  // Every known child counts as gone until the listing names it again. Refresh then removes those
  // still not existing, unless they carry marks.
  for (auto& f : Folders) f->Exists = false;
  for (auto& f : Files) f->Exists = false;
  const std::u16string path = GetFullPath(true);
  const bool keep = sel.KeepCompleteListings();
  if (keep) ListingComplete = true;
  std::vector<TFolderEntry> entries;
  std::u16string error;
  int errorNumber = 0;
  if (!ListFolder(WithoutTrailingSlash(path), entries, &error, &errorNumber)) {
    // An unreadable folder lists nothing, and that is not worth keeping. A
    // folder gone since its parent was listed holds nothing to search; any
    // other failure leaves files out, which the caller must hear of.
    ListingComplete = false;
    return errorNumber == ENOENT || errorNumber == ENOTDIR ? std::u16string() : error;
  }
  const bool isDrive = Root == this;
  // Nodes are left out only in a recursive run that keeps no listings. A kept listing must hold
  // all entries, because later runs with other marks reuse it.
  const bool leaveOut = Selective && !keep;
  // The nodes the listing adds are sorted once and merged in at the end: a
  // sorted insert of each would move the folder's nodes again and again.
  TNodeList newFolders, newFiles;
  newFiles.reserve(
      size_t(std::count_if(entries.begin(), entries.end(), [](const TFolderEntry& e) { return !e.IsFolder; })));
  for (TFolderEntry& e : entries) {
    int32_t index = 0;
    if (e.IsFolder) {
      const std::u16string full = path + e.Name;
      // An entry skipped here keeps Exists false even if it already has a node, so a folder hidden
      // since the last listing drops out of the tree unless it has marks.
      if (sel.IsHiddenFolder(full, e.Name)) continue;
      if (isDrive && IsDriveSystemFolderName(e.Name)) continue;
      // A mounted folder is a drive of its own and is not listed again under this one.
      if (IsMountPointCached(full)) continue;
      if (TFSFolder* found = FindChild(e.Name, Folders, index)) {
        found->Exists = true;
        continue;
      }
      // A folder gets a node when its contents may be searched, or when this folder is wanted and
      // folders themselves are search items.
      if (leaveOut && !SubfoldersWanted && (!OwnWanted || !sel.IncludeFolders())) {
        ListingComplete = false;
        continue;
      }
      auto node = std::make_unique<TFSFolder>(this, Selection);
      node->Name = std::move(e.Name);
      node->Exists = true;
      newFolders.push_back(std::move(node));
    } else {
      if (sel.IsHiddenFileIn(path, e.Name)) continue;
      // A known file keeps its node, and with it its marks; only its date and size are renewed.
      if (TFSFolder* found = FindChild(e.Name, Files, index)) {
        auto& file = static_cast<TFSFile&>(*found);
        file.Exists = true;
        file.FileDate = e.Date;
        file.FileSize = e.Size;
        continue;
      }
      if (leaveOut && (!OwnWanted || !sel.IncludeFiles())) {
        ListingComplete = false;
        continue;
      }
      auto node = std::make_unique<TFSFile>(this, Selection);
      node->Name = std::move(e.Name);
      node->Exists = true;
      node->FileDate = e.Date;
      node->FileSize = e.Size;
      newFiles.push_back(std::move(node));
    }
  }
  AddListed(Folders, newFolders);
  AddListed(Files, newFiles);
  if (ListingComplete && keep && sel.WatchForChanges()) StartWatching();
  return {};
}

void TFSFolder::Refresh(bool Recursive, bool AlreadyLocked) {
  TBrontavelFileSelection& sel = *Selection;
  const TMountPointCache mountPoints;  // one reading of the mount table for the whole refresh
  TLockScope lock(SubtreeLock(), AlreadyLocked);
  std::u16string listingError;
  try {
    // Has to come first: GetGoverningNode reads the Included value set here, and the two answers
    // below decide whether the folder is read at all.
    Classify();
    const bool ownWanted = GetGoverningNode(false, true, false) != nullptr;
    const bool subfoldersWanted = GetGoverningNode(true, false, false) != nullptr;
    if (!ListingComplete) {
      const bool markedFile =
          std::any_of(Files.begin(), Files.end(), [](const std::unique_ptr<TFSFolder>& f) { return f->IsMarked(); });
      // A direct refresh reads the folder whenever its listing is incomplete. A recursive one
      // spares folders nobody wants, but a single marked file is enough to need the listing.
      if (!Recursive || ownWanted || subfoldersWanted || markedFile) {
        if (sel.OnBeforeScan) {
          bool skip = false;
          sel.OnBeforeScan(GetFullPath(false), skip);
          // Leaves before children are removed or totals updated, so the folder's earlier content
          // stays.
          if (skip) return;
        }
        listingError = Scan(Recursive, ownWanted, subfoldersWanted);
      }
    }
    auto removeGone = [](TNodeList& List) {
      // Goes backwards so that erasing does not shift the entries still to be tested. A vanished
      // node with marks stays, so its marks are not lost.
      for (size_t i = List.size(); i-- > 0;)
        if (!List[i]->Exists && !List[i]->MarksBelow) List.erase(List.begin() + i);
    };
    removeGone(Folders);
    removeGone(Files);
    for (size_t i = Folders.size(); i-- > 0;) RefreshChild(*Folders[i], Recursive, ownWanted, subfoldersWanted);
    for (size_t i = Files.size(); i-- > 0;) {
      // A plain file is classified and counted by this folder's totals
      // below, once.
      const TFSFolder& file = *Files[i];
      if (!file.IsContainer() && file.IsSearchItem()) continue;
      RefreshChild(*Files[i], Recursive, ownWanted, subfoldersWanted);
    }
    // Propagating takes the locks of the nodes above, which a recursive
    // refresh holds already.
    UpdateTotals(!Recursive, false, true);
    if (sel.OnFolderCounted) {
      int32_t included = 0, total = 0;
      int64_t bytes = 0;
      if (sel.IncludeFiles()) {
        for (auto& f : Files) {
          ++total;
          if (f->Included == TFSIncluded::Included) {
            ++included;
            bytes += static_cast<TFSFile&>(*f).FileSize;
          }
        }
      }
      if (sel.IncludeFolders() && IsFolder()) {
        // With included files of 100 and 200 bytes among three, an included folder reports 2 of 3
        // files and 100 + 200 + 4096 = 4396 bytes; one not included reports 300.
        if (Included == TFSIncluded::Included) sel.OnFolderCounted(true, true, included, total, bytes + 4096);
        else sel.OnFolderCounted(false, true, included, total, bytes);
      } else if (included != 0 || total != 0 || bytes != 0) {
        sel.OnFolderCounted(false, false, included, total, bytes);
      }
    }
    if (!listingError.empty() && sel.OnScanError) sel.OnScanError(GetFullPath(false), listingError);
  } catch (const EAbort&) {
    throw;
  } catch (const Exception& e) {
    // With a handler the error is reported and the folders beside this one are still refreshed;
    // without one it ends the refresh.
    if (!sel.OnScanError) throw;
    sel.OnScanError(GetFullPath(false), e.Message());
  } catch (const std::exception& e) {
    if (!sel.OnScanError) throw;
    sel.OnScanError(GetFullPath(false), Utf8ToUtf16(e.what()));
  }
  if (Root && Root->AbortCheck && Root->AbortCheck()) throw EAbort(u"");
}

void TFSFolder::RemoveGoneFile(TFSFolder* File) {
  {
    TLockScope lock(SubtreeLock(), false);
    // Compares addresses without reading File, so a node that is no longer in the list is simply
    // not found. After the erase the caller's pointer is invalid.
    auto it = std::find_if(Files.begin(), Files.end(), [&](const std::unique_ptr<TFSFolder>& F) { return F.get() == File; });
    if (it == Files.end()) return;
    if ((*it)->MarksBelow)
      (*it)->Exists = false;
    else
      Files.erase(it);
  }
  // Runs after the block has released the lock, because it takes the locks itself and passes the
  // new totals upwards.
  UpdateTotals(true, true, false);
}

// Brings one child up to date under the lock its parent holds. Children that are not containers
// just get new totals, vanished containers are pruned, and others are refreshed only in a
// recursive run.
void TFSFolder::RefreshChild(TFSFolder& Child, bool Recursive, bool OwnWanted, bool SubfoldersWanted) {
  if (!Child.IsContainer()) {
    Child.UpdateTotals(false, false, true);
    return;
  }
  if (!Child.Exists) {
    Child.Prune();
    if (Recursive && Child.IncludedFiles > 0) Child.UpdateTotals(false, true, true);
    return;
  }
  if (!Recursive) return;
  // A child outside the search is still entered when there are marks below it. Otherwise, counts
  // left from an earlier run are recalculated, so that they do not stay in the parent's totals.
  if (SubfoldersWanted || (OwnWanted && Child.IsSearchItem()) || Child.MarksBelow) Child.Refresh(true, true);
  else if (Child.IncludedFiles > 0) Child.UpdateTotals(false, true, true);
}

}  // namespace vtq
