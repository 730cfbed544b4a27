#pragma once
// Per-flavor capability tables: for every regex flavor one bit set per aspect
// kind 0 to 8, for every replacement flavor one set of kind 9. A flavor has
// aspect {k, i} when bit i of its kind-k row is set. Besides syntax, some
// bits are option rules, line-break masks, name-spelling rules and behaviour
// switches; the lookups and the flavored options read them.
#include <cstddef>
#include <cstdint>

#include "flavors/flavor_catalogue.h"

namespace vtq {

// A constant bit set of N bits (bit n is bit n % 64 of word n / 64). A test
// for an index at or beyond N answers false.
template <size_t N>
struct TFlavorBits {
  static constexpr size_t kWidth = N;
  uint64_t Words[(N + 63) / 64];

  constexpr bool Has(size_t index) const {
    return index < N && ((Words[index / 64] >> (index % 64)) & 1u) != 0;
  }
  // Bits first..last (at most 64 of them) as an integer, bit `first` lowest.
  constexpr uint64_t Field(size_t first, size_t last) const {
    uint64_t v = 0;
    for (size_t i = last + 1; i-- > first;) v = (v << 1) | (Has(i) ? 1u : 0u);
    return v;
  }
};

// Width of each aspect kind's set, kinds 0 to 9.
inline constexpr size_t kAspectKindWidth[10] = {64, 32, 96, 64, 160, 64, 192, 64, 64, 128};

extern const TFlavorBits<64> RegexFlavorAspects0[kRegexFlavorCount];
extern const TFlavorBits<32> RegexFlavorAspects1[kRegexFlavorCount];
extern const TFlavorBits<96> RegexFlavorAspects2[kRegexFlavorCount];
extern const TFlavorBits<64> RegexFlavorAspects3[kRegexFlavorCount];
extern const TFlavorBits<160> RegexFlavorAspects4[kRegexFlavorCount];
extern const TFlavorBits<64> RegexFlavorAspects5[kRegexFlavorCount];
extern const TFlavorBits<192> RegexFlavorAspects6[kRegexFlavorCount];
extern const TFlavorBits<64> RegexFlavorAspects7[kRegexFlavorCount];
extern const TFlavorBits<64> RegexFlavorAspects8[kRegexFlavorCount];
extern const TFlavorBits<128> RegexReplaceFlavorAspects[kRegexReplaceFlavorCount];

// The version the version condition of flavors 41 and 42 compares with.
extern const uint32_t PCRE2VersionNumbers[2];

// Guarded membership: false for a flavor outside the table, a kind other
// than 0 to 8, or an index beyond the kind's width.
bool RegexFlavorHas(int flavor, int kind, int index);
bool ReplaceFlavorHas(int flavor, int index);

}  // namespace vtq
