/*
 * Checks the writer that streams an edit store out as UTF-7, ISO-2022, HZ or TSCII bytes. Text is
 * put into a store and passed through WriteToStreamAs. The result is then compared with expected
 * bytes, decoded again by the store's own conversion, or decoded by iconv as an independent
 * reference. Expected bytes and random texts are largely drawn from the decode tables, so they
 * follow the tables if those change. The ConversionLost flag is shared by the tests, so those that
 * check it clear it first.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "buffer/block_store.h"
#include "buffer/block_test_support.h"
#include "buffer/converting_writer.h"
#include "support/iconv.h"
#include "platform/utf.h"
#include "text/codepages.h"
#include "text/dbcs.h"
#include "text/tscii.h"

namespace vtq {
namespace {

using namespace testing_support;

// Storing the text in storeEncoding lets a caller run the same text through the writer from
// differently encoded stores.
std::string Write(const std::u16string& text, EncodingId target, bool bom = false, EncodingId storeEncoding = 6) {
  auto d = TKVEditorDataBuffered::CreateFromString(text, storeEncoding);
  TMemoryStream s;
  const int32_t n = WriteToStreamAs(*d, s, target, bom);
  // The returned count must match what reached the stream, so each test that goes through Write
  // checks this too, including for empty output.
  EXPECT_EQ(n, static_cast<int32_t>(s.Data().size()));
  return s.DataString();
}

// The bytes enter the store unconverted under encoding 0. ConvertEncoding then interprets them as
// from and turns them into encoding 6, so this exercises the store's reader and not the writer.
std::u16string ReadBack(const std::string& bytes, EncodingId from) {
  const TBytes b = BytesOf(bytes);
  auto d = TKVEditorDataBuffered::CreateFromBytes(b, 0, static_cast<int32_t>(b.size()), 0);
  d->ConvertEncoding(from, 6);
  return d->GetAllText();
}

// The code of u in an EUC table, as the two 7-bit bytes the ISO-2022 and HZ
// writers put out.
std::string Seven(const TDbcsReverseTable* t, char16_t u, uint32_t code = 0) {
  // A null t means the caller supplies the code itself, which is how the CNS case gets its bytes.
  // Subtracting 0x80 from each half clears the high bit: 0xB0A1 becomes 0x30 0x21, the text "0!".
  const uint32_t v = t ? (*t)[u] : code;
  return std::string{char((v >> 8) - 0x80), char((v & 0xFF) - 0x80)};
}

// The table is flat with 94 cells to a row and starts at row 0x21, so row 0x30 begins at 15 * 94 =
// 1410.
char16_t FirstKanji() { return JisX0208Table[(0x30 - 0x21) * 94]; }
char16_t FirstHangul() { return KsX1001Table[(0x30 - 0x21) * 94]; }
char16_t FirstHanzi() { return Gb2312HanziTable[0]; }

// Empty bytes mean that nothing may be written, as for a mark with empty text or a target that has
// no stateful form.
struct WriteCase {
  const char* name;
  EncodingId target;
  bool bom;
  std::u16string text;
  std::string bytes;
};

std::vector<WriteCase> ExampleCases() {
  // The reverse tables must be built before the lookups below read them.
  BuildUnicodeToEucJpTable();
  BuildUnicodeToEucKrTable();
  BuildUnicodeToEucCnTable();
  const std::string kanji = Seven(UnicodeToEucJpTable(), FirstKanji());
  const std::string hangul = Seven(UnicodeToEucKrTable(), FirstHangul());
  const std::string hanzi = Seven(UnicodeToEucCnTable(), FirstHanzi());
  const std::string E = "\x1B";
  // This table starts at row 0x22, not 0x21, so row 0x30 begins at 14 * 94 = 1316. Its 7-bit code
  // is 0x30 0x21, the "0!" expected in the jp-1 case.
  const char16_t x0212 = JisX0212Table[(0x30 - 0x22) * 94];
  const char16_t plane2 = Cns11643Plane2Table[0];
  // A CNS plane-1 character that GB 2312 lacks.
  char16_t cns1 = 0;
  uint32_t cns1Code = 0;
  // The search stops at the first usable cell, because cns1 is then no longer zero. Filler cells
  // (U+FFFD) are passed over.
  for (int i = 0; i < 60 * 94 && !cns1; ++i) {
    const char16_t u = Cns11643Plane1MainTable[i];
    if (u != 0xFFFD && (*UnicodeToEucCnTable())[u] == DbcsUnmapped) {
      cns1 = u;
      // The code is rebuilt from the cell's position: i = 95 is row 1, column 1, giving 0xC3A2,
      // which Seven turns into 0x43 0x22.
      cns1Code = static_cast<uint32_t>((0xC2 + i / 94) << 8 | (0xA1 + i % 94));
    }
  }
  // In UTF-7, U+00E9 is the bits 00000000 11101001, cut into sixes and padded with zeros: 0, 14,
  // 36, or "AOk". The closing "-" is needed before "A", which is itself a base64 character, but
  // not before a full stop. In the ISO-2022 cases, the JP writer returns to ASCII before a line
  // end and at the end of the text, while JP-2 and KR repeat their designation on each line that
  // needs it. A switch from GB 2312 to CNS changes the designation without shifting in between.
  return {
      {"utf7 plus", 200, false, u"A+B", "A+-B"},
      {"utf7 e acute", 200, false, u"\u00E9", "+AOk-"},
      {"utf7 e acute then A", 200, false, u"\u00E9A", "+AOk-A"},
      {"utf7 e acute then full stop", 200, false, u"\u00E9.", "+AOk."},
      {"utf7 backslash", 200, false, u"\\", "+AFw-"},
      {"utf7 line separator", 200, false, u"\u2028", "\r\n"},
      {"utf7 mark", 200, true, u"A", "+/v8-A"},
      {"utf7 mark, empty", 200, true, u"", ""},
      {"utf7 three units", 200, false, u"\u00E9\u00E9\u00E9", "+AOkA6QDp-"},
      {"utf7 plus and minus in a run", 200, false, u"\u00E9+\u00E9-", "+AOk-+-+AOk--"},
      {"utf7 supplementary as a pair", 200, false, u"\U0001F600", "+2D3eAA-"},
      {"jp yen", 210, false, u"a\u00A5b", "a" + E + "(J\\b" + E + "(B"},
      {"jp kanji before a line end", 210, false, std::u16string(1, FirstKanji()) + u"\r\n",
       E + "$B" + kanji + E + "(B\r\n"},
      {"jp lost", 210, false, u"\u00E9", "?"},
      {"jp half-width katakana lost", 210, false, u"\uFF71", "?"},
      {"jp supplementary gives one ?", 210, false, u"\U0001F600x", "?x"},
      {"jp-2 latin-1", 212, false, u"\u00E9\u00E9\n\u00E9",
       E + ".A" + E + "Ni" + E + "Ni\n" + E + ".A" + E + "Ni"},
      {"kr two lines", 215, false, std::u16string(1, FirstHangul()) + u"\r\n" + FirstHangul(),
       E + "$)C\x0E" + hangul + "\x0F\r\n" + E + "$)C\x0E" + hangul + "\x0F"},
      {"hz tilde", 218, false, u"~", "~~"},
      {"hz hanzi then a", 218, false, std::u16string(1, FirstHanzi()) + u"a", "~{" + hanzi + "~}a"},
      {"cn gb", 216, false, std::u16string(1, FirstHanzi()) + u"a", E + "$)A\x0E" + hanzi + "\x0F" + "a"},
      {"tscii ffff is a character", 230, false, u"a\uFFFFb", "a?b"},
      {"tscii supplementary gives one ?", 230, false, u"\U0001F600x", "?x"},
      {"hz supplementary gives one ?", 218, false, u"\U0001F600x", "?x"},
      {"utf7 line separator in a run", 200, false, u"\u00E9\u2029", "+AOk\r\n"},
      {"jp-1 jis x 0212", 211, false, std::u16string(1, x0212) + u"a", E + "$(D0!" + E + "(Ba"},
      {"jp-2 greek", 212, false, u"\u03B1\u03B1", E + ".F" + E + "Na" + E + "Na"},
      {"kr lost shifts in", 215, false, std::u16string(1, FirstHangul()) + u"\u00E9",
       E + "$)C\x0E" + hangul + "\x0F?"},
      {"cn plane 2", 216, false, std::u16string(2, plane2), E + "$*H" + E + "N!!" + E + "N!!"},
      {"cn gb then cns", 216, false, std::u16string{FirstHanzi(), cns1},
       E + "$)A\x0E" + hanzi + E + "$)G" + Seven(nullptr, 0, cns1Code) + "\x0F"},
      {"not stateful", 6, false, u"abc", ""},
  };
}

TEST(ConvertingWriter, WritesTheExamples) {
  for (const WriteCase& c : ExampleCases()) {
    EXPECT_EQ(Write(c.text, c.target, c.bom), c.bytes) << c.name;
    // The second pass starts from a store in encoding 1, and the bytes must not depend on how the
    // store holds the text.
    EXPECT_EQ(Write(c.text, c.target, c.bom, 1), c.bytes) << c.name << " from UTF-8";
  }
  ConversionLost = false;
}

TEST(ConvertingWriter, LossIsReported) {
  // Loss depends on the target as well as the text: ESC ( B counts as lost for 210, where it is an
  // escape of the encoding, but not for 215. UTF-7 carries raw UTF-16 units, so even U+FFFF is
  // kept.
  struct {
    EncodingId target;
    std::u16string text;
    bool lost;
  } cases[] = {
      {200, u"\U0001F600\u00E9\uFFFF", false}, {210, u"abc\u00A5", false},      {210, u"\U0001F600", true},
      {211, u"\u00FF", true},                  {212, u"\u00E9\u03B1", false},    {212, u"\uFFE6", true},
      {215, u"\u00E9", true},                  {216, u"\U00020000", true},       {218, u"\uAC00", true},
      {230, u"\U0001F600", true},              {218, std::u16string(1, FirstHanzi()), false},
      // A text's ESC before what reads as the encoding's own escape
      // sequence; other ESCs (a terminal's colours) read back as they are.
      {212, u"AKz \x1B$B", true},               {210, u"\x1B(B", true},          {212, u"\x1B.A", true},
      {215, u"\x1B$)C", true},                   {216, u"x\x1BN", true},          {210, u"\x1B[31m\x1B.", false},
      {215, u"\x1B(B", false},
  };
  for (const auto& c : cases) {
    // Cleared for each case, or a loss in one would make the next appear lost too.
    ConversionLost = false;
    Write(c.text, c.target);
    EXPECT_EQ(ConversionLost, c.lost) << int(c.target) << " " << Utf16ToUtf8(c.text);
  }
  ConversionLost = false;
}

// The characters an encoding can hold, from its decode tables.
std::u16string Cells(const TEucTable& t) {
  std::u16string out;
  // Both ends of the lead and trail ranges are inclusive, hence the + 1. A character that occupies
  // two cells is returned twice.
  const int n = (t.LastLead - t.FirstLead + 1) * (t.LastTrail - t.FirstTrail + 1);
  for (int i = 0; i < n; ++i)
    if (t.Cells[i] != t.Filler && t.Cells[i] != 0xFFFD) out += t.Cells[i];
  return out;
}

// ESC is left out, so random text cannot form an escape sequence that the writer would report as
// lost.
std::u16string Ascii() {
  std::u16string s;
  for (char16_t c = 0x20; c < 0x7F; ++c) s += c;
  return s + u"\t\r\n";
}

std::u16string Without(std::u16string s, char16_t u) {
  std::erase(s, u);
  return s;
}

// The characters GB 2312 lacks (the ISO-2022-CN writer takes GB 2312 first).
std::u16string NotInGb2312(const std::u16string& units) {
  BuildUnicodeToEucCnTable();
  std::u16string out;
  for (char16_t u : units)
    if ((*UnicodeToEucCnTable())[u] == DbcsUnmapped) out += u;
  return out;
}

// An id may appear in several entries, as 216 does, so that iconv can be given narrower texts than
// the store's own reader.
struct Repertoire {
  EncodingId id;
  const char* glibc;  // nullptr: no reference
  std::u16string units;
};

std::vector<Repertoire> Repertoires() {
  std::u16string latin;
  for (char16_t c = 0xA0; c <= 0xFF; ++c) latin += c;
  std::u16string greek;
  for (int b = 0xA0; b <= 0xFF; ++b) {
    const char16_t g = SingleByteDecode(24, static_cast<uint8_t>(b));
    // Values below 0x100 are dropped because the ISO-2022-JP-2 entry already has them through
    // latin.
    if (g >= 0x100) greek += g;
  }
  std::u16string bmp;
  // A sample of every 97th code, without surrogates, which would be unpaired. The steps go from
  // U+1FF3 to U+2054 and so miss U+2028 and U+2029, which UTF-7 output turns into CR LF. The
  // counter is wider than char16_t, which would wrap to 0 before reaching 0x10000.
  for (char32_t c = 0x80; c < 0x10000; c += 97)
    if (c < 0xD800 || c > 0xDFFF) bmp += static_cast<char16_t>(c);
  std::u16string tamil;
  for (char16_t c = 0x0B82; c <= 0x0BF2; ++c) tamil += c;
  return {
      {200, "UTF-7", Ascii() + bmp + u"\\~+-"},
      {210, "ISO-2022-JP", Ascii() + Cells(JisX0208Grid) + u"\u00A5"},
      // (U+00FF, a JIS X 0212 character, is one that ISO-2022-JP-1 does not write.)
      {211, nullptr, Without(Ascii() + Cells(JisX0208Grid) + Cells(JisX0212Grid) + u"\u00A5\u00AF", u'\u00FF')},
      {212, "ISO-2022-JP-2", Ascii() + Cells(JisX0208Grid) + Cells(JisX0212Grid) + latin + greek},
      {215, "ISO-2022-KR", Ascii() + Cells(KsX1001Grid)},
      {216, nullptr,
       Ascii() + Cells(Gb2312SymbolGrid) + Cells(Gb2312HanziGrid) + Cells(Cns11643Plane1SymbolGrid) +
           Cells(Cns11643Plane1HanziGrid) + Cells(Cns11643Plane2Grid)},
      // glibc keeps reading the old G1 set when a new one is designated while
      // shifted out, so its reference texts do not mix GB 2312 and CNS plane 1.
      {216, "ISO-2022-CN", Ascii() + Cells(Gb2312SymbolGrid) + Cells(Gb2312HanziGrid) + Cells(Cns11643Plane2Grid)},
      {216, "ISO-2022-CN", Ascii() + NotInGb2312(Cells(Cns11643Plane1SymbolGrid) + Cells(Cns11643Plane1HanziGrid))},
      {218, nullptr, Ascii() + Cells(Gb2312SymbolGrid) + Cells(Gb2312HanziGrid)},
      {230, nullptr, Ascii() + tamil},
  };
}

std::u16string RandomText(std::mt19937& rng, const std::u16string& units, size_t n) {
  std::u16string s;
  // units must not be empty, since its size is the divisor. The generator is passed by reference,
  // so successive calls go on through one fixed sequence.
  for (size_t i = 0; i < n; ++i) s += units[rng() % units.size()];
  return s;
}

// A character the encoding writes as another one (a duplicate cell of its
// tables): the round trip compares what the character reads back as.
std::u16string Canonical(EncodingId id, const std::u16string& text) {
  std::u16string out;
  for (char16_t u : text) {
    // Each character goes through a store and a writer of its own, which is slow, so the
    // round-trip test calls this only after a direct comparison has failed. A character that does
    // not come back as exactly one unit is kept as it was.
    const std::u16string back = ReadBack(Write(std::u16string(1, u), id), id);
    out += back.size() == 1 ? back : std::u16string(1, u);
  }
  return out;
}

TEST(ConvertingWriter, RoundTripsRandomText) {
  std::mt19937 rng(4242);
  for (const Repertoire& r : Repertoires()) {
    if (r.id == 230) continue;  // TSCII: below, in whole syllables
    ConversionLost = false;
    // Long enough to cross the output buffer and the store's blocks.
    const std::u16string text = RandomText(rng, r.units, 40000);
    const std::string bytes = Write(text, r.id);
    EXPECT_FALSE(ConversionLost) << int(r.id);
    const std::u16string back = ReadBack(bytes, r.id);
    if (back != text) {
      EXPECT_EQ(back, Canonical(r.id, text)) << int(r.id);
    }
  }
  ConversionLost = false;
}

TEST(ConvertingWriter, TsciiRoundTripsItsOwnText) {
  // Text that TSCII bytes stand for reads back unchanged after writing.
  std::mt19937 rng(99);
  for (int round = 0; round < 50; ++round) {
    std::string bytes;
    // About half the bytes are 0x80 to 0xFF and the rest 0x20 to 0x7E, so no control characters
    // occur.
    for (int i = 0; i < 200; ++i)
      bytes.push_back(static_cast<char>(rng() % 2 ? 0x80 + rng() % 0x80 : 0x20 + rng() % 0x5F));
    const std::u16string text = TsciiStringToUnicode(bytes);
    const std::string written = Write(text, 230);
    // The string converters are the reference here: the stream writer must agree with
    // UnicodeToTsciiString, and the store's reader with TsciiStringToUnicode. The random starting
    // bytes are not compared with the output.
    EXPECT_EQ(written, UnicodeToTsciiString(text));
    EXPECT_EQ(ReadBack(written, 230), TsciiStringToUnicode(written));
  }
}

TEST(ConvertingWriter, GlibcReadsWhatWeWrite) {
  std::mt19937 rng(77);
  for (const Repertoire& r : Repertoires()) {
    if (!r.glibc) continue;
    // Cells that glibc's tables lack (the vendor rows of JIS X 0208) are left out.
    std::u16string units;
    for (char16_t u : r.units) {
      std::string one;
      // A unit is kept if iconv accepts it written alone, so a later failure on a whole text
      // points to the sequence of shifts and designations.
      if (IconvConvert("UTF-16LE", r.glibc, Write(std::u16string(1, u), r.id), one)) units += u;
    }
    // Guards the filter above: if iconv refused much of the output, the remaining checks would
    // prove little. Of 1000 units, more than 850 must survive.
    EXPECT_GT(units.size(), r.units.size() * 85 / 100) << r.glibc;
    for (int round = 0; round < 5; ++round) {
      std::u16string text = RandomText(rng, units, 2000);
      // The repertoires hold no surrogates, so pairs are appended for UTF-7, which can carry them.
      if (r.id == 200) text += u"\U0001F600 x\U0010FFFD";
      const std::string bytes = Write(text, r.id);
      std::string decoded;
      ASSERT_TRUE(IconvConvert("UTF-16LE", r.glibc, bytes, decoded)) << r.glibc;
      const std::u16string got = FromUtf16LeBytes(decoded);
      // Allowed differences: cells whose character glibc's tables name
      // differently; checked one character at a time.
      ASSERT_EQ(got.size(), text.size()) << r.glibc;
      size_t differing = 0;
      for (size_t i = 0; i < text.size(); ++i) {
        if (got[i] == text[i]) continue;
        std::string one;
        // Writing the character alone must give the same substitute. This separates a difference
        // in glibc's tables from an error that arises only within a run.
        ASSERT_TRUE(IconvConvert("UTF-16LE", r.glibc, Write(std::u16string(1, text[i]), r.id), one));
        EXPECT_EQ(FromUtf16LeBytes(one), std::u16string(1, got[i])) << r.glibc << " at " << i;
        ++differing;
      }
      // For 2000 units the bound is 2000 / 50 + 1 = 41, so at most 40 may differ.
      EXPECT_LT(differing, text.size() / 50 + 1) << r.glibc;
    }
  }
}

TEST(ConvertingWriter, TerminalSequencesSurviveTheRoundTrip) {
  // ESC [ starts no escape sequence of these encodings, so the text must come back unit for unit.
  const std::u16string text = u"a\x1B[31mred\x1B[0m b";
  for (EncodingId e : {200, 210, 211, 212, 215, 216, 218, 230})
    EXPECT_EQ(ReadBack(Write(text, e), e), text) << int(e);
}

// A stream that accepts only so many bytes.
class TShortStream : public TMemoryStream {
 public:
  int64_t Write(const void* buffer, int64_t count) override {
    // A larger request is cut to 10 bytes and the smaller count returned, as a full device might
    // do; requests of up to 10 pass whole.
    return TMemoryStream::Write(buffer, std::min<int64_t>(count, 10));
  }
};

TEST(ConvertingWriter, ShortWriteIsAnError) {
  // One hundred times U+00E9 is 1600 bits, or 267 base64 characters, plus "+" and "-": 269 bytes,
  // far more than one short write takes.
  auto d = TKVEditorDataBuffered::CreateFromString(std::u16string(100, u'\u00E9'), 6);
  TShortStream s;
  EXPECT_THROW(WriteToStreamAs(*d, s, 200, false), EWriteError);
}

TEST(ConvertingWriter, StoreAndCursorsStayAsTheyWere) {
  auto d = TKVEditorDataBuffered::CreateFromString(u"\u00E9abc", 1);
  const TBytes before = AllBytes(*d);
  TMemoryStream a, b;
  // Writing twice shows that no cursor position or shift state is carried from one call to the
  // next.
  WriteToStreamAs(*d, a, 212, false);
  WriteToStreamAs(*d, b, 212, false);
  EXPECT_EQ(a.Data(), b.Data());
  EXPECT_EQ(AllBytes(*d), before);
  EXPECT_FALSE(d->Modified);
}

}  // namespace
}  // namespace vtq
