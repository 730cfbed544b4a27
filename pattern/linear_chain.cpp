// Patterns that are one chain of greedy (or possessive) single-unit
// repetitions and word boundaries, as "\b\w+\b" or "[0-9]{1,2} [A-Z][a-z]+",
// run over a UTF-16 string held in place (RunChain), or over the bytes of a
// UTF-8 or single-byte subject (RunByteChain), without the main loop: the states
// that the main loop would pass through are taken here one after the other
// with a small stack of their own, each step counted as the main loop counts
// it, so that the match, the status, the steps and where a search stops are
// the same either way. A repetition may capture its run: the main loop
// opens its group where the run begins, closes it where it ends, and undoes
// both as it backtracks past them (undo records count no step), so a run
// that failed leaves the groups as they were and one that matched leaves
// each such group opened and closed once around its step's last run, which
// is what the runners make once they have matched.
#include <algorithm>
#include <type_traits>

#include "pattern/pattern_matcher.h"
#include "pattern/single_unit_test.h"
#include "pattern/vector_lanes.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vtq {

namespace {

// Tokens of such a chain; longer chains take the main loop.
constexpr size_t kChainStepsMax = 24;
// A token that takes at most this many units below 256 is looked for
// before the word boundary ahead of it is (ChainScanBoundary).
constexpr int kFewUnits = 40;
// The bytes ByteChainScanFirst reads in place from a start that FindMatch
// gave before the first-token scan takes over (a start seldom lies further
// on, and the scan's vector loop passes over longer stretches faster).
constexpr int32_t kOwnStartBytes = 32;
// The filter cache's parts of the byte filters of ByteChainScanFirst (see
// first_token_scan.cpp and subject_bytes.cpp for the others).
constexpr uint8_t kChainFirstBytePart = 125;
constexpr uint8_t kChainSecondBytePart = 126;
// (The part of ScanBoundary's filter of the same bytes, first_token_scan.cpp.)
constexpr uint8_t kChainNextBytePart = 122;
// ByteChainScanBoundary's filter of those bytes where the next token takes
// no character from U+0080 up (the bytes of longer forms left out: not the
// filter above, whose users read the byte before a candidate as a
// character of its own).
constexpr uint8_t kChainNextNarrowBytePart = 127;

// The units below 128 that low accepts as at most eight ranges, each as
// its first unit and its width repeated in eight unit lanes and in sixteen
// byte lanes; count -1 when there are more.
void SetAsciiRanges(const bool* low, int8_t& count, char16_t (*ranges)[2][8], uint8_t (*byteRanges)[2][16]) {
  int n = 0;
  char16_t first[8] = {}, last[8] = {};
  for (int u = 0; u < 128; ++u) {
    if (!low[u]) continue;
    if (u > 0 && low[u - 1]) {
      if (n <= 8) last[n - 1] = char16_t(u);
      continue;
    }
    if (++n <= 8) first[n - 1] = last[n - 1] = char16_t(u);
  }
  count = int8_t(n <= 8 ? n : -1);
  // Only the ranges found are read (the others stay as the caller zeroed them).
  for (int r = 0; r < std::min(n, 8); ++r) {
    for (int lane = 0; lane < 8; ++lane) {
      ranges[r][0][lane] = first[r];
      ranges[r][1][lane] = char16_t(last[r] - first[r]);
    }
    for (int lane = 0; lane < 16; ++lane) {
      byteRanges[r][0][lane] = uint8_t(first[r]);
      byteRanges[r][1][lane] = uint8_t(last[r] - first[r]);
    }
  }
}

#if defined(__SSE2__)
// All ones in the lanes of v that lie in one of the ranges (all below 128).
inline __m128i InAsciiRanges(__m128i v, int count, const char16_t (*ranges)[2][8]) {
  __m128i hit = _mm_setzero_si128();
  for (int r = 0; r < count; ++r)
    hit = _mm_or_si128(hit, UnitLanesInRange(v, _mm_load_si128(reinterpret_cast<const __m128i*>(ranges[r][0])),
                                             _mm_load_si128(reinterpret_cast<const __m128i*>(ranges[r][1]))));
  return hit;
}

// The same over sixteen bytes (a byte from 128 up lies in no range).
inline __m128i BytesInAsciiRanges(__m128i v, int count, const uint8_t (*ranges)[2][16]) {
  __m128i hit = _mm_setzero_si128();
  for (int r = 0; r < count; ++r)
    hit = _mm_or_si128(hit, ByteLanesInRange(v, _mm_load_si128(reinterpret_cast<const __m128i*>(ranges[r][0])),
                                             _mm_load_si128(reinterpret_cast<const __m128i*>(ranges[r][1]))));
  return hit;
}

// All ones in the lanes where a boundary holds by the word classes of the
// unit before (wp) and the unit at (wc) each lane.
inline __m128i BoundaryLanes(const bool (&between)[2][2], __m128i wp, __m128i wc) {
  const __m128i ones = _mm_set1_epi8(-1);
  const __m128i nc = _mm_andnot_si128(wc, ones), np = _mm_andnot_si128(wp, ones);
  __m128i h = _mm_setzero_si128();
  if (between[0][0]) h = _mm_or_si128(h, _mm_and_si128(np, nc));
  if (between[0][1]) h = _mm_or_si128(h, _mm_and_si128(np, wc));
  if (between[1][0]) h = _mm_or_si128(h, _mm_and_si128(wp, nc));
  if (between[1][1]) h = _mm_or_si128(h, _mm_and_si128(wp, wc));
  return h;
}

// All ones in the lanes of v that lie below 128.
inline __m128i AsciiLanes(__m128i v) {
  return _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(short(0xFF80))), _mm_setzero_si128());
}

// Sixteen units (a, then b) as sixteen bytes: each unit below 128 as itself,
// every other as 128, which lies in no ASCII range (min(u, 128), as
// u - max(u - 128, 0), packed without saturating).
inline __m128i UnitsAsBytes(__m128i a, __m128i b) {
  const __m128i top = _mm_set1_epi16(128);
  return _mm_packus_epi16(_mm_sub_epi16(a, _mm_subs_epu16(a, top)), _mm_sub_epi16(b, _mm_subs_epu16(b, top)));
}

struct TRunAt {
  int32_t I, K;
};

#if defined(__x86_64__)
bool RunsHaveAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// RunWholeForms' loop over 32 bytes at a time where the processor has AVX2,
// while 32 characters more fit in want: the bytes below 128 tested through
// the step's nibble table (the low nibble picks a row, a byte from 128 up
// none; the high nibble its bit), whole forms read as Utf8WholeForms reads
// sixteen bytes. It leaves the rest (and 32 bytes where some byte is read
// otherwise) to the sixteen-byte loop; stopped: it ended before a byte
// that is not surely taken.
__attribute__((target("avx2,popcnt"))) TRunAt Avx2RunWholeForms(const uint8_t* bytes, int32_t i, int32_t end,
                                                                int32_t k, int32_t want, const uint8_t* nibbles,
                                                                bool& stopped) {
  const __m256i rows = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(nibbles)));
  const __m256i bitOf = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0,  //
                                         1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i zero = _mm256_setzero_si256();
  while (i + 32 <= end && k + 32 <= want) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
    const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F));
    const __m256i bit = _mm256_shuffle_epi8(bitOf, hi);
    const unsigned in = ~unsigned(_mm256_movemask_epi8(
        _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_shuffle_epi8(rows, v), bit), zero)));
    const unsigned high = unsigned(_mm256_movemask_epi8(v));
    int whole = 32;
    unsigned conts = 0;
    if (high != 0) {
      // (Signed compares: bytes from 128 up are the negative lanes.)
      const unsigned cm = unsigned(_mm256_movemask_epi8(
          _mm256_cmpeq_epi8(_mm256_and_si256(v, _mm256_set1_epi8(char(0xC0))), _mm256_set1_epi8(char(0x80)))));
      const unsigned l2 = unsigned(_mm256_movemask_epi8(_mm256_and_si256(
          _mm256_cmpgt_epi8(v, _mm256_set1_epi8(char(0xC1))), _mm256_cmpgt_epi8(_mm256_set1_epi8(char(0xE0)), v))));
      const unsigned l3 = unsigned(_mm256_movemask_epi8(_mm256_and_si256(
          _mm256_cmpgt_epi8(v, _mm256_set1_epi8(char(0xE0))), _mm256_cmpgt_epi8(_mm256_set1_epi8(char(0xF0)), v))));
      const unsigned past = (l2 & 0x80000000u) | (l3 & 0xC0000000u);
      whole = past != 0 ? __builtin_ctz(past) : 32;
      const unsigned part = whole == 32 ? ~0u : (1u << whole) - 1;
      conts = (((l2 | l3) & part) << 1) | ((l3 & part) << 2);
      if ((high & ~(cm | l2 | l3) & part) != 0 || (cm & part) != conts) break;
    }
    const unsigned part = whole == 32 ? ~0u : (1u << whole) - 1;
    const unsigned out = ~(in | high) & part;
    const int32_t z = out != 0 ? int32_t(__builtin_ctz(out)) : whole;
    i += z;
    k += z - __builtin_popcount(conts & (z == 32 ? ~0u : (1u << z) - 1));
    if (out != 0) {
      stopped = true;
      break;
    }
  }
  return TRunAt{i, k};
}
#endif

// RunByteChain's run of a test that takes every unit from 128 up over UTF-8:
// from index i (a character's start) sixteen bytes at a time while they are
// bytes below 128 in the ranges and whole forms (Utf8WholeForms), which the
// test takes, each counted by its lead (k counts the characters, up to
// want), up to the first byte that is not surely taken, or to the last
// sixteen bytes before end (32 at a time after the first sixteen, with
// AVX2, where the run is long enough). Fewer than sixteen characters before
// want (a bounded run's last ones) are taken from the next sixteen bytes
// while they lie below 128 in the ranges.
[[gnu::noinline]] TRunAt RunWholeForms(const uint8_t* bytes, int32_t i, int32_t end, int32_t k, int32_t want,
                                       int count, const uint8_t (*ranges)[2][16], const uint8_t* nibbles) {
  // (Most runs end within their first sixteen bytes: the wider loop comes
  // in after them.)
  bool first = true;
  while (i + 16 <= end && k + 16 <= want) {
#if defined(__x86_64__)
    if (!first && i + 64 <= end && k + 64 <= want && RunsHaveAvx2()) {
      bool stopped = false;
      const TRunAt r = Avx2RunWholeForms(bytes, i, end, k, want, nibbles, stopped);
      if (stopped) return r;
      i = r.I;
      k = r.K;
      if (i + 16 > end || k + 16 > want) break;
    }
#else
    (void)nibbles;
#endif
    first = false;
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const unsigned in = unsigned(_mm_movemask_epi8(BytesInAsciiRanges(v, count, ranges)));
    unsigned conts = 0;
    const int whole = Utf8WholeForms(v, conts);
    // (Where some form is not whole: up to the first byte from 128 up.)
    const unsigned part = whole > 0 ? (1u << whole) - 1 : 0xFFFFu;
    const unsigned out = ~(in | (whole > 0 ? unsigned(_mm_movemask_epi8(v)) : 0u)) & part;
    const int32_t z = out != 0 ? int32_t(__builtin_ctz(out)) : (whole > 0 ? whole : 16);
    i += z;
    k += z - Bits16(conts & ((1u << z) - 1));
    if (out != 0) return TRunAt{i, k};
  }
  if (k < want && want - k < 16 && i + 16 <= end) {
    // (A byte from 128 up lies in no range: the run stops before it.)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const unsigned out = ~unsigned(_mm_movemask_epi8(BytesInAsciiRanges(v, count, ranges))) & ((1u << (want - k)) - 1);
    const int32_t z = out != 0 ? int32_t(__builtin_ctz(out)) : want - k;
    i += z;
    k += z;
  }
  return TRunAt{i, k};
}

// RunByteChain's run of a test whose units below 128 are its byte ranges,
// over bytes where each byte below 128 is the character of its value: from
// index i sixteen bytes at a time (read up to limit, the end of the bytes
// in memory) while they lie in the ranges, up to the first that does not
// (left to the caller's test), to end (i) or to want characters (k).
inline TRunAt AsciiRunEnd(const uint8_t* bytes, int32_t i, int32_t end, int32_t limit, int32_t k, int32_t want,
                          int count, const uint8_t (*ranges)[2][16]) {
  while (i + 16 <= limit) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const unsigned m = ~unsigned(_mm_movemask_epi8(BytesInAsciiRanges(v, count, ranges))) & 0xFFFFu;
    const int32_t z = m != 0 ? int32_t(__builtin_ctz(m)) : 16;
    const int32_t room = std::min(end - i, want - k);
    if (z >= room) return TRunAt{i + room, k + room};
    i += z;
    k += z;
    if (m != 0) break;
  }
  return TRunAt{i, k};
}
#endif

// Whether a single-unit token takes every unit from 128 up (a negated
// character or class of ASCII units, case and all); false when unsure.
bool TakesEveryNonAscii(const TPatternToken* t) {
  if (!t->Negated) return false;
  if (t->Kind == tkChar) return t->Caseless == 0 && t->Ch < 128;
  return t->Kind == tkCharClass && t->CharSet->High < 128;
}

// The end (a unit index) of the longest run of at most n units from `from`
// that step s takes, over the units of a string whose subject ends at
// endUnit; the vector loop may read units up to textUnits (the end of the
// text, beyond the subject's end and the run's limit), never using them.
template <class TStep>
inline int32_t ChainRunEnd(const char16_t* units, int32_t endUnit, int32_t textUnits, const TStep& s, int32_t from,
                         int64_t n) {
  const int32_t last = int32_t(std::min<int64_t>(endUnit, int64_t(from) + n));
  const bool* const low = s.Low;
  int32_t at = from;
  while (at < last) {
#if defined(__SSE2__)
    // Eight units at a time up to the first that is not surely taken (one
    // outside the ranges, or not ASCII: tested one by one below).
    if (s.AsciiRangeCount >= 0 && last - at >= 4) {
      while (at < last && at + 8 <= textUnits) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
        __m128i taken = InAsciiRanges(v, s.AsciiRangeCount, s.AsciiRanges);
        // (Units from 128 up are taken too where the test takes them all.)
        if (s.TakesNonAscii) taken = _mm_or_si128(taken, _mm_andnot_si128(AsciiLanes(v), _mm_set1_epi16(-1)));
        const unsigned m = ~unsigned(_mm_movemask_epi8(taken)) & 0xFFFFu;
        if (m == 0) {
          at += 8;
          continue;
        }
        at += int32_t(__builtin_ctz(m) / 2);
        if (at >= last) return last;
        if (units[at] < 128) return at;  // outside the ranges: refused
        break;
      }
      if (at >= last) return last;
    }
#endif
    const char16_t c = units[at];
    if (c < 256 ? !low[c] : !SingleUnitAccepts(s.Token, c)) break;
    ++at;
  }
  return at;
}

// (A capture is left to BuildChain.)
bool PlainChainToken(const TPatternToken* t) {
  return t->Parent == nullptr && t->Alternative == nullptr && !t->OnMatch && !t->OnFail &&
         t->BalanceGroup == nullptr && !t->OpensCapture && !t->IsCondition &&
         !t->IsFail && !t->IsEmpty && !t->Backward && !t->Lazy && t->MaxCount >= 1 && t->MinCount <= t->MaxCount;
}

// The body of a group that a chain may take as steps of its own: a group
// token taken once, greedy, without alternatives, events, lookaround or
// balancing, around a chain of single-unit repetitions without
// alternatives, events or captures of their own, one of which takes a unit
// at least (so that the group's iteration is never empty); nullptr for any
// other token. Entering such a group pushes its entry and opens its
// capture; once its body matched, it closes the capture and goes on.
const TPatternToken* ChainGroupBody(const TPatternToken* g) {
  if (g->Kind != tkGroup || g->Parent != nullptr || g->Alternative != nullptr || g->MinCount != 1 ||
      g->MaxCount != 1 || g->Lazy || g->Possessive || g->Atomic || g->Negative || g->ZeroWidth || g->Backward ||
      g->IsAnchor || g->LookbehindMax > 0 || g->IsCondition || g->OnMatch || g->OnFail ||
      g->BalanceGroup != nullptr || g->OpensCapture || g->KeepsInnerCaptures || g->CallGroup != nullptr ||
      (g->CaptureGroup != nullptr && g->CaptureGroup->Called))
    return nullptr;
  bool consumes = false;
  int32_t tokens = 0;
  for (const TPatternToken* c = g->Child;; c = c->Next) {
    // (The group's return passes its capture's undo record and an entry per
    // token at most, fewer than make a step: see kSubChainScanPerStep.)
    if (++tokens > kSubChainScanPerStep - 2) return nullptr;
    // (The body's last token returns to the group; the others go on.)
    if (c == nullptr || c->NextNotOwned || c->Parent != (c->Next == nullptr ? g : nullptr) ||
        c->Alternative != nullptr || c->OnMatch || c->OnFail || c->CaptureGroup != nullptr ||
        c->BalanceGroup != nullptr || c->OpensCapture || c->IsCondition || c->IsFail || c->IsEmpty ||
        c->Backward || c->Lazy || c->ZeroWidth || c->IsAnchor || !IsSingleUnitKind(c->Kind) || !c->SingleChar ||
        c->MaxCount < 1 || c->MaxCount < c->MinCount)
      return nullptr;
    consumes = consumes || c->MinCount >= 1;
    if (c->Next == nullptr) break;
  }
  return consumes ? g->Child : nullptr;
}

// Whether the chain runners make t's capture as the main loop makes it: a
// repetition that takes a unit at least, so that every run of it that
// matched opens its group where it began and closes it where it ended (no
// unset capture for a run of none), of a group no call enters.
bool ChainCaptureFits(const TPatternToken* t) {
  return t->CaptureGroup == nullptr || (t->MinCount >= 1 && !t->CaptureGroup->Called);
}

}  // namespace

bool TPatternMatcher::ChainUsable() {
  if (ChainKnown >= 0) return ChainKnown != 0;
  if (FixedPattern && ChainMadeFor == Pattern.get()) {
    // A fixed pattern's steps, as an earlier search made them.
    ChainKnown = ChainMadeKnown;
  } else {
    BuildChain();
    ChainMadeFor = Pattern.get();
    ChainMadeKnown = ChainKnown;
  }
  return ChainKnown != 0;
}

void TPatternMatcher::BuildChain() {
  ChainKnown = 0;
  Chain.clear();
  ChainCaptures = false;
  ChainGroups = false;
  const TPattern& p = *Pattern;
  if (p.Anchored || p.LongestMatch || p.ShortestMatch || p.PostMatch != nullptr || p.FirstChars != nullptr || p.SearchStartIsEdge ||
      p.Start == nullptr || p.Start->MinCount < 1)
    return;
  bool consumes = false;
  // The group whose body the walk is in, and the step its body began at.
  const TPatternToken* group = nullptr;
  size_t groupFirst = 0;
  for (const TPatternToken* u = p.Start; u != nullptr;) {
    const TPatternToken* body = group == nullptr ? ChainGroupBody(u) : nullptr;
    if (Chain.size() >= kChainStepsMax ||
        (body == nullptr && group == nullptr && (!PlainChainToken(u) || !ChainCaptureFits(u)))) {
      Chain.clear();
      return;
    }
    if (body != nullptr) {
      group = u;
      groupFirst = Chain.size();
    }
    const TPatternToken* t = body != nullptr ? body : u;
    TChainStep s{};
    s.Token = t;
    s.Group = body != nullptr ? u : nullptr;
    s.Capture = group == nullptr ? u->CaptureGroup : body != nullptr ? u->CaptureGroup : nullptr;
    s.CaptureLast = int32_t(Chain.size());
    s.Min = t->MinCount;
    s.Max = t->MaxCount;
    if (t->Kind == tkWordBoundary && t->ZeroWidth && !t->IsAnchor && t->MinCount == 1 && t->MaxCount == 1 &&
        s.Capture == nullptr) {
      s.Boundary = true;
      for (int before = 0; before < 2; ++before)
        for (int after = 0; after < 2; ++after)
          s.Between[before][after] = WordBoundaryBetween(t->WordBoundaryKind, before != 0, after != 0);
      for (int c = 0; c < 256; ++c) s.Low[c] = IsWordClass(const_cast<TPatternToken*>(t), char16_t(c));
    } else if (IsSingleUnitKind(t->Kind) && t->SingleChar && !t->ZeroWidth && !t->IsAnchor) {
      s.Entries = !t->Possessive;
      SingleUnitLow(t, s.Low);
      s.TakesNonAscii = TakesEveryNonAscii(t);
      s.RefusesNonAscii = !SingleUnitMayAcceptHigh(t) && std::count(s.Low + 128, s.Low + 256, true) == 0;
      s.FewUnits = std::count(s.Low, s.Low + 256, true) <= kFewUnits;
      s.NoAsciiLetter = std::none_of(s.Low + 'A', s.Low + 'Z' + 1, [](bool b) { return b; }) &&
                        std::none_of(s.Low + 'a', s.Low + 'z' + 1, [](bool b) { return b; });
      if (t->MinCount >= 1) consumes = true;
    } else {
      Chain.clear();
      return;
    }
    SetAsciiRanges(s.Low, s.AsciiRangeCount, s.AsciiRanges, s.AsciiByteRanges);
    for (int u = 0; u < 128; ++u)
      if (s.Low[u]) s.AsciiNibbles[u & 15] = uint8_t(s.AsciiNibbles[u & 15] | (1u << (u >> 4)));
    Chain.push_back(s);
    if (group != nullptr && t->Next == nullptr) {
      // The body's last step: the group's capture closes where it ends.
      Chain[groupFirst].CaptureLast = int32_t(Chain.size()) - 1;
      u = group->Next;
      group = nullptr;
    } else {
      u = t->Next;
    }
  }
  // (The runners begin with the main loop's scan for the first token's
  // first unit, which a group's body that may begin empty has not.)
  if (!consumes || Chain[0].Min < 1) {
    Chain.clear();
    return;
  }
  for (const TChainStep& s : Chain) {
    ChainCaptures = ChainCaptures || s.Capture != nullptr;
    ChainGroups = ChainGroups || s.Group != nullptr;
  }
  for (size_t k = Chain.size(); k-- > 0;) {
    TChainStep& s = Chain[k];
    const bool one = !s.Boundary && s.Group == nullptr && s.Min == 1 && s.Max == 1;
    s.Tail = !one ? 0 : k + 1 < Chain.size() ? Chain[k + 1].Tail + 1 : 1;
  }
  ChainStarts.assign(ChainCaptures ? Chain.size() : 0, PosKVEdit{});
  ChainKnown = 1;
}

// ScanBoundary over the units in place, for a chain that begins with a word
// boundary (the search start is no edge of the chain patterns). Where the
// boundary holds but the unit after it is not one the next token needs
// first, the run from there would fail at once, having counted no step and
// changed nothing, and FindMatch would go on with the next start: the scan
// goes on instead.
bool TPatternMatcher::ChainScanBoundary(const TChainStep& s, const TChainStep* next) {
  const char16_t* const units = SpanUnits;
  if (next != nullptr && TestPos.Offset > SubjectStart) {
    // Most starts of a chain with many matches lie a unit or two after the
    // last match (the next word): the positions between units below 256
    // there are read first, as the loops below would read them.
    const int32_t last = std::min(std::min(TestPos.Offset + 6, SearchEnd.Offset), SubjectEnd - 2);
    for (int32_t pos = TestPos.Offset; pos <= last; pos += 2) {
      const char16_t p = units[pos / 2 - 1], c = units[pos / 2];
      if ((p | c) >= 256) break;
      if (s.Between[s.Low[p]][s.Low[c]] && next->Low[c]) {
        TestPos.Offset = pos;
        MatchStart = TestPos;
        Position = TestPos;
        Repeat = 1;
        return true;
      }
    }
  }
  const TPatternWordBoundaryKind k = s.Token->WordBoundaryKind;
  const bool negated = WordBoundaryNegated(k);
  auto cls = [&](char16_t c) { return c < 256 ? s.Low[c] : IsWordClass(const_cast<TPatternToken*>(s.Token), c); };
  // Whether the run from a boundary at pos fails at once in the next token.
  auto failsAfter = [&](int32_t pos) {
    if (next == nullptr) return false;
    if (pos >= SubjectEnd) return true;
    const char16_t c = units[pos / 2];
    return !(c < 256 ? next->Low[c] : SingleUnitAccepts(next->Token, c));
  };
  int32_t pos = TestPos.Offset;
  if (pos >= SubjectEnd) return false;
  bool n = cls(units[pos / 2]);
  bool holds;
  if (pos <= SubjectStart)
    holds = !WordBoundaryIsEnd(k) && n != negated;
  else
    holds = s.Between[cls(units[pos / 2 - 1])][n];
  const int32_t searchEnd = SearchEnd.Offset;
  if ((!holds || failsAfter(pos)) && next != nullptr && next->FewUnits) {
    // The units the next token takes are looked for first, and the
    // boundary is tested before each (from the first position on that may
    // hold: one before the subject's end and not after the search's).
    const TUnitFilter& f = TokenFilter(next->Token);
    const size_t stop = size_t(std::min(searchEnd / 2 + 1, SubjectEnd / 2));
    size_t j = size_t(pos / 2) + 1;
    while (true) {
      if (Status != pmsNone) return false;
      j = FindUnitCandidate(units, j, stop, f);
      if (j >= stop) return false;
      const char16_t c = units[j];
      if ((c < 256 ? next->Low[c] : SingleUnitAccepts(next->Token, c)) && s.Between[cls(units[j - 1])][cls(c)]) break;
      ++j;
    }
    TestPos.Offset = int32_t(2 * j);
    MatchStart = TestPos;
    Position = TestPos;
    Repeat = 1;
    return true;
  }
#if defined(__SSE2__)
  const bool vector = s.AsciiRangeCount >= 0 && (next == nullptr || next->AsciiRangeCount >= 0);
  // Most starts lie a unit or two ahead: the vector loop waits for a few steps.
  int scalarSteps = 0;
#endif
  while (!holds || failsAfter(pos)) {
    if (Status != pmsNone) return false;
#if defined(__SSE2__)
    // The next eight positions at once, while all of them lie before the
    // subject's end and within the search: each is passed over as below
    // unless the boundary holds there and the next token takes its unit, or
    // a unit around it is not ASCII (the loop below decides those).
    if (vector && ++scalarSteps > 4 && pos + 16 < SubjectEnd && pos + 16 <= searchEnd) {
      const __m128i ones = _mm_set1_epi16(-1);
      const int32_t from = pos;
      while (pos + 16 < SubjectEnd && pos + 16 <= searchEnd) {
        const char16_t* u = units + pos / 2;
        const __m128i cur = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + 1));
        const __m128i prev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u));
        const __m128i wc = InAsciiRanges(cur, s.AsciiRangeCount, s.AsciiRanges);
        const __m128i wp = InAsciiRanges(prev, s.AsciiRangeCount, s.AsciiRanges);
        __m128i h = BoundaryLanes(s.Between, wp, wc);
        if (next != nullptr)
          h = _mm_and_si128(h, InAsciiRanges(cur, next->AsciiRangeCount, next->AsciiRanges));
        __m128i known = _mm_and_si128(AsciiLanes(cur), AsciiLanes(prev));
        // (Where the next token refuses every unit from 128 up, a position
        // before one is passed over whatever the boundary.)
        if (next != nullptr && next->RefusesNonAscii) known = _mm_or_si128(known, _mm_andnot_si128(AsciiLanes(cur), ones));
        const unsigned m = unsigned(_mm_movemask_epi8(_mm_or_si128(h, _mm_andnot_si128(known, ones))));
        if (m == 0) {
          pos += 16;
          continue;
        }
        // Lane k is the position pos + 2 (k + 1): stop just before it.
        pos += 2 * int32_t(__builtin_ctz(m) / 2);
        break;
      }
      if (pos != from) n = cls(units[pos / 2]);
    }
#endif
    pos += 2;
    if (pos > searchEnd) return false;
    const bool p = n;
    if (pos >= SubjectEnd) {
      if (WordBoundaryIsStart(k) || p == negated || next != nullptr) return false;
      break;
    }
    n = cls(units[pos / 2]);
    holds = s.Between[p][n];
  }
  // Found1 at pos, field by field (the cursors differ only in their offsets).
  TestPos.Offset = pos;
  MatchStart = TestPos;
  Position = TestPos;
  Repeat = 1;
  return true;
}

namespace {

// The step that tests the unit after a start in the pair scans of
// ChainScanFirst and ByteChainScanFirst: the first step itself where it needs
// two units or more, the second where the first takes exactly one and the
// second needs one at once; nullptr where there is none.
template <class TSteps>
const auto* PairScanSecond(const TSteps& Chain) {
  const auto& s = Chain[0];
  if (s.Min >= 2) return &s;
  if (s.Min == 1 && s.Max == 1 && Chain.size() > 1 && !Chain[1].Boundary && Chain[1].Min >= 1) return &Chain[1];
  return static_cast<decltype(&s)>(nullptr);
}

// Whether a chain step's test takes the character.
template <class TStep>
bool ChainStepAccepts(const TStep& st, char16_t c) {
  return c < 256 ? st.Low[c] : SingleUnitAccepts(st.Token, c);
}

// How many units (or bytes) from a start the chain's own first-step scans
// read in place before the first-token scan's wide loop takes over: most
// starts of a chain with many matches lie within them, and a longer
// stretch without one is passed over faster by that loop.
constexpr int32_t kOwnScanUnits = 64;

#if defined(__SSE2__)
// The first index in [from, end) whose unit step s takes, read in place:
// eight units at a time through its ASCII ranges (every unit from 128 up
// is tested on its own, unless the step refuses them all), up to `ahead`
// (and while eight units lie before textUnits, the end of the text: units
// beyond end are read, never taken); -1 where none was found before then
// (the caller's scan goes on from the last index read, `at`).
template <class TStep>
int32_t ChainFirstUnit(const char16_t* units, int32_t from, int32_t end, int32_t ahead, int32_t textUnits,
                       const TStep& s, int32_t& at) {
  at = from;
  // Sixteen units at a time as bytes (UnitsAsBytes): one range test for
  // both halves, and the units from 128 up are the bytes' high bits.
  while (at < end && at < ahead && at + 16 <= textUnits) {
    const __m128i b = UnitsAsBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at)),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at + 8)));
    unsigned m = unsigned(_mm_movemask_epi8(BytesInAsciiRanges(b, s.AsciiRangeCount, s.AsciiByteRanges)));
    if (!s.RefusesNonAscii) m |= unsigned(_mm_movemask_epi8(b));
    while (m != 0) {
      const int32_t i = at + int32_t(__builtin_ctz(m));
      if (i >= end) return end;
      const char16_t c = units[i];
      // (A unit below 128 here lies in the ranges.)
      if (c < 128 || s.TakesNonAscii || ChainStepAccepts(s, c)) return i;
      m &= m - 1;
    }
    at += 16;
  }
  const __m128i ones = _mm_set1_epi16(-1);
  while (at < end && at < ahead && at + 8 <= textUnits) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
    __m128i cand = InAsciiRanges(v, s.AsciiRangeCount, s.AsciiRanges);
    if (!s.RefusesNonAscii) cand = _mm_or_si128(cand, _mm_andnot_si128(AsciiLanes(v), ones));
    unsigned m = unsigned(_mm_movemask_epi8(cand)) & 0x5555u;
    while (m != 0) {
      const int32_t i = at + int32_t(__builtin_ctz(m) / 2);
      if (i >= end) return end;
      const char16_t c = units[i];
      // (A unit below 128 here lies in the ranges.)
      if (c < 128 || s.TakesNonAscii || ChainStepAccepts(s, c)) return i;
      m &= m - 1;
    }
    at += 8;
  }
  if (at >= end) {
    at = end;
    return end;
  }
  return -1;
}

// Utf8ChainStart for one step that refuses every character from 128 up or
// takes every one: no form needs to be whole. A byte below 128 is a
// character of its own, which no form takes as a continuation byte, so the
// first byte in the step's ranges or from 128 up after a start is a start
// too. A step that refuses them all starts only at a byte below 128 in its
// ranges: forms are passed over unread, except the leads of overlong forms
// (C0, C1, E0), which the decoder may read as characters below 128 and give
// the search back there. One that takes them all starts at the first byte
// from 128 up where that is a whole form read as a character from 128 up
// (anything else gives the search back there). Also given back: a start at
// stop or beyond it. The bytes read sixteen at a time up to `ahead` (and
// while sixteen lie before pairStop); -1 where none was found, with at the
// first start not passed over (moved back to the lead of a form the last
// sixteen bytes cut).
template <class TStep, class TForm>
[[gnu::always_inline]] inline int32_t Utf8OneStepStart(const uint8_t* bytes, int32_t& at, int32_t stop,
                                                      int32_t pairStop, int32_t ahead,
                                                      const TStep& s, const TForm& form, int32_t& len) {
  const int32_t from = at;
  const bool takes = s.TakesNonAscii;
  const __m128i twoLeads = _mm_set1_epi8(char(0xFE)), c0 = _mm_set1_epi8(char(0xC0)), e0 = _mm_set1_epi8(char(0xE0));
  // The bytes that stop the loop: the forms' bytes it does not pass over.
  const auto odd = [&](__m128i v) {
    return takes ? v : _mm_or_si128(_mm_cmpeq_epi8(_mm_and_si128(v, twoLeads), c0), _mm_cmpeq_epi8(v, e0));
  };
  // The start (or the give-back) at lane j of the sixteen bytes from at.
  const auto at16 = [&](unsigned in, unsigned stops) {
    const int j = __builtin_ctz(in | stops);
    const int32_t p = at + j;
    at = p;
    if (p >= stop) return -1;
    if ((stops >> j & 1) == 0) {
      len = 1;
      return p;
    }
    char16_t c = 0;
    if (!takes || (len = form(p, c)) == 0 || c < 128) return -1;
    return p;
  };
  bool first16 = true;
  while (at < stop && at < ahead && at + 16 <= pairStop) {
    // Sixteen bytes at a time (most starts lie in the first sixteen); after
    // them, where 48 lie before pairStop, three stretches are tested at once
    // (each range's bounds loaded once).
    if (!first16 && at + 48 <= pairStop) {
      __m128i v[3], hit[3];
      for (int q = 0; q < 3; ++q) {
        v[q] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + 16 * q));
        hit[q] = _mm_setzero_si128();
      }
      for (int r = 0; r < s.AsciiRangeCount; ++r) {
        const __m128i lo = _mm_load_si128(reinterpret_cast<const __m128i*>(s.AsciiByteRanges[r][0]));
        const __m128i width = _mm_load_si128(reinterpret_cast<const __m128i*>(s.AsciiByteRanges[r][1]));
        for (int q = 0; q < 3; ++q) hit[q] = _mm_or_si128(hit[q], ByteLanesInRange(v[q], lo, width));
      }
      const __m128i any = _mm_or_si128(_mm_or_si128(_mm_or_si128(hit[0], hit[1]), hit[2]),
                                       _mm_or_si128(_mm_or_si128(odd(v[0]), odd(v[1])), odd(v[2])));
      if (_mm_movemask_epi8(any) == 0) {
        at += 48;
        continue;
      }
      for (int q = 0;; ++q, at += 16) {
        const unsigned in = unsigned(_mm_movemask_epi8(hit[q]));
        const unsigned stops = unsigned(_mm_movemask_epi8(odd(v[q])));
        if ((in | stops) != 0) return at16(in, stops);
      }
    }
    first16 = false;
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    const unsigned in = unsigned(_mm_movemask_epi8(BytesInAsciiRanges(v, s.AsciiRangeCount, s.AsciiByteRanges)));
    const unsigned stops = unsigned(_mm_movemask_epi8(odd(v)));
    if ((in | stops) != 0) return at16(in, stops);
    at += 16;
  }
  for (int32_t k = 1; k <= 3 && at - k >= from; ++k) {
    const uint8_t b = bytes[at - k];
    if (b < 0x80) break;
    if (b >= 0xC0) {
      at -= k;
      break;
    }
  }
  return -1;
}

#if defined(__x86_64__)
// Utf8ChainStart's pair loop 32 bytes at a time where the processor has
// AVX2: from index at (a character's start), while the 32 bytes from there
// lie before stop and the byte after them before pairStop, passes over each
// stretch that is whole forms as Utf8WholeForms reads them (a form that
// runs past the stretch left to the next one) and holds no candidate of
// that loop: a byte below 128 in the first step's ranges (the count and
// ranges of a step) followed by one from 128 up or one in the next step's
// ranges, nor, where the first step may take a character from 128 up
// (someHigh), the lead of a form followed by such a byte. Answers the
// first index not passed over (a character's start: the first candidate
// where it stopped at one), which the sixteen-byte loop reads on (I), and
// the quiet sixteen-byte stretches in a row from still on (K), counted as
// that loop counts them (two for 32 bytes below 128): at four it hands the
// rest to the first-token scan.
__attribute__((target("avx2"))) TRunAt Avx2QuietPairStretches(const uint8_t* bytes, int32_t at, int32_t stop,
                                                              int32_t pairStop, int count,
                                                              const uint8_t (*ranges)[2][16], int nextCount,
                                                              const uint8_t (*nextRanges)[2][16], bool someHigh,
                                                              int still) {
  const __m256i zero = _mm256_setzero_si256();
  while (at + 32 <= stop && at + 33 <= pairStop) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
    const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at + 1));
    // (Each range's lanes as ByteLanesInRange finds them.)
    __m256i in = zero, in1 = zero;
    for (int q = 0; q < count; ++q) {
      const __m256i lo = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(ranges[q][0])));
      const __m256i width = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(ranges[q][1])));
      in = _mm256_or_si256(in, _mm256_cmpeq_epi8(_mm256_subs_epu8(_mm256_sub_epi8(v, lo), width), zero));
    }
    for (int q = 0; q < nextCount; ++q) {
      const __m256i lo = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(nextRanges[q][0])));
      const __m256i width =
          _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(nextRanges[q][1])));
      in1 = _mm256_or_si256(in1, _mm256_cmpeq_epi8(_mm256_subs_epu8(_mm256_sub_epi8(v1, lo), width), zero));
    }
    const unsigned ok1 = unsigned(_mm256_movemask_epi8(_mm256_or_si256(v1, in1)));
    unsigned cand = unsigned(_mm256_movemask_epi8(in)) & ok1;
    const unsigned high = unsigned(_mm256_movemask_epi8(v));
    if (high == 0) {
      if (cand != 0) return TRunAt{at + int32_t(__builtin_ctz(cand)), still};
      at += 32;
      if ((still += 2) >= 4) break;
      continue;
    }
    // (Signed compares: bytes from 128 up are the negative lanes.)
    const unsigned cm = unsigned(_mm256_movemask_epi8(
        _mm256_cmpeq_epi8(_mm256_and_si256(v, _mm256_set1_epi8(char(0xC0))), _mm256_set1_epi8(char(0x80)))));
    const unsigned l2 = unsigned(_mm256_movemask_epi8(_mm256_and_si256(
        _mm256_cmpgt_epi8(v, _mm256_set1_epi8(char(0xC1))), _mm256_cmpgt_epi8(_mm256_set1_epi8(char(0xE0)), v))));
    const unsigned l3 = unsigned(_mm256_movemask_epi8(_mm256_and_si256(
        _mm256_cmpgt_epi8(v, _mm256_set1_epi8(char(0xE0))), _mm256_cmpgt_epi8(_mm256_set1_epi8(char(0xF0)), v))));
    // A form that runs past the stretch: the part before its lead (30 or
    // 31 bytes).
    const unsigned past = (l2 & 0x80000000u) | (l3 & 0xC0000000u);
    const int whole = past != 0 ? __builtin_ctz(past) : 32;
    const unsigned part = past != 0 ? (1u << whole) - 1 : ~0u;
    const unsigned conts = (((l2 | l3) & part) << 1) | ((l3 & part) << 2);
    if ((high & ~(cm | l2 | l3) & part) != 0 || (cm & part) != conts) break;
    if (someHigh) {
      // The last bytes of forms followed by such a byte, and their leads.
      const unsigned ends = conts & ~(conts >> 1) & ok1;
      cand |= (l2 | l3) & ((ends >> 1) | (ends >> 2));
    }
    still = 0;
    if ((cand &= part) != 0) return TRunAt{at + int32_t(__builtin_ctz(cand)), still};
    at += whole;
  }
  return TRunAt{at, still};
}
#endif

// The first start from index `at` (a character's start) of the bytes of a
// UTF-8 subject whose bytes below 128 are the characters of their values,
// read in place sixteen at a time where their forms are whole
// (Utf8WholeForms): the first index whose character step s takes and,
// where next is given, whose next character next takes; each such index
// is tested on its own (ASCII bytes through the steps' ranges, forms decoded
// by form(i, c), which answers a form's length). A byte below 128 is passed
// over where s's ranges refuse it or the byte after it is one below 128 that
// next's refuse; a form where s refuses every character from 128 up, or
// the byte after it is one below 128 that next's ranges refuse. The start's
// first character's length in len; -1 where none was found before a
// stretch the loop does not read (some form that is not whole, fewer than
// seventeen bytes before pairStop, the subject's end or the part read in
// place; a start at stop, the limit, or beyond it; a form read no other
// way), with at the first start not passed over. It also gives the rest
// to the first-token scan's wider loops from `ahead` on, and after four
// stretches in a row of bytes below 128 without a candidate.
template <bool kWide, class TStep, class TForm>
int32_t Utf8ChainStart(const uint8_t* bytes, int32_t& at, int32_t stop, int32_t pairStop, int32_t ahead,
                       const TStep& s, const TStep* next, const TForm& form, int32_t& len) {
  if (next == nullptr && (s.RefusesNonAscii || s.TakesNonAscii))
    return Utf8OneStepStart(bytes, at, stop, pairStop, ahead, s, form, len);
  int still = 0;
  while (at < stop && at < ahead && at + 17 <= pairStop) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    const unsigned inS = unsigned(_mm_movemask_epi8(BytesInAsciiRanges(v, s.AsciiRangeCount, s.AsciiByteRanges)));
    // The quiet test first: sixteen bytes below 128 that s refuses hold
    // no candidate and no form (as below, without the forms' test and the
    // byte after each).
    if ((inS | unsigned(_mm_movemask_epi8(v))) == 0) {
      if (++still >= 4) return -1;
      at += 16;
      continue;
    }
    unsigned conts = 0;
    const int whole = Utf8WholeForms(v, conts);
    if (whole == 0) return -1;
    const unsigned part = whole == 16 ? 0xFFFFu : (1u << whole) - 1;
    const unsigned high = unsigned(_mm_movemask_epi8(v)) & part;
    const unsigned leads = high & ~conts;
    unsigned cand;
    if (next == nullptr) {
      cand = (inS | (s.RefusesNonAscii ? 0u : leads)) & part;
    } else {
      // Lane j: the byte after j may begin a character next takes.
      const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + 1));
      const unsigned ok1 = unsigned(_mm_movemask_epi8(v1)) |
                           unsigned(_mm_movemask_epi8(BytesInAsciiRanges(v1, next->AsciiRangeCount, next->AsciiByteRanges)));
      cand = inS & ok1;
      if (!s.RefusesNonAscii) {
        // The last bytes of forms followed by such a byte, and the leads of
        // those forms (of two bytes: one before; of three: two before).
        const unsigned ends = conts & ~(conts >> 1) & ok1;
        cand |= leads & ((ends >> 1) | (ends >> 2));
      }
      cand &= part;
    }
    if (cand == 0) {
      at += whole;
      if (high == 0) {
        if (++still >= 4) return -1;
        continue;
      }
      still = 0;
#if defined(__x86_64__)
      if constexpr (kWide) {
        const TRunAt r = Avx2QuietPairStretches(bytes, at, std::min(stop, ahead), pairStop, s.AsciiRangeCount,
                                                s.AsciiByteRanges, next->AsciiRangeCount, next->AsciiByteRanges,
                                                !s.RefusesNonAscii, still);
        at = r.I;
        if ((still = r.K) >= 4) return -1;
      }
#endif
      continue;
    }
    still = 0;
    for (; cand != 0; cand &= cand - 1) {
      const int32_t p = at + int32_t(__builtin_ctz(cand));
      if (p >= stop) {
        at = p;
        return -1;
      }
      char16_t c = bytes[p];
      int32_t n = 1;
      if (c >= 128) {
        n = form(p, c);
        if (n == 0) {
          at = p;
          return -1;
        }
        if (!s.TakesNonAscii && !ChainStepAccepts(s, c)) continue;
      }
      if (next != nullptr) {
        char16_t d = bytes[p + n];
        if (d >= 128 && form(p + n, d) == 0) {
          at = p;
          return -1;
        }
        if (!ChainStepAccepts(*next, d)) continue;
      }
      len = n;
      return p;
    }
    at += whole;
  }
  return -1;
}
#endif

}  // namespace

// ScanFirstToken over the units in place, for a chain that begins with a
// single-unit repetition that needs two units or more, or with one that
// takes exactly one unit before a token that needs one at once. Where the
// unit after a found start is one the run from there refuses, that run
// would fail in its first tokens, having counted no step and changed
// nothing, and FindMatch would go on with the next start: the scan goes on
// instead (unless FindMatch passes over starts of its own), and from the
// first such start on it looks for pairs of units (the one at a start and
// the one after it) eight at a time. A chain that begins with a possessive
// repetition of one unit or more, without a bound, before a token that
// needs a unit at once, is scanned by runs: where the token refuses the unit
// that ends the run from a found start (or the run reaches the subject's
// end), every start inside the run would fail there with no step counted
// (the main loop goes on after the run at once, or tries each of them), and
// the scan goes on from the run's end.
bool TPatternMatcher::ChainScanFirst() {
  const TChainStep& s = Chain[0];
  const TChainStep* next = PairScanSecond(Chain);
  // The first step's start found at unit K: one unit taken.
  const auto startAt = [this](int32_t K) {
    MatchStart = TestPos;
    MatchStart.Offset = 2 * K;
    TestPos.Offset = 2 * K + 2;
    Position = MatchStart;
    Repeat = 1;
    return true;
  };
  if (next == nullptr && s.Min == 1 && s.Max == kPatternUnbounded && !s.Entries && Chain.size() > 1 &&
      !Chain[1].Boundary && Chain[1].Min >= 1 && TestPos.Offset % 2 == 0)
    return ChainScanRuns();
  if (next == nullptr || TestPos.Offset % 2 != 0) {
    // Most starts of a chain with many matches lie a unit or two after the
    // last match: the first units are read here, where the scan would find
    // them (SpanScanPositions) after its set-up.
    if (next == nullptr && TestPos.Offset % 2 == 0 && s.Token->Kind != tkAnyChar && !s.Token->Backward &&
        IsSingleUnitKind(s.Token->Kind)) {
      const int32_t i = TestPos.Offset / 2;
      const int32_t limit = std::max(std::min(SearchEnd.Offset, SubjectEnd), 0) / 2;
      const int32_t end = std::min(i + 4, limit);
      for (int32_t k = i; k < end && SpanUnits[k] < 256; ++k) {
        if (s.Low[SpanUnits[k]]) return startAt(k);
      }
#if defined(__SSE2__)
      // Then eight at a time, each unit tested as the scan tests it (the
      // step's test is the first token's), for the first kOwnScanUnits;
      // the scan goes on from the first unit not read.
      // (Not where the step takes no character below 128 and only some
      // above: each of those would be tested on its own, which the scan's
      // filter passes over.)
      if (i < limit && (s.AsciiRangeCount > 0 || (s.AsciiRangeCount == 0 && s.TakesNonAscii))) {
        int32_t at = i;
        const int32_t k = ChainFirstUnit(SpanUnits, i, limit, i + kOwnScanUnits, Subject->Size / 2, s, at);
        if (k >= 0 && k < limit) return startAt(k);
        TestPos.Offset = 2 * at;
      }
#endif
    }
    return ScanFirstToken();
  }
  const char16_t* const units = SpanUnits;
  const int32_t endUnit = SubjectEnd / 2;
  if (!s.FewUnits && s.Token->Kind != tkAnyChar && !s.Token->Backward && IsSingleUnitKind(s.Token->Kind)) {
    // Most starts of a chain with many matches lie a unit or two after the
    // last match: the first units below 256 are read here, where the scan
    // would find them after its set-up (not for a step of few units, whose
    // starts lie far apart). A unit the step takes whose next
    // unit the pair's second step takes (or that ends the subject) is the
    // start the scan and the test after it would give; at the first one
    // whose next unit is refused, or a unit from 256 up, the loop below goes
    // on from there.
    int32_t k = TestPos.Offset / 2;
    const int32_t end = std::min(k + 4, std::max(std::min(SearchEnd.Offset, SubjectEnd), 0) / 2);
    for (; k < end && units[k] < 256; ++k) {
      if (!s.Low[units[k]]) continue;
      if (k + 1 < endUnit && !ChainStepAccepts(*next, units[k + 1])) break;
      return startAt(k);
    }
    TestPos.Offset = 2 * k;
  }
  // The last start a pair may have: one before the search's end whose
  // second unit lies before the subject's end.
  const int32_t pairsTo = std::min(std::min(SearchEnd.Offset, SubjectEnd) / 2, endUnit - 1);
  const TUnitFilter* first = nullptr;
  const TUnitFilter* second = nullptr;
  while (Status == pmsNone) {
    if (first != nullptr) {
      int32_t i = TestPos.Offset / 2;
      while (i < pairsTo) {
        i = int32_t(FindUnitPairCandidate(units, size_t(i), size_t(pairsTo), *first, *second, 1));
        if (i >= pairsTo || (ChainStepAccepts(s, units[i]) && ChainStepAccepts(*next, units[i + 1]))) break;
        ++i;
      }
      // (None: the scan below finds the last starts, if any, whose runs
      // fail at the subject's end.)
      TestPos.Offset = 2 * i;
    }
    if (!ScanFirstToken()) return false;
    const int32_t at = MatchStart.Offset / 2;
    if (at + 1 >= endUnit || ChainStepAccepts(*next, units[at + 1])) return true;
    // (Where FindMatch passes over starts of its own, with the literal
    // prefilter, the start automaton or the visited bits, it goes on.)
    if (Tables.DfaOn || Tables.VisitedOn ||
        (Tables.PrefilterKnown == 1 && Tables.Prefilter != nullptr && Tables.Prefilter->On))
      return true;
    TestPos.Offset = MatchStart.Offset + 2;
    if (first == nullptr) {
      first = &TokenFilter(s.Token);
      second = &TokenFilter(next->Token);
    }
  }
  return false;
}

// ChainScanFirst by runs of the chain's first step (see there).
bool TPatternMatcher::ChainScanRuns() {
  const TChainStep& s = Chain[0];
  const TChainStep& next = Chain[1];
  const char16_t* const units = SpanUnits;
  const int32_t endUnit = SubjectEnd / 2;
  const int32_t textUnits = Subject->Size / 2;
  while (Status == pmsNone) {
    if (!ScanFirstToken()) return false;
    // (Where FindMatch passes over starts of its own, with the literal
    // prefilter, the start automaton or the visited bits, it goes on.)
    if (Tables.DfaOn || Tables.VisitedOn ||
        (Tables.PrefilterKnown == 1 && Tables.Prefilter != nullptr && Tables.Prefilter->On) || TestPos.Offset % 2 != 0)
      return true;
    const int32_t end = ChainRunEnd(units, endUnit, textUnits, s, TestPos.Offset / 2, kPatternUnbounded);
    if (end < endUnit && (units[end] < 256 ? next.Low[units[end]] : SingleUnitAccepts(next.Token, units[end])))
      return true;
    TestPos.Offset = 2 * end;
  }
  return false;
}

// Most starts of a chain with many matches lie a character or two after the
// last match: the first bytes that are characters of their own are read
// here, as the first-token scan would read them (BytesScanPositions) after
// looking up its filter; false where none of them is a start (the scan
// then goes on).
inline bool TPatternMatcher::ByteChainNearStart() {
  const TChainStep& s = Chain[0];
  const TSubjectBytes& sb = SubjectBytes;
  if (s.Token->Kind == tkAnyChar || s.Token->Backward || !IsSingleUnitKind(s.Token->Kind) || !InByteSpan(TestPos))
    return false;
  const int32_t i = TestPos.Offset - sb.First;
  const int32_t end = std::min(std::min(std::min(SearchEnd.Offset, SubjectEnd), sb.Hi) - sb.First, i + 4);
  for (int32_t k = i; k < end; ++k) {
    const uint8_t b = sb.Bytes[k];
    if (!sb.Whole[b]) break;
    if (ChainStepAccepts(s, sb.Char[b])) {
      TestPos.Offset += k - i;
      if (sb.TracksBlock) TestPos.BlockOffset += k - i;
      MatchStart = TestPos;
      Position = TestPos;
      ++TestPos.Offset;
      if (sb.TracksBlock) ++TestPos.BlockOffset;
      Repeat = 1;
      return true;
    }
  }
  return false;
}

// ChainScanFirst over the bytes of a UTF-8 or single-byte subject: after
// the first start whose next character the run refuses, the offsets whose
// byte and the byte after it are no candidates of the two tests are passed
// over in place (SkipBytePairNonCandidates). The second byte's filter takes
// every byte that is no character of its own, so that a start whose first
// character is a longer form, or is followed by one, is always kept; a pair
// of bytes that are characters of their own is then tested exactly.
bool TPatternMatcher::ByteChainScanFirst() {
  const TChainStep& s = Chain[0];
  const TChainStep* next = PairScanSecond(Chain);
  if (next == nullptr && s.Min == 1 && s.Max == kPatternUnbounded && !s.Entries && Chain.size() > 1 &&
      !Chain[1].Boundary && Chain[1].Min >= 1)
    return ByteChainScanRuns();
  const TSubjectBytes& sb = SubjectBytes;
#if defined(__SSE2__)
  // Over UTF-8 whose bytes below 128 are their own characters, the starts
  // are looked for sixteen bytes at a time (Utf8ChainStart) where the steps'
  // tests below 128 are ranges and the first-token scan reads the bytes in
  // place as that loop does (BytesScanPositions), so that a start it finds
  // is the one the scan would find. (One step that takes no character below
  // 128 and only some above keeps the first-token scan, whose lead table
  // passes over the others; so does one that takes few units below 256,
  // whose starts lie far apart: the bytes read in place seldom hold one,
  // and the scan's set-up is paid after them all the same.) The start
  // found in place from TestPos (true), or TestPos moved to the first start
  // not passed over (false). A pair is looked for as far as the loop goes
  // (the scans below stop at every character the first step takes); a
  // single step for kOwnScanUnits bytes.
  auto inPlace = [&]() {
    if (!sb.Utf8 || !sb.AsciiAsIs || s.AsciiRangeCount < 0 ||
        (next == nullptr ? s.AsciiRangeCount == 0 && !s.TakesNonAscii : next->AsciiRangeCount < 0) ||
        s.Token->Kind == tkAnyChar || s.Token->Backward || !IsSingleUnitKind(s.Token->Kind) || Status != pmsNone ||
        !InByteSpan(TestPos))
      return false;
    const int32_t from = TestPos.Offset - sb.First;
    const int32_t stop = std::min(std::min(SearchEnd.Offset, SubjectEnd), sb.Hi) - sb.First;
    const int32_t pairStop = std::min(sb.Hi, SubjectEnd) - sb.First;
    const int32_t ahead = next != nullptr ? stop : from + kOwnScanUnits;
    int32_t at = from, len = 0;
    auto form = [this](int32_t i, char16_t& c) { return Utf8FormAt(i, c); };
    // Over text with many forms and few pairs, the stretches after one with
    // forms and no candidate are read 32 bytes at a time: not where either
    // step takes an ASCII letter (in text 32 bytes then seldom hold no
    // candidate), nor where the first takes few units (`\s`, `\d`: one of
    // them before a form is a candidate, and their stretches are mostly
    // the sixteen-byte loop's quiet ones).
#if defined(__x86_64__)
    const bool wide =
        next != nullptr && s.NoAsciiLetter && !s.FewUnits && next->NoAsciiLetter && RunsHaveAvx2();
#else
    const bool wide = false;
#endif
    const int32_t p = wide ? Utf8ChainStart<true>(sb.Bytes, at, stop, pairStop, ahead, s, next, form, len)
                           : Utf8ChainStart<false>(sb.Bytes, at, stop, pairStop, ahead, s, next, form, len);
    if (p >= 0) {
      sb.Move(TestPos, p - from);
      PosKVEdit w = TestPos;
      sb.Move(w, len);
      return Found1(TestPos, w);
    }
    sb.Move(TestPos, at - from);
    return false;
  };
#else
  auto inPlace = [] { return false; };
#endif
  // (Over UTF-8 a step that takes no character below 128 has no start
  // among the bytes of their own ByteChainNearStart reads; one of few units
  // is not looked for in place, see above.)
  if (next == nullptr)
    return (!(s.AsciiRangeCount == 0 && sb.Utf8 && sb.AsciiAsIs) && ByteChainNearStart()) ||
           (!s.FewUnits && inPlace()) || ScanFirstToken();
  const TUnitFilter* first = nullptr;
  const TUnitFilter* second = nullptr;
  TUtf8Leads* leads = nullptr;
  // Where the first-token scan reads the bytes in place as the pair loop
  // does (BytesScanPositions), a pair of bytes of their own that both tests
  // take is the start it would find next, and the one kept.
  const bool scansBytes = s.Token->Kind != tkAnyChar && !s.Token->Backward && IsSingleUnitKind(s.Token->Kind);
  // As above, the first bytes are read in place: the first that the first
  // test takes is the start the scan finds, kept where the byte after it is
  // a character of its own that the second test takes (or the subject ends
  // there), as the test below keeps it; otherwise the scan below goes on.
  // (Where FindMatch passes over starts of its own, with the literal
  // prefilter, the start automaton or the visited bits, the start it gives
  // seldom lies so close.)
  const bool ownStarts = Tables.DfaOn || Tables.VisitedOn ||
                         (Tables.PrefilterKnown == 1 && Tables.Prefilter != nullptr && Tables.Prefilter->On);
  // Where it does, the start it gives is most often one itself or lies a
  // few characters before one (the literal prefilter's walk back from an
  // occurrence stops at the first character a match may begin with, or at
  // a word's start): the bytes of their own from there on are read in
  // place, and the first that the first test takes is the start the
  // first-token scan finds (it reads such bytes as they are), taken whatever
  // follows it. At the first byte that is not a character of its own, or
  // after kOwnStartBytes of them, the scan goes on from there.
  const PosKVEdit scanFrom = TestPos;
  if (scansBytes && ownStarts && Status == pmsNone && InByteSpan(TestPos)) {
    const int32_t i = TestPos.Offset - sb.First;
    const int32_t end =
        std::min(std::min(std::min(SearchEnd.Offset, SubjectEnd), sb.Hi) - sb.First, i + kOwnStartBytes);
    int32_t k = i;
#if defined(__SSE2__)
    // Sixteen at a time up to the first byte below 128 that the test takes
    // or the first from 128 up (each byte below 128 is the character of its
    // value here), which the loop below decides.
    if (sb.AsciiAsIs && s.AsciiRangeCount >= 0) {
      while (k + 16 <= end) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sb.Bytes + k));
        const unsigned m = unsigned(
            _mm_movemask_epi8(_mm_or_si128(v, BytesInAsciiRanges(v, s.AsciiRangeCount, s.AsciiByteRanges))));
        if (m != 0) {
          k += int32_t(__builtin_ctz(m));
          break;
        }
        k += 16;
      }
    }
#endif
    for (; k < end; ++k) {
      const uint8_t b = sb.Bytes[k];
      if (!sb.Whole[b]) break;
      if (ChainStepAccepts(s, sb.Char[b])) {
        sb.Move(TestPos, k - i);
        PosKVEdit w = TestPos;
        sb.Move(w, 1);
        return Found1(TestPos, w);
      }
    }
    sb.Move(TestPos, k - i);
    if (!ScanFirstToken()) {
      TestPos = scanFrom;
      return false;
    }
    return true;
  }
  if (scansBytes && !ownStarts && Status == pmsNone && InByteSpan(TestPos)) {
    const int32_t i = TestPos.Offset - sb.First;
    const int32_t end = std::min(std::min(std::min(SearchEnd.Offset, SubjectEnd), sb.Hi) - sb.First, i + 4);
    for (int32_t k = i; k < end; ++k) {
      const uint8_t b = sb.Bytes[k];
      if (!sb.Whole[b]) break;
      if (!ChainStepAccepts(s, sb.Char[b])) continue;
      const int32_t after = sb.First + k + 1;
      if (after < SubjectEnd) {
        if (after >= sb.Hi || !sb.Whole[sb.Bytes[k + 1]]) break;
        if (!ChainStepAccepts(*next, sb.Char[sb.Bytes[k + 1]])) break;
      }
      PosKVEdit at = TestPos;
      sb.Move(at, k - i);
      PosKVEdit w = at;
      sb.Move(w, 1);
      return Found1(at, w);
    }
  }
  // The pairs are looked for in place first, and again wherever the loop
  // below stops at a form (its candidates are the forms and the pairs of
  // bytes the two filters take: over text with many forms, each of them).
  bool fresh = !ownStarts;
  while (Status == pmsNone) {
    if (fresh && inPlace()) return true;
    fresh = false;
    if (first != nullptr) {
      const int32_t limit = std::min(SearchEnd.Offset, SubjectEnd);
      while (TestPos.Offset < limit && InByteSpan(TestPos)) {
        SkipBytePairNonCandidates(TestPos, limit, *first, *second, 1, leads);
        // (A pair whose second byte lies beyond the span or the subject
        // is left to the scan below.)
        if (TestPos.Offset + 1 >= std::min(sb.Hi, SubjectEnd)) break;
        const uint8_t b0 = sb.Bytes[TestPos.Offset - sb.First], b1 = sb.Bytes[TestPos.Offset + 1 - sb.First];
        if (!sb.Whole[b0] || !sb.Whole[b1]) {
          if (!ownStarts) {
            const int32_t was = TestPos.Offset;
            if (inPlace()) return true;
            if (TestPos.Offset != was) continue;
          }
          // A form among the two characters: both read in place (as the
          // scan and the test below read them), where they can be. A start
          // whose first character the first test refuses, or whose next
          // one the second test refuses, is passed over as the scan and
          // the test below pass it; one both take is kept.
          if (!scansBytes || TestPos.Offset >= limit) break;
          const int32_t i = TestPos.Offset - sb.First;
          char16_t c0 = sb.Char[b0], c1 = 0;
          int32_t n0 = 1;
          if (!sb.Whole[b0] && (n0 = Utf8FormAt(i, c0)) == 0) break;
          if (ChainStepAccepts(s, c0)) {
            if (sb.First + i + n0 >= std::min(sb.Hi, SubjectEnd)) break;
            const uint8_t b = sb.Bytes[i + n0];
            c1 = sb.Char[b];
            if (!sb.Whole[b] && Utf8FormAt(i + n0, c1) == 0) break;
            if (ChainStepAccepts(*next, c1)) {
              PosKVEdit after = TestPos;
              after.Offset += n0;
              if (sb.TracksBlock) after.BlockOffset += n0;
              return Found1(TestPos, after);
            }
          }
          TestPos.Offset += n0;
          if (sb.TracksBlock) TestPos.BlockOffset += n0;
          continue;
        }
        if (ChainStepAccepts(s, sb.Char[b0]) && ChainStepAccepts(*next, sb.Char[b1])) {
          if (!scansBytes || TestPos.Offset >= limit) break;
          PosKVEdit after = TestPos;
          ++after.Offset;
          if (sb.TracksBlock) ++after.BlockOffset;
          return Found1(TestPos, after);
        }
        ++TestPos.Offset;
        if (sb.TracksBlock) ++TestPos.BlockOffset;
      }
    }
    if (!ScanFirstToken()) return false;
    // (Where FindMatch passes over starts of its own, with the literal
    // prefilter, the start automaton or the visited bits, it goes on,
    // whatever follows the start.)
    if (Tables.DfaOn || Tables.VisitedOn ||
        (Tables.PrefilterKnown == 1 && Tables.Prefilter != nullptr && Tables.Prefilter->On))
      return true;
    PosKVEdit after = MatchStart;
    ReadNext(after);
    if (after.Offset >= SubjectEnd || ChainStepAccepts(*next, CharAt(after))) return true;
    TestPos = after;
    if (first == nullptr) {
      // (The first byte's filter is the scan's own.)
      first = &ByteFilter(s.Token, kChainFirstBytePart,
                          [t = s.Token](char16_t c) { return SingleUnitAccepts(t, c); }, SingleUnitMayAcceptHigh(s.Token));
      second = &ByteFilter(next->Token, kChainSecondBytePart,
                           [t = next->Token](char16_t c) { return SingleUnitAccepts(t, c); }, true);
      leads = Utf8LeadsOf(s.Token, *first);
    }
  }
  return false;
}

// Whether the first step's run after the start the scan found (MatchStart,
// TestPos after its first character) ends, read in place, on a character
// that the step refuses before it holds the step's minimum: RunByteChain
// would fail there with no step counted and leave the run's end as its skip
// hint, from which FindMatch tries the next start with the scan. TestPos is
// then moved to that character (true). Only where the match automaton, the
// program runner and the bounded runs take no starts, FindMatch passes over
// none of its own (the literal prefilter, the start automaton, the visited
// bits), and the run's end lies before the search's end; any other run is
// left to the attempt (ByteChainPassesShortRuns: the first of these, which
// the scan and the check leave as they are).
inline bool TPatternMatcher::ByteChainPassesShortRuns() const {
  return Status == pmsNone && !Tables.DfaOn && !Tables.VisitedOn && !Tables.BoundedOn &&
         !(Tables.PrefilterKnown == 1 && Tables.Prefilter != nullptr && Tables.Prefilter->On) &&
         !(Tables.MatchDfaKnown == 1 && UseMatchDfa) && !(Tables.RunnerKnown == 1 && UseProgramRunner);
}

inline bool TPatternMatcher::ByteChainRunFallsShort() {
  const TChainStep& s = Chain[0];
  const TSubjectBytes& sb = SubjectBytes;
  if (!InByteSpan(TestPos)) return false;
  const int32_t from = TestPos.Offset - sb.First;
  const int32_t stop = std::min(std::min(sb.Hi, SubjectEnd), SearchEnd.Offset) - sb.First;
  const int32_t need = s.Min - 1;
  int32_t i = from;
  for (int32_t k = 0; k < need && i < stop; ++k) {
    const uint8_t b = sb.Bytes[i];
    char16_t c = sb.Char[b];
    int32_t len = 1;
    if (!sb.Whole[b] && (len = Utf8FormAt(i, c)) == 0) return false;
    if (!ChainStepAccepts(s, c)) {
      sb.Move(TestPos, i - from);
      return true;
    }
    i += len;
  }
  return false;
}

// ChainScanRuns over the bytes of a UTF-8 or single-byte subject: the run
// of the first step from a found start is read in place, and where it ends
// inside that part on a character that the next step refuses, every start
// inside the run would fail there, and the scan goes on from the run's end.
// Any other end (the part read in place, the subject's end, a byte that is
// not read in place) leaves the start to the runner.
bool TPatternMatcher::ByteChainScanRuns() {
  const TChainStep& s = Chain[0];
  const TChainStep& next = Chain[1];
  const TSubjectBytes& sb = SubjectBytes;
  while (Status == pmsNone) {
    if (!ScanFirstToken()) return false;
    // (Where FindMatch passes over starts of its own, with the literal
    // prefilter, the start automaton or the visited bits, it goes on.)
    if (Tables.DfaOn || Tables.VisitedOn ||
        (Tables.PrefilterKnown == 1 && Tables.Prefilter != nullptr && Tables.Prefilter->On) || !InByteSpan(TestPos))
      return true;
    const int32_t from = TestPos.Offset - sb.First;
    const int32_t end = std::min(sb.Hi, SubjectEnd) - sb.First;
    int32_t i = from;
    int32_t k = 0;         // the characters taken
    bool ended = false;    // by a character the step refuses
    bool refused = false;  // the character that ends the run is one next refuses
    while (i < end) {
#if defined(__SSE2__)
      if (sb.AsciiAsIs && s.AsciiRangeCount >= 0 && !s.TakesNonAscii) {
        const TRunAt r = AsciiRunEnd(sb.Bytes, i, end, sb.End - sb.First, k, kPatternUnbounded, s.AsciiRangeCount,
                                     s.AsciiByteRanges);
        i = r.I;
        k = r.K;
      }
      if (i >= end) break;
#endif
      const uint8_t b = sb.Bytes[i];
      char16_t c = 0;
      int32_t len = 1;
      if (sb.Whole[b]) {
        c = sb.Char[b];
      } else {
        len = Utf8FormAt(i, c);
        if (len == 0) break;
      }
      if (ChainStepAccepts(s, c)) {
        i += len;
        ++k;
        continue;
      }
      ended = true;
      refused = !ChainStepAccepts(next, c);
      break;
    }
    if (!refused) {
      if (ended) {
        ChainRunFrom = TestPos.Offset;
        ChainRunTo = sb.First + i;
        ChainRunCount = k;
      }
      return true;
    }
    TestPos.Offset += i - from;
    if (sb.TracksBlock) TestPos.BlockOffset += i - from;
  }
  return false;
}

// ChainScanBoundary over the bytes of a UTF-8 or single-byte subject, for a
// chain that begins with a word boundary before a step that needs a
// character at once (next): the positions inside the part of the span read
// in place are tested there, the character before and at each read from the
// bytes (a byte of its own, or a whole form of two or three bytes, read as
// ReadPrev and ReadNext read them); sixteen at a time where both tests are a
// few ASCII ranges and every byte below 128 is its own character; where next
// takes few characters, its bytes are looked for first (where it takes none
// from U+0080 up, forms are passed over with the bytes it refuses). Where
// these end (a form read no other way than by the store, the span's end, the
// subject's or the search's end), and at a position the scan does not read
// in place (the subject's start, a search start that is an edge),
// ScanFirstToken goes on from the last position passed over (or the first):
// its scan rejects that position again and takes the same starts after it,
// so that the runs and their steps are the same.
bool TPatternMatcher::ByteChainScanBoundary(const TChainStep& s, const TChainStep* next) {
  const TSubjectBytes& sb = SubjectBytes;
  if (next == nullptr || Status != pmsNone || Pattern->SearchStartIsEdge || TestPos.Offset <= SubjectStart ||
      TestPos.Offset >= SubjectEnd || !InByteSpan(TestPos))
    return ScanFirstToken();
  const uint8_t* const bytes = sb.Bytes;
  auto cls = [this, &s](char16_t c) { return c < 256 ? s.Low[c] : IsWordClass(const_cast<TPatternToken*>(s.Token), c); };
  auto takes = [next](char16_t c) { return c < 256 ? next->Low[c] : SingleUnitAccepts(next->Token, c); };
  // (The positions up to the search's end, before the subject's end and
  // the end of the part read in place.)
  const int32_t stop = std::min(std::min(sb.Hi, SubjectEnd), SearchEnd.Offset + 1) - sb.First;
  const int32_t from = TestPos.Offset - sb.First;
  // (ReadPrev reads a form before a position after this one in place.)
  const int32_t low = std::max(sb.Lo - sb.First, 0);
  int32_t i = from;
  // The last position passed over (each is a character's start).
  int32_t passed = -1;
  // The bytes next takes, where they are few. Where next takes no character
  // from U+0080 up, the filter takes no byte from 128 up but the leads of
  // overlong forms (ByteFilter), and the forms are passed over with the
  // bytes before a candidate; otherwise every byte that is no character of
  // its own is a candidate, read below.
  const bool narrow = sb.Utf8 && !SingleUnitMayAcceptHigh(next->Token);
  const TUnitFilter* few =
      !next->FewUnits ? nullptr
      : narrow        ? &ByteFilter(next->Token, kChainNextNarrowBytePart, takes, false)
                      : &ByteFilter(next->Token, kChainNextBytePart, takes);
#if defined(__SSE2__)
  const bool vector = few == nullptr && sb.AsciiAsIs && s.AsciiRangeCount >= 0 && next->AsciiRangeCount >= 0;
  // Most starts lie a character or two ahead: the vector loop waits for a few steps.
  int scalarSteps = 0;
#endif
  while (i < stop) {
    if (few != nullptr && i > from) {
      // The characters before the next candidate are ones next refuses.
      const int32_t j = int32_t(FindByteCandidate(bytes, size_t(i), size_t(stop), *few));
      if (j > i) {
        // The last character's start before j (a byte below 128 or from
        // C0 up begins one: the decoders take only bytes 80 to BF after a
        // lead; i begins one).
        int32_t r = j - 1;
        while (r > i && (bytes[r] & 0xC0) == 0x80) --r;
        passed = r;
      }
      i = j;
      if (i >= stop) break;
    }
#if defined(__SSE2__)
    // Positions i to i + 15: each is passed over unless the boundary holds
    // there and next takes its byte, or a byte around it is from 128 up
    // (the loop below decides those).
    if (vector && ++scalarSteps > 4) {
      while (i + 16 <= stop) {
        const __m128i cur = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const __m128i prev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i - 1));
        const __m128i wc = BytesInAsciiRanges(cur, s.AsciiRangeCount, s.AsciiByteRanges);
        const __m128i wp = BytesInAsciiRanges(prev, s.AsciiRangeCount, s.AsciiByteRanges);
        __m128i h = BoundaryLanes(s.Between, wp, wc);
        h = _mm_and_si128(h, BytesInAsciiRanges(cur, next->AsciiRangeCount, next->AsciiByteRanges));
        const unsigned m = unsigned(_mm_movemask_epi8(_mm_or_si128(h, _mm_or_si128(cur, prev))));
        if (m == 0) {
          passed = i + 15;
          i += 16;
          continue;
        }
        if (m & 1u) break;
        passed = i + int32_t(__builtin_ctz(m)) - 1;
        i = passed + 1;
        break;
      }
      if (i >= stop) break;
    }
#endif
    // The character at i and the one before it.
    const uint8_t b0 = bytes[i - 1], b1 = bytes[i];
    char16_t c = sb.Char[b1], before = sb.Char[b0];
    int32_t length = 1;
    if (!sb.Whole[b1] && (length = Utf8FormAt(i, c)) == 0) break;
    if (!sb.Whole[b0] && (i <= low || Utf8FormBefore(i, before) == 0)) break;
    if (s.Between[cls(before)][cls(c)] && takes(c)) {
      // Found1 at i (the cursors differ only in their offsets).
      TestPos.Offset += i - from;
      if (sb.TracksBlock) TestPos.BlockOffset += i - from;
      MatchStart = TestPos;
      Position = TestPos;
      Repeat = 1;
      return true;
    }
    passed = i;
    i += length;
  }
  const int32_t back = passed >= from ? passed - from : 0;
  TestPos.Offset += back;
  if (sb.TracksBlock) TestPos.BlockOffset += back;
  return ScanFirstToken();
}

// BeginAttempt: group 0 opens (again) at MatchStart; the chain's first token
// has no group above it (the captures of the steps are made once a run has
// matched, ChainCaptureRuns).
inline void TPatternMatcher::BeginChainAttempt() {
  TPatternGroup* g0 = Group0();
  g0->ApplyPending();
  if (g0->OpenCount > 0)
    g0->MoveOpen(MatchStart);
  else
    g0->OpenCapture(MatchStart);
}

template <class TStart>
void TPatternMatcher::ChainCaptureRuns(const TStart* starts, const PosKVEdit& like, const PosKVEdit& end) {
  const int32_t count = int32_t(Chain.size());
  auto at = [&](int32_t i) {
    if constexpr (std::is_same_v<TStart, PosKVEdit>) {
      return starts[i];
    } else {
      PosKVEdit p = like;
      p.Offset = starts[i];
      return p;
    }
  };
  for (int32_t i = 0; i < count; ++i) {
    TPatternGroup* g = Chain[size_t(i)].Capture;
    if (g == nullptr) continue;
    const int32_t after = Chain[size_t(i)].CaptureLast + 1;
    g->OpenCapture(at(i));
    g->CloseCapture(after < count ? at(after) : end, FrameId, CallDepth);
  }
}

// One run from MatchStart, as RunTokens' loop would make it from state 1 at
// the pattern's first token.
// Kept whole: the fast path's loop, which keeps the position, the token and the
// backtrack top in locals from step to step.
void TPatternMatcher::RunChain() {
  const TChainStep* const steps = Chain.data();
  const int32_t count = int32_t(Chain.size());
  const char16_t* const units = SpanUnits;
  const int32_t endUnit = SubjectEnd / 2;
  // The end (a unit index) of the longest run of at most n units from `from`.
#if defined(__SSE2__)
  // Units may be read up to the end of the text (beyond the subject's end
  // and the run's limit), never used there.
  const int32_t textUnits = Subject->Size / 2;
#endif
  auto run = [&](const TChainStep& s, int32_t from, int32_t n) {
#if defined(__SSE2__)
    return ChainRunEnd(units, endUnit, textUnits, s, from, n);
#else
    return ChainRunEnd(units, endUnit, endUnit, s, from, n);
#endif
  };
  struct TEntry {
    int32_t Step;
    int32_t Offset;  // where the token's run ends when the entry resumes
    int32_t Count;   // -1: a group's entry (Offset: where the group began)
  };
  TEntry stack[2 * kChainStepsMax];
  int32_t top = 0;
  // Where each step's run began (for the captures).
  int32_t starts[kChainStepsMax];
  // A greedy token's run of `repeat` units ended at `end`, begun at `from`:
  // the one entry for every shorter run (counted with the token's start as
  // the position, as the main loop counts it).
  auto pushShorter = [&](int32_t step, int32_t from, int32_t end, int32_t repeat) {
    stack[top++] = TEntry{step, end - 2, repeat - 1};
    Position.Offset = from;
    CountBacktrack();
  };

  // A first step's group entry, pushed without a step at the attempt's
  // start; popped (a step) as the run fails.
  const bool firstGroup = steps[0].Group != nullptr;
  auto failFirstGroup = [&] {
    if (top > 0) {
      Position.Offset = stack[--top].Offset;
      CountBacktrack();
    }
  };

  Token = const_cast<TPatternToken*>(steps[0].Token);
  TPatternToken* const first = Token;
  Repeat = 0;
  TestPos = Position;
  int32_t step = 0;  // the token to try next
  int32_t at = 0;    // its position (byte offset)
  if (AtEdge(first, Position)) {
    if (!EdgeHolds(first)) {
      BeginChainAttempt();
      if (firstGroup) stack[top++] = TEntry{0, MatchStart.Offset, -1};
      failFirstGroup();
      Token = nullptr;
      return;
    }
    BeginChainAttempt();
    MatchEnd = Position;
    at = Position.Offset;
    step = 1;
  } else {
    // The token after a first boundary, when it needs a unit at once.
    const TChainStep* second = count > 1 && !steps[1].Boundary && steps[1].Min >= 1 ? &steps[1] : nullptr;
    // (A run that enters a group counts steps even where it fails at once:
    // the main loop's own scan finds the starts.)
    if (!(ChainGroups ? ScanFirstToken() : steps[0].Boundary ? ChainScanBoundary(steps[0], second) : ChainScanFirst())) {
      MatchStart.Offset = -1;
      Token = nullptr;
      return;
    }
    Position = MatchStart;
    Repeat = 1;
    BeginChainAttempt();
    if (firstGroup) stack[top++] = TEntry{0, MatchStart.Offset, -1};
    const TChainStep& s = steps[0];
    if (AtEdge(first, TestPos)) {
      if (!(first->MinCount == 1 || s.Boundary)) {
        failFirstGroup();
        Token = nullptr;
        return;
      }
    } else if (!s.Boundary) {
      int32_t end = TestPos.Offset / 2;
      if (s.Min > 1) {
        const int32_t need = s.Min - 1;
        const int32_t e = run(s, end, need);
        Repeat += e - end;
        TestPos.Offset = 2 * e;
        if (e - end < need) {
          // (The main loop passes over the rest of the run where the token
          // begins the pattern, not a group's body.)
          if (!firstGroup) SkipHint = TestPos.Offset;
          failFirstGroup();
          Token = nullptr;
          return;
        }
        end = e;
      }
      if (s.Min < s.Max && end < endUnit) {
        const int32_t e = run(s, end, s.Max - s.Min);
        Repeat += e - end;
        TestPos.Offset = 2 * e;
        if (e > end && s.Entries) pushShorter(0, MatchStart.Offset, TestPos.Offset, Repeat);
      }
      if (first->Possessive && Repeat < s.Max && Status == pmsNone) {
        RunEndHint = TestPos.Offset;
        RunEndMin = s.Min;
      }
    }
    MatchEnd = s.Boundary ? Position : TestPos;
    at = s.Boundary ? Position.Offset : TestPos.Offset;
  }
  step = std::max(step, 1);
  starts[0] = MatchStart.Offset;

  while (true) {
    if (step == count) {
      Matched = true;
      if (ChainCaptures) {
        PosKVEdit end = MatchStart;
        end.Offset = at;
        ChainCaptureRuns(starts, MatchStart, end);
      }
      break;
    }
    if (Status != pmsNone) break;
    const TChainStep& s = steps[step];
    starts[step] = at;
    if (s.Group != nullptr) {
      stack[top++] = TEntry{step, at, -1};
      Position.Offset = at;
      CountBacktrack();
      if (Status != pmsNone) break;
    }
    bool ok;
    if (at >= SubjectEnd) {
      Token = const_cast<TPatternToken*>(s.Token);
      TestPos.Offset = at;
      ok = s.Boundary ? WordBoundaryAtEnd() : s.Min == 0;
    } else if (s.Boundary) {
      if (at <= SubjectStart) {
        Token = const_cast<TPatternToken*>(s.Token);
        ok = WordBoundaryAtStart();
      } else {
        const char16_t n = units[at / 2], p = units[at / 2 - 1];
        const bool wn = n < 256 ? s.Low[n] : IsWordClass(const_cast<TPatternToken*>(s.Token), n);
        const bool wp = p < 256 ? s.Low[p] : IsWordClass(const_cast<TPatternToken*>(s.Token), p);
        ok = s.Between[wp][wn];
      }
    } else {
      // (One run of at most Max units: it holds Min of them or the step
      // fails.)
      const int32_t end = at / 2;
      const int32_t e = run(s, end, s.Max);
      ok = e - end >= s.Min;
      if (ok) {
        if (e - end > s.Min && s.Entries) pushShorter(step, at, 2 * e, e - end);
        at = 2 * e;
      }
    }
    if (ok) {
      MatchEnd.Offset = at;
      ++step;
      continue;
    }
    // Backtrack: the last entry resumes its token one unit shorter; the
    // entries of the groups above it are popped on the way.
    while (top > 0 && stack[top - 1].Count < 0 && Status == pmsNone) {
      Position.Offset = stack[--top].Offset;
      CountBacktrack();
    }
    if (top == 0 || Status != pmsNone) break;
    TEntry& e = stack[top - 1];
    const int32_t resumeAt = e.Offset;
    step = e.Step;
    if (steps[step].Min < e.Count) {
      e.Offset -= 2;
      --e.Count;
    } else {
      --top;
    }
    Position.Offset = resumeAt;
    CountBacktrack();
    if (Status != pmsNone) break;
    at = resumeAt;
    MatchEnd.Offset = at;
    ++step;
  }
  Position.Offset = at;
  Token = nullptr;
}

}  // namespace vtq

namespace vtq {

// RunChain over a UTF-8 or single-byte subject read in place (SubjectBytes):
// the same states, steps and entries, with cursors that step by characters
// as the main loop steps them (ReadNext forwards, ReadPrev for one character
// less), and the bytes that are characters of their own taken in place.
// Kept whole, as RunChain. The two runners share their rules (BeginChainAttempt
// and the order of the steps) but not their loops: RunChain's positions are
// unit indexes it adds to and compares in registers, this one's are cursors
// that step by characters; one loop over both would put a cursor (or a call
// per step) into the faster runner.
void TPatternMatcher::RunByteChain() {
  const TChainStep* const steps = Chain.data();
  const int32_t count = int32_t(Chain.size());
  const TSubjectBytes& sb = SubjectBytes;  // FetchBytes may move it to another span
  // Takes at most n characters that s accepts from `at` on (moving it past
  // them); answers how many.
  auto run = [&](const TChainStep& s, PosKVEdit& at, int32_t n) __attribute__((always_inline)) {
    int32_t taken = 0;
    [[maybe_unused]] const bool forms = s.TakesNonAscii && sb.Utf8;
    while (taken < n && at.Offset < SubjectEnd) {
      if (InByteSpan(at)) {
        // Characters begin before end (a form of two or three bytes may end
        // after it); each one counts once.
        const int32_t from = at.Offset - sb.First;
        const int32_t end = std::min(sb.Hi, SubjectEnd) - sb.First;
        const int32_t want = n - taken;
        int32_t i = from, k = 0;
        bool refused = false;
        // (Fewer than sixteen characters before want are looked at sixteen
        // bytes at a time once.)
        [[maybe_unused]] bool tail = false;
        while (i < end && k < want) {
#if defined(__SSE2__)
          // Sixteen bytes at a time up to the first that is not surely taken
          // (one outside the ranges, or from 128 up: tested below).
          if (sb.AsciiAsIs && s.AsciiRangeCount >= 0) {
            // A test that takes every unit from 128 up takes every whole
            // form of two or three bytes that is not overlong as well: over
            // UTF-8 those go through sixteen bytes at a time too, each
            // counted by its lead.
            if (forms) {
              if (end - i >= 16 && (want - k >= 16 || !tail)) {
                tail = want - k < 16;
                const TRunAt r =
                    RunWholeForms(sb.Bytes, i, end, k, want, s.AsciiRangeCount, s.AsciiByteRanges, s.AsciiNibbles);
                i = r.I;
                k = r.K;
              }
            } else if (want - k >= 4) {
              // Each byte below 128 is a character here: the run takes the
              // bytes in the ranges up to the first that is not, to end or
              // to want characters, whichever comes first. The sixteen bytes
              // may reach past end (up to the span's end), never taken there.
              const TRunAt r = AsciiRunEnd(sb.Bytes, i, end, sb.End - sb.First, k, want, s.AsciiRangeCount,
                                           s.AsciiByteRanges);
              i = r.I;
              k = r.K;
            }
            if (i >= end || k >= want) break;
          }
#endif
          const uint8_t b = sb.Bytes[i];
          char16_t c = 0;
          int32_t len = 1;
          if (sb.Whole[b]) {
            c = sb.Char[b];
          } else {
            len = Utf8FormAt(i, c);
            if (len == 0) break;
          }
          if (c < 256 ? !s.Low[c] : !SingleUnitAccepts(s.Token, c)) {
            refused = true;
            break;
          }
          i += len;
          ++k;
        }
        at.Offset += i - from;
        if (sb.TracksBlock) at.BlockOffset += i - from;
        taken += k;
        if (refused || taken >= n || at.Offset >= SubjectEnd) break;
      }
      PosKVEdit w = at;
      if (!TestOne(const_cast<TPatternToken*>(s.Token), w)) break;
      at = w;
      ++taken;
    }
    return taken;
  };
  // The word class of the characters before and at a cursor inside the subject.
  auto wordClasses = [&](const TChainStep& s, const PosKVEdit& at, bool& before, bool& here) {
    auto cls = [&](char16_t c) { return c < 256 ? s.Low[c] : IsWordClass(const_cast<TPatternToken*>(s.Token), c); };
    if (char16_t p = 0, n = 0; InByteSpan(at) && ByteCharsAround(at, p, n)) {
      before = cls(p);
      here = cls(n);
      return;
    }
    before = cls(CharBefore(at));
    here = cls(CharAt(at));
  };
  // (The cursor's fields one by one: an array of PosKVEdit would be zeroed
  // on every run.)
  struct TEntry {
    int32_t Step;
    int32_t Count;  // -1: a group's entry (the cursor: where the group began)
    // Where the token's run ends when the entry resumes.
    int32_t Offset;
    int32_t BlockOffset;
    TKVDataBuffer* Block;
  };
  auto cursorOf = [](const TEntry& e) {
    PosKVEdit p;
    p.Offset = e.Offset;
    p.BlockOffset = e.BlockOffset;
    p.Block = e.Block;
    return p;
  };
  TEntry stack[2 * kChainStepsMax];
  int32_t top = 0;
  auto pushGroup = [&](int32_t step, const PosKVEdit& from) {
    stack[top++] = TEntry{step, -1, from.Offset, from.BlockOffset, from.Block};
  };
  auto pushShorter = [&](int32_t step, const PosKVEdit& from, const PosKVEdit& end, int32_t repeat) {
    PosKVEdit shorter = end;
    ReadPrev(shorter);
    stack[top++] = TEntry{step, repeat - 1, shorter.Offset, shorter.BlockOffset, shorter.Block};
    Position = from;
    CountBacktrack();
  };

  // A first step's group entry (see RunChain).
  const bool firstGroup = steps[0].Group != nullptr;
  auto failFirstGroup = [&] {
    if (top > 0) {
      Position = cursorOf(stack[--top]);
      CountBacktrack();
    }
  };

  Token = const_cast<TPatternToken*>(steps[0].Token);
  TPatternToken* const first = Token;
  Repeat = 0;
  TestPos = Position;
  int32_t step = 0;
  PosKVEdit at;
  if (AtEdge(first, Position)) {
    if (!EdgeHolds(first)) {
      BeginChainAttempt();
      if (firstGroup) pushGroup(0, MatchStart);
      failFirstGroup();
      Token = nullptr;
      return;
    }
    BeginChainAttempt();
    MatchEnd = Position;
    at = Position;
    step = 1;
  } else {
    // The main loop's own scan (ScanBoundary passes over the starts where
    // the token after a first boundary refuses its character).
    const TChainStep* second = count > 1 && !steps[1].Boundary && steps[1].Min >= 1 ? &steps[1] : nullptr;
    ChainRunFrom = -1;
    // (A run that enters a group counts steps even where it fails at once:
    // the main loop's own scan finds the starts.)
    if (!(ChainGroups            ? ByteChainNearStart() || ScanFirstToken()
          : steps[0].Boundary ? ByteChainScanBoundary(steps[0], second)
                              : ByteChainScanFirst())) {
      Token = nullptr;
      return;
    }
    // A start whose first run falls short (three letters before a space for
    // [a-z]{4,}) fails at once, with no step counted, and FindMatch would go
    // on from the run's end: the scan goes on from there instead, without
    // the attempt's set-up and the failed run's notes. (A step of two: the
    // pair scan found both characters.)
    if (!ChainGroups && !steps[0].Boundary && steps[0].Group == nullptr && steps[0].Min >= 3 &&
        ByteChainPassesShortRuns()) {
      for (uint32_t passed = 1; ByteChainRunFallsShort(); ++passed) {
        if (!ByteChainScanFirst()) {
          Token = nullptr;
          return;
        }
        // (An abort is seen at the next attempt's start.)
        if ((passed & 1023) == 0 && AbortRequested.load(std::memory_order_relaxed)) break;
      }
    }
    Position = MatchStart;
    Repeat = 1;
    BeginChainAttempt();
    // (A chain of one step gains nothing from it.)
    if (count > 1 && RunByteChainInSpan()) return;
    if (firstGroup) pushGroup(0, MatchStart);
    const TChainStep& s = steps[0];
    if (AtEdge(first, TestPos)) {
      if (!(first->MinCount == 1 || s.Boundary)) {
        failFirstGroup();
        Token = nullptr;
        return;
      }
    } else if (!s.Boundary) {
      // (One run of the characters after the first, at most Max - 1: it
      // holds Min - 1 of them or the attempt fails.)
      PosKVEdit end = TestPos;
      const int32_t need = s.Min - 1;
      const int32_t k = end.Offset < SubjectEnd ? run(s, end, s.Max - 1) : 0;
      Repeat += k;
      TestPos = end;
      if (k < need) {
        if (!firstGroup) SkipHint = TestPos.Offset;
        failFirstGroup();
        Token = nullptr;
        return;
      }
      if (k > need && s.Entries) pushShorter(0, MatchStart, TestPos, Repeat);
      if (first->Possessive && Repeat < s.Max && Status == pmsNone) {
        RunEndHint = TestPos.Offset;
        RunEndMin = s.Min;
      }
    }
    MatchEnd = s.Boundary ? Position : TestPos;
    at = MatchEnd;
  }
  step = std::max(step, 1);
  PosKVEdit* const starts = ChainStarts.data();
  if (ChainCaptures) starts[0] = MatchStart;

  while (true) {
    if (step == count) {
      Matched = true;
      if (ChainCaptures) ChainCaptureRuns(starts, MatchStart, at);
      break;
    }
    if (Status != pmsNone) break;
    const TChainStep& s = steps[step];
    if (ChainCaptures) starts[step] = at;
    if (s.Group != nullptr) {
      pushGroup(step, at);
      Position = at;
      CountBacktrack();
      if (Status != pmsNone) break;
    }
    bool ok;
    if (at.Offset >= SubjectEnd) {
      Token = const_cast<TPatternToken*>(s.Token);
      TestPos = at;
      ok = s.Boundary ? WordBoundaryAtEnd() : s.Min == 0;
    } else if (s.Boundary) {
      if (at.Offset <= SubjectStart) {
        Token = const_cast<TPatternToken*>(s.Token);
        ok = WordBoundaryAtStart();
      } else {
        bool wp = false, wn = false;
        wordClasses(s, at, wp, wn);
        ok = s.Between[wp][wn];
      }
    } else {
      // (One run of at most Max characters: it holds Min of them or the
      // step fails.)
      PosKVEdit end = at;
      const int32_t k = run(s, end, s.Max);
      ok = k >= s.Min;
      if (ok) {
        if (k > s.Min && s.Entries) pushShorter(step, at, end, k);
        at = end;
      }
    }
    if (ok) {
      MatchEnd = at;
      ++step;
      continue;
    }
    // Backtrack: the last entry resumes its token one character shorter;
    // the entries of the groups above it are popped on the way.
    while (top > 0 && stack[top - 1].Count < 0 && Status == pmsNone) {
      Position = cursorOf(stack[--top]);
      CountBacktrack();
    }
    if (top == 0 || Status != pmsNone) break;
    TEntry& e = stack[top - 1];
    const PosKVEdit resumeAt = cursorOf(e);
    step = e.Step;
    if (steps[step].Min < e.Count) {
      PosKVEdit shorter = resumeAt;
      ReadPrev(shorter);
      e.Offset = shorter.Offset;
      e.BlockOffset = shorter.BlockOffset;
      e.Block = shorter.Block;
      --e.Count;
    } else {
      --top;
    }
    Position = resumeAt;
    CountBacktrack();
    if (Status != pmsNone) break;
    at = resumeAt;
    MatchEnd = at;
    ++step;
  }
  Position = at;
  Token = nullptr;
}

// RunByteChain's attempt from a start it found inside the part of the span
// read in place, on byte indexes into the span
// instead of cursors: the same steps, entries, counts and captures, each
// character read in place as ReadNext and ReadPrev read it there (a byte of
// its own, or a whole form of two or three bytes), the cursors made at the
// end (MatchStart's, moved by as many bytes). Where a run, a word test or a
// step back would read another way (beyond the part's ends, a malformed
// form, a word test at the subject's edges), it gives the attempt back as
// it found it: every field it wrote and every step it counted undone
// (false), and RunByteChain makes the attempt with cursors. A give-back
// never follows a step that stopped the search.
bool TPatternMatcher::RunByteChainInSpan() {
  const TSubjectBytes& sb = SubjectBytes;
  if (!InByteSpan(MatchStart) || TestPos.Offset >= std::min(sb.Hi, SubjectEnd) ||
      (sb.TracksBlock && (TestPos.Block != sb.Block ||
                          TestPos.Offset - MatchStart.Offset != TestPos.BlockOffset - MatchStart.BlockOffset)))
    return false;
  const TChainStep* const steps = Chain.data();
  const int32_t count = int32_t(Chain.size());
  const uint8_t* const bytes = sb.Bytes;
  const int32_t base = sb.First;
  // Characters are read forwards from indexes lo to hi - 1, backwards from
  // above lo up to hi; a run reads those that begin before stop.
  const int32_t lo = sb.Lo - base, hi = sb.Hi - base;
  const int32_t endIndex = SubjectEnd - base;
  const int32_t stop = std::min(hi, endIndex);
  const int32_t start = MatchStart.Offset - base;
  auto cursor = [&](int32_t i) {
    PosKVEdit p = MatchStart;
    p.Offset = i + base;
    if (sb.TracksBlock) p.BlockOffset += i - start;
    return p;
  };
  const PosKVEdit savedTestPos = TestPos, savedMatchEnd = MatchEnd, savedPosition = Position;
  const int32_t savedRepeat = Repeat, savedSkipHint = SkipHint, savedRunEndHint = RunEndHint,
                savedRunEndMin = RunEndMin, savedCount = BacktrackCount, savedLimit = BacktrackLimit;
  const int64_t savedSearchCount = SearchBacktrackCount;
  TPatternToken* const savedToken = Token;
  auto giveBack = [&] {
    TestPos = savedTestPos;
    MatchEnd = savedMatchEnd;
    Position = savedPosition;
    Repeat = savedRepeat;
    SkipHint = savedSkipHint;
    RunEndHint = savedRunEndHint;
    RunEndMin = savedRunEndMin;
    BacktrackCount = savedCount;
    BacktrackLimit = savedLimit;
    SearchBacktrackCount = savedSearchCount;
    Token = savedToken;
    return false;
  };
  // The index of the character before i, as ReadPrev reads it in place; -1
  // where it reads it another way.
  auto back = [&](int32_t i) {
    if (i <= lo || i > hi) return -1;
    if (sb.Whole[bytes[i - 1]]) return i - 1;
    char16_t c = 0;
    const int32_t n = Utf8FormBefore(i, c);
    return n == 0 ? -1 : i - n;
  };
  // Takes at most n characters that s accepts from index i on (moving i
  // past them): how many; -1 where a character is read another way.
  auto run = [&](const TChainStep& s, int32_t& i, int32_t n) __attribute__((always_inline)) {
    [[maybe_unused]] const bool forms = s.TakesNonAscii && sb.Utf8;
    int32_t k = 0;
    [[maybe_unused]] bool tail = false;
    while (i < stop && k < n) {
#if defined(__SSE2__)
      // As RunByteChain's runs: sixteen bytes at a time.
      if (sb.AsciiAsIs && s.AsciiRangeCount >= 0) {
        if (forms) {
          if (stop - i >= 16 && (n - k >= 16 || !tail)) {
            tail = n - k < 16;
            const TRunAt r = RunWholeForms(bytes, i, stop, k, n, s.AsciiRangeCount, s.AsciiByteRanges, s.AsciiNibbles);
            i = r.I;
            k = r.K;
          }
        } else if (n - k >= 4) {
          const TRunAt r = AsciiRunEnd(bytes, i, stop, sb.End - base, k, n, s.AsciiRangeCount, s.AsciiByteRanges);
          i = r.I;
          k = r.K;
        }
        if (i >= stop || k >= n) break;
      }
#endif
      const uint8_t b = bytes[i];
      char16_t c = sb.Char[b];
      int32_t len = 1;
      if (!sb.Whole[b] && (len = Utf8FormAt(i, c)) == 0) return -1;
      if (c < 256 ? !s.Low[c] : !SingleUnitAccepts(s.Token, c)) return k;
      i += len;
      ++k;
    }
    return k < n && i < endIndex ? -1 : k;
  };
  auto countAt = [&](int32_t i) {
    Position.Offset = i + base;
    CountBacktrack();
  };
  struct TEntry {
    int32_t Step;
    int32_t Count;  // -1: a group's entry (Index: where the group began)
    int32_t Index;  // where the token's run ends when the entry resumes
  };
  TEntry stack[2 * kChainStepsMax];
  int32_t top = 0;
  // The one entry for every shorter run of a greedy token's run of `repeat`
  // characters from `from` to `end`; false where the character before end
  // is read another way.
  auto pushShorter = [&](int32_t step, int32_t from, int32_t end, int32_t repeat) {
    const int32_t shorter = back(end);
    if (shorter < 0) return false;
    stack[top++] = TEntry{step, repeat - 1, shorter};
    countAt(from);
    return true;
  };
  // A first step's group entry (Count -1, Index: where the group began),
  // pushed without a step; popped (a step) as the run fails.
  const bool firstGroup = steps[0].Group != nullptr;
  if (firstGroup) stack[top++] = TEntry{0, -1, start};
  auto failFirstGroup = [&] {
    if (top > 0) {
      const int32_t from = stack[--top].Index;
      countAt(from);
      Position = cursor(from);
    }
  };

  const TChainStep& s0 = steps[0];
  if (!s0.Boundary) {
    int32_t e = TestPos.Offset - base;
    const int32_t need = s0.Min - 1;
    // (The run the scan read, where it read one from here.)
    const bool known = ChainRunFrom == TestPos.Offset && ChainRunCount <= s0.Max - 1;
    const int32_t k = known ? ChainRunCount : run(s0, e, s0.Max - 1);
    if (known) e = ChainRunTo - base;
    if (k < 0) return giveBack();
    Repeat += k;
    TestPos = cursor(e);
    if (k < need) {
      if (!firstGroup) SkipHint = TestPos.Offset;
      failFirstGroup();
      Token = nullptr;
      return true;
    }
    if (k > need && s0.Entries && !pushShorter(0, start, e, Repeat)) return giveBack();
    if (s0.Token->Possessive && Repeat < s0.Max && Status == pmsNone) {
      RunEndHint = TestPos.Offset;
      RunEndMin = s0.Min;
    }
  }
  int32_t at = s0.Boundary ? start : TestPos.Offset - base;
  int32_t matchEnd = at;
  int32_t starts[kChainStepsMax];
  starts[0] = start;
  // Whether the steps of the tail that begins at step `first` take the
  // characters from index i on: 1 all of them, 0 the step after the j
  // characters taken refuses its character (each a byte of its own inside
  // the part, before the subject's end), -1 where a character is read
  // another way or lies beyond the part or the subject (the step loop
  // decides).
  auto tailAt = [&](int32_t first, int32_t i, int32_t& j) {
    const int32_t m = steps[first].Tail;
    for (j = 0; j < m; ++j) {
      if (i + j >= stop) return -1;
      const uint8_t b = bytes[i + j];
      if (!sb.Whole[b]) return -1;
      const char16_t c = sb.Char[b];
      const TChainStep& t = steps[first + j];
      if (c < 256 ? !t.Low[c] : !SingleUnitAccepts(t.Token, c)) return 0;
    }
    return 1;
  };
  int32_t step = 1;
  while (true) {
    if (step == count) {
      Matched = true;
      if (ChainCaptures) {
        for (int32_t i = 0; i < count; ++i) ChainStarts[size_t(i)] = cursor(starts[i]);
        ChainCaptureRuns(ChainStarts.data(), MatchStart, cursor(at));
      }
      break;
    }
    if (Status != pmsNone) break;
    const TChainStep& s = steps[step];
    // Single characters after a greedy step whose entry is the last: where
    // they do not lie at `at`, the loop below would take the entry back one
    // character (a step counted) and try them again, with nothing else
    // changed (their steps push nothing and count nothing). That is done
    // here with the characters compared in place, the same entries, steps
    // and counts; where they lie there, they are taken at once; where one
    // is read another way, the loop goes on from `at`.
    if (s.Tail > 0 && top > 0 && stack[top - 1].Count >= 0 && stack[top - 1].Step == step - 1) {
      int32_t j = 0;
      int lies = 0;
      bool stopped = false;
      // (A place's distance from the start is its bytes' count.)
      const bool oneByteSteps = Subject->MinCharBytes <= 1;
      while ((lies = tailAt(step, at, j)) == 0) {
        if (top == 0) {
          // No entry left: the run fails there (the loop below stops at
          // the step that refused, after the characters it took).
          at += j;
          matchEnd = at;
          stopped = true;
          break;
        }
        TEntry& e = stack[top - 1];
        // (Another step's entry, or a group's: the loop below.)
        if (e.Count < 0 || e.Step != step - 1) break;
        if (oneByteSteps) {
          // A stretch of places at once: from the entry's place back, each
          // a byte of its own after a byte of its own (so that the entry
          // steps back one byte), the entry staying, each but the last one
          // where the tail's first step refuses its byte. The steps count
          // as they would one by one: the distance only falls from the
          // first place on, so the run's limit is the first place's, and
          // the stretch ends before the place where a count would reach a
          // limit (that place is counted below).
          const int32_t first = e.Index;
          const int64_t limit = std::max<int64_t>(BacktrackLimit, first + base - MatchStart.Offset);
          const int64_t most = std::min({int64_t(e.Count) - steps[step - 1].Min, 4 * limit + 3 - BacktrackCount,
                                         SearchBacktrackLimit - SearchBacktrackCount});
          int32_t n = 0, x = first;
          while (n < most && x > lo && x <= hi && sb.Whole[bytes[x - 1]]) {
            ++n;
            const uint8_t b = bytes[x];
            if (n == most || !sb.Whole[b] || ChainStepAccepts(steps[step], sb.Char[b])) break;
            --x;
          }
          if (n >= 2) {
            // (The last place: x may have stepped past it.)
            const int32_t last = first - (n - 1);
            e.Index = last - 1;
            e.Count -= n;
            BacktrackLimit = int32_t(limit);
            BacktrackCount += n;
            SearchBacktrackCount += n;
            Position.Offset = last + base;
            at = last;
            matchEnd = at;
            continue;
          }
        }
        const int32_t resumeAt = e.Index;
        if (steps[step - 1].Min < e.Count) {
          const int32_t shorter = back(resumeAt);
          if (shorter < 0) return giveBack();
          e.Index = shorter;
          --e.Count;
        } else {
          --top;
        }
        countAt(resumeAt);
        if (Status != pmsNone) {
          at += j;
          matchEnd = at;
          stopped = true;
          break;
        }
        at = resumeAt;
        matchEnd = at;
      }
      if (stopped) break;
      if (lies == 1) {
        // (The steps' starts are read only for the captures.)
        if (ChainCaptures)
          for (int32_t k = 0; k < s.Tail; ++k) starts[step + k] = at + k;
        at += s.Tail;
        matchEnd = at;
        step += s.Tail;
        continue;
      }
    }
    starts[step] = at;
    if (s.Group != nullptr) {
      stack[top++] = TEntry{step, -1, at};
      countAt(at);
      if (Status != pmsNone) break;
    }
    bool ok;
    if (at >= endIndex) {
      if (s.Boundary) return giveBack();
      Token = const_cast<TPatternToken*>(s.Token);
      TestPos = cursor(at);
      ok = s.Min == 0;
    } else if (s.Boundary) {
      if (at + base <= SubjectStart || at <= lo || at >= hi) return giveBack();
      const uint8_t b0 = bytes[at - 1], b1 = bytes[at];
      char16_t p = sb.Char[b0], n = sb.Char[b1];
      if ((!sb.Whole[b0] && Utf8FormBefore(at, p) == 0) || (!sb.Whole[b1] && Utf8FormAt(at, n) == 0))
        return giveBack();
      auto cls = [&](char16_t c) { return c < 256 ? s.Low[c] : IsWordClass(const_cast<TPatternToken*>(s.Token), c); };
      ok = s.Between[cls(p)][cls(n)];
    } else {
      int32_t e = at;
      const int32_t k = run(s, e, s.Max);
      if (k < 0) return giveBack();
      ok = k >= s.Min;
      if (ok) {
        if (k > s.Min && s.Entries && !pushShorter(step, at, e, k)) return giveBack();
        at = e;
      }
    }
    if (ok) {
      matchEnd = at;
      ++step;
      continue;
    }
    // Backtrack: the last entry resumes its token one character shorter;
    // the entries of the groups above it are popped on the way.
    while (top > 0 && stack[top - 1].Count < 0 && Status == pmsNone) countAt(stack[--top].Index);
    if (top == 0 || Status != pmsNone) break;
    TEntry& e = stack[top - 1];
    const int32_t resumeAt = e.Index;
    step = e.Step;
    if (steps[step].Min < e.Count) {
      const int32_t shorter = back(resumeAt);
      if (shorter < 0) return giveBack();
      e.Index = shorter;
      --e.Count;
    } else {
      --top;
    }
    countAt(resumeAt);
    if (Status != pmsNone) break;
    at = resumeAt;
    matchEnd = at;
    ++step;
  }
  MatchEnd = cursor(matchEnd);
  Position = cursor(at);
  Token = nullptr;
  return true;
}

}  // namespace vtq

