// Copy, cut and paste through the editor clipboard, text dropped on the
// editor, and text inserted from outside (data, files).
#include <algorithm>
#include <climits>

#include "editor/core/editor_clipboard.h"
#include "editor/core/editor_view_qt.h"
#include "editor/text/edit_text.h"
#include "editor/text/text_command_frame.h"
#include "text/codepages.h"

namespace vtq {

namespace {

// A negative count gives an empty string; without the clamp the cast to size_t would ask for an
// enormous length.
std::u16string Blanks(int32_t Count) { return std::u16string(static_cast<size_t>(std::max(Count, 0)), u' '); }

// Only a view that derives from TKVEditorBaseView is told; for another kind of view the cast gives
// null and the loss goes unreported.
void NotifyLost(TKVEditorText& E) {
  if (auto* v = dynamic_cast<TKVEditorBaseView*>(E.Views[E.ActiveView])) v->CharactersLost(true);
}

// A copy of a position that keeps its place while the text changes: with
// word wrap only its offset is taken (its line is found again).
std::unique_ptr<TTextCaretPos> Anchor(const TTextCaretPos& P, bool OffsetOnly) {
  auto copy = std::make_unique<TTextCaretPos>();
  copy->Assign(P);
  // A copy without its line must go through RelocatePosition before a selection is made from it.
  if (OffsetOnly) copy->InvalidateLine();
  return copy;
}

}  // namespace

// Gives the caret's paragraph as an offset range that includes its closing line break, along with
// the style of that break. The break is described by the entry of the following paragraph, hence
// the p + 1 lookups. The result is false for a paragraph without text, and CopyToClipboard then
// copies nothing.
bool TKVEditorText::CaretParagraphRange(int32_t& From, int32_t& To, TKVEditorLineBreakStyle& Style) {
  const int32_t p = FindParagraph(Carets[ActiveView]->Offset);
  TParagraphPause pause(*this, TParagraphPause::pkParagraph, p + 1);
  From = LineBreaks[p].offset;
  const bool closing = p + 1 >= LineBreakCount - 1;
  To = p + 1 < LineBreakCount ? LineBreaks[p + 1].offset : TextSize();
  Style = p + 1 < LineBreakCount ? LineBreaks[p + 1].style : lbImplicit;
  // The break is left out of the emptiness test. A paragraph at 10 holding "ab" and a
  // two-character break has To = 14 and textEnd = 12, so it counts as text; with the break alone,
  // To = 12 and textEnd = 10, so it does not. The closing paragraph has no break to subtract.
  const int32_t textEnd = closing ? To : To - Data->LineBreakLengths[Style];
  return textEnd > From;
}

// A selection within one line is a plain stream with lbCRLF and returns before the whole-lines
// test. Across several lines, the document's break style is reported only if the breaks are
// uniform, otherwise lbImplicit.
void TKVEditorText::StreamCopyKind(const TTextSelectionRange& Sel, TEditorClipKind& Kind, uint8_t& Style) {
  const TAlternateView av = ActiveView;
  Kind = eckStream;
  if (LineOfPosition(*Sel.From, av) == LineOfPosition(*Sel.To, av)) {
    Style = lbCRLF;
    return;
  }
  if (Sel.CoversWholeLines()) Kind = eckWholeLines;
  Style = UniformLineBreaks ? LineBreakStyle : lbImplicit;
}

// Without a selection this falls back to the caret's paragraph, marked as whole lines, provided
// editCopyActiveLine is set. The macro step comes after the early returns, so a call that finds
// nothing to copy records no step.
void TKVEditorText::CopyToClipboard(bool Append) {
  if (!Data) return;
  const TAlternateView av = ActiveView;
  const TTextSelectionRange& sel = *Selections[av];
  std::unique_ptr<TKVEditorData> copy;
  TEditorClipKind kind = eckStream;
  uint8_t style = lbImplicit;
  int32_t columns = 0;
  TTextFoldingParas paras;
  if (!sel.IsEmpty()) {
    if (sel.Rectangular) {
      // A rectangle can't be taken with CopyRange, because the offsets between its corners also
      // span text outside its columns. Its width travels with the clip, and no folding is
      // collected for it.
      copy = SelectedData();
      kind = eckRectangle;
      columns = sel.RectWidth();
      style = LineBreakStyle;
    } else {
      int32_t lo, hi;
      sel.GetOffsets(lo, hi);
      copy = Data->CopyRange(lo, hi);
      paras = CopyFoldingParas(lo, hi);
      StreamCopyKind(sel, kind, style);
    }
  } else {
    if (!Options.Contains(editCopyActiveLine)) return;
    int32_t from, to;
    TKVEditorLineBreakStyle brk;
    if (!CaretParagraphRange(from, to, brk)) return;
    copy = Data->CopyRange(from, to);
    paras = CopyFoldingParas(from, to);
    kind = eckWholeLines;
    style = brk;
  }
  { TMacroStep step(*this, u"CopyToClipboard", TMacroParamBuilder().Bool(u"Append", Append).Take(), true); }
  if (IKVEditorClipboard* clipboard = EditorClipboard())
    clipboard->WriteEditorData(std::move(copy), Append, kind, style, columns, paras);
}

// With no selection the caret's paragraph is selected first, so that the copy and the deletion
// work on the same range. The copy has to come before DeleteSelection, which removes its source.
void TKVEditorText::CutToClipboard(bool Append) {
  if (!Data || (!HasSelection() && !Options.Contains(editCopyActiveLine))) return;
  TMacroStep step(*this, u"CutToClipboard", TMacroParamBuilder().Bool(u"Append", Append).Take(), true);
  if (!HasSelection()) SelectFullParas();
  CopyToClipboard(Append);
  DeleteSelection();
}

// In overwrite mode, removes up to Count characters after the caret to make room for the pasted
// text. A caret in virtual space has nothing under it to replace.
void TKVEditorText::PasteTypeOver(int32_t Count) {
  TTextCaretPos& caret = *Carets[ActiveView];
  if (!Overwrite || caret.VirtualSpaces > 0 || Count <= 0) return;
  PosKVEdit p = Data->PosAt(caret.Offset);
  for (int32_t n = 0; n < Count && p.Offset < Data->Size; ++n) {
    // q reads ahead and p moves only past a character that isn't a break, so the line break
    // survives. With "abc" on the line, the caret before "b" and Count = 5, just "bc" is deleted.
    PosKVEdit q = p;
    if (IsLineBreakChar(Data->NextChar(q))) break;
    p = q;
  }
  if (p.Offset > caret.Offset) Data->Delete(caret.Offset, p.Offset);
}

// A clip takes priority over editor data and text. It is read in full before PasteClip runs, which
// matters for Swap: the cut made there writes to the same clipboard.
void TKVEditorText::PasteFromClipboard(bool Swap) {
  if (!Data || GetReadOnly()) return;
  bool lost = false;
  {
    TTextCommandFrame frame(*this, u"PasteFromClipboard");
    IKVEditorClipboard* clipboard = EditorClipboard();
    if (!clipboard) return;
    if (clipboard->HasClip()) {
      std::unique_ptr<TEditorClip> clip = clipboard->ReadClip(INT32_MAX, u"");
      if (!clip) return;
      lost = PasteClip(frame, *clip, Swap);
    } else {
      lost = PasteEditorData(frame, *clipboard, Swap);
    }
  }
  // Told after the block has ended, so the command frame is already closed when the view reacts.
  if (lost) NotifyLost(*this);
}

// The undo item is begun before the update is opened; the drop and insert commands below keep the
// same order.
void TKVEditorText::BeginPasteItem(TTextCommandFrame& Frame, bool Swap) {
  if (Swap) Frame.BeginItem<TKVEditorUndoPasteSwap>(true);
  else Frame.BeginItem<TKVEditorUndoPaste>(true);
  Frame.OpenUpdate();
}

bool TKVEditorText::PasteClip(TTextCommandFrame& Frame, const TEditorClip& Clip, bool Swap) {
  const TAlternateView av = ActiveView;
  BeginPasteItem(Frame, Swap);
  // Cleared here so that the returned value reflects this paste and not an earlier one.
  ConversionLost = false;
  if (Swap) {
    CutToClipboard(false);
  } else if (Clip.Kind != ectBeforeAfter) {
    // A before/after clip skips this step because it wraps the selection instead of replacing it.
    // A persistent selection is left alone too, so the paste goes in at the caret and may type
    // over what follows it.
    if (!HasSelection() || Options.Contains(editPersistentSelection))
      PasteTypeOver(static_cast<int32_t>(Clip.Text.size()));
    else DeleteSelection();
  }
  switch (Clip.Kind) {
    case ectRectangular: InsertRectangularString(Clip.Text, 0, av); break;
    case ectBeforeAfter: DropTextBeforeAfter(Carets[av].get(), Clip.Before, Clip.After, false, Clip.Indent); break;
    case ectText:
    case ectBinary:
    case ectWebText:
      if (Clip.Indent) InsertIndented(Clip.Text, Carets[av]->Column);
      else InsertString(Clip.Text);
      break;
  }
  return ConversionLost;
}

// Prefers native editor data and turns to text only if that is absent or can't be read. Everything
// needed from the clipboard is fetched before the document changes, since the cut for Swap
// overwrites it. Returns whether characters were lost in reading or inserting.
bool TKVEditorText::PasteEditorData(TTextCommandFrame& Frame, IKVEditorClipboard& Clipboard, bool Swap) {
  const TAlternateView av = ActiveView;
  const bool persistent = Options.Contains(editPersistentSelection);
  std::unique_ptr<TKVEditorData> data;
  bool wholeLines = false, rectangular = false;
  if (Clipboard.HasEditorData()) data = Clipboard.ReadEditorData(LineBreakStyle, true);
  if (data) {
    // Whole lines win over a column selection, so the two flags are never both set.
    wholeLines = Options.Contains(editPasteWholeLines) && Clipboard.HasWholeLines();
    rectangular = !wholeLines && Clipboard.HasColumnSelection();
  } else if (Clipboard.HasText()) {
    data = Data->NewFromString(Clipboard.ReadTextLineBreaks(LineBreakStyle));
    wholeLines = Options.Contains(editPasteWholeLines) && Clipboard.HasWholeLines();
    rectangular = !wholeLines && Clipboard.HasColumnSelection();
    const TTextSelectionRange& sel = *Selections[av];
    // Text that carries no shape of its own takes the shape of the selection it is pasted over: a
    // rectangle, or whole lines if the option allows it.
    if (!wholeLines && !rectangular && !sel.IsEmpty()) {
      if (sel.Rectangular) rectangular = true;
      else wholeLines = Options.Contains(editPasteWholeLines) && sel.CoversWholeLines();
    }
  } else {
    return false;
  }
  // Saved now because the flag is cleared again before the insertion; the two results are joined
  // at the end.
  const bool lostReading = ConversionLost;
  // Leaving before the undo item begins means an empty clipboard doesn't delete the selection.
  if (!data || data->Size == 0) return false;
  const int32_t columns = rectangular ? Clipboard.ColumnSelectionWidth() : 0;
  const TTextFoldingParas paras =
      !rectangular && Clipboard.HasFolding() ? Clipboard.ReadFoldingParas() : TTextFoldingParas{};
  BeginPasteItem(Frame, Swap);
  if (Swap) {
    CutToClipboard(false);
  } else if (!HasSelection() || persistent) {
    // Whole lines go in at the start of the line, not at the caret, so there is nothing at the
    // caret to type over.
    if (!wholeLines) PasteTypeOver(data->CountChars(0, data->Size));
  } else {
    DeleteSelection();
    // Once the selection is deleted the data goes in where it stood, not at the start of the line.
    wholeLines = false;
  }
  ConversionLost = false;
  TTextCaretPos& caret = *Carets[av];
  std::unique_ptr<TTextCaretPos> anchor;
  int32_t at = caret.Offset;
  if (rectangular) {
    // The anchor marks where the pasted text starts, so that it can be selected up to the caret
    // afterwards. Whole lines need none here, as PasteWholeLines makes its own selection.
    if (persistent) anchor = Anchor(caret, WordWrap != 0);
    InsertRectangularString(data->GetAllText(), columns, av);
  } else if (wholeLines) {
    at = PasteWholeLines(std::move(data));
  } else {
    // Virtual spaces become real blanks before the data goes in. At column 8 with 3 virtual
    // spaces, the caret is set back to column 5 and three blanks are inserted at its offset.
    if (caret.VirtualSpaces > 0) {
      const int32_t spaces = caret.VirtualSpaces;
      caret.VirtualSpaces = 0;
      caret.Column -= spaces;
      Data->InsertString(caret.Offset, Blanks(spaces));
    }
    // Read again after the blanks, so that folding is applied from the first pasted character and
    // not from the padding.
    at = caret.Offset;
    if (persistent) anchor = Anchor(caret, WordWrap != 0);
    Data->InsertDataOwned(caret.Offset, std::move(data));
  }
  if (!rectangular) ApplyCopiedFolding(paras, at);
  if (anchor) {
    if (anchor->Line < 0) RelocatePosition(*anchor, av);
    SelectInView(*anchor, *Carets[av], rectangular, av);
  }
  return lostReading || ConversionLost;
}

// Inserts at the start of the caret's line, whatever the caret's column, and returns that offset
// so the caller can apply folding there.
int32_t TKVEditorText::PasteWholeLines(std::unique_ptr<TKVEditorData> AData) {
  const TAlternateView av = ActiveView;
  TTextCaretPos& caret = *Carets[av];
  // LineBounds needs a known line, and a negative one means it has yet to be found.
  if (caret.Line < 0) PlaceCaret(caret, av);
  int32_t s, e;
  {
    TParagraphPause pause(*this, TParagraphPause::pkOffset, caret.Offset);
    LineBounds(caret.Line, av, s, e);
  }
  if (Options.Contains(editPersistentSelection)) {
    // With persistent selections the insertion is tracked by DropPosition instead of the caret.
    // The anchor is a separate copy taken beforehand, so the two end up enclosing the new lines.
    DropPosition = std::make_unique<TTextCaretPos>(s);
    DropPosition->Trailing = !CaretBiDi;
    std::unique_ptr<TTextCaretPos> anchor = Anchor(*DropPosition, true);
    Data->InsertDataOwned(s, std::move(AData));
    RelocatePosition(*anchor, av);
    SelectInView(*anchor, *DropPosition, false, av);
    // This member is shared with PlaceDrop, so it must not outlive the insertion.
    DropPosition.reset();
  } else {
    caret.Trailing = !CaretBiDi;
    PlaceCaret(caret, s, av, false, false);
    Data->InsertDataOwned(caret.Offset, std::move(AData));
  }
  return s;
}

// --- Drops ---

int32_t TKVEditorText::PlaceDrop(const TTextCaretPos& Pos) {
  // Prepares the drop point for DropText and DropData and returns the caret's offset there, which
  // they use as the start of the inserted range. It works on its own copy of the position because
  // clearing or deleting the selection can change the original.
  const TAlternateView av = ActiveView;
  TTextCaretPos target;
  target.Assign(Pos);
  if (Options.Contains(editPersistentSelection) || !Selections[av]->ContainsOffsetInside(target.Offset)) {
    ClearSelection();
  } else {
    // Dropped onto the selection: it is replaced, the target follows the deletion.
    DropPosition = std::make_unique<TTextCaretPos>();
    // The local target isn't adjusted by edits, so the member stands in for it during the
    // deletion. With 10 to 20 selected and a drop at 15, the text goes in at 10.
    DropPosition->Assign(target);
    DeleteSelection();
    RelocatePosition(*DropPosition, av);
    target.Assign(*DropPosition);
    DropPosition.reset();
  }
  SetCaret(&target);
  return Carets[av]->Offset;
}

// A null position, or one of another type, fails the cast and the drop is ignored, as it is for
// empty text or a read-only editor. These tests precede the frame, so a refused drop opens no undo
// item.
void TKVEditorText::DropText(const TCaretPos* Pos, const std::u16string& S, bool Select, bool Rectangular,
                             bool Indent) {
  const auto* pos = dynamic_cast<const TTextCaretPos*>(Pos);
  if (!Data || GetReadOnly() || S.empty() || !pos) return;
  TTextCommandFrame frame(*this, u"DropText",
                          TMacroParamBuilder()
                              .Text(u"Before", S)
                              .Bool(u"Select", Select)
                              .Bool(u"Rectangular", Rectangular)
                              .Bool(u"Indent", Indent)
                              .Take());
  frame.BeginItem<TKVEditorUndoDragDrop>(true);
  frame.OpenUpdate();
  const TAlternateView av = ActiveView;
  const int32_t start = PlaceDrop(*pos);
  if (Rectangular) InsertRectangularString(S, 0, av);
  else if (Indent) InsertIndented(S, Carets[av]->Column);
  else InsertString(S);
  // The caret stands after the inserted text by now, so start and the caret enclose it.
  if (Select || Options.Contains(editPersistentSelection))
    SelectOffsetsInView(start, Carets[av]->Offset, Rectangular, av);
}

// Takes ownership of AData. KeepData chooses between inserting a copy and handing the object over;
// a rectangular drop ignores it, as only the text is used.
void TKVEditorText::DropData(const TCaretPos* Pos, std::unique_ptr<TKVEditorData> AData, bool Select,
                             bool Rectangular, bool KeepData) {
  const auto* pos = dynamic_cast<const TTextCaretPos*>(Pos);
  if (!Data || GetReadOnly() || !AData || !pos) return;
  TTextCommandFrame frame(*this, nullptr);
  frame.BeginItem<TKVEditorUndoDragDrop>(false);
  frame.OpenUpdate();
  const TAlternateView av = ActiveView;
  const int32_t start = PlaceDrop(*pos);
  if (Rectangular) {
    InsertRectangularString(AData->GetAllText(), 0, av);
  } else if (KeepData) {
    Data->InsertDataCopy(start, *AData);
  } else {
    Data->InsertDataOwned(start, std::move(AData));
  }
  if (Select || Options.Contains(editPersistentSelection))
    SelectOffsetsInView(start, Carets[av]->Offset, Rectangular, av);
}

void TKVEditorText::DropTextBeforeAfter(const TCaretPos* Pos, const std::u16string& Before,
                                        const std::u16string& After, bool Select, bool Indent) {
  if (!Data || GetReadOnly() || (Before.empty() && After.empty())) return;
  const TAlternateView av = ActiveView;
  // A null position means the active caret, but a position of the wrong type ends the call.
  const auto* pos = Pos ? dynamic_cast<const TTextCaretPos*>(Pos) : Carets[av].get();
  if (!pos) return;
  TMacroParamBuilder params;
  if (!Before.empty()) params.Text(u"Before", Before);
  if (!After.empty()) params.Text(u"After", After);
  TTextCommandFrame frame(*this, u"DropTextBeforeAfter", params.Bool(u"Select", Select).Bool(u"Indent", Indent).Take());
  frame.BeginItem<TKVEditorUndoDragDrop>(true);
  frame.OpenUpdate();
  // Copied because pos may be the active caret itself, as it is when PasteClip calls, and that
  // moves below.
  TTextCaretPos target;
  target.Assign(*pos);
  const int32_t column = Carets[av]->Column;
  auto insert = [&](const std::u16string& T) {
    if (T.empty()) return;
    if (Indent) InsertIndented(T, column);
    else InsertString(T);
  };
  const bool select = Select || Options.Contains(editPersistentSelection);
  const TTextSelectionRange& sel = *Selections[av];
  // A target inside the selection wraps it: Before goes in at the lower end, After at the upper
  // end. The bounds are read before ClearSelection, because sel refers to the live selection.
  if (!sel.IsEmpty() && sel.Contains(target)) {
    TTextCaretPos lower;
    lower.Assign(sel.IsForward() ? *sel.From : *sel.To);
    int32_t lo, hi;
    sel.GetOffsets(lo, hi);
    SetCaret(&lower);
    const int32_t start = Carets[av]->Offset;
    ClearSelection();
    insert(Before);
    // The upper end has moved by the length of Before. With 10 to 14 selected and three characters
    // inserted, the caret is at 13 and After goes in at 14 + 13 - 10 = 17.
    SetCaretOffset(hi + Carets[av]->Offset - start);
    insert(After);
    if (select) SelectOffsetsInView(start, Carets[av]->Offset, false, av);
  } else {
    ClearSelection();
    SetCaret(&target);
    const int32_t start = Carets[av]->Offset;
    insert(Before);
    const int32_t middle = Carets[av]->Offset;
    // With an After part the caret returns to the point between the two, ready for typing, and
    // nothing is selected. A selection is made only when Before stands alone.
    if (!After.empty()) {
      insert(After);
      SetCaretOffset(middle);
    } else if (select) {
      SelectOffsetsInView(start, Carets[av]->Offset, false, av);
    }
  }
}

// Inserts the source editor's selected text at the drop point, as a rectangle if it was selected
// as one there.
void TKVEditorText::FinishDragMove(TKVViewableEditor* Source, const TCaretPos* Pos, bool DeleteSource) {
  auto* source = dynamic_cast<TKVEditorText*>(Source);
  if (!Data || GetReadOnly() || !source || !Pos) return;
  {
    TTextCommandFrame frame(*this, nullptr);
    frame.BeginItem<TKVEditorUndoDragDrop>(true);
    frame.OpenUpdate();
    SetCaret(Pos);
    const std::u16string text = source->GetSelectedText();
    if (source->Selections[source->ActiveView]->Rectangular) InsertRectangularString(text, 0, ActiveView);
    else InsertString(text);
  }
  // Runs after this editor's frame has closed, so the removal isn't part of the drop's undo item.
  // A read-only source keeps its text, which turns the move into a copy.
  if (DeleteSource && !source->GetReadOnly()) source->DeleteSelection();
}

bool TKVEditorText::CanDropFrom(TKVViewableEditor* Source) {
  // The cast comes before HasSelection, so a null Source gives false without being dereferenced.
  return !GetReadOnly() && dynamic_cast<TKVEditorText*>(Source) && Source->HasSelection();
}

// --- Insertions from outside ---

void TKVEditorText::InsertDataAtCaret(std::unique_ptr<TKVEditorData> AData, bool Rectangular) {
  // Relies on the caller to have checked Data, AData and the read-only state and to have opened
  // the update. It inserts at the caret and leaves any selection undeleted.
  const TAlternateView av = ActiveView;
  TTextCaretPos& caret = *Carets[av];
  if (caret.VirtualSpaces > 0) {
    const int32_t spaces = caret.VirtualSpaces;
    caret.VirtualSpaces = 0;
    caret.Column -= spaces;
    Data->InsertString(caret.Offset, Blanks(spaces));
  }
  if (Rectangular) InsertRectangularString(AData->GetAllText(), 0, av);
  else Data->InsertDataOwned(caret.Offset, std::move(AData));
}

void TKVEditorText::InsertData(std::unique_ptr<TKVEditorData> AData, const std::u16string& SourceName,
                               bool Rectangular) {
  if (!Data || GetReadOnly() || !AData) return;
  TTextCommandFrame frame(*this, nullptr);
  frame.BeginItem<TKVEditorUndoInsertData>(false);
  // The name can be set only once BeginItem has made the pending item, and it is stored before the
  // update opens.
  if (auto* item = dynamic_cast<TKVEditorUndoInsertData*>(PendingEdit.get())) item->SetSourceName(SourceName);
  frame.OpenUpdate();
  InsertDataAtCaret(std::move(AData), Rectangular);
}

// Follows the same path as InsertData but stores a file name in its undo item, and the content
// goes in as a plain stream, never as a rectangle.
void TKVEditorText::InsertFile(std::unique_ptr<TKVEditorData> AData, const std::u16string& FileName) {
  if (!Data || GetReadOnly() || !AData) return;
  TTextCommandFrame frame(*this, nullptr);
  frame.BeginItem<TKVEditorUndoInsertFile>(false);
  if (auto* item = dynamic_cast<TKVEditorUndoInsertFile*>(PendingEdit.get())) item->SetFileName(FileName);
  frame.OpenUpdate();
  InsertDataAtCaret(std::move(AData), false);
}

}  // namespace vtq
