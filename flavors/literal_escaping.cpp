// Escaping literal text for a regex or a replacement flavor.
#include "flavors/literal_escaping.h"

#include "flavors/flavor_aspects.h"
#include "flavors/flavor_capabilities.h"
#include "flavors/flavor_lookups.h"
#include "flavors/replace_parser_flavored.h"
#include "pattern/pattern_char.h"
#include "pattern/pattern_token.h"

namespace vtq {

namespace {

bool IsHexDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}
bool IsOctalDigit(char16_t c) { return c >= u'0' && c <= u'7'; }

uint32_t HexValue(const std::u16string& text, size_t from, size_t count) {
  uint32_t v = 0;
  for (size_t i = from; i < from + count; ++i) {
    const char16_t c = text[i];
    v = v * 16 + (c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10);
  }
  return v;
}

// The characters of a $name reference: letters, digits, letter numbers, connector punctuation.
constexpr TUnicodeCategorySet kNameCategories = 2847;

bool IsWhitespaceValue(uint32_t v) { return v == 9 || v == 10 || v == 13 || v == 32; }

std::u16string Hex(uint32_t v, int digits) {
  static const char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string s(size_t(digits), u'0');
  for (int i = digits - 1; i >= 0; --i, v >>= 4) s[size_t(i)] = kDigits[v & 15];
  return s;
}

// The flavor's hexadecimal escape of a character; empty when it has none.
std::u16string RegexHexEscape(TRegexFlavor flavor, char16_t c) {
  if (c <= 0xFF && RegexFlavorHas(flavor, faHexTwoDigits)) return u"\\x" + Hex(c, 2);
  if (RegexFlavorHas(flavor, faUnicodeFourDigits)) return u"\\u" + Hex(c, 4);
  if (RegexFlavorHas(flavor, faHexBraced)) return u"\\x{" + Hex(c, 4) + u"}";
  if (RegexFlavorHas(flavor, faHexFourDigits)) return u"\\x" + Hex(c, 4);
  if (RegexFlavorHas(flavor, faUnicodeBraced)) return u"\\u{" + Hex(c, 4) + u"}";
  return std::u16string();
}

// Characters that the grammar reads as whitespace or a line break under
// free-spacing but that the metacharacter set leaves out.
bool IsFreeSpacingBlank(char16_t c) { return c > 0xFF ? CharSetSpaceUnicode()->Contains(c) : (c == 0x0B || c == 0x0C || c == 0x85 || c == 0xA0); }

// Whether a backslash before the 0-based position Pos starts syntax in the
// replacement flavor.
template <class HasFn, class XFn>
bool BackslashStartsSyntax(const std::u16string& s, int32_t pos, bool last, HasFn has, XFn x) {
  if (has(8) || has(9) || (last && (has(10) || has(11)))) return true;
  if (last) return false;
  const char16_t n = s[size_t(pos)];
  const char16_t n2 = size_t(pos) + 1 < s.size() ? s[size_t(pos) + 1] : 0;
  const bool hexAfter = IsHexDigit(n2);
  return (n == u'&' && (has(19) || has(20))) || (n == u'0' && (has(23) || has(84))) ||
         (n >= u'1' && n <= u'9' && has(25)) || (n >= u'1' && n <= u'7' && has(103)) ||
         (n >= u'1' && n <= u'7' && IsOctalDigit(n2) && has(102)) ||
         (std::u16string_view(u"FILUfilu").find(n) != std::u16string_view::npos && n2 >= u'0' && n2 <= u'9' &&
          has(33)) ||
         (n == u'g' && has(40)) || (n == u'+' && (has(48) || has(49))) || (n == u'`' && has(55)) ||
         (n == u'\'' && has(57)) || (n == u'_' && has(59)) || (n == u'\\' && has(16)) || (n == u'$' && has(17)) ||
         (n == u'n' && has(x(65, 105))) || (n == u'r' && has(x(66, 106))) || (n == u't' && has(x(67, 107))) ||
         (n == u'a' && has(61)) || (n == u'b' && has(62)) || (n == u'e' && has(63)) || (n == u'f' && has(64)) ||
         (n == u'v' && has(68)) || (IsHexEscape2At(s, pos, false) && has(x(70, 109))) ||
         (IsBracedHexEscapeAt(s, u'x', pos, false) && has(x(74, 113))) ||
         (IsUnicodeEscape4At(s, pos, false) && has(x(78, 114))) ||
         (IsBracedHexEscapeAt(s, u'u', pos, false) && has(x(81, 117))) || (IsOctalBraceEscapeAt(s, pos) && has(88)) ||
         // The other forms of the flavored parser: every hexadecimal,
         // Unicode, octal and case escape the flavor reads.
         (n == u'x' && (has(85) || (hexAfter && (has(x(69, 108)) || has(x(71, 110)) || has(x(72, 111)) ||
                                                  has(x(73, 112)))) ||
                        (n2 == u'{' && (has(x(74, 113)) || has(75) || has(76) || has(77))))) ||
         (n == u'u' && hexAfter && (has(x(79, 115)) || has(x(80, 116)))) ||
         (n == u'U' && hexAfter && (has(x(82, 118)) || has(x(83, 119)))) ||
         (n == u'o' && n2 == u'{' && (has(86) || has(87) || has(88) || has(89))) ||
         (IsOctalDigit(n) && (has(84) || (has(92) || has(93) || has(94) || has(95) || has(96)) ||
                              has(97) || has(98) || has(99) || has(100) || has(101))) ||
         (std::u16string_view(u"ELQUlu").find(n) != std::u16string_view::npos && (has(120) || has(121)));
}

}  // namespace

std::u16string EscapeRegexLiteral(const std::u16string& Text, TRegexFlavor Flavor, bool FreeSpacing,
                                  bool StringSyntax) {
  const TFlavorCharSet meta = RegexFlavorMetaChars(Flavor, FreeSpacing);
  std::u16string result;
  result.reserve(Text.size() * 2);
  // Built front to back: each character's escape depends on that character only.
  for (char16_t c : Text) {
    if (c <= 0xFF && meta.Contains(uint8_t(c))) {
      result += u'\\';
      const TRegexAspect tab = StringSyntax ? faStringTabEscape : faTabEscape;
      const TRegexAspect lf = StringSyntax ? faStringLineFeedEscape : faLineFeedEscape;
      const TRegexAspect cr = StringSyntax ? faStringCarriageReturnEscape : faCarriageReturnEscape;
      if (c == u'\t' && RegexFlavorHas(Flavor, tab))
        result += u't';
      else if (c == u'\n' && RegexFlavorHas(Flavor, lf))
        result += u'n';
      else if (c == u'\r' && RegexFlavorHas(Flavor, cr))
        result += u'r';
      else
        result += c;
    } else if (c == u']' && !RegexFlavorHas(Flavor, faLiteralClassClose)) {
      result += u"[]]";
    } else if (c == 0 && RegexFlavorHas(Flavor, faNulEscape)) {
      result += u"\\0";
    } else if (FreeSpacing && IsFreeSpacingBlank(c)) {
      // Free-spacing would drop it: escaped, it stays a literal.
      const std::u16string hex = RegexHexEscape(Flavor, c);
      if (RegexFlavorHas(Flavor, faEscapedLiteral))
        result += std::u16string{u'\\', c};
      else if (!hex.empty())
        result += hex;
      else
        result += c;
    } else {
      result += c;
    }
  }
  return result;
}

std::u16string EscapeReplaceLiteral(const std::u16string& Text, TRegexReplaceFlavor Flavor, bool StringSyntax,
                                    char16_t& Unescapable, int32_t FromIndex, int32_t ToIndex) {
  Unescapable = 0;
  auto has = [Flavor](int index) { return ReplaceFlavorHas(Flavor, index); };
  auto x = [StringSyntax](int plain, int string) { return StringSyntax ? string : plain; };
  bool anyDollar = false, anyBackslash = false;
  for (int i = 0; i < 128; ++i) {
    if (!has(i)) continue;
    anyDollar = anyDollar || ReplaceDollarSyntax.Contains(uint8_t(i));
    anyBackslash = anyBackslash || ReplaceBackslashSyntax.Contains(uint8_t(i));
  }
  std::u16string s = Text;
  int64_t i = std::max<int32_t>(FromIndex, 1) - 1;
  int64_t end = ToIndex < 0 ? int64_t(s.size()) : std::min<int64_t>(ToIndex, int64_t(s.size()));
  for (; i < end && i < int64_t(s.size()); ++i) {
    const char16_t c = s[size_t(i)];
    const bool last = i + 1 == int64_t(s.size());
    const char16_t n = last ? 0 : s[size_t(i) + 1];
    const int32_t pos = int32_t(i) + 1;  // the letter after the character
    auto insertBefore = [&](const std::u16string& what) {
      s.insert(size_t(i), what);
      i += int64_t(what.size());
      end += int64_t(what.size());
    };
    if (c == u'$' && anyDollar) {
      const bool syntax = has(12) || has(13) || (last && (has(14) || has(15))) || (n == u'&' && has(21)) ||
                          (n == u'0' && has(24)) || (n >= u'1' && n <= u'9' && has(26)) ||
                          (n == u'{' && (has(42) || has(43))) || (n == u'+' && (has(50) || has(51))) ||
                          (n == u'`' && has(56)) || (n == u'\'' && has(58)) || (n == u'_' && has(60)) ||
                          (n == u'$' && has(18)) || (n == u'+' && (has(45) || has(46) || has(47))) ||
                          // $name, which the Part's list leaves out.
                          (has(41) && n != 0 && (CategoryIn(n, kNameCategories)));
      if (!syntax) continue;
      if (has(18))
        insertBefore(u"$");
      else if (has(17))
        insertBefore(u"\\");
      else
        Unescapable = c;
    } else if (c == u'\\' && anyBackslash) {
      if (!BackslashStartsSyntax(s, pos, last, has, x)) continue;
      if (!has(16) && StringSyntax && has(109)) {
        s.insert(size_t(i) + 1, u"x5C");
        i += 3;
        end += 3;
      } else if (has(16)) {
        insertBefore(u"\\");
      } else {
        Unescapable = c;
      }
    } else if (c == u'&' && has(22)) {
      if (has(19))
        insertBefore(u"\\");
      else
        Unescapable = c;
    } else if (c == u'{' && i >= 2 && (has(45) || has(46) || has(47)) && s[size_t(i) - 2] == u'$' &&
               s[size_t(i) - 1] == u'+') {
      if (has(17))
        insertBefore(u"\\");
      else
        Unescapable = c;
    }
  }
  return s;
}

// ---- escape tests ----

bool IsHexEscape2At(const std::u16string& Text, int32_t Position, bool SkipWhitespace) {
  if (Position < 0 || size_t(Position) + 2 >= Text.size() + 0 || Text[size_t(Position)] != u'x') return false;
  if (!IsHexDigit(Text[size_t(Position) + 1]) || !IsHexDigit(Text[size_t(Position) + 2])) return false;
  return !(SkipWhitespace && IsWhitespaceValue(HexValue(Text, size_t(Position) + 1, 2)));
}

bool IsUnicodeEscape4At(const std::u16string& Text, int32_t Position, bool SkipWhitespace) {
  if (Position < 0 || size_t(Position) + 4 >= Text.size() || Text[size_t(Position)] != u'u') return false;
  for (size_t k = 1; k <= 4; ++k)
    if (!IsHexDigit(Text[size_t(Position) + k])) return false;
  return !(SkipWhitespace && IsWhitespaceValue(HexValue(Text, size_t(Position) + 1, 4)));
}

bool IsUnicodeEscape8At(const std::u16string& Text, int32_t Position, bool SkipWhitespace) {
  if (Position < 0 || size_t(Position) + 1 >= Text.size() || Text[size_t(Position)] != u'U') return false;
  size_t count = 0;
  while (count < 8 && size_t(Position) + 1 + count < Text.size() && IsHexDigit(Text[size_t(Position) + 1 + count]))
    ++count;
  if (count == 0) return false;
  return !(SkipWhitespace && IsWhitespaceValue(HexValue(Text, size_t(Position) + 1, count)));
}

bool IsBracedHexEscapeAt(const std::u16string& Text, char16_t Letter, int32_t Position, bool SkipWhitespace) {
  if (Position < 0 || size_t(Position) + 3 >= Text.size()) return false;
  const size_t p = size_t(Position);
  if (Text[p] != Letter || Text[p + 1] != u'{') return false;
  size_t count = 0;
  while (count < 4 && p + 2 + count < Text.size() && IsHexDigit(Text[p + 2 + count])) ++count;
  // The longest run of at most four digits that a "}" follows.
  for (; count >= 1; --count)
    if (p + 2 + count < Text.size() && Text[p + 2 + count] == u'}') break;
  if (count == 0) return false;
  return !(SkipWhitespace && IsWhitespaceValue(HexValue(Text, p + 2, count)));
}

bool IsOctalBraceEscapeAt(const std::u16string& Text, int32_t Position) {
  if (Position < 0 || size_t(Position) + 3 >= Text.size()) return false;
  size_t p = size_t(Position);
  if (Text[p] != u'o' || Text[p + 1] != u'{') return false;
  p += 2;
  const size_t first = p;
  while (p < Text.size() && IsOctalDigit(Text[p])) ++p;
  return p > first && p < Text.size() && Text[p] == u'}';
}

}  // namespace vtq
