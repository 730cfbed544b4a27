// The drives of the file search: the mount table, which mounts are drives,
// the drive of a path, and the installed provider.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "platform/drives.h"
#include "platform/utf.h"

namespace vtq {
namespace {

// A mount table whose folders are all said to exist, except those named
// "missing" (and files, named "file").
class TFakeTable : public TMountTableDrives {
 public:
  explicit TFakeTable(std::string_view Text) : TMountTableDrives(ParseMountTable(Text)) {}

 protected:
  // Existence is decided by the name alone, so the tests need no real mounts. The words are
  // searched in the whole path, which rules out /mnt/missing and /etc/file.
  bool IsFolder(const std::u16string& Path) override {
    return Path.find(u"missing") == std::u16string::npos && Path.find(u"file") == std::u16string::npos;
  }
};

// /mnt/data is mounted twice, first from sdb1 and last from sde1, to show which line wins. "short
// line" has two fields and is skipped like the blank line.
const char kTable[] =
    "proc /proc proc rw 0 0\n"
    "sysfs /sys sysfs rw 0 0\n"
    "/dev/vda / ext4 rw 0 0\n"
    "tmpfs /run tmpfs rw 0 0\n"
    "/dev/sdb1 /mnt/data ext4 rw 0 0\n"
    "/dev/sdb2 /mnt/data2 xfs rw 0 0\n"
    "server:/export /mnt/nfs nfs4 rw 0 0\n"
    "//srv/share /mnt/My\\040Share cifs rw 0 0\n"
    "user@host:/home /mnt/ssh fuse.sshfs rw 0 0\n"
    "/dev/sdc1 /mnt/missing ext4 rw 0 0\n"
    "/dev/sdd1 /etc/file ext4 rw 0 0\n"
    "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
    "binfmt_misc /proc/sys/fs/binfmt_misc binfmt_misc rw 0 0\n"
    "/dev/sde1 /mnt/data ext4 rw 0 0\n"
    "short line\n"
    "\n";

TEST(Drives, ParseMountTableDecodesEscapes) {
  // Three octal digits after a backslash are one character: \040 is a space, \011 a tab, \134 a
  // backslash. The final \0 has too few digits and stays as written. Three fields make an entry,
  // so "only two" is dropped, and the last slash of /mnt/y/ is cut.
  const auto entries = ParseMountTable("a\\040b /mnt/x\\011y\\134z\\0 t1\n/dev/x /mnt/y/ ext4 rw 0 0\nonly two\n");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], (TMountEntry{u"a b", u"/mnt/x\ty\\z\\0", "t1"}));
  EXPECT_EQ(entries[1].MountPath, u"/mnt/y");
}

TEST(Drives, DrivesAreTheRootAndTheRealMounts) {
  TFakeTable table(kTable);
  // The order is checked too: /mnt/data keeps the place of its first line but takes the device of
  // its last.
  const std::vector<TDriveInfo> expected = {
      {u"/", u"/dev/vda", false},
      {u"/run", u"tmpfs", false},
      {u"/mnt/data", u"/dev/sde1", false},  // the later mount on the path
      {u"/mnt/data2", u"/dev/sdb2", false},
      {u"/mnt/nfs", u"server:/export", true},
      {u"/mnt/My Share", u"//srv/share", true},
      {u"/mnt/ssh", u"user@host:/home", true},
  };
  EXPECT_EQ(table.Drives(), expected);
  EXPECT_TRUE(table.IsRemote(u"/mnt/nfs/"));
  EXPECT_FALSE(table.IsRemote(u"/mnt/data"));
  EXPECT_EQ(table.Label(u"/mnt/ssh"), u"user@host:/home");
  EXPECT_EQ(table.Label(u"/proc"), u"");
  EXPECT_TRUE(table.RootExists(u"/mnt/data2"));
  EXPECT_FALSE(table.RootExists(u"/mnt/missing"));
  EXPECT_FALSE(table.RootExists(u"/proc"));
  // IsMountPoint is wider than the drive list: /proc counts here although RootExists denies it.
  // "/procs" shows that a shared prefix is not enough.
  for (const char16_t* path : {u"/proc", u"/sys/fs/cgroup/", u"/mnt/data", u"/", u"/proc/sys/fs/binfmt_misc"})
    EXPECT_TRUE(table.IsMountPoint(path)) << Utf16ToUtf8(path);
  for (const char16_t* path : {u"/mnt", u"/mnt/data/x", u"/procs"}) EXPECT_FALSE(table.IsMountPoint(path));
  // An empty table still has the root.
  TFakeTable empty("");
  EXPECT_EQ(empty.Drives(), (std::vector<TDriveInfo>{{u"/", u"", false}}));
}

// A root has to match up to the end of a path component, so /mnt/database falls to / and not to
// /mnt/data. Paths that do not start with a slash belong to no drive.
TEST(Drives, APathBelongsToTheLongestRootByComponents) {
  TFakeTable table(kTable);
  const std::vector<TDriveInfo> drives = table.Drives();
  const struct {
    const char16_t* Path;
    const char16_t* Drive;
  } cases[] = {
      {u"/mnt/data/x/y.txt", u"/mnt/data"}, {u"/mnt/data2/x", u"/mnt/data2"}, {u"/mnt/database", u"/"},
      {u"/mnt/data", u"/mnt/data"},         {u"/mnt/data/", u"/mnt/data"},    {u"/home/u/a", u"/"},
      {u"/", u"/"},                         {u"/mnt/My Share/d", u"/mnt/My Share"},
      {u"relative/x", u""},                 {u"C:\\data", u""},               {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(DriveOfPath(drives, c.Path), c.Drive) << Utf16ToUtf8(c.Path);
}

TEST(Drives, PseudoAndNetworkTypes) {
  for (const char* type : {"proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "securityfs", "debugfs",
                           "tracefs", "configfs", "pstore", "bpf", "mqueue", "hugetlbfs", "autofs", "binfmt_misc",
                           "fusectl", "efivarfs", "rpc_pipefs", "nsfs"})
    EXPECT_TRUE(IsPseudoFileSystem(type)) << type;
  // Names are compared whole and by case: "Proc" is not proc, and below, "sshfs" without its
  // "fuse." prefix is no network type.
  for (const char* type : {"ext4", "tmpfs", "nfs", "overlay", "Proc"}) EXPECT_FALSE(IsPseudoFileSystem(type)) << type;
  for (const char* type : {"nfs", "nfs4", "cifs", "smb3", "fuse.sshfs"}) EXPECT_TRUE(IsNetworkFileSystem(type));
  for (const char* type : {"ext4", "fuse", "sshfs", "nfsd"}) EXPECT_FALSE(IsNetworkFileSystem(type)) << type;
}

TEST(Drives, TheSystemsDrivesAndAnInstalledProvider) {
  const std::vector<TDriveInfo> drives = DriveProvider().Drives();
  ASSERT_FALSE(drives.empty());
  EXPECT_EQ(drives[0].Root, u"/");
  for (const TDriveInfo& d : drives) {
    EXPECT_NE(d.Root, u"/proc");
    EXPECT_TRUE(std::filesystem::is_directory(Utf16ToUtf8(d.Root))) << Utf16ToUtf8(d.Root);
  }
  EXPECT_TRUE(DriveProvider().RootExists(u"/"));
  // Where /proc is not there, the check is left out.
  if (std::filesystem::exists("/proc/self")) {
    EXPECT_TRUE(DriveProvider().IsMountPoint(u"/proc"));
  }

  TFakeTable fake(kTable);
  // The provider is a pointer to a local object, so it has to be taken out again with nullptr
  // before fake goes away, or later callers would use a dead object.
  SetDriveProvider(&fake);
  EXPECT_EQ(DriveProvider().Drives().size(), 7u);
  SetDriveProvider(nullptr);
  EXPECT_EQ(DriveProvider().Drives()[0].Root, u"/");
}

// Within a cache the mount table is read once per thread, however many
// folders are asked about; without one every question reads it.
TEST(MountPointCache, ReadsTheTableOncePerOutermostCache) {
  class TCounting : public TMountTableDrives {
   public:
    using TMountTableDrives::TMountTableDrives;
    int Reads = 0;

   protected:
    // The base class gets its table through this method, so counting here counts the reads.
    const std::vector<TMountEntry>& Entries() override {
      ++Reads;
      return TMountTableDrives::Entries();
    }
  } drives{std::vector<TMountEntry>{{u"/dev/a", u"/", "ext4"}, {u"proc", u"/proc", "proc"},
                                    {u"/dev/b", u"/mnt/data", "ext4"}}};
  SetDriveProvider(&drives);
  EXPECT_TRUE(IsMountPointCached(u"/proc"));
  EXPECT_EQ(drives.Reads, 1);
  {
    TMountPointCache outer;
    // The count is taken after construction and must stay put, so the table has to be read by the
    // time the cache is built, not at the first question.
    const int afterSnapshot = drives.Reads;
    {
      TMountPointCache inner;
      const struct {
        const char16_t* Path;
        bool Mount;
      } cases[] = {{u"/proc", true}, {u"/mnt/data/", true}, {u"/mnt", false}, {u"/mnt/data2", false}, {u"/", true}};
      for (const auto& c : cases) EXPECT_EQ(IsMountPointCached(c.Path), c.Mount) << Utf16ToUtf8(c.Path);
    }
    // The end of the inner cache leaves the outer one's table in use.
    EXPECT_TRUE(IsMountPointCached(u"/mnt/data"));
    EXPECT_EQ(drives.Reads, afterSnapshot);
    // Another thread has no cache of its own.
    std::thread([&] { EXPECT_FALSE(IsMountPointCached(u"/mnt")); }).join();
    EXPECT_EQ(drives.Reads, afterSnapshot + 1);
  }
  // The outermost cache is gone, so this question goes to the provider again.
  EXPECT_FALSE(IsMountPointCached(u"/mnt"));
  SetDriveProvider(nullptr);
}

}  // namespace
}  // namespace vtq
