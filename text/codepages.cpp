#include "text/codepages.h"

#include <array>
#include <cstddef>

namespace vtq {

namespace {

// One mappable code unit at or above a member's pass-through bound.
struct TEncodePair {
  char16_t Unit;
  uint8_t Byte;
};

// A Vietnamese letter that Windows-1258 writes as base letter + tone mark.
struct TDecomposedPair {
  char16_t Unit;
  uint8_t Base;
  uint8_t Mark;
};

}  // namespace

#include "text/codepages_data.inc"

namespace {

// The pair for `unit`, or nullptr (search by halves, without branches on the
// data so that mixed text costs no mispredictions).
template <typename Pair, size_t N>
inline const Pair* FindPair(const Pair (&pairs)[N], char16_t unit) {
  static_assert(N > 0);
  const Pair* base = pairs;
  size_t n = N;
#pragma GCC unroll 16
  while (n > 1) {
    const size_t half = n / 2;
    base += static_cast<size_t>(base[half - 1].Unit < unit) * half;
    n -= half;
  }
  return base->Unit == unit ? base : nullptr;
}

template <size_t N>
inline uint8_t EncodeByPairs(char16_t unit, char16_t bound, const TEncodePair (&pairs)[N]) {
  if (unit < bound) return static_cast<uint8_t>(unit);
  if (const TEncodePair* p = FindPair(pairs, unit)) return p->Byte;
  ConversionLost = true;
  return 0x3F;
}

}  // namespace

#define VTQ_SINGLE_BYTE_MEMBER(id, name, entries, bound) \
  uint8_t UnicodeTo##name(char16_t unit) { return EncodeByPairs(unit, bound, kEncode##name); }
#include "text/codepages_members.inc"
#undef VTQ_SINGLE_BYTE_MEMBER

uint8_t UnicodeTo8859_1(char16_t unit) {
  if (unit < 0x100) return static_cast<uint8_t>(unit);
  ConversionLost = true;
  return 0x3F;
}

uint8_t UnicodeToAscii(char16_t unit) {
  if (unit < 0x80) return static_cast<uint8_t>(unit);
  ConversionLost = true;
  return 0x3F;
}

int32_t UnicodeToWin1258Decomposed(char16_t unit, uint8_t* first, uint8_t* second) {
  if (unit < 0x80) {
    *first = static_cast<uint8_t>(unit);
    return 1;
  }
  if (const TDecomposedPair* p = FindPair(kWin1258Decomposed, unit)) {
    *first = p->Base;
    *second = p->Mark;
    return 2;
  }
  *first = UnicodeToWin1258(unit);  // sets ConversionLost for unmappable units
  return 1;
}

namespace {


// Every value reads and writes ISO-8859-1 unless it has a member of its own;
// US-ASCII reads a byte as its low seven bits.
constexpr std::array<TSingleByteCodePage, 256> MakeSelection() {
  std::array<TSingleByteCodePage, 256> members{};
  for (auto& m : members) m = {kIdentityTable, 0xFF, &UnicodeTo8859_1};
  members[encAscii] = {kIdentityTable, 0x7F, &UnicodeToAscii};
#define VTQ_SINGLE_BYTE_MEMBER(id, name, entries, bound) \
  members[id] = {DecodeTable##name, static_cast<uint8_t>((entries) - 1), &UnicodeTo##name};
#include "text/codepages_members.inc"
#undef VTQ_SINGLE_BYTE_MEMBER
  return members;
}

// Indexed by the whole byte range of EncodingId, so every value is in range.
constexpr std::array<TSingleByteCodePage, 256> kSelection = MakeSelection();

}  // namespace

const TSingleByteCodePage& SingleByteCodePage(EncodingId id) { return kSelection[id]; }

char16_t SingleByteDecode(EncodingId id, uint8_t byte) {
  const TSingleByteCodePage& m = kSelection[id];
  return m.Table[byte & m.Mask];
}

uint8_t SingleByteEncode(EncodingId id, char16_t unit) { return kSelection[id].Encode(unit); }

}  // namespace vtq
