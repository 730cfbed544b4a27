#pragma once
// User-visible texts of the text foundation, exactly as shown to the user.

namespace vtq::msg {

// --- Encoding catalogue ---

// --- Unicode database and HTML entities ---

// --- Single-byte code pages ---

// --- Case conversion, line breaks and string tools ---

// --- Byte-string lists ---

}  // namespace vtq::msg
