/*
 * Tests, rewrites and searches UTF-16 and byte strings, keeping no state between calls. The
 * rewriting functions return new strings and leave the caller's view untouched. Full-width
 * conversion looks units up in a constant table, and the searches turn the library's 0-based
 * results into 1-based positions.
 */
#include "text/string_tools.h"

#include <algorithm>
#include <iterator>

namespace vtq {

namespace {

struct FullWidthPair {
  char16_t from;
  char16_t to;
};

// Rows must ascend by `from`: CharToFullWidth finds its row by binary search and could miss one
// that is out of order.
constexpr FullWidthPair kFullWidth[] = {
#include "text/full_width_table.inc"
};

bool IsAsciiAlnum(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

}  // namespace

bool IsAsciiText(std::u16string_view s) {
  return std::all_of(s.begin(), s.end(), [](char16_t c) { return c <= 0x7E; });
}

bool IsAsciiByteString(std::string_view s) {
  // Where char is signed, byte 0xE9 would be negative without the cast and pass the test.
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<uint8_t>(c) <= 0x7E; });
}

char16_t CharToFullWidth(char16_t c) {
  const auto* end = std::end(kFullWidth);
  const auto* it = std::lower_bound(std::begin(kFullWidth), end, c,
                                    [](const FullWidthPair& p, char16_t v) { return p.from < v; });
  // The search stops at the first row not below c, which may be the end or the row of a larger
  // unit.
  return it != end && it->from == c ? it->to : c;
}

std::u16string StringToFullWidth(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out) c = CharToFullWidth(c);
  return out;
}

std::u16string SpacesToNonBreaking(std::u16string_view s) {
  std::u16string out(s);
  std::replace(out.begin(), out.end(), u' ', u'\u00A0');
  return out;
}

std::u16string StripNonAlphanumeric(std::u16string_view s) {
  std::u16string out;
  std::copy_if(s.begin(), s.end(), std::back_inserter(out), IsAsciiAlnum);
  return out;
}

std::u16string StripAccelerators(std::u16string_view caption) {
  std::u16string s(caption);
  // i is 0-based here. After a deletion the units that move into the
  // examined places are not looked at again: "(&A)&B" gives "&B".
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != u'&') continue;
    // In "Save (&S)" i is 6 and the four units from 5 go. In "&&" the first mark is erased and the
    // loop steps past the second, which stays.
    if (i > 0 && i + 2 < s.size() && s[i - 1] == u'(' && s[i + 2] == u')')
      s.erase(i - 1, 4);
    else
      s.erase(i, 1);
  }
  return s;
}

std::string ByteStringFromString(std::u16string_view s) {
  std::string out(s.size(), '\0');
  for (size_t i = 0; i < s.size(); ++i) out[i] = static_cast<char>(s[i] & 0xFF);
  return out;
}

int32_t CharPos(char16_t c, std::u16string_view s) {
  const size_t i = s.find(c);
  return i == std::u16string_view::npos ? 0 : static_cast<int32_t>(i + 1);
}

int32_t ByteCharPos(char c, std::string_view s) {
  const size_t i = s.find(c);
  return i == std::string_view::npos ? 0 : static_cast<int32_t>(i + 1);
}

int32_t ByteStringPosEx(std::string_view pattern, std::string_view text, int32_t start) {
  if (start < 1) return 0;
  // Signed, so that a pattern longer than the text cannot wrap: sizes 5 and 3 give -1, and every
  // start is refused.
  const int64_t last_start = static_cast<int64_t>(text.size()) - static_cast<int64_t>(pattern.size()) + 1;
  if (start > last_start) return 0;
  const size_t i = text.find(pattern, static_cast<size_t>(start) - 1);
  return i == std::string_view::npos ? 0 : static_cast<int32_t>(i + 1);
}

}  // namespace vtq
