#include "text/line_breaks.h"

namespace vtq {

namespace {

// The common scan: from `position` up to `end` (1-based, inclusive), stopping
// at VT only when `stopAtVT`.
TKVEditorLineBreakStyle Scan(std::u16string_view s, int32_t& position, int32_t end, bool stopAtVT) {
  if (position < 1) position = 1;
  while (position <= end) {
    const TKVEditorLineBreakStyle kind = SingleBreakKind(s[static_cast<size_t>(position) - 1]);
    if (kind == lbCR) {
      if (position < end && s[static_cast<size_t>(position)] == u'\n') {
        ++position;
        return lbCRLF;
      }
      return lbCR;
    }
    if (kind != lbImplicit && (kind != lbVT || stopAtVT)) return kind;
    ++position;
  }
  return lbImplicit;
}

int32_t Length(std::u16string_view s) { return static_cast<int32_t>(s.size()); }

// SingleBreakKind(c) != lbImplicit, with one test for the common units (the
// breaks lie in 0A-0D, 0085 and 2028-2029).
inline bool IsBreakUnit(char16_t c) {
  return c <= u'\r' ? c >= u'\n' : c >= 0x85 && (c == 0x85 || c == 0x2028 || c == 0x2029);
}

// One pass over the string; each break is replaced by what `rewrite` gives for
// its kind, and the scan goes on after it, as a search that starts again
// right after each rewritten break would.
template <typename Rewrite>
std::u16string ConvertLineBreaks(std::u16string_view s, Rewrite rewrite) {
  std::u16string out;
  out.reserve(s.size() + s.size() / 8);
  size_t i = 0;
  while (i < s.size()) {
    // The run up to the next break goes over in one piece.
    size_t j = i;
    while (j < s.size() && !IsBreakUnit(s[j])) ++j;
    out.append(s.data() + i, j - i);
    if (j == s.size()) break;
    i = j;
    TKVEditorLineBreakStyle kind = SingleBreakKind(s[i]);
    size_t width = 1;
    if (kind == lbCR && i + 1 < s.size() && s[i + 1] == u'\n') {
      kind = lbCRLF;
      width = 2;
    }
    out.append(rewrite(kind, s.substr(i, width)));
    i += width;
  }
  return out;
}

}  // namespace

std::u16string_view LineBreakString(TKVEditorLineBreakStyle style) {
  return style < LineBreakStrings.size() ? LineBreakStrings[style] : std::u16string_view();
}

bool IsLineBreakChar(char16_t c) { return SingleBreakKind(c) != lbImplicit; }

bool ContainsLineBreak(std::u16string_view s) {
  for (char16_t c : s)
    if (IsLineBreakChar(c)) return true;
  return false;
}

void FindLineBreak(std::u16string_view s, int32_t& position, TKVEditorLineBreakStyle& style) {
  style = Scan(s, position, Length(s), true);
}

void SkipToLineBreak(std::u16string_view s, int32_t& position) { Scan(s, position, Length(s), false); }

void FindLineEndInRange(std::u16string_view s, int32_t& position, int32_t last, int32_t& breakLength) {
  if (last > Length(s)) last = Length(s);
  const TKVEditorLineBreakStyle kind = Scan(s, position, last, false);
  breakLength = kind == lbImplicit ? 0 : kind == lbCRLF ? 2 : 1;
}

std::u16string ConvertLineBreaksToCRLF(std::u16string_view s) {
  return ConvertLineBreaks(s, [](TKVEditorLineBreakStyle kind, std::u16string_view found) {
    return kind == lbFF ? found : std::u16string_view(u"\r\n");
  });
}

std::u16string ConvertLineBreaksToLF(std::u16string_view s) {
  return ConvertLineBreaks(s, [](TKVEditorLineBreakStyle kind, std::u16string_view found) {
    return kind == lbFF || kind == lbVT ? found : std::u16string_view(u"\n");
  });
}

std::u16string ConvertLineBreaksToCR(std::u16string_view s) {
  return ConvertLineBreaks(s, [](TKVEditorLineBreakStyle kind, std::u16string_view found) {
    return kind == lbFF || kind == lbVT ? found : std::u16string_view(u"\r");
  });
}

}  // namespace vtq
