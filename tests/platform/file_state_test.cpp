// File dates, the read-only attribute, file identity, links, and creating
// new files without touching existing ones.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "platform/file_state.h"
#include "platform/utf.h"

namespace vtq {
namespace {

namespace fs = std::filesystem;

class FileState : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vtq_file_state_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // The overload with an error code reports failure without throwing, so a failed removal does
    // not fail the test.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::u16string Name(const std::string& name) const { return Utf8ToUtf16(Path(name)); }
  void Write(const std::string& name, const std::string& bytes) const {
    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file before the next call looks at it.
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string dir_;
};

TEST_F(FileState, DatesCountDaysFrom1899) {
  Write("f", "x");
  struct Case {
    time_t seconds;
    long nanoseconds;
    int64_t milliseconds;  // since 30 December 1899
  };
  // 25569 days lie between 30 December 1899 and 1 January 1970, each of 86400000 milliseconds. The
  // last row shows that nanoseconds are cut, not rounded: 999999999 gives 999, not a further
  // second.
  const Case cases[] = {
      {0, 0, int64_t(25569) * 86400000},
      {1000000000, 0, int64_t(25569) * 86400000 + int64_t(1000000000) * 1000},
      {1000000000, 999999999, int64_t(25569) * 86400000 + int64_t(1000000000) * 1000 + 999},
  };
  for (const Case& c : cases) {
    const struct timespec times[2] = {{c.seconds, c.nanoseconds}, {c.seconds, c.nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Path("f").c_str(), times, 0), 0);
    TDateTime date = 0;
    ASSERT_TRUE(FileAge(Name("f"), date));
    EXPECT_EQ(DateTimeToMilliseconds(date), c.milliseconds) << c.seconds;
  }
  // The 7 is a marker: a failed call has to leave the caller's date alone.
  TDateTime date = 7;
  EXPECT_FALSE(FileAge(Name("missing"), date));
  EXPECT_EQ(date, 7);
}

TEST_F(FileState, ReadOnlyAttribute) {
  Write("f", "x");
  // Starts as the opposite of the expected answer, so the false has to come from the call.
  bool readOnly = true;
  ASSERT_TRUE(FileReadOnlyAttribute(Name("f"), readOnly));
  EXPECT_FALSE(readOnly);
  ::chmod(Path("f").c_str(), 0444);
  ASSERT_TRUE(FileReadOnlyAttribute(Name("f"), readOnly));
  EXPECT_TRUE(readOnly);
  EXPECT_FALSE(FileReadOnlyAttribute(Name("missing"), readOnly));
}

TEST_F(FileState, IdentityAndLinks) {
  Write("a", "x");
  Write("b", "x");
  fs::create_symlink(Path("a"), Path("link"));
  EXPECT_TRUE(SameFile(Name("a"), Utf8ToUtf16(dir_ + "/./a")));
  EXPECT_TRUE(SameFile(Name("a"), Name("link")));
  EXPECT_FALSE(SameFile(Name("a"), Name("b")));
  // Even equal names are not the same file when there is no file to identify.
  EXPECT_FALSE(SameFile(Name("missing"), Name("missing")));

  // The temporary folder may itself lie behind a link, so the expected target is resolved in full.
  const std::u16string real = Utf8ToUtf16(fs::canonical(Path("a")).string());
  EXPECT_EQ(FileLinkTarget(Name("link")), real);
  // A name that is no link, or that does not exist, comes back as it was given.
  EXPECT_EQ(FileLinkTarget(Name("a")), Name("a"));
  EXPECT_EQ(FileLinkTarget(Name("missing")), Name("missing"));
}

TEST_F(FileState, NewFilesNeverReplaceExistingOnes) {
  Write("model", "m");
  ::chmod(Path("model").c_str(), 0640);
  // Only the mode is taken from the model: the new file is 0640 but empty.
  ASSERT_TRUE(CreateNewFile(Name("new"), Name("model")));
  struct stat st;
  ASSERT_EQ(::stat(Path("new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_size, 0);

  Write("taken", "keep");
  // Cleared so that the EEXIST below can only come from this call.
  errno = 0;
  EXPECT_FALSE(CreateNewFile(Name("taken"), std::u16string()));
  EXPECT_EQ(errno, EEXIST);
  std::ifstream in(Path("taken"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");

  EXPECT_FALSE(CreateNewFile(Name("no/folder"), std::u16string()));
  EXPECT_FALSE(LastErrorText().empty());
}

TEST_F(FileState, TruncatingAnOpenStream) {
  Write("t", "0123456789");
  TFileStream s(Name("t"), fmOpenReadWrite);
  ASSERT_TRUE(TruncateFileStream(s, 4));
  EXPECT_EQ(s.Size(), 4);
  // The position follows the cut to the new end, so "ab" lands at offset 4 and the whole reads
  // "0123ab".
  EXPECT_EQ(s.Position(), 4);
  s.Write("ab", 2);
  s.SetPosition(0);
  // One byte more than is read, left zero to end the string.
  char buf[7] = {};
  EXPECT_EQ(s.Read(buf, 6), 6);
  EXPECT_EQ(std::string(buf), "0123ab");
}

}  // namespace
}  // namespace vtq
