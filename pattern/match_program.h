#pragma once
// TMatchProgram: a pattern's token graph flattened into a program that
// finds the very match the backtracker finds, captures included, for the
// patterns whose every step depends on the instruction and the position
// alone: no backreferences, calls, conditions, lookarounds, atomic groups,
// possessive repetitions, balancing groups or token events, no longest- or
// shortest-match rule, and no repetition of a group whose iteration may be
// empty where the number of iterations may vary (the backtracker's rules for
// empty iterations look at where the iteration began).
//
// Its splits keep the backtracker's order (greedy: one more repetition
// first; lazy: one fewer), and its capture instructions are the backtracker's
// capture operations in the order the backtracker makes them, so that a
// depth-first run with one visited bit per (instruction, position)
// (bounded_match.cpp) meets the same first match: a state explored once and
// failed fails again, whatever path reaches it.
#include <cstdint>
#include <memory>
#include <vector>

#include "pattern/grow_array.h"
#include "pattern/pattern.h"

namespace vtq {

enum TMatchOp : uint8_t {
  moMatch = 0,    // a match ends here
  moSplit = 1,    // go on at Out; once that failed, at Out2
  moConsume = 2,  // one repetition of Token, then Out
  moAssert = 3,   // Token's zero-width test, then Out
  moOpen = 4,     // Token's capture group opens here, then Out
  moClose = 5,    // Token's capture group closes here, then Out
  moUnset = 6,    // the groups inside Token's sub-chain that took part are unset, then Out
  moFail = 7,     // no path goes on
  moNotNext = 8,  // Token's one-unit test fails at the position (or the subject ends there), then Out
};

struct TMatchInstr {
  TMatchOp Op = moMatch;
  TPatternToken* Token = nullptr;
  int32_t Out = -1;
  int32_t Out2 = -1;
};

class TMatchProgram {
 public:
  // Counted repetitions are spelt out: a pattern whose program would be
  // larger than this, or whose groups nest deeper than kMaxDepth, gets none.
  static constexpr int32_t kMaxInstructions = 20000;
  static constexpr int32_t kMaxDepth = 256;

  std::vector<TMatchInstr> Code;
  int32_t Entry = -1;

  // The program of a pattern, or nullptr when the pattern holds something
  // the program cannot follow exactly. With possessiveTests, a possessive
  // repetition of a single-unit token without a capture becomes the greedy
  // one whose every way out before its maximum is a moNotNext test (it
  // stops only where it cannot take one more, as the possessive one does).
  static std::unique_ptr<TMatchProgram> Build(const TPattern& pattern, bool possessiveTests = false);

 private:
  bool Failed = false;
  bool ResetInner = false;
  bool PossessiveTests = false;
  int32_t Emit(TMatchOp op, TPatternToken* token, int32_t out, int32_t out2 = -1);
  // The instructions of a chain (with its alternatives) followed by cont;
  // answers the first one. minWidth: the fewest characters any path takes.
  int32_t Chain(TPatternToken* first, int32_t cont, int depth, int32_t& minWidth);
  int32_t Token(TPatternToken* t, int32_t cont, int depth, int32_t& minWidth);
  int32_t Repeated(TPatternToken* t, int32_t cont, int32_t& minWidth);
  int32_t Possessive(TPatternToken* t, int32_t cont, int32_t& minWidth);
  int32_t Group(TPatternToken* t, int32_t cont, int depth, int32_t& minWidth);
};

// The visited bits and working lists of the matching runs of one search
// (bounded_match.cpp): one bit per instruction and position from Base on.
struct TBoundedMatch {
  // At most this many bits (4 MiB) per matcher.
  static constexpr int64_t kMaxBits = int64_t(32) << 20;

  std::unique_ptr<TMatchProgram> Program;
  std::vector<uint64_t> Bits;
  int32_t Base = 0;     // the offset of the window's first position
  int32_t Unit = 1;     // bytes per position
  int32_t Width = 0;    // positions in the window
  int32_t Touched = 0;  // positions from Base on that hold bits to clear
  // The find the bits belong to (every find clears Fresh), and the search
  // state the anchors and the empty-match rule read when they were set.
  bool Fresh = false;
  int32_t SearchStartAt = -1;
  int32_t PrevMatchEndAt = -1;
  bool RejectEmptyAt = false;
  struct TJob {
    int32_t Pc;
    int32_t LogSize;  // the capture log is cut back to this before the job runs
    PosKVEdit Pos;
  };
  // (Mappings that grow without copying: a run over a long subject may push
  // a job and a capture or two per character.)
  TGrowArray<TJob> Jobs;
  // The capture operations of the path being followed, in order.
  struct TLogEntry {
    TMatchOp Op;
    TPatternToken* Token;
    PosKVEdit Pos;
  };
  TGrowArray<TLogEntry> Log;

  // Makes the window start at base; false when the positions from there on
  // do not fit the bits.
  bool Reset(int32_t base, int32_t unit, int64_t positions);
  bool InWindow(int32_t offset) const { return offset >= Base && (offset - Base) / Unit < Width; }
  // Sets the bit of (pc, offset); false when it was set already.
  bool Visit(int32_t pc, int32_t offset) {
    const int64_t slot = int64_t((offset - Base) / Unit);
    if (slot + 1 > Touched) Touched = int32_t(slot + 1);
    const int64_t bit = slot * int64_t(Program->Code.size()) + pc;
    uint64_t& word = Bits[size_t(bit >> 6)];
    const uint64_t mask = uint64_t(1) << (bit & 63);
    if (word & mask) return false;
    word |= mask;
    return true;
  }
};

}  // namespace vtq
