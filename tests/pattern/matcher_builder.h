#pragma once
// Hand-building patterns for the matcher tests through the token
// constructors, and a small harness that runs them over UTF-16 text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "buffer/unicode_string_data.h"
#include "pattern/pattern.h"
#include "pattern/pattern_matcher.h"
#include "pattern/pattern_optimizer.h"
#include "pattern/literal_prefilter.h"
#include "pattern_builder.h"

namespace vtq {

// The tests' way into the matcher's private core, for the checks that look
// at the backtrack stack and the run state step by step.
class TPatternMatcherProbe {
 public:
  explicit TPatternMatcherProbe(TPatternMatcher& m) : M(m) {}
  int32_t& BacktrackCount() { return M.BacktrackCount; }
  int32_t& BacktrackLimit() { return M.BacktrackLimit; }
  int64_t& SearchBacktrackLimit() { return M.SearchBacktrackLimit; }
  int64_t& SearchBacktrackCount() { return M.SearchBacktrackCount; }
  int32_t& StackCapacity() { return M.StackCapacity; }
  int32_t& StackTop() { return M.StackTop; }
  const TBackTrackInfo& Entry(int32_t index) const {
    if (index < 0 || index >= M.StackTop) throw std::out_of_range("no backtrack entry there");
    return M.Stack[size_t(index)];
  }
  PosKVEdit& TestPos() { return M.TestPos; }
  // The start automaton of the current search (nullptr when there is none)
  // and whether it is still in use.
  const TStartDfa* StartDfa() const { return T().Dfa.get(); }
  bool StartDfaInUse() const { return T().DfaKnown == 1; }
  // Whether the automaton finds the starts for now (switched on by failed
  // runs, off again by matches close together).
  bool StartDfaOn() const { return T().DfaOn; }
  // Whether the search runs its matching runs with visited bits.
  bool BoundedOn() const { return T().BoundedOn; }
  // Whether the search's matches came from the match automaton (it was in
  // use and did not give up).
  bool MatchDfaOn() const { return T().MatchDfaKnown == 1; }
  // Whether the automaton's starts are found by the unit before each and the
  // unit at it (a start that must follow a line break, say).
  bool MatchDfaAroundOn() const { return T().MatchDfaAroundKnown == 1; }
  // Whether the automaton's starts may be found as pairs of units (the
  // first two of a match), and the runs that ended where they joined the
  // states of an earlier failed run.
  bool MatchDfaPairOn() const { return T().MatchDfaPairKnown == 1; }
  int64_t MatchDfaJoinedRuns() const { return T().MatchDfaJoinedRuns; }
  // The passes from every start at once that ran to a match or to the
  // subject's end.
  int64_t MatchDfaSearches() const { return T().MatchDfaSearches; }
  // The starts the literal checks before the runs passed over (over a
  // UTF-16 string), in both kinds of search: the automaton's own scans and
  // the prefilter's starts.
  int64_t MatchDfaWindowRefusals() const {
    if (T().Prefilter == nullptr) return 0;
    return T().Prefilter->Windows[0].Refusals + T().Prefilter->Windows[1].Refusals;
  }
  // Whether they are found by the units a leading lookbehind reads.
  bool MatchDfaBehindOn() const { return T().MatchDfaBehindKnown == 1; }
  // Whether the automaton knows a lookaround of several characters.
  bool MatchDfaReadsLongLookarounds() const {
    if (T().MatchDfa == nullptr) return false;
    for (const TPatternToken* t : T().MatchDfa->AssertTokens())
      if (LookaroundFixedWidth(t) > 1) return true;
    return false;
  }
  // The chains of counted states the automaton has made (TMatchDfa::ChainOf).
  int64_t MatchDfaChainsMade() const { return T().MatchDfa != nullptr ? T().MatchDfa->ChainsMade() : 0; }
  int64_t MatchDfaClears() const { return T().MatchDfa != nullptr ? T().MatchDfa->Clears() : 0; }
  // Matches the automaton found whose groups the backtracker had to fill.
  int64_t MatchDfaSpanMisses() const { return T().MatchDfaSpanMisses; }
  // The starts the program runner tried in this matcher's life, and
  // whether it is still in use in the current search.
  int64_t RunnerRuns() const { return T().Runner != nullptr ? T().Runner->Runs : 0; }
  int64_t RunnerByteRuns() const { return T().Runner != nullptr ? T().Runner->ByteRuns : 0; }
  bool RunnerInUse() const { return T().RunnerKnown == 1; }
  // The repetitions of lazy single-character tokens taken at once.
  int64_t LazyRepeatsAhead() const { return M.LazyRepeatsAhead; }
  int64_t GivenBackAtOnce() const { return M.GivenBackAtOnce; }
  // Whether the pattern runs through the chain runners (linear_chain.cpp).
  bool RunsAsChain() { return M.ChainUsable(); }
  // Whether the required-literal prefilter is still in use in this search.
  bool PrefilterOn() const { return T().PrefilterKnown == 1 && T().Prefilter != nullptr && T().Prefilter->On; }
  // The units the prefilter's calls passed over and the characters it read
  // back from occurrences, since it (last) came on (0 without a prefilter).
  int64_t PrefilterPassed() const { return T().Prefilter != nullptr ? T().Prefilter->Passed : 0; }
  int64_t PrefilterWalked() const { return T().Prefilter != nullptr ? T().Prefilter->Walked : 0; }
  // The starts the prefilter gave since it (last) came on.
  int64_t PrefilterCalls() const { return T().Prefilter != nullptr ? T().Prefilter->Calls : 0; }
  void Backtrack() { M.Backtrack(); }
  void StartSearchBudget() { M.StartSearchBudget(); }
  // Whether none of the byte and automaton tables counts as made (as in a
  // new matcher, whatever its memory held: each table is written whole
  // under its flag before it is read; the search state of a matcher that
  // never searched is not made at all).
  bool TablesUnmade() const {
    const bool bytes = !M.SubjectBytes.TablesMade && !M.SubjectBytes.On &&
                       M.SubjectBytes.FoldMode == M.SubjectBytes.kNoFold && M.SubjectBytes.For == nullptr;
    const TPatternMatcher::TSearchTables& t = T();
    return bytes && t.DfaKnown < 0 && t.Dfa == nullptr && t.DfaWordTests == 0 && t.MatchDfaKnown < 0 &&
           t.MatchDfa == nullptr && t.MatchDfaPairKnown < 0 && t.MatchDfaBytePairKnown < 0 &&
           t.MatchDfaAroundKnown < 0 && t.MatchDfaAroundBytesKnown < 0 && t.MatchDfaBehindKnown < 0 &&
           t.MatchDfaAfterUnits.empty();
  }
  // Whether the matcher has made its search state (its first search does).
  bool SearchStateMade() const { return M.SearchTablesMade; }
  bool RepeatToken(int32_t count, bool withEntries, bool allRequired) {
    return M.RepeatToken(count, withEntries, allRequired);
  }

 private:
  // The matcher's search state; before its first search, a new one (what
  // the first search makes).
  const TPatternMatcher::TSearchTables& T() const {
    static const TPatternMatcher::TSearchTables none{};
    return M.SearchTablesMade ? M.Tables : none;
  }
  TPatternMatcher& M;
};

}  // namespace vtq

namespace vtq::mtest {

inline constexpr int32_t kInf = kPatternUnbounded;

// The chain builders of pattern_builder.h under the names these tests use.
using test::Ch;
using test::Text;
inline TPatternToken* Seq(std::initializer_list<TPatternToken*> tokens) { return test::Chain(tokens); }
inline TPatternToken* Alt(std::initializer_list<TPatternToken*> heads) { return test::Alternatives(heads); }

inline TPatternToken* Rep(TPatternToken* t, int32_t min, int32_t max, bool lazy = false,
                          bool possessive = false) {
  t->SetRepeat(min, max, lazy, possessive);
  return t;
}

inline TPatternToken* Any() { return TPatternToken::CreateAnyChar(); }
inline TPatternToken* Group(TPatternToken* sub) { return TPatternToken::CreateGroup(sub, false, false); }
inline TPatternToken* Ahead(TPatternToken* sub, bool negative = false) {
  return TPatternToken::CreateGroup(sub, true, negative);
}
inline TPatternToken* Atomic(TPatternToken* sub) {
  TPatternToken* g = Group(sub);
  g->Atomic = true;
  return g;
}

// A lookbehind that steps its forward-reading sub-chain leftwards.
inline TPatternToken* Behind(TPatternToken* sub, int32_t minLen, int32_t maxLen,
                             bool negative = false) {
  TPatternToken* g = TPatternToken::CreateGroup(sub, true, negative);
  g->LookbehindMin = minLen;
  g->LookbehindMax = maxLen;
  return g;
}

// A group token that captures `group`.
inline TPatternToken* Cap(TPatternGroup* group, TPatternToken* sub) {
  TPatternToken* g = Group(sub);
  g->CaptureGroup = group;
  group->Token = g;
  return g;
}

// A pattern with its matcher and a UTF-16 subject. Offsets reported by the
// helpers are in characters.
struct Engine {
  TPatternMatcher M;
  std::unique_ptr<TKVEditorDataUnicodeString> Data;
  bool Optimized = false;
  // Set by the few tests that pin step counts of the graph as built.
  bool KeepGraph = false;

  Engine() { M.Pattern = std::make_unique<TPattern>(); }
  TPattern& P() { return *M.Pattern; }

  TPatternGroup* NewGroup(int32_t number, const std::u16string& name = u"") {
    auto* g = new TPatternGroup(name, number);
    P().AddGroup(g);
    return g;
  }
  void Use(TPatternToken* start) { P().Start = start; }

  // With VTQ_OPTIMIZE_MATCHER_TESTS set (the test_pattern_optimized run),
  // every pattern goes through OptimizeAll before its first search, so each
  // matcher test checks the optimized graph against the same expectations.
  static bool OptimizeFirst() {
    static const bool on = [] {
      const char* v = std::getenv("VTQ_OPTIMIZE_MATCHER_TESTS");
      return v != nullptr && *v != 0 && *v != '0';
    }();
    return on;
  }
  // The matcher, ready to search: call finds through it.
  TPatternMatcher& Ready() {
    if (OptimizeFirst() && !Optimized && !KeepGraph && P().Start != nullptr) P().OptimizeAll();
    Optimized = true;
    return M;
  }

  bool Find(const std::u16string& s) {
    Data = std::make_unique<TKVEditorDataUnicodeString>(s);
    return Ready().FindInData(Data.get());
  }
  std::pair<int, int> Span() const { return {M.MatchStart.Offset / 2, M.MatchEnd.Offset / 2}; }

  // Every match of a find-next loop over the whole subject.
  std::vector<std::pair<int, int>> All(const std::u16string& s, int limit = 100) {
    std::vector<std::pair<int, int>> r;
    bool ok = Find(s);
    while (ok && int(r.size()) < limit) {
      r.push_back(Span());
      ok = M.FindNext();
    }
    return r;
  }

  // The text of a group's current capture, or "<none>" when it did not take
  // part in the match.
  std::u16string GroupText(int32_t number) {
    TPatternGroup* g = M.GroupByNumber(number);
    if (g == nullptr || !g->Participated()) return u"<none>";
    return g->GetText();
  }
};

using Spans = std::vector<std::pair<int, int>>;

// A pattern built by hand, a subject and every match the find loop reports.
struct FindAllCase {
  const char* name;
  std::function<TPatternToken*()> build;
  std::u16string subject;
  Spans expected;
};
inline void PrintTo(const FindAllCase& c, std::ostream* os) { *os << c.name; }

// Runs the case (after `setup` adjusts the pattern) and checks every match,
// and that the search ended without an error status.
inline void ExpectFindsAll(const FindAllCase& c, const std::function<void(Engine&)>& setup = {}) {
  Engine e;
  e.Use(c.build());
  if (setup) setup(e);
  EXPECT_EQ(e.All(c.subject), c.expected) << c.name;
  EXPECT_EQ(e.M.Status, pmsNone) << c.name;
}

}  // namespace vtq::mtest
