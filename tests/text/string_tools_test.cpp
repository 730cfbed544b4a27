/*
 * Checks small text helpers: ASCII tests, full-width forms, narrowing to bytes, removal of
 * accelerator marks and position searches. The conversions work unit by unit, except that
 * accelerator removal looks ahead for a pair or a bracketed group. Searches return 1-based
 * positions, with 0 for no match.
 */
#include <gtest/gtest.h>

#include "platform/utf.h"
#include "text/string_tools.h"

namespace vtq {
namespace {

TEST(StringTools, AsciiTests) {
  EXPECT_TRUE(IsAsciiText(u""));
  EXPECT_TRUE(IsAsciiText(u"\t hello ~"));
  // 0x7F counts as not ASCII here, although it is below 0x80; the tab and the zero byte pass.
  EXPECT_FALSE(IsAsciiText(u"a\u007F"));
  EXPECT_FALSE(IsAsciiText(u"caf\u00E9"));
  EXPECT_FALSE(IsAsciiText(u"\uFF21"));
  EXPECT_TRUE(IsAsciiByteString(""));
  // The explicit length keeps the zero byte inside the string; a plain literal would end there.
  EXPECT_TRUE(IsAsciiByteString(std::string("a\0~", 3)));
  EXPECT_FALSE(IsAsciiByteString("a\x7F"));
  EXPECT_FALSE(IsAsciiByteString("\xE9"));
}

TEST(StringTools, FullWidthFormsFollowTheDecompositions) {
  int changed = 0;
  for (uint32_t c = 0; c <= 0xFFFF; ++c)
    if (CharToFullWidth(static_cast<char16_t>(c)) != c) ++changed;
  // Counting over all 16-bit units catches a change to a unit that the table below does not list.
  EXPECT_EQ(changed, 226);

  // From ! to ~ the distance is fixed: 0x41 + 0xFEE0 = 0xFF21. The space breaks this rule and
  // gives 0x3000. Half-width forms go the other way, out of the 0xFF00 block, and a sound mark
  // such as 0xFF9E is mapped alone, not merged with the letter before it.
  const std::pair<char16_t, char16_t> cases[] = {
      {u'A', 0xFF21},   {u' ', 0x3000},   {u'!', 0xFF01},   {u'~', 0xFF5E},   {0x00A2, 0xFFE0},
      {0x00A3, 0xFFE1}, {0x00A5, 0xFFE5}, {0x00A6, 0xFFE4}, {0x00AC, 0xFFE2}, {0x00AF, 0xFFE3},
      {0x20A9, 0xFFE6}, {0x2985, 0xFF5F}, {0x2986, 0xFF60}, {0xFF61, 0x3002}, {0xFF65, 0x30FB},
      {0xFF71, 0x30A2}, {0xFF76, 0x30AB}, {0xFF9E, 0x3099}, {0xFF9F, 0x309A}, {0xFFA0, 0x3164},
      {0xFFA1, 0x3131}, {0xFFBE, 0x314E}, {0xFFC2, 0x314F}, {0xFFC7, 0x3154}, {0xFFCA, 0x3155},
      {0xFFCF, 0x315A}, {0xFFD2, 0x315B}, {0xFFD7, 0x3160}, {0xFFDA, 0x3161}, {0xFFDC, 0x3163},
      {0xFFE8, 0x2502}, {0xFFE9, 0x2190}, {0xFFEC, 0x2193}, {0xFFED, 0x25A0}, {0xFFEE, 0x25CB},
      // unchanged: the full-width forms, the gaps of the half-width Hangul, others
      {0xFF21, 0xFF21}, {0xFFC8, 0xFFC8}, {0xFFBF, 0xFFBF}, {0xFFC1, 0xFFC1}, {0xFFD0, 0xFFD0},
      {0xFFDD, 0xFFDD}, {0xFFDF, 0xFFDF}, {0x00A4, 0x00A4}, {0x007F, 0x007F}, {0x001F, 0x001F},
      {0x3000, 0x3000}, {0xFFFF, 0xFFFF}, {0x0000, 0x0000},
  };
  for (const auto& [from, to] : cases) EXPECT_EQ(CharToFullWidth(from), to) << std::hex << int(from);
  EXPECT_EQ(StringToFullWidth(u"a b\uFF76\uFFC8"), u"\uFF41\u3000\uFF42\u30AB\uFFC8");
  EXPECT_EQ(StringToFullWidth(u""), u"");
}

TEST(StringTools, SmallConversions) {
  EXPECT_EQ(SpacesToNonBreaking(u" a  b\t"), u"\u00A0a\u00A0\u00A0b\t");
  // Only ASCII letters and digits survive; é and the full-width A are dropped.
  EXPECT_EQ(StripNonAlphanumeric(u"a-Z_09 é\uFF21!"), u"aZ09");
  EXPECT_EQ(StripNonAlphanumeric(u""), u"");
  // Each unit keeps its low 8 bits, so U+0141 becomes 0x41, with no sign of the loss.
  EXPECT_EQ(ByteStringFromString(u"A\u00E9\u0141\uFFFF"), std::string("A\xE9\x41\xFF"));
  EXPECT_EQ(ByteStringFromString(std::u16string(u"a\0b", 3)), std::string("a\0b", 3));
}

TEST(StringTools, StripAccelerators) {
  // A doubled & leaves one, a single & goes, and a complete group such as (&O) goes with its
  // brackets. Without the closing bracket only the & is removed. In (&A)&B the & right after the
  // group stays.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"&&File", u"&File"},
      {u"&File", u"File"},
      {u"E&xit", u"Exit"},
      {u"打开(&O)", u"打开"},
      {u"打开(&O)...", u"打开..."},
      {u"(&A)&B", u"&B"},
      {u"a&", u"a"},
      {u"(&A", u"(A"},
      {u"x(&)", u"x()"},  // too few units after the & for a group
      {u"", u""},
      {u"&&&&", u"&&"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(StripAccelerators(in), out) << Utf16ToUtf8(in);
}

TEST(StringTools, PositionSearches) {
  EXPECT_EQ(CharPos(u'b', u"abcb"), 2);
  EXPECT_EQ(CharPos(u'z', u"abc"), 0);
  EXPECT_EQ(CharPos(u'a', u""), 0);
  EXPECT_EQ(ByteCharPos('\xE9', "caf\xE9"), 4);
  EXPECT_EQ(ByteCharPos('x', "abc"), 0);

  // An empty pattern matches at the start position itself, up to one past the end: in "abc" 4
  // gives 4 and 5 gives 0. A start below 1 finds nothing, whatever the pattern.
  struct Case {
    std::string pattern, text;
    int32_t start, result;
  } cases[] = {
      {"b", "abcb", 3, 4}, {"b", "abcb", 1, 2},  {"b", "abcb", 5, 0},  {"", "abc", 4, 4},
      {"", "abc", 5, 0},   {"", "abc", 1, 1},    {"b", "abcb", 0, 0},  {"", "abc", 0, 0},
      {"b", "abcb", -3, 0}, {"cb", "abcb", 3, 3}, {"abcbx", "abcb", 1, 0}, {"x", "", 1, 0},
      {"", "", 1, 1},      {"bc", "abcb", 3, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ByteStringPosEx(c.pattern, c.text, c.start), c.result) << c.pattern << " " << c.start;
}

}  // namespace
}  // namespace vtq
