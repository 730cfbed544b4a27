// Character stepping over the contiguous store: the decoding rules of the
// Unicode encodings and the single-byte code pages, checked against hand-made
// edge cases and against glibc iconv(3) over random well-formed text.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "buffer/char_stepping.h"
#include "buffer/contiguous_store.h"
#include "stepping_test_support.h"
#include "support/iconv.h"
#include "text/codepages.h"
#include "text/encodings.h"
#include "text/unicode.h"

namespace vtq {
namespace {

// Builds the store under test from literal bytes, undecoded, so malformed input reaches the
// stepping code as written. The tests then move PosKVEdit cursors, whose Offset counts bytes,
// through that store and compare the UTF-16 units and offsets they get. Hand-made rows come first,
// then runs against glibc, then random malformed UTF-8 held in stores of different block sizes.
// Walks need a cursor to start inside the data and compare it with Size or 0 before each step,
// since a read past either end still moves the offset.
std::unique_ptr<TKVEditorDataBigBuffer> Store(std::vector<uint8_t> bytes, EncodingId e) {
  return TKVEditorDataBigBuffer::Create(TBytes(std::move(bytes)), e);
}

using stepping_test::Step;

// Pairs each unit with the offset after the read, so the offset marks where the unit ends. The cap
// of 1000 steps turns a cursor that stops advancing into a failed comparison instead of an endless
// loop.
std::vector<Step> WalkForward(TKVEditorData& d) {
  std::vector<Step> steps;
  PosKVEdit p = d.PosAt(0);
  while (p.Offset < d.Size && steps.size() < 1000) {
    const char16_t c = d.NextChar(p);
    steps.push_back({c, p.Offset});
  }
  return steps;
}

// Each row lists the units read forwards with the offset after each, then the units read backwards
// with the offset before each. E2 82 AC thus gives U+20AC at 3 forwards and at 0 backwards. A
// supplementary character spans four bytes but yields two units, so the cursor rests halfway
// between them: from offset 1, F0 9F 98 80 gives D83D at 3 and DE00 at 5.
TEST(CharStepping, DecodesEdgeCasesInBothDirections) {
  // A UTF-8 lead cut off by the end of the data yields its bytes one by one as their own values,
  // while one cut off by another character yields a single U+FFFD for the bytes it covered. Stray
  // continuations and F8 also keep their byte value. A UTF-32 value beyond U+10FFFF keeps its low
  // 16 bits, so 0x00110041 reads as 0x0041.
  const std::vector<stepping_test::EdgeCase> cases = {
      {"utf8 lead before ASCII", 1, {0xC3, 0x41}, {{0xFFFD, 1}, {'A', 2}}, {{'A', 1}, {0xFFFD, 0}}},
      {"utf8 truncated at the end", 1, {0xE2, 0x82}, {{0xE2, 1}, {0x82, 2}}, {{0x82, 1}, {0xE2, 0}}},
      {"utf8 three bytes", 1, {0xE2, 0x82, 0xAC}, {{0x20AC, 3}}, {{0x20AC, 0}}},
      {"utf8 two bytes", 1, {'a', 0xC3, 0xA9}, {{'a', 1}, {0xE9, 3}}, {{0xE9, 1}, {'a', 0}}},
      {"utf8 stray continuation and F8", 1, {0x80, 0xF8}, {{0x80, 1}, {0xF8, 2}}, {{0xF8, 1}, {0x80, 0}}},
      {"utf8 three-byte lead before ASCII", 1, {0xE2, 0x82, 'x'}, {{0xFFFD, 2}, {'x', 3}}, {{'x', 2}, {0xFFFD, 0}}},
      {"utf8 three-byte lead alone", 1, {0xE4, 'x', 'y'}, {{0xFFFD, 1}, {'x', 2}, {'y', 3}},
       {{'y', 2}, {'x', 1}, {0xFFFD, 0}}},
      {"utf8 supplementary as a pair", 1, {'a', 0xF0, 0x9F, 0x98, 0x80, 'b'},
       {{'a', 1}, {0xD83D, 3}, {0xDE00, 5}, {'b', 6}},
       {{'b', 5}, {0xDE00, 3}, {0xD83D, 1}, {'a', 0}}},
      {"utf8 last plane", 1, {0xF4, 0x8F, 0xBF, 0xBF}, {{0xDBFF, 2}, {0xDFFF, 4}}, {{0xDFFF, 2}, {0xDBFF, 0}}},
      {"utf8 four-byte lead cut short", 1, {0xF0, 0x9F, 0x98, 'A'}, {{0xFFFD, 3}, {'A', 4}},
       {{'A', 3}, {0xFFFD, 0}}},
      {"utf8 beyond the last plane", 1, {0xF5, 0x80, 0x80, 0x80}, {{0xFFFD, 4}}, {{0xFFFD, 0}}},
      {"utf8 overlong four bytes", 1, {0xF0, 0x80, 0x81, 0x81}, {{0xFFFD, 4}}, {{0xFFFD, 0}}},
      {"utf32le supplementary", 4, {0x00, 0xF6, 0x01, 0x00}, {{0xD83D, 2}, {0xDE00, 4}}, {{0xDE00, 2}, {0xD83D, 0}}},
      {"utf32be supplementary", 5, {0x00, 0x01, 0xF6, 0x00, 0x00, 0x00, 0x00, 0x41},
       {{0xD83D, 2}, {0xDE00, 4}, {'A', 8}}, {{'A', 4}, {0xDE00, 2}, {0xD83D, 0}}},
      {"utf32le beyond the last plane keeps 16 bits", 4, {0x41, 0x00, 0x11, 0x00}, {{0x0041, 4}}, {{0x0041, 0}}},
      {"utf16le surrogates one at a time", 6, {0x3D, 0xD8, 0x00, 0xDE, 0x41, 0x00},
       {{0xD83D, 2}, {0xDE00, 4}, {'A', 6}}, {{'A', 4}, {0xDE00, 2}, {0xD83D, 0}}},
      {"utf16be", 7, {0x20, 0xAC, 0x00, 0x41}, {{0x20AC, 2}, {'A', 4}}, {{'A', 2}, {0x20AC, 0}}},
      {"windows-1252", 10, {0x80, 0x41}, {{0x20AC, 1}, {'A', 2}}, {{'A', 1}, {0x20AC, 0}}},
      {"windows-874", 17, {0xA1}, {{0x0E01, 1}}, {{0x0E01, 0}}},
      {"ascii drops the high bit", 99, {0xC1}, {{'A', 1}}, {{'A', 0}}},
      {"bytes", 0, {0x80, 0xFF}, {{0x80, 1}, {0xFF, 2}}, {{0xFF, 1}, {0x80, 0}}},
  };
  for (const auto& c : cases) {
    auto d = Store(c.Bytes, c.Encoding);
    EXPECT_EQ(WalkForward(*d), c.Forward) << c.Name;
    EXPECT_EQ(stepping_test::ReadBackward(*d, 1000), c.Backward) << c.Name;
  }
}

// Forward alignment goes to the end of the character around the offset, backward alignment to its
// start, and an offset already on a boundary stays. Offsets outside the data are clamped in both
// directions: -3 becomes 0 and 17 becomes 10.
TEST(CharStepping, AlignsCursorsInsideCharacters) {
  struct Case {
    const char* Name;
    EncodingId Encoding;
    std::vector<uint8_t> Bytes;
    int32_t Offset, Forward, Backward;
  };
  // Five UTF-16 units in ten bytes, so offset 5 falls inside the unit at 4 to 6.
  const std::vector<uint8_t> utf16(10, 0x41);
  // The midpoint of a four-byte UTF-8 sequence is a valid resting place when stepping, yet
  // alignment leaves it: 2 goes to 4 or 0. A run of stray continuations after A is crossed whole,
  // to 5 forwards and to 0 backwards, unlike in the reader-based rule tested below.
  const std::vector<Case> cases = {
      {"utf8 inside three bytes", 1, {0xE2, 0x82, 0xAC}, 1, 3, 0},
      {"utf8 on a lead byte", 1, {0xE2, 0x82, 0xAC}, 0, 0, 0},
      {"utf8 stray run after A", 1, {'A', 0x80, 0x80, 0x80, 0x80}, 1, 5, 0},
      {"utf8 between pair halves", 1, {0xF0, 0x9F, 0x98, 0x80, 'x'}, 2, 4, 0},
      {"utf16 odd offset", 6, utf16, 5, 6, 4},
      {"utf16 before the start", 6, utf16, -3, 0, 0},
      {"utf16 beyond the end", 6, utf16, 17, 10, 10},
      {"utf32 inside a unit", 4, {0x41, 0, 0, 0, 0x42, 0, 0, 0}, 5, 8, 4},
      {"single byte never moves", 10, {0x41, 0x42, 0x43}, 1, 1, 1},
  };
  for (const auto& c : cases) {
    auto d = Store(c.Bytes, c.Encoding);
    // The offset is set by hand so that values outside the data reach AlignPos unchanged.
    PosKVEdit p;
    p.Offset = c.Offset;
    d->AlignPos(p, true);
    EXPECT_EQ(p.Offset, c.Forward) << c.Name;
    // The forward call moved the cursor, so the backward call needs the starting offset again.
    p.Offset = c.Offset;
    d->AlignPos(p, false);
    EXPECT_EQ(p.Offset, c.Backward) << c.Name;
  }
}

// The reader-based rule of the other byte stores, on a plain array reader.
struct VectorReader {
  // Borrowed from the test row, which must outlive the reader.
  const std::vector<uint8_t>* bytes;
  int32_t offset;
  int32_t Offset() const { return offset; }
  int32_t Size() const { return static_cast<int32_t>(bytes->size()); }
  // Next reads and then advances, Prev steps back and then reads, so one undoes the other. Neither
  // checks the range: Next needs an offset below Size, Prev one above 0.
  uint8_t Next() { return (*bytes)[static_cast<size_t>(offset++)]; }
  uint8_t Prev() { return (*bytes)[static_cast<size_t>(--offset)]; }
};

TEST(CharStepping, ReaderStoresAlignByTheirOwnRule) {
  struct Case {
    const char* Name;
    EncodingId Encoding;
    // Bytes per unit, or 0 for UTF-8, where the length varies and the boundary has to be found
    // from the bytes.
    int32_t Fixed;
    std::vector<uint8_t> Bytes;
    int32_t Offset, Forward, Backward;
  };
  const std::vector<Case> cases = {
      {"utf8 inside three bytes", 1, 0, {0xE2, 0x82, 0xAC}, 1, 3, 0},
      // A stray run moves back one character from its end: onto its last byte.
      {"utf8 stray run after A", 1, 0, {'A', 0x80, 0x80, 0x80, 0x80, 'b'}, 1, 5, 4},
      {"utf8 inside a pair's sequence", 1, 0, {0xF0, 0x9F, 0x98, 0x80, 'x'}, 1, 4, 0},
      {"utf8 on a boundary", 1, 0, {'a', 0xC3, 0xA9}, 1, 1, 1},
      {"utf16 odd offset", 6, 2, {0x41, 0, 0x42, 0}, 1, 2, 0},
      {"utf32 inside a unit", 4, 4, {0x41, 0, 0, 0, 0x42, 0, 0, 0}, 5, 8, 4},
      {"single byte", 10, 1, {0x41, 0x42}, 1, 1, 1},
  };
  for (const auto& c : cases) {
    VectorReader r{&c.Bytes, c.Offset};
    // AlignIn moves the reader itself, so the result is read from its offset, which is reset
    // before the second direction.
    stepping::AlignIn(r, c.Encoding, c.Fixed, true);
    EXPECT_EQ(r.offset, c.Forward) << c.Name;
    r.offset = c.Offset;
    stepping::AlignIn(r, c.Encoding, c.Fixed, false);
    EXPECT_EQ(r.offset, c.Backward) << c.Name;
  }
}

// The byte handed out is the low byte of the decoded unit, and the return value tells whether it
// stands for the whole character. The euro sign U+20AC gives AC and false, U+00E9 gives E9 and
// true. Windows-1252 passes its raw byte through, so 80 fits there, while windows-1258 decodes 80
// to U+20AC first and does not fit.
TEST(CharStepping, AnsiCharsDeliverBytesOrLowBytes) {
  struct Case {
    const char* Name;
    EncodingId Encoding;
    std::vector<uint8_t> Bytes;
    uint8_t Byte;
    bool Fits;
    int32_t Offset;
  };
  const std::vector<Case> cases = {
      {"windows-1252 raw byte", 10, {0x80}, 0x80, true, 1},
      {"windows-1258 decodes", 16, {0x80}, 0xAC, false, 1},
      {"windows-1258 Latin-1 letter", 16, {0xC0}, 0xC0, true, 1},
      {"utf16le euro", 6, {0xAC, 0x20}, 0xAC, false, 2},
      {"utf16le e acute", 6, {0xE9, 0x00}, 0xE9, true, 2},
      {"utf8 two bytes", 1, {0xC3, 0xA9}, 0xE9, true, 2},
  };
  for (const auto& c : cases) {
    auto d = Store(c.Bytes, c.Encoding);
    PosKVEdit p = d->PosAt(0);
    uint8_t b = 0;
    EXPECT_EQ(d->NextAnsiChar(p, b), c.Fits) << c.Name;
    EXPECT_EQ(b, c.Byte) << c.Name;
    EXPECT_EQ(p.Offset, c.Offset) << c.Name;
    // Cleared so that the value left by the forward read cannot satisfy the backward check.
    b = 0;
    EXPECT_EQ(d->PrevAnsiChar(p, b), c.Fits) << c.Name;
    EXPECT_EQ(b, c.Byte) << c.Name;
    EXPECT_EQ(p.Offset, 0) << c.Name;
  }
}

// Counts are in UTF-16 units, not characters or bytes. Both calls start from the same offset and
// stop at the ends of the data.
TEST(CharStepping, SkipsAndGoesBackByCharacters) {
  struct Case {
    const char* Name;
    EncodingId Encoding;
    std::vector<uint8_t> Bytes;
    int32_t From, Count, Skipped, Backed;
  };
  // In the UTF-8 row, skipping 2 from offset 1 passes C3 A9 to 3 and E2 82 AC to 6, while going
  // back 2 finds one character and stops at 0. In the UTF-32 pair row, going back 2 from 8 passes
  // A to 4 and then the low surrogate to 2, between the halves. In the last row, doubling the
  // count would exceed 32 bits, and the cursor must still end at 2.
  const std::vector<Case> cases = {
      {"utf16 beyond the end", 6, {0x41, 0, 0x42, 0, 0x43, 0}, 2, 100, 6, 0},
      {"utf16 by arithmetic", 6, {0x41, 0, 0x42, 0, 0x43, 0}, 2, 1, 4, 0},
      {"utf8 by decoding", 1, {'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 'b'}, 1, 2, 6, 0},
      {"utf8 pair counts two units", 1, {0xF0, 0x9F, 0x98, 0x80, 'b'}, 0, 2, 4, 0},
      {"utf32 from between the halves", 4, {0x00, 0xF6, 0x01, 0x00, 0x41, 0, 0, 0}, 2, 1, 4, 0},
      {"utf32 pair counts two units", 4, {0x00, 0xF6, 0x01, 0x00, 0x41, 0, 0, 0}, 8, 2, 8, 2},
      {"utf32 plain units", 5, {0, 0, 0, 0x41, 0, 0, 0, 0x42, 0, 0, 0, 0x43}, 4, 1, 8, 0},
      {"huge count does not overflow", 6, {0x41, 0}, 0, 0x7FFFFFFF, 2, 0},
  };
  for (const auto& c : cases) {
    auto d = Store(c.Bytes, c.Encoding);
    PosKVEdit p = d->PosAt(c.From);
    d->SkipChars(p, c.Count);
    EXPECT_EQ(p.Offset, c.Skipped) << c.Name;
    p = d->PosAt(c.From);
    d->BackChars(p, c.Count);
    EXPECT_EQ(p.Offset, c.Backed) << c.Name;
  }
}

TEST(CharStepping, EverySingleByteMemberStepsThroughItsTable) {
  std::vector<uint8_t> all(256);
  for (int b = 0; b < 256; ++b) all[static_cast<size_t>(b)] = static_cast<uint8_t>(b);
  int members = 0;
  ByteCharEncodings().ForEach([&](EncodingId e) {
    // Counted before the assertions: a failed ASSERT returns from this lambda alone, and the
    // member still counts.
    ++members;
    auto d = Store(all, e);
    PosKVEdit p = d->PosAt(0);
    for (int b = 0; b < 256; ++b) ASSERT_EQ(d->NextChar(p), SingleByteDecode(e, static_cast<uint8_t>(b))) << int(e);
    // Continues with the cursor the forward loop left at 256, so the bytes come back in falling
    // order.
    for (int b = 255; b >= 0; --b) ASSERT_EQ(d->PrevChar(p), SingleByteDecode(e, static_cast<uint8_t>(b))) << int(e);
    EXPECT_EQ(p.Offset, 0);
  });
  // Fixes the size of the set, so an encoding added to or removed from it needs this number
  // changed too.
  EXPECT_EQ(members, 81);
}

// A read outside the data returns 0 but still moves the cursor by one, to 4 past the end and to -1
// before the start. Loops therefore have to test the offset, as a 0 may also be a real character.
TEST(CharStepping, CursorsOutsideTheDataReadNothing) {
  auto d = Store({0xE2, 0x82, 0xAC}, 1);
  PosKVEdit p;
  p.Offset = 3;
  EXPECT_EQ(d->NextChar(p), 0);
  EXPECT_EQ(p.Offset, 4);
  p.Offset = 0;
  EXPECT_EQ(d->PrevChar(p), 0);
  EXPECT_EQ(p.Offset, -1);
  // A partial unit at the end of UTF-16 data reads as one replacement.
  auto odd = Store({0x41, 0x00, 0x42}, 6);
  // The lone byte 42 moves the cursor by one, not two, so the walk ends exactly at Size.
  EXPECT_EQ(WalkForward(*odd), (std::vector<Step>{{'A', 2}, {0xFFFD, 3}}));
}

// ---- Cross-check with glibc iconv(3) --------------------------------------------------

// Converts bytes with glibc; false when glibc refuses them.
bool Iconv(const char* to, const char* from, const std::string& in, std::string& out) {
  return testing_support::IconvConvert(to, from, in, out);
}

std::u16string Units(const std::string& utf16le) { return testing_support::FromUtf16LeBytes(utf16le); }

// Backwards the units arrive last first, with the low surrogate ahead of the high one, so callers
// compare with the expected string reversed unit by unit.
std::u16string StepAll(TKVEditorData& d, bool backward) {
  std::u16string s;
  if (backward) {
    PosKVEdit p = d.PosAt(d.Size);
    while (p.Offset > 0) s.push_back(d.PrevChar(p));
  } else {
    PosKVEdit p = d.PosAt(0);
    while (p.Offset < d.Size) s.push_back(d.NextChar(p));
  }
  return s;
}

// Random code points from every UTF-8 length class, no surrogates.
std::string RandomUtf32le(std::mt19937& rng, int count) {
  // The length class is drawn first. Drawing evenly from all code points would make about 94 in
  // 100 of them four-byte forms and hardly test the shorter ones.
  std::uniform_int_distribution<int> kind(0, 3);
  std::string s;
  for (int i = 0; i < count; ++i) {
    uint32_t cp = 0;
    switch (kind(rng)) {
      case 0: cp = std::uniform_int_distribution<uint32_t>(0x01, 0x7F)(rng); break;
      case 1: cp = std::uniform_int_distribution<uint32_t>(0x80, 0x7FF)(rng); break;
      case 2:
        // Surrogates are drawn again because glibc refuses them in UTF-32, which would fail the
        // conversion and not the stepping.
        do cp = std::uniform_int_distribution<uint32_t>(0x800, 0xFFFF)(rng);
        while (cp >= 0xD800 && cp <= 0xDFFF);
        break;
      default: cp = std::uniform_int_distribution<uint32_t>(0x10000, 0x10FFFF)(rng); break;
    }
    // Low byte first: 0x1F600 becomes 00 F6 01 00.
    for (int b = 0; b < 4; ++b) s.push_back(static_cast<char>((cp >> (8 * b)) & 0xFF));
  }
  return s;
}

TEST(CharStepping, UnicodeEncodingsAgreeWithGlibc) {
  struct Member {
    EncodingId Id;
    const char* Name;
  };
  // The names carry the byte order, so glibc writes no byte order mark that would show up as an
  // extra unit.
  const Member members[] = {{1, "UTF-8"}, {4, "UTF-32LE"}, {5, "UTF-32BE"}, {6, "UTF-16LE"}, {7, "UTF-16BE"}};
  std::mt19937 rng(20261214);
  for (int round = 0; round < 20; ++round) {
    const std::string text = RandomUtf32le(rng, 300);
    std::string expected;
    // One list of expected units serves all five encodings, since each is converted from the same
    // text.
    ASSERT_TRUE(Iconv("UTF-16LE", "UTF-32LE", text, expected));
    const std::u16string units = Units(expected);
    for (const auto& m : members) {
      std::string bytes;
      ASSERT_TRUE(Iconv(m.Name, "UTF-32LE", text, bytes)) << m.Name;
      auto d = Store(TBytes(bytes.begin(), bytes.end()), m.Id);
      ASSERT_EQ(StepAll(*d, false), units) << m.Name << " round " << round;
      ASSERT_EQ(StepAll(*d, true), std::u16string(units.rbegin(), units.rend())) << m.Name << " round " << round;
    }
  }
}

// Decodes one byte with glibc; -1 when glibc has no character for it.
int GlibcByte(const std::string& name, uint8_t b) {
  std::string out;
  // Anything but exactly one UTF-16 unit counts as no character.
  if (!Iconv("UTF-16LE", name.c_str(), std::string(1, static_cast<char>(b)), out) || out.size() != 2) return -1;
  // The casts keep bytes from 80 up from being sign-extended: AC 20 gives 0x20AC.
  return uint8_t(out[0]) | (uint8_t(out[1]) << 8);
}

TEST(CharStepping, SingleByteMembersAgreeWithGlibc) {
  // The glibc names of the members, as the code-page tests list them.
  std::ifstream in(std::string(VTQ_SOURCE_DIR) + "/tests/text/data/codepages_glibc.tsv");
  ASSERT_TRUE(in.good());
  std::vector<std::pair<int, std::string>> members;
  std::string line;
  while (std::getline(in, line)) {
    std::stringstream ss(line);
    std::string kind, id, name;
    std::getline(ss, kind, '\t');
    std::getline(ss, id, '\t');
    std::getline(ss, name, '\t');
    // The id is parsed for member rows alone, so other kinds of row may hold any text in that
    // column.
    if (kind == "member") members.emplace_back(std::stoi(id), name);
  }
  // Keeps a file that opens but yields few rows from passing with hardly any comparison made.
  ASSERT_GE(members.size(), 50u);
  std::mt19937 rng(7);
  for (const auto& [id, name] : members) {
    const EncodingId e = static_cast<EncodingId>(id);
    // Bytes on which the member's table and glibc agree one by one (the
    // code-page tests account for the others); the run is then compared whole.
    // Combining marks are left out: glibc composes them with the letter before,
    // while the buffers read every byte as one character.
    std::vector<uint8_t> usable;
    const auto& marks = UnicodeCategoryTable();
    for (int b = 0; b < 256; ++b) {
      const char16_t ours = SingleByteDecode(e, static_cast<uint8_t>(b));
      if (UnicodeCategoryBit(marks[ours]) & UnicodeGroupMark) continue;
      // A refused byte gives -1, which equals no char16_t, so it drops out here.
      if (GlibcByte(name, static_cast<uint8_t>(b)) == ours) usable.push_back(static_cast<uint8_t>(b));
    }
    // Must hold before the next line, where size() - 1 would wrap around for an empty list.
    ASSERT_GE(usable.size(), 100u) << name;
    std::uniform_int_distribution<size_t> pick(0, usable.size() - 1);
    std::string bytes;
    for (int i = 0; i < 2000; ++i) bytes.push_back(static_cast<char>(usable[pick(rng)]));
    std::string expected;
    ASSERT_TRUE(Iconv("UTF-16LE", name.c_str(), bytes, expected)) << name;
    const std::u16string units = Units(expected);
    auto d = Store(TBytes(bytes.begin(), bytes.end()), e);
    // Compared inside EXPECT_TRUE, so a failure prints the member's name and not two strings of
    // 2000 units.
    EXPECT_TRUE(StepAll(*d, false) == units) << name;
    EXPECT_TRUE(StepAll(*d, true) == std::u16string(units.rbegin(), units.rend())) << name;
  }
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

// UTF-8 made of well-formed characters and malformed pieces of every kind: a
// stray continuation byte, a lone lead, two-, three- and four-byte forms cut
// short, overlong forms, encoded surrogates, forms beyond U+10FFFF, F8-FF.
TBytes MalformedUtf8(std::mt19937& rng, int pieces) {
  // Neighbouring pieces may join into something new: E4 followed by 80 80 reads as the well-formed
  // U+4000. The random order thus covers more than the pieces listed.
  static const std::vector<TBytes> kPieces = {
      {'a'}, {' '}, {0xCE, 0xB1}, {0xE4, 0xB8, 0x80}, {0xF0, 0x9F, 0x98, 0x80}, {0xF4, 0x8F, 0xBF, 0xBF},
      {0x80}, {0xBF}, {0x80, 0x80}, {0xC4}, {0xE4}, {0xF0}, {0xE4, 0xB8}, {0xF0, 0x9F}, {0xF0, 0x9F, 0x98},
      {0xC0, 0x80}, {0xC1, 0xBF}, {0xE0, 0x80, 0x80}, {0xF0, 0x80, 0x80, 0x80}, {0xED, 0xA0, 0x80},
      {0xED, 0xBF, 0xBF}, {0xF4, 0x90, 0x80, 0x80}, {0xF7, 0xBF, 0xBF, 0xBF}, {0xF8, 0x88, 0x80, 0x80, 0x80},
      {0xFE}, {0xFF}, {0x9F, 0x98, 0x80}};
  TBytes out;
  for (int i = 0; i < pieces; ++i) {
    const TBytes& p = kPieces[rng() % kPieces.size()];
    out.insert(out.end(), p.begin(), p.end());
  }
  return out;
}

// The bytes in blocks of Lo to Hi bytes.
std::unique_ptr<TKVEditorDataBuffered> Blocks(const TBytes& bytes, uint32_t seed, size_t lo, size_t hi) {
  std::mt19937 rng(seed);
  std::vector<TBytes> pieces;
  for (size_t i = 0; i < bytes.size();) {
    // Takes lo to hi bytes, both included, or whatever is left, so the last block may be shorter
    // than lo. With 17 and 40 the draw is 17 plus 0 to 23. Cuts ignore character boundaries, so a
    // sequence may be split between blocks.
    const size_t n = std::min(bytes.size() - i, lo + rng() % (hi - lo + 1));
    pieces.emplace_back(bytes.begin() + long(i), bytes.begin() + long(i + n));
    i += n;
  }
  // Empty input still gives one empty block.
  if (pieces.empty()) pieces.emplace_back();
  return testing_support::StoreOfBlocks(pieces, encUtf8);
}

// Malformed UTF-8 reads backwards as the same characters, at the same
// offsets, as forwards: in one piece of memory, in blocks of one to three
// bytes (every decoder step crosses blocks), and in blocks long enough to be
// decoded in place between their margins.
TEST(CharStepping, MalformedUtf8ReadsTheSameBackwardsAsForwards) {
  std::mt19937 rng(8);
  for (int round = 0; round < 300; ++round) {
    const TBytes bytes = MalformedUtf8(rng, 1 + int(rng() % 40));
    auto whole = stepping_test::Contiguous(bytes, encUtf8);
    // The walk over the store in one piece sets the steps that the other layouts have to repeat.
    const stepping_test::Steps forward = stepping_test::WalkForward(*whole, 4);
    auto tiny = stepping_test::SmallBlocks(bytes, encUtf8, rng());
    auto wide = Blocks(bytes, rng(), 17, 40);
    // The whole store is listed again for its backward walk. The casts give the three pointers the
    // one type a braced list needs.
    for (TKVEditorData* s : {static_cast<TKVEditorData*>(whole.get()), static_cast<TKVEditorData*>(tiny.get()),
                             static_cast<TKVEditorData*>(wide.get())}) {
      ASSERT_EQ(stepping_test::WalkForward(*s, 4), forward) << stepping_test::Hex(bytes);
      // The backward walk is compared with the forward steps directly, in the same order and with
      // the same offsets. The bytes are printed on failure because the input is random.
      ASSERT_EQ(stepping_test::WalkBackwardAsForward(*s, 4), forward) << stepping_test::Hex(bytes);
    }
  }
}

}  // namespace
}  // namespace vtq
