// The bulk readers against the per-character ones: TCharReader against
// NextChar over generated text (every line-break kind, CR LF cut by a block
// boundary, supplementary characters, ill-formed UTF-8) in every store that
// hands out spans and at every vector level; the UTF-8 validator against
// glibc iconv and the byte-wise check.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "../support/iconv.h"
#include "block_test_support.h"
#include "generated_text.h"
#include "buffer/bulk_decoding.h"
#include "buffer/char_reader.h"
#include "buffer/contiguous_store.h"
#include "buffer/stream_reader.h"
#include "buffer/text_search.h"
#include "buffer/unicode_string_data.h"
#include "stepping_test_support.h"
#include "text/encodings.h"

namespace vtq {
namespace {

using stepping_test::Hex;
using testing_support::SmallFileBlocks;
using testing_support::TIconv;
using testing_support::StoreOfBlocks;
using testing_support::StreamOf;
using testing_support::AtEveryLevel;
using testing_support::DenseUtf8;
using testing_support::GeneratedUtf8;
using testing_support::Stores;
using testing_support::TStore;

struct TReadStep {
  char16_t Unit;
  PosKVEdit After;
};

bool SameCursor(const PosKVEdit& a, const PosKVEdit& b) {
  return a.Offset == b.Offset && a.BlockOffset == b.BlockOffset && a.Block == b.Block;
}

// Reads from From with NextChar and with a reader of the given Limit, up to
// MaxSteps characters or two steps beyond the end of the data; each unit and
// each cursor must agree. Answers the number of units read.
size_t ExpectSameReading(TKVEditorData& d, int32_t From, int32_t Limit, size_t MaxSteps = SIZE_MAX) {
  PosKVEdit p = d.PosAt(From);
  TCharReader reader(d, p, Limit);
  size_t n = 0;
  int32_t beyond = 0;
  while (n < MaxSteps && beyond < 2) {
    if (p.Offset >= d.Size) ++beyond;
    const int32_t before = p.Offset;
    const char16_t expected = d.NextChar(p);
    const char16_t got = reader.Next();
    const PosKVEdit pos = reader.Pos();
    if (got != expected || !SameCursor(pos, p) || reader.Offset() != p.Offset) {
      ADD_FAILURE() << "from " << From << ", the character at " << before << ": U+" << std::hex << int(got)
                    << " against U+" << int(expected) << std::dec << ", cursor " << pos.Offset << "/"
                    << pos.BlockOffset << " against " << p.Offset << "/" << p.BlockOffset
                    << (pos.Block == p.Block ? "" : " (another block)");
      return n;
    }
    ++n;
  }
  return n;
}

// ForEach from From, stopped after each Stride characters and taken up
// again, against NextChar: the units, the offsets after them, and the cursor
// at each stop.
void ExpectSameVisits(TKVEditorData& d, int32_t From, size_t Stride) {
  PosKVEdit p = d.PosAt(From);
  TCharReader reader(d, p);
  size_t seen = 0;
  while (p.Offset < d.Size) {
    size_t taken = 0;
    bool same = true;
    reader.ForEach([&](char16_t c, int32_t after) {
      const char16_t expected = d.NextChar(p);
      same = c == expected && after == p.Offset;
      return same && ++taken < Stride;
    });
    seen += taken;
    ASSERT_TRUE(same) << "from " << From << ", character " << seen << " (at " << p.Offset << ")";
    ASSERT_TRUE(SameCursor(reader.Pos(), p)) << "stopped at " << p.Offset;
    if (taken == 0) break;
  }
  EXPECT_EQ(reader.Offset(), d.Size);
}

// A full read of generated UTF-8 from the start, and short reads (the way a
// caller reads one line) from every offset of its head, pair middles and
// continuation bytes included.
TEST(CharReader, ReadsUtf8AsNextCharInEveryStore) {
  const TBytes bytes = GeneratedUtf8(7, 30000);
  for (TStore& s : Stores(bytes, encUtf8, 11)) {
    SCOPED_TRACE(s.Name);
    AtEveryLevel([&] {
      EXPECT_GT(ExpectSameReading(*s.Data, 0, INT32_MAX), bytes.size() / 2);
      for (size_t stride : {size_t{1}, size_t{7}, size_t{5000}}) ExpectSameVisits(*s.Data, 0, stride);
      for (int32_t from = 0; from < 400; ++from) ExpectSameReading(*s.Data, from, from + 3, 12);
    });
  }
}

// Text of non-ASCII letters in every store and at every level, read in full
// and visited in strides.
TEST(CharReader, ReadsDenseUtf8AsNextChar) {
  const TBytes bytes = DenseUtf8(23, 40000);
  for (TStore& s : Stores(bytes, encUtf8, 29)) {
    SCOPED_TRACE(s.Name);
    AtEveryLevel([&] {
      EXPECT_GT(ExpectSameReading(*s.Data, 0, INT32_MAX), bytes.size() / 4);
      for (size_t stride : {size_t{3}, size_t{4000}}) ExpectSameVisits(*s.Data, 0, stride);
    });
  }
}

// Text short enough to stop within the vector steps, texts that end inside
// a character, and every start of a text of each hard piece alone.
TEST(CharReader, ReadsTheEndsOfUtf8Texts) {
  const std::vector<std::string> texts = {
      "", "a", "\r", "\r\n", "\xC3", "\xC3\xA9", "\xE2\x80", "\xF0\x9F\x98", "\xF0\x9F\x98\x80",
      "abc\xF0\x9F\x98\x80", "\x80\x80", "\xED\xA0\x80", std::string(31, 'x') + "\xE2\x80\xA8",
      std::string(33, 'y') + "\xF0\x9F\x98\x80\r", std::string(64, 'z') + "\xC3"};
  AtEveryLevel([&] {
    for (const std::string& t : texts) {
      SCOPED_TRACE(Hex(TBytes(t.begin(), t.end())));
      const TBytes bytes(t.begin(), t.end());
      for (TStore& s : Stores(bytes, encUtf8, 3))
        for (int32_t from = 0; from <= s.Data->Size; ++from) {
          ExpectSameReading(*s.Data, from, INT32_MAX);
          ExpectSameVisits(*s.Data, from, 2);
        }
    }
  });
}

// A CR at the end of a block and its LF at the start of the next, in every
// block layout of a short text.
TEST(CharReader, ReadsCrLfSplitOverBlocks) {
  const std::string text = "ab\r\ncd\r\n\xC2\x85\r";
  const TBytes bytes(text.begin(), text.end());
  for (size_t cut = 1; cut < bytes.size(); ++cut) {
    auto d = StoreOfBlocks({TBytes(bytes.begin(), bytes.begin() + long(cut)), TBytes(bytes.begin() + long(cut), bytes.end())},
                           encUtf8);
    SCOPED_TRACE("cut at " + std::to_string(cut));
    ExpectSameReading(*d, 0, INT32_MAX);
  }
}

// UTF-16 in both byte orders (a surrogate pair cut by blocks, a lone
// surrogate, an odd byte at the end), the single-byte code pages (NEL as a
// byte in ISO 8859-1), and encodings the reader leaves to NextChar.
TEST(CharReader, ReadsOtherEncodingsAsNextChar) {
  std::u16string text;
  std::mt19937 rng(5);
  const std::u16string pieces[] = {u"\r\n", u"\r", u"\n", u"\u0085", u"\u2028", u"\u2029", u"\U0001F600",
                                   std::u16string(1, char16_t(0xD800)), std::u16string(1, char16_t(0xDC00)) + u"x",
                                   u"\u00E9", u"\u4E2D", u"plain text "};
  while (text.size() < 6000) text += pieces[rng() % std::size(pieces)];
  struct TCase {
    EncodingId Encoding;
    bool OddTail;
  };
  for (const TCase c : {TCase{encUtf16le, false}, TCase{encUtf16be, false}, TCase{encUtf16le, true},
                        TCase{encUtf32le, false}, TCase{enc8859_1, false}, TCase{encWin1252, false},
                        TCase{encWin932, false}}) {
    SCOPED_TRACE("encoding " + std::to_string(c.Encoding));
    auto source = TKVEditorDataBuffered::CreateFromString(text, c.Encoding);
    TBytes bytes = source->ReadBytes(source->PosAt(0), source->Size);
    if (c.OddTail) bytes.push_back(0x41);
    for (TStore& s : Stores(bytes, c.Encoding, 21)) {
      SCOPED_TRACE(s.Name);
      ExpectSameReading(*s.Data, 0, INT32_MAX);
      ExpectSameVisits(*s.Data, 0, 33);
      for (int32_t from = 0; from < 64; ++from) ExpectSameReading(*s.Data, from, from + 5, 12);
    }
  }
  TKVEditorDataUnicodeString strings(text);
  ExpectSameReading(strings, 0, INT32_MAX);
  ExpectSameVisits(strings, 0, 33);
}

// Searches read through a reader each way: the same finds and cursors as a
// search stepping with NextChar (PrevChar backwards), for needles cut from
// the text (found) and changed in one unit (mostly not), in each case mode,
// from and to any place.
TEST(CharReader, FindsTextAsTheCharacterSteps) {
  std::mt19937 rng(43);
  int found = 0, missed = 0;
  for (const TBytes& bytes : {GeneratedUtf8(41, 3000), DenseUtf8(47, 3000)}) {
    for (TStore& s : Stores(bytes, encUtf8, 53)) {
      SCOPED_TRACE(s.Name);
      TKVEditorData& d = *s.Data;
      for (int round = 0; round < 150; ++round) {
        PosKVEdit q = d.PosAt(int32_t(rng() % uint32_t(d.Size)));
        std::u16string needle;
        for (uint32_t n = 1 + rng() % 6; n > 0 && q.Offset < d.Size; --n) needle += d.NextChar(q);
        if (round % 3 == 0) needle[rng() % needle.size()] ^= 0x20;
        const int32_t from = int32_t(rng() % uint32_t(d.Size));
        const bool forwards = round % 2 == 0;
        const int32_t limit = forwards ? from + 1 + int32_t(rng() % uint32_t(d.Size - from + 3))
                                       : from - 1 - int32_t(rng() % uint32_t(from + 3));
        const TCaseMode mode = static_cast<TCaseMode>(round % 3);
        PosKVEdit expectedAt = d.PosAt(from), at = d.PosAt(from);
        const int32_t expected = FindTextBy(d, needle, expectedAt, limit, mode, [&d](PosKVEdit& c, bool ahead) {
          return ahead ? d.NextChar(c) : d.PrevChar(c);
        });
        ASSERT_EQ(d.FindText(needle, at, limit, mode), expected) << "from " << from << " to " << limit;
        if (forwards) {
          ASSERT_TRUE(SameCursor(at, expectedAt)) << at.Offset << " against " << expectedAt.Offset;
        }
        ASSERT_EQ(at.Offset, expectedAt.Offset);
        ++(expected >= 0 ? found : missed);
      }
    }
  }
  EXPECT_GT(found, 200);
  EXPECT_GT(missed, 200);
}

// MatchTextAt forwards reads long texts through a reader: the answer and the
// cursor it leaves (after the last character compared) as the steps give them.
TEST(CharReader, MatchesTextAsTheCharacterSteps) {
  std::mt19937 rng(59);
  int matched = 0, unmatched = 0;
  for (const TBytes& bytes : {GeneratedUtf8(61, 3000), DenseUtf8(67, 3000)}) {
    for (TStore& s : Stores(bytes, encUtf8, 71)) {
      SCOPED_TRACE(s.Name);
      TKVEditorData& d = *s.Data;
      for (int round = 0; round < 200; ++round) {
        const int32_t from = int32_t(rng() % uint32_t(d.Size));
        PosKVEdit q = d.PosAt(from);
        std::u16string text;
        for (uint32_t n = 1 + rng() % 40; n > 0 && q.Offset < d.Size; --n) text += d.NextChar(q);
        if (round % 3 == 0) text[rng() % text.size()] ^= 0x20;
        const int32_t limit = round % 4 == 0 ? from + int32_t(rng() % 60) : d.Size;
        const TCaseMode mode = static_cast<TCaseMode>(round % 3);
        PosKVEdit expectedAt = d.PosAt(from), at = d.PosAt(from);
        const bool expected = MatchTextBy(d, text, expectedAt, limit, mode, [&d](PosKVEdit& c, bool ahead) {
          return ahead ? d.NextChar(c) : d.PrevChar(c);
        });
        ASSERT_EQ(d.MatchTextAt(text, at, limit, mode), expected) << "at " << from << " to " << limit;
        ASSERT_TRUE(SameCursor(at, expectedAt)) << at.Offset << " against " << expectedAt.Offset;
        ++(expected ? matched : unmatched);
      }
    }
  }
  EXPECT_GT(matched, 200);
  EXPECT_GT(unmatched, 200);
}

// ReadText over ranges of every store: the units NextChar gives from the
// range's start while the cursor lies before its stop (a character across
// the stop read whole, a stop beyond the data read as the store steps
// there). Plain ASCII (stretches copied whole), mixed and dense UTF-8 (units
// of different steps), UTF-16 both ways and a single-byte code page.
TEST(CharReader, ReadTextGivesWhatNextCharGives) {
  std::u16string text;
  std::mt19937 rng(71);
  const std::u16string pieces[] = {u"\r\n", u"\u00E9", u"\U0001F600", u"\u4E2D", u"plain text of a line "};
  while (text.size() < 9000) text += pieces[rng() % std::size(pieces)];
  std::string ascii;
  while (ascii.size() < 20000) ascii += "an ASCII line of text\n";
  struct TInput {
    TBytes Bytes;
    EncodingId Encoding;
  };
  std::vector<TInput> inputs = {{TBytes(ascii.begin(), ascii.end()), encUtf8},
                                {GeneratedUtf8(61, 20000), encUtf8},
                                {DenseUtf8(67, 20000), encUtf8}};
  for (const EncodingId e : {encUtf16le, encUtf16be, encWin1252}) {
    auto source = TKVEditorDataBuffered::CreateFromString(text, e);
    inputs.push_back({source->ReadBytes(source->PosAt(0), source->Size), e});
  }
  for (const TInput& in : inputs) {
    SCOPED_TRACE("encoding " + std::to_string(in.Encoding));
    for (TStore& s : Stores(in.Bytes, in.Encoding, 73)) {
      SCOPED_TRACE(s.Name);
      TKVEditorData& d = *s.Data;
      std::vector<std::pair<int32_t, int32_t>> ranges = {{0, d.Size}, {0, d.Size + 3}, {d.Size - 1, d.Size + 2}};
      for (int i = 0; i < 300; ++i) {
        const int32_t from = int32_t(rng() % uint32_t(d.Size));
        ranges.emplace_back(from, from + 1 + int32_t(rng() % (i % 10 == 0 ? 9000u : 200u)));
      }
      for (const auto& [from, stop] : ranges) {
        std::u16string expected;
        PosKVEdit p = d.PosAt(from);
        while (p.Offset < stop) {
          const int32_t before = p.Offset;
          expected.push_back(d.NextChar(p));
          if (p.Offset <= before) break;
        }
        ASSERT_EQ(d.ReadText(d.PosAt(from), stop), expected) << "from " << from << " to " << stop;
      }
    }
  }
}

// The stream window store past the edge of its first window.
TEST(CharReader, ReadsAcrossTheWindowsOfAStream) {
  const TBytes bytes = GeneratedUtf8(13, size_t(TKVEditorDataStreamReader::WindowSize) + 5000);
  TKVEditorDataStreamReader d(StreamOf(bytes).release(), true, 0, static_cast<int32_t>(bytes.size()), encUtf8);
  ExpectSameReading(d, 0, INT32_MAX);
}

// ---- The validator ------------------------------------------------------------

struct TValidCase {
  std::string Bytes;
  size_t Prefix;  // the well-formed prefix
};

TEST(Utf8Validator, FindsTheWellFormedPrefix) {
  const std::vector<TValidCase> cases = {
      {"", 0}, {"abc", 3}, {"\xC2\x80\xDF\xBF", 4}, {"\xE0\xA0\x80\xEF\xBF\xBF", 6},
      {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", 8}, {"\xED\x9F\xBF\xEE\x80\x80", 6},
      {"a\xC0\x80", 1}, {"a\xC1\xBF", 1}, {"ab\xE0\x9F\xBF", 2}, {"\xED\xA0\x80", 0}, {"\xED\xBF\xBF", 0},
      {"x\xF0\x8F\xBF\xBF", 1}, {"\xF4\x90\x80\x80", 0}, {"\xF5\x80\x80\x80", 0}, {"\xF8\x88\x80\x80\x80", 0},
      {"\xFF", 0}, {"ab\x80", 2}, {"\xC3\xA9\xA9", 2}, {"\xE4\xB8", 0}, {"a\xF0\x9F\x98", 1}, {"\xC3" "a", 0},
      {"\xE4\xB8" "a", 0}, {"\xF0\x9F\x98" "a", 0}};
  AtEveryLevel([&] {
    for (const TValidCase& c : cases) {
      // Also after runs of ASCII that put the bytes across each place of a
      // vector block.
      for (size_t pad = 0; pad <= 66; ++pad) {
        const std::string s = std::string(pad, 'p') + c.Bytes + std::string(70, 'q');
        const auto* b = reinterpret_cast<const uint8_t*>(s.data());
        const size_t expected = pad + c.Prefix + (c.Prefix == c.Bytes.size() ? 70 : 0);
        ASSERT_EQ(bulk::ValidUtf8Prefix(b, s.size()), expected) << Hex(TBytes(c.Bytes.begin(), c.Bytes.end()))
                                                                << " after " << pad;
        ASSERT_EQ(bulk::ValidUtf8Prefix(b, pad + c.Bytes.size()), pad + c.Prefix);
      }
    }
  });
}

// Random texts made mostly of well-formed characters with a fault now and
// then: glibc iconv takes exactly the texts the validator calls well formed,
// and every level finds the same prefix as the byte-wise check.
TEST(Utf8Validator, AgreesWithIconv) {
  TIconv iconv("UTF-16LE", "UTF-8");
  ASSERT_TRUE(iconv.ok());
  std::mt19937 rng(17);
  const std::vector<uint8_t> alphabet = {'a', 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
                                         0xE0, 0xE1, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFF};
  int valid = 0;
  for (int round = 0; round < 4000; ++round) {
    TBytes b = GeneratedUtf8(rng(), 1 + rng() % 200);
    if (round % 2 == 0) {
      // Keep only the well-formed pieces most of the time, then spoil a byte.
      b.resize(bulk::ValidUtf8Prefix(b.data(), b.size()));
      if (!b.empty() && rng() % 3 == 0) b[rng() % b.size()] = alphabet[rng() % alphabet.size()];
    }
    bulk::SetSimdLevel(bulk::slPlain);
    const size_t plain = bulk::ValidUtf8Prefix(b.data(), b.size());
    bulk::SetSimdLevel(bulk::BestSimdLevel());
    const size_t best = bulk::ValidUtf8Prefix(b.data(), b.size());
    ASSERT_EQ(best, plain) << Hex(b);
    std::string out;
    const bool glibc = iconv.Convert(b.data(), b.size(), out);
    ASSERT_EQ(glibc, plain == b.size()) << Hex(b);
    if (glibc) {
      ++valid;
      // Well-formed text decodes as iconv converts it.
      std::vector<char16_t> units(b.size() + 1);
      std::vector<uint8_t> steps(b.size() + 1);
      const bulk::TDecodedRun run = bulk::DecodeUtf8(b.data(), static_cast<int32_t>(b.size()),
                                                     static_cast<int64_t>(b.size()), units.data(), steps.data());
      ASSERT_EQ(run.Bytes, static_cast<int32_t>(b.size()));
      ASSERT_EQ(std::string(reinterpret_cast<const char*>(units.data()), size_t(run.Units) * 2), out) << Hex(b);
    }
  }
  EXPECT_GT(valid, 1000);
  EXPECT_LT(valid, 3500);
}

// ---- The decoder --------------------------------------------------------------

struct TDecoded {
  bulk::TDecodedRun Run;
  std::u16string Units;
  TBytes Steps;
};

TDecoded Decode(const TBytes& b, size_t From, size_t Count, size_t DataLeft) {
  TDecoded d;
  std::vector<char16_t> units(Count + 1);
  TBytes steps(Count + 1);
  d.Run = bulk::DecodeUtf8(b.data() + From, static_cast<int32_t>(Count), static_cast<int64_t>(DataLeft),
                           units.data(), steps.data());
  d.Units.assign(units.data(), size_t(d.Run.Units));
  d.Steps.assign(steps.begin(), steps.begin() + d.Run.Units);
  return d;
}

// Stretches of dense and of mostly ASCII text, from every kind of place and
// of every length, cut short of the data or not: each vector level decodes
// exactly as the plain loop does (units, steps and bytes read), and a
// well-formed stretch read whole as glibc iconv converts it.
TEST(Utf8Decoder, DecodesAtEveryLevelAsThePlainLoop) {
  TIconv iconv("UTF-16LE", "UTF-8");
  ASSERT_TRUE(iconv.ok());
  std::mt19937 rng(31);
  int checked = 0, valid = 0;
  for (int round = 0; round < 3000; ++round) {
    const TBytes b = round % 3 == 0 ? GeneratedUtf8(rng(), 1 + rng() % 300) : DenseUtf8(rng(), 1 + rng() % 300);
    size_t from = rng() % b.size();
    while (from > 0 && (b[from] & 0xC0) == 0x80) --from;  // a run starts on a lead or ASCII
    if ((b[from] & 0xC0) == 0x80) continue;
    size_t count = 1 + rng() % (b.size() - from);
    size_t dataLeft = rng() % 2 ? count : b.size() - from;
    if (round % 4 == 1) from = 0, count = dataLeft = b.size();  // the whole text
    bulk::SetSimdLevel(bulk::slPlain);
    const TDecoded plain = Decode(b, from, count, dataLeft);
    AtEveryLevel([&] {
      const TDecoded got = Decode(b, from, count, dataLeft);
      ASSERT_EQ(got.Run.Bytes, plain.Run.Bytes) << Hex(b) << " from " << from << " count " << count;
      ASSERT_EQ(got.Units, plain.Units) << Hex(b) << " from " << from << " count " << count;
      ASSERT_EQ(got.Steps, plain.Steps) << Hex(b) << " from " << from << " count " << count;
    });
    ++checked;
    if (from == 0 && count == b.size() && bulk::IsValidUtf8(b.data(), b.size())) {
      ++valid;
      std::string out;
      ASSERT_TRUE(iconv.Convert(b.data(), b.size(), out)) << Hex(b);
      ASSERT_EQ(std::string(reinterpret_cast<const char*>(plain.Units.data()), plain.Units.size() * 2), out) << Hex(b);
    }
  }
  EXPECT_GT(checked, 2500);
  EXPECT_GT(valid, 0);
}

// The bulk line-feed scan and unit count at every level against their
// definitions read byte by byte: random UTF-8 and single-byte texts (lines
// of a few to a few hundred bytes, every break, CR LF across 32-byte blocks),
// scans begun at every kind of place and with small line limits.
TEST(BulkLines, LineFeedScanAndUnitCountFollowTheirDefinitions) {
  // Where the scan of Bytes[0, Count) from From must end, by its definition.
  auto reference = [](const TBytes& b, int64_t from, int64_t count, bool utf8, bool skip85, int64_t maxLine) {
    bulk::TLineFeedScan r;
    for (int64_t i = from; i < count; ++i) {
      if (i - r.LineStart >= maxLine) {
        r.End = r.LineStart + maxLine;
        return r;
      }
      const uint8_t x = b[size_t(i)];
      const bool crlf = x == 0x0D && i + 1 < count && b[size_t(i) + 1] == 0x0A;
      if (x == 0x0A) {
        r.PrevLineStart = r.LineStart;
        r.LineStart = i + 1;
        ++r.Feeds;
      } else if ((x == 0x0D && !crlf) || x == 0x0B || x == 0x0C || (x == 0x85 && !skip85) ||
                 (utf8 && (x == 0xC2 || x == 0xE2))) {
        r.End = i;
        return r;
      }
    }
    r.End = count;
    return r;
  };
  std::mt19937 rng(1095);
  for (int round = 0; round < 400; ++round) {
    const bool utf8 = round % 3 != 0;
    TBytes b;
    if (utf8) {
      b = round % 2 ? GeneratedUtf8(rng(), 1 + rng() % 700) : DenseUtf8(rng(), 1 + rng() % 700);
      // Long runs of plain lines between the rest.
      for (int k = 0; k < 8; ++k) {
        std::string run;
        for (int line = int(rng() % 6); line > 0; --line) run += std::string(rng() % 90, 'a') + (rng() % 4 ? "\n" : "\r\n");
        b.insert(b.begin() + std::ptrdiff_t(rng() % (b.size() + 1)), run.begin(), run.end());
      }
    } else {
      const char pieces[] = {'a', 'b', ' ', '\n', '\n', '\r', '\x85', '\xE9', '\v', '\f'};
      for (size_t n = 1 + rng() % 700; n > 0; --n) b.push_back(uint8_t(pieces[rng() % sizeof pieces]));
    }
    const int64_t count = int64_t(b.size()) - int64_t(rng() % 3 == 0 ? rng() % (b.size() + 1) : 0);
    const int64_t from = count > 0 && rng() % 2 ? int64_t(rng() % uint64_t(count)) : 0;
    // Bytes before From are not looked at again, so a reference from there
    // needs them free of stops: the scan is asked from From only when they are.
    const bool skip85 = !utf8 && rng() % 2;
    const int64_t maxLine = rng() % 2 ? 64 + int64_t(rng() % 100) : 10000;
    const bulk::TLineFeedScan plainStart = reference(b, 0, from, utf8, skip85, INT64_MAX);
    const int64_t start = plainStart.End == from && plainStart.Feeds == 0 ? from : 0;
    bulk::TLineFeedScan expected = reference(b, start, count, utf8, skip85, maxLine);
    size_t units = 0;
    const size_t valid = bulk::ValidUtf8Prefix(b.data(), size_t(std::max<int64_t>(count, 0)));
    for (size_t k = 0; k < valid; ++k) units += size_t((b[k] & 0xC0) != 0x80) + size_t(b[k] >= 0xF0);
    AtEveryLevel([&] {
      const bulk::TLineFeedScan got = bulk::ScanLineFeeds(b.data(), start, count, utf8, skip85, maxLine);
      ASSERT_EQ(std::tuple(got.End, got.Feeds, got.LineStart, got.PrevLineStart),
                std::tuple(expected.End, expected.Feeds, expected.LineStart, expected.PrevLineStart))
          << "round " << round << " from " << start << " count " << count << " limit " << maxLine << " " << Hex(b);
      ASSERT_EQ(size_t(bulk::CountValidUtf8Units(b.data(), valid)), units) << Hex(b);
    });
  }
}

}  // namespace
}  // namespace vtq
