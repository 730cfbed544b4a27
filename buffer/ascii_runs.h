#pragma once
// Lengths of runs of ASCII bytes, read sixteen bytes at a time with SSE2
// (eight at a time without): the fast paths of character counting and line
// scanning over UTF-8 and ASCII-based single-byte data.
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vtq {

// The number of bytes below 0x80 at the start of Bytes[0, Count).
inline int32_t AsciiRunLength(const uint8_t* Bytes, int32_t Count) {
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  int32_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= Count; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Bytes + i));
    if (const int high = _mm_movemask_epi8(v)) return i + __builtin_ctz(unsigned(high));
  }
#endif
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
#if defined(__SSE2__)
  // b - 0x0A is at most 3 (unsigned) for the breaks 0x0A to 0x0D.
  const __m128i ten = _mm_set1_epi8(0x0A), three = _mm_set1_epi8(3);
  for (; i + 16 <= Count; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Bytes + i));
    const __m128i d = _mm_sub_epi8(v, ten);
    const __m128i isBreak = _mm_cmpeq_epi8(_mm_min_epu8(d, three), d);
    if (const int stop = _mm_movemask_epi8(v) | _mm_movemask_epi8(isBreak)) return i + __builtin_ctz(unsigned(stop));
  }
#endif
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
