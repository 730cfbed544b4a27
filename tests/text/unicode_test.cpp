/*
 * Checks the character tables that cover the 65536 values of char16_t, the packed resources they
 * are decoded from, and the name, set, digit and wrap lookups that go with them. Expected figures
 * stand in the tests themselves, and several are compared a second time with the TSV files under
 * text/data, so a changed table has to agree with both. A category or script value is also an
 * index: it picks a bit in a category set, a name in a list and a row in a data file, which makes
 * list order part of what is tested. The loading tests exchange entries in the shared resource
 * store and put them back on scope exit.
 */
#include "text/unicode.h"

#include <gtest/gtest.h>

#include "support/tsv.h"

#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "platform/resources.h"
#include "platform/utf.h"

namespace vtq {
namespace {

// Names are relative to text/data. Columns come back as text, so callers convert numbers
// themselves, in base 16 for the block bounds.
std::vector<std::vector<std::string>> ReadData(const std::string& name) {
  return test::ReadTsv("text/data/" + name, false);
}


// A char16_t needs at most four hex digits, so the longest result, such as "U+FFFF", takes six
// characters plus the terminator and fits the buffer.
std::string Hex(char16_t c) {
  char buf[8];
  snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

// ---------------------------------------------------------------------------
// Table content: the counts the character database is defined by

// The counts are the character database's own, written here as they are
// defined (not read from the generator's input files).
TEST(UnicodeTables, CategoryHistogramMatchesDefinition) {
  // The position of a row is the numeric value of the category, so the rows must stay in enum
  // order. The counts add up to 65536, so matching them all also shows that no entry holds a value
  // outside the list.
  const struct {
    const char* Abbreviation;
    int Count;
  } rows[] = {
      {"Lu", 707}, {"Ll", 886}, {"Lt", 31}, {"Lm", 114}, {"Lo", 44113}, {"Mn", 530},
      {"Mc", 131}, {"Me", 10}, {"Nd", 208}, {"Nl", 52}, {"No", 242}, {"Pc", 12},
      {"Pd", 17}, {"Ps", 65}, {"Pe", 64}, {"Pi", 6}, {"Pf", 4}, {"Po", 199},
      {"Sm", 889}, {"Sc", 36}, {"Sk", 74}, {"So", 2221}, {"Zs", 19}, {"Zl", 1},
      {"Zp", 1}, {"Cc", 65}, {"Cf", 32}, {"Cs", 2048}, {"Co", 6400}, {"Cn", 6359},
  };
  ASSERT_EQ(std::size(rows), UnicodeCategoryCount);
  std::map<int, int> hist;
  const auto& cats = UnicodeCategoryTable();
  // The counter is wider than the character type on purpose: a char16_t would wrap from 0xFFFF to
  // 0 and the loop would never end.
  for (uint32_t c = 0; c <= 0xFFFF; ++c) hist[cats[static_cast<char16_t>(c)]]++;
  for (size_t value = 0; value < std::size(rows); ++value) {
    EXPECT_EQ(UnicodeCategoryAbbreviationsUtf8[value], std::string(rows[value].Abbreviation));
    EXPECT_EQ(UnicodeCategoryAbbreviations[value], Utf8ToUtf16(rows[value].Abbreviation));
    EXPECT_EQ(hist[int(value)], rows[value].Count) << rows[value].Abbreviation;
  }
  // And the project's data file says the same.
  const auto data = ReadData("unicode_categories.tsv");
  ASSERT_EQ(data.size(), std::size(rows));
  for (size_t i = 0; i < data.size(); ++i) EXPECT_EQ(std::stoi(data[i][2]), rows[i].Count) << data[i][1];
}

TEST(UnicodeTables, ScriptHistogramAndNamesMatchDefinition) {
  // These counts also add up to 65536. The index is spelled out because it is the value stored in
  // the table, and index 0 doubles as the answer for a name that is not found.
  const struct {
    int Index;
    const char16_t* Name;
    int Count;
  } rows[] = {
      {0, u"Unknown", 15097}, {1, u"Common", 3170}, {2, u"Arabic", 877}, {3, u"Armenian", 83},
      {4, u"Bengali", 81}, {5, u"Bopomofo", 64}, {6, u"Braille", 256}, {7, u"Buhid", 20},
      {8, u"Canadian Aboriginal", 628}, {9, u"Cherokee", 85}, {10, u"Cyrillic", 260}, {11, u"Devanagari", 102},
      {12, u"Ethiopic", 337}, {13, u"Georgian", 79}, {14, u"Greek", 346}, {15, u"Gujarati", 82},
      {16, u"Gurmukhi", 76}, {17, u"Han", 28189}, {18, u"Hangul", 11558}, {19, u"Hanunoo", 21},
      {20, u"Hebrew", 74}, {21, u"Hiragana", 89}, {22, u"Inherited", 236}, {23, u"Kannada", 81},
      {24, u"Katakana", 164}, {25, u"Khmer", 94}, {26, u"Lao", 65}, {27, u"Latin", 938},
      {28, u"Limbu", 63}, {29, u"Malayalam", 78}, {30, u"Mongolian", 140}, {31, u"Myanmar", 72},
      {32, u"Ogham", 26}, {33, u"Oriya", 80}, {34, u"Runic", 78}, {35, u"Sinhala", 79},
      {36, u"Syriac", 62}, {37, u"Tagalog", 20}, {38, u"Tagbanwa", 18}, {39, u"Tai Le", 35},
      {40, u"Tamil", 61}, {41, u"Telugu", 80}, {42, u"Thaana", 50}, {43, u"Thai", 83},
      {44, u"Tibetan", 139}, {45, u"Yi", 1220},
  };
  ASSERT_EQ(std::size(rows), 46u);
  ASSERT_EQ(UnicodeScriptNames().size(), 46u);
  std::map<int, int> hist;
  const auto& scripts = UnicodeScriptTable();
  for (uint32_t c = 0; c <= 0xFFFF; ++c) hist[scripts[static_cast<char16_t>(c)]]++;
  for (const auto& r : rows) {
    EXPECT_EQ(UnicodeScriptNames()[size_t(r.Index)], r.Name);
    // Reading through operator[] inserts a key for a script that never occurred, but that key lies
    // within 0..45. The size check after the loop therefore exceeds 46 only if the table itself
    // held a stray index.
    EXPECT_EQ(hist[r.Index], r.Count) << Utf16ToUtf8(r.Name);
  }
  EXPECT_EQ(hist.size(), 46u);  // no index outside the list
  const auto data = ReadData("unicode_scripts.tsv");
  ASSERT_EQ(data.size(), std::size(rows));
  for (size_t i = 0; i < data.size(); ++i) {
    EXPECT_EQ(Utf8ToUtf16(data[i][1]), rows[i].Name);
    EXPECT_EQ(std::stoi(data[i][2]), rows[i].Count) << data[i][1];
  }
}

// Outside a short list of departures, the script table is Unicode 4.0.0's
// Scripts.txt: every character it lists has its script, every other one is
// Common or Unknown.
TEST(UnicodeTables, ScriptTableFollowsTheScriptsFile) {
  const std::map<char16_t, const char16_t*> departures = {
      {0x00B5, u"Common"}, {0x2126, u"Unknown"}, {0x06DD, u"Common"}};
  std::ifstream in(std::string(VTQ_SOURCE_DIR) + "/text/data/ucd-4.0.0/Scripts-4.0.0.txt");
  ASSERT_TRUE(in.good());
  // One entry per char16_t value: -1 means the file does not list it, -2 means it is listed under
  // a name the project's script list lacks, and anything else is the script index.
  std::vector<int> fileScript(0x10000, -1);
  std::string line;
  int listed = 0;
  while (std::getline(in, line)) {
    // Cuts the trailing remark. Without a '#', find returns npos and substr keeps the whole line;
    // lines left without a semicolon, such as blank ones, carry no data and are skipped.
    line = line.substr(0, line.find('#'));
    const size_t semi = line.find(';');
    if (semi == std::string::npos) continue;
    const std::string range = line.substr(0, semi);
    std::string name;
    for (char ch : line.substr(semi + 1))
      if (ch != ' ') name += ch;
    // stoul stops at the first character that is not a hex digit, so "0041..005A" yields 0x41 here
    // and the padding after a single code point does no harm.
    const uint32_t lo = std::stoul(range, nullptr, 16);
    const size_t dots = range.find("..");
    // A line without ".." names one code point, so the range starts and ends on it.
    const uint32_t hi = dots == std::string::npos ? lo : std::stoul(range.substr(dots + 2), nullptr, 16);
    // "CANADIAN_ABORIGINAL" is "Canadian Aboriginal".
    int index = -1;
    // Starts past Unknown and Common, which are not expected in the file. A line naming either
    // would keep index -1, be marked -2 below and fail the final check.
    for (size_t i = 2; i < UnicodeScriptNames().size(); ++i) {
      std::string upper;
      for (char16_t ch : UnicodeScriptNames()[i]) upper += ch == u' ' ? '_' : char(std::toupper(int(ch)));
      if (upper == name) index = int(i);
    }
    // Ranges above 0xFFFF are cut off here, since fileScript has no entries for them; a range
    // wholly outside the plane adds nothing to the count either.
    for (uint32_t c = lo; c <= hi && c <= 0xFFFF; ++c) {
      fileScript[c] = index;  // -2 for a script beyond the plane's list
      if (index < 0) fileScript[c] = -2;
      ++listed;
    }
  }
  // Guards against a file that opens but parses to little or nothing, in which case the
  // comparisons below would say nothing about the parsing.
  ASSERT_GT(listed, 40000);
  int followed = 0;
  for (uint32_t c = 0; c <= 0xFFFF; ++c) {
    const auto u = static_cast<char16_t>(c);
    const uint8_t got = UnicodeScriptTable()[u];
    // Departures are looked up before the file's own answer, because a character such as U+00B5
    // may differ from what the file says and must not be compared with it.
    if (auto d = departures.find(u); d != departures.end()) {
      EXPECT_EQ(UnicodeScriptNames()[got], d->second) << Hex(u);
    } else if (fileScript[c] >= 0) {
      EXPECT_EQ(got, fileScript[c]) << Hex(u);
      followed += got == fileScript[c];
    } else {
      EXPECT_EQ(fileScript[c], -1) << Hex(u) << " lies in the plane but has a script outside its list";
      // Indexes 0 and 1 are Unknown and Common, so this bound accepts exactly those two.
      EXPECT_LE(got, 1) << Hex(u) << " is not listed: Common or Unknown";
    }
  }
  EXPECT_GT(followed, 40000);
}

// A character without a mapping holds itself in the table rather than 0, so the number of entries
// that differ from their own index is the number of real mappings.
TEST(UnicodeTables, CaseMappingCounts) {
  int upper = 0, lower = 0;
  for (uint32_t i = 0; i <= 0xFFFF; ++i) {
    const auto c = static_cast<char16_t>(i);
    upper += UnicodeUpperTable()[c] != c;
    lower += UnicodeLowerTable()[c] != c;
  }
  EXPECT_EQ(upper, 723);
  EXPECT_EQ(lower, 714);
}

TEST(UnicodeTables, CategoryPoints) {
  // Many rows sit on the edge of a range, where a shifted record would show first: U+4DB5, U+9FA5
  // and U+D7A3 are the last letters of their ranges and the unit after each is unassigned.
  const struct { char16_t c; TUnicodeGeneralCategory cat; } cases[] = {
      {0x0041, ugcLu}, {0x0020, ugcZs}, {0x200B, ugcZs}, {0x00AD, ugcCf}, {0x02B9, ugcLm},
      {0x0221, ugcLl}, {0x4DC0, ugcSo}, {0xD800, ugcCs}, {0xDFFF, ugcCs}, {0xE000, ugcCo},
      {0xF8FF, ugcCo}, {0x3400, ugcLo}, {0x4DB5, ugcLo}, {0x9FA5, ugcLo}, {0xAC00, ugcLo},
      {0xD7A3, ugcLo}, {0x01C5, ugcLt}, {0x0237, ugcCn}, {0x0378, ugcCn}, {0x4DB6, ugcCn},
      {0x9FA6, ugcCn}, {0xD7A4, ugcCn}, {0xFDD0, ugcCn}, {0xFFFE, ugcCn}, {0xFFFF, ugcCn},
      {0x0000, ugcCc}, {0x2028, ugcZl}, {0x2029, ugcZp},
  };
  for (const auto& t : cases) EXPECT_EQ(UnicodeCategoryTable()[t.c], t.cat) << Hex(t.c);
}

TEST(UnicodeTables, ScriptPoints) {
  // Unknown does not mean unassigned. Besides U+0378, a surrogate and a private use character, the
  // rows hold assigned characters such as the digit U+06F0 that also have script 0.
  const struct { char16_t c; uint8_t script; const char16_t* name; } cases[] = {
      {0x0041, 27, u"Latin"},   {0x0020, 1, u"Common"},   {0x0300, 22, u"Inherited"},
      {0x4E00, 17, u"Han"},     {0xAC00, 18, u"Hangul"},  {0x0F00, 44, u"Tibetan"},
      {0x2126, 0, u"Unknown"},  {0x0378, 0, u"Unknown"},  {0xD800, 0, u"Unknown"},
      {0xE000, 0, u"Unknown"},  {0x0374, 0, u"Unknown"},  {0x055A, 0, u"Unknown"},
      {0x06F0, 0, u"Unknown"},  {0x06F9, 0, u"Unknown"},  {0x200C, 0, u"Unknown"},
      {0x200D, 0, u"Unknown"},  {0x1680, 0, u"Unknown"},  {0x03E2, 14, u"Greek"},
      {0x1950, 39, u"Tai Le"},  {0xA000, 45, u"Yi"},
  };
  for (const auto& t : cases) {
    EXPECT_EQ(UnicodeScriptTable()[t.c], t.script) << Hex(t.c);
    EXPECT_EQ(UnicodeScriptNames()[t.script], t.name) << Hex(t.c);
  }
}

TEST(UnicodeTables, CaseMappingPoints) {
  // Mappings are one unit to one unit, so U+00DF, whose full uppercase form is two letters, stays
  // as it is. They need not be reversible: U+0131 goes up to U+0049, which goes down to U+0069.
  // The titlecase letter U+01C5 differs from both of its mappings.
  const struct { char16_t c, upper, lower; } cases[] = {
      {0x0131, 0x0049, 0x0131}, {0x017F, 0x0053, 0x017F}, {0x00B5, 0x039C, 0x00B5},
      {0x03C2, 0x03A3, 0x03C2}, {0x0345, 0x0399, 0x0345}, {0x1F80, 0x1F88, 0x1F80},
      {0x00DF, 0x00DF, 0x00DF}, {0x0587, 0x0587, 0x0587}, {0x01C5, 0x01C4, 0x01C6},
      {0x0130, 0x0130, 0x0069}, {0x2126, 0x2126, 0x03C9}, {0x212A, 0x212A, 0x006B},
      {0x212B, 0x212B, 0x00E5}, {0x24B6, 0x24B6, 0x24D0}, {0x10A0, 0x10A0, 0x10A0},
      {0x0180, 0x0180, 0x0180}, {0x10D0, 0x10D0, 0x10D0}, {0x13A0, 0x13A0, 0x13A0},
      {0x0041, 0x0041, 0x0061}, {0x0061, 0x0041, 0x0061}, {0xFF41, 0xFF21, 0xFF41},
      {0xFFFF, 0xFFFF, 0xFFFF}, {0x0000, 0x0000, 0x0000},
  };
  for (const auto& t : cases) {
    EXPECT_EQ(UnicodeUpperTable()[t.c], t.upper) << Hex(t.c);
    EXPECT_EQ(UnicodeLowerTable()[t.c], t.lower) << Hex(t.c);
  }
}

TEST(UnicodeTables, LoadingTwiceGivesTheSameTables) {
  LoadUnicodeTables();
  // Identity of the address is what counts here: callers may keep a reference to the tables
  // because a later load does not replace the object.
  const TUnicodeTables* first = &UnicodeTables();
  std::vector<std::thread> threads;
  std::vector<const TUnicodeTables*> seen(4);
  // Each thread writes its own slot of a vector sized beforehand, so no lock is needed. The index
  // is captured by value because the loop changes it while threads are running, and the joins must
  // come before the slots are read.
  for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = &UnicodeTables(); });
  for (auto& t : threads) t.join();
  for (const auto* p : seen) EXPECT_EQ(p, first);
}

// ---------------------------------------------------------------------------
// Resource decoding and loading

TEST(UnicodeDecoding, ByteRecordsRunsLiteralsAndTruncation) {
  // A record starts with a signed 16-bit count, low byte first. A positive count repeats the one
  // byte that follows; a negative one copies that many bytes. For example FD FF is -3, so the next
  // three bytes are taken literally, while 03 00 07 writes 7 three times. A count of zero has no
  // data, and the next record follows at once.
  struct Case {
    const char* what;
    std::vector<unsigned char> blob;
    std::vector<uint8_t> head;  // expected first entries; the rest must be 0
  };
  const Case cases[] = {
      {"run", {0x03, 0x00, 0x07}, {7, 7, 7}},
      {"literal", {0xFD, 0xFF, 1, 2, 3}, {1, 2, 3}},
      {"zero count changes nothing", {0x00, 0x00, 0x02, 0x00, 9}, {9, 9}},
      {"run then literal", {0x02, 0x00, 5, 0xFE, 0xFF, 6, 4}, {5, 5, 6, 4}},
      {"single trailing byte ignored", {0x02, 0x00, 5, 0x01}, {5, 5}},
      {"run without its value", {0x02, 0x00, 5, 0x04, 0x00}, {5, 5}},
      {"literal cut short", {0xFC, 0xFF, 1, 2}, {1, 2}},
      {"empty", {}, {}},
  };
  for (const auto& t : cases) {
    // The table is cleared by the test, not by the decoder, so entries beyond the decoded records
    // must still be 0 afterwards.
    std::vector<uint8_t> table(0x10000, 0);
    DecodeUnicodeByteTable(t.blob.data(), t.blob.size(), table.data());
    // Uses an assertion that ends the test at the first wrong entry, since one misplaced record
    // could otherwise report tens of thousands of failures.
    for (size_t i = 0; i < 0x10000; ++i)
      ASSERT_EQ(table[i], i < t.head.size() ? t.head[i] : 0) << t.what << " entry " << i;
  }
}

TEST(UnicodeDecoding, ByteRecordsWrapAroundTheTable) {
  // 32767 + 32767 entries of 1, then a run of 4 of 2: the last two land on
  // entries 0 and 1 again instead of leaving the table.
  const std::vector<unsigned char> blob = {0xFF, 0x7F, 1, 0xFF, 0x7F, 1, 0x04, 0x00, 2};
  std::vector<uint8_t> table(0x10000, 0);
  DecodeUnicodeByteTable(blob.data(), blob.size(), table.data());
  EXPECT_EQ(table[0], 2);
  EXPECT_EQ(table[1], 2);
  EXPECT_EQ(table[2], 1);
  // The first two records write 0x7FFF + 0x7FFF = 0xFFFE entries, so 0xFFFD is the last one
  // holding 1 and the run of 2 begins at 0xFFFE.
  EXPECT_EQ(table[0xFFFD], 1);
  EXPECT_EQ(table[0xFFFE], 2);
  EXPECT_EQ(table[0xFFFF], 2);
}

TEST(UnicodeDecoding, WordRecordsIdentityValuesAndTruncation) {
  // The sign works differently from the byte format. A negative count has no data and sets that
  // many entries to their own index, so FD FF gives 0, 1, 2. A positive count is followed by that
  // many 16-bit values, low byte first: 34 12 is 0x1234. Half a value at the end is dropped, not
  // stored as a partial one.
  struct Case {
    const char* what;
    std::vector<unsigned char> blob;
    std::vector<char16_t> head;  // expected first entries; the rest must be 0
  };
  const Case cases[] = {
      {"identity", {0xFD, 0xFF}, {0, 1, 2}},
      {"values", {0x02, 0x00, 0x41, 0x00, 0x34, 0x12}, {0x41, 0x1234}},
      {"identity then value", {0xFE, 0xFF, 0x01, 0x00, 0x99, 0x00}, {0, 1, 0x99}},
      {"zero count", {0x00, 0x00, 0xFF, 0xFF}, {0}},
      {"value cut short", {0x02, 0x00, 0x41, 0x00, 0x42}, {0x41}},
      {"odd trailing byte", {0xFF, 0xFF, 0x05}, {0}},
  };
  for (const auto& t : cases) {
    std::vector<char16_t> table(0x10000, 0);
    DecodeUnicodeWordTable(t.blob.data(), t.blob.size(), table.data());
    for (size_t i = 0; i < 0x10000; ++i)
      ASSERT_EQ(table[i], i < t.head.size() ? t.head[i] : 0) << t.what << " entry " << i;
  }
}

TEST(UnicodeDecoding, WordIdentityRecordOfMinus32768CoversHalfTheTable) {
  // The bytes 00 80 are -32768, whose positive counterpart does not fit a signed 16-bit number.
  // The decoder has to negate it in a wider type to get 32768 identity entries, 0 to 0x7FFF; the
  // next record then puts 7 at 0x8000.
  const std::vector<unsigned char> blob = {0x00, 0x80, 0x01, 0x00, 0x07, 0x00};
  std::vector<char16_t> table(0x10000, 0);
  DecodeUnicodeWordTable(blob.data(), blob.size(), table.data());
  EXPECT_EQ(table[0x7FFF], 0x7FFF);
  EXPECT_EQ(table[0x8000], 7);
  EXPECT_EQ(table[0x8001], 0);
}

// Swaps one embedded resource for other bytes during a test.
class ResourceSwap {
 public:
  // A null replacement removes the resource instead of exchanging it. Only the name pointer is
  // kept, so the name must outlive the object. The tests declare replacement bytes before the
  // swap, so those are still alive when the destructor takes them out of the store.
  ResourceSwap(const char* name, const std::vector<unsigned char>* replacement) : name_(name) {
    LoadUnicodeTables();  // registers the embedded resources first
    // Must be read before the store is changed, because the destructor has no other record of the
    // original bytes.
    saved_ = ResourceStore::find(name);
    if (replacement)
      ResourceStore::add(name, replacement->data(), replacement->size());
    else
      ResourceStore::remove(name);
  }
  // Puts the saved entry back by the same call whether it was replaced or removed. Running in a
  // destructor, it also happens when a failed assertion leaves the test early.
  ~ResourceSwap() { ResourceStore::add(name_, saved_.data, saved_.size); }

 private:
  const char* name_;
  ResourceData saved_;
};

TEST(UnicodeLoading, MissingResourceRaises) {
  const struct {
    const char* resource;
    void (*load)(TUnicodeTables&);
  } cases[] = {
      {"KVUnicodeProps", LoadUnicodeCategoryTable},
      {"KVUnicodeUpper", LoadUnicodeUpperTable},
      {"KVUnicodeLower", LoadUnicodeLowerTable},
      {"KVUnicodeScripts", LoadUnicodeScriptTable},
  };
  // Allocated on the heap because the object holds several tables of 65536 entries, which is a lot
  // for a stack frame. It is separate from the shared tables, so nothing loaded here reaches other
  // tests.
  auto tables = std::make_unique<TUnicodeTables>();
  for (const auto& t : cases) {
    // Lives for one pass of the loop, so just one resource is missing at a time. The loop after it
    // then shows that each was restored.
    ResourceSwap swap(t.resource, nullptr);
    EXPECT_THROW(t.load(*tables), EResourceNotFound) << t.resource;
  }
  for (const auto& t : cases) EXPECT_NO_THROW(t.load(*tables)) << t.resource;
}

TEST(UnicodeLoading, ShortResourceLeavesTheRestAtZero) {
  const std::vector<unsigned char> blob = {0x02, 0x00, 0x16, 0x01, 0x00};  // 2 x Zs, 1 x truncated
  ResourceSwap swap("KVUnicodeProps", &blob);
  auto tables = std::make_unique<TUnicodeTables>();
  LoadUnicodeCategoryTable(*tables);
  EXPECT_EQ(tables->Category[0], ugcZs);
  EXPECT_EQ(tables->Category[1], ugcZs);
  // Zero is the value of ugcLu, so entries that the resource does not reach read as uppercase
  // letters, not as unassigned.
  EXPECT_EQ(tables->Category[2], ugcLu);
  EXPECT_EQ(tables->Category[0xFFFF], ugcLu);
}

TEST(UnicodeLoading, OutOfRangeValuesAreClampedNotPassedOn) {
  // A damaged resource may carry any byte; categories must stay within 0..29
  // and script indexes within 0..45 since both index further tables.
  const std::vector<unsigned char> blob = {0xFD, 0xFF, 29, 30, 255, 0x02, 0x00, 45, 0x01, 0x00, 46};
  ResourceSwap props("KVUnicodeProps", &blob);
  ResourceSwap scripts("KVUnicodeScripts", &blob);
  auto tables = std::make_unique<TUnicodeTables>();
  LoadUnicodeCategoryTable(*tables);
  LoadUnicodeScriptTable(*tables);
  const TUnicodeGeneralCategory cats[] = {ugcCn, ugcCn, ugcCn, ugcCn, ugcCn, ugcCn};
  const uint8_t scriptValues[] = {29, 30, 0, 45, 45, 0};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(tables->Category[static_cast<char16_t>(i)], cats[i]) << i;
    EXPECT_EQ(tables->Script[static_cast<char16_t>(i)], scriptValues[i]) << i;
  }
  EXPECT_EQ(tables->Category[6], ugcLu);
  // Entry 1 was 30 in the resource. Unclamped, it would have no bit in a set and so match not even
  // the set of every category.
  EXPECT_NE(UnicodeCategoryBit(tables->Category[1]), 0u);
}

// ---------------------------------------------------------------------------
// Category sets and names

TEST(UnicodeCategories, GroupMasks) {
  EXPECT_EQ(UnicodeGroupLetter, UnicodeCategoryBit(ugcLu) | UnicodeCategoryBit(ugcLl) | UnicodeCategoryBit(ugcLt) |
                                    UnicodeCategoryBit(ugcLm) | UnicodeCategoryBit(ugcLo));
  // Category value v owns bit v, so 0x003C0000 is bits 18 to 21: Sm, Sc, Sk and So.
  EXPECT_EQ(UnicodeGroupSymbol, 0x003C0000u);
  EXPECT_EQ(UnicodeGroupLetter | UnicodeGroupMark | UnicodeGroupNumber | UnicodeGroupPunctuation |
                UnicodeGroupSymbol | UnicodeGroupSeparator | UnicodeGroupOther,
            UnicodeGroupAll);
  EXPECT_EQ(UnicodeGroupAll & ~UnicodeCategoryBit(ugcCn), UnicodeGroupAssigned);
  // A value just past the last category gives an empty set instead of the unused bit 30.
  EXPECT_EQ(UnicodeCategoryBit(static_cast<TUnicodeGeneralCategory>(30)), 0u);
}

TEST(UnicodeCategories, CategoryMaskAndLetterMask) {
  // Only the first two units count, and case matters: "Lu}" gives Lu, which lets a caller pass the
  // rest of a longer text, while "lu" gives nothing. "L&" stands for the cased letters Lu, Ll and
  // Lt, bits 0 to 2.
  const struct { const char16_t* text; TUnicodeCategorySet mask; } masks[] = {
      {u"L&", 0x7}, {u"Lu", 0x1}, {u"Cn", 1u << 29}, {u"So", 1u << 21}, {u"Zs", 1u << 22},
      {u"lu", 0}, {u"LU", 0}, {u"Lx", 0}, {u"Lu}", 0x1}, {u"Ndx", 1u << 8},
      {u"L", 0}, {u"", 0},  // shorter than two units: nothing, and no read past the text
  };
  for (const auto& t : masks) EXPECT_EQ(UnicodeCategoryMask(t.text), t.mask) << Utf16ToUtf8(t.text);
  // Each capital selects a contiguous stretch of bits, for example N is 0x700, bits 8 to 10 for
  // Nd, Nl and No.
  const struct { char16_t letter; TUnicodeCategorySet mask; } letters[] = {
      {u'L', 0x1F}, {u'C', 0x3E000000}, {u'M', 0xE0}, {u'N', 0x700}, {u'P', 0x3F800},
      {u'S', 0x3C0000}, {u'Z', 0x1C00000}, {u'l', 0}, {u'X', 0}, {u'&', 0},
  };
  for (const auto& t : letters) EXPECT_EQ(UnicodeCategoryLetterMask(t.letter), t.mask) << char(t.letter);
}

TEST(UnicodeCategories, NameSetsMatchDefinition) {
  const auto rows = ReadData("unicode_category_names.tsv");
  ASSERT_EQ(rows.size(), 47u);
  ASSERT_EQ(UnicodeCategoryNames().size(), 47u);
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(UnicodeCategoryNames()[i], Utf8ToUtf16(rows[i][1]));
    // Re-derive the set from the written form ("every category", "Lu Ll Lt").
    TUnicodeCategorySet expected = 0;
    // The two phrases need their own branches. Split into words like the other rows, "every
    // category but Cn" would yield the Cn bit alone, the opposite of what it says.
    if (rows[i][2] == "every category") {
      expected = UnicodeGroupAll;
    } else if (rows[i][2] == "every category but Cn") {
      expected = UnicodeGroupAssigned;
    } else {
      std::stringstream ss(rows[i][2]);
      std::string abbr;
      while (ss >> abbr) expected |= UnicodeCategoryMask(Utf8ToUtf16(abbr));
    }
    EXPECT_EQ(UnicodeCategoryNameSets[i], expected) << rows[i][1];
  }
}

TEST(UnicodeCategories, NameMaskLookups) {
  // The list and the array of sets share one index, so a lookup makes sense only with a category
  // list. "Specials" is found at position 105 of the block names and must give 0, as there are
  // just 47 sets. Names have to match in full: a trailing space is enough to miss.
  const struct {
    const char16_t* name;
    const TUnicodeNameList& list;
    bool ignoreCase;
    TUnicodeCategorySet mask;
  } cases[] = {
      {u"Letter&", UnicodeCategoryNames(), false, 0x7},
      {u"Letter Number", UnicodeCategoryNames(), false, 0x200},
      {u"Letter", UnicodeCategoryNames(), false, 0x1F},
      {u"letter", UnicodeCategoryNames(), false, 0},
      {u"letter", UnicodeCategoryNames(), true, 0x1F},
      {u"LETTER NUMBER", UnicodeCategoryNames(), true, 0x200},
      {u"NonSpacingMark", UnicodeCategoryNamesNoSpace(), true, 0x20},
      {u"Non-SpacingMark", UnicodeCategoryNamesNoSpace(), false, 0x20},
      {u"Letter&", UnicodeCategoryNamesNoSpace(), true, 0x7},
      {u"Not_Assigned", UnicodeCategoryNamesUnderscore(), false, 1u << 29},
      {u"space-separator", UnicodeCategoryNamesHyphen(), true, 1u << 22},
      {u"Assigned", UnicodeCategoryNames(), false, 0x1FFFFFFF},
      {u"Any", UnicodeCategoryNames(), false, 0x3FFFFFFF},
      {u"Letter", UnicodeScriptNames(), true, 0},        // not a category list
      {u"Specials", UnicodeBlockNames(), true, 0},      // index past the 47 sets
      {u"", UnicodeCategoryNames(), true, 0},
      {u"Letter ", UnicodeCategoryNames(), true, 0},
  };
  for (const auto& t : cases) {
    const auto got = t.ignoreCase ? UnicodeCategoryNameMaskText(t.name, t.list) : UnicodeCategoryNameMask(t.name, t.list);
    EXPECT_EQ(got, t.mask) << Utf16ToUtf8(t.name);
  }
}

// ---------------------------------------------------------------------------
// Scripts, blocks and the variant spellings

TEST(UnicodeNames, VariantSpellings) {
  // The spellings differ in which separators they touch. Some change spaces and keep hyphens, as
  // in "Latin-1_Supplement"; others treat both alike, as in "Latin1Supplement" or
  // "Latin_1_Supplement". A name keeps its index in each list.
  const struct {
    const TUnicodeNameList& list;
    size_t index;
    const char16_t* name;
  } cases[] = {
      {UnicodeCategoryNamesNoSpace(), 24, u"Non-SpacingMark"},
      {UnicodeCategoryNamesUnderscore(), 24, u"Non-Spacing_Mark"},
      {UnicodeCategoryNamesHyphen(), 24, u"Non-Spacing-Mark"},
      {UnicodeScriptNamesNoSpace(), 8, u"CanadianAboriginal"},
      {UnicodeScriptNamesNoSpace(), 39, u"TaiLe"},
      {UnicodeScriptNamesUnderscore(), 39, u"Tai_Le"},
      {UnicodeScriptNamesHyphen(), 39, u"Tai-Le"},
      {UnicodeScriptNamesNoSpace(), 0, u"Unknown"},
      {UnicodeBlockNamesNoSpace(), 2, u"Latin-1Supplement"},
      {UnicodeBlockNamesUnderscore(), 2, u"Latin-1_Supplement"},
      {UnicodeBlockNamesHyphen(), 2, u"Latin-1-Supplement"},
      {UnicodeBlockNamesNoSeparator(), 2, u"Latin1Supplement"},
      {UnicodeBlockNamesNoSeparator(), 3, u"LatinExtendedA"},
      {UnicodeBlockNamesAllUnderscore(), 2, u"Latin_1_Supplement"},
      {UnicodeBlockNamesHyphenAsSpace(), 2, u"Latin 1 Supplement"},
      {UnicodeBlockNamesHyphenAsSpace(), 67, u"Supplemental Arrows A"},
      {UnicodeBlockNamesNoSeparator(), 0, u""},
      {UnicodeBlockNamesHyphen(), 105, u"Specials"},
  };
  for (const auto& t : cases) {
    ASSERT_LT(t.index, t.list.size());
    EXPECT_EQ(t.list[t.index], t.name);
  }
}

TEST(UnicodeNames, EveryNameIsFoundInEveryListThatHoldsIt) {
  const TUnicodeNameList* scriptLists[] = {&UnicodeScriptNames(), &UnicodeScriptNamesNoSpace(),
                                           &UnicodeScriptNamesUnderscore(), &UnicodeScriptNamesHyphen()};
  for (const auto* list : scriptLists) {
    ASSERT_EQ(list->size(), 46u);
    // Starts at 1 because 0 is also the result of a failed search. The check further proves that
    // names stay distinct in each spelling: if dropping separators made two equal, one of them
    // would come back with the other's index.
    for (size_t i = 1; i < list->size(); ++i) EXPECT_EQ(UnicodeScriptIndex((*list)[i], *list), i);
  }
  const TUnicodeNameList* blockLists[] = {
      &UnicodeBlockNames(),           &UnicodeBlockNamesNoSpace(),       &UnicodeBlockNamesUnderscore(),
      &UnicodeBlockNamesHyphen(),     &UnicodeBlockNamesNoSeparator(),   &UnicodeBlockNamesAllUnderscore(),
      &UnicodeBlockNamesHyphenAsSpace()};
  for (const auto* list : blockLists) {
    ASSERT_EQ(list->size(), 106u);
    for (size_t i = 1; i < list->size(); ++i) EXPECT_EQ(UnicodeBlockIndex((*list)[i], *list), i);
  }
  const TUnicodeNameList* categoryLists[] = {&UnicodeCategoryNames(), &UnicodeCategoryNamesNoSpace(),
                                             &UnicodeCategoryNamesUnderscore(), &UnicodeCategoryNamesHyphen()};
  for (const auto* list : categoryLists) {
    ASSERT_EQ(list->size(), 47u);
    // Can start at 0, since the lookup returns a set and not an index, so the first entry is not
    // confused with a failed search.
    for (size_t i = 0; i < list->size(); ++i)
      EXPECT_EQ(UnicodeCategoryNameMask((*list)[i], *list), UnicodeCategoryNameSets[i]) << i;
  }
}

TEST(UnicodeNames, ScriptAndBlockIndexLookups) {
  // These lookups ignore case but need the whole name in the spelling of the given list. "Tai Le"
  // is 39 among the plain names and 0 among those without spaces, and "Greek" does not find "Greek
  // and Coptic".
  const struct {
    const char16_t* name;
    const TUnicodeNameList& list;
    bool block;
    int index;
  } cases[] = {
      {u"common", UnicodeScriptNames(), false, 1},
      {u"COMMON", UnicodeScriptNamesHyphen(), false, 1},
      {u"Unknown", UnicodeScriptNames(), false, 0},
      {u"Yi", UnicodeScriptNames(), false, 45},
      {u"Tai Le", UnicodeScriptNames(), false, 39},
      {u"Tai Le", UnicodeScriptNamesNoSpace(), false, 0},
      {u"TaiLe", UnicodeScriptNamesNoSpace(), false, 39},
      {u"tai_le", UnicodeScriptNamesUnderscore(), false, 39},
      {u"", UnicodeScriptNames(), false, 0},
      {u"Klingon", UnicodeScriptNames(), false, 0},
      {u"basic latin", UnicodeBlockNames(), true, 1},
      {u"Latin1Supplement", UnicodeBlockNamesNoSeparator(), true, 2},
      {u"Latin-1 Supplement", UnicodeBlockNames(), true, 2},
      {u"Latin-1 Supplement", UnicodeBlockNamesHyphenAsSpace(), true, 0},
      {u"Specials", UnicodeBlockNames(), true, 105},
      {u"", UnicodeBlockNames(), true, 0},
      {u"", UnicodeBlockNamesNoSeparator(), true, 0},
      {u"Greek", UnicodeBlockNames(), true, 0},
      {u"Greek and Coptic", UnicodeBlockNames(), true, 8},
      {u"Specials", UnicodeScriptNames(), true, 0},  // a shorter list: no read past it
  };
  for (const auto& t : cases) {
    const int got = t.block ? UnicodeBlockIndex(t.name, t.list) : UnicodeScriptIndex(t.name, t.list);
    EXPECT_EQ(got, t.index) << Utf16ToUtf8(t.name);
  }
}

TEST(UnicodeNames, BlockRangesMatchDefinition) {
  const auto rows = ReadData("unicode_blocks.tsv");
  ASSERT_EQ(rows.size(), 105u);
  for (const auto& r : rows) {
    // The row carries its own block number. Its position would not do, because the name list has
    // 106 entries for 105 rows, entry 0 being the nameless one.
    const int i = std::stoi(r[0]);
    EXPECT_EQ(UnicodeBlockNames()[i], Utf8ToUtf16(r[1]));
    EXPECT_EQ(UnicodeBlockRanges[i].First, std::stoi(r[2], nullptr, 16)) << r[1];
    EXPECT_EQ(UnicodeBlockRanges[i].Last, std::stoi(r[3], nullptr, 16)) << r[1];
  }
  EXPECT_EQ(UnicodeBlockNames()[0], u"");
  // The range of block 0 must be empty even for U+0000, so that a failed name search, which
  // returns 0, selects a block without characters.
  for (uint32_t c = 0; c <= 0xFFFF; ++c) ASSERT_FALSE(UnicodeBlockRanges[0].Contains(static_cast<char16_t>(c)));
  // These units lie in gaps between blocks, and no range may stretch over them.
  const char16_t outside[] = {0x0750, 0x077F, 0x0800, 0x08FF, 0x18B0, 0x1980, 0x19DF, 0x2C00, 0x2E7F};
  for (char16_t c : outside)
    for (size_t i = 0; i < UnicodeBlockRanges.size(); ++i)
      EXPECT_FALSE(UnicodeBlockRanges[i].Contains(c)) << Hex(c) << " in block " << i;
}

// ---------------------------------------------------------------------------
// Digits and line wrapping

TEST(UnicodeDigits, DigitStrings) {
  // Index d holds the characters whose digit value is d, across scripts and forms. Zero is written
  // out in full because it has 23 entries and does not follow the 30-entry layout of the other
  // digits.
  EXPECT_EQ(UnicodeDigitChars[0],
            u"0\u0660\u06F0\u0966\u09E6\u0A66\u0AE6\u0B66\u0C66\u0CE6\u0D66\u0E50\u0ED0\u0F20\u1040"
            u"\u17E0\u1810\u1946\u2070\u2080\u24EA\u24FF\uFF10");
  for (int d = 1; d <= 9; ++d) {
    const auto s = UnicodeDigitChars[d];
    ASSERT_EQ(s.size(), 30u) << d;
    EXPECT_EQ(s[0], u'0' + d);
    EXPECT_EQ(s[s.size() - 1], 0xFF10 + d);
    // Strictly rising order also rules out duplicates within a string.
    for (size_t i = 1; i < s.size(); ++i) EXPECT_LT(s[i - 1], s[i]) << d;
  }
  const auto one = UnicodeDigitChars[1];
  EXPECT_EQ(one.substr(0, 3), u"1\u00B9\u0661");
  EXPECT_EQ(one.substr(27), u"\u2780\u278A\uFF11");
}

TEST(UnicodeWrap, WrapBreakChars) {
  // The general category alone cannot decide this. U+0020 and U+00A0 are both space separators,
  // yet only the first allows a break; likewise the hyphen U+2010 breaks while the non-breaking
  // hyphen U+2011 and the soft hyphen U+00AD do not.
  const struct { char16_t c; bool breaks; } cases[] = {
      {0x0020, true},  {0x0009, true},  {0x002D, true},  {0x2010, true},  {0x200B, true},
      {0x2028, true},  {0x3000, true},  {0x1680, true},  {0x000A, true},  {0x2029, true},
      {0x00A0, false}, {0x2007, false}, {0x2011, false}, {0x202F, false}, {0x00AD, false},
      {0x005F, false}, {0x0041, false}, {0xFFFF, false}, {0xD800, false},
  };
  for (const auto& t : cases) EXPECT_EQ(IsWrapBreakChar(t.c), t.breaks) << Hex(t.c);
}

}  // namespace
}  // namespace vtq
