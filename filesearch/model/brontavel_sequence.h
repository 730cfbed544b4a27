#pragma once
// A sequence: several file-search actions that form one run, one after
// another. Each step carries its action, whether it takes part, and where
// its files come from. The undo record of a run keeps a copy of the run's
// sequence; no run of this system executes one.
#include <cstdint>
#include <memory>
#include <vector>

namespace vtq {

class TBrontavelAction;
class TBrontavelFileSelection;

// Where a step's files come from. The model tells only the first two apart
// from the rest (files handed on from the steps before).
enum TSequenceFileSource : uint8_t {
  sfsFileSelector = 0,  // the run's file selection
  sfsOwn = 1,           // the step's own selection
  sfsStep = 2,
  sfsStepMatched = 3,
  sfsStepUnmatched = 4,
  sfsStepTargets = 5,
};

class TBrontavelSequenceStep {
 public:
  TBrontavelSequenceStep();
  ~TBrontavelSequenceStep();
  TBrontavelSequenceStep(const TBrontavelSequenceStep&) = delete;
  TBrontavelSequenceStep& operator=(const TBrontavelSequenceStep&) = delete;

  bool Enabled = true;
  uint8_t FileSource = sfsFileSelector;
  std::unique_ptr<TBrontavelFileSelection> FileSelection;  // used when FileSource is sfsOwn
  std::unique_ptr<TBrontavelAction> Action;

  // Enabled and FileSource copied; the selection only when the step uses its
  // own (a full copy without a lock of its own); the action cloned.
  std::unique_ptr<TBrontavelSequenceStep> Clone() const;
};

class TBrontavelSequence {
 public:
  std::vector<std::unique_ptr<TBrontavelSequenceStep>> Steps;  // in run order

  std::unique_ptr<TBrontavelSequence> Clone() const;
  TBrontavelSequenceStep* GetStep(int32_t Index) const { return Steps[static_cast<size_t>(Index)].get(); }
  int32_t GetStepCount() const { return static_cast<int32_t>(Steps.size()); }
  // Some step takes the run's file selection.
  bool UsesFileSelector() const;
  // Some step takes its files from elsewhere.
  bool UsesOtherFileSources() const;
};

}  // namespace vtq
