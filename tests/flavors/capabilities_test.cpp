/*
 * Checks the feature tables of the regex and replacement flavors against tab-separated files of
 * expected values. Both sides are brought to sets of bit numbers: TableBits and ReplaceBits probe
 * the tables one bit at a time, while ExpandRegexRows and ApplyDelta build the same sets from the
 * written text. A row may be written as changes to the row before it, so the files have to be read
 * in order, and a row's position is its flavor number. Further tests pin chosen rows as literals,
 * probe indexes out of range, and derive the option and switch tables from single bits.
 */
#include <gtest/gtest.h>

#include <array>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "flavor_data.h"
#include "flavors/flavor_capabilities.h"
#include "flavors/flavor_catalogue.h"
#include "regex/regex_features.h"

namespace vtq {
namespace {

using testdata::Bits;
using testdata::ReadTsv;
using Row = std::array<std::set<int>, 9>;

// Probes eight bits beyond the width of the kind's set, so a membership check that answers true
// out there adds a member and breaks the comparison.
std::set<int> TableBits(int flavor, int kind) {
  std::set<int> out;
  for (int i = 0; i < RegexAspectSetWidth(kind) + 8; ++i)
    if (RegexFlavorHas(flavor, kind, i)) out.insert(i);
  return out;
}

std::set<int> ReplaceBits(int flavor) {
  std::set<int> out;
  for (int i = 0; i < 140; ++i)
    if (ReplaceFlavorHas(flavor, i)) out.insert(i);
  return out;
}

// "add 1 2 drop 3-4" applied to a set.
void ApplyDelta(std::set<int>& s, const std::string& text) {
  // The add part has to stand before the drop part, because the drop part is read to the end of
  // the text.
  const auto add = text.find("add "), drop = text.find("drop ");
  // A failed assertion returns from this function alone: the set stays as it was and the caller
  // goes on.
  ASSERT_TRUE(add != std::string::npos || drop != std::string::npos) << text;
  // In "add 1 2 drop 3-4" add is at 0 and drop at 8, so 8 - 0 - 4 = 4 characters, "1 2 ", go to
  // Bits.
  if (add != std::string::npos)
    for (int b : Bits(text.substr(add + 4, drop == std::string::npos ? std::string::npos : drop - add - 4)))
      s.insert(b);
  // Drops come after adds, so a number named in both parts ends up absent.
  if (drop != std::string::npos)
    for (int b : Bits(text.substr(drop + 5))) s.erase(b);
}

// Expands the written rows (family heads in full, later flavors as changes
// from the one before) independently of the generator.
std::vector<Row> ExpandRegexRows() {
  std::vector<Row> rows;
  for (const auto& r : ReadTsv("regex_capabilities.tsv")) {
    const std::string spec = r.at("row");
    std::smatch m;
    // "as 5" repeats the finished row 5. It can only point backwards, since at() throws for a row
    // not yet expanded.
    if (std::regex_match(spec, m, std::regex(R"(as (\d+))"))) {
      rows.push_back(rows.at(static_cast<size_t>(std::stoi(m[1]))));
      continue;
    }
    // "k0: 1 2; k1: 3" becomes "k0: 1 2" and "k1: 3". Leading blanks must go because the kind and
    // the numbers are then taken from fixed positions; a part of blanks alone makes substr throw.
    std::vector<std::string> parts;
    std::stringstream ss(spec);
    std::string part;
    while (std::getline(ss, part, ';')) parts.push_back(part.substr(part.find_first_not_of(' ')));
    Row row;
    // The first part decides for the whole row. With a colon, as in "k3: 5 6", the numbers start
    // at index 4 and kinds not listed stay empty; without it, as in "k3 add 5", the change starts
    // at index 3.
    const bool head = std::regex_match(parts[0], std::regex(R"(k\d: .*)"));
    // Needs an earlier row, so the first row of the file must be written in full.
    if (!head) row = rows.back();
    for (const auto& p : parts) {
      // The digit must be 0 to 8, the indexes of a Row.
      const int kind = p[1] - '0';
      if (head) row[static_cast<size_t>(kind)] = Bits(p.substr(4));
      else ApplyDelta(row[static_cast<size_t>(kind)], p.substr(3));
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(CapabilityTables, RowsEqualTheWrittenFamilies) {
  const auto rows = ExpandRegexRows();
  // Stops the test on a wrong row count, since the loops below index rows by flavor number without
  // a bounds check.
  ASSERT_EQ(rows.size(), static_cast<size_t>(kRegexFlavorCount));
  for (int f = 0; f < kRegexFlavorCount; ++f)
    for (int k = 0; k < 9; ++k) EXPECT_EQ(TableBits(f, k), rows[static_cast<size_t>(f)][static_cast<size_t>(k)]) << f << " k" << k;

  std::vector<std::set<int>> rep;
  for (const auto& r : ReadTsv("replace_capabilities.tsv")) {
    const std::string spec = r.at("bits");
    if (spec.rfind("add", 0) == 0 || spec.rfind("drop", 0) == 0) {
      auto s = rep.back();
      // ApplyDelta takes the add and drop parts from one text here, so semicolons become blanks to
      // keep them out of the numbers. Regex rows are split at semicolons instead.
      std::string plain = spec;
      for (auto& c : plain)
        if (c == ';') c = ' ';
      ApplyDelta(s, plain);
      rep.push_back(s);
    } else {
      rep.push_back(Bits(spec));
    }
  }
  ASSERT_EQ(rep.size(), static_cast<size_t>(kRegexReplaceFlavorCount));
  for (int r = 0; r < kRegexReplaceFlavorCount; ++r) EXPECT_EQ(ReplaceBits(r), rep[static_cast<size_t>(r)]) << r;
}

TEST(CapabilityTables, PointRows) {
  // These literals do not come from the files, so a mistake made alike in a table and its written
  // row still shows.
  EXPECT_EQ(TableBits(rfPerl510, 0),
            (std::set<int>{0, 1, 3, 4, 6, 7, 9, 10, 19, 21, 23, 25, 28, 32, 35, 36, 37}));
  EXPECT_EQ(TableBits(rfPOSIXBRE, 6), (std::set<int>{1, 3, 5}));
  EXPECT_TRUE(TableBits(rfPOSIXBRE, 7).empty());
  EXPECT_TRUE(TableBits(rfPOSIXBRE, 8).empty());
  std::set<int> kavrel7;
  for (int i = 0; i <= 57; ++i)
    if (i != 23 && i != 24 && i != 44) kavrel7.insert(i);
  EXPECT_EQ(TableBits(rfKavrel5, 7), kavrel7);
  EXPECT_EQ(ReplaceBits(rrfPCRE1010),
            (std::set<int>{0, 1, 6, 12, 14, 18, 24, 26, 28, 41, 42, 43, 104, 105, 106, 107, 109, 111}));
  EXPECT_EQ(PCRE2VersionNumbers[0], 1010u);
  EXPECT_EQ(PCRE2VersionNumbers[1], 1020u);
  // Bit 30 of kind 0 marks the five .NET flavors only.
  for (int f = 0; f < kRegexFlavorCount; ++f) EXPECT_EQ(RegexFlavorHas(f, 0, 30), f >= 4 && f <= 8) << f;
  // Kind 8 bit 5 (preprocessing) is set for the Perl flavors 14..20 only; the
  // replacement bit 120 for the Perl replacement flavors 13..17.
  for (int f = 0; f < kRegexFlavorCount; ++f) EXPECT_EQ(RegexFlavorHas(f, 8, 5), f >= 14 && f <= 20) << f;
  for (int r = 0; r < kRegexReplaceFlavorCount; ++r) EXPECT_EQ(ReplaceFlavorHas(r, 120), r >= 13 && r <= 17) << r;
}

TEST(CapabilityTables, EveryFlavorHasTheDot) {
  for (int f = 0; f < kRegexFlavorCount; ++f) EXPECT_TRUE(AspectIn(TRegexAspect{1, 0}, RegexFlavorAspects1[f])) << f;
}

TEST(CapabilityTables, MembershipIsGuarded) {
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    EXPECT_FALSE(RegexFlavorHas(f, 3, 64));
    EXPECT_FALSE(RegexFlavorHas(f, 1, 32));
    EXPECT_FALSE(RegexFlavorHas(f, 6, 192));
    EXPECT_FALSE(RegexFlavorHas(f, 9, 0));
    EXPECT_FALSE(RegexFlavorHas(f, -1, 0));
    EXPECT_FALSE(RegexFlavorHas(f, 0, -1));
  }
  // Kind 1 bit 0 is held by every valid flavor, so the false results for 171 and -1 below must
  // come from the flavor number.
  EXPECT_TRUE(RegexFlavorHas(0, 1, 0));
  EXPECT_FALSE(RegexFlavorHas(171, 1, 0));
  EXPECT_FALSE(RegexFlavorHas(-1, 1, 0));
  EXPECT_FALSE(ReplaceFlavorHas(44, 1));
  EXPECT_FALSE(ReplaceFlavorHas(0, 128));
  EXPECT_FALSE(RegexFlavorAspects4[0].Contains(160));
  EXPECT_FALSE(RegexFlavorAspects3[0].Contains(1000));
}

// The table of option rules by flavor is derived from kind-0 bits 0..31; it
// is recomputed here from the rows and compared with the written table.
TEST(CapabilityTables, OptionRulesTableFollowsFromTheRows) {
  // Reads three consecutive bits: the first missing gives "-", the second missing "F", and the
  // third picks "O" or "o". The Perl 5.10 row has 3 and 4 but not 5, so FreeSpacing is "o"; it has
  // 21 but not 22, so NamedDuplicates is "F".
  auto code = [](int f, int first) -> std::string {
    if (!RegexFlavorHas(f, 0, first)) return "-";
    if (!RegexFlavorHas(f, 0, first + 1)) return "F";
    return RegexFlavorHas(f, 0, first + 2) ? "O" : "o";
  };
  const char* const choices[] = {"lf", "cr", "crlfonly", "crlf", "unicode"};
  // Collects the flavors met, so that one left out of the file fails the count at the end.
  std::set<int> seen;
  for (const auto& r : ReadTsv("option_rules.tsv")) {
    for (int f : Bits(r.at("flavors"))) {
      seen.insert(f);
      EXPECT_EQ(code(f, 0), r.at("CaseInsensitive")) << f;
      EXPECT_EQ(code(f, 3), r.at("FreeSpacing")) << f;
      // Bit 12 overrides whatever bits 6 to 8 say.
      EXPECT_EQ(RegexFlavorHas(f, 0, 12) ? "M" : code(f, 6), r.at("DotAll")) << f;
      EXPECT_EQ(code(f, 9), r.at("MultiLine")) << f;
      EXPECT_EQ(code(f, 18), r.at("ExplicitCapture")) << f;
      EXPECT_EQ(code(f, 21), r.at("NamedDuplicates")) << f;
      EXPECT_EQ(code(f, 24), r.at("Ungreedy")) << f;
      EXPECT_EQ(code(f, 27), r.at("SkipZeroLength")) << f;
      // Names are joined in bit order and compared as text: bits 13 and 16 give "lf, crlf", and
      // the file must use that order.
      std::string lb;
      for (int i = 0; i < 5; ++i)
        if (RegexFlavorHas(f, 0, 13 + i)) lb += (lb.empty() ? "" : ", ") + std::string(choices[i]);
      EXPECT_EQ(lb.empty() ? "-" : lb, r.at("MultiLineBreaks")) << f;
      EXPECT_EQ(RegexFlavorHas(f, 0, 31) ? "yes" : "-", r.at("StringSyntax")) << f;
    }
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(kRegexFlavorCount));
}

// The compiled pattern's behaviour switches per flavor follow from kinds 1,
// 3, 5 and 6; recomputed here and compared with the written table.
TEST(CapabilityTables, PatternSwitchTableFollowsFromTheRows) {
  std::set<int> seen;
  for (const auto& r : ReadTsv("pattern_switches.tsv")) {
    std::stringstream ss(r.at("identifiers"));
    std::string id;
    while (ss >> id) {
      // An unknown identifier leaves -1, and the assertion ends the test before it is used as a
      // flavor.
      int f = -1;
      for (int i = 0; i < kRegexFlavorCount; ++i)
        if (id == RegexFlavorIDsUTF8[i]) f = i;
      ASSERT_GE(f, 0) << id;
      seen.insert(f);
      auto bit = [&](int kind, int b) { return std::string(RegexFlavorHas(f, kind, b) ? "1" : "0"); };
      // A flavor without the guard bit counts as "1", not "0". The POSIX BRE row of kind 6 holds
      // only 1, 3 and 5, so its AtomicCompactsStack is "1", while the unguarded
      // BackrefUnsetMatchesEmpty is "0".
      auto guarded = [&](int kind, int guard, int b) {
        return RegexFlavorHas(f, kind, guard) ? bit(kind, b) : std::string("1");
      };
      EXPECT_EQ(bit(1, 18), r.at("CheckEmptyMatch")) << id;
      EXPECT_EQ(bit(1, 16), r.at("AllowEmptyAfterMatch")) << id;
      EXPECT_EQ(bit(1, 17), r.at("NoEmptyAfterMatchAtEnd")) << id;
      EXPECT_EQ(bit(1, 19), r.at("AdvanceAfterEmpty")) << id;
      EXPECT_EQ(bit(1, 20), r.at("NoEmptyAtEndAfterEmpty")) << id;
      EXPECT_EQ(bit(3, 16), r.at("ResetInnerCaptures")) << id;
      EXPECT_EQ(bit(3, 17), r.at("FailEmptyIteration")) << id;
      EXPECT_EQ(guarded(6, 72, 73), r.at("AtomicCompactsStack")) << id;
      EXPECT_EQ(guarded(6, 74, 96), r.at("LookaroundCompactsStack")) << id;
      EXPECT_EQ(guarded(6, 75, 97), r.at("NegativeUndoAtOnce")) << id;
      EXPECT_EQ(guarded(3, 14, 15), r.at("PossessiveCompactsStack")) << id;
      EXPECT_EQ(bit(6, 21), r.at("BackrefUnsetMatchesEmpty")) << id;
      EXPECT_EQ(bit(5, 35), r.at("SearchStartIsEdge")) << id;
    }
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(kRegexFlavorCount));
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

TEST(CapabilityTables, WholeAspectMembership) {
  // An aspect is only found in the table of its own kind.
  EXPECT_TRUE(AspectIn(TRegexAspect{6, 1}, RegexFlavorAspects6[rfPOSIXBRE]));
  EXPECT_FALSE(AspectIn(TRegexAspect{6, 0}, RegexFlavorAspects6[rfPOSIXBRE]));
  EXPECT_FALSE(AspectIn(TRegexAspect{3, 64}, RegexFlavorAspects3[rfKavrel5]));
  EXPECT_TRUE(AspectIn(TRegexAspect{4, 155}, RegexFlavorAspects4[rfKavrel5]));
  EXPECT_FALSE(AspectIn(TRegexAspect{4, 160}, RegexFlavorAspects4[rfKavrel5]));
}

}  // namespace
}  // namespace vtq
