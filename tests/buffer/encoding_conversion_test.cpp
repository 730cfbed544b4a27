/*
 * Runs ConvertEncoding over block stores and checks the resulting bytes, the encoding label, the
 * listener calls and the block structure, then drives the unit encoder on its own. A store is
 * built from bytes or from a string, converted between two encoding numbers, and read back through
 * AllBytes, GetAllText or ReadAnsiText. The encoders report a character the target cannot hold
 * through the shared flag ConversionLost, which stays set until someone clears it. Tests that
 * raise it therefore put it back to false, so that the next test starts from a known state.
 */
#include <gtest/gtest.h>

#include "buffer/block_store.h"
#include "buffer/block_test_support.h"
#include "buffer/encoding_conversion.h"
#include "recording_listener.h"
#include "text/codepages.h"
#include "text/html_entities.h"
#include "text/iscii.h"
#include "text/vietnamese.h"

namespace vtq {
namespace {

using namespace testing_support;

// The loop tries all 256 ids and adds each answer as 0 or 1. The totals fit together: 118 buffer
// encodings and 8 stateful ones make the 126 known ones. Trading one id for another would leave
// the totals alone, so ids 16, 99 and 130 are also checked singly.
TEST(EncodingConversion, TheSetsHaveTheirSizes) {
  int oneByte = 0, buffer = 0, stateful = 0, known = 0;
  for (int e = 0; e < 256; ++e) {
    oneByte += IsOneByteEncoding(static_cast<EncodingId>(e));
    buffer += IsBufferEncoding(static_cast<EncodingId>(e));
    stateful += IsStatefulEncoding(static_cast<EncodingId>(e));
    known += IsKnownEncoding(static_cast<EncodingId>(e));
  }
  EXPECT_EQ(oneByte, 80);
  EXPECT_EQ(buffer, 118);
  EXPECT_EQ(stateful, 8);
  EXPECT_EQ(known, 126);
  EXPECT_FALSE(IsOneByteEncoding(16));
  EXPECT_TRUE(IsOneByteEncoding(99));
  EXPECT_FALSE(IsKnownEncoding(130));
}

struct ConvertCase {
  const char* name;
  TBytes bytes;
  EncodingId from, to;
  TBytes result;
};

TEST(EncodingConversion, ConvertsInPlace) {
  // Units are written low byte first for encoding 6, so 0x10, 0x27 is U+2710, decimal 10000; the
  // entity target falls back to that number where it has no name. The pair D83D DE00 is U+1F600
  // and must become one four-byte UTF-8 sequence, not two of three bytes. In the win1252 row E2 82
  // AC is the euro sign and shrinks to 0x80, which leaves three bytes of five.
  const ConvertCase cases[] = {
      {"utf16 swap", Bytes({0x41, 0, 0xAC, 0x20}), 6, 7, Bytes({0, 0x41, 0x20, 0xAC})},
      {"utf16 swap back", Bytes({0, 0x41, 0x20, 0xAC}), 7, 6, Bytes({0x41, 0, 0xAC, 0x20})},
      {"utf32 reverse", Bytes({1, 2, 3, 4, 5, 6, 7, 8}), 4, 5, Bytes({4, 3, 2, 1, 8, 7, 6, 5})},
      {"utf8 to utf16", Bytes({0x41, 0x42}), 1, 6, Bytes({0x41, 0, 0x42, 0})},
      {"utf8 to win1252 in place", Bytes({0x41, 0x42, 0xE2, 0x82, 0xAC}), 1, 10, Bytes({0x41, 0x42, 0x80})},
      {"FFFF disappears", Bytes({0x41, 0, 0xFF, 0xFF, 0x42, 0}), 6, 1, Bytes({0x41, 0x42})},
      {"a surrogate pair as one code point", Bytes({0x3D, 0xD8, 0x00, 0xDE}), 6, 1, Bytes({0xF0, 0x9F, 0x98, 0x80})},
      {"decimal references", Bytes({0x10, 0x27, 0xE9, 0, 0x41, 0}), 6, 142, BytesOf("&#10000;&#233;A")},
      {"hexadecimal references", Bytes({0xE9, 0, 0xAC, 0x20}), 6, 141, BytesOf("&#xE9;&#x20AC;")},
      {"backslash-u", Bytes({0xE9, 0}), 6, 140, BytesOf("\\u00E9")},
      {"entities", Bytes({0xE9, 0, 0x10, 0x27}), 6, 143, BytesOf("&eacute;&#10000;")},
      {"one byte to one byte", Bytes({0x80, 0x41}), 10, 9, Bytes({0x88, 0x41})},
      {"latin-1 to win1252", Bytes({0xE9}), 18, 10, Bytes({0xE9})},
      {"win1252 to utf32be", Bytes({0x80}), 10, 5, Bytes({0, 0, 0x20, 0xAC})},
      {"nothing written in place", Bytes({0xFF, 0xFF, 0xFF, 0xFF}), 6, 10, TBytes()},
      {"nothing written anew", Bytes({0xFF, 0xFF}), 6, 1, TBytes()},
  };
  for (const ConvertCase& c : cases) {
    // The store starts with label 0, so the source encoding comes from the first argument of
    // ConvertEncoding and not from the store's own label.
    auto d = TKVEditorDataBuffered::CreateFromBytes(c.bytes, 0, static_cast<int32_t>(c.bytes.size()), 0);
    d->ConvertEncoding(c.from, c.to);
    EXPECT_EQ(AllBytes(*d), c.result) << c.name;
    EXPECT_EQ(d->Encoding, c.to) << c.name;
    EXPECT_BLOCKS_OK(*d);
  }
}

// From 150 to 192 the bytes A4 41 stay as they are and just the label changes. An empty store has
// nothing to convert either, yet it takes the new label and still tells its listener both to stop
// threads and to reload.
TEST(EncodingConversion, LabelsOnlyWhereNoByteChanges) {
  auto indic = TKVEditorDataBuffered::CreateFromBytes(Bytes({0xA4, 0x41}), 0, 2, 0);
  indic->ConvertEncoding(150, 192);
  EXPECT_EQ(indic->Encoding, 192);
  EXPECT_EQ(AllBytes(*indic), Bytes({0xA4, 0x41}));
  TKVEditorDataBuffered empty;
  RecordingListener l;
  empty.Listener = &l;
  empty.ConvertEncoding(6, 1);
  EXPECT_EQ(empty.Encoding, 1);
  EXPECT_EQ(l.calls, (std::vector<std::string>{"TerminateThreads", "Loaded"}));
  // The listener was declared after the store and is destroyed before it, so the pointer is
  // cleared while both still exist.
  empty.Listener = nullptr;
}

// Threads have to stop before the bytes under them change, and the reload must come when the new
// text is complete, so the order of the two calls matters. A Modified flag set beforehand survives
// the conversion.
TEST(EncodingConversion, TheListenerStopsThreadsFirstAndReloadsLast) {
  auto d = TKVEditorDataBuffered::CreateFromString(u"ab", 6);
  RecordingListener l;
  d->Listener = &l;
  d->Modified = true;
  d->ConvertEncoding(6, 1);
  EXPECT_EQ(l.calls, (std::vector<std::string>{"TerminateThreads", "Loaded"}));
  EXPECT_TRUE(d->Modified);
  d->Listener = nullptr;
}

TEST(EncodingConversion, LostCharactersBecomeQuestionMarks) {
  ConversionLost = false;
  auto d = TKVEditorDataBuffered::CreateFromString(u"a\u4E00b", 6);
  d->ConvertEncoding(6, 10);
  EXPECT_EQ(AllBytes(*d), BytesOf("a?b"));
  EXPECT_TRUE(ConversionLost);
  // Cleared between the two conversions; otherwise the second EXPECT_TRUE would pass on the flag
  // left by the first.
  ConversionLost = false;
  auto one = TKVEditorDataBuffered::CreateFromBytes(Bytes({0x80, 0x41}), 0, 2, 0);
  one->ConvertEncoding(10, 18);  // no euro sign in ISO-8859-1
  EXPECT_EQ(AllBytes(*one), Bytes({0x3F, 0x41}));
  EXPECT_TRUE(ConversionLost);
  ConversionLost = false;
}

TEST(EncodingConversion, LargeTextsConvertAcrossBlocks) {
  // Two-byte UTF-8 letters over several blocks, in both directions; the
  // in-place path and the new-chain path each meet block ends.
  const std::u16string text = std::u16string(50000, u'\u00E9') + u"end" + std::u16string(30000, u'z');
  auto d = TKVEditorDataBuffered::CreateFromString(text, 1);
  d->ConvertEncoding(1, 6);
  EXPECT_EQ(d->GetAllText(), text);
  EXPECT_BLOCKS_OK(*d);
  d->ConvertEncoding(6, 1);
  EXPECT_EQ(d->GetAllText(), text);
  EXPECT_BLOCKS_OK(*d);
  d->ConvertEncoding(1, 10);
  // One byte per character now: 50000 + 3 + 30000 = 80003. The same text took 130003 bytes in
  // UTF-8 and 160006 in UTF-16.
  EXPECT_EQ(d->Size, 80003);
  EXPECT_EQ(d->GetAllText(), text);
  EXPECT_BLOCKS_OK(*d);
}

// The 140000 source bytes hold 70000 letters. Encoding 28 gets one question mark for each, hence
// 70000 bytes, while UTF-16 needs two bytes for each and ends at the size it began with. After the
// first conversion no block may keep a file offset, since the file still holds the old bytes; -1
// marks a block without one.
TEST(EncodingConversion, LazyFileTextsConvert) {
  TBytes bytes;
  for (int i = 0; i < 70000; ++i) bytes.insert(bytes.end(), {0xC3, 0xA9});
  auto d = LazyStore(bytes);
  d->SetEncoding(1);
  d->ConvertEncoding(1, 28);  // ISO-8859-11 has no é: all lost
  EXPECT_EQ(d->Size, 70000);
  EXPECT_BLOCKS_OK(*d);
  for (TKVDataBuffer* b = d->First; b; b = b->Next) EXPECT_EQ(b->FileOffset.load(), -1);
  auto e = LazyStore(bytes);
  e->SetEncoding(1);
  e->ConvertEncoding(1, 7);
  EXPECT_EQ(e->Size, 140000);
  EXPECT_EQ(e->GetText(0, 4), u"\u00E9\u00E9");
  EXPECT_BLOCKS_OK(*e);
  ConversionLost = false;
}

// The refusal has to come before anything is touched: after both exceptions the five bytes and the
// label 0 are still in place.
TEST(EncodingConversion, StatefulTargetsAndTargetsWithoutEncoderAreRefused) {
  auto d = TKVEditorDataBuffered::CreateFromBytes(BytesOf("+AOk-"), 0, 5, 0);
  EXPECT_THROW(d->ConvertEncoding(0, 216), EKVEditorDataError);
  EXPECT_THROW(d->ConvertEncoding(0, 200), EKVEditorDataError);
  EXPECT_EQ(AllBytes(*d), BytesOf("+AOk-"));
  EXPECT_EQ(d->Encoding, 0);
}

TEST(EncodingConversion, TheAddakDoublesTheFollowingConsonant) {
  // Only the structure of the rule here: the consonant's own byte comes from
  // the script tables; ASCII stands in for it.
  TUnitEncoderState st;
  uint8_t out[8];
  // The sign is held back in the state and yields no bytes until the next unit arrives, so the
  // same state object must be passed to both calls.
  EXPECT_EQ(EncodeUnit(152, 0x0A71, out, st), 0);
  ASSERT_EQ(EncodeUnit(152, u'k', out, st), 3);
  EXPECT_EQ(TBytes(out, out + 3), Bytes({'k', 0xE8, 'k'}));
  EXPECT_EQ(EncodeUnit(152, 0x0A71, out, st), 0);
  ConversionLost = false;
  // A sign still held at the end of the text has no consonant to double. Finishing the text turns
  // it into one question mark and reports a loss; without this call it would vanish silently.
  EXPECT_EQ(FinishUnitEncoding(152, out, st), 1);
  EXPECT_EQ(out[0], '?');
  EXPECT_TRUE(ConversionLost);
  ConversionLost = false;
}

TEST(EncodingConversion, IndicTargets) {
  const uint8_t ka = UnicodeToIscii(0x0A15);
  struct Case {
    std::u16string text;
    EncodingId to;
    TBytes bytes;
  };
  // One unit can grow into two bytes here, as U+0950 does with A1 E9, or two units into three, as
  // the doubled consonant does. The last row ends with the sign still pending and so shows that a
  // conversion finishes the encoder's state.
  const Case cases[] = {
      {u"\u0A71\u0A15", 152, Bytes({ka, 0xE8, ka})},
      {u"\u0950a", 150, Bytes({0xA1, 0xE9, 'a'})},
      {u"\u0AD0", 153, Bytes({0xA1, 0xE9})},
      {u"\u0A5C", 152, Bytes({0xBF, 0xE9})},
      {u"\u0A71", 152, Bytes({'?'})},
  };
  for (const Case& c : cases) {
    auto d = TKVEditorDataBuffered::CreateFromString(c.text, 6);
    d->ConvertEncoding(6, c.to);
    EXPECT_EQ(AllBytes(*d), c.bytes);
    // Building the store directly in the target encoding must give the same bytes as converting it
    // afterwards.
    auto e = TKVEditorDataBuffered::CreateFromString(c.text, c.to);
    EXPECT_EQ(AllBytes(*e), c.bytes);
  }
  ConversionLost = false;
}

TEST(EncodingConversion, VietnameseTargetsDoNotDependOnBlockEnds) {
  // A long text whose letters need marks, so that block ends fall between the
  // bytes of one letter's spelling and the mnemonic encoder's state matters.
  std::u16string text;
  const std::u16string word = u"Vi\u1EC7t Nam \u0111\u1EB9p. ";
  while (text.size() < 70000) text += word;
  for (EncodingId to : {EncodingId(160), EncodingId(161)}) {
    auto d = TKVEditorDataBuffered::CreateFromString(text, 1);
    d->ConvertEncoding(1, to);
    // The whole-string converters see no block ends, which makes them the reference for the
    // blockwise result. The word has 14 units, so the text is 5000 copies long.
    const std::string expected = to == 160 ? UnicodeToVniString(text) : UnicodeToViqrString(text);
    EXPECT_EQ(d->ReadAnsiText(d->PosAt(0), d->Size, 0), expected) << int(to);
    // With a single block the test would prove nothing about block ends.
    EXPECT_GT(d->BlockCount(), 1);
    EXPECT_BLOCKS_OK(*d);
  }
}

TEST(EncodingConversion, EncoderRoomCoversTheLongestForm) {
  // Every unit of every target fits into the room the table keeps.
  for (int e = 0; e < 256; ++e) {
    const EncodingId id = static_cast<EncodingId>(e);
    const int32_t room = EncoderRoom(id);
    // A room of 0 marks an id that is skipped here.
    if (room == 0) continue;
    // Steps of 7 sample 9363 of the 65536 units. Each gets a fresh state, so a mark held back by
    // one unit cannot lengthen the output of the next.
    for (uint32_t u = 0; u < 0x10000; u += 7) {
      TUnitEncoderState st;
      uint8_t out[16];
      EXPECT_LE(EncodeUnit(id, static_cast<char16_t>(u), out, st), room) << e << " " << u;
    }
  }
  ConversionLost = false;
}

}  // namespace
}  // namespace vtq
