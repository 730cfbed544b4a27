#pragma once
// The text editor object: the text mode of every editor box. It shows one
// text buffer in one or two views, keeps where every paragraph (a run of text
// ended by a line break) and every displayed line starts while the text
// changes, and keeps the carets, selections and search range that the
// commands work on.
//
// The paragraph index LineBreaks holds {0, lbImplicit}, one entry just after
// each line break with that break's kind, and the closing entry {size,
// lbImplicit}. Each view reads a line index; without word wrap both views read
// the paragraph index itself, with word wrap the main view has an array of its
// own that the alternate view shares or has a separate one. Which array a view
// reads is an explicit marker (ViewLineSource); every reader goes through
// ViewLines(AV).
#include <array>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "editor/core/colors.h"
#include "editor/core/editor_clipboard.h"
#include "editor/core/editor_undo.h"
#include "editor/core/font_styles.h"
#include "editor/core/font_metrics.h"
#include "editor/core/uniscribe_line_qt.h"
#include "editor/text/line_index.h"
#include "editor/text/line_indents.h"
#include "editor/text/paragraph_scan.h"
#include "editor/text/text_positions.h"
#include "editor/text/text_walk_anchors.h"
#include "editor/text/wrap_layout.h"
#include "text/line_breaks.h"
#include "text/unicode.h"

namespace vtq {

using TIntegerDynArray = std::vector<int32_t>;

// Which array a view's line index is.
enum TViewLineSource : uint8_t {
  vlsParagraphs,  // the paragraph index itself
  vlsMainView,    // the main view's own array (alternate view only)
  vlsOwn,         // an array of its own
};

enum TKVEditorTextLayout : uint8_t { tlLTR, tlLTRMono, tlUniscribeLTR, tlUniscribeRTL };
enum TKVEditorLineBreakShow : uint8_t { lbsSelect, lbsAlways, lbsNever };
enum TKVEditorLineBreakDisplay : uint8_t { lbdStyle, lbdMixed, lbdCRLF, lbdLF, lbdCR, lbdPilcrow };
enum TNumberLines : uint8_t { numNone, numLines, numParas };

// Undo recording suspended for a scope.
class TUndoOff {
 public:
  explicit TUndoOff(TKVViewableEditor& Editor) : editor_(Editor) { editor_.DisableUndo(); }
  ~TUndoOff() { editor_.EnableUndo(); }
  TUndoOff(const TUndoOff&) = delete;
  TUndoOff& operator=(const TUndoOff&) = delete;

 private:
  TKVViewableEditor& editor_;
};

// A pixel value measured for one resolution, for another one: rounded to the
// nearest integer, halves to the even neighbour.
int32_t ScaleToResolution(int32_t Value, int32_t From, int32_t To);

class TThreadKVEditorTextParagraphs;
class TTextCommandFrame;
class TKVEditorBaseView;
class TShapedPlacesCache;

// The style bits of a view's font.
TFontStyles ViewFontStyles(const TKVEditorBaseView& V);

class TKVEditorText : public TKVLinearUndoEditor {
 public:
  explicit TKVEditorText(IKVEditorView* AView);
  ~TKVEditorText() override;
  std::u16string ClassName() const override { return u"TKVEditorText"; }

  // --- Paragraph index ---
  TLineIndex LineBreaks;  // its size is the allocated capacity
  int32_t LineBreakCount = 0;
  int32_t LineBreakCapacity() const { return static_cast<int32_t>(LineBreaks.size()); }

  // --- Background counting (paragraph_thread.h) ---
  TThreadKVEditorTextParagraphs* ParagraphThread = nullptr;
  // The paragraph index lacks its closing entry: a count is running or owed.
  bool ParagraphsIncomplete = false;
  // CR LF, LF and CR entries of an index being counted.
  std::array<int32_t, 3> CountedStyles{};
  // Starts a thread that continues the index from its last entry.
  void StartParagraphThread();
  // Stops and frees the thread; KeepCounted moves what it handed over into
  // the index first. Inside a buffer change it is freed after the change.
  void StopParagraphThread(bool KeepCounted);
  // Moves the entries the thread handed over into the index (main thread).
  void MergeCountedParagraphs();
  // While the main thread waits for a count without layout: moves the entries
  // handed over so far into the index without telling the views (the merge
  // that ends the wait does), so that the hand-over list stays short and its
  // memory is used again.
  void TakeHandedEntries();
  // Frees a thread that has ended, after taking its last entries.
  void SettleParagraphThread();
  // Waits until the count is complete. A count without layout is finished
  // by the waiting thread itself (CountRestHere).
  void CompleteParagraphs();
  // Stops a count without layout and scans the rest of the text here, into
  // the index's own memory: the waiting thread would otherwise stay idle
  // while the thread hands its batches over. False when it did not apply.
  bool CountRestHere();
  // An edit while the index is incomplete: true when it reached the counted
  // end and the index was cut back for the thread to count again.
  bool CountingEdit(int32_t Offset, int32_t RemovedLength, int32_t InsertedLength);
  // A pause of the paragraph thread for one lookup (nothing without a thread).
  class TParagraphPause {
   public:
    enum TKind : uint8_t { pkOffset, pkParagraph, pkLine };
    TParagraphPause(TKVEditorText& Editor, TKind Kind, int32_t Value, TAlternateView AV = avMain);
    ~TParagraphPause();
    TParagraphPause(const TParagraphPause&) = delete;
    TParagraphPause& operator=(const TParagraphPause&) = delete;

   private:
    TKVEditorText& editor_;
    uint32_t generation_ = 0;
  };

  // --- Line indexes ---
  std::array<TViewLineSource, 2> ViewLineSource{vlsParagraphs, vlsParagraphs};
  std::array<TLineIndex, 2> OwnViewLines;  // read only through ViewLines
  std::array<int32_t, 2> ViewLineCount{};
  std::array<int32_t, 2> ViewLineCapacity{};  // 0 while the view shares another array
  std::array<TLineIndents, 2> OwnViewLineIndents;
  // The array view AV reads, wherever it lives.
  TLineIndex& ViewLines(TAlternateView AV);
  TLineIndents& ViewLineIndents(TAlternateView AV);

  TKVEditorLineBreakArray LayoutLines;  // a layout's output, plain
  TIntegerDynArray LayoutIndents;
  int32_t LayoutLineCount = 0;
  int32_t LayoutLineCapacity = 0;

  // --- Per-view state ---
  std::array<std::unique_ptr<TTextCaretPos>, 2> Carets;
  std::array<std::unique_ptr<TTextSelectionRange>, 2> Selections;
  std::unique_ptr<TTextSelectionRange> SearchRange;
  std::array<int32_t, 2> TopLine{};
  std::array<int32_t, 2> HorScroll{};
  std::array<int32_t, 2> HorExtent{};
  std::array<int32_t, 2> HorScrollMax{};
  std::array<int32_t, 2> TextAreaWidth{};
  std::array<int32_t, 2> TextAreaHeight{};
  std::array<int32_t, 2> LinesPerPage{};
  // Lines waiting to be painted: (INT32_MAX, -1) none, (0, INT32_MAX) the whole view.
  std::array<int32_t, 2> DirtyFrom{INT32_MAX, INT32_MAX};
  std::array<int32_t, 2> DirtyTo{-1, -1};
  std::array<uint8_t, 2> CaretDirection{1, 1};
  std::array<TRect, 2> CaretRect{};

  // --- Paint state (text_painting.cpp): valid during one PaintLines ---
  TAlternateView PaintView = avMain;
  TColor LineTextColor = 0, LineBackColor = 0;
  TColor RunTextColor = 0, RunBackColor = 0;
  TColor MarkTextColor = 0, MarkBackColor = 0;  // tab and space marks, line-break marks
  TFontStyles LineStyle = 0, RunStyle = 0;
  // The run ends where the line's text ends (or at a colour boundary): the
  // overhang of its last glyph counts as width.
  bool RunEndIsBoundary = false;
  int32_t NumberParagraph = 0;
  TFontStyles ColorRunStyle = 0;
  int32_t ColorRunEnd = 0;
  TAlternateView ColorRunView = avMain;
  // The paragraph index reaches the end of the text.
  bool ParagraphsComplete();
  // The lines shown between two lines of a view (Last - First without folding).
  int32_t CountLinesBetween(int32_t First, int32_t Last, TAlternateView AV) { return CountLines(First, Last, AV); }

  // --- Highlighted brackets, per view ---
  // [BracketStart, BracketEnd) is the highlighted bracket and [PartnerStart,
  // PartnerEnd) its partner, in text positions; a start of -1 means none.
  // BracketKind picks the view's bracket colours: 0 a matching pair, 1 badly
  // nested, 2 unmatched. The syntax-coloured editor paints them.
  std::array<int32_t, 2> BracketStart{-1, -1};
  std::array<int32_t, 2> BracketEnd{-1, -1};
  std::array<int32_t, 2> PartnerStart{-1, -1};
  std::array<int32_t, 2> PartnerEnd{-1, -1};
  std::array<uint8_t, 2> BracketKind{0, 0};

  // --- Settings and state ---
  bool AllowPageBreak = true;
  int32_t NumberLinesOffset = 1;
  TNumberLines NumberLines = numNone;
  int32_t TabSize = 8;
  TIntegerDynArray TabStops;
  int32_t LastTabStop = 0;
  TKVEditorTextLayout TextLayout = tlLTR;
  bool FullWidth = false;
  bool DoubleWidthCells = false;
  // Font names of the complex-script layouts, the view's font first.
  std::unique_ptr<std::vector<std::u16string>> FallbackFonts;
  int32_t ExtraFontHeight = 0;
  int32_t ExtraFontWidth = 0;
  bool ShowSpaces = false;
  TKVEditorLineBreakShow ShowLineBreaks = lbsSelect;
  TKVEditorLineBreakDisplay LineBreakDisplay = lbdStyle;
  // 0 tab stops count from the line start; 1 the explicit stops count from
  // the line's indent; 2 stops every TabSize columns count from the indent.
  uint8_t TabsFromIndent = 0;
  bool CaretBiDi = false;
  bool CaretComplex = false;
  bool SelectTillNextWord = false;
  // The shaping cache of each view in the complex-script layouts. Both
  // entries name the main view's cache unless the alternate view lays out
  // its lines by a width of its own; OwnUniscribeCaches holds what the
  // editor owns (the alternate entry only while it is not shared).
  std::array<TUniscribeLineCache*, 2> UniscribeCaches{};
  std::array<std::unique_ptr<TUniscribeLineCache>, 2> OwnUniscribeCaches;
  TKVEditorLineBreakStyle LineBreakStyle = lbCRLF;
  bool UniformLineBreaks = true;
  int32_t WordWrap = 0;
  int32_t WordWrapIndent = 0;
  TUnicodeCategorySet WordCategories = UnicodeWordAndMarkCategories;
  bool ViewsSameWidth = false;
  bool AlternateUsesMainWidth = false;
  bool CountPending = false;
  int32_t SyncFrom = 0, SyncTo = 0, SyncDelta = 0;
  std::recursive_mutex SyncLock;
  bool KeepDeletedData = false;
  // The removed text of the last change made while KeepDeletedData was set;
  // KeptDataOwned holds it when no undo item took it.
  TKVEditorData* KeptData = nullptr;
  std::unique_ptr<TKVEditorData> KeptDataOwned;
  bool KeepInsertedData = false;
  // The inserted text of the last change made while KeepInsertedData was set
  // and no undo item took it.
  std::unique_ptr<TKVEditorData> KeptInsertedData;
  bool LinesNeedRevalidation = false;
  bool InsertPushesSelStart = true;
  bool InsertPushesAll = true;
  uint8_t ViewSync = 0;
  int32_t SyncDistance = 0;
  int32_t SearchStart = 0;
  std::unique_ptr<TTextCaretPos> RememberedPos;
  // Measured metrics (the minimal measuring: one cell per character).
  int32_t CharWidth = 0;
  int32_t SpaceWidth = 0;
  int32_t DisplayedSpaceWidth = 0;
  int32_t TabMarkWidth = 0;
  int32_t LineHeight = 0;
  int32_t ExtraLineSpacing = 0;
  int32_t TopMargin = 0;
  int32_t LeftMargin = 0;
  int32_t RightMargin = 0;
  int32_t MarginDigits = 0;
  int32_t MarginGap = 0;
  int32_t DigitWidth = 0;
  int32_t PilcrowWidth = 0;
  int32_t SpaceMarkWidth = 0;
  uint8_t SpaceOverhang = 0, SpaceMarkOverhang = 0, TabMarkOverhang = 0, DisplayedSpaceOverhang = 0;
  // The font-change bracket is open; a setting stored meanwhile (or before
  // the view had this editor) waits for the next EndFontChange.
  bool InFontChange = false;
  bool FontRemeasurePending = false;
  bool SavedRightToLeft = false;
  bool Monospaced = true;
  // Rectangular selections are possible in the current layout.
  bool RectangularPossible() const {
    return WordWrap == 0 && (TextLayout == tlLTRMono || (TextLayout == tlLTR && Monospaced));
  }

  // --- Virtual operations added by the text editor, in slot order ---
  virtual void SetNumberLines(TNumberLines Value);
  virtual void AllTextBoundsChanged();
  virtual void AllocLineBreaks(int32_t Capacity);
  virtual void ParagraphsCounted() {}
  virtual void BuildParagraphs(bool Threaded);
  virtual void BuildLineIndex(bool Threaded, bool Main, bool Alternate);
  virtual int32_t GetParaIndent(int32_t, int32_t) { return 0; }
  // The columns a continuation line of view AV is indented by (0 for a
  // paragraph's first line); the Ex form also gives them in pixels.
  virtual int32_t GetWrapIndent(int32_t Line, TAlternateView AV);
  virtual int32_t GetWrapIndentEx(int32_t Line, TAlternateView AV, int32_t& Pixels);
  virtual int32_t CountLines(TAlternateView AV) { return std::max(ViewLineCount[AV] - 1, 0); }
  // The lines shown from FromLine to ToLine of view AV, negative backwards
  // (the folding editor leaves out the lines folding hides).
  virtual int32_t CountLines(int32_t FromLine, int32_t ToLine, TAlternateView) { return ToLine - FromLine; }
  virtual int32_t FindLineRelative(int32_t Line, int32_t Delta, TAlternateView AV, int32_t Fallback);
  virtual void WrapWidthChanged();
  // --- Paint hooks (text_painting.cpp): PaintLines calls them at fixed
  // points and reads the colour state they leave in the paint fields below.
  // PaintView names the view being painted throughout.
  virtual void PaintPrepare(int32_t, int32_t, TAlternateView) {}
  // Pauses the paragraph thread until line Last + 1 of PaintView is laid out.
  virtual void PaintLinesBegin(int32_t Last);
  virtual void PaintLineBegin(int32_t First);
  // True: the line is neither painted nor given height.
  virtual bool PaintLineDecoration(int32_t) { return false; }
  virtual void PaintBackgroundColor(int32_t Line, bool AfterText);
  // Colours of the run [RunStart, RunEnd) of a line; may cut RunEnd, never extend it.
  virtual void PaintRunColors(int32_t Line, int32_t RunStart, int32_t& RunEnd, bool Selected, bool InSearchRange);
  // False before the first pass of a shaped line, true before the second.
  virtual void PaintSaveRun(bool) {}
  virtual void PaintLineEnd(const TRect&) {}
  // Whether the gutter pass runs.
  virtual bool PaintLineNumber(int32_t First);
  // True: no gutter row and no height for the line.
  virtual bool PaintMarginMark(int32_t) { return false; }
  virtual void PaintActiveLineColors(int32_t Line);
  virtual void PaintGutter(int32_t Line, const std::u16string& Text, TPoint Pos, TPoint Size, const TRect& Rect,
                           bool Selected, bool InSearchRange);
  virtual void PaintLinesEnd();
  // The style runs of measuring: Begin and End always pair; First gives the
  // end of the style run holding Offset (text size + 1: never) and sets
  // ColorRunStyle; Next moves to the following run.
  virtual void ColorRunsBegin() {}
  virtual int32_t ColorRunsFirst(int32_t Offset, TAlternateView AV);
  virtual int32_t ColorRunsNext() { return ColorRunEnd; }
  virtual void ColorRunsEnd() {}
  // The shaped form of the text [Start, Stop) of displayed line ALine (ALine
  // < 0: a line outside the view's cache), with a reference the caller
  // releases (ReleaseLine); Styled asks for the line as painted. nullptr
  // without a cache.
  virtual TUniscribeLine* GetUniscribeLine(int32_t ALine, int32_t Start, int32_t Stop, TAlternateView AV,
                                           bool Styled);
  // The same for a displayed line of the view, unstyled.
  TUniscribeLine* GetUniscribeLine(int32_t Line, TAlternateView AV);
  virtual void DoDeleted(int32_t Offset, int32_t Length);
  virtual void DoInserted(int32_t Offset, int32_t Length);
  virtual void DoReplaced(int32_t Offset, int32_t RemovedLength, int32_t InsertedLength);
  virtual void FullRelayout();
  virtual void SyncDataUpdateParas(int32_t, int32_t, int32_t) {}
  // The next word at or after Start (letters, marks, decimal digits and
  // apostrophes; words holding a number are skipped); Start -1 when none.
  // SawSeparator is set when characters other than spaces were passed.
  virtual void StepWord(int32_t& Start, int32_t& Stop, bool& SawSeparator);
  virtual TTextFoldingParas CopyFoldingParas(int32_t, int32_t) { return {}; }
  virtual void PaintLineExtras(int32_t, TAlternateView) {}

  // --- Index storage and building ---
  void AllocLines(int32_t Capacity, TAlternateView AV);
  bool WrapEffective();
  void BuildViewLines(TAlternateView AV);
  // The layout of paragraphs into displayed lines; until lines are wrapped,
  // one line per paragraph.
  virtual void LayoutParagraphs(int32_t FirstPara, int32_t LastPara, TAlternateView AV);
  // LayoutParagraphs; a layout that throws ends word wrap (WordWrap 0,
  // LayoutLineCount -1) and answers false: the views fall back to one line
  // per paragraph, never half wrapped.
  bool LayoutParagraphsOrUnwrap(int32_t FirstPara, int32_t LastPara, TAlternateView AV);
  // Lays out paragraphs First .. Last of view AV again in place of lines
  // FirstLine .. EndLine - 1; the later lines move by Delta bytes.
  // MetLine: where a relayout that resumed inside a paragraph met the old
  // lines again (-1: it did not; the lines up to EndLine go).
  void RelayoutRange(int32_t First, int32_t Last, int32_t FirstLine, int32_t EndLine, int32_t Delta,
                     TAlternateView AV, const int32_t* MetLine = nullptr);
  // After an edit of [EditFrom, EditTo) (new offsets) that made paragraphs
  // First .. Last of the paragraph whose old lines are FirstLine .. EndLine - 1
  // (a line break typed inside a long paragraph included): lays
  // out only from the line before the edit until the new lines meet the old
  // ones (a continuation line starting where an old one did, with the same
  // indent). False when that does not apply (a short paragraph, a shaped
  // layout): lay out all of them.
  bool RelayoutEditedParagraph(int32_t First, int32_t Last, int32_t FirstLine, int32_t EndLine, int32_t Delta,
                               int32_t EditFrom, int32_t EditTo, TAlternateView AV);
  // Paragraphs of fewer displayed lines are laid out whole after an edit.
  static constexpr int32_t kResumedRelayoutLines = 8;
  // The tab rule: the columns from Column to the next tab stop (StopIndex runs
  // over TabStops along a line, from 0) and the tab's width in pixels.
  int32_t TabDistance(int32_t Column, int32_t& StopIndex, int32_t X, int32_t& Width, int32_t Indent);
  TTabRule TabRule() const;
  // The settings a layout of view AV's lines depends on.
  TWrapRules WrapRules(TAlternateView AV) const;
  void AdvanceTab(int32_t& Column, int32_t& StopIndex, int32_t& X, int32_t Indent);
  void SetWordWrap(int32_t Mode, int32_t Indent);
  // Layout settings: applied through the font-change bracket, or stored until
  // the next one while a bracket is open or the view has no editor yet.
  void SetTextLayout(TKVEditorTextLayout Layout, bool AFullWidth, std::unique_ptr<std::vector<std::u16string>> Fonts);
  // Extra font height H, line spacing S and font width W in pixels, each kept
  // within kMaxExtraSpacing of either sign (spacing 0 or more): whatever a
  // caller hands in, the sums of line heights and caret rectangles stay far
  // from overflow.
  static constexpr int32_t kMaxExtraSpacing = 9999;
  void SetSpacing(int32_t H, int32_t S, int32_t W);
  void SetShowSpaces(bool Value);
  void SetShowLineBreaks(TKVEditorLineBreakShow Show, TKVEditorLineBreakDisplay Display);
  // Count copies of the character that shows a space.
  std::u16string SpaceString(int32_t Count) const;
  int32_t GetParagraphCount() const { return LineBreakCount - 1; }
  // The line-number margin.
  void ComputeMargins();
  void ApplyMargins();
  void CheckNumberWidth();
  // Lays the lines out again for the current width (or drops own line arrays).
  void RelayoutLines();
  // The pixel width that window wrapping fills in view AV.
  int32_t WrapWidth(TAlternateView AV) const;
  // The width of a character in the layouts without shaping.
  int32_t LayoutCharWidth(char16_t C);
  // Whether LayoutCharWidth reads the view font's width table (else every
  // character is CharWidth wide, or two cells of it).
  bool MeasuresCharWidths();
  // Starts the counting thread from the first paragraph, laying out every
  // view's lines anew in the background (word wrap in effect).
  void StartThreadedLayout();
  // Moves the lines the thread laid out into the views' indexes.
  void MergeCountedLines();

  // --- Provisional lines ---
  // A large text whose paragraphs are all counted is laid out again in the
  // background after a change of the wrap settings or the width, without
  // waiting for it: the main view's lines from RelayoutTo on are provisional
  // meanwhile, one line per paragraph, except the stretches laid out on the
  // main thread (ProvisionalStretches: around the caret, the top line, an
  // edit). Every paragraph start stays a line start, so lookups, carets and
  // edits work on them as on final lines; each hand-over of the thread
  // replaces the lines of the paragraphs it laid out, and the positions and
  // top lines after them move by the lines it added.
  bool RelayoutRunning() const;
  int32_t RelayoutTo = 0;
  std::vector<std::pair<int32_t, int32_t>> ProvisionalStretches;
  // Whether a relayout can run with provisional lines (else the lines are
  // counted and laid out again from the first paragraph).
  bool ProvisionalLayoutApplies();
  void StartProvisionalLayout();
  // Lays out the provisional lines around Offset (nothing once they are final,
  // nor while a change or data-sync bracket may have left the indexes behind
  // the text, unless InChange: the indexes follow the change already).
  void LayOutAround(int32_t Offset, bool InChange = false);
  // Bytes of a stretch on either side of its offset; a paragraph longer than
  // twice this is laid out only in a window around the offset.
  static constexpr int32_t kStretchBytes = 1 << 14;
  void SetTabSize(int32_t Value);
  void SetTabStops(const TIntegerDynArray& Stops);
  // Lines and positions after a change of the tab size or stops.
  void TabsChanged();
  // Brings the shaping caches of the views in line with the wrap settings;
  // ClearMain and ClearAlternate empty the caches whose lines are laid out anew.
  void UpdateUniscribeCaches(bool ClearMain, bool ClearAlternate);
  // Hands the main view a shaping cache (nullptr: none), owned by the editor.
  void SetMainUniscribeCache(std::unique_ptr<TUniscribeLineCache> Cache);
  // Scans [From, To) for line breaks (a CR at the end looks at the next
  // character); entries are appended to Out.
  int32_t DoInsertedParas(int32_t Offset, int32_t Length, TKVEditorLineBreakArray& Out);

  // --- Lookups ---
  int32_t FindParagraph(int32_t Offset);
  int32_t FindParagraphEnding(int32_t Offset);
  int32_t FindParagraphBounds(int32_t Offset, int32_t& Start, int32_t& NextStart);
  int32_t FindLine(int32_t Offset, TAlternateView AV);
  int32_t FindLineAtY(int32_t Y, TAlternateView AV);
  // Waits for the first 100 entries while the paragraph thread counts.
  TKVEditorLineBreakStyle GetLineBreakStyle();

  // --- Measuring and positions (minimal forms) ---
  virtual void MeasureFont();
  // Computes Pos's line and column in view AV from its offset (clamped to
  // the text); its virtual spaces stay and count in the column. No undo, no
  // notification.
  virtual void PlaceCaret(TTextCaretPos& Pos, TAlternateView AV);
  std::unique_ptr<TTextCaretPos> CreateCaretPos(int32_t Offset, TAlternateView AV);
  // The offsets of a column range on a displayed line.
  void ColumnsToOffsets(int32_t Line, int32_t Left, int32_t Right, int32_t& From, int32_t& To, TAlternateView AV);
  // The same, with the blank columns the range starts beyond the line's text
  // and the columns of the range that lie beyond the line end.
  void ColumnsToOffsets(int32_t Line, int32_t Left, int32_t Right, TAlternateView AV, int32_t& From, int32_t& To,
                        int32_t& LeadingBlanks, int32_t& TrailingBlanks);
  void AdjustPositionsForInsert(int32_t Offset, int32_t Length);
  void AdjustPositionsForDelete(int32_t Offset, int32_t Length);
  void AdjustPositionsForReplace(int32_t Offset, int32_t RemovedLength, int32_t InsertedLength);
  void SyncDataUpdateLines();
  // Puts Pos on its line (from its offset) at a given column: inside the
  // text, or at the line end with the rest as virtual spaces.
  void PlaceAtColumn(TTextCaretPos& Pos, int32_t Column, TAlternateView AV);
  int32_t TextSize() const { return Data ? Data->Size : 0; }
  bool IsCurrentEditor() const { return View && View->ShownEditor() == this; }

  // --- Carets and selections ---
  void SetCaretInView(const TTextCaretPos& Pos, TAlternateView AV);
  void SelectInView(const TTextCaretPos& NewFrom, const TTextCaretPos& NewTo, bool Rectangular, TAlternateView AV);
  void SelectFullParasRange(int32_t& First, int32_t& After);
  int32_t GetCaretParagraph() { return FindParagraph(GetCaretOffset()); }
  virtual void PaintSelectionChange(const TTextSelectionRange* Old, const TTextSelectionRange* New,
                                    TAlternateView AV);
  // Paints (Deferred: marks dirty) the shown lines that hold an offset range.
  virtual void PaintOffsetRange(int32_t From, int32_t To, TAlternateView AV, bool Deferred = false);
  // Snaps an offset onto a character start outside a CR LF pair.
  int32_t AlignOffset(int32_t Offset) { return AlignOffset(Offset, true); }
  int32_t AlignOffset(int32_t Offset, bool Forward);
  void SetTopLineClamped(TAlternateView AV, int32_t Line);

  // --- Editor core operations ---
  void SetActiveView(TAlternateView AV) override;
  void SetViewSync(uint8_t Mode) override;
  TRect GetCaretRect() override { return CaretRect[ActiveView]; }
  uint8_t GetCaretDirection() override { return CaretDirection[ActiveView]; }
  bool IsRightToLeft() override { return TextLayout == tlUniscribeRTL; }
  TCaretPos* GetCaret() override { return Carets[ActiveView].get(); }
  void SetCaret(const TCaretPos* Pos) override;
  TCaretPos* GetCaretAlternate() override { return Carets[ActiveView ^ 1].get(); }
  void SetCaretAlternate(const TCaretPos* Pos) override;
  TSelectionRange* GetSearchRange() override { return SearchRange.get(); }
  void SetSearchRange(const TSelectionRange* Range) override;
  TSelectionRange* GetSelection() override { return Selections[ActiveView].get(); }
  void SetSelection(const TSelectionRange* Range) override;
  TSelectionRange* GetSelectionAlternate() override { return Selections[ActiveView ^ 1].get(); }
  void SetSelectionAlternate(const TSelectionRange* Range) override;
  // The bracket holds a pause of the paragraph thread (paragraph_thread.h).
  void SyncDataLock() override;
  void SyncDataUnlock() override;
  void SyncDataUpdate() override;
  void SyncDataRebuild(bool Flag) override;
  bool AttachAlternateView(IKVEditorView* AView, bool SameWidth, bool Option2) override;
  // The caret changed kind: a block caret drops the trailing sides of the
  // carets and selection ends, which are placed again.
  void RemeasureViews() override;
  void FontChanged() override;
  void BeginFontChange() override;
  void EndFontChange() override;
  void UpdateFallbackFonts() override;
  void SetTextDirection(uint8_t Direction) override;
  // The first line of every printed page of the main view, then the line
  // after the last one to print.
  void CollectLines(std::vector<int32_t>& List, const TSelectionRange* Range, bool AsShown) override;
  void UpdateTextBounds(IKVEditorView* AView) override;
  int32_t GetOptimalHeight(TAlternateView AV) override;
  bool IsInTextArea(int32_t X, int32_t Y, TAlternateView AV, bool WholeMargin) override;
  // An independent editor object for another view (a printer): the same
  // settings, the same text by reference (it does not listen to it, so it must
  // not outlive an edit) and copies of the indexes.
  std::unique_ptr<TKVViewableEditor> CloneForView(IKVEditorView* AView) override;
  std::unique_ptr<TKVViewableEditor> CloneSettingsForView(IKVEditorView* AView) override;
  void CopyLineIndex(TKVEditorText& Clone);
  void ResumeThreads() override;
  void SuspendThreads() override;
  void GetScrollInfo(bool Vertical, TScrollInfo& Info, int32_t& Scale, TAlternateView AV) override;
  void TextBoundsChanged(TAlternateView AV) override;
  void ClearSearchRange() override;
  void ClearSelection() override;
  void ExpandSelection(bool FixedStart, bool Rectangular) override;
  bool HasSearchRange() override { return !SearchRange->IsEmpty(); }
  bool HasSelection() override { return !Selections[ActiveView]->IsEmpty(); }
  bool HasSelectionAlternate() override;
  void Select(const TCaretPos* From, const TCaretPos* To, bool Rectangular) override;
  void SelectAll() override;
  void SelectFullParas() override;
  void SelectFullUnits(int32_t Widen) override;
  void SelectionToSearchRange() override;
  bool IsCaretVisible(TAlternateView AV) override;
  void PaintCaretLine(TAlternateView AV) override;
  void RepaintView(TAlternateView AV) override;
  void FlushUpdates(bool ScrollToCaret) override;
  // The last line shown in view AV.
  int32_t LastVisibleLine(TAlternateView AV) { return FindLineRelative(TopLine[AV], LinesPerPage[AV], AV, -1); }
  void Paint(const TRect& Rect, TAlternateView AV) override;
  bool ShownLinesMayBeStale(TAlternateView AV) override;
  // A fingerprint of what view AV shows of its lines: the top line and the
  // entries of the lines on screen. PaintedLinesStamp holds it
  // as of the last paint of the whole page, or of the lines an edit changed
  // when the page was up to date before the edit.
  uint64_t ShownLinesStamp(TAlternateView AV);
  // The entry after the last line on screen (of the lines from the top line
  // on: an editor that hides lines shows more, and answers its own staleness).
  // Asks nothing of the paragraph thread.
  int32_t ShownLinesEnd(TAlternateView AV) const;
  // Whether lines are hidden between the top line and the bottom of the view
  // (folding): such an editor repaints its pages whole after changes of lines.
  virtual bool HidesLines() const { return false; }
  std::array<uint64_t, 2> PaintedLinesStamp{};
  void PaintRange(int32_t FirstLine, int32_t LastLine, bool OnlyVisible) override;
  void PaintLines(int32_t FirstLine, int32_t LastLine, TAlternateView AV);
  bool ScrollCaretIntoView(TAlternateView AV) override;
  bool Scroll(uint8_t Directions, TAlternateView AV, bool ByPage, bool ToEnd, int32_t Lines) override;
  void ScrollHorizontal(int32_t Position, TAlternateView AV) override;
  void ScrollToLine(int32_t Line, TAlternateView AV) override;
  int32_t GetTopLine(TAlternateView AV) const { return TopLine[AV]; }
  // The top line; a linked view follows.
  void SetTopLine(TAlternateView AV, int32_t Value);
  int32_t GetHorScroll(TAlternateView AV) const { return HorScroll[AV]; }
  void SetHorScroll(TAlternateView AV, int32_t Value);
  // The top line of the last full page.
  int32_t LastPageTop(TAlternateView AV) { return FindLineRelative(ViewLineCount[AV] - 1, -LinesPerPage[AV], AV, -1); }
  // The width of the text area between the margins.
  int32_t TextWidthOf(TAlternateView AV) const { return TextAreaWidth[AV] - LeftMargin - RightMargin; }
  // A line of one view as a line of the other (the same line unless the views lay out apart).
  int32_t CarryLine(int32_t Line, TAlternateView From, TAlternateView To);
  void UpdateCaret(TAlternateView AV, bool Apply) override;

  // --- Linear editor operations ---
  void DataLoaded() override;
  bool DeleteKeepsData() override { return KeepDeletedData || RecordingEdit(); }
  bool InsertKeepsData() override { return KeepInsertedData || RecordingEdit(); }
  void DataDeleted(int32_t Offset, std::unique_ptr<TKVEditorData> Removed, int32_t Length) override;
  void DataInserted(int32_t Offset, std::unique_ptr<TKVEditorData> Inserted, int32_t Length) override;
  void DataReplaced(int32_t Offset, std::unique_ptr<TKVEditorData> Removed, std::unique_ptr<TKVEditorData> Inserted,
                    int32_t RemovedLength, int32_t InsertedLength) override;
  void DataAppended(TKVEditorData* Inserted, int32_t Length) override;
  void TerminateThreads() override { StopParagraphThread(false); }
  void DataCleared() override;
  int32_t GetCaretOffset() override { return Carets[ActiveView]->Offset; }
  void SetCaretOffset(int32_t Offset) override { SetCaretOffsetInView(ActiveView, Offset); }
  int32_t GetCaretOffsetInView(TAlternateView AV) override { return Carets[AV] ? Carets[AV]->Offset : 0; }
  void SetCaretOffsetInView(TAlternateView AV, int32_t Offset) override;
  int32_t GetSelectionFrom() override { return Selections[ActiveView]->From->Offset; }
  int32_t GetSelectionTo() override { return Selections[ActiveView]->To->Offset; }
  std::unique_ptr<TKVEditorData> SelectedData() override;
  // The selected text (within one line, with UseSelection) or the word at the caret.
  std::u16string WordAtCaret() override { return WordAtCaret(true); }
  std::u16string WordAtCaret(bool UseSelection);
  void SelectOffsets(int32_t From, int32_t To, bool Rectangular) override {
    SelectOffsetsInView(From, To, Rectangular, ActiveView);
  }
  void SelectOffsetsInView(int32_t From, int32_t To, bool Rectangular, TAlternateView AV) override;

  // --- Positions, hit-testing and caret placement (text_caret_placement.cpp) ---
  int32_t LastHitLine = -1;
  // Remembered points of the walks along long lines (text_walk_anchors.h).
  TWalkAnchors WalkAnchors;
  // The run places of the long shaped lines laid out last (text_shaped_positions.h).
  std::shared_ptr<TShapedPlacesCache> ShapedPlaces;
  // Changes whenever the style runs the walks measure by may have changed as
  // a whole (a colouring editor's parser or its pending state).
  virtual uint64_t MeasureRunsStamp() const { return 0; }
  bool InsertPushesSelEnd = false;
  int32_t StickyLine = 0;
  // The position a drag-and-drop or a move of text drops at while it runs.
  std::unique_ptr<TTextCaretPos> DropPosition;
  // The start of a displayed line and the end of its text (before its line break).
  void LineBounds(int32_t Line, TAlternateView AV, int32_t& Start, int32_t& End);
  // The same for a paragraph of the paragraph index.
  void LineBoundsInParagraphs(int32_t Paragraph, int32_t& Start, int32_t& End) const;
  std::unique_ptr<TCaretPos> PositionFromPoint(int32_t X, int32_t Y, TAlternateView AV, bool Exact,
                                               bool Virtual) override;
  // Fills Position (or, when it is nullptr, a new object put into Created)
  // with the position under text x coordinate X on displayed line Line;
  // false when nothing lies there.
  bool FindPositionInLine(TTextCaretPos* Position, std::unique_ptr<TTextCaretPos>& Created, TAlternateView AV,
                          int32_t X, int32_t Line, bool Exact, bool Virtual);
  TRect CaretRectFromPosition(const TCaretPos* Pos, TAlternateView AV, uint8_t& Direction) override;
  TRect GetSelectionRect(TAlternateView AV) override;
  bool IsInMargin(int32_t X, int32_t Y, TAlternateView AV, bool Anywhere);
  bool MouseDown(int32_t Button, uint32_t Shift, int32_t X, int32_t Y) override;
  void CaretToPoint(int32_t X, int32_t Y) override;
  int32_t ColumnOfPosition(const TTextCaretPos& Position, TAlternateView AV);
  int32_t ColumnOfOffset(int32_t Offset, int32_t Line, bool Trailing, TAlternateView AV);
  // The column (counted from StartColumn at S) and text x of Offset on a line from S to E.
  int32_t ColumnAtOffset(int32_t Line, int32_t Offset, int32_t S, int32_t E, int32_t StartColumn, bool Trailing,
                         TAlternateView AV, int32_t* OutX = nullptr);
  // The offset of a line from S to E at which Column (counted from
  // StartColumn at S) is reached, with the column and text x reached there.
  int32_t OffsetAtColumn(int32_t S, int32_t E, int32_t StartColumn, int32_t Column, TAlternateView AV,
                         int32_t& OutColumn, int32_t& OutX, bool TabRounding);
  // The last character boundary of a line from S to E (in a layout without
  // shaping, the walk starting with IndentColumns and IndentPixels) whose x is
  // at most X, with its column, x and tab-stop index: where a painter may
  // start drawing a long line scrolled far to the right. The walk starts
  // from the nearest remembered point and remembers the ones it passes.
  struct TPlainWalkPoint {
    int32_t Offset = 0, Column = 0, X = 0, StopIndex = 0;
  };
  TPlainWalkPoint PlainWalkPointBeforeX(int32_t S, int32_t E, int32_t IndentColumns, int32_t IndentPixels,
                                        int32_t X);
  void PlaceCaret(TTextCaretPos& Caret, int32_t Offset, TAlternateView AV, bool KeepVirtual, bool KeepDesired);
  // The line a position shows on, computed when not known yet.
  int32_t LineOfPosition(const TTextCaretPos& P, TAlternateView AV);
  void MoveCaretToLine(TTextCaretPos& Caret, int32_t Line, bool BeyondEOL, TAlternateView AV);
  void MoveCaretToColumn(TTextCaretPos& Caret, int32_t Column, bool BeyondEOL, bool Horizontal, bool TabRounding,
                         TAlternateView AV, bool PreferLeft, bool PreferRight);
  void MoveCaretToX(TTextCaretPos& Caret, int32_t X, bool BeyondEOL, TAlternateView AV);
  void DropVirtualSpaces(TTextCaretPos& Caret, TAlternateView AV);
  void MoveCaretToLineStart();
  std::u16string GetSelectedText() { return GetSelectedTextInView(ActiveView); }
  std::u16string GetSelectedTextInView(TAlternateView AV);
  bool SelectionSpansLines();
  void ReplaceSelection(const std::u16string& Text);
  void AppendKeptData(TKVEditorData& Target, int32_t Offset);
  void RelocatePosition(TTextCaretPos& Position, TAlternateView AV, bool KeepDesired = true);
  void RelocateViewPositions(TAlternateView AV);
  void RelocateUnplacedViewPositions(TAlternateView AV);
  void RelocateSharedPositions();
  void RelocateUnplacedSharedPositions();
  void RelocateAllPositions();
  void RelocateUnplacedPositions();
  void AdjustPositionForInsert(TTextCaretPos& Position, TAlternateView AV, int32_t Offset, int32_t Length, bool Pushed);
  void AdjustPositionForDelete(TTextCaretPos& Position, TAlternateView AV, int32_t Offset, int32_t Length);
  void AdjustPositionForReplace(TTextCaretPos& Position, TAlternateView AV, int32_t Offset, int32_t OldLength,
                                int32_t NewLength, bool Pushed);
  // Scrolling the caret, a range or the selection into view (text_view_scrolling.cpp).
  void ScrollCaretToCenter(bool OnlyIfNeeded) override;
  void ScrollRangeIntoView(int32_t From, int32_t To, bool OnlyIfNeeded) override;
  void ScrollSelectionIntoView(bool OnlyIfNeeded) override;
  void MoveCaretIntoView() override;
  bool ScrollCaretToRow(int32_t Rows, TAlternateView AV);
  // Scrolls horizontally so that a caret rectangle outside the text area
  // stands 8 characters inside it; whether the position changed.
  bool ScrollCaretRectInside(TAlternateView AV, const TRect& Rect);
  // The view lays out by shaped lines (a complex-script layout with its cache).
  bool ShapedLayout(TAlternateView AV) const;
  // The caret rectangle of a position on a shaped line (top already in R).
  void ShapedCaretRect(TTextCaretPos& P, int32_t Line, TAlternateView AV, TRect& R, uint8_t& Direction);
  // The view's text edges: its client rectangle.
  TRect TextEdges(TAlternateView AV) const;
  // Whether the view's caret stands between characters (bar carets).
  bool CaretBetweenChars(TAlternateView AV) const;

  // --- Keyboard commands: caret moves (text_caret_commands.cpp), typing and
  // inserting (text_typing.cpp), deleting (text_deleting.cpp) ---
  void CaretDown(bool WholePage, bool WholeUnit, bool ExpandSel, bool ScrollAlong, bool Rectangular) override;
  void CaretEnd(bool WholeText, bool WholePage, bool ExpandSel, bool Rectangular) override;
  void CaretHome(bool WholeText, bool WholePage, bool ExpandSel, bool Rectangular) override;
  void CaretLeft(bool WholeUnit, bool ExpandSel, bool Rectangular) override;
  void CaretRight(bool WholeUnit, bool ExpandSel, bool Rectangular) override;
  void CaretUp(bool WholePage, bool WholeUnit, bool ExpandSel, bool ScrollAlong, bool Rectangular) override;
  void InsertTypedChar(char C) override;
  void InsertTypedCharWide(char16_t C) override;
  void InsertString(const std::u16string& S) override;
  void NewLine() override;
  void InsertPageBreak() override;
  void Tab(bool Backward) override;
  void DeleteSelection() override { DeleteSelectionInView(ActiveView, true); }
  void DeleteSelectionInView(TAlternateView AV, bool PlaceCaret);
  // S as a block of lines one under the other from view AV's caret column,
  // every row padded to Columns (0 or less: the widest line of S; also when
  // the rows times Columns exceed kMaxRectangularCells).
  static constexpr int64_t kMaxRectangularCells = int64_t{1} << 24;
  void InsertRectangularString(const std::u16string& S, int32_t Columns, TAlternateView AV);
  // S at the caret with the text's line breaks, every line after the first
  // indented by Indent columns.
  void InsertIndented(const std::u16string& S, int32_t Indent);
  // A typed character (one unit, or both halves of a pair): the Thai sequence
  // check, then type-over or InsertString.
  void InsertTyped(const std::u16string& Ch);
  // The high half of a pair typed last, waiting for its low half (0: none).
  char16_t TypedHighSurrogate = 0;
  // Text inserted at Offset moves a caret or selection end standing there.
  bool InsertPushesOffset(int32_t Offset);
  // The locale whose ANSI code page typed bytes are read in; empty: the input
  // method's locale (LC_CTYPE without a GUI application).
  std::string KeyboardLocale;
  // The encoding of the keyboard's code page.
  EncodingId KeyboardEncoding() const;
  void Backspace() override;
  void DeleteChar() override;
  void DeleteLine() override;
  void BeheadLine() override;
  void BeheadWord() override;
  void TruncateLine() override;
  void TruncateWord() override;
  // Blanks added in front of (taken from the front of) every selected paragraph.
  void IndentSelection(int32_t Columns, bool UseTabs);
  void OutdentSelection(int32_t Columns);

  // --- Line and block commands (text_line_commands.cpp) ---
  void DuplicateLine() override;
  void DuplicateSelection(const TCaretPos* Target) override;
  // The source selection's text to Target (nullptr: the active caret);
  // nothing when the source contains the target.
  void MoveSelection(const TCaretPos* Target) override;
  void SwapSelections() override;
  // Prefix in front of every selected paragraph (a rectangle: at its left
  // column on every line, short lines padded with spaces).
  void PrefixSelection(const std::u16string& Prefix);
  // The folding of copied or moved text, applied where it was inserted and
  // handed to the pending undo item (nothing without folding).
  void ApplyCopiedFolding(const TTextFoldingParas& Paras, int32_t Offset);
  // --- Clipboard, drops and insertions from outside (text_clipboard.cpp) ---
  void CopyToClipboard(bool Append) override;
  void CutToClipboard(bool Append) override;
  void PasteFromClipboard(bool Swap) override;
  bool CanDropFrom(TKVViewableEditor* Source) override;
  void DropText(const TCaretPos* Pos, const std::u16string& S, bool Select, bool Rectangular, bool Indent) override;
  void DropTextBeforeAfter(const TCaretPos* Pos, const std::u16string& Before, const std::u16string& After,
                           bool Select, bool Indent) override;
  void DropData(const TCaretPos* Pos, std::unique_ptr<TKVEditorData> AData, bool Select, bool Rectangular,
                bool KeepData) override;
  // Inserts Source's selected text at Pos; with DeleteSource Source then
  // deletes it in its own undo.
  void FinishDragMove(TKVViewableEditor* Source, const TCaretPos* Pos, bool DeleteSource) override;
  void InsertData(std::unique_ptr<TKVEditorData> AData, const std::u16string& SourceName, bool Rectangular);
  void InsertFile(std::unique_ptr<TKVEditorData> AData, const std::u16string& FileName);
  // The caret's paragraph with its line break and the style of that break;
  // false when the paragraph holds nothing but its break.
  bool CaretParagraphRange(int32_t& From, int32_t& To, TKVEditorLineBreakStyle& Style);
  // The kind and line-break style of a copy of a stream selection: within
  // one line stream and CR LF, else whole lines when it covers them, and the
  // text's style when the text uses one.
  void StreamCopyKind(const TTextSelectionRange& Sel, TEditorClipKind& Kind, uint8_t& Style);
  // --- Case, tab and line-break conversions (text_conversions.cpp) ---
  void ConvertUppercase() override;
  void ConvertLowercase() override;
  void ConvertTitleCase() override;
  void ConvertInvertCase() override;
  void TabsToSpaces();
  void SetLineBreakStyle(TKVEditorLineBreakStyle Style);
  // Rewrites the CR, LF and CR LF breaks of the paragraph-index entries from
  // the last break back to entry StopAt to Style (ShowProgress: with the
  // main view's progress, which may stop it); the lowest entry converted.
  int32_t ConvertLineBreaksDownTo(TKVEditorLineBreakStyle Style, int32_t StopAt, bool ShowProgress);
  // Returns the breaks of entries from the last back to StopAt from Style to
  // their recorded styles.
  void RestoreLineBreaks(const std::vector<TKVEditorLineBreakStyle>& OldStyles, TKVEditorLineBreakStyle Style,
                         int32_t StopAt);
  // The main view's progress events (nothing without a view with events).
  bool ProgressStart(int32_t ProgressID, int32_t MaxProgress, bool Delay, bool CanAbort);
  bool ProgressUpdate(int32_t Progress);
  void ProgressStop();

  // --- Search and replace support (text_search.cpp) ---
  // A search driver runs the matcher piece by piece: the first piece from
  // SearchAll, SearchFirst or SearchLast, the next ones from SearchNextBlock
  // or SearchPreviousBlock until they answer false. Pieces are cursors placed
  // on their offsets; RangeStart and RangeEnd are bounds in search order.
  // An empty piece has Start = Stop; a rectangle without a usable row gives -1.
  bool SearchWrapped = false;
  void SearchAll(bool Backward, bool SkipSelection, PosKVEdit& Start, PosKVEdit& Stop, int32_t& RangeStart,
                 int32_t& RangeEnd, bool& Wrap, bool& InRange, bool WholeLines);
  void SearchFirst(PosKVEdit& Start, PosKVEdit& Stop, int32_t& RangeStart, int32_t& RangeEnd, bool SecondPass,
                   bool& InRange, bool WholeLines);
  void SearchLast(PosKVEdit& Start, PosKVEdit& Stop, int32_t& RangeStart, int32_t& RangeEnd, bool SecondPass,
                  bool& InRange, bool WholeLines);
  bool SearchNextBlock(int32_t Position, PosKVEdit& Start, PosKVEdit& Stop, int32_t& RangeStart, int32_t& RangeEnd,
                       bool WholeLines);
  bool SearchPreviousBlock(int32_t Position, PosKVEdit& Start, PosKVEdit& Stop, int32_t& RangeStart,
                           int32_t& RangeEnd, bool WholeLines);
  // Whether the editor can hand out the pieces asked for now.
  bool SearchNeedsBlocks(bool WholeLines);
  // One undo step around every replacement up to EndReplaceAll; the two
  // always pair, also when the editor is or becomes read-only in between.
  void BeginReplaceAll(bool Cut) override;
  void EndReplaceAll() override;
  void ReplaceMatch(int32_t& MatchStart, int32_t& MatchEnd, TKVEditorData* Replacement) override {
    ReplaceMatch(MatchStart, MatchEnd, Replacement, false, nullptr, -1);
  }
  // Replaces [MatchStart, MatchEnd) (widened to whole characters, handed
  // back) by Replacement (nullptr: deletes it), which is taken over unless
  // KeepReplacement. With Collect the removed text is added to it (at
  // CollectOffset, at its end when negative), followed by a line break.
  void ReplaceMatch(int32_t& MatchStart, int32_t& MatchEnd, TKVEditorData* Replacement, bool KeepReplacement,
                    TKVEditorData* Collect, int32_t CollectOffset);
  // The same for the active selection; the replacement ends up selected.
  void ReplaceMatchData(TKVEditorData* Replacement, bool KeepReplacement, TKVEditorData* Collect,
                        int32_t CollectOffset);
  // Selects the next (previous) occurrence, in any case, of the selected
  // text within one line or of the word at the caret.
  void InstantSearch(bool Backward) override;
  // The paragraph piece: Start's paragraph (backward: the one before Start
  // when Start is a paragraph start) within RangeStart .. RangeEnd; false
  // when it is empty.
  bool ParagraphPiece(PosKVEdit& Start, PosKVEdit& Stop, int32_t& RangeStart, int32_t& RangeEnd);
  // The next row of the rectangular search range from Position towards Limit.
  void RowPiece(bool Backward, int32_t Position, int32_t Limit, PosKVEdit& Start, PosKVEdit& Stop, int32_t& RowStart,
                int32_t& RowEnd);
  // The bounds of the paragraph holding Offset, also while a data-sync
  // bracket holds the paragraph index back.
  void SearchParagraphBounds(int32_t Offset, int32_t& Start, int32_t& NextStart);
  // What one BeginReplaceAll opened, for its EndReplaceAll.
  struct TReplaceAllState {
    bool Active = false, WholeText = false, UndoOpened = false;
  };
  std::vector<TReplaceAllState> ReplaceAlls;
  // Moves Lo back over the characters before it and Hi forward over the
  // characters from it, while they pass Test.
  void WidenOverChars(int32_t& Lo, int32_t& Hi, const std::function<bool(char16_t)>& Test);

 protected:
  // The pause of the paragraph thread PaintLinesBegin holds until PaintLinesEnd.
  std::optional<TParagraphPause> paintPause_;
  // Above 0 inside a paint pass (PaintLinesBegin to PaintLinesEnd), whose
  // descendants hold locks that must never be held while the thread gets
  // paused (the syntax data's, the folding editor's FoldingLock): paragraph
  // pauses then take no lock and read the index as the pass's pause merged it.
  int32_t NoPauseDepth = 0;
  friend class TLinePainter;
  // The settings of this editor on a new editor object for another view
  // (spacing scaled to its resolution), then its FontChanged.
  void CopySettingsTo(TKVEditorText* Clone, IKVEditorView* AView, bool WithOptions);
  void FireModeChanged();
  void MarkDirty(TAlternateView AV, int32_t First, int32_t Last);
  // Brings the paragraph index in step with one change: [Offset, Offset +
  // RemovedLength) of the old text became [Offset, Offset + InsertedLength).
  // The paragraphs next to the change are scanned again, so CR LF pairs that
  // the change joins or splits come out as a full build gives them.
  struct TParagraphChange {
    int32_t First = 0, OldCount = 0, NewCount = 0;  // entries replaced from First
    // The paragraphs (old numbering) whose text or extent changed, and how
    // many paragraphs the ones after them moved by.
    int32_t ChangedFirst = 0, ChangedLast = -1, Moved = 0;
    int32_t EditFrom = -1, EditTo = -1;  // the changed bytes, in offsets after the change
  };
  TParagraphChange UpdateParagraphs(int32_t Offset, int32_t RemovedLength, int32_t InsertedLength);
  // One change: both indexes, and the top line of the view that is not active.
  void ApplyChange(int32_t Offset, int32_t RemovedLength, int32_t InsertedLength);
  // After a change of the paragraph index: the line indexes follow it.
  void LinesFollowParagraphs();
  // The same after one change: only the changed paragraphs are laid out again.
  void LinesFollowChange(const TParagraphChange& Change, int32_t Delta);
  void ResetPositionsAfterLoad();
  void RecordSyncChange(int32_t Offset, int32_t RemovedLength, int32_t InsertedLength);
  void TakeOverRemoved(std::unique_ptr<TKVEditorData>& Removed);
  // The positions the editor keeps, for shifting after edits.
  std::vector<std::pair<TTextCaretPos*, TAlternateView>> KeptPositions();
  void ShiftPositions(int32_t Offset, int32_t RemovedLength, int32_t InsertedLength);
  // Recomputes lines and columns of every kept position (outside a data-sync bracket).
  void PlaceKeptPositions(bool Align);
  // Whether P is one of the remembered edit positions; one farther than
  // kPlaceOnUseDistance bytes from its line's start is placed on use.
  bool IsEditPosition(const TTextCaretPos* P) const;
  static constexpr int32_t kPlaceOnUseDistance = 1 << 16;
  // What each view showed where a change begins, taken before the indexes follow it.
  struct TChangeLines {
    std::array<int32_t, 2> First{}, Last{}, Count{};
    // With word wrap: the top line and the entries of the lines shown (and
    // the one after the last) before the change.
    std::array<int32_t, 2> ShownTop{-1, -1};
    std::array<std::vector<TKVEditorLineBreak>, 2> Shown;
  };
  TChangeLines RememberChangeLines(int32_t Offset, bool ExtendOverContinuations);
  // Repaints, per view, the lines a change touched: from the remembered lines
  // (or, with word wrap, the lines of the paragraph that holds Offset) to the
  // last visible line when the view's line count changed. With word wrap and
  // the same top line only the shown lines whose text or place changed are
  // repainted ([Offset, Offset + Removed) became Inserted bytes). With
  // LastPageCheck a view that now shows beyond the last page scrolls back instead.
  void RepaintChange(int32_t Offset, int32_t Removed, int32_t Inserted, const TChangeLines& Lines,
                     bool FromParagraph, bool LastPageCheck);
  void InvalidateCachedLines(int32_t First, int32_t Last, int32_t Delta);
  bool IsWordChar(char16_t C) const;
  bool ViewsHaveWindows() const;
  // Recomputes the kept positions of view AV (all, or those without a line).
  void PlaceViewPositions(TAlternateView AV, bool All);
  void ApplyLayoutSetting(const std::function<void()>& Store);
  // After an edit the counting thread took over (CountingEdit): the edit
  // position is remembered and the views repaint.
  void RepaintAfterCountingEdit();
  // Paste in type-over mode: up to Count characters after the caret go, never its paragraph's break.
  void PasteTypeOver(int32_t Count);
  // The two forms of a paste inside its command frame: a clip of the clip
  // format, or editor data (or plain text) from the clipboard. Each answers
  // whether characters were lost.
  bool PasteClip(TTextCommandFrame& Frame, const TEditorClip& Clip, bool Swap);
  bool PasteEditorData(TTextCommandFrame& Frame, IKVEditorClipboard& Clipboard, bool Swap);
  void BeginPasteItem(TTextCommandFrame& Frame, bool Swap);
  // Inserts whole lines before the caret's line (selected when the selection
  // is persistent); the offset they went to.
  int32_t PasteWholeLines(std::unique_ptr<TKVEditorData> AData);
  // Puts the caret at a drop position: a drop onto the selection deletes it
  // (the position follows), elsewhere the selection goes; the caret's offset.
  int32_t PlaceDrop(const TTextCaretPos& Pos);
  void InsertDataAtCaret(std::unique_ptr<TKVEditorData> AData, bool Rectangular);
  void FreeRetiredThreads();
  void LinesFollowCount();
  // Replaces the main view's lines that start in [From, To) by N lines; the
  // line-numbered state after them follows.
  void SpliceProvisionalLines(int32_t From, int32_t To, const TKVEditorLineBreak* Lines, const int32_t* Indents,
                              int32_t N);
  // Counts the splices: one nested in another (a merge that placing the
  // positions inside the range waits for) changes it under the outer one.
  uint32_t spliceSerial_ = 0;
  // The thread's lines into the main view's index; takes them under the
  // thread's RunLock (Guard), which it lets go before it splices.
  void MergeRelayoutLines(std::unique_lock<std::recursive_mutex>& Guard);
  // Starts the relayout thread at the start of paragraph Para.
  void StartRelayoutThread(int32_t Para);
  // After a change of the paragraph index while a relayout runs: the lines
  // of a change in the provisional part follow it there (true), and the
  // thread goes on from where its lines are still valid.
  bool ProvisionalChange(const TParagraphChange& Change, int32_t Delta);
  void RelayoutFollowChange(const TParagraphChange& Change, int32_t Delta);
  // A relayout stopped while the editor was not current goes on with its threads.
  bool relayoutPending_ = false;
  // A data-sync bracket is open: the text may differ from the indexes.
  bool relayoutHold_ = false;
  void CountStyles(int32_t First, int32_t Last, int32_t Sign);
  void StyleFromCounts();
  std::vector<TThreadKVEditorTextParagraphs*> retiredThreads_;
  // Entries TakeHandedEntries moved into the index that the views have not heard of.
  bool countedUnannounced_ = false;
  // Makes room for Needed entries in the index, for the whole text at the
  // density counted so far once it grows.
  void ReserveCountedEntries(int32_t Needed, int32_t CountedTo);
  // Appends the entries T handed over to the index and empties its list.
  void AppendHandedEntries(TThreadKVEditorTextParagraphs& T);
  uint32_t threadGeneration_ = 0;
  uint32_t syncPauseGeneration_ = 0;  // the thread a data-sync bracket paused
  int32_t fontUpdates_ = 0;  // update brackets BeginFontChange opened
  // The view font's width table while a layout runs.
  TFontMetricsArray* charWidths_ = nullptr;
  TKVEditorBaseView* charView_ = nullptr;  // the view whose table that is
  // A relayout resumed inside a paragraph (RelayoutEditedParagraph).
  TWrapResume wrapResume_;
  // Whether a continuation line starting at the offset with the indent entry meets the old lines.
  std::function<bool(int32_t, int32_t)> wrapResync_;
  int charStyle_ = 0;
};

}  // namespace vtq
