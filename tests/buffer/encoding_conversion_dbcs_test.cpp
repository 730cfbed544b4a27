/*
 * Checks the conversion of a whole buffer from UTF-16 into multi-byte code pages. A text is laid
 * out as UTF-16LE bytes, loaded as encoding 6 and converted in place; then the bytes and the
 * blocks are examined, and for the short texts also the encoding id and the ConversionLost flag.
 */
#include <gtest/gtest.h>

#include "buffer/block_store.h"
#include "buffer/block_test_support.h"
#include "buffer/encoding_conversion.h"
#include "text/codepages.h"
#include "text/dbcs.h"

namespace vtq {
namespace {

using namespace testing_support;

// UTF-16LE bytes of a text.
TBytes Utf16(const std::u16string& s) {
  TBytes b;
  // The low byte goes first: U+4E00 becomes 00 4E.
  for (char16_t c : s) {
    b.push_back(static_cast<uint8_t>(c & 0xFF));
    b.push_back(static_cast<uint8_t>(c >> 8));
  }
  return b;
}

// Whole-buffer conversion writes each unit through the code-page tables.
TEST(EncodingConversionMultiByte, ConvertsIntoTheCodePages) {
  // One text can mix widths: in page 100, A takes one byte, U+3042 two (82 A0) and U+FF71 one
  // again. A character that the page lacks is written as 3F, "?", and only the lost flag tells it
  // from a real question mark, as in the first row for 106.
  struct Case {
    EncodingId to;
    std::u16string text;
    TBytes bytes;
    bool lost;
  } cases[] = {
      {100, u"A\u3042\uFF71\u20AC", Bytes({0x41, 0x82, 0xA0, 0xB1, 0x80}), false},
      {195, u"\u00A9\u3042", Bytes({0xFD, 0x82, 0xA0}), false},
      {101, u"\uAC00\u20AC", Bytes({0xB0, 0xA1, 0x80}), false},
      {102, u"\u4E00", Bytes({0xD2, 0xBB}), false},
      {103, u"\u4E00\u2026", Bytes({0xA4, 0x40, 0xFF}), false},
      {191, u"\uF880", Bytes({0x81}), false},
      {104, u"\uFF71\u3000", Bytes({0x8E, 0xB1, 0xA1, 0xA1}), false},
      {105, u"\u4E02~", Bytes({0x8F, 0xB0, 0xA1, 0x7E}), false},
      {106, u"\uAC00?", Bytes({0xB0, 0xA1, 0x3F}), false},
      {107, u"\u2225\u2016", Bytes({0xA1, 0xAC, 0x3F}), true},
      {108, u"\u4E00\u4E42\u4E28", Bytes({0xC4, 0xA1, 0x8E, 0xA2, 0xA1, 0xA1, 0x8E, 0xAE, 0xA1, 0xA1}), false},
      {190, u"\u00FC\u554A", Bytes({0x80, 0xB0, 0xA1}), false},
      {196, u"\u20A9\u2013", Bytes({0x81, 0xA1, 0xA9}), false},
      {106, u"\u0E01", Bytes({0x3F}), true},
  };
  for (const Case& c : cases) {
    const TBytes source = Utf16(c.text);
    auto d = TKVEditorDataBuffered::CreateFromBytes(source, 0, static_cast<int32_t>(source.size()), 6);
    ConversionLost = false;
    d->ConvertEncoding(6, c.to);
    EXPECT_EQ(AllBytes(*d), c.bytes) << int(c.to);
    EXPECT_EQ(d->Encoding, c.to) << int(c.to);
    EXPECT_EQ(ConversionLost, c.lost) << int(c.to);
    EXPECT_BLOCKS_OK(*d);
  }
  ConversionLost = false;
}

// Enough text to fill several blocks: every character arrives whole.
TEST(EncodingConversionMultiByte, LongTextsCrossBlocksWhole) {
  std::u16string text;
  // Each group of three takes 1 + 4 + 4 = 9 bytes, so characters start at shifting offsets. The
  // 50000 characters become 149999 bytes, more than the 100000 of the source.
  for (int i = 0; i < 50000; ++i) text += i % 3 ? u"\u4E42" : u"a";
  const TBytes source = Utf16(text);
  auto d = TKVEditorDataBuffered::CreateFromBytes(source, 0, static_cast<int32_t>(source.size()), 6);
  d->ConvertEncoding(6, 108);
  const TBytes out = AllBytes(*d);
  TBytes want;
  for (char16_t c : text) {
    uint8_t b[MultiByteMaxBytes];
    // The encoder fills b and returns the length; both are done before insert copies, since
    // arguments are evaluated before the call.
    want.insert(want.end(), b, b + UnicodeToMultiByte(108, c, b));
  }
  EXPECT_EQ(out, want);
  EXPECT_EQ(EncoderRoom(108), MultiByteMaxBytes);
  EXPECT_BLOCKS_OK(*d);
}

}  // namespace
}  // namespace vtq
