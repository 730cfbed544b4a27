#pragma once
// Small string helpers shared by the editors, the pattern engine, the code
// generator and the file search: character tests and counts, display columns,
// full-width forms, menu captions and position searches. Positions are 1-based;
// a search that finds nothing answers 0.
#include <cstdint>
#include <string>
#include <string_view>

namespace vtq {

// True when no unit (byte) is above U+007E (0x7E); an empty string is ASCII.
bool IsAsciiText(std::u16string_view s);
bool IsAsciiByteString(std::string_view s);

// Number of units that are not combining marks (categories Mn, Mc, Me).
int32_t CountBaseChars(std::u16string_view s);
// The same over positions first..last inclusive; 0 when last < first. The
// range is clipped to the string.
int32_t CountBaseCharsInRange(std::u16string_view s, int32_t first, int32_t last);

// Display columns of one unit: 0 for a combining mark, 2 for a wide East Asian
// character, 1 for every other unit.
int32_t DisplayWidthOfChar(char16_t c);
// Sum of the display widths over positions first..last inclusive; 0 when
// last < first. The range is clipped to the string.
int32_t DisplayWidthInRange(std::u16string_view s, int32_t first, int32_t last);

// The full-width form of a unit (from the wide and narrow compatibility
// decompositions); units without one are returned unchanged.
char16_t CharToFullWidth(char16_t c);
std::u16string StringToFullWidth(std::u16string_view s);

// Every U+0020 replaced by U+00A0.
std::u16string SpacesToNonBreaking(std::u16string_view s);
// Only 0-9, A-Z and a-z kept, in order.
std::u16string StripNonAlphanumeric(std::u16string_view s);
// A menu caption without its accelerator marks: "&&" leaves one "&", a
// parenthesised "(&X)" group goes with its parentheses, any other "&" goes.
std::u16string StripAccelerators(std::u16string_view caption);
// The low 8 bits of every unit, as a byte string of the same length.
std::string ByteStringFromString(std::u16string_view s);

// Position of the first occurrence of c, or 0.
int32_t CharPos(char16_t c, std::u16string_view s);
int32_t ByteCharPos(char c, std::string_view s);
// Position of the first occurrence of `pattern` in `text` that starts at or
// after `start`; 0 when start < 1 or the pattern cannot fit after it. An empty
// pattern is found at `start` itself when that is at most one past the end.
int32_t ByteStringPosEx(std::string_view pattern, std::string_view text, int32_t start);

}  // namespace vtq
