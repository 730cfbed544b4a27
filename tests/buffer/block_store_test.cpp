/*
 * Exercises a byte store that keeps its data as a linked list of blocks and is edited through
 * cursors holding an absolute offset, a block and an offset in that block. Most cases lay blocks
 * out by hand or read them lazily from a stream, run one operation, then compare the bytes, the
 * block layout and the cursor with values worked out separately. CheckBlocks verifies the
 * structure after many of the edits. Later cases cover encoded output, listener events, loading,
 * and threads attached to a store, which are told the size change of an edit and are ended by
 * ClearData.
 */
#include <gtest/gtest.h>

#include <functional>

#include <atomic>
#include <mutex>
#include <thread>

#include "buffer/block_store.h"
#include "buffer/block_test_support.h"
#include "buffer/edit_data_threads.h"
#include "buffer/unicode_string_data.h"
#include "platform/utf.h"
#include "recording_listener.h"

namespace vtq {
namespace {

using namespace testing_support;

// Both neighbours already hold 65536 bytes, so the byte gets a block of its own. The cursor ends
// behind it at 65537, which is also the start of the last block. Of the two ways to name that
// place, the store must pick the following block at offset 0, not the end of the new one.
TEST(BlockStore, InsertingOneByteBetweenTwoFullBlocksMakesANewBlock) {
  auto d = StoreOfBlocks({PatternBytes(65536), PatternBytes(65536, 1)}, 0);
  PosKVEdit p = d->PosAt(65536);
  d->InsertBytesAt(p, Bytes({0xAB}), 0, 1);
  EXPECT_EQ(BlockLengths(*d), (std::vector<int32_t>{65536, 1, 65536}));
  EXPECT_EQ(p.Offset, 65537);
  EXPECT_EQ(p.Block, d->Last);
  EXPECT_EQ(p.BlockOffset, 0);
  EXPECT_BLOCKS_OK(*d);
}

// The insertion covers offsets 65536 to 165535, so the cursor must end at 165536 = 65536 + 100000.
// How the bytes are spread over blocks is left open: the test asks for the right content, a valid
// cursor and no block above MaxBlockSize.
TEST(BlockStore, ALongInsertAtAFullBlockContinuesInItsSuccessor) {
  auto d = StoreOfBlocks({PatternBytes(65536), PatternBytes(1000, 1)}, 0);
  TBytes expected = AllBytes(*d);
  const TBytes ins = PatternBytes(100000, 2);
  PosKVEdit p = d->PosAt(65536);
  d->InsertBytesAt(p, ins, 0, 100000);
  expected.insert(expected.begin() + 65536, ins.begin(), ins.end());
  EXPECT_EQ(AllBytes(*d), expected);
  EXPECT_EQ(p.Offset, 165536);
  EXPECT_TRUE(d->IsValidPos(p));
  EXPECT_BLOCKS_OK(*d);
  for (int32_t len : BlockLengths(*d)) EXPECT_LE(len, MaxBlockSize);
}

// A cursor on an edge between blocks belongs to the start of the later block. At the end of the
// data there is no later block, so it stays behind the last byte of the last one, and in an empty
// store it has no block and offset 0. Deleting 900 to 1100 leaves blocks of 900 and 400 bytes, and
// offset 900 is then block 1 at 0.
TEST(BlockStore, DeletingKeepsTheCursorCanonical) {
  struct Case {
    const char* name;
    int32_t from, to;
    std::vector<int32_t> lengths;
    int block;  // index of the cursor's block, -1 for none
    int32_t blockOffset;
  };
  const Case cases[] = {
      {"rest of a block", 100, 1000, {100, 500}, 1, 0},
      {"inside a block", 10, 20, {990, 500}, 0, 10},
      {"across the boundary", 900, 1100, {900, 400}, 1, 0},
      {"the first block whole", 0, 1000, {500}, 0, 0},
      {"to the end", 700, 1500, {700}, 0, 700},
      {"everything", 0, 1500, {}, -1, 0},
  };
  for (const Case& c : cases) {
    auto d = StoreOfBlocks({PatternBytes(1000), PatternBytes(500, 1)}, 0);
    TBytes expected = AllBytes(*d);
    expected.erase(expected.begin() + c.from, expected.begin() + c.to);
    PosKVEdit p = d->PosAt(c.from);
    d->DeleteAt(p, c.to);
    EXPECT_EQ(BlockLengths(*d), c.lengths) << c.name;
    EXPECT_EQ(AllBytes(*d), expected) << c.name;
    EXPECT_EQ(p.Offset, c.block < 0 ? 0 : c.from) << c.name;
    // First is read after the deletion, so index 0 means the first surviving block. When 0 to 1000
    // goes, that is the former second block.
    TKVDataBuffer* want = c.block < 0 ? nullptr : (c.block == 0 ? d->First : d->First->Next);
    EXPECT_EQ(p.Block, want) << c.name;
    EXPECT_EQ(p.BlockOffset, c.blockOffset) << c.name;
    EXPECT_TRUE(d->IsValidPos(p)) << c.name;
    EXPECT_BLOCKS_OK(*d);
  }
}

// An unloaded block knows its bytes by their place in the stream, so cutting its front must move
// that place along and cutting its tail must not. The ranges take ten bytes on either side of
// offset 65536, begin there, end there, run over two such edges, and stay clear of them.
TEST(BlockStore, CutsOfUnloadedFileBlocksKeepThemMatchingTheStream) {
  const TBytes bytes = PatternBytes(3 * 65536);
  struct Case {
    int32_t from, to;
  };
  for (const Case& c : {Case{65526, 65546}, Case{65536, 65600}, Case{100, 65536}, Case{65000, 2 * 65536 + 5},
                        Case{70000, 70010}}) {
    auto d = LazyStore(bytes);
    d->Delete(c.from, c.to);
    TBytes expected = bytes;
    expected.erase(expected.begin() + c.from, expected.begin() + c.to);
    // Nothing was read before the cut: the remaining file blocks must still
    // point at their bytes in the stream.
    EXPECT_EQ(AllBytes(*d), expected) << c.from << ".." << c.to;
    EXPECT_BLOCKS_OK(*d);
  }
}

// The cuts give blocks of 2 and 3 bytes, then of 3 and 2. The character occupies offsets 1 to 4,
// so steps in either direction must cover three bytes at once. From offsets 2 and 3, inside it,
// AlignPos goes on to 4 when passed true and back to 1 when passed false.
TEST(BlockStore, AUtf8SequenceAcrossBlocksReadsAsOneCharacter) {
  // The euro sign E2 82 AC split after its first byte, and after its second.
  for (size_t cut : {1u, 2u}) {
    const TBytes euro = Bytes({'a', 0xE2, 0x82, 0xAC, 'b'});
    auto d = StoreOfBlocks({TBytes(euro.begin(), euro.begin() + 1 + cut), TBytes(euro.begin() + 1 + cut, euro.end())}, 1);
    EXPECT_EQ(d->GetAllText(), u"a\u20ACb") << cut;
    PosKVEdit p = d->PosAt(5);
    EXPECT_EQ(d->PrevChar(p), u'b');
    EXPECT_EQ(d->PrevChar(p), u'\u20AC');
    EXPECT_EQ(p.Offset, 1);
    p = d->PosAt(1);
    EXPECT_EQ(d->NextChar(p), u'\u20AC');
    EXPECT_EQ(p.Offset, 4);
    EXPECT_TRUE(d->IsValidPos(p));
    PosKVEdit inside = d->PosAt(2);
    d->AlignPos(inside, true);
    EXPECT_EQ(inside.Offset, 4);
    inside = d->PosAt(3);
    d->AlignPos(inside, false);
    EXPECT_EQ(inside.Offset, 1);
  }
}

// The text is a&#233;b, whose reference takes offsets 1 to 7 and stands for U+00E9. Offsets 2 and
// 3 lie in the first block and 5 in the second, so aligning has to look across the edge both
// backward for the ampersand and forward for the semicolon.
TEST(BlockStore, AReferenceAcrossBlocksAlignsAsOneCharacter) {
  auto d = StoreOfBlocks({BytesOf("a&#2"), BytesOf("33;b")}, 142);
  EXPECT_EQ(d->GetAllText(), u"a\u00E9b");
  for (int32_t at : {2, 3, 5}) {
    PosKVEdit p = d->PosAt(at);
    d->AlignPos(p, true);
    EXPECT_EQ(p.Offset, 7) << at;
    EXPECT_TRUE(d->IsValidPos(p));
    p = d->PosAt(at);
    d->AlignPos(p, false);
    EXPECT_EQ(p.Offset, 1) << at;
  }
}

// Each character takes two bytes here, so two steps from 0 reach offset 4, the start of the second
// block. Skipping ten more stops at the end, offset 6, without an error. Two steps back give 2, in
// the first block again, and the last NextChar crosses the edge once more.
TEST(BlockStore, FixedWidthStepsCrossBlocksByArithmetic) {
  auto d = StoreOfBlocks({Bytes({'a', 0, 'b', 0}), Bytes({'c', 0})}, 6);
  PosKVEdit p = d->PosAt(0);
  d->SkipChars(p, 2);
  EXPECT_EQ(p.Block, d->Last);
  EXPECT_EQ(p.BlockOffset, 0);
  d->SkipChars(p, 10);
  EXPECT_EQ(p.Offset, 6);
  EXPECT_EQ(p.BlockOffset, 2);
  d->BackChars(p, 2);
  EXPECT_EQ(p.Offset, 2);
  EXPECT_EQ(p.Block, d->First);
  EXPECT_EQ(d->NextChar(p), u'b');
  EXPECT_EQ(d->NextChar(p), u'c');
}

TEST(BlockStore, FindBytesSearchesBothWays) {
  // A range with from above to is searched backward. The result is the edge of the match that the
  // search meets first and the cursor ends at the other edge: in xxabxx a forward search gives 2
  // and leaves the cursor at 4, a backward one gives 4 and leaves it at 2. A miss returns -1 with
  // the cursor at to. The match must lie wholly in the range, so 0 to 3 fails. In aaab the attempt
  // at 0 breaks off on its third byte, and the match at 1 overlaps it.
  struct Case {
    std::string data, pattern;
    int32_t from, to, result, cursor;
    bool noCase;
  };
  const Case cases[] = {
      {"xxabxx", "ab", 0, 6, 2, 4, false},
      {"xxabxx", "ab", 6, 0, 4, 2, false},
      {"aaab", "aab", 0, 4, 1, 4, false},
      {"xxabxx", "AB", 0, 6, -1, 6, false},
      {"xxabxx", "AB", 0, 6, 2, 4, true},
      {"xxAbxx", "AB", 6, 0, 4, 2, true},
      {"xxabxx", "ab", 0, 3, -1, 3, false},
  };
  for (const Case& c : cases) {
    // The same data in one block and spread over one-byte blocks.
    for (bool spread : {false, true}) {
      std::vector<TBytes> pieces;
      if (spread) {
        for (char ch : c.data) pieces.push_back(TBytes{static_cast<uint8_t>(ch)});
      } else {
        pieces.push_back(BytesOf(c.data));
      }
      auto d = StoreOfBlocks(pieces, 0);
      PosKVEdit p = d->PosAt(c.from);
      const int32_t r = c.noCase ? d->FindBytesNoCase(c.pattern, p, c.to) : d->FindBytes(c.pattern, p, c.to);
      EXPECT_EQ(r, c.result) << c.data << " " << c.pattern << " " << c.from;
      EXPECT_EQ(p.Offset, c.cursor) << c.data << " " << c.pattern << " " << c.from;
    }
  }
}

// The third argument sets the direction as well as the limit. With limit 0 the pattern is compared
// with the bytes before the cursor: from 5, LLO matches offsets 2 to 5 and the cursor moves back
// to 2.
TEST(BlockStore, MatchBytesComparesAtTheCursor) {
  auto d = StoreOfBlocks({BytesOf("hel"), BytesOf("lo")}, 0);
  PosKVEdit p = d->PosAt(1);
  EXPECT_TRUE(d->MatchBytesAt("ell", p, 5));
  EXPECT_EQ(p.Offset, 4);
  p = d->PosAt(5);
  EXPECT_TRUE(d->MatchBytesAtNoCase("LLO", p, 0));
  EXPECT_EQ(p.Offset, 2);
  p = d->PosAt(0);
  EXPECT_FALSE(d->MatchBytesAt("hex", p, 5));
  p = d->PosAt(3);
  EXPECT_FALSE(d->MatchBytesAt("lox", p, 5));  // the range is too short
}

// Keeps one string per call of the writer, so a test can check how the output is divided as well
// as what it says.
std::vector<std::string> Collect(const std::function<void(const TKVByteArrayWriter&)>& run) {
  std::vector<std::string> calls;
  run([&](const TBytes& b) { calls.emplace_back(b.begin(), b.end()); });
  return calls;
}

// Base64 turns three bytes into four characters, so bytes short of a full group wait for the next
// block. The block abc fills a group and is written at once, and d is padded at the end. The
// blocks a and b share one group, hence a single call with YWI=. An empty store makes no call.
TEST(BlockStore, EncodedWritersWorkBlockByBlock) {
  auto four = StoreOfBlocks({Bytes({'a', 'b', 'c'}), Bytes({'d'})}, 0);
  EXPECT_EQ(Collect([&](auto& w) { four->WriteToBase64(w); }), (std::vector<std::string>{"YWJj", "ZA=="}));
  auto two = StoreOfBlocks({Bytes({'a'}), Bytes({'b'})}, 0);
  EXPECT_EQ(Collect([&](auto& w) { two->WriteToBase64(w); }), (std::vector<std::string>{"YWI="}));
  auto hex = StoreOfBlocks({Bytes({0x00, 0xFF})}, 0);
  EXPECT_EQ(Collect([&](auto& w) { hex->WriteToHexBinary(w); }), (std::vector<std::string>{"00FF"}));
  TKVEditorDataBuffered empty;
  EXPECT_TRUE(Collect([&](auto& w) { empty.WriteToBase64(w); }).empty());
  std::vector<std::pair<std::string, int32_t>> runs;
  // The writer receives a buffer, a start and a count. The data may not begin at the front of the
  // buffer, so the bytes are taken from o.
  four->WriteToBytes([&](const TBytes& b, int32_t o, int32_t n) { runs.emplace_back(std::string(b.begin() + o, b.begin() + o + n), n); });
  EXPECT_EQ(runs, (std::vector<std::pair<std::string, int32_t>>{{"abc", 3}, {"d", 1}}));
}

// Output comes one line per call. A long line is cut after 75 characters and a closing = makes it
// 76. A space is escaped when it would end a line or the data, a lone CR or LF is written as CR
// LF, and the equals sign and control byte become =3D and =01.
TEST(BlockStore, QuotedPrintableBreaksAndEscapes) {
  struct Case {
    std::string data;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {std::string(100, 'a'), {std::string(75, 'a') + "=\r\n", std::string(25, 'a')}},
      {"a \r\nb", {"a=20\r\n", "b"}},
      {"a\nb", {"a\r\n", "b"}},
      {"a\rb", {"a\r\n", "b"}},
      {"x=y\x01", {"x=3Dy=01"}},
      {"end ", {"end=20"}},
  };
  for (const Case& c : cases) {
    auto d = StoreOfBlocks({BytesOf(c.data)}, 0);
    EXPECT_EQ(Collect([&](auto& w) { d->WriteToQuotedPrintable(w); }), c.calls) << c.data;
  }
}

// The encoded text does not depend on where blocks end: every writer gives,
// joined, what it gives for the text in one block, for every cut into two
// blocks and for cuts into blocks of one to three bytes.
TEST(BlockStore, EncodedWritersIgnoreBlockEdges) {
  // The long texts place an escape near the line limit: a three-character escape after 72, 73 or
  // 74 letters would end at column 75, 76 or 77. The short ones have blanks before line ends and
  // at the end of the data, and CR and LF that a cut can separate.
  const std::string texts[] = {
      "a b\r\nc", "a \nb\t\rc ", "x=y\x01 \x7F\xFF", std::string(73, 'a') + " \r\n" + std::string(80, 'b') + " ",
      std::string(72, 'q') + "\x01 z", std::string(74, 'w') + "\t", "end ", "abcdefg",
  };
  auto joined = [](const std::vector<std::string>& calls) {
    std::string s;
    for (const auto& c : calls) s += c;
    return s;
  };
  using Run = std::function<void(TKVEditorDataBuffered&, const TKVByteArrayWriter&)>;
  const std::pair<const char*, Run> writers[] = {
      {"base64", [](TKVEditorDataBuffered& d, const TKVByteArrayWriter& w) { d.WriteToBase64(w); }},
      {"hex", [](TKVEditorDataBuffered& d, const TKVByteArrayWriter& w) { d.WriteToHexBinary(w); }},
      {"quoted-printable", [](TKVEditorDataBuffered& d, const TKVByteArrayWriter& w) { d.WriteToQuotedPrintable(w); }},
  };
  for (const std::string& text : texts) {
    const TBytes bytes = BytesOf(text);
    std::vector<std::vector<TBytes>> layouts;
    for (size_t cut = 1; cut < bytes.size(); ++cut)
      layouts.push_back({TBytes(bytes.begin(), bytes.begin() + long(cut)), TBytes(bytes.begin() + long(cut), bytes.end())});
    // A block starting at i has 1 + (i * seed) % 3 bytes. Seed 1 gives lengths 1, 2, 1, 2, seed 2
    // gives 1, 3, 3, and seed 3 gives single bytes throughout.
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      std::vector<TBytes> pieces;
      // The step repeats the length expression used for the piece. If the two differed, bytes
      // would be skipped or doubled. The min shortens the last piece to the data that is left.
      for (size_t i = 0; i < bytes.size(); i += 1 + (i * seed) % 3)
        pieces.emplace_back(bytes.begin() + long(i), bytes.begin() + long(std::min(bytes.size(), i + 1 + (i * seed) % 3)));
      layouts.push_back(pieces);
    }
    for (const auto& [name, write] : writers) {
      // The reference is the same writer's output for one block, so this loop proves only that the
      // layout does not matter. The exact text is pinned down by the tests before it.
      auto whole = StoreOfBlocks({bytes}, 0);
      const std::string want = joined(Collect([&](auto& w) { write(*whole, w); }));
      for (const auto& pieces : layouts) {
        auto d = StoreOfBlocks(pieces, 0);
        EXPECT_EQ(joined(Collect([&](auto& w) { write(*d, w); })), want)
            << name << " of " << text << " in " << pieces.size() << " blocks, first " << pieces[0].size();
      }
    }
  }
  // The case that once depended on the block end: a space ending a block.
  auto cut = StoreOfBlocks({BytesOf("a "), BytesOf("b\r\nc")}, 0);
  // The space is followed by b in the next block, so it does not end a line and must stay
  // unescaped. The writer has to hold it back until it has seen that byte.
  EXPECT_EQ(Collect([&](auto& w) { cut->WriteToQuotedPrintable(w); }), (std::vector<std::string>{"a b\r\n", "c"}));
}

TEST(BlockStore, LazyCopiesShareTheStreamBeyondOneBlock) {
  const TBytes bytes = PatternBytes(3 * 65536);
  auto d = LazyStore(bytes);
  // The two lengths sit on either side of the limit: a copy of 65536 bytes gets its own memory,
  // and one byte more makes it refer to the source's stream.
  for (int32_t n : {65536, 65537}) {
    auto copy = d->CopyRange(100, 100 + n);
    auto* c = static_cast<TKVEditorDataBuffered*>(copy.get());
    const bool shared = n > 65536;
    EXPECT_EQ(c->Stream == d->Stream, shared) << n;
    EXPECT_EQ(c->StreamOwner == d.get(), shared) << n;
    if (shared) {
      // Offset 100 of the source is offset 100 of the stream, as nothing was edited, and capacity
      // 0 means the block holds no bytes yet. This is checked before AllBytes, whose reading may
      // load the block.
      EXPECT_EQ(c->First->FileOffset.load(), 100);
      EXPECT_EQ(c->First->Capacity.load(), 0);
    } else {
      for (TKVDataBuffer* b = c->First; b; b = b->Next) EXPECT_EQ(b->FileOffset.load(), -1);
    }
    EXPECT_EQ(AllBytes(*c), TBytes(bytes.begin() + 100, bytes.begin() + 100 + n));
    EXPECT_BLOCKS_OK(*c);
    // Once the copy is gone the source must list no sharer, or it would keep an entry for a store
    // that no longer exists.
    copy.reset();
    EXPECT_TRUE(d->StreamSharers.empty());
  }
}

// The cursor at 5 and the bound 1 mean bytes 1 to 5, in forward order. The same cursor serves
// three calls, so each must leave it at 5.
TEST(BlockStore, ABackwardRangeIsCopiedWithOrderedBounds) {
  auto d = StoreOfBlocks({BytesOf("abc"), BytesOf("defg")}, 0);
  PosKVEdit p = d->PosAt(5);
  auto copy = d->CopyRangeAt(p, 1);
  EXPECT_EQ(AllBytes(*static_cast<TKVEditorDataBuffered*>(copy.get())), BytesOf("bcde"));
  EXPECT_EQ(d->ReadBytes(p, 1), BytesOf("bcde"));
  EXPECT_EQ(d->ReadAnsiText(p, 1, 0), "bcde");
}

// The three UTF-8 bytes become two UTF-16 units, so the size goes from 4 to 8 and the cursor from
// 2 to 6. Sizes and positions after an insertion count bytes of the receiving store, not of the
// source.
TEST(BlockStore, InsertsFromOtherEncodingsAreConverted) {
  auto d = TKVEditorDataBuffered::CreateFromString(u"ab", 6);
  auto utf8 = TKVEditorDataBuffered::CreateFromString(u"\u00E9x", 1);
  PosKVEdit p = d->PosAt(2);
  d->InsertDataAt(p, *utf8);
  EXPECT_EQ(d->GetAllText(), u"a\u00E9xb");
  EXPECT_EQ(d->Size, 8);
  EXPECT_EQ(p.Offset, 6);
  TKVEditorDataUnicodeString s(u"Z");
  d->InsertData(0, s);
  EXPECT_EQ(d->GetAllText(), u"Za\u00E9xb");
  auto latin = TKVEditorDataBuffered::CreateFromString(u"q", 10);
  PosKVEdit q = latin->PosAt(1);
  // The range is given in bytes of the source: after Z and a, offsets 4 to 8 hold the two
  // characters that are wanted.
  latin->InsertDataRangeAt(q, *d, d->PosAt(4), 8);
  EXPECT_EQ(latin->GetAllText(), u"q\u00E9x");
  EXPECT_BLOCKS_OK(*latin);
}

// Each edit gives one event and then Changed, and a replacement counts as one event, not as a
// deletion plus an insertion. The numbers are the offset and the byte counts: replacing XY by Q
// reports 0, then 2 removed and 1 added.
TEST(BlockStore, TheListenerHearsEveryEditOnce) {
  using L = RecordingListener;
  auto d = TKVEditorDataBuffered::CreateFromString(u"abc", 1);
  L l;
  l.keepDeleted = true;
  l.keepInserted = true;
  d->Listener = &l;
  d->InsertString(1, u"XY");
  d->Delete(0, 1);
  d->ReplaceString(0, 2, u"Q");
  auto other = TKVEditorDataBuffered::CreateFromString(u"!", 1);
  d->AppendDataUnmodified(*other);
  d->InsertBytes(0, Bytes({'#'}));
  EXPECT_EQ(l.calls, (std::vector<std::string>{"Inserted 1 \"XY\" 2", "Changed", "Deleted 0 \"a\" 1", "Changed",
                                                "Replaced 0 \"XY\" \"Q\" 2 1", "Changed", "Appended \"!\" 1",
                                                "Changed", "Inserted 0 \"#\" 1", "Changed"}));
  EXPECT_EQ(d->GetAllText(), u"#Qbc!");
  // With both flags off the events carry nil for the data, but the offset and length are still
  // reported.
  l.keepDeleted = false;
  l.keepInserted = false;
  l.calls.clear();
  d->Delete(0, 1);
  d->InsertString(0, u"z");
  EXPECT_EQ(l.calls, (std::vector<std::string>{"Deleted 0 nil 1", "Changed", "Inserted 0 nil 1", "Changed"}));
  // The listener is declared after the store and so is destroyed first. Detaching it keeps the
  // store from holding a pointer to a dead object.
  d->Listener = nullptr;
}

// Kind 0 adds a terminating zero as wide as one code unit, so the UTF-16 text ends in two zero
// bytes and an empty UTF-8 text is a single one. Kind 1 has no terminator and puts four bytes in
// front: 3, the encoding and the two flags.
TEST(BlockStore, GlobalMemoryForms) {
  struct Case {
    std::u16string text;
    EncodingId e;
    uint8_t kind, f1, f2;
    TBytes bytes;
  };
  const Case cases[] = {
      {u"AB", 6, 0, 0, 0, Bytes({0x41, 0, 0x42, 0, 0, 0})},
      {u"A", 1, 1, 2, 0, Bytes({3, 1, 2, 0, 0x41})},
      {u"A", 6, 1, 7, 9, Bytes({3, 6, 7, 9, 0x41, 0})},
      {u"", 1, 0, 0, 0, Bytes({0})},
  };
  for (const Case& c : cases) {
    auto d = TKVEditorDataBuffered::CreateFromString(c.text, c.e);
    TGlobalMemoryHandle m = d->GetGlobalMemory(c.kind, c.f1, c.f2);
    EXPECT_EQ(m->Bytes(), c.bytes);
    EXPECT_EQ(m->LockCount(), 0);
    EXPECT_EQ(m->Flags(), GMEM_MOVEABLE | GMEM_DDESHARE);
  }
  // The store is a temporary that dies at the end of this statement, so the memory block must own
  // its bytes. Its size is 6 for 4 bytes of text, and just those 4 are compared.
  auto raw = TKVEditorDataBuffered::CreateFromString(u"AB", 6)->GetGlobalMemory(2, 0, 0);
  EXPECT_EQ(raw->Size(), 6u);
  EXPECT_EQ(TBytes(raw->Bytes().begin(), raw->Bytes().begin() + 4), Bytes({0x41, 0, 0x42, 0}));
}

// Modified is set beforehand to show that trimming the front clears it. DropPartialChar removes
// the fifth byte, which cannot complete a character in encoding 4. ClearBuffers leaves one empty
// block that takes new bytes, whereas ClearData leaves no block at all.
TEST(BlockStore, TrimmingAndClearing) {
  auto d = StoreOfBlocks({Bytes({1, 2, 3}), Bytes({4})}, 0);
  d->Modified = true;
  d->DropLeadingBytes(2);
  EXPECT_EQ(AllBytes(*d), Bytes({3, 4}));
  EXPECT_FALSE(d->Modified);
  auto w = StoreOfBlocks({Bytes({1, 2, 3}), Bytes({4, 5})}, 0);
  w->Encoding = 4;
  w->SetupEncoding();
  w->DropPartialChar();
  EXPECT_EQ(AllBytes(*w), Bytes({1, 2, 3, 4}));
  EXPECT_BLOCKS_OK(*w);
  w->ClearBuffers();
  EXPECT_EQ(w->BlockCount(), 1);
  EXPECT_EQ(w->Size, 0);
  EXPECT_BLOCKS_OK(*w);
  w->InsertBytes(0, Bytes({9}));
  EXPECT_EQ(AllBytes(*w), Bytes({9}));
  w->ClearData();
  EXPECT_EQ(w->First, nullptr);
  EXPECT_FALSE(w->HasBOM);
}

// The bytes are abcabcx, and the second abc runs over the block edge at 4. SameData ignores the
// layout, 4 and 3 bytes against 2 and 5, but not the encoding: equal bytes under another encoding
// are different data.
TEST(BlockStore, RangesAndDataCompareByBytes) {
  auto d = StoreOfBlocks({BytesOf("abca"), BytesOf("bcx")}, 0);
  EXPECT_TRUE(d->RangesEqual(d->PosAt(0), 3, d->PosAt(3), 6));
  EXPECT_FALSE(d->RangesEqual(d->PosAt(0), 3, d->PosAt(4), 7));
  EXPECT_FALSE(d->RangesEqual(d->PosAt(0), 3, d->PosAt(5), 7));  // range 2 too short
  auto e = StoreOfBlocks({BytesOf("ab"), BytesOf("cabcx")}, 0);
  EXPECT_TRUE(d->SameData(*e));
  e->Encoding = 1;
  EXPECT_FALSE(d->SameData(*e));
}

TEST(BlockStore, WritingCopiesUnloadedBlocksFromTheSource) {
  const TBytes bytes = PatternBytes(2 * 65536 + 10);
  auto d = LazyStore(bytes);
  d->InsertBytes(65536 + 5, Bytes({7}));
  TMemoryStream out;
  d->WriteToStream(out);
  TBytes expected = bytes;
  expected.insert(expected.begin() + 65536 + 5, 7);
  EXPECT_EQ(out.Data(), expected);
  // The unloaded last block went out without entering the cache.
  EXPECT_EQ(d->Last->Capacity.load(), 0);
  TMemoryStream part;
  // The range runs over offset 65536 and stops just before the inserted byte at 65541. It comes
  // after the capacity check so that it cannot disturb it.
  d->WriteRangeToStream(part, d->PosAt(65530), 65540);
  EXPECT_EQ(part.Data(), TBytes(expected.begin() + 65530, expected.begin() + 65540));
}

// The mark overrides the given encoding 10 and is left out of the text. A load is reported as
// TerminateThreads and then Loaded, without Changed, and the store counts as unmodified.
TEST(BlockStore, LoadingDetectsAByteOrderMark) {
  TKVEditorDataBuffered d;
  RecordingListener l;
  d.Listener = &l;
  d.LoadFromStream(StreamOf(Bytes({0xEF, 0xBB, 0xBF, 'h', 'i'})).release(), false, false, true, 10);
  EXPECT_EQ(d.Encoding, 1);
  EXPECT_TRUE(d.HasBOM);
  EXPECT_EQ(d.GetAllText(), u"hi");
  EXPECT_FALSE(d.Modified);
  EXPECT_EQ(l.calls, (std::vector<std::string>{"TerminateThreads", "Loaded"}));
  d.Listener = nullptr;
}

// A stream whose reads fail.
class FailingStream : public TMemoryStream {
 public:
  // Writing, seeking and the size still work, so a store can learn that there are 100 bytes but
  // cannot fetch them.
  int64_t Read(void*, int64_t) override { throw EReadError(u"read failed"); }
};

// The error reaches the caller, yet the store must remain usable: empty, in the encoding asked
// for, and with Loaded still sent, so that a listener told to stop its threads also hears the end
// of the load.
TEST(BlockStore, AFailedLoadLeavesAnEmptyStoreInTheGivenEncoding) {
  auto* s = new FailingStream();
  const TBytes bytes = PatternBytes(100);
  s->WriteBuffer(bytes.data(), 100);
  s->SetPosition(0);
  TKVEditorDataBuffered d;
  RecordingListener l;
  d.Listener = &l;
  EXPECT_THROW(d.LoadFromStream(s, false, false, true, 1), EReadError);  // frees s
  EXPECT_EQ(d.Size, 0);
  EXPECT_EQ(d.First, nullptr);
  EXPECT_EQ(d.Encoding, 1);
  EXPECT_EQ(l.calls, (std::vector<std::string>{"TerminateThreads", "Loaded"}));
  d.Listener = nullptr;
  // Kept in the stream, a failing read surfaces when the block is read.
  auto* lazy = new FailingStream();
  lazy->WriteBuffer(bytes.data(), 100);
  lazy->SetPosition(0);
  TKVEditorDataBuffered k;
  // Keeping the stream, the load needs just the size and succeeds. The error then belongs to the
  // first access to the bytes.
  k.LoadFromStream(lazy, true, true, true, 0);
  EXPECT_EQ(k.Size, 100);
  EXPECT_THROW(k.GetBytes(0, 10), EReadError);
}

// A thread attached to a store that records the deltas it is told about.
class Watcher : public TThreadKVEditData {
 public:
  explicit Watcher(TKVEditorData* d) : TThreadKVEditData(d) {}
  // Guards deltas, which DataModified appends to while another thread may be reading it.
  std::mutex mutex;
  std::vector<int32_t> deltas;
  // Counts the passes through the loop. The tests wait until it is above zero, so the edit meets a
  // thread that is really running.
  std::atomic<int> loops{0};
  void DataModified(int32_t delta) override {
    std::lock_guard<std::mutex> lock(mutex);
    deltas.push_back(delta);
  }

 protected:
  void Execute() override {
    for (;;) {
      // The loop has to come back here on every pass, since this is where the thread can be held
      // during an edit and where it learns that it must end.
      if (PausePoint() == ppStop) return;
      ++loops;
      std::this_thread::yield();
    }
  }
};

TEST(BlockStore, TheDirectUtf16PathStillPausesAttachedThreads) {
  TKVEditorDataBuffered d;  // UTF-16LE, no listener: the direct path
  auto* w = new Watcher(&d);
  w->Start();
  while (w->loops.load() == 0) std::this_thread::yield();
  // Five UTF-16 units make the delta 10, in bytes, and it must arrive exactly once even though no
  // listener is set.
  PosKVEdit p = d.PosAt(0);
  d.InsertStringAt(p, u"hello");
  EXPECT_EQ(d.GetAllText(), u"hello");
  EXPECT_FALSE(d.Modified);
  {
    std::lock_guard<std::mutex> lock(w->mutex);
    EXPECT_EQ(w->deltas, std::vector<int32_t>{10});
  }
  d.ClearData();  // stops and frees the thread
}

// Bounds outside the data are moved to its nearest end instead of failing: 3 to 100 becomes 3 to
// 5, and -5 to 2 becomes 0 to 2. The replacement of 1 to 50 therefore removes just the b that the
// deletion left.
TEST(BlockStore, RangesBeyondTheDataAreCutToIt) {
  auto d = StoreOfBlocks({BytesOf("abc"), BytesOf("de")}, 0);
  EXPECT_EQ(d->GetBytes(3, 100), BytesOf("de"));
  EXPECT_EQ(d->GetBytes(-5, 2), BytesOf("ab"));
  EXPECT_EQ(AllBytes(*static_cast<TKVEditorDataBuffered*>(d->CopyRange(-1, 99).get())), BytesOf("abcde"));
  d->Delete(2, 100);
  EXPECT_EQ(AllBytes(*d), BytesOf("ab"));
  d->ReplaceBytes(1, 50, BytesOf("Z"));
  EXPECT_EQ(AllBytes(*d), BytesOf("aZ"));
  EXPECT_BLOCKS_OK(*d);
}

TEST(BlockStore, ConversionPausesAttachedThreads) {
  auto d = TKVEditorDataBuffered::CreateFromString(std::u16string(70000, u'q'), 1);
  auto* w = new Watcher(d.get());
  w->Start();
  while (w->loops.load() == 0) std::this_thread::yield();
  // Each q grows from one byte to two. The threads hear of the whole conversion as one change of
  // 70000 bytes, not block by block.
  d->ConvertEncoding(1, 6);
  EXPECT_EQ(d->Size, 140000);
  {
    std::lock_guard<std::mutex> lock(w->mutex);
    EXPECT_EQ(w->deltas, std::vector<int32_t>{70000});
  }
  d->ClearData();
}

}  // namespace
}  // namespace vtq
