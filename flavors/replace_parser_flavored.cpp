// The flavored replacement-text parser: each action of the plain parser's
// extended grammar asks the replacement flavor's table whether the text is
// syntax there, which token it becomes and whether it is an error.
#include "flavors/replace_parser_flavored.h"

#include "flavors/flavor_aspects.h"
#include "flavors/flavor_capabilities.h"
#include "flavors/regex_options_flavored.h"
#include "flavors/regex_tree_flavored.h"

namespace vtq {

namespace {

constexpr char16_t kNoEscape = 0;

bool IsCaseEscape(const TRegexTreeToken* t) {
  return t && t->TokenType == rttToken && t->Aspect == TRegexAspect{9, 120};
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
    if (d >= base) return false;
    value = value * base + d;
    if (value > 0xFFFFFFFFull) return false;
  }
  return true;
}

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
  const auto* tree = dynamic_cast<const TRegexTreeReplaceFlavored*>(Tree);
  ReplaceFlavor = tree ? tree->ReplaceFlavor : TRegexReplaceFlavor(0);
  const auto* options = Tree ? dynamic_cast<const TRegexOptionsFlavored*>(Tree->Options.get()) : nullptr;
  if (ReplaceFlavor == 9 && options && options->FlavorChoice != rofcDefault) ReplaceFlavor = TRegexReplaceFlavor(10);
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
  if (Index < 128 && Has(Index)) return TRegexReplaceParser::AddToken(Pos, Index);
  const bool invalid = (EscapeChar == u'\\' && (Has(8) || (Has(9) && Helpful))) ||
                       (EscapeChar == u'$' && (Has(12) || (Has(13) && Helpful)));
  if (!invalid) return ptvFail;
  TRegexReplaceParser::AddToken(Pos, Index);
  Tree->Current->TokenType = rttInvalid;
  return ptvAccept;
}

TPatternTokenVerdict TRegexReplaceParserFlavored::AddInvalidReplaceToken(int32_t Pos, uint8_t Index) {
  TRegexTreeToken* t = NewToken();
  t->EndPos = Pos;
  t->TokenType = rttInvalid;
  t->Aspect = {9, Index};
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
  if (Has(faMissingNamedGroupLiteral) && t->Aspect == TRegexAspect{9, 43}) {
    t->TokenType = rttToken;
    t->Aspect = {9, 44};
    t->LoadText(*Source);
  } else if (Has(faMissingGroupLiteral) || Has(faMissingGroupEmpty)) {
    t->TokenType = rttToken;
    t->ReasonAspect = t->Aspect;
    t->Aspect = Has(faMissingGroupLiteral) ? faMissingGroupLiteral : faMissingGroupEmpty;
    if (Has(faMissingGroupLiteral)) t->LoadText(*Source);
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
  if (Helpful && !Has(faUnsetGroupsEmpty) && OnCheckBackRefCanNonParticipating &&
      OnCheckBackRefCanNonParticipating(t->GroupNumber, t->GroupName)) {
    t->TokenType = rttInvalid;
    t->ReasonAspect = t->Aspect;
    t->Aspect = {9, 54};
  } else {
    t->TokenType = rttToken;
  }
  ApplySpanCase();
}

void TRegexReplaceParserFlavored::ApplySpanCase() {
  TRegexTreeToken* t = Tree->Current;
  if (!t) return;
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
  if (State->Token->Kind == tkEmpty) {
    if (end >= TextEnd()) {
      if (Has(10)) return AddInvalidReplaceToken(end, 10);
      if (Has(11)) return AddToken(end, 11);
    } else {
      if (Has(8)) return AddInvalidReplaceToken(end, 8);
      if (Has(9)) return AddToken(end, 9);
    }
    return Literal(State);
  }
  if (!Has(16)) return ptvFail;
  const TPatternTokenVerdict v = AddToken(end, 16);
  if (v == ptvDefault) Tree->Current->Char = u'\\';
  return v;
}

TPatternTokenVerdict TRegexReplaceParserFlavored::ParseEscapedDollar(TPatternMatcherState* State) {
  const int32_t end = State->Position.Offset;
  if (State->Token->Kind == tkEmpty) {
    if (end >= TextEnd()) {
      if (Has(14)) return AddInvalidReplaceToken(end, 14);
      if (Has(15)) return AddToken(end, 15);
    } else {
      if (Has(12)) return AddInvalidReplaceToken(end, 12);
      if (Has(13)) return AddToken(end, 13);
    }
    return Literal(State);
  }
  return TRegexReplaceParser::ParseEscapedDollar(State);
}

// ---- references and special tokens ----

TPatternTokenVerdict TRegexReplaceParserFlavored::ParseWholeMatch(TPatternMatcherState* State) {
  const int32_t end = State->Position.Offset;
  TPatternTokenVerdict v;
  if (EscapeChar == kNoEscape) {
    if (!Has(22)) return Literal(State);
    v = TRegexReplaceParser::AddToken(end, 22);
  } else if (EscapeChar == u'\\' && Has(19)) {
    v = AddToken(end, 19);
    if (v == ptvDefault) Tree->Current->Char = u'&';
  } else {
    v = TRegexReplaceParser::ParseWholeMatch(State);
  }
  if (v == ptvDefault) ApplySpanCase();
  return v;
}

TPatternTokenVerdict TRegexReplaceParserFlavored::ParseLastGroup(TPatternMatcherState* State) {
  const uint8_t index = EscapeChar == u'$' ? (Has(51) ? 51 : 50) : (Has(49) ? 49 : 48);
  const TPatternTokenVerdict v = AddToken(State->Position.Offset, index);
  if (v == ptvDefault) ApplySpanCase();
  return v;
}

TPatternTokenVerdict TRegexReplaceParserFlavored::ParseGroupNextDigit(TPatternMatcherState* State) {
  const int32_t end = State->Position.Offset;
  TRegexTreeToken* cur = Tree->Current;
  if (State->Repeat == 0 || !cur || end <= LastPos) return TRegexReplaceParser::ParseGroupNextDigit(State);
  const bool backslash = EscapeChar == u'\\';
  const uint8_t c = backslash ? 27 : 28;
  if (!Has(c)) {
    // The second digit is literal text.
    EscapeChar = kNoEscape;
    return Literal(State);
  }
  const bool grows = cur->Aspect == TRegexAspect{9, 53} ||
                     (cur->Aspect == TRegexAspect{9, 52} &&
                      !(backslash ? Has(faBackslashDigitAfterMissingLiteral) : Has(faDollarDigitAfterMissingLiteral)));
  if (cur->Aspect == TRegexAspect{9, 52} && !grows) {
    EscapeChar = kNoEscape;
    return Literal(State);
  }
  if (grows && cur->TokenType == rttToken) {
    PosKVEdit p = Source->PosAt(end);
    const char16_t digit = Source->PrevChar(p);
    LastPos = end;
    cur->EndPos = end;
    cur->Text += digit;
    cur->GroupNumber = cur->GroupNumber * 10 + (digit - u'0');
    if (cur->GroupNumber > 0) cur->ReasonAspect = {9, c};
    EscapeChar = kNoEscape;
    return ptvDefault;
  }
  if (cur->Aspect == TRegexAspect{9, 54}) {
    cur->Aspect = cur->ReasonAspect;
    cur->ReasonAspect = {};
  }
  return TRegexReplaceParser::ParseGroupNextDigit(State);
}

TPatternTokenVerdict TRegexReplaceParserFlavored::ParseCaseLetter(TPatternMatcherState* State) {
  if (State->Repeat == 0) return TRegexReplaceParser::ParseCaseLetter(State);
  if (!Has(8) && !Has(9) && !Has(33)) return ptvFail;
  const TPatternTokenVerdict v = TRegexReplaceParser::ParseCaseLetter(State);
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
  if (PendingCase == 4 && Has(35)) PendingCase = 6;
  return v;
}

TPatternTokenVerdict TRegexReplaceParserFlavored::ParseNamedGroup(TPatternMatcherState* State) {
  const auto* d = static_cast<const TParseBackref*>(State->Token->Data);
  if (!d || d->Zero != 45) return TRegexReplaceParser::ParseNamedGroup(State);
  // The $+{...} form.
  if (Has(45) || Has(46) || Has(47)) {
    const std::u16string text = GroupRef->GetText();
    uint64_t number = 0;
    const bool numeric = !text.empty() && AllDigits(text, 10) && ReadDigits(text, 10, number) && number < 0x7FFFFFFF;
    if (numeric) {
      if (Has(46)) {
        const TPatternTokenVerdict v = AddToken(State->Position.Offset, 46);
        if (v != ptvFail) {
          Tree->Current->GroupNumber = int32_t(number);
          if (v == ptvDefault) CheckGroup(false);
        }
        return v;
      }
      if (Has(45)) return TRegexReplaceParser::ParseNamedGroup(State);
    } else if (Has(47)) {
      return TRegexReplaceParser::ParseNamedGroup(State);
    }
    return ptvFail;
  }
  if (Has(50) || Has(51)) return ptvFail;
  return TRegexReplaceParser::ParseNamedGroup(State);
}

// ---- character escapes ----

TPatternTokenVerdict TRegexReplaceParserFlavored::ParseControlEscape(TPatternMatcherState* State) {
  PosKVEdit p = Source->PosAt(State->Position.Offset);
  uint8_t index;
  switch (Source->PrevChar(p)) {
    case u'a': index = 61; break;
    case u'b': index = 62; break;
    case u'e': index = 63; break;
    case u'f': index = 64; break;
    case u'n': index = X(65, 105); break;
    case u'r': index = X(66, 106); break;
    case u't': index = X(67, 107); break;
    default: index = 68; break;
  }
  return AddToken(State->Position.Offset, index);
}

TPatternTokenVerdict TRegexReplaceParserFlavored::ParseHexEscape(TPatternMatcherState* State) {
  const int32_t end = State->Position.Offset;
  const auto* d = dynamic_cast<const TParsePair*>(State->Token->Data);
  if (!d) return Has(85) ? AddToken(end, 85) : ptvFail;
  const std::u16string digits = HexDigits->GetText();
  const bool braced = d->Plain == 74;
  TPatternTokenVerdict v;
  if (digits.empty()) {
    if (Has(75)) {
      v = AddInvalidReplaceToken(end, 75);
      Tree->Current->TokenType = rttIncomplete;
      return v;
    }
    if (!Has(76)) return ptvFail;
    v = AddToken(end, 76);
  } else {
    uint64_t value = 0;
    if (!AllDigits(digits, 16)) return ptvFail;
    if (ReadDigits(digits, 16, value) && !(braced && value > 0xFFFF))
      return AddCharValue(end, X(d->Plain, d->String), uint32_t(value));
    if (!Has(77)) return ptvFail;
    v = AddToken(end, 77);
  }
  if (v == ptvDefault && Helpful) Tree->Current->TokenType = rttIncomplete;
  return v;
}

TPatternTokenVerdict TRegexReplaceParserFlavored::AddCharToken(int32_t Pos, uint8_t Index, char16_t Ch) {
  return AddCharValue(Pos, Index, Ch);
}

TPatternTokenVerdict TRegexReplaceParserFlavored::AddCharValue(int32_t Pos, uint8_t Index, uint32_t Value) {
  // 1. The \U forms, where \U may be a case escape or "\U" and a group number.
  if (Index == X(82, 118) || Index == X(83, 119)) {
    if (!Has(Index) && (Has(faReplaceCaseConversion) || Has(faReplaceCaseConversionR))) return ptvFail;
    if (Index == X(83, 119) && !Has(Index) && (Has(8) || (Has(9) && Helpful)) && Pos - LastPos <= 4 &&
        Value < 100 && (Value & 15) <= 9)
      return ptvFail;
  }
  // 2. The \u forms.
  if (Index == X(80, 116) || Index == X(81, 117)) {
    if (Index == X(80, 116)) {
      if (Value <= 127)
        Index = X(78, 114);
      else if (Value <= 255 && Has(X(79, 115)))
        Index = X(79, 115);
    }
    if (!Has(Index) && Has(faReplaceCaseConversion)) return ptvFail;
  }
  // 3. Runs of hexadecimal digits read with the longest form the flavor has.
  const uint8_t x70 = X(70, 109), x71 = X(71, 110), x72 = X(72, 111), x73 = X(73, 112);
  uint8_t reason = 0;
  if (Index == x71 && !Has(x71) && Has(x70)) {
    if (!Has(x72) && !Has(x73)) return ptvFail;
    Index = x72;
  }
  if (Index == x72) {
    uint8_t form;
    uint32_t limit;
    if (Has(x71)) {
      form = x71;
      limit = 0xFFFF;
    } else if (Has(x70)) {
      form = x70;
      limit = 0xFF;
    } else {
      return ptvFail;
    }
    Index = form;
    if (Has(x72)) {
      if (Value > limit) {
        TRegexTreeToken* t = NewToken();
        t->EndPos = Pos;
        t->TokenType = rttInvalid;
        t->Aspect = {9, form};
        t->ReasonAspect = {9, x72};
        LastPos = Pos;
        EscapeChar = kNoEscape;
        return ptvDefault;
      }
      reason = x72;
    } else if (Has(x73)) {
      Value &= limit;
      reason = x73;
    } else {
      return ptvFail;
    }
  }
  // 4. The token.
  const TPatternTokenVerdict v = TRegexReplaceParser::AddCharToken(Pos, Index, char16_t(Value & 0xFFFF));
  if (v == ptvDefault && reason) Tree->Current->ReasonAspect = {9, reason};
  return v;
}

TPatternTokenVerdict TRegexReplaceParserFlavored::ParseOctalEscape(TPatternMatcherState* State) {
  const int32_t end = State->Position.Offset;
  const std::u16string t = OctalDigits->GetText();
  uint64_t v64 = 0;
  if (t.empty() || !ReadDigits(t, 8, v64)) return ptvFail;
  const uint32_t v = uint32_t(v64);
  auto none = [this](std::initializer_list<int> indices) {
    for (int i : indices)
      if (Has(i)) return false;
    return true;
  };
  TPatternTokenVerdict r = ptvFail;
  if (t == u"0") {
    if (!Has(84)) return ptvFail;
    r = AddToken(end, 84);
  } else if (t[0] == u'0') {
    if (v == 0 || v > 255) return ptvFail;
    if (v >= 128) {
      if (!(Has(92) || Has(93) || Has(94) || none({23, 84, 95, 96}))) return ptvFail;
      r = AddToken(end, 92);
    } else if (t.size() == 4) {
      if (!(Has(94) || none({23, 84, 95, 96}))) return ptvFail;
      r = AddToken(end, 94);
    } else if (t.size() == 3) {
      if (!(Has(95) || none({23, 84, 96}))) return ptvFail;
      r = AddToken(end, 95);
    } else {
      if (!(Has(96) || none({23, 84}))) return ptvFail;
      r = AddToken(end, 96);
    }
  } else {
    if (t.size() == 4) return ptvFail;
    if (v >= 256) {
      if (Has(97))
        r = AddToken(end, 97);
      else if (Has(98))
        r = AddInvalidReplaceToken(end, 97);
      else
        return ptvFail;
    } else if (v >= 128) {
      if (Has(99))
        r = AddToken(end, 99);
      else if (Has(100))
        r = AddInvalidReplaceToken(end, 99);
      else
        return ptvFail;
    } else if (v >= 64) {
      if (!Has(101)) return ptvFail;
      r = AddToken(end, 101);
    } else if (v >= 8) {
      if (!Has(102)) return ptvFail;
      r = AddToken(end, 102);
    } else {
      if (!Has(103)) return ptvFail;
      r = AddToken(end, 103);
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
    if (Has(89)) {
      v = AddInvalidReplaceToken(end, 89);
      Tree->Current->TokenType = rttIncomplete;
      return v;
    }
    if (!Has(86)) return ptvFail;
    v = AddToken(end, 86);
  } else {
    if (!AllDigits(digits, 8)) return ptvFail;
    uint64_t value = 0;
    if (ReadDigits(digits, 8, value)) return TRegexReplaceParser::ParseOctalBraces(State);
    if (!Has(87)) return ptvFail;
    v = AddToken(end, 87);
  }
  if (v == ptvDefault && Helpful) Tree->Current->TokenType = rttIncomplete;
  return v;
}

TPatternTokenVerdict TRegexReplaceParserFlavored::ParseCaseEscape(TPatternMatcherState* State) {
  PosKVEdit p = Source->PosAt(State->Position.Offset);
  const char16_t letter = Source->PrevChar(p);
  const bool spanLetter = letter == u'E' || letter == u'L' || letter == u'U';
  TRegexTreeToken* before = Tree->Current;
  const TPatternTokenVerdict v = AddToken(
      State->Position.Offset,
      (spanLetter && Has(faReplaceCaseConversionR) ? faReplaceCaseConversionR : faReplaceCaseConversion).Index);
  if (v != ptvDefault) return v;
  TRegexTreeToken* t = Tree->Current;
  t->Char = letter;
  const bool spanOpen = LowerSpan || UpperSpan;
  const bool caseBefore = IsCaseEscape(before) && before != t && before->Char != u'E';
  switch (letter) {
    case u'E':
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
      if (t->TokenType == rttToken) {
        SpanReplaced = spanOpen;
        UpperSpan = letter == u'U';
        LowerSpan = letter == u'L';
        QuotedLowerSpan = QuotedUpperSpan = false;
      }
      break;
    case u'l':
    case u'u':
      if (!Has(faReplaceCaseConversion)) break;
      if (caseBefore) {
        if (before->Char == u'l' || before->Char == u'u') {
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
