#include "pattern/unit_scan.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "pattern/vector_lanes.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vtq {

namespace {
// Out of every caller's sight (no inlining, no cloning for a known size), so
// that the clear is a call to memset.
VTQ_OUT_OF_SIGHT void ClearFilterBytes(void* p, size_t n) { std::memset(p, 0, n); }
}  // namespace

TUnitFilter::TUnitFilter() noexcept { ClearFilterBytes(Low.data(), sizeof Low); }

TUnitFilter TUnitFilter::Build(const std::function<bool(char16_t)>& accepts, bool highMayMatch) {
  return BuildWith(accepts, highMayMatch);
}

TUnitFilter TUnitFilter::OfUnit(char16_t u) {
  TUnitFilter f;
  f.High = u >= 256;
  if (u < 256) f.Low[u] = true;
  f.FindRanges();
  return f;
}

void TUnitFilter::FindRanges() {
  // Low as 256 bits (bit u % 64 of bits[u / 64]), and its bytes below 128
  // as the nibble table: a compile makes several filters, so this costs a
  // few dozen instructions instead of a walk over every unit.
  uint64_t bits[4] = {0, 0, 0, 0};
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  __m128i nibbles = zero;
  for (int i = 0; i < 16; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Low.data() + 16 * i));
    bits[i / 4] |= uint64_t(~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero))) & 0xFFFFu) << (16 * (i % 4));
    // (Each byte is 0 or 1: shifted by the row, it stays in its byte.)
    if (i < 8) nibbles = _mm_or_si128(nibbles, _mm_sll_epi16(v, _mm_cvtsi32_si128(i)));
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(AsciiNibbles.data()), nibbles);
#else
  AsciiNibbles.fill(0);
  for (int u = 0; u < 256; ++u) {
    if (!Low[size_t(u)]) continue;
    bits[u / 64] |= uint64_t(1) << (u % 64);
    if (u < 128) AsciiNibbles[size_t(u & 15)] = uint8_t(AsciiNibbles[size_t(u & 15)] | (1u << (u >> 4)));
  }
#endif
  // A range starts at a unit whose unit before is out, ends at one whose
  // unit after is out; the first kMaxRanges of them are kept.
  int ranges = 0, ends = 0;
  for (int w = 0; w < 4 && ranges <= kMaxRanges; ++w) {
    const uint64_t before = (bits[w] << 1) | (w > 0 ? bits[w - 1] >> 63 : 0);
    const uint64_t after = (bits[w] >> 1) | (w < 3 ? bits[w + 1] << 63 : 0);
    for (uint64_t s = bits[w] & ~before; s != 0 && ranges <= kMaxRanges; s &= s - 1, ++ranges)
      if (ranges < kMaxRanges) RangeFirst[size_t(ranges)] = char16_t(64 * w + std::countr_zero(s));
    for (uint64_t e = bits[w] & ~after; e != 0 && ends < kMaxRanges; e &= e - 1, ++ends)
      RangeLast[size_t(ends)] = char16_t(64 * w + std::countr_zero(e));
  }
  RangeCount = ranges <= kMaxRanges ? ranges : -1;
  AllHighBytes = bits[2] == ~uint64_t(0) && bits[3] == ~uint64_t(0);
}

namespace {

#if defined(__SSE2__)
// Lanes (two mask bits each) of the eight units at p that are candidates.
inline unsigned VectorMask(const char16_t* p, const TUnitFilter& f) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i hit = _mm_setzero_si128();
  for (int r = 0; r < f.RangeCount; ++r)
    hit = _mm_or_si128(hit, UnitLanesInRange(v, _mm_set1_epi16(short(f.RangeFirst[size_t(r)])),
                                             _mm_set1_epi16(short(f.RangeLast[size_t(r)] - f.RangeFirst[size_t(r)]))));
  if (f.High) {
    const __m128i highByte = _mm_and_si128(v, _mm_set1_epi16(short(0xFF00)));
    hit = _mm_or_si128(hit, _mm_andnot_si128(_mm_cmpeq_epi16(highByte, _mm_setzero_si128()), _mm_set1_epi16(-1)));
  }
  return unsigned(_mm_movemask_epi8(hit));
}

// A byte filter's ranges, each repeated in sixteen lanes.
struct TByteRanges {
  int Count = 0;
  __m128i First[TUnitFilter::kMaxRanges];
  __m128i Width[TUnitFilter::kMaxRanges];

  TByteRanges() = default;
  explicit TByteRanges(const TUnitFilter& f) : Count(f.RangeCount) {
    for (int r = 0; r < Count; ++r) {
      First[r] = _mm_set1_epi8(char(f.RangeFirst[size_t(r)]));
      Width[r] = _mm_set1_epi8(char(f.RangeLast[size_t(r)] - f.RangeFirst[size_t(r)]));
    }
  }

  // Lanes (one mask bit each) of the sixteen bytes at p that are candidates.
  unsigned Mask(const uint8_t* p) const {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hit = _mm_setzero_si128();
    for (int r = 0; r < Count; ++r) hit = _mm_or_si128(hit, ByteLanesInRange(v, First[r], Width[r]));
    return unsigned(_mm_movemask_epi8(hit));
  }
};
#endif

#if defined(__x86_64__)
// All ones in the lanes of the sixteen units at p that are candidates of a
// filter of Ranges ranges (first, width), High: and every unit from 256 up.
template <int Ranges, bool High>
__attribute__((target("avx2"))) inline __m256i Avx2Hits(const char16_t* p, const __m256i* first,
                                                        const __m256i* width) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i zero = _mm256_setzero_si256();
  __m256i hit = zero;
  for (int r = 0; r < Ranges; ++r)
    hit = _mm256_or_si256(hit, _mm256_cmpeq_epi16(_mm256_subs_epu16(_mm256_sub_epi16(v, first[r]), width[r]), zero));
  if (High) {
    // (A high byte that is not zero.)
    const __m256i lowOnly = _mm256_cmpeq_epi16(_mm256_and_si256(v, _mm256_set1_epi16(short(0xFF00))), zero);
    hit = _mm256_or_si256(hit, _mm256_andnot_si256(lowOnly, _mm256_set1_epi16(-1)));
  }
  return hit;
}

// FindUnitCandidate's loop over 32 units at a time (two vectors of sixteen)
// with the ranges kept in registers, where the processor has AVX2: true
// and the index of the first candidate in the blocks that fit before to,
// or false and the start of the units left after them.
template <int Ranges, bool High>
__attribute__((target("avx2"))) bool Avx2UnitCandidate(const char16_t* units, size_t& i, size_t to,
                                                       const TUnitFilter& f) {
  __m256i first[Ranges > 0 ? Ranges : 1], width[Ranges > 0 ? Ranges : 1];
  for (int r = 0; r < Ranges; ++r) {
    first[r] = _mm256_set1_epi16(short(f.RangeFirst[size_t(r)]));
    width[r] = _mm256_set1_epi16(short(f.RangeLast[size_t(r)] - f.RangeFirst[size_t(r)]));
  }
  for (; i + 32 <= to; i += 32) {
    const __m256i a = Avx2Hits<Ranges, High>(units + i, first, width);
    const __m256i b = Avx2Hits<Ranges, High>(units + i + 16, first, width);
    const __m256i any = _mm256_or_si256(a, b);
    if (_mm256_testz_si256(any, any)) continue;
    const unsigned ma = unsigned(_mm256_movemask_epi8(a));
    i += ma != 0 ? size_t(__builtin_ctz(ma)) / 2 : 16 + size_t(__builtin_ctz(unsigned(_mm256_movemask_epi8(b)))) / 2;
    return true;
  }
  return false;
}

template <int Ranges>
bool Avx2UnitCandidateOf(const char16_t* units, size_t& i, size_t to, const TUnitFilter& f) {
  return f.High ? Avx2UnitCandidate<Ranges, true>(units, i, to, f) : Avx2UnitCandidate<Ranges, false>(units, i, to, f);
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// FindUnitPairCandidate's loop over sixteen units at a time, where the
// processor has AVX2: the first's and the last's ranges kept in registers
// (R1 and R2 of them). true and the index of the first candidate in the
// blocks that fit before to, or false and the start of the units left.
template <int R1, int R2>
__attribute__((target("avx2"))) bool Avx2PairCandidate(const char16_t* units, size_t& i, size_t to,
                                                       const TUnitFilter& first, const TUnitFilter& last,
                                                       size_t distance, bool alone) {
  __m256i first1[R1 > 0 ? R1 : 1], width1[R1 > 0 ? R1 : 1], first2[R2 > 0 ? R2 : 1], width2[R2 > 0 ? R2 : 1];
  for (int r = 0; r < R1; ++r) {
    first1[r] = _mm256_set1_epi16(short(first.RangeFirst[size_t(r)]));
    width1[r] = _mm256_set1_epi16(short(first.RangeLast[size_t(r)] - first.RangeFirst[size_t(r)]));
  }
  for (int r = 0; r < R2; ++r) {
    first2[r] = _mm256_set1_epi16(short(last.RangeFirst[size_t(r)]));
    width2[r] = _mm256_set1_epi16(short(last.RangeLast[size_t(r)] - last.RangeFirst[size_t(r)]));
  }
  const __m256i zero = _mm256_setzero_si256();
  const __m256i highByte = _mm256_set1_epi16(short(0xFF00));
  // (All ones where units from 256 up are candidates of each, and where
  // such a first unit is one alone.)
  const __m256i high1 = _mm256_set1_epi16(short(first.High ? -1 : 0));
  const __m256i high2 = _mm256_set1_epi16(short(last.High ? -1 : 0));
  const __m256i highAlone = _mm256_set1_epi16(short(alone ? -1 : 0));
  for (; i + 16 <= to; i += 16) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(units + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(units + i + distance));
    const __m256i aHigh = _mm256_andnot_si256(_mm256_cmpeq_epi16(_mm256_and_si256(a, highByte), zero), high1);
    __m256i hitA = aHigh;
    for (int r = 0; r < R1; ++r)
      hitA = _mm256_or_si256(hitA, _mm256_cmpeq_epi16(_mm256_subs_epu16(_mm256_sub_epi16(a, first1[r]), width1[r]), zero));
    __m256i hitB = _mm256_andnot_si256(_mm256_cmpeq_epi16(_mm256_and_si256(b, highByte), zero), high2);
    for (int r = 0; r < R2; ++r)
      hitB = _mm256_or_si256(hitB, _mm256_cmpeq_epi16(_mm256_subs_epu16(_mm256_sub_epi16(b, first2[r]), width2[r]), zero));
    const __m256i hit = _mm256_and_si256(hitA, _mm256_or_si256(hitB, _mm256_and_si256(aHigh, highAlone)));
    if (_mm256_testz_si256(hit, hit)) continue;
    i += size_t(__builtin_ctz(unsigned(_mm256_movemask_epi8(hit)))) / 2;
    return true;
  }
  return false;
}

template <int R1>
bool Avx2PairCandidateOf(const char16_t* units, size_t& i, size_t to, const TUnitFilter& first,
                         const TUnitFilter& last, size_t distance, bool alone) {
  switch (last.RangeCount) {
    case 0: return Avx2PairCandidate<R1, 0>(units, i, to, first, last, distance, alone);
    case 1: return Avx2PairCandidate<R1, 1>(units, i, to, first, last, distance, alone);
    case 2: return Avx2PairCandidate<R1, 2>(units, i, to, first, last, distance, alone);
    case 3: return Avx2PairCandidate<R1, 3>(units, i, to, first, last, distance, alone);
    default: return Avx2PairCandidate<R1, 4>(units, i, to, first, last, distance, alone);
  }
}

// FindByteCandidate's loop over 64 bytes at a time (two vectors of 32) with
// the ranges kept in registers, where the processor has AVX2: true and the
// index of the first candidate in the blocks that fit before to, or false
// and the start of the bytes left after them.
template <int Ranges>
__attribute__((target("avx2"))) inline __m256i Avx2ByteHits(const uint8_t* p, const __m256i* first,
                                                            const __m256i* width) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i zero = _mm256_setzero_si256();
  __m256i hit = zero;
  for (int r = 0; r < Ranges; ++r)
    hit = _mm256_or_si256(hit, _mm256_cmpeq_epi8(_mm256_subs_epu8(_mm256_sub_epi8(v, first[r]), width[r]), zero));
  return hit;
}

template <int Ranges>
__attribute__((target("avx2"))) bool Avx2ByteCandidate(const uint8_t* bytes, size_t& i, size_t to,
                                                       const TUnitFilter& f) {
  __m256i first[Ranges], width[Ranges];
  for (int r = 0; r < Ranges; ++r) {
    first[r] = _mm256_set1_epi8(char(f.RangeFirst[size_t(r)]));
    width[r] = _mm256_set1_epi8(char(f.RangeLast[size_t(r)] - f.RangeFirst[size_t(r)]));
  }
  for (; i + 64 <= to; i += 64) {
    const __m256i a = Avx2ByteHits<Ranges>(bytes + i, first, width);
    const __m256i b = Avx2ByteHits<Ranges>(bytes + i + 32, first, width);
    const __m256i any = _mm256_or_si256(a, b);
    if (_mm256_testz_si256(any, any)) continue;
    const unsigned ma = unsigned(_mm256_movemask_epi8(a));
    i += ma != 0 ? size_t(__builtin_ctz(ma)) : 32 + size_t(__builtin_ctz(unsigned(_mm256_movemask_epi8(b))));
    return true;
  }
  return false;
}

// FindBytePairCandidate's loop over 32 bytes at a time where the processor
// has AVX2, the first's and the last's ranges kept in registers (R1 and R2
// of them): true and the index of the first candidate in the blocks that
// fit before to, or false and the start of the bytes left. alone: a byte
// from 128 up that first takes is a candidate whatever follows it (its sign
// bit, or'ed into the last's lanes, is what the mask reads).
template <int R1, int R2>
__attribute__((target("avx2"))) bool Avx2BytePairCandidate(const uint8_t* bytes, size_t& i, size_t to,
                                                           const TUnitFilter& first, const TUnitFilter& last,
                                                           size_t distance, bool alone) {
  __m256i first1[R1], width1[R1], first2[R2 > 0 ? R2 : 1], width2[R2 > 0 ? R2 : 1];
  for (int r = 0; r < R1; ++r) {
    first1[r] = _mm256_set1_epi8(char(first.RangeFirst[size_t(r)]));
    width1[r] = _mm256_set1_epi8(char(first.RangeLast[size_t(r)] - first.RangeFirst[size_t(r)]));
  }
  for (int r = 0; r < R2; ++r) {
    first2[r] = _mm256_set1_epi8(char(last.RangeFirst[size_t(r)]));
    width2[r] = _mm256_set1_epi8(char(last.RangeLast[size_t(r)] - last.RangeFirst[size_t(r)]));
  }
  const __m256i aloneBits = _mm256_set1_epi8(char(alone ? 0x80 : 0));
  for (; i + 32 <= to; i += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
    const __m256i hitA = Avx2ByteHits<R1>(bytes + i, first1, width1);
    const __m256i hitB =
        _mm256_or_si256(_mm256_and_si256(a, aloneBits), Avx2ByteHits<R2>(bytes + i + distance, first2, width2));
    const unsigned m = unsigned(_mm256_movemask_epi8(_mm256_and_si256(hitA, hitB)));
    if (m == 0) continue;
    i += size_t(__builtin_ctz(m));
    return true;
  }
  return false;
}

template <int R1>
bool Avx2BytePairCandidateOf(const uint8_t* bytes, size_t& i, size_t to, const TUnitFilter& first,
                             const TUnitFilter& last, size_t distance, bool alone) {
  switch (last.RangeCount) {
    case 0: return Avx2BytePairCandidate<R1, 0>(bytes, i, to, first, last, distance, alone);
    case 1: return Avx2BytePairCandidate<R1, 1>(bytes, i, to, first, last, distance, alone);
    case 2: return Avx2BytePairCandidate<R1, 2>(bytes, i, to, first, last, distance, alone);
    case 3: return Avx2BytePairCandidate<R1, 3>(bytes, i, to, first, last, distance, alone);
    default: return Avx2BytePairCandidate<R1, 4>(bytes, i, to, first, last, distance, alone);
  }
}
#endif

}  // namespace

size_t FindUnitCandidate(const char16_t* units, size_t from, size_t to, const TUnitFilter& f, TUnitScanMode mode) {
  size_t i = from;
#if defined(__x86_64__)
  // (A candidate within the first few units is found before the wide loop
  // would have set up its ranges.)
  if (mode == usmVector && f.RangeCount >= 0 && i + 64 <= to && HasAvx2()) {
    for (const size_t ahead = i + 8; i < ahead; ++i)
      if (f.Candidate(units[i])) return i;
    bool found;
    switch (f.RangeCount) {
      case 0: found = Avx2UnitCandidateOf<0>(units, i, to, f); break;
      case 1: found = Avx2UnitCandidateOf<1>(units, i, to, f); break;
      case 2: found = Avx2UnitCandidateOf<2>(units, i, to, f); break;
      case 3: found = Avx2UnitCandidateOf<3>(units, i, to, f); break;
      default: found = Avx2UnitCandidateOf<4>(units, i, to, f); break;
    }
    if (found) return i;
  }
#endif
#if defined(__SSE2__)
  if (mode != usmPlain && f.RangeCount >= 0) {
    for (; i + 8 <= to; i += 8) {
      const unsigned m = VectorMask(units + i, f);
      if (m != 0) return i + size_t(__builtin_ctz(m)) / 2;
    }
  }
#else
  (void)mode;
#endif
  for (; i < to; ++i)
    if (f.Candidate(units[i])) return i;
  return to;
}

size_t FindUnitPairCandidate(const char16_t* units, size_t from, size_t to, const TUnitFilter& first,
                             const TUnitFilter& last, size_t distance, TUnitScanMode mode, bool highFirstAlone) {
  size_t i = from;
  const bool alone = highFirstAlone && first.High;
#if defined(__x86_64__)
  // (A candidate within the first few units is found before the wide loop
  // would have set up its ranges.)
  if (mode == usmVector && first.RangeCount >= 0 && last.RangeCount >= 0 && i + 64 <= to && HasAvx2()) {
    for (const size_t ahead = i + 8; i < ahead; ++i)
      if (first.Candidate(units[i]) && ((alone && units[i] >= 256) || last.Candidate(units[i + distance]))) return i;
    bool found;
    switch (first.RangeCount) {
      case 0: found = Avx2PairCandidateOf<0>(units, i, to, first, last, distance, alone); break;
      case 1: found = Avx2PairCandidateOf<1>(units, i, to, first, last, distance, alone); break;
      case 2: found = Avx2PairCandidateOf<2>(units, i, to, first, last, distance, alone); break;
      case 3: found = Avx2PairCandidateOf<3>(units, i, to, first, last, distance, alone); break;
      default: found = Avx2PairCandidateOf<4>(units, i, to, first, last, distance, alone); break;
    }
    if (found) return i;
  }
#endif
#if defined(__SSE2__)
  if (mode != usmPlain && first.RangeCount >= 0 && last.RangeCount >= 0) {
    for (; i + 8 <= to; i += 8) {
      const unsigned firstMask = VectorMask(units + i, first);
      unsigned m = firstMask & VectorMask(units + i + distance, last);
      if (alone && firstMask != 0) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        const __m128i low = _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(short(0xFF00))), _mm_setzero_si128());
        m |= firstMask & ~unsigned(_mm_movemask_epi8(low));
      }
      if (m != 0) return i + size_t(__builtin_ctz(m)) / 2;
    }
  }
#else
  (void)mode;
#endif
  for (; i < to; ++i)
    if (first.Candidate(units[i]) && ((alone && units[i] >= 256) || last.Candidate(units[i + distance]))) return i;
  return to;
}

size_t FindByteCandidate(const uint8_t* bytes, size_t from, size_t to, const TUnitFilter& f, TUnitScanMode mode) {
  size_t i = from;
#if defined(__SSE2__)
  // A candidate a few bytes ahead is found before the vector loop would
  // have set up its ranges.
  for (const size_t ahead = std::min(to, from + 8); i < ahead; ++i)
    if (f.Low[bytes[i]]) return i;
#if defined(__x86_64__)
  if (mode == usmVector && f.RangeCount >= 0 && i + 128 <= to && HasAvx2()) {
    bool found;
    switch (f.RangeCount) {
      case 0: return to;
      case 1: found = Avx2ByteCandidate<1>(bytes, i, to, f); break;
      case 2: found = Avx2ByteCandidate<2>(bytes, i, to, f); break;
      case 3: found = Avx2ByteCandidate<3>(bytes, i, to, f); break;
      default: found = Avx2ByteCandidate<4>(bytes, i, to, f); break;
    }
    if (found) return i;
  }
#endif
  if (mode != usmPlain && f.RangeCount >= 0 && i + 16 <= to) {
    const TByteRanges ranges(f);
    for (; i + 16 <= to; i += 16) {
      const unsigned m = ranges.Mask(bytes + i);
      if (m != 0) return i + size_t(__builtin_ctz(m));
    }
  }
#else
  (void)mode;
#endif
  for (; i < to; ++i)
    if (f.Low[bytes[i]]) return i;
  return to;
}

namespace {

#if defined(__x86_64__)
// The lanes (one mask bit each) of the 32 bytes v whose value lies below 128
// and in the set of a nibble table (TUnitFilter::AsciiNibbles repeated in
// both halves): the low nibble picks a row (a byte from 128 up picks none),
// the high nibble its bit (bitOf). hi: the bytes' high nibbles.
__attribute__((target("avx2"))) inline unsigned Avx2AsciiLanes(__m256i v, __m256i hi, __m256i rows, __m256i bitOf) {
  const __m256i row = _mm256_shuffle_epi8(rows, v);
  const __m256i bit = _mm256_shuffle_epi8(bitOf, hi);
  return ~unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(row, bit), _mm256_setzero_si256())));
}

__attribute__((target("avx2"))) inline __m256i Avx2Table(const uint8_t* t) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t)));
}

__attribute__((target("avx2"))) inline __m256i Avx2HighNibbles(__m256i v) {
  return _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F));
}

// Utf8Candidate's loop over 32 bytes at a time, where the processor has
// AVX2 and both filters take every byte from 128 up: the bytes below 128
// are tested through the filters' nibble tables, whole forms are read 32
// bytes at a time (as Utf8WholeForms reads sixteen; where some byte of the
// 32 is read otherwise, the first sixteen go as the sixteen-byte loop takes
// them), and the leads that begin no character the test may take are
// passed over by the lead table's nibble table (StopLeads) before MayTake
// decides the others one by one. true and the index of the candidate, or
// false and where the bytes left (fewer than 32 before to) begin.
template <bool Pair>
__attribute__((target("avx2"))) bool Avx2Utf8Candidate(const uint8_t* bytes, size_t& i, size_t to,
                                                       const TUnitFilter& f, TUtf8Leads& leads,
                                                       const TUnitFilter* second, size_t distance) {
  const __m256i firstRows = Avx2Table(f.AsciiNibbles.data());
  const __m256i secondRows = Pair ? Avx2Table(second->AsciiNibbles.data()) : firstRows;
  // Bit h of a high nibble h below 8; bit h - 12 of a lead's high nibble.
  const __m256i bitOf = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0,  //
                                         1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i leadBitOf = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 8,  //
                                             0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 8);
  const __m256i zero = _mm256_setzero_si256();
  while (i + 32 <= to) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
    const __m256i hi = Avx2HighNibbles(v);
    const unsigned high = unsigned(_mm256_movemask_epi8(v));
    unsigned m = Avx2AsciiLanes(v, hi, firstRows, bitOf) | high;
    if (Pair) {
      const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i + distance));
      m &= Avx2AsciiLanes(w, Avx2HighNibbles(w), secondRows, bitOf) | unsigned(_mm256_movemask_epi8(w));
    }
    unsigned found = m & ~high;
    const unsigned highFound = m & high;
    // (A candidate of one byte before every byte from 128 up needs no look
    // at the forms.)
    if (highFound == 0 || (found != 0 && (found & (0u - found)) < (highFound & (0u - highFound)))) {
      if (found != 0) {
        i += size_t(__builtin_ctz(found));
        return true;
      }
      i += 32;
      continue;
    }
    // Whole forms of two or three bytes that cannot be overlong, as
    // Utf8WholeForms reads them (signed compares: bytes from 128 up are the
    // negative lanes).
    const __m256i c = _mm256_cmpeq_epi8(_mm256_and_si256(v, _mm256_set1_epi8(char(0xC0))), _mm256_set1_epi8(char(0x80)));
    const __m256i lead2 = _mm256_and_si256(_mm256_cmpgt_epi8(v, _mm256_set1_epi8(char(0xC1))),
                                           _mm256_cmpgt_epi8(_mm256_set1_epi8(char(0xE0)), v));
    const __m256i lead3 = _mm256_and_si256(_mm256_cmpgt_epi8(v, _mm256_set1_epi8(char(0xE0))),
                                           _mm256_cmpgt_epi8(_mm256_set1_epi8(char(0xF0)), v));
    const unsigned cm = unsigned(_mm256_movemask_epi8(c));
    const unsigned l2 = unsigned(_mm256_movemask_epi8(lead2));
    const unsigned l3 = unsigned(_mm256_movemask_epi8(lead3));
    const unsigned past = (l2 & 0x80000000u) | (l3 & 0xC0000000u);
    int whole = past != 0 ? __builtin_ctz(past) : 32;
    unsigned part = whole == 32 ? ~0u : (1u << whole) - 1;
    unsigned conts = (((l2 | l3) & part) << 1) | ((l3 & part) << 2);
    if ((high & ~(cm | l2 | l3) & part) != 0 || (cm & part) != conts) {
      whole = Utf8WholeForms(_mm256_castsi256_si128(v), conts);
      if (whole == 0) {
        found = (found | highFound) & 0xFFFFu;
        if (found != 0) {
          i += size_t(__builtin_ctz(found));
          return true;
        }
        i += 16;
        continue;
      }
      part = (1u << whole) - 1;
    }
    // The leads below the first other candidate, in order.
    found &= part;
    const unsigned below = found != 0 ? (found & (0u - found)) - 1 : part;
    unsigned at = highFound & ~conts & below;
    if (at != 0) {
      const __m256i stops = _mm256_shuffle_epi8(Avx2Table(leads.StopLeads), _mm256_and_si256(v, _mm256_set1_epi8(0x0F)));
      at &= ~unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(
          _mm256_and_si256(stops, _mm256_shuffle_epi8(leadBitOf, hi)), zero)));
      for (; at != 0; at &= at - 1) {
        const int j = __builtin_ctz(at);
        if (leads.MayTake(bytes + i + size_t(j))) {
          found |= 1u << j;
          break;
        }
      }
    }
    if (found != 0) {
      i += size_t(__builtin_ctz(found));
      return true;
    }
    i += size_t(whole);
  }
  return false;
}
#endif

// Utf8Candidate for a filter that takes no byte below 128 and every byte
// from 128 up: the candidates are the bytes from 128 up but the leads of
// whole forms (as Utf8WholeForms reads them) that the lead table refuses.
// The first byte from 128 up is found by its high bit alone (sixteen bytes
// at a time but in the plain mode): it follows bytes below 128 only, each a
// character of its own, so it begins a character; a refused form is passed
// over whole.
size_t HighByteCandidate(const uint8_t* bytes, size_t i, size_t to, TUtf8Leads& leads, TUnitScanMode mode) {
  while (i < to) {
#if defined(__SSE2__)
    if (mode != usmPlain) {
      while (i + 16 <= to) {
        const unsigned m = unsigned(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i))));
        if (m != 0) {
          i += size_t(__builtin_ctz(m));
          break;
        }
        i += 16;
      }
    }
#endif
    while (i < to && bytes[i] < 0x80) ++i;
    if (i >= to) return to;
    const uint8_t lead = bytes[i];
    const size_t n = lead >= 0xC2 && lead < 0xE0 ? 2 : lead > 0xE0 && lead < 0xF0 ? 3 : 0;
    if (n == 0 || i + n > to || (bytes[i + 1] & 0xC0) != 0x80 || (n == 3 && (bytes[i + 2] & 0xC0) != 0x80) ||
        leads.MayTake(bytes + i))
      return i;
    i += n;
  }
  return to;
}

// Whether a filter takes no unit below 128.
bool NoAscii(const TUnitFilter& f) {
  uint64_t a = 0, b = 0;
  std::memcpy(&a, f.AsciiNibbles.data(), 8);
  std::memcpy(&b, f.AsciiNibbles.data() + 8, 8);
  return (a | b) == 0;
}

template <bool Pair>
size_t Utf8Candidate(const uint8_t* bytes, size_t from, size_t to, const TUnitFilter& f, TUtf8Leads& leads,
                     const TUnitFilter* second, size_t distance, TUnitScanMode mode) {
  if (!Pair && f.AllHighBytes && NoAscii(f)) return HighByteCandidate(bytes, from, to, leads, mode);
  size_t i = from;
  auto candidate = [&](size_t at) { return f.Low[bytes[at]] && (!Pair || second->Low[bytes[at + distance]]); };
#if defined(__SSE2__)
  // A candidate among the few characters of one byte ahead is found before
  // the vector loop would have set up its ranges.
  for (const size_t ahead = std::min(to, from + 8); i < ahead && bytes[i] < 0x80; ++i)
    if (candidate(i)) return i;
#if defined(__x86_64__)
  if (mode == usmVector && f.AllHighBytes && (!Pair || second->AllHighBytes) && i + 32 <= to && HasAvx2() &&
      Avx2Utf8Candidate<Pair>(bytes, i, to, f, leads, second, distance))
    return i;
#endif
  if (mode != usmPlain && f.RangeCount >= 0 && (!Pair || second->RangeCount >= 0) && i + 16 <= to) {
    const TByteRanges a(f);
    TByteRanges b;
    if (Pair) b = TByteRanges(*second);
    while (i + 16 <= to) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
      unsigned m = a.Mask(bytes + i);
      if (Pair) m &= b.Mask(bytes + i + distance);
      const unsigned high = unsigned(_mm_movemask_epi8(v));
      unsigned found = m & ~high;
      const unsigned highFound = m & high;
      // (A candidate of one byte before every byte from 128 up needs no
      // look at the forms.)
      if (highFound != 0 && (found == 0 || (found & -found) > (highFound & -highFound))) {
        unsigned conts = 0;
        const int whole = Utf8WholeForms(v, conts);
        if (whole == 0) {
          found |= highFound;
        } else {
          // The leads below the first other candidate, in order.
          const unsigned part = (1u << whole) - 1;
          found &= part;
          const unsigned before = found != 0 ? (1u << __builtin_ctz(found)) - 1 : part;
          for (unsigned l = highFound & ~conts & before; l != 0; l &= l - 1) {
            const int j = __builtin_ctz(l);
            if (leads.MayTake(bytes + i + size_t(j))) {
              found |= 1u << j;
              break;
            }
          }
          if (found != 0) return i + size_t(__builtin_ctz(found));
          i += size_t(whole);
          continue;
        }
      }
      if (found != 0) return i + size_t(__builtin_ctz(found));
      i += 16;
    }
  }
#else
  (void)mode;
#endif
  for (; i < to; ++i)
    if (candidate(i)) return i;
  return to;
}

}  // namespace

size_t FindUtf8Candidate(const uint8_t* bytes, size_t from, size_t to, const TUnitFilter& f, TUtf8Leads& leads,
                         const TUnitFilter* second, size_t distance, TUnitScanMode mode) {
  return second != nullptr ? Utf8Candidate<true>(bytes, from, to, f, leads, second, distance, mode)
                           : Utf8Candidate<false>(bytes, from, to, f, leads, nullptr, 0, mode);
}

size_t FindBytePairCandidate(const uint8_t* bytes, size_t from, size_t to, const TUnitFilter& first,
                             const TUnitFilter& last, size_t distance, TUnitScanMode mode, bool highFirstAlone) {
  size_t i = from;
  auto candidate = [&](size_t at) {
    return first.Low[bytes[at]] && ((highFirstAlone && bytes[at] >= 0x80) || last.Low[bytes[at + distance]]);
  };
#if defined(__x86_64__)
  if (mode == usmVector && first.RangeCount >= 0 && last.RangeCount >= 0 && i + 64 <= to && HasAvx2()) {
    // (A candidate within the first few bytes is found before the wide loop
    // would have set up its ranges.)
    for (const size_t ahead = i + 8; i < ahead; ++i)
      if (candidate(i)) return i;
    bool found;
    switch (first.RangeCount) {
      case 0: return to;
      case 1: found = Avx2BytePairCandidateOf<1>(bytes, i, to, first, last, distance, highFirstAlone); break;
      case 2: found = Avx2BytePairCandidateOf<2>(bytes, i, to, first, last, distance, highFirstAlone); break;
      case 3: found = Avx2BytePairCandidateOf<3>(bytes, i, to, first, last, distance, highFirstAlone); break;
      default: found = Avx2BytePairCandidateOf<4>(bytes, i, to, first, last, distance, highFirstAlone); break;
    }
    if (found) return i;
  }
#endif
#if defined(__SSE2__)
  if (mode != usmPlain && first.RangeCount >= 0 && last.RangeCount >= 0 && i + 16 <= to) {
    const TByteRanges a(first), b(last);
    for (; i + 16 <= to; i += 16) {
      unsigned second = b.Mask(bytes + i + distance);
      if (highFirstAlone)
        second |= unsigned(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i))));
      const unsigned m = a.Mask(bytes + i) & second;
      if (m != 0) return i + size_t(__builtin_ctz(m));
    }
  }
#else
  (void)mode;
#endif
  for (; i < to; ++i)
    if (candidate(i)) return i;
  return to;
}

}  // namespace vtq
