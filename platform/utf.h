#pragma once
// Conversions between UTF-8 and UTF-16 strings for messages, tests and file
// names. Ill-formed input becomes U+FFFD; nothing here throws.
#include <cstdint>
#include <string>
#include <string_view>

namespace vtq {

std::u16string Utf8ToUtf16(std::string_view s);
// Appends the UTF-8 form of one code point to out; a surrogate code point
// (U+D800..U+DFFF) or a value beyond U+10FFFF is written as U+FFFD.
void AppendUtf8(std::string& out, uint32_t cp);
std::string Utf16ToUtf8(std::u16string_view s);

// UTF-16 code units from bytes, two by two (little-endian unless BigEndian);
// an odd last byte is dropped.
std::u16string Utf16FromBytes(std::string_view bytes, bool bigEndian = false);

// Shorthand for literals in code and tests: u8s("café").
inline std::u16string U16(std::string_view s) { return Utf8ToUtf16(s); }

}  // namespace vtq
