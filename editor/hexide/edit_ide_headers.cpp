// The column-header row of the folding editor: captions at text columns with
// filler marks or a ruler between them, guide lines through the text, and
// dragging along the row to select whole columns.
#include <algorithm>
#include <string>

#include "editor/core/editor_view_qt.h"
#include "editor/hexide/edit_column_headers.h"
#include "editor/hexide/edit_ide.h"
#include "syntax/syntax_data.h"

namespace vtq {

namespace {

// Null for a null view as well as for one of another class, so each caller tests the result before
// drawing or using the timer.
TKVEditorBaseView* BaseViewOf(IKVEditorView* V) { return dynamic_cast<TKVEditorBaseView*>(V); }

// to_string yields ASCII digits and a sign, so widening char by char gives valid UTF-16.
std::u16string Decimal(int64_t N) {
  const std::string s = std::to_string(N);
  return std::u16string(s.begin(), s.end());
}

}  // namespace

void TKVEditorIDE::BuildColumnHeaderText() {
  ColumnHeaderText = vtq::BuildColumnHeaderText(ColumnHeaders, HeaderFiller(), FullWidth);
}

// Takes a deep copy, so the caller keeps its own list. Null leaves the editor without headers. The
// editor's own list is turned away first, because clearing it would empty the source before the
// copy.
void TKVEditorIDE::SetColumnHeaders(const TKVEditorColumnHeaders* Headers) {
  if (Headers == &ColumnHeaders) return;
  ColumnHeaders.clear();
  if (Headers)
    for (const auto& h : *Headers) ColumnHeaders.push_back(h->Clone());
  // With the row off, the text is left stale; SetColumnHeaderMode rebuilds it when the mode
  // changes.
  if (ColumnHeaderMode != 0) {
    BuildColumnHeaderText();
    RepaintViews();
  }
}

void TKVEditorIDE::SetColumnHeaderMode(int32_t Mode) {
  if (Mode == ColumnHeaderMode) return;
  ColumnHeaderMode = Mode;
  BuildColumnHeaderText();
  // The new mode and text are kept even without a window; only the layout work below needs one.
  if (!Views[avMain] || !Views[avMain]->HasWindow()) return;
  // Sets TopMargin from the new mode, so it has to run before the text heights are computed from
  // that margin.
  WrapWidthChanged();
  for (TAlternateView av : {avMain, avAlternate}) {
    if (!Views[av]) continue;
    const TRect r = TextEdges(av);
    TextAreaHeight[av] = r.Bottom - r.Top - TopMargin;
    if (LineHeight != 0) {
      // At least one line per page, however small the view. A height of 410 with a pitch of 18 + 2
      // gives 20 lines.
      LinesPerPage[av] = std::max(TextAreaHeight[av] / (LineHeight + ExtraLineSpacing), 1);
      if (Data && UpdateCount == 0) UpdateCaret(av, true);
    }
    RepaintView(av);
  }
}

// Replaces the headers by running numbers. With StartNumber 1, WithFirst and tab stops 8 and 16,
// the captions are 1 at column 0, 2 at 8 and 3 at 16; without WithFirst they are 1 at 8 and 2 at
// 16. The header at column 0 gets no guide line.
void TKVEditorIDE::SetNumberedColumnHeaders(int32_t StartNumber, bool WithFirst, bool Guides) {
  ColumnHeaders.clear();
  if (WithFirst) ColumnHeaders.push_back(std::make_unique<TKVEditorColumnHeader>(0, Decimal(StartNumber++), 0, true, false));
  for (size_t i = 0; i < TabStops.size(); ++i)
    ColumnHeaders.push_back(std::make_unique<TKVEditorColumnHeader>(TabStops[i], Decimal(int64_t{StartNumber} + int64_t(i)),
                                                                    0, true, Guides));
  // Zeroed first so that the call below sees a change and rebuilds text and layout even when the
  // mode was already -1.
  ColumnHeaderMode = 0;
  SetColumnHeaderMode(-1);
}

// ---- clones ----

std::unique_ptr<TKVViewableEditor> TKVEditorIDE::CloneSettingsForView(IKVEditorView* AView) {
  auto clone = std::make_unique<TKVEditorIDE>(AView);
  CopySettingsTo(clone.get(), AView, false);
  // Headers are owned through unique pointers, so each one is cloned instead of shared.
  for (const auto& h : ColumnHeaders) clone->ColumnHeaders.push_back(h->Clone());
  clone->ColumnHeaderText = ColumnHeaderText;
  clone->ColumnHeaderMode = ColumnHeaderMode;
  clone->FirstColumnNumber = FirstColumnNumber;
  clone->SyntaxParser = SyntaxParser;
  clone->ParaMarkColors = ParaMarkColors;
  return clone;
}

std::unique_ptr<TKVViewableEditor> TKVEditorIDE::CloneForView(IKVEditorView* AView) {
  CompleteParagraphs();
  // The parser thread is stopped before the syntax data is copied further down.
  if (SyntaxParser) SyntaxParser->StopThread();
  std::unique_ptr<TKVViewableEditor> base = CloneSettingsForView(AView);
  auto* clone = static_cast<TKVEditorIDE*>(base.get());
  clone->Data = Data;  // a plain reference: the clone is not the buffer's listener
  clone->Bookmarks = Bookmarks;
  clone->BookmarkCount = BookmarkCount;
  CopyLineIndex(*clone);
  if (!ParaMarks.empty()) {
    // Sized by the clone's own capacity, hence after CopyLineIndex. Entries beyond the copied ones
    // stay 0, and the copy length is the smallest of both arrays and LineBreakCount, so neither
    // array is overrun.
    clone->ParaMarks.assign(size_t(clone->LineBreakCapacity()), 0);
    std::copy_n(ParaMarks.begin(), std::min({ParaMarks.size(), clone->ParaMarks.size(), size_t(LineBreakCount)}),
                clone->ParaMarks.begin());
  }
  if (TSyntaxData* data = SyntaxDataOf(avMain)) {
    TSyntaxDataLock lock(*data);
    clone->SetSyntaxData(data->Clone());
  }
  clone->FoldingMode = FoldingMode;
  // The fold points are gathered as plain values under the lock and applied to the clone once the
  // lock is released.
  TTextFoldingParas all;
  {
    std::lock_guard<TCriticalSection> guard(FoldingLock());
    for (const TFoldingPoint* p = FoldingByStart(); p; p = p->NextByStart)
      all.push_back(TTextFoldingPara{p->FirstPara, p->LastPara, uint8_t(p->Folded ? 1 : 0)});
  }
  clone->Folding.ApplyFoldingParas(all, 0);
  return base;
}

// ---- painting ----

void TKVEditorIDE::PaintLineExtras(int32_t, TAlternateView AV) {
  auto* v = BaseViewOf(Views[AV]);
  if (!v) return;
  const TRect edges = TextEdges(AV);
  const int32_t L = edges.Left, T = edges.Top, R = edges.Right;
  const TRect row{L, T, R, T + TopMargin};
  PaintView = AV;
  PaintActiveLineColors(-1);
  v->PaintRect(row);
  // Calls AfterPaint on both ways out below, so that it matches the PaintRect above.
  struct TAfter {
    TKVEditorBaseView& v;
    ~TAfter() { v.AfterPaint(); }
  } after{*v};
  const int32_t cw = CharWidth;
  // Captions are placed by multiplying columns with one character width, which a proportional font
  // does not offer; the row is then only filled.
  if (!Monospaced || cw <= 0) {
    v->FillRect(row, LineBackColor);
    return;
  }
  const int32_t textStart = L + LeftMargin;
  // With a scroll of 20 and a width of 8, the first column is (20 + 7) / 8 = 3, which starts 4
  // pixels right of the text start.
  const int32_t origin = textStart - HorScroll[AV];  // x of column 0
  // Columns left of the text start are skipped whole (a wide character
  // reaching over the text start too); drawing stops at the first column that
  // starts at or beyond R.
  const int32_t firstColumn = std::max<int32_t>(0, (textStart - origin + cw - 1) / cw);
  const int32_t endColumn = std::max<int32_t>(firstColumn, (R - origin + cw - 1) / cw);
  const int32_t textEnd = origin + HeaderTextColumns(ColumnHeaderText, FullWidth) * cw;
  std::u16string shown = ColumnHeaderText;
  if (textEnd < R) {
    // One more than the whole marks that fit, so the rest is covered: 100 pixels at width 8 give
    // 13 marks, or 104 pixels.
    const int32_t count = (R - textEnd) / std::max(SpaceMarkWidth, 1) + 1;
    if (ColumnHeaderMode < 1) {
      shown.append(size_t(count), HeaderFiller());
    } else {
      // Here the member itself grows, so later paints find the ruler already long enough; the
      // filler above goes only into the local copy.
      ExtendColumnRuler(ColumnHeaderText, count, ColumnHeaderMode, FirstColumnNumber, HeaderFiller(), FullWidth);
      shown = ColumnHeaderText;
    }
  }
  // The characters from the first column on, each as wide as its columns.
  size_t from = 0, to = 0;
  int32_t column = 0, fromColumn = 0;
  while (from < shown.size() && column < firstColumn) column += HeaderCharColumns(shown[from++], FullWidth);
  while (from < shown.size() && HeaderCharColumns(shown[from], FullWidth) == 0) ++from;  // marks of a skipped character
  // May lie past firstColumn: when that is 3 and the skipped characters are each two columns wide,
  // the drawing starts at column 4.
  fromColumn = column;
  for (to = from; to < shown.size() && column < endColumn; ++to) column += HeaderCharColumns(shown[to], FullWidth);
  while (to < shown.size() && HeaderCharColumns(shown[to], FullWidth) == 0) ++to;
  const TFontStyles style = ViewFontStyles(*v);
  // Filled first because the text may start right of textStart or end before R.
  v->FillRect({textStart, T, R, T + LineHeight}, LineBackColor);
  if (from < to) {
    const int32_t x = origin + fromColumn * cw;
    v->DrawTextWidthsOffset({x, T}, {(column - fromColumn) * cw, LineHeight}, shown.substr(from, to - from),
                            LineTextColor, LineBackColor, style, cw, !FullWidth);
  }
  if (ExtraLineSpacing > 0) v->FillRect({L, T + LineHeight, R, T + TopMargin}, LineBackColor);
  if (LeftMargin > 0) v->FillRect({L, T, textStart, T + TopMargin}, LineBackColor);
}

void TKVEditorIDE::PaintLineEnd(const TRect& Rect) { PaintColumnGuides(Rect); }

// A guide belongs at its header's distance from FirstColumnNumber: with text starting at 30, a
// scroll of 16, a width of 8, position 9 and first number 1, x is 14 + 64 = 78. Both edges of Rect
// count as inside.
void TKVEditorIDE::PaintColumnGuides(const TRect& Rect) {
  if (!Monospaced) return;
  auto* v = BaseViewOf(Views[PaintView]);
  if (!v) return;
  const int32_t start = TextEdges(PaintView).Left + LeftMargin - HorScroll[PaintView];
  for (const auto& h : ColumnHeaders) {
    if (!h->ColumnGuide) continue;
    const int32_t x = start + (h->Position - FirstColumnNumber) * CharWidth;
    if (Rect.Left <= x && x <= Rect.Right) v->DrawColumnGuide(x);
  }
}

// ---- dragging in the header row ----

int32_t TKVEditorIDE::HeaderColumnAt(int32_t X, TAlternateView AV) {
  const int32_t start = TextEdges(avMain).Left + LeftMargin;
  const int32_t p = X - start + std::max(HorScroll[AV], 0);
  const int32_t w = std::max(DisplayedSpaceWidth, 1);
  // A caret between characters goes to the nearer boundary, a caret on a character to the cell
  // under the pointer. At p = 12 and w = 8 that is column 2 or column 1.
  const int32_t column = CaretBetweenChars(AV) ? (p + w / 2) / w : p / w;
  return std::max(column, 0);
}

// True means the press is used up. A press in the row but over a side margin is swallowed without
// starting a drag.
bool TKVEditorIDE::HeaderMouseDown(int32_t Button, int32_t X, int32_t Y) {
  const TRect edges = TextEdges(avMain);
  if (!RectangularPossible() || Button != 0 || TopMargin <= 0 || Y >= edges.Top + TopMargin) return false;
  if (X >= edges.Right - RightMargin || X < edges.Left + LeftMargin) return true;
  const TAlternateView av = ActiveView;
  // A column of 0 or more is what marks a drag as running; MouseMove and MouseUp test for it.
  HeaderDragColumn = HeaderColumnAt(X, av);
  // No real column is negative, so the first move is sure to differ and sets the selection.
  HeaderDragLastColumn = -1;
  if (Selections[av] && !Selections[av]->IsEmpty()) {
    int32_t top, bottom;
    Selections[av]->GetLines(top, bottom);
    // GetLines may hand the lines over in either order, hence min and max. The drag then keeps to
    // the lines that were selected; -1 below stands for the whole view.
    HeaderDragFirstLine = std::min(top, bottom);
    HeaderDragLastLine = std::max(top, bottom);
  } else {
    HeaderDragFirstLine = -1;
  }
  return true;
}

bool TKVEditorIDE::MouseMove(uint32_t Shift, int32_t X, int32_t Y, TAlternateView AV) {
  if (AV != ActiveView || HeaderDragColumn < 0) return TKVEditorSyntax::MouseMove(Shift, X, Y, AV);
  auto* main = BaseViewOf(Views[avMain]);
  const TRect edges = TextEdges(avMain);
  const int32_t start = edges.Left + LeftMargin, end = edges.Right - RightMargin;
  // The double-click bit is the editor's own and must not reach Qt as a modifier.
  const auto modifiers = Qt::KeyboardModifiers(int(Shift & ~kMouseDoubleClick));
  // Left of the text, scrolling makes sense only while something is scrolled out. The timer gets
  // the edge as its position, not the pointer.
  if (HorScroll[AV] > 0 && X < start) {
    if (main) main->StartScrollTimer(modifiers, start, Y, 1);
    return true;
  }
  if (X > end) {
    if (main) main->StartScrollTimer(modifiers, end, Y, 2);
    return true;
  }
  if (X > start && X < end && main) main->StopScrollTimer();
  const int32_t column = HeaderColumnAt(X, AV);
  // Moves within one column change nothing, so the selection is not rebuilt.
  if (column == HeaderDragLastColumn) return true;
  TTextSelectionRange& sel = *Selections[AV];
  TTextCaretPos a, b;
  if (!sel.IsEmpty()) {
    a.Assign(*sel.From);
    b.Assign(*sel.To);
  } else {
    a.Assign(*Carets[AV]);
    b.Assign(*Carets[AV]);
  }
  HeaderDragLastColumn = column;
  // One end stays at the column of the press while the other follows the pointer; the lines are
  // set separately below.
  MoveCaretToColumn(a, HeaderDragColumn, true, true, false, AV, false, false);
  MoveCaretToColumn(b, column, true, true, false, AV, false, false);
  if (HeaderDragFirstLine < 0 || (Shift & Qt::ControlModifier)) {
    MoveCaretToLine(a, 0, true, AV);
    // The last entry of the line index only closes it, so with a count of 11 the last line is 9.
    // Holding Ctrl selects all lines even if the drag began on a selection.
    MoveCaretToLine(b, std::max(ViewLineCount[AV] - 2, 0), true, AV);
  } else {
    MoveCaretToLine(a, HeaderDragFirstLine, true, AV);
    MoveCaretToLine(b, HeaderDragLastLine, true, AV);
  }
  SelectInView(a, b, true, AV);
  return true;
}

bool TKVEditorIDE::MouseUp(int32_t Button, uint32_t Shift, int32_t X, int32_t Y) {
  if (HeaderDragColumn < 0) return TKVEditorSyntax::MouseUp(Button, Shift, X, Y);
  // The pointer may be released outside the text while the timer is still scrolling.
  if (auto* main = BaseViewOf(Views[avMain])) main->StopScrollTimer();
  HeaderDragColumn = -1;
  return true;
}

}  // namespace vtq
