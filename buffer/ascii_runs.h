#pragma once
// Lengths of runs of ASCII bytes, read eight bytes at a time: the fast paths
// of character counting and line scanning over UTF-8 and ASCII-based
// single-byte data.
#include <cstdint>
#include <cstring>

namespace vtq {

// The number of bytes below 0x80 at the start of Bytes[0, Count).
inline int32_t AsciiRunLength(const uint8_t* Bytes, int32_t Count) {
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  int32_t i = 0;
  for (; i + 8 <= Count; i += 8) {
    uint64_t w;
    std::memcpy(&w, Bytes + i, 8);
    if (w & kHigh) break;
  }
  while (i < Count && Bytes[i] < 0x80) ++i;
  return i;
}

// The number of bytes below 0x80 other than the line breaks 0x0A to 0x0D at
// the start of Bytes[0, Count).
inline int32_t AsciiRunWithoutBreaks(const uint8_t* Bytes, int32_t Count) {
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  int32_t i = 0;
  for (; i + 8 <= Count; i += 8) {
    uint64_t w;
    std::memcpy(&w, Bytes + i, 8);
    if (w & kHigh) break;
    // Every byte is below 0x80, so adding to each does not carry into the
    // next: the high bit tells b >= 0x0A, and b >= 0x0E.
    const uint64_t atLeast10 = w + 0x7676767676767676ull;
    const uint64_t atLeast14 = w + 0x7272727272727272ull;
    if (atLeast10 & ~atLeast14 & kHigh) break;
  }
  while (i < Count && Bytes[i] < 0x80 && (Bytes[i] < 0x0A || Bytes[i] > 0x0D)) ++i;
  return i;
}

}  // namespace vtq
