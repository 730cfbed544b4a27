#pragma once
// TStartDfa: a pattern's start program run from every start of a search at
// once, as an automaton over UTF-16 units whose states are built on demand
// and kept in a table of bounded size.
//
// A state is the ordered list of the starts still alive: for each start (a
// "group", earliest first) the set of instructions waiting to consume a
// unit. An instruction reached by an earlier start is dropped from every
// later one, since whatever follows it follows from the earlier start too;
// so a state holds at most as many groups as the program has instructions.
// The scanner keeps the offset where each group began beside the state
// (each transition says which old group every new one comes from), and
// stops as soon as some group reaches the program's end: the first group's
// start is then the earliest start from which a path may match, and every
// start before it is one from which none can. Like the start program it
// over-approximates the backtracker's matches, so that skipping the starts
// it rules out never changes a result.
//
// Zero-width tests are read at the position a closure is taken at: a state
// names the tests its next closure may read, the scanner evaluates them and
// passes their outcomes as a mask, and transitions are keyed by unit, mask
// and whether a new start is still allowed.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "pattern/start_program.h"

namespace vtq {

class TStartDfa {
 public:
  // More distinct zero-width tests than this, or a text longer than
  // kMaxTextUnits, and the pattern gets no automaton.
  static constexpr int kMaxAsserts = 16;
  static constexpr int32_t kMaxTextUnits = 4096;
  // A transition that would make more live starts than this fails
  // (kTooMany): the scanner then gives up for the search.
  static constexpr int32_t kMaxGroups = 64;
  // The table's default cap (bytes): a full table is cleared and rebuilt.
  static constexpr int64_t kDefaultMemoryCap = int64_t(4) << 20;

  // Where the groups of a transition's target come from.
  static constexpr int32_t kMapSame = -1;       // group j is old group j (fewer may remain)
  static constexpr int32_t kMapSameFresh = -2;  // the same, then a new start as the last group
  static constexpr int32_t kMapFreshOnly = -3;  // the new start alone
  // Markers of a state's item list: the end of a group, and of a group that
  // reached the program's end.
  static constexpr int32_t kGroupEnd = -1;
  static constexpr int32_t kGroupMatched = -2;
  // What Step answers in Next when it cannot go on.
  static constexpr int32_t kCacheFull = -2;
  static constexpr int32_t kTooMany = -3;

  struct TTrans {
    int32_t Next = -1;  // -1: not computed yet
    int32_t Map = kMapSame;  // a kMap constant, or the offset of the list in Maps
  };

  struct TState {
    std::vector<int32_t> Items;  // instructions per group, each group ended by a marker
    int32_t Groups = 0;
    int32_t MatchGroup = -1;  // the first group that reached the program's end
    uint32_t Needs = 0;       // the zero-width tests (bits) the next closure may read
    // Tables of 256 transitions (units below 256) by key (mask, new start allowed).
    std::vector<std::pair<uint32_t, int32_t>> Tables;
  };

  // The automaton of a program, or nullptr when it holds a token it cannot
  // read one unit at a time.
  static std::unique_ptr<TStartDfa> Build(const TStartProgram& program, int64_t memoryCap = kDefaultMemoryCap);

  // The zero-width tokens, by bit of a mask.
  const std::vector<TPatternToken*>& AssertTokens() const { return Asserts; }
  // The tests the closure of a new start may read.
  uint32_t EntryNeeds() const { return EntryNeedMask; }
  // Whether a new start may match without consuming a unit.
  bool EntryMayBeEmpty() const { return EntryEmpty; }
  // Whether a new start may consume c first (under any outcome of the tests).
  bool EntryMayConsume(char16_t c) const;
  // Whether it may consume some unit from U+0100 up; true when unsure.
  bool EntryMayConsumeHigh() const;

  const TState& State(int32_t id) const { return States[size_t(id)]; }
  // The state of a new start alone at a position whose tests give mask; -1
  // when the table is full (Clear, then ask again).
  int32_t Initial(uint32_t mask);
  // The transition of state on unit c to a position whose tests give mask.
  TTrans Step(int32_t state, char16_t c, uint32_t mask, bool fresh) {
    const uint32_t key = (mask << 1) | (fresh ? 1u : 0u);
    if (c < 256) {
      const TState& s = States[size_t(state)];
      for (const auto& t : s.Tables) {
        if (t.first == key) {
          const TTrans tr = TablePool[size_t(t.second) + c];
          if (tr.Next >= 0) return tr;
          break;
        }
      }
    }
    return StepSlow(state, c, mask, fresh);
  }
  // The group each group of a transition's target comes from (-1: a new
  // start), for a Map that is an offset: Maps[map] groups follow it.
  const int16_t* MapList(int32_t map) const { return Maps.data() + map; }

  // Drops every state; ids given before mean nothing afterwards. The state
  // whose items are kept is interned again first: its new id is returned.
  int32_t Clear(int32_t keep);
  int64_t Clears() const { return ClearCount; }
  int64_t MemoryCapBytes() const { return MemoryCap; }

 private:
  // dfa_entry.h: what both automata work out before their first state.
  template <auto, auto, auto, typename D>
  friend void SetClosureNeeds(D&, int32_t);
  template <auto, auto, auto, auto, auto, typename D>
  friend void SetEntryReach(D&, int32_t);
  struct TInstr {
    TStartOp Op = soMatch;
    TPatternToken* Token = nullptr;
    int32_t TextIndex = -1;  // the unit of a text this instruction tests; -1: a single-unit token
    int32_t Out = -1, Out2 = -1;
    int32_t Assert = -1;  // the bit of a zero-width test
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
  std::vector<uint32_t> ReachNeeds;  // per instruction: the tests its closure may read
  uint32_t EntryNeedMask = 0;
  bool EntryEmpty = false;
  std::vector<int32_t> EntryConsumers;  // consuming instructions a new start may reach
  int64_t MemoryCap = kDefaultMemoryCap;
  int64_t Memory = 0;
  int64_t ClearCount = 0;

  std::vector<TState> States;
  std::unordered_map<std::vector<int32_t>, int32_t, THash> Index;
  std::vector<TTrans> TablePool;
  std::unordered_map<uint64_t, TTrans> HighTrans;  // units from 256 up, and keys without a table
  std::vector<int16_t> Maps;
  std::vector<std::pair<uint32_t, int32_t>> InitialIds;  // Initial's answers by mask
  // Scratch of the closures.
  std::vector<uint32_t> Seen;
  uint32_t Stamp = 0;
  std::vector<int32_t> Work;
  std::vector<int32_t> Items;
  std::vector<int16_t> Origin;
  std::vector<int32_t> Pre;

  bool Accepts(const TInstr& in, char16_t c) const;
  // Adds the closure of the instructions in Pre[from, to) as one group to
  // Items (nothing when it is empty); true when a group was added.
  bool CloseGroup(size_t from, size_t to, uint32_t mask);
  int32_t Intern();
  TTrans StepSlow(int32_t state, char16_t c, uint32_t mask, bool fresh);
  void NextStamp();
};

}  // namespace vtq
