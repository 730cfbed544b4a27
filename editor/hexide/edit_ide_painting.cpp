// Painting of the folding editor: the lines folding hides, the background of
// marked paragraphs, the folding gutter with its boxes, range lines and icon
// boxes, and the clicks in the gutter that fold and unfold.
#include <algorithm>

#include "editor/core/editor_view_qt.h"
#include "editor/hexide/edit_ide.h"
#include "syntax/syntax_colors.h"

namespace vtq {

namespace {

TKVEditorBaseView* BaseViewOf(IKVEditorView* V) { return dynamic_cast<TKVEditorBaseView*>(V); }

}  // namespace

// Asks the main view even when the alternate one is being painted, so both follow one setting.
bool TKVEditorIDE::GutterShown() const {
  auto* v = BaseViewOf(Views[avMain]);
  return v && v->Gutter;
}

// A wrapped paragraph takes several view lines, and only the one that shares its offset is its
// start. The closing entry of the line index is rejected, as are numbers out of range.
bool TKVEditorIDE::IsParagraphStart(int32_t Line, int32_t Para, TAlternateView AV) {
  if (Line < 0 || Line >= ViewLineCount[AV] - 1 || Para < 0 || Para >= LineBreakCount) return false;
  return ViewLines(AV)[size_t(Line)].offset == LineBreaks[size_t(Para)].offset;
}

// Gives the lowest bookmark number on the line, or 0 for none, which is why entry 0 is not
// searched.
int32_t TKVEditorIDE::BookmarkOnLine(int32_t Line, TAlternateView AV) {
  if (Line < 0 || Line >= ViewLineCount[AV] - 1) return 0;
  const int32_t start = ViewLines(AV)[size_t(Line)].offset, stop = ViewLines(AV)[size_t(Line + 1)].offset;
  const bool last = Line == ViewLineCount[AV] - 2;
  for (int32_t n = 1; n < BookmarkCount && n < int32_t(Bookmarks.size()); ++n) {
    const int32_t b = Bookmarks[size_t(n)];
    // A line covers its start but not its end, which belongs to the next one. The last line has no
    // next, so if it runs from 40 to 50, a bookmark at 50 still counts for it.
    if (b >= start && (b < stop || (last && b == stop))) return n;
  }
  return 0;
}

// ---- the whole view ----

void TKVEditorIDE::Paint(const TRect& Rect, TAlternateView AV) {
  auto* v = BaseViewOf(Views[AV]);
  if (!v) return;
  const TRect edges = TextEdges(AV);
  TRect r = Rect;
  const int32_t textTop = edges.Top + TopMargin;
  if (r.Top < textTop) {
    if (TopMargin > 0) PaintLineExtras(-1, AV);
    // The header row is done, so the rest of the paint covers only the text below it.
    r.Top = textTop;
    if (r.IsEmpty()) return;
  }
  // Kept at 1 or more because it divides the pixel rows below.
  const int32_t pitch = std::max(LineHeight + ExtraLineSpacing, 1);
  if (Data && TextSize() > 0 && LineHeight > 0 && (ViewLineCount[AV] >= 2 || ParagraphThread)) {
    const int32_t first = FindLineRelative(TopLine[AV], (r.Top - textTop) / pitch, AV, -1);
    const int32_t lastShown = FindLineRelative(TopLine[AV], LinesPerPage[AV], AV, -1);
    // Falls through to the empty-area code when the rectangle begins below the last line or the
    // last shown row.
    if (first <= ViewLineCount[AV] - 2 && first <= lastShown) {
      const int32_t last = std::min(FindLineRelative(TopLine[AV], (r.Bottom - textTop) / pitch, AV, -1), lastShown);
      PaintLines(first, last, AV);
      return;
    }
  }
  // An empty range: the start lies beyond any end, so nothing is left marked for repainting.
  DirtyFrom[AV] = INT32_MAX;
  DirtyTo[AV] = -1;
  v->PaintRect(r);
  PaintView = AV;
  PaintActiveLineColors(-1);
  // The margin and the text area have different colours, so a rectangle crossing this x is filled
  // in two pieces. With the border at 40, a rectangle from 10 to 100 splits into 10 to 40 and 40
  // to 100.
  const int32_t marginLeft = std::max(r.Left, edges.Left), marginRight = edges.Left + LeftMargin;
  if (marginRight <= r.Left) {
    v->FillRect(r, v->ViewColor);
  } else if (marginRight >= r.Right) {
    v->FillRect(r, LineBackColor);
  } else {
    v->FillRect({marginLeft, r.Top, marginRight, r.Bottom}, LineBackColor);
    v->FillRect({marginRight, r.Top, r.Right, r.Bottom}, v->ViewColor);
  }
  // Guides run on below the text but are cut off at the margin.
  PaintColumnGuides({std::max(r.Left, marginRight), r.Top, r.Right, r.Bottom});
  v->AfterPaint();
}

void TKVEditorIDE::PaintRange(int32_t FirstLine, int32_t LastLine, bool Flag) {
  // Clears the flag however the base call ends; otherwise later screen paints would show folded
  // lines.
  struct TRestore {
    bool& flag;
    ~TRestore() { flag = false; }
  } restore{IgnoreFolding};
  // While this is set, both passes start with a null fold cursor, so no line counts as hidden.
  IgnoreFolding = !Flag;
  TKVEditorSyntax::PaintRange(FirstLine, LastLine, Flag);
}

// ---- the text pass ----

// FoldingLock is taken after the pass paused the paragraph thread.
void TKVEditorIDE::PaintLinesBegin(int32_t Last) {
  TKVEditorSyntax::PaintLinesBegin(Last);
  FoldingLock().lock();
}

void TKVEditorIDE::PaintLinesEnd() {
  // Undone in the reverse order of PaintLinesBegin: the lock goes first, then the base class ends
  // its pass.
  FoldingLock().unlock();
  TKVEditorSyntax::PaintLinesEnd();
}

void TKVEditorIDE::PaintLineBegin(int32_t First) {
  TKVEditorSyntax::PaintLineBegin(First);
  // The cursor only moves forward through the points sorted by start, so each pass has to begin at
  // the head of the list.
  PaintFoldCursor = IgnoreFolding ? nullptr : FoldingByStart();
  NumberParagraph = FindParagraph(ViewLines(PaintView)[size_t(First)].offset);
}

// True when folding hides the line. The first line of a folded paragraph stays visible, its
// wrapped rest does not: with 10 to 14 folded, the first line of 10 gives false, its second line
// and all of 11 to 14 give true, and 15 gives false again.
bool TKVEditorIDE::PaintLineDecoration(int32_t Line) {
  const int32_t start = ViewLines(PaintView)[size_t(Line)].offset;
  // Steps on by one paragraph at most, so it relies on being called for the lines in order.
  if (NumberParagraph < LineBreakCount - 2 && start >= LineBreaks[size_t(NumberParagraph + 1)].offset)
    ++NumberParagraph;
  // Points that ended earlier or are open cannot hide this line. A folded point stays current to
  // its last paragraph, so points nested in it need no look.
  TFoldingPoint*& p = PaintFoldCursor;
  while (p && p->FirstPara <= NumberParagraph && (p->LastPara < NumberParagraph || !p->Folded)) p = p->NextByStart;
  return p && p->FirstPara <= NumberParagraph && start > LineBreaks[size_t(p->FirstPara)].offset;
}

void TKVEditorIDE::PaintBackgroundColor(int32_t Line, bool AfterText) {
  // A marked paragraph's colour was settled before the text and must not be replaced by the second
  // call.
  if (AfterText && LineColorsFixed) return;
  if (!ParaMarks.empty() && NumberParagraph >= 0 && size_t(NumberParagraph) < ParaMarks.size()) {
    // The low 16 bits select the colour, bits 16 to 23 the gutter icon: 0x00030002 means colour
    // entry 2 and icon 3. An entry of clDefault leaves the choice to the base class.
    const size_t mark = ParaMarks[size_t(NumberParagraph)] & 0xFFFF;
    if (mark < ParaMarkColors.size() && TColor(ParaMarkColors[mark]) != clDefault) {
      LineBackColor = TColor(ParaMarkColors[mark]);
      LineColorsFixed = true;
      return;
    }
  }
  if (!AfterText) LineColorsFixed = false;
  TKVEditorSyntax::PaintBackgroundColor(Line, AfterText);
}

// ---- the margin pass ----

bool TKVEditorIDE::PaintLineNumber(int32_t First) {
  // The margin pass walks the same lines again and needs its own fresh start of cursor, paragraph
  // and open folds.
  OpenFolds.clear();
  PaintFoldCursor = IgnoreFolding ? nullptr : FoldingByStart();
  HiddenToPara = -1;
  GutterPoint = nullptr;
  NumberParagraph = FindParagraph(ViewLines(PaintView)[size_t(First)].offset);
  if (auto* v = BaseViewOf(Views[PaintView])) LineStyle = ViewFontStyles(*v);
  return GutterShown() || NumberLines != numNone;
}

// True when the line is hidden. On the way it keeps OpenFolds as a stack of the unfolded ranges
// around the paragraph, innermost at the back, which PaintGutter reads.
bool TKVEditorIDE::PaintMarginMark(int32_t Line) {
  const int32_t np = NumberParagraph;
  if (np <= HiddenToPara) return true;
  while (!OpenFolds.empty() && OpenFolds.back()->LastPara < np) OpenFolds.pop_back();
  TFoldingPoint*& p = PaintFoldCursor;
  // Stops at a point that starts in this paragraph, so that PaintGutter finds it in the cursor. It
  // joins the stack only once a later paragraph is reached.
  for (; p && p->FirstPara < np; p = p->NextByStart)
    if (!p->Folded && p->LastPara >= np) OpenFolds.push_back(p);
  if (p && p->Folded && p->FirstPara == np) {
    // Set while the first line is still shown; from the next line on, the test at the top hides
    // everything through LastPara.
    HiddenToPara = p->LastPara;
    return !IsParagraphStart(Line, np, PaintView);
  }
  return false;
}

void TKVEditorIDE::PaintActiveLineColors(int32_t Line) {
  TKVEditorSyntax::PaintActiveLineColors(Line);
  GutterIcon = 0;
  if (Line < 0) return;
  if (IsParagraphStart(Line, NumberParagraph, PaintView) && size_t(NumberParagraph) < ParaMarks.size())
    GutterIcon = int32_t((ParaMarks[size_t(NumberParagraph)] >> 16) & 0xFF);
  if (GutterIcon == 0) GutterIcon = BookmarkOnLine(Line, PaintView);
  // Numbers above 10 all end up as 11.
  if (GutterIcon > 10) GutterIcon = 11;
}

void TKVEditorIDE::PaintGutter(int32_t Line, const std::u16string& Text, TPoint Pos, TPoint Size, const TRect& Rect,
                               bool Selected, bool InSearchRange) {
  TKVEditorSyntax::PaintGutter(Line, Text, Pos, Size, Rect, Selected, InSearchRange);
  auto* v = BaseViewOf(Views[PaintView]);
  if (!v || !GutterShown()) return;
  const bool rtl = TextLayout == tlUniscribeRTL;
  const int32_t w = std::max(MarginGap, DigitWidth);
  const int32_t bottom = std::min(Pos.Y + LineHeight + ExtraLineSpacing, Rect.Bottom);
  // The cell lies on the side of the margin next to the text: the right end normally, the left end
  // with right-to-left layout.
  const TRect cell = rtl ? TRect{Rect.Left, Pos.Y, Rect.Left + w, bottom} : TRect{Rect.Right - w, Pos.Y, Rect.Right, bottom};
  const int32_t np = NumberParagraph;
  GutterPoint = nullptr;
  // A fold starting here takes precedence over the innermost one that encloses the line.
  if (PaintFoldCursor && PaintFoldCursor->FirstPara == np)
    GutterPoint = PaintFoldCursor;
  else if (!OpenFolds.empty())
    GutterPoint = OpenFolds.back();
  if (GutterPoint && GutterPoint->FirstPara <= np) {
    TFoldingPoint* g = GutterPoint;
    uint8_t box = 0;
    // Only the first line of the starting paragraph gets a box, 1 for folded and 2 for open;
    // wrapped lines get the range line alone.
    if (g->FirstPara == np && IsParagraphStart(Line, np, PaintView)) box = g->Folded ? 1 : 2;
    int32_t endLevel;
    const bool lastLineOfPara = Line + 1 >= ViewLineCount[PaintView] - 1 || np + 1 >= LineBreakCount ||
                                ViewLines(PaintView)[size_t(Line + 1)].offset >= LineBreaks[size_t(np + 1)].offset;
    if (g->LastPara == np && lastLineOfPara) {
      // Several folds can end on one paragraph. If levels 2 and 1 both do, the loop takes both off
      // the stack and the level below the line becomes 0.
      endLevel = g->Level - 1;
      while (!OpenFolds.empty() && OpenFolds.back()->LastPara <= np) {
        endLevel = OpenFolds.back()->Level - 1;
        OpenFolds.pop_back();
      }
    } else {
      // The inside of a folded range is not shown, so below it the line goes on at the enclosing
      // level: a folded level 2 continues as 1.
      endLevel = g->Folded ? g->Level - 1 : g->Level;
    }
    v->DrawFoldingGutter(cell, GutterIcon, g->Level, endLevel, box, rtl);
  } else if (GutterIcon > 0) {
    v->DrawFoldingGutter(cell, GutterIcon, -1, -1, 0, false);
  }
}

// ---- margins, cursor and clicks ----

void TKVEditorIDE::WrapWidthChanged() {
  // Without a digit width there is nothing to size the margins by.
  if (DigitWidth == 0) return;
  ComputeMargins();
  if (GutterShown()) {
    // The gutter needs room for one digit width. With a gap of 6 and a digit width of 8, a margin
    // of 0 becomes 8 and one of 40 becomes 42. This has to happen between computing and applying
    // the margins.
    int32_t& margin = TextLayout == tlUniscribeRTL ? RightMargin : LeftMargin;
    if (margin == 0)
      margin = std::max(MarginGap, DigitWidth);
    else if (DigitWidth > MarginGap)
      margin += DigitWidth - MarginGap;
  }
  // The header row takes exactly one line with its spacing, and no room at all when it is off.
  TopMargin = ColumnHeaderMode != 0 ? LineHeight + ExtraLineSpacing : 0;
  ApplyMargins();
}

TCursor TKVEditorIDE::GetCursorAt(int32_t X, int32_t Y, TAlternateView AV) {
  if (!Folding.Empty() && IsInMargin(X, Y, AV, false) && ViewLineCount[AV] >= 2) {
    const int32_t line = FindLineAtY(Y, AV);
    int32_t para;
    {
      // The block ends the pause before the folding lock is taken below.
      TParagraphPause pause(*this, TParagraphPause::pkOffset, ViewLines(AV)[size_t(line)].offset);
      para = FindParagraph(ViewLines(AV)[size_t(line)].offset);
      if (!IsParagraphStart(line, para, AV)) para = -1;
    }
    if (para >= 0) {
      std::lock_guard<TCriticalSection> guard(FoldingLock());
      for (TFoldingPoint* p = FoldingByStart(); p && p->FirstPara <= para; p = p->NextByStart)
        if (p->FirstPara == para) return crHandPoint;
    }
  }
  return TKVEditorSyntax::GetCursorAt(X, Y, AV);
}

bool TKVEditorIDE::MouseDown(int32_t Button, uint32_t Shift, int32_t X, int32_t Y) {
  // Every press ends a header drag that is still marked as running.
  HeaderDragColumn = -1;
  const TAlternateView av = ActiveView;
  if (Button == 0 && IsInMargin(X, Y, av, false)) {
    if (!Folding.Empty() && Data && ViewLineCount[av] >= 2) {
      const int32_t line = FindLineAtY(Y, av);
      int32_t para;
      {
        TParagraphPause pause(*this, TParagraphPause::pkOffset, ViewLines(av)[size_t(line)].offset);
        para = FindParagraph(ViewLines(av)[size_t(line)].offset);
        if (!IsParagraphStart(line, para, av)) para = -1;
      }
      TFoldingPoint* point = nullptr;
      // Copied under the lock, so the work after it does not have to read the point again.
      int32_t first = -1, last = -1;
      bool folded = false;
      if (para >= 0) {
        std::lock_guard<TCriticalSection> guard(FoldingLock());
        for (TFoldingPoint* p = FoldingByStart(); p && p->FirstPara <= para; p = p->NextByStart)
          if (p->FirstPara == para) point = p;
        if (point) {
          first = point->FirstPara;
          last = point->LastPara;
          folded = point->Folded;
          // The first press of a double click has already toggled the fold; toggling on the second
          // would undo it.
          if (!(Shift & kMouseDoubleClick)) point->Folded = !folded;
        }
      }
      if (point) {
        if (Shift & kMouseDoubleClick) return true;
        // This is the state before the click, so true means the range has just been opened and
        // nothing needs hiding.
        if (folded) {
          RefreshFoldedViews(first, {-1, -1}, false);
        } else {
          BeginUpdate();
          HideFoldedRange(first, last);
          RefreshFoldedViews(first, {-1, -1}, false);
          EndUpdateNoScroll();
        }
        return true;
      }
    }
  } else if (HeaderMouseDown(Button, X, Y)) {
    return true;
  }
  return TKVEditorSyntax::MouseDown(Button, Shift, X, Y);
}

void TKVEditorIDE::RefreshFoldedViews(int32_t Para, std::array<int32_t, 2> KeepLines, bool ScrollCaret) {
  for (TAlternateView av : {avMain, avAlternate}) {
    auto* v = BaseViewOf(Views[av]);
    if (!v) continue;
    UpdateCaret(av, false);
    // The active view moves along with the change, and the other one only when ViewSync is 0.
    const bool follows = av == ActiveView || ViewSync == 0;
    const bool scrolled = (KeepLines[av] >= 0 && ScrollCaretToRow(KeepLines[av], av)) ||
                          (ScrollCaret && follows && ScrollCaretIntoView(av));
    if (!scrolled) {
      if (follows) {
        // The top line at which the end of the text fills the last page. Folding can leave the
        // view scrolled beyond it, and it is then pulled back.
        const int32_t f = FindLineRelative(ViewLineCount[av] - 1, -LinesPerPage[av], avMain, -1);
        if (f < TopLine[av]) {
          SetTopLine(av, f);
          continue;
        }
      }
      // Without wrapping, paragraph and line numbers are the same; with it, the line is looked up
      // from the paragraph's offset.
      int32_t first = Para;
      if (WrapEffective()) {
        TParagraphPause pause(*this, TParagraphPause::pkParagraph, Para + 1);
        if (Para >= 0 && Para < LineBreakCount) first = FindLine(LineBreaks[size_t(Para)].offset, avMain);
      }
      const int32_t last = FindLineRelative(TopLine[av], LinesPerPage[av], avMain, -1);
      // Lines above the changed paragraph keep their place, so painting starts there, and only if
      // it is in view.
      if (TopLine[av] <= first && first <= last) PaintLines(first, last, av);
      InvalidateView(av);
    }
    v->SetCaretRect(CaretRect[av], CaretDirection[av]);
  }
}

}  // namespace vtq
