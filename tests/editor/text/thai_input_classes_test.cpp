#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace vtq::test {
namespace {

#include "editor/text/thai_input_classes.inc"

// The typed-Thai classes as the system defines them: consonants, tone marks,
// leading and following vowels, above and below vowels, SARA AM.
TEST(ThaiInputClasses, TheGeneratedTableHoldsTheDefinedClasses) {
  ASSERT_EQ(sizeof(kThaiInputClasses), 78u);
  std::array<int, 6> counts{};
  for (uint8_t c : kThaiInputClasses) {
    ASSERT_LT(c, 6);
    ++counts[c];
  }
  EXPECT_EQ(counts, (std::array<int, 6>{6, 47, 5, 8, 11, 1}));
  auto classOf = [](char16_t C) { return kThaiInputClasses[C - 0x0E01]; };
  EXPECT_EQ(classOf(0x0E01), 1);
  EXPECT_EQ(classOf(0x0E2F), 1);
  EXPECT_EQ(classOf(0x0E30), 3);
  EXPECT_EQ(classOf(0x0E31), 4);
  EXPECT_EQ(classOf(0x0E33), 5);
  EXPECT_EQ(classOf(0x0E3A), 4);
  EXPECT_EQ(classOf(0x0E3B), 0);
  EXPECT_EQ(classOf(0x0E46), 0);
  EXPECT_EQ(classOf(0x0E47), 4);
  EXPECT_EQ(classOf(0x0E48), 2);
  EXPECT_EQ(classOf(0x0E4C), 2);
  EXPECT_EQ(classOf(0x0E4E), 4);
}

}  // namespace
}  // namespace vtq::test
