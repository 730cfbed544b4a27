/*
 * Covers the wrappers for long path names, moving and deleting files, the read-only bit, file
 * streams and global memory blocks. The path tests work on strings alone and touch no disk, but
 * they change a process-wide setting that their fixture resets. The file tests each get a folder
 * of their own, and write and read it with standard streams, so the functions under test are
 * checked by independent means.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/file_messages.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/global_memory.h"
#include "platform/utf.h"

namespace vtq {
namespace {

std::u16string Repeat(char16_t c, size_t n) { return std::u16string(n, c); }

class LongPaths : public ::testing::Test {
 protected:
  // The switch outlives a test, so it is turned off again here, also after a failed one.
  void TearDown() override { SetLongPathsEnabled(false); }
};

TEST_F(LongPaths, ShortPathsStayAndLongOnesArePrefixed) {
  // One character past the limit: 3 for the drive and 258 more. The 260 of "exact" still pass
  // unchanged.
  const std::u16string drive = u"C:\\" + Repeat(u'a', 258);  // 261 characters
  const std::u16string unc = u"\\\\server\\" + Repeat(u'b', 260);
  const std::u16string done = u"\\\\?\\C:\\" + Repeat(u'c', 260);
  const std::u16string posix = u"/" + Repeat(u'd', 270);
  const std::u16string exact = u"C:\\" + Repeat(u'a', 257);  // 260 characters
  // Either flag is enough to allow a long path: one is given with the call, the other holds for
  // the process. A network path loses its two leading backslashes before the UNC prefix goes on,
  // and a path already prefixed is not prefixed twice.
  struct Case {
    std::u16string in;
    bool allowLong;
    bool enabled;
    std::u16string out;
  } cases[] = {
      {exact, false, false, exact},
      {u"rel", false, false, u"rel"},
      {drive, true, false, u"\\\\?\\" + drive},
      {drive, false, true, u"\\\\?\\" + drive},
      {unc, true, false, u"\\\\?\\UNC\\" + unc.substr(2)},
      {done, true, false, done},
      {posix, true, false, posix},
  };
  for (const Case& c : cases) {
    SetLongPathsEnabled(c.enabled);
    // The first 12 characters are enough to tell the failing row without filling the log with a
    // long path.
    EXPECT_EQ(LongPathName(c.in, c.allowLong), c.out) << Utf16ToUtf8(c.in.substr(0, 12));
  }
}

TEST_F(LongPaths, RefusalsCarryThePathInTheirMessage) {
  // Long paths are allowed in this call, so the refusal comes from the path being relative.
  const std::u16string relative = Repeat(u'r', 300);
  try {
    LongPathName(relative, true);
    // Reached only when nothing was thrown.
    FAIL();
  } catch (const EBeyondMaxPath& e) {
    EXPECT_EQ(e.Message(), Format(msg::kRelativePathTooLong, {relative}));
  }
  // This path could take the prefix, being absolute, but neither the call nor the process-wide
  // switch allows it.
  const std::u16string drive = u"D:\\" + Repeat(u'x', 300);
  try {
    LongPathName(drive, false);
    FAIL();
  } catch (const EBeyondMaxPath& e) {
    EXPECT_EQ(e.Message(), Format(msg::kLongPathsDisabled, {drive}));
  }
}

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vtq_files_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir_ + "'";
    (void)std::system(cmd.c_str());
  }
  std::u16string Path(const char* name) const { return Utf8ToUtf16(dir_ + "/" + name); }
  static void Put(const std::u16string& path, const std::string& text) {
    std::ofstream(Utf16ToUtf8(path), std::ios::binary) << text;
  }
  // A file that cannot be opened reads as an empty string, so tests ask FileExists when absence
  // matters.
  static std::string Get(const std::u16string& path) {
    std::ifstream in(Utf16ToUtf8(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string dir_;
};

TEST_F(TempDir, MoveReplacesTheDestinationAndDeleteRemoves) {
  Put(Path("a"), "new");
  // Longer than the new content, so leftover bytes would show if the move only wrote over the
  // start.
  Put(Path("b"), "old contents");
  EXPECT_TRUE(MoveFileReplacing(Path("a"), Path("b")));
  EXPECT_EQ(Get(Path("b")), "new");
  EXPECT_FALSE(FileExists(Path("a")));
  // The source went with the first move, so a second one has nothing to move.
  EXPECT_FALSE(MoveFileReplacing(Path("a"), Path("c")));
  EXPECT_TRUE(DeleteFileName(Path("b")));
  EXPECT_FALSE(DeleteFileName(Path("b")));
}

// A rename cannot cross file systems, so this needs a source on another one; /dev/shm usually is,
// being held in memory.
TEST_F(TempDir, MoveAcrossFileSystemsCopiesAndRemovesTheSource) {
  char tmpl[] = "/dev/shm/vtq_move_XXXXXX";
  struct stat here, there;
  if (stat(dir_.c_str(), &here) != 0 || mkdtemp(tmpl) == nullptr) GTEST_SKIP() << "no second file system";
  const std::string other = tmpl;
  // Equal device numbers mean both folders share a file system and a plain rename would do. The
  // extra folder is removed before skipping, since the fixture knows only its own.
  if (stat(other.c_str(), &there) != 0 || there.st_dev == here.st_dev) {
    (void)std::system(("rm -rf '" + other + "'").c_str());
    GTEST_SKIP() << "no second file system";
  }
  const std::u16string source = Utf8ToUtf16(other + "/src");
  Put(source, "across");
  chmod(Utf16ToUtf8(source).c_str(), 0640);
  Put(Path("dst"), "old");
  EXPECT_TRUE(MoveFileReplacing(source, Path("dst")));
  EXPECT_EQ(Get(Path("dst")), "across");
  EXPECT_FALSE(FileExists(source));
  struct stat st;
  ASSERT_EQ(stat(Utf16ToUtf8(Path("dst")).c_str(), &st), 0);
  // The copy has to carry the source's mode over, not keep that of the replaced file.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  (void)std::system(("rm -rf '" + other + "'").c_str());
}

TEST_F(TempDir, ReadOnlyBitAndFileStreams) {
  Put(Path("ro"), "x");
  EXPECT_FALSE(FileIsReadOnly(Path("ro")));
  EXPECT_TRUE(SetFileReadOnly(Path("ro"), true));
  EXPECT_TRUE(FileIsReadOnly(Path("ro")));
  EXPECT_TRUE(SetFileReadOnly(Path("ro"), false));
  EXPECT_FALSE(FileIsReadOnly(Path("ro")));
  // A missing file counts as not read-only, so false does not prove that the file exists.
  EXPECT_FALSE(FileIsReadOnly(Path("missing")));

  {
    // The inner block destroys the writing stream, which closes the file before it is opened for
    // reading.
    TFileStreamBeyondMaxPath out(Path("s"), fmCreate);
    out.WriteBuffer("hello", 5);
  }
  TFileStreamBeyondMaxPath in(Path("s"), fmOpenRead | fmShareDenyNone);
  char buf[8] = {};
  // Asks for 8 bytes and gets the 5 there are; the untouched zeros of the buffer end the string.
  EXPECT_EQ(in.Read(buf, 8), 5);
  EXPECT_EQ(std::string(buf), "hello");
  EXPECT_EQ(in.Size(), 5);
  // Opening and creating fail with different exception types.
  EXPECT_THROW(TFileStreamBeyondMaxPath(Path("missing"), fmOpenRead), EFOpenError);
  EXPECT_THROW(TFileStreamBeyondMaxPath(Path("no/such/dir"), fmCreate), EFCreateError);
  EXPECT_TRUE(TouchFileChangeTime(Path("s")));
  EXPECT_FALSE(TouchFileChangeTime(Path("missing")));
}

TEST(GlobalMemory, ExactSizeZeroFilledAndCountsLocks) {
  auto h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 5);
  // The size is the 5 asked for, not rounded up to an allocation unit.
  EXPECT_EQ(h->Size(), 5u);
  EXPECT_EQ(h->Flags(), GMEM_MOVEABLE | GMEM_DDESHARE);
  uint8_t* p = h->Lock();
  p[0] = 7;
  EXPECT_EQ(h->LockCount(), 1);
  // False here means that the last lock is gone, as in the Windows call of that name, and not that
  // unlocking failed.
  EXPECT_FALSE(h->Unlock());
  EXPECT_EQ(h->Bytes(), (std::vector<uint8_t>{7, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace vtq
