// The constant catalogue and capability tables, generated from the data files.
#include "flavors/flavor_capabilities.h"
#include "flavors/flavor_catalogue.h"
#include "flavors/flavor_lookups.h"
#include "flavors/flavor_options.h"

namespace vtq {

#include "flavors/flavor_tables.inc"

bool RegexFlavorHas(int flavor, int kind, int index) {
  if (!IsValidRegexFlavor(flavor) || index < 0) return false;
  switch (kind) {
    case 0: return RegexFlavorAspects0[flavor].Contains(index);
    case 1: return RegexFlavorAspects1[flavor].Contains(index);
    case 2: return RegexFlavorAspects2[flavor].Contains(index);
    case 3: return RegexFlavorAspects3[flavor].Contains(index);
    case 4: return RegexFlavorAspects4[flavor].Contains(index);
    case 5: return RegexFlavorAspects5[flavor].Contains(index);
    case 6: return RegexFlavorAspects6[flavor].Contains(index);
    case 7: return RegexFlavorAspects7[flavor].Contains(index);
    case 8: return RegexFlavorAspects8[flavor].Contains(index);
    default: return false;
  }
}

bool ReplaceFlavorHas(int flavor, int index) {
  return IsValidReplaceFlavor(flavor) && index >= 0 &&
         RegexReplaceFlavorAspects[flavor].Contains(index);
}

}  // namespace vtq
