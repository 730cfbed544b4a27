#pragma once
// User-visible texts of this folder, exactly as shown to the user.

namespace vtq::msg {

// --- Regex purposes ---
// Appended to a text that names no regex purpose.
inline constexpr char16_t kNotAValidRegexPurpose[] = u" is not a valid regex purpose";

// --- Pattern model ---
// A placeholder that the host recognised but rejected; %s is its name.
inline constexpr char16_t kPlaceholderInvalid[] = u"%s 不是有效的占位符";

// A name added twice to a pattern's extra group names; %s is the name.
inline constexpr char16_t kDuplicateGroupName[] = u"组名“%s”重复";

}  // namespace vtq::msg
