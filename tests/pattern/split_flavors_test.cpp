/*
 * Checks the tables that describe the regex split flavors: identifiers, display names, versions
 * and flag sets, all indexed by the same flavor ordinal. The flags of every flavor are compared
 * with a data file, and a few are repeated here as literal values. FlagBits and Parse turn a flag
 * word and a list of numbers into sets, so a mismatch shows the bit numbers.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pattern/split_flavors.h"
#include "platform/utf.h"
#include "support/tsv.h"

namespace vtq {
namespace {

std::set<unsigned> FlagBits(TSplitFlavorFlags flags) {
  std::set<unsigned> out;
  for (unsigned i = 0; i < 64; ++i)
    if (SplitFlagSet(flags, i)) out.insert(i);
  return out;
}

// Reads numbers separated by white space and stops at the first thing that is not a number. An
// empty list gives an empty set.
std::set<unsigned> Parse(const std::string& list) {
  std::set<unsigned> out;
  std::stringstream ss(list);
  unsigned v;
  while (ss >> v) out.insert(v);
  return out;
}

TEST(SplitFlavors, ColumnsHaveOneEntryPerFlavor) {
  EXPECT_EQ(kRegexSplitFlavorCount, 19);
  EXPECT_EQ(std::u16string(RegexSplitFlavorIDs[0]), u"delphi");
  EXPECT_EQ(std::u16string(RegexSplitFlavorIDs[10]), u"javascript");
  EXPECT_EQ(std::u16string(RegexSplitFlavorIDs[18]), u"xpath");
  EXPECT_EQ(std::string(RegexSplitFlavorIDsUTF8[15]), "phppreg");
  // Display names keep the en dash of version ranges.
  EXPECT_EQ(std::u16string(RegexSplitFlavorNames[0]), u"Delphi XE\u2013XE5 (TRegEx)");
  EXPECT_EQ(std::u16string(RegexSplitFlavorNames[18]), u"XPath");
  EXPECT_EQ(RegexSplitFlavorVersions[1], 410u);
  EXPECT_EQ(RegexSplitFlavorVersions[12], 450u);
  // The UTF-8 identifiers are a separate table, so each entry is checked against its UTF-16
  // counterpart.
  for (int i = 0; i < kRegexSplitFlavorCount; ++i)
    EXPECT_EQ(std::string(RegexSplitFlavorIDsUTF8[i]), Utf16ToUtf8(RegexSplitFlavorIDs[i])) << i;
}

// The splitter's table of switches, flavor by flavor, as the splitter's own
// documentation lists them (every bit spelled out).
TEST(SplitFlavors, FlagsMatchTheSplitterTable) {
  int n = 0;
  for (const auto& cells : test::ReadTsv("flavors/data/split_flavors.tsv", true)) {
    ASSERT_EQ(cells.size(), 6u);
    const int ordinal = std::stoi(cells[0]);
    // Rows must be in ordinal order from 0 without gaps; together with the count after the loop
    // this proves that no flavor is missing from the file.
    ASSERT_EQ(ordinal, n);
    EXPECT_EQ(Utf16ToUtf8(RegexSplitFlavorIDs[ordinal]), cells[1]);
    EXPECT_EQ(Utf16ToUtf8(RegexSplitFlavorNames[ordinal]), cells[2]);
    EXPECT_EQ(RegexSplitFlavorVersions[ordinal], static_cast<uint32_t>(std::stoul(cells[3])));
    EXPECT_EQ(FlagBits(RegexSplitFlavorFlags[ordinal]), Parse(cells[5])) << cells[1];
    ++n;
  }
  EXPECT_EQ(n, kRegexSplitFlavorCount);
}

TEST(SplitFlavors, PointValues) {
  struct Case {
    int flavor;
    std::set<unsigned> bits;
  };
  const Case cases[] = {
      {5, {0, 1, 4, 6, 7, 10, 11, 14, 16, 18, 19, 20, 22, 24, 27}},  // java
      {9, {0, 3, 6, 7, 12, 19, 27}},                                  // quirks
      {16, {0, 10, 11, 19, 20, 27}},                                  // r
      {18, {0, 10, 11, 13, 17, 27}},                                  // xpath
  };
  // Whole sets are compared, so an extra flag fails just as a missing one does.
  for (const auto& c : cases) EXPECT_EQ(FlagBits(RegexSplitFlavorFlags[c.flavor]), c.bits) << c.flavor;
  // r, postgres and xpath never take a limit: none of the limit forms 1 to 3.
  for (int f : {16, 17, 18})
    for (unsigned b : {1u, 2u, 3u}) EXPECT_FALSE(SplitFlagSet(RegexSplitFlavorFlags[f], b)) << f;
  // Only dotnet11 leaves out the groups after a non-participating one.
  for (int f = 0; f < kRegexSplitFlavorCount; ++f)
    EXPECT_EQ(SplitFlagSet(RegexSplitFlavorFlags[f], 36), f == 3) << f;
}

TEST(SplitFlavors, OutsideValuesAreGuarded) {
  // Ordinals outside 0 to 18 yield no flags instead of reading past the table.
  EXPECT_EQ(SplitFlavorFlags(-1), 0u);
  EXPECT_EQ(SplitFlavorFlags(19), 0u);
  EXPECT_EQ(SplitFlavorFlags(255), 0u);
  EXPECT_EQ(SplitFlavorFlags(7), RegexSplitFlavorFlags[7]);
  // All 64 bits are set, yet bit 64 is reported as clear. Shifting a 64-bit value by 64 is
  // undefined in C++, so the index has to be checked first.
  EXPECT_FALSE(SplitFlagSet(~TSplitFlavorFlags{0}, 64));
  EXPECT_FALSE(IsValidSplitFlavor(19));
  EXPECT_TRUE(IsValidSplitFlavor(0));
}

}  // namespace
}  // namespace vtq
