/*
 * Gives an editor view a simple layout that tests can calculate by hand: positions travel from
 * byte offsets through unit indexes (two bytes each) to line and column, and from there to pixels
 * relative to the host's client area, and back again for mouse points. TopLine and LeftPixel are
 * the shared scroll state that painting, hit testing and caret placement subtract or add. Nothing
 * is cached, so layout queries read the current text again. MakeTestView builds the view and links
 * both sides, and Host has to be set before a layout method runs.
 */
#pragma once
// The test editor grown into a fixed-pitch line layout for the view tests:
// lines split at LF, every character one cell of the view's width for "M",
// painted through the view's primitives, scrolled by lines and pixels, with
// the caret placed through the view's caret component.
#include <QApplication>
#include <QFontMetrics>
#include <algorithm>
#include <cwctype>

#include "editor/core/editor_view_qt.h"
#include "editor/core/test_editor.h"

namespace vtq::testing_support {

class TViewTestEditor : public TTestEditor {
 public:
  // Not owned. The view owns this editor, which keeps the pointer valid while the editor lives
  // there.
  TKVEditorBaseView* Host = nullptr;
  int32_t TopLine = 0;
  int32_t LeftPixel = 0;
  int32_t ColumnGuide = 0;         // in characters; 0: none
  int32_t PageBreakAfterLine = -1;  // -1: none

  // At least 1, because PositionFromPoint divides by it.
  int32_t CharW() { return std::max(1, Host->MeasureChar(0, u'M')); }
  int32_t LineH() { return QFontMetrics(Host->ViewFont()).height(); }
  std::vector<std::u16string> Lines() {
    // Starts with one empty line, so the result is never empty; a text ending in LF gets an empty
    // last line, as "ab\n" gives "ab" and "".
    std::vector<std::u16string> lines(1);
    for (char16_t c : Text()) {
      if (c == u'\n') lines.emplace_back();
      else lines.back().push_back(c);
    }
    return lines;
  }
  // Line and column of a unit index.
  std::pair<int32_t, int32_t> LineCol(int32_t Unit) {
    int32_t line = 0, col = 0;
    const std::u16string t = Text();
    // An index past the end stops at the end of the text. The LF counts to the line it ends: in
    // "ab\ncd" unit 2 is (0, 2) and unit 3 is (1, 0).
    for (int32_t i = 0; i < Unit && i < static_cast<int32_t>(t.size()); ++i) {
      if (t[i] == u'\n') ++line, col = 0;
      else ++col;
    }
    return {line, col};
  }
  // A partly visible line at the bottom is not counted. The minimum of 1 keeps page moves from
  // standing still in a very low view.
  int32_t VisibleLines() { return std::max(1, Host->ClientArea.Height() / LineH()); }

  // --- Layout ---
  void SetActiveView(TAlternateView AV) override { ActiveView = AV; }
  bool RightToLeft = false;
  bool IsRightToLeft() override { return RightToLeft; }
  uint8_t GetCaretDirection() override { return 1; }
  void RemeasureViews() override {}
  void FontChanged() override {}
  void BeginFontChange() override {}
  void UpdateFallbackFonts() override {}
  void EndFontChange() override {}
  void TextBoundsChanged(TAlternateView) override { UpdateTextBounds(Host); }
  int32_t GetOptimalHeight(TAlternateView) override { return static_cast<int32_t>(Lines().size()) * LineH(); }
  void RepaintView(TAlternateView) override { Host->viewport()->update(); }
  void PaintCaretLine(TAlternateView) override { Host->viewport()->update(); }
  bool IsCaretVisible(TAlternateView) override {
    // Looks at lines only; a caret scrolled out sideways still counts as visible.
    const int32_t line = LineCol(Caret.Offset / 2).first;
    return line >= TopLine && line < TopLine + VisibleLines();
  }
  void MoveCaretIntoView() override {}
  bool ScrollCaretIntoView(TAlternateView) override { return false; }
  void UpdateCaret(TAlternateView, bool Place) override {
    // Logged before the checks, so a test sees the call even when no caret is placed.
    Calls.push_back("UpdateCaret");
    if (!Host) return;
    const auto [line, col] = LineCol(Caret.Offset / 2);
    // One cell, which may lie outside the client area. With cells 8 wide, column 3 and LeftPixel
    // 10, its left edge is 3 * 8 - 10 = 14 pixels from the area's left.
    const TRect r{Host->ClientArea.Left + col * CharW() - LeftPixel, Host->ClientArea.Top + (line - TopLine) * LineH(),
                  Host->ClientArea.Left + (col + 1) * CharW() - LeftPixel,
                  Host->ClientArea.Top + (line - TopLine + 1) * LineH()};
    if (Place) Host->SetCaretRect(r, 1);
  }
  void GetScrollInfo(bool Vertical, TScrollInfo& Info, int32_t& Scale, TAlternateView) override {
    Scale = 1;
    if (Vertical) {
      // Vertical values are in lines, the horizontal ones below in pixels, matching TopLine and
      // LeftPixel.
      Info = {0, static_cast<int32_t>(Lines().size()) - 1, VisibleLines(), TopLine};
    } else {
      int32_t widest = 0;
      for (auto& l : Lines()) widest = std::max(widest, static_cast<int32_t>(l.size()) * CharW());
      Info = {0, widest, Host->ClientArea.Width(), LeftPixel};
    }
  }
  bool Scroll(uint8_t Directions, TAlternateView, bool ByPage, bool ToEnd, int32_t Count) override {
    // The last top line that still fills the view: 10 lines with 4 visible give 6, and a text that
    // fits gives 0.
    const int32_t lastTop = std::max(0, static_cast<int32_t>(Lines().size()) - VisibleLines());
    int32_t widest = 0;
    for (auto& l : Lines()) widest = std::max(widest, static_cast<int32_t>(l.size()) * CharW());
    const int32_t lastLeft = std::max(0, widest - Host->ClientArea.Width());
    const int32_t top = TopLine, left = LeftPixel;
    const int32_t lines = ByPage ? VisibleLines() * Count : Count;
    const int32_t pixels = ByPage ? Host->ClientArea.Width() * Count : Count * CharW();
    // Directions is a bit set: 1 left, 2 right, 4 up, 8 down. ToEnd makes Count irrelevant.
    if (Directions & 4) TopLine = ToEnd ? 0 : TopLine - lines;
    if (Directions & 8) TopLine = ToEnd ? lastTop : TopLine + lines;
    if (Directions & 1) LeftPixel = ToEnd ? 0 : LeftPixel - pixels;
    if (Directions & 2) LeftPixel = ToEnd ? lastLeft : LeftPixel + pixels;
    // The steps above may overshoot, so the limits are applied once here, before the new position
    // is logged and compared with the old one.
    TopLine = std::clamp(TopLine, 0, lastTop);
    LeftPixel = std::clamp(LeftPixel, 0, lastLeft);
    Calls.push_back("Scroll " + std::to_string(TopLine) + " " + std::to_string(LeftPixel));
    return top != TopLine || left != LeftPixel;
  }
  // Limited below only, as is ScrollHorizontal; a larger value stands until the next Scroll clamps
  // it.
  void ScrollToLine(int32_t Line, TAlternateView) override { TopLine = std::max(0, Line); }
  void ScrollHorizontal(int32_t Position, TAlternateView) override { LeftPixel = std::max(0, Position); }

  // --- Caret moves by lines ---
  int32_t OffsetOf(int32_t Line, int32_t Col) {
    // Turns line and column into a byte offset. Line is clamped at both ends and Col to the line's
    // length, but Col must not be negative.
    const auto lines = Lines();
    Line = std::clamp(Line, 0, static_cast<int32_t>(lines.size()) - 1);
    int32_t unit = 0;
    for (int32_t i = 0; i < Line; ++i) unit += static_cast<int32_t>(lines[i].size()) + 1;
    return 2 * (unit + std::min(Col, static_cast<int32_t>(lines[Line].size())));
  }
  void CaretUp(bool WholePage, bool, bool, bool, bool) override {
    // The column is taken from the caret each time and not remembered, so passing a short line
    // loses the wider column. Leaving the first line upwards is caught by the clamp in OffsetOf.
    const auto [line, col] = LineCol(Caret.Offset / 2);
    SetCaretOffset(OffsetOf(line - (WholePage ? VisibleLines() : 1), col));
  }
  void CaretDown(bool WholePage, bool, bool, bool, bool) override {
    const auto [line, col] = LineCol(Caret.Offset / 2);
    SetCaretOffset(OffsetOf(line + (WholePage ? VisibleLines() : 1), col));
  }
  void CaretHome(bool WholeText, bool, bool, bool) override {
    SetCaretOffset(WholeText ? 0 : OffsetOf(LineCol(Caret.Offset / 2).first, 0));
  }
  void CaretEnd(bool WholeText, bool, bool, bool) override {
    // The huge column is cut to the line's length by OffsetOf.
    SetCaretOffset(WholeText ? Data->Size : OffsetOf(LineCol(Caret.Offset / 2).first, 1 << 30));
  }

  // --- Positions under points: cells of the fixed pitch ---
  std::unique_ptr<TCaretPos> PositionFromPoint(int32_t X, int32_t Y, TAlternateView, bool Exact, bool) override {
    const int32_t line = TopLine + (Y - Host->ClientArea.Top) / LineH();
    // Half a cell is added to reach the nearest gap between characters: with cells 8 wide, x = 3
    // gives column 0 and x = 4 gives column 1.
    const int32_t col = (X - Host->ClientArea.Left + LeftPixel + CharW() / 2) / CharW();
    const auto lines = Lines();
    // The line is tested before lines[line] is read, and the order of the conditions keeps that
    // index in range.
    if (Exact && (line < 0 || line >= static_cast<int32_t>(lines.size()) || col < 0 ||
                  col > static_cast<int32_t>(lines[line].size())))
      return nullptr;
    // OffsetOf clamps the line and the right end, so just the negative column is handled here.
    return std::make_unique<TTestCaretPos>(OffsetOf(line, std::max(col, 0)));
  }
  // The line-number margin: left of the text.
  bool IsInTextArea(int32_t X, int32_t, TAlternateView, bool) override { return X < Host->ClientArea.Left; }
  TRect GetCaretRect() override {
    uint8_t direction = 0;
    return CaretRectFromPosition(&Caret, avMain, direction);
  }
  void CaretToPoint(int32_t X, int32_t Y) override {
    // With Exact false the result is never null.
    auto p = PositionFromPoint(X, Y, avMain, false, false);
    SetCaret(p.get());
  }
  TRect CaretRectFromPosition(const TCaretPos* Pos, TAlternateView, uint8_t& Direction) override {
    Direction = 1;
    // The namespace is spelled out because the member OffsetOf(Line, Col) hides the free function
    // of that name.
    const auto [line, col] = LineCol(testing_support::OffsetOf(Pos) / 2);
    const int32_t x = Host->ClientArea.Left + col * CharW() - LeftPixel;
    const int32_t y = Host->ClientArea.Top + (line - TopLine) * LineH();
    return {x, y, x + CharW(), y + LineH()};
  }
  // The caret has to be at its new place before this call, since it becomes the moving end.
  void ExpandSelection(bool, bool Rectangular) override {
    // From the selection's start (a collapsed selection stands at the old caret).
    TTestCaretPos from(Selection.From.Offset), to(Caret.Offset);
    Select(&from, &to, Rectangular);
  }
  // A paragraph is a line; a word a run of letters and digits.
  void SelectFullParas() override {
    // The selection may run backwards, so its ends are ordered first. The result reaches from the
    // first line's start to the last line's end, without that line's LF.
    const int32_t a = std::min(Selection.From.Offset, Selection.To.Offset);
    const int32_t b = std::max(Selection.From.Offset, Selection.To.Offset);
    TTestCaretPos from(OffsetOf(LineCol(a / 2).first, 0)), to(OffsetOf(LineCol(b / 2).first, 1 << 30));
    Select(&from, &to, false);
  }
  void SelectFullUnits(int32_t) override {
    const std::u16string t = Text();
    // Answers false outside the text, which stops both loops below at its ends.
    auto word = [&t](int32_t i) { return i >= 0 && i < static_cast<int32_t>(t.size()) && std::iswalnum(t[i]); };
    // Both ends grow from the caret: in "ab cd" with the caret at unit 4, a becomes 3 and b 5.
    // Between two non-word characters the selection is empty.
    int32_t a = Caret.Offset / 2, b = a;
    while (word(a - 1)) --a;
    while (word(b)) ++b;
    TTestCaretPos from(2 * a), to(2 * b);
    Select(&from, &to, false);
  }
  // Only records the target; the text stays as it is. The two drag methods below do likewise.
  void MoveSelection(const TCaretPos* Target) override { Calls.push_back("MoveSelection " + std::to_string(testing_support::OffsetOf(Target))); }
  void DuplicateSelection(const TCaretPos* Target) override {
    Calls.push_back("DuplicateSelection " + std::to_string(testing_support::OffsetOf(Target)));
  }
  void FinishDragMove(TKVViewableEditor*, const TCaretPos* Pos, bool Move) override {
    Calls.push_back(std::string(Move ? "FinishDragMove move " : "FinishDragMove copy ") +
                    std::to_string(testing_support::OffsetOf(Pos)));
  }
  // Returns the selected text whatever it is, so it is a word only after a call such as
  // SelectFullUnits.
  std::u16string WordAtCaret() override { return Data->GetText(Selection.From.Offset, Selection.To.Offset); }

  // --- Painting: one cell per character ---
  void Paint(const TRect&, TAlternateView) override {
    const auto lines = Lines();
    const int32_t cw = CharW(), lh = LineH();
    const int32_t caretLine = LineCol(Caret.Offset / 2).first;
    const int32_t selFrom = std::min(Selection.From.Offset, Selection.To.Offset) / 2;
    const int32_t selTo = std::max(Selection.From.Offset, Selection.To.Offset) / 2;
    const TRect& area = Host->ClientArea;
    // Runs through the whole text in step with the loops, LFs included, so it can be compared with
    // the selection's units.
    int32_t unit = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(lines.size()); ++i) {
      const int32_t y = area.Top + (i - TopLine) * lh;
      const bool active = i == caretLine;
      TColor text, back;
      Host->GetTextColors(false, false, active, text, back);
      // The line's background goes first, since the cells cover just the characters.
      Host->FillRect({area.Left, y, area.Right, y + lh}, back);
      for (int32_t c = 0; c < static_cast<int32_t>(lines[i].size()); ++c, ++unit) {
        // The unit at selTo is not selected, so an empty selection marks nothing.
        const bool selected = unit >= selFrom && unit < selTo;
        Host->GetTextColors(selected, false, active, text, back);
        Host->DrawText({area.Left + c * cw - LeftPixel, y}, {cw, lh}, std::u16string(1, lines[i][c]), text, back, 0);
      }
      // The last line has no LF, so it gets neither the mark nor the extra unit.
      if (i + 1 < static_cast<int32_t>(lines.size())) {
        Host->DrawControlChar({area.Left + static_cast<int32_t>(lines[i].size()) * cw - LeftPixel + 1, y + 1},
                              {2 * cw - 2, lh - 2}, lbLF, Host->TextMarkColors[0], Host->TextMarkColors[1]);
        ++unit;
      }
      if (i == PageBreakAfterLine) Host->DrawPageBreak(y + lh);
    }
    // Clears what the last line leaves below it.
    const int32_t bottom = area.Top + (static_cast<int32_t>(lines.size()) - TopLine) * lh;
    Host->FillRect({area.Left, bottom, area.Right, area.Bottom}, clDefault);
    // Drawn last, or the fills above would cover it.
    if (ColumnGuide > 0) Host->DrawColumnGuide(area.Left + ColumnGuide * cw - LeftPixel);
  }
};

// A shown view of the given class in DejaVu Sans Mono at 13 pixels, with a
// test editor over Data.
template <class TView>
std::unique_ptr<TView> MakeTestView(TKVEditorData& Data, int Width, int Height, TViewTestEditor*& Editor) {
  auto view = std::make_unique<TView>();
  QFont f(QStringLiteral("DejaVu Sans Mono"));
  f.setPixelSize(13);
  view->SetViewFont(f);
  view->resize(Width, Height);
  view->show();
  // Lets the pending show and resize events arrive before an editor is attached.
  QApplication::processEvents();
  auto e = std::make_unique<TViewTestEditor>();
  // Taken before the move below, which leaves e empty. The caller's pointer is valid as long as
  // the view keeps the editor.
  Editor = e.get();
  // Set before SetEditor, because the layout methods use Host without a check.
  Editor->Host = view.get();
  view->SetEditor(std::move(e));
  Editor->SetData(&Data);
  return view;
}

}  // namespace vtq::testing_support
