// Stepping in the Indic encodings (ISCII, Mac Devanagari, Mac Gujarati, Mac
// Gurmukhi) and the Vietnamese encodings VNI and VIQR: hand-made edge cases,
// the whole-text converters as the oracle of forward reading, and backward
// reading and alignment against forward reading.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "buffer/char_stepping.h"
#include "stepping_test_support.h"
#include "text/iscii.h"
#include "text/vietnamese.h"

namespace vtq {
namespace {

using stepping_test::Step;
using stepping_test::Steps;
using stepping_test::EdgeCase;
using stepping_test::ReadBackward;

// VNI (160) and VIQR (161) are left out because they have tests of their own, with other alphabets
// and converters to compare with.
const EncodingId kIndic[] = {150, 151, 152, 153, 154, 155, 156, 157, 158, 192, 193, 194};

// The limit handed to the walking helpers. VIQR needs three bytes for a base letter with two
// marks, as in a ( ' for U+1EAF; the others need two at most, as in A1 E9 for OM.
int32_t Longest(EncodingId e) { return e == 161 ? 3 : 2; }

TEST(StepIndic, ReadsTheEdgeCasesInBothDirections) {
  // The second argument is the distance from the Devanagari block: 128 leads to Bengali and 256 to
  // Gurmukhi, just as candrabindu is 0x0901 in one and 0x0981 in the other.
  const char16_t ka = IsciiToUnicode(0xB3, 0);        // Devanagari KA
  const char16_t gurmukhiKa = IsciiToUnicode(0xB3, 256);
  const char16_t bengaliKa = IsciiToUnicode(0xB3, 128);
  const std::vector<EdgeCase> cases = {
      {"devanagari OM", 150, {0xA1, 0xE9}, {{0x0950, 2}}, {{0x0950, 0}}},
      {"gujarati OM", 153, {0xA1, 0xE9}, {{0x0AD0, 2}}, {{0x0AD0, 0}}},
      {"mac gujarati OM", 193, {0xA1, 0xE9}, {{0x0AD0, 2}}, {{0x0AD0, 0}}},
      {"candrabindu before a consonant", 150, {0xA1, 0xB3}, {{0x0901, 1}, {ka, 2}}, {{ka, 1}, {0x0901, 0}}},
      {"bengali candrabindu alone", 151, {0xA1}, {{0x0981, 1}}, {{0x0981, 0}}},
      {"gurmukhi tippi after a consonant", 152, {0xB3, 0xA2}, {{gurmukhiKa, 1}, {0x0A70, 2}},
       {{0x0A70, 1}, {gurmukhiKa, 0}}},
      {"gurmukhi bindi after AA", 152, {0xA5, 0xA2}, {{IsciiToUnicode(0xA5, 256), 1}, {0x0A02, 2}},
       {{0x0A02, 1}, {IsciiToUnicode(0xA5, 256), 0}}},
      {"gurmukhi tippi after consonant and nukta", 152, {0xB3, 0xE9, 0xA2},
       {{gurmukhiKa, 1}, {0x0A3C, 2}, {0x0A70, 3}}, {{0x0A70, 2}, {0x0A3C, 1}, {gurmukhiKa, 0}}},
      {"gurmukhi addak", 152, {0xB3, 0xE8, 0xB3}, {{0x0A71, 2}, {gurmukhiKa, 3}}, {{gurmukhiKa, 2}, {0x0A71, 0}}},
      {"mac gurmukhi addak", 194, {0xB3, 0xE8, 0xB3}, {{0x0A71, 2}, {gurmukhiKa, 3}}, {{gurmukhiKa, 2}, {0x0A71, 0}}},
      {"gurmukhi RRA", 152, {0xBF, 0xE9}, {{0x0A5C, 2}}, {{0x0A5C, 0}}},
      {"devanagari doubled consonant is no addak", 150, {0xB3, 0xE8, 0xB3}, {{ka, 1}, {0x094D, 2}, {ka, 3}},
       {{ka, 2}, {0x094D, 1}, {ka, 0}}},
      {"explicit halant", 150, {0xB3, 0xE8, 0xE8}, {{ka, 1}, {0x094D, 2}, {0x200C, 3}},
       {{0x200C, 2}, {0x094D, 1}, {ka, 0}}},
      {"soft halant", 150, {0xB3, 0xE8, 0xE9}, {{ka, 1}, {0x094D, 2}, {0x200D, 3}},
       {{0x200D, 2}, {0x094D, 1}, {ka, 0}}},
      {"three halants", 151, {0xE8, 0xE8, 0xE8}, {{0x09CD, 1}, {0x200C, 2}, {0x09CD, 3}},
       {{0x09CD, 2}, {0x200C, 1}, {0x09CD, 0}}},
      {"bengali consonant", 151, {0xB3}, {{bengaliKa, 1}}, {{bengaliKa, 0}}},
      {"viqr breve and acute", 161, {'a', '(', '\''}, {{0x1EAF, 3}}, {{0x1EAF, 0}}},
      {"viqr acute", 161, {'a', '\''}, {{0x00E1, 2}}, {{0x00E1, 0}}},
      {"viqr acute is no stacking mark", 161, {'a', '\'', '.'}, {{0x00E1, 2}, {'.', 3}}, {{'.', 2}, {0x00E1, 0}}},
      {"viqr no such letter", 161, {'E', '('}, {{'E', 1}, {'(', 2}}, {{'(', 1}, {'E', 0}}},
      {"viqr escaped mark", 161, {'a', '\\', '\''}, {{'a', 1}, {'\'', 3}}, {{'\'', 1}, {'a', 0}}},
      {"viqr escaped backslash stays", 161, {'\\', '\\'}, {{'\\', 1}, {'\\', 2}}, {{'\\', 1}, {'\\', 0}}},
      {"viqr d with stroke", 161, {'d', 'd'}, {{0x0111, 2}}, {{0x0111, 0}}},
      {"viqr D with stroke", 161, {'D', 'D'}, {{0x0110, 2}}, {{0x0110, 0}}},
      {"viqr mixed case is no stroke", 161, {'D', 'd'}, {{'D', 1}, {'d', 2}}, {{'d', 1}, {'D', 0}}},
      // Forward reading pairs the letters from the start of the run; reading
      // backward counts the run so that it pairs them alike.
      {"viqr odd run of d", 161, {'d', 'd', 'd'}, {{0x0111, 2}, {'d', 3}}, {{'d', 2}, {0x0111, 0}}},
      {"viqr even run of d", 161, {'x', 'd', 'd', 'd', 'd'}, {{'x', 1}, {0x0111, 3}, {0x0111, 5}},
       {{0x0111, 3}, {0x0111, 1}, {'x', 0}}},
      // A byte outside the spellings reads as its own value wherever it stands.
      {"viqr high byte at the ends", 161, {0x80, 'a', 0x80}, {{0x0080, 1}, {'a', 2}, {0x0080, 3}},
       {{0x0080, 2}, {'a', 1}, {0x0080, 0}}},
  };
  for (const auto& c : cases) {
    auto d = stepping_test::Contiguous(c.Bytes, c.Encoding);
    // The small blocks can cut a sequence in two, so a step may have to look into the next or the
    // previous block for the rest of a character.
    auto b = stepping_test::SmallBlocks(c.Bytes, c.Encoding, 5);
    // The casts give the braced list one element type. The pointers are borrowed; `d` and `b` own
    // the stores until the end of the iteration.
    for (TKVEditorData* s : {static_cast<TKVEditorData*>(d.get()), static_cast<TKVEditorData*>(b.get())}) {
      EXPECT_EQ(stepping_test::WalkForward(*s, Longest(c.Encoding)), c.Forward) << c.Name;
      EXPECT_EQ(ReadBackward(*s), c.Backward) << c.Name;
    }
  }
}

// The bytes of one VNI letter with a diacritic byte (two bytes).
TBytes VniPair(char16_t letter) {
  // UnicodeToVni packs both bytes into one value, with the first byte in the high half. A letter
  // that takes a single byte would leave that half zero.
  const uint16_t v = UnicodeToVni(letter);
  return {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v & 0xFF)};
}

TEST(StepIndic, VniReadsLetterAndDiacriticAsOne) {
  const TBytes pair = VniPair(0x1EA1);  // a with dot below
  // Guards the rest of the test: with a zero here the letter would not be a pair, and the offsets
  // below would be wrong.
  ASSERT_NE(pair[0], 0);
  const TBytes bytes = {'x', pair[0], pair[1], 'y'};
  auto d = stepping_test::SmallBlocks(bytes, 160, 2);
  // The pair counts as one step of two bytes, so the offsets go 1, 3, 4.
  const Steps expected = {{'x', 1}, {0x1EA1, 3}, {'y', 4}};
  EXPECT_EQ(stepping_test::WalkForward(*d, 2), expected);
  EXPECT_EQ(stepping_test::WalkBackwardAsForward(*d, 2), expected);
  // Offset 2 lies between the letter and its diacritic. Aligning with true moves on to the end of
  // the pair.
  PosKVEdit p = d->PosAt(2);
  d->AlignPos(p, true);
  EXPECT_EQ(p.Offset, 3);
  // AlignPos changed the position, so it is set inside the pair again before trying the other
  // direction, which goes back to the start of the letter.
  p = d->PosAt(2);
  d->AlignPos(p, false);
  EXPECT_EQ(p.Offset, 1);
}

TEST(StepIndic, AlignsCursorsInsideCharacters) {
  // The numbers are the cursor offset, then where it lands when aligned forward and when aligned
  // backward. Offset 2 inside OM at 1 to 3 gives 3 and 1; on a boundary all three are equal. The
  // VIQR rows show that the bytes on both sides matter: after a in a ( ' the end is 3, but in a '
  // . it is 2, because the full stop does not join the letter.
  stepping_test::ExpectAlignments({
      {"inside OM", 150, {0x41, 0xA1, 0xE9, 0x41}, 2, 3, 1},
      {"inside gurmukhi RRA", 152, {0xBF, 0xE9}, 1, 2, 0},
      {"devanagari consonant with nukta is two characters", 150, {0xBF, 0xE9}, 1, 1, 1},
      {"inside an addak", 152, {0xB3, 0xE8, 0xB3}, 1, 2, 0},
      {"after an addak", 152, {0xB3, 0xE8, 0xB3}, 2, 2, 2},
      {"halant before another consonant", 152, {0xB3, 0xE8, 0xB4}, 1, 1, 1},
      {"viqr inside a two-mark letter after the base", 161, {'a', '(', '\''}, 1, 3, 0},
      {"viqr inside a two-mark letter after the first mark", 161, {'a', '(', '\''}, 2, 3, 0},
      {"viqr letter whose second mark does not belong", 161, {'a', '\'', '.'}, 1, 2, 0},
      {"viqr escaped mark", 161, {'\\', '\''}, 1, 2, 0},
      {"viqr inside dd", 161, {'d', 'd', 'd'}, 1, 2, 0},
      {"viqr after dd", 161, {'d', 'd', 'd'}, 2, 2, 2},
      {"viqr base before a plain letter", 161, {'a', 'b'}, 1, 1, 1},
  });
}

// ISCII bytes with rules of their own, their neighbours and plain letters.
const std::vector<uint8_t> kIsciiAlphabet = {0x20, 0x41, 0x80, 0x91, 0xA1, 0xA2, 0xA4, 0xA5, 0xA6, 0xB3,
                                             0xB4, 0xBF, 0xD9, 0xDA, 0xDB, 0xE8, 0xE8, 0xE9, 0xE9, 0xFF};

// No converter is consulted here. The forward reading of the contiguous store is the reference for
// the small blocks, for backward reading and for alignment, so a mistake common to all of them
// would pass; the edge cases above pin the actual characters.
TEST(StepIndic, IndicBytesReadTheSameBothWaysAndAlign) {
  std::mt19937 rng(91);
  for (const EncodingId e : kIndic) {
    for (int round = 0; round < 40; ++round) {
      // Lengths run from 1 to 60. E8 and E9 stand twice in the alphabet, which makes runs of them
      // and their joining rules come up more often.
      const TBytes bytes = stepping_test::RandomBytes(rng, kIsciiAlphabet, 1 + rng() % 60);
      auto d = stepping_test::Contiguous(bytes, e);
      auto b = stepping_test::SmallBlocks(bytes, e, rng());
      const Steps forward = stepping_test::WalkForward(*d, 2);
      ASSERT_EQ(stepping_test::WalkForward(*b, 2), forward) << int(e) << ": " << stepping_test::Hex(bytes);
      for (TKVEditorData* s : {static_cast<TKVEditorData*>(d.get()), static_cast<TKVEditorData*>(b.get())}) {
        ASSERT_EQ(stepping_test::WalkBackwardAsForward(*s, 2), forward) << int(e) << ": " << stepping_test::Hex(bytes);
        // The helper returns -1 when it finds no offset that aligns differently from the
        // boundaries in `forward`.
        ASSERT_EQ(stepping_test::FirstMisalignedOffset(*s, forward), -1) << int(e) << ": " << stepping_test::Hex(bytes);
      }
    }
  }
}

// Drops the offsets, because the whole-text converters return characters without positions.
std::u16string Units(const Steps& steps) {
  std::u16string s;
  for (const Step& x : steps) s.push_back(x.Unit);
  return s;
}

TEST(StepIndic, VietnameseBytesReadAsTheConvertersReadThem) {
  // VIQR's letters, marks, escape and stroke letters, and a few others.
  const std::vector<uint8_t> viqr = {'a', 'A', 'e', 'o', 'u', 'y', 'd', 'D', '(', '^', '+', '\'', '`',
                                     '?', '~', '.', '\\', 'x', ' ', 0x80, 0xE1};
  // Base letters, plain characters and one byte below the range added next, so that diacritic
  // bytes also turn up after something they cannot join.
  std::vector<uint8_t> vni = {'a', 'A', 'e', 'o', 'u', 'y', 'd', 'D', 'x', ' ', 0x80};
  // The counter is an int because a uint8_t would wrap from FF to 0 and the loop would not end.
  for (int b = 0xC0; b <= 0xFF; ++b) vni.push_back(static_cast<uint8_t>(b));
  std::mt19937 rng(160);
  for (int round = 0; round < 200; ++round) {
    const TBytes v = stepping_test::RandomBytes(rng, vni, 1 + rng() % 60);
    auto dv = stepping_test::SmallBlocks(v, 160, rng());
    const Steps fv = stepping_test::WalkForward(*dv, 2);
    // The converter checks the characters but not where they end; the backward and alignment
    // checks below cover the boundaries.
    ASSERT_EQ(Units(fv), VniStringToUnicode(std::string(v.begin(), v.end()))) << stepping_test::Hex(v);
    EXPECT_EQ(stepping_test::WalkBackwardAsForward(*dv, 2), fv) << stepping_test::Hex(v);
    EXPECT_EQ(stepping_test::FirstMisalignedOffset(*dv, fv), -1) << stepping_test::Hex(v);

    // Backslashes, marks and runs of d fall in random order here, so reading backward has to work
    // out from the earlier bytes whether a mark is escaped and how the d letters pair.
    const TBytes q = stepping_test::RandomBytes(rng, viqr, 1 + rng() % 60);
    auto dq = stepping_test::SmallBlocks(q, 161, rng());
    // The limit is 3 here, for a base letter followed by two marks.
    const Steps fq = stepping_test::WalkForward(*dq, 3);
    ASSERT_EQ(Units(fq), ViqrStringToUnicode(std::string(q.begin(), q.end()))) << stepping_test::Hex(q);
    ASSERT_EQ(stepping_test::WalkBackwardAsForward(*dq, 3), fq) << stepping_test::Hex(q);
    ASSERT_EQ(stepping_test::FirstMisalignedOffset(*dq, fq), -1) << stepping_test::Hex(q);
  }
}

// Random Vietnamese text: letters with and without diacritics that VNI
// writes and reads back as themselves, and plain ASCII.
std::u16string VietnameseText(std::mt19937& rng, size_t n) {
  std::u16string letters;
  // Tries each code point from U+00C0 to U+1EFF and keeps those that survive a round trip through
  // VNI; the rest come back as something else.
  for (char16_t c = 0xC0; c < 0x1F00; ++c) {
    const std::u16string one(1, c);
    if (VniStringToUnicode(UnicodeToVniString(one)) == one) letters.push_back(c);
  }
  // Encoding the characters that VNI lacks may set the shared flag, so it is cleared before the
  // text is built.
  ConversionLost = false;
  const std::u16string ascii = u"abcdeghiklmnopqrstuvxy ABDEGHIOUY,.";
  std::u16string s;
  // About half of the units are letters from the filtered list. That list must not be empty, or
  // the remainder would divide by zero.
  for (size_t i = 0; i < n; ++i) s.push_back(rng() % 2 ? letters[rng() % letters.size()] : ascii[rng() % ascii.size()]);
  return s;
}

// The random bytes of the test before this one are often nonsense; here the encoders produce the
// bytes, so the spellings are those of real letters.
TEST(StepIndic, WellFormedVietnameseReadsBackInBothDirections) {
  std::mt19937 rng(1258);
  for (int round = 0; round < 30; ++round) {
    const std::u16string text = VietnameseText(rng, 200);
    const std::string vni = UnicodeToVniString(text);
    // The iterator pair turns the chars of the string into the unsigned bytes that the store
    // takes.
    auto d = stepping_test::SmallBlocks(TBytes(vni.begin(), vni.end()), 160, rng());
    const Steps forward = stepping_test::WalkForward(*d, 2);
    // (A letter whose own byte is a diacritic byte joins a base letter before
    // it: the converter reads the text so too.)
    ASSERT_EQ(Units(forward), VniStringToUnicode(vni));
    ASSERT_EQ(stepping_test::WalkBackwardAsForward(*d, 2), forward);
    ASSERT_EQ(stepping_test::FirstMisalignedOffset(*d, forward), -1);

    // The same text in the other spelling. The expected value is the converter's reading of the
    // bytes and not `text` itself, so the test makes no claim that the encoding keeps the text
    // unchanged.
    const std::string viqr = UnicodeToViqrString(text);
    auto q = stepping_test::SmallBlocks(TBytes(viqr.begin(), viqr.end()), 161, rng());
    const Steps fq = stepping_test::WalkForward(*q, 3);
    ASSERT_EQ(Units(fq), ViqrStringToUnicode(viqr));
    // Backward reading has to arrive at the same steps as forward reading, although it meets the
    // marks before the letter they belong to.
    ASSERT_EQ(stepping_test::WalkBackwardAsForward(*q, 3), fq);
    ASSERT_EQ(stepping_test::FirstMisalignedOffset(*q, fq), -1);
  }
}

}  // namespace
}  // namespace vtq
