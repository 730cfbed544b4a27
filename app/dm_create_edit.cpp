// TDMCreate: editing a token from the explanation trees (a double click).
// A token the parser marked invalid for the flavor is rewritten in a syntax
// the flavor has, when the writer has one; an advice node's fix code picks a
// fix. Editing a valid character, class, property, POSIX class, quantifier,
// backreference or call opens that token's insert dialog preset to the token
// (dm_create_char_dialogs.cpp, dm_create_dialogs.cpp).
#include "app/create_undo.h"
#include "app/dm_create.h"
#include "app/dm_vanto.h"
#include "app/shell/dm_platform.h"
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
    TAspectSet2{47, 48, 49} + TAspectSet2::Range(52, 61) + TAspectSet2::Range(64, 70);
constexpr TAspectSet2 kOctalEscapes = TAspectSet2::Range(71, 89);
constexpr TAspectSet2 kControlChars{32, 33};
constexpr TAspectSet2 kQuotedSpanEnds{14};

// Anchors by what they are rewritten as.
constexpr TAspectSet5 kAnchorStarts{4, 6};
constexpr TAspectSet5 kAttemptStarts{5, 7, 8};
constexpr TAspectSet5 kContinues{9};
constexpr TAspectSet5 kAnchorEnds{10};
constexpr TAspectSet5 kAnchorRealEnds{11, 12, 13};
constexpr TAspectSet5 kWordBoundaries{20, 24};
constexpr TAspectSet5 kNonWordBoundaries{23, 25};
constexpr TAspectSet5 kWordStarts{26, 28, 31};
constexpr TAspectSet5 kWordEnds{27, 29, 32};

constexpr TAspectSet6 kNamedGroups{32, 34, 37};
constexpr TAspectSet6 kRecursions = TAspectSet6::Range(98, 103);

constexpr TAspectSet4 kClassOperatorItems{140};
constexpr TAspectSet7 kGrapheme{0};

constexpr TAspectSet9 kIgnoredReplaceChars{9, 11, 13, 15, 31, 32, 46, 52};
constexpr TAspectSet9 kReplaceBackreferences =
    TAspectSet9::Range(25, 28) + TAspectSet9::Range(33, 37) + TAspectSet9::Range(39, 43) + TAspectSet9{45, 47};
constexpr TAspectSet9 kReplaceWholeMatch = TAspectSet9::Range(20, 24) + TAspectSet9{38};
constexpr TAspectSet9 kReplaceByteEscapes{69, 70, 79, 108, 109, 115};
constexpr TAspectSet9 kReplaceUnicodeEscapes =
    TAspectSet9{71, 74, 110, 113} + TAspectSet9::Range(80, 83) + TAspectSet9::Range(116, 119);
constexpr TAspectSet9 kReplaceOctalEscapes = TAspectSet9::Range(88, 103);

bool Invalid(const TRegexTreeToken* T) { return T->TokenType == rttInvalid; }

}  // namespace

void TDMCreate::EditRegexToken() {
  if (!ContextToken || !regex_box_ || !regex_parse_) return;
  TRegexTreeToken* t = ContextToken;
  SetupGenerator(t);
  TRegexGenerator& w = *generator_;
  const bool in_class = t->IsInCharClass();
  const TRegexAspect a = t->Aspect;
  if (t->TokenType == rttLiteral) {
    std::u16string text = t->Text;
    if (PromptText(vanto_.Platform().MsgCreateInsertLiteral, text)) {
      SetupGenerator(ContextToken);
      generator_->WriteLiteral(text);
      ReplaceRegexToken(kInsText);
    }
  } else if (a.Kind == 2 && Invalid(t)) {
    if (AspectIn(a, kQuotedSpanEnds)) {
      EditQuotedLiteral(t);
    } else {
      if (a.Index == 0 || a.Index == 2 || a.Index == 3)
        w.WriteChar(a.Index == 0 ? u'{' : a.Index == 2 ? u')' : u']', in_class);
      else if (AspectIn(a, kControlChars))
        w.WriteControlChar(t->Char, in_class, true);
      else if (AspectIn(a, kCodePointEscapes))
        w.WriteCodePointEscape(t->Char, in_class, true);
      else if (AspectIn(a, kOctalEscapes))
        w.WriteOctalEscape(t->Char, in_class, NextCharIn(regex_box_, t, CharSetOctal()));
      else if (t->Char != 0)
        w.WriteChar(t->Char, in_class);
      if (!GeneratorText().empty()) ReplaceRegexToken(t->Char > 127 ? kInsUnicode : kInsASCII);
    }
  } else if (a.Kind == 2) {
    EditCharacterWithMap(t);
  } else if (a.Kind == 3) {
    EditQuantifierToken(t);
  } else if (a.Kind == 4 && Invalid(t)) {
    // An invalid class operator or shorthand is rewritten in the flavor's own.
    EditClassItemToken(t);
  } else if (AspectIn(a, RegexClassContainers) || AspectIn(a, kClassOperatorItems)) {
    EditCharClass(t);
  } else if (t->TokenType == rttClassLiteral && t->Parent && AspectIn(t->Parent->Aspect, RegexClassContainers)) {
    // The node of a class of plain characters stands on its characters:
    // the class is edited.
    ContextToken = t->Parent;
    EditCharClass(t->Parent);
  } else if (a.Kind == 4) {
    EditClassItemToken(t);
  } else if (a.Kind == 5 && Invalid(t)) {
    EditAnchor(t);
  } else if (a.Kind == 6) {
    EditGroupToken(t);
  } else if (AspectIn(a, kGrapheme) && Invalid(t)) {
    const bool lookbehind = t->IsInLookbehind();
    if (w.CanWriteUnicodeGrapheme(lookbehind)) {
      w.WriteUnicodeGrapheme(lookbehind, t->Quantifier() != nullptr);
      ReplaceRegexToken(kInsUnicodeGrapheme);
    }
  } else if (a.Kind == 7) {
    EditUnicodeProperty(t);
  }
  // The edit rebuilt the trees, which set the writer up for the new context.
  if (generator_) SetupGenerator(ContextToken);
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
  const char16_t* description = nullptr;
  if (AspectIn(a, kReplaceWholeMatch)) {
    if (w.CanWriteWholeMatch()) {
      w.WriteWholeMatch();
      description = kInsWholeMatch;
    }
  } else if (AspectIn(a, kReplaceByteEscapes)) {
    w.WriteCodePointEscape(r->Char, true);
    description = kInsASCII;
  } else if (AspectIn(a, kReplaceUnicodeEscapes)) {
    w.WriteCodePointEscape(r->Char, false);
    description = kInsUnicode;
  } else if (AspectIn(a, kReplaceOctalEscapes)) {
    w.WriteOctalEscape(r->Char, r->TokenType == rttLiteral, NextCharIn(replace_box_, r, CharSetOctal()));
    description = kInsASCII;
  } else {
    switch (a.Index) {
      case 55: case 56:
        if (w.CanWriteSubjectLeft()) w.WriteSubjectLeft(), description = kInsSubjectLeft;
        break;
      case 57: case 58:
        if (w.CanWriteSubjectRight()) w.WriteSubjectRight(), description = kInsSubjectRight;
        break;
      case 59: case 60:
        if (w.CanWriteSubject()) w.WriteSubject(), description = kInsSubject;
        break;
      case 8: case 9:
        w.WriteChar(u'\\', true);
        description = kInsBackslash;
        break;
      case 12: case 13:
        w.WriteChar(u'$', true);
        description = kInsDollarSign;
        break;
      case 48: case 49: case 50: case 51: {
        const int32_t groups = regex_parse_ ? regex_parse_->GroupCount : 0;
        if (w.CanWriteHighestGroup()) {
          w.WriteHighestGroup();
          description = kInsHighestGroup;
        } else if (groups > 0 && w.CanWriteNumberedBackreference(groups)) {
          w.WriteNumberedBackreference(groups, -1);
          description = kInsHighestGroup;
        }
        break;
      }
      default: break;
    }
  }
  if (description) ReplaceReplaceToken(description);
}

}  // namespace vtq
