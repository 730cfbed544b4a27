#pragma once
// Per-flavor capability tables: for every regex flavor one bit set per aspect
// kind 0 to 8, for every replacement flavor one set of kind 9. A flavor has
// aspect {k, i} when bit i of its kind-k row is set. Besides syntax, some
// bits are option rules, line-break masks, name-spelling rules and behaviour
// switches; the lookups and the flavored options read them.
#include <cstddef>
#include <cstdint>

#include "flavors/flavor_catalogue.h"
#include "pattern/regex_purposes.h"

namespace vtq {

extern const TAspectSet0 RegexFlavorAspects0[kRegexFlavorCount];
extern const TAspectSet1 RegexFlavorAspects1[kRegexFlavorCount];
extern const TAspectSet2 RegexFlavorAspects2[kRegexFlavorCount];
extern const TAspectSet3 RegexFlavorAspects3[kRegexFlavorCount];
extern const TAspectSet4 RegexFlavorAspects4[kRegexFlavorCount];
extern const TAspectSet5 RegexFlavorAspects5[kRegexFlavorCount];
extern const TAspectSet6 RegexFlavorAspects6[kRegexFlavorCount];
extern const TAspectSet7 RegexFlavorAspects7[kRegexFlavorCount];
extern const TAspectSet8 RegexFlavorAspects8[kRegexFlavorCount];
extern const TAspectSet9 RegexReplaceFlavorAspects[kRegexReplaceFlavorCount];

// The version the version condition of flavors 41 and 42 compares with.
extern const uint32_t PCRE2VersionNumbers[2];

// Guarded membership: false for a flavor outside the table, a kind other
// than 0 to 8, or an index beyond the kind's width. (In the header: a
// flavored compile asks it hundreds of times, mostly of a named aspect,
// whose kind then picks its row at compile time and leaves a load and a
// bit test.)
inline bool RegexFlavorHas(int flavor, int kind, int index) {
  if (!IsValidRegexFlavor(flavor)) return false;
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
bool ReplaceFlavorHas(int flavor, int index);

}  // namespace vtq
