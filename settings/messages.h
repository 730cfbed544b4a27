#pragma once
// User-visible texts of the settings and shell services.

namespace vtq::msg {

// A shortcut (desktop entry) that cannot be read; the file name follows.
inline constexpr char16_t kCannotLoadShortcut[] = u"Cannot load ";

}  // namespace vtq::msg
