/*
 * Keeps two indexes over an edited text, its paragraphs and the lines each view shows, in step
 * with the buffer, and brings carets, selections, scrolling and painting after them. A change
 * notice hands the data to undo, UpdateParagraphs splices the paragraph index, LinesFollowChange
 * lays out what that touched, the positions are adjusted and RepaintChange paints the difference.
 * Inside a data-sync bracket the changes are merged into one range that SyncDataUpdate applies
 * later. A complete index ends in a closing entry at the text size, so n entries describe n - 1
 * paragraphs or lines.
 */
#include "editor/text/edit_text.h"

#include <QCoreApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

#include "editor/core/editor_view_qt.h"
#include "editor/text/char_cells.h"
#include "editor/text/paragraph_thread.h"
#include "editor/text/wrap_shaped.h"
#include "text/string_tools.h"

namespace vtq {

namespace {

// A text has to be larger than this before its paragraphs or lines are worked out in the
// background. The comparisons are strict, so a text of exactly 65536 is still handled at once.
constexpr int32_t kThreadedSize = 65536;

// Answers null for a null view and for one that is not built on TKVEditorBaseView; test the result
// before reading fonts or widths from it.
TKVEditorBaseView* QtView(IKVEditorView* View) { return dynamic_cast<TKVEditorBaseView*>(View); }

// The undo-disable and update brackets of a notification, released on every path.
class TQuietUpdate {
 public:
  // Undo goes off before the update opens and comes back after it closes, so whatever EndUpdate
  // sets off still runs with undo disabled.
  explicit TQuietUpdate(TKVViewableEditor& Editor) : editor_(Editor) {
    editor_.DisableUndo();
    editor_.BeginUpdate();
  }
  ~TQuietUpdate() {
    editor_.EndUpdate();
    editor_.EnableUndo();
  }
  TQuietUpdate(const TQuietUpdate&) = delete;
  TQuietUpdate& operator=(const TQuietUpdate&) = delete;

 private:
  TKVViewableEditor& editor_;
};

}  // namespace

// Rounds to the nearest whole pixel, with ties going to the even neighbour. From 96 to 144, a
// value of 3 gives 432 / 96 = 4 remainder 48, a tie that stays at 4, while 5 gives 7 remainder 48
// and goes up to 8. A resolution of zero or less leaves Value as it is.
int32_t ScaleToResolution(int32_t Value, int32_t From, int32_t To) {
  if (From <= 0 || To <= 0 || From == To) return Value;
  const int64_t num = int64_t{Value} * To;
  int64_t q = num / From, r = num % From;
  // C++ division rounds towards zero, so a negative quotient is moved down until the remainder is
  // positive. For -1 from 96 to 144 the pair -1, -48 becomes -2, 48, and the tie rule below then
  // works as it does for positive values.
  if (r < 0) {  // floor division
    --q;
    r += From;
  }
  if (2 * r > From || (2 * r == From && (q & 1) != 0)) ++q;
  return static_cast<int32_t>(q);
}

namespace {

// Asks for huge pages under the whole 2 MiB pieces of a large array that is
// about to be filled: a first fill of a paragraph index of millions of
// entries then takes a few page faults instead of thousands. Only advice.
void AdviseHugePagesForIndex(const void* Data, size_t Bytes) {
  // The start is rounded up and the end down to whole pieces, so memory of neighbouring
  // allocations is not included. An array of 5 MiB that begins at 3 MiB gets advice for 4 to 8
  // MiB. The result of madvise is ignored because the fill works either way.
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  if (Bytes < 2 * kHuge) return;
  const uintptr_t first = (reinterpret_cast<uintptr_t>(Data) + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t last = (reinterpret_cast<uintptr_t>(Data) + Bytes) & ~(kHuge - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// A view's resolution in pixels per inch: a printer view answers its own.
int32_t ViewResolution(IKVEditorView* View, bool Vertical) {
  // A null view, or one that is no QWidget, counts as 96 in both directions, so spacing copied
  // between two such views keeps its size.
  if (auto* w = dynamic_cast<QWidget*>(View)) return Vertical ? w->logicalDpiY() : w->logicalDpiX();
  return 96;
}

}  // namespace

// --- Construction ---

TKVEditorText::TKVEditorText(IKVEditorView* AView) {
  BidiLayout = 1;
  WordCategories = UnicodeWordAndMarkCategories;
  InsertPushesSelStart = InsertPushesAll = true;
  // Only the main view gets a caret and a selection here. Those of the alternate view exist while
  // AttachAlternateView has a view attached, which is why code that loops over both views tests
  // the pointers first.
  Carets[avMain] = std::make_unique<TTextCaretPos>();
  Selections[avMain] = std::make_unique<TTextSelectionRange>();
  SearchRange = std::make_unique<TTextSelectionRange>();
  View = Views[avMain] = AView;
  if (AView && AView->HasWindow()) {
    MeasureFont();
    const TRect r = AView->GetClientRect();
    TextAreaWidth[avMain] = r.Right - r.Left;
    TextAreaHeight[avMain] = r.Bottom - r.Top - TopMargin;
    // At least one line per page, even when the area is lower than a line: a page step of zero
    // would leave paging and page collection standing still.
    if (LineHeight > 0) LinesPerPage[avMain] = std::max(TextAreaHeight[avMain] / (LineHeight + ExtraLineSpacing), 1);
  } else {
    Monospaced = true;
  }
  DirtyFrom[avMain] = INT32_MAX;
  DirtyTo[avMain] = -1;
  AllowPageBreak = true;
  TabSize = 8;
  LineBreakStyle = lbCRLF;
  UniformLineBreaks = true;
  NumberLinesOffset = 1;
  SetOptions(TKVEditorOptions{editUseTabChars, editCopyRTF, editCopyActiveLine});
}

TKVEditorText::~TKVEditorText() {
  StopParagraphThread(false);
  // A retired thread that reports its result as handed over may still be running its last steps,
  // so it is waited for until Finished is set. Freeing it earlier would take the object away under
  // the running thread.
  for (auto* t : retiredThreads_) {
    while (t->HandedComplete() && !t->Finished.load()) std::this_thread::yield();
    TThread::Free(t);
  }
  retiredThreads_.clear();
  // An editor made by CloneForView holds the same Data without being its listener, so the listener
  // is cleared only when it is this editor.
  if (Data && Data->Listener == this) Data->Listener = nullptr;
  Data = nullptr;
}

// --- Index storage ---

TLineIndex& TKVEditorText::ViewLines(TAlternateView AV) {
  // Without word wrap the paragraphs serve as the lines and no second array is kept; a view that
  // shares the main layout reads the main array. The reference fits ViewLineSource as it is now,
  // so fetch it again after a call that may change the source, such as AllocLineBreaks.
  switch (ViewLineSource[AV]) {
    case vlsParagraphs:
      return LineBreaks;
    case vlsMainView:
      return OwnViewLines[avMain];
    case vlsOwn:
      break;
  }
  return OwnViewLines[AV];
}

// There is no case for paragraphs as the source: paragraphs carry no indents, and AllocLineBreaks
// has emptied the view's own indent array when it chose that source.
TLineIndents& TKVEditorText::ViewLineIndents(TAlternateView AV) {
  return ViewLineSource[AV] == vlsMainView ? OwnViewLineIndents[avMain] : OwnViewLineIndents[AV];
}

// A positive WordWrap is a fixed limit and works at once. The value -1 wraps at the text area,
// which needs a known width and a measured font; until both are there the lines follow the
// paragraphs although word wrap is set.
bool TKVEditorText::WrapEffective() {
  return WordWrap != 0 && Data && (WordWrap != -1 || (TextAreaWidth[avMain] > 0 && CharWidth > 0));
}

// Decides where each view reads its lines, and resizes the paragraph index when Capacity is
// positive and differs from the present one. Callers pass -1 to change the sources alone. With
// wrapping in effect a view that read the paragraphs starts an empty array of its own, while
// arrays already owned stay. ViewLineCount is not touched, so the caller has to fill the lines or
// set the counts afterwards.
void TKVEditorText::AllocLineBreaks(int32_t Capacity) {
  if (WrapEffective()) {
    for (TAlternateView av : {avMain, avAlternate})
      if (ViewLineSource[av] == vlsParagraphs) {
        ViewLineSource[av] = vlsOwn;
        OwnViewLines[av].clear();
        OwnViewLineIndents[av].clear();
        ViewLineCapacity[av] = 0;
      }
    if (Capacity > 0 && Capacity != LineBreakCapacity()) LineBreaks.resize(Capacity);
    return;
  }
  for (TAlternateView av : {avMain, avAlternate}) {
    OwnViewLines[av].clear();
    OwnViewLineIndents[av].clear();
    ViewLineCapacity[av] = 0;
    ViewLineSource[av] = vlsParagraphs;
  }
  if (Capacity > 0 && Capacity != LineBreakCapacity()) LineBreaks.resize(Capacity);
}

// Gives a view room for Capacity lines of its own. When both views show one layout, because their
// widths agree or the limit is fixed, the main array is the one resized whatever AV says, and the
// alternate view is pointed at it. Indents are stored per line only while WordWrapIndent is
// negative; otherwise their array stays empty.
void TKVEditorText::AllocLines(int32_t Capacity, TAlternateView AV) {
  // A view leaving a shared array starts with a copy of what it read.
  auto own = [this](TAlternateView av) {
    if (ViewLineSource[av] == vlsOwn) return;
    // Copied while ViewLineSource still names the shared array. With the source changed first,
    // ViewLines would answer this view's own array and the shared lines would be lost.
    OwnViewLines[av] = ViewLines(av);
    OwnViewLineIndents[av] = ViewLineIndents(av);
    ViewLineSource[av] = vlsOwn;
  };
  if (ViewsSameWidth || WordWrap > 0) {
    own(avMain);
    OwnViewLines[avMain].resize(Capacity);
    if (WordWrapIndent < 0) OwnViewLineIndents[avMain].resize(Capacity);
    else OwnViewLineIndents[avMain].clear();
    ViewLineCapacity[avMain] = Capacity;
    ViewLineCapacity[avAlternate] = 0;
    OwnViewLines[avAlternate].clear();
    OwnViewLineIndents[avAlternate].clear();
    ViewLineSource[avAlternate] = vlsMainView;
    return;
  }
  own(AV);
  OwnViewLines[AV].resize(Capacity);
  if (WordWrapIndent < 0) OwnViewLineIndents[AV].resize(Capacity);
  else OwnViewLineIndents[AV].clear();
  ViewLineCapacity[AV] = Capacity;
}

// --- Building ---

int32_t TKVEditorText::DoInsertedParas(int32_t Offset, int32_t Length, TKVEditorLineBreakArray& Out) {
  // Appends the breaks found in the range to Out and answers how many were added; entries already
  // in Out stay. The style test ends at the first break that differs from LineBreakStyle, because
  // UniformLineBreaks turns false there, so one call reports the change of mode at most once.
  // Callers that want no report clear the flag before the call.
  if (!Data || Length <= 0) return 0;
  const size_t before = Out.size();
  TParagraphScanner(*Data).Scan(Offset, std::min(Offset + Length, Data->Size), Out);
  for (size_t i = before; i < Out.size() && UniformLineBreaks; ++i) {
    const TKVEditorLineBreakStyle style = Out[i].style;
    if ((style == lbCRLF || style == lbLF || style == lbCR) && style != LineBreakStyle) {
      UniformLineBreaks = false;
      FireModeChanged();
    }
  }
  return static_cast<int32_t>(Out.size() - before);
}

// Builds the paragraph index from the whole text and brings the lines after it. It takes one of
// three ways: an empty text gets a fixed index, a threaded build hands over to the paragraph
// thread and returns with the index unfinished, and otherwise the scan runs here to its end. The
// running thread is stopped first, because the counts it works on are reset below.
void TKVEditorText::BuildParagraphs(bool Threaded) {
  StopParagraphThread(false);
  CountPending = false;
  ParagraphsIncomplete = false;
  CountedStyles = {};
  LineBreakCount = 0;
  ViewLineCount[avMain] = ViewLineCount[avAlternate] = 0;
  const int32_t size = TextSize();
  if (size <= 0) {
    UpdateUniscribeCaches(true, true);
    UniformLineBreaks = true;
    if (LineBreakStyle == lbImplicit) LineBreakStyle = lbCRLF;
    AllocLineBreaks(LineBreakCapacity() < 2 ? 1024 : LineBreakCapacity());
    // Even an empty text has one paragraph: entry 0 starts it and entry 1 closes it, both at
    // offset 0. With a count of 2 the last paragraph, LineBreakCount - 2, is 0, and the lookups
    // need no special case.
    LineBreaks.Set(0, {0, lbImplicit});
    LineBreaks.Set(1, {0, lbImplicit});
    LineBreakCount = 2;
    if (WrapEffective()) {
      for (TAlternateView av : {avMain, avAlternate}) {
        // The alternate view has lines of its own only when it wraps at a text area of another
        // width. In the other cases it reads the main view's lines and gets just its count below.
        if (av == avAlternate && !(Views[avAlternate] && WordWrap == -1 && !ViewsSameWidth)) continue;
        AllocLines(ViewLineCapacity[av] < 2 ? 1024 : ViewLineCapacity[av], av);
        OwnViewLines[av].Set(0, {0, lbImplicit});
        OwnViewLines[av].Set(1, {0, lbImplicit});
        if (WordWrapIndent < 0) {
          OwnViewLineIndents[av].Set(0, 0);
          OwnViewLineIndents[av].Set(1, 0);
        }
      }
    }
    ViewLineCount[avMain] = 2;
    if (Views[avAlternate]) ViewLineCount[avAlternate] = 2;
    ParagraphsCounted();
    return;
  }
  // The first capacity assumes one break in 64 bytes, rounded to blocks of 1024 and held between
  // 1024 and 262144 entries. For a text of 1000000 bytes that is 15625, which becomes 16384. It is
  // a starting size and not a limit: the scan below can end with more.
  if (LineBreakCapacity() == 0)
    AllocLineBreaks(std::max(1024, std::min(((size / 64) + 1023) / 1024 * 1024, 262144)));
  else if (!WrapEffective())
    AllocLineBreaks(LineBreakCapacity());
  // A large text is counted by a thread (its lines follow the paragraphs
  // while word wrap is off; wrapped lines are laid out by the thread too).
  if (Threaded) {
    UpdateUniscribeCaches(true, true);
    // A thread is started for the current editor alone. Another editor notes the need in
    // CountPending, and ResumeThreads starts the count once that editor is current.
    if (IsCurrentEditor()) StartParagraphThread();
    else CountPending = true;
    return;
  }
  // The scan fills the new index in the old one's memory (whose pages are
  // mapped already; room for a break every 32 bytes before it grows), which
  // then takes the index's place again: no copy, and no array of the whole
  // capacity cleared first. Nothing reads the entries meanwhile (the count
  // is 0 and the thread stopped).
  const int32_t capacity = LineBreakCapacity();
  TKVEditorLineBreakArray found;
  LineBreaks.swap(found);
  found.clear();
  found.reserve(static_cast<size_t>(size / 32) + 1026);
  AdviseHugePagesForIndex(found.data(), found.capacity() * sizeof(TKVEditorLineBreak));
  // Entry 0 stands for the start of the text and not for a break. Each break entry holds the
  // offset just after the break, which is where the next paragraph starts: in a one-byte encoding,
  // a, CR LF, b gives 0, 3 and the closing 4.
  found.push_back({0, lbImplicit});
  const bool wasUniform = UniformLineBreaks;
  UniformLineBreaks = false;  // the scan below must not report style changes
  DoInsertedParas(0, size, found);
  UniformLineBreaks = wasUniform;
  int32_t crlf = 0, lf = 0, cr = 0;
  for (const auto& e : found) {
    crlf += e.style == lbCRLF;
    lf += e.style == lbLF;
    cr += e.style == lbCR;
  }
  found.push_back({size, lbImplicit});
  const int32_t needed = static_cast<int32_t>(found.size());
  const bool grows = needed > capacity;
  // The array gets back its old size, or the next multiple of 1024 when the entries do not fit:
  // 5000 entries over a capacity of 4096 give 5120. Entries from LineBreakCount on are unused
  // room.
  found.resize(static_cast<size_t>(grows ? (needed + 1023) / 1024 * 1024 : capacity));
  LineBreaks.swap(found);
  if (grows) AllocLineBreaks(LineBreakCapacity());
  LineBreakCount = needed;
  // The most frequent break becomes the style of the text; a tie goes to CR LF first and then to
  // LF. Three CR LF and three LF give lbCRLF with UniformLineBreaks false. A text without any of
  // the three keeps the style it had, and other breaks, such as form feeds, do not count.
  if (crlf == 0 && lf == 0 && cr == 0) {
    UniformLineBreaks = true;
  } else if (crlf >= lf && crlf >= cr) {
    LineBreakStyle = lbCRLF;
    UniformLineBreaks = lf == 0 && cr == 0;
  } else if (lf >= crlf && lf >= cr) {
    LineBreakStyle = lbLF;
    UniformLineBreaks = crlf == 0 && cr == 0;
  } else {
    LineBreakStyle = lbCR;
    UniformLineBreaks = crlf == 0 && lf == 0;
  }
  if (WrapEffective()) {
    BuildLineIndex(false, true, true);
  } else {
    UpdateUniscribeCaches(true, true);
    ViewLineCount[avMain] = LineBreakCount;
    if (Views[avAlternate]) ViewLineCount[avAlternate] = LineBreakCount;
  }
  ParagraphsCounted();
}

// Lays out the lines again from the paragraph index. The background way needs the main view among
// those asked for, effective wrapping, the current editor and a text above the threshold, and it
// returns before the lines are complete. In the other cases the lines are ready on return.
void TKVEditorText::BuildLineIndex(bool Threaded, bool Main, bool Alternate) {
  if (Threaded && Main && WrapEffective() && IsCurrentEditor() && TextSize() > kThreadedSize) {
    UpdateUniscribeCaches(true, Alternate);
    CountPending = false;
    if (ProvisionalLayoutApplies()) StartProvisionalLayout();
    else StartThreadedLayout();
    return;
  }
  // Wrapping here walks the paragraphs up to the closing entry, so a count that is still running
  // has to be finished first.
  CompleteParagraphs();
  CountPending = false;
  UpdateUniscribeCaches(Main, Alternate);
  if (Main) {
    ViewLineCount[avMain] = 0;
    BuildViewLines(avMain);
    // The layout can come back with WordWrap at 0. BuildViewLines has then pointed both views at
    // the paragraphs, and the code below would turn the alternate view away from them again.
    if (WordWrap == 0) return;
  }
  if (ViewsSameWidth || WordWrap > 0) {
    ViewLineSource[avAlternate] = vlsMainView;
    OwnViewLines[avAlternate].clear();
    OwnViewLineIndents[avAlternate].clear();
    ViewLineCount[avAlternate] = Views[avAlternate] ? ViewLineCount[avMain] : 0;
    ViewLineCapacity[avAlternate] = 0;
  } else if (!Views[avAlternate]) {
    ViewLineSource[avAlternate] = vlsOwn;
    OwnViewLines[avAlternate].clear();
    OwnViewLineIndents[avAlternate].clear();
    ViewLineCount[avAlternate] = ViewLineCapacity[avAlternate] = 0;
  } else if (Alternate) {
    ViewLineCount[avAlternate] = 0;
    BuildViewLines(avAlternate);
  }
}

// Answers the number of columns from Column to the next tab stop and puts the pixels into Width.
// StopIndex is held by the caller and only moves forward, so a walk along a line passes the list
// of stops once. With TabSize 8 and no stops, column 10 goes to 16, an answer of 6. With stops at
// 4 and 10, the same column lies past the list and goes to 10 + 8 = 18.
int32_t TTabRule::Distance(const TIntegerDynArray& Stops, int32_t Column, int32_t& StopIndex, int32_t X,
                           int32_t& Width, int32_t Indent) const {
  // Proportional text puts its stops on a grid of CharWidth pixels.
  const int32_t c = Monospaced || CharWidth <= 0 ? Column : X / CharWidth;
  const bool fromIndent = Indent > 0 && TabsFromIndent != 0;
  const int32_t from = fromIndent ? c - Indent : c;
  const int32_t size = std::max(TabSize, 1);
  int32_t stop;
  if (fromIndent && TabsFromIndent == 2) {
    // In this mode the list of stops is not used: the steps of TabSize are counted from the
    // indent. With an indent of 3 and TabSize 8, column 5 lies 2 past the indent, the stop is 8
    // past it, and the result is column 11.
    stop = (from / size + 1) * size;
  } else {
    const int32_t count = static_cast<int32_t>(Stops.size());
    while (StopIndex < count && Stops[StopIndex] <= from) ++StopIndex;
    if (StopIndex < count) {
      stop = Stops[StopIndex++];
    } else {
      const int32_t last = count > 0 ? Stops.back() : 0;
      // Beyond the last stop the grid goes on in steps of TabSize from that stop and not from
      // column 0.
      stop = last + (std::max(from - last, 0) / size + 1) * size;
    }
  }
  if (fromIndent) stop += Indent;
  // In proportional text the stop is a place on the pixel grid, so the width depends on X inside
  // its cell. With CharWidth 7, TabSize 8 and X at 50, the cell is 7, the stop is 8 and the tab is
  // 56 - 50 = 6 pixels wide. A shown tab mark widens the tab to the width of the mark.
  Width = Monospaced || CharWidth <= 0 ? (stop - c) * SpaceWidth : stop * CharWidth - X;
  if (ShowSpaces) Width = std::max(Width, TabMarkWidth);
  return stop - c;
}

TTabRule TKVEditorText::TabRule() const {
  TTabRule r;
  r.Monospaced = Monospaced;
  r.ShowSpaces = ShowSpaces;
  r.CharWidth = CharWidth;
  r.TabSize = TabSize;
  r.TabsFromIndent = TabsFromIndent;
  r.SpaceWidth = SpaceWidth;
  r.TabMarkWidth = TabMarkWidth;
  return r;
}

int32_t TKVEditorText::TabDistance(int32_t Column, int32_t& StopIndex, int32_t X, int32_t& Width, int32_t Indent) {
  return TabRule().Distance(TabStops, Column, StopIndex, X, Width, Indent);
}

void TKVEditorText::AdvanceTab(int32_t& Column, int32_t& StopIndex, int32_t& X, int32_t Indent) {
  int32_t width;
  const int32_t columns = TabDistance(Column, StopIndex, X, width, Indent);
  if (Monospaced || CharWidth <= 0) {
    Column += columns;
    X += width;
    return;
  }
  // Distance counted in grid cells from X, so the stop is found again by adding the cells to the
  // cell of X. Going on from X 50 with CharWidth 7, one cell leads to 56; with a shown mark 9
  // pixels wide X becomes 59, so the text after the tab does not run into the mark.
  const int32_t stop = X / CharWidth + columns;
  Column += stop - X / CharWidth;
  X = ShowSpaces ? std::max(stop * CharWidth, X + TabMarkWidth) : stop * CharWidth;
}

// The width has a floor of ten characters plus the fixed indent. A text area of 60 pixels with a
// margin of 40 leaves 20, but with CharWidth 8 and no indent the answer is 80, so a narrow window
// gives long lines that run past its edge and not lines of one character.
int32_t TKVEditorText::WrapWidth(TAlternateView AV) const {
  return std::max(TextAreaWidth[AV] - LeftMargin - RightMargin,
                  10 * CharWidth + (WordWrapIndent > 0 ? SpaceWidth * WordWrapIndent : 0));
}

bool TKVEditorText::MeasuresCharWidths() { return TextLayout != tlLTRMono && QtView(View) != nullptr; }

// The width of one unit for layout. LayoutParagraphs sets charWidths_ for the length of its run,
// which spares the font lookup for each character; outside a run the table of the view's present
// font is fetched here. With FullWidth the character is converted first, so that the width belongs
// to the character as it is shown.
int32_t TKVEditorText::LayoutCharWidth(char16_t C) {
  if (charWidths_ && TextLayout != tlLTRMono) {  // a layout run: no view lookup per character
    if (FullWidth) C = CharToFullWidth(C);
    const uint16_t w = charWidths_->Get(C);
    // A zero in the table has two meanings: the width of a combining mark, or a character not
    // measured yet. Only the second goes on to MeasureChar.
    if (w != 0 || IsMarkChar(C)) return w;
    return charView_->MeasureChar(charStyle_, C);
  }
  auto* v = QtView(View);
  if (TextLayout == tlLTRMono || !v) return MonoCharWidth(C, DoubleWidthCells, CharWidth);
  // A layout run fetches the view's table once; a single question fetches it here.
  const bool bold = v->ViewFont().bold(), italic = v->ViewFont().italic();
  TFontMetricsArray* table = charWidths_ ? charWidths_ : v->GetCharWidths(bold, italic);
  const int style = charWidths_ ? charStyle_ : FontStyleIndex(bold, italic);
  if (FullWidth) C = CharToFullWidth(C);
  const uint16_t w = table->Get(C);
  if (w != 0 || IsMarkChar(C)) return w;
  return v->MeasureChar(style, C);
}

// Gathers into one value what a layout run needs to know. Limit is WordWrap itself when that is
// positive and the width of the text area in pixels otherwise. Unlike WrapEffective, Wrapping does
// not ask for a known text area, since WrapWidth answers at least ten characters. MinCharBytes is
// kept at 1 or more.
TWrapRules TKVEditorText::WrapRules(TAlternateView AV) const {
  TWrapRules r;
  r.Tab = TabRule();
  r.TabStops = TabStops;
  r.WordWrap = WordWrap;
  r.WordWrapIndent = WordWrapIndent;
  r.Limit = WordWrap > 0 ? WordWrap : WrapWidth(AV);
  r.DisplayedSpaceWidth = DisplayedSpaceWidth;
  r.DoubleWidthCells = DoubleWidthCells;
  r.Wrapping = Data && (WordWrap > 0 || (WordWrap == -1 && CharWidth > 0));
  r.Shaped = ShapedLayout(AV);
  if (Data) {
    r.MinCharBytes = std::max(Data->MinCharBytes, 1);
    r.LineBreakLengths = Data->LineBreakLengths;
  }
  return r;
}

void TKVEditorText::LayoutParagraphs(int32_t FirstPara, int32_t LastPara, TAlternateView AV) {
  // LayoutParagraphs appends the lines of FirstPara to LastPara, both included, to LayoutLines;
  // the caller has to empty the layout arrays before. LayoutLineCount says how many entries are in
  // use and LayoutLineCapacity how many exist, so the two must be reset together with the arrays.
  // The indents run parallel to the lines while WordWrapIndent is negative.
  auto add = [this](int32_t Offset, TKVEditorLineBreakStyle Style, int32_t Indent) {
    if (LayoutLineCount >= LayoutLineCapacity) {
      LayoutLineCapacity += 1024;
      LayoutLines.resize(LayoutLineCapacity);
      if (WordWrapIndent < 0) LayoutIndents.resize(LayoutLineCapacity);
    }
    LayoutLines[LayoutLineCount] = {Offset, Style};
    if (WordWrapIndent < 0) LayoutIndents[LayoutLineCount] = Indent;
    ++LayoutLineCount;
  };
  const TWrapRules rules = WrapRules(AV);
  // Without wrapping each paragraph gives one line with the paragraph's own start and style.
  if (!rules.Wrapping) {
    for (int32_t p = FirstPara; p <= LastPara; ++p) add(LineBreaks[p].offset, LineBreaks[p].style, 0);
    return;
  }
  // The shaped way hands its lines to add directly and does not ask wrapResync_, so it lays out
  // the paragraphs to their end. RelayoutEditedParagraph refuses shaped layouts for that reason.
  if (rules.Shaped) {
    LayoutShapedParagraphs(
        rules, *Data, *UniscribeCaches[AV], FirstPara, LastPara, [this](int32_t p) { return LineBreaks[p]; },
        [this](int32_t p, int32_t Start) { return GetParaIndent(p, Start); }, add);
    return;
  }
  // A relayout after an edit stops where the new lines meet the old ones.
  auto append = [this, &add](int32_t Offset, TKVEditorLineBreakStyle Style, int32_t Indent) {
    // Only lines with the style lbImplicit are offered to wrapResync_. When it accepts one, that
    // line is not added, because the old entry for the same place stays in the index.
    if (wrapResync_ && Style == lbImplicit && wrapResync_(Offset, Indent)) return false;
    add(Offset, Style, Indent);
    return true;
  };
  if (auto* v = QtView(View)) {
    charStyle_ = FontStyleIndex(v->ViewFont().bold(), v->ViewFont().italic());
    charWidths_ = v->GetCharWidths(v->ViewFont().bold(), v->ViewFont().italic());
    charView_ = v;
  }
  struct TForget {  // the table belongs to the view's current font
    TFontMetricsArray*& Table;
    ~TForget() { Table = nullptr; }
  } forget{charWidths_};
  LayoutWrapped(
      rules, *Data, FirstPara, LastPara, [this](int32_t p) { return LineBreaks[p]; },
      [this](char16_t C) { return LayoutCharWidth(C); }, [this](int32_t p, int32_t Start) { return GetParaIndent(p, Start); },
      append, wrapResume_);
}

// Lays out an edited paragraph from shortly before the edit to the point where the new lines meet
// the old ones. FirstLine to EndLine - 1 are the old lines, while EditFrom and EditTo are offsets
// in the text as it is now. It answers false with nothing changed when a shortcut does not apply,
// and the caller then has to call RelayoutRange for the whole range.
bool TKVEditorText::RelayoutEditedParagraph(int32_t First, int32_t Last, int32_t FirstLine, int32_t EndLine,
                                            int32_t Delta, int32_t EditFrom, int32_t EditTo, TAlternateView AV) {
  // Worth it on long paragraphs only; shaped layouts lay out whole paragraphs.
  if (Last < First || EndLine - FirstLine < kResumedRelayoutLines || EditFrom < 0 || ShapedLayout(AV) ||
      !WrapRules(AV).Wrapping)
    return false;
  // Paragraphs made of one: the lines that meet the old ones were laid out
  // with the old paragraph's reserved columns, those of First.
  if (Last > First && GetParaIndent(Last, LineBreaks[Last].offset) != GetParaIndent(First, LineBreaks[First].offset))
    return false;
  const auto& lines = OwnViewLines[AV];
  // The line before the one the edit starts in: its first word may now fit
  // on it. Everything before the edit lays out as it did.
  const auto at = std::upper_bound(lines.begin() + FirstLine, lines.begin() + EndLine, EditFrom,
                                   [](int32_t o, const TKVEditorLineBreak& e) { return o < e.offset; });
  // An edit in the paragraph's first two lines lays out from its start.
  const int32_t from = std::max(static_cast<int32_t>(at - lines.begin()) - 2, FirstLine);
  TWrapResume resume;
  if (from > FirstLine) {
    resume.Offset = lines[from].offset;
    resume.Indent = GetWrapIndentEx(from, AV, resume.IndentPixels);
  }
  // From the end of the edit on the text is the old one moved by Delta: a
  // continuation line starting where an old one started, with the same
  // indent, goes on as the old lines did. (Under indents that follow the
  // paragraph's first line, a line break typed inside the paragraph, or an
  // edit of its leading blanks, gives the lines after it another indent.)
  const auto& indents = OwnViewLineIndents[AV];
  const bool withIndents = WordWrapIndent < 0 && indents.size() >= static_cast<size_t>(EndLine);
  int32_t meet = -1;
  auto resync = [&](int32_t Offset, int32_t Indent) {
    // A line that starts before the end of the inserted text has no counterpart among the old
    // lines.
    if (Offset < EditTo) return false;
    // The old lines still hold the offsets from before the edit, so the new offset is moved back
    // by Delta: after an insertion of 3, a line that now starts at 503 is looked up at 500. The
    // search begins behind the line the layout started from.
    const auto it = std::lower_bound(lines.begin() + from + 1, lines.begin() + EndLine, Offset - Delta,
                                     [](const TKVEditorLineBreak& e, int32_t o) { return e.offset < o; });
    if (it == lines.begin() + EndLine || (*it).offset != Offset - Delta || (*it).style != lbImplicit) return false;
    const int32_t k = static_cast<int32_t>(it - lines.begin());
    if (withIndents && indents[static_cast<size_t>(k)] != Indent) return false;
    meet = k;
    return true;
  };
  // resync refers to variables of this method. The hooks must be cleared on every way out, or the
  // next LayoutParagraphs would call into a frame that is gone and start from a stale place.
  struct TRestore {
    TKVEditorText& E;
    ~TRestore() {
      E.wrapResume_ = {};
      E.wrapResync_ = nullptr;
    }
  } restore{*this};
  wrapResume_ = resume;
  wrapResync_ = resync;
  // A resumed layout gives the lines after the one at from, whose entry stays, so the replaced
  // range begins one line later. meet goes in as a pointer because its value is known only after
  // the layout that runs inside the call.
  RelayoutRange(First, Last, from > FirstLine ? from + 1 : FirstLine, EndLine, Delta, AV, &meet);
  return true;
}

// Replaces the lines FirstLine to EndLine - 1 with a new layout of the paragraphs First to Last,
// and moves the lines behind them by Delta. The paragraph index has to describe the new text
// already, while the lines still describe the old one. MetLine, when given and set by the layout,
// shortens the replaced range.
void TKVEditorText::RelayoutRange(int32_t First, int32_t Last, int32_t FirstLine, int32_t EndLine, int32_t Delta,
                                  TAlternateView AV, const int32_t* MetLine) {
  LayoutLines.clear();
  LayoutIndents.clear();
  LayoutLineCapacity = LayoutLineCount = 0;
  const bool laidOut = LayoutParagraphsOrUnwrap(First, Last, AV);
  if (laidOut && MetLine && *MetLine >= 0) EndLine = *MetLine;  // the old lines from there stay
  // The layout can answer that wrapping is given up. The partial result is dropped, both views are
  // pointed at the paragraphs, and their counts are set again; the rest of the method would work
  // on line arrays that are no longer in use.
  if (!laidOut) {
    LayoutLines.clear();
    LayoutIndents.clear();
    LayoutLineCapacity = LayoutLineCount = 0;
    AllocLineBreaks(-1);
    LinesFollowParagraphs();
    return;
  }
  auto& lines = OwnViewLines[AV];
  auto& indents = OwnViewLineIndents[AV];
  const int32_t count = ViewLineCount[AV];
  const int32_t removed = EndLine - FirstLine;
  const int32_t added = LayoutLineCount;
  const int32_t newCount = count - removed + added;
  if (newCount > static_cast<int32_t>(lines.size())) {
    // Rounded so that at least one entry stays free: 1500 lines need 2048 entries, and exactly
    // 1024 lines need 2048 as well.
    const int32_t capacity = (newCount + 1024) / 1024 * 1024;
    lines.resize(capacity);
    if (WordWrapIndent < 0) indents.resize(capacity);
  }
  const bool withIndents = WordWrapIndent < 0 && indents.size() >= lines.size();
  // Move the tail, then put the new lines in.
  if (added != removed) {
    if (added > removed) {
      lines.MoveEntries(EndLine, count, EndLine + added - removed);
      if (withIndents) indents.MoveEntries(EndLine, count, EndLine + added - removed);
    } else {
      lines.MoveEntries(EndLine, count, FirstLine + added);
      if (withIndents) indents.MoveEntries(EndLine, count, FirstLine + added);
    }
  }
  lines.CopyIn(FirstLine, LayoutLines.data(), added);
  if (withIndents) indents.CopyIn(FirstLine, LayoutIndents.data(), static_cast<size_t>(added));
  // The tail includes the closing entry, so this shift also moves the recorded end of the text. It
  // has to follow the copy: the new lines carry offsets of the new text already, and only the
  // entries behind them are still behind by Delta.
  lines.ShiftFrom(FirstLine + added, Delta);
  if (ParagraphThread) ParagraphThread->AdjustLineCount(FirstLine, added - removed, AV);
  ViewLineCount[AV] = newCount;
  ViewLineCapacity[AV] = static_cast<int32_t>(lines.size());
  LayoutLines.clear();
  LayoutIndents.clear();
  LayoutLineCapacity = LayoutLineCount = 0;
}

void TKVEditorText::BuildViewLines(TAlternateView AV) {
  // BuildViewLines lays out all paragraphs for one view and puts the result in place of its lines.
  // The capacity of the paragraph index serves as a first size; the add step in LayoutParagraphs
  // enlarges it when wrapping gives more lines.
  LayoutLines.clear();
  LayoutIndents.clear();
  LayoutLineCapacity = LineBreakCapacity();
  LayoutLines.resize(LayoutLineCapacity);
  if (WordWrapIndent < 0) LayoutIndents.resize(LayoutLineCapacity);
  LayoutLineCount = 0;
  LayoutParagraphsOrUnwrap(0, LineBreakCount - 2, AV);
  // Wrapping was off or was given up during the layout. The lines collected so far are dropped and
  // the view reads the paragraphs, whose count becomes its line count.
  if (WordWrap == 0) {
    AllocLineBreaks(-1);
    LayoutLines.clear();
    LayoutIndents.clear();
    LayoutLineCapacity = LayoutLineCount = 0;
    ViewLineCount[AV] = LineBreakCount;
    return;
  }
  // An alternate view that shares the main layout keeps its source; any other view now reads the
  // array filled below.
  if (!(AV == avAlternate && (ViewsSameWidth || WordWrap > 0))) ViewLineSource[AV] = vlsOwn;
  ViewLineCapacity[AV] = LayoutLineCapacity;
  ViewLineCount[AV] = LayoutLineCount;
  OwnViewLines[AV] = TLineIndex(std::move(LayoutLines));
  OwnViewLineIndents[AV] = TLineIndents(std::move(LayoutIndents));
  // The arrays were moved out, which leaves them in an unspecified state, so they are emptied
  // explicitly. Count and capacity go to zero with them, as the next layout compares the two
  // before it writes.
  LayoutLines.clear();
  LayoutIndents.clear();
  LayoutLineCapacity = LayoutLineCount = 0;
  // The closing entry needs a place of its own. Without this growth a layout that filled the array
  // exactly would write behind its end. The closing entry lets line k end where entry k + 1
  // starts, the last line included.
  if (ViewLineCount[AV] >= ViewLineCapacity[AV]) AllocLines(ViewLineCapacity[AV] + 1024, AV);
  OwnViewLines[AV].Set(ViewLineCount[AV], {TextSize(), lbImplicit});
  if (WordWrapIndent < 0) OwnViewLineIndents[AV].Set(ViewLineCount[AV], 0);
  ++ViewLineCount[AV];
}

void TKVEditorText::SetMainUniscribeCache(std::unique_ptr<TUniscribeLineCache> Cache) {
  // An alternate view that shares the main cache lets go of it first. The next line frees the old
  // cache, and the shared pointer would be left pointing at freed memory. It is then set to the
  // new cache, and UpdateUniscribeCaches decides whether it needs one of its own.
  if (UniscribeCaches[avAlternate] == UniscribeCaches[avMain]) UniscribeCaches[avAlternate] = nullptr;
  OwnUniscribeCaches[avMain] = std::move(Cache);
  UniscribeCaches[avMain] = OwnUniscribeCaches[avMain].get();
  if (Views[avAlternate] && !UniscribeCaches[avAlternate]) UniscribeCaches[avAlternate] = UniscribeCaches[avMain];
  UpdateUniscribeCaches(false, false);
}

// Decides whether the views share one shaping cache. They do when both wrap at text areas of the
// same width; otherwise the alternate view has its own, cloned from the main one at first need.
// Without a main cache nothing is done. ClearAlternate applies to a separate cache that already
// exists, because a fresh clone follows a main cache that ClearMain has already treated.
void TKVEditorText::UpdateUniscribeCaches(bool ClearMain, bool ClearAlternate) {
  TUniscribeLineCache* main = UniscribeCaches[avMain];
  if (!main) return;
  if (ClearMain) main->InvalidateAll();
  if (!Views[avAlternate]) {
    OwnUniscribeCaches[avAlternate].reset();
    UniscribeCaches[avAlternate] = nullptr;
    return;
  }
  if (WordWrap != -1 || !ViewsSameWidth) {
    if (!OwnUniscribeCaches[avAlternate]) OwnUniscribeCaches[avAlternate] = main->Clone();
    else if (ClearAlternate) OwnUniscribeCaches[avAlternate]->InvalidateAll();
    UniscribeCaches[avAlternate] = OwnUniscribeCaches[avAlternate].get();
  } else {
    UniscribeCaches[avAlternate] = main;
    OwnUniscribeCaches[avAlternate].reset();
  }
}

void TKVEditorText::LinesFollowParagraphs() {
  if (WrapEffective()) {
    // Each own array is laid out again.
    InvalidateCachedLines(0, INT32_MAX, 0);
    BuildViewLines(avMain);
    if (Views[avAlternate]) {
      if (ViewLineSource[avAlternate] == vlsOwn) BuildViewLines(avAlternate);
      else ViewLineCount[avAlternate] = ViewLineCount[avMain];
    }
  } else {
    // Without wrapping ViewLines already reads the paragraph index, so the counts are the whole
    // update.
    ViewLineCount[avMain] = LineBreakCount;
    ViewLineCount[avAlternate] = Views[avAlternate] ? LineBreakCount : 0;
  }
}

void TKVEditorText::LinesFollowChange(const TParagraphChange& Change, int32_t Delta) {
  // LinesFollowChange brings the lines after a change that UpdateParagraphs has put into the
  // paragraph index. A full rebuild is marked by ChangedLast at INT32_MAX. ChangedFirst and
  // ChangedLast name paragraphs as they were before the edit; Moved says how many the edit added
  // or took away.
  if (Change.ChangedLast == INT32_MAX) {  // the index was built anew
    InvalidateCachedLines(0, INT32_MAX, 0);
    LinesFollowParagraphs();
    return;
  }
  if (!WrapEffective()) {
    // An edit inside one line, a line break typed into one or taken out
    // between two: the long shaped lines are patched where they changed.
    const int32_t f = Change.ChangedFirst, from = Change.EditFrom, to = Change.EditTo;
    // Describes what survives of one line: the length before the change, the length after it, and
    // the whole length. For a line from 100 to 150 that had 120 to 123 typed into it, the result
    // is 20, 27 and 50. TailFrom is held inside the line, so INT32_MAX means that nothing of the
    // tail stays.
    auto keep = [&](int32_t Line, int32_t Head, int32_t TailFrom) {
      int32_t s = 0, e = 0;
      LineBoundsInParagraphs(Line, s, e);
      return TLineKeep{Head < 0 ? from - s : Head, e - std::max(std::min(TailFrom, e), s), e - s};
    };
    // The kinds: 1 is an edit inside one paragraph, 2 a paragraph split in two, 3 two joined, and
    // 0 anything else, for which the lines are dropped from the cache. A letter typed into
    // paragraph 5 gives Moved 0 and kind 1; removing the break after it gives Moved -1 with
    // ChangedLast 6 and kind 3. The tests against LineBreakCount are needed because keep reads the
    // entry after its paragraph.
    const bool inside = from >= 0 && f >= 0 && Change.ChangedLast >= f;
    const int32_t kind = !inside                                                                  ? 0
                         : Change.Moved == 0 && Change.ChangedLast == f && f + 1 < LineBreakCount  ? 1
                         : Change.Moved == 1 && Change.ChangedLast == f && f + 2 < LineBreakCount  ? 2
                         : Change.Moved == -1 && Change.ChangedLast == f + 1 && f + 1 < LineBreakCount ? 3
                                                                                                   : 0;
    for (TAlternateView av : {avMain, avAlternate}) {
      TUniscribeLineCache* c = UniscribeCaches[av];
      // A cache both views share is told once. A second note would apply the same change of line
      // numbers twice.
      if (!c || (av == avAlternate && c == UniscribeCaches[avMain])) continue;
      if (kind == 1) c->NoteEdit(f, keep(f, -1, to));
      else if (kind == 2) c->NoteSplit(f, keep(f, -1, INT32_MAX), keep(f + 1, 0, to));
      else if (kind == 3) c->NoteJoin(f, keep(f, -1, to));
      else c->InvalidateLines(Change.ChangedFirst, Change.ChangedLast, Change.Moved);
    }
    LinesFollowParagraphs();
    return;
  }
  // A relayout that is waiting to start must begin no later than this change, so its starting
  // offset is lowered to the changed paragraph.
  if (relayoutPending_ && Change.ChangedFirst >= 0 && Change.ChangedFirst < LineBreakCount)
    RelayoutTo = std::min(RelayoutTo, LineBreaks[Change.ChangedFirst].offset);
  if (RelayoutRunning() && ProvisionalChange(Change, Delta)) {
    RelayoutFollowChange(Change, Delta);
    return;
  }
  // Only the changed paragraphs are laid out again; the entries before them
  // are as they were, the one after them moved by Delta.
  const int32_t first = Change.ChangedFirst;
  // The last changed paragraph in the numbering after the edit. If paragraph 5 was split once,
  // ChangedLast 5 and Moved 1 give 6, and both halves are laid out.
  const int32_t last = Change.ChangedLast + Change.Moved;
  for (TAlternateView av : {avMain, avAlternate}) {
    if (ViewLineSource[av] != vlsOwn || (av == avAlternate && !Views[avAlternate])) continue;
    InvalidateCachedLines(0, INT32_MAX, 0);
    if (ViewLineCount[av] < 2) {
      BuildViewLines(av);
      continue;
    }
    // The paragraph index is up to date here but the lines are not. The start of the first
    // paragraph is the same in both; the start of the paragraph after the change has to be moved
    // back by Delta before it is looked up. If that paragraph now starts at 210 after an insertion
    // of 10, the old lines have it at 200. Behind the last paragraph the closing line entry is the
    // end.
    const int32_t firstLine = FindLine(LineBreaks[first].offset, av);
    const int32_t endLine = last + 1 >= LineBreakCount - 1 ? ViewLineCount[av] - 1
                                                            : FindLine(LineBreaks[last + 1].offset - Delta, av);
    // One paragraph before the edit (a line break typed into it makes more), or one after it (line
    // breaks taken out join paragraphs): from the end of the edit on, the old lines are continuations
    // of one first line. Joined text lays out under the first paragraph's reserved columns; the old
    // lines after the edit are kept only when the text there would reserve the same.
    const bool split = Change.ChangedFirst == Change.ChangedLast && Change.Moved >= 0;
    const bool joined = Change.ChangedFirst < Change.ChangedLast && last == first && Change.EditTo >= 0 &&
                        GetParaIndent(first, Change.EditTo) == GetParaIndent(first, LineBreaks[first].offset);
    if ((split || joined) &&
        RelayoutEditedParagraph(first, last, firstLine, endLine, Delta, Change.EditFrom, Change.EditTo, av))
      continue;
    RelayoutRange(first, last, firstLine, endLine, Delta, av);
  }
  // An alternate view that reads the main view's lines was skipped by the loop and needs only the
  // new count.
  if (Views[avAlternate] && ViewLineSource[avAlternate] == vlsMainView)
    ViewLineCount[avAlternate] = ViewLineCount[avMain];
  RelayoutFollowChange(Change, Delta);
}

void TKVEditorText::SetWordWrap(int32_t Mode, int32_t Indent) {
  if (Mode == WordWrap && Indent == WordWrapIndent) return;
  WordWrap = Mode;
  WordWrapIndent = Indent;
  // While a count runs the index may hold its first entry only.
  if (!Data || (LineBreakCount < 2 && !ParagraphsIncomplete)) return;
  if (WrapEffective()) {
    // Called before the layout so that views still reading the paragraphs get arrays of their own.
    AllocLineBreaks(LineBreakCapacity());
    BuildLineIndex(TextSize() > kThreadedSize, true, true);
  } else {
    // A count that laid out lines goes on without them.
    const bool counting = ParagraphThread != nullptr;
    StopParagraphThread(true);
    AllocLineBreaks(-1);
    LinesFollowParagraphs();
    if (counting && ParagraphsIncomplete) {
      if (IsCurrentEditor()) StartParagraphThread();
      else CountPending = true;
    }
  }
  PlaceKeptPositions(false);
  for (TAlternateView av : {avMain, avAlternate}) {
    if (!Views[av]) continue;
    // The last line is at ViewLineCount - 2, because the last entry closes the index. The inner
    // max keeps the upper limit from falling below 0 while there are no lines yet, which
    // std::clamp does not allow.
    TopLine[av] = std::clamp(TopLine[av], 0, std::max(ViewLineCount[av] - 2, 0));
    if (Views[av]->HasWindow()) RepaintView(av);
  }
}

void TKVEditorText::SetTabSize(int32_t Value) {
  if (Value < 1 || Value == TabSize) return;
  TabSize = Value;
  TabsChanged();
}

void TKVEditorText::SetTabStops(const TIntegerDynArray& Stops) {
  TabStops = Stops;
  LastTabStop = TabStops.empty() ? 0 : TabStops.back();
  TabsChanged();
}

void TKVEditorText::TabsChanged() {
  // Wrapped lines are laid out again, a large text in the background.
  if (WrapEffective()) RelayoutLines();
  // Columns and pixel places behind a tab change even when no line is wrapped, so the positions
  // are worked out again in both modes.
  if (TextSize() > 0) RelocateAllPositions();
  for (TAlternateView av : {avMain, avAlternate})
    if (Views[av] && Views[av]->HasWindow()) RepaintView(av);
}

void TKVEditorText::RelayoutLines() {
  // RelayoutLines leaves the paragraph index alone. An index without a paragraph has nothing to
  // lay out, unless a count is still filling it.
  if (!Data || (LineBreakCount < 2 && !ParagraphsIncomplete)) return;
  if (WrapEffective()) BuildLineIndex(TextSize() > kThreadedSize, true, true);
  else if (ViewLineSource[avMain] != vlsParagraphs) AllocLineBreaks(-1), LinesFollowParagraphs();
}

void TKVEditorText::WrapWidthChanged() {
  // WrapWidthChanged recomputes the number margin and applies it. A DigitWidth of 0 means that the
  // font was not measured, and a margin could not be computed from it.
  if (DigitWidth == 0) return;
  MarginGap = DigitWidth;
  ComputeMargins();
  TopMargin = 0;
  ApplyMargins();
}

void TKVEditorText::ComputeMargins() {
  if (NumberLines == numNone) {
    LeftMargin = RightMargin = MarginDigits = 0;
    return;
  }
  // Room for the largest number shown. The count includes the closing entry and the first number
  // is NumberLinesOffset, hence the - 2: with 121 entries and an offset of 1 there are 120
  // paragraphs, and the largest number is 121 + 1 - 2 = 120. At least four digits are reserved, so
  // a short text does not change its margin while it grows.
  const int64_t count = NumberLines == numParas ? LineBreakCount : std::max(ViewLineCount[avMain], ViewLineCount[avAlternate]);
  const int64_t largest = count + NumberLinesOffset - 2;
  MarginDigits = std::max<int32_t>(4, static_cast<int32_t>(std::to_string(std::max<int64_t>(largest, 0)).size()));
  // Digits, half a digit of space, and a gap of at least one digit: with a DigitWidth and
  // MarginGap of 8 and four digits that makes 32 + 4 + 8 = 44 pixels. Right-to-left text has the
  // margin on the right.
  const int32_t width = DigitWidth * MarginDigits + DigitWidth / 2 + std::max(MarginGap, DigitWidth);
  if (TextLayout == tlUniscribeRTL) {
    RightMargin = width;
    LeftMargin = 0;
  } else {
    LeftMargin = width;
    RightMargin = 0;
  }
}

void TKVEditorText::ApplyMargins() {
  // The margins are applied only while the main view shows this editor; another editor's text
  // bounds in the same view must not be changed from here.
  if (!Views[avMain] || Views[avMain]->ShownEditor() != this) return;
  for (TAlternateView av : {avMain, avAlternate}) {
    auto* v = QtView(Views[av]);
    if (!v) continue;
    UpdateTextBounds(v);
    // The event is queued and not sent, so the caret is placed when the event loop gets to it,
    // after the present change is finished. Qt owns the event from here on and deletes it.
    QCoreApplication::postEvent(v, new QEvent(static_cast<QEvent::Type>(kPlaceCaretEvent)));
  }
  for (TAlternateView av : {avMain, avAlternate})
    if (Views[av] && Views[av]->HasWindow()) RepaintView(av);
}

void TKVEditorText::CheckNumberWidth() {
  if (NumberLines == numNone) return;
  const int64_t count = NumberLines == numParas ? LineBreakCount : std::max(ViewLineCount[avMain], ViewLineCount[avAlternate]);
  // The floor of 9999 matches the four digits ComputeMargins reserves at least. The margin is
  // recomputed when the largest number needs more digits than it has, as when going from 9999 to
  // 10000; it is not narrowed here when the text gets shorter.
  const int64_t largest = std::max<int64_t>(count + NumberLinesOffset - 2, 9999);
  if (static_cast<int32_t>(std::to_string(largest).size()) > MarginDigits) WrapWidthChanged();
}

void TKVEditorText::UpdateTextBounds(IKVEditorView* AView) {
  if (!AView) return;
  TRect r = AView->GetClientRect();
  r.Left += LeftMargin;
  r.Right -= RightMargin;
  r.Top += TopMargin;
  AView->SetTextBounds(r);
}

// --- Lookups ---

int32_t TKVEditorText::FindParagraph(int32_t Offset) {
  TParagraphPause pause(*this, TParagraphPause::pkOffset, Offset);
  // The search stops at LineBreakCount - 2, so the closing entry is not an answer and an offset at
  // the end of the text belongs to the last paragraph. The pause lasts until the method returns
  // and so covers the search.
  return LastAtOrBefore(LineBreaks, LineBreakCount - 2, Offset);
}

int32_t TKVEditorText::FindParagraphEnding(int32_t Offset) {
  TParagraphPause pause(*this, TParagraphPause::pkOffset, Offset);
  // Unlike FindParagraph this one gives an offset on a boundary to the paragraph that ends there.
  // With paragraphs at 0, 10 and 20 and the close at 30, offset 10 answers 0 here but 1 in
  // FindParagraph; offset 11 answers 1 in both.
  const int32_t last = LineBreakCount - 2;
  if (last <= 0) return 0;
  auto it = std::lower_bound(LineBreaks.begin() + 1, LineBreaks.begin() + last + 1, Offset,
                             [](const TKVEditorLineBreak& e, int32_t o) { return e.offset < o; });
  return std::min<int32_t>(static_cast<int32_t>(it - LineBreaks.begin()) - 1, last);
}

int32_t TKVEditorText::FindParagraphBounds(int32_t Offset, int32_t& Start, int32_t& NextStart) {
  const int32_t p = FindParagraph(Offset);
  // On an empty index both bounds are 0. When there is no entry after the paragraph, NextStart
  // equals Start.
  Start = LineBreakCount > 0 ? LineBreaks[p].offset : 0;
  NextStart = LineBreakCount > p + 1 ? LineBreaks[p + 1].offset : Start;
  return p;
}

int32_t TKVEditorText::FindLine(int32_t Offset, TAlternateView AV) {
  TParagraphPause pause(*this, TParagraphPause::pkOffset, Offset);
  return LastAtOrBefore(ViewLines(AV), ViewLineCount[AV] - 2, Offset);
}

int32_t TKVEditorText::FindLineRelative(int32_t Line, int32_t Delta, TAlternateView AV, int32_t Fallback) {
  const int32_t target = Line + Delta;
  if (target < 0) return 0;
  // Without word wrap while counting, the lines are the paragraphs.
  TParagraphPause pause(*this, TParagraphPause::pkParagraph, target + 1);
  const int32_t last = ViewLineCount[AV] - 2;
  if (target > last) return Fallback >= 0 ? Fallback : std::max(last, 0);
  return target;
}

int32_t TKVEditorText::FindLineAtY(int32_t Y, TAlternateView AV) {
  if (LineHeight == 0 || !Views[AV]) return TopLine[AV];
  // Y is measured in the view's client area, below the top margin. The result is limited to one
  // page below the top line, so a point far under the text does not lead to lines off the screen,
  // and a point above the text answers the top line.
  const int32_t n = std::min((Y - Views[AV]->GetClientRect().Top - TopMargin) / (LineHeight + ExtraLineSpacing),
                             LinesPerPage[AV]);
  return n > 0 ? FindLineRelative(TopLine[AV], n, AV, -1) : TopLine[AV];
}

// --- Measuring and positions ---

void TKVEditorText::MeasureFont() {
  auto* v = QtView(View);
  if (!v) return;
  const bool bold = v->ViewFont().bold(), italic = v->ViewFont().italic();
  const int style = FontStyleIndex(bold, italic);
  TFontMetricsArray* widths = v->GetCharWidths(bold, italic);
  auto width = [&](char16_t C) -> int32_t {
    // A zero in the table stands for a width not measured yet, and the view is asked for it.
    const uint16_t w = widths ? widths->Get(C) : 0;
    return w != 0 ? w : v->MeasureChar(style, C);
  };
  TFontMetricsOverhangArray* overhangs = v->GetCharOverhangs(bold, italic);
  auto overhang = [&](char16_t C) -> uint8_t {
    if (!overhangs) return 0;
    const uint8_t o = overhangs->Get(C);
    // Zero is a real overhang, so this table marks missing values with kUnmeasured and not with
    // zero as the width table does.
    return o != TFontMetricsOverhangArray::kUnmeasured ? o : static_cast<uint8_t>(v->MeasureOverhang(style, C));
  };
  SpaceOverhang = SpaceMarkOverhang = TabMarkOverhang = DisplayedSpaceOverhang = 0;
  if (TextLayout == tlLTRMono) {
    // The cell layout takes its measures from one sample cell, and marks, spaces and text all get
    // the same width, which keeps columns and pixels in a fixed ratio.
    const QSize cell = v->TextExtent(FullWidth ? u"\u8349" : u"m");
    CharWidth = cell.width();
    LineHeight = cell.height();
    DigitWidth = v->TextExtent(FullWidth ? u"\uFF10" : u"0").width();
    // Extra width is applied only if more than 3 pixels remain. A digit of 8 pixels with an extra
    // of -6 would shrink to 2 and therefore stays at 8. The line height below follows the same
    // rule.
    if (DigitWidth + ExtraFontWidth > 3) DigitWidth += ExtraFontWidth;
    if (CharWidth + ExtraFontWidth > 3) CharWidth += ExtraFontWidth;
    PilcrowWidth = SpaceWidth = TabMarkWidth = SpaceMarkWidth = DisplayedSpaceWidth = CharWidth;
    Monospaced = true;
  } else {
    CharWidth = width(u'x');
    LineHeight = v->TextExtent(u"AJjYy_").height();
    DigitWidth = 0;
    for (char16_t d = u'0'; d <= u'9'; ++d) DigitWidth = std::max(DigitWidth, width(d));
    PilcrowWidth = width(0x00B6);
    const char16_t space = FullWidth ? 0x3000 : u' ';
    const char16_t mark = FullWidth ? 0x30FB : 0x00B7;
    SpaceWidth = width(space);
    SpaceMarkWidth = width(mark);
    DisplayedSpaceWidth = ShowSpaces ? SpaceMarkWidth : SpaceWidth;
    // A font counts as monospaced here when its narrow i and its wide M measure the same. This
    // chooses how TTabRule counts: by columns, or on a pixel grid of CharWidth.
    Monospaced = width(u'i') == width(u'M');
    if (TextLayout == tlLTR) {
      TabMarkWidth = width(0x00BB);
      if (overhangs) {
        PilcrowWidth += overhang(0x00B6);
        SpaceOverhang = overhang(space);
        SpaceMarkOverhang = overhang(mark);
        TabMarkOverhang = overhang(0x00BB);
        DisplayedSpaceOverhang = ShowSpaces ? SpaceMarkOverhang : SpaceOverhang;
      }
    } else {
      // The tab mark points in the direction of the text, so right-to-left layout uses the
      // mirrored sign. Its overhang is part of the width here and is not kept apart as in the
      // tlLTR layout.
      const char16_t tabMark = TextLayout == tlUniscribeRTL ? 0x00AB : 0x00BB;
      TabMarkWidth = width(tabMark) + overhang(tabMark);
    }
  }
  if (LineHeight + ExtraFontHeight > 3) LineHeight += ExtraFontHeight;
}

std::u16string TKVEditorText::SpaceString(int32_t Count) const {
  char16_t c = u' ';
  if (ShowSpaces) c = FullWidth ? 0x30FB : 0x00B7;
  else if (FullWidth) c = 0x3000;
  return std::u16string(static_cast<size_t>(std::max(Count, 0)), c);
}

std::unique_ptr<TTextCaretPos> TKVEditorText::CreateCaretPos(int32_t Offset, TAlternateView AV) {
  auto p = std::make_unique<TTextCaretPos>(Offset);
  PlaceCaret(*p, AV);
  // The present column becomes the one that moves up and down aim for.
  p->DesiredColumn = p->Column;
  return p;
}

// --- Edit notifications ---

void TKVEditorText::FireModeChanged() {
  if (auto* v = QtView(View)) v->ModeChanged();
}

TKVEditorText::TParagraphChange TKVEditorText::UpdateParagraphs(int32_t Offset, int32_t RemovedLength,
                                                                 int32_t InsertedLength) {
  // UpdateParagraphs splices one change into the paragraph index. The buffer holds the new text
  // already and the index still the old one, so old offsets at or behind oldEnd are moved by delta
  // before they are used on the text. The result tells LinesFollowChange which paragraphs really
  // changed and tells SyncDataUpdate which entries were replaced.
  TParagraphChange change;
  change.EditFrom = Offset;
  change.EditTo = Offset + InsertedLength;
  if (LineBreakCount < 2) {
    BuildParagraphs(false);
    change.ChangedLast = INT32_MAX;
    return change;
  }
  const int32_t size = TextSize();
  const int32_t delta = InsertedLength - RemovedLength;
  const int32_t oldEnd = Offset + RemovedLength;
  // The break entries are 1 .. last; while counting, the last entry is one too.
  const int32_t last = ParagraphsIncomplete ? LineBreakCount - 1 : LineBreakCount - 2;
  // From the start of the paragraph that holds the character before the
  // change (a CR there may pair with an inserted LF) ...
  const int32_t i0 = Offset > 0 ? LastAtOrBefore(LineBreaks, last, Offset - 1) : 0;
  const int32_t lo = LineBreaks[i0].offset;
  // ... to the first break that ends after the changed text (an LF there may
  // pair with a CR before it).
  const int32_t j = static_cast<int32_t>(LineBreaks.UpperBound(i0 + 1, last + 1, oldEnd));
  // With breaks at 10, 20 and 30 and two characters inserted at 15, i0 is the entry at 10 and j
  // the one at 20. The scan then covers 10 to 22 of the new text, and the entry at 20 is the one
  // replaced.
  const int32_t hi = j <= last ? LineBreaks[j].offset + delta : size;
  int32_t replaceTo = j <= last ? j : last;  // inclusive
  // In a long paragraph only the change's neighbourhood is scanned again: no
  // break ends between the paragraph's start and the change (a CR LF that
  // ends right before it starts within two characters of it), and none
  // starts between the changed text and break j but break j itself, which
  // stays as it was when it lies beyond two characters after the change.
  constexpr int32_t kWholeScan = 4096;   // bytes scanned whole on each side of the change
  constexpr int32_t kLongestBreak = 8;   // CR LF in UTF-32
  int32_t scanFrom = lo, scanTo = hi;
  // The start of the scan moves up only when the paragraph's start lies more than kWholeScan
  // before the change. Two characters back are enough to see a CR LF that ends right before it.
  if (Offset - lo > kWholeScan) {
    PosKVEdit p = Data->PosAt(Offset);
    for (int n = 0; n < 2 && p.Offset > lo; ++n) Data->PrevChar(p);
    scanFrom = std::max(lo, p.Offset);
  }
  const int32_t changeEnd = Offset + InsertedLength;
  if (j <= last && hi - changeEnd > kWholeScan) {
    PosKVEdit p = Data->PosAt(changeEnd);
    for (int n = 0; n < 2 && p.Offset < size; ++n) Data->NextChar(p);
    // The shorter end is taken only well before break j. That break then stays out of the scan and
    // out of the replaced entries, and is just moved with the rest of the tail.
    if (p.Offset < hi - 2 * kLongestBreak) {
      scanTo = p.Offset;
      replaceTo = j - 1;
    }
  }
  TKVEditorLineBreakArray fresh;
  DoInsertedParas(scanFrom, scanTo - scanFrom, fresh);
  // The replaced entries are i0 + 1 to replaceTo. The range can be empty, as when text is appended
  // behind the last break, and the max keeps the count from going negative.
  const int32_t oldN = std::max(replaceTo - i0, 0);
  const int32_t newN = static_cast<int32_t>(fresh.size());
  {
    // The entries that really differ: the scan covers neighbours that mostly
    // come out as they were (after the change, moved by its length).
    // Entries before the change stay where they are, those after it move.
    auto same = [&](int32_t OldIndex, int32_t FreshIndex, bool After) {
      TKVEditorLineBreak e = LineBreaks[i0 + 1 + OldIndex];
      if (After ? e.offset <= oldEnd : e.offset > Offset) return false;
      if (After) e.offset += delta;
      return e == fresh[FreshIndex];
    };
    // k counts equal entries from the front and m from the back. The bounds of m leave out what k
    // has taken, so no entry is counted twice. In the example of 10, 20 and 30, the new entry 22
    // equals the old 20 moved by 2, so nothing differs and only the paragraph that holds the
    // change is reported.
    int32_t m = 0, k = 0;
    while (k < oldN && k < newN && same(k, k, false)) ++k;
    while (m < oldN - k && m < newN - k && same(oldN - 1 - m, newN - 1 - m, true)) ++m;
    const int32_t oldC = oldN - k - m;
    change.ChangedFirst = std::min(i0 + k, LastAtOrBefore(LineBreaks, last, Offset));
    change.ChangedLast = i0 + k + oldC;
    change.Moved = newN - oldN;
  }
  const int32_t count = LineBreakCount + newN - oldN;
  if (count > LineBreakCapacity()) {
    // Grows past the need by up to 256 entries: one missing entry adds 256, and 300 missing ones
    // add 512.
    const int32_t f = count - LineBreakCapacity();
    AllocLineBreaks(LineBreakCapacity() + f / 256 * 256 + 256);
  }
  // Move the tail (the closing entry included), then fill in the new entries.
  const int32_t tailFrom = i0 + 1 + oldN;
  const int32_t tailTo = i0 + 1 + newN;
  LineBreaks.MoveEntries(tailFrom, LineBreakCount, tailTo);
  if (ParagraphsIncomplete) CountStyles(i0 + 1, i0 + oldN, -1);
  LineBreaks.CopyIn(i0 + 1, fresh.data(), fresh.size());
  LineBreakCount = count;
  LineBreaks.ShiftFrom(tailTo, delta);
  if (ParagraphsIncomplete) {
    CountStyles(i0 + 1, i0 + newN, 1);
    if (ParagraphThread) ParagraphThread->CountedEntries.fetch_add(newN - oldN);
  } else {
    // A complete index gets its closing entry from the size of the text. While a count is running
    // there is no closing entry yet, and the last entry is a real break that must stay.
    LineBreaks.Set(LineBreakCount - 1, {size, lbImplicit});
  }
  change.First = i0 + 1;
  change.OldCount = oldN;
  change.NewCount = newN;
  return change;
}

void TKVEditorText::ApplyChange(int32_t Offset, int32_t RemovedLength, int32_t InsertedLength) {
  // The view that is not active keeps showing the same text when lines come
  // or go above its top line.
  const auto other = static_cast<TAlternateView>(ActiveView ^ 1);
  const bool follow = Views[avAlternate] && ViewSync == 0 && ViewLineCount[other] >= 2;
  // Both values are read before the index changes. Afterwards the top line is moved by the
  // difference in lines when the change lies above it: three more lines above a top line of 100
  // make it 103, which shows the same text.
  const int32_t firstLine = follow ? FindLine(Offset, other) : 0;
  const int32_t oldCount = ViewLineCount[other];
  LinesFollowChange(UpdateParagraphs(Offset, RemovedLength, InsertedLength), InsertedLength - RemovedLength);
  CheckNumberWidth();
  if (follow && ViewLineCount[other] != oldCount && firstLine < TopLine[other])
    SetTopLineClamped(other, TopLine[other] + ViewLineCount[other] - oldCount);
}

void TKVEditorText::DoInserted(int32_t Offset, int32_t Length) { ApplyChange(Offset, 0, Length); }

void TKVEditorText::DoDeleted(int32_t Offset, int32_t Length) { ApplyChange(Offset, Length, 0); }

void TKVEditorText::DoReplaced(int32_t Offset, int32_t RemovedLength, int32_t InsertedLength) {
  ApplyChange(Offset, RemovedLength, InsertedLength);
}

void TKVEditorText::RecordSyncChange(int32_t Offset, int32_t RemovedLength, int32_t InsertedLength) {
  // Merges one change into the pending range. SyncFrom and SyncTo bound the changed part of the
  // present text and SyncDelta is the sum of the length changes, so SyncTo - SyncDelta - SyncFrom
  // is the length of the old text there. Inserting 5 at 10 gives 10 to 15 with 5; deleting 3 at 20
  // then gives 10 to 20 with 2, so 8 old units became 10.
  const int32_t delta = InsertedLength - RemovedLength;
  if (SyncFrom < 0) {
    SyncFrom = Offset;
    SyncTo = Offset + InsertedLength;
    SyncDelta = delta;
  } else {
    SyncFrom = std::min(SyncFrom, Offset);
    // An insertion behind the range stretches it to the end of the inserted text, so the unchanged
    // text between the two is included. One inside or before it moves the end by its length.
    if (RemovedLength == 0)
      SyncTo = std::max(SyncTo, Offset) + InsertedLength;
    else if (SyncTo < Offset + RemovedLength)
      SyncTo = Offset + InsertedLength;
    else
      SyncTo += delta;
    SyncDelta += delta;
  }
  const int32_t size = TextSize();
  // The merged range is held inside the text, so the later update does not scan behind its end.
  if (SyncTo > size) SyncTo = size;
  if (SyncFrom > SyncTo) SyncFrom = SyncTo;
}

void TKVEditorText::TakeOverRemoved(std::unique_ptr<TKVEditorData>& Removed) {
  if (!KeepDeletedData) return;
  // The wish to keep the data holds for a single removal, so it is cleared before the data is
  // kept.
  KeepDeletedData = false;
  KeepRemovedData(Removed, KeptData, KeptDataOwned);
}

TKVEditorText::TChangeLines TKVEditorText::RememberChangeLines(int32_t Offset, bool ExtendOverContinuations) {
  // Notes what each view shows before a change reaches the lines, for RepaintChange to compare
  // with afterwards. It has to be called before DoInserted, DoDeleted or DoReplaced, because the
  // old lines are gone after them.
  TChangeLines r;
  const bool wrap = WrapEffective();
  for (TAlternateView av : {avMain, avAlternate}) {
    if (!Views[av]) continue;
    // Without word wrap both views read the same lines.
    const TAlternateView lines = wrap ? av : avMain;
    r.Count[av] = ViewLineCount[av];
    const int32_t last = std::max(ViewLineCount[lines] - 2, 0);
    r.First[av] = r.Last[av] = std::min(FindLine(Offset, lines), last);
    if (ExtendOverContinuations && wrap) {
      // Lines below the view are not painted: the walk over a long paragraph's lines stops there.
      const int32_t shownLast = std::max(std::min(last, LastVisibleLine(av) + 1), r.First[av]);
      const auto& a = ViewLines(lines);
      while (r.Last[av] < shownLast && a[r.Last[av] + 1].style == lbImplicit) ++r.Last[av];
    }
    if (wrap && !HidesLines() && Views[av]->HasWindow() && ViewLineCount[av] >= 2) {
      const int32_t top = TopLine[av];
      const int32_t end = ShownLinesEnd(av);
      const auto& a = ViewLines(av);
      r.ShownTop[av] = top;
      r.Shown[av].reserve(static_cast<size_t>(std::max(end - top + 1, 0)));
      // The entry at end is included: k + 1 entries are needed to know the start and end of k
      // lines.
      for (int32_t line = top; line <= end; ++line) r.Shown[av].push_back(a[line]);
    }
  }
  return r;
}

namespace {

uint64_t MixStamp(uint64_t H, uint64_t V) {
  // Feeding each result into the next call makes the stamp depend on the order of the values and
  // not just on which ones occur.
  H ^= V + 0x9e3779b97f4a7c15ull + (H << 6) + (H >> 2);
  return H * 0x100000001b3ull;
}

// The stamp of the top line and the entries Entries[0 .. Count) of the lines
// shown (the line count of the whole text does not change what they show).
template <class TEntries>
uint64_t LinesStamp(int32_t Top, const TEntries& Entries, int32_t Count) {
  uint64_t h = MixStamp(MixStamp(0xcbf29ce484222325ull, static_cast<uint32_t>(Top)), static_cast<uint32_t>(Count));
  for (int32_t k = 0; k < Count; ++k) {
    const TKVEditorLineBreak e = Entries[k];
    // The offset and the style are packed into one value, with the style in the low eight bits:
    // offset 5 with style 2 gives 5 * 256 + 2 = 1282.
    h = MixStamp(h, (static_cast<uint64_t>(static_cast<uint32_t>(e.offset)) << 8) | e.style);
  }
  return h;
}

}  // namespace

int32_t TKVEditorText::ShownLinesEnd(TAlternateView AV) const {
  // The entry that ends the last row on screen, the partly visible row under the full ones
  // included. With a top line of 10 and 30 lines a page this is 41, so rows 10 to 40 are covered.
  // The closing entry is the limit.
  return std::min(TopLine[AV] + LinesPerPage[AV] + 1, ViewLineCount[AV] - 1);
}

uint64_t TKVEditorText::ShownLinesStamp(TAlternateView AV) {
  // Without a line there is nothing to read. A count of -1 cannot come from a real list, so it
  // goes into the stamp for this case.
  if (ViewLineCount[AV] < 2) return LinesStamp(TopLine[AV], std::vector<TKVEditorLineBreak>{}, -1);
  const int32_t top = TopLine[AV];
  const int32_t end = ShownLinesEnd(AV);
  std::vector<TKVEditorLineBreak> shown;
  const auto& a = ViewLines(AV);
  for (int32_t line = top; line <= end; ++line) shown.push_back(a[line]);
  return LinesStamp(top, shown, static_cast<int32_t>(shown.size()));
}

bool TKVEditorText::ShownLinesMayBeStale(TAlternateView AV) {
  return HidesLines() || ShownLinesStamp(AV) != PaintedLinesStamp[AV];
}

namespace {

// Whether the line [NewStart, NewEnd) shows what the line [OldStart, OldEnd)
// showed before [Offset, Offset + Removed) became Inserted bytes: the same
// entries before the change, or the same moved by the change after it.
bool ShowsTheSameText(TKVEditorLineBreak OldStart, TKVEditorLineBreak OldEnd, TKVEditorLineBreak NewStart,
                      TKVEditorLineBreak NewEnd, int32_t Offset, int32_t Removed, int32_t Inserted) {
  if (OldStart.style != NewStart.style || OldEnd.style != NewEnd.style) return false;
  if (OldEnd.offset <= Offset && NewEnd.offset <= Offset)
    return OldStart.offset == NewStart.offset && OldEnd.offset == NewEnd.offset;
  const int32_t delta = Inserted - Removed;
  return OldStart.offset >= Offset + Removed && NewStart.offset >= Offset + Inserted &&
         OldStart.offset + delta == NewStart.offset && OldEnd.offset + delta == NewEnd.offset;
}

}  // namespace

void TKVEditorText::RepaintChange(int32_t Offset, int32_t Removed, int32_t Inserted, const TChangeLines& Lines,
                                  bool FromParagraph, bool LastPageCheck) {
  for (TAlternateView av : {avMain, avAlternate}) {
    if (!Views[av] || !Views[av]->HasWindow()) continue;
    if (LastPageCheck && (av == ActiveView || ViewSync == 0)) {
      // A change that makes the text shorter can leave the page partly empty. Scrolling back to
      // the last full page repaints the view, so nothing more is to be painted for it here.
      const int32_t lastTop = FindLineRelative(ViewLineCount[av] - 1, -LinesPerPage[av], av, -1);
      if (lastTop < TopLine[av]) {
        SetTopLineClamped(av, lastTop);
        continue;
      }
    }
    int32_t first = Lines.First[av], last = Lines.Last[av];
    const bool sameCount = ViewLineCount[av] == Lines.Count[av];
    if (WrapEffective() && Lines.ShownTop[av] == TopLine[av] && ViewLineCount[av] >= 2 && !Lines.Shown[av].empty()) {
      // A keystroke in a long wrapped paragraph mostly changes a line or two
      // of the page: the lines that show the same text at the same place stay.
      const auto& shown = Lines.Shown[av];
      const auto& a = ViewLines(av);
      const int32_t top = TopLine[av], lastShown = std::min(LastVisibleLine(av), ViewLineCount[av] - 2);
      int32_t from = INT32_MAX, to = -1;
      for (int32_t line = top; line <= lastShown; ++line) {
        const size_t k = static_cast<size_t>(line - top);
        if (k + 1 < shown.size() &&
            ShowsTheSameText(shown[k], shown[k + 1], a[line], a[line + 1], Offset, Removed, Inserted))
          continue;
        // The rows painted run from the first to the last that differ, so equal rows between the
        // two are painted as well.
        from = std::min(from, line);
        to = line;
      }
      // Rows below a shorter text are cleared by painting to the view's end.
      if (!sameCount && from <= lastShown) to = LastVisibleLine(av);
      // Worked out before painting: the old stamp must equal the stamp of the lines just before
      // the change. If it does not, the screen was behind already, and marking it as current after
      // painting a few rows would hide the older difference.
      const bool upToDate =
          PaintedLinesStamp[av] == LinesStamp(Lines.ShownTop[av], shown, static_cast<int32_t>(shown.size()));
      if (to >= from) PaintLines(from, to, av);
      if (upToDate) PaintedLinesStamp[av] = ShownLinesStamp(av);
      continue;
    }
    if (FromParagraph && WordWrap != 0 && ViewLineCount[av] >= 2) {
      // In wrapped text an edit can pull words up into earlier lines, so painting starts at the
      // first line of the paragraph and, when the line count is the same, goes on through its
      // continuation lines.
      first = last = FindLine(LineBreaks[FindParagraph(Offset)].offset, av);
      if (sameCount) {
        const auto& a = ViewLines(av);
        const int32_t lastLine = ViewLineCount[av] - 2;
        while (last < lastLine && a[last + 1].style == lbImplicit) ++last;
      }
    }
    const int32_t lastShown = LastVisibleLine(av);
    // With another number of lines everything below has moved, so painting goes to the bottom of
    // the view. With the same number the last line that changed is enough.
    last = sameCount ? std::min(last, lastShown) : lastShown;
    first = std::max(first, TopLine[av]);
    if (last >= first) PaintLines(first, last, av);
  }
}

void TKVEditorText::LineBoundsInParagraphs(int32_t Paragraph, int32_t& Start, int32_t& End) const {
  Start = LineBreaks[Paragraph].offset;
  const TKVEditorLineBreak next = LineBreaks[Paragraph + 1];
  // An entry's offset lies after the break before it, so the length of that break is taken off:
  // with a two-byte break and the next entry at 52, the text ends at 50. A paragraph that ends at
  // the closing entry has no break to take off.
  End = std::max(next.offset - (next.style != lbImplicit ? Data->LineBreakLengths[next.style] : 0), Start);
}

void TKVEditorText::InvalidateCachedLines(int32_t First, int32_t Last, int32_t Delta) {
  for (TAlternateView av : {avMain, avAlternate}) {
    TUniscribeLineCache* c = UniscribeCaches[av];
    // A cache shared by both views is treated once, since a second call would move its line
    // numbers by Delta again.
    if (!c || (av == avAlternate && c == UniscribeCaches[avMain])) continue;
    if (Last == INT32_MAX) c->InvalidateAll();
    else c->InvalidateLines(First, Last, Delta);
  }
}

void TKVEditorText::DataInserted(int32_t Offset, std::unique_ptr<TKVEditorData> Inserted, int32_t Length) {
  // The inserted data goes to the recording edit, or to KeptInsertedData if a caller asked for it;
  // otherwise it is freed here. The buffer has the text already, so nothing below needs it.
  if (auto* e = RecordingEdit()) e->RecordInsert(Offset, std::move(Inserted));
  else if (KeepInsertedData) KeptInsertedData = std::move(Inserted);
  Inserted.reset();
  if (SearchStart >= Offset) SearchStart += Length;
  // Inside a sync bracket the offsets are kept right at once, while the index and the screen wait
  // for SyncDataUpdate.
  if (SyncDataCount != 0) {
    RecordSyncChange(Offset, 0, Length);
    AdjustPositionsForInsert(Offset, Length);
    return;
  }
  // The inserted text is the whole text, so the buffer was empty before and there are no old lines
  // to compare with.
  if (Length == TextSize()) {
    FullRelayout();
    return;
  }
  // CountingEdit answers true when it has taken the edit in while the index is not complete. The
  // page is then painted whole, because no old lines were noted for it.
  if (CountingEdit(Offset, 0, Length)) {
    TQuietUpdate quiet(*this);
    AdjustPositionsForInsert(Offset, Length);
    RepaintAfterCountingEdit();
    return;
  }
  // The order matters: the lines are noted before the index changes, the positions are adjusted
  // after it so that they find their new lines, and painting comes last.
  const TChangeLines lines = RememberChangeLines(Offset, false);
  DoInserted(Offset, Length);
  TQuietUpdate quiet(*this);
  AdjustPositionsForInsert(Offset, Length);
  RememberEditPos();
  RepaintChange(Offset, 0, Length, lines, true, false);
}

void TKVEditorText::RepaintAfterCountingEdit() {
  RememberEditPos();
  for (TAlternateView av : {avMain, avAlternate})
    if (Views[av] && Views[av]->HasWindow()) RepaintView(av);
}

void TKVEditorText::DataDeleted(int32_t Offset, std::unique_ptr<TKVEditorData> Removed, int32_t Length) {
  // This comes before the undo record, which takes ownership of the removed data.
  TakeOverRemoved(Removed);
  if (auto* e = RecordingEdit())
    e->RecordDelete(Offset, std::move(Removed),
                    SyncDataCount ? TTextFoldingParas{} : CopyFoldingParas(Offset, Offset + Length));
  Removed.reset();
  // A search start behind the removed range moves back by its length, one inside it goes to its
  // start: with 50 as the start, removing 20 at 10 gives 30, and removing 30 at 30 gives max(30,
  // 20) = 30.
  if (Offset < SearchStart) SearchStart = std::max(Offset, SearchStart - Length);
  if (SyncDataCount != 0) {
    RecordSyncChange(Offset, Length, 0);
    AdjustPositionsForDelete(Offset, Length);
    return;
  }
  // An empty text is set up like a loaded one. The undo bracket spans DataLoaded, which clears the
  // undo list whenever CanRecordUndo allows it.
  if (TextSize() == 0) {
    TUndoOff off(*this);
    DataLoaded();
    return;
  }
  if (CountingEdit(Offset, Length, 0)) {
    TQuietUpdate quiet(*this);
    AdjustPositionsForDelete(Offset, Length);
    RepaintAfterCountingEdit();
    return;
  }
  // The continuation lines are included here because a removal can pull later lines of the same
  // paragraph up.
  const TChangeLines lines = RememberChangeLines(Offset, true);
  DoDeleted(Offset, Length);
  TQuietUpdate quiet(*this);
  AdjustPositionsForDelete(Offset, Length);
  RememberEditPos();
  RepaintChange(Offset, Length, 0, lines, false, true);
}

void TKVEditorText::DataReplaced(int32_t Offset, std::unique_ptr<TKVEditorData> Removed,
                                 std::unique_ptr<TKVEditorData> Inserted, int32_t RemovedLength,
                                 int32_t InsertedLength) {
  TakeOverRemoved(Removed);
  if (auto* e = RecordingEdit()) {
    e->RecordReplace(Offset, std::move(Removed), std::move(Inserted),
                     SyncDataCount ? TTextFoldingParas{} : CopyFoldingParas(Offset, Offset + RemovedLength));
  } else if (KeepInsertedData) {
    KeptInsertedData = std::move(Inserted);
  }
  Inserted.reset();
  Removed.reset();
  // A search start behind the replaced text moves by the change in length; one inside it moves the
  // same way but not before Offset. Replacing 10 units at 20 by 4 moves a start of 50 to 44, and a
  // start of 25 would go to 19 and is held at 20.
  if (Offset <= SearchStart)
    SearchStart = Offset + RemovedLength <= SearchStart ? SearchStart + InsertedLength - RemovedLength
                                                         : std::max(Offset, SearchStart + InsertedLength - RemovedLength);
  if (SyncDataCount != 0) {
    RecordSyncChange(Offset, RemovedLength, InsertedLength);
    AdjustPositionsForReplace(Offset, RemovedLength, InsertedLength);
    return;
  }
  if (TextSize() == 0) {
    TUndoOff off(*this);
    DataLoaded();
    return;
  }
  if (CountingEdit(Offset, RemovedLength, InsertedLength)) {
    TQuietUpdate quiet(*this);
    AdjustPositionsForReplace(Offset, RemovedLength, InsertedLength);
    RepaintAfterCountingEdit();
    return;
  }
  const TChangeLines lines = RememberChangeLines(Offset, false);
  DoReplaced(Offset, RemovedLength, InsertedLength);
  TQuietUpdate quiet(*this);
  AdjustPositionsForReplace(Offset, RemovedLength, InsertedLength);
  RememberEditPos();
  RepaintChange(Offset, RemovedLength, InsertedLength, lines, true, true);
}

void TKVEditorText::DataAppended(TKVEditorData*, int32_t Length) {
  const int32_t size = TextSize();
  if (SyncDataCount != 0) {
    // Recorded like an insertion at the old end, so the closing update covers it.
    RecordSyncChange(size - Length, 0, Length);
    return;
  }
  // The appended part is the whole text, so the index is built anew. The positions are not touched
  // on this or the other paths here: text added at the end lies behind all of them or exactly at
  // them.
  if (Length == size) {
    BuildParagraphs(false);
    WrapWidthChanged();
    for (TAlternateView av : {avMain, avAlternate})
      if (Views[av] && Views[av]->HasWindow()) RepaintView(av);
    return;
  }
  const int32_t oldEnd = size - Length;
  if (CountingEdit(oldEnd, 0, Length)) return;
  DoInserted(oldEnd, Length);
  // The last old paragraph may go on in the appended text and wrap in another way, so painting
  // starts at its first line and not at the old end.
  const int32_t paraStart = LineBreaks[FindParagraph(oldEnd)].offset;
  for (TAlternateView av : {avMain, avAlternate})
    if (Views[av] && Views[av]->HasWindow())
      PaintLines(std::max(FindLine(paraStart, av), TopLine[av]), LastVisibleLine(av), av);
}

void TKVEditorText::ResetPositionsAfterLoad() {
  for (TAlternateView av : {avMain, avAlternate}) {
    if (!Carets[av]) continue;
    TTextCaretPos& c = *Carets[av];
    c.Offset = c.Column = c.DesiredColumn = c.VirtualSpaces = c.DesiredX = c.Line = 0;
    c.Trailing = false;
    Selections[av]->From->Assign(c);
    Selections[av]->To->Assign(c);
    if (av == avMain) SearchRange->Assign(*Selections[av]);
    TopLine[av] = HorScroll[av] = 0;
  }
}

void TKVEditorText::DataLoaded() {
  WalkAnchors.Clear();
  // The index comes first, because the margin depends on the number of lines and placing the
  // carets looks up paragraphs. A large text is left to the thread and may still be counted when
  // the method returns.
  BuildParagraphs(TextSize() > kThreadedSize);
  if (CanRecordUndo()) Undo->Clear();
  WrapWidthChanged();
  {
    TQuietUpdate quiet(*this);
    HorExtent = {0, 0};
    ClearEditPositions();
    // Positions are placed and painted only if the main view shows this editor. Otherwise they are
    // just reset to the start of the text, which needs no measuring.
    if (Views[avMain] && Views[avMain]->HasWindow() && Views[avMain]->ShownEditor() == this) {
      for (TAlternateView av : {avMain, avAlternate}) {
        if (!Views[av] || !Carets[av]) continue;
        TopLine[av] = 0;
        Carets[av]->Trailing = false;
        Carets[av]->Offset = Carets[av]->VirtualSpaces = 0;
        PlaceCaret(*Carets[av], av);
        Carets[av]->DesiredColumn = Carets[av]->DesiredX = 0;
        // The selection collapses onto the caret; on an empty text the
        // selection step skips ends already at 0, so set them here.
        auto caret = *Carets[av];
        SelectInView(caret, caret, Selections[av]->Rectangular, av);
        Selections[av]->From->Assign(caret);
        Selections[av]->To->Assign(caret);
        if (av == avMain) SearchRange->Assign(*Selections[av]);
        RepaintView(av);
      }
      CaretMoved();
      FireModeChanged();
    } else {
      ResetPositionsAfterLoad();
    }
  }
  if (RememberedPos) RememberedPos->Assign(*Carets[avMain]);
  TKVViewableEditor::DataChanged();
  // A pending sync range describes the text before the load, so it is dropped; applying it to the
  // new index would shift entries by a length that no longer fits.
  SyncFrom = -1;
  SyncDelta = 0;
}

void TKVEditorText::DataCleared() {
  WalkAnchors.Clear();
  // A count of zero makes the lookups treat the index as empty, while the arrays keep their memory
  // for the next text.
  LineBreakCount = 0;
  ViewLineCount = {0, 0};
  if (ViewLineSource[avMain] != vlsParagraphs) AllocLineBreaks(LineBreakCapacity());
}

void TKVEditorText::FullRelayout() {
  WalkAnchors.Clear();
  BuildParagraphs(false);
  WrapWidthChanged();
  TUndoOff off(*this);
  for (TAlternateView av : {avMain, avAlternate}) {
    if (!Views[av] || !Views[av]->HasWindow() || !Carets[av]) continue;
    Carets[av]->Trailing = false;
    Carets[av]->VirtualSpaces = 0;
    // The caret goes to the end of the text, which is where it belongs after text came into an
    // empty buffer, and the selection collapses onto it.
    Carets[av]->Offset = TextSize();
    PlaceCaret(*Carets[av], av);
    auto caret = *Carets[av];
    SelectInView(caret, caret, Selections[av]->Rectangular, av);
    RepaintView(av);
  }
  // The other positions stay inside the text.
  for (auto [p, av] : KeptPositions()) PlaceCaret(*p, Views[av] ? av : avMain);
}

// --- Data-sync bracket ---

void TKVEditorText::SyncDataUpdate() {
  if (SyncFrom < 0) return;
  if (TextSize() == 0) {
    TUndoOff off(*this);
    DataLoaded();
    return;
  }
  // The length the changed range had in the old text. For a range of 10 to 20 with SyncDelta 2 it
  // is 8, which tells UpdateParagraphs to replace 8 old units with 10 new ones.
  const int32_t oldLength = SyncTo - SyncDelta - SyncFrom;
  if (ParagraphThread) MergeCountedParagraphs();
  if (oldLength >= 0 && CountingEdit(SyncFrom, oldLength, SyncTo - SyncFrom)) {
    SyncFrom = -1;
    SyncDelta = 0;
    SyncDataUpdateLines();
    return;
  }
  // The end of the range in the old text, SyncTo - SyncDelta, must not lie behind the closing
  // entry. If it does, or if the index has no paragraph, splicing would touch entries that do not
  // exist.
  if (LineBreakCount < 2 || oldLength < 0 || SyncTo - SyncDelta > LineBreaks[LineBreakCount - 1].offset) {
    // The recorded range does not fit the index: build it again.
    SyncFrom = -1;
    SyncDelta = 0;
    BuildParagraphs(false);
    SyncDataUpdateLines();
    return;
  }
  const TParagraphChange change = UpdateParagraphs(SyncFrom, oldLength, SyncTo - SyncFrom);
  LinesFollowChange(change, SyncDelta);
  CheckNumberWidth();
  SyncFrom = -1;
  SyncDelta = 0;
  // The handler for paragraphs is called only when their number changed; the lines are brought up
  // to date in either case.
  if (change.OldCount != change.NewCount) SyncDataUpdateParas(change.First, change.OldCount, change.NewCount);
  SyncDataUpdateLines();
}

void TKVEditorText::SyncDataRebuild(bool) {
  // With nothing recorded and the closing entry at the size of the text, the index is taken to fit
  // and the rebuild is spared.
  if (SyncFrom < 0 && LineBreakCount > 0 && LineBreaks[LineBreakCount - 1].offset == TextSize()) return;
  SyncFrom = -1;
  SyncDelta = 0;
  BuildParagraphs(TextSize() > kThreadedSize);
  SyncDataUpdateLines();
}

void TKVEditorText::SyncDataUpdateLines() {
  // An editor that is not current has no view to measure or paint with, so it notes the work and
  // ResumeThreads does it when the editor is current again.
  if (!IsCurrentEditor()) {
    LinesNeedRevalidation = true;
    return;
  }
  LinesNeedRevalidation = false;
  {
    TQuietUpdate quiet(*this);
    // The ends of a block keep their columns.
    std::array<std::pair<int32_t, int32_t>, 2> blockColumns{};
    for (TAlternateView av : {avMain, avAlternate})
      if (Selections[av] && Selections[av]->Rectangular)
        blockColumns[av] = {Selections[av]->From->Column, Selections[av]->To->Column};
    PlaceKeptPositions(true);
    for (TAlternateView av : {avMain, avAlternate}) {
      if (!Views[av] || !Selections[av] || !Selections[av]->Rectangular) continue;
      PlaceAtColumn(*Selections[av]->From, blockColumns[av].first, av);
      PlaceAtColumn(*Selections[av]->To, blockColumns[av].second, av);
    }
    for (TAlternateView av : {avMain, avAlternate}) {
      if (!Views[av]) continue;
      // Lines can have been removed, so the top line is moved back to the last full page. It is
      // set directly, since the views are painted once at the end.
      const int32_t lastTop = FindLineRelative(ViewLineCount[av] - 1, -LinesPerPage[av], av, -1);
      if (TopLine[av] > lastTop) TopLine[av] = lastTop;
    }
    RememberEditPos();
  }
  PaintViewsUnscrolled();
}

void TKVEditorText::ResumeThreads() {
  // Takes up what was put off while another editor was current: first the count, then a waiting
  // relayout, then the lines. The relayout also waits while a paragraph thread exists, and its
  // flag stays set for a later call. Each flag is cleared before its work starts, so a step does
  // not run twice.
  if (CountPending && IsCurrentEditor() && Data) {
    CountPending = false;
    if (LineBreakCount == 0 || ParagraphsIncomplete) StartParagraphThread();
  }
  if (relayoutPending_ && IsCurrentEditor() && Data && !ParagraphThread) {
    relayoutPending_ = false;
    // The lines from the paragraph that holds RelayoutTo on are laid out again.
    if (WordWrap != 0 && ViewLineSource[avMain] == vlsOwn && LineBreakCount >= 2 && RelayoutTo < TextSize())
      StartRelayoutThread(LastAtOrBefore(LineBreaks, LineBreakCount - 2, std::max(RelayoutTo, 0)));
  }
  if (LinesNeedRevalidation && IsCurrentEditor()) SyncDataUpdateLines();
}

// --- Views ---

bool TKVEditorText::AttachAlternateView(IKVEditorView* AView, bool SameWidth, bool) {
  // AttachAlternateView attaches a second view, or detaches it when AView is null. Attaching the
  // view that is already there only brings its width up to date. SameWidth makes the alternate
  // view take over the main width whatever its own is.
  AlternateUsesMainWidth = SameWidth;
  if (AView && AView == Views[avAlternate]) {
    if (SameWidth == ViewsSameWidth || !AView->HasWindow()) return true;
    if (AView->ShownEditor() == this) TextBoundsChanged(avAlternate);
    return true;
  }
  if (AView) {
    // The views a running layout fills are fixed at its start.
    if (ParagraphThread && ParagraphThread->WrapViews) CompleteParagraphs();
    if (WordWrap != -1) ViewLineCount[avAlternate] = ViewLineCount[avMain];
    Views[avAlternate] = AView;
    if (!UniscribeCaches[avAlternate]) UniscribeCaches[avAlternate] = UniscribeCaches[avMain];
    if (!Carets[avAlternate]) {
      Carets[avAlternate] = std::make_unique<TTextCaretPos>();
      Carets[avAlternate]->Assign(*Carets[avMain]);
      Selections[avAlternate] = std::make_unique<TTextSelectionRange>();
      Selections[avAlternate]->Assign(*Selections[avMain]);
    }
    // With a fixed distance the new view starts that many lines from the main one. Otherwise it
    // starts one page further down, but not behind the top of the last page.
    if (ViewSync == 2)
      TopLine[avAlternate] = TopLine[avMain] + SyncDistance;
    else if (ViewLineCount[avMain] > 2)
      TopLine[avAlternate] =
          std::min(FindLineRelative(TopLine[avMain], LinesPerPage[avMain], avMain, -1),
                   FindLineRelative(ViewLineCount[avMain] - 1, -LinesPerPage[avMain], avMain, -1));
    else
      TopLine[avAlternate] = 0;
    const TRect r = AView->GetClientRect();
    TextAreaWidth[avAlternate] = r.Right - r.Left;
    TextAreaHeight[avAlternate] = r.Bottom - r.Top - TopMargin;
    if (LineHeight > 0)
      LinesPerPage[avAlternate] = std::max(TextAreaHeight[avAlternate] / (LineHeight + ExtraLineSpacing), 1);
    ViewsSameWidth = SameWidth || TextAreaWidth[avAlternate] == TextAreaWidth[avMain];
    // Lines of its own are laid out only for a view that wraps at another width. In the other
    // cases it reads the main view's lines or the paragraphs.
    if (WrapEffective() && WordWrap == -1 && !ViewsSameWidth) {
      AllocLines(std::max(ViewLineCapacity[avMain], LineBreakCapacity()), avAlternate);
      BuildViewLines(avAlternate);
    } else if (WrapEffective()) {
      ViewLineSource[avAlternate] = vlsMainView;
      ViewLineCount[avAlternate] = ViewLineCount[avMain];
    } else {
      ViewLineSource[avAlternate] = vlsParagraphs;
      ViewLineCount[avAlternate] = LineBreakCount;
    }
    PlaceCaret(*Carets[avAlternate], avAlternate);
    PlaceCaret(*Selections[avAlternate]->From, avAlternate);
    PlaceCaret(*Selections[avAlternate]->To, avAlternate);
  } else if (Views[avAlternate]) {
    // The main view is made active before the pointers go: View must not be left at the detached
    // view, and the caret and selection of the active view are used without a test in many places.
    SetActiveView(avMain);
    Views[avAlternate] = nullptr;
    Carets[avAlternate].reset();
    Selections[avAlternate].reset();
    UniscribeCaches[avAlternate] = nullptr;
    OwnUniscribeCaches[avAlternate].reset();
    OwnViewLines[avAlternate].clear();
    OwnViewLineIndents[avAlternate].clear();
    ViewLineSource[avAlternate] =
        WordWrap == -1 ? vlsOwn : (ViewLineSource[avMain] == vlsParagraphs ? vlsParagraphs : vlsMainView);
    ViewLineCount[avAlternate] = ViewLineCapacity[avAlternate] = 0;
    TextAreaWidth[avAlternate] = TextAreaHeight[avAlternate] = 0;
    ViewsSameWidth = false;
  }
  AllTextBoundsChanged();
  return true;
}

void TKVEditorText::AllTextBoundsChanged() {
  if (Views[avAlternate] && Views[avAlternate]->HasWindow() && Views[avAlternate]->ShownEditor() == this)
    TextBoundsChanged(avAlternate);
  if (Views[avMain] && Views[avMain]->HasWindow() && Views[avMain]->ShownEditor() == this) TextBoundsChanged(avMain);
}

void TKVEditorText::SetNumberLines(TNumberLines Value) {
  if (Value == NumberLines) return;
  NumberLines = Value;
  WrapWidthChanged();
  if (!Data || CountPending || !ViewsHaveWindows()) return;
  BeginUpdate();
  struct TClose {
    TKVEditorText& E;
    ~TClose() { E.EndUpdateNoScroll(); }
  } close{*this};
  if (WordWrap == -1) {
    // The text area changed width: the lines are laid out again around the same text.
    std::array<int32_t, 2> anchor{};
    for (TAlternateView av : {avMain, avAlternate})
      if (Views[av] && ViewLineCount[av] > 0)
        anchor[av] = ViewLines(av)[std::clamp(TopLine[av], 0, ViewLineCount[av] - 1)].offset;
    AllTextBoundsChanged();
    RelayoutLines();
    PlaceKeptPositions(false);
    if (ActiveView == avMain || ViewSync == 0) TopLine[avMain] = FindLine(anchor[avMain], avMain);
    if (Views[avAlternate] && (ActiveView == avAlternate || ViewSync == 0))
      TopLine[avAlternate] = FindLine(anchor[avAlternate], avAlternate);
  }
  for (TAlternateView av : {avMain, avAlternate})
    if (Views[av]) RepaintView(av);
}

void TKVEditorText::TextBoundsChanged(TAlternateView AV) {
  if (!Views[AV]) return;
  const TRect r = Views[AV]->GetClientRect();
  const auto other = static_cast<TAlternateView>(AV ^ 1);
  int32_t width = r.Right - r.Left;
  // With the width taken from the main view, a main width of 0 means that it is not known yet, and
  // there is nothing to lay out for.
  if (AV == avAlternate && AlternateUsesMainWidth) {
    width = TextAreaWidth[avMain];
    if (width == 0) return;
  }
  ViewsSameWidth = AlternateUsesMainWidth || width == TextAreaWidth[other];
  const int32_t oldWidth = TextAreaWidth[AV];
  TextAreaHeight[AV] = r.Bottom - r.Top - TopMargin;
  TextAreaWidth[AV] = width;
  if (LineHeight == 0) {
    UpdateCaret(AV, true);
    return;
  }
  LinesPerPage[AV] = std::max(TextAreaHeight[AV] / (LineHeight + ExtraLineSpacing), 1);
  if (!Data) return;
  BeginUpdate();
  // A new width matters only when lines wrap at the text area, or when a fixed limit has been set
  // but the lines still follow the paragraphs. A change of height alone sets the page size and
  // leaves the lines as they are.
  const bool relayout = oldWidth != width && LineBreakCount >= 2 &&
                        (WordWrap == -1 || (WordWrap > 0 && ViewLineSource[avMain] == vlsParagraphs));
  const bool hadLines = ViewLineCount[AV] >= 2;
  if (relayout) {
    HorExtent[AV] = 0;
    if (AV == avAlternate && ViewsSameWidth) {
      // The alternate view reads the main view's lines.
      ViewLineSource[avAlternate] = ViewLineSource[avMain] == vlsParagraphs ? vlsParagraphs : vlsMainView;
      OwnViewLines[avAlternate].clear();
      OwnViewLineIndents[avAlternate].clear();
      ViewLineCapacity[avAlternate] = 0;
      ViewLineCount[avAlternate] = ViewLineCount[avMain];
    } else if (WrapEffective()) {
      // A large text is laid out in the background; the thread lays out both
      // views, so a width change of the alternate view alone does too.
      const bool threaded = TextSize() > kThreadedSize;
      BuildLineIndex(threaded, AV == avMain || threaded, AV == avAlternate || threaded);
    } else {
      RelayoutLines();
    }
  }
  if (hadLines && ViewLineCount[AV] >= 2) {
    PlaceViewPositions(AV, relayout);
    // A view that is not active and is tied to the other follows that one's top line. Any other
    // view keeps its own, held inside the text.
    if (relayout && AV != ActiveView && ViewSync != 0) {
      SetTopLineClamped(AV, CarryLine(TopLine[other], other, AV));
    } else {
      // The last page stays full.
      TopLine[AV] = std::clamp(TopLine[AV], 0, std::max(LastPageTop(AV), 0));
    }
  } else {
    PlaceViewPositions(AV, false);
  }
  if (Views[AV]->HasWindow()) RepaintView(AV);
  // The alternate view takes over the new main width. The call does not come back here, as this
  // test is for the main view only.
  if (AV == avMain && Views[avAlternate] && ViewsSameWidth && TextAreaWidth[avAlternate] != width)
    TextBoundsChanged(avAlternate);
  EndUpdateNoScroll();
}

void TKVEditorText::GetScrollInfo(bool Vertical, TScrollInfo& Info, int32_t& Scale, TAlternateView AV) {
  SettleParagraphThread();
  Scale = 1;
  Info = {};
  if (Vertical) {
    const int32_t maximum = std::max(ViewLineCount[AV] - 2, 0);
    // Scroll bars get values below 32768, so larger ranges are divided: a maximum of 100000 gives
    // a scale of 4 and a range of 25000. The caller multiplies a position by Scale to get lines or
    // pixels.
    Scale = maximum / 32768 + 1;
    Info.Max = maximum / Scale;
    Info.Page = LinesPerPage[AV] / Scale;
    Info.Pos = TopLine[AV] / Scale;
    return;
  }
  if (WordWrap == -1) return;
  const int32_t width = TextWidthOf(AV);
  // The range covers at least what is scrolled to now, even when the widest line seen is narrower.
  // HorScrollMax is kept for ScrollHorizontal, which turns positions around for right-to-left
  // text.
  const int32_t maximum = std::max(HorExtent[AV] - 1, width + HorScroll[AV] - 1);
  Scale = maximum / 32768 + 1;
  Info.Max = maximum / Scale;
  Info.Page = width / Scale;
  HorScrollMax[AV] = maximum - width;
  Info.Pos = (TextLayout == tlUniscribeRTL ? HorScrollMax[AV] - HorScroll[AV] : HorScroll[AV]) / Scale;
}

void TKVEditorText::SetTopLineClamped(TAlternateView AV, int32_t Line) {
  Line = std::clamp(Line, 0, std::max(ViewLineCount[AV] - 2, 0));
  if (Line == TopLine[AV]) return;
  Line = FindLineRelative(Line, 0, AV, -1);
  // Clamped so that the last page stays full; for a text shorter than a page the lower limit of 0
  // wins. The test after it is repeated because the clamping can lead back to the present line,
  // and then nothing is to be painted.
  Line = std::max(std::min(Line, LastPageTop(AV)), 0);
  if (Line == TopLine[AV]) return;
  TopLine[AV] = Line;
  // Provisional lines a scroll brings on screen are laid out first.
  if (RelayoutRunning() && (AV == avMain || ViewLineSource[AV] == vlsMainView))
    LayOutAround(ViewLines(AV)[static_cast<size_t>(Line)].offset);
  if (Views[AV] && Views[AV]->HasWindow()) RepaintView(AV);
  UpdateCaret(AV, true);
  ViewScrolled(AV);
}

int32_t TKVEditorText::CarryLine(int32_t Line, TAlternateView From, TAlternateView To) {
  // Views that share a layout use the same line numbers. Otherwise the line is carried over by the
  // offset it starts at, and a line behind the end becomes the last line of the other view.
  if (WordWrap != -1 || ViewsSameWidth) return Line;
  if (Line > ViewLineCount[From] - 2) return std::max(ViewLineCount[To] - 2, 0);
  return FindLine(ViewLines(From)[std::max(Line, 0)].offset, To);
}

void TKVEditorText::SetTopLine(TAlternateView AV, int32_t Value) {
  SetTopLineClamped(AV, Value);
  if (ViewSync == 0 || !Views[avAlternate]) return;
  // The other view follows through SetTopLineClamped, which never comes back here.
  if (AV == avMain) {
    // In mode 1 the alternate view shows the page after the main one. The distance is worked out
    // at each scroll, because near the end of the text less than a page is left. In mode 2 it
    // stays as SetViewSync stored it.
    if (ViewSync == 1)
      SyncDistance = FindLineRelative(TopLine[avMain], LinesPerPage[avMain], avMain, -1) - TopLine[avMain];
    const int32_t line = std::max(TopLine[avMain] + SyncDistance, 0);
    SetTopLineClamped(avAlternate, CarryLine(line, avMain, avAlternate));
  } else {
    // The other direction: the alternate view was scrolled, its line is turned into one of the
    // main view, and the main view goes a page or the stored distance above it.
    const int32_t line = CarryLine(TopLine[avAlternate], avAlternate, avMain);
    SetTopLineClamped(avMain, ViewSync == 1 ? FindLineRelative(line, -LinesPerPage[avMain], avMain, -1)
                                            : line - SyncDistance);
  }
}

void TKVEditorText::SetHorScroll(TAlternateView AV, int32_t Value) {
  if (WordWrap == -1 && TextLayout == tlLTRMono) {
    Value = 0;
  } else {
    // The lower bound wins when the widest line seen is narrower than the text area.
    const int32_t largest = HorExtent[AV] - TextWidthOf(AV) + (WordWrap == 0 ? 8 * CharWidth : 0);
    // Without word wrap the text may be scrolled eight characters past the widest line seen. With
    // an extent of 1000, a text area of 600 and a CharWidth of 8, the limit is 400 + 64 = 464.
    Value = std::max(std::min(Value, largest), 0);
  }
  if (Value == HorScroll[AV]) return;
  HorScroll[AV] = Value;
  if (Views[AV] && Views[AV]->HasWindow()) RepaintView(AV);
  UpdateCaret(AV, true);
  ViewScrolled(AV);
}

bool TKVEditorText::Scroll(uint8_t Directions, TAlternateView AV, bool ByPage, bool ToEnd, int32_t Lines) {
  // Directions is a set of bits: 1 and 2 scroll along the line, 4 goes up and 8 down.
  // Right-to-left text swaps the first two. The answer says whether there is still text to scroll
  // to in one of the directions asked for.
  bool result = false;
  uint8_t toStart = 1, toEnd = 2;
  if (TextLayout == tlUniscribeRTL) std::swap(toStart, toEnd);
  const int32_t width = TextWidthOf(AV);
  // A step along the line is limited to the width of the text area, so no text is jumped over. The
  // same holds for lines and the page below.
  const int32_t step = ByPage ? width : std::min(Lines * CharWidth, width);
  if (Directions & toStart) {
    SetHorScroll(AV, ToEnd ? 0 : HorScroll[AV] - step);
    result = HorScroll[AV] > 0;
  }
  if (Directions & toEnd) {
    SetHorScroll(AV, ToEnd ? HorExtent[AV] - width : HorScroll[AV] + step);
    result = result || HorScroll[AV] < HorExtent[AV] - width;
  }
  const int32_t n = ByPage ? LinesPerPage[AV] : std::min(Lines, LinesPerPage[AV]);
  if (Directions & 4) {
    SetTopLine(AV, ToEnd ? 0 : FindLineRelative(TopLine[AV], -n, AV, -1));
    if (!result) result = TopLine[AV] > 0;
  }
  if (Directions & 8) {
    SetTopLine(AV, ToEnd ? LastPageTop(AV) : FindLineRelative(TopLine[AV], n, AV, -1));
    if (!result) result = TopLine[AV] < LastPageTop(AV);
  }
  return result;
}

void TKVEditorText::ScrollHorizontal(int32_t Position, TAlternateView AV) {
  SetHorScroll(AV, TextLayout == tlUniscribeRTL ? HorScrollMax[AV] - Position : Position);
}

void TKVEditorText::ScrollToLine(int32_t Line, TAlternateView AV) {
  SetTopLine(AV, FindLineRelative(0, Line, AV, -1));
}

bool TKVEditorText::ViewsHaveWindows() const {
  return Views[avMain] && Views[avMain]->HasWindow() && (!Views[avAlternate] || Views[avAlternate]->HasWindow());
}

void TKVEditorText::FontChanged() {
  BeginFontChange();
  UpdateFallbackFonts();
  EndFontChange();
}

void TKVEditorText::BeginFontChange() {
  // InFontChange is set before the early return, so each call needs its EndFontChange even when no
  // update was opened. fontUpdates_ counts the updates really opened, and EndFontChange closes
  // just as many.
  InFontChange = true;
  if (!Data || !ViewsHaveWindows()) return;
  // The direction is noted before a new layout is stored. EndFontChange compares it with the new
  // one to see whether the views need a further update.
  SavedRightToLeft = TextLayout == tlUniscribeRTL;
  if (TextAreaWidth[avMain] > 0) {
    BeginUpdate();
    ++fontUpdates_;
  }
}

void TKVEditorText::UpdateFallbackFonts() {
  FontRemeasurePending = false;
  if (!ViewsHaveWindows()) return;
  if (TextLayout == tlUniscribeLTR || TextLayout == tlUniscribeRTL) {
    const std::u16string name = QtView(View) ? QtView(View)->ViewFont().family().toStdU16String() : u"";
    if (!FallbackFonts) FallbackFonts = std::make_unique<std::vector<std::u16string>>();
    auto& list = *FallbackFonts;
    // The view's own font leads the list of fallback fonts. If it is in the list already it is
    // taken out first, so it does not stand there twice.
    auto it = std::find(list.begin(), list.end(), name);
    if (it != list.end()) list.erase(it);
    list.insert(list.begin(), name);
    const bool rtl = TextLayout == tlUniscribeRTL;
    const auto* v = QtView(View);
    const uint8_t style = v ? static_cast<uint8_t>(FontStyleIndex(v->ViewFont().bold(), v->ViewFont().italic())) : 0;
    // Existing caches are reset in place. Only the first shaped layout makes a cache, and the
    // alternate view then gets a clone when it wraps at another width.
    if (UniscribeCaches[avMain]) {
      UniscribeCaches[avMain]->Reset(list, rtl, style);
      if (UniscribeCaches[avAlternate] && UniscribeCaches[avAlternate] != UniscribeCaches[avMain])
        UniscribeCaches[avAlternate]->Reset(list, rtl, style);
    } else {
      const int32_t pixels = v ? std::max(QFontInfo(v->ViewFont()).pixelSize(), 1) : 13;
      SetMainUniscribeCache(std::make_unique<TUniscribeLineCache>(list, rtl, style, pixels));
      if (Views[avAlternate] && WordWrap == -1 && !ViewsSameWidth) {
        OwnUniscribeCaches[avAlternate] = UniscribeCaches[avMain]->Clone();
        UniscribeCaches[avAlternate] = OwnUniscribeCaches[avAlternate].get();
      } else if (Views[avAlternate]) {
        OwnUniscribeCaches[avAlternate].reset();
        UniscribeCaches[avAlternate] = UniscribeCaches[avMain];
      }
    }
  } else {
    // The plain pointers are cleared before the caches they point at are freed.
    UniscribeCaches = {nullptr, nullptr};
    OwnUniscribeCaches[avAlternate].reset();
    OwnUniscribeCaches[avMain].reset();
  }
  // The order is fixed: the margins need the digit width just measured, and the page size needs
  // the line height.
  MeasureFont();
  WrapWidthChanged();
  for (TAlternateView av : {avMain, avAlternate}) {
    if (!Views[av]) continue;
    const TRect r = Views[av]->GetClientRect();
    TextAreaHeight[av] = r.Bottom - r.Top - TopMargin;
    LinesPerPage[av] = LineHeight + ExtraLineSpacing > 0
                           ? std::max(TextAreaHeight[av] / (LineHeight + ExtraLineSpacing), 1)
                           : 1;
  }
}

void TKVEditorText::EndFontChange() {
  // A setting stored during the font change asked for another measurement. It is done before
  // InFontChange is cleared and before lines are laid out with the new widths.
  if (FontRemeasurePending) UpdateFallbackFonts();
  InFontChange = false;
  // The bracket BeginFontChange opened is closed on every path.
  const int32_t opened = fontUpdates_;
  // Set to zero before the updates are closed, so that whatever their end sets off cannot close
  // them a second time.
  fontUpdates_ = 0;
  struct TClose {
    TKVEditorText& E;
    int32_t N;
    ~TClose() {
      while (N-- > 0) E.EndUpdate();
    }
  } close{*this, opened};
  if (!Data || !ViewsHaveWindows() || TextAreaWidth[avMain] <= 0) return;
  std::array<bool, 2> hadLines{};
  std::array<int32_t, 2> anchor{-1, -1};
  for (TAlternateView av : {avMain, avAlternate}) {
    if (!Views[av]) continue;
    // The top line's offset is kept, because wrapping with the new widths gives that line number
    // to other text. Without wrapping at the text area the line numbers stay valid and only the
    // page size changes.
    hadLines[av] = ViewLineCount[av] > 0;
    if (hadLines[av] && WordWrap == -1)
      anchor[av] = ViewLines(av)[std::clamp(TopLine[av], 0, ViewLineCount[av] - 1)].offset;
  }
  if (LineBreakCount == 0) {
    BuildParagraphs(TextSize() > kThreadedSize);
  } else if (WordWrap == -1 || (WordWrap > 0 && ViewLineSource[avMain] == vlsParagraphs)) {
    if (WrapEffective()) BuildLineIndex(TextSize() > kThreadedSize, true, true);
    else RelayoutLines();
  }
  if (TextSize() > 0) {
    for (TAlternateView av : {avMain, avAlternate}) {
      if (!Views[av] || !hadLines[av]) continue;
      if (WordWrap == -1) {
        PlaceViewPositions(av, true);
        if (av == ActiveView || ViewSync == 0) TopLine[av] = FindLine(std::max(anchor[av], 0), av);
      } else {
        PlaceViewPositions(av, false);
        const int32_t lastTop = FindLineRelative(ViewLineCount[av] - 1, -LinesPerPage[av], av, -1);
        if (TopLine[av] > lastTop) TopLine[av] = lastTop;
      }
      // A block selection may not be possible in the new layout. It then collapses onto its start
      // and becomes a plain one.
      if (Selections[av] && Selections[av]->Rectangular && !RectangularPossible()) {
        Selections[av]->To->Assign(*Selections[av]->From);
        Selections[av]->Rectangular = false;
      }
      ScrollCaretIntoView(av);
    }
  } else {
    PlaceViewPositions(avMain, false);
    if (Views[avAlternate]) PlaceViewPositions(avAlternate, false);
  }
  for (TAlternateView av : {avMain, avAlternate}) {
    if (!Views[av]) continue;
    RepaintView(av);
    if (SavedRightToLeft != (TextLayout == tlUniscribeRTL)) Views[av]->PostUpdate();
  }
}

void TKVEditorText::PlaceViewPositions(TAlternateView AV, bool All) {
  for (auto [p, av] : KeptPositions()) {
    const bool shared = av == ActiveView && (p == SearchRange->From.get() || p == SearchRange->To.get() ||
                                             p == RememberedPos.get());
    if (av != AV && !(shared && AV == ActiveView)) continue;
    // A line number below 0 marks a position that has no place yet. With All false only those are
    // placed; after a new layout all of the view's positions have to be, since their line numbers
    // are out of date.
    if (All || p->Line < 0) PlaceCaret(*p, AV);
  }
}

void TKVEditorText::CollectLines(std::vector<int32_t>& List, const TSelectionRange* Range, bool AsShown) {
  // CollectLines lists the first line of each page and then the end, so two neighbours bound one
  // page: 120 lines at 50 a page give 0, 50, 100 and 120. Without a paragraph the list is a single
  // 0.
  List.clear();
  if (!Data || LineBreakCount < 2) {
    List.push_back(0);
    return;
  }
  if (WrapEffective() && ViewLineCount[avMain] < 2) BuildLineIndex(false, true, false);
  int32_t first = 0, endLine = ViewLineCount[avMain] - 1;
  if (auto* r = dynamic_cast<const TTextSelectionRange*>(Range)) {
    int32_t from, to;
    r->GetOffsets(from, to);
    first = FindLine(from, avMain);
    endLine = FindLine(to, avMain);
    // A range that ends inside a line takes that line along; one that ends exactly at a line's
    // start does not.
    if (ViewLines(avMain)[endLine].offset < to && endLine < ViewLineCount[avMain] - 1) ++endLine;
  }
  const auto& lines = ViewLines(avMain);
  const int32_t page = std::max(LinesPerPage[avMain], 1);
  int32_t line = first;
  List.push_back(line);
  while (line < endLine) {
    int32_t candidate = AsShown ? FindLineRelative(line, page, avMain, endLine) : line + page;
    // At least one line further, or the loop would not end, and not past the end.
    candidate = std::min(std::max(candidate, line + 1), endLine);
    // A page ends early after a form feed.
    for (int32_t i = line + 1; i < candidate; ++i)
      if (lines[i].style == lbFF) {
        candidate = i;
        break;
      }
    line = candidate;
    List.push_back(line);
  }
}

// --- Layout settings ---

void TKVEditorText::ApplyLayoutSetting(const std::function<void()>& Store) {
  // While another font change runs, or while the view shows another editor, the setting is only
  // stored and noted in FontRemeasurePending. Measuring now would use a view that is busy or
  // belongs to other text.
  if (InFontChange || !View || View->ShownEditor() != this) {
    Store();
    FontRemeasurePending = true;
    return;
  }
  BeginFontChange();
  // Stored after BeginFontChange, which reads the old text direction, and before the fonts are
  // measured for the new layout.
  Store();
  UpdateFallbackFonts();
  EndFontChange();
}

void TKVEditorText::SetTextLayout(TKVEditorTextLayout Layout, bool AFullWidth,
                                  std::unique_ptr<std::vector<std::u16string>> Fonts) {
  const bool complex = Layout == tlUniscribeLTR || Layout == tlUniscribeRTL;
  if (Layout == TextLayout && AFullWidth == FullWidth &&
      (!complex || (!Fonts && !FallbackFonts) || (Fonts && FallbackFonts && *Fonts == *FallbackFonts)))
    return;
  ApplyLayoutSetting([&] {
    TextLayout = Layout;
    FullWidth = AFullWidth;
    // Two cells for wide characters apply to the cell layout only, and not in its full-width form,
    // where the sample cell is a wide one already.
    DoubleWidthCells = Layout == tlLTRMono && !AFullWidth;
    FallbackFonts = std::move(Fonts);
  });
  BidiLayout = Layout == tlUniscribeRTL ? 2 : 1;
}

void TKVEditorText::SetTextDirection(uint8_t Direction) {
  // SetTextLayout replaces the list of fallback fonts with what it is given, so a change of
  // direction passes a copy of the present list; a null would drop it.
  auto copy = [this] {
    return FallbackFonts ? std::make_unique<std::vector<std::u16string>>(*FallbackFonts) : nullptr;
  };
  if (Direction == 2) {
    if (TextLayout != tlUniscribeRTL) SetTextLayout(tlUniscribeRTL, FullWidth, copy());
  } else if (TextLayout == tlUniscribeRTL) {
    SetTextLayout(tlUniscribeLTR, FullWidth, copy());
  }
}

void TKVEditorText::SetSpacing(int32_t H, int32_t S, int32_t W) {
  H = std::clamp(H, -kMaxExtraSpacing, kMaxExtraSpacing);
  S = std::clamp(S, 0, kMaxExtraSpacing);
  W = std::clamp(W, -kMaxExtraSpacing, kMaxExtraSpacing);
  if (TextLayout == tlLTRMono) {
    if (H == ExtraFontHeight && S == ExtraLineSpacing && W == ExtraFontWidth) return;
  } else if (H == ExtraFontHeight && S == ExtraLineSpacing) {
    ExtraFontWidth = W;  // the cell width matters only to the cell layout
    return;
  }
  ApplyLayoutSetting([&] {
    ExtraFontHeight = H;
    ExtraLineSpacing = S;
    ExtraFontWidth = W;
  });
}

void TKVEditorText::SetShowSpaces(bool Value) {
  if (Value == ShowSpaces) return;
  ShowSpaces = Value;
  DisplayedSpaceWidth = Value ? SpaceMarkWidth : SpaceWidth;
  DisplayedSpaceOverhang = Value ? SpaceMarkOverhang : SpaceOverhang;
  if (TextSize() > 0)
    for (TAlternateView av : {avMain, avAlternate})
      if (Views[av] && Views[av]->HasWindow()) RepaintView(av);
}

void TKVEditorText::SetShowLineBreaks(TKVEditorLineBreakShow Show, TKVEditorLineBreakDisplay Display) {
  auto visible = [this](TKVEditorLineBreakShow S) {
    return S == lbsAlways || (S == lbsSelect && Selections[ActiveView] && !Selections[ActiveView]->IsEmpty());
  };
  const bool wasVisible = visible(ShowLineBreaks);
  const bool nowVisible = visible(Show);
  const bool repaint = wasVisible != nowVisible || (nowVisible && Display != LineBreakDisplay);
  ShowLineBreaks = Show;
  LineBreakDisplay = Display;
  if (repaint)
    for (TAlternateView av : {avMain, avAlternate})
      if (Views[av] && Views[av]->HasWindow()) RepaintView(av);
}

int32_t TKVEditorText::GetOptimalHeight(TAlternateView AV) {
  // In 64 bits: a long text at a large pitch passes 2^31 pixels.
  const int64_t height = int64_t{std::max(ViewLineCount[AV] - 1, 1)} * (LineHeight + ExtraLineSpacing) + TopMargin;
  return static_cast<int32_t>(std::min<int64_t>(height, INT32_MAX));
}

bool TKVEditorText::IsInTextArea(int32_t X, int32_t Y, TAlternateView AV, bool) {
  if (!Views[AV]) return false;
  const TRect r = Views[AV]->GetClientRect();
  return X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom;
}

std::unique_ptr<TKVViewableEditor> TKVEditorText::CloneSettingsForView(IKVEditorView* AView) {
  auto clone = std::make_unique<TKVEditorText>(AView);
  CopySettingsTo(clone.get(), AView, true);
  return clone;
}

void TKVEditorText::CopySettingsTo(TKVEditorText* clone, IKVEditorView* AView, bool WithOptions) {
  clone->AllowPageBreak = AllowPageBreak;
  clone->CaretBiDi = CaretBiDi;
  clone->CaretComplex = CaretComplex;
  clone->SelectTillNextWord = SelectTillNextWord;
  clone->NumberLines = NumberLines;
  clone->NumberLinesOffset = NumberLinesOffset;
  clone->LineBreakDisplay = LineBreakDisplay;
  clone->ShowLineBreaks = ShowLineBreaks;
  clone->ShowSpaces = ShowSpaces;
  clone->TabSize = TabSize;
  clone->TabStops = TabStops;
  clone->LastTabStop = LastTabStop;
  clone->LineBreakStyle = LineBreakStyle;
  clone->UniformLineBreaks = UniformLineBreaks;
  if (WithOptions) clone->SetOptions(Options);
  clone->WordWrap = WordWrap;
  clone->WordWrapIndent = WordWrapIndent;
  clone->WordCategories = WordCategories;
  clone->TextLayout = TextLayout;
  clone->BidiLayout = BidiLayout;
  clone->FullWidth = FullWidth;
  clone->DoubleWidthCells = DoubleWidthCells;
  if (FallbackFonts) clone->FallbackFonts = std::make_unique<std::vector<std::u16string>>(*FallbackFonts);
  // Spacing is in pixels of the source view: the target's resolution may differ (a printer).
  const int32_t fromY = ViewResolution(View, true), toY = ViewResolution(AView, true);
  const int32_t fromX = ViewResolution(View, false), toX = ViewResolution(AView, false);
  // Extra spacing keeps its size on paper and not its number of pixels: 2 pixels at 96 become 12.5
  // at 600 and are rounded to the even 12.
  clone->ExtraFontHeight = ScaleToResolution(ExtraFontHeight, fromY, toY);
  clone->ExtraLineSpacing = ScaleToResolution(ExtraLineSpacing, fromY, toY);
  clone->ExtraFontWidth = ScaleToResolution(ExtraFontWidth, fromX, toX);
  // This comes last because it measures with the settings copied above and makes the shaping
  // caches for them.
  clone->FontChanged();
}

std::unique_ptr<TKVViewableEditor> TKVEditorText::CloneForView(IKVEditorView* AView) {
  auto base = CloneSettingsForView(AView);
  auto* clone = static_cast<TKVEditorText*>(base.get());
  clone->Data = Data;  // a plain reference: the clone is not the buffer's listener
  // The index is finished before it is copied, so the clone gets a closing entry and needs no
  // count of its own.
  CompleteParagraphs();
  CopyLineIndex(*clone);
  return base;
}

void TKVEditorText::CopyLineIndex(TKVEditorText& Clone) {
  Clone.AllocLineBreaks(LineBreakCapacity());
  const TKVEditorLineBreakArray entries = LineBreaks.Slice(0, LineBreakCount);
  Clone.LineBreaks.CopyIn(0, entries.data(), entries.size());
  Clone.LineBreakCount = LineBreakCount;
  // Lines wrapped at a fixed limit do not depend on the width of a view and can be copied. Those
  // wrapped at the text area have to be laid out for the clone's own view.
  if (WordWrap != -1 || TextSize() == 0) {
    if (WordWrap != 0 && ViewLineSource[avMain] != vlsParagraphs) {
      Clone.ViewLineSource[avMain] = vlsOwn;
      Clone.OwnViewLines[avMain] = OwnViewLines[avMain];
      Clone.OwnViewLineIndents[avMain] = OwnViewLineIndents[avMain];
      Clone.ViewLineCapacity[avMain] = ViewLineCapacity[avMain];
    }
    Clone.ViewLineCount[avMain] = ViewLineCount[avMain];
  } else if (Clone.WrapEffective()) {
    Clone.BuildLineIndex(TextSize() > kThreadedSize, true, false);
  } else {
    Clone.ViewLineCount[avMain] = Clone.LineBreakCount;
  }
}

// --- Carets and selections ---

void TKVEditorText::SetCaret(const TCaretPos* Pos) {
  if (auto* p = dynamic_cast<const TTextCaretPos*>(Pos)) SetCaretInView(*p, ActiveView);
}

void TKVEditorText::SetCaretAlternate(const TCaretPos* Pos) {
  const auto other = static_cast<TAlternateView>(ActiveView ^ 1);
  if (!Carets[other]) return;
  if (auto* p = dynamic_cast<const TTextCaretPos*>(Pos)) {
    SetCaretInView(*p, other);
  } else if (!Pos) {
    // The caret takes the active view's place in the text and is then placed again, as its line
    // and column can differ in the other view's layout.
    Carets[other]->Assign(*Carets[ActiveView]);
    PlaceCaret(*Carets[other], other);
  }
}

void TKVEditorText::SetCaretOffsetInView(TAlternateView AV, int32_t Offset) {
  if (!Carets[AV]) return;
  // Provisional lines around the new place are laid out first (as PlaceCaret does).
  if (RelayoutRunning() && View && View->HasWindow() && (AV == avMain || ViewLineSource[AV] == vlsMainView))
    LayOutAround(std::clamp(Offset, 0, TextSize()));
  auto p = CreateCaretPos(std::clamp(Offset, 0, TextSize()), AV);
  SetCaretInView(*p, AV);
}

void TKVEditorText::SelectInView(const TTextCaretPos& NewFrom, const TTextCaretPos& NewTo, bool Rectangular,
                                 TAlternateView AV) {
  TTextSelectionRange* s = Selections[AV].get();
  if (!s) return;
  // The early returns matter: an unchanged selection must leave no undo item, send no notice and
  // paint nothing.
  if ((!Data || Data->Size == 0) && s->From->Offset == 0 && s->To->Offset == 0) return;
  if (s->EqualsEnds(NewFrom, NewTo, Rectangular)) return;
  const bool visible = View && View->HasWindow() && !CountPending;
  TTextCaretPos from = NewFrom, to = NewTo;  // copies: NewTo may be one of S's own ends
  std::unique_ptr<TSelectionRange> old;
  std::unique_ptr<TKVEditorUndoSelection> item;
  if (visible) {
    if (from.Line < 0) RelocatePosition(from, AV);
    if (to.Line < 0) RelocatePosition(to, AV);
    if (!s->IsEmpty()) old = s->Clone();
    // The undo item takes the state before the change here, and SetStateAfter adds the state after
    // it. During a pending edit no item is made.
    if (CanRecordUndo() && !PendingEdit)
      item = std::make_unique<TKVEditorUndoSelection>(this, GetCaret(), CaretAlternateOrNil(), GetSelection(),
                                                      SelectionAlternateOrNil());
  }
  s->From->Assign(from);
  s->To->Assign(to);
  s->Rectangular = Rectangular && RectangularPossible();
  if (item) {
    item->SetStateAfter(GetCaret(), CaretAlternateOrNil(), GetSelection(), SelectionAlternateOrNil());
    Undo->AddUndoItem(std::move(item));
  }
  if (AV == ActiveView) SelectionMoved();
  if (visible && TextSize() > 0) {
    // old stays null when the selection was empty before, and then only the new one has to be
    // painted. If the new one is empty, the old range is painted to clear it.
    auto* o = static_cast<TTextSelectionRange*>(old.get());
    if (!s->IsEmpty()) PaintSelectionChange(o, s, AV);
    else if (o) PaintSelectionChange(o, nullptr, AV);
  }
}

void TKVEditorText::SelectOffsetsInView(int32_t From, int32_t To, bool Rectangular, TAlternateView AV) {
  if (!Selections[AV]) return;
  auto from = CreateCaretPos(From, AV);
  auto to = CreateCaretPos(To, AV);
  SelectInView(*from, *to, Rectangular, AV);
}

void TKVEditorText::Select(const TCaretPos* From, const TCaretPos* To, bool Rectangular) {
  auto* f = dynamic_cast<const TTextCaretPos*>(From);
  auto* t = dynamic_cast<const TTextCaretPos*>(To);
  if (f && t) SelectInView(*f, *t, Rectangular, ActiveView);
}

void TKVEditorText::SetSelection(const TSelectionRange* Range) {
  if (Range == Selections[ActiveView].get()) return;
  if (auto* r = dynamic_cast<const TTextSelectionRange*>(Range))
    SelectInView(*r->From, *r->To, r->Rectangular, ActiveView);
}

void TKVEditorText::SetSelectionAlternate(const TSelectionRange* Range) {
  const auto other = static_cast<TAlternateView>(ActiveView ^ 1);
  if (!Selections[other]) return;
  if (auto* r = dynamic_cast<const TTextSelectionRange*>(Range)) {
    SelectInView(*r->From, *r->To, r->Rectangular, other);
  } else if (!Range) {
    Selections[other]->Assign(*Selections[ActiveView]);
  }
}

bool TKVEditorText::HasSelectionAlternate() {
  const auto other = static_cast<TAlternateView>(ActiveView ^ 1);
  return Selections[other] && !Selections[other]->IsEmpty();
}

void TKVEditorText::ClearSelection() {
  TMacroStep step(*this, u"ClearSelection");
  const TTextCaretPos caret = *Carets[ActiveView];
  SelectInView(caret, caret, Selections[ActiveView]->Rectangular, ActiveView);
}

void TKVEditorText::SelectAll() {
  TMacroStep step(*this, u"SelectAll");
  SelectOffsetsInView(0, TextSize(), false, ActiveView);
}

void TKVEditorText::SelectFullParasRange(int32_t& First, int32_t& After) {
  TTextSelectionRange& s = *Selections[ActiveView];
  const bool forward = s.IsForward();
  // The paragraph start of a position, or the next one when Later.
  auto start = [this](int32_t Offset, bool Later, int32_t& Para) {
    int32_t from, next;
    Para = FindParagraphBounds(Offset, from, next);
    if (Later && Para < LineBreakCount - 2) {
      ++Para;
      return next;
    }
    if (Later) {
      Para = LineBreakCount - 1;
      return next;
    }
    return from;
  };
  const TTextCaretPos& lowEnd = forward ? *s.From : *s.To;
  const TTextCaretPos& highEnd = forward ? *s.To : *s.From;
  int32_t firstPara, lastPara, dummy;
  const int32_t startOffset = start(lowEnd.Offset, false, firstPara);
  int32_t highStart = start(highEnd.Offset, false, dummy);
  // The end moves to the next paragraph unless it already stands at a paragraph start behind the
  // first one. With paragraphs at 0, 10 and 20, a selection from 3 to 10 becomes 0 to 10, while a
  // caret at 10 selects 10 to 20, so one paragraph at least is taken.
  const bool later = highEnd.Offset > highStart || highStart == startOffset;
  const int32_t endOffset = start(highEnd.Offset, later, lastPara);
  First = firstPara;
  After = std::max(lastPara, First + 1);
  // Start and end are swapped for a backward selection, so the caret stays at the end where it
  // was.
  auto from = CreateCaretPos(forward ? startOffset : endOffset, ActiveView);
  auto to = CreateCaretPos(forward ? endOffset : startOffset, ActiveView);
  SelectInView(*from, *to, false, ActiveView);
  SetCaretInView(*Selections[ActiveView]->To, ActiveView);
}

void TKVEditorText::SelectFullParas() {
  TMacroStep step(*this, u"SelectFullParas");
  int32_t first, after;
  SelectFullParasRange(first, after);
}

bool TKVEditorText::IsWordChar(char16_t C) const {
  const uint8_t category = UnicodeCategoryTable()[C];
  // WordCategories has one bit for each Unicode category. The test against 32 comes first, because
  // shifting a 32-bit value by more than 31 is undefined.
  return category < 32 && (WordCategories >> category & 1u);
}

void TKVEditorText::SelectFullUnits(int32_t Widen) {
  TMacroStep step(*this, u"SelectFullUnits");
  if (!Data) return;
  TTextSelectionRange& s = *Selections[ActiveView];
  // A caret in the virtual space behind the end of a line touches no character, so there is
  // nothing to widen to.
  if (s.IsEmpty() && Carets[ActiveView]->VirtualSpaces > 0) return;
  const bool forward = s.IsForward();
  int32_t lo, hi;
  s.GetOffsets(lo, hi);
  if (s.IsEmpty()) lo = hi = Carets[ActiveView]->Offset;
  // Moves lo back and hi forward over characters that pass the test.
  auto widen = [this, &lo, &hi](const std::function<bool(char16_t)>& Test) { WidenOverChars(lo, hi, Test); };
  widen([this](char16_t c) { return IsWordChar(c); });
  // With no word at the caret and Widen set, two wider tests follow, each used only if nothing was
  // found before: characters of category 22 and up, then anything that is not part of a word.
  // Neither goes over a line break.
  if (lo == hi && Widen) {
    widen([](char16_t c) {
      const uint8_t category = UnicodeCategoryTable()[c];
      return !(category < 22) && !IsLineBreakChar(c);
    });
    if (lo == hi) widen([this](char16_t c) { return !IsWordChar(c) && !IsLineBreakChar(c); });
  }
  if (forward) SelectOffsetsInView(lo, hi, false, ActiveView);
  else SelectOffsetsInView(hi, lo, false, ActiveView);
  SetCaretInView(*Selections[ActiveView]->To, ActiveView);
}

void TKVEditorText::ExpandSelection(bool FixedStart, bool Rectangular) {
  TMacroStep step(*this, u"ExpandSelection",
                  TMacroParamBuilder().Bool(u"FixedStart", FixedStart).Bool(u"Rectangular", Rectangular).Take(), true);
  TTextSelectionRange& s = *Selections[ActiveView];
  const int32_t caret = Carets[ActiveView]->Offset;
  const TTextCaretPos* anchor;
  // The end of the selection that stays is the one away from the caret. For a selection from 10 to
  // 20, a caret at 30 keeps 10 and selects 10 to 30; a caret at 5 keeps 20 and selects 20 back to
  // 5. FixedStart keeps the start in each case.
  if (FixedStart) anchor = s.From.get();
  else if (s.IsForward()) anchor = s.From->Offset < caret ? s.From.get() : s.To.get();
  else anchor = caret < s.From->Offset ? s.From.get() : s.To.get();
  const TTextCaretPos a = *anchor;
  SelectInView(a, *Carets[ActiveView], Rectangular, ActiveView);
}

std::unique_ptr<TKVEditorData> TKVEditorText::SelectedData() {
  TTextSelectionRange& s = *Selections[ActiveView];
  if (!Data || s.IsEmpty()) return nullptr;
  // A block within one line is the same as a plain range and can be copied from the buffer. A
  // block over several lines has to be put together as text first.
  if (!s.Rectangular || s.From->Line == s.To->Line) {
    int32_t a, b;
    s.GetOffsets(a, b);
    return Data->CopyRange(a, b);
  }
  return Data->NewFromString(GetSelectedTextInView(ActiveView));
}

namespace {

// Letters, marks, decimal digits and apostrophes make the words of StepWord.
bool IsStepWordChar(char16_t C) {
  // Relies on the order of the category values, in which letters, marks and decimal digits come
  // first and ugcNd is the last of them.
  return UnicodeCategoryTable()[C] <= ugcNd || C == u'\'' || C == 0x2019;
}

bool IsNumberChar(char16_t C) {
  const uint8_t category = UnicodeCategoryTable()[C];
  return category == ugcNd || category == ugcNl || category == ugcNo;
}

}  // namespace

void TKVEditorText::StepWord(int32_t& Start, int32_t& Stop, bool& SawSeparator) {
  // Looks for the next word from Start on that holds no number. Start and Stop then bound it, with
  // Stop just after its last character; without such a word Start is -1. SawSeparator is set but
  // not cleared, so the caller has to do that before the call.
  const int32_t size = TextSize();
  if (!Data || Start < 0 || Start >= size) {
    Start = -1;
    return;
  }
  PosKVEdit p = Data->PosAt(Start);
  bool carried = false;  // a number ended the skipped word: it stands before the next one too
  while (true) {
    bool number = carried;
    // Skip to the next word.
    while (true) {
      if (p.Offset >= size) {
        Start = -1;
        return;
      }
      PosKVEdit q = p;
      const char16_t c = Data->NextChar(q);
      // Numbers passed on the way to a word count as part of it, so a word right behind a fraction
      // or a superscript is skipped too.
      number = number || IsNumberChar(c);
      if (IsStepWordChar(c)) break;
      if (UnicodeCategoryTable()[c] != ugcZs) SawSeparator = true;
      p = q;
    }
    Start = p.Offset;
    // The word, and the character that ends it.
    bool ended = false;
    while (p.Offset < size) {
      PosKVEdit q = p;
      const char16_t c = Data->NextChar(q);
      number = number || IsNumberChar(c);
      if (!IsStepWordChar(c)) {
        ended = true;
        // For the text ab x1 cd and a Start of 2, x1 is found at 3 and passed over because of its
        // digit; the second round answers cd, from 6 to 8, with SawSeparator set.
        carried = IsNumberChar(c);
        Stop = p.Offset;
        p = q;
        break;
      }
      p = q;
    }
    if (!ended) Stop = p.Offset;
    if (!number) return;
    // A word that holds a number is skipped.
    SawSeparator = true;
    if (!ended || p.Offset >= size) {
      Start = -1;
      return;
    }
  }
}

std::u16string TKVEditorText::WordAtCaret(bool UseSelection) {
  if (!Data || Data->Size == 0) return {};
  const TTextSelectionRange& s = *Selections[ActiveView];
  if (UseSelection && !s.IsEmpty() && s.From->Line == s.To->Line) {
    auto selected = SelectedData();
    return selected ? selected->GetAllText() : std::u16string();
  }
  // The offset is held inside the data before reading, and the range grows from it to both sides.
  // With no word character next to the caret it stays empty, and so does the answer.
  int32_t from = std::clamp(Carets[ActiveView]->Offset, 0, Data->Size), to = from;
  WidenOverChars(from, to, [this](char16_t c) { return IsWordChar(c); });
  return from < to ? Data->GetText(from, to) : std::u16string();
}

// --- Search range ---

void TKVEditorText::SetSearchRange(const TSelectionRange* Range) {
  if (Range == SearchRange.get()) return;
  if (Range == Selections[ActiveView].get()) {
    SelectionToSearchRange();
    return;
  }
  auto* r = dynamic_cast<const TTextSelectionRange*>(Range);
  if (!r) return;
  std::unique_ptr<TSelectionRange> old;
  // A copy of the old range is needed for painting, since the difference between old and new is
  // what has to be drawn.
  if (!SearchRange->IsEmpty()) old = SearchRange->Clone();
  SearchRange->Assign(*r);
  if (SearchRange->From->Line < 0) RelocatePosition(*SearchRange->From, ActiveView);
  if (SearchRange->To->Line < 0) RelocatePosition(*SearchRange->To, ActiveView);
  auto* o = static_cast<TTextSelectionRange*>(old.get());
  for (TAlternateView av : {avMain, avAlternate}) {
    if (!Views[av]) continue;
    if (!SearchRange->IsEmpty()) PaintSelectionChange(o, SearchRange.get(), av);
    else if (o) PaintSelectionChange(o, nullptr, av);
  }
}

void TKVEditorText::SelectionToSearchRange() {
  if (!Views[avAlternate] && SearchRange->IsEmpty()) {
    SearchRange->Assign(*Selections[ActiveView]);
    return;
  }
  std::unique_ptr<TSelectionRange> old;
  if (!SearchRange->IsEmpty()) old = SearchRange->Clone();
  SearchRange->Assign(*Selections[ActiveView]);
  auto* o = static_cast<TTextSelectionRange*>(old.get());
  if (o) PaintSelectionChange(o, SearchRange.get(), ActiveView);
  const auto other = static_cast<TAlternateView>(ActiveView ^ 1);
  if (Views[other]) PaintSelectionChange(o, SearchRange->IsEmpty() ? nullptr : SearchRange.get(), other);
}

void TKVEditorText::ClearSearchRange() {
  TMacroStep step(*this, u"ClearSearchRange");
  if (SearchRange->IsEmpty()) return;
  // The offsets are read before the range is reset, as they say what has to be painted without it.
  int32_t a, b;
  SearchRange->GetOffsets(a, b);
  SearchRange->From->Reset();
  SearchRange->To->Reset();
  for (TAlternateView av : {avMain, avAlternate})
    if (Views[av]) PaintOffsetRange(a, b, av);
}

// --- Active view and view sync ---

void TKVEditorText::SetActiveView(TAlternateView AV) {
  if (AV == ActiveView || (AV == avAlternate && !Views[avAlternate])) return;
  std::unique_ptr<TKVEditorUndoSetActiveView> item;
  // Made before the switch, because the item holds the carets and selections of both views in
  // their present roles; the state after the switch is added below.
  if (CanRecordUndo())
    item = std::make_unique<TKVEditorUndoSetActiveView>(this, GetCaret(), CaretAlternateOrNil(), GetSelection(),
                                                        SelectionAlternateOrNil(), ActiveView, AV);
  ActiveView = AV;
  View = Views[AV];
  if (WordWrap == -1 && !ViewsSameWidth && TextAreaWidth[AV] > 0) {
    // The ends of the search range hold line numbers of the active view. When the two views wrap
    // differently they have to be placed again for the view that is active now.
    for (TTextCaretPos* p : {SearchRange->From.get(), SearchRange->To.get()}) PlaceCaret(*p, AV);
  }
  if (item) {
    item->SetStateAfter(GetCaret(), CaretAlternateOrNil(), GetSelection(), SelectionAlternateOrNil());
    Undo->AddUndoItem(std::move(item));
  }
  if (!Carets[avAlternate] || !View) return;
  // The view is told only about what differs between the two views; with equal carets or
  // selections nothing visible to it has changed.
  if (!Carets[avMain]->Equals(*Carets[avAlternate])) View->CaretMoved();
  const bool bothEmpty = Selections[avMain]->IsEmpty() && Selections[avAlternate]->IsEmpty();
  if (!bothEmpty && !Selections[avMain]->Equals(*Selections[avAlternate])) View->SelectionMoved();
}

void TKVEditorText::SetViewSync(uint8_t Mode) {
  ViewSync = Mode;
  if (!Views[avAlternate]) return;
  const bool shared = WordWrap != -1 || ViewsSameWidth;
  if (Mode == 1) {
    // The active view stays where it is and the other one moves next to it, one page above or
    // below. Views with layouts of their own pass the line on by its offset.
    if (ActiveView == avAlternate) {
      int32_t line = TopLine[avAlternate];
      if (!shared) line = FindLine(ViewLines(avAlternate)[line].offset, avMain);
      SetTopLineClamped(avMain, FindLineRelative(line, -LinesPerPage[avMain], avMain, -1));
    } else {
      const int32_t line = FindLineRelative(TopLine[avMain], LinesPerPage[avMain], avMain, -1);
      SetTopLineClamped(avAlternate, shared ? line : FindLine(ViewLines(avMain)[line].offset, avAlternate));
    }
  } else if (Mode == 2) {
    // Mode 2 keeps the distance the views have now, counted in lines of the main view: with the
    // main top line at 100 and the alternate at 130 it is 30. It is negative when the alternate
    // view stands above.
    int32_t line = TopLine[avAlternate];
    if (!shared) line = FindLine(ViewLines(avAlternate)[line].offset, avMain);
    SyncDistance = line - TopLine[avMain];
  }
}

}  // namespace vtq
