#include "buffer/bulk_decoding.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "buffer/char_stepping.h"

#if defined(__x86_64__) || defined(__i386__)
#define VTQ_BULK_X86 1
#include <immintrin.h>
#define VTQ_AVX2 __attribute__((target("avx2")))
#define VTQ_AVX2_POPCNT __attribute__((target("avx2,popcnt")))
#endif

namespace vtq::bulk {

namespace {

inline bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

TSimdLevel DetectLevel() {
#if defined(VTQ_BULK_X86)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")) return slAvx2;
  if (__builtin_cpu_supports("sse2")) return slSse2;
#endif
  return slPlain;
}

std::atomic<TSimdLevel>& LevelInUse() {
  static std::atomic<TSimdLevel> level{DetectLevel()};
  return level;
}

// ---- Validation -------------------------------------------------------------

// Length of the well-formed character at Bytes[i] (whole within Count), or 0.
inline size_t ValidCharAt(const uint8_t* p, size_t i, size_t n) {
  const uint8_t b = p[i];
  if (b < 0x80) return 1;
  size_t len;
  uint8_t lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    if (b == 0xE0) lo = 0xA0;
    else if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    if (b == 0xF0) lo = 0x90;
    else if (b == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (n - i < len || p[i + 1] < lo || p[i + 1] > hi) return 0;
  for (size_t k = 2; k < len; ++k)
    if (!IsContinuation(p[i + k])) return 0;
  return len;
}

size_t ValidPrefixPlain(const uint8_t* p, size_t i, size_t n) {
  while (i < n) {
    const size_t len = ValidCharAt(p, i, n);
    if (len == 0) return i;
    i += len;
  }
  return n;
}

#if defined(VTQ_BULK_X86)
size_t ValidPrefixSse2(const uint8_t* p, size_t n) {
  size_t i = 0;
  while (i < n) {
    while (i + 16 <= n && _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i))) == 0) i += 16;
    if (i >= n) break;
    const size_t len = ValidCharAt(p, i, n);
    if (len == 0) return i;
    i += len;
  }
  return n;
}

// Thirty-two bytes at a time by three table look-ups on the high and low
// nibbles of each byte and of the byte before it; every ill-formed pair of
// bytes sets a bit that all three tables share, and the bytes that must be
// the third or fourth of a character are checked against the leads two and
// three bytes back.
constexpr uint8_t kTooShort = 1 << 0;    // a lead not followed by a continuation byte
constexpr uint8_t kTooLong = 1 << 1;     // ASCII followed by a continuation byte
constexpr uint8_t kOverlong3 = 1 << 2;   // E0 80-9F
constexpr uint8_t kTooLarge = 1 << 3;    // F4 90-BF, F5-FF
constexpr uint8_t kSurrogate = 1 << 4;   // ED A0-BF
constexpr uint8_t kOverlong2 = 1 << 5;   // C0, C1
constexpr uint8_t kTooLarge1000 = 1 << 6;  // F5-FF 80-8F
constexpr uint8_t kOverlong4 = 1 << 6;   // F0 80-8F
constexpr uint8_t kTwoConts = 1 << 7;    // a continuation byte after a continuation byte
constexpr uint8_t kCarry = kTooShort | kTooLong | kTwoConts;

VTQ_AVX2 inline __m256i Table(uint8_t a0, uint8_t a1, uint8_t a2, uint8_t a3, uint8_t a4, uint8_t a5, uint8_t a6,
                               uint8_t a7, uint8_t a8, uint8_t a9, uint8_t a10, uint8_t a11, uint8_t a12,
                               uint8_t a13, uint8_t a14, uint8_t a15) {
  const __m128i t = _mm_setr_epi8(char(a0), char(a1), char(a2), char(a3), char(a4), char(a5), char(a6), char(a7),
                                  char(a8), char(a9), char(a10), char(a11), char(a12), char(a13), char(a14),
                                  char(a15));
  return _mm256_broadcastsi128_si256(t);
}

struct TAvx2Tables {
  __m256i FirstHigh, FirstLow, SecondHigh, Nibble, Incomplete;
};

VTQ_AVX2 TAvx2Tables MakeTables() {
  TAvx2Tables t;
  t.FirstHigh = Table(kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTwoConts,
                      kTwoConts, kTwoConts, kTwoConts, kTooShort | kOverlong2, kTooShort,
                      kTooShort | kOverlong3 | kSurrogate, kTooShort | kTooLarge | kTooLarge1000 | kOverlong4);
  constexpr uint8_t big = kCarry | kTooLarge | kTooLarge1000;
  t.FirstLow = Table(kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry, kCarry,
                     kCarry | kTooLarge, big, big, big, big, big, big, big, big, big | kSurrogate, big, big);
  constexpr uint8_t cont = kTooLong | kOverlong2 | kTwoConts;
  t.SecondHigh = Table(kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
                       cont | kOverlong3 | kTooLarge1000 | kOverlong4, cont | kOverlong3 | kTooLarge,
                       cont | kSurrogate | kTooLarge, cont | kSurrogate | kTooLarge, kTooShort, kTooShort, kTooShort,
                       kTooShort);
  t.Nibble = _mm256_set1_epi8(0x0F);
  // Bytes that begin a character the block does not finish: a lead in the
  // last three places that needs more bytes than are left.
  t.Incomplete = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                  -1, -1, -1, -1, -1, -1, -1, -1, -1, char(0xEF), char(0xDF), char(0xBF));
  return t;
}

// The 32 bytes that end N bytes before the end of In, the earlier ones
// taken from Prev.
template <int N>
VTQ_AVX2 inline __m256i Before(__m256i In, __m256i Prev) {
  return _mm256_alignr_epi8(In, _mm256_permute2x128_si256(Prev, In, 0x21), 16 - N);
}

VTQ_AVX2 inline __m256i HighNibbles(__m256i v, __m256i nibble) {
  return _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
}

VTQ_AVX2 inline __m256i BlockErrors(const TAvx2Tables& t, __m256i in, __m256i prev) {
  const __m256i prev1 = Before<1>(in, prev);
  const __m256i a = _mm256_shuffle_epi8(t.FirstHigh, HighNibbles(prev1, t.Nibble));
  const __m256i b = _mm256_shuffle_epi8(t.FirstLow, _mm256_and_si256(prev1, t.Nibble));
  const __m256i c = _mm256_shuffle_epi8(t.SecondHigh, HighNibbles(in, t.Nibble));
  const __m256i special = _mm256_and_si256(_mm256_and_si256(a, b), c);
  const __m256i third = _mm256_subs_epu8(Before<2>(in, prev), _mm256_set1_epi8(char(0xE0 - 0x80)));
  const __m256i fourth = _mm256_subs_epu8(Before<3>(in, prev), _mm256_set1_epi8(char(0xF0 - 0x80)));
  const __m256i must = _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(char(0x80)));
  return _mm256_xor_si256(must, special);
}

VTQ_AVX2 size_t ValidPrefixAvx2(const uint8_t* p, size_t n) {
  const TAvx2Tables t = MakeTables();
  __m256i prev = _mm256_setzero_si256(), incomplete = _mm256_setzero_si256();
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    __m256i errors;
    if (_mm256_movemask_epi8(in) == 0) {
      errors = incomplete;
      incomplete = _mm256_setzero_si256();
    } else {
      errors = BlockErrors(t, in, prev);
      incomplete = _mm256_subs_epu8(in, t.Incomplete);
    }
    if (!_mm256_testz_si256(errors, errors)) break;
    prev = in;
  }
  // Everything before i is well formed but for a character that i cuts:
  // the byte-wise check goes on from its lead.
  size_t start = i;
  for (size_t k = 1; k <= 3 && k <= i; ++k) {
    const uint8_t c = p[i - k];
    if (IsContinuation(c)) continue;
    const size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (k < len) start = i - k;
    break;
  }
  return ValidPrefixPlain(p, start, n);
}
#endif

// ---- Decoding -------------------------------------------------------------------

// One well-formed character of two to four bytes at In[i].
inline void DecodeValidChar(const uint8_t* in, int32_t& i, char16_t* units, uint8_t* steps, int32_t& u) {
  const uint8_t b = in[i];
  if (b < 0xE0) {
    units[u] = static_cast<char16_t>(((b & 0x1F) << 6) | (in[i + 1] & 0x3F));
    steps[u++] = 2;
    i += 2;
  } else if (b < 0xF0) {
    units[u] = static_cast<char16_t>(((b & 0x0F) << 12) | ((in[i + 1] & 0x3F) << 6) | (in[i + 2] & 0x3F));
    steps[u++] = 3;
    i += 3;
  } else {
    const uint32_t cp = (uint32_t(b & 0x07) << 18) | (uint32_t(in[i + 1] & 0x3F) << 12) |
                        (uint32_t(in[i + 2] & 0x3F) << 6) | (in[i + 3] & 0x3F);
    units[u] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
    units[u + 1] = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    steps[u] = steps[u + 1] = 2;
    u += 2;
    i += 4;
  }
}

// The characters of In[i, End), all of them whole and well formed.
inline void DecodeValidScalar(const uint8_t* in, int32_t& i, int32_t end, char16_t* units, uint8_t* steps,
                              int32_t& u) {
  while (i < end) {
    if (in[i] < 0x80) {
      units[u] = in[i++];
      steps[u++] = 1;
    } else {
      DecodeValidChar(in, i, units, steps, u);
    }
  }
}

// After the ASCII bytes before a non-ASCII one, the non-ASCII characters
// that follow, up to the next ASCII byte.
inline void DecodeValidRun(const uint8_t* in, int32_t& i, int32_t end, char16_t* units, uint8_t* steps, int32_t& u) {
  do DecodeValidChar(in, i, units, steps, u);
  while (i < end && in[i] >= 0x80);
}

#if defined(VTQ_BULK_X86)
// ---- Sixteen bytes of one- to three-byte characters at a time ------------------
//
// For each of sixteen places the unit and the length of the character that
// would begin there, computed in 16-bit lanes from the byte and the two after
// it; the places that hold a lead (not a continuation byte) are then kept in
// order. A four-byte lead ends the window before it.

struct TWindow16 {
  __m128i Units[2];    // places 0-7 and 8-15
  __m128i Lengths[2];  // the same places, 1 to 3 in each lane
  uint32_t Leads;      // bit k: a character begins at place k and is taken
  int32_t Bytes;       // the bytes the taken characters cover
  bool Ascii;          // all sixteen bytes below 80
};

__attribute__((always_inline)) inline void DecodeHalf16(__m128i b0, __m128i b1, __m128i b2, __m128i& units,
                                                        __m128i& lengths) {
  const __m128i c1 = _mm_and_si128(b1, _mm_set1_epi16(0x3F));
  const __m128i c2 = _mm_and_si128(b2, _mm_set1_epi16(0x3F));
  const __m128i two = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(b0, _mm_set1_epi16(0x1F)), 6), c1);
  // The shift by twelve drops all but the low four bits of a three-byte lead.
  const __m128i three = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(b0, 12), _mm_slli_epi16(c1, 6)), c2);
  const __m128i is2 = _mm_cmpgt_epi16(b0, _mm_set1_epi16(0xBF));
  const __m128i is3 = _mm_cmpgt_epi16(b0, _mm_set1_epi16(0xDF));
  __m128i v = _mm_xor_si128(b0, _mm_and_si128(_mm_xor_si128(b0, two), is2));
  units = _mm_xor_si128(v, _mm_and_si128(_mm_xor_si128(v, three), is3));
  lengths = _mm_sub_epi16(_mm_sub_epi16(_mm_set1_epi16(1), is2), is3);
}

// In[0, 18) readable and well formed, In[0] a lead.
__attribute__((always_inline)) inline TWindow16 DecodeWindow16(const uint8_t* in) {
  TWindow16 w;
  const __m128i zero = _mm_setzero_si128();
  const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 1));
  const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2));
  DecodeHalf16(_mm_unpacklo_epi8(v0, zero), _mm_unpacklo_epi8(v1, zero), _mm_unpacklo_epi8(v2, zero), w.Units[0],
               w.Lengths[0]);
  DecodeHalf16(_mm_unpackhi_epi8(v0, zero), _mm_unpackhi_epi8(v1, zero), _mm_unpackhi_epi8(v2, zero), w.Units[1],
               w.Lengths[1]);
  // Continuation bytes are 80-BF, below C0 as signed bytes.
  const uint32_t conts = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmplt_epi8(v0, _mm_set1_epi8(char(0xC0)))));
  const uint32_t fours =
      static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v0, _mm_set1_epi8(char(0xF0))), v0)));
  uint32_t leads = ~conts & 0xFFFF;
  int32_t bytes;
  if (fours != 0) {
    bytes = __builtin_ctz(fours);
    leads &= (1u << bytes) - 1;
  } else {
    // The window ends after the character that begins at place 15 or
    // before it: two continuation bytes at most follow.
    bytes = 16;
    if (IsContinuation(in[16])) bytes += 1 + IsContinuation(in[17]);
  }
  w.Ascii = _mm_movemask_epi8(v0) == 0;
  w.Leads = leads;
  w.Bytes = bytes;
  return w;
}

// SSE2 has no byte shuffle: the kept places are copied one by one.
inline void TakeWindowPlain(const TWindow16& w, char16_t* units, uint8_t* steps, int32_t& u) {
  alignas(16) uint16_t values[16], lengths[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(values), w.Units[0]);
  _mm_store_si128(reinterpret_cast<__m128i*>(values + 8), w.Units[1]);
  _mm_store_si128(reinterpret_cast<__m128i*>(lengths), w.Lengths[0]);
  _mm_store_si128(reinterpret_cast<__m128i*>(lengths + 8), w.Lengths[1]);
  for (uint32_t m = w.Leads; m != 0; m &= m - 1) {
    const int k = __builtin_ctz(m);
    units[u] = values[k];
    steps[u++] = static_cast<uint8_t>(lengths[k]);
  }
}

// For each set of kept places among eight 16-bit lanes, the byte shuffle
// that moves them to the front in order.
struct TCompactTable {
  alignas(16) uint8_t Shuffle[256][16] = {};
  constexpr TCompactTable() {
    for (int m = 0; m < 256; ++m) {
      int out = 0;
      for (int k = 0; k < 8; ++k)
        if (m & (1 << k)) {
          Shuffle[m][2 * out] = static_cast<uint8_t>(2 * k);
          Shuffle[m][2 * out + 1] = static_cast<uint8_t>(2 * k + 1);
          ++out;
        }
      for (int b = 2 * out; b < 16; ++b) Shuffle[m][b] = 0x80;
    }
  }
};
constexpr TCompactTable kCompact;

// Units are written eight at a time ahead of what is kept (see DecodeValidSse2).
VTQ_AVX2 __attribute__((always_inline)) inline void TakeWindowShuffle(const TWindow16& w, char16_t* units, uint8_t* steps, int32_t& u) {
  for (int half = 0; half < 2; ++half) {
    const uint32_t m = (w.Leads >> (8 * half)) & 0xFF;
    const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(kCompact.Shuffle[m]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(units + u), _mm_shuffle_epi8(w.Units[half], shuffle));
    const __m128i lengths = _mm_shuffle_epi8(w.Lengths[half], shuffle);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(steps + u), _mm_packus_epi16(lengths, lengths));
    u += __builtin_popcount(m);
  }
}

// Text with non-ASCII characters, a window of sixteen bytes at a time, until
// a window is all ASCII or fewer than eighteen bytes are left. Answers false
// when the caller goes on with ASCII.
__attribute__((always_inline)) inline bool TookWindow(const TWindow16& w, const uint8_t* in, int32_t& i,
                                                      char16_t* units, uint8_t* steps, int32_t& u) {
  i += w.Bytes;
  if (w.Bytes < 16) DecodeValidChar(in, i, units, steps, u);  // the four-byte character it stopped at
  return w.Bytes < 16 || !w.Ascii;
}

void DecodeMixedSse2(const uint8_t* in, int32_t& i, int32_t end, char16_t* units, uint8_t* steps, int32_t& u) {
  for (bool more = true; more && i + 18 <= end;) {
    const TWindow16 w = DecodeWindow16(in + i);
    TakeWindowPlain(w, units, steps, u);
    more = TookWindow(w, in, i, units, steps, u);
  }
}

VTQ_AVX2 void DecodeMixedAvx2(const uint8_t* in, int32_t& i, int32_t end, char16_t* units, uint8_t* steps,
                              int32_t& u) {
  for (bool more = true; more && i + 18 <= end;) {
    const TWindow16 w = DecodeWindow16(in + i);
    TakeWindowShuffle(w, units, steps, u);
    more = TookWindow(w, in, i, units, steps, u);
  }
}

// Units and steps are written sixteen at a time ahead of what a step keeps;
// since a unit never takes less than a byte, u + 16 <= i + 16 <= End stays
// within the room of the run.
void DecodeValidSse2(const uint8_t* in, int32_t& i, int32_t end, char16_t* units, uint8_t* steps, int32_t& u) {
  const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi8(1);
  while (i + 16 <= end) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(units + u), _mm_unpacklo_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(units + u + 8), _mm_unpackhi_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(steps + u), ones);
    const int mask = _mm_movemask_epi8(v);
    if (mask == 0) {
      i += 16;
      u += 16;
      continue;
    }
    const int k = __builtin_ctz(static_cast<unsigned>(mask));
    i += k;
    u += k;
    if (i + 18 <= end) DecodeMixedSse2(in, i, end, units, steps, u);
    else DecodeValidRun(in, i, end, units, steps, u);
  }
  DecodeValidScalar(in, i, end, units, steps, u);
}

VTQ_AVX2 void DecodeValidAvx2(const uint8_t* in, int32_t& i, int32_t end, char16_t* units, uint8_t* steps,
                              int32_t& u) {
  const __m256i ones = _mm256_set1_epi8(1);
  while (i + 32 <= end) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(units + u), _mm256_cvtepu8_epi16(_mm256_castsi256_si128(v)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(units + u + 16),
                        _mm256_cvtepu8_epi16(_mm256_extracti128_si256(v, 1)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(steps + u), ones);
    const uint32_t mask = static_cast<uint32_t>(_mm256_movemask_epi8(v));
    if (mask == 0) {
      i += 32;
      u += 32;
      continue;
    }
    const int k = __builtin_ctz(mask);
    i += k;
    u += k;
    if (i + 18 <= end) DecodeMixedAvx2(in, i, end, units, steps, u);
    else DecodeValidRun(in, i, end, units, steps, u);
  }
  DecodeValidSse2(in, i, end, units, steps, u);
}
#endif

void DecodeValid(TSimdLevel level, const uint8_t* in, int32_t& i, int32_t end, char16_t* units, uint8_t* steps,
                 int32_t& u) {
#if defined(VTQ_BULK_X86)
  if (level == slAvx2) return DecodeValidAvx2(in, i, end, units, steps, u);
  if (level == slSse2) return DecodeValidSse2(in, i, end, units, steps, u);
#endif
  (void)level;
  DecodeValidScalar(in, i, end, units, steps, u);
}

// One character by the stepping rules (Utf8Next) where the bytes are not
// known to be well formed. False, with nothing written, when the character
// may read beyond Count while the data goes on.
inline bool DecodeExactChar(const uint8_t* in, int32_t& i, int32_t count, int64_t dataLeft, char16_t* units,
                            uint8_t* steps, int32_t& u) {
  const uint8_t b = in[i];
  const int64_t after = dataLeft - i - 1;  // data bytes after the lead
  const int32_t need = b >= 0xC0 && b <= 0xDF ? 1 : b >= 0xE0 && b <= 0xEF ? 2 : b >= 0xF0 && b <= 0xF7 ? 3 : 0;
  if (need == 0 || after < need) {
    // ASCII, a continuation byte outside a pair's middle (a run never
    // starts inside a character), F8-FF, or a lead too near the data's end.
    units[u] = b;
    steps[u++] = 1;
    ++i;
    return true;
  }
  if (i + need >= count) return false;
  int32_t taken = 1;
  auto cont = [&]() -> uint8_t {
    const uint8_t c = in[i + taken];
    if (!IsContinuation(c)) return 0;
    ++taken;
    return c;
  };
  if (need == 1) {
    const uint8_t c = cont();
    units[u] = c ? static_cast<char16_t>(((b & 0x1F) << 6) | (c & 0x3F)) : 0xFFFD;
  } else if (need == 2) {
    const uint8_t c1 = cont();
    const uint8_t c2 = c1 ? cont() : 0;
    units[u] = c2 ? stepping::Utf8ThreeByteChar(b, c1, c2) : 0xFFFD;
  } else {
    const uint8_t c1 = cont();
    const uint8_t c2 = c1 ? cont() : 0;
    const uint8_t c3 = c2 ? cont() : 0;
    const uint32_t cp =
        (uint32_t(b & 0x07) << 18) | (uint32_t(c1 & 0x3F) << 12) | (uint32_t(c2 & 0x3F) << 6) | (c3 & 0x3F);
    if (c3 != 0 && cp >= 0x10000 && cp <= 0x10FFFF) {
      units[u] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      units[u + 1] = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
      steps[u] = steps[u + 1] = 2;
      u += 2;
      i += 4;
      return true;
    }
    units[u] = 0xFFFD;
  }
  steps[u++] = static_cast<uint8_t>(taken);
  i += taken;
  return true;
}

// ---- Line-break candidates ---------------------------------------------------------

inline bool IsBreakCandidate(uint8_t b, bool utf8) {
  return static_cast<uint8_t>(b - 0x0A) <= 3 || b == 0x85 || (utf8 && (b == 0xC2 || b == 0xE2));
}

uint64_t BreakCandidatesPlain(const uint8_t* p, int32_t n, bool utf8) {
  uint64_t mask = 0;
  for (int32_t k = 0; k < n; ++k)
    if (IsBreakCandidate(p[k], utf8)) mask |= uint64_t{1} << k;
  return mask;
}

#if defined(VTQ_BULK_X86)
inline uint32_t BreakCandidates16(const uint8_t* p, bool utf8) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8(0x0A));
  __m128i m = _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(3)), d);  // 0A-0D
  m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8(char(0x85))));
  if (utf8) {
    m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8(char(0xC2))));
    m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8(char(0xE2))));
  }
  return static_cast<uint32_t>(_mm_movemask_epi8(m));
}

uint64_t BreakCandidatesSse2(const uint8_t* p, bool utf8) {
  return uint64_t{BreakCandidates16(p, utf8)} | (uint64_t{BreakCandidates16(p + 16, utf8)} << 16) |
         (uint64_t{BreakCandidates16(p + 32, utf8)} << 32) | (uint64_t{BreakCandidates16(p + 48, utf8)} << 48);
}

VTQ_AVX2 inline uint32_t BreakCandidates32(const uint8_t* p, bool utf8) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i d = _mm256_sub_epi8(v, _mm256_set1_epi8(0x0A));
  __m256i m = _mm256_cmpeq_epi8(_mm256_min_epu8(d, _mm256_set1_epi8(3)), d);
  m = _mm256_or_si256(m, _mm256_cmpeq_epi8(v, _mm256_set1_epi8(char(0x85))));
  if (utf8) {
    m = _mm256_or_si256(m, _mm256_cmpeq_epi8(v, _mm256_set1_epi8(char(0xC2))));
    m = _mm256_or_si256(m, _mm256_cmpeq_epi8(v, _mm256_set1_epi8(char(0xE2))));
  }
  return static_cast<uint32_t>(_mm256_movemask_epi8(m));
}

VTQ_AVX2 uint64_t BreakCandidatesAvx2(const uint8_t* p, bool utf8) {
  return uint64_t{BreakCandidates32(p, utf8)} | (uint64_t{BreakCandidates32(p + 32, utf8)} << 32);
}
#endif

// ---- line feeds and units ----

// The scan's running state: the line being read and what was passed.
struct TFeedState {
  int64_t LineStart = 0, PrevLineStart = 0, Feeds = 0;
};

// Takes the line feeds Feeds (bit k: Bytes[At + k]) before the first other
// candidate; false when a line reaches MaxLine bytes first (End set there).
inline bool TakeFeeds(TFeedState& S, uint64_t Feeds, int64_t At, int64_t MaxLine, int64_t& End) {
  while (Feeds != 0) {
    const int64_t k = At + __builtin_ctzll(Feeds);
    if (k - S.LineStart >= MaxLine) {
      End = S.LineStart + MaxLine;
      return false;
    }
    S.PrevLineStart = S.LineStart;
    S.LineStart = k + 1;
    ++S.Feeds;
    Feeds &= Feeds - 1;
  }
  return true;
}

inline bool IsOtherBreakCandidate(const uint8_t* p, int64_t k, int64_t n, bool utf8, bool skip85) {
  const uint8_t b = p[k];
  if (b == 0x0D) return !(k + 1 < n && p[k + 1] == 0x0A);
  if (b == 0x85) return !skip85;
  return (b == 0x0B || b == 0x0C) || (utf8 && (b == 0xC2 || b == 0xE2));
}

TLineFeedScan ToScan(const TFeedState& S, int64_t End) { return {End, S.Feeds, S.LineStart, S.PrevLineStart}; }

TLineFeedScan ScanLineFeedsPlain(const uint8_t* p, TFeedState& S, int64_t i, int64_t n, bool utf8, bool skip85,
                                 int64_t maxLine) {
  for (; i < n; ++i) {
    if (i - S.LineStart >= maxLine) return ToScan(S, S.LineStart + maxLine);
    const uint8_t b = p[i];
    if (b == 0x0A) {
      S.PrevLineStart = S.LineStart;
      S.LineStart = i + 1;
      ++S.Feeds;
    } else if (IsBreakCandidate(b, utf8) && IsOtherBreakCandidate(p, i, n, utf8, skip85)) {
      return ToScan(S, i);
    }
  }
  return ToScan(S, n);
}

int64_t CountValidUnitsPlain(const uint8_t* p, size_t n) {
  int64_t units = 0;
  for (size_t k = 0; k < n; ++k) units += int64_t{!IsContinuation(p[k])} + int64_t{p[k] >= 0xF0};
  return units;
}

#if defined(VTQ_BULK_X86)
// The bytes of V0 and V1 (the next 32) equal to B, bit k for byte k.
VTQ_AVX2 inline uint64_t ByteMask64(__m256i V0, __m256i V1, __m256i B) {
  return uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(V0, B)))) |
         (uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(V1, B)))) << 32);
}

// The bytes of V that may break a line other than a line feed: 0B-0D, 85
// unless Skip85, and in UTF-8 the leads C2 and E2 (the bytes that read as
// C2 with the bit 0x20 cleared).
template <bool Utf8, bool Skip85>
VTQ_AVX2 inline uint64_t OtherBreaks32(__m256i V, __m256i Vt, __m256i Two, __m256i Nel, __m256i C2, __m256i NotBit5) {
  const __m256i d = _mm256_sub_epi8(V, Vt);
  __m256i o = _mm256_cmpeq_epi8(_mm256_min_epu8(d, Two), d);  // 0B-0D
  if constexpr (!Skip85) o = _mm256_or_si256(o, _mm256_cmpeq_epi8(V, Nel));
  if constexpr (Utf8) o = _mm256_or_si256(o, _mm256_cmpeq_epi8(_mm256_and_si256(V, NotBit5), C2));
  return uint64_t(uint32_t(_mm256_movemask_epi8(o)));
}

// Sixty-four bytes a step. Within a step the line feeds before the first
// other candidate are taken at once: their count, the last two line starts,
// and the length of the line the first of them ends (every later line the
// step ends is shorter than the step, and MaxLine is at least 64). The
// state stays in registers until the scan ends, and the last bytes, fewer
// than a step, are copied out and read as one more step (spaces after them:
// no line feed and no candidate). Each kind of text has an instance of its
// own, so that the loop tests no flag and keeps its constants in registers.
template <bool Utf8, bool Skip85>
VTQ_AVX2_POPCNT TLineFeedScan ScanLineFeedsAvx2Of(const uint8_t* p, TFeedState& S, int64_t i, int64_t n,
                                                  int64_t maxLine) {
  const __m256i lf = _mm256_set1_epi8(0x0A), cr = _mm256_set1_epi8(0x0D), vt = _mm256_set1_epi8(0x0B);
  const __m256i two = _mm256_set1_epi8(2), nel = _mm256_set1_epi8(char(0x85));
  const __m256i c2 = _mm256_set1_epi8(char(0xC2)), notBit5 = _mm256_set1_epi8(char(0xDF));
  int64_t lineStart = S.LineStart, prevLineStart = S.PrevLineStart, feedCount = S.Feeds;
  auto end = [&](int64_t End) {
    S.LineStart = lineStart;
    S.PrevLineStart = prevLineStart;
    S.Feeds = feedCount;
    return ToScan(S, End);
  };
  alignas(32) uint8_t tail[64];
  while (i < n) {
    const int64_t m = std::min<int64_t>(64, n - i);
    const uint8_t* q = p + i;
    if (m < 64) {
      std::memcpy(tail, q, size_t(m));
      std::memset(tail + m, ' ', size_t(64 - m));
      q = tail;
    }
    const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
    const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 32));
    const uint64_t feeds = ByteMask64(v0, v1, lf);
    uint64_t other = OtherBreaks32<Utf8, Skip85>(v0, vt, two, nel, c2, notBit5) |
                     (OtherBreaks32<Utf8, Skip85>(v1, vt, two, nel, c2, notBit5) << 32);
    if (other != 0) {
      // A CR right before a line feed belongs to it.
      const uint64_t crs = ByteMask64(v0, v1, cr);
      other &= ~(crs & (feeds >> 1));
      if ((other >> 63) != 0 && q[63] == 0x0D && i + 64 < n && p[i + 64] == 0x0A) other &= ~(uint64_t{1} << 63);
    }
    const uint64_t before = other != 0 ? feeds & ((uint64_t{1} << __builtin_ctzll(other)) - 1) : feeds;
    if (before != 0) {
      if (i + __builtin_ctzll(before) - lineStart >= maxLine) return end(lineStart + maxLine);
      const int top = 63 - __builtin_clzll(before);
      const uint64_t rest = before & ~(uint64_t{1} << top);
      prevLineStart = rest != 0 ? i + (63 - __builtin_clzll(rest)) + 1 : lineStart;
      lineStart = i + top + 1;
      feedCount += __builtin_popcountll(before);
    }
    if (other != 0) {
      const int64_t at = i + __builtin_ctzll(other);
      if (at - lineStart >= maxLine) return end(lineStart + maxLine);
      return end(at);
    }
    if (i + m - lineStart >= maxLine) return end(lineStart + maxLine);
    i += m;
  }
  return end(n);
}

VTQ_AVX2_POPCNT TLineFeedScan ScanLineFeedsAvx2(const uint8_t* p, TFeedState& S, int64_t i, int64_t n, bool utf8,
                                                bool skip85, int64_t maxLine) {
  if (utf8) return skip85 ? ScanLineFeedsAvx2Of<true, true>(p, S, i, n, maxLine)
                          : ScanLineFeedsAvx2Of<true, false>(p, S, i, n, maxLine);
  return skip85 ? ScanLineFeedsAvx2Of<false, true>(p, S, i, n, maxLine)
                : ScanLineFeedsAvx2Of<false, false>(p, S, i, n, maxLine);
}

// The continuation bytes and four-byte leads counted in byte lanes, summed
// into 64-bit lanes before a byte lane can overflow.
VTQ_AVX2 int64_t CountValidUnitsAvx2(const uint8_t* p, size_t n) {
  const __m256i four = _mm256_set1_epi8(char(0xF0)), below = _mm256_set1_epi8(-64);
  __m256i sums = _mm256_setzero_si256();
  size_t i = 0;
  while (i + 32 <= n) {
    __m256i cont = _mm256_setzero_si256(), leads4 = _mm256_setzero_si256();
    for (int k = 0; k < 255 && i + 32 <= n; ++k, i += 32) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
      // Continuation bytes 80-BF are the signed bytes -128..-65; a lane
      // that matches is -1, so subtracting it counts one.
      cont = _mm256_sub_epi8(cont, _mm256_cmpgt_epi8(below, v));
      leads4 = _mm256_sub_epi8(leads4, _mm256_cmpeq_epi8(_mm256_max_epu8(v, four), v));
    }
    sums = _mm256_sub_epi64(sums, _mm256_sad_epu8(cont, _mm256_setzero_si256()));
    sums = _mm256_add_epi64(sums, _mm256_sad_epu8(leads4, _mm256_setzero_si256()));
  }
  alignas(32) int64_t lanes[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), sums);
  const int64_t units = int64_t(i) + lanes[0] + lanes[1] + lanes[2] + lanes[3];
  return units + CountValidUnitsPlain(p + i, n - i);
}
#endif

}  // namespace

TLineFeedScan ScanLineFeeds(const uint8_t* Bytes, int64_t From, int64_t Count, bool Utf8, bool Skip85,
                            int64_t MaxLine) {
  TFeedState s;
  if (MaxLine < 64) MaxLine = 64;
#if defined(VTQ_BULK_X86)
  if (SimdLevel() == slAvx2) return ScanLineFeedsAvx2(Bytes, s, From, Count, Utf8, Skip85, MaxLine);
#endif
  return ScanLineFeedsPlain(Bytes, s, From, Count, Utf8, Skip85, MaxLine);
}

int64_t CountValidUtf8Units(const uint8_t* Bytes, size_t Count) {
#if defined(VTQ_BULK_X86)
  if (SimdLevel() == slAvx2) return CountValidUnitsAvx2(Bytes, Count);
#endif
  return CountValidUnitsPlain(Bytes, Count);
}

uint64_t BreakCandidates(const uint8_t* Bytes, int32_t Count, bool Utf8) {
#if defined(VTQ_BULK_X86)
  const TSimdLevel level = SimdLevel();
  if (level != slPlain) {
    // A short stretch is copied out, so the loads stay inside memory that is
    // there; the zero bytes after it are no candidates.
    alignas(32) uint8_t tail[64];
    const uint8_t* p = Bytes;
    if (Count < 64) {
      std::memset(tail, 0, sizeof tail);
      if (Count > 0) std::memcpy(tail, Bytes, static_cast<size_t>(Count));
      p = tail;
    }
    return level == slAvx2 ? BreakCandidatesAvx2(p, Utf8) : BreakCandidatesSse2(p, Utf8);
  }
#endif
  return BreakCandidatesPlain(Bytes, Count < 64 ? Count : 64, Utf8);
}

TSimdLevel BestSimdLevel() {
  static const TSimdLevel best = DetectLevel();
  return best;
}

TSimdLevel SimdLevel() { return LevelInUse().load(std::memory_order_relaxed); }

void SetSimdLevel(TSimdLevel Level) {
  LevelInUse().store(Level > BestSimdLevel() ? BestSimdLevel() : Level, std::memory_order_relaxed);
}

size_t ValidUtf8Prefix(const uint8_t* Bytes, size_t Count) {
#if defined(VTQ_BULK_X86)
  switch (SimdLevel()) {
    case slAvx2: return ValidPrefixAvx2(Bytes, Count);
    case slSse2: return ValidPrefixSse2(Bytes, Count);
    case slPlain: break;
  }
#endif
  return ValidPrefixPlain(Bytes, 0, Count);
}

// Well-formed stretches go through the fast decoder; at each ill-formed spot
// the stepping rules take over for the next few characters before the
// validator looks again, so a text full of stray bytes is not validated byte
// by byte twice.
TDecodedRun DecodeUtf8(const uint8_t* Bytes, int32_t Count, int64_t DataLeft, char16_t* Units, uint8_t* Steps) {
  const TSimdLevel level = SimdLevel();
  int32_t i = 0, u = 0;
  while (i < Count) {
    const int32_t valid = i + static_cast<int32_t>(ValidUtf8Prefix(Bytes + i, static_cast<size_t>(Count - i)));
    DecodeValid(level, Bytes, i, valid, Units, Steps, u);
    const int32_t exactEnd = i + 16 < Count ? i + 16 : Count;
    while (i < exactEnd)
      if (!DecodeExactChar(Bytes, i, Count, DataLeft, Units, Steps, u)) return {i, u};
  }
  return {i, u};
}

int32_t DecodeValidUtf8(const uint8_t* Bytes, int32_t Count, char16_t* Units, uint8_t* Steps) {
  int32_t i = 0, u = 0;
  DecodeValid(SimdLevel(), Bytes, i, Count, Units, Steps, u);
  return u;
}

}  // namespace vtq::bulk
