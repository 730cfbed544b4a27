#pragma once
// The Debug panel's trace view. TRegexDebugView compiles the current regex
// with the debug compiler, runs the debugger over the test subject and shows
// the record through its editor object, TRegexDebugEditor: a read-only,
// scrollable trace drawn straight from the records (one header line per
// attempt, one line per step with the text matched so far token by token, a
// result line per attempt, closing messages). Moving the caret through the
// trace selects the token under it in the regex box and its text in the test
// subject, through the Test panel's host (panels/test_host.h).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/test_scopes.h"
#include "editor/core/linear_editor.h"
#include "editor/hexide/folding_view_qt.h"
#include "panels/pattern_debugger.h"

namespace vtq {

class TDebugRegexCompiler;
class TKVEditorData;
class TRegexOptions;
class TRegexTreeToken;
class TSyntaxColors;
class TRegexDebugView;

class TRegexDebugCaretPos : public TCaretPos {
 public:
  std::u16string ClassName() const override { return u"TRegexDebugCaretPos"; }
  std::unique_ptr<TCaretPos> Clone() const override { return std::make_unique<TRegexDebugCaretPos>(*this); }
  std::unique_ptr<TCaretPos> CloneOffset() const override { return Clone(); }
  bool Equals(const TCaretPos& Other) const override;
  int32_t AttemptIndex = 0;
  int32_t LineKind = dlkHeader;  // a step index, or a line kind of the debugger
  int32_t TokenIndex = -1;       // the stack entry under the caret
  int32_t TokenOffset = 0;       // the caret's column less that entry's start
  int32_t Line = 0;
  int32_t Column = 0;
  bool Before(const TRegexDebugCaretPos& O) const { return Line < O.Line || (Line == O.Line && Column < O.Column); }
};

class TRegexDebugSelectionRange : public TSelectionRange {
 public:
  std::u16string ClassName() const override { return u"TRegexDebugSelectionRange"; }
  TRegexDebugCaretPos From, To;
  TCaretPos* GetFrom() const override { return const_cast<TRegexDebugCaretPos*>(&From); }
  TCaretPos* GetTo() const override { return const_cast<TRegexDebugCaretPos*>(&To); }
  std::unique_ptr<TSelectionRange> Clone() const override {
    return std::make_unique<TRegexDebugSelectionRange>(*this);
  }
  std::unique_ptr<TSelectionRange> CloneOffsets() const override { return Clone(); }
  bool Contains(const TCaretPos& Pos) const override;
  bool ContainsOffset(int32_t) const override { return false; }
  bool ContainsOffsetInside(int32_t) const override { return false; }
  bool IsWide() const override { return Rectangular && !Empty(); }
  bool Equals(const TSelectionRange& Other) const override;
  bool IsForward() const override { return !To.Before(From); }
  bool ContainsRange(const TSelectionRange& Other) const override;
  bool Empty() const { return From.Equals(To); }
};

class TRegexDebugEditor : public TKVEditorReadOnly {
 public:
  explicit TRegexDebugEditor(TRegexDebugView* AView);
  std::u16string ClassName() const override { return u"TRegexDebugEditor"; }

  TPatternDebugger* Debugger = nullptr;  // the run shown (nullptr: none)
  TKVEditorData* SubjectData = nullptr;
  TRegexDebugCaretPos Caret;
  TRegexDebugSelectionRange Selection;
  int32_t ActiveRegexStart = 0, ActiveRegexEnd = 0;
  int32_t TopLine = 0, TopAttempt = 0, LeftColumn = 0;
  int32_t CharWidth = 8, LineHeight = 16;
  int32_t PageLines = 1, PageColumns = 1;
  int32_t AttemptDigits = 0, StepDigits = 0;
  int32_t TextLeft = 14;
  bool AtTokenEnd = false;
  // Entries 0 to 11 of the Test and Debug panels' scheme (foreground, background).
  std::vector<std::pair<TColor, TColor>> SchemeColors;
  std::u16string GutterHeader, Ruler;

  void SetDebugger(TPatternDebugger* ADebugger, TKVEditorData* ASubject);
  void SetTopLine(int32_t Line, bool Up);
  void SetLeftColumn(int32_t Column);
  void ToggleFold(int32_t AttemptIndex);
  void MeasureFont();
  void UpdateGutter();
  void UpdatePageSize();
  void SetColorScheme(const TSyntaxColors& Scheme);
  // The visible row (0 the header row) of a trace line, -1 when not shown.
  int32_t RowOfLine(int32_t Line) const;

  // ---- editor-object slots ----
  void SetActiveView(TAlternateView) override {}
  void SetViewSync(uint8_t) override {}
  TRect GetCaretRect() override;
  uint8_t GetCaretDirection() override { return 0; }
  bool IsRightToLeft() override { return false; }
  TCaretPos* GetCaret() override { return &Caret; }
  void SetCaret(const TCaretPos* Pos) override;
  TCaretPos* GetCaretAlternate() override { return &Caret; }
  void SetCaretAlternate(const TCaretPos* Pos) override { SetCaret(Pos); }
  TSelectionRange* GetSearchRange() override { return nullptr; }
  void SetSearchRange(const TSelectionRange*) override {}
  TSelectionRange* GetSelection() override { return &Selection; }
  void SetSelection(const TSelectionRange*) override {}
  TSelectionRange* GetSelectionAlternate() override { return &Selection; }
  void SetSelectionAlternate(const TSelectionRange*) override {}
  bool AttachAlternateView(IKVEditorView*, bool, bool) override { return false; }
  void RemeasureViews() override {}
  void CaretMoved() override;
  std::unique_ptr<TKVViewableEditor> CloneForView(IKVEditorView*) override { return nullptr; }
  std::unique_ptr<TKVViewableEditor> CloneSettingsForView(IKVEditorView*) override { return nullptr; }
  void CollectLines(std::vector<int32_t>&, const TSelectionRange*, bool) override {}
  void FlushUpdates(bool ScrollToCaret) override;
  void FontChanged() override;
  void BeginFontChange() override {}
  void UpdateFallbackFonts() override { FontChanged(); }
  void EndFontChange() override { FontChanged(); }
  TCursor GetCursorAt(int32_t X, int32_t Y, TAlternateView) override;
  bool IsInTextArea(int32_t X, int32_t Y, TAlternateView, bool) override;
  int32_t GetOptimalHeight(TAlternateView) override;
  void GetScrollInfo(bool Vertical, TScrollInfo& Info, int32_t& Scale, TAlternateView) override;
  void TextBoundsChanged(TAlternateView) override { UpdatePageSize(); }
  void CaretDown(bool WholePage, bool WholeUnit, bool, bool, bool) override;
  void CaretEnd(bool WholeText, bool WholePage, bool, bool) override;
  void CaretHome(bool WholeText, bool WholePage, bool, bool) override;
  void CaretLeft(bool WholeUnit, bool, bool) override;
  void CaretRight(bool WholeUnit, bool, bool) override;
  void CaretUp(bool WholePage, bool WholeUnit, bool, bool, bool) override;
  void CaretToPoint(int32_t X, int32_t Y) override;
  void ClearSearchRange() override {}
  void ClearSelection() override { Selection.From = Selection.To = Caret; }
  void CopyToClipboard(bool) override {}
  void ExpandSelection(bool, bool) override {}
  std::unique_ptr<TCaretPos> PositionFromPoint(int32_t X, int32_t Y, TAlternateView, bool, bool) override;
  TRect CaretRectFromPosition(const TCaretPos* Pos, TAlternateView, uint8_t& Direction) override;
  TRect GetSelectionRect(TAlternateView) override { return {}; }
  bool HasSearchRange() override { return false; }
  bool HasSelection() override { return !Selection.Empty(); }
  void InsertPageBreak() override {}
  void InsertTypedChar(char C) override { InsertTypedCharWide(char16_t(uint8_t(C))); }
  void InsertTypedCharWide(char16_t C) override;
  void InstantSearch(bool) override {}
  bool MouseDown(int32_t Button, uint32_t Shift, int32_t X, int32_t Y) override;
  void Select(const TCaretPos*, const TCaretPos*, bool) override {}
  void SelectAll() override {}
  void SelectFullParas() override {}
  void SelectFullUnits(int32_t) override {}
  void SelectionToSearchRange() override {}
  std::u16string WordAtCaret() override { return {}; }
  bool IsCaretVisible(TAlternateView) override;
  void MoveCaretIntoView() override;
  void PaintCaretLine(TAlternateView) override { RepaintView(avMain); }
  void RepaintView(TAlternateView) override;
  void Paint(const TRect& Rect, TAlternateView AV) override;
  void PaintRange(int32_t, int32_t, bool) override {}
  bool Scroll(uint8_t Directions, TAlternateView, bool ByPage, bool ToEnd, int32_t Count) override;
  void ScrollHorizontal(int32_t Position, TAlternateView) override { SetLeftColumn(Position); }
  void ScrollToLine(int32_t Line, TAlternateView) override;
  bool ScrollCaretIntoView(TAlternateView) override;
  void ScrollCaretToCenter(bool) override { ScrollCaretIntoView(avMain); }
  void ScrollSelectionIntoView(bool) override { ScrollCaretIntoView(avMain); }
  void UpdateCaret(TAlternateView, bool) override;
  void UpdateTextBounds(IKVEditorView*) override { UpdatePageSize(); }

 private:
  TRegexDebugView* view_;
  std::vector<const TDebuggerMatch*> entries_;  // of the step being read
  int32_t GutterChars() const;
  int32_t MaxColumns() const;
  // Places the caret on a line (moved there through MoveLines) and column.
  void PlaceCaret(int32_t Line, int32_t AttemptIndex, int32_t Kind, int32_t Column);
  void CaretVertical(int32_t Count);
  int32_t StepTextEnd(const TDebuggerStep& Step);
  const TDebuggerStep* StepOf(const TRegexDebugCaretPos& P) const;
  int32_t LastLine() const;
  void ScrollBarsChanged();
  void PaintRow(int32_t Row, int32_t Line, int32_t AttemptIndex, int32_t Kind);
  void PaintHeaderRow();
  void DrawCells(int32_t Y, int32_t Column, const std::u16string& S, TColor Fg, TColor Bg);
  std::pair<TColor, TColor> Entry(int32_t Index) const;
};

class TRegexDebugView : public TKVEditorFoldingView {
 public:
  explicit TRegexDebugView(QWidget* Parent = nullptr);
  ~TRegexDebugView() override;

  TKVEditorData* SubjectData = nullptr;  // not owned
  std::unique_ptr<TPatternDebugger> Debugger;
  std::unique_ptr<TDebugRegexCompiler> Compiler;
  TRegexDebugEditor* DebugEditor() const { return editor_; }

  // The marked stretch of the regex: the token at the regex box's caret
  // (byte offsets; [0, 0) none). Tokens of this stretch are drawn in the
  // active-token colour.
  int32_t ActiveRegexStart = 0;
  int32_t ActiveRegexEnd = 0;

  // The regex or the test subject changed: the shown run is forgotten.
  void Clear();
  // Compiles Regex in Flavor and runs it over Subject; false (and the error
  // shown through the host) when the regex does not compile.
  bool Debug(const std::u16string& Regex, uint8_t Flavor, const TRegexOptions& Options, TKVEditorData* Subject,
             TTestScope Scope, int32_t StartOffset, int32_t SearchStartOffset, int32_t PrevMatchEnd,
             bool RejectEmpty, bool UntilEnd);
  // The regex box's caret is at Token: a class item stands for its class, a
  // quantifier for the token it repeats. A changed stretch is taken.
  void SelectRegexToken(const TRegexTreeToken* Token);
  // Colours of the Test and Debug panels' scheme (entries 0 to 11).
  void SetColorScheme(const TSyntaxColors& Scheme);

 private:
  TRegexDebugEditor* editor_ = nullptr;  // owned through SetEditor
  std::unique_ptr<TKVCaret> own_caret_;
};

}  // namespace vtq
