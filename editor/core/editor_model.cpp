/*
 * Keeps the state that different kinds of editor share and leaves layout-dependent work to stubs
 * that raise the abstract-method error. Changes reported between BeginUpdate and the matching end
 * call are noted in pending flags, and the outermost end lets FlushUpdates pass them to the views.
 * A second counter, SyncDataCount, brackets changes to the data and ends in either an update or a
 * rebuild. Edit positions and selection marks are stored as clones per view, so they survive later
 * caret moves. Commands open a TMacroStep before a TUpdateBracket, so notifications go out before
 * the step ends.
 */
#include "editor/core/editor_model.h"

namespace vtq {

// --- TCaretPos and TSelectionRange: every kind of editor brings its own ---

std::unique_ptr<TCaretPos> TCaretPos::Clone() const { RaiseAbstractError(u"TCaretPos", u"Clone"); }
std::unique_ptr<TCaretPos> TCaretPos::CloneOffset() const { RaiseAbstractError(u"TCaretPos", u"CloneOffset"); }
// RememberEditPos uses this to avoid storing one place twice in a row, and
// KeptSelectionAwayFromCaret uses it to see whether the caret sits on an end of the selection.
bool TCaretPos::Equals(const TCaretPos&) const { RaiseAbstractError(u"TCaretPos", u"Equals"); }

// The pointer is borrowed from the range. Callers here clone it before they call anything that may
// replace the selection.
TCaretPos* TSelectionRange::GetFrom() const { RaiseAbstractError(u"TSelectionRange", u"GetFrom"); }
TCaretPos* TSelectionRange::GetTo() const { RaiseAbstractError(u"TSelectionRange", u"GetTo"); }
std::unique_ptr<TSelectionRange> TSelectionRange::Clone() const { RaiseAbstractError(u"TSelectionRange", u"Clone"); }
std::unique_ptr<TSelectionRange> TSelectionRange::CloneOffsets() const {
  RaiseAbstractError(u"TSelectionRange", u"CloneOffsets");
}
bool TSelectionRange::Contains(const TCaretPos&) const { RaiseAbstractError(u"TSelectionRange", u"Contains"); }
bool TSelectionRange::ContainsOffset(int32_t) const { RaiseAbstractError(u"TSelectionRange", u"ContainsOffset"); }
bool TSelectionRange::ContainsOffsetInside(int32_t) const {
  RaiseAbstractError(u"TSelectionRange", u"ContainsOffsetInside");
}
bool TSelectionRange::IsWide() const { RaiseAbstractError(u"TSelectionRange", u"IsWide"); }
bool TSelectionRange::Equals(const TSelectionRange&) const { RaiseAbstractError(u"TSelectionRange", u"Equals"); }
bool TSelectionRange::IsForward() const { RaiseAbstractError(u"TSelectionRange", u"IsForward"); }
bool TSelectionRange::ContainsRange(const TSelectionRange&) const {
  RaiseAbstractError(u"TSelectionRange", u"ContainsRange");
}

// --- TKVViewableEditor ---

TKVViewableEditor::~TKVViewableEditor() {
  // Undo is not owned, yet it is cleared here, so it must be null or still point to a live object
  // when the editor is destroyed.
  ClearEditPositions();
  if (Undo) Undo->Clear();
}

void TKVViewableEditor::Abstract(const char16_t* Operation) const {
  // ClassName is virtual, so the error names the concrete editor that lacks the operation. This
  // call must not return: the value-returning stubs below have no return statement and rely on
  // that.
  RaiseAbstractError(ClassName().c_str(), Operation);
}

void TKVViewableEditor::BeginUpdate() { ++UpdateCount; }

// Needs an earlier BeginUpdate. With two nested brackets the count goes 2, 1, 0 and the flush
// happens at the last step.
void TKVViewableEditor::EndUpdate() {
  if (UpdateCount == 1) {
    // The count reaches zero before the flush, so a notification raised by a view's handler is
    // delivered directly instead of being deferred again.
    UpdateCount = 0;
    // When the main view is null or shows another editor, nothing is flushed and the pending flags
    // stay set for a later flush.
    if (Views[avMain] && Views[avMain]->ShownEditor() == this) FlushUpdates(true);
  } else {
    --UpdateCount;
  }
}

// Same as EndUpdate, except that an overriding FlushUpdates is told not to scroll to the caret.
// Whichever end call closes the outermost bracket decides this.
void TKVViewableEditor::EndUpdateNoScroll() {
  if (UpdateCount == 1) {
    UpdateCount = 0;
    if (Views[avMain] && Views[avMain]->ShownEditor() == this) FlushUpdates(false);
  } else {
    --UpdateCount;
  }
}

void TKVViewableEditor::BeginSyncData() {
  // Nested brackets share one lock, which the outermost one takes.
  if (++SyncDataCount == 1) SyncDataLock();
}

// Closes a data bracket. A rebuild asked for at an inner level is remembered: EndSyncData(true, f)
// at count 2 just sets RebuildRequested, and the following EndSyncData(false, g) at count 1 does
// the rebuild with g. The Flag of an inner call is dropped.
void TKVViewableEditor::EndSyncData(bool Rebuild, bool Flag) {
  --SyncDataCount;
  if (Rebuild) RebuildRequested = true;
  if (SyncDataCount != 0) return;
  // While the data is being synchronised CanRecordUndo answers false, so code that asks it records
  // no undo steps for this work.
  DisableUndo();
  bool rebuilt = false;
  try {
    // Without a view showing this editor a rebuild is chosen even if nobody requested one.
    if (RebuildRequested || !View || View->ShownEditor() != this) {
      rebuilt = true;
      // The two paths hold the lock differently: a rebuild runs after the unlock, whereas
      // SyncDataUpdate runs under the lock and is unlocked at the end.
      SyncDataUnlock();
      SyncDataRebuild(Flag);
    } else {
      SyncDataUpdate();
    }
  } catch (...) {
    // Undo has to be enabled again on the failing path too, or UndoDisableCount would stay raised
    // and undo would remain off for good.
    EnableUndo();
    // The request is cleared even after a failure, so the next bracket starts without it. The
    // rebuilt flag prevents a second unlock when a rebuild ran without a request.
    if (RebuildRequested) RebuildRequested = false;
    else if (!rebuilt) SyncDataUnlock();
    throw;
  }
  EnableUndo();
  if (RebuildRequested) RebuildRequested = false;
  else if (!rebuilt) SyncDataUnlock();
}

// Undo->Busy keeps changes from being recorded while the undo object itself is at work.
bool TKVViewableEditor::CanRecordUndo() const { return UndoDisableCount == 0 && Undo && !Undo->Busy; }

// Inside a bracket the move is noted for the view that is active now, so a later change of
// ActiveView does not redirect it. Many moves in one bracket end in one notification.
void TKVViewableEditor::CaretMoved() {
  if (UpdateCount > 0) {
    ScrollBarsPending[ActiveView] = true;
    CaretMovedPending[ActiveView] = true;
    return;
  }
  // The caret is updated before the view's event fires, so a handler sees it in its new state.
  UpdateCaret(ActiveView, true);
  if (View) {
    View->PostUpdate();
    View->CaretMoved();
  }
}

void TKVViewableEditor::DataChanged() {
  if (UpdateCount > 0) {
    // Both views show the same text, so the scroll bars of both are marked, and one shared flag is
    // enough for the data change.
    ScrollBarsPending[avMain] = ScrollBarsPending[avAlternate] = true;
    DataChangedPending = true;
    return;
  }
  for (IKVEditorView* v : Views) {
    if (!v) continue;
    v->PostUpdate();
    v->DataChanged();
  }
}

void TKVViewableEditor::SelectionMoved() {
  if (UpdateCount > 0) {
    SelectionMovedPending[ActiveView] = true;
    return;
  }
  // Direct delivery goes to View, while the deferred one goes to Views[ActiveView]; the two have
  // to name the same control.
  if (View) View->SelectionMoved();
}

void TKVViewableEditor::ViewScrolled(TAlternateView AV) {
  if (UpdateCount > 0) {
    ScrolledPending[AV] = true;
    return;
  }
  if (Views[AV]) Views[AV]->Scrolled();
}

void TKVViewableEditor::InvalidateView(TAlternateView AV) {
  if (UpdateCount > 0) {
    // No separate flag is needed: FlushUpdates answers ScrollBarsPending with the same PostUpdate
    // call that is made directly below.
    ScrollBarsPending[AV] = true;
    return;
  }
  if (Views[AV]) Views[AV]->PostUpdate();
}

// Delivers what was deferred. The scroll argument is ignored here and matters to overrides. Each
// flag is cleared before its call, so a handler that opens a bracket of its own neither gets the
// same notification again nor loses a new one.
void TKVViewableEditor::FlushUpdates(bool) {
  // The data change goes first, to both views, so that handlers of caret and selection events run
  // after the views have heard of the new text.
  if (DataChangedPending) {
    DataChangedPending = false;
    for (IKVEditorView* v : Views)
      if (v) v->DataChanged();
  }
  for (TAlternateView av : {avMain, avAlternate}) {
    IKVEditorView* v = Views[av];
    if (ScrollBarsPending[av]) {
      ScrollBarsPending[av] = false;
      if (v) v->PostUpdate();
    }
    if (CaretMovedPending[av]) {
      CaretMovedPending[av] = false;
      if (v) v->CaretMoved();
    }
    if (SelectionMovedPending[av]) {
      SelectionMovedPending[av] = false;
      if (v) v->SelectionMoved();
    }
    if (ScrolledPending[av]) {
      ScrolledPending[av] = false;
      if (v) v->Scrolled();
    }
  }
}

void TKVViewableEditor::PaintViews() {
  for (TAlternateView av : {avMain, avAlternate})
    if (Views[av] && Views[av]->HasWindow()) RepaintView(av);
}

// Tries to scroll the caret into view in each view that has a window, and repaints just those for
// which ScrollCaretIntoView returns false. The window test must stay in front of that call,
// because the call does work and is not a mere query.
void TKVViewableEditor::PaintViewsUnscrolled() {
  for (TAlternateView av : {avMain, avAlternate})
    if (Views[av] && Views[av]->HasWindow() && !ScrollCaretIntoView(av)) RepaintView(av);
}

// Appends the caret's place to the history of the active view and makes it the current entry. A
// clone is stored because the caret object belongs to the concrete editor and moves on.
void TKVViewableEditor::RememberEditPos() {
  const TAlternateView v = ActiveView;
  TCaretPos* caret = GetCaret();
  if (!caret) return;
  auto& entries = EditPositions[v];
  int32_t& count = EditPositionCount[v];
  if (count == 0) {
    entries[0] = caret->Clone();
    count = 1;
  } else if (entries[count - 1]->Equals(*caret)) {
    // the newest entry already holds it
  } else if (count < kEditPositions) {
    entries[count++] = caret->Clone();
  } else {
    // The history is full: entries 1 to 15 move down to 0 to 14, which frees the oldest one, and
    // the new place goes into slot 15.
    for (int32_t i = 0; i + 1 < kEditPositions; ++i) entries[i] = std::move(entries[i + 1]);
    entries[kEditPositions - 1] = caret->Clone();
  }
  // Remembering a place also ends a walk back through the history, since the index returns to the
  // newest entry.
  EditPositionIndex[v] = count - 1;
}

// Steps back one entry. With entries A and B, index 1 and the caret at C, C is appended as entry 2
// and the index then drops from 2 to 1, so the caret goes to B; the next call goes to A.
void TKVViewableEditor::GoToPrevEditPos() {
  TMacroStep step(*this, u"GoToPrevEditPos");
  TUpdateBracket bracket(*this);
  const TAlternateView v = ActiveView;
  // Index 0 covers an empty history, a single entry and a walk that has reached the oldest entry.
  // The macro step has been recorded by then.
  if (EditPositionIndex[v] <= 0) return;
  // Done only at the newest entry. In the middle of a walk it would put the index back at the end,
  // and the walk would never get further.
  if (EditPositionIndex[v] == EditPositionCount[v] - 1) RememberEditPos();
  --EditPositionIndex[v];
  SetCaret(EditPositions[v][EditPositionIndex[v]].get());
  ScrollCaretIntoView(v);
}

void TKVViewableEditor::ClearEditPositions() {
  for (int v = 0; v < 2; ++v) {
    for (auto& e : EditPositions[v]) e.reset();
    EditPositionCount[v] = 0;
    EditPositionIndex[v] = 0;
  }
}

namespace {

// The kept selection of a persistent-selection editor, when the caret lies at
// neither of its ends; nullptr otherwise.
TSelectionRange* KeptSelectionAwayFromCaret(TKVViewableEditor& E) {
  // The result is borrowed from the editor and may become invalid once the selection changes, so
  // callers clone the ends they need before calling Select.
  if (!E.Options.Contains(editPersistentSelection) || !E.HasSelection()) return nullptr;
  TSelectionRange* sel = E.GetSelection();
  TCaretPos* caret = E.GetCaret();
  if (!sel || !caret || caret->Equals(*sel->GetFrom()) || caret->Equals(*sel->GetTo())) return nullptr;
  return sel;
}

std::unique_ptr<TMacroParams> RectangularParam(bool Rectangular) {
  return TMacroParamBuilder().Bool(u"Rectangular", Rectangular).Take();
}

}  // namespace

// Marks where a selection starts. With a kept selection from 10 to 20 and the caret at 5, it
// selects 5 to 20 at once; otherwise it just stores the caret as the anchor for EndSelection.
void TKVViewableEditor::BeginSelection(bool Rectangular) {
  TMacroStep step(*this, u"BeginSelection", RectangularParam(Rectangular));
  TUpdateBracket bracket(*this);
  if (TSelectionRange* sel = KeptSelectionAwayFromCaret(*this)) {
    // Both ends are cloned because Select may replace the very caret and range they come from.
    std::unique_ptr<TCaretPos> caret = GetCaret()->Clone();
    std::unique_ptr<TCaretPos> to = sel->GetTo()->Clone();
    Select(caret.get(), to.get(), Rectangular);
    return;
  }
  SelectionAnchor[ActiveView] = GetCaret()->Clone();
}

// Counterpart of BeginSelection: with a kept selection from 10 to 20 and the caret at 30, it
// selects 10 to 30. Otherwise it selects from the stored anchor to the caret.
void TKVViewableEditor::EndSelection(bool Rectangular) {
  TMacroStep step(*this, u"EndSelection", RectangularParam(Rectangular));
  TUpdateBracket bracket(*this);
  if (TSelectionRange* sel = KeptSelectionAwayFromCaret(*this)) {
    std::unique_ptr<TCaretPos> from = sel->GetFrom()->Clone();
    std::unique_ptr<TCaretPos> caret = GetCaret()->Clone();
    Select(from.get(), caret.get(), Rectangular);
    return;
  }
  // Without an anchor this call sets one and selects nothing, so a second call at another place
  // completes the selection.
  if (!SelectionAnchor[ActiveView]) {
    SelectionAnchor[ActiveView] = GetCaret()->Clone();
    return;
  }
  std::unique_ptr<TCaretPos> caret = GetCaret()->Clone();
  // The anchor is kept afterwards, so pressing the key again elsewhere selects from the same
  // start.
  Select(SelectionAnchor[ActiveView].get(), caret.get(), Rectangular);
}

TMacroRecorder* TKVViewableEditor::ActiveMacroRecorder() const { return View ? View->MacroRecorder() : nullptr; }

bool TKVViewableEditor::IsEditorMacroRecording() const {
  TMacroRecorder* r = ActiveMacroRecorder();
  return r && IsMacroRecording(r->State);
}

void TKVViewableEditor::UpdateTextBounds(IKVEditorView* AView) {
  if (!AView) return;
  TRect r = AView->GetClientRect();
  // Moves the left edge out by one, so a client area starting at 0 gives text bounds starting at
  // -1.
  r.Left -= 1;
  AView->SetTextBounds(r);
}

// --- The command protocol ---

TMacroStep::TMacroStep(TKVViewableEditor& Editor, const char16_t* Name, std::unique_ptr<TMacroParams> Params,
                       bool Nested) {
  if (!Editor.IsEditorMacroRecording()) return;
  TMacroRecorder* recorder = Editor.ActiveMacroRecorder();
  RecordMacroCommand(recorder, Name, std::move(Params), Nested);
  // The state is stored rather than looked up again, so the destructor closes the nesting on the
  // recorder where it was opened, even if the command changed the active view. A step that is not
  // nested leaves nothing to close.
  if (Nested) nested_ = recorder->State;
}

TMacroStep::~TMacroStep() {
  if (nested_) EndMacroCommand(nested_);
}

// --- Operations every concrete editor implements ---

void TKVViewableEditor::SetActiveView(TAlternateView) { Abstract(u"SetActiveView"); }
void TKVViewableEditor::SetViewSync(uint8_t) { Abstract(u"SetViewSync"); }
TRect TKVViewableEditor::GetCaretRect() { Abstract(u"GetCaretRect"); }
uint8_t TKVViewableEditor::GetCaretDirection() { Abstract(u"GetCaretDirection"); }
bool TKVViewableEditor::IsRightToLeft() { Abstract(u"IsRightToLeft"); }
// RememberEditPos copes with a null result, but BeginSelection and EndSelection dereference it.
TCaretPos* TKVViewableEditor::GetCaret() { Abstract(u"GetCaret"); }
// The position is only lent: GoToPrevEditPos passes an entry its history still owns, so an
// implementation must copy what it keeps.
void TKVViewableEditor::SetCaret(const TCaretPos*) { Abstract(u"SetCaret"); }
TCaretPos* TKVViewableEditor::GetCaretAlternate() { Abstract(u"GetCaretAlternate"); }
void TKVViewableEditor::SetCaretAlternate(const TCaretPos*) { Abstract(u"SetCaretAlternate"); }
TSelectionRange* TKVViewableEditor::GetSearchRange() { Abstract(u"GetSearchRange"); }
void TKVViewableEditor::SetSearchRange(const TSelectionRange*) { Abstract(u"SetSearchRange"); }
TSelectionRange* TKVViewableEditor::GetSelection() { Abstract(u"GetSelection"); }
void TKVViewableEditor::SetSelection(const TSelectionRange*) { Abstract(u"SetSelection"); }
TSelectionRange* TKVViewableEditor::GetSelectionAlternate() { Abstract(u"GetSelectionAlternate"); }
void TKVViewableEditor::SetSelectionAlternate(const TSelectionRange*) { Abstract(u"SetSelectionAlternate"); }
bool TKVViewableEditor::AttachAlternateView(IKVEditorView*, bool, bool) { Abstract(u"AttachAlternateView"); }
void TKVViewableEditor::RemeasureViews() { Abstract(u"RemeasureViews"); }
std::unique_ptr<TKVViewableEditor> TKVViewableEditor::CloneForView(IKVEditorView*) { Abstract(u"CloneForView"); }
std::unique_ptr<TKVViewableEditor> TKVViewableEditor::CloneSettingsForView(IKVEditorView*) { Abstract(u"CloneSettingsForView"); }
void TKVViewableEditor::CollectLines(std::vector<int32_t>&, const TSelectionRange*, bool) { Abstract(u"CollectLines"); }
void TKVViewableEditor::FontChanged() { Abstract(u"FontChanged"); }
void TKVViewableEditor::BeginFontChange() { Abstract(u"BeginFontChange"); }
void TKVViewableEditor::UpdateFallbackFonts() { Abstract(u"UpdateFallbackFonts"); }
void TKVViewableEditor::EndFontChange() { Abstract(u"EndFontChange"); }
bool TKVViewableEditor::IsInTextArea(int32_t, int32_t, TAlternateView, bool) { Abstract(u"IsInTextArea"); }
int32_t TKVViewableEditor::GetOptimalHeight(TAlternateView) { Abstract(u"GetOptimalHeight"); }
void TKVViewableEditor::GetScrollInfo(bool, TScrollInfo&, int32_t&, TAlternateView) { Abstract(u"GetScrollInfo"); }
void TKVViewableEditor::TextBoundsChanged(TAlternateView) { Abstract(u"TextBoundsChanged"); }
void TKVViewableEditor::Backspace() { Abstract(u"Backspace"); }
void TKVViewableEditor::BeheadLine() { Abstract(u"BeheadLine"); }
void TKVViewableEditor::BeheadWord() { Abstract(u"BeheadWord"); }
bool TKVViewableEditor::CanDropFrom(TKVViewableEditor*) { Abstract(u"CanDropFrom"); }
void TKVViewableEditor::CaretDown(bool, bool, bool, bool, bool) { Abstract(u"CaretDown"); }
void TKVViewableEditor::CaretEnd(bool, bool, bool, bool) { Abstract(u"CaretEnd"); }
void TKVViewableEditor::CaretHome(bool, bool, bool, bool) { Abstract(u"CaretHome"); }
void TKVViewableEditor::CaretLeft(bool, bool, bool) { Abstract(u"CaretLeft"); }
void TKVViewableEditor::CaretRight(bool, bool, bool) { Abstract(u"CaretRight"); }
void TKVViewableEditor::CaretUp(bool, bool, bool, bool, bool) { Abstract(u"CaretUp"); }
void TKVViewableEditor::CaretToPoint(int32_t, int32_t) { Abstract(u"CaretToPoint"); }
void TKVViewableEditor::ClearSearchRange() { Abstract(u"ClearSearchRange"); }
void TKVViewableEditor::ClearSelection() { Abstract(u"ClearSelection"); }
void TKVViewableEditor::ConvertUppercase() { Abstract(u"ConvertUppercase"); }
void TKVViewableEditor::ConvertLowercase() { Abstract(u"ConvertLowercase"); }
void TKVViewableEditor::ConvertTitleCase() { Abstract(u"ConvertTitleCase"); }
void TKVViewableEditor::ConvertInvertCase() { Abstract(u"ConvertInvertCase"); }
void TKVViewableEditor::CopyToClipboard(bool) { Abstract(u"CopyToClipboard"); }
void TKVViewableEditor::CutToClipboard(bool) { Abstract(u"CutToClipboard"); }
void TKVViewableEditor::DeleteChar() { Abstract(u"DeleteChar"); }
void TKVViewableEditor::DeleteLine() { Abstract(u"DeleteLine"); }
void TKVViewableEditor::DeleteSelection() { Abstract(u"DeleteSelection"); }
void TKVViewableEditor::DropText(const TCaretPos*, const std::u16string&, bool, bool, bool) { Abstract(u"DropText"); }
void TKVViewableEditor::DropTextBeforeAfter(const TCaretPos*, const std::u16string&, const std::u16string&, bool, bool) { Abstract(u"DropTextBeforeAfter"); }
void TKVViewableEditor::DuplicateLine() { Abstract(u"DuplicateLine"); }
void TKVViewableEditor::DuplicateSelection(const TCaretPos*) { Abstract(u"DuplicateSelection"); }
void TKVViewableEditor::ExpandSelection(bool, bool) { Abstract(u"ExpandSelection"); }
std::unique_ptr<TCaretPos> TKVViewableEditor::PositionFromPoint(int32_t, int32_t, TAlternateView, bool, bool) { Abstract(u"PositionFromPoint"); }
TRect TKVViewableEditor::CaretRectFromPosition(const TCaretPos*, TAlternateView, uint8_t&) { Abstract(u"CaretRectFromPosition"); }
TRect TKVViewableEditor::GetSelectionRect(TAlternateView) { Abstract(u"GetSelectionRect"); }
bool TKVViewableEditor::HasSearchRange() { Abstract(u"HasSearchRange"); }
// DispatchEditorShortCut relies on true meaning that GetSelection returns a range with both ends
// set.
bool TKVViewableEditor::HasSelection() { Abstract(u"HasSelection"); }
bool TKVViewableEditor::HasSelectionAlternate() { Abstract(u"HasSelectionAlternate"); }
void TKVViewableEditor::InsertPageBreak() { Abstract(u"InsertPageBreak"); }
void TKVViewableEditor::InsertString(const std::u16string&) { Abstract(u"InsertString"); }
void TKVViewableEditor::InsertTypedChar(char) { Abstract(u"InsertTypedChar"); }
void TKVViewableEditor::InsertTypedCharWide(char16_t) { Abstract(u"InsertTypedCharWide"); }
void TKVViewableEditor::InstantSearch(bool) { Abstract(u"InstantSearch"); }
void TKVViewableEditor::MoveSelection(const TCaretPos*) { Abstract(u"MoveSelection"); }
void TKVViewableEditor::NewLine() { Abstract(u"NewLine"); }
void TKVViewableEditor::PasteFromClipboard(bool) { Abstract(u"PasteFromClipboard"); }
// The shared selection commands pass local clones that die when they return, so an implementation
// must copy the positions and not keep the pointers.
void TKVViewableEditor::Select(const TCaretPos*, const TCaretPos*, bool) { Abstract(u"Select"); }
void TKVViewableEditor::SelectAll() { Abstract(u"SelectAll"); }
void TKVViewableEditor::SelectFullParas() { Abstract(u"SelectFullParas"); }
void TKVViewableEditor::SelectFullUnits(int32_t) { Abstract(u"SelectFullUnits"); }
void TKVViewableEditor::SelectionToSearchRange() { Abstract(u"SelectionToSearchRange"); }
void TKVViewableEditor::SwapSelections() { Abstract(u"SwapSelections"); }
void TKVViewableEditor::Tab(bool) { Abstract(u"Tab"); }
void TKVViewableEditor::FinishDragMove(TKVViewableEditor*, const TCaretPos*, bool) { Abstract(u"FinishDragMove"); }
void TKVViewableEditor::TruncateLine() { Abstract(u"TruncateLine"); }
void TKVViewableEditor::TruncateWord() { Abstract(u"TruncateWord"); }
std::u16string TKVViewableEditor::WordAtCaret() { Abstract(u"WordAtCaret"); }
bool TKVViewableEditor::IsCaretVisible(TAlternateView) { Abstract(u"IsCaretVisible"); }
void TKVViewableEditor::MoveCaretIntoView() { Abstract(u"MoveCaretIntoView"); }
void TKVViewableEditor::PaintCaretLine(TAlternateView) { Abstract(u"PaintCaretLine"); }
void TKVViewableEditor::RepaintView(TAlternateView) { Abstract(u"RepaintView"); }
void TKVViewableEditor::Paint(const TRect&, TAlternateView) { Abstract(u"Paint"); }
void TKVViewableEditor::PaintRange(int32_t, int32_t, bool) { Abstract(u"PaintRange"); }
bool TKVViewableEditor::Scroll(uint8_t, TAlternateView, bool, bool, int32_t) { Abstract(u"Scroll"); }
void TKVViewableEditor::ScrollHorizontal(int32_t, TAlternateView) { Abstract(u"ScrollHorizontal"); }
void TKVViewableEditor::ScrollToLine(int32_t, TAlternateView) { Abstract(u"ScrollToLine"); }
// PaintViewsUnscrolled skips its repaint when this returns true, so an override returning true has
// to have dealt with the painting.
bool TKVViewableEditor::ScrollCaretIntoView(TAlternateView) { Abstract(u"ScrollCaretIntoView"); }
void TKVViewableEditor::ScrollCaretToCenter(bool) { Abstract(u"ScrollCaretToCenter"); }
void TKVViewableEditor::ScrollSelectionIntoView(bool) { Abstract(u"ScrollSelectionIntoView"); }
void TKVViewableEditor::UpdateCaret(TAlternateView, bool) { Abstract(u"UpdateCaret"); }

}  // namespace vtq
