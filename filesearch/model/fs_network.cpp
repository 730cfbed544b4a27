// The network node and its servers. Network paths have no file system on
// Linux (network mounts are drives); the nodes exist for stored selections
// and for the provider's existence test.
#include "filesearch/model/file_selection.h"
#include "filesearch/model/fs_tree.h"
#include "filesearch/model/messages.h"
#include "platform/drives.h"

namespace vtq {

namespace {

// Holds a read or a write lock for a scope, or nothing with Skip or a null lock. Release clears
// the pointer, so the destructor does not end the same lock twice.
class TSelectionLock {
 public:
  TSelectionLock(TtdReadWriteSync* Sync, bool Write, bool Skip) : sync_(Skip ? nullptr : Sync), write_(Write) {
    if (!sync_) return;
    if (write_) sync_->StartWrite();
    else sync_->StartRead();
  }
  ~TSelectionLock() { Release(); }
  TSelectionLock(const TSelectionLock&) = delete;
  TSelectionLock& operator=(const TSelectionLock&) = delete;
  void Release() {
    if (!sync_) return;
    if (write_) sync_->EndWrite();
    else sync_->EndRead();
    sync_ = nullptr;
  }

 private:
  TtdReadWriteSync* sync_;
  bool write_;
};

}  // namespace

// Passes the call to the children and changes nothing on this node.
void TFSSuperNode::InvalidateListings(bool Invalidate) {
  for (auto& f : Folders) f->InvalidateListings(Invalidate);
}

TFSIncluded TFSSuperNode::MatchFile(const TFSFolder& Node) {
  std::lock_guard<std::mutex> lock(masks_lock_);
  // A node without file masks answers NotIncluded instead of asking the general matching. The
  // mutex covers the test and the match together.
  if (!IncludeFileMasks && !ExcludeFileMasks) return TFSIncluded::NotIncluded;
  return TFSFolder::MatchFile(Node);
}

TFSIncluded TFSSuperNode::MatchFolder(const TFSFolder& Node) {
  std::lock_guard<std::mutex> lock(masks_lock_);
  if (!IncludeFolderMasks && !ExcludeFolderMasks) return TFSIncluded::NotIncluded;
  return TFSFolder::MatchFolder(Node);
}

void TFSSuperNode::Classify() {
  // Becomes Recurse at most, so the node leads to what lies below but is not an item of the search
  // itself.
  Included = GetGoverningNode(true, false, false) ? TFSIncluded::Recurse : TFSIncluded::NotIncluded;
}

void TFSSuperNode::ResetMasks(bool Recursive, bool AlreadyLocked) {
  ClearOwnMasks();
  if (Recursive)
    for (auto& f : Folders) f->ResetMasks(true, AlreadyLocked && f->Root == Root);
}

void TFSSuperNode::MarkResults() {
  Mark = TFSMark::Clear;
  for (auto& f : Folders) f->MarkResults();
}

void TFSSuperNode::UnmarkResults() {
  Mark = TFSMark::Clear;
  for (auto& f : Folders) f->UnmarkResults();
}

TFSNetwork::TFSNetwork(TBrontavelFileSelection* Selection_) : TFSSuperNode(nullptr, Selection_) {
  Name = msg::kNetworkNodeName;
  Exists = true;
}

// Takes the server from the path, finds or adds its node and hands the rest to it. For
// "\\srv\docs\a" the cut is at 5, the server is "\\srv" with its backslashes, and the rest is
// "docs\a". A path without a separator after the server, or with an empty server name, gives null.
TFSFolder* TFSNetwork::FindOrAddPath(std::u16string_view Path, bool AllowFolder, bool OnlyExisting, bool Create,
                                     bool ScanNew, bool RefreshLast, bool AlreadyLocked) {
  if (Path.size() < 3 || Path[0] != u'\\' || Path[1] != u'\\') return nullptr;
  const size_t cut = Path.find(u'\\', 2);
  if (cut == std::u16string_view::npos || cut == 2) return nullptr;
  const std::u16string server(Path.substr(0, cut));
  const std::u16string_view rest = Path.substr(cut + 1);
  const std::u16string share(rest.substr(0, rest.find(u'\\')));
  TSelectionLock lock(SubtreeLock(), Create, AlreadyLocked);
  int32_t index = 0;
  TFSFolder* node = FindChild(server, Folders, index);
  if (!node && Create) {
    // A server is tested through the share named in the path; without a share it counts as not
    // existing and is added only if OnlyExisting is false.
    const bool exists = !share.empty() && DriveProvider().RootExists(server + u'\\' + share);
    if (exists || !OnlyExisting) {
      auto made = std::make_unique<TFSNetServer>(this, Selection);
      made->Name = server;
      made->Exists = exists;
      // FindChild left in index the place for the new name, which keeps the list in order for
      // later lookups.
      node = Folders.insert(Folders.begin() + index, std::move(made))->get();
    }
  }
  // Let go before descending, because the server is called with AlreadyLocked false and takes its
  // lock itself.
  lock.Release();
  if (!node) return nullptr;
  return node->FindOrAddPath(rest, AllowFolder, OnlyExisting, Create, ScanNew, RefreshLast, false);
}

// Without Recursive only the totals are renewed. Otherwise missing servers are pruned, and the
// others are refreshed if they are not unmarked and either the network is marked or they have
// marks below.
void TFSNetwork::Refresh(bool Recursive, bool AlreadyLocked) {
  if (!Recursive) {
    UpdateTotals(false, false, AlreadyLocked);
    return;
  }
  TSelectionLock lock(SubtreeLock(), true, AlreadyLocked);
  for (size_t i = Folders.size(); i-- > 0;) {
    TFSFolder& server = *Folders[i];
    if (!server.Exists) server.Prune();
    else if (!server.IsUnmarked() && (IsMarked() || server.MarksBelow)) server.Refresh(true, true);
  }
  UpdateTotals(false, false, true);
}

std::unique_ptr<TFSFolder> TFSNetServer::Clone(TFSFolder* NewParent) const {
  auto clone = std::make_unique<TFSNetServer>(NewParent, NewParent ? NewParent->Selection : Selection);
  clone->Name = Name;
  clone->Exists = Exists;
  return clone;
}

TFSFolder* TFSNetServer::FindOrAddPath(std::u16string_view Path, bool AllowFolder, bool OnlyExisting, bool Create,
                                       bool ScanNew, bool RefreshLast, bool AlreadyLocked) {
  const size_t cut = Path.find(u'\\');
  // Without a separator cut is npos, so the whole path is the share and rest is empty.
  const std::u16string share(Path.substr(0, cut));
  const std::u16string_view rest = cut == std::u16string_view::npos ? std::u16string_view() : Path.substr(cut + 1);
  // An empty share, as in "\\srv\", means the server itself.
  if (share.empty()) return AllowFolder ? this : nullptr;
  TSelectionLock lock(SubtreeLock(), Create, AlreadyLocked);
  int32_t index = 0;
  TFSFolder* node = FindChild(share, Folders, index);
  bool refresh = false;
  if (!node && Create) {
    const bool exists = DriveProvider().RootExists(GetFullPath(true) + share);
    if (exists || !OnlyExisting) {
      auto made = std::make_unique<TFSDrive>(this, Selection);
      made->Name = share;
      made->Exists = exists;
      // Makes WatchFolder return at once for this drive; copies of the drive inherit the flag.
      made->Unwatchable = true;
      node = Folders.insert(Folders.begin() + index, std::move(made))->get();
      refresh = exists && ScanNew;
    }
  }
  lock.Release();
  if (!node) return nullptr;
  // Waits until the lock is released, since this call takes the lock itself. Only a share just
  // added that exists is read, and only with ScanNew.
  if (refresh) node->Refresh(false, false);
  if (rest.empty()) return AllowFolder ? node : nullptr;
  return node->FindOrAddPath(rest, AllowFolder, OnlyExisting, Create, ScanNew, RefreshLast, false);
}

// Ignores the recursion flag: shares are not listed from here, and only missing ones are pruned.
// The block ends the lock before the totals are updated, which are given the caller's own lock
// state.
void TFSNetServer::Refresh(bool, bool AlreadyLocked) {
  {
    TSelectionLock lock(SubtreeLock(), true, AlreadyLocked);
    for (auto& f : Folders)
      if (!f->Exists) f->Prune();
  }
  UpdateTotals(false, false, AlreadyLocked);
}

}  // namespace vtq
