#include "buffer/window_store.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "buffer/ascii_runs.h"
#include "buffer/char_stepping.h"
#include "buffer/contiguous_store.h"
#include "buffer/kmp_search.h"

namespace vtq {

namespace {

uint8_t FoldAsciiUpper(uint8_t b) { return (b >= 'a' && b <= 'z') ? static_cast<uint8_t>(b - 32) : b; }

// How rare a byte of a needle is likely to be in text: white space the
// least, then letters from the most to the least common, other bytes rather
// rare. The rarest byte of a needle anchors its search.
struct TRarities {
  int8_t Of[256];
  constexpr TRarities() : Of() {
    constexpr char kLettersByUse[] = "etaoinshrdlcumwfgypbvkjxqz";
    for (int b = 0; b < 256; ++b) Of[b] = 18;
    for (int r = 0; r < 26; ++r) {
      Of[uint8_t(kLettersByUse[r])] = int8_t(r);
      Of[uint8_t(kLettersByUse[r] - 32)] = int8_t(r);
    }
    for (const char w : {' ', '\n', '\r', '\t'}) Of[uint8_t(w)] = -1;
  }
};
constexpr TRarities kRarities;

int RarityOf(uint8_t B) { return kRarities.Of[B]; }

// Needles up to this long are searched by their anchor byte; longer ones by
// memmem, or byte by byte without case, whose time does not grow with them.
constexpr int32_t kAnchoredNeedle = 64;

// Eight and four bytes at P as one number (unaligned loads).
inline uint64_t LoadBytes8(const uint8_t* P) {
  uint64_t v;
  std::memcpy(&v, P, 8);
  return v;
}
inline uint32_t LoadBytes4(const uint8_t* P) {
  uint32_t v;
  std::memcpy(&v, P, 4);
  return v;
}

// Whether the Length bytes at A equal those at B, compared inline (a call
// of memcmp per candidate costs more than the compare of a short needle):
// eight bytes at a time, the last eight (or four) overlapping.
inline bool SameBytes(const uint8_t* A, const uint8_t* B, size_t Length) {
  if (Length >= 8) {
    for (size_t i = 0; i + 8 < Length; i += 8)
      if (LoadBytes8(A + i) != LoadBytes8(B + i)) return false;
    return LoadBytes8(A + Length - 8) == LoadBytes8(B + Length - 8);
  }
  if (Length >= 4) return LoadBytes4(A) == LoadBytes4(B) && LoadBytes4(A + Length - 4) == LoadBytes4(B + Length - 4);
  for (size_t i = 0; i < Length; ++i)
    if (A[i] != B[i]) return false;
  return true;
}

// Whether the Length bytes at A, folded to upper case, equal the needle
// S, compared by its masked form (TAnchors): whether those bytes, each ORed
// with its byte of Mask, equal Lower; eight bytes at a time as SameBytes
// compares (a byte loop of folds cost three times as many instructions).
inline bool SameBytesMasked(const uint8_t* A, const uint8_t* Lower, const uint8_t* Mask, size_t Length) {
  if (Length >= 8) {
    for (size_t i = 0; i + 8 < Length; i += 8)
      if ((LoadBytes8(A + i) | LoadBytes8(Mask + i)) != LoadBytes8(Lower + i)) return false;
    const size_t t = Length - 8;
    return (LoadBytes8(A + t) | LoadBytes8(Mask + t)) == LoadBytes8(Lower + t);
  }
  if (Length >= 4) {
    const size_t t = Length - 4;
    return (LoadBytes4(A) | LoadBytes4(Mask)) == LoadBytes4(Lower) && (LoadBytes4(A + t) | LoadBytes4(Mask + t)) == LoadBytes4(Lower + t);
  }
  for (size_t i = 0; i < Length; ++i)
    if ((A[i] | Mask[i]) != Lower[i]) return false;
  return true;
}

#if defined(__x86_64__)
// The pair scan of FindInMemory, thirty-two starts at a time: from start X
// on while X + 32 <= Starts, the first start where the bytes at K and K2
// equal A1 and A2 (each ORed with M1 and M2 first) and the whole needle
// matches, or -1 with X at the first start not looked at. Without case S is
// the needle's masked form and SM its mask (TAnchors).
template <bool NoCase>
__attribute__((target("avx2"))) int32_t PairScanAvx2(const uint8_t* Bytes, size_t Starts, const uint8_t* S,
                                                     const uint8_t* SM, size_t N, size_t K, size_t K2, uint8_t A1,
                                                     uint8_t A2, uint8_t M1, uint8_t M2, size_t& X) {
  const __m256i a1 = _mm256_set1_epi8(static_cast<char>(A1)), a2 = _mm256_set1_epi8(static_cast<char>(A2));
  const __m256i m1 = _mm256_set1_epi8(static_cast<char>(M1)), m2 = _mm256_set1_epi8(static_cast<char>(M2));
  size_t x = X;
  // The loads read bytes x + k .. x + k + 31 < Count while x + 32 <= starts.
  for (; x + 32 <= Starts; x += 32) {
    __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Bytes + x + K));
    __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Bytes + x + K2));
    if constexpr (NoCase) {
      v1 = _mm256_or_si256(v1, m1);
      v2 = _mm256_or_si256(v2, m2);
    }
    unsigned both =
        unsigned(_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(v1, a1), _mm256_cmpeq_epi8(v2, a2))));
    while (both) {
      const size_t at = x + size_t(__builtin_ctz(both));
      if (NoCase ? SameBytesMasked(Bytes + at, S, SM, N) : SameBytes(Bytes + at, S, N)) {
        X = x;
        return static_cast<int32_t>(at);
      }
      both &= both - 1;
    }
  }
  X = x;
  return -1;
}

// PairScanAvx2 for every match in turn: from start X on while X + 32 <=
// Starts, up to Max starts where the needle matches into Out, each the first
// from the end of the one before (From: the first start that may match).
// Answers how many; X gets the first start not looked at, From the first
// start the next match may take.
template <bool NoCase>
__attribute__((target("avx2"))) int32_t PairScanManyAvx2(const uint8_t* Bytes, size_t Starts, const uint8_t* S,
                                                         const uint8_t* SM, size_t N, size_t K, size_t K2,
                                                         uint8_t A1, uint8_t A2, uint8_t M1, uint8_t M2, size_t& X,
                                                         size_t& From, int32_t* Out, int32_t Max) {
  const __m256i a1 = _mm256_set1_epi8(static_cast<char>(A1)), a2 = _mm256_set1_epi8(static_cast<char>(A2));
  const __m256i m1 = _mm256_set1_epi8(static_cast<char>(M1)), m2 = _mm256_set1_epi8(static_cast<char>(M2));
  int32_t found = 0;
  size_t x = std::max(X, From), from = From;
  while (found < Max) {
    // The blocks without a candidate pass in a loop of their own.
    unsigned both = 0;
    for (; x + 32 <= Starts; x += 32) {
      __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Bytes + x + K));
      __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Bytes + x + K2));
      if constexpr (NoCase) {
        v1 = _mm256_or_si256(v1, m1);
        v2 = _mm256_or_si256(v2, m2);
      }
      both = unsigned(_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(v1, a1), _mm256_cmpeq_epi8(v2, a2))));
      if (both) break;
    }
    if (!both) break;
    size_t next = x + 32;
    while (both) {
      const size_t at = x + size_t(__builtin_ctz(both));
      both &= both - 1;
      if (at < from || !(NoCase ? SameBytesMasked(Bytes + at, S, SM, N) : SameBytes(Bytes + at, S, N))) continue;
      Out[found++] = static_cast<int32_t>(at);
      from = at + N;
      // The next block begins after the match when it reaches past this
      // one, or after the last match taken.
      if (found == Max || from >= x + 32) {
        next = from;
        break;
      }
    }
    x = next;
  }
  X = x;
  From = from;
  return found;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

bool HasAvx2Bmi() {
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                          __builtin_cpu_supports("popcnt");
  return has;
}

// The places in Bytes[X, Count) where the byte ORed with M equals B, while
// X + 32 <= Count, into Out from Found on until it holds Max; answers the
// count, X the first place not looked at (its block's start when Max was
// reached within it). While Out has room for a whole block, a block's
// places are written eight at a time without a test each (those past its
// count are written over by the next block, or lie past what is answered),
// which spares the branch per place that a text full of the byte mispredicts.
__attribute__((target("avx2,bmi,popcnt"))) int32_t ByteScanManyAvx2(const uint8_t* Bytes, size_t Count, uint8_t B,
                                                                     uint8_t M, size_t& X, int32_t* Out, int32_t Found,
                                                                     int32_t Max) {
  const __m256i b = _mm256_set1_epi8(static_cast<char>(B)), m = _mm256_set1_epi8(static_cast<char>(M));
  size_t x = X;
  for (; x + 32 <= Count; x += 32) {
    const __m256i v = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(Bytes + x)), m);
    unsigned bits = unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, b)));
    if (!bits) continue;
    if (Max - Found >= 32) {
      const int32_t n = __builtin_popcount(bits), base = static_cast<int32_t>(x);
      int32_t* out = Out + Found;
      for (int i = 0; i < 8; ++i, bits = _blsr_u32(bits)) out[i] = base + static_cast<int32_t>(_tzcnt_u32(bits));
      if (n > 8)
        for (int i = 8; i < 16; ++i, bits = _blsr_u32(bits)) out[i] = base + static_cast<int32_t>(_tzcnt_u32(bits));
      for (int i = 16; i < n; ++i, bits = _blsr_u32(bits)) out[i] = base + static_cast<int32_t>(_tzcnt_u32(bits));
      Found += n;
      continue;
    }
    for (; bits; bits &= bits - 1) {
      if (Found == Max) {
        X = x;
        return Found;
      }
      Out[Found++] = static_cast<int32_t>(x + size_t(__builtin_ctz(bits)));
    }
  }
  X = x;
  return Found;
}
#endif

// FindManyInMemory for a needle of one byte: its matches are the places the
// byte lies (one-byte matches cannot overlap), taken from a block's compare
// thirty-two (or sixteen) places at a time instead of one memchr per match.
// Without case a letter's byte is compared with its case bit set, which
// takes its two forms and no other byte; a lower-case letter, which no
// folded byte equals, is never found.
int32_t FindByteMany(const uint8_t* Bytes, int32_t Count, uint8_t Byte, bool NoCase, int32_t* Out, int32_t Max) {
  if (NoCase && Byte >= 'a' && Byte <= 'z') return 0;
  const bool fold = NoCase && Byte >= 'A' && Byte <= 'Z';
  const uint8_t b = fold ? uint8_t(Byte | 0x20) : Byte, mask = fold ? 0x20 : 0;
  const size_t count = Count > 0 ? size_t(Count) : 0;
  int32_t found = 0;
  size_t x = 0;
#if defined(__x86_64__)
  if (count >= 32 && HasAvx2Bmi()) found = ByteScanManyAvx2(Bytes, count, b, mask, x, Out, found, Max);
#endif
#if defined(__SSE2__)
  const __m128i vb = _mm_set1_epi8(static_cast<char>(b)), vm = _mm_set1_epi8(static_cast<char>(mask));
  for (; x + 16 <= count && found < Max; x += 16) {
    const __m128i v = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Bytes + x)), vm);
    for (unsigned bits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, vb))); bits && found < Max; bits &= bits - 1)
      Out[found++] = static_cast<int32_t>(x + size_t(__builtin_ctz(bits)));
  }
#endif
  for (; x < count && found < Max; ++x)
    if (uint8_t(Bytes[x] | mask) == b) Out[found++] = static_cast<int32_t>(x);
  return found;
}

// The anchors of a needle: the offsets of its rarest byte (K) and of the
// next rarest (K2). Those of the needle searched last on this thread are
// kept: a search for every match asks again with the same needle each time.
struct TAnchors {
  std::string Needle;
  int32_t K = 0, K2 = 0;
  // The needle as compared without case (SameBytesMasked): the case bit of
  // each letter A-Z set in Mask and in Lower; a lower-case letter, which no
  // folded byte equals, masked by FF against 00; any other byte as it is.
  std::string Lower, Mask;
};

const TAnchors& AnchorsOf(const std::string& S) {
  thread_local TAnchors kept;
  if (kept.Needle != S) {
    const auto* s = reinterpret_cast<const uint8_t*>(S.data());
    const int32_t length = static_cast<int32_t>(S.size());
    int32_t k = 0;
    for (int32_t i = 1; i < length; ++i)
      if (RarityOf(s[i]) > RarityOf(s[k])) k = i;
    // Of equally rare bytes the one farthest from the first: neighbours
    // often make a common pair ("ng" of every "-ing" for "engine"), bytes
    // further apart seldom do.
    int32_t k2 = k == 0 ? 1 : 0;
    for (int32_t i = 0; i < length; ++i)
      if (i != k && (RarityOf(s[i]) > RarityOf(s[k2]) ||
                     (RarityOf(s[i]) == RarityOf(s[k2]) && std::abs(i - k) > std::abs(k2 - k))))
        k2 = i;
    kept.Needle = S;
    kept.K = k;
    kept.K2 = k2;
    kept.Lower.resize(S.size());
    kept.Mask.resize(S.size());
    for (size_t i = 0; i < S.size(); ++i) {
      const uint8_t b = s[i];
      const bool upper = b >= 'A' && b <= 'Z', lower = b >= 'a' && b <= 'z';
      kept.Mask[i] = char(upper ? 0x20 : lower ? 0xFF : 0);
      kept.Lower[i] = char(upper ? b | 0x20 : lower ? 0 : b);
    }
  }
  return kept;
}

#if defined(__SSE2__)
// The first start from From on in Bytes[0, Count) where S (two bytes at
// least, Count at least its length) matches, or -1: sixteen starts at a time
// (thirty-two with AVX2), a candidate only where the rarest byte and the
// next rarest both lie in place: a common anchor byte (every "g" of the
// "ing"s before an "engine") rarely makes one. Without case a letter's lane
// is compared with its bit 0x20 set, which takes its two forms and no other
// byte; any other byte folds only to itself.
int32_t PairScanFrom(const uint8_t* Bytes, int32_t Count, const std::string& S, bool NoCase, size_t From) {
  const auto* s = reinterpret_cast<const uint8_t*>(S.data());
  const int32_t length = static_cast<int32_t>(S.size());
  const TAnchors& anchors = AnchorsOf(S);
  const int32_t k = anchors.K, k2 = anchors.K2;
  const auto* lower = reinterpret_cast<const uint8_t*>(anchors.Lower.data());
  const auto* mask = reinterpret_cast<const uint8_t*>(anchors.Mask.data());
  auto folds = [&](uint8_t b) { return NoCase && b >= 'A' && b <= 'Z'; };
  const bool fold1 = folds(s[k]), fold2 = folds(s[k2]);
  const __m128i a1 = _mm_set1_epi8(static_cast<char>(fold1 ? s[k] | 0x20 : s[k]));
  const __m128i a2 = _mm_set1_epi8(static_cast<char>(fold2 ? s[k2] | 0x20 : s[k2]));
  const __m128i m1 = _mm_set1_epi8(fold1 ? 0x20 : 0), m2 = _mm_set1_epi8(fold2 ? 0x20 : 0);
  const size_t starts = static_cast<size_t>(Count - length + 1);
  const size_t n = static_cast<size_t>(length);
  // (The loop twice over: the case bit set only where a lane may need it.)
  auto scan = [&](auto noCase) -> int32_t {
    auto matchesAt = [&](size_t at) {
      return noCase ? SameBytesMasked(Bytes + at, lower, mask, n) : SameBytes(Bytes + at, s, n);
    };
    size_t x = From;
#if defined(__x86_64__)
    if (starts >= x + 64 && HasAvx2()) {
      const int32_t found = PairScanAvx2<decltype(noCase)::value>(
          Bytes, starts, noCase ? lower : s, mask, n, size_t(k), size_t(k2), fold1 ? s[k] | 0x20 : s[k],
          fold2 ? s[k2] | 0x20 : s[k2], fold1 ? 0x20 : 0, fold2 ? 0x20 : 0, x);
      if (found >= 0) return found;
    }
#endif
    // The loads read bytes x + k .. x + k + 15 < Count while x + 16 <= starts.
    for (; x + 16 <= starts; x += 16) {
      __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Bytes + x + size_t(k)));
      __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Bytes + x + size_t(k2)));
      if constexpr (decltype(noCase)::value) {
        v1 = _mm_or_si128(v1, m1);
        v2 = _mm_or_si128(v2, m2);
      }
      unsigned both = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(v1, a1), _mm_cmpeq_epi8(v2, a2))));
      while (both) {
        const size_t at = x + size_t(__builtin_ctz(both));
        if (matchesAt(at)) return static_cast<int32_t>(at);
        both &= both - 1;
      }
    }
    for (; x < starts; ++x)
      if (matchesAt(x)) return static_cast<int32_t>(x);
    return -1;
  };
  return NoCase ? scan(std::true_type()) : scan(std::false_type());
}
#endif

// The first start in Bytes[0, Count) where S matches (bytes folded to upper
// case without case, S itself as given), or -1: the candidates are the
// starts where the needle's two rarest bytes lie (with SSE2; without case
// a letter in either of its forms), or that memchr finds by its rarest byte
// (without SSE2, without case in its upper and lower forms); then the whole
// needle is compared.
int32_t FindInMemory(const uint8_t* Bytes, int32_t Count, const std::string& S, bool NoCase) {
  const int32_t length = static_cast<int32_t>(S.size());
  if (Count < length) return -1;
  if (!NoCase && length > kAnchoredNeedle) {
    const void* hit = ::memmem(Bytes, static_cast<size_t>(Count), S.data(), S.size());
    return hit ? static_cast<int32_t>(static_cast<const uint8_t*>(hit) - Bytes) : -1;
  }
  const auto* s = reinterpret_cast<const uint8_t*>(S.data());
  const int32_t k = AnchorsOf(S).K;
#if defined(__SSE2__)
  if (length >= 2) return PairScanFrom(Bytes, Count, S, NoCase, 0);
#endif
  const uint8_t anchor = s[k];
  const uint8_t other =
      NoCase && anchor >= 'A' && anchor <= 'Z' ? static_cast<uint8_t>(anchor + 32) : anchor;
  // The anchor byte of a start x is at x + k, x in [0, Count - length].
  const uint8_t* first = Bytes + k;
  const size_t span = static_cast<size_t>(Count - length + 1);
  auto next = [&](uint8_t b, const uint8_t* from) -> const uint8_t* {
    const size_t left = span - static_cast<size_t>(from - first);
    return left ? static_cast<const uint8_t*>(std::memchr(from, b, left)) : nullptr;
  };
  auto matches = [&](const uint8_t* start) {
    // The first byte, compared inline, turns most candidates down.
    if (!NoCase) return start[0] == s[0] && SameBytes(start, s, static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i)
      if (FoldAsciiUpper(start[i]) != s[i]) return false;
    return true;
  };
  if (other == anchor) {
    for (const uint8_t* at = next(anchor, first); at; at = next(anchor, at + 1))
      if (matches(at - k)) return static_cast<int32_t>(at - k - Bytes);
    return -1;
  }
  // Two bytes: block by block, the other byte looked for only before the
  // anchor's first place, so that neither search runs far past the next
  // candidate (a case form missing from the text would otherwise be looked
  // for to the stretch's end after every match).
  constexpr size_t kBlock = 4096;
  const uint8_t* const end = first + span;
  const uint8_t* at = first;
  while (at < end) {
    const size_t block = std::min(kBlock, static_cast<size_t>(end - at));
    const auto* a = static_cast<const uint8_t*>(std::memchr(at, anchor, block));
    const auto* o = static_cast<const uint8_t*>(std::memchr(at, other, a ? static_cast<size_t>(a - at) : block));
    const uint8_t* hit = o ? o : a;
    if (!hit) {
      at += block;
      continue;
    }
    if (matches(hit - k)) return static_cast<int32_t>(hit - k - Bytes);
    at = hit + 1;
  }
  return -1;
}

// Up to Max starts where S matches in Bytes[0, Count), each the first from
// the end of the one before (the first from 0), into Out; answers how many.
// The needle's set-up is made once for all of them.
int32_t FindManyInMemory(const uint8_t* Bytes, int32_t Count, const std::string& S, bool NoCase, int32_t* Out,
                         int32_t Max) {
  const int32_t length = static_cast<int32_t>(S.size());
  if (length == 1) return FindByteMany(Bytes, Count, static_cast<uint8_t>(S[0]), NoCase, Out, Max);
  int32_t found = 0, from = 0;
#if defined(__SSE2__)
  if (length >= 2 && (NoCase || length <= kAnchoredNeedle)) {
#if defined(__x86_64__)
    if (Count >= length + 63 && HasAvx2()) {
      const auto* s = reinterpret_cast<const uint8_t*>(S.data());
      const TAnchors& anchors = AnchorsOf(S);
      const size_t k = size_t(anchors.K), k2 = size_t(anchors.K2);
      auto folds = [&](uint8_t b) { return NoCase && b >= 'A' && b <= 'Z'; };
      const bool fold1 = folds(s[k]), fold2 = folds(s[k2]);
      const size_t starts = static_cast<size_t>(Count - length + 1);
      size_t x = 0, next = 0;
      const uint8_t a1 = fold1 ? s[k] | 0x20 : s[k], a2 = fold2 ? s[k2] | 0x20 : s[k2];
      const uint8_t m1 = fold1 ? 0x20 : 0, m2 = fold2 ? 0x20 : 0;
      const auto* lower = reinterpret_cast<const uint8_t*>(anchors.Lower.data());
      const auto* mask = reinterpret_cast<const uint8_t*>(anchors.Mask.data());
      found = NoCase ? PairScanManyAvx2<true>(Bytes, starts, lower, mask, size_t(length), k, k2, a1, a2, m1, m2, x,
                                              next, Out, Max)
                     : PairScanManyAvx2<false>(Bytes, starts, s, mask, size_t(length), k, k2, a1, a2, m1, m2, x, next,
                                               Out, Max);
      // (The starts from the last match's end to X held no match.)
      from = static_cast<int32_t>(std::max(next, x));
    }
#endif
    // The starts the blocks did not reach, one match at a time.
    while (found < Max && Count - from >= length) {
      const int32_t at = PairScanFrom(Bytes, Count, S, NoCase, size_t(from));
      if (at < 0) break;
      Out[found++] = at;
      from = at + length;
    }
    return found;
  }
#endif
  while (found < Max && Count - from >= length) {
    const int32_t at = FindInMemory(Bytes + from, Count - from, S, NoCase);
    if (at < 0) break;
    Out[found++] = from + at;
    from += at + length;
  }
  return found;
}

}  // namespace

uint8_t TKVEditorDataWindowed::ReadContinuationByte(PosKVEdit& Cursor) {
  if (Cursor.Offset < 0 || Cursor.Offset >= Size) return 0;
  const uint8_t b = ByteAt(Cursor.Offset);
  if (!stepping::IsContinuationByte(b)) return 0;
  ++Cursor.Offset;
  return b;
}

void TKVEditorDataWindowed::LocatePos(PosKVEdit&) {}
void TKVEditorDataWindowed::RelocatePos(PosKVEdit&) {}

// A window holding the whole data serves every decoder; a part of the data,
// only the decoders of DecodesWithinSpan, away from the window's ends.
bool TKVEditorDataWindowed::DecodesInWindow(int32_t Offset) const {
  if (WindowStart < 0 || Offset < WindowStart) return false;
  const int32_t end = WindowStart + WindowLength;
  if (Offset > end) return false;
  if (WindowStart == 0 && end >= Size) return true;
  return stepping::DecodesWithinSpan(Encoding) && (WindowStart == 0 || Offset - WindowStart >= stepping::kSpanMargin) &&
         (end >= Size || end - Offset >= stepping::kSpanMargin);
}

// A cursor outside the data (a caller's fault) reads 0 and still moves one
// byte, so nothing outside the data is read and a stepping loop still ends.
char16_t TKVEditorDataWindowed::NextChar(PosKVEdit& Cursor) {
  if (Cursor.Offset < 0 || Cursor.Offset >= Size) {
    ++Cursor.Offset;
    return 0;
  }
  if (DecodesInWindow(Cursor.Offset)) {
    stepping::TSpanReader r{WindowBytes, Cursor.Offset, Cursor.Offset - WindowStart, Size};
    const char16_t c = stepping::NextCharIn(r, Encoding);
    Cursor.Offset = r.Pos;
    return c;
  }
  TWindowedReader r{this, Cursor.Offset};
  const char16_t c = stepping::NextCharIn(r, Encoding);
  Cursor.Offset = r.offset;
  return c;
}

void TKVEditorDataWindowed::SkipChars(PosKVEdit& Cursor, int32_t Count) {
  if (stepping::StepFamily(Encoding) != stepping::sfUtf8) {
    TKVEditorDataBinaryReadOnly::SkipChars(Cursor, Count);
    return;
  }
  while (Count > 0 && Cursor.Offset < Size) {
    const int32_t i = Cursor.Offset - WindowStart;
    if (WindowStart >= 0 && i >= 0 && i < WindowLength && WindowBytes[i] < 0x80) {
      const int32_t run = AsciiRunLength(WindowBytes + i, std::min(Count, WindowLength - i));
      Count -= run;
      Cursor.Offset += run;
      continue;
    }
    NextChar(Cursor);
    --Count;
  }
}

char16_t TKVEditorDataWindowed::PrevChar(PosKVEdit& Cursor) {
  if (Cursor.Offset <= 0 || Cursor.Offset > Size) {
    --Cursor.Offset;
    return 0;
  }
  if (DecodesInWindow(Cursor.Offset)) {
    stepping::TSpanReader r{WindowBytes, Cursor.Offset, Cursor.Offset - WindowStart, Size};
    const char16_t c = stepping::PrevCharIn(r, Encoding);
    Cursor.Offset = r.Pos;
    return c;
  }
  TWindowedReader r{this, Cursor.Offset};
  const char16_t c = stepping::PrevCharIn(r, Encoding);
  Cursor.Offset = r.offset;
  return c;
}

bool TKVEditorDataWindowed::NextAnsiChar(PosKVEdit& Cursor, uint8_t& B) {
  if (MaxCharBytes == 1) {
    B = ReadByteForward(Cursor);
    return true;
  }
  const char16_t c = NextChar(Cursor);
  B = static_cast<uint8_t>(c & 0xFF);
  return c < 256;
}

bool TKVEditorDataWindowed::PrevAnsiChar(PosKVEdit& Cursor, uint8_t& B) {
  if (MaxCharBytes == 1) {
    B = ReadByteBackward(Cursor);
    return true;
  }
  const char16_t c = PrevChar(Cursor);
  B = static_cast<uint8_t>(c & 0xFF);
  return c < 256;
}

std::unique_ptr<TKVEditorData> TKVEditorDataWindowed::CopyRangeAt(const PosKVEdit& Cursor, int32_t Stop) {
  return TKVEditorDataBigBuffer::Create(ReadBytes(Cursor, Stop), Encoding);
}

std::string TKVEditorDataWindowed::ReadAnsiText(const PosKVEdit& Cursor, int32_t Stop, EncodingId Target) {
  if (Target != Encoding && Target != encBytes && Encoding != encBytes)
    return TKVEditorDataBinaryReadOnly::ReadAnsiText(Cursor, Stop, Target);
  const TBytes bytes = ReadBytes(Cursor, Stop);
  return std::string(bytes.begin(), bytes.end());
}

TBytes TKVEditorDataWindowed::ReadBytes(const PosKVEdit& Cursor, int32_t Stop) {
  // A backward range is read in order.
  const int32_t from = Clip(std::min(Cursor.Offset, Stop));
  const int32_t to = Clip(std::max(Cursor.Offset, Stop));
  if (to <= from) return TBytes();
  TBytes out(static_cast<size_t>(to - from));
  ReadRange(from, to - from, out.data());
  return out;
}

bool TKVEditorDataWindowed::RangesEqual(const PosKVEdit& Cursor1, int32_t Stop1, const PosKVEdit& Cursor2,
                                        int32_t Stop2) {
  const int32_t length1 = Stop1 - Cursor1.Offset;
  const int32_t length2 = Stop2 - Cursor2.Offset;
  if (length2 < length1) return false;
  if (length1 <= 0) return true;
  // Ranges reaching outside the data hold no bytes to compare.
  if (Cursor1.Offset < 0 || Stop1 > Size || Cursor2.Offset < 0 || Cursor2.Offset + length1 > Size) return false;
  auto inWindow = [&](int32_t from) {
    return WindowStart >= 0 && from >= WindowStart && from + length1 <= WindowStart + WindowLength;
  };
  if (inWindow(Cursor1.Offset) && inWindow(Cursor2.Offset))
    return std::memcmp(WindowBytes + (Cursor1.Offset - WindowStart), WindowBytes + (Cursor2.Offset - WindowStart),
                       static_cast<size_t>(length1)) == 0;
  const TBytes a = ReadBytes(Cursor1, Stop1);
  const TBytes b = ReadBytes(Cursor2, Cursor2.Offset + length1);
  return std::memcmp(a.data(), b.data(), static_cast<size_t>(length1)) == 0;
}

bool TKVEditorDataWindowed::MatchBytes(const std::string& S, PosKVEdit& Cursor, int32_t Stop, bool NoCase) {
  const int32_t length = static_cast<int32_t>(S.size());
  if (length == 0) return true;
  const int32_t c = Cursor.Offset;
  // Only a range that holds every byte of S can match it.
  if (std::abs(int64_t(Stop) - c) < length) return false;
  const auto* s = reinterpret_cast<const uint8_t*>(S.data());
  if (c < Stop) {
    if (c < 0 || int64_t(c) + length > Size) return false;
    BeginScan(c, true);
    for (int32_t i = 0; i < length; ++i) {
      const uint8_t raw = ScanByte(Cursor.Offset, true);
      const uint8_t b = NoCase ? FoldAsciiUpper(raw) : raw;
      ++Cursor.Offset;
      if (b != s[i]) return false;
    }
    return true;
  }
  if (c > Size || c - length < 0) return false;
  BeginScan(c, false);
  for (int32_t i = length - 1; i >= 0; --i) {
    --Cursor.Offset;
    const uint8_t raw = ScanByte(Cursor.Offset, false);
    const uint8_t b = NoCase ? FoldAsciiUpper(raw) : raw;
    if (b != s[i]) return false;
  }
  return true;
}

bool TKVEditorDataWindowed::MatchBytesAt(const std::string& S, PosKVEdit& Cursor, int32_t Stop) {
  return MatchBytes(S, Cursor, Stop, false);
}

bool TKVEditorDataWindowed::MatchBytesAtNoCase(const std::string& S, PosKVEdit& Cursor, int32_t Stop) {
  return MatchBytes(S, Cursor, Stop, true);
}

// Forwards: whole stretches of the window at a time (at most a mebibyte, so
// that an abort is seen), the starts whose match would run past the window's
// end compared byte by byte.
int32_t TKVEditorDataWindowed::SearchBytesForward(const std::string& S, PosKVEdit& Cursor, int32_t Stop,
                                                  bool NoCase) {
  constexpr int32_t kStretch = 1 << 20;
  const int32_t length = static_cast<int32_t>(S.size());
  int32_t pos = Clip(Cursor.Offset);
  const int32_t limit = Clip(Stop);
  TMatchQueue& q = queue_;
  // (SearchBytes answered from the matches gathered while it had them.)
  const bool goesOn = q.Valid && pos == q.From && limit == q.Stop && NoCase == q.NoCase && S == q.Needle;
  // The match answered now is where the next search may go on.
  auto answer = [&](int32_t Start, int32_t End) {
    if (!goesOn) {
      q.Needle = S;
      q.NoCase = NoCase;
      q.Stop = limit;
    }
    q.Valid = true;
    q.From = End;
    q.Count = q.Next = 0;
    return Start;
  };
  q.Valid = false;
  while (limit - pos >= length) {
    if (AbortRequested.load(std::memory_order_relaxed)) {
      Cursor.Offset = pos;
      return -1;
    }
    (void)ScanByte(pos, true);  // places the window on pos
    if (!(WindowStart >= 0 && pos >= WindowStart && pos < WindowStart + WindowLength)) {
      // No window to search in: start by start.
      for (; limit - pos >= length; ++pos) {
        PosKVEdit c;
        c.Offset = pos;
        if (MatchBytes(S, c, limit, NoCase)) {
          Cursor.Offset = c.Offset;
          return answer(pos, c.Offset);
        }
      }
      break;
    }
    const int32_t windowEnd = std::min(WindowStart + WindowLength, limit);
    const int32_t stretchEnd = std::min(windowEnd, pos + kStretch);
    const uint8_t* bytes = WindowBytes + (pos - WindowStart);
    if (goesOn) {
      // Every match in turn: this one and the next ones of the stretch,
      // each the first from the end of the one before.
      int32_t starts[TMatchQueue::kCapacity + 1];
      const int32_t found = FindManyInMemory(bytes, stretchEnd - pos, S, NoCase, starts, TMatchQueue::kCapacity + 1);
      if (found > 0) {
        Cursor.Offset = pos + starts[0] + length;
        answer(pos + starts[0], Cursor.Offset);
        for (int32_t i = 1; i < found; ++i) q.Starts[q.Count++] = pos + starts[i];
        return pos + starts[0];
      }
    } else if (const int32_t found = FindInMemory(bytes, stretchEnd - pos, S, NoCase); found >= 0) {
      Cursor.Offset = pos + found + length;
      return answer(pos + found, Cursor.Offset);
    }
    const int32_t rest = std::max(pos, stretchEnd - length + 1);
    if (stretchEnd == limit) break;
    if (stretchEnd < windowEnd) {
      pos = rest;  // the next stretch overlaps by the starts not yet tried
      continue;
    }
    for (int32_t start = rest; start < stretchEnd; ++start) {
      PosKVEdit c;
      c.Offset = start;
      if (MatchBytes(S, c, limit, NoCase)) {
        Cursor.Offset = c.Offset;
        return answer(start, c.Offset);
      }
    }
    pos = stretchEnd;
  }
  Cursor.Offset = limit;
  return -1;
}

int32_t TKVEditorDataWindowed::SearchBytes(const std::string& S, PosKVEdit& Cursor, int32_t Stop, bool NoCase) {
  AbortRequested.store(false);
  // A search that goes on where the last one's match ended: the next match
  // gathered then, if any is left.
  if (TMatchQueue& q = queue_; q.Next < q.Count && q.Valid && Cursor.Offset == q.From && Clip(Stop) == q.Stop &&
                               NoCase == q.NoCase && S == q.Needle) {
    const int32_t start = q.Starts[q.Next++];
    q.From = Cursor.Offset = start + static_cast<int32_t>(S.size());
    return start;
  }
  const int32_t length = static_cast<int32_t>(S.size());
  if (length == 0) return Cursor.Offset;
  const bool forward = Cursor.Offset < Stop;
  // Forwards by stretches, except for needles too long for them or, without
  // case, too long for the anchored compare.
  if (forward && length <= (NoCase ? kAnchoredNeedle : 65536)) return SearchBytesForward(S, Cursor, Stop, NoCase);
  TKmpMatcher<char> kmp(S, !forward);
  int32_t pos = Clip(Cursor.Offset);
  const int32_t limit = Clip(Stop);
  if (forward ? pos < limit : pos > limit) BeginScan(pos, forward);
  auto fold = [&](uint8_t raw) { return static_cast<char>(NoCase ? FoldAsciiUpper(raw) : raw); };
  while (kmp.Matched() < length && (forward ? pos < limit : pos > limit) &&
         !AbortRequested.load(std::memory_order_relaxed)) {
    if (forward) {
      kmp.Feed(fold(ScanByte(pos, true)));
      ++pos;
    } else {
      --pos;
      kmp.Feed(fold(ScanByte(pos, false)));
    }
  }
  Cursor.Offset = pos;
  if (kmp.Matched() < length) return -1;
  return forward ? pos - length : pos + length;
}

int32_t TKVEditorDataWindowed::FindBytes(const std::string& S, PosKVEdit& Cursor, int32_t Stop) {
  return SearchBytes(S, Cursor, Stop, false);
}

int32_t TKVEditorDataWindowed::FindBytesNoCase(const std::string& S, PosKVEdit& Cursor, int32_t Stop) {
  return SearchBytes(S, Cursor, Stop, true);
}

int32_t TKVEditorDataWindowed::FindManyBytes(const std::string& S, PosKVEdit& Cursor, int32_t Stop, bool NoCase,
                                             int32_t* Starts, int32_t Max) {
  constexpr int32_t kStretch = 1 << 20;
  const int32_t length = static_cast<int32_t>(S.size());
  const int32_t pos = Clip(Cursor.Offset), limit = Clip(Stop);
  // (The needles SearchBytes searches by stretches; the rest go the long way.)
  if (length == 0 || length > (NoCase ? kAnchoredNeedle : 65536) || Max <= 0 || pos > limit) return -1;
  if (!(WindowStart >= 0 && pos >= WindowStart && limit <= WindowStart + WindowLength)) return -1;
  if (limit - pos < length) {
    Cursor.Offset = limit;
    return 0;
  }
  // The matches that begin within the stretch, and whole within the range.
  const int32_t end = static_cast<int32_t>(std::min<int64_t>(limit, int64_t{pos} + kStretch + length - 1));
  const int32_t found = FindManyInMemory(WindowBytes + (pos - WindowStart), end - pos, S, NoCase, Starts, Max);
  for (int32_t i = 0; i < found; ++i) Starts[i] += pos;
  const int32_t after = found > 0 ? Starts[found - 1] + length : pos;
  if (found == Max)
    Cursor.Offset = after;
  else if (end == limit)
    Cursor.Offset = limit;
  else
    // No match begins between the last one's end and the stretch's last
    // start that a match fits behind.
    Cursor.Offset = std::max(after, end - length + 1);
  return found;
}

bool TKVEditorDataWindowed::SpanAt(const PosKVEdit& Cursor, TByteSpan& Span) {
  const int32_t at = Cursor.Offset;
  if (at < 0 || at >= Size) return false;
  auto inWindow = [&] { return WindowStart >= 0 && at >= WindowStart && at < WindowStart + WindowLength; };
  if (!inWindow()) {
    PlaceAndRead(at);
    if (!inWindow()) return false;
  }
  Span.Bytes = WindowBytes;
  Span.First = WindowStart;
  Span.Length = WindowLength;
  Span.Block = nullptr;
  Span.Keep = HoldWindow();
  return true;
}

}  // namespace vtq
