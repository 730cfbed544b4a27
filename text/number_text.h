#pragma once
// Conversions between numbers and their texts: hexadecimal and octal digits,
// byte sizes for the status line, letter labels.
#include <cstdint>
#include <string>
#include <string_view>

namespace vtq {

// Value of a string of hexadecimal digits; digits beyond the eighth shift the
// earlier ones out. No validation: a unit that is no hexadecimal digit adds
// its own code minus U+0030.
uint32_t HexToInt(std::u16string_view s);
// Value of a string of octal digits (each unit adds its code minus U+0030).
uint32_t OctToInt(std::u16string_view s);
// Octal digits of `value` without leading zeros; an extra "0" in front with
// `leadingZero`, an "o" behind with `suffix`. Zero gives "0" (or "0o").
std::u16string IntToOct(uint32_t value, bool leadingZero, bool suffix);

// "512 B", "1.50 kB", "10.0 kB", "1023 kB", "1.00 MB", ... "100 GB", with the
// decimal separator of the locale settings (DecimalSeparator()).
std::u16string FormatByteSize(int64_t bytes);

// Letter label of a positive number: 1 A, 26 Z, 27 BA, 676 ZZ, 677 BAA. The
// empty string for a number below 1.
std::u16string NumberToLetters(int32_t n);

}  // namespace vtq
