#include "app/dm_create.h"

#include "app/dm_vanto.h"

namespace vtq {

TDMCreate::TDMCreate(TDMVanto& Vanto, QObject* Owner) : QObject(Owner), vanto_(Vanto) {
  setObjectName(QStringLiteral("DMCreate"));
}

void TDMCreate::FlavorChanged(const TVantoFlavor& /*Previous*/, bool /*PresetsEdited*/, bool Rebuild, bool Delayed) {
  const TVantoFlavor& current = vanto_.CurrentAction().Flavor;
  const TVantoFlavors& list = VantoFlavors();
  bool changed = false;
  if (HasComparePreset()) {
    // The list's entry is the truth: the presets may have been edited.
    const int32_t index = list.IndexOfCaption(ComparePreset.Caption);
    if (index < 0 || !list[index].Compare || list[index].Equals(current)) {
      ClearComparePreset();
      changed = true;
    } else if (list[index].Differs(ComparePreset)) {
      ComparePreset = list[index];
      changed = true;
    }
  }
  if (CompareWithAll && !list.HasComparisons(current, true)) {
    CompareWithAll = false;
    changed = true;
  }
  if (changed && Rebuild && OnRebuildTrees) OnRebuildTrees(Delayed);
}

void TDMCreate::UpdateTrees(bool /*Force*/) {
  if (OnRebuildTrees) OnRebuildTrees(false);
}

TDMCreate*& DMCreate() {
  static TDMCreate* create = nullptr;
  return create;
}

}  // namespace vtq
