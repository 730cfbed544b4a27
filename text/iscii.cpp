#include "text/iscii.h"

#include <cstddef>

#include "text/codepages.h"
#include "text/unit_pairs.h"
#include "text/mac_indic.h"

namespace vtq {

namespace {

// A code unit with a byte of its own.
struct TUnitByte {
  char16_t Unit;
  uint8_t Byte;
};

#include "text/iscii_tables.inc"

constexpr char16_t kFirstScriptUnit = 0x0900;  // Devanagari
constexpr char16_t kLastScriptUnit = 0x0D7F;   // end of Malayalam
constexpr uint16_t kGurmukhiOffset = 256;

uint8_t Unmappable() {
  ConversionLost = true;
  return 0x3F;
}

// The ISCII rules with a given Devanagari table: the byte-valued code units,
// the units with a byte of their own, then every script block encoded as its
// Devanagari counterpart.
uint8_t EncodeIndic(char16_t c, const uint8_t (&devanagari)[128]) {
  if (c < 0x100 && kIsciiSameValue[c]) return static_cast<uint8_t>(c);
  if (const TUnitByte* p = FindUnit(kIsciiOwnBytes, c)) return p->Byte;
  if (c >= kFirstScriptUnit && c <= kLastScriptUnit) {
    const uint8_t b = devanagari[c & 0x7F];
    if (b != 0) return b;
  }
  return Unmappable();
}

}  // namespace

uint16_t IsciiScriptOffset(EncodingId id) {
  if (id >= encIsciiDev && id <= encIsciiMlm) return static_cast<uint16_t>((id - 150) * 128);
  switch (id) {
    case encMacGujarati: return 384;  // Mac Gujarati
    case encMacGurmukhi: return kGurmukhiOffset;  // Mac Gurmukhi
    default: return 0;     // Mac Devanagari and everything else
  }
}

char16_t IsciiToUnicode(uint8_t b, uint16_t offset) {
  const char16_t c = kIsciiDecode[b];
  return kIsciiAddOffset[b] ? static_cast<char16_t>(c + offset) : c;
}

uint8_t UnicodeToIscii(char16_t c) { return EncodeIndic(c, kIsciiDevanagariEncode); }

const Set<uint8_t, 256>& GurmukhiTippiBytes() {
  static const Set<uint8_t, 256> bytes = [] {
    Set<uint8_t, 256> s;
    for (size_t b = 0; b < 256; ++b)
      if (kGurmukhiTippiBytes[b]) s.Include(static_cast<uint8_t>(b));
    return s;
  }();
  return bytes;
}

char16_t MacIndicToUnicode(uint8_t b, uint16_t offset) {
  constexpr size_t kUpperCount = sizeof(kMacIndicUpper) / sizeof(kMacIndicUpper[0]);
  if (b >= 0x80 && b - 0x80u < kUpperCount) return kMacIndicUpper[b - 0x80][offset == kGurmukhiOffset ? 1 : 0];
  return IsciiToUnicode(b, offset);
}

uint8_t UnicodeToMacIndic(char16_t c) {
  if (const TUnitByte* p = FindUnit(kMacIndicOwnBytes, c)) return p->Byte;
  return EncodeIndic(c, kMacIndicDevanagariEncode);
}

}  // namespace vtq
