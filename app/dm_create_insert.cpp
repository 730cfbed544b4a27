// TDMCreate: the insertion context that a click in an explanation tree (or a
// caret move in a box) sets, and the edits of the boxes that the insert and
// token-editing commands make, each one undo step named after its token.
#include <QTreeWidget>
#include <algorithm>

#include "app/create_undo.h"
#include "app/dm_create.h"
#include "app/dm_vanto.h"
#include "convert/regex_generator.h"
#include "convert/regex_replace_generator.h"
#include "editor/controls/editor_control_qt.h"
#include "editor/text/edit_text.h"
#include "flavors/regex_tree_flavored.h"
#include "flavors/replace_parser_flavored.h"
#include "regex/regex_feature_sets.h"

namespace vtq {

namespace {

// Null for a missing box. The edit commands test this result once at their top; BeginTokenUndo,
// FinishEdit and CancelEdit then use it untested, so they must be called only for a box that has
// an editor.
TKVEditorText* TextOf(TKVStringEditorControl* Box) { return Box ? Box->TextEditor() : nullptr; }

// Token positions, caret offsets and lengths here count bytes of UTF-16 text, not characters:
// "abc" is 6.
int32_t Bytes(const std::u16string& Text) { return static_cast<int32_t>(Text.size() * sizeof(char16_t)); }

// The end of the last top-level token: where the text the tree covers ends.
int32_t TreeEnd(const TRegexTree* Tree) {
  // For an empty tree the end is 0, so SetRegexInsertContext keeps the offset it was given and
  // looks for no token.
  if (!Tree || !Tree->Root) return 0;
  const TRegexTreeToken* t = Tree->Root.get();
  while (t->Next) t = t->Next.get();
  return t->EndPos;
}

}  // namespace

// The selection is cleared explicitly so that an insertion that follows replaces nothing.
void TDMCreate::CaretTo(TKVStringEditorControl* Box, int32_t Offset) {
  Box->SetCaretOffset(Offset);
  if (TKVEditorText* editor = Box->TextEditor()) editor->ClearSelection();
}

void TDMCreate::SelectRange(TKVStringEditorControl* Box, int32_t From, int32_t To) {
  Box->SetCaretOffset(To);
  Box->SelectOffsets(From, To, false);
}

// The context points into the parse trees and at the action's generators without owning them, so
// it must be dropped before a command could use a token of a freed tree.
void TDMCreate::ClearContext() {
  ContextToken = nullptr;
  ReplaceContextToken = nullptr;
  TokenInClass = TokenSoleClassItem = false;
  NodeFix = 0;
  InsertPos = ReplaceInsertPos = 0;
  InsertInClass = InsertInLookbehind = false;
  generator_ = nullptr;
  replace_generator_ = nullptr;
}

// The callbacks are set on each call, because the current action, and with it the generator, may
// differ from the last time.
void TDMCreate::SetupGenerator(TRegexTreeToken* Token) {
  generator_ = &vanto_.CurrentAction().RegexGenerator(regex_parse_, Token);
  generator_->OnDotAll = OnDotAll;
  generator_->OnMultiLine = OnMultiLine;
}

// Offsets and tokens fit the text only when no tree update is pending. An update replaces the
// trees, so tokens fetched before this call must not be used after it.
void TDMCreate::CatchUpWithText() {
  if (UpdatePending()) UpdateTrees(false);
}

// Works out where an insertion goes and whether it lands in a character class or a lookbehind. A
// position that would split a token is moved to one of its boundaries; only literals may be split.
void TDMCreate::SetRegexInsertContext(TRegexTreeToken* Token, int32_t P, uint8_t Fix) {
  // An offset of a longer, older text goes no further than the text's end.
  if (regex_box_) P = std::min(P, Bytes(regex_box_->GetText()));
  ContextToken = Token;
  TokenInClass = Token && Token->IsInCharClass();
  // True when no significant token stands beside this one in its class.
  TokenSoleClassItem = TokenInClass && !Token->PrevSignificant() && !Token->NextSignificant();
  NodeFix = Fix;
  // The generator is set up before the early returns below, so it is there for an empty regex or
  // an offset at its end too.
  SetupGenerator(Token);
  InsertPos = P;
  InsertInClass = InsertInLookbehind = false;
  // At either end of the text no token encloses the offset, so it stays as it is, outside any
  // class or lookbehind.
  if (P == 0 || P >= TreeEnd(regex_parse_)) return;
  TRegexTreeToken* t = Token;
  if (!t || P < t->StartPos || P > t->EndPos) t = regex_parse_ ? regex_parse_->TokenAt(P, true) : nullptr;
  if (!t) return;
  // For a group "(abc)" at 0 the content runs from 2 to 8 and its middle is 5: an offset of 4
  // moves to 2, one of 6 moves to 8.
  const int32_t inner_start = t->StartPos + t->OpenLength, inner_end = t->EndPos - t->CloseLength;
  // A literal can be divided anywhere, so InsertPos stays at P.
  if (t->TokenType == rttLiteral || t->TokenType == rttClassLiteral) {
    InsertInClass = t->TokenType == rttClassLiteral;
    InsertInLookbehind = t->IsInLookbehind();
  } else if (t->StartPos < P && P < t->EndPos) {
    // Inside a container: after its opening or before its closing, whichever
    // half of its content the offset is in.
    InsertPos = P < (inner_start + inner_end) / 2 ? inner_start : inner_end;
    // The position is inside the container, so a class or lookbehind counts itself here, not just
    // the tokens around it.
    InsertInClass = t->IsClassContainer() || t->IsInCharClass();
    InsertInLookbehind = AspectIn(t->Aspect, RegexLookbehinds) || t->IsInLookbehind();
  } else {
    // The offset is on the token's edge and the text goes in outside it, so only what encloses the
    // token decides the two flags.
    InsertPos = P <= inner_start ? t->StartPos : t->EndPos;
    InsertInClass = t->IsInCharClass();
    InsertInLookbehind = t->IsInLookbehind();
  }
}

// A token other than a literal is never split: the offset moves to its nearer end. For a token
// from 4 to 10 the middle is 7, so 7 gives 4 and 8 gives 10.
void TDMCreate::SetReplaceInsertContext(TRegexTreeToken* Token, int32_t P) {
  if (replace_box_) P = std::min(P, Bytes(replace_box_->GetText()));
  ReplaceContextToken = Token;
  const TVantoAction& action = vanto_.CurrentAction();
  // Null for a flavor without replacement; InsertReplaceToken and ReplaceReplaceRange then do
  // nothing.
  replace_generator_ = action.Flavor.HasReplace ? &action.ReplaceGenerator() : nullptr;
  if (!Token || Token->TokenType == rttLiteral)
    ReplaceInsertPos = P;
  else
    ReplaceInsertPos = P <= (Token->StartPos + Token->EndPos) / 2 ? Token->StartPos : Token->EndPos;
}

std::u16string TDMCreate::GeneratorText() const {
  return generator_ && generator_->Output ? generator_->Output->GetAllText() : std::u16string();
}

std::u16string TDMCreate::ReplaceGeneratorText() const {
  return replace_generator_ ? replace_generator_->GetText() : std::u16string();
}

// --- Undo steps ---

template <class TItem>
void TDMCreate::BeginTokenUndo(TKVStringEditorControl* Box, const std::u16string& Description) {
  // Opens an update and, where possible, an undo step. Each call must be matched by one FinishEdit
  // or CancelEdit, which close both. The two boxes share undo_started_, so their edits must not
  // overlap.
  TKVEditorText* editor = TextOf(Box);
  editor->BeginUpdate();
  // If another edit is already pending, no step is opened, and the flag keeps FinishEdit and
  // CancelEdit from closing that outer one.
  undo_started_ = editor->CanRecordUndo() && !editor->PendingEdit;
  if (!undo_started_) return;
  editor->BeginUndo<TItem>();
  static_cast<TItem*>(editor->PendingEdit.get())->Description = Description;
}

// The template's body is in this source file, so other sources can link only to the item types
// instantiated here.
template void TDMCreate::BeginTokenUndo<TUndoInsertRegexToken>(TKVStringEditorControl*, const std::u16string&);
template void TDMCreate::BeginTokenUndo<TUndoEditRegexToken>(TKVStringEditorControl*, const std::u16string&);
template void TDMCreate::BeginTokenUndo<TUndoInsertReplaceToken>(TKVStringEditorControl*, const std::u16string&);
template void TDMCreate::BeginTokenUndo<TUndoEditReplaceToken>(TKVStringEditorControl*, const std::u16string&);

// Closes in the reverse order of BeginTokenUndo, then empties the box's generator so that the next
// token does not start with leftover text.
void TDMCreate::FinishEdit(TKVStringEditorControl* Box) {
  TKVEditorText* editor = TextOf(Box);
  if (undo_started_) editor->EndUndo();
  undo_started_ = false;
  editor->EndUpdate();
  if (Box == regex_box_ && generator_) generator_->Clear();
  if (Box == replace_box_ && replace_generator_) replace_generator_->Clear();
}

// The selection is set while the undo step and the update are still open.
void TDMCreate::FinishEditSelecting(TKVStringEditorControl* Box, int32_t From, int32_t To) {
  SelectRange(Box, From, To);
  FinishEdit(Box);
}

// Without a step of its own it cancels nothing and only ends the update.
void TDMCreate::CancelEdit(TKVStringEditorControl* Box) {
  TKVEditorText* editor = TextOf(Box);
  if (undo_started_) editor->CancelUndoEdit(false);
  undo_started_ = false;
  editor->EndUpdate();
  if (generator_) generator_->Clear();
}

// --- Inserting ---

// The text goes in with the writer's state read first: the change of the box
// rebuilds the parse trees, which frees the context's tokens.
void TDMCreate::InsertRegexToken(const std::u16string& Description) { InsertRegexText(Description, GeneratorText()); }

void TDMCreate::InsertRegexText(const std::u16string& Description, const std::u16string& Text) {
  TKVEditorText* editor = TextOf(regex_box_);
  if (!editor) return;
  const std::u16string text = Text;
  // Copied first, since the edit can lead to a new context and so to another InsertPos.
  const int32_t at = InsertPos;
  BeginTokenUndo<TUndoInsertRegexToken>(regex_box_, Description);
  CaretTo(regex_box_, at);
  editor->InsertString(text);
  CaretTo(regex_box_, at);
  FinishEdit(regex_box_);
}

// Needs a generator, so SetRegexInsertContext must have run. InsertInClass is passed on because a
// character may need different escaping inside a class.
void TDMCreate::InsertRegexChar(const std::u16string& Description, char16_t Ch) {
  generator_->WriteChar(Ch, InsertInClass);
  InsertRegexToken(Description);
}

void TDMCreate::InsertReplaceToken(const std::u16string& Description) {
  TKVEditorText* editor = TextOf(replace_box_);
  if (!editor || !replace_generator_) return;
  const std::u16string text = ReplaceGeneratorText();
  const int32_t at = ReplaceInsertPos;
  BeginTokenUndo<TUndoInsertReplaceToken>(replace_box_, Description);
  CaretTo(replace_box_, at);
  editor->InsertString(text);
  FinishEdit(replace_box_);
}

void TDMCreate::InsertReplaceChar(const std::u16string& Description, char16_t Ch) {
  replace_generator_->WriteChar(Ch, true);
  InsertReplaceToken(Description);
}

namespace {

// A quantifier, or the lazy or possessive suffix after one.
bool IsQuantifier(const TRegexTreeToken* T) {
  return T && T->TokenType == rttToken && AspectIn(T->Aspect, RegexRepeatingQuantifiers);
}
bool IsQuantifierSuffix(const TRegexTreeToken* T) {
  return T && T->TokenType == rttToken && AspectIn(T->Aspect, RegexQuantifierSuffixes);
}
// Unlike the two tests above, this one needs a token that is not null.
bool IsLiteral(const TRegexTreeToken* T) { return T->TokenType == rttLiteral || T->TokenType == rttClassLiteral; }

// Climbs from an item of a class to the class itself, since a group cannot enclose part of a
// class.
TRegexTreeToken* OutOfClass(TRegexTreeToken* T) {
  while (T && T->IsInCharClass()) T = T->Parent;
  return T;
}

// A quantifier followed by a lazy or possessive suffix stands for both.
TRegexTreeToken* WithSuffix(TRegexTreeToken* T) {
  // The suffix is returned for its end: in "a+?" the quantifier ends at 4 and the suffix at 6.
  if (IsQuantifier(T) && IsQuantifierSuffix(T->NextSignificant())) return T->NextSignificant();
  return T;
}

}  // namespace

// Encloses the selection, stretched to whole tokens, in the group whose
// opener the writer holds; without a selection an empty group goes in at the
// caret (or after the context token when the caret is inside it).
void TDMCreate::WrapRegexTokens(const std::u16string& Description) { WrapRegexText(Description, GeneratorText()); }

void TDMCreate::WrapRegexText(const std::u16string& Description, const std::u16string& Opener) {
  TKVEditorText* editor = TextOf(regex_box_);
  if (!editor || !generator_) return;
  // The same generator now writes the closer, so the opener must be held apart before it is
  // cleared.
  const std::u16string opener = Opener;
  generator_->Clear();
  generator_->WriteGroupClose();
  const std::u16string close = GeneratorText();
  const int32_t open_length = Bytes(opener);
  int32_t from = regex_box_->GetSelectionFrom(), to = regex_box_->GetSelectionTo();
  const bool selection = from != to;
  if (selection) {
    if (from > to) std::swap(from, to);
    TRegexTreeToken* t = regex_parse_ ? OutOfClass(regex_parse_->TokenAt(from, false)) : nullptr;
    // Steps back from suffix to quantifier to the repeated item, so that the opener does not come
    // between them. In "a+?" a start on the suffix at 4 ends up at 0.
    if (IsQuantifierSuffix(t) && t->PrevSignificant()) t = t->PrevSignificant();
    if (IsQuantifier(t) && t->PrevSignificant()) t = t->PrevSignificant();
    // A start inside a literal, at a token's start or just behind its opening is kept; otherwise
    // it moves to the token's start. In "[abc]" a start at 4 becomes 0.
    if (t && (from < t->StartPos || from > t->EndPos ||
              (!IsLiteral(t) && from != t->StartPos && from != t->StartPos + t->OpenLength)))
      from = t->StartPos;
    TRegexTreeToken* t2 = regex_parse_ ? WithSuffix(OutOfClass(regex_parse_->TokenAt(to, true))) : nullptr;
    // The mirror of the start: the end may stay in a literal, at the token's end or just before
    // its closing, and otherwise moves out to the token's end.
    if (t2 && (to < t2->StartPos || to > t2->EndPos ||
               (!IsLiteral(t2) && to != t2->EndPos && to != t2->EndPos - t2->CloseLength)))
      to = t2->EndPos;
    // The opener goes in first and shifts the end. Wrapping "ab" (0 to 4) with "(?:" puts the
    // closer at 10, and 0 to 12 is selected at the end.
    to += open_length;
  } else {
    // With no context token the empty group goes at the start of the text.
    from = 0;
    if (ContextToken) {
      TRegexTreeToken* t = WithSuffix(OutOfClass(ContextToken));
      from = regex_box_->GetCaretOffset();
      if (from != t->StartPos && from != t->EndPos && from != t->StartPos + t->OpenLength &&
          from != t->EndPos - t->CloseLength && !IsLiteral(t))
        from = t->EndPos;
    }
    to = from + open_length;
  }
  // From here on only offsets are used, because the first insertion changes the box and frees the
  // tokens looked up above.
  BeginTokenUndo<TUndoInsertRegexToken>(regex_box_, Description);
  CaretTo(regex_box_, from);
  editor->InsertString(opener);
  // Without a selection the caret must end up between opener and closer, ready for the group's
  // content.
  if (!selection) from += open_length;
  CaretTo(regex_box_, to);
  editor->InsertString(close);
  if (selection) {
    FinishEditSelecting(regex_box_, from, to + Bytes(close));
  } else {
    CaretTo(regex_box_, from);
    FinishEdit(regex_box_);
  }
}

// --- Replacing a token ---

void TDMCreate::ReplaceRegexRange(int32_t From, int32_t To, const std::u16string& Description) {
  ReplaceRegexRangeText(From, To, Description, GeneratorText());
}

void TDMCreate::ReplaceRegexRangeText(int32_t From, int32_t To, const std::u16string& Description,
                                      const std::u16string& Text) {
  ReplaceBoxRange(regex_box_, From, To, Description, Text);
}

// The range of a box becomes Text as one token-editing step, then Text is
// selected.
void TDMCreate::ReplaceBoxRange(TKVStringEditorControl* Box, int32_t From, int32_t To,
                                const std::u16string& Description, const std::u16string& Text) {
  TKVEditorText* editor = TextOf(Box);
  if (!editor) return;
  const std::u16string text = Text;
  if (Box == regex_box_)
    BeginTokenUndo<TUndoEditRegexToken>(Box, Description);
  else
    BeginTokenUndo<TUndoEditReplaceToken>(Box, Description);
  // An empty range makes this a plain insertion.
  if (From != To) {
    Box->SelectOffsets(From, To, false);
    editor->DeleteSelection();
  }
  CaretTo(Box, From);
  editor->InsertString(text);
  // A two-character text put in at 4 is selected from 4 to 8.
  FinishEditSelecting(Box, From, From + Bytes(text));
}

void TDMCreate::ReplaceRegexToken(const std::u16string& Description) {
  // The positions are passed as numbers, so the token may be freed during the edit.
  if (ContextToken) ReplaceRegexRange(ContextToken->StartPos, ContextToken->EndPos, Description);
}

void TDMCreate::ReplaceRegexTokenOpener(const std::u16string& Description) {
  // Only the opening is exchanged; the token's content and closing stay.
  if (ContextToken)
    ReplaceRegexRange(ContextToken->StartPos, ContextToken->StartPos + ContextToken->OpenLength, Description);
}

void TDMCreate::ReplaceReplaceRange(int32_t From, int32_t To, const std::u16string& Description) {
  if (replace_generator_) ReplaceBoxRange(replace_box_, From, To, Description, ReplaceGeneratorText());
}

void TDMCreate::ReplaceReplaceToken(const std::u16string& Description) {
  if (ReplaceContextToken)
    ReplaceReplaceRange(ReplaceContextToken->StartPos, ReplaceContextToken->EndPos, Description);
}

// Deletes a stretch of a box as one token-editing step, the caret where it began.
void TDMCreate::DeleteRange(TKVStringEditorControl* Box, int32_t From, int32_t To, const std::u16string& Description) {
  TKVEditorText* editor = TextOf(Box);
  // Returns before BeginTokenUndo, so an empty or reversed range leaves no open update and no undo
  // step.
  if (!editor || From >= To) return;
  if (Box == regex_box_)
    BeginTokenUndo<TUndoEditRegexToken>(Box, Description);
  else
    BeginTokenUndo<TUndoEditReplaceToken>(Box, Description);
  Box->SelectOffsets(From, To, false);
  editor->DeleteSelection();
  CaretTo(Box, From);
  FinishEdit(Box);
}

}  // namespace vtq
