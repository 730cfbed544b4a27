#pragma once
// User-visible texts of this folder, exactly as shown to the user.

namespace vtq::msg {

// --- Regex purposes ---
// Appended to a text that names no regex purpose.
inline constexpr char16_t kNotAValidRegexPurpose[] = u" is not a valid regex purpose";

}  // namespace vtq::msg
