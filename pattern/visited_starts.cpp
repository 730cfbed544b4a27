// The starts of a search from which no path of the pattern can match, found
// by running the pattern's start program depth first with one visited bit
// per (instruction, position): a state seen once is never followed again,
// neither later from the same start nor from any later start, since whether
// a path from it reaches the program's end depends on the state alone. The
// backtracker then runs only from starts where a match is possible, and
// what it finds there is what it would have found without the skip.
#include <algorithm>

#include "pattern/pattern_matcher.h"

namespace vtq {

namespace {

// Failed runs may take this many steps, plus kFailedStepsPerChar per
// character their starts went past, before the starts are ruled out ahead.
constexpr int64_t kFailedStepsBase = 4096;
constexpr int64_t kFailedStepsPerChar = 16;
// The same for the start automaton, which costs less per start.
constexpr int64_t kDfaFailedStepsBase = 1024;
constexpr int64_t kDfaFailedStepsPerChar = 4;
// What a failed run of the token graph costs beyond its counted steps (the
// scan to its start, setting up, the bookkeeping after it), in steps: a
// pattern whose runs fail after a step or two at many starts (a blank not
// at a line's end, a word without "=" after it) pays that per start, where
// the automaton passes over such starts for a few instructions each. The
// chain runner's failed runs cost little beyond their steps.
constexpr int64_t kDfaFailedRunCharge = 24;
// How often the depth-first run looks for an abort.
constexpr uint32_t kAbortCheckSteps = 4096;

}  // namespace

bool TPatternMatcher::VisitedUsable() {
  if (Tables.VisitedKnown < 0) {
    if (Tables.Visited == nullptr) Tables.Visited = std::make_unique<TVisitedStarts>();
    Tables.Visited->Program = Pattern->Anchored || Pattern->Start == nullptr ? nullptr : TStartProgram::Build(*Pattern);
    // A new program: the old bits mean nothing, every word is cleared.
    Tables.Visited->Bits.clear();
    Tables.Visited->Touched = 0;
    Tables.Visited->Fresh = false;
    Tables.VisitedKnown = Tables.Visited->Program != nullptr ? 1 : 0;
  }
  return Tables.VisitedKnown == 1;
}

// The window begins at MatchStart and reaches as far as the bits allow.
void TPatternMatcher::PrepareVisited() {
  TVisitedStarts& v = *Tables.Visited;
  const int32_t unit = SpanUnits != nullptr ? 2 : Subject->MinUnitBytes();
  const int64_t positions = (int64_t(SubjectEnd) - MatchStart.Offset) / std::max(unit, 1) + 1;
  v.Reset(MatchStart.Offset, unit, int32_t(std::min<int64_t>(positions, int64_t(1) << 30)));
  v.Fresh = true;
  v.SearchStartAt = SearchStart.Offset;
  v.PrevMatchEndAt = PrevMatchEnd;
}

// Whether the bits still hold for a run from MatchStart.
bool TPatternMatcher::VisitedCurrent() const {
  const TVisitedStarts& v = *Tables.Visited;
  return v.Fresh && v.InWindow(MatchStart.Offset) && v.SearchStartAt == SearchStart.Offset &&
         v.PrevMatchEndAt == PrevMatchEnd;
}

// 1: some path of the program matches from start; 0: none does; -1: a path
// left the window, or the search was aborted. Only a run that answers 0
// leaves its bits set.
int TPatternMatcher::VisitedPathFrom(const PosKVEdit& start) {
  TVisitedStarts& v = *Tables.Visited;
  v.Journal.clear();
  const int r = VisitedRun(start);
  if (r != 0) v.TakeBack();
  return r;
}

int TPatternMatcher::VisitedRun(const PosKVEdit& start) {
  TVisitedStarts& v = *Tables.Visited;
  const std::vector<TStartInstr>& code = v.Program->Code;
  v.Stack.clear();
  v.Stack.push_back({v.Program->Entry, start});
  uint32_t steps = 0;
  while (!v.Stack.empty()) {
    const TVisitedStarts::TPending e = v.Stack.back();
    v.Stack.pop_back();
    int32_t pc = e.Pc;
    PosKVEdit p = e.Pos;
    while (true) {
      if (!v.InWindow(p.Offset)) return -1;
      if (!v.Visit(pc, p.Offset)) break;
      if (++steps % kAbortCheckSteps == 0 && AbortRequested.load(std::memory_order_relaxed)) return -1;
      const TStartInstr& in = code[size_t(pc)];
      bool goOn = true;
      switch (in.Op) {
        case soMatch:
          return 1;
        case soJump:
          break;
        case soSplit:
          v.Stack.push_back({in.Out2, p});
          break;
        case soAssert:
          // The edge tests read the token under test from Token.
          Token = in.Token;
          goOn = AtEdge(in.Token, p) ? EdgeHolds(in.Token) : TestZeroWidth(in.Token, p);
          break;
        case soConsume:
          if (AtEdge(in.Token, p)) {
            goOn = false;
          } else {
            PosKVEdit w = p;
            goOn = TestOne(in.Token, w);
            p = w;
          }
          break;
        case soFail:
          goOn = false;
          break;
      }
      if (!goOn) break;
      pc = in.Out;
    }
  }
  return 0;
}

// Moves MatchStart on to the first start up to SearchEnd from which a path
// may match (or from which the program cannot tell); false when there is
// none. A window that a path leaves from its own first position switches
// the skipping off for the rest of the search: the backtracker goes on as
// it would have.
bool TPatternMatcher::VisitedSkipStarts() {
  TVisitedStarts& v = *Tables.Visited;
  if (!VisitedCurrent()) PrepareVisited();
  PosKVEdit p = MatchStart;
  while (true) {
    int r = VisitedPathFrom(p);
    if (r < 0 && v.Base != p.Offset) {
      MatchStart = p;
      PrepareVisited();
      r = VisitedPathFrom(p);
    }
    if (r != 0) {
      if (r < 0) Tables.VisitedOn = false;
      MatchStart = p;
      return true;
    }
    if (p.Offset >= SearchEnd.Offset) return false;
    if (SpanUnits != nullptr)
      p.Offset += 2;  // what the string store's NextChar does
    else
      ReadNext(p);
    if (!v.InWindow(p.Offset)) {
      MatchStart = p;
      PrepareVisited();
    }
  }
}

// After a run from MatchStart failed: counts its steps, switches the start
// automaton on when failed runs have cost more than a few steps per
// character (dfa_starts.cpp), and switches the visited-bits skipping on
// when failed runs have cost too much for the distance their starts
// covered. A run stopped by the step limit from a start where no
// path can match at all did not need the limit: its status is taken back
// and the search goes on.
void TPatternMatcher::NoteFailedRun() {
  if (!Tables.DfaOn && UseStartDfa && SkipDeadStarts && Tables.DfaKnown != 0 && !Pattern->Anchored &&
      Status == pmsNone) {
    // (Whether the pattern is a chain is asked of the pattern, not of the
    // path that ran it, so that the automaton comes in at the same start
    // with the fast paths on and off.)
    Tables.DfaFailedSteps += BacktrackCount + (ChainUsable() ? 0 : kDfaFailedRunCharge);
    const int32_t unit = SpanUnits != nullptr ? 2 : std::max(Subject->MinUnitBytes(), 1);
    const int64_t chars = UnitsOf(std::max<int64_t>(0, int64_t(MatchStart.Offset) - SearchStart.Offset), unit);
    // Each time it went out again it takes more to bring it back.
    if (Tables.DfaFailedSteps >= (kDfaFailedStepsBase << std::min(Tables.DfaOffs, 8)) + kDfaFailedStepsPerChar * chars)
      Tables.DfaOn = true;
  } else if (Tables.DfaOn && !StartDfaAtOnce && Status == pmsNone) {
    // A run from a start the automaton found failed: it passed over
    // nothing there that the backtracker would not have.
    Tables.DfaFarPending = false;
    DfaMissed();
  }
  if (Tables.VisitedOn || !SkipDeadStarts || Pattern->Anchored || AbortRequested.load()) return;
  Tables.FailedRunSteps += BacktrackCount;
  const bool limited = Status == pmsCatastrophicBacktracking;
  if (!limited) {
    if (Status != pmsNone) return;
    const int32_t unit = SpanUnits != nullptr ? 2 : std::max(Subject->MinUnitBytes(), 1);
    const int64_t chars = UnitsOf(std::max<int64_t>(0, int64_t(MatchStart.Offset) - SearchStart.Offset), unit);
    if (Tables.FailedRunSteps < kFailedStepsBase + kFailedStepsPerChar * chars) return;
  }
  if (!VisitedUsable()) return;
  Tables.VisitedOn = true;
  if (!limited) return;
  if (!VisitedCurrent()) PrepareVisited();
  if (VisitedPathFrom(MatchStart) != 0) {
    // A match may start here: the limit stands.
    Tables.VisitedOn = false;
    return;
  }
  ResetGroups();
  Status = pmsNone;
  SearchBacktrackCount = 0;
}

}  // namespace vtq
