#pragma once
// TDMCreate: the Create panel's data module. The main window's compare combo
// reads and writes its compare state: one preset to compare the regex with
// (its Compare flag set when one is chosen; empty for none) or all presets
// ticked for comparison. The explanation trees themselves belong to the
// Create panel; until it is there a rebuild only reaches OnRebuildTrees.
#include <QObject>
#include <functional>

#include "data/vanto_flavor.h"

namespace vtq {

class TDMVanto;

class TDMCreate : public QObject {
  Q_OBJECT

 public:
  explicit TDMCreate(TDMVanto& Vanto, QObject* Owner = nullptr);

  TVantoFlavor ComparePreset;
  bool CompareWithAll = false;
  bool HasComparePreset() const { return ComparePreset.Compare; }
  void ClearComparePreset() { ComparePreset = TVantoFlavor(); }

  // The action's preset changed from Previous (or the presets were edited):
  // a compare preset that is gone from the list or is the action's own is
  // dropped, compare-with-all is dropped when fewer than two other presets
  // are ticked; when that changed the compare state and Rebuild is set, the
  // trees are rebuilt, through the panel's timer when Delayed.
  void FlavorChanged(const TVantoFlavor& Previous, bool PresetsEdited, bool Rebuild, bool Delayed);
  // Rebuilds the explanation trees now.
  void UpdateTrees(bool Force);

  // Called with every rebuild of the trees (Delayed: through the timer).
  std::function<void(bool Delayed)> OnRebuildTrees;

 private:
  TDMVanto& vanto_;
};

// The Create panel's data module of the program, made by the program block
// (nullptr before and after).
TDMCreate*& DMCreate();

}  // namespace vtq
