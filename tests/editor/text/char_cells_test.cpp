#include <gtest/gtest.h>

#include "editor/text/char_cells.h"
#include "text/unicode.h"

namespace vtq {
namespace {

TEST(CharCellsTest, WideMarkAndSurrogateClasses) {
  struct Case {
    char16_t c;
    bool wide, mark, high, low;
  } cases[] = {
      {u'a', false, false, false, false},
      {0x10FF, false, false, false, false},  // just below the Hangul jamo
      {0x1100, true, false, false, false},   // Hangul jamo, first and last
      {0x11FF, true, false, false, false},
      {0x1200, false, false, false, false},
      {0x2E7F, false, false, false, false},
      {0x2E80, true, false, false, false},   // CJK radicals up to the Hangul syllables
      {0x4E00, true, false, false, false},
      {0xD7AF, true, false, false, false},
      {0xD7B0, false, false, false, false},
      {0xD800, false, false, true, false},
      {0xDBFF, false, false, true, false},
      {0xDC00, false, false, false, true},
      {0xDFFF, false, false, false, true},
      {0xE000, false, false, false, false},
      {0xF900, true, false, false, false},
      {0xFAFF, true, false, false, false},
      {0xFE30, true, false, false, false},
      {0xFE4F, true, false, false, false},
      {0xFE50, false, false, false, false},
      {0xFF01, true, false, false, false},   // full-width forms, not the half-width ones
      {0xFF60, true, false, false, false},
      {0xFF61, false, false, false, false},
      {0xFFE0, true, false, false, false},
      {0xFFE6, true, false, false, false},
      {0xFFE7, false, false, false, false},
      {0x0301, false, true, false, false},   // Mn
      {0x0903, false, true, false, false},   // Mc
      {0x20DD, false, true, false, false},   // Me
      {0x3099, true, true, false, false},    // a wide combining mark
      {0x00B4, false, false, false, false},  // a spacing accent is no mark
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<int>(c.c));
    EXPECT_EQ(IsWideChar(c.c), c.wide);
    EXPECT_EQ(IsMarkChar(c.c), c.mark);
    EXPECT_EQ(IsHighSurrogateUnit(c.c), c.high);
    EXPECT_EQ(IsLowSurrogateUnit(c.c), c.low);
  }
}

// The marks are answered inline below U+0300: every unit of the BMP agrees
// with the general categories.
TEST(CharCellsTest, MarksAreTheCombiningCategoriesEverywhere) {
  const auto& categories = UnicodeCategoryTable();
  int marks = 0;
  for (uint32_t c = 0; c <= 0xFFFF; ++c) {
    const uint8_t category = categories[static_cast<char16_t>(c)];
    const bool mark = category == ugcMn || category == ugcMc || category == ugcMe;
    ASSERT_EQ(IsMarkChar(static_cast<char16_t>(c)), mark) << "U+" << std::hex << c;
    marks += mark;
  }
  EXPECT_GT(marks, 500);
}

TEST(CharCellsTest, MonoWidthDoublesOnlyWideCharactersWhenAsked) {
  EXPECT_EQ(MonoCharWidth(u'a', true, 7), 7);
  EXPECT_EQ(MonoCharWidth(0x4E00, true, 7), 14);
  EXPECT_EQ(MonoCharWidth(0x4E00, false, 7), 7);
  EXPECT_EQ(MonoCharWidth(0x0301, true, 7), 7);
}

TEST(CharCellsTest, LastAtOrBeforeFindsTheEntryHoldingAnOffset) {
  const TKVEditorLineBreakArray breaks = {{0, lbImplicit}, {4, lbLF}, {4, lbLF}, {10, lbCRLF}, {10, lbImplicit}};
  struct Case {
    int32_t last, offset, expected;
  } cases[] = {
      {3, -1, 0},  // before the first entry
      {3, 0, 0},   {3, 3, 0},
      {3, 4, 2},   // of equal offsets, the last one
      {3, 9, 2},   {3, 10, 3}, {3, 1000, 3},
      {1, 1000, 1},  // Last bounds the search
      {0, 5, 0},   {-1, 5, 0},
      {99, 1000, 4},  // a Last beyond the array is clipped to it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "last " << c.last << ", offset " << c.offset);
    EXPECT_EQ(LastAtOrBefore(breaks, c.last, c.offset), c.expected);
  }
  EXPECT_EQ(LastAtOrBefore(TKVEditorLineBreakArray{}, 5, 3), 0);
}

}  // namespace
}  // namespace vtq
