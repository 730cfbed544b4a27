/*
 * Checks the encoding catalogue, in which small numbers stand for text encodings and lead to
 * identifiers, short names, display names, code pages and sets. Expected values come from literals
 * in the tests and from tab-separated data files, so a change to the catalogue usually has to be
 * made in the tables, the data and these tests together. The tests tie the lookups to each other
 * as well: identifiers are parsed back, sets are rebuilt from other sets, and lists are compared
 * with sets. Defaults derived from the ANSI code page are process-wide and fixed at startup, so
 * one test starts child processes to see other values.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/tsv.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/exception.h"
#include "platform/utf.h"
#include "text/encodings.h"

namespace vtq {
namespace {

// Rows come back as 8-bit strings, so callers convert the text columns with U16 and the numeric
// ones with std::stoi or std::stoul before comparing.
std::vector<std::vector<std::string>> ReadData(const std::string& name) {
  return test::ReadTsv("text/data/" + name, true);
}

// Expected display name for a number that has none of its own, whether the number is unused, out
// of range or in use.
const std::u16string kUnknown = u"未知编码";

// Numbers with table entries but no encoding.
const std::vector<std::pair<int, int>> kUnusedRanges = {
    {2, 3},     {54, 54},   {56, 59},   {76, 98},   {109, 129}, {131, 139}, {144, 149},
    {159, 159}, {162, 169}, {187, 189}, {197, 199}, {201, 209}, {219, 229}};

// Both ends of a range count as unused: 56 and 59 are, while 55, between {54, 54} and {56, 59}, is
// in use. Numbers outside the table are not covered, so it answers false for 231.
bool IsUnused(int id) {
  for (auto [a, b] : kUnusedRanges)
    if (id >= a && id <= b) return true;
  return false;
}

TEST(EncodingCatalogue, NumbersInUseHaveUniqueLowerCaseIdentifiers) {
  int inUse = 0;
  std::map<std::u16string_view, int> seen;
  for (int id = 0; id < kEncodingIdCount; ++id) {
    const std::u16string_view ident = EncodingIdentifiers[id];
    // Adds the number to the output of each failure in this pass, as most of the checks below do
    // not print it.
    SCOPED_TRACE(id);
    EXPECT_EQ(ident.empty(), IsUnused(id));
    EXPECT_EQ(EncodingInUse(id), !IsUnused(id));
    EXPECT_EQ(EncodingShortNames[id].empty(), IsUnused(id));
    if (IsUnused(id)) {
      EXPECT_EQ(EncodingDisplayName(id), kUnknown);
      continue;
    }
    ++inUse;
    for (char16_t c : ident) EXPECT_TRUE(c < 0x80 && !(c >= u'A' && c <= u'Z')) << int(c);
    // emplace refuses a key that is already present, so its second member is false when two
    // numbers share an identifier.
    EXPECT_TRUE(seen.emplace(ident, id).second) << "repeated identifier";
    // The 8-bit table holds the same text.
    EXPECT_EQ(U16(EncodingIdentifiersUtf8[id]), std::u16string(ident));
    // Written out and read back, every identifier gives its own number.
    EXPECT_EQ(EncodingFromIdentifier(ident), id);
  }
  // The unused ranges cover 101 of the 231 numbers from 0 to 230, which leaves 130. Giving a free
  // number to a new encoding changes the range list and this count together.
  EXPECT_EQ(inUse, 130);
  EXPECT_EQ(EncodingIdentifiers.size(), 231u);
}

TEST(EncodingCatalogue, IdentifiersParseToNumbers) {
  // Identifiers are looked up as whole text, even when they look numeric: "10585" gives encoding
  // 60.
  const struct {
    const char16_t* identifier;
    int id;
  } cases[] = {{u"utf8", 1},       {u"win1252", 10},     {u"euc-jp", 104},       {u"tscii", 230},
               {u"bytes", 0},      {u"utf16le", 6},      {u"10585", 60},         {u"cesu8", 130},
               {u"2022-jp-2004", 214}, {u"mac-gujarati", 193}, {u"ebcdic1026", 55}};
  for (const auto& c : cases) EXPECT_EQ(EncodingFromIdentifier(c.identifier), c.id) << Utf16ToUtf8(c.identifier);
  // Our own identifier of EUC-JP-212 is distinct and reads back.
  const std::u16string_view euc212 = EncodingIdentifiers[105];
  // An empty identifier would make the parse below throw, so this check shows that cause first.
  EXPECT_FALSE(euc212.empty());
  EXPECT_EQ(EncodingFromIdentifier(euc212), 105);
}

TEST(EncodingCatalogue, UnknownIdentifiersRaiseWithTheIdentifierInTheMessage) {
  // Matching is exact: case, surrounding spaces, an added hyphen and trailing characters all
  // matter. The explicit length 5 keeps the NUL in the string; without it the constructor would
  // stop at the NUL and yield the valid "utf8". The "%s%d" case shows that the identifier reaches
  // the message as plain text and is not read as a format.
  const std::u16string cases[] = {u"UTF8", u"", u"Utf8", u"utf8 ", u" utf8", u"utf-8",
                                  u"%s%d", std::u16string(u"utf8\0", 5), u"win1252x"};
  for (const std::u16string& ident : cases) {
    try {
      EncodingFromIdentifier(ident);
      // Reached only if the call returns normally. The failure is not fatal, so the remaining
      // identifiers are still tried.
      ADD_FAILURE() << "no error for " << Utf16ToUtf8(ident);
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), ident + u" is not a valid data format");
    }
  }
}

TEST(EncodingCatalogue, DisplayNames) {
  // Names are compared character by character. The colon-like mark and the wide brackets and comma
  // in them are not the ASCII ones, so retyping them on an ordinary keyboard breaks the match.
  const struct {
    int id;
    const char16_t* name;
  } cases[] = {{10, u"Windows 1252︰ 西欧"},
               {1, u"Unicode，UTF-8"},
               {4, u"Unicode，UTF 32 小字节序"},
               {99, u"美国-ASCII （7 位）"},
               {105, u"EUC-JP-212︰ 日本 (JIS 201 + 208 + 212)"},
               {140, u"Ascii 字符 + \\uFFFF Unicode 转义"},
               {141, u"Ascii 字符 + #xFFFF;NCR"},
               {212, u"多语言的 ISO-2022年-JP-2︰ 日本 (JIS 201 + 208 + 212)"},
               {230, u"开架︰ 泰米尔语"}};
  for (const auto& c : cases) EXPECT_EQ(EncodingDisplayName(c.id), c.name) << c.id;
  // Numbers without a display name of their own, unused numbers, and numbers
  // outside the table (from a file, the clipboard or a setting).
  for (int id : {0, 130, 213, 214, 217, 2, 54, 229, 231, 240, 255, 256, -1, 100000})
    EXPECT_EQ(EncodingDisplayName(id), kUnknown) << id;
}

TEST(EncodingCatalogue, ShortNamesAndTablesAreRangeGuarded) {
  EXPECT_EQ(EncodingShortNames[140], u"ASCII+\\uFFFF");
  EXPECT_EQ(EncodingShortNames[193], u"Mac Gurajati");
  EXPECT_EQ(EncodingShortNames[0], u"none");
  EXPECT_EQ(EncodingShortNames[230], u"TSCII");
  EXPECT_EQ(EncodingIdentifiersUtf8[212], "2022-jp-2");
  // Indexing past the end has to yield an empty string, which a plain array would not do. The last
  // value is the largest size_t, the index that a negative number such as -1 turns into when
  // converted.
  for (size_t id : {size_t{231}, size_t{255}, size_t{256}, static_cast<size_t>(-1)}) {
    EXPECT_TRUE(EncodingIdentifiers[id].empty()) << id;
    EXPECT_TRUE(EncodingIdentifiersUtf8[id].empty()) << id;
    EXPECT_TRUE(EncodingShortNames[id].empty()) << id;
  }
  for (int id : {231, 255, -1, 1000}) EXPECT_FALSE(EncodingInUse(id)) << id;
}

TEST(EncodingCatalogue, CodePagesMapToNumbers) {
  // Several code pages may share one encoding, as 10007 and 10017 both give 174, so the mapping
  // cannot be inverted to a single code page.
  const struct {
    int codePage;
    int id;
  } cases[] = {{65001, 1},   {1252, 10},   {10017, 174}, {10007, 174}, {57006, 151}, {57003, 151},
               {51932, 104}, {20932, 104}, {37, 50},     {42, 184},    {437, 33},    {1200, 6},
               {1201, 7},    {12000, 4},   {12001, 5},   {1250, 8},    {1258, 16},   {874, 17},
               {28591, 18},  {28601, 28},  {28603, 29},  {28606, 32},  {932, 100},   {949, 101},
               {936, 102},   {950, 103},   {20936, 107}, {51949, 106}, {51950, 108}, {57011, 152},
               {65000, 200}, {10000, 182}, {10082, 173}, {20424, 51},  {21866, 49}};
  for (const auto& c : cases) {
    // 255 lies outside the catalogue, so a lookup that reports success without writing its result
    // fails the comparison below.
    EncodingId e = 255;
    EXPECT_TRUE(EncodingFromCodePage(c.codePage, e)) << c.codePage;
    EXPECT_EQ(e, c.id) << c.codePage;
  }
  // Unknown code pages leave the out-parameter alone.
  for (int cp : {54936, 1361, 0, 28602, 65535, 1, -1, 65536, 65536 + 1252, 20127 + 65536}) {
    // 77 is in an unused range, so no valid lookup could have written it.
    EncodingId e = 77;
    EXPECT_FALSE(EncodingFromCodePage(cp, e)) << cp;
    EXPECT_EQ(e, 77) << cp;
  }
}

TEST(EncodingCatalogue, EveryCodePageGivesANumberInUseAndNoneGivesAsciiOrEucJp212) {
  int mapped = 0;
  for (int cp = 0; cp <= 0xFFFF; ++cp) {
    EncodingId e = 0;
    // The third argument is the answer for US-ASCII, code page 20127. Passing 10 keeps the result
    // independent of the process default.
    if (!EncodingFromCodePage(cp, e, 10)) continue;
    ++mapped;
    EXPECT_TRUE(EncodingInUse(e)) << cp;
    // Although 99 is ASCII, code page 20127 gives the single-byte default passed in and not 99.
    EXPECT_NE(e, 99) << cp;
    EXPECT_NE(e, 105) << cp;
  }
  EXPECT_EQ(mapped, 92);  // the catalogue's 91 code pages and US-ASCII
}

TEST(EncodingCatalogue, UsAsciiCodePageGivesTheDefaultSingleByteEncoding) {
  const struct {
    int ansiCodePage;
    int id;
  } cases[] = {{932, 10}, {1251, 9}, {874, 17}, {1252, 10}, {0, 10}};
  for (const auto& c : cases) {
    EncodingId e = 0;
    // The default comes from the ANSI code page under test: 932 has the single-byte default 10, so
    // 20127 then gives 10, while 874 makes it give 17.
    EXPECT_TRUE(EncodingFromCodePage(20127, e, DefaultEncodingsForCodePage(c.ansiCodePage).SingleByte));
    EXPECT_EQ(e, c.id) << c.ansiCodePage;
  }
  // The one-argument form uses this process's default (tests pin code page 1252).
  EncodingId e = 0;
  EXPECT_TRUE(EncodingFromCodePage(20127, e));
  EXPECT_EQ(e, DefaultSingleByteEncoding());
}

TEST(EncodingCatalogue, SetSizesAndRelations) {
  const struct {
    const char* name;
    const TEncodingSet& set;
    // The counts agree with the relations checked below: 81 - 1 = 80 recodable, 89 + 2 = 91
    // ASCII-compatible, and 118 + 8 = 126 for buffers, which is also the 130 numbers in use less
    // four.
    size_t count;
  } sets[] = {{"SingleByteEncodings", SingleByteEncodings(), 76},
              {"ByteCharEncodings", ByteCharEncodings(), 81},
              {"ByteRecodableEncodings", ByteRecodableEncodings(), 80},
              {"FullUnicodeEncodings", FullUnicodeEncodings(), 9},
              {"StrictAsciiEncodings", StrictAsciiEncodings(), 89},
              {"AsciiCompatibleEncodings", AsciiCompatibleEncodings(), 91},
              {"AsciiEscapeEncodings", AsciiEscapeEncodings(), 6},
              {"EbcdicEncodings", EbcdicEncodings(), 5},
              {"DirectEncodings", DirectEncodings(), 118},
              {"TranscodedEncodings", TranscodedEncodings(), 8},
              {"BufferEncodings", BufferEncodings(), 126}};
  for (const auto& s : sets) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(s.set.Count(), s.count);
    s.set.ForEach([](EncodingId id) { EXPECT_TRUE(EncodingInUse(id)) << int(id); });
    for (int id = 231; id <= 255; ++id) EXPECT_FALSE(s.set.Contains(static_cast<EncodingId>(id)));
  }
  // On these sets + is union, - is difference and * is intersection.
  EXPECT_EQ(ByteRecodableEncodings(), ByteCharEncodings() - TEncodingSet{16});
  EXPECT_EQ(AsciiCompatibleEncodings(), StrictAsciiEncodings() + TEncodingSet({71, 72}));
  EXPECT_EQ(BufferEncodings(), DirectEncodings() + TranscodedEncodings());
  // With the union above, this makes the two sets a partition: an encoding that a buffer can hold
  // is either direct or transcoded, not both.
  EXPECT_TRUE((DirectEncodings() * TranscodedEncodings()).Empty());
  EXPECT_TRUE(SingleByteEncodings().SubsetOf(ByteCharEncodings()));
  EXPECT_TRUE(EbcdicEncodings().SubsetOf(SingleByteEncodings()));
  EXPECT_TRUE((FullUnicodeEncodings() * ByteCharEncodings()).Empty());
  // In use, yet never held by a buffer and without a display name of their own.
  for (EncodingId id : {130, 213, 214, 217}) {
    EXPECT_TRUE(EncodingInUse(id));
    EXPECT_FALSE(BufferEncodings().Contains(id)) << int(id);
  }
  // Every other number in use can be held by a buffer.
  for (int id = 0; id < kEncodingIdCount; ++id) {
    const bool special = id == 130 || id == 213 || id == 214 || id == 217;
    EXPECT_EQ(BufferEncodings().Contains(static_cast<EncodingId>(id)), EncodingInUse(id) && !special) << id;
  }
  // Members stated one by one.
  EXPECT_TRUE(SingleByteEncodings().Contains(16));
  EXPECT_FALSE(ByteRecodableEncodings().Contains(16));
  EXPECT_TRUE(ByteCharEncodings().Contains(99));
  EXPECT_FALSE(SingleByteEncodings().Contains(99));
  EXPECT_FALSE(StrictAsciiEncodings().Contains(184));
  EXPECT_TRUE(StrictAsciiEncodings().Contains(185));
  EXPECT_TRUE(AsciiEscapeEncodings().Contains(161));
  EXPECT_TRUE(TranscodedEncodings().Contains(230));
}

TEST(EncodingCatalogue, DefaultsForAnsiCodePages) {
  // Ansi and SingleByte differ where the ANSI encoding is not in the single-byte set: 932 gives
  // 100 for the first and falls back to 10 for the second. A code page with an encoding of its own
  // may still fall back here, as 437 maps to 33 in the lookup but gives 10 as a default.
  const struct {
    int codePage;
    int ansi;
    int singleByte;
  } cases[] = {{0, 10, 10},       {1252, 10, 10},  {932, 100, 10},  {874, 17, 17},   {1251, 9, 9},
               {936, 102, 10},    {949, 101, 10},  {950, 103, 10},  {1250, 8, 8},    {1253, 11, 11},
               {1258, 16, 16},    {1257, 15, 15},  {65001, 10, 10}, {20127, 10, 10}, {437, 10, 10},
               {-1, 10, 10},      {70000, 10, 10}};
  for (const auto& c : cases) {
    const TDefaultEncodings d = DefaultEncodingsForCodePage(c.codePage);
    EXPECT_EQ(d.Ansi, c.ansi) << c.codePage;
    EXPECT_EQ(d.SystemAnsi, c.ansi) << c.codePage;
    EXPECT_EQ(d.SingleByte, c.singleByte) << c.codePage;
    EXPECT_TRUE(SingleByteEncodings().Contains(d.SingleByte)) << c.codePage;
  }
}

TEST(EncodingCatalogue, ProcessDefaultsFollowTheLocaleCodePage) {
  // Tests run with code page 1252.
  EXPECT_EQ(DefaultAnsiEncoding(), 10);
  EXPECT_EQ(SystemAnsiEncoding(), 10);
  EXPECT_EQ(DefaultSingleByteEncoding(), 10);
}

// The defaults are fixed while the program starts, so other code pages are
// checked in a fresh process that inherits the environment.
TEST(EncodingCatalogueDeathTest, StartupDefaultsComeFromTheAnsiCodePage) {
  // The "threadsafe" style runs the test program again for each death test, so startup code reads
  // the changed variable. The "fast" style only forks, and the child would keep the defaults this
  // process has already fixed.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* codePage;
    int ansi;
    int singleByte;
    int usAscii;
  } cases[] = {{"932", 100, 10, 10}, {"874", 17, 17, 17}, {"1251", 9, 9, 9}, {"0", 10, 10, 10},
               {"junk", 10, 10, 10}};
  for (const auto& c : cases) {
    // Has to come before EXPECT_EXIT, since the child takes its environment when it is started.
    // The final 1 lets the call replace the existing value.
    setenv("VANTORIQUE_ANSI_CODEPAGE", c.codePage, 1);
    // The child reports through its exit code alone: 0 when all the defaults match, 1 otherwise.
    // Ordinary expectations inside the block would not reach the parent.
    EXPECT_EXIT(
        {
          EncodingId ascii = 0;
          const bool ok = DefaultAnsiEncoding() == c.ansi && SystemAnsiEncoding() == c.ansi &&
                          DefaultSingleByteEncoding() == c.singleByte &&
                          EncodingFromCodePage(20127, ascii) && ascii == c.usAscii;
          std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << c.codePage;
  }
  // Puts back the code page that the other tests rely on, so that processes started later inherit
  // it.
  setenv("VANTORIQUE_ANSI_CODEPAGE", "1252", 1);
}

TEST(EncodingCatalogue, LocaleAnsiCodePage) {
  // The language and country decide the result, not the charset suffix: "ja_JP.UTF-8" gives 932
  // and not 65001.
  EXPECT_EQ(LocaleAnsiCodePage("ja_JP.UTF-8"), 932);
  EXPECT_EQ(LocaleAnsiCodePage("ru_RU"), 1251);
  EXPECT_EQ(LocaleAnsiCodePage("th_TH.UTF-8"), 874);
  EXPECT_EQ(LocaleAnsiCodePage("en_US"), 1252);
  // An empty locale gives 0, a code page for which the defaults fall back to encoding 10.
  EXPECT_EQ(LocaleAnsiCodePage(""), 0);
}

// The compiled tables match the project's data files they are generated from.
TEST(EncodingCatalogue, TablesMatchTheDataFiles) {
  const auto rows = ReadData("encodings.tsv");
  ASSERT_EQ(rows.size(), 130u);
  int codePages = 0;
  for (const auto& r : rows) {
    // Fatal, because the fields are indexed directly below and a short row would be read past its
    // end.
    ASSERT_EQ(r.size(), 5u);
    const int id = std::stoi(r[0]);
    SCOPED_TRACE(id);
    EXPECT_EQ(EncodingIdentifiersUtf8[id], r[1]);
    EXPECT_EQ(EncodingShortNames[id], U16(r[2]));
    // An empty fourth field in the data stands for an encoding without a display name.
    EXPECT_EQ(EncodingDisplayName(id), r[3].empty() ? kUnknown : U16(r[3]));
    // A single "-" marks an encoding that no code page maps to.
    if (r[4] == "-") continue;
    std::stringstream s(r[4]);
    // Reads numbers separated by white space and counts each one. Text that is not a number ends
    // the loop early, which the total after the rows would then reveal.
    for (int cp; s >> cp; ++codePages) {
      EncodingId e = 0;
      EXPECT_TRUE(EncodingFromCodePage(cp, e)) << cp;
      EXPECT_EQ(e, id) << cp;
    }
  }
  EXPECT_EQ(codePages, 91);

  const std::map<std::string, const TEncodingSet*> sets = {
      {"SingleByteEncodings", &SingleByteEncodings()},
      {"ByteCharEncodings", &ByteCharEncodings()},
      {"ByteRecodableEncodings", &ByteRecodableEncodings()},
      {"FullUnicodeEncodings", &FullUnicodeEncodings()},
      {"StrictAsciiEncodings", &StrictAsciiEncodings()},
      {"AsciiCompatibleEncodings", &AsciiCompatibleEncodings()},
      {"AsciiEscapeEncodings", &AsciiEscapeEncodings()},
      {"EbcdicEncodings", &EbcdicEncodings()},
      {"DirectEncodings", &DirectEncodings()},
      {"TranscodedEncodings", &TranscodedEncodings()},
      {"BufferEncodings", &BufferEncodings()}};
  const auto setRows = ReadData("encoding_sets.tsv");
  ASSERT_EQ(setRows.size(), 11u);
  for (const auto& r : setRows) {
    ASSERT_EQ(r.size(), 3u);
    SCOPED_TRACE(r[0]);
    // Stops at an unknown set name, for which the at() call below would throw.
    ASSERT_TRUE(sets.count(r[0]));
    TEncodingSet expected;
    std::stringstream s(r[1]);
    for (std::string tok; std::getline(s, tok, ',');) {
      const size_t dash = tok.find('-');
      // Members are written as single numbers or inclusive ranges. std::stoi stops at the first
      // character that is not a digit, so a token "140-143" gives a = 140, and the text after the
      // dash gives b = 143; a plain "99" gives 99 for both.
      const int a = std::stoi(tok), b = dash == std::string::npos ? a : std::stoi(tok.substr(dash + 1));
      expected += TEncodingSet::Range(static_cast<EncodingId>(a), static_cast<EncodingId>(b));
    }
    EXPECT_EQ(*sets.at(r[0]), expected);
    // The third column states the size, a second check on the ranges written in the row.
    EXPECT_EQ(expected.Count(), std::stoul(r[2]));
  }

  for (const auto& r : ReadData("encoding_ansi_defaults.tsv")) {
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(DefaultEncodingsForCodePage(std::stoi(r[0])).Ansi, std::stoi(r[1])) << r[0];
  }
}

// The encoding dialog's two lists: the order the dialog shows, checked
// against the data file and the numbers stated for them.
TEST(EncodingCatalogue, EditableAndConvertedListsInDialogOrder) {
  const std::span<const EncodingId> editable = EditableEncodings();
  const std::span<const EncodingId> converted = ConvertedEncodings();
  // Fatal, because the code below takes the first ten entries and the last one, which a shorter
  // list might not have. The 117 entries are the 118 direct encodings without number 0.
  ASSERT_EQ(editable.size(), 117u);
  // Copied into a vector of int because a span has no equality operator. The comparison covers
  // order as well as content.
  EXPECT_EQ(std::vector<int>(converted.begin(), converted.end()),
            (std::vector<int>{200, 210, 211, 212, 215, 216, 218, 230}));
  // UTF-8 first, the four Unicode forms, the ASCII escape forms, then ASCII.
  EXPECT_EQ(std::vector<int>(editable.begin(), editable.begin() + 10),
            (std::vector<int>{1, 4, 5, 6, 7, 140, 141, 142, 143, 99}));
  EXPECT_EQ(editable.back(), 186);
  TEncodingSet seen;
  for (EncodingId id : editable) {
    // A set drops repeats silently, so each entry is tested before it is added; the set comparison
    // after the loop could not notice a duplicate.
    EXPECT_FALSE(seen.Contains(id)) << int(id);
    seen += TEncodingSet{id};
  }
  // Every number a buffer holds as bytes, but the raw bytes (0).
  EXPECT_EQ(seen, DirectEncodings() - TEncodingSet{0});
  for (EncodingId id : converted) EXPECT_TRUE(ConvertedEncodingSet().Contains(id)) << int(id);
  // The code-page list: every one-byte code page once, ASCII first.
  TEncodingSet single;
  for (EncodingId id : SingleByteEncodingList()) single += TEncodingSet{id};
  // The list has 81 entries and the set built from it equals a set of 81 members, so together
  // these checks rule out repeats.
  EXPECT_EQ(SingleByteEncodingList().size(), 81u);
  EXPECT_EQ(SingleByteEncodingList()[0], encAscii);
  EXPECT_EQ(single, ByteCharEncodings());
  // The code pages whose control codes are ASCII: the ASCII-compatible ones but TCVN and VISCII.
  EXPECT_EQ(AsciiControlEncodings(), (AsciiCompatibleEncodings() - TEncodingSet{71, 72}));
  // The converted list has eight different numbers and all of them are in this set, so a count of
  // 8 makes the two equal.
  EXPECT_EQ(ConvertedEncodingSet().Count(), 8);

  for (const auto& r : ReadData("encoding_lists.tsv")) {
    ASSERT_EQ(r.size(), 3u);
    SCOPED_TRACE(r[0]);
    // A vector and not a set, since the order in the row has to match the order of the list.
    // Ranges are expanded in ascending order.
    std::vector<int> expected;
    std::stringstream s(r[1]);
    for (std::string tok; std::getline(s, tok, ',');) {
      const size_t dash = tok.find('-');
      const int a = std::stoi(tok), b = dash == std::string::npos ? a : std::stoi(tok.substr(dash + 1));
      for (int i = a; i <= b; ++i) expected.push_back(i);
    }
    // The row name selects the list to compare, and a name other than the first two selects the
    // one-byte list.
    const std::span<const EncodingId> list = r[0] == "EditableEncodings" ? editable
                                             : r[0] == "ConvertedEncodings" ? converted
                                                                            : SingleByteEncodingList();
    EXPECT_EQ(std::vector<int>(list.begin(), list.end()), expected);
    EXPECT_EQ(expected.size(), std::stoul(r[2]));
  }
}

}  // namespace
}  // namespace vtq
