/*
 * Converts between UTF-8 and UTF-16 by way of single code points, and builds UTF-16 units from raw
 * byte pairs. Both text conversions copy a leading ASCII run directly, then decode the rest one
 * character at a time and replace what is ill-formed with U+FFFD. The byte-pair conversion does no
 * such check and passes surrogates through as they come.
 */
#include "platform/utf.h"

#include <cstdint>

namespace vtq {

namespace {

// Expects a code point of at most 0x10FFFF that is no surrogate; Utf8ToUtf16 checks this before
// calling.
void AppendUtf16(std::u16string& out, uint32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

}  // namespace

void AppendUtf8(std::string& out, uint32_t cp) {
  // A surrogate code point has no UTF-8 form: it is written as U+FFFD, as is
  // anything beyond U+10FFFF.
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    // U+20AC becomes E2 82 AC: the top 4 bits, then two groups of 6.
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::u16string Utf8ToUtf16(std::string_view s) {
  // An ASCII start (most file names and paths, often the whole string) is
  // copied unit by unit into room made at once; the rest is decoded.
  const size_t n = s.size();
  std::u16string out(n, u'\0');
  size_t i = 0;
  for (; i < n && static_cast<uint8_t>(s[i]) < 0x80; ++i) out[i] = static_cast<char16_t>(static_cast<uint8_t>(s[i]));
  if (i == n) return out;
  // Shrinking keeps the room for n units, which is enough: no UTF-8 sequence yields more units
  // than it has bytes.
  out.resize(i);
  while (i < n) {
    const uint8_t b = static_cast<uint8_t>(s[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    int len = 0;
    uint32_t cp = 0;
    // The smallest value that needs this length; it rejects overlong forms such as C0 80, which
    // decodes to 0.
    uint32_t min = 0;
    if ((b & 0xE0) == 0xC0) {
      len = 2, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      len = 3, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      len = 4, cp = b & 0x07, min = 0x10000;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    int k = 1;
    // Stops before a byte that is no continuation, so that byte is decoded afresh: E2 82 41 gives
    // one U+FFFD and then "A".
    for (; k < len && i + k < n; ++k) {
      const uint8_t c = static_cast<uint8_t>(s[i + k]);
      if ((c & 0xC0) != 0x80) break;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (k < len || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(0xFFFD);
      // k is at least 1, so the loop moves on even when the lead byte stands alone.
      i += k;
      continue;
    }
    AppendUtf16(out, cp);
    i += len;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
  // As above: an ASCII start is copied into room made at once.
  const size_t n = s.size();
  std::string out(n, '\0');
  size_t i = 0;
  for (; i < n && s[i] < 0x80; ++i) out[i] = static_cast<char>(s[i]);
  if (i == n) return out;
  out.resize(i);
  // Each remaining unit needs at most 3 bytes (a pair takes 4 for two), so i + 3 * (n - i) bytes
  // suffice.
  out.reserve(n + (n - i) * 2);
  for (; i < s.size(); ++i) {
    uint32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::u16string Utf16FromBytes(std::string_view bytes, bool bigEndian) {
  std::u16string text;
  text.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto a = static_cast<uint8_t>(bytes[i]);
    const auto b = static_cast<uint8_t>(bytes[i + 1]);
    // The bytes 41 00 give U+0041 in little-endian order and U+4100 in big-endian order.
    text.push_back(static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a));
  }
  return text;
}

}  // namespace vtq
