// Character reads of lazily loaded block stores: each thread keeps the file
// block it reads pinned between reads, and characters well inside a block are
// decoded straight from its bytes. These tests look for stale bytes after the
// blocks change and for characters cut by block ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "block_test_support.h"
#include "buffer/block_store.h"
#include "platform/utf.h"

namespace vtq {
namespace {

using testing_support::AllBytes;
using testing_support::StoreOfBlocks;
using testing_support::StreamOf;

// Text whose characters take one to four UTF-8 bytes; the odd period puts
// every kind of character across the block ends of a long run.
std::u16string MixedText(int32_t minBytes) {
  const std::u16string unit = u"ab\u00e9c\u4e2d\U0001F600d\u00df\u20ac\n";
  const int32_t unitBytes = static_cast<int32_t>(Utf16ToUtf8(unit).size());
  std::u16string t;
  for (int32_t n = 0; n < minBytes; n += unitBytes) t += unit;
  return t;
}

TBytes Utf8Bytes(const std::u16string& t) {
  const std::string s = Utf16ToUtf8(t);
  return TBytes(s.begin(), s.end());
}

std::unique_ptr<TKVEditorDataBuffered> LazyUtf8(const TBytes& bytes) {
  auto d = std::make_unique<TKVEditorDataBuffered>();
  d->LoadFromStream(StreamOf(bytes).release(), true, true, true, encUtf8);
  return d;
}

// Every unit NextChar gives from the start, with the offsets it stops at.
std::u16string ReadForward(TKVEditorDataBuffered& d, std::vector<int32_t>* stops = nullptr) {
  std::u16string out;
  PosKVEdit p = d.PosAt(0);
  while (p.Offset < d.Size) {
    out.push_back(d.NextChar(p));
    if (stops) stops->push_back(p.Offset);
  }
  return out;
}

std::u16string ReadBackward(TKVEditorDataBuffered& d, std::vector<int32_t>* stops = nullptr) {
  std::u16string out;
  PosKVEdit p = d.PosAt(d.Size);
  while (p.Offset > 0) {
    out.push_back(d.PrevChar(p));
    if (stops) stops->push_back(p.Offset);
  }
  std::reverse(out.begin(), out.end());
  return out;
}

// The offsets SkipChars (forward) or BackChars stops at, count characters at
// a time, from one end of the data to the other; each stop is also checked to
// be the store's own position of that offset.
std::vector<int32_t> StepStops(TKVEditorDataBuffered& d, int32_t count, bool forward) {
  std::vector<int32_t> stops;
  PosKVEdit p = d.PosAt(forward ? 0 : d.Size);
  while (forward ? p.Offset < d.Size : p.Offset > 0) {
    if (forward)
      d.SkipChars(p, count);
    else
      d.BackChars(p, count);
    stops.push_back(p.Offset);
    EXPECT_TRUE(d.IsValidPos(p)) << "at " << p.Offset;
  }
  return stops;
}

// A copy of the bytes in blocks of five: too short for the in-block decoding,
// so each character goes through the general reader.
std::unique_ptr<TKVEditorDataBuffered> SmallBlocks(const TBytes& bytes, EncodingId e) {
  std::vector<TBytes> pieces;
  for (size_t i = 0; i < bytes.size(); i += 5)
    pieces.emplace_back(bytes.begin() + i, bytes.begin() + std::min(bytes.size(), i + 5));
  return StoreOfBlocks(pieces, e);
}

TEST(BlockReadCache, CharactersAcrossBlockEndsReadAsInSmallBlocks) {
  const std::u16string text = MixedText(3 * MaxBlockSize + 100);
  const TBytes bytes = Utf8Bytes(text);
  auto lazy = LazyUtf8(bytes);
  ASSERT_GE(lazy->BlockCount(), 4);
  // Lead bytes just before the first block ends: the test text really cuts
  // characters at the ends.
  bool cut = false;
  for (TKVDataBuffer* b = lazy->First; b->Next; b = b->Next)
    cut = cut || (bytes[size_t(b->EndOffset())] & 0xC0) == 0x80;
  EXPECT_TRUE(cut);
  std::vector<int32_t> lazyStops, smallStops;
  EXPECT_EQ(ReadForward(*lazy, &lazyStops), text);
  EXPECT_EQ(ReadBackward(*lazy), text);
  auto small = SmallBlocks(bytes, encUtf8);
  ReadForward(*small, &smallStops);
  EXPECT_EQ(lazyStops, smallStops);
}

// Malformed and truncated sequences decode the same inside a block as in the
// general reader, in each encoding the in-block decoding takes.
TEST(BlockReadCache, MalformedBytesDecodeAsInTheGeneralReader) {
  TBytes bytes;
  const TBytes noise = testing_support::Bytes(
      {0xF0, 0x9F, 0x98, 'x', 0xC3, 0xE4, 0xB8, 0x80, 0x80, 0xBF, 0xF8, 0xF4, 0x90, 0x80, 0x80, 0xED, 0xA0, 0x80,
       0xFE, 0xFF, 0x00, 0xD8, 0x00, 0xDC, 0x3D, 0xD8});
  while (bytes.size() < size_t(MaxBlockSize) + 4000) bytes.insert(bytes.end(), noise.begin(), noise.end());
  bytes.resize(bytes.size() / 4 * 4);  // whole units in every encoding
  for (EncodingId e : {encUtf8, encUtf16le, encUtf16be, encUtf32le, encUtf32be, EncodingId(0)}) {
    SCOPED_TRACE(int(e));
    auto lazy = std::make_unique<TKVEditorDataBuffered>();
    lazy->LoadFromStream(StreamOf(bytes).release(), true, true, true, e);
    ASSERT_EQ(lazy->Encoding, e);
    auto small = SmallBlocks(bytes, e);
    std::vector<int32_t> lazyStops, smallStops;
    const std::u16string lazyText = ReadForward(*lazy, &lazyStops);
    const std::u16string smallText = ReadForward(*small, &smallStops);
    EXPECT_EQ(lazyStops, smallStops);
    ASSERT_EQ(lazyText.size(), smallText.size());
    const auto diff = std::mismatch(lazyText.begin(), lazyText.end(), smallText.begin());
    EXPECT_TRUE(diff.first == lazyText.end()) << "first difference at unit " << (diff.first - lazyText.begin());
    std::vector<int32_t> lazyBack, smallBack;
    EXPECT_TRUE(ReadBackward(*lazy, &lazyBack) == ReadBackward(*small, &smallBack));
    EXPECT_EQ(lazyBack, smallBack);
  }
}

// Skipping and backing over many characters at once steps inside the blocks
// and through their ends as single steps do in the general reader.
TEST(BlockReadCache, SkipsAndBacksStopAsInSmallBlocks) {
  TBytes noisy;
  const TBytes noise = testing_support::Bytes({0xF0, 0x9F, 0x98, 'x', 0xC3, 0xE4, 0xB8, 0x80, 0x80, 0xBF, 0xF8, 0xF4,
                                               0x90, 0x80, 0x80, 0xED, 0xA0, 0x80, 0xFE, 0xFF, 0x00, 0xD8, 0x00, 0xDC});
  while (noisy.size() < size_t(MaxBlockSize) + 4000) noisy.insert(noisy.end(), noise.begin(), noise.end());
  const TBytes mixed = Utf8Bytes(MixedText(2 * MaxBlockSize + 100));
  struct Input {
    const TBytes* Bytes;
    EncodingId Encoding;
  };
  for (const Input& in : {Input{&mixed, encUtf8}, Input{&noisy, encUtf8}, Input{&noisy, encUtf32le},
                          Input{&noisy, encUtf32be}}) {
    SCOPED_TRACE(int(in.Encoding));
    auto lazy = std::make_unique<TKVEditorDataBuffered>();
    lazy->LoadFromStream(StreamOf(*in.Bytes).release(), true, true, true, in.Encoding);
    ASSERT_GE(lazy->BlockCount(), 2);
    auto small = SmallBlocks(*in.Bytes, in.Encoding);
    for (int32_t count : {1, 3, 7, 1000, 70000}) {
      SCOPED_TRACE(count);
      EXPECT_EQ(StepStops(*lazy, count, true), StepStops(*small, count, true));
      EXPECT_EQ(StepStops(*lazy, count, false), StepStops(*small, count, false));
    }
  }
}

TEST(BlockReadCache, ReadsAfterEditsSeeTheNewBytes) {
  const std::u16string text = MixedText(2 * MaxBlockSize + 50);
  const TBytes bytes = Utf8Bytes(text);
  struct Edit {
    const char* name;
    int32_t at;  // document offset of the edit (at a character start)
    int32_t removed;
    std::u16string inserted;
  };
  // Offsets are rounded to character starts below.
  const Edit edits[] = {
      {"delete at the front of a file block", MaxBlockSize + 3, 40, u""},
      {"delete inside a file block", MaxBlockSize + 300, 25, u""},
      {"insert inside a file block", MaxBlockSize + 200, 0, u"XYZ\u00e9\U0001F601"},
      {"replace across a block end", MaxBlockSize - 20, 60, u"\u4e2d\u4e2d"},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.name);
    auto d = LazyUtf8(bytes);
    // Read into the block first, so that this thread holds its bytes.
    EXPECT_EQ(ReadForward(*d), text);
    PosKVEdit at = d->PosAt(e.at);
    d->AlignPos(at, true);
    const int32_t from = at.Offset;
    PosKVEdit stop = d->PosAt(std::min(from + e.removed, d->Size));
    d->AlignPos(stop, true);
    const std::u16string before = d->ReadText(d->PosAt(0), from);
    const std::u16string after = d->ReadText(stop, d->Size);
    if (stop.Offset > from) d->DeleteAt(at, stop.Offset);
    if (!e.inserted.empty()) {
      PosKVEdit ins = d->PosAt(from);
      d->InsertStringAt(ins, e.inserted);
    }
    EXPECT_BLOCKS_OK(*d);
    const std::u16string expected = before + e.inserted + after;
    EXPECT_EQ(ReadForward(*d), expected);
    EXPECT_EQ(ReadBackward(*d), expected);
  }
}

TEST(BlockReadCache, ReadsAfterAReloadSeeTheNewFile) {
  const std::u16string first = MixedText(2 * MaxBlockSize);
  std::u16string second = first;
  for (char16_t& c : second)
    if (c == u'a') c = u'Q';
  ASSERT_NE(first, second);
  auto d = LazyUtf8(Utf8Bytes(first));
  EXPECT_EQ(ReadForward(*d), first);
  // The same sizes, so that the new blocks may well reuse the old addresses.
  for (int round = 0; round < 3; ++round) {
    const std::u16string& t = round % 2 ? first : second;
    d->LoadFromStream(StreamOf(Utf8Bytes(t)).release(), true, true, true, encUtf8);
    EXPECT_EQ(ReadForward(*d), t) << round;
  }
  // A store dropped and another one made in its place.
  d.reset();
  auto e = LazyUtf8(Utf8Bytes(second));
  EXPECT_EQ(ReadForward(*e), second);
  EXPECT_EQ(AllBytes(*e), Utf8Bytes(second));
}

// Two stores read in turn on one thread, and one store read on several
// threads at once: every reader sees its own bytes.
TEST(BlockReadCache, InterleavedStoresAndThreads) {
  const std::u16string a = MixedText(MaxBlockSize + 500);
  std::u16string b = a;
  for (char16_t& c : b)
    if (c == u'b') c = u'R';
  auto da = LazyUtf8(Utf8Bytes(a));
  auto db = LazyUtf8(Utf8Bytes(b));
  PosKVEdit pa = da->PosAt(0), pb = db->PosAt(0);
  std::u16string ra, rb;
  while (pa.Offset < da->Size || pb.Offset < db->Size) {
    if (pa.Offset < da->Size) ra.push_back(da->NextChar(pa));
    if (pb.Offset < db->Size) rb.push_back(db->NextChar(pb));
  }
  EXPECT_EQ(ra, a);
  EXPECT_EQ(rb, b);

  std::vector<std::u16string> seen(3);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&, i] { seen[i] = ReadForward(i % 2 ? *da : *db); });
  for (auto& t : threads) t.join();
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], i % 2 ? a : b) << i;
}

}  // namespace
}  // namespace vtq
