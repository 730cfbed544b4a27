// The stream window store: where the window lands as bytes are read, ranges
// inside and across it, byte-order marks, clipboard memory, text that spans
// the window's edges in every encoding that steps, and streams that fail.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "buffer/block_store.h"
#include "buffer/contiguous_store.h"
#include "buffer/stream_reader.h"
#include "platform/utf.h"
#include "text/encodings.h"

namespace vtq {
namespace {

constexpr int32_t kW = TKVEditorDataStreamReader::WindowSize;

uint8_t PatternByte(int64_t i) { return static_cast<uint8_t>((i * 7 + i / 251) % 251); }

// A memory stream holding Count pattern bytes.
std::unique_ptr<TMemoryStream> PatternStream(int32_t Count) {
  auto s = std::make_unique<TMemoryStream>();
  std::vector<uint8_t> bytes(static_cast<size_t>(Count));
  for (int32_t i = 0; i < Count; ++i) bytes[static_cast<size_t>(i)] = PatternByte(i);
  s->Write(bytes.data(), Count);
  return s;
}

std::unique_ptr<TMemoryStream> StreamOf(const TBytes& bytes) {
  auto s = std::make_unique<TMemoryStream>();
  if (!bytes.empty()) s->Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  return s;
}

TBytes BytesOf(const std::string& s) { return TBytes(s.begin(), s.end()); }

// A stream that tells when it is destroyed and can be made to fail.
class TProbeStream : public TMemoryStream {
 public:
  explicit TProbeStream(bool* destroyed) : destroyed_(destroyed) {}
  ~TProbeStream() override {
    if (destroyed_) *destroyed_ = true;
  }
  int64_t Read(void* buffer, int64_t count) override {
    if (fail) throw EReadError(u"probe read failure");
    return TMemoryStream::Read(buffer, count);
  }
  bool fail = false;

 private:
  bool* destroyed_;
};

TEST(StreamReader, WindowFollowsForwardAndBackwardReads) {
  const int32_t size = 3 * kW;
  auto stream = PatternStream(size);
  TKVEditorDataStreamReader d(stream.get(), false, 0, size, 0);
  EXPECT_EQ(d.WindowStart, -1);
  EXPECT_EQ(d.WindowLength, 0);
  EXPECT_TRUE(d.ReadOnly);

  // Each step reads the byte at `at`, forwards or backwards (a backward read
  // starts at at + 1), and leaves the window at start with length bytes.
  struct Step {
    int32_t at;
    bool forward;
    int32_t start, length;
  };
  const Step steps[] = {
      {0, true, 0, kW},                        // the first read loads the window at its byte
      {kW - 1, true, 0, kW},                   // inside: the window stays
      {kW, true, kW, kW},                      // after it: the window starts with the byte
      {kW - 1, false, 0, kW},                  // before it: the window ends with the byte
      {2 * kW + 5, true, 2 * kW + 5, kW - 5},  // near the end: only the bytes left
      {kW + 10, false, 11, kW},
      {5, false, 0, kW},  // before a window near the start: it starts at 0
  };
  for (const Step& s : steps) {
    PosKVEdit c = d.PosAt(s.forward ? s.at : s.at + 1);
    const uint8_t b = s.forward ? d.ReadByteForward(c) : d.ReadByteBackward(c);
    EXPECT_EQ(c.Offset, s.forward ? s.at + 1 : s.at);
    EXPECT_EQ(b, PatternByte(s.at)) << s.at;
    EXPECT_EQ(d.WindowStart, s.start) << s.at;
    EXPECT_EQ(d.WindowLength, s.length) << s.at;
  }
  // A continuation byte is taken only when it is one.
  PosKVEdit c = d.PosAt(0);
  const uint8_t first = PatternByte(0);
  EXPECT_EQ(d.ReadContinuationByte(c), (first & 0xC0) == 0x80 ? first : 0);
}

// A span of the window shows the same bytes however the window moves on
// while it is held; the window then moves into other memory, and memory that
// no span holds any more is used again instead of new memory.
TEST(StreamReader, ASpanKeepsItsBytesWhileTheWindowMovesOn) {
  const int32_t size = 3 * kW;
  auto stream = PatternStream(size);
  TKVEditorDataStreamReader d(stream.get(), false, 0, size, 0);
  auto spanShowsTheData = [](const TByteSpan& span) {
    for (int32_t i = 0; i < span.Length; i += 4093)
      if (span.Bytes[i] != PatternByte(span.First + i)) return false;
    return span.Bytes[span.Length - 1] == PatternByte(span.First + span.Length - 1);
  };
  TByteSpan first, second;
  ASSERT_TRUE(d.SpanAt(d.PosAt(kW + 3), first));  // places the window as a read would
  EXPECT_EQ(first.First, kW + 3);
  EXPECT_EQ(first.Length, kW);
  EXPECT_FALSE(d.SpanAt(d.PosAt(size), second));  // outside the data
  const uint8_t* firstMemory = first.Bytes;
  PosKVEdit c = d.PosAt(10);
  EXPECT_EQ(d.ReadByteForward(c), PatternByte(10));
  EXPECT_EQ(d.WindowStart, 0);
  EXPECT_NE(d.Window.get(), firstMemory);
  ASSERT_TRUE(d.SpanAt(d.PosAt(2 * kW + 7), second));
  c = d.PosAt(kW - 1);
  EXPECT_EQ(d.ReadByteBackward(c), PatternByte(kW - 2));
  EXPECT_TRUE(spanShowsTheData(first));
  EXPECT_TRUE(spanShowsTheData(second));
  first = TByteSpan();
  second = TByteSpan();
  // Spans taken and let go one after another: the window moves between two
  // pieces of memory.
  std::set<const uint8_t*> memory;
  for (int i = 0; i < 20; ++i) {
    TByteSpan held;
    ASSERT_TRUE(d.SpanAt(d.PosAt(i % 2 ? 5 : 2 * kW + 7), held));
    const int32_t at = i % 2 ? 2 * kW + 7 : 5;
    c = d.PosAt(at);
    EXPECT_EQ(d.ReadByteForward(c), PatternByte(at));
    EXPECT_TRUE(spanShowsTheData(held));
    memory.insert(d.Window.get());
  }
  EXPECT_EQ(memory.size(), 2u);
}

TEST(StreamReader, BackwardReadingFromTheEndOfAFreshStore) {
  const int32_t size = kW + 100;
  auto stream = PatternStream(size);
  {
    TKVEditorDataStreamReader d(stream.get(), false, 0, size, 0);
    PosKVEdit c = d.PosAt(size);
    EXPECT_EQ(d.ReadByteBackward(c), PatternByte(size - 1));
    EXPECT_EQ(d.WindowStart, size - 1);
    EXPECT_EQ(d.WindowLength, 1);
    EXPECT_EQ(d.ReadByteBackward(c), PatternByte(size - 2));
    EXPECT_EQ(d.WindowStart, size - 2 - (kW - 1));
    EXPECT_EQ(d.WindowLength, kW);
  }
  // Matching and searching backwards load the window whose last byte is Size - 1.
  for (int kind = 0; kind < 3; ++kind) {
    TKVEditorDataStreamReader d(stream.get(), false, 0, size, 0);
    PosKVEdit c = d.PosAt(size);
    std::string tail;
    for (int32_t i = size - 3; i < size; ++i) tail.push_back(static_cast<char>(PatternByte(i)));
    if (kind == 0) {
      EXPECT_TRUE(d.MatchBytesAt(tail, c, 0));
    } else if (kind == 1) {
      EXPECT_EQ(d.FindBytes(tail, c, 0), size);
    } else {
      EXPECT_FALSE(d.MatchBytesAt(std::string(3, '\xFF'), c, 0));
    }
    EXPECT_EQ(d.WindowStart, size - (kW - 1)) << kind;
    EXPECT_EQ(d.WindowStart + d.WindowLength, size) << kind;
  }
}

TEST(StreamReader, ByteOrderMarkIsDetectedOnlyWhenDecoding) {
  // The stretch starts at stream position 2, after two bytes that are not data.
  const TBytes bytes = BytesOf("zz\xEF\xBB\xBF" "abc");
  auto stream = StreamOf(bytes);
  {
    TKVEditorDataStreamReader d(stream.get(), false, 2, 6, 1);
    EXPECT_EQ(d.Encoding, 1);
    EXPECT_TRUE(d.HasBOM);
    EXPECT_EQ(d.StreamStart, 5);
    EXPECT_EQ(d.Size, 3);
    EXPECT_EQ(d.GetAllText(), u"abc");
  }
  {
    TKVEditorDataStreamReader d(stream.get(), false, 2, 6, 0);
    EXPECT_EQ(d.Encoding, 0);
    EXPECT_FALSE(d.HasBOM);
    EXPECT_EQ(d.StreamStart, 2);
    PosKVEdit c = d.PosAt(0);
    EXPECT_EQ(d.ReadByteForward(c), 0xEF);
  }
}

TEST(StreamReader, RangesInsideTheWindowAreCopiedOthersReadWithoutMovingIt) {
  const int32_t size = 2 * kW;
  auto stream = PatternStream(size);
  TKVEditorDataStreamReader d(stream.get(), false, 0, size, 0);
  PosKVEdit c = d.PosAt(0);
  d.ReadByteForward(c);  // window [0, kW)
  struct Range {
    int32_t from, to;
  };
  for (const Range r : {Range{kW - 50, kW + 50}, Range{5, 300}, Range{kW + 7, kW + 9}, Range{300, 5}}) {
    const TBytes got = d.ReadBytes(d.PosAt(r.from), r.to);
    const int32_t lo = std::min(r.from, r.to), hi = std::max(r.from, r.to);
    ASSERT_EQ(got.size(), static_cast<size_t>(hi - lo));
    for (int32_t i = lo; i < hi; ++i) ASSERT_EQ(got[static_cast<size_t>(i - lo)], PatternByte(i)) << i;
    EXPECT_EQ(d.WindowStart, 0);
    EXPECT_EQ(d.WindowLength, kW);

    TMemoryStream out;
    d.WriteRangeToStream(out, d.PosAt(lo), hi);
    EXPECT_EQ(out.Data(), got);
    EXPECT_EQ(d.WindowStart, 0);

    auto copy = d.CopyRangeAt(d.PosAt(lo), hi);
    EXPECT_NE(dynamic_cast<TKVEditorDataBigBuffer*>(copy.get()), nullptr);
    EXPECT_EQ(copy->GetBytes(0, copy->Size), got);
  }
  EXPECT_TRUE(d.RangesEqual(d.PosAt(kW - 10), kW + 10, d.PosAt(kW - 10), kW + 20));
  EXPECT_FALSE(d.RangesEqual(d.PosAt(kW - 10), kW + 10, d.PosAt(kW - 9), kW + 11));
  EXPECT_FALSE(d.RangesEqual(d.PosAt(0), 10, d.PosAt(0), 9));  // second range shorter
  EXPECT_TRUE(d.RangesEqual(d.PosAt(3), 3, d.PosAt(0), 0));    // empty first range

  TMemoryStream all;
  d.WriteToStream(all);
  ASSERT_EQ(all.Data().size(), static_cast<size_t>(size));
  EXPECT_EQ(all.Data()[static_cast<size_t>(kW + 1)], PatternByte(kW + 1));
}

TEST(StreamReader, ClipboardMemoryComesFromTheStream) {
  const TBytes bytes = BytesOf(std::string("xxA\0B\0", 6));
  auto stream = StreamOf(bytes);
  TKVEditorDataStreamReader d(stream.get(), false, 2, 4, 6);
  ASSERT_EQ(d.Encoding, 6);
  struct Case {
    uint8_t kind;
    std::string expected;
  };
  const Case cases[] = {
      {1, std::string("\x03\x06\x01\x02" "A\0B\0", 8)},
      {0, std::string("A\0B\0\0\0", 6)},
      {2, std::string("A\0B\0\0\0", 6)},
  };
  for (const Case& c : cases) {
    auto block = d.GetGlobalMemory(c.kind, 1, 2);
    EXPECT_EQ(block->Flags(), GMEM_MOVEABLE | GMEM_DDESHARE);
    EXPECT_EQ(block->LockCount(), 0);
    EXPECT_EQ(std::string(block->Bytes().begin(), block->Bytes().end()), c.expected) << int(c.kind);
  }
}

TEST(StreamReader, ExportsAreNotOffered) {
  auto stream = PatternStream(10);
  TKVEditorDataStreamReader d(stream.get(), false, 0, 10, 0);
  const TKVByteArrayWriter array = [](const TBytes&) {};
  const TKVByteRangeWriter range = [](const TBytes&, int32_t, int32_t) {};
  struct Case {
    std::function<void()> call;
    std::u16string message;
  };
  const Case cases[] = {
      {[&] { d.WriteToBase64(array); }, u"TKVEditorDataStreamReader.WriteToBase64 not yet implemented"},
      {[&] { d.WriteToBytes(range); }, u"TKVEditorDataStreamReader.WriteToBytes not yet implemented"},
      {[&] { d.WriteToHexBinary(array); }, u"TKVEditorDataStreamReader.WriteToHexBinary not yet implemented"},
      {[&] { d.WriteToQuotedPrintable(array); },
       u"TKVEditorDataStreamReader.WriteToQuotedPrintable not yet implemented"},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << Utf16ToUtf8(c.message);
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  // Edits do nothing.
  PosKVEdit at = d.PosAt(3);
  d.InsertStringAt(at, u"x");
  d.DeleteAt(at, 5);
  EXPECT_EQ(d.Size, 10);
  EXPECT_EQ(at.Offset, 3);
  EXPECT_FALSE(d.Modified);
}

TEST(StreamReader, SameDataComparesStoresOfItsOwnKindByteForByte) {
  const int32_t size = kW + 20;
  auto a = PatternStream(size);
  auto b = PatternStream(size);
  TKVEditorDataStreamReader d(a.get(), false, 0, size, 0);
  TKVEditorDataStreamReader same(b.get(), false, 0, size, 0);
  EXPECT_TRUE(d.SameData(same));

  // One byte differs in the second window's stretch.
  b->SetPosition(kW + 3);
  const uint8_t other = static_cast<uint8_t>(PatternByte(kW + 3) + 1);
  b->Write(&other, 1);
  TKVEditorDataStreamReader differs(b.get(), false, 0, size, 0);
  EXPECT_FALSE(d.SameData(differs));

  TKVEditorDataStreamReader shorter(a.get(), false, 0, size - 1, 0);
  EXPECT_FALSE(d.SameData(shorter));

  auto big = TKVEditorDataBigBuffer::Create(d.GetBytes(0, size), 0);
  EXPECT_FALSE(d.SameData(*big));
}

TEST(StreamReader, ClearDataFreesAnOwnedStreamOnly) {
  bool destroyed = false;
  auto* owned = new TProbeStream(&destroyed);
  owned->Write("abcd", 4);
  TKVEditorDataStreamReader d(owned, true, 0, 4, 0);
  d.ClearData();
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(d.Size, 0);
  EXPECT_EQ(d.Stream, nullptr);
  PosKVEdit c = d.PosAt(0);
  EXPECT_EQ(d.NextChar(c), 0);  // nothing is read after ClearData

  bool kept_destroyed = false;
  {
    TProbeStream kept(&kept_destroyed);
    kept.Write("abcd", 4);
    { TKVEditorDataStreamReader e(&kept, false, 0, 4, 0); }
    EXPECT_FALSE(kept_destroyed);
  }
}

TEST(StreamReader, AFailingStreamLeavesNoWindowAndTheErrorGoesOn) {
  TProbeStream stream(nullptr);
  const TBytes bytes(100, 'a');
  stream.Write(bytes.data(), 100);
  TKVEditorDataStreamReader d(&stream, false, 0, 100, 0);
  stream.fail = true;
  PosKVEdit c = d.PosAt(0);
  EXPECT_THROW(d.ReadByteForward(c), EReadError);
  EXPECT_EQ(d.WindowStart, -1);
  EXPECT_EQ(d.WindowLength, 0);
  EXPECT_THROW(d.ReadBytes(d.PosAt(0), 50), EReadError);
  stream.fail = false;
  c = d.PosAt(0);
  EXPECT_EQ(d.ReadByteForward(c), 'a');
}

TEST(StreamReader, BytesTheStreamDoesNotHoldReadAsZero) {
  auto stream = StreamOf(BytesOf("abc"));
  TKVEditorDataStreamReader d(stream.get(), false, 1, 10, 0);
  EXPECT_EQ(d.GetBytes(0, 4), BytesOf(std::string("bc\0\0", 4)));
  PosKVEdit c = d.PosAt(9);
  EXPECT_EQ(d.ReadByteForward(c), 0);
  EXPECT_EQ(d.ReadByteForward(c), 0);  // past Size: 0, no window move
  EXPECT_EQ(c.Offset, 11);
}

TEST(StreamReader, PartialUnitsAreDropped) {
  auto stream = StreamOf(BytesOf(std::string("A\0B\0C", 5)));
  TKVEditorDataStreamReader d(stream.get(), false, 0, 5, 6);
  EXPECT_EQ(d.Size, 4);
  EXPECT_EQ(d.GetAllText(), u"AB");
}

// A text whose characters take from one to many bytes in every encoding that
// steps, long enough to run over the window's edge.
std::u16string SpanningText() {
  const std::u16string unit = u"a\u00E9\u20AC\U0001F600<&>\r\nZ\u00A0\u03A9\u0416";
  std::u16string text;
  while (text.size() < 4000) text += unit;
  return text;
}

TEST(StreamReader, TextSpanningTheWindowReadsAsInAContiguousStore) {
  const std::u16string text = SpanningText();
  // Windows-1252 (10) and ISO-8859-5 (22) stand for the single-byte code
  // pages; 140 to 143 are the escape forms.
  const EncodingId encodings[] = {1, 4, 5, 6, 7, 10, 22, 140, 141, 142, 143};
  for (const EncodingId e : encodings) {
    SCOPED_TRACE(int(e));
    auto encoded = TKVEditorDataBuffered::CreateFromString(text, e);
    const TBytes unit = encoded->GetBytes(0, encoded->Size);
    // Whole copies of the text until the bytes run over the first window.
    TBytes bytes;
    while (bytes.size() < static_cast<size_t>(kW) + 8192) bytes.insert(bytes.end(), unit.begin(), unit.end());
    const int32_t size = static_cast<int32_t>(bytes.size());
    auto reference = TKVEditorDataBigBuffer::Create(bytes, e);
    auto stream = StreamOf(bytes);
    TKVEditorDataStreamReader d(stream.get(), false, 0, size, e);
    ASSERT_EQ(d.Encoding, e);
    ASSERT_EQ(d.Size, size);
    EXPECT_TRUE(d.GetText(0, static_cast<int32_t>(unit.size())) == reference->GetText(0, static_cast<int32_t>(unit.size())));

    // Character boundaries a few thousand bytes either side of the edge.
    PosKVEdit lo = reference->PosAt(kW - 3000), hi = reference->PosAt(kW + 3000);
    reference->AlignPos(lo, true);
    reference->AlignPos(hi, true);
    const std::u16string expected = reference->GetText(lo.Offset, hi.Offset);
    ASSERT_GT(expected.size(), 1000u);

    // Forwards over the edge: the window first placed at 0.
    PosKVEdit c = d.PosAt(0);
    d.ReadByteForward(c);
    EXPECT_TRUE(d.GetText(lo.Offset, hi.Offset) == expected);
    EXPECT_EQ(d.WindowStart, kW);
    // Backwards over the edge: the window first placed at the edge.
    c = d.PosAt(kW);
    d.ReadByteForward(c);
    EXPECT_TRUE(d.GetText(hi.Offset, lo.Offset) == expected);
    EXPECT_EQ(d.WindowStart + d.WindowLength, kW);

    // Alignment and counting around the window's edge agree with the reference.
    for (int32_t o = kW - 12; o <= kW + 12; ++o) {
      for (const bool fw : {true, false}) {
        PosKVEdit a = d.PosAt(o), b = reference->PosAt(o);
        d.AlignPos(a, fw);
        reference->AlignPos(b, fw);
        ASSERT_EQ(a.Offset, b.Offset) << o << (fw ? " forward" : " backward");
      }
    }
    const int32_t n = reference->CountChars(lo.Offset, hi.Offset);
    PosKVEdit a = lo, b = lo;
    d.SkipChars(a, n);
    reference->SkipChars(b, n);
    EXPECT_EQ(a.Offset, b.Offset);
    d.BackChars(a, n / 2);
    reference->BackChars(b, n / 2);
    EXPECT_EQ(a.Offset, b.Offset);
  }
}

TEST(StreamReader, SearchesFindBytesAcrossTheWindowsEdge) {
  const int32_t size = 2 * kW + 100;
  TBytes bytes(static_cast<size_t>(size), '.');
  const std::string marker = "NeedleAcrossTheEdge";
  const int32_t at = kW - 7;
  std::copy(marker.begin(), marker.end(), bytes.begin() + at);
  auto stream = StreamOf(bytes);
  TKVEditorDataStreamReader d(stream.get(), false, 0, size, 0);

  PosKVEdit c = d.PosAt(0);
  EXPECT_EQ(d.FindBytes(marker, c, size), at);
  EXPECT_EQ(c.Offset, at + static_cast<int32_t>(marker.size()));

  c = d.PosAt(size);
  EXPECT_EQ(d.FindBytesNoCase("NEEDLEACROSSTHEEDGE", c, 0), at + static_cast<int32_t>(marker.size()));
  EXPECT_EQ(c.Offset, at);

  c = d.PosAt(at);
  EXPECT_TRUE(d.MatchBytesAtNoCase("NEEDLEACROSS", c, size));
  c = d.PosAt(at + static_cast<int32_t>(marker.size()));
  EXPECT_TRUE(d.MatchBytesAt("TheEdge", c, 0));
  EXPECT_EQ(c.Offset, at + static_cast<int32_t>(marker.size()) - 7);

  c = d.PosAt(at + 1);
  EXPECT_EQ(d.FindBytes(marker, c, size), -1);
  EXPECT_EQ(c.Offset, size);

  // A search stopped from outside finds nothing; the flag is cleared on entry.
  d.AbortSearch();
  c = d.PosAt(0);
  EXPECT_EQ(d.FindBytes(marker, c, size), at);
}

// Forward byte searches against a plain scan of the same bytes: many matches
// of a small alphabet, in both stores, with and without case, from every kind
// of start and with stops that cut a match; the stream store's data reaches
// over two window edges and its searches run past the mebibyte stretches.
void ForwardByteSearchesAgreeWithAPlainScanOver(const std::string& alphabet) {
  const int32_t size = 2 * kW + 5000;
  TBytes bytes(static_cast<size_t>(size));
  uint32_t seed = 12345;
  auto rnd = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (auto& b : bytes) b = static_cast<uint8_t>(alphabet[rnd() % alphabet.size()]);
  auto fold = [](uint8_t b) { return (b >= 'a' && b <= 'z') ? static_cast<uint8_t>(b - 32) : b; };
  // Every start of S in the data, by a plain scan.
  auto plain = [&](const std::string& S, bool NoCase) {
    std::vector<int32_t> starts;
    const int32_t n = static_cast<int32_t>(S.size());
    for (int32_t x = 0; x + n <= size; ++x) {
      int32_t i = 0;
      while (i < n && (NoCase ? fold(bytes[size_t(x + i)]) : bytes[size_t(x + i)]) == uint8_t(S[size_t(i)])) ++i;
      if (i == n) starts.push_back(x);
    }
    return starts;
  };
  auto stream = StreamOf(bytes);
  TKVEditorDataStreamReader windowed(stream.get(), false, 0, size, 0);
  auto whole = TKVEditorDataBigBuffer::Create(bytes, 0);
  std::vector<std::string> needles = {"a",     "B",    "ab",  "aB.", "-A",   "ABAB", "BA.-A", "AAA-B", "ab.bA-aB",
                                      "K@",    "@k",   "`A",  "k[",  "{aK", "A\xC1", "\xE1k@", "kKaA`[{"};
  // Long needles taken from the data across the first window edge (both
  // sides of the length where the anchored compare gives way).
  for (int32_t n : {64, 65, 300})
    needles.emplace_back(bytes.begin() + (kW - 30), bytes.begin() + (kW - 30 + n));
  const std::vector<int32_t> froms = {0, 1, kW - 9, kW - 1, kW, 2 * kW - 3, size - 20};
  for (TKVEditorDataWindowed* d : {static_cast<TKVEditorDataWindowed*>(&windowed),
                                   static_cast<TKVEditorDataWindowed*>(whole.get())}) {
    for (const std::string& needle : needles)
      for (bool noCase : {false, true}) {
        std::string s = needle;
        if (noCase)
          for (char& c : s) c = static_cast<char>(fold(uint8_t(c)));
        const std::vector<int32_t> starts = plain(s, noCase);
        auto firstMatch = [&](int32_t From, int32_t Stop) {
          const auto it = std::lower_bound(starts.begin(), starts.end(), From);
          return it != starts.end() && *it + int32_t(s.size()) <= Stop ? *it : -1;
        };
        for (int32_t from : froms)
          for (int32_t stop : {size, from + 3, from + 40, kW + 2, std::min(size, 2 * kW + 1)}) {
            if (stop <= from) continue;
            // Every match up to the stop, one after the other.
            PosKVEdit c = d->PosAt(from);
            int32_t expected = firstMatch(from, stop);
            for (int round = 0; round < 40; ++round) {
              const int32_t at = noCase ? d->FindBytesNoCase(s, c, stop) : d->FindBytes(s, c, stop);
              ASSERT_EQ(at, expected) << needle << " " << noCase << " from " << from << " stop " << stop;
              if (at < 0) {
                EXPECT_EQ(c.Offset, std::min(stop, size));  // a stop past the data is clipped
                break;
              }
              ASSERT_EQ(c.Offset, at + static_cast<int32_t>(s.size()));
              c = d->PosAt(at + 1);
              expected = firstMatch(at + 1, stop);
            }
          }
      }
  }
}

// Over two alphabets: letters in both cases with punctuation, and letters
// beside the bytes that differ from them or from each other by the case bit
// alone (@ and `, [ and {, C1 and E1), which a search without case must tell
// apart.
TEST(StreamReader, ForwardByteSearchesAgreeWithAPlainScan) {
  for (const std::string& alphabet : {std::string("abAB.-"), std::string("aAkK@`[{\xC1\xE1")}) {
    SCOPED_TRACE(alphabet);
    ForwardByteSearchesAgreeWithAPlainScanOver(alphabet);
  }
}

// A caller that takes every match in turn, each search going on where the
// last match ended, against a plain scan: dense and sparse matches, with and
// without case, in both stores (the stream's data over two window edges and
// past a mebibyte stretch), with other searches now and then in between (of
// another needle, the other case, another stop, one byte further on) whose
// answers must not disturb the turn, nor the turn theirs.
TEST(StreamReader, SearchesGoingOnFromEachMatchEndAgreeWithAPlainScan) {
  const int32_t size = 2 * kW + 5000;
  TBytes bytes(static_cast<size_t>(size));
  uint32_t seed = 4242;
  auto rnd = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  // Dense patches of a few letters in long stretches of filler where a "y"
  // or a "z" is rare: matches come close together and far apart.
  for (int32_t i = 0; i < size; ++i) {
    const uint32_t r = rnd();
    bytes[size_t(i)] = uint8_t(i % 30000 < 700 ? "abAB-"[r % 5] : r % 100 == 0 ? "yz"[(r >> 8) % 2] : 'x');
  }
  auto fold = [](uint8_t b) { return (b >= 'a' && b <= 'z') ? static_cast<uint8_t>(b - 32) : b; };
  // Every start of each needle searched, by a plain scan.
  std::map<std::pair<std::string, bool>, std::vector<int32_t>> starts;
  auto firstMatch = [&](const std::string& S, bool NoCase, int32_t From, int32_t Stop) {
    const int32_t n = static_cast<int32_t>(S.size());
    const bool known = starts.count({S, NoCase}) != 0;
    std::vector<int32_t>& all = starts[{S, NoCase}];
    if (!known)
      for (int32_t x = 0; x + n <= size; ++x) {
        int32_t i = 0;
        while (i < n && (NoCase ? fold(bytes[size_t(x + i)]) : bytes[size_t(x + i)]) == uint8_t(S[size_t(i)])) ++i;
        if (i == n) all.push_back(x);
      }
    const auto it = std::lower_bound(all.begin(), all.end(), From);
    return it != all.end() && *it + n <= Stop ? *it : -1;
  };
  auto stream = StreamOf(bytes);
  TKVEditorDataStreamReader windowed(stream.get(), false, 0, size, 0);
  auto whole = TKVEditorDataBigBuffer::Create(bytes, 0);
  struct TTurn {
    std::string Needle;
    bool NoCase;
  };
  const TTurn turns[] = {{"ab", false}, {"AB", true}, {"aba", false}, {"B-A", true}, {"a", false}, {"zx", false}};
  for (TKVEditorDataWindowed* d : {static_cast<TKVEditorDataWindowed*>(&windowed),
                                   static_cast<TKVEditorDataWindowed*>(whole.get())}) {
    for (const TTurn& t : turns)
      for (int32_t stop : {size, kW + 7, size - 1}) {
        SCOPED_TRACE(t.Needle + (t.NoCase ? " nocase" : "") + " stop " + std::to_string(stop));
        auto find = [&](const std::string& S, bool NoCase, PosKVEdit& C, int32_t Stop) {
          return NoCase ? d->FindBytesNoCase(S, C, Stop) : d->FindBytes(S, C, Stop);
        };
        PosKVEdit c = d->PosAt(0);
        int32_t from = 0, matches = 0;
        for (;;) {
          const int32_t expected = firstMatch(t.Needle, t.NoCase, from, stop);
          const int32_t at = find(t.Needle, t.NoCase, c, stop);
          ASSERT_EQ(at, expected) << "from " << from << " after " << matches << " matches";
          if (at < 0) break;
          ASSERT_EQ(c.Offset, at + int32_t(t.Needle.size()));
          ++matches;
          from = c.Offset;
          if (rnd() % 16 == 0) {
            // Another search in between, from near the turn's place (a
            // stream window that moved far would be loaded again and
            // again); the turn then goes on.
            PosKVEdit o = d->PosAt(std::clamp(from + int32_t(rnd() % 8192) - 4096, 0, size));
            const int32_t oFrom = o.Offset;
            switch (rnd() % 4) {
              case 0:
                ASSERT_EQ(find("yz", false, o, size), firstMatch("yz", false, oFrom, size));
                break;
              case 1: {
                // From the turn's place. (Searched without case, a needle
                // is given in upper case.)
                std::string other = t.Needle;
                if (!t.NoCase)
                  for (char& ch : other) ch = char(fold(uint8_t(ch)));
                o = d->PosAt(from);
                ASSERT_EQ(find(other, !t.NoCase, o, stop), firstMatch(other, !t.NoCase, from, stop));
                break;
              }
              case 2:
                o = d->PosAt(from);
                ASSERT_EQ(find(t.Needle, t.NoCase, o, from + 5), firstMatch(t.Needle, t.NoCase, from, from + 5));
                break;
              default: {
                o = d->PosAt(from - int32_t(t.Needle.size()) + 1);
                const int32_t oStart = o.Offset;
                ASSERT_EQ(find(t.Needle, t.NoCase, o, stop), firstMatch(t.Needle, t.NoCase, oStart, stop));
                break;
              }
            }
          }
        }
        EXPECT_GT(matches, 0);
      }
  }
}

// Skipping characters of UTF-8 (ASCII runs taken whole) lands where as many
// single steps land: valid and broken sequences, a four-byte character, runs
// across the stream window's edge, counts that end inside a run.
TEST(StreamReader, Utf8SkipsLandWhereSingleStepsLand) {
  const int32_t size = kW + 3000;
  TBytes bytes(static_cast<size_t>(size));
  const std::vector<std::string> pieces = {"plain ascii ", "caf\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                           "\xC3", "\x80\x80", "x", "\xE2\x82"};
  uint32_t seed = 7;
  for (int32_t i = 0; i < size;) {
    seed = seed * 1103515245u + 12345u;
    for (char c : pieces[(seed >> 16) % pieces.size()])
      if (i < size) bytes[size_t(i++)] = static_cast<uint8_t>(c);
  }
  auto stream = StreamOf(bytes);
  TKVEditorDataStreamReader windowed(stream.get(), false, 0, size, encUtf8);
  auto whole = TKVEditorDataBigBuffer::Create(bytes, encUtf8);
  for (TKVEditorDataWindowed* d : {static_cast<TKVEditorDataWindowed*>(&windowed),
                                   static_cast<TKVEditorDataWindowed*>(whole.get())})
    for (int32_t from : {0, 5, kW - 40, size - 30})
      for (int32_t count : {1, 3, 11, 64, 5000}) {
        PosKVEdit stepped = d->PosAt(from);
        int32_t steps = 0;
        for (; steps < count && stepped.Offset < size; ++steps) d->NextChar(stepped);
        PosKVEdit skipped = d->PosAt(from);
        d->SkipChars(skipped, count);
        EXPECT_EQ(skipped.Offset, stepped.Offset) << from << " " << count;
        EXPECT_EQ(d->CountChars(from, stepped.Offset), steps) << from << " " << count;
      }
}

// A stretch in the middle of a file larger than the window, read from an
// owned file stream: UTF-8 text behind a mark, with a marker near its end.
TEST(StreamReader, AStretchOfAFileLargerThanTheWindow) {
  char path[] = "/tmp/vtq_stream_reader_XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::close(fd);
  std::string text;
  while (text.size() < static_cast<size_t>(kW) + 300000) text += "line \xC3\xA9\xE2\x82\xAC \xF0\x9F\x98\x80\n";
  const std::string marker = "END-MARKER";
  const std::string header = "HEADER--";
  {
    std::ofstream out(path, std::ios::binary);
    out << header << "\xEF\xBB\xBF" << text << marker << "TRAILER";
  }
  const int32_t size = static_cast<int32_t>(3 + text.size() + marker.size());
  {
    auto* stream = new TFileStream(Utf8ToUtf16(path), fmOpenRead | fmShareDenyWrite);
    TKVEditorDataStreamReader d(stream, true, static_cast<int32_t>(header.size()), size, 10);
    ASSERT_EQ(d.Encoding, 1);
    ASSERT_TRUE(d.HasBOM);
    ASSERT_EQ(d.Size, size - 3);
    auto reference = TKVEditorDataBigBuffer::Create(TBytes(text.begin(), text.end()), 1);

    PosKVEdit lo = reference->PosAt(kW - 500), hi = reference->PosAt(kW + 500);
    reference->AlignPos(lo, false);
    reference->AlignPos(hi, false);
    PosKVEdit c = d.PosAt(0);
    d.NextChar(c);  // the window at the start of the data
    EXPECT_TRUE(d.GetText(lo.Offset, hi.Offset) == reference->GetText(lo.Offset, hi.Offset));

    c = d.PosAt(0);
    EXPECT_EQ(d.FindBytes(marker, c, d.Size), static_cast<int32_t>(text.size()));
    EXPECT_EQ(d.GetText(d.Size - 3, d.Size), u"KER");  // nothing after the stretch is read
    TMemoryStream all;
    d.WriteToStream(all);
    EXPECT_EQ(all.DataString(), text + marker);
  }
  std::remove(path);
}

}  // namespace
}  // namespace vtq
