/*
 * Holds the forum store between Open and Save, and merges group listings into the tree in between.
 * The object is its own reader and writer: Load and Save share Buffer and Version, and each group
 * reads or writes itself through them. Open comes first, then Load unless Loaded is already set.
 * Save ends the cycle, so the next use starts again with Open.
 */
#include "forum/forum_database.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "filesearch/model/read_write_sync.h"
#include "forum/forum_globals.h"
#include "forum/forum_zlib.h"
#include "platform/files.h"
#include "platform/utf.h"
#include "settings/prefs_base.h"
#include "settings/shell.h"
#include "settings/system_folders.h"

namespace vtq {

namespace {

// A store of this many bytes or fewer holds nothing.
constexpr int64_t kEmptyStoreSize = 4;

// "A\B" becomes "A/B/" below the application-data folder; the closing slash lets the constructor
// append the file name directly.
std::u16string StoreFolderPath(const std::u16string& storeFolder) {
  if (storeFolder.empty()) return SettingsFolder();
  std::u16string folder = storeFolder;
  std::replace(folder.begin(), folder.end(), u'\\', u'/');
  folder = SystemFolders().AppData + folder;
  if (folder.back() != u'/') folder += u'/';
  ForceFolders(folder);
  return folder;
}

}  // namespace

TForumDataBase::TForumDataBase(const std::u16string& storeFolder)
    : FileName(StoreFolderPath(storeFolder) + kForumStoreFileName) {}

TForumDataBase::~TForumDataBase() {
  Groups.reset();
  Close();
}

void TForumDataBase::Close() {
  if (lock_fd_ >= 0) ::close(lock_fd_);  // closing lets go of the lock
  lock_fd_ = -1;
  Opened = false;
}

bool TForumDataBase::Open() {
  if (Opened) return true;
  const std::string lockName = Utf16ToUtf8(FileName) + ".lock";
  lock_fd_ = ::open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock_fd_ < 0) return false;
  // The lock sits on a file of its own because Save renames a new file over the store, and a lock
  // on the store would stay with the replaced one. LOCK_NB makes a second instance fail at once
  // instead of waiting.
  if (::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    Close();
    return false;
  }
  const std::string name = Utf16ToUtf8(FileName);
  struct stat state {};
  bool empty = true;
  if (::stat(name.c_str(), &state) == 0) {
    if (::access(name.c_str(), R_OK | W_OK) != 0 || !S_ISREG(state.st_mode)) {
      Close();
      return false;
    }
    empty = state.st_size <= kEmptyStoreSize;
  } else {
    // O_EXCL makes this fail if the file has appeared since the stat, so an unchecked file is
    // never taken for an empty store.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      Close();
      return false;
    }
    ::close(fd);
  }
  Loaded = false;
  if (empty) {
    Groups = std::make_unique<TForumItems<TForumClientGroup>>();
    Version = 2;
    Loaded = true;
  }
  Opened = true;
  return true;
}

void TForumDataBase::SetAside() { MoveFileReplacing(FileName, FileName + u".bad"); }

void TForumDataBase::Load() {
  Groups = std::make_unique<TForumItems<TForumClientGroup>>();
  Version = 2;
  Buffer.clear();
  ReadPosition = 0;
  {
    TFileStream file(FileName, fmOpenRead);
    const std::string compressed = ReadStreamToEnd(file);
    // Damaged compressed data is passed on: the file stays as it is.
    Buffer = ForumInflate(compressed, -1, kMaxStoreSize);
  }
  try {
    Version = ReadByte();
    if (Version == 1 || Version == 2) {
      Need(1);
      const int32_t count = ReadInteger();
      for (int32_t i = 0; i < count; ++i) {
        auto group = std::make_unique<TForumClientGroup>();
        group->ReadFrom(*this);
        Groups->push_back(std::move(group));
      }
    } else {
      SetAside();
    }
  } catch (const std::exception&) {
    // Drops the groups read so far as well: if the third of five fails, the first two go too.
    Groups->clear();
    SetAside();
  }
  // Runs after parsing, since a group's record must be read through to reach the next one.
  std::erase_if(*Groups, [](const auto& group) { return group->Id == kForumDroppedGroup; });
  Buffer.clear();
  Buffer.shrink_to_fit();
  ReadPosition = 0;
  Version = 2;
  // Also set after the file was moved aside, so the next Save writes a fresh store under the old
  // name.
  Loaded = true;
}

// Close and the release of Groups come only after the file is written. When compressing or writing
// throws, the lock and the tree are still there and Save can be called again.
void TForumDataBase::Save() {
  Buffer.clear();
  Version = 2;
  WriteByte(2);
  WriteInteger(static_cast<int32_t>(GroupCount()));
  if (Groups)
    for (const auto& group : *Groups) group->WriteTo(*this);
  std::string compressed;
  try {
    compressed = ForumDeflate(Buffer, 1);
    Buffer.clear();
    WriteFileReplacing(FileName, compressed, 0600);
  } catch (...) {
    Buffer.clear();
    throw;
  }
  Buffer.shrink_to_fit();
  Close();
  Loaded = false;
  Groups.reset();
}

void TForumDataBase::ReadGroups(TForumData& reply) {
  if (!Groups) Groups = std::make_unique<TForumItems<TForumClientGroup>>();
  // Marks every held group first; those the reply doesn't name keep the mark.
  for (auto& group : *Groups) group->Status = u'h';
  reply.Need(1);
  const int32_t count = reply.ReadInteger();
  // Position only moves forward, so the reply must list groups by rising number, as Groups does.
  // With 3 and 7 held and 3, 5, 7 listed, 3 is updated in place, 5 goes in before 7, and 7 is then
  // matched.
  size_t position = 0;
  for (int32_t i = 0; i < count; ++i) {
    auto group = std::make_unique<TForumClientGroup>();
    group->ReadFrom(reply);
    while (position < Groups->size() && (*Groups)[position]->Id < group->Id) ++position;
    if (position < Groups->size() && (*Groups)[position]->Id == group->Id) {
      (*Groups)[position]->TForumGroup::Assign(group.get());
      continue;
    }
    Groups->insert(Groups->begin() + static_cast<std::ptrdiff_t>(position), std::move(group));
    ++position;
  }
}

void TForumDataBase::PrepareGroupsForListing() {
  if (!Groups) return;
  for (auto it = Groups->rbegin(); it != Groups->rend(); ++it) (*it)->PrepareListing();
}

// The write scope ends before the wake, so a woken thread doesn't find the data lock still held
// here. Without a lock object the work runs unlocked.
void TForumDataBase::PrepareListingAll() {
  if (TtdReadWriteSync* lock = ForumDataLock()) {
    TWriteSyncScope write(*lock);
    PrepareGroupsForListing();
  } else {
    PrepareGroupsForListing();
  }
  if (IForumSlotNotifier* slots = ForumSlotNotifier()) slots->WakeListThreads();
}

// The result stays owned by Groups and is valid until Save or Load replaces the list.
TForumClientGroup* TForumDataBase::FindGroup(int32_t number) const {
  if (!Groups) return nullptr;
  for (auto it = Groups->rbegin(); it != Groups->rend(); ++it)
    if ((*it)->Id == number) return it->get();
  return nullptr;
}

}  // namespace vtq
