/*
 * Keeps folding, bookmarks, paragraph marks and the navigator's result attached to a text while it
 * is edited, and renews the analysis in the background. An edit raises ChangeCount and moves the
 * stored positions; where TimerCondition allows, it also restarts AnalysisTimer, whose last tick
 * starts the indentation pass or the navigator's parse. Both remember the ChangeCount they started
 * from, and a result for another count is dropped. Folding ranges are held in paragraph numbers,
 * so code reading LineBreaks first takes a TParagraphPause reaching as far as it needs, and walks
 * over the folding points hold FoldingLock. Work that cannot run while the editor is not shown is
 * noted in the two RestartPending flags and started by ResumeThreads.
 */
#include "editor/hexide/edit_ide.h"

#include <QTimer>

#include <algorithm>
#include <climits>
#include <set>

#include "editor/text/paragraph_thread.h"
#include "syntax/syntax_data.h"

namespace vtq {

// ---- the indentation pass ----

TKVEditorFoldingIndentThread::TKVEditorFoldingIndentThread(TKVEditorIDE& Editor)
    : TThreadKVEditData(Editor.Data),
      editor_(Editor),
      changeAt_(Editor.ChangeCount.load()),
      linesPerPage_(Editor.LinesPerPage[avMain]) {
  // Copied, so that Execute reads its own tab settings and not the editor's while it runs.
  tabs_.TabSize = Editor.TabSize;
  tabs_.TabStops = Editor.TabStops;
}

// The pass answers a pause request by giving up instead of sleeping. Clearing the request and
// setting the event then lets the waiting side go on.
void TKVEditorFoldingIndentThread::Abandon() {
  abandoned_ = true;
  // Terminated first, so that the changing side counts this thread out.
  Terminate();
  PauseRequested.store(false);
  PausedEvent.SetEvent();
}

static bool IsBreakChar(char16_t c) {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

void TKVEditorFoldingIndentThread::Execute() {
  TKVEditorData& text = *Data;
  TIndentFoldingScan scan(linesPerPage_);
  int32_t r = 0;
  PosKVEdit cursor = text.PosAt(0);
  const int32_t size = text.Size;
  while (cursor.Offset < size) {
    // Both requests are looked at once per paragraph, so a very long paragraph delays the answer.
    if (Terminated()) return;
    if (PauseRequested.load()) {
      Abandon();
      return;
    }
    // The indentation, then the rest of the paragraph up to and with its
    // line break (CR LF is one).
    int32_t indent = ParagraphIndent(text, cursor, size, tabs_);
    if (indent >= 0) {
      char16_t c = 0;
      // The break character is consumed by the loop, so the cursor ends up behind it.
      while (cursor.Offset < size && !IsBreakChar(c = text.NextChar(cursor))) {
      }
      if (c == u'\r' && cursor.Offset < size) {
        // Peeks with a copy, so that after a lone CR the next paragraph's first character is not
        // lost.
        PosKVEdit peek = cursor;
        if (text.NextChar(peek) == u'\n') cursor = peek;
      }
    } else {
      // ParagraphIndent stopped after the blank paragraph's line break.
      PosKVEdit back = text.PosAt(std::max(cursor.Offset - text.MinCharBytes, 0));
      // Reads the last character again to see whether the break was a CR, in which case an LF
      // behind it belongs to the same break.
      if (text.NextChar(back) == u'\r' && cursor.Offset < size) {
        PosKVEdit peek = cursor;
        if (text.NextChar(peek) == u'\n') cursor = peek;
      }
    }
    scan.Paragraph(r, indent);
    ++r;
  }
  // Checked once more, because a request may have come in during the last paragraph.
  if (Terminated()) return;
  if (PauseRequested.load()) {
    Abandon();
    return;
  }
  const TTextFoldingParas ranges = scan.Finish(r);
  const uint64_t changeAt = changeAt_;
  TKVEditorIDE& editor = editor_;
  // The lambda holds ranges, a local, by reference; this relies on Synchronize returning after the
  // call has run.
  Synchronize([this, &editor, changeAt, &ranges] {
    if (!Terminated()) editor.IndentFoldingFound(this, changeAt, ranges);
  });
}

// ---- construction ----

TKVEditorIDE::TKVEditorIDE(IKVEditorView* AView) : TKVEditorSyntax(AView) {
  MarginGap = 12;
  // -1 marks an unset bookmark. It lies below any offset, so the shifting in the Data methods
  // leaves it alone.
  Bookmarks.assign(11, -1);
  AnalysisTimer = std::make_unique<QTimer>();
  // The timer ticks every 400 ms, and the analysis starts after kAnalysisTicks ticks without a
  // change.
  AnalysisTimer->setInterval(400);
  QObject::connect(AnalysisTimer.get(), &QTimer::timeout, [this] { AnalysisTimerTick(); });
}

TKVEditorIDE::~TKVEditorIDE() {
  SetNavigatorTree(nullptr);
  // The threads stop before what a late hand-over would write into goes.
  FreeIndentThread();
  if (Navigator && Navigator->IsParsing()) Navigator->CancelParse();
  StopParagraphThread(false);
  AnalysisTimer.reset();
  NavigatorRoot.reset();
  OffsetCorrector.reset();
  Folding.ClearFolding();
}

// ---- folding ----

void TKVEditorIDE::RepaintViews() {
  RepaintView(avMain);
  if (Views[avAlternate]) RepaintView(avAlternate);
}

// Paras counts paragraphs from the one that holds Offset; for offset 0 the base is 0 and no lookup
// is needed. The pause ends before the folding points are touched.
void TKVEditorIDE::ApplyFoldingParas(const TTextFoldingParas& Paras, int32_t Offset) {
  int32_t base = 0;
  if (Offset != 0) {
    TParagraphPause pause(*this, TParagraphPause::pkOffset, Offset);
    base = FindParagraph(Offset);
  }
  if (Folding.ApplyFoldingParas(Paras, base)) RepaintViews();
}

void TKVEditorIDE::RemoveFoldingPoints(bool Folded) { Folding.RemoveFoldingPoints(Folded); }

void TKVEditorIDE::ClearFolding() { Folding.ClearFolding(); }

TTextFoldingParas TKVEditorIDE::CopyFoldingParas(int32_t From, int32_t To) {
  int32_t p0, p1;
  {
    // To is the farther offset, so one pause covers both lookups.
    TParagraphPause pause(*this, TParagraphPause::pkOffset, To);
    p0 = FindParagraph(From);
    p1 = FindParagraphEnding(To);
  }
  return Folding.CopyFoldingParas(p0, p1);
}

void TKVEditorIDE::AddFoldingRanges(const TTextFoldingChars& Ranges) {
  // A copy is needed because the caller may pass PendingRanges itself, which is cleared next and
  // filled again by the conversion.
  TTextFoldingChars ranges = Ranges;
  if (&Ranges == &PendingRanges) {
    PendingRanges.clear();
    PendingRangeMinStop = INT32_MAX;
  }
  TTextFoldingParas paras;
  {
    // Does not wait for the whole text to be counted. Ranges reaching past the counted paragraphs
    // go to PendingRanges and are tried again by ParagraphsCounted.
    TParagraphPause pause(*this, TParagraphPause::pkOffset, 0);
    paras = FoldingCharsToParas(LineBreaks, LineBreakCount, TextSize(), ranges, PendingRanges, PendingRangeMinStop);
  }
  if (!paras.empty()) ApplyFoldingParas(paras, 0);
}

void TKVEditorIDE::ParagraphsCounted() {
  TKVEditorText::ParagraphsCounted();
  if (PendingRanges.empty() || LineBreakCount == 0) return;
  // Waits until the count has reached the nearest end among the pending ranges. With
  // PendingRangeMinStop 5000, a last break at 4200 is too early and one at 5300 starts the retry.
  if (LineBreaks[size_t(LineBreakCount - 1)].offset >= PendingRangeMinStop) AddFoldingRanges(PendingRanges);
}

void TKVEditorIDE::UnfoldAtCarets() {
  UnfoldPending = false;
  if (Folding.Empty()) return;
  std::array<int32_t, 2> para{-1, -1};
  std::array<bool, 2> onHeader{false, false};
  {
    // The pause must reach the farther of the two carets, since both are looked up under it.
    const int32_t far = std::max(GetCaretOffsetInView(avMain), Views[avAlternate] ? GetCaretOffsetInView(avAlternate) : 0);
    TParagraphPause pause(*this, TParagraphPause::pkOffset, far);
    for (TAlternateView av : {avMain, avAlternate}) {
      if (av == avAlternate && !Views[avAlternate]) continue;
      if (!Carets[av]) continue;
      const int32_t offset = Carets[av]->Offset;
      para[av] = FindParagraph(offset);
      const int32_t line = FindLine(offset, av);
      // True when the caret's line is the first of its paragraph. On a wrapped paragraph the later
      // lines are hidden by the fold and do not count as header.
      onHeader[av] = line >= 0 && line < ViewLineCount[av] &&
                     LineBreaks[size_t(para[av])].offset == ViewLines(av)[size_t(line)].offset;
    }
  }
  bool changed = false;
  {
    std::lock_guard<TCriticalSection> guard(FoldingLock());
    const int32_t far = std::max(para[0], para[1]);
    // The points are sorted by first paragraph, so the walk can stop once they start behind both
    // carets.
    for (TFoldingPoint* p = FoldingByStart(); p && p->FirstPara <= far; p = p->NextByStart) {
      if (!p->Folded) continue;
      for (int av = 0; av < 2; ++av) {
        const int32_t c = para[size_t(av)];
        // For a folded range of paragraphs 10 to 20, a caret in 15 opens it, one on the first line
        // of 10 does not, and one on a wrapped second line of 10 does. An absent view has
        // paragraph -1 and matches nothing.
        if (c >= 0 && p->FirstPara <= c && c <= p->LastPara && (p->FirstPara < c || !onHeader[size_t(av)])) {
          p->Folded = false;
          changed = true;
          break;
        }
      }
    }
  }
  if (changed) RepaintViews();
}

// Returns false when no range starts at FirstPara. The lock is released before carets and
// selections are moved out of the range.
bool TKVEditorIDE::SetFolded(int32_t FirstPara, bool Folded) {
  int32_t last = -1;
  {
    std::lock_guard<TCriticalSection> guard(FoldingLock());
    for (TFoldingPoint* p = FoldingByStart(); p && p->FirstPara <= FirstPara; p = p->NextByStart)
      if (p->FirstPara == FirstPara) {
        p->Folded = Folded;
        last = p->LastPara;
      }
  }
  if (last < 0) return false;
  if (Folded) HideFoldedRange(FirstPara, last);
  RepaintViews();
  return true;
}

void TKVEditorIDE::HideFoldedRange(int32_t FirstPara, int32_t LastPara) {
  // The other view is adjusted first, with TUndoOff in force, and the active view last, outside
  // it.
  if (ActiveView == avAlternate) {
    {
      TUndoOff off(*this);
      HideFoldedRangeInView(FirstPara, LastPara, avMain);
    }
    HideFoldedRangeInView(FirstPara, LastPara, avAlternate);
  } else {
    if (Views[avAlternate]) {
      TUndoOff off(*this);
      HideFoldedRangeInView(FirstPara, LastPara, avAlternate);
    }
    HideFoldedRangeInView(FirstPara, LastPara, avMain);
  }
}

void TKVEditorIDE::HideFoldedRangeInView(int32_t FirstPara, int32_t LastPara, TAlternateView AV) {
  // The last entry of LineBreaks closes the text, so a range must end before it.
  if (!Carets[AV] || FirstPara < 0 || LastPara >= LineBreakCount - 1) return;
  int32_t h, m, headerLine;
  {
    TParagraphPause pause(*this, TParagraphPause::pkParagraph, LastPara + 1);
    headerLine = LineOfPara(FirstPara, AV);
    int32_t start = 0;
    LineBounds(headerLine, AV, start, h);
    // Hidden offsets run from h, the end of the header line, up to but not including m. For a
    // range reaching the end of the text m is one more than the size: with 100 characters it is
    // 101, so a caret at 100 counts as hidden too.
    m = LastPara + 1 < LineBreakCount - 1 ? LineBreaks[size_t(LastPara + 1)].offset : TextSize() + 1;
  }
  auto hidden = [&](int32_t o) { return h <= o && o < m; };
  // The top line.
  if (TopLine[AV] < ViewLineCount[AV]) {
    const int32_t top = ViewLines(AV)[size_t(TopLine[AV])].offset;
    if (h < top && top < m) {
      // With synchronised views the top line is set through SetTopLine instead of being assigned
      // directly.
      if (AV == ActiveView && Views[avAlternate] && ViewSync != 0)
        SetTopLine(AV, headerLine);
      else
        TopLine[AV] = headerLine;
    }
  }
  // The selection.
  TTextSelectionRange& sel = *Selections[AV];
  if (!sel.IsEmpty()) {
    const int32_t from = sel.From->Offset, to = sel.To->Offset;
    auto clip = [&](int32_t inside, int32_t other, bool fromInside) {
      (void)inside;
      // If the other end lies in the range too, or the selection is rectangular, nothing useful is
      // left and it collapses to the caret.
      if (sel.Rectangular || (h <= other && other <= m)) {
        SelectOffsetsInView(Carets[AV]->Offset, Carets[AV]->Offset, false, AV);
      } else {
        // The hidden end moves to the edge nearer to the other end. With h 50 and m 120, a
        // selection 30 to 80 becomes 30 to 50, and 80 to 200 becomes 120 to 200.
        const int32_t edge = other < h ? h : m;
        if (fromInside)
          SelectOffsetsInView(edge, other, false, AV);
        else
          SelectOffsetsInView(other, edge, false, AV);
      }
    };
    if (hidden(from))
      clip(from, to, true);
    else if (hidden(to))
      clip(to, from, false);
  }
  // The caret shows at the end of the header line.
  if (hidden(Carets[AV]->Offset)) {
    if (HasSelection()) {
      SetCaretOffsetInView(AV, Selections[AV]->To->Offset);
    } else {
      StickyLine = headerLine;
      PlaceCaret(*Carets[AV], std::min(h, TextSize()), AV, false, false);
      CaretMoved();
    }
  }
}

void TKVEditorIDE::CaretMoved() {
  // Within an update the lines may not be up to date, so the unfolding is left to FlushUpdates.
  if (UpdateCount > 0)
    UnfoldPending = true;
  else
    UnfoldAtCarets();
  TKVEditorSyntax::CaretMoved();
}

void TKVEditorIDE::FlushUpdates(bool ScrollToCaret) {
  // Unfolds before the base class scrolls and paints, so that it works with the lines as they will
  // be shown.
  if (UnfoldPending) UnfoldAtCarets();
  TKVEditorText::FlushUpdates(ScrollToCaret);
}

// ---- lines across folded ranges ----

TFoldingPoint* TKVEditorIDE::OutermostFolded(int32_t P) const {
  // Callers hold FoldingLock. As points are sorted by start, the first folded one containing P
  // encloses any nested ones: with 5 to 30 and 10 to 20 folded, paragraph 15 gives 5 to 30.
  for (TFoldingPoint* p = FoldingByStart(); p && p->FirstPara <= P; p = p->NextByStart)
    if (p->Folded && P <= p->LastPara) return p;
  return nullptr;
}

int32_t TKVEditorIDE::ParaOfLine(int32_t Line, TAlternateView AV) {
  // Without wrapped lines of its own a view uses the paragraphs as lines, so both numbers are the
  // same.
  if (ViewLineSource[AV] == vlsParagraphs) return Line;
  return FindParagraph(ViewLines(AV)[size_t(Line)].offset);
}

int32_t TKVEditorIDE::LineOfPara(int32_t Para, TAlternateView AV) {
  if (ViewLineSource[AV] == vlsParagraphs) return Para;
  const int32_t offset = LineBreaks[size_t(Para)].offset;
  auto& lines = ViewLines(AV);
  const auto end = lines.begin() + ViewLineCount[AV];
  // A paragraph's first line has the paragraph's own offset, so the first line not before that
  // offset is the one wanted.
  auto it = std::lower_bound(lines.begin(), end, offset,
                             [](const TKVEditorLineBreak& b, int32_t o) { return b.offset < o; });
  return int32_t(it - lines.begin());
}

bool TKVEditorIDE::IsLineHidden(int32_t Line, TAlternateView AV) {
  // The closing line counts as visible, so walks over hidden lines come to an end there.
  if (IgnoreFolding || Line < 0 || Line >= ViewLineCount[AV] - 1) return false;
  const int32_t p = ParaOfLine(Line, AV);
  std::lock_guard<TCriticalSection> guard(FoldingLock());
  TFoldingPoint* f = OutermostFolded(p);
  // Within the header paragraph just its first line stays visible; wrapped lines after it are
  // hidden with the rest.
  return f && (p > f->FirstPara || Line != LineOfPara(f->FirstPara, AV));
}

// The visible line after Line (any line), or the closing line past the end.
int32_t TKVEditorIDE::NextVisibleLine(int32_t Line, TAlternateView AV) {
  const int32_t p = ParaOfLine(Line, AV);
  std::lock_guard<TCriticalSection> guard(FoldingLock());
  // From anywhere in a folded range, its header included, the next line is that of the paragraph
  // behind it: 10 to 20 folded leads to 21. The minimum keeps the index on the closing entry at
  // most.
  if (TFoldingPoint* f = OutermostFolded(p)) return LineOfPara(std::min(f->LastPara + 1, LineBreakCount - 1), AV);
  return Line + 1;
}

// The visible line before Line, or -1.
int32_t TKVEditorIDE::PrevVisibleLine(int32_t Line, TAlternateView AV) {
  const int32_t l = Line - 1;
  if (l < 0) return -1;
  const int32_t p = ParaOfLine(l, AV);
  std::lock_guard<TCriticalSection> guard(FoldingLock());
  // Going up into a folded range lands on its header, the one line of it that shows.
  if (TFoldingPoint* f = OutermostFolded(p)) return LineOfPara(f->FirstPara, AV);
  return l;
}

int32_t TKVEditorIDE::CountLines(int32_t FromLine, int32_t ToLine, TAlternateView AV) {
  if (IgnoreFolding || Folding.Empty()) return ToLine - FromLine;
  TParagraphPause pause(*this, TParagraphPause::pkOffset, TextSize());
  int32_t count = 0;
  if (FromLine < ToLine) {
    for (int32_t l = NextVisibleLine(FromLine, AV); l <= ToLine && l < ViewLineCount[AV]; l = NextVisibleLine(l, AV))
      ++count;
  } else {
    for (int32_t l = PrevVisibleLine(FromLine, AV); l >= ToLine && l >= 0; l = PrevVisibleLine(l, AV)) --count;
  }
  return count;
}

int32_t TKVEditorIDE::FindLineRelative(int32_t Line, int32_t Delta, TAlternateView AV, int32_t Fallback) {
  if (IgnoreFolding || Folding.Empty()) return TKVEditorText::FindLineRelative(Line, Delta, AV, Fallback);
  // The walk may reach far: the count must be complete.
  TParagraphPause pause(*this, TParagraphPause::pkOffset, TextSize());
  // The last entry is the closing line, so the last real line is two below the count.
  const int32_t lastLine = ViewLineCount[AV] - 2;
  if (lastLine < 0) return 0;
  if (Delta > 0) {
    // A Fallback of 0 or more is the answer for a move past the end; a negative one makes the walk
    // stop at the last line it reached.
    if (Line >= lastLine) return Fallback >= 0 ? Fallback : Line;
    int32_t result = Line, l = Line;
    for (int32_t n = 0; n < Delta; ++n) {
      l = NextVisibleLine(l, AV);
      if (l > lastLine) return Fallback >= 0 ? Fallback : result;
      result = l;
    }
    return result;
  }
  if (Delta < 0) {
    if (Line <= 0) return 0;
    int32_t result = Line, l = Line;
    for (int32_t n = 0; n > Delta; --n) {
      l = PrevVisibleLine(l, AV);
      if (l < 0) return Fallback >= 0 ? 0 : result;
      result = l;
    }
    return result;
  }
  // Delta 0: a hidden line snaps to the next visible one, or, with none
  // after it, to the header of the range hiding it.
  int32_t l = std::clamp(Line, 0, lastLine);
  int32_t forward = l;
  while (forward <= lastLine && IsLineHidden(forward, AV)) forward = NextVisibleLine(forward, AV);
  if (forward <= lastLine) return forward;
  while (l > 0 && IsLineHidden(l, AV)) {
    const int32_t p = ParaOfLine(l, AV);
    std::lock_guard<TCriticalSection> guard(FoldingLock());
    TFoldingPoint* f = OutermostFolded(p);
    // The loop then tests the header again, as it may be hidden in turn. Without a range the step
    // of one line keeps the loop moving.
    l = f ? LineOfPara(f->FirstPara, AV) : l - 1;
  }
  return l;
}

// ---- bookmarks and paragraph marks ----

void TKVEditorIDE::ResetBookmarks() {
  BookmarkCount = 11;
  Bookmarks.assign(11, -1);
}

void TKVEditorIDE::ClearParaMarks(bool ResetMarks) {
  {
    // The array is cleared with the paragraph count paused, since AllocLineBreaks resizes the same
    // array.
    TParagraphPause pause(*this, TParagraphPause::pkOffset, 0);
    ParaMarks.clear();
  }
  if (ResetMarks) ResetBookmarks();
  RepaintViews();
}

int32_t TKVEditorIDE::BookmarkAtLine(int32_t Line, TAlternateView AV) {
  TParagraphPause pause(*this, TParagraphPause::pkOffset, TextSize());
  return BookmarkOnLine(Line, AV);
}

uint8_t TKVEditorIDE::GetParaIcons(int32_t Para) {
  TParagraphPause pause(*this, TParagraphPause::pkParagraph, Para);
  if (Para < 0 || size_t(Para) >= ParaMarks.size()) return 0;
  // The icons are bits 16 to 23; the cast cuts off what lies above. 0x00050000 gives 5, and a
  // paragraph outside the array gives 0.
  return uint8_t(ParaMarks[size_t(Para)] >> 16);
}

void TKVEditorIDE::AllocLineBreaks(int32_t Capacity) {
  TKVEditorText::AllocLineBreaks(Capacity);
  // Marks follow the capacity of LineBreaks, but an empty array stays empty until marks are
  // needed.
  if (!ParaMarks.empty() && int32_t(ParaMarks.size()) != Capacity) ParaMarks.resize(size_t(Capacity));
}

// ---- following edits ----

void TKVEditorIDE::NoteChange(int32_t Offset, int32_t Delta) {
  // Raised before the condition is tested, so that running passes are outdated even when no timer
  // is started.
  ++ChangeCount;
  if (!TimerCondition()) return;
  // The logged shifts let ToParsedText and ToCurrentText convert between the parsed text and the
  // present one. A change that moves nothing is left out.
  if (OffsetCorrector && Delta != 0) OffsetCorrector->AddChange(Offset, Delta);
  RestartAnalysisTimer();
}

void TKVEditorIDE::DoDeletedParas(int32_t First, int32_t Count) {
  if (!ParaMarks.empty()) {
    const size_t n = ParaMarks.size();
    // Moves the later marks down in ascending order, so none is overwritten before it is copied.
    // With First 1 and Count 2, mark 3 goes to 1 and mark 4 to 2.
    for (size_t i = size_t(First); i + size_t(Count) < n; ++i) ParaMarks[i] = ParaMarks[i + size_t(Count)];
  }
  if (Folding.DeleteFoldingParas(First, Count) >= 0) RepaintViews();
}

void TKVEditorIDE::InsertedParas(int32_t First, int32_t Count, int32_t OldCount) {
  if (!ParaMarks.empty()) {
    if (ParaMarks.size() < size_t(OldCount + Count)) ParaMarks.resize(size_t(OldCount + Count));
    // Goes from the end down, since source and target overlap. With 5 paragraphs, First 2 and
    // Count 3, marks 4, 3 and 2 go to 7, 6 and 5, and 2 to 4 are cleared.
    for (int32_t i = OldCount - 1; i >= First; --i) ParaMarks[size_t(i + Count)] = ParaMarks[size_t(i)];
    for (int32_t i = First; i < First + Count; ++i) ParaMarks[size_t(i)] = 0;
  }
  Folding.InsertFoldingParas(First, Count);
}

void TKVEditorIDE::DoDeleted(int32_t Offset, int32_t Length) {
  // Looked up before the base class changes LineBreaks, as the positions are those of the old
  // text.
  const int32_t p = FindParagraph(Offset);
  const bool inside = LineBreaks[size_t(p)].offset < Offset;
  const int32_t n0 = LineBreakCount;
  TKVEditorText::DoDeleted(Offset, Length);
  // A paragraph the deletion starts inside survives and keeps its marks, so the paragraphs lost
  // begin with the next one.
  if (LineBreakCount < n0) DoDeletedParas(inside ? p + 1 : p, n0 - LineBreakCount);
  NoteChange(Offset, -Length);
}

void TKVEditorIDE::DoInserted(int32_t Offset, int32_t Length) {
  const int32_t p = FindParagraph(Offset);
  const bool inside = LineBreaks[size_t(p)].offset < Offset;
  const int32_t n0 = LineBreakCount;
  TKVEditorText::DoInserted(Offset, Length);
  // Text inserted inside a paragraph puts the new ones behind it; at its start they go before it,
  // and its marks and folding move along.
  if (LineBreakCount > n0) InsertedParas(inside ? p + 1 : p, LineBreakCount - n0, n0);
  NoteChange(Offset, Length);
}

void TKVEditorIDE::DoReplaced(int32_t Offset, int32_t RemovedLength, int32_t InsertedLength) {
  int32_t p = FindParagraph(Offset);
  const int32_t f = FindParagraph(Offset + RemovedLength) - p;
  if (LineBreaks[size_t(p)].offset < Offset) ++p;
  const int32_t n0 = LineBreakCount;
  TKVEditorText::DoReplaced(Offset, RemovedLength, InsertedLength);
  // f is the number of breaks removed and h the number put in. If f is 3 and the count falls by 2,
  // h is 1: the first paragraph after p's place keeps its marks and two are deleted.
  const int32_t h = f + LineBreakCount - n0;
  if (h < f) DoDeletedParas(p + h, f - h);
  if (h > f) InsertedParas(p + f, h - f, n0);
  ++ChangeCount;
  if (TimerCondition()) {
    // The shift is logged at the end of the common part: 5 characters at 100 replaced by 8 is a
    // change of 3 at 105.
    if (OffsetCorrector && RemovedLength != InsertedLength)
      OffsetCorrector->AddChange(Offset + std::min(RemovedLength, InsertedLength), InsertedLength - RemovedLength);
    RestartAnalysisTimer();
  }
}

void TKVEditorIDE::DataDeleted(int32_t Offset, std::unique_ptr<TKVEditorData> Removed, int32_t Length) {
  // Bookmarks behind the deletion move back, and those inside it land on its start: deleting 20 at
  // 100 takes 150 to 130 and 110 to 100. Slot 0 is left out.
  for (int32_t n = 1; n < BookmarkCount && n < int32_t(Bookmarks.size()); ++n)
    if (Bookmarks[size_t(n)] > Offset) Bookmarks[size_t(n)] = std::max(Bookmarks[size_t(n)] - Length, Offset);
  ++ChangeCount;
  TKVEditorSyntax::DataDeleted(Offset, std::move(Removed), Length);
}

void TKVEditorIDE::DataInserted(int32_t Offset, std::unique_ptr<TKVEditorData> Inserted, int32_t Length) {
  // A bookmark right at the insertion point moves with the text that followed it.
  for (int32_t n = 1; n < BookmarkCount && n < int32_t(Bookmarks.size()); ++n)
    if (Bookmarks[size_t(n)] >= Offset) Bookmarks[size_t(n)] += Length;
  ++ChangeCount;
  TKVEditorSyntax::DataInserted(Offset, std::move(Inserted), Length);
}

void TKVEditorIDE::DataReplaced(int32_t Offset, std::unique_ptr<TKVEditorData> Removed,
                                std::unique_ptr<TKVEditorData> Inserted, int32_t RemovedLength,
                                int32_t InsertedLength) {
  // Bookmarks before e keep their offset, later ones shift but not below e. Replacing 10
  // characters at 100 by 4 makes e 104: 112 becomes 106, and 106 becomes 104.
  const int32_t e = Offset + std::min(RemovedLength, InsertedLength);
  for (int32_t n = 1; n < BookmarkCount && n < int32_t(Bookmarks.size()); ++n)
    if (Bookmarks[size_t(n)] >= e)
      Bookmarks[size_t(n)] = std::max(Bookmarks[size_t(n)] + InsertedLength - RemovedLength, e);
  ++ChangeCount;
  TKVEditorSyntax::DataReplaced(Offset, std::move(Removed), std::move(Inserted), RemovedLength, InsertedLength);
}

void TKVEditorIDE::DataAppended(TKVEditorData* Inserted, int32_t Length) {
  const int32_t n0 = LineBreakCount;
  BeginUpdate();
  TKVEditorSyntax::DataAppended(Inserted, Length);
  // The old last entry is cleared too, because the appended text may continue from there.
  if (!ParaMarks.empty())
    for (int32_t i = std::max(n0 - 1, 0); i < LineBreakCount && size_t(i) < ParaMarks.size(); ++i)
      ParaMarks[size_t(i)] = 0;
  EndUpdate();
  ++ChangeCount;
  if (TimerCondition()) RestartAnalysisTimer();
}

void TKVEditorIDE::FullRelayout() {
  TKVEditorText::FullRelayout();
  if (TimerCondition()) RestartAnalysisTimer();
}

// The parse is cancelled first, so that it brings no new result. The tree and SelectedElement
// refer to nodes of the root and are let go before it is freed.
void TKVEditorIDE::DropNavigatorResult() {
  if (!Navigator) return;
  Navigator->CancelParse();
  if (NavigatorTree) ClearTree(false);
  SelectedElement = nullptr;
  NavigatorRoot.reset();
  if (Navigator->ColorData) Navigator->ColorData->Clear();
}

void TKVEditorIDE::DataLoaded() {
  ++ChangeCount;
  // Timer, pass and parse all belong to the old text and end before the base class takes up the
  // new one.
  StopAnalysisTimer();
  FreeIndentThread();
  PendingRanges.clear();
  PendingRangeMinStop = INT32_MAX;
  DropNavigatorResult();
  // The flag holds for one load and is cleared by it.
  if (KeepFoldingOnLoad) {
    KeepFoldingOnLoad = false;
  } else {
    ClearFolding();
    ClearParaMarks(true);
  }
  TKVEditorSyntax::DataLoaded();
  // A new text is analysed at once, without waiting for the timer.
  if (TextSize() > 0) {
    StartNavigatorParse();
    StartIndentFolding();
  }
}

void TKVEditorIDE::SyncDataUpdate() {
  if (SyncFrom < 0) return;
  ++ChangeCount;
  StopAnalysisTimer();
  TKVEditorText::SyncDataUpdate();
  if (TextSize() > 0) {
    StartNavigatorParse();
    StartIndentFolding();
  }
}

void TKVEditorIDE::SyncDataRebuild(bool KeepFolding) {
  ++ChangeCount;
  if (SyncFrom < 0) {
    // The last break standing at the end of the text means the lines are complete, so there is
    // nothing to rebuild.
    if (LineBreakCount > 0 && LineBreaks[size_t(LineBreakCount - 1)].offset == TextSize()) return;
    if (!KeepFolding) {
      // Goes through RecordSyncRemoval so that an open undo step can keep the ranges cleared here.
      RecordSyncRemoval([this] { ClearFolding(); });
      ClearParaMarks(true);
    }
    TKVEditorSyntax::SyncDataRebuild(KeepFolding);
    return;
  }
  StopAnalysisTimer();
  FreeIndentThread();
  DropNavigatorResult();
  if (!KeepFolding) {
    RecordSyncRemoval([this] { ClearFolding(); });
    ClearParaMarks(true);
  }
  TKVEditorSyntax::SyncDataRebuild(KeepFolding);
  if (TextSize() > 0) {
    StartNavigatorParse();
    StartIndentFolding();
  }
}

void TKVEditorIDE::SyncDataUpdateParas(int32_t First, int32_t OldCount, int32_t NewCount) {
  if (!ParaMarks.empty()) {
    // The marks after the replaced paragraphs move with them; the new ones get none.
    const size_t first = size_t(std::clamp(First, 0, int32_t(ParaMarks.size())));
    const size_t rest = std::min(ParaMarks.size(), first + size_t(std::max(OldCount, 0)));
    // Builds the new array from the marks before, zeros, and the marks behind. Six marks with
    // First 2, OldCount 1 and NewCount 3 give 2 + 3 + 3 = 8. It does not get shorter than it was.
    std::vector<uint32_t> marks(ParaMarks.begin(), ParaMarks.begin() + std::ptrdiff_t(first));
    marks.resize(first + size_t(std::max(NewCount, 0)), 0);
    marks.insert(marks.end(), ParaMarks.begin() + std::ptrdiff_t(rest), ParaMarks.end());
    if (marks.size() < ParaMarks.size()) marks.resize(ParaMarks.size(), 0);
    ParaMarks = std::move(marks);
  }
  RecordSyncRemoval([&] { Folding.ReplaceFoldingParas(First, OldCount, NewCount); });
  if (FoldingMode == 3 || Navigator) RestartAnalysisTimer();
}

// Runs Remove and notes in the pending undo step which folding ranges vanished. Without a usable
// step, or without ranges, it just runs Remove.
void TKVEditorIDE::RecordSyncRemoval(const std::function<void()>& Remove) {
  auto* item = dynamic_cast<TKVEditorUndoEdit*>(PendingEdit.get());
  if (!item || !item->SyncBracket || item->Overflowed || Folding.Empty()) {
    Remove();
    return;
  }
  std::lock_guard<TCriticalSection> guard(FoldingLock());
  // The values are copied because Remove may free the points. Afterwards the old pointers are
  // compared with those still in the list but not followed.
  std::vector<std::pair<const TFoldingPoint*, TTextFoldingPara>> before;
  for (const TFoldingPoint* p = FoldingByStart(); p; p = p->NextByStart)
    before.push_back({p, TTextFoldingPara{p->FirstPara, p->LastPara, uint8_t(p->Folded ? 1 : 0)}});
  Remove();
  std::set<const TFoldingPoint*> kept;
  for (const TFoldingPoint* p = FoldingByStart(); p; p = p->NextByStart) kept.insert(p);
  TTextFoldingParas removed;
  for (const auto& [p, para] : before)
    if (!kept.count(p)) removed.push_back(para);
  item->AddSyncParasBefore(removed);
}

// ---- analysis timer and threads ----

bool TKVEditorIDE::AnalysisTimerActive() const { return AnalysisTimer && AnalysisTimer->isActive(); }

void TKVEditorIDE::RestartAnalysisTimer() {
  // Resetting the count puts the analysis off again, so steady typing keeps it waiting; a running
  // timer is left running.
  AnalysisTicks = 0;
  if (AnalysisTimer && !AnalysisTimer->isActive()) AnalysisTimer->start();
}

void TKVEditorIDE::StopAnalysisTimer() {
  if (AnalysisTimer) AnalysisTimer->stop();
}

void TKVEditorIDE::AnalysisTimerTick() {
  if (++AnalysisTicks < kAnalysisTicks) return;
  StopAnalysisTimer();
  StartIndentFolding();
  StartNavigatorParse();
}

void TKVEditorIDE::FreeIndentThread() {
  if (!IndentThread) return;
  TKVEditorFoldingIndentThread* t = IndentThread;
  // Cleared before the thread is freed, so a result arriving meanwhile fails the test in
  // IndentFoldingFound.
  IndentThread = nullptr;
  TThread::Free(t);
}

void TKVEditorIDE::WaitForIndentFolding() {
  if (IndentThread) IndentThread->WaitFor();
}

void TKVEditorIDE::StartIndentFolding() {
  if (IndentRestartPending || FoldingMode != 3 || TextSize() == 0) return;
  FreeIndentThread();
  // An editor not being shown starts no pass but owes one, which ResumeThreads starts.
  if (!IsCurrentEditor()) {
    IndentRestartPending = true;
    return;
  }
  IndentThread = new TKVEditorFoldingIndentThread(*this);
  ++IndentPassesStarted;
  IndentThread->Start();
}

void TKVEditorIDE::IndentFoldingFound(TKVEditorFoldingIndentThread* Pass, uint64_t ChangeAt,
                                      const TTextFoldingParas& Ranges) {
  // A result for a text that has changed since, or of a pass given up, is dropped.
  if (Pass != IndentThread || Pass->Terminated() || ChangeAt != ChangeCount.load()) return;
  // Done for an empty result as well, so that a text without indented blocks loses the points
  // found earlier.
  Folding.RemoveFoldingPoints(false);
  if (!Ranges.empty()) Folding.ApplyFoldingParas(Ranges, 0);
  RepaintViews();
}

void TKVEditorIDE::StartNavigatorParse() {
  if (NavigatorRestartPending || !Navigator) return;
  const int32_t size = TextSize();
  if (size < 1 || size >= kLazyLoadThreshold) return;
  // Without a tree to fill or a folding mode that uses the parser, nobody needs the result.
  if (!NavigatorTree && FoldingMode != 1 && FoldingMode != 2) return;
  if (!IsCurrentEditor()) {
    NavigatorRestartPending = true;
    return;
  }
  if (Navigator->IsParsing()) return;
  BeginParse();
}

void TKVEditorIDE::BeginParse() {
  // Taken before the parse starts, so any later edit makes the result count as outdated.
  parseChangeAt_ = ChangeCount.load();
  ++NavigatorParsesStarted;
  if (Navigator->ColorData) ColoringPending = true;
  Navigator->StartParse(Data, FoldingMode == 1 || FoldingMode == 2 ? FoldingMode : 0, [this] { NavigatorParsed(); });
}

void TKVEditorIDE::NavigatorParsed() {
  // A result for an older text is dropped; the change restarted the timer.
  if (!Navigator || parseChangeAt_ != ChangeCount.load()) return;
  if (!Navigator->ParsedData) return;
  // The tree still refers to the old root, so it is cleared before that root is replaced. The new
  // root takes over state from the old one while it still exists.
  if (NavigatorTree) ClearTree(true);
  std::unique_ptr<TFileNavigatorData> root = Navigator->TakeParsedData();
  if (NavigatorRoot)
    root->TakeOverState(NavigatorRoot.get(), SelectedElement);
  else
    SelectedElement = nullptr;
  NavigatorRoot = std::move(root);
  if (NavigatorTree) FillNavigatorTree();
  if (FoldingMode == 1 || FoldingMode == 2) {
    Folding.RemoveFoldingPoints(false);
    if (!Navigator->FoldingRanges.empty()) AddFoldingRanges(Navigator->FoldingRanges);
  }
  // The result fits the present text, so the logged shifts start from nothing. The corrector is
  // first created here; edits before the first result need no log.
  if (OffsetCorrector)
    OffsetCorrector->Clear();
  else
    OffsetCorrector = std::make_unique<TOffsetCorrector>();
  if (Navigator->ColorData) ColoringPending = false;
  RepaintViews();
}

int32_t TKVEditorIDE::ToParsedText(int32_t Offset) const {
  if (!OffsetCorrector || OffsetCorrector->ChangeCount() == 0) return Offset;
  // Undoes the shifts since the parse: after inserting 5 characters at 10, offset 30 now is 25 in
  // the parsed text.
  return OffsetCorrector->AfterToBefore(Offset, OffsetCorrector->ChangeCount(), 0);
}

int32_t TKVEditorIDE::ToCurrentText(int32_t Offset) const {
  if (!OffsetCorrector || OffsetCorrector->ChangeCount() == 0) return Offset;
  return std::clamp(OffsetCorrector->BeforeToAfterRange(Offset, 0, OffsetCorrector->ChangeCount()), 0, TextSize());
}

void TKVEditorIDE::GoToNavigatorElement(TFileNavigatorDataNode* Element, bool Select) {
  if (!Element) return;
  TFileNavigatorDataRange* target = nullptr;
  // Repeated calls step through the element's ranges and go back to the first after the last. With
  // the caret outside them the main range is the target.
  if (TFileNavigatorDataRange* r = Element->FindRange(ToParsedText(GetCaretOffset())))
    target = r->NextRange ? r->NextRange : Element->FirstRange;
  else
    target = Element->MainRange;
  if (!target) return;
  const int32_t start = ToCurrentText(target->Start), stop = ToCurrentText(target->Stop);
  BeginUpdate();
  SetCaretOffset(start);
  if (Select) {
    SelectOffsetsInView(stop, start, false, ActiveView);
    ScrollSelectionIntoView(true);
  } else {
    ScrollRangeIntoView(start, stop, true);
    ScrollCaretIntoView(ActiveView);
  }
  EndUpdate();
}

void TKVEditorIDE::CompleteSyntax(bool Previous) {
  if (!Navigator) {
    TKVEditorSyntax::CompleteSyntax(Previous);
    return;
  }
  if (!NavigatorRoot) return;
  const int32_t q = ToParsedText(GetCaretOffset());
  const int32_t first = NavigatorRoot->FindRangeAt(q, true);
  if (first < 0) return;
  TFileNavigatorDataRange* linked = nullptr;
  for (int32_t i = first; i < NavigatorRoot->RangeCount(); ++i) {
    TFileNavigatorDataRange* r = NavigatorRoot->Ranges(i);
    // The ranges are taken in order of their start, so none after this one can hold the caret.
    if (r->Start > q) break;
    if (r->Linked()) {
      linked = r;
      break;
    }
  }
  if (!linked) return;
  TFileNavigatorDataRange* target;
  // The linked ranges act as a ring: stepping back from the first walks to the last, and stepping
  // on from the last walks back to the first.
  if (Previous) {
    target = linked->PrevRange;
    if (!target)
      for (target = linked; target->NextRange;) target = target->NextRange;
  } else {
    target = linked->NextRange;
    if (!target)
      for (target = linked; target->PrevRange;) target = target->PrevRange;
  }
  BeginUpdate();
  SetCaretOffset(ToCurrentText(target->Start));
  ScrollCaretToCenter(true);
  EndUpdate();
}

void TKVEditorIDE::SuspendThreads() {
  // Both flags are worked out before the timer and the pass are stopped below. A running timer
  // counts as well, since the analysis it was waiting for is still owed.
  NavigatorRestartPending = Navigator && (Navigator->IsParsing() || AnalysisTimerActive());
  IndentRestartPending = FoldingMode == 3 && (IndentRunning() || AnalysisTimerActive());
  StopAnalysisTimer();
  // An abandoned or finished pass is freed here; a running one stops and is owed.
  FreeIndentThread();
  TKVEditorText::SuspendThreads();
}

void TKVEditorIDE::ResumeThreads() {
  if (NavigatorRestartPending) {
    // Cleared before the call, because StartNavigatorParse returns at once while the flag is set.
    // The indentation flag below works the same way.
    NavigatorRestartPending = false;
    StartNavigatorParse();
  }
  if (IndentRestartPending) {
    IndentRestartPending = false;
    StartIndentFolding();
  }
  TKVEditorText::ResumeThreads();
}

// Sets no restart flags, so unlike after SuspendThreads nothing stopped here is owed.
void TKVEditorIDE::TerminateThreads() {
  if (Navigator && Navigator->IsParsing()) Navigator->CancelParse();
  FreeIndentThread();
  TKVEditorSyntax::TerminateThreads();
}

}  // namespace vtq
