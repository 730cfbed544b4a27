/*
 * Checks how a UTF-16 buffer turns its text into byte strings in other encodings, comparing exact
 * bytes. The global ConversionLost flag is a second result: in the tables, a character that the
 * target cannot hold becomes "?" and raises it. Because the flag is shared state, the tests that
 * read it lower it before each conversion they judge.
 */
#include <gtest/gtest.h>

#include "buffer/unicode_string_data.h"
#include "text/codepages.h"

namespace vtq {
namespace {

TEST(AnsiText, ConvertsToUnicodeAndSingleByteEncodings) {
  TKVEditorDataUnicodeString d(u"a\u00E9\u20AC");
  struct Case {
    EncodingId target;
    std::string bytes;
    bool lost;
  } cases[] = {
      {1, "a\xC3\xA9\xE2\x82\xAC", false},
      {6, std::string("a\0\xE9\0\xAC\x20", 6), false},
      {7, std::string("\0a\0\xE9\x20\xAC", 6), false},
      {4, std::string("a\0\0\0\xE9\0\0\0\xAC\x20\0\0", 12), false},
      {5, std::string("\0\0\0a\0\0\0\xE9\0\0\x20\xAC", 12), false},
      {10, "a\xE9\x80", false},
      {18, "a\xE9?", true},
      {0, "a\xE9?", true},
      {99, "a??", true},
  };
  for (const Case& c : cases) {
    ConversionLost = false;
    EXPECT_EQ(d.GetAllAnsiText(c.target), c.bytes) << int(c.target);
    EXPECT_EQ(ConversionLost, c.lost) << int(c.target);
  }
  ConversionLost = false;
  // Offsets count bytes, and a range given backwards still yields its text in reading order: 6
  // down to 2 covers é (bytes 2 to 4) and € (4 to 6), written as two and three UTF-8 bytes.
  EXPECT_EQ(d.GetAnsiText(6, 2, 1), "\xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(d.GetSystemAnsiText(d.PosAt(0), 4), "a\xE9");
  TKVEditorDataUnicodeString empty;
  EXPECT_EQ(empty.GetAllAnsiText(1), "");
}

TEST(AnsiText, SupplementaryCharactersStayWhole) {
  // U+1F600 as a surrogate pair, and a lone high surrogate.
  TKVEditorDataUnicodeString pair(u"x\U0001F600y");
  struct Case {
    EncodingId target;
    std::string bytes;
    bool lost;
  } cases[] = {
      {1, "x\xF0\x9F\x98\x80y", false},  // four bytes, never CESU-8
      {4, std::string("x\0\0\0\x00\xF6\x01\0y\0\0\0", 12), false},
      {5, std::string("\0\0\0x\0\x01\xF6\x00\0\0\0y", 12), false},
      {6, std::string("x\0\x3D\xD8\x00\xDEy\0", 8), false},
      {10, "x?y", true},  // one character lost, one "?"
      {16, "x?y", true},
  };
  for (const Case& c : cases) {
    ConversionLost = false;
    EXPECT_EQ(pair.GetAllAnsiText(c.target), c.bytes) << int(c.target);
    EXPECT_EQ(ConversionLost, c.lost) << int(c.target);
  }
  TKVEditorDataUnicodeString lone(std::u16string(u"a") + char16_t(0xD800) + u"b");
  for (EncodingId target : {EncodingId{1}, EncodingId{4}}) {
    ConversionLost = false;
    const std::string out = lone.GetAllAnsiText(target);
    EXPECT_TRUE(ConversionLost);
    // In UTF-8 the surrogates D800 to DFFF would all begin with the byte ED.
    EXPECT_EQ(out.find("\xED"), std::string::npos);  // no encoded surrogate
  }
  ConversionLost = false;
}

TEST(AnsiText, EncodingsOfOtherStoresAreRefused) {
  TKVEditorDataUnicodeString d(u"a");
  // CESU-8 and the stateful encodings have no encoder here.
  for (EncodingId target : {EncodingId{130}, EncodingId{210}})
    EXPECT_THROW(d.GetAllAnsiText(target), EKVEditorDataError) << int(target);
}

}  // namespace
}  // namespace vtq
