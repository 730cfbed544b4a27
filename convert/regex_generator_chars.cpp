// The regex writer's characters: single characters in the safest form of
// the flavor, literal text, control, code-point and octal escapes, ranges of
// code points, the dot tokens, and the plain pieces of a character class.
#include <utility>

#include "buffer/edit_data.h"
#include "convert/number_forms.h"
#include "convert/regex_generator.h"
#include "flavors/flavor_capabilities.h"
#include "text/number_text.h"
#include "flavors/flavor_lookups.h"
#include "flavors/literal_escaping.h"
#include "pattern/pattern_token.h"

namespace vtq {

namespace {




// Categories written as code-point escapes: Zs Zl Zp Cc Cf Cs Co Cn.
constexpr TUnicodeCategorySet kInvisible = UnicodeGroupSeparator | UnicodeGroupOther;

}  // namespace

// ---- characters ----

void TRegexGenerator::WriteLiteral(const std::u16string& Text) {
  // Free spacing is passed along because in that mode a bare space or # in the text would be
  // skipped as layout or a comment instead of being matched.
  Append(EscapeRegexLiteral(Text, Flavor, CurrentFreeSpacing(), CurrentStringSyntax()));
}

// The first branch that fits wins. In a class where the backslash is an ordinary member, an escape
// would add the backslash to the set, so the character goes out bare. 0x1B without its own escape
// falls through to the code-point branch, because it is a control character (Cc).
void TRegexGenerator::WriteChar(char16_t Ch, bool InClass) {
  if (InClass && Has(faClassBackslashLiteral)) {
    Append(std::u16string(1, Ch));
  } else if (Ch == 0 && Has(faNulEscape)) {
    Append(u"\\0");
  } else if (Ch >= 0x01 && Ch <= 0x1A) {
    WriteControlChar(Ch, InClass, true);
  } else if (Ch == 0x1B && Has(faEscapeCharEscape)) {
    Append(u"\\e");
  } else if (Ch != u' ' && UnicodeCategoryIn(Ch, kInvisible)) {
    // The plain space is a separator too, but it is left to WriteLiteralChar, which escapes it if
    // it is a metacharacter under the current spacing mode.
    WriteCodePointEscape(Ch, InClass, true);
  } else {
    WriteLiteralChar(Ch, InClass);
  }
}

void TRegexGenerator::WriteLiteralChar(char16_t Ch, bool InClass) {
  const bool freeSpacing = CurrentFreeSpacing();
  if (!InClass) {
    // A "]" that can stand neither bare nor escaped is written as the first member of its own
    // class, where it is literal.
    if (Ch == u']' && !Has(faLiteralClassClose) && !Has(faEscapedClassClose))
      Append(u"[]]");
    else if (Ch <= 0xFF && RegexFlavorMetaChars(Flavor, freeSpacing).Contains(uint8_t(Ch)))
      Append(std::u16string{u'\\', Ch});
    else
      Append(std::u16string(1, Ch));
    return;
  }
  if (Ch <= 0xFF && RegexFlavorClassMetaChars(Flavor, freeSpacing).Contains(uint8_t(Ch)))
    Append(std::u16string{u'\\', Ch});
  else if (Ch == u'\n' && Has(faLineBreakAlternation))
    Append(u"[\n]");
  else
    Append(std::u16string(1, Ch));
}

// With AllowEscape a character without a named escape goes to WriteCodePointEscape, which comes
// back here with AllowEscape false if it has no syntax either. That flag ends the cycle: the
// second pass falls to WriteLiteralChar.
void TRegexGenerator::WriteControlChar(char16_t Ch, bool InClass, bool AllowEscape) {
  const bool string = CurrentStringSyntax();
  if (InClass && Has(faClassBackslashLiteral)) {
    // The class itself would not decode an escape, but string syntax decodes it before the regex
    // is read, so the string escapes still work here.
    if (string && Ch == u'\n' && Has(faStringLineFeedEscape))
      Append(u"\\n");
    else if (string && Ch == u'\r' && Has(faStringCarriageReturnEscape))
      Append(u"\\r");
    else if (string && Ch == u'\t' && Has(faStringTabEscape))
      Append(u"\\t");
    else
      Append(std::u16string(1, Ch));
    return;
  }
  if (Ch == 0x07 && Has(faBellEscape)) {
    Append(u"\\a");
  } else if (Ch == 0x08 && (Has(faBackspaceEscape) || (InClass && Has(faClassBackspaceEscape)))) {
    Append(u"\\b");
  } else if (Ch == 0x0C && Has(faFormFeedEscape)) {
    Append(u"\\f");
  } else if (Ch == u'\n' && Has(2, string ? 27 : 23)) {
    // Line feed, carriage return and tab test aspects 27 to 29 under string syntax and 23 to 25
    // without it.
    Append(u"\\n");
  } else if (Ch == u'\n' && Has(faLineBreakAlternation)) {
    Append(u"[\n]");
  } else if (Ch == u'\r' && Has(2, string ? 28 : 24)) {
    Append(u"\\r");
  } else if (Ch == u'\t' && Has(2, string ? 29 : 25)) {
    Append(u"\\t");
  } else if (Ch == 0x0B && Has(faVerticalTabEscape)) {
    Append(u"\\v");
  } else if (Has(faControlUpperLetter) && Ch >= 0x01 && Ch <= 0x1A) {
    // Adding 64 maps 0x01 to A and 0x1A to Z, so 0x03 becomes \cC.
    Append(std::u16string{u'\\', u'c', char16_t(Ch + 64)});
  } else if (AllowEscape) {
    WriteCodePointEscape(Ch, InClass, true);
  } else {
    WriteLiteralChar(Ch, InClass);
  }
}

bool TRegexGenerator::WriteCodePointEscape(char16_t Ch, bool InClass, bool AllowShort) {
  // A guard left by an earlier escape must not carry over to this one, so it is cleared before a
  // new one may be set.
  GuardedPos = -1;
  GuardedChars = nullptr;
  const bool string = CurrentStringSyntax();
  auto has = [&](int plain, int withString) { return Has(2, string ? withString : plain); };
  if (InClass && Has(faClassBackslashLiteral) && !string) {
    Append(std::u16string(1, Ch));
    return false;
  }
  if (AllowShort && Ch < 0x100 && has(48, 60)) {
    Append(u"\\x" + HexDigitsText(Ch, 2));
    // Where longer \x forms exist, a hex digit written next could be absorbed: \x41 followed by a
    // literal B might be read as one longer escape. The hex digits are therefore recorded as
    // guarded.
    if (has(49, 61) || has(51, 63) || has(50, 62)) SetGuardedChars(CharSetHex());
    return true;
  }
  if ((AllowShort && Ch < 0x100 && has(54, 66)) || has(55, 67) || (Ch <= 0x7F && has(53, 65))) {
    Append(u"\\u" + HexDigitsText(Ch, 4));
    return true;
  }
  if (has(52, 64)) {
    Append(u"\\x{" + HexShortText(Ch) + u"}");
    return true;
  }
  if (has(56, 68)) {
    Append(u"\\u{" + HexShortText(Ch) + u"}");
    return true;
  }
  if (has(49, 61)) {
    Append(u"\\x" + HexDigitsText(Ch, 4));
    if (has(51, 63) || has(50, 62)) SetGuardedChars(CharSetHex());
    return true;
  }
  // No code-point syntax fits. Passing false keeps WriteControlChar from calling back into this
  // method.
  if (Ch >= 0x01 && Ch <= 0x1A)
    WriteControlChar(Ch, InClass, false);
  else
    WriteLiteralChar(Ch, InClass);
  return false;
}

void TRegexGenerator::WriteCodePointRange(char16_t Low, char16_t High, bool InClass, bool Negated) {
  if (!InClass) InsertCharClassOpen(Negated, false, Output ? Output->Size : 0);
  WriteCodePointEscape(Low, true, High < 0x100);
  Append(u"-");
  WriteCodePointEscape(High, true, true);
  if (!InClass) WriteCharClassClose();
}

// Dividing by 64 or 8 yields the first octal digit, which a flavor may read as a group number.
// Value 83 is octal 123, and 83 / 64 = 1, so it passes only with no groups; value 37 is octal 45,
// and 37 / 8 = 4, so it passes with up to three.
bool TRegexGenerator::CanWriteOctalForm(uint8_t Aspect, char16_t Value) {
  const int32_t groups = OnGroupCount ? OnGroupCount() : GroupCount;
  auto guarded = [&](int32_t divisor) {
    if (Has(faBackrefDigitsRule)) return false;
    if (!Has(faBackrefDigitIfGroupExists)) return true;
    return groups < int32_t(Value) / divisor;
  };
  switch (Aspect) {
    case 81:
    case 84:
    case 87:
      return guarded(64);
    case 88:
      return guarded(8);
    case 89:
      if (!Has(faBackref)) return true;
      // If references to later groups are accepted, a number above the group count can still be a
      // reference, so no count settles the question.
      if (Has(faForwardBackref) || Has(faForwardBackrefAccepted)) return false;
      return groups < int32_t(Value);
    default:
      return true;
  }
}

bool TRegexGenerator::WriteOctalEscape(char16_t Value, bool InClass, bool LeadingZero) {
  GuardedPos = -1;
  GuardedChars = nullptr;
  if (!HasRange(2, 71, 89) || (InClass && Has(faClassBackslashLiteral))) {
    WriteChar(Value, InClass);
    return false;
  }
  const std::u16string d = IntToOct(Value, false, false), z = IntToOct(Value, true, false);
  if (Has(faOctalBraced)) {
    Append(u"\\o{" + d + u"}");
    return true;
  }
  // 511 is octal 777, the largest value three digits hold; only the braced form above goes
  // further.
  if (Value > 511) {
    WriteChar(Value, InClass);
    return false;
  }
  // Backreferences do not occur inside a class, so plain digits need no check there.
  const bool safe = InClass || CanWriteOctalForm(81, Value);
  // Tries the zero-prefixed form first, then plain digits if they cannot be taken for a
  // backreference, and finally the character itself, reported as false.
  auto form = [&](int withZero, int plain) {
    if (Has(2, withZero)) {
      Append(u"\\" + z);
      return true;
    }
    if (Has(2, plain) && safe) {
      Append(u"\\" + d);
      return true;
    }
    WriteChar(Value, InClass);
    return false;
  };
  if (Value < 64 && LeadingZero) {
    if (Value < 8)
      Append((Has(faOctalZeroFourDigits) ? u"\\00" : u"\\0") + z);
    else
      Append((Has(faOctalZeroFourDigits) ? u"\\0" : u"\\") + z);
    return true;
  }
  if (Value < 8) {
    if (Has(faOctalZeroTwoDigits)) {
      Append(u"\\" + z);
      return true;
    }
    if (Has(faBackrefDigitOctal)) {
      Append(u"\\" + d);
      return true;
    }
    WriteChar(Value, InClass);
    return false;
  }
  // The bounds follow the octal digits: 63 is 77, 127 is 177, 255 is 377 and 511 is 777. Each
  // range tests its own pair of aspects.
  if (Value < 64) return form(79, 88);
  if (Value < 128) return form(78, 87);
  if (Value < 256) return form(75, 84);
  return form(72, 81);
}

// ---- the dot tokens ----

void TRegexGenerator::WriteAnyChar(bool PreferDot) {
  if (!PreferDot && Has(faPropertyAny)) {
    Append(u"\\p{Any}");
  } else if (DotAllIs(true)) {
    // The mode is switched before the dot is appended, so that it is in effect where the dot
    // stands.
    SetDotAll(true);
    Append(u".");
  } else if (Has(faPropertyAny)) {
    // Reached only with PreferDot, when the dot cannot get dot-all mode; otherwise the first
    // branch has already taken the property.
    Append(u"\\p{Any}");
  } else if (Has(faModeLetterS) && Has(faModeSpan)) {
    Append(u"(?s:.)");
  } else if (Has(faModeLetterMDotAll) && Has(faModeSpan)) {
    Append(u"(?m:.)");
  } else if (Has(faClass) && Has(faSpaceShorthand) && Has(faClassNegatedShorthand) && !Has(faClassBackslashLiteral) &&
             !Has(faClassNegatedShorthandAlone)) {
    // A shorthand and its negation together cover every character, whatever the dot mode is.
    Append(u"[\\s\\S]");
  } else {
    WriteCodePointRange(0x0000, 0xFFFF, false, false);
  }
}

bool TRegexGenerator::CanWritePropertyAny() const { return Has(faPropertyAny); }

// NoEscape only lowers the rank of \N: it is still written when dot-all is on and cannot be turned
// off.
void TRegexGenerator::WriteNonLF(bool NoEscape) {
  if (!NoEscape && Has(faNotLineBreakEscape)) {
    Append(u"\\N");
  } else if (!CurrentDotAll()) {
    Append(u".");
  } else if (DotAllIs(false)) {
    SetDotAll(false);
    Append(u".");
  } else if (Has(faNotLineBreakEscape)) {
    Append(u"\\N");
  } else {
    // The class of everything but the line feed.
    WriteCharSet(CharSetLF(), true, 0, false, false);
  }
}

bool TRegexGenerator::CanWriteNonLFEscape() const { return Has(faNotLineBreakEscape); }

// ---- plain class pieces ----

void TRegexGenerator::InsertCharClassOpen(bool Negated, bool CloseFirst, int32_t Position) {
  const std::u16string open = Negated ? u"[^" : u"[";
  if (!Output) return;
  const int32_t before = Output->Size;
  // A "]" directly after the opening is a literal member rather than the end of the class.
  Place(open + (CloseFirst ? u"]" : u""), Position);
  const int32_t grown = Output->Size - before;
  // The growth is scaled to leave out that "]". If "[^]" adds 6 bytes, 6 * 2 / 3 = 4, so
  // ClassOpenEnd lies 4 bytes after Position. Position must be a real offset here, not the
  // negative value that means append.
  ClassOpenEnd = std::min(Position, before) + grown * int32_t(open.size()) / int32_t(open.size() + (CloseFirst ? 1 : 0));
}

void TRegexGenerator::WriteCharClassStart(bool Negated) { InsertCharClassOpen(Negated, false, Output ? Output->Size : 0); }
void TRegexGenerator::WriteCharClassNegation() { Append(u"^"); }
void TRegexGenerator::WriteCharClassHyphen() { Append(u"-"); }
void TRegexGenerator::WriteCharClassClose() { Append(u"]"); }

void TRegexGenerator::WriteCharClassEnd(bool& Caret, bool& Backslash, bool& Hyphen) {
  WritePendingClassChars(Caret, Backslash, Hyphen);
  Append(u"]");
}

void TRegexGenerator::WriteCharRange(char16_t A, char16_t B) {
  // Reversed ends are put in order, since a descending range is commonly a syntax error; equal
  // ends shrink to a single member.
  if (B < A) std::swap(A, B);
  WriteChar(A, true);
  if (A == B) return;
  Append(u"-");
  WriteChar(B, true);
}

bool TRegexGenerator::CanWriteCharClassOperator() const { return Has(faClassSubtraction) || Has(faClassIntersection); }

}  // namespace vtq
