// The flavored replacement-text parser: each action of the plain parser's
// extended grammar asks the replacement flavor's table whether the text is
// syntax there, which token it becomes and whether it is an error.
#include "flavors/replace_parser_flavored.h"

#include "flavors/flavor_capability_names.h"
#include "flavors/flavor_capabilities.h"
#include "flavors/regex_options_flavored.h"
#include "flavors/regex_tree_flavored.h"

namespace vtq {

namespace {

// Turns matched replacement syntax into tokens as one flavor reads them. ClearEscape loads the
// flavor from the tree and resets the case state; after that, each action looks at the text ending
// at the matcher's position, tests capabilities with Has, and then adds a token, falls back to
// literal text or refuses with ptvFail. EscapeChar and LastPos carry the open escape and the end
// of the consumed text from one action to the next. References are settled by MarkComplete or
// MarkIncomplete, and the span flags kept by ParseCaseEscape decide the case conversion they
// receive.
constexpr char16_t kNoEscape = 0;

// Accepts null, so callers can walk Prev links without a check. A case escape that was marked
// incomplete or invalid no longer counts, which ends a run of escapes at that token.
bool IsCaseEscape(const TRegexTreeToken* t) {
  return t && t->TokenType == rttToken && t->Aspect == faReplaceCaseConversion;
}

// Reads digits in the given base; false when a character is no digit or
// the value does not fit 32 bits. Empty text reads as 0.
bool ReadDigits(const std::u16string& text, uint32_t base, uint64_t& value) {
  value = 0;
  for (char16_t c : text) {
    uint32_t d;
    if (c >= u'0' && c <= u'9')
      d = uint32_t(c - u'0');
    else if ((c | 0x20) >= u'a' && (c | 0x20) <= u'f')
      d = uint32_t((c | 0x20) - u'a' + 10);
    else
      return false;
    // Rejects digits that exist in a higher base, such as 8 when reading octal.
    if (d >= base) return false;
    value = value * base + d;
    // Testing after each digit keeps the 64-bit sum from overflowing: at most 0xFFFFFFFF times 16
    // plus 15 is reached before the test. On failure the value holds a partial result that callers
    // must not use.
    if (value > 0xFFFFFFFFull) return false;
  }
  return true;
}

// Tests one character at a time, so length does not matter. The hexadecimal text 100000000 passes
// here but fails in ReadDigits, and that difference lets callers tell a number that is too large
// from one that is malformed. Empty text passes.
bool AllDigits(const std::u16string& text, uint32_t base) {
  for (char16_t c : text) {
    uint64_t v;
    if (!ReadDigits(std::u16string(1, c), base, v)) return false;
  }
  return true;
}

}  // namespace

TRegexReplaceParserFlavored::TRegexReplaceParserFlavored(bool APlaceholders)
    : TRegexReplaceParser(APlaceholders, TDeferGrammar{}) {
  TRegexReplaceParserFlavored::BuildGrammar(APlaceholders);
}

TRegexReplaceParserFlavored::~TRegexReplaceParserFlavored() = default;

void TRegexReplaceParserFlavored::BuildGrammar(bool Placeholders) {
  // Set first, so that the flag already holds while the base builds the grammar.
  Extended = true;
  TRegexReplaceParser::BuildGrammar(Placeholders);
}

bool TRegexReplaceParserFlavored::Has(int Index) const { return ReplaceFlavorHas(ReplaceFlavor, Index); }
bool TRegexReplaceParserFlavored::Has(TRegexAspect Aspect) const { return ReplaceFlavorHas(ReplaceFlavor, Aspect); }

bool TRegexReplaceParserFlavored::StringSyntax() const { return Tree && Tree->Options && Tree->Options->StringSyntax; }

int32_t TRegexReplaceParserFlavored::TextEnd() const { return Matcher->SubjectEnd; }

TPatternTokenVerdict TRegexReplaceParserFlavored::Literal(TPatternMatcherState* State) {
  return TRegexReplaceParser::ParseLiteral(State);
}

// ---- setup and bookkeeping ----

void TRegexReplaceParserFlavored::ClearEscape() {
  TRegexReplaceParser::ClearEscape();
  // The flavor is read from the tree here, so the compiler must store it there before parsing
  // starts. A tree of another class, or none, gives flavor 0.
  const auto* tree = dynamic_cast<const TRegexTreeReplaceFlavored*>(Tree);
  ReplaceFlavor = tree ? tree->ReplaceFlavor : TRegexReplaceFlavor(0);
  const auto* options = Tree ? dynamic_cast<const TRegexOptionsFlavored*>(Tree->Options.get()) : nullptr;
  // Must follow the assignment from the tree, as it refines that value: .NET with a non-default
  // flavor choice is parsed by the ECMA row of the table.
  if (ReplaceFlavor == rrfDotNET11 && options && options->FlavorChoice != rofcDefault) ReplaceFlavor = rrfDotNETECMA11;
  LowerSpan = UpperSpan = SpanReplaced = false;
  // A quote that one text leaves open does not reach into the next one.
  InQuote = QuotedLowerSpan = QuotedUpperSpan = false;
}

bool TRegexReplaceParserFlavored::ShortensUndefinedGroup(int32_t) {
  if (EscapeChar == u'\\') return Has(faBackslashShortensMissingGroup);
  if (EscapeChar == u'$') return Has(faDollarShortensMissingGroup);
  return true;
}

TPatternTokenVerdict TRegexReplaceParserFlavored::AddToken(int32_t Pos, uint8_t Index) {
  // An index the flavor lacks is not simply refused. If the flavor treats an unknown escape of the
  // open kind as an error, or does so in helpful mode and Helpful is on, the text becomes an
  // invalid token; otherwise the result is ptvFail.
  if (Index < 128 && Has(Index)) return TRegexReplaceParser::AddToken(Pos, Index);
  const bool invalid =
      (EscapeChar == u'\\' &&
       (Has(faReplaceUnknownBackslashError) || (Has(faReplaceUnknownBackslashHelpful) && Helpful))) ||
      (EscapeChar == u'$' && (Has(faReplaceUnknownDollarError) || (Has(faReplaceUnknownDollarHelpful) && Helpful)));
  if (!invalid) return ptvFail;
  TRegexReplaceParser::AddToken(Pos, Index);
  Tree->Current->TokenType = rttInvalid;
  // Differs from the ptvDefault of AddInvalidReplaceToken: callers fill in Char or the case
  // conversion only on ptvDefault, so they leave this token alone.
  return ptvAccept;
}

TPatternTokenVerdict TRegexReplaceParserFlavored::AddInvalidReplaceToken(int32_t Pos, uint8_t Index) {
  // Makes the token without asking Has, because callers may pass an index the flavor does not
  // have, such as faReplaceOctalFrom256 when it has only the matching error capability. Moving
  // LastPos and clearing EscapeChar ends the escape.
  TRegexTreeToken* t = NewToken();
  t->EndPos = Pos;
  t->TokenType = rttInvalid;
  t->Aspect = {rakReplacement, Index};
  LastPos = Pos;
  EscapeChar = kNoEscape;
  return ptvDefault;
}

void TRegexReplaceParserFlavored::MarkIncomplete() {
  TRegexTreeToken* t = Tree->Current;
  if (t->TokenType == rttPlaceholder || Helpful) {
    TRegexReplaceParser::MarkIncomplete();
    return;
  }
  // The order of the tests sets the priority: the literal form for braced names, then literal
  // before empty for missing groups, then flavors that check groups at match time and so keep a
  // normal reference. What remains is incomplete. The literal forms load their text from Source.
  if (Has(faMissingNamedGroupLiteral) && t->Aspect == faReplaceBracedDollarName) {
    t->TokenType = rttToken;
    t->Aspect = faMissingNamedGroupLiteral;
    t->LoadText(*Source);
  } else if (Has(faMissingGroupLiteral) || Has(faMissingGroupEmpty)) {
    t->TokenType = rttToken;
    // The original aspect has to be saved before the next line overwrites it.
    t->ReasonAspect = t->Aspect;
    t->Aspect = Has(faMissingGroupLiteral) ? faMissingGroupLiteral : faMissingGroupEmpty;
    if (Has(faMissingGroupLiteral)) t->LoadText(*Source);
  } else if (ReplaceFlavorChecksGroupsAtMatch(ReplaceFlavor)) {
    t->TokenType = rttToken;
  } else {
    t->TokenType = rttIncomplete;
  }
}

void TRegexReplaceParserFlavored::MarkComplete() {
  TRegexTreeToken* t = Tree->Current;
  if (t->TokenType == rttPlaceholder) {
    TRegexReplaceParser::MarkComplete();
    return;
  }
  // In helpful mode, a reference to a group that may not take part in the match is flagged where
  // the flavor does not treat unset groups as empty. The original aspect moves to ReasonAspect,
  // from which ParseGroupNextDigit takes it back when another digit follows.
  if (Helpful && !Has(faUnsetGroupsEmpty) && OnCheckBackRefCanNonParticipating &&
      OnCheckBackRefCanNonParticipating(t->GroupNumber, t->GroupName)) {
    t->TokenType = rttInvalid;
    t->ReasonAspect = t->Aspect;
    t->Aspect = faUnsetGroupsEmpty;
  } else {
    t->TokenType = rttToken;
  }
  ApplySpanCase();
}

void TRegexReplaceParserFlavored::ApplySpanCase() {
  TRegexTreeToken* t = Tree->Current;
  if (!t) return;
  // Without the general case escapes there are no first-letter forms, so an open span alone
  // decides: 2 for lower case, 1 for upper case.
  if (!Has(faReplaceCaseConversion)) {
    if (LowerSpan)
      t->CaseConversion = 2;
    else if (UpperSpan)
      t->CaseConversion = 1;
    return;
  }
  bool firstUpper = false, firstLower = false;
  for (TRegexTreeToken* p = t->Prev; IsCaseEscape(p) && p->Char != u'E'; p = p->Prev) {
    // The leftmost of the run counts.
    if (p->Char == u'u') {
      firstUpper = true;
      firstLower = false;
    } else if (p->Char == u'l') {
      firstLower = true;
      firstUpper = false;
    }
  }
  if (LowerSpan)
    t->CaseConversion = firstUpper ? 6 : 2;
  else if (UpperSpan)
    t->CaseConversion = firstLower ? 7 : 1;
  else if (firstUpper)
    t->CaseConversion = 8;
  else if (firstLower)
    t->CaseConversion = 9;
}

// ---- escape starters ----

TPatternTokenVerdict TRegexReplaceParserFlavored::ParseBackslash(TPatternMatcherState* State) {
  // Looks for at least one capability of the flavor that starts with a backslash. If there is
  // none, the backslash is plain text and the verdict is ptvAccept instead of the base's.
  for (int i = 0; i < 128; ++i)
    if (Has(i) && ReplaceBackslashSyntax.Contains(uint8_t(i))) return TRegexReplaceParser::ParseBackslash(State);
  Literal(State);
  return ptvAccept;
}

TPatternTokenVerdict TRegexReplaceParserFlavored::ParseDollar(TPatternMatcherState* State) {
  for (int i = 0; i < 128; ++i)
    if (Has(i) && ReplaceDollarSyntax.Contains(uint8_t(i))) return TRegexReplaceParser::ParseDollar(State);
  Literal(State);
  return ptvAccept;
}

TPatternTokenVerdict TRegexReplaceParserFlavored::ParseEscapedBackslash(TPatternMatcherState* State) {
  const int32_t end = State->Position.Offset;
  // An empty match means that nothing recognized follows the backslash. The position tells a
  // backslash at the end of the text from one before an unknown character, since flavors rule on
  // the two separately; the error capability is tested first, and literal text is the last resort.
  if (State->Token->Kind == tkEmpty) {
    if (end >= TextEnd()) {
      if (Has(faReplaceTrailingBackslashError)) return AddInvalidReplaceToken(end, faReplaceTrailingBackslashError);
      if (Has(faReplaceTrailingBackslashToken)) return AddToken(end, faReplaceTrailingBackslashToken);
    } else {
      if (Has(faReplaceUnknownBackslashError)) return AddInvalidReplaceToken(end, faReplaceUnknownBackslashError);
      if (Has(faReplaceUnknownBackslashHelpful)) return AddToken(end, faReplaceUnknownBackslashHelpful);
    }
    return Literal(State);
  }
  if (!Has(faReplaceEscapedBackslash)) return ptvFail;
  const TPatternTokenVerdict v = AddToken(end, faReplaceEscapedBackslash);
  if (v == ptvDefault) Tree->Current->Char = u'\\';
  return v;
}

TPatternTokenVerdict TRegexReplaceParserFlavored::ParseEscapedDollar(TPatternMatcherState* State) {
  const int32_t end = State->Position.Offset;
  // Mirrors ParseEscapedBackslash with the dollar capabilities, except that a doubled dollar is
  // left to the base.
  if (State->Token->Kind == tkEmpty) {
    if (end >= TextEnd()) {
      if (Has(faReplaceTrailingDollarError)) return AddInvalidReplaceToken(end, faReplaceTrailingDollarError);
      if (Has(faReplaceTrailingDollarToken)) return AddToken(end, faReplaceTrailingDollarToken);
    } else {
      if (Has(faReplaceUnknownDollarError)) return AddInvalidReplaceToken(end, faReplaceUnknownDollarError);
      if (Has(faReplaceUnknownDollarHelpful)) return AddToken(end, faReplaceUnknownDollarHelpful);
    }
    return Literal(State);
  }
  return TRegexReplaceParser::ParseEscapedDollar(State);
}

// ---- references and special tokens ----

TPatternTokenVerdict TRegexReplaceParserFlavored::ParseWholeMatch(TPatternMatcherState* State) {
  const int32_t end = State->Position.Offset;
  TPatternTokenVerdict v;
  // A bare ampersand is a reference only in flavors that have it. For \& the flavor may instead
  // define an escaped ampersand, whose token carries the character itself; that test must precede
  // the base call, which reads the whole match.
  if (EscapeChar == kNoEscape) {
    if (!Has(faReplaceBareAmpersand)) return Literal(State);
    v = TRegexReplaceParser::AddToken(end, faReplaceBareAmpersand.Index);
  } else if (EscapeChar == u'\\' && Has(faReplaceEscapedAmpersand)) {
    v = AddToken(end, faReplaceEscapedAmpersand);
    if (v == ptvDefault) Tree->Current->Char = u'&';
  } else {
    v = TRegexReplaceParser::ParseWholeMatch(State);
  }
  if (v == ptvDefault) ApplySpanCase();
  return v;
}

TPatternTokenVerdict TRegexReplaceParserFlavored::ParseLastGroup(TPatternMatcherState* State) {
  // Highest-group syntax is preferred over last-group syntax. When the flavor has neither, the
  // last-group index is still passed on, so that AddToken can refuse it or mark it invalid.
  const TRegexAspect index =
      EscapeChar == u'$'
          ? (Has(faReplaceHighestGroupDollar) ? faReplaceHighestGroupDollar : faReplaceLastGroupDollar)
          : (Has(faReplaceHighestGroupBackslash) ? faReplaceHighestGroupBackslash : faReplaceLastGroupBackslash);
  const TPatternTokenVerdict v = AddToken(State->Position.Offset, index);
  if (v == ptvDefault) ApplySpanCase();
  return v;
}

TPatternTokenVerdict TRegexReplaceParserFlavored::ParseGroupNumber(TPatternMatcherState* State) {
  const int32_t end = State->Position.Offset;
  // "$01" to "$09" where "$0" is no reference of its own but two-digit
  // references are: the zero starts the reference to groups 1 to 9, which
  // the next digit completes.
  if (EscapeChar == u'$' && PendingCase == 0 && GroupRef->AsCardinal() == 0 && !Has(faReplaceWholeMatchDollarZero) &&
      Has(faReplaceTwoDigitDollarGroup) && Has(faReplaceDollarGroup) && end < Source->Size) {
    PosKVEdit p = Source->PosAt(end);
    const char16_t next = Source->NextChar(p);
    if (next >= u'1' && next <= u'9') {
      const TPatternTokenVerdict v = TRegexReplaceParser::AddToken(end, faReplaceDollarGroup.Index);
      // Sets the escape again so that the next digit still belongs to the dollar reference. In $03
      // the zero makes the token here and the 3 reaches ParseGroupNextDigit.
      EscapeChar = u'$';
      return v;
    }
  }
  return TRegexReplaceParser::ParseGroupNumber(State);
}

TPatternTokenVerdict TRegexReplaceParserFlavored::ParseGroupNextDigit(TPatternMatcherState* State) {
  const int32_t end = State->Position.Offset;
  TRegexTreeToken* cur = Tree->Current;
  // Before the first repetition, without a current token, or when no text was added since LastPos,
  // there is no further digit to judge here.
  if (State->Repeat == 0 || !cur || end <= LastPos) return TRegexReplaceParser::ParseGroupNextDigit(State);
  const bool backslash = EscapeChar == u'\\';
  if (!backslash && cur->Aspect == faReplaceDollarGroup && cur->GroupNumber == 0 && cur->TokenType == rttToken) {
    // The "$0" of a leading-zero reference: without its group the three
    // characters are text.
    PosKVEdit p = Source->PosAt(end);
    const int32_t number = Source->PrevChar(p) - u'0';
    // Without a callback the group counts as missing. For $03 with no group 3, the existing token
    // is turned in place into the literal $03, so no second token is needed.
    if (!(OnCheckBackRef && OnCheckBackRef(number, std::u16string(), true))) {
      cur->EndPos = end;
      cur->TokenType = rttLiteral;
      cur->Aspect = {};
      cur->LoadText(*Source);
      LastPos = end;
      EscapeChar = kNoEscape;
      return ptvDefault;
    }
  }
  const TRegexAspect c = backslash ? faReplaceTwoDigitBackslashGroup : faReplaceTwoDigitDollarGroup;
  if (!Has(c)) {
    // The second digit is literal text.
    EscapeChar = kNoEscape;
    return Literal(State);
  }
  // Decides whether a reference already found missing swallows the next digit. The literal form
  // does; the empty form does so unless the flavor keeps a digit after a missing group as text.
  const bool grows = cur->Aspect == faMissingGroupLiteral ||
                     (cur->Aspect == faMissingGroupEmpty &&
                      !(backslash ? Has(faBackslashDigitAfterMissingLiteral) : Has(faDollarDigitAfterMissingLiteral)));
  if (cur->Aspect == faMissingGroupEmpty && !grows) {
    EscapeChar = kNoEscape;
    return Literal(State);
  }
  if (grows && cur->TokenType == rttToken) {
    PosKVEdit p = Source->PosAt(end);
    const char16_t digit = Source->PrevChar(p);
    LastPos = end;
    cur->EndPos = end;
    cur->Text += digit;
    // For $12 with group 1 missing, the token holds 1 and becomes 1 * 10 + 2 = 12, and its text
    // gains the 2. With $00 the number stays 0, so the recorded reason is left unchanged.
    cur->GroupNumber = cur->GroupNumber * 10 + (digit - u'0');
    if (cur->GroupNumber > 0) cur->ReasonAspect = c;
    EscapeChar = kNoEscape;
    return ptvDefault;
  }
  // Undoes the helpful-mode replacement made by MarkComplete, so that the base sees the
  // reference's own aspect when it handles the new digit.
  if (cur->Aspect == faUnsetGroupsEmpty) {
    cur->Aspect = cur->ReasonAspect;
    cur->ReasonAspect = {};
  }
  return TRegexReplaceParser::ParseGroupNextDigit(State);
}

TPatternTokenVerdict TRegexReplaceParserFlavored::ParseCaseLetter(TPatternMatcherState* State) {
  if (State->Repeat == 0) return TRegexReplaceParser::ParseCaseLetter(State);
  if (!Has(faReplaceUnknownBackslashError) && !Has(faReplaceUnknownBackslashHelpful) && !Has(faReplaceCaseGroup))
    return ptvFail;
  const TPatternTokenVerdict v = TRegexReplaceParser::ParseCaseLetter(State);
  // The base has just set PendingCase. Where the letter is a case escape in its own right, the
  // combined form is refused, and PendingCase must be cleared first, because ParseGroupNumber
  // tests it for the next reference.
  if (PendingCase == 1 || PendingCase == 2) {
    if (Has(faReplaceCaseConversion)) {
      PendingCase = 0;
      return ptvFail;
    }
    PosKVEdit p = Source->PosAt(State->Position.Offset);
    const char16_t letter = Source->PrevChar(p);
    if (Has(faReplaceCaseConversionR) && (letter == u'L' || letter == u'U')) {
      PendingCase = 0;
      return ptvFail;
    }
  }
  if (PendingCase == 4 && Has(faReplaceFirstLetterCaseCode)) PendingCase = 6;
  return v;
}

TPatternTokenVerdict TRegexReplaceParserFlavored::ParseNamedGroup(TPatternMatcherState* State) {
  const auto* d = static_cast<const TParseBackref*>(State->Token->Data);
  // The Zero index in the token's data identifies the $+{...} form; other named references go
  // straight to the base.
  if (!d || d->Zero != faReplacePlusBraceGroup.Index) return TRegexReplaceParser::ParseNamedGroup(State);
  // The $+{...} form.
  if (Has(faReplacePlusBraceGroup) || Has(faReplacePlusBraceGroupSecond) || Has(faReplacePlusBraceName)) {
    const std::u16string text = GroupRef->GetText();
    uint64_t number = 0;
    // The bound keeps the number within int32_t. Empty text or a number beyond the bound is not
    // numeric and takes the name branch below.
    const bool numeric = !text.empty() && AllDigits(text, 10) && ReadDigits(text, 10, number) && number < 0x7FFFFFFF;
    if (numeric) {
      if (Has(faReplacePlusBraceGroupSecond)) {
        // This form does not go through the base, so the group number is stored and checked by
        // hand.
        const TPatternTokenVerdict v = AddToken(State->Position.Offset, faReplacePlusBraceGroupSecond);
        if (v != ptvFail) {
          Tree->Current->GroupNumber = int32_t(number);
          if (v == ptvDefault) CheckGroup(false);
        }
        return v;
      }
      if (Has(faReplacePlusBraceGroup)) return TRegexReplaceParser::ParseNamedGroup(State);
    } else if (Has(faReplacePlusBraceName)) {
      return TRegexReplaceParser::ParseNamedGroup(State);
    }
    return ptvFail;
  }
  // The flavor has none of the braced forms but knows $+ itself, so the longer form is refused.
  if (Has(faReplaceLastGroupDollar) || Has(faReplaceHighestGroupDollar)) return ptvFail;
  return TRegexReplaceParser::ParseNamedGroup(State);
}

// ---- character escapes ----

TPatternTokenVerdict TRegexReplaceParserFlavored::ParseControlEscape(TPatternMatcherState* State) {
  PosKVEdit p = Source->PosAt(State->Position.Offset);
  uint8_t index;
  // The letter just consumed selects the capability. A letter without a case of its own is taken
  // as the vertical tab, and AddToken then rules on whether the flavor has the escape.
  switch (Source->PrevChar(p)) {
    case u'a': index = faReplaceBellEscape.Index; break;
    case u'b': index = faReplaceBackspaceEscape.Index; break;
    case u'e': index = faReplaceEscapeCharEscape.Index; break;
    case u'f': index = faReplaceFormFeedEscape.Index; break;
    case u'n': index = X(faReplaceLineFeedEscape, faReplaceStringLineFeedEscape); break;
    case u'r': index = X(faReplaceCarriageReturnEscape, faReplaceStringCarriageReturnEscape); break;
    case u't': index = X(faReplaceTabEscape, faReplaceStringTabEscape); break;
    default: index = faReplaceVerticalTabEscape.Index; break;
  }
  return AddToken(State->Position.Offset, index);
}

TPatternTokenVerdict TRegexReplaceParserFlavored::ParseHexEscape(TPatternMatcherState* State) {
  const int32_t end = State->Position.Offset;
  const auto* d = dynamic_cast<const TParsePair*>(State->Token->Data);
  // Without a digit pair in the token data this is a bare \x, accepted only as a form of its own.
  if (!d) return Has(faReplaceBareHex) ? AddToken(end, faReplaceBareHex) : ptvFail;
  const std::u16string digits = HexDigits->GetText();
  const bool braced = d->Plain == faReplaceHexBraced.Index;
  TPatternTokenVerdict v;
  if (digits.empty()) {
    if (Has(faReplaceHexEmptyBracesError)) {
      v = AddInvalidReplaceToken(end, faReplaceHexEmptyBracesError);
      Tree->Current->TokenType = rttIncomplete;
      return v;
    }
    if (!Has(faReplaceHexEmptyBraces)) return ptvFail;
    v = AddToken(end, faReplaceHexEmptyBraces);
  } else {
    uint64_t value = 0;
    if (!AllDigits(digits, 16)) return ptvFail;
    // Braced values above 0xFFFF count as too large: \x{10FFFF} goes on to the test below. An
    // unbraced run such as \x12345 is passed on whole, and AddCharValue decides whether to cut or
    // reject it.
    if (ReadDigits(digits, 16, value) && !(braced && value > 0xFFFF))
      return AddCharValue(end, X(d->Plain, d->String), uint32_t(value));
    if (!Has(faReplaceHexTooLarge)) return ptvFail;
    v = AddToken(end, faReplaceHexTooLarge);
  }
  if (v == ptvDefault && Helpful) Tree->Current->TokenType = rttIncomplete;
  return v;
}

TPatternTokenVerdict TRegexReplaceParserFlavored::AddCharToken(int32_t Pos, uint8_t Index, char16_t Ch) {
  return AddCharValue(Pos, Index, Ch);
}

// Takes 32 bits so that the limits below see the full value before it is cut to one character. The
// steps may rewrite Index, so their order matters: the last one uses the form chosen by the
// earlier ones.
TPatternTokenVerdict TRegexReplaceParserFlavored::AddCharValue(int32_t Pos, uint8_t Index, uint32_t Value) {
  // 1. The \U forms, where \U may be a case escape or "\U" and a group number.
  if (Index == X(faReplaceUnicodeEightDigits, faReplaceStringUnicodeEightDigits) ||
      Index == X(faReplaceUnicodeLeadingZeros, faReplaceStringUnicodeLeadingZeros)) {
    if (!Has(Index) && (Has(faReplaceCaseConversion) || Has(faReplaceCaseConversionR))) return ptvFail;
    // Leaves short decimal-looking runs to the other reading of \U. \U12 spans four characters,
    // its value 0x12 is 18 and its low digit is 2, so it is refused; \U1A has a low digit of 10
    // and is not.
    if (Index == X(faReplaceUnicodeLeadingZeros, faReplaceStringUnicodeLeadingZeros) && !Has(Index) &&
        (Has(faReplaceUnknownBackslashError) || (Has(faReplaceUnknownBackslashHelpful) && Helpful)) &&
        Pos - LastPos <= 4 && Value < 100 && (Value & 15) <= 9)
      return ptvFail;
  }
  // 2. The \u forms.
  if (Index == X(faReplaceUnicodeFourDigits, faReplaceStringUnicodeFourDigits) ||
      Index == X(faReplaceUnicodeBraced, faReplaceStringUnicodeBraced)) {
    if (Index == X(faReplaceUnicodeFourDigits, faReplaceStringUnicodeFourDigits)) {
      if (Value <= 127)
        Index = X(faReplaceUnicodeAscii, faReplaceStringUnicodeAscii);
      else if (Value <= 255 && Has(X(faReplaceUnicodeLatin1, faReplaceStringUnicodeLatin1)))
        Index = X(faReplaceUnicodeLatin1, faReplaceStringUnicodeLatin1);
    }
    if (!Has(Index) && Has(faReplaceCaseConversion)) return ptvFail;
  }
  // 3. Runs of hexadecimal digits read with the longest form the flavor has.
  const uint8_t twoDigits = X(faReplaceHexTwoDigits, faReplaceStringHexTwoDigits),
                fourDigits = X(faReplaceHexFourDigits, faReplaceStringHexFourDigits),
                longRun = X(faReplaceHexLongRun, faReplaceStringHexLongRun),
                longRunCut = X(faReplaceHexLongRunCut, faReplaceStringHexLongRunCut);
  uint8_t reason = 0;
  // A four-digit run in a flavor with only two-digit escapes is treated as a long run, provided
  // the flavor has a rule for those.
  if (Index == fourDigits && !Has(fourDigits) && Has(twoDigits)) {
    if (!Has(longRun) && !Has(longRunCut)) return ptvFail;
    Index = longRun;
  }
  if (Index == longRun) {
    uint8_t form;
    uint32_t limit;
    if (Has(fourDigits)) {
      form = fourDigits;
      limit = 0xFFFF;
    } else if (Has(twoDigits)) {
      form = twoDigits;
      limit = 0xFF;
    } else {
      return ptvFail;
    }
    Index = form;
    if (Has(longRun)) {
      // For \x1234 with two-digit escapes the limit is 0xFF: under the long-run rule 0x1234
      // exceeds it and becomes an invalid token, while under the cut rule the mask leaves 0x34.
      if (Value > limit) {
        TRegexTreeToken* t = NewToken();
        t->EndPos = Pos;
        t->TokenType = rttInvalid;
        t->Aspect = {rakReplacement, form};
        t->ReasonAspect = {rakReplacement, longRun};
        LastPos = Pos;
        EscapeChar = kNoEscape;
        return ptvDefault;
      }
      reason = longRun;
    } else if (Has(longRunCut)) {
      Value &= limit;
      reason = longRunCut;
    } else {
      return ptvFail;
    }
  }
  // 4. The token.
  const TPatternTokenVerdict v = TRegexReplaceParser::AddCharToken(Pos, Index, char16_t(Value & 0xFFFF));
  if (v == ptvDefault && reason) Tree->Current->ReasonAspect = {rakReplacement, reason};
  return v;
}

TPatternTokenVerdict TRegexReplaceParserFlavored::ParseOctalEscape(TPatternMatcherState* State) {
  const int32_t end = State->Position.Offset;
  const std::u16string t = OctalDigits->GetText();
  uint64_t v64 = 0;
  if (t.empty() || !ReadDigits(t, 8, v64)) return ptvFail;
  const uint32_t v = uint32_t(v64);
  // True when the flavor has none of the listed capabilities. The escape is then passed to
  // AddToken anyway, so that the unknown-backslash rule can apply; if a competing one exists, such
  // as \0 for the whole match, the longer octal form is refused.
  auto none = [this](std::initializer_list<TRegexAspect> capabilities) {
    for (TRegexAspect c : capabilities)
      if (Has(c)) return false;
    return true;
  };
  TPatternTokenVerdict r = ptvFail;
  if (t == u"0") {
    if (!Has(faReplaceOctalZero)) return ptvFail;
    r = AddToken(end, faReplaceOctalZero);
  } else if (t[0] == u'0') {
    if (v == 0 || v > 255) return ptvFail;
    // The value is tested before the length: \0200 is 128 and takes the high form, \0101 (65) the
    // four-digit form, \012 (10) the three-digit form and \07 the two-digit form.
    if (v >= 128) {
      if (!(Has(faReplaceOctalZeroHigh) || Has(faReplaceOctalZeroHighOther) || Has(faReplaceOctalZeroFourDigits) ||
            none({faReplaceWholeMatchBackslashZero, faReplaceOctalZero, faReplaceOctalZeroThreeDigits,
                  faReplaceOctalZeroTwoDigits})))
        return ptvFail;
      r = AddToken(end, faReplaceOctalZeroHigh);
    } else if (t.size() == 4) {
      if (!(Has(faReplaceOctalZeroFourDigits) || none({faReplaceWholeMatchBackslashZero, faReplaceOctalZero,
                                                       faReplaceOctalZeroThreeDigits, faReplaceOctalZeroTwoDigits})))
        return ptvFail;
      r = AddToken(end, faReplaceOctalZeroFourDigits);
    } else if (t.size() == 3) {
      if (!(Has(faReplaceOctalZeroThreeDigits) ||
            none({faReplaceWholeMatchBackslashZero, faReplaceOctalZero, faReplaceOctalZeroTwoDigits})))
        return ptvFail;
      r = AddToken(end, faReplaceOctalZeroThreeDigits);
    } else {
      if (!(Has(faReplaceOctalZeroTwoDigits) || none({faReplaceWholeMatchBackslashZero, faReplaceOctalZero})))
        return ptvFail;
      r = AddToken(end, faReplaceOctalZeroTwoDigits);
    }
  } else {
    if (t.size() == 4) return ptvFail;
    // Without a leading zero the value picks the capability, from the top down: \400 is 256, \200
    // is 128, \100 is 64, \10 is 8 and \7 falls below 8. The error variants store the ordinary
    // index in an invalid token.
    if (v >= 256) {
      if (Has(faReplaceOctalFrom256))
        r = AddToken(end, faReplaceOctalFrom256);
      else if (Has(faReplaceOctalFrom256Error))
        r = AddInvalidReplaceToken(end, faReplaceOctalFrom256);
      else
        return ptvFail;
    } else if (v >= 128) {
      if (Has(faReplaceOctalFrom128))
        r = AddToken(end, faReplaceOctalFrom128);
      else if (Has(faReplaceOctalFrom128Error))
        r = AddInvalidReplaceToken(end, faReplaceOctalFrom128);
      else
        return ptvFail;
    } else if (v >= 64) {
      if (!Has(faReplaceOctalFrom64)) return ptvFail;
      r = AddToken(end, faReplaceOctalFrom64);
    } else if (v >= 8) {
      if (!Has(faReplaceOctalFrom8)) return ptvFail;
      r = AddToken(end, faReplaceOctalFrom8);
    } else {
      if (!Has(faReplaceOctalBelow8)) return ptvFail;
      r = AddToken(end, faReplaceOctalBelow8);
    }
  }
  if (r == ptvDefault) Tree->Current->Char = char16_t(v & 0xFFFF);
  return r;
}

TPatternTokenVerdict TRegexReplaceParserFlavored::ParseOctalBraces(TPatternMatcherState* State) {
  const int32_t end = State->Position.Offset;
  const std::u16string digits = OctalDigits->GetText();
  TPatternTokenVerdict v;
  if (digits.empty()) {
    if (Has(faReplaceOctalEmptyBracesError)) {
      v = AddInvalidReplaceToken(end, faReplaceOctalEmptyBracesError);
      Tree->Current->TokenType = rttIncomplete;
      return v;
    }
    if (!Has(faReplaceOctalEmptyBraces)) return ptvFail;
    v = AddToken(end, faReplaceOctalEmptyBraces);
  } else {
    if (!AllDigits(digits, 8)) return ptvFail;
    uint64_t value = 0;
    // Values that fit 32 bits are left to the base. \o{40000000000} equals 2 to the power 32, so
    // it is the first that ReadDigits rejects as too large.
    if (ReadDigits(digits, 8, value)) return TRegexReplaceParser::ParseOctalBraces(State);
    if (!Has(faReplaceOctalBracesTooLarge)) return ptvFail;
    v = AddToken(end, faReplaceOctalBracesTooLarge);
  }
  if (v == ptvDefault && Helpful) Tree->Current->TokenType = rttIncomplete;
  return v;
}

TPatternTokenVerdict TRegexReplaceParserFlavored::ParseCaseEscape(TPatternMatcherState* State) {
  PosKVEdit p = Source->PosAt(State->Position.Offset);
  const char16_t letter = Source->PrevChar(p);
  const bool spanLetter = letter == u'E' || letter == u'L' || letter == u'U';
  // Saved before AddToken changes the current token, as the rules below depend on what stood
  // directly before this escape.
  TRegexTreeToken* before = Tree->Current;
  const TPatternTokenVerdict v = AddToken(
      State->Position.Offset,
      (spanLetter && Has(faReplaceCaseConversionR) ? faReplaceCaseConversionR : faReplaceCaseConversion).Index);
  // A refused or invalid escape leaves the span and quote state untouched.
  if (v != ptvDefault) return v;
  TRegexTreeToken* t = Tree->Current;
  t->Char = letter;
  const bool spanOpen = LowerSpan || UpperSpan;
  const bool caseBefore = IsCaseEscape(before) && before != t && before->Char != u'E';
  switch (letter) {
    case u'E':
      // Inside a quote, \E ends only the quote and brings back the span saved by \Q. After \U\Qx\E
      // upper case is still in force, and a further \E ends it.
      if (InQuote) {
        InQuote = false;
        LowerSpan = QuotedLowerSpan;
        UpperSpan = QuotedUpperSpan;
      } else {
        LowerSpan = UpperSpan = SpanReplaced = false;
      }
      break;
    case u'L':
    case u'U':
      if (Has(faReplaceCaseConversion) && caseBefore && (before->Char == u'L' || before->Char == u'U' || spanOpen))
        t->TokenType = rttIncomplete;
      // An incomplete \L or \U opens no span: in \L\U$1 the \U is marked incomplete and lower case
      // stays in effect.
      if (t->TokenType == rttToken) {
        SpanReplaced = spanOpen;
        UpperSpan = letter == u'U';
        LowerSpan = letter == u'L';
        // Clears what \Q saved, so a span opened inside a quote is closed by the \E that ends the
        // quote, and the span from before does not return.
        QuotedLowerSpan = QuotedUpperSpan = false;
      }
      break;
    case u'l':
    case u'u':
      if (!Has(faReplaceCaseConversion)) break;
      if (caseBefore) {
        if (before->Char == u'l' || before->Char == u'u') {
          // A second first-letter escape in a row is reported only in helpful mode. Directly after
          // another case escape while SpanReplaced is set, both tokens are marked incomplete
          // whatever the mode.
          if (Helpful) t->TokenType = rttIncomplete;
        } else if (SpanReplaced) {
          t->TokenType = rttIncomplete;
          before->TokenType = rttIncomplete;
        }
      } else if (Helpful && spanOpen) {
        t->TokenType = rttIncomplete;
      }
      break;
    case u'Q':
      // A \Q inside an open quote is ignored here; otherwise it would overwrite the saved span
      // flags.
      if (Has(faReplaceCaseConversion) && !InQuote) {
        InQuote = true;
        QuotedLowerSpan = LowerSpan;
        QuotedUpperSpan = UpperSpan;
      }
      break;
    default:
      break;
  }
  return v;
}

}  // namespace vtq
