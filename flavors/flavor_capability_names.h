#pragma once
// The test of one named capability bit for a flavor. The names themselves,
// each with its meaning from the aspect catalogue, live in regex/ (which is
// built first and reads them too).
#include "flavors/flavor_capabilities.h"
#include "regex/regex_feature_names.h"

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

// The bits of a POSIX class syntax's group of seven flavor bits (the groups
// start at faPosixBracketCodePage, faPosixPropertyCodePage and
// faPosixIsCodePage), by offset from the group's first bit.
enum TPosixGroupBit : uint8_t {
  pgbCodePage = 0,       // the class covers the active code page
  pgbUnicode = 1,        // the class covers Unicode
  pgbCntrlIso = 2,       // [:cntrl:] also covers the ISO 8859 controls 0x80 to 0x9F
  pgbPunctSymbols = 3,   // [:punct:] also covers symbols
  pgbPrintTab = 4,       // [:print:] also covers tab
  pgbPrintNextLine = 5,  // [:print:] also covers next line
  pgbPrintBreaks = 6,    // [:print:] also covers the line breaks
};

// One bit of the POSIX group that starts at First.
constexpr TRegexAspect PosixGroupBit(TRegexAspect First, TPosixGroupBit Bit) {
  return {First.Kind, static_cast<uint8_t>(First.Index + Bit)};
}

}  // namespace vtq
