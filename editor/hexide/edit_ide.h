#pragma once
// The folding editor: a text editor whose paragraphs group into nested
// folding ranges (folding_points.h), each of which can be folded so that only
// its first displayed line stays visible. The ranges stay on their
// paragraphs while the text changes, bookmarks and paragraph marks follow the
// text, and an analysis timer derives the automatic folding again (from the
// file navigator or from the indentation) about two seconds after the last
// change.
//
// Locking order: the paragraph thread is paused first, then FoldingLock is
// taken, never the reverse.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "editor/hexide/edit_column_headers.h"
#include "editor/hexide/file_navigator.h"
#include "buffer/edit_data_threads.h"
#include "editor/hexide/folding_points.h"
#include "editor/hexide/indent_folding.h"
#include "editor/offsets/offset_corrector.h"
#include "editor/text/edit_text.h"
#include "editor/text/edit_text_syntax.h"

class QObject;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace vtq {

class TKVEditorIDE;

// One pass of folding by indentation over the editor's text, on a thread of
// its own bound to the text buffer. It reads the text through its own cursor
// under the buffer's pause protocol and finds the paragraphs itself, so it
// never touches the editor's paragraph index or its paragraph thread. A
// change of the text about to happen makes it abandon the pass (it marks
// itself abandoned; the editor frees it later on the main thread). The
// ranges it found go to the main thread (Synchronize), which applies them
// only to the text they were computed on.
class TKVEditorFoldingIndentThread : public TThreadKVEditData {
 public:
  // Binds the thread to the editor's text; the caller starts it.
  explicit TKVEditorFoldingIndentThread(TKVEditorIDE& Editor);
  void DataModified(int32_t) override {}
  bool Abandoned() const { return abandoned_.load(); }

 protected:
  void Execute() override;

 private:
  // Gives the pass up so that the waiting change can go ahead.
  void Abandon();
  TKVEditorIDE& editor_;
  const uint64_t changeAt_;
  const int32_t linesPerPage_;
  TIndentTabs tabs_;
  std::atomic<bool> abandoned_{false};
};

class TKVEditorIDE : public TKVEditorSyntax {
 public:
  static constexpr int32_t kLazyLoadThreshold = 104857600;
  static constexpr int32_t kAnalysisTicks = 5;

  explicit TKVEditorIDE(IKVEditorView* AView);
  ~TKVEditorIDE() override;
  std::u16string ClassName() const override { return u"TKVEditorIDE"; }

  // --- Folding ---
  TFoldingPoints Folding;
  TCriticalSection& FoldingLock() const { return Folding.FoldingLock; }
  TFoldingPoint* FoldingByStart() const { return Folding.FoldingByStart; }
  TFoldingPoint* FoldingByEnd() const { return Folding.FoldingByEnd; }
  bool UnfoldPending = false;
  bool IgnoreFolding = false;
  TTextFoldingChars PendingRanges;
  int32_t PendingRangeMinStop = INT32_MAX;

  // Converts character ranges to paragraph ranges and applies them; ranges
  // reaching beyond what has been counted wait for the count.
  void AddFoldingRanges(const TTextFoldingChars& Ranges);
  void ApplyFoldingParas(const TTextFoldingParas& Paras, int32_t Offset) override;
  TTextFoldingParas CopyFoldingParas(int32_t From, int32_t To) override;
  void RemoveFoldingPoints(bool Folded);
  void ClearFolding();
  void ParagraphsCounted() override;
  // Unfolds every folded range that hides a caret.
  void UnfoldAtCarets();
  // Folds (or unfolds) the range with the header paragraph FirstPara; false
  // when there is none.
  bool SetFolded(int32_t FirstPara, bool Folded);
  // After a range was folded: the top lines, selections and carets of both
  // views leave the hidden part.
  void HideFoldedRange(int32_t FirstPara, int32_t LastPara);
  void HideFoldedRangeInView(int32_t FirstPara, int32_t LastPara, TAlternateView AV);
  // Visible lines from FromLine to ToLine (negative backwards).
  int32_t CountLines(int32_t FromLine, int32_t ToLine, TAlternateView AV) override;
  using TKVEditorText::CountLines;
  int32_t FindLineRelative(int32_t Line, int32_t Delta, TAlternateView AV, int32_t Fallback) override;
  bool HidesLines() const override { return true; }
  // Line is hidden by a folded range.
  bool IsLineHidden(int32_t Line, TAlternateView AV);
  void CaretMoved() override;
  void FlushUpdates(bool ScrollToCaret) override;

  // --- Bookmarks and paragraph marks ---
  std::vector<int32_t> Bookmarks;  // entry n: offset of bookmark n (1 to 10), -1 unset
  int32_t BookmarkCount = 11;
  std::vector<uint32_t> ParaMarks;  // bits 0-15 marking, 16-23 icon
  std::vector<int32_t> ParaMarkColors;
  void ResetBookmarks();
  void ClearParaMarks(bool ResetMarks);
  int32_t BookmarkAtLine(int32_t Line, TAlternateView AV);
  uint8_t GetParaIcons(int32_t Para);
  void AllocLineBreaks(int32_t Capacity) override;

  // --- Following edits ---
  void DoDeleted(int32_t Offset, int32_t Length) override;
  void DoInserted(int32_t Offset, int32_t Length) override;
  void DoReplaced(int32_t Offset, int32_t RemovedLength, int32_t InsertedLength) override;
  void DataDeleted(int32_t Offset, std::unique_ptr<TKVEditorData> Removed, int32_t Length) override;
  void DataInserted(int32_t Offset, std::unique_ptr<TKVEditorData> Inserted, int32_t Length) override;
  void DataReplaced(int32_t Offset, std::unique_ptr<TKVEditorData> Removed, std::unique_ptr<TKVEditorData> Inserted,
                    int32_t RemovedLength, int32_t InsertedLength) override;
  void DataAppended(TKVEditorData* Inserted, int32_t Length) override;
  void FullRelayout() override;
  void DataLoaded() override;
  void SyncDataUpdate() override;
  void SyncDataRebuild(bool KeepFolding) override;
  void SyncDataUpdateParas(int32_t First, int32_t OldCount, int32_t NewCount) override;
  void DoDeletedParas(int32_t First, int32_t Count);
  void InsertedParas(int32_t First, int32_t Count, int32_t OldCount);
  // Bumped by every change notification; results of an analysis apply only
  // while it has not moved since the analysis began.
  std::atomic<uint64_t> ChangeCount{0};

  // --- Analysis timer and threads ---
  uint8_t FoldingMode = 1;  // 0 none, 1 and 2 navigator ranges, 3 indentation
  std::unique_ptr<QTimer> AnalysisTimer;
  int32_t AnalysisTicks = 0;
  bool AnalysisTimerActive() const;
  TKVEditorFoldingIndentThread* IndentThread = nullptr;  // owned; freed with TThread::Free
  bool IndentRestartPending = false;
  bool NavigatorRestartPending = false;
  bool KeepFoldingOnLoad = false;
  void AnalysisTimerTick();
  void RestartAnalysisTimer();
  void StopAnalysisTimer();
  void StartIndentFolding();
  void StartNavigatorParse();
  void SuspendThreads() override;
  void ResumeThreads() override;
  void TerminateThreads() override;
  // The ranges an indentation pass found over the text of change ChangeAt
  // (main thread).
  void IndentFoldingFound(TKVEditorFoldingIndentThread* Pass, uint64_t ChangeAt, const TTextFoldingParas& Ranges);
  // Waits for the running indentation pass to end (tests).
  void WaitForIndentFolding();
  // Counts of passes started and of results applied (for tests).
  int32_t IndentPassesStarted = 0, NavigatorParsesStarted = 0;

  // --- File navigator ---
  TFileNavigator* Navigator = nullptr;  // not owned
  std::unique_ptr<TFileNavigatorData> NavigatorRoot;
  std::unique_ptr<TOffsetCorrector> OffsetCorrector;
  void SetNavigator(TFileNavigator* Value) { Navigator = Value; }
  // The tree that lists the navigator's nodes (not owned); nullptr detaches.
  QTreeWidget* NavigatorTree = nullptr;
  TFileNavigatorDataNode* SelectedElement = nullptr;  // kept across new results
  QTreeWidgetItem* NodeToSelect = nullptr;
  bool TreeUpdating = false;    // the editor itself changes the tree
  bool SkipTreeChange = false;  // the tree got the focus: its next change is no choice
  uint32_t LastTreeTick = 0;
  void SetNavigatorTree(QTreeWidget* Tree);
  void FillNavigatorTree();
  void AddNavigatorNodes(TFileNavigatorDataNode* Node, QTreeWidgetItem* Parent);
  // The tree's events.
  void TreeEnter() { SkipTreeChange = true; }
  void TreeExpanding(QTreeWidgetItem* Item);
  void TreeCollapsed(QTreeWidgetItem* Item);
  void TreeChange(QTreeWidgetItem* Item);
  void TreeClick();
  void TreeDblClick();
  // Enter and Space are consumed (true).
  bool TreeKeyPress(int Key);
  static TFileNavigatorDataNode* ElementOf(const QTreeWidgetItem* Item);
  void NavigatorParsed();
  // The caret goes to the element's next range (after the one holding the
  // caret; the first after the last; the main range from elsewhere), Select
  // selecting it; positions of the parsed text are mapped to the current one.
  void GoToNavigatorElement(TFileNavigatorDataNode* Element, bool Select);
  // Alt+Up (Previous) and Alt+Down: the caret jumps to the partner range.
  void CompleteSyntax(bool Previous) override;
  // A caret offset as an offset of the parsed text, and back.
  int32_t ToParsedText(int32_t Offset) const;
  int32_t ToCurrentText(int32_t Offset) const;

  // --- Painting and the folding gutter (edit_ide_painting.cpp) ---
  // The paint state of one pass (under FoldingLock): the first point that may
  // still concern the painted lines, the last paragraph of the folded range
  // whose header the margin pass painted last, the open ranges passing
  // through the gutter, the range and the icon of the current gutter cell.
  TFoldingPoint* PaintFoldCursor = nullptr;
  int32_t HiddenToPara = -1;
  std::vector<TFoldingPoint*> OpenFolds;
  TFoldingPoint* GutterPoint = nullptr;
  int32_t GutterIcon = 0;
  void Paint(const TRect& Rect, TAlternateView AV) override;
  // Flag false: every line is painted, folded or not.
  void PaintRange(int32_t FirstLine, int32_t LastLine, bool Flag) override;
  void PaintLinesBegin(int32_t Last) override;
  void PaintLinesEnd() override;
  void PaintLineBegin(int32_t First) override;
  bool PaintLineDecoration(int32_t Line) override;
  void PaintBackgroundColor(int32_t Line, bool AfterText) override;
  bool PaintLineNumber(int32_t First) override;
  bool PaintMarginMark(int32_t Line) override;
  void PaintActiveLineColors(int32_t Line) override;
  void PaintGutter(int32_t Line, const std::u16string& Text, TPoint Pos, TPoint Size, const TRect& Rect,
                   bool Selected, bool InSearchRange) override;
  void WrapWidthChanged() override;
  TCursor GetCursorAt(int32_t X, int32_t Y, TAlternateView AV) override;
  bool MouseDown(int32_t Button, uint32_t Shift, int32_t X, int32_t Y) override;
  bool MouseMove(uint32_t Shift, int32_t X, int32_t Y, TAlternateView AV) override;
  bool MouseUp(int32_t Button, uint32_t Shift, int32_t X, int32_t Y) override;
  // Repaints the views after the range with header Para was folded or
  // unfolded; KeepLines[AV] >= 0 keeps the caret that many rows below the top.
  void RefreshFoldedViews(int32_t Para, std::array<int32_t, 2> KeepLines, bool ScrollCaret);
  // The main view's gutter flag: the folding strip is reserved and drawn.
  bool GutterShown() const;
  // Line is the first displayed line of its paragraph Para in view AV.
  bool IsParagraphStart(int32_t Line, int32_t Para, TAlternateView AV);

  // --- Clones for other views (printing) ---
  // The same text (by reference: the clone does not listen to it), settings,
  // column headers, bookmarks, paragraph marks, syntax parser and a copy of
  // the main view's syntax data, the indexes and every folding point.
  std::unique_ptr<TKVViewableEditor> CloneForView(IKVEditorView* AView) override;
  // The settings, column headers, syntax parser and mark colours, no text.
  std::unique_ptr<TKVViewableEditor> CloneSettingsForView(IKVEditorView* AView) override;

  // --- Column headers (edit_ide_headers.cpp) ---
  TKVEditorColumnHeaders ColumnHeaders;
  std::u16string ColumnHeaderText;
  // 0 no header row; otherwise a row of one line, a value above 0 adding a
  // ruler with a number every ColumnHeaderMode columns.
  int32_t ColumnHeaderMode = 0;
  int32_t FirstColumnNumber = 1;
  // A drag in the header row: its start column (-1 none), the column of the
  // last move, and the lines of the selection it began with (-1 none).
  int32_t HeaderDragColumn = -1, HeaderDragLastColumn = -1;
  int32_t HeaderDragFirstLine = -1, HeaderDragLastLine = -1;
  // nullptr clears the headers.
  void SetColumnHeaders(const TKVEditorColumnHeaders* Headers);
  void SetColumnHeaderMode(int32_t Mode);
  void SetNumberedColumnHeaders(int32_t StartNumber, bool WithFirst, bool Guides);
  void BuildColumnHeaderText();
  void PaintLineExtras(int32_t Line, TAlternateView AV) override;
  void PaintLineEnd(const TRect& Rect) override;
  void PaintColumnGuides(const TRect& Rect);
  // The filler mark of the header row.
  char16_t HeaderFiller() const { return FullWidth ? char16_t(0x30FB) : char16_t(0x00B7); }

 private:
  // The header-row part of MouseDown; true when the press was the header row's.
  bool HeaderMouseDown(int32_t Button, int32_t X, int32_t Y);
  // The text column under X in the header row, by view AV's scrolling.
  int32_t HeaderColumnAt(int32_t X, TAlternateView AV);
  // The bookmark on a line (no pause: the painter holds one).
  int32_t BookmarkOnLine(int32_t Line, TAlternateView AV);
  // Runs Remove, which takes folding points away at the end of a data-sync
  // bracket; the undo item of a recorded command keeps the points it
  // removed, so that one Undo brings them back.
  void RecordSyncRemoval(const std::function<void()>& Remove);
  bool TimerCondition() const { return FoldingMode != 0 || (Navigator && NavigatorTree); }
  // The tree's nodes go (the editor's own change), with the selection remembered.
  void ClearTree(bool RememberSelection);
  std::unique_ptr<QObject> treeHooks_;
  void NoteChange(int32_t Offset, int32_t Delta);
  // Starts the navigator's parse of the text, remembering which text it is.
  void BeginParse();
  void DropNavigatorResult();
  void FreeIndentThread();
  bool IndentRunning() const { return IndentThread && !IndentThread->Abandoned() && !IndentThread->Finished(); }
  // The outermost folded point holding paragraph P (under FoldingLock).
  TFoldingPoint* OutermostFolded(int32_t P) const;
  int32_t ParaOfLine(int32_t Line, TAlternateView AV);
  int32_t LineOfPara(int32_t Para, TAlternateView AV);
  int32_t NextVisibleLine(int32_t Line, TAlternateView AV);
  int32_t PrevVisibleLine(int32_t Line, TAlternateView AV);
  void RepaintViews();
  uint64_t parseChangeAt_ = 0;
  friend class TKVEditorFoldingIndentThread;
};

}  // namespace vtq
