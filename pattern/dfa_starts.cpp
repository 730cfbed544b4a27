// The starts of a search from which no path of the pattern can match, found
// by running the start program's automaton (TStartDfa) over the subject
// from the search's current start: one pass over the units covers every
// start at once, where the backtracker would be tried from each. Where the
// automaton stops, a path may match from the earliest start still alive;
// the backtracker runs from there and makes the match as it would have.
#include <algorithm>

#include "pattern/pattern_matcher.h"

namespace vtq {

namespace {

// Finds whose start lies within this many units of where they began, more
// than kCloseStartsOff of them beyond kFarStartWeight for each find whose
// start lay further, and the automaton is switched off (see NoteDfaSkip).
constexpr int32_t kCloseStartUnits = 4;
constexpr int32_t kCloseStartsOff = 32;
constexpr int32_t kFarStartWeight = 4;
// A table that, once cleared, fills up again within fewer units than one
// per this many bytes of its cap does not pay: the automaton is given up
// for the rest of the search.
constexpr int64_t kCapBytesPerUnit = 64;
// How often the scan looks for an abort.
constexpr uint32_t kDfaAbortCheckUnits = 1u << 16;

}  // namespace

bool TPatternMatcher::DfaUsable() {
  if (Tables.DfaKnown < 0) {
    Tables.DfaKnown = 0;
    Tables.Dfa.reset();
    if (!Pattern->Anchored && Pattern->Start != nullptr) {
      if (const std::unique_ptr<TStartProgram> program = TStartProgram::Build(*Pattern)) {
        Tables.Dfa = TStartDfa::Build(*program, StartDfaMemoryCap);
        Tables.DfaUnitsSinceClear = 0;
        Tables.DfaKnown = Tables.Dfa != nullptr ? 1 : 0;
        if (Tables.Dfa != nullptr) {
          const std::vector<TPatternToken*>& asserts = Tables.Dfa->AssertTokens();
          Tables.DfaWordClass.assign(asserts.size(), std::array<bool, 256>{});
          Tables.DfaWordBits.fill(0);
          Tables.DfaWordHolds.fill(0);
          Tables.DfaWordTests = 0;
          for (size_t k = 0; k < asserts.size(); ++k) {
            if (asserts[k]->Kind != tkWordBoundary) continue;
            const uint32_t bit = 1u << k;
            Tables.DfaWordTests |= bit;
            for (int c = 0; c < 256; ++c) {
              Tables.DfaWordClass[k][size_t(c)] = IsWordClass(asserts[k], char16_t(c));
              if (Tables.DfaWordClass[k][size_t(c)]) Tables.DfaWordBits[size_t(c)] |= bit;
            }
            for (int b = 0; b < 2; ++b)
              for (int a = 0; a < 2; ++a)
                if (WordBoundaryBetween(asserts[k]->WordBoundaryKind, b != 0, a != 0))
                  Tables.DfaWordHolds[size_t(b * 2 + a)] |= bit;
          }
        }
      }
    }
  }
  return Tables.DfaKnown == 1;
}

// The outcomes at p of the zero-width tests named in needs, as the start
// program reads them.
uint32_t TPatternMatcher::DfaMask(uint32_t needs, const PosKVEdit& p) {
  uint32_t mask = 0;
  const std::vector<TPatternToken*>& asserts = Tables.Dfa->AssertTokens();
  // Between two units of a UTF-16 string a word boundary reads the word
  // class of the two (WordBoundaryHolds), from the table where it has them.
  const bool between = SpanUnits != nullptr && p.Offset > SubjectStart && p.Offset < SubjectEnd &&
                       p.Offset % 2 == 0 && p.Offset <= Subject->Size &&
                       !(Pattern->SearchStartIsEdge && p.Offset == SearchStart.Offset);
  for (uint32_t rest = needs; rest != 0; rest &= rest - 1) {
    const int bit = __builtin_ctz(rest);
    TPatternToken* t = asserts[size_t(bit)];
    if (between && t->Kind == tkWordBoundary) {
      const std::array<bool, 256>& word = Tables.DfaWordClass[size_t(bit)];
      const char16_t before = SpanUnits[p.Offset / 2 - 1], after = SpanUnits[p.Offset / 2];
      const bool w0 = before < 256 ? word[before] : IsWordClass(t, before);
      const bool w1 = after < 256 ? word[after] : IsWordClass(t, after);
      if (WordBoundaryBetween(t->WordBoundaryKind, w0, w1)) mask |= 1u << bit;
      continue;
    }
    // The edge tests read the token under test from Token.
    Token = t;
    if (AtEdge(t, p) ? EdgeHolds(t) : TestZeroWidth(t, p)) mask |= 1u << bit;
  }
  return mask;
}

// Moves MatchStart on to the earliest start up to SearchEnd from which a
// path may match; false when there is none. A scan that cannot go on (a
// table that keeps filling, too many live starts, an abort) leaves
// MatchStart at the earliest start still alive and gives the automaton up
// for the rest of the search.
bool TPatternMatcher::DfaSkipStarts() {
  TStartDfa& d = *Tables.Dfa;
  const bool span = SpanUnits != nullptr;
  if (span && MatchStart.Offset % 2 != 0) return true;
  const int32_t last = SearchEnd.Offset;  // the last offset a start may have
  const int32_t end = SubjectEnd;
  std::vector<PosKVEdit>& starts = Tables.DfaStarts;
  PosKVEdit p = MatchStart;
  if (p.Offset > last) return false;
  const bool prefilter = !d.EntryMayBeEmpty();
  const TUnitFilter* unitFilter = nullptr;
  const TUnitFilter* byteFilter = nullptr;
  if (prefilter && span) {
    unitFilter = &CachedFilter(&d, 0, [&d](char16_t c) { return d.EntryMayConsume(c); }, d.EntryMayConsumeHigh());
  } else if (prefilter && SubjectBytes.On) {
    byteFilter = &ByteFilter(&d, 1, [&d](char16_t c) { return d.EntryMayConsume(c); }, d.EntryMayConsumeHigh());
  }

  auto giveUp = [&](const PosKVEdit& at) {
    Tables.DfaKnown = 0;
    MatchStart = at;
    return at.Offset <= last;
  };
  // The state of a new start alone at p.
  auto initial = [&]() {
    const uint32_t mask = DfaMask(d.EntryNeeds(), p);
    int32_t s = d.Initial(mask);
    if (s < 0) {
      d.Clear(-1);
      Tables.DfaUnitsSinceClear = 0;
      s = d.Initial(mask);
    }
    if (s >= 0) starts.assign(size_t(d.State(s).Groups), p);
    return s;
  };
  int32_t cur = initial();
  if (cur < 0) return giveUp(p);
  // The offsets between which a position lies inside the subject and has a
  // unit after it, and the search start where it counts as an edge.
  const int32_t inside = span ? std::min(end, Subject->Size) : 0;
  const int32_t edgeAt = Pattern->SearchStartIsEdge ? SearchStart.Offset : -1;
  bool idle = true;  // no start before p is alive
  uint32_t steps = 0;
  while (true) {
    const TStartDfa::TState& st = d.State(cur);
    if (st.MatchGroup >= 0) {
      MatchStart = starts[0];
      return true;
    }
    if (st.Groups == 0) {
      if (p.Offset >= last) return false;
      idle = true;
    }
    if (p.Offset >= end) return false;
    if (idle) {
      // No start is alive but perhaps p's own: starts up to the next unit
      // that a new start may consume first are passed over at once.
      PosKVEdit q = p;
      if (unitFilter != nullptr) {
        const size_t to = size_t(std::min(last / 2 + 1, end / 2));
        const size_t j = FindUnitCandidate(SpanUnits, size_t(p.Offset / 2), to, *unitFilter);
        if (j >= to) return false;
        q.Offset = int32_t(2 * j);
      } else if (byteFilter != nullptr && InByteSpan(p)) {
        SkipByteNonCandidates(q, std::min(last + 1, end), *byteFilter);
        if (q.Offset > last) return false;
      }
      if (q.Offset != p.Offset) {
        p = q;
        cur = initial();
        if (cur < 0) return giveUp(p);
        continue;
      }
    }
    if (++steps % kDfaAbortCheckUnits == 0 && AbortRequested.load(std::memory_order_relaxed))
      return giveUp(starts.empty() ? p : starts[0]);
    PosKVEdit q = p;
    char16_t c;
    if (span) {
      c = SpanUnits[q.Offset / 2];
      q.Offset += 2;
    } else {
      c = ReadNext(q);
    }
    const bool fresh = q.Offset <= last;
    uint32_t mask = 0;
    if (st.Needs != 0) {
      // Word boundaries between two units below 256 inside the subject come
      // from the two units' classes, as DfaMask reads them.
      char16_t after;
      if (span && (st.Needs & ~Tables.DfaWordTests) == 0 && c < 256 && q.Offset > SubjectStart && q.Offset < inside &&
          q.Offset != edgeAt && (after = SpanUnits[q.Offset / 2]) < 256) {
        const uint32_t w0 = Tables.DfaWordBits[c], w1 = Tables.DfaWordBits[after];
        mask = st.Needs & ((~w0 & ~w1 & Tables.DfaWordHolds[0]) | (~w0 & w1 & Tables.DfaWordHolds[1]) |
                           (w0 & ~w1 & Tables.DfaWordHolds[2]) | (w0 & w1 & Tables.DfaWordHolds[3]));
      } else {
        mask = DfaMask(st.Needs, q);
      }
    }
    TStartDfa::TTrans tr = d.Step(cur, c, mask, fresh);
    if (tr.Next == TStartDfa::kCacheFull) {
      if (d.Clears() > 0 && Tables.DfaUnitsSinceClear < d.MemoryCapBytes() / kCapBytesPerUnit)
        return giveUp(starts.empty() ? p : starts[0]);
      cur = d.Clear(cur);
      Tables.DfaUnitsSinceClear = 0;
      if (cur < 0) return giveUp(starts.empty() ? p : starts[0]);
      tr = d.Step(cur, c, mask, fresh);
    }
    if (tr.Next < 0) return giveUp(starts.empty() ? p : starts[0]);
    ++Tables.DfaUnitsSinceClear;
    const int32_t groups = d.State(tr.Next).Groups;
    switch (tr.Map) {
      case TStartDfa::kMapSame:
        starts.resize(size_t(groups));
        break;
      case TStartDfa::kMapSameFresh:
        starts.resize(size_t(groups));
        starts.back() = q;
        break;
      case TStartDfa::kMapFreshOnly:
        starts.assign(1, q);
        break;
      default: {
        const int16_t* m = d.MapList(tr.Map);
        Tables.DfaStartsNext.resize(size_t(m[0]));
        for (int16_t j = 0; j < m[0]; ++j)
          Tables.DfaStartsNext[size_t(j)] = m[1 + j] < 0 ? q : starts[size_t(m[1 + j])];
        starts.swap(Tables.DfaStartsNext);
        break;
      }
    }
    idle = tr.Map == TStartDfa::kMapFreshOnly || groups == 0;
    cur = tr.Next;
    p = q;
  }
}

void TPatternMatcher::NoteDfaSkip(int32_t from) {
  if (StartDfaAtOnce) return;
  const int32_t unit = SpanUnits != nullptr ? 2 : std::max(Subject->MinUnitBytes(), 1);
  Tables.DfaFarPending = false;
  if (MatchStart.Offset - from >= kCloseStartUnits * unit) {
    // A start it passed over a stretch to find counts for it once a match
    // begins there (DfaFound): a few such finds among many close ones do not
    // keep it on. One from which the run fails counts against it
    // (NoteFailedRun): where the pattern's lookarounds decide, it finds every
    // start the backtracker's own scan finds, only more slowly.
    Tables.DfaFarPending = true;
    return;
  }
  DfaMissed();
}

void TPatternMatcher::DfaFound() {
  if (!Tables.DfaFarPending) return;
  Tables.DfaFarPending = false;
  Tables.DfaCloseStarts = std::max(0, Tables.DfaCloseStarts - kFarStartWeight);
}

void TPatternMatcher::DfaMissed() {
  if (++Tables.DfaCloseStarts < kCloseStartsOff) return;
  Tables.DfaCloseStarts = 0;
  Tables.DfaOn = false;
  Tables.DfaFailedSteps = 0;
  ++Tables.DfaOffs;
}

}  // namespace vtq
