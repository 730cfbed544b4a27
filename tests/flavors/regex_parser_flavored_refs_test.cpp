// References, calls, conditionals, group and quantifier syntax, POSIX items,
// properties, extension syntax and the finishing of flavored trees.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "flavored_parser_test_util.h"
#include "flavors/flavor_lookups.h"
#include "platform/utf.h"

namespace vtq {
namespace {

using testing::FlavoredParse;
using testing::ParseFlavored;
using testing::FirstFlavor;
using testing::kHelpful;
using testing::kStrict;

std::string Aspect(const TRegexTreeToken* t) {
  if (!t) return "none";
  return std::to_string(t->Aspect.Kind) + "," + std::to_string(t->Aspect.Index) + " type " +
         std::to_string(t->TokenType);
}

using FlavoredRefs = testing::FlavoredParserFixture;

// One token found by aspect, with the type and Char it must have.
struct TokenCase {
  int Flavor;
  const char16_t* Regex;
  bool Helpful;
  int Kind, Index;
  int Type;
  int Char;  // -1: not checked
};

void CheckTokens(TRegexParserFlavored& parser, const std::vector<TokenCase>& cases) {
  for (const TokenCase& c : cases) {
    auto r = ParseFlavored(parser, c.Flavor, c.Regex, c.Helpful);
    const TRegexTreeToken* t = r.Find(c.Kind, c.Index);
    const std::string where = std::to_string(c.Flavor) + " " + Utf16ToUtf8(c.Regex) + (c.Helpful ? " helpful " : " strict ") +
                              r.Serialized();
    ASSERT_NE(t, nullptr) << where;
    EXPECT_EQ(t->TokenType, c.Type) << where;
    if (c.Char >= 0) {
      EXPECT_EQ(int(t->Char), c.Char) << where;
    }
  }
}

// --- References ---

TEST_F(FlavoredRefs, BackreferenceRules) {
  CheckTokens(parser, {
                          // \k<0>: a reference to group 0.
                          {rfDotNET20, u"\\k<0>", kStrict, 6, 13, rttToken, -1},
                          {rfDotNET20, u"\\k<0>", kHelpful, 6, 13, rttInvalid, -1},
                          // A reference inside the group it names.
                          {rfRuby19, u"(a\\1)", kStrict, 6, 26, rttToken, -1},
                          // A forward reference, then read as an octal escape.
                          {rfJavaScriptChrome, u"\\2(a)(b)", kStrict, 6, 29, rttToken, -1},
                          {rfJavaScriptChrome, u"\\2(a)(b)", kHelpful, 2, 89, rttToken, 2},
                          // A reference inside the lookbehind that holds its group.
                          {rfPython35, u"(?<=(a)\\1)", kStrict, 6, 90, rttInvalid, -1},
                          // Missing groups written with two digits.
                          {rfPerl520, u"\\12", kStrict, 2, 88, rttToken, 10},
                          {rfJavaScriptChrome, u"\\19", kStrict, 2, 89, rttToken, 1},
                      });
  // .NET has {6,90}: the same reference is fine there.
  auto net = Parse(rfDotNET20, u"(?<=(a)\\1)");
  EXPECT_EQ(net.Find(6, 90), nullptr) << net.Serialized();
  EXPECT_EQ(net.Tree->FirstError(), nullptr) << net.Serialized();
  // Perl has {6,24}: nothing to report for (a\1).
  auto perl = Parse(rfPerl520, u"(a\\1)");
  EXPECT_EQ(perl.Tree->FirstError(), nullptr) << perl.Serialized();
  // \19 in JavaScript: \1 then the literal 9.
  auto js = Parse(rfJavaScriptChrome, u"\\19");
  const TRegexTreeToken* escape = js.Find(2, 89);
  ASSERT_NE(escape, nullptr);
  ASSERT_NE(escape->Next, nullptr) << js.Serialized();
  EXPECT_EQ(escape->Next->TokenType, rttLiteral);
  EXPECT_EQ(escape->Next->Text, u"9");
  EXPECT_EQ(escape->EndPos, escape->Next->StartPos);
}

// Tcl and PostgreSQL refuse a backreference at the level of a lookahead, where
// groups do not capture either (tclsh: "invalid backreference number"); the
// same reference in a group inside the lookahead, after it, and in other
// flavors is a reference.
TEST_F(FlavoredRefs, BackreferenceInsideLookaheadWhereGroupsThereDoNotCapture) {
  const char16_t* inside[] = {u"(a)(?=\\1)", u"(a)(?!\\1)", u"(a)(?=x|\\1)", u"(a)(?=(?:b)\\1)", u"(a)(?=b(?!\\1))"};
  for (int f : {int(rfTcl84), int(rfTcl86), int(rfPostgres)}) {
    for (const char16_t* regex : inside) {
      auto r = Parse(f, regex);
      const TRegexTreeToken* t = r.Find(6, 92);
      ASSERT_NE(t, nullptr) << f << " " << Utf16ToUtf8(regex) << " " << r.Serialized();
      EXPECT_EQ(t->TokenType, rttInvalid);
      EXPECT_EQ(r.Tree->FirstError(), t);
      EXPECT_EQ(Utf16ToUtf8(static_cast<const TRegexTreeTokenFlavored*>(t)->RegexTokenMessage(*r.Tree)),
                Utf16ToUtf8(RegexFlavorName(f)) + " 不支持预测先行内部的反向引用（预测先行内部的组也不捕获）");
    }
    for (const char16_t* regex : {u"(a)\\1(?=b)", u"(a)(?=(?:b|\\1)c)", u"(a)(?=(b|\\1))"}) {
      auto r = Parse(f, regex);
      EXPECT_EQ(r.Tree->FirstError(), nullptr) << f << " " << r.Serialized();
    }
  }
  for (int f : {int(rfPCRE1020), int(rfPerl522), int(rfJava8), int(rfPython35)}) {
    auto r = Parse(f, inside[0]);
    EXPECT_EQ(r.Tree->FirstError(), nullptr) << f << " " << r.Serialized();
  }
}

TEST_F(FlavoredRefs, EscapedDigitWithoutBackreferences) {
  // \9 in POSIX ERE (no {6,3}, has {2,12}): the digit in strict mode.
  ASSERT_FALSE(RegexFlavorHas(rfPOSIXERE, 6, 3));
  auto strict = Parse(rfPOSIXERE, u"\\9");
  EXPECT_EQ(Aspect(strict.Tree->Root.get()), "2,12 type 3");
  EXPECT_EQ(strict.Tree->Root->Char, u'9');
  auto helpful = Parse(rfPOSIXERE, u"\\9", kHelpful);
  EXPECT_EQ(Aspect(helpful.Tree->Root.get()), "6,3 type 8");
}

TEST_F(FlavoredRefs, CallsToGroupsDefinedLater) {
  auto perl = Parse(rfPerl510, u"(?1)(a)");
  EXPECT_EQ(perl.Tree->FirstError(), nullptr) << perl.Serialized();
  const int f = FirstFlavor({{6, 104}}, {{6, 109}});
  ASSERT_GE(f, 0);
  auto later = Parse(f, u"(?1)(a)");
  EXPECT_EQ(Aspect(later.Tree->Root.get()), "6,109 type 8") << later.Serialized();
  auto never = Parse(f, u"(?2)(a)");
  EXPECT_EQ(Aspect(never.Tree->Root.get()), "6,104 type 7") << never.Serialized();
}

// --- Conditionals ---

TEST_F(FlavoredRefs, ConditionalForms) {
  // .NET: a name that is no group becomes an implicit lookahead.
  auto name = Parse(rfDotNET20, u"(?(foo)a|b)");
  const TRegexTreeToken* c = name.Tree->Root.get();
  EXPECT_EQ(Aspect(c), "6,151 type 3") << name.Serialized();
  EXPECT_EQ(c->OpenLength, 4);
  ASSERT_NE(c->FirstChild, nullptr);
  const TRegexTreeToken* la = c->FirstChild.get();
  EXPECT_EQ(Aspect(la), "6,74 type 3");
  EXPECT_EQ(la->StartPos, 4);
  EXPECT_EQ(la->EndPos, 14);
  ASSERT_NE(la->FirstChild, nullptr);
  EXPECT_EQ(la->FirstChild->Text, u"foo");
  // An expression condition is a lookahead from the start.
  auto expr = Parse(rfDotNET20, u"(?(a+)b|c)");
  EXPECT_EQ(Aspect(expr.Tree->Root.get()), "6,151 type 3") << expr.Serialized();
  EXPECT_EQ(Aspect(expr.Tree->Root->FirstChild.get()), "6,74 type 3") << expr.Serialized();
  EXPECT_EQ(expr.Tree->FirstError(), nullptr) << expr.Serialized();
  // Conditions on group 0.
  CheckTokens(parser, {
                          {rfPython27, u"(?(0)a|b)", kStrict, 6, 143, rttToken, -1},
                          {rfPython33, u"(?(0)a|b)", kStrict, 6, 143, rttToken, -1},
                          {rfDotNET20, u"(?(0)a|b)", kStrict, 6, 142, rttToken, -1},
                      });
  // The condition group: (b) does not count, (d) is group 1.
  auto group = Parse(rfDotNET20, u"(?(?=a)(b)|c)(d)");
  const TRegexTreeToken* b = group.Find(6, 150);
  ASSERT_NE(b, nullptr) << group.Serialized();
  EXPECT_EQ(b->GroupNumber, 0);
  EXPECT_EQ(group.Tree->Root->Next->GroupNumber, 1) << group.Serialized();
  EXPECT_EQ(group.Tree->GroupCount, 1);
}

TEST_F(FlavoredRefs, VersionCondition) {
  const struct {
    int Flavor;
    const char16_t* Regex;
    const char16_t* Text;
    int Type;
  } cases[] = {
      {rfPCRE1020, u"(?(VERSION=10.1)a)", u"\u226010.01", rttToken},
      {rfPCRE1020, u"(?(VERSION>=10.10)a)", u">10.10", rttToken},
      {rfPCRE1020, u"(?(VERSION>=9.30)a)", u">9.30", rttToken},
      {rfPCRE1010, u"(?(VERSION>=10.20)a)", u"<10.20", rttToken},
      {rfPCRE1020, u"(?(VERSION=10.x)a)", u"?xx.xx", rttIncomplete},
  };
  for (const auto& c : cases) {
    auto r = Parse(c.Flavor, c.Regex);
    const TRegexTreeToken* t = r.Find(6, 157);
    ASSERT_NE(t, nullptr) << r.Serialized();
    EXPECT_EQ(t->Text, c.Text) << Utf16ToUtf8(c.Regex);
    EXPECT_EQ(t->TokenType, c.Type) << Utf16ToUtf8(c.Regex);
  }
}

// --- Group syntax ---

TEST_F(FlavoredRefs, GroupSyntax) {
  // Named groups in a flavor without explicit capture: parsed twice.
  for (int f : {rfRuby19, rfRuby20, rfRuby22}) {
    auto r = Parse(f, u"(a)(?<n>b)");
    EXPECT_EQ(r.Tree->Root->GroupNumber, 0) << f << r.Serialized();
    const TRegexTreeToken* n = r.Find(6, 32);
    ASSERT_NE(n, nullptr) << f;
    EXPECT_EQ(n->GroupNumber, 1) << f;
  }
  // Lookbehind alternatives of the same length, a quantifier counting its minimum.
  EXPECT_EQ(Parse(rfPerl520, u"(?<=ab{2}|abc)").Tree->FirstError(), nullptr);
  EXPECT_EQ(Aspect(Parse(rfPerl520, u"(?<=ab{2}|ab)").Tree->Root.get()), "6,78 type 8");
  // The rest of the regex after (?q) is one literal.
  auto q = Parse(rfTcl86, u"(?q)ab(c");
  ASSERT_NE(q.Tree->Root->Next, nullptr) << q.Serialized();
  EXPECT_EQ(q.Tree->Root->Next->TokenType, rttLiteral);
  EXPECT_EQ(q.Tree->Root->Next->Text, u"ab(c");
  EXPECT_EQ(q.Tree->Root->Next->Next, nullptr);
  EXPECT_EQ(q.Tree->FirstError(), nullptr) << q.Serialized();
  // (?e) switches the rest to the ERE flavor; the next parse starts in ARE.
  auto e = Parse(rfTcl86, u"(?e)a+");
  EXPECT_EQ(parser.Flavor, TclEREFlavorOf(rfTcl86));
  EXPECT_NE(e.Find(3, 1), nullptr);
  Parse(rfTcl86, u"a");
  EXPECT_EQ(parser.Flavor, rfTcl86);
}

// --- Quantifier syntax, literals and line breaks ---

TEST_F(FlavoredRefs, LineBreaksSeparateAlternativesInGrep) {
  const struct {
    int Flavor;
    const char16_t* Grouped;
  } cases[] = {{rfStdReGrepAnsiVC2010, u"\\(a\r\nb\\)"}, {rfStdReEGrepWideVC2010, u"(a\r\nb)"}};
  for (const auto& c : cases) {
    auto r = Parse(c.Flavor, u"abc\r\ndef");
    const TRegexTreeToken* lf = r.Find(1, 9);
    ASSERT_NE(lf, nullptr) << c.Flavor << r.Serialized();
    EXPECT_EQ(lf->TokenType, rttToken);
    EXPECT_EQ(lf->EndPos - lf->StartPos, 2);
    ASSERT_NE(lf->Prev, nullptr);
    EXPECT_EQ(lf->Prev->TokenType, rttLiteral);
    EXPECT_EQ(lf->Prev->Text, u"\r") << c.Flavor << r.Serialized();
    // Inside a group the line break stays literal.
    auto g = Parse(c.Flavor, c.Grouped);
    EXPECT_EQ(g.Find(1, 9), nullptr) << c.Flavor << g.Serialized();
    EXPECT_NE(g.Tree->Root->FirstChild, nullptr) << c.Flavor << g.Serialized();
  }
}

TEST_F(FlavoredRefs, DollarsAndLongestMatch) {
  auto bre = Parse(rfPOSIXBRE, u"a$b");
  EXPECT_EQ(bre.Tree->Root->Text, u"a$b") << bre.Serialized();
  EXPECT_EQ(bre.Tree->Root->Next, nullptr);
  EXPECT_NE(Parse(rfPOSIXBRE, u"a$").Find(5, 1), nullptr);
  auto ere = Parse(rfPOSIXERE, u"a|b*|c");
  EXPECT_TRUE(ere.Tree->LongestMatch);
  EXPECT_FALSE(Parse(rfPOSIXERE, u"ab*").Tree->LongestMatch);
  auto tcl = Parse(rfTcl86, u"a+?|b");
  EXPECT_TRUE(tcl.Tree->LongestMatch);
  const TRegexTreeToken* lazy = tcl.Find(3, 13);
  ASSERT_NE(lazy, nullptr);
  EXPECT_EQ(lazy->TokenType, rttInvalid);
  EXPECT_EQ(lazy->ReasonAspect, (TRegexAspect{1, 15}));
  // Empty alternatives in POSIX ERE.
  auto empty = Parse(rfPOSIXERE, u"a||b");
  EXPECT_EQ(Aspect(empty.Tree->Root->Next.get()), "1,13 type 8") << empty.Serialized();
}

// --- POSIX items, properties and extension syntax ---

TEST_F(FlavoredRefs, CollatingElements) {
  const int f = FirstFlavor({{4, 110}}, {});
  ASSERT_GE(f, 0);
  const struct {
    const char16_t* Regex;
    int Type;
  } cases[] = {{u"[[.space.]]", rttClassItem}, {u"[[.SPACE.]]", rttIncomplete}, {u"[[.xspace.]]", rttClassItem}};
  for (const auto& c : cases) {
    auto r = Parse(f, c.Regex);
    const TRegexTreeToken* t = r.Find(4, 110);
    ASSERT_NE(t, nullptr) << Utf16ToUtf8(c.Regex) << r.Serialized();
    EXPECT_EQ(t->TokenType, c.Type) << Utf16ToUtf8(c.Regex);
    EXPECT_EQ(t->Char, u' ');
    EXPECT_EQ(t->Text, u"space");
  }
  // The table: 76 names of the ASCII characters other than letters.
  int count = 0;
  for (char16_t c = 0; c < 0x80; ++c)
    if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))) {
      EXPECT_EQ(PosixCollatingChars[count++], c);
    }
  EXPECT_EQ(count, 76);
  EXPECT_EQ(std::u16string(PosixCollatingNames[0]), u"NUL");
  EXPECT_EQ(std::u16string(PosixCollatingNames[75]), u"DEL");
}

TEST_F(FlavoredRefs, CaseInsensitivePosixClassesInRuby18) {
  ASSERT_TRUE(RegexFlavorHas(rfRuby18, 4, 54));
  auto ci = [](TRegexOptionsFlavored& o) { o.CaseInsensitive = true; };
  for (bool helpful : {kStrict, kHelpful}) {
    auto plain = Parse(rfRuby18, u"[[:upper:]]", helpful, ci);
    auto negated = Parse(rfRuby18, u"[^[:upper:]]", helpful, ci);
    const int type = helpful ? rttInvalid : rttClassItem;
    EXPECT_EQ(Aspect(plain.Find(4, 54)), "4,54 type " + std::to_string(type)) << plain.Serialized();
    EXPECT_EQ(Aspect(negated.Find(4, 52)), "4,52 type " + std::to_string(type)) << negated.Serialized();
  }
}

TEST_F(FlavoredRefs, PropertiesAndExtensions) {
  // .NET 1.1 exchanges the quotation categories.
  auto pi = Parse(rfDotNET11, u"\\p{Pi}");
  EXPECT_EQ(pi.Tree->Root->Categories, 1u << 16) << pi.Serialized();
  EXPECT_EQ(Parse(rfDotNET20, u"\\p{Pi}").Tree->Root->Categories, 1u << 15);
  // Text boundaries.
  auto wb = Parse(rfPerl522, u"\\b{wb}");
  EXPECT_EQ(Aspect(wb.Tree->Root.get()), "8,11 type 7");
  const int f = FirstFlavor({{2, 0}, {2, 1}, {5, 20}}, {{8, 11}, {8, 30}, {2, 13}, {2, 19}});
  ASSERT_GE(f, 0);
  auto declined = Parse(f, u"\\b{wb}");
  EXPECT_EQ(Aspect(declined.Tree->Root.get()), "5,20 type 3") << declined.Serialized();
  ASSERT_NE(declined.Tree->Root->Next, nullptr);
  EXPECT_EQ(declined.Tree->Root->Next->Text, u"{wb}");
  EXPECT_EQ(Aspect(Parse(f, u"\\b{wb}", kHelpful).Tree->Root.get()), "8,11 type 8");
  // A property-name reading of the property tables stays as it was.
  auto hyphen = Parse(rfPerl520, u"\\p{Latin-1}");
  EXPECT_NE(hyphen.Tree->Root->TokenType, rttToken) << hyphen.Serialized();
}

TEST_F(FlavoredRefs, PropertyNameReadings) {
  const struct {
    int Flavor;
    const char16_t* Regex;
    const char* Tree;
  } cases[] = {
      // Where only names without hyphens are spelt without spaces ({7,44}),
      // a block whose name has a hyphen cannot be named at all.
      {rfDotNET11, u"\\p{IsBasicLatin}", "[3:7.3@0-16 r=4.67 t='IsBasicLatin' block=1] | groups=0"},
      {rfDotNET11, u"\\p{IsLatin-1Supplement}", "[8:7.44@0-23 r=4.67 t='IsLatin-1Supplement' block=2] | groups=0"},
      {rfDotNET20, u"\\p{IsLatin-1Supplement}", "[3:7.3@0-23 r=4.67 t='IsLatin-1Supplement' block=2] | groups=0"},
      // A two-letter category after "Is" fails for want of {7,12}, or of
      // {7,16} for "L&" where the flavor lacks both.
      {rfPCRE65, u"\\p{IsLu}", "[8:7.12@0-8 r=4.67 t='IsLu' cat=1] | groups=0"},
      {rfPCRE65, u"\\p{IsL&}", "[8:7.12@0-8 r=4.67 t='IsL&' cat=7] | groups=0"},
      {rfDotNET20, u"\\p{IsL&}", "[8:7.16@0-8 r=4.67 t='IsL&' cat=7] | groups=0"},
      {rfJava5, u"\\p{IsLu}", "[3:7.3@0-8 r=4.67 t='IsLu' cat=1] | groups=0"},
      // Script 0 is no name one can ask for, not even where any name goes.
      {rfPCRE65, u"\\p{Common}", "[3:7.3@0-10 r=4.55 t='Common' script=1] | groups=0"},
      {rfPCRE65, u"\\p{Unknown}", "[7:7.3@0-11 r=4.55 t='Unknown'] | groups=0"},
      {rfKavrel5, u"\\p{Unknown}", "[7:7.3@0-11 r=4.55 t='Unknown'] | groups=0"},
      {rfPerl520, u"\\p{IsUnknown}", "[7:7.3@0-13 r=4.67 t='IsUnknown'] | groups=0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Parse(c.Flavor, c.Regex).Serialized(), c.Tree) << c.Flavor << " " << Utf16ToUtf8(c.Regex);
}

// --- Infinite recursion ---

TEST_F(FlavoredRefs, InfiniteRecursion) {
  const struct {
    const char16_t* Regex;
    bool Marked;
  } cases[] = {
      {u"(a)(?1)", false},  {u"(a|(?1))", true}, {u"(?R)", true},     {u"a(?R)", false},
      {u"(?=a)(?R)", true}, {u"(?:a|)(?R)", true}, {u"(?:a)(?R)", false},
  };
  for (const auto& c : cases) {
    auto r = Parse(rfPCRE67, c.Regex);
    EXPECT_EQ(r.Find(6, 135) != nullptr, c.Marked) << Utf16ToUtf8(c.Regex) << " " << r.Serialized();
  }
  // Flavors with {6,135} do not check unless asked to.
  ASSERT_TRUE(RegexFlavorHas(rfPerl510, 6, 135));
  EXPECT_EQ(Parse(rfPerl510, u"(?R)").Find(6, 135), nullptr);
}

// A random regex of nested groups, alternatives, calls and quantifiers.
std::u16string RandomNesting(std::mt19937& rng, int depth) {
  static const char16_t* const atoms[] = {u"a", u"(?1)", u"(?2)", u"(?R)", u"(?-1)", u"(?&n)", u"", u"b?"};
  static const char16_t* const opens[] = {u"(", u"(?:", u"(?=", u"(?<n>", u"(?!"};
  std::u16string s;
  const int parts = 1 + int(rng() % 3);
  for (int i = 0; i < parts; ++i) {
    if (i > 0 && rng() % 3 == 0) s += u"|";
    if (depth > 0 && rng() % 2 == 0) {
      s += opens[rng() % std::size(opens)];
      s += RandomNesting(rng, depth - 1);
      s += u")";
      if (rng() % 4 == 0) s += u"*";
    } else {
      s += atoms[rng() % std::size(atoms)];
    }
  }
  return s;
}

TEST_F(FlavoredRefs, MemoizedRecursionCheckMarksWhatThePlainWalkMarks) {
  std::mt19937 rng(20261214);
  TRegexParserFlavored plain(false);
  plain.MemoizeRecursionCheck = false;
  int marked = 0;
  for (int i = 0; i < 400; ++i) {
    const std::u16string regex = RandomNesting(rng, 1 + i % 12);
    for (bool all : {false, true}) {
      parser.CheckAllConstructs = all;
      plain.CheckAllConstructs = all;
      auto a = ParseFlavored(parser, rfPCRE67, regex);
      auto b = ParseFlavored(plain, rfPCRE67, regex);
      ASSERT_EQ(a.Serialized(), b.Serialized()) << Utf16ToUtf8(regex);
      marked += a.Find(6, 135) != nullptr;
    }
  }
  EXPECT_GT(marked, 20);  // the walks did find something to mark
}

TEST_F(FlavoredRefs, DeeplyNestedGroupsParseAtOnce) {
  const TRegexFlavor pcre = RegexFlavorFromID(u"pcre");
  for (int depth : {40, 1000}) {
    std::u16string regex = std::u16string(depth, u'(') + u"(?R)" + std::u16string(depth, u')');
    auto r = Parse(pcre, regex);
    EXPECT_EQ(r.Tree->GroupCount, depth);
    // Nothing is matched before the recursion: infinite at every level.
    EXPECT_NE(r.Find(6, 135), nullptr) << depth;
  }
}

}  // namespace
}  // namespace vtq
