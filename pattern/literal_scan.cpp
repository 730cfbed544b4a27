#include "pattern/literal_scan.h"

#include <array>
#include <memory>
#include <mutex>

#include "pattern/required_literal.h"
#include "text/case_conversion.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VTQ_LITERAL_VECTORS 1
#endif

namespace vtq {

namespace {

// For one case mode: the units grouped by their fold, First[f] .. First[f + 1]
// the units of Members that fold to f. Built once per mode and process.
struct TFoldOrbits {
  std::vector<uint32_t> First;
  std::vector<char16_t> Members;
};

const TFoldOrbits& FoldOrbits(uint8_t mode) {
  auto build = [](uint8_t m) {
    auto o = std::make_unique<TFoldOrbits>();
    std::vector<char16_t> fold(0x10000);
    o->First.assign(0x10001, 0);
    for (uint32_t c = 0; c < 0x10000; ++c) {
      fold[c] = FoldCaseChar(char16_t(c), TCaseMode(m));
      ++o->First[fold[c] + 1u];
    }
    for (size_t f = 1; f < o->First.size(); ++f) o->First[f] += o->First[f - 1];
    o->Members.resize(0x10000);
    std::vector<uint32_t> next(o->First.begin(), o->First.end() - 1);
    for (uint32_t c = 0; c < 0x10000; ++c) o->Members[next[fold[c]]++] = char16_t(c);
    return o;
  };
  // Every case mode folds by its own rules (the engines' closure modes too),
  // so each mode gets its own orbits, built when first asked for.
  static std::mutex lock;
  static std::array<std::unique_ptr<TFoldOrbits>, 256> orbits;
  const std::lock_guard<std::mutex> hold(lock);
  std::unique_ptr<TFoldOrbits>& o = orbits[mode];
  if (!o) o = build(mode);
  return *o;
}

template <class TSet>
inline bool InSet(const TSet& s, char16_t c) {
  for (uint8_t k = 0; k < s.Count; ++k)
    if (s.Units[k] == c) return true;
  return false;
}

struct TByteSetView {
  std::array<uint8_t, TLiteralSearch::kMaxByteSet> Units{};
  uint8_t Count = 0;
};

using TByteTests = TLiteralSearch::TByteTests;

inline bool InBytes(const TByteTests& t, size_t k, uint8_t b) {
  for (uint8_t j = 0; j < t.Counts[k]; ++j)
    if (t.Bytes[k][j] == b) return true;
  return false;
}

// Plain loops: the first i in [from, last] whose units at i + da and i + db
// are in the sets (b == nullptr: the first alone); last + 1 when none.
// With leads: also the first i whose unit at i + dr may begin an overlong
// UTF-8 form (C0, C1, E0); with tests, the first i one of whose bytes
// there is in its set.
template <class TUnit, class TSet>
size_t PlainPair(const TUnit* u, size_t from, size_t last, const TSet& a, size_t da, const TSet* b, size_t db,
                 size_t dr = 0, bool leads = false, const TByteTests* tests = nullptr) {
  for (size_t i = from; i <= last; ++i) {
    if (leads && ((u[i + dr] & 0xFE) == 0xC0 || u[i + dr] == 0xE0)) return i;
    if (tests != nullptr)
      for (size_t k = 0; k < tests->Count; ++k)
        if (InBytes(*tests, k, uint8_t(u[i + tests->At[k]]))) return i;
    if (!InSet(a, char16_t(u[i + da]))) continue;
    if (b == nullptr || InSet(*b, char16_t(u[i + db]))) return i;
  }
  return last + 1;
}

struct TUnitSetView {
  std::array<char16_t, TLiteralSearch::kMaxSet> Units{};
  uint8_t Count = 0;
};

#ifdef VTQ_LITERAL_VECTORS
// The places among the sixteen at `at` whose units at da (and db) are in
// the sets held in ua (and ub).
template <int CA, int CB>
__attribute__((target("avx2"))) inline __m256i Avx2UnitHits(const char16_t* u, size_t at, size_t da, size_t db,
                                                          const __m256i* ua, const __m256i* ub) {
  const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(u + at + da));
  __m256i hit = _mm256_cmpeq_epi16(va, ua[0]);
  for (int k = 1; k < CA; ++k) hit = _mm256_or_si256(hit, _mm256_cmpeq_epi16(va, ua[k]));
  if constexpr (CB > 0) {
    const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(u + at + db));
    __m256i second = _mm256_cmpeq_epi16(vb, ub[0]);
    for (int k = 1; k < CB; ++k) second = _mm256_or_si256(second, _mm256_cmpeq_epi16(vb, ub[k]));
    hit = _mm256_and_si256(hit, second);
  }
  return hit;
}

// The loop with each set's units (CA and CB of them, CB 0: no second set)
// in registers, thirty-two places at a time, then sixteen.
template <int CA, int CB>
__attribute__((target("avx2"))) size_t Avx2UnitsOf(const char16_t* u, size_t from, size_t last, const TUnitSetView& a,
                                                   size_t da, const TUnitSetView* b, size_t db) {
  __m256i ua[CA], ub[CB > 0 ? CB : 1];
  for (int k = 0; k < CA; ++k) ua[k] = _mm256_set1_epi16(short(a.Units[size_t(k)]));
  for (int k = 0; k < CB; ++k) ub[k] = _mm256_set1_epi16(short(b->Units[size_t(k)]));
  size_t i = from;
  for (; i + 32 <= last + 1; i += 32) {
    const __m256i h0 = Avx2UnitHits<CA, CB>(u, i, da, db, ua, ub), h1 = Avx2UnitHits<CA, CB>(u, i + 16, da, db, ua, ub);
    const __m256i any = _mm256_or_si256(h0, h1);
    if (_mm256_testz_si256(any, any)) continue;
    const unsigned m0 = unsigned(_mm256_movemask_epi8(h0));
    return i + (m0 != 0 ? size_t(__builtin_ctz(m0)) / 2 : 16 + size_t(__builtin_ctz(unsigned(_mm256_movemask_epi8(h1)))) / 2);
  }
  for (; i + 16 <= last + 1; i += 16) {
    const unsigned mask = unsigned(_mm256_movemask_epi8(Avx2UnitHits<CA, CB>(u, i, da, db, ua, ub)));
    if (mask != 0) return i + size_t(__builtin_ctz(mask)) / 2;
  }
  return i > last ? last + 1 : PlainPair(u, i, last, a, da, b, db);
}

template <int CA>
size_t Avx2UnitsWith(const char16_t* u, size_t from, size_t last, const TUnitSetView& a, size_t da,
                     const TUnitSetView* b, size_t db) {
  switch (b == nullptr ? 0 : b->Count) {
    case 0: return Avx2UnitsOf<CA, 0>(u, from, last, a, da, nullptr, db);
    case 1: return Avx2UnitsOf<CA, 1>(u, from, last, a, da, b, db);
    case 2: return Avx2UnitsOf<CA, 2>(u, from, last, a, da, b, db);
    case 3: return Avx2UnitsOf<CA, 3>(u, from, last, a, da, b, db);
    default: return Avx2UnitsOf<CA, 4>(u, from, last, a, da, b, db);
  }
}

size_t Avx2Units(const char16_t* u, size_t from, size_t last, const TUnitSetView& a, size_t da,
                 const TUnitSetView* b, size_t db) {
  static_assert(TLiteralSearch::kMaxSet == 4);
  switch (a.Count) {
    case 1: return Avx2UnitsWith<1>(u, from, last, a, da, b, db);
    case 2: return Avx2UnitsWith<2>(u, from, last, a, da, b, db);
    case 3: return Avx2UnitsWith<3>(u, from, last, a, da, b, db);
    default: return Avx2UnitsWith<4>(u, from, last, a, da, b, db);
  }
}

inline __m128i AnyOf8(__m128i v, const TUnitSetView& s) {
  __m128i hit = _mm_cmpeq_epi16(v, _mm_set1_epi16(short(s.Units[0])));
  for (uint8_t k = 1; k < s.Count; ++k) hit = _mm_or_si128(hit, _mm_cmpeq_epi16(v, _mm_set1_epi16(short(s.Units[k]))));
  return hit;
}

size_t Sse2Units(const char16_t* u, size_t from, size_t last, const TUnitSetView& a, size_t da,
                 const TUnitSetView* b, size_t db) {
  size_t i = from;
  for (; i + 8 <= last + 1; i += 8) {
    __m128i hit = AnyOf8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i + da)), a);
    if (b != nullptr) hit = _mm_and_si128(hit, AnyOf8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i + db)), *b));
    const unsigned mask = unsigned(_mm_movemask_epi8(hit));
    if (mask != 0) return i + size_t(__builtin_ctz(mask)) / 2;
  }
  return i > last ? last + 1 : PlainPair(u, i, last, a, da, b, db);
}

using TByteLane = TLiteralSearch::TByteLane;

// A lane's tests in registers.
struct TLaneRegs {
  __m256i Or, Eq, Low, High;
  bool ByHalves;
};

__attribute__((target("avx2"))) inline TLaneRegs LaneRegs(const TByteLane& l) {
  return {_mm256_set1_epi8(char(l.Or)), _mm256_set1_epi8(char(l.Eq)),
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(l.Low.data())),
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(l.High.data())), l.ByHalves};
}

// The bits of the 32 bytes of v that are in the lane's set.
__attribute__((target("avx2"))) inline unsigned LaneHits(const TLaneRegs& r, __m256i v) {
  if (!r.ByHalves) return unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_or_si256(v, r.Or), r.Eq)));
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i low = _mm256_shuffle_epi8(r.Low, _mm256_and_si256(v, nibble));
  const __m256i high = _mm256_shuffle_epi8(r.High, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
  return ~unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(low, high), _mm256_setzero_si256())));
}

using TByteLoop = TLiteralSearch::TByteLoop;

// The first i in [from, last] (in steps of 32: i + 31 <= last for every i
// looked at) whose bytes at i + DA and i + DB are in the sets of lanes A
// and B (the first alone for a loop of one lane), or (for a loop with the
// leads) whose byte at i + DR may begin an overlong UTF-8 form, or one of
// whose bytes at the tests' distances is in its lane's set: hit true. Where
// no such i is found, the first i left for a plain loop (hit false).
__attribute__((target("avx2"))) size_t Avx2ByteLanes(const uint8_t* u, size_t from, size_t last, const TByteLoop& l,
                                                     bool& hit) {
  size_t i = from;
  const __m256i c0 = _mm256_set1_epi8(char(0xC0)), e0 = _mm256_set1_epi8(char(0xE0)), fe = _mm256_set1_epi8(char(0xFE));
  const TLaneRegs ra = LaneRegs(l.A), rb = LaneRegs(l.B);
  const bool pair = l.DB != l.DA, leads = l.DR != SIZE_MAX;
  std::array<TLaneRegs, TLiteralSearch::kMaxLeadTests> rt{};
  for (size_t k = 0; k < l.TestCount; ++k) rt[k] = LaneRegs(l.Tests[k]);
  for (; i + 32 <= last + 1; i += 32) {
    unsigned mask = LaneHits(ra, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(u + i + l.DA)));
    if (pair) mask &= LaneHits(rb, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(u + i + l.DB)));
    if (leads) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(u + i + l.DR));
      mask |= unsigned(_mm256_movemask_epi8(
          _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_and_si256(v, fe), c0), _mm256_cmpeq_epi8(v, e0))));
    }
    for (size_t k = 0; k < l.TestCount; ++k)
      mask |= LaneHits(rt[k], _mm256_loadu_si256(reinterpret_cast<const __m256i*>(u + i + l.TestAt[k])));
    if (mask != 0) {
      hit = true;
      return i + size_t(__builtin_ctz(mask));
    }
  }
  hit = false;
  return i;
}

// The 32 bytes at p that equal e once the bits of o are set.
__attribute__((target("avx2"))) inline __m256i EqualOred(const uint8_t* p, __m256i o, __m256i e) {
  return _mm256_cmpeq_epi8(_mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), o), e);
}

// The same where every lane is told by Or and Eq (a byte, a letter's two
// cases): a compare, or an or and a compare, per lane, and no tables.
template <bool Pair, bool Leads>
__attribute__((target("avx2"))) size_t Avx2ByteEquals(const uint8_t* u, size_t from, size_t last, const TByteLoop& l,
                                                      bool& hit) {
  size_t i = from;
  const __m256i orA = _mm256_set1_epi8(char(l.A.Or)), eqA = _mm256_set1_epi8(char(l.A.Eq));
  const __m256i orB = _mm256_set1_epi8(char(l.B.Or)), eqB = _mm256_set1_epi8(char(l.B.Eq));
  static_assert(TLiteralSearch::kMaxLeadTests == 2, "two tests at most");
  const size_t tests = l.TestCount;
  const __m256i orT0 = _mm256_set1_epi8(char(l.Tests[0].Or)), eqT0 = _mm256_set1_epi8(char(l.Tests[0].Eq));
  const __m256i orT1 = _mm256_set1_epi8(char(l.Tests[1].Or)), eqT1 = _mm256_set1_epi8(char(l.Tests[1].Eq));
  const __m256i c0 = _mm256_set1_epi8(char(0xC0)), e0 = _mm256_set1_epi8(char(0xE0)), fe = _mm256_set1_epi8(char(0xFE));
  for (; i + 32 <= last + 1; i += 32) {
    __m256i found = EqualOred(u + i + l.DA, orA, eqA);
    if constexpr (Pair) found = _mm256_and_si256(found, EqualOred(u + i + l.DB, orB, eqB));
    if constexpr (Leads) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(u + i + l.DR));
      found = _mm256_or_si256(found,
                              _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_and_si256(v, fe), c0), _mm256_cmpeq_epi8(v, e0)));
    }
    if (tests > 0) {
      found = _mm256_or_si256(found, EqualOred(u + i + l.TestAt[0], orT0, eqT0));
      if (tests > 1) found = _mm256_or_si256(found, EqualOred(u + i + l.TestAt[1], orT1, eqT1));
    }
    const unsigned mask = unsigned(_mm256_movemask_epi8(found));
    if (mask != 0) {
      hit = true;
      return i + size_t(__builtin_ctz(mask));
    }
  }
  hit = false;
  return i;
}

inline __m128i AnyOf16Bytes(__m128i v, const TByteSetView& s) {
  __m128i hit = _mm_cmpeq_epi8(v, _mm_set1_epi8(char(s.Units[0])));
  for (uint8_t k = 1; k < s.Count; ++k) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8(char(s.Units[k]))));
  return hit;
}

inline __m128i AnyTested16(const uint8_t* p, const TByteTests& t, size_t k) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + t.At[k]));
  __m128i hit = _mm_setzero_si128();
  for (uint8_t j = 0; j < t.Counts[k]; ++j) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8(char(t.Bytes[k][j]))));
  return hit;
}

size_t Sse2Bytes(const uint8_t* u, size_t from, size_t last, const TByteSetView& a, size_t da, const TByteSetView* b,
                 size_t db, size_t dr = 0, bool leads = false, const TByteTests* tests = nullptr) {
  size_t i = from;
  const __m128i c0 = _mm_set1_epi8(char(0xC0)), e0 = _mm_set1_epi8(char(0xE0)), fe = _mm_set1_epi8(char(0xFE));
  for (; i + 16 <= last + 1; i += 16) {
    __m128i hit = AnyOf16Bytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i + da)), a);
    if (b != nullptr) hit = _mm_and_si128(hit, AnyOf16Bytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i + db)), *b));
    if (leads) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i + dr));
      hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(_mm_and_si128(v, fe), c0), _mm_cmpeq_epi8(v, e0)));
    }
    if (tests != nullptr)
      for (size_t k = 0; k < tests->Count; ++k)
        hit = _mm_or_si128(hit, AnyTested16(u + i, *tests, k));
    const unsigned mask = unsigned(_mm_movemask_epi8(hit));
    if (mask != 0) return i + size_t(__builtin_ctz(mask));
  }
  return i > last ? last + 1 : PlainPair(u, i, last, a, da, b, db, dr, leads, tests);
}
// The first i in [from, last] whose byte and the next are a pair of
// pairBits, each first tested against the nibble tables; last + 1 when
// none (bytes[last + 1] is readable).
template <class TTables>
__attribute__((target("avx2"))) size_t Avx2BytePairs(const uint8_t* u, size_t from, size_t last, const TTables& first,
                                                     const TTables& second, const uint64_t* pairBits) {
  auto pairAt = [&](size_t k) {
    const size_t key = (size_t(u[k]) << 8) | u[k + 1];
    return (pairBits[key >> 6] >> (key & 63)) & 1;
  };
  const __m256i lowA = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first.Low));
  const __m256i highA = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first.High));
  const __m256i lowB = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(second.Low));
  const __m256i highB = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(second.High));
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i zero = _mm256_setzero_si256();
  size_t i = from;
  for (; i + 32 <= last + 1; i += 32) {
    const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(u + i));
    const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(u + i + 1));
    const __m256i a = _mm256_and_si256(_mm256_shuffle_epi8(lowA, _mm256_and_si256(v0, nibble)),
                                       _mm256_shuffle_epi8(highA, _mm256_and_si256(_mm256_srli_epi16(v0, 4), nibble)));
    const __m256i b = _mm256_and_si256(_mm256_shuffle_epi8(lowB, _mm256_and_si256(v1, nibble)),
                                       _mm256_shuffle_epi8(highB, _mm256_and_si256(_mm256_srli_epi16(v1, 4), nibble)));
    unsigned mask = ~unsigned(_mm256_movemask_epi8(
        _mm256_or_si256(_mm256_cmpeq_epi8(a, zero), _mm256_cmpeq_epi8(b, zero))));
    while (mask != 0) {
      const size_t k = i + size_t(__builtin_ctz(mask));
      if (pairAt(k)) return k;
      mask &= mask - 1;
    }
  }
  for (; i <= last; ++i)
    if (pairAt(i)) return i;
  return last + 1;
}
#endif

TLiteralScanLevel Resolve(TLiteralScanLevel level) {
  if (level == lslAuto) return BestLiteralScanLevel();
#ifdef VTQ_LITERAL_VECTORS
  if (level == lslAvx2 && BestLiteralScanLevel() != lslAvx2) return lslSse2;
  return level;
#else
  return lslPlain;
#endif
}

}  // namespace

TLiteralScanLevel BestLiteralScanLevel() {
#ifdef VTQ_LITERAL_VECTORS
  static const TLiteralScanLevel best = __builtin_cpu_supports("avx2") ? lslAvx2 : lslSse2;
  return best;
#else
  return lslPlain;
#endif
}

bool UnitsFoldingTo(char16_t folded, uint8_t mode, char16_t* out, size_t room, size_t& count) {
  count = 0;
  if (mode == 0) {
    if (room == 0) return false;
    out[count++] = folded;
    return true;
  }
  const TFoldOrbits& o = FoldOrbits(mode);
  const uint32_t first = o.First[folded], last = o.First[size_t(folded) + 1];
  if (last - first > room) return false;
  for (uint32_t k = first; k < last; ++k) out[count++] = o.Members[k];
  return true;
}

TLiteralSearch::TLiteralSearch(const std::u16string& units, const std::vector<uint8_t>& modes)
    : Units(units), Modes(modes) {
  Modes.resize(Units.size(), 0);
  Sets.resize(Units.size());
  int bestA = 1 << 20, bestB = 1 << 20;
  bool haveA = false, haveB = false;
  for (size_t i = 0; i < Units.size(); ++i) {
    TUnitSet& s = Sets[i];
    size_t count = 0;
    if (!UnitsFoldingTo(Units[i], Modes[i], s.Units.data(), kMaxSet, count) || count == 0) {
      s.Count = 0;
      continue;
    }
    s.Count = uint8_t(count);
    int common = 0;
    for (size_t k = 0; k < count; ++k) common = std::max(common, UnitCommonness(s.Units[k]));
    common += 4 * int(count - 1);
    if (!haveA || common < bestA) {
      if (haveA) {
        bestB = bestA;
        RareB = RareA;
        haveB = true;
      }
      bestA = common;
      RareA = i;
      haveA = true;
    } else if (!haveB || common < bestB) {
      bestB = common;
      RareB = i;
      haveB = true;
    }
  }
  Searchable = haveA;
  if (!haveB) RareB = RareA;
}

bool TLiteralSearch::UnitMatches(size_t i, char16_t c) const {
  return (Modes[i] != 0 ? FoldCaseChar(c, TCaseMode(Modes[i])) : c) == Units[i];
}

[[gnu::always_inline]] inline bool TLiteralSearch::MatchesInPlace(const char16_t* units) const {
  // (A unit's set is every unit that folds to it: compared in place, no
  // fold of the subject's unit.)
  for (size_t i = 0; i < Units.size(); ++i) {
    const TUnitSet& s = Sets[i];
    if (s.Count == 0) {
      if (!UnitMatches(i, units[i])) return false;
      continue;
    }
    if (!InSet(s, units[i])) return false;
  }
  return true;
}

bool TLiteralSearch::MatchesAt(const char16_t* units) const { return MatchesInPlace(units); }

size_t TLiteralSearch::Find(const char16_t* units, size_t from, size_t end, TLiteralScanLevel level) const {
  const size_t m = Units.size();
  if (m == 0 || end < m || from > end - m) return npos;
  const size_t last = end - m;
  if (!Searchable) {
    for (size_t i = from; i <= last; ++i)
      if (MatchesAt(units + i)) return i;
    return npos;
  }
  TUnitSetView a, b;
  a.Units = Sets[RareA].Units;
  a.Count = Sets[RareA].Count;
  b.Units = Sets[RareB].Units;
  b.Count = Sets[RareB].Count;
  const TUnitSetView* second = RareB != RareA ? &b : nullptr;
  level = Resolve(level);
  for (size_t i = from; i <= last; ++i) {
    switch (level) {
#ifdef VTQ_LITERAL_VECTORS
      case lslAvx2: i = Avx2Units(units, i, last, a, RareA, second, RareB); break;
      case lslSse2: i = Sse2Units(units, i, last, a, RareA, second, RareB); break;
#endif
      default: i = PlainPair(units, i, last, a, RareA, second, RareB); break;
    }
    if (i > last) break;
    if (MatchesInPlace(units + i)) return i;
  }
  return npos;
}

namespace {

// The bytes a UTF-8 decoder that reads every byte sequence (a byte it cannot
// take as part of a character is a character of its own, its value) may
// begin a character c with, beside c's own lead byte: c itself where it is a
// lone byte; false where c may come from too many places to tell (a
// surrogate, the replacement character) or may begin inside another
// character (a lone continuation byte).
bool Utf8FirstBytes(char16_t c, uint8_t* out, size_t room, size_t& count) {
  auto add = [&](uint8_t b) {
    for (size_t k = 0; k < count; ++k)
      if (out[k] == b) return true;
    if (count == room) return false;
    out[count++] = b;
    return true;
  };
  if (c < 0x80) return add(uint8_t(c));
  if ((c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFD || (c >= 0x80 && c <= 0xBF)) return false;
  if (c <= 0xFF && !add(uint8_t(c))) return false;
  if (c < 0x800) return add(uint8_t(0xC0 | (c >> 6)));
  return add(uint8_t(0xE0 | (c >> 12)));
}

// The byte sequences such a decoder reads as character c: its own form, and
// c alone where it is a lone byte from C0 up (what Utf8FirstBytes gives the
// first bytes of); false where Utf8FirstBytes is. (Overlong forms are left
// to the callers, which read the starts near one character by character.)
struct TUtf8Spelling {
  std::array<uint8_t, 3> Bytes{};
  uint8_t Length = 0;
};

bool Utf8Spellings(char16_t c, std::array<TUtf8Spelling, 2>& out, size_t& count) {
  count = 0;
  if (c < 0x80) {
    out[count++] = {{uint8_t(c), 0, 0}, 1};
    return true;
  }
  if ((c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFD || c <= 0xBF) return false;
  if (c <= 0xFF) out[count++] = {{uint8_t(c), 0, 0}, 1};
  if (c < 0x800)
    out[count++] = {{uint8_t(0xC0 | (c >> 6)), uint8_t(0x80 | (c & 0x3F)), 0}, 2};
  else
    out[count++] = {{uint8_t(0xE0 | (c >> 12)), uint8_t(0x80 | ((c >> 6) & 0x3F)), uint8_t(0x80 | (c & 0x3F))}, 3};
  return true;
}

}  // namespace

void TLiteralSearch::PrepareBytes(const std::array<bool, 256>& whole, const std::array<char16_t, 256>& chars,
                                  bool utf8) {
  BytesReady = false;
  // Each unit compared in place: the bytes that are characters of their own
  // it accepts.
  ByteAccepts.clear();
  ByteWhole = whole;
  ByteUtf8 = utf8;
  constexpr size_t kMaxInPlace = 256;
  if (Units.size() <= kMaxInPlace) {
    ByteAccepts.resize(Units.size());
    for (size_t i = 0; i < Units.size(); ++i)
      for (size_t b = 0; b < 256; ++b) ByteAccepts[i][b] = whole[b] && UnitMatches(i, chars[b]);
  }
  // The units from the literal's start that lie a known number of bytes on:
  // each unit before them takes one byte wherever it occurs. In UTF-8 the
  // first unit that may be a longer character still lies at a known
  // distance, and is searched for by the bytes such characters begin with.
  auto bytesOf = [&](size_t i, TByteSet& out) {
    out.Count = 0;
    if (utf8) {
      const TUnitSet& s = Sets[i];
      size_t count = 0;
      for (uint8_t k = 0; k < s.Count; ++k)
        if (!Utf8FirstBytes(s.Units[k], out.Bytes.data(), kMaxByteSet, count)) return false;
      out.Count = uint8_t(count);
      return count > 0;
    }
    for (int b = 0; b < 256; ++b) {
      if (!whole[size_t(b)] || !UnitMatches(i, chars[size_t(b)])) continue;
      if (out.Count == kMaxByteSet) return false;
      out.Bytes[out.Count++] = uint8_t(b);
    }
    return out.Count > 0;
  };
  int bestA = 1 << 20, bestB = 1 << 20;
  bool haveA = false, haveB = false;
  TByteSet setA, setB;
  // In UTF-8, the units that may be a longer character, up to
  // kMaxLeadTests of them: the units after one lie a byte further on where
  // it is spelt in one byte, as in the other units' candidates; where it is
  // spelt in more, the first such unit of an occurrence lies where the
  // units before it put it, and the bytes it may begin with there make the
  // place a candidate (LeadAt, LeadSets).
  std::array<size_t, kMaxLeadTests> longAt{};
  std::array<TByteSet, kMaxLeadTests> longBytes{};
  size_t longCount = 0;
  Leads = TByteTests();
  for (size_t i = 0; i < Units.size(); ++i) {
    const TUnitSet& s = Sets[i];
    if (s.Count == 0) break;
    bool ascii = true;
    for (uint8_t k = 0; k < s.Count; ++k) ascii = ascii && s.Units[k] < 0x80;
    TByteSet set;
    const bool known = bytesOf(i, set);
    if (known) {
      int common = 0;
      for (uint8_t k = 0; k < s.Count; ++k) common = std::max(common, UnitCommonness(s.Units[k]));
      common += 2 * int(set.Count - 1);
      if (!haveA || common < bestA) {
        if (haveA) {
          bestB = bestA;
          ByteIndexB = ByteIndexA;
          setB = setA;
          haveB = true;
        }
        bestA = common;
        ByteIndexA = i;
        setA = set;
        haveA = true;
      } else if (!haveB || common < bestB) {
        bestB = common;
        ByteIndexB = i;
        setB = set;
        haveB = true;
      }
    }
    if (utf8 && !ascii) {
      // (Past the last such unit looked for, or one whose bytes are not
      // known, the units lie at distances not known.)
      TByteSet leads;
      size_t count = 0;
      bool told = known && longCount < kMaxLeadTests;
      for (uint8_t k = 0; k < s.Count && told; ++k)
        if (s.Units[k] >= 0x80) told = Utf8FirstBytes(s.Units[k], leads.Bytes.data(), kMaxByteSet, count);
      if (!told) break;
      leads.Count = uint8_t(count);
      longAt[longCount] = i;
      longBytes[longCount++] = leads;
    }
  }
  if (!haveA) return;
  if (!haveB) {
    ByteIndexB = ByteIndexA;
    setB = setA;
  }
  for (size_t k = 0; k < longCount; ++k)
    if (longAt[k] < std::max(ByteIndexA, ByteIndexB)) {
      Leads.At[Leads.Count] = longAt[k];
      Leads.Bytes[Leads.Count] = longBytes[k].Bytes;
      Leads.Counts[Leads.Count++] = longBytes[k].Count;
    }
  ByteA = setA;
  ByteB = setB;
  auto lane = [](const uint8_t* bytes, size_t count, TByteLane& out) {
    out = TByteLane();
    // The bits in which the set's bytes differ from its first: the set is
    // every combination of them (as many bytes as they make) or it is not.
    uint8_t differ = 0;
    for (size_t k = 0; k < count; ++k) differ = uint8_t(differ | (bytes[k] ^ bytes[0]));
    bool combinations = count == (size_t(1) << __builtin_popcount(differ));
    for (size_t k = 0; k < count && combinations; ++k)
      for (size_t j = 0; j < k && combinations; ++j) combinations = bytes[k] != bytes[j];
    if (combinations) {
      out.Or = differ;
      out.Eq = uint8_t(bytes[0] | differ);
      return;
    }
    out.ByHalves = true;
    std::array<uint8_t, 16> low{}, high{};
    for (size_t k = 0; k < count; ++k) {
      low[bytes[k] & 15] = uint8_t(low[bytes[k] & 15] | (1u << k));
      high[bytes[k] >> 4] = uint8_t(high[bytes[k] >> 4] | (1u << k));
    }
    for (size_t j = 0; j < 32; ++j) {
      out.Low[j] = low[j & 15];
      out.High[j] = high[j & 15];
    }
  };
  static_assert(kMaxByteSet <= 8, "a set's bytes are the bits of a table entry");
  Loop = TByteLoop();
  lane(ByteA.Bytes.data(), ByteA.Count, Loop.A);
  lane(ByteB.Bytes.data(), ByteB.Count, Loop.B);
  Loop.TestCount = Leads.Count;
  for (size_t k = 0; k < Leads.Count; ++k) {
    lane(Leads.Bytes[k].data(), Leads.Counts[k], Loop.Tests[k]);
    Loop.TestAt[k] = Leads.At[k];
  }
  Loop.DA = ByteIndexA;
  Loop.DB = ByteIndexB;
  Loop.DR = ByteUtf8 ? ByteReach() : SIZE_MAX;
  const bool pair = ByteIndexB != ByteIndexA;
  bool tables = Loop.A.ByHalves || (pair && Loop.B.ByHalves);
  for (size_t k = 0; k < Leads.Count; ++k) tables = tables || Loop.Tests[k].ByHalves;
  Loop.Kind = tables ? TByteLoop::kTables
              : pair ? (ByteUtf8 ? TByteLoop::kPairLeads : TByteLoop::kPair)
                     : (ByteUtf8 ? TByteLoop::kOneLeads : TByteLoop::kOne);
  BytesReady = true;
}

size_t TLiteralSearch::FindByteCandidate(const uint8_t* bytes, size_t from, size_t last, TLiteralScanLevel level) const {
  if (!BytesReady || from > last) return last + 1;
  level = Resolve(level);
#ifdef VTQ_LITERAL_VECTORS
  if (level == lslAvx2) {
    // Thirty-two places at a time, the last few (fewer than 32) below.
    bool hit = false;
    switch (Loop.Kind) {
      case TByteLoop::kTables: from = Avx2ByteLanes(bytes, from, last, Loop, hit); break;
      case TByteLoop::kPair: from = Avx2ByteEquals<true, false>(bytes, from, last, Loop, hit); break;
      case TByteLoop::kPairLeads: from = Avx2ByteEquals<true, true>(bytes, from, last, Loop, hit); break;
      case TByteLoop::kOne: from = Avx2ByteEquals<false, false>(bytes, from, last, Loop, hit); break;
      default: from = Avx2ByteEquals<false, true>(bytes, from, last, Loop, hit); break;
    }
    if (hit) return from;
    if (from > last) return last + 1;
    level = lslPlain;
  }
#endif
  TByteSetView a, b;
  a.Units = ByteA.Bytes;
  a.Count = ByteA.Count;
  b.Units = ByteB.Bytes;
  b.Count = ByteB.Count;
  const TByteSetView* second = ByteIndexB != ByteIndexA ? &b : nullptr;
  const TByteTests* tests = Leads.Count != 0 ? &Leads : nullptr;
  switch (level) {
#ifdef VTQ_LITERAL_VECTORS
    case lslSse2: return Sse2Bytes(bytes, from, last, a, ByteIndexA, second, ByteIndexB, ByteReach(), ByteUtf8, tests);
#endif
    default: return PlainPair(bytes, from, last, a, ByteIndexA, second, ByteIndexB, ByteReach(), ByteUtf8, tests);
  }
}

// Tables that tell a byte's membership in a set from its two halves: bit
// k of Low[low half] and of High[high half] both set. The high halves whose
// rows (the low halves present with them) are alike share a bit; past eight
// kinds of rows, the rest share the last bit (a few more candidates).
void TLiteralSetSearch::BuildNibbleTables(const std::array<bool, 256>& in, TNibbleTables& out) {
  std::array<uint16_t, 16> rows{};
  for (size_t b = 0; b < 256; ++b)
    if (in[b]) rows[b >> 4] = uint16_t(rows[b >> 4] | (1u << (b & 15)));
  std::array<uint16_t, 8> kinds{};
  size_t count = 0;
  uint8_t low[16] = {}, high[16] = {};
  for (size_t h = 0; h < 16; ++h) {
    if (rows[h] == 0) continue;
    size_t k = 0;
    while (k < count && kinds[k] != rows[h]) ++k;
    if (k == count) {
      if (count < kinds.size())
        kinds[count++] = rows[h];
      else
        k = kinds.size() - 1;
    }
    high[h] = uint8_t(1u << k);
    for (size_t n = 0; n < 16; ++n)
      if (rows[h] & (1u << n)) low[n] = uint8_t(low[n] | (1u << k));
  }
  for (size_t i = 0; i < 32; ++i) {
    out.Low[i] = low[i & 15];
    out.High[i] = high[i & 15];
  }
}

TLiteralSetSearch::TLiteralSetSearch(const std::vector<std::u16string>& units,
                                     const std::vector<std::vector<uint8_t>>& modes) {
  Pairs.assign(size_t(1) << 10, 0);
  MinLength = SIZE_MAX;
  First.High = false;
  for (size_t k = 0; k < units.size(); ++k) {
    const std::vector<uint8_t> m = k < modes.size() ? modes[k] : std::vector<uint8_t>(units[k].size(), 0);
    if (units[k].size() < 2 || m.size() < 2) return;
    std::array<char16_t, TLiteralSearch::kMaxSet> first{}, second{};
    size_t nFirst = 0, nSecond = 0;
    if (!UnitsFoldingTo(units[k][0], m[0], first.data(), first.size(), nFirst) ||
        !UnitsFoldingTo(units[k][1], m[1], second.data(), second.size(), nSecond))
      return;
    for (size_t a = 0; a < nFirst; ++a) {
      if (first[a] < 256)
        First.Low[first[a]] = true;
      else
        First.High = true;
      for (size_t b = 0; b < nSecond; ++b) {
        const uint32_t key = (uint32_t(first[a] & 0xFF) << 8) | (second[b] & 0xFF);
        Pairs[key >> 6] |= uint64_t(1) << (key & 63);
      }
    }
    Each.emplace_back(units[k], m);
    MinLength = std::min(MinLength, units[k].size());
  }
  First.FindRanges();
  Ready = !Each.empty();
  if (!Ready) return;
  // The packed search's buckets: the literals in order (neighbours share
  // their first units most), spread evenly over the eight.
  const size_t n = Each.size();
  for (size_t k = 0; k < n; ++k) Buckets[k * TPackedLiterals::kBuckets / n].push_back(uint32_t(k));
  Packed.SetWidth(std::min(MinLength, TPackedLiterals::kWidth));
  for (size_t b = 0; b < TPackedLiterals::kBuckets; ++b) {
    for (const uint32_t k : Buckets[b]) {
      const TLiteralSearch& l = Each[k];
      for (size_t d = 0; d < Packed.Width(); ++d) {
        std::array<char16_t, TLiteralSearch::kMaxSet> folds{};
        size_t count = 0;
        if (!UnitsFoldingTo(l.UnitAt(d), l.ModeAt(d), folds.data(), folds.size(), count)) {
          Packed.AcceptAll(b, d);
          continue;
        }
        for (size_t j = 0; j < count; ++j) Packed.Accept(b, d, uint8_t(folds[j]));
      }
    }
  }
}

void TLiteralSetSearch::PrepareBytes(const std::array<bool, 256>& whole, const std::array<char16_t, 256>& chars,
                                     bool utf8) {
  BytesReady = BytePairs = BytesPacked = false;
  BytesUtf8 = utf8;
  if (!Ready) return;
  // A few literals are compared with the bytes in place.
  constexpr size_t kMaxInPlace = 64;
  if (Each.size() <= kMaxInPlace)
    for (TLiteralSearch& l : Each) l.PrepareBytes(whole, chars, utf8);
  constexpr size_t kWidth = TPackedLiterals::kWidth;
  // Per bucket and distance from a place, the bytes there that an
  // occurrence of one of the bucket's literals may have, as far as every
  // spelling of the units before is known (Reach: up to there; past it any
  // byte passes). In a single-byte encoding each unit is one byte that is a
  // character of its own. In UTF-8 a unit may be a longer character (a
  // caseless k the Kelvin sign, an s the long s): each of its spellings
  // puts its own bytes at its place and moves the units after it on.
  std::array<std::array<std::array<bool, 256>, kWidth>, TPackedLiterals::kBuckets> accepted{};
  std::array<size_t, TPackedLiterals::kBuckets> reach{};
  // Whether some literal may begin with a longer character (its first
  // bytes then pair with any second byte).
  bool longFirst = false;
  auto spell = [&](const TLiteralSearch& l, size_t b, auto& self, size_t unit, size_t at) -> void {
    if (at >= kWidth) return;
    if (unit == l.Length()) {
      reach[b] = std::min(reach[b], at);
      return;
    }
    std::array<char16_t, TLiteralSearch::kMaxSet> units{};
    size_t count = 0;
    if (!UnitsFoldingTo(l.UnitAt(unit), l.ModeAt(unit), units.data(), units.size(), count)) {
      reach[b] = std::min(reach[b], at);
      return;
    }
    if (!utf8) {
      for (int x = 0; x < 256; ++x)
        if (whole[size_t(x)] && l.UnitMatches(unit, chars[size_t(x)])) accepted[b][at][size_t(x)] = true;
      self(l, b, self, unit + 1, at + 1);
      return;
    }
    for (size_t j = 0; j < count; ++j) {
      std::array<TUtf8Spelling, 2> forms;
      size_t n = 0;
      if (!Utf8Spellings(units[j], forms, n)) {
        reach[b] = std::min(reach[b], at);
        return;
      }
      for (size_t k = 0; k < n; ++k) {
        const TUtf8Spelling& f = forms[k];
        for (size_t d = 0; d < f.Length && at + d < kWidth; ++d) accepted[b][at + d][f.Bytes[d]] = true;
        if (unit == 0 && f.Length > 1) longFirst = true;
        self(l, b, self, unit + 1, at + f.Length);
      }
    }
  };
  for (size_t b = 0; b < TPackedLiterals::kBuckets; ++b) {
    reach[b] = Buckets[b].empty() ? 0 : kWidth;
    for (const uint32_t k : Buckets[b]) spell(Each[k], b, spell, 0, 0);
    // (A bucket with no byte known at a place where one of its literals
    // begins finds every place.)
    if (!Buckets[b].empty() && reach[b] == 0) return;
  }
  ByteFirst = TUnitFilter();
  ByteSecond = TUnitFilter();
  ByteFirst.Low.fill(false);
  ByteSecond.Low.fill(false);
  ByteFirst.High = ByteSecond.High = false;
  bool pairs = !longFirst;
  for (size_t b = 0; b < TPackedLiterals::kBuckets; ++b) {
    if (Buckets[b].empty()) continue;
    for (size_t x = 0; x < 256; ++x) {
      ByteFirst.Low[x] = ByteFirst.Low[x] || accepted[b][0][x];
      ByteSecond.Low[x] = ByteSecond.Low[x] || accepted[b][1][x];
    }
    pairs = pairs && reach[b] > 1;
  }
  ByteFirst.FindRanges();
  ByteSecond.FindRanges();
  // A pair scan pays where its vector loop runs.
  BytePairs = pairs && ByteFirst.RangeCount >= 0 && ByteSecond.RangeCount >= 0;
  BytesReady = true;
  // The packed search over bytes: each bucket's bytes up to its reach (any
  // byte from there on passes it).
  PackedBytes = TPackedLiterals();
  size_t width = 1;
  for (size_t b = 0; b < TPackedLiterals::kBuckets; ++b) {
    if (Buckets[b].empty()) continue;
    for (size_t d = 0; d < kWidth; ++d) {
      if (d >= reach[b]) {
        PackedBytes.AcceptAll(b, d);
        continue;
      }
      for (size_t x = 0; x < 256; ++x)
        if (accepted[b][d][x]) PackedBytes.Accept(b, d, uint8_t(x));
    }
    width = std::max(width, reach[b]);
  }
  PackedBytes.SetWidth(width);
  BytesPacked = true;
  // The pairs: a first byte of a literal and a second byte that is its
  // second unit, or part of a longer character (after a first byte that
  // begins a longer character: any).
  NibbleScan = false;
  if (BestLiteralScanLevel() != lslAvx2) return;
  BytePairBits.assign(size_t(1) << 10, 0);
  std::array<bool, 256> second{};
  for (const TLiteralSearch& l : Each) {
    for (size_t a = 0; a < 256; ++a) {
      if (!whole[a] || !l.UnitMatches(0, chars[a])) continue;
      for (size_t b = 0; b < 256; ++b) {
        if (whole[b] && !l.UnitMatches(1, chars[b])) continue;
        const size_t key = (a << 8) | b;
        BytePairBits[key >> 6] |= uint64_t(1) << (key & 63);
        second[b] = true;
      }
    }
  }
  for (size_t a = 0; a < 256; ++a) {
    if (whole[a] || !ByteFirst.Low[a]) continue;
    for (size_t b = 0; b < 256; ++b) {
      const size_t key = (a << 8) | b;
      BytePairBits[key >> 6] |= uint64_t(1) << (key & 63);
      second[b] = true;
    }
  }
  BuildNibbleTables(ByteFirst.Low, FirstNibbles);
  BuildNibbleTables(second, SecondNibbles);
  NibbleScan = true;
}

size_t TLiteralSetSearch::ByteReach() const {
  if (BytesPacked && PackedScanRuns(lslAuto)) return PackedBytes.Width() - 1;
  return BytePairs || NibbleScan ? 1 : 0;
}

size_t TLiteralSetSearch::FindByteCandidate(const uint8_t* bytes, size_t from, size_t last, uint8_t& buckets,
                                            TLiteralScanLevel level) const {
  buckets = 0;
  if (!BytesReady || from > last) return last + 1;
  if (BytesPacked && PackedScanRuns(level)) return PackedBytes.Find(bytes, from, last, buckets, level, BytesUtf8);
#ifdef VTQ_LITERAL_VECTORS
  if (NibbleScan && (level == lslAuto || level == lslAvx2))
    return Avx2BytePairs(bytes, from, last, FirstNibbles, SecondNibbles, BytePairBits.data());
#endif
  return BytePairs ? FindBytePairCandidate(bytes, from, last + 1, ByteFirst, ByteSecond, 1)
                   : vtq::FindByteCandidate(bytes, from, last + 1, ByteFirst);
}

size_t TLiteralSetSearch::Find(const char16_t* units, size_t from, size_t end, TLiteralScanLevel level) const {
  if (!Ready || end < MinLength || from > end - MinLength) return TLiteralSearch::npos;
  const size_t last = end - MinLength;
  if (PackedScanRuns(level)) {
    for (size_t i = from; i <= last; ++i) {
      uint8_t buckets = 0;
      i = Packed.Find(units, i, last, buckets, level);
      if (i > last) break;
      for (; buckets != 0; buckets &= uint8_t(buckets - 1))
        for (const uint32_t k : Buckets[size_t(__builtin_ctz(buckets))]) {
          const TLiteralSearch& l = Each[k];
          if (i + l.Length() <= end && l.MatchesAt(units + i)) return i;
        }
    }
    return TLiteralSearch::npos;
  }
  const uint64_t* pairs = Pairs.data();
  for (size_t i = from; i <= last; ++i) {
    i = FindUnitCandidate(units, i, last + 1, First);
    if (i > last) break;
    const uint32_t key = (uint32_t(units[i] & 0xFF) << 8) | (units[i + 1] & 0xFF);
    if ((pairs[key >> 6] & (uint64_t(1) << (key & 63))) == 0) continue;
    for (const TLiteralSearch& l : Each)
      if (i + l.Length() <= end && l.MatchesAt(units + i)) return i;
  }
  return TLiteralSearch::npos;
}

}  // namespace vtq
