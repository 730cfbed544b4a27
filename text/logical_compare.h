#pragma once
// The logical order of display names (preset captions and the like): text
// compared without regard to case, with runs of digits compared by their
// numeric value, so "Perl 5.8" sorts before "Perl 5.10".
#include <cstdint>
#include <string_view>

namespace vtq {

// Negative, zero or positive as A sorts before, with or after B:
// - a run of ASCII digits 0-9 in both texts at the same place compares by
//   its value, leading zeros ignored; equal values put the shorter run first;
// - a run of digits sorts before any other character;
// - every other character compares by its UTF-16 code unit after lower-casing
//   through the Unicode lower-case table;
// - a text that ends first sorts first;
// - texts equal under these rules compare by plain code units, so the order
//   is total: only identical texts compare equal.
int32_t CompareLogical(std::u16string_view A, std::u16string_view B);

}  // namespace vtq
