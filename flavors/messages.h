#pragma once
// User-visible texts of this folder, exactly as shown to the user.

namespace vtq::msg {

// Appended to an identifier or option name that no flavor table knows.
inline constexpr char16_t kNotValidRegexFlavor[] = u" is not a valid regex flavor";
inline constexpr char16_t kNotValidRegexReplaceFlavor[] = u" is not a valid regex replace flavor";
inline constexpr char16_t kNotValidRegexSplitFlavor[] = u" is not a valid regex split flavor";
inline constexpr char16_t kNotValidMultiLineBreaks[] = u" is not a valid TRegexOptionsMultiLineBreaks";
inline constexpr char16_t kNotValidFlavorChoice[] = u" is not a valid TRegexOptionsFlavorChoice";

}  // namespace vtq::msg
