/*
 * Checks the compiled flavor tables against the TSV data files and against fixed values, then
 * exercises the functions that read them. A flavor's ordinal is its row in the data file and its
 * index into the parallel tables. The replace and split masks of a regex flavor hold ordinals of
 * the other two tables as bit numbers, and the name lists and list positions follow those bits in
 * ascending order. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "flavor_data.h"
#include "flavors/flavor_catalogue.h"
#include "platform/exception.h"
#include "platform/utf.h"

namespace vtq {
namespace {

using testdata::Bits;
using testdata::ReadTsv;

// Gives the text of the Exception that f throws. When f returns normally the marker text comes
// back instead, so a lookup that wrongly succeeds shows up as a message mismatch. Exceptions of
// other types pass through to the test framework.
std::u16string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.Message();
  }
  return u"<no exception>";
}

TEST(FlavorCatalogue, ColumnsFollowTheDataFiles) {
  const auto regex = ReadTsv("regex_flavors.tsv");
  // Must be fatal: the loop below indexes the rows by flavor ordinal, so a short file would be
  // read past its end.
  ASSERT_EQ(regex.size(), static_cast<size_t>(kRegexFlavorCount));
  for (int i = 0; i < kRegexFlavorCount; ++i) {
    const auto& r = regex[static_cast<size_t>(i)];
    // at() throws when the header lacks the column, so a renamed column fails the test rather than
    // comparing with an empty string.
    EXPECT_EQ(Utf16ToUtf8(RegexFlavorIDs[i]), r.at("identifier")) << i;
    EXPECT_EQ(std::string(RegexFlavorIDsUTF8[i]), r.at("identifier")) << i;
    EXPECT_EQ(Utf16ToUtf8(RegexFlavorNames[i]), r.at("name")) << i;
    EXPECT_EQ(Utf16ToUtf8(RegexFlavorMarvisquelIDs[i]), r.at("generator")) << i;
    EXPECT_EQ(RegexFlavorVersions[i], static_cast<uint32_t>(std::stoul(r.at("since")))) << i;
    std::set<int> rep, split;
    // The replacement mask is read up to bit 63 because its 44 flavors do not fit in 32 bits.
    // Collecting bit numbers into sets lets a failure print ordinals instead of one large number.
    for (int b = 0; b < 64; ++b)
      if ((RegexFlavorReplaceFlavors[i] >> b) & 1u) rep.insert(b);
    // The split table has 19 entries, so 32 bits are enough here.
    for (int b = 0; b < 32; ++b)
      if ((RegexFlavorSplitFlavors[i] >> b) & 1u) split.insert(b);
    // Bits() expands ranges, so a cell "3-4" becomes {3,4}, which matches a mask of 0x18.
    EXPECT_EQ(rep, Bits(r.at("replace"))) << i;
    EXPECT_EQ(split, Bits(r.at("split"))) << i;
  }
  const auto replace = ReadTsv("replace_flavors.tsv");
  ASSERT_EQ(replace.size(), static_cast<size_t>(kRegexReplaceFlavorCount));
  for (int i = 0; i < kRegexReplaceFlavorCount; ++i) {
    const auto& r = replace[static_cast<size_t>(i)];
    EXPECT_EQ(Utf16ToUtf8(RegexReplaceFlavorIDs[i]), r.at("identifier")) << i;
    EXPECT_EQ(std::string(RegexReplaceFlavorIDsUTF8[i]), r.at("identifier")) << i;
    EXPECT_EQ(Utf16ToUtf8(RegexReplaceFlavorNames[i]), r.at("name")) << i;
    EXPECT_EQ(Utf16ToUtf8(RegexReplaceFlavorMarvisquelIDs[i]), r.at("generator")) << i;
    EXPECT_EQ(RegexReplaceFlavorVersions[i], static_cast<uint32_t>(std::stoul(r.at("since")))) << i;
  }
}

// Pins ordinals and cells as literals. The comparison with the data files would still pass if a
// row were inserted in both the file and the tables, yet later ordinals would shift; these values
// catch that.
TEST(FlavorCatalogue, PointValues) {
  EXPECT_EQ(rfKavrel5, 0);
  EXPECT_EQ(rfPCRE1010, 41);
  EXPECT_EQ(rfPOSIXBRE, 112);
  EXPECT_EQ(rfStdReAwkWideCBXE3, 170);
  EXPECT_EQ(rrfStdReEcmaWideVC2015, 43);
  // The table holds char16_t pointers, so the u16string wrapper is needed to compare the text and
  // not the addresses.
  EXPECT_EQ(std::u16string(RegexFlavorIDs[66]), u"phppreg5303");
  EXPECT_EQ(std::u16string(RegexFlavorIDs[69]), u"phppreg5319");
  EXPECT_EQ(std::u16string(RegexFlavorNames[38]), u"PCRE 8.30\u20138.33");
  EXPECT_EQ(std::u16string(RegexFlavorMarvisquelIDs[0]), u"");
  EXPECT_EQ(std::u16string(RegexFlavorMarvisquelIDs[3]), u"pcre");
  EXPECT_EQ(RegexFlavorVersions[0], 400u);
  EXPECT_EQ(RegexFlavorVersions[1], 300u);
  EXPECT_EQ(RegexFlavorVersions[124], 450u);
  EXPECT_EQ(RegexFlavorReplaceFlavors[44], (uint64_t{1} << 3) | (uint64_t{1} << 4));
  EXPECT_EQ(RegexFlavorSplitFlavors[80], (1u << 8) | (1u << 10));
  // Flavor 112 is rfPOSIXBRE. Its two empty masks are what the list tests below rely on for their
  // empty cases.
  EXPECT_EQ(RegexFlavorReplaceFlavors[112], 0u);
  EXPECT_EQ(RegexFlavorSplitFlavors[112], 0u);
  EXPECT_EQ(std::u16string(RegexReplaceFlavorIDs[18]), u"pcre1010");
  // Identifiers are lower-case ASCII letters and digits, except "PCRE1010".
  for (int i = 0; i < kRegexFlavorCount; ++i) {
    for (const char16_t* p = RegexFlavorIDs[i]; *p; ++p) {
      const bool ok = (*p >= u'a' && *p <= u'z') || (*p >= u'0' && *p <= u'9') ||
                      (i == 41 && *p >= u'A' && *p <= u'Z') ||
                      (i == 116 && *p == u'R');  // "oracle10gR1"
      EXPECT_TRUE(ok) << i;
    }
  }
}

TEST(FlavorCatalogue, EveryIdentifierRoundTrips) {
  // This also proves the identifiers unique within a table: if two rows shared one, the lookup
  // could return only one ordinal and the other row would fail.
  for (int i = 0; i < kRegexFlavorCount; ++i) EXPECT_EQ(RegexFlavorFromID(RegexFlavorIDs[i]), i);
  for (int i = 0; i < kRegexReplaceFlavorCount; ++i)
    EXPECT_EQ(RegexReplaceFlavorFromID(RegexReplaceFlavorIDs[i]), i);
  for (int i = 0; i < kRegexSplitFlavorCount; ++i) EXPECT_EQ(RegexSplitFlavorFromID(RegexSplitFlavorIDs[i]), i);
}

TEST(FlavorCatalogue, LegacyIdentifiersMapAsListed) {
  const auto legacy = ReadTsv("legacy_ids.tsv");
  // The totals matter because the last branch of the loop takes any table name other than "regex"
  // and "replacement" as split. With 18 rows and 16 of them regex, a misspelled "regex" cannot go
  // unnoticed.
  ASSERT_EQ(legacy.size(), 18u);
  int regex = 0;
  for (const auto& l : legacy) {
    const std::u16string id = U16(l.at("identifier"));
    const int ordinal = std::stoi(l.at("ordinal"));
    if (l.at("table") == "regex") {
      EXPECT_EQ(RegexFlavorFromID(id), ordinal) << l.at("identifier");
      ++regex;
    } else if (l.at("table") == "replacement") {
      EXPECT_EQ(RegexReplaceFlavorFromID(id), ordinal);
    } else {
      EXPECT_EQ(RegexSplitFlavorFromID(id), ordinal);
    }
  }
  EXPECT_EQ(regex, 16);
  EXPECT_EQ(RegexFlavorFromID(u"opera"), rfJavaScriptChrome);
  EXPECT_EQ(RegexSplitFlavorFromID(u"opera"), 10);
  // These two differ by a single "e" and map 14 ordinals apart, so the legacy lookup has to match
  // whole strings.
  EXPECT_EQ(RegexFlavorFromID(u"stdregrepansivc2012"), 142);
  EXPECT_EQ(RegexFlavorFromID(u"stdreegrepansivc2012"), 156);
  EXPECT_EQ(RegexReplaceFlavorFromID(u"delphixe6core"), rrfDelphiXE6);
  // An identifier that is current in one table and legacy in none of the others.
  EXPECT_EQ(RegexFlavorFromID(u"javascript"), 78);
  // The same word has ordinals 78, 22 and 10 in the three tables, so an ordinal means nothing
  // without its table.
  EXPECT_EQ(RegexReplaceFlavorFromID(u"javascript"), 22);
  EXPECT_EQ(RegexSplitFlavorFromID(u"javascript"), 10);
}

TEST(FlavorCatalogue, LookupsAreExactAndCaseSensitive) {
  // The regex table spells this identifier in upper case and the replacement table in lower case.
  // The cases below check that neither table accepts the other's spelling.
  EXPECT_EQ(RegexFlavorFromID(u"PCRE1010"), 41);
  EXPECT_EQ(RegexReplaceFlavorFromID(u"pcre1010"), 18);
  struct Case {
    int table;
    std::u16string id, message;
  };
  // The message repeats the identifier unchanged: a trailing blank leads to two blanks, and an
  // empty identifier to a leading one. The explicit length 5 keeps the embedded null, which a
  // plain literal conversion would cut off, so lookup and message must both honour the full
  // length.
  const Case cases[] = {
      {0, u"pcre1010", u"pcre1010 is not a valid regex flavor"},
      {0, u"Perl", u"Perl is not a valid regex flavor"},
      {0, u"perl ", u"perl  is not a valid regex flavor"},
      {0, u"", u" is not a valid regex flavor"},
      {1, u"PCRE1010", u"PCRE1010 is not a valid regex replace flavor"},
      {1, u"opera", u"opera is not a valid regex replace flavor"},
      {2, u"kavrel", u"kavrel is not a valid regex split flavor"},
      {2, std::u16string(u"java\0", 5), std::u16string(u"java\0", 5) + u" is not a valid regex split flavor"},
  };
  for (const auto& c : cases) {
    const auto msg = MessageOf([&] {
      if (c.table == 0) RegexFlavorFromID(c.id);
      else if (c.table == 1) RegexReplaceFlavorFromID(c.id);
      else RegexSplitFlavorFromID(c.id);
    });
    EXPECT_EQ(msg, c.message) << Utf16ToUtf8(c.id);
  }
}

TEST(FlavorCatalogue, NameLists) {
  // The stale entry shows that the list is replaced and not appended to. The same vector is then
  // reused for the later calls.
  std::vector<std::u16string> list{u"stale"};
  GetRegexFlavorNames(list);
  ASSERT_EQ(list.size(), 171u);
  EXPECT_EQ(list[0], u"Kavrel (beta)");
  EXPECT_EQ(list[170], RegexFlavorNames[170]);
  GetRegexReplaceFlavorNames(list);
  ASSERT_EQ(list.size(), 44u);
  EXPECT_EQ(list[0], u"Kavrel (beta)");
  GetRegexSplitFlavorNames(list);
  ASSERT_EQ(list.size(), 19u);
  EXPECT_EQ(list[0], u"Delphi XE\u2013XE5 (TRegEx)");

  GetValidReplaceFlavorNames(rfDelphiXE2, list);
  EXPECT_EQ(list, (std::vector<std::u16string>{RegexReplaceFlavorNames[3], RegexReplaceFlavorNames[4]}));
  GetValidSplitFlavorNames(rfJavaScriptChrome, list);
  EXPECT_EQ(list, (std::vector<std::u16string>{RegexSplitFlavorNames[8], RegexSplitFlavorNames[10]}));
  GetValidReplaceFlavorNames(rfPOSIXBRE, list);
  EXPECT_TRUE(list.empty());
  GetValidSplitFlavorNames(rfPOSIXBRE, list);
  EXPECT_TRUE(list.empty());
  // A value outside the table has no valid companions.
  GetValidReplaceFlavorNames(static_cast<TRegexFlavor>(200), list);
  EXPECT_TRUE(list.empty());
}

TEST(FlavorCatalogue, ListPositions) {
  // The position is the rank among the valid companions: the list is {3,4}, so flavor 3 is at 0
  // and flavor 4 at 1.
  EXPECT_EQ(ReplaceFlavorToListIndex(rfDelphiXE2, static_cast<TRegexReplaceFlavor>(3)), 0);
  EXPECT_EQ(ReplaceFlavorToListIndex(rfDelphiXE2, static_cast<TRegexReplaceFlavor>(4)), 1);
  // A flavor outside the list gives the last position.
  EXPECT_EQ(ReplaceFlavorToListIndex(rfDelphiXE2, static_cast<TRegexReplaceFlavor>(0)), 1);
  EXPECT_EQ(ReplaceFlavorToListIndex(rfDelphiXE2, static_cast<TRegexReplaceFlavor>(43)), 1);
  EXPECT_EQ(ListIndexToReplaceFlavor(rfDelphiXE2, 0), 3);
  EXPECT_EQ(ListIndexToReplaceFlavor(rfDelphiXE2, 1), 4);
  // Positions past the end or below zero give 0, which is also a real ordinal, so the result alone
  // does not reveal a bad position.
  EXPECT_EQ(ListIndexToReplaceFlavor(rfDelphiXE2, 2), 0);
  EXPECT_EQ(ListIndexToReplaceFlavor(rfDelphiXE2, -1), 0);
  // With an empty list the last position is -1, whichever flavor is asked for.
  for (int r = 0; r < kRegexReplaceFlavorCount; ++r)
    EXPECT_EQ(ReplaceFlavorToListIndex(rfPOSIXBRE, static_cast<TRegexReplaceFlavor>(r)), -1);
  for (int p : {0, 1, 5, 100}) EXPECT_EQ(ListIndexToReplaceFlavor(rfPOSIXBRE, p), 0);

  EXPECT_EQ(SplitFlavorToListIndex(rfJavaScriptChrome, static_cast<TRegexSplitFlavor>(10)), 1);
  EXPECT_EQ(SplitFlavorToListIndex(rfJavaScriptChrome, static_cast<TRegexSplitFlavor>(8)), 0);
  EXPECT_EQ(ListIndexToSplitFlavor(rfJavaScriptChrome, 1), 10);
  EXPECT_EQ(ListIndexToSplitFlavor(rfJavaScriptChrome, 2), 0);
  EXPECT_EQ(SplitFlavorToListIndex(rfKavrel5, static_cast<TRegexSplitFlavor>(0)), -1);

  // Every valid companion maps to its position and back.
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    // The number of names bounds the positions, so flavors without companions skip the inner loop.
    std::vector<std::u16string> names;
    GetValidReplaceFlavorNames(static_cast<TRegexFlavor>(f), names);
    for (int p = 0; p < static_cast<int>(names.size()); ++p) {
      const auto r = ListIndexToReplaceFlavor(static_cast<TRegexFlavor>(f), p);
      EXPECT_EQ(names[static_cast<size_t>(p)], RegexReplaceFlavorNames[r]);
      EXPECT_EQ(ReplaceFlavorToListIndex(static_cast<TRegexFlavor>(f), r), p);
    }
  }
}

TEST(FlavorCatalogue, GuardedReaders) {
  EXPECT_EQ(RegexFlavorName(41), u"PCRE2 10.10");
  EXPECT_EQ(RegexFlavorID(41), u"PCRE1010");
  // The readers take plain integers. An index equal to the table size (171, 44 or 19) is the first
  // one out of range and gives an empty string, as a negative one does; the mask readers give 0.
  EXPECT_EQ(RegexFlavorName(171), u"");
  EXPECT_EQ(RegexFlavorID(-1), u"");
  EXPECT_EQ(RegexReplaceFlavorName(44), u"");
  EXPECT_EQ(RegexReplaceFlavorID(25), u"vbscript");
  EXPECT_EQ(RegexSplitFlavorName(19), u"");
  EXPECT_EQ(RegexSplitFlavorID(17), u"postgres");
  EXPECT_EQ(ValidReplaceFlavors(171), 0u);
  EXPECT_EQ(ValidSplitFlavors(-3), 0u);
}

}  // namespace
}  // namespace vtq
