#pragma once
// The root of the forum client's data and its local store "Forum.dat": the
// groups with everything below them, unsent drafts and the content of
// unsent attachments included, kept between runs as one zlib stream (level
// 1) of the binary field form: a version byte (2; files of version 1 are
// read too), then the groups.
//
// One program instance at a time holds the store: Open takes a non-blocking
// advisory lock (flock) on "Forum.dat.lock" beside it, which Save and the
// destructor let go. Save writes a new file beside the store and renames it
// over the old one; a store that cannot be read is moved aside to
// "Forum.dat.bad" rather than emptied.
#include <cstdint>
#include <memory>
#include <string>

#include "forum/forum_client_data.h"
#include "forum/forum_store_data.h"

namespace vtq {

inline constexpr char16_t kForumStoreFileName[] = u"Forum.dat";

// The group that the client drops from every store it loads.
inline constexpr int32_t kForumDroppedGroup = 700;

class TForumDataBase : public TForumStoreData {
 public:
  // The store lies in the application-data folder plus `storeFolder`
  // ("\" or "/" between names; the folder is made), or in the settings
  // folder when `storeFolder` is empty. Nothing is opened.
  explicit TForumDataBase(const std::u16string& storeFolder);
  // Frees the groups and lets go of the store without saving.
  ~TForumDataBase() override;
  TForumDataBase(const TForumDataBase&) = delete;
  TForumDataBase& operator=(const TForumDataBase&) = delete;
  std::u16string ClassName() const override { return u"TForumDataBase"; }

  // True when the store is (or already was) held by this object; false when
  // another holds it or it cannot be made. A new store, or one of 4 bytes or
  // less, counts as empty and is loaded at once.
  bool Open();
  // Reads the groups from the held store. Damaged compressed data raises
  // (no groups, not loaded, the file untouched); content that does not parse
  // or a version other than 1 and 2 moves the file aside and leaves no groups.
  void Load();
  // Writes the groups to the store, lets it go and drops the groups. A
  // failure to write raises and keeps everything as it was.
  void Save();
  // Merges a group listing: groups it does not name become "h".
  void ReadGroups(TForumData& reply);
  // Prepares every group for a new series of listings (last to first).
  void PrepareGroupsForListing();
  // The refresh: PrepareGroupsForListing as writer of ForumDataLock, then
  // the list threads that exist are woken.
  void PrepareListingAll();

  TForumClientGroup* FindGroup(int32_t number) const;
  TForumClientGroup* GetGroup(int32_t index) const { return Groups->at(index).get(); }
  int32_t GroupCount() const { return Groups ? static_cast<int32_t>(Groups->size()) : 0; }

  std::u16string FileName;
  bool Opened = false;
  bool Loaded = false;
  // Ordered by number, lowest first; nullptr while no store is held.
  std::unique_ptr<TForumItems<TForumClientGroup>> Groups;

  // The largest uncompressed store Load accepts.
  static constexpr int64_t kMaxStoreSize = int64_t{1} << 30;

 private:
  void Close();
  void SetAside();
  int lock_fd_ = -1;
};

}  // namespace vtq
