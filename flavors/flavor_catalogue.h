#pragma once
// The flavor catalogue: the regex, replacement and split flavors the engine
// emulates, with their stable identifiers (stored in every file the program
// writes), display names, catalogue versions, which replacement and split
// flavors may accompany each regex flavor, and the old identifiers that are
// still accepted.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pattern/split_flavors.h"

namespace vtq {

// Regex flavors, ordinals 0 to 170. The order is fixed: capability tables,
// grammar choices and ordinal ranges elsewhere depend on it.
enum TRegexFlavor : uint8_t {
#define VTQ_FLAVOR_VALUES 1
#include "flavors/regex_flavor_values.inc"
#undef VTQ_FLAVOR_VALUES
};

// Replacement-text flavors, ordinals 0 to 43.
enum TRegexReplaceFlavor : uint8_t {
#define VTQ_FLAVOR_VALUES 2
#include "flavors/regex_flavor_values.inc"
#undef VTQ_FLAVOR_VALUES
};

inline constexpr int kRegexFlavorCount = 171;
inline constexpr int kRegexReplaceFlavorCount = 44;

inline bool IsValidRegexFlavor(int value) { return value >= 0 && value < kRegexFlavorCount; }
inline bool IsValidReplaceFlavor(int value) { return value >= 0 && value < kRegexReplaceFlavorCount; }

// Catalogue columns, one element per ordinal. Empty strings where a flavor
// has no generator id.
extern const char16_t* const RegexFlavorNames[kRegexFlavorCount];
extern const char16_t* const RegexFlavorIDs[kRegexFlavorCount];
extern const char* const RegexFlavorIDsUTF8[kRegexFlavorCount];
extern const char16_t* const RegexFlavorMarvisquelIDs[kRegexFlavorCount];
extern const uint32_t RegexFlavorVersions[kRegexFlavorCount];
// Bit n: replacement flavor n may accompany the regex flavor.
extern const uint64_t RegexFlavorReplaceFlavors[kRegexFlavorCount];
// Bit n: split flavor n may accompany the regex flavor (empty: no split).
extern const uint32_t RegexFlavorSplitFlavors[kRegexFlavorCount];

extern const char16_t* const RegexReplaceFlavorNames[kRegexReplaceFlavorCount];
extern const char16_t* const RegexReplaceFlavorIDs[kRegexReplaceFlavorCount];
extern const char* const RegexReplaceFlavorIDsUTF8[kRegexReplaceFlavorCount];
extern const char16_t* const RegexReplaceFlavorMarvisquelIDs[kRegexReplaceFlavorCount];
extern const uint32_t RegexReplaceFlavorVersions[kRegexReplaceFlavorCount];

// An old identifier and the flavor it now means.
struct TLegacyRegexFlavor {
  const char16_t* ID;
  TRegexFlavor Flavor;
};
struct TLegacyRegexReplaceFlavor {
  const char16_t* ID;
  TRegexReplaceFlavor Flavor;
};
struct TLegacyRegexSplitFlavor {
  const char16_t* ID;
  TRegexSplitFlavor Flavor;
};
extern const TLegacyRegexFlavor RegexFlavorLegacyIDs[16];
extern const TLegacyRegexReplaceFlavor RegexReplaceFlavorLegacyIDs[1];
extern const TLegacyRegexSplitFlavor RegexSplitFlavorLegacyIDs[1];

// Guarded readers of the columns: an ordinal outside the table gives an
// empty string, version 0 or the empty set.
std::u16string RegexFlavorName(int flavor);
std::u16string RegexFlavorID(int flavor);
std::u16string RegexReplaceFlavorName(int flavor);
std::u16string RegexReplaceFlavorID(int flavor);
std::u16string RegexSplitFlavorName(int flavor);
std::u16string RegexSplitFlavorID(int flavor);
uint64_t ValidReplaceFlavors(int flavor);
uint32_t ValidSplitFlavors(int flavor);

// Name lists for the user interface: the list is cleared and receives the
// display names in ordinal order, so a position in a full list is the ordinal.
void GetRegexFlavorNames(std::vector<std::u16string>& list);
void GetRegexReplaceFlavorNames(std::vector<std::u16string>& list);
void GetRegexSplitFlavorNames(std::vector<std::u16string>& list);
// Only the replacement (split) flavors that may accompany the regex flavor.
void GetValidReplaceFlavorNames(TRegexFlavor flavor, std::vector<std::u16string>& list);
void GetValidSplitFlavorNames(TRegexFlavor flavor, std::vector<std::u16string>& list);

// Positions in the lists of GetValidReplaceFlavorNames / GetValidSplitFlavorNames.
// A flavor not in the list gives the last position (-1 for an empty list);
// a position past the end gives flavor 0.
int32_t ReplaceFlavorToListIndex(TRegexFlavor flavor, TRegexReplaceFlavor replace);
TRegexReplaceFlavor ListIndexToReplaceFlavor(TRegexFlavor flavor, int32_t index);
int32_t SplitFlavorToListIndex(TRegexFlavor flavor, TRegexSplitFlavor split);
TRegexSplitFlavor ListIndexToSplitFlavor(TRegexFlavor flavor, int32_t index);

// Identifier lookups: exact, case-sensitive; the current identifiers from the
// highest ordinal down, then the old identifiers. An unknown identifier
// raises vtq::Exception with the identifier followed by the kind's text.
TRegexFlavor RegexFlavorFromID(std::u16string_view id);
TRegexReplaceFlavor RegexReplaceFlavorFromID(std::u16string_view id);
TRegexSplitFlavor RegexSplitFlavorFromID(std::u16string_view id);

}  // namespace vtq
