#pragma once
// Escaping for HTML and decoding of URL path segments.
#include <string>
#include <string_view>

namespace vtq {

// "&" -> "&amp;", "<" -> "&lt;", ">" -> "&gt;"; quotation marks stay.
std::u16string HtmlEscape(std::u16string_view s);

// "+" gives a space, "%XY" the byte 0xXY ("?" when X or Y is no hexadecimal
// digit); a "%" with fewer than two units after it and every other unit give
// their low 8 bits. The bytes are then read as UTF-8; an ill-formed sequence
// becomes U+FFFD. Never fails.
std::u16string UrlDecode(std::u16string_view s);

}  // namespace vtq
