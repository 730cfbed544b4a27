#pragma once
// Small character tests shared by the string-literal writers and readers.
#include <cstdint>
#include <string>

#include "flavors/literal_escaping.h"

namespace vtq::literal {

inline constexpr char16_t kTab = u'\t';
inline constexpr char16_t kLF = u'\n';
inline constexpr char16_t kCR = u'\r';
inline constexpr char16_t kBackslash = u'\\';

inline bool IsBreak(char16_t c) { return c == kLF || c == kCR; }
// The characters the escaped forms write as \t, \n and \r.
inline bool IsControlEscaped(char16_t c) { return c == kTab || c == kLF || c == kCR; }
inline bool IsNRT(char16_t c) { return c == u'n' || c == u'r' || c == u't'; }
inline int HexDigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The escape tests at the position of a backslash (the flavors' tests take
// the letter after it).
inline int32_t At(size_t i) { return static_cast<int32_t>(i); }
inline bool HexAt(const std::u16string& s, size_t i, bool notWhite = false) {
  return IsHexEscape2At(s, At(i + 1), notWhite);
}
inline bool Uni4At(const std::u16string& s, size_t i, bool notWhite = false) {
  return IsUnicodeEscape4At(s, At(i + 1), notWhite);
}
inline bool Uni8At(const std::u16string& s, size_t i, bool notWhite = false) {
  return IsUnicodeEscape8At(s, At(i + 1), notWhite);
}

}  // namespace vtq::literal
