#pragma once
// The SSE2 range test the scans share: the lanes of a vector that lie in a
// range [first, first + width], compared unsigned. v - first wraps below
// first, so one saturating subtraction of the width leaves zero exactly in
// the range. Sixteen-bit lanes (UTF-16 units) and eight-bit lanes (the bytes
// of a UTF-8 or single-byte subject).
#if defined(__SSE2__)
#include <emmintrin.h>

namespace vtq {

// All ones in the 16-bit lanes of v inside the range.
inline __m128i UnitLanesInRange(__m128i v, __m128i first, __m128i width) {
  return _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(v, first), width), _mm_setzero_si128());
}

// All ones in the 8-bit lanes of v inside the range.
inline __m128i ByteLanesInRange(__m128i v, __m128i first, __m128i width) {
  return _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(v, first), width), _mm_setzero_si128());
}

}  // namespace vtq
#endif
