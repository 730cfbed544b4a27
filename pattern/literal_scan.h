#pragma once
// TLiteralSearch finds a literal (each unit exact or caseless) in a run of
// UTF-16 units or of bytes: two of its rarest units, each compared with
// every unit that folds to it, are tested together sixteen or thirty-two
// units at a time (AVX2 where the processor has it, SSE2 otherwise, chosen
// once at run time), and each place where both agree is compared in full.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pattern/unit_scan.h"

namespace vtq {

// How the scans run: the best vector code the processor offers, a given
// level (the tests run each one), or the plain loop.
enum TLiteralScanLevel : uint8_t { lslAuto, lslAvx2, lslSse2, lslPlain };

// The level lslAuto stands for on this processor.
TLiteralScanLevel BestLiteralScanLevel();

class TLiteralSearch {
 public:
  static constexpr size_t kMaxSet = 4;
  // The most bytes a searched unit's candidates may be.
  static constexpr size_t kMaxByteSet = 8;
  // The most units before the searched ones that may be longer characters
  // (see PrepareBytes).
  static constexpr size_t kMaxLeadTests = 2;
  static constexpr size_t npos = size_t(-1);

  // The units of a literal and each one's case mode (TCaseMode; 0 exact).
  TLiteralSearch(const std::u16string& units, const std::vector<uint8_t>& modes);

  size_t Length() const { return Units.size(); }
  char16_t UnitAt(size_t i) const { return Units[i]; }
  uint8_t ModeAt(size_t i) const { return Modes[i]; }
  // Whether the literal lies at units[0 .. Length()).
  bool MatchesAt(const char16_t* units) const;
  // Whether subject unit c is one that literal unit i accepts.
  bool UnitMatches(size_t i, char16_t c) const;
  // The first index i in [from, end - Length()] where the literal lies; npos
  // when there is none.
  size_t Find(const char16_t* units, size_t from, size_t end, TLiteralScanLevel level = lslAuto) const;

  // Byte candidates, for a subject whose characters are read from bytes: a
  // table per byte value that tells which character it is on its own
  // (whole[b] false: it is part of a longer one). The two units searched
  // for lie a known number of bytes after the literal's start: every unit
  // before them is found only in bytes that are characters of their own
  // (ASCII in UTF-8; every byte of a single-byte encoding). In UTF-8 a
  // searched unit may also be a longer character: its candidates are then
  // the bytes such a character may begin with; so may a unit after such
  // units (up to kMaxLeadTests of them), at the distance where each of them
  // is one byte: a place where one of them begins as a longer character
  // (the first such, where the units before put it) is a candidate too
  // (Leads).
  // ByteUsable holds when two such units (or one) exist.
  void PrepareBytes(const std::array<bool, 256>& whole, const std::array<char16_t, 256>& chars, bool utf8);
  bool ByteUsable() const { return BytesReady; }
  // The first index i in [from, last] where the bytes at i + the two
  // searched units' distances are candidates of them (every i + distance
  // below the array's end); last + 1 when none. The caller confirms a
  // candidate by reading the characters from i. In UTF-8 an index whose
  // byte ByteReach() on may begin an overlong form (C0, C1, E0) is one too:
  // the starts from there up to that byte are read character by character
  // (ByteFormAt tells it).
  size_t FindByteCandidate(const uint8_t* bytes, size_t from, size_t last, TLiteralScanLevel level = lslAuto) const;
  // The distance after a candidate that its second searched byte lies at.
  size_t ByteReach() const { return std::max(ByteIndexA, ByteIndexB); }
  // Whether FindByteCandidate gave candidate i for the overlong form whose
  // first byte may lie at i + ByteReach().
  bool ByteFormAt(const uint8_t* bytes, size_t i) const {
    const uint8_t b = bytes[i + ByteReach()];
    return ByteUtf8 && ((b & 0xFE) == 0xC0 || b == 0xE0);
  }
  // Whether the literal lies at bytes[0 ..), every unit of it a byte of its
  // own there (after PrepareBytes, with avail bytes readable): 1 it lies
  // there, 0 it does not, -1 not told in place (a byte that is part of a
  // longer character, or too few bytes: the caller reads the characters).
  int MatchesBytesAt(const uint8_t* bytes, size_t avail) const {
    const size_t m = Units.size();
    if (ByteAccepts.size() != m || avail < m) return -1;
    for (size_t k = 0; k < m; ++k) {
      const uint8_t b = bytes[k];
      if (!ByteAccepts[k][b]) return ByteWhole[b] ? 0 : -1;
    }
    return 1;
  }

  // The units searched for, for the tests.
  size_t RareIndexA() const { return RareA; }
  size_t RareIndexB() const { return RareB; }

  // Bytes at a few distances from a place each of which makes it a
  // candidate alone (the units that may be longer characters, PrepareBytes).
  struct TByteTests {
    std::array<size_t, kMaxLeadTests> At{};
    std::array<std::array<uint8_t, kMaxByteSet>, kMaxLeadTests> Bytes{};
    std::array<uint8_t, kMaxLeadTests> Counts{};
    size_t Count = 0;
  };

 private:
  struct TUnitSet {
    std::array<char16_t, kMaxSet> Units{};
    uint8_t Count = 0;  // 0: too many units fold to it (not searched)
  };
  struct TByteSet {
    std::array<uint8_t, kMaxByteSet> Bytes{};
    uint8_t Count = 0;
  };
  std::u16string Units;
  std::vector<uint8_t> Modes;
  std::vector<TUnitSet> Sets;
  // MatchesAt, inlined into the search's loop.
  bool MatchesInPlace(const char16_t* units) const;
  size_t RareA = 0, RareB = 0;
  bool Searchable = false;  // some unit has a set to search for
  bool BytesReady = false;
  size_t ByteIndexA = 0, ByteIndexB = 0;
  TByteSet ByteA, ByteB;
  // The units before the farther searched one that may be longer
  // characters: their distances and the bytes they may begin with.
  TByteTests Leads;
  // Per unit, the bytes that are a character of their own the unit accepts
  // (empty: the literal is too long to be compared in place).
  std::vector<std::array<bool, 256>> ByteAccepts;
  std::array<bool, 256> ByteWhole{};
  bool ByteUtf8 = false;
 public:
  // A set of up to eight bytes as the AVX2 loop tests it: where the set is
  // every byte that equals Eq once the bits of Or are set (one byte, Or 0;
  // a letter's two cases, Or 0x20), by those two; otherwise through two
  // tables of sixteen entries (repeated for both lanes of a register),
  // indexed by a byte's low and high half: byte k of the set puts bit k in
  // the entry of each of its halves, so a byte is in the set exactly where
  // its two entries share a bit.
  struct TByteLane {
    uint8_t Or = 0, Eq = 0;
    bool ByHalves = false;
    std::array<uint8_t, 32> Low{}, High{};
  };
  // What the AVX2 loops test: ByteA, ByteB and the Leads' bytes as lanes
  // at their distances, the distance of the overlong forms' leads (UTF-8;
  // SIZE_MAX none), and the loop that takes them (with tables where a lane
  // needs them, otherwise by compares, for two lanes or one, with the leads
  // or without).
  struct TByteLoop {
    TByteLane A, B;
    std::array<TByteLane, kMaxLeadTests> Tests;
    std::array<size_t, kMaxLeadTests> TestAt{};
    size_t TestCount = 0;
    size_t DA = 0, DB = 0, DR = 0;
    enum : uint8_t { kTables, kPair, kPairLeads, kOne, kOneLeads };
    uint8_t Kind = kTables;
  };

 private:
  TByteLoop Loop;
};

// Whether the packed search below runs at `level` on this processor (it
// needs SSSE3's byte shuffles at least).
bool PackedScanRuns(TLiteralScanLevel level);

// A packed search for the places where any of a set of literals may begin:
// each literal belongs to one of eight buckets, and for each of its first
// Width() units two tables of sixteen entries, indexed by the low and the
// high nibble of the unit's low byte, hold the buckets that accept it. A
// place is a candidate of a bucket when every one of the Width() units from
// there passes both tables; sixteen or thirty-two places are tested at once
// with byte shuffles. Candidates are a superset of the places a literal
// lies, to be confirmed by the caller.
class TPackedLiterals {
 public:
  static constexpr size_t kWidth = 3;
  static constexpr size_t kBuckets = 8;

  void SetWidth(size_t width) { Width_ = std::clamp<size_t>(width, 1, kWidth); }
  size_t Width() const { return Width_; }
  // Bucket `bucket` accepts the unit with low byte `low` at distance k.
  void Accept(size_t bucket, size_t k, uint8_t low);
  // ... or any unit at distance k.
  void AcceptAll(size_t bucket, size_t k);
  // The buckets whose candidate lies at p (Width() units or bytes from p).
  uint8_t BucketsAt(const char16_t* p) const { return At(p); }
  uint8_t BucketsAt(const uint8_t* p) const { return At(p); }
  // The first i in [from, last] that is a candidate of some bucket, its
  // buckets into `buckets`; last + 1 when none. Every i + Width() - 1 for i
  // up to last lies inside the array. The level must be one where
  // PackedScanRuns holds (anything else runs the plain loop).
  size_t Find(const char16_t* units, size_t from, size_t last, uint8_t& buckets, TLiteralScanLevel level) const;
  // Over bytes, leads: also each i whose byte at i + Width() - 1 may begin
  // an overlong UTF-8 form (C0, C1, E0), its buckets then those found
  // there (possibly none).
  size_t Find(const uint8_t* bytes, size_t from, size_t last, uint8_t& buckets, TLiteralScanLevel level,
              bool leads = false) const;

  // Whether byte b may begin an overlong UTF-8 form.
  static bool OverlongLead(uint8_t b) { return (b & 0xFE) == 0xC0 || b == 0xE0; }

 private:
  template <class TUnit>
  uint8_t At(const TUnit* p) const {
    uint8_t r = 0xFF;
    for (size_t k = 0; k < Width_; ++k) {
      const uint8_t x = uint8_t(p[k]);
      r &= Lo[k][x & 15] & Hi[k][x >> 4];
    }
    return r;
  }
  template <bool Leads, class TUnit>
  size_t Plain(const TUnit* u, size_t from, size_t last, uint8_t& buckets) const {
    for (size_t i = from; i <= last; ++i) {
      if ((buckets = At(u + i)) != 0) return i;
      if constexpr (Leads)
        if (OverlongLead(uint8_t(u[i + Width_ - 1]))) return i;
    }
    return last + 1;
  }
  friend struct TPackedScans;
  // Sixteen entries, twice (one copy per 128-bit lane).
  std::array<std::array<uint8_t, 32>, kWidth> Lo{};
  std::array<std::array<uint8_t, 32>, kWidth> Hi{};
  size_t Width_ = 1;
};

// The first place where any of a few literals lies (each of at least two
// units): where the processor has the byte shuffles, the packed search above
// over the first units of every literal (the literals sorted into eight
// buckets); otherwise the units any of them may begin with, eight at a time
// (unit_scan.h), then a table of the low bytes of every pair of first units
// any of them may begin with. Each candidate's literals compared in full.
class TLiteralSetSearch {
 public:
  // Usable() is false where some first unit has too many units folding to it.
  TLiteralSetSearch(const std::vector<std::u16string>& units, const std::vector<std::vector<uint8_t>>& modes);
  bool Usable() const { return Ready; }
  // The first index i in [from, end) where one of the literals lies whole
  // before end; TLiteralSearch::npos when none.
  size_t Find(const char16_t* units, size_t from, size_t end, TLiteralScanLevel level = lslAuto) const;

  // Byte candidates, as TLiteralSearch::PrepareBytes makes them: usable when
  // the bytes of every unit any literal may begin with are known. In UTF-8
  // a unit may be a longer character than its other forms (a caseless k the
  // Kelvin sign): each spelling of a literal's first units puts its own
  // bytes at their distances in the packed search's tables (and its first
  // byte among the first bytes). The byte after a candidate and the
  // candidate together are a pair some literal may begin with: the two are
  // each tested against the bytes of their place by their low and high
  // halves, thirty-two at a time (AVX2), and the pairs left looked up in a
  // table of every pair (a second byte that is part of a longer character,
  // or any after a first byte that begins one, is always taken).
  void PrepareBytes(const std::array<bool, 256>& whole, const std::array<char16_t, 256>& chars, bool utf8);
  bool ByteUsable() const { return BytesReady; }
  // The first index i in [from, last] whose byte may begin one of the
  // literals (and the byte at i + ByteReach() may be its second unit, every
  // such byte below the array's end); last + 1 when none.
  // buckets: where the packed search found the candidate, the buckets
  // (BucketLiterals) whose literals alone may lie there; 0 otherwise (any
  // literal may).
  size_t FindByteCandidate(const uint8_t* bytes, size_t from, size_t last, TLiteralScanLevel level = lslAuto) const {
    uint8_t buckets = 0;
    return FindByteCandidate(bytes, from, last, buckets, level);
  }
  size_t FindByteCandidate(const uint8_t* bytes, size_t from, size_t last, uint8_t& buckets,
                           TLiteralScanLevel level = lslAuto) const;
  size_t ByteReach() const;
  // Whether, at `level`, FindByteCandidate also gives each index whose byte
  // ByteReach() on may begin an overlong UTF-8 form (C0, C1, E0), found in
  // the same pass (a UTF-8 subject under the packed search): the starts from
  // there up to that byte are read character by character (ByteFormAt).
  bool ByteFused(TLiteralScanLevel level = lslAuto) const { return BytesUtf8 && BytesPacked && PackedScanRuns(level); }
  bool ByteFormAt(const uint8_t* bytes, size_t i) const { return TPackedLiterals::OverlongLead(bytes[i + ByteReach()]); }
  const std::vector<TLiteralSearch>& Literals() const { return Each; }
  // The indexes into Literals() of the literals of bucket b.
  const std::vector<uint32_t>& BucketLiterals(size_t b) const { return Buckets[b]; }

 private:
  std::vector<TLiteralSearch> Each;
  // The packed search over the literals' units and over bytes, and the
  // literals of each bucket.
  TPackedLiterals Packed, PackedBytes;
  std::array<std::vector<uint32_t>, TPackedLiterals::kBuckets> Buckets;
  bool BytesPacked = false;
  std::vector<uint64_t> Pairs;  // 65,536 bits
  TUnitFilter First;
  size_t MinLength = 0;
  bool Ready = false;
  TUnitFilter ByteFirst, ByteSecond;
  bool BytesReady = false;
  bool BytesUtf8 = false;
  bool BytePairs = false;
  // The pairs of bytes a literal may begin with (65,536 bits), and the
  // first and second bytes as tables of their halves (16 entries each for
  // the low and the high half, repeated for both lanes).
  std::vector<uint64_t> BytePairBits;
  struct alignas(32) TNibbleTables {
    uint8_t Low[32];
    uint8_t High[32];
  };
  TNibbleTables FirstNibbles{}, SecondNibbles{};
  bool NibbleScan = false;
  static void BuildNibbleTables(const std::array<bool, 256>& in, TNibbleTables& out);
};

// The units whose fold in case mode `mode` is `folded` (mode 0: folded
// alone), at most `room` of them; false when there are more.
bool UnitsFoldingTo(char16_t folded, uint8_t mode, char16_t* out, size_t room, size_t& count);

}  // namespace vtq
