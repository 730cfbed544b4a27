#pragma once
// The pattern optimizer: rewrites the token graph of a freshly compiled
// pattern so that the matcher does less work, without changing any result.
//
// OptimizeAll runs nine passes in a fixed order: left-factoring of
// alternatives, folding and dissolving of groups, moving leading lookbehinds
// and a leading word-boundary test to the post-match chain, joining leading
// characters into a text, two anchoring decisions, possessive repetitions
// where giving characters back can never help, the first-character set, and
// trimming of zero-width repetitions. OptimizeUnusedCapture serves callers
// that never read group texts: it drops the capture bookkeeping of groups
// that nothing refers to and folds the groups this frees.
//
// Every pass can be switched off (TPatternOptimizer::Passes), so tests can
// run each one alone or compare results with and without it.
//
// A few rewrites are narrower than the plain textual rule would make them,
// because the plain rule changes which text matches:
// - nested repetitions fold only when the inner one is {1,1}, the outer one
//   is {1,1}, or both have the same mode and neither is possessive or atomic;
// - alternatives that start with the same token are factored only when that
//   token can match in one way only (fixed count or possessive, no
//   backtracking inside), because factoring reorders the ways;
// - a repetition inside a group that is called (or anywhere when the whole
//   pattern is called) is never made possessive, since the call returns to a
//   continuation the token graph does not show;
// - a capture moves onto a lone token only when that token closes it the way
//   the group would (not onto zero-width tests, backreferences, calls);
// - a leading lookbehind that reads a capture (backreference, condition) or
//   fires events stays where it is;
// - a lone start-of-range test is removed only when the rest of the pattern
//   always consumes a character, and an optional test anchors nothing;
// - first-character sets of caseless characters hold every code unit that
//   the matcher's case folding maps onto the character.
#include <cstdint>
#include <functional>
#include <unordered_set>
#include <vector>

#include "pattern/pattern.h"
#include "pattern/pattern_token.h"
#include "platform/set.h"

namespace vtq {

// The passes, in the order OptimizeAll runs them.
enum TPatternOptimizerPass : uint8_t {
  popMergeAlternatives,
  popFoldGroups,
  popMoveLookbehinds,
  popJoinLeadingChars,
  popAnchorLeadingAnyStar,
  popDetectAnchored,
  popMakePossessive,
  popBuildFirstChars,
  popTrimZeroWidth,
};
constexpr int kPatternOptimizerPassCount = 9;
using TPatternOptimizerPasses = Set<TPatternOptimizerPass, kPatternOptimizerPassCount>;

// Every pass switched on.
TPatternOptimizerPasses AllPatternOptimizerPasses();

class TPatternOptimizer {
 public:
  explicit TPatternOptimizer(TPattern& pattern) : Pattern(pattern) {}

  TPattern& Pattern;
  TPatternOptimizerPasses Passes = AllPatternOptimizerPasses();

  // The two entries. OptimizeAll needs a non-empty Start (it does nothing
  // otherwise); OptimizeUnusedCapture takes any pattern, optimized or not.
  void OptimizeAll();
  void OptimizeUnusedCapture();

  // ---- the passes (each runs whatever Passes says) ----
  // Left-factors the first alternative list met along the chain, then goes
  // on inside the remaining members.
  void MergeAlternatives(TPatternToken* chain);
  // Folds one-token groups into their token and dissolves {1,1} groups that
  // add nothing.
  void FoldGroups(TPatternToken* chain);
  void MoveLookbehinds();
  void JoinLeadingChars();
  void AnchorLeadingAnyStar();
  void DetectAnchored();
  void MakePossessive(TPatternToken* chain);
  void BuildFirstChars();
  // Removes captures of groups that nothing references or calls; true when
  // at least one was removed.
  bool DropUnusedCaptures(TPatternToken* chain);
  // Calls proc for every token of the chain: the token, its alternatives,
  // its sub-chain (as read after the call), then its owned follower.
  // (Proc is called directly: the walk visits every token of every pass.)
  template <class Proc>
  static void WalkTokens(TPatternToken* chain, Proc&& proc);
  // The per-token step of the last pass.
  void TrimZeroWidth(TPatternToken* token);

 private:
  // Nesting of the recursive walks, and the steps of one possessive test;
  // beyond their bounds a walk leaves the graph as it is.
  int Depth = 0;
  int OverlapSteps = 0;
  // While groups fold: the groups some token of the pattern calls, read once
  // on first need (folding moves calls but makes or drops none).
  std::unordered_set<const TPatternGroup*>* CalledGroups = nullptr;
  bool CalledGroupsNoted = false;
  // Whether some token of the pattern calls the group.
  bool GroupIsCalled(const TPatternGroup* Group);

  // The tokens a walk of MakePossessive has passed through: the first few
  // in place (a small pattern's walk takes nothing from the heap), more in a
  // vector.
  class TVisitedTokens {
   public:
    void push_back(const TPatternToken* t) {
      if (Count < kNear)
        Near[Count] = t;
      else
        Far.push_back(t);
      ++Count;
    }
    void pop_back() {
      --Count;
      if (Count >= kNear) Far.pop_back();
    }
    size_t size() const { return Count; }
    bool Contains(const TPatternToken* t) const {
      for (size_t i = 0; i < Count && i < kNear; ++i)
        if (Near[i] == t) return true;
      for (const TPatternToken* f : Far)
        if (f == t) return true;
      return false;
    }

   private:
    static constexpr size_t kNear = 16;
    const TPatternToken* Near[kNear];
    size_t Count = 0;
    std::vector<const TPatternToken*> Far;
  };

  void MergeList(TPatternToken* head);
  bool TryFoldInto(TPatternToken* x);
  bool TryDissolve(TPatternToken* x);
  void MakePossessiveWalk(TPatternToken* chain);
  bool NoOverlapFrom(const TPatternToken* x, const TPatternToken* t, TVisitedTokens& visited);
  bool ParentCheck(const TPatternToken* x, TVisitedTokens& visited);
};

// Convenience entries: optimize with the given passes switched on.
void OptimizePattern(TPattern& pattern, TPatternOptimizerPasses passes = AllPatternOptimizerPasses());
void OptimizePatternUnusedCapture(TPattern& pattern);

// Every code unit that the matcher's case folding under mode maps onto the
// folded character ch (ch itself when mode is 0). A new, unshared set.
TPatternChar* CreateFoldedCharSet(char16_t ch, uint8_t mode);

}  // namespace vtq
