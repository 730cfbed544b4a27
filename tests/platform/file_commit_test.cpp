// The primitives that put a run's files in place: ReplaceFileFrom,
// ReplaceFileWithData, KeepFileAs, SetFileModifiedLocal, and the
// fault-injection switch that ends a writer after its k-th mutating call.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/file_state.h"
#include "platform/files.h"
#include "platform/utf.h"
#include "support/disk_files.h"

namespace vtq {
namespace {

// lstat reports a symbolic link itself and not what it leads to, which the S_ISLNK checks need. If
// the call fails, the zeroed record comes back.
struct stat StatOf(const std::string& path) {
  struct stat st{};
  ::lstat(path.c_str(), &st);
  return st;
}

// Gives a test its own folder under /tmp. The members are public because the writers in
// EveryCutOfAReplacementLeavesOldOrNew reach them through a FileCommit reference, which protected
// access would refuse.
class FileCommit : public ::testing::Test {
 public:
  void SetUp() override {
    char tmpl[] = "/tmp/vtq_commit_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string P(const std::string& name) const { return dir_ + "/" + name; }
  std::u16string U(const std::string& name) const { return Utf8ToUtf16(P(name)); }
  std::string dir_;
};

// The new file has mode 0604 and the old target 0750, so the mode found afterwards tells which one
// was followed. With no target to take a mode from, the result is DefaultNewFileMode().
TEST_F(FileCommit, ReplaceFromTakesTheModeItIsAskedFor) {
  struct Case {
    bool move;
    TReplaceModeFrom from;
    bool destExists;
    mode_t expected;
  };
  const Case cases[] = {
      {true, TReplaceModeFrom::Destination, true, 0750},  {false, TReplaceModeFrom::Destination, true, 0750},
      {true, TReplaceModeFrom::Source, true, 0604},       {false, TReplaceModeFrom::Source, true, 0604},
      {true, TReplaceModeFrom::Destination, false, DefaultNewFileMode()},
      {false, TReplaceModeFrom::Destination, false, DefaultNewFileMode()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.move) + " " + std::to_string(int(c.from)) + " " + std::to_string(c.destExists));
    // The * is outside the quotes so that the shell expands it; the folder itself stays.
    std::system(("rm -rf '" + dir_ + "'/*").c_str());
    WriteFileBytes(P("new"), "new bytes");
    ::chmod(P("new").c_str(), 0604);
    if (c.destExists) {
      WriteFileBytes(P("target"), "old");
      ::chmod(P("target").c_str(), 0750);
    }
    ASSERT_TRUE(ReplaceFileFrom(U("new"), U("target"), c.move, c.from));
    EXPECT_EQ(ReadFileBytes(P("target")), "new bytes");
    EXPECT_EQ(StatOf(P("target")).st_mode & 07777, c.expected);
    EXPECT_EQ(::access(P("new").c_str(), F_OK) == 0, !c.move);
    EXPECT_EQ(FolderNames(dir_).size(), c.move ? 1u : 2u);  // no temporary file left
  }
}

TEST_F(FileCommit, ReplaceFromFollowsLinksAndSparesOtherNames) {
  WriteFileBytes(P("real"), "old");
  ASSERT_EQ(::symlink("real", P("soft").c_str()), 0);
  // A second hard link shows how the target is replaced: writing into the old file would change
  // kept as well, while putting a new file under the name leaves it alone.
  ASSERT_EQ(::link(P("real").c_str(), P("kept").c_str()), 0);
  WriteFileBytes(P("new"), "new");
  ASSERT_TRUE(ReplaceFileFrom(U("new"), U("soft"), true, TReplaceModeFrom::Destination));
  EXPECT_TRUE(S_ISLNK(StatOf(P("soft")).st_mode));
  EXPECT_EQ(ReadFileBytes(P("real")), "new");
  EXPECT_EQ(ReadFileBytes(P("kept")), "old");  // the other name keeps the old file

  // A linked source whose mode must change is copied: its other name keeps
  // its mode.
  WriteFileBytes(P("src"), "linked");
  ::chmod(P("src").c_str(), 0600);
  // The mode belongs to the file and not to the name, so setting 0755 on src would show up on src2
  // too.
  ASSERT_EQ(::link(P("src").c_str(), P("src2").c_str()), 0);
  ::chmod(P("real").c_str(), 0755);
  ASSERT_TRUE(ReplaceFileFrom(U("src"), U("real"), true, TReplaceModeFrom::Destination));
  EXPECT_EQ(ReadFileBytes(P("real")), "linked");
  EXPECT_EQ(StatOf(P("real")).st_mode & 07777, 0755u);
  EXPECT_EQ(StatOf(P("src2")).st_mode & 07777, 0600u);
  EXPECT_NE(::access(P("src").c_str(), F_OK), 0);

  // Moving a file over another name of itself leaves one name.
  ASSERT_EQ(::link(P("real").c_str(), P("twin").c_str()), 0);
  // A plain rename between two names of one file does nothing and leaves both, so a rename alone
  // would not make twin go away.
  ASSERT_TRUE(ReplaceFileFrom(U("twin"), U("real"), true, TReplaceModeFrom::Source));
  EXPECT_NE(::access(P("twin").c_str(), F_OK), 0);
  EXPECT_EQ(ReadFileBytes(P("real")), "linked");

  // A source that is a symbolic link: the file it leads to is never changed
  // or lost.
  WriteFileBytes(P("x"), "x bytes");
  ::chmod(P("x").c_str(), 0600);
  ASSERT_EQ(::symlink("x", P("to-x").c_str()), 0);
  ASSERT_TRUE(ReplaceFileFrom(U("to-x"), U("real"), true, TReplaceModeFrom::Destination));
  EXPECT_EQ(ReadFileBytes(P("real")), "x bytes");
  EXPECT_EQ(StatOf(P("real")).st_mode & 07777, 0755u);
  EXPECT_EQ(StatOf(P("x")).st_mode & 07777, 0600u);
  EXPECT_EQ(ReadFileBytes(P("x")), "x bytes");
  EXPECT_NE(::access(P("to-x").c_str(), F_OK), 0);
  ASSERT_EQ(::symlink("real", P("to-real").c_str()), 0);
  // Here the source leads to the target itself. Renaming the link over real would lose the bytes
  // and leave a link that points to itself.
  ASSERT_TRUE(ReplaceFileFrom(U("to-real"), U("real"), true, TReplaceModeFrom::Source));
  EXPECT_EQ(ReadFileBytes(P("real")), "x bytes");
  EXPECT_TRUE(S_ISREG(StatOf(P("real")).st_mode));
  // lstat looks at the name itself; access follows links and would also fail on a link that leads
  // nowhere.
  struct stat gone{};
  EXPECT_NE(::lstat(P("to-real").c_str(), &gone), 0);  // the moved name is gone

  EXPECT_FALSE(ReplaceFileFrom(U("missing"), U("real"), true, TReplaceModeFrom::Source));
  ::mkdir(P("folder").c_str(), 0755);
  EXPECT_FALSE(ReplaceFileFrom(U("real"), U("folder"), false, TReplaceModeFrom::Source));
  EXPECT_EQ(ReadFileBytes(P("real")), "x bytes");
}

TEST_F(FileCommit, ReplaceWithDataKeepsModeLinksAndOtherNames) {
  WriteFileBytes(P("script"), "#!/bin/sh\n");
  ::chmod(P("script").c_str(), 0751);
  ASSERT_EQ(::symlink("script", P("link").c_str()), 0);
  ASSERT_EQ(::link(P("script").c_str(), P("backup").c_str()), 0);
  const std::string data = "echo new\n";
  ASSERT_TRUE(ReplaceFileWithData(U("link"), data.data(), data.size()));
  EXPECT_TRUE(S_ISLNK(StatOf(P("link")).st_mode));
  EXPECT_EQ(ReadFileBytes(P("script")), data);
  EXPECT_EQ(StatOf(P("script")).st_mode & 07777, 0751u);
  EXPECT_EQ(ReadFileBytes(P("backup")), "#!/bin/sh\n");
  ASSERT_TRUE(ReplaceFileWithData(U("fresh"), "x", 1, 0640));
  EXPECT_EQ(ReadFileBytes(P("fresh")), "x");
  // The four names are script, link, backup and fresh, so no temporary file stayed behind.
  EXPECT_EQ(FolderNames(dir_).size(), 4u);
}

TEST_F(FileCommit, KeepFileAsLinksOrReplacesAndNeverTouchesTheSource) {
  WriteFileBytes(P("report.txt"), "old report");
  ::chmod(P("report.txt").c_str(), 0640);
  ::symlink("report.txt", P("alias").c_str());
  const struct stat before = StatOf(P("report.txt"));

  ASSERT_TRUE(KeepFileAs(U("report.txt"), U("report.txt.bak")));
  // The same inode number means a hard link was made and nothing was copied.
  EXPECT_EQ(StatOf(P("report.txt.bak")).st_ino, before.st_ino);  // a second name
  EXPECT_EQ(ReadFileBytes(P("report.txt")), "old report");

  // An older backup is replaced; a linked target is kept as its file.
  WriteFileBytes(P("other.bak"), "older backup");
  ASSERT_TRUE(KeepFileAs(U("alias"), U("other.bak")));
  EXPECT_FALSE(S_ISLNK(StatOf(P("other.bak")).st_mode));
  EXPECT_EQ(ReadFileBytes(P("other.bak")), "old report");
  // Keeping it again under a name it already has changes nothing.
  ASSERT_TRUE(KeepFileAs(U("report.txt"), U("report.txt.bak")));
  EXPECT_EQ(FolderNames(dir_).size(), 4u);
  EXPECT_EQ(StatOf(P("report.txt")).st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_FALSE(KeepFileAs(U("missing"), U("missing.bak")));
}

TEST_F(FileCommit, SetFileModifiedLocalRoundTrips) {
  WriteFileBytes(P("f"), "x");
  const double date = 45000.5 + 1.0 / 86400.0 * 7;  // a day in 2023, 12:00:07 local
  ASSERT_TRUE(SetFileModifiedLocal(U("f"), date));
  TDateTime utc = 0;
  ASSERT_TRUE(FileAge(U("f"), utc));
  std::tm parts{};
  // The offset is taken at the file's own time, so it follows the daylight saving rule of that
  // day. UTC plus the offset, in milliseconds, must give back the local date.
  const time_t t = StatOf(P("f")).st_mtim.tv_sec;
  ::localtime_r(&t, &parts);
  EXPECT_EQ(DateTimeToMilliseconds(utc) + parts.tm_gmtoff * 1000, DateTimeToMilliseconds(date));
}

// Runs Body in a child process whose file layer ends it after its k-th
// mutating call. Answers true when the child ran to its end.
bool RunUntilFault(int64_t k, const std::function<void()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("VTQ_FILE_FAULT_AFTER", std::to_string(k).c_str(), 1);
    // The environment is changed in the child alone, and the switch has to be reset after that so
    // that the new k counts. The child leaves by _exit, which skips the exit handlers and buffered
    // output inherited from the test process.
    ResetFileFaultSwitch();
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  // A child that ended early must carry the fault exit code, so that some other failure does not
  // pass for a cut.
  if (WEXITSTATUS(status) != 0) {
    EXPECT_EQ(WEXITSTATUS(status), kFileFaultExitCode);
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Cuts a writer after its first mutating call, then after its second, and so on, until k is large
// enough for the child to run to its end. After each cut the target must hold the old or the new
// bytes whole.
TEST_F(FileCommit, EveryCutOfAReplacementLeavesOldOrNew) {
  // Length and letter both differ, so a cut-off or mixed file equals neither.
  const std::string oldBytes(100000, 'o');
  const std::string newBytes(150000, 'n');
  struct Writer {
    const char* name;
    std::function<void(FileCommit&)> write;
  };
  const Writer writers[] = {
      {"data", [&](FileCommit& t) { ReplaceFileWithData(t.U("target"), newBytes.data(), newBytes.size()); }},
      {"move", [&](FileCommit& t) { ReplaceFileFrom(t.U("new"), t.U("target"), true, TReplaceModeFrom::Destination); }},
      {"copy", [&](FileCommit& t) { ReplaceFileFrom(t.U("new"), t.U("target"), false, TReplaceModeFrom::Source); }},
      {"keep", [&](FileCommit& t) { KeepFileAs(t.U("target"), t.U("target.bak")); }},
  };
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.name);
    bool finished = false;
    for (int64_t k = 1; !finished && k < 200; ++k) {
      std::system(("rm -rf '" + dir_ + "'/*").c_str());
      WriteFileBytes(P("target"), oldBytes);
      WriteFileBytes(P("target.bak"), "older");
      WriteFileBytes(P("new"), newBytes);
      finished = RunUntilFault(k, [&] { w.write(*this); });
      const std::string now = ReadFileBytes(P("target"));
      // keep leaves its target alone, so for it the old bytes are the one valid content.
      const std::string expectTarget = std::string(w.name) == "keep" ? oldBytes : newBytes;
      EXPECT_TRUE(now == oldBytes || now == expectTarget) << "k=" << k << " size " << now.size();
      if (finished) {
        EXPECT_EQ(now, expectTarget);
      }
      const std::string bak = ReadFileBytes(P("target.bak"));
      EXPECT_TRUE(bak == "older" || bak == oldBytes) << "k=" << k;
      if (std::string(w.name) == "move") {
        // The new bytes are always somewhere whole.
        EXPECT_TRUE(now == newBytes || ReadFileBytes(P("new")) == newBytes) << "k=" << k;
      }
    }
    // Fails if 199 cuts were not enough, so a writer that does not finish cannot pass.
    EXPECT_TRUE(finished);
  }
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

// A folder moved to another file system arrives whole (bytes, modes, times,
// links kept as links) and leaves no source behind; a tree that cannot be
// copied whole leaves the source as it was and nothing at the destination.
TEST(FolderMove, AcrossFileSystemsCopiesThenRemoves) {
  struct stat shm{}, tmp{};
  // The case needs two file systems, because within one a rename would do and no copy would be
  // needed. Differing st_dev values show that there are two.
  if (::stat("/dev/shm", &shm) != 0 || ::access("/dev/shm", W_OK) != 0 || ::stat("/tmp", &tmp) != 0 ||
      shm.st_dev == tmp.st_dev)
    GTEST_SKIP() << "no second writable file system beside /tmp";
  char a[] = "/dev/shm/vtq_move_XXXXXX";
  char b[] = "/tmp/vtq_move_XXXXXX";
  ASSERT_NE(::mkdtemp(a), nullptr);
  ASSERT_NE(::mkdtemp(b), nullptr);
  const std::string src = std::string(a) + "/tree", dst = std::string(b) + "/moved";
  ASSERT_EQ(::mkdir(src.c_str(), 0750), 0);
  ASSERT_EQ(::mkdir((src + "/sub").c_str(), 0700), 0);
  // The length 3 keeps the zero byte, which would otherwise end the string after x.
  WriteFileBytes(src + "/sub/data.bin", std::string("x\0y", 3));
  ASSERT_EQ(::chmod((src + "/sub/data.bin").c_str(), 0751), 0);
  // The time is set after the write and lies far in the past, so a copy that got a fresh time
  // would be noticed.
  const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (src + "/sub/data.bin").c_str(), old, 0), 0);
  ASSERT_EQ(::symlink("sub/data.bin", (src + "/link").c_str()), 0);

  ASSERT_TRUE(MoveFolderTo(Utf8ToUtf16(src), Utf8ToUtf16(dst)));
  EXPECT_NE(::access(src.c_str(), F_OK), 0);
  EXPECT_EQ(ReadFileBytes(dst + "/sub/data.bin"), std::string("x\0y", 3));
  EXPECT_EQ(StatOf(dst + "/sub/data.bin").st_mode & 07777, 0751u);
  EXPECT_EQ(StatOf(dst + "/sub/data.bin").st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(StatOf(dst).st_mode & 07777, 0750u);
  EXPECT_TRUE(S_ISLNK(StatOf(dst + "/link").st_mode));
  EXPECT_EQ(FolderNames(b), std::vector<std::string>{"moved"});

  // A fifo cannot be carried over: the move fails and changes nothing.
  const std::string src2 = std::string(a) + "/tree2", dst2 = std::string(b) + "/moved2";
  ASSERT_EQ(::mkdir(src2.c_str(), 0700), 0);
  WriteFileBytes(src2 + "/keep.txt", "keep");
  // keep.txt lies beside the pipe so that part of the tree could be copied; it must still be in
  // the source, and moved2 must not appear beside moved.
  ASSERT_EQ(::mkfifo((src2 + "/pipe").c_str(), 0600), 0);
  EXPECT_FALSE(MoveFolderTo(Utf8ToUtf16(src2), Utf8ToUtf16(dst2)));
  EXPECT_EQ(ReadFileBytes(src2 + "/keep.txt"), "keep");
  EXPECT_EQ(FolderNames(b), std::vector<std::string>{"moved"});
  std::system((std::string("rm -rf '") + a + "' '" + b + "'").c_str());
}

}  // namespace
}  // namespace vtq
