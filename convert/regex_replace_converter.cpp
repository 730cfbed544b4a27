// The replacement converter: the walk over the parsed replacement, the
// references with their case conversion, the whole match, the highest group,
// the context tokens, the escapes, and the zero-length and subject
// comparisons of the two replacement flavors.
#include "convert/regex_replace_converter.h"

#include <algorithm>

#include "convert/converter_messages.h"
#include "convert/number_forms.h"
#include "flavors/flavor_capabilities.h"
#include "pattern/pattern_char.h"
#include "regex/messages.h"

namespace vtq {

namespace {

// Replacement syntax introduced by a backslash: a token written in one of
// these forms prefers the backslash form of what replaces it.
bool IsBackslashForm(int A) {
  // The result is only a preference. The Write methods take the dollar form when the target lacks
  // the backslash one, and the other way round. For example, 20 gives true and 21 gives false,
  // which match the "\\&" and "$&" that WriteWholeMatch chooses between.
  return A == 8 || A == 9 || A == 16 || A == 17 || A == 20 || A == 23 || A == 25 || A == 27 || A == 29 ||
         (A >= 33 && A <= 37) || A == 40 || A == 48 || A == 49 || A == 55 || A == 57 || A == 59 ||
         (A >= 61 && A <= 74) || (A >= 78 && A <= 83) || (A >= 88 && A <= 103) || (A >= 105 && A <= 119);
}

bool IsDigit(char16_t C) { return C >= u'0' && C <= u'9'; }

bool IsHexDigit(char16_t C) {
  return IsDigit(C) || (C >= u'a' && C <= u'f') || (C >= u'A' && C <= u'F');
}

// The letter of a per-reference case form: "\U1", "\L1", "\I1", "\F1".
const char16_t* CaseLetter(uint8_t Mode) {
  // Modes 4 and 6 share one letter. A null result tells WriteNumberedReference that the mode has
  // no per-reference spelling, so it must take another branch even when the target has aspect 33.
  switch (Mode) {
    case 1: return u"U";
    case 2: return u"L";
    case 3: return u"I";
    case 4:
    case 6: return u"F";
    default: return nullptr;
  }
}

// The form of a code-point escape pair with or without string syntax.
int CodePointForm(int A, bool StringSyntax) {
  // The first entry of a pair applies without string syntax, the second with it. Either one is
  // accepted as input, so 72 becomes 111 for a string-syntax target and 111 becomes 72 for a plain
  // one. An index outside the table comes back unchanged.
  static constexpr int kPairs[][2] = {{69, 108}, {70, 109}, {71, 110}, {72, 111}, {73, 112}, {74, 113},
                                      {78, 114}, {79, 115}, {80, 116}, {81, 117}, {82, 118}, {83, 119}};
  for (const auto& p : kPairs)
    if (A == p[0] || A == p[1]) return StringSyntax ? p[1] : p[0];
  return A;
}

}  // namespace

TRegexReplaceConverter::TRegexReplaceConverter() {
  // Both callbacks capture this, so the object must stay at its address while Generator and Parser
  // can call them. TargetName is read at the time of the call, so a later SetTargetFlavor is
  // picked up.
  Generator.OnUnescapable = [this](char16_t Ch) {
    Unsupported.Add(FormatMessage(msg::kReplaceCannotEscape, TargetName, std::u16string(1, Ch)));
  };
  // Groups is null until the first Convert, and every reference is refused until then. A name
  // takes precedence over the number, number 0 counts only in replacement text, and negative
  // numbers are refused. Lookups use the source names and numbers because the parser sees the
  // source spelling.
  Parser.OnCheckBackRef = [this](int32_t Number, const std::u16string& Name, bool ReplacementText) {
    if (!Groups) return false;
    if (!Name.empty()) return Groups->FindBySourceName(Name) != nullptr;
    if (Number == 0) return ReplacementText;
    return Number > 0 && Groups->FindBySourceNumber(Number) != nullptr;
  };
  // Convert casts Tree.Options to TRegexOptionsFlavored without a check, so the object installed
  // here must be of that type.
  Tree.Options = std::make_unique<TRegexOptionsFlavored>();
  ParseText = &SourceText;
}

TRegexReplaceConverter::~TRegexReplaceConverter() = default;

// This also resets the display name, so a custom name has to be set with SetSourceName after this
// call, or it is overwritten.
void TRegexReplaceConverter::SetSourceFlavor(TRegexReplaceFlavor Flavor) {
  SourceFlavor = Flavor;
  Tree.ReplaceFlavor = Flavor;
  SourceName = RegexReplaceFlavorName(Flavor);
  Tree.FlavorName = SourceName;
}

void TRegexReplaceConverter::SetSourceName(const std::u16string& Name) {
  SourceName = Name;
  Tree.FlavorName = Name;
}

void TRegexReplaceConverter::SetTargetFlavor(TRegexReplaceFlavor Flavor) {
  TargetFlavor = Flavor;
  Generator.ReplaceFlavor = Flavor;
  TargetName = RegexReplaceFlavorName(Flavor);
}

bool TRegexReplaceConverter::TAny(std::initializer_list<int> Indices) const {
  for (int i : Indices)
    if (T(i)) return true;
  return false;
}

// Token positions index ParseText, which is the preprocessed text when the source flavor needs
// that pass, so they must not be applied to SourceText directly. From is clamped first and To is
// then kept at or above it: with size 5, the range 4 to 6 becomes 4 to 5, and 7 to 9 becomes the
// empty range 5 to 5. NextChar relies on this when it asks for two characters near the end.
std::u16string TRegexReplaceConverter::SourceRange(int32_t From, int32_t To) const {
  From = std::clamp(From, 0, ParseText->Size);
  To = std::clamp(To, From, ParseText->Size);
  return ParseText->GetText(From, To);
}

// The token goes out through WriteText, not WriteLiteral, because it is replacement syntax that
// must keep its meaning. Callers therefore first check that the target has the aspect, and for
// references that it still names the same group.
void TRegexReplaceConverter::CopyToken(const TRegexTreeToken* Token) {
  Generator.WriteText(SourceRange(Token->StartPos, Token->EndPos));
}

char16_t TRegexReplaceConverter::DigitAfter(const TRegexTreeToken* Token) const {
  // The next token's character counts too: an escaped digit is written as
  // a literal one.
  // A backslash that only makes the next character literal writes nothing.
  while (Token->Next && Token->Next->TokenType == rttToken && Token->Next->Aspect == TRegexAspect{9, 9})
    Token = Token->Next.get();
  // Zero means that no digit follows. It cannot be confused with the character '0', which is
  // nonzero, so callers can test the result as a condition.
  char16_t c = 0;
  return NextChar(Token, c) && IsDigit(c) ? c : 0;
}

bool TRegexReplaceConverter::NextChar(const TRegexTreeToken* Token, char16_t& Ch) const {
  // A false result means that there is no following token or no text left, and Ch is then
  // untouched.
  const TRegexTreeToken* next = Token->Next.get();
  if (!next) return false;
  if (next->TokenType == rttLiteral || next->TokenType == rttClassLiteral) {
    // A literal token may hold a whole run of text, so its first character is read from the text
    // right behind Token.
    const std::u16string s = SourceRange(Token->EndPos, Token->EndPos + 2);
    if (s.empty()) return false;
    Ch = s[0];
  } else {
    Ch = next->Char;
  }
  return true;
}

// ---- Convert ----

std::u16string TRegexReplaceConverter::Convert(const std::u16string& Text, TRegexOptionsFlavored& SourceOpts,
                                               TRegexOptionsFlavored& TargetOpts, TRegexConverterGroupList& AGroups,
                                               TRegexConverter* RegexConverter) {
  // The text is kept in a member because the tokens hold positions rather than copies, and
  // CopyToken and SourceRange read it again during the walk.
  SourceText.SetText(Text);
  if (ReplaceFlavorNeedsPreprocessor(SourceFlavor)) {
    if (!Preprocessor) Preprocessor = std::make_unique<TRegexPreprocessor>();
    Preprocessor->SetReplaceFlavor(SourceFlavor);
    if (!PreprocessedText) PreprocessedText = std::make_unique<TKVEditorDataUnicodeString>();
    PreprocessedText->Clear();
    Preprocessor->Execute(SourceText, *PreprocessedText, 0, SourceText.Size);
    ParseText = PreprocessedText.get();
  } else {
    // ParseText may still point at the old preprocessed buffer from an earlier call, so it has to
    // be redirected right after the reset and before anything reads through it.
    PreprocessedText.reset();
    ParseText = &SourceText;
  }

  // The converter can be used again, so output, messages, tree and open case runs from the
  // previous call are dropped here. A case run left open at the end of one replacement must not
  // produce a "\\E" in the next.
  Generator.Clear();
  Generator.GuardedChars = nullptr;
  // The list is borrowed from the caller, not owned. It has to be set before Parse, since the
  // back-reference callback refuses everything while Groups is null.
  Groups = &AGroups;
  LowerOpen = UpperOpen = false;
  Errors.Clear();
  Unsupported.Clear();
  Differences.Clear();
  Tree.Clear();

  // The caller's options object is changed in place, and so is TargetOpts below. The restriction
  // comes before the copy so that the tree is parsed with the restricted options.
  SourceOpts.RestrictToReplaceFlavor(SourceFlavor);
  static_cast<TRegexOptionsFlavored&>(*Tree.Options).Assign(SourceOpts);
  Tree.ReplaceFlavor = SourceFlavor;
  Tree.FlavorName = SourceName;
  Parser.ReplaceFlavor = SourceFlavor;
  Parser.Helpful = Helpful;
  Parser.Parse(ParseText, 0, ParseText->Size, &Tree);

  // On this path the result is empty and an error is recorded, so callers must look at Errors to
  // tell it from a replacement that is really empty. TargetOpts has not been restricted yet at
  // this point.
  if (Tree.TokenCount > TRegexTree::kMaxTokens) {
    Errors.Add(msg::kReplacementTooLong);
    return std::u16string();
  }

  SourceOptions.Assign(SourceOpts);
  TargetOpts.RestrictToReplaceFlavor(TargetFlavor);
  TargetOptions.Assign(TargetOpts);
  // This must precede the walk, because the generator writes escapes while ConvertTokens runs.
  Generator.StringSyntax = TargetOpts.StringSyntax;

  ConvertTokens(Tree.Root.get());
  std::u16string result = Generator.GetText();

  // Without a regex converter there is nothing to tell whether zero-length matches can occur, so
  // both comparisons are skipped.
  if (RegexConverter) {
    // The chain stops at the first comparison that returns true. CompareFlavorBehavior returns
    // true when it has recorded a difference, so the order of the calls decides which zero-length
    // difference gets reported; later ones are not added on top.
    if (RegexConverter->CanMatchEmpty) {
      (void)(CompareFlavorBehavior(4, msg::kReplaceZeroLengthError, msg::kReplaceZeroLengthInserted) ||
             CompareFlavorBehavior(6, msg::kReplaceZeroAfterPrevious, msg::kNoZeroAfterPrevious) ||
             RegexConverter->CompareFlavorFlag(18, msg::kZeroSkipBacktrack, msg::kZeroSkipAdvance) ||
             RegexConverter->CompareFlavorFlag(19, msg::kZeroAdvanceOne, msg::kZeroSamePosition) ||
             CompareFlavorBehavior(5, msg::kZeroEndSkipAfterBefore, msg::kZeroEndFindAfterBefore) ||
             CompareFlavorBehavior(7, msg::kZeroEndSkipAfterEnd, msg::kZeroEndFindAfterEnd));
    }
    if (RegexConverter->LooksBeforeStart)
      CompareFlavorBehaviorWithIntro(3, msg::kReplaceLooksBackIntro, msg::kReplaceModifiesSubject,
                                     msg::kReplaceNewResultString);
  }
  return result;
}

// ---- the walk ----

void TRegexReplaceConverter::ConvertTokens(TRegexTreeToken* First) {
  for (TRegexTreeToken* t = First; t; t = t->Next.get()) {
    switch (t->TokenType) {
      case rttLiteral:
        if (t->StartPos == t->EndPos) break;  // the empty root of an empty text
        // A source with case forms per reference changes only the reference, while a target run
        // would go on into the literal. So "\\U1abc" can become "\\U$1\\Eabc": the reference opens
        // the run and this call ends it before "abc".
        if (T(120) && !S(120)) CloseCase();
        Generator.WriteLiteral(SourceRange(t->StartPos, t->EndPos));
        break;
      case rttToken:
      case rttInvalid:
        ConvertToken(t);
        break;
      default:
        // Any other token type cannot be converted; its own message is recorded and the walk goes
        // on, so one pass collects the errors of the whole replacement.
        Errors.Add(t->ErrorMessage(Tree));
        break;
    }
  }
}

void TRegexReplaceConverter::OpenCase(uint8_t Mode) {
  if (Mode == 1) {
    // Nothing is written if the same run is already open, so two upper-case references in a row
    // share one "\\U". Changing from upper to lower writes just "\\L" and swaps the flags, so that
    // at most one of them is set. Modes other than 1 and 2 have no effect.
    if (!UpperOpen) Generator.WriteText(u"\\U");
    UpperOpen = true;
    LowerOpen = false;
  } else if (Mode == 2) {
    if (!LowerOpen) Generator.WriteText(u"\\L");
    LowerOpen = true;
    UpperOpen = false;
  }
}

void TRegexReplaceConverter::CloseCase() {
  // With no run open this writes nothing, so it can be called before any token or literal without
  // a check.
  if (LowerOpen) {
    Generator.WriteText(u"\\E");
    LowerOpen = false;
  } else if (UpperOpen) {
    Generator.WriteText(u"\\E");
    UpperOpen = false;
  }
}

// Callers pass modes above 2 only, since 1 and 2 can be expressed as runs. Modes without a case of
// their own, such as 4 and 6, share the default message.
void TRegexReplaceConverter::ReportCaseMode(uint8_t Mode) {
  switch (Mode) {
    case 3: AddUnsupported(msg::kReplaceNoInitialCaps); break;
    case 7: AddUnsupported(msg::kReplaceNoLowerFirstUpperRest); break;
    case 8: AddUnsupported(msg::kReplaceNoUpperFirstKeepRest); break;
    case 9: AddUnsupported(msg::kReplaceNoLowerFirstKeepRest); break;
    default: AddUnsupported(msg::kReplaceNoSentenceCase); break;
  }
}

void TRegexReplaceConverter::ConvertToken(TRegexTreeToken* Token) {
  const uint8_t m = Token->CaseConversion;
  // An aspect of another kind becomes -1, which matches no case below and falls through the
  // default without output.
  const int a = Token->Aspect.Kind == 9 ? Token->Aspect.Index : -1;

  // The case prefix.
  if (m != 0 && !TAny({33, 34, 35, 36, 37, 120, 121})) {
    AddUnsupported(msg::kReplaceNoCaseControl);
  } else if (m > 2 && T(121)) {
    ReportCaseMode(m);
  } else if (m != 0 && T(120) && S(121)) {
    // This runs before the token is written, so that the run's opening precedes the reference it
    // applies to. A token with mode 0 closes an open run in the branch below for the same reason.
    OpenCase(m);
  } else if (m == 0) {
    CloseCase();
  }

  switch (a) {
    case 8: case 10: case 12: case 14: case 75: case 89:
      Errors.Add(Token->ErrorMessage(Tree));
      return;
    case 20: case 21: case 22: case 23: case 24: case 38:
      ConvertWholeMatch(Token);
      return;
    case 25: case 26: case 27: case 28: case 33: case 34: case 35: case 36: case 37: case 39: case 40: case 41:
    case 42: case 43: case 45: case 47:
      ConvertGroupReference(Token);
      return;
    case 16: ConvertEscapedChar(Token, a, u'\\'); return;
    case 17:
    case 18: ConvertEscapedChar(Token, a, u'$'); return;
    case 19: ConvertEscapedChar(Token, a, u'&'); return;
    case 61: ConvertEscapedChar(Token, a, u'\u0007'); return;
    case 62: ConvertEscapedChar(Token, a, u'\u0008'); return;
    case 63: ConvertEscapedChar(Token, a, u'\u001B'); return;
    case 64: ConvertEscapedChar(Token, a, u'\u000C'); return;
    case 68: ConvertEscapedChar(Token, a, u'\u000B'); return;
    // The pair is chosen by the target's string syntax, not by the index the token came with. A
    // token with index 105 is tested as 65 for a target without string syntax.
    case 65: case 105: ConvertEscapedChar(Token, TargetOptions.StringSyntax ? 105 : 65, u'\n'); return;
    case 66: case 106: ConvertEscapedChar(Token, TargetOptions.StringSyntax ? 106 : 66, u'\r'); return;
    case 67: case 107: ConvertEscapedChar(Token, TargetOptions.StringSyntax ? 107 : 67, u'\t'); return;
    case 44:
      // The lookup uses the target names. If the regex conversion has produced a group with this
      // name, a copied token would become a live reference, so the text is then written as a
      // literal.
      if (T(44) && !Groups->FindByName(Token->GroupName))
        CopyToken(Token);
      else
        Generator.WriteLiteral(SourceRange(Token->StartPos, Token->EndPos));
      return;
    case 53: {
      const TRegexAspect r = Token->ReasonAspect;
      const bool exists = (!Token->GroupName.empty() && Groups->FindByName(Token->GroupName)) ||
                          (Token->GroupNumber != 0 && Groups->FindByNumber(Token->GroupNumber));
      // The target must have both this aspect and the reason the source token was classified by,
      // and the group must be absent from the target regex. If any of these fails, the characters
      // are written as literal text.
      if (T(53) && r.Kind == 9 && T(r.Index) && !exists)
        CopyToken(Token);
      else
        Generator.WriteLiteral(SourceRange(Token->StartPos, Token->EndPos));
      return;
    }
    case 48: case 49: case 50: case 51: {
      // An invalid token sets neither flag, so WriteHighestGroup handles it in its last two
      // branches unless a case mode applies with aspect 33.
      const bool token = Token->TokenType == rttToken;
      WriteHighestGroup((a == 48 || a == 50) && token, (a == 49 || a == 51) && token, a == 48 || a == 49, Token,
                        m);
      return;
    }
    case 55: case 56: WriteSubjectBefore(a == 55); return;
    case 57: case 58: WriteSubjectAfter(a == 57); return;
    case 59: case 60: WriteSubject(a == 59); return;
    case 84: case 85: case 86: case 87: {
      if (!T(84)) {
        Generator.WriteCodePointEscape(0, true);
        return;
      }
      // "\0" takes up to two more octal digits in the flavors that have it
      // and three-digit octal escapes: "\000" then ends the escape.
      char16_t next = 0;
      // With a following '7', a bare "\\0" would read as "\\07", so the full three digits are
      // written and the '7' stays separate.
      if (NextChar(Token, next) && IsDigit(next) && T(95)) {
        Generator.WriteText(u"\\000");
        return;
      }
      Generator.WriteText(u"\\0");
      Generator.SetGuardedChars(CharSetDigit());
      return;
    }
    case 88: case 90: case 92: case 94: case 95: case 96: case 97: case 99: case 101: case 102: case 103:
    case 91: case 98: case 93: case 100: {
      // The error does not stop the conversion: the escape is still written from Token->Char. For
      // 91 and 98 the limit named in the message depends on which octal ranges the source has.
      if (a == 91 || a == 98)
        Errors.Add(FormatMessage(S(92) || S(99) ? msg::kNoOctalAbove377 : msg::kNoOctalAbove177, SourceName));
      else if (a == 93 || a == 100)
        Errors.Add(FormatMessage(msg::kNoOctalAbove177, SourceName));
      char16_t next = 0;
      // Only '0' to '7' can lengthen an octal escape, so a following '8' or '9' does not count
      // here, unlike in the check for "\\0" above.
      const bool octalNext = NextChar(Token, next) && next >= u'0' && next <= u'7';
      Generator.WriteOctalEscape(int32_t(Token->Char), octalNext, ShortEscapeIsSafe(Token));
      return;
    }
    case 120: {
      const std::u16string text = SourceRange(Token->StartPos, Token->EndPos);
      const char16_t letter = text.size() >= 2 ? text[1] : 0;
      // The letter is the one behind the backslash. A target with 121 but not 120 gets only the E,
      // L and U switches; other switches are left out of the output.
      if (T(120) || (T(121) && (letter == u'E' || letter == u'L' || letter == u'U'))) CopyToken(Token);
      return;
    }
    case 121:
      if (T(121)) CopyToken(Token);
      return;
    default:
      // Indices outside these ranges write nothing. Aspect 9, the backslash that only makes the
      // next character literal, ends here, which is what DigitAfter counts on when it skips such
      // tokens.
      if ((a >= 69 && a <= 74) || (a >= 78 && a <= 83) || (a >= 108 && a <= 119))
        ConvertCodePointEscape(Token, CodePointForm(a, TargetOptions.StringSyntax));
      return;
  }
}

void TRegexReplaceConverter::ConvertEscapedChar(const TRegexTreeToken* Token, int Aspect, char16_t Ch) {
  // Aspect is the index to test in the target and may differ from the token's own. If the target
  // lacks it, the character itself is written, so "\\n" becomes a real line feed.
  if (T(Aspect))
    CopyToken(Token);
  else
    Generator.WriteLiteral(std::u16string(1, Ch));
}

bool TRegexReplaceConverter::ShortEscapeIsSafe(const TRegexTreeToken* Token) {
  const bool ss = TargetOptions.StringSyntax;
  // If the target has none of these forms, the next character is not examined. Otherwise a hex
  // digit right behind a short escape could be read as part of it: a following 'f' gives false,
  // while 'g' or the end of the text gives true.
  if (!T(ss ? 111 : 72) && !T(ss ? 112 : 73) && !T(ss ? 110 : 71)) return true;
  char16_t next = 0;
  return !(NextChar(Token, next) && IsHexDigit(next));
}

void TRegexReplaceConverter::ConvertCodePointEscape(const TRegexTreeToken* Token, int Form) {
  const bool isShort = Form == 70 || Form == 79 || Form == 109 || Form == 115;
  const TRegexAspect r = Token->ReasonAspect;
  // A token whose reason is one of these four is written anew from its code point, even if the
  // target has the same form.
  const bool runOn = r.Kind == 9 && (r.Index == 72 || r.Index == 73 || r.Index == 111 || r.Index == 112);
  if (T(Form) && !runOn && (!isShort || ShortEscapeIsSafe(Token))) {
    CopyToken(Token);
    return;
  }
  Generator.WriteCodePointEscape(Token->Char, isShort);
}

// ---- the whole match and references ----

void TRegexReplaceConverter::WriteWholeMatch(bool PreferBackslash) {
  // The last form, "\\g<0>", is written without a test. Callers must therefore make sure that the
  // target has at least one of 20, 21, 22, 38, 42 and 45.
  if (T(20) && (PreferBackslash || !T(21)))
    Generator.WriteText(u"\\&");
  else if (T(21))
    Generator.WriteText(u"$&");
  else if (T(22))
    Generator.WriteText(u"&");
  else if (T(42))
    Generator.WriteText(u"${0}");
  else
    Generator.WriteText(u"\\g<0>");
}

void TRegexReplaceConverter::ConvertWholeMatch(const TRegexTreeToken* Token) {
  const int a = Token->Aspect.Index;
  const bool pb = IsBackslashForm(a);
  const uint8_t m = Token->CaseConversion;
  const char16_t digit = DigitAfter(Token);
  if (m != 0 && T(33)) {
    WriteNumberedReference(0, digit, pb, m);
  } else if (T(a)) {
    // The numbered forms are not copied, because a digit behind them could change which group is
    // meant. WriteNumberedReference takes that digit into account.
    if (a == 23 || a == 24)
      WriteNumberedReference(0, digit, pb, 0);
    else
      CopyToken(Token);
  } else if (!TAny({20, 21, 22, 38, 42, 45})) {
    if (!T(23) && !T(24))
      AddUnsupported(msg::kReplaceNoWholeMatch);
    else
      WriteNumberedReference(0, digit, pb, 0);
  } else {
    WriteWholeMatch(pb);
  }
}

void TRegexReplaceConverter::ConvertGroupReference(const TRegexTreeToken* Token) {
  const int a = Token->Aspect.Index;
  const bool pb = IsBackslashForm(a);
  const uint8_t m = Token->CaseConversion;
  const char16_t digit = DigitAfter(Token);
  const bool named = !Token->GroupName.empty();
  TRegexConverterGroup* g = nullptr;
  if (named) {
    g = Groups->FindBySourceName(Token->GroupName);
  } else if (Token->GroupNumber == 0) {
    // A case mode needs the numbered form to carry its letter; without one, any whole-match
    // spelling of the target will do.
    if (m != 0)
      WriteNumberedReference(0, digit, true, m);
    else
      ConvertWholeMatch(Token);
    return;
  } else {
    g = Groups->FindBySourceNumber(Token->GroupNumber);
  }
  // The reference is left out of the output and the error stands in for it. No later line may use
  // g before this check.
  if (!g) {
    Errors.Add(Token->ErrorMessage(Tree));
    return;
  }
  // A reference written as the target writes it is copied only while it
  // still designates its group there: the regex conversion may have given
  // the group another number or name.
  const bool sameGroup =
      g->Number > 0 && (named ? Token->GroupName == g->Name : Token->GroupNumber == g->Number);
  if (m != 0 && T(33)) {
    WriteNumberedReference(g->Number, digit, pb, m);
  } else if (T(a) && (a == 39 || a == 42 || a == 45 || !digit) && sameGroup) {
    CopyToken(Token);
  } else if (!g->Name.empty() && g->Number > 0 && TAny({40, 41, 43, 47})) {
    // The spelling of the source is kept if the target has it; otherwise the order is "\\g<name>",
    // "$+{name}", "${name}", with 43 taking precedence over the first two for sources written
    // differently. The name is the target's, which may differ from the one in the token.
    if (T(40) && (a == 40 || !T(43)))
      Generator.WriteText(u"\\g<" + g->Name + u">");
    else if (T(47) && (a == 47 || !T(43)))
      Generator.WriteText(u"$+{" + g->Name + u"}");
    else
      Generator.WriteText(u"${" + g->Name + u"}");
  } else {
    WriteNumberedReference(g->Number, digit, pb, m);
  }
  // This follows every spelling above, since whether the group took part matters no matter how it
  // is referenced.
  CheckOptionalGroup(g);
}

void TRegexReplaceConverter::CheckOptionalGroup(const TRegexConverterGroup* G) {
  // Flavors that agree on this behavior need no message, and a group that cannot be skipped by the
  // match never shows the difference.
  if (S(54) == T(54)) return;
  if (!TRegexConverter::MayNotTakePart(G->FirstToken())) return;
  // The side without aspect 54 fails the replacement; a source that fails
  // where the target inserts nothing differs as much as the reverse.
  Differences.Add(FormatMessage(msg::kReplaceOptionalGroupFails, T(54) ? SourceName : TargetName));
}

void TRegexReplaceConverter::AddCasePair(int32_t N, bool SourceFirstLetter, const std::u16string& TargetToken) {
  const std::u16string f = u"\\F" + DecimalText(N);
  const char16_t* firstLetter = msg::kReplaceFirstLetterUpper;
  const char16_t* firstChar = msg::kReplaceFirstCharUpper;
  // The two messages are always crossed: if the source changes the first letter, the target is
  // described as changing the first character, and the reverse. For N = 3 the source side is shown
  // as "\\F3".
  Unsupported.Add(FormatMessage(SourceFirstLetter ? firstLetter : firstChar, SourceName, f) + u"  " +
                  FormatMessage(SourceFirstLetter ? firstChar : firstLetter, TargetName, TargetToken));
}

void TRegexReplaceConverter::WriteNumberedReference(int32_t N, char16_t Digit, bool PreferBackslash, uint8_t Mode) {
  if (N < 0) {
    std::u16string text = msg::kUndefinedNumberedGroup;
    // The message must contain "%d". If it did not, find would return npos and replace would
    // throw.
    text.replace(text.find(u"%d"), 2, DecimalText(N));
    Errors.Add(text);
    return;
  }
  if (N == 0 && !TAny({20, 21, 22, 23, 24, 38})) {
    AddUnsupported(msg::kReplaceNoWholeMatch);
    return;
  }
  const char16_t* letter = CaseLetter(Mode);
  if (letter && T(33)) {
    // The zero keeps a following digit out of the number: group 1 before a literal 5 becomes
    // "\\U01" and then 5, where "\\U1" would read as group 15.
    Generator.WriteText(u"\\" + std::u16string(letter) + (N < 10 && Digit ? u"0" : u"") + DecimalText(N));
    if ((Mode == 4 || Mode == 6) && (S(120) || (S(33) && S(36) != T(36)))) AddCasePair(N, S(36), u"\\F" + DecimalText(N));
    if (Mode == 3 && !T(37)) AddUnsupported(msg::kReplaceNoInitialCaps);
  } else if (Mode != 0 && S(33)) {
    if (T(120)) {
      if (Mode <= 2) {
        OpenCase(Mode);
      } else {
        if (LowerOpen || UpperOpen) Generator.WriteText(u"\\E");
        Generator.WriteText(u"\\u\\L");
        LowerOpen = true;
        UpperOpen = false;
        if (Mode == 3) AddUnsupported(msg::kReplaceNoInitialCaps);
        if (Mode == 4) AddCasePair(N, true, u"\\u\\L$" + DecimalText(N));
      }
    } else if (T(121)) {
      if (Mode <= 2) {
        OpenCase(Mode);
      } else {
        if (LowerOpen || UpperOpen) Generator.WriteText(u"\\E");
        LowerOpen = UpperOpen = false;
        ReportCaseMode(Mode);
      }
    }
    // The case part is done, so the call is repeated with mode 0. That makes it reach the plain
    // branch and keeps the recursion one level deep.
    WriteNumberedReference(N, Digit, PreferBackslash, 0);
    return;
  } else {
    // Group 0 is written by number only if the target has no other whole-match form, or if it has
    // a zero form and no digit follows. With a digit behind it, "$0" could be read as a longer
    // number.
    const bool numberForm = N != 0 || !TAny({20, 21, 22, 38, 42, 45}) || (!Digit && (T(23) || T(24)));
    if (!numberForm) {
      WriteWholeMatch(PreferBackslash);
    } else if (T(39) && (PreferBackslash || !T(42))) {
      Generator.WriteText(u"\\g<" + DecimalText(N) + u">");
    } else if (T(42)) {
      Generator.WriteText(u"${" + DecimalText(N) + u"}");
    } else if (N < 10 && Digit) {
      // This is the number the target might read instead: N = 1 and Digit '5' give 15. With 9
      // groups, a target with 25 and 29 can take "\\1" here, because group 15 does not exist. With
      // 20 groups and two-digit references in both styles, neither spelling works and the
      // reference is reported as unsupported.
      const int32_t twoDigit = N * 10 + (Digit - u'0');
      if (T(25) && T(29) && (Groups->Count < twoDigit || !T(27)) && (PreferBackslash || !T(26))) {
        Generator.WriteText(u"\\" + DecimalText(N));
      } else if (!T(26) || !T(30) || (Groups->Count >= twoDigit && T(28))) {
        std::u16string text = FormatMessage(msg::kReplaceNoDigitAfterGroup, TargetName);
        text.replace(text.find(u"%d"), 2, DecimalText(N));
        Unsupported.Add(text);
      } else {
        Generator.WriteText(u"$" + DecimalText(N));
      }
    } else if (N < 10) {
      if (T(25) && (PreferBackslash || !T(26)))
        Generator.WriteText(u"\\" + DecimalText(N));
      else if (T(26))
        Generator.WriteText(u"$" + DecimalText(N));
    } else if (T(27) && (PreferBackslash || !T(28))) {
      Generator.WriteText(u"\\" + DecimalText(N));
    } else if (T(28)) {
      Generator.WriteText(u"$" + DecimalText(N));
    } else {
      AddUnsupported(msg::kReplaceOnlyNineGroups);
    }
  }
  // These modes have no letter in CaseLetter, so the reference above was written without its case
  // change. The message records that loss.
  if (T(33)) {
    if (Mode == 7) AddUnsupported(msg::kReplaceNoLowerFirstUpperRest);
    if (Mode == 8) AddUnsupported(msg::kReplaceNoUpperFirstKeepRest);
    if (Mode == 9) AddUnsupported(msg::kReplaceNoLowerFirstKeepRest);
  }
}

void TRegexReplaceConverter::WriteHighestGroup(bool Participated, bool RegexHighest, bool PreferBackslash,
                                               const TRegexTreeToken* Token, uint8_t Mode) {
  const char16_t digit = DigitAfter(Token);
  // The group that stands for the source regex's highest group: groups the
  // regex conversion added count in the target regex but hold no source
  // group.
  TRegexConverterGroup* highest = nullptr;
  int32_t highestSource = 0;
  for (const auto& g : Groups->Items)
    for (const TRegexConverterGroup::TSource& src : g->Sources)
      if (src.Token && src.Token->GroupNumber > highestSource) {
        // The highest number in the source decides, not the position in the list. If source group
        // 2 became target group 3, the reference has to use 3.
        highestSource = src.Token->GroupNumber;
        highest = g.get();
      }
  const int32_t number = highest ? highest->Number : 0;
  // Returns whether anything was written, so that the caller can fall back to a numbered
  // reference.
  auto regexHighestForm = [&]() {
    if (T(49) && (PreferBackslash || !T(51))) {
      Generator.WriteText(u"\\+");
      return true;
    }
    if (T(51)) {
      Generator.WriteText(u"$+");
      return true;
    }
    return false;
  };
  auto numbered = [&]() {
    // Without a source group there is no number to write, so an error is recorded. A numbered
    // reference can also hit a group that took no part, hence the optional-group check.
    if (highest) {
      WriteNumberedReference(number, digit, PreferBackslash, 0);
      CheckOptionalGroup(highest);
    }
    else
      Errors.Add(msg::kReplaceNoHighestGroup);
  };
  if (Mode != 0 && T(33)) {
    if (highest)
      WriteNumberedReference(number, digit, PreferBackslash, Mode);
    else
      Errors.Add(msg::kReplaceNoHighestGroup);
  } else if (Participated) {
    if (T(48) && (PreferBackslash || !T(50))) {
      Generator.WriteText(u"\\+");
    } else if (T(50)) {
      Generator.WriteText(u"$+");
    } else {
      AddUnsupported(msg::kReplaceNoParticipatedHighest);
      // The closest form is still written after the message if the target has one; otherwise the
      // token adds nothing to the output.
      regexHighestForm();
    }
  } else if (RegexHighest) {
    if (!regexHighestForm()) numbered();
  } else if ((!T(48) && !T(49)) || (!PreferBackslash && (T(50) || T(51)))) {
    if (T(50) || T(51))
      Generator.WriteText(u"$+");
    else
      numbered();
  } else {
    Generator.WriteText(u"\\+");
  }
}

// ---- context tokens ----

void TRegexReplaceConverter::WriteSubject(bool PreferBackslash) {
  // The source style wins if the target has both forms. If the target has just one, that one is
  // used regardless of the preference, and with neither the token is reported and leaves no
  // output.
  if (T(59) && (PreferBackslash || !T(60)))
    Generator.WriteText(u"\\_");
  else if (T(60))
    Generator.WriteText(u"$_");
  else
    AddUnsupported(msg::kReplaceNoSubject);
}

void TRegexReplaceConverter::WriteSubjectBefore(bool PreferBackslash) {
  // For a source "$`" the caller passes false, so a target with both forms gets "$`", while a
  // target with only 55 gets "\\`".
  if (T(55) && (PreferBackslash || !T(56)))
    Generator.WriteText(u"\\`");
  else if (T(56))
    Generator.WriteText(u"$`");
  else
    AddUnsupported(msg::kReplaceNoSubjectBefore);
}

void TRegexReplaceConverter::WriteSubjectAfter(bool PreferBackslash) {
  if (T(57) && (PreferBackslash || !T(58)))
    Generator.WriteText(u"\\'");
  else if (T(58))
    Generator.WriteText(u"$'");
  else
    AddUnsupported(msg::kReplaceNoSubjectAfter);
}

// ---- comparisons ----

bool TRegexReplaceConverter::CompareFlavorBehavior(int Bit, const std::u16string& HasText,
                                                   const std::u16string& HasNotText) {
  // Each side gets the text that fits it: if only the source has the behavior, HasText is filled
  // with the source name and HasNotText with the target name, and the reverse otherwise. The
  // result tells Convert's chain whether a difference was added.
  const bool s = S(Bit), t = T(Bit);
  if (s == t) return false;
  Differences.Add(FormatMessage(s ? HasText : HasNotText, SourceName) + u"  " +
                  FormatMessage(s ? HasNotText : HasText, TargetName));
  return true;
}

bool TRegexReplaceConverter::CompareFlavorBehaviorWithIntro(int Bit, const std::u16string& Intro,
                                                            const std::u16string& HasText,
                                                            const std::u16string& HasNotText) {
  const bool s = S(Bit), t = T(Bit);
  if (s == t) return false;
  // The intro is added as it stands, without FormatMessage, so it cannot carry a placeholder for a
  // flavor name.
  Differences.Add(Intro + u"  " + FormatMessage(s ? HasText : HasNotText, SourceName) + u"  " +
                  FormatMessage(s ? HasNotText : HasText, TargetName));
  return true;
}

}  // namespace vtq
