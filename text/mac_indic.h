#pragma once
// The Mac OS Indic encodings (Mac Devanagari 192, Mac Gujarati 193, Mac
// Gurmukhi 194): ISCII (text/iscii.h) with symbols and script letters added at
// 0x80-0x94. Stateless; the script offset is IsciiScriptOffset(id).
#include <cstdint>

namespace vtq {

// Byte b read in the Mac encoding of the script whose offset is `offset`
// (0, 384 or 256); offset 256 selects the Gurmukhi meaning of 0x90 and 0x91.
char16_t MacIndicToUnicode(uint8_t b, uint16_t offset);

// Code unit c written in the Mac Indic encodings; the script follows from c's
// block. A code unit without a byte gives 0x3F and sets ConversionLost.
uint8_t UnicodeToMacIndic(char16_t c);

}  // namespace vtq
