// TDMCreate: editing a token from the explanation trees (a double click).
// A token the parser marked invalid for the flavor is rewritten in a syntax
// the flavor has, when the writer has one; an advice node's fix code picks a
// fix. Editing a valid character, class, property, POSIX class, quantifier,
// backreference or call opens that token's insert dialog preset to the token
// (dm_create_char_dialogs.cpp, dm_create_dialogs.cpp).
#include "app/create_undo.h"
#include "app/dm_create.h"
#include "app/dm_vanto.h"
#include "shell/dm_platform.h"
#include "convert/regex_generator.h"
#include "convert/regex_replace_generator.h"
#include "editor/controls/editor_control_qt.h"
#include "editor/text/edit_text.h"
#include "flavors/regex_tree_flavored.h"
#include "pattern/pattern_char.h"
#include "regex/regex_feature_sets.h"

namespace vtq {

namespace {

// Characters written as escapes of their code point, as octal escapes, and
// the characters that a flavor may not take literally.
constexpr TAspectSet2 kCodePointEscapes =
    AspectsOf<TAspectSet2>({faHexOneDigit, faHexTwoDigits, faHexFourDigits}) +
    AspectsFromTo<TAspectSet2>(faHexBraced, faStringHexFourDigits) +
    AspectsFromTo<TAspectSet2>(faStringHexBraced, faStringUnicodeOtherDigits);
constexpr TAspectSet2 kOctalEscapes = AspectsFromTo<TAspectSet2>(faOctalBraced, faBackrefDigitOctal);
constexpr TAspectSet2 kControlChars = AspectsOf<TAspectSet2>({faControlLetter, faControlUpperLetter});
constexpr TAspectSet2 kQuotedSpanEnds = AspectsOf<TAspectSet2>({faQuoteEnd});

// Anchors by what they are rewritten as.
constexpr TAspectSet5 kAnchorStarts = AspectsOf<TAspectSet5>({faSubjectStartA, faSubjectStartBacktick});
constexpr TAspectSet5 kAttemptStarts =
    AspectsOf<TAspectSet5>({faAttemptStartA, faAttemptStartBacktick, faPreviousMatchEnd});
constexpr TAspectSet5 kContinues = AspectsOf<TAspectSet5>({faAttemptStartG});
constexpr TAspectSet5 kAnchorEnds = AspectsOf<TAspectSet5>({faSubjectEndZ});
constexpr TAspectSet5 kAnchorRealEnds =
    AspectsOf<TAspectSet5>({faUpperZSecondMeaning, faSubjectVeryEndZ, faSubjectVeryEndQuote});
constexpr TAspectSet5 kWordBoundaries = AspectsOf<TAspectSet5>({faWordBoundary, faWordBoundaryY});
constexpr TAspectSet5 kNonWordBoundaries = AspectsOf<TAspectSet5>({faNotWordBoundary, faNotWordBoundaryY});
constexpr TAspectSet5 kWordStarts = AspectsOf<TAspectSet5>({faWordStartM, faWordStartAngle, faPosixWordStart});
constexpr TAspectSet5 kWordEnds = AspectsOf<TAspectSet5>({faWordEndM, faWordEndAngle, faPosixWordEnd});

constexpr TAspectSet6 kNamedGroups = AspectsOf<TAspectSet6>({faNamedGroupAngle, faNamedGroupQuote, faNamedGroupPython});
constexpr TAspectSet6 kRecursions = AspectsFromTo<TAspectSet6>(faRecursion, faRecursionQuote);

// Replacement tokens: those an edit deletes, the references to a group and
// to the whole match, and the octal escapes.
constexpr TAspectSet9 kIgnoredReplaceChars = AspectsOf<TAspectSet9>(
    {faReplaceUnknownBackslashHelpful, faReplaceTrailingBackslashToken, faReplaceUnknownDollarHelpful,
     faReplaceTrailingDollarToken, faBackslashDigitAfterMissingLiteral, faDollarDigitAfterMissingLiteral,
     faReplacePlusBraceGroupSecond, faMissingGroupEmpty});
constexpr TAspectSet9 kReplaceBackreferences =
    AspectsFromTo<TAspectSet9>(faReplaceBackslashGroup, faReplaceTwoDigitDollarGroup) +
    AspectsFromTo<TAspectSet9>(faReplaceCaseGroup, faReplaceInitialCapsGroup) +
    AspectsFromTo<TAspectSet9>(faReplaceAngleGroup, faReplaceBracedDollarName) +
    AspectsOf<TAspectSet9>({faReplacePlusBraceGroup, faReplacePlusBraceName});
constexpr TAspectSet9 kReplaceWholeMatch =
    AspectsFromTo<TAspectSet9>(faReplaceWholeMatchBackslashAmpersand, faReplaceWholeMatchDollarZero) +
    AspectsOf<TAspectSet9>({faReplaceWholeMatchAngleZero});
constexpr TAspectSet9 kReplaceOctalEscapes = AspectsFromTo<TAspectSet9>(faReplaceOctalBraced, faReplaceOctalBelow8);

// A case label of a switch over the indices of replacement tokens.
consteval uint8_t I9(TRegexAspect a) { return IndexOf<rakReplacement>(a); }

bool Invalid(const TRegexTreeToken* T) { return T->TokenType == rttInvalid; }

}  // namespace

void TDMCreate::EditRegexToken() {
  CatchUpWithText();
  if (!ContextToken || !regex_box_ || !regex_parse_) return;
  TRegexTreeToken* t = ContextToken;
  SetupGenerator(t);
  const TRegexAspect a = t->Aspect;
  if (t->TokenType == rttLiteral) {
    std::u16string text = t->Text;
    if (PromptText(vanto_.Platform().MsgCreateInsertLiteral, text)) {
      SetupGenerator(ContextToken);
      generator_->WriteLiteral(text);
      ReplaceRegexToken(kInsText);
    }
  } else if (a.Kind == rakCharacters && Invalid(t)) {
    RewriteInvalidChar(t);
  } else if (a.Kind == rakCharacters) {
    EditCharacterWithMap(t);
  } else if (a.Kind == rakQuantifiers) {
    EditQuantifierToken(t);
  } else if (a.Kind == rakClasses && Invalid(t)) {
    // An invalid class operator or shorthand is rewritten in the flavor's own.
    EditClassItemToken(t);
  } else if (AspectIn(a, RegexClassContainers) || a == faClassIntersectionOperator) {
    EditCharClass(t);
  } else if (t->TokenType == rttClassLiteral && t->Parent && AspectIn(t->Parent->Aspect, RegexClassContainers)) {
    // The node of a class of plain characters stands on its characters:
    // the class is edited.
    ContextToken = t->Parent;
    EditCharClass(t->Parent);
  } else if (a.Kind == rakClasses) {
    EditClassItemToken(t);
  } else if (a.Kind == rakAnchors && Invalid(t)) {
    EditAnchor(t);
  } else if (a.Kind == rakGroups) {
    EditGroupToken(t);
  } else if (a == faGrapheme && Invalid(t)) {
    const bool lookbehind = t->IsInLookbehind();
    if (generator_->CanWriteUnicodeGrapheme(lookbehind)) {
      generator_->WriteUnicodeGrapheme(lookbehind, t->Quantifier() != nullptr);
      ReplaceRegexToken(kInsUnicodeGrapheme);
    }
  } else if (a.Kind == rakUnicode) {
    EditUnicodeProperty(t);
  }
  // The edit rebuilt the trees, which set the writer up for the new context.
  if (generator_) SetupGenerator(ContextToken);
}

// A character the flavor does not take as written: a quote start or end
// rewrites its span, a bracket or parenthesis is escaped, an escape is
// written in the flavor's form of it.
void TDMCreate::RewriteInvalidChar(TRegexTreeToken* T) {
  if (AspectIn(T->Aspect, kQuotedSpanEnds)) return EditQuotedLiteral(T);
  TRegexGenerator& w = *generator_;
  const bool in_class = T->IsInCharClass();
  const TRegexAspect a = T->Aspect;
  if (a == faLiteralOpenBrace)
    w.WriteChar(u'{', in_class);
  else if (a == faUnmatchedCloseParen)
    w.WriteChar(u')', in_class);
  else if (a == faLiteralClassClose)
    w.WriteChar(u']', in_class);
  else if (AspectIn(a, kControlChars))
    w.WriteControlChar(T->Char, in_class, true);
  else if (AspectIn(a, kCodePointEscapes))
    w.WriteCodePointEscape(T->Char, in_class, true);
  else if (AspectIn(a, kOctalEscapes))
    w.WriteOctalEscape(T->Char, in_class, NextCharIn(regex_box_, T, CharSetOctal()));
  else if (T->Char != 0)
    w.WriteChar(T->Char, in_class);
  if (!GeneratorText().empty()) ReplaceRegexToken(T->Char > 127 ? kInsUnicode : kInsASCII);
}

// Whether the character after the token is in the set: the source text's
// next character after a literal, else the next token's character.
bool TDMCreate::NextCharIn(TKVStringEditorControl* Box, const TRegexTreeToken* T, TPatternChar* Set) {
  const TRegexTreeToken* next = T->Next.get();
  if (!next || !Set) return false;
  char16_t ch = next->Char;
  if (next->TokenType == rttLiteral || next->TokenType == rttClassLiteral) {
    const std::u16string text = Box->GetText();
    const size_t at = static_cast<size_t>(T->EndPos) / sizeof(char16_t);
    if (at >= text.size()) return false;
    ch = text[at];
  }
  return Set->Contains(ch);
}

// A quote start or end: the literal text between the pair is written again
// as the flavor escapes it, or an empty pair is deleted.
void TDMCreate::EditQuotedLiteral(TRegexTreeToken* T) {
  auto is_end = [](const TRegexTreeToken* X) { return X && AspectIn(X->Aspect, kQuotedSpanEnds); };
  auto is_literal = [](const TRegexTreeToken* X) { return X && X->TokenType == rttLiteral; };
  const bool start = T->Char == u'Q';
  const TRegexTreeToken *open = T, *close = T, *span = nullptr;
  if (start) {
    const TRegexTreeToken* n = T->Next.get();
    if (is_end(n)) {
      close = n;
    } else if (is_literal(n)) {
      span = n;
      close = is_end(n->Next.get()) ? n->Next.get() : n;
    }
  } else {
    const TRegexTreeToken* v = T->Prev;
    if (is_end(v)) {
      open = v;
    } else if (is_literal(v)) {
      span = v;
      open = is_end(v->Prev) ? v->Prev : v;
    }
  }
  const int32_t from = open->StartPos, to = close->EndPos;
  if (!span) return DeleteRange(regex_box_, from, to, kInsText);
  const std::u16string text = regex_box_->GetText().substr(static_cast<size_t>(span->StartPos) / 2,
                                                           static_cast<size_t>(span->EndPos - span->StartPos) / 2);
  if (T->IsInCharClass())
    generator_->WriteCharClassChars(text, 0);
  else
    generator_->WriteLiteral(text);
  ReplaceRegexRange(from, to, kInsText);
}

// The two advice fixes of a repeated capturing group, else the quantifier
// dialog.
void TDMCreate::EditQuantifierToken(TRegexTreeToken* T) {
  const int32_t end = T->EndPos;
  TRegexTreeToken* g = T->PrevSignificant();
  if (NodeFix == 5 && g) {
    // (abc)+ becomes ((?:abc)+), which captures all the iterations.
    ContextToken = g;
    const int32_t start = g->StartPos + g->OpenLength;
    generator_->WriteNonCapturingGroup();
    std::u16string text = GeneratorText() + regex_box_->GetText().substr(static_cast<size_t>(start) / 2,
                                                                          static_cast<size_t>(end - start) / 2);
    generator_->Clear();
    generator_->WriteGroupClose();
    text += GeneratorText();
    ReplaceRegexRangeText(start, end, kInsNonCapturingGroup, text);
  } else if (NodeFix == 6 && g) {
    generator_->WriteNonCapturingGroup();
    ContextToken = g;
    ReplaceRegexTokenOpener(kInsNonCapturingGroup);
  } else {
    EditQuantifierDialog(T);
  }
}

void TDMCreate::EditAnchor(TRegexTreeToken* T) {
  TRegexGenerator& w = *generator_;
  if (NodeFix == 1) return DeleteRange(regex_box_, T->StartPos, T->StartPos + 2, kInsLiteralChar);
  const TRegexAspect a = T->Aspect;
  const char16_t* description = nullptr;
  if (AspectIn(a, kAnchorStarts) && w.CanWriteAnchorStart()) {
    w.WriteAnchorStart();
    description = kInsAnchorStart;
  } else if (AspectIn(a, kAttemptStarts) && w.CanWriteAttemptStart()) {
    w.WriteAttemptStart();
    description = kInsAttemptStart;
  } else if (AspectIn(a, kContinues) && w.CanWriteContinue()) {
    w.WriteContinue();
    description = kInsContinue;
  } else if (AspectIn(a, kAnchorEnds) && w.CanWriteAnchorEnd()) {
    w.WriteAnchorEnd();
    description = kInsAnchorEnd;
  } else if (AspectIn(a, kAnchorRealEnds) && w.CanWriteAnchorRealEnd()) {
    w.WriteAnchorRealEnd();
    description = kInsAnchorEnd;
  } else if (AspectIn(a, kWordBoundaries) && w.CanWriteWordBoundary()) {
    w.WriteWordBoundary();
    description = kInsWordBoundary;
  } else if (AspectIn(a, kNonWordBoundaries) && w.CanWriteNonWordBoundary()) {
    w.WriteNonWordBoundary();
    description = kInsWordBoundary;
  } else if (AspectIn(a, kWordStarts) && w.CanWriteWordStartOrBoundary()) {
    w.WriteWordStartOrBoundary();
    description = kInsWordBoundary;
  } else if (AspectIn(a, kWordEnds) && w.CanWriteWordEndOrBoundary()) {
    w.WriteWordEndOrBoundary();
    description = kInsWordBoundary;
  }
  if (description) ReplaceRegexToken(description);
}

// Groups, references and calls: an invalid named group, recursion or
// backreference rewritten, and the advice to name a numbered group.
void TDMCreate::EditGroupToken(TRegexTreeToken* T) {
  TRegexGenerator& w = *generator_;
  const TRegexAspect a = T->Aspect;
  if (EditBackreferenceDialog(T) || EditCall(T)) return;
  if (AspectIn(a, RegexBackrefs)) {
    const TRegexTreeToken* g = AspectIn(a, RegexRelativeBackrefs) ? T->FindGroupBackward() : T;
    if (!g) return;
    if (AspectIn(a, RegexRelativeBackrefs) && w.CanWriteRelativeBackreference())
      w.WriteRelativeBackreference(T->GroupNumber, -1);
    else if (!g->GroupName.empty() && w.CanWriteNamedBackreference(g->GroupName))
      w.WriteNamedBackreference(g->GroupName, -1);
    else if (g->GroupNumber > 0 && w.CanWriteNumberedBackreference(g->GroupNumber))
      w.WriteNumberedBackreference(g->GroupNumber, -1);
    else
      return;
    return ReplaceRegexToken(kInsBackreference);
  }
  if (Invalid(T) && AspectIn(a, kNamedGroups)) {
    if (!w.CanWriteNamedGroup()) return;
    w.WriteNamedGroup(T->GroupName);
    return ReplaceRegexTokenOpener(kInsNamedGroup);
  }
  if (Invalid(T) && AspectIn(a, kRecursions)) {
    if (!w.CanWriteRecursion()) return;
    w.WriteRecursion();
    return ReplaceRegexToken(kInsRecurse);
  }
  if (!Invalid(T) && NodeFix == 4) {
    std::u16string name;
    if (!PromptText(vanto_.Platform().MsgEditNumbered, name)) return;
    SetupGenerator(ContextToken);
    if (!name.empty()) {
      generator_->WriteNamedGroup(name);
      return ReplaceRegexTokenOpener(kInsNamedGroup);
    }
    generator_->WriteNonCapturingGroup();
    ReplaceRegexTokenOpener(kInsNonCapturingGroup);
  }
}

void TDMCreate::EditReplaceToken() {
  CatchUpWithText();
  TRegexTreeToken* r = ReplaceContextToken;
  if (!r || !replace_box_ || !replace_generator_) return;
  TRegexReplaceGenerator& w = *replace_generator_;
  w.Clear();
  const TRegexAspect a = r->Aspect;
  if (r->TokenType == rttLiteral) {
    std::u16string text = r->Text;
    if (!PromptText(vanto_.Platform().MsgCreateReplaceLiteral, text)) return;
    w.WriteLiteral(text);
    return ReplaceReplaceToken(kInsText);
  }
  if (AspectIn(a, kIgnoredReplaceChars)) return DeleteRange(replace_box_, r->StartPos, r->EndPos, kInsIgnoredChar);
  if (AspectIn(a, kReplaceBackreferences)) {
    if (EditReplaceBackreferenceDialog(r)) return;
    if (!r->GroupName.empty() && w.CanWriteNamedBackreference(r->GroupName))
      w.WriteNamedBackreference(r->GroupName, -1);
    else if (r->GroupNumber >= 1 && w.CanWriteNumberedBackreference(r->GroupNumber))
      w.WriteNumberedBackreference(r->GroupNumber, -1);
    else
      return;
    return ReplaceReplaceToken(kInsBackreference);
  }
  if (!Invalid(r)) return EditReplaceCharacterWithMap(r);
  if (const char16_t* description = RewriteInvalidReplaceToken(r)) ReplaceReplaceToken(description);
}

// An invalid replacement token written in the flavor's form of it; the
// description of the edit, or nullptr when the writer has no such form.
const char16_t* TDMCreate::RewriteInvalidReplaceToken(const TRegexTreeToken* R) {
  using W = TRegexReplaceGenerator;
  W& w = *replace_generator_;
  // A token the writer may lack, written when it has it.
  auto token = [&w](bool (W::*Can)() const, void (W::*Write)(), const char16_t* Description) -> const char16_t* {
    if (!(w.*Can)()) return nullptr;
    (w.*Write)();
    return Description;
  };
  const TRegexAspect a = R->Aspect;
  if (AspectIn(a, kReplaceWholeMatch)) return token(&W::CanWriteWholeMatch, &W::WriteWholeMatch, kInsWholeMatch);
  if (AspectIn(a, RegexReplaceByteEscapes)) {
    w.WriteCodePointEscape(R->Char, true);
    return kInsASCII;
  }
  if (AspectIn(a, RegexReplaceUnicodeEscapes)) {
    w.WriteCodePointEscape(R->Char, false);
    return kInsUnicode;
  }
  if (AspectIn(a, kReplaceOctalEscapes)) {
    w.WriteOctalEscape(R->Char, R->TokenType == rttLiteral, NextCharIn(replace_box_, R, CharSetOctal()));
    return kInsASCII;
  }
  if (a.Kind != rakReplacement) return nullptr;
  switch (a.Index) {
    case I9(faReplaceBackslashTextBefore):
    case I9(faReplaceDollarTextBefore):
      return token(&W::CanWriteSubjectLeft, &W::WriteSubjectLeft, kInsSubjectLeft);
    case I9(faReplaceBackslashTextAfter):
    case I9(faReplaceDollarTextAfter):
      return token(&W::CanWriteSubjectRight, &W::WriteSubjectRight, kInsSubjectRight);
    case I9(faReplaceBackslashSubject):
    case I9(faReplaceDollarSubject):
      return token(&W::CanWriteSubject, &W::WriteSubject, kInsSubject);
    case I9(faReplaceUnknownBackslashError):
    case I9(faReplaceUnknownBackslashHelpful):
      w.WriteChar(u'\\', true);
      return kInsBackslash;
    case I9(faReplaceUnknownDollarError):
    case I9(faReplaceUnknownDollarHelpful):
      w.WriteChar(u'$', true);
      return kInsDollarSign;
    case I9(faReplaceLastGroupBackslash):
    case I9(faReplaceHighestGroupBackslash):
    case I9(faReplaceLastGroupDollar):
    case I9(faReplaceHighestGroupDollar): {
      if (const char16_t* d = token(&W::CanWriteHighestGroup, &W::WriteHighestGroup, kInsHighestGroup)) return d;
      const int32_t groups = regex_parse_ ? regex_parse_->GroupCount : 0;
      if (groups <= 0 || !w.CanWriteNumberedBackreference(groups)) return nullptr;
      w.WriteNumberedBackreference(groups, -1);
      return kInsHighestGroup;
    }
    default: return nullptr;
  }
}

}  // namespace vtq
