// String helpers that read the Unicode tables: base characters and display
// columns.
#include "text/string_tools.h"
#include "text/unicode.h"

namespace vtq {

namespace {

bool IsCombiningMark(char16_t c) {
  return UnicodeCategoryIn(c, UnicodeGroupMark);
}

// The units East Asian text shows two columns wide: four ranges taken from
// the block table and the full-width forms and signs.
struct WideRanges {
  TUnicodeBlockRange ranges[6];

  WideRanges() {
    const TUnicodeNameList& names = UnicodeBlockNames();
    auto block = [&names](const char16_t* name) { return UnicodeBlockRanges[UnicodeBlockIndex(name, names)]; };
    ranges[0] = block(u"Hangul Jamo");
    ranges[1] = {block(u"CJK Radicals Supplement").First, block(u"Hangul Syllables").Last};
    ranges[2] = block(u"CJK Compatibility Ideographs");
    ranges[3] = block(u"CJK Compatibility Forms");
    ranges[4] = {u'\uFF01', u'\uFF60'};  // full-width forms
    ranges[5] = {u'\uFFE0', u'\uFFE6'};  // full-width signs
  }

  bool Contains(char16_t c) const {
    for (const TUnicodeBlockRange& r : ranges)
      if (r.Contains(c)) return true;
    return false;
  }
};

const WideRanges& Wide() {
  static const WideRanges wide;
  return wide;
}

// Clips 1-based first..last to the string; false when nothing is left.
bool ClipRange(std::u16string_view s, int32_t& first, int32_t& last) {
  if (first < 1) first = 1;
  if (last > static_cast<int32_t>(s.size())) last = static_cast<int32_t>(s.size());
  return first <= last;
}

}  // namespace

int32_t CountBaseChars(std::u16string_view s) {
  return CountBaseCharsInRange(s, 1, static_cast<int32_t>(s.size()));
}

int32_t CountBaseCharsInRange(std::u16string_view s, int32_t first, int32_t last) {
  if (!ClipRange(s, first, last)) return 0;
  int32_t count = 0;
  for (int32_t i = first; i <= last; ++i)
    if (!IsCombiningMark(s[static_cast<size_t>(i) - 1])) ++count;
  return count;
}

int32_t DisplayWidthOfChar(char16_t c) {
  if (IsCombiningMark(c)) return 0;
  return Wide().Contains(c) ? 2 : 1;
}

int32_t DisplayWidthInRange(std::u16string_view s, int32_t first, int32_t last) {
  if (!ClipRange(s, first, last)) return 0;
  int32_t width = 0;
  for (int32_t i = first; i <= last; ++i) width += DisplayWidthOfChar(s[static_cast<size_t>(i) - 1]);
  return width;
}

}  // namespace vtq
