/*
 * Escapes text for HTML and decodes URL text, each in one pass from left to right. Decoding
 * gathers all bytes before converting them, since one character may span several escapes: "%C3%A9"
 * becomes U+00E9.
 */
#include "text/text_escaping.h"

#include "platform/utf.h"

namespace vtq {

namespace {

int HexDigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

}  // namespace

std::u16string HtmlEscape(std::u16string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (char16_t c : s) {
    // Replacements are not read again, so an input of "&lt;" becomes "&amp;lt;".
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::u16string UrlDecode(std::u16string_view s) {
  std::string bytes;
  bytes.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const char16_t c = s[i];
    if (c == u'+') {
      bytes.push_back(' ');
      ++i;
    } else if (c == u'%' && s.size() - i >= 3) {
      const int hi = HexDigitValue(s[i + 1]);
      const int lo = HexDigitValue(s[i + 2]);
      // A bad pair still uses up all three units: "%G1x" gives "?x".
      bytes.push_back(hi >= 0 && lo >= 0 ? static_cast<char>(hi * 16 + lo) : '?');
      i += 3;
    } else {
      bytes.push_back(static_cast<char>(c & 0xFF));
      ++i;
    }
  }
  return Utf8ToUtf16(bytes);
}

}  // namespace vtq
