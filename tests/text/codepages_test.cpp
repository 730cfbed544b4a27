/*
 * Tests the one-byte encodings: decoding a byte through a member's table, encoding a code unit
 * back to a byte, and reporting loss through the ConversionLost flag. The facts about each member
 * are read from data files once and shared by most tests, which run over all members and, for the
 * encoders, often over all 65536 code units. A failed encoding returns 0x3F, which can also be a
 * genuine result, so the flag has to be cleared before a call and read right after it. Fixed
 * tables of single points back up the checks driven by data, and the last test compares the decode
 * tables with glibc.
 */
#include "text/codepages.h"

#include "text/encodings.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include "support/iconv.h"
#include "support/tsv.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vtq {
namespace {

std::vector<std::vector<std::string>> ReadData(const std::string& name) {
  return test::ReadTsv(name, false);
}

// ---- The project's data files (what the tables were generated from) --------


unsigned Num(const std::string& s) {
  // Both prefixes are two characters long, so "U+20AC" and "0x20AC" alike leave "20AC" to be read
  // as hexadecimal; other text is read as decimal. std::stoul throws when it finds no digit, so a
  // "-" field has to be caught before it gets here.
  if (s.rfind("0x", 0) == 0 || s.rfind("U+", 0) == 0) return std::stoul(s.substr(2), nullptr, 16);
  return std::stoul(s);
}

const std::string kData = "text/data/codepages/";

// What the data files state about one encoding. The two sets hold different things: Filled holds
// byte values, each of which decodes to the code unit of the same number, while Refused holds code
// units that must not encode.
struct TMemberFacts {
  EncodingId Id = 0;
  std::string Name;
  unsigned Entries = 0;  // 256, 128 or 0 (no table of its own)
  std::string Rule;
  int Mappable = -1;     // -1: no count stated
  std::set<unsigned> Filled;
  std::set<unsigned> Refused;
  std::map<unsigned, unsigned> Published;  // byte -> what the published mapping holds
  std::map<unsigned, unsigned> Editions;   // byte -> the edition's code point, stated
  std::map<unsigned, unsigned> Written;    // entries the project's data writes out
};

// Built on the first call and kept for the whole run, so the files are parsed once. The returned
// reference stays valid in every test.
const std::map<int, TMemberFacts>& Facts() {
  static const std::map<int, TMemberFacts> facts = [] {
    std::map<int, TMemberFacts> f;
    // This loop has to come first: it assigns whole records, and would wipe out the sets and maps
    // that the later loops add to them.
    for (const auto& r : ReadData(kData + "members.tsv")) {
      TMemberFacts m;
      m.Id = static_cast<EncodingId>(Num(r[0]));
      m.Name = r[2];
      m.Entries = Num(r[5]);
      m.Rule = r[7];
      // The dash is tested before the conversion, because Num would throw on it.
      m.Mappable = r[9] == "-" ? -1 : static_cast<int>(Num(r[9]));
      f[m.Id] = m;
    }
    // Indexing with operator[] creates a record when the identifier is not in members.tsv. Such a
    // stray row would raise the number of members, which the first test compares with 81.
    for (const auto& r : ReadData(kData + "filled.tsv")) f[Num(r[0])].Filled.insert(Num(r[1]));
    for (const auto& r : ReadData(kData + "refused.tsv")) f[Num(r[0])].Refused.insert(Num(r[1]));
    // The first column selects the map that receives the byte and its code point. A row with
    // another word there is ignored without an error.
    for (const auto& r : ReadData(kData + "entries.tsv")) {
      if (r[0] == "published") f[Num(r[1])].Published[Num(r[2])] = Num(r[3]);
      if (r[0] == "check") f[Num(r[1])].Editions[Num(r[2])] = Num(r[3]);
      if (r[0] == "set") f[Num(r[1])].Written[Num(r[2])] = Num(r[3]);
    }
    return f;
  }();
  return facts;
}

// One encoder call with the flag cleared first; reports whether it was set.
struct TEncoded {
  uint8_t Byte;
  bool Lost;
};

// The flag is copied before it is cleared again, so the caller gets the result of this one call
// and the next test on this thread finds the flag clear.
TEncoded Encode(EncodingId id, char16_t unit) {
  ConversionLost = false;
  const uint8_t b = SingleByteEncode(id, unit);
  const bool lost = ConversionLost;
  ConversionLost = false;
  return {b, lost};
}

TEST(SingleByteCodePages, FamilyHasEightyOneMembers) {
  EXPECT_EQ(Facts().size(), 81u);
  int withTable = 0;
  for (const auto& [id, m] : Facts()) {
    // Two of the 81 members have no table of their own and are left out, hence 79 below.
    if (m.Entries == 0) continue;
    ++withTable;
    // The table of 54 is the ISO-8859-1 one, which is also handed out for numbers without a
    // member. Finding it here would mean that the member is missing from the selection.
    EXPECT_NE(SingleByteCodePage(m.Id).Table, SingleByteCodePage(54).Table) << m.Name;
    // The mask keeps the index inside the table: with 128 entries it is 127, so byte 0xC1 reads
    // entry 0x41.
    EXPECT_EQ(SingleByteCodePage(m.Id).Mask, m.Entries - 1) << m.Name;
  }
  EXPECT_EQ(withTable, 79);
}

// The members are the catalogue's one-byte-per-character encodings, under the
// catalogue's identifiers and short names; the 7-bit ones have 128 entries.
TEST(SingleByteCodePages, MembersMatchTheCatalogue) {
  TEncodingSet members, fullTables;
  for (const auto& r : ReadData(kData + "members.tsv")) {
    const EncodingId id = static_cast<EncodingId>(Num(r[0]));
    members.Include(id);
    // 18 is added by number because its row does not state 256 entries although it covers all byte
    // values.
    if (Num(r[5]) == 256 || id == 18) fullTables.Include(id);
    EXPECT_EQ(Utf16ToUtf8(EncodingIdentifiers[id]), r[1]) << int(id);
    EXPECT_EQ(Utf16ToUtf8(EncodingShortNames[id]), r[2]) << int(id);
  }
  EXPECT_TRUE(members == ByteCharEncodings());
  EXPECT_TRUE(fullTables == SingleByteEncodings());
  // In EBCDIC the question mark is at 0x6F, not at the ASCII position 0x3F, so this tells whether
  // a member of that set really decodes as EBCDIC.
  for (unsigned id = 0; id < 256; ++id) {
    if (EbcdicEncodings().Contains(static_cast<EncodingId>(id))) {
      EXPECT_EQ(SingleByteDecode(static_cast<EncodingId>(id), 0x6F), u'?') << id;
    }
  }
}

// The number of code units U+0000-U+FFFF that each encoder maps without loss.
TEST(SingleByteCodePages, MappableCountsAsStated) {
  int checked = 0;
  for (const auto& [id, m] : Facts()) {
    if (m.Mappable < 0) continue;
    int count = 0;
    // The counter is wider than char16_t on purpose: a 16-bit counter would wrap from 0xFFFF to 0
    // and the loop would not end.
    for (unsigned u = 0; u <= 0xFFFF; ++u) count += Encode(m.Id, static_cast<char16_t>(u)).Lost ? 0 : 1;
    EXPECT_EQ(count, m.Mappable) << m.Name;
    ++checked;
  }
  // Members without a stated count were skipped, so this total fails if counts disappear from the
  // data file and the loop checks less than before.
  EXPECT_EQ(checked, 65);
  // The counts named most often, independent of the data file.
  const struct {
    EncodingId Id;
    int Count;
  } named[] = {{17, 225}, {23, 221}, {25, 221}, {44, 250}, {51, 218},
               {179, 219}, {184, 253}, {185, 234}, {170, 232}, {176, 232}};
  for (const auto& n : named) {
    int count = 0;
    for (unsigned u = 0; u <= 0xFFFF; ++u) count += Encode(n.Id, static_cast<char16_t>(u)).Lost ? 0 : 1;
    EXPECT_EQ(count, n.Count) << int(n.Id);
  }
}

// Every decoded byte encodes back to a byte of the same character, unless the
// member refuses it: a filled entry at or above the pass-through bound (decode
// only), or a code unit the member lists as refused.
TEST(SingleByteCodePages, DecodedBytesEncodeBackOrAreDocumentedLosses) {
  for (const auto& [id, m] : Facts()) {
    const unsigned bytes = m.Entries == 128 ? 128 : 256;
    for (unsigned b = 0; b < bytes; ++b) {
      // Starts from the byte, so it covers only characters the table can produce. Code units that
      // an encoder accepts beyond those are covered by EncodePoints and the mappable counts.
      const char16_t u = SingleByteDecode(m.Id, static_cast<uint8_t>(b));
      const TEncoded e = Encode(m.Id, u);
      if (e.Lost) {
        EXPECT_EQ(e.Byte, 0x3F);
        // A filled byte may decode without encoding back. With 23, byte 0xAE gives U+00AE, but
        // encoding U+00AE gives 0x3F and a loss.
        const bool filled = m.Filled.count(b) && m.Rule == "contract";
        EXPECT_TRUE(filled || m.Refused.count(u))
            << m.Name << ": byte " << b << " (U+" << std::hex << unsigned(u) << ") does not encode";
      } else {
        // The characters are compared, not the bytes, because several bytes can share a character.
        // With 170, byte 0xA0 decodes to U+0020, which encodes as 0x20.
        EXPECT_EQ(SingleByteDecode(m.Id, e.Byte), u) << m.Name << " byte " << b;
        // The list of refused units has to stay exact: a listed unit that starts to encode fails
        // here.
        EXPECT_FALSE(m.Refused.count(u)) << m.Name;
        if (m.Entries == 128) {
          EXPECT_LT(e.Byte, 0x80) << m.Name;
        }
      }
    }
  }
}

TEST(SingleByteCodePages, SurrogatesAndReplacementCharacterAreUnmappable) {
  for (const auto& [id, m] : Facts()) {
    for (char16_t u : {u'\xD800', u'\xDBFF', u'\xDC00', u'\xDFFF', u'\xFFFD'}) {
      const TEncoded e = Encode(m.Id, u);
      EXPECT_EQ(e.Byte, 0x3F) << m.Name;
      EXPECT_TRUE(e.Lost) << m.Name;
    }
    // TAB, LF and CR are encodable everywhere.
    for (char16_t u : {u'\t', u'\n', u'\r'}) EXPECT_FALSE(Encode(m.Id, u).Lost) << m.Name;
  }
}

// Which members keep ASCII, and which map code units high in the BMP.
TEST(SingleByteCodePages, AsciiAndHighCodeUnitsAsStated) {
  // Returns the code units from lo to hi, both included, that encode without loss. They come out
  // in ascending order, so the result can be compared directly with a sorted list.
  auto mappable = [](EncodingId id, unsigned lo, unsigned hi) {
    std::vector<unsigned> units;
    for (unsigned u = lo; u <= hi; ++u)
      if (!Encode(id, static_cast<char16_t>(u)).Lost) units.push_back(u);
    return units;
  };
  // Windows, ISO-8859, US-ASCII, and the Mac pages but Dingbats and Symbol:
  // all of U+0000-U+007F passes through.
  for (unsigned id = 8; id <= 186; ++id) {
    // 175 and 184 are left out because they do not keep ASCII: 175 refuses the letter A and 184
    // refuses U+0022.
    const bool plain = (id >= 8 && id <= 32) || id == 99 || (id >= 170 && id <= 186 && id != 175 && id != 184);
    if (!plain) continue;
    for (unsigned u = 0; u < 0x80; ++u) {
      const TEncoded e = Encode(static_cast<EncodingId>(id), static_cast<char16_t>(u));
      ASSERT_EQ(e.Byte, u) << id;
      ASSERT_FALSE(e.Lost) << id;
    }
  }
  // The regional pages: U+003F is a genuine question mark except in ISO-10585
  // and ArmSCII-7.
  for (unsigned id = 62; id <= 75; ++id) EXPECT_FALSE(Encode(static_cast<EncodingId>(id), u'?').Lost) << id;
  // DOS, KOI8 and EBCDIC map nothing above U+25A0 but DOS 864's Arabic forms.
  for (unsigned id = 33; id <= 55; ++id) {
    if (id == 54) continue;
    // 44 alone may map anything in this range. The check after the loop finds the same number, 72,
    // between U+FE7D and U+FEFC, so all of its units lie there.
    EXPECT_EQ(mappable(static_cast<EncodingId>(id), 0x25A1, 0xFFFF).size(), id == 44 ? 72u : 0u) << id;
  }
  EXPECT_EQ(mappable(44, 0xFE7D, 0xFEFC).size(), 72u);
  std::vector<unsigned> arabic = {0x060C, 0x061B, 0x061F, 0x0640, 0x0651};
  // Adds the eleven units U+0660 to U+066A after the five above. The list stays in ascending
  // order, as the comparison needs.
  for (unsigned u = 0x0660; u <= 0x066A; ++u) arabic.push_back(u);
  EXPECT_EQ(mappable(44, 0x0600, 0x06FF), arabic);
  // Mac pages: code units from U+E000 up.
  const struct {
    EncodingId Id;
    std::vector<unsigned> Units;
  } mac[] = {
      {182, {0xF8FF, 0xFB01, 0xFB02}}, {180, {0xF8FF}}, {183, {0xF8FF}}, {173, {0xF8FF}},
      {186, {0xF8A0, 0xF8FF}},         {184, {0xF8E5, 0xF8FF}},
      {179, {0xF86A, 0xF89B, 0xF89C, 0xF89D, 0xF89E, 0xFB2A, 0xFB2B, 0xFB35, 0xFB4B}},
  };
  for (unsigned id = 170; id <= 186; ++id) {
    // Stays empty for a page that is not in the list, so such a page must map nothing from U+E000
    // up. 171, for example, refuses U+F8FF.
    std::vector<unsigned> expected;
    for (const auto& m : mac)
      if (m.Id == id) expected = m.Units;
    EXPECT_EQ(mappable(static_cast<EncodingId>(id), 0xE000, 0xFFFF), expected) << id;
  }
}

// Lost is stated beside the byte because 0x3F is ambiguous. For 10, U+003F gives 0x3F without
// loss, and U+0081 gives 0x3F with a loss.
struct TEncodeCase {
  EncodingId Id;
  char16_t Unit;
  int Byte;
  bool Lost;
};

// Some rows reach 0x3F without a question mark and without loss: 50 puts U+001A there and sends
// the question mark to 0x6F, and 175 has U+271F at that byte. Testing the byte alone would take
// these for failures.
TEST(SingleByteCodePages, EncodePoints) {
  const TEncodeCase cases[] = {
      // Windows and ISO-8859
      {10, 0x0081, 0x3F, true},   {10, 0x20AC, 0x80, false},  {10, 0x0110, 0xD0, false},
      {10, 0x003F, 0x3F, false},  {8, 0x0218, 0xAA, false},   {19, 0x0218, 0xAA, false},
      {8, 0x00D0, 0xD0, false},   {19, 0x00D0, 0xD0, false},  {32, 0x015E, 0xAA, false},
      {18, 0x00FF, 0xFF, false},  {18, 0x0100, 0x3F, true},   {54, 0x00FF, 0xFF, false},
      {54, 0x0100, 0x3F, true},   {99, 0x007F, 0x7F, false},  {99, 0x0080, 0x3F, true},
      {23, 0x00A1, 0xA1, false},  {23, 0x00AE, 0x3F, true},   {23, 0x060C, 0xAC, false},
      {25, 0x00D7, 0xAA, false},  {25, 0x00A1, 0xA1, false},  {25, 0x00BF, 0x3F, true},
      {26, 0x00CF, 0xCF, false},  {26, 0x011E, 0xD0, false},  {26, 0x00D0, 0x3F, true},
      {24, 0x20AC, 0xA4, false},  {24, 0x00AE, 0x3F, true},   {17, 0x0E01, 0xA1, false},
      {17, 0x0081, 0x3F, true},   {28, 0x0081, 0x81, false},  {17, 0x00A0, 0xA0, false},
      {16, 0x1EA0, 0x3F, true},   {16, 0x00C0, 0xC0, false},  {16, 0x0300, 0xCC, false},
      // DOS, KOI8, EBCDIC
      {33, 0x263A, 0x3F, true},   {33, 0x2302, 0x3F, true},   {33, 0x00DF, 0xE1, false},
      {33, 0x00B5, 0xE6, false},  {33, 0x03B2, 0x3F, true},   {33, 0x03BC, 0x3F, true},
      {44, 0x0025, 0x3F, true},   {44, 0x066A, 0x25, false},  {44, 0x00A6, 0xDB, false},
      {44, 0x00FF, 0x3F, true},   {44, 0x0024, 0x24, false},  {44, 0x0026, 0x26, false},
      {47, 0x0085, 0x85, false},  {47, 0x0087, 0x3F, true},   {39, 0x00D5, 0xE5, false},
      {36, 0x0110, 0xD1, false},  {37, 0x00D0, 0xD1, false},  {41, 0x0110, 0x8B, false},
      {48, 0x2022, 0x95, false},  {48, 0x2219, 0x3F, true},   {49, 0x2022, 0x95, false},
      {49, 0x2219, 0x3F, true},   {50, 0x0041, 0xC1, false},  {50, 0x003F, 0x6F, false},
      {50, 0x001A, 0x3F, false},  {50, 0x20AC, 0x3F, true},   {50, 0x0110, 0xAC, false},
      {51, 0x0070, 0x97, false},  {51, 0x00AA, 0x3F, true},   {53, 0x001A, 0x3F, false},
      // Further regional pages
      {62, 0x0022, 0x3F, true},   {62, 0x2033, 0x3F, true},   {62, 0x0029, 0x29, false},
      {62, 0x0026, 0x3F, true},   {62, 0x0085, 0x85, false},  {63, 0x00B7, 0xB7, false},
      {63, 0x002E, 0x3F, true},   {63, 0x00BB, 0xAF, false},  {60, 0x003F, 0x3F, true},
      {61, 0x003F, 0x3F, true},   {60, 0x0047, 0x47, false},  {60, 0x002C, 0x4D, false},
      {60, 0x0029, 0x3F, true},   {65, 0x0020, 0x20, false},  {65, 0x0085, 0x85, false},
      {74, 0x0410, 0x41, false},  {74, 0x0041, 0x3F, true},   {75, 0x00D0, 0x5C, false},
      {75, 0x0040, 0x3F, true},   {66, 0x03B2, 0xE1, false},  {68, 0x03B2, 0xE1, false},
      {69, 0x03B2, 0xE1, false},  {67, 0x0098, 0x98, false},  {70, 0x00C0, 0x3F, true},
      {64, 0x00FD, 0x3F, true},   {64, 0x0083, 0x83, false},  {72, 0x1EB2, 0x02, false},
      {72, 0x0002, 0x3F, true},   {73, 0x00D0, 0xF1, false},  {73, 0x0091, 0x91, false},
      {71, 0x00D0, 0xA7, false},  {72, 0x0009, 0x09, false},
      // Mac
      {182, 0x20AC, 0xDB, false}, {182, 0x00A4, 0x3F, true},  {182, 0x2126, 0x3F, true},
      {182, 0x03BC, 0x3F, true},  {182, 0x03A9, 0xBD, false}, {182, 0xF8FF, 0xF0, false},
      {182, 0x2206, 0xC6, false}, {182, 0x0394, 0x3F, true},  {182, 0x00B5, 0xB5, false},
      {171, 0x2663, 0xF0, false}, {171, 0xF8FF, 0x3F, true},  {171, 0x20AC, 0xDB, false},
      {177, 0x204A, 0xE4, false}, {186, 0x20AC, 0x3F, true},  {186, 0xF8A0, 0xF5, false},
      {183, 0x015E, 0x3F, true},  {183, 0x0218, 0xAF, false}, {174, 0x20AC, 0xFF, false},
      {174, 0x00A4, 0x3F, true},  {174, 0x00A2, 0x3F, true},  {174, 0x0490, 0xA2, false},
      {178, 0x2015, 0xD1, false}, {178, 0x2014, 0x3F, true},  {170, 0x0020, 0x20, false},
      {170, 0x066B, 0x2E, false}, {170, 0x066A, 0xA5, false}, {170, 0x0025, 0x25, false},
      {176, 0x066B, 0x2E, false}, {176, 0x066C, 0x2C, false}, {179, 0x0028, 0x28, false},
      {179, 0x05B8, 0xCB, false}, {179, 0xF86A, 0xC0, false}, {179, 0x05DC, 0xEC, false},
      {185, 0x0E48, 0xE8, false}, {185, 0x0090, 0x90, false}, {185, 0x00FC, 0xFC, false},
      {185, 0x20AC, 0x3F, true},  {185, 0xFEFF, 0x3F, true},  {185, 0x2060, 0xDB, false},
      {184, 0x0022, 0x3F, true},  {184, 0x2200, 0x22, false}, {184, 0x003F, 0x3F, false},
      {184, 0x0023, 0x23, false}, {184, 0x00AE, 0xD2, false}, {184, 0x0080, 0x80, false},
      {175, 0x0020, 0x20, false}, {175, 0x0041, 0x3F, true},  {175, 0x2701, 0x21, false},
      {175, 0x2705, 0x3F, true},  {175, 0x00A0, 0xA0, false}, {175, 0x003F, 0x3F, true},
      {175, 0x271F, 0x3F, false},
  };
  for (const auto& c : cases) {
    const TEncoded e = Encode(c.Id, c.Unit);
    EXPECT_EQ(e.Byte, c.Byte) << "id " << int(c.Id) << " U+" << std::hex << unsigned(c.Unit);
    EXPECT_EQ(e.Lost, c.Lost) << "id " << int(c.Id) << " U+" << std::hex << unsigned(c.Unit);
  }
}

struct TDecodeCase {
  EncodingId Id;
  uint8_t Byte;
  char16_t Unit;
};

// Read beside EncodePoints, these rows show that the two directions are not mirror images. For 10,
// byte 0x81 decodes to U+0081, which does not encode. For 8, U+0218 encodes to 0xAA, but 0xAA
// decodes to U+015E.
TEST(SingleByteCodePages, DecodePoints) {
  const TDecodeCase cases[] = {
      {10, 0x81, 0x0081}, {10, 0xD0, 0x00D0}, {8, 0xAA, 0x015E},  {8, 0xD0, 0x0110},
      {32, 0xAA, 0x0218}, {18, 0xFF, 0x00FF}, {54, 0xFF, 0x00FF}, {54, 0x80, 0x0080},
      {99, 0xC1, 0x0041}, {99, 0xFF, 0x007F}, {23, 0xA1, 0x00A1}, {23, 0xAE, 0x00AE},
      {25, 0xD7, 0x00D7}, {24, 0xAE, 0x00AE}, {17, 0xA1, 0x0E01}, {17, 0x81, 0x0081},
      {13, 0xA4, 0x20AA}, {24, 0xA5, 0x20AF}, {24, 0xAA, 0x037A}, {25, 0xDF, 0x2017},
      {33, 0x01, 0x0001}, {44, 0x25, 0x066A}, {44, 0xA6, 0x00A6}, {44, 0xFF, 0x00FF},
      {39, 0xD5, 0x00D5}, {36, 0xD1, 0x00D0}, {37, 0xD1, 0x0110}, {48, 0x95, 0x2022},
      {49, 0x95, 0x2022}, {50, 0x3F, 0x001A}, {50, 0x6F, 0x003F}, {50, 0x40, 0x0020},
      {51, 0x70, 0x0070}, {51, 0xAA, 0x00AA}, {53, 0xDC, 0x001A}, {53, 0xFD, 0x001A},
      {62, 0x22, 0x2033}, {62, 0xA4, 0x0029}, {63, 0x2E, 0x00B7}, {60, 0x3F, 0x054F},
      {61, 0x3F, 0x0567}, {60, 0x79, 0x0029}, {60, 0x47, 0x0047}, {60, 0xBF, 0x054F},
      {74, 0xC1, 0x0410}, {74, 0x61, 0x0430}, {65, 0xA0, 0x0020}, {67, 0x98, 0x0098},
      {70, 0xC0, 0x0410}, {64, 0xFD, 0x2116}, {64, 0x83, 0x0083}, {64, 0xC7, 0x10F1},
      {72, 0x02, 0x1EB2}, {72, 0x09, 0x0009}, {71, 0xB3, 0x0301}, {71, 0x61, 0x0061},
      {73, 0xF1, 0x0110}, {75, 0x5C, 0x0110}, {66, 0xE1, 0x00DF}, {68, 0x86, 0x0105},
      {69, 0x80, 0x0410}, {69, 0xD5, 0x2116},
      {182, 0xDB, 0x20AC}, {182, 0xF0, 0xF8FF}, {177, 0xE4, 0x204A}, {186, 0xDB, 0x011F},
      {186, 0xF5, 0xF8A0}, {178, 0x9C, 0x20AC}, {178, 0xFF, 0x00AD}, {170, 0xA0, 0x0020},
      {170, 0x2E, 0x002E}, {170, 0xB0, 0x0660}, {176, 0xB0, 0x06F0}, {179, 0xA8, 0x0029},
      {179, 0xA9, 0x0028}, {179, 0xDE, 0x05B8}, {179, 0xC0, 0xF86A}, {185, 0x83, 0x0E48},
      {185, 0x90, 0x0090}, {185, 0xFC, 0x00FC}, {184, 0xE2, 0x00AE}, {184, 0x80, 0x0080},
      {175, 0x3F, 0x271F},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SingleByteDecode(c.Id, c.Byte), c.Unit) << "id " << int(c.Id) << " byte " << int(c.Byte);
}

// Every entry the data files write out or state for an edition is in the table.
TEST(SingleByteCodePages, StatedEntriesAreInTheTables) {
  int checked = 0;
  for (const auto& [id, m] : Facts()) {
    // Pointers are listed so that neither map is copied. Published is left out because the
    // member's table may differ from it; it serves only in the comparison with glibc.
    for (const auto* entries : {&m.Written, &m.Editions})
      for (const auto& [b, u] : *entries) {
        EXPECT_EQ(SingleByteDecode(m.Id, static_cast<uint8_t>(b)), u) << m.Name << " byte " << b;
        ++checked;
      }
    // A filled byte stands for the code unit with its own number, so the byte is also the expected
    // value.
    for (unsigned b : m.Filled) EXPECT_EQ(SingleByteDecode(m.Id, static_cast<uint8_t>(b)), b) << m.Name;
  }
  // Keeps the test from passing with nothing checked if the data files shrink or a kind of row is
  // renamed.
  EXPECT_GT(checked, 1800);
}

TEST(SingleByteCodePages, SelectionCoversEveryEncodingId) {
  // Values without a member of their own read and write ISO-8859-1.
  for (unsigned id = 0; id < 256; ++id) {
    // 18 is ISO-8859-1 itself, so it is checked together with the numbers that fall back to it,
    // while the other members are skipped.
    if (Facts().count(id) && id != 18) continue;
    for (unsigned b = 0; b < 256; ++b)
      ASSERT_EQ(SingleByteDecode(static_cast<EncodingId>(id), static_cast<uint8_t>(b)), b) << id;
    EXPECT_EQ(Encode(static_cast<EncodingId>(id), 0x00E9).Byte, 0xE9);
    // U+20AC lies above U+00FF, the last code unit ISO-8859-1 can hold, so it must be reported as
    // lost.
    EXPECT_TRUE(Encode(static_cast<EncodingId>(id), 0x20AC).Lost);
  }
  // The selection hands out the member's own table and encoder.
  EXPECT_EQ(SingleByteCodePage(10).Table, DecodeTableWin1252);
  // Comparing addresses shows that the selection returns this very function, not another one that
  // happens to agree on a few points.
  EXPECT_EQ(SingleByteCodePage(10).Encode, &UnicodeToWin1252);
  EXPECT_EQ(SingleByteCodePage(17).Table, DecodeTableWin874);
  EXPECT_EQ(SingleByteCodePage(60).Table, DecodeTable10585);
  EXPECT_EQ(SingleByteCodePage(186).Encode, &UnicodeToMacTurkish);
  EXPECT_EQ(SingleByteCodePage(16).Encode, &UnicodeToWin1258);
  // 7-bit members read a byte above 0x7F as its low seven bits.
  for (EncodingId id : {60, 61, 74, 75, 99})
    for (unsigned b = 0x80; b < 0x100; ++b)
      EXPECT_EQ(SingleByteDecode(id, static_cast<uint8_t>(b)), SingleByteDecode(id, static_cast<uint8_t>(b & 0x7F)));
}

// A successful call does not clear the flag. It is still set after B and the genuine question mark
// have encoded, so one check after a whole text tells whether anything was lost, as long as the
// flag was cleared before the text began.
TEST(SingleByteCodePages, ConversionLostIsStickyAndOnlySet) {
  ConversionLost = false;
  UnicodeToWin1252(u'A');
  EXPECT_FALSE(ConversionLost);
  EXPECT_EQ(UnicodeToWin1252(0x0394), 0x3F);
  EXPECT_TRUE(ConversionLost);
  EXPECT_EQ(UnicodeToWin1252(u'B'), 0x42);
  EXPECT_EQ(UnicodeToWin1252(u'?'), 0x3F);
  EXPECT_TRUE(ConversionLost);
  ConversionLost = false;
}

TEST(SingleByteCodePages, ConversionLostIsPerThread) {
  ConversionLost = false;
  bool workerSawLoss = false;
  bool workerStartedClear = true;
  std::thread worker([&] {
    // The flag is copied into ordinary variables inside the worker, because each thread sees its
    // own copy and the main thread could not read this one.
    workerStartedClear = !ConversionLost;
    UnicodeToDos437(0x20AC);
    UnicodeToMacRoman(0x2126);
    workerSawLoss = ConversionLost;
  });
  // Joining first ensures that the worker's writes are finished and visible before the two
  // variables are read.
  worker.join();
  EXPECT_TRUE(workerStartedClear);
  EXPECT_TRUE(workerSawLoss);
  EXPECT_FALSE(ConversionLost);

  // And the reverse: a loss on this thread is not seen by a new thread.
  UnicodeToAscii(0x00E9);
  EXPECT_TRUE(ConversionLost);
  bool otherSees = true;
  // The thread is joined within the same statement, so the variable captured by reference outlives
  // it.
  std::thread([&] { otherSees = ConversionLost; }).join();
  EXPECT_FALSE(otherSees);
  ConversionLost = false;
}

// An accented letter without a byte of its own is split into a base letter and a tone mark. U+1EB6
// becomes 0xC3 followed by 0xF2. A letter that has a byte, such as U+00C0, stays one byte.
TEST(SingleByteCodePages, Win1258Decomposed) {
  struct {
    char16_t Unit;
    int Count;
    uint8_t First, Second;
    bool Lost;
  } cases[] = {
      {0x1EA0, 2, 0x41, 0xF2, false}, {0x1EB6, 2, 0xC3, 0xF2, false}, {0x00DD, 2, 0x59, 0xEC, false},
      {0x00C3, 2, 0x41, 0xDE, false}, {0x1EF9, 2, 0x79, 0xDE, false}, {0x01B0, 1, 0xFD, 0xEE, false},
      {0x00C0, 1, 0xC0, 0xEE, false}, {0x0300, 1, 0xCC, 0xEE, false}, {u'A', 1, 0x41, 0xEE, false},
      {0x0394, 1, 0x3F, 0xEE, true},  {0xD800, 1, 0x3F, 0xEE, true},  {0x1EB6 + 0x50, 1, 0x3F, 0xEE, true},
  };
  for (const auto& c : cases) {
    // 0xEE marks an untouched slot: rows with a count of 1 expect it in the second place, which
    // proves that the function writes only what it counts.
    uint8_t out[2] = {0xEE, 0xEE};
    ConversionLost = false;
    EXPECT_EQ(UnicodeToWin1258Decomposed(c.Unit, &out[0], &out[1]), c.Count) << std::hex << unsigned(c.Unit);
    EXPECT_EQ(out[0], c.First) << std::hex << unsigned(c.Unit);
    EXPECT_EQ(out[1], c.Second) << std::hex << unsigned(c.Unit);
    EXPECT_EQ(ConversionLost, c.Lost) << std::hex << unsigned(c.Unit);
  }
  // Over all code units: the one-byte encoder's results are kept, and exactly
  // 104 letters become base letter + tone mark, which decode to that pair.
  int twoByte = 0;
  for (unsigned u = 0; u <= 0xFFFF; ++u) {
    uint8_t out[2] = {0, 0};
    ConversionLost = false;
    const int n = UnicodeToWin1258Decomposed(static_cast<char16_t>(u), &out[0], &out[1]);
    // Has to be read before the call to Encode below, which clears the flag.
    const bool lost = ConversionLost;
    const TEncoded single = Encode(16, static_cast<char16_t>(u));
    if (n == 2) {
      ++twoByte;
      // Splitting is a last resort, used only where the one-byte encoder fails; the split then
      // counts as no loss.
      EXPECT_TRUE(single.Lost);
      EXPECT_FALSE(lost);
      const char16_t mark = DecodeTableWin1258[out[1]];
      EXPECT_TRUE(mark == 0x0300 || mark == 0x0301 || mark == 0x0303 || mark == 0x0309 || mark == 0x0323);
      // A base below U+0300 is not itself one of the tone marks, so the pair is a letter followed
      // by a mark.
      EXPECT_LT(DecodeTableWin1258[out[0]], 0x0300);
    } else {
      ASSERT_EQ(n, 1);
      EXPECT_EQ(out[0], single.Byte) << std::hex << u;
      EXPECT_EQ(lost, single.Lost) << std::hex << u;
    }
  }
  EXPECT_EQ(twoByte, 104);
  ConversionLost = false;
}

// ---- Cross-check of the decode tables with glibc iconv(3) ----------------------

// Decodes one byte with glibc; -1 when glibc has no character for it.
int GlibcDecode(testing_support::TIconv& cd, uint8_t byte) {
  std::string out;
  // Two bytes are one UTF-16 unit. No output, or a character that needs more than one unit, counts
  // as having no match.
  if (!cd.Convert(&byte, 1, out) || out.size() != 2) return -1;
  // The low byte comes first, so AC 20 gives 0x20AC. The casts to uint8_t keep a byte above 0x7F
  // from being extended as a negative number. The results run from 0 to 0xFFFF and so cannot be
  // mistaken for -1.
  return static_cast<uint8_t>(out[0]) | (static_cast<uint8_t>(out[1]) << 8);
}

// Every byte of every member that glibc converts too decodes as glibc decodes
// it, except where a difference is stated: a filled entry, another edition's
// character, or a byte at which glibc departs from the member's table (the
// published mapping it follows, or the entries the project's data writes
// out), stated with both characters.
TEST(SingleByteCodePages, DecodeTablesAgreeWithGlibc) {
  std::vector<std::pair<int, std::string>> names;
  // Keyed by member and byte. The first value of the pair is compared with what the project
  // decodes and the second with glibc's answer, -1 standing for no character, so an entry stops
  // excusing a difference as soon as either side changes.
  std::map<std::pair<int, unsigned>, std::pair<int, int>> departures;  // -> published, glibc
  for (const auto& r : ReadData("tests/text/data/codepages_glibc.tsv")) {
    if (r[0] == "member") names.emplace_back(Num(r[1]), r[2]);
    if (r[0] == "departure")
      departures[{Num(r[1]), Num(r[2])}] = {r[3] == "-" ? -1 : int(Num(r[3])), r[4] == "-" ? -1 : int(Num(r[4]))};
  }
  ASSERT_GE(names.size(), 50u);
  int compared = 0, differing = 0;
  for (const auto& [id, name] : names) {
    // Naming the byte order matters: plain UTF-16 would let glibc put a byte order mark before the
    // character, and the output would no longer be two bytes.
    testing_support::TIconv cd("UTF-16LE", name.c_str());
    ASSERT_TRUE(cd.ok()) << name;
    // at() throws for a number that is not a member, where operator[] could not be used on the
    // constant map.
    const TMemberFacts& m = Facts().at(id);
    const unsigned bytes = m.Entries == 256 || id == 18 ? 256 : 128;
    // The count is raised in the loop header so that bytes leaving through the continue below are
    // counted as well.
    for (unsigned b = 0; b < bytes; ++b, ++compared) {
      const int theirs = GlibcDecode(cd, static_cast<uint8_t>(b));
      const int ours = SingleByteDecode(static_cast<EncodingId>(id), static_cast<uint8_t>(b));
      if (theirs == ours) continue;
      ++differing;
      const auto pub = m.Published.find(b);
      const auto dep = departures.find({id, b});
      // A difference passes for one of three reasons: the byte is filled, glibc gives the
      // published character, or the exact pair of characters is listed as a departure.
      const bool allowed = m.Filled.count(b) ||
                           (pub != m.Published.end() && int(pub->second) == theirs) ||
                           (dep != departures.end() && dep->second == std::make_pair(ours, theirs));
      EXPECT_TRUE(allowed) << name << " byte 0x" << std::hex << b << ": glibc " << theirs << ", ours " << ours;
    }
  }
  // The two limits guard the test itself. The first fails if far fewer bytes are compared, and the
  // second if the differences grow too many, even when each one of them is allowed.
  EXPECT_GT(compared, 14000);
  EXPECT_LT(differing, 400);
}

}  // namespace
}  // namespace vtq
