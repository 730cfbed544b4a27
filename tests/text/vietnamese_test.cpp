/*
 * Checks the VNI and VIQR converters by fixed examples and by sweeps over whole input ranges. VNI
 * text is read in both directions, and the two directions are compared byte pair by byte pair.
 * VIQR output depends on a state word passed from one unit to the next, so its tests cover single
 * units, whole strings and arbitrary state values. Both encoders report an unmappable unit through
 * the shared flag ConversionLost, which has to be cleared before a conversion whose result is
 * checked.
 */
#include "text/vietnamese.h"

#include "text/codepages.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace vtq {
namespace {

// Takes int values because a byte such as 0xF9 would be a narrowing error in a list of signed
// char.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

template <typename S>
std::string Hex(const S& s) {
  std::ostringstream o;
  // The unsigned step stops sign extension: where char is signed, byte 0xF9 would otherwise print
  // as fffffff9. The int keeps the stream from printing a character.
  for (auto c : s) o << std::hex << int(std::make_unsigned_t<decltype(c)>(c)) << ' ';
  return o.str();
}

// ---- VNI ----------------------------------------------------------------------------

TEST(Vni, ReadsForwards) {
  struct Case {
    std::string In;
    std::u16string Out;
  };
  const Case cases[] = {
      {Bytes({0x61, 0xF9}), u"\u00E1"},
      {Bytes({0x41, 0xF9}), u"A\u00F9"},
      {Bytes({0xF9}), u"\u00F9"},
      {Bytes({0x59, 0xCF}), u"Y\u00CF"},
      {Bytes({0xCE}), u"\u1EF4"},
      {Bytes({0x61, 0xE2, 0xF9}), u"\u00E2\u00F9"},
      {Bytes({0x41, 0xC1}), u"\u1EA4"},
      {Bytes({0xF4, 0xF9}), u"\u1EDB"},
      {Bytes({0x41, 0xC4}), u"\u1EAC"},
      {Bytes({0x61, 0xEB}), u"\u1EB7"},
      {Bytes({0xD1, 0xF1, 0xC6, 0xD3, 0xD6}), u"\u0110\u0111\u1EC8\u0128\u01AF"},
      {Bytes({0x45, 0xCA}), u"E\u00CA"},  // E takes no breve
      {Bytes({0x61}), u"a"},
      {"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(VniStringToUnicode(c.In), c.Out) << Hex(c.In);
  // Starts at -1 so that an output left unwritten can't pass for 0. The result counts the bytes
  // used beyond the first, and a second byte of 0 stands for no following byte.
  int32_t consumed = -1;
  EXPECT_EQ(VniToUnicode(0x61, 0, consumed), u'a');
  EXPECT_EQ(consumed, 0);
  EXPECT_EQ(VniToUnicode(0x61, 0xF9, consumed), 0x00E1);
  EXPECT_EQ(consumed, 1);
}

TEST(Vni, ReadsBackwards) {
  int32_t combined = -1;
  // Over 0x61 0xE2 0xF9: U+00F9 alone, then U+00E2 over two bytes.
  EXPECT_EQ(VniToUnicodeBackward(0xE2, 0xF9, combined), 0x00F9);
  // 0 means that only the last byte was used, so the next step back looks at 0x61 and 0xE2, which
  // do combine.
  EXPECT_EQ(combined, 0);
  EXPECT_EQ(VniToUnicodeBackward(0x61, 0xE2, combined), 0x00E2);
  EXPECT_EQ(combined, 1);
  EXPECT_EQ(VniToUnicodeBackward(0, 0xF9, combined), 0x00F9);
  EXPECT_EQ(combined, 0);
}

// Backwards reading agrees with forwards reading for every pair of bytes.
TEST(Vni, BackwardAgreesWithForward) {
  int pairs = 0;
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) {
      int32_t consumed = -1, combined = -1;
      const char16_t f = VniToUnicode(uint8_t(a), uint8_t(b), consumed);
      const char16_t r = VniToUnicodeBackward(uint8_t(a), uint8_t(b), combined);
      ASSERT_EQ(consumed, combined) << a << " " << b;
      if (combined == 1) {
        ASSERT_EQ(f, r);
        ++pairs;
      } else {
        // Without a combination the backward result is the second byte read alone, whatever
        // precedes it.
        int32_t unused = 0;
        ASSERT_EQ(r, VniToUnicode(uint8_t(b), 0, unused));
      }
    }
  // Pins the number of combining pairs, since a pair lost in both directions would still pass the
  // comparisons above.
  EXPECT_EQ(pairs, 116);
}

TEST(Vni, EncodesPointValues) {
  struct Case {
    char16_t Unit;
    // A two-byte result holds the base in the high byte and the mark in the low one: U+1EA4 gives
    // 0x41C1, the bytes 0x41 0xC1.
    int Value;  // -1: unmappable
  };
  const Case cases[] = {
      {0x0041, 0x41},   {0x00BF, 0xBF},   {0x00C0, 0x41D8}, {0x1EA4, 0x41C1}, {0x1EDB, 0xF4F9},
      {0x0110, 0xD1},   {0x00D0, 0xD1},   {0x0111, 0xF1},   {0x00F0, 0xF1},   {0x00C4, 0xC4},
      {0x00CC, 0xCC},   {0x00ED, 0xED},   {0x1EF4, 0xCE},   {0x1EF5, 0xEE},   {0x01B0, 0xF6},
      {0x1EF3, 0x79F8}, {0x1EB6, 0x41CB}, {0x00F8, -1},     {0x00C6, -1},     {0x00FF, -1},
      {0x1EFA, -1}, {0xD800, -1},     {0xFFFF, -1},     {0x0300, -1},
  };
  for (const auto& c : cases) {
    ConversionLost = false;
    EXPECT_EQ(UnicodeToVni(c.Unit), c.Value < 0 ? 0x3F : c.Value) << std::hex << int(c.Unit);
    EXPECT_EQ(ConversionLost, c.Value < 0) << std::hex << int(c.Unit);
  }
}

// 344 code units are mappable, and every one reads back as itself when written
// alone, except the one-way eths.
TEST(Vni, MappableUnitsRoundTrip) {
  int mappable = 0;
  for (unsigned u = 0; u <= 0xFFFF; ++u) {
    ConversionLost = false;
    const std::string bytes = UnicodeToVniString(std::u16string(1, char16_t(u)));
    if (ConversionLost) continue;
    ++mappable;
    const std::u16string back = VniStringToUnicode(bytes);
    // U+00D0 shares byte 0xD1 with U+0110 and U+00F0 shares 0xF1 with U+0111. Reading has to pick
    // one of each, and picks the D with stroke.
    if (u == 0x00D0 || u == 0x00F0) {
      EXPECT_EQ(back, std::u16string(1, u == 0x00D0 ? u'\u0110' : u'\u0111'));
    } else {
      EXPECT_EQ(back, std::u16string(1, char16_t(u))) << std::hex << u;
    }
  }
  EXPECT_EQ(mappable, 344);
}

TEST(Vni, LatinDiacriticBytesJoinAPrecedingBase) {
  EXPECT_EQ(Hex(UnicodeToVniString(u"A\u00C4")), Hex(Bytes({0x41, 0xC4})));
  // Round trips hold for single units but not for all strings: U+00C4 is written as byte 0xC4,
  // which after an A is read as a mark.
  EXPECT_EQ(VniStringToUnicode(UnicodeToVniString(u"A\u00C4")), u"\u1EAC");
  const std::u16string text = u"Ti\u1EBFng Vi\u1EC7t c\u00F3 d\u1EA5u: \u0110\u01B0\u1EDDng ph\u1ED1 \u1EDF H\u00E0 N\u1ED9i.";
  ConversionLost = false;
  EXPECT_EQ(VniStringToUnicode(UnicodeToVniString(text)), text);
  EXPECT_FALSE(ConversionLost);
  ConversionLost = false;
  // Each half of the surrogate pair is replaced separately, hence two question marks.
  EXPECT_EQ(UnicodeToVniString(u"\U0001F600"), "??");
  EXPECT_TRUE(ConversionLost);
}

// ---- VIQR ---------------------------------------------------------------------------

struct TViqrOut {
  std::string Bytes;
  int32_t State;
};

TViqrOut Viqr(char16_t c, int32_t state) {
  // The filler shows whether the encoder touches bytes beyond the count it returns.
  uint8_t b[3] = {0xEE, 0xEE, 0xEE};
  const int32_t n = UnicodeToViqr(c, &b[0], &b[1], &b[2], state);
  EXPECT_TRUE(n >= 1 && n <= 3);
  for (int i = n; i < 3; ++i) EXPECT_EQ(b[i], 0xEE) << "wrote past its count";
  return {std::string(reinterpret_cast<char*>(b), static_cast<size_t>(n)), state};
}

// A letter's index is the sum of its vowel, mark and tone offsets, and 0xFFFD fills combinations
// that don't exist. The y row starts at 253, so adding 22 for the tilde reaches 275, the last of
// the 276 entries. An offset of -1 means the character doesn't play that part and must be ruled
// out before adding.
TEST(Viqr, Tables) {
  int letters = 0, capitals = 0;
  for (int i = 0; i < 276; ++i) {
    if (ViqrComposition[i] == 0xFFFD) continue;
    ++letters;
    // The first 138 entries belong to the capital vowels, the rest to the small ones.
    if (i < 138) ++capitals;
  }
  EXPECT_EQ(letters, 132);
  EXPECT_EQ(capitals, 66);
  EXPECT_EQ(ViqrVowelIndex['A'], 0);
  EXPECT_EQ(ViqrVowelIndex['y'], 253);
  EXPECT_EQ(ViqrVowelIndex['B'], -1);
  EXPECT_EQ(ViqrMarkIndex['~'], 22);
  EXPECT_EQ(ViqrMarkIndex['+'], 16);
  EXPECT_EQ(ViqrToneIndex['?'], 4);
  EXPECT_EQ(ViqrToneIndex['('], -1);
  EXPECT_EQ(ViqrModifierMarks().Count(), 3u);
  EXPECT_TRUE(ViqrModifierMarks().Contains('+'));
  EXPECT_EQ(ViqrComposition[ViqrVowelIndex['A'] + ViqrMarkIndex['^'] + ViqrToneIndex['\'']], 0x1EA4);
  EXPECT_EQ(ViqrComposition[ViqrVowelIndex['o'] + ViqrMarkIndex['+'] + ViqrToneIndex['.']], 0x1EE3);
  EXPECT_EQ(ViqrComposition[ViqrVowelIndex['A'] + ViqrMarkIndex['+']], 0xFFFD);
  EXPECT_EQ(ViqrComposition[ViqrVowelIndex['i'] + ViqrMarkIndex['~']], 0x0129);
}

TEST(Viqr, EncodesPointValues) {
  struct Case {
    char16_t Unit;
    std::string Out;
    bool Lost;
  };
  const Case cases[] = {
      {0x1EA4, "A^'", false}, {0x1EE3, "o+.", false}, {0x00C0, "A`", false}, {0x0111, "dd", false},
      {0x00F0, "dd", false},  {0x0110, "DD", false},  {0x00D0, "DD", false}, {0x0302, "^", false},
      {0x0323, ".", false},   {0x031B, "+", false},   {0x00C4, "\xC4", false}, {0x00FF, "\xFF", false},
      {0x0102, "A(", false},  {0x1EF9, "y~", false},  {0x0114, "?", true},   {0x00C3 + 0x100, "?", true},
      {0xD800, "?", true},    {0x00B5, "\xB5", false}, {0x0041, "A", false},
  };
  for (const auto& c : cases) {
    ConversionLost = false;
    const TViqrOut out = Viqr(c.Unit, 0);
    EXPECT_EQ(out.Bytes, c.Out) << std::hex << int(c.Unit);
    EXPECT_EQ(ConversionLost, c.Lost) << std::hex << int(c.Unit);
    // Bit 0 records that a unit at or above U+00C0 was met. Even an unmappable one sets it, while
    // U+00B5 does not.
    EXPECT_EQ(out.State & 1, c.Unit >= 0xC0 ? 1 : 0);
  }
  // The whole word is 1: the replacement question mark leaves no tail that a later mark could
  // join.
  EXPECT_EQ(Viqr(0x0114, 0).State, 1);
}

// Before the first such letter marks go out bare, so plain "y?" is written unchanged although the
// reader turns it into U+1EF7. Afterwards a backslash is added only where the reader would
// otherwise join the mark to what was just written.
TEST(Viqr, EscapesMarksOnlyAfterAVietnameseLetterWasMet) {
  struct Case {
    std::u16string In;
    std::string Out;
  };
  const Case cases[] = {
      {u"y?", "y?"},                                   // nothing at or above U+00C0 yet
      {u"\u00E1y?", "a'y\\?"},                         // y? would read as y with hook above
      {u"\u00E1x?", "a'x?"},                           // x takes no mark
      {u"\u00E1i(", "a'i("},                           // i takes no breve
      {u"\u00E1a(", "a'a\\("},
      {u"\u00E2'", "a^\\'"},                           // a tone would join a^
      {u"\u00E2(", "a^("},                             // a breve would not
      {u"\u1EA5'", "a^''"},                            // a complete letter takes nothing more
      {u"\u00E1a\u0302'", "a'a^\\'"},                  // combining circumflex, then a tone
      {u"\u00E1\\'", "a'\\\\'"},                       // a backslash would escape the tone
      {u"\u00E1a?", "a'a\\?"},
      {u"\u00E1ddd", "a'ddd"},                         // nothing escapes d
      {u"\u00E1a\u0114", "a'a\\?"},                    // the replacement does not join a
      {u"\u00E1x\u0114", "a'x?"},
      {u"Vi\u1EC7t Nam?", "Vie^.t Nam?"},
      {u"Ng\u01B0\u1EDDi ta?", "Ngu+o+`i ta\\?"},
  };
  for (const auto& c : cases) {
    ConversionLost = false;
    EXPECT_EQ(UnicodeToViqrString(c.In), c.Out) << Hex(c.In);
  }
}

// The reader takes the longest valid combination and leaves the rest: "a^(" gives U+00E2 and a
// bare parenthesis. A backslash before a mark or another backslash is dropped, but a lone one at
// the end is kept. The stroked D needs two letters of equal case, so "Dd" stays as it is.
TEST(Viqr, Reads) {
  struct Case {
    std::string In;
    std::u16string Out;
  };
  const Case cases[] = {
      {"A^'", u"\u1EA4"}, {"o+.", u"\u1EE3"}, {"A`", u"\u00C0"}, {"a^(", u"\u00E2("},
      {"A+", u"A+"},      {"i(", u"i("},      {"a\\'", u"a'"},   {"\\\\'", u"\\'"},
      {"DDdddD", u"\u0110\u0111dD"},           {"Dd", u"Dd"},     {"y?", u"\u1EF7"},
      {"\xC4", u"\u00C4"}, {"a", u"a"},       {"\\", u"\\"},     {"a^", u"\u00E2"},
      {"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(ViqrStringToUnicode(c.In), c.Out) << c.In;
}

// Once a Vietnamese letter was met, text of vowels, letters, marks and
// backslashes reads back as written.
TEST(Viqr, RoundTripsAfterTheFirstLetter) {
  // The letter d is left out because it is never escaped: "ddd" would read back as U+0111 and d.
  const std::u16string alphabet = u"aAeoyiux'(+.?^`~\\\u00E2\u01A1\u1EA5\u0103\u1EF7";
  int checked = 0;
  for (char16_t a : alphabet)
    for (char16_t b : alphabet)
      for (char16_t c : alphabet) {
        // The leading U+01AF switches escaping on and can itself take a tone, so the first varied
        // unit is tested against it too. Three units are enough for a vowel, a mark and a tone
        // typed separately.
        const std::u16string text = std::u16string(u"\u01AF") + a + b + c;
        ConversionLost = false;
        ASSERT_EQ(Hex(ViqrStringToUnicode(UnicodeToViqrString(text))), Hex(text)) << UnicodeToViqrString(text);
        ASSERT_FALSE(ConversionLost);
        ++checked;
      }
  EXPECT_EQ(checked, int(alphabet.size() * alphabet.size() * alphabet.size()));
  // Every letter of the table reads back.
  for (int i = 0; i < 276; ++i) {
    if (ViqrComposition[i] == 0xFFFD) continue;
    const std::u16string text(1, ViqrComposition[i]);
    // Here each letter starts from a fresh state, without a preceding letter.
    EXPECT_EQ(ViqrStringToUnicode(UnicodeToViqrString(text)), text);
  }
}

// A state word from elsewhere never makes the encoder misbehave: bit 0 is the
// only part that decides escaping without a tail that the reader could be in.
TEST(Viqr, ForeignStateWords) {
  for (int32_t s : {-1, INT32_MIN, INT32_MAX, 0x7F7F7F00, 0x2B2B0001}) {
    int32_t state = s;
    uint8_t b[3] = {0, 0, 0};
    const int32_t n = UnicodeToViqr(u'?', &b[0], &b[1], &b[2], state);
    // One byte is the bare question mark, two are a backslash and the mark. Either is acceptable,
    // since the tail in such a word is arbitrary.
    EXPECT_TRUE(n == 1 || n == 2);
    EXPECT_EQ(b[n - 1], '?');
    // The question mark lies below U+00C0, so it must leave bit 0 as it was.
    EXPECT_EQ(state & 1, s & 1);
  }
  ConversionLost = false;
  // The first replacement switches escaping on, yet the second stays bare because a question mark
  // can't join another.
  EXPECT_EQ(UnicodeToViqrString(u"\U0001F600"), "??");
  EXPECT_TRUE(ConversionLost);
}

}  // namespace
}  // namespace vtq
