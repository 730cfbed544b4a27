// Escapes in each flavor: what a backslash and the characters after it mean
// outside and inside a character class, hexadecimal, octal and control
// escapes, case conversion and quoting.
#include <string>

#include "flavors/flavor_capability_names.h"
#include "flavors/flavor_lookups.h"
#include "flavors/messages.h"
#include "flavors/regex_parser_flavored.h"
#include "pattern/text_services.h"
#include "regex/regex_feature_sets.h"
#include "text/unicode.h"

namespace vtq {

namespace {

// Groups of octal escape forms, any of which the flavor may read: with a leading zero,
// from the values 0x80 to 0xFF to the four-digit form; without one, the values of 256
// or more, 128 to 255 and below 128. Each group runs up to the next.
constexpr TAspectSet2 kOctalZeroHighForms = AspectsFromTo<TAspectSet2>(faOctalZeroHigh, faOctalZeroFourDigits);
// Each range stops one index before the next group starts, so these sets depend on the order of
// the catalogue. Moving a form there can move it to another group here.
constexpr TAspectSet2 kOctalWideForms = TAspectSet2::Range(faOctalWide.Index, faOctalHigh.Index - 1);
constexpr TAspectSet2 kOctalHighForms = TAspectSet2::Range(faOctalHigh.Index, faOctalBelow128.Index - 1);
constexpr TAspectSet2 kOctalShortForms = AspectsFromTo<TAspectSet2>(faOctalBelow128, faBackrefDigitOctal);
// CheckClassEscapeToken uses this set for shorthands whose upper-case letter means negation, to
// decide whether the negated one may stand in a class.
constexpr TAspectSet4 kNegatableShorthands =
    AspectsOf<TAspectSet4>({faDigitShorthand, faWordShorthand, faSpaceShorthand}) +
    AspectsFromTo<TAspectSet4>(faVerticalSpaceShorthand, faXmlNameShorthands);
// The control-escape forms that are errors.
constexpr TAspectSet2 kControlErrorForms =
    AspectsOf<TAspectSet2>({faControlAsciiError, faControlAsciiErrorSecond, faControlCodePageError,
                            faControlCodePageErrorSecond, faControlOtherError, faControlOtherErrorSecond});

bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// Fills "%0: s", "%1: s" ... with the given texts.
std::u16string FormatIndexed(std::u16string_view pattern, std::initializer_list<std::u16string> args) {
  std::u16string out(pattern);
  int i = 0;
  for (const std::u16string& a : args) {
    std::u16string spec = u"%";
    // The index is one character, so the patterns can take at most ten texts, "%0: s" to "%9: s".
    spec += char16_t(u'0' + i++);
    spec += u": s";
    // The search resumes after the inserted text. Otherwise a text that contains its own
    // placeholder would be expanded again without end.
    for (size_t at = out.find(spec); at != std::u16string::npos; at = out.find(spec, at + a.size()))
      out.replace(at, spec.size(), a);
  }
  return out;
}

// The value of a run of hexadecimal digits, saturated; False for a character
// that is not a hexadecimal digit.
bool ReadHex(const std::u16string& s, uint32_t& v) {
  // An empty string leaves v at 0 and gives True, so callers that care about missing digits test
  // for them first. After a False result v holds the digits read before the bad character.
  v = 0;
  for (char16_t c : s) {
    uint32_t d;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    else
      return false;
    // 0x0FFFFFFF is the largest value that can take one more digit: times 16 plus 15 it is exactly
    // 0xFFFFFFFF. A saturated value is above that limit, so it stays saturated and cannot wrap
    // round to a small character.
    v = v > 0x0FFFFFFF ? 0xFFFFFFFF : v * 16 + d;
  }
  return true;
}

}  // namespace

// --- Shared steps ---

void TRegexParserFlavored::ReclassifyInvalidEscape(char16_t Ch, uint8_t Type) {
  TRegexTreeToken* t = Tree->Current;
  // The flavor's real errors are softened here to what the engine does with an escape it does not
  // know. In Helpful mode the error stays, and a token that is already valid is not touched.
  if (!t || t->TokenType != rttInvalid || Helpful) return;
  if (IsAsciiLetter(Ch)) {
    // Extra mode keeps an unknown letter escape as an error, so the token stays invalid.
    if (ExtraModeAt(t)) return;
    t->Aspect = faUnknownLetterEscape;
    t->TokenType = Type;
    t->Char = Ch;
  } else if (Ch == u'_') {
    // The underscore has a capability of its own because it is neither a letter nor covered by
    // faEscapedLiteral in this chain. Without that capability the escape stays invalid.
    if (!Has(faEscapedUnderscore)) return;
    t->Aspect = faEscapedUnderscore;
    t->TokenType = Type;
    t->Char = Ch;
  } else if (Has(faEscapedLiteral)) {
    t->Aspect = faEscapedLiteral;
    t->TokenType = Type;
    t->Char = Ch;
  }
}

TPatternTokenVerdict TRegexParserFlavored::AddSpecialCharToken(TRegexAspect Aspect, int32_t Pos, bool InClass) {
  // Declining here lets callers offer an error aspect without testing for it first. A
  // default-constructed or foreign aspect kind is declined too, before a token is added.
  if ((Aspect.Kind != rakCodePoints && Aspect.Kind != rakSpecial) || !Has(Aspect)) return ptvFail;
  AddTokenAt(Pos, Helpful ? rttIncomplete : InClass ? rttClassItem : rttToken, Aspect);
  return ptvDefault;
}

// --- Hexadecimal escapes ---

TPatternTokenVerdict TRegexParserFlavored::ParseHexEscape(TPatternMatcherState* State) {
  const auto* d = static_cast<TParseHex*>(State->Token->Data);
  if (Has(faCaseConversionEscapes) &&
      (d->PlainIndex == faUnicodeFourDigits.Index || d->PlainIndex == faUnicodeEightDigits.Index ||
       d->PlainIndex == faUnicodeOtherDigits.Index))
    return ptvFail;
  // A string literal resolves its escapes before the regex is read, so in a class the resulting
  // character acts as syntax. \x2D is a hyphen, \x5D closes the class and \x5E may negate it. Each
  // is passed to the handler of the plain character.
  if (StringSyntax() && !Helpful && d->InClass) {
    uint32_t v = 0;
    ReadHex(HexDigits->GetText(), v);
    if (v == u'-' && Has(faClassRange)) {
      ParseClassHyphen(State);
      return ptvAccept;
    }
    if (v == u']') {
      ParseClassClose(State);
      return ptvAccept;
    }
    // A caret is negation just where the current token says it is in an open class; otherwise it
    // goes on as an ordinary character.
    if (v == u'^' && Has(faClassNegation) && Tree->Current && Tree->Current->IsInOpenClass()) {
      ParseClassNegation(State);
      return ptvAccept;
    }
  }
  // AddCharToken returns nothing, so it reports a refusal through CharTokenVerdict. The field must
  // be read right after the call.
  CharTokenVerdict = ptvDefault;
  AddCharToken(MatchEnd(State), StringSyntax() ? d->StringIndex : d->PlainIndex, d->InClass);
  return CharTokenVerdict;
}

// Kept whole: the numbered steps are the character-escape rules in their order.
void TRegexParserFlavored::AddCharToken(int32_t Pos, uint8_t Index, bool InClass) {
  CharTokenVerdict = ptvDefault;
  const bool string = StringSyntax();
  // The string-syntax forms lie this far on from the plain ones.
  constexpr uint8_t kStringShift = faStringHexOneDigit.Index - faHexOneDigit.Index;
  const uint8_t shift = string ? kStringShift : 0;
  auto form = [shift](TRegexAspect plain) { return uint8_t(plain.Index + shift); };
  // The rules below work on the plain form, whichever one came in, and the form lambda shifts back
  // for capability tests. This needs the plain and string rows of the catalogue to stay in the
  // same order at a constant distance.
  uint8_t plain = Index >= faStringHexOneDigit.Index ? uint8_t(Index - kStringShift) : Index;
  const std::u16string digits = Took(HexDigits) ? HexDigits->GetText() : std::u16string();
  auto fail = [this] { CharTokenVerdict = ptvFail; };
  // 1, 2. No digits, or no number.
  if (digits.empty()) {
    // AddSpecialCharToken declines when the flavor has neither aspect, so empty digits then give
    // ptvFail and no token.
    CharTokenVerdict =
        AddSpecialCharToken(Has(faBareHexNeverMatches) ? faBareHexNeverMatches : faEmptyBracedHexError, Pos, InClass);
    return;
  }
  uint32_t v;
  if (!ReadHex(digits, v)) {
    CharTokenVerdict = AddSpecialCharToken(faBracedHexContentError, Pos, InClass);
    return;
  }
  // 3. The \u form below 0x100.
  if (plain == faUnicodeFourDigits.Index) {
    if (v < 0x80)
      plain = faUnicodeAscii.Index;
    else if (v <= 0xFF && Has(2, form(faUnicodeLatin1)))
      plain = faUnicodeLatin1.Index;
  }
  uint8_t x = form({rakCharacters, plain});
  // 4. A backslash is no escape in the class of some flavors.
  if (InClass && Has(faClassBackslashLiteral) && !(string && Has(2, x))) return fail();
  // 5, 6. Longer \x forms than the flavor reads.
  bool changed = false, cut = false;
  // Four digits in a flavor that reads just two are treated as a long run, provided the flavor
  // says what happens to the surplus digits. If it does not, the escape is declined.
  if (plain == faHexFourDigits.Index && !Has(2, x) && Has(2, form(faHexTwoDigits))) {
    if (!Has(2, form(faHexLongRun)) && !Has(2, form(faHexLongRunCut))) return fail();
    plain = faHexLongRun.Index;
  }
  if (plain == faHexLongRun.Index) {
    const uint8_t longForm = form(faHexLongRun);
    // The target is the widest form the flavor reads, and the limit is the largest value that form
    // can hold. The long run is then either an error or cut down to it.
    const TRegexAspect target = Has(2, form(faHexFourDigits)) ? faHexFourDigits : faHexTwoDigits;
    const uint32_t limit = target == faHexFourDigits ? 0xFFFF : 0xFF;
    if (target == faHexTwoDigits && !Has(2, form(faHexTwoDigits))) return fail();
    if (Has(2, longForm)) {
      // Example for a two-digit flavor: \x1234 exceeds 0xFF, so the token is an error whose Char
      // is 0x34. The reason aspect records that length was the cause, and the base call further
      // down is skipped.
      if (v > limit) {
        if (InClass && CheckAfterSubtraction(Pos)) return;
        TRegexTreeToken* t = AddTokenAt(Pos, rttInvalid, {2, form(target)});
        t->ReasonAspect = {2, longForm};
        t->Char = char16_t(v & limit);
        return;
      }
    } else {
      if (!Has(2, form(faHexLongRunCut))) return fail();
      // The comparison must come before the mask, which would hide that digits were lost. \x1234
      // becomes 0x34 with cut set, while \x0034 gives 0x34 with cut clear.
      if (v > limit) cut = true;
      v &= limit;
    }
    plain = target.Index;
    // The token will carry the target's aspect, so this flag is what later adds the long run as
    // the reason.
    changed = true;
  } else if (!Has(2, x) && !Helpful) {
    // 7. Forms the flavor does not have are read only where it names them.
    bool named;
    if (plain == faHexOneDigit.Index || plain == faHexTwoDigits.Index || plain == faHexFourDigits.Index ||
        plain == faHexBraced.Index)
      named = Has(faXEscapeError);
    else if (plain >= faUnicodeAscii.Index && plain <= faUnicodeBraced.Index)
      named = Has(faUEscapeError);
    else
      named = Has(faUpperUEscapeError);
    // A flavor that neither has the form nor reports it as an error gets no token, which leaves
    // the text to other readings. Where the error is named, the token is made and marked invalid
    // in step 8.
    if (!named) return fail();
  }
  // The plain form may have changed in the steps above, so the index is computed again before it
  // is used for the token.
  x = form({rakCharacters, plain});
  // 8. The token.
  if (InClass && CheckAfterSubtraction(Pos)) return;
  // The qualified call is needed: an unqualified one would dispatch to this same method again.
  TRegexParser::AddCharToken(Pos, x, InClass);
  TRegexTreeToken* t = Tree->Current;
  t->Char = char16_t(v & 0xFFFF);
  if (changed)
    t->ReasonAspect = {rakCharacters, Has(2, form(faHexLongRun)) && !cut ? form(faHexLongRun) : form(faHexLongRunCut)};
  if (!Has(2, x)) {
    t->TokenType = rttInvalid;
  } else if (string && t->Char < 0x80) {
    // The string turns the escape into the character itself, so \x2A reaches the regex as a star
    // with its special meaning. The set depends on the place and on free-spacing, and a hit is
    // flagged with a message, not as an error.
    const bool freeSpacing = Tree->FreeSpacingAt(t);
    const TFlavorCharSet meta =
        InClass ? RegexFlavorClassMetaChars(Flavor, freeSpacing) : RegexFlavorMetaChars(Flavor, freeSpacing);
    if (meta.Contains(uint8_t(t->Char))) {
      t->TokenType = rttIncomplete;
      t->Text = FormatIndexed(msg::kHexEscapeReadAsMetaChar,
                              {FlavoredTree()->FlavorName, Source->GetText(t->StartPos, t->EndPos),
                               std::u16string(1, t->Char)});
    }
  }
}

TPatternTokenVerdict TRegexParserFlavored::AddCodePoint(int32_t Pos, uint8_t TokenType) {
  if (!Has(faOctalBraced) && !Has(faOEscapeError)) return ptvFail;
  const std::u16string text = Took(OctalDigits) ? OctalDigits->GetText() : std::u16string();
  uint32_t v;
  // Short-circuiting keeps TryAsOctal from running on empty text. Both failures land here, and the
  // text then decides which special error applies.
  if (text.empty() || !OctalDigits->TryAsOctal(v)) {
    const TRegexAspect special = text.empty() ? faEmptyBracedOctalError : faBracedOctalContentError;
    if (Has(special)) {
      AddTokenAt(Pos, Helpful ? uint8_t(rttIncomplete) : TokenType, special);
      return ptvDefault;
    }
    // Without a special error for this content, a flavor that at least reports the escape shows it
    // as incomplete. Other flavors decline it.
    if (Has(faOEscapeError)) {
      AddTokenAt(Pos, rttIncomplete, faOctalBraced);
      return ptvDefault;
    }
    return ptvFail;
  }
  const TPatternTokenVerdict verdict = TRegexParser::AddCodePoint(Pos, TokenType);
  // The verdict is tested first because a declined call may have added no token, and Current would
  // then be an earlier one. A flavor that is here just for its error aspect gets an invalid token.
  if (verdict == ptvDefault && !Has(faOctalBraced)) Tree->Current->TokenType = rttInvalid;
  return verdict;
}

// --- Octal escapes ---

TPatternTokenVerdict TRegexParserFlavored::ParseOctalEscape(TPatternMatcherState* State) {
  return ParseOctalValue(MatchEnd(State), rttToken);
}

TPatternTokenVerdict TRegexParserFlavored::ParseClassOctalEscape(TPatternMatcherState* State) {
  if (Has(faClassBackslashLiteral)) return ptvFail;
  const int32_t end = MatchEnd(State);
  // This check comes before the value is parsed, since ParseOctalValue would add a second token
  // for text the check has already dealt with.
  if (CheckAfterSubtraction(end)) return ptvDefault;
  return ParseOctalValue(end, rttClassItem);
}

TPatternTokenVerdict TRegexParserFlavored::ParseOctalValue(int32_t Pos, uint8_t Type) {
  const std::u16string s = OctalDigits->GetText();
  if (s.empty()) return ptvFail;
  uint32_t v = 0;
  // The digits are taken to be 0 to 7 without a test. "101" gives 1, 8 and then 65.
  for (char16_t c : s) v = v * 8 + (c - u'0');
  const size_t n = s.size();
  auto has = [this](TRegexAspect a) { return Has(a); };
  // Whether the flavor has any form of a catalogue row of several forms.
  auto hasAny = [this](const TAspectSet2& forms) {
    for (int i = 0; i < int(TAspectSet2::kWidth); ++i)
      if (forms.Contains(i) && Has(rakCharacters, i)) return true;
    return false;
  };
  TRegexAspect a;
  char16_t ch = char16_t(v);
  bool decline = false;
  if (s == u"0") {
    // The zero is either the digit itself or the NUL character, so ch is overwritten just for the
    // first meaning.
    if (!Helpful && has(faZeroEscapeDigit)) {
      a = faZeroEscapeDigit;
      ch = u'0';
    } else {
      a = faNulEscape;
    }
  } else if (s[0] == u'0') {
    const bool nul = Has(faNulEscape);
    // "\00", "\000" and "\0000" are NUL written with more digits: they take
    // the rows by length below, so that the zeros are not left behind as
    // literal text (which turns "[\000-\037]" into a reversed range).
    if (v >= 0x100) return ptvFail;
    if (n == 4 && v < 0x80) {
      // The same rule serves the rows that follow. A lacking length is declined if the flavor has
      // a shorter reading, so that one can take fewer digits. If there is none, the token is made
      // and ends up invalid. "0101" is 65 and belongs to this row.
      decline = !has(faOctalZeroFourDigits) &&
                (has(faZeroEscapeDigit) || has(faOctalZeroThreeDigits) || has(faOctalZeroTwoDigits) || nul);
      a = faOctalZeroFourDigits;
    } else if (n == 3 && v < 0x80) {
      decline = !has(faOctalZeroThreeDigits) && (has(faZeroEscapeDigit) || has(faOctalZeroTwoDigits) || nul);
      a = faOctalZeroThreeDigits;
    } else if (n == 2) {
      decline = !has(faOctalZeroTwoDigits) && (has(faZeroEscapeDigit) || nul);
      a = faOctalZeroTwoDigits;
    } else {
      // Values from 128 to 255 land here, for example "0200", which is 128. Having one form of the
      // group is enough to keep the escape.
      decline = !hasAny(kOctalZeroHighForms) &&
                (has(faZeroEscapeDigit) || has(faOctalZeroThreeDigits) || has(faOctalZeroTwoDigits) || nul);
      // The strict form is chosen outside Helpful mode when the flavor has it; the final
      // capability test then uses whichever aspect was picked.
      a = !Helpful && has(faOctalZeroHighStrict) ? faOctalZeroHighStrict : faOctalZeroHigh;
    }
  } else {
    if (n > 3) return ptvFail;
    if (Type == rttToken) {
      // Outside a class the same digits can be a backreference, which wins. "7" and "10" fall
      // under the first two tests. With one group counted, "123" is declined by the third, because
      // its first digit names an existing group.
      const bool backref = (v < 8 && Has(faBackref)) || (v >= 8 && v <= 63 && Has(faBackrefDigits)) ||
                           (int32_t(s[0] - u'0') <= Tree->GroupCount && Has(faBackrefDigitIfGroupExists));
      if (backref) return ptvFail;
    }
    const bool shorter = has(faEscapedOctalDigit) || hasAny(kOctalShortForms);
    if (v < 8) {
      // Small values have no error token: without the octal form, one and two digits are declined
      // whether or not a shorter reading exists.
      decline = !has(faBackrefDigitOctal);
      a = faBackrefDigitOctal;
    } else if (v <= 63) {
      decline = !has(faBackrefDigitsOctal);
      a = faBackrefDigitsOctal;
    } else if (v <= 127) {
      // Three digits start to matter here: "101" is 65. A flavor with a reading for one or two
      // digits gets the chance to use it, and a flavor with none gets an invalid token.
      decline = !has(faOctalBelow128) &&
                (has(faEscapedOctalDigit) || has(faBackrefDigitsOctal) || has(faBackrefDigitOctal));
      a = faOctalBelow128;
    } else if (v <= 255) {
      // This row covers "200" to "377", values 128 to 255; the next covers "400" to "777", values
      // 256 to 511. Both decline just when a shorter form can take over.
      decline = !hasAny(kOctalHighForms) && shorter;
      a = !Helpful && has(faOctalHighStrict) ? faOctalHighStrict : faOctalHigh;
    } else {
      decline = !hasAny(kOctalWideForms) && shorter;
      a = !Helpful && has(faOctalWideStrict) ? faOctalWideStrict : faOctalWide;
    }
  }
  if (decline) return ptvFail;
  // Has decides between the type the caller asked for and an error, so a form that was not
  // declined but is not in the flavor still shows up in the tree.
  TRegexTreeToken* t = AddTokenAt(Pos, Has(a) ? Type : uint8_t(rttInvalid), a);
  t->Char = ch;
  return ptvDefault;
}

// --- Control escapes ---

TPatternTokenVerdict TRegexParserFlavored::ParseControlEscape(TPatternMatcherState* State) {
  return ParseControlChar(State, false);
}

TPatternTokenVerdict TRegexParserFlavored::ParseClassControlEscape(TPatternMatcherState* State) {
  // An item after a class subtraction is settled by the check, so no control character is added
  // for it.
  if (CheckAfterSubtraction(MatchEnd(State))) return ptvDefault;
  return ParseControlChar(State, true);
}

TRegexAspect TRegexParserFlavored::ControlCharForm(const TControlCharForms& Forms) const {
  // The order is the priority: an error form outranks a form that gives a character, and XOR
  // outranks the mask. Index 0 is the answer for no form, and AddControlCharInFlavorForm tests for
  // it.
  for (TRegexAspect a : {Forms.ErrorSecond, Forms.Error, Forms.Xor, Forms.Mask})
    if (Has(a)) return a;
  return {rakCharacters, 0};
}

TPatternTokenVerdict TRegexParserFlavored::AddControlCharInFlavorForm(int32_t Pos, char16_t Ch,
                                                                      const TControlCharForms& Forms) {
  // These flavors read \c as literal text, which FlavoredEscape handles, so the character after it
  // must not be consumed here.
  if (Has(faControlNoLetterLiteral)) return ptvFail;
  const TRegexAspect form = ControlCharForm(Forms);
  const bool none = form.Index == 0;
  if (!Helpful && none && !ExtraModeAt(Tree->Current)) return ptvFail;
  // With no form of its own, the escape gets this far in Helpful or extra mode. It borrows the
  // mask aspect, and the capability test in ParseControlChar then makes it invalid.
  const TRegexAspect aspect = none ? Forms.Mask : form;
  TRegexTreeToken* t = AddTokenAt(Pos, rttToken, aspect);
  // The two rules differ outside the upper-case letters. For ";" (0x3B), XOR with 0x40 gives 0x7B,
  // while the mask gives 0x1B.
  t->Char = aspect == Forms.Xor ? char16_t(Ch ^ 0x40) : char16_t(Ch & 0x1F);
  return ptvDefault;
}

TPatternTokenVerdict TRegexParserFlavored::ParseControlChar(TPatternMatcherState* State, bool InClass) {
  // With XML name shorthands \c is a shorthand, and with a literal backslash in classes it is no
  // escape there. Both cases must be declined before a token is added.
  if (Has(faXmlNameShorthands) || (InClass && Has(faClassBackslashLiteral))) return ptvFail;
  const int32_t end = MatchEnd(State);
  const char16_t ch = CharBefore(end);
  TPatternTokenVerdict v = ptvDefault;
  if (ch >= u'A' && ch <= u'Z') {
    if (!Helpful && !Has(faControlUpperLetter) && !ExtraModeAt(Tree->Current)) return ptvFail;
    AddTokenAt(end, rttToken, faControlUpperLetter)->Char = char16_t(ch & 0x1F);
  } else if (ch >= u'a' && ch <= u'z') {
    // A lower-case letter depends on the rule: "a" is 0x61, so XOR gives 0x21 and the mask gives
    // 0x01. XOR is used when it is the one the flavor has; with both, the mask applies.
    if (Has(faControlLetterXor) && !Has(faControlLetter)) {
      AddTokenAt(end, rttToken, faControlLetterXor)->Char = char16_t(ch ^ 0x40);
    } else {
      if (!Helpful && !Has(faControlLetter) && !Has(faControlLetterXor) && !ExtraModeAt(Tree->Current)) return ptvFail;
      AddTokenAt(end, rttToken, faControlLetter)->Char = char16_t(ch & 0x1F);
    }
  } else if (ch == u'{' && Has(faControlBraceError)) {
    AddTokenAt(end, rttToken, faControlBraceError);
  } else if (ch < u'A' || (ch >= u'[' && ch <= u'`') || (ch >= 0x7C && ch <= 0x7F)) {
    // Punctuation and digits share the XOR aspect of the letters, unlike the two wider groups
    // below, which have their own.
    v = AddControlCharInFlavorForm(
        end, ch, {faControlAsciiMask, faControlLetterXor, faControlAsciiError, faControlAsciiErrorSecond});
  } else if (patsvc::CanEncodeAnsi(ch)) {
    v = AddControlCharInFlavorForm(
        end, ch, {faControlCodePageMask, faControlCodePageXor, faControlCodePageError, faControlCodePageErrorSecond});
  } else {
    v = AddControlCharInFlavorForm(
        end, ch, {faControlOtherMask, faControlOtherXor, faControlOtherError, faControlOtherErrorSecond});
  }
  // A declined form added no token, so the code below must not run: it would change the type of an
  // earlier token.
  if (v != ptvDefault) return v;
  TRegexTreeToken* t = Tree->Current;
  LastPos = end;
  // The tokens were added as valid, and this is where they are judged. An error form is invalid
  // even though the flavor has it, because having it means the engine reports the error.
  if (t->Aspect.Kind != rakCharacters || !Has(t->Aspect) || AspectIn(t->Aspect, kControlErrorForms)) {
    t->TokenType = rttInvalid;
    // An invalid item cannot be the end of a range, so the token before it is handed over to have
    // the range turned back into a hyphen.
    if (InClass) RangeToHyphen(t->PrevSignificant(), faClassRange.Index);
  } else {
    t->TokenType = InClass ? rttClassItem : rttToken;
  }
  return ptvDefault;
}

// --- Case conversion and quoting ---

bool TRegexParserFlavored::IsEscapedInQuote(int32_t Pos) {
  if (!InQuote || !Has(faQuoteEscapedBackslash)) return false;
  // The escape's backslash stands two characters before the end.
  int32_t p = Pos - CharBytesBefore(Pos);
  p -= CharBytesBefore(p);
  int count = 0;
  while (p > LastPos && CharBefore(p) == u'\\') {
    ++count;
    p -= CharBytesBefore(p);
  }
  return count % 2 == 1;
}

namespace {

bool IsCaseToken(const TRegexTreeToken* t) { return t && t->Aspect == faCaseConversionEscapes; }

}  // namespace

TRegexTreeToken* TRegexParserFlavored::AddCaseToken(int32_t Pos, char16_t Letter, uint8_t Type) {
  // The flag is saved first because the steps below change the quote state.
  const bool quoted = InQuote;
  TRegexTreeToken* t = NewTokenAt(Pos);
  if (quoted) {
    // The quoted text before the escape becomes a token of its own; the
    // quote goes on after the escape.
    EndQuote();
    // EndQuote can leave a different token current, so the pointer is fetched again. Setting the
    // fields through the old one could mark the wrong token.
    t = Tree->Current;
    InQuote = true;
  }
  t->Aspect = faCaseConversionEscapes;
  t->Char = Letter;
  t->TokenType = Type;
  return t;
}

TPatternTokenVerdict TRegexParserFlavored::ParseCaseCharEscape(int32_t Pos, char16_t Letter, uint8_t Type) {
  TRegexTreeToken* t = AddCaseToken(Pos, Letter, Type);
  const TRegexTreeToken* prev = t->Prev;
  if (IsCaseToken(prev) && prev->Char != u'E') {
    if (prev->Char == u'u' || prev->Char == u'l') {
      if (Helpful) t->TokenType = rttIncomplete;
    } else if (SpanReplaced) {
      t->TokenType = rttIncomplete;
      t->Prev->TokenType = rttIncomplete;
    }
  } else if (Helpful && (LowerSpan || UpperSpan)) {
    t->TokenType = rttIncomplete;
  }
  return ptvDefault;
}

TPatternTokenVerdict TRegexParserFlavored::ParseCaseSpanEscape(int32_t Pos, char16_t Letter, uint8_t Type) {
  // This comes first because an escaped backslash makes the letter plain quoted text, whatever the
  // flavor does with case conversion.
  if (IsEscapedInQuote(Pos)) return ptvFail;
  if (!Has(faCaseConversionEscapes)) {
    // In flavors without case conversion the letters mean nothing inside a quote, so they stay
    // part of the quoted text. Outside it they are a named error or an unknown letter.
    if (InQuote) return ptvFail;
    const TRegexAspect broken = Letter == u'L' ? faUpperLEscapeError : faUpperUEscapeError;
    if (Has(broken)) {
      AddTokenAt(Pos, rttInvalid, broken)->Char = Letter;
    } else {
      AddTokenAt(Pos, Type, faUnknownLetterEscape)->Char = Letter;
    }
    return ptvDefault;
  }
  TRegexTreeToken* t = AddCaseToken(Pos, Letter, Type);
  const TRegexTreeToken* prev = t->Prev;
  // The state is read before it is updated below, since the test and SpanReplaced need to know
  // what was open before this escape.
  const bool spanOpen = LowerSpan || UpperSpan;
  if (IsCaseToken(prev) &&
      (prev->Char == u'L' || prev->Char == u'U' || (prev->Char != u'E' && spanOpen)))
    t->TokenType = rttIncomplete;
  // An incomplete escape leaves the open span as it was. An accepted one replaces it, so the upper
  // and lower spans are not both open, and SpanReplaced tells ParseCaseCharEscape that this
  // happened.
  if (t->TokenType != rttIncomplete) {
    SpanReplaced = spanOpen;
    UpperSpan = Letter == u'U';
    LowerSpan = Letter == u'L';
  }
  return ptvDefault;
}

TPatternTokenVerdict TRegexParserFlavored::ParseQuoteStart(int32_t Pos, uint8_t Type) {
  TRegexTreeToken* t = NewTokenAt(Pos);
  t->TokenType = Type;
  t->Char = u'Q';
  // Without quoting, \Q is an unknown letter and no quote is started, so the text after it is
  // parsed as usual.
  if (!Helpful && !Has(faQuoteEnd) && !ExtraModeAt(t)) {
    t->Aspect = faUnknownLetterEscape;
    return ptvAccept;
  }
  t->Aspect = faQuoteEnd;
  // In Helpful or extra mode the quote is started even if the flavor lacks it. The token is
  // invalid, but the text after it is still treated as quoted.
  StartQuote();
  if (!Has(faQuoteEnd)) t->TokenType = rttInvalid;
  // In a class the separate aspect replaces the one set above, so this has to stay after the
  // general case.
  if (Type == rttClassItem && Has(faQuoteStart)) {
    t->Aspect = faQuoteStart;
    if (Helpful) t->TokenType = rttInvalid;
  }
  return ptvDefault;
}

TPatternTokenVerdict TRegexParserFlavored::ParseQuoteEnd(int32_t Pos, uint8_t Type) {
  if (IsEscapedInQuote(Pos)) return ptvFail;
  // The state is copied before the new token is made, because the branches below need to know what
  // was open when \E was reached.
  const bool quoted = InQuote, spanOpen = LowerSpan || UpperSpan, inClass = Type == rttClassItem;
  TRegexTreeToken* t = NewTokenAt(Pos);
  t->TokenType = Type;
  t->Char = u'E';
  const TRegexTreeToken* prev = t->Prev;
  if (!quoted && !spanOpen && IsCaseToken(prev) && (prev->Char == u'u' || prev->Char == u'l')) {
    t->Aspect = faCaseConversionEscapes;
  } else if (!quoted && !spanOpen && inClass && Has(faClassQuoteEnd)) {
    t->Aspect = faClassQuoteEnd;
    t->TokenType = rttClassItem;
  } else if (quoted || spanOpen || Has(faUpperEEscapeError)) {
    // When a quote and a case span are both open, the quote branch runs. The flags are then
    // cleared for both branches, so a single \E ends the quote and the span together.
    if (quoted || !spanOpen) {
      EndQuote();
      // EndQuote may have made another token current, and the checks below must apply to that one.
      t = Tree->Current;
      if (!Has(faQuoteEnd)) t->TokenType = rttInvalid;
      if (inClass && Has(faQuoteStart)) {
        t->Aspect = faQuoteStart;
        if (Helpful) t->TokenType = rttInvalid;
      }
    } else {
      t->Aspect = faCaseConversionEscapes;
      t->TokenType = rttToken;
    }
    LowerSpan = UpperSpan = SpanReplaced = false;
  } else if (Has(faQuoteEnd)) {
    t->Aspect = faQuoteEnd;
    // A stray \E is accepted by a flavor with quoting but keeps a reason aspect; Helpful mode
    // turns it into an incomplete token.
    t->ReasonAspect = faUpperEEscapeError;
    if (Helpful) t->TokenType = rttIncomplete;
  } else {
    t->Aspect = faUnknownLetterEscape;
  }
  return ptvDefault;
}

// --- Escapes outside a class ---

void TRegexParserFlavored::AddEscapeValidIfFlavorHas(int32_t Pos, TRegexAspect Aspect, char16_t Value, char16_t Ch) {
  TRegexTreeToken* t = AddTokenAt(Pos, Has(Aspect) ? rttToken : rttInvalid, Aspect);
  t->Char = Value;
  // The engine may still take an unsupported escape as a plain character. For "<" in a flavor
  // without word-start anchors, ReclassifyInvalidEscape can make it an escaped literal.
  if (t->TokenType == rttInvalid) ReclassifyInvalidEscape(Ch, rttToken);
}

// Kept whole: one case per escape letter.
TPatternTokenVerdict TRegexParserFlavored::FlavoredEscape(TPatternMatcherState* State, char16_t Ch, bool& Handled) {
  const int32_t end = MatchEnd(State);
  // The switch depends on this default: a return means the escape is finished, while a break
  // reaches the end, clears Handled and passes the escape to the base. A case must not add a token
  // and then break.
  Handled = true;
  auto addCharEscape = [&](TRegexAspect a, char16_t v) {
    AddEscapeValidIfFlavorHas(end, a, v, Ch);
    return ptvDefault;
  };
  auto addAnchorEscape = [&](TRegexAspect a) {
    AddEscapeValidIfFlavorHas(end, a, 0, Ch);
    return ptvDefault;
  };
  switch (Ch) {
    case u'(':
      if (!Has(faEscapedGroup)) break;
      {
        // The base action, under free-spacing, starts a group at its "(";
        // this group starts at the backslash.
        const int32_t start = LastPos;
        const TPatternTokenVerdict v = TRegexParser::ParseGroupOpen(State);
        TRegexTreeToken* g = Tree->Current;
        g->Aspect = faEscapedGroup;
        g->TokenType = rttToken;
        g->StartPos = start;
        // The length covers the backslash and the parenthesis, so it has to be measured from the
        // moved start.
        g->OpenLength = g->EndPos - start;
        return v;
      }
    case u')':
      if (!Has(faEscapedGroup)) break;
      {
        const TPatternTokenVerdict v = TRegexParser::ParseGroupClose(State);
        TRegexTreeToken* t = Tree->Current;
        // The base finds no open group for this parenthesis, so it is relabeled as the escaped
        // one. A flavor that allows it gets the two characters as literal text; otherwise the
        // token stays invalid.
        if (t->TokenType == rttInvalid && t->Aspect == faUnmatchedCloseParen) {
          t->Aspect = faEscapedCloseParen;
          if (Has(faEscapedCloseParen)) {
            t->TokenType = rttLiteral;
            t->Text = u"\\)";
          }
        } else {
          // The check for an empty group makes sense just when the parenthesis closed one.
          CheckEmptyGroup();
        }
        return v;
      }
    case u'|':
      if (!Has(faEscapedAlternation)) break;
      AddAlternation(end, faEscapedAlternation.Index);
      return ptvDefault;
    case u'+':
      if (!Has(faEscapedPlus)) break;
      // The bounds are one and -1, where -1 stands for no upper limit; the question mark below
      // uses zero and one.
      AddQuantifier(faEscapedPlus.Index, 1, -1, end, nullptr);
      return ptvDefault;
    case u'?':
      if (!Has(faEscapedQuestionMark)) break;
      AddQuantifier(faEscapedQuestionMark.Index, 0, 1, end, nullptr);
      return ptvDefault;
    // These anchors do not test for the capability first. A flavor that lacks one gets an invalid
    // token or a literal from the helper, not the base action.
    case u'\'': return addAnchorEscape(faSubjectVeryEndQuote);
    case u'<': return addAnchorEscape(faWordStartAngle);
    case u'>': return addAnchorEscape(faWordEndAngle);
    case u'`':
      return addAnchorEscape(Has(faAttemptStartBacktick) ? faAttemptStartBacktick : faSubjectStartBacktick);
    case u'A':
      // From here on many cases test first, because the base already knows another meaning for the
      // letter. It must be overridden just in flavors that differ.
      if (Has(faAttemptStartA)) return addAnchorEscape(faAttemptStartA);
      break;
    case u'G':
      if (Has(faAttemptStartG)) return addAnchorEscape(faAttemptStartG);
      break;
    case u'Z':
      if (Has(faUpperZSecondMeaning)) return addAnchorEscape(faUpperZSecondMeaning);
      break;
    case u'B':
      if (Has(faUpperBBackslashEscape)) return addCharEscape(faUpperBBackslashEscape, u'\\');
      break;
    case u'b':
      if (Has(faBackspaceEscape)) return addCharEscape(faBackspaceEscape, 0x08);
      break;
    case u'v':
      if (Has(faVerticalTabEscape)) return addCharEscape(faVerticalTabEscape, 0x0B);
      break;
    case u'n':
      // In string syntax the string has already turned this into a real line feed, so it gets the
      // string aspect instead of the regex one.
      if (StringSyntax()) return addCharEscape(faStringLineFeedEscape, 0x0A);
      break;
    case u'r':
      if (StringSyntax()) return addCharEscape(faStringCarriageReturnEscape, 0x0D);
      break;
    case u't':
      if (StringSyntax()) return addCharEscape(faStringTabEscape, 0x09);
      break;
    case u'c':
      // Only the \c itself becomes a token, so the next character is read on its own.
      if (!Has(faControlNoLetterLiteral)) break;
      AddTokenAt(end, rttToken, faControlNoLetterLiteral);
      return ptvDefault;
    case u'C':
      if (!RegexFlavorHasSingleDataUnit(Flavor)) break;
      AddTokenAt(end, rttIncomplete, faSingleDataUnit);
      return ptvDefault;
    case u'H':
    case u'h':
      if (!Has(faHexDigitShorthand)) break;
      AddTokenAt(end, rttToken, faHexDigitShorthand)->Char = Ch;
      return ptvDefault;
    case u'N':
      if (!Has(faNotLineBreakEscapeError)) break;
      AddTokenAt(end, rttInvalid, faNotLineBreakEscape);
      return ptvDefault;
    case u'x':
      if (!Has(faBareHexIsNul)) break;
      AddTokenAt(end, rttToken, faBareHexIsNul);
      return ptvDefault;
    case u'k':
      // The bounds are tested before CharAt looks ahead. If a "<" or a quote follows and more text
      // comes after it, \k is an unknown letter here; otherwise the base action decides.
      if (Has(faKEscapeError) && !Has(faKEscapeErrorSecondRule) && end < ParseEnd) {
        const char16_t next = CharAt(end);
        if ((next == u'<' || next == u'\'') && end + CharBytesAt(end) < ParseEnd)
          return addCharEscape(faUnknownLetterEscape, u'k');
      }
      break;
    case u'l':
    case u'u':
      if (Has(faCaseConversionEscapes)) return ParseCaseCharEscape(end, Ch, rttToken);
      break;
    case u'L':
    // Case spans and quotes are finished here in all flavors, since their helpers also produce the
    // error and unknown-letter results.
    case u'U': return ParseCaseSpanEscape(end, Ch, rttToken);
    case u'E': return ParseQuoteEnd(end, rttToken);
    case u'Q': return ParseQuoteStart(end, rttToken);
    default: break;
  }
  Handled = false;
  return ptvDefault;
}

void TRegexParserFlavored::CheckEscapeToken(char16_t Ch) {
  TRegexTreeToken* t = Tree->Current;
  const TRegexAspect a = t->Aspect;
  switch (a.Kind) {
    case rakDotAlternation:
      if (!Has(a)) t->TokenType = rttInvalid;
      break;
    case rakCharacters:
      // The base marks an unknown letter in its own way. Here it is valid unless extra mode is on.
      if (a == faUnknownLetterEscape) {
        if (!ExtraModeAt(t)) t->TokenType = rttToken;
      } else {
        if (a == faEscapedMetaChar || a == faEscapedLiteral) {
          // Which characters are special differs by flavor, so the aspect is decided again from
          // the flavor's own set. The limit of 255 comes before the cast to one byte, which would
          // turn 0x012A into 0x2A, a star.
          const TFlavorCharSet meta = RegexFlavorMetaChars(Flavor, false);
          t->Aspect = t->Char <= 255 && meta.Contains(uint8_t(t->Char)) ? faEscapedMetaChar : faEscapedLiteral;
        }
        // Validity is set in both directions: a form the base rejected becomes valid if the flavor
        // has it.
        if (!Has(t->Aspect))
          t->TokenType = rttInvalid;
        else if (t->TokenType == rttInvalid)
          t->TokenType = rttToken;
      }
      break;
    case rakAnchors:
      if (!Has(a)) t->TokenType = rttInvalid;
      break;
    case rakUnicode:
      if (Has(a)) break;
      t->Char = u'X';
      if (Helpful || Has(faUpperXEscapeError)) {
        t->TokenType = rttInvalid;
        // Returning here keeps the error. The call at the end of the method could otherwise turn
        // the letter into a plain character.
        return;
      }
      t->TokenType = rttToken;
      t->Aspect = faUnknownLetterEscape;
      break;
    case rakSpecial:
      if (AspectIn(a, RegexEscapeErrors)) {
        // An escape error the flavor does not have means the letter is harmless there, so it
        // becomes an unknown letter. If the flavor has the error, it is kept and the final call is
        // skipped.
        if (!Has(a) && !ExtraModeAt(t)) {
          t->TokenType = rttToken;
          t->Aspect = faUnknownLetterEscape;
        }
        return;
      }
      if (!Has(a)) t->TokenType = rttInvalid;
      break;
    default:
      // Of the remaining kinds, just character classes the flavor has can stand; other aspects are
      // treated as unsupported.
      if (!(a.Kind == rakClasses && Has(a))) t->TokenType = rttInvalid;
      break;
  }
  ReclassifyInvalidEscape(Ch, rttToken);
}

TPatternTokenVerdict TRegexParserFlavored::ParseEscape(TPatternMatcherState* State) {
  const char16_t ch = CharBefore(MatchEnd(State));
  bool handled;
  const TPatternTokenVerdict v = FlavoredEscape(State, ch, handled);
  if (handled) return v;
  // The base action must run first, because CheckEscapeToken corrects the token it leaves in
  // Tree->Current.
  const TPatternTokenVerdict base = TRegexParser::ParseEscape(State);
  CheckEscapeToken(ch);
  return base;
}

TPatternTokenVerdict TRegexParserFlavored::ParseTrailingBackslash(TPatternMatcherState* State) {
  const TPatternTokenVerdict v = TRegexParser::ParseTrailingBackslash(State);
  if (!InQuote || !Has(faQuoteTrailingBackslashError) || !Tree->Current) return v;
  const int32_t end = MatchEnd(State);
  TRegexTreeToken* cur = Tree->Current;
  int count = 0;
  int32_t p = end;
  // Backslashes are counted back from the end, within the current token. An even count means they
  // pair up as quoted text, so "\Qab\\" is accepted and "\Qab\" has one left over.
  while (p > cur->StartPos && CharBefore(p) == u'\\') {
    ++count;
    p -= CharBytesBefore(p);
  }
  if (count % 2 == 0) return v;
  const int32_t backslash = end - CharBytesBefore(end);
  TRegexTreeToken* t = cur;
  // The quoted text before the last backslash keeps its own token, which is shortened and
  // reloaded. If the backslash is all there is, the current token is reused for the error, so no
  // empty token is left.
  if (cur->StartPos < backslash) {
    cur->EndPos = backslash;
    cur->LoadText(*Source);
    LastPos = backslash;
    t = NewToken();
  }
  t->StartPos = backslash;
  t->EndPos = end;
  t->TokenType = rttInvalid;
  t->Aspect = faQuoteTrailingBackslashError;
  // A reused token can still hold the text it had as a quoted literal.
  t->Text.clear();
  LastPos = end;
  return v;
}

// --- Escapes inside a class ---

// Kept whole: one case per escape letter inside a class.
TPatternTokenVerdict TRegexParserFlavored::FlavoredClassEscape(TPatternMatcherState* State, char16_t Ch,
                                                               bool& Handled) {
  const int32_t end = MatchEnd(State);
  Handled = true;
  auto classChar = [&](TRegexAspect a, char16_t v) {
    AddTokenAt(end, rttClassItem, a)->Char = v;
    return ptvDefault;
  };
  auto optionalClassChar = [&](TRegexAspect a, char16_t v) { return Has(a) ? classChar(a, v) : ptvFail; };
  // In these classes the backslash is an ordinary character, so ptvFail with Handled set also
  // keeps the base action from reading an escape. The exceptions below are resolved by the string
  // or named by the flavor.
  if (Has(faClassBackslashLiteral)) {
    if (StringSyntax()) {
      switch (Ch) {
        case u'n': return optionalClassChar(faStringLineFeedEscape, 0x0A);
        case u'r': return optionalClassChar(faStringCarriageReturnEscape, 0x0D);
        case u't': return optionalClassChar(faStringTabEscape, 0x09);
        default: return ptvFail;
      }
    }
    // The line feed capability serves as the gate: without it none of the letters below is tried.
    if (!Has(faLineFeedEscape)) return ptvFail;
    switch (Ch) {
      case u'f': return optionalClassChar(faFormFeedEscape, 0x0C);
      case u'B': return optionalClassChar(faUpperBBackslashEscape, u'\\');
      case u'a': return optionalClassChar(faBellEscape, 0x07);
      case u'e': return optionalClassChar(faEscapeCharEscape, 0x1B);
      case u'n': return optionalClassChar(faLineFeedEscape, 0x0A);
      case u'r': return optionalClassChar(faCarriageReturnEscape, 0x0D);
      case u't': return optionalClassChar(faTabEscape, 0x09);
      case u'v': return optionalClassChar(faVerticalTabEscape, 0x0B);
      case u'b':
        if (!Has(faClassBackspaceEscape)) return ptvFail;
        AddTokenAt(end, rttClassItem, faClassBackspaceEscape)->Char = 0x08;
        return ptvDefault;
      default: return ptvFail;
    }
  }
  switch (Ch) {
    case u'u':
    case u'l':
      if (Has(faCaseConversionEscapes)) return ParseCaseCharEscape(end, Ch, rttClassItem);
      break;
    case u'v':
      if (Has(faVerticalTabEscape)) return classChar(faVerticalTabEscape, 0x0B);
      break;
    case u'x':
      if (!Has(faBareHexIsNul)) break;
      AddTokenAt(end, rttClassItem, faBareHexIsNul);
      return ptvDefault;
    case u'i':
    case u'I':
    case u'c':
    case u'C': {
      // The letters are handled for all flavors. Where they are not XML shorthands, the token
      // starts invalid and may be turned into an unknown letter below.
      TRegexTreeToken* t = AddTokenAt(end, Has(faXmlNameShorthands) ? rttClassItem : rttInvalid, faXmlNameShorthands);
      t->Char = Ch;
      if (t->TokenType == rttInvalid) ReclassifyInvalidEscape(Ch, rttClassItem);
      // A shorthand stands for a set and cannot end a range, so in "[a-\i]" the hyphen has to be a
      // literal.
      RangeToHyphen(t->Prev, faHyphenBeforeShorthand.Index);
      return ptvDefault;
    }
    case u'n':
      if (StringSyntax()) return classChar(faStringLineFeedEscape, 0x0A);
      break;
    case u'r':
      if (StringSyntax()) return classChar(faStringCarriageReturnEscape, 0x0D);
      break;
    case u't':
      if (StringSyntax()) return classChar(faStringTabEscape, 0x09);
      break;
    case u'Q': return ParseQuoteStart(end, rttClassItem);
    // Spans and quotes carry on inside a class with the same state as outside; the type passed
    // along tells the helpers where they are.
    case u'L':
    case u'U': return ParseCaseSpanEscape(end, Ch, rttClassItem);
    case u'E': return ParseQuoteEnd(end, rttClassItem);
    case u'B':
      if (Has(faUpperBBackslashEscape)) return classChar(faUpperBBackslashEscape, u'\\');
      break;
    case u'h':
    case u'H':
      if (!Has(faHexDigitShorthand)) break;
      AddTokenAt(end, rttClassItem, faHexDigitShorthand)->Char = Ch;
      // This is the same rule for range ends as for the XML shorthands.
      RangeToHyphen(Tree->Current->Prev, faHyphenBeforeShorthand.Index);
      return ptvDefault;
    default: break;
  }
  Handled = false;
  return ptvDefault;
}

// Kept whole: one case per aspect kind of an escape inside a class.
void TRegexParserFlavored::CheckClassEscapeToken(char16_t Ch) {
  TRegexTreeToken* t = Tree->Current;
  // Such a token already reports its own error, and the aspect tests below would overwrite it.
  if (t->TokenType == rttAfterSubtraction) return;
  const TRegexAspect a = t->Aspect;
  // This is the fallback in several branches: the escape loses its special meaning and the letter
  // becomes a plain class item.
  auto letter = [t](char16_t c) {
    t->TokenType = rttClassItem;
    t->Aspect = faUnknownLetterEscape;
    t->Char = c;
  };
  switch (a.Kind) {
    case rakDotAlternation:
      if (a == faNotLineBreakEscape) {
        // Without a class meaning for \N the letter stands for itself, except in extra mode. If
        // the class meaning exists but the general escape does not, the token is an error.
        if (!Has(faClassNotLineBreakEscape) && !ExtraModeAt(t)) {
          letter(u'N');
        } else if (!Has(faNotLineBreakEscape)) {
          t->TokenType = rttInvalid;
          t->Aspect = faClassNotLineBreakEscape;
        }
        return;
      }
      break;
    case rakCharacters:
      if (!Has(a))
        t->TokenType = rttInvalid;
      else if (t->TokenType == rttInvalid)
        t->TokenType = rttClassItem;
      break;
    case rakAnchors: {
      // The base uses its own aspect for \A, \G and \Z. A flavor that gives the letter another
      // meaning must be recognized by that aspect before the anchor is judged as missing.
      if (!Has(a)) {
        TRegexAspect own{};
        if (a == faSubjectStartA && Has(faAttemptStartA))
          own = faAttemptStartA;
        else if (a == faPreviousMatchEnd && Has(faAttemptStartG))
          own = faAttemptStartG;
        else if (a == faSubjectEndZ && Has(faUpperZSecondMeaning))
          own = faUpperZSecondMeaning;
        if (own == TRegexAspect{}) {
          letter(Ch);
          // The letter fallback has just made the token valid, so extra mode has to set the error
          // again afterward. ReclassifyInvalidEscape leaves it alone in that mode.
          if (ExtraModeAt(t)) t->TokenType = rttInvalid;
          break;
        }
        t->Aspect = own;
      }
      if (Has(faClassAnchorEscape) && !Helpful) {
        t->TokenType = rttClassItem;
        // The anchor is saved as the reason before the aspect is overwritten, so the token still
        // tells which anchor was written in the class.
        t->ReasonAspect = t->Aspect;
        t->Aspect = faClassAnchorEscape;
      } else if (!Helpful && !ExtraModeAt(t)) {
        letter(Ch);
      }
      break;
    }
    case rakUnicode:
      if (Has(a)) {
        if (!Helpful && !ExtraModeAt(t)) letter(u'X');
      } else if (Has(faUpperXEscapeError)) {
        t->TokenType = rttInvalid;
        t->Aspect = faUpperXEscapeError;
      } else {
        letter(u'X');
      }
      // The character is set for all three results, and the return skips the reclassification so
      // that an error stays one.
      t->Char = u'X';
      return;
    case rakSpecial:
      if (!Has(a)) letter(Ch);
      return;
    default:
      if (a == faClassGEscapeError) {
        if (!Has(a)) letter(Ch);
        return;
      }
      if (a.Kind != rakClasses || !Has(a)) {
        t->TokenType = rttInvalid;
      } else if (AspectIn(a, kNegatableShorthands) && UnicodeCategoryTable()[Ch] == ugcLu) {
        if (!Has(faClassNegatedShorthand)) {
          t->ReasonAspect = a;
          t->Aspect = faClassNegatedShorthand;
          t->TokenType = rttInvalid;
        } else if (Has(faClassNegatedShorthandAlone) && !t->IsSoleClassItem()) {
          t->ReasonAspect = a;
          t->Aspect = faClassNegatedShorthandAlone;
          t->TokenType = rttInvalid;
        }
      }
      break;
  }
  ReclassifyInvalidEscape(Ch, rttClassItem);
}

TPatternTokenVerdict TRegexParserFlavored::ParseClassEscape(TPatternMatcherState* State) {
  const char16_t ch = CharBefore(MatchEnd(State));
  bool handled;
  const TPatternTokenVerdict v = FlavoredClassEscape(State, ch, handled);
  if (handled) return v;
  // The field tells the base action which aspect a hyphen left before this escape should get. It
  // must go back to its usual value right after the call, or later hyphens would be labeled as
  // standing before a shorthand.
  PendingHyphenIndex = faHyphenBeforeShorthand.Index;
  const TPatternTokenVerdict base = TRegexParser::ParseClassEscape(State);
  PendingHyphenIndex = faHyphenLastInClass.Index;
  CheckClassEscapeToken(ch);
  return base;
}

}  // namespace vtq
