// The matching run with one visited bit per (instruction, position): the
// pattern's match program (match_program.h) run depth first in the
// backtracker's order, its capture operations logged along the path and
// replayed into the groups once the path reaches the end. A state that was
// explored once and failed fails again, from the same start or a later one
// of the same find, so a find costs at most one visit of each state, where
// the backtracker may take exponential time or push an entry per character
// and capture.
//
// The backtracker runs first; a run that costs more than kBoundedAfterSteps
// steps, or meets the backtracker's step limit, is stopped and its start run
// again here, and the rest of the search runs here too. Where the pattern has no program, or the positions from the
// start to the subject's end do not fit the bits, the backtracker runs that
// start again from its beginning, counting the same steps as before.
#include <algorithm>

#include "pattern/pattern_matcher.h"

namespace vtq {

namespace {

// Steps a backtracker run may take before the search changes to the
// visited bits.
constexpr int64_t kBoundedAfterSteps = 8192;
// How often the run looks for an abort.
constexpr uint32_t kBoundedAbortCheck = 4096;

}  // namespace

bool TPatternMatcher::BoundedUsable() {
  if (BoundedKnown < 0) {
    if (Bounded == nullptr) Bounded = std::make_unique<TBoundedMatch>();
    Bounded->Program = TMatchProgram::Build(*Pattern);
    // A new program: the old bits mean nothing, every word is cleared.
    Bounded->Bits.clear();
    Bounded->Touched = 0;
    Bounded->Fresh = false;
    BoundedKnown = Bounded->Program != nullptr ? 1 : 0;
  }
  return BoundedKnown == 1;
}

// One run from MatchStart (group 0 open there) with the visited bits.
// 1: a match, its captures in the groups and its end in MatchEnd; 0: no
// match from MatchStart; -1: the positions do not fit the bits.
int TPatternMatcher::BoundedAttempt() {
  TBoundedMatch& b = *Bounded;
  const int32_t unit = SpanUnits != nullptr ? 2 : std::max(Subject->MinUnitBytes(), 1);
  if (!(b.Fresh && b.Unit == unit && b.InWindow(MatchStart.Offset) && b.SearchStartAt == SearchStart.Offset &&
        b.PrevMatchEndAt == PrevMatchEnd && b.RejectEmptyAt == RejectEmptyAtPrev)) {
    const int64_t positions = (int64_t(SubjectEnd) - MatchStart.Offset) / unit + 1;
    if (!b.Reset(MatchStart.Offset, unit, positions)) return -1;
    b.Fresh = true;
    b.SearchStartAt = SearchStart.Offset;
    b.PrevMatchEndAt = PrevMatchEnd;
    b.RejectEmptyAt = RejectEmptyAtPrev;
  }
  SkipHint = -1;
  RunEndHint = -1;
  SkipHintSteps = 0;
  BacktrackCount = 0;
  Matched = false;
  LongestSaved.reset();
  // The empty match the backtracker refuses at the start (and takes only
  // when no other path matches).
  const bool refuseEmpty = Pattern->CheckEmptyMatch &&
                           (Pattern->SkipZeroLength || (RejectEmptyAtPrev && MatchStart.Offset == PrevMatchEnd));
  bool refused = false;
  const std::vector<TMatchInstr>& code = b.Program->Code;
  b.Jobs.clear();
  b.Log.clear();
  b.Jobs.push_back({b.Program->Entry, 0, MatchStart});
  uint32_t steps = 0;
  while (!b.Jobs.empty()) {
    const TBoundedMatch::TJob job = b.Jobs.back();
    b.Jobs.pop_back();
    b.Log.resize(size_t(job.LogSize));
    int32_t pc = job.Pc;
    PosKVEdit p = job.Pos;
    while (true) {
      if (!b.InWindow(p.Offset)) {
        b.Fresh = false;
        return -1;
      }
      if (!b.Visit(pc, p.Offset)) break;
      if (++steps % kBoundedAbortCheck == 0 && AbortRequested.load(std::memory_order_relaxed)) {
        Status = pmsAborted;
        b.Fresh = false;
        Token = nullptr;
        return 0;
      }
      const TMatchInstr& in = code[size_t(pc)];
      bool goOn = true;
      switch (in.Op) {
        case moMatch:
          if (refuseEmpty && p.Offset == MatchStart.Offset) {
            refused = true;
            goOn = false;
            break;
          }
          BoundedReplay();
          MatchEnd = p;
          Matched = true;
          Token = nullptr;
          // The bits of a run that found its path are not all failed states.
          b.Fresh = false;
          return 1;
        case moSplit:
          b.Jobs.push_back({in.Out2, int32_t(b.Log.size()), p});
          break;
        case moAssert:
          // The edge tests read the token under test from Token.
          Token = in.Token;
          goOn = AtEdge(in.Token, p) ? EdgeHolds(in.Token) : TestZeroWidth(in.Token, p);
          break;
        case moConsume:
          if (AtEdge(in.Token, p)) {
            goOn = false;
          } else {
            PosKVEdit w = p;
            goOn = TestOne(in.Token, w);
            p = w;
          }
          break;
        case moOpen:
        case moClose:
        case moUnset:
          b.Log.push_back({in.Op, in.Token, p});
          break;
        case moFail:
          goOn = false;
          break;
        case moNotNext: {
          PosKVEdit w = p;
          goOn = AtEdge(in.Token, p) || !TestOne(in.Token, w);
          break;
        }
      }
      if (!goOn) break;
      pc = in.Out;
    }
  }
  Token = nullptr;
  if (!refused) return 0;
  // Only the refused empty match: the backtracker takes it with every
  // capture undone, and the search steps past it.
  MatchEnd = MatchStart;
  Matched = true;
  b.Fresh = false;
  return 1;
}

// The logged capture operations of the matching path, made on the groups
// as the backtracker makes them (no calls: frame 0, level 0).
void TPatternMatcher::BoundedReplay() {
  for (const TBoundedMatch::TLogEntry& e : Bounded->Log) {
    switch (e.Op) {
      case moOpen: e.Token->CaptureGroup->OpenCapture(e.Pos); break;
      case moClose: e.Token->CaptureGroup->CloseCapture(e.Pos, 0, 0); break;
      case moUnset:
        ForEachToken(e.Token->Child, [](TPatternToken* t) {
          if (t->CaptureGroup != nullptr && t->CaptureGroup->Participated()) t->CaptureGroup->AddUnsetCapture(0, 0);
          return false;
        });
        break;
      default: break;
    }
  }
}

// One run from MatchStart with group 0 open there: with the visited bits
// once the search changed to them, else the backtracker, which changes to
// them when a run costs more than kBoundedAfterSteps steps.
bool TPatternMatcher::AttemptAt(uint8_t state) {
  if (BoundedOn) {
    const int r = BoundedAttempt();
    if (r >= 0) return r == 1;
    // The rest of the subject does not fit the bits: the backtracker again.
    BoundedOn = false;
    BoundedCapOff = true;
  }
  if (!UseBoundedMatch || BoundedKnown == 0) return RunAttempt(state);
  if (BoundedMatchAtOnce && BoundedUsable()) {
    BoundedOn = true;
    return AttemptAt(state);
  }
  const int64_t limit = SearchBacktrackLimit;
  const int64_t before = SearchBacktrackCount;
  const int64_t cap = before + kBoundedAfterSteps;
  const bool capped = !BoundedCapOff && cap < limit;
  if (capped) SearchBacktrackLimit = cap;
  const bool ok = RunAttempt(state);
  SearchBacktrackLimit = limit;
  if (Status != pmsCatastrophicBacktracking || AbortRequested.load()) return ok;
  // The run met the cap, or a limit of the backtracker: its start again
  // from the beginning.
  const bool atCap = capped && SearchBacktrackCount > cap;
  Status = pmsNone;
  const int64_t spent = SearchBacktrackCount;
  SearchBacktrackCount = before;
  ResetGroups();
  Group0()->OpenCapture(MatchStart);
  if (BoundedUsable()) {
    const int r = BoundedAttempt();
    if (r >= 0) {
      BoundedOn = true;
      return r == 1;
    }
  }
  BoundedCapOff = true;
  if (atCap) return RunAttempt(state);
  // The backtracker's own limit, met again by the same run.
  SearchBacktrackCount = spent;
  Status = pmsCatastrophicBacktracking;
  return false;
}

}  // namespace vtq
