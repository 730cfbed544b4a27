// Unicode 4.0.0's case folding data against the case mappings of the Unicode
// tables, and the lookups built from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "text/case_folding.h"
#include "text/unicode.h"

namespace vtq {
namespace {

// Each simple fold joins a unit with its case partners: the fold is the lower
// case, or for a unit without one the lower case of its upper case. Only the
// dotted capital I and the dotless small i have no simple fold though they
// have case mappings (their folds are the Turkic and full entries).
TEST(CaseFoldingData, SimpleFoldsJoinEachUnitWithItsCasePartners) {
  int folded = 0;
  for (uint32_t u = 0; u < 0x10000; ++u) {
    const char16_t c = char16_t(u);
    const char16_t lower = UnicodeLowerTable()[c], upper = UnicodeUpperTable()[c];
    char16_t want = lower != c ? lower : upper != c ? UnicodeLowerTable()[upper] : c;
    if (c == 0x0130 || c == 0x0131) want = c;
    ASSERT_EQ(uint32_t(SimpleCaseFold(c)), uint32_t(want)) << std::hex << u;
    folded += SimpleCaseFold(c) != c;
  }
  EXPECT_EQ(folded, 726);  // the C and S entries of the BMP
}

// The entries are in code point order, each status as the data defines it:
// full folds of two or three characters, the others of one; a unit with a
// full fold beside a simple one keeps the simple one for SimpleCaseFold.
TEST(CaseFoldingData, EntriesHaveTheShapeOfTheirStatus) {
  char32_t last = 0;
  std::set<char32_t> simple, full;
  for (const TCaseFoldEntry& e : CaseFoldEntries()) {
    EXPECT_GE(uint32_t(e.Source), uint32_t(last));
    last = e.Source;
    const int n = (e.Target[0] != 0) + (e.Target[1] != 0) + (e.Target[2] != 0);
    EXPECT_EQ(n > 1, e.Status == 'F') << std::hex << uint32_t(e.Source);
    EXPECT_TRUE(std::string("CSFT").find(e.Status) != std::string::npos);
    if (e.Status == 'C' || e.Status == 'S') {
      EXPECT_TRUE(simple.insert(e.Source).second) << std::hex << uint32_t(e.Source);
    }
    if (e.Status == 'F') full.insert(e.Source);
    if (e.Status == 'S') {
      EXPECT_TRUE(full.count(e.Source)) << "a simple entry beside its full one";
    }
  }
  EXPECT_EQ(CaseFoldEntries().size(), 871u);
  // Deseret is folded beyond the BMP.
  EXPECT_EQ(uint32_t(SimpleCaseFold(0x10400)), 0x10428u);
}

TEST(CaseFoldingData, FullFoldsAndTheUnitsOfEach) {
  struct {
    char16_t Unit;
    std::u16string Folded;
    std::u16string Units;  // every unit with that full fold
  } const cases[] = {
      {0x00DF, u"ss", u"\u00df"},
      {0xFB00, u"ff", u"\ufb00"},
      {0xFB03, u"ffi", u"\ufb03"},
      {0xFB05, u"st", u"\ufb05\ufb06"},
      {0x0149, u"\u02bcn", u"\u0149"},
      {0x0130, u"i\u0307", u"\u0130"},
      {0x0390, u"\u03b9\u0308\u0301", u"\u0390\u1fd3"},
      {0x1F88, u"\u1f00\u03b9", u"\u1f80\u1f88"},
      {0x1FB3, u"\u03b1\u03b9", u"\u1fb3\u1fbc"},
      {0x0587, u"\u0565\u0582", u"\u0587"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(FoldsToSeveral(c.Unit));
    EXPECT_EQ(FullCaseFold(c.Unit), c.Folded) << std::hex << int(c.Unit);
    EXPECT_EQ(UnitsFoldingTo(c.Folded), c.Units) << std::hex << int(c.Unit);
  }
  for (char16_t u : {u's', u'S', char16_t(0x017F), char16_t(0x212A), char16_t(0x03A3), char16_t(0x0131)}) {
    EXPECT_FALSE(FoldsToSeveral(u));
    EXPECT_EQ(FullCaseFold(u), std::u16string(1, char16_t(SimpleCaseFold(u))));
  }
  const std::u16string several = UnitsFoldingToSeveral();
  EXPECT_EQ(several.size(), 103u);  // every full entry lies in the BMP
  EXPECT_TRUE(std::is_sorted(several.begin(), several.end()));
  for (char16_t u : several) EXPECT_GT(FullCaseFold(u).size(), 1u) << std::hex << int(u);
  EXPECT_EQ(UnitsFoldingTo(u"s"), u"");
  EXPECT_EQ(UnitsFoldingTo(u"sss"), u"");
}

}  // namespace
}  // namespace vtq
