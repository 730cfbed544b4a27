/*
 * Checks three groups of helpers: the byte-order mark of each encoding, moving and copying files,
 * and the conversion between single bytes and UTF-16 units. The mark tests compare the table with
 * what the writer puts into a stream. The file tests work in a temporary directory that the
 * fixture creates before each test and removes after it. The character tests share the flag
 * ConversionLost, which they reset around each conversion to tell one result from the next.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "buffer/encoding_helpers.h"
#include "platform/files.h"
#include "platform/utf.h"
#include "text/codepages.h"

namespace vtq {
namespace {

// The null test comes before the length is used, because the two can disagree: encoding 200 has a
// mark length of 5 but no bytes to copy.
std::string Bom(EncodingId e) {
  const uint8_t* b = BomBytes(e);
  return b ? std::string(reinterpret_cast<const char*>(b), static_cast<size_t>(BomLength(e))) : std::string();
}

TEST(ByteOrderMarks, LengthsBytesAndWriting) {
  // The UTF-32 marks contain zero bytes and therefore need the explicit length 4. In 140 to 142
  // the mark is U+FEFF spelled as an escape of that encoding; 65279 is the same number in decimal.
  struct Case {
    EncodingId id;
    int32_t length;
    std::string bytes;
  } cases[] = {
      {1, 3, "\xEF\xBB\xBF"},
      {4, 4, std::string("\xFF\xFE\0\0", 4)},
      {5, 4, std::string("\0\0\xFE\xFF", 4)},
      {6, 2, "\xFF\xFE"},
      {7, 2, "\xFE\xFF"},
      {140, 6, "\\uFEFF"},
      {141, 8, "&#xFEFF;"},
      {142, 8, "&#65279;"},
      {200, 5, ""},  // UTF-7: the converting writer writes the mark
      {0, 0, ""},
      {10, 0, ""},
      {143, 0, ""},
      {255, 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BomLength(c.id), c.length) << int(c.id);
    EXPECT_EQ(Bom(c.id), c.bytes) << int(c.id);
    TMemoryStream s;
    WriteBOM(s, c.id);
    EXPECT_EQ(s.DataString(), c.bytes) << int(c.id);
  }
}

class FileCopies : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the unique name over the six X characters, so this must be a writable array
    // and not a pointer to a literal.
    char tmpl[] = "/tmp/vtq_bufferfiles_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { (void)std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::u16string Path(const char* n) const { return Utf8ToUtf16(dir_ + "/" + n); }
  static void Put(const std::u16string& p, const std::string& s) {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the next call reads it.
    std::ofstream(Utf16ToUtf8(p), std::ios::binary) << s;
  }
  static std::string Get(const std::u16string& p) {
    std::ifstream in(Utf16ToUtf8(p), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string dir_;
};

// The old destination is longer than the new content, so a copy that overwrote it without
// truncating would leave a visible tail. A move must also take the source away, whereas a copy
// must keep it.
TEST_F(FileCopies, MoveAndCopyReplaceAnExistingDestination) {
  for (bool move : {true, false}) {
    Put(Path("src"), move ? "moved" : "copied");
    Put(Path("dst"), "an older and longer destination");
    EXPECT_TRUE(MoveOrCopyFile(Path("src"), Path("dst"), move));
    EXPECT_EQ(Get(Path("dst")), move ? "moved" : "copied");
    EXPECT_EQ(FileExists(Path("src")), !move);
  }
}

TEST_F(FileCopies, CopyKeepsTheDateAndFailuresSurface) {
  Put(Path("src"), "x");
  // Access and modification time are both set far into the past, so a copy stamped with the
  // current time cannot pass by chance.
  struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, Utf16ToUtf8(Path("src")).c_str(), old, 0), 0);
  EXPECT_TRUE(MoveOrCopyFile(Path("src"), Path("dst"), false));
  struct stat st;
  ASSERT_EQ(stat(Utf16ToUtf8(Path("dst")).c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  // A missing source is reported in two ways: a move returns false, a copy throws. Callers have to
  // handle both.
  EXPECT_FALSE(MoveOrCopyFile(Path("missing"), Path("dst"), true));
  EXPECT_THROW(MoveOrCopyFile(Path("missing"), Path("dst"), false), EFOpenError);
  EXPECT_EQ(Get(Path("dst")), "x");  // a failed copy leaves the destination alone
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

TEST(EncodingChars, ByteToUnicode) {
  struct Case {
    uint8_t byte;
    EncodingId id;
    char16_t expect;
  } cases[] = {
      {0xA1, 17, 0x0E01},  // Windows-874 Thai
      {0xA1, 18, 0x00A1},  // ISO-8859-1 has no table: the byte itself
      {0xC1, 99, 0x0041},  // ASCII keeps seven bits
      {0x80, 10, 0x20AC},
      {0xC1, 0, 0x00C1},
      {0xC1, 200, 0x00C1},
  };
  for (const Case& c : cases) EXPECT_EQ(ByteToUnicode(c.byte, c.id), c.expect) << int(c.id);
  // 0xB1 without its top bit is 0x31, so both bytes must land on the same table entry.
  EXPECT_EQ(ByteToUnicode(0xB1, 61), DecodeTableArmscii7[0x31]);  // 7-bit table: the low seven bits
  EXPECT_EQ(ByteToUnicode(0xB1, 61), ByteToUnicode(0x31, 61));
}

TEST(EncodingChars, UnicodeToByteSetsConversionLostForWhatItCannotHold) {
  struct Case {
    char16_t ch;
    EncodingId id;
    uint8_t expect;
    bool lost;
  } cases[] = {
      {0x20AC, 0, '?', true},     // ISO-8859-1 has no euro sign
      {0x20AC, 10, 0x80, false},  // Windows-1252 has
      {0x00E9, 18, 0xE9, false},
      {0x0E01, 17, 0xA1, false},
      {0xD83D, 10, '?', true},    // a surrogate is never a byte
      {0x00E9, 99, '?', true},
  };
  for (const Case& c : cases) {
    // UnicodeToByte is checked for raising the flag as well as for leaving it alone, so a loss in
    // one case must not carry over into the next.
    ConversionLost = false;
    EXPECT_EQ(UnicodeToByte(c.ch, c.id), c.expect) << int(c.id);
    EXPECT_EQ(ConversionLost, c.lost) << int(c.id);
  }
  ConversionLost = false;
}

TEST(EncodingChars, CanEncodeInSystemAnsiClearsTheFlagFirst) {
  // The tests run with the Windows-1252 ANSI code page.
  ConversionLost = true;
  EXPECT_TRUE(CanEncodeInSystemAnsi(0x20AC));
  EXPECT_FALSE(ConversionLost);
  EXPECT_FALSE(CanEncodeInSystemAnsi(0x0E01));
  EXPECT_TRUE(ConversionLost);
  ConversionLost = false;
}

}  // namespace
}  // namespace vtq
