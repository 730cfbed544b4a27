/*
 * Builds UTF-16 text from a pattern with printf-like specifiers and a list of typed arguments.
 * Format walks the pattern, reads each specifier's index, width and precision, lets FormatOne
 * convert the argument, and pads the result. FormatStored first runs the pattern through
 * NormalizeStoredPlaceholders, which rewrites loosely written placeholders into the strict form
 * Format reads. A specifier that cannot be served is copied to the output as it stands; nothing is
 * raised for it here.
 */
#include "platform/format.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/locale.h"

namespace vtq {

namespace {

// Widens byte by byte, so it suits only ASCII text such as the digits snprintf writes.
std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Widths and precisions beyond this are taken as this: a template can never
// make a number overflow or a string grow without bound.
constexpr int kMaxFieldWidth = 4096;

// The decimal number at pattern[j...], capped at kMaxFieldWidth.
int ReadFieldWidth(std::u16string_view pattern, size_t& j) {
  // The cap is applied after each digit, so the value never exceeds 4096 and the next step stays
  // below 41000. "99999" runs 9, 99, 999, 4096, 4096. With no digit at j the result is 0 and j
  // stays put.
  int value = 0;
  while (j < pattern.size() && pattern[j] >= u'0' && pattern[j] <= u'9')
    value = std::min(value * 10 + (pattern[j++] - u'0'), kMaxFieldWidth);
  return value;
}

std::u16string ToString(const FormatArg& arg) {
  const auto& v = arg.value();
  if (auto* s = std::get_if<std::u16string>(&v)) return *s;
  if (auto* i = std::get_if<int64_t>(&v)) return Ascii(std::to_string(*i));
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", std::get<double>(v));
  return Ascii(buf);
}

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// Besides ":" the wide forms U+FF1A and U+FE30 count as the colon after an index.
bool IsIndexColon(char16_t c) { return c == u':' || c == 0xFF1A || c == 0xFE30; }

bool IsTypeLetter(char16_t c) {
  switch (Lower(c)) {
    case u's': case u'd': case u'u': case u'x': return true;
    default: return false;
  }
}

// A number with Decimals decimals, its integer digits in groups of three
// parted by the locale's separator ("1,234,567" for 1234567.0 and 0).
std::u16string GroupedNumber(double Value, int Decimals) {
  std::string buf(64, '\0');
  int n = std::snprintf(buf.data(), buf.size(), "%.*f", Decimals, Value);
  // snprintf returns the length the whole text needs even when it was cut, so a second pass with
  // that size plus the final 0 is enough. 1e300 with 2 decimals needs 304 characters.
  if (n >= static_cast<int>(buf.size())) {
    buf.resize(static_cast<size_t>(n) + 1);
    n = std::snprintf(buf.data(), buf.size(), "%.*f", Decimals, Value);
  }
  buf.resize(n > 0 ? static_cast<size_t>(n) : 0);
  const size_t sign = !buf.empty() && buf[0] == '-' ? 1 : 0;
  size_t point = buf.find('.');
  if (point == std::string::npos) point = buf.size();
  // A character other than a digit before the point means there are no digits to group; the text
  // goes out as printed.
  if (buf.find_first_not_of("0123456789", sign) < point) return Ascii(buf);  // inf, nan
  std::u16string out = Ascii(buf.substr(0, sign));
  for (size_t i = sign; i < point; ++i) {
    // A separator goes in where the digits left before the point are a multiple of three. For
    // "1234567.00" the point is at 7, so separators precede positions 1 and 4. The sign is
    // skipped, so "-123" gets none.
    if (i > sign && (point - i) % 3 == 0) out.push_back(ThousandSeparator());
    out.push_back(static_cast<char16_t>(buf[i]));
  }
  if (point < buf.size()) {
    out.push_back(DecimalSeparator());
    out += Ascii(buf.substr(point + 1));
  }
  return out;
}

// The text of one argument under a conversion type ("s", "d", "u", "x", "X",
// "f", "g", "e", "n") and a precision (-1 for none); false for another type.
bool FormatOne(char16_t type, const FormatArg& arg, int precision, std::u16string& text) {
  const auto& v = arg.value();
  switch (type) {
    case u's':
      text = ToString(arg);
      // For a string the precision is a maximum length in UTF-16 units: "%.3s" of "abcdef" gives
      // "abc".
      if (precision >= 0 && text.size() > static_cast<size_t>(precision)) text.resize(precision);
      break;
    case u'd':
    case u'u':
    case u'x':
    case u'X': {
      int64_t n = 0;
      // A double loses its fraction here, so 3.9 prints as 3; an argument that holds no number is
      // printed as its text, without the precision.
      if (auto* p = std::get_if<int64_t>(&v)) n = *p;
      else if (auto* d = std::get_if<double>(&v)) n = static_cast<int64_t>(*d);
      else { text = ToString(arg); break; }
      char buf[64];
      if (type == u'd') std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(n));
      else if (type == u'u') std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(n));
      else std::snprintf(buf, sizeof buf, type == u'x' ? "%llx" : "%llX", static_cast<unsigned long long>(n));
      text = Ascii(buf);
      // The precision is a minimum count of digits, with zeros placed after the sign: -5 with
      // precision 3 becomes "-005".
      if (precision > 0) {
        const bool neg = !text.empty() && text[0] == u'-';
        const size_t digits = text.size() - (neg ? 1 : 0);
        if (digits < static_cast<size_t>(precision))
          text.insert(neg ? 1 : 0, precision - digits, u'0');
      }
      break;
    }
    case u'f':
    case u'g':
    case u'e': {
      double d = 0;
      if (auto* p = std::get_if<double>(&v)) d = *p;
      else if (auto* n = std::get_if<int64_t>(&v)) d = static_cast<double>(*n);
      else { text = ToString(arg); break; }
      char spec[16];
      // Builds the printf specifier at run time: type f without a precision gives "%.2f". The
      // precision is at most 4096, so the text fits in 16 characters.
      std::snprintf(spec, sizeof spec, "%%.%d%c", precision < 0 ? 2 : precision, static_cast<char>(type));
      std::string buf(128, '\0');
      const int n = std::snprintf(buf.data(), buf.size(), spec, d);
      if (n >= static_cast<int>(buf.size())) {
        buf.resize(static_cast<size_t>(n) + 1);
        std::snprintf(buf.data(), buf.size(), spec, d);
      }
      buf.resize(n > 0 ? static_cast<size_t>(n) : 0);
      text = Ascii(buf);
      break;
    }
    case u'n': {
      double d = 0;
      if (auto* p = std::get_if<double>(&v)) d = *p;
      else if (auto* n = std::get_if<int64_t>(&v)) d = static_cast<double>(*n);
      else { text = ToString(arg); break; }
      text = GroupedNumber(d, precision < 0 ? 2 : std::min(precision, 18));
      break;
    }
    default:
      return false;
  }
  return true;
}

}  // namespace

std::u16string NormalizeStoredPlaceholders(std::u16string_view pattern) {
  std::u16string out;
  size_t i = 0;
  while (i < pattern.size()) {
    if (pattern[i] != u'%') {
      out.push_back(pattern[i++]);
      continue;
    }
    if (i + 1 < pattern.size() && pattern[i + 1] == u'%') {
      // The pair stays doubled, because Format reads the result afterwards and makes one "%" of
      // it. Taking both at once also keeps the second from starting a placeholder.
      out.append(u"%%");
      i += 2;
      continue;
    }
    size_t k = i + 1;
    while (k < pattern.size() && pattern[k] >= u'0' && pattern[k] <= u'9') ++k;
    // Not an index with a colon, as in "%s" or "%5d": only the "%" is copied, and the loop takes
    // the rest as ordinary characters.
    if (k == i + 1 || k >= pattern.size() || !IsIndexColon(pattern[k])) {
      out.push_back(pattern[i++]);
      continue;
    }
    const std::u16string_view index = pattern.substr(i + 1, k - i - 1);
    size_t t = k + 1;
    while (t < pattern.size() && pattern[t] == u' ') ++t;
    out.push_back(u'%');
    out.append(index);
    out.push_back(u':');
    if (t > k + 1 || pattern[k] != u':') {
      // "%0: s", "%1: d", "%1︰", "%1: ": the letter after the blanks, a
      // string when none. A full-width colon stands without a letter, so the
      // blanks after it belong to the text.
      if (t < pattern.size() && IsTypeLetter(pattern[t])) {
        out.push_back(pattern[t++]);
        i = t;
      } else {
        out.push_back(u's');
        // "%0: of" becomes "%0:sof", while the same with a full-width colon becomes "%0:s of".
        i = pattern[k] == u':' ? t : k + 1;
      }
    } else {
      i = k + 1;  // the plain "%1:s" form goes on unchanged
    }
  }
  return out;
}

std::u16string FormatStored(std::u16string_view pattern, std::initializer_list<FormatArg> args) {
  return Format(NormalizeStoredPlaceholders(pattern), args);
}

std::u16string Format(std::u16string_view pattern, std::initializer_list<FormatArg> args) {
  std::vector<const FormatArg*> list;
  for (const auto& a : args) list.push_back(&a);
  std::u16string out;
  size_t next = 0;
  size_t i = 0;
  while (i < pattern.size()) {
    const char16_t c = pattern[i];
    if (c != u'%') {
      out.push_back(c);
      ++i;
      continue;
    }
    if (i + 1 < pattern.size() && pattern[i + 1] == u'%') {
      out.push_back(u'%');
      i += 2;
      continue;
    }
    // %[index:][-][width][.precision]type; an index picks the argument, and
    // the specifiers after it go on from the next one.
    size_t j = i + 1;
    {
      size_t k = j;
      size_t index = 0;
      // (An index beyond the arguments stops growing, so it never wraps round.)
      for (; k < pattern.size() && pattern[k] >= u'0' && pattern[k] <= u'9'; ++k)
        if (index <= list.size()) index = index * 10 + (pattern[k] - u'0');
      // The index counts only with an existing argument and a character other than a blank after
      // the colon. Otherwise j stays at the digits, which are then read as a width, and the colon
      // fails as a type: with two arguments "%7:s" comes out unchanged.
      if (k > j && k < pattern.size() && pattern[k] == u':' && index < list.size() && k + 1 < pattern.size() &&
          pattern[k + 1] != u' ') {
        next = index;
        j = k + 1;
      }
    }
    bool left = false;
    if (j < pattern.size() && pattern[j] == u'-') left = true, ++j;
    const int width = ReadFieldWidth(pattern, j);
    int precision = -1;
    if (j < pattern.size() && pattern[j] == u'.') {
      ++j;
      precision = ReadFieldWidth(pattern, j);
    }
    // The pattern ended inside the specifier or the arguments ran out. What was read is copied, at
    // least the "%", so the loop always moves on.
    if (j >= pattern.size() || next >= list.size()) {
      out.append(pattern.substr(i, j - i));
      i = j;
      continue;
    }
    // Upper-case X stays apart because it asks for upper-case hex digits; other letters are
    // folded, so "%S" works as "%s".
    const char16_t type = pattern[j] == u'X' ? u'X' : Lower(pattern[j]);
    std::u16string text;
    if (!FormatOne(type, *list[next], precision, text)) {
      // An unknown type is copied with its specifier and next is not advanced, so the argument
      // remains for the following specifier.
      out.append(pattern.substr(i, j + 1 - i));
      i = j + 1;
      continue;
    }
    ++next;
    // Width only pads, on the left unless "-" was given; longer text is never cut. "%5d" of 42
    // gives three blanks and "42".
    if (text.size() < static_cast<size_t>(width)) {
      if (left) text.append(width - text.size(), u' ');
      else text.insert(0, width - text.size(), u' ');
    }
    out += text;
    i = j + 1;
  }
  return out;
}

}  // namespace vtq
