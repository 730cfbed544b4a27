#include "pattern/unit_scan.h"

#include <algorithm>

#include "pattern/vector_lanes.h"

namespace vtq {

TUnitFilter TUnitFilter::Build(const std::function<bool(char16_t)>& accepts, bool highMayMatch) {
  return BuildWith(accepts, highMayMatch);
}

TUnitFilter TUnitFilter::OfUnit(char16_t u) {
  TUnitFilter f;
  f.High = u >= 256;
  if (u < 256) {
    f.Low[u] = true;
    f.RangeCount = 1;
    f.RangeFirst[0] = f.RangeLast[0] = u;
  } else {
    f.RangeCount = 0;
  }
  return f;
}

void TUnitFilter::FindRanges() {
  int ranges = 0;
  for (int u = 0; u < 256; ++u) {
    if (!Low[size_t(u)]) continue;
    if (u > 0 && Low[size_t(u - 1)]) {
      if (ranges <= kMaxRanges) RangeLast[size_t(ranges - 1)] = char16_t(u);
      continue;
    }
    if (++ranges <= kMaxRanges) {
      RangeFirst[size_t(ranges - 1)] = char16_t(u);
      RangeLast[size_t(ranges - 1)] = char16_t(u);
    }
  }
  RangeCount = ranges <= kMaxRanges ? ranges : -1;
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

}  // namespace

size_t FindUnitCandidate(const char16_t* units, size_t from, size_t to, const TUnitFilter& f, TUnitScanMode mode) {
  size_t i = from;
#if defined(__SSE2__)
  if (mode == usmVector && f.RangeCount >= 0) {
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
#if defined(__SSE2__)
  if (mode == usmVector && first.RangeCount >= 0 && last.RangeCount >= 0) {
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
  if (mode == usmVector && f.RangeCount >= 0 && i + 16 <= to) {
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

size_t FindBytePairCandidate(const uint8_t* bytes, size_t from, size_t to, const TUnitFilter& first,
                             const TUnitFilter& last, size_t distance, TUnitScanMode mode) {
  size_t i = from;
#if defined(__SSE2__)
  if (mode == usmVector && first.RangeCount >= 0 && last.RangeCount >= 0 && i + 16 <= to) {
    const TByteRanges a(first), b(last);
    for (; i + 16 <= to; i += 16) {
      const unsigned m = a.Mask(bytes + i) & b.Mask(bytes + i + distance);
      if (m != 0) return i + size_t(__builtin_ctz(m));
    }
  }
#else
  (void)mode;
#endif
  for (; i < to; ++i)
    if (first.Low[bytes[i]] && last.Low[bytes[i + distance]]) return i;
  return to;
}

}  // namespace vtq
