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
  // (whole[b] false: it is part of a longer one). Usable when the literal's
  // first units, up to the two it searches for, are each found only in
  // bytes that are characters of their own (ASCII in UTF-8; every byte of
  // a single-byte encoding); ByteUsable then holds.
  void PrepareBytes(const std::array<bool, 256>& whole, const std::array<char16_t, 256>& chars, bool utf8);
  bool ByteUsable() const { return BytesReady; }
  // The first index i in [from, last] where the bytes at i + the two
  // searched units' distances are candidates of them (every i + distance
  // below the array's end); last + 1 when none. The caller confirms a
  // candidate by reading the characters from i.
  size_t FindByteCandidate(const uint8_t* bytes, size_t from, size_t last, TLiteralScanLevel level = lslAuto) const;
  // The distance after a candidate that its second searched byte lies at.
  size_t ByteReach() const { return std::max(ByteIndexA, ByteIndexB); }

  // The units searched for, for the tests.
  size_t RareIndexA() const { return RareA; }
  size_t RareIndexB() const { return RareB; }

 private:
  struct TUnitSet {
    std::array<char16_t, kMaxSet> Units{};
    uint8_t Count = 0;  // 0: too many units fold to it (not searched)
  };
  struct TByteSet {
    std::array<uint8_t, kMaxSet> Bytes{};
    uint8_t Count = 0;
  };
  std::u16string Units;
  std::vector<uint8_t> Modes;
  std::vector<TUnitSet> Sets;
  size_t RareA = 0, RareB = 0;
  bool Searchable = false;  // some unit has a set to search for
  bool BytesReady = false;
  size_t ByteIndexA = 0, ByteIndexB = 0;
  TByteSet ByteA, ByteB;
};

// The first place where any of a few literals lies (each of at least two
// units): the units any of them may begin with, eight at a time
// (unit_scan.h), then a table of the low bytes of every pair of first units
// any of them may begin with, then each literal compared in full.
class TLiteralSetSearch {
 public:
  // Usable() is false where some first unit has too many units folding to it.
  TLiteralSetSearch(const std::vector<std::u16string>& units, const std::vector<std::vector<uint8_t>>& modes);
  bool Usable() const { return Ready; }
  // The first index i in [from, end) where one of the literals lies whole
  // before end; TLiteralSearch::npos when none.
  size_t Find(const char16_t* units, size_t from, size_t end) const;

  // Byte candidates, as TLiteralSearch::PrepareBytes makes them: usable when
  // every unit any literal may begin with is found only in bytes that are
  // characters of their own; the second units narrow the candidates where
  // they are too.
  void PrepareBytes(const std::array<bool, 256>& whole, const std::array<char16_t, 256>& chars, bool utf8);
  bool ByteUsable() const { return BytesReady; }
  // The first index i in [from, last] whose byte may begin one of the
  // literals (and the byte at i + ByteReach() may be its second unit, every
  // such byte below the array's end); last + 1 when none.
  size_t FindByteCandidate(const uint8_t* bytes, size_t from, size_t last) const;
  size_t ByteReach() const { return BytePairs ? 1 : 0; }
  const std::vector<TLiteralSearch>& Literals() const { return Each; }

 private:
  std::vector<TLiteralSearch> Each;
  std::vector<uint64_t> Pairs;  // 65,536 bits
  TUnitFilter First;
  size_t MinLength = 0;
  bool Ready = false;
  TUnitFilter ByteFirst, ByteSecond;
  bool BytesReady = false;
  bool BytePairs = false;
};

// The units whose fold in case mode `mode` is `folded` (mode 0: folded
// alone), at most `room` of them; false when there are more.
bool UnitsFoldingTo(char16_t folded, uint8_t mode, char16_t* out, size_t room, size_t& count);

}  // namespace vtq
