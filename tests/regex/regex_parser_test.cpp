#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "buffer/unicode_string_data.h"
#include "pattern/block_pool.h"
#include "platform/utf.h"
#include "regex/regex_parser.h"
#include "tests/regex/regex_parser_spy.h"
#include "tests/regex/regex_parser_test_util.h"

#if defined(VTQ_POOL_ASAN) && __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
#endif

namespace vtq {
namespace {

using testing::ParsedRegex;
using testing::ParseWith;
using testing::SerializeTree;
using testing::SpyParser;

// Every token in document order (a token before its children).
std::vector<const TRegexTreeToken*> Tokens(const TRegexTree& tree) {
  std::vector<const TRegexTreeToken*> all;
  TRegexTree::AnyToken(tree.Root.get(), [&](const TRegexTreeToken* t) {
    all.push_back(t);
    return false;
  });
  return all;
}

// No gaps, no overlaps: every character of [from, to) lies within some
// token (up to the too-long token, where the parse stopped), siblings follow
// each other in text order without overlapping, and children lie within
// their parent. Returns an empty string when the tree holds.
std::string ExtentFault(const TRegexTree& tree, int32_t from, int32_t to) {
  std::vector<const TRegexTreeToken*> all = Tokens(tree);
  int32_t limit = to;
  for (const TRegexTreeToken* t : all) {
    if (t->TokenType == rttTooLong) {
      if (t->StartPos != t->EndPos) return "too-long token not empty";
      limit = t->StartPos;
    }
  }
  std::vector<bool> covered(size_t(to > from ? (to - from) / 2 : 0), false);
  for (const TRegexTreeToken* t : all) {
    if (t->StartPos > t->EndPos) return "reversed extent at " + std::to_string(t->StartPos / 2);
    if (t->StartPos < from || t->EndPos > to) return "token outside the range at " + std::to_string(t->StartPos / 2);
    for (int32_t p = t->StartPos; p < t->EndPos; p += 2) covered[size_t((p - from) / 2)] = true;
    if (t->Next && t->Next->StartPos < t->EndPos)
      return "siblings overlap at " + std::to_string(t->Next->StartPos / 2);
    if (t->Parent && (t->StartPos < t->Parent->StartPos || t->EndPos > t->Parent->EndPos))
      return "child outside its parent at " + std::to_string(t->StartPos / 2);
  }
  for (int32_t p = from; p < limit; p += 2)
    if (!covered[size_t((p - from) / 2)]) return "gap at " + std::to_string((p - from) / 2);
  return "";
}

std::string Dump(TRegexParser& parser, const std::string& regex, bool freeSpacing = false) {
  ParsedRegex r = ParseWith(parser, U16(regex), freeSpacing);
  const std::string fault = ExtentFault(*r.Tree, 0, r.Source->Size);
  return SerializeTree(*r.Tree) + (fault.empty() ? "" : " FAULT " + fault);
}

// --- Grammar events ---

struct EventCase {
  bool Extended;
  const char* Regex;
  const char* Expected;  // a run of the recorded events
};

TEST(RegexParserGrammar, EventsReachTheirOperations) {
  const EventCase cases[] = {
      {false, "a{,5}", "ParseInterval@5 Max=5 {3,6}"},
      {false, "a{3}", "ParseInterval@4 Min=3 {3,4}"},
      {false, "a{3,}", "ParseInterval@5 Min=3 {3,5}"},
      {false, "a{3,5}", "ParseInterval@6 Min=3 Max=5 {3,3}"},
      {false, "a{5", "ParseLiteral@1; ParseLiteral@2; ParseLiteral@3"},
      {false, "a{1234567890}", "ParseInterval@13 Min=1234567890 {3,4}"},
      {false, "a*?", "ParseStar@2; ParseLazySuffix@3 {3,0}"},
      {false, "a*+", "ParseStar@2; ParsePossessiveSuffix@3 {3,0}"},
      {false, "a* ?", "ParseStar@2; ParseWhitespace@3; ParseLiteral@3; ParseQuestionMark@4"},
      {false, "\\12", "ParseBackrefDigit@2 Number=1; ParseBackrefNextDigit@3 Number=2"},
      {false, "\\1a", "ParseBackrefDigit@2 Number=1; ParseBackrefNextDigit@2 Number=1; ParseLiteral@3"},
      {false, "\\x4", "ParseEscape@2; ParseLiteral@3"},
      {false, "\\x41", "ParseHexEscape@4 x2 Hex=41 hex(48,60)"},
      {false, "\\x{41}", "ParseHexEscape@6 Hex=41 hex(52,64)"},
      {false, "\\x{12345}", "ParseEscape@2"},
      {false, "\\u00e9", "ParseHexEscape@6 x4 Hex=00e9 hex(55,67)"},
      {false, "\\U0000004A", "ParseHexEscape@10 x4 Hex=004A hex(57,69)"},
      {false, "\\U0001F600", "ParseHexEscape@9 x4 Hex=1F60 hex(58,70); ParseLiteral@10"},
      {false, "\\U1F600", "ParseHexEscape@6 x4 Hex=1F60 hex(58,70); ParseLiteral@7"},
      {false, "\\o{17}", "ParseOctalBraces@6 Oct=17"},
      {false, "\\pL", "ParseUnicodeProperty@3 one Prop=L"},
      {false, "\\P{^Greek}", "ParseUnicodeProperty@10 neg Prop=Greek"},
      {false, "[\\p{L}]", "ParseUnicodeProperty@6 class Prop=L"},
      {false, "\\k<name+1>", "ParseBackreference@10 Name=name Level=+1 ref(7,15,39/44,46,48)"},
      {false, "\\k<>", "ParseBackreference@4 ref(7,15,39/44,46,48)"},
      {false, "\\k<a b>", "ParseBackreference@7 BadName=a b ref(7,15,39/44,46,48)"},
      {false, "\\k'-2'", "ParseBackreference@6 Sign=- Number=2 ref(8,16,40/45,47,49)"},
      {false, "\\g<+1>", "ParseNamedReference@6 Sign=+ Number=1 call(102,107,113,118,122)"},
      {false, "\\Q*+\\E", "ParseEscape@2; ParseEscape@6"},
      {false, "\\Q*+", "ParseEscape@2; ParseTrailingBackslash@4"},
      {false, "a\\", "ParseLiteral@1; ParseTrailingBackslash@2"},
      {false, "[a\\", "ParseClassTrailingBackslash@3"},
      {false, "(?:a)", "ParseNonCapturingGroup@3"},
      {false, "(?=a)", "ParseLookahead@3"},
      {false, "(?!a)", "ParseNegativeLookahead@3"},
      {false, "(?<=a)", "ParseLookbehind@4"},
      {false, "(?<!a)", "ParseNegativeLookbehind@4"},
      {false, "(?>a)", "ParseAtomicGroup@3"},
      {false, "(?|a)", "ParseBranchReset@3"},
      {false, "(?<name>a)", "ParseNamedGroup@8 Name=name {6,32}"},
      {false, "(?'name'a)", "ParseNamedGroup@8 Name=name {6,34}"},
      {false, "(?P<name>a)", "ParseNamedGroup@9 Name=name {6,37}"},
      {false, "(?<1a>", "ParseNamedGroup@6 Name=1a {6,32}"},
      {false, "(?<a b>", "ParseNamedGroup@7 BadName=a b {6,32}"},
      {false, "(?P<na-me>", "ParseNamedGroup@10 BadName=na-me {6,37}"},
      {false, "(?<", "ParseInvalidGroup@3"},
      {false, "(?<a-b>", "ParseBalancingGroup@7 Name=a Other=b {6,70}"},
      {false, "(?'a-b'", "ParseBalancingGroup@7 Name=a Other=b {6,71}"},
      {false, "(?<-b>", "ParseBalancingGroup@6 Other=b {6,70}"},
      {false, "(?#comment", "ParseComment@10"},
      {false, "(?(DEFINE)", "ParseConditionDefine@10"},
      {false, "(?(R)", "ParseConditionGroup@5"},
      {false, "(?(R2)", "ParseConditionGroup@6 Number=2"},
      {false, "(?(R&name)", "ParseConditionGroup@10 Name=name"},
      {false, "(?(<name>)", "ParseConditionName@10 Name=name {6,147}"},
      {false, "(?('name')", "ParseConditionName@10 Name=name {6,148}"},
      {false, "(?(name)", "ParseConditionName@8 Name=name {6,146}"},
      {false, "(?(-1)", "ParseConditionName@6 Sign=- Name=1 {6,146}"},
      {false, "(?(?=a)", "ParseConditionOpen@2; RequireFreeSpacing@3 x0; ParseLookahead@5"},
      {false, "(?R)", "ParseRecursion@4"},
      {false, "(?1)", "ParseSubroutineCall@4 Number=1"},
      {false, "(?-1)", "ParseSubroutineCall@5 Sign=- Number=1"},
      {false, "(?+1)", "ParseSubroutineCall@5 Sign=+ Number=1"},
      {false, "(?&name)", "ParseNamedReference@8 Name=name call(100,105,111,116,120)"},
      {false, "(?&)", "ParseNamedReference@4 call(100,105,111,116,120)"},
      {false, "(?P>name)", "ParseNamedReference@9 Name=name call(101,106,112,117,121)"},
      {false, "(?P=name)", "ParseBackreference@9 Name=name ref(12,20,43)"},
      {false, "(?i)", "ParseModeModifier@4 Mod=i"},
      {false, "(?i-s:", "ParseModeSpan@6 Mod=i-s"},
      {false, "(?^i)", "ParseModeModifier@5 Mod=^i"},
      {false, "(?C1)", "ParseCallout@5"},
      {false, "(?C1234)", "ParseInvalidGroup@2"},
      {false, "( ?:a)", "RequireFreeSpacing@2 x1; ParseGroupOpen@1; ParseWhitespace@2; ParseLiteral@2; ParseQuestionMark@3"},
      {false, "(? :a)", "ParseInvalidGroup@2"},
      {false, "(*UCP)", "ParseGroupOpen@1; ParseStar@2"},
      {false, "[[:<:]]", "ParseClassOpen@1; ParseClassChar@2; ParseClassChar@3; ParseClassChar@4"},
      {false, "[a-[b]]", "ParseClassSubtraction@4"},
      {false, "[a-[:digit:]]", "ParseClassSubtractionFailed@4; ParsePosixClass@12"},
      {false, "[a&&b]", "ParseClassChar@3; ParseClassChar@4"},
      {false, "[a&&[b]]", "ParseClassIntersection@5"},
      {false, "[[]", "ParseClassChar@2; ParseClassClose@3"},
      {false, "[[=a=]]", "ParsePosixClass@6"},
      {false, "[[.a.]]", "ParsePosixClass@6"},
      {false, "[^^]", "ParseClassNegation@2; ParseClassNegation@3"},
      {false, "%name%", "ParseLiteral@1"},
      {false, "#x", "ParseLiteral@1; ParseLiteral@2"},
      {true, "\\x12345", "ParseHexEscape@7 Hex=12345 hex(50,62)"},
      {true, "\\x1234", "ParseHexEscape@6 x4 Hex=1234 hex(49,61)"},
      {true, "\\x123", "ParseHexEscape@5 Hex=123 hex(50,62)"},
      {true, "\\x123z", "ParseHexEscape@5 Hex=123 hex(50,62); ParseLiteral@6"},
      {true, "\\x12", "ParseHexEscape@4 x2 Hex=12 hex(48,60)"},
      {true, "\\x4", "ParseHexEscape@3 Hex=4 hex(47,59)"},
      {true, "\\x{12345}", "ParseHexEscape@9 Hex=12345 hex(52,64)"},
      {true, "\\12", "ParseOctalEscape@3 x2 Oct=12; ParseOctalEscape@2 x1 Oct=1; ParseBackrefDigit@2"},
      {true, "\\ca", "ParseControlEscape@3"},
      {true, "\\b{wb}", "ParseExtension@6 {8,11}"},
      {true, "\\g{-1}", "ParseBackreference@6 Sign=- Number=1 ref(11,19,42)"},
      {true, "\\g-1", "ParseBackreference@4 x1 Sign=- Number=1 ref(10,18,42)"},
      {true, "a\\{2\\}", "ParseInterval@6 Min=2 {3,10}"},
      {true, "[[:<:]]", "ParsePosixWordBoundary@7"},
      {true, "[[]", "ParseClassOpen@2"},
      {true, "(*UCP)", "ParseExtension@6 {8,6}; ParseGroupOpen@1"},
      {true, "(?[a+b])", "ParseExtension@8 {8,7}"},
      {true, "a\nb", "ParseNewLine@2; ParseLineBreak@2"},
  };
  for (const EventCase& c : cases) {
    SpyParser base;
    SpyParser extended(SpyParser::ExtendedTag{});
    SpyParser& p = c.Extended ? extended : base;
    ParseWith(p, U16(c.Regex));
    EXPECT_NE(p.Joined().find(c.Expected), std::string::npos)
        << (c.Extended ? "extended " : "") << c.Regex << "\n  events: " << p.Joined();
  }
}

TEST(RegexParserGrammar, PlaceholdersOnlyWhenTheParserReadsThem) {
  int32_t asked = 0;
  TPatternPlaceholder known(u"value");
  SpyParser with(true);
  with.OnGetPlaceholder = [&](const std::u16string& text, TPatternPlaceholder*& p) {
    ++asked;
    p = text == u"%name%" ? &known : nullptr;
    return text != u"%skip%";
  };
  ParsedRegex r = ParseWith(with, u"%name%%other%%skip%%group1%(a)");
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(SerializeTree(*r.Tree),
            "[9:0.0@0-6] [10:0.0@6-13] [0:0.0@13-19 t='%skip%'] [9:0.0@19-27 n=1] "
            "[3:6.0@27-30 d=1,1 n=1 ([0:0.0@28-29 t='a'])] | groups=1");
  EXPECT_EQ(r.Tree->Root->Placeholder, &known);
  ASSERT_NE(r.Tree->Root->Next->Placeholder, nullptr);
  EXPECT_TRUE(r.Tree->Root->Next->Placeholder->IsInvalid());

  ParsedRegex undefined = ParseWith(with, u"%group2%(a)");
  EXPECT_EQ(undefined.Tree->Root->TokenType, rttInvalidPlaceholder);

  SpyParser without(false);
  ParseWith(without, u"%group1%");
  EXPECT_EQ(without.Joined().find("ParsePlaceholder"), std::string::npos);
}

TEST(RegexParserGrammar, EscapeTables) {
  // The generated tables hold every character the escape tables name.
  EXPECT_EQ(EscapeTableSize(false), 68);
  EXPECT_EQ(EscapeTableSize(true), 56);
  struct Point {
    char16_t Ch;
    bool InClass;
    uint8_t Type, Kind, Index;
    uint32_t Char;
    uint8_t Action;
  };
  const Point points[] = {
      {u'a', false, 3, 2, 18, 0x07, eaNone},           {u'R', false, 3, 2, 30, kEscapeCharNone, eaNone},
      {u'0', false, 8, 0, 32, kEscapeCharSelf, eaNone}, {u'z', false, 3, 5, 12, kEscapeCharNone, eaNone},
      {u'C', false, 3, 4, 32, kEscapeCharSelf, eaNone}, {u'x', false, 8, 8, 28, kEscapeCharSelf, eaNone},
      {u'Q', false, 3, 2, 14, kEscapeCharSelf, eaStartQuote}, {u'E', true, 4, 2, 14, kEscapeCharSelf, eaEndQuote},
      {u'b', true, 4, 4, 6, 0x08, eaNone},            {u'W', true, 4, 4, 12, kEscapeCharSelf, eaRangeToHyphen},
      {u'Z', true, 7, 5, 10, kEscapeCharSelf, eaNone}, {u'g', true, 8, 4, 154, kEscapeCharSelf, eaNone},
      {u'K', true, 8, 2, 13, kEscapeCharSelf, eaNone}, {u'K', false, 3, 8, 3, kEscapeCharNone, eaNone},
      {u'-', false, 3, 2, 9, kEscapeCharSelf, eaNone}, {u'$', true, 4, 2, 9, kEscapeCharSelf, eaNone},
  };
  for (const Point& p : points) {
    const TEscapeMeaning& m = EscapeMeaning(p.Ch, p.InClass);
    EXPECT_EQ(std::vector<uint32_t>({m.Type, m.Kind, m.Index, m.Char, m.Action}),
              std::vector<uint32_t>({p.Type, p.Kind, p.Index, p.Char, p.Action}))
        << char(p.Ch) << (p.InClass ? " in a class" : "");
  }
}

// --- Trees ---

struct TreeCase {
  const char* Regex;
  const char* Tree;
};

// The trees of the edge cases the parser must get right, written out in
// full: type:kind.index@start-end in characters, then the fields that are set.
TEST(RegexParserTrees, EdgeCases) {
  const TreeCase cases[] = {
      {"", " | groups=0"},
      {"abc*", "[0:0.0@0-2 t='ab'] [0:0.0@2-3 t='c'] [3:3.0@3-4 q=0,-1] | groups=0"},
      {"a*", "[0:0.0@0-1 t='a'] [3:3.0@1-2 q=0,-1] | groups=0"},
      {"*a", "[7:3.0@0-1 q=0,-1] [0:0.0@1-2 t='a'] | groups=0"},
      {"a{3,2}", "[0:0.0@0-1 t='a'] [7:3.3@1-6 t='{3,2}' q=3,2] | groups=0"},
      {"^*", "[3:5.0@0-1] [7:3.0@1-2 r=3.29 q=0,-1] | groups=0"},
      {"$*", "[3:5.1@0-1] [7:3.0@1-2 r=3.30 q=0,-1] | groups=0"},
      {"\\b*", "[3:5.20@0-2] [7:3.0@2-3 r=3.32 q=0,-1] | groups=0"},
      {"(?=a)*", "[3:6.74@0-5 d=3,1 ([0:0.0@3-4 t='a'])] [7:3.0@5-6 r=3.35 q=0,-1] | groups=0"},
      {"a**", "[0:0.0@0-1 t='a'] [3:3.0@1-2 q=0,-1] [7:3.0@2-3 r=3.19 q=0,-1] | groups=0"},
      {"a*+?", "[0:0.0@0-1 t='a'] [3:3.0@1-2 q=0,-1] [3:3.14@2-3 q=0,0] [7:3.2@3-4 r=3.19 q=0,1] | groups=0"},
      {"(?i)*", "[3:6.158@0-4 d=2,1 dp=-1 ([3:6.165@2-3 dp=-1])] [7:3.0@4-5 r=3.40 q=0,-1] | groups=0"},
      {"|a", "[8:1.13@0-1 r=1.7 dp=-1] [0:0.0@1-2 t='a'] | groups=0"},
      {"a||b", "[0:0.0@0-1 t='a'] [8:1.13@1-2 r=1.7 dp=-1] [3:1.7@2-3 dp=-1] [0:0.0@3-4 t='b'] | groups=0"},
      {"a|", "[0:0.0@0-1 t='a'] [8:1.13@1-2 r=1.7 dp=-1] | groups=0"},
      {"(|a)", "[3:6.0@0-4 d=1,1 n=1 alt ([3:1.7@1-2] [0:0.0@2-3 t='a'])] | groups=1"},
      {"(a|)", "[3:6.0@0-4 d=1,1 n=1 alt ([0:0.0@1-2 t='a'] [3:1.7@2-3])] | groups=1"},
      {"\\Qa*b\\E", "[3:2.14@0-2 c=81] [0:0.0@2-5 t='a*b'] [3:2.14@5-7 c=69] | groups=0"},
      {"\\Qa*", "[3:2.14@0-2 c=81] [0:0.0@2-4 t='a*'] | groups=0"},
      {"a\\E", "[0:0.0@0-1 t='a'] [7:2.14@1-3 c=69] | groups=0"},
      {"a\\", "[0:0.0@0-1 t='a'] [5:0.0@1-2 t='\\'] | groups=0"},
      {"[a-]", "[4:4.0@0-4 d=1,1 ([1:0.0@1-2 t='a' c=97] [1:4.120@2-3 t='-' c=45])] | groups=0"},
      {"[]a]", "[4:4.0@0-4 d=1,1 ([1:0.0@1-3 t=']a' c=93])] | groups=0"},
      {"[^]a]", "[4:4.0@0-5 d=2,1 ([4:4.2@1-2] [1:0.0@2-4 t=']a' c=93])] | groups=0"},
      {"[\\d-z]", "[4:4.0@0-6 d=1,1 ([4:4.8@1-3 c=100] [1:0.0@3-5 t='-z' c=45])] | groups=0"},
      {"[ab-\\d]",
       "[4:4.0@0-7 d=1,1 ([1:0.0@1-3 t='ab' c=97] [1:4.120@3-4 t='-' c=45] [4:4.8@4-6 c=100])] | groups=0"},
      {"[a-z0]",
       "[4:4.0@0-6 d=1,1 ([1:0.0@1-2 t='a' c=97] [4:4.120@2-3] [1:0.0@3-4 t='z' c=122] [1:0.0@4-5 t='0' c=48])] "
       "| groups=0"},
      {"[[:ALPHA:]]", "[4:4.0@0-11 d=1,1 ([8:4.39@1-10 t='alpha'])] | groups=0"},
      {"[[:alpha:]]", "[4:4.0@0-11 d=1,1 ([4:4.37@1-10 t='alpha'])] | groups=0"},
      {"[[:foo:]]", "[4:4.0@0-9 d=1,1 ([7:4.37@1-8 t='foo'])] | groups=0"},
      {"[a-[b]c]",
       "[4:4.0@0-8 d=1,1 ([1:0.0@1-2 t='a' c=97] [4:4.135@2-6 d=2,1 ([1:0.0@4-5 t='b' c=98])] [6:0.0@6-7])] "
       "| groups=0"},
      {"\\p{IsGreek}", "[3:7.3@0-11 r=4.67 t='IsGreek' script=14] | groups=0"},
      {"\\p{^L}", "[3:7.5@0-6 r=4.55 t='L' cat=31] | groups=0"},
      {"\\p{IsAny}", "[3:7.3@0-9 r=7.28 cat=1073741823] | groups=0"},
      {"\\p{Foo}", "[7:7.3@0-7 r=4.55 t='Foo'] | groups=0"},
      {"\\o{200000}", "[8:8.23@0-2 c=111] [3:3.4@2-10 q=200000,200000] | groups=0"},
      {"\\o{101}", "[3:2.71@0-7 c=65] | groups=0"},
      {"a{3}", "[0:0.0@0-1 t='a'] [3:3.4@1-4 q=3,3] | groups=0"},
      {"a{3,}", "[0:0.0@0-1 t='a'] [3:3.5@1-5 q=3,-1] | groups=0"},
      {"a{,3}", "[0:0.0@0-1 t='a'] [3:3.6@1-5 q=0,3] | groups=0"},
      {"(?<>a)", "[8:6.33@0-6 d=4,1 n=1 ([0:0.0@4-5 t='a'])] | groups=1"},
      {"(?<a b>", "[8:6.53@0-7 r=6.32 d=7,0 n=1 name='a b'] | groups=1"},
      {"(?P<na-me>", "[8:6.53@0-10 r=6.37 d=10,0 n=1 name='na-me'] | groups=1"},
      {"(?C1234)", "[5:0.0@0-2 t='(?'] [0:0.0@2-7 t='C1234'] [8:2.2@7-8] | groups=0"},
      {"(?#x", "[3:8.2@0-4 t='x' d=3,0] | groups=0"},
      {"(?#x)", "[3:8.1@0-5 t='x' d=3,1] | groups=0"},
      {"[a-[:digit:]]",
       "[4:4.0@0-13 d=1,1 ([1:0.0@1-2 t='a' c=97] [1:4.120@2-3 t='-' c=45] [4:4.37@3-12 t='digit'])] | groups=0"},
      {")", "[8:2.2@0-1] | groups=0"},
      {"()", "[3:6.0@0-2 d=1,1 n=1] | groups=1"},
      {"(a(b",
       "[7:6.0@0-4 d=1,0 n=1 ([0:0.0@1-2 t='a'] [7:6.0@2-4 d=1,0 dp=1 n=2 ([0:0.0@3-4 t='b'])])] | groups=2"},
      {"[ab", "[7:4.0@0-3 d=1,0 ([1:0.0@1-3 t='ab' c=97])] | groups=0"},
      {"(?<=(?R))", "[3:6.77@0-9 d=4,1 ([8:6.91@4-8 r=6.98])] | groups=0"},
      {"(?<=(?1))(a)",
       "[3:6.77@0-9 d=4,1 ([8:6.91@4-8 r=6.104 n=1])] [3:6.0@9-12 d=1,1 n=1 ([0:0.0@10-11 t='a'])] | groups=1"},
      {"(?iq)", "[3:6.158@0-5 d=2,1 dp=-1 ([3:6.165@2-3 dp=-1] [8:6.162@3-4 c=113 dp=-1])] | groups=0"},
      {"a(?i)", "[0:0.0@0-1 t='a'] [3:6.160@1-5 d=2,1 dp=-1 ([3:6.165@3-4 dp=-1])] | groups=0"},
      {"(?(1)a|b|c)(x)",
       "[3:6.139@0-11 d=5,1 n=1 alt ([0:0.0@5-6 t='a'] [3:1.7@6-7] [0:0.0@7-8 t='b'] [7:1.7@8-9] "
       "[0:0.0@9-10 t='c'])] [3:6.0@11-14 d=1,1 n=1 ([0:0.0@12-13 t='x'])] | groups=1"},
      {"(?(DEFINE)a|b)", "[3:6.138@0-14 d=10,1 ([0:0.0@10-11 t='a'] [7:1.7@11-12] [0:0.0@12-13 t='b'])] | groups=0"},
      {"(?(DEFINE)a)*", "[3:6.138@0-12 d=10,1 ([0:0.0@10-11 t='a'])] [7:3.0@12-13 r=3.39 q=0,-1] | groups=0"},
      {"\\k<-1>(a)", "[7:6.15@0-6 n=-1] [3:6.0@6-9 d=1,1 n=1 ([0:0.0@7-8 t='a'])] | groups=1"},
      {"(a)\\k<-1>", "[3:6.0@0-3 d=1,1 n=1 ([0:0.0@1-2 t='a'])] [3:6.15@3-9 n=-1] | groups=1"},
      {"\\k<>", "[7:6.39@0-4] | groups=0"},
      {"\\k<0>", "[7:6.7@0-5] | groups=0"},
      {"(?P=-1)", "[8:6.20@0-7 n=-1] | groups=0"},
      {"(?&1)(a)", "[8:6.105@0-5 n=1] [3:6.0@5-8 d=1,1 n=1 ([0:0.0@6-7 t='a'])] | groups=1"},
      {"(?0)", "[3:6.99@0-4] | groups=0"},
      {"(?+1)(a)", "[3:6.115@0-5 n=1] [3:6.0@5-8 d=1,1 n=1 ([0:0.0@6-7 t='a'])] | groups=1"},
      {"(?+2)(a)", "[7:6.115@0-5 n=2] [3:6.0@5-8 d=1,1 n=1 ([0:0.0@6-7 t='a'])] | groups=1"},
      {"(?&x)", "[7:6.120@0-5 name='x'] | groups=0"},
      {"\\12", "[7:6.28@0-2 r=6.3 n=1] [0:0.0@2-3 t='2'] | groups=0"},
      {"[a-\\", "[7:4.0@0-4 d=1,0 ([1:0.0@1-2 t='a' c=97] [5:4.120@2-3] [5:0.0@3-4 t='\\'])] | groups=0"},
      {"[&&[a]]", "[4:4.0@0-6 d=1,1 ([1:0.0@1-5 t='&&[a' c=38])] [0:0.0@6-7 t=']'] | groups=0"},
      {"[a&&&[b]]",
       "[4:4.0@0-9 d=1,1 ([1:0.0@1-3 t='a&' c=97] [4:4.141@3-8 d=3,1 ([1:0.0@6-7 t='b' c=98])])] | groups=0"},
      {"[a-[b]\\d]",
       "[4:4.0@0-9 d=1,1 ([1:0.0@1-2 t='a' c=97] [4:4.135@2-6 d=2,1 ([1:0.0@4-5 t='b' c=98])] [6:0.0@6-8])] "
       "| groups=0"},
      {"[\\Qa]\\E]",
       "[4:4.0@0-8 d=1,1 ([4:2.14@1-3 c=81] [1:0.0@3-5 t='a]' c=97] [4:2.14@5-7 c=69])] | groups=0"},
      {"(?<=(?(DEFINE)a))", "[3:6.77@0-17 d=4,1 ([8:6.94@4-16 d=10,1 dp=1 ([0:0.0@14-15 t='a'])])] | groups=0"},
      {"(?(R0)a)", "[3:6.153@0-8 d=6,1 ([0:0.0@6-7 t='a'])] | groups=0"},
      {"[\\x{41}-Z]", "[4:4.0@0-10 d=1,1 ([4:2.52@1-7 c=65] [4:4.120@7-8] [1:0.0@8-9 t='Z' c=90])] | groups=0"},
  };
  TRegexParser parser(false);
  for (const TreeCase& c : cases) EXPECT_EQ(Dump(parser, c.Regex), c.Tree) << c.Regex;
}

// Group numbers in document order, then the tree's group count.
std::string Numbers(TRegexParser& parser, const std::u16string& regex) {
  ParsedRegex r = ParseWith(parser, regex);
  std::string s;
  for (const TRegexTreeToken* t : Tokens(*r.Tree)) {
    if (t->Aspect.Kind != 6 || !t->OpenLength || AspectIn(t->Aspect, TAspectSet6{31, 72, 74, 75, 77, 82, 138, 149}))
      continue;
    if (!s.empty()) s += " ";
    s += (t->GroupName.empty() ? std::string() : Utf16ToUtf8(t->GroupName) + "=") + std::to_string(t->GroupNumber);
    if (t->IsError()) s += "!" + std::to_string(t->Aspect.Index) + "/" + std::to_string(t->ReasonAspect.Index);
  }
  return s + " | " + std::to_string(r.Tree->GroupCount);
}

// A token kept when its tree is cleared comes back from Make as a new token
// would be: every value as a new token has it, every string empty, no links,
// however much the token held.
// What a property's name stands for, in each of its forms: a POSIX name
// keeps its lower-case name without "is", a category its set, a script or
// block the name as written; special names and unknown names.
TEST(RegexParserTrees, PropertyNamesGiveWhatTheyStandFor) {
  struct Case {
    const char* Regex;
    const char* Text;
    bool Categories, Script, Block, Incomplete;
    TRegexAspect Reason;
  };
  const Case cases[] = {
      {"\\p{IsAlpha}", "alpha", false, false, false, false, faPosixIs},
      {"\\p{alpha}", "alpha", false, false, false, false, faPosixProperty},
      {"\\p{Is-_Digit}", "digit", false, false, false, false, faPosixIs},
      {"\\p{Lu}", "Lu", true, false, false, false, faPosixProperty},
      {"\\p{IsLu}", "IsLu", true, false, false, false, faPosixIs},
      {"\\p{Greek}", "Greek", false, true, false, false, faPosixProperty},
      {"\\p{InBasicLatin}", "InBasicLatin", false, false, true, false, faPosixProperty},
      {"\\p{Nonsense}", "Nonsense", false, false, false, true, faPosixProperty},
      {"\\pL", "L", true, false, false, false, faPosixProperty},
  };
  TRegexParser parser(false);
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      ParsedRegex r = ParseWith(parser, U16(c.Regex));
      const TRegexTreeToken* t = r.Tree->Root.get();
      ASSERT_NE(t, nullptr) << c.Regex;
      EXPECT_EQ(Utf16ToUtf8(t->Text), c.Text) << c.Regex;
      EXPECT_EQ(t->Categories != 0, c.Categories) << c.Regex;
      EXPECT_EQ(t->Script != 0, c.Script) << c.Regex;
      EXPECT_EQ(t->Block != 0, c.Block) << c.Regex;
      EXPECT_EQ(t->TokenType == rttIncomplete, c.Incomplete) << c.Regex;
      EXPECT_TRUE(t->ReasonAspect == c.Reason) << c.Regex;
    }
  }
  // Special names keep no text and stand for (nearly) every category.
  for (const char* special : {"\\p{Any}", "\\p{Assigned}"}) {
    ParsedRegex r = ParseWith(parser, U16(special));
    EXPECT_TRUE(r.Tree->Root->Text.empty()) << special;
    EXPECT_NE(r.Tree->Root->Categories, 0u) << special;
  }
}

TEST(RegexParserTrees, KeptTokensComeBackAsNewTokens) {
  const bool was = SetBlockPoolEnabled(true);
  const TRegexTreeToken blank;
  // (The thread's kept tokens taken first, so that there is room to keep.)
  {
    std::vector<std::unique_ptr<TRegexTreeToken>> drain;
    for (int i = 0; i < 600; ++i) drain.push_back(TRegexTreeToken::Make());
  }
  for (const size_t textLength : {size_t(3), size_t(20), size_t(500)}) {
    TRegexTree tree(true);
    tree.Root = TRegexTreeToken::Make();
    TRegexTreeToken* t = tree.Root.get();
    t->FirstChild = TRegexTreeToken::Make();
    t->FirstChild->Parent = t;
    t->Next = TRegexTreeToken::Make();
    t->Next->Prev = t;
    // Every value unlike a new token's.
    t->StartPos = 4;
    t->EndPos = 9;
    t->TokenType = rttInvalid;
    t->Aspect = TRegexAspect{6, 12};
    t->ReasonAspect = TRegexAspect{2, 3};
    t->Char = u'q';
    t->RepeatMin = 2;
    t->RepeatMax = -1;
    t->OpenLength = 3;
    t->CloseLength = 1;
    t->Depth = 5;
    t->GroupNumber = 7;
    t->RecursionLevel = -2;
    t->OtherGroupNumber = 8;
    t->HasAlternation = true;
    t->Categories = 0x1234;
    t->Script = 9;
    t->Block = 10;
    t->CaseConversion = 2;
    t->Placeholder = reinterpret_cast<TPatternPlaceholder*>(t);
    t->Text = std::u16string(textLength, u'x');
    t->GroupName = std::u16string(textLength, u'n');
    t->OtherGroupName = u"other";
    tree.Clear();
    // (The root, its child and its follower are all kept; each comes back.)
    std::vector<std::unique_ptr<TRegexTreeToken>> back;
    for (int i = 0; i < 3; ++i) back.push_back(TRegexTreeToken::Make());
    ASSERT_TRUE(std::any_of(back.begin(), back.end(), [t](const auto& k) { return k.get() == t; })) << textLength;
    for (const std::unique_ptr<TRegexTreeToken>& k : back) {
      EXPECT_EQ(k->Next.get(), nullptr);
      EXPECT_EQ(k->FirstChild.get(), nullptr);
      EXPECT_EQ(k->Prev, blank.Prev);
      EXPECT_EQ(k->Parent, blank.Parent);
      EXPECT_EQ(k->StartPos, blank.StartPos);
      EXPECT_EQ(k->EndPos, blank.EndPos);
      EXPECT_EQ(k->TokenType, blank.TokenType);
      EXPECT_TRUE(k->Aspect == blank.Aspect);
      EXPECT_TRUE(k->ReasonAspect == blank.ReasonAspect);
      EXPECT_EQ(k->Char, blank.Char);
      EXPECT_EQ(k->RepeatMin, blank.RepeatMin);
      EXPECT_EQ(k->RepeatMax, blank.RepeatMax);
      EXPECT_EQ(k->OpenLength, blank.OpenLength);
      EXPECT_EQ(k->CloseLength, blank.CloseLength);
      EXPECT_EQ(k->Depth, blank.Depth);
      EXPECT_EQ(k->GroupNumber, blank.GroupNumber);
      EXPECT_EQ(k->RecursionLevel, blank.RecursionLevel);
      EXPECT_EQ(k->OtherGroupNumber, blank.OtherGroupNumber);
      EXPECT_EQ(k->HasAlternation, blank.HasAlternation);
      EXPECT_EQ(k->Categories, blank.Categories);
      EXPECT_EQ(k->Script, blank.Script);
      EXPECT_EQ(k->Block, blank.Block);
      EXPECT_EQ(k->CaseConversion, blank.CaseConversion);
      EXPECT_EQ(k->Placeholder, blank.Placeholder);
      EXPECT_TRUE(k->Text.empty());
      EXPECT_TRUE(k->GroupName.empty());
      EXPECT_TRUE(k->OtherGroupName.empty());
      // A long string's room goes with it; a short one's may stay.
      EXPECT_LE(k->Text.capacity(), std::max<size_t>(64, blank.Text.capacity())) << textLength;
      EXPECT_LE(k->GroupName.capacity(), std::max<size_t>(64, blank.GroupName.capacity())) << textLength;
    }
  }
  SetBlockPoolEnabled(was);
}

// The thread keeps at most 512 tokens of cleared trees (their blocks stay in
// use); the further tokens of a large tree are freed, and so is every token
// of the next tree while the kept ones are all still there.
TEST(RegexParserTrees, KeptTokensAreBoundedAndTheRestFreed) {
  const bool was = SetBlockPoolEnabled(true);
  {
    std::vector<std::unique_ptr<TRegexTreeToken>> drain;
    for (int i = 0; i < 600; ++i) drain.push_back(TRegexTreeToken::Make());
  }
  // A tree of 350 top-level tokens, each with a child: 700 tokens.
  auto build = [] {
    auto tree = std::make_unique<TRegexTree>(true);
    TRegexTreeTokenLink* slot = &tree->Root;
    TRegexTreeToken* prev = nullptr;
    for (int i = 0; i < 350; ++i) {
      *slot = std::make_unique<TRegexTreeToken>();
      TRegexTreeToken* t = slot->get();
      t->Prev = prev;
      t->FirstChild = std::make_unique<TRegexTreeToken>();
      t->FirstChild->Parent = t;
      t->Text = u"kept";
      prev = t;
      slot = &t->Next;
    }
    return tree;
  };
  const int64_t before = BlockPoolBytesInUse();
  std::unique_ptr<TRegexTree> first = build();
  const int64_t built = BlockPoolBytesInUse();
  const int64_t perToken = (built - before) / 700;
  ASSERT_GT(perToken, 0);
  first->Clear();
  EXPECT_EQ(BlockPoolBytesInUse() - before, 512 * perToken);
  std::unique_ptr<TRegexTree> second = build();
  second->Clear();
  EXPECT_EQ(BlockPoolBytesInUse() - before, 512 * perToken);
  // The kept tokens come back one by one, as new tokens.
  std::vector<std::unique_ptr<TRegexTreeToken>> back;
  for (int i = 0; i < 512; ++i) back.push_back(TRegexTreeToken::Make());
  EXPECT_EQ(BlockPoolBytesInUse() - before, 512 * perToken);
  for (const std::unique_ptr<TRegexTreeToken>& k : back) {
    EXPECT_TRUE(k->Text.empty());
    EXPECT_EQ(k->Parent, nullptr);
    EXPECT_EQ(k->FirstChild.get(), nullptr);
  }
  back.clear();
  EXPECT_EQ(BlockPoolBytesInUse(), before);
  SetBlockPoolEnabled(was);
}

// A tree cleared for the next parse keeps its tokens for that parse (while
// the block pool is on): the trees come out as from fresh tokens, whatever
// the kept tokens held, and tokens of a derived class are never reused.
TEST(RegexParserTrees, ParsesIntoKeptTokensGiveTheTreesOfFreshOnes) {
  const std::vector<std::u16string> regexes = {
      u"(?<year>\\d{4})-(?<month>\\d\\d)\\k<year>",
      u"[A-Za-z0-9._%+-]+@[^\\s>)]+",
      u"\\p{Greek}+|\\p{Lu}\\P{Ll}*?",
      u"(?i)abc(?-i:d)\\Q.*\\E",
      u"(a)|(?|(b)|(c))(?1)(?R)",
      u"x{2,5}+y?? (?#note)\\x41",
      u"((((",
      u"a",
      u"",
      // (A literal longer than the room a kept token's string keeps.)
      u"0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789|(?&name)(?<name>z)",
  };
  std::vector<std::string> fresh;
  {
    const bool was = SetBlockPoolEnabled(false);
    TRegexParser parser(false);
    for (const std::u16string& r : regexes) fresh.push_back(SerializeTree(*ParseWith(parser, r).Tree));
    SetBlockPoolEnabled(was);
  }
  const bool was = SetBlockPoolEnabled(true);
  TRegexParser parser(false);
  TKVEditorDataUnicodeString source(u"");
  TRegexTree tree(true);
  tree.Options = std::make_unique<TRegexOptions>();
  // Every regex after every other one, so that each parse takes the tokens
  // the one before left.
  for (size_t before = 0; before < regexes.size(); ++before) {
    for (size_t i = 0; i < regexes.size(); ++i) {
      source.SetText(regexes[before]);
      parser.Parse(&source, 0, source.Size, &tree);
      source.SetText(regexes[i]);
      parser.Parse(&source, 0, source.Size, &tree);
      EXPECT_EQ(SerializeTree(tree), fresh[i])
          << Utf16ToUtf8(regexes[i]) << " after " << Utf16ToUtf8(regexes[before]);
    }
  }
  // A token of a derived class goes back to the heap, not to the kept ones.
  // (The parses took their tree's own tokens: the thread keeps those of a
  // tree built on the heap, a few taken first, so that the tokens asked for
  // below come from what it keeps, not from freed memory.)
  struct TOtherToken : TRegexTreeToken {
    int Extra = 7;
  };
  {
    std::vector<std::unique_ptr<TRegexTreeToken>> drain;
    for (int i = 0; i < 600; ++i) drain.push_back(TRegexTreeToken::Make());
  }
  constexpr int kKept = 64;
  tree.Clear();
  {
    TRegexTreeTokenLink* slot = &tree.Root;
    for (int i = 0; i < kKept; ++i) {
      *slot = std::make_unique<TRegexTreeToken>();
      slot = &(*slot)->Next;
    }
  }
  tree.Clear();
  tree.Root = std::make_unique<TOtherToken>();
  TRegexTreeToken* other = tree.Root.get();
  tree.Clear();
  std::vector<std::unique_ptr<TRegexTreeToken>> back;
  for (int i = 0; i < kKept; ++i) {
    back.push_back(TRegexTreeToken::Make());
    EXPECT_NE(back.back().get(), other) << i;
  }
  SetBlockPoolEnabled(was);
}

// Tokens of the heap linked in among a parsed tree's own ones (as the file
// masks' compiler links its spaces in): a heap token owned by one of the
// tree's tokens, owning some of them, and a heap token as the new root. The
// clear (and the tree's end) frees each heap token once and takes the
// tree's own back (the sanitizer build reports a leak or a second free),
// and the next parse into the tree gives the tree of a fresh one.
TEST(RegexParserTrees, HeapTokensLinkedIntoAParsedTreeLeaveWithItsClear) {
  const std::u16string first = u"ab(c|d)[ef]", second = u"(x)(y)z\d";
  TRegexParser parser(false);
  const std::string fresh = SerializeTree(*ParseWith(parser, second).Tree);
  auto linkHeapTokens = [](TRegexTree& tree) {
    TRegexTreeToken* root = tree.Root.get();
    TRegexTreeToken* group = root;
    while (group && !group->FirstChild) group = group->Next.get();
    ASSERT_NE(group, nullptr);
    auto holder = std::make_unique<TRegexTreeToken>();
    holder->FirstChild = std::move(group->FirstChild);
    holder->Next = std::move(root->Next);
    root->Next = std::move(holder);
    auto top = std::make_unique<TRegexTreeToken>();
    top->Next = std::move(tree.Root);
    tree.Root = std::move(top);
  };
  for (const bool pool : {false, true}) {
    const bool was = SetBlockPoolEnabled(pool);
    {
      TKVEditorDataUnicodeString source(first);
      TRegexTree tree(true);
      tree.Options = std::make_unique<TRegexOptions>();
      parser.Parse(&source, 0, source.Size, &tree);
      linkHeapTokens(tree);
      tree.Clear();
      source.SetText(second);
      parser.Parse(&source, 0, source.Size, &tree);
      EXPECT_EQ(SerializeTree(tree), fresh) << pool;
      // (Again, left to the tree's end.)
      linkHeapTokens(tree);
    }
    SetBlockPoolEnabled(was);
  }
}

// A tree parsed into again takes its tokens back and reuses them: the
// parses after the first take no new memory of the block pool.
#if defined(VTQ_POOL_ASAN) && __has_include(<sanitizer/lsan_interface.h>)
// A tree keeps its tokens, poisoned, past a clear; the leak checker reads no
// pointer out of poisoned memory, so a kept token must hold no string's room
// then (every string here is longer than a string keeps in place). Tokens
// that leave a tree during the parse (merged literals) are kept the same way.
TEST(RegexParserTrees, KeptTokensHoldNothingTheLeakCheckerCannotSee) {
  TRegexParser parser(false);
  TKVEditorDataUnicodeString source(
      u"\\p{Carian}\\p{Saurashtra}(?<averylonggroupname>abcdefghijklmnop)\\k<averylonggroupname>qrstuvwxyz0123");
  TRegexTree tree(true);
  tree.Options = std::make_unique<TRegexOptions>();
  parser.Parse(&source, 0, source.Size, &tree);
  ASSERT_GT(tree.TokenCount, 3);
  tree.Clear();
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
  parser.Parse(&source, 0, source.Size, &tree);
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
}
#endif

TEST(RegexParserTrees, ParsingIntoATreeAgainTakesNoNewTokens) {
  const bool was = SetBlockPoolEnabled(true);
  TRegexParser parser(false);
  TKVEditorDataUnicodeString source(u"[A-Za-z0-9._%+-]+@(?:[a-z]+\\.)+(?<tld>com|org)\\b");
  TRegexTree tree(true);
  tree.Options = std::make_unique<TRegexOptions>();
  parser.Parse(&source, 0, source.Size, &tree);
  const int32_t tokens = tree.TokenCount;
  ASSERT_GT(tokens, 20);
  const int64_t inUse = BlockPoolBytesInUse();
  for (int i = 0; i < 20; ++i) {
    parser.Parse(&source, 0, source.Size, &tree);
    ASSERT_EQ(tree.TokenCount, tokens);
    EXPECT_EQ(BlockPoolBytesInUse(), inUse) << i;
  }
  SetBlockPoolEnabled(was);
}

TEST(RegexParserTrees, GroupNumbering) {
  const std::pair<const char*, const char*> cases[] = {
      {"(a)|(b)", "1 2 | 2"},
      {"(?|(a)|(b))(x)", "1 1 1 2 | 2"},
      {"(?|(a)|(b)(e))(d)", "1 1 1 2 3 | 3"},
      {"(?|(?<x>a)|(?<y>b))", "1 x=1 y=2!69/32 | 2"},
      {"(?|(?<x>a)|(?<x>b))", "1 x=1 x=1 | 1"},
      {"(?|(a)|(?<x>b))(c)", "1 1 x=1 2 | 2"},
      {"(?<x>a)(b)(?<y>c)", "x=2 1 y=3 | 3"},
      {"(?P<x>a)(b)", "x=1 2 | 2"},
      {"(?<n>a)(?<n>b)", "n=1 n=1 | 1"},
      {"(?'n'a)(b)", "n=2 1 | 2"},
      {"(?|)(a)", "1 1 | 1"},
      {"((a)(?:b(c)))", "1 2 3 | 3"},
  };
  TRegexParser parser(false);
  for (const auto& [regex, expected] : cases) EXPECT_EQ(Numbers(parser, U16(regex)), expected) << regex;
}

TEST(RegexParserTrees, ExplicitCaptureLeavesPlainGroupsUnnumbered) {
  TRegexParser parser(false);
  auto source = std::make_unique<TKVEditorDataUnicodeString>(u"(a)(?<n>b)");
  TRegexTree tree(true);
  tree.Options = std::make_unique<TRegexOptions>();
  tree.Options->ExplicitCapture = true;
  parser.Parse(source.get(), 0, source->Size, &tree);
  EXPECT_EQ(SerializeTree(tree),
            "[3:6.0@0-3 d=1,1 ([0:0.0@1-2 t='a'])] [3:6.32@3-10 d=5,1 n=1 name='n' ([0:0.0@8-9 t='b'])] | groups=1");
}

TEST(RegexParserTrees, ReferencesAndConditionsAreCheckedAtTheEnd) {
  const TreeCase cases[] = {
      {"\\2(a)", "[7:6.28@0-2 r=6.3 n=2] [3:6.0@2-5 d=1,1 n=1 ([0:0.0@3-4 t='a'])] | groups=1"},
      {"\\k<x>(?<x>a)", "[3:6.39@0-5 name='x'] [3:6.32@5-12 d=5,1 n=1 name='x' ([0:0.0@10-11 t='a'])] | groups=1"},
      {"\\k<y>", "[7:6.60@0-5 r=6.39 name='y'] | groups=0"},
      {"(?1)", "[7:6.104@0-4 n=1] | groups=0"},
      {"(?<R>a)(?(R)b)",
       "[3:6.32@0-7 d=5,1 n=1 name='R' ([0:0.0@5-6 t='a'])] [3:6.146@7-14 d=5,1 name='R' ([0:0.0@12-13 t='b'])] "
       "| groups=1"},
      {"(?<R2>a)(?(R2)b)",
       "[3:6.32@0-8 d=6,1 n=1 name='R2' ([0:0.0@6-7 t='a'])] [3:6.146@8-16 d=6,1 name='R2' ([0:0.0@14-15 t='b'])] "
       "| groups=1"},
      {"(?(R)b)", "[3:6.152@0-7 d=5,1 ([0:0.0@5-6 t='b'])] | groups=0"},
      {"(?(+1)a)(b)", "[3:6.145@0-8 d=6,1 n=1 ([0:0.0@6-7 t='a'])] [3:6.0@8-11 d=1,1 n=1 ([0:0.0@9-10 t='b'])] | groups=1"},
      {"(?(+2)a)(b)", "[7:6.145@0-8 d=6,1 n=2 ([0:0.0@6-7 t='a'])] [3:6.0@8-11 d=1,1 n=1 ([0:0.0@9-10 t='b'])] | groups=1"},
      {"(?(x)a)", "[7:6.146@0-7 d=5,1 name='x' ([0:0.0@5-6 t='a'])] | groups=0"},
      {"(?<DEFINE>a)(?(DEFINE)b)",
       "[3:6.32@0-12 d=10,1 n=1 name='DEFINE' ([0:0.0@10-11 t='a'])] "
       "[3:6.146@12-24 d=10,1 name='DEFINE' ([0:0.0@22-23 t='b'])] | groups=1"},
      {"(?<a-b>x)(?<b>y)",
       "[3:6.70@0-9 d=7,1 n=1 name='a' oname='b' ([0:0.0@7-8 t='x'])] "
       "[3:6.32@9-16 d=5,1 n=2 name='b' ([0:0.0@14-15 t='y'])] | groups=2"},
      {"(?<a-2>x)", "[7:6.70@0-9 d=7,1 n=1 name='a' on=2 oname='2' ([0:0.0@7-8 t='x'])] | groups=1"},
  };
  TRegexParser parser(false);
  for (const TreeCase& c : cases) EXPECT_EQ(Dump(parser, c.Regex), c.Tree) << c.Regex;
}

// The parser of this exact class checks conditions and references in one
// walk; a derived parser (whose checks may be its own) walks for each. Both
// give the same trees, also where a recursion condition becomes a test of a
// group's name next to references of every kind, at depth.
TEST(RegexParserTrees, OneWalkOfTheChecksGivesTheTreesOfTwo) {
  struct TDerivedParser : TRegexParser {
    using TRegexParser::TRegexParser;
  };
  const char* const regexes[] = {
      "(?<R>a)(?(R)b)\\k<R>(?1)",
      "(?(R)b)(?<R1>x)(?(R1)y|z)\\2(c)",
      "((?(R0)a)(?(R2)b))(?<R2>c)(?(R2)d)",
      "(?(R&name)a)(?<name>b)(?&name)(?(R&nope)c)",
      "(?<R1>z)(((\\k<no>(?(R1)x))))\\k<R1>(?(R1)y)(?(+1)q)(r)",
      "(?(<n>)a|b)(?<n>c)(?(1)d)(?(3)e)(?-1)(?+1)(f)",
      "(?<a-b>x)(?<b>y)(?<c-9>z)(?'d-b'w)\\k'd'",
      "(?(DEFINE)(?<w>\\w+))(?&w)(?(R&w)v)(?P>w)(?P=w)",
      "[(?(R)a)]\\1(?(R)(?(R1)(?(R&x)b)))(?<x>c)(?<R1>d)",
      // (Mode modifiers standing alone hold nothing to check; a span's
      // content is checked.)
      "(?i)(?<R>a)(?m-s)(?(R)b)\\k<R>\\2(?x:\\k<no>(?(R1)y))(?i)(c)",
      "(?i:(?(R)a)\\3(?1))(?s)(?(R)b)(?m:(?-s:\\k<x>))(?<x>d)(?z)",
  };
  TRegexParser exact(false);
  TDerivedParser derived(false);
  for (const char* r : regexes) EXPECT_EQ(Dump(exact, r), Dump(derived, r)) << r;
}

// The checks at the end reach references and conditions at every depth and
// after every nest, however deep (the walk keeps the first open groups apart
// from deeper ones).
TEST(RegexParserTrees, ReferencesAndConditionsAreCheckedAtEveryDepth) {
  auto count = [](const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  };
  TRegexParser parser(false);
  for (int depth : {1, 2, 15, 16, 17, 18, 33, 40}) {
    const std::string regex = "(?<R1>z)" + std::string(size_t(depth), '(') + "\\k<no>(?(R1)x)" +
                              std::string(size_t(depth), ')') + "\\k<none>(?(R1)y)";
    const std::string tree = Dump(parser, regex);
    EXPECT_EQ(count(tree, "[7:6.60@"), 2u) << depth << ": " << tree;   // references to no group
    EXPECT_EQ(count(tree, "[3:6.146@"), 2u) << depth << ": " << tree;  // conditions on the group named R1
    EXPECT_EQ(tree.find("FAULT"), std::string::npos) << depth;
  }
}

TEST(RegexParserTrees, OwnerVouchesForGroupsTheTreeDoesNotHold) {
  TRegexParser parser(false);
  std::vector<std::string> asked;
  parser.OnCheckBackRef = [&](int32_t n, const std::u16string& name, bool replacement) {
    asked.push_back(std::to_string(n) + "/" + Utf16ToUtf8(name) + (replacement ? "/r" : ""));
    return n == 2 || name == u"ok";
  };
  EXPECT_EQ(Dump(parser, "\\2\\3\\k<ok>\\k<no>(?2)"),
            "[3:6.3@0-2 n=2] [7:6.28@2-4 r=6.3 n=3] [3:6.39@4-10 name='ok'] [7:6.60@10-16 r=6.39 name='no'] "
            "[7:6.104@16-20 n=2] | groups=0");
  // Calls are never vouched for; the event hears only references.
  EXPECT_EQ(asked, (std::vector<std::string>{"2/", "3/", "0/ok", "0/no"}));
}

TEST(RegexParserTrees, FreeSpacing) {
  const TreeCase cases[] = {
      {"a b", "[0:0.0@0-1 t='a'] [2:0.0@1-2] [0:0.0@2-3 t='b'] | groups=0"},
      {"a # c", "[0:0.0@0-1 t='a'] [2:0.0@1-2] [3:8.0@2-5 t=' c'] | groups=0"},
      {"a * ?", "[0:0.0@0-1 t='a'] [2:0.0@1-2] [3:3.0@2-3 q=0,-1] [2:0.0@3-4] [3:3.13@4-5 q=0,0] | groups=0"},
      {"( ?:a)", "[3:6.31@0-6 d=4,1 ([0:0.0@4-5 t='a'])] | groups=0"},
      {"a\nb", "[0:0.0@0-1 t='a'] [2:0.0@1-2] [0:0.0@2-3 t='b'] | groups=0"},
  };
  TRegexParser parser(false);
  for (const TreeCase& c : cases) EXPECT_EQ(Dump(parser, c.Regex, true), c.Tree) << c.Regex;
  // Without free-spacing the same texts are literal, and a line break is a
  // token of its own.
  EXPECT_EQ(Dump(parser, "a b"), "[0:0.0@0-3 t='a b'] | groups=0");
  EXPECT_EQ(Dump(parser, "a # c"), "[0:0.0@0-5 t='a # c'] | groups=0");
  EXPECT_EQ(Dump(parser, "a * ?"),
            "[0:0.0@0-1 t='a'] [0:0.0@1-2 t=' '] [3:3.0@2-3 q=0,-1] [0:0.0@3-4 t=' '] [3:3.2@4-5 q=0,1] | groups=0");
  EXPECT_EQ(Dump(parser, "a\nb"), "[0:0.0@0-1 t='a'] [3:2.31@1-2] [0:0.0@2-3 t='b'] | groups=0");
  EXPECT_EQ(Dump(parser, "a\xE2\x80\xA8" "b"),
            "[0:0.0@0-1 t='a'] [0:2.31@1-2 t='\xE2\x80\xA8'] [0:0.0@2-3 t='b'] | groups=0");
  // Mode modifiers switch free-spacing on and off along the way, also inside
  // groups and after them.
  EXPECT_EQ(Dump(parser, "a(?x) b(?-x) c( d(?x) e) f"),
            "[0:0.0@0-1 t='a'] [3:6.160@1-5 d=2,1 dp=-1 ([3:6.175@3-4 dp=-1])] [2:0.0@5-6] [0:0.0@6-7 t='b'] "
            "[3:6.160@7-12 d=2,1 dp=-1 ([3:6.163@9-10 dp=-1] [3:6.175@10-11 dp=-1])] [0:0.0@12-14 t=' c'] "
            "[3:6.0@14-24 d=1,1 n=1 ([0:0.0@15-17 t=' d'] [3:6.160@17-21 d=2,1 ([3:6.175@19-20])] [2:0.0@21-22] "
            "[0:0.0@22-23 t='e'])] [0:0.0@24-26 t=' f'] | groups=1");
  EXPECT_EQ(Dump(parser, "(?n)(a)(?-n)(b)"),
            "[3:6.158@0-4 d=2,1 dp=-1 ([3:6.177@2-3 dp=-1])] [3:6.0@4-7 d=1,1 ([0:0.0@5-6 t='a'])] "
            "[3:6.160@7-12 d=2,1 dp=-1 ([3:6.163@9-10 dp=-1] [3:6.177@10-11 dp=-1])] [3:6.0@12-15 d=1,1 n=1 ([0:0.0@13-14 t='b'])] "
            "| groups=1");
  EXPECT_EQ(Dump(parser, "(?x: a)b c"),
            "[3:6.161@0-7 d=4,1 ([3:6.175@2-3] [2:0.0@4-5] [0:0.0@5-6 t='a'])] [0:0.0@7-10 t='b c'] | groups=0");
}

// --- Parse frame ---

TEST(RegexParserFrame, EmptyRangeAndRepeatedParses) {
  TRegexParser parser(false);
  auto source = std::make_unique<TKVEditorDataUnicodeString>(u"(a)(b)");
  TRegexTree tree(true);
  parser.Parse(source.get(), 4, 4, &tree);
  EXPECT_EQ(tree.Root, nullptr);
  EXPECT_EQ(tree.TokenCount, 0);
  EXPECT_EQ(tree.FirstError(), nullptr);

  parser.Parse(source.get(), 0, source->Size, &tree);
  EXPECT_EQ(tree.GroupCount, 2);
  parser.Parse(source.get(), 6, source->Size, &tree);
  EXPECT_EQ(SerializeTree(tree), "[3:6.0@3-6 d=1,1 n=1 ([0:0.0@4-5 t='b'])] | groups=1");
  EXPECT_EQ(tree.TokenCount, 2);
  EXPECT_EQ(parser.Source, nullptr);
  EXPECT_EQ(parser.Tree, nullptr);
}

TEST(RegexParserFrame, OpenContainersEndWhereTheParsedRangeEnds) {
  // A regex parsed from a range of a larger text: what it leaves open must
  // not claim the text after it.
  TRegexParser parser(false);
  auto source = std::make_unique<TKVEditorDataUnicodeString>(u"xx(a[b(?|cyyyy");
  TRegexTree tree(true);
  parser.Parse(source.get(), 4, 20, &tree);
  EXPECT_EQ(SerializeTree(tree),
            "[7:6.0@2-10 d=1,0 n=1 ([0:0.0@3-4 t='a'] [7:4.0@4-10 d=1,0 ([1:0.0@5-10 t='b(?|c' c=98])])] | groups=1");
  EXPECT_EQ(ExtentFault(tree, 4, 20), "");
  parser.Parse(source.get(), 4, 18, &tree);
  EXPECT_EQ(SerializeTree(tree),
            "[7:6.0@2-9 d=1,0 n=1 ([0:0.0@3-4 t='a'] [7:4.0@4-9 d=1,0 ([1:0.0@5-9 t='b(?|' c=98])])] | groups=1");
  // A branch-reset group left open is closed for the numbering too.
  EXPECT_EQ(Numbers(parser, u"(?|(a)|(b)(c)"), "1!67/0 1 1 2 | 2");
  EXPECT_EQ(Numbers(parser, u"(?|(a)|(b)(?<n>c)"), "1!67/0 1 1 n=2 | 2");
}

// Adds one token for every literal character, so that a plain text needs as
// many tokens as it has characters.
class TokenPerCharParser : public TRegexParser {
 public:
  TokenPerCharParser() : TRegexParser(false) {}
  TPatternTokenVerdict ParseLiteral(TPatternMatcherState* State) override {
    TRegexTreeToken* t = NewTokenAt(State->Position.Offset);
    t->TokenType = rttLiteral;
    return ptvDefault;
  }
};

TEST(RegexParserFrame, TokenLimitStopsQuietlyAndTheTreeIsStillFinished) {
  TokenPerCharParser parser;
  const std::u16string text = u"(" + std::u16string(30000, u'a');
  auto source = std::make_unique<TKVEditorDataUnicodeString>(text);
  TRegexTree tree(true);
  parser.Parse(source.get(), 0, source->Size, &tree);
  EXPECT_EQ(tree.TokenCount, 25001);
  EXPECT_EQ(int(Tokens(tree).size()), 25001);
  const TRegexTreeToken* last = tree.Current;
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->TokenType, rttTooLong);
  EXPECT_EQ(last->StartPos, last->EndPos);
  EXPECT_EQ(last->StartPos, 25000 * 2);
  EXPECT_EQ(tree.FirstError(), last);
  // Finishing closed the group left open.
  EXPECT_EQ(tree.Root->TokenType, rttIncomplete);
  EXPECT_EQ(tree.Root->EndPos, source->Size);
  EXPECT_EQ(ExtentFault(tree, 0, source->Size), "");
  // The same parser and tree parse again from an empty tree.
  source->SetText(u"ab");
  parser.Parse(source.get(), 0, source->Size, &tree);
  EXPECT_EQ(tree.TokenCount, 2);
}

// A string buffer that counts the characters its text reads hand out.
class CountingBuffer : public TKVEditorDataUnicodeString {
 public:
  using TKVEditorDataUnicodeString::TKVEditorDataUnicodeString;
  int64_t CharsRead = 0;
  std::u16string ReadText(const PosKVEdit& Cursor, int32_t Stop) override {
    std::u16string s = TKVEditorDataUnicodeString::ReadText(Cursor, Stop);
    CharsRead += int64_t(s.size());
    return s;
  }
};

TEST(RegexParserFrame, LongLiteralRunsAreReadOnce) {
  // Growing a literal token must not reload its whole text for every
  // character: the characters read stay proportional to the text.
  const int32_t n = 20000;
  for (const std::u16string& text :
       {std::u16string(size_t(n), u'a'), u"[" + std::u16string(size_t(n), u'b') + u"]",
        u"(" + std::u16string(size_t(n), u'c') + u"*)"}) {
    CountingBuffer source(text);
    TRegexTree tree(true);
    TRegexParser parser(false);
    parser.Parse(&source, 0, source.Size, &tree);
    EXPECT_LT(source.CharsRead, 4 * int64_t(text.size())) << Utf16ToUtf8(text.substr(0, 2));
    EXPECT_LE(tree.TokenCount, 4);
  }
}

// A derived parser: its overrides are the operations the grammar calls, and
// an action that changes an option of the tree can have the regex read again.
class AcceptingParser : public TRegexParser {
 public:
  AcceptingParser() : TRegexParser(false) {}
  int Runs = 0;
  TPatternTokenVerdict ParseCallout(TPatternMatcherState* State) override {
    TRegexTreeToken* t = NewTokenAt(State->Position.Offset);
    t->TokenType = rttToken;
    t->Aspect = {8, 4};
    return ptvDefault;
  }
  TPatternTokenVerdict ParseNamedGroup(TPatternMatcherState* State) override {
    if (!Tree->Options->ExplicitCapture) {
      Tree->Options->ExplicitCapture = true;
      RestartRequested = true;
    }
    return TRegexParser::ParseNamedGroup(State);
  }
  void ResetState() override {
    ++Runs;
    TRegexParser::ResetState();
  }
};

TEST(RegexParserFrame, DerivedParsersOverrideTheGrammarsOperations) {
  AcceptingParser parser;
  EXPECT_EQ(Dump(parser, "a(?C1)"), "[0:0.0@0-1 t='a'] [3:8.4@1-6] | groups=0");
  EXPECT_EQ(parser.Runs, 1);
  // The named group turns explicit capture on; the second run leaves (b)
  // unnumbered.
  EXPECT_EQ(Dump(parser, "(b)(?<n>c)"),
            "[3:6.0@0-3 d=1,1 ([0:0.0@1-2 t='b'])] [3:6.32@3-10 d=5,1 n=1 name='n' ([0:0.0@8-9 t='c'])] | groups=1");
  EXPECT_EQ(parser.Runs, 3);
}

// --- Whole-tree properties ---

std::vector<std::string> FuzzCorpus(size_t count) {
  // A fixed generator, so that every run checks the same texts.
  static const char* const pieces[] = {
      "(", ")", "[", "]", "{", "}", "|", "?", "*", "+", ".", "^", "$", "\\", "-", ":", "=", "!", "<", ">", "'",
      "#", "&", ",", "%", "P", "p", "Q", "E", "k", "g", "R", "x", "u", "U", "o", "0", "1", "2", "9", "a", "b",
      "d", "L", " ", "\n", "\r", "(?", "(?<", "(?(", "[:", ":]", "\\x{", "\\p{", "&&", "-[", "(?#", "DEFINE",
      "\xC3\xA9", "\xE2\x80\xA8"};
  uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&state]() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return uint32_t(state >> 33);
  };
  std::vector<std::string> corpus;
  for (size_t i = 0; i < count; ++i) {
    std::string s;
    const uint32_t len = next() % 24;
    for (uint32_t j = 0; j < len; ++j) s += pieces[next() % (sizeof(pieces) / sizeof(pieces[0]))];
    corpus.push_back(s);
  }
  return corpus;
}

TEST(RegexParserProperties, NoGapsNoOverlapsOverAFuzzCorpus) {
  TRegexParser base(false);
  TRegexParser withPlaceholders(true);
  SpyParser extended(SpyParser::ExtendedTag{}, true);
  int faults = 0;
  for (const std::string& regex : FuzzCorpus(2500)) {
    for (TRegexParser* parser : {static_cast<TRegexParser*>(&base), static_cast<TRegexParser*>(&withPlaceholders),
                                 static_cast<TRegexParser*>(&extended)}) {
      for (bool freeSpacing : {false, true}) {
        extended.Events.clear();
        ParsedRegex r = ParseWith(*parser, U16(regex), freeSpacing);
        const std::string fault = ExtentFault(*r.Tree, 0, r.Source->Size);
        if (!fault.empty() && ++faults <= 10)
          ADD_FAILURE() << fault << (parser == &extended ? " extended" : "") << (freeSpacing ? " x" : "")
                        << " in: " << regex << "\n  " << SerializeTree(*r.Tree);
      }
    }
    // The same text inside a larger one, parsed as a range.
    auto source = std::make_unique<TKVEditorDataUnicodeString>(u"((" + U16(regex) + u"[(");
    TRegexTree tree(true);
    base.Parse(source.get(), 4, source->Size - 4, &tree);
    const std::string fault = ExtentFault(tree, 4, source->Size - 4);
    if (!fault.empty() && ++faults <= 10) ADD_FAILURE() << fault << " in range: " << regex;
  }
  EXPECT_EQ(faults, 0);
}

// Characters that only the grammar's last alternative can take are added
// as plain steps, without a search of the grammar: the trees, and every
// event with the captures it sees, are the grammar's own.
TEST(RegexParserProperties, PlainStepsGiveTheGrammarsTreesAndEvents) {
  std::vector<std::string> regexes = FuzzCorpus(1500);
  for (const char* r : {"software", "Apache|Mozilla|Artistic", "abc*d+e?", "[A-Za-z0-9._%+-]+@x\\.[a-z]{2,}",
                        "\\x41bc\\x{42}d", "[\\x41bc]z", "\\Qa*b\\Ec", "(?x) a b # c\n d", "(?i)ab(?-i)cd",
                        "a{2}b{,3}c{x}", "%group1%ab%x%", "[[:alpha:]ab]c", "(?<name>ab)\\k<name>cd", "a]b}c",
                        "\\w+\\s*?\\d++x", "a+ b* c?\n", "(?x)a+ ?b* +c", "[a-\\d-z-]", "[a-]", "[-a]", "\\\\",
                        "a\\", "x-[y]", "(a)( b)(?:c)(", "a*", "a+", "[a-", "\\b\\B\\.\\(\\1\\p{L}\\Q+\\E",
                        "a{2}b{3,}c{,4}d{5,6}", "x{2}?y{3,}+z{,4}?w{0,1}+", "a{2} ?b{3}\t+c", "(?x)a{2} +b{3}\n?",
                        "a{12345678901}b{3,2}", "a{2,x}b{,}c{d{", "[a]{2}{3}", "a{2}\n", "a{2}\xC3\xA9{3}\xC3\xA9",
                        "a{\xD9\xA3}b{1\xD9\xA3}", "a{2", "{2}a", "|{2}", "a+?b*+c??d?+e++", "a*?", "a+ ?b",
                        "\\d{4}-\\d{2}", "(?s)G.{0,40}?e", "a{01,002}", "(?:a)(?=b)(?!c)(?<=d)(?<!e)",
                        "(?i)a(?-i)b(?ims-x:c)(?im-)", "(?x)a b(?-x) c", "(?m)^(?s).$", "(?)(?<)(?<a>b)(?P<c>d)",
                        "(?iQ)(?i(?i", "( ?:a)(?#c)(?R)(?-1)(?+1)(?&n)", "(?<=(?:a|b)c)(?<!x(?=y))", "(?:", "(?<",
                        "(?a-b-c)(?-)(?z:x)", "a+ b* c? d{2} e{2,}\tf+?\tg", "(?x)a+ b*\tc? d{2} e{2,}\tf+? g",
                        // Spaces after a quantifier under free-spacing: runs, before a suffix, a line break,
                        // a character beyond ASCII, a comment, a control character, and at the end.
                        "(?x)a+  b{2} \t c*\t\t", "(?x)a{2}   ?b{3}\t+c", "(?x)a+ \n", "(?x)a* \xC2\xA0" "b",
                        "(?x)a{2,} \x01", "(?x)a+ #c\nb", "(?x:a+ b)c+ d", "(?x)a? ", "a(?x)b{,2}  c(?-x)d+ e",
                        "a(?x) b+ c(?-x)d+ e", "[ab]+ (c)* \\w{2} ", "\\p{L}\\P{^Lu}\\p{^Greek}\\p{L}",
                        "\\p{ L }\\p{L\\p{}\\p{\xC3\xA9}", "\\pL\\p{Lu}+\\P{Ll}?", "[\\p{L}]\\p{Nd}{2}",
                        "\\p{IsGreek}\\p{In_Basic_Latin}\\p{Unknown}\\p{L&}", "(?i)\\P{Lu}\\p{^Ll}", "\\p{^}\\p",
                        "\\x41\\x7a\\x00", "[\\x41-\\x5A]", "[^\\x00-\\x7F]+", "\\x4g\\x4", "\\x", "[\\x]", "[\\x4]",
                        "\\x{41}\\x414", "[\\x41\\x{42}]", "a\\x41{2}\\x42+?", "[a-\\x41]", "\\x41-\\x42",
                        "[\\x61-[\\x62]]", "(?x)\\x4 1 \\x41", "\\x\xC3\xA9" "1", "[\\xg1\\xa]", "\\x41\\",
                        "\\x\xD9\xA3" "1", "[\\x41&&\\x42]", "[[:alpha:]\\x2D]", "\\Q\\x41\\E\\x41", "[\\Q\\x41\\E]",
                        "[\\p{L}\\P{^Lu}x]", "[^\\p{L}\\s]{3,}", "[a-\\p{L}]", "[\\p{L}-z]", "[\\p{ L }\\p{}]",
                        "[\\pL\\p{Lu}\\PN]", "[\\p{L}&&\\p{Lu}]", "[\\p{L}-[\\p{Lu}]]", "[\\p{\xC3\xA9}\\p{^}]",
                        "[\\p{Greek}", "[x\\p{Lu", "[\\p{IsGreek}\\p{L&}\\p{Unknown}]", "(?i)[\\P{Lu}\\p{^Ll}]",
                        "\\1", "(a)\\1b\\2", "\\12\\123\\1a", "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)\\12\\13\\1",
                        "\\1\xD9\xA3\\2\\", "\\9+\\8{2}\\7?", "(?x)\\1 2\\3\t4", "[\\1]\\1]", "\\10(?<n>a)\\k<n>\\1",
                        "\\b(\\w+)\\s+\\1\\b", "(?i)(a)\\1(?-i)\\1", "\\0\\1\\08",
                        "(?<year>\\d{4})-(?<mon>\\d\\d)", "(?'q'a)(?P<p>b)(?P=p)\\k'q'", "(?<a-b>x)(?<a>y)",
                        "(?<n\xC3\xA9>a)(?<1a>b)(?<_>c)(?<Z9>d)", "(?<n>a)(?<n>b)\\k<n>", "(?<>a)(?''b)(?P<>c)",
                        "(?<n", "(?'n", "(?P<n", "(?P<n>", "(?P", "(?<n>)", "(?x)(?<n>a b) (?'m' c)",
                        "(?|(?<a>x)|(?<a>y))", "(?<a b>c)", "(?'a>b)(?<a'b>c)(?P<a'>d)", "(?P<a-b>x)(?Px)",
                        "[(?<n>a)](?<n>[a])", "(?<n>(?<m>a)(?'o'b))\\k<m>\\2", "a#b", "#include <x>",
                        "##a#", "(?x)a#b\nc#d", "a(?x)#b\n#c", "(?x:#a\n)#b", "(?x)(?-x:#a)#b", "[#]#[^#]",
                        "a#(?x)#b", "\\#a(?x)\\#b", "#\xC3\xA9#", "(#)+#{2}#?", "a|#|b",
                        "[[:digit:][:space:]x]", "[[:ALPHA:]][[:Alpha:]]", "[[:foo:]]", "[[:alpha]]", "[[:alpha:]",
                        "[[::]][[:]]", "[[:al\xC3\xA9:]]", "[[.a.]][[=e=]]", "[a[:upper:]-z]", "[[:alpha:]-[:digit:]]",
                        "[^[:space:]]+", "[[:a:b:]]", "(?x)[ [:alpha:] ]", "[x-[:alpha:]]", "[:alpha:]",
                        "[[[:alpha:]]]",
                        // Runs of class characters: after a range, a nested class, a line break, a POSIX
                        // class, a property, an escape, a quote; up to a range, the end, a non-ASCII unit.
                        "[abc]", "[a-zbcd]", "[a-zb]", "[ab-cde]", "[abc-]", "[-abc]", "[a-b-cd]", "[a-[b]cd]",
                        "[a-[b]-cd]", "[a\nbc]", "[\nbc]\n", "[[:alpha:]bcd]", "[\\p{L}bcd]", "[\\wbcd-e]",
                        "[\\Qab\\Ecd]", "[abc", "[ab\\", "[ab\xC3\xA9" "cd]", "[^abc]de", "[]abc]", "[^]abc]",
                        "[ab&&cd]", "(?x)[a b c]", "[a b\tc]", "[\\x00ab]", "[a]bc[de]", "[.!?][^.!?]*",
                        "(?i)[abc]d(?-i)[ef]",
                        // Mode letters from a '-', and properties of one letter.
                        "\\x{263A}|\\x41", "[\\x{41}-\\x{5A}]", "\\x{12345}", "\\x{}", "\\x{1}\\x{12}\\x{123}\\x{1234}",
                        "\\x{g}", "\\x{41", "\\x{41}}", "[\\x{]", "\\x{FFFF}\\x{ffff}", "(?x)\\x{ 41}", "[\\x{41}\\x{\xC3\xA9}]",
                        "(?<n>a)\\k<n>", "\\k'n'(?'n'b)", "\\k<1a>", "\\k<a-1>", "\\k<a+1>", "\\k<>", "\\k<a\xC3\xA9>",
                        "\\k<ab", "\\k<a>b>", "\\k'a>'", "\\k<-1>", "\\k<_x9>", "(?x)\\k< a>", "[\\k<a>]", "\\k{a}",
                        "\\((?:[^()]|(?R))*\\)", "(a)(?1)(?-1)(?+1)(b)", "(?0)(?+0)(?-0)(?12)(?1a)(?+)(?-)", "(?R",
                        "(?R)(?Rx)(?r)", "(?<=(?1))(a)", "(?1\xD9\xA3)", "(?x)(?1 )", "((?-2))", "(?99999999999)",
                        "(?-i)a", "(?-i:a)b", "(?-)", "(?--i)", "(?-1)", "(?-i-s)", "(?-1a)", "(?-I)", "a(?-x: b)",
                        "\\pLu\\PL\\pZ\\p!", "\\p\xC3\xA9\\pl\\p", "[\\pLx\\PLu]", "(?i)\\pL+\\PN?", "\\p{L}\\pL{2}",
                        "[[:alpha:]-z]", "[a-[[:digit:]]]", "[[:alpha:]&&[:lower:]]", "[\\[:alpha:]]",
                        "[[:al1:]][[:a<b:]]", "(?x)#\n#", "(?x)a # c\td\n b#", "(?x)#\xC3\xA9\nb", "(?x)#a\rb\nc",
                        "(?x)#a\x0b b\n", "(?x)(#a\n)", "(?x)#a", "(?x)a#)b\nc", "(?x)#a\r\nb", "(?x)# \x01\n"})
    regexes.push_back(r);
  TRegexParser base(false);
  TRegexParser withPlaceholders(true);
  SpyParser spy(false);
  SpyParser extended(SpyParser::ExtendedTag{}, true);
  spy.RecordTree = extended.RecordTree = true;
  int faults = 0;
  for (const std::string& regex : regexes) {
    for (TRegexParser* parser : {static_cast<TRegexParser*>(&base), static_cast<TRegexParser*>(&withPlaceholders),
                                 static_cast<TRegexParser*>(&spy), static_cast<TRegexParser*>(&extended)}) {
      for (bool freeSpacing : {false, true}) {
        std::string trees[2], events[2];
        for (bool plain : {false, true}) {
          parser->PlainStepsAllowed = plain;
          spy.Events.clear();
          extended.Events.clear();
          ParsedRegex r = ParseWith(*parser, U16(regex), freeSpacing);
          trees[plain] = SerializeTree(*r.Tree);
          events[plain] = spy.Joined() + extended.Joined();
        }
        if ((trees[0] != trees[1] || events[0] != events[1]) && ++faults <= 10)
          ADD_FAILURE() << (freeSpacing ? "x " : "") << regex << "\n  " << trees[0] << "\n  " << trees[1] << "\n  "
                        << events[0] << "\n  " << events[1];
      }
    }
  }
  EXPECT_EQ(faults, 0);
}

// A parser keeps what it found for the last property names it looked up:
// a name looked up again, in any of its forms and after others have taken
// its place, gives the tree a parser of its own gives.
TEST(RegexParserProperties, PropertyNamesLookedUpAgainGiveTheTreesOfAFreshParser) {
  const std::vector<std::string> regexes = {
      "\\p{Greek}+",       "\\p{IsGreek}",    "\\p{greek}",          "\\p{Is_Greek}",   "\\P{^Greek}",
      "\\p{L}\\p{Lu}",    "\\p{isalpha}",    "\\p{Alpha}",          "\\p{Any}",        "\\p{Assigned}",
      "\\p{Unknown}",     "\\p{InBasicLatin}", "\\p{Basic_Latin}",  "\\p{L&}",         "[\\p{ascii}x]",
      "\\p{Arabic}",      "[\\p{Arabic}\\P{Lu}]", "\\p{ L }",     "\\p{-Lu}",        "\\p{IsL}",
      "\\p{is}",          "\\pL\\p{Greek}"};
  TRegexParser reused(false);
  for (int round = 0; round < 3; ++round) {
    for (const std::string& r : regexes) {
      TRegexParser fresh(false);
      EXPECT_EQ(SerializeTree(*ParseWith(reused, U16(r)).Tree), SerializeTree(*ParseWith(fresh, U16(r)).Tree))
          << "round " << round << ": " << r;
    }
  }
}

// A parser keeps its grammars from one parse to the next, not what their
// captures held: a regex parses to the same tree, with every event seeing
// the same captures, right after any other regex as in a parser of its own.
// (The regexes before end in captures the grammar's last search left: an
// escape with braces, a named reference, a property, modifiers.)
TEST(RegexParserProperties, AParseSeesNothingOfTheOneBefore) {
  const std::vector<std::string> regexes = {
      "ab",         "\\x{42}",    "(?<n>a)\\k<n>", "\\p{Greek}",   "x\\p{^L}", "(?im-s)",  "a{2}",
      "a{2,3}?b",   "\\x41c",     "[\\x{41}]",     "\\o{101}",     "\\g{-1}",  "(?P=n)",   "[ab]c",
      "(?i:a)b|c",  "\\Qa*\\E", "%x%",          "\\1\\2d",    "[[:alpha:]]", "(?x) a b",
      "(?'q'a)(?P<p>b)"};
  for (const bool placeholders : {false, true}) {
    for (const std::string& second : regexes) {
      SpyParser alone(SpyParser::ExtendedTag{}, placeholders);
      const std::string tree = SerializeTree(*ParseWith(alone, U16(second)).Tree);
      const std::string events = alone.Joined();
      SpyParser after(SpyParser::ExtendedTag{}, placeholders);
      for (const std::string& first : regexes) {
        ParseWith(after, U16(first));
        after.Events.clear();
        const std::string treeAfter = SerializeTree(*ParseWith(after, U16(second)).Tree);
        EXPECT_EQ(treeAfter, tree) << first << " then " << second;
        EXPECT_EQ(after.Joined(), events) << first << " then " << second;
      }
    }
  }
}

// The steps that set grammar captures themselves (intervals, properties, hex
// escapes, group openings) leave both grammars knowing their groups reset
// only where a reset would leave them so, in the main text and in a class,
// before and after searches of either grammar: parsed one after another in
// one parser, each regex gives the tree that a parser of its own gives
// without such steps, with every event seeing the same captures.
TEST(RegexParserProperties, StepsThatSetCapturesLeaveTheGrammarsAsASearchWould) {
  const char* const regexes[] = {
      "a{2}\\p{L}(?:b)",           // steps only: the matchers' Clear has nothing to walk
      "[\\pL\\p{Lu}\\PN]",         // a class property step between class searches
      "\\k<n>[\\x41\\PN]a{2,3}",   // a main search, then class steps and searches
      "[\\x41]\\x42\\1(?i)b{3}",   // a hex step in a class and outside, a main search
      "(?<n>x)\\p{Lu}[\\p{L}]",    // a named group (a step) before property steps
      "(?<n\xC3\xA9>x)(?'m'y)[\\x41]", // a named group's search, a named group's step, a class step
      "[[:alpha:]\\p{Lu}]\\p{L}",  // two class steps, then a main step
      "[[=a=]\\p{L}[:digit:]]",     // a class search, a property step, a POSIX step
      "(?im)a(?-i:b){2}\\x41",     // mode letters of a group step, an interval, a hex step
      "\\o{101}[\\o{102}\\x43]",   // main and class searches around a class hex step
      "a{2}",                      // steps only again, after searches in both grammars
  };
  SpyParser one(SpyParser::ExtendedTag{}, false);
  one.RecordTree = true;
  for (int round = 0; round < 2; ++round) {
    for (const char* r : regexes) {
      SpyParser alone(SpyParser::ExtendedTag{}, false);
      alone.PlainStepsAllowed = false;
      alone.RecordTree = true;
      const std::string tree = SerializeTree(*ParseWith(alone, U16(r)).Tree);
      one.Events.clear();
      const std::string treeInTurn = SerializeTree(*ParseWith(one, U16(r)).Tree);
      EXPECT_EQ(treeInTurn, tree) << "round " << round << ": " << r;
      EXPECT_EQ(one.Joined(), alone.Joined()) << "round " << round << ": " << r;
    }
  }
}

TEST(RegexParserFrame, PlainStepsAreTheOneCharacterSteps) {
  // Plain characters by grammar: those the grammar reads one at a time
  // (literals, a space, '.', '|', ')', '[' and, in a class, '^' and ']').
  // Not plain: line breaks, quantifiers, escapes, '(', '#' under
  // free-spacing (a comment; elsewhere it is plain), '%' where the parser
  // reads placeholders, "[[:" of the extended grammar, '-' and "&&" in a
  // class, and non-ASCII characters.
  struct Case {
    const char* Regex;
    int Base, Placeholders, Extended;
  };
  const Case cases[] = {
      {"software", 8, 8, 8},
      {"a b\nc", 4, 4, 4},
      {"ab*c+d?", 4, 4, 4},
      {"a.b|c(d)e", 8, 8, 8},
      // (No placeholder is known here: each '%' goes through the grammar and
      // stays a literal, the letters between are plain.)
      {"x%y%z#w", 7, 5, 7},
      {"(?x)a#b\nc#", 2, 2, 2},
      {"[ab-c^d&e]f", 9, 9, 8},
      {"\\x41xy", 2, 2, 2},
      {"a]}b", 4, 4, 4},
      {"\xC3\xA9t\xC3\xA9", 1, 1, 1},
  };
  TRegexParser base(false);
  TRegexParser withPlaceholders(true);
  SpyParser extended(SpyParser::ExtendedTag{});
  for (const Case& c : cases) {
    ParseWith(base, Utf8ToUtf16(c.Regex));
    ParseWith(withPlaceholders, Utf8ToUtf16(c.Regex));
    ParseWith(extended, Utf8ToUtf16(c.Regex));
    EXPECT_EQ(base.PlainStepCount, c.Base) << c.Regex;
    EXPECT_EQ(withPlaceholders.PlainStepCount, c.Placeholders) << c.Regex;
    EXPECT_EQ(extended.PlainStepCount, c.Extended) << c.Regex;
  }
}

TEST(RegexParserFrame, PairStepsAreTheTwoCharacterSteps) {
  // Two characters the grammar reads without reading further: an escape
  // that is one letter, a '-' in a class (not before '['), '(' not before
  // '?' or a space, and a quantifier not before '?', '+' or a space. What
  // remains goes through the grammar: intervals, lazy and possessive
  // suffixes, "(?", references by number, properties, and, where nothing
  // in the grammar matches at the end, no search at the end.
  // Intervals of ASCII digits and quantifiers with a lazy or possessive
  // suffix are settled steps, and so are they with spaces after them under
  // free-spacing where no suffix follows the spaces; a suffix after spaces,
  // other digits and malformed intervals go through the grammar. So are properties, braced or of one letter ("\\pL"),
  // references by number with one or two ASCII digits ("\\1", "\\12"), a
  // digit beyond ASCII after the first going through the grammar, named
  // groups' openings with ASCII names, mode modifiers (also "(?-i)"), hex
  // escapes of two digits or braced ones of one to four ("\\x{263A}"),
  // references by an ASCII name ("\\k<name>"), recursions and calls by
  // number ("(?R)", "(?-1)") and POSIX classes of ASCII letters in a class.
  struct Case {
    const char* Regex;
    int Pairs, Settled, Searches;
  };
  const Case cases[] = {
      {"\\w+", 2, 0, 0},
      {"\\b\\w+ing\\b", 4, 0, 0},
      {"(\\w+)\\s+(\\w+)", 8, 0, 0},
      {"[a-z0-9-]", 3, 0, 0},
      {"[a-[b]]", 0, 0, 1},
      {"a+?b*+c", 0, 2, 0},
      {"a+ b", 0, 1, 0},
      {"(?x)a+ b{2}\tc", 0, 3, 0},
      {"(?x)a+ ?b{2} \t+c", 0, 1, 2},
      {"(?:ab)", 0, 1, 0},
      {"( a)", 0, 0, 1},
      {"\\1\\p{L}", 0, 2, 0},
      {"(a)\\1\\12\\2", 1, 3, 0},
      {"\\1\xD9\xA3\\0", 1, 0, 2},
      {"\\p{Lu}\\P{^Greek}\\pL", 0, 3, 0},
      {"\\pL\\P\xC3\xA9\\p!\\p", 0, 1, 4},
      {"(?-i)a(?-s:b)(?-1)(?-)", 0, 4, 0},
      {"x{2}", 0, 1, 0},
      {"x{2,}?y{,3}+z{1,2}", 0, 3, 0},
      {"x{2} y{2}\n", 0, 1, 2},
      {"x{2x}y{,}z{\xD9\xA3}", 0, 0, 4},
      {"(?:a)(?=b)(?!c)(?<=d)(?<!e)", 0, 5, 0},
      {"(?i)a(?m-s:b)", 0, 2, 0},
      {"( ?:a)(?#c)(?P<n>d)", 1, 1, 2},
      {"(?<n>a)(?'m'b)(?P<o>c)(?<n\xC3\xA9>d)", 0, 3, 1},
      {"[[:alpha:]x[:foo][=e=]]", 0, 1, 1},
      {"a\\", 0, 0, 1},
      {"\\\\", 1, 0, 0},
      {"\\x41[\\x42-\\x5a]", 1, 3, 0},
      {"\\x4g[\\x{42}]", 0, 1, 1},
      {"(?<n>a)\\k<n>\\k'n'\\k<1>", 0, 3, 1},
      {"(a)(?1)(?-1)(?+1)(?R)(?R(?12a)", 1, 4, 2},
      {"\\x{263A}[\\x{41}-\\x{5a}]\\x{12345}\\x{}", 1, 4, 3},
      {"[\\p{L}\\P{^Lu}]+", 1, 2, 0},
      {"[x\\p{Greek}-z]", 1, 1, 0},
  };
  TRegexParser base(false);
  for (const Case& c : cases) {
    ParseWith(base, Utf8ToUtf16(c.Regex));
    EXPECT_EQ(base.PairStepCount, c.Pairs) << c.Regex;
    EXPECT_EQ(base.SettledStepCount, c.Settled) << c.Regex;
    EXPECT_EQ(base.GrammarSearchCount, c.Searches) << c.Regex;
  }
}

// A reference by number read without the grammar stops where the parsed
// range ends, as the grammar does: a digit beyond the range is neither its
// first nor its second digit; and the second digit's event sees the repeat
// count the grammar gives it (0 where there is none).
TEST(RegexParserFrame, AReferenceByNumberEndsWithTheRange) {
  struct RepeatSpy : SpyParser {
    TPatternTokenVerdict ParseBackrefNextDigit(TPatternMatcherState* s) override {
      Events.push_back("repeat " + std::to_string(s->Repeat));
      return SpyParser::ParseBackrefNextDigit(s);
    }
  };
  struct Case {
    const char16_t* Text;
    int From, To;  // in characters
  };
  const Case cases[] = {
      {u"(a)\\12", 0, 5}, {u"(a)\\12", 0, 4}, {u"(a)\\12", 0, 6}, {u"\\12x", 0, 2},
      {u"x\\1\\23", 1, 5}, {u"x\\1\\23", 1, 6}, {u"(x)\\9", 0, 4}, {u"(a)\\1a\\1", 0, 7},
  };
  for (const Case& c : cases) {
    std::string trees[2], events[2];
    for (bool plain : {false, true}) {
      RepeatSpy parser;
      parser.PlainStepsAllowed = plain;
      auto source = std::make_unique<TKVEditorDataUnicodeString>(std::u16string(c.Text));
      TRegexTree tree(true);
      tree.Options = std::make_unique<TRegexOptions>();
      parser.Parse(source.get(), 2 * c.From, 2 * c.To, &tree);
      trees[plain] = SerializeTree(tree);
      events[plain] = parser.Joined();
    }
    EXPECT_EQ(trees[1], trees[0]) << Utf16ToUtf8(c.Text) << " " << c.From << "-" << c.To;
    EXPECT_EQ(events[1], events[0]) << Utf16ToUtf8(c.Text) << " " << c.From << "-" << c.To;
  }
}

// The patterns of the regex test suites in the shared conformance data:
// Perl's re_tests (first column, quotes and flags taken off) and the
// /pattern/ lines of PCRE2's first test input.
std::vector<std::string> ConformancePatterns() {
  std::vector<std::string> patterns;
  // Beside the checkout, or beside the folder of worktrees.
  std::string dir = VTQ_CONFORMANCE_DIR;
  if (const char* env = std::getenv("VTQ_CONFORMANCE_DIR")) dir = env;
  if (!std::ifstream(dir + "/perl/re_tests")) dir = std::string(VTQ_SOURCE_DIR) + "/../../shared/conformance";
  std::ifstream perl(dir + "/perl/re_tests");
  std::string line;
  bool body = false;
  while (std::getline(perl, line)) {
    if (!body) {
      body = line == "__END__";
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    std::string pattern = line.substr(0, line.find('\t'));
    if (pattern.size() > 1 && pattern[0] == '\'' && pattern.rfind('\'') > 0)
      pattern = pattern.substr(1, pattern.rfind('\'') - 1);
    patterns.push_back(pattern);
  }
  std::ifstream pcre(dir + "/pcre2/testinput1");
  while (std::getline(pcre, line)) {
    if (line.size() < 2 || line[0] != '/') continue;
    const size_t last = line.rfind('/');
    if (last > 0) patterns.push_back(line.substr(1, last - 1));
  }
  return patterns;
}

TEST(RegexParserProperties, NoGapsNoOverlapsOverConformancePatterns) {
  const std::vector<std::string> patterns = ConformancePatterns();
  if (patterns.empty()) GTEST_SKIP() << "no conformance data";
  EXPECT_GT(patterns.size(), 1000u);
  TRegexParser base(false);
  SpyParser extended(SpyParser::ExtendedTag{});
  int faults = 0;
  for (const std::string& regex : patterns) {
    for (TRegexParser* parser : {static_cast<TRegexParser*>(&base), static_cast<TRegexParser*>(&extended)}) {
      extended.Events.clear();
      ParsedRegex r = ParseWith(*parser, Utf8ToUtf16(regex));
      const std::string fault = ExtentFault(*r.Tree, 0, r.Source->Size);
      if (!fault.empty() && ++faults <= 10) ADD_FAILURE() << fault << " in: " << regex;
    }
  }
  EXPECT_EQ(faults, 0);
}

// --- Golden trees ---

TEST(RegexParserProperties, GoldenTrees) {
  // Each line: a regex, a tab, its serialized tree. VTQ_UPDATE_GOLDEN=1
  // rewrites the trees (review the difference before committing it).
  const std::string path = std::string(VTQ_SOURCE_DIR) + "/tests/regex/data/parser_golden.tsv";
  std::ifstream in(path);
  ASSERT_TRUE(in) << path;
  std::vector<std::pair<std::string, std::string>> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    lines.emplace_back(line.substr(0, tab), tab == std::string::npos ? "" : line.substr(tab + 1));
  }
  ASSERT_GT(lines.size(), 50u);
  TRegexParser parser(false);
  const bool update = std::getenv("VTQ_UPDATE_GOLDEN") != nullptr;
  std::ostringstream out;
  out << "# regex\tserialized tree (tests/regex/regex_parser_test_util.h)\n";
  for (auto& [regex, expected] : lines) {
    const std::string actual = Dump(parser, regex);
    EXPECT_EQ(actual.find("FAULT"), std::string::npos) << regex << "\n  " << actual;
    if (update)
      expected = actual;
    else
      EXPECT_EQ(actual, expected) << regex;
    out << regex << "\t" << expected << "\n";
  }
  if (update) std::ofstream(path) << out.str();
}

}  // namespace
}  // namespace vtq
