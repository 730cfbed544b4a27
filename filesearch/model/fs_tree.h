#pragma once
// The file-system tree of a file selection: a checkable tree that mirrors the
// disk where the user's marks reach. One root per drive (TFSDrive, named by
// its mount path), below it folders (TFSFolder) and files (TFSFile). The
// user's choice is a node's Mark; Classify turns marks, masks and the
// selection's filters into Included, and UpdateTotals into the counts. The
// tree is also the engine's work list (FirstIncludedFile, NextIncludedFile).
//
// Paths use "/" below a drive. Linux names differ by case, so "a.txt" and
// "A.txt" are two nodes: children are sorted by CompareLogical, whose
// ordinal tie-break keeps the order total, and lookups are exact.
//
// Locking: each drive has its own TtdReadWriteSync when the selection has a
// lock. An operation on a drive's subtree takes it (write for changes, read
// for lookups and walks) unless its caller passes AlreadyLocked; recursive
// calls pass it. The selection's lock comes before a drive's.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "filesearch/model/read_write_sync.h"
#include "filesearch/model/vocabularies.h"
#include "pattern/file_masks.h"
#include "platform/file_state.h"
#include "platform/persistent.h"

namespace vtq {

class TBrontavelFileSelection;
class TFSDrive;
class TFSDriveBase;
class TFSFile;
class TFolderChangeWatcher;
class TKVXMLReader;
class TKVXMLWriter;
class TResultsFile;

// What a copy of a tree carries (CopyNode, MergeFrom).
enum TFSCopyType : uint8_t {
  fctAll = 0,             // marks, states and results
  fctMoveResults = 1,     // as fctAll; the results point to the copy afterwards
  fctMarks = 2,           // marks and states, no results
  fctResults = 3,         // results and states, no marks
  fctMarkResults = 4,     // marked and included where the source has results
  fctMarkUnsearched = 5,  // marked and included where the source was included without results
};

// A folder, and the base of every node.
class TFSFolder : public TObject {
 public:
  using TNodeList = std::vector<std::unique_ptr<TFSFolder>>;

  TFSFolder(TFSFolder* Parent, TBrontavelFileSelection* Selection);
  ~TFSFolder() override;
  TFSFolder(const TFSFolder&) = delete;
  TFSFolder& operator=(const TFSFolder&) = delete;
  std::u16string ClassName() const override { return u"TFSFolder"; }

  TBrontavelFileSelection* Selection = nullptr;  // not owned
  TFSDriveBase* Root = nullptr;                  // not owned; a drive is its own root
  TFSFolder* Parent = nullptr;                   // not owned
  std::u16string Name;
  bool Exists = false;
  bool MarksBelow = false;
  bool ResultsBelow = false;
  TFSIncluded Included = TFSIncluded::NotIncluded;
  int32_t IncludedFiles = 0;
  int32_t ResultFiles = 0;
  int32_t ResultMatches = 0;
  int64_t IncludedSize = 0;
  std::u16string IncludeMasks, ExcludeMasks, IncludeMasksFolders, ExcludeMasksFolders;
  bool RegexMasks = false;
  TResultsFile* SourceResults = nullptr;  // not owned; points back to this node
  TResultsFile* TargetResults = nullptr;  // not owned; points back to this node
  std::unique_ptr<TFileMasks> IncludeFileMasks, ExcludeFileMasks, IncludeFolderMasks, ExcludeFolderMasks;
  TNodeList Folders;  // sorted by CompareLogical of Name
  TNodeList Files;    // sorted likewise
  bool ListingComplete = false;
  bool HasResults = false;
  TFSMark Mark = TFSMark::Clear;

  // --- Virtual operations ---
  virtual void LoadFromXML(TKVXMLReader& Reader, const std::u16string& Version);
  virtual void SaveToXML(TKVXMLWriter& Writer, int Mode);
  virtual std::u16string GetTypeTag() const { return u"FSFolder"; }
  virtual void StartWatching();
  virtual void InvalidateListings(bool Invalidate);
  virtual std::unique_ptr<TFSFolder> Clone(TFSFolder* NewParent) const;
  // 2 excluded, 1 included, 0 not by this node's file masks.
  virtual TFSIncluded MatchFile(const TFSFolder& Node);
  virtual TFSIncluded MatchFolder(const TFSFolder& Node);
  virtual void ResetAll();
  virtual void ClearResults();
  // Lists the folder; the system's message when it could not be read (a
  // folder that no longer exists is not a failure), else empty.
  virtual std::u16string Scan(bool Selective, bool OwnWanted, bool SubfoldersWanted);
  virtual void MarkResults();
  virtual void UnmarkResults();
  virtual void Classify();
  virtual void ResetMasks(bool Recursive, bool AlreadyLocked);
  virtual void ClearMarks(bool Marked, bool Unmarked, bool AlreadyLocked);
  virtual void Refresh(bool Recursive, bool AlreadyLocked);
  // The node of Path below this node ("/"-separated, a trailing "/" allowed).
  virtual TFSFolder* FindOrAddPath(std::u16string_view Path, bool AllowFolder, bool OnlyExisting, bool Create,
                                   bool ScanNew, bool RefreshLast, bool AlreadyLocked);
  virtual std::u16string GetFullPath(bool TrailingSeparator) const;
  virtual bool IsArchive() const { return false; }
  virtual bool IsFile() const { return false; }
  // The node as a drive, or nil (cheaper than asking the node's type).
  virtual const TFSDrive* AsDrive() const { return nullptr; }
  virtual bool IsSearchItem() const { return false; }
  virtual bool IsFileEntry() const { return false; }
  virtual bool IsContainer() const { return true; }
  virtual bool IsFolder() const { return true; }
  virtual TFSFolder* GetGoverningNode(bool FromBelow, bool RequireIncluded, bool SelectionMasks);
  virtual void UpdateTotals(bool Propagate, bool Force, bool AlreadyLocked);
  virtual void WriteXMLTree(TKVXMLWriter& Writer, int Mode);

  // --- Plain operations ---
  bool IsAncestorOf(const TFSFolder* Node) const;
  bool IsMarked() const { return Mark == TFSMark::Marked || Mark == TFSMark::Recurse; }
  bool IsUnmarked() const { return Mark == TFSMark::Unmarked; }
  // The separator of paths below this node's root.
  char16_t Separator() const;
  std::u16string GetRelativePath(const TFSFolder* Ancestor, bool TrailingSeparator) const;
  // The node named Name in List and its index, or nil and the index at which
  // Name would be inserted.
  static TFSFolder* FindChild(const std::u16string& Name, const TNodeList& List, int32_t& Index);
  TFSFolder* AddFolder(std::unique_ptr<TFSFolder> Node);
  TFSFolder* AddFile(std::unique_ptr<TFSFolder> Node);
  // Inserts at the sorted place; the node must not be there yet.
  TFSFolder* InsertSorted(std::unique_ptr<TFSFolder> Node);
  int32_t GetFolderCount() const { return static_cast<int32_t>(Folders.size()); }
  int32_t GetFileCount() const { return static_cast<int32_t>(Files.size()); }
  TFSFolder* GetFolders(int32_t I) const { return Folders[I].get(); }
  TFSFolder* GetFiles(int32_t I) const { return Files[I].get(); }
  void SetMasks(const std::u16string& IncludeFiles, const std::u16string& ExcludeFiles,
                const std::u16string& IncludeFolders, const std::u16string& ExcludeFolders, bool Regex,
                bool DropEmpty, bool AlreadyLocked);
  void ClearOwnMasks();
  // Keeps the children with marks below as missing nodes, drops the rest.
  void Prune();
  // A file of this folder deleted from the disk: dropped from the tree (kept
  // as a missing node when it carries a mark), the totals updated.
  void RemoveGoneFile(TFSFolder* File);
  std::unique_ptr<TFSFolder> CopyNode(TFSFolder* NewParent, TFSCopyType Type, bool Force);
  void CopyChildren(TFSFolder& Clone, TFSCopyType Type, bool Force);
  bool ShouldCopy(TFSCopyType Type) const;
  // This node takes over Source's state as Type says.
  void CopyState(TFSFolder& Source, TFSCopyType Type);
  void AddTotals(const TFSFolder& Child);
  void MergeFrom(TFSFolder& Source, TFSCopyType Type);
  // Tree order: negative when A comes first.
  static int32_t CompareNodes(const TFSFolder* A, const TFSFolder* B);
  TFSFolder* FirstIncludedFile(bool AlreadyLocked);
  TFSFolder* NextIncludedFile(bool AlreadyLocked);
  // The included files that follow this node, as NextIncludedFile called on
  // each in turn gives them, into Files: at most Max, and no more once those
  // taken are listed with Bytes bytes or more. One hold of the lock for all;
  // the files after one in its folder are read on from its place (not found
  // again by name each). The count taken.
  int32_t NextIncludedFiles(TFSFolder** Files, int32_t Max, int64_t Bytes, bool AlreadyLocked);
  void CountResults(bool Recursive);
  void ExcludeSubtree();
  void SetDateRecursive(TDateTime Date);
  // One child's step of a refresh.
  void RefreshChild(TFSFolder& Child, bool Recursive, bool OwnWanted, bool SubfoldersWanted);
  // The lock of this node's subtree: the root's, or the selection's for a
  // node without a root; nil without locks.
  TtdReadWriteSync* SubtreeLock() const;

 protected:
  void DetachResults();
  // The full path of a node below a drive (the root's path, then the names
  // down to this node) made in one string; false for a root and for a node
  // outside a drive, whose path its own GetFullPath makes.
  bool PathBelowRoot(bool TrailingSeparator, std::u16string& Path) const;
  TFSFolder* FindOrAddChild(const std::u16string& Name, bool Last, bool AllowFolder, bool OnlyExisting, bool Create,
                            bool& Created);
  bool MatchWith(TFileMasks* Masks, const TFSFolder& Node);
  void UpdateTotalsLocked(bool Force);
};

class TFSFile : public TFSFolder {
 public:
  using TFSFolder::TFSFolder;
  std::u16string ClassName() const override { return u"TFSFile"; }
  TDateTime FileDate = 0;
  int64_t FileSize = 0;

  void LoadFromXML(TKVXMLReader& Reader, const std::u16string& Version) override;
  void SaveToXML(TKVXMLWriter& Writer, int Mode) override;
  std::u16string GetTypeTag() const override { return u"FSFile"; }
  std::unique_ptr<TFSFolder> Clone(TFSFolder* NewParent) const override;
  void Classify() override;
  void Refresh(bool, bool) override {}
  std::u16string GetFullPath(bool TrailingSeparator) const override;
  bool IsFile() const override { return true; }
  bool IsSearchItem() const override { return true; }
  bool IsFileEntry() const override { return true; }
  bool IsContainer() const override { return false; }
  bool IsFolder() const override { return false; }
  void UpdateTotals(bool Propagate, bool Force, bool AlreadyLocked) override;
  // UpdateTotals(false, true, true) by a folder that knows the node that
  // governs its files (its GetGoverningNode(false, true, selection-wide
  // masks)): asked once for all of them. (Known false: looked up here.)
  void UpdateTotalsUnder(TFSFolder* Governing, bool Known = true);
  void SetDate(TDateTime Date, int64_t Size);

 private:
  void ClassifyUnder(TFSFolder* Governing, bool Known);
};

// The node as a file, or nil: only a file answers IsFile (cheaper, once per
// file searched, than asking the node's type).
inline TFSFile* AsFile(TFSFolder* Node) {
  return Node != nullptr && Node->IsFile() ? static_cast<TFSFile*>(Node) : nullptr;
}
inline const TFSFile* AsFile(const TFSFolder* Node) {
  return Node != nullptr && Node->IsFile() ? static_cast<const TFSFile*>(Node) : nullptr;
}

// The root of one lockable subtree.
class TFSDriveBase : public TFSFolder {
 public:
  TFSDriveBase(TFSFolder* Parent, TBrontavelFileSelection* Selection);
  std::function<bool()> AbortCheck;  // set by a globbing thread for its refresh
  std::unique_ptr<TtdReadWriteSync> Lock;
  bool Unwatchable = false;
  virtual bool IsRemote() const = 0;
  // Watches one folder of the drive, whose listing is complete.
  virtual void WatchFolder(TFSFolder&) {}
};

// A drive: a mount point, or a share of a server (below a TFSNetServer,
// paths below it separated by "\").
class TFSDrive : public TFSDriveBase {
 public:
  // A root of Selection's drive list, named by its mount path.
  static std::unique_ptr<TFSDrive> CreateRoot(TBrontavelFileSelection* Selection, const std::u16string& Name);
  TFSDrive(TFSFolder* Parent, TBrontavelFileSelection* Selection);
  ~TFSDrive() override;
  std::u16string ClassName() const override { return u"TFSDrive"; }
  const TFSDrive* AsDrive() const override { return this; }

  std::u16string Label;

  void StartWatching() override;
  void InvalidateListings(bool Invalidate) override;
  std::unique_ptr<TFSFolder> Clone(TFSFolder* NewParent) const override;
  void Classify() override;
  void ResetMasks(bool Recursive, bool AlreadyLocked) override;
  std::u16string GetFullPath(bool TrailingSeparator) const override;
  // Appends the full path of a root drive (no server above it) named Name,
  // with its trailing separator.
  static void AppendRootPath(const std::u16string& Name, std::u16string& Path);
  TFSFolder* GetGoverningNode(bool FromBelow, bool RequireIncluded, bool SelectionMasks) override;
  bool IsRemote() const override;
  // A copy of this drive for another selection, or nil when nothing of it is
  // copied.
  std::unique_ptr<TFSDrive> CopyDrive(TBrontavelFileSelection* Target, TFSCopyType Type, bool Force);
  // The first call starts the watcher. A folder that cannot be watched
  // makes the drive Unwatchable.
  void WatchFolder(TFSFolder& Folder) override;
  // The drive's watcher runs (tests).
  bool Watching() const { return watcher_ != nullptr; }

 private:
  void FolderChanged(const std::u16string& Path);
  void WatcherOverflow();
  std::unique_ptr<TFolderChangeWatcher> watcher_;
};

// A node that is not a folder on disk: the network and its servers. Their
// subtree lock is the selection's; their masks are tried under a mutex,
// because several globbing threads share them.
class TFSSuperNode : public TFSFolder {
 public:
  using TFSFolder::TFSFolder;
  void StartWatching() override {}
  void InvalidateListings(bool Invalidate) override;
  TFSIncluded MatchFile(const TFSFolder& Node) override;
  TFSIncluded MatchFolder(const TFSFolder& Node) override;
  void Classify() override;
  void ResetMasks(bool Recursive, bool AlreadyLocked) override;
  void MarkResults() override;
  void UnmarkResults() override;
  // The attributes, then the children as "server" (of the network) or
  // "drive" (of a server) elements.
  void WriteXMLTree(TKVXMLWriter& Writer, int Mode) override;

 private:
  std::mutex masks_lock_;
};

// The network of a selection: its children are servers ("\\server"), whose
// children are share drives. Paths below a share use "\\".
class TFSNetwork : public TFSSuperNode {
 public:
  explicit TFSNetwork(TBrontavelFileSelection* Selection);
  std::u16string ClassName() const override { return u"TFSNetwork"; }
  std::u16string GetFullPath(bool) const override { return {}; }
  // Path is a whole network path: "\\server\share" and optionally more.
  TFSFolder* FindOrAddPath(std::u16string_view Path, bool AllowFolder, bool OnlyExisting, bool Create, bool ScanNew,
                           bool RefreshLast, bool AlreadyLocked) override;
  void Refresh(bool Recursive, bool AlreadyLocked) override;
};

class TFSNetServer : public TFSSuperNode {
 public:
  using TFSSuperNode::TFSSuperNode;
  std::u16string ClassName() const override { return u"TFSNetServer"; }
  std::unique_ptr<TFSFolder> Clone(TFSFolder* NewParent) const override;
  // Path is "share" and optionally "\\" and more.
  TFSFolder* FindOrAddPath(std::u16string_view Path, bool AllowFolder, bool OnlyExisting, bool Create, bool ScanNew,
                           bool RefreshLast, bool AlreadyLocked) override;
  // Prunes the shares that no longer exist; their own threads refresh them.
  void Refresh(bool Recursive, bool AlreadyLocked) override;
};

// Names the recycle-bin and system folders that a listing of a drive's own
// folder leaves out (in any letter case).
bool IsDriveSystemFolderName(std::u16string_view Name);

}  // namespace vtq
