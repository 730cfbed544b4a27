// The bulk paths against the per-character ones, backwards and in the
// operations that read through readers: TCharReaderBack against PrevChar,
// ReadText, FindChar and ConvertLineBreaks against stepping character by
// character, over generated text with every line-break kind, supplementary
// characters and ill-formed UTF-8, in every store that hands out spans.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "buffer/char_reader.h"
#include "buffer/stream_reader.h"
#include "buffer/unicode_string_data.h"
#include "generated_text.h"
#include "recording_listener.h"
#include "stepping_test_support.h"

namespace vtq {
namespace {

using stepping_test::Hex;
using testing_support::AtEveryLevel;
using testing_support::DenseUtf8;
using testing_support::GeneratedUtf8;
using testing_support::SmallFileBlocks;
using testing_support::StoreOfBlocks;
using testing_support::Stores;
using testing_support::StreamOf;
using testing_support::TStore;

// A cursor of the reader stands where PrevChar's does and can be stepped
// from: the same offset, inside its block where it names one, and the
// character before it reads the same.
::testing::AssertionResult SamePlace(TKVEditorData& d, const PosKVEdit& Got, const PosKVEdit& Expected) {
  if (Got.Offset != Expected.Offset)
    return ::testing::AssertionFailure() << "offset " << Got.Offset << " against " << Expected.Offset;
  if (Got.Offset < 0 || Got.Offset > d.Size) return ::testing::AssertionSuccess();  // beyond the data
  if (Got.Block && (Got.BlockOffset < 0 || Got.BlockOffset > Got.Block->Length ||
                    Got.Block->StartOffset + Got.BlockOffset != Got.Offset))
    return ::testing::AssertionFailure() << "block offset " << Got.BlockOffset << " at " << Got.Offset;
  if (Got.Offset > 0 && Got.Offset <= d.Size) {
    PosKVEdit a = Got, b = Expected;
    const char16_t ca = d.PrevChar(a), cb = d.PrevChar(b);
    if (ca != cb || a.Offset != b.Offset)
      return ::testing::AssertionFailure() << "steps back from " << Got.Offset << " to " << a.Offset << " against "
                                           << b.Offset;
  }
  return ::testing::AssertionSuccess();
}

// Reads back from From with PrevChar and with a reader of the given Limit,
// up to MaxSteps characters or two steps below the start of the data; each
// unit and each cursor must agree. Answers the number of units read.
size_t ExpectSameReadingBack(TKVEditorData& d, int32_t From, int32_t Limit, size_t MaxSteps = SIZE_MAX) {
  PosKVEdit p = d.PosAt(From);
  TCharReaderBack reader(d, p, Limit);
  size_t n = 0;
  int32_t beyond = 0;
  while (n < MaxSteps && beyond < 2) {
    if (p.Offset <= 0) ++beyond;
    const int32_t before = p.Offset;
    const char16_t expected = d.PrevChar(p);
    const char16_t got = reader.Prev();
    if (got != expected || reader.Offset() != p.Offset) {
      ADD_FAILURE() << "from " << From << ", the character before " << before << ": U+" << std::hex << int(got)
                    << " against U+" << int(expected) << std::dec << ", offset " << reader.Offset() << " against "
                    << p.Offset;
      return n;
    }
    if (n % 97 == 0 || p.Offset < 8) {
      const ::testing::AssertionResult same = SamePlace(d, reader.Pos(), p);
      if (!same) {
        ADD_FAILURE() << "from " << From << ": " << same.message();
        return n;
      }
    }
    ++n;
  }
  return n;
}

// ForEach back from From, stopped after each Stride characters and taken up
// again, against PrevChar: the units, the offsets before them, and the
// cursor at each stop.
void ExpectSameVisitsBack(TKVEditorData& d, int32_t From, size_t Stride) {
  PosKVEdit p = d.PosAt(From);
  TCharReaderBack reader(d, p);
  size_t seen = 0;
  while (p.Offset > 0) {
    size_t taken = 0;
    bool same = true;
    reader.ForEach([&](char16_t c, int32_t before) {
      const char16_t expected = d.PrevChar(p);
      same = c == expected && before == p.Offset;
      return same && ++taken < Stride;
    });
    seen += taken;
    ASSERT_TRUE(same) << "from " << From << ", character " << seen << " (at " << p.Offset << ")";
    ASSERT_TRUE(SamePlace(d, reader.Pos(), p)) << "stopped at " << p.Offset;
    if (taken == 0) break;
  }
  EXPECT_EQ(reader.Offset(), 0);
}

// A full read back from the end of generated UTF-8 (mostly ASCII, and mostly
// two- and three-byte letters), and short reads (the way a caller reads
// back over a line) from every offset of its tail.
TEST(CharReaderBack, ReadsUtf8AsPrevCharInEveryStore) {
  for (const TBytes& bytes : {GeneratedUtf8(61, 30000), DenseUtf8(67, 30000)}) {
    for (TStore& s : Stores(bytes, encUtf8, 71)) {
      SCOPED_TRACE(s.Name);
      TKVEditorData& d = *s.Data;
      AtEveryLevel([&] {
        EXPECT_GT(ExpectSameReadingBack(d, d.Size, 0), bytes.size() / 4);
        for (size_t stride : {size_t{1}, size_t{7}, size_t{5000}}) ExpectSameVisitsBack(d, d.Size, stride);
        for (int32_t from = d.Size; from > d.Size - 400; --from) ExpectSameReadingBack(d, from, from - 3, 12);
      });
    }
  }
}

// Texts that begin inside a character or with a character the stepping
// rules read differently backwards, read back from every offset.
TEST(CharReaderBack, ReadsTheStartsOfUtf8Texts) {
  const std::vector<std::string> texts = {
      "", "a", "\n", "\r\n", "\xC3", "\xC3\xA9", "\xA9\xC3\xA9", "\xE2\x80", "\xF0\x9F\x98", "\xF0\x9F\x98\x80",
      "\x9F\x98\x80" "abc", "\x80\x80", "\xED\xA0\x80", "\xC3\xA9\xA9", "\xF0\x9F\x98\x80\x80", "\xE4\xB8\xAD\xAD\xAD",
      std::string(40, 'x') + "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80" + std::string(70, 'y') + "\xC3",
      "\xF0\x80\x80\x80\xC0\x80" + std::string(20, 'z') + "\xF4\x90\x80\x80"};
  AtEveryLevel([&] {
    for (const std::string& t : texts) {
      SCOPED_TRACE(Hex(TBytes(t.begin(), t.end())));
      const TBytes bytes(t.begin(), t.end());
      for (TStore& s : Stores(bytes, encUtf8, 5))
        for (int32_t from = 0; from <= s.Data->Size; ++from) {
          ExpectSameReadingBack(*s.Data, from, 0);
          ExpectSameVisitsBack(*s.Data, from, 2);
        }
    }
  });
}

// UTF-16 in both byte orders (a surrogate pair cut by blocks, a lone
// surrogate, an odd byte at the end), the single-byte code pages, and
// encodings the reader leaves to PrevChar.
TEST(CharReaderBack, ReadsOtherEncodingsAsPrevChar) {
  std::u16string text;
  std::mt19937 rng(9);
  const std::u16string pieces[] = {u"\r\n", u"\r", u"\n", u"\u0085", u"\u2028", u"\U0001F600",
                                   std::u16string(1, char16_t(0xD800)), std::u16string(1, char16_t(0xDC00)) + u"x",
                                   u"\u00E9", u"\u4E2D", u"plain text "};
  while (text.size() < 6000) text += pieces[rng() % std::size(pieces)];
  struct TCase {
    EncodingId Encoding;
    bool OddTail;
  };
  for (const TCase c : {TCase{encUtf16le, false}, TCase{encUtf16be, false}, TCase{encUtf16be, true},
                        TCase{encUtf32le, false}, TCase{enc8859_1, false}, TCase{encWin1252, false},
                        TCase{encWin932, false}}) {
    SCOPED_TRACE("encoding " + std::to_string(c.Encoding));
    auto source = TKVEditorDataBuffered::CreateFromString(text, c.Encoding);
    TBytes bytes = source->ReadBytes(source->PosAt(0), source->Size);
    if (c.OddTail) bytes.push_back(0x41);
    for (TStore& s : Stores(bytes, c.Encoding, 31)) {
      SCOPED_TRACE(s.Name);
      TKVEditorData& d = *s.Data;
      ExpectSameReadingBack(d, d.Size, 0);
      ExpectSameVisitsBack(d, d.Size, 33);
      for (int32_t from = 0; from < 64; ++from) ExpectSameReadingBack(d, from, from - 5, 12);
      for (int32_t from = d.Size; from > d.Size - 64; --from) ExpectSameReadingBack(d, from, from - 5, 12);
    }
  }
  TKVEditorDataUnicodeString strings(text);
  ExpectSameReadingBack(strings, strings.Size, 0);
  ExpectSameVisitsBack(strings, strings.Size, 33);
}

// The stream window store back past the start of its last window.
TEST(CharReaderBack, ReadsBackAcrossTheWindowsOfAStream) {
  const TBytes bytes = GeneratedUtf8(19, size_t(TKVEditorDataStreamReader::WindowSize) * 2 + 5000);
  TKVEditorDataStreamReader d(StreamOf(bytes).release(), true, 0, static_cast<int32_t>(bytes.size()), encUtf8);
  EXPECT_GT(ExpectSameReadingBack(d, d.Size, 0), bytes.size() / 2);
}

// ReadText and FindChar each way from and to any place: what a loop of
// NextChar or PrevChar reads and where it stops.
TEST(BufferReaders, ReadTextAndFindCharAsTheCharacterSteps) {
  std::mt19937 rng(73);
  int found = 0;
  for (const TBytes& bytes : {GeneratedUtf8(79, 4000), DenseUtf8(83, 4000)}) {
    for (TStore& s : Stores(bytes, encUtf8, 89)) {
      SCOPED_TRACE(s.Name);
      TKVEditorData& d = *s.Data;
      for (int round = 0; round < 200; ++round) {
        const int32_t from = int32_t(rng() % uint32_t(d.Size + 1));
        const int32_t to = int32_t(rng() % uint32_t(d.Size + 7)) - 3;
        SCOPED_TRACE("from " + std::to_string(from) + " to " + std::to_string(to));
        std::u16string expected;
        PosKVEdit p = d.PosAt(from);
        const bool forwards = to > from;
        while (forwards ? p.Offset < to : p.Offset > to) {
          const int32_t before = p.Offset;
          expected += forwards ? d.NextChar(p) : d.PrevChar(p);
          if (forwards ? p.Offset <= before : p.Offset >= before) break;
        }
        if (!forwards) expected.assign(expected.rbegin(), expected.rend());
        ASSERT_EQ(d.ReadText(d.PosAt(from), to), expected);

        const char16_t wanted = round % 4 == 0 ? u'\n' : round % 4 == 1 ? char16_t(0xFFFD) : round % 4 == 2 ? u'q'
                                                                                                           : 0xD83D;
        PosKVEdit q = d.PosAt(from), r = d.PosAt(from);
        bool stepped = false;
        while (forwards ? q.Offset < to : to < q.Offset) {
          const int32_t before = q.Offset;
          if ((forwards ? d.NextChar(q) : d.PrevChar(q)) == wanted) {
            stepped = true;
            break;
          }
          if (forwards ? q.Offset <= before : q.Offset >= before) break;
        }
        ASSERT_EQ(d.FindChar(wanted, r, to), stepped);
        ASSERT_TRUE(SamePlace(d, r, q));
        found += stepped;
      }
    }
  }
  EXPECT_GT(found, 300);
}

// ConvertLineBreaks reads where the CRs and LFs are in bulk; the text, and
// every edit the listener hears of, are those of the conversion that reads
// each character between its edits. Generated UTF-8 (CR LF cut by blocks,
// ill-formed bytes next to breaks), UTF-16 with lone surrogates, single-byte
// code pages, and a double-byte code page (read by characters either way).
TEST(BufferReaders, ConvertsLineBreaksAsTheCharacterSteps) {
  std::u16string text;
  std::mt19937 rng(97);
  const std::u16string pieces[] = {u"\r\n", u"\r", u"\n", u"\r\r\n", u"\n\r", u"\u0085", u"\u2028", u"\f\v",
                                   u"\U0001F600", std::u16string(1, char16_t(0xD800)), u"\u00E9\u4E2D", u"words "};
  while (text.size() < 800) text += pieces[rng() % std::size(pieces)];
  struct TCase {
    std::string Name;
    EncodingId Encoding;
    TBytes Bytes;
  };
  std::vector<TCase> cases = {{"generated UTF-8", encUtf8, GeneratedUtf8(113, 2000)},
                              {"CR at the end", encUtf8, TBytes{'a', '\n', 0xE2, '\r'}}};
  for (EncodingId e : {encUtf16le, encUtf16be, encWin1252, encWin932}) {
    auto source = TKVEditorDataBuffered::CreateFromString(text, e);
    cases.push_back({"encoding " + std::to_string(e), e, source->ReadBytes(source->PosAt(0), source->Size)});
  }
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    for (TKVEditorLineBreakStyle style : {lbCRLF, lbLF, lbCR}) {
      SCOPED_TRACE("style " + std::to_string(int(style)));
      for (int layout = 0; layout < 3; ++layout) {
        auto make = [&]() -> std::unique_ptr<TKVEditorDataBuffered> {
          if (layout == 0) return StoreOfBlocks(testing_support::CutInto(c.Bytes, 107, 9), c.Encoding);
          if (layout == 1) return StoreOfBlocks(testing_support::CutInto(c.Bytes, 109, 2000), c.Encoding);
          return SmallFileBlocks(StreamOf(c.Bytes), 613, c.Encoding);
        };
        testing_support::RecordingListener bulkHeard, charsHeard;  // outlive the stores
        auto bulk = make(), chars = make();
        bulk->Listener = &bulkHeard;
        chars->Listener = &charsHeard;
        bulk->ConvertLineBreaks(style);
        chars->ConvertLineBreaksByChars(style);
        ASSERT_EQ(Hex(bulk->ReadBytes(bulk->PosAt(0), bulk->Size)), Hex(chars->ReadBytes(chars->PosAt(0), chars->Size)))
            << "layout " << layout;
        ASSERT_EQ(bulkHeard.calls, charsHeard.calls) << "layout " << layout;
        EXPECT_FALSE(bulkHeard.calls.empty());
      }
    }
  }
  // The UTF-16 string store reads by characters inside the same batches.
  for (TKVEditorLineBreakStyle style : {lbCRLF, lbLF, lbCR}) {
    TKVEditorDataUnicodeString bulk(text), chars(text);
    bulk.ConvertLineBreaks(style);
    chars.ConvertLineBreaksByChars(style);
    EXPECT_EQ(bulk.Text, chars.Text) << int(style);
  }
}

}  // namespace
}  // namespace vtq
