#pragma once
// ISCII (ISCII-91 in nine script variants): one byte per character, no state.
//
// One converter pair serves every script. The byte stream carries no script
// mark: the decoder is told the script by its offset (the distance of the
// script's Unicode block from the Devanagari block), and the encoder reads the
// script from the code unit's block, writing the byte of its Devanagari
// counterpart. Conventions that span several bytes (OM as 0xA1 0xE9, explicit
// and soft halant as 0xE8 0xE8 / 0xE8 0xE9, the Gurmukhi tippi and addak) are
// applied by the callers around these per-byte converters.
//
// Encoders follow the family contract of text/codepages.h: a code unit without
// a byte gives 0x3F and sets the calling thread's ConversionLost.
#include <cstdint>

#include "platform/set.h"
#include "text/encoding_id.h"

namespace vtq {

// The script offset of an ISCII encoding (150-158: (id - 150) x 128) or of a
// Mac Indic encoding (192 Devanagari 0, 193 Gujarati 384, 194 Gurmukhi 256);
// 0 for every other number.
uint16_t IsciiScriptOffset(EncodingId id);

// Byte b read as ISCII in the script whose offset is `offset`.
char16_t IsciiToUnicode(uint8_t b, uint16_t offset);

// Code unit c written as ISCII; the script follows from c's block.
uint8_t UnicodeToIscii(char16_t c);

// Bytes after which the Gurmukhi readers take 0xA2 as U+0A70 GURMUKHI TIPPI
// instead of U+0A02 GURMUKHI SIGN BINDI: the vowels A and I, the consonants and
// INV, and the vowel signs I, U and UU.
const Set<uint8_t, 256>& GurmukhiTippiBytes();

}  // namespace vtq
