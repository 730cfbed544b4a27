/*
 * Turns edits, caret moves, selection changes and view switches into undo items that can be
 * replayed in both directions. StartPending captures the carets and selections before an edit, the
 * Record methods fill the pending edit with a list of changes, and EndUndo adds the state after it
 * and hands the result to Undo. TCaretUndoStep does the same for steps without an edit, from its
 * constructor to its destructor. Merge folds a following item into one step and returns the item
 * that stands for both, or nullptr when they stay separate. Each text belongs to one owner, and
 * flags mark the changes that only borrow it.
 */
#include "editor/core/editor_undo.h"

#include "text/unicode.h"

namespace vtq {

namespace {

std::unique_ptr<TCaretPos> CopyCaret(const TCaretPos* P) { return P ? P->CloneOffset() : nullptr; }
std::unique_ptr<TSelectionRange> CopySelection(const TSelectionRange* S) { return S ? S->CloneOffsets() : nullptr; }

template <class T>
bool SameOrBothNil(const std::unique_ptr<T>& A, const std::unique_ptr<T>& B) {
  // Two missing states count as equal, a missing and a present one as different, so Equals runs
  // only when both exist.
  if (!A || !B) return !A && !B;
  return A->Equals(*B);
}

// A plain caret item: neither a selection nor a view item.
TKVEditorUndoCaretMove* PlainCaretItem(TUndoItem* Item) {
  // Selection items derive from caret items and would pass the second cast too, so they have to be
  // ruled out first.
  if (dynamic_cast<TKVEditorUndoSelection*>(Item)) return nullptr;
  return dynamic_cast<TKVEditorUndoCaretMove*>(Item);
}

int32_t DataSize(const TKVEditorData* D) { return D ? D->Size : 0; }

}  // namespace

// --- Caret items ---

TKVEditorUndoCaretMove::TKVEditorUndoCaretMove(TKVLinearUndoEditor* AEditor, const TCaretPos* Caret,
                                               const TCaretPos* CaretAlternate)
    : TKVEditorUndoItem(AEditor, 3), CaretBefore(CopyCaret(Caret)), CaretBeforeAlternate(CopyCaret(CaretAlternate)) {}

void TKVEditorUndoCaretMove::SetCaretsAfter(const TCaretPos* Caret, const TCaretPos* CaretAlternate) {
  CaretAfter = CopyCaret(Caret);
  // A nil alternate caret leaves the stored one as it is, whereas the main caret is overwritten
  // even by nil.
  if (CaretAlternate) CaretAfterAlternate = CopyCaret(CaretAlternate);
}

bool TKVEditorUndoCaretMove::IsNullMove() const {
  // An item whose after state was never taken moved nothing.
  if (CaretAfter && !SameOrBothNil(CaretBefore, CaretAfter)) return false;
  // The alternate carets count only once a main after state exists; without one the item is a null
  // move whatever they hold.
  return !CaretAfter || SameOrBothNil(CaretBeforeAlternate, CaretAfterAlternate);
}

// Moves the states out, so Other is left without a before state and is of use only as the item a
// merge gives up.
void TKVEditorUndoCaretMove::TakeCaretsBefore(TKVEditorUndoCaretMove& Other) {
  CaretBefore = std::move(Other.CaretBefore);
  CaretBeforeAlternate = std::move(Other.CaretBeforeAlternate);
}

void TKVEditorUndoCaretMove::TakeCaretsAfter(TKVEditorUndoCaretMove& Other) {
  CaretAfter = std::move(Other.CaretAfter);
  CaretAfterAlternate = std::move(Other.CaretAfterAlternate);
}

// A caret that was not stored stays where it is, but the main view is scrolled to its caret in
// either case.
void TKVEditorUndoCaretMove::RestoreCarets(const TCaretPos* Caret, const TCaretPos* CaretAlternate) {
  if (Caret) Editor->SetCaret(Caret);
  if (CaretAlternate) Editor->SetCaretAlternate(CaretAlternate);
  Editor->ScrollCaretIntoView(avMain);
  if (Editor->Views[avAlternate]) Editor->ScrollCaretIntoView(avAlternate);
}

void TKVEditorUndoCaretMove::Redo() { RestoreCarets(CaretAfter.get(), CaretAfterAlternate.get()); }
void TKVEditorUndoCaretMove::Undo() { RestoreCarets(CaretBefore.get(), CaretBeforeAlternate.get()); }

TUndoItem* TKVEditorUndoCaretMove::Merge(TUndoItem* NewItem) {
  auto* n = dynamic_cast<TKVEditorUndoCaretMove*>(NewItem);
  if (n && n->Editor == Editor) {
    // The newer item survives and reaches back to the older start: moves 5 to 8 and 8 to 12 become
    // one move 5 to 12. The cast also lets selection and view items through, which keep their own
    // selections from before.
    n->TakeCaretsBefore(*this);
    return n;
  }
  // An item of another kind or editor cannot absorb this one, but a move that went nowhere may
  // simply give way to it.
  return IsNullMove() ? NewItem : nullptr;
}

// --- Selection items ---

TKVEditorUndoSelection::TKVEditorUndoSelection(TKVLinearUndoEditor* AEditor, const TCaretPos* Caret,
                                               const TCaretPos* CaretAlternate, const TSelectionRange* Selection,
                                               const TSelectionRange* SelectionAlternate)
    : TKVEditorUndoCaretMove(AEditor, Caret, CaretAlternate),
      SelectionBefore(CopySelection(Selection)),
      SelectionBeforeAlternate(CopySelection(SelectionAlternate)) {}

void TKVEditorUndoSelection::SetStateAfter(const TCaretPos* Caret, const TCaretPos* CaretAlternate,
                                           const TSelectionRange* Selection,
                                           const TSelectionRange* SelectionAlternate) {
  SetCaretsAfter(Caret, CaretAlternate);
  SelectionAfter = CopySelection(Selection);
  if (SelectionAlternate) SelectionAfterAlternate = CopySelection(SelectionAlternate);
}

// Copies instead of moving, because Other still belongs to the edit item being merged. Alternate
// states that Other lacks keep their present value here, while the main ones are overwritten even
// by nil.
void TKVEditorUndoSelection::CopyStateAfter(const TKVEditorUndoSelection& Other) {
  CaretAfter = CopyCaret(Other.CaretAfter.get());
  SelectionAfter = CopySelection(Other.SelectionAfter.get());
  if (Other.CaretAfterAlternate) CaretAfterAlternate = CopyCaret(Other.CaretAfterAlternate.get());
  if (Other.SelectionAfterAlternate) SelectionAfterAlternate = CopySelection(Other.SelectionAfterAlternate.get());
}

// Unlike IsNullMove, this makes no exception for an after state that was never taken: a stored
// selection before and none after counts as a change.
bool TKVEditorUndoSelection::SelectionsUnchanged() const {
  return SameOrBothNil(SelectionBefore, SelectionAfter) &&
         SameOrBothNil(SelectionBeforeAlternate, SelectionAfterAlternate);
}

void TKVEditorUndoSelection::TakeStateBefore(TKVEditorUndoSelection& Other) {
  TakeCaretsBefore(Other);
  SelectionBefore = std::move(Other.SelectionBefore);
  SelectionBeforeAlternate = std::move(Other.SelectionBeforeAlternate);
}

void TKVEditorUndoSelection::TakeStateAfter(TKVEditorUndoSelection& Other) {
  TakeCaretsAfter(Other);
  SelectionAfter = std::move(Other.SelectionAfter);
  SelectionAfterAlternate = std::move(Other.SelectionAfterAlternate);
}

void TKVEditorUndoSelection::Redo() {
  // Selections go first and the carets last, so the base class places the carets and scrolls to
  // them with the selections already restored.
  if (SelectionAfter) Editor->SetSelection(SelectionAfter.get());
  if (SelectionAfterAlternate) Editor->SetSelectionAlternate(SelectionAfterAlternate.get());
  TKVEditorUndoCaretMove::Redo();
}

void TKVEditorUndoSelection::Undo() {
  if (SelectionBefore) Editor->SetSelection(SelectionBefore.get());
  if (SelectionBeforeAlternate) Editor->SetSelectionAlternate(SelectionBeforeAlternate.get());
  TKVEditorUndoCaretMove::Undo();
}

TUndoItem* TKVEditorUndoSelection::Merge(TUndoItem* NewItem) {
  if (auto* n = dynamic_cast<TKVEditorUndoSelection*>(NewItem)) {
    if (n->Editor == Editor) {
      // View items pass this cast as well, so a selection change followed by a view switch becomes
      // one view item with the older before state.
      n->TakeStateBefore(*this);
      return n;
    }
  } else if (auto* c = PlainCaretItem(NewItem); c && c->Editor == Editor) {
    // With the selections unchanged only the caret move is worth keeping, so the step shrinks to
    // the plain caret item. Otherwise this item stays, because the caret item has nowhere to hold
    // the selections.
    if (SelectionsUnchanged()) {
      c->TakeCaretsBefore(*this);
      return c;
    }
    TakeCaretsAfter(*c);
    return this;
  }
  return IsNullMove() && SelectionsUnchanged() ? NewItem : nullptr;
}

// --- View items ---

TKVEditorUndoSetActiveView::TKVEditorUndoSetActiveView(TKVLinearUndoEditor* AEditor, const TCaretPos* Caret,
                                                       const TCaretPos* CaretAlternate,
                                                       const TSelectionRange* Selection,
                                                       const TSelectionRange* SelectionAlternate,
                                                       TAlternateView AViewBefore, TAlternateView AViewAfter)
    : TKVEditorUndoSelection(AEditor, Caret, CaretAlternate, Selection, SelectionAlternate),
      ViewBefore(AViewBefore),
      ViewAfter(AViewAfter) {
  // A switch swaps the roles of the two views, so the after state is the before state crossed
  // over: carets (10, 40) become (40, 10). It is complete at construction and needs no
  // SetStateAfter.
  CaretAfter = CopyCaret(CaretAlternate);
  CaretAfterAlternate = CopyCaret(Caret);
  SelectionAfter = CopySelection(SelectionAlternate);
  SelectionAfterAlternate = CopySelection(Selection);
}

void TKVEditorUndoSetActiveView::SwitchView(TAlternateView From, TAlternateView To) {
  if (!Editor->Views[avMain] || !Editor->Views[avAlternate]) return;
  // Focus moves only when the view being left has it; otherwise just the active view is changed.
  if (Editor->Views[From]->HasFocus()) Editor->Views[To]->SetFocus();
  else Editor->SetActiveView(To);
}

void TKVEditorUndoSetActiveView::Redo() {
  // The view is switched before the states are restored, because main and alternate in the stored
  // after state refer to the views as they stand after the switch. Undo keeps the same order with
  // its own state.
  SwitchView(ViewBefore, ViewAfter);
  TKVEditorUndoSelection::Redo();
}

void TKVEditorUndoSetActiveView::Undo() {
  SwitchView(ViewAfter, ViewBefore);
  TKVEditorUndoSelection::Undo();
}

TUndoItem* TKVEditorUndoSetActiveView::Merge(TUndoItem* NewItem) {
  if (auto* v = dynamic_cast<TKVEditorUndoSetActiveView*>(NewItem); v && v->Editor == Editor) {
    // Successive switches keep the first start and the last end. Main to alternate and back leaves
    // ViewBefore equal to ViewAfter, which the branches below treat as no switch at all.
    TakeStateAfter(*v);
    ViewAfter = v->ViewAfter;
    return this;
  }
  if (auto* s = dynamic_cast<TKVEditorUndoSelection*>(NewItem);
      s && !dynamic_cast<TKVEditorUndoSetActiveView*>(NewItem) && s->Editor == Editor) {
    // Once the switches cancel out, the selection item can stand for the whole step. While a real
    // switch remains, this item must survive, since only it can repeat the switch.
    if (ViewBefore == ViewAfter) {
      s->TakeStateBefore(*this);
      return s;
    }
    TakeStateAfter(*s);
    return this;
  }
  if (auto* c = PlainCaretItem(NewItem); c && c->Editor == Editor) {
    // A plain caret item can replace this one only if neither the view nor a selection changed, as
    // it could restore neither.
    if (ViewBefore == ViewAfter && SelectionsUnchanged()) {
      c->TakeCaretsBefore(*this);
      return c;
    }
    TakeCaretsAfter(*c);
    return this;
  }
  return ViewBefore == ViewAfter && IsNullMove() && SelectionsUnchanged() ? NewItem : nullptr;
}

// --- Changes and edit items ---

TKVEditorUpdate::~TKVEditorUpdate() {
  // A shared text is owned elsewhere, so deleting it here would free it twice.
  if (!DeletedShared) delete Deleted;
  if (!InsertedShared) delete Inserted;
}

// Records 1 when the document was unmodified as the item was made, or when there is no editor or
// data, and 0 otherwise. Undo reads this to decide whether the document is unmodified again, so
// the item must be made before its edit touches the data.
TKVEditorUndoTask::TKVEditorUndoTask(TKVLinearUndoEditor* AEditor, TUndoBase* UndoObject)
    : TKVEditorUndoItem(AEditor, AEditor && AEditor->Data && AEditor->Data->Modified ? 0 : 1) {
  Owner = UndoObject;
}

TKVEditorUndoEdit::TKVEditorUndoEdit(TKVLinearUndoEditor* AEditor, TUndoBase* UndoObject)
    : TKVEditorUndoTask(AEditor, UndoObject) {}

TKVEditorUndoEdit::TKVEditorUndoEdit(TKVLinearUndoEditor* AEditor, bool ASyncRebuild, bool ASyncFlag,
                                     TUndoBase* UndoObject)
    : TKVEditorUndoTask(AEditor, UndoObject), SyncBracket(true), SyncRebuild(ASyncRebuild), SyncFlag(ASyncFlag) {}

TKVEditorUndoEdit::~TKVEditorUndoEdit() { FreeUpdates(); }

void TKVEditorUndoEdit::FreeUpdates() {
  TKVEditorUpdate* u = FirstUpdate;
  while (u) {
    TKVEditorUpdate* next = u->Next;
    // SharedData1 and SharedData2 are owned by the item itself, so a change pointing at one of
    // them lets go of it before its destructor can delete it.
    if (u->Deleted && (u->Deleted == SharedData1.get() || u->Deleted == SharedData2.get())) u->Deleted = nullptr;
    if (u->Inserted && (u->Inserted == SharedData1.get() || u->Inserted == SharedData2.get())) u->Inserted = nullptr;
    delete u;
    u = next;
  }
  FirstUpdate = LastUpdate = nullptr;
}

void TKVEditorUndoEdit::DropUpdates() { FreeUpdates(); }

void TKVEditorUndoEdit::LinkUpdate(TKVEditorUpdate* Update) {
  Update->Prev = LastUpdate;
  Update->Next = nullptr;
  if (LastUpdate) LastUpdate->Next = Update;
  else FirstUpdate = Update;
  LastUpdate = Update;
}

// The caller becomes the owner of the change returned. Its links are cleared so that it can go
// into another item's list; an empty list gives nullptr.
TKVEditorUpdate* TKVEditorUndoEdit::UnlinkFirst() {
  TKVEditorUpdate* u = FirstUpdate;
  if (!u) return nullptr;
  FirstUpdate = u->Next;
  if (FirstUpdate) FirstUpdate->Prev = nullptr;
  else LastUpdate = nullptr;
  u->Next = u->Prev = nullptr;
  return u;
}

void TKVEditorUndoEdit::NewUpdate() { LinkUpdate(new TKVEditorUpdate); }

void TKVEditorUndoEdit::AddMemory(int32_t Bytes) {
  // Size is the running total for the whole item, and it is the total, not the new bytes, that the
  // owner has to find room for. A refusal drops every change recorded so far, since a partial list
  // could not be replayed. Without an owner there is no limit.
  Size += Bytes;
  Overflowed = Owner && !Owner->MakeUndoRoom(Size);
  if (Overflowed) DropUpdates();
}

void TKVEditorUndoEdit::RecordDelete(int32_t Position, std::unique_ptr<TKVEditorData> Data,
                                     const TTextFoldingParas& ParasBefore) {
  if (Overflowed) return;
  // Room is claimed before the change is linked, because a refusal empties the list; Data then
  // still owns the text and frees it on return. A text of 100 bytes with two folding paragraphs
  // counts 100 + 18 + 192 = 310.
  AddMemory(DataSize(Data.get()) + 9 * static_cast<int32_t>(ParasBefore.size()) + 192);
  if (Overflowed) return;
  NewUpdate();
  LastUpdate->Position = Position;
  LastUpdate->Deleted = Data.release();
  LastUpdate->ParasBefore = ParasBefore;
}

void TKVEditorUndoEdit::RecordInsert(int32_t Position, std::unique_ptr<TKVEditorData> Data) {
  if (Overflowed) return;
  AddMemory(DataSize(Data.get()) + 192);
  if (Overflowed) return;
  NewUpdate();
  LastUpdate->Position = Position;
  LastUpdate->Inserted = Data.release();
}

void TKVEditorUndoEdit::RecordReplace(int32_t Position, std::unique_ptr<TKVEditorData> Deleted,
                                      std::unique_ptr<TKVEditorData> Inserted, const TTextFoldingParas& ParasBefore) {
  if (Overflowed) return;
  // Both texts are charged in one go, so the change is recorded whole or not at all: 50 bytes
  // deleted and 30 inserted with no paragraphs count 400.
  AddMemory(DataSize(Deleted.get()) + DataSize(Inserted.get()) + 9 * static_cast<int32_t>(ParasBefore.size()) + 320);
  if (Overflowed) return;
  NewUpdate();
  LastUpdate->Position = Position;
  LastUpdate->Deleted = Deleted.release();
  LastUpdate->Inserted = Inserted.release();
  LastUpdate->ParasBefore = ParasBefore;
}

void TKVEditorUndoEdit::SetParasAfter(const TTextFoldingParas& Paras) {
  // Belongs to the latest change, so it has to follow the matching Record call; with an empty
  // list, as after an overflow, it does nothing.
  if (LastUpdate) LastUpdate->ParasAfter = Paras;
}

void TKVEditorUndoEdit::AddSyncParasBefore(const TTextFoldingParas& Paras) {
  if (Overflowed || Paras.empty()) return;
  // Collected over the whole edit, not per change; Undo applies them once, after the sync bracket
  // has closed.
  SyncParasBefore.insert(SyncParasBefore.end(), Paras.begin(), Paras.end());
  AddMemory(9 * static_cast<int32_t>(Paras.size()));
}

void TKVEditorUndoEdit::DropInsertedData() {
  if (Overflowed || !LastUpdate || !LastUpdate->Inserted || LastUpdate->InsertedShared) return;
  LastUpdate->InsertedShared = true;
  Size -= LastUpdate->Inserted->Size + 128;
}

void TKVEditorUndoEdit::ShareDataWithPrevious() {
  if (Overflowed || !LastUpdate) return;
  TKVEditorUpdate* l = LastUpdate;
  // Shares one of L's texts with P's text `Target` when they are the same object
  // or hold the same bytes. True when shared.
  auto share = [](TKVEditorData*& mine, bool& mineShared, TKVEditorData* target) {
    if (!mine || !target || mineShared) return mineShared;
    // The very same object already belongs to the earlier change, so only the flag is set and
    // nothing is freed.
    if (mine == target) {
      mineShared = true;
      return true;
    }
    // Equal bytes in a separate object: this copy is freed and the earlier one borrowed. Moving a
    // text thus keeps one buffer for its deletion and its insertion.
    if (mine->SameData(*target)) {
      delete mine;
      mine = target;
      mineShared = true;
      return true;
    }
    return false;
  };
  // Each of L's texts looks at the one or two changes before it and stops
  // at the first it can share with.
  int i = 0;
  // A deleted text is compared with the earlier deletion first and then the insertion; the
  // inserted text below does it the other way round.
  for (TKVEditorUpdate* p = l->Prev; i < 2 && p && l->Deleted; ++i, p = p->Prev)
    if (share(l->Deleted, l->DeletedShared, p->Deleted) || share(l->Deleted, l->DeletedShared, p->Inserted)) break;
  i = 0;
  for (TKVEditorUpdate* p = l->Prev; i < 2 && p && l->Inserted; ++i, p = p->Prev)
    if (share(l->Inserted, l->InsertedShared, p->Inserted) || share(l->Inserted, l->InsertedShared, p->Deleted))
      break;
}

std::u16string SummarizeUndoText(TKVEditorData* Data, bool Trim) {
  if (!Data) return {};
  // The position is moved on by up to 40 characters; if it stops short of the end, the text is cut
  // there and gets the dots at the end.
  PosKVEdit p = Data->PosAt(0);
  Data->SkipChars(p, 40);
  const bool cut = p.Offset < Data->Size;
  std::u16string text = cut ? Data->GetText(0, p.Offset) : Data->GetAllText();
  if (Trim) {
    const auto& cats = UnicodeCategoryTable();
    // The category test catches blanks above 0x20 too, such as the no-break space and the Unicode
    // line separator.
    auto blank = [&cats](char16_t c) {
      const auto cat = cats[c];
      return c <= 0x20 || cat == ugcZs || cat == ugcZl || cat == ugcZp;
    };
    size_t first = 0;
    while (first < text.size() && blank(text[first])) ++first;
    // A text of nothing but blanks is left untrimmed, so its summary does not come out empty.
    if (first < text.size()) {
      size_t last = text.size();
      while (last > first && blank(text[last - 1])) --last;
      text = text.substr(first, last - first);
    }
  }
  // Tabs and line breaks inside the text become spaces, which keeps the summary on one line: a,
  // tab, b reads as "a b".
  for (char16_t& c : text)
    if (c < 0x20) c = u' ';
  if (cut) text += u"...";
  return text;
}

std::u16string TKVEditorUndoEdit::DeletedText(bool Trim) const {
  // The first change that deleted something speaks for the whole edit; with none the result is
  // empty.
  for (TKVEditorUpdate* u = FirstUpdate; u; u = u->Next)
    if (u->Deleted) return SummarizeUndoText(u->Deleted, Trim);
  return {};
}

std::u16string TKVEditorUndoEdit::InsertedText(bool Trim) const {
  for (TKVEditorUpdate* u = FirstUpdate; u; u = u->Next)
    if (u->Inserted) return SummarizeUndoText(u->Inserted, Trim);
  return {};
}

void TKVEditorUndoEdit::Redo() {
  TKVEditorData* data = Editor->Data;
  TUpdateBracket bracket(*Editor);
  if (SyncBracket) Editor->BeginSyncData();
  try {
    PosKVEdit cursor;
    for (TKVEditorUpdate* u = FirstUpdate; u; u = u->Next) {
      cursor.Offset = u->Position;
      // The first change has no earlier cursor to start from and is located afresh; later ones
      // reseat the cursor already in use.
      if (u == FirstUpdate) data->LocatePos(cursor);
      else data->RelocatePos(cursor);
      data->ApplyEditAt(cursor, u->Deleted, u->Inserted);
      if (!u->ParasAfter.empty()) Editor->ApplyFoldingParas(u->ParasAfter, u->Position);
    }
  } catch (...) {
    // The bracket has to be closed on failure as well, before the exception goes on to the caller.
    if (SyncBracket) Editor->EndSyncData(SyncRebuild, SyncFlag);
    throw;
  }
  if (SyncBracket) Editor->EndSyncData(SyncRebuild, SyncFlag);
  // Carets and selections come after all changes, because their offsets refer to the finished
  // text.
  if (SelectionItem) SelectionItem->Redo();
  data->Modified = true;
}

void TKVEditorUndoEdit::Undo() {
  TKVEditorData* data = Editor->Data;
  TUpdateBracket bracket(*Editor);
  if (SyncBracket) Editor->SyncDataBefore(SyncRebuild);
  try {
    PosKVEdit cursor;
    // Runs backwards with the two texts exchanged, since each position counts the changes made
    // before it. After inserting 3 bytes at 0 and then a text at 10, the one at 10 must go first,
    // while those 3 bytes are still there.
    for (TKVEditorUpdate* u = LastUpdate; u; u = u->Prev) {
      // Seated at every change: the buffer moves its cursor past an
      // insertion, so two changes at one position need it put back.
      cursor.Offset = u->Position;
      if (u == LastUpdate) data->LocatePos(cursor);
      else data->RelocatePos(cursor);
      data->ApplyEditAt(cursor, u->Inserted, u->Deleted);
      // Inside a sync bracket the per-change paragraphs are skipped in favour of the collected
      // ones applied below.
      if (!u->ParasBefore.empty() && !SyncBracket) Editor->ApplyFoldingParas(u->ParasBefore, u->Position);
    }
  } catch (...) {
    if (SyncBracket) Editor->SyncDataAfter(SyncRebuild, SyncFlag);
    throw;
  }
  if (SyncBracket) Editor->SyncDataAfter(SyncRebuild, SyncFlag);
  if (SyncBracket && !SyncParasBefore.empty()) Editor->ApplyFoldingParas(SyncParasBefore, 0);
  // Undoing an edit that began on an unmodified document makes it unmodified again; any other
  // leaves it modified.
  data->Modified = ModifiedState != 1;
  if (SelectionItem) SelectionItem->Undo();
}

bool TKVEditorUndoEdit::CanMergeWith(TUndoItem* NewItem) const {
  auto* n = dynamic_cast<TKVEditorUndoEdit*>(NewItem);
  // A new edit that began on an unmodified document must stay a step of its own. Merged into the
  // older one, undo would jump past the point where the document was unmodified.
  return n && n->Editor == Editor && n->ModifiedState != 1 && !Overflowed && !n->Overflowed;
}

TUndoItem* TKVEditorUndoTyping::Merge(TUndoItem* NewItem) {
  auto* n = dynamic_cast<TKVEditorUndoTyping*>(NewItem);
  if (!n || dynamic_cast<TKVEditorUndoTypeOver*>(NewItem) || !CanMergeWith(NewItem)) return nullptr;
  TKVEditorUpdate* s = FirstUpdate;
  if (s && !s->Inserted) s = s->Next;  // typing over a selection starts with a deletion
  TKVEditorUpdate* nf = n->FirstUpdate;
  // The new step must be a pure insertion: one that also deletes, as when typing replaces a
  // selection, begins a step of its own. Borrowed texts are refused because appending needs an
  // owned one.
  if (!s || !s->Inserted || s->InsertedShared || !nf || nf->Deleted || !nf->Inserted || nf->InsertedShared)
    return nullptr;
  // Only typing that carries on where the last insertion ended merges: 2 bytes at 10 accept a step
  // at 12, not one at 11.
  if (s->Position + s->Inserted->Size != nf->Position) return nullptr;
  s->Inserted->AppendDataOwned(std::unique_ptr<TKVEditorData>(nf->Inserted));
  // The text now belongs to the append, so the pointer is cleared to keep the new item's
  // destructor from freeing it again.
  nf->Inserted = nullptr;
  // The merged step keeps its own before state and takes the after state of the newer one.
  if (SelectionItem && n->SelectionItem) SelectionItem->CopyStateAfter(*n->SelectionItem);
  return this;
}

TUndoItem* TKVEditorUndoTypeOver::Merge(TUndoItem* NewItem) {
  auto* n = dynamic_cast<TKVEditorUndoTyping*>(NewItem);
  if (!n || !CanMergeWith(NewItem)) return nullptr;
  TKVEditorUpdate* s = FirstUpdate;
  TKVEditorUpdate* nf = n->FirstUpdate;
  if (!s || !s->Inserted || s->InsertedShared || s->DeletedShared || !nf || !nf->Inserted || nf->InsertedShared)
    return nullptr;
  if (s->Position + s->Inserted->Size != nf->Position) return nullptr;
  if (dynamic_cast<TKVEditorUndoTypeOver*>(NewItem)) {
    if (nf->Deleted && !nf->DeletedShared) {
      // Overwritten characters are collected in typing order: x and then y give the deletion xy.
      // If nothing was overwritten so far, the new text is taken over as it is.
      if (s->Deleted) s->Deleted->AppendDataOwned(std::unique_ptr<TKVEditorData>(nf->Deleted));
      else s->Deleted = nf->Deleted;
      nf->Deleted = nullptr;
    } else if (nf->Deleted) {
      return nullptr;
    }
  } else if (nf->Deleted) {
    // Plain typing may continue a type-over step only if it deleted nothing. All refusals come
    // before any text changes hands, so a failed merge leaves both items whole.
    return nullptr;
  }
  s->Inserted->AppendDataOwned(std::unique_ptr<TKVEditorData>(nf->Inserted));
  nf->Inserted = nullptr;
  if (SelectionItem && n->SelectionItem) SelectionItem->CopyStateAfter(*n->SelectionItem);
  return this;
}

TUndoItem* TKVEditorUndoBackspace::Merge(TUndoItem* NewItem) {
  auto* n = dynamic_cast<TKVEditorUndoBackspace*>(NewItem);
  if (!n || !CanMergeWith(NewItem)) return nullptr;
  TKVEditorUpdate* s = FirstUpdate;
  TKVEditorUpdate* nf = n->FirstUpdate;
  // One deletion on each side: a step that changed nothing, or more than once,
  // does not merge.
  if (!s || s->Next || !s->Deleted || s->DeletedShared || s->Inserted || !nf || nf->Next || !nf->Deleted ||
      nf->DeletedShared || nf->Inserted)
    return nullptr;
  // Backspacing runs towards the start, so the new deletion must end where the old one begins: 1
  // byte at 8 after 1 byte at 9 fits, as 8 + 1 = 9.
  if (nf->Position + nf->Deleted->Size != s->Position) return nullptr;
  // The older text follows the newer one in the document, so it is appended to the new item's
  // text. That change, with its lower position, then replaces this item's only one.
  nf->Deleted->AppendDataOwned(std::unique_ptr<TKVEditorData>(s->Deleted));
  s->Deleted = nullptr;
  delete UnlinkFirst();
  LinkUpdate(n->UnlinkFirst());
  if (SelectionItem && n->SelectionItem) SelectionItem->CopyStateAfter(*n->SelectionItem);
  return this;
}

TUndoItem* TKVEditorUndoDelete::Merge(TUndoItem* NewItem) {
  auto* n = dynamic_cast<TKVEditorUndoDelete*>(NewItem);
  if (!n || !CanMergeWith(NewItem)) return nullptr;
  TKVEditorUpdate* s = LastUpdate;
  TKVEditorUpdate* nl = n->LastUpdate;
  if (!s || !s->Deleted || s->DeletedShared || s->Inserted || !nl || !nl->Deleted || nl->DeletedShared ||
      nl->Inserted || nl != n->FirstUpdate)
    return nullptr;
  // Forward deletion stays in place while the text moves up to it, so equal positions mean
  // adjacent texts: a and then b, both deleted at 8, become ab at 8.
  if (s->Position != nl->Position) return nullptr;
  s->Deleted->AppendDataOwned(std::unique_ptr<TKVEditorData>(nl->Deleted));
  nl->Deleted = nullptr;
  if (SelectionItem && n->SelectionItem) SelectionItem->CopyStateAfter(*n->SelectionItem);
  return this;
}

void TKVEditorUndoInsertData::SetSourceName(const std::u16string& Name) {
  SourceName = Name;
  // Names count against the undo room too, at two bytes per UTF-16 unit: a name of 10 units adds
  // 36.
  AddMemory(2 * static_cast<int32_t>(Name.size()) + 16);
}

void TKVEditorUndoInsertFile::SetFileName(const std::u16string& Name) {
  SourceName = Name;
  AddMemory(2 * static_cast<int32_t>(Name.size()) + 16);
}

// --- The recording editor ---

TKVLinearUndoEditor::~TKVLinearUndoEditor() {
  // A step still pending is thrown away here, not added to Undo.
  PendingEdit.reset();
  PendingSelection.reset();
}

const TCaretPos* TKVLinearUndoEditor::CaretAlternateOrNil() {
  // Without an alternate view the result is nil, which the undo items take as nothing to store or
  // restore.
  return Views[avAlternate] ? GetCaretAlternate() : nullptr;
}

const TSelectionRange* TKVLinearUndoEditor::SelectionAlternateOrNil() {
  return Views[avAlternate] ? GetSelectionAlternate() : nullptr;
}

void TKVLinearUndoEditor::StartPending(std::unique_ptr<TKVEditorUndoTask> Item) {
  PendingEdit = std::move(Item);
  // Captures the carets and selections as they are now, so it has to run before the edit changes
  // anything.
  PendingSelection = std::make_unique<TKVEditorUndoSelection>(this, GetCaret(), CaretAlternateOrNil(), GetSelection(),
                                                              SelectionAlternateOrNil());
}

void TKVLinearUndoEditor::KeepRemovedData(std::unique_ptr<TKVEditorData>& Removed, TKVEditorData*& Kept,
                                          std::unique_ptr<TKVEditorData>& Owned) const {
  Owned.reset();
  Kept = nullptr;
  if (!Removed) return;
  // While an edit is being recorded, Removed must stay with the caller for the recorder, so Owned
  // gets a copy; otherwise the text is simply moved. In both cases Kept points into Owned and is
  // valid only as long as Owned holds it.
  if (RecordingEdit()) Owned = Removed->CopyRange(0, Removed->Size);
  else Owned = std::move(Removed);
  Kept = Owned.get();
}

TKVEditorUndoEdit* TKVLinearUndoEditor::RecordingEdit() const {
  auto* e = dynamic_cast<TKVEditorUndoEdit*>(PendingEdit.get());
  // An overflowed edit stays pending until EndUndo or CancelUndoEdit, but from here on it counts
  // as not recording.
  return e && !e->Overflowed ? e : nullptr;
}

void TKVLinearUndoEditor::EndUndo() {
  // Both pending members are emptied before any exit, so no path leaves a half-finished step
  // behind.
  std::unique_ptr<TKVEditorUndoTask> edit = std::move(PendingEdit);
  std::unique_ptr<TKVEditorUndoSelection> selection = std::move(PendingSelection);
  if (!edit) return;
  auto* e = dynamic_cast<TKVEditorUndoEdit*>(edit.get());
  // An overflowed edit has lost its changes, so it is dropped along with its selection state
  // instead of becoming a step that undoes nothing.
  if ((e && e->Overflowed) || !Undo) return;
  if (selection) {
    selection->SetStateAfter(GetCaret(), CaretAlternateOrNil(), GetSelection(), SelectionAlternateOrNil());
    edit->SetSelectionItem(std::move(selection));
  }
  Undo->AddUndoItem(std::move(edit));
}

void TKVLinearUndoEditor::CancelUndoEdit(bool KeepSelectionChange) {
  PendingEdit.reset();
  std::unique_ptr<TKVEditorUndoSelection> selection = std::move(PendingSelection);
  if (!selection || !KeepSelectionChange || !Undo) return;
  selection->SetStateAfter(GetCaret(), CaretAlternateOrNil(), GetSelection(), SelectionAlternateOrNil());
  // The edit is gone, but a caret or selection change that really happened can still be kept as a
  // step of its own.
  if (!selection->SelectionsUnchanged() || !selection->IsNullMove()) Undo->AddUndoItem(std::move(selection));
}

TCaretUndoStep::TCaretUndoStep(TKVLinearUndoEditor& Editor, bool Selection) : editor_(Editor) {
  // Without an item the destructor does nothing. A pending edit already captured the carets and
  // selections, so a separate step inside it would record them twice.
  if (!editor_.CanRecordUndo() || editor_.PendingEdit) return;
  if (Selection)
    item_ = std::make_unique<TKVEditorUndoSelection>(&editor_, editor_.GetCaret(), editor_.CaretAlternateOrNil(),
                                                     editor_.GetSelection(), editor_.SelectionAlternateOrNil());
  else
    item_ = std::make_unique<TKVEditorUndoCaretMove>(&editor_, editor_.GetCaret(), editor_.CaretAlternateOrNil());
}

TCaretUndoStep::~TCaretUndoStep() {
  if (!item_ || !editor_.Undo) return;
  // The kind chosen in the constructor decides what is captured now; the after state is that of
  // the moment the scope ends.
  if (auto* s = dynamic_cast<TKVEditorUndoSelection*>(item_.get()))
    s->SetStateAfter(editor_.GetCaret(), editor_.CaretAlternateOrNil(), editor_.GetSelection(),
                     editor_.SelectionAlternateOrNil());
  else
    item_->SetCaretsAfter(editor_.GetCaret(), editor_.CaretAlternateOrNil());
  editor_.Undo->AddUndoItem(std::move(item_));
}

}  // namespace vtq
