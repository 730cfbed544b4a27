// TDMCreate: the insert actions and token edits that ask in a dialog: Unicode
// categories, scripts and blocks, POSIX classes, quantifiers, backreferences
// (of the regex and of the replacement), calls and recursion; and the
// rewriting of an invalid POSIX class, shorthand or property in a form the
// flavor has.
#include <QDialog>

#include "app/create_dialogs.h"
#include "app/create_undo.h"
#include "app/dm_create.h"
#include "app/dm_vanto.h"
#include "app/messages.h"
#include "shell/help_viewer.h"
#include "convert/regex_generator.h"
#include "convert/regex_replace_generator.h"
#include "editor/controls/editor_control_qt.h"
#include "editor/text/edit_text.h"
#include "flavors/flavor_capability_names.h"
#include "flavors/regex_tree_flavored.h"
#include "pattern/pattern_char.h"
#include "regex/regex_feature_sets.h"
#include "text/unicode.h"

namespace vtq {

namespace {

// A case label of a switch over the indices of class items.
consteval uint8_t I4(TRegexAspect a) { return IndexOf<rakClasses>(a); }

// The code-page bit of a POSIX class syntax, the first of its group of bits.
TRegexAspect PosixCodePageBit(uint8_t Variant) {
  if (Variant == faPosixProperty.Index) return faPosixPropertyCodePage;
  if (Variant == faPosixIs.Index) return faPosixIsCodePage;
  return faPosixBracketCodePage;
}

bool Invalid(const TRegexTreeToken* T) { return T->TokenType == rttInvalid; }

TUnicodeCategorySet Bits(std::initializer_list<TUnicodeGeneralCategory> Categories) {
  TUnicodeCategorySet set = 0;
  for (TUnicodeGeneralCategory c : Categories) set |= UnicodeCategoryBit(c);
  return set;
}

}  // namespace

TCreateDialogs& TDMCreate::Dialogs() {
  if (!dialogs_) {
    dialogs_ = std::make_unique<TCreateDialogs>();
    dialogs_->HelpOn = [this](THelpContext Context) { return HelpOn(Context); };
  }
  // The main window, once the boxes are known: a dialog made before has none.
  dialogs_->Owner = DialogParent();
  return *dialogs_;
}

std::function<void()> TDMCreate::HelpOn(int Context) {
  return [this, Context] {
    if (vanto_.OnHelpTopic) vanto_.OnHelpTopic(HelpContextTopic(Context));
  };
}

// --- Insert actions ---

void TDMCreate::InsertUnicodeCategory() {
  TFormUnicodeCategory& form = Dialogs().Category();
  form.InClass = InsertInClass;
  form.CanNegateClass = false;
  if (form.exec() == QDialog::Accepted && form.WriteRegex(*generator_)) InsertRegexToken(kInsUnicodeCategory);
  else generator_->Clear();
}

void TDMCreate::InsertUnicodeScript() {
  TFormUnicodeScript& form = Dialogs().Script();
  if (form.exec() != QDialog::Accepted) return;
  generator_->WriteUnicodeScript(form.Script, false);
  InsertRegexToken(kInsUnicodeScript);
}

void TDMCreate::InsertUnicodeBlock() {
  TFormUnicodeBlock& form = Dialogs().Block();
  form.Generator = generator_;
  const bool ok = form.exec() == QDialog::Accepted;
  form.Generator = nullptr;
  if (!ok) return;
  generator_->WriteUnicodeBlock(form.Block, false);
  InsertRegexToken(kInsUnicodeBlock);
}

void TDMCreate::InsertPosixClass() {
  if (Dialogs().Posix().Execute(nullptr, *generator_, InsertInClass, false)) InsertRegexToken(kInsPOSIX);
}

// The quantifier dialog computes its edits of the regex; they go in as one
// undo step, the new quantifier left as the dialog placed it.
void TDMCreate::InsertQuantifier() {
  int32_t from = std::min(regex_box_->GetSelectionFrom(), regex_box_->GetSelectionTo());
  int32_t to = std::max(regex_box_->GetSelectionFrom(), regex_box_->GetSelectionTo());
  std::vector<TQuantifierChoice::TEdit> edits;
  if (!Dialogs().Quantifier().Execute(*generator_, ContextToken, from, to, edits)) return;
  ApplyQuantifierEdits<TUndoInsertRegexToken>(edits, from, to, false);
}

template <class TItem>
void TDMCreate::ApplyQuantifierEdits(const std::vector<TQuantifierChoice::TEdit>& Edits, int32_t From, int32_t To,
                                     bool Select) {
  TKVEditorText* editor = regex_box_ ? regex_box_->TextEditor() : nullptr;
  if (!editor) return;
  const std::vector<TQuantifierChoice::TEdit> edits = Edits;
  BeginTokenUndo<TItem>(regex_box_, kInsQuantifier);
  for (const TQuantifierChoice::TEdit& e : edits) {
    if (e.From != e.To) {
      regex_box_->SelectOffsets(e.From, e.To, false);
      editor->DeleteSelection();
    }
    CaretTo(regex_box_, e.From);
    editor->InsertString(e.Text);
  }
  if (Select) return FinishEditSelecting(regex_box_, From, To);
  FinishEdit(regex_box_);
}

bool TDMCreate::CanInsertBackreference(bool Replace) const {
  if (!regex_parse_) return false;
  const TRegexGeneratorBase* w = Replace ? static_cast<const TRegexGeneratorBase*>(replace_generator_) : generator_;
  if (!w) return false;
  const TRegexGroupNames& names = regex_parse_->GroupNames;
  return (regex_parse_->GroupCount > 0 && w->CanWriteNumberedBackreference(1)) ||
         (!names.empty() && w->CanWriteNamedBackreference(*names.begin()));
}

bool TDMCreate::CanInsertCall() const {
  return regex_parse_ && generator_ && generator_->CanWriteCall() &&
         (regex_parse_->GroupCount > 0 || !regex_parse_->GroupNames.empty());
}

void TDMCreate::InsertBackreference() {
  const TVantoAction& action = vanto_.CurrentAction();
  if (Dialogs().Backreference().Execute(regex_box_->GetText(), action.Options.get(), action.Flavor.RegexFlavor,
                                        *generator_, -1, u""))
    InsertRegexToken(kInsBackreference);
}

void TDMCreate::InsertCall() {
  const TVantoAction& action = vanto_.CurrentAction();
  if (Dialogs().Call().Execute(regex_box_->GetText(), action.Options.get(), action.Flavor.RegexFlavor, *generator_,
                               -1, u"", 0))
    InsertRegexToken(kInsCall);
}

void TDMCreate::InsertReplaceBackreference() {
  const TVantoAction& action = vanto_.CurrentAction();
  if (Dialogs().BackreferenceReplace().Execute(regex_box_->GetText(), action.Options.get(),
                                               action.Flavor.RegexFlavor, *replace_generator_, -1, u"", 0))
    InsertReplaceToken(kInsBackreference);
}

// With a choice of behaviours the recursion dialog asks which.
void TDMCreate::InsertRecursion() {
  if (generator_->HasRecursionChoice()) {
    TFormRecurse& form = Dialogs().Recurse();
    form.Generator = generator_;
    const bool ok = form.exec() == QDialog::Accepted;
    form.Generator = nullptr;
    if (!ok) return;
    generator_->WriteRecursionWithBehavior(form.Behavior.Atomic, form.Behavior.Restores());
  } else {
    generator_->WriteRecursion();
  }
  InsertRegexToken(kInsRecurse);
}

// --- Token edits ---

// A quantifier edited in its dialog: quantifier and suffix replaced together,
// the new one selected. False when it is not a quantifier.
bool TDMCreate::EditQuantifierDialog(TRegexTreeToken* T) {
  const bool suffix = AspectIn(T->Aspect, RegexQuantifierSuffixes);
  TRegexTreeToken* q = suffix ? T->PrevSignificant() : T;
  if (!q || !AspectIn(q->Aspect, RegexRepeatingQuantifiers)) return false;
  int32_t start = q->StartPos, end = T->EndPos;
  std::vector<TQuantifierChoice::TEdit> edits;
  if (Dialogs().Quantifier().Execute(*generator_, q, start, end, edits))
    ApplyQuantifierEdits<TUndoEditRegexToken>(edits, start, end, true);
  return true;
}

// Classes, POSIX classes and shorthands (the class items).
void TDMCreate::EditClassItemToken(TRegexTreeToken* T) {
  const TRegexAspect a = T->Aspect;
  if (AspectIn(a, RegexPosixClassForms)) return EditPosixClass(T, a.Index, false);
  if (AspectIn(a, RegexClassOperations) && Invalid(T)) return EditClassOperator(T);
  if (a == faClass || a == faNestedClass || a == faClassSubtraction || a.Index >= faClassIntersectionOperator.Index ||
      !Invalid(T))
    return;
  const bool n = T->Char >= u'A' && T->Char <= u'Z';
  const TUnicodeCategorySet separators = UnicodeGroupSeparator;
  // A shorthand the flavor reads as an error of its own (a negated one
  // inside a class) is rewritten as the shorthand its letter names, not as
  // the XML name class.
  uint8_t index = a.Index;
  if (index != I4(faXmlNameShorthands))
    switch (T->Char | 0x20) {
      case u'd': index = I4(faDigitShorthand); break;
      case u'w': index = I4(faWordShorthand); break;
      case u's': index = I4(faSpaceShorthand); break;
      case u'v': index = I4(faVerticalSpaceShorthand); break;
      case u'h':
        if (index != I4(faHexDigitShorthand)) index = I4(faHorizontalSpaceShorthand);
        break;
      default: break;
    }
  switch (index) {
    case I4(faDigitShorthand):
      return RewriteShorthand(kInsDigit, u"digit", n, Bits({ugcNd}), 0, u"", CharSetDigit(), 0);
    case I4(faWordShorthand):
      return RewriteShorthand(kInsWord, u"word", n, 0, UnicodeGroupLetter | Bits({ugcNd, ugcNl, ugcPc}), u"",
                              CharSetWord(), 4);
    case I4(faSpaceShorthand):
      return RewriteShorthand(kInsWhitespace, u"space", n, 0, separators, u"\t\n\v\f\r", CharSetSpaceUnicode(), 0);
    case I4(faVerticalSpaceShorthand):
      return RewriteShorthand(kInsVertical, nullptr, n, 0, Bits({ugcZl, ugcZp}), u"\n\v\f\r",
                              CharSetLineBreakUnicode(), 0);
    case I4(faHorizontalSpaceShorthand):
      return RewriteShorthand(kInsHorizontal, u"blank", n, 0, separators, u"\t", CharSetSpaceHorizontal(), 0);
    case I4(faHexDigitShorthand):
      return RewriteShorthand(kInsHexDigit, u"xdigit", n, 0, 0, u"", CharSetHex(), 4);
    case I4(faXmlNameShorthands):
      if (T->Char == u'I' || T->Char == u'i')
        return RewriteShorthand(kInsXMLInitial, nullptr, n, 0, 0, u"", CharSetXmlNameStart(), 0);
      [[fallthrough]];
    default:
      return RewriteShorthand(kInsXMLConsecutive, nullptr, n, 0, 0, u"", CharSetXmlName(), 0);
  }
}

// A class operator the flavor lacks (a subtraction, intersection or nested
// class) written as the flavor's own: its opening replaced by the writer's
// nested-class start, a nested class that had no end of its own closed
// before the next operator or the end of the enclosing class.
void TDMCreate::EditClassOperator(TRegexTreeToken* T) {
  TRegexGenerator& w = *generator_;
  TKVEditorText* editor = regex_box_ ? regex_box_->TextEditor() : nullptr;
  const TRegexTreeToken* outer = T->Parent;
  if (!editor || !outer || !w.CanWriteCharClassOperator()) return;
  const bool nested = T->Aspect == faClassIntersectionOperator;
  const bool has_operators =
      RegexFlavorHas(w.Flavor, faClassIntersectionOperator) || RegexFlavorHas(w.Flavor, faClassIntersection);
  int32_t close_at = -1;
  const TRegexTreeToken* negation = nullptr;
  if (nested) {
    for (const TRegexTreeToken* c = outer->FirstChild.get(); c; c = c->Next.get())
      if (c != T && c->IsClassContainer() && !has_operators) return;
    const TRegexTreeToken* next = has_operators ? T->FindClassOperator() : nullptr;
    close_at = next ? next->StartPos : outer->EndPos - outer->CloseLength;
  } else if (const TRegexTreeToken* n = T->FindClassNegation(); n && n->StartPos >= T->StartPos) {
    negation = n;
  }
  w.WriteNestedCharClassStart(T->Aspect == faClassSubtraction ? 1 : 0, negation != nullptr);
  const std::u16string text = GeneratorText();
  // An operator that opens no nested class of its own (an intersection with
  // plain items) is replaced whole.
  const int32_t opener = T->OpenLength > 0 ? T->OpenLength : T->EndPos - T->StartPos;
  const int32_t from = T->StartPos, to = negation ? negation->EndPos : T->StartPos + opener;
  const int32_t shift = int32_t(text.size() * 2) - (to - from);
  BeginTokenUndo<TUndoEditRegexToken>(regex_box_, kInsCharClass);
  if (close_at >= 0) {
    CaretTo(regex_box_, close_at);
    editor->InsertString(u"]");
  }
  regex_box_->SelectOffsets(from, to, false);
  editor->DeleteSelection();
  CaretTo(regex_box_, from);
  editor->InsertString(text);
  FinishEditSelecting(regex_box_, from, close_at >= 0 ? close_at + shift : from + int32_t(text.size() * 2));
}

// Kept whole: the four ways of writing a shorthand, tried in turn.
void TDMCreate::RewriteShorthand(const std::u16string& Description, const char16_t* PosixName, bool Negated,
                                 uint32_t Categories, uint32_t ClassCategories, const std::u16string& Extra,
                                 TPatternChar* Set, uint8_t Style) {
  TRegexGenerator& w = *generator_;
  const bool in_class = TokenInClass, sole = TokenSoleClassItem;
  bool n = Negated;
  if (PosixName && w.CanWritePosixClass(PosixName, n, in_class, sole)) {
    w.WritePosixClass(faPosixProperty.Index, PosixName, n, in_class, sole, true, true);
  } else if (Categories != 0 && w.CanWriteUnicodeCategories(Categories)) {
    w.WriteUnicodeCategory(Categories, n, in_class, sole);
  } else if (ClassCategories != 0 && w.CanWriteUnicodeCategories(ClassCategories)) {
    TUnicodeCategorySet categories = ClassCategories;
    if (n && in_class && !sole) {
      if (!Extra.empty()) return w.Clear();
      n = false;
      categories = UnicodeGroupAll & ~categories;
    }
    if (!in_class) w.WriteCharClassStart(n);
    w.WriteUnicodeCategories(categories, false, true, false);
    w.WriteCharClassChars(Extra, 0);
    if (!in_class) w.WriteCharClassClose();
  } else {
    if (n && in_class) {
      if (!sole) return w.Clear();
      w.WriteCharClassNegation();
      n = false;
    }
    w.WriteCharSet(Set, n, Style, true, in_class);
  }
  ReplaceRegexToken(Description);
}

// The valid token opens the dialog; the invalid one is written as the
// flavor's POSIX class of the name, or as a shorthand, or by name.
void TDMCreate::EditPosixClass(TRegexTreeToken* T, uint8_t Variant, bool Negated) {
  TRegexGenerator& w = *generator_;
  const std::u16string name = T->Text;
  if (!Invalid(T)) {
    if (Dialogs().Posix().Execute(&name, w, TokenInClass, TokenSoleClassItem)) ReplaceRegexToken(kInsPOSIX);
    return;
  }
  // The name inside the token's brackets or braces.
  std::u16string bare = name;
  for (const char16_t* strip : {u"[:", u":]", u"\\p{", u"\\P{", u"}", u"^", u"Is"})
    for (size_t at; (at = bare.find(strip)) != std::u16string::npos;) bare.erase(at, std::char_traits<char16_t>::length(strip));
  std::u16string lower = bare;
  for (char16_t& c : lower)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  const TRegexAspect code_page = PosixCodePageBit(Variant);
  const TRegexFlavor f = w.Flavor;
  if (w.CanWritePosixClass(bare, Negated, TokenInClass, TokenSoleClassItem)) {
    w.WritePosixClass(Variant, bare, Negated, TokenInClass, TokenSoleClassItem,
                      RegexFlavorHas(f, PosixGroupBit(code_page, pgbCodePage)),
                      RegexFlavorHas(f, PosixGroupBit(code_page, pgbUnicode)));
  } else if (lower == u"digit" && w.CanWriteDigitClass(Negated, TokenInClass)) {
    w.WriteDigitClass(Negated);
  } else if (lower == u"word" && w.CanWriteWordClass(Negated, TokenInClass)) {
    w.WriteWordClass(Negated);
  } else if (lower == u"space" && w.CanWriteWhitespaceClass(Negated, TokenInClass)) {
    w.WriteWhitespaceClass(Negated);
  } else if ((lower == u"blank" && w.CanWriteHorizontalClass(Negated, TokenInClass)) ||
             (lower == u"xdigit" && w.CanWriteHexDigitClass(Negated, TokenInClass))) {
    w.WriteHShorthand(Negated);
  }
  if (!GeneratorText().empty()) return ReplaceRegexToken(kInsPOSIX);
  RewritePosixClassByName(lower, Negated);
}

// An invalid POSIX class that the flavor has in no form, by its lower-case
// name: a shorthand, categories, or the class's characters.
void TDMCreate::RewritePosixClassByName(const std::u16string& Name, bool Negated) {
  TRegexGenerator& w = *generator_;
  struct TByName {
    const char16_t* Name;
    const char16_t* Description;
    const char16_t* Posix;
    TUnicodeCategorySet Categories, ClassCategories;
    TPatternChar* Set;
    uint8_t Style;
  } const names[] = {
      {u"digit", kInsDigit, u"digit", Bits({ugcNd}), 0, CharSetDigit(), 0},
      {u"word", kInsWord, nullptr, 0, UnicodeGroupLetter | Bits({ugcNd, ugcNl, ugcPc}), CharSetWord(), 4},
      {u"space", kInsWhitespace, nullptr, 0, UnicodeGroupSeparator, CharSetSpaceUnicode(), 0},
      {u"blank", kInsHorizontal, nullptr, 0, UnicodeGroupSeparator, CharSetSpaceHorizontal(), 0},
      {u"xdigit", kInsHexDigit, nullptr, 0, 0, CharSetHex(), 4},
      {u"alnum", kInsPOSIX, nullptr, 0, UnicodeGroupLetter | Bits({ugcNd, ugcNl}), CharSetAlnum(), 4},
      {u"alpha", kInsPOSIX, nullptr, 0, UnicodeGroupLetter | Bits({ugcNl}), CharSetAlpha(), 4},
      {u"ascii", kInsPOSIX, nullptr, 0, 0, CharSetAscii(), 4},
      {u"cntrl", kInsPOSIX, nullptr, Bits({ugcCc}), 0, CharSetControl(), 0},
      {u"lower", kInsPOSIX, nullptr, Bits({ugcLl}), 0, CharSetLower(), 0},
      {u"punct", kInsPOSIX, nullptr, UnicodeGroupPunctuation, 0, CharSetPunct(), 0},
      {u"upper", kInsPOSIX, nullptr, Bits({ugcLu}), 0, CharSetUpper(), 0},
  };
  const std::u16string extra[] = {u"", u"", u"\t\n\v\f\r", u"\t"};
  for (size_t i = 0; i < std::size(names); ++i)
    if (Name == names[i].Name)
      return RewriteShorthand(names[i].Description, names[i].Posix, Negated, names[i].Categories,
                              names[i].ClassCategories, i < std::size(extra) ? extra[i] : u"", names[i].Set,
                              names[i].Style);
  if (Name == u"graph" || Name == u"print") {
    const TUnicodeCategorySet others = UnicodeGroupOther;
    const bool graph = Name == u"graph";
    const TUnicodeCategorySet set = graph ? (UnicodeGroupSeparator | others) : others;
    if (w.CanWriteUnicodeCategories(set)) {
      if (graph) w.WriteUnicodeCategories(set, !Negated, TokenInClass, TokenSoleClassItem);
      else w.WriteUnicodeCategory(set, !Negated, TokenInClass, TokenSoleClassItem);
    } else {
      w.WriteCharSet(graph ? CharSetGraph() : CharSetPrint(), Negated, 0, true, TokenInClass);
    }
    ReplaceRegexToken(kInsPOSIX);
  }
}

// Kept whole: one case per kind of property.
void TDMCreate::EditUnicodeProperty(TRegexTreeToken* T) {
  TRegexGenerator& w = *generator_;
  const bool negated = AspectIn(T->Aspect, RegexNegatedProperties);
  if (T->Aspect == faGrapheme) return;  // rewritten by EditRegexToken
  if (const TUnicodeCategorySet m = T->Categories) {
    if (!w.CanWriteUnicodeCategories(m)) return;
    if (Invalid(T)) {
      w.WriteUnicodeCategory(m, negated, TokenInClass, TokenSoleClassItem);
    } else {
      // The dialog writes the token where it stands: inside its class, and
      // able to negate that class when it is the class's only item.
      TFormUnicodeCategory& form = Dialogs().Category();
      form.InClass = TokenInClass;
      form.CanNegateClass = TokenSoleClassItem;
      form.ShowCategory(m);
      if (form.exec() != QDialog::Accepted || !form.WriteRegex(w)) return w.Clear();
    }
    return ReplaceRegexToken(kInsUnicodeCategory);
  }
  if (T->Script != 0) {
    if (!w.CanWriteUnicodeScript()) return;
    uint8_t script = T->Script;
    if (!Invalid(T)) {
      TFormUnicodeScript& form = Dialogs().Script();
      form.Script = script;
      if (form.exec() != QDialog::Accepted) return;
      script = form.Script;
    }
    w.WriteUnicodeScript(script, negated);
    return ReplaceRegexToken(kInsUnicodeScript);
  }
  if (T->Block != 0) {
    if (!w.CanWriteUnicodeBlock()) return;
    uint8_t block = T->Block;
    if (!Invalid(T) || !w.CanWriteUnicodeBlockName(block)) {
      TFormUnicodeBlock& form = Dialogs().Block();
      form.Generator = &w;
      form.Block = block;
      const bool ok = form.exec() == QDialog::Accepted;
      form.Generator = nullptr;
      if (!ok) return;
      block = form.Block;
    }
    w.WriteUnicodeBlock(block, negated);
    return ReplaceRegexToken(kInsUnicodeBlock);
  }
  EditPosixClass(T, T->ReasonAspect.Index, negated);
}

// A valid backreference opens its dialog on the referenced group. False when
// the token is no backreference.
bool TDMCreate::EditBackreferenceDialog(TRegexTreeToken* T) {
  if (!AspectIn(T->Aspect, RegexBackrefs) || Invalid(T)) return false;
  const TRegexTreeToken* g = AspectIn(T->Aspect, RegexRelativeBackrefs) ? T->FindGroupBackward() : T;
  if (!g) return true;
  const TVantoAction& action = vanto_.CurrentAction();
  if (Dialogs().Backreference().Execute(regex_box_->GetText(), action.Options.get(), action.Flavor.RegexFlavor,
                                        *generator_, g->GroupNumber, g->GroupName))
    ReplaceRegexToken(kInsBackreference);
  return true;
}

// Kept whole: the call resolved, then rewritten or edited in the dialog.
bool TDMCreate::EditCall(TRegexTreeToken* T) {
  if (!AspectIn(T->Aspect, RegexCalls)) return false;
  TRegexGenerator& w = *generator_;
  const bool backward = AspectIn(T->Aspect, RegexBackwardCalls), forward = AspectIn(T->Aspect, RegexForwardCalls);
  const TRegexTreeToken* g = backward ? T->FindGroupBackward() : forward ? T->FindGroupForward() : T;
  if (!g) return true;
  if (Invalid(T)) {
    if ((backward || forward) && w.CanWriteRelativeCall())
      w.WriteRelativeCall(T->GroupNumber);
    else if (forward && w.CanWriteForwardCall())
      w.WriteForwardCall(T->GroupNumber);
    else if (!g->GroupName.empty() && w.CanWriteNamedCall())
      w.WriteNamedCall(g->GroupName);
    else if (g->GroupNumber > 0 && w.CanWriteNumberedCall())
      w.WriteNumberedCall(g->GroupNumber);
    else
      return true;
  } else {
    const TVantoAction& action = vanto_.CurrentAction();
    if (!Dialogs().Call().Execute(regex_box_->GetText(), action.Options.get(), action.Flavor.RegexFlavor, w,
                                  g->GroupNumber, g->GroupName, T->Aspect.Index))
      return true;
  }
  ReplaceRegexToken(kInsCall);
  return true;
}

// A valid replacement backreference opens its dialog. False when the token is
// no backreference or is invalid.
bool TDMCreate::EditReplaceBackreferenceDialog(TRegexTreeToken* R) {
  if (Invalid(R)) return false;
  const TVantoAction& action = vanto_.CurrentAction();
  if (Dialogs().BackreferenceReplace().Execute(regex_box_->GetText(), action.Options.get(), action.Flavor.RegexFlavor,
                                               *replace_generator_, R->GroupNumber, R->GroupName, R->CaseConversion))
    ReplaceReplaceToken(kInsBackreference);
  return true;
}

}  // namespace vtq
