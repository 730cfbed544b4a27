#pragma once
// TMatchProgram: a pattern's token graph flattened into a program that
// finds the very match the backtracker finds, captures included, for the
// patterns whose every step depends on the instruction and the position
// alone: no backreferences, calls, conditions, lookarounds, balancing groups
// or token events, no longest- or shortest-match rule, and no repetition of a
// group whose iteration may be empty where the number of iterations may vary
// (the backtracker's rules for empty iterations look at where the iteration
// began). Atomic groups and possessive repetitions of a group run their
// parts as sub-programs whose first way through is kept (moAtomic).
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
  // As many repetitions of Token as there are (at most its MaxCount, none
  // given back), at least its MinCount; then Out, or Out2 where it took none.
  moConsumeMax = 8,
  // The sub-program from Out2 runs to its moAtomicEnd; its first way there
  // is taken (its captures included) and the run goes on at Out from where
  // it ended; no other way through the sub-program is tried. Where it does
  // not reach its end, no path goes on.
  moAtomic = 9,
  moAtomicEnd = 10,  // the end of a moAtomic's sub-program
  // Token's own group is unset where it took part (a repetition that ran
  // zero times and leaves its group unset then), then Out.
  moUnsetSkipped = 11,
  moNotNext = 12,  // Token's one-unit test fails at the position (or the subject ends there), then Out
  // Token, a lookaround of a fixed run of character tests
  // (LookaroundFixedWidth), holds at the position, then Out.
  moLook = 13,
  // Token, a backreference taken once, matches the text its group holds on
  // the path followed (the groups are kept up to date along the path), then
  // Out. Only in programs built with backreferences (no visited bits may
  // run them: the step depends on the captures as well as the position).
  moBackref = 14,
};

// The one character test of a lookaround whose body is that test taken
// once (read forwards for a lookahead, backwards for a lookbehind), without
// captures, events or alternatives; nullptr for any other token. The
// lookaround holds where the test takes the character next to the position
// in its direction, or, where t is negative, where it does not (or there is
// none). A positive lookbehind may have been folded into the test itself
// (a folded lookahead is not taken).
const TPatternToken* LookaroundUnitTest(const TPatternToken* t);

// The characters a lookaround reads where its body is a fixed run of
// character tests (each token a single-character test or a text, taken a
// fixed number of times, without captures, events, alternatives or
// zero-width tests), at most kMaxLookaroundWidth; 1 for the lookarounds
// LookaroundUnitTest takes; 0 for any other token. Such a body has one way
// through: the lookaround holds where each test takes the next character in
// the body's direction (none beyond the subject's edges).
constexpr int32_t kMaxLookaroundWidth = 16;
int32_t LookaroundFixedWidth(const TPatternToken* t);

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
  // A backreference repeated a fixed number of times up to this becomes as
  // many moBackref instructions (built with backrefs).
  static constexpr int32_t kMaxBackrefCopies = 16;

  std::vector<TMatchInstr> Code;
  int32_t Entry = -1;

  // The program of a pattern, or nullptr when the pattern holds something
  // the program cannot follow exactly. With possessiveTests, a possessive
  // repetition of a single-unit token without a capture becomes the greedy
  // one whose every way out before its maximum is a moNotNext test (it
  // stops only where it cannot take one more, as the possessive one does).
  // With backrefs, a backreference taken once or a fixed number of times
  // (not by recursion level, not read backwards, with a group) becomes
  // moBackref instructions; HasBackrefs tells whether one did. The tests a
  // match's start is put to after it was found are read at the start where
  // a lookaround of a fixed run of character tests is among them, and with
  // startTests where they are word boundaries and anchors alone (\bw.*?s).
  static std::unique_ptr<TMatchProgram> Build(const TPattern& pattern, bool possessiveTests = false,
                                              bool backrefs = false, bool startTests = false);
  bool HasBackrefs = false;

 private:
  bool Failed = false;
  bool Backrefs = false;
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
  int32_t GroupRepeated(TPatternToken* t, int32_t cont, int depth, int32_t& minWidth);
  // Where t goes on after running zero times.
  int32_t Skipped(TPatternToken* t, int32_t cont);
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
  int32_t Shift = 0;    // log2 of Unit, -1 when Unit is no power of two
  int32_t Width = 0;    // positions in the window
  int32_t Touched = 0;  // positions from Base on that hold bits to clear
  int32_t Instructions = 1;  // bits per position
  // The find the bits belong to (every find clears Fresh), and the search
  // state the anchors and the empty-match rule read when they were set.
  bool Fresh = false;
  int32_t SearchStartAt = -1;
  int32_t PrevMatchEndAt = -1;
  bool RejectEmptyAt = false;
  // The window ends where the match is known to end: a path that reaches
  // past it fails (it cannot end there), where otherwise the run would
  // not fit.
  bool SpanOnly = false;
  // Positions of a subject whose cursors differ only in their offset (a
  // UTF-16 string store) are kept as offsets alone: a job then takes 12
  // bytes and a log entry 8 instead of 24 each, and a run over a long
  // subject pushes a job and a log entry or two per character.
  // CompactFor: the subject Compact was worked out for.
  const void* CompactFor = nullptr;
  bool Compact = false;
  template <class TPos>
  struct TJobOf {
    int32_t Pc;
    int32_t LogSize;  // the capture log is cut back to this before the job runs
    TPos Pos;
  };
  // The capture operations of the path being followed, in order: the
  // instruction (an open, close or unset) and where it was made.
  template <class TPos>
  struct TLogOf {
    int32_t Pc;
    TPos Pos;
  };
  // (Mappings that grow without copying.)
  TGrowArray<TJobOf<PosKVEdit>> Jobs;
  TGrowArray<TLogOf<PosKVEdit>> Log;
  TGrowArray<TJobOf<int32_t>> SmallJobs;
  TGrowArray<TLogOf<int32_t>> SmallLog;
  // The sub-programs of moAtomic instructions being run, innermost last:
  // where their jobs begin (a job of pc kBarrier, popped when the
  // sub-program found no way to its end), the bits set since they began
  // (Touched from Mark on) and the instruction.
  static constexpr int32_t kBarrier = -1;
  struct TAtomicRun {
    int32_t JobIndex;
    int32_t Mark;
    int32_t Pc;
  };
  std::vector<TAtomicRun> AtomicRuns;
  // The bits set inside sub-programs on the way being followed. One that
  // found its way leaves visited states that lead to its end, which a later
  // run of the same sub-program (from another position) must take again:
  // their bits are cleared. The bits of states whose every way failed stay
  // (they fail anywhere): a job pushed inside a sub-program notes where the
  // list stood (AtomicMarks), and once it is popped, the states visited
  // since it was pushed have failed and leave the list.
  std::vector<uint64_t> AtomicBits;
  struct TAtomicMark {
    int32_t JobIndex;
    int32_t Mark;
  };
  std::vector<TAtomicMark> AtomicMarks;

  // Makes the window start at base; false when the positions from there on
  // do not fit the bits.
  bool Reset(int32_t base, int32_t unit, int64_t positions);
  // The slot of an offset in the window; at least Width outside it.
  uint32_t Slot(int32_t offset) const {
    const uint32_t d = uint32_t(offset - Base);
    if (offset < Base) return uint32_t(Width);
    return Shift >= 0 ? d >> Shift : d / uint32_t(Unit);
  }
  bool InWindow(int32_t offset) const { return Slot(offset) < uint32_t(Width); }
  // Sets the bit of (pc, slot); false when it was set already.
  bool Visit(int32_t pc, uint32_t slot) {
    if (int32_t(slot) >= Touched) Touched = int32_t(slot) + 1;
    const uint64_t bit = uint64_t(slot) * uint64_t(Instructions) + uint64_t(pc);
    uint64_t& word = Bits[size_t(bit >> 6)];
    const uint64_t mask = uint64_t(1) << (bit & 63);
    if (word & mask) return false;
    word |= mask;
    if (!AtomicRuns.empty()) AtomicBits.push_back(bit);
    return true;
  }
  // Clears the bits set inside sub-programs from mark on.
  void ClearAtomicBits(int32_t mark) {
    for (size_t i = size_t(mark); i < AtomicBits.size(); ++i)
      Bits[size_t(AtomicBits[i] >> 6)] &= ~(uint64_t(1) << (AtomicBits[i] & 63));
    AtomicBits.resize(size_t(mark));
  }
};

}  // namespace vtq
