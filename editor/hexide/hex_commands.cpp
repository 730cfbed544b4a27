// The command set of the hex editor: caret movement and selection, deleting
// and inserting, block commands, case conversion, clipboard and drag and drop,
// hex text, and the search and replace support.
#include "buffer/binary_store.h"
#include "buffer/block_store.h"
#include "editor/core/editor_clipboard.h"
#include "editor/hexide/edit_hex.h"
#include "editor/hexide/messages.h"
#include "text/case_conversion.h"
#include "text/encodings.h"

namespace vtq {

namespace {

bool IsHexDigit(char16_t C) { return (C >= u'0' && C <= u'9') || (C >= u'A' && C <= u'F') || (C >= u'a' && C <= u'f'); }

// Expects a character that IsHexDigit accepts; nothing is checked here. The tests rely on the code
// order digits, capitals, small letters: u'7' gives 7, u'C' gives 2 + 10 = 12, u'f' gives 5 + 10 =
// 15.
uint8_t HexValue(char16_t C) {
  if (C <= u'9') return static_cast<uint8_t>(C - u'0');
  if (C <= u'F') return static_cast<uint8_t>(C - u'A' + 10);
  return static_cast<uint8_t>(C - u'a' + 10);
}

std::string AsByteString(const TBytes& B) { return std::string(B.begin(), B.end()); }
TBytes AsBytes(const std::string& S) { return TBytes(S.begin(), S.end()); }

// S in the system ANSI code page.
std::string SystemAnsiBytes(const std::u16string& S) {
  // The conversion goes through a temporary data object, whose Size counts the encoded bytes and
  // so can differ from the length of S.
  auto converted = TKVEditorDataBuffered::CreateFromString(S, SystemAnsiEncoding());
  return AsByteString(converted->GetBytes(0, converted->Size));
}

std::unique_ptr<TMacroParams> VerticalMoveParams(bool WholePage, bool WholeUnit, bool ExpandSel, bool ScrollAlong,
                                                 bool Rectangular) {
  return TMacroParamBuilder()
      .Bool(u"WholePage", WholePage)
      .Bool(u"WholeUnit", WholeUnit)
      .Bool(u"ExpandSel", ExpandSel)
      .Bool(u"ScrollAlong", ScrollAlong)
      .Bool(u"Rectangular", Rectangular)
      .Take();
}

std::unique_ptr<TMacroParams> RowEndParams(bool WholeText, bool WholePage, bool ExpandSel, bool Rectangular) {
  return TMacroParamBuilder()
      .Bool(u"WholeText", WholeText)
      .Bool(u"WholePage", WholePage)
      .Bool(u"ExpandSel", ExpandSel)
      .Bool(u"Rectangular", Rectangular)
      .Take();
}

std::unique_ptr<TMacroParams> SideMoveParams(bool WholeUnit, bool ExpandSel, bool Rectangular) {
  return TMacroParamBuilder().Bool(u"WholeUnit", WholeUnit).Bool(u"ExpandSel", ExpandSel).Bool(u"Rectangular", Rectangular).Take();
}

// An undo edit of class TItem opened when undo may be recorded and none is
// pending, closed when the scope ends.
template <class TItem>
using TEdit = TUndoStep<TItem>;

}  // namespace

// Overwrites the whole cursor, so nothing from an earlier position survives, then lets the data
// complete it for Offset. Without data just the offset is set.
void TKVEditorHex::PlaceCursor(PosKVEdit& Cursor, int32_t Offset) {
  Cursor = PosKVEdit{};
  Cursor.Offset = Offset;
  if (Data) Data->LocatePos(Cursor);
}

// --- Caret movement and selection ---

int32_t TKVEditorHex::MoveAnchor(bool ExpandSel) {
  // A plain move gets a dummy 0: AfterMoveSelect reads the anchor only when ExpandSel is set.
  if (!ExpandSel) return 0;
  const THexSelectionRange& s = ActiveSelection();
  // A caret on the moving end of the selection keeps the other end fixed; elsewhere a new
  // selection starts at the caret. With a selection from 10 to 20, caret 20 gives anchor 10, while
  // caret 15 gives 15. Has to be called before the caret moves.
  return !s.IsEmpty() && ActiveCaret().Offset == s.To ? s.From : ActiveCaret().Offset;
}

// Second half of a move: the caret already stands on its new offset and Anchor was taken by
// MoveAnchor before that. CaretLeft and CaretRight pass ClearWhenPlain as false because they
// handle the plain case themselves.
void TKVEditorHex::AfterMoveSelect(bool ExpandSel, int32_t Anchor, bool Rectangular, bool ClearWhenPlain) {
  if (ExpandSel) {
    SelectOffsetsInView(Anchor, ActiveCaret().Offset, Rectangular, ActiveView);
  } else if (ClearWhenPlain && !(Options.Contains(editPersistentSelection) && HasSelection())) {
    // Under editPersistentSelection a non-empty selection stays. An empty one still comes here, so
    // that its position follows the caret.
    ClearSelection();
  }
}

void TKVEditorHex::CaretDown(bool WholePage, bool WholeUnit, bool ExpandSel, bool ScrollAlong, bool Rectangular) {
  TMacroStep step(*this, u"CaretDown", VerticalMoveParams(WholePage, WholeUnit, ExpandSel, ScrollAlong, Rectangular),
                  true);
  const TAlternateView av = ActiveView;
  const int32_t n = BytesPerRow[av], c = ActiveCaret().Offset, size = DataSize();
  // The data size is itself a caret position, so the last row is the one holding offset size. With
  // 16 bytes per row and size 40 that is row 2, and a caret at 35 cannot go further down.
  if (c / n == size / n) return;
  TUpdateBracket bracket(*this);
  const int32_t anchor = MoveAnchor(ExpandSel);
  int32_t target;
  if (!WholePage) {
    target = c + n;
    // Scrolling by one row along with the caret keeps it at the same height in the window.
    if (ScrollAlong) SetTopLine(av, TopLine[av] + 1);
  } else if (!ScrollAlong && c / n < TopLine[av] + RowsPerPage[av] - 1) {
    target = (TopLine[av] + RowsPerPage[av] - 1) * n + c % n;
  } else {
    // The caret is already on the last visible row or below it, or has to scroll along: the view
    // scrolls and the caret goes down by a full page of rows.
    Scroll(8, av, true, false, 0);
    target = c + RowsPerPage[av] * n;
  }
  // A move past the end goes to the last row in the same column. With size 40, 16 bytes per row
  // and a caret at 18, a page of 20 rows gives 338, which becomes 40 - 8 + 2 = 34.
  if (target > size) target = size - size % n + c % n;
  SetCaretOffset(target);
  AfterMoveSelect(ExpandSel, anchor, Rectangular, true);
}

void TKVEditorHex::CaretUp(bool WholePage, bool WholeUnit, bool ExpandSel, bool ScrollAlong, bool Rectangular) {
  TMacroStep step(*this, u"CaretUp", VerticalMoveParams(WholePage, WholeUnit, ExpandSel, ScrollAlong, Rectangular),
                  true);
  const TAlternateView av = ActiveView;
  const int32_t n = BytesPerRow[av], c = ActiveCaret().Offset;
  // In the first row there is nothing above, so neither the caret nor the selection changes.
  if (c < n) return;
  TUpdateBracket bracket(*this);
  const int32_t anchor = MoveAnchor(ExpandSel);
  int32_t target;
  if (!WholePage) {
    target = c - n;
    if (ScrollAlong) SetTopLine(av, TopLine[av] - 1);
  } else if (!ScrollAlong && c / n > TopLine[av]) {
    // Mirror of CaretDown: the first page move stops at the top visible row, and one made from
    // there scrolls.
    target = TopLine[av] * n + c % n;
  } else {
    Scroll(4, av, true, false, 0);
    target = c - RowsPerPage[av] * n;
  }
  // A page move past the start ends in the first row, column kept: from 37 with 16 bytes per row
  // and 20 rows, 37 - 320 = -283 becomes 5. A target of exactly 0 has column 0, so it is
  // unchanged.
  if (target <= 0) target = c % n;
  SetCaretOffset(target);
  AfterMoveSelect(ExpandSel, anchor, Rectangular, true);
}

void TKVEditorHex::CaretHome(bool WholeText, bool WholePage, bool ExpandSel, bool Rectangular) {
  TMacroStep step(*this, u"CaretHome", RowEndParams(WholeText, WholePage, ExpandSel, Rectangular), true);
  TUpdateBracket bracket(*this);
  const TAlternateView av = ActiveView;
  const int32_t n = BytesPerRow[av], c = ActiveCaret().Offset;
  const int32_t anchor = MoveAnchor(ExpandSel);
  // Three targets: the start of the data, the top visible row in the caret's column (cut to the
  // size, as the data may end before that column), or the start of the caret's row, such as 32 for
  // a caret at 37 with 16 bytes per row. There is no early return, so a plain move clears the
  // selection even when the caret already stands there.
  const int32_t target = WholeText ? 0 : WholePage ? std::min(DataSize(), TopLine[av] * n + c % n) : c - c % n;
  MoveCaret(target, ActiveCaret().InHex, false, av);
  AfterMoveSelect(ExpandSel, anchor, Rectangular, true);
}

void TKVEditorHex::CaretEnd(bool WholeText, bool WholePage, bool ExpandSel, bool Rectangular) {
  TMacroStep step(*this, u"CaretEnd", RowEndParams(WholeText, WholePage, ExpandSel, Rectangular), true);
  TUpdateBracket bracket(*this);
  const TAlternateView av = ActiveView;
  const int32_t n = BytesPerRow[av], c = ActiveCaret().Offset, size = DataSize();
  const int32_t anchor = MoveAnchor(ExpandSel);
  // The end of a row is its last byte, not the offset behind it: a caret at 37 with 16 bytes per
  // row goes to 47. If the data ends earlier, at size 40 say, the caret goes to 40, behind the
  // last byte.
  const int32_t target = WholeText   ? size
                         : WholePage ? std::min(size, (TopLine[av] + RowsPerPage[av] - 1) * n + c % n)
                                     : std::min(size, (c / n + 1) * n - 1);
  MoveCaret(target, ActiveCaret().InHex, false, av);
  AfterMoveSelect(ExpandSel, anchor, Rectangular, true);
}

void TKVEditorHex::CaretLeft(bool WholeUnit, bool ExpandSel, bool Rectangular) {
  TMacroStep step(*this, u"CaretLeft", SideMoveParams(WholeUnit, ExpandSel, Rectangular), true);
  TUpdateBracket bracket(*this);
  const THexCaretPos& caret = ActiveCaret();
  // On the hex side a plain step goes by digit: from the second digit to the first of the same
  // byte, leaving offset and selection alone. Whole-unit and selecting moves go by byte.
  if (!WholeUnit && !ExpandSel && caret.InHex && caret.SecondDigit) {
    SetCaretSecondDigit(false);
    return;
  }
  const int32_t anchor = MoveAnchor(ExpandSel);
  const bool persistent = Options.Contains(editPersistentSelection);
  if (!ExpandSel && !persistent) ClearSelection();
  // caret refers to the live caret, so the target and the side are worked out before MoveCaret
  // changes it.
  const int32_t target = std::max(0, caret.Offset - 1);
  const bool inHex = caret.InHex;
  // The third argument is true just for a plain digit step on the hex side, which goes from the
  // first digit of one byte to the second digit of the byte before.
  MoveCaret(target, inHex, !ExpandSel && inHex && !WholeUnit, ActiveView);
  AfterMoveSelect(ExpandSel, anchor, Rectangular, false);
}

void TKVEditorHex::CaretRight(bool WholeUnit, bool ExpandSel, bool Rectangular) {
  TMacroStep step(*this, u"CaretRight", SideMoveParams(WholeUnit, ExpandSel, Rectangular), true);
  TUpdateBracket bracket(*this);
  const THexCaretPos& caret = ActiveCaret();
  // The first of the two digit steps through a byte; the next call finds SecondDigit set and goes
  // on to the following byte.
  if (!WholeUnit && !ExpandSel && caret.InHex && !caret.SecondDigit) {
    SetCaretSecondDigit(true);
    return;
  }
  const int32_t anchor = MoveAnchor(ExpandSel);
  // The caret may go one place behind the last byte, to offset DataSize(), where bytes can be
  // appended.
  MoveCaret(std::min(DataSize(), caret.Offset + 1), caret.InHex, false, ActiveView);
  // Done after the move, so that the selection collapses onto the new offset. AfterMoveSelect gets
  // false because the plain case is dealt with on the next line.
  if (ExpandSel) AfterMoveSelect(true, anchor, Rectangular, false);
  else if (!Options.Contains(editPersistentSelection)) ClearSelection();
}

// Inserts nothing: in the hex editor this moves the caret to the start of the next row, from 37 to
// 48 with 16 bytes per row, or to the end of the data if that comes first.
void TKVEditorHex::NewLine() {
  TMacroStep step(*this, u"NewLine");
  TUpdateBracket bracket(*this);
  const int32_t n = BytesPerRow[ActiveView], c = ActiveCaret().Offset;
  MoveCaret(std::min(DataSize(), (c / n + 1) * n), ActiveCaret().InHex, false, ActiveView);
  ScrollCaretIntoView(ActiveView);
}

// Switches the caret between the hex and the text side of the row; the argument is ignored and no
// data changes.
void TKVEditorHex::Tab(bool) {
  TMacroStep step(*this, u"Tab");
  SetCaretSide(!ActiveCaret().InHex);
}

// Collapses the selection of the active view onto the caret. It does not look at
// editPersistentSelection; callers that honour the option test it first.
void TKVEditorHex::ClearSelection() {
  TMacroStep step(*this, u"ClearSelection");
  SelectOffsetsInView(ActiveCaret().Offset, ActiveCaret().Offset, false, ActiveView);
}

void TKVEditorHex::SelectAll() {
  TMacroStep step(*this, u"SelectAll");
  SelectOffsetsInView(0, DataSize(), false, ActiveView);
}

void TKVEditorHex::SelectFullParas() {
  TMacroStep step(*this, u"SelectFullParas");
  const THexSelectionRange& s = ActiveSelection();
  const int32_t n = BytesPerRow[ActiveView];
  // A row of the active view counts as a paragraph. With 16 bytes per row, 18 to 33 grows to 16 to
  // 48, the upper end cut to the size. An empty selection inside a row, at 18, becomes 16 to 32,
  // while one exactly on a row start, at 16, stays empty because both ends round to 16.
  // CutToClipboard and ConvertCase use this to take the current row.
  const int32_t lower = s.Lower() - s.Lower() % n;
  const int32_t upper = std::min(DataSize(), (s.Upper() + n - 1) / n * n);
  // A selection made backwards stays backwards, so its moving end remains the lower one.
  if (s.From <= s.To) SelectOffsetsInView(lower, upper, false, ActiveView);
  else SelectOffsetsInView(upper, lower, false, ActiveView);
}

// Bytes have no larger unit to round to, so just the caret goes back to the first digit of its
// byte. The argument is ignored.
void TKVEditorHex::SelectFullUnits(int32_t) {
  TMacroStep step(*this, u"SelectFullUnits");
  SetCaretSecondDigit(false);
}

void TKVEditorHex::ExpandSelection(bool FixedStart, bool Rectangular) {
  TMacroStep step(*this, u"ExpandSelection",
                  TMacroParamBuilder().Bool(u"FixedStart", FixedStart).Bool(u"Rectangular", Rectangular).Take(), true);
  ActiveCaret().SecondDigit = false;
  const THexSelectionRange& s = ActiveSelection();
  const int32_t c = ActiveCaret().Offset;
  // Without FixedStart the end that the caret has not crossed stays. For a selection from 10 to
  // 20, a caret at 25 keeps 10 and gives 10 to 25; a caret at 5 keeps 20 and gives 20 to 5. The
  // comparison is reversed for a selection made backwards.
  int32_t anchor;
  if (FixedStart) anchor = s.From;
  else anchor = (s.From <= s.To ? c > s.From : c < s.From) ? s.From : s.To;
  SelectOffsetsInView(anchor, c, Rectangular, ActiveView);
}

// --- Deleting and inserting ---

void TKVEditorHex::Backspace() {
  if (GetReadOnly() || !Data) return;
  TMacroStep step(*this, u"Backspace");
  const int32_t c = ActiveCaret().Offset;
  // Tested before the edit is opened, so that a key press with nothing to delete leaves no undo
  // edit.
  if (c <= 0) return;
  TEdit<TKVEditorUndoBackspace> edit(*this);
  TUpdateBracket bracket(*this);
  Data->Delete(c - 1, c);
}

void TKVEditorHex::DeleteChar() {
  if (GetReadOnly() || !Data) return;
  TMacroStep step(*this, u"DeleteChar");
  const int32_t c = ActiveCaret().Offset;
  if (c >= DataSize()) return;
  TEdit<TKVEditorUndoDelete> edit(*this);
  TUpdateBracket bracket(*this);
  Data->Delete(c, c + 1);
}

void TKVEditorHex::DeleteSelection() {
  if (!HasSelection() || GetReadOnly() || !Data) return;
  // Copied now, because ClearSelection below collapses the selection these come from.
  const int32_t lower = ActiveSelection().Lower(), upper = ActiveSelection().Upper();
  // Within another command's edit, such as a case conversion or a paste, one is already pending;
  // this opens none and the deletion becomes part of that edit.
  TEdit<TKVEditorUndoDeleteSelection> edit(*this);
  TMacroStep step(*this, u"DeleteSelection", nullptr, true);
  TUpdateBracket bracket(*this);
  // Cleared whatever editPersistentSelection says, since the selected bytes are about to go.
  ClearSelection();
  Data->Delete(lower, upper);
}

void TKVEditorHex::DeleteLine() {
  if (GetReadOnly() || !Data) return;
  TMacroStep step(*this, u"DeleteLine", nullptr, true);
  int32_t from, to;
  GetRowRangeAtInView(ActiveCaret().Offset, from, to, ActiveView);
  // The caret can stand in an empty row behind the last byte; there is no row to delete then.
  if (from >= DataSize()) return;
  TEdit<TKVEditorUndoDeleteLine> edit(*this);
  TUpdateBracket bracket(*this);
  if (!Options.Contains(editPersistentSelection)) ClearSelection();
  Data->Delete(from, to);
}

void TKVEditorHex::DuplicateLine() {
  if (GetReadOnly() || !Data) return;
  const int32_t c = ActiveCaret().Offset;
  int32_t from, to;
  GetRowRangeAt(c, from, to);
  if (from >= DataSize()) return;
  TEdit<TKVEditorUndoDuplicateLine> edit(*this);
  TMacroStep step(*this, u"DuplicateLine", nullptr, true);
  TUpdateBracket bracket(*this);
  // The copy of the row goes in right behind it, and the caret moves by the row's length to the
  // same column of the copy: with row 32 to 48 and the caret at 37, the caret ends at 37 + 48 - 32
  // = 53.
  auto copy = Data->CopyRange(from, to);
  Data->InsertData(to, *copy);
  SetCaretOffset(c + to - from);
  if (!Options.Contains(editPersistentSelection))
    SelectOffsetsInView(ActiveCaret().Offset, ActiveCaret().Offset, false, ActiveView);
}

THexSelectionRange* TKVEditorHex::ChooseBlock() {
  // The active view's selection comes first, then that of the other view, so a block selected in
  // one view can be copied or moved to the caret of the other. The alternate selection may not
  // exist. Null means that no view has a selected block.
  THexSelectionRange* block = Selections[ActiveView].get();
  if (block->IsEmpty()) {
    if (ActiveView == avAlternate) block = Selections[avMain].get();
    else if (Selections[avAlternate]) block = Selections[avAlternate].get();
  }
  return block && !block->IsEmpty() ? block : nullptr;
}

void TKVEditorHex::DuplicateSelection(const TCaretPos* Target) {
  if (GetReadOnly() || !Data) return;
  THexSelectionRange* block = ChooseBlock();
  if (!block) return;
  TEdit<TKVEditorUndoDuplicateSelection> edit(*this);
  TMacroStep step(*this, u"DuplicateSelection", nullptr, true);
  TUpdateBracket bracket(*this);
  // Taken before the caret moves and the selection is cleared, both of which can change the block.
  auto copy = Data->CopyRange(block->Lower(), block->Upper());
  // A null target, or one that is no linear position, fails the cast and leaves the caret where it
  // is as the target.
  if (auto* t = dynamic_cast<const TLinearCaretPos*>(Target)) SetCaretOffset(t->Offset);
  const int32_t target = ActiveCaret().Offset;
  ClearSelection();
  Data->InsertData(target, *copy);
  // Relies on the insertion having moved the caret behind the new bytes, so that target to caret
  // is exactly the copy. The other inserting commands select their result in the same way.
  SelectOffsetsInView(target, ActiveCaret().Offset, false, ActiveView);
}

void TKVEditorHex::MoveSelection(const TCaretPos* Target) {
  if (GetReadOnly() || !Data) return;
  THexSelectionRange* block = ChooseBlock();
  if (!block) return;
  const int32_t lower = block->Lower(), upper = block->Upper();
  auto* t = dynamic_cast<const TLinearCaretPos*>(Target);
  int32_t target = t ? t->Offset : ActiveCaret().Offset;
  // A target inside the block or on one of its edges would put the bytes back where they were.
  if (lower <= target && target <= upper) return;
  TEdit<TKVEditorUndoMoveSelection> edit(*this);
  TMacroStep step(*this, u"MoveSelection", nullptr, true);
  TUpdateBracket bracket(*this);
  // Deleting the block moves what follows it down by its length: with block 10 to 20, a target of
  // 30 becomes 20.
  if (target > upper) target -= upper - lower;
  // With this flag set, Delete leaves the removed bytes in KeptDataOwned, from where they are
  // inserted again without a separate copy. It is reset at once, so that later deletions do not
  // keep their data.
  KeepDeletedData = true;
  Data->Delete(lower, upper);
  KeepDeletedData = false;
  std::unique_ptr<TKVEditorData> kept = std::move(KeptDataOwned);
  // The block now belongs to kept, so the raw pointer to it is dropped as well.
  KeptData = nullptr;
  SetCaretOffset(target);
  if (kept) Data->InsertData(target, *kept);
  SelectOffsetsInView(target, ActiveCaret().Offset, false, ActiveView);
}

void TKVEditorHex::SwapSelections() {
  if (GetReadOnly() || !Data || !Views[avAlternate] || !Selections[avAlternate]) return;
  const THexSelectionRange& m = *Selections[avMain];
  const THexSelectionRange& a = *Selections[avAlternate];
  if (m.IsEmpty() || a.IsEmpty()) return;
  const int32_t b = m.Lower(), c = m.Upper(), e = a.Lower(), f = a.Upper();
  // The comparisons are strict, so blocks that merely touch can be swapped.
  if (b < f && e < c) return;  // overlapping blocks
  TEdit<TKVEditorUndoSwapSelections> edit(*this);
  TMacroStep step(*this, u"SwapSelections", nullptr, true);
  TUpdateBracket bracket(*this);
  const bool mainLater = b >= e;
  // Ends keeping and hands over the block just deleted. It has to run after each deletion, before
  // the next one uses the same members.
  auto takeKept = [this] {
    KeepDeletedData = false;
    KeptData = nullptr;
    return std::move(KeptDataOwned);
  };
  // The later block is deleted first, so that the offsets of the earlier one still hold for the
  // second deletion.
  KeepDeletedData = true;
  if (mainLater) Data->Delete(b, c);
  else Data->Delete(e, f);
  std::unique_ptr<TKVEditorData> later = takeKept();
  KeepDeletedData = true;
  if (mainLater) Data->Delete(e, f);
  else Data->Delete(b, c);
  std::unique_ptr<TKVEditorData> earlier = takeKept();
  // Example with main 10 to 14 and alternate 20 to 30: after both deletions the bytes between the
  // blocks lie at 10 to 16. The earlier block goes in at 20 + 10 - 14 = 16, behind them. The later
  // one then goes in at 10 and pushes the rest up by its 10 bytes, so the earlier block ends at 26
  // to 30.
  if (earlier) Data->InsertData(mainLater ? b + e - f : e + b - c, *earlier);
  if (later) Data->InsertData(mainLater ? e : b, *later);
  // The views keep their places and select what has arrived there: in the example the main view
  // selects 10 to 20 and the alternate view 26 to 30.
  if (mainLater) {
    SelectOffsetsInView(c + e - f, c, false, avMain);
    SelectOffsetsInView(e, e + c - b, false, avAlternate);
  } else {
    SelectOffsetsInView(b, b + f - e, false, avMain);
    SelectOffsetsInView(f + b - c, f, false, avAlternate);
  }
}

void TKVEditorHex::InsertString(const std::u16string& S) {
  if (S.empty() || GetReadOnly() || !Data) return;
  TMacroStep step(*this, u"InsertString", TMacroParamBuilder().Text(u"S", S).Take(), true);
  TUpdateBracket bracket(*this);
  // Typed text replaces the selection unless selections are persistent. This comes before the
  // typing edit opens, so outside an enclosing edit the deletion is an undo edit of its own.
  if (!Options.Contains(editPersistentSelection)) DeleteSelection();
  TEdit<TKVEditorUndoTyping> edit(*this);
  Data->InsertAnsiString(ActiveCaret().Offset, SystemAnsiBytes(S), SystemAnsiEncoding());
}

void TKVEditorHex::InsertPageBreak() {
  if (GetReadOnly() || !Data) return;
  TMacroStep step(*this, u"InsertPageBreak", nullptr, true);
  InsertString(u"\f");
}

void TKVEditorHex::InsertData(std::unique_ptr<TKVEditorData> AData, const std::u16string& SourceName) {
  if (GetReadOnly() || !Data || !AData) return;
  TEdit<TKVEditorUndoInsertData> edit(*this);
  // The cast fails when undo is not being recorded or when an enclosing command has opened an edit
  // of another class; the name is then not stored.
  if (auto* item = dynamic_cast<TKVEditorUndoInsertData*>(PendingEdit.get())) item->SetSourceName(SourceName);
  TUpdateBracket bracket(*this);
  Data->InsertDataOwned(ActiveCaret().Offset, std::move(AData));
}

void TKVEditorHex::InsertFile(std::unique_ptr<TKVEditorData> AData, const std::u16string& FileName) {
  if (GetReadOnly() || !Data || !AData) return;
  TEdit<TKVEditorUndoInsertFile> edit(*this);
  if (auto* item = dynamic_cast<TKVEditorUndoInsertFile*>(PendingEdit.get())) item->SetFileName(FileName);
  TUpdateBracket bracket(*this);
  Data->InsertDataOwned(ActiveCaret().Offset, std::move(AData));
}

// --- Case conversion ---

void TKVEditorHex::ConvertCase(int Kind) {
  // Selection state and caret are noted first, because taking the row and deleting it change both.
  // Data must be present; the four callers check that.
  const bool hadSelection = HasSelection();
  const int32_t caret = ActiveCaret().Offset;
  TUpdateBracket bracket(*this);
  if (!hadSelection) {
    SelectFullParas();
    // Nothing to convert: the data is empty, or the row selection came out empty.
    if (!HasSelection()) return;
  }
  const int32_t lower = ActiveSelection().Lower(), upper = ActiveSelection().Upper();
  const std::string bytes = AsByteString(Data->GetBytes(lower, upper));
  DeleteSelection();
  // The deletion leaves the caret at the start of the removed bytes, which is where the converted
  // ones go.
  const int32_t p = ActiveCaret().Offset;
  std::string converted;
  switch (Kind) {
    case 0: converted = ByteStringUpperCase(bytes); break;
    case 1: converted = ByteStringLowerCase(bytes); break;
    case 2: converted = TitleCaseByteString(bytes); break;
    default: converted = InvertCaseByteString(bytes); break;
  }
  Data->InsertBytes(p, AsBytes(converted));
  if (hadSelection) {
    SelectOffsetsInView(p, ActiveCaret().Offset, false, ActiveView);
  } else {
    // The row was selected just for the conversion, so the caret returns to its old offset and no
    // selection remains.
    SetCaretOffset(caret);
    ClearSelection();
  }
}

void TKVEditorHex::ConvertUppercase() {
  if (GetReadOnly() || !Data) return;
  // Opened before ConvertCase, so that its deletion and insertion join this edit and are undone in
  // one step; the same holds for the other conversions.
  TEdit<TKVEditorUndoConvertUppercase> edit(*this);
  ConvertCase(0);
}

void TKVEditorHex::ConvertLowercase() {
  if (GetReadOnly() || !Data) return;
  TEdit<TKVEditorUndoConvertLowercase> edit(*this);
  ConvertCase(1);
}

void TKVEditorHex::ConvertTitleCase() {
  if (GetReadOnly() || !Data) return;
  TEdit<TKVEditorUndoConvertTitleCase> edit(*this);
  ConvertCase(2);
}

void TKVEditorHex::ConvertInvertCase() {
  if (GetReadOnly() || !Data) return;
  TEdit<TKVEditorUndoConvertInvertCase> edit(*this);
  ConvertCase(3);
}

// --- Hex text ---

bool TKVEditorHex::InsertHexDigits(const std::u16string& S, bool Strict, int32_t& Position, bool TypeOver) {
  // The first pass only counts and checks, so text with a foreign character or an odd number of
  // digits is refused before the data is touched.
  int32_t digits = 0;
  for (char16_t ch : S) {
    // Strict takes line breaks and spaces as separators; otherwise every character up to the space
    // counts, tabs included.
    const bool separator = Strict ? ch == u'\n' || ch == u'\r' || ch == u' ' : ch <= u' ';
    if (IsHexDigit(ch)) ++digits;
    else if (!separator) return false;
  }
  // Without digits, strict input is refused, while loose input of separators alone passes and
  // succeeds further down without inserting anything.
  if (digits % 2 != 0 || (Strict && digits == 0)) return false;
  TBytes bytes;
  for (size_t i = 0; i < S.size(); ++i) {
    if (!IsHexDigit(S[i])) continue;
    // The first digit of a pair is the high half: u"4A" gives 4 << 4 | 10 = 0x4A.
    const uint8_t high = HexValue(S[i]);
    size_t j = i + 1;
    while (j < S.size() && S[j] < u' ') ++j;  // control characters between the digits
    // A blank between the two digits of a pair is no hex.
    if (j >= S.size() || !IsHexDigit(S[j])) return false;
    bytes.push_back(static_cast<uint8_t>(high << 4 | HexValue(S[j])));
    // Continues from the second digit; the loop's own step then goes past it.
    i = j;
  }
  if (bytes.empty()) return true;
  if (!Data || GetReadOnly()) return false;
  Position = std::clamp(Position, 0, DataSize());
  const auto count = static_cast<int32_t>(bytes.size());
  // Typing over replaces at most up to the end, and the remaining bytes extend the data: with size
  // 10, position 8 and four bytes, 8 to 10 is replaced and the size becomes 12.
  if (TypeOver) Data->ReplaceBytes(Position, std::min(Position + count, DataSize()), bytes);
  else Data->InsertBytes(Position, bytes);
  // The caller gets back the offset behind the inserted bytes; after a failure Position may have
  // been clamped but is not advanced.
  Position += count;
  return true;
}

bool TKVEditorHex::InsertHexData(TKVEditorData& Text, int32_t& Position, bool TypeOver) {
  return InsertHexDigits(Text.GetText(0, Text.Size), true, Position, TypeOver);
}

bool TKVEditorHex::InsertHexString(const std::u16string& S, int32_t& Position, bool TypeOver) {
  return InsertHexDigits(S, false, Position, TypeOver);
}

// --- Clipboard and drag and drop ---

void TKVEditorHex::CopyToClipboard(bool Append) {
  if (!Data) return;
  int32_t from, to;
  if (HasSelection()) {
    from = ActiveSelection().Lower();
    to = ActiveSelection().Upper();
  } else {
    // Without a selection the caret's row is copied, provided the option is on.
    if (!Options.Contains(editCopyActiveLine)) return;
    GetRowRangeAt(ActiveCaret().Offset, from, to);
    if (from >= to) return;
  }
  { TMacroStep step(*this, u"CopyToClipboard", TMacroParamBuilder().Bool(u"Append", Append).Take(), true); }
  auto copy = Data->CopyRange(from, to);
  if (IKVEditorClipboard* clipboard = EditorClipboard())
    clipboard->WriteEditorData(std::move(copy), Append, ActiveCaret().InHex ? eckHexColumn : eckHexText, 0, 0, {});
}

void TKVEditorHex::CutToClipboard(bool Append) {
  if (!HasSelection() && !Options.Contains(editCopyActiveLine)) return;
  TMacroStep step(*this, u"CutToClipboard", TMacroParamBuilder().Bool(u"Append", Append).Take(), true);
  // The row has to become the selection, because DeleteSelection below works on nothing else.
  if (!HasSelection()) SelectFullParas();
  CopyToClipboard(Append);
  // Comes after the copy, which needs the selection. In a read-only editor DeleteSelection returns
  // without doing anything, so the cut just copies.
  DeleteSelection();
}

void TKVEditorHex::PasteFromClipboard(bool Swap) {
  if (GetReadOnly() || !Data) return;
  TMacroStep step(*this, u"PasteFromClipboard", nullptr, true);
  IKVEditorClipboard* clipboard = EditorClipboard();
  if (!clipboard) return;
  std::unique_ptr<TKVEditorData> data;
  std::u16string text;
  // Editor data is preferred to plain text. Both are read before anything is deleted: an empty
  // clipboard then leaves the document alone, and a swap, whose cut writes to the clipboard, still
  // has the old contents to insert.
  if (clipboard->HasEditorData()) {
    data = clipboard->ReadEditorData(lbImplicit);
    if (!data || data->Size == 0) return;
  } else if (clipboard->HasText()) {
    text = clipboard->ReadTextLineBreaks(lbImplicit);
    if (text.empty()) return;
  } else {
    return;
  }
  bool started = false;
  // The edit's class depends on Swap, so it is opened by hand. TClose ends it on every way out,
  // and only if it was opened here. As it is declared before the update bracket, it is destroyed
  // after it.
  if (CanRecordUndo() && !PendingEdit) {
    if (Swap) BeginUndo<TKVEditorUndoPasteSwap>();
    else BeginUndo<TKVEditorUndoPaste>();
    started = true;
  }
  struct TClose {
    TKVEditorHex& E;
    bool Started;
    ~TClose() {
      if (Started) E.EndUndo();
    }
  } close{*this, started};
  TUpdateBracket bracket(*this);
  const bool persistent = Options.Contains(editPersistentSelection);
  bool typeOver = false;
  if (Swap) {
    CutToClipboard(false);
  } else if (!HasSelection() || persistent) {
    // Typing over applies when no selection is being replaced; a persistent selection stays
    // untouched. At the end of the data there is nothing to overwrite.
    typeOver = Overwrite && ActiveCaret().Offset < DataSize();
  } else {
    DeleteSelection();
  }
  const int32_t p = ActiveCaret().Offset;
  bool done = false;
  // On the hex side, digits are tried first: u"4A6F" becomes the two bytes 4A and 6F there, but
  // four characters on the text side. Data in encBytes is raw and is not read as digits. If the
  // text is no hex, done stays false and it is inserted as it is.
  if (ActiveCaret().InHex) {
    int32_t position = p;
    done = data ? data->Encoding != encBytes && InsertHexData(*data, position, typeOver)
                : InsertHexString(text, position, typeOver);
  }
  if (!done) {
    if (!data) data = TKVEditorDataBuffered::CreateFromString(text, DefaultSingleByteEncoding());
    if (typeOver) Data->ReplaceData(p, std::min(DataSize(), p + data->Size), *data);
    else Data->InsertData(p, *data);
  }
  if (persistent) SelectOffsetsInView(p, ActiveCaret().Offset, false, ActiveView);
}

bool TKVEditorHex::CanDropFrom(TKVViewableEditor* Source) {
  auto* hex = dynamic_cast<TKVEditorHex*>(Source);
  // Only another hex editor, or this one, with something selected can be the source.
  return !GetReadOnly() && hex && hex->HasSelection();
}

void TKVEditorHex::DropText(const TCaretPos* Pos, const std::u16string& Text, bool Select, bool Rectangular,
                            bool Indent) {
  if (GetReadOnly() || !Data || Text.empty()) return;
  TEdit<TKVEditorUndoDragDrop> edit(*this);
  TMacroStep step(*this, u"DropText",
                  TMacroParamBuilder()
                      .Text(u"Before", Text)
                      .Bool(u"Rectangular", Rectangular)
                      .Bool(u"Select", Select)
                      .Bool(u"Indent", Indent)
                      .Take(),
                  true);
  TUpdateBracket bracket(*this);
  // Has to precede InsertString, which deletes a selection that is not persistent; the bytes
  // selected before the drop would be lost.
  ClearSelection();
  SetCaret(Pos);
  const int32_t p = ActiveCaret().Offset;
  InsertString(Text);
  if (Select || Options.Contains(editPersistentSelection))
    SelectOffsetsInView(p, ActiveCaret().Offset, false, ActiveView);
}

void TKVEditorHex::DropTextBeforeAfter(const TCaretPos* Pos, const std::u16string& Before,
                                       const std::u16string& After, bool Select, bool Indent) {
  if (GetReadOnly() || !Data || (Before.empty() && After.empty())) return;
  TEdit<TKVEditorUndoDragDrop> edit(*this);
  TMacroStep step(*this, u"DropTextBeforeAfter",
                  TMacroParamBuilder()
                      .Text(u"Before", Before)
                      .Text(u"After", After)
                      .Bool(u"Select", Select)
                      .Bool(u"Indent", Indent)
                      .Take(),
                  true);
  TUpdateBracket bracket(*this);
  const bool select = Select || Options.Contains(editPersistentSelection);
  THexSelectionRange& s = ActiveSelection();
  if (Pos && s.Contains(*Pos)) {
    // A drop on the selection wraps it: Before goes to its lower end, After to its upper end. s is
    // the live selection, so the upper end is noted before ClearSelection collapses it.
    const int32_t q = s.From <= s.To ? s.To : s.From;
    SetCaret(s.From <= s.To ? s.GetFrom() : s.GetTo());
    const int32_t p = ActiveCaret().Offset;
    ClearSelection();
    if (!Before.empty()) InsertString(Before);
    // Inserting Before moved the upper end up by as much as the caret moved. With a selection of
    // 10 to 20 and three bytes inserted, the caret is at 13 and After goes in at 20 + 13 - 10 =
    // 23.
    SetCaretOffset(q + ActiveCaret().Offset - p);
    if (!After.empty()) InsertString(After);
    if (select) SelectOffsetsInView(p, ActiveCaret().Offset, false, ActiveView);
    return;
  }
  ClearSelection();
  SetCaret(Pos);
  const int32_t p = ActiveCaret().Offset;
  if (!Before.empty()) InsertString(Before);
  if (!After.empty()) {
    InsertString(After);
    // With nothing to wrap, the two texts stand side by side and the caret returns to the drop
    // position, in front of both; no selection is made in this case.
    SetCaretOffset(p);
  } else if (select) {
    SelectOffsetsInView(p, ActiveCaret().Offset, false, ActiveView);
  }
}

void TKVEditorHex::DropData(const TCaretPos* Pos, std::unique_ptr<TKVEditorData> AData, bool Select, bool,
                            bool Copy) {
  if (!Data || !AData) return;
  TEdit<TKVEditorUndoDragDrop> edit(*this);
  TUpdateBracket bracket(*this);
  SetCaret(Pos);
  ClearSelection();
  const int32_t p = ActiveCaret().Offset;
  // A copy leaves AData to be freed on return; otherwise the object itself passes to the document.
  if (Copy) Data->InsertDataCopy(p, *AData);
  else Data->InsertDataOwned(p, std::move(AData));
  if (Select || Options.Contains(editPersistentSelection))
    SelectOffsetsInView(p, ActiveCaret().Offset, false, ActiveView);
}

void TKVEditorHex::FinishDragMove(TKVViewableEditor* Source, const TCaretPos* Pos, bool Move) {
  auto* source = dynamic_cast<TKVEditorHex*>(Source);
  if (!source) throw EInvalidCast(msg::kInvalidCast);
  if (!Data || !source->Data) return;
  const THexSelectionRange& s = source->ActiveSelection();
  // Copied before the insertion, since the source may be this same editor.
  auto copy = source->Data->CopyRange(s.Lower(), s.Upper());
  {
    TUpdateBracket bracket(*this);
    TEdit<TKVEditorUndoDragDrop> edit(*this);
    SetCaret(Pos);
    Data->InsertData(ActiveCaret().Offset, *copy);
  }
  // Outside the block above, whose edit is closed by then: the removal belongs to the source
  // editor and uses its DeleteSelection. A read-only source keeps its bytes, which makes the move
  // a copy.
  if (Move && !source->GetReadOnly()) source->DeleteSelection();
}

// --- Search range ---

void TKVEditorHex::ClearSearchRange() {
  TMacroStep step(*this, u"ClearSearchRange");
  if (SearchRange->IsEmpty()) return;
  // Kept for repainting, as the range is already reset when the rows are drawn again.
  const int32_t lower = SearchRange->Lower(), upper = SearchRange->Upper();
  SearchRange->From = SearchRange->To = 0;
  for (TAlternateView av : {avMain, avAlternate})
    if (ViewHasWindow(av)) PaintOffsetRange(lower, upper, av);
}

void TKVEditorHex::SelectionToSearchRange() {
  const int32_t ol = SearchRange->Lower(), ou = SearchRange->Upper();
  const bool oldEmpty = SearchRange->IsEmpty();
  SearchRange->From = ActiveSelection().From;
  SearchRange->To = ActiveSelection().To;
  const int32_t nl = SearchRange->Lower(), nu = SearchRange->Upper();
  const TAlternateView av = ActiveView;
  if (ViewHasWindow(av)) {
    // Repaints the part of the old range in front of the new one: with 10 to 30 replaced by 20 to
    // 40 that is 10 to 20, and with 50 to 60 as the new range it is the whole of 10 to 30. The
    // next branch does the same for the part behind: 5 to 15 as the new range repaints 15 to 30.
    if (!oldEmpty && ol < nl) PaintOffsetRange(ol, nl > ou ? ou : nl, av);
    else if (!oldEmpty && nu < ou) PaintOffsetRange(std::max(ol, nu), ou, av);
    // The new range is painted by the rows that now hold it.
    if (!SearchRange->IsEmpty()) PaintOffsetRange(nl, nu, av);
  }
  const TAlternateView other = av == avMain ? avAlternate : avMain;
  if (Views[other]) PaintSelectionChange(ol, ou, nl, nu, other);
}

void TKVEditorHex::MakeSelectionSearchRange() {
  if (!HasSelection()) return;
  // A selection inside the range leaves it alone, so that a selected match does not shrink the
  // range to itself when the search goes on.
  if (!SearchRange->IsEmpty() && SearchRange->ContainsRange(ActiveSelection())) return;
  SelectionToSearchRange();
}

// --- Search pieces ---

void TKVEditorHex::SearchAll(bool Backward, bool SkipSelection, PosKVEdit& Start, PosKVEdit& Stop,
                             PosKVEdit& RangeStart, PosKVEdit& RangeEnd, bool& Wrap, bool& InRange, bool) {
  const int32_t c = ActiveCaret().Offset, size = DataSize();
  const THexSelectionRange& s = ActiveSelection();
  int32_t start, stop, rangeStart, rangeEnd;
  // InRange is also an answer: it is set to false below when neither a search range nor a
  // selection exists, and the whole data is searched.
  if (InRange && (!SearchRange->IsEmpty() || HasSelection())) {
    MakeSelectionSearchRange();
    const int32_t lower = SearchRange->Lower(), upper = SearchRange->Upper();
    rangeStart = Backward ? upper : lower;
    rangeEnd = Backward ? lower : upper;
    // The caret counts as a start of its own unless it sits on an end of a selection other than
    // the range. It must also lie strictly inside: with range 100 to 200, no selection and the
    // caret at 150, a forward search runs from 150 to 200, and Wrap is true because 100 to 150 is
    // left.
    const bool caretFree = s.IsEmpty() || s.Equals(*SearchRange) || (c != s.From && c != s.To);
    start = caretFree && lower < c && c < upper ? c : rangeStart;
    Wrap = Backward ? start < rangeStart : rangeStart < start;
    stop = rangeEnd;
  } else {
    InRange = false;
    ClearSearchRange();
    start = c;
    // With the caret on an end of the selection, the search starts on the side that includes the
    // selected bytes, or on the far side for SkipSelection. For 10 to 20, forward starts at 10,
    // skipping at 20; backward starts at 20, skipping at 10. The direction in which the selection
    // was made does not matter.
    if (!s.IsEmpty() && (c == s.From || c == s.To))
      start = (Backward != (s.From <= s.To)) != SkipSelection ? s.From : s.To;
    if (!Backward) {
      stop = rangeEnd = size;
      rangeStart = 0;
      // A second pass is worth making when there are bytes in front of the start; backward, when
      // there are bytes behind it.
      Wrap = start > 0;
    } else {
      stop = rangeEnd = 0;
      rangeStart = size;
      Wrap = start < size;
    }
  }
  PlaceCursor(Start, start);
  PlaceCursor(Stop, stop);
  PlaceCursor(RangeStart, rangeStart);
  PlaceCursor(RangeEnd, rangeEnd);
  // Remembered for the second pass of SearchFirst or SearchLast, which stops here.
  SearchStart = start;
  SearchWrapped = false;
}

void TKVEditorHex::SearchFirst(PosKVEdit& Start, PosKVEdit& Stop, PosKVEdit& RangeStart, PosKVEdit& RangeEnd,
                               bool SecondPass, bool& InRange, bool) {
  int32_t rangeStart, rangeEnd;
  if (InRange && (!SearchRange->IsEmpty() || HasSelection())) {
    // The second pass uses the range of the first: the selection may have changed since then and
    // must not redefine it.
    if (!SecondPass) MakeSelectionSearchRange();
    rangeStart = SearchRange->Lower();
    rangeEnd = SearchRange->Upper();
  } else {
    InRange = false;
    ClearSearchRange();
    rangeStart = 0;
    rangeEnd = DataSize();
  }
  PlaceCursor(RangeStart, rangeStart);
  PlaceCursor(RangeEnd, rangeEnd);
  PlaceCursor(Start, rangeStart);
  if (!SecondPass) {
    PlaceCursor(Stop, rangeEnd);
    SearchStart = rangeStart;
    SearchWrapped = false;
  } else {
    // The wrapped pass covers only what the first one left out, from the start of the range to
    // where that one began. SearchStart therefore has to be set by an earlier call.
    PlaceCursor(Stop, SearchStart);
    SearchWrapped = true;
  }
}

void TKVEditorHex::SearchLast(PosKVEdit& Start, PosKVEdit& Stop, PosKVEdit& RangeStart, PosKVEdit& RangeEnd,
                              bool SecondPass, bool& InRange, bool) {
  if (InRange && (!SearchRange->IsEmpty() || HasSelection())) {
    // Backward counterpart of SearchFirst: the start is the upper end and the stop the lower one.
    if (!SecondPass) {
      MakeSelectionSearchRange();
      PlaceCursor(RangeStart, SearchRange->Upper());
      PlaceCursor(RangeEnd, SearchRange->Lower());
      PlaceCursor(Start, SearchRange->Upper());
      PlaceCursor(Stop, SearchRange->Lower());
      SearchStart = SearchRange->Upper();
      SearchWrapped = false;
    } else {
      // The wrapped pass runs from the upper end down to where the first began. RangeStart and
      // RangeEnd are not written here and keep what the caller passed.
      PlaceCursor(Start, SearchRange->Upper());
      PlaceCursor(Stop, SearchStart);
      SearchWrapped = true;
    }
    return;
  }
  InRange = false;
  ClearSearchRange();
  const int32_t size = DataSize();
  PlaceCursor(RangeStart, size);
  PlaceCursor(RangeEnd, 0);
  PlaceCursor(Start, size);
  if (!SecondPass) {
    PlaceCursor(Stop, 0);
    SearchStart = size;
    SearchWrapped = false;
  } else {
    PlaceCursor(Stop, SearchStart);
    SearchWrapped = true;
  }
}

// --- Replacing ---

void TKVEditorHex::BeginReplaceAll(bool Cut) {
  if (GetReadOnly()) return;
  // Remembers whether the edit was opened here, so that EndReplaceAll does not close one belonging
  // to an enclosing command.
  replaceAllOpened_ = false;
  if (CanRecordUndo() && !PendingEdit) {
    BeginUndo<TKVEditorUndoReplaceMatchAll>();
    // The cast holds because BeginUndo has just opened an edit of this class. The single
    // replacements find it pending and join it, so one undo takes them all back.
    static_cast<TKVEditorUndoReplaceMatchAll*>(PendingEdit.get())->Cut = Cut;
    replaceAllOpened_ = true;
  }
  BeginUpdate();
}

void TKVEditorHex::EndReplaceAll() {
  // The same test as in BeginReplaceAll keeps BeginUpdate and EndUpdate paired; the read-only
  // state must not change between the two calls.
  if (GetReadOnly()) return;
  if (replaceAllOpened_) EndUndo();
  replaceAllOpened_ = false;
  EndUpdate();
}

void TKVEditorHex::ReplaceMatch(int32_t& MatchStart, int32_t& MatchEnd, TKVEditorData* Replacement,
                                bool KeepReplacement, TKVEditorData* Collect, int32_t CollectOffset) {
  // Unless KeepReplacement is set, this method owns Replacement and frees it on the early returns
  // too.
  std::unique_ptr<TKVEditorData> owned(KeepReplacement ? nullptr : Replacement);
  if (GetReadOnly() || !Data) return;
  if (MatchStart == MatchEnd && !Replacement) return;
  TEdit<TKVEditorUndoReplaceMatch> edit(*this);
  TUpdateBracket bracket(*this);
  if (ActiveCaret().Offset != ActiveSelection().To) SetCaret(ActiveSelection().GetTo());
  KeepDeletedData = Collect != nullptr;
  // A match found backwards may come with its ends reversed.
  const int32_t lower = std::min(MatchStart, MatchEnd), upper = std::max(MatchStart, MatchEnd);
  if (lower < upper) {
    if (!Replacement) Data->Delete(lower, upper);
    else if (KeepReplacement) Data->ReplaceData(lower, upper, *Replacement);
    else Data->ReplaceDataOwned(lower, upper, std::move(owned));
  } else if (Replacement) {
    // An empty match has nothing to remove, so the replacement is inserted at its position.
    if (KeepReplacement) Data->InsertData(MatchStart, *Replacement);
    else Data->InsertDataOwned(MatchStart, std::move(owned));
  }
  KeepDeletedData = false;
  // KeptData is set only if something was deleted, which an empty match does not do.
  if (Collect && KeptData) SaveReplacedData(Collect, CollectOffset);
  if (auto* e = RecordingEdit()) e->ShareDataWithPrevious();
}

void TKVEditorHex::ReplaceMatchData(TKVEditorData* Replacement, bool KeepReplacement, TKVEditorData* Collect,
                                    int32_t CollectOffset) {
  std::unique_ptr<TKVEditorData> owned(KeepReplacement ? nullptr : Replacement);
  if (GetReadOnly() || !Data) return;
  if (!HasSelection() && !Replacement) return;
  TEdit<TKVEditorUndoReplaceMatch> edit(*this);
  TUpdateBracket bracket(*this);
  if (HasSelection()) {
    // DeleteSelection ends in the same Data->Delete, so the flag makes it keep the bytes for
    // Collect.
    KeepDeletedData = Collect != nullptr;
    DeleteSelection();
    KeepDeletedData = false;
    if (Collect && KeptData) SaveReplacedData(Collect, CollectOffset);
    if (auto* e = RecordingEdit()) e->ShareDataWithPrevious();
  }
  if (Replacement) {
    // After the deletion the caret stands where the selection began; without a selection this is
    // simply an insertion at the caret.
    const int32_t p = ActiveCaret().Offset;
    if (KeepReplacement) Data->InsertData(p, *Replacement);
    else Data->InsertDataOwned(p, std::move(owned));
    SelectOffsetsInView(p, ActiveCaret().Offset, false, ActiveView);
  }
}

// --- Words and the instant search ---

bool TKVEditorHex::IsWordByte(char16_t C) const {
  // ASCII letters, digits and the underscore; an accented letter ends a word.
  return (C >= u'0' && C <= u'9') || (C >= u'A' && C <= u'Z') || C == u'_' || (C >= u'a' && C <= u'z');
}

void TKVEditorHex::WordAround(int32_t Offset, int32_t& From, int32_t& To) {
  // Stays an empty range when neither neighbour of Offset is a word character, which callers
  // recognise by From not being less than To.
  From = To = Offset;
  if (!Data) return;
  PosKVEdit back;
  PlaceCursor(back, Offset);
  while (back.Offset > 0) {
    // PrevChar moves the cursor before the test, so From is taken over only after a word
    // character, and the one that ends the word stays outside. The forward loop works the same way
    // with NextChar.
    if (!IsWordByte(Data->PrevChar(back))) break;
    From = back.Offset;
  }
  PosKVEdit forward;
  PlaceCursor(forward, Offset);
  while (forward.Offset < DataSize()) {
    if (!IsWordByte(Data->NextChar(forward))) break;
    To = forward.Offset;
  }
}

std::u16string TKVEditorHex::WordAtCaret(bool UseSelection) {
  if (!Data || DataSize() == 0) return {};
  // A selection is used only if it consists of word characters throughout; otherwise the word
  // around the caret is taken.
  if (UseSelection && HasSelection()) {
    std::u16string s = Data->GetText(ActiveSelection().Lower(), ActiveSelection().Upper());
    if (std::all_of(s.begin(), s.end(), [this](char16_t c) { return IsWordByte(c); })) return s;
  }
  int32_t from, to;
  WordAround(ActiveCaret().Offset, from, to);
  return from < to ? Data->GetText(from, to) : std::u16string{};
}

void TKVEditorHex::InstantSearch(bool Backward) {
  if (!Data || DataSize() == 0) return;
  TMacroStep step(*this, u"InstantSearch", TMacroParamBuilder().Bool(u"Backward", Backward).Take(), true);
  TUpdateBracket bracket(*this);
  const THexSelectionRange& s = ActiveSelection();
  const int32_t c = ActiveCaret().Offset;
  int32_t from, to;
  // The selection is the search term if it touches the caret and is no longer than one row; a
  // longer one is ignored in favour of the word at the caret.
  if (!s.IsEmpty() && s.Upper() - s.Lower() <= BytesPerRow[ActiveView] && s.Lower() <= c && c <= s.Upper()) {
    from = s.Lower();
    to = s.Upper();
  } else {
    WordAround(c, from, to);
  }
  if (from >= to) return;
  auto* bytes = dynamic_cast<TKVEditorDataBinary*>(Data);
  // Only a binary store offers the byte search; with other data the command does nothing.
  if (!bytes) return;
  const std::string term = ByteStringUpperCase(AsByteString(Data->GetBytes(from, to)));
  PosKVEdit cursor;
  int32_t matchStart, matchEnd;
  if (Backward) {
    // Starts in front of the term, so that the occurrence at the caret is not found again. Going
    // backward the search answers the end of the match and leaves the cursor at its start; going
    // forward it is the other way round. A negative answer means no match, and caret and selection
    // stay. There is no wrap at either end of the data.
    PlaceCursor(cursor, from);
    matchEnd = bytes->FindBytesNoCase(term, cursor, 0);
    matchStart = cursor.Offset;
    if (matchEnd < 0) return;
  } else {
    PlaceCursor(cursor, to);
    matchStart = bytes->FindBytesNoCase(term, cursor, DataSize());
    matchEnd = cursor.Offset;
    if (matchStart < 0) return;
  }
  SetCaretOffset(matchEnd);
  // Selected from start to end in both directions, with the caret on the end, so the next call
  // takes this match as its term.
  SelectOffsetsInView(matchStart, matchEnd, false, ActiveView);
  ScrollCaretToCenter(false);
}

}  // namespace vtq
