#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "buffer/encoding_helpers.h"
#include "buffer/unicode_string_data.h"
#include "text/codepages.h"
#include "text/dbcs.h"

namespace vtq {
namespace {

// One text in every multi-byte target: ASCII, a kana, a Hangul syllable, a hanzi,
// the euro sign and a character none of them holds (U+0E01, Thai).
TEST(AnsiTextMultiByte, ConvertsThroughTheCodePageTables) {
  TKVEditorDataUnicodeString d(u"A\u3042\uAC00\u4E00\u20AC\u0E01");
  struct Case {
    EncodingId target;
    std::string bytes;
  } cases[] = {
      {100, "A\x82\xA0?\x88\xEA\x80?"},
      {195, "A\x82\xA0?\x88\xEA\x80?"},
      {101, "A\xAA\xA2\xB0\xA1\xEC\xE9\x80?"},
      {102, "A\xA4\xA2?\xD2\xBB\x80?"},
      {103, "A??\xA4\x40\x80?"},  // 0xC6A6 holds no kana here
      {191, "A??\xA4\x40\x80?"},
      {104, "A\xA4\xA2?\xB0\xEC??"},
      {105, "A\xA4\xA2?\xB0\xEC??"},
      {106, "A\xAA\xA2\xB0\xA1\xEC\xE9\xA2\xE6?"},
      {107, "A\xA4\xA2?\xD2\xBB??"},
      {190, "A\xA4\xA2?\xD2\xBB??"},
      {108, "A??\xC4\xA1??"},
      {196, "A\xAA\xA2\xB0\xA1\xEC\xE9??"},
  };
  for (const Case& c : cases) {
    ConversionLost = false;
    EXPECT_EQ(d.GetAllAnsiText(c.target), c.bytes) << int(c.target);
    EXPECT_TRUE(ConversionLost) << int(c.target);
  }
  // A text every target holds leaves the flag alone.
  TKVEditorDataUnicodeString ascii(u"plain text");
  for (const Case& c : cases) {
    ConversionLost = false;
    EXPECT_EQ(ascii.GetAllAnsiText(c.target), "plain text") << int(c.target);
    EXPECT_FALSE(ConversionLost) << int(c.target);
  }
  ConversionLost = false;
}

TEST(AnsiTextMultiByte, LongerSequencesAndRanges) {
  TKVEditorDataUnicodeString d(u"\u4E02x\u4E42\u4E28");
  ConversionLost = false;
  EXPECT_EQ(d.GetAllAnsiText(105), "\x8F\xB0\xA1x\xD0\xA9\x8F\xB0\xA9");  // JIS X 0212 after JIS X 0208
  EXPECT_EQ(d.GetAllAnsiText(104), "?x\xD0\xA9?");
  EXPECT_EQ(d.GetAllAnsiText(108), "?x\x8E\xA2\xA1\xA1\x8E\xAE\xA1\xA1");
  // A range given backwards reads the same characters.
  EXPECT_EQ(d.GetAnsiText(8, 2, 108), "x\x8E\xA2\xA1\xA1\x8E\xAE\xA1\xA1");
  EXPECT_EQ(d.GetAnsiText(2, 0, 105), "\x8F\xB0\xA1");
  ConversionLost = false;
}

// A supplementary character is one lost character: one "?", the flag set; a lone
// surrogate likewise.
TEST(AnsiTextMultiByte, SupplementaryCharactersAreOneLoss) {
  TKVEditorDataUnicodeString pair(u"\u3042\U00020B9F\u3042");
  TKVEditorDataUnicodeString lone(std::u16string(u"\u3042") + char16_t(0xDC00) + u"\u3042");
  for (EncodingId target : {100, 101, 102, 103, 104, 105, 106, 107, 108, 190, 191, 195, 196}) {
    ConversionLost = false;
    const std::string out = pair.GetAllAnsiText(target);
    EXPECT_TRUE(ConversionLost) << int(target);
    uint8_t kana[MultiByteMaxBytes];
    const std::string k(reinterpret_cast<const char*>(kana), static_cast<size_t>(UnicodeToMultiByte(target, 0x3042, kana)));
    EXPECT_EQ(out, k + "?" + k) << int(target);
    ConversionLost = false;
    EXPECT_EQ(lone.GetAllAnsiText(target), out) << int(target);
    EXPECT_TRUE(ConversionLost) << int(target);
  }
  ConversionLost = false;
}

// The single-character helpers map one byte; the multi-byte code pages keep the
// byte's own value and write through ISO-8859-1.
TEST(EncodingCharsMultiByte, ByteHelpersTreatMultiBytePagesAsLatin1) {
  for (EncodingId id : {100, 104, 108, 196}) {
    EXPECT_EQ(ByteToUnicode(0x80, id), 0x0080) << int(id);
    EXPECT_EQ(ByteToUnicode(0xA4, id), 0x00A4) << int(id);
    ConversionLost = false;
    EXPECT_EQ(UnicodeToByte(0x00E9, id), 0xE9) << int(id);
    EXPECT_FALSE(ConversionLost);
    EXPECT_EQ(UnicodeToByte(0x3042, id), '?') << int(id);
    EXPECT_TRUE(ConversionLost);
  }
  ConversionLost = false;
}

TEST(EncodingCharsMultiByte, SystemAnsiTablesOfTheDoubleBytePages) {
  EXPECT_EQ(&AnsiReverseTable(100), &UnicodeToWin932Table());
  EXPECT_EQ(&AnsiReverseTable(101), &UnicodeToWin949Table());
  EXPECT_EQ(&AnsiReverseTable(102), &UnicodeToWin936Table());
  EXPECT_EQ(&AnsiReverseTable(103), &UnicodeToWin950Table());
  EXPECT_EQ(&AnsiReverseTable(7), &UnicodeToWin950Table());
}

// CanEncodeInSystemAnsi in processes whose ANSI code page is double-byte.
TEST(EncodingCharsMultiByteDeathTest, CanEncodeInADoubleByteSystemCodePage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process reads the code page
  struct Case {
    const char* codePage;
    char16_t yes, no;
  } cases[] = {
      {"932", 0x3042, 0x00A9},   // hiragana; the copyright sign has no 932 code
      {"949", 0xAC00, 0x0E01},
      {"936", 0x4E00, 0xAC00},
      {"950", 0x4E00, 0xAC00},
  };
  const char* saved = std::getenv("VANTORIQUE_ANSI_CODEPAGE");
  const std::string restore = saved ? saved : "";
  for (const Case& c : cases) {
    setenv("VANTORIQUE_ANSI_CODEPAGE", c.codePage, 1);
    EXPECT_EXIT(
        {
          ConversionLost = true;
          const bool yes = CanEncodeInSystemAnsi(c.yes) && !ConversionLost;
          const bool no = !CanEncodeInSystemAnsi(c.no) && ConversionLost;
          const bool euro = CanEncodeInSystemAnsi(0x20AC) && CanEncodeInSystemAnsi(u'A');
          const bool surrogate = !CanEncodeInSystemAnsi(0xD800);
          std::exit(yes && no && euro && surrogate ? 7 : 1);
        },
        ::testing::ExitedWithCode(7), "")
        << c.codePage;
  }
  if (saved)
    setenv("VANTORIQUE_ANSI_CODEPAGE", restore.c_str(), 1);
  else
    unsetenv("VANTORIQUE_ANSI_CODEPAGE");
}

}  // namespace
}  // namespace vtq
