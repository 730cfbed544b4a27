#pragma once
// TMatchDfa: a pattern's match program (match_program.h) run from one start
// as an automaton over UTF-16 units, states built on demand and kept in a
// table of bounded size, that tells where the backtracker's match from that
// start ends, or that there is none, without backtracking.
//
// A state is the ordered list of the instructions waiting to consume a unit,
// in the order the backtracker would try them (its priority), together with
// whether a match ends where the state was reached. Each step follows the
// instructions that take the unit, in that order, and closes over the
// instructions that consume nothing, depth first, the first way out of a
// choice before the second: an instruction already reached at this position
// is not followed again (whatever follows it was tried already, first), and
// once the end of the program is reached every instruction of lower priority
// is dropped, since the backtracker would have stopped there. The scanner
// goes on while instructions of higher priority live and keeps the last
// position a match ended at: that is the backtracker's match (greedy and lazy
// repetitions come out right by the order alone).
//
// Zero-width tests are read at the position a closure is taken at: a state
// names the tests its next closure may read, the scanner evaluates them and
// passes their outcomes as a mask, and transitions are keyed by unit and mask.
//
// Units from 256 up are read through classes: two units of one class are
// accepted by the same instructions, so a state leaves both for the same
// state. A unit's class is worked out the first time it is read (which of
// the instructions that may accept such a unit do) and kept; each state's
// row holds a column per class beside its 256 columns of single units.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "pattern/match_program.h"
#include "pattern/unit_scan.h"

namespace vtq {

class TMatchDfa {
 public:
  // More distinct zero-width tests than this, or a text longer than
  // kMaxTextUnits, and the pattern gets no automaton.
  static constexpr int kMaxAsserts = 16;
  static constexpr int32_t kMaxTextUnits = 4096;
  // The table's default cap (bytes): a full table is cleared and rebuilt.
  static constexpr int64_t kDefaultMemoryCap = int64_t(4) << 20;
  // What Initial and Step answer when the table is full.
  static constexpr int32_t kCacheFull = -2;
  // Classes of units from 256 up with a column of their own in the rows;
  // the units of further classes go through a hash table. A row holds
  // kRowWidth columns: the units below 256, then the classes.
  static constexpr int kHighClasses = 32;
  static constexpr int kRowWidth = 256 + kHighClasses;

  struct TState {
    std::vector<int32_t> Items;  // consuming instructions, highest priority first
    bool Match = false;          // a match ends where this state is reached
    bool Refused = false;        // (a start's state) the empty match there was refused
    // A state of the search (SearchEntry): a new start joins after every
    // unit, below every path of the earlier starts, until a match ends.
    // Idle: no path of an earlier start lives in it (its items are the new
    // start's alone).
    bool Search = false;
    bool Idle = false;
    uint32_t Needs = 0;          // the zero-width tests (bits) the next closure may read
    int32_t Accel = kAccelUnknown;  // Accelerator's filter, by index
    // The chain the state lies in, by index (kChainNone: none,
    // kChainUnknown: not worked out yet), and its place in it.
    int32_t Chain = kChainNone;
    int32_t ChainAt = 0;
    // Tables of 256 transitions (units below 256) under masks other than 0
    // (mask 0: Rows).
    std::vector<std::pair<uint32_t, int32_t>> Tables;
  };

  // The automaton of a program, or nullptr when it holds an instruction it
  // cannot read one unit at a time.
  static std::unique_ptr<TMatchDfa> Build(const TMatchProgram& program, int64_t memoryCap = kDefaultMemoryCap);

  // The zero-width tokens, by bit of a mask; where NotNextTests() is 1 the
  // bit is not the token's own test but whether its one-unit test fails on
  // the next unit (or the subject ends there).
  const std::vector<TPatternToken*>& AssertTokens() const { return Asserts; }
  const std::vector<uint8_t>& NotNextTests() const { return NotNext; }
  // Where LookTests() is 1 the token is a lookaround of a fixed run of
  // character tests (LookaroundFixedWidth) and the bit whether it holds.
  const std::vector<uint8_t>& LookTests() const { return Look; }
  // The tests the closure at a start may read.
  uint32_t EntryNeeds() const { return EntryNeedMask; }
  // Whether a start may match without consuming a unit (under some outcome
  // of the tests).
  bool EntryMayBeEmpty() const { return EntryEmpty; }
  // Whether a start may consume c first (under any outcome of the tests).
  bool EntryMayConsume(char16_t c) const;
  // Whether an instruction of state may consume c (under any outcome of
  // the tests after it).
  bool MayConsume(int32_t state, char16_t c) const {
    for (const int32_t x : States[size_t(state)].Items)
      if (Accepts(Code[size_t(x)], c)) return true;
    return false;
  }
  // Whether it may consume some unit from U+0100 up; true when unsure.
  bool EntryMayConsumeHigh() const { return EntryHigh; }
  // The units a start may consume first (EntryMayConsume), made on first
  // use and kept with the automaton.
  const TUnitFilter& EntryUnits() {
    if (!EntryUnitsMade) {
      EntryFilter = TUnitFilter::BuildWith([this](char16_t c) { return EntryMayConsume(c); }, EntryHigh);
      EntryUnitsMade = true;
    }
    return EntryFilter;
  }
  // The bit of a positive lookbehind every start is put to before anything
  // else is read (the tests a pattern begins with); -1 where there is none.
  int32_t StartLookbehind() const { return EntryLookbehind; }

  const TState& State(int32_t id) const { return States[size_t(id)]; }
  // The search from every start at once, for a pattern whose starts read
  // no test and match nothing empty (SearchUsable): the state of a start at
  // the search's first position, whose steps add a new start at every
  // position after it, with a lower priority than every path alive, until
  // some path reaches the end. From then on no start joins, and the run goes
  // on as a run from one start does: the last match it sees ends the
  // backtracker's match from the earliest start that has one. Where the
  // state is Idle every start before its position has no match. kCacheFull
  // when the table is full.
  bool SearchUsable() const { return EntryNeedMask == 0 && !EntryEmpty; }
  int32_t SearchEntry();
  // The state at a start whose tests give mask; refuseEmpty: a match there
  // without a unit consumed is refused (the state says so). kCacheFull when
  // the table is full (Clear, then ask again).
  int32_t Initial(uint32_t mask, bool refuseEmpty);
  // The state after unit c, at a position whose tests give mask.
  int32_t Step(int32_t state, char16_t c, uint32_t mask) {
    if (mask == 0) {
      const int column = Column(c);
      if (column >= 0) {
        const int32_t next = Rows[size_t(state) * kRowWidth + size_t(column)];
        if (next >= 0) return next >> kCodeShift;
      }
    } else if (c < 256) {
      for (const auto& t : States[size_t(state)].Tables)
        if (t.first == mask) {
          const int32_t next = TablePool[size_t(t.second) + c];
          if (next >= 0) return next;
          break;
        }
    }
    return StepSlow(state, c, mask);
  }
  // The column of unit c in a row: c below 256, else its class's column
  // (worked out on first use); -1 for a unit of a class beyond
  // kHighClasses.
  int Column(char16_t c) {
    if (c < 256) return c;
    const uint8_t k = HighClassOf[size_t(c) - 256];
    if (k != 0) return k <= kHighClasses ? 255 + k : -1;
    return ClassifyHigh(c);
  }
  // A unit below 256 that stands for unit c from 256 up (-1: none): every
  // instruction takes the one where it takes the other, and the key that
  // SetTwinKey gave (the classes of the tests the runs read from the units
  // around a position) is the same for both, so that a step on c under any
  // mask leads where a step on its twin does, and the tests read next to c
  // come out as next to its twin. Worked out on first use and kept (a
  // clear drops states, not units).
  int LowTwin(char16_t c) {
    if (c < 256) return c;
    if (Twins.empty()) return FirstTwins(c);
    const int16_t t = Twins[size_t(c) - 256];
    return t != kTwinUnknown ? t : FindTwin(c);
  }
  // The key of a unit's tests around a position (see LowTwin); nullptr:
  // no unit from 256 up has a twin.
  void SetTwinKey(std::function<uint64_t(char16_t)> key) {
    TwinKey = std::move(key);
    Twins.clear();
    TwinLow.clear();
  }
  // The scanner's loop reads the transitions under mask 0 straight from
  // here: RowData()[state * kRowWidth + Column(unit)] is the next state's
  // code (-1: not known yet; Step then makes it). A code is the
  // state's id shifted by kCodeShift, with the kCode bits of the state.
  static constexpr int kCodeShift = 4;
  static constexpr int32_t kCodeMatch = 1;  // a match ends where the state is reached
  static constexpr int32_t kCodeDead = 2;   // no instruction waits for a unit
  static constexpr int32_t kCodeNeeds = 4;  // its next closure reads zero-width tests
  static constexpr int32_t kCodeChain = 8;  // it may begin a chain (ChainOf)
  const int32_t* RowData() const { return Rows.data(); }
  int32_t CodeOf(int32_t state) const {
    const TState& s = States[size_t(state)];
    return (state << kCodeShift) | (s.Match ? kCodeMatch : 0) | (s.Items.empty() ? kCodeDead : 0) |
           (s.Needs != 0 ? kCodeNeeds : 0) | (s.Chain != kChainNone ? kCodeChain : 0);
  }

  // For a state that stays itself on most units below 256 (a loop over a
  // class: [^"]*, \w+), the units on which it may leave, for a vector scan
  // to pass over the rest at once; nullptr for any other state.
  const TUnitFilter* Accelerator(int32_t state) {
    const int32_t a = States[size_t(state)].Accel;
    if (a >= 0) return &Accels[size_t(a)];
    if (a == kAccelNone) return nullptr;
    return MakeAccelerator(state);
  }

  // The copies of a counted repetition (x{0,40}?y, "[^"]{0,80}", a.{3,9}b)
  // make a chain of states, each going on to the next on every unit but a
  // few: the units on which the repetition's copy alone goes on, with no
  // zero-width test read on the way. Stops names the other units (those
  // another instruction takes, or none does, or the copy does not); Codes[k]
  // is the code of the state k units after the chain's first, the last one
  // the state the chain leads to. Every state of a chain but that last one
  // has the same Stops and is no match, so a run in the chain's k-th state
  // may pass over the units up to its first stop (at most
  // Codes.size() - 1 - k of them) at once, into the state Codes says.
  // Where the states' instructions do not all take every unit from 256 up
  // or none, Stops holds every such unit and HighByClass is set: the
  // states test the same tokens in the same order (Items, the set of them
  // that goes on: Pass), and a unit from 256 up goes on where its class
  // (Column) does (HighPass: 0 not known yet, 1 goes on, -1 stops).
  struct TChain {
    TUnitFilter Stops{TUnitFilter::kUnfilled};
    std::vector<int32_t> Codes;
    bool HighByClass = false;
    std::vector<int32_t> Items;
    uint64_t Pass = 0;
    char16_t Unit = 0;  // a unit below 256 on which the states go on
    // Stops over bytes where every byte below 128 is the character of its
    // value: the stops below 128 and every byte from 128 up.
    TUnitFilter AsciiStops{TUnitFilter::kUnfilled};
    std::array<int8_t, kHighClasses> HighPass{};
  };
  // The chain state lies in (its place in at), worked out on first use
  // for a state that holds a copy of a counted repetition; nullptr for any
  // other state (or one where the chain would be short).
  TChain* ChainOf(int32_t state, int32_t& at) {
    const TState& s = States[size_t(state)];
    if (s.Chain >= 0) {
      at = s.ChainAt;
      return &Chains[size_t(s.Chain)];
    }
    if (s.Chain == kChainNone) return nullptr;
    return MakeChain(state, at);
  }
  // Whether unit c from 256 up, which Stops holds, goes on in chain.
  bool ChainPasses(TChain& chain, char16_t c) {
    if (!chain.HighByClass) return false;
    const int column = Column(c);
    if (column < 256) return ChainTakes(chain, c);
    int8_t& known = chain.HighPass[size_t(column - 256)];
    if (known == 0) known = ChainTakes(chain, c) ? 1 : -1;
    return known > 0;
  }
  // A chain has at least this many states before the one it leads to, and
  // at most kMaxChain; its states go on on at least kMinChainUnits units
  // below 256.
  static constexpr int32_t kMinChain = 4;
  static constexpr int32_t kMaxChain = 4096;
  static constexpr int kMinChainUnits = 16;
  int64_t ChainsMade() const { return ChainCount; }

  // Drops every state; ids given before mean nothing afterwards. The state
  // kept is interned again first: its new id is returned.
  int32_t Clear(int32_t keep);
  int64_t Clears() const { return ClearCount; }
  int64_t MemoryCapBytes() const { return MemoryCap; }
  size_t StateCount() const { return States.size(); }

 private:
  // dfa_entry.h: what both automata work out before their first state.
  template <auto, auto, auto, typename D>
  friend void SetClosureNeeds(D&, int32_t);
  template <auto, auto, auto, auto, auto, typename D>
  friend void SetEntryReach(D&, int32_t);
  static constexpr int32_t kAccelUnknown = -2;
  static constexpr int32_t kAccelNone = -1;
  std::vector<TUnitFilter> Accels;
  const TUnitFilter* MakeAccelerator(int32_t state);
  static constexpr int32_t kChainUnknown = -2;
  static constexpr int32_t kChainNone = -1;
  std::vector<TChain> Chains;
  int64_t ChainCount = 0;  // (made since Build, for the tests)
  TChain* MakeChain(int32_t state, int32_t& at);
  // Whether state goes on to one same state on most units below 256 with no
  // test read: the units it does not (stops), one it does (unit), the set
  // of its items that goes on (pass) and whether units from 256 up go on
  // by their classes (byClass: stops holds all of them).
  bool ChainStops(int32_t state, TUnitFilter& stops, char16_t& unit, uint64_t& pass, bool& byClass);
  bool ChainTakes(const TChain& chain, char16_t c) const;
  // Whether state's items test the same tokens (and units of texts) as
  // items, in the same order: they take the same units.
  bool SameTests(int32_t state, const std::vector<int32_t>& items) const;
  enum TOp : uint8_t { dMatch, dJump, dSplit, dConsume, dAssert, dFail };
  struct TInstr {
    TOp Op = dMatch;
    TPatternToken* Token = nullptr;
    int32_t TextIndex = -1;  // the unit of a text this instruction tests; -1: a single-unit token
    int32_t Out = -1, Out2 = -1;
    int32_t Assert = -1;  // the bit of a zero-width test
    // A copy of a counted repetition of a single-unit test that takes at
    // least kMinChainUnits units below 256: a state that holds one may lie
    // in a chain.
    bool ChainCopy = false;
  };
  struct THash {
    size_t operator()(const std::vector<int32_t>& v) const {
      uint64_t h = 1469598103934665603ull;
      for (const int32_t x : v) h = (h ^ uint32_t(x)) * 1099511628211ull;
      return size_t(h ^ (h >> 29));
    }
  };

  std::vector<TInstr> Code;
  int32_t Entry = -1;
  std::vector<TPatternToken*> Asserts;
  std::vector<uint8_t> NotNext;
  std::vector<uint8_t> Look;
  std::vector<uint32_t> ReachNeeds;  // per instruction: the tests its closure may read
  uint32_t EntryNeedMask = 0;
  int32_t EntryLookbehind = -1;
  bool EntryEmpty = false;
  bool EntryHigh = true;
  std::vector<int32_t> EntryConsumers;  // consuming instructions a start may reach
  TUnitFilter EntryFilter{TUnitFilter::kUnfilled};
  bool EntryUnitsMade = false;
  int64_t MemoryCap = kDefaultMemoryCap;
  int64_t Memory = 0;
  int64_t ClearCount = 0;

  std::vector<TState> States;
  // Keyed by the items followed by a flag word (Match, Refused).
  std::unordered_map<std::vector<int32_t>, int32_t, THash> Index;
  std::vector<int32_t> Rows;  // kRowWidth codes per state: its transitions under mask 0
  // Units from 256 up: per unit its class (0: not worked out yet, 1 to
  // kHighClasses a column, above that none); the instructions whose tests
  // make up a class's signature, by bit; the signatures, by class - 1.
  std::vector<uint8_t> HighClassOf;
  std::vector<int32_t> HighTests;
  std::vector<uint64_t> HighSignatures;
  bool MayAcceptHigh(const TInstr& in) const;
  bool AcceptsEveryHigh(const TInstr& in) const;
  int ClassifyHigh(char16_t c);
  // LowTwin's answers by unit - 256 (kTwinUnknown: not worked out yet),
  // and per unit below 256 its tests among HighTests (by bit), whether an
  // instruction that takes no unit from 256 up takes it (bit 63: such a
  // unit has no twin from 256 up) and its key.
  static constexpr int16_t kTwinUnknown = -2;
  static constexpr int32_t kMaxTwinCode = 2048;
  std::function<uint64_t(char16_t)> TwinKey;
  std::vector<int16_t> Twins;
  std::vector<std::pair<uint64_t, uint64_t>> TwinLow;
  int FirstTwins(char16_t c);
  int FindTwin(char16_t c);
  std::vector<int32_t> TablePool;
  std::unordered_map<uint64_t, int32_t> HighTrans;  // units from 256 up
  std::vector<std::pair<uint64_t, int32_t>> InitialIds;  // Initial's answers by (mask, refuse)
  // Scratch of the closures.
  std::vector<uint32_t> Seen;
  uint32_t Stamp = 0;
  std::vector<int32_t> Work;
  std::vector<int32_t> Key;

  bool Accepts(const TInstr& in, char16_t c) const;
  // Follows the closure of pc under mask into Key, in priority order; true
  // when it reached the program's end (a match), unless refuse is set, in
  // which case the end counts as no match and *refused is set.
  bool Close(int32_t pc, uint32_t mask, bool refuse, bool* refused);
  int32_t Intern(bool match, bool refused, bool search = false, bool idle = false);
  int32_t SearchEntryId = -1;
  int32_t StepSlow(int32_t state, char16_t c, uint32_t mask);
  void NextStamp();
};

}  // namespace vtq
