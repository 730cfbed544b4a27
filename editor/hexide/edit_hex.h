#pragma once
// The hex editor object: the hex mode of the file editor control. It shows one
// text buffer as a plain sequence of bytes, in rows of an offset, a hex column
// of digit pairs and a text column of one character cell per byte, in up to
// two views. The caret stands in the hex column (on the first or the second
// digit of a byte) or in the text column; both columns show the same selection.
//
// Row arithmetic: with n = BytesPerRow[AV] the row of an offset p is p / n and
// its column p % n; the data size lies on row size / n, the last row of a view
// (a row with no bytes when the size is a multiple of n). Cells of a row,
// counted from the left of the text rectangle less the horizontal scroll:
// 0..7 the row's first offset, 8 and 9 blank, byte i's digits at
// 10 + 3i + i/8 and the cell after it, byte i's character at 10 + HexChars + i.
// Nothing is indexed per row or per byte: every mapping is arithmetic.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/core/editor_undo.h"

namespace vtq {

class TKVEditorBaseView;

// A drag finished from an editor object of another class.
VTQ_DECLARE_EXCEPTION(EInvalidCast, Exception);

class THexCaretPos : public TLinearCaretPos {
 public:
  // SecondDigit is kept only in the hex column.
  THexCaretPos(int32_t AOffset = 0, bool AInHex = false, bool ASecondDigit = false)
      : TLinearCaretPos(AOffset), InHex(AInHex), SecondDigit(AInHex && ASecondDigit) {}
  std::u16string ClassName() const override { return u"THexCaretPos"; }
  bool InHex;
  bool SecondDigit;

  std::unique_ptr<TCaretPos> Clone() const override;
  std::unique_ptr<TCaretPos> CloneOffset() const override { return Clone(); }
  bool Equals(const TCaretPos& Other) const override;
};

// From is where the selection started, To the end that moves with the caret;
// the range covers min(From, To) up to max(From, To), empty when equal.
class THexSelectionRange : public TSelectionRange {
 public:
  THexSelectionRange(int32_t AFrom = 0, int32_t ATo = 0) : From(AFrom), To(ATo) {}
  std::u16string ClassName() const override { return u"THexSelectionRange"; }
  int32_t From;
  int32_t To;
  // The two end objects GetFrom and GetTo hand out (text column).
  std::unique_ptr<THexCaretPos> FromPos = std::make_unique<THexCaretPos>();
  std::unique_ptr<THexCaretPos> ToPos = std::make_unique<THexCaretPos>();

  int32_t Lower() const { return std::min(From, To); }
  int32_t Upper() const { return std::max(From, To); }
  bool IsEmpty() const { return From == To; }

  TCaretPos* GetFrom() const override;
  TCaretPos* GetTo() const override;
  std::unique_ptr<TSelectionRange> Clone() const override;
  std::unique_ptr<TSelectionRange> CloneOffsets() const override { return Clone(); }
  bool Contains(const TCaretPos& Pos) const override;
  bool ContainsOffset(int32_t Pos) const override;
  bool ContainsOffsetInside(int32_t Pos) const override;
  bool IsWide() const override { return false; }
  bool Equals(const TSelectionRange& Other) const override;
  bool IsForward() const override { return To >= From; }
  bool ContainsRange(const TSelectionRange& Other) const override;
};

class TKVEditorHex : public TKVLinearUndoEditor {
 public:
  explicit TKVEditorHex(IKVEditorView* AView);
  ~TKVEditorHex() override;
  std::u16string ClassName() const override { return u"TKVEditorHex"; }

  // --- Fields ---
  std::array<int32_t, 2> MaxHorScrollChars{};
  std::array<int32_t, 2> HorScrollChars{};
  int32_t FixedBytesPerRow = 0;
  std::array<TRect, 2> CaretRect{};
  std::array<std::unique_ptr<THexCaretPos>, 2> Carets;
  std::array<std::unique_ptr<THexSelectionRange>, 2> Selections;
  std::unique_ptr<THexSelectionRange> SearchRange;
  std::array<int32_t, 2> TopLine{};
  int32_t SyncDistance = 0;
  int32_t ExtraFontHeight = 0;
  int32_t ExtraLineSpacing = 0;
  int32_t ExtraFontWidth = 0;
  int32_t CharWidth = 0;
  int32_t LineHeight = 0;
  std::array<int32_t, 2> RowsPerPage{1, 1};
  int32_t OffsetDigits = 8;
  std::array<int32_t, 2> BytesPerRow{8, 8};
  std::array<int32_t, 2> CharsPerRow{43, 43};
  std::array<int32_t, 2> HexChars{25, 25};
  std::array<int32_t, 2> TextChars{8, 8};
  bool KeepDeletedData = false;
  // The bytes removed by the last delete or replace made while
  // KeepDeletedData was set; KeptDataOwned holds them.
  TKVEditorData* KeptData = nullptr;
  std::unique_ptr<TKVEditorData> KeptDataOwned;
  std::array<int32_t, 2> DirtyFrom{INT32_MAX, INT32_MAX};
  std::array<int32_t, 2> DirtyTo{-1, -1};
  bool InFontChange = false;
  bool FontRemeasurePending = false;
  uint8_t ViewSync = 0;
  // Where the first pass of the current search began, and whether the
  // current pass is the second one.
  int32_t SearchStart = 0;
  bool SearchWrapped = false;

  // --- Virtual operations of the hex editor, in slot order ---
  // Draws the hex and text cells of one row; empty ranges come as -1, -1.
  virtual void PaintRowRuns(const std::u16string& RowText, TPoint Origin, int32_t RowOffset, int32_t Sel1,
                            int32_t Sel2, int32_t Search1, int32_t Search2, bool CaretOnRow, TAlternateView AV);
  virtual void PaintRowExtras(int32_t, TPoint, TAlternateView) {}
  virtual void LayoutAlternateView();
  virtual void PaintRows(int32_t First, int32_t Last, TAlternateView AV);

  // --- Layout and geometry ---
  int32_t DataSize() const { return Data ? Data->Size : 0; }
  int32_t RowPitch() const { return LineHeight + ExtraLineSpacing; }
  // The view's text rectangle.
  TRect TextRect(TAlternateView AV) const;
  int32_t LastRow(TAlternateView AV) const { return DataSize() / BytesPerRow[AV]; }
  // The highest top row: the row of the data size can stand at the bottom.
  int32_t HighestTopRow(TAlternateView AV) const { return LastRow(AV) - RowsPerPage[AV] + 1; }
  bool ViewHasWindow(TAlternateView AV) const { return Views[AV] && Views[AV]->HasWindow(); }
  void SetBytesPerRow(int32_t Count);
  void SetSpacing(int32_t AExtraFontHeight, int32_t AExtraLineSpacing, int32_t AExtraFontWidth);
  void RelayoutViews();

  // --- Carets and selections ---
  // The one operation through which every caret moves.
  void MoveCaret(int32_t Offset, bool InHex, bool SecondDigit, TAlternateView AV);
  void SetCaretSide(bool InHex);
  void SetCaretSecondDigit(bool Second);
  THexCaretPos& ActiveCaret() { return *Carets[ActiveView]; }
  THexSelectionRange& ActiveSelection() { return *Selections[ActiveView]; }
  void GetRowRange(int32_t Row, int32_t& From, int32_t& To) { GetRowRangeInView(Row, From, To, ActiveView); }
  void GetRowRangeInView(int32_t Row, int32_t& From, int32_t& To, TAlternateView AV);
  void GetRowRangeAt(int32_t Offset, int32_t& From, int32_t& To) { GetRowRangeAtInView(Offset, From, To, ActiveView); }
  void GetRowRangeAtInView(int32_t Offset, int32_t& From, int32_t& To, TAlternateView AV);

  // --- Hex text ---
  // Digit pairs separated by blanks and control characters; False (and
  // nothing inserted) for any other character, an odd number of digits, or a
  // blank between the two digits of a pair. Position moves past the bytes.
  bool InsertHexData(TKVEditorData& Text, int32_t& Position, bool TypeOver);
  bool InsertHexString(const std::u16string& S, int32_t& Position, bool TypeOver);

  // --- Painting ---
  void PaintOffsetRange(int32_t A, int32_t B, TAlternateView AV);
  void PaintSelectionChange(int32_t OldLower, int32_t OldUpper, int32_t NewLower, int32_t NewUpper,
                            TAlternateView AV);
  // The row's cell text: the hex column then the text column.
  std::u16string RowText(int32_t RowOffset, const TBytes& Bytes, TAlternateView AV) const;

  // --- Scrolling ---
  int32_t GetTopLine(TAlternateView AV) const { return TopLine[AV]; }
  void SetTopLine(TAlternateView AV, int32_t Row);
  void SetTopLineOnly(TAlternateView AV, int32_t Row);
  void SetHorScrollChars(TAlternateView AV, int32_t Cells);

  // --- Replaced bytes ---
  void SaveReplacedData(TKVEditorData* Collect, int32_t Offset);

  // --- Search and replace support ---
  void SearchAll(bool Backward, bool SkipSelection, PosKVEdit& Start, PosKVEdit& Stop, PosKVEdit& RangeStart,
                 PosKVEdit& RangeEnd, bool& Wrap, bool& InRange, bool WholeLines);
  void SearchFirst(PosKVEdit& Start, PosKVEdit& Stop, PosKVEdit& RangeStart, PosKVEdit& RangeEnd, bool SecondPass,
                   bool& InRange, bool WholeLines);
  void SearchLast(PosKVEdit& Start, PosKVEdit& Stop, PosKVEdit& RangeStart, PosKVEdit& RangeEnd, bool SecondPass,
                  bool& InRange, bool WholeLines);
  bool SearchNextBlock() { return false; }
  bool SearchPreviousBlock() { return false; }
  bool SearchNeedsBlocks() { return true; }
  void ReplaceMatch(int32_t& MatchStart, int32_t& MatchEnd, TKVEditorData* Replacement) override {
    ReplaceMatch(MatchStart, MatchEnd, Replacement, false, nullptr, -1);
  }
  // Replacement is taken over unless KeepReplacement is set.
  void ReplaceMatch(int32_t& MatchStart, int32_t& MatchEnd, TKVEditorData* Replacement, bool KeepReplacement,
                    TKVEditorData* Collect, int32_t CollectOffset);
  void ReplaceMatchData(TKVEditorData* Replacement, bool KeepReplacement, TKVEditorData* Collect,
                        int32_t CollectOffset);
  std::u16string WordAtCaret() override { return WordAtCaret(true); }
  std::u16string WordAtCaret(bool UseSelection);

  // --- Editor core operations ---
  void SetActiveView(TAlternateView AV) override;
  void SetViewSync(uint8_t Mode) override;
  TRect GetCaretRect() override { return CaretRect[ActiveView]; }
  uint8_t GetCaretDirection() override { return 0; }
  bool IsRightToLeft() override { return false; }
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
  bool AttachAlternateView(IKVEditorView* AView, bool Option1, bool Option2) override;
  void RemeasureViews() override {}
  std::unique_ptr<TKVViewableEditor> CloneForView(IKVEditorView* AView) override;
  std::unique_ptr<TKVViewableEditor> CloneSettingsForView(IKVEditorView* AView) override;
  void CollectLines(std::vector<int32_t>& List, const TSelectionRange* Range, bool OnlyVisible) override;
  void FlushUpdates(bool ScrollToCaret) override;
  void FontChanged() override;
  void BeginFontChange() override { InFontChange = true; }
  void UpdateFallbackFonts() override;
  void EndFontChange() override;
  bool IsInTextArea(int32_t X, int32_t Y, TAlternateView AV, bool WholeMargin) override;
  int32_t GetOptimalHeight(TAlternateView AV) override;
  void GetScrollInfo(bool Vertical, TScrollInfo& Info, int32_t& Scale, TAlternateView AV) override;
  void TextBoundsChanged(TAlternateView AV) override;
  void UpdateTextBounds(IKVEditorView* AView) override;
  void UpdateCaret(TAlternateView AV, bool PlaceCaret) override;

  void Backspace() override;
  void BeheadLine() override { DeleteSelection(); }
  void BeheadWord() override { DeleteSelection(); }
  bool CanDropFrom(TKVViewableEditor* Source) override;
  void CaretDown(bool WholePage, bool WholeUnit, bool ExpandSel, bool ScrollAlong, bool Rectangular) override;
  void CaretEnd(bool WholeText, bool WholePage, bool ExpandSel, bool Rectangular) override;
  void CaretHome(bool WholeText, bool WholePage, bool ExpandSel, bool Rectangular) override;
  void CaretLeft(bool WholeUnit, bool ExpandSel, bool Rectangular) override;
  void CaretRight(bool WholeUnit, bool ExpandSel, bool Rectangular) override;
  void CaretUp(bool WholePage, bool WholeUnit, bool ExpandSel, bool ScrollAlong, bool Rectangular) override;
  void CaretToPoint(int32_t X, int32_t Y) override;
  void ClearSearchRange() override;
  void ClearSelection() override;
  void ConvertUppercase() override;
  void ConvertLowercase() override;
  void ConvertTitleCase() override;
  void ConvertInvertCase() override;
  void CopyToClipboard(bool Append) override;
  void CutToClipboard(bool Append) override;
  void DeleteChar() override;
  void DeleteLine() override;
  void DeleteSelection() override;
  void DropText(const TCaretPos* Pos, const std::u16string& Text, bool Select, bool Rectangular,
                bool Indent) override;
  void DropTextBeforeAfter(const TCaretPos* Pos, const std::u16string& Before, const std::u16string& After,
                           bool Select, bool Indent) override;
  void DuplicateLine() override;
  void DuplicateSelection(const TCaretPos* Target) override;
  void ExpandSelection(bool FixedStart, bool Rectangular) override;
  std::unique_ptr<TCaretPos> PositionFromPoint(int32_t X, int32_t Y, TAlternateView AV, bool Exact,
                                               bool BeyondEOL) override;
  TRect CaretRectFromPosition(const TCaretPos* Pos, TAlternateView AV, uint8_t& Direction) override;
  TRect GetSelectionRect(TAlternateView AV) override;
  bool HasSearchRange() override { return !SearchRange->IsEmpty(); }
  bool HasSelection() override { return !Selections[ActiveView]->IsEmpty(); }
  bool HasSelectionAlternate() override;
  void InsertPageBreak() override;
  void InsertString(const std::u16string& S) override;
  void InsertTypedChar(char C) override;
  void InsertTypedCharWide(char16_t C) override;
  void InstantSearch(bool Backward) override;
  void MoveSelection(const TCaretPos* Target) override;
  void NewLine() override;
  void PasteFromClipboard(bool Swap) override;
  void Select(const TCaretPos* From, const TCaretPos* To, bool Rectangular) override;
  void SelectAll() override;
  void SelectFullParas() override;
  void SelectFullUnits(int32_t Units) override;
  void SelectionToSearchRange() override;
  void SwapSelections() override;
  void Tab(bool Backward) override;
  void FinishDragMove(TKVViewableEditor* Source, const TCaretPos* Pos, bool Move) override;
  void TruncateLine() override { DeleteSelection(); }
  void TruncateWord() override { DeleteSelection(); }
  bool IsCaretVisible(TAlternateView AV) override;
  void MoveCaretIntoView() override;
  void PaintCaretLine(TAlternateView AV) override;
  void RepaintView(TAlternateView AV) override;
  void Paint(const TRect& Rect, TAlternateView AV) override;
  void PaintRange(int32_t FirstLine, int32_t LastLine, bool OnlyVisible) override;
  bool Scroll(uint8_t Directions, TAlternateView AV, bool ByPage, bool ToEnd, int32_t Count) override;
  void ScrollHorizontal(int32_t Position, TAlternateView AV) override { SetHorScrollChars(AV, Position); }
  void ScrollToLine(int32_t Line, TAlternateView AV) override { SetTopLine(AV, Line); }
  bool ScrollCaretIntoView(TAlternateView AV) override;
  void ScrollCaretToCenter(bool OnlyWhenHidden) override;
  void ScrollSelectionIntoView(bool OnlyWhenHidden) override;

  // --- Linear editor operations ---
  void DataLoaded() override;
  void DataCleared() override {}
  bool DeleteKeepsData() override { return KeepDeletedData || PendingEdit != nullptr; }
  bool InsertKeepsData() override { return PendingEdit != nullptr; }
  void DataDeleted(int32_t Offset, std::unique_ptr<TKVEditorData> Removed, int32_t Length) override;
  void DataInserted(int32_t Offset, std::unique_ptr<TKVEditorData> Inserted, int32_t Length) override;
  void DataReplaced(int32_t Offset, std::unique_ptr<TKVEditorData> Removed, std::unique_ptr<TKVEditorData> Inserted,
                    int32_t RemovedLength, int32_t InsertedLength) override;
  void DataAppended(TKVEditorData* Inserted, int32_t Length) override;
  int32_t GetCaretOffset() override { return Carets[ActiveView]->Offset; }
  void SetCaretOffset(int32_t Offset) override { SetCaretOffsetInView(ActiveView, Offset); }
  int32_t GetCaretOffsetInView(TAlternateView AV) override { return Carets[AV] ? Carets[AV]->Offset : 0; }
  void SetCaretOffsetInView(TAlternateView AV, int32_t Offset) override;
  int32_t GetSelectionFrom() override { return Selections[ActiveView]->From; }
  int32_t GetSelectionTo() override { return Selections[ActiveView]->To; }
  void DropData(const TCaretPos* Pos, std::unique_ptr<TKVEditorData> AData, bool Select, bool Rectangular,
                bool Copy) override;
  void BeginReplaceAll(bool Cut) override;
  void EndReplaceAll() override;
  void ScrollRangeIntoView(int32_t From, int32_t To, bool OnlyWhenHidden) override;
  std::unique_ptr<TKVEditorData> SelectedData() override;
  void SelectOffsets(int32_t From, int32_t To, bool Rectangular) override {
    SelectOffsetsInView(From, To, Rectangular, ActiveView);
  }
  void SelectOffsetsInView(int32_t From, int32_t To, bool Rectangular, TAlternateView AV) override;

  // Insert a text object at the caret, as a named insertion or a file.
  void InsertData(std::unique_ptr<TKVEditorData> AData, const std::u16string& SourceName);
  void InsertFile(std::unique_ptr<TKVEditorData> AData, const std::u16string& FileName);

 protected:
  TKVEditorBaseView* QtViewOf(TAlternateView AV) const;
  // Options, row width and the spacing scaled to AView's resolution, then measured.
  void CopySettingsTo(TKVEditorHex& Clone, IKVEditorView* AView) const;
  void ConvertCase(int Kind);
  // The data's text between two offsets has only word characters.
  bool IsWordByte(char16_t C) const;
  void WordAround(int32_t Offset, int32_t& From, int32_t& To);
  void MakeSelectionSearchRange();
  void AfterMoveSelect(bool ExpandSel, int32_t Anchor, bool Rectangular, bool ClearWhenPlain);
  int32_t MoveAnchor(bool ExpandSel);
  void TakeOverRemoved(std::unique_ptr<TKVEditorData>& Removed);
  void RepaintAfterChange(int32_t Offset, bool CorrectTop);
  // The selection anchors, edit-position histories and the mouse anchor, moved by an edit.
  void MoveKeptOffsets(const std::function<int32_t(int32_t)>& Move);
  bool InsertHexDigits(const std::u16string& S, bool Strict, int32_t& Position, bool TypeOver);
  // A data cursor at Offset.
  void PlaceCursor(PosKVEdit& Cursor, int32_t Offset);
  THexSelectionRange* ChooseBlock();
  bool replaceAllOpened_ = false;
};

}  // namespace vtq
