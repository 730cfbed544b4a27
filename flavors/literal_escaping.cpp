// Escaping literal text for a regex or a replacement flavor.
#include "flavors/literal_escaping.h"

#include "flavors/flavor_capability_names.h"
#include "flavors/flavor_capabilities.h"
#include "flavors/flavor_lookups.h"
#include "flavors/replace_parser_flavored.h"
#include "pattern/pattern_char.h"
#include "pattern/pattern_token.h"

namespace vtq {

namespace {

// Covers ASCII digits only. It answers false for 0, the value that callers here use for "no next
// character", so the end of the text never counts as a digit.
bool IsHexDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}
bool IsOctalDigit(char16_t c) { return c >= u'0' && c <= u'7'; }

// Callers must have tested every character with IsHexDigit and must pass at most eight, the number
// that fits in 32 bits. OR-ing 0x20 folds upper case onto lower case, so "1F" gives 1, then 1 * 16
// + 15 = 31.
uint32_t HexValue(const std::u16string& text, size_t from, size_t count) {
  uint32_t v = 0;
  for (size_t i = from; i < from + count; ++i) {
    const char16_t c = text[i];
    v = v * 16 + (c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10);
  }
  return v;
}

// The characters of a $name reference: letters, digits, letter numbers, connector punctuation.
constexpr TUnicodeCategorySet kNameCategories = UnicodeWordCategories;

// White space that the free-spacing mode of some engine skips.
bool IsWhitespaceValue(uint32_t v) {
  // Tested against the value an escape stands for, not against a character in the text: the escape
  // tests below use it when their SkipWhitespace is set.
  return (v >= 9 && v <= 13) || v == 32 || v == 0x85 || v == 0x200E || v == 0x200F || v == 0x2028 || v == 0x2029;
}

// Fills the string from the right, four bits per digit, so short values keep leading zeros and
// bits beyond the requested digits are dropped: Hex(0xA0, 4) is "00A0".
std::u16string Hex(uint32_t v, int digits) {
  static const char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string s(size_t(digits), u'0');
  for (int i = digits - 1; i >= 0; --i, v >>= 4) s[size_t(i)] = kDigits[v & 15];
  return s;
}

// The flavor's hexadecimal escape of a character; empty when it has none.
std::u16string RegexHexEscape(TRegexFlavor flavor, char16_t c) {
  // The order sets the preference: the two-digit form comes first but can hold only values up to
  // 0xFF. U+00A0 can thus become \xA0, while U+2028 falls through to a form with four digits,
  // which is enough for any char16_t.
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
// replacement flavor. Has tests one aspect; X picks the plain or the string
// syntax form of an escape.
template <class HasFn, class XFn>
bool BackslashStartsSyntax(const std::u16string& s, int32_t pos, bool last, HasFn has, XFn x) {
  // True as soon as the flavor has one aspect of the list. It lets each test below name all the
  // aspects that give the same spelling a meaning.
  auto any = [&has](std::initializer_list<TRegexAspect> aspects) {
    for (TRegexAspect a : aspects)
      if (has(a)) return true;
    return false;
  };
  // With either of the unknown-backslash aspects every backslash counts as syntax, whatever
  // follows it. The two trailing aspects matter only when the backslash ends the text.
  if (any({faReplaceUnknownBackslashError, faReplaceUnknownBackslashHelpful}) ||
      (last && any({faReplaceTrailingBackslashError, faReplaceTrailingBackslashToken})))
    return true;
  // Must come before the read of s[pos]: for a final backslash, pos equals the length of the text
  // and there is no next character to look at.
  if (last) return false;
  const char16_t n = s[size_t(pos)];
  // 0 stands for a missing second character. It fails every digit and brace test below, so a form
  // that needs two characters is not matched at the end of the text.
  const char16_t n2 = size_t(pos) + 1 < s.size() ? s[size_t(pos) + 1] : 0;
  const bool hexAfter = IsHexDigit(n2);
  const bool caseLetter = std::u16string_view(u"FILUfilu").find(n) != std::u16string_view::npos;
  // Each line pairs a spelling with the aspects that give it meaning; both must hold. For "\12"
  // the octal test needs faReplaceOctalFrom8 and an octal second digit, while the group test needs
  // faReplaceBackslashGroup and looks at the 1 alone. Many tests see only one or two characters,
  // so "\g" counts even without a name after it, which errs towards escaping. The escape tests get
  // false for SkipWhitespace because an escaped blank is still syntax in a replacement.
  return (n == u'&' && any({faReplaceEscapedAmpersand, faReplaceWholeMatchBackslashAmpersand})) ||
         (n == u'0' && any({faReplaceWholeMatchBackslashZero, faReplaceOctalZero})) ||
         (n >= u'1' && n <= u'9' && has(faReplaceBackslashGroup)) ||
         (n >= u'1' && n <= u'7' && has(faReplaceOctalBelow8)) ||
         (n >= u'1' && n <= u'7' && IsOctalDigit(n2) && has(faReplaceOctalFrom8)) ||
         (caseLetter && n2 >= u'0' && n2 <= u'9' && has(faReplaceCaseGroup)) ||
         (n == u'g' && has(faReplaceAngleName)) ||
         (n == u'+' && any({faReplaceLastGroupBackslash, faReplaceHighestGroupBackslash})) ||
         (n == u'`' && has(faReplaceBackslashTextBefore)) || (n == u'\'' && has(faReplaceBackslashTextAfter)) ||
         (n == u'_' && has(faReplaceBackslashSubject)) || (n == u'\\' && has(faReplaceEscapedBackslash)) ||
         (n == u'$' && has(faReplaceEscapedDollar)) ||
         (n == u'n' && has(x(faReplaceLineFeedEscape, faReplaceStringLineFeedEscape))) ||
         (n == u'r' && has(x(faReplaceCarriageReturnEscape, faReplaceStringCarriageReturnEscape))) ||
         (n == u't' && has(x(faReplaceTabEscape, faReplaceStringTabEscape))) ||
         (n == u'a' && has(faReplaceBellEscape)) || (n == u'b' && has(faReplaceBackspaceEscape)) ||
         (n == u'e' && has(faReplaceEscapeCharEscape)) || (n == u'f' && has(faReplaceFormFeedEscape)) ||
         (n == u'v' && has(faReplaceVerticalTabEscape)) ||
         (IsHexEscape2At(s, pos, false) && has(x(faReplaceHexTwoDigits, faReplaceStringHexTwoDigits))) ||
         (IsBracedHexEscapeAt(s, u'x', pos, false) && has(x(faReplaceHexBraced, faReplaceStringHexBraced))) ||
         (IsUnicodeEscape4At(s, pos, false) && has(x(faReplaceUnicodeAscii, faReplaceStringUnicodeAscii))) ||
         (IsBracedHexEscapeAt(s, u'u', pos, false) && has(x(faReplaceUnicodeBraced, faReplaceStringUnicodeBraced))) ||
         (IsOctalBraceEscapeAt(s, pos) && has(faReplaceOctalBraced)) ||
         // The other forms of the flavored parser: every hexadecimal,
         // Unicode, octal and case escape the flavor reads.
         (n == u'x' &&
          (has(faReplaceBareHex) ||
           (hexAfter && any({x(faReplaceHexOneDigit, faReplaceStringHexOneDigit),
                             x(faReplaceHexFourDigits, faReplaceStringHexFourDigits),
                             x(faReplaceHexLongRun, faReplaceStringHexLongRun),
                             x(faReplaceHexLongRunCut, faReplaceStringHexLongRunCut)})) ||
           (n2 == u'{' && any({x(faReplaceHexBraced, faReplaceStringHexBraced), faReplaceHexEmptyBracesError,
                               faReplaceHexEmptyBraces, faReplaceHexTooLarge})))) ||
         (n == u'u' && hexAfter &&
          any({x(faReplaceUnicodeLatin1, faReplaceStringUnicodeLatin1),
               x(faReplaceUnicodeFourDigits, faReplaceStringUnicodeFourDigits)})) ||
         (n == u'U' && hexAfter &&
          any({x(faReplaceUnicodeEightDigits, faReplaceStringUnicodeEightDigits),
               x(faReplaceUnicodeLeadingZeros, faReplaceStringUnicodeLeadingZeros)})) ||
         (n == u'o' && n2 == u'{' &&
          any({faReplaceOctalEmptyBraces, faReplaceOctalBracesTooLarge, faReplaceOctalBraced,
               faReplaceOctalEmptyBracesError})) ||
         (IsOctalDigit(n) &&
          any({faReplaceOctalZero, faReplaceOctalZeroHigh, faReplaceOctalZeroHighOther, faReplaceOctalZeroFourDigits,
               faReplaceOctalZeroThreeDigits, faReplaceOctalZeroTwoDigits, faReplaceOctalFrom256,
               faReplaceOctalFrom256Error, faReplaceOctalFrom128, faReplaceOctalFrom128Error, faReplaceOctalFrom64})) ||
         (std::u16string_view(u"ELQUlu").find(n) != std::u16string_view::npos &&
          any({faReplaceCaseConversion, faReplaceCaseConversionR}));
}

}  // namespace

// Works on single UTF-16 units and never fails: a character for which the flavor offers no escape
// is copied as it is, and the caller gets no signal. StringSyntax only selects which aspects are
// asked for tab, line feed and carriage return.
std::u16string EscapeRegexLiteral(const std::u16string& Text, TRegexFlavor Flavor, bool FreeSpacing,
                                  bool StringSyntax) {
  // The set depends on FreeSpacing, so text escaped for one mode should not be reused in the
  // other.
  const TFlavorCharSet meta = RegexFlavorMetaChars(Flavor, FreeSpacing);
  std::u16string result;
  // Room for a backslash before every character; longer escapes such as "[]]" or a hexadecimal one
  // may still make the string grow.
  result.reserve(Text.size() * 2);
  // Built front to back: each character's escape depends on that character only.
  for (char16_t c : Text) {
    // The range test must precede the cast: without it U+012A would be cut to 0x2A and be taken
    // for an asterisk.
    if (c <= 0xFF && meta.Contains(uint8_t(c))) {
      result += u'\\';
      const TRegexAspect tab = StringSyntax ? faStringTabEscape : faTabEscape;
      const TRegexAspect lf = StringSyntax ? faStringLineFeedEscape : faLineFeedEscape;
      const TRegexAspect cr = StringSyntax ? faStringCarriageReturnEscape : faCarriageReturnEscape;
      // A control character in the set becomes a letter escape where the flavor has one. Otherwise
      // the backslash already written is followed by the raw character.
      if (c == u'\t' && RegexFlavorHas(Flavor, tab))
        result += u't';
      else if (c == u'\n' && RegexFlavorHas(Flavor, lf))
        result += u'n';
      else if (c == u'\r' && RegexFlavorHas(Flavor, cr))
        result += u'r';
      else
        result += c;
    } else if (c == u']' && !RegexFlavorHas(Flavor, faLiteralClassClose)) {
      // A class holding only the bracket, since a "]" placed first in a class is a member and does
      // not close it. Reached only when the bracket is not in the metacharacter set.
      result += u"[]]";
    } else if (c == 0 && RegexFlavorHas(Flavor, faNulEscape)) {
      result += u"\\0";
    } else if (FreeSpacing && (IsFreeSpacingBlank(c) || RegexFlavorFreeSpacingSkips(Flavor, c))) {
      // Free-spacing would drop it (the grammar or the engine): escaped, it
      // stays a literal.
      const std::u16string hex = RegexHexEscape(Flavor, c);
      // A backslash before the blank itself is preferred, the hexadecimal form is second. With
      // neither, the blank goes in raw.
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

// FromIndex and ToIndex are 1-based and inclusive, and a negative ToIndex means the end of the
// text. The whole text is returned, with escapes added only inside the range. Unescapable is 0
// when everything could be escaped; otherwise it holds the last character that could not, which
// stays in the result unchanged, so callers must check it before using the result.
std::u16string EscapeReplaceLiteral(const std::u16string& Text, TRegexReplaceFlavor Flavor, bool StringSyntax,
                                    char16_t& Unescapable, int32_t FromIndex, int32_t ToIndex) {
  Unescapable = 0;
  auto has = [Flavor](TRegexAspect aspect) { return ReplaceFlavorHas(Flavor, aspect); };
  auto x = [StringSyntax](TRegexAspect plain, TRegexAspect string) { return StringSyntax ? string : plain; };
  // One pass over the flavor's aspects finds out whether "$" or a backslash has any meaning at
  // all. If not, the loop below leaves that character alone without looking at its neighbours.
  bool anyDollar = false, anyBackslash = false;
  for (int i = 0; i < 128; ++i) {
    if (!ReplaceFlavorHas(Flavor, i)) continue;
    anyDollar = anyDollar || ReplaceDollarSyntax.Contains(uint8_t(i));
    anyBackslash = anyBackslash || ReplaceBackslashSyntax.Contains(uint8_t(i));
  }
  // "$+{1}" and "$+{name}".
  const bool plusBrace = has(faReplacePlusBraceGroup) || has(faReplacePlusBraceGroupSecond) || has(faReplacePlusBraceName);
  std::u16string s = Text;
  // Turns the range into 0-based, half-open form: FromIndex 3 and ToIndex 5 give i = 2 and end =
  // 5, thus positions 2 to 4. A FromIndex below 1 starts at the first character, and a ToIndex
  // past the end is cut to the length.
  int64_t i = std::max<int32_t>(FromIndex, 1) - 1;
  int64_t end = ToIndex < 0 ? int64_t(s.size()) : std::min<int64_t>(ToIndex, int64_t(s.size()));
  for (; i < end && i < int64_t(s.size()); ++i) {
    const char16_t c = s[size_t(i)];
    // Measured against the whole text, not the range: a "$" at the end of the range can still form
    // a reference with the character behind it.
    const bool last = i + 1 == int64_t(s.size());
    const char16_t n = last ? 0 : s[size_t(i) + 1];
    const int32_t pos = int32_t(i) + 1;  // the letter after the character
    // Moves i along with the character, so the loop continues after it and does not escape it
    // again, and moves end so that the range still covers the same source characters. In "a$1"
    // with i = 1, inserting "$" gives "a$$1" with i = 2, and the next character read is the 1.
    auto insertBefore = [&](const std::u16string& what) {
      s.insert(size_t(i), what);
      i += int64_t(what.size());
      end += int64_t(what.size());
    };
    if (c == u'$' && anyDollar) {
      // A "$" is escaped only if it means something together with what follows. With
      // faReplaceDollarGroup "$5" needs it, while "$ " usually stays as it is. The name test uses
      // Unicode categories, so a non-ASCII letter after the "$" counts too.
      const bool syntax =
          has(faReplaceUnknownDollarError) || has(faReplaceUnknownDollarHelpful) ||
          (last && (has(faReplaceTrailingDollarError) || has(faReplaceTrailingDollarToken))) ||
          (n == u'&' && has(faReplaceWholeMatchDollarAmpersand)) || (n == u'0' && has(faReplaceWholeMatchDollarZero)) ||
          (n >= u'1' && n <= u'9' && has(faReplaceDollarGroup)) ||
          (n == u'{' && (has(faReplaceBracedDollarGroup) || has(faReplaceBracedDollarName))) ||
          (n == u'+' && (has(faReplaceLastGroupDollar) || has(faReplaceHighestGroupDollar))) ||
          (n == u'`' && has(faReplaceDollarTextBefore)) || (n == u'\'' && has(faReplaceDollarTextAfter)) ||
          (n == u'_' && has(faReplaceDollarSubject)) || (n == u'$' && has(faReplaceDoubleDollar)) ||
          (n == u'+' && plusBrace) ||
          // $name, or $1 read as a name.
          (has(faReplaceDollarName) && n != 0 && (UnicodeCategoryIn(n, kNameCategories)));
      if (!syntax) continue;
      // Doubling is preferred to a backslash when the flavor has both.
      if (has(faReplaceDoubleDollar))
        insertBefore(u"$");
      else if (has(faReplaceEscapedDollar))
        insertBefore(u"\\");
      else
        Unescapable = c;
    } else if (c == u'\\' && anyBackslash) {
      if (!BackslashStartsSyntax(s, pos, last, has, x)) continue;
      // Without an escaped backslash, string syntax can still spell it as a hexadecimal escape.
      // The three characters go in after the existing backslash, so "\n" becomes "\x5Cn", and i
      // moves to the C to keep the new escape from being scanned.
      if (!has(faReplaceEscapedBackslash) && StringSyntax && has(faReplaceStringHexTwoDigits)) {
        s.insert(size_t(i) + 1, u"x5C");
        i += 3;
        end += 3;
      } else if (has(faReplaceEscapedBackslash)) {
        insertBefore(u"\\");
      } else {
        Unescapable = c;
      }
    } else if (c == u'&' && has(faReplaceBareAmpersand)) {
      // A bare "&" has its meaning whatever follows, so no neighbour is tested, and only a
      // backslash can take that meaning away.
      if (has(faReplaceEscapedAmpersand))
        insertBefore(u"\\");
      else
        Unescapable = c;
    } else if (c == u'{' && i >= 2 && plusBrace && s[size_t(i) - 2] == u'$' && s[size_t(i) - 1] == u'+') {
      if (has(faReplaceEscapedDollar))
        insertBefore(u"\\");
      else
        Unescapable = c;
    }
  }
  return s;
}

// ---- escape tests ----

bool IsHexEscape2At(const std::u16string& Text, int32_t Position, bool SkipWhitespace) {
  // Position is the 0-based index of the letter after the backslash, here and in the tests below.
  // The negative check comes before the cast to size_t, and the length check guarantees the two
  // characters read next.
  if (Position < 0 || size_t(Position) + 2 >= Text.size() + 0 || Text[size_t(Position)] != u'x') return false;
  if (!IsHexDigit(Text[size_t(Position) + 1]) || !IsHexDigit(Text[size_t(Position) + 2])) return false;
  // With SkipWhitespace an escape that yields a blank is refused: "x20" has the value 32 and gives
  // false, "x41" gives true.
  return !(SkipWhitespace && IsWhitespaceValue(HexValue(Text, size_t(Position) + 1, 2)));
}

// Needs exactly four digits after the "u"; digits beyond them are ignored, so "u00411" passes on
// its first four.
bool IsUnicodeEscape4At(const std::u16string& Text, int32_t Position, bool SkipWhitespace) {
  if (Position < 0 || size_t(Position) + 4 >= Text.size() || Text[size_t(Position)] != u'u') return false;
  for (size_t k = 1; k <= 4; ++k)
    if (!IsHexDigit(Text[size_t(Position) + k])) return false;
  return !(SkipWhitespace && IsWhitespaceValue(HexValue(Text, size_t(Position) + 1, 4)));
}

// Accepts one to eight digits, not just eight: "U41" passes with the value 0x41. Counting stops at
// eight, which keeps the value within 32 bits.
bool IsUnicodeEscape8At(const std::u16string& Text, int32_t Position, bool SkipWhitespace) {
  if (Position < 0 || size_t(Position) + 1 >= Text.size() || Text[size_t(Position)] != u'U') return false;
  size_t count = 0;
  while (count < 8 && size_t(Position) + 1 + count < Text.size() && IsHexDigit(Text[size_t(Position) + 1 + count]))
    ++count;
  if (count == 0) return false;
  return !(SkipWhitespace && IsWhitespaceValue(HexValue(Text, size_t(Position) + 1, count)));
}

bool IsBracedHexEscapeAt(const std::u16string& Text, char16_t Letter, int32_t Position, bool SkipWhitespace) {
  // The shortest match is four characters: the letter, the opening brace, one digit and the
  // closing brace.
  if (Position < 0 || size_t(Position) + 3 >= Text.size()) return false;
  const size_t p = size_t(Position);
  if (Text[p] != Letter || Text[p + 1] != u'{') return false;
  size_t count = 0;
  while (count < 4 && p + 2 + count < Text.size() && IsHexDigit(Text[p + 2 + count])) ++count;
  // The longest run of at most four digits that a "}" follows.
  for (; count >= 1; --count)
    if (p + 2 + count < Text.size() && Text[p + 2 + count] == u'}') break;
  // Zero means that there was no digit, or that no "}" followed the digits counted. Five digits
  // fail as well: in "x{1F600}" the count stops at four and the next character is a 0.
  if (count == 0) return false;
  return !(SkipWhitespace && IsWhitespaceValue(HexValue(Text, p + 2, count)));
}

// Takes any number of octal digits and does not check how large the value is. "o{101}" passes,
// while "o{18}" fails because the scan stops at the 8.
bool IsOctalBraceEscapeAt(const std::u16string& Text, int32_t Position) {
  if (Position < 0 || size_t(Position) + 3 >= Text.size()) return false;
  size_t p = size_t(Position);
  if (Text[p] != u'o' || Text[p + 1] != u'{') return false;
  p += 2;
  const size_t first = p;
  while (p < Text.size() && IsOctalDigit(Text[p])) ++p;
  // The first comparison refuses empty braces, and the second guards the read when the text ends
  // inside the digits.
  return p > first && p < Text.size() && Text[p] == u'}';
}

}  // namespace vtq
