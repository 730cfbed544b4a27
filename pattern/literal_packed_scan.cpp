// The packed literal search's loops (literal_scan.h, TPackedLiterals): the
// low bytes of sixteen or thirty-two places, looked up by nibble in each
// distance's two tables with byte shuffles and the results ANDed.
#include "pattern/literal_scan.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VTQ_PACKED_VECTORS 1
#endif

namespace vtq {

namespace {

// Asked apart from the scan level because the sixteen-place loop shuffles bytes, an SSSE3
// instruction that a processor with SSE2 alone lacks. The answer is kept in a static, so the
// processor is queried once.
bool HasSsse3() {
#ifdef VTQ_PACKED_VECTORS
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
#else
  return false;
#endif
}

}  // namespace

// Whether a vector loop can run at this level. A request for lslAvx2 holds only where the
// processor's best level is lslAvx2, and lslSse2 here also needs SSSE3. On false, Run falls back
// to Plain.
bool PackedScanRuns(TLiteralScanLevel level) {
  if (level == lslAuto) level = BestLiteralScanLevel();
  if (level == lslAvx2) return BestLiteralScanLevel() == lslAvx2;
  return level == lslSse2 && HasSsse3();
}

// Lets bucket take the byte low at distance k. Bucket 2 with low 0x6A sets bit 4 in Lo[k][10] and
// Hi[k][6], and again at 26 and 22, since the AVX2 shuffle looks up inside each 16-byte lane. The
// nibbles are looked up separately, so a bucket given 0x41 and 0x52 also passes 0x42 and 0x51: a
// hit is a candidate to confirm. The bucket must be below 8, or its bit is lost in the byte.
void TPackedLiterals::Accept(size_t bucket, size_t k, uint8_t low) {
  const uint8_t bit = uint8_t(1u << bucket);
  for (size_t lane = 0; lane < 32; lane += 16) {
    Lo[k][lane + (low & 15)] |= bit;
    Hi[k][lane + (low >> 4)] |= bit;
  }
}

// Makes distance k put no condition on bucket: its bit is set in every entry, so the AND over the
// distances leaves it to the others.
void TPackedLiterals::AcceptAll(size_t bucket, size_t k) {
  const uint8_t bit = uint8_t(1u << bucket);
  for (size_t j = 0; j < 32; ++j) {
    Lo[k][j] |= bit;
    Hi[k][j] |= bit;
  }
}

#ifdef VTQ_PACKED_VECTORS
struct TPackedScans {
  // Sixteen places' low bytes, from units or bytes at p.
  __attribute__((target("ssse3"))) static __m128i Low16(const char16_t* p) {
    // Clears each unit's high byte before the pack, which saturates: unmasked, 0x0141 would become
    // 0xFF instead of 0x41. The high byte plays no part in the lookup.
    const __m128i mask = _mm_set1_epi16(0xFF);
    const __m128i a = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), mask);
    const __m128i b = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)), mask);
    return _mm_packus_epi16(a, b);
  }
  __attribute__((target("ssse3"))) static __m128i Low16(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  // Thirty-two places' low bytes; units come out lane by lane (places 0-7,
  // 16-23, 8-15, 24-31), put back in order by the caller.
  __attribute__((target("avx2"))) static __m256i Low32(const char16_t* p) {
    const __m256i mask = _mm256_set1_epi16(0xFF);
    const __m256i a = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), mask);
    const __m256i b = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 16)), mask);
    return _mm256_packus_epi16(a, b);
  }
  __attribute__((target("avx2"))) static __m256i Low32(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }

  // Leads: also a place whose last byte read (at Width() - 1) may begin an
  // overlong UTF-8 form (C0, C1, E0), found in the same pass.
  template <size_t W, bool Leads, class TUnit>
  __attribute__((target("ssse3"))) static size_t Ssse3(const TPackedLiterals& t, const TUnit* u, size_t from,
                                                       size_t last, uint8_t& buckets) {
    const __m128i nibble = _mm_set1_epi8(0x0F);
    __m128i lo[W], hi[W];
    for (size_t k = 0; k < W; ++k) {
      lo[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.Lo[k].data()));
      hi[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.Hi[k].data()));
    }
    size_t i = from;
    // A block runs only when all sixteen places are at most last: from 10 with last 40 takes 10-25
    // here and leaves 26-40 to Plain. The loads reach u[last + W - 1], which the caller must keep
    // readable.
    for (; i + 16 <= last + 1; i += 16) {
      __m128i r = _mm_set1_epi8(-1);
      for (size_t k = 0; k < W; ++k) {
        const __m128i x = Low16(u + i + k);
        const __m128i l = _mm_shuffle_epi8(lo[k], _mm_and_si128(x, nibble));
        // The shift works on 16-bit lanes and pulls in bits of the neighbouring byte. The mask
        // removes them; an index with its top bit set would also make the shuffle give 0.
        const __m128i h = _mm_shuffle_epi8(hi[k], _mm_and_si128(_mm_srli_epi16(x, 4), nibble));
        r = _mm_and_si128(r, _mm_and_si128(l, h));
      }
      // A set bit marks a place where no bucket survived every distance.
      unsigned none = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(r, _mm_setzero_si128())));
      if constexpr (Leads) {
        const __m128i x = Low16(u + i + W - 1);
        const __m128i lead = _mm_or_si128(_mm_cmpeq_epi8(_mm_and_si128(x, _mm_set1_epi8(char(0xFE))), _mm_set1_epi8(char(0xC0))),
                                          _mm_cmpeq_epi8(x, _mm_set1_epi8(char(0xE0))));
        // Clearing the bit reports the place even if no bucket survived, so buckets may come back
        // 0 there.
        none &= ~unsigned(_mm_movemask_epi8(lead));
      }
      if (none != 0xFFFF) {
        alignas(16) uint8_t out[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(out), r);
        // The lowest clear bit is the first place: none 0xFFF7 gives p = 3. The test above keeps
        // the argument nonzero, as the builtin requires.
        const unsigned p = unsigned(__builtin_ctz(~none & 0xFFFF));
        buckets = out[p];
        return i + p;
      }
    }
    return t.Plain<Leads>(u, i, last, buckets);
  }

  template <size_t W, bool Leads, class TUnit>
  __attribute__((target("avx2"))) static size_t Avx2(const TPackedLiterals& t, const TUnit* u, size_t from,
                                                     size_t last, uint8_t& buckets) {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    __m256i lo[W], hi[W];
    for (size_t k = 0; k < W; ++k) {
      lo[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t.Lo[k].data()));
      hi[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t.Hi[k].data()));
    }
    size_t i = from;
    for (; i + 32 <= last + 1; i += 32) {
      __m256i r = _mm256_set1_epi8(-1);
      for (size_t k = 0; k < W; ++k) {
        const __m256i x = Low32(u + i + k);
        const __m256i l = _mm256_shuffle_epi8(lo[k], _mm256_and_si256(x, nibble));
        const __m256i h = _mm256_shuffle_epi8(hi[k], _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble));
        r = _mm256_and_si256(r, _mm256_and_si256(l, h));
      }
      // Puts the quarters in place order (0, 2, 1, 3) before the mask and out are taken, so that
      // bit p and out[p] mean place i + p. Once on the result is enough, as every distance has the
      // same lane order.
      if constexpr (sizeof(TUnit) == 2) r = _mm256_permute4x64_epi64(r, 0xD8);
      unsigned none = unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(r, _mm256_setzero_si256())));
      if constexpr (Leads) {
        // Needs no reordering: Leads is set only by the Find over bytes, whose places load in
        // order.
        const __m256i x = Low32(u + i + W - 1);
        const __m256i lead =
            _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_and_si256(x, _mm256_set1_epi8(char(0xFE))), _mm256_set1_epi8(char(0xC0))),
                            _mm256_cmpeq_epi8(x, _mm256_set1_epi8(char(0xE0))));
        none &= ~unsigned(_mm256_movemask_epi8(lead));
      }
      if (none != 0xFFFFFFFFu) {
        alignas(32) uint8_t out[32];
        _mm256_store_si256(reinterpret_cast<__m256i*>(out), r);
        const unsigned p = unsigned(__builtin_ctz(~none));
        buckets = out[p];
        return i + p;
      }
    }
    return t.Plain<Leads>(u, i, last, buckets);
  }

  template <bool Leads, class TUnit>
  static size_t Run(const TPackedLiterals& t, const TUnit* u, size_t from, size_t last, uint8_t& buckets,
                    TLiteralScanLevel level) {
    // An empty range gives last + 1, a result above last, before any load is made.
    if (from > last) return last + 1;
    if (level == lslAuto) level = BestLiteralScanLevel();
    // Keeps the loops below from running instructions the processor does not have.
    if (!PackedScanRuns(level)) return t.Plain<Leads>(u, from, last, buckets);
    if (level == lslAvx2) {
      // The width becomes a template argument, so the loop over distances has a constant count.
      // Widths other than 1 and 2 run as 3.
      switch (t.Width_) {
        case 1: return Avx2<1, Leads>(t, u, from, last, buckets);
        case 2: return Avx2<2, Leads>(t, u, from, last, buckets);
        default: return Avx2<3, Leads>(t, u, from, last, buckets);
      }
    }
    switch (t.Width_) {
      case 1: return Ssse3<1, Leads>(t, u, from, last, buckets);
      case 2: return Ssse3<2, Leads>(t, u, from, last, buckets);
      default: return Ssse3<3, Leads>(t, u, from, last, buckets);
    }
  }
};
#else
struct TPackedScans {
  template <bool Leads, class TUnit>
  static size_t Run(const TPackedLiterals& t, const TUnit* u, size_t from, size_t last, uint8_t& buckets,
                    TLiteralScanLevel) {
    return from > last ? last + 1 : t.Plain<Leads>(u, from, last, buckets);
  }
};
#endif

size_t TPackedLiterals::Find(const char16_t* units, size_t from, size_t last, uint8_t& buckets,
                             TLiteralScanLevel level) const {
  return TPackedScans::Run<false>(*this, units, from, last, buckets, level);
}

size_t TPackedLiterals::Find(const uint8_t* bytes, size_t from, size_t last, uint8_t& buckets,
                             TLiteralScanLevel level, bool leads) const {
  // The choice is made once per call, so a search without leads carries no test for them in its
  // loop.
  return leads ? TPackedScans::Run<true>(*this, bytes, from, last, buckets, level)
               : TPackedScans::Run<false>(*this, bytes, from, last, buckets, level);
}

}  // namespace vtq
