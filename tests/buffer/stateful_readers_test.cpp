/*
 * Checks how a buffered store converts text from encodings in which the meaning of a byte can
 * depend on the bytes before it. The helpers build a store in one block layout or another and hand
 * it to ReadStore, which runs ConvertEncoding and returns the text. Expected text comes from
 * worked examples, from TsciiStringToUnicode, from another reading of the same bytes, or from the
 * text glibc was given to encode. ConversionLost is a flag shared with the code under test, so the
 * tests that convert into a one-byte encoding clear or restore it afterwards.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "buffer/block_store.h"
#include "buffer/block_test_support.h"
#include "buffer/encoding_conversion.h"
#include "buffer/stateful_readers.h"
#include "support/iconv.h"
#include "platform/utf.h"
#include "text/codepages.h"
#include "text/dbcs.h"
#include "text/tscii.h"

namespace vtq {
namespace {

using namespace testing_support;

// Expressions that add this char begin with a std::string, because a plain literal plus a char
// would be pointer arithmetic.
constexpr char kEsc = 0x1B;

// The text of `bytes` read in `from`, by converting a store of them to `to`.
std::u16string ReadStore(std::unique_ptr<TKVEditorDataBuffered> d, EncodingId from, EncodingId to = 6) {
  d->ConvertEncoding(from, to);
  // These checks are non-fatal because a fatal gtest assertion needs a function returning void;
  // after a failure the text is still returned for the caller to compare.
  EXPECT_EQ(d->Encoding, to);
  EXPECT_BLOCKS_OK(*d);
  return d->GetAllText();
}

std::u16string Read(EncodingId from, const std::string& bytes, EncodingId to = 6) {
  const TBytes b = BytesOf(bytes);
  return ReadStore(TKVEditorDataBuffered::CreateFromBytes(b, 0, static_cast<int32_t>(b.size()), 0), from, to);
}

// The same bytes held in two blocks cut at `cut`.
std::u16string ReadSplit(EncodingId from, const std::string& bytes, size_t cut, EncodingId to = 6) {
  const TBytes b = BytesOf(bytes);
  // `cut` must not exceed the size, or the iterators leave the array. Callers pass 1 to size - 1,
  // so neither block is empty: "+AOk-" cut at 2 gives "+A" and "Ok-".
  return ReadStore(StoreOfBlocks({TBytes(b.begin(), b.begin() + long(cut)), TBytes(b.begin() + long(cut), b.end())}, 0),
                   from, to);
}

// Row and cell are the seven-bit bytes as they stand in the data, 0x21 to 0x7E. Jis(0x30, 0x21),
// written "0!", is cell 15 * 94 + 0 = 1410.
char16_t Jis(int row, int cell) { return JisX0208Table[(row - 0x21) * 94 + (cell - 0x21)]; }

// `text` is the expected reading for the default target 6, and `name` shows up in failure
// messages.
struct ReadCase {
  const char* name;
  EncodingId from;
  std::string bytes;
  std::u16string text;
};

std::vector<ReadCase> ExampleCases() {
  // The pair "0!" is B0 A1 without the high bits, so the same two bytes give a different character
  // in each set below, which shows that the right set was selected.
  const char16_t gbB0A1 = Gb2312HanziTable[0];
  const char16_t ksB0A1 = KsX1001Table[(0xB0 - 0xA1) * 94];
  // This table starts at row 0x22, so row 0x30 is the fifteenth and its first cell is 14 * 94 =
  // 1316.
  const char16_t jisX0212 = JisX0212Table[(0x30 - 0x22) * 94 + (0x21 - 0x21)];
  // The main table starts at row 0x42; "D!" is 0x44 0x21, which gives cell 2 * 94 = 188.
  const char16_t cns1 = Cns11643Plane1MainTable[(0x44 - 0x42) * 94 + (0x21 - 0x21)];
  const char16_t cns2 = Cns11643Plane2Table[(0x21 - 0x21) * 94 + (0x21 - 0x21)];
  // In the UTF-7 cases, "AOk" is 0, 14, 36 in Base64, or the bits 0000000011101001 and two bits of
  // padding, hence U+00E9. A first byte left without its second reads with the high bit set in the
  // JP and KR cases (0x30 becomes U+00B0), while HZ drops it. An escape that is cut short or
  // unknown to the encoding comes out as its own bytes.
  return {
      {"utf7 run then bang", 200, "+AOk-!", u"\u00E9!"},
      {"utf7 plus minus", 200, "+-", u"+"},
      {"utf7 run at the end", 200, "+AOk", u"\u00E9"},
      {"utf7 mark stays", 200, "+/v8-", u"\uFEFF"},
      {"utf7 plus at the end", 200, "a+", u"a+"},
      {"utf7 run ended by a full stop", 200, "+AOk.", u"\u00E9."},
      {"utf7 three units", 200, "+AOkA6QDp-", u"\u00E9\u00E9\u00E9"},
      {"utf7 high bytes direct", 200, "\xE9", u"\u00E9"},
      {"utf7 surrogate pair", 200, "+2D3eAA-", u"\U0001F600"},
      {"jp kanji", 210, std::string{kEsc} + "$B0!" + kEsc + "(B", std::u16string(1, Jis(0x30, 0x21))},
      {"jp lone first byte", 210, std::string{kEsc} + "$B0", u"\u00B0"},
      {"jp first byte before a control", 210, std::string{kEsc} + "$B0\n", u"\u00B0\n"},
      {"jp high bit ignored", 210, "\xC1", u"A"},
      {"jp roman", 210, std::string{kEsc} + "(J\\~a", u"\u00A5\u00AFa"},
      {"jp cut escape", 210, std::string{"a"} + kEsc + "$", u"a\x1B$"},
      {"jp escape at the end", 210, std::string{"a"} + kEsc, u"a\x1B"},
      {"jp unknown escape stays", 210, std::string{kEsc} + "[1m", u"\x1B[1m"},
      {"jp-1 g2 escape unknown there", 211, std::string{kEsc} + ".A", u"\x1B.A"},
      {"jp-1 jis x 0212", 211, std::string{kEsc} + "$(D0!", std::u16string(1, jisX0212)},
      {"jp-1 other final", 211, std::string{kEsc} + "$(Q0!", std::u16string(1, Jis(0x30, 0x21))},
      {"jp-2 latin-1 g2", 212, std::string{kEsc} + ".A" + kEsc + "Ni", u"\u00E9"},
      {"jp-2 greek g2", 212, std::string{kEsc} + ".F" + kEsc + "NA", std::u16string(1, SingleByteDecode(24, 0xC1))},
      {"jp-2 gb 2312", 212, std::string{kEsc} + "$A0!", std::u16string(1, gbB0A1)},
      {"jp-2 ks x 1001", 212, std::string{kEsc} + "$(C0!", std::u16string(1, ksB0A1)},
      {"jp-2 unknown escape stays", 212, std::string{kEsc} + "zA", u"\x1BzA"},
      {"hz gb", 218, "~{0!~}~~", std::u16string(1, gbB0A1) + u"~"},
      {"hz continuation", 218, "a~\nb", u"ab"},
      {"hz continuation crlf", 218, "a~\r\nb", u"ab"},
      {"hz other tilde", 218, "~x", u"~x"},
      {"hz invalid pair", 218, "~{0\n~}", u"?"},
      {"hz lone byte in gb", 218, "~{0", u""},
      {"kr", 215, std::string{kEsc} + "$)C\x0E" + "0!\x0F" + "A", std::u16string(1, ksB0A1) + u"A"},
      {"kr cut escape", 215, std::string{kEsc} + "$)", u"\x1B$)"},
      {"kr other escape", 215, std::string{kEsc} + "$(C", u"\x1B$(C"},
      {"kr lone first byte", 215, "\x0E" "0", u"\u00B0"},
      {"cn gb", 216, std::string{kEsc} + "$)A\x0E" + "0!\x0F" + "a", std::u16string(1, gbB0A1) + u"a"},
      {"cn cns plane 1", 216, std::string{kEsc} + "$)G\x0E" + "D!\x0F", std::u16string(1, cns1)},
      {"cn switch while shifted", 216,
       std::string{kEsc} + "$)A\x0E" + "0!" + kEsc + "$)GD!\x0F", std::u16string{gbB0A1, cns1}},
      {"cn plane 2", 216, std::string{kEsc} + "$*H" + kEsc + "N!!", std::u16string(1, cns2)},
      {"cn bad single shift", 216, std::string{kEsc} + "N\x01!", u"\x1B\x01!"},
  };
}

TEST(StatefulReaders, ReadTheExamples) {
  for (const ReadCase& c : ExampleCases()) {
    EXPECT_EQ(Utf16ToUtf8(Read(c.from, c.bytes)), Utf16ToUtf8(c.text)) << c.name;
  }
}

TEST(StatefulReaders, BlockBoundariesChangeNothing) {
  for (const ReadCase& c : ExampleCases()) {
    // Trying each inner cut separates the bytes of an escape, a pair and a Base64 run in turn, so
    // the reader has to carry its state from one block to the next. One-byte examples have no cut
    // to try.
    for (size_t cut = 1; cut < c.bytes.size(); ++cut)
      EXPECT_EQ(ReadSplit(c.from, c.bytes, cut), c.text) << c.name << " cut at " << cut;
  }
}

TEST(StatefulReaders, FileBlocksReadLikeMemoryBlocks) {
  for (const ReadCase& c : ExampleCases()) EXPECT_EQ(ReadStore(LazyStore(BytesOf(c.bytes)), c.from), c.text) << c.name;
}

TEST(StatefulReaders, EveryTargetGetsTheSameText) {
  // In place into a one-byte encoding, into UTF-8 and UTF-16 anew.
  const std::string bytes = std::string("x+AOk-y~") + kEsc + "$B" + kEsc + "(Bz";
  // The escapes and the tilde mean something in other encodings here, but in 200 they pass through
  // unchanged; the "+AOk-" run alone is decoded.
  EXPECT_EQ(Read(200, bytes, 10), u"x\u00E9y~\x1B$B\x1B(Bz");
  // Both escapes vanish from the result, and "cd" reads the same in the Roman set as in ASCII.
  EXPECT_EQ(Read(210, std::string("ab") + kEsc + "(Jcd" + kEsc + "(B", 10), u"abcd");
  EXPECT_EQ(Read(218, "a~{0!~}b", 1), std::u16string(u"a") + Gb2312HanziTable[0] + u"b");
  // Cleared first, so that finding it true below proves that this conversion set it.
  ConversionLost = false;
  // The hanzi has no place in the target and becomes a single question mark, although it took two
  // bytes and two shift sequences.
  EXPECT_EQ(Read(218, "a~{0!~}b", 10), u"a?b");
  EXPECT_TRUE(ConversionLost);
  ConversionLost = false;
}

TEST(StatefulReaders, TsciiMatchesItsStringConverter) {
  // Every byte alone, every byte after each prefix sign, and prefix, byte and
  // closing byte: in place would let the writer overtake the reader, since one
  // byte may give several code points.
  std::vector<std::string> samples;
  // Each byte value adds eleven samples, 30 bytes in all. The trailing "x" shows what a byte does
  // to a plain letter after it, and the bare sample what it does at the end of the data.
  for (int b = 0; b < 256; ++b) {
    samples.push_back(std::string(1, char(b)) + "x");
    samples.push_back(std::string(1, char(b)));
    for (int p = 0xA6; p <= 0xA8; ++p) {
      samples.push_back(std::string{char(p), char(b)});
      samples.push_back(std::string{char(p), char(b), char(0xAA)});
      samples.push_back(std::string{char(p), char(b), char(0xA1), 'q'});
    }
  }
  std::string all;
  for (const std::string& s : samples) all += s;
  // Added after the joining loop, so it holds the single samples once. Joined, the end of one
  // sample also meets the start of the next.
  samples.push_back(all);
  for (const std::string& s : samples) {
    const std::u16string expected = TsciiStringToUnicode(s);
    ASSERT_EQ(Read(230, s), expected) << "bytes of length " << s.size();
    std::u16string narrow;
    // The one-byte target is expected to hold one question mark for each UTF-16 unit outside
    // ASCII, not one for each source byte.
    for (char16_t u : expected) narrow += u < 0x80 ? u : u'?';
    // The conversion to 99 can lose characters and set the flag, so the earlier value is put back
    // afterwards.
    const bool lostBefore = ConversionLost;
    EXPECT_EQ(Read(230, s, 99), narrow);
    ConversionLost = lostBefore;
  }
  // Forty bytes cover the samples of byte 0 and the first ten bytes of those of byte 1, which
  // keeps the number of cuts at 39.
  const std::string head = all.substr(0, 40);
  for (size_t cut = 1; cut < head.size(); ++cut) EXPECT_EQ(ReadSplit(230, head, cut), TsciiStringToUnicode(head));
}

TEST(StatefulReaders, MalformedInputNeverReadsPastTheData) {
  // Random bytes drawn mostly from the escape, shift and Base64 alphabets:
  // every conversion ends, gives at most one unit per byte (TSCII aside), and
  // reads the same whatever the block boundaries.
  const std::string alphabet = std::string("\x1B\x1B\x0E\x0F$()*.ABCDGHJN!0~{}+-/v8\r\n") + "\xA6\xA7\xAA\xC1\xFF";
  // The seed is fixed and the draws use plain remainders instead of library distributions, so the
  // same bytes come up with any standard library and a failure can be repeated.
  std::mt19937 rng(20261214);
  const EncodingId encodings[] = {200, 210, 211, 212, 215, 216, 218, 230};
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    // Lengths run from 1 to 24. Three draws in four come from the alphabet, where ESC stands
    // twice, and the rest can be any byte value.
    const size_t n = 1 + rng() % 24;
    for (size_t i = 0; i < n; ++i)
      bytes.push_back(rng() % 4 ? alphabet[rng() % alphabet.size()] : static_cast<char>(rng() & 0xFF));
    for (EncodingId e : encodings) {
      const std::u16string whole = Read(e, bytes);
      // TSCII is exempt because one of its bytes may give several units.
      if (e != 230) {
        EXPECT_LE(whole.size(), bytes.size()) << int(e);
      }
      // In place into a one-byte encoding (new blocks for TSCII), split too.
      std::u16string narrow;
      for (char16_t u : whole) narrow += u < 0x80 ? u : u'?';
      ASSERT_EQ(Read(e, bytes, 99), narrow) << int(e);
      // With a single byte, half the size would be 0 and the first block empty.
      if (bytes.size() > 1) {
        ASSERT_EQ(ReadSplit(e, bytes, bytes.size() / 2, 99), narrow) << int(e);
      }
      for (size_t cut = 1; cut < bytes.size(); cut += 3) ASSERT_EQ(ReadSplit(e, bytes, cut), whole) << int(e);
      // Truncated anywhere: still a valid store.
      for (size_t len = 0; len < bytes.size(); len += 5) Read(e, bytes.substr(0, len), 1);
    }
  }
  ConversionLost = false;
}

// Walks all 256 ids, so a reader without the matching IsStatefulEncoding answer fails, and so does
// the reverse. Adding a reader means changing the count below, and the new id also belongs in the
// list of the random test above.
TEST(StatefulReaders, OnlyStatefulEncodingsHaveReaders) {
  int count = 0;
  for (int e = 0; e < 256; ++e) {
    const bool has = TStatefulReader::For(static_cast<EncodingId>(e)) != nullptr;
    EXPECT_EQ(has, IsStatefulEncoding(static_cast<EncodingId>(e))) << e;
    count += has;
  }
  EXPECT_EQ(count, 8);
}

// The characters of a repertoire that glibc can write in `name` and that
// our tables read as the same character (a few table cells differ; the
// state machines are what is compared).
std::vector<std::u16string> GlibcWritable(EncodingId id, const char* name, const std::u16string& units) {
  std::vector<std::u16string> kept;
  size_t differing = 0;
  // Each unit is encoded on its own, so a character is dropped when glibc cannot write it or when
  // Read gives back something else.
  for (char16_t u : units) {
    std::string one;
    if (!IconvConvert(name, "UTF-16LE", Utf16LeBytes(std::u16string(1, u)), one)) continue;
    if (Read(id, one) == std::u16string(1, u)) kept.push_back(std::u16string(1, u));
    else ++differing;
  }
  // Bounds the silent filtering: with 5000 units, fewer than 102 may read differently.
  EXPECT_LT(differing, units.size() / 50 + 2) << name;
  return kept;
}

std::u16string RandomText(std::mt19937& rng, const std::vector<std::u16string>& repertoire, size_t n) {
  std::u16string s;
  // `n` counts repertoire entries, not units: line breaks and surrogate pairs make the result
  // longer.
  for (size_t i = 0; i < n; ++i) {
    if (rng() % 9 == 0) s += u"\r\n";
    s += repertoire[rng() % repertoire.size()];
  }
  return s;
}

// The cells of a 94-column table that are characters (not the filler).
void AddCells(std::u16string& out, const TEucTable& t) {
  // Both ends of the ranges are inclusive, so trail bytes A1 to FE give 94 columns. Cells lie row
  // by row, which lets one index cover the table.
  const int rows = t.LastLead - t.FirstLead + 1, cols = t.LastTrail - t.FirstTrail + 1;
  for (int i = 0; i < rows * cols; ++i)
    if (t.Cells[i] != t.Filler && t.Cells[i] != 0xFFFD) out += t.Cells[i];
}

TEST(StatefulReaders, ReadWhatGlibcWrites) {
  std::u16string ascii;
  for (char16_t c = 0x20; c < 0x7F; ++c) ascii += c;
  // Each repertoire includes ASCII, so the random texts keep switching between ASCII and the other
  // sets.
  std::u16string jis = ascii, gb = ascii, ks = ascii, cns = ascii, utf7 = ascii;
  AddCells(jis, JisX0208Grid);
  AddCells(gb, Gb2312SymbolGrid);
  AddCells(gb, Gb2312HanziGrid);
  AddCells(ks, KsX1001Grid);
  AddCells(cns, Cns11643Plane1SymbolGrid);
  AddCells(cns, Cns11643Plane1HanziGrid);
  // (Plane 2 is left out: after a single-shifted plane-2 character glibc
  // omits the SO before the next plane-1 character and cannot read its own
  // output back.)
  for (char16_t c = 0xA0; c < 0x3000; c += 7) utf7 += c;
  // The cases point at the local strings above, which must outlive the loop.
  struct Case {
    EncodingId id;
    const char* name;
    const std::u16string* units;
  } cases[] = {{200, "UTF-7", &utf7},       {210, "ISO-2022-JP", &jis},   {212, "ISO-2022-JP-2", &jis},
               {212, "ISO-2022-JP-2", &ks}, {212, "ISO-2022-JP-2", &gb},  {215, "ISO-2022-KR", &ks},
               {216, "ISO-2022-CN", &gb},   {216, "ISO-2022-CN", &cns}};
  std::mt19937 rng(7);
  for (const Case& c : cases) {
    std::vector<std::u16string> repertoire = GlibcWritable(c.id, c.name, *c.units);
    // Without this floor a nearly empty repertoire would let the test pass while proving little,
    // and an empty one would make RandomText divide by zero.
    ASSERT_GT(repertoire.size(), c.units->size() * 8 / 10) << c.name;
    // Added after the filter, since GlibcWritable tries single units and these characters need a
    // surrogate pair.
    if (c.id == 200) repertoire.insert(repertoire.end(), {u"\U0001F600", u"\U00010000", u"\U0010FFFD"});
    for (int round = 0; round < 20; ++round) {
      const std::u16string text = RandomText(rng, repertoire, 300);
      std::string encoded;
      ASSERT_TRUE(IconvConvert(c.name, "UTF-16LE", Utf16LeBytes(text), encoded)) << c.name;
      const std::u16string back = Read(c.id, encoded);
      // Finds the first differing unit for the message, which prints -1 when the expected text
      // ended before a difference.
      size_t i = 0;
      while (i < back.size() && i < text.size() && back[i] == text[i]) ++i;
      EXPECT_EQ(back, text) << c.name << " first difference at unit " << i << " of " << text.size() << ": "
                            << (i < text.size() ? int(text[i]) : -1);
      // One failing text is enough for a charset; the loop goes on with the next case.
      if (back != text) break;
    }
  }
}

}  // namespace
}  // namespace vtq
