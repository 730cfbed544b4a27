#pragma once
// A named group shared by the patterns of a run (the compiler's
// SharedGroupNames) has no number of its own: one pattern's text may number
// it 1, another's 3. Each pattern keeps the number its own text gives such a
// group as an extra name, the number in decimal digits (no flavor's group
// name starts with a digit), so that references by number (\1, $1) reach it.
#include <cstdint>
#include <string>

#include "pattern/pattern.h"

namespace vtq {

inline std::u16string SharedGroupNumberName(int32_t Number) {
  const std::string digits = std::to_string(Number);
  return std::u16string(digits.begin(), digits.end());
}

// The shared group that the pattern's text numbers Number, or nil.
inline TPatternGroup* SharedGroupByNumber(const TPattern& Pattern, int32_t Number) {
  if (Number < 1 || !Pattern.GroupNames) return nullptr;
  const auto found = Pattern.GroupNames->find(SharedGroupNumberName(Number));
  return found == Pattern.GroupNames->end() ? nullptr : found->second;
}

}  // namespace vtq
