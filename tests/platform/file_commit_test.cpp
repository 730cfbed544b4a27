// The primitives that put a run's files in place: ReplaceFileFrom,
// ReplaceFileWithData, KeepFileAs, SetFileModifiedLocal, and the
// fault-injection switch that ends a writer after its k-th mutating call.
#include <gtest/gtest.h>

#include <dirent.h>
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

namespace vtq {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteRaw(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

struct stat StatOf(const std::string& path) {
  struct stat st{};
  ::lstat(path.c_str(), &st);
  return st;
}

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> out;
  DIR* d = ::opendir(dir.c_str());
  while (const dirent* e = d ? ::readdir(d) : nullptr)
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.push_back(e->d_name);
  if (d) ::closedir(d);
  return out;
}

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
    std::system(("rm -rf '" + dir_ + "'/*").c_str());
    WriteRaw(P("new"), "new bytes");
    ::chmod(P("new").c_str(), 0604);
    if (c.destExists) {
      WriteRaw(P("target"), "old");
      ::chmod(P("target").c_str(), 0750);
    }
    ASSERT_TRUE(ReplaceFileFrom(U("new"), U("target"), c.move, c.from));
    EXPECT_EQ(ReadAll(P("target")), "new bytes");
    EXPECT_EQ(StatOf(P("target")).st_mode & 07777, c.expected);
    EXPECT_EQ(::access(P("new").c_str(), F_OK) == 0, !c.move);
    EXPECT_EQ(Names(dir_).size(), c.move ? 1u : 2u);  // no temporary file left
  }
}

TEST_F(FileCommit, ReplaceFromFollowsLinksAndSparesOtherNames) {
  WriteRaw(P("real"), "old");
  ASSERT_EQ(::symlink("real", P("soft").c_str()), 0);
  ASSERT_EQ(::link(P("real").c_str(), P("kept").c_str()), 0);
  WriteRaw(P("new"), "new");
  ASSERT_TRUE(ReplaceFileFrom(U("new"), U("soft"), true, TReplaceModeFrom::Destination));
  EXPECT_TRUE(S_ISLNK(StatOf(P("soft")).st_mode));
  EXPECT_EQ(ReadAll(P("real")), "new");
  EXPECT_EQ(ReadAll(P("kept")), "old");  // the other name keeps the old file

  // A linked source whose mode must change is copied: its other name keeps
  // its mode.
  WriteRaw(P("src"), "linked");
  ::chmod(P("src").c_str(), 0600);
  ASSERT_EQ(::link(P("src").c_str(), P("src2").c_str()), 0);
  ::chmod(P("real").c_str(), 0755);
  ASSERT_TRUE(ReplaceFileFrom(U("src"), U("real"), true, TReplaceModeFrom::Destination));
  EXPECT_EQ(ReadAll(P("real")), "linked");
  EXPECT_EQ(StatOf(P("real")).st_mode & 07777, 0755u);
  EXPECT_EQ(StatOf(P("src2")).st_mode & 07777, 0600u);
  EXPECT_NE(::access(P("src").c_str(), F_OK), 0);

  // Moving a file over another name of itself leaves one name.
  ASSERT_EQ(::link(P("real").c_str(), P("twin").c_str()), 0);
  ASSERT_TRUE(ReplaceFileFrom(U("twin"), U("real"), true, TReplaceModeFrom::Source));
  EXPECT_NE(::access(P("twin").c_str(), F_OK), 0);
  EXPECT_EQ(ReadAll(P("real")), "linked");

  // A source that is a symbolic link: the file it leads to is never changed
  // or lost.
  WriteRaw(P("x"), "x bytes");
  ::chmod(P("x").c_str(), 0600);
  ASSERT_EQ(::symlink("x", P("to-x").c_str()), 0);
  ASSERT_TRUE(ReplaceFileFrom(U("to-x"), U("real"), true, TReplaceModeFrom::Destination));
  EXPECT_EQ(ReadAll(P("real")), "x bytes");
  EXPECT_EQ(StatOf(P("real")).st_mode & 07777, 0755u);
  EXPECT_EQ(StatOf(P("x")).st_mode & 07777, 0600u);
  EXPECT_EQ(ReadAll(P("x")), "x bytes");
  EXPECT_NE(::access(P("to-x").c_str(), F_OK), 0);
  ASSERT_EQ(::symlink("real", P("to-real").c_str()), 0);
  ASSERT_TRUE(ReplaceFileFrom(U("to-real"), U("real"), true, TReplaceModeFrom::Source));
  EXPECT_EQ(ReadAll(P("real")), "x bytes");
  EXPECT_TRUE(S_ISREG(StatOf(P("real")).st_mode));
  struct stat gone{};
  EXPECT_NE(::lstat(P("to-real").c_str(), &gone), 0);  // the moved name is gone

  EXPECT_FALSE(ReplaceFileFrom(U("missing"), U("real"), true, TReplaceModeFrom::Source));
  ::mkdir(P("folder").c_str(), 0755);
  EXPECT_FALSE(ReplaceFileFrom(U("real"), U("folder"), false, TReplaceModeFrom::Source));
  EXPECT_EQ(ReadAll(P("real")), "x bytes");
}

TEST_F(FileCommit, ReplaceWithDataKeepsModeLinksAndOtherNames) {
  WriteRaw(P("script"), "#!/bin/sh\n");
  ::chmod(P("script").c_str(), 0751);
  ASSERT_EQ(::symlink("script", P("link").c_str()), 0);
  ASSERT_EQ(::link(P("script").c_str(), P("backup").c_str()), 0);
  const std::string data = "echo new\n";
  ASSERT_TRUE(ReplaceFileWithData(U("link"), data.data(), data.size()));
  EXPECT_TRUE(S_ISLNK(StatOf(P("link")).st_mode));
  EXPECT_EQ(ReadAll(P("script")), data);
  EXPECT_EQ(StatOf(P("script")).st_mode & 07777, 0751u);
  EXPECT_EQ(ReadAll(P("backup")), "#!/bin/sh\n");
  ASSERT_TRUE(ReplaceFileWithData(U("fresh"), "x", 1, 0640));
  EXPECT_EQ(ReadAll(P("fresh")), "x");
  EXPECT_EQ(Names(dir_).size(), 4u);
}

TEST_F(FileCommit, KeepFileAsLinksOrReplacesAndNeverTouchesTheSource) {
  WriteRaw(P("report.txt"), "old report");
  ::chmod(P("report.txt").c_str(), 0640);
  ::symlink("report.txt", P("alias").c_str());
  const struct stat before = StatOf(P("report.txt"));

  ASSERT_TRUE(KeepFileAs(U("report.txt"), U("report.txt.bak")));
  EXPECT_EQ(StatOf(P("report.txt.bak")).st_ino, before.st_ino);  // a second name
  EXPECT_EQ(ReadAll(P("report.txt")), "old report");

  // An older backup is replaced; a linked target is kept as its file.
  WriteRaw(P("other.bak"), "older backup");
  ASSERT_TRUE(KeepFileAs(U("alias"), U("other.bak")));
  EXPECT_FALSE(S_ISLNK(StatOf(P("other.bak")).st_mode));
  EXPECT_EQ(ReadAll(P("other.bak")), "old report");
  // Keeping it again under a name it already has changes nothing.
  ASSERT_TRUE(KeepFileAs(U("report.txt"), U("report.txt.bak")));
  EXPECT_EQ(Names(dir_).size(), 4u);
  EXPECT_EQ(StatOf(P("report.txt")).st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_FALSE(KeepFileAs(U("missing"), U("missing.bak")));
}

TEST_F(FileCommit, SetFileModifiedLocalRoundTrips) {
  WriteRaw(P("f"), "x");
  const double date = 45000.5 + 1.0 / 86400.0 * 7;  // a day in 2023, 12:00:07 local
  ASSERT_TRUE(SetFileModifiedLocal(U("f"), date));
  TDateTime utc = 0;
  ASSERT_TRUE(FileAge(U("f"), utc));
  std::tm parts{};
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
    ResetFileFaultSwitch();
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) != 0) {
    EXPECT_EQ(WEXITSTATUS(status), kFileFaultExitCode);
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(FileCommit, EveryCutOfAReplacementLeavesOldOrNew) {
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
      WriteRaw(P("target"), oldBytes);
      WriteRaw(P("target.bak"), "older");
      WriteRaw(P("new"), newBytes);
      finished = RunUntilFault(k, [&] { w.write(*this); });
      const std::string now = ReadAll(P("target"));
      const std::string expectTarget = std::string(w.name) == "keep" ? oldBytes : newBytes;
      EXPECT_TRUE(now == oldBytes || now == expectTarget) << "k=" << k << " size " << now.size();
      if (finished) {
        EXPECT_EQ(now, expectTarget);
      }
      const std::string bak = ReadAll(P("target.bak"));
      EXPECT_TRUE(bak == "older" || bak == oldBytes) << "k=" << k;
      if (std::string(w.name) == "move") {
        // The new bytes are always somewhere whole.
        EXPECT_TRUE(now == newBytes || ReadAll(P("new")) == newBytes) << "k=" << k;
      }
    }
    EXPECT_TRUE(finished);
  }
}

}  // namespace
}  // namespace vtq
