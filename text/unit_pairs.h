#pragma once
// Binary search in a constant table of pairs sorted by their UTF-16 unit
// (any struct with a `Unit` field): the encoders of the Indic code pages look
// up the bytes of a unit this way.
#include <cstddef>

namespace vtq {

template <typename Pair, size_t N>
const Pair* FindUnit(const Pair (&pairs)[N], char16_t unit) {
  size_t lo = 0, hi = N;
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (pairs[mid].Unit < unit) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo < N && pairs[lo].Unit == unit ? &pairs[lo] : nullptr;
}

}  // namespace vtq
