#pragma once
// The catalogue of regex aspects: the set width of each aspect kind and what
// each catalogued index stands for (syntax, an error, or a flavor behaviour).
#include <cstdint>

#include "pattern/regex_purposes.h"

namespace vtq {

// Number of aspect kinds (0 to 9; kind 9 is replacement-text syntax).
inline constexpr int kRegexAspectKinds = 10;

// The width of a kind's aspect set (its highest index plus one); 0 for a kind
// outside 0 to 9.
int RegexAspectSetWidth(int kind);

// What an aspect stands for, in a few English words for diagnostics; nullptr
// for an aspect that the catalogue does not name.
const char* RegexAspectMeaning(TRegexAspect aspect);

}  // namespace vtq
