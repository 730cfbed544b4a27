#pragma once
// TSCII 1.7 (Tamil). The byte stream is in visual order (a vowel sign written
// before its consonant comes first) and one byte may stand for up to four code
// points, so the converters work on several bytes or code units at once and
// keep their memory in a state word that the caller owns: it starts at 0 for
// each conversion and is passed back on every call. The converters themselves
// keep nothing between calls.
//
// The encoder follows the family contract of text/codepages.h: a code unit
// without a byte gives 0x3F and sets the calling thread's ConversionLost.
#include <cstdint>
#include <string>
#include <string_view>

namespace vtq {

// Decode state: 0 nothing pending; 1-3 the position inside a byte that stands
// for several code points (the caller passes the same byte again); 4, 5, 6 a
// pending U+0BCD, U+0BC1 or U+0BC2, delivered on the next call whatever byte
// that call passes. Any other value, or a position past the byte's code
// points, starts the byte afresh.
using TsciiDecodeState = int32_t;

// Encode state: 0 nothing pending; 7 the prefix byte of a reordered vowel sign
// has been written; 8 prefix and consonant written, the closing byte is due.
using TsciiEncodeState = int32_t;

// The next code point of byte b (or of the pending state); advances state.
char16_t TsciiToUnicode(uint8_t b, TsciiDecodeState& state);

// A prefix vowel-sign byte (0xA6, 0xA7, 0xA8) followed by `next` and
// `following` (0xFF when the data ends after next): puts next's character in
// `first` and the vowel sign after it. Returns the bytes used, prefix
// included: 1 (next stands for several code points, so `first` is the
// prefix's own sign), 2 or 3 (`second` set). Any other prefix byte gives its
// own first code point and 1.
int32_t TsciiSequenceToUnicode(uint8_t prefix, uint8_t next, uint8_t following, char16_t& first,
                               char16_t& second);

// The next TSCII byte of the text that begins with c0; c1-c3 are the code
// units after it, 0xFFFF past the end. `consumed` (0-4) is the number of code
// units the caller drops from the front before the next call; 0 means the
// next call passes the same four again.
uint8_t UnicodeToTscii(char16_t c0, char16_t c1, char16_t c2, char16_t c3, TsciiEncodeState& state,
                       int32_t& consumed);

// The step of UnicodeToTscii that writes a consonant and a vowel sign that
// precedes it in visual order; c1 is the code unit after the consonant.
uint8_t TsciiReorderStep(uint8_t consonantByte, char16_t c1, TsciiEncodeState& state, int32_t& consumed);

// A whole TSCII byte string to UTF-16, and UTF-16 text to TSCII bytes, with the
// callers' loops around the converters above (one state for the conversion).
std::u16string TsciiStringToUnicode(std::string_view bytes);
std::string UnicodeToTsciiString(std::u16string_view text);

}  // namespace vtq
