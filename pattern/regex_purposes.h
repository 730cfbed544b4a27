#pragma once
// Shared vocabulary of the regex tools: the purpose a regex serves, the
// two-byte name of one regex feature (an aspect) with the per-kind bit sets of
// aspects and their membership tests, and the helpers that relate a split limit
// to the limit-kind families of the split flavor flags.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace vtq {

// What a regular expression is used for; stored with actions by name.
enum TRegexPurpose : uint8_t { rpMatch = 0, rpReplace = 1, rpSplit = 2 };

// The identifiers "match", "replace", "split" in purpose order.
extern const std::array<std::u16string, 3> RegexPurposeNames;
// The same identifiers as UTF-8, for writing XML.
extern const std::array<std::string, 3> RegexPurposeNamesUTF8;

// The purpose whose identifier equals the text exactly (case-sensitive).
// Raises vtq::Exception "<text> is not a valid regex purpose" otherwise.
TRegexPurpose StrToRegexPurpose(std::u16string_view text);

// One piece of regex or replacement syntax, one way of getting it wrong, or
// one flavor behaviour: a kind (0 to 9) and an index within the kind.
struct TRegexAspect {
  uint8_t Kind = 0;
  uint8_t Index = 0;
  constexpr bool operator==(const TRegexAspect&) const = default;
};

// A bit set over the indices of one aspect kind. Bit i is bit (i mod 8) of
// byte (i div 8), which is the layout of the little-endian 64-bit words kept
// here. Indices at or above the width are never members. Each kind is its own
// type, so a set of one kind cannot be tested against an aspect of another.
template <uint8_t K, unsigned W>
class TAspectSetOf {
 public:
  static constexpr uint8_t kKind = K;
  static constexpr unsigned kWidth = W;
  static constexpr unsigned kWords = (W + 63) / 64;

  constexpr TAspectSetOf() = default;
  constexpr TAspectSetOf(std::initializer_list<int> indices) {
    for (int i : indices) Include(i);
  }
  // The set of every index from first to last (both included).
  static constexpr TAspectSetOf Range(int first, int last) {
    TAspectSetOf s;
    for (int i = first; i <= last; ++i) s.Include(i);
    return s;
  }
  // The set whose 64-bit words (lowest indices first) are the given ones;
  // bits beyond the width are dropped.
  static constexpr TAspectSetOf FromWords(const std::array<uint64_t, kWords>& words) {
    TAspectSetOf s;
    s.words_ = words;
    s.Trim();
    return s;
  }

  constexpr bool Contains(int i) const {
    return i >= 0 && static_cast<unsigned>(i) < W && ((words_[i / 64] >> (i % 64)) & 1u) != 0;
  }
  constexpr TAspectSetOf& Include(int i) {
    if (i >= 0 && static_cast<unsigned>(i) < W) words_[i / 64] |= uint64_t{1} << (i % 64);
    return *this;
  }
  constexpr TAspectSetOf& Exclude(int i) {
    if (i >= 0 && static_cast<unsigned>(i) < W) words_[i / 64] &= ~(uint64_t{1} << (i % 64));
    return *this;
  }
  constexpr uint64_t Word(unsigned n) const { return n < kWords ? words_[n] : 0; }
  constexpr bool Empty() const {
    for (uint64_t w : words_)
      if (w) return false;
    return true;
  }
  constexpr int Count() const {
    int n = 0;
    for (uint64_t w : words_) n += __builtin_popcountll(w);
    return n;
  }

  constexpr TAspectSetOf operator+(const TAspectSetOf& o) const {
    TAspectSetOf s;
    for (unsigned n = 0; n < kWords; ++n) s.words_[n] = words_[n] | o.words_[n];
    return s;
  }
  constexpr TAspectSetOf operator-(const TAspectSetOf& o) const {
    TAspectSetOf s;
    for (unsigned n = 0; n < kWords; ++n) s.words_[n] = words_[n] & ~o.words_[n];
    return s;
  }
  constexpr TAspectSetOf operator*(const TAspectSetOf& o) const {
    TAspectSetOf s;
    for (unsigned n = 0; n < kWords; ++n) s.words_[n] = words_[n] & o.words_[n];
    return s;
  }
  constexpr bool operator==(const TAspectSetOf&) const = default;

 private:
  constexpr void Trim() {
    if (W % 64 != 0) words_[kWords - 1] &= (uint64_t{1} << (W % 64)) - 1;
  }
  std::array<uint64_t, kWords> words_{};
};

// The aspect sets of the ten kinds, with the width that fixes each kind's
// highest index.
using TAspectSet0 = TAspectSetOf<0, 64>;
using TAspectSet1 = TAspectSetOf<1, 32>;
using TAspectSet2 = TAspectSetOf<2, 96>;
using TAspectSet3 = TAspectSetOf<3, 64>;
using TAspectSet4 = TAspectSetOf<4, 160>;
using TAspectSet5 = TAspectSetOf<5, 64>;
using TAspectSet6 = TAspectSetOf<6, 192>;
using TAspectSet7 = TAspectSetOf<7, 64>;
using TAspectSet8 = TAspectSetOf<8, 64>;
using TAspectSet9 = TAspectSetOf<9, 128>;

// True when the aspect is of the set's kind, its index lies within the set's
// width and the set holds it.
template <uint8_t K, unsigned W>
constexpr bool AspectIn(TRegexAspect aspect, const TAspectSetOf<K, W>& set) {
  return aspect.Kind == K && aspect.Index < W && set.Contains(aspect.Index);
}

constexpr bool IsAspect4(TRegexAspect aspect, int index) { return aspect.Kind == 4 && aspect.Index == index; }
constexpr bool IsAspect6(TRegexAspect aspect, int index) { return aspect.Kind == 6 && aspect.Index == index; }
constexpr bool IsAspect8(TRegexAspect aspect, int index) { return aspect.Kind == 8 && aspect.Index == index; }
constexpr bool IsNotAspect4(TRegexAspect aspect, int index) { return !IsAspect4(aspect, index); }

// Split limits and the limit-kind families of the split flavor flags. The
// flags are a 64-bit set, bit n being (1 << n); the limit -2,147,483,647 means
// "no limit". Each function answers the member of its family for the kind of
// the limit: no limit, above 0, 0, below 0.
int KeepTrailingEmptyPieceBit(int32_t limit);   // 13..16
int EmptyMatchAtEndBit(int32_t limit);          // 21..24
int KeepTrailingEmptyGroupsBit(int32_t limit);  // 32..35
int KeepTrailingUnsetGroupsBit(int32_t limit);  // 39..42

// The flags without the family members of every limit kind that `allowed`
// (a split flavor's flags) does not permit: no limit needs bit 0, a positive
// limit one of bits 1 to 3, a zero limit one of bits 3 to 5, a negative limit
// one of bits 6 to 9. Bits 48 to 63 are always cleared.
uint64_t DropUnusedLimitKinds(uint64_t flags, uint64_t allowed);

}  // namespace vtq
