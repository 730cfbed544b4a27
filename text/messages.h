#pragma once
// User-visible texts of the text foundation, exactly as shown to the user.

namespace vtq::msg {

// --- Encoding catalogue ---
// Display name of an encoding number that has none of its own.
inline constexpr char16_t kUnknownEncoding[] = u"未知编码";
// An encoding identifier that names no encoding; %s is the identifier.
inline constexpr char16_t kNotAValidDataFormat[] = u"%s is not a valid data format";

// --- Unicode database and HTML entities ---

// --- Single-byte code pages ---

// --- Case conversion, line breaks and string tools ---

// --- Byte-string lists ---

}  // namespace vtq::msg
