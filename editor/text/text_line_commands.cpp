// Duplicating, exchanging and prefixing lines and blocks of text.
#include "editor/text/text_line_commands.h"

#include <algorithm>

#include "editor/text/edit_text.h"
#include "editor/text/text_command_frame.h"

namespace vtq {

void TKVEditorText::ApplyCopiedFolding(const TTextFoldingParas& Paras, int32_t Offset) {
  if (Paras.empty()) return;
  ApplyFoldingParas(Paras, Offset);
  if (auto* e = RecordingEdit()) e->SetParasAfter(Paras);
}

void TKVEditorText::DuplicateLine() {
  if (!Data || GetReadOnly()) return;
  const TAlternateView av = ActiveView;
  const int32_t caretOffset = Carets[av]->Offset;
  int32_t s, e;
  {
    const int32_t p = FindParagraph(caretOffset);
    TParagraphPause pause(*this, TParagraphPause::pkParagraph, p + 1);
    s = LineBreaks[p].offset;
    e = p + 1 < LineBreakCount ? LineBreaks[p + 1].offset : TextSize();
  }
  if (s == e) return;
  TTextCommandFrame frame(*this, u"DuplicateLine");
  frame.BeginItem<TKVEditorUndoDuplicateLine>(false);
  frame.OpenUpdate();
  const bool persistent = Options.Contains(editPersistentSelection);
  if (!persistent) ClearSelection();
  int32_t c = e;
  PosKVEdit last = Data->PosAt(e);
  if (e == TextSize() && !IsLineBreakChar(Data->PrevChar(last))) {
    const TKVEditorLineBreakStyle style = LineBreakStyle == lbImplicit ? lbCRLF : LineBreakStyle;
    Data->InsertString(e, std::u16string(LineBreakString(style)));
    c = e + Data->LineBreakLengths[style];
  }
  Data->InsertDataOwned(c, Data->CopyRange(s, e));
  TTextCaretPos caret = *Carets[av];
  PlaceCaret(caret, c + (caretOffset - s), av, true, false);
  SetCaretInView(caret, av);
  if (!persistent) SelectInView(caret, caret, false, av);
}

void TKVEditorText::DuplicateSelection(const TCaretPos* Target) {
  if (!Data || GetReadOnly()) return;
  const TAlternateView av = ActiveView;
  const auto other = static_cast<TAlternateView>(av ^ 1);
  TAlternateView source = av;
  if (Selections[av]->IsEmpty()) {
    if (!Selections[other] || Selections[other]->IsEmpty()) {
      DuplicateLine();
      return;
    }
    source = other;
  }
  TTextCommandFrame frame(*this, u"DuplicateSelection");
  frame.BeginItem<TKVEditorUndoDuplicateSelection>(true);
  frame.OpenUpdate();
  const TTextSelectionRange& sel = *Selections[source];
  const auto* target = dynamic_cast<const TTextCaretPos*>(Target);
  if (sel.Rectangular) {
    const std::u16string text = GetSelectedTextInView(source);
    const int32_t width = sel.RectWidth();
    if (target) SetCaretInView(*target, av);
    TTextCaretPos start = *Carets[av];
    ClearSelection();
    InsertRectangularString(text, width, av);
    if (WordWrap != 0) RelocatePosition(start, av);
    SelectInView(start, *Carets[av], true, av);
    return;
  }
  int32_t lo, hi;
  sel.GetOffsets(lo, hi);
  const bool wholeLines = sel.CoversWholeLines();
  std::unique_ptr<TKVEditorData> copy = Data->CopyRange(lo, hi);
  const TTextFoldingParas paras = CopyFoldingParas(lo, hi);
  if (target) SetCaretInView(*target, av);
  if (wholeLines && Options.Contains(editPasteWholeLines)) MoveCaretToLineStart();
  TTextCaretPos start = *Carets[av];
  ClearSelection();
  Data->InsertDataOwned(Carets[av]->Offset, std::move(copy));
  if (WordWrap != 0 || TextLayout == tlUniscribeLTR || TextLayout == tlUniscribeRTL) RelocatePosition(start, av);
  SelectInView(start, *Carets[av], false, av);
  ApplyCopiedFolding(paras, start.Offset);
}

void TKVEditorText::MoveSelection(const TCaretPos* Target) {
  if (!Data || GetReadOnly()) return;
  const TAlternateView av = ActiveView;
  const auto other = static_cast<TAlternateView>(av ^ 1);
  TAlternateView source = av;
  if (Selections[av]->IsEmpty()) {
    if (!Selections[other] || Selections[other]->IsEmpty()) return;
    source = other;
  }
  const TTextSelectionRange& sel = *Selections[source];
  const auto* target = dynamic_cast<const TTextCaretPos*>(Target);
  TTextCaretPos aim = target ? *target : *Carets[av];
  if (aim.Line < 0) PlaceCaret(aim, source);
  if (sel.Contains(aim)) return;
  TTextCommandFrame frame(*this, u"MoveSelection");
  frame.BeginItem<TKVEditorUndoMoveSelection>(true);
  frame.OpenUpdate();
  // While the source goes, the target is one of the positions the edits move
  // (the drop position, which a drag may be using: it comes back afterwards).
  struct TTracked {
    TKVEditorText& E;
    std::unique_ptr<TTextCaretPos> Saved;
    ~TTracked() { E.DropPosition = std::move(Saved); }
  } tracked{*this, std::move(DropPosition)};
  if (target) DropPosition = std::make_unique<TTextCaretPos>(*target);
  // The target after the deletion, as the active caret.
  auto caretToTarget = [&] {
    if (!DropPosition) return;
    const TTextCaretPos moved = *DropPosition;
    DropPosition.reset();
    SetCaretInView(moved, av);
  };
  if (sel.Rectangular) {
    const std::u16string text = GetSelectedTextInView(source);
    const int32_t width = sel.RectWidth();
    DeleteSelectionInView(source, false);
    caretToTarget();
    TTextCaretPos start = *Carets[av];
    InsertRectangularString(text, width, av);
    if (WordWrap != 0) RelocatePosition(start, av);
    SelectInView(start, *Carets[av], true, av);
    return;
  }
  const bool wholeLines = Options.Contains(editPasteWholeLines) && sel.CoversWholeLines();
  int32_t lo, hi;
  sel.GetOffsets(lo, hi);
  const TTextFoldingParas paras = CopyFoldingParas(lo, hi);
  // Taken before the deletion, so the text is never lost on the way.
  std::unique_ptr<TKVEditorData> moved = Data->CopyRange(lo, hi);
  DeleteSelectionInView(source, false);
  caretToTarget();
  if (wholeLines) MoveCaretToLineStart();
  // A target in virtual space gets spaces up to its column first.
  const int32_t at = Carets[av]->Offset, spaces = Carets[av]->VirtualSpaces;
  SetCaretOffsetInView(av, at);
  const int32_t before = Data->Size;
  if (spaces > 0) Data->InsertString(at, std::u16string(static_cast<size_t>(spaces), u' '));
  const int32_t textStart = at + Data->Size - before, textEnd = textStart + moved->Size;
  Data->InsertDataOwned(textStart, std::move(moved));
  SetCaretOffsetInView(av, textEnd);
  SelectOffsetsInView(textStart, textEnd, false, av);
  ApplyCopiedFolding(paras, textStart);
}

void TKVEditorText::SwapSelections() {
  if (!Data || GetReadOnly() || !Selections[avAlternate]) return;
  TTextSelectionRange& main = *Selections[avMain];
  TTextSelectionRange& alt = *Selections[avAlternate];
  int32_t sA, eA, sB, eB;
  if (!main.IsEmpty() && !alt.IsEmpty()) {
    if (main.ContainsRange(alt)) return;
    if (main.Rectangular || alt.Rectangular) {
      TTextCommandFrame frame(*this, u"SwapSelections");
      frame.BeginItem<TKVEditorUndoSwapSelections>(true);
      frame.OpenUpdate();
      const std::u16string t0 = GetSelectedTextInView(avMain), t1 = GetSelectedTextInView(avAlternate);
      const int32_t w0 = main.RectWidth(), w1 = alt.RectWidth();
      SetCaretInView(*main.From, avMain);
      SetCaretInView(*alt.From, avAlternate);
      DeleteSelectionInView(avMain, false);
      DeleteSelectionInView(avAlternate, false);
      TTextCaretPos start1 = *Carets[avAlternate];
      InsertRectangularString(t0, w0, avAlternate);
      SelectInView(start1, *Carets[avAlternate], true, avAlternate);
      TTextCaretPos start0 = *Carets[avMain];
      InsertRectangularString(t1, w1, avMain);
      SelectInView(start0, *Carets[avMain], true, avMain);
      return;
    }
    main.GetOffsets(sA, eA);
    alt.GetOffsets(sB, eB);
    // Overlapping ranges cannot be exchanged as two separate texts.
    if (sA < eB && sB < eA) return;
  } else {
    const int32_t oA = Carets[avMain]->Offset, oB = Carets[avAlternate]->Offset;
    const int32_t pA = FindParagraph(oA), pB = FindParagraph(oB);
    if (pA == pB) return;
    TParagraphPause pause(*this, TParagraphPause::pkParagraph, std::max(pA, pB) + 1);
    auto bounds = [this](int32_t P, int32_t& S, int32_t& E) {
      S = LineBreaks[P].offset;
      E = P + 1 < LineBreakCount ? LineBreaks[P + 1].offset : TextSize();
    };
    bounds(pA, sA, eA);
    bounds(pB, sB, eB);
    if (sA == eA || sB == eB) return;
  }
  TTextCommandFrame frame(*this, u"SwapSelections");
  frame.BeginItem<TKVEditorUndoSwapSelections>(true);
  frame.OpenUpdate();
  const int32_t lA = eA - sA, lB = eB - sB;
  const bool aFirst = sA < sB;
  const int32_t sE = aFirst ? sA : sB, eE = aFirst ? eA : eB;  // the earlier range
  const int32_t sL = aFirst ? sB : sA, eL = aFirst ? eB : eA;  // the later range
  std::unique_ptr<TKVEditorData> later = Data->CopyRange(sL, eL);
  std::unique_ptr<TKVEditorData> earlier = Data->CopyRange(sE, eE);
  const TTextFoldingParas laterParas = CopyFoldingParas(sL, eL), earlierParas = CopyFoldingParas(sE, eE);
  Data->Delete(sL, eL);
  Data->Delete(sE, eE);
  Data->InsertDataOwned(sL - (eE - sE), std::move(earlier));
  ApplyCopiedFolding(earlierParas, sL - (eE - sE));
  Data->InsertDataOwned(sE, std::move(later));
  ApplyCopiedFolding(laterParas, sE);
  if (aFirst) {
    SelectOffsetsInView(sA, sA + lB, false, avMain);
    SelectOffsetsInView(eB - lA, eB, false, avAlternate);
  } else {
    SelectOffsetsInView(eA - lB, eA, false, avMain);
    SelectOffsetsInView(sB, sB + lA, false, avAlternate);
  }
}

void TKVEditorText::PrefixSelection(const std::u16string& Prefix) {
  if (!Data || GetReadOnly() || !HasSelection() || Prefix.empty()) return;
  const TAlternateView av = ActiveView;
  TTextCommandFrame frame(*this, nullptr);
  const bool own = CanRecordUndo() && !PendingEdit;
  frame.BeginSyncItem<TKVEditorUndoPrefixSelection>(true, false);
  if (own) {
    if (auto* item = dynamic_cast<TKVEditorUndoPrefixSelection*>(PendingEdit.get())) item->SetPrefix(Prefix);
  }
  frame.OpenUpdate();
  TInsertInsideSelection inside(*this);
  const TTextSelectionRange& sel = *Selections[av];
  if (sel.Rectangular) {
    int32_t c1, c2, l1, l2;
    sel.GetColumnsAndLines(c1, c2, l1, l2);
    TParagraphPause pause(*this, TParagraphPause::pkParagraph, l2 + 1);
    BeginSyncData();
    try {
      for (int32_t line = l2; line >= l1; --line) {
        int32_t at, to, leading, trailing;
        ColumnsToOffsets(line, c1, c1, av, at, to, leading, trailing);
        Data->InsertString(at, std::u16string(static_cast<size_t>(leading), u' ') + Prefix);
      }
    } catch (...) {
      EndSyncData(false, false);
      throw;
    }
    EndSyncData(false, false);
    return;
  }
  int32_t first, after;
  SelectFullParasRange(first, after);
  BeginSyncData();
  try {
    for (int32_t p = after - 1; p >= first; --p) Data->InsertString(LineBreaks[p].offset, Prefix);
  } catch (...) {
    EndSyncData(false, false);
    throw;
  }
  EndSyncData(false, false);
}

}  // namespace vtq
