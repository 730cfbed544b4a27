// The optimizer's rewrites on the token graph, pass by pass, and results of
// patterns whose plain rewrite would change what they match.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "matcher_builder.h"
#include "pattern/pattern_dump.h"
#include "pattern/pattern_optimizer.h"

namespace vtq {
namespace {

using namespace mtest;

// Running one pass by itself pins what that pass does to the graph, with no other pass rewriting
// the tokens before or after it.
TPatternOptimizerPasses Only(TPatternOptimizerPass pass) { return TPatternOptimizerPasses{pass}; }

TPatternToken* Digits() { return TPatternToken::CreateCharClass(CharSetDigit(), false); }
TPatternToken* Word() { return TPatternToken::CreateCharClass(CharSetWord(), false); }

// ---------------------------------------------------------------- merging

TEST(OptimizerMerge, EqualAlternativesLeaveOne) {
  TPattern p;
  p.Start = Alt({Ch(u'a'), Ch(u'a'), Ch(u'a')});
  OptimizePattern(p, Only(popMergeAlternatives));
  ASSERT_NE(p.Start, nullptr);
  EXPECT_EQ(p.Start->Ch, u'a');
  EXPECT_EQ(p.Start->Alternative, nullptr);
  // All three alternatives end at the same place, so nothing is left to branch on and no empty
  // branch is added, unlike a|ab below.
  EXPECT_EQ(p.Start->Next, nullptr);
}

// A list with more first characters than the short index holds (a word
// list) merges as a short one does, also the members that come after the
// index changed its form, and one list after another.
TEST(OptimizerMerge, ManyFirstCharactersMergeAsFewDo) {
  const std::u16string letters = u"abcdefghijklmnopqrs";
  std::string expected = "a(1|2|3)";
  // The letters b to r have one word each and print as b1 to r1. Only a and s occur again, after
  // all nineteen first letters have been seen: a1, a2 and a3 become a(1|2|3), and s1 and s2 become
  // s(1|2).
  for (char16_t c : letters.substr(1, letters.size() - 2)) expected += "|" + std::string(1, char(c)) + "1";
  expected += "|s(1|2)";
  for (int run = 0; run < 2; ++run) {
    std::vector<TPatternToken*> words;
    for (char16_t c : letters) words.push_back(Seq({Ch(c), Ch(u'1')}));
    for (const char16_t* w : {u"a2", u"s2", u"a3"}) words.push_back(Seq({Ch(w[0]), Ch(w[1])}));
    TPattern p;
    p.Start = test::Alternatives(words);
    OptimizePattern(p, Only(popMergeAlternatives));
    EXPECT_EQ(DumpTokens(p.Start), expected) << run;
  }
}

TEST(OptimizerMerge, SharedFirstTokenBranchesInTheOrderOfTheContinuations) {
  // ab|xz|ac -> a(b|c)|xz: x can never match where a does, so ac moves up.
  TPattern p;
  p.Start = Alt({Seq({Ch(u'a'), Ch(u'b')}), Seq({Ch(u'x'), Ch(u'z')}), Seq({Ch(u'a'), Ch(u'c')})});
  TPatternToken* head = p.Start;
  OptimizePattern(p, Only(popMergeAlternatives));
  // The first alternative's own token object becomes the shared head, so a pointer to it taken
  // before the pass still holds.
  ASSERT_EQ(p.Start, head);
  ASSERT_NE(head->Next, nullptr);
  // Alternatives are tried from left to right and ab stood before ac, so b must stay ahead of c.
  EXPECT_EQ(head->Next->Ch, u'b');
  ASSERT_NE(head->Next->Alternative, nullptr);
  EXPECT_EQ(head->Next->Alternative->Ch, u'c');
  ASSERT_NE(head->Alternative, nullptr);
  EXPECT_EQ(head->Alternative->Ch, u'x');
  EXPECT_EQ(head->Alternative->Alternative, nullptr);
}

TEST(OptimizerMerge, AlternativeEndingEarlierGetsAnEmptyBranch) {
  // a|ab -> a(|b), the empty branch first.
  TPattern p;
  p.Start = Alt({Ch(u'a'), Seq({Ch(u'a'), Ch(u'b')})});
  OptimizePattern(p, Only(popMergeAlternatives));
  ASSERT_NE(p.Start->Next, nullptr);
  // On "ab" the unmerged list is content with the single a. The branch that stops must therefore
  // be tried before b; in the other order the match would grow to two characters.
  EXPECT_TRUE(p.Start->Next->IsEmpty);
  ASSERT_NE(p.Start->Next->Alternative, nullptr);
  EXPECT_EQ(p.Start->Next->Alternative->Ch, u'b');
  EXPECT_EQ(p.Start->Alternative, nullptr);
}

TEST(OptimizerMerge, RepetitionsThatBacktrackAreNotFactored) {
  // a*ab|a* on "aab": factoring would try the empty branch after a*=2 first.
  auto build = [] { return Alt({Seq({Rep(Ch(u'a'), 0, kInf), Ch(u'a'), Ch(u'b')}), Rep(Ch(u'a'), 0, kInf)}); };
  Engine e;
  e.Use(build());
  OptimizePattern(e.P(), Only(popMergeAlternatives));
  EXPECT_NE(e.P().Start->Alternative, nullptr);
  // Unfactored, a* takes both a's, gives one back, and ab then matches up to offset 3. A factored
  // a*(ab|) would fail on ab with both a's taken, accept the empty branch at once and end at 2.
  ASSERT_TRUE(e.Find(u"aab"));
  EXPECT_EQ(e.Span(), (std::pair<int, int>{0, 3}));
}

TEST(OptimizerMerge, PrefixTextsAreNotPassedOver) {
  // ab(x)|a|ab(y) on "aby" finds "a" with and without the optimizer.
  for (bool optimize : {false, true}) {
    Engine e;
    TPatternGroup* g1 = e.NewGroup(1);
    TPatternGroup* g2 = e.NewGroup(2);
    // The lone a between the two texts can match wherever they do. Joining the outer two into
    // ab(x|y) would let the third alternative win with the span 0 to 3 before the a is tried.
    e.Use(Alt({Seq({Text(u"ab"), Cap(g1, Ch(u'x'))}), Ch(u'a'), Seq({Text(u"ab"), Cap(g2, Ch(u'y'))})}));
    if (optimize) OptimizePattern(e.P());
    ASSERT_TRUE(e.Find(u"aby")) << optimize;
    EXPECT_EQ(e.Span(), (std::pair<int, int>{0, 1})) << optimize;
  }
}

// ---------------------------------------------------------------- folding

TEST(OptimizerFold, PlainGroupDissolvesAndKeepsItsObject) {
  // a(?:bc)d: the group token becomes the b token, so a still links to it.
  TPattern p;
  TPatternToken* a = Ch(u'a');
  TPatternToken* g = Group(Seq({Ch(u'b'), Ch(u'c')}));
  p.Start = Seq({a, g, Ch(u'd')});
  OptimizePattern(p, Only(popFoldGroups));
  // The group token is overwritten with its first child instead of being replaced. The token
  // before it keeps a valid Next link that way, and the fold needs no search for whoever points at
  // the group.
  ASSERT_EQ(a->Next, g);
  EXPECT_EQ(g->Kind, tkChar);
  EXPECT_EQ(g->Ch, u'b');
  EXPECT_EQ(g->Child, nullptr);
  ASSERT_NE(g->Next, nullptr);
  EXPECT_EQ(g->Next->Ch, u'c');
  ASSERT_NE(g->Next->Next, nullptr);
  EXPECT_EQ(g->Next->Next->Ch, u'd');
  // The c token has left the group and now stands at the top level, where a token has no parent.
  EXPECT_EQ(g->Next->Parent, nullptr);
}

TEST(OptimizerFold, DissolvedAlternativesShareTheContinuation) {
  // (?:b|c)d: both branches go on with d; only the first owns it.
  TPattern p;
  TPatternToken* g = Group(Alt({Ch(u'b'), Ch(u'c')}));
  TPatternToken* d = Ch(u'd');
  p.Start = Seq({g, d});
  OptimizePattern(p, Only(popFoldGroups));
  EXPECT_EQ(g->Ch, u'b');
  EXPECT_EQ(g->Next, d);
  // Both branches link to the same d token. NextNotOwned marks the second link as borrowed;
  // without it, freeing the graph would reach d by two owning paths and delete it twice.
  EXPECT_FALSE(g->NextNotOwned);
  ASSERT_NE(g->Alternative, nullptr);
  EXPECT_EQ(g->Alternative->Next, d);
  EXPECT_TRUE(g->Alternative->NextNotOwned);
}

// One row gives the count and mode of the group, then those of the token inside it, then the count
// and mode expected on the single token left. Rows that do not fold leave the last four at their
// defaults, since the test returns before reading them.
struct FoldCase {
  const char* name;
  int32_t outerMin, outerMax;
  bool outerLazy, outerAtomic;
  int32_t innerMin, innerMax;
  bool innerLazy, innerPossessive;
  bool folds;
  int32_t min = 0, max = 0;
  bool lazy = false, possessive = false;
};

class OptimizerFoldCounts : public ::testing::TestWithParam<FoldCase> {};

TEST_P(OptimizerFoldCounts, OneTokenGroup) {
  const FoldCase& c = GetParam();
  TPattern p;
  TPatternToken* inner = Rep(Ch(u'a'), c.innerMin, c.innerMax, c.innerLazy, c.innerPossessive);
  TPatternToken* g = Rep(Group(inner), c.outerMin, c.outerMax, c.outerLazy);
  // Atomic is a flag on the group token and not part of its repeat, so it is set separately after
  // the count.
  g->Atomic = c.outerAtomic;
  p.Start = g;
  OptimizePattern(p, Only(popFoldGroups));
  ASSERT_EQ(p.Start, g);
  if (!c.folds) {
    // A group that stays must still hold the very token it was built around, not a copy.
    EXPECT_EQ(g->Child, inner);
    return;
  }
  EXPECT_EQ(g->Child, nullptr);
  EXPECT_EQ(g->Ch, u'a');
  // Folding multiplies the bounds: 2 to 3 times 1 to 2 gives 2 to 6, and 2 to 3 times 0 to 1 gives
  // 0 to 3. An open bound must come out as kInf again and not as an overflowed product, as in 2 to
  // kInf around 1 to 3.
  EXPECT_EQ(g->MinCount, c.min);
  EXPECT_EQ(g->MaxCount, c.max);
  EXPECT_EQ(g->Lazy, c.lazy);
  // In an atomic group the first way of matching is final. A greedy {2,3} therefore becomes
  // possessive, while a lazy one stops at its minimum and becomes a plain {2,2}.
  EXPECT_EQ(g->Possessive, c.possessive);
}

// A fold is right only if one token can reach the same totals in the same order of preference. An
// optional {2,5} must stay: it takes none or two to five, while {0,5} would also accept a single
// a. Greedy around lazy, or the reverse, stays because one token has only one mode; the nested
// cases below trace what would be lost.
INSTANTIATE_TEST_SUITE_P(
    Counts, OptimizerFoldCounts,
    ::testing::Values(
        FoldCase{"TwoThreeAroundOneTwo", 2, 3, false, false, 1, 2, false, false, true, 2, 6, false, false},
        FoldCase{"TwoThreeAroundOptional", 2, 3, false, false, 0, 1, false, false, true, 0, 3, false, false},
        FoldCase{"ThreeAroundTwoStays", 3, 3, false, false, 2, 2, false, false, false},
        FoldCase{"OptionalAroundTwoFiveStays", 0, 1, false, false, 2, 5, false, false, false},
        FoldCase{"AtomicAroundLazy", 1, 1, false, true, 2, 3, true, false, true, 2, 2, false, false},
        FoldCase{"AtomicAroundGreedy", 1, 1, false, true, 2, 3, false, false, true, 2, 3, false, true},
        FoldCase{"UnboundedProductSaturates", 2, kInf, false, false, 1, 3, false, false, true, 2, kInf, false, false},
        FoldCase{"LazyInsideGreedyStays", 2, 3, false, false, 1, 2, true, false, false},
        FoldCase{"GreedyInsideLazyStays", 2, 3, true, false, 1, 2, false, false, false},
        FoldCase{"BothLazyFold", 2, 3, true, false, 1, 2, true, false, true, 2, 6, true, false},
        FoldCase{"PossessiveInsideStays", 2, 3, false, false, 1, 2, false, true, false},
        FoldCase{"UnitGroupTakesLazyInner", 1, 1, false, false, 0, 1, true, false, true, 0, 1, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The nested repetitions whose plain fold would lose the outer mode.
struct NestedCase {
  const char* name;
  // A function and not a finished token, because the optimizer rewrites tokens in place: the plain
  // run and the optimized run each need a graph of their own.
  std::function<TPatternToken*()> build;
  std::u16string subject;
  std::pair<int, int> span;
};

class OptimizerNestedRepeats : public ::testing::TestWithParam<NestedCase> {};

TEST_P(OptimizerNestedRepeats, SameMatchWithAndWithoutOptimizing) {
  const NestedCase& c = GetParam();
  for (bool optimize : {false, true}) {
    Engine e;
    e.Use(c.build());
    if (optimize) OptimizePattern(e.P());
    ASSERT_TRUE(e.Find(c.subject)) << optimize;
    EXPECT_EQ(e.Span(), c.span) << optimize;
  }
}

// LazyInner makes three turns of one a each and ends at 3, where a single token would take either
// two or six. LazyOuter makes two turns of two and ends at 4. PossessiveInner takes 2, 2 and 1,
// then drops its last turn so that the final a can match; folded into a possessive a{2,6} it would
// keep all five and leave nothing for that a.
INSTANTIATE_TEST_SUITE_P(
    Modes, OptimizerNestedRepeats,
    ::testing::Values(
        NestedCase{"LazyInner", [] { return Rep(Group(Rep(Ch(u'a'), 1, 2, true)), 2, 3); }, u"aaaaaa", {0, 3}},
        NestedCase{"LazyOuter", [] { return Rep(Group(Rep(Ch(u'a'), 1, 2)), 2, 3, true); }, u"aaaaaa", {0, 4}},
        NestedCase{"PossessiveInner",
                   [] { return Seq({Rep(Group(Rep(Ch(u'a'), 1, 2, false, true)), 2, 3), Ch(u'a')}); }, u"aaaaa",
                   {0, 5}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OptimizerFold, ReferencedCaptureIsNeverDissolved) {
  Engine e;
  TPatternGroup* g1 = e.NewGroup(1);
  TPatternToken* cap = Cap(g1, Seq({Ch(u'a'), Ch(u'b')}));
  e.Use(Seq({cap, TPatternToken::CreateBackref(g1, 0)}));
  OptimizePattern(e.P());
  // All passes run here, not just folding. The backreference reads the span this capture records,
  // so both the group token and its link with g1 have to survive. In "xabab" the capture takes
  // offsets 1 to 3 and the reference 3 to 5.
  EXPECT_NE(cap->Child, nullptr);
  EXPECT_EQ(g1->Token, cap);
  ASSERT_TRUE(e.Find(u"xabab"));
  EXPECT_EQ(e.Span(), (std::pair<int, int>{1, 5}));
}

// A capture around a lone token folds onto it unless some token calls its
// group, wherever the call stands: the called groups are noted on the fold's
// first need, before or after other groups have folded.
TEST(OptimizerFold, CalledCaptureKeepsItsGroupWhereverTheCallStands) {
  struct Case {
    const char* Name;
    int Call;  // 0 none, 1 after the captures, 2 inside a group before them, 3 of the second group only
    bool FirstFolds, SecondFolds;
  };
  const Case cases[] = {
      {"no call", 0, true, true},
      {"called after", 1, false, true},
      {"called from a group before", 2, false, true},
      {"the other group called", 3, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Engine e;
    TPatternGroup* g1 = e.NewGroup(1);
    TPatternGroup* g2 = e.NewGroup(2);
    TPatternToken* first = Cap(g1, Ch(u'a'));
    TPatternToken* second = Cap(g2, Ch(u'b'));
    // The call is placed on either side of the captures on purpose. In case 2 it also sits inside
    // a plain group, (?:x(?1)), so noting the called groups has to look into nested chains and not
    // only along the top level.
    switch (c.Call) {
      case 1: e.Use(Seq({first, second, TPatternToken::CreateCall(g1, 0)})); break;
      case 2: e.Use(Seq({Group(Seq({Ch(u'x'), TPatternToken::CreateCall(g1, 0)})), first, second})); break;
      case 3: e.Use(Seq({first, second, Ch(u'y'), TPatternToken::CreateCall(g2, 0)})); break;
      default: e.Use(Seq({first, second})); break;
    }
    OptimizePattern(e.P(), Only(popFoldGroups));
    // A null Child means that the group has folded onto its lone character. A call has to enter
    // the group as a unit of its own, so the called group keeps its Child while the other one
    // still folds.
    EXPECT_EQ(first->Child == nullptr, c.FirstFolds);
    EXPECT_EQ(second->Child == nullptr, c.SecondFolds);
    // Folding must not lose the capture: a folded token is a plain character that still records
    // its group.
    EXPECT_EQ(first->CaptureGroup, g1);
    EXPECT_EQ(second->CaptureGroup, g2);
  }
}

// --------------------------------------------------------------- lookbehinds

TPatternToken* LeadingBehind() {
  // Both lengths are 1 because the body is the single character x. Backward is set by hand, as the
  // helper's arguments only give the body and its lengths.
  TPatternToken* b = Behind(Ch(u'x'), 1, 1);
  b->Backward = true;
  return b;
}

TEST(OptimizerLookbehind, LeadingLookbehindMovesToPostMatch) {
  Engine e;
  TPatternToken* b = LeadingBehind();
  TPatternToken* a = Ch(u'a');
  e.Use(Seq({b, a, Ch(u'b')}));
  OptimizePattern(e.P(), Only(popMoveLookbehinds));
  EXPECT_EQ(e.P().Start, a);
  EXPECT_EQ(e.P().PostMatch, b);
  // The lookbehind must be cut off from the chain it led. If it kept its Next link, the a token
  // would hang from both Start and PostMatch.
  EXPECT_EQ(b->Next, nullptr);
  ASSERT_TRUE(e.Find(u"abxab"));
  // The ab at 0 matches the remaining chain but has no x before it, so the moved test must refuse
  // it and let the search go on to the one at 3.
  EXPECT_EQ(e.Span(), (std::pair<int, int>{3, 5}));
}

TEST(OptimizerLookbehind, StaysInLongestMatchMode) {
  TPattern p;
  TPatternToken* b = LeadingBehind();
  p.Start = Seq({b, Ch(u'a')});
  // The switch has to be set before the optimizer runs, because it decides whether the move may be
  // made at all. All passes run here, so none of the others may move the token either.
  p.LongestMatch = true;
  OptimizePattern(p);
  EXPECT_EQ(p.Start, b);
  EXPECT_EQ(p.PostMatch, nullptr);
}

TEST(OptimizerLookbehind, LeadingWordBoundaryBeforeACharacterMoves) {
  TPattern p;
  TPatternToken* w = TPatternToken::CreateWordBoundary(1, nullptr);
  TPatternToken* a = Ch(u'a');
  p.Start = Seq({w, a, Ch(u'b')});
  OptimizePattern(p, Only(popMoveLookbehinds));
  EXPECT_EQ(p.Start, a);
  // A boundary test consumes nothing and depends only on the characters around the match start.
  // Its answer at that point is the same before and after ab has matched, which is what permits
  // the move.
  EXPECT_EQ(p.PostMatch, w);
}

// ------------------------------------------------------ leading characters

TEST(OptimizerJoin, LeadingFixedCharactersOfOneCaseModeBecomeOneText) {
  TPattern p;
  TPatternToken* f = Rep(Ch(u'a'), 3, 3);
  TPatternToken* rest = Ch(u'B', 1);  // another case mode ends the run
  p.Start = Seq({f, Ch(u'b'), Ch(u'c'), rest});
  OptimizePattern(p, Only(popJoinLeadingChars));
  ASSERT_EQ(p.Start, f);
  EXPECT_EQ(f->Kind, tkText);
  EXPECT_EQ(f->Text, u"aaabc");
  // The count of 3 has been written out into the text, aaa followed by b and c, so it must go back
  // to 1. Left at 3, the token would ask for the whole of aaabc three times over.
  EXPECT_EQ(f->MinCount, 1);
  EXPECT_EQ(f->MaxCount, 1);
  EXPECT_EQ(f->Next, rest);
}

// ----------------------------------------------------------------- anchoring

TEST(OptimizerAnchor, LeadingAnyStarAnchors) {
  TPattern p;
  // An unlimited leading repetition that fails from one start has already tried the a at each
  // later position it can reach, so starting again further on brings nothing new.
  p.Start = Seq({Rep(Any(), 0, kInf), Ch(u'a')});
  OptimizePattern(p, Only(popAnchorLeadingAnyStar));
  EXPECT_TRUE(p.Anchored);
  TPattern q;
  // With an upper bound, later starts still matter. In seven x's followed by a, five characters
  // from offset 0 do not reach the a, but five from offset 2 do.
  q.Start = Seq({Rep(Any(), 0, 5), Ch(u'a')});
  OptimizePattern(q, Only(popAnchorLeadingAnyStar));
  EXPECT_FALSE(q.Anchored);
}

// The pattern's own entry runs every pass.
TEST(OptimizerAnchor, PatternOptimizeAllRunsThePasses) {
  TPattern p;
  p.Start = Seq({Rep(Any(), 0, kInf), Ch(u'a')});
  p.OptimizeAll();
  EXPECT_TRUE(p.Anchored);
}

TEST(OptimizerAnchor, EveryAlternativeAtTheSearchStart) {
  TPattern p;
  // Every alternative has to begin with such a test. A single free one could match further on, and
  // anchoring the pattern would lose that match.
  p.Start = Alt({Seq({TPatternToken::CreateAnchor(10), Ch(u'a')}), Seq({TPatternToken::CreateSubjectEdge(true), Ch(u'b')})});
  OptimizePattern(p, Only(popDetectAnchored));
  EXPECT_TRUE(p.Anchored);
  TPattern q;  // an optional test anchors nothing
  // A minimum of 0 lets the test be skipped, and then the a in "xa" has to be found at offset 1.
  q.Start = Seq({Rep(TPatternToken::CreateAnchor(10), 0, 1), Ch(u'a')});
  OptimizePattern(q, Only(popDetectAnchored));
  EXPECT_FALSE(q.Anchored);
}

TEST(OptimizerAnchor, LoneSearchStartTestIsRemovedBeforeAConsumingRest) {
  TPattern p;
  TPatternToken* a = Ch(u'a');
  p.Start = Seq({TPatternToken::CreateAnchor(10), a});
  OptimizePattern(p, Only(popDetectAnchored));
  EXPECT_TRUE(p.Anchored);
  // Anchored already holds the match to the search start, so the test would only repeat it. The
  // pass unlinks it, and Start has to move on to the a token.
  EXPECT_EQ(p.Start, a);
}

// --------------------------------------------------------------- possessive

struct PossessiveCase {
  const char* name;
  std::function<TPatternToken*()> follower;  // nullptr: end of the pattern
  bool possessive;
};

class OptimizerPossessive : public ::testing::TestWithParam<PossessiveCase> {};

TEST_P(OptimizerPossessive, DigitsBeforeFollower) {
  const PossessiveCase& c = GetParam();
  TPattern p;
  TPatternToken* d = Rep(Digits(), 1, kInf);
  // Without a follower the digits are the whole pattern.
  p.Start = c.follower ? Seq({d, c.follower()}) : d;
  OptimizePattern(p, Only(popMakePossessive));
  // Possessive is right only when giving digits back can never help the rest to match, so the pass
  // has to know what the rest can begin with.
  EXPECT_EQ(d->Possessive, c.possessive);
}

// On "12" a following word class needs the 2 back, and so does an optional x before a digit, as
// the x may be skipped. An optional x before y can begin with neither digit. A lookahead for x
// fails after a shorter run too, since a digit comes next. The negative one is the reverse: on
// "12x" it fails after 12 but holds after 1, so the repetition must be able to shrink. At the end
// of the pattern nothing can fail afterwards.
INSTANTIATE_TEST_SUITE_P(
    Followers, OptimizerPossessive,
    ::testing::Values(
        PossessiveCase{"Letter", [] { return Ch(u'x'); }, true},
        PossessiveCase{"WordClass", [] { return Word(); }, false},
        PossessiveCase{"Digit", [] { return Ch(u'5'); }, false},
        PossessiveCase{"OptionalLetterThenDigit", [] { return Seq({Rep(Ch(u'x'), 0, 1), Digits()}); }, false},
        PossessiveCase{"OptionalLetterThenLetter", [] { return Seq({Rep(Ch(u'x'), 0, 1), Ch(u'y')}); }, true},
        PossessiveCase{"LookaheadLetter", [] { return Ahead(Ch(u'x')); }, true},
        PossessiveCase{"NegativeLookahead", [] { return Ahead(Ch(u'x'), true); }, false},
        PossessiveCase{"EndOfPattern", nullptr, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OptimizerPossessive, CalledGroupKeepsItsBacktracking) {
  // (\d+)x, then a call of group 1 followed by a digit: inside the call the
  // repetition must give a digit back.
  Engine e;
  TPatternGroup* g1 = e.NewGroup(1);
  TPatternToken* d = Rep(Digits(), 1, kInf);
  e.Use(Seq({Cap(g1, d), Ch(u'x'), TPatternToken::CreateCall(g1, 0), Ch(u'5')}));
  OptimizePattern(e.P());
  // Seen from the main chain, the digits are followed by x and could be possessive. The call runs
  // the same token with 5 after it, though: on "1x345" it takes 345 and must give the 5 back for
  // the match to end at 5.
  EXPECT_FALSE(d->Possessive);
  ASSERT_TRUE(e.Find(u"1x345"));
  EXPECT_EQ(e.Span(), (std::pair<int, int>{0, 5}));
}

// ---------------------------------------------------------- first characters

TEST(OptimizerFirstChars, AlternativesStartingWithCharactersAndTexts) {
  TPattern p;
  // The text adds only its first character, x. The third alternative adds both c and d, because
  // its c may be left out.
  p.Start = Alt({Text(u"xy"), Ch(u'b'), Seq({Rep(Ch(u'c'), 0, 1), Ch(u'd')})});
  OptimizePattern(p, Only(popBuildFirstChars));
  ASSERT_NE(p.FirstChars, nullptr);
  // When FirstCharsSkip is false the set lists the characters a match may start with. When it is
  // true the set lists those to pass over.
  EXPECT_FALSE(p.FirstCharsSkip);
  for (char16_t c : std::u16string(u"xbcd")) EXPECT_TRUE(p.FirstChars->Contains(c)) << char(c);
  EXPECT_FALSE(p.FirstChars->Contains(u'y'));
  EXPECT_FALSE(p.FirstChars->Contains(u'a'));
}

// The first set the walk takes stands for what it tests, a negated one too,
// whichever alternative brings it and whatever comes after it.
TEST(OptimizerFirstChars, FirstSetTakenKeepsItsNegation) {
  struct Case {
    const char* name;
    TPatternToken* (*make)();
    const char16_t* in;   // may come first
    const char16_t* out;  // may not
  };
  const Case cases[] = {
      {"[^a]|b", [] { return Alt({TPatternToken::CreateChar(u'a', 0, true), Ch(u'b')}); }, u"bxz", u"a"},
      {"b|[^a]", [] { return Alt({Ch(u'b'), TPatternToken::CreateChar(u'a', 0, true)}); }, u"bxz", u"a"},
      {"[^a]|[^b]",
       [] { return Alt({TPatternToken::CreateChar(u'a', 0, true), TPatternToken::CreateChar(u'b', 0, true)}); },
       u"abxz", u""},
      {"[^a]x|a", [] { return Alt({Seq({TPatternToken::CreateChar(u'a', 0, true), Ch(u'x')}), Ch(u'a')}); }, u"axz",
       u""},
      {"c|d", [] { return Alt({Ch(u'c'), Ch(u'd')}); }, u"cd", u"abx"},
  };
  for (const Case& c : cases) {
    TPattern p;
    p.Start = c.make();
    OptimizePattern(p, Only(popBuildFirstChars));
    // No set at all means that any character may start a match. Otherwise membership counts as yes
    // or no depending on FirstCharsSkip, so the cases need not know which form the pass chose.
    // [^a]|[^b] admits every character, and a null set passes for it just as a full one does.
    auto mayStart = [&p](char16_t u) {
      return p.FirstChars == nullptr || p.FirstChars->Contains(u) != p.FirstCharsSkip;
    };
    for (const char16_t* u = c.in; *u; ++u) EXPECT_TRUE(mayStart(*u)) << c.name << " " << char(*u);
    for (const char16_t* u = c.out; *u; ++u) EXPECT_FALSE(mayStart(*u)) << c.name << " " << char(*u);
  }
}

TEST(OptimizerFirstChars, NoSetWithoutAlternationOrWhenAnAlternativeMayBeEmpty) {
  TPattern p;
  p.Start = Seq({Ch(u'a'), Ch(u'b')});
  OptimizePattern(p, Only(popBuildFirstChars));
  EXPECT_EQ(p.FirstChars, nullptr);
  TPattern q;
  // The optional b can match nothing at any position, so no character can be ruled out as a start
  // and a set would skip real matches.
  q.Start = Alt({Ch(u'a'), Rep(Ch(u'b'), 0, 1)});
  OptimizePattern(q, Only(popBuildFirstChars));
  EXPECT_EQ(q.FirstChars, nullptr);
}

// A first token that may be left out: the first-token scan cannot find the
// starts, so the set of what may come first stands in for it, unless some
// path may match nothing at all.
TEST(OptimizerFirstChars, FirstTokenThatMayBeLeftOut) {
  struct Case {
    const char* name;
    TPatternToken* (*make)();
    const char16_t* in;   // nullptr: no set
    const char16_t* out;
  };
  const Case cases[] = {
      {"x?y", [] { return Seq({Rep(Ch(u'x'), 0, 1), Ch(u'y')}); }, u"xy", u"az"},
      {"(?:a)*b", [] { return Seq({Rep(Group(Ch(u'a')), 0, kInf), Ch(u'b')}); }, u"ab", u"cz"},
      {"(?:x?y)z", [] { return Seq({Group(Seq({Rep(Ch(u'x'), 0, 1), Ch(u'y')})), Ch(u'z')}); }, u"xy", u"z"},
      {"x?y?", [] { return Seq({Rep(Ch(u'x'), 0, 1), Rep(Ch(u'y'), 0, 1)}); }, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    TPattern p;
    p.Start = c.make();
    OptimizePattern(p, Only(popBuildFirstChars));
    if (c.in == nullptr) {
      EXPECT_EQ(p.FirstChars, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(p.FirstChars, nullptr) << c.name;
    EXPECT_FALSE(p.FirstCharsSkip) << c.name;
    for (const char16_t* u = c.in; *u; ++u) EXPECT_TRUE(p.FirstChars->Contains(*u)) << c.name << " " << char(*u);
    // In (?:x?y)z the y cannot be left out, so z never comes first and must not be in the set.
    // Letters the pattern does not use check that the set is not simply full.
    for (const char16_t* u = c.out; *u; ++u) EXPECT_FALSE(p.FirstChars->Contains(*u)) << c.name << " " << char(*u);
  }
  // (a|a)*b finds the b after the a's, and the one after other letters.
  Engine e;
  e.Use(Seq({Rep(Group(Alt({Ch(u'a'), Ch(u'a')})), 0, kInf), Ch(u'b')}));
  OptimizePattern(e.P());
  ASSERT_NE(e.P().FirstChars, nullptr);
  ASSERT_TRUE(e.Find(u"xyaab"));
  EXPECT_EQ(e.Span(), (std::pair<int, int>{2, 5}));
  // Here the group runs zero times and the match begins at the b itself. A set holding only the a
  // of the repeated group would pass over it.
  ASSERT_TRUE(e.Find(u"cdb"));
  EXPECT_EQ(e.Span(), (std::pair<int, int>{2, 3}));
}

// What comes first before the walk meets an alternation (past a boundary,
// through tokens that may be left out, many of them too) counts once it
// meets one, and a step that leaves the set useless still ends in no set;
// without an alternation there is no set at all.
TEST(OptimizerFirstChars, WhatComesBeforeTheFirstAlternationCounts) {
  struct Case {
    const char* name;
    TPatternToken* (*make)();
    const char16_t* in;  // nullptr: no set
    const char16_t* out;
  };
  // Both helpers are static so that the lambdas in the table can use them without a capture; a
  // lambda with a capture would not convert to the plain function pointer in Case.
  static const auto boundary = [] { return TPatternToken::CreateWordBoundary(wbBoundary, nullptr); };
  // A boundary, an optional unit of each of units, then last.
  static const auto optionals = [](const char16_t* units, TPatternToken* last) {
    // The eleven units a to k become eleven optional tokens in a row, so with the boundary in
    // front and last behind them the chain has thirteen tokens.
    std::vector<TPatternToken*> tokens{boundary()};
    for (const char16_t* u = units; *u; ++u) tokens.push_back(Rep(Ch(*u), 0, 1));
    tokens.push_back(last);
    return test::Chain(tokens);
  };
  // In the third row [^a] and a together cover every character, so the set could rule nothing out
  // and none is kept, although an alternation follows. The last two rows collect the same kind of
  // optional tokens as the first two but never reach an alternation.
  const Case cases[] = {
      {"\\bx?(?:a|b)", [] { return Seq({boundary(), Rep(Ch(u'x'), 0, 1), Group(Alt({Ch(u'a'), Ch(u'b')}))}); },
       u"xab", u"cy"},
      {"\\ba?b?...k?(?:x|y)",
       [] { return optionals(u"abcdefghijk", Group(Alt({Ch(u'x'), Ch(u'y')}))); },
       u"abcdefghijkxy", u"lz"},
      {"\\b[^a]?a?(?:b|c)",
       [] {
         return Seq({boundary(), Rep(TPatternToken::CreateChar(u'a', 0, true), 0, 1), Rep(Ch(u'a'), 0, 1),
                     Group(Alt({Ch(u'b'), Ch(u'c')}))});
       },
       nullptr, nullptr},
      {"\\bx?y", [] { return Seq({boundary(), Rep(Ch(u'x'), 0, 1), Ch(u'y')}); }, nullptr, nullptr},
      {"\\ba?b?...k?l", [] { return optionals(u"abcdefghijk", Ch(u'l')); }, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    TPattern p;
    p.Start = c.make();
    OptimizePattern(p, Only(popBuildFirstChars));
    if (c.in == nullptr) {
      EXPECT_EQ(p.FirstChars, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(p.FirstChars, nullptr) << c.name;
    EXPECT_FALSE(p.FirstCharsSkip) << c.name;
    for (const char16_t* u = c.in; *u; ++u) EXPECT_TRUE(p.FirstChars->Contains(*u)) << c.name << " " << char(*u);
    for (const char16_t* u = c.out; *u; ++u) EXPECT_FALSE(p.FirstChars->Contains(*u)) << c.name << " " << char(*u);
  }
}

// Alternatives that start with a few characters and with a shared set: the
// first characters hold every unit of each, in every order, and the shared
// sets themselves never change.
TEST(OptimizerFirstChars, SmallSetsBesideSharedSets) {
  struct Case {
    const char* name;
    TPatternToken* (*make)();
    const char16_t* in;
    const char16_t* out;
  };
  // The slash and the colon stand directly below 0 and above 9 in character order, so a digit
  // range that is one too wide on either side shows up in the excluded characters.
  const Case cases[] = {
      {"0|\\d", [] { return Alt({Ch(u'0'), Digits()}); }, u"059", u"x/:"},
      {"\\d|0", [] { return Alt({Digits(), Ch(u'0')}); }, u"059", u"x/:"},
      {"x|\\d", [] { return Alt({Ch(u'x'), Digits()}); }, u"x059", u"y/:"},
      {"0|\\d|x", [] { return Alt({Ch(u'0'), Digits(), Ch(u'x')}); }, u"0x59", u"y/:"},
      {"\\d|x", [] { return Alt({Digits(), Ch(u'x')}); }, u"x059", u"y/"},
      {"a|\\w|-", [] { return Alt({Ch(u'a'), Word(), Ch(u'-')}); }, u"a_-Z9", u" .+"},
      {"5|\\w|\\d", [] { return Alt({Ch(u'5'), Word(), Digits()}); }, u"5a_9", u" -"},
      {"xy|\\d", [] { return Alt({Text(u"xy"), Digits()}); }, u"x09", u"y/"},
  };
  // The counts are taken before any pattern is built. Adding the x of x|\d to the digit set
  // itself, and not to a copy, would change every other pattern that uses the set; the counts
  // compared after each case would show it.
  const int digitCount = CharSetDigit()->MemberCount();
  const int wordCount = CharSetWord()->MemberCount();
  for (const Case& c : cases) {
    TPattern p;
    p.Start = c.make();
    OptimizePattern(p, Only(popBuildFirstChars));
    ASSERT_NE(p.FirstChars, nullptr) << c.name;
    for (const char16_t* u = c.in; *u; ++u) EXPECT_TRUE(p.FirstChars->Contains(*u)) << c.name << " " << char(*u);
    for (const char16_t* u = c.out; *u; ++u) EXPECT_FALSE(p.FirstChars->Contains(*u)) << c.name << " " << char(*u);
    EXPECT_EQ(CharSetDigit()->MemberCount(), digitCount) << c.name;
    EXPECT_EQ(CharSetWord()->MemberCount(), wordCount) << c.name;
  }
}

TEST(OptimizerFirstChars, CaselessSetHoldsEveryUnitThatFoldsOntoTheCharacter) {
  // (?i)k|z: the Kelvin sign folds to k, so it must not be skipped.
  const std::u16string subject = u"\u212A";
  for (bool optimize : {false, true}) {
    Engine e;
    e.Use(Alt({Ch(u'k', 1), Ch(u'z', 1)}));
    if (optimize) {
      OptimizePattern(e.P());
      ASSERT_NE(e.P().FirstChars, nullptr);
      // The pattern names only the small k, so finding the capital shows that the set was built
      // from the folded forms.
      EXPECT_TRUE(e.P().FirstChars->Contains(u'K'));
    }
    EXPECT_TRUE(e.Find(subject)) << optimize;
  }
  struct Pair {
    char16_t ch, folded;
  };
  // Upper-casing k, i or omega gives none of the three partners here. A set made only of a
  // character and its plain upper case would miss them, and the search would then skip real
  // matches.
  for (Pair c : {Pair{u'k', u'\u212A'}, Pair{u'i', u'\u0130'}, Pair{u'\u03C9', u'\u2126'}}) {
    // The set is newly made and belongs to the caller, who deletes it below.
    TPatternChar* s = CreateFoldedCharSet(c.ch, 1);
    EXPECT_TRUE(s->Contains(c.folded)) << int(c.folded);
    EXPECT_TRUE(s->Contains(c.ch));
    delete s;
  }
}

// ---------------------------------------------------------------- zero width

TEST(OptimizerTrim, ZeroWidthRepeatsAreTrimmed) {
  TPattern p;
  TPatternToken* anchor = Rep(TPatternToken::CreateAnchor(4), 2, 5);
  TPatternToken* optionalAhead = Rep(Ahead(Ch(u'x')), 0, 1);
  TPatternToken* optionalNot = Rep(Ahead(Ch(u'y'), true), 0, 1);
  TPatternToken* optionalAnchor = Rep(TPatternToken::CreateAnchor(1), 0, 1);
  p.Start = Seq({Ch(u'a'), anchor, optionalAhead, optionalNot, optionalAnchor, Ch(u'b')});
  OptimizePattern(p, Only(popTrimZeroWidth));
  // Repeating a zero-width test on the same spot cannot change its answer, so turns beyond the
  // minimum add nothing and 2 to 5 becomes 2 to 2. The minimum stays as written.
  EXPECT_EQ(anchor->MinCount, 2);
  EXPECT_EQ(anchor->MaxCount, 2);
  for (TPatternToken* t : {optionalAhead, optionalNot, optionalAnchor}) {
    // With a minimum of 0 the result of the test does not matter, so it can go whether it is
    // positive, negative or an anchor. The token stays in the chain as an empty one, which leaves
    // the links of its neighbours alone; its child, its zero-width flag and its count of 0 have to
    // be cleared with it.
    EXPECT_TRUE(t->IsEmpty);
    EXPECT_EQ(t->Child, nullptr);
    EXPECT_FALSE(t->ZeroWidth);
    EXPECT_EQ(t->MinCount, 1);
  }
}

// ---------------------------------------------------------- unused captures

TEST(OptimizerUnusedCapture, UnreferencedCaptureIsDroppedAndItsGroupFolds) {
  Engine e;
  TPatternGroup* g1 = e.NewGroup(1);
  TPatternGroup* g2 = e.NewGroup(2);
  TPatternToken* c1 = Cap(g1, Ch(u'a'));
  TPatternToken* c2 = Cap(g2, Ch(u'b'));
  e.Use(Seq({c1, c2, TPatternToken::CreateBackref(g2, 0)}));
  // Dropping captures has an entry of its own, because it changes which groups are reported. Only
  // a caller that does not ask for unreferenced groups can use it.
  OptimizePatternUnusedCapture(e.P());
  EXPECT_EQ(c1->CaptureGroup, nullptr);
  EXPECT_EQ(c1->Child, nullptr);  // folded into its character
  EXPECT_EQ(c1->Ch, u'a');
  // The group object stays registered under its number and only loses its token. Asking for group
  // 1 after a match therefore still works and reports that it took no part.
  EXPECT_EQ(g1->Token, nullptr);
  EXPECT_EQ(g1->Number, 1);
  EXPECT_EQ(c2->CaptureGroup, g2);
  ASSERT_TRUE(e.Find(u"abb"));
  EXPECT_EQ(e.GroupText(1), u"<none>");
  EXPECT_EQ(e.GroupText(2), u"b");
}

// ------------------------------------------------------ graphs as rows

// Each row: a pattern built by hand, how it prints, the passes run, and how
// the rewritten graph prints.
TEST(OptimizerRows, RewritesPrintAsExpected) {
  struct Row {
    std::function<TPatternToken*()> build;
    const char* before;
    TPatternOptimizerPasses passes;
    const char* after;
  };
  // The first-character pass fills a field of the pattern and not the token chain printed here, so
  // it is left out.
  const TPatternOptimizerPasses all = AllPatternOptimizerPasses() - Only(popBuildFirstChars);
  // A class prints as [...] whatever it holds. In ab|a?x|ac the middle alternative may itself
  // begin with a, so ac is not carried past it and the list stays as it is. The text abbbc ends
  // before d, whose count is not fixed. A repeated (?=a){2} has to come through all the passes
  // unchanged.
  const Row rows[] = {
      {[] { return Alt({Seq({Ch(u'a'), Ch(u'b')}), Seq({Ch(u'x'), Ch(u'z')}), Seq({Ch(u'a'), Ch(u'c')})}); },
       "ab|xz|ac", Only(popMergeAlternatives), "a(b|c)|xz"},
      {[] { return Alt({Ch(u'a'), Ch(u'a'), Ch(u'a')}); }, "a|a|a", Only(popMergeAlternatives), "a"},
      {[] { return Alt({Ch(u'a'), Seq({Ch(u'a'), Ch(u'b')})}); }, "a|ab", Only(popMergeAlternatives), "a(|b)"},
      // Merging goes on past alternatives that exclude the first (of another
      // first character, or a class without it) and stops at one that does not.
      {[] { return Alt({Seq({Ch(u'a'), Ch(u'b')}), Seq({Ch(u'x'), Ch(u'z')}), Seq({Ch(u'a'), Ch(u'c')}),
                        Seq({Ch(u'x'), Ch(u'w')})}); },
       "ab|xz|ac|xw", Only(popMergeAlternatives), "a(b|c)|x(z|w)"},
      {[] { return Alt({Seq({Ch(u'a'), Ch(u'b')}), Seq({Digits(), Ch(u'x')}), Seq({Ch(u'a'), Ch(u'c')})}); },
       "ab|[...]x|ac", Only(popMergeAlternatives), "a(b|c)|[...]x"},
      {[] { return Alt({Seq({Ch(u'a'), Ch(u'b')}), Seq({Rep(Ch(u'a'), 0, 1), Ch(u'x')}), Seq({Ch(u'a'), Ch(u'c')})}); },
       "ab|a?x|ac", Only(popMergeAlternatives), "ab|a?x|ac"},
      {[] { return Alt({Text(u"ab"), Text(u"xy"), Text(u"ab")}); }, "ab|xy|ab", Only(popMergeAlternatives), "ab|xy"},
      {[] { return Rep(Group(Rep(Ch(u'a'), 1, 2)), 2, 3); }, "(?:a{1,2}){2,3}", Only(popFoldGroups), "a{2,6}"},
      {[] { return Rep(Group(Rep(Ch(u'a'), 0, 1)), 2, 3); }, "(?:a?){2,3}", Only(popFoldGroups), "a{0,3}"},
      {[] { return Rep(Group(Rep(Ch(u'a'), 2, 2)), 3, 3); }, "(?:a{2}){3}", Only(popFoldGroups), "(?:a{2}){3}"},
      {[] { return Atomic(Rep(Ch(u'a'), 2, 3, true)); }, "(?>a{2,3}?)", Only(popFoldGroups), "a{2}"},
      {[] { return Atomic(Rep(Ch(u'a'), 2, 3)); }, "(?>a{2,3})", Only(popFoldGroups), "a{2,3}+"},
      {[] { return Seq({Group(Seq({Ch(u'a'), Ch(u'b')})), Ch(u'c')}); }, "(?:ab)c", Only(popFoldGroups), "abc"},
      {[] { return Rep(Ahead(Ch(u'a')), 2, 2); }, "(?=a){2}", all, "(?=a){2}"},
      {[] { return Seq({Ch(u'a'), Rep(Ch(u'b'), 3, 3), Ch(u'c'), Rep(Ch(u'd'), 0, 1)}); }, "ab{3}cd?",
       Only(popJoinLeadingChars), "abbbcd?"},
      {[] { return Seq({Rep(Digits(), 1, kInf), Ch(u'x')}); }, "[...]+x", Only(popMakePossessive), "[...]++x"},
      {[] { return Seq({Rep(Digits(), 1, kInf), Word()}); }, "[...]+[...]", Only(popMakePossessive), "[...]+[...]"},
      {[] { return Seq({Ch(u'a'), Rep(TPatternToken::CreateWordBoundary(wbBoundary, nullptr), 2, 5)}); },
       "a\\b{2,5}", Only(popTrimZeroWidth), "a\\b{2}"},
      {[] { return Seq({Ch(u'a'), Rep(Ahead(Ch(u'b'), true), 0, 1)}); }, "a(?!b)?", Only(popTrimZeroWidth), "a"},
  };
  for (const Row& r : rows) {
    TPattern p;
    p.Start = r.build();
    // Printing the graph before the rewrite proves that the tokens built by hand really are the
    // pattern the row names.
    EXPECT_EQ(DumpTokens(p.Start), r.before);
    OptimizePattern(p, r.passes);
    EXPECT_EQ(DumpTokens(p.Start), r.after) << r.before;
  }
}

// The printer itself: groups, captures, lookarounds, anchors, conditions,
// calls and escapes.
TEST(OptimizerRows, DumpTokensNotation) {
  // The group is a local that the rows' tokens only point to, so it has to outlive every graph
  // built from them.
  TPatternGroup g1(u"", 1);
  struct Row {
    std::function<TPatternToken*()> build;
    const char* text;
  };
  const Row rows[] = {
      {[&] { return Seq({Cap(&g1, Text(u"a.b")), TPatternToken::CreateBackref(&g1, 0)}); }, "(a\\.b)\\1"},
      {[] { return Seq({Behind(Ch(u'x'), 1, 1), Behind(Ch(u'y'), 1, 1, true), Ahead(Any(), true)}); },
       "(?<=x)(?<!y)(?!.)"},
      {[] { return Seq({TPatternToken::CreateAnchor(akLineStart), Rep(Any(), 0, kInf, true), TPatternToken::CreateAnchor(akLineEnd)}); },
       "^.*?$"},
      {[&] {
         TPatternToken* c = TPatternToken::CreateGroupCondition(&g1);
         // A condition keeps its two branches in the ordinary links: Next leads to the part used
         // when the group has matched, Alternative to the other one.
         c->Next = Ch(u'a');
         c->Alternative = Ch(u'b');
         return c;
       },
       "(?(1)a|b)"},
      {[&] { return Seq({TPatternToken::CreateCall(&g1, cmKeepCaptures), Rep(Group(Alt({Ch(u'a'), Ch(u'b')})), 1, kInf, false, true)}); },
       "(?1)(?:a|b)++"},
  };
  for (const Row& r : rows) {
    TPatternToken* t = r.build();
    EXPECT_EQ(DumpTokens(t), r.text);
    // No TPattern takes these tokens over, so the test has to free each graph itself.
    t->FreeChain();
  }
}

// ------------------------------------------------------- results kept

// Every match (span and group 1 as "start,end", empty when it took no part)
// of a find-next loop, with or without the optimizer.
std::vector<std::string> Matches(const std::function<TPatternToken*(TPatternGroup*)>& build,
                                 const std::u16string& subject, bool optimize) {
  Engine e;
  TPatternGroup* g1 = e.NewGroup(1);
  // The group is registered before the graph is built, so that build can place a capture on it.
  // Cases without a capture ignore the argument, and group 1 then never takes part.
  e.Use(build(g1));
  if (optimize) OptimizePattern(e.P());
  std::vector<std::string> out;
  // The cap of 20 keeps a find-next loop that does not advance from running on forever; the test
  // then fails on the comparison.
  for (bool ok = e.Find(subject); ok && out.size() < 20; ok = e.M.FindNext()) {
    auto [a, b] = e.Span();
    std::string m = std::to_string(a) + "," + std::to_string(b);
    TPatternGroup* g = e.M.GroupByNumber(1);
    // Byte offsets are halved to get characters. A group that took no part adds nothing, which
    // keeps it apart from one that matched empty, such as g1=2,2.
    if (g->Participated()) m += " g1=" + std::to_string(g->GetStart().Offset / 2) + "," + std::to_string(g->GetStop().Offset / 2);
    out.push_back(m);
  }
  return out;
}

// Repeated groups whose body consumes nothing, and a capture around a
// stepping lookbehind, match the same with and without the optimizer.
TEST(OptimizerResults, ZeroWidthBodiesAndLookbehindCaptures) {
  struct Case {
    const char* regex;
    std::function<TPatternToken*(TPatternGroup*)> build;
    std::u16string subject;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"(?=a){2}", [](TPatternGroup*) { return Rep(Ahead(Ch(u'a')), 2, 2); }, u"aab", {"0,0", "1,1"}},
      {"(?:(?>(?<=.))){2}", [](TPatternGroup*) { return Rep(Group(Atomic(Behind(Any(), 1, 1))), 2, 2); }, u"ab\n",
       {"1,1", "2,2", "3,3"}},
      {"(?:\\B){2}", [](TPatternGroup*) { return Rep(Group(TPatternToken::CreateWordBoundary(2, nullptr)), 2, 2); },
       u"ab\n", {"1,1", "3,3"}},
      {"((?<=^|,))x",
       [](TPatternGroup* g) {
         // The subject edge takes no character and the comma takes one, hence lengths 0 to 1. In
         // "a,x" the comma at 1 stands just before the x at 2, so the capture is the empty span
         // 2,2 and the match is 2 to 3.
         return Seq({Cap(g, Behind(Alt({TPatternToken::CreateSubjectEdge(true), Ch(u',')}), 0, 1)), Ch(u'x')});
       },
       u"a,x", {"2,3 g1=2,2"}},
  };
  for (const Case& c : cases) {
    // Both runs are held against written results and not only against each other, so a mistake
    // common to the two would show as well.
    EXPECT_EQ(Matches(c.build, c.subject, false), c.expected) << c.regex;
    EXPECT_EQ(Matches(c.build, c.subject, true), c.expected) << c.regex << " optimized";
  }
}

// ----------------------------------------------------------------- switches

TEST(OptimizerSwitches, PassesSwitchedOffLeaveTheGraph) {
  TPattern p;
  TPatternToken* g = Rep(Group(Rep(Ch(u'a'), 1, 2)), 2, 3);
  p.Start = Seq({Rep(Any(), 0, kInf), g});
  OptimizePattern(p, AllPatternOptimizerPasses() - Only(popFoldGroups) - Only(popAnchorLeadingAnyStar));
  EXPECT_NE(g->Child, nullptr);
  EXPECT_FALSE(p.Anchored);
  // The second run works on the graph the first one left, so the passes must also cope with tokens
  // that have been through the optimizer before.
  OptimizePattern(p, AllPatternOptimizerPasses());
  EXPECT_EQ(g->Child, nullptr);
  EXPECT_TRUE(p.Anchored);
}

TEST(OptimizerSwitches, FoldingWaitsForTheStackSwitches) {
  TPattern p;
  TPatternToken* g = Rep(Group(Rep(Ch(u'a'), 1, 2)), 2, 3);
  p.Start = g;
  // With this switch off the fold must hold back even though every pass is asked for; the same
  // group folds to a{2,6} when the switches have their defaults.
  p.NegativeUndoAtOnce = false;
  OptimizePattern(p);
  EXPECT_NE(g->Child, nullptr);
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

using namespace mtest;

// Hostile shapes: long chains, long lists, deep nesting. The optimizer must
// finish without exhausting the stack, and matching still works.
TEST(OptimizerSafety, LargeGraphsFinish) {
  {
    // 20,000 optional characters before x: the possessive test walks them.
    Engine e;
    // The chain is linked token by token, so building it needs no recursion of its own.
    TPatternToken* head = Rep(Ch(u'a'), 0, 1);
    TPatternToken* last = head;
    for (int i = 0; i < 20000; ++i) last = last->Next = Rep(Ch(u'a'), 0, 1);
    last->Next = Ch(u'x');
    e.Use(head);
    OptimizePattern(e.P());
    ASSERT_TRUE(e.Find(u"aax"));
    // Two of the optional tokens take the a's and all the others match nothing, so the matcher too
    // has to get through the whole chain before it reaches x.
    EXPECT_EQ(e.Span(), (std::pair<int, int>{0, 3}));
  }
  {
    // Two alternatives sharing a prefix of 20,000 characters.
    auto chain = [](char16_t end) {
      TPatternToken* head = Ch(u'a');
      TPatternToken* last = head;
      for (int i = 0; i < 20000; ++i) last = last->Next = Ch(u'a');
      last->Next = Ch(end);
      return head;
    };
    TPattern p;
    // The two chains agree on 20,001 tokens before b and c differ, so merging them must go down
    // the shared prefix in a loop and not by one nested call for each token. Freeing the pattern
    // at the end of the block walks the same length again.
    p.Start = Alt({chain(u'b'), chain(u'c')});
    OptimizePattern(p);
    EXPECT_NE(p.Start, nullptr);
  }
  {
    // 20,000 nested groups around one character, and 20,000 alternatives.
    Engine e;
    TPatternToken* t = Ch(u'b');
    for (int i = 0; i < 20000; ++i) t = Group(t);
    TPatternToken* list = Ch(u'a');
    TPatternToken* tail = list;
    // The plain alternatives are only a's and c's, many of them equal, which gives the merging
    // pass a long list to reduce.
    for (int i = 0; i < 20000; ++i) tail = tail->Alternative = Ch(i % 2 ? u'a' : u'c');
    // The nested groups come last and hold the only b. Finding "b" at offset 1 therefore shows
    // that neither the end of the list nor the innermost character was lost.
    tail->Alternative = t;
    e.Use(list);
    OptimizePattern(e.P());
    ASSERT_TRUE(e.Find(u"xb"));
    EXPECT_EQ(e.Span(), (std::pair<int, int>{1, 2}));
  }
}

}  // namespace
}  // namespace vtq
