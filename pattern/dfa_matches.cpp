// The matches of a search found by the match automaton (match_dfa.h): from
// each start it reads the units once and tells where the backtracker's
// match from there ends, or that there is none, for the patterns whose only
// group is the match itself; the backtracker does not run. Starts no first unit of a match can
// begin at are passed over by the first-unit filters (or pairs of units:
// the first two, or the one before a start and the one at it), and the automaton
// gives up for the rest of the search (the backtracker's path takes over)
// when its table keeps filling or when failed runs read far more units than
// the starts they cover (a pattern that may run long from every start).
#include <algorithm>
#include <limits>

#include "pattern/literal_prefilter.h"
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
// A state made by make() (its number, or -1 where the table is full): a full
// table is cleared and the state made again, but only once the table has
// paid for itself since its last clear (else -1: the automaton gives up).
template <class TMake>
int32_t MadeOrCleared(TMatchDfa& d, int64_t& unitsSinceClear, TMake make) {
  int32_t made = make();
  if (made >= 0) return made;
  if (d.Clears() > 0 && unitsSinceClear < d.MemoryCapBytes() / kMatchDfaCapBytesPerUnit) return -1;
  d.Clear(-1);
  unitsSinceClear = 0;
  return make();
}
// How often a run looks for an abort.
constexpr uint32_t kMatchDfaAbortCheckUnits = 1u << 16;
// A loop's run over bytes is looked at byte by byte this far before the
// vector scan takes over (most runs of a word's letters end sooner).
constexpr int32_t kMatchDfaShortRunBytes = 8;
// Where groups are filled, each match costs a second run over its span
// (about what the backtracker's run from its start costs): the automaton
// pays only by the failed starts it passes over. After this many matches,
// a search whose runs failed at fewer than kMatchDfaGroupFailedPerMatch
// starts per match gives the automaton up (measured: "(\w+)\s+(\w+)"
// over English text, nearly every start a match).
constexpr int64_t kMatchDfaGroupMatchesBeforeCheck = 64;
constexpr int64_t kMatchDfaGroupFailedPerMatch = 2;
// A chain's run is looked at unit by unit this far before the vector scan
// takes over.
constexpr size_t kMatchDfaChainNearUnits = 16;
// A chain's skip goes on past a stop where the units from it lead back into
// a chain within this many steps.
constexpr size_t kMatchDfaChainPassUnits = 4;
// A chain's bounded greedy repetition that may give back at least this
// many units is left to the automaton (see MatchDfaUsable).
constexpr int32_t kMatchDfaGiveBackUnits = 8;
// (Where the token after it takes more units than this, most units stop the
// automaton's chain and the runner gives back few.)
constexpr int kMatchDfaGiveBackStops = 12;
// The most next-state codes kept for the tests read from the units around a
// position (4 MiB).
constexpr size_t kMatchDfaNeighborCodes = size_t(1) << 20;
// The window's checks (MatchDfaWindow) are looked at after the first few and
// then every this many: where they refused fewer than one start in
// kMatchDfaWindowRefusedShare, the runs they spare cost less than the
// checks, and they stand down for the search.
constexpr int64_t kMatchDfaWindowFirstReview = 32;
constexpr int64_t kMatchDfaWindowReview = 256;
constexpr int64_t kMatchDfaWindowRefusedShare = 8;

}  // namespace

bool TPatternMatcher::MatchDfaUsable() {
  if (Tables.MatchDfaKnown >= 0) return Tables.MatchDfaKnown == 1;
  Tables.MatchDfaKnown = 0;
  // A fixed pattern keeps the automaton an earlier search made, with the
  // states it has found since (or that it has none to make).
  const bool kept =
      FixedPattern && Tables.MatchDfaMadeFor == Pattern.get() && Tables.MatchDfaMadeCap == MatchDfaMemoryCap;
  if (kept && Tables.MatchDfa == nullptr) return false;
  if (!kept) {
    Tables.MatchDfa.reset();
    Tables.MatchDfaMadeFor = nullptr;
  }
  Tables.MatchDfaWordClass.clear();
  if (Pattern->Start == nullptr || Group0() == nullptr) return false;
  // Where there are groups to fill, each match the automaton finds is run
  // again with the visited bits over its span alone (BoundedAttempt): the
  // pattern needs their program too.
  Tables.MatchDfaGroups = Group0()->Next != nullptr;
  if (Tables.MatchDfaGroups && !(UseBoundedMatch && BoundedUsable())) return false;
  if (!kept) {
    // From here on what is found holds for the pattern and the cap alone.
    Tables.MatchDfaMadeFor = Pattern.get();
    Tables.MatchDfaMadeCap = MatchDfaMemoryCap;
    const std::unique_ptr<TMatchProgram> program = TMatchProgram::Build(*Pattern, true, false, true);
    if (program == nullptr) return false;
    Tables.MatchDfa = TMatchDfa::Build(*program, MatchDfaMemoryCap);
    Tables.MatchDfaFirstLeads.reset();
    Tables.MatchDfaTakesLowHalf = -1;
    Tables.MatchDfaEntryAliveFor = nullptr;
    Tables.MatchDfaEntryBytesFor = nullptr;
    if (Tables.MatchDfa == nullptr) return false;
    // A chain of single-unit repetitions and word boundaries (\b\w+\b,
    // [A-Za-z]{8,13}) runs as fast or faster through the chain runner
    // (linear_chain.cpp), which scans each repetition with vector loops and
    // tests a boundary only where a repetition ends (measured); but not
    // one with a bounded greedy repetition whose units the few units of the
    // step after it are among (a.{0,40}b, x.{4,12}y): the runner runs it
    // out and gives units back one at a time up to one that step takes,
    // the automaton reads each unit once and passes over the rest of the
    // repetition up to such a unit (its chains). Measured: a.{0,40}b 0.49
    // -> 0.86 of the JIT's speed, "[^"]{0,80}" (no unit given back) 0.34
    // -> 0.22 on the automaton, [A-Z].{0,12}[a-z] 0.33-0.44 -> 0.28-0.33.
    auto givesBack = [this]() {
      for (size_t k = 0; k < Chain.size(); ++k) {
        const auto& s = Chain[k];
        if (s.Boundary || s.Max == kPatternUnbounded || s.Max - s.Min < kMatchDfaGiveBackUnits) continue;
        size_t n = k + 1;
        while (n < Chain.size() && Chain[n].Boundary) ++n;
        if (n == Chain.size() || std::count(Chain[n].Low, Chain[n].Low + 256, true) > kMatchDfaGiveBackStops) continue;
        for (int c = 0; c < 256; ++c)
          if (s.Low[c] && Chain[n].Low[c]) return true;
      }
      return false;
    };
    if (ChainUsable() && !givesBack()) {
      Tables.MatchDfa.reset();
      return false;
    }
    Tables.MatchDfaUnitsSinceClear = 0;
  }
  const std::vector<TPatternToken*>& asserts = Tables.MatchDfa->AssertTokens();
  Tables.MatchDfaWordClass.resize(asserts.size());
  for (size_t k = 0; k < asserts.size(); ++k)
    if (asserts[k]->Kind == tkWordBoundary && Tables.MatchDfa->NotNextTests()[k] == 0)
      for (int c = 0; c < 256; ++c) Tables.MatchDfaWordClass[k][size_t(c)] = IsWordClass(asserts[k], char16_t(c));
  SetNeighborTests();
  if (!kept) {
    // A unit from 256 up stands for a unit below 256 where the automaton's
    // instructions take both alike and the tests read around a position
    // class both alike (TMatchDfa::LowTwin); not where a lookaround's
    // outcome may need its whole body.
    if (Tables.MatchDfaPartialBits == 0)
      Tables.MatchDfa->SetTwinKey([this](char16_t c) {
        uint64_t key = 0;
        for (uint32_t rest = Tables.MatchDfaNeighborBits; rest != 0; rest &= rest - 1) {
          const int bit = __builtin_ctz(rest);
          const TMatchDfaNeighbor& n = Tables.MatchDfaNeighbors[size_t(bit)];
          const uint64_t before = c < 256 ? n.Before[c] : MatchDfaHighClass(n, c, true);
          const uint64_t after = c < 256 ? n.After[c] : MatchDfaHighClass(n, c, false);
          key |= (before | after << 2) << (4 * bit);
        }
        return key;
      });
  }
  // (A kept automaton goes on counting the units since its last clear.)
  Tables.MatchDfaFailedUnits = 0;
  Tables.MatchDfaFrom = MatchStart.Offset;
  Tables.MatchDfaKnown = 1;
  Tables.MatchDfaPairKnown = -1;
  Tables.MatchDfaBytePairKnown = -1;
  Tables.MatchDfaStartsTried = 0;
  Tables.MatchDfaSearchOn = -1;
  Tables.MatchDfaFailedCovered = 0;
  Tables.MatchDfaFailedReach = 0;
  Tables.MatchDfaSampleAt = MatchStart.Offset;
  Tables.MatchDfaSampleTried = Tables.MatchDfaSampleFailed = 0;
  Tables.MatchDfaSamples = 0;
  Tables.MatchDfaPairOn = false;
  Tables.MatchDfaTrailsOn = true;
  Tables.MatchDfaCoveredRuns = Tables.MatchDfaCoveredJoins = 0;
  Tables.MatchDfaRunLengths = 0;
  Tables.MatchDfaSampleStarts = 0;
  Tables.MatchDfaSampleFrom = MatchStart.Offset;
  Tables.MatchDfaGroupMatches = 0;
  Tables.MatchDfaAroundKnown = -1;
  Tables.MatchDfaAroundBytesKnown = -1;
  Tables.MatchDfaBehindKnown = -1;
  return true;
}

// Whether starts inside the subject may be found by the unit before and the
// unit at each (MatchDfaBefore, MatchDfaAt): where every test a start reads
// comes from those two units, a start is alive when the state its tests give
// matches there or may consume the unit at it. The units below 256 fall into
// a few classes per test, so the states are few.
bool TPatternMatcher::MatchDfaAround() {
  if (Tables.MatchDfaAroundKnown >= 0) return Tables.MatchDfaAroundKnown == 1;
  Tables.MatchDfaAroundKnown = 0;
  TMatchDfa& d = *Tables.MatchDfa;
  const uint32_t needs = d.EntryNeeds();
  if (needs == 0 || (needs & ~Tables.MatchDfaNeighborBits) != 0) return false;
  // Each unit's classes under the tests, packed two bits a test.
  auto classesOf = [&](char16_t c, bool before) {
    uint32_t key = 0;
    for (uint32_t rest = needs; rest != 0; rest &= rest - 1) {
      const int bit = __builtin_ctz(rest);
      const TMatchDfaNeighbor& n = Tables.MatchDfaNeighbors[size_t(bit)];
      key |= uint32_t(before ? n.Before[c] : n.After[c]) << (2 * bit);
    }
    return key;
  };
  std::vector<uint32_t> beforeKeys, afterKeys;
  std::array<uint8_t, 256> beforeId{}, afterId{};
  for (int c = 0; c < 256; ++c) {
    for (int side = 0; side < 2; ++side) {
      std::vector<uint32_t>& keys = side == 0 ? beforeKeys : afterKeys;
      const uint32_t key = classesOf(char16_t(c), side == 0);
      const auto found = std::find(keys.begin(), keys.end(), key);
      (side == 0 ? beforeId : afterId)[size_t(c)] = uint8_t(found - keys.begin());
      if (found == keys.end()) keys.push_back(key);
    }
  }
  // A unit from 256 up may fall into class 0 or 1 of each test, in any
  // combination (a lookbehind of \p{Greek} holds after no unit below 256):
  // every such key is a class of its own on either side.
  const int tests = __builtin_popcount(needs);
  if (tests > 6) return false;
  std::vector<uint32_t> highKeys;
  for (uint32_t combo = 0; combo < (1u << tests); ++combo) {
    uint32_t key = 0;
    int j = 0;
    for (uint32_t rest = needs; rest != 0; rest &= rest - 1, ++j)
      if ((combo >> j) & 1u) key |= 1u << (2 * __builtin_ctz(rest));
    highKeys.push_back(key);
  }
  auto maskOf = [&](uint32_t beforeKey, uint32_t afterKey) {
    uint32_t mask = 0;
    for (uint32_t rest = needs; rest != 0; rest &= rest - 1) {
      const int bit = __builtin_ctz(rest);
      const uint32_t cb = (beforeKey >> (2 * bit)) & 3u, ca = (afterKey >> (2 * bit)) & 3u;
      if ((Tables.MatchDfaNeighbors[size_t(bit)].Holds >> (cb * 3 + ca)) & 1u) mask |= 1u << bit;
    }
    return mask;
  };
  // The state of each pair of classes; a unit before of class b and a unit
  // at of class a with unit c let a start live when that state matches or
  // may consume c; a unit at from 256 up, when it matches or may consume
  // any unit.
  std::array<bool, 256> before{}, at{};
  for (size_t b = 0; b < beforeKeys.size(); ++b) {
    for (const uint32_t key : highKeys) {
      const int32_t state = d.Initial(maskOf(beforeKeys[b], key), false);
      if (state < 0) return false;
      if (d.State(state).Match || !d.State(state).Items.empty())
        for (int c = 0; c < 256; ++c)
          if (beforeId[size_t(c)] == b) before[size_t(c)] = true;
    }
  }
  for (const uint32_t key : highKeys) {
    for (size_t a = 0; a < afterKeys.size(); ++a) {
      const int32_t state = d.Initial(maskOf(key, afterKeys[a]), false);
      if (state < 0) return false;
      for (int c = 0; c < 256; ++c)
        if (afterId[size_t(c)] == a && (d.State(state).Match || d.MayConsume(state, char16_t(c)))) at[size_t(c)] = true;
    }
  }
  for (size_t b = 0; b < beforeKeys.size(); ++b) {
    for (size_t a = 0; a < afterKeys.size(); ++a) {
      const int32_t state = d.Initial(maskOf(beforeKeys[b], afterKeys[a]), false);
      if (state < 0) return false;
      bool any = false;
      for (int c = 0; c < 256; ++c) {
        if (afterId[size_t(c)] != a) continue;
        if (d.State(state).Match || d.MayConsume(state, char16_t(c))) {
          at[size_t(c)] = true;
          any = true;
        }
      }
      if (any)
        for (int c = 0; c < 256; ++c)
          if (beforeId[size_t(c)] == b) before[size_t(c)] = true;
    }
  }
  // (Units from 256 up are let through on both sides.)
  Tables.MatchDfaBefore = TUnitFilter::BuildWith([&before](char16_t c) { return before[c]; }, true);
  Tables.MatchDfaAt = TUnitFilter::BuildWith([&at](char16_t c) { return at[c]; }, true);
  // Units at a start of too many ranges for the vector scan ([^\s], a
  // negated class) are all let through: the units before rule out enough.
  if (Tables.MatchDfaAt.RangeCount < 0) Tables.MatchDfaAt = TUnitFilter::BuildWith([](char16_t) { return true; }, true);
  // Only where the units before rule out most starts. ([aeiou] before a
  // start is of too many ranges for the scan of pairs: where few units may
  // be at a start, they are scanned for and the unit before each tested.)
  Tables.MatchDfaAroundByAt = Tables.MatchDfaBefore.RangeCount < 0 && Tables.MatchDfaAt.RangeCount >= 0 &&
                              std::count(Tables.MatchDfaAt.Low.begin(), Tables.MatchDfaAt.Low.end(), true) <= 8;
  if (std::count(before.begin(), before.end(), true) > 64 ||
      (Tables.MatchDfaBefore.RangeCount < 0 && !Tables.MatchDfaAroundByAt) || Tables.MatchDfaAt.RangeCount < 0)
    return false;
  Tables.MatchDfaAroundKnown = 1;
  return true;
}

// Whether starts may be found by the lookbehind of two or more characters
// every start is put to first (TMatchDfa::StartLookbehind): the tests of
// the two characters before a start, or of the one before it and the first
// unit of a match (first), are scanned for as a pair of units, the pair
// whose first filter lets fewer units below 256 through, and only where
// that filter lets fewer through than first (the scan stops at each unit
// its first filter takes); the run then reads the whole lookbehind at each
// start found. A unit from 256 up passes both (a character of two units
// moves the rest of the body a unit further back). (A lookbehind of one
// character is read from the unit before a start as the other tests are.)
bool TPatternMatcher::MatchDfaBehind(const TUnitFilter* first) {
  if (Tables.MatchDfaBehindKnown >= 0) return Tables.MatchDfaBehindKnown == 1;
  Tables.MatchDfaBehindKnown = 0;
  const int32_t bit = Tables.MatchDfa->StartLookbehind();
  if (bit < 0) return false;
  const TPatternToken* t = Tables.MatchDfa->AssertTokens()[size_t(bit)];
  if (LookaroundUnitTest(t) != nullptr) return false;
  // The tests of the character right before a start and of the one before.
  const TPatternToken* near = t->Child;
  if (near == nullptr || !IsSingleUnitKind(near->Kind)) return false;
  const TPatternToken* far = near->MinCount > 1 ? near : near->Next;
  if (far == nullptr || !IsSingleUnitKind(far->Kind)) return false;
  auto filterOf = [](const TPatternToken* c) {
    bool low[256];
    SingleUnitLow(c, low);
    return TUnitFilter::BuildWith([&low](char16_t u) { return low[u]; }, true);
  };
  auto weight = [](const TUnitFilter& f) {
    return f.RangeCount < 0 ? 256 : int(std::count(f.Low.begin(), f.Low.end(), true));
  };
  const TUnitFilter nearUnits = filterOf(near), farUnits = filterOf(far);
  if (nearUnits.RangeCount < 0) return false;
  const int alone = first != nullptr && first->RangeCount >= 0 ? weight(*first) : 256;
  int best = alone;
  if (first != nullptr && first->RangeCount >= 0 && weight(nearUnits) < best) {
    best = weight(nearUnits);
    Tables.MatchDfaBehindFirst = nearUnits;
    Tables.MatchDfaBehindSecond = *first;
    Tables.MatchDfaBehindAt = 1;
  }
  if (farUnits.RangeCount >= 0 && weight(farUnits) < best) {
    best = weight(farUnits);
    Tables.MatchDfaBehindFirst = farUnits;
    Tables.MatchDfaBehindSecond = nearUnits;
    Tables.MatchDfaBehindAt = 2;
  }
  if (best >= alone || best > 64) return false;
  Tables.MatchDfaBehindKnown = 1;
  return true;
}

// Whether the starts may be found as pairs of units: the first a unit a
// match may begin with (first), the second one that keeps a run from there
// alive (MatchDfaSecond), worked out from the automaton's first two steps.
// Only where the pair rules out far more than the first unit alone and no
// test is read at a start. The tests read after the first unit must come
// from the two units (a line end, a word boundary): a match that ends after
// the first unit then lets its second unit through, as does a second unit
// that an instruction left after the first may take. Where none is read
// there, no match may end after one unit.
bool TPatternMatcher::MatchDfaPair(const TUnitFilter& first) {
  if (Tables.MatchDfaPairKnown >= 0) return Tables.MatchDfaPairKnown == 1;
  Tables.MatchDfaPairKnown = 0;
  TMatchDfa& d = *Tables.MatchDfa;
  if (d.EntryNeeds() != 0 || first.RangeCount < 0) return false;
  if (std::count(first.Low.begin(), first.Low.end(), true) > 64) return false;
  const int32_t entry = d.Initial(0, false);
  if (entry < 0) return false;
  const uint32_t needs = d.State(entry).Needs;
  if ((needs & ~Tables.MatchDfaNeighborBits) != 0) return false;
  std::array<bool, 256> second{};
  for (int c1 = 0; c1 < 256; ++c1) {
    if (!first.Low[size_t(c1)]) continue;
    if (needs != 0) {
      for (int c2 = 0; c2 < 256; ++c2) {
        if (second[size_t(c2)]) continue;
        // (The entry's state reads its tests between c1 and c2.)
        const int32_t s1 = d.Step(entry, char16_t(c1), MatchDfaNeighborMask(needs, char16_t(c1), char16_t(c2)));
        if (s1 < 0) return false;
        second[size_t(c2)] = d.State(s1).Match || d.MayConsume(s1, char16_t(c2));
      }
      continue;
    }
    const int32_t s1 = d.Step(entry, char16_t(c1), 0);
    if (s1 < 0 || d.State(s1).Match || d.State(s1).Needs != 0) return false;
    for (int c2 = 0; c2 < 256; ++c2) {
      if (second[size_t(c2)]) continue;
      const int32_t s2 = d.Step(s1, char16_t(c2), 0);
      if (s2 < 0) return false;
      second[size_t(c2)] = !d.State(s2).Items.empty() || d.State(s2).Match;
    }
  }
  // A second unit that lets most through rules out too little. (Units from
  // 256 up are let through.)
  if (std::count(second.begin(), second.end(), true) > 96) return false;
  Tables.MatchDfaSecond = TUnitFilter::BuildWith([&second](char16_t c) { return second[c]; }, true);
  if (Tables.MatchDfaSecond.RangeCount < 0) return false;
  Tables.MatchDfaPairKnown = 1;
  return true;
}

// The tests read from the units on both sides of a position inside the
// subject, as the backtracker reads them there (AnchorHolds,
// WordBoundaryHolds, a possessive repetition's way out).
void TPatternMatcher::SetNeighborTests() {
  const std::vector<TPatternToken*>& asserts = Tables.MatchDfa->AssertTokens();
  Tables.MatchDfaNeighbors.assign(asserts.size(), TMatchDfaNeighbor());
  Tables.MatchDfaNeighborBits = 0;
  Tables.MatchDfaPartialBits = 0;
  Tables.MatchDfaUndecidedBefore.fill(0);
  Tables.MatchDfaUndecidedAfter.fill(0);
  for (size_t k = 0; k < asserts.size(); ++k) {
    const TPatternToken* t = asserts[k];
    TMatchDfaNeighbor& n = Tables.MatchDfaNeighbors[k];
    auto inSet = [t](int c) { return t->CharSet != nullptr && t->CharSet->Contains(char16_t(c)); };
    if (Tables.MatchDfa->LookTests()[k] != 0) {
      // A lookaround of one character test: class 1 where the unit next to
      // the position in its direction passes the test. (One of more tests
      // is read in full at each position.)
      const TPatternToken* c = LookaroundUnitTest(t);
      if (c == nullptr) {
        // Several characters: class 1 where the unit next to the position
        // passes the body's first test (a single-character test, or the
        // unit of a text read first: its last one backwards, folded as the
        // text is).
        const TPatternToken* f = t->Child;
        const bool text = f->Kind == tkText && !f->Text.empty();
        if (!text && !IsSingleUnitKind(f->Kind)) continue;
        const char16_t textFirst = text ? (f->Backward ? f->Text.back() : f->Text.front()) : 0;
        std::array<uint8_t, 256>& side = f->Backward ? n.Before : n.After;
        std::array<uint32_t, 256>& undecided =
            f->Backward ? Tables.MatchDfaUndecidedBefore : Tables.MatchDfaUndecidedAfter;
        for (int u = 0; u < 256; ++u) {
          const bool passes = text ? FoldCaseChar(char16_t(u), TCaseMode(f->Caseless)) == textFirst
                                   : SingleUnitAccepts(f, char16_t(u));
          side[size_t(u)] = passes ? 1 : 0;
          if (side[size_t(u)] != 0) undecided[size_t(u)] |= 1u << k;
        }
        if (t->Negative)
          for (int other = 0; other < 3; ++other) n.Holds |= uint16_t(1u << (f->Backward ? other : other * 3));
        Tables.MatchDfaPartialBits |= 1u << k;
        continue;
      }
      std::array<uint8_t, 256>& side = c->Backward ? n.Before : n.After;
      for (int u = 0; u < 256; ++u) side[size_t(u)] = SingleUnitAccepts(c, char16_t(u)) ? 1 : 0;
      (c->Backward ? n.HighBefore : n.HighAfter) = 3;
      n.Test = c;
      const int want = t->Negative ? 0 : 1;
      for (int other = 0; other < 3; ++other)
        n.Holds |= uint16_t(1u << (c->Backward ? want * 3 + other : other * 3 + want));
    } else if (Tables.MatchDfa->NotNextTests()[k] != 0) {
      // Holds where the unit after fails the repetition's test.
      for (int c = 0; c < 256; ++c) n.After[size_t(c)] = SingleUnitAccepts(t, char16_t(c)) ? 1 : 0;
      n.Holds = 1u << 0;
      n.HighAfter = 3;
      n.Test = t;
    } else if (t->Kind == tkWordBoundary) {
      for (int c = 0; c < 256; ++c)
        n.Before[size_t(c)] = n.After[size_t(c)] = Tables.MatchDfaWordClass[k][size_t(c)] ? 1 : 0;
      n.HighBefore = n.HighAfter = 1;
      n.Test = t;
      for (int b = 0; b < 2; ++b)
        for (int a = 0; a < 2; ++a)
          if (WordBoundaryBetween(t->WordBoundaryKind, b != 0, a != 0)) n.Holds |= uint16_t(1u << (b * 3 + a));
    } else if (t->Kind == tkAnchor && t->AnchorKind == akLineStart) {
      // After a line break, not between CR and LF.
      for (int c = 0; c < 256; ++c) n.Before[size_t(c)] = c == u'\r' ? 2 : inSet(c) ? 1 : 0;
      n.After[size_t(u'\n')] = 1;
      n.Holds = uint16_t((1u << 3) | (1u << 4) | (1u << 6));
      n.HighBefore = 2;
      n.Test = t;
    } else if (t->Kind == tkAnchor && t->AnchorKind == akLineStartAny) {
      for (int c = 0; c < 256; ++c) n.Before[size_t(c)] = inSet(c) ? 1 : 0;
      n.Holds = uint16_t((1u << 3) | (1u << 4));
      n.HighBefore = 2;
      n.Test = t;
    } else if (t->Kind == tkAnchor && t->AnchorKind == akLineEnd) {
      // Before a line break, not between CR and LF.
      for (int c = 0; c < 256; ++c) n.After[size_t(c)] = c == u'\n' ? 2 : inSet(c) ? 1 : 0;
      n.Before[size_t(u'\r')] = 1;
      n.Holds = uint16_t((1u << 1) | (1u << 4) | (1u << 2));
      n.HighAfter = 2;
      n.Test = t;
    } else if (t->Kind == tkAnchor && t->AnchorKind == akLineEndAny) {
      for (int c = 0; c < 256; ++c) n.After[size_t(c)] = inSet(c) ? 1 : 0;
      n.Holds = uint16_t((1u << 1) | (1u << 4));
      n.HighAfter = 2;
      n.Test = t;
    } else {
      continue;
    }
    Tables.MatchDfaNeighborBits |= 1u << k;
  }
  std::vector<uint32_t> keys;
  Tables.MatchDfaAfterUnits.clear();
  for (int c = 0; c < 256; ++c) {
    uint32_t key = 0;
    for (size_t k = 0; k < Tables.MatchDfaNeighbors.size(); ++k)
      key |= uint32_t(Tables.MatchDfaNeighbors[k].After[size_t(c)]) << (2 * k);
    const auto found = std::find(keys.begin(), keys.end(), key);
    Tables.MatchDfaAfterKind[size_t(c)] = uint8_t(found - keys.begin());
    if (found != keys.end()) continue;
    keys.push_back(key);
    Tables.MatchDfaAfterUnits.push_back(char16_t(c));
  }
  Tables.MatchDfaQuiet.clear();
  Tables.MatchDfaQuietFilters.clear();
  MatchDfaQuietKinds.clear();
  Tables.MatchDfaQuietClears = -1;
  Tables.MatchDfaNeighborCodes.clear();
  Tables.MatchDfaNeighborClears = -1;
  for (std::vector<std::unique_ptr<TUnitFilter>>& v : Tables.MatchDfaByteFilters) v.clear();
  for (std::vector<std::unique_ptr<TMatchDfaLoopLeads>>& v : Tables.MatchDfaLoopLeads) v.clear();
  Tables.MatchDfaByteClears = -1;
}

// For a state whose tests all come from the units around a position: where
// the state stays itself on unit c when the unit after c is of the kind most
// units stay under, a run of such units followed by units of that kind is
// passed over at once. The filter holds the other units (that it may leave
// on, or of another kind after); the scan stops one unit before the first.
// nullptr where it would stop on most units.
const TUnitFilter* TPatternMatcher::MatchDfaQuietFilter(int32_t state) {
  TMatchDfa& d = *Tables.MatchDfa;
  if (Tables.MatchDfaQuietClears != d.Clears()) {
    Tables.MatchDfaQuiet.clear();
    Tables.MatchDfaQuietFilters.clear();
    MatchDfaQuietKinds.clear();
    Tables.MatchDfaQuietClears = d.Clears();
  }
  if (size_t(state) >= Tables.MatchDfaQuiet.size()) Tables.MatchDfaQuiet.resize(size_t(state) + 1, -2);
  if (Tables.MatchDfaQuiet[size_t(state)] != -2) {
    const int32_t f = Tables.MatchDfaQuiet[size_t(state)];
    return f >= 0 ? &Tables.MatchDfaQuietFilters[size_t(f)] : nullptr;
  }
  Tables.MatchDfaQuiet[size_t(state)] = -1;
  const uint32_t needs = d.State(state).Needs;
  if ((needs & ~(Tables.MatchDfaNeighborBits | Tables.MatchDfaPartialBits)) != 0) return nullptr;
  const size_t kinds = Tables.MatchDfaAfterUnits.size();
  std::vector<std::array<bool, 256>> stays(kinds);
  size_t best = 0;
  int bestCount = -1;
  for (size_t a = 0; a < kinds; ++a) {
    int count = 0;
    // (Units around which a lookaround's outcome needs its whole body are
    // left on: the loop reads them in full.)
    if ((needs & Tables.MatchDfaUndecidedAfter[Tables.MatchDfaAfterUnits[a]]) != 0) continue;
    for (int c = 0; c < 256; ++c) {
      if ((needs & Tables.MatchDfaUndecidedBefore[size_t(c)]) != 0) continue;
      const int32_t next =
          d.Step(state, char16_t(c), MatchDfaNeighborMask(needs, char16_t(c), Tables.MatchDfaAfterUnits[a]));
      if (next < 0) return nullptr;
      stays[a][size_t(c)] = next == state;
      if (next == state) ++count;
    }
    if (count > bestCount) {
      best = a;
      bestCount = count;
    }
  }
  if (bestCount < 0) return nullptr;
  std::array<bool, 256> leave{};
  int stay = 0;
  for (int c = 0; c < 256; ++c) {
    leave[size_t(c)] = !stays[best][size_t(c)] || Tables.MatchDfaAfterKind[size_t(c)] != best;
    if (!leave[size_t(c)]) ++stay;
  }
  if (stay < 16) return nullptr;
  Tables.MatchDfaQuietFilters.push_back(TUnitFilter::BuildWith([&leave](char16_t c) { return leave[c]; }, true));
  MatchDfaQuietKinds.push_back(uint8_t(best));
  Tables.MatchDfaQuiet[size_t(state)] = int32_t(Tables.MatchDfaQuietFilters.size()) - 1;
  return &Tables.MatchDfaQuietFilters.back();
}

inline const TUnitFilter* TPatternMatcher::KnownQuietFilter(int32_t state) {
  if (Tables.MatchDfaQuietClears == Tables.MatchDfa->Clears() && size_t(state) < Tables.MatchDfaQuiet.size()) {
    const int32_t f = Tables.MatchDfaQuiet[size_t(state)];
    if (f >= 0) return &Tables.MatchDfaQuietFilters[size_t(f)];
    if (f == -1) return nullptr;
  }
  return MatchDfaQuietFilter(state);
}

// The class under test n of a unit c from 256 up on the side before or
// after a position, as SetNeighborTests' tables give it for the units below
// 256.
uint8_t TPatternMatcher::MatchDfaHighClass(const TMatchDfaNeighbor& n, char16_t c, bool before) const {
  switch (before ? n.HighBefore : n.HighAfter) {
    case 1:
      return IsWordClass(const_cast<TPatternToken*>(n.Test), c) ? 1 : 0;
    case 2:
      return n.Test->CharSet != nullptr && n.Test->CharSet->Contains(c) ? 1 : 0;
    case 3:
      return SingleUnitAccepts(n.Test, c) ? 1 : 0;
    default:
      return 0;
  }
}

// The outcomes at p of the zero-width tests named in needs, as the
// backtracker reads them.
uint32_t TPatternMatcher::MatchDfaMask(uint32_t needs, const PosKVEdit& p) {
  uint32_t mask = 0;
  if (SpanUnits == nullptr && (needs & Tables.MatchDfaNeighborBits) != 0 && p.Offset > SubjectStart &&
      p.Offset < SubjectEnd && InByteSpan(p)) {
    // Over a store's bytes, inside the subject: the tests that come from
    // the characters around p, where both are read in place (as ReadPrev
    // and ReadNext read them), from their classes; at the search's start
    // where that is an edge, a word boundary from the character at p alone
    // (as WordBoundaryHolds reads it there) and the line anchors as
    // elsewhere (the other tests are read in full there).
    const bool edge = Pattern->SearchStartIsEdge && p.Offset == SearchStart.Offset;
    if (char16_t before = 0, at = 0; ByteCharsAround(p, before, at)) {
      for (uint32_t rest = needs & Tables.MatchDfaNeighborBits; rest != 0; rest &= rest - 1) {
        const int bit = __builtin_ctz(rest);
        if (edge) {
          TPatternToken* t = Tables.MatchDfa->AssertTokens()[size_t(bit)];
          if (Tables.MatchDfa->NotNextTests()[size_t(bit)] != 0 || Tables.MatchDfa->LookTests()[size_t(bit)] != 0)
            continue;
          if (t->Kind == tkWordBoundary) {
            const TPatternWordBoundaryKind k = t->WordBoundaryKind;
            const bool n = at < 256 ? Tables.MatchDfaWordClass[size_t(bit)][at] : IsWordClass(t, at);
            if (!WordBoundaryIsEnd(k) && (WordBoundaryNegated(k) ? !n : n)) mask |= 1u << bit;
            needs &= ~(1u << bit);
            continue;
          }
          if (t->Kind != tkAnchor) continue;
        }
        const TMatchDfaNeighbor& n = Tables.MatchDfaNeighbors[size_t(bit)];
        const uint32_t cb = before < 256 ? n.Before[before] : MatchDfaHighClass(n, before, true);
        const uint32_t ca = at < 256 ? n.After[at] : MatchDfaHighClass(n, at, false);
        if ((n.Holds >> (cb * 3 + ca)) & 1u) mask |= 1u << bit;
        needs &= ~(1u << bit);
      }
    }
  }
  const std::vector<TPatternToken*>& asserts = Tables.MatchDfa->AssertTokens();
  const std::vector<uint8_t>& notNext = Tables.MatchDfa->NotNextTests();
  const std::vector<uint8_t>& look = Tables.MatchDfa->LookTests();
  // Between two units of a UTF-16 string a word boundary reads the word
  // class of the two (WordBoundaryHolds), from the table where it has them.
  const bool between = SpanUnits != nullptr && p.Offset > SubjectStart && p.Offset < SubjectEnd &&
                       p.Offset % 2 == 0 && p.Offset <= Subject->Size &&
                       !(Pattern->SearchStartIsEdge && p.Offset == SearchStart.Offset);
  for (uint32_t rest = needs; rest != 0; rest &= rest - 1) {
    const int bit = __builtin_ctz(rest);
    TPatternToken* t = asserts[size_t(bit)];
    if (between && t->Kind == tkWordBoundary && notNext[size_t(bit)] == 0) {
      const std::array<bool, 256>& word = Tables.MatchDfaWordClass[size_t(bit)];
      const char16_t before = SpanUnits[p.Offset / 2 - 1], after = SpanUnits[p.Offset / 2];
      const bool w0 = before < 256 ? word[before] : IsWordClass(t, before);
      const bool w1 = after < 256 ? word[after] : IsWordClass(t, after);
      if (WordBoundaryBetween(t->WordBoundaryKind, w0, w1)) mask |= 1u << bit;
      continue;
    }
    if (look[size_t(bit)] != 0) {
      if (LookUnitHolds(t, p)) mask |= 1u << bit;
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

// The byte scan of a loop's filter over a UTF-8 or single-byte subject: a
// byte that is a character of its own is a candidate as its character is
// under `units`; one that is not is a candidate where a character it may
// begin is (ByteFilter's rule: where `units` holds nothing from U+0080 up,
// only C0, C1 and E0 among them). Kept by kind (0 Accelerator's, 1
// MatchDfaQuietFilter's) and the filter's index while the table is not
// cleared.
const TUnitFilter& TPatternMatcher::MatchDfaByteFilter(int kind, int32_t index, const TUnitFilter& units) {
  if (Tables.MatchDfaByteClears != Tables.MatchDfa->Clears()) {
    for (std::vector<std::unique_ptr<TUnitFilter>>& v : Tables.MatchDfaByteFilters) v.clear();
    for (std::vector<std::unique_ptr<TMatchDfaLoopLeads>>& v : Tables.MatchDfaLoopLeads) v.clear();
    Tables.MatchDfaByteClears = Tables.MatchDfa->Clears();
  }
  std::vector<std::unique_ptr<TUnitFilter>>& v = Tables.MatchDfaByteFilters[size_t(kind)];
  if (v.size() <= size_t(index)) v.resize(size_t(index) + 1);
  std::unique_ptr<TUnitFilter>& f = v[size_t(index)];
  if (f == nullptr) {
    const TSubjectBytes& s = SubjectBytes;
    // (The quiet scan steps back over the last byte it passed, which must
    // be a character of its own: its filter keeps every other byte.)
    bool high = units.High || !s.Utf8 || kind == 1;
    for (size_t c = 0x80; c < 0x100 && !high; ++c) high = units.Low[c];
    f = std::make_unique<TUnitFilter>(TUnitFilter::BuildWith(
        [&s, &units, high](char16_t u) {
          if (s.Whole[u]) return units.Candidate(s.Char[u]);
          return high || u == 0xC0 || u == 0xC1 || u == 0xE0;
        },
        true));
  }
  return *f;
}

inline const TUnitFilter& TPatternMatcher::KnownByteFilter(int kind, int32_t index, const TUnitFilter& units) {
  if (Tables.MatchDfaByteClears == Tables.MatchDfa->Clears()) {
    const std::vector<std::unique_ptr<TUnitFilter>>& v = Tables.MatchDfaByteFilters[size_t(kind)];
    if (size_t(index) < v.size() && v[size_t(index)] != nullptr) return *v[size_t(index)];
  }
  return MatchDfaByteFilter(kind, index, units);
}

// The lead table of a loop's byte scan bytes (of kind and index as
// MatchDfaByteFilter's, asked for after it) in state over UTF-8, where bytes
// takes every byte from 128 up: a form of two or three bytes is passed over
// where the loop stays on its character (MatchDfaLoopLeaves from 256 up).
// nullptr elsewhere.
TUtf8Leads* TPatternMatcher::MatchDfaLoopLeadsOf(int kind, int32_t index, int32_t state, const TUnitFilter& bytes,
                                                 const TUnitFilter& units) {
  if (!SubjectBytes.Utf8 || !bytes.Low[0xC3] || !bytes.Low[0xE4]) return nullptr;
  std::vector<std::unique_ptr<TMatchDfaLoopLeads>>& v = Tables.MatchDfaLoopLeads[size_t(kind)];
  if (v.size() <= size_t(index)) v.resize(size_t(index) + 1);
  std::unique_ptr<TMatchDfaLoopLeads>& l = v[size_t(index)];
  if (l == nullptr) {
    l = std::make_unique<TMatchDfaLoopLeads>();
    l->Units = units;
    l->Matcher = this;
    l->Kind = kind;
    l->State = state;
    l->Leads.Context = l.get();
    l->Leads.Takes = [](const void* context, char16_t first, char16_t last) {
      const auto* x = static_cast<const TMatchDfaLoopLeads*>(context);
      for (char32_t c = first; c <= last && c < 256; ++c)
        if (x->Units.Low[c]) return true;
      if (last < 256 || !x->Units.High) return false;
      for (char32_t c = std::max<char32_t>(first, 256); c <= last; ++c)
        if (x->Matcher->MatchDfaLoopLeaves(x->Kind, x->State, char16_t(c))) return true;
      return false;
    };
  }
  return &l->Leads;
}

// Whether the loop in state, whose run a byte scan of kind passes over
// (0 Accelerator's, 1 MatchDfaQuietFilter's), may leave on the character c
// from 256 up: for a loop that reads no test, unless the state stays itself
// on c; for a quiet loop, unless c is of the kind of unit after that the
// filter's units stay under and the state stays itself on c when such a
// unit follows (the tests' outcomes from the classes of c and of that
// kind, as MatchDfaMask reads them). True where unsure (a lookaround whose
// outcome may need its whole body, a full table).
bool TPatternMatcher::MatchDfaLoopLeaves(int kind, int32_t state, char16_t c) {
  TMatchDfa& d = *Tables.MatchDfa;
  if (kind == 0) return d.Step(state, c, 0) != state;
  if (Tables.MatchDfaPartialBits != 0 || size_t(Tables.MatchDfaQuiet[size_t(state)]) >= MatchDfaQuietKinds.size())
    return true;
  const char16_t after = Tables.MatchDfaAfterUnits[MatchDfaQuietKinds[size_t(Tables.MatchDfaQuiet[size_t(state)])]];
  const uint32_t needs = d.State(state).Needs;
  uint32_t mask = 0;
  for (uint32_t rest = Tables.MatchDfaNeighborBits; rest != 0; rest &= rest - 1) {
    const int bit = __builtin_ctz(rest);
    const TMatchDfaNeighbor& n = Tables.MatchDfaNeighbors[size_t(bit)];
    if (MatchDfaHighClass(n, c, false) != n.After[after]) return true;
    if ((needs >> bit & 1u) != 0 && (n.Holds >> (MatchDfaHighClass(n, c, true) * 3 + n.After[after]) & 1u) != 0)
      mask |= 1u << bit;
  }
  return d.Step(state, c, mask) != state;
}

// shortRun's look (MatchDfaRunBytes) on from j, the lead of a form below e:
// forms that the lead table of the loop's scan (of kind and index, where
// skip has made it) passes over and bytes of their own that f does not hold
// are passed up to the first byte of its own that f holds, below e, or to
// lim where a form ends there. -1 at any other byte, or a form the table
// does not pass.
int32_t TPatternMatcher::MatchDfaShortRunForms(const TUnitFilter& f, int kind, int32_t index, int32_t j, int32_t e,
                                               int32_t lim) {
  const std::vector<std::unique_ptr<TMatchDfaLoopLeads>>& v = Tables.MatchDfaLoopLeads[size_t(kind)];
  if (size_t(index) >= v.size() || v[size_t(index)] == nullptr) return -1;
  TUtf8Leads& leads = v[size_t(index)]->Leads;
  const TSubjectBytes& sb = SubjectBytes;
  const uint8_t* const bytes = sb.Bytes - sb.First;
  while (j < e) {
    const uint8_t* const at = bytes + j;
    if (!f.Low[at[0]]) {
      ++j;
      continue;
    }
    if (sb.Whole[at[0]]) return j;
    // (A whole form that cannot be overlong, as the lead table reads them.)
    const int32_t n = at[0] >= 0xC2 && at[0] < 0xE0 ? 2 : at[0] > 0xE0 && at[0] < 0xF0 ? 3 : 0;
    if (n == 0 || j + n > lim || (at[1] & 0xC0) != 0x80 || (n == 3 && (at[2] & 0xC0) != 0x80) || leads.MayTake(at))
      return -1;
    j += n;
  }
  return j == lim ? j : -1;
}

// The next state of cur after unit c; a full table is cleared once it has
// paid for itself, else the automaton gives up (-1).
int32_t TPatternMatcher::MatchDfaStep(int32_t cur, char16_t c, uint32_t mask) {
  TMatchDfa& d = *Tables.MatchDfa;
  int32_t next = d.Step(cur, c, mask);
  if (next >= 0) return next;
  if (d.Clears() > 0 && Tables.MatchDfaUnitsSinceClear < d.MemoryCapBytes() / kMatchDfaCapBytesPerUnit) return -1;
  Tables.MatchDfaUnitsSinceClear = 0;
  cur = d.Clear(cur);
  if (cur < 0) return -1;
  next = d.Step(cur, c, mask);
  return next >= 0 ? next : -1;
}

// The code of the next state of state, whose tests all come from the units
// around a position, after unit c below 256 followed by unit `after` below
// 256 inside the subject: the tests' outcomes depend on c and on the kind of
// `after` alone, so the code is kept by state, kind and unit (up to
// kMatchDfaNeighborCodes of them). -1 where the automaton gives up.
int32_t TPatternMatcher::MatchDfaNeighborStep(int32_t state, char16_t c, char16_t after) {
  TMatchDfa& d = *Tables.MatchDfa;
  if (Tables.MatchDfaNeighborClears != d.Clears()) {
    Tables.MatchDfaNeighborCodes.clear();
    Tables.MatchDfaNeighborClears = d.Clears();
  }
  const size_t slot = (size_t(state) * Tables.MatchDfaAfterUnits.size() + Tables.MatchDfaAfterKind[after]) * 256 + c;
  if (slot < Tables.MatchDfaNeighborCodes.size() && Tables.MatchDfaNeighborCodes[slot] >= 0)
    return Tables.MatchDfaNeighborCodes[slot];
  const int32_t next = MatchDfaStep(state, c, MatchDfaNeighborMask(d.State(state).Needs, c, after));
  if (next < 0) return -1;
  const int32_t code = d.CodeOf(next);
  // (A table cleared on the way numbers its states anew.)
  if (Tables.MatchDfaNeighborClears != d.Clears() || slot >= kMatchDfaNeighborCodes) return code;
  if (slot >= Tables.MatchDfaNeighborCodes.size())
    Tables.MatchDfaNeighborCodes.resize(
        std::min(std::max(slot + 1, 2 * Tables.MatchDfaNeighborCodes.size()), kMatchDfaNeighborCodes), -1);
  Tables.MatchDfaNeighborCodes[slot] = code;
  return code;
}

// A run that began inside the last failed one, and whether it joined it:
// where few such runs join, the trails cost more than they spare, and they
// are left off for a while (the next kMatchDfaTrailsOffStarts starts).
void TPatternMatcher::NoteCoveredRun(bool joined) {
  ++Tables.MatchDfaCoveredRuns;
  Tables.MatchDfaCoveredJoins += joined;
  if (Tables.MatchDfaCoveredRuns == kMatchDfaTrailsSample) {
    if (Tables.MatchDfaCoveredJoins * 4 < Tables.MatchDfaCoveredRuns) {
      Tables.MatchDfaTrailsOn = false;
      Tables.MatchDfaTrailsOffUntil = Tables.MatchDfaStartsTried + kMatchDfaTrailsOffStarts;
    }
    Tables.MatchDfaCoveredRuns = Tables.MatchDfaCoveredJoins = 0;
  }
}

// The state a run from start begins in, its tests read as the runs read
// them; -1 where the automaton gives up.
[[gnu::always_inline]] inline int32_t TPatternMatcher::MatchDfaEntryState(const PosKVEdit& start) {
  TMatchDfa& d = *Tables.MatchDfa;
  // The empty match the backtracker refuses at the start (and takes only
  // when no other path matches).
  const bool refuse = Pattern->CheckEmptyMatch &&
                      (Pattern->SkipZeroLength || (RejectEmptyAtPrev && start.Offset == PrevMatchEnd));
  uint32_t entryMask = 0;
  if (const uint32_t needs = d.EntryNeeds(); needs != 0) {
    // Between two units below 256 inside the subject from their classes, as
    // the loop below reads them.
    const int32_t i = start.Offset / 2;
    const bool inside = (needs & ~Tables.MatchDfaNeighborBits) == 0 && start.Offset > SubjectStart &&
                        start.Offset < SubjectEnd &&
                        !(Pattern->SearchStartIsEdge && start.Offset == SearchStart.Offset);
    // (Units from 256 up as their twins: TMatchDfa::LowTwin.)
    int lb = -1, la = -1;
    if (inside && SpanUnits != nullptr && start.Offset % 2 == 0 && (lb = d.LowTwin(SpanUnits[i - 1])) >= 0 &&
        (la = d.LowTwin(SpanUnits[i])) >= 0) {
      entryMask = MatchDfaNeighborMask(needs, char16_t(lb), char16_t(la));
    } else if (char16_t b = 0, a = 0;
               inside && SpanUnits == nullptr &&
               // (A find's first start, before its first character is read:
               // the span is taken here, as that read would take it.)
               (InByteSpan(start) || (SubjectBytes.On && FetchBytes(start) && InByteSpan(start))) &&
               ByteCharsAround(start, b, a) && (lb = d.LowTwin(b)) >= 0 && (la = d.LowTwin(a)) >= 0) {
      // The same between two characters read in place.
      entryMask = MatchDfaNeighborMask(needs, char16_t(lb), char16_t(la));
    } else {
      entryMask = MatchDfaMask(needs, start);
    }
  }
  return MadeOrCleared(d, Tables.MatchDfaUnitsSinceClear, [&] { return d.Initial(entryMask, refuse); });
}

// The transitions under mask 0 come straight from the rows; any other goes
// through MatchDfaStep. (Inlined into both runs, over units and over bytes.)
[[gnu::always_inline]] inline bool TPatternMatcher::MatchDfaAdvance(TMatchDfa& d, int32_t& code, const int32_t*& rows,
                                                                   char16_t c, const PosKVEdit& at) {
  using D = TMatchDfa;
  if ((code & D::kCodeNeeds) == 0) {
    const int column = d.Column(c);
    if (column >= 0) {
      const int32_t next = rows[size_t(code >> D::kCodeShift) * D::kRowWidth + size_t(column)];
      if (next >= 0) {
        code = next;
        return true;
      }
    }
  }
  const int32_t state = code >> D::kCodeShift;
  const uint32_t mask = (code & D::kCodeNeeds) != 0 ? MatchDfaMask(d.State(state).Needs, at) : 0;
  const int32_t next = MatchDfaStep(state, c, mask);
  if (next < 0) return false;
  code = d.CodeOf(next);
  rows = d.RowData();
  return true;
}

// The pass from every start at once reads each unit once, but steps
// through more states than a run does (a new start's and the older ones'
// at once), where a run passes over most units of a loop at once: it pays
// where starts lie closer than one in kMatchDfaSearchStartSpacing units
// (each start costs a run's setup), or where the failed runs read each unit
// they covered more than kMatchDfaSearchOverlap times over (runs from many
// starts over one long stretch). The runs are sampled over stretches of at
// least kMatchDfaSearchSampleUnits units (or failed runs that read as many)
// until one shows that the pass pays (it then stays on for the search), or
// kMatchDfaSearchSamples did not.
constexpr int64_t kMatchDfaSearchStartSpacing = 4;
constexpr int32_t kMatchDfaSearchSamples = 16;
constexpr int64_t kMatchDfaSearchOverlap = 4;
constexpr int64_t kMatchDfaSearchSampleUnits = 4096;

bool TPatternMatcher::MatchDfaSearchPays(int32_t at) {
  if (Tables.MatchDfaSearchOn >= 0) return Tables.MatchDfaSearchOn == 1;
  if (!UseMatchDfaSearch || (SpanUnits == nullptr && !SubjectBytes.On) || !Tables.MatchDfa->SearchUsable()) {
    Tables.MatchDfaSearchOn = 0;
    return false;
  }
  if (!MatchDfaSearchAtOnce) {
    const int64_t passed =
        UnitsOf(int64_t(at) - Tables.MatchDfaSampleAt, SpanUnits != nullptr ? 2 : std::max(Subject->MinUnitBytes(), 1));
    const int64_t starts = Tables.MatchDfaStartsTried - Tables.MatchDfaSampleTried;
    const int64_t failed = Tables.MatchDfaFailedUnits - Tables.MatchDfaSampleFailed;
    const bool overlap =
        failed >= kMatchDfaSearchSampleUnits && failed > kMatchDfaSearchOverlap * Tables.MatchDfaFailedCovered;
    if (!overlap) {
      if (passed < kMatchDfaSearchSampleUnits) return false;
      if (starts * kMatchDfaSearchStartSpacing <= passed) {
        // Not in this stretch: the next one is sampled, up to
        // kMatchDfaSearchSamples of them.
        if (++Tables.MatchDfaSamples >= kMatchDfaSearchSamples) {
          Tables.MatchDfaSearchOn = 0;
          return false;
        }
        Tables.MatchDfaSampleAt = at;
        Tables.MatchDfaSampleTried = Tables.MatchDfaStartsTried;
        Tables.MatchDfaSampleFailed = Tables.MatchDfaFailedUnits;
        Tables.MatchDfaFailedCovered = 0;
        return false;
      }
    }
  }
  Tables.MatchDfaSearchOn = 1;
  return true;
}

int TPatternMatcher::MatchDfaSearch(PosKVEdit& s, int32_t& seen) {
  TMatchDfa& d = *Tables.MatchDfa;
  using D = TMatchDfa;
  const char16_t* units = SpanUnits;
  size_t i = size_t(s.Offset / 2);
  const size_t stop = size_t(SubjectEnd / 2);
  // The code of the state of a start alone (the table's numbering of
  // clears).
  int64_t clears = -1;
  int32_t idle = -1;
  auto entry = [&]() {
    const int32_t e = MadeOrCleared(d, Tables.MatchDfaUnitsSinceClear, [&] { return d.SearchEntry(); });
    if (e < 0) return -1;
    clears = d.Clears();
    idle = d.CodeOf(e);
    return idle;
  };
  int32_t code = entry();
  auto giveUp = [&]() {
    Tables.MatchDfaSearchOn = 0;
    return -1;
  };
  if (code < 0) return giveUp();
  const int32_t* rows = d.RowData();
  PosKVEdit q = s;
  uint32_t untilCheck = kMatchDfaAbortCheckUnits;
  const size_t from = i;
  while (i < stop) {
    if (--untilCheck == 0) {
      untilCheck = kMatchDfaAbortCheckUnits;
      if (AbortRequested.load(std::memory_order_relaxed)) break;
    }
    const char16_t c = units[i++];
    q.Offset = int32_t(2 * i);
    const int32_t before = code;
    if (!MatchDfaAdvance(d, code, rows, c, q)) return giveUp();
    if (d.Clears() != clears) {
      // (A table cleared on the way numbers its states anew: the state of
      // a start alone is made again, after the one reached.)
      const int32_t e = d.SearchEntry();
      if (e < 0) return giveUp();
      clears = d.Clears();
      idle = d.CodeOf(e);
      rows = d.RowData();
    }
    if ((code & D::kCodeMatch) != 0) {
      Tables.MatchDfaUnitsSinceClear += int64_t(i - from);
      seen = q.Offset;
      ++Tables.MatchDfaSearches;
      return 1;
    }
    if (code == idle) {
      // No start before i lives: the scans for the next start take over.
      Tables.MatchDfaUnitsSinceClear += int64_t(i - from);
      s.Offset = int32_t(2 * i);
      ++Tables.MatchDfaSearches;
      return 2;
    }
    if (code == before && (code & D::kCodeNeeds) == 0) {
      // A loop: the units it stays on are passed over at once. (Working
      // out the filter may add states.)
      if (const TUnitFilter* leave = d.Accelerator(code >> D::kCodeShift))
        i = FindUnitCandidate(units, i, stop, *leave);
      rows = d.RowData();
    }
  }
  Tables.MatchDfaUnitsSinceClear += int64_t(i - from);
  // (An abort: the run from the next start sees it.)
  if (i < stop) return -1;
  ++Tables.MatchDfaSearches;
  return 0;
}

// MatchDfaSearch over a store's bytes, with the same outcomes: a byte that
// is a character of its own or a whole form is read in place, others
// through ReadNext (which moves the span on at its end); the tests a state
// reads come from the characters around the cursor after each character
// (MatchDfaMask), and a loop's run is passed over by its byte scan
// (MatchDfaSkipLoopBytes). seen and s are byte offsets, with the cursor's
// block where the store keeps one.
int TPatternMatcher::MatchDfaSearchBytes(PosKVEdit& s, int32_t& seen) {
  TMatchDfa& d = *Tables.MatchDfa;
  using D = TMatchDfa;
  const TSubjectBytes& sb = SubjectBytes;
  int64_t clears = -1;
  int32_t idle = -1;
  auto entry = [&]() {
    const int32_t e = MadeOrCleared(d, Tables.MatchDfaUnitsSinceClear, [&] { return d.SearchEntry(); });
    if (e < 0) return -1;
    clears = d.Clears();
    idle = d.CodeOf(e);
    return idle;
  };
  int32_t code = entry();
  auto giveUp = [&]() {
    Tables.MatchDfaSearchOn = 0;
    return -1;
  };
  if (code < 0) return giveUp();
  const int32_t* rows = d.RowData();
  PosKVEdit q = s;
  uint32_t untilCheck = kMatchDfaAbortCheckUnits;
  int64_t read = 0;
  const int32_t edgeAt = Pattern->SearchStartIsEdge ? SearchStart.Offset : -1;
  while (q.Offset < SubjectEnd) {
    if (--untilCheck == 0) {
      untilCheck = kMatchDfaAbortCheckUnits;
      if (AbortRequested.load(std::memory_order_relaxed)) break;
    }
    char16_t c;
    bool inPlace = false;
    if (InByteSpan(q)) {
      const uint8_t b = sb.Bytes[q.Offset - sb.First];
      c = sb.Char[b];
      int32_t n = 1;
      if (sb.Whole[b] || (n = Utf8FormAt(q.Offset - sb.First, c)) != 0) {
        sb.Move(q, n);
        inPlace = true;
      } else {
        c = ReadNext(q);
      }
    } else {
      c = ReadNext(q);
    }
    ++read;
    const int32_t before = code;
    // Between two characters read in place inside the subject, the tests
    // come from their classes (characters from 256 up read as their twins
    // below 256), with the kept steps, as in MatchDfaRunBytes.
    int lc = c, la = -1;
    if ((code & D::kCodeNeeds) != 0 && inPlace && q.Offset < std::min(sb.Hi, SubjectEnd) && q.Offset != edgeAt &&
        (c < 256 || (lc = d.LowTwin(c)) >= 0)) {
      const uint8_t a = sb.Bytes[q.Offset - sb.First];
      char16_t after = sb.Char[a];
      if (sb.Whole[a] || Utf8FormAt(q.Offset - sb.First, after) != 0) la = d.LowTwin(after);
    }
    if (const int32_t state = code >> D::kCodeShift;
        la >= 0 && (d.State(state).Needs & ~Tables.MatchDfaNeighborBits) == 0) {
      const size_t slot =
          (size_t(state) * Tables.MatchDfaAfterUnits.size() + Tables.MatchDfaAfterKind[size_t(la)]) * 256 + size_t(lc);
      if (Tables.MatchDfaNeighborClears == d.Clears() && slot < Tables.MatchDfaNeighborCodes.size() &&
          Tables.MatchDfaNeighborCodes[slot] >= 0)
        code = Tables.MatchDfaNeighborCodes[slot];
      else if ((code = MatchDfaNeighborStep(state, char16_t(lc), char16_t(la))) < 0)
        return giveUp();
      rows = d.RowData();
    } else if (!MatchDfaAdvance(d, code, rows, c, q)) {
      return giveUp();
    }
    if (d.Clears() != clears) {
      // (As over units: the state of a start alone made again.)
      const int32_t e = d.SearchEntry();
      if (e < 0) return giveUp();
      clears = d.Clears();
      idle = d.CodeOf(e);
      rows = d.RowData();
    }
    if ((code & D::kCodeMatch) != 0) {
      Tables.MatchDfaUnitsSinceClear += read;
      seen = q.Offset;
      ++Tables.MatchDfaSearches;
      return 1;
    }
    if (code == idle) {
      Tables.MatchDfaUnitsSinceClear += read;
      s = q;
      ++Tables.MatchDfaSearches;
      return 2;
    }
    if (code == before && (code & D::kCodeNeeds) == 0 && InByteSpan(q)) {
      // A loop: the characters it stays on are passed over at once.
      const int32_t state = code >> D::kCodeShift;
      if (const TUnitFilter* leave = d.Accelerator(state)) {
        const int32_t index = d.State(state).Accel;
        read += MatchDfaSkipLoopBytes(q, KnownByteFilter(0, index, *leave), *leave, 0, index, state, SubjectEnd, false);
      }
      rows = d.RowData();
    }
  }
  Tables.MatchDfaUnitsSinceClear += read;
  if (q.Offset < SubjectEnd) return -1;
  ++Tables.MatchDfaSearches;
  return 0;
}

// The run from start: 1 a match, its end in end; 0 none from start (or an
// abort); -1 the automaton gave up. scanned: the units it read.
int TPatternMatcher::MatchDfaRun(const PosKVEdit& start, PosKVEdit& end, int64_t& scanned) {
  TMatchDfa& d = *Tables.MatchDfa;
  // (Over a store's bytes: MatchDfaRunBytes.)
  if (SpanUnits == nullptr) return MatchDfaRunBytes(start, end, scanned);
  const int32_t cur = MatchDfaEntryState(start);
  if (cur < 0) return -1;
  const bool refused = d.State(cur).Refused;
  bool matched = d.State(cur).Match;
  end = start;
  scanned = 0;
  uint32_t untilCheck = kMatchDfaAbortCheckUnits;
  using D = TMatchDfa;
  int32_t code = d.CodeOf(cur);
  const int32_t* rows = d.RowData();
  auto step = [&](char16_t c, const PosKVEdit& at) { return MatchDfaAdvance(d, code, rows, c, at); };
  {
    const char16_t* units = SpanUnits;
    size_t i = size_t(start.Offset / 2);
    const size_t stop = size_t(SubjectEnd / 2);
    size_t endAt = i;
    const size_t from = i;
    const int32_t edgeAt = Pattern->SearchStartIsEdge ? SearchStart.Offset : -1;
    PosKVEdit q = start;
    // The states of the last failed run of this find (MatchDfaTrails), up to
    // the unit where it ended: where this run reaches one of them at the
    // same unit, it goes on as that run did and matches no more.
    // (Only while such joins pay: see below.)
    const bool trails = Tables.MatchDfaTrailsOn;
    const TMatchDfaTrail& old = Tables.MatchDfaTrails[size_t(Tables.MatchDfaTrailAt)];
    const int64_t clears = d.Clears();
    const size_t coverEnd = trails && old.Count > 0 && old.Clears == clears && size_t(old.Steps[0].At) < from &&
                                    from < size_t(old.End)
                                ? size_t(old.End)
                                : 0;
    int oldAt = 0;
    // This run's states, kept as the trail where it fails (End 0: none
    // kept).
    TMatchDfaTrail& trail = Tables.MatchDfaTrails[size_t(1 - Tables.MatchDfaTrailAt)];
    trail.End = 0;
    if (trails) {
      trail.Count = 1;
      trail.Steps[0] = {int32_t(from), code};
      trail.End = -1;
    }
    bool merged = false;
    // The loop, with and without the trails (an abort: 0, a full table: -1).
    auto loop = [&]<bool Trails>() -> int {
      while (i < stop && (code & D::kCodeDead) == 0) {
        if ((code & D::kCodeChain) != 0) {
          // A chain's states: the units up to its first stop at once (the
          // trail ends before them).
          const size_t j = MatchDfaChainSkip(units, i, stop, code);
          rows = d.RowData();
          if (j != i) {
            if constexpr (Trails) {
              if (trail.End < 0) trail.End = int32_t(i);
            }
            untilCheck -= uint32_t(std::min<size_t>(j - i, untilCheck - 1));
            i = j;
            if ((code & D::kCodeMatch) != 0) {
              matched = true;
              endAt = i;
            }
            if (i >= stop || (code & D::kCodeDead) != 0) break;
          }
        }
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
        // Between two units below 256 inside the subject the tests come from
        // the two units' classes (a unit from 256 up read as its twin below
        // 256, where it has one: TMatchDfa::LowTwin).
        int lc = c, la = 0;
        if ((code & D::kCodeNeeds) != 0 && i < stop && q.Offset != edgeAt && (c < 256 || (lc = d.LowTwin(c)) >= 0) &&
            (la = d.LowTwin(units[i])) >= 0 &&
            (d.State(code >> D::kCodeShift).Needs &
             (~(Tables.MatchDfaNeighborBits | Tables.MatchDfaPartialBits) | Tables.MatchDfaUndecidedBefore[size_t(lc)] |
              Tables.MatchDfaUndecidedAfter[size_t(la)])) == 0) {
          const int32_t state = code >> D::kCodeShift;
          // (MatchDfaNeighborStep's kept code read in place.)
          const size_t slot =
              (size_t(state) * Tables.MatchDfaAfterUnits.size() + Tables.MatchDfaAfterKind[size_t(la)]) * 256 +
              size_t(lc);
          if (Tables.MatchDfaNeighborClears == d.Clears() && slot < Tables.MatchDfaNeighborCodes.size() &&
              Tables.MatchDfaNeighborCodes[slot] >= 0)
            code = Tables.MatchDfaNeighborCodes[slot];
          else
            code = MatchDfaNeighborStep(state, char16_t(lc), char16_t(la));
          if (code < 0) return -1;
          rows = d.RowData();
          if (code == before && edgeAt <= q.Offset) {
            // A loop: the units it stays on are passed over at once, up to
            // the last unit before the subject's end and the one before the
            // first unit the filter holds (MatchDfaQuietFilter).
            if (const TUnitFilter* leave = MatchDfaQuietFilter(state)) {
              size_t j = FindUnitCandidate(units, i, stop - 1, *leave);
              if (j > i) --j;
              untilCheck -= uint32_t(std::min<size_t>(j - i, untilCheck - 1));
              i = j;
            }
            rows = d.RowData();
          }
        } else if (!step(c, q)) {
          return -1;
        }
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
        if constexpr (Trails) {
          if (trail.StepJoins(old, oldAt, int64_t(i), int64_t(coverEnd), code, before, d.Clears() == clears)) {
            merged = true;
            ++Tables.MatchDfaJoinedRuns;
            break;
          }
        }
      }
      return 1;
    };
    if (const int looped = trails ? loop.template operator()<true>() : loop.template operator()<false>(); looped != 1)
      return looped;
    if (trails) {
      if (trail.End < 0) trail.End = int32_t(i);
      // (A run that joined the last one's states leaves its trail.)
      if (!matched && !merged && d.Clears() == clears) {
        trail.Clears = clears;
        Tables.MatchDfaTrailAt = 1 - Tables.MatchDfaTrailAt;
      }
      if (coverEnd > 0) NoteCoveredRun(merged);
    }
    scanned = int64_t(i - from);
    Tables.MatchDfaUnitsSinceClear += scanned;
    end.Offset = int32_t(2 * endAt);
  }
  if (matched) return 1;
  if (!refused) return 0;
  // Only the refused empty match: the backtracker takes it, and the search
  // steps past it.
  end = start;
  return 1;
}

[[gnu::noinline]] size_t TPatternMatcher::MatchDfaChainSkip(const char16_t* units, size_t i, size_t stop, int32_t& code) {
  using D = TMatchDfa;
  TMatchDfa& d = *Tables.MatchDfa;
  int32_t at = 0;
  TMatchDfa::TChain* chain = d.ChainOf(code >> D::kCodeShift, at);
  if (chain == nullptr) return i;
  while (true) {
    const size_t left = chain->Codes.size() - 1 - size_t(at);
    const size_t lim = std::min(stop, i + left);
    // (Most stops come within a few units: those are looked at one by one
    // before the vector scan sets up.)
    const TUnitFilter& stops = chain->Stops;
    size_t j = i;
    for (const size_t near = std::min(lim, i + kMatchDfaChainNearUnits); j < near && !stops.Candidate(units[j]);) ++j;
    if (j == i + kMatchDfaChainNearUnits) j = FindUnitCandidate(units, j, lim, stops);
    // (Units from 256 up that go on by their class.)
    while (j < lim && units[j] >= 256 && d.ChainPasses(*chain, units[j]))
      j = FindUnitCandidate(units, j + 1, lim, stops);
    code = chain->Codes[size_t(at) + (j - i)];
    if (j >= lim) return j;
    // A stop inside the chain: where the units from it lead through states
    // whose steps are known, that read no test and end no match, back into
    // a chain within a few units (a literal's first unit in a lazy gap, not
    // followed by the rest of it), they are taken here, each as the run's
    // loop would take it.
    const int32_t* rows = d.RowData();
    int32_t c = code;
    size_t k = j;
    do {
      const int column = d.Column(units[k]);
      if (column < 0) return k;
      const int32_t next = rows[size_t(c >> D::kCodeShift) * D::kRowWidth + size_t(column)];
      if (next < 0 || (next & (D::kCodeMatch | D::kCodeDead | D::kCodeNeeds)) != 0) return k;
      c = next;
      code = c;
      ++k;
    } while ((c & D::kCodeChain) == 0 && k < stop && k - j < kMatchDfaChainPassUnits);
    if ((c & D::kCodeChain) == 0 || k >= stop) return k;
    chain = d.ChainOf(c >> D::kCodeShift, at);
    if (chain == nullptr) return k;
    i = k;
  }
}

// Over the characters read in place (bytes of their own, forms of two or
// three bytes), one step each as the run's loop takes them.
[[gnu::noinline]] int32_t TPatternMatcher::MatchDfaChainSkipBytes(int32_t o, int32_t hi, int32_t& code, int32_t& chars) {
  int32_t at = 0;
  TMatchDfa::TChain* chain = Tables.MatchDfa->ChainOf(code >> TMatchDfa::kCodeShift, at);
  chars = 0;
  if (chain == nullptr) return o;
  const TSubjectBytes& sb = SubjectBytes;
  const TUnitFilter& stops = chain->Stops;
  const int32_t left = int32_t(chain->Codes.size()) - 1 - at;
  const uint8_t* const bytes = sb.Bytes;
  const int32_t first = sb.First;
  int32_t k = 0;
  // Character by character for a few, then (where bytes below 128 are
  // characters of their own) a byte scan over those up to a stop or a byte
  // from 128 up, then one by one again.
  int32_t near = int32_t(kMatchDfaChainNearUnits);
  while (k < left && o < hi) {
    if (near == 0) {
      near = int32_t(kMatchDfaChainNearUnits);
      if (sb.AsciiAsIs) {
        const int32_t e = o + std::min(left - k, hi - o);
        const int32_t j = int32_t(FindByteCandidate(bytes, size_t(o - first), size_t(e - first), chain->AsciiStops)) + first;
        k += j - o;
        o = j;
        if (o >= e) break;
      }
    }
    const uint8_t b = bytes[o - first];
    char16_t c = sb.Char[b];
    int32_t n = 1;
    if (!sb.Whole[b] && (n = Utf8FormAt(o - first, c)) == 0) break;
    if (stops.Candidate(c) && (c < 256 || !Tables.MatchDfa->ChainPasses(*chain, c))) break;
    o += n;
    ++k;
    --near;
  }
  chars = k;
  code = chain->Codes[size_t(at + k)];
  return o;
}

// Moves p past the characters that a byte scan from it passes over with
// filter f up to offset `to` (a loop's filter over bytes, MatchDfaByteFilter
// of `units`): a candidate that begins a form of two or three bytes ending
// before `to` is passed over too where its character is no candidate of
// `units`; once one is, the scan goes on with the filter's lead table
// (MatchDfaLoopLeadsOf, of the filter's kind and index), which passes over
// such forms where it sees them whole. With keepLast the last character
// passed over is left to the caller. The bytes passed over. (Inlined into
// the runs' and the pass's calls: a call of its own costs the runs'
// loop registers.)
[[gnu::always_inline]] inline int32_t TPatternMatcher::MatchDfaSkipLoopBytes(PosKVEdit& p, const TUnitFilter& f, const TUnitFilter& units, int kind,
                                               int32_t index, int32_t state, int32_t to, bool keepLast) {
  const TSubjectBytes& sb = SubjectBytes;
  const int32_t from = p.Offset;
  int32_t last = 0;  // the bytes of the last character passed over (-1: see below)
  TUtf8Leads* leads = nullptr;
  while (true) {
    const int32_t at = p.Offset;
    SkipByteNonCandidates(p, to, f, leads);
    if (p.Offset > at) last = leads != nullptr ? -1 : 1;
    char16_t c = 0;
    const int32_t n = p.Offset < to && InByteSpan(p) ? Utf8FormAt(p.Offset - sb.First, c) : 0;
    if (n == 0 || p.Offset + n > to) break;
    if (c >= 256 && units.High) {
      // (From 256 up the lead table tells, for the forms it reads.)
      const uint8_t* const form = sb.Bytes + (p.Offset - sb.First);
      if (form[0] < 0xC2 || form[0] == 0xE0) break;
      if (leads == nullptr && (leads = MatchDfaLoopLeadsOf(kind, index, state, f, units)) == nullptr) break;
      if (leads->MayTake(form)) break;
    } else if (units.Candidate(c)) {
      break;
    }
    p.Offset += n;
    if (sb.TracksBlock) p.BlockOffset += n;
    last = n;
    if (leads == nullptr) leads = MatchDfaLoopLeadsOf(kind, index, state, f, units);
  }
  int32_t passed = p.Offset - from;
  if (keepLast && passed > 0 && last < 0) {
    // The scan passed over bytes of their own (its filter keeps every
    // other byte) and forms of a lead C2-DF and one continuation byte
    // or of a lead E1-EF and two.
    last = sb.LengthBefore(p.Offset);
  }
  if (keepLast && passed > 0) {
    // (The last character passed over is read by the loop.)
    p.Offset -= last;
    if (sb.TracksBlock) p.BlockOffset -= last;
    passed -= last;
  }
  return passed;
}

// MatchDfaSkipLoopBytes for MatchDfaRunBytes' loop, from offset o inside the
// part of the span read in place (at: a cursor in its block, whose offset
// need not be o): where the loop's lead table is made, forms go through it
// from the first byte on (FindUtf8Candidate, as MatchDfaSkipLoopBytes goes
// on once it has made it); where the scan ends at a byte of its own that f
// holds or at its end, what MatchDfaSkipLoopBytes would pass is known here
// (every character before that byte a byte of its own that f does not hold
// or a form the table passes); at a form, MatchDfaSkipLoopBytes reads on
// from the last character before it. The offset the run moves to. (A call
// of its own: the run's loop keeps its registers.)
[[gnu::noinline]] int32_t TPatternMatcher::MatchDfaLoopRunBytes(const PosKVEdit& at, int32_t o, const TUnitFilter& f,
                                                                const TUnitFilter& units, int kind, int32_t index,
                                                                int32_t state, int32_t to, bool keepLast) {
  const TSubjectBytes& sb = SubjectBytes;
  const uint8_t* const bytes = sb.Bytes - sb.First;
  // The start of the character that ends right before j > o.
  auto lastStart = [&](int32_t j) { return j - sb.LengthBefore(j); };
  const int32_t end = std::min(to, sb.Hi);
  int32_t from = o;
  if (o < end) {
    const std::vector<std::unique_ptr<TMatchDfaLoopLeads>>& v = Tables.MatchDfaLoopLeads[size_t(kind)];
    TMatchDfaLoopLeads* const leads = size_t(index) < v.size() ? v[size_t(index)].get() : nullptr;
    const size_t i = size_t(o - sb.First), e = size_t(end - sb.First);
    const int32_t j = int32_t(leads != nullptr ? FindUtf8Candidate(sb.Bytes, i, e, f, leads->Leads)
                                               : FindByteCandidate(sb.Bytes, i, e, f)) +
                      sb.First;
    if (j >= end || sb.Whole[bytes[j]]) return keepLast && j > o ? lastStart(j) : j;
    if (j > o) from = keepLast ? lastStart(j) : j;
  }
  PosKVEdit p = at;
  p.Offset = from;
  if (sb.TracksBlock) p.BlockOffset = at.BlockOffset + (from - at.Offset);
  MatchDfaSkipLoopBytes(p, f, units, kind, index, state, to, keepLast);
  return p.Offset;
}

// MatchDfaRun over a store's bytes (a function of its own: the loop over
// units is compiled without this one).
[[gnu::noinline]] int TPatternMatcher::MatchDfaRunBytes(const PosKVEdit& start, PosKVEdit& end, int64_t& scanned) {
  TMatchDfa& d = *Tables.MatchDfa;
  const int32_t cur = MatchDfaEntryState(start);
  if (cur < 0) return -1;
  const bool refused = d.State(cur).Refused;
  bool matched = d.State(cur).Match;
  end = start;
  scanned = 0;
  using D = TMatchDfa;
  uint32_t untilCheck = kMatchDfaAbortCheckUnits;
  int32_t code = d.CodeOf(cur);
  const int32_t* rows = d.RowData();
  auto step = [&](char16_t c, const PosKVEdit& at) __attribute__((always_inline)) {
    return MatchDfaAdvance(d, code, rows, c, at);
  };
  {
    // Over a store's bytes: a byte that is a character of its own is read
    // in place, others through ReadNext; the tests read between two such
    // characters come from their classes, and a loop's run of them is
    // passed over by a byte scan (MatchDfaByteFilter), as over units above.
    PosKVEdit p = start;
    const TSubjectBytes& sb = SubjectBytes;
    const int32_t edgeAt = Pattern->SearchStartIsEdge ? SearchStart.Offset : -1;
    // (MatchDfaSkipLoopBytes, counting the bytes passed over as read.)
    auto skip = [&](const TUnitFilter& f, const TUnitFilter& units, int kind, int32_t index, int32_t state,
                    int32_t to, bool keepLast) {
      const int32_t passed = MatchDfaSkipLoopBytes(p, f, units, kind, index, state, to, keepLast);
      scanned += passed;
      untilCheck -= uint32_t(std::min<int64_t>(passed, untilCheck - 1));
    };
    // The trails of failed runs, as over units, with byte offsets for units.
    const bool trails = Tables.MatchDfaTrailsOn;
    const TMatchDfaTrail& old = Tables.MatchDfaTrails[size_t(Tables.MatchDfaTrailAt)];
    const int64_t clears = d.Clears();
    const int32_t from = start.Offset;
    const int32_t coverEnd =
        trails && old.Count > 0 && old.Clears == clears && old.Steps[0].At < from && from < old.End ? old.End : 0;
    int oldAt = 0;
    TMatchDfaTrail& trail = Tables.MatchDfaTrails[size_t(1 - Tables.MatchDfaTrailAt)];
    trail.End = 0;
    if (trails) {
      trail.Count = 1;
      trail.Steps[0] = {from, code};
      trail.End = -1;
    }
    bool merged = false;
    auto loop = [&]<bool Trails>() __attribute__((always_inline)) -> int {
      while (p.Offset < SubjectEnd && (code & D::kCodeDead) == 0) {
        if (InByteSpan(p)) {
          // The characters read in place, bytes of their own and forms of
          // two or three bytes, up to the end of the part of the span read
          // in place or of the subject: the steps below with the offset,
          // the state's code, the counts and the trail's head held in
          // locals, which are put back (store) before a call that reads or
          // moves them (a step through MatchDfaStep, a loop's scan) and read
          // again after it (fetch), with the tables such a call may move.
          const uint8_t* const bytes = sb.Bytes;
          const int32_t first = sb.First;
          const int32_t hi = std::min(sb.Hi, SubjectEnd);
          const int32_t shift = p.BlockOffset - p.Offset;
          const uint32_t neighborBits = Tables.MatchDfaNeighborBits;
          const size_t kinds = Tables.MatchDfaAfterUnits.size();
          const int32_t o0 = p.Offset;
          int32_t o = o0;
          int32_t cur = code;
          uint32_t until = untilCheck;
          int64_t read = 0;
          int count = trail.Count;
          int32_t known = trail.End;
          const int32_t* codes = nullptr;
          size_t codeCount = 0;
          auto load = [&] {
            rows = d.RowData();
            codes = Tables.MatchDfaNeighborCodes.data();
            codeCount = Tables.MatchDfaNeighborClears == d.Clears() ? Tables.MatchDfaNeighborCodes.size() : 0;
          };
          auto store = [&] {
            p.Offset = o;
            if (sb.TracksBlock) p.BlockOffset = o + shift;
            code = cur;
            untilCheck = until;
            scanned += read;
            read = 0;
          };
          auto fetch = [&] {
            o = p.Offset;
            cur = code;
            until = untilCheck;
            load();
          };
          // A loop's scan over a short run: the first offset from o up to
          // lim (the end skip would scan to) whose byte filter f holds, where
          // that byte is a character of its own or the offset is lim, and it
          // lies within kMatchDfaShortRunBytes of o; -1 otherwise (skip then
          // scans). Every character before it is then a byte of its own that
          // f does not hold or a form that the loop's lead table (of kind and
          // index) passes over (MatchDfaShortRunForms). pass moves o on to
          // `to`, counting the bytes as skip counts them.
          // Where the runs have been long of late, the vector scan runs at
          // once (MatchDfaRunLengths).
          auto shortRun = [&](const TUnitFilter& f, int kind, int32_t index, int32_t lim) -> int32_t {
            if (Tables.MatchDfaRunLengths >= kMatchDfaLongRuns) return -1;
            const int32_t e = std::min(lim, o + kMatchDfaShortRunBytes);
            int32_t j = o;
            while (j < e && !f.Low[bytes[j - first]]) ++j;
            if (j != lim && !(j < e && sb.Whole[bytes[j - first]]) &&
                (j >= e || (j = MatchDfaShortRunForms(f, kind, index, j, e, lim)) < 0))
              return -1;
            if (Tables.MatchDfaRunLengths > 0) --Tables.MatchDfaRunLengths;
            return j;
          };
          // The offset of the last character before j > o that shortRun
          // passed over (a byte of its own or a whole form).
          auto lastStart = [&](int32_t j) { return j - sb.LengthBefore(j); };
          // (After a loop's scan from `from` to `to`: how long its run was.)
          auto noteRun = [&](int32_t from, int32_t to) {
            if (to - from > kMatchDfaShortRunBytes)
              Tables.MatchDfaRunLengths = std::min(Tables.MatchDfaRunLengths + 1, 2 * kMatchDfaLongRuns);
            else if (Tables.MatchDfaRunLengths > 0)
              --Tables.MatchDfaRunLengths;
          };
          auto pass = [&](int32_t to) {
            const int32_t passed = to - o;
            o = to;
            read += passed;
            until -= uint32_t(std::min<int64_t>(passed, until - 1));
          };
          load();
          while (o < hi && (cur & D::kCodeDead) == 0) {
            if ((cur & D::kCodeChain) != 0) {
              // A chain's states, as over units.
              int32_t chars = 0;
              const int32_t j = MatchDfaChainSkipBytes(o, hi, cur, chars);
              load();
              if (j != o) {
                if constexpr (Trails) {
                  if (known < 0) known = o;
                }
                o = j;
                read += chars;
                until -= uint32_t(std::min<int64_t>(chars, until - 1));
                if ((cur & D::kCodeMatch) != 0) {
                  matched = true;
                  end.Offset = o;
                  end.BlockOffset = sb.TracksBlock ? o + shift : p.BlockOffset;
                  end.Block = p.Block;
                }
                if (o >= hi || (cur & D::kCodeDead) != 0) break;
              }
            }
            const uint8_t b = bytes[o - first];
            char16_t c = sb.Char[b];
            int32_t n = 1;
            if (!sb.Whole[b] && (n = Utf8FormAt(o - first, c)) == 0) break;
            if (--until == 0) {
              until = kMatchDfaAbortCheckUnits;
              if (AbortRequested.load(std::memory_order_relaxed)) {
                store();
                Status = pmsAborted;
                return 0;
              }
            }
            const int32_t before = cur;
            o += n;
            ++read;
            if ((cur & D::kCodeNeeds) != 0) {
              // The character after c, as below (characters from 256 up read
              // as their twins below 256, as over units).
              int lc = c, la = -1;
              if (o < hi && o != edgeAt && (c < 256 || (lc = d.LowTwin(c)) >= 0)) {
                const uint8_t a = bytes[o - first];
                char16_t after = sb.Char[a];
                if (sb.Whole[a] || Utf8FormAt(o - first, after) != 0) la = d.LowTwin(after);
              }
              const int32_t state = cur >> D::kCodeShift;
              if (la >= 0 && (d.State(state).Needs & ~neighborBits) == 0) {
                const size_t slot = (size_t(state) * kinds + Tables.MatchDfaAfterKind[size_t(la)]) * 256 + size_t(lc);
                if (slot < codeCount && codes[slot] >= 0) {
                  cur = codes[slot];
                } else {
                  cur = MatchDfaNeighborStep(state, char16_t(lc), char16_t(la));
                  if (cur < 0) return -1;
                  load();
                }
                if (cur == before && edgeAt <= o) {
                  if (const TUnitFilter* leave = KnownQuietFilter(state)) {
                    const int32_t index = Tables.MatchDfaQuiet[size_t(state)];
                    const TUnitFilter& f = KnownByteFilter(1, index, *leave);
                    if (const int32_t j = shortRun(f, 1, index, std::min(hi, SubjectEnd - 1)); j >= 0) {
                      // (skip's outcome: the last character passed over is
                      // read by the loop.)
                      if (j > o) pass(lastStart(j));
                    } else {
                      const int32_t from = o;
                      pass(MatchDfaLoopRunBytes(p, o, f, *leave, 1, index, state, SubjectEnd - 1, true));
                      noteRun(from, o);
                    }
                    load();
                  } else {
                    load();
                  }
                }
              } else {
                store();
                if (!step(c, p)) return -1;
                fetch();
              }
            } else {
              const int column = d.Column(c);
              const int32_t next = column >= 0 ? rows[size_t(cur >> D::kCodeShift) * D::kRowWidth + size_t(column)] : -1;
              if (next >= 0) {
                cur = next;
              } else {
                store();
                if (!step(c, p)) return -1;
                fetch();
              }
              if (cur == before && (cur & (D::kCodeNeeds | D::kCodeDead)) == 0 && o < sb.Hi) {
                // A loop: the characters it stays on are passed over at once.
                const int32_t state = cur >> D::kCodeShift;
                if (const TUnitFilter* leave = d.Accelerator(state)) {
                  const int32_t index = d.State(state).Accel;
                  const TUnitFilter& f = KnownByteFilter(0, index, *leave);
                  if (const int32_t j = shortRun(f, 0, index, hi); j >= 0) {
                    pass(j);
                  } else {
                    const int32_t from = o;
                    pass(MatchDfaLoopRunBytes(p, o, f, *leave, 0, index, state, SubjectEnd, false));
                    noteRun(from, o);
                  }
                  load();
                } else {
                  load();
                }
              }
            }
            if ((cur & D::kCodeMatch) != 0) {
              matched = true;
              end.Offset = o;
              end.BlockOffset = sb.TracksBlock ? o + shift : p.BlockOffset;
              end.Block = p.Block;
            }
            if constexpr (Trails) {
              // (TMatchDfaTrail::StepJoins with the trail's count and end
              // held in locals.)
              if (cur != before && known < 0) {
                if (count < TMatchDfaTrail::kSteps)
                  trail.Steps[size_t(count++)] = {o, cur};
                else
                  known = o - 1;
              }
              if (o <= coverEnd) {
                while (oldAt + 1 < old.Count && old.Steps[size_t(oldAt) + 1].At <= o) ++oldAt;
                if (old.Steps[size_t(oldAt)].At <= o && old.Steps[size_t(oldAt)].Code == cur && d.Clears() == clears) {
                  merged = true;
                  ++Tables.MatchDfaJoinedRuns;
                  break;
                }
              }
            }
          }
          store();
          trail.Count = count;
          trail.End = known;
          if (merged) break;
          // (A character the loop above does not read is read below.)
          if (o != o0) continue;
        }
        if (--untilCheck == 0) {
          untilCheck = kMatchDfaAbortCheckUnits;
          if (AbortRequested.load(std::memory_order_relaxed)) {
            Status = pmsAborted;
            return 0;
          }
        }
        const int32_t before = code;
        // (A byte of its own read in place, as ReadNext reads it: the
        // cursor after it lies in the span's part read in place below Hi.)
        char16_t c;
        bool inPlace = false;
        if (InByteSpan(p) && sb.Whole[sb.Bytes[p.Offset - sb.First]]) {
          c = sb.Char[sb.Bytes[p.Offset - sb.First]];
          ++p.Offset;
          if (sb.TracksBlock) ++p.BlockOffset;
          inPlace = true;
        } else {
          c = ReadNext(p);
        }
        ++scanned;
        // The character after c, when it is below 256 inside the subject and
        // read in place as ReadNext reads it (a byte of its own or a whole
        // form; otherwise its tests are evaluated in full).
        char16_t after = 0;
        bool afterKnown = false;
        if ((code & D::kCodeNeeds) != 0 && c < 256 && p.Offset < SubjectEnd && p.Offset != edgeAt &&
            (inPlace ? p.Offset < sb.Hi : InByteSpan(p))) {
          const uint8_t b = sb.Bytes[p.Offset - sb.First];
          after = sb.Char[b];
          afterKnown = (sb.Whole[b] || Utf8FormAt(p.Offset - sb.First, after) != 0) && after < 256;
        }
        if (afterKnown && (d.State(code >> D::kCodeShift).Needs & ~Tables.MatchDfaNeighborBits) == 0) {
          const int32_t state = code >> D::kCodeShift;
          // (MatchDfaNeighborStep's kept code read in place, as over units.)
          const size_t slot =
              (size_t(state) * Tables.MatchDfaAfterUnits.size() + Tables.MatchDfaAfterKind[after]) * 256 + c;
          if (Tables.MatchDfaNeighborClears == d.Clears() && slot < Tables.MatchDfaNeighborCodes.size() &&
              Tables.MatchDfaNeighborCodes[slot] >= 0)
            code = Tables.MatchDfaNeighborCodes[slot];
          else
            code = MatchDfaNeighborStep(state, c, after);
          if (code < 0) return -1;
          if (code == before && edgeAt <= p.Offset) {
            // A loop: the characters it stays on are passed over at once, up
            // to the last byte before the subject's end and the one before
            // the first character the filter holds.
            if (const TUnitFilter* leave = KnownQuietFilter(state)) {
              const int32_t index = Tables.MatchDfaQuiet[size_t(state)];
              skip(KnownByteFilter(1, index, *leave), *leave, 1, index, state, SubjectEnd - 1, true);
            }
          }
          rows = d.RowData();
        } else if (!step(c, p)) {
          return -1;
        }
        if (code == before && (code & (D::kCodeNeeds | D::kCodeDead)) == 0 && InByteSpan(p)) {
          // A loop: the characters it stays on are passed over at once.
          const int32_t state = code >> D::kCodeShift;
          if (const TUnitFilter* leave = d.Accelerator(state)) {
            const int32_t index = d.State(state).Accel;
            skip(KnownByteFilter(0, index, *leave), *leave, 0, index, state, SubjectEnd, false);
          }
          rows = d.RowData();
        }
        if ((code & D::kCodeMatch) != 0) {
          matched = true;
          end = p;
        }
        if constexpr (Trails) {
          if (trail.StepJoins(old, oldAt, p.Offset, coverEnd, code, before, d.Clears() == clears)) {
            merged = true;
            ++Tables.MatchDfaJoinedRuns;
            break;
          }
        }
      }
      return 1;
    };
    if (const int looped = trails ? loop.template operator()<true>() : loop.template operator()<false>(); looped != 1)
      return looped;
    if (trails) {
      if (trail.End < 0) trail.End = p.Offset;
      // (A run that joined the last one's states leaves its trail.)
      if (!matched && !merged && d.Clears() == clears) {
        trail.Clears = clears;
        Tables.MatchDfaTrailAt = 1 - Tables.MatchDfaTrailAt;
      }
      if (coverEnd > 0) NoteCoveredRun(merged);
    }
    Tables.MatchDfaUnitsSinceClear += scanned;
  }
  if (matched) return 1;
  if (!refused) return 0;
  end = start;
  return 1;
}

// The around scan of MatchDfaFind over the bytes of the span that holds s (a
// character's start inside the subject, s < stop): moves s on from s, past
// the starts before stop (and before the search start where that is an
// edge) that the byte before and the byte at rule out, to the first start
// they may let live, or to the first start after the pairs the span holds.
// before and at are ByteFilter's of MatchDfaBefore and MatchDfaAt: a pair
// (k, k + 1) they refuse rules out a start at k + 1, since either byte k is
// a character of its own that no start may follow, or byte k + 1 begins no
// character a start may begin with (or begins none).
void TPatternMatcher::MatchDfaBytesAround(PosKVEdit& s, int32_t stop, const TUnitFilter& before,
                                          const TUnitFilter& at) {
  const TSubjectBytes& sb = SubjectBytes;
  if (Pattern->SearchStartIsEdge && SearchStart.Offset > s.Offset) stop = std::min(stop, SearchStart.Offset);
  const int32_t i = s.Offset - sb.First;
  if (s.Offset >= stop || (before.Low[sb.Bytes[i - 1]] && at.Low[sb.Bytes[i]])) return;
  // The pairs whose second byte lies before stop and in the part read in place.
  const int32_t e = std::min(stop, sb.Hi) - 1 - sb.First;
  if (e <= i) return;
  // Every start up to index k is ruled out: on to the first character that
  // begins after byte k. A byte of its own ends its character; otherwise
  // the characters are read from the last such byte before it (or from s).
  int32_t k = i;
  while (true) {
    k = int32_t(FindBytePairCandidate(sb.Bytes, size_t(k), size_t(e), before, at, 1));
    // Over UTF-8 a pair whose first byte belongs to a form (let through by
    // before) is passed over in place where the form is read whole: where
    // the second byte lies inside it (no character begins there), or where
    // the form ends at k and its character is none a start may follow.
    if (k >= e || !sb.Utf8 || sb.Whole[sb.Bytes[k]]) break;
    char16_t c = 0;
    const uint8_t b = sb.Bytes[k];
    if (b >= 0xC0 ? Utf8FormAt(k, c) >= 2
                  : (sb.Bytes[k - 1] >= 0xE0 && Utf8FormAt(k - 1, c) == 3) ||
                        (Utf8FormBefore(k + 1, c) != 0 && !Tables.MatchDfaBefore.Candidate(c))) {
      ++k;
      continue;
    }
    break;
  }
  int32_t w = k;
  while (w > i && !sb.Whole[sb.Bytes[w]]) --w;
  const int32_t n = sb.Whole[sb.Bytes[w]] ? w + 1 - i : 0;
  s.Offset += n;
  if (sb.TracksBlock) s.BlockOffset += n;
  while (s.Offset <= sb.First + k) ReadNext(s);
}

// Whether starts may be ruled out by the units around them before a run
// (MatchDfaEntryAlive): where every test a start reads comes from the unit
// before it and the unit at it, a start between two units below 256 inside
// the subject whose tests give a state that neither matches nor waits for a
// unit has no match (the run from there would read nothing). Worked out once
// for the automaton.
bool TPatternMatcher::MatchDfaEntryTable() {
  if (Tables.MatchDfaEntryAliveFor == Tables.MatchDfa.get()) return !Tables.MatchDfaEntryAlive.empty();
  Tables.MatchDfaEntryAliveFor = Tables.MatchDfa.get();
  Tables.MatchDfaEntryAlive.clear();
  Tables.MatchDfaEntryBytesFor = nullptr;
  TMatchDfa& d = *Tables.MatchDfa;
  const uint32_t needs = d.EntryNeeds();
  if (needs == 0 || (needs & ~Tables.MatchDfaNeighborBits) != 0) return false;
  std::vector<uint32_t> keys;
  std::vector<char16_t> firsts;
  for (int b = 0; b < 256; ++b) {
    uint32_t key = 0;
    for (uint32_t rest = needs; rest != 0; rest &= rest - 1) {
      const int bit = __builtin_ctz(rest);
      key |= uint32_t(Tables.MatchDfaNeighbors[size_t(bit)].Before[size_t(b)]) << (2 * bit);
    }
    const auto found = std::find(keys.begin(), keys.end(), key);
    Tables.MatchDfaBeforeKind[size_t(b)] = uint8_t(found - keys.begin());
    if (found == keys.end()) {
      keys.push_back(key);
      firsts.push_back(char16_t(b));
    }
  }
  // (The kinds by byte add one of their own: MatchDfaEntryTableBytes.)
  if (keys.size() > 255) return false;
  std::vector<std::array<bool, 256>> alive(keys.size());
  for (size_t k = 0; k < keys.size(); ++k) {
    for (int c = 0; c < 256; ++c) {
      const int32_t state = d.Initial(MatchDfaNeighborMask(needs, firsts[k], char16_t(c)), false);
      if (state < 0) return false;
      alive[k][size_t(c)] = d.State(state).Match || !d.State(state).Items.empty();
    }
  }
  Tables.MatchDfaEntryAlive = std::move(alive);
  return true;
}

void TPatternMatcher::MatchDfaEntryTableBytes() {
  const TSubjectBytes& sb = SubjectBytes;
  Tables.MatchDfaEntryBytesFor = Tables.MatchDfa.get();
  Tables.MatchDfaEntryBytesEncoding = sb.TablesEncoding;
  const uint8_t other = uint8_t(Tables.MatchDfaEntryAlive.size());
  Tables.MatchDfaEntryAliveBytes.assign(size_t(other) + 1, {});
  for (int b = 0; b < 256; ++b) {
    const bool own = sb.Whole[size_t(b)] && sb.Char[size_t(b)] < 256;
    Tables.MatchDfaBeforeKindBytes[size_t(b)] = own ? Tables.MatchDfaBeforeKind[sb.Char[size_t(b)]] : other;
    for (size_t k = 0; k < Tables.MatchDfaEntryAlive.size(); ++k)
      Tables.MatchDfaEntryAliveBytes[k][size_t(b)] = !own || Tables.MatchDfaEntryAlive[k][sb.Char[size_t(b)]];
    Tables.MatchDfaEntryAliveBytes[other][size_t(b)] = true;
  }
}

// (The characters read as ByteCharsAround reads them, as the run's entry
// reads them: see MatchDfaEntryState.)
inline int32_t TPatternMatcher::MatchDfaDeadAtForms(int32_t t, int32_t end) const {
  const TSubjectBytes& sb = SubjectBytes;
  if (!sb.Utf8) return 0;
  const int32_t i = t - sb.First;
  const uint8_t b = sb.Bytes[i - 1], a = sb.Bytes[i];
  // (Two bytes of their own: the table has told.)
  if (sb.Whole[b] && sb.Whole[a]) return 0;
  char16_t before = sb.Char[b], at = sb.Char[a];
  int32_t n = 1;
  if ((!sb.Whole[b] && Utf8FormBefore(i, before) == 0) || (!sb.Whole[a] && (n = Utf8FormAt(i, at)) == 0)) return 0;
  if (before >= 256 || at >= 256 || t + n > end || Tables.MatchDfaEntryAlive[Tables.MatchDfaBeforeKind[before]][at])
    return 0;
  return n;
}

// The lead table of the characters a start may take first (EntryMayConsume),
// made once for the automaton.
TUtf8Leads& TPatternMatcher::MatchDfaEntryLeads() {
  if (Tables.MatchDfaFirstLeads == nullptr) {
    Tables.MatchDfaFirstLeads = std::make_unique<TUtf8Leads>();
    Tables.MatchDfaFirstLeads->Context = Tables.MatchDfa.get();
    Tables.MatchDfaFirstLeads->Takes = [](const void* context, char16_t first, char16_t last) {
      const auto* dfa = static_cast<const TMatchDfa*>(context);
      for (char32_t c = first; c <= last; ++c)
        if (dfa->EntryMayConsume(char16_t(c))) return true;
      return false;
    };
  }
  return *Tables.MatchDfaFirstLeads;
}

// The around scan's filter of the byte at a start over UTF-8 (at:
// MatchDfaAt's ByteFilter) where a start cannot match at once but may take
// a character from U+0100 up, so that at lets every byte from 128 up
// through: a character that begins at a byte 80-BF is that byte read as
// itself (a stray one), or a low surrogate (two bytes into a form of four);
// one that begins at a lead C2-DF is of the lead's 64, or U+FFFD (the lead
// alone), or the lead read as itself (at the subject's end). Such bytes
// that begin no character a start may take are left out, so that the scan
// passes over the letters of two bytes of accented text; the other leads
// stay in. Where that leaves too many ranges for the vector scan, the
// smallest gaps between ranges from 128 up are filled.
TUnitFilter TPatternMatcher::MatchDfaAtUtf8(const TUnitFilter& at) {
  TMatchDfa& d = *Tables.MatchDfa;
  TUtf8Leads& leads = MatchDfaEntryLeads();
  if (Tables.MatchDfaTakesLowHalf < 0) Tables.MatchDfaTakesLowHalf = leads.Takes(leads.Context, 0xDC00, 0xDFFF) ? 1 : 0;
  const bool replaced = d.EntryMayConsume(0xFFFD);
  TUnitFilter f = at;
  for (int b = 0x80; b < 0xC0; ++b)
    f.Low[size_t(b)] = Tables.MatchDfaAt.Low[size_t(b)] || Tables.MatchDfaTakesLowHalf == 1;
  for (int b = 0xC2; b < 0xE0; ++b) {
    const uint8_t form[2] = {uint8_t(b), 0x80};
    leads.MayTake(form);  // (works out the lead's 64 characters)
    f.Low[size_t(b)] = replaced || Tables.MatchDfaAt.Low[size_t(b)] || leads.Two[b - 0xC0] != 0;
  }
  f.FindRanges();
  while (f.RangeCount < 0) {
    // The smallest gap from 128 up between two ranges.
    int bestFrom = -1, bestLength = 256;
    for (int b = 0x81; b < 0x100;) {
      if (f.Low[size_t(b)] || !f.Low[size_t(b) - 1]) {
        ++b;
        continue;
      }
      int e = b;
      while (e < 0x100 && !f.Low[size_t(e)]) ++e;
      if (e < 0x100 && e - b < bestLength) {
        bestFrom = b;
        bestLength = e - b;
      }
      b = e;
    }
    if (bestFrom < 0) return at;
    for (int b = bestFrom; b < bestFrom + bestLength; ++b) f.Low[size_t(b)] = true;
    f.FindRanges();
  }
  return f;
}

// Whether the starts over the current subject's bytes may be found as pairs
// (MatchDfaBytePairs): every byte below 128 is a character of its own below
// 256, so that only bytes from 128 up need be taken alone.
bool TPatternMatcher::MatchDfaBytePairsUsable() const {
  const TSubjectBytes& sb = SubjectBytes;
  for (size_t b = 0; b < 0x80; ++b)
    if (!sb.Whole[b] || sb.Char[b] >= 256) return false;
  return true;
}

// The pair scan of MatchDfaFind over the bytes of the span that holds s (a
// character's start): moves s on past the offsets before `to` whose byte is
// no candidate of first, or is one below 128 followed by a byte that is no
// candidate of second (the ByteFilter's of the first units and of
// MatchDfaSecond). No match begins at such an offset: a byte below 128 is a
// character of its own (MatchDfaBytePairsUsable), the character after it
// begins at the next byte, and second holds every byte that may begin a
// character MatchDfaSecond lets through. A byte from 128 up that first holds
// is a candidate whatever follows it: it may begin a longer form (whose next
// byte is no character's start) or be a character from U+0100 up, for which
// MatchDfaPair worked out no second.
//
// With leads (over UTF-8, where first takes every byte from 128 up and no
// start may take U+FFFD first), a whole form of two or three bytes is a
// candidate only where the lead table lets its character begin a start
// (FindUtf8Candidate); a byte from 128 up outside such forms is a candidate
// where second takes the byte after it, since it is then a character below
// 256 (a stray byte read as itself), U+FFFD, or the lead of a longer form,
// whose next byte second takes.
inline void TPatternMatcher::MatchDfaBytePairs(PosKVEdit& s, int32_t to, const TUnitFilter& first,
                                               const TUnitFilter& second, TUtf8Leads* leads) {
  const TSubjectBytes& sb = SubjectBytes;
  const int32_t stop = std::min(std::min(to, sb.Hi), sb.End - 1) - sb.First;
  const int32_t from = s.Offset - sb.First;
  if (from >= stop) return;
  size_t i = FindBytePairCandidate(sb.Bytes, size_t(from), size_t(stop), first, second, 1, usmVector, true);
  // (The wider scan first: over text of one byte a character the lead table
  // is not asked.)
  if (leads != nullptr && i < size_t(stop) && sb.Bytes[i] >= 0xC2)
    i = MatchDfaPairsPastForms(i, size_t(stop), first, second, *leads);
  s.Offset += int32_t(i) - from;
  if (sb.TracksBlock) s.BlockOffset += int32_t(i) - from;
}

// MatchDfaBytePairs past the forms it stops at whose character no start
// takes first: the index of the next candidate from index i (a
// character's start) up to stop.
size_t TPatternMatcher::MatchDfaPairsPastForms(size_t i, size_t stop, const TUnitFilter& first,
                                               const TUnitFilter& second, TUtf8Leads& leads) {
  const TSubjectBytes& sb = SubjectBytes;
  while (i < stop) {
    const uint8_t* b = sb.Bytes + i;
    size_t n = 0;
    if (b[0] >= 0xC2 && b[0] <= 0xDF && (b[1] & 0xC0) == 0x80)
      n = 2;
    else if (b[0] >= 0xE1 && b[0] <= 0xEF && i + 2 < size_t(sb.End - sb.First) && (b[1] & 0xC0) == 0x80 &&
             (b[2] & 0xC0) == 0x80)
      n = 3;
    if (n == 0 || i + n > stop || leads.MayTake(b)) break;
    i = FindUtf8Candidate(sb.Bytes, i + n, stop, first, leads, &second, 1);
  }
  return i;
}

// MatchDfaSecondBytes over UTF-8 (first: the units a start may take first):
// after a first character of one byte, a lead C2 or C3 begins a character
// below 256, which MatchDfaSecond tells exactly, or U+FFFD (the lead
// alone), or is read as itself (at the subject's end); the lead is left out
// where none of them may follow. U+FFFD may follow where a state after a
// first unit matches or may take it: under the outcomes of the tests read
// between the two that U+FFFD's twin below 256 gives (TMatchDfa::LowTwin:
// the unit whose classes the tests read for it, as the run reads them),
// or, where it has none, under any outcome. (The other bytes from 128 up
// stay in.)
void TPatternMatcher::MatchDfaSecondUtf8(const TUnitFilter& first) {
  TMatchDfa& d = *Tables.MatchDfa;
  bool replaced = false;
  const int32_t entry = d.Initial(0, false);
  const uint32_t needs = entry >= 0 ? d.State(entry).Needs : 0;
  // (Where a first character may be one from U+0080 up, the scan past the
  // forms reads the pairs with the lead table, sixteen or thirty-two bytes
  // at a time, only while this filter holds every byte from 128 up: there
  // U+FFFD is taken as following under any outcome, as it was.)
  bool highFirst = first.High;
  for (int c = 0x80; c < 0x100 && !highFirst; ++c) highFirst = first.Low[size_t(c)];
  const int twin = entry >= 0 && needs != 0 && !highFirst ? d.LowTwin(0xFFFD) : -1;
  if (entry < 0 || (twin < 0 && __builtin_popcount(needs) > 4)) replaced = true;
  for (int c1 = 0; c1 < 256 && !replaced; ++c1) {
    if (!first.Low[size_t(c1)]) continue;
    if (twin >= 0) {
      // (MatchDfaPair's test of a second unit below 256.)
      const int32_t s1 = d.Step(entry, char16_t(c1), MatchDfaNeighborMask(needs, char16_t(c1), char16_t(twin)));
      if (s1 < 0 || d.State(s1).Match || d.MayConsume(s1, 0xFFFD)) replaced = true;
      continue;
    }
    // (Every outcome of the tests, the empty one last.)
    for (uint32_t mask = needs;; mask = (mask - 1) & needs) {
      const int32_t s1 = d.Step(entry, char16_t(c1), mask);
      if (s1 < 0 || d.State(s1).Match || d.MayConsume(s1, 0xFFFD)) replaced = true;
      if (mask == 0 || replaced) break;
    }
  }
  TUnitFilter f = Tables.MatchDfaSecondBytes;
  for (int lead = 0xC2; lead <= 0xC3; ++lead) {
    bool any = replaced || Tables.MatchDfaSecond.Low[size_t(lead)];
    const int from = (lead & 0x1F) << 6;
    for (int c = from; c < from + 64 && !any; ++c) any = Tables.MatchDfaSecond.Low[size_t(c)];
    f.Low[size_t(lead)] = any;
  }
  f.FindRanges();
  if (f.RangeCount >= 0) Tables.MatchDfaSecondBytes = f;
}

// The groups of the match from MatchStart to end, filled by a run with the
// visited bits that reads no position past end: the paths the backtracker
// tries before its match either fail or end past it, so the first path the
// run finds that ends there is the backtracker's. False (the groups as
// they were, group 0 open at MatchStart) where that run cannot tell (the
// backtracker then runs from MatchStart) or the search was aborted.
bool TPatternMatcher::MatchDfaFillGroups(const PosKVEdit& end) {
  const int r = BoundedUsable() ? BoundedAttempt(end.Offset) : -1;
  if (Status != pmsNone) return false;
  if (r == 1 && MatchEnd.Offset == end.Offset) return true;
  ++Tables.MatchDfaSpanMisses;
  ResetGroups();
  Group0()->OpenCapture(MatchStart);
  return false;
}

// The check of the starts before their runs (TLiteralWindow): of the
// literal that lies a bounded way after every start, where another one does
// not find the starts already (the prefilter's, whose starts are given by
// its occurrences, or one at the start itself, which the scans of the
// first units find); nullptr where there is none or it stood down. Over a
// UTF-16 string in place.
TLiteralWindow* TPatternMatcher::MatchDfaWindow(bool prefilterStarts) {
  if (!UseMatchDfaWindow || Tables.PrefilterKnown != 1 || Tables.Prefilter == nullptr) return nullptr;
  TLiteralPrefilter& f = *Tables.Prefilter;
  TLiteralWindow& w = f.Windows[prefilterStarts ? 1 : 0];
  if (w.For != nullptr) {
    if (!w.On) return nullptr;
    // (The subject may have changed since the last find.)
    w.Forget();
    return &w;
  }
  // A literal a bounded way on (a window), and one at the start.
  auto ahead = [](const TRequiredLiteral* lit) {
    return lit != nullptr && !lit->Behind && lit->StartsBefore == 0 && lit->MaxBefore > 0 && !lit->Units.empty();
  };
  // (A start the scans of the first units found is one of a unit such a
  // literal may begin with: one of two units or more tells more.)
  auto atStart = [&](const TRequiredLiteral* lit) {
    return lit != nullptr && !lit->Behind && lit->StartsBefore == 0 && lit->MaxBefore == 0 &&
           lit->Units.size() >= (prefilterStarts ? 1u : 2u);
  };
  const TRequiredLiteral* literal = f.Search && !f.SetSearch ? f.Literal.get() : nullptr;
  const TRequiredLiteral* companion = f.CompanionSearch ? f.Companion.get() : nullptr;
  const TRequiredLiteral* window = nullptr;
  const TLiteralSearch* windowSearch = nullptr;
  const TLiteralSearch* startSearch = nullptr;
  // (The prefilter's starts lie where its literal may: the other one
  // first there; its own still rules out the starts with a unit between
  // them and it that none of the tokens there takes.)
  if (ahead(companion) && (prefilterStarts || !ahead(literal))) {
    window = companion;
    windowSearch = &*f.CompanionSearch;
  } else if (ahead(literal)) {
    window = literal;
    windowSearch = &*f.Search;
  }
  // A literal at the start: one the prefilter gives the starts by tells
  // nothing new; where the scans of the first units find the starts, it
  // spares little more than the runs from them would cost (each stops
  // within a unit or two) unless a window sends the checks on too.
  if (!prefilterStarts && window != nullptr && atStart(literal))
    startSearch = &*f.Search;
  else if ((prefilterStarts || window != nullptr) && atStart(companion))
    startSearch = &*f.CompanionSearch;
  if (window == nullptr && startSearch == nullptr) {
    // (None: asked once per search.)
    w.For = &f;
    w.On = false;
    return nullptr;
  }
  w.Take(windowSearch, window, startSearch);
  return &w;
}

// Finds the match from the earliest start from MatchStart up to SearchEnd
// (only MatchStart itself when anchored). 1: a match from MatchStart to
// MatchEnd, group 0 open at its start; 0: none; -1: the automaton cannot
// tell (MatchStart moved on past the starts it ruled out, group 0 open
// there).
int TPatternMatcher::MatchDfaFind(bool anchored) {
  if (!MatchDfaUsable()) return -1;
  TMatchDfa& d = *Tables.MatchDfa;
  Tables.MatchDfaTrails[size_t(Tables.MatchDfaTrailAt)].Count = 0;
  const bool span = SpanUnits != nullptr;
  if (span && MatchStart.Offset % 2 != 0) return -1;
  const int32_t last = SearchEnd.Offset;  // the last offset a start may have
  const int32_t unit = span ? 2 : std::max(Subject->MinUnitBytes(), 1);
  // With the literal prefilter in use each start comes from it, except where
  // its literal is one unit and a lookbehind of one character begins every
  // match: the unit before each start and the unit at it, scanned as a pair,
  // rule out more starts (MatchDfaAround), and failed starts cost no find.
  bool oneStart = anchored || (Tables.PrefilterKnown == 1 && Tables.Prefilter != nullptr && Tables.Prefilter->On);
  bool aroundBehind = false;
  if (oneStart && !anchored && span && !d.EntryMayBeEmpty() && d.StartLookbehind() >= 0 &&
      (Tables.MatchDfaNeighborBits >> d.StartLookbehind() & 1u) != 0 && Tables.Prefilter->Literal != nullptr &&
      !Tables.Prefilter->SetSearch && Tables.Prefilter->Literal->Units.size() == 1 && MatchDfaAround()) {
    oneStart = false;
    aroundBehind = true;
  }
  const TUnitFilter* unitFilter = nullptr;
  const TUnitFilter* byteFilter = nullptr;
  // A start that must follow a line break is found by the unit before it and
  // the unit at it: the units a match may begin with alone would stop at
  // most units of a line. (Other tests at the start, word boundaries among
  // them, keep the first-unit filter where there is one.)
  bool lineStarts = d.EntryNeeds() != 0;
  for (uint32_t rest = d.EntryNeeds(); rest != 0; rest &= rest - 1) {
    const TPatternToken* t = d.AssertTokens()[size_t(__builtin_ctz(rest))];
    if (t->Kind != tkAnchor || (t->AnchorKind != akLineStart && t->AnchorKind != akLineStartAny)) lineStarts = false;
  }
  // (A first unit that few units are, "#" or "T", is found faster alone.)
  bool aroundFirst = false, bytesAroundFirst = false;
  const TUnitFilter* firstUnits = nullptr;
  if (!anchored && !d.EntryMayBeEmpty()) {
    if (span) {
      unitFilter = &d.EntryUnits();
      firstUnits = unitFilter;
      aroundFirst = aroundBehind || (lineStarts && !oneStart &&
                                     (unitFilter->RangeCount < 0 ||
                                      std::count(unitFilter->Low.begin(), unitFilter->Low.end(), true) > 4) &&
                                     MatchDfaAround());
      if (aroundFirst) unitFilter = nullptr;
    } else if (SubjectBytes.On) {
      byteFilter = &ByteFilter(&d, 1, [&d](char16_t c) { return d.EntryMayConsume(c); }, d.EntryMayConsumeHigh());
      bytesAroundFirst = lineStarts && !oneStart &&
                         (byteFilter->RangeCount < 0 || std::count(byteFilter->Low.begin(), byteFilter->Low.end(), true) > 4) &&
                         MatchDfaAround();
      if (bytesAroundFirst) byteFilter = nullptr;
    }
  }
  TPatternGroup* g0 = Group0();
  auto moveTo = [&](const PosKVEdit& at) {
    if (at.Offset == MatchStart.Offset) return;
    MatchStart = at;
    if (g0->OpenCount > 0) g0->UndoOpen();
    g0->OpenCapture(MatchStart);
  };
  // (No start up to the last one has a match: the find ends there, also
  // where the prefilter gives the starts, whose next one would have the
  // scans read the same units again.)
  auto none = [&](const PosKVEdit& at) {
    MatchStart = at;
    if (MatchStart.Offset < last && !anchored) MatchStart.Offset = last;
    return 0;
  };
  ForgetRunHints();
  TLiteralWindow* window = span && !anchored ? MatchDfaWindow(oneStart) : nullptr;
  // Units from 256 up that the filter lets through are tested against the
  // start's first step (their class's column) where no test is read there.
  const bool testHigh = unitFilter != nullptr && unitFilter->High && d.EntryNeeds() == 0;
  const bool pair = unitFilter != nullptr && !oneStart && MatchDfaPair(*unitFilter);
  const bool behind = span && !anchored && !oneStart && MatchDfaBehind(firstUnits);
  const bool around = !behind && (aroundFirst || (span && unitFilter == nullptr && !oneStart && MatchDfaAround()));
  // Over bytes: the same starts found by the byte before and the byte at each.
  const bool bytesAround =
      !span && SubjectBytes.On &&
      (bytesAroundFirst || (byteFilter == nullptr && !anchored && !oneStart && MatchDfaAround()));
  const TUnitFilter* beforeBytes = nullptr;
  const TUnitFilter* atBytes = nullptr;
  if (bytesAround) {
    if (Tables.MatchDfaAroundBytesKnown < 0) {
      // (A byte that is no character of its own is let through before.)
      Tables.MatchDfaBeforeBytes =
          ByteFilter(&Tables.MatchDfaBefore, 0, [this](char16_t c) { return Tables.MatchDfaBefore.Candidate(c); });
      // (Where a start can neither match at once nor take a character from
      // U+0100 up, most bytes of longer forms begin no start: see
      // ByteFilter.)
      Tables.MatchDfaAtBytes = ByteFilter(
          &Tables.MatchDfaAt, 0, [this](char16_t c) { return Tables.MatchDfaAt.Candidate(c); },
          d.EntryMayBeEmpty() || d.EntryMayConsumeHigh());
      if (SubjectBytes.Utf8 && !d.EntryMayBeEmpty() && d.EntryMayConsumeHigh())
        Tables.MatchDfaAtBytes = MatchDfaAtUtf8(Tables.MatchDfaAtBytes);
      Tables.MatchDfaAroundBytesKnown = 1;
    }
    beforeBytes = &Tables.MatchDfaBeforeBytes;
    atBytes = &Tables.MatchDfaAtBytes;
  }
  // Over bytes: the same pairs, the byte at a start and the byte after it
  // (MatchDfaBytePairs).
  if (byteFilter != nullptr && !oneStart && Tables.MatchDfaBytePairKnown < 0) {
    Tables.MatchDfaBytePairKnown = 0;
    const TUnitFilter& units = d.EntryUnits();
    if (MatchDfaBytePairsUsable() && MatchDfaPair(units)) {
      Tables.MatchDfaSecondBytes =
          ByteFilter(&Tables.MatchDfaSecond, 0, [this](char16_t c) { return Tables.MatchDfaSecond.Candidate(c); });
      Tables.MatchDfaBytePairsByForms = SubjectBytes.Utf8 && !d.EntryMayConsume(0xFFFD);
      if (SubjectBytes.Utf8) MatchDfaSecondUtf8(units);
      Tables.MatchDfaBytePairKnown = 1;
    }
  }
  const TUnitFilter* secondBytes =
      byteFilter != nullptr && !oneStart && Tables.MatchDfaBytePairKnown == 1 ? &Tables.MatchDfaSecondBytes : nullptr;
  // Over UTF-8, where the first units take every byte from 128 up, forms
  // whose lead begins no character a start may take first are passed over
  // (FindUtf8Candidate; the lead table lasts as long as the automaton).
  TUtf8Leads* firstLeads = nullptr;
  if (byteFilter != nullptr && SubjectBytes.Utf8 && byteFilter->Low[0xC3] && byteFilter->Low[0xE4]) {
    firstLeads = &MatchDfaEntryLeads();
  }
  // Whether the pairs are looked for from s: the first unit's starts are
  // counted over a sample of starts found by it alone; where they lie close,
  // the pairs are looked for over the next stretch of units, then a new
  // sample is taken (the pairs find fewer starts, which tell nothing of the
  // first unit's).
  PosKVEdit s = MatchStart;
  auto pairsDense = [&]() {
    if (MatchDfaPairAfterStarts == 0) return true;
    if (Tables.MatchDfaPairOn && s.Offset >= Tables.MatchDfaPairUntil) {
      Tables.MatchDfaPairOn = false;
      Tables.MatchDfaSampleStarts = 0;
      Tables.MatchDfaSampleFrom = s.Offset;
    }
    if (!Tables.MatchDfaPairOn && Tables.MatchDfaSampleStarts >= MatchDfaPairAfterStarts) {
      if (Tables.MatchDfaSampleStarts * 16 > UnitsOf(int64_t(s.Offset) - Tables.MatchDfaSampleFrom, unit)) {
        Tables.MatchDfaPairOn = true;
        Tables.MatchDfaPairUntil = int32_t(std::min<int64_t>(int64_t(s.Offset) + unit * kMatchDfaPairStretchUnits,
                                                             std::numeric_limits<int32_t>::max()));
      } else {
        Tables.MatchDfaSampleStarts = 0;
        Tables.MatchDfaSampleFrom = s.Offset;
      }
    }
    return Tables.MatchDfaPairOn;
  };
  const int32_t edgeAt = Pattern->SearchStartIsEdge ? SearchStart.Offset : -1;
  // Starts found by their first unit whose units around rule them out (a
  // start inside a word where a match begins at a word boundary) are passed
  // over without a run.
  const bool deadStarts =
      (unitFilter != nullptr || byteFilter != nullptr) && !oneStart && d.EntryNeeds() != 0 && MatchDfaEntryTable();
  int32_t entry = -1;
  int64_t entryClears = -1;
  // After a failed run, where the pass from every start at once pays
  // (passNext), the next start's stretch is read by it (MatchDfaSearch)
  // instead of by a run from each of its starts. Where it found a match that
  // ends at searched, the runs from the starts before find it.
  // (Over bytes only where the pass is usable: otherwise the runs count no
  // covered units for it.)
  const bool searchable =
      (span || (SubjectBytes.On && UseMatchDfaSearch && d.SearchUsable())) && !anchored && !oneStart && !behind;
  // (Only where the first units alone find the starts, in a span.)
  const bool passAgain = span && searchable && unitFilter != nullptr && !deadStarts && entry < 0 && !testHigh &&
                         (window == nullptr || !window->On);
  int32_t searched = -1;
  bool passNext = false;
  while (true) {
    if (testHigh && entryClears != d.Clears()) {
      // (A table cleared since renumbers its states.)
      // (Only where the closure after the first unit reads no test.)
      entry = d.Initial(0, false);
      if (entry >= 0 && d.State(entry).Needs != 0) entry = -1;
      entryClears = d.Clears();
    }
    if (behind && s.Offset / 2 >= SubjectStart / 2 + Tables.MatchDfaBehindAt) {
      // The next pair of units the lookbehind lets through, MatchDfaBehindAt
      // units before a start; with the pair before the start, the first unit
      // of a match is tested at it.
      const size_t at = size_t(Tables.MatchDfaBehindAt);
      // (A start that takes a unit lies before the subject's end.)
      const size_t lastStart =
          size_t(std::min(last / 2, SubjectEnd / 2 - (firstUnits != nullptr ? 1 : 0)));
      if (size_t(s.Offset / 2) > lastStart) return none(s);
      const size_t to = lastStart - at + 1;
      size_t j = size_t(s.Offset / 2) - at;
      while (true) {
        j = FindUnitPairCandidate(SpanUnits, j, to, Tables.MatchDfaBehindFirst, Tables.MatchDfaBehindSecond, 1);
        if (j >= to) return none(s);
        if (at == 1 || firstUnits == nullptr || firstUnits->Candidate(SpanUnits[j + at])) break;
        ++j;
      }
      s.Offset = int32_t(2 * (j + at));
    } else if (unitFilter != nullptr) {
      const size_t to = size_t(std::min(last / 2 + 1, SubjectEnd / 2));
      const bool dense = pair && pairsDense();
      auto candidate = [&](size_t j) {
        if (pair && dense) {
          // (The last unit of the subject has no second.)
          const size_t pairTo = std::min(to, size_t(SubjectEnd / 2) - 1);
          if (j < pairTo)
            j = FindUnitPairCandidate(SpanUnits, j, pairTo, *unitFilter, Tables.MatchDfaSecond, 1, usmVector, true);
        }
        // (A start the prefilter gave is one at once.)
        if (j < to && unitFilter->Candidate(SpanUnits[j])) return j;
        return FindUnitCandidate(SpanUnits, j, to, *unitFilter);
      };
      size_t j = candidate(size_t(s.Offset / 2));
      while (entry >= 0 && j < to && SpanUnits[j] >= 256) {
        const int32_t next = d.Step(entry, SpanUnits[j], 0);
        // (A state with nothing left to wait for may be a match.)
        if (next < 0 || (d.CodeOf(next) & (TMatchDfa::kCodeDead | TMatchDfa::kCodeMatch)) != TMatchDfa::kCodeDead) break;
        j = candidate(j + 1);
      }
      // Where tests are read at a start or after its first unit, a unit
      // from 256 up that no first instruction takes under any of their
      // outcomes begins no match either.
      while (entry < 0 && j < to && SpanUnits[j] >= 256 && !d.EntryMayConsume(SpanUnits[j])) j = candidate(j + 1);
      if (j >= to) return none(s);
      s.Offset = int32_t(2 * j);
    } else if (around && s.Offset > SubjectStart && s.Offset != edgeAt) {
      // A start inside the subject whose units around rule it out is passed
      // over, up to the next start they let through.
      const size_t i = size_t(s.Offset / 2);
      // (Starts up to the subject's end, and the search's start where it
      // is an edge, are tried.)
      size_t stop = size_t(std::min(last / 2 + 1, SubjectEnd / 2));
      if (edgeAt > s.Offset) stop = std::min(stop, size_t(edgeAt / 2));
      if (i < stop &&
          !(Tables.MatchDfaBefore.Candidate(SpanUnits[i - 1]) && Tables.MatchDfaAt.Candidate(SpanUnits[i]))) {
        size_t k = i;
        if (Tables.MatchDfaAroundByAt) {
          // A start at k.
          do k = FindUnitCandidate(SpanUnits, k + 1, stop, Tables.MatchDfaAt);
          while (k < stop && !Tables.MatchDfaBefore.Candidate(SpanUnits[k - 1]));
        } else {
          // A unit before at k, the start at k + 1.
          k = FindUnitPairCandidate(SpanUnits, i, stop - 1, Tables.MatchDfaBefore, Tables.MatchDfaAt, 1) + 1;
        }
        s.Offset = int32_t(2 * k);
        if (s.Offset > last) return none(s);
      }
    } else if (bytesAround && s.Offset > SubjectStart && s.Offset != edgeAt && InByteSpan(s)) {
      MatchDfaBytesAround(s, std::min(last + 1, SubjectEnd), *beforeBytes, *atBytes);
      if (s.Offset > last) return none(s);
    } else if (byteFilter != nullptr && InByteSpan(s)) {
      // (The last character of the subject has no second.)
      if (secondBytes != nullptr && pairsDense())
        MatchDfaBytePairs(s, std::min(last + 1, SubjectEnd - 1), *byteFilter, *secondBytes,
                          Tables.MatchDfaBytePairsByForms ? firstLeads : nullptr);
      // (A start at a byte of its own that the filter holds stays: the scan
      // would stop there at once.)
      const uint8_t b = SubjectBytes.Bytes[s.Offset - SubjectBytes.First];
      if (!(byteFilter->Low[b] && SubjectBytes.Whole[b]))
        SkipByteNonCandidates(s, std::min(last + 1, SubjectEnd), *byteFilter, firstLeads);
      if (s.Offset > last) return none(s);
    }
    if (deadStarts && s.Offset > SubjectStart) {
      // Up to the first start whose units around may let it live, or that
      // are read another way (a unit from 256 up, a character of more than
      // one byte), inside the subject and up to the last start; the scans
      // above go on from there.
      int32_t t = s.Offset;
      const int32_t stopAt = std::min(last, SubjectEnd - 1);
      if (span) {
        for (; t <= stopAt && t != edgeAt; t += 2) {
          const char16_t b = SpanUnits[t / 2 - 1], a = SpanUnits[t / 2];
          if (b >= 256 || a >= 256 || Tables.MatchDfaEntryAlive[Tables.MatchDfaBeforeKind[b]][a]) break;
        }
      } else if (InByteSpan(s) && s.Offset > SubjectBytes.Lo) {
        const TSubjectBytes& sb = SubjectBytes;
        if (Tables.MatchDfaEntryBytesFor != Tables.MatchDfa.get() ||
            Tables.MatchDfaEntryBytesEncoding != sb.TablesEncoding)
          MatchDfaEntryTableBytes();
        const std::array<bool, 256>* const alive = Tables.MatchDfaEntryAliveBytes.data();
        const uint8_t* const kinds = Tables.MatchDfaBeforeKindBytes.data();
        const uint8_t* const bytes = sb.Bytes;
        const int32_t first = sb.First;
        // Whether the start at t ends the walk.
        auto stops = [&](int32_t t) { return alive[kinds[bytes[t - 1 - first]]][bytes[t - first]]; };
        int32_t end = std::min(stopAt, sb.Hi - 1) + 1;
        if (edgeAt >= t && edgeAt < end) end = edgeAt;
        while (true) {
          // Past the first start (most walks end there), eight starts at a
          // time without a branch per start (a walk over a word of any
          // length ends at a place the branches mispredict).
          constexpr int32_t kLanes = 8;
          uint32_t stop = t < end && stops(t) ? 1 : 0;
          for (; stop == 0 && t + kLanes <= end; t += kLanes) {
            for (int32_t k = 0; k < kLanes; ++k) stop |= uint32_t(stops(t + k)) << k;
            if (stop != 0) break;
          }
          if (stop != 0)
            t += __builtin_ctz(stop);
          else
            while (t < end && !stops(t)) ++t;
          // The table lets every start beside a byte that is no character
          // of its own live: where the characters around t are read in place
          // (a whole form on either side, as the run would read them) and
          // both lie below 256, they tell as between bytes of their own. A
          // start they rule out is passed over with the character at it (in
          // accented text, the lead of each letter of two bytes and the byte
          // after it).
          // (Bytes below 128 are characters of their own in UTF-8: the
          // table told there.)
          const int32_t n =
              t < end && ((bytes[t - 1 - first] | bytes[t - first]) & 0x80) != 0 ? MatchDfaDeadAtForms(t, end) : 0;
          if (n == 0) break;
          t += n;
        }
      }
      if (t != s.Offset) {
        if (!span && SubjectBytes.TracksBlock) s.BlockOffset += t - s.Offset;
        s.Offset = t;
        if (s.Offset > last) return none(s);
        continue;
      }
    }
    if (passNext && s.Offset > searched) {
      int r = span ? MatchDfaSearch(s, searched) : MatchDfaSearchBytes(s, searched);
      // Where the unit after the stretch begins a start of its own (the
      // next word of a text, one unit on), the pass goes on from it at once:
      // the scans would stop there all the same (with the pairs, where the
      // unit after it is a second one).
      while (r == 2 && passAgain && s.Offset <= last && s.Offset < SubjectEnd && SpanUnits[s.Offset / 2] < 256 &&
             unitFilter->Low[SpanUnits[s.Offset / 2]] &&
             (!pair || (s.Offset + 2 < SubjectEnd && Tables.MatchDfaSecond.Candidate(SpanUnits[s.Offset / 2 + 1]))))
        r = MatchDfaSearch(s, searched);
      if (r == 0) return none(s);
      if (r == 2) {
        // No start of the stretch has a match: on from its end.
        if (s.Offset > last) return none(s);
        continue;
      }
      // (1: a match ends at searched, from s or a start after it, which
      // the runs find; -1: the pass is given up, the runs go on.)
    }
    if (window != nullptr && window->On) {
      // A start from which the window's literal lies too far, or not at
      // all, has no match: on to the first start from which it may.
      const size_t i = size_t(s.Offset / 2);
      const size_t next = window->NextStart(SpanUnits, i, size_t(SubjectEnd / 2));
      ++window->Checks;
      if (next != i) {
        ++window->Refusals;
        // (A start refused here counts as the first units' start all the
        // same: where they lie close, the pairs are looked for.)
        ++Tables.MatchDfaSampleStarts;
      }
      if ((window->Checks == kMatchDfaWindowFirstReview || (window->Checks & (kMatchDfaWindowReview - 1)) == 0) &&
          window->Refusals * kMatchDfaWindowRefusedShare < window->Checks)
        window->On = false;
      if (next != i) {
        if (oneStart) {
          // (The find's loop goes on from the hint: every start before it
          // fails.)
          MatchStart = s;
          SkipHint = next == TLiteralSearch::npos ? std::numeric_limits<int32_t>::max()
                                                  : int32_t(std::min<size_t>(2 * next, size_t(std::numeric_limits<int32_t>::max())));
          return 0;
        }
        if (next == TLiteralSearch::npos || next > size_t(last / 2)) return none(s);
        s.Offset = int32_t(2 * next);
        continue;
      }
    }
    PosKVEdit e;
    int64_t scanned = 0;
    ++Tables.MatchDfaStartsTried;
    ++Tables.MatchDfaSampleStarts;
    if (!Tables.MatchDfaTrailsOn && Tables.MatchDfaStartsTried >= Tables.MatchDfaTrailsOffUntil) {
      Tables.MatchDfaTrailsOn = true;
      Tables.MatchDfaTrails[size_t(Tables.MatchDfaTrailAt)].Count = 0;
    }
    // (Over bytes the run's own function at once: MatchDfaRun saves the
    // registers of its loop over units before it hands over.)
    const int r = span ? MatchDfaRun(s, e, scanned) : MatchDfaRunBytes(s, e, scanned);
    if (Status != pmsNone) {
      MatchStart = s;
      return 0;
    }
    if (r < 0) {
      Tables.MatchDfaKnown = 0;
      moveTo(s);
      return -1;
    }
    if (r == 1) {
      moveTo(s);
      // Where matches may run on past the search's end, the backtracker's
      // first-token scans take no start at that end and no text that runs
      // past it, which the automaton does not know: a match from there, or
      // one that ends past it, is the backtracker's to find from s (every
      // start before s has no match either way).
      if (SearchEnd.Offset < SubjectEnd && (e.Offset > SearchEnd.Offset || s.Offset >= SearchEnd.Offset)) return -1;
      if (Tables.MatchDfaGroups) {
        if (!MatchDfaFillGroups(e)) return Status != pmsNone ? 0 : -1;
        if (++Tables.MatchDfaGroupMatches == kMatchDfaGroupMatchesBeforeCheck &&
            Tables.MatchDfaStartsTried - Tables.MatchDfaGroupMatches <
                kMatchDfaGroupFailedPerMatch * Tables.MatchDfaGroupMatches)
          Tables.MatchDfaKnown = 0;
      }
      MatchEnd = e;
      Matched = true;
      LongestSaved.reset();
      Token = nullptr;
      Tables.PostMatchPassed = true;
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
    if (searchable && Tables.MatchDfaSearchOn < 0) {
      // The units the failed runs read, each counted once.
      const int64_t from = std::max<int64_t>(UnitsOf(s.Offset, unit) - 1, Tables.MatchDfaFailedReach);
      const int64_t to = UnitsOf(s.Offset, unit) - 1 + scanned;
      if (to > from) {
        Tables.MatchDfaFailedCovered += to - from;
        Tables.MatchDfaFailedReach = to;
      }
    }
    // A pattern that reads far from every start it fails at (a long line
    // before a literal that is not there) reads the same units again from
    // each: the backtracker's path, with the start automaton, takes over.
    Tables.MatchDfaFailedUnits += scanned;
    // (Where the pass takes over, the runs no longer read the same units
    // again from start after start.)
    passNext = searchable && Tables.MatchDfaSearchOn != 0 && MatchDfaSearchPays(s.Offset);
    if (!passNext && Tables.MatchDfaFailedUnits >
                         kMatchDfaFailedUnitsBase +
                             kMatchDfaFailedUnitsPerStart * UnitsOf(int64_t(s.Offset) - Tables.MatchDfaFrom, unit)) {
      Tables.MatchDfaKnown = 0;
      moveTo(s);
      return -1;
    }
  }
}

// The attempts of a find from MatchStart on: the match automaton's where
// the pattern has one and the subject is long enough, else the
// backtracker's (AttemptAt).
bool TPatternMatcher::TryStarts(uint8_t state) {
  Tables.PostMatchPassed = false;
  if (UseMatchDfa && Tables.MatchDfaKnown != 0 && !Tables.BoundedOn && SkipDeadStarts) {
    const int32_t unit = SpanUnits != nullptr ? 2 : std::max(Subject->MinUnitBytes(), 1);
    if (UnitsOf(int64_t(SubjectEnd) - MatchStart.Offset, unit) >= MatchDfaMinUnits) {
      const int r = MatchDfaFind(state == msTryToken);
      if (r == 0 || r == 1) return r == 1;
    }
  }
  if (UseProgramRunner && Tables.RunnerKnown != 0 && !Tables.BoundedOn) {
    const int r = RunnerFind(state == msTryToken);
    if (r == 0 || r == 1) return r == 1;
  }
  return AttemptAt(state);
}

}  // namespace vtq
