/*
 * Checks the multi-byte converters and the tables behind them against fixed values and counts, in
 * both directions. Encode and Decode wrap the one-unit converters, and the case tables run through
 * these two; other tests read the forward grids, the lead-byte tables and the reverse tables
 * directly. The EUC and Mac Korean reverse tables are process-wide and built on first use, so a
 * test that needs them absent runs in a child process. The tests with damaged resources read into
 * table objects of their own and leave the shared ones alone.
 */
#include "text/dbcs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/resources.h"
#include "text/codepages.h"
#include "text/unicode.h"

namespace vtq {
namespace {

// Lets byte sequences be compared and printed as text, so that a failed expectation shows the
// codes. Four characters of buffer are enough for two digits and the terminator.
std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string s;
  char buf[4];
  for (uint8_t b : bytes) {
    snprintf(buf, sizeof buf, "%02X", b);
    s += buf;
  }
  return s;
}

// The bytes of one unit and whether the encoder set ConversionLost.
std::vector<uint8_t> Encode(EncodingId id, char16_t unit, bool* lost = nullptr) {
  uint8_t out[MultiByteMaxBytes] = {};
  // The flag outlives a call, so it is cleared first to make the value read below belong to this
  // unit alone, and cleared again afterwards so that a loss does not show up in whatever converts
  // next.
  ConversionLost = false;
  const int32_t n = UnicodeToMultiByte(id, unit, out);
  if (lost) *lost = ConversionLost;
  ConversionLost = false;
  return std::vector<uint8_t>(out, out + n);
}

// Decodes all of `bytes` (each call on a buffer of exactly the bytes left, so
// the sanitizer catches a read past the end).
std::u16string Decode(EncodingId id, const std::vector<uint8_t>& bytes) {
  std::u16string s;
  size_t pos = 0;
  while (pos < bytes.size()) {
    std::vector<uint8_t> rest(bytes.begin() + static_cast<std::ptrdiff_t>(pos), bytes.end());
    int32_t used = 0;
    s += MultiByteToUnicode(id, rest.data(), rest.size(), used);
    // A converter that consumes nothing would leave pos where it is and the loop would never end.
    // The unit it returned has been appended by then, so such a failure also shows in the text.
    if (used <= 0) break;
    pos += static_cast<size_t>(used);
  }
  return s;
}

// Any number other than 932, 936 and 949 yields the 950 tables, so a mistyped code page does not
// fail here but in the expectations of its caller.
const TDbcsCodePage& Windows(int codePage) {
  switch (codePage) {
    case 932: return Win932Tables();
    case 936: return Win936Tables();
    case 949: return Win949Tables();
    default: return Win950Tables();
  }
}

// Two-byte characters of a code page: positions whose value is not the trail byte.
std::map<uint16_t, char16_t> PairsOf(const TDbcsCodePage& t) {
  std::map<uint16_t, char16_t> pairs;
  for (int lead = 0; lead < 256; ++lead) {
    if (!t.IsLeadByte(static_cast<uint8_t>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFF; ++trail) {
      const char16_t c = t.Pair(static_cast<uint8_t>(lead), static_cast<uint8_t>(trail));
      // Pair gives the trail byte's own value where no character stands, and that is the only sign
      // of an empty position. Code 0x82A0 holds U+3042, which is not 0xA0, and is kept under the
      // key 0x82A0; 0x817F gives 0x7F and is left out.
      if (c != trail) pairs[static_cast<uint16_t>(lead << 8 | trail)] = c;
    }
  }
  return pairs;
}

// ---------------------------------------------------------------------------
// Windows double-byte tables

TEST(DbcsWindowsTables, CountsLeadBytesAndResourceSizes) {
  // The lead ranges include both ends, and rows is their total length: for 932 that is 4 + 25 + 11
  // + 2 + 3 = 45. The last number counts characters that have more than one code, not the surplus
  // codes.
  struct Case {
    int codePage;
    const char* resource;
    std::vector<std::pair<int, int>> leads;
    size_t rows, characters, bytes, duplicated;
  } cases[] = {
      {932, "KVUnicodeWin932", {{0x81, 0x84}, {0x87, 0x9F}, {0xE0, 0xEA}, {0xED, 0xEE}, {0xFA, 0xFC}}, 45, 7724, 16704, 396},
      {936, "KVUnicodeWin936", {{0x81, 0xFE}}, 126, 21791, 44508, 0},
      {949, "KVUnicodeWin949", {{0x81, 0xC8}, {0xCA, 0xFD}}, 124, 17048, 36488, 0},
      {950, "KVUnicodeWin950", {{0xA1, 0xC6}, {0xC9, 0xF9}}, 87, 13503, 33350, 10},
  };
  size_t total = 0;
  for (const Case& c : cases) {
    const TDbcsCodePage& t = Windows(c.codePage);
    std::set<int> want;
    for (auto [lo, hi] : c.leads)
      for (int b = lo; b <= hi; ++b) want.insert(b);
    int row = 0;
    for (int b = 0; b < 256; ++b) {
      if (want.count(b)) {
        // Rows are numbered without gaps in the order of the lead bytes. In 932 the bytes 0x81 to
        // 0x84 have rows 0 to 3, 0x85 and 0x86 have none, and 0x87 goes on with row 4.
        EXPECT_EQ(t.LeadByteTable[b], row++) << c.codePage << " lead " << b;
      } else {
        EXPECT_EQ(t.LeadByteTable[b], DbcsNoRow) << c.codePage << " byte " << b;
      }
    }
    EXPECT_EQ(t.RowCount(), c.rows) << c.codePage;
    const auto pairs = PairsOf(t);
    EXPECT_EQ(pairs.size(), c.characters) << c.codePage;
    std::map<char16_t, int> codes;
    for (auto [code, ch] : pairs) ++codes[ch];
    size_t duplicated = 0;
    // Adds one for a character with several codes, however many there are.
    for (auto [ch, n] : codes) duplicated += n > 1;
    EXPECT_EQ(duplicated, c.duplicated) << c.codePage;
    EXPECT_EQ(ResourceStore::require(c.resource).size, c.bytes) << c.codePage;
    total += c.bytes;
  }
  // The sizes are 16704 + 44508 + 36488 + 33350, so this also guards the expected values in the
  // table above against a slip in one of them.
  EXPECT_EQ(total, 131050u);
}

// Every two-byte character has a reverse entry, and it is its lowest code unless
// a single byte holds the character.
TEST(DbcsWindowsTables, ReverseTablesKeepTheFirstCode) {
  for (int codePage : {932, 936, 949, 950}) {
    const TDbcsCodePage& t = Windows(codePage);
    std::map<char16_t, uint16_t> lowest;
    // The map is walked in ascending order of code, so the first code met for a character is its
    // lowest. In 932 both 0x81E0 and 0x8790 hold U+2252, and 0x81E0 is kept.
    for (auto [code, ch] : PairsOf(t))
      if (!lowest.count(ch)) lowest[ch] = code;
    for (auto [ch, code] : lowest) {
      const uint16_t r = t.ReverseTable[ch];
      // The euro sign in 950 is such a character: 0xA3E1 reads as U+20AC, but the encoder writes
      // 0x80.
      if (r <= 0xFF) continue;  // a single byte came first
      EXPECT_EQ(r, code) << codePage << " U+" << std::hex << int(ch);
    }
  }
}

TEST(DbcsWindowsTables, EdgeCases) {
  // The number of units in the text shows how many bytes each step consumed. In 100, 0x81 0x7F is
  // a pair without a character and gives one unit with the trail's value, and 0x81 0x31 gives one
  // unit with the lead's value. 0xF0 0x40 gives two, because each byte is read alone.
  struct Decoding {
    EncodingId id;
    std::vector<uint8_t> bytes;
    std::u16string text;
  } decodings[] = {
      {100, {0x82, 0xA0}, u"\u3042"},
      {100, {0x81, 0x7F}, u"\u007F"},
      {100, {0xA0}, u"\u00A0"},
      {100, {0xB1}, u"\uFF71"},
      {100, {0x87, 0x90}, u"\u2252"},
      {100, {0xF0, 0x40}, u"\u00F0\u0040"},  // user-defined area: 0xF0 leads nothing
      {100, {0x80}, u"\u20AC"},
      {100, {0xFD, 0xFE, 0xFF}, u"\u00FD\u00FE\u00FF"},
      {100, {0x81, 0x31}, u"\u0081"},  // a trail below 0x40 goes with its lead
      {195, {0x80, 0xFD, 0xFE, 0xFF, 0xA0}, u"\u005C\u00A9\u2122\u2026\u00A0"},
      {195, {0x41, 0x81}, u"A\u0081"},  // a lead byte at the end reads as itself
      {195, {0x82, 0xA0}, u"\u3042"},
      {101, {0xA2, 0xE6}, u"\u20AC"},
      {101, {0x80}, u"\u20AC"},
      {102, {0x80, 0xFF}, u"\u20AC\u00FF"},
      {103, {0xA3, 0xE1}, u"\u20AC"},
      {103, {0xA1, 0x4B}, u"\u2026"},
      {103, {0xC6, 0xA1}, u"\u00A1"},  // no character there: the trail byte's value
      {103, {0xF9, 0xF9}, u"\u2550"},
      {103, {0xFF, 0x80}, u"\u2026\u20AC"},
      {191, {0x80, 0x81, 0x82, 0xFD}, u"\u005C\uF880\uF881\u00A9"},
  };
  for (const Decoding& d : decodings)
    EXPECT_EQ(Decode(d.id, d.bytes), d.text) << int(d.id) << " " << Hex(d.bytes);

  // The flag is checked beside the bytes because '?' is also a legitimate result, and only the
  // flag tells a replacement from a real question mark. Reading and writing need not mirror each
  // other: 100 reads 0xA0 as U+00A0 yet cannot write U+00A0, while 103 writes it as 0xA0.
  struct Encoding {
    EncodingId id;
    char16_t unit;
    std::vector<uint8_t> bytes;
    bool lost;
  } encodings[] = {
      {100, 0x3042, {0x82, 0xA0}, false},
      {100, 0xFF71, {0xB1}, false},
      {100, 0x2252, {0x81, 0xE0}, false},
      {100, 0xFFE2, {0x81, 0xCA}, false},
      {100, 0x2170, {0xEE, 0xEF}, false},
      {100, 0x20AC, {0x80}, false},
      {100, 0x0000, {0x00}, false},
      {100, 0x00A0, {'?'}, true},
      {100, 0x2026, {0x81, 0x63}, false},  // Windows-932's own code for the ellipsis
      {100, 0x00A9, {'?'}, true},
      {100, 0xE000, {'?'}, true},
      {100, 0xD800, {'?'}, true},
      {195, 0x00A9, {0xFD}, false},
      {195, 0x2122, {0xFE}, false},
      {195, 0x2026, {0xFF}, false},
      {195, 0x20AC, {0x80}, false},
      {195, 0x3042, {0x82, 0xA0}, false},
      {101, 0x20AC, {0x80}, false},
      {102, 0x20AC, {0x80}, false},
      {103, 0x20AC, {0x80}, false},
      {103, 0x2026, {0xFF}, false},
      {103, 0x00A0, {0xA0}, false},
      {103, 0x2550, {0xA2, 0xA4}, false},
      {103, 0xF880, {'?'}, true},  // Windows-950 reads 0x81 as U+0081
      {191, 0xF880, {0x81}, false},
      {191, 0xF881, {0x82}, false},
      {191, 0x2026, {0xFF}, false},
      {102, 0xFFFF, {'?'}, true},
  };
  for (const Encoding& e : encodings) {
    bool lost = false;
    EXPECT_EQ(Hex(Encode(e.id, e.unit, &lost)), Hex(e.bytes)) << int(e.id) << " U+" << std::hex << int(e.unit);
    EXPECT_EQ(lost, e.lost) << int(e.id) << " U+" << std::hex << int(e.unit);
  }
}

// ---------------------------------------------------------------------------
// Forward tables

size_t CountNot(const char16_t* cells, size_t n, char16_t filler) {
  size_t count = 0;
  // A genuine character equal to the filler cannot be told from an empty cell, which is why the
  // expected count for JIS X 0208 is one lower.
  for (size_t i = 0; i < n; ++i) count += cells[i] != filler;
  return count;
}

TEST(DbcsForwardTables, CharacterCounts) {
  // The cell count is rows times the 94 trails from 0xA1 to 0xFE. Gb2312Hanzi has 72 * 94 = 6768
  // cells for 6763 characters, so five cells hold the filler.
  struct Case {
    const char* name;
    const TEucTable& grid;
    size_t cells, characters;
  } cases[] = {
      // U+30FB also stands at 0xA1A6 as a character of its own.
      {"JisX0208", JisX0208Grid, 94 * 94, 7893 - 1},
      {"JisX0212", JisX0212Grid, 76 * 94, 6067},
      {"Gb2312Symbol", Gb2312SymbolGrid, 9 * 94, 682},
      {"Gb2312Hanzi", Gb2312HanziGrid, 72 * 94, 6763},
      {"Cns11643Plane1Symbol", Cns11643Plane1SymbolGrid, 6 * 94, 430},
      {"Cns11643Plane1Hanzi", Cns11643Plane1HanziGrid, 60 * 94, 5434},
      {"Cns11643Plane2", Cns11643Plane2Grid, 82 * 94, 7650},
      {"Cns11643Plane14", Cns11643Plane14Grid, 71 * 94, 4197},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CountNot(c.grid.Cells, c.cells, c.grid.Filler), c.characters) << c.name;
  // KS X 1001 without the rows that hold one value throughout.
  size_t ks = 0;
  for (int lead = 0xA1; lead <= 0xFD; ++lead) {
    const bool special = lead == 0xAD || lead == 0xAE || lead == 0xAF || lead == 0xC9;
    // The three rows hold consecutive values: 0xAD is U+F8E7, 0xAE is U+F8E8 and 0xAF is U+F8E9.
    // For ordinary rows the result is meaningless and is not looked at.
    const char16_t whole = lead == 0xC9 ? 0x0000 : static_cast<char16_t>(0xF8E7 + (lead - 0xAD));
    for (int trail = 0xA1; trail <= 0xFE; ++trail) {
      // 0xFFFF is neither a value of the special rows nor the filler 0x003F. Should At hand it
      // back, a special row fails its check and an ordinary row raises the total.
      const char16_t c = KsX1001Grid.At(static_cast<uint8_t>(lead), static_cast<uint8_t>(trail), 0xFFFF);
      if (special)
        EXPECT_EQ(c, whole) << std::hex << lead << trail;
      else
        ks += c != 0x003F;
    }
  }
  EXPECT_EQ(ks, 8226u);
  // No character is in two of the CNS 11643 tables.
  std::set<char16_t> seen;
  size_t cns = 0;
  for (const TEucTable* g : {&Cns11643Plane1SymbolGrid, &Cns11643Plane1HanziGrid, &Cns11643Plane2Grid, &Cns11643Plane14Grid})
    for (int lead = g->FirstLead; lead <= g->LastLead; ++lead)
      for (int trail = 0xA1; trail <= 0xFE; ++trail) {
        const char16_t c = g->At(static_cast<uint8_t>(lead), static_cast<uint8_t>(trail), 0xFFFD);
        // The filler repeats across empty cells, so it has to stay out of both the counter and the
        // set.
        if (c == 0xFFFD) continue;
        ++cns;
        seen.insert(c);
      }
  // The set drops repeated characters and the counter does not, so the two agree only when no
  // character occurs twice, within one table or across them.
  EXPECT_EQ(seen.size(), cns);
  // The Mac Korean symbol rows differ from KS X 1001 in 106 positions 0xA1-0xFE.
  size_t differ = 0;
  // The Mac table also has trails below 0xA1, starting at 0x41, which KS X 1001 does not share, so
  // only the common trails are compared. One difference is 0xA2E6: the digit 1 here, the euro sign
  // in KS X 1001.
  for (int lead = 0xA1; lead <= 0xA9; ++lead)
    for (int trail = 0xA1; trail <= 0xFE; ++trail)
      differ += MacKoreanSymbolGrid.At(static_cast<uint8_t>(lead), static_cast<uint8_t>(trail), 0) !=
                KsX1001Grid.At(static_cast<uint8_t>(lead), static_cast<uint8_t>(trail), 0);
  EXPECT_EQ(differ, 106u);
}

TEST(DbcsForwardTables, PointValues) {
  // A code packs the lead in its high byte and the trail in its low byte. The user-defined rows of
  // JIS X 0208 count up from U+E000 at 0xF5A1 by 94 (0x5E) a row: 0xF6A1 is U+E05E, and 0xFEFE
  // lies 9 * 94 + 93 = 939 (0x3AB) cells on, at U+E3AB.
  struct Case {
    const TEucTable& grid;
    uint16_t code;
    char16_t expect;
  } cases[] = {
      {JisX0208Grid, 0xA1A1, 0x3000},  {JisX0208Grid, 0xA1A6, 0x30FB}, {JisX0208Grid, 0xA9A1, 0x30FB},
      {JisX0208Grid, 0xADA1, 0x2460},  {JisX0208Grid, 0xADB4, 0x2473}, {JisX0208Grid, 0xADB5, 0x2160},
      {JisX0208Grid, 0xADBE, 0x2169},  {JisX0208Grid, 0xADBF, 0x30FB}, {JisX0208Grid, 0xADE0, 0x301E},
      {JisX0208Grid, 0xADD7, 0x30FB},  {JisX0208Grid, 0xADDE, 0x30FB}, {JisX0208Grid, 0xADF0, 0x30FB},
      {JisX0208Grid, 0xADF2, 0x30FB},  {JisX0208Grid, 0xADF5, 0x30FB}, {JisX0208Grid, 0xADFA, 0x30FB},
      {JisX0208Grid, 0xADFE, 0x30FB},  {JisX0208Grid, 0xADF3, 0x222E}, {JisX0208Grid, 0xF5A1, 0xE000},
      {JisX0208Grid, 0xFEFE, 0xE3AB},  {JisX0208Grid, 0xF6A1, 0xE05E}, {JisX0212Grid, 0xA2B7, 0x007E},
      {JisX0212Grid, 0xB0A1, 0x4E02},  {JisX0212Grid, 0xE8A1, 0x982B}, {JisX0212Grid, 0xA1A1, 0},
      {KsX1001Grid, 0xA4D4, 0x3164},   {KsX1001Grid, 0xB4D3, 0xB2D6},  {KsX1001Grid, 0xB0A1, 0xAC00},
      {KsX1001Grid, 0xA5AB, 0x003F},   {KsX1001Grid, 0xA2E6, 0x20AC},  {KsX1001Grid, 0xA2E8, 0x003F},
      {Gb2312SymbolGrid, 0xA1AC, 0x2225}, {Gb2312SymbolGrid, 0xA1CE, 0x2225}, {Gb2312HanziGrid, 0xD7FA, 0x003F},
      {Cns11643Plane1HanziGrid, 0xC2A1, 0x2400}, {Cns11643Plane1HanziGrid, 0xC2C0, 0x241F},
      {Cns11643Plane1HanziGrid, 0xC2C1, 0x2421}, {Cns11643Plane1HanziGrid, 0xC3A1, 0xFFFD},
      {Cns11643Plane1HanziGrid, 0xC4A1, 0x4E00}, {Cns11643Plane2Grid, 0xA1A1, 0x4E42},
      {Cns11643Plane14Grid, 0xA1A1, 0x4E28}, {MacKoreanSymbolGrid, 0xA1A9, 0x2013},
      {MacKoreanSymbolGrid, 0xA1CB, 0x00A2}, {MacKoreanSymbolGrid, 0xA2A6, 0x02DC},
      {MacKoreanSymbolGrid, 0xA2E6, u'1'},    {MacKoreanSymbolGrid, 0xA2EE, u'9'},
      {MacKoreanSymbolGrid, 0xA2EF, 0xFFFD},  {MacKoreanSymbolGrid, 0xA2F9, 0xFFFD},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.grid.At(static_cast<uint8_t>(c.code >> 8), static_cast<uint8_t>(c.code & 0xFF), 0), c.expect)
        << std::hex << c.code;
  // Compares addresses, not contents: both names must stand for the same array.
  EXPECT_EQ(&Cns11643Plane1MainTable[0], &Cns11643Plane1HanziTable[0]);
}

// ---------------------------------------------------------------------------
// Reverse tables built on first use and the EUC converters

TEST(DbcsReverseTables, BuiltOnceAndReused) {
  BuildUnicodeToEucKrTable();
  const TDbcsReverseTable* first = UnicodeToEucKrTable();
  ASSERT_NE(first, nullptr);
  // A second build must keep the published table. Code that already holds the pointer would
  // otherwise go on using a different table from later callers.
  BuildUnicodeToEucKrTable();
  EXPECT_EQ(UnicodeToEucKrTable(), first);
  Encode(106, 0xAC00);
  EXPECT_EQ(UnicodeToEucKrTable(), first);
}

// The threads compete for the build only if nothing earlier in the process has encoded in 108.
TEST(DbcsReverseTables, ThreadsMeetingANullTableShareOneBuild) {
  // The vector has its full size before any thread starts and each thread writes only its own
  // element, so the results need no lock.
  std::vector<const TEucTwReverseTable*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] {
      BuildUnicodeToEucTwTable();
      seen[i] = UnicodeToEucTwTable();
    });
  // Joining makes the writes of the threads visible here; the pointers must not be read before
  // that.
  for (auto& t : threads) t.join();
  for (const auto* p : seen) {
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p, seen[0]);
    EXPECT_EQ((*p)[0x4E00], 0xC4A1u);  // complete when published
  }
}

TEST(DbcsReverseTables, EdgeCases) {
  // Several units also sit in cells that must not win. U+003F fills empty cells of KS X 1001 and
  // GB 2312, U+0000 fills row 0xC9, and the digit 1 stands at 0xA2E6 in Mac Korean, yet all three
  // are written as their single byte. U+007E in 105 likewise stays 0x7E and not 0x8F 0xA2 0xB7.
  // U+FFFD, the filler of other tables, must come out as lost.
  struct Case {
    EncodingId id;
    char16_t unit;
    std::vector<uint8_t> bytes;
    bool lost;
  } cases[] = {
      // EUC-JP
      {104, 0xFF71, {0x8E, 0xB1}, false},
      {104, 0x3000, {0xA1, 0xA1}, false},
      {104, 0xE000, {0xF5, 0xA1}, false},
      {104, 0x2460, {0xAD, 0xA1}, false},
      {104, 0x00FF, {0xFF}, false},
      {104, 0x008E, {0x8E}, false},
      {104, 0x008F, {'?'}, true},
      {104, 0x30FB, {0xA1, 0xA6}, false},
      {104, 0x4E02, {'?'}, true},  // JIS X 0212 only
      {104, 0x2252, {0xA2, 0xE2}, false},
      // EUC-JP with JIS X 0212
      {105, 0x4E02, {0x8F, 0xB0, 0xA1}, false},
      {105, 0x982B, {0x8F, 0xE8, 0xA1}, false},
      {105, 0x007E, {0x7E}, false},
      {105, 0x3000, {0xA1, 0xA1}, false},
      {105, 0xFFFD, {'?'}, true},
      // EUC-KR
      {106, u'?', {0x3F}, false},
      {106, 0x0000, {0x00}, false},
      {106, 0xAC00, {0xB0, 0xA1}, false},
      {106, 0xB2D6, {0xB4, 0xD3}, false},
      {106, 0xB2D2, {'?'}, true},
      {106, 0xF8E7, {0xAD, 0xA1}, false},
      {106, 0xF8E9, {0xAF, 0xA1}, false},
      {106, 0x3164, {0xA4, 0xD4}, false},
      // EUC-CN
      {107, u'?', {0x3F}, false},
      {107, 0x2225, {0xA1, 0xAC}, false},
      {107, 0x2016, {'?'}, true},
      {107, 0x554A, {0xB0, 0xA1}, false},
      // EUC-TW
      {108, 0x4E00, {0xC4, 0xA1}, false},
      {108, 0x4E42, {0x8E, 0xA2, 0xA1, 0xA1}, false},
      {108, 0x4E28, {0x8E, 0xAE, 0xA1, 0xA1}, false},
      {108, 0x2400, {0xC2, 0xA1}, false},
      {108, 0xFFFD, {'?'}, true},
      {108, 0x3042, {'?'}, true},
      {108, 0xAC00, {'?'}, true},
      // Mac Korean
      {196, 0x20A9, {0x81}, false},
      {196, 0x00A9, {0x83}, false},
      {196, 0x00A0, {0x80}, false},
      {196, 0x0080, {0x80}, false},
      {196, u'1', {0x31}, false},
      {196, 0xFFFD, {'?'}, true},
      {196, 0x2013, {0xA1, 0xA9}, false},
      {196, 0xAC00, {0xB0, 0xA1}, false},
      // Mac simplified Chinese: its own single bytes, then EUC-CN
      {190, 0x00A9, {0xFD}, false},
      {190, 0x00FC, {0x80}, false},
      {190, 0x2026, {0xFF}, false},
      {190, 0x2122, {0xFE}, false},
      {190, 0xF880, {0x81}, false},
      {190, 0xF881, {0x82}, false},
      {190, 0x554A, {0xB0, 0xA1}, false},
  };
  for (const Case& c : cases) {
    bool lost = false;
    EXPECT_EQ(Hex(Encode(c.id, c.unit, &lost)), Hex(c.bytes)) << int(c.id) << " U+" << std::hex << int(c.unit);
    EXPECT_EQ(lost, c.lost) << int(c.id) << " U+" << std::hex << int(c.unit);
  }
  // The cases above have encoded in 104 to 108 and in 196, so by now each of these tables must
  // have been built.
  for (auto* built : {UnicodeToEucJpTable(), UnicodeToJisX0212Table(), UnicodeToEucKrTable(), UnicodeToEucCnTable(),
                      UnicodeToMacKoreanTable()})
    EXPECT_NE(built, nullptr);
  // Checked apart because this table has a type of its own and cannot share the list above.
  EXPECT_NE(UnicodeToEucTwTable(), nullptr);
}

TEST(DbcsConverters, DecodingEdgeCases) {
  // When a sequence is broken off, its first byte stands for itself and reading resumes at the
  // very next byte. In 108 the sequence 0x8E 0xA2 0xA1 lacks its fourth byte: 0x8E gives U+008E,
  // then 0xA2 0xA1 is read as a plane 1 pair. That is the first cell of the second row, index 94.
  // In 104 the same rule turns 0x8F 0xB0 0xA1 into U+008F and the pair 0xB0A1.
  struct Case {
    EncodingId id;
    std::vector<uint8_t> bytes;
    std::u16string text;
  } cases[] = {
      {104, {0x8E, 0xB1}, u"\uFF71"},
      {104, {0x8E, 0x41}, u"\u008EA"},
      {104, {0x8E, 0xE0}, u"\u8EE0"},  // no table for these: the raw code
      {104, {0xA9, 0xA1}, u"\u30FB"},
      {104, {0x8F, 0xB0, 0xA1}, u"\u008F\u4E9C"},  // JIS X 0212 is not read in 104
      {105, {0x8F, 0xB0, 0xA1}, u"\u4E02"},
      {105, {0x8F, 0xA1, 0xA1}, u"\uFFFD"},
      {105, {0x8F, 0xB0, 0x41}, u"\u008F\u00B0A"},
      {105, {0x8F, 0xB0}, u"\u008F\u00B0"},
      {106, {0xC9, 0xA1}, std::u16string(1, u'\0')},
      {106, {0xA5, 0xAB}, u"?"},
      {106, {0xFE, 0xA1}, u"\uFEA1"},
      {106, {0xB0, 0x41}, u"\u00B0A"},
      {107, {0xD7, 0xFA}, u"?"},
      {107, {0xAA, 0xA1}, u"\uAAA1"},
      {108, {0x8E, 0xA2, 0xA1, 0xA1}, u"\u4E42"},
      {108, {0x8E, 0xA3, 0xA1, 0xA1}, u"\uFFFD"},
      {108, {0x8E, 0xAE, 0xA1, 0xA1}, u"\u4E28"},
      {108, {0x8E, 0xA1, 0xC4, 0xA1}, u"\u4E00"},
      {108, {0x8E, 0xA1, 0xB0, 0xA1}, u"\uFFFD"},
      {108, {0xC4, 0xA1}, u"\u4E00"},
      {108, {0xB0, 0xA1}, u"\uB0A1"},
      {108, {0x8E, 0xA2, 0xA1}, std::u16string{0x008E, Cns11643Plane1SymbolTable[94]}},
      {190, {0xB0, 0xA1}, u"\u554A"},
      {190, {0x41, 0xFD}, u"A\u00A9"},
      {190, {0xB0, 0xFD}, u"\u8912"},  // 0xFD is a trail here
      {190, {0x80, 0x81, 0x82, 0xFE, 0xFF}, u"\u00FC\uF880\uF881\u2122\u2026"},
      {196, {0xA1, 0x41}, std::u16string(1, MacKoreanSymbolTable[0])},
      {196, {0x84, 0x80, 0x81, 0x82, 0x83, 0xFF}, u"\uFF3F\u00A0\u20A9\u2013\u00A9\u2026"},
      {196, {0xB0, 0xA1}, u"\uAC00"},
      {196, {0xB0, 0x41}, u"\u00B0A"},
      {196, {0xFE, 0xA1}, u"\uFEA1"},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.id, c.bytes), c.text) << int(c.id) << " " << Hex(c.bytes);
}

// Whatever an encoder writes without loss reads back as the same unit, except the
// few single bytes that a Mac code page shares with its Windows partner but reads
// otherwise.
TEST(DbcsConverters, EveryEncodingReadsBackWhatItWrites) {
  // An exception is a unit whose byte reads as something else. In 195 the euro sign is written as
  // 0x80, which reads back as U+005C; in 196 U+0080 is written as 0x80, which reads back as
  // U+00A0. A listed unit is allowed to differ, not required to.
  struct Case {
    EncodingId id;
    std::set<char16_t> exceptions;
  } cases[] = {
      {100, {}},
      {101, {}},
      {102, {}},
      {103, {}},
      {104, {}},
      {105, {}},
      {106, {}},
      {107, {}},
      {108, {}},
      {190, {0x0080, 0x0081, 0x0082, 0x00FF}},          // 0x80-0x82, 0xFF are Mac symbols
      {191, {0x20AC}},                                  // 0x80 reads as U+005C
      {195, {0x20AC}},                                  // 0x80 reads as U+005C
      {196, {0x0080, 0x0081, 0x0082, 0x0083, 0x0084}},  // 0x80-0x84 are Mac Korean symbols
  };
  for (const Case& c : cases) {
    size_t mapped = 0;
    std::vector<char16_t> wrong;
    // The counter is wider than a unit because a char16_t would wrap to 0 after 0xFFFF and the
    // loop would not end.
    for (uint32_t u = 0; u < 0x10000; ++u) {
      bool lost = false;
      const std::vector<uint8_t> bytes = Encode(c.id, static_cast<char16_t>(u), &lost);
      // A lost unit has nothing to read back; it only has to leave a lone question mark.
      if (lost) {
        EXPECT_EQ(bytes, std::vector<uint8_t>{'?'});
        continue;
      }
      ++mapped;
      if (Decode(c.id, bytes) != std::u16string(1, static_cast<char16_t>(u)) && !c.exceptions.count(u))
        wrong.push_back(static_cast<char16_t>(u));
    }
    EXPECT_TRUE(wrong.empty()) << int(c.id) << ": " << wrong.size() << " units, first U+" << std::hex
                               << (wrong.empty() ? 0 : int(wrong[0]));
    // Without this floor an encoder that reported every unit as lost would pass, since nothing
    // would be read back.
    EXPECT_GT(mapped, 7000u) << int(c.id);
  }
}

// A supplementary character is two surrogates, each unmappable on its own.
TEST(DbcsConverters, SurrogatesAreUnmappable) {
  for (EncodingId id : {100, 101, 102, 103, 104, 105, 106, 107, 108, 190, 191, 195, 196}) {
    // Together the two units are U+1F600: 0x10000 + (0x3D << 10) + 0x200. The encoder sees one
    // unit at a time, so such a character becomes two question marks.
    for (char16_t unit : {char16_t{0xD83D}, char16_t{0xDE00}}) {
      bool lost = false;
      EXPECT_EQ(Encode(id, unit, &lost), std::vector<uint8_t>{'?'}) << int(id);
      EXPECT_TRUE(lost) << int(id);
    }
  }
}

// Every byte alone, and every sequence cut short, decodes inside its buffer.
TEST(DbcsConverters, TruncatedSequencesNeverReadPastTheInput) {
  for (EncodingId id : {100, 101, 102, 103, 104, 105, 106, 107, 108, 190, 191, 195, 196}) {
    for (int b = 0; b < 256; ++b) {
      // The added bytes are valid EUC trails, so the branches for longer sequences are entered and
      // then run short. 0x8E 0xA2 0xA1 lacks its fourth byte in 108, and cut to two bytes 0x8F
      // 0xA2 lacks its third in 105.
      for (const std::vector<uint8_t>& seq :
           {std::vector<uint8_t>{uint8_t(b)}, std::vector<uint8_t>{uint8_t(b), 0xA1},
            std::vector<uint8_t>{uint8_t(b), 0xA2, 0xA1}}) {
        for (size_t n = 1; n <= seq.size(); ++n) {
          std::vector<uint8_t> cut(seq.begin(), seq.begin() + static_cast<std::ptrdiff_t>(n));
          // Starting from -1 makes a call that leaves the count unset fail the check below.
          int32_t used = -1;
          MultiByteToUnicode(id, cut.data(), cut.size(), used);
          // At least one byte must be consumed, or a caller that advances by this count, as Decode
          // does, would make no progress.
          EXPECT_GE(used, 1);
          EXPECT_LE(static_cast<size_t>(used), n) << int(id) << " " << Hex(cut);
        }
      }
    }
    int32_t used = -1;
    // Empty input may come with a null pointer. The returned 0 is also a valid character, so only
    // the count of 0 says that nothing was read.
    EXPECT_EQ(MultiByteToUnicode(id, nullptr, 0, used), 0);
    EXPECT_EQ(used, 0);
  }
}

TEST(DbcsConverters, OtherEncodingsGoThroughTheSingleBytePages) {
  // 10 is a single-byte page and 109 is the number just after EUC-TW. The converters below still
  // accept 10, so a caller need not ask first which kind of page it has.
  EXPECT_FALSE(IsMultiByteCodePage(10));
  EXPECT_FALSE(IsMultiByteCodePage(109));
  EXPECT_TRUE(IsMultiByteCodePage(196));
  EXPECT_EQ(Encode(10, 0x20AC), std::vector<uint8_t>{0x80});
  const uint8_t b = 0x80;
  int32_t used = 0;
  EXPECT_EQ(MultiByteToUnicode(10, &b, 1, used), 0x20AC);
  EXPECT_EQ(used, 1);
}

// ---------------------------------------------------------------------------
// Reading damaged resources

std::vector<unsigned char> Resource932() {
  LoadWin932Tables();  // registers the embedded resources
  const ResourceData r = ResourceStore::require("KVUnicodeWin932");
  // A copy, so that the tests can shorten and patch it without touching the embedded data.
  return std::vector<unsigned char>(r.data, r.data + r.size);
}

TEST(DbcsResources, ShortOrDamagedDataStaysInsideTheTables) {
  const std::vector<unsigned char> full = Resource932();
  // The lengths fall around the start of the row records at byte 768: nothing at all, inside the
  // part before the rows, exactly at their start, after the first record's two range bytes but
  // before its cells, among the rows, and one byte short of the end.
  for (size_t keep : {size_t{0}, size_t{100}, size_t{600}, size_t{768}, size_t{770}, size_t{5000}, full.size() - 1}) {
    std::vector<unsigned char> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(keep));
    auto t = std::make_unique<TWin932CodePage>();
    ReadWin932Tables(cut.data(), cut.size(), *t);
    for (int lead = 0; lead < 256; ++lead) {
      const uint8_t row = t->LeadByteTable[lead];
      if (row != DbcsNoRow) {
        // Pair looks up a row by this number, so a lead byte must not refer to a row that the
        // shortened data never supplied.
        EXPECT_LT(row, t->RowCount()) << keep;
      }
    }
    // Rows not reached decode to the trail byte's own value.
    if (keep <= 768) {
      EXPECT_EQ(t->Pair(0x82, 0xA0), 0xA0) << keep;
    }
    // This holds even with no input at all, so the entry does not depend on the resource.
    EXPECT_EQ(t->ReverseTable[0x20AC], 0x80) << keep;
  }
  // A record whose range is reversed stops the reading; the rows stay usable.
  std::vector<unsigned char> bad = full;
  // A row record opens with its lowest and highest trail. With 0x90 and 0x50 the number of cells,
  // highest - lowest + 1, would be -63, a count no reader may act on.
  bad[768] = 0x90;  // first row: lowest trail above the highest
  bad[769] = 0x50;
  auto t = std::make_unique<TWin932CodePage>();
  ReadWin932Tables(bad.data(), bad.size(), *t);
  EXPECT_EQ(t->Pair(0x81, 0x40), 0x40);
  EXPECT_EQ(t->Pair(0x82, 0xA0), 0xA0);
  // Lead-byte entries that are not 0, 1, 2 ... are renumbered by the rows read.
  std::vector<unsigned char> odd(1024, 0);
  // 0xFF marks a byte that leads nothing; 0xFE and 0x07 below are odd numbers but still mark lead
  // bytes.
  for (int b = 0; b < 256; ++b) odd[b] = 0xFF;
  odd[0x81] = 0xFE;
  odd[0x82] = 0x07;
  odd[256] = 0x40;  // row 0x81: trail 0x40 only
  odd[257] = 0x40;
  // Cells are stored low byte first, so 0x42 0x30 is U+3042. In the 936 layout the rows follow the
  // 256 lead-byte entries directly, whereas in 932 they start at 768.
  odd[258] = 0x42;
  odd[259] = 0x30;
  auto u = std::make_unique<TDbcsCodePage>();
  ReadWin936Tables(odd.data(), odd.size(), *u);
  EXPECT_EQ(u->LeadByteTable[0x81], 0);
  EXPECT_EQ(u->LeadByteTable[0x82], 1);
  EXPECT_EQ(u->RowCount(), 2u);
  EXPECT_EQ(u->Pair(0x81, 0x40), 0x3042);
  // The reverse entry is rebuilt from the lead byte and the trail: 0x81 << 8 | 0x40.
  EXPECT_EQ(u->ReverseTable[0x3042], 0x8140);
  EXPECT_EQ(u->ReverseTable[u'A'], u'A');
  EXPECT_EQ(u->ReverseTable[0x20AC], 0x80);
}

// A run that never writes an EUC or Mac Korean text builds none of their tables.
TEST(DbcsReverseTablesDeathTest, NoTableBeforeItsFirstUse) {
  // This style runs the test program anew for the child. A plain fork would inherit the reverse
  // tables that earlier tests have built, and the check for null would fail.
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process
  // Only the exit code comes back from the child, so both findings are folded into it: 5 when no
  // table existed before the first EUC text and just the EUC-JP one after it, 1 otherwise.
  EXPECT_EXIT(
      {
        uint8_t out[MultiByteMaxBytes];
        UnicodeToMultiByte(100, 0x3042, out);
        UnicodeToMultiByte(103, 0x4E00, out);
        const bool none = !UnicodeToEucJpTable() && !UnicodeToJisX0212Table() && !UnicodeToEucKrTable() &&
                          !UnicodeToEucCnTable() && !UnicodeToEucTwTable() && !UnicodeToMacKoreanTable();
        UnicodeToMultiByte(104, 0x3042, out);  // EUC-JP alone: JIS X 0212 stays unbuilt
        const bool one = UnicodeToEucJpTable() && !UnicodeToJisX0212Table() && !UnicodeToEucKrTable();
        std::exit(none && one ? 5 : 1);
      },
      ::testing::ExitedWithCode(5), "");
}

TEST(DbcsResourcesDeathTest, MissingResourceStopsItsLoader) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, tables not loaded
  // The resource can be removed only once it has been registered, so UnicodeTables comes first.
  // Loading 932 in between shows that the gap affects only the code page whose resource is gone.
  EXPECT_EXIT(
      {
        UnicodeTables();  // registers the embedded resources
        ResourceStore::remove("KVUnicodeWin949");
        LoadWin932Tables();
        try {
          LoadWin949Tables();
        } catch (const EResourceNotFound&) {
          // Code 3 is reached only through this exception; a loader that returned normally would
          // end the child with 0 and fail the test.
          std::exit(3);
        }
        std::exit(0);
      },
      ::testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace vtq
