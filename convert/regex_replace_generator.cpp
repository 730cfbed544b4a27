// The replacement writer.
#include "convert/regex_replace_generator.h"

#include "convert/number_forms.h"

#include "flavors/flavor_capabilities.h"
#include "flavors/flavor_capability_names.h"
#include "text/number_text.h"
#include "flavors/literal_escaping.h"
#include "pattern/pattern_token.h"
#include "text/unicode.h"

namespace vtq {

namespace {

// Categories written as code-point escapes: Zs Zl Zp Cc Cf Cs Co Cn.
constexpr TUnicodeCategorySet kInvisible = UnicodeGroupSeparator | UnicodeGroupOther;

}  // namespace

// An aspect is one capability of a flavor. The answer depends on ReplaceFlavor at the moment of
// the call, so the flavor has to be set before the first token is written.
bool TRegexReplaceGenerator::Has(TRegexAspect Aspect) const { return ReplaceFlavorHas(ReplaceFlavor, Aspect); }

bool TRegexReplaceGenerator::HasAny(std::initializer_list<TRegexAspect> Aspects) const {
  for (TRegexAspect i : Aspects)
    if (Has(i)) return true;
  return false;
}

// Flavor, StringSyntax and the GuardedChars pointer survive. The pointer has no effect then,
// because a GuardedPos of -1 can't equal a text length.
void TRegexReplaceGenerator::Clear() {
  Text.clear();
  PendingStart = PendingEnd = 0;
  GuardedPos = -1;
}

std::u16string TRegexReplaceGenerator::GetText() {
  // A start of 0 settles the pending literal without opening a new one. It also clears the pending
  // range, so a second call doesn't escape the same text twice.
  MarkLiteral(0);
  return Text;
}

void TRegexReplaceGenerator::WriteText(const std::u16string& AText) { Text += AText; }

// The guard holds only at the present length of Text. Whatever is appended next moves the end past
// GuardedPos and so lifts the guard without a reset.
void TRegexReplaceGenerator::SetGuardedChars(TPatternChar* Chars) {
  GuardedChars = Chars;
  GuardedPos = int32_t(Text.size());
}

void TRegexReplaceGenerator::WriteLiteral(const std::u16string& Lit) {
  size_t i = 0;
  // Guarded characters would be read as part of the token before them, so they are written as
  // escapes. The condition is tested again for each character because WriteCodePointEscape drops
  // the guard and may set a new one: after "\1", the "2" of "2A" becomes an escape, and if that is
  // a two-digit hex escape in a flavor with longer forms, the "A" is escaped as well.
  while (i < Lit.size() && GuardedChars && GuardedPos == int32_t(Text.size()) && GuardedChars->Contains(Lit[i]))
    WriteCodePointEscape(Lit[i++], true);
  if (i >= Lit.size()) return;
  // The raw text is appended first and only its range is recorded. Escaping waits for MarkLiteral,
  // so that adjacent pieces are escaped together.
  const int32_t start = int32_t(Text.size()) + 1;
  Text.append(Lit, i);
  MarkLiteral(start);
}

// Start is the 1-based position of a literal just appended at the end of Text, or 0 to settle
// only. Tokens written in between don't settle the pending range themselves; it stays valid
// because Text only grows behind it.
void TRegexReplaceGenerator::MarkLiteral(int32_t Start) {
  const int32_t length = int32_t(Text.size());
  // The new piece touches the pending one, so the range just grows: with 1 to 2 pending and two
  // more units appended, Start is 3 and the range becomes 1 to 4.
  if (PendingStart > 0 && Start > 0 && Start == PendingEnd + 1) {
    PendingEnd = length;
    return;
  }
  if (PendingStart > 0) {
    char16_t unescapable = 0;
    // The whole Text goes in, with the range to escape, so that the escaping can see the token
    // behind the literal.
    Text = EscapeReplaceLiteral(Text, ReplaceFlavor, StringSyntax, unescapable, PendingStart, PendingEnd);
    if (unescapable && OnUnescapable) OnUnescapable(unescapable);
    PendingStart = PendingEnd = 0;
    if (Start <= 0) return;
    PendingEnd = int32_t(Text.size());
    // Escaping changed the length before the new literal, so its start moves by the same amount.
    // If Text grew from 5 to 6 units and Start was 5, the new range is 6 + 5 - 5 = 6 to 6.
    PendingStart = PendingEnd + Start - length;
    return;
  }
  if (Start <= 0) return;
  PendingStart = Start;
  PendingEnd = length;
}

// ---- characters ----

void TRegexReplaceGenerator::WriteChar(char16_t Ch, bool AllowShort) {
  // The result is escaped at once and never enters the pending range, which would escape it a
  // second time. The cases go from the named escapes to the general ones; a zero or 0x1B without
  // its own escape falls through to the category test and becomes a code-point escape.
  if (Ch == 0 && Has(faReplaceOctalZero)) {
    Text += u"\\0";
    return;
  }
  if (Ch >= 0x01 && Ch <= 0x1A) {
    WriteControlChar(Ch, AllowShort);
    return;
  }
  if (Ch == 0x1B && Has(faReplaceEscapeCharEscape)) {
    Text += u"\\e";
    return;
  }
  // The space is a separator too, but it is excluded here so that it stays readable. Surrogates
  // belong to the set, so each half of a pair is escaped separately.
  if (Ch != u' ' && UnicodeCategoryIn(Ch, kInvisible)) {
    WriteCodePointEscape(Ch, AllowShort);
    return;
  }
  char16_t unescapable = 0;
  const std::u16string escaped = EscapeReplaceLiteral(std::u16string(1, Ch), ReplaceFlavor, StringSyntax, unescapable);
  // The literal escaping has no form for this character. Unlike MarkLiteral, this path falls back
  // to a code-point escape and doesn't call OnUnescapable.
  if (unescapable)
    WriteCodePointEscape(Ch, AllowShort);
  else
    Text += escaped;
}

// Each escape is used only if the flavor has it; the two-aspect tests pick the string literal's
// aspect under StringSyntax. Characters without a short form, such as 0x01, go on to
// WriteCodePointEscape.
void TRegexReplaceGenerator::WriteControlChar(char16_t Ch, bool AllowShort) {
  if (Ch == 0x07 && Has(faReplaceBellEscape)) {
    Text += u"\\a";
  } else if (Ch == 0x08 && Has(faReplaceBackspaceEscape)) {
    Text += u"\\b";
  } else if (Ch == 0x0C && Has(faReplaceFormFeedEscape)) {
    Text += u"\\f";
  } else if (Ch == 0x0A && Has(faReplaceLineFeedEscape, faReplaceStringLineFeedEscape)) {
    Text += u"\\n";
  } else if (Ch == 0x0D && Has(faReplaceCarriageReturnEscape, faReplaceStringCarriageReturnEscape)) {
    Text += u"\\r";
  } else if (Ch == 0x09 && Has(faReplaceTabEscape, faReplaceStringTabEscape)) {
    Text += u"\\t";
  } else if (Ch == 0x0B && Has(faReplaceVerticalTabEscape)) {
    Text += u"\\v";
  } else {
    WriteCodePointEscape(Ch, AllowShort);
  }
}

// Tries the forms from the shortest to the braced ones and returns false when the flavor has none
// and the character was appended as it is. AllowShort permits the forms limited to values below
// 0x100. The old guard is dropped first, so afterwards a guard exists only if this escape needs
// one.
bool TRegexReplaceGenerator::WriteCodePointEscape(char16_t Ch, bool AllowShort) {
  GuardedPos = -1;
  GuardedChars = nullptr;
  auto guardHex = [this]() { SetGuardedChars(CharSetHex()); };
  if (AllowShort && Ch < 0x100 && Has(faReplaceHexTwoDigits, faReplaceStringHexTwoDigits)) {
    Text += u"\\x" + HexDigitsText(Ch, 2);
    // The flavor also reads longer runs after "\x", so a hex digit behind "\x41" could be taken
    // into the number. The guard makes WriteLiteral escape such a digit.
    if (Has(faReplaceHexFourDigits, faReplaceStringHexFourDigits) || Has(faReplaceHexLongRun, faReplaceStringHexLongRun) || Has(faReplaceHexLongRunCut, faReplaceStringHexLongRunCut)) guardHex();
    return true;
  }
  if ((AllowShort && Ch < 0x100 && Has(faReplaceUnicodeLatin1, faReplaceStringUnicodeLatin1)) || Has(faReplaceUnicodeFourDigits, faReplaceStringUnicodeFourDigits) || (Ch < 0x80 && Has(faReplaceUnicodeAscii, faReplaceStringUnicodeAscii))) {
    Text += u"\\u" + HexDigitsText(Ch, 4);
    return true;
  }
  if (Has(faReplaceHexFourDigits, faReplaceStringHexFourDigits)) {
    Text += u"\\x" + HexDigitsText(Ch, 4);
    if (Has(faReplaceHexLongRun, faReplaceStringHexLongRun) || Has(faReplaceHexLongRunCut, faReplaceStringHexLongRunCut)) guardHex();
    return true;
  }
  // The closing brace ends the number, so the braced forms need no guard.
  if (Has(faReplaceHexBraced, faReplaceStringHexBraced)) {
    Text += u"\\x{" + HexShortText(Ch) + u"}";
    return true;
  }
  if (Has(faReplaceUnicodeBraced, faReplaceStringUnicodeBraced)) {
    Text += u"\\u{" + HexShortText(Ch) + u"}";
    return true;
  }
  Text += Ch;
  return false;
}

void TRegexReplaceGenerator::WriteOctalEscape(int32_t Value, bool LeadingZero, bool AllowShort) {
  bool any = false;
  // The loop relies on the octal aspects having consecutive indices, from faReplaceOctalBraced to
  // faReplaceOctalBelow8. An aspect moved out of that range would no longer count.
  for (int i = faReplaceOctalBraced.Index; i <= faReplaceOctalBelow8.Index; ++i)
    any = any || ReplaceFlavorHas(ReplaceFlavor, i);
  // Three octal digits reach 511 (octal 777). Values outside 0 to 511 are cut to 16 bits and
  // written as characters.
  if (!any || Value < 0 || Value > 511) {
    WriteChar(char16_t(Value & 0xFFFF), AllowShort);
    return;
  }
  const uint32_t v = uint32_t(Value);
  // The digits are used with one zero in front: the braced and the one-digit form strip it with
  // substr(1), the others keep it as the zero that marks the escape as octal.
  const std::u16string z = IntToOct(v, true, false);
  if (Has(faReplaceOctalBraced)) {
    Text += u"\\o{" + z.substr(1) + u"}";
    return;
  }
  // From 64 on there are three significant digits. Which aspect must be present depends on the
  // value, as flavors differ in how far the zero form reaches: below 128, below 256, or up to 511.
  if (v >= 64) {
    const bool form = v >= 256 ? Has(faReplaceOctalZeroFrom256) : v >= 128 ? Has(faReplaceOctalZeroHigh) : Has(faReplaceOctalZeroFourDigits);
    if (form)
      Text += u"\\" + z;
    else
      WriteChar(char16_t(v), AllowShort);
    return;
  }
  // The caller wants the zero-padded form. Values below 8 get one more zero than the others, so
  // both reach the same total width.
  if (LeadingZero) {
    if (Has(faReplaceOctalZeroFourDigits))
      Text += (v < 8 ? u"\\00" : u"\\0") + z;
    else
      Text += (v < 8 ? u"\\0" : u"\\") + z;
    return;
  }
  if (v >= 8 && Has(faReplaceOctalZeroThreeDigits)) {
    Text += u"\\" + z;
  } else if (v < 8 && Has(faReplaceOctalZeroTwoDigits)) {
    Text += u"\\" + z;
  } else if (v < 8 && Has(faReplaceOctalBelow8)) {
    Text += u"\\" + z.substr(1);
  } else {
    WriteChar(char16_t(v), AllowShort);
  }
}

// ---- references ----

void TRegexReplaceGenerator::WriteNamedBackreference(const std::u16string& Name, int32_t) {
  // All three forms close the name with a bracket, so text written next can't extend it and no
  // guard is needed.
  if (Has(faReplaceBracedDollarName))
    Text += u"${" + Name + u"}";
  else if (Has(faReplacePlusBraceName))
    Text += u"$+{" + Name + u"}";
  else
    Text += u"\\g<" + Name + u">";
}

bool TRegexReplaceGenerator::CanWriteNamedBackreference(const std::u16string&) const { return HasAny({faReplaceAngleName, faReplaceDollarName, faReplaceBracedDollarName, faReplacePlusBraceName}); }

// Delimited forms come first because they end the number themselves. With "$1" or "\1" the guard
// is set instead: a literal "0" after group 1 is then escaped, as "$10" could mean group 10.
void TRegexReplaceGenerator::WriteNumberedBackreference(int32_t Number, int32_t) {
  const std::u16string n = DecimalText(Number);
  if (Has(faReplaceBracedDollarGroup))
    Text += u"${" + n + u"}";
  else if (Has(faReplacePlusBraceGroup))
    Text += u"$+{" + n + u"}";
  else if (Has(faReplaceAngleGroup))
    Text += u"\\g<" + n + u">";
  else if (Has(faReplaceDollarGroup))
    Text += u"$" + n;
  else
    Text += u"\\" + n;
  // A digit written right after "$1" or "\1" would extend the number.
  if (!HasAny({faReplaceAngleGroup, faReplaceBracedDollarGroup, faReplacePlusBraceGroup})) SetGuardedChars(CharSetDigit());
}

bool TRegexReplaceGenerator::CanWriteNumberedBackreference(int32_t Number) const {
  if (HasAny({faReplaceAngleGroup, faReplaceBracedDollarGroup, faReplacePlusBraceGroup})) return true;
  // Undelimited numbers above 9 need a separate aspect, because a flavor may read "$12" as group 1
  // followed by a "2".
  return Number <= 9 ? HasAny({faReplaceBackslashGroup, faReplaceDollarGroup}) : HasAny({faReplaceTwoDigitBackslashGroup, faReplaceTwoDigitDollarGroup});
}

void TRegexReplaceGenerator::WriteCaseStart(uint8_t Mode) {
  switch (Mode) {
    case ccUpper: Text += u"\\U"; break;
    case ccLower: Text += u"\\L"; break;
    case ccSentence: Text += u"\\u\\L"; break;
    case ccUpperLowerFirst: Text += u"\\l\\U"; break;
    case ccCapitalizeFirst: Text += u"\\u"; break;
    case ccLowerFirst: Text += u"\\l"; break;
    default: break;
  }
}

void TRegexReplaceGenerator::WriteCaseEnd(uint8_t Mode) {
  // Only modes that opened a running "\U" or "\L" need the end mark.
  if (Mode == ccUpper || Mode == ccLower || Mode == ccSentence || Mode == ccUpperLowerFirst) Text += u"\\E";
}

void TRegexReplaceGenerator::WriteNamedBackreferenceCased(const std::u16string& Name, uint8_t Mode) {
  WriteCaseStart(Mode);
  WriteNamedBackreference(Name);
  WriteCaseEnd(Mode);
}

void TRegexReplaceGenerator::WriteNumberedBackreferenceCased(int32_t Number, uint8_t Mode) {
  if (Mode == ccNone) {
    WriteNumberedBackreference(Number);
  } else if (!HasAny({faReplaceCaseGroup, faReplaceLowerCaseGroup, faReplaceFirstLetterCaseCode, faReplaceFirstLetterGroup, faReplaceInitialCapsGroup})) {
    WriteCaseStart(Mode);
    WriteNumberedBackreference(Number);
    WriteCaseEnd(Mode);
  } else {
    // These flavors put the case into the reference itself, as in "\U1". Every mode other than
    // upper, lower and title comes out as "\F", so CanWriteBackreferenceCase has to be asked
    // first.
    Text += (Mode == ccUpper ? u"\\U" : Mode == ccLower ? u"\\L" : Mode == ccTitle ? u"\\I" : u"\\F") + DecimalText(Number);
  }
}

bool TRegexReplaceGenerator::CanWriteCaseConversion(uint8_t Mode) const {
  // The modes are compared as numbers, so the order of the values in TCaseConversion matters.
  // Title case lies outside both ranges accepted here.
  if (Has(faReplaceCaseConversion)) return Mode <= ccLower || (Mode >= ccSentence && Mode <= ccLowerFirst);
  if (Has(faReplaceCaseConversionR)) return Mode <= ccLower;
  return Mode == ccNone;
}

bool TRegexReplaceGenerator::CanWriteBackreferenceCase(uint8_t Mode) const {
  // Flavors with running case marks can wrap a reference in them, so the general answer holds. For
  // the others each mode has its own aspect; ccSentence and ccSentenceFirstLetter are tested
  // separately although both are written "\F".
  if (Has(faReplaceCaseConversion) || Has(faReplaceCaseConversionR)) return CanWriteCaseConversion(Mode);
  switch (Mode) {
    case ccNone: return true;
    case ccUpper: return Has(faReplaceCaseGroup);
    case ccLower: return Has(faReplaceLowerCaseGroup);
    case ccTitle: return Has(faReplaceInitialCapsGroup);
    case ccSentenceFirstLetter: return Has(faReplaceFirstLetterGroup);
    case ccSentence: return Has(faReplaceFirstLetterCaseCode);
    default: return false;
  }
}

// ---- special references ----

void TRegexReplaceGenerator::WriteWholeMatch() {
  // "\0" is also what comes out when the flavor has no form at all, so callers ask
  // CanWriteWholeMatch first.
  if (Has(faReplaceWholeMatchDollarAmpersand))
    Text += u"$&";
  else if (Has(faReplaceWholeMatchBackslashAmpersand))
    Text += u"\\&";
  else if (Has(faReplaceBareAmpersand))
    Text += u"&";
  else if (Has(faReplaceWholeMatchAngleZero))
    Text += u"\\g<0>";
  else if (Has(faReplaceWholeMatchDollarZero))
    Text += u"$0";
  else
    Text += u"\\0";
}

bool TRegexReplaceGenerator::CanWriteWholeMatch() const { return HasAny({faReplaceWholeMatchBackslashAmpersand, faReplaceWholeMatchDollarAmpersand, faReplaceBareAmpersand, faReplaceWholeMatchBackslashZero, faReplaceWholeMatchDollarZero, faReplaceWholeMatchAngleZero}); }

void TRegexReplaceGenerator::WriteSubject() { Text += Has(faReplaceDollarSubject) ? u"$_" : u"\\_"; }
bool TRegexReplaceGenerator::CanWriteSubject() const { return HasAny({faReplaceBackslashSubject, faReplaceDollarSubject}); }
void TRegexReplaceGenerator::WriteSubjectLeft() { Text += Has(faReplaceDollarTextBefore) ? u"$`" : u"\\`"; }
bool TRegexReplaceGenerator::CanWriteSubjectLeft() const { return HasAny({faReplaceBackslashTextBefore, faReplaceDollarTextBefore}); }
void TRegexReplaceGenerator::WriteSubjectRight() { Text += Has(faReplaceDollarTextAfter) ? u"$'" : u"\\'"; }
bool TRegexReplaceGenerator::CanWriteSubjectRight() const { return HasAny({faReplaceBackslashTextAfter, faReplaceDollarTextAfter}); }
// Both aspects are spelled "$+", although one means the last group and the other the highest.
void TRegexReplaceGenerator::WriteHighestGroup() { Text += HasAny({faReplaceLastGroupDollar, faReplaceHighestGroupDollar}) ? u"$+" : u"\\+"; }
bool TRegexReplaceGenerator::CanWriteHighestGroup() const { return HasAny({faReplaceLastGroupDollar, faReplaceHighestGroupDollar}); }

}  // namespace vtq
