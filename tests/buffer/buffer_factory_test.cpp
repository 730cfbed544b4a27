/*
 * Checks the ways a block store is made from something else: raw bytes, UTF-16 and ANSI strings,
 * ranges of other buffers, and global memory blocks in the private clipboard layout or as plain
 * bytes. Each case builds a store and compares its encoding, bytes or text with fixed values. The
 * clipboard cases also feed in malformed blocks, which must give no store, and a round trip ties
 * the reader to GetGlobalMemory.
 */
#include <gtest/gtest.h>

#include "buffer/block_store.h"
#include "buffer/block_test_support.h"
#include "buffer/unicode_string_data.h"
#include "text/codepages.h"

namespace vtq {
namespace {

using namespace testing_support;

// Under encoding 10 a mark is removed and decides the encoding. Under encoding 0 the same bytes
// stay as data, mark included.
TEST(BufferFactory, BytesTakeTheirEncodingFromAByteOrderMark) {
  struct Case {
    TBytes bytes;
    EncodingId given, encoding;
    bool bom;
    TBytes data;
  };
  const Case cases[] = {
      {Bytes({0xEF, 0xBB, 0xBF, 0x41}), 10, 1, true, Bytes({0x41})},
      {Bytes({0xEF, 0xBB, 0xBF, 0x41}), 0, 0, false, Bytes({0xEF, 0xBB, 0xBF, 0x41})},
      {Bytes({0xFE, 0xFF, 0x00, 0x41}), 10, 7, true, Bytes({0x00, 0x41})},
      {Bytes({0x41, 0x42}), 10, 10, false, Bytes({0x41, 0x42})},
  };
  for (const Case& c : cases) {
    auto d = TKVEditorDataBuffered::CreateFromBytes(c.bytes, 0, static_cast<int32_t>(c.bytes.size()), c.given);
    EXPECT_EQ(d->Encoding, c.encoding);
    EXPECT_EQ(d->HasBOM, c.bom);
    EXPECT_EQ(AllBytes(*d), c.data);
    EXPECT_FALSE(d->Modified);
    EXPECT_BLOCKS_OK(*d);
  }
}

// Positions count from 1 and the end is exclusive, so 1 to 40001 is the whole string. Its 80000
// bytes split into 65536 and 14464, with no spare capacity in either block. An empty range still
// yields one empty block, but an empty string yields none.
TEST(BufferFactory, StringsAreCutIntoExactBlocks) {
  const std::u16string s(40000, u'x');
  auto d = TKVEditorDataBuffered::CreateFromSubString(s, 1, 40001, 6);
  EXPECT_EQ(BlockLengths(*d), (std::vector<int32_t>{65536, 14464}));
  EXPECT_EQ(d->First->Capacity.load(), 65536);
  EXPECT_EQ(d->Last->Capacity.load(), 14464);
  EXPECT_EQ(d->Size, 80000);
  EXPECT_EQ(d->GetText(79998, 80000), u"x");
  auto none = TKVEditorDataBuffered::CreateFromSubString(u"abc", 2, 2, 6);
  EXPECT_EQ(none->Size, 0);
  EXPECT_EQ(none->BlockCount(), 1);
  auto empty = TKVEditorDataBuffered::CreateFromString(u"", 1);
  EXPECT_EQ(empty->BlockCount(), 0);
  EXPECT_EQ(empty->Encoding, 1);
  auto part = TKVEditorDataBuffered::CreateFromSubString(u"abcd", 2, 4, 1);
  EXPECT_EQ(AllBytes(*part), BytesOf("bc"));
  auto ansi = TKVEditorDataBuffered::CreateFromAnsiString("\xEF\xBB\xBFz", 1);
  EXPECT_EQ(ansi->Size, 4);  // no mark detection
}

TEST(BufferFactory, StringsAreEncodedIntoTheTarget) {
  struct Case {
    std::u16string text;
    EncodingId e;
    TBytes bytes;
    bool lost;
  };
  const Case cases[] = {
      {u"\u00E9", 1, Bytes({0xC3, 0xA9}), false},
      {u"\u20AC", 10, Bytes({0x80}), false},
      {u"\u20AC", 18, Bytes({0x3F}), true},
      {u"A\u20AC", 7, Bytes({0, 0x41, 0x20, 0xAC}), false},
      {u"\u00E9", 5, Bytes({0, 0, 0, 0xE9}), false},
      {u"\u00E9", 140, BytesOf("\\u00E9"), false},
  };
  for (const Case& c : cases) {
    // The flag is global, so it is reset before each conversion, and again after the loop to leave
    // nothing behind for other tests. Encoding 18 has no euro sign, which becomes a question mark
    // and sets it.
    ConversionLost = false;
    auto d = TKVEditorDataBuffered::CreateFromString(c.text, c.e);
    EXPECT_EQ(AllBytes(*d), c.bytes) << int(c.e);
    EXPECT_EQ(ConversionLost, c.lost) << int(c.e);
    EXPECT_EQ(d->Encoding, c.e);
    if (c.e < 140) {
      EXPECT_EQ(d->GetAllText(), c.lost ? u"?" : c.text);
    }
  }
  ConversionLost = false;
}

TEST(BufferFactory, ConvertedRangesOfOtherBuffers) {
  TKVEditorDataUnicodeString s(u"h\u00E9llo w\u00F6rld");
  // The offsets are bytes of the UTF-16 source: 2 skips the h, and 10 is the end of the fifth
  // character.
  auto d = TKVEditorDataBuffered::CreateFromDataOffsets(s, 2, 10, 1);
  EXPECT_EQ(d->GetAllText(), u"\u00E9llo");
  auto back = TKVEditorDataBuffered::CreateFromData(*d, 7);
  EXPECT_EQ(AllBytes(*back), Bytes({0, 0xE9, 0, 'l', 0, 'l', 0, 'o'}));
  // A long text spans several blocks of the new store.
  const std::u16string big(70000, u'\u00E9');
  TKVEditorDataUnicodeString bs(big);
  auto b = TKVEditorDataBuffered::CreateFromData(bs, 1);
  EXPECT_EQ(b->Size, 140000);
  EXPECT_BLOCKS_OK(*b);
  EXPECT_EQ(b->GetAllText(), big);
}

// The first byte gives the layout: 1 is followed by the encoding alone, 3 adds two flags, and 5
// adds two more bytes that are skipped. A header without data, an unknown first byte or encoding 2
// gives no store. An odd last byte of UTF-16 is dropped.
TEST(BufferFactory, PrivateClipboardBlocksAreReadBack) {
  struct Case {
    TBytes block;
    bool ok;
    std::u16string text;
    uint8_t f1, f2;
  };
  const Case cases[] = {
      {Bytes({3, 6, 1, 0, 0x41, 0, 0x42, 0}), true, u"AB", 1, 0},
      {Bytes({1, 6, 0x41, 0}), true, u"A", 0, 0},
      {Bytes({3, 6, 1, 0}), false, u"", 1, 0},
      {Bytes({0, 6, 0x41}), false, u"", 0, 0},
      {Bytes({3, 2, 0, 0, 0x41}), false, u"", 0, 0},
      {Bytes({5, 1, 0, 0}), false, u"", 0, 0},
      {Bytes({3, 6, 0, 0, 0x41, 0, 0x42}), true, u"A", 0, 0},
      {Bytes({5, 1, 4, 5, 6, 7, 0x7A}), true, u"z", 4, 5},
      {TBytes(), false, u"", 0, 0},
  };
  for (const Case& c : cases) {
    TGlobalMemory m(GMEM_MOVEABLE | GMEM_DDESHARE, c.block.size());
    if (!c.block.empty()) std::copy(c.block.begin(), c.block.end(), m.Lock());
    m.Unlock();
    // Starting at 99 shows that both flags are written even when no store is returned. A block
    // with a full header but no data still reports its flag 1.
    uint8_t f1 = 99, f2 = 99;
    auto d = EditorDataFromGlobalMemory(&m, f1, f2);
    EXPECT_EQ(d != nullptr, c.ok);
    EXPECT_EQ(f1, c.f1);
    EXPECT_EQ(f2, c.f2);
    EXPECT_EQ(m.LockCount(), 0);
    if (d) {
      EXPECT_EQ(d->GetAllText(), c.text);
      EXPECT_BLOCKS_OK(*d);
    }
  }
}

// SameData covers the encoding as well as the bytes, so both survive the trip. In a raw block the
// size counts, not a terminator: the zero in the middle is kept as data, and a block of size 0
// gives null.
TEST(BufferFactory, ClipboardRoundTripAndRawBlocks) {
  auto d = TKVEditorDataBuffered::CreateFromString(u"r\u00E9sum\u00E9", 1);
  TGlobalMemoryHandle m = d->GetGlobalMemory(1, 2, 3);
  uint8_t f1 = 0, f2 = 0;
  auto back = EditorDataFromGlobalMemory(m.get(), f1, f2);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->SameData(*d));
  EXPECT_EQ(f1, 2);
  EXPECT_EQ(f2, 3);
  TGlobalMemory raw(0, 3);
  std::copy_n("a\0b", 3, raw.Lock());
  raw.Unlock();
  auto r = EditorDataFromRawGlobalMemory(&raw, 1);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Size, 3);
  TGlobalMemory none(0, 0);
  EXPECT_EQ(EditorDataFromRawGlobalMemory(&none, 1), nullptr);
}

}  // namespace
}  // namespace vtq
