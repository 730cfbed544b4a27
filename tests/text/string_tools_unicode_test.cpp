/*
 * Checks how many base characters and display columns a text takes. Ranges are 1-based with both
 * ends included, are clipped to the string and give 0 when the end precedes the start.
 */
#include <gtest/gtest.h>

#include "text/string_tools.h"

namespace vtq {
namespace {

TEST(StringToolsUnicode, BaseCharsAndDisplayWidth) {
  // One column for the letter, none for the combining mark and two for the ideograph: width 3, but
  // two base characters.
  const std::u16string s = u"a\u0301\u4E00";
  EXPECT_EQ(DisplayWidthInRange(s, 1, 3), 3);
  EXPECT_EQ(CountBaseChars(s), 2);
  EXPECT_EQ(CountBaseCharsInRange(s, 2, 3), 1);
  EXPECT_EQ(CountBaseCharsInRange(s, 2, 2), 0);
  EXPECT_EQ(CountBaseCharsInRange(s, 3, 2), 0);
  EXPECT_EQ(DisplayWidthInRange(s, 3, 2), 0);
  EXPECT_EQ(DisplayWidthInRange(s, 1, 2), 1);
  // Positions outside the string are clipped to it.
  EXPECT_EQ(DisplayWidthInRange(s, 0, 9), 3);
  EXPECT_EQ(CountBaseCharsInRange(s, -4, 40), 2);
  EXPECT_EQ(CountBaseChars(u""), 0);
  EXPECT_EQ(DisplayWidthInRange(u"", 1, 1), 0);
  EXPECT_EQ(CountBaseChars(u"\u0903\u20DD\u0300x"), 1);  // Mc, Me, Mn

  // Mostly values on both sides of a range edge, such as 0x11FF and 0x1200. The mark 0x3099 has
  // width 0 between wide units, so marks take precedence over the wide ranges.
  const std::pair<char16_t, int32_t> widths[] = {
      {u'a', 1},    {0x0301, 0},  {0x0903, 0},  {0x20DD, 0},  {0x10FF, 1},  {0x1100, 2},  {0x11FF, 2},
      {0x1200, 1},  {0x2E7F, 1},  {0x2E80, 2},  {0x3000, 2},  {0x3099, 0},  {0x4E00, 2},  {0xAC00, 2},
      {0xD7AF, 2},  {0xD7B0, 1},  {0xD800, 1},  {0xF8FF, 1},  {0xF900, 2},  {0xFAFF, 2},  {0xFB00, 1},
      {0xFE20, 0},  {0xFE30, 2},  {0xFE4F, 2},  {0xFE50, 1},  {0xFF00, 1},  {0xFF01, 2},  {0xFF60, 2},
      {0xFF61, 1},  {0xFF76, 1},  {0xFFDF, 1},  {0xFFE0, 2},  {0xFFE6, 2},  {0xFFE7, 1},  {0xFFFF, 1},
  };
  for (const auto& [c, w] : widths) EXPECT_EQ(DisplayWidthOfChar(c), w) << std::hex << int(c);
}

}  // namespace
}  // namespace vtq
