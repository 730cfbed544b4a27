/*
 * Runs the flavored regex parser over short patterns and checks the token trees it builds against
 * expected aspects, token types and texts, and against the capability table read through
 * RegexFlavorHas. Fixture tests keep one parser for the length of a test, so a flavor is often
 * parsed right after a different one and leftover state would show up as a wrong tree. Loops up to
 * kRegexFlavorCount tie parser behaviour to capability bits, while separate set comparisons pin
 * which flavors carry those bits, because a parser and a table that change together would still
 * agree. Later tests compare whole trees as serialized text: with a golden file, between two
 * parsers with different histories, and with the parser's shortcuts on and off. Pseudo-random
 * patterns from fixed seeds are also checked for gaps and overlaps between tokens.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/golden.h"
#include "flavored_parser_test_util.h"
#include "flavors/flavor_lookups.h"
#include "flavors/flavor_options.h"

namespace vtq {
namespace {

using testing::FlavoredParse;
using testing::ParseFlavored;
using testing::FirstFlavor;
using testing::kHelpful;
using testing::kStrict;

// Lets an expected flavor set be written as a sum of ranges and single flavors. The left operand
// is a copy, so the caller's set stays unchanged, and a flavor named on both sides counts once.
std::set<int> operator+(std::set<int> a, const std::set<int>& b) {
  a.insert(b.begin(), b.end());
  return a;
}

// Erasing a flavor that the left set does not hold does nothing, so the right set may be larger:
// {1, 2} - {2, 9} gives {1}.
std::set<int> operator-(std::set<int> a, const std::set<int>& b) {
  for (int f : b) a.erase(f);
  return a;
}

// Reads the capability table and parses nothing, so comparing the result with a literal set tests
// the table, not the parser. An empty set means that no flavor has the bit.
std::set<int> FlavorsWith(int kind, int index) {
  std::set<int> s;
  for (int f = 0; f < kRegexFlavorCount; ++f)
    if (RegexFlavorHas(f, kind, index)) s.insert(f);
  return s;
}

// Whether the token has the aspect {kind, index}.
bool IsAspect(const TRegexTreeToken* t, int kind, int index) {
  // A null token gives false instead of a crash, so a test can pass a Root or FirstChild that may
  // be absent and still get an ordinary failure with the serialized tree.
  return t && t->Aspect.Kind == kind && t->Aspect.Index == index;
}

using FlavoredParser = testing::FlavoredParserFixture;

// --- Grammar choice and the flavor in effect ---

TEST_F(FlavoredParser, GrammarChoiceParsesWithTheChosenFlavor) {
  // The pattern mixes escaped braces with a bare group and bar, so that the chosen grammar gives a
  // tree unlike the one of f itself. The EXPECT_NE below depends on this difference.
  const std::u16string regex = u"a\\{2\\}(b|c)+\\d[[:alpha:]]";
  for (int f : {121, 124, 130}) {
    const TRegexFlavor ere = FlavorForChoice(TRegexFlavor(f), rofcERE);
    // If the choice mapped f to itself, the equality and the inequality below could not both hold.
    // Stopping here names the real cause.
    ASSERT_NE(ere, f);
    auto chosen = Parse(f, regex, kStrict, [](TRegexOptionsFlavored& o) { o.FlavorChoice = rofcERE; });
    EXPECT_EQ(parser.Flavor, ere);
    const std::string viaChoice = chosen.Serialized();
    EXPECT_EQ(viaChoice, Parse(ere, regex).Serialized()) << f;
    EXPECT_NE(viaChoice, Parse(f, regex).Serialized()) << f;
    EXPECT_EQ(chosen.Tree->FlavorAt(chosen.Tree->FirstToken()), ere);
  }
}

// One parser reused across flavors that look up a property's name first
// as a script or first as a block gives each flavor's own tree, also for
// names it looked up under the other order just before.
TEST_F(FlavoredParser, PropertyNamesFollowEachFlavorsOrderOfScriptsAndBlocks) {
  // (A flavor with scripts, and one with blocks in any form but no scripts.)
  const int scriptFirst = testing::FirstFlavor({{7, 33}}, {});
  // Blocks exist in three forms, and the first form that some flavor has without {7,33} and {7,34}
  // is taken. The loop counts on FirstFlavor returning a negative number when no flavor fits.
  int blockFirst = -1;
  for (const int in : {39, 40, 41})
    if (blockFirst < 0) blockFirst = testing::FirstFlavor({{7, in}}, {{7, 33}, {7, 34}});
  ASSERT_GE(scriptFirst, 0);
  ASSERT_GE(blockFirst, 0);
  const std::u16string regexes[] = {u"\\p{Arabic}", u"\\p{Thai}[\\p{Hebrew}]", u"\\p{Cyrillic}\\p{Greek}",
                                    u"\\p{Arabic}\\p{Thai}"};
  bool differs = false;
  // The order script, block, script makes the parser change its lookup order in both directions.
  // The second round repeats this with names it has already looked up under both orders.
  for (int round = 0; round < 2; ++round) {
    for (int f : {scriptFirst, blockFirst, scriptFirst}) {
      for (const std::u16string& r : regexes) {
        const std::string reused = Parse(f, r, kHelpful).Serialized();
        // The overload without a parser argument supplies the reference tree, so a result
        // remembered from the previous flavor shows up as a mismatch here.
        EXPECT_EQ(reused, testing::ParseFlavored(f, r, kHelpful).Serialized()) << f << " " << Utf16ToUtf8(r);
        // Parses the same name in the other flavor of the pair. One difference anywhere is enough:
        // without it, the two orders would be indistinguishable for these names and the comparison
        // above would prove nothing.
        differs = differs || reused != testing::ParseFlavored(f == scriptFirst ? blockFirst : scriptFirst, r,
                                                               kHelpful).Serialized();
      }
    }
  }
  // (The names are both scripts and blocks: the order decides.)
  EXPECT_TRUE(differs);
}

TEST_F(FlavoredParser, TclModeLetterSwitchesTheRestOfTheRegexOnly) {
  // (?b) in a Tcl ARE regex: everything after it follows the BRE flavor of
  // the same version; the next parse starts in the tree's flavor again.
  auto r = Parse(rfTcl86, u"(?b)a+\\(b\\)");
  // The parser's Flavor holds the flavor in effect at the end of the parse, so after (?b) it is
  // the BRE flavor, although the tree was parsed as rfTcl86.
  EXPECT_EQ(parser.Flavor, TclBREFlavorOf(rfTcl86));
  EXPECT_NE(r.Find(6, 1), nullptr);  // \( opened a BRE group
  std::u16string name;
  // Root is the modifier itself, so its Next, the literal a, is the first token that the switch
  // applies to.
  EXPECT_EQ(r.Tree->FlavorNameAt(r.Tree->Root->Next.get(), name), TclBREFlavorOf(rfTcl86));
  EXPECT_EQ(name, RegexFlavorName(TclBREFlavorOf(rfTcl86)));
  auto again = Parse(rfTcl86, u"a\\(b\\)");
  EXPECT_EQ(parser.Flavor, rfTcl86);
  // In the ARE flavor \( is an escaped literal, so a group found here would mean that the switch
  // survived into the next parse.
  EXPECT_EQ(again.Find(6, 1), nullptr) << again.Serialized();
}

// --- Mode modifiers ---

TEST_F(FlavoredParser, ModifierInTheMiddle) {
  // Python applies a modifier anywhere to the whole regex: strict accepts it
  // as {6,159}, helpful reports it.
  auto strict = Parse(rfPython27, u"a(?i)b");
  const TRegexTreeToken* m = strict.Find(6, 159);
  ASSERT_NE(m, nullptr) << strict.Serialized();
  EXPECT_EQ(m->TokenType, rttToken);
  EXPECT_EQ(m->Depth, -1);
  // Root is the a in front of the modifier. A nonzero answer shows that case insensitivity was
  // applied backwards as well as forwards.
  EXPECT_NE(strict.Tree->CaseInsensitiveAt(strict.Tree->Root.get()), 0);  // also before the modifier
  auto helpful = Parse(rfPython27, u"a(?i)b", kHelpful);
  const TRegexTreeToken* h = helpful.Find(6, 160);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->TokenType, rttInvalid);
  // XRegExp and Tcl ARE have modifiers only at the start: invalid, no letters.
  for (int f : {rfXRegExp2MSIE, rfXRegExp3Firefox, rfTcl84, rfTcl86}) {
    auto r = Parse(f, u"a(?i)b");
    const TRegexTreeToken* t = r.Find(6, 160);
    ASSERT_NE(t, nullptr) << f << r.Serialized();
    EXPECT_EQ(t->TokenType, rttInvalid) << f;
    // A rejected modifier must not carry child tokens for its letters, so a walk over the tree
    // finds nothing that looks like a mode in effect.
    EXPECT_EQ(t->FirstChild, nullptr) << f;
  }
}

// The same letter leads to different aspects: (?m) is {6,170} in Ruby, {6,171} in Tcl and {6,169}
// in Perl. For the caret the position counts: (?^i) is valid, while (?i^) is found under the same
// {6,185} but marked incomplete.
TEST_F(FlavoredParser, ModeLettersPerFlavor) {
  struct Case {
    int flavor;
    std::u16string regex;
    int letter;
    uint8_t type;
  };
  const Case cases[] = {
      {rfRuby19, u"(?m)a", 170, rttToken},   {rfTcl86, u"(?m)a", 171, rttToken},
      {rfPerl518, u"(?m)a", 169, rttToken},  {rfTcl86, u"(?s)a", 168, rttToken},
      {rfPerl518, u"(?s)a", 167, rttToken},  {rfDotNET20, u"(?I)a", 165, rttToken},
      {rfPerl518, u"(?i^)a", 185, rttIncomplete}, {rfPerl518, u"(?^i)a", 185, rttToken},
      {rfPerl518, u"(?y)a", 162, rttInvalid},
  };
  for (const Case& c : cases) {
    auto r = Parse(c.flavor, c.regex);
    const TRegexTreeToken* t = r.Find(6, c.letter);
    ASSERT_NE(t, nullptr) << c.flavor << " " << r.Serialized();
    EXPECT_EQ(t->TokenType, c.type) << c.flavor << " " << r.Serialized();
  }
}

TEST_F(FlavoredParser, DuplicateGroupNames) {
  // Without shared numbers the second group gets a number of its own.
  const int plain = FirstFlavor({{6, 32}}, {{6, 63}});
  ASSERT_GE(plain, 0);
  auto r = Parse(plain, u"(?<n>a)|(?<n>b)");
  const TRegexTreeToken* first = r.Find(6, 32);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->Next, nullptr);
  // The top level is a flat sibling list: first group, bar, second group. Two Next steps from the
  // first group therefore reach the second, and the pointers are checked one by one so that a
  // shorter tree fails without a null access.
  const TRegexTreeToken* second = first->Next->Next.get();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->GroupNumber, 1);
  EXPECT_EQ(second->GroupNumber, 2);
  EXPECT_NE(second->ReasonAspect, (TRegexAspect{6, 63}));
  // .NET shares the number when named duplicates are in effect.
  auto shared = Parse(rfDotNET20, u"(?<n>a)|(?<n>b)", kStrict, [](auto& o) { o.NamedDuplicates = true; });
  auto* a = shared.Tree->Root.get();
  auto* b = a->Next->Next.get();
  EXPECT_EQ(a->GroupNumber, 1);
  EXPECT_EQ(b->GroupNumber, 1);
  EXPECT_EQ(b->TokenType, rttToken);
  // With the option off, the second group stays in the tree as a group but is marked incomplete,
  // and its reason {0,22} tells that the name is a duplicate.
  auto refused = Parse(rfDotNET20, u"(?<n>a)|(?<n>b)", kStrict, [](auto& o) { o.NamedDuplicates = false; });
  auto* c = refused.Tree->Root->Next->Next.get();
  EXPECT_EQ(c->TokenType, rttIncomplete);
  EXPECT_EQ(c->ReasonAspect, (TRegexAspect{0, 22}));
}

TEST_F(FlavoredParser, GroupNamesStartingWithDigits) {
  // Requires a flavor with named groups that has neither exception for leading digits, so both
  // names below have to be rejected.
  const int f = FirstFlavor({{6, 32}}, {{6, 51}, {6, 52}});
  ASSERT_GE(f, 0);
  // The two names are told apart: 2a, a digit followed by a letter, is reported as {6,51}, and 12,
  // digits only, as {6,52}. Both give {6,32} as the reason, the plain named group they failed to
  // be.
  for (auto [regex, index] : {std::pair{u"(?<2a>x)", 51}, std::pair{u"(?<12>x)", 52}}) {
    auto r = Parse(f, regex);
    const TRegexTreeToken* g = r.Find(6, index);
    ASSERT_NE(g, nullptr) << r.Serialized();
    EXPECT_EQ(g->TokenType, rttInvalid);
    EXPECT_EQ(g->ReasonAspect, (TRegexAspect{6, 32}));
  }
}

TEST_F(FlavoredParser, GroupNamesSomeFlavorsAccept) {
  // Ruby takes any name ({6,53}); PCRE 7.2 lets the alternatives of a branch
  // reset name their groups differently ({6,69}); PCRE 8 and Delphi XE7 let
  // them reuse a name without named duplicates ({6,68}).
  struct Case {
    int flavor;
    const char16_t* regex;
    const char* tree;
  };
  // In a tree, the number before the colon is the token type (3 valid, 7 incomplete, 8 invalid),
  // then come the aspect, the extent in characters, r= for the reason, d= for opening and closing
  // lengths and n= for the group number. For (?<a.b>x) the extent is 0-9, the opening (?<a.b>
  // takes 7, the closing parenthesis 1, and x lies at 7-8. Changing the serializer means changing
  // these strings too.
  const Case cases[] = {
      {rfRuby19, u"(?<a.b>x)", "[3:6.32@0-9 d=7,1 n=1 name='a.b' ([0:0.0@7-8 t='x'])] | groups=1"},
      {rfRuby19, u"(?<a-b>x)", "[3:6.32@0-9 d=7,1 n=1 name='a-b' ([0:0.0@7-8 t='x'])] | groups=1"},
      {rfPerl518, u"(?<a.b>x)", "[8:6.53@0-9 r=6.32 d=7,1 n=1 name='a.b' ([0:0.0@7-8 t='x'])] | groups=1"},
      // The name the flavor accepts still gets the other name checks.
      {rfRuby19, u"(?<.b>x)", "[7:6.32@0-8 d=6,1 n=1 name='.b' ([0:0.0@6-7 t='x'])] | groups=1"},
      {rfRuby19, u"(?<1.b>x)", "[8:6.51@0-9 r=6.32 d=7,1 n=1 name='1.b' ([0:0.0@7-8 t='x'])] | groups=1"},
      {rfPCRE72, u"(?|(?<a>x)|(?<b>y))",
       "[3:6.67@0-19 d=3,1 n=1 alt ([3:6.32@3-10 d=5,1 dp=1 n=1 name='a' ([0:0.0@8-9 t='x'])] [3:1.7@10-11] "
       "[3:6.32@11-18 d=5,1 dp=1 n=1 name='b' ([0:0.0@16-17 t='y'])])] | groups=1"},
      {rfPCRE800, u"(?|(?<a>x)|(?<b>y))",
       "[3:6.67@0-19 d=3,1 n=1 alt ([3:6.32@3-10 d=5,1 dp=1 n=1 name='a' ([0:0.0@8-9 t='x'])] [3:1.7@10-11] "
       "[8:6.69@11-18 r=6.32 d=5,1 dp=1 n=1 name='b' ([0:0.0@16-17 t='y'])])] | groups=1"},
      {rfPCRE800, u"(?|(?<n>x)|(?<n>y))",
       "[3:6.67@0-19 d=3,1 n=1 alt ([3:6.32@3-10 d=5,1 dp=1 n=1 name='n' ([0:0.0@8-9 t='x'])] [3:1.7@10-11] "
       "[3:6.32@11-18 d=5,1 dp=1 n=1 name='n' ([0:0.0@16-17 t='y'])])] | groups=1"},
      {rfDelphiXE7, u"(?|(?<n>x)|(?<n>y))",
       "[3:6.67@0-19 d=3,1 n=1 alt ([3:6.32@3-10 d=5,1 dp=1 n=1 name='n' ([0:0.0@8-9 t='x'])] [3:1.7@10-11] "
       "[3:6.32@11-18 d=5,1 dp=1 n=1 name='n' ([0:0.0@16-17 t='y'])])] | groups=1"},
      // Outside a branch reset, or without {6,68}, the name is a duplicate.
      {rfDelphiXE7, u"(?<n>x)|(?<n>y)",
       "[3:6.32@0-7 d=5,1 n=1 name='n' ([0:0.0@5-6 t='x'])] [3:1.7@7-8 dp=-1] "
       "[7:6.32@8-15 r=0.22 d=5,1 n=2 name='n' ([0:0.0@13-14 t='y'])] | groups=2"},
      {rfPCRE72, u"(?|(?<n>x)|(?<n>y))",
       "[3:6.67@0-19 d=3,1 n=1 alt ([3:6.32@3-10 d=5,1 dp=1 n=1 name='n' ([0:0.0@8-9 t='x'])] [3:1.7@10-11] "
       "[7:6.32@11-18 r=0.22 d=5,1 dp=1 n=1 name='n' ([0:0.0@16-17 t='y'])])] | groups=1"},
  };
  // Named duplicates are switched off explicitly, so a reused name that is accepted below is
  // accepted because of the branch reset and not because of this option.
  const auto noDuplicates = [](TRegexOptionsFlavored& o) { o.NamedDuplicates = false; };
  for (const Case& c : cases)
    EXPECT_EQ(Parse(c.flavor, c.regex, kStrict, noDuplicates).Serialized(), c.tree)
        << c.flavor << " " << Utf16ToUtf8(c.regex);
  // Every flavor with named groups: a name with a dot is a group exactly
  // where the flavor takes such names.
  for (int f : FlavorsWith(6, 32)) {
    auto r = Parse(f, u"(?<a.b>x)");
    const TRegexTreeToken* g = r.Tree->Root.get();
    ASSERT_NE(g, nullptr) << f;
    const bool accepted = g->TokenType == rttToken && IsAspect(g, 6, 32);
    EXPECT_EQ(accepted, RegexFlavorHas(f, 6, 53)) << f;
  }
}

// --- Caret and alternation ---

TEST_F(FlavoredParser, CaretIsAnAnchorOnlyWhereTheFlavorSaysSo) {
  auto mid = Parse(rfPOSIXBRE, u"a^b");
  EXPECT_EQ(mid.Find(5, 0), nullptr) << mid.Serialized();
  EXPECT_EQ(mid.Tree->Root->TokenType, rttLiteral);
  // Neighbouring literals share one token, so the whole text a^b in a single literal shows that
  // the caret was read as an ordinary character.
  EXPECT_EQ(mid.Tree->Root->Text, u"a^b");
  EXPECT_NE(Parse(rfPOSIXBRE, u"^a").Find(5, 0), nullptr);
  // The start of an alternative and the start of a group count as a beginning, so the caret is an
  // anchor again after \| and after \(.
  EXPECT_NE(Parse(rfGNUBRE, u"a\\|^b").Find(5, 0), nullptr);
  EXPECT_NE(Parse(rfGNUBRE, u"\\(^a\\)").Find(5, 0), nullptr);
}

// Where the bar is not an alternation, no {1,7} token may appear at all, not even an invalid one.
// This is stricter than the tests that compare only the token type.
TEST_F(FlavoredParser, BarIsLiteralWithoutAlternation) {
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    auto r = Parse(f, u"a|b");
    EXPECT_EQ(r.Find(1, 7) != nullptr, RegexFlavorHas(f, 1, 7)) << f << " " << r.Serialized();
  }
}

TEST_F(FlavoredParser, CommentsAndCallouts) {
  // Counts the flavors whose callout came out valid. The comparison with the table after the loop
  // catches a flavor that was passed over by the continue or whose callout token was not found,
  // since the if below would skip it silently.
  int callouts = 0;
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    auto comment = Parse(f, u"a(?#x)b");
    const TRegexTreeToken* c = comment.Find(8, 1);
    if (!RegexFlavorHas(f, 6, 0)) {
      EXPECT_EQ(c, nullptr) << f << " " << comment.Serialized();
      continue;
    }
    ASSERT_NE(c, nullptr) << f << " " << comment.Serialized();
    // The comment token exists in each flavor that gets this far. Whether the flavor supports
    // comments shows in its type, valid or not, rather than in its absence.
    EXPECT_EQ(c->TokenType == rttToken, RegexFlavorHas(f, 8, 1)) << f;
    auto callout = Parse(f, u"a(?C1)b");
    if (const TRegexTreeToken* t = callout.Find(8, 4)) {
      EXPECT_EQ(t->TokenType == rttToken, RegexFlavorHas(f, 8, 4)) << f;
      callouts += t->TokenType == rttToken;
    }
  }
  EXPECT_EQ(callouts, int(FlavorsWith(8, 4).size()));
}

// --- Quantifiers ---

TEST_F(FlavoredParser, QuantifierAfterAModeModifier) {
  auto r = Parse(rfPython27, u"a(?i)*");
  const TRegexTreeToken* q = r.Find(3, 0);
  ASSERT_NE(q, nullptr) << r.Serialized();
  EXPECT_EQ(q->TokenType, rttToken);
  // The quantifier is valid but keeps {3,40} as its reason, which records that it reached over the
  // modifier to the a. A flavor without {3,40} gives the same reason on an incomplete token.
  EXPECT_EQ(q->ReasonAspect, (TRegexAspect{3, 40}));
  EXPECT_TRUE(r.Tree->Root->CanRepeat());  // the a is repeated
  const int without = FirstFlavor({{6, 160}}, {{3, 40}});
  ASSERT_GE(without, 0);
  auto w = Parse(without, u"a(?i)*");
  ASSERT_NE(w.Find(3, 0), nullptr);
  EXPECT_EQ(w.Find(3, 0)->TokenType, rttIncomplete);
  EXPECT_EQ(w.Find(3, 0)->ReasonAspect, (TRegexAspect{3, 40}));
}

TEST_F(FlavoredParser, StackedStars) {
  auto gnu = Parse(rfGNUERE, u"a**");
  EXPECT_EQ(gnu.Tree->FirstError(), nullptr) << gnu.Serialized();
  auto ruby = Parse(rfRuby19, u"a**");
  const TRegexTreeToken* second = ruby.Find(3, 22);
  ASSERT_NE(second, nullptr) << ruby.Serialized();
  EXPECT_EQ(second->TokenType, rttInvalid);
  EXPECT_EQ(Parse(rfRuby19, u"a{2}*").Tree->FirstError(), nullptr);
  // The final question mark belongs to the second star and makes it lazy, so a**? is accepted
  // where a** is not. The parser therefore has to look past the second star before it rejects it.
  auto lazy = Parse(rfRuby19, u"a**?");
  EXPECT_EQ(lazy.Tree->FirstError(), nullptr) << lazy.Serialized();
}

TEST_F(FlavoredParser, LeadingQuantifiersInBRE) {
  auto star = Parse(rfPOSIXBRE, u"*a");
  EXPECT_EQ(star.Tree->Root->TokenType, rttLiteral) << star.Serialized();
  // The star has nothing to repeat at the start of a BRE, so it joins the following a in one
  // literal token.
  EXPECT_EQ(star.Tree->Root->Text, u"*a");
  auto plus = Parse(rfGNUBRE, u"\\+a");
  EXPECT_TRUE(IsAspect(plus.Tree->Root.get(), 2, 9)) << plus.Serialized();
  EXPECT_EQ(plus.Tree->Root->Char, u'+');
  // After an open group only flavors with {3,25} read it as literal.
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    // The pattern needs a bare parenthesis as a group and a bare star as a quantifier. Flavors
    // without {6,0} or {3,0} would read it as other text and say nothing about the rule.
    if (!RegexFlavorHas(f, 6, 0) || !RegexFlavorHas(f, 3, 0)) continue;
    auto r = Parse(f, u"(*a)");
    if (RegexFlavorHas(f, 8, 6)) {
      // A backtracking-control verb: one token the system does not run.
      EXPECT_TRUE(IsAspect(r.Tree->Root.get(), 8, 6)) << f << " " << r.Serialized();
      EXPECT_EQ(r.Tree->Root->TokenType, rttIncomplete) << f;
      continue;
    }
    const bool literal = r.Find(3, 0) == nullptr;
    // A missing {3,0} token means that the star was taken as a literal. That takes both bits:
    // {3,24} without {3,25} still leaves a quantifier token after the opening parenthesis.
    EXPECT_EQ(literal, RegexFlavorHas(f, 3, 24) && RegexFlavorHas(f, 3, 25)) << f << " " << r.Serialized();
  }
}

TEST_F(FlavoredParser, QuantifiedLookaround) {
  // With {3,35} a repeated lookaround is plain; with {3,36} or {3,37} the
  // repetition is ignored: accepted in strict mode, and in helpful mode
  // only when it asks for at least one.
  int ignoring = 0;
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    if (!RegexFlavorHas(f, 6, 74)) continue;
    const bool plain = RegexFlavorHas(f, 3, 35);
    const bool ignored = !plain && (RegexFlavorHas(f, 3, 36) || RegexFlavorHas(f, 3, 37));
    // Counts the flavors that take the middle path, so that the check after the loop fails if the
    // table ever stops having one and the helpful-mode expectations lose their subject.
    ignoring += ignored;
    auto star = Parse(f, u"(?=a)*");
    EXPECT_EQ(star.Tree->FirstError() == nullptr, plain || ignored) << f << " " << star.Serialized();
    if (!plain && !ignored) continue;
    // Zero repetitions would make the lookaround optional, which a flavor that ignores the
    // repetition does not do, so helpful mode reports the star. The plus below asks for at least
    // one, and ignoring it changes nothing.
    EXPECT_EQ(Parse(f, u"(?=a)*", kHelpful).Tree->FirstError() == nullptr, plain) << f;
    EXPECT_EQ(Parse(f, u"(?=a)+", kHelpful).Tree->FirstError(), nullptr) << f;
  }
  EXPECT_GT(ignoring, 0);
  for (int f : {rfRuby18, rfJavaScriptMSIE, rfJavaScriptChrome})
    EXPECT_TRUE(!RegexFlavorHas(f, 3, 35) && (RegexFlavorHas(f, 3, 36) || RegexFlavorHas(f, 3, 37))) << f;
}

TEST_F(FlavoredParser, NulDigitAndControlLetters) {
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    auto zero = Parse(f, u"\\0");
    const TRegexTreeToken* t = zero.Tree->Root.get();
    // Leaves out flavors that have {4,4} but neither reading of \0, as neither branch below
    // describes them.
    if (RegexFlavorHas(f, 4, 4) && !RegexFlavorHas(f, 2, 10) && !RegexFlavorHas(f, 0, 32)) continue;
    if (RegexFlavorHas(f, 2, 10)) {
      EXPECT_TRUE(IsAspect(t, 2, 10)) << f << " " << zero.Serialized();
      EXPECT_EQ(t->Char, u'0') << f;
      // Strict mode follows the flavor and gives the digit 0, while helpful mode reports the same
      // text as {0,32}, so the two modes disagree on purpose here.
      EXPECT_TRUE(IsAspect(Parse(f, u"\\0", kHelpful).Tree->Root.get(), 0, 32)) << f;
    } else {
      EXPECT_TRUE(IsAspect(t, 0, 32)) << f << " " << zero.Serialized();
      EXPECT_EQ(t->TokenType == rttToken, RegexFlavorHas(f, 0, 32)) << f;
    }
    auto control = Parse(f, u"\\cA");
    if (RegexFlavorHas(f, 2, 33) && !RegexFlavorHas(f, 4, 32)) {
      EXPECT_TRUE(IsAspect(control.Tree->Root.get(), 2, 33)) << f << " " << control.Serialized();
      // The control character comes from flipping bit 0x40 of the letter: A is 0x41, which gives
      // 1.
      EXPECT_EQ(control.Tree->Root->Char, 1) << f;
    }
  }
}

TEST_F(FlavoredParser, LookbehindLength) {
  EXPECT_EQ(Parse(rfDotNET20, u"(?<=a+)").Tree->FirstError(), nullptr);
  // These versions accept a varying length as long as it has an upper bound: a{1,3} passes and a+
  // is rejected as {6,81}. The two older versions below already reject a{1,3}, under {6,80}.
  for (int f : {rfJava6, rfJava7, rfJava8}) {
    auto r = Parse(f, u"(?<=a+)");
    EXPECT_TRUE(IsAspect(r.Tree->Root.get(), 6, 81)) << f << " " << r.Serialized();
    EXPECT_EQ(r.Tree->Root->TokenType, rttInvalid);
    EXPECT_EQ(Parse(f, u"(?<=a{1,3})").Tree->FirstError(), nullptr) << f;
  }
  for (int f : {rfJava4, rfJava5}) EXPECT_TRUE(IsAspect(Parse(f, u"(?<=a{1,3})").Tree->Root.get(), 6, 80)) << f;
  auto perl = Parse(rfPerl518, u"(?<=a{1,3})");
  EXPECT_TRUE(IsAspect(perl.Tree->Root.get(), 6, 79)) << perl.Serialized();
  // A capturing group inside records the class for references elsewhere.
  auto group = Parse(rfPerl518, u"(?<=(a+))");
  // The recorded length class is a member of the flavored token type only, hence the cast. It
  // yields null if the child is missing or of the base type, which the next check catches.
  auto* g = dynamic_cast<TRegexTreeTokenFlavored*>(group.Tree->Root->FirstChild.get());
  ASSERT_NE(g, nullptr);
  // The group holds a+, which has no upper bound, and therefore gets the same class 81 as a bare
  // a+ in the lookbehind tests above.
  EXPECT_EQ(g->LookbehindLengthAspect, 81);
}

TEST_F(FlavoredParser, ReversedIntervalStaysIncompleteButInPerl) {
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    auto r = Parse(f, u"a{3,2}");
    const TRegexTreeToken* q = r.Tree->FirstError();
    if (!RegexFlavorHas(f, 3, 3)) continue;
    // Perl 5.18 on compiles it as an interval that cannot match.
    if (f == rfPerl518 || f == rfPerl520 || f == rfPerl522) {
      EXPECT_EQ(q, nullptr) << f << " " << r.Serialized();
      continue;
    }
    ASSERT_NE(q, nullptr) << f << " " << r.Serialized();
    EXPECT_EQ(q->TokenType, rttIncomplete) << f;
    // The whole interval stays together in one token. It does not fall apart into a literal brace
    // and digits, so the message can point at the complete {3,2}.
    EXPECT_EQ(q->Text, u"{3,2}") << f;
  }
}

// --- Character classes ---

TEST_F(FlavoredParser, EmptyClass) {
  auto js = Parse(rfJavaScriptChrome, u"[]");
  EXPECT_TRUE(IsAspect(js.Tree->Root.get(), 4, 130)) << js.Serialized();
  EXPECT_EQ(js.Tree->Root->TokenType, rttClassItem);
  auto ruby = Parse(rfRuby19, u"[]");
  EXPECT_TRUE(IsAspect(ruby.Tree->Root.get(), 4, 131)) << ruby.Serialized();
  EXPECT_EQ(ruby.Tree->Root->TokenType, rttInvalid);
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    // In the remaining flavors a bracket directly after the opening one is a member of the class.
    // The pattern []a] therefore has one child with the text ]a, and only the last bracket closes
    // the class.
    if (RegexFlavorHas(f, 4, 130) || RegexFlavorHas(f, 4, 131)) continue;
    auto r = Parse(f, u"[]a]");
    ASSERT_NE(r.Tree->Root->FirstChild, nullptr) << f;
    EXPECT_EQ(r.Tree->Root->FirstChild->Text, u"]a") << f << " " << r.Serialized();
  }
}

TEST_F(FlavoredParser, ReversedRange) {
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    auto r = Parse(f, u"[z-a]");
    const TRegexTreeToken* hyphen = r.Find(4, 129);
    // The capability means that the flavor accepts the reversed range, so the {4,129} token
    // appears exactly where the bit is missing. The bound 2 pins the flavors with the bit to the
    // first three numbers, and inserting flavors before them needs a change here.
    EXPECT_EQ(hyphen != nullptr, f > 2) << f << " " << r.Serialized();
    EXPECT_EQ(RegexFlavorHas(f, 4, 129), f <= 2) << f;
    if (hyphen) {
      EXPECT_EQ(hyphen->TokenType, rttInvalid);
    }
  }
}

TEST_F(FlavoredParser, PendingHyphenAtTheEndIsLiteral) {
  for (int f = 0; f < kRegexFlavorCount; ++f)
    for (bool helpful : {kStrict, kHelpful}) {
      auto r = Parse(f, u"[a-]", helpful);
      EXPECT_EQ(r.Tree->FirstError(), nullptr) << f << " " << r.Serialized();
    }
}

TEST_F(FlavoredParser, ClassIntersectionAndSubtraction) {
  auto java = Parse(rfJava7, u"[a&&[b]]");
  EXPECT_NE(java.Find(4, 141), nullptr) << java.Serialized();
  EXPECT_EQ(java.Tree->FirstError(), nullptr) << java.Serialized();
  auto start = Parse(rfJava7, u"[&&[b]]");
  const TRegexTreeToken* s = start.Find(4, 144);
  ASSERT_NE(s, nullptr) << start.Serialized();
  EXPECT_EQ(s->TokenType, rttClassItem);
  EXPECT_EQ(Parse(rfJava7, u"[&&[b]]", kHelpful).Find(4, 144)->TokenType, rttInvalid);
  auto ruby = Parse(rfRuby19, u"[a-[b]]");
  const TRegexTreeToken* merged = ruby.Find(4, 137);
  ASSERT_NE(merged, nullptr) << ruby.Serialized();
  EXPECT_EQ(merged->TokenType, rttClassItem);
  // Positions are byte offsets, two per UTF-16 unit. From 2 to 6 are the characters at index 1 and
  // 2, so a and the hyphen were merged into one item and the nested class begins after them.
  EXPECT_EQ(merged->StartPos, 2);
  EXPECT_EQ(merged->EndPos, 6);
}

TEST_F(FlavoredParser, FreeSpacingInsideClasses) {
  // Only flavors with {4,152} and {4,153} read whitespace and comments in a
  // class under free-spacing.
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    if (!RegexFlavorHas(f, 6, 175)) continue;
    auto r = Parse(f, u"[a b#c\n]", kStrict, [](auto& o) { o.FreeSpacing = true; });
    bool whitespace = false;
    // The callback returns false to keep the walk going, so the whole tree is searched. The
    // IsInCharClass test matters because whitespace tokens outside a class say nothing about
    // {4,152}.
    TRegexTree::AnyToken(r.Tree->Root.get(), [&](const TRegexTreeToken* t) {
      whitespace = whitespace || (t->TokenType == rttWhitespace && t->IsInCharClass());
      return false;
    });
    EXPECT_EQ(whitespace, RegexFlavorHas(f, 4, 152)) << f << " " << r.Serialized();
    EXPECT_EQ(r.Find(4, 153) != nullptr, RegexFlavorHas(f, 4, 153)) << f;
  }
  EXPECT_EQ(FlavorsWith(4, 152), (std::set<int>{rfJava4, rfJava5, rfJava6, rfJava7, rfJava8}));
}

// --- Character escapes ---

TEST_F(FlavoredParser, HexEscapeInStringSyntax) {
  auto plain = Parse(rfPCRE834, u"\\x2A");
  ASSERT_NE(plain.Tree->Root, nullptr);
  EXPECT_EQ(plain.Tree->Root->TokenType, rttToken) << plain.Serialized();
  EXPECT_EQ(plain.Tree->Root->Char, u'*');
  int checked = 0;
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    // The warning concerns a hex escape that turns into a metacharacter, so flavors in which the
    // star is an ordinary character are left out.
    if (!RegexFlavorHas(f, 2, 60) || !RegexFlavorMetaChars(TRegexFlavor(f), false).Contains('*')) continue;
    auto r = Parse(f, u"\\x2A", kStrict, [](auto& o) { o.StringSyntax = true; });
    const TRegexTreeToken* t = r.Tree->Root.get();
    // Under string syntax the string literal resolves \x2A first (0x2A is 42, the star), and the
    // regex engine then sees a bare star. Without that option the same escape is a plain literal,
    // as the check at the top shows.
    EXPECT_EQ(t->TokenType, rttIncomplete) << f << " " << r.Serialized();
    // For this token Text holds the message for the user and not the source text. It starts with
    // the flavor's own name, so it is built anew for each flavor in the loop.
    EXPECT_EQ(Utf16ToUtf8(t->Text), Utf16ToUtf8(RegexFlavorName(f)) +
                                        " 解释十六进制转义字符串一级并因此对待 \\x2A 作为元字符的 *")
        << f;
    ++checked;
  }
  // Guards against a loop that skips each flavor and so passes without having tested one.
  EXPECT_GT(checked, 0);
}

TEST_F(FlavoredParser, OctalBraces) {
  auto strict = Parse(rfPCRE834, u"\\o{}");
  EXPECT_TRUE(IsAspect(strict.Tree->Root.get(), 0, 33)) << strict.Serialized();
  EXPECT_EQ(strict.Tree->Root->TokenType, rttToken);
  EXPECT_EQ(Parse(rfPCRE834, u"\\o{}", kHelpful).Tree->Root->TokenType, rttIncomplete);
  auto value = Parse(rfPCRE834, u"\\o{101}");
  // Octal 101 is 64 + 0 + 1 = 65, the letter A.
  EXPECT_EQ(value.Tree->Root->Char, u'A') << value.Serialized();
}

// The aspect depends on the number of digits: \00 gives {2,80} and \000 gives {2,79}, inside a
// class as well as outside.
TEST_F(FlavoredParser, OctalZeroWithMoreDigitsIsOneNul) {
  // "\00" and "\000" are one NUL escape, not "\0" followed by literal zeros.
  struct Case {
    const char16_t* regex;
    int index;  // kind-2 aspect of the escape
  } const cases[] = {{u"\\00", 80}, {u"\\000", 79}, {u"[\\000]", 79}, {u"[\\00]", 80}};
  for (int f : {rfPCRE836, rfPCRE1020})
    for (const Case& c : cases) {
      auto r = Parse(f, c.regex);
      const TRegexTreeToken* t = r.Find(2, c.index);
      ASSERT_NE(t, nullptr) << f << " " << r.Serialized();
      EXPECT_EQ(t->Char, 0);
      // A second token would mean that the digits after the first zero were split off as literals.
      EXPECT_EQ(t->Next, nullptr) << r.Serialized();
      EXPECT_EQ(r.Tree->FirstError(), nullptr) << r.Serialized();
    }
  // A range that starts at "\000" is not reversed.
  for (int f : {rfPCRE836, rfPCRE1020}) {
    // The range runs from 0 to octal 37, which is 31. A parser that took the start value 0 for a
    // missing character, or read only \0 and then literal zeros, would compare the wrong ends.
    auto range = Parse(f, u"[\\000-\\037]");
    EXPECT_EQ(range.Tree->FirstError(), nullptr) << f << " " << range.Serialized();
    EXPECT_EQ(range.Find(4, 129), nullptr) << range.Serialized();
  }
}

TEST_F(FlavoredParser, ControlEscapes) {
  auto java = Parse(rfJava7, u"\\ca");
  // Java does not convert the letter to upper case first: a is 0x61, and flipping 0x40 gives 0x21,
  // the exclamation mark. For \cA in Perl the same step gives 1.
  EXPECT_EQ(java.Tree->Root->Char, u'!') << java.Serialized();
  EXPECT_TRUE(IsAspect(java.Tree->Root.get(), 2, 35));
  auto net = Parse(rfDotNET20, u"\\c1");
  EXPECT_EQ(net.Tree->Root->TokenType, rttInvalid) << net.Serialized();
  auto upper = Parse(rfPerl518, u"\\cA");
  EXPECT_EQ(upper.Tree->Root->Char, 1) << upper.Serialized();
}

TEST_F(FlavoredParser, CaseConversionSpans) {
  auto r = Parse(rfPerl518, u"\\U\\Lb");
  const TRegexTreeToken* u = r.Tree->Root.get();
  ASSERT_NE(u->Next, nullptr) << r.Serialized();
  EXPECT_EQ(u->TokenType, rttToken);
  EXPECT_EQ(u->Next->Char, u'L');
  // With nothing between \U and \L the second escape cannot take effect and is marked incomplete,
  // yet it keeps its letter in Char.
  EXPECT_EQ(u->Next->TokenType, rttIncomplete);
  // Here a stands between the two escapes, so \L replaces the running \U span. The result is read
  // from the parser's own flags, which keep their values after the parse; that is why the returned
  // tree is not needed.
  Parse(rfPerl518, u"\\Ua\\Lb");
  EXPECT_TRUE(parser.SpanReplaced);
  EXPECT_TRUE(parser.LowerSpan);
  auto quote = Parse(rfPerl518, u"\\Qa*\\Eb");
  EXPECT_EQ(quote.Tree->FirstError(), nullptr) << quote.Serialized();
  // Root is the \Q token and the quoted text follows as its sibling. The star stays inside the
  // literal and becomes no quantifier.
  EXPECT_EQ(quote.Tree->Root->Next->Text, u"a*");
}

TEST_F(FlavoredParser, LoneHexEscapeIsNul) {
  auto r = Parse(rfPCRE834, u"\\xG");
  EXPECT_TRUE(IsAspect(r.Tree->Root.get(), 0, 35)) << r.Serialized();
  // With no hex digit after \x the escape has the value 0 and ends there. The G is not consumed
  // and becomes a literal of its own.
  EXPECT_EQ(r.Tree->Root->Char, 0);
  ASSERT_NE(r.Tree->Root->Next, nullptr);
  EXPECT_EQ(r.Tree->Root->Next->Text, u"G");
}

TEST_F(FlavoredParser, ClassEscapes) {
  auto posix = Parse(rfPOSIXERE, u"[\\d]");
  const TRegexTreeToken* item = posix.Tree->Root->FirstChild.get();
  ASSERT_NE(item, nullptr) << posix.Serialized();
  EXPECT_EQ(item->TokenType, rttClassLiteral);
  EXPECT_EQ(item->Text, u"\\d");
  EXPECT_EQ(posix.Tree->FirstError(), nullptr);
  auto vc = Parse(rfStdReEcmaAnsiVC2008, u"[a\\D]");
  // A negated shorthand is reported under {4,36} when it shares the class with another item,
  // whether the item comes before it or after it. Alone in the class it gives no error, so the
  // parser has to look in both directions.
  EXPECT_NE(vc.Find(4, 36), nullptr) << vc.Serialized();
  EXPECT_EQ(Parse(rfStdReEcmaAnsiVC2008, u"[\\D]").Tree->FirstError(), nullptr);
  auto first = Parse(rfStdReEcmaAnsiVC2008, u"[\\Da]");
  EXPECT_NE(first.Find(4, 36), nullptr) << first.Serialized();
  auto python = Parse(rfPython24, u"[\\A]");
  const TRegexTreeToken* a = python.Find(5, 36);
  ASSERT_NE(a, nullptr) << python.Serialized();
  EXPECT_EQ(a->TokenType, rttClassItem);
}

// --- Capability-driven tables ---

struct EscapeRule {
  const char16_t* regex;
  int kind, index;  // the aspect the escape gets where the flavor has {kind,index}
};

TEST_F(FlavoredParser, EscapesFollowTheCapabilityBits) {
  const EscapeRule rules[] = {
      {u"\\B", 2, 20}, {u"\\b", 2, 19}, {u"\\x", 0, 35}, {u"\\(a\\)", 6, 1}, {u"a\\|b", 1, 8},
      {u"a\\+", 3, 7}, {u"a\\?", 3, 8}, {u"\\h", 4, 31}, {u"\\c", 2, 46}, {u"\\v", 2, 26},
  };
  for (const EscapeRule& rule : rules)
    for (int f = 0; f < kRegexFlavorCount; ++f) {
      auto r = Parse(f, rule.regex);
      const TRegexTreeToken* t = r.Find(rule.kind, rule.index);
      // A flavor without the capability may still get a token with this aspect, marked as not
      // valid. The type is therefore checked along with the presence.
      const bool valid = t && t->TokenType == rttToken;
      EXPECT_EQ(valid, RegexFlavorHas(f, rule.kind, rule.index))
          << Utf16ToUtf8(rule.regex) << " in " << f << ": " << r.Serialized();
    }
  // The loop above shows only that parser and table agree. These fixed sets catch a change of the
  // table itself, which both would follow together.
  EXPECT_EQ(FlavorsWith(2, 20), (std::set<int>{rfTcl84, rfTcl85, rfTcl86, rfPostgres}));
  EXPECT_EQ(FlavorsWith(1, 8), (std::set<int>{rfGNUBRE}));
  EXPECT_EQ(FlavorsWith(4, 31), (std::set<int>{rfRuby19, rfRuby20, rfRuby22}));
}

// Both ends are included, and the result is empty when first is greater than last. Used with
// flavor names it assumes that the versions of a family have consecutive numbers, as in
// Range(rfJava4, rfJava8).
std::set<int> Range(int first, int last) {
  std::set<int> s;
  for (int f = first; f <= last; ++f) s.insert(f);
  return s;
}

// Returns the flavors that are in both sets. The order and number of duplicates do not matter,
// because the inputs are sets already.
std::set<int> Intersect(const std::set<int>& a, const std::set<int>& b) {
  std::set<int> s;
  for (int f : a)
    if (b.count(f)) s.insert(f);
  return s;
}

// Parses nothing: it compares capability bits with literal sets. Many bounds are plain flavor
// numbers, so renumbering the flavors means going through this list again.
TEST(FlavoredCapabilities, EscapeFlavorsAreTheNamedOnes) {
  // Which flavors read which escape, as the catalogue names them.
  EXPECT_EQ(FlavorsWith(2, 19), Range(99, 102) + Range(162, 170));
  EXPECT_EQ(FlavorsWith(6, 1),
            (std::set<int>{rfPOSIXBRE, rfGNUBRE, rfPostgresBRE} + Range(103, 105) + Range(134, 147)));
  EXPECT_EQ(FlavorsWith(3, 7), (std::set<int>{rfGNUBRE}));
  EXPECT_EQ(FlavorsWith(3, 8), (std::set<int>{rfGNUBRE}));
  EXPECT_EQ(FlavorsWith(2, 46), (std::set<int>{rfJavaScriptMSIE, rfJavaScriptChrome, rfHTML5MSIE, rfHTML5Chrome}));
  // The intersection limits the check to flavors 0 to 170, and the difference then removes those
  // that also have {8,19}. Flavors above 170 with {8,18} do not affect it.
  EXPECT_EQ(Intersect(FlavorsWith(8, 18), Range(0, 170)) - FlavorsWith(8, 19),
            (std::set<int>{rfDotNETECMA11, rfDotNETECMA20}));
  EXPECT_EQ(FlavorsWith(2, 17), Range(rfPerl508, rfPerl522) + Range(rfPHPpreg4303, rfPHPpreg5611));
  const std::set<int> nul = FlavorsWith(0, 35);
  // Checks one direction only: these families must have {0,35}, and further flavors may have it
  // too.
  for (int f : Range(rfPerl508, rfPerl522) + Range(rfPCRE40, rfPCRE1020) + Range(rfPHPpreg4303, rfPHPpreg5611) +
                   Range(rfR2140, rfR3013))
    EXPECT_TRUE(nul.count(f)) << f;
  // Inside classes.
  const std::set<int> plainBackslash =
      std::set<int>{rfPOSIXBRE, rfPOSIXERE, rfGNUBRE, rfGNUERE, rfPostgresBRE, rfPostgresERE, rfPHPereg4303,
                    rfOracle10gR1, rfOracle10gR2} +
      Range(103, 105) + Range(107, 109) + Range(134, 170);
  EXPECT_EQ(FlavorsWith(4, 4), plainBackslash);
  // Having {4,4} together with {2,23} marks the exception: these flavors still read an escape such
  // as \t inside a class. The test of [\t] below uses the same pair of bits.
  EXPECT_EQ(Intersect(FlavorsWith(4, 4), FlavorsWith(2, 23)), Range(162, 170));
  EXPECT_EQ(FlavorsWith(4, 153), Range(rfJava4, rfJava8));
  EXPECT_EQ(FlavorsWith(5, 36), (std::set<int>{rfPython24, rfPython30}));
  EXPECT_EQ(FlavorsWith(4, 36), (std::set<int>{120, 121, 122, 123, 125, 126, 127, 128, 129, 131, 132}));
}

TEST_F(FlavoredParser, EscapedParenthesesAndLetters) {
  auto stray = Parse(rfGNUBRE, u"a\\)");
  ASSERT_NE(stray.Tree->Root->Next, nullptr) << stray.Serialized();
  const int withoutLiteral = FirstFlavor({{6, 1}}, {{2, 6}});
  if (RegexFlavorHas(rfGNUBRE, 2, 6)) {
    EXPECT_EQ(stray.Tree->Root->Text, u"a\\)") << stray.Serialized();
  }
  if (withoutLiteral >= 0) {
    auto r = Parse(withoutLiteral, u"a\\)");
    EXPECT_NE(r.Find(2, 6), nullptr) << r.Serialized();
    // A closing \) without an open group is kept in the tree under {2,6} and marked invalid, not
    // turned into literal text.
    EXPECT_EQ(r.Find(2, 6)->TokenType, rttInvalid);
  }
  // An escaped letter without meaning: literal where the flavor has {2,13}.
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    auto r = Parse(f, u"\\q");
    if (RegexFlavorHas(f, 4, 4) && !RegexFlavorHas(f, 2, 13)) continue;
    const bool literal = IsAspect(r.Tree->Root.get(), 2, 13) && r.Tree->Root->TokenType == rttToken;
    // Flavors with {6,184} are exempt, as the literal reading of \q is not expected to follow
    // {2,13} there.
    if (!RegexFlavorHas(f, 6, 184)) {
      EXPECT_EQ(literal, RegexFlavorHas(f, 2, 13)) << f << " " << r.Serialized();
    }
  }
  // \k with an unusable name in .NET ECMAScript: the letter k and text.
  auto k = Parse(rfDotNETECMA20, u"\\k<1a");
  // The name 1a is unusable and has no closing bracket, so the reference is given up. Only \k is
  // consumed as the letter k, and the rest is read again as text.
  EXPECT_TRUE(IsAspect(k.Tree->Root.get(), 2, 13)) << k.Serialized();
  EXPECT_EQ(k.Tree->Root->Char, u'k');
}

TEST_F(FlavoredParser, StringSyntaxEscapes) {
  auto on = Parse(rfJava7, u"\\n[\\n]", kStrict, [](auto& o) { o.StringSyntax = true; });
  // The same \n has two sources: {2,27} when the string literal resolves it and {2,23} when the
  // regex engine does. The class is checked separately because its items are read on another path.
  EXPECT_TRUE(IsAspect(on.Tree->Root.get(), 2, 27)) << on.Serialized();
  EXPECT_TRUE(IsAspect(on.Tree->Root->Next->FirstChild.get(), 2, 27)) << on.Serialized();
  auto off = Parse(rfJava7, u"\\n");
  EXPECT_TRUE(IsAspect(off.Tree->Root.get(), 2, 23)) << off.Serialized();
  // A string escape of "]" closes the class, in strict mode only.
  auto closes = Parse(rfJava7, u"[a\\x5D", kStrict, [](auto& o) { o.StringSyntax = true; });
  // The code 0x5D is the closing bracket, so the four characters \x5D close the class. CloseLength
  // counts bytes, hence 8. In helpful mode the class stays open and the length is 0.
  EXPECT_EQ(closes.Tree->Root->CloseLength, 8) << closes.Serialized();
  auto stays = Parse(rfJava7, u"[a\\x5D", kHelpful, [](auto& o) { o.StringSyntax = true; });
  EXPECT_EQ(stays.Tree->Root->CloseLength, 0) << stays.Serialized();
}

TEST_F(FlavoredParser, CaseEscapesOnlyInPerl) {
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    auto r = Parse(f, u"\\Ua\\E");
    // Compares presence and not validity, so a flavor without {8,5} must produce no such token at
    // all, not even an invalid one.
    EXPECT_EQ(r.Find(8, 5) != nullptr, RegexFlavorHas(f, 8, 5)) << f << " " << r.Serialized();
  }
  EXPECT_EQ(FlavorsWith(8, 5),
            (std::set<int>{rfPerl508, rfPerl510, rfPerl512, rfPerl514, rfPerl518, rfPerl520, rfPerl522}));
}

TEST_F(FlavoredParser, BackslashInClassFollowsTheCapabilityBits) {
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    auto r = Parse(f, u"[\\t]");
    const TRegexTreeToken* item = r.Tree->Root->FirstChild.get();
    ASSERT_NE(item, nullptr) << f;
    // A literal backslash joins the t in one class literal with the two-character text. Reading
    // the escape would give a separate item whose Char is a tab.
    const bool literalBackslash = item->TokenType == rttClassLiteral && item->Text == u"\\t";
    EXPECT_EQ(literalBackslash, RegexFlavorHas(f, 4, 4) && !RegexFlavorHas(f, 2, 23)) << f << " " << r.Serialized();
    if (RegexFlavorHas(f, 4, 4) && RegexFlavorHas(f, 2, 23)) {
      EXPECT_EQ(item->Char, u'\t') << f;
    }
  }
}

TEST_F(FlavoredParser, QuoteEndingInABackslash) {
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    if (!RegexFlavorHas(f, 2, 14)) continue;
    // A quote that ends in a single backslash is the special case for {2,17}. Two backslashes at
    // the end must give no such token in the flavors with {2,14}.
    auto odd = Parse(f, u"\\Qa\\");
    EXPECT_EQ(odd.Find(2, 17) != nullptr, RegexFlavorHas(f, 2, 17)) << f << " " << odd.Serialized();
    EXPECT_EQ(Parse(f, u"\\Qa\\\\").Find(2, 17), nullptr) << f;
  }
}

// --- Sound behaviour ---

TEST_F(FlavoredParser, NoStateLeaksFromOneParseToTheNext) {
  const std::u16string regex = u"[a&&b](?i)x\\Qy";
  TRegexParserFlavored fresh(false);
  // Computed before the flags are spoiled below and with a parser of its own, so the expected tree
  // cannot depend on them.
  const std::string expected = ParseFlavored(fresh, rfJava7, regex).Serialized();
  // Leftovers of an earlier parse that ended in the middle of things.
  parser.LiteralRest = true;
  parser.IntersectionDeclined = true;
  parser.LowerSpan = parser.UpperSpan = parser.SpanReplaced = true;
  EXPECT_EQ(Parse(rfJava7, regex).Serialized(), expected);
  EXPECT_FALSE(parser.LiteralRest);
  EXPECT_FALSE(parser.IntersectionDeclined);
  // Every flavor: a parse after any other gives the fresh parser's tree.
  const std::u16string mixed = u"(?i)a\\U[b-[c]&&d]\\Q\\";
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    // Multiplying by 37 makes the predecessor jump between families: before flavor 2 comes flavor
    // 74. The other parser has just read flavor f - 1, so state carried over would reach the two
    // parsers from different flavors and show as a difference.
    Parse((f * 37) % kRegexFlavorCount, mixed);
    EXPECT_EQ(Parse(f, mixed).Serialized(), ParseFlavored(fresh, f, mixed).Serialized()) << f;
  }
}

// The named-group action of a flavor without an explicit-capture option
// switches the option on and restarts the parse.
class RestartingParser : public TRegexParserFlavored {
 public:
  RestartingParser() : TRegexParserFlavored(false) {}
  TPatternTokenVerdict ParseNamedGroup(TPatternMatcherState* State) override {
    const TPatternTokenVerdict v = TRegexParserFlavored::ParseNamedGroup(State);
    // The option is the guard against an endless restart: in the second pass it is on, the
    // condition is false and the base verdict is returned.
    if (Tree->HasNamedGroups() && !Tree->Options->ExplicitCapture) {
      RequestExplicitCaptureRestart();
      return ptvAbort;
    }
    return v;
  }
};

TEST(FlavoredParserRestart, ExplicitCaptureLastsForOneParse) {
  RestartingParser parser;
  auto source = std::make_unique<TKVEditorDataUnicodeString>(u"(a)(?<n>b)");
  TRegexTreeFlavored tree;
  tree.Flavor = rfDotNET20;
  tree.Options = std::make_unique<TRegexOptionsFlavored>();
  // On (a)(?<n>b) the first pass is aborted at the named group. The second pass starts from the
  // beginning with explicit capture, so (a) gets number 0 and n gets number 1.
  parser.Parse(source.get(), 0, source->Size, &tree);
  EXPECT_TRUE(tree.Options->ExplicitCapture);
  EXPECT_EQ(tree.Root->GroupNumber, 0);  // plain groups do not capture
  EXPECT_EQ(tree.Root->Next->GroupNumber, 1);
  // The next parse of the reused tree starts without the switch.
  auto plain = std::make_unique<TKVEditorDataUnicodeString>(u"(a)");
  // The option is still on from the restart when this call begins, so the parser has to take back
  // its own switch before it numbers groups. Only then does (a) get number 1.
  parser.Parse(plain.get(), 0, plain->Size, &tree);
  EXPECT_FALSE(tree.Options->ExplicitCapture);
  EXPECT_EQ(tree.Root->GroupNumber, 1);
  // An owner that set the option itself keeps it.
  tree.Options->ExplicitCapture = true;
  // Parses twice, because a parser that mistook the owner's setting for its own might remove it
  // only at the start of the following parse.
  parser.Parse(plain.get(), 0, plain->Size, &tree);
  parser.Parse(plain.get(), 0, plain->Size, &tree);
  EXPECT_TRUE(tree.Options->ExplicitCapture);
  EXPECT_EQ(tree.Root->GroupNumber, 0);
}

// --- Golden trees ---

TEST(FlavoredParserGolden, TreesPerFlavorFamily) {
  // Each line: a flavor identifier, strict or helpful, a regex (C escapes
  // for tab, newline and backslash are not used) and its serialized tree.
  // VTQ_UPDATE_GOLDEN=1 rewrites the file from the lists below (review the
  // difference before committing it).
  const int families[] = {
      rfKavrel5, rfDotNET20, rfDotNETECMA20, rfJava7, rfPerl518, rfPCRE834, rfPCRE1010, rfPHPpreg5609,
      rfDelphiXE7, rfR3013, rfJavaScriptChrome, rfXRegExp3Firefox, rfPython27, rfRuby19, rfTcl86, rfPostgres,
      rfPOSIXBRE, rfPOSIXERE, rfGNUBRE, rfGNUERE, rfOracle10gR2, rfXML, rfXPath, rfStdReEcmaAnsiVC2015,
      rfStdReBREAnsiVC2015, rfStdReAwkAnsiVC2015};
  // The rows of the golden file follow the order of these lists, so inserting or moving a pattern
  // shifts rows in the file and requires rewriting it.
  const std::vector<const char16_t*> regexes = {
      u"a(?i)b*c",
      u"(?s)^a.b$",
      u"[a-z\\d-][^]x]",
      u"\\x41\\x{263A}\\101\\0\\cA\\ca\\c1",
      u"a{2,3}?b+*c\\+d\\?",
      u"\\(a\\)|\\|b",
      u"[[:alpha:]a&&[b-c]-[d]]",
      u"\\Qa*\\E\\Ub\\Lc\\E",
      u"\\A\\B\\b\\G\\Z\\z\\h\\v\\N\\X\\q",
      u"[\\A\\b\\h\\N\\D\\Q]\\E]",
      u"(?<n>a)(?<n>b)\\x",
      u"*a|{1}",
      u"(?<=a+)(?=b)*[z-a]",
  };
  // Syntax that is characteristic of one family, read by the others too.
  const std::vector<const char16_t*> characteristic = {
      u"(?I)x(?<n>a)|(?<n>b)[a-z-[aeiou]]",
      u"[a-z&&[^aeiou]][&&a][a&&&&b]",
      u"(?x)[a b#c\n]d # e",
      u"(?^i)a\\Ua\\ub\\E\\Qc\\",
      u"\\o{101}\\x{41}\\x263\\u00e9\\U0041",
      u"(?P<n>a)(?i)\\x{41}",
      u"\\h+[a-[b]]\\Ga**?",
      u"(?b)a\\(b\\)*\\{2\\}",
      u"\\m\\M\\y\\Y\\B\\<a\\>",
      u"\\(a\\)\\1*^b\\+c\\?",
      u"\\i\\c*\\I\\C[\\i-z]",
      u"[\\t\\b\\d]\\b\\v",
  };
  std::ostringstream actual;
  actual << "# flavor\tmode\tregex\tserialized tree (tests/regex/regex_parser_test_util.h)\n";
  // One parser serves the whole table, so state left by one row would also show up as a difference
  // in the row after it.
  TRegexParserFlavored parser(false);
  // The nesting fixes the order of the rows: flavor, then the two lists, then the pattern, then
  // strict before helpful.
  for (int f : families)
    for (const auto* list : {&regexes, &characteristic})
      for (const char16_t* regex : *list)
        for (bool helpful : {kStrict, kHelpful})
          actual << Utf16ToUtf8(RegexFlavorID(f)) << "\t" << (helpful ? "helpful" : "strict") << "\t"
                 << Utf16ToUtf8(regex) << "\t" << ParseFlavored(parser, f, regex, helpful).Serialized() << "\n";
  test::ExpectGoldenFile(std::string(VTQ_SOURCE_DIR) + "/tests/flavors/data/flavored_golden.tsv", actual.str());
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

// Tokens cover the parsed text without gaps or overlaps, children within
// their parents; empty when the tree holds.
std::string CoverageFault(const TRegexTree& tree, int32_t size) {
  std::vector<bool> covered(size_t(size / 2), false);
  std::string fault;
  int32_t limit = size;
  TRegexTree::AnyToken(tree.Root.get(), [&](const TRegexTreeToken* t) {
    // Text from a too-long token onwards need not be covered, so the gap check at the end stops
    // where the first such token starts.
    if (t->TokenType == rttTooLong) limit = std::min(limit, t->StartPos);
    // This check has to come first, because the loop in the last branch uses the positions as
    // indexes into covered and a bad extent would write outside it.
    if (t->StartPos > t->EndPos || t->StartPos < 0 || t->EndPos > size)
      fault = "bad extent at " + std::to_string(t->StartPos / 2);
    else if (t->Parent && (t->StartPos < t->Parent->StartPos || t->EndPos > t->Parent->EndPos))
      fault = "child outside its parent at " + std::to_string(t->StartPos / 2);
    else if (t->Next && t->Next->StartPos < t->EndPos)
      fault = "siblings overlap at " + std::to_string(t->Next->StartPos / 2);
    else
      for (int32_t p = t->StartPos; p < t->EndPos; p += 2) covered[size_t(p / 2)] = true;
    return !fault.empty();
  });
  for (int32_t p = 0; fault.empty() && p < limit; p += 2)
    if (!covered[size_t(p / 2)]) fault = "gap at " + std::to_string(p / 2);
  return fault;
}

TEST(FlavoredParserProperties, EveryFlavorParsesAFuzzCorpusSafely) {
  // Most pieces are halves of a construct, such as an opening without its end. Joined at random
  // they give mainly broken patterns, which is where positions and nesting are most likely to go
  // wrong.
  static const char16_t* const pieces[] = {
      u"(", u")", u"[", u"]", u"{", u"}", u"|", u"?", u"*", u"+", u".", u"^", u"$", u"\\", u"-", u":", u"&&",
      u"-[", u"[:", u":]", u"(?", u"(?i", u"(?<n>", u"(?<=", u"\\Q", u"\\E", u"\\U", u"\\L", u"\\u", u"\\x",
      u"\\x{", u"\\o{", u"\\c", u"\\0", u"\\1", u"\\12", u"\\B", u"\\k<", u"a", u"z", u"2", u"#", u" ", u"\n",
      u"\\(", u"\\)", u"\\|", u"\\+", u"\\?", u"\\A", u"\\N", u"\\X", u"\\h", u"\\D", u"\u00e9"};
  // The seed is a constant, so each run builds the same patterns and a failure can be repeated.
  // Changing the piece list or the number of calls to next changes the patterns that follow.
  uint64_t state = 0x2545F4914F6CDD1Dull;
  auto next = [&state]() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // Takes the upper bits, since the low bits of such a generator repeat after short periods and
    // would make the choice by remainder regular.
    return uint32_t(state >> 33);
  };
  TRegexParserFlavored parser(false);
  int faults = 0;
  for (int i = 0; i < 120; ++i) {
    std::u16string regex;
    // Gives 0 to 15 pieces, so the empty pattern can occur as well.
    const uint32_t len = next() % 16;
    for (uint32_t j = 0; j < len; ++j) regex += pieces[next() % (sizeof(pieces) / sizeof(pieces[0]))];
    for (int f = 0; f < kRegexFlavorCount; ++f) {
      // Neighbouring flavors read a pattern in different modes, and a flavor changes its mode from
      // one pattern to the next. This covers both modes at half the cost of running both each
      // time.
      const bool helpful = (f + i) % 2 == 1;
      auto r = ParseFlavored(parser, f, regex, helpful, [i](auto& o) {
        // The periods 3 and 5 combine the two options: pattern 0 has both, 3 only free-spacing, 5
        // only string syntax and 1 neither.
        o.FreeSpacing = i % 3 == 0;
        o.StringSyntax = i % 5 == 0;
      });
      const std::string fault = CoverageFault(*r.Tree, r.Source->Size);
      // The counter rises only when there is a fault, and it goes on rising after ten. The output
      // stays short while the final check still gives the full number.
      if (!fault.empty() && ++faults <= 10)
        ADD_FAILURE() << fault << " in flavor " << f << ": " << Utf16ToUtf8(regex) << "\n  " << r.Serialized();
    }
  }
  EXPECT_EQ(faults, 0);
}

// Characters the grammar can only take as literals skip the grammar's
// search: every flavor's literal rules (a literal brace or bracket that the
// flavor rejects, free-spacing, string syntax) give the same trees.
TEST(FlavoredParserProperties, PlainStepsGiveTheGrammarsTrees) {
  // The pieces mix plain runs such as ab and 29 with characters whose role depends on the flavor
  // or mode, such as a lone brace, the # and whitespace. The shortcut has to decide there whether
  // it may apply.
  static const char16_t* const pieces[] = {u"(", u")", u"[", u"]", u"{", u"}", u"|", u"*", u"\\", u"-", u"^",
                                           u"(?i", u"(?<n>", u"\\Q", u"\\E", u"\\x41", u"{2}", u"{2,x",
                                           u"ab", u"z", u"29", u"#", u" ", u"\n", u"%", u"_", u"\u00e9"};
  uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&state]() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return uint32_t(state >> 33);
  };
  TRegexParserFlavored parser(false);
  int faults = 0;
  for (int i = 0; i < 60; ++i) {
    std::u16string regex;
    const uint32_t len = next() % 16;
    for (uint32_t j = 0; j < len; ++j) regex += pieces[next() % (sizeof(pieces) / sizeof(pieces[0]))];
    for (int f = 0; f < kRegexFlavorCount; ++f) {
      std::string trees[2];
      for (bool plain : {false, true}) {
        // With false the grammar reads each character itself and gives the reference tree in
        // trees[0]; with true the shortcut gives trees[1]. The same parser runs both, so the
        // option must be set before each parse.
        parser.PlainStepsAllowed = plain;
        trees[plain] = ParseFlavored(parser, f, regex, (f + i) % 2 == 1, [i](auto& o) {
                         o.FreeSpacing = i % 3 == 0;
                         o.StringSyntax = i % 5 == 0;
                       }).Serialized();
      }
      if (trees[0] != trees[1] && ++faults <= 10)
        ADD_FAILURE() << "flavor " << f << ": " << Utf16ToUtf8(regex) << "\n  " << trees[0] << "\n  " << trees[1];
    }
  }
  EXPECT_EQ(faults, 0);
}

// A named group's opening with an ASCII name, a POSIX class of ASCII
// letters, a '#' outside free-spacing and spaces after a quantifier are read
// without the grammar's search: every flavor (with or without named groups, POSIX classes or
// comments, with one form or another) gives the grammar's trees.
TEST(FlavoredParserProperties, StepsReadWithoutTheGrammarGiveItsTrees) {
  // Besides the forms the shortcuts read, the list holds near misses that must fall back to the
  // grammar: empty names, a name with a non-ASCII letter, an unknown POSIX class and one without
  // its end. Comments end in \n, \r or U+2028, since line ends may differ between flavors.
  static const char16_t* const regexes[] = {
      u"(?<year>\\d{4})-(?<mon>\\d\\d)", u"(?'q'a)(?P<p>b)(?P=p)", u"(?<n>a)(?<n>b)\\k<n>",
      u"(?<1a>b)(?<_>c)(?<n\u00e9>d)",    u"(?|(?<a>x)|(?<a>y))",     u"(?<a-b>x)(?'a-b'y)",
      u"(?<>a)(?''b)(?P<>c)",             u"(?P<n>a)(?P>n)",          u"(?x) (?<n> a ) \\k<n>",
      u"[[:alpha:][:Digit:]]",            u"[[:foo:]x[:alpha]",       u"[^[:space:]-[:punct:]]",
      u"a#b\n#c",                         u"(?x)a#b\nc",              u"[#](?x)[#]#",
      u"(?x)a#b\rc\nd#e\u2028f\n#",      u"(?x)#\n# a\t\n#",
      // Spaces and tabs after a quantifier (white space under free-spacing).
      u"a+  b{2} \tc*\t?d{2,}\t\t+e? ",   u"(?x)a+ b{,3}\tc\u00e9* \u00e9"};
  TRegexParserFlavored parser(false);
  int faults = 0;
  for (const char16_t* regex : regexes) {
    for (int f = 0; f < kRegexFlavorCount; ++f) {
      // Some patterns also turn free-spacing on with (?x) partway through. The shortcut must
      // therefore follow the mode in effect at its position, not just the option the parse began
      // with.
      for (const bool freeSpacing : {false, true}) {
        std::string trees[2];
        for (bool plain : {false, true}) {
          parser.PlainStepsAllowed = plain;
          // Only strict mode is compared here; the mode alternates in the random test above.
          trees[plain] = ParseFlavored(parser, f, regex, false, [freeSpacing](auto& o) {
                           o.FreeSpacing = freeSpacing;
                         }).Serialized();
        }
        if (trees[0] != trees[1] && ++faults <= 10)
          ADD_FAILURE() << "flavor " << f << ": " << Utf16ToUtf8(regex) << "\n  " << trees[0] << "\n  " << trees[1];
      }
    }
  }
  EXPECT_EQ(faults, 0);
}

}  // namespace
}  // namespace vtq
