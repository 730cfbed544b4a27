// The matches of a search found by the match automaton (match_dfa.h): from
// each start it reads the units once and tells where the backtracker's
// match from there ends, or that there is none, for the patterns whose only
// group is the match itself; the backtracker does not run. Starts no first unit of a match can
// begin at are passed over by the first-unit filters, and the automaton
// gives up for the rest of the search (the backtracker's path takes over)
// when its table keeps filling or when failed runs read far more units than
// the starts they cover (a pattern that may run long from every start).
#include <algorithm>

#include "pattern/pattern_matcher.h"
#include "pattern/single_unit_test.h"

namespace vtq {

namespace {

// A table that, once cleared, fills up again within fewer units than one
// per this many bytes of its cap does not pay.
constexpr int64_t kMatchDfaCapBytesPerUnit = 64;
// Failed runs may read this many units per start they pass, plus
// kMatchDfaFailedUnitsBase, before the automaton gives up for the search.
constexpr int64_t kMatchDfaFailedUnitsPerStart = 8;
constexpr int64_t kMatchDfaFailedUnitsBase = 65536;
// How often a run looks for an abort.
constexpr uint32_t kMatchDfaAbortCheckUnits = 1u << 16;

}  // namespace

bool TPatternMatcher::MatchDfaUsable() {
  if (MatchDfaKnown >= 0) return MatchDfaKnown == 1;
  MatchDfaKnown = 0;
  MatchDfa.reset();
  MatchDfaWordClass.clear();
  // Where the groups are read the backtracker would run again from each
  // start the automaton finds, which costs more than the automaton saves
  // (measured): such a pattern keeps the backtracker's path.
  if (Pattern->Start == nullptr || (Group0() != nullptr && Group0()->Next != nullptr)) return false;
  const std::unique_ptr<TMatchProgram> program = TMatchProgram::Build(*Pattern, true);
  if (program == nullptr) return false;
  MatchDfa = TMatchDfa::Build(*program, MatchDfaMemoryCap);
  if (MatchDfa == nullptr) return false;
  // A chain of single-unit repetitions and word boundaries (\b\w+\b,
  // [A-Za-z]{8,13}) runs as fast or faster through the chain runner
  // (linear_chain.cpp), which scans each repetition with vector loops and
  // tests a boundary only where a repetition ends (measured).
  const std::vector<TPatternToken*>& asserts = MatchDfa->AssertTokens();
  if (ChainUsable()) {
    MatchDfa.reset();
    return false;
  }
  MatchDfaWordClass.resize(asserts.size());
  for (size_t k = 0; k < asserts.size(); ++k)
    if (asserts[k]->Kind == tkWordBoundary && MatchDfa->NotNextTests()[k] == 0)
      for (int c = 0; c < 256; ++c) MatchDfaWordClass[k][size_t(c)] = IsWordClass(asserts[k], char16_t(c));
  MatchDfaUnitsSinceClear = 0;
  MatchDfaFailedUnits = 0;
  MatchDfaFrom = MatchStart.Offset;
  MatchDfaKnown = 1;
  return true;
}

// The outcomes at p of the zero-width tests named in needs, as the
// backtracker reads them.
uint32_t TPatternMatcher::MatchDfaMask(uint32_t needs, const PosKVEdit& p) {
  uint32_t mask = 0;
  const std::vector<TPatternToken*>& asserts = MatchDfa->AssertTokens();
  const std::vector<uint8_t>& notNext = MatchDfa->NotNextTests();
  // Between two units of a UTF-16 string a word boundary reads the word
  // class of the two (WordBoundaryHolds), from the table where it has them.
  const bool between = SpanUnits != nullptr && p.Offset > SubjectStart && p.Offset < SubjectEnd &&
                       p.Offset % 2 == 0 && p.Offset <= Subject->Size &&
                       !(Pattern->SearchStartIsEdge && p.Offset == SearchStart.Offset);
  for (uint32_t rest = needs; rest != 0; rest &= rest - 1) {
    const int bit = __builtin_ctz(rest);
    TPatternToken* t = asserts[size_t(bit)];
    if (between && t->Kind == tkWordBoundary && notNext[size_t(bit)] == 0) {
      const std::array<bool, 256>& word = MatchDfaWordClass[size_t(bit)];
      const char16_t before = SpanUnits[p.Offset / 2 - 1], after = SpanUnits[p.Offset / 2];
      const bool w0 = before < 256 ? word[before] : IsWordClass(t, before);
      const bool w1 = after < 256 ? word[after] : IsWordClass(t, after);
      if (WordBoundaryBetween(t->WordBoundaryKind, w0, w1)) mask |= 1u << bit;
      continue;
    }
    if (notNext[size_t(bit)] != 0) {
      // (A possessive repetition's way out.)
      if (p.Offset >= SubjectEnd) {
        mask |= 1u << bit;
      } else {
        PosKVEdit q = p;
        const char16_t c = SpanUnits != nullptr ? SpanUnits[p.Offset / 2] : ReadNext(q);
        if (!SingleUnitAccepts(t, c)) mask |= 1u << bit;
      }
      continue;
    }
    // The edge tests read the token under test from Token.
    Token = t;
    if (AtEdge(t, p) ? EdgeHolds(t) : TestZeroWidth(t, p)) mask |= 1u << bit;
  }
  Token = nullptr;
  return mask;
}

// The next state of cur after unit c; a full table is cleared once it has
// paid for itself, else the automaton gives up (-1).
int32_t TPatternMatcher::MatchDfaStep(int32_t cur, char16_t c, uint32_t mask) {
  TMatchDfa& d = *MatchDfa;
  int32_t next = d.Step(cur, c, mask);
  if (next >= 0) return next;
  if (d.Clears() > 0 && MatchDfaUnitsSinceClear < d.MemoryCapBytes() / kMatchDfaCapBytesPerUnit) return -1;
  MatchDfaUnitsSinceClear = 0;
  cur = d.Clear(cur);
  if (cur < 0) return -1;
  next = d.Step(cur, c, mask);
  return next >= 0 ? next : -1;
}

// The run from start: 1 a match, its end in end; 0 none from start (or an
// abort); -1 the automaton gave up. scanned: the units it read.
int TPatternMatcher::MatchDfaRun(const PosKVEdit& start, PosKVEdit& end, int64_t& scanned) {
  TMatchDfa& d = *MatchDfa;
  // The empty match the backtracker refuses at the start (and takes only
  // when no other path matches).
  const bool refuse = Pattern->CheckEmptyMatch &&
                      (Pattern->SkipZeroLength || (RejectEmptyAtPrev && start.Offset == PrevMatchEnd));
  const uint32_t entryMask = d.EntryNeeds() != 0 ? MatchDfaMask(d.EntryNeeds(), start) : 0;
  int32_t cur = d.Initial(entryMask, refuse);
  if (cur < 0) {
    if (d.Clears() > 0 && MatchDfaUnitsSinceClear < d.MemoryCapBytes() / kMatchDfaCapBytesPerUnit) return -1;
    d.Clear(-1);
    MatchDfaUnitsSinceClear = 0;
    cur = d.Initial(entryMask, refuse);
    if (cur < 0) return -1;
  }
  const bool refused = d.State(cur).Refused;
  bool matched = d.State(cur).Match;
  end = start;
  scanned = 0;
  uint32_t untilCheck = kMatchDfaAbortCheckUnits;
  // The transitions under mask 0 of the units below 256 come straight from
  // the rows; any other goes through MatchDfaStep.
  using D = TMatchDfa;
  int32_t code = d.CodeOf(cur);
  const int32_t* rows = d.RowData();
  auto step = [&](char16_t c, const PosKVEdit& at) {
    if (c < 256 && (code & D::kCodeNeeds) == 0) {
      const int32_t next = rows[size_t(code >> D::kCodeShift) * 256 + c];
      if (next >= 0) {
        code = next;
        return true;
      }
    }
    const int32_t state = code >> D::kCodeShift;
    const uint32_t mask = (code & D::kCodeNeeds) != 0 ? MatchDfaMask(d.State(state).Needs, at) : 0;
    const int32_t next = MatchDfaStep(state, c, mask);
    if (next < 0) return false;
    code = d.CodeOf(next);
    rows = d.RowData();
    return true;
  };
  if (SpanUnits != nullptr) {
    const char16_t* units = SpanUnits;
    size_t i = size_t(start.Offset / 2);
    const size_t stop = size_t(SubjectEnd / 2);
    size_t endAt = i;
    const size_t from = i;
    PosKVEdit q = start;
    while (i < stop && (code & D::kCodeDead) == 0) {
      if (--untilCheck == 0) {
        untilCheck = kMatchDfaAbortCheckUnits;
        if (AbortRequested.load(std::memory_order_relaxed)) {
          Status = pmsAborted;
          return 0;
        }
      }
      const char16_t c = units[i++];
      q.Offset = int32_t(2 * i);
      const int32_t before = code;
      if (!step(c, q)) return -1;
      if (code == before && (code & (D::kCodeNeeds | D::kCodeDead)) == 0) {
        // A loop: the units it stays on are passed over at once.
        if (const TUnitFilter* leave = d.Accelerator(code >> D::kCodeShift)) {
          const size_t j = FindUnitCandidate(units, i, stop, *leave);
          untilCheck -= uint32_t(std::min<size_t>(j - i, untilCheck - 1));
          i = j;
        }
        rows = d.RowData();
      }
      if ((code & D::kCodeMatch) != 0) {
        matched = true;
        endAt = i;
      }
    }
    scanned = int64_t(i - from);
    MatchDfaUnitsSinceClear += scanned;
    end.Offset = int32_t(2 * endAt);
  } else {
    PosKVEdit p = start;
    while (p.Offset < SubjectEnd && (code & D::kCodeDead) == 0) {
      if (--untilCheck == 0) {
        untilCheck = kMatchDfaAbortCheckUnits;
        if (AbortRequested.load(std::memory_order_relaxed)) {
          Status = pmsAborted;
          return 0;
        }
      }
      const char16_t c = ReadNext(p);
      ++scanned;
      if (!step(c, p)) return -1;
      if ((code & D::kCodeMatch) != 0) {
        matched = true;
        end = p;
      }
    }
    MatchDfaUnitsSinceClear += scanned;
  }
  if (matched) return 1;
  if (!refused) return 0;
  // Only the refused empty match: the backtracker takes it, and the search
  // steps past it.
  end = start;
  return 1;
}

// Finds the match from the earliest start from MatchStart up to SearchEnd
// (only MatchStart itself when anchored). 1: a match from MatchStart to
// MatchEnd, group 0 open at its start; 0: none; -1: the automaton cannot
// tell (MatchStart moved on past the starts it ruled out, group 0 open
// there).
int TPatternMatcher::MatchDfaFind(bool anchored) {
  if (!MatchDfaUsable()) return -1;
  TMatchDfa& d = *MatchDfa;
  const bool span = SpanUnits != nullptr;
  if (span && MatchStart.Offset % 2 != 0) return -1;
  const int32_t last = SearchEnd.Offset;  // the last offset a start may have
  const int32_t unit = span ? 2 : std::max(Subject->MinUnitBytes(), 1);
  // With the literal prefilter in use each start comes from it.
  const bool oneStart = anchored || (PrefilterKnown == 1 && Prefilter != nullptr && Prefilter->On);
  const TUnitFilter* unitFilter = nullptr;
  const TUnitFilter* byteFilter = nullptr;
  if (!anchored && !d.EntryMayBeEmpty()) {
    if (span) {
      unitFilter = &CachedFilter(&d, 0, [&d](char16_t c) { return d.EntryMayConsume(c); }, d.EntryMayConsumeHigh());
    } else if (SubjectBytes.On) {
      byteFilter = &ByteFilter(&d, 1, [&d](char16_t c) { return d.EntryMayConsume(c); });
    }
  }
  TPatternGroup* g0 = Group0();
  auto moveTo = [&](const PosKVEdit& at) {
    if (at.Offset == MatchStart.Offset) return;
    MatchStart = at;
    if (g0->OpenCount > 0) g0->UndoOpen();
    g0->OpenCapture(MatchStart);
  };
  auto none = [&](const PosKVEdit& at) {
    MatchStart = at;
    if (MatchStart.Offset < last && !oneStart) MatchStart.Offset = last;
    return 0;
  };
  SkipHint = -1;
  RunEndHint = -1;
  SkipHintSteps = 0;
  BacktrackCount = 0;
  PosKVEdit s = MatchStart;
  while (true) {
    if (unitFilter != nullptr) {
      const size_t to = size_t(std::min(last / 2 + 1, SubjectEnd / 2));
      const size_t j = FindUnitCandidate(SpanUnits, size_t(s.Offset / 2), to, *unitFilter);
      if (j >= to) return none(s);
      s.Offset = int32_t(2 * j);
    } else if (byteFilter != nullptr && InByteSpan(s)) {
      SkipByteNonCandidates(s, std::min(last + 1, SubjectEnd), *byteFilter);
      if (s.Offset > last) return none(s);
    }
    PosKVEdit e;
    int64_t scanned = 0;
    const int r = MatchDfaRun(s, e, scanned);
    if (Status != pmsNone) {
      MatchStart = s;
      return 0;
    }
    if (r < 0) {
      MatchDfaKnown = 0;
      moveTo(s);
      return -1;
    }
    if (r == 1) {
      moveTo(s);
      MatchEnd = e;
      Matched = true;
      LongestSaved.reset();
      Token = nullptr;
      return 1;
    }
    if (oneStart || s.Offset >= last || s.Offset >= SubjectEnd) {
      MatchStart = s;
      return 0;
    }
    if (span)
      s.Offset += 2;
    else
      ReadNext(s);
    // A pattern that reads far from every start it fails at (a long line
    // before a literal that is not there) reads the same units again from
    // each: the backtracker's path, with the start automaton, takes over.
    MatchDfaFailedUnits += scanned;
    if (MatchDfaFailedUnits > kMatchDfaFailedUnitsBase + kMatchDfaFailedUnitsPerStart * ((int64_t(s.Offset) - MatchDfaFrom) / unit)) {
      MatchDfaKnown = 0;
      moveTo(s);
      return -1;
    }
  }
}

// The attempts of a find from MatchStart on: the match automaton's where
// the pattern has one and the subject is long enough, else the
// backtracker's (AttemptAt).
bool TPatternMatcher::TryStarts(uint8_t state) {
  if (UseMatchDfa && MatchDfaKnown != 0 && !BoundedOn && SkipDeadStarts) {
    const int32_t unit = SpanUnits != nullptr ? 2 : std::max(Subject->MinUnitBytes(), 1);
    if ((int64_t(SubjectEnd) - MatchStart.Offset) / unit >= MatchDfaMinUnits) {
      const int r = MatchDfaFind(state == msTryToken);
      if (r == 0 || r == 1) return r == 1;
    }
  }
  return AttemptAt(state);
}

}  // namespace vtq
