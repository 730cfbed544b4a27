/*
 * Checks number parsing and formatting: hex and octal text, byte sizes and letter labels. The
 * parsers do not validate, so odd input has a defined result instead of an error. Byte sizes read
 * a shared decimal separator, which the fixture sets and restores around each test.
 */
#include <gtest/gtest.h>

#include "platform/locale.h"
#include "platform/utf.h"
#include "text/number_text.h"

namespace vtq {
namespace {

TEST(NumberText, HexAndOctalDigits) {
  // Nine digits exceed 32 bits: the leading 1 of 123456789 is shifted out and 0x23456789 =
  // 591751049 remains.
  const std::pair<std::u16string, uint32_t> hex[] = {
      {u"", 0},           {u"ff", 255},        {u"FF", 255},       {u"0", 0},
      {u"7fffffff", 0x7FFFFFFF}, {u"FFFFFFFF", 0xFFFFFFFF}, {u"123456789", 591751049},
      {u"1aB", 0x1AB},
      // no validation: "g" adds its code minus U+0030 (55)
      {u"g", 55},
  };
  for (const auto& [s, v] : hex) EXPECT_EQ(HexToInt(s), v) << Utf16ToUtf8(s);

  EXPECT_EQ(OctToInt(u"17"), 15u);
  EXPECT_EQ(OctToInt(u"37777777777"), 0xFFFFFFFFu);
  EXPECT_EQ(OctToInt(u""), 0u);
  EXPECT_EQ(OctToInt(u"9"), 9u);  // no validation either

  // The leading zero is not added to the value 0, which stays "0", while the suffix still is.
  struct Case {
    uint32_t value;
    bool zero, suffix;
    std::u16string text;
  } oct[] = {
      {8, false, false, u"10"}, {8, true, false, u"010"}, {8, false, true, u"10o"},
      {8, true, true, u"010o"}, {0, false, false, u"0"},  {0, true, false, u"0"},
      {0, false, true, u"0o"},  {0, true, true, u"0o"},   {4294967295u, false, false, u"37777777777"},
      {7, false, false, u"7"},
  };
  for (const auto& c : oct) EXPECT_EQ(IntToOct(c.value, c.zero, c.suffix), c.text) << c.value;
}

class ByteSizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The separator outlives the test, so it is put back in TearDown for later tests.
    saved_ = DecimalSeparator();
    SetDecimalSeparator(u'.');
  }
  void TearDown() override { SetDecimalSeparator(saved_); }
  char16_t saved_ = u'.';
};

TEST_F(ByteSizeTest, RowsAndRounding) {
  // The size before rounding picks the number of decimals: 10239 is below 10240, keeps two and
  // rounds up to 10.00. Sizes from 100 units on are cut, not rounded, so 1048575 gives 1023 kB.
  // Negative sizes stay in bytes.
  const std::pair<int64_t, const char16_t*> cases[] = {
      {0, u"0 B"},
      {1023, u"1023 B"},
      {-5, u"-5 B"},
      {1024, u"1.00 kB"},
      {1536, u"1.50 kB"},
      {10239, u"10.00 kB"},
      {10240, u"10.0 kB"},
      {102399, u"100.0 kB"},
      {102400, u"100 kB"},
      {1048575, u"1023 kB"},
      {1048576, u"1.00 MB"},
      {10485760, u"10.0 MB"},
      {104857600, u"100 MB"},
      {1073741823, u"1023 MB"},
      {1073741824, u"1.00 GB"},
      {10737418240, u"10.0 GB"},
      {107374182399, u"100.0 GB"},
      {107374182400, u"100 GB"},
      {1099511627776, u"1024 GB"},
      {INT64_MAX, u"8589934591 GB"},
      {INT64_MIN, u"-9223372036854775808 B"},
  };
  for (const auto& [n, text] : cases) EXPECT_EQ(FormatByteSize(n), text) << n;
}

TEST_F(ByteSizeTest, UsesTheLocaleDecimalSeparator) {
  SetDecimalSeparator(u',');
  EXPECT_EQ(FormatByteSize(1536), u"1,50 kB");
  EXPECT_EQ(FormatByteSize(10485760), u"10,0 MB");
  EXPECT_EQ(FormatByteSize(102400), u"100 kB");
}

TEST(NumberText, LetterLabels) {
  // Base 26 of n - 1 with A as zero: 27 gives 26 = 1 * 26 + 0, hence BA, not AA. Values below 1
  // have no label.
  const std::pair<int32_t, std::u16string> cases[] = {
      {1, u"A"}, {2, u"B"}, {26, u"Z"}, {27, u"BA"}, {52, u"BZ"}, {53, u"CA"},
      {676, u"ZZ"}, {677, u"BAA"}, {0, u""}, {-3, u""},
  };
  for (const auto& [n, label] : cases) EXPECT_EQ(NumberToLetters(n), label) << n;
  EXPECT_FALSE(NumberToLetters(INT32_MAX).empty());
}

}  // namespace
}  // namespace vtq
