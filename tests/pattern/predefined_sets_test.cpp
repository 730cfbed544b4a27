/*
 * Checks the contents of the predefined character sets, from ASCII classes to Unicode, XML name
 * and code page sets. Small sets are compared member by member: Members lists what a set contains,
 * and Range helps spell out the expected string. Larger sets are probed at chosen characters,
 * mostly the edges of their ranges, or compared with ContainsSet. The getters hand out shared
 * objects, so the tests never delete what they return.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pattern/pattern_char.h"

namespace vtq {
namespace {

// Tests every UTF-16 unit, so the result is in ascending order without duplicates. An expected
// string must follow the same order: "_" (0x5F) stands between "Z" and "a" in the Word row.
std::u16string Members(const TPatternChar* s) {
  std::u16string out;
  // The counter is wider than char16_t because a 16-bit one would wrap from 0xFFFF to 0 and the
  // loop would never end.
  for (uint32_t u = 0; u <= 0xFFFF; ++u)
    if (s->Contains(char16_t(u))) out.push_back(char16_t(u));
  return out;
}

// Both ends are included, so Range(u'0', u'7') gives eight characters. If a is above b the result
// is empty.
std::u16string Range(char16_t a, char16_t b) {
  std::u16string s;
  for (uint32_t u = a; u <= b; ++u) s.push_back(char16_t(u));
  return s;
}

TEST(PredefinedSetsTest, ExactMembersOfTheListedSets) {
  struct Case {
    const char* name;
    TPatternChar* set;
    std::u16string members;
  };
  const Case cases[] = {
      {"Digit", CharSetDigit(), Range(u'0', u'9')},
      {"Sign", CharSetSign(), u"+-"},
      {"SignDigit", CharSetSignDigit(), u"+-" + Range(u'0', u'9')},
      {"DigitNonZero", CharSetDigitNonZero(), Range(u'1', u'9')},
      {"Octal", CharSetOctal(), Range(u'0', u'7')},
      {"HexUpper", CharSetHexUpper(), Range(u'0', u'9') + u"ABCDEF"},
      {"HexLower", CharSetHexLower(), Range(u'0', u'9') + u"abcdef"},
      {"Hex", CharSetHex(), Range(u'0', u'9') + u"ABCDEFabcdef"},
      {"Upper", CharSetUpper(), Range(u'A', u'Z')},
      {"Lower", CharSetLower(), Range(u'a', u'z')},
      {"Alpha", CharSetAlpha(), Range(u'A', u'Z') + Range(u'a', u'z')},
      {"LowerDigit", CharSetLowerDigit(), Range(u'0', u'9') + Range(u'a', u'z')},
      {"UpperDigit", CharSetUpperDigit(), Range(u'0', u'9') + Range(u'A', u'Z')},
      {"Alnum", CharSetAlnum(), Range(u'0', u'9') + Range(u'A', u'Z') + Range(u'a', u'z')},
      {"Word", CharSetWord(), Range(u'0', u'9') + Range(u'A', u'Z') + u"_" + Range(u'a', u'z')},
      {"LF", CharSetLF(), u"\n"},
      {"CR", CharSetCR(), u"\r"},
      {"CRLF", CharSetCRLF(), u"\n\r"},
      {"LineBreakAscii", CharSetLineBreakAscii(), u"\n\v\f\r"},
      {"LineBreakUnicode", CharSetLineBreakUnicode(), u"\n\v\f\r\u0085\u2028\u2029"},
      {"LineBreakNoVtFf", CharSetLineBreakNoVtFf(), u"\n\r\u0085\u2028\u2029"},
      {"LineBreakNoNel", CharSetLineBreakNoNel(), u"\n\r\u2028\u2029"},
      {"SpaceAscii", CharSetSpaceAscii(), u"\t\n\v\f\r "},
      {"Ascii", CharSetAscii(), Range(0, 0x7F)},
      {"Latin1", CharSetLatin1(), Range(0, 0xFF)},
      {"Blank", CharSetBlank(), u"\t "},
      {"Control", CharSetControl(), Range(0, 0x1F) + u"\u007F"},
      {"Graph", CharSetGraph(), Range(0x21, 0x7E)},
      {"Print", CharSetPrint(), Range(0x20, 0x7E)},
      {"PathSeparator", CharSetPathSeparator(), u"/\\"},
      {"FileNameInvalid", CharSetFileNameInvalid(), u"\n\r\"*/:<>?\\|"},
  };
  for (const Case& c : cases) {
    // A fatal check, because the lines below dereference the pointer.
    ASSERT_NE(c.set, nullptr) << c.name;
    EXPECT_EQ(Members(c.set), c.members) << c.name;
    EXPECT_TRUE(c.set->Shared) << c.name;
  }
}

TEST(PredefinedSetsTest, PunctuationAndSymbolCounts) {
  // The two ASCII halves add up to the whole: 23 + 9 = 32. That is also the 94 characters from
  // 0x21 to 0x7E less 62 letters and digits.
  EXPECT_EQ(CharSetPunctAscii()->MemberCount(), 23);
  EXPECT_EQ(CharSetSymbolAscii()->MemberCount(), 9);
  EXPECT_EQ(CharSetPunct()->MemberCount(), 32);
  // every printable ASCII character that is neither a letter nor a digit
  std::u16string expected;
  for (char16_t c = 0x21; c <= 0x7E; ++c)
    if (!CharSetAlnum()->Contains(c)) expected.push_back(c);
  EXPECT_EQ(Members(CharSetPunct()), expected);
  EXPECT_TRUE(CharSetPunctAscii()->Contains(u'_'));
  EXPECT_TRUE(CharSetSymbolAscii()->Contains(u'$'));
  EXPECT_FALSE(CharSetPunctAscii()->Contains(u'$'));
}

TEST(PredefinedSetsTest, WhiteSpaceSets) {
  TPatternChar* h = CharSetSpaceHorizontal();
  EXPECT_TRUE(h->Contains(0x00A0));
  EXPECT_TRUE(h->Contains(u'\t'));
  EXPECT_TRUE(h->Contains(u' '));
  EXPECT_TRUE(h->Contains(0x3000));
  // The zero width space is not white space here, although it lies among the Unicode space
  // characters.
  EXPECT_FALSE(h->Contains(0x200B));
  EXPECT_FALSE(h->Contains(u'\n'));
  EXPECT_FALSE(h->Contains(u'\r'));
  TPatternChar* s = CharSetSpaceUnicode();
  // Wrapping the literal in a string drops its terminating null; a loop over the bare array would
  // test U+0000 as well.
  for (char16_t c : std::u16string(u"\t\n\v\f\r \u0085\u00A0\u2028\u2029\u3000")) EXPECT_TRUE(s->Contains(c)) << int(c);
  EXPECT_FALSE(s->Contains(u'a'));
}

TEST(PredefinedSetsTest, XmlNameSets) {
  TPatternChar* start = CharSetXmlNameStart();
  TPatternChar* name = CharSetXmlName();
  // Mostly pairs of first and last characters of the allowed ranges, so a range that is off by one
  // at either end fails here.
  for (char16_t c : std::u16string(u":_Az\u00C0\u00D6\u00D8\u00F6\u00F8\u02FF\u0370\u037D\u037F\u1FFF\u200C\u200D"
                                   u"\u2070\u218F\u2C00\u2FEF\u3001\uD7FF\uF900\uFDCF\uFDF0\uFFFD"))
    EXPECT_TRUE(start->Contains(c)) << int(c);
  // U+00D7, U+00F7 and U+037E are one-character gaps between allowed ranges. The hyphen, the dot,
  // digits and U+00B7 may continue a name but not start one.
  for (char16_t c : std::u16string(u"-.09\u00B7\u00D7\u00F7\u037E\u0300\u203F\u2040\uFFFE"))
    EXPECT_FALSE(start->Contains(c)) << int(c);
  EXPECT_TRUE(name->ContainsSet(start));
  for (char16_t c : std::u16string(u"-.09\u00B7\u0300\u036F\u203F\u2040")) EXPECT_TRUE(name->Contains(c)) << int(c);
  for (char16_t c : std::u16string(u"\u00D7\u00F7\u037E/ ")) EXPECT_FALSE(name->Contains(c)) << int(c);
}

TEST(PredefinedSetsTest, DigitSets) {
  EXPECT_TRUE(CharSetDigitAny()->ContainsSet(CharSetDigit()));
  EXPECT_TRUE(CharSetDigitAny()->ContainsSet(CharSetDigitAnyCodePage()));
  // The code page digits are contained in both larger sets. The extended set adds category Nd, as
  // the Arabic-Indic digit on the next line shows.
  EXPECT_TRUE(CharSetDigitExtended()->ContainsSet(CharSetDigitAnyCodePage()));
  EXPECT_TRUE(CharSetDigitExtended()->Contains(0x0660));  // category Nd
  EXPECT_TRUE(CharSetWordCodePage()->Contains(u'_'));
  EXPECT_TRUE(CharSetWordCodePage()->Contains(u'a'));
  EXPECT_FALSE(CharSetWordCodePage()->Contains(u'-'));
}

// The tests run with the system ANSI code page 1252.
TEST(PredefinedSetsTest, CodePageSets) {
  TPatternChar* word = CharSetWordCodePage();
  EXPECT_TRUE(word->Contains(0x00E9));
  EXPECT_TRUE(word->Contains(0x0160));   // in 1252 at 0x8A
  EXPECT_FALSE(word->Contains(0x0100));  // not in 1252
  EXPECT_FALSE(word->Contains(0x4E00));
  TPatternChar* digits = CharSetDigitAnyCodePage();
  // The superscripts two, three and one count as digits here, listed in code point order.
  EXPECT_EQ(Members(digits), u"0123456789\u00B2\u00B3\u00B9");
  EXPECT_FALSE(CharSetDigitExtended()->Contains(0x2460));  // a circled digit outside the code page
  EXPECT_TRUE(CharSetDigitAny()->Contains(0x2460));
  EXPECT_TRUE(CharSetDigitAny()->Contains(0xFF10));

  std::unique_ptr<TPatternChar> a(TPatternChar::CreateChar(u'a'));
  // The complement stays within the code page: "b" and the euro sign are in it, while U+0100 is in
  // neither the set nor its complement. Both objects are owned by the test, unlike the predefined
  // sets.
  std::unique_ptr<TPatternChar> c(a->ComplementCodePage());
  EXPECT_FALSE(c->Contains(u'a'));
  EXPECT_TRUE(c->Contains(u'b'));
  EXPECT_TRUE(c->Contains(0x20AC));   // the euro sign is in 1252
  EXPECT_FALSE(c->Contains(0x0100));
}

TEST(PredefinedSetsTest, SetsAreBuiltOnceAndShared) {
  InitPredefinedCharSets();
  // Compares pointers, not contents: a second call must return the same object.
  EXPECT_EQ(CharSetWord(), CharSetWord());
  EXPECT_TRUE(CharSetDigitExtended()->Shared);
  EXPECT_NE(CharSetWord(), CharSetAlnum());
}

}  // namespace
}  // namespace vtq
