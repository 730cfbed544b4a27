#pragma once
// The editor object behind every editor box: the caret, selection and
// notification state of up to two views of one text, and every editing,
// navigation, measuring, painting and scrolling operation as a virtual
// operation. The base keeps what is the same for every kind of editor (the
// update bracket that defers notifications, the data-sync bracket, the undo
// switch, the edit-position history, the keyboard selection marks); what
// depends on the text layout raises the abstract-method error here and is
// implemented by the concrete editors.
//
// The model knows its view controls only through IKVEditorView, so it builds
// and tests without a GUI.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/core/macro_recording.h"
#include "editor/core/undo_base.h"
#include "platform/geometry.h"
#include "platform/persistent.h"
#include "platform/set.h"

namespace vtq {

class TKVViewableEditor;

enum TAlternateView : uint8_t { avMain = 0, avAlternate = 1 };

enum TKVEditorOption : uint8_t {
  editAutoIndent,
  editBackspaceUnindent,
  editEdgeSelection,
  editSmartHomeKey,
  editSmartEndKey,
  editUseTabChars,
  editSmartTabs,
  editPersistentSelection,
  editCopyRTF,
  editCopyActiveLine,
  editPasteWholeLines,
  editKeepColDesired,
  editCtrlScroll,
  editBeyondEOL,
  editScrollLock,
};
using TKVEditorOptions = Set<TKVEditorOption, 16>;

using TCursor = int32_t;

// Added to the modifier bits a view hands to MouseDown for a double click.
inline constexpr uint32_t kMouseDoubleClick = 0x80000000u;

// Range, page and position of a scroll bar.
struct TScrollInfo {
  int32_t Min = 0;
  int32_t Max = 0;
  int32_t Page = 0;
  int32_t Pos = 0;
};

// A position in the text of one kind of editor.
class TCaretPos : public TObject {
 public:
  std::u16string ClassName() const override { return u"TCaretPos"; }
  virtual std::unique_ptr<TCaretPos> Clone() const;
  // Same offset and flags, no cached layout.
  virtual std::unique_ptr<TCaretPos> CloneOffset() const;
  virtual bool Equals(const TCaretPos& Other) const;
};

// A selection: From is where it was started, To the moving end.
class TSelectionRange : public TObject {
 public:
  bool Rectangular = false;
  std::u16string ClassName() const override { return u"TSelectionRange"; }
  virtual TCaretPos* GetFrom() const;
  virtual TCaretPos* GetTo() const;
  virtual std::unique_ptr<TSelectionRange> Clone() const;
  virtual std::unique_ptr<TSelectionRange> CloneOffsets() const;
  virtual bool Contains(const TCaretPos& Pos) const;
  virtual bool ContainsOffset(int32_t Pos) const;
  virtual bool ContainsOffsetInside(int32_t Pos) const;
  virtual bool IsWide() const;
  virtual bool Equals(const TSelectionRange& Other) const;
  virtual bool IsForward() const;
  virtual bool ContainsRange(const TSelectionRange& Other) const;
};

// An editor view control as the editor object sees it.
class IKVEditorView {
 public:
  virtual ~IKVEditorView() = default;
  // The editor object the view shows.
  virtual TKVViewableEditor* ShownEditor() const = 0;
  // The control has its window (is created and can paint).
  virtual bool HasWindow() const = 0;
  virtual bool HasFocus() const = 0;
  virtual void SetFocus() = 0;
  // Asks for a deferred scroll-bar update.
  virtual void PostUpdate() = 0;
  // Fire the view's events.
  virtual void CaretMoved() = 0;
  virtual void SelectionMoved() = 0;
  virtual void Scrolled() = 0;
  virtual void DataChanged() = 0;
  // OnRefreshQuery; false when the event is not assigned.
  virtual bool RefreshQuery(bool& Refresh) = 0;
  virtual TMacroRecorder* MacroRecorder() const = 0;
  virtual TRect GetClientRect() const = 0;
  virtual void SetTextBounds(const TRect& Bounds) = 0;
};

class TKVViewableEditor : public TObject {
 public:
  TKVViewableEditor() = default;
  ~TKVViewableEditor() override;
  TKVViewableEditor(const TKVViewableEditor&) = delete;
  TKVViewableEditor& operator=(const TKVViewableEditor&) = delete;
  std::u16string ClassName() const override { return u"TKVViewableEditor"; }

  // --- Fields ---
  TKVEditorOptions Options;
  bool Overwrite = false;
  TUndoBase* Undo = nullptr;  // not owned
  int32_t UpdateCount = 0;
  int32_t UndoDisableCount = 0;
  int32_t SyncDataCount = 0;
  bool RebuildRequested = false;
  std::array<bool, 2> ScrollBarsPending{};
  std::array<bool, 2> CaretMovedPending{};
  std::array<bool, 2> SelectionMovedPending{};
  std::array<bool, 2> ScrolledPending{};
  bool DataChangedPending = false;
  TAlternateView ActiveView = avMain;
  std::array<std::unique_ptr<TCaretPos>, 2> SelectionAnchor;
  static constexpr int32_t kEditPositions = 16;
  std::array<std::array<std::unique_ptr<TCaretPos>, kEditPositions>, 2> EditPositions;
  std::array<int32_t, 2> EditPositionCount{};
  std::array<int32_t, 2> EditPositionIndex{};
  bool ReadOnly = false;
  uint8_t BidiLayout = 0;
  IKVEditorView* View = nullptr;                  // the active view control, not owned
  std::array<IKVEditorView*, 2> Views{};           // not owned
  std::unique_ptr<TCaretPos> MouseAnchor;

  // --- Brackets and notifications ---
  void BeginUpdate();
  void EndUpdate();
  void EndUpdateNoScroll();
  bool NoUpdatePending() const { return UpdateCount == 0; }
  void BeginSyncData();
  void EndSyncData(bool Rebuild, bool Flag);
  bool SyncDataIdle() const { return SyncDataCount == 0; }
  void DisableUndo() { ++UndoDisableCount; }
  void EnableUndo() { --UndoDisableCount; }
  bool CanRecordUndo() const;
  void DataChanged();
  void SelectionMoved();
  void ViewScrolled(TAlternateView AV);
  void InvalidateView(TAlternateView AV);
  void PaintViews();
  void PaintViewsUnscrolled();
  void RememberEditPos();
  void GoToPrevEditPos();
  void ClearEditPositions();
  void BeginSelection(bool Rectangular);
  void EndSelection(bool Rectangular);
  bool IsEditorMacroRecording() const;
  // The recorder of the active view, or nullptr.
  TMacroRecorder* ActiveMacroRecorder() const;

  // --- Virtual operations ---
  virtual void SetActiveView(TAlternateView AV);
  virtual void SetViewSync(uint8_t Mode);
  virtual TRect GetCaretRect();
  virtual uint8_t GetCaretDirection();
  virtual bool IsRightToLeft();
  virtual TCaretPos* GetCaret();
  virtual void SetCaret(const TCaretPos* Pos);
  virtual TCaretPos* GetCaretAlternate();
  virtual void SetCaretAlternate(const TCaretPos* Pos);
  virtual TSelectionRange* GetSearchRange();
  virtual void SetSearchRange(const TSelectionRange* Range);
  virtual TSelectionRange* GetSelection();
  virtual void SetSelection(const TSelectionRange* Range);
  virtual TSelectionRange* GetSelectionAlternate();
  virtual void SetSelectionAlternate(const TSelectionRange* Range);
  virtual void SetOptions(TKVEditorOptions AOptions) { Options = AOptions; }
  virtual void SetTextDirection(uint8_t) {}
  virtual bool GetReadOnly() { return ReadOnly; }
  virtual void SyncDataLock() {}
  virtual void SyncDataUnlock() {}
  virtual void SyncDataUpdate() {}
  virtual void SyncDataRebuild(bool) {}
  virtual bool AttachAlternateView(IKVEditorView* AView, bool Option1, bool Option2);
  virtual void RemeasureViews();
  virtual void CaretMoved();
  virtual std::unique_ptr<TKVViewableEditor> CloneForView(IKVEditorView* AView);
  virtual std::unique_ptr<TKVViewableEditor> CloneSettingsForView(IKVEditorView* AView);
  virtual void CollectLines(std::vector<int32_t>& List, const TSelectionRange* Range, bool OnlyVisible);
  virtual void FlushUpdates(bool ScrollToCaret);
  virtual void FontChanged();
  virtual void BeginFontChange();
  virtual void UpdateFallbackFonts();
  virtual void EndFontChange();
  virtual TCursor GetCursorAt(int32_t, int32_t, TAlternateView) { return 0; }
  virtual bool IsInTextArea(int32_t X, int32_t Y, TAlternateView AV, bool WholeMargin);
  virtual int32_t GetOptimalHeight(TAlternateView AV);
  virtual void ResumeThreads() {}
  virtual void SuspendThreads() {}
  virtual void GetScrollInfo(bool Vertical, TScrollInfo& Info, int32_t& Scale, TAlternateView AV);
  virtual void TextBoundsChanged(TAlternateView AV);
  virtual void Backspace();
  virtual void BeheadLine();
  virtual void BeheadWord();
  virtual bool CanDropFrom(TKVViewableEditor* Source);
  virtual void CaretDown(bool WholePage, bool WholeUnit, bool ExpandSel, bool ScrollAlong, bool Rectangular);
  virtual void CaretEnd(bool WholeText, bool WholePage, bool ExpandSel, bool Rectangular);
  virtual void CaretHome(bool WholeText, bool WholePage, bool ExpandSel, bool Rectangular);
  virtual void CaretLeft(bool WholeUnit, bool ExpandSel, bool Rectangular);
  virtual void CaretRight(bool WholeUnit, bool ExpandSel, bool Rectangular);
  virtual void CaretUp(bool WholePage, bool WholeUnit, bool ExpandSel, bool ScrollAlong, bool Rectangular);
  virtual void CaretToPoint(int32_t X, int32_t Y);
  virtual void ClearSearchRange();
  virtual void ClearSelection();
  virtual void ConvertUppercase();
  virtual void ConvertLowercase();
  virtual void ConvertTitleCase();
  virtual void ConvertInvertCase();
  virtual void CompleteSyntax(bool) {}
  virtual void CopyToClipboard(bool Append);
  virtual void CutToClipboard(bool Append);
  virtual void DeleteChar();
  virtual void DeleteLine();
  virtual void DeleteSelection();
  virtual void DropText(const TCaretPos* Pos, const std::u16string& Text, bool Select, bool Rectangular, bool Indent);
  virtual void DropTextBeforeAfter(const TCaretPos* Pos, const std::u16string& Before, const std::u16string& After,
                                   bool Select, bool Indent);
  virtual void DuplicateLine();
  virtual void DuplicateSelection(const TCaretPos* Target);
  virtual void ExpandSelection(bool FixedStart, bool Rectangular);
  virtual std::unique_ptr<TCaretPos> PositionFromPoint(int32_t X, int32_t Y, TAlternateView AV, bool Exact,
                                                       bool BeyondEOL);
  virtual TRect CaretRectFromPosition(const TCaretPos* Pos, TAlternateView AV, uint8_t& Direction);
  virtual TRect GetSelectionRect(TAlternateView AV);
  virtual bool HasSearchRange();
  virtual bool HasSelection();
  virtual bool HasSelectionAlternate();
  virtual void InsertPageBreak();
  virtual void InsertString(const std::u16string& S);
  virtual void InsertTypedChar(char C);
  virtual void InsertTypedCharWide(char16_t C);
  virtual void InstantSearch(bool Backward);
  virtual bool MouseDown(int32_t, uint32_t, int32_t, int32_t) { return false; }
  virtual bool MouseMove(uint32_t, int32_t, int32_t, TAlternateView) { return false; }
  virtual bool MouseUp(int32_t, uint32_t, int32_t, int32_t) { return false; }
  virtual void MoveSelection(const TCaretPos* Target);
  virtual void NewLine();
  virtual void PasteFromClipboard(bool Swap);
  virtual void Select(const TCaretPos* From, const TCaretPos* To, bool Rectangular);
  virtual void SelectAll();
  virtual void SelectFullParas();
  virtual void SelectFullUnits(int32_t Units);
  virtual void SelectionToSearchRange();
  virtual void SwapSelections();
  virtual void Tab(bool Backward);
  virtual void FinishDragMove(TKVViewableEditor* Source, const TCaretPos* Pos, bool Move);
  virtual void TruncateLine();
  virtual void TruncateWord();
  virtual std::u16string WordAtCaret();
  virtual void GoToMatchingBracket() {}
  virtual void SelectToMatchingBracket() {}
  virtual void InsertMatchingBracket() {}
  virtual bool IsCaretVisible(TAlternateView AV);
  virtual void MoveCaretIntoView();
  virtual void PaintCaretLine(TAlternateView AV);
  virtual void RepaintView(TAlternateView AV);
  virtual void Paint(const TRect& Rect, TAlternateView AV);
  // Whether view AV may show lines that were not painted since they changed
  // (a background layout's lines): the view then repaints itself whole.
  virtual bool ShownLinesMayBeStale(TAlternateView) { return true; }
  virtual void PaintRange(int32_t FirstLine, int32_t LastLine, bool OnlyVisible);
  virtual bool Scroll(uint8_t Directions, TAlternateView AV, bool ByPage, bool ToEnd, int32_t Count);
  virtual void ScrollHorizontal(int32_t Position, TAlternateView AV);
  virtual void ScrollToLine(int32_t Line, TAlternateView AV);
  virtual bool ScrollCaretIntoView(TAlternateView AV);
  virtual void ScrollCaretToCenter(bool OnlyWhenHidden);
  virtual void ScrollSelectionIntoView(bool OnlyWhenHidden);
  virtual void SyncDataAfter(bool Rebuild, bool Flag) { EndSyncData(Rebuild, Flag); }
  virtual void SyncDataBefore(bool) { BeginSyncData(); }
  virtual void UpdateCaret(TAlternateView AV, bool PlaceCaret);
  virtual void UpdateTextBounds(IKVEditorView* AView);

 protected:
  [[noreturn]] void Abstract(const char16_t* Operation) const;
};

// The steps of the command protocol that every command shares: the macro
// step (recorded while a macro is being recorded; a nested step raises the
// nesting until the command ends) and the update bracket around the work.
class TMacroStep {
 public:
  TMacroStep(TKVViewableEditor& Editor, const char16_t* Name, std::unique_ptr<TMacroParams> Params = nullptr,
             bool Nested = false);
  ~TMacroStep();
  TMacroStep(const TMacroStep&) = delete;
  TMacroStep& operator=(const TMacroStep&) = delete;

 private:
  TMacroRecordingState* nested_ = nullptr;
};

class TUpdateBracket {
 public:
  explicit TUpdateBracket(TKVViewableEditor& Editor) : editor_(Editor) { editor_.BeginUpdate(); }
  ~TUpdateBracket() { editor_.EndUpdate(); }
  TUpdateBracket(const TUpdateBracket&) = delete;
  TUpdateBracket& operator=(const TUpdateBracket&) = delete;

 private:
  TKVViewableEditor& editor_;
};

}  // namespace vtq
