/*
 * Parses mount table text into entries, reduces them to a list of drives and answers questions
 * about roots from that list. RootExists, Label and IsRemote build the list anew on each call,
 * while IsMountPoint and MountPaths use the raw entries, so that pseudo file systems count there
 * as well. The system's provider differs only in where its entries come from. For scans, a
 * per-thread snapshot of the mount paths stands in for repeated reads of the table.
 */
#include "platform/drives.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <unordered_set>

#include "platform/files.h"
#include "platform/utf.h"

namespace vtq {

namespace {

constexpr std::string_view kPseudoFileSystems[] = {
    "proc",     "sysfs",    "devtmpfs", "devpts",      "cgroup", "cgroup2", "securityfs",
    "debugfs",  "tracefs",  "configfs", "pstore",      "bpf",    "mqueue",  "hugetlbfs",
    "autofs",   "binfmt_misc", "fusectl", "efivarfs", "rpc_pipefs", "nsfs"};
constexpr std::string_view kNetworkFileSystems[] = {"nfs", "nfs4", "cifs", "smb3", "fuse.sshfs"};

// A field of the mount table with its octal escapes ("\040") decoded.
std::string Unescape(std::string_view Field) {
  const auto octal = [](char c) { return c >= '0' && c <= '7'; };
  std::string out;
  for (size_t i = 0; i < Field.size(); ++i) {
    // Only a backslash with three octal digits after it is an escape: "\040" gives 4 << 3 = 32, a
    // space. Any other backslash is copied as it is.
    if (Field[i] == '\\' && i + 3 < Field.size() && octal(Field[i + 1]) && octal(Field[i + 2]) &&
        octal(Field[i + 3])) {
      out += static_cast<char>(((Field[i + 1] - '0') << 6) | ((Field[i + 2] - '0') << 3) | (Field[i + 3] - '0'));
      i += 3;
      continue;
    }
    out += Field[i];
  }
  return out;
}

// Root is Path or a folder above it.
bool HoldsPath(std::u16string_view Root, std::u16string_view Path) {
  if (!Path.starts_with(Root)) return false;
  // "/" needs its own case because it already ends in the separator: for "/a" the character after
  // the root is "a", not "/".
  if (Path.size() == Root.size() || Root == u"/") return true;
  return Path[Root.size()] == u'/';
}

class TSystemDrives : public TMountTableDrives {
 protected:
  const std::vector<TMountEntry>& Entries() override {
    std::ifstream in("/proc/self/mounts");
    std::stringstream text;
    text << in.rdbuf();
    // One provider object serves all threads, so each thread has its own table. The returned
    // reference stays valid, but the same thread's next call replaces what it refers to.
    thread_local std::vector<TMountEntry> entries;
    entries = ParseMountTable(text.str());
    return entries;
  }
};

TSystemDrives& SystemDrives() {
  static TSystemDrives drives;
  return drives;
}

// Null stands for the system's provider. Only the exchange of the pointer is atomic, so a provider
// must outlive the calls still running on it.
std::atomic<IDriveProvider*> g_drive_provider{nullptr};

}  // namespace

std::vector<TMountEntry> ParseMountTable(std::string_view Text) {
  std::vector<TMountEntry> entries;
  size_t pos = 0;
  while (pos < Text.size()) {
    size_t end = Text.find('\n', pos);
    // The last line may lack its line feed.
    if (end == std::string_view::npos) end = Text.size();
    const std::string_view line = Text.substr(pos, end - pos);
    pos = end + 1;
    std::vector<std::string_view> fields;
    size_t f = 0;
    while (f < line.size()) {
      while (f < line.size() && (line[f] == ' ' || line[f] == '\t')) ++f;
      size_t g = f;
      while (g < line.size() && line[g] != ' ' && line[g] != '\t') ++g;
      // Blanks at the end of a line leave g equal to f, and no empty field is added.
      if (g > f) fields.push_back(line.substr(f, g - f));
      f = g;
    }
    if (fields.size() < 3) continue;
    // Escapes are decoded after the split, since a decoded space would otherwise cut a path in
    // two, and before the conversion to UTF-16, since they stand for single bytes.
    entries.push_back({Utf8ToUtf16(Unescape(fields[0])), WithoutTrailingSlash(Utf8ToUtf16(Unescape(fields[1]))),
                       Unescape(fields[2])});
  }
  return entries;
}

bool IsPseudoFileSystem(std::string_view Type) {
  return std::find(std::begin(kPseudoFileSystems), std::end(kPseudoFileSystems), Type) !=
         std::end(kPseudoFileSystems);
}

bool IsNetworkFileSystem(std::string_view Type) {
  return std::find(std::begin(kNetworkFileSystems), std::end(kNetworkFileSystems), Type) !=
         std::end(kNetworkFileSystems);
}

std::u16string DriveOfPath(const std::vector<TDriveInfo>& Drives, std::u16string_view Path) {
  if (Path.empty() || Path[0] != u'/') return {};
  // Among drives that hold the path the longest root wins. With "/" and "/mnt/data", the path
  // "/mnt/data/x" goes to the second in whatever order they are listed.
  const TDriveInfo* best = nullptr;
  for (const TDriveInfo& drive : Drives)
    if (HoldsPath(drive.Root, Path) && (!best || drive.Root.size() > best->Root.size())) best = &drive;
  return best ? best->Root : std::u16string();
}

bool TMountTableDrives::IsFolder(const std::u16string& Path) {
  struct stat st {};
  return ::stat(Utf16ToUtf8(Path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<TDriveInfo> TMountTableDrives::Drives() {
  const std::vector<TMountEntry>& entries = Entries();
  std::vector<TDriveInfo> drives;
  // The root is present even if the table has no line for it. Its entry, when met, fills in the
  // label and the remote flag.
  drives.push_back({u"/", u"", false});
  for (const TMountEntry& e : entries) {
    if (e.MountPath.empty() || e.MountPath[0] != u'/') continue;
    auto same = std::find_if(drives.begin(), drives.end(), [&](const TDriveInfo& d) { return d.Root == e.MountPath; });
    // A later mount on the same path hides the earlier one.
    if (IsPseudoFileSystem(e.FileSystem)) {
      // A pseudo file system mounted over a drive takes that drive off the list. The first element
      // is exempt, so "/" stays in front.
      if (same != drives.begin() && same != drives.end()) drives.erase(same);
      continue;
    }
    // A mounted file, or a path that cannot be examined, is no drive.
    if (e.MountPath != u"/" && !IsFolder(e.MountPath)) continue;
    const TDriveInfo info{e.MountPath, e.Source, IsNetworkFileSystem(e.FileSystem)};
    // The replacement keeps the position of the earlier mount.
    if (same != drives.end()) *same = info;
    else drives.push_back(info);
  }
  return drives;
}

bool TMountTableDrives::RootExists(const std::u16string& Root) {
  const std::u16string root = WithoutTrailingSlash(Root);
  // Drives() lists "/" without looking at it, so the folder test is made here for whichever root
  // matches.
  for (const TDriveInfo& d : Drives())
    if (d.Root == root) return IsFolder(root);
  return false;
}

std::u16string TMountTableDrives::Label(const std::u16string& Root) {
  const std::u16string root = WithoutTrailingSlash(Root);
  for (const TDriveInfo& d : Drives())
    if (d.Root == root) return d.Label;
  return {};
}

bool TMountTableDrives::IsRemote(const std::u16string& Root) {
  const std::u16string root = WithoutTrailingSlash(Root);
  for (const TDriveInfo& d : Drives())
    if (d.Root == root) return d.Remote;
  return false;
}

bool TMountTableDrives::IsMountPoint(const std::u16string& Path) {
  const std::u16string path = WithoutTrailingSlash(Path);
  const std::vector<TMountEntry>& entries = Entries();
  // Compared with the raw entries, so a pseudo file system or a single mounted file also answers
  // true.
  return std::any_of(entries.begin(), entries.end(), [&](const TMountEntry& e) { return e.MountPath == path; });
}

std::vector<std::u16string> TMountTableDrives::MountPaths() {
  std::vector<std::u16string> paths;
  for (const TMountEntry& e : Entries()) paths.push_back(WithoutTrailingSlash(e.MountPath));
  return paths;
}

namespace {

// Depth counts the TMountPointCache objects alive on this thread, and Paths is meaningful only
// while it is above zero.
struct TMountPointCacheState {
  int32_t Depth = 0;
  std::unordered_set<std::u16string> Paths;
};
thread_local TMountPointCacheState t_mount_points;

}  // namespace

TMountPointCache::TMountPointCache() {
  // An inner cache shares the outer one's snapshot, so mounts made in between stay unseen until
  // the outermost cache is gone.
  if (t_mount_points.Depth++ > 0) return;
  const std::vector<std::u16string> paths = DriveProvider().MountPaths();
  t_mount_points.Paths = std::unordered_set<std::u16string>(paths.begin(), paths.end());
}

TMountPointCache::~TMountPointCache() {
  // The counter belongs to the thread, so a cache must be destroyed on the thread that made it.
  if (--t_mount_points.Depth == 0) t_mount_points.Paths.clear();
}

bool IsMountPointCached(const std::u16string& Path) {
  // Without a live cache the provider is asked directly and the answer is current.
  if (t_mount_points.Depth == 0) return DriveProvider().IsMountPoint(Path);
  return t_mount_points.Paths.contains(WithoutTrailingSlash(Path));
}

IDriveProvider& DriveProvider() {
  IDriveProvider* provider = g_drive_provider.load();
  return provider ? *provider : SystemDrives();
}

void SetDriveProvider(IDriveProvider* Provider) { g_drive_provider.store(Provider); }

}  // namespace vtq
