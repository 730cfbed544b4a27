#pragma once
// The test of one named capability bit for a flavor. The names themselves,
// each with its meaning from the aspect catalogue, live in regex/ (which is
// built first and reads them too).
#include "flavors/flavor_capabilities.h"
#include "regex/regex_aspect_names.h"

namespace vtq {

// Whether the flavor has the aspect (guarded as RegexFlavorHas).
inline bool RegexFlavorHas(int flavor, TRegexAspect aspect) {
  return RegexFlavorHas(flavor, aspect.Kind, aspect.Index);
}

// Whether the replacement flavor has the aspect (only kind 9 is theirs).
inline bool ReplaceFlavorHas(int flavor, TRegexAspect aspect) {
  return aspect.Kind == rakReplacement && ReplaceFlavorHas(flavor, aspect.Index);
}

// Whether the flavor has any aspect of the set (guarded as RegexFlavorHas).
template <uint8_t K, unsigned W>
bool RegexFlavorHasAny(int flavor, const TAspectSetOf<K, W>& set) {
  for (unsigned i = 0; i < W; ++i)
    if (set.Contains(int(i)) && RegexFlavorHas(flavor, K, int(i))) return true;
  return false;
}

// Whether the replacement flavor has any aspect of the set.
inline bool ReplaceFlavorHasAny(int flavor, const TAspectSet9& set) {
  for (unsigned i = 0; i < TAspectSet9::kWidth; ++i)
    if (set.Contains(int(i)) && ReplaceFlavorHas(flavor, int(i))) return true;
  return false;
}

}  // namespace vtq
