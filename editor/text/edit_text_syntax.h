#pragma once
// The text editor with syntax colouring. A colouring parser (not owned; a
// component several editors may share) colours the text into syntax runs,
// which the paint hooks turn into run colours, line colours and font styles;
// the mouse cursor, clicks and hints over coloured text go to the parser, and
// words are stepped over for spell checking by the colours' SpellCheck flag.
//
// Syntax data: the main view's is owned here; the alternate view has a copy of
// its own when the parser colours a line without the lines before it (each
// view then colours only what it shows), else it shares the main view's.
//
// Colouring runs on demand (the visible lines before each paint, a range to
// copy, the whole text for GetSyntaxData, three pages ahead of word
// stepping), on the calling thread or in the parser's background thread,
// which painting waits for at most a short time. Until a background pass has
// confirmed the visible range (ColoringPending) the text is painted and
// measured plain. The end of a background pass is reported on the colouring
// thread: there it only sets atomic flags and queues the rest to the main
// thread on a context object the editor owns, so queued reports die with the
// editor and no view is touched from another thread. A parser that fails (on
// either thread) switches colouring off for this editor: its thread is
// stopped and the syntax data freed.
#include <QObject>
#include <array>
#include <atomic>
#include <memory>

#include "editor/text/edit_text.h"
#include "syntax/syntax_coloring.h"
#include "syntax/syntax_parser.h"

namespace vtq {

class TKVEditorSyntax : public TKVEditorText, public IKVEditorSyntax, private TSyntaxColoring {
 public:
  explicit TKVEditorSyntax(IKVEditorView* AView);
  ~TKVEditorSyntax() override;
  std::u16string ClassName() const override { return u"TKVEditorSyntax"; }

  // A background pass was asked for a range it had not coloured yet: all
  // views repaint when it reports back.
  bool RepaintAllWhenDone = false;
  TSyntaxParser* SyntaxParser = nullptr;  // not owned
  // A range went to the background thread and is not confirmed coloured.
  std::atomic<bool> ColoringPending{false};
  // Painting cursor: the syntax run holding the position painted; -1 plain.
  int32_t SyntaxRunIndex = -1;
  int32_t SavedRunIndex = -1;
  // The line's colours come from the active line (or there are no runs).
  bool LineColorsFixed = false;
  int32_t ColorRunIndex = -1;  // cursor of the style-run iteration

  // --- Brackets (the highlight fields are TKVEditorText's) ---
  bool MatchBrackets = false;
  bool CheckNesting = false;
  // The highlight of a view must be found again before it is painted or used.
  std::array<std::atomic<bool>, 2> BracketsStale{};
  void MarkBracketsStale() {
    BracketsStale[avMain] = true;
    BracketsStale[avAlternate] = true;
  }
  // Finds view AV's highlight again and repaints what changed (Deferred:
  // adds the lines to the dirty lines).
  virtual void UpdateMatchingBrackets(TAlternateView AV, bool ForCommand, bool Deferred);
  // --- Bracket switches, positions and commands (text_brackets.cpp) ---
  // Either switch on marks the brackets stale; both off drops every highlight.
  void SetMatchBrackets(bool Value);
  void SetCheckNesting(bool Value);
  void ResetBrackets();
  // Moves or drops the highlights of both views after [Offset, Offset +
  // Removed) became Inserted positions.
  void ShiftBrackets(int32_t Offset, int32_t Removed, int32_t Inserted);
  void GoToMatchingBracket() override;
  void SelectToMatchingBracket() override;
  void InsertMatchingBracket() override;

  // The syntax data of a view (nullptr when it has none).
  TSyntaxData* SyntaxDataOf(TAlternateView AV) const;
  bool AlternateSharesSyntax() const { return syntax_.AlternateShared; }

  // --- IKVEditorSyntax ---
  TSyntaxParser* GetSyntaxParser() override { return SyntaxParser; }
  void SetSyntaxParser(TSyntaxParser* Parser) override;
  void ResetSyntax(bool Reset, int32_t From) override { RestartSyntax(Reset, From); }
  void SetSyntaxData(std::unique_ptr<TSyntaxData> AData) override;
  // Colours the whole text (waiting as long as it takes): the active view's data.
  TSyntaxData* GetSyntaxData() override;
  void PaintViews() override { TKVEditorText::PaintViews(); }

  // Makes sure the syntax data exists; with Reset drops its runs from From (-1: all).
  void RestartSyntax(bool Reset, int32_t From);
  // Colours at least [From, To) of view AV's data; Briefly waits at most a
  // short time for a background pass.
  void ColorRange(int32_t From, int32_t To, bool Briefly, TAlternateView AV);
  // Colours the lines view AV shows; whether their colours can be used now.
  bool EnsureVisibleParsed(TAlternateView AV);
  // Adds the shown lines of view AV that hold [From, To) to its dirty lines.
  void RepaintSyntaxRange(int32_t From, int32_t To, TAlternateView AV);
  // The end of a colouring pass, on the main thread: the changed range and
  // 0 finished, 1 stopped, 2 failed.
  void ColoringPassEnded(int32_t From, int32_t To, uint8_t Result);
  // The style runs of [Start, Stop) of view AV for the shaping cache.
  TUniscribeLineStyles GetLineStyles(int32_t Start, int32_t Stop, TAlternateView AV);

  // --- Overrides ---
  void DataLoaded() override;
  void DataInserted(int32_t Offset, std::unique_ptr<TKVEditorData> Inserted, int32_t Length) override;
  void DataAppended(TKVEditorData* Inserted, int32_t Length) override;
  void DataDeleted(int32_t Offset, std::unique_ptr<TKVEditorData> Removed, int32_t Length) override;
  void DataReplaced(int32_t Offset, std::unique_ptr<TKVEditorData> Removed, std::unique_ptr<TKVEditorData> Inserted,
                    int32_t RemovedLength, int32_t InsertedLength) override;
  void TerminateThreads() override;
  void SyncDataRebuild(bool Flag) override;
  void AllTextBoundsChanged() override;
  void BuildLineIndex(bool Threaded, bool Main, bool Alternate) override;
  void CaretMoved() override;
  std::unique_ptr<TKVViewableEditor> CloneForView(IKVEditorView* AView) override;
  std::unique_ptr<TKVViewableEditor> CloneSettingsForView(IKVEditorView* AView) override;
  void CompleteSyntax(bool) override;
  TCursor GetCursorAt(int32_t X, int32_t Y, TAlternateView AV) override;
  bool MouseDown(int32_t Button, uint32_t Shift, int32_t X, int32_t Y) override;
  // With editCopyRTF the copy goes to the clipboard with its colours
  // (text_syntax_clipboard.cpp); rectangles, copies above 1,048,576 bytes
  // and text not coloured yet are copied plain.
  void CopyToClipboard(bool Append) override;
  void StepWord(int32_t& Pos, int32_t& WordEnd, bool& Skipped) override;
  void PaintRange(int32_t FirstLine, int32_t LastLine, bool OnlyVisible) override;

  // --- Paint hooks ---
  void PaintPrepare(int32_t First, int32_t Last, TAlternateView AV) override;
  void PaintLinesBegin(int32_t Last) override;
  void PaintLineBegin(int32_t First) override;
  void PaintBackgroundColor(int32_t Line, bool AfterText) override;
  void PaintRunColors(int32_t Line, int32_t RunStart, int32_t& RunEnd, bool Selected, bool InSearchRange) override;
  void PaintSaveRun(bool Restore) override;
  void PaintLinesEnd() override;
  void ColorRunsBegin() override;
  int32_t ColorRunsFirst(int32_t Offset, TAlternateView AV) override;
  int32_t ColorRunsNext() override;
  void ColorRunsEnd() override;
  uint64_t MeasureRunsStamp() const override;
  using TKVEditorText::GetUniscribeLine;
  TUniscribeLine* GetUniscribeLine(int32_t ALine, int32_t Start, int32_t Stop, TAlternateView AV,
                                   bool Styled) override;

 private:
  // --- The colouring protocol's steps (TSyntaxColoring) ---
  bool ColoringInBackground() const override { return ColoringPending; }
  void SetColoringInBackground(bool Value) override { ColoringPending = Value; }
  bool& RepaintWhenPassEnds() override { return RepaintAllWhenDone; }
  TSyntaxParsedEvent PassCallback() override;
  void MarkColoringDirty(int32_t From, int32_t To, TAlternateView AV) override { RepaintSyntaxRange(From, To, AV); }
  void ColoredHere(int32_t ChangedFrom, int32_t ChangedTo, TAlternateView AV) override;
  void ColoringFailed(int32_t Size, TAlternateView AV) override;
  void PassFailed() override;
  void PassReported() override { MarkBracketsStale(); }
  void PassChanged(int32_t From, int32_t To) override;

  void ShiftForInsert(int32_t Offset, int32_t Count);
  // Colouring off after a failure: no parser; its thread stopped, then the data freed.
  void DropSyntax();
  TSyntaxColor* ColorEntry(int32_t Index) const;
  // The style of a colour index over the current view's font style.
  TFontStyles StyleOf(int32_t ColorIndex) const;
  // The style-run iteration at run Index of view ColorRunView.
  int32_t SetColorRun(int32_t Index);
  // Paints the dirty lines of the views now (outside updates).
  void PaintDirtyLines();
  // Repaints everything after colouring was switched off.
  void RepaintAfterDrop();

  TViewSyntaxData syntax_;
  uint64_t runsGeneration_ = 0;  // counts the replacements of the runs as a whole
  TSyntaxData* paintLocked_ = nullptr;             // locked from PaintLinesBegin to PaintLinesEnd
  std::array<TSyntaxData*, 2> measureLocked_{};   // locked from ColorRunsBegin to ColorRunsEnd
  // Receives the queued reports of background passes; queued calls die with it.
  std::unique_ptr<QObject> passContext_;
};

}  // namespace vtq
