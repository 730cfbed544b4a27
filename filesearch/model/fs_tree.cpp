/*
 * Keeps the tree nodes' marks, masks, totals and search results consistent, and builds, copies,
 * merges and walks the tree. A change of marks or masks takes effect through UpdateTotals: it
 * classifies a folder first, then its children, and adds their counts upwards. The walks
 * (FirstIncludedFile, NextIncludedFile, NextIncludedFiles) trust those counts to skip whole
 * subtrees, so totals must be current before a walk starts. Lookups, inserts and merges depend on
 * child lists staying sorted. Recursive steps run under one lock taken at the top.
 */
#include "filesearch/model/fs_tree.h"

#include <sys/stat.h>

#include <algorithm>

#include "filesearch/model/file_selection.h"
#include "filesearch/model/results_file.h"
#include "platform/utf.h"
#include "text/logical_compare.h"

namespace vtq {

namespace {

// The size an included folder adds to IncludedSize when the folder itself is an item; files add
// their real size.
constexpr int64_t kFolderItemSize = 4096;

// Takes a lock for a block unless the caller holds it or there is none.
class TOptionalLock {
 public:
  // A skipped lock is stored as null, so the destructor releases exactly what was taken here and
  // leaves a caller's hold alone.
  TOptionalLock(TtdReadWriteSync* Sync, bool Write, bool Skip) : sync_(Skip ? nullptr : Sync), write_(Write) {
    if (!sync_) return;
    if (write_) sync_->StartWrite();
    else sync_->StartRead();
  }
  ~TOptionalLock() {
    if (!sync_) return;
    if (write_) sync_->EndWrite();
    else sync_->EndRead();
  }
  // A copy would release the same lock a second time.
  TOptionalLock(const TOptionalLock&) = delete;
  TOptionalLock& operator=(const TOptionalLock&) = delete;

 private:
  TtdReadWriteSync* sync_;
  bool write_;
};

// What the disk holds at a path: nothing, a folder or a file (a dangling
// symbolic link is a file).
enum TDiskEntry : uint8_t { deAbsent, deFolder, deFile };

TDiskEntry DiskEntryAt(const std::u16string& Path) {
  const std::string path = Utf16ToUtf8(Path);
  struct stat st {};
  // stat follows links, so a link to a folder counts as a folder. lstat is tried after it fails
  // and finds the link itself. If both fail, for whatever reason, the path counts as absent.
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? deFolder : deFile;
  if (::lstat(path.c_str(), &st) == 0) return deFile;
  return deAbsent;
}

// The place of Child in List (sorted by its names), or List's size when it is
// not there. A walk goes from file to file: in a folder of many files it
// finds its place by the name, not by counting from the first.
size_t IndexOfChild(const TFSFolder::TNodeList& List, const TFSFolder* Child) {
  constexpr size_t kCounted = 16;
  if (List.size() > kCounted) {
    int32_t index = 0;
    // The name search must find this very node. If it finds a different one or none, the count by
    // pointer below decides.
    if (TFSFolder::FindChild(Child->Name, List, index) == Child) return size_t(index);
  }
  size_t i = 0;
  while (i < List.size() && List[i].get() != Child) ++i;
  return i;
}

}  // namespace

// --- TFSFolder ------------------------------------------------------------

TFSFolder::TFSFolder(TFSFolder* Parent_, TBrontavelFileSelection* Selection_)
    : Selection(Selection_), Parent(Parent_) {
  // A node below a parent takes the parent's selection, whatever was passed in, and shares its
  // root and therefore its lock. Without a parent, Root stays null here.
  if (Parent) {
    Selection = Parent->Selection;
    Root = Parent->Root;
  }
}

// Results hold a pointer back to their node, which must not outlive it.
TFSFolder::~TFSFolder() { DetachResults(); }

void TFSFolder::DetachResults() {
  // A copied node can share results whose FileNode still names the original. The test keeps the
  // copy's end from cutting the original's link.
  if (SourceResults && SourceResults->FileNode == this) SourceResults->FileNode = nullptr;
  if (TargetResults && TargetResults->FileNode == this) TargetResults->FileNode = nullptr;
  SourceResults = nullptr;
  TargetResults = nullptr;
}

TtdReadWriteSync* TFSFolder::SubtreeLock() const {
  // A root whose Lock is null yields null here; the selection's lock is not used in its place.
  if (Root) return Root->Lock.get();
  return Selection ? Selection->Lock.get() : nullptr;
}

char16_t TFSFolder::Separator() const {
  // Shares of a server keep the network's separator.
  if (Root && !Root->Parent) return u'/';
  return u'\\';
}

bool TFSFolder::PathBelowRoot(bool TrailingSeparator, std::u16string& Path) const {
  // The names from this node up to its root, and their separators, are
  // written after the root's own path into its string, from the end.
  const TFSFolder* root = Root;
  if (root == nullptr || root == this) return false;
  size_t below = 0;
  const TFSFolder* n = this;
  // Measures the names and one separator each. Reaching null before the root means the node does
  // not hang below it, and the caller builds the path another way.
  for (; n != nullptr && n != root; n = n->Parent) below += n->Name.size() + 1;
  if (n == nullptr) return false;
  const TFSDrive* drive = root->Parent == nullptr ? root->AsDrive() : nullptr;
  // A drive with no parent can append its root path straight into the reserved string, so the path
  // needs no second allocation.
  if (drive != nullptr) {
    Path.clear();
    Path.reserve(drive->Name.size() + 1 + below);
    TFSDrive::AppendRootPath(drive->Name, Path);
  } else {
    Path = root->GetFullPath(true);
  }
  Path.resize(Path.size() + below);
  const char16_t separator = Separator();
  size_t end = Path.size();
  // Walking up gives the names last to first, hence the writing from the end. With root path
  // "/home/" and nodes "a" and "b.txt", below is 2 + 6 = 8 and the string has 14 characters:
  // "b.txt/" fills 8 to 13, "a/" fills 6 and 7.
  for (n = this; n != root; n = n->Parent) {
    Path[--end] = separator;
    end -= n->Name.size();
    std::copy(n->Name.begin(), n->Name.end(), Path.begin() + std::ptrdiff_t(end));
  }
  // The loop ended the last name with a separator too; it is removed when not wanted.
  if (!TrailingSeparator) Path.pop_back();
  return true;
}

std::u16string TFSFolder::GetFullPath(bool TrailingSeparator) const {
  std::u16string path;
  if (PathBelowRoot(TrailingSeparator, path)) return path;
  // Reached by roots and by nodes outside a drive: the parent's path with its separator, then this
  // name.
  if (Parent) path = Parent->GetFullPath(true);
  path += Name;
  if (TrailingSeparator) path += Separator();
  return path;
}

std::u16string TFSFolder::GetRelativePath(const TFSFolder* Ancestor, bool TrailingSeparator) const {
  // The names from this node up to the one below Ancestor (or the top), each
  // container's followed by its separator (this node's only with
  // TrailingSeparator): measured first, then written from the end into one
  // string.
  auto separated = [&](const TFSFolder* N) { return (N != this || TrailingSeparator) && N->IsContainer(); };
  size_t length = 0;
  const TFSFolder* top = this;
  for (const TFSFolder* n = this;; n = n->Parent) {
    length += n->Name.size() + (separated(n) ? 1 : 0);
    top = n;
    // If Ancestor is not above this node, the walk ends at the topmost node and the path starts
    // there.
    if (!n->Parent || n->Parent == Ancestor) break;
  }
  std::u16string path(length, u'\0');
  size_t end = length;
  // Must apply the same rule as the measuring loop, or end would not arrive at 0. For "f.txt" in
  // "sub" below Ancestor the length is 5 + 4 = 9, giving "sub/f.txt".
  for (const TFSFolder* n = this;; n = n->Parent) {
    if (separated(n)) path[--end] = n->Separator();
    end -= n->Name.size();
    std::copy(n->Name.begin(), n->Name.end(), path.begin() + std::ptrdiff_t(end));
    if (n == top) break;
  }
  return path;
}

bool TFSFolder::IsAncestorOf(const TFSFolder* Node) const {
  // Starts at the parent, so a node is not its own ancestor; a null Node gives false.
  for (const TFSFolder* p = Node ? Node->Parent : nullptr; p; p = p->Parent)
    if (p == this) return true;
  return false;
}

TFSFolder* TFSFolder::FindChild(const std::u16string& Name, const TNodeList& List, int32_t& Index) {
  // Binary search; it needs List sorted by CompareLogical.
  int32_t lo = 0, hi = static_cast<int32_t>(List.size()) - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const int32_t c = CompareLogical(List[mid]->Name, Name);
    if (c == 0) {
      Index = mid;
      return List[mid].get();
    }
    if (c < 0) lo = mid + 1;
    else hi = mid - 1;
  }
  // lo is now the first place whose name sorts after Name. Searching "d" in a, c, e: "c" is
  // smaller, lo becomes 2; "e" is greater, hi becomes 1; Index is 2.
  Index = lo;
  return nullptr;
}

TFSFolder* TFSFolder::AddFolder(std::unique_ptr<TFSFolder> Node) {
  // Appends without looking for the place, so callers must add in sorted order, as CopyChildren
  // does by following a sorted source. Use InsertSorted otherwise.
  Folders.push_back(std::move(Node));
  return Folders.back().get();
}

TFSFolder* TFSFolder::AddFile(std::unique_ptr<TFSFolder> Node) {
  Files.push_back(std::move(Node));
  return Files.back().get();
}

TFSFolder* TFSFolder::InsertSorted(std::unique_ptr<TFSFolder> Node) {
  TNodeList& list = Node->IsFileEntry() ? Files : Folders;
  int32_t index = 0;
  // The result is ignored: only the insertion index is needed. The name is read here, before the
  // node is moved into the list.
  FindChild(Node->Name, list, index);
  return list.insert(list.begin() + index, std::move(Node))->get();
}

void TFSFolder::SetMasks(const std::u16string& IncludeFiles, const std::u16string& ExcludeFiles,
                         const std::u16string& IncludeFolders, const std::u16string& ExcludeFolders, bool Regex,
                         bool DropEmpty, bool AlreadyLocked) {
  TOptionalLock lock(SubtreeLock(), true, AlreadyLocked);
  IncludeMasks = IncludeFiles;
  ExcludeMasks = ExcludeFiles;
  IncludeMasksFolders = IncludeFolders;
  ExcludeMasksFolders = ExcludeFolders;
  RegexMasks = Regex;
  // An empty text leaves no mask object, which MatchFile and MatchFolder read as no restriction.
  // With DropEmpty, a text that yields no masks is treated the same way.
  auto compile = [&](std::unique_ptr<TFileMasks>& Masks, const std::u16string& Text) {
    if (Text.empty()) {
      Masks.reset();
      return;
    }
    if (!Masks) Masks = std::make_unique<TFileMasks>();
    Masks->SetMasks(Text, Regex);
    if (DropEmpty && !Masks->HasMasks()) Masks.reset();
  };
  compile(IncludeFileMasks, IncludeMasks);
  compile(ExcludeFileMasks, ExcludeMasks);
  compile(IncludeFolderMasks, IncludeMasksFolders);
  compile(ExcludeFolderMasks, ExcludeMasksFolders);
}

void TFSFolder::ClearOwnMasks() {
  IncludeMasks.clear();
  ExcludeMasks.clear();
  IncludeMasksFolders.clear();
  ExcludeMasksFolders.clear();
  RegexMasks = false;
  IncludeFileMasks.reset();
  ExcludeFileMasks.reset();
  IncludeFolderMasks.reset();
  ExcludeFolderMasks.reset();
}

void TFSFolder::StartWatching() {
  if (Root) Root->WatchFolder(*this);
}

void TFSFolder::InvalidateListings(bool Invalidate) {
  // ListingComplete false lets FindOrAddPath list the folder again before it gives up on a name.
  // The flag is cleared for all folders below as well.
  if (!Invalidate) return;
  ListingComplete = false;
  for (auto& f : Folders) f->InvalidateListings(true);
}

std::unique_ptr<TFSFolder> TFSFolder::Clone(TFSFolder* NewParent) const {
  // Copies identity only. Marks, masks, totals and results follow through CopyState, and children
  // through CopyChildren.
  auto clone = std::make_unique<TFSFolder>(NewParent, NewParent ? NewParent->Selection : Selection);
  clone->Name = Name;
  clone->Exists = Exists;
  return clone;
}

bool TFSFolder::MatchWith(TFileMasks* Masks, const TFSFolder& Node) {
  // The relative path costs a walk and a string, so it is built only for masks that look at paths;
  // the others match on the name.
  const std::u16string path = Masks->HasPathMasks() ? Node.GetRelativePath(this, false) : std::u16string();
  return Masks->Matches(path, Node.Name);
}

TFSIncluded TFSFolder::MatchFile(const TFSFolder& Node) {
  // Exclusion is tried first and wins over an include mask that also matches. Without include
  // masks, whatever was not excluded is included.
  if (ExcludeFileMasks && MatchWith(ExcludeFileMasks.get(), Node)) return TFSIncluded::Excluded;
  if (!IncludeFileMasks || MatchWith(IncludeFileMasks.get(), Node)) return TFSIncluded::Included;
  return TFSIncluded::NotIncluded;
}

TFSIncluded TFSFolder::MatchFolder(const TFSFolder& Node) {
  if (ExcludeFolderMasks && MatchWith(ExcludeFolderMasks.get(), Node)) return TFSIncluded::Excluded;
  if (IncludeFolderMasks && !MatchWith(IncludeFolderMasks.get(), Node)) return TFSIncluded::NotIncluded;
  // Recurse means the folder is entered but is not an item itself; Included also counts it as one.
  return Selection->IncludeFolders() ? TFSIncluded::Included : TFSIncluded::Recurse;
}

void TFSFolder::ResetAll() {
  // Locks only when called on a root. On a lower node the caller must hold the lock, as MergeFrom
  // does. The inner function recurses instead of this method, so the lock is taken once.
  TOptionalLock lock(Root == this ? SubtreeLock() : nullptr, true, false);
  std::function<void(TFSFolder&)> reset = [&](TFSFolder& n) {
    n.Mark = TFSMark::Clear;
    n.Included = TFSIncluded::NotIncluded;
    n.MarksBelow = n.ResultsBelow = n.HasResults = false;
    n.IncludedFiles = n.ResultFiles = n.ResultMatches = 0;
    n.IncludedSize = 0;
    n.DetachResults();
    n.ClearOwnMasks();
    for (auto& f : n.Folders) reset(*f);
    for (auto& f : n.Files) reset(*f);
  };
  reset(*this);
}

void TFSFolder::ClearResults() {
  TOptionalLock lock(Root == this ? SubtreeLock() : nullptr, true, false);
  std::function<void(TFSFolder&)> clear = [&](TFSFolder& n) {
    n.HasResults = false;
    n.DetachResults();
    n.ResultFiles = n.ResultMatches = 0;
    for (auto& f : n.Folders) clear(*f);
    for (auto& f : n.Files) clear(*f);
  };
  clear(*this);
}

void TFSFolder::MarkResults() {
  std::function<void(TFSFolder&)> mark = [&](TFSFolder& n) {
    // Replaces the earlier marks: a node without results loses its mark. UnmarkResults, in
    // contrast, touches just the nodes that have results.
    n.Mark = n.HasResults ? TFSMark::Marked : TFSMark::Clear;
    for (auto& f : n.Folders) mark(*f);
    for (auto& f : n.Files) mark(*f);
  };
  mark(*this);
  // Forced, because marks may have changed at any depth. A call on a lower node leaves the totals
  // to its caller.
  if (Root == this) UpdateTotals(false, true, false);
}

void TFSFolder::UnmarkResults() {
  std::function<void(TFSFolder&)> unmark = [&](TFSFolder& n) {
    if (n.HasResults) n.Mark = TFSMark::Unmarked;
    for (auto& f : n.Folders) unmark(*f);
    for (auto& f : n.Files) unmark(*f);
  };
  unmark(*this);
  if (Root == this) UpdateTotals(false, true, false);
}

TFSFolder* TFSFolder::GetGoverningNode(bool FromBelow, bool RequireIncluded, bool SelectionMasks) {
  // RequireIncluded is asked of the starting node only; the call to the parent passes false. It
  // reads Included, so a folder must be classified before its files ask for their governing node.
  if (Mark == TFSMark::Unmarked || Included == TFSIncluded::Excluded ||
      (RequireIncluded && Included == TFSIncluded::NotIncluded))
    return nullptr;
  // A Marked folder governs its own files but not what lies in its subfolders; a Recurse folder
  // governs both. With "A" Marked, "A/x.txt" is governed by A, while "A/B/y.txt" asks B, then A
  // with FromBelow set, and gets null.
  if (IsMarked()) return !FromBelow || Mark == TFSMark::Recurse || IsSearchItem() ? this : nullptr;
  return Parent ? Parent->GetGoverningNode(true, false, SelectionMasks) : nullptr;
}

void TFSFolder::Classify() {
  TBrontavelFileSelection& sel = *Selection;
  if (!Exists) {
    Included = TFSIncluded::NotIncluded;
  } else if (Mark == TFSMark::Unmarked || (sel.OnlyResults() && !ResultsBelow)) {
    // The order of the cases matters: a missing node is never included, and an unmark beats
    // everything that follows.
    Included = TFSIncluded::Excluded;
  } else if (Mark == TFSMark::Marked) {
    // An explicit mark skips the folder masks; the two cases below apply them.
    Included = sel.IncludeFolders() ? TFSIncluded::Included : TFSIncluded::Recurse;
  } else if (Mark == TFSMark::Recurse) {
    TFSFolder* holder = sel.SelectionWideMasks() && Root ? Root : this;
    Included = holder->MatchFolder(*this);
  } else {
    TFSFolder* g = Parent ? Parent->GetGoverningNode(true, false, sel.SelectionWideMasks()) : nullptr;
    if (!g) {
      Included = TFSIncluded::NotIncluded;
    } else {
      // With selection-wide masks the masks are those held by the root; otherwise they belong to
      // the node that governs.
      TFSFolder* holder = sel.SelectionWideMasks() && g->Root ? g->Root : g;
      Included = holder->MatchFolder(*this);
    }
  }
}

void TFSFolder::ResetMasks(bool Recursive, bool AlreadyLocked) {
  TOptionalLock lock(SubtreeLock(), true, AlreadyLocked);
  ClearOwnMasks();
  // The lock taken above covers the whole subtree, so the recursion passes AlreadyLocked.
  if (Recursive)
    for (auto& f : Folders) f->ResetMasks(true, true);
}

void TFSFolder::ClearMarks(bool Marked, bool Unmarked, bool AlreadyLocked) {
  {
    TOptionalLock lock(SubtreeLock(), true, AlreadyLocked);
    std::function<void(TFSFolder&)> clear = [&](TFSFolder& n) {
      if (Marked && n.IsMarked()) {
        n.Mark = TFSMark::Clear;
        // A mark's masks go with it, so a later mark does not inherit them.
        n.ClearOwnMasks();
      }
      if (Unmarked && n.IsUnmarked()) n.Mark = TFSMark::Clear;
      for (auto& f : n.Folders) clear(*f);
      for (auto& f : n.Files) clear(*f);
    };
    clear(*this);
  }
  // Runs after the block above has released the lock, because UpdateTotals takes it itself. A
  // caller that passed AlreadyLocked has to update the totals.
  if (!AlreadyLocked) UpdateTotals(true, true, false);
}

void TFSFolder::UpdateTotals(bool Propagate, bool Force, bool AlreadyLocked) {
  {
    TOptionalLock lock(SubtreeLock(), Root != nullptr, AlreadyLocked || !SubtreeLock());
    // Without Force, subfolders are not recomputed; their stored totals are added again. That
    // suffices when one child has just been updated and the change moves up.
    UpdateTotalsLocked(Force);
  }
  // The parent is updated after this node's lock is released. Above a drive the parent has a
  // different root and lock, so the caller's hold no longer counts there.
  if (Propagate && Parent) Parent->UpdateTotals(true, false, AlreadyLocked && Parent->Root == Root);
}

void TFSFolder::UpdateTotalsLocked(bool Force) {
  // Starts with this node's own share; AddTotals brings in the children afterwards. The node's own
  // mark therefore counts as a mark below.
  MarksBelow = Mark != TFSMark::Clear;
  ResultsBelow = SourceResults || TargetResults;
  // Must precede the loop: files and subfolders are classified from this folder's fresh Included
  // value.
  Classify();
  const bool item = Included == TFSIncluded::Included;
  IncludedFiles = item ? 1 : 0;
  IncludedSize = item ? kFolderItemSize : 0;
  // The node that governs this folder's files, looked for once for all.
  TFSFolder* governing = nullptr;
  // Tells "not looked up yet" from "looked up and null"; a null governing node is a valid answer.
  bool governed = false;
  auto add = [&](TNodeList& List) {
    for (auto it = List.rbegin(); it != List.rend(); ++it) {
      TFSFolder& child = **it;
      if (Force || child.IsSearchItem()) {
        if (TFSFile* file = AsFile(&child)) {
          if (!governed) {
            // The same answer holds for all files of this folder, so the walk up the parents is
            // made once, and not at all when there are no files to update.
            governing = GetGoverningNode(false, true, Selection->SelectionWideMasks());
            governed = true;
          }
          file->UpdateTotalsUnder(governing);
        } else {
          child.UpdateTotals(false, true, true);
        }
      }
      AddTotals(child);
    }
  };
  add(Folders);
  add(Files);
}

void TFSFolder::AddTotals(const TFSFolder& Child) {
  MarksBelow = MarksBelow || Child.MarksBelow;
  ResultsBelow = ResultsBelow || Child.ResultsBelow;
  IncludedFiles += Child.IncludedFiles;
  IncludedSize += Child.IncludedSize;
}

void TFSFolder::Prune() {
  auto prune = [](TNodeList& List) {
    for (auto it = List.begin(); it != List.end();) {
      // MarksBelow must be current, as it decides what survives. It includes the node's own mark,
      // so a marked leaf stays as a missing node; erase already returns the next place.
      if ((*it)->MarksBelow) {
        (*it)->Exists = false;
        (*it)->Prune();
        ++it;
      } else {
        it = List.erase(it);
      }
    }
  };
  prune(Folders);
  prune(Files);
}

bool TFSFolder::ShouldCopy(TFSCopyType Type) const {
  switch (Type) {
    case fctAll:
    case fctMoveResults:
      return IncludedFiles > 0 || MarksBelow || ResultsBelow;
    case fctMarks:
      return MarksBelow;
    case fctResults:
      return ResultsBelow;
    case fctMarkResults:
      return ResultFiles > 0 || HasResults;
    case fctMarkUnsearched:
      // Compares files with results to files included: 3 of 5 means two are unsearched and the
      // folder is copied. Both counts must be up to date.
      return ResultFiles < IncludedFiles || (Included == TFSIncluded::Included && !HasResults);
  }
  return false;
}

std::unique_ptr<TFSFolder> TFSFolder::CopyNode(TFSFolder* NewParent, TFSCopyType Type, bool Force) {
  // Null tells the caller that nothing was copied. Force also passes to the children and copies
  // nodes the type would leave out.
  if (!Force && !ShouldCopy(Type)) return nullptr;
  std::unique_ptr<TFSFolder> clone = Clone(NewParent);
  CopyChildren(*clone, Type, Force);
  // Comes after the children: for fctMarkResults and fctMarkUnsearched, CopyState sums the totals
  // of the clone's children.
  clone->CopyState(*this, Type);
  return clone;
}

void TFSFolder::CopyChildren(TFSFolder& Clone, TFSCopyType Type, bool Force) {
  // Without Force children may be left out, so the copy's listing cannot count as complete. A
  // drive that cannot be watched gives no notice of changes, so its copy starts incomplete too.
  Clone.ListingComplete = Force && Root && !Root->Unwatchable ? ListingComplete : false;
  if (Clone.ListingComplete && Clone.Selection->WatchForChanges()) Clone.StartWatching();
  for (auto& f : Folders)
    if (auto c = f->CopyNode(&Clone, Type, Force)) Clone.AddFolder(std::move(c));
  for (auto& f : Files)
    if (auto c = f->CopyNode(&Clone, Type, Force)) Clone.AddFile(std::move(c));
}

void TFSFolder::CopyState(TFSFolder& Source, TFSCopyType Type) {
  auto copyMasks = [&] {
    SetMasks(Source.IncludeMasks, Source.ExcludeMasks, Source.IncludeMasksFolders, Source.ExcludeMasksFolders,
             Source.RegexMasks, true, true);
  };
  auto noResults = [&] {
    HasResults = false;
    DetachResults();
    ResultFiles = ResultMatches = 0;
    ResultsBelow = false;
  };
  switch (Type) {
    case fctAll:
    case fctMoveResults:
      Included = Source.Included;
      HasResults = Source.HasResults;
      SourceResults = Source.SourceResults;
      TargetResults = Source.TargetResults;
      if (Type == fctMoveResults) {
        // Moved only if the results still point to Source; results that point to another node stay
        // with that node.
        if (SourceResults && SourceResults->FileNode == &Source) SourceResults->FileNode = this;
        if (TargetResults && TargetResults->FileNode == &Source) TargetResults->FileNode = this;
      }
      Mark = Source.Mark;
      copyMasks();
      MarksBelow = Source.MarksBelow;
      ResultsBelow = Source.ResultsBelow;
      IncludedFiles = Source.IncludedFiles;
      IncludedSize = Source.IncludedSize;
      ResultFiles = Source.ResultFiles;
      ResultMatches = Source.ResultMatches;
      break;
    case fctMarks:
      Included = Source.Included;
      Mark = Source.Mark;
      copyMasks();
      MarksBelow = Source.MarksBelow;
      IncludedFiles = Source.IncludedFiles;
      IncludedSize = Source.IncludedSize;
      noResults();
      break;
    case fctResults:
      Included = Source.Included;
      HasResults = Source.HasResults;
      SourceResults = Source.SourceResults;
      TargetResults = Source.TargetResults;
      ResultsBelow = Source.ResultsBelow;
      IncludedFiles = Source.IncludedFiles;
      IncludedSize = Source.IncludedSize;
      ResultFiles = Source.ResultFiles;
      ResultMatches = Source.ResultMatches;
      Mark = TFSMark::Clear;
      ClearOwnMasks();
      MarksBelow = false;
      break;
    case fctMarkResults:
    case fctMarkUnsearched: {
      // The copy's marks are made from the source's results, not from its marks. A folder without
      // results holding a 300-byte file with results ends up unmarked itself, with IncludedFiles 0
      // + 1, IncludedSize 300 and MarksBelow true.
      const bool take = Type == fctMarkResults
                            ? Source.HasResults
                            : Source.Included == TFSIncluded::Included && !Source.HasResults;
      const int64_t size = Source.IsFile() ? static_cast<TFSFile&>(Source).FileSize : kFolderItemSize;
      Mark = take ? TFSMark::Marked : TFSMark::Clear;
      Included = take ? TFSIncluded::Included : TFSIncluded::NotIncluded;
      IncludedFiles = take ? 1 : 0;
      IncludedSize = take ? size : 0;
      ClearOwnMasks();
      noResults();
      MarksBelow = Mark != TFSMark::Clear;
      for (auto& f : Folders) AddTotals(*f);
      for (auto& f : Files) AddTotals(*f);
      break;
    }
  }
}

void TFSFolder::MergeFrom(TFSFolder& Source, TFSCopyType Type) {
  const bool isRoot = Root == this;
  // The root call locks both trees, the source for reading and this one for writing; the recursive
  // calls run under those holds.
  TOptionalLock sourceLock(isRoot ? Source.SubtreeLock() : nullptr, false, false);
  TOptionalLock ownLock(isRoot ? SubtreeLock() : nullptr, true, false);
  const bool watch = Selection->WatchForChanges();
  // Completeness is taken over only while changes are watched. It also decides below whether nodes
  // missing from the source are deleted or merely reset.
  ListingComplete = Source.ListingComplete && watch;
  if (ListingComplete) StartWatching();
  // Steps through two sorted lists at once. Own a, c and theirs b, c: a sorts before b and is
  // erased (complete listing) or reset and kept, b is copied in at i, and c is merged with c.
  auto merge = [&](TNodeList& Own, TNodeList& Theirs) {
    size_t i = 0;
    for (size_t j = 0; j < Theirs.size(); ++j) {
      TFSFolder& theirs = *Theirs[j];
      // Children of this tree that sort before the source's child exist
      // only here.
      while (i < Own.size() && CompareLogical(Own[i]->Name, theirs.Name) < 0) {
        if (ListingComplete) {
          Own.erase(Own.begin() + i);
        } else {
          Own[i]->ResetAll();
          ++i;
        }
      }
      if (i < Own.size() && Own[i]->Name == theirs.Name) {
        Own[i]->MergeFrom(theirs, Type);
        ++i;
      } else if (auto c = theirs.CopyNode(this, Type, watch)) {
        Own.insert(Own.begin() + i, std::move(c));
        ++i;
      }
    }
    // Nodes left after the source's last child exist only here and are treated like those skipped
    // above.
    while (i < Own.size()) {
      if (ListingComplete) {
        Own.erase(Own.begin() + i);
      } else {
        Own[i]->ResetAll();
        ++i;
      }
    }
  };
  merge(Folders, Source.Folders);
  merge(Files, Source.Files);
  // The merge brings marks and states; this tree's results stay.
  TResultsFile* sourceResults = SourceResults;
  TResultsFile* targetResults = TargetResults;
  const bool hasResults = HasResults;
  const int32_t resultFiles = ResultFiles, resultMatches = ResultMatches;
  CopyState(Source, Type);
  SourceResults = sourceResults;
  TargetResults = targetResults;
  // CopyState may have cut the link back from these results through DetachResults, so it is set
  // again along with the pointers.
  if (SourceResults) SourceResults->FileNode = this;
  if (TargetResults) TargetResults->FileNode = this;
  HasResults = hasResults;
  ResultFiles = resultFiles;
  ResultMatches = resultMatches;
  // CopyState wrote the source's value; it is rebuilt from the results this tree kept and from the
  // merged children.
  ResultsBelow = HasResults || SourceResults || TargetResults;
  for (auto* list : {&Folders, &Files})
    for (auto& c : *list) ResultsBelow = ResultsBelow || c->ResultsBelow;
}

int32_t TFSFolder::CompareNodes(const TFSFolder* A, const TFSFolder* B) {
  if (A == B) return 0;
  auto siblings = [](const TFSFolder* X, const TFSFolder* Y) -> int32_t {
    // Files come before folders, the same order in which FirstIncludedFile walks them.
    if (X->IsFileEntry() != Y->IsFileEntry()) return X->IsFileEntry() ? -1 : 1;
    return CompareLogical(X->Name, Y->Name);
  };
  if (A->Parent && A->Parent == B->Parent) return siblings(A, B);
  if (A->Root && A->Root == B->Root) {
    // Chains from the root down, of any depth.
    auto chain = [](const TFSFolder* X) {
      std::vector<const TFSFolder*> c;
      for (; X && X != X->Root; X = X->Parent) c.push_back(X);
      std::reverse(c.begin(), c.end());
      return c;
    };
    const auto ca = chain(A), cb = chain(B);
    size_t i = 0;
    while (i < ca.size() && i < cb.size() && ca[i] == cb[i]) ++i;
    // The first difference decides: for "a.txt" and "sub/x" it lies between "a.txt" and "sub", and
    // the file comes first.
    if (i < ca.size() && i < cb.size()) return siblings(ca[i], cb[i]);
    // One chain is the start of the other, so the shorter one is the ancestor and comes first.
    return ca.size() < cb.size() ? -1 : (ca.size() > cb.size() ? 1 : 0);
  }
  const TFSDriveBase* ra = A->Root;
  const TFSDriveBase* rb = B->Root;
  // Nodes below a root come before those without one; two nodes without a root compare as equal.
  if (!ra || !rb) return ra ? -1 : (rb ? 1 : 0);
  const bool sa = ra->Parent != nullptr, sb = rb->Parent != nullptr;
  // Drives without a parent come before shares of a server. Shares of different servers are
  // ordered by server name.
  if (sa != sb) return sa ? 1 : -1;
  if (!sa) return CompareLogical(ra->Name, rb->Name);
  if (ra->Parent == rb->Parent) return CompareLogical(ra->Name, rb->Name);
  return CompareLogical(ra->Parent->Name, rb->Parent->Name);
}

TFSFolder* TFSFolder::FirstIncludedFile(bool AlreadyLocked) {
  // The stored total prunes the walk: a subtree that counts nothing is not entered.
  if (IncludedFiles == 0) return nullptr;
  // An archive is returned as a whole; its entries are not walked here.
  if (Included == TFSIncluded::Included || IsArchive()) return this;
  TOptionalLock lock(SubtreeLock(), false, AlreadyLocked);
  for (auto& f : Files)
    if (TFSFolder* hit = f->FirstIncludedFile(true)) return hit;
  for (auto& f : Folders)
    if (TFSFolder* hit = f->FirstIncludedFile(true)) return hit;
  return nullptr;
}

TFSFolder* TFSFolder::NextIncludedFile(bool AlreadyLocked) {
  TOptionalLock lock(SubtreeLock(), false, AlreadyLocked);
  auto firstAfter = [](TNodeList& List, const TFSFolder* After) -> TFSFolder* {
    size_t i = 0;
    // A child that is not in the list gets the list's size as index, so the search from there
    // finds nothing.
    if (After) i = IndexOfChild(List, After) + 1;
    for (; i < List.size(); ++i)
      if (TFSFolder* hit = List[i]->FirstIncludedFile(true)) return hit;
    return nullptr;
  };
  // A root ends the walk, so it does not pass from one drive to the next.
  if (!Parent || Root == this) return nullptr;
  TFSFolder* hit = nullptr;
  if (IsFileEntry()) {
    hit = firstAfter(Parent->Files, this);
    // After the last file of a folder come its subfolders, searched from the first.
    if (!hit) hit = firstAfter(Parent->Folders, nullptr);
  } else {
    hit = firstAfter(Parent->Folders, this);
  }
  // Climbs until something is found, trying the folders after the one just left. Files of the
  // upper folders are not tried again, as they come before folders.
  for (TFSFolder* current = Parent; !hit && current && current != current->Root && current->Parent;
       current = current->Parent)
    hit = firstAfter(current->Parent->Folders, current);
  return hit;
}

int32_t TFSFolder::NextIncludedFiles(TFSFolder** Files, int32_t Max, int64_t Bytes, bool AlreadyLocked) {
  TOptionalLock lock(SubtreeLock(), false, AlreadyLocked);
  int32_t count = 0;
  int64_t bytes = 0;
  TFSFolder* current = this;
  size_t index = 0;  // current's place in its folder's files, when known
  bool placed = false;
  // The limit is checked before taking, so the last file may pass it: with Bytes 100 and files of
  // 60 each, two are taken. Files must have room for Max pointers.
  while (count < Max && bytes < Bytes) {
    TFSFolder* next = nullptr;
    if (current->IsFileEntry() && current->Parent && current->Root != current) {
      const TNodeList& siblings = current->Parent->Files;
      // A remembered index is used only if it still holds current; otherwise the place is looked
      // up.
      if (!placed || index >= siblings.size() || siblings[index].get() != current)
        index = IndexOfChild(siblings, current);
      placed = false;
      for (size_t i = index + 1; i < siblings.size(); ++i)
        if ((next = siblings[i]->FirstIncludedFile(true)) != nullptr) {
          // The index stands for next only if the sibling itself was returned, not a node below
          // it.
          placed = next == siblings[i].get();
          index = i;
          break;
        }
    }
    // Past the folder's files (or from a folder): the walk of NextIncludedFile.
    if (!next) next = current->NextIncludedFile(true);
    if (!next) break;
    Files[count++] = next;
    // A negative size counts as 0 and nodes that are not files add nothing; Max still bounds them.
    if (const TFSFile* file = AsFile(next)) bytes += std::max<int64_t>(file->FileSize, 0);
    current = next;
  }
  return count;
}

void TFSFolder::CountResults(bool Recursive) {
  ResultFiles = 0;
  ResultMatches = 0;
  auto count = [&](TNodeList& List) {
    for (auto& c : List) {
      if (Recursive) c->CountResults(true);
      // A node's counts cover what is below it, not itself; its parent adds it. A subfolder with 2
      // files and 7 matches beside a file with 3 matches gives 3 and 10. Without Recursive the
      // children's counts must already be right.
      ResultFiles += c->ResultFiles;
      ResultMatches += c->ResultMatches;
      if (c->HasResults) {
        ResultFiles += 1;
        if (c->SourceResults) ResultMatches += c->SourceResults->GetResultCount();
      }
    }
  };
  count(Folders);
  count(Files);
}

void TFSFolder::ExcludeSubtree() {
  // Marks stay, so a later forced update classifies these nodes anew. The totals of the folders
  // above are not adjusted here.
  Included = TFSIncluded::Excluded;
  IncludedFiles = 0;
  IncludedSize = 0;
  for (auto& f : Folders) f->ExcludeSubtree();
  for (auto& f : Files) f->ExcludeSubtree();
}

void TFSFolder::SetDateRecursive(TDateTime Date) {
  for (auto& f : Files) {
    // Relies on every node in Files being a TFSFile. The call after it reaches entries held below
    // a file node, such as an archive's.
    static_cast<TFSFile&>(*f).FileDate = Date;
    f->SetDateRecursive(Date);
  }
  for (auto& f : Folders) f->SetDateRecursive(Date);
}

TFSFolder* TFSFolder::FindOrAddChild(const std::u16string& Component, bool Last, bool AllowFolder,
                                     bool OnlyExisting, bool Create, bool& Created) {
  Created = false;
  int32_t index = 0;
  if (TFSFolder* folder = FindChild(Component, Folders, index)) {
    if (!(Last && !AllowFolder)) return folder;
    // The name is wanted as a file. A folder on disk rules that out, but one known only as a
    // missing node lets the search go on among the files.
    if (folder->Exists) return nullptr;
  }
  TFSFolder* file = FindChild(Component, Files, index);
  // A file cannot have further path components below it.
  if (file) return Last ? file : nullptr;
  if (!Create) return nullptr;
  const std::u16string path = GetFullPath(true) + Component;
  // Below a folder that does not exist nothing can exist, so the disk is not asked.
  const TDiskEntry disk = Exists ? DiskEntryAt(path) : deAbsent;
  if (OnlyExisting && disk == deAbsent) return nullptr;
  // The disk decides the kind if it can. For an absent path "a/b.txt" without AllowFolder, "a"
  // becomes a folder and "b.txt" a file.
  const bool makeFile = disk == deFile || (disk == deAbsent && Last && !AllowFolder);
  // The hidden filter applies when existing entries are looked for; a path asked for regardless of
  // the disk is not filtered.
  if (OnlyExisting && (makeFile ? Selection->IsHiddenFile(path, Component) : Selection->IsHiddenFolder(path, Component)))
    return nullptr;
  std::unique_ptr<TFSFolder> node =
      makeFile ? std::unique_ptr<TFSFolder>(std::make_unique<TFSFile>(this, Selection))
               : std::make_unique<TFSFolder>(this, Selection);
  node->Name = Component;
  node->Exists = disk != deAbsent;
  Created = true;
  return InsertSorted(std::move(node));
}

TFSFolder* TFSFolder::FindOrAddPath(std::u16string_view Path, bool AllowFolder, bool OnlyExisting, bool Create,
                                    bool ScanNew, bool RefreshLast, bool AlreadyLocked) {
  // Creating nodes changes the lists and needs the write lock; a plain lookup reads.
  TOptionalLock lock(SubtreeLock(), Create, AlreadyLocked);
  const char16_t sep = Separator();
  TFSFolder* node = this;
  while (true) {
    const size_t cut = Path.find(sep);
    const std::u16string component(Path.substr(0, cut));
    // An empty path means this node itself. In "sub/" the rest after the separator is empty, so
    // "sub" already counts as the last component.
    if (component.empty()) return node;
    const std::u16string_view rest = cut == std::u16string_view::npos ? std::u16string_view() : Path.substr(cut + 1);
    const bool last = rest.empty();
    // Lists the folder before the last lookup if the name is unknown and the listing may be out of
    // date, so that a new entry on disk is found.
    if (last && RefreshLast && !node->ListingComplete && node->Exists) {
      int32_t index = 0;
      if (!FindChild(component, node->Folders, index) && !FindChild(component, node->Files, index))
        node->Refresh(false, true);
    }
    bool created = false;
    TFSFolder* child = node->FindOrAddChild(component, last, AllowFolder, OnlyExisting, Create, created);
    if (!child) return nullptr;
    // A container is refused as the end of the path unless folders are allowed.
    if (last) return child->IsContainer() && !AllowFolder ? nullptr : child;
    if (!child->IsContainer()) return nullptr;
    if (created && ScanNew && child->Exists) {
      child->Refresh(false, true);
      // The new folder has just been listed; listing it again for the last component would be
      // wasted.
      RefreshLast = false;
    }
    node = child;
    Path = rest;
  }
}

// --- TFSFile --------------------------------------------------------------

std::unique_ptr<TFSFolder> TFSFile::Clone(TFSFolder* NewParent) const {
  auto clone = std::make_unique<TFSFile>(NewParent, NewParent ? NewParent->Selection : Selection);
  clone->Name = Name;
  clone->Exists = Exists;
  // The size and date filters in ClassifyUnder read these, so a copied file needs them to be
  // classified like its source.
  clone->FileDate = FileDate;
  clone->FileSize = FileSize;
  return clone;
}

std::u16string TFSFile::GetFullPath(bool) const {
  std::u16string path;
  // The trailing separator is never added: a file's path ends with its name.
  if (PathBelowRoot(false, path)) return path;
  if (Parent) path = Parent->GetFullPath(true);
  path += Name;
  return path;
}

// Known is false, so the governing node is looked up. A null with Known true would mean that
// nothing governs the file.
void TFSFile::Classify() { ClassifyUnder(nullptr, false); }

void TFSFile::ClassifyUnder(TFSFolder* Governing, bool Known) {
  TBrontavelFileSelection& sel = *Selection;
  if (!sel.IncludeFiles() || !Exists || Mark == TFSMark::Unmarked || (sel.OnlyResults() && !HasResults)) {
    Included = TFSIncluded::NotIncluded;
    return;
  }
  // An explicitly marked file skips the size, date and mask tests below, but not the conditions
  // above.
  if (IsMarked()) {
    Included = TFSIncluded::Included;
    return;
  }
  if (!sel.PassesSize(FileSize) || !sel.PassesDate(FileDate)) {
    Included = TFSIncluded::NotIncluded;
    return;
  }
  TFSFolder* g = Known    ? Governing
                 : Parent ? Parent->GetGoverningNode(false, true, sel.SelectionWideMasks())
                          : nullptr;
  // No marked folder reaches this file, so it is not part of the selection.
  if (!g) {
    Included = TFSIncluded::NotIncluded;
    return;
  }
  TFSFolder* holder = sel.SelectionWideMasks() && g->Root ? g->Root : g;
  Included = holder->MatchFile(*this);
}

void TFSFile::UpdateTotals(bool Propagate, bool, bool AlreadyLocked) {
  {
    TOptionalLock lock(SubtreeLock(), true, AlreadyLocked || !SubtreeLock());
    UpdateTotalsUnder(nullptr, false);
  }
  // The parent is not forced: it recomputes its files and adds the stored totals of its
  // subfolders.
  if (Propagate && Parent) Parent->UpdateTotals(true, false, AlreadyLocked && Parent->Root == Root);
}

// A file's totals are its own: classified (under Governing when Known,
// else under the node looked up), no children, no masks of its own.
void TFSFile::UpdateTotalsUnder(TFSFolder* Governing, bool Known) {
  MarksBelow = Mark != TFSMark::Clear;
  ResultsBelow = SourceResults || TargetResults;
  ClassifyUnder(Governing, Known);
  const bool item = Included == TFSIncluded::Included;
  IncludedFiles = item ? 1 : 0;
  IncludedSize = item ? FileSize : 0;
  Folders.clear();
  Files.clear();
  ClearOwnMasks();
}

void TFSFile::SetDate(TDateTime Date, int64_t Size) {
  FileDate = Date;
  // An archive passes the date on to its entries and keeps its FileSize. Included and IncludedSize
  // are not recomputed here, so the caller must update the totals.
  if (IsArchive()) SetDateRecursive(Date);
  else FileSize = Size;
}

}  // namespace vtq
