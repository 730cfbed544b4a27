#pragma once
// Conversions between UTF-8 and UTF-16 strings for messages, tests and file
// names. Ill-formed input becomes U+FFFD; nothing here throws.
#include <string>
#include <string_view>

namespace vtq {

std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);

// Shorthand for literals in code and tests: u8s("café").
inline std::u16string U16(std::string_view s) { return Utf8ToUtf16(s); }

}  // namespace vtq
