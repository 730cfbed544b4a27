// The constant catalogue and capability tables, generated from the data files.
#include "flavors/flavor_capabilities.h"
#include "flavors/flavor_catalogue.h"
#include "flavors/flavor_lookups.h"
#include "flavors/flavor_options.h"

namespace vtq {

#include "flavors/flavor_tables.inc"

bool ReplaceFlavorHas(int flavor, int index) {
  return IsValidReplaceFlavor(flavor) && index >= 0 &&
         RegexReplaceFlavorAspects[flavor].Contains(index);
}

}  // namespace vtq
