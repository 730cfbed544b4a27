/*
 * Paints a hex dump in syntax colours and keeps those colours in step with the data. Painting and
 * mouse handling first go through ColorVisibleRows and ColorRange, which colour the bytes on
 * screen at once or leave a pass running on the parser's thread. While ColoringBusy is set, rows
 * are drawn plain and clicks go to the base class; the end of the pass comes back through
 * PassFinished, and PassChanged then repaints the rows whose colours changed. The data
 * notifications shift the stored runs to follow an edit, or restart them when that fails, before
 * the base class handles the edit. A failed pass drops parser and syntax data together, after
 * which the base class does the painting.
 */
#include "editor/hexide/edit_hex_syntax.h"

#include <algorithm>

#include "editor/core/editor_view_qt.h"
#include "syntax/syntax_pass_qt.h"

namespace vtq {

TKVEditorHexSyntax::TKVEditorHexSyntax(IKVEditorView* AView)
    : TKVEditorHex(AView), passContext_(std::make_unique<QObject>()) {}

// The order matters: a running pass may still use the syntax data, which is freed with the members
// after this body, so its thread stops first. The context goes next, so that a queued report
// cannot reach a half-destroyed editor.
TKVEditorHexSyntax::~TKVEditorHexSyntax() {
  if (SyntaxParser) SyntaxParser->StopThread();
  passContext_.reset();
}

TSyntaxData* TKVEditorHexSyntax::SyntaxDataOf(TAlternateView AV) const {
  return syntax_.Of(AV == avAlternate, Views[avAlternate] != nullptr);
}

// Gives nullptr without a parser; callers then use the view's default colours or no special
// cursor.
TSyntaxColor* TKVEditorHexSyntax::ColorEntry(int32_t Index) const {
  return SyntaxParser ? SyntaxParser->ColorEntry(Index) : nullptr;
}

// --- Parser and syntax data ---

void TKVEditorHexSyntax::RestartSyntax(bool Reset, int32_t Position) {
  if (!SyntaxParser) return;
  syntax_.RestartMain(*SyntaxParser, Reset, Position);
  const bool alternate = Views[avAlternate] != nullptr;
  // IsLineBased is asked just when there is an alternate view, since the answer decides nothing
  // but what that view gets.
  syntax_.RestartAlternate(alternate, alternate && SyntaxParser->IsLineBased(false), Reset, Position);
}

// Changes the parser but keeps the syntax data objects: the new parser takes them over and is told
// which parser they came from, so SyntaxParser must still hold the old one until both are handed
// on. With no new parser both are freed.
void TKVEditorHexSyntax::SetSyntaxParser(TSyntaxParser* Parser) {
  if (Parser == SyntaxParser) return;
  TSyntaxParser* old = SyntaxParser;
  const bool current = View && View->ShownEditor() == this;
  if (old && current) old->StopThread();
  if (Parser) {
    if (syntax_.Alternate) syntax_.Alternate = Parser->TakeSyntaxData(syntax_.Alternate, old, true);
    if (syntax_.Main) syntax_.Main = Parser->TakeSyntaxData(syntax_.Main, old, true);
  } else {
    syntax_.Alternate.reset();
    syntax_.Main.reset();
  }
  SyntaxParser = Parser;
  // The flag spoke of the old parser's pass. Left set, it would keep PaintRowRuns on the plain
  // path and the mouse methods idle.
  ColoringBusy = false;
  if (DataSize() > 0) {
    if (Parser) RestartSyntax(false, -1);
    if (current) PaintViews();
  }
}

void TKVEditorHexSyntax::SetSyntaxData(std::unique_ptr<TSyntaxData> AData) {
  syntax_.Replace(std::move(AData), Views[avAlternate] != nullptr);
}

// Starts colouring the whole data without waiting, so the object returned may still be filling up
// in the background. It is looked up after ColorRange because a failed pass drops it.
TSyntaxData* TKVEditorHexSyntax::GetSyntaxData() {
  RestartSyntax(false, -1);
  if (DataSize() > 0) ColorRange(0, DataSize(), false, ActiveView);
  return SyntaxDataOf(ActiveView);
}

void TKVEditorHexSyntax::DropSyntax() {
  // Both flags wait for the end of a pass, and after this no pass is left to clear them.
  ColoringBusy = false;
  RepaintAfterPass = false;
  syntax_.DropParser(SyntaxParser);
}

// --- Colouring ---

void TKVEditorHexSyntax::WidenDirtyRows(TAlternateView AV, int32_t From, int32_t To) {
  if (!Views[AV]) return;
  // Turns byte offsets into rows and grows the dirty span, never shrinking it. With 16 bytes per
  // row, bytes 35 to 70 give rows 2 to 4; an end right on a row boundary, such as 64, takes in row
  // 4 as well.
  DirtyFrom[AV] = std::min(DirtyFrom[AV], From / BytesPerRow[AV]);
  DirtyTo[AV] = std::max(DirtyTo[AV], To / BytesPerRow[AV]);
}

TSyntaxParsedEvent TKVEditorHexSyntax::PassCallback() {
  return PassReportTo(passContext_.get(),
                      [this](int32_t From, int32_t To, uint8_t Outcome) { PassFinished(From, To, Outcome); });
}

void TKVEditorHexSyntax::PassFinished(int32_t ChangedFrom, int32_t ChangedTo, uint8_t Outcome) {
  ColoringPassReported(ChangedFrom, ChangedTo, Outcome);
}

void TKVEditorHexSyntax::PassFailed() {
  // The data goes before the views are painted, so that the repaint finds none and draws plain
  // rows.
  DropSyntax();
  PaintViews();
}

void TKVEditorHexSyntax::PassChanged(int32_t ChangedFrom, int32_t ChangedTo) {
  for (TAlternateView av : {avMain, avAlternate}) {
    if (!Views[av]) continue;
    // The range is cut to the present data size, so a report cannot mark rows past the end.
    WidenDirtyRows(av, std::min(ChangedFrom, DataSize()), std::min(ChangedTo, DataSize()));
    if (UpdateCount == 0 && ViewHasWindow(av)) {
      const int32_t first = std::max(DirtyFrom[av], TopLine[av]);
      // Paints the part of the dirty rows that is on screen, counting one row beyond the full page
      // for a row cut off at the bottom. Dirty rows 5 to 40 with top row 10 and 20 rows per page
      // give rows 10 to 30. Inside an update bracket the rows just stay marked.
      const int32_t last = std::min({DirtyTo[av], TopLine[av] + RowsPerPage[av], LastRow(av)});
      if (first <= last) PaintRows(first, last, av);
    }
  }
}

void TKVEditorHexSyntax::ColorRange(int32_t From, int32_t To, bool Wait, TAlternateView AV) {
  TSyntaxData* data = SyntaxDataOf(AV);
  if (!SyntaxParser || !data || !Data) return;
  const int32_t size = DataSize();
  SyntaxParser->Prepare(data, Data);
  // An empty range is not worth a thread and is handled here; otherwise the parser decides.
  const bool threaded = From < To && SyntaxParser->UseThread(false, From, To, 0, size);
  ColorSyntaxRange(*SyntaxParser, *data, {From, To, size, Wait, false, threaded, AV});
}

void TKVEditorHexSyntax::ColoredHere(int32_t ChangedFrom, int32_t ChangedTo, TAlternateView AV) {
  // Without this test an empty range would still mark one row, as WidenDirtyRows includes the row
  // of its end.
  if (ChangedFrom < ChangedTo) WidenDirtyRows(AV, ChangedFrom, ChangedTo);
}

// Dropping the data first keeps the repaint from starting the same failing pass again. The whole
// data is marked dirty because any row may still show old colours.
void TKVEditorHexSyntax::ColoringFailed(int32_t Size, TAlternateView AV) {
  // The text shows without colours.
  DropSyntax();
  RepaintView(AV);
  WidenDirtyRows(AV, 0, Size);
}

bool TKVEditorHexSyntax::ColorVisibleRows(TAlternateView AV) {
  const int32_t n = BytesPerRow[AV];
  // With 16 bytes per row, top row 10 and 20 rows per page this colours bytes 160 to 480, or 160
  // to 300 when the data ends at 300. The result is false while a pass is running and also when a
  // failed pass has dropped the data.
  ColorRange(TopLine[AV] * n, std::min(DataSize(), (TopLine[AV] + RowsPerPage[AV]) * n), false, AV);
  return !ColoringBusy && SyntaxDataOf(AV) != nullptr;
}

// --- Clones ---

std::unique_ptr<TKVViewableEditor> TKVEditorHexSyntax::CloneSettingsForView(IKVEditorView* AView) {
  auto clone = std::make_unique<TKVEditorHexSyntax>(AView);
  CopySettingsTo(*clone, AView);
  return clone;
}

std::unique_ptr<TKVViewableEditor> TKVEditorHexSyntax::CloneForView(IKVEditorView* AView) {
  // The main view's runs are copied below, so no pass may be changing them meanwhile. The clone
  // shares the text and the parser but gets its own copy of the runs.
  if (SyntaxParser) SyntaxParser->StopThread();
  auto clone = std::make_unique<TKVEditorHexSyntax>(AView);
  CopySettingsTo(*clone, AView);
  clone->Data = Data;
  clone->SyntaxParser = SyntaxParser;
  if (syntax_.Main) clone->syntax_.Main = syntax_.Main->Clone();
  return clone;
}

// --- Data notifications ---

void TKVEditorHexSyntax::DataLoaded() {
  // The old runs go before the base class acts, so that nothing it paints uses colours of the
  // previous data.
  if (SyntaxParser) RestartSyntax(true, -1);
  TKVEditorHex::DataLoaded();
}

void TKVEditorHexSyntax::LayoutAlternateView() {
  if (SyntaxParser) RestartSyntax(true, -1);
  TKVEditorHex::LayoutAlternateView();
}

void TKVEditorHexSyntax::RecordInsertion(int32_t Offset, int32_t Length) {
  // The caller has checked SyntaxParser, which is dereferenced here. Runs that cannot follow the
  // insertion are dropped as a whole and built anew by the next colouring.
  if (!syntax_.FollowInsert(*SyntaxParser, Offset, Length, DataSize())) RestartSyntax(true, -1);
}

void TKVEditorHexSyntax::DataInserted(int32_t Offset, std::unique_ptr<TKVEditorData> Inserted, int32_t Length) {
  if (SyntaxParser) RecordInsertion(Offset, Length);
  TKVEditorHex::DataInserted(Offset, std::move(Inserted), Length);
}

void TKVEditorHexSyntax::DataAppended(TKVEditorData* Inserted, int32_t Length) {
  // The data already holds the new bytes, so the insertion point is counted back from the end:
  // size 120 after adding 20 gives offset 100.
  if (SyntaxParser) RecordInsertion(DataSize() - Length, Length);
  TKVEditorHex::DataAppended(Inserted, Length);
}

void TKVEditorHexSyntax::DataDeleted(int32_t Offset, std::unique_ptr<TKVEditorData> Removed, int32_t Length) {
  if (SyntaxParser && syntax_.Main) {
    if (!syntax_.FollowDelete(*SyntaxParser, Offset, Length, DataSize())) RestartSyntax(true, -1);
  }
  TKVEditorHex::DataDeleted(Offset, std::move(Removed), Length);
}

void TKVEditorHexSyntax::DataReplaced(int32_t Offset, std::unique_ptr<TKVEditorData> Removed,
                                      std::unique_ptr<TKVEditorData> Inserted, int32_t RemovedLength,
                                      int32_t InsertedLength) {
  if (SyntaxParser && syntax_.Main) {
    // Removal and insertion are followed as one step, with DataSize() being the size after both.
    if (!syntax_.FollowReplace(*SyntaxParser, Offset, RemovedLength, InsertedLength, DataSize()))
      RestartSyntax(true, -1);
  }
  TKVEditorHex::DataReplaced(Offset, std::move(Removed), std::move(Inserted), RemovedLength, InsertedLength);
}

void TKVEditorHexSyntax::TerminateThreads() {
  if (SyntaxParser) SyntaxParser->StopThread();
}

void TKVEditorHexSyntax::SuspendThreads() {
  if (SyntaxParser) SyntaxParser->StopThread();
}

// --- Painting ---

void TKVEditorHexSyntax::PaintRows(int32_t First, int32_t Last, TAlternateView AV) {
  // During an update the rows are drawn plain, without starting a pass on data that is still
  // changing.
  if (!SyntaxDataOf(AV) || !Data || UpdateCount > 0) {
    TKVEditorHex::PaintRows(First, Last, AV);
    return;
  }
  // Colouring comes before the lock, since it may change or drop the very data the lock is for.
  ColorVisibleRows(AV);
  TSyntaxData* data = SyntaxDataOf(AV);  // a failed pass drops it
  if (!data) {
    TKVEditorHex::PaintRows(First, Last, AV);
    return;
  }
  // Held over the whole paint, because the base class calls back into PaintRowRuns, which walks
  // the runs.
  TSyntaxDataLock lock(*data);
  TKVEditorHex::PaintRows(First, Last, AV);
}

void TKVEditorHexSyntax::PaintRange(int32_t FirstLine, int32_t LastLine, bool OnlyVisible) {
  if (syntax_.Main) ColorVisibleRows(avMain);
  TKVEditorHex::PaintRange(FirstLine, LastLine, OnlyVisible);
}

// Kept whole: one walk over the row's runs; selection, search and caret-line
// colours are decided per run from the same row state.
void TKVEditorHexSyntax::PaintRowRuns(const std::u16string& RowText, TPoint Origin, int32_t RowOffset, int32_t Sel1,
                                      int32_t Sel2, int32_t Search1, int32_t Search2, bool CaretOnRow,
                                      TAlternateView AV) {
  TSyntaxData* data = SyntaxDataOf(AV);
  TKVEditorBaseView* v = QtViewOf(AV);
  if (!v || !data || ColoringBusy || data->RunCount() == 0 || !SyntaxParser) {
    TKVEditorHex::PaintRowRuns(RowText, Origin, RowOffset, Sel1, Sel2, Search1, Search2, CaretOnRow, AV);
    return;
  }
  const int32_t n = BytesPerRow[AV], o = RowOffset, caret = Carets[AV]->Offset, size = DataSize();
  const TTextStyle viewStyle =
      static_cast<TTextStyle>(FontStyleIndex(v->ViewFont().bold(), v->ViewFont().italic()));
  const bool activeLine = CaretOnRow && v->IsActiveLineHighlighted();
  const int32_t textBottom = TextRect(AV).Bottom;
  auto resolveText = [&](TColor C) { return C == clDefault ? v->FontColor : C; };
  auto resolveBack = [&](TColor C) { return C == clDefault ? v->ViewColor : C; };
  int32_t runStart = 0;
  int32_t color = data->GetColorAt(o, runStart);
  int32_t nextColor = -1;
  int32_t runEnd = data->NextRunStart(o, nextColor);
  TColor prevBack = 0, prevSyntaxBack = 0;
  bool prevUnderline = false;
  int32_t j = 0;
  while (j < n) {
    const int32_t p = o + j;
    // A loop, not a single step, since several short runs may have ended by p. A negative runEnd
    // means that no further run starts.
    while (runEnd >= 0 && p >= runEnd) {
      color = nextColor;
      runEnd = data->NextRunStart(runEnd, nextColor);
    }
    // Cells past the end of the data belong to no run and get the default colours.
    const TSyntaxColor* entry = p < size ? ColorEntry(color) : nullptr;
    const TColor syntaxBack = entry ? entry->BGColor : clDefault;
    TColor tc, bc;
    // The order sets the priority: caret, selection, search match, then syntax colours.
    if (p == caret) {
      tc = v->BracketTextColors[0];
      bc = v->BracketBackColors[0];
    } else if (Sel1 <= p && p < Sel2) {
      tc = v->SelectionTextColor;
      bc = v->SelectionBackColor;
    } else if (!(Search1 <= p && p < Search2)) {
      tc = entry ? entry->FGColor : clDefault;
      bc = syntaxBack;
      if (activeLine) {
        // The caret line's colours replace default ones, so a colour the syntax sets itself stays
        // visible.
        if (tc == clDefault || tc == v->FontColor) tc = v->ActiveLineTextColor;
        if (bc == clDefault || bc == v->ViewColor) bc = v->ActiveLineColor;
      }
    } else {
      tc = v->MarkTextColor;
      bc = v->MarkBackColor;
    }
    tc = resolveText(tc);
    bc = resolveBack(bc);
    const TTextStyle style = static_cast<TTextStyle>(viewStyle | (entry ? entry->Style : 0));
    int32_t e = n;
    if (p == caret) {
      e = j + 1;
    } else {
      // A segment ends at the nearest place after p where a colour may change. With the row at 32,
      // p at 32, a selection from 35 and the caret at 40, e becomes 3.
      for (int32_t b : {Sel1, Sel2, Search1, Search2, caret, runEnd})
        if (b > p && b < o + n) e = std::min(e, b - o);
    }
    // A byte takes three columns, with one more blank between groups of eight: byte 7 starts at
    // column 21, byte 8 at 25.
    const int32_t c1 = 3 * j + j / 8;
    // Columns from the first digit of byte j to the last digit of byte e - 1, without the blank
    // behind it. Bytes 5 to 9 take 15 + 1 - 0 - 1 = 15 columns.
    const int32_t span = 3 * (e - j) + (e - 1) / 8 - j / 8 - 1;
    v->DrawTextWidths({Origin.X + (OffsetDigits + 2 + c1) * CharWidth, Origin.Y}, {span * CharWidth, LineHeight},
                      RowText.substr(static_cast<size_t>(c1), static_cast<size_t>(span)), tc, bc, style, CharWidth);
    const bool underline = (style & fsUnderline) != 0;
    if (j > 0) {
      const int32_t blanks = j % 8 == 0 ? 2 : 1;
      TColor blankBack;
      // The gap takes a background its two neighbours share. The strict comparisons with Sel1 and
      // Search1 keep the gap before the first selected or found byte uncoloured.
      if (bc == prevBack) blankBack = bc;
      else if (syntaxBack == prevSyntaxBack && syntaxBack != clDefault) blankBack = syntaxBack;
      else if (Sel1 < p && p < Sel2) blankBack = v->SelectionBackColor;
      else if (Search1 < p && p < Search2) blankBack = v->MarkBackColor;
      else blankBack = activeLine ? v->ActiveLineColor : v->ViewColor;
      blankBack = resolveBack(blankBack);
      const int32_t left = Origin.X + (OffsetDigits + 2 + c1 - blanks) * CharWidth;
      // Between two underlined bytes the blanks are drawn as underlined text, so that the line
      // runs through.
      if (underline && prevUnderline)
        v->DrawTextWidths({left, Origin.Y}, {blanks * CharWidth, LineHeight}, std::u16string(blanks, u' '), clBlack,
                          blankBack, fsUnderline, CharWidth);
      else
        v->FillRect({left, Origin.Y, left + blanks * CharWidth, std::min(Origin.Y + LineHeight, textBottom)},
                    blankBack);
    }
    v->DrawTextWidths({Origin.X + (OffsetDigits + 2 + HexChars[AV] + j) * CharWidth, Origin.Y},
                      {(e - j) * CharWidth, LineHeight},
                      RowText.substr(static_cast<size_t>(HexChars[AV] + j), static_cast<size_t>(e - j)), tc, bc,
                      style, CharWidth);
    prevBack = bc;
    prevSyntaxBack = syntaxBack;
    prevUnderline = underline;
    j = e;
  }
}

// --- Mouse ---

TCursor TKVEditorHexSyntax::GetCursorAt(int32_t X, int32_t Y, TAlternateView AV) {
  if (UpdateCount > 0 || ColoringBusy || !SyntaxDataOf(AV) || !Data || !ColorVisibleRows(AV)) return 0;
  auto pos = PositionFromPoint(X, Y, AV, true, false);
  auto* hex = dynamic_cast<THexCaretPos*>(pos.get());
  TSyntaxData* data = SyntaxDataOf(AV);
  if (!hex || !data) return 0;
  // Taken after ColorVisibleRows, which may itself have to change the runs.
  TSyntaxDataLock lock(*data);
  int32_t runStart;
  const int32_t color = data->GetColorAt(hex->Offset, runStart);
  if (color < 0) return 0;
  SyntaxParser->Prepare(data, Data);
  SyntaxParser->HintAt(this, hex->Offset);
  const TSyntaxColor* entry = ColorEntry(color);
  return entry ? entry->Cursor : 0;
}

bool TKVEditorHexSyntax::MouseDown(int32_t Button, uint32_t Shift, int32_t X, int32_t Y) {
  const TAlternateView av = ActiveView;
  if (UpdateCount == 0 && !ColoringBusy && SyntaxDataOf(av) && DataSize() > 0 && Button == 0 &&
      ((Shift & kMouseDoubleClick) != 0 || SyntaxParser->WantsSingleClick) && ColorVisibleRows(av)) {
    auto pos = PositionFromPoint(X, Y, av, true, false);
    if (auto* hex = dynamic_cast<THexCaretPos*>(pos.get())) {
      SyntaxParser->Prepare(SyntaxDataOf(av), Data);
      // A click the parser uses ends here, so the base class does not act on it too.
      if (SyntaxParser->ClickAt(this, hex->Offset)) return true;
    }
  }
  return TKVEditorHex::MouseDown(Button, Shift, X, Y);
}

void TKVEditorHexSyntax::CompleteSyntax(bool) {
  const TAlternateView av = ActiveView;
  if (UpdateCount > 0 || ColoringBusy || !SyntaxDataOf(av) || DataSize() <= 0 || !ColorVisibleRows(av)) return;
  SyntaxParser->Prepare(SyntaxDataOf(av), Data);
  // Works like a click at the caret, and the argument makes no difference.
  SyntaxParser->ClickAt(this, ActiveCaret().Offset);
}

}  // namespace vtq
