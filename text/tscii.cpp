/*
 * Converts between TSCII bytes and UTF-16 Tamil text, one output unit or byte per step. A byte may
 * stand for several units, and a unit pair may need several bytes, so a state word owned by the
 * caller carries the progress between calls and must start at 0. TSCII writes the signs E, EE and
 * AI before their consonant while Unicode writes them after it; decoding swaps them by looking
 * ahead, encoding by visiting the same units repeatedly. The two string functions drive these
 * steps over whole texts.
 */
#include "text/tscii.h"

#include <cstddef>

#include "text/codepages.h"
#include "text/unit_pairs.h"

namespace vtq {

namespace {

struct TUnitByte {
  char16_t Unit;
  uint8_t Byte;
};

// A consonant's bytes: alone and with U+0BC1, U+0BC2, U+0BCD (0: no byte).
struct TTsciiConsonant {
  char16_t Unit;
  uint8_t Alone;
  uint8_t WithU;
  uint8_t WithUu;
  uint8_t WithVirama;
};

#include "text/tscii_tables.inc"

// Fills the look-ahead past the end of the text; it equals none of the signs or consonants that
// the encoder compares with.
constexpr char16_t kEnd = 0xFFFF;
constexpr char16_t kKa = 0x0B95, kTta = 0x0B9F, kRa = 0x0BB0, kSha = 0x0BB6, kSsa = 0x0BB7,
                   kSa = 0x0BB8;
constexpr char16_t kSignI = 0x0BBF, kSignIi = 0x0BC0, kSignU = 0x0BC1, kSignUu = 0x0BC2,
                   kSignE = 0x0BC6, kSignEe = 0x0BC7, kSignAi = 0x0BC8, kSignO = 0x0BCA,
                   kSignOo = 0x0BCB, kSignAu = 0x0BCC, kVirama = 0x0BCD;
// The prefix bytes of the signs E, EE, AI and the closing bytes of O/OO and AU.
constexpr uint8_t kPrefixE = 0xA6, kPrefixEe = 0xA7, kPrefixAi = 0xA8, kCloseAa = 0xA1,
                  kCloseAu = 0xAA;
// Conjunct and ligature bytes.
constexpr uint8_t kKssa = 0x87, kKssaVirama = 0x8C, kShri = 0x82, kTtaI = 0xCA, kTtaIi = 0xCB;

// TsciiToUnicode answers these three before it looks at the byte, so they never serve as positions
// in the decode table.
constexpr TsciiDecodeState kPendingVirama = 4, kPendingU = 5, kPendingUu = 6;
constexpr TsciiEncodeState kPrefixWritten = 7, kConsonantWritten = 8;

uint8_t Unmappable() {
  ConversionLost = true;
  return 0x3F;
}

// The sign a prefix byte stands for; 0 doubles as the test that a byte is no prefix.
char16_t PrefixSign(uint8_t prefix) {
  switch (prefix) {
    case kPrefixE: return kSignE;
    case kPrefixEe: return kSignEe;
    case kPrefixAi: return kSignAi;
    default: return 0;
  }
}

}  // namespace

// Returns one unit and leaves in `state` where the byte's next unit is found. While `state` is not
// 0, the caller must call again with the same byte before moving on.
char16_t TsciiToUnicode(uint8_t b, TsciiDecodeState& state) {
  switch (state) {
    case kPendingVirama: state = 0; return kVirama;
    case kPendingU: state = 0; return kSignU;
    case kPendingUu: state = 0; return kSignUu;
    default: break;
  }
  // A position that this byte does not have (a foreign state word, or a
  // different byte passed mid-sequence) starts the byte afresh instead of
  // reading past its code points.
  const int32_t pos = state >= 1 && state < kTsciiDecodeLength[b] ? state : 0;
  state = kTsciiDecodeStates[b][pos];
  return kTsciiDecode[b][pos];
}

// Returns the number of bytes used; `second` is set only when that is 2 or 3. A6, a consonant byte
// and A1 give the consonant and U+0BCA, with 3 bytes used.
int32_t TsciiSequenceToUnicode(uint8_t prefix, uint8_t next, uint8_t following, char16_t& first,
                               char16_t& second) {
  const char16_t own = PrefixSign(prefix);
  if (own == 0) {
    first = kTsciiDecode[prefix][0];
    return 1;
  }
  TsciiDecodeState state = 0;
  const char16_t c = TsciiToUnicode(next, state);
  // A next byte that expands to several units is not swapped with the sign. Only the prefix is
  // used up, and the next byte is decoded afresh by a later call.
  if (state != 0) {
    first = own;
    return 1;
  }
  first = c;
  if (prefix == kPrefixE && following == kCloseAa) {
    second = kSignO;
    return 3;
  }
  if (prefix == kPrefixE && following == kCloseAu) {
    second = kSignAu;
    return 3;
  }
  if (prefix == kPrefixEe && following == kCloseAa) {
    second = kSignOo;
    return 3;
  }
  second = own;
  return 2;
}

// Writes one byte per call and keeps `consumed` at 0 until the last byte of the pair. KA with
// U+0BCA takes three calls: A6, KA's own byte, then A1 with `consumed` 2. For any other c1,
// `consumed` keeps the 1 set by UnicodeToTscii, and c1 is left for the next call.
uint8_t TsciiReorderStep(uint8_t consonantByte, char16_t c1, TsciiEncodeState& state, int32_t& consumed) {
  switch (c1) {
    case kSignE:
    case kSignEe:
    case kSignAi:
      if (state != kPrefixWritten) {
        state = kPrefixWritten;
        consumed = 0;
        return c1 == kSignE ? kPrefixE : c1 == kSignEe ? kPrefixEe : kPrefixAi;
      }
      state = 0;
      consumed = 2;
      return consonantByte;
    case kSignO:
    case kSignOo:
    case kSignAu:
      if (state == kPrefixWritten) {
        state = kConsonantWritten;
        consumed = 0;
        return consonantByte;
      }
      if (state == kConsonantWritten) {
        state = 0;
        consumed = 2;
        return c1 == kSignAu ? kCloseAu : kCloseAa;
      }
      state = kPrefixWritten;
      consumed = 0;
      return c1 == kSignOo ? kPrefixEe : kPrefixE;
    default:
      return consonantByte;
  }
}

uint8_t UnicodeToTscii(char16_t c0, char16_t c1, char16_t c2, char16_t c3, TsciiEncodeState& state,
                       int32_t& consumed) {
  consumed = 1;
  if (c0 < 0x80 || c0 == 0xA9 || c0 == 0xFF) return static_cast<uint8_t>(c0);
  if (const TUnitByte* p = FindUnit(kTsciiSingleBytes, c0)) return p->Byte;
  // Conjuncts first.
  if (c0 == kKa && c1 == kVirama && c2 == kSsa) {
    consumed = c3 == kVirama ? 4 : 3;
    return c3 == kVirama ? kKssaVirama : kKssa;
  }
  if ((c0 == kSa || c0 == kSha) && c1 == kVirama && c2 == kRa && c3 == kSignIi) {
    consumed = 4;
    return kShri;
  }
  const TTsciiConsonant* k = FindUnit(kTsciiConsonants, c0);
  if (k == nullptr) return Unmappable();  // SHA outside SHRI included
  const uint8_t pair = c1 == kSignU ? k->WithU : c1 == kSignUu ? k->WithUu : c1 == kVirama ? k->WithVirama : 0;
  // A 0 here means either no such sign or no combined byte for it. In the second case the
  // consonant goes out alone and the sign is encoded by the next call.
  if (pair != 0) {
    consumed = 2;
    return pair;
  }
  if (c0 == kTta && (c1 == kSignI || c1 == kSignIi)) {
    consumed = 2;
    return c1 == kSignI ? kTtaI : kTtaIi;
  }
  return TsciiReorderStep(k->Alone, c1, state, consumed);
}

std::u16string TsciiStringToUnicode(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  const size_t n = bytes.size();
  const auto at = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
  TsciiDecodeState state = 0;
  uint8_t last = 0;
  size_t i = 0;
  for (;;) {
    // Units still owed by the last byte come out before the end test; otherwise a final byte that
    // expands to several units would be cut short.
    if (state != 0) {
      out.push_back(TsciiToUnicode(last, state));
      continue;
    }
    if (i >= n) break;
    const uint8_t b = at(i);
    // A prefix that is the last byte has nothing to be swapped with and takes the plain path
    // below.
    if (PrefixSign(b) != 0 && i + 1 < n) {
      char16_t first = 0, second = 0;
      // The filler 0xFF equals neither closing byte, so a sequence at the end of the text is not
      // taken for a three-byte one.
      const int32_t used = TsciiSequenceToUnicode(b, at(i + 1), i + 2 < n ? at(i + 2) : 0xFF, first, second);
      out.push_back(first);
      if (used >= 2) out.push_back(second);
      i += static_cast<size_t>(used);
      continue;
    }
    last = b;
    ++i;
    out.push_back(TsciiToUnicode(b, state));
  }
  return out;
}

std::string UnicodeToTsciiString(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  const size_t n = text.size();
  const auto at = [&](size_t i) { return i < n ? text[i] : kEnd; };
  TsciiEncodeState state = 0;
  // The end is found by position, not by a 0xFFFF unit: U+FFFF inside the text
  // is an unmappable character like any other, not the end of the text.
  size_t i = 0;
  int stalled = 0;
  while (i < n) {
    int32_t consumed = 1;
    out.push_back(static_cast<char>(UnicodeToTscii(at(i), at(i + 1), at(i + 2), at(i + 3), state, consumed)));
    // A reordered sign takes at most three calls on the same units.
    if (consumed <= 0 && ++stalled < 3) continue;
    stalled = 0;
    // Signs such as U+0BCA stall twice and consume 2 on the third call. A third stall in a row
    // skips one unit instead, so the loop ends whatever the state holds.
    i += consumed > 0 ? static_cast<size_t>(consumed) : 1;
  }
  return out;
}

}  // namespace vtq
