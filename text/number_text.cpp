#include "text/number_text.h"

#include <algorithm>

#include "platform/locale.h"

namespace vtq {

namespace {

std::u16string Decimal(int64_t v) {
  const std::string digits = std::to_string(v);
  return std::u16string(digits.begin(), digits.end());
}

// n / unit rounded to `decimals` (1 or 2) places, halves rounded up, written
// with the locale's decimal separator. n is positive and small enough that
// n * 100 cannot overflow (below 2^40 for every row that shows decimals).
std::u16string FixedPoint(int64_t n, int64_t unit, int decimals) {
  const int64_t scale = decimals == 2 ? 100 : 10;
  const int64_t scaled = (n * scale + unit / 2) / unit;
  std::u16string fraction = Decimal(scaled % scale);
  while (static_cast<int>(fraction.size()) < decimals) fraction.insert(fraction.begin(), u'0');
  return Decimal(scaled / scale) + DecimalSeparator() + fraction;
}

}  // namespace

uint32_t HexToInt(std::u16string_view s) {
  uint32_t value = 0;
  for (char16_t c : s) {
    uint32_t digit;
    if (c >= u'A' && c <= u'F')
      digit = c - u'A' + 10u;
    else if (c >= u'a' && c <= u'f')
      digit = c - u'a' + 10u;
    else
      digit = static_cast<uint32_t>(c) - 0x30u;  // digits; anything else is not validated
    value = value * 16u + digit;
  }
  return value;
}

uint32_t OctToInt(std::u16string_view s) {
  uint32_t value = 0;
  for (char16_t c : s) value = value * 8u + (static_cast<uint32_t>(c) - 0x30u);
  return value;
}

std::u16string IntToOct(uint32_t value, bool leadingZero, bool suffix) {
  if (value == 0) return suffix ? u"0o" : u"0";
  std::u16string digits;
  for (; value != 0; value /= 8) digits.push_back(static_cast<char16_t>(u'0' + value % 8));
  if (leadingZero) digits.push_back(u'0');
  std::reverse(digits.begin(), digits.end());
  if (suffix) digits.push_back(u'o');
  return digits;
}

std::u16string FormatByteSize(int64_t n) {
  constexpr int64_t kKB = 1024, kMB = 1048576, kGB = 1073741824;
  struct Unit {
    int64_t size;
    const char16_t* name;
  };
  if (n < kKB) return Decimal(n) + u" B";
  for (const Unit& u : {Unit{kGB, u" GB"}, Unit{kMB, u" MB"}, Unit{kKB, u" kB"}}) {
    if (n < u.size) continue;
    if (n < 10 * u.size) return FixedPoint(n, u.size, 2) + u.name;
    if (n < 100 * u.size) return FixedPoint(n, u.size, 1) + u.name;
    if (u.size == kGB || n < 1024 * u.size) return Decimal(n / u.size) + u.name;
  }
  return Decimal(n) + u" B";  // not reached: every n >= 1024 falls in a row above
}

std::u16string NumberToLetters(int32_t n) {
  if (n < 1) return std::u16string();
  std::u16string label;
  uint32_t v = static_cast<uint32_t>(n) - 1;
  do {
    label.insert(label.begin(), static_cast<char16_t>(u'A' + v % 26));
    v /= 26;
  } while (v != 0);
  return label;
}

}  // namespace vtq
