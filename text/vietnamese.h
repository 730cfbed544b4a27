#pragma once
// The Vietnamese multi-byte encodings VNI (160) and VIQR (161).
//
// VNI writes a vowel with diacritics as the base letter followed by one
// diacritic byte (a few letters have a byte of their own); VIQR spells a letter
// in ASCII: base vowel, then the breve, circumflex or horn character, then the
// tone character, with D/d with stroke as two letters D/d.
//
// Encoders follow the family contract of text/codepages.h: a code unit without
// a spelling gives 0x3F and sets the calling thread's ConversionLost.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/set.h"

namespace vtq {

// ---- VNI ----------------------------------------------------------------------

// The letter of `base` followed by `next` when next is a diacritic byte that
// base takes (consumed 1), else base's own character (consumed 0). Callers
// pass next 0 at the end of the data.
char16_t VniToUnicode(uint8_t base, uint8_t next, int32_t& consumed);

// Reading backwards: the letter of the pair when `previous` is a base that
// takes the diacritic byte `current` (combined 1), else current's own character
// (combined 0). Callers pass previous 0 at the start of the data.
char16_t VniToUnicodeBackward(uint8_t previous, uint8_t current, int32_t& combined);

// The VNI bytes of c: first byte in the high half, last in the low half (a high
// half of 0 means one byte).
uint16_t UnicodeToVni(char16_t c);

std::u16string VniStringToUnicode(std::string_view bytes);
std::string UnicodeToVniString(std::u16string_view text);

// ---- VIQR ---------------------------------------------------------------------

// The composition tables: a vowel byte v followed by a mark byte m is the letter
// ViqrComposition[ViqrVowelIndex[v] + ViqrMarkIndex[m]]; after a modifier mark
// (breve, horn, circumflex) a tone byte t adds ViqrToneIndex[t]. Entries not
// listed are -1; 0xFFFD in the composition means "not a letter".
extern const int32_t ViqrVowelIndex[256];
extern const int32_t ViqrMarkIndex[256];
extern const int32_t ViqrToneIndex[256];
extern const char16_t ViqrComposition[276];
const Set<uint8_t, 256>& ViqrModifierMarks();

// Writes c into first, second, third (in that order) and returns the count, 1
// to 3; callers pass three consecutive places and advance by the count.
//
// The state word is the caller's, 0 at the start of each conversion. Bit 0 is
// set on the first code unit at or above U+00C0 and never cleared; while it is
// set, a mark or tone character that would otherwise attach to the letter
// written before it (or be read as escaped by a backslash written before it) is
// written after a backslash. The higher bits remember the end of the output
// written so far, so the test never reads the caller's buffer.
int32_t UnicodeToViqr(char16_t c, uint8_t* first, uint8_t* second, uint8_t* third, int32_t& state);

// A whole VIQR byte string read with the composition tables: vowel + mark
// (+ tone), DD and dd as D/d with stroke, a backslash before a mark or tone
// character as that character. Bytes 0x80-0xFF read as their Latin-1 values.
std::u16string ViqrStringToUnicode(std::string_view bytes);
std::string UnicodeToViqrString(std::u16string_view text);

}  // namespace vtq
