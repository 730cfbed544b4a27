// The matcher's main loop: finds, empty-match rules, groups, lookarounds,
// alternatives, verdicts, limits and statuses.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include "matcher_builder.h"
#include "pattern/messages.h"
#include "pattern/pattern_split.h"
#include "pattern/block_pool.h"

namespace vtq {
namespace {

using namespace mtest;

class MatcherFindAll : public ::testing::TestWithParam<FindAllCase> {};

TEST_P(MatcherFindAll, FindsEveryMatchInOrder) { ExpectFindsAll(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Patterns, MatcherFindAll,
    ::testing::Values(
        FindAllCase{"Char", [] { return Ch(u'a'); }, u"banana", {{1, 2}, {3, 4}, {5, 6}}},
        FindAllCase{"TextAlternation", [] { return Alt({Text(u"cat"), Text(u"dog")}); },
                    u"dog cat", {{0, 3}, {4, 7}}},
        FindAllCase{"GreedyGivesBack",
                    [] { return Seq({Rep(Ch(u'a'), 0, kInf), Text(u"ab")}); }, u"xaaab", {{1, 5}}},
        FindAllCase{"LazyTakesOne", [] { return Rep(Ch(u'a'), 1, kInf, true); }, u"aaa",
                    {{0, 1}, {1, 2}, {2, 3}}},
        FindAllCase{"StarEmptyThenRun", [] { return Rep(Ch(u'a'), 0, kInf); }, u"baa",
                    {{0, 0}, {1, 3}}},
        FindAllCase{"GroupRepeat", [] { return Rep(Group(Text(u"ab")), 1, kInf); }, u"ababxab",
                    {{0, 4}, {5, 7}}},
        FindAllCase{"LazyGroupMinTwo",
                    [] { return Rep(Group(Ch(u'a')), 2, kInf, true); }, u"aaaaa", {{0, 2}, {2, 4}}},
        FindAllCase{"LazyGroupSkippedFirst",
                    [] { return Seq({Rep(Group(Ch(u'a')), 0, kInf, true), Ch(u'b')}); }, u"aab",
                    {{0, 3}}},
        FindAllCase{"PossessiveKeepsAll",
                    [] { return Seq({Rep(Ch(u'a'), 0, kInf, false, true), Ch(u'a')}); }, u"aaa", {}},
        FindAllCase{"LookaheadAlternativeRetried",
                    [] {
                      return Seq({Group(Alt({Ahead(Ch(u'a')), Text(u"ab")})), Ch(u'c')});
                    },
                    u"abc", {{0, 3}}},
        FindAllCase{"NegativeLookahead", [] { return Seq({Ahead(Ch(u'a'), true), Any()}); }, u"aab",
                    {{2, 3}}},
        FindAllCase{"SteppingLookbehind",
                    [] { return Seq({Behind(Alt({Ch(u'a'), Text(u"bc")}), 1, 2), Ch(u'x')}); },
                    u"bcx ax x", {{2, 3}, {5, 6}}},
        FindAllCase{"NegativeSteppingLookbehind",
                    [] { return Seq({Behind(Ch(u'a'), 1, 1, true), Ch(u'x')}); }, u"axbx",
                    {{3, 4}}},
        FindAllCase{"AtomicGivesNothingBack",
                    [] { return Seq({Atomic(Alt({Ch(u'a'), Text(u"ab")})), Ch(u'c')}); }, u"abc ac",
                    {{4, 6}}},
        FindAllCase{"PossessiveGroup",
                    [] {
                      return Seq({Rep(Group(Alt({Ch(u'a'), Text(u"ab")})), 1, kInf, false, true),
                                  Ch(u'c')});
                    },
                    u"abc aac", {{4, 7}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A new matcher's byte and automaton tables count as not made whatever the
// memory held before (the tables themselves are left as they were: each is
// written whole before it is read, which the store tests of the regex
// compiler check in used memory), and a new filter's units start cleared
// (no member initializer clears them). The automata's state is made by the
// first search, not by the constructor: two finds in such memory (the
// second one of a new search, the first one's state still there) give the
// matches, and the destructor frees only a state that was made.
TEST(MatcherCore, NewMatchersAndFiltersStartClearedInUsedMemory) {
  alignas(TPatternMatcher) unsigned char storage[sizeof(TPatternMatcher)];
  for (int way = 0; way < 3; ++way) {
    std::memset(storage, 0xA5, sizeof storage);
    TPatternMatcher* m = way == 0 ? new (storage) TPatternMatcher()
                                  : new (storage) TPatternMatcher(std::make_unique<TPattern>());
    EXPECT_TRUE(TPatternMatcherProbe(*m).TablesUnmade()) << "constructor " << way;
    EXPECT_FALSE(TPatternMatcherProbe(*m).SearchStateMade()) << "constructor " << way;
    if (way == 2) {
      m->Pattern->Start = Seq({Ch(u'a'), Rep(Ch(u'b'), 1, kInf)});
      TKVEditorDataUnicodeString subject(u"xabb ab");
      for (int find = 0; find < 2; ++find) {
        ASSERT_TRUE(m->FindInData(&subject)) << "find " << find;
        EXPECT_EQ(m->MatchStart.Offset, 2) << "find " << find;
        EXPECT_EQ(m->MatchEnd.Offset, 8) << "find " << find;
        EXPECT_TRUE(m->FindNext()) << "find " << find;
        EXPECT_EQ(m->MatchStart.Offset, 10) << "find " << find;
        EXPECT_TRUE(TPatternMatcherProbe(*m).SearchStateMade());
      }
      m->Clear();
    }
    m->~TPatternMatcher();
  }
  alignas(TUnitFilter) unsigned char filterStorage[sizeof(TUnitFilter)];
  std::memset(filterStorage, 0xA5, sizeof filterStorage);
  const TUnitFilter* filter = new (filterStorage) TUnitFilter;
  const auto* low = reinterpret_cast<const unsigned char*>(filter->Low.data());
  for (size_t u = 0; u < filter->Low.size(); ++u) EXPECT_EQ(low[u], 0) << "filter unit " << u;
}

// A run that a subclass begins itself (StartSearchBudget, then RunTokens, as
// the pattern debugger does) on a matcher that never searched makes the
// search state first, and reads it as a find's runs do.
TEST(MatcherCore, RunBegunWithoutAFindMakesTheSearchState) {
  auto m = std::make_unique<TPatternMatcher>(std::make_unique<TPattern>());
  m->Pattern->Start = Seq({Ch(u'a'), Rep(Ch(u'b'), 1, kInf)});
  TKVEditorDataUnicodeString subject(u"xabb");
  m->Subject = &subject;
  m->SubjectStart = 0;
  m->SubjectEnd = subject.Size;
  m->SearchStart = subject.PosAt(0);
  m->SearchEnd = subject.PosAt(subject.Size);
  m->MatchStart = subject.PosAt(2);
  TPatternMatcherProbe probe(*m);
  probe.StartSearchBudget();
  EXPECT_TRUE(probe.SearchStateMade());
  m->ResetGroups();
  m->Pattern->Groups->OpenCapture(m->MatchStart);
  m->Token = m->Pattern->Start;
  m->State = msTryToken;
  EXPECT_TRUE(m->RunTokens());
  EXPECT_EQ(m->MatchEnd.Offset, 8);
  m->Clear();
}

// A matcher that lets its subject go knows its groups reset for none when
// none of them holds anything a run left, so the next reset for none may
// pass them over; a group that still holds a capture (or a detached text)
// is not such a group, and the next reset for none clears it. A detached
// text stays readable until then.
TEST(MatcherCore, ClearKnowsTheGroupsResetOnlyWhereNoneHoldsAnything) {
  struct Case {
    const char* Name;
    // What happens before the Clear: 0 nothing, 1 a find that captures,
    // 2 the same then the groups detached, 3 a capture set and reset again
    // as a parser's step does, 4 a capture left in a shared group.
    int Before;
    bool KnownAfterClear;
  };
  const Case cases[] = {
      {"nothing ran", 0, true},
      {"a find captured", 1, false},
      {"a detached capture", 2, false},
      {"a capture set and reset", 3, true},
      {"a shared group captured", 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Engine e;
    TPatternGroup* one = e.NewGroup(1);
    TPatternGroup* two = e.NewGroup(2);
    TPatternGroup shared(u"s", 3);
    e.P().AddSharedGroup(&shared);
    e.Use(Seq({Cap(one, Ch(u'a')), Cap(two, Rep(Ch(u'b'), 0, kInf))}));
    TPatternMatcher& m = e.Ready();
    TKVEditorDataUnicodeString subject(u"xabb");
    switch (c.Before) {
      case 1:
      case 2:
        ASSERT_TRUE(m.FindInData(&subject));
        if (c.Before == 2) m.DetachGroups();
        break;
      case 3:
        m.ResetGroupsUnlessKnown();
        m.ForgetGroupsReset();
        one->Reset(&subject);
        one->OpenCapture(subject.PosAt(2));
        one->CloseCapture(subject.PosAt(4), 0, 0);
        one->Reset(&subject);
        break;
      case 4:
        shared.Reset(&subject);
        shared.OpenCapture(subject.PosAt(0));
        shared.CloseCapture(subject.PosAt(2), 0, 0);
        break;
      default:
        break;
    }
    m.Clear();
    EXPECT_EQ(m.GroupsKnownReset, c.KnownAfterClear);
    for (TPatternGroup* g : {m.Pattern->Groups, one, two, &shared}) EXPECT_EQ(g->Subject, nullptr);
    if (c.Before == 2) {
      EXPECT_EQ(two->GetText(), u"bb");
    }
    m.ResetGroupsUnlessKnown();
    for (TPatternGroup* g : {m.Pattern->Groups, one, two, &shared}) {
      EXPECT_EQ(g->OpenCount | g->CaptureCount | g->BalanceCount | g->DeletedCount | g->RecurseCount |
                    g->ReturnedCount | g->PendingCount,
                0)
          << g->Number;
      EXPECT_EQ(g->TextCopy, nullptr) << g->Number;
    }
    m.Pattern->SharedGroups.clear();  // (the shared group is this test's own)
  }
}

// While the block pool is on, the thread keeps the memory of the last
// matcher freed for the next one of the same size: that one starts as a new
// matcher in fresh memory does, and a matcher of another size never takes it.
TEST(MatcherCore, FreedMatcherMemoryServesTheNextMatcherOfItsSizeAlone) {
  const bool was = SetBlockPoolEnabled(true);
  const void* kept = nullptr;
  {
    auto m = std::make_unique<TPatternMatcher>(std::make_unique<TPattern>());
    m->Pattern->Start = Seq({Ch(u'a'), Rep(Ch(u'b'), 1, kInf)});
    TKVEditorDataUnicodeString subject(u"xabb");
    ASSERT_TRUE(m->FindInData(&subject));
    EXPECT_EQ(m->MatchStart.Offset, 2);
    m->Clear();
    kept = m.get();
  }
  for (int way = 0; way < 2; ++way) {
    auto m = way == 0 ? std::make_unique<TPatternMatcher>()
                      : std::make_unique<TPatternMatcher>(std::make_unique<TPattern>());
    EXPECT_EQ(m.get(), kept) << "constructor " << way;
    EXPECT_TRUE(TPatternMatcherProbe(*m).TablesUnmade()) << "constructor " << way;
    EXPECT_EQ(m->Subject, nullptr);
    EXPECT_EQ(m->Status, pmsNone);
    EXPECT_EQ(m->FoundOffset, -1);
  }
  // (The plain matcher's memory is kept again; a larger matcher asks the heap.)
  auto splitter = std::make_unique<TPatternMatcherSplitter>(std::make_unique<TPattern>());
  EXPECT_NE(static_cast<const void*>(splitter.get()), kept);
  splitter.reset();
  auto again = std::make_unique<TPatternMatcher>();
  EXPECT_EQ(again.get(), kept);
  again.reset();
  SetBlockPoolEnabled(was);
}

// A matcher's search parts (automata, visited bits, prefilter, program
// runner) are owned through TSearchPart, whose deleter is out of line: a
// part made with std::make_unique is taken as it is and freed once, when it
// is replaced, reset or its owner goes, and a part handed out is not.
TEST(MatcherCore, SearchPartsAreFreedOnceByTheirOwner) {
  struct TCounted {
    explicit TCounted(int& freed) : Freed(freed) {}
    ~TCounted() { ++Freed; }
    int& Freed;
  };
  struct Case {
    const char* name;
    std::function<void(TSearchPart<TCounted>&, int&)> step;
    int freedInside;  // parts freed before the owner goes
    int freedAfter;   // in all, once the owner has gone
  };
  const Case cases[] = {
      {"never made", [](TSearchPart<TCounted>&, int&) {}, 0, 0},
      {"made", [](TSearchPart<TCounted>& p, int& f) { p = std::make_unique<TCounted>(f); }, 0, 1},
      {"replaced",
       [](TSearchPart<TCounted>& p, int& f) {
         p = std::make_unique<TCounted>(f);
         p = std::make_unique<TCounted>(f);
       },
       1, 2},
      {"reset",
       [](TSearchPart<TCounted>& p, int& f) {
         p = std::make_unique<TCounted>(f);
         p.reset();
       },
       1, 1},
      {"handed out",
       [](TSearchPart<TCounted>& p, int& f) {
         p = std::make_unique<TCounted>(f);
         std::unique_ptr<TCounted> out(p.release());
       },
       1, 1},
      {"made in place", [](TSearchPart<TCounted>& p, int& f) { p.reset(new TCounted(f)); }, 0, 1},
  };
  for (const Case& c : cases) {
    int freed = 0;
    {
      TSearchPart<TCounted> part;
      c.step(part, freed);
      EXPECT_EQ(freed, c.freedInside) << c.name;
    }
    EXPECT_EQ(freed, c.freedAfter) << c.name;
  }
}

TEST(MatcherCore, PatternWithoutStartMatchesEmptyUnlessZeroLengthIsSkipped) {
  Engine e;
  ASSERT_TRUE(e.Find(u"abc"));
  EXPECT_EQ(e.Span(), std::make_pair(0, 0));
  e.P().SkipZeroLength = true;
  EXPECT_FALSE(e.Find(u"abc"));
  EXPECT_EQ(e.M.Status, pmsNone);
}

TEST(MatcherCore, SkipZeroLengthPrefersANonEmptyMatchThenMovesOn) {
  Engine e;
  e.Use(Rep(Ch(u'a'), 0, 1));
  e.P().SkipZeroLength = true;
  EXPECT_EQ(e.All(u"bab"), (Spans{{1, 2}}));
}

struct EmptyRuleCase {
  const char* name;
  bool allowEmptyAfter, noEmptyAfterAtEnd, advanceAfterEmpty, noEmptyAtEndAfterEmpty;
  std::u16string subject;
  Spans expected;
};

class MatcherEmptyRules : public ::testing::TestWithParam<EmptyRuleCase> {};

TEST_P(MatcherEmptyRules, StarOverSubject) {
  const EmptyRuleCase& c = GetParam();
  Engine e;
  e.Use(Rep(Ch(u'a'), 0, kInf));
  e.P().AllowEmptyAfterMatch = c.allowEmptyAfter;
  e.P().NoEmptyAfterMatchAtEnd = c.noEmptyAfterAtEnd;
  e.P().AdvanceAfterEmpty = c.advanceAfterEmpty;
  e.P().NoEmptyAtEndAfterEmpty = c.noEmptyAtEndAfterEmpty;
  EXPECT_EQ(e.All(c.subject), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, MatcherEmptyRules,
    ::testing::Values(
        EmptyRuleCase{"Defaults", false, true, true, false, u"baab", {{0, 0}, {1, 3}, {4, 4}}},
        EmptyRuleCase{"EmptyAfterMatchAllowed", true, true, true, false, u"baab",
                      {{0, 0}, {1, 3}, {3, 3}, {4, 4}}},
        EmptyRuleCase{"NoAdvanceAfterEmpty", false, true, false, false, u"baab",
                      {{0, 0}, {1, 3}, {4, 4}}},
        EmptyRuleCase{"EmptyBeforeEndThenEnd", false, true, true, false, u"bb",
                      {{0, 0}, {1, 1}, {2, 2}}},
        EmptyRuleCase{"NoEmptyAtEndAfterEmpty", false, true, true, true, u"bb", {{0, 0}, {1, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MatcherCore, NoEmptyAfterMatchAtEndRefusesEvenWhenAllowed) {
  for (bool atEnd : {true, false}) {
    Engine e;
    e.Use(Rep(Ch(u'a'), 0, kInf));
    e.P().AllowEmptyAfterMatch = true;
    e.P().NoEmptyAfterMatchAtEnd = atEnd;
    Spans expected = atEnd ? Spans{{0, 0}, {1, 3}} : Spans{{0, 0}, {1, 3}, {3, 3}};
    EXPECT_EQ(e.All(u"baa"), expected) << atEnd;
  }
}

TEST(MatcherCore, CapturesOfRepeatedGroupAndBacktracking) {
  Engine e;
  TPatternGroup* g1 = e.NewGroup(1);
  TPatternGroup* g2 = e.NewGroup(2);
  // (ab)+(b?)c : the last iteration of group 1 and an empty group 2
  e.Use(Seq({Rep(Cap(g1, Text(u"ab")), 1, kInf), Cap(g2, Rep(Ch(u'b'), 0, 1)), Ch(u'c')}));
  ASSERT_TRUE(e.Find(u"xababc"));
  EXPECT_EQ(e.Span(), std::make_pair(1, 6));
  EXPECT_EQ(e.GroupText(1), u"ab");
  EXPECT_EQ(e.M.GroupByNumber(1)->GetStart().Offset, 3 * 2);
  EXPECT_EQ(e.GroupText(2), u"");
  EXPECT_EQ(e.M.FoundOffset, 1 * 2);
}

TEST(MatcherCore, FailedBranchLeavesNoCapture) {
  Engine e;
  TPatternGroup* g1 = e.NewGroup(1);
  // (a)b|ac over "ac": the capture of the first branch is undone
  e.Use(Alt({Seq({Cap(g1, Ch(u'a')), Ch(u'b')}), Text(u"ac")}));
  ASSERT_TRUE(e.Find(u"ac"));
  EXPECT_EQ(e.Span(), std::make_pair(0, 2));
  EXPECT_EQ(e.GroupText(1), u"<none>");
}

// An atomic group's inner captures are undone when a later token fails,
// through the undo records kept on the stack under either stack mode, with
// nothing left pending in the group.
TEST(MatcherCore, AtomicGroupUndoUnderBothStackModes) {
  for (bool compact : {true, false}) {
    Engine e;
    TPatternGroup* g1 = e.NewGroup(1);
    e.P().AtomicCompactsStack = compact;
    e.Use(Alt({Seq({Atomic(Cap(g1, Ch(u'a'))), Ch(u'b')}), Text(u"ac")}));
    ASSERT_TRUE(e.Find(u"ac")) << compact;
    EXPECT_EQ(e.Span(), std::make_pair(0, 2));
    TPatternGroup* g = e.M.GroupByNumber(1);
    EXPECT_EQ(g->PendingCount, 0);
    EXPECT_FALSE(g->Participated()) << compact;
  }
}

// Captures made inside an atomic group, a possessive repetition or a
// lookaround whose body matched survive whichever way the stack is cut back.
TEST(MatcherCore, CapturesSurviveEveryStackSwitch) {
  struct Case {
    const char* regex;
    std::function<TPatternToken*(TPatternGroup*)> build;
    std::u16string subject;
    std::pair<int, int> group1;
  };
  const Case cases[] = {
      {"(?>(a)|b)+", [](TPatternGroup* g) { return Rep(Atomic(Alt({Cap(g, Ch(u'a')), Ch(u'b')})), 1, kInf); },
       u"ab", {0, 1}},
      {"(a)?+", [](TPatternGroup* g) { return Rep(Cap(g, Ch(u'a')), 0, 1, false, true); }, u"a", {0, 1}},
      {"(?:(?>(b)))*c",
       [](TPatternGroup* g) { return Seq({Rep(Group(Atomic(Cap(g, Ch(u'b')))), 0, kInf), Ch(u'c')}); }, u"bbc",
       {1, 2}},
      {"(?:(?=(a))a)*", [](TPatternGroup* g) { return Rep(Group(Seq({Ahead(Cap(g, Ch(u'a'))), Ch(u'a')})), 0, kInf); },
       u"ab", {0, 1}},
      // A later failure still takes back what the atomic group captured.
      {"(?>(a))b|ac", [](TPatternGroup* g) { return Alt({Seq({Atomic(Cap(g, Ch(u'a'))), Ch(u'b')}), Text(u"ac")}); },
       u"ac", {-1, -1}},
  };
  for (const Case& c : cases) {
    for (int bits = 0; bits < 16; ++bits) {
      Engine e;
      TPatternGroup* g1 = e.NewGroup(1);
      e.P().AtomicCompactsStack = bits & 1;
      e.P().LookaroundCompactsStack = bits & 2;
      e.P().NegativeUndoAtOnce = bits & 4;
      e.P().PossessiveCompactsStack = bits & 8;
      e.Use(c.build(g1));
      ASSERT_TRUE(e.Find(c.subject)) << c.regex << " switches " << bits;
      TPatternGroup* g = e.M.GroupByNumber(1);
      g->ApplyPending();
      std::pair<int, int> got{-1, -1};
      if (g->Participated()) got = {g->GetStart().Offset / 2, g->GetStop().Offset / 2};
      EXPECT_EQ(got, c.group1) << c.regex << " switches " << bits;
    }
  }
}

// A zero-width test repeated at least twice is one test: at the subject end
// as anywhere else it behaves as with a count of one.
TEST(MatcherCore, RepeatedZeroWidthTestsAtTheSubjectEnd) {
  struct Case {
    const char* regex;
    std::function<TPatternToken*()> build;
    Spans expected;
  };
  auto nb = [] { return TPatternToken::CreateWordBoundary(2, nullptr); };
  auto wb = [] { return TPatternToken::CreateWordBoundary(1, nullptr); };
  auto eol = [] { return TPatternToken::CreateAnchor(4); };
  auto ub = [] { return TPatternToken::CreateUnicodeBoundary(2); };
  const Case cases[] = {
      {"\\B{1,5}", [&] { return Rep(nb(), 1, 5); }, {{1, 1}, {3, 3}}},
      {"\\B{2,5}", [&] { return Rep(nb(), 2, 5); }, {{1, 1}, {3, 3}}},
      {"\\B{3}", [&] { return Rep(nb(), 3, 3); }, {{1, 1}, {3, 3}}},
      {"\\b{2,}", [&] { return Rep(wb(), 2, kInf); }, {{0, 0}, {2, 2}}},
      {"${2}", [&] { return Rep(eol(), 2, 2); }, {{2, 2}, {3, 3}}},
      {"non-boundary{2}", [&] { return Rep(ub(), 2, 2); }, {{1, 1}, {3, 3}}},
  };
  for (const Case& c : cases) {
    Engine e;
    e.Use(c.build());
    EXPECT_EQ(e.All(u"ab\n"), c.expected) << c.regex;
  }
}

TEST(MatcherCore, NegativeLookaheadUndoAtOnceOrDeferred) {
  for (bool atOnce : {true, false}) {
    Engine e;
    TPatternGroup* g1 = e.NewGroup(1);
    e.P().NegativeUndoAtOnce = atOnce;
    // (?!(a)b). over "abc": refused at 0, matches "b" at 1; deferred, the
    // capture the refused start made stays (Java answers group 1 = "a")
    e.Use(Seq({Ahead(Seq({Cap(g1, Ch(u'a')), Ch(u'b')}), true), Any()}));
    ASSERT_TRUE(e.Find(u"abc")) << atOnce;
    EXPECT_EQ(e.Span(), std::make_pair(1, 2));
    EXPECT_EQ(e.GroupText(1), atOnce ? u"<none>" : u"a") << atOnce;
  }
}

TEST(MatcherCore, PositiveLookaheadKeepsCapturesAndPosition) {
  for (bool compact : {true, false}) {
    Engine e;
    TPatternGroup* g1 = e.NewGroup(1);
    e.P().LookaroundCompactsStack = compact;
    e.Use(Seq({Ahead(Cap(g1, Text(u"ab"))), Ch(u'a')}));
    ASSERT_TRUE(e.Find(u"xab")) << compact;
    EXPECT_EQ(e.Span(), std::make_pair(1, 2));
    EXPECT_EQ(e.M.GroupByNumber(1)->PendingCount, 0);
    EXPECT_EQ(e.GroupText(1), u"ab") << compact;
  }
}

TEST(MatcherCore, LookaheadAlternativeSurvivesEveryCompactionMode) {
  for (bool compact : {true, false}) {
    Engine e;
    e.P().LookaroundCompactsStack = compact;
    e.Use(Seq({Group(Alt({Ahead(Ch(u'a')), Text(u"ab")})), Ch(u'c')}));
    ASSERT_TRUE(e.Find(u"abc")) << compact;
    EXPECT_EQ(e.Span(), std::make_pair(0, 3));
  }
}

TEST(MatcherCore, PossessiveGroupUnderBothStackModes) {
  for (bool compact : {true, false}) {
    Engine e;
    e.P().PossessiveCompactsStack = compact;
    e.Use(Seq({Rep(Group(Alt({Ch(u'a'), Text(u"ab")})), 1, kInf, false, true), Ch(u'c')}));
    EXPECT_EQ(e.All(u"abc aac"), (Spans{{4, 7}})) << compact;
  }
}

TEST(MatcherCore, ResetInnerCapturesAtEachIteration) {
  for (bool reset : {false, true}) {
    Engine e;
    TPatternGroup* g1 = e.NewGroup(1);
    e.P().ResetInnerCaptures = reset;
    e.Use(Rep(Group(Alt({Cap(g1, Ch(u'a')), Ch(u'b')})), 1, kInf));
    ASSERT_TRUE(e.Find(u"ab"));
    EXPECT_EQ(e.Span(), std::make_pair(0, 2));
    EXPECT_EQ(e.GroupText(1), reset ? u"<none>" : u"a");
  }
}

TEST(MatcherCore, EmptyIterationEndsRepetitionOrFails) {
  for (bool failEmpty : {false, true}) {
    Engine e;
    TPatternGroup* g1 = e.NewGroup(1);
    e.P().FailEmptyIteration = failEmpty;
    e.Use(Rep(Group(Cap(g1, Rep(Ch(u'a'), 0, 1))), 0, kInf));
    ASSERT_TRUE(e.Find(u"b"));
    EXPECT_EQ(e.Span(), std::make_pair(0, 0));
    EXPECT_EQ(e.GroupText(1), failEmpty ? u"<none>" : u"");
  }
}

TEST(MatcherCore, LongestMatchModeReportsTheLongest) {
  for (bool longest : {false, true}) {
    Engine e;
    e.P().LongestMatch = longest;
    e.Use(Alt({Ch(u'a'), Text(u"abc"), Text(u"ab")}));
    ASSERT_TRUE(e.Find(u"abcd"));
    EXPECT_EQ(e.Span(), std::make_pair(0, longest ? 3 : 1));
    // A match that reaches the subject end is taken at once.
    ASSERT_TRUE(e.Find(u"ab"));
    EXPECT_EQ(e.Span(), std::make_pair(0, longest ? 2 : 1));
  }
}

TEST(MatcherCore, BalancingGroupsPairOpenersWithClosers) {
  struct Case {
    std::u16string subject;
    bool found;
  };
  for (const Case& c : {Case{u"aabb", true}, Case{u"ab", true}, Case{u"aabbb", false},
                        Case{u"abb", false}}) {
    Engine e;
    TPatternGroup* open = e.NewGroup(1);
    TPatternToken* balance = Group(Ch(u'b'));
    balance->BalanceGroup = open;
    e.Use(Seq({TPatternToken::CreateSubjectEdge(true), Rep(Cap(open, Ch(u'a')), 1, kInf),
               Rep(Group(balance), 1, kInf), TPatternToken::CreateSubjectEdge(false)}));
    EXPECT_EQ(e.Find(c.subject), c.found) << std::string(c.subject.begin(), c.subject.end());
    if (c.found) {
      EXPECT_FALSE(e.M.GroupByNumber(1)->HasValue());
    }
  }
}

// Calls: the body of group 1 is reached only through calls.
struct CallFixture {
  Engine e;
  TPatternGroup* g1;
  TPatternGroup* g2;
  TPatternGroup* g3;
  explicit CallFixture(uint8_t mode) {
    g1 = e.NewGroup(1);
    g2 = e.NewGroup(2);
    g3 = e.NewGroup(3);
    // group 1 := \2 (d)
    TPatternToken* body = Cap(g1, Seq({TPatternToken::CreateBackref(g2, 0), Cap(g3, Ch(u'd'))}));
    e.P().ExtraChains.push_back(body);
    // (c) (?1)
    e.Use(Seq({Cap(g2, Ch(u'c')), TPatternToken::CreateCall(g1, mode)}));
  }
};

TEST(MatcherCore, CallModesDecideWhatCapturesSurviveTheCall) {
  struct Case {
    uint8_t mode;
    bool found;
    std::u16string group3;
  };
  for (const Case& c : {Case{0, true, u"d"}, Case{1, true, u"<none>"}, Case{2, false, u""}}) {
    CallFixture f(c.mode);
    ASSERT_EQ(f.e.Find(u"ccd"), c.found) << int(c.mode);
    EXPECT_EQ(f.e.M.Status, pmsNone);
    if (c.found) {
      EXPECT_EQ(f.e.Span(), std::make_pair(0, 3));
      EXPECT_EQ(f.e.GroupText(3), c.group3) << int(c.mode);
    }
  }
}

TEST(MatcherCore, RecursionWithoutProgressStopsWithInfiniteRecursion) {
  {
    // The whole pattern calls itself before consuming anything.
    Engine e;
    e.Use(Alt({TPatternToken::CreateCall(e.P().Groups, 0), Ch(u'a')}));
    EXPECT_FALSE(e.Find(u"aaa"));
    EXPECT_EQ(e.M.Status, pmsInfiniteRecursion);
    EXPECT_EQ(e.M.StatusMessage(), u"你的正则表达式进行不做事先通过文本，从而造成无限循环的递归调用。");
  }
  {
    // Group 1 calls itself at the same position.
    Engine e;
    TPatternGroup* g1 = e.NewGroup(1);
    TPatternToken* call = TPatternToken::CreateCall(g1, 0);
    e.Use(Seq({Ch(u'x'), Cap(g1, Alt({call, Ch(u'a')}))}));
    EXPECT_FALSE(e.Find(u"xa"));
    EXPECT_EQ(e.M.Status, pmsInfiniteRecursion);
  }
}

TEST(MatcherCore, RecursionThatConsumesMatchesNestedText) {
  // group 1 := a (?1)? b over "aaabbb"
  Engine e;
  TPatternGroup* g1 = e.NewGroup(1);
  TPatternToken* call = Rep(TPatternToken::CreateCall(g1, 0), 0, 1);
  e.Use(Cap(g1, Seq({Ch(u'a'), call, Ch(u'b')})));
  ASSERT_TRUE(e.Find(u"xaaabbbb"));
  EXPECT_EQ(e.Span(), std::make_pair(1, 7));
  EXPECT_EQ(e.M.Status, pmsNone);
}

// A lazy repetition whose further repetitions consume nothing must not spin
// until the step limit: more of them lead nowhere new.
TEST(MatcherCore, LazyRepetitionOfEmptyMatchesEndsQuietly) {
  struct Case {
    std::u16string subject;
    bool found;
    std::pair<int, int> span;
  };
  for (const Case& c : {Case{u"ab", false, {}}, Case{u"abc", true, {2, 3}}}) {
    Engine e;
    TPatternGroup* g1 = e.NewGroup(1);
    // ()\1+?c and \B*?c
    e.Use(Seq({Cap(g1, TPatternToken::CreateEmpty()),
               Rep(TPatternToken::CreateBackref(g1, 0), 1, kInf, true), Ch(u'c')}));
    EXPECT_EQ(e.Find(c.subject), c.found);
    EXPECT_EQ(e.M.Status, pmsNone);
    if (c.found) {
      EXPECT_EQ(e.Span(), c.span);
    }
    Engine w;
    w.Use(Seq({Rep(TPatternToken::CreateWordBoundary(2, nullptr), 0, kInf, true), Ch(u'c')}));
    EXPECT_EQ(w.Find(c.subject), c.found);
    EXPECT_EQ(w.M.Status, pmsNone);
    EXPECT_LT(TPatternMatcherProbe(w.M).BacktrackCount(), 100);
  }
}

TEST(MatcherCore, NestedQuantifiersStopAtTheStepLimit) {
  Engine e;
  // ()(a*)*\1b over thirty a's: the backreference (to an empty capture)
  // keeps the starts from being ruled out ahead, so the run meets the limit.
  TPatternGroup* g1 = e.NewGroup(1);
  e.Use(Seq({Cap(g1, TPatternToken::CreateEmpty()), Rep(Group(Rep(Ch(u'a'), 0, kInf)), 0, kInf),
             TPatternToken::CreateBackref(g1, 0), Ch(u'b')}));
  EXPECT_FALSE(e.Find(std::u16string(30, u'a')));
  EXPECT_EQ(e.M.Status, pmsCatastrophicBacktracking);
  EXPECT_EQ(TPatternMatcherProbe(e.M).BacktrackCount(), 4000004);
  EXPECT_EQ(e.M.StatusMessage(), u"你的正则表达式导致灾难性倒退，使它过于复杂，运行直到完成。");
}

TEST(MatcherCore, AWholeSearchIsBoundedEvenWhenEachRunIsNot) {
  // Every attempt stays far below its own allowance, but a whole search over
  // many attempt positions runs out of the per-search budget.
  // ()a*a*\1b: the backreference keeps the starts from being ruled out ahead.
  Engine e;
  e.KeepGraph = true;
  TPatternGroup* g1 = e.NewGroup(1);
  e.Use(Seq({Cap(g1, TPatternToken::CreateEmpty()), Rep(Ch(u'a'), 0, kInf), Rep(Ch(u'a'), 0, kInf),
             TPatternToken::CreateBackref(g1, 0), Ch(u'b')}));
  e.M.SearchStepBase = 1000000;
  std::u16string s(1000, u'a');
  EXPECT_FALSE(e.Find(s));
  EXPECT_EQ(e.M.Status, pmsCatastrophicBacktracking);
  EXPECT_LT(TPatternMatcherProbe(e.M).BacktrackCount(), 4000004);
}

TEST(MatcherCore, GreedyCharOverTenMillionCharactersUsesOneEntry) {
  Engine e;
  e.Use(Seq({Rep(Ch(u'a'), 0, kInf), Ch(u'a')}));
  // (The backtracker's own run: the match automaton would take no entry.)
  e.M.UseMatchDfa = false;
  const int n = 10000000;
  ASSERT_TRUE(e.Find(std::u16string(n, u'a')));
  EXPECT_EQ(e.Span(), std::make_pair(0, n));
  // The stack never grew past its first size.
  EXPECT_EQ(TPatternMatcherProbe(e.M).StackCapacity(), kBacktrackStackFirst);
}

TEST(MatcherCore, StackLimitRefusesTheEntryPastTenMillion) {
  Engine e;
  // (ab)* as one text token: one entry per repetition, then a failing 'c'.
  e.Use(Seq({Rep(Text(u"ab"), 0, kInf), Ch(u'c')}));
  // The start automaton, and the search for the required "c", would see
  // that no start can match and never run it.
  e.M.UseStartDfa = false;
  e.M.UseLiteralPrefilter = false;
  std::u16string s;
  s.reserve(2 * 10000002);
  for (int i = 0; i < 10000002; ++i) s += u"ab";
  EXPECT_FALSE(e.Find(s));
  EXPECT_EQ(e.M.Status, pmsCatastrophicBacktracking);
  // The push that would need the 10,000,001st entry is refused.
  EXPECT_EQ(TPatternMatcherProbe(e.M).StackCapacity(), 10000000);
  EXPECT_EQ(TPatternMatcherProbe(e.M).StackTop(), 10000000);
}

// ---- token events ----

struct EventHost {
  TPatternTokenVerdict answer = ptvDefault;
  int calls = 0;
  TPatternMatcher* abortTarget = nullptr;
  TPatternTokenVerdict Answer(TPatternMatcherState*) {
    ++calls;
    if (abortTarget) abortTarget->Abort();
    return answer;
  }
};

TEST(MatcherCore, OnMatchVerdicts) {
  struct Case {
    TPatternTokenVerdict verdict;
    bool found;
    std::pair<int, int> span;
    TPatternMatcherStatus status;
  };
  for (const Case& c : {Case{ptvDefault, true, {0, 4}, pmsNone}, Case{ptvMatch, true, {0, 4}, pmsNone},
                        Case{ptvAccept, true, {0, 2}, pmsNone}, Case{ptvFail, true, {4, 8}, pmsNone},
                        Case{ptvStop, false, {}, pmsNone},
                        Case{ptvAbort, false, {}, pmsStoppedByEvent}}) {
    Engine e;
    EventHost host;
    TPatternToken* ab = Text(u"ab");
    e.Use(Seq({ab, Text(u"cd")}));
    e.Data = nullptr;
    host.answer = c.verdict;
    // The event fails only the first "ab" when asked to fail.
    ab->OnMatch = TPatternTokenEvent::Bind<&EventHost::Answer>(&host);
    if (c.verdict == ptvFail) {
      struct FailFirst {
        int n = 0;
        TPatternTokenVerdict Answer(TPatternMatcherState*) { return n++ == 0 ? ptvFail : ptvDefault; }
      };
      static FailFirst ff;
      ff.n = 0;
      ab->OnMatch = TPatternTokenEvent::Bind<&FailFirst::Answer>(&ff);
    }
    EXPECT_EQ(e.Find(u"abcdabcd"), c.found) << int(c.verdict);
    EXPECT_EQ(e.M.Status, c.status) << int(c.verdict);
    if (c.found) {
      EXPECT_EQ(e.Span(), c.span) << int(c.verdict);
    }
  }
}

TEST(MatcherCore, OnFailVerdictMatchTreatsTheFailedTokenAsMatched) {
  Engine e;
  EventHost host;
  host.answer = ptvMatch;
  TPatternToken* x = Ch(u'x');
  x->OnFail = TPatternTokenEvent::Bind<&EventHost::Answer>(&host);
  e.Use(Seq({Ch(u'a'), x, Ch(u'b')}));
  ASSERT_TRUE(e.Find(u"ab"));
  // The failed token consumed nothing: 'b' is tried where 'x' was.
  EXPECT_EQ(e.Span(), std::make_pair(0, 2));
  EXPECT_EQ(host.calls, 1);
}

TEST(MatcherCore, AbortIsStickyAcrossFinds) {
  Engine e;
  EventHost host;
  host.abortTarget = &e.M;
  TPatternToken* b = Ch(u'b');
  e.Use(b);
  ASSERT_TRUE(e.Find(u"abab"));
  // Abort between two finds: the next find must not wipe it.
  e.M.Abort();
  EXPECT_FALSE(e.M.FindNext());
  EXPECT_EQ(e.M.Status, pmsAborted);
  EXPECT_FALSE(e.Find(u"abab"));
  EXPECT_EQ(e.M.Status, pmsAborted);
  e.M.ClearAbort();
  EXPECT_TRUE(e.Find(u"abab"));
  // Abort from inside a run (as another thread would) ends it at once.
  b->OnMatch = TPatternTokenEvent::Bind<&EventHost::Answer>(&host);
  EXPECT_FALSE(e.Find(u"abab"));
  EXPECT_EQ(e.M.Status, pmsAborted);
  EXPECT_EQ(host.calls, 1);
}

struct StartedFlag {
  std::atomic<bool> started{false};
  TPatternTokenVerdict Mark(TPatternMatcherState*) {
    started.store(true);
    return ptvDefault;
  }
};

TEST(MatcherCore, AbortFromAnotherThreadEndsALongRun) {
  Engine e;
  StartedFlag flag;
  TPatternToken* x = Ch(u'x');
  x->OnMatch = TPatternTokenEvent::Bind<&StartedFlag::Mark>(&flag);
  e.Use(Seq({x, Rep(Group(Rep(Ch(u'a'), 0, kInf)), 0, kInf), Ch(u'b')}));
  e.Data = std::make_unique<TKVEditorDataUnicodeString>(u"x" + std::u16string(40, u'a'));
  bool found = true;
  std::thread worker([&] { found = e.Ready().FindInData(e.Data.get()); });
  while (!flag.started.load()) std::this_thread::yield();
  e.M.Abort();
  worker.join();
  EXPECT_FALSE(found);
  EXPECT_EQ(e.M.Status, pmsAborted);
  EXPECT_LT(TPatternMatcherProbe(e.M).BacktrackCount(), 4000004);
}

// The messages the user sees for each status, as the system words them.
TEST(MatcherCore, StatusMessagesFollowTheStatus) {
  Engine e;
  struct Case {
    TPatternMatcherStatus status;
    const char16_t* message;
  };
  for (const Case& c : {Case{pmsCatastrophicBacktracking, u"你的正则表达式导致灾难性倒退，使它过于复杂，运行直到完成。"},
                        Case{pmsInfiniteRecursion, u"你的正则表达式进行不做事先通过文本，从而造成无限循环的递归调用。"},
                        Case{pmsZeroLengthMatch, u"你的正则表达式找到零长度匹配。"},
                        Case{pmsNonParticipatingGroup, u"替换字符串已到非参与组反向引用。"},
                        Case{pmsInvalidSplitLimit, u"将字符串拆分为无效的限制。"},
                        Case{pmsNone, u"将字符串拆分为无效的限制。"},
                        Case{pmsAborted, u"将字符串拆分为无效的限制。"},
                        Case{pmsStoppedByEvent, u"将字符串拆分为无效的限制。"}}) {
    e.M.Status = c.status;
    EXPECT_EQ(e.M.StatusMessage(), c.message) << int(c.status);
  }
}

TEST(MatcherCore, FindFromWithLimitTreatsTheSpanAsTheSubject) {
  Engine e;
  e.Use(Seq({TPatternToken::CreateSubjectEdge(true), Text(u"cd")}));
  e.Data = std::make_unique<TKVEditorDataUnicodeString>(u"abcdef");
  EXPECT_FALSE(e.Ready().FindFrom(2 * 2, 6 * 2, e.Data.get(), false));
  ASSERT_TRUE(e.Ready().FindFrom(2 * 2, 6 * 2, e.Data.get(), true));
  EXPECT_EQ(e.Span(), std::make_pair(2, 4));
}

TEST(MatcherCore, FindInStringDetachesGroups) {
  Engine e;
  TPatternGroup* g1 = e.NewGroup(1);
  e.Use(Cap(g1, Text(u"bc")));
  ASSERT_TRUE(e.Ready().FindInString(u"abcd", true));
  EXPECT_EQ(e.M.Subject, nullptr);
  EXPECT_EQ(g1->GetText(), u"bc");
}

TEST(MatcherCore, SetMatchMakesGroupZeroTheGivenRange) {
  Engine e;
  e.Use(Ch(u'x'));
  e.Data = std::make_unique<TKVEditorDataUnicodeString>(u"abcdef");
  PosKVEdit from, to;
  from.Offset = 1 * 2;
  to.Offset = 4 * 2;
  e.M.SetMatch(e.Data.get(), from, to, 0, e.Data->Size);
  EXPECT_EQ(e.GroupText(0), u"bcd");
  EXPECT_EQ(e.M.PrevMatchEnd, 4 * 2);
  // The next find goes on after the given match.
  ASSERT_FALSE(e.M.FindNext());
}

TEST(MatcherCore, ShiftAndFindNextFollowsAnEdit) {
  Engine e;
  e.Use(Ch(u'x'));
  ASSERT_TRUE(e.Find(u"axbxc"));
  EXPECT_EQ(e.Span(), std::make_pair(1, 2));
  // Delete the match, then go on from there.
  e.M.DeleteMatch();
  EXPECT_EQ(e.Data->GetAllText(), u"abxc");
  ASSERT_TRUE(e.M.ShiftAndFindNext(1 * 2, 0));
  EXPECT_EQ(e.Span(), std::make_pair(2, 3));
}

// Deltas that would carry the bounds past the buffer, or past 32 bits, stop
// the search instead of wrapping around.
TEST(MatcherCore, ShiftAndFindNextWithAnOversizedDelta) {
  for (int32_t delta : {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}) {
    Engine e;
    e.Use(Ch(u'x'));
    ASSERT_TRUE(e.Find(u"axbxc"));
    EXPECT_FALSE(e.M.ShiftAndFindNext(2, delta)) << delta;
    EXPECT_EQ(e.M.Status, pmsNone);
  }
}

// A backreference whose group is missing never matches, under either rule for
// unset groups, and wherever it stands.
TEST(MatcherCore, BackrefWithoutAGroupFails) {
  for (bool unsetEmpty : {false, true}) {
    Engine e;
    e.P().BackrefUnsetMatchesEmpty = unsetEmpty;
    e.Use(Alt({TPatternToken::CreateBackref(nullptr, 0), Seq({Ch(u'a'), TPatternToken::CreateBackref(nullptr, 1)}),
               Ch(u'b')}));
    EXPECT_EQ(e.All(u"aab"), (Spans{{2, 3}})) << unsetEmpty;
  }
}

}  // namespace
}  // namespace vtq
