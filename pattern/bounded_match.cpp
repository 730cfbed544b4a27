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
#include <type_traits>

#include "buffer/unicode_string_data.h"

#include "pattern/pattern_matcher.h"

namespace vtq {

namespace {

// How often the run looks for an abort.
constexpr uint32_t kBoundedAbortCheck = 4096;

}  // namespace

bool TPatternMatcher::BoundedUsable() {
  if (Tables.BoundedKnown < 0) {
    if (Tables.Bounded == nullptr) Tables.Bounded = std::make_unique<TBoundedMatch>();
    Tables.Bounded->Program = TMatchProgram::Build(*Pattern);
    // A new program: the old bits mean nothing, every word is cleared.
    Tables.Bounded->Bits.clear();
    Tables.Bounded->Touched = 0;
    Tables.Bounded->Fresh = false;
    Tables.BoundedKnown = Tables.Bounded->Program != nullptr ? 1 : 0;
  }
  return Tables.BoundedKnown == 1;
}

// One run from MatchStart (group 0 open there) with the visited bits.
// 1: a match, its captures in the groups and its end in MatchEnd; 0: no
// match from MatchStart; -1: the positions do not fit the bits.
int TPatternMatcher::BoundedAttempt(int32_t spanEnd) {
  TBoundedMatch& b = *Tables.Bounded;
  const int32_t unit = SpanUnits != nullptr ? 2 : std::max(Subject->MinUnitBytes(), 1);
  // The positions the run may reach: up to the subject's end, or up to the
  // end of a match already found.
  const bool span = spanEnd >= 0;
  const int64_t positions = (int64_t(span ? spanEnd : SubjectEnd) - MatchStart.Offset) / unit + 1;
  b.SpanOnly = span;
  if (span || !(b.Fresh && b.Unit == unit && b.InWindow(MatchStart.Offset) && b.SearchStartAt == SearchStart.Offset &&
                b.PrevMatchEndAt == PrevMatchEnd && b.RejectEmptyAt == RejectEmptyAtPrev)) {
    if (!b.Reset(MatchStart.Offset, unit, positions)) return -1;
    b.Fresh = true;
    b.SearchStartAt = SearchStart.Offset;
    b.PrevMatchEndAt = PrevMatchEnd;
    b.RejectEmptyAt = RejectEmptyAtPrev;
  }
  // A UTF-16 string store moves only a cursor's offset.
  if (b.CompactFor != Subject) {
    b.CompactFor = Subject;
    b.Compact = dynamic_cast<TKVEditorDataUnicodeString*>(Subject) != nullptr;
  }
  ForgetRunHints();
  Matched = false;
  LongestSaved.reset();
  int r = b.Compact ? BoundedRun<int32_t>(b.SmallJobs, b.SmallLog) : BoundedRun<PosKVEdit>(b.Jobs, b.Log);
  if (r == -2) {
    // The store moved more than a cursor's offset after all: the run again
    // with whole positions, over cleared bits.
    b.Compact = false;
    r = b.Reset(MatchStart.Offset, unit, positions) ? BoundedRun<PosKVEdit>(b.Jobs, b.Log) : -1;
  }
  Token = nullptr;
  // The bits of a run that found its path are not all failed states, nor
  // are those of a run cut at a match's end.
  b.Fresh = r == 0 && Status == pmsNone && !span;
  b.SpanOnly = false;
  return r;
}

namespace {

// A position as the jobs and the log keep it, and back.
inline int32_t Keep(const PosKVEdit& p, int32_t) { return p.Offset; }
inline const PosKVEdit& Keep(const PosKVEdit& p, const PosKVEdit&) { return p; }
inline PosKVEdit Restore(int32_t offset, const PosKVEdit& like) {
  PosKVEdit p = like;
  p.Offset = offset;
  return p;
}
inline const PosKVEdit& Restore(const PosKVEdit& p, const PosKVEdit&) { return p; }

}  // namespace

// The depth-first run of BoundedAttempt over jobs and a log that keep
// positions as TPos (an offset alone where the subject's cursors differ
// only in their offsets; the positions then take the rest from MatchStart).
// As BoundedAttempt answers, and -2 where a compact run met a cursor that
// moved more than its offset.
template <class TPos>
int TPatternMatcher::BoundedRun(TGrowArray<TBoundedMatch::TJobOf<TPos>>& jobs,
                                TGrowArray<TBoundedMatch::TLogOf<TPos>>& log) {
  TBoundedMatch& b = *Tables.Bounded;
  constexpr bool kCompact = std::is_same_v<TPos, int32_t>;
  const PosKVEdit like = MatchStart;
  // The empty match the backtracker refuses at the start (and takes only
  // when no other path matches).
  const bool refuseEmpty = Pattern->CheckEmptyMatch &&
                           (Pattern->SkipZeroLength || (RejectEmptyAtPrev && MatchStart.Offset == PrevMatchEnd));
  bool refused = false;
  const TMatchInstr* const code = b.Program->Code.data();
  jobs.clear();
  log.clear();
  b.AtomicRuns.clear();
  b.AtomicBits.clear();
  b.AtomicMarks.clear();
  jobs.push_back({b.Program->Entry, 0, Keep(MatchStart, TPos{})});
  // Each bit is set once but where sub-programs clear theirs: visits past
  // a few times the bits give the run up to the backtracker and its limits.
  const int64_t maxSteps = 8 * int64_t(b.Width) * b.Instructions + (int64_t(1) << 20);
  int64_t steps = 0;
  while (!jobs.empty()) {
    const TBoundedMatch::TJobOf<TPos> job = jobs.back();
    jobs.pop_back();
    log.resize(size_t(job.LogSize));
    if (!b.AtomicMarks.empty() && b.AtomicMarks.back().JobIndex == int32_t(jobs.size())) {
      b.AtomicBits.resize(size_t(b.AtomicMarks.back().Mark));
      b.AtomicMarks.pop_back();
    }
    if (job.Pc == TBoundedMatch::kBarrier) {
      // The innermost sub-program found no way to its end: its states fail
      // anywhere, and so does the instruction that ran it.
      b.AtomicBits.resize(size_t(b.AtomicRuns.back().Mark));
      b.AtomicRuns.pop_back();
      continue;
    }
    int32_t pc = job.Pc;
    PosKVEdit p = Restore(job.Pos, like);
    while (true) {
      const uint32_t slot = b.Slot(p.Offset);
      if (slot >= uint32_t(b.Width)) {
        if (b.SpanOnly && p.Offset > MatchStart.Offset) break;
        return -1;
      }
      if (!b.Visit(pc, slot)) break;
      if (++steps % kBoundedAbortCheck == 0) {
        if (AbortRequested.load(std::memory_order_relaxed)) {
          Status = pmsAborted;
          return 0;
        }
        if (steps > maxSteps) return -1;
      }
      const TMatchInstr& in = code[pc];
      bool goOn = true;
      int32_t next = in.Out;
      switch (in.Op) {
        case moMatch:
          if (refuseEmpty && p.Offset == MatchStart.Offset) {
            refused = true;
            goOn = false;
            break;
          }
          for (const TBoundedMatch::TLogOf<TPos>& e : log) BoundedReplay(code[e.Pc], Restore(e.Pos, like));
          MatchEnd = p;
          Matched = true;
          return 1;
        case moSplit:
          if (!b.AtomicRuns.empty()) b.AtomicMarks.push_back({int32_t(jobs.size()), int32_t(b.AtomicBits.size())});
          jobs.push_back({in.Out2, int32_t(log.size()), Keep(p, TPos{})});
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
            // (A store that moved more than the offset: the run cannot keep
            // its positions as offsets.)
            if (kCompact && (w.Block != p.Block || w.BlockOffset != p.BlockOffset)) return -2;
            p = w;
          }
          break;
        case moConsumeMax: {
          const TPatternToken* t = in.Token;
          int32_t n = 0;
          while (n < t->MaxCount && !AtEdge(t, p)) {
            PosKVEdit w = p;
            if (!TestOne(in.Token, w)) break;
            if (kCompact && (w.Block != p.Block || w.BlockOffset != p.BlockOffset)) return -2;
            p = w;
            ++n;
          }
          goOn = n >= t->MinCount;
          if (n == 0) next = in.Out2;
          break;
        }
        case moAtomic:
          b.AtomicRuns.push_back({int32_t(jobs.size()), int32_t(b.AtomicBits.size()), pc});
          jobs.push_back({TBoundedMatch::kBarrier, int32_t(log.size()), Keep(p, TPos{})});
          next = in.Out2;
          break;
        case moAtomicEnd: {
          // The sub-program's first way to its end: the ways it left untried
          // go, and so do the bits of the states it passed (see AtomicBits).
          const TBoundedMatch::TAtomicRun run = b.AtomicRuns.back();
          b.AtomicRuns.pop_back();
          jobs.resize(size_t(run.JobIndex));
          while (!b.AtomicMarks.empty() && b.AtomicMarks.back().JobIndex >= run.JobIndex) b.AtomicMarks.pop_back();
          b.ClearAtomicBits(run.Mark);
          next = code[run.Pc].Out;
          break;
        }
        case moOpen:
        case moClose:
        case moUnset:
        case moUnsetSkipped:
          log.push_back({pc, Keep(p, TPos{})});
          break;
        case moFail:
          goOn = false;
          break;
        case moNotNext: {
          PosKVEdit w = p;
          goOn = AtEdge(in.Token, p) || !TestOne(in.Token, w);
          break;
        }
        case moLook:
          goOn = LookUnitHolds(in.Token, p);
          break;
        case moBackref:  // (never in a program without backreferences)
          goOn = false;
          break;
      }
      if (!goOn) break;
      pc = next;
    }
  }
  if (!refused) return 0;
  // Only the refused empty match: the backtracker takes it with every
  // capture undone, and the search steps past it.
  MatchEnd = MatchStart;
  Matched = true;
  return 1;
}

// One logged capture operation of the matching path, made on the groups as
// the backtracker makes it (no calls: frame 0, level 0).
void TPatternMatcher::BoundedReplay(const TMatchInstr& in, const PosKVEdit& pos) {
  switch (in.Op) {
    case moOpen: in.Token->CaptureGroup->OpenCapture(pos); break;
    case moClose: in.Token->CaptureGroup->CloseCapture(pos, 0, 0); break;
    case moUnset:
      ForEachToken(in.Token->Child, [](TPatternToken* t) {
        if (t->CaptureGroup != nullptr && t->CaptureGroup->Participated()) t->CaptureGroup->AddUnsetCapture(0, 0);
        return false;
      });
      break;
    case moUnsetSkipped:
      if (in.Token->CaptureGroup->Participated()) in.Token->CaptureGroup->AddUnsetCapture(0, 0);
      break;
    default: break;
  }
}

}  // namespace vtq
