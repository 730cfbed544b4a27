#pragma once
// User-visible texts of this folder, exactly as shown to the user.

namespace vtq::msg {

// Appended to an identifier or option name that no flavor table knows.
inline constexpr char16_t kNotValidRegexFlavor[] = u" is not a valid regex flavor";
inline constexpr char16_t kNotValidRegexReplaceFlavor[] = u" is not a valid regex replace flavor";
inline constexpr char16_t kNotValidRegexSplitFlavor[] = u" is not a valid regex split flavor";
inline constexpr char16_t kNotValidMultiLineBreaks[] = u" is not a valid TRegexOptionsMultiLineBreaks";
inline constexpr char16_t kNotValidFlavorChoice[] = u" is not a valid TRegexOptionsFlavorChoice";

// A hexadecimal escape in string syntax whose character the flavor then reads
// as a metacharacter: %0 the flavor, %1 the escape as written, %2 the character.
inline constexpr char16_t kHexEscapeReadAsMetaChar[] =
    u"%0: s 解释十六进制转义字符串一级并因此对待 %1: s 作为元字符的 %2: s";

}  // namespace vtq::msg
