#pragma once
// TStartProgram: a pattern's token graph flattened into a small program that
// answers one question only, "can any path of the pattern match from here",
// so that a search can skip the starts from which no match is possible
// without running the backtracker there.
//
// The program over-approximates: it holds every match the backtracker can
// make and perhaps more (lookarounds hold always, atomic groups and
// possessive repetitions give up nothing, an empty iteration never ends a
// repetition), so a start it rules out is one where the backtracker fails
// too. What it cannot follow at all (backreferences, calls, balancing
// groups, token events, links to a token not emitted before the link in an
// enclosing chain) leaves no program.
//
// The matcher runs it depth first with one visited bit per (instruction,
// position) (TVisitedStarts): a state that failed once fails again from any
// later start, so all starts of a search together cost at most one visit of
// each state, where the backtracker may take exponential time per start.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pattern/pattern.h"

namespace vtq {

enum TStartOp : uint8_t {
  soMatch = 0,    // a match ends here
  soJump = 1,     // go on at Out
  soSplit = 2,    // go on at Out or at Out2
  soConsume = 3,  // one repetition of Token, then Out
  soAssert = 4,   // Token's zero-width test, then Out
  soFail = 5,     // no path goes on
};

struct TStartInstr {
  TStartOp Op = soMatch;
  TPatternToken* Token = nullptr;
  int32_t Out = -1;
  int32_t Out2 = -1;
};

class TStartProgram {
 public:
  // Programs grow with the counted repetitions they spell out; a pattern
  // whose program would be larger than this, or whose groups nest deeper
  // than kMaxDepth, gets none.
  static constexpr int32_t kMaxInstructions = 20000;
  static constexpr int32_t kMaxDepth = 256;

  std::vector<TStartInstr> Code;
  int32_t Entry = -1;

  // The program of a pattern, or nullptr when it holds something the
  // program cannot follow.
  static std::unique_ptr<TStartProgram> Build(const TPattern& pattern);
  // The program of the tokens `prefix` (each alone, in order), then what the
  // positive lookahead `look` tests (its sub-chain, or the one token it is),
  // then the match: what the lookahead asks of the subject, seen from the
  // match's start.
  static std::unique_ptr<TStartProgram> BuildThroughLookahead(const std::vector<TPatternToken*>& prefix,
                                                              TPatternToken* look);
  // The program of the tokens `prefix`, then a test of `marker` (at
  // instruction kMarker; it holds as far as the program knows), then the
  // match: where the tokens before a lookbehind leave it.
  static constexpr int32_t kMarker = 1;
  static std::unique_ptr<TStartProgram> BuildToMarker(const std::vector<TPatternToken*>& prefix,
                                                      TPatternToken* marker);

 private:
  bool Failed = false;
  // Where the program from a token on begins, for the tokens emitted in the
  // chains that enclose the one being emitted (a link into a chain, made
  // where a group was dissolved, goes on there), and the entries to restore
  // when a group's body, emitted with a continuation of its own, is done.
  std::unordered_map<const TPatternToken*, int32_t> Emitted;
  std::vector<std::pair<const TPatternToken*, int32_t>> EmittedUndo;
  void NoteEmitted(const TPatternToken* t, int32_t pc);
  void ForgetEmittedSince(size_t undo);
  int32_t Emit(TStartOp op, TPatternToken* token, int32_t out, int32_t out2 = -1);
  // The instructions of a chain (with its alternatives) followed by cont;
  // answers the first one.
  int32_t Chain(TPatternToken* first, int32_t cont, int depth);
  // One token with its repetition, followed by cont.
  int32_t Token(TPatternToken* t, int32_t cont, int depth);
  // What one repetition of t is, followed by cont.
  int32_t Once(TPatternToken* t, int32_t cont, int depth);
};

// The visited bits of one search: one bit per instruction and position in a
// window of positions from Base on. A set bit is a state from which no path
// matches: a run that finds one takes its own bits back. A run that would leave the window begins
// it afresh at its start; one that leaves a fresh window cannot tell.
struct TVisitedStarts {
  // At most this many bits (4 MiB) per matcher.
  static constexpr int64_t kMaxBits = int64_t(32) << 20;

  std::unique_ptr<TStartProgram> Program;
  std::vector<uint64_t> Bits;
  int32_t Base = 0;       // the offset of the window's first position
  int32_t Unit = 1;       // bytes per position
  int32_t Width = 0;      // positions in the window
  int32_t Touched = 0;    // positions from Base on that hold bits to clear
  // Whether the bits are those of the current find (cleared by every find),
  // and the positions the anchors read that were in force when they were set.
  bool Fresh = false;
  int32_t SearchStartAt = -1;
  int32_t PrevMatchEndAt = -1;
  struct TPending {
    int32_t Pc;
    PosKVEdit Pos;
  };
  std::vector<TPending> Stack;
  // The bits set by the run in progress.
  std::vector<int64_t> Journal;

  // Makes the window start at base for subjects with unit-byte positions.
  void Reset(int32_t base, int32_t unit, int32_t positions);
  // Sets the bit of (pc, offset); false when it was set already.
  bool Visit(int32_t pc, int32_t offset) {
    const int64_t slot = int64_t((offset - Base) / Unit);
    if (slot + 1 > Touched) Touched = int32_t(slot + 1);
    const int64_t bit = slot * int64_t(Program->Code.size()) + pc;
    uint64_t& word = Bits[size_t(bit >> 6)];
    const uint64_t mask = uint64_t(1) << (bit & 63);
    if (word & mask) return false;
    word |= mask;
    Journal.push_back(bit);
    return true;
  }
  // Takes back the bits set since the journal was last cleared: those of a
  // run that found a path (or gave up) are not states known to fail.
  void TakeBack() {
    for (const int64_t bit : Journal) Bits[size_t(bit >> 6)] &= ~(uint64_t(1) << (bit & 63));
    Journal.clear();
  }
  bool InWindow(int32_t offset) const { return offset >= Base && (offset - Base) / Unit < Width; }
};

}  // namespace vtq
