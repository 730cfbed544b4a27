/*
 * Exercises replacing a file's content against real files in a folder under /tmp: through symbolic
 * and hard links, on refusals, with given modes, and with the writer killed at work. The tests
 * judge the outcome by reading the folder back: contents, modes, inode numbers and the names left
 * in it. Work that gives up permissions or has to die midway runs in a child process, so the test
 * process itself carries on. The clean-up tests depend on process ids, since a temporary file's
 * name carries the id of its writer.
 */
#include "platform/file_replace.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "platform/files.h"
#include "platform/streams.h"
#include "platform/utf.h"
#include "support/disk_files.h"
#include "support/child_process.h"

namespace vtq {
namespace {


// A process id that no process has now (a child that has ended).
pid_t EndedPid() {
  const pid_t pid = ::fork();
  // _exit skips the exit handlers and stream flushing the child copied from the test process. The
  // wait that follows also reaps the child; until then it would stay a zombie and its id would
  // still be taken.
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

class FileReplace : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/vtq_replace_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  // A test may leave the folder at 0500, in which nothing can be deleted, so the mode goes back
  // before the removal.
  void TearDown() override {
    ::chmod(dir_.c_str(), 0700);
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::u16string U(const std::string& name) const { return Utf8ToUtf16(Path(name)); }
  std::string dir_;
};

TEST_F(FileReplace, KeepsLinksPermissionsAndLeavesNoTemporaryFile) {
  WriteFileBytes(Path("real"), "old");
  ::chmod(Path("real").c_str(), 0640);
  // A relative link is resolved from the folder that holds it, so this finds the file whatever the
  // working directory is.
  ASSERT_EQ(::symlink("real", Path("soft").c_str()), 0);
  ASSERT_EQ(::link(Path("real").c_str(), Path("hard").c_str()), 0);
  ASSERT_EQ(::symlink("missing", Path("dangling").c_str()), 0);
  struct stat before{};
  ::stat(Path("real").c_str(), &before);

  WriteFileReplacing(U("soft"), "through the link");
  EXPECT_EQ(ReadFileBytes(Path("hard")), "through the link") << "the link led to the file; its other name sees it";
  WriteFileReplacing(U("hard"), "through the other name");
  EXPECT_EQ(ReadFileBytes(Path("real")), "through the other name");
  // The link points at a name that does not exist yet: the write has to create that file and leave
  // the link as it is.
  WriteFileReplacing(U("dangling"), "made behind the link");
  EXPECT_EQ(ReadFileBytes(Path("missing")), "made behind the link");

  struct stat st{};
  // lstat looks at the link itself; stat would follow it and report the file behind it.
  ASSERT_EQ(::lstat(Path("soft").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::lstat(Path("dangling").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat(Path("real").c_str(), &st), 0);
  // Renaming a new file over this one would change the inode and leave "hard" with the old
  // content. The same inode and a link count of 2 show that neither happened.
  EXPECT_EQ(st.st_ino, before.st_ino) << "a file with other names is rewritten in place";
  EXPECT_EQ(st.st_nlink, 2u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // The four names set up above plus "missing", which the write through the dangling link made; a
  // leftover temporary file would be a sixth.
  EXPECT_EQ(FolderNames(dir_), (std::vector<std::string>{"dangling", "hard", "missing", "real", "soft"}));
}

TEST_F(FileReplace, RefusalsLeaveTheTargetUntouched) {
  struct Case {
    const char* what;
    bool inPlace;        // the target has a second name
    bool readOnly;       // the target's owner may not write it
    bool closedFolder;   // no file can be made beside the target
    bool writerThrows;   // the new content fails half-way
  } cases[] = {
      {"read-only target", false, true, false, false},
      {"read-only linked target", true, true, false, false},
      {"no room beside the target", false, false, true, false},
      {"no room beside a linked target", true, false, true, false},
      {"writer fails", false, false, false, true},
      {"writer fails on a linked target", true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The child returns its findings as text, and an empty string means the case passed.
    const std::string problems = testing_support::RunInChild([&]() -> std::string {
      // A privileged user is not held back by mode bits, so without this the read-only and
      // closed-folder cases would not be refused.
      if (!testing_support::DropPermissionOverride()) return "cannot drop the permission override";
      ::unlink(Path("t").c_str());
      ::unlink(Path("t2").c_str());
      // Unlinking first gives each case a new file; writing over the old one would keep its 0444
      // mode or its second name from the case before.
      WriteFileBytes(Path("t"), "old content");
      if (c.inPlace) ::link(Path("t").c_str(), Path("t2").c_str());
      if (c.readOnly) ::chmod(Path("t").c_str(), 0444);
      // With 0500 the folder can still be listed and entered, but no name can be added or removed.
      // The target itself stays writable.
      if (c.closedFolder) ::chmod(dir_.c_str(), 0500);
      std::string error;
      try {
        ReplaceFileContent(U("t"), [&](TStream& out) {
          out.WriteBuffer("new content", 11);
          // Thrown after 11 bytes were handed over, so a target that was written directly would no
          // longer hold its old content.
          if (c.writerThrows) throw EWriteError(u"disk full");
        });
      } catch (const Exception& e) {
        error = e.what();
      }
      ::chmod(dir_.c_str(), 0700);
      std::string out;
      if (error.empty()) out += "no error; ";
      if (c.readOnly && error.find(std::strerror(EACCES)) == std::string::npos) out += "message: " + error + "; ";
      if (c.closedFolder && error.find(".~vtq") == std::string::npos)
        out += "the message names the file that could not be made: " + error + "; ";
      if (ReadFileBytes(Path("t")) != "old content") out += "target now: " + ReadFileBytes(Path("t")) + "; ";
      // Just "t", or "t" and "t2"; a higher count means a temporary file or kept copy stayed
      // behind.
      const size_t expected = c.inPlace ? 2 : 1;
      if (FolderNames(dir_).size() != expected) out += "files left: " + std::to_string(FolderNames(dir_).size());
      return out;
    });
    EXPECT_EQ(problems, "");
  }
}

TEST_F(FileReplace, NewFilesTakeTheGivenModeAndOldOnesKeepTheirs) {
  // The mask belongs to the whole process, so it is fixed for predictable modes and put back
  // afterwards. With 022 a default of 0666 becomes 0644, while 0600 loses nothing.
  const mode_t mask = ::umask(022);
  WriteFileReplacing(U("fresh"), "a", 0600);
  WriteFileReplacing(U("open"), "a");
  WriteFileBytes(Path("kept"), "x");
  ::chmod(Path("kept").c_str(), 0604);
  // The file exists, so the 0600 given here must not displace its 0604.
  WriteFileReplacing(U("kept"), "b", 0600);
  ::umask(mask);
  struct {
    const char* name;
    mode_t mode;
  } cases[] = {{"fresh", 0600}, {"open", 0644}, {"kept", 0604}};
  for (const auto& c : cases) {
    struct stat st{};
    ASSERT_EQ(::stat(Path(c.name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode) << c.name;
  }
}

// Kills a writer at random points: each time the target holds the old
// content or the new one whole (a linked target: or its kept copy does), and
// the start-up clean-up removes the killed writer's temporary files only.
TEST_F(FileReplace, AKilledWriterLeavesTheOldFileOrTheNewOne) {
  // The lengths (1048576 and 786432 bytes) and the letters both differ, so a cut-off or mixed file
  // equals neither.
  const std::string a(1 << 20, 'a'), b(3 << 18, 'b');
  // A fixed seed repeats the same delays in each execution, though where the kill lands still
  // depends on scheduling.
  std::mt19937 random(74);
  for (bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "linked target" : "plain target");
    for (int run = 0; run < 24; ++run) {
      WriteFileBytes(Path("t"), a);
      if (linked) ::link(Path("t").c_str(), Path("other").c_str());
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        // Writes b, then a, and so on without end; the child leaves this loop only by the kill or
        // through exit code 3.
        for (int i = 0;; ++i) {
          try {
            WriteFileReplacing(U("t"), i % 2 ? a : b);
          } catch (...) {
            ::_exit(3);
          }
        }
      }
      ::usleep(std::uniform_int_distribution<useconds_t>(0, 30'000)(random));
      ::kill(pid, SIGKILL);
      int status = 0;
      ::waitpid(pid, &status, 0);
      ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed: " << status;
      const std::string now = ReadFileBytes(Path("t"));
      bool whole = now == a || now == b;
      for (const std::string& name : FolderNames(dir_)) {
        // A linked target is rewritten in place and may be caught half-written; then the copy kept
        // under this mark has to be whole.
        if (name.find(".~vtqold") == std::string::npos) continue;
        const std::string kept = ReadFileBytes(Path(name));
        whole = whole || kept == a || kept == b;
      }
      EXPECT_TRUE(whole) << "run " << run << ": " << now.size() << " bytes";
      // The writer was reaped above, so its id counts as ended and its files may go.
      RemoveStaleReplaceFiles(Utf8ToUtf16(dir_));
      for (const std::string& name : FolderNames(dir_)) {
        int64_t writer = 0;
        EXPECT_FALSE(IsReplaceTemporaryName(Utf8ToUtf16(name), writer)) << name;
        // Kept copies and the second name go too: a copy from this run could make a later torn
        // target pass, and linking "other" again would fail.
        if (name != "t") ::unlink(Path(name).c_str());
      }
    }
  }
}

TEST_F(FileReplace, StartUpCleanUpRemovesOnlyTheTemporaryFilesOfEndedWriters) {
  const std::string ended = std::to_string(EndedPid());
  const std::string running = std::to_string(::getpid());
  // A removable name has a base name, the mark, the writer's id, a dash, a number and a closing
  // tilde. The later rows each spoil one part: no number, a letter for the number, no base name,
  // no id.
  struct {
    std::string name;
    bool removed;
  } cases[] = {
      {"a.ini.~vtq" + ended + "-0~", true},
      {"Bars.ini.~vtq" + ended + "-17~", true},
      {"a.ini.~vtq" + running + "-1~", false},    // a writer that still runs
      {"a.ini.~vtqold" + ended + "-2~", false},   // the old content of a linked file
      {"a.ini.~1~", false},                       // another program's backup
      {"a.ini.~vtq" + ended + "~", false},
      {"a.ini.~vtq" + ended + "-x~", false},
      {".~vtq" + ended + "-3~", false},
      {"a.ini.~vtq-3~", false},
      {"a.ini", false},
  };
  for (const auto& c : cases) WriteFileBytes(Path(c.name), "x");
  int expected = 0;
  // Each true adds 1, so the clean-up has to report 2 files.
  for (const auto& c : cases) expected += c.removed;
  EXPECT_EQ(RemoveStaleReplaceFiles(Utf8ToUtf16(dir_)), expected);
  for (const auto& c : cases) EXPECT_EQ(::access(Path(c.name).c_str(), F_OK) != 0, c.removed) << c.name;
}

}  // namespace
}  // namespace vtq
