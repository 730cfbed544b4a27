// Case tools that read the Unicode tables, and the two readings of the case
// mode.
#include <gtest/gtest.h>

#include "platform/utf.h"
#include "text/case_conversion.h"
#include "text/case_folding.h"

namespace vtq {
namespace {

// The index into this list is the column index of the five-element arrays in the tests below, so
// reordering it shifts the expected results. The values 3 and 255 are cast from plain numbers to
// pin down how each function reads a mode other than the first three.
constexpr TCaseMode kModes[] = {cmExact, cmUnicode, cmAscii, static_cast<TCaseMode>(3),
                                static_cast<TCaseMode>(255)};

// The two readings of the mode show in the columns. Lowering, uppering and inverting use the
// Unicode tables under every mode here but cmAscii, which touches ASCII letters only, so 3 and 255
// behave like cmExact. Folding changes a character only under cmUnicode and cmAscii. U+00C9 thus
// lowers to U+00E9 under 0, 1, 3 and 255, but folds to U+00E9 under mode 1 alone.
TEST(CaseUnicode, CharacterOperationsByMode) {
  struct Case {
    char16_t c;
    // results under modes 0, 1, 2, 3, 255
    char16_t lower[5], upper[5], invert[5], fold[5];
  } cases[] = {
      {u'A', {u'a', u'a', u'a', u'a', u'a'}, {u'A', u'A', u'A', u'A', u'A'}, {u'a', u'a', u'a', u'a', u'a'},
       {u'A', u'a', u'a', u'A', u'A'}},
      {u'z', {u'z', u'z', u'z', u'z', u'z'}, {u'Z', u'Z', u'Z', u'Z', u'Z'}, {u'Z', u'Z', u'Z', u'Z', u'Z'},
       {u'z', u'z', u'z', u'z', u'z'}},
      {0x00C9, {0x00E9, 0x00E9, 0x00C9, 0x00E9, 0x00E9}, {0x00C9, 0x00C9, 0x00C9, 0x00C9, 0x00C9},
       {0x00E9, 0x00E9, 0x00C9, 0x00E9, 0x00E9}, {0x00C9, 0x00E9, 0x00C9, 0x00C9, 0x00C9}},
      // A title-case letter: upper entry U+01C4, lower entry U+01C6.
      {0x01C5, {0x01C6, 0x01C6, 0x01C5, 0x01C6, 0x01C6}, {0x01C4, 0x01C4, 0x01C5, 0x01C4, 0x01C4},
       {0x01C4, 0x01C4, 0x01C5, 0x01C4, 0x01C4}, {0x01C5, 0x01C6, 0x01C5, 0x01C5, 0x01C5}},
      // KELVIN SIGN lowers to k; it has no upper-case entry of its own.
      {0x212A, {u'k', u'k', 0x212A, u'k', u'k'}, {0x212A, 0x212A, 0x212A, 0x212A, 0x212A},
       {u'k', u'k', 0x212A, u'k', u'k'}, {0x212A, u'k', 0x212A, 0x212A, 0x212A}},
      {u'1', {u'1', u'1', u'1', u'1', u'1'}, {u'1', u'1', u'1', u'1', u'1'}, {u'1', u'1', u'1', u'1', u'1'},
       {u'1', u'1', u'1', u'1', u'1'}},
      {0x00DF, {0x00DF, 0x00DF, 0x00DF, 0x00DF, 0x00DF}, {0x00DF, 0x00DF, 0x00DF, 0x00DF, 0x00DF},
       {0x00DF, 0x00DF, 0x00DF, 0x00DF, 0x00DF}, {0x00DF, 0x00DF, 0x00DF, 0x00DF, 0x00DF}},
      {0xD800, {0xD800, 0xD800, 0xD800, 0xD800, 0xD800}, {0xD800, 0xD800, 0xD800, 0xD800, 0xD800},
       {0xD800, 0xD800, 0xD800, 0xD800, 0xD800}, {0xD800, 0xD800, 0xD800, 0xD800, 0xD800}},
  };
  for (const auto& c : cases) {
    for (int m = 0; m < 5; ++m) {
      const TCaseMode mode = kModes[m];
      // std::hex stays in force for the rest of the message, so the mode is printed in hexadecimal
      // as well and 255 appears as ff.
      EXPECT_EQ(LowerCaseChar(c.c, mode), c.lower[m]) << std::hex << int(c.c) << " mode " << int(mode);
      EXPECT_EQ(UpperCaseChar(c.c, mode), c.upper[m]) << std::hex << int(c.c) << " mode " << int(mode);
      // In these rows the character form takes the upper entry and turns to the lower one only
      // when the upper entry is the character itself. U+01C5 therefore gives U+01C4, while U+212A,
      // whose upper entry is itself, gives k.
      EXPECT_EQ(InvertCaseChar(c.c, mode), c.invert[m]) << std::hex << int(c.c) << " mode " << int(mode);
      EXPECT_EQ(FoldCaseChar(c.c, mode), c.fold[m]) << std::hex << int(c.c) << " mode " << int(mode);
    }
  }
  EXPECT_EQ(UnicodeInvertCase(u"\u01C5"), u"\u01C6");  // the string form looks at the lower entry first
}

// The two cased tests differ in how they read the mode. IsCasedChar treats cmExact like cmUnicode,
// while IsCasedCharUnderMode answers false for every row under cmExact. For 3 and 255 both follow
// the Unicode tables, although SameCharFolded further down joins no pair of different characters
// under those values.
TEST(CaseUnicode, CharacterTestsByMode) {
  struct Case {
    char16_t c;
    bool cased[5], cased_under_mode[5], lower_or_uncased[5];
  } cases[] = {
      {u'a', {1, 1, 1, 1, 1}, {0, 1, 1, 1, 1}, {1, 1, 1, 1, 1}},
      {u'A', {1, 1, 1, 1, 1}, {0, 1, 1, 1, 1}, {0, 0, 0, 0, 0}},
      {0x00E9, {1, 1, 0, 1, 1}, {0, 1, 0, 1, 1}, {1, 1, 1, 1, 1}},
      {0x00C9, {1, 1, 0, 1, 1}, {0, 1, 0, 1, 1}, {0, 0, 1, 0, 0}},
      {0x01C5, {1, 1, 0, 1, 1}, {0, 1, 0, 1, 1}, {0, 0, 1, 0, 0}},
      {u'1', {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}},
      {0x4E00, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    for (int m = 0; m < 5; ++m) {
      const TCaseMode mode = kModes[m];
      EXPECT_EQ(IsCasedChar(c.c, mode), c.cased[m]) << std::hex << int(c.c) << " mode " << int(mode);
      EXPECT_EQ(IsCasedCharUnderMode(c.c, mode), c.cased_under_mode[m]) << std::hex << int(c.c) << " " << int(mode);
      // A character without case in the given mode passes, so U+00C9 fails under the Unicode
      // reading but passes under cmAscii, where it is no letter with case. U+01C5 fails like a
      // capital because it has a lower entry.
      EXPECT_EQ(IsLowerOrUncasedChar(c.c, mode), c.lower_or_uncased[m]) << std::hex << int(c.c) << " " << int(mode);
    }
  }

  // Pairs compared after folding. U+212A and k are equal under cmUnicode only, since cmAscii
  // leaves the Kelvin sign alone. The last pair differs by 0x20, just as A and a do, so it catches
  // a comparison that merely ignores that bit.
  struct Same {
    char16_t a, b;
    bool same[5];
  } same[] = {
      {u'A', u'a', {0, 1, 1, 0, 0}},
      {0x00C9, 0x00E9, {0, 1, 0, 0, 0}},
      {0x212A, u'k', {0, 1, 0, 0, 0}},
      {u'K', u'k', {0, 1, 1, 0, 0}},
      {u'x', u'x', {1, 1, 1, 1, 1}},
      {u'@', u'`', {0, 0, 0, 0, 0}},  // 0x40 and 0x60 are no letters
  };
  for (const auto& s : same)
    for (int m = 0; m < 5; ++m)
      EXPECT_EQ(SameCharFolded(s.a, s.b, kModes[m]), s.same[m]) << std::hex << int(s.a) << " " << int(kModes[m]);

  // CaseModeCovers(a, b) for a, b in 0..2 (rows a, columns b), then others.
  const bool covers[3][3] = {{1, 0, 0}, {1, 1, 1}, {1, 0, 1}};
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b)
      EXPECT_EQ(CaseModeCovers(static_cast<TCaseMode>(a), static_cast<TCaseMode>(b)), covers[a][b]) << a << b;
  // The value 7 is read as a mode that folds nothing: cmUnicode covers it, it covers cmExact, and
  // it does not cover cmAscii.
  EXPECT_TRUE(CaseModeCovers(cmUnicode, static_cast<TCaseMode>(7)));
  EXPECT_FALSE(CaseModeCovers(cmAscii, cmUnicode));
  EXPECT_TRUE(CaseModeCovers(static_cast<TCaseMode>(7), cmExact));
  EXPECT_FALSE(CaseModeCovers(static_cast<TCaseMode>(7), cmAscii));
}

// Under cmExact the lower and upper forms still use the Unicode tables, but the fold returns the
// text as it was. The value 9 gives the same three results as cmExact. U+00DF stays in every
// column because the mappings work unit by unit and it has no partner of one unit.
TEST(CaseUnicode, StringsByMode) {
  const std::u16string text = u"\u00C9cole A\u00DF\u01C5";
  struct Case {
    TCaseMode mode;
    std::u16string lower, upper, fold;
  } cases[] = {
      {cmExact, u"\u00E9cole a\u00DF\u01C6", u"\u00C9COLE A\u00DF\u01C4", text},
      {cmUnicode, u"\u00E9cole a\u00DF\u01C6", u"\u00C9COLE A\u00DF\u01C4", u"\u00E9cole a\u00DF\u01C6"},
      {cmAscii, u"\u00C9cole a\u00DF\u01C5", u"\u00C9COLE A\u00DF\u01C5", u"\u00C9cole a\u00DF\u01C5"},
      {static_cast<TCaseMode>(9), u"\u00E9cole a\u00DF\u01C6", u"\u00C9COLE A\u00DF\u01C4", text},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LowerCaseString(text, c.mode), c.lower) << int(c.mode);
    EXPECT_EQ(UpperCaseString(text, c.mode), c.upper) << int(c.mode);
    EXPECT_EQ(FoldCaseString(text, c.mode), c.fold) << int(c.mode);
  }
  // The next lines test the predicates over whole strings. cmExact gives the Unicode answer here
  // too, and U+00C9 counts as upper case unless the mode is cmAscii.
  EXPECT_TRUE(HasNoUpperCase(u"abc \u00E9 1", cmUnicode));
  EXPECT_FALSE(HasNoUpperCase(u"abc \u00C9", cmUnicode));
  EXPECT_FALSE(HasNoUpperCase(u"abc \u00C9", cmExact));
  EXPECT_TRUE(HasNoUpperCase(u"abc \u00C9", cmAscii));
  EXPECT_FALSE(HasNoUpperCase(u"\u01C5", cmUnicode));
  // An empty string holds no upper case, so this is true, while HasCasedChar on an empty string
  // below is false because it needs a character to find.
  EXPECT_TRUE(HasNoUpperCase(u"", cmUnicode));
  EXPECT_TRUE(HasCasedChar(u"12 \u00E9", cmUnicode));
  EXPECT_TRUE(HasCasedChar(u"12 \u00E9", cmExact));
  EXPECT_FALSE(HasCasedChar(u"12 \u00E9", cmAscii));
  EXPECT_FALSE(HasCasedChar(u"12 \u4E00", cmUnicode));
  EXPECT_FALSE(HasCasedChar(u"", cmUnicode));

  // Comparison folds one unit to one unit. That joins U+212A with k, but it cannot join U+00DF
  // with the two letters ss, and strings of different lengths stay different.
  EXPECT_TRUE(UnicodeSameText(u"\u00C9COLE \u212A", u"\u00E9cole k"));
  EXPECT_FALSE(UnicodeSameText(u"abc", u"abcd"));
  EXPECT_FALSE(UnicodeSameText(u"\u00DF", u"ss"));
  EXPECT_TRUE(UnicodeSameText(u"", u""));
  EXPECT_TRUE(UnicodeSameFileName(u"Template.TXT", u"template.txt"));
  EXPECT_FALSE(UnicodeSameFileName(u"a.txt", u"b.txt"));
}

TEST(CaseUnicode, TitleCase) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"(a)b", u"(A)b"},                      // the closing parenthesis takes the word start
      {u"a.b c", u"A.b C"},                    // full stop (Po) leaves it
      {u"1st place", u"1st Place"},
      {u"a\u00B7b", u"A\u00B7B"},              // the middle dot starts a word
      {u"o'neil mcdonald-smith", u"O'neil Mcdonald-Smith"},
      {u"'hello", u"'Hello"},
      {u"x/y", u"X/y"},                        // slash is Po
      {u"\u00E9COLE NORMALE", u"\u00C9cole Normale"},
      {u"\u01C6emal", u"\u01C4emal"},          // the upper-case entry, not a title-case letter
      {u"a+b=c", u"A+B=C"},                    // math symbols start words
      {u"\u00ABbonjour\u00BB", u"\u00ABBonjour\u00BB"},  // Pi, Pf leave the word start as it is
      {u"a_b", u"A_b"},                        // connector takes the word start
      {u"a\tb\u2028c\u3000d", u"A\tB\u2028C\u3000D"},
      {u"", u""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(UnicodeTitleCase(in), out) << Utf16ToUtf8(in);
}

// Values 4 and 6 are easy to confuse. Both lower the text, but 4 capitalises the first cased
// letter wherever it stands, and 6 only the very first unit. "  hello WORLD" thus becomes "  Hello
// world" with 4 and "  hello world" with 6, where the first unit is a space.
TEST(CaseUnicode, ConversionsByValueAndMode) {
  struct Case {
    std::u16string in;
    // Kept as a plain number so that the rows can hold 0 and 10, which lie outside the working
    // range 1 to 9 and return the text unchanged.
    uint8_t conversion;
    std::u16string unicode, ascii;
  } cases[] = {
      {u"Hello world", 7, u"hELLO WORLD", u"hELLO WORLD"},
      {u"ABC", 9, u"aBC", u"aBC"},
      {u"abc", 8, u"Abc", u"Abc"},
      {u"  hello WORLD", 4, u"  Hello world", u"  Hello world"},
      {u"  hello WORLD", 6, u"  hello world", u"  hello world"},
      {u"\u00E9lan Vital", 1, u"\u00C9LAN VITAL", u"\u00E9LAN VITAL"},
      {u"\u00C9LAN Vital", 2, u"\u00E9lan vital", u"\u00C9lan vital"},
      {u"\u00E9lan vital", 3, u"\u00C9lan Vital", u"\u00E9lan Vital"},
      {u"12 \u00E9LAN", 4, u"12 \u00C9lan", u"12 \u00E9Lan"},
      {u"12 \u00E9LAN x", 4, u"12 \u00C9lan x", u"12 \u00E9Lan x"},
      {u"\u00C9a", 5, u"\u00E9A", u"\u00C9A"},
      {u"\u00E9LAN", 6, u"\u00C9lan", u"\u00E9lan"},
      {u"\u00E9lan", 7, u"\u00E9LAN", u"\u00E9LAN"},
      {u"\u00E9lan", 8, u"\u00C9lan", u"\u00E9lan"},
      {u"\u00C9LAN", 9, u"\u00E9LAN", u"\u00C9LAN"},
      {u"Mixed \u00C9", 0, u"Mixed \u00C9", u"Mixed \u00C9"},
      {u"Mixed \u00C9", 10, u"Mixed \u00C9", u"Mixed \u00C9"},
      {u"", 4, u"", u""},
  };
  for (const auto& c : cases) {
    const auto conversion = static_cast<TCaseConversion>(c.conversion);
    EXPECT_EQ(ConvertCaseUnicode(c.in, conversion), c.unicode) << int(c.conversion) << " " << Utf16ToUtf8(c.in);
    EXPECT_EQ(ConvertCase(c.in, conversion, cmUnicode), c.unicode) << int(c.conversion);
    // cmExact converts like cmUnicode: the mode chooses the tables here, not whether the
    // conversion takes place.
    EXPECT_EQ(ConvertCase(c.in, conversion, cmExact), c.unicode) << int(c.conversion);
    EXPECT_EQ(ConvertCase(c.in, conversion, cmAscii), c.ascii) << int(c.conversion) << " " << Utf16ToUtf8(c.in);
  }
  EXPECT_EQ(UnicodeCapitalizeFirstLetter(u"12 \u00E9COLE"), u"12 \u00C9COLE");  // no lowering
  // Without a cased letter there is nothing to capitalise and the text comes back as it was.
  EXPECT_EQ(UnicodeCapitalizeFirstLetter(u"123"), u"123");
  EXPECT_EQ(UnicodeSentenceCaseFirstLetter(u"\u4E00\u00E9A"), u"\u4E00\u00C9a");  // Lo is no cased letter
}

TEST(CaseUnicode, StylesAppliedByMode) {
  const std::u16string text = u"\u00E9COLE normale";
  struct Case {
    uint8_t style;
    std::u16string unicode, ascii;
  } cases[] = {
      {1, u"\u00C9COLE NORMALE", u"\u00E9COLE NORMALE"},
      {2, u"\u00E9cole normale", u"\u00E9cole normale"},
      {3, u"\u00C9cole Normale", u"\u00E9cole Normale"},
      {4, u"\u00C9cole normale", u"\u00E9cole normale"},
      {0, text, text},
      {5, text, text},
  };
  for (const auto& c : cases) {
    const auto style = static_cast<TCaseStyle>(c.style);
    EXPECT_EQ(ApplyCaseStyleUnicode(text, style), c.unicode) << int(c.style);
    EXPECT_EQ(ApplyCaseStyle(text, style, cmUnicode), c.unicode) << int(c.style);
    EXPECT_EQ(ApplyCaseStyle(text, style, cmExact), c.unicode) << int(c.style);
    EXPECT_EQ(ApplyCaseStyle(text, style, cmAscii), c.ascii) << int(c.style);
  }
}

// A style is reported only when the text settles it. "H" and "A B" fit several styles and give
// csNone, and a single capitalised word such as "Hi" counts as csSentence, not csTitle. An
// apostrophe or an underscore continues the word, so "Foo_Bar" has a capital inside a word and
// gives csNone, while the hyphen in "Ab-Cd" starts a new one.
TEST(CaseUnicode, DetectCaseStyle) {
  struct Case {
    std::u16string text;
    TCaseStyle unicode, ascii;
  } cases[] = {
      {u"HELLO", csUpper, csUpper},
      {u"hello", csLower, csLower},
      {u"Hello world", csSentence, csSentence},
      {u"Hi", csSentence, csSentence},
      {u"Hello World", csTitle, csTitle},
      {u"Don't Stop", csTitle, csTitle},
      {u"Don\u2019t Stop", csTitle, csTitle},
      {u"H", csNone, csNone},
      {u"A B", csNone, csNone},
      {u"iPhone", csNone, csNone},
      {u"McDonald", csNone, csNone},
      {u"123", csNone, csNone},
      {u"", csNone, csNone},
      {u"Foo_Bar", csNone, csNone},
      {u"Foo Bar", csTitle, csTitle},
      {u"\u00C9cole normale", csSentence, csLower},
      {u"\u00C9COLE", csUpper, csUpper},
      {u"\u01C5emal", csSentence, csNone},  // a title-case letter counts as upper case
      {u"Ab1Cd", csNone, csNone},            // a digit continues the word
      {u"Ab-Cd", csTitle, csTitle},
      {u"\u4E00Ab", csSentence, csSentence},  // an uncased letter continues the word
      {u"\u00E9AB", csNone, csUpper},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DetectCaseStyle(c.text, cmUnicode), c.unicode) << Utf16ToUtf8(c.text);
    EXPECT_EQ(DetectCaseStyle(c.text, cmExact), c.unicode) << Utf16ToUtf8(c.text);
    EXPECT_EQ(DetectCaseStyle(c.text, cmAscii), c.ascii) << Utf16ToUtf8(c.text);
  }
}

TEST(CaseUnicode, LengthIsKept) {
  // Every operation maps one unit to one unit, surrogates included.
  const std::u16string text = u"\U0001D400 \u00DF\u0130\u0131 \uFB00";
  // The range takes in 0 and 10, the values that convert nothing, so every branch of the
  // conversion is run under all five modes.
  for (uint8_t conversion = 0; conversion <= 10; ++conversion)
    for (TCaseMode mode : kModes)
      EXPECT_EQ(ConvertCase(text, static_cast<TCaseConversion>(conversion), mode).size(), text.size());
  // U+0131 has an upper partner of one unit, I, and U+0130 a lower one, i, so each changes in one
  // direction only. U+00DF and U+FB00 would need several units and stay as they are.
  EXPECT_EQ(UnicodeUpperCase(text), u"\U0001D400 \u00DF\u0130I \uFB00");
  EXPECT_EQ(UnicodeLowerCase(text), u"\U0001D400 \u00DFi\u0131 \uFB00");
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

// The case classes of the closure modes: the engines' caseless matching.
TEST(CaseUnicode, ClosureClasses) {
  // Each expected class contains the character asked about and lists its members in ascending
  // order of code unit, which the string comparison depends on. A character without partners gives
  // a class of one.
  struct Case {
    char16_t c;
    TCaseMode mode;
    std::u16string variants;
  } cases[] = {
      // Simple case folding: three sigmas, the long s, the Kelvin sign; the
      // dotted capital I and the dotless small i stay alone.
      {0x03C3, cmFoldSimple, u"\u03a3\u03c2\u03c3"},
      {u's', cmFoldSimple, u"Ss\u017f"},
      {0x212A, cmFoldSimple, u"Kk\u212a"},
      {0x00B5, cmFoldSimple, u"\u00b5\u039c\u03bc"},
      {u'i', cmFoldSimple, u"Ii"},
      {0x0130, cmFoldSimple, u"\u0130"},
      {0x0131, cmFoldSimple, u"\u0131"},
      // Lower and upper: the dotted and dotless i join i.
      {u'i', cmFoldLowerUpper, u"Ii\u0130\u0131"},
      {0x03C2, cmFoldLowerUpper, u"\u03a3\u03c2\u03c3"},
      // Upper case: no ASCII letter for a non-ASCII one, no title case for a
      // letter whose upper case is two units.
      {u'k', cmFoldUpper, u"Kk"},
      {0x212B, cmFoldUpper, u"\u212b"},
      {0x00E5, cmFoldUpper, u"\u00c5\u00e5"},
      {0x1F80, cmFoldUpper, u"\u1f80"},
      {0x03C2, cmFoldUpper, u"\u03a3\u03c2\u03c3"},
      {0xD83D, cmFoldUpper, u"\xd83d"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CaseVariants(c.c, c.mode), c.variants) << int(c.c) << " mode " << int(c.mode);
    // Each member must compare equal to the starting character and fold to the same unit, so that
    // comparing folded text and listing the variants lead to the same matches.
    for (char16_t v : c.variants) {
      EXPECT_TRUE(SameCharFolded(c.c, v, c.mode)) << int(c.c) << " ~ " << int(v);
      EXPECT_EQ(FoldCaseChar(v, c.mode), FoldCaseChar(c.c, c.mode)) << int(v);
    }
  }
  // Closures cover ASCII folding, not one another nor the lower-case folding.
  EXPECT_TRUE(CaseModeCovers(cmFoldSimple, cmAscii));
  EXPECT_FALSE(CaseModeCovers(cmFoldSimple, cmFoldUpper));
  EXPECT_FALSE(CaseModeCovers(cmUnicode, cmFoldSimple));
  EXPECT_TRUE(CaseModeCovers(cmUnicode, cmAscii));
}

}  // namespace
}  // namespace vtq
