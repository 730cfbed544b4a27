/*
 * Each editing command opens an undo step, a macro step and an update bracket, then changes the
 * buffer. The buffer reports back through DataDeleted, DataInserted or DataReplaced, which hand
 * the change to the recording undo edit and shift the caret and selection. The command then sets
 * the final caret itself where it has to move. Offsets count bytes, two for each UTF-16 unit, and
 * the setters clamp them to the buffer. Tests read the results from the public fields and from the
 * logs of the editor and its view. A view must outlive the editor attached to it.
 */
#pragma once
// A small linear editor over one text buffer for the tests of the editor
// core: one line of text, a caret and a selection by offsets, and the
// commands the tests drive (caret moves, typing, Backspace, Delete, replacing
// the selection, pasting), each following the command protocol. A fake view
// records every notification it receives.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "editor/core/editor_undo.h"
#include "platform/utf.h"

namespace vtq::testing_support {

class TTestCaretPos : public TLinearCaretPos {
 public:
  using TLinearCaretPos::TLinearCaretPos;
  std::unique_ptr<TCaretPos> Clone() const override { return std::make_unique<TTestCaretPos>(Offset); }
  // The position holds nothing but an offset, so the offset-only copy is the same as the full one.
  std::unique_ptr<TCaretPos> CloneOffset() const override { return Clone(); }
  bool Equals(const TCaretPos& Other) const override {
    // Compares with any linear position, not just this class. Another kind of position makes the
    // cast null and counts as unequal.
    auto* o = dynamic_cast<const TLinearCaretPos*>(&Other);
    return o && o->Offset == Offset;
  }
};

// A null position counts as offset 0, the start of the text. Any other argument must really be a
// TLinearCaretPos, because the cast is unchecked.
inline int32_t OffsetOf(const TCaretPos* P) { return P ? static_cast<const TLinearCaretPos*>(P)->Offset : 0; }

// Keeps its ends in the order they were selected, so From may be greater than To. Code that needs
// a range has to sort them first.
class TTestSelection : public TSelectionRange {
 public:
  TTestSelection(int32_t F = 0, int32_t T = 0) : From(F), To(T) {}
  TTestCaretPos From, To;
  // Returns the member itself, so the pointer is valid only as long as this selection and the
  // caller must not delete it.
  TCaretPos* GetFrom() const override { return const_cast<TTestCaretPos*>(&From); }
  TCaretPos* GetTo() const override { return const_cast<TTestCaretPos*>(&To); }
  std::unique_ptr<TSelectionRange> Clone() const override {
    auto s = std::make_unique<TTestSelection>(From.Offset, To.Offset);
    s->Rectangular = Rectangular;
    return s;
  }
  std::unique_ptr<TSelectionRange> CloneOffsets() const override { return Clone(); }
  // Half-open and independent of direction: a selection from 10 to 4 contains 4 to 9 but not 10,
  // and an empty one contains nothing.
  bool ContainsOffset(int32_t P) const override {
    return P >= std::min(From.Offset, To.Offset) && P < std::max(From.Offset, To.Offset);
  }
  bool Contains(const TCaretPos& Pos) const override { return ContainsOffset(OffsetOf(&Pos)); }
  // Leaves out both ends, so for 4 to 10 the first offset inside is 5 and the last is 9.
  bool ContainsOffsetInside(int32_t P) const override {
    return P > std::min(From.Offset, To.Offset) && P < std::max(From.Offset, To.Offset);
  }
  // Direction matters here: 4 to 10 and 10 to 4 cover the same text but are not equal.
  bool Equals(const TSelectionRange& Other) const override {
    auto* o = dynamic_cast<const TTestSelection*>(&Other);
    return o && o->Rectangular == Rectangular && o->From.Offset == From.Offset && o->To.Offset == To.Offset;
  }
  bool IsForward() const override { return From.Offset <= To.Offset; }
};

// An Undo or Redo action as the undo object fills it.
struct FakeAction : IUndoAction {
  bool enabled = false;
  std::u16string caption, hint;
  void SetEnabled(bool E) override { enabled = E; }
  void SetCaption(const std::u16string& C) override { caption = C; }
  void SetHint(const std::u16string& H) override { hint = H; }
};

// Prefixes each log entry with its Name, so entries of several views can be told apart. Editor and
// Recorder are plain pointers that the view does not own.
class TFakeView : public IKVEditorView {
 public:
  TKVViewableEditor* Editor = nullptr;
  std::string Name = "main";
  std::vector<std::string> Log;
  TMacroRecorder* Recorder = nullptr;
  bool Focused = false;
  bool RefreshAnswer = true;
  bool RefreshAssigned = false;
  TRect Client{0, 0, 200, 100};
  TRect TextBounds;

  TKVViewableEditor* ShownEditor() const override { return Editor; }
  bool HasWindow() const override { return true; }
  bool HasFocus() const override { return Focused; }
  void SetFocus() override { Log.push_back(Name + " SetFocus"); }
  void PostUpdate() override { Log.push_back(Name + " PostUpdate"); }
  void CaretMoved() override { Log.push_back(Name + " CaretMoved"); }
  void SelectionMoved() override { Log.push_back(Name + " SelectionMoved"); }
  void Scrolled() override { Log.push_back(Name + " Scrolled"); }
  void DataChanged() override { Log.push_back(Name + " DataChanged"); }
  // The return value tells whether a handler is assigned, and Refresh carries its answer. Without
  // a handler Refresh is left untouched.
  bool RefreshQuery(bool& Refresh) override {
    if (!RefreshAssigned) return false;
    Refresh = RefreshAnswer;
    return true;
  }
  TMacroRecorder* MacroRecorder() const override { return Recorder; }
  TRect GetClientRect() const override { return Client; }
  void SetTextBounds(const TRect& Bounds) override { TextBounds = Bounds; }

  size_t Count(const std::string& Entry) const { return std::count(Log.begin(), Log.end(), Name + " " + Entry); }
};

class TTestEditor : public TKVLinearUndoEditor {
 public:
  explicit TTestEditor(TFakeView* AView = nullptr) {
    if (AView) Attach(*AView);
  }
  // Clears a view's back pointer only if it still names this editor, since the view may show
  // another one by now. Empty slots are skipped because the cast of a null pointer is null.
  ~TTestEditor() override {
    for (IKVEditorView* v : Views)
      if (auto* f = dynamic_cast<TFakeView*>(v); f && f->Editor == this) f->Editor = nullptr;
  }

  void Attach(TFakeView& AView) {
    AView.Editor = this;
    View = Views[avMain] = &AView;
  }

  TTestCaretPos Caret;
  TTestSelection Selection;
  std::u16string Clipboard;
  std::vector<std::string> Calls;  // layout calls the tests look at

  std::u16string Text() { return Data ? Data->GetAllText() : std::u16string(); }
  int32_t Unit() const { return 2; }  // UTF-16 in both test buffers

  // --- Positions ---
  TCaretPos* GetCaret() override { return &Caret; }
  // Clamps the offset and leaves the selection as it is. Commands that must collapse the selection
  // as well use SetCaretAndCollapse.
  void SetCaret(const TCaretPos* Pos) override {
    Caret.Offset = Clamp(OffsetOf(Pos));
    CaretMoved();
  }
  TCaretPos* GetCaretAlternate() override { return nullptr; }
  void SetCaretAlternate(const TCaretPos*) override {}
  TSelectionRange* GetSelection() override { return &Selection; }
  // Range must be a non-null TTestSelection. Its ends are clamped to the present text, so a
  // selection saved before the text shrank still ends up inside it.
  void SetSelection(const TSelectionRange* Range) override {
    auto* s = static_cast<const TTestSelection*>(Range);
    Selection.From.Offset = Clamp(s->From.Offset);
    Selection.To.Offset = Clamp(s->To.Offset);
    Selection.Rectangular = s->Rectangular;
    SelectionMoved();
  }
  TSelectionRange* GetSelectionAlternate() override { return nullptr; }
  void SetSelectionAlternate(const TSelectionRange*) override {}
  bool HasSelection() override { return Selection.From.Offset != Selection.To.Offset; }
  // The caret follows the To end, so selecting from 10 to 4 leaves it at 4. Both moves are
  // reported inside one bracket.
  void Select(const TCaretPos* From, const TCaretPos* To, bool Rectangular) override {
    TUpdateBracket bracket(*this);
    Selection.From.Offset = Clamp(OffsetOf(From));
    Selection.To.Offset = Clamp(OffsetOf(To));
    Selection.Rectangular = Rectangular;
    Caret.Offset = Selection.To.Offset;
    CaretMoved();
    SelectionMoved();
  }
  bool ScrollCaretIntoView(TAlternateView) override { return false; }
  void UpdateCaret(TAlternateView, bool) override { Calls.push_back("UpdateCaret"); }
  void RepaintView(TAlternateView) override { Calls.push_back("RepaintView"); }
  void SyncDataLock() override { Calls.push_back("Lock"); }
  void SyncDataUnlock() override { Calls.push_back("Unlock"); }
  void SyncDataUpdate() override { Calls.push_back("Update"); }
  void SyncDataRebuild(bool Flag) override {
    Calls.push_back(Flag ? "Rebuild flag" : "Rebuild");
    // Thrown after the call has been logged, so a test can see that the rebuild was attempted.
    if (RebuildRaises) throw Exception(u"rebuild failed");
  }
  bool RebuildRaises = false;

  // --- Buffer notifications ---
  void DataLoaded() override {
    Calls.push_back("DataLoaded");
    // The fields are set directly, so loading a buffer sends no caret or selection notification
    // from here.
    Caret.Offset = 0;
    Selection = TTestSelection();
  }
  void DataCleared() override {
    Calls.push_back("DataCleared");
    Caret.Offset = 0;
    Selection = TTestSelection();
  }
  void TerminateThreads() override { Calls.push_back("TerminateThreads"); }
  // A copy of the changed text is wanted only while an undo edit is recording. Without one, the
  // handlers below have nowhere to store it.
  bool DeleteKeepsData() override { return RecordingEdit() != nullptr; }
  bool InsertKeepsData() override { return RecordingEdit() != nullptr; }
  void DataDeleted(int32_t Offset, std::unique_ptr<TKVEditorData> Removed, int32_t Length) override {
    if (auto* e = RecordingEdit()) e->RecordDelete(Offset, std::move(Removed));
    // Positions are adjusted before the edit position is remembered and DataChanged is called, so
    // both work with offsets that fit the new text.
    Shift(Offset, Length, 0);
    RememberEditPos();
    TKVLinearUndoEditor::DataChanged();
  }
  void DataInserted(int32_t Offset, std::unique_ptr<TKVEditorData> Inserted, int32_t Length) override {
    if (auto* e = RecordingEdit()) e->RecordInsert(Offset, std::move(Inserted));
    Shift(Offset, 0, Length);
    RememberEditPos();
    TKVLinearUndoEditor::DataChanged();
  }
  void DataReplaced(int32_t Offset, std::unique_ptr<TKVEditorData> Removed, std::unique_ptr<TKVEditorData> Inserted,
                    int32_t RemovedLength, int32_t InsertedLength) override {
    // Recorded as a single replacement and shifted with both lengths at once, so it does not pass
    // through a state where the text is merely deleted.
    if (auto* e = RecordingEdit()) e->RecordReplace(Offset, std::move(Removed), std::move(Inserted));
    Shift(Offset, RemovedLength, InsertedLength);
    RememberEditPos();
    TKVLinearUndoEditor::DataChanged();
  }

  // --- Offsets ---
  int32_t GetCaretOffset() override { return Caret.Offset; }
  void SetCaretOffset(int32_t Offset) override {
    // The flag is false because only the caret moves. SelectOffsets, ClearSelection and moves that
    // extend the selection pass true.
    TCaretUndoStep undo(*this, false);
    TTestCaretPos p(std::max(Offset, 0));
    SetCaret(&p);
  }
  int32_t GetSelectionFrom() override { return Selection.From.Offset; }
  int32_t GetSelectionTo() override { return Selection.To.Offset; }
  void SelectOffsets(int32_t From, int32_t To, bool Rectangular) override {
    TCaretUndoStep undo(*this, true);
    TTestCaretPos f(From), t(To);
    Select(&f, &t, Rectangular);
  }
  std::unique_ptr<TKVEditorData> SelectedData() override {
    // The ends are sorted because the selection may run backwards. A buffer must be attached.
    return Data->CopyRange(std::min(GetSelectionFrom(), GetSelectionTo()),
                           std::max(GetSelectionFrom(), GetSelectionTo()));
  }
  bool CanDropFrom(TKVViewableEditor*) override { return true; }

  // --- Commands ---
  void CaretLeft(bool WholeUnit, bool ExpandSel, bool Rectangular) override {
    TMacroStep macro(*this, u"CaretLeft",
                     TMacroParamBuilder().Bool(u"WholeUnit", WholeUnit).Bool(u"ExpandSel", ExpandSel)
                         .Bool(u"Rectangular", Rectangular).Take());
    // At the start of the text the target is -2, which MoveCaretTo clamps to 0. WholeUnit and
    // Rectangular are recorded in the macro but do not affect the move.
    MoveCaretTo(Caret.Offset - Unit(), ExpandSel);
  }
  void CaretRight(bool WholeUnit, bool ExpandSel, bool Rectangular) override {
    TMacroStep macro(*this, u"CaretRight",
                     TMacroParamBuilder().Bool(u"WholeUnit", WholeUnit).Bool(u"ExpandSel", ExpandSel)
                         .Bool(u"Rectangular", Rectangular).Take());
    MoveCaretTo(Caret.Offset + Unit(), ExpandSel);
  }
  // One line: down goes to the end of the text.
  void CaretDown(bool WholePage, bool WholeUnit, bool ExpandSel, bool ScrollAlong, bool Rectangular) override {
    TMacroStep macro(*this, u"CaretDown",
                     TMacroParamBuilder().Bool(u"WholePage", WholePage).Bool(u"WholeUnit", WholeUnit)
                         .Bool(u"ExpandSel", ExpandSel).Bool(u"ScrollAlong", ScrollAlong)
                         .Bool(u"Rectangular", Rectangular).Take());
    MoveCaretTo(Data ? Data->Size : 0, ExpandSel);
  }
  void ClearSelection() override {
    TMacroStep macro(*this, u"ClearSelection");
    TCaretUndoStep undo(*this, true);
    TUpdateBracket bracket(*this);
    // Collapses the selection at the caret and keeps the text, unlike DeleteSelection.
    Selection = TTestSelection(Caret.Offset, Caret.Offset);
    SelectionMoved();
  }
  void InsertString(const std::u16string& S) override {
    if (GetReadOnly()) return;
    TUndoStep<TKVEditorUndoTyping> undo(*this);
    TMacroStep macro(*this, u"InsertString", TMacroParamBuilder().Text(u"S", S).Take());
    TUpdateBracket bracket(*this);
    // Collapses the caret to the start of the removed range, which is where the new text then
    // goes.
    DeleteSelected();
    Data->InsertString(Caret.Offset, S);
    // ShiftOne leaves a position at the insertion point alone, so the caret is still in front of
    // the new text here. With the caret at 4, inserting "ab" gives 4 + 2 * 2 = 8.
    SetCaretAndCollapse(Caret.Offset + static_cast<int32_t>(S.size()) * Unit());
  }
  void InsertTypedCharWide(char16_t C) override {
    if (GetReadOnly()) return;
    TMacroStep macro(*this, u"InsertTypedCharWide", TMacroParamBuilder().Text(u"C", std::u16string(1, C)).Take(),
                     true);
    // Overwriting needs a character after the caret and no selection. At the end of the text, or
    // with text selected, typing falls through to a normal insert.
    if (Overwrite && !HasSelection() && Caret.Offset < Data->Size) {
      TUndoStep<TKVEditorUndoTypeOver> undo(*this);
      TUpdateBracket bracket(*this);
      Data->ReplaceString(Caret.Offset, Caret.Offset + Unit(), std::u16string(1, C));
      SetCaretAndCollapse(Caret.Offset + Unit());
      return;
    }
    InsertString(std::u16string(1, C));
  }
  void Backspace() override {
    if (GetReadOnly()) return;
    TUndoStep<TKVEditorUndoBackspace> undo(*this);
    TMacroStep macro(*this, u"Backspace");
    TUpdateBracket bracket(*this);
    if (HasSelection()) {
      DeleteSelected();
    } else if (Caret.Offset > 0) {
      // Taken before the deletion, because the buffer's notification moves Caret.Offset while
      // Delete runs.
      const int32_t at = Caret.Offset - Unit();
      Data->Delete(at, Caret.Offset);
      SetCaretAndCollapse(at);
    }
  }
  void DeleteChar() override {
    if (GetReadOnly()) return;
    TUndoStep<TKVEditorUndoDelete> undo(*this);
    TMacroStep macro(*this, u"DeleteChar");
    TUpdateBracket bracket(*this);
    if (HasSelection()) DeleteSelected();
    else if (Caret.Offset < Data->Size) Data->Delete(Caret.Offset, Caret.Offset + Unit());
  }
  void DeleteSelection() override {
    if (GetReadOnly()) return;
    TUndoStep<TKVEditorUndoDeleteSelection> undo(*this);
    TMacroStep macro(*this, u"DeleteSelection");
    TUpdateBracket bracket(*this);
    DeleteSelected();
  }
  void CopyToClipboard(bool Append) override {
    TMacroStep macro(*this, u"CopyToClipboard", TMacroParamBuilder().Bool(u"Append", Append).Take());
    const std::u16string s = Data->GetText(Selection.From.Offset, Selection.To.Offset);
    Clipboard = Append ? Clipboard + s : s;
  }
  void CutToClipboard(bool Append) override {
    if (GetReadOnly()) return;
    TUndoStep<TKVEditorUndoDeleteSelection> undo(*this);
    TMacroStep macro(*this, u"CutToClipboard", TMacroParamBuilder().Bool(u"Append", Append).Take(), true);
    // The copy has to come first, since DeleteSelection removes the text and collapses the
    // selection.
    CopyToClipboard(Append);
    DeleteSelection();
  }
  // Replaces the selection (or inserts at the caret) in one change.
  void PasteFromClipboard(bool Swap) override {
    if (GetReadOnly()) return;
    TUndoStep<TKVEditorUndoPaste> undo(*this);
    TMacroStep macro(*this, u"PasteFromClipboard");
    TUpdateBracket bracket(*this);
    const int32_t from = std::min(Selection.From.Offset, Selection.To.Offset);
    const int32_t to = std::max(Selection.From.Offset, Selection.To.Offset);
    // Copied before a swap overwrites the clipboard with the text being replaced.
    const std::u16string text = Clipboard;
    if (Swap) Clipboard = Data->GetText(from, to);
    if (from < to) {
      Data->ReplaceString(from, to, text);
    } else {
      Data->InsertString(Caret.Offset, text);
    }
    // After a replacement the caret is counted from the start of the range, as the notification
    // may have moved the caret itself. Pasting "ab" over 4 to 10 puts it at 4 + 4 = 8.
    SetCaretAndCollapse((from < to ? from : Caret.Offset) + static_cast<int32_t>(text.size()) * Unit());
  }

 private:
  // Without a buffer the range is 0 to 0, so any offset becomes 0. Offsets are not aligned to
  // whole characters.
  int32_t Clamp(int32_t Offset) const { return std::clamp(Offset, 0, Data ? Data->Size : 0); }
  // Positions up to Offset stay, those past the removed range move by the difference in length,
  // and those inside it or at its end fall back to Offset. Replacing 4 bytes at 4 with 2 turns 10
  // into 8, and both 6 and 8 into 4.
  static void ShiftOne(int32_t& P, int32_t Offset, int32_t Removed, int32_t Inserted) {
    if (P > Offset + Removed) P += Inserted - Removed;
    else if (P > Offset) P = Removed > 0 ? Offset : P + Inserted;
  }
  void Shift(int32_t Offset, int32_t Removed, int32_t Inserted) {
    ShiftOne(Caret.Offset, Offset, Removed, Inserted);
    ShiftOne(Selection.From.Offset, Offset, Removed, Inserted);
    ShiftOne(Selection.To.Offset, Offset, Removed, Inserted);
  }
  void MoveCaretTo(int32_t Offset, bool ExpandSel) {
    TCaretUndoStep undo(*this, ExpandSel);
    TUpdateBracket bracket(*this);
    if (ExpandSel) {
      // An existing selection keeps its From end as the anchor; otherwise the caret becomes the
      // anchor. Two extending steps right from 4 select 4 to 6 and then 4 to 8.
      TTestCaretPos from(HasSelection() ? Selection.From.Offset : Caret.Offset), to(Clamp(Offset));
      Select(&from, &to, false);
    } else {
      // A plain move leaves the selection as it is; ClearSelection is the command that drops it.
      Caret.Offset = Clamp(Offset);
      CaretMoved();
    }
  }
  void SetCaretAndCollapse(int32_t Offset) {
    Caret.Offset = Clamp(Offset);
    Selection = TTestSelection(Caret.Offset, Caret.Offset);
    CaretMoved();
    SelectionMoved();
  }
  // Does nothing without a selection, so callers need not check. It opens no undo step or bracket
  // and relies on the ones its caller holds.
  void DeleteSelected() {
    if (!HasSelection()) return;
    // Both ends are saved first, because the notification rewrites the selection during Delete and
    // the caret still has to go to the old start.
    const int32_t from = std::min(Selection.From.Offset, Selection.To.Offset);
    const int32_t to = std::max(Selection.From.Offset, Selection.To.Offset);
    Data->Delete(from, to);
    SetCaretAndCollapse(from);
  }
};

}  // namespace vtq::testing_support
