/*
 * Parses short regexes under one flavor, or under every flavor that passes a capability filter,
 * and asks the resulting tree what holds at a token: dot-all, multi-line and case modes,
 * repetition, backtracking and whether an option may still change. Tests reach tokens by walking
 * Root, Next and FirstChild, so they depend on the exact token order, in which a leading modifier
 * is itself the first token. Expected values in the sweeps come from the flavor lookup tables, and
 * counters check that the filters let some flavors through.
 */
#include <gtest/gtest.h>

#include <string>

#include "flavored_parser_test_util.h"
#include "flavors/flavor_lookups.h"
#include "text/case_folding.h"

namespace vtq {
namespace {

using testing::FlavoredParse;
using testing::ParseFlavored;
using testing::FirstFlavor;

class FlavoredTree : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so parser state is shared between the Parse
  // calls of one test but not between tests.
  TRegexParserFlavored parser{false};
  // The setter switches options on from outside the regex, which lets a test compare them with
  // modifiers written inside it.
  FlavoredParse Parse(int flavor, const std::u16string& regex, const testing::OptionSetter& set = {}) {
    return ParseFlavored(parser, flavor, regex, false, set);
  }
};

TEST_F(FlavoredTree, DotAllIsTheNegationOfMultiLineWhereTheFlavorSaysSo) {
  const int f = FirstFlavor({{0, 12}}, {});
  ASSERT_GE(f, 0);
  for (bool multiLine : {false, true}) {
    auto r = Parse(f, u"a.^b$", [multiLine](auto& o) { o.MultiLine = multiLine; });
    // Inequality at each token means exactly one of the two modes holds there, whichever value
    // MultiLine was given.
    TRegexTree::ForEachToken(r.Tree->Root.get(), [&](TRegexTreeToken* t) {
      EXPECT_NE(r.Tree->DotAllAt(t), r.Tree->MultiLineAt(t)) << f;
    });
  }
}

TEST_F(FlavoredTree, LeadingModeLetters) {
  // Tcl reads its mode letters only at the very start of the regex.
  auto r = Parse(rfTcl86, u"(?s)a.b");
  EXPECT_TRUE(r.Tree->DotAllAt(r.Tree->FirstToken()->Next.get()));
  // The option turns dot-all on from outside and the leading letters turn it off again, so the
  // regex wins over the option.
  auto off = Parse(rfTcl86, u"(?p)a.b", [](auto& o) { o.DotAll = true; });
  EXPECT_FALSE(off.Tree->DotAllAt(off.Tree->Root->Next.get()));
  // With no token to ask about, the answer still includes the leading mode letters.
  EXPECT_TRUE(Parse(rfTcl86, u"(?w)^a").Tree->MultiLineAt(nullptr));
  EXPECT_FALSE(Parse(rfTcl86, u"a.b").Tree->DotAllAt(nullptr));
}

TEST_F(FlavoredTree, CaseModes) {
  // Case mode 1 or 2 by the flavor's folding, 1 refined to the case classes
  // of the engines that fold so (Perl, PCRE with its case sets, Ruby 1.9 on,
  // Python 3.5, Java, Chrome); classes of flavors without {4,1} stay
  // case-sensitive.
  const auto closure = [](int f) -> uint8_t {
    // The range tests rely on the enum keeping the versions of one engine together and in order; a
    // flavor inserted inside a range is expected to fold like its neighbors.
    if ((f >= rfPerl508 && f <= rfPerl522) || f == rfPCRE834 || f == rfPCRE836 || f == rfPCRE1010 ||
        f == rfPCRE1020 || (f >= rfRuby19 && f <= rfRuby22))
      return cmFoldSimple;
    if (f == rfPython35 || (f >= rfJava4 && f <= rfJava8)) return cmFoldLowerUpper;
    if (f == rfJavaScriptChrome || f == rfHTML5Chrome) return cmFoldUpper;
    return cmUnicode;
  };
  int modes[3] = {};  // closures count as 0
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    if (!RegexFlavorHas(f, 6, 165) || RegexFlavorHas(f, 6, 166) || !RegexFlavorHas(f, 6, 158)) continue;
    auto r = Parse(f, u"(?i)a[b]");
    // The root is the modifier, so the literal a is the token after it.
    const TRegexTreeToken* a = r.Tree->Root->Next.get();
    ASSERT_NE(a, nullptr) << f;
    const uint8_t mode = r.Tree->CaseInsensitiveAt(a);
    EXPECT_EQ(mode, RegexFlavorHas(f, 1, 12) ? closure(f) : uint8_t(cmAscii)) << f;
    // Closure modes and values above 2 go to slot 0, which keeps the index inside the
    // three-element array.
    ++modes[IsClosureCaseMode(mode) ? 0 : mode > 2 ? 0 : mode];
    // The class follows the literal, and its first child is the b inside the brackets.
    const TRegexTreeToken* item = a->Next ? a->Next->FirstChild.get() : nullptr;
    if (item && !RegexFlavorHas(f, 4, 1)) {
      EXPECT_EQ(r.Tree->CaseInsensitiveAt(item), 0) << f;
    }
  }
  EXPECT_GT(modes[0], 0);
  EXPECT_GT(modes[1], 0);
  EXPECT_GT(modes[2], 0);
  TRegexTreeReplaceFlavored replace;
  for (int rf = 0; rf < kRegexReplaceFlavorCount; ++rf) {
    replace.ReplaceFlavor = TRegexReplaceFlavor(rf);
    EXPECT_EQ(replace.CaseInsensitiveAt(nullptr), ReplaceFlavorHas(rf, 122) ? 1 : 2);
  }
}

TEST_F(FlavoredTree, IgnoredQuantifierDoesNotRepeat) {
  // The star becomes a token of its own but is marked as ignored, so the lookahead before it still
  // counts as matched exactly once.
  auto r = Parse(rfRuby18, u"(?=a)*");
  const TRegexTreeToken* look = r.Tree->Root.get();
  ASSERT_EQ(look->Next->ReasonAspect, (TRegexAspect{3, 36})) << r.Serialized();
  EXPECT_FALSE(look->IsOptional());
  EXPECT_FALSE(look->CanRepeat());
  auto counted = Parse(rfPerl518, u"a*");
  EXPECT_TRUE(counted.Tree->Root->IsOptional());
  EXPECT_TRUE(counted.Tree->Root->CanRepeat());
  EXPECT_TRUE(counted.Tree->Root->IsVariableRepeat());
}

TEST_F(FlavoredTree, QuantifierPassesOverModeModifiers) {
  // The tokens are a, the modifier and the plus, so the quantifier of a is two steps on.
  auto r = Parse(rfPython27, u"a(?i)+");
  EXPECT_EQ(r.Tree->Root->Quantifier(), r.Tree->Root->Next->Next.get());
}

TEST_F(FlavoredTree, CaseCategoriesWidened) {
  int widenedFlavors = 0;
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    if (!RegexFlavorHas(f, 7, 3) || !RegexFlavorHas(f, 1, 12)) continue;
    for (bool caseless : {false, true}) {
      auto r = Parse(f, u"\\p{Lu}", [caseless](auto& o) { o.CaseInsensitive = caseless; });
      const TRegexTreeToken* p = r.Tree->Root.get();
      // Flavors that don't parse the escape to the single bit 1 are skipped, since the expected
      // values below start from that bit.
      if (p->Categories != 1) continue;
      const TUnicodeCategorySet widened = p->UnicodeCategories(*r.Tree, false);
      // Widening needs both the caseless option and the flavor's capability; the set then grows
      // from 1 to 7, that is bits 1, 2 and 4.
      const bool expectWide = caseless && RegexFlavorHas(f, 7, 58);
      EXPECT_EQ(widened, expectWide ? TUnicodeCategorySet(7) : TUnicodeCategorySet(1)) << f;
      widenedFlavors += expectWide;
    }
  }
  EXPECT_GT(widenedFlavors, 0);
}

TEST_F(FlavoredTree, LooksBeforeMatchStart) {
  const int f = rfPerl518;
  ASSERT_FALSE(RegexFlavorHas(f, 5, 35));
  EXPECT_TRUE(Parse(f, u"\\bfoo").Tree->LooksBeforeMatchStart());
  EXPECT_TRUE(Parse(f, u"(?<=a)b").Tree->LooksBeforeMatchStart());
  // The optional x can match nothing, which leaves the word boundary at the match start, looking
  // at the character before it.
  EXPECT_TRUE(Parse(f, u"(?:x?\\b)y").Tree->LooksBeforeMatchStart());
  // Here a is always consumed first, so the boundary looks back only at a character inside the
  // match.
  EXPECT_FALSE(Parse(f, u"a\\b").Tree->LooksBeforeMatchStart());
  EXPECT_FALSE(Parse(f, u"^a").Tree->LooksBeforeMatchStart());
  // In multi-line mode the caret has to see whether a line break precedes it; without that mode it
  // doesn't look back.
  EXPECT_TRUE(Parse(f, u"^a", [](auto& o) { o.MultiLine = true; }).Tree->LooksBeforeMatchStart());
}

TEST_F(FlavoredTree, BacktrackingCalls) {
  const int f = rfPerl518;
  EXPECT_TRUE(Parse(f, u"a|b").Tree->HasBacktrackingCall(Parse(f, u"a|b").Tree->FirstToken()));
  // An atomic group gives up its remaining alternatives once it has matched, and the possessive
  // quantifier below does the same for its group.
  auto atomic = Parse(f, u"(?>a|b)c");
  EXPECT_FALSE(atomic.Tree->HasBacktrackingCall(atomic.Tree->FirstToken()));
  auto possessive = Parse(f, u"(a|b)++");
  EXPECT_FALSE(possessive.Tree->HasBacktrackingCall(possessive.Tree->FirstToken()));
  auto lazy = Parse(f, u"a*?");
  EXPECT_TRUE(lazy.Tree->HasBacktrackingCall(lazy.Tree->FirstToken()));
}

TEST_F(FlavoredTree, CanSetOptions) {
  // A modifier at the token decides; without one the option may change
  // only where the flavor lets it and nothing in the regex depends on it.
  auto fixed = Parse(rfPerl518, u"(?s)a.b");
  const TRegexTreeToken* dot = fixed.Tree->Root->Next->Next.get();
  // The modifier has already fixed dot-all to true here, so only that value can be set.
  EXPECT_TRUE(fixed.Tree->CanSetDotAllAt(dot, true));
  EXPECT_FALSE(fixed.Tree->CanSetDotAllAt(dot, false));
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    if (RegexFlavorHas(f, 0, 12)) continue;
    auto withDot = Parse(f, u"a.b");
    auto noDot = Parse(f, u"ab");
    const TRegexTreeToken* t = withDot.Tree->Root.get();
    EXPECT_TRUE(withDot.Tree->CanSetDotAllAt(t, false)) << f;  // the option's value
    // Without a dot nothing in the regex depends on the option, so the flavor's capability alone
    // decides.
    EXPECT_EQ(noDot.Tree->CanSetDotAllAt(noDot.Tree->Root.get(), true), RegexFlavorHas(f, 0, 6)) << f;
    // Turning dot-all on would change what the dot matches, so it is refused even when asked at
    // the literal a.
    if (!RegexFlavorHas(f, 6, 167) && !RegexFlavorHas(f, 6, 168) && !RegexFlavorHas(f, 6, 170)) {
      EXPECT_FALSE(withDot.Tree->CanSetDotAllAt(t, true)) << f;
    }
  }
}

TEST_F(FlavoredTree, GroupsInsideLookaroundAndRepeatedAlternation) {
  const int f = FirstFlavor({{6, 76}}, {});
  ASSERT_GE(f, 0);
  auto r = Parse(f, u"(?=(a))(b)");
  uint8_t index = 0;
  EXPECT_TRUE(TRegexTreeTokenFlavored::LookaroundGroupAspect(r.Tree->Root->FirstChild.get(), TRegexFlavor(f), index));
  EXPECT_EQ(index, 76);
  // The second group follows the lookahead as a sibling and isn't inside it.
  EXPECT_FALSE(TRegexTreeTokenFlavored::LookaroundGroupAspect(r.Tree->Root->Next.get(), TRegexFlavor(f), index));
  auto alt = Parse(rfPerl518, u"(?:a|(b))+(?:c|(d))");
  const TRegexTreeToken* b = alt.Find(6, 0);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(TRegexTreeTokenFlavored::IsInRepeatedAlternation(b->FirstChild.get()));
  // The path runs from the first group over its plus to the second group, then past c and the bar
  // to the group around d. That outer group has no quantifier, so its alternation isn't repeated.
  const TRegexTreeToken* d = alt.Tree->Root->Next->Next->FirstChild->Next->Next.get();
  ASSERT_NE(d, nullptr) << alt.Serialized();
  EXPECT_FALSE(TRegexTreeTokenFlavored::IsInRepeatedAlternation(d->FirstChild.get()));
}

TEST_F(FlavoredTree, DotsAndAnchorsThatDependOnOptions) {
  // A modifier that applies to the whole regex fixes the option everywhere.
  auto global = Parse(rfPython27, u"a.b(?s)");
  // HasDot counts only dots whose meaning is still open to the option, so a regex with a dot can
  // give false.
  EXPECT_FALSE(global.Tree->HasDot()) << global.Serialized();
  EXPECT_TRUE(Parse(rfPython27, u"a.b").Tree->HasDot());
  EXPECT_FALSE(Parse(rfPython27, u"ab").Tree->HasDot());
  EXPECT_TRUE(Parse(rfPython27, u"^a").Tree->HasLineAnchors());
  EXPECT_FALSE(Parse(rfPython27, u"^a(?m)").Tree->HasLineAnchors());
  // Elsewhere a modifier fixes it from where it stands.
  EXPECT_FALSE(Parse(rfPerl518, u"(?s)a.b").Tree->HasDot());
  // The modifier comes after the dot and doesn't reach back to it.
  EXPECT_TRUE(Parse(rfPerl518, u"a.b(?s)").Tree->HasDot());
  EXPECT_FALSE(Parse(rfPerl518, u"(?m)^a").Tree->HasLineAnchors());
  EXPECT_FALSE(Parse(rfPerl518, u"").Tree->HasDot());
}

TEST_F(FlavoredTree, ClearResetsLongestMatch) {
  TRegexTreeFlavored tree;
  tree.LongestMatch = true;
  tree.Clear();
  EXPECT_FALSE(tree.LongestMatch);
  EXPECT_NE(dynamic_cast<TRegexTreeTokenFlavored*>(tree.NewRootToken()), nullptr);
}

TEST(FlavoredTreeLineBreaks, MultiLineBreakChars) {
  EXPECT_EQ(LineBreakSetChars(TRegexTreeFlavored::MultiLineBreakChars(romlbLF)), u"\n");
  EXPECT_EQ(LineBreakSetChars(TRegexTreeFlavored::MultiLineBreakChars(romlbCR)), u"\r");
  EXPECT_EQ(LineBreakSetChars(TRegexTreeFlavored::MultiLineBreakChars(romlbUnicode)),
            u"\n\v\f\r\u0085\u2028\u2029");
  // The characters are listed in ascending code order, so the line feed comes before the carriage
  // return even for CRLF.
  EXPECT_EQ(LineBreakSetChars(TRegexTreeFlavored::MultiLineBreakChars(romlbCRLF)), u"\n\r");
  EXPECT_EQ(LineBreakSetChars(TRegexTreeFlavored::MultiLineBreakChars(romlbDefault)), u"\n\r");
}

}  // namespace
}  // namespace vtq
