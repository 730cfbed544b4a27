#include "regex/regex_feature_names.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "regex/regex_features.h"
#include "support/tsv.h"

namespace vtq {
namespace {

// One generated name: its aspect and the meaning written above it.
struct TGeneratedName {
  int Kind = -1, Index = -1;
  std::string Meaning;
};

std::map<std::string, TGeneratedName> ReadGeneratedNames() {
  std::ifstream in(std::string(VTQ_SOURCE_DIR) + "/regex/regex_feature_names.inc");
  EXPECT_TRUE(in.good());
  const std::regex comment(R"(^// \{(\d+),(\d+)\} (.*)$)");
  const std::regex constant(R"(^inline constexpr TRegexAspect (fa\w+)\{(\d+), (\d+)\};$)");
  std::map<std::string, TGeneratedName> names;
  TGeneratedName pending;
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_match(line, m, comment)) {
      pending = {std::stoi(m[1]), std::stoi(m[2]), m[3]};
    } else if (std::regex_match(line, m, constant)) {
      // The comment above a constant names the same aspect.
      EXPECT_EQ(pending.Kind, std::stoi(m[2])) << m[1];
      EXPECT_EQ(pending.Index, std::stoi(m[3])) << m[1];
      EXPECT_TRUE(names.emplace(m[1], pending).second) << "named twice: " << m[1];
      pending = {};
    }
  }
  return names;
}

TEST(RegexAspectNames, EveryNameCarriesItsCatalogueMeaning) {
  const auto names = ReadGeneratedNames();
  int rows = 0;
  for (const auto& row : test::ReadTsv("regex/data/feature_names.tsv")) {
    if (row[0] == "kind") continue;  // the column names
    ASSERT_GE(row.size(), 3u);
    ++rows;
    const auto it = names.find(row[2]);
    ASSERT_NE(it, names.end()) << row[2];
    const TGeneratedName& n = it->second;
    EXPECT_EQ(std::to_string(n.Kind), row[0]) << row[2];
    EXPECT_EQ(std::to_string(n.Index), row[1]) << row[2];
    ASSERT_LT(n.Kind, kRegexAspectKinds) << row[2];
    EXPECT_LT(n.Index, RegexAspectSetWidth(n.Kind)) << row[2];
    const std::string note = row.size() > 3 ? row[3] : "";
    const char* meaning = RegexAspectMeaning({uint8_t(n.Kind), uint8_t(n.Index)});
    if (meaning) {
      // The catalogue's meaning first, then the row's own note.
      EXPECT_EQ(n.Meaning, note.empty() ? std::string(meaning) : std::string(meaning) + "; " + note) << row[2];
    } else {
      // An index the catalogue leaves open is named only with a note saying what it is.
      EXPECT_FALSE(note.empty()) << row[2];
      EXPECT_EQ(n.Meaning, note) << row[2];
    }
  }
  EXPECT_EQ(names.size(), size_t(rows));
}

TEST(RegexAspectNames, NamesAreTheCataloguedAspects) {
  // A few names the parser and compilers set and test, spelled out.
  EXPECT_EQ(faCaret, (TRegexAspect{5, 0}));
  EXPECT_EQ(faDollar, (TRegexAspect{5, 1}));
  EXPECT_EQ(faAlternation, (TRegexAspect{1, 7}));
  EXPECT_EQ(faLazy, (TRegexAspect{3, 13}));
  EXPECT_EQ(faPossessive, (TRegexAspect{3, 14}));
  EXPECT_EQ(faLiteralLineBreak, (TRegexAspect{2, 31}));
  EXPECT_STREQ(RegexAspectMeaning(faCaret), "\"^\"");
  // Sets and case labels built from names keep the names' indices.
  static_assert(IndexOf<rakAnchors>(faDollar) == 1);
  static_assert(AspectsOf<TAspectSet5>({faCaret, faDollar}) == TAspectSet5{0, 1});
  static_assert(AspectsFromTo<TAspectSet3>(faLazy, faPossessive) == TAspectSet3{13, 14});
  EXPECT_STREQ(RegexAspectMeaning(faQuoteEnd), "\"\\E\", end of a quoted span");
}

}  // namespace
}  // namespace vtq
