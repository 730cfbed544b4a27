#pragma once
// The SSE2 range test the scans share: the lanes of a vector that lie in a
// range [first, first + width], compared unsigned. v - first wraps below
// first, so one saturating subtraction of the width leaves zero exactly in
// the range. Sixteen-bit lanes (UTF-16 units) and eight-bit lanes (the bytes
// of a UTF-8 or single-byte subject).
#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstdint>

namespace vtq {

// All ones in the 16-bit lanes of v inside the range.
inline __m128i UnitLanesInRange(__m128i v, __m128i first, __m128i width) {
  return _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(v, first), width), _mm_setzero_si128());
}

// All ones in the 8-bit lanes of v inside the range.
inline __m128i ByteLanesInRange(__m128i v, __m128i first, __m128i width) {
  return _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(v, first), width), _mm_setzero_si128());
}

// The number of set bits in the low sixteen bits of m (a table: the builds
// target every x86-64, which may lack the popcnt instruction).
inline int Bits16(unsigned m) {
  static constexpr auto kBits = [] {
    struct {
      uint8_t n[256];
    } t{};
    for (int i = 0; i < 256; ++i) t.n[i] = uint8_t((i & 1) + (i >> 1 & 1) + (i >> 2 & 1) + (i >> 3 & 1) +
                                                  (i >> 4 & 1) + (i >> 5 & 1) + (i >> 6 & 1) + (i >> 7 & 1));
    return t;
  }();
  return kBits.n[m & 0xFF] + kBits.n[m >> 8 & 0xFF];
}

// Sixteen bytes of UTF-8 read from a character's start: how many of them,
// from the first, are whole characters of one byte below 128 or of forms of
// two or three bytes that cannot be overlong (a lead C2-DF or E1-EF followed
// by exactly the continuation bytes it takes). A form that runs past the
// sixteen bytes is left out with what follows it (the answer is then 14 or
// 15). 0 when some byte of that part is anything else (C0, C1, E0, F0 and
// up, a continuation byte out of place, a lead without all its continuation
// bytes): the caller then reads byte by byte. conts gets the lanes of the
// continuation bytes in that part: the characters are the other lanes, and
// every one of them from 128 up decodes to a unit from U+0080 up.
inline int Utf8WholeForms(__m128i v, unsigned& conts) {
  const unsigned high = unsigned(_mm_movemask_epi8(v));
  if (high == 0) {
    conts = 0;
    return 16;
  }
  // Signed compares: bytes from 128 up are the negative lanes.
  const __m128i c = _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(char(0xC0))), _mm_set1_epi8(char(0x80)));
  const __m128i lead2 = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(char(0xC1))),
                                      _mm_cmplt_epi8(v, _mm_set1_epi8(char(0xE0))));
  const __m128i lead3 = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(char(0xE0))),
                                      _mm_cmplt_epi8(v, _mm_set1_epi8(char(0xF0))));
  const unsigned cm = unsigned(_mm_movemask_epi8(c));
  const unsigned l2 = unsigned(_mm_movemask_epi8(lead2));
  const unsigned l3 = unsigned(_mm_movemask_epi8(lead3));
  const unsigned past = (l2 & 0x8000u) | (l3 & 0xC000u);
  const int cut = past != 0 ? __builtin_ctz(past) : 16;
  const unsigned part = (1u << cut) - 1;
  // Where the continuation bytes of the leads in that part must be (all of
  // them inside it).
  const unsigned expected = (((l2 | l3) & part) << 1) | ((l3 & part) << 2);
  if ((high & ~(cm | l2 | l3) & part) != 0 || (cm & part) != expected) return 0;
  conts = expected;
  return cut;
}

}  // namespace vtq
#endif
