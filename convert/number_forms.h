#pragma once
// The number texts that escapes and references are written with.
#include <cstdint>
#include <string>

namespace vtq {

// Exactly `digits` upper-case hexadecimal digits of the value's low bits.
inline std::u16string HexDigitsText(uint32_t v, int digits) {
  static const char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string s(size_t(digits), u'0');
  for (int i = digits - 1; i >= 0; --i, v >>= 4) s[size_t(i)] = kDigits[v & 15];
  return s;
}

// The upper-case hexadecimal digits of a 16-bit value without leading zeros.
inline std::u16string HexShortText(uint32_t v) {
  const std::u16string s = HexDigitsText(v, 4);
  const size_t first = s.find_first_not_of(u'0');
  return first == std::u16string::npos ? u"0" : s.substr(first);
}

inline std::u16string DecimalText(int32_t n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

}  // namespace vtq
