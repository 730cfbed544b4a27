#pragma once
// TProgramRunner: the working state of the matcher's depth-first run of a
// match program that holds backreferences (program_runner.cpp). No visited
// bits can follow such a program (a step depends on the captures made on
// the way as well as on the instruction and the position), so the run is
// the backtracker's search itself over a flat program: its own stack of
// jobs, a log of the capture operations of the path followed (which the
// backreferences read and a match replays into the groups), and a budget
// of steps per start past which the start is run again by the backtracker,
// with its step counting and limits.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "pattern/grow_array.h"
#include "pattern/match_program.h"
#include "pattern/pattern.h"
#include "pattern/unit_scan.h"

namespace vtq {

struct TProgramRunner {
  // Steps one start's run may take before it is given to the backtracker.
  static constexpr int64_t kStepsPerStart = int64_t(1) << 14;
  // The backtracker's counted steps one step of the run may stand for, at
  // most: the runs of a find stay in use while their steps so weighted
  // leave the backtracker's allowance for the find far from reached.
  static constexpr int64_t kStepWeight = 16;

  std::unique_ptr<TMatchProgram> Program;
  // The single-unit tokens that may take a match's first character, where
  // every path takes one before it may end or read a capture (FirstKnown).
  std::vector<const TPatternToken*> FirstTokens;
  bool FirstKnown = false;
  // Whether a match's start is first put to a word boundary that holds
  // between a non-word character (or the subject's edge) and a word
  // character, a single-unit token taking the character after it
  // (BoundaryFirst): the starts are then where a word begins.
  const TPatternToken* LeadingBoundary = nullptr;

  // Over a UTF-16 string, per instruction: the filter of a single-unit
  // token's test (its units below 256 read from the table), and the word
  // class of the units below 256 for a word boundary; made once per search
  // (FiltersMade), as the matcher's filters are.
  std::vector<const TUnitFilter*> Filters;
  std::vector<std::array<bool, 256>> WordTables;
  std::vector<int32_t> WordTableOf;  // per instruction, -1 none
  // Over a byte store, per such instruction: the answer of each byte that
  // is a character of its own below U+0100 (test taken, or word class), 2
  // for every other byte (made with the filters).
  std::vector<std::array<uint8_t, 256>> ByteClasses;
  std::vector<int32_t> ByteClassOf;  // per instruction, -1 none
  bool FiltersMade = false;

  // Per instruction: the index (in the pattern's list) of the group an
  // open, close, skipped unset or backreference names, -1 none; and the
  // groups a moUnset unsets, as bits.
  std::vector<int32_t> SlotOf;
  std::vector<uint64_t> UnsetMasks;
  // The capture operations of the path followed (see RunnerRun).
  TGrowArray<TBoundedMatch::TLogOf<PosKVEdit>> Log;
  TGrowArray<TBoundedMatch::TLogOf<int32_t>> SmallLog;
  TGrowArray<TBoundedMatch::TJobOf<PosKVEdit>> Jobs;
  TGrowArray<TBoundedMatch::TJobOf<int32_t>> SmallJobs;
  // The moAtomic sub-programs being run, innermost last: the index of their
  // barrier job and the instruction.
  struct TAtomicRun {
    int32_t JobIndex;
    int32_t Pc;
  };
  std::vector<TAtomicRun> AtomicRuns;
  // Positions kept as offsets alone (a UTF-16 string store), for CompactFor.
  const void* CompactFor = nullptr;
  bool Compact = false;
  // The steps of the current find's runs; the runs of the runner's life,
  // and those of them that read a byte store's span in place.
  int64_t FindSteps = 0;
  int64_t Runs = 0;
  int64_t ByteRuns = 0;

};

}  // namespace vtq
