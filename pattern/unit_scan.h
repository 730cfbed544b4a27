#pragma once
// Scans over a contiguous run of UTF-16 code units, for the matcher's fast
// paths over subjects held as one UTF-16 string. A TUnitFilter names the
// units one single-character test may accept: exactly, below 256, through a
// table, and as a few ranges that a vector loop compares eight units at a
// time (SSE2, part of every x86-64). Units from 256 up are candidates when
// the test may accept any of them; every candidate is then tested exactly by
// the caller, so the filter only has to keep no accepted unit out.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

// A function kept out of every caller's sight: no inlining, and where the
// compiler has it, no cloning for known arguments either.
#if defined(__clang__)
#define VTQ_OUT_OF_SIGHT [[gnu::noinline]]
#else
#define VTQ_OUT_OF_SIGHT [[gnu::noipa]]
#endif

namespace vtq {

struct TUnitFilter {
  static constexpr int kMaxRanges = 4;
  // No unit below 256 accepted yet. (Out of line: Low is cleared with a
  // memset call; the fixed-size clear g++ inlines is a slow string store in
  // every filter, and a matcher holds several.)
  TUnitFilter() noexcept;
  // A filter whose Low is left as the memory held it, for one that is
  // always assigned whole before it is read (the matcher's automaton
  // filters, each under a flag of its own).
  enum TUnfilled { kUnfilled };
  explicit TUnitFilter(TUnfilled) noexcept {}
  // Accepted units below 256.
  std::array<bool, 256> Low;
  // Some unit from 256 up may be accepted.
  bool High = true;
  // Low as ranges of units, when it has at most kMaxRanges of them.
  int RangeCount = -1;  // -1: too many ranges for the vector loop
  std::array<char16_t, kMaxRanges> RangeFirst{};
  std::array<char16_t, kMaxRanges> RangeLast{};
  // Low below 128 as a table for byte shuffles: bit u >> 4 of
  // AsciiNibbles[u & 15] for each such unit u it holds; and whether it holds
  // every unit from 128 to 255 (the byte filters that take every byte from
  // 128 up, over UTF-8).
  std::array<uint8_t, 16> AsciiNibbles{};
  bool AllHighBytes = false;

  // Built from a test of single units; highMayMatch tells whether any unit
  // from 256 up may pass it.
  static TUnitFilter Build(const std::function<bool(char16_t)>& accepts, bool highMayMatch);
  // The same with the test inlined (a lambda), for the matcher's hot setup.
  template <class F>
  static TUnitFilter BuildWith(const F& accepts, bool highMayMatch) {
    TUnitFilter f;
    f.High = highMayMatch;
    for (int u = 0; u < 256; ++u) f.Low[size_t(u)] = accepts(char16_t(u));
    f.FindRanges();
    return f;
  }
  // The filter of exactly one unit.
  static TUnitFilter OfUnit(char16_t u);
  // Sets RangeCount, RangeFirst, RangeLast, AsciiNibbles and AllHighBytes
  // from Low.
  void FindRanges();

  bool Candidate(char16_t u) const { return u < 256 ? Low[u] : High; }
};

// How a scan runs: the vector loop where the build has one (for
// FindUnitCandidate over long runs, with AVX2 where the processor has it),
// the SSE2 loop alone, or the plain loop that every build has (the tests
// run each).
enum TUnitScanMode : uint8_t { usmVector, usmPlain, usmSse2 };

// The first index in [from, to) whose unit is a candidate of f; to when none.
size_t FindUnitCandidate(const char16_t* units, size_t from, size_t to, const TUnitFilter& f,
                         TUnitScanMode mode = usmVector);

// The first index i in [from, to) where the unit at i is a candidate of
// first and the unit at i + distance one of last (distance > 0, and every
// i + distance below the length of units); to when none. highFirstAlone: a
// unit from 256 up at i that first lets through is a candidate whatever
// follows it.
size_t FindUnitPairCandidate(const char16_t* units, size_t from, size_t to, const TUnitFilter& first,
                             const TUnitFilter& last, size_t distance, TUnitScanMode mode = usmVector,
                             bool highFirstAlone = false);

// The same two scans over bytes (of a UTF-8 or single-byte subject): a byte
// is a candidate when f's Low holds for it (High is not used), and the vector
// loop compares sixteen bytes at a time (the pair scan 32 with AVX2).
// highFirstAlone: a byte from 128 up at i that first lets through is a
// candidate whatever follows it.
size_t FindByteCandidate(const uint8_t* bytes, size_t from, size_t to, const TUnitFilter& f,
                         TUnitScanMode mode = usmVector);
size_t FindBytePairCandidate(const uint8_t* bytes, size_t from, size_t to, const TUnitFilter& first,
                             const TUnitFilter& last, size_t distance, TUnitScanMode mode = usmVector,
                             bool highFirstAlone = false);

// Which whole UTF-8 forms that cannot be overlong (a lead C2-DF and one
// continuation byte, or a lead E1-EF and two) may be a character some test
// takes: each character on its own, a form of three bytes first by its lead
// (every character such a lead begins, its continuation bytes all there or
// not, lies in one block of 4,096 code points, or is U+FFFD for ED: an
// encoded surrogate reads as that), then by the 64 characters that share
// its first two bytes. Takes answers for a range of characters; each part
// is decided the first time a scan meets it.
struct TUtf8Leads {
  // Bit c of Two[lead - 0xC0]: the character ((lead & 0x1F) << 6) + c may
  // be taken; TwoKnown: bit lead - 0xC0, the lead's 64 bits are decided.
  uint64_t Two[32];
  uint32_t TwoKnown = 0;
  // By lead - 0xE0: 1 some character it begins may be taken, 0 none, -1 not
  // decided yet.
  int8_t Three[16];
  // Bit c of ThreeChars[(lead - 0xE0) * 64 + (second & 0x3F)]: the
  // character of the form lead, second, 0x80 + c may be taken; bit
  // second & 0x3F of ThreeKnown[lead - 0xE0]: those 64 are decided.
  uint64_t ThreeChars[16 * 64];
  uint64_t ThreeKnown[16] = {};
  // The leads a scan stops at (not decided yet, or beginning some character
  // the test may take), as a table for byte shuffles: bit (lead >> 4) - 12
  // of StopLeads[lead & 15], for the leads C0 to EF.
  alignas(16) uint8_t StopLeads[16];
  const void* Context = nullptr;
  // Whether the test takes some character from first to last.
  bool (*Takes)(const void* context, char16_t first, char16_t last) = nullptr;

  TUtf8Leads() {
    for (int8_t& st : Three) st = -1;
    for (uint8_t& st : StopLeads) st = 7;
  }
  // form: a whole form of two or three bytes as above.
  bool MayTake(const uint8_t* form) {
    const uint8_t lead = form[0];
    if (lead < 0xE0) {
      const uint32_t bit = 1u << (lead - 0xC0);
      if ((TwoKnown & bit) == 0) {
        const char16_t first = char16_t((lead & 0x1F) << 6);
        uint64_t m = 0;
        for (int c = 0; c < 64; ++c)
          if (Takes(Context, char16_t(first + c), char16_t(first + c))) m |= uint64_t(1) << c;
        Two[lead - 0xC0] = m;
        TwoKnown |= bit;
        if (m == 0) StopLeads[lead & 15] = uint8_t(StopLeads[lead & 15] & ~(1u << ((lead >> 4) - 12)));
      }
      return (Two[lead - 0xC0] >> (form[1] & 0x3F) & 1) != 0;
    }
    int8_t& st = Three[lead - 0xE0];
    if (st < 0) {
      const char16_t first = char16_t((lead & 0x0F) << 12);
      st = Takes(Context, first, char16_t(first + 0xFFF)) || (lead == 0xED && Takes(Context, 0xFFFD, 0xFFFD)) ? 1 : 0;
      if (st == 0) StopLeads[lead & 15] = uint8_t(StopLeads[lead & 15] & ~4u);
    }
    if (st == 0) return false;
    const uint32_t second = form[1] & 0x3Fu;
    uint64_t& chars = ThreeChars[uint32_t(lead - 0xE0) * 64 + second];
    if ((ThreeKnown[lead - 0xE0] >> second & 1) == 0) {
      uint64_t m = 0;
      for (uint32_t c = 0; c < 64; ++c) {
        char16_t ch = char16_t(((lead & 0x0Fu) << 12) | (second << 6) | c);
        if ((ch & 0xF800) == 0xD800) ch = 0xFFFD;
        if (Takes(Context, ch, ch)) m |= uint64_t(1) << c;
      }
      chars = m;
      ThreeKnown[lead - 0xE0] |= uint64_t(1) << second;
    }
    return (chars >> (form[2] & 0x3F) & 1) != 0;
  }
};

// FindByteCandidate (FindBytePairCandidate when second is given) over UTF-8
// read from a character's start, where f takes every byte from 128 up: in
// sixteen bytes (32 with AVX2, where both filters take every byte from 128
// up) whose forms are all whole and cannot be overlong (Utf8WholeForms), a
// form is a candidate only where leads says it may be a character the test
// takes, and its continuation bytes are none; elsewhere f decides alone.
// Every candidate found is a character's start.
size_t FindUtf8Candidate(const uint8_t* bytes, size_t from, size_t to, const TUnitFilter& f, TUtf8Leads& leads,
                         const TUnitFilter* second = nullptr, size_t distance = 0, TUnitScanMode mode = usmVector);

}  // namespace vtq
