#pragma once
// The drives of the file search on Linux, behind a provider that tests
// replace. A drive is a mount point: "/" (always, first) and every other
// mount in /proc/self/mounts that is a folder and whose file-system type is
// not a pseudo file system (proc, sysfs, cgroup ...). A drive is named by
// its mount path; a path belongs to the drive with the longest mount path
// that is a prefix of it by whole components. A mount of a network type
// (nfs, cifs, sshfs ...) is remote; every drive's label is its mount
// source.
//
// Scans never enter a folder that is a mount point (of another drive or of a
// pseudo file system): IsMountPoint answers that, so /proc is never walked
// and each drive is listed once, by its own thread.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vtq {

// One line of the mount table.
struct TMountEntry {
  std::u16string Source;      // what is mounted ("/dev/sda1", "server:/export")
  std::u16string MountPath;   // where, without a trailing "/" except for the root
  std::string FileSystem;     // its type ("ext4", "nfs4", "proc")
  bool operator==(const TMountEntry&) const = default;
};

struct TDriveInfo {
  std::u16string Root;   // the mount path
  std::u16string Label;  // the mount source
  bool Remote = false;   // a network file system
  bool operator==(const TDriveInfo&) const = default;
};

// The entries of a mount table in /proc/self/mounts form: space-separated
// fields, with "\040", "\011", "\012" and "\134" standing for a space, a tab,
// a line feed and a backslash. Lines with fewer than three fields are
// skipped.
std::vector<TMountEntry> ParseMountTable(std::string_view Text);
// Types that hold no files of the user's.
bool IsPseudoFileSystem(std::string_view Type);
// Types whose files live on another machine.
bool IsNetworkFileSystem(std::string_view Type);

// The drive whose root is the longest prefix of Path by whole components
// ("/mnt/data" holds "/mnt/data/x", not "/mnt/data2"); empty when Path does
// not begin with "/".
std::u16string DriveOfPath(const std::vector<TDriveInfo>& Drives, std::u16string_view Path);

class IDriveProvider {
 public:
  virtual ~IDriveProvider() = default;
  // "/" first, then the other drives in the order of the mount table, each
  // once (a later mount on the same path replaces an earlier one).
  virtual std::vector<TDriveInfo> Drives() = 0;
  virtual bool RootExists(const std::u16string& Root) = 0;
  virtual std::u16string Label(const std::u16string& Root) = 0;
  virtual bool IsRemote(const std::u16string& Root) = 0;
  // Path is the root of a drive or of a pseudo file system (a scan does not
  // enter it from above).
  virtual bool IsMountPoint(const std::u16string& Path) = 0;
  // Every path IsMountPoint answers true for, without trailing "/".
  virtual std::vector<std::u16string> MountPaths() = 0;
};

// Drives from a mount table held in memory; the system's provider reads
// /proc/self/mounts into one at every query, tests give their own table.
class TMountTableDrives : public IDriveProvider {
 public:
  TMountTableDrives() = default;
  explicit TMountTableDrives(std::vector<TMountEntry> Entries) : entries_(std::move(Entries)) {}

  std::vector<TDriveInfo> Drives() override;
  bool RootExists(const std::u16string& Root) override;
  std::u16string Label(const std::u16string& Root) override;
  bool IsRemote(const std::u16string& Root) override;
  bool IsMountPoint(const std::u16string& Path) override;
  std::vector<std::u16string> MountPaths() override;

 protected:
  // The table to answer from; the system's provider reads it afresh.
  virtual const std::vector<TMountEntry>& Entries() { return entries_; }
  // Whether a mount path is a folder that exists (a file can be mounted too).
  virtual bool IsFolder(const std::u16string& Path);

 private:
  std::vector<TMountEntry> entries_;
};

// The drive provider the file search asks; the system's unless a test
// installed another (nullptr restores the system's). The provider stays
// the caller's.
IDriveProvider& DriveProvider();
void SetDriveProvider(IDriveProvider* Provider);

// A scan asks about every folder it meets, and the system's provider reads
// the mount table at every question: while a TMountPointCache lives on a
// thread, IsMountPointCached answers that thread from the table as it was
// when the outermost one was made.
class TMountPointCache {
 public:
  TMountPointCache();
  ~TMountPointCache();
  TMountPointCache(const TMountPointCache&) = delete;
  TMountPointCache& operator=(const TMountPointCache&) = delete;
};
bool IsMountPointCached(const std::u16string& Path);

}  // namespace vtq
