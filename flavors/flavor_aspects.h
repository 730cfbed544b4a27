#pragma once
// Names for the capability bits that code tests one by one, each with its
// meaning from the aspect catalogue (generated, flavors/flavor_aspects.inc),
// and the test of one named bit for a flavor.
#include "flavors/flavor_capabilities.h"
#include "pattern/regex_purposes.h"

namespace vtq {

#include "flavors/flavor_aspects.inc"

// Whether the flavor has the aspect (guarded as RegexFlavorHas).
inline bool RegexFlavorHas(int flavor, TRegexAspect aspect) {
  return RegexFlavorHas(flavor, aspect.Kind, aspect.Index);
}

// Whether the replacement flavor has the aspect (only kind 9 is theirs).
inline bool ReplaceFlavorHas(int flavor, TRegexAspect aspect) {
  return aspect.Kind == 9 && ReplaceFlavorHas(flavor, aspect.Index);
}

}  // namespace vtq
