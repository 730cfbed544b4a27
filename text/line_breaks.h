#pragma once
// Kinds of line break, their texts, scanning for them and rewriting them.
// Positions are 1-based; a scan that finds nothing leaves the position one
// past the end it was given.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vtq {

enum TKVEditorLineBreakStyle : uint8_t {
  lbImplicit = 0,  // no line break, or none found
  lbCRLF = 1,
  lbLF = 2,
  lbCR = 3,
  lbFF = 4,
  lbVT = 5,
  lbNL = 6,  // U+0085
  lbLS = 7,  // U+2028
  lbPS = 8,  // U+2029
};

// The text of each kind, indexed by TKVEditorLineBreakStyle.
inline constexpr std::array<std::u16string_view, 9> LineBreakStrings = {
    u"", u"\r\n", u"\n", u"\r", u"\f", u"\v", u"\u0085", u"\u2028", u"\u2029"};

// The text of a kind; the empty text for a value outside the enumeration.
std::u16string_view LineBreakString(TKVEditorLineBreakStyle style);

// True for LF, VT, FF, CR, U+0085, U+2028 and U+2029.
bool IsLineBreakChar(char16_t c);
// Kind of the one-unit break `c`, or lbImplicit when it is none. CR reports
// lbCR; the caller looks for the LF of a CR LF.
inline TKVEditorLineBreakStyle SingleBreakKind(char16_t c) {
  switch (c) {
    case u'\n': return lbLF;
    case u'\v': return lbVT;
    case u'\f': return lbFF;
    case u'\r': return lbCR;
    case u'\u0085': return lbNL;
    case u'\u2028': return lbLS;
    case u'\u2029': return lbPS;
    default: return lbImplicit;
  }
}
bool ContainsLineBreak(std::u16string_view s);

// Moves `position` to the next line break at or after it and reports its kind.
// A CR directly followed by LF is one break (lbCRLF) and leaves the position on
// the LF. Without a break the kind is lbImplicit and the position is one past
// the end (or unchanged when it started past the end). A position below 1 is
// read as 1.
void FindLineBreak(std::u16string_view s, int32_t& position, TKVEditorLineBreakStyle& style);

// The same scan without a kind; it does not stop at VT.
void SkipToLineBreak(std::u16string_view s, int32_t& position);

// The scan of SkipToLineBreak, bounded by `last` (1-based, inclusive) instead
// of the length; `breakLength` is 0 (none), 1 (a one-unit break) or 2 (CR LF).
// A `last` beyond the string is read as its length.
void FindLineEndInRange(std::u16string_view s, int32_t& position, int32_t last, int32_t& breakLength);

// Rewrite every line break. Form feeds are never rewritten; a vertical tab
// becomes CR LF only in the conversion to CR LF.
std::u16string ConvertLineBreaksToCRLF(std::u16string_view s);
std::u16string ConvertLineBreaksToLF(std::u16string_view s);
std::u16string ConvertLineBreaksToCR(std::u16string_view s);

}  // namespace vtq
