#pragma once
// Fills the system's message templates: "%s" takes a string, "%d" a signed
// integer, "%u" an unsigned one, "%x" hexadecimal, "%%" a percent sign. A width
// ("%5d"), left alignment ("%-5s") and a precision ("%.3d", "%.2f") are
// honoured; "%n" writes a number with the locale's digit-group separator
// and decimal separator (platform/locale.h), "%.0n" without decimals; "%1:s" takes argument 1 (counted from 0), and the specifiers after
// it go on with argument 2. The type letter is matched without regard to case
// ("%S" is "%s"; "%X" stays upper-case hex). A specifier without a matching
// argument is left as it stands, so a template with too few arguments never
// reads past them.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace vtq {

class FormatArg {
 public:
  FormatArg(std::u16string_view s) : value_(std::u16string(s)) {}
  FormatArg(const std::u16string& s) : value_(s) {}
  FormatArg(const char16_t* s) : value_(std::u16string(s)) {}
  FormatArg(int v) : value_(static_cast<int64_t>(v)) {}
  FormatArg(long v) : value_(static_cast<int64_t>(v)) {}
  FormatArg(long long v) : value_(static_cast<int64_t>(v)) {}
  FormatArg(unsigned v) : value_(static_cast<int64_t>(v)) {}
  FormatArg(unsigned long v) : value_(static_cast<int64_t>(v)) {}
  FormatArg(unsigned long long v) : value_(static_cast<int64_t>(v)) {}
  FormatArg(double v) : value_(v) {}

  const std::variant<int64_t, double, std::u16string>& value() const { return value_; }

 private:
  std::variant<int64_t, double, std::u16string> value_;
};

std::u16string Format(std::u16string_view pattern, std::initializer_list<FormatArg> args);

// Some stored texts write an indexed placeholder with blanks or a full-width
// colon after the index, or without a type letter ("%0: s", "%1︰", "%1: "):
// it is the indexed placeholder of that argument, with the letter that
// follows (a string when none follows; a number argument is written in
// decimal either way, so "%1︰" and "%1: d" give "12" for 12). Normalize rewrites them as "%0:s";
// FormatStored fills such a text.
std::u16string NormalizeStoredPlaceholders(std::u16string_view pattern);
std::u16string FormatStored(std::u16string_view pattern, std::initializer_list<FormatArg> args);

}  // namespace vtq
