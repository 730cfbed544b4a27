#pragma once
// Escaping literal text for a flavor: the text that a regex flavor, or a
// replacement flavor, reads back as exactly the given characters. Also the
// small tests that recognise an escape at a place of a text (the replacement
// escaping and the readers of quoted string literals use them).
#include <cstdint>
#include <string>

#include "flavors/flavor_catalogue.h"

namespace vtq {

// The text as a regex of the flavor that matches it literally.
std::u16string EscapeRegexLiteral(const std::u16string& Text, TRegexFlavor Flavor, bool FreeSpacing,
                                  bool StringSyntax);

// The characters FromIndex..ToIndex (1-based; ToIndex -1: to the end) of
// the text as replacement text of the flavor that inserts them literally;
// the characters outside that range are copied unchanged. Unescapable
// receives 0, or the last character found that starts syntax in the flavor
// but has no escape there.
std::u16string EscapeReplaceLiteral(const std::u16string& Text, TRegexReplaceFlavor Flavor, bool StringSyntax,
                                    char16_t& Unescapable, int32_t FromIndex = 1, int32_t ToIndex = -1);

// Escape tests at a 0-based position: the position is that of the letter
// after the backslash. With SkipWhitespace the escapes of white space that a
// free-spacing regex may skip (TAB to CR, space, NEL, the direction marks,
// the Unicode separators) do not count.
bool IsHexEscape2At(const std::u16string& Text, int32_t Position, bool SkipWhitespace);
bool IsUnicodeEscape4At(const std::u16string& Text, int32_t Position, bool SkipWhitespace);
bool IsUnicodeEscape8At(const std::u16string& Text, int32_t Position, bool SkipWhitespace);
bool IsBracedHexEscapeAt(const std::u16string& Text, char16_t Letter, int32_t Position, bool SkipWhitespace);
bool IsOctalBraceEscapeAt(const std::u16string& Text, int32_t Position);

}  // namespace vtq
