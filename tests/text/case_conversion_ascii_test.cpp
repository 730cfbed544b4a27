// Case tools that do not read the Unicode tables: ASCII mapping of UTF-16
// strings, byte strings and the byte-string comparisons.
#include <gtest/gtest.h>

#include "platform/utf.h"
#include "text/case_conversion.h"

namespace vtq {
namespace {

TEST(CaseAscii, TitleCase) {
  // A letter at a word start goes to upper case and other ASCII letters to lower case. An
  // apostrophe neither starts a new word, as in "O'neil", nor uses up a word start, as in
  // "'Hello". A digit does use it up, so "1st" stays as it is.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"o'neil mcdonald-smith", u"O'neil Mcdonald-Smith"},
      {u"'hello", u"'Hello"},
      {u"x/y", u"X/y"},
      {u"(a)b", u"(A)B"},
      {u"a.b c", u"A.B C"},
      {u"1st place", u"1st Place"},
      {u"a\u00B7b", u"A\u00B7B"},
      {u"HELLO WORLD", u"Hello World"},
      {u"a<b?c[d{e", u"A<B?C[D{E"},
      {u"a:b;c=d>e@f\\g^h_i`j|k~l]m}n", u"A:b;c=d>e@f\\g^h_i`j|k~l]m}n"},
      {u"\u00E9t\u00E9 a", u"\u00E9t\u00E9 A"},  // é takes the word start and stays
      {u"\u00B8a", u"\u00B8a"},                  // nothing above U+00B7 separates
      {u"", u""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(TitleCaseAscii(in), out) << Utf16ToUtf8(in);
}

TEST(CaseAscii, ConversionsByValue) {
  // Values 4 and 6 differ in where they look for the capital: 4 skips ahead to the first ASCII
  // letter, so "  hello" becomes "  Hello", while 6 considers the first character only and leaves
  // a leading space followed by lower case. Values 8 and 9 change the first character and keep the
  // rest.
  struct Case {
    std::u16string in;
    uint8_t conversion;
    std::u16string out;
  } cases[] = {
      {u"Hello \u00E9World", 1, u"HELLO \u00E9WORLD"},
      {u"Hello \u00C9World", 2, u"hello \u00C9world"},
      {u"hello world", 3, u"Hello World"},
      {u"  hello WORLD", 4, u"  Hello world"},
      {u"12 \u00E9x", 4, u"12 \u00E9X"},
      {u"123", 4, u"123"},
      {u"Hello World", 5, u"hELLO wORLD"},
      {u"  hello WORLD", 6, u"  hello world"},
      {u"hello WORLD", 6, u"Hello world"},
      {u"Hello world", 7, u"hELLO WORLD"},
      {u"abc", 8, u"Abc"},
      {u"aBC", 8, u"ABC"},
      {u"ABC", 9, u"aBC"},
      {u"Mixed", 0, u"Mixed"},
      {u"Mixed", 10, u"Mixed"},
      {u"Mixed", 255, u"Mixed"},
      {u"", 7, u""},
  };
  for (const auto& c : cases) {
    // The cast lets numbers outside 1 to 9 reach the function, which must then return the text
    // unchanged.
    EXPECT_EQ(ConvertCaseAscii(c.in, static_cast<TCaseConversion>(c.conversion)), c.out)
        << int(c.conversion) << " " << Utf16ToUtf8(c.in);
  }
}

TEST(CaseAscii, StylesApplied) {
  const std::u16string text = u"hELLO wORLD \u00E9";
  EXPECT_EQ(ApplyCaseStyleAscii(text, csUpper), u"HELLO WORLD \u00E9");
  EXPECT_EQ(ApplyCaseStyleAscii(text, csLower), u"hello world \u00E9");
  EXPECT_EQ(ApplyCaseStyleAscii(text, csTitle), u"Hello World \u00E9");
  EXPECT_EQ(ApplyCaseStyleAscii(text, csSentence), u"Hello world \u00E9");
  EXPECT_EQ(ApplyCaseStyleAscii(text, csNone), text);
  // A value that matches no handled style acts like csNone.
  EXPECT_EQ(ApplyCaseStyleAscii(text, static_cast<TCaseStyle>(5)), text);
}

TEST(CaseBytes, Mapping) {
  // Byte 0xB7 separates words, so title case raises the "y" after it. Sentence case pays no
  // attention to separators and leaves that "y" lower.
  const std::string text = "hELLO wORLD \xE9\xC9 o'neil-x\xB7y";
  EXPECT_EQ(ByteStringUpperCase(text), "HELLO WORLD \xE9\xC9 O'NEIL-X\xB7Y");
  EXPECT_EQ(ByteStringLowerCase(text), "hello world \xE9\xC9 o'neil-x\xB7y");
  EXPECT_EQ(InvertCaseByteString(text), "Hello World \xE9\xC9 O'NEIL-X\xB7Y");
  EXPECT_EQ(TitleCaseByteString(text), "Hello World \xE9\xC9 O'neil-X\xB7Y");
  EXPECT_EQ(SentenceCaseByteString(text), "Hello world \xE9\xC9 o'neil-x\xB7y");
  // Only the first byte can receive the capital. A space stands there, so no letter is raised.
  EXPECT_EQ(SentenceCaseByteString(" abc"), " abc");
  EXPECT_EQ(TitleCaseByteString("(a)b \xB8z"), "(A)B \xB8z");
  // The explicit length keeps the NUL and the "b" in the string; the constructor without it would
  // stop at "a". The NUL counts as a separator.
  EXPECT_EQ(TitleCaseByteString(std::string("a\0b", 3)), std::string("A\0B", 3));
  EXPECT_EQ(ApplyCaseStyleByteString("aB", csUpper), "AB");
  EXPECT_EQ(ApplyCaseStyleByteString("aB", csLower), "ab");
  EXPECT_EQ(ApplyCaseStyleByteString("aB cD", csTitle), "Ab Cd");
  EXPECT_EQ(ApplyCaseStyleByteString("aB cD", csSentence), "Ab cd");
  EXPECT_EQ(ApplyCaseStyleByteString("aB", csNone), "aB");
  EXPECT_EQ(ApplyCaseStyleByteString("aB", static_cast<TCaseStyle>(200)), "aB");
}

TEST(CaseBytes, DetectAndCopyStyle) {
  // "Hi" fits both sentence and title case and is reported as sentence. "A B" fits both upper and
  // title case and is reported as no style. An underscore does not split words, so the capital
  // inside "Foo_Bar" rules out a style, whereas the digit in "Ab1Cd" does split and gives title
  // case.
  const std::pair<std::string, TCaseStyle> cases[] = {
      {"HELLO", csUpper},     {"hello", csLower},      {"Hello world", csSentence},
      {"Hi", csSentence},     {"Hello World", csTitle}, {"Don't Stop", csTitle},
      {"H", csNone},          {"A B", csNone},         {"iPhone", csNone},
      {"McDonald", csNone},   {"123", csNone},         {"", csNone},
      {"Foo_Bar", csNone},    {"Foo Bar", csTitle},    {"Ab\xE9" "Cd", csTitle},  // high bytes separate
      {"Ab1Cd", csTitle},       {"HELLO WORLD", csUpper}, {"hello World", csNone},
  };
  for (const auto& [text, style] : cases) EXPECT_EQ(DetectCaseStyleByteString(text), style) << text;

  // The style is detected in the first string and applied to the second. "aBc" in the last case
  // has no style, so "SoMe" comes back unchanged.
  EXPECT_EQ(CopyCaseStyleByteString("ABC", "some text"), "SOME TEXT");
  EXPECT_EQ(CopyCaseStyleByteString("Abc def", "SOME TEXT"), "Some text");
  EXPECT_EQ(CopyCaseStyleByteString("Abc Def", "SOME TEXT"), "Some Text");
  EXPECT_EQ(CopyCaseStyleByteString("aBc", "SoMe"), "SoMe");
}

TEST(CaseBytes, Comparisons) {
  struct Case {
    std::string a, b;
    // The result is the difference of the first unequal bytes taken as unsigned, so \xFF against
    // \x01 gives 255 - 1 = 254. If one string is a prefix of the other, the shorter comes first
    // with -1, except that an empty string sorts after a non-empty one. The text form folds to
    // upper case first: "ABC" against "abd" gives 'C' - 'D' = -1.
    int32_t exact, text;
  } cases[] = {
      {"", "", 0, 0},
      {"", "a", 1, 1},
      {"a", "", -1, -1},
      {"abc", "abd", -1, -1},
      {"ab", "abc", -1, -1},
      {"abc", "ab", 1, 1},
      {"ABC", "abd", 'A' - 'a', -1},
      {"a_", "aZ", '_' - 'Z', 5},
      {"ABC", "abc", 'A' - 'a', 0},
      {"\xFF", "\x01", 254, 254},
      {"\x01", "\xFF", -254, -254},
      {"\xE9", "\xC9", 0x20, 0x20},  // bytes above 0x7F are not folded
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ByteStringCompare(c.a, c.b), c.exact) << c.a << " / " << c.b;
    EXPECT_EQ(ByteStringCompareText(c.a, c.b), c.text) << c.a << " / " << c.b;
  }
}

}  // namespace
}  // namespace vtq
