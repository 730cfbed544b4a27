#pragma once
// The split flavors: how a programming language splits a string at regex
// matches. Each split flavor has a stable identifier (stored in files), a
// display name, the catalogue version it appeared in, and a 64-bit set of
// switches that the splitter copies into its SplitFlags.
#include <cstddef>
#include <cstdint>

namespace vtq {

// One split flavor, ordinals 0 to 18. The values have no names of their own
// beyond their identifiers (RegexSplitFlavorIDs).
enum TRegexSplitFlavor : uint8_t {};

inline constexpr int kRegexSplitFlavorCount = 19;

// Switches of a split flavor; bit n set means switch n is on.
using TSplitFlavorFlags = uint64_t;

extern const char16_t* const RegexSplitFlavorIDs[kRegexSplitFlavorCount];
extern const char* const RegexSplitFlavorIDsUTF8[kRegexSplitFlavorCount];
extern const char16_t* const RegexSplitFlavorNames[kRegexSplitFlavorCount];
extern const uint32_t RegexSplitFlavorVersions[kRegexSplitFlavorCount];
extern const TSplitFlavorFlags RegexSplitFlavorFlags[kRegexSplitFlavorCount];

inline bool IsValidSplitFlavor(int value) { return value >= 0 && value < kRegexSplitFlavorCount; }

// The flags of a split flavor; the empty set for a value outside the table.
TSplitFlavorFlags SplitFlavorFlags(int flavor);

// The switches of a split flavor, by bit number.
enum TSplitFlavorSwitch : unsigned {
  sfNoLimit = 0,
  sfMaxPieces = 1,
  sfMaxSplits = 2,
  sfMaxPiecesDropRest = 3,
  sfZeroUnbounded = 4,
  sfMinusOneUnbounded = 6,
  sfNegativeUnbounded = 7,
  sfNegativeAbsolute = 8,
  sfMinusOneAllowed = 9,
  sfEmptyPieceFirst = 10,
  sfEmptyStrings = 11,
  sfEmptyCallerChooses = 12,
  sfKeepTrailingPiece = 13,  // + limit kind
  sfZeroLengthStops = 17,
  sfZeroLengthAtStart = 18,
  sfZeroLengthSplits = 19,
  sfAllowEmptyAfterMatch = 20,
  sfZeroLengthAtEnd = 21,  // + limit kind
  sfGroups = 25,
  sfLastGroupOnly = 26,
  sfGroupsCallerChooses = 27,
  sfLimitCountsAll = 28,
  sfLimitCountsAllEach = 29,
  sfEmptyGroupFirst = 30,
  sfEmptyGroups = 31,
  sfKeepTrailingEmptyGroups = 32,  // + limit kind
  sfStopAtUnsetGroup = 36,
  sfUnsetGroupFirst = 37,
  sfUnsetGroups = 38,
  sfKeepTrailingUnsetGroups = 39,  // + limit kind
  // Switches beyond the table's, which SplitFlavorFlags adds by language:
  sfEmptySubjectPiece = 44,         // an empty subject without a match is one empty piece
  sfEmptySubjectMatchNoPiece = 45,  // an empty subject that the regex matches gives no piece
};

// True when bit `bit` is set in `flags`; false for bits beyond 63.
inline bool SplitFlagSet(TSplitFlavorFlags flags, unsigned bit) {
  return bit < 64 && ((flags >> bit) & 1u) != 0;
}

}  // namespace vtq
