#pragma once
// A hex editor object on an offscreen view whose font measures 8 pixels per
// character, over a byte buffer, with an undo object. The view records every
// text run and fill it draws, so tests can read the painted cells back.
#include <gtest/gtest.h>

#include <QFrame>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "buffer/block_store.h"
#include "editor/core/editor_clipboard.h"
#include "editor/core/editor_view_qt.h"
#include "editor/hexide/edit_hex.h"
#include "platform/utf.h"
#include "support/qt_application.h"

namespace vtq::test {

struct TDrawCall {
  TPoint Origin;
  TPoint Size;
  std::u16string Text;  // empty for a fill
  TColor TextColor = 0;
  TColor BackColor = 0;
  bool Fill = false;
};

// Every character is 8 pixels wide (an entry of the process-wide width list
// that only these tests use).
class THexTestView : public TKVEditorView {
 public:
  static constexpr int32_t kCell = 8;
  THexTestView() {
    setFrameShape(QFrame::NoFrame);
    SetScrollBars(ssNone);
    QFont f(QStringLiteral("Vantorique Hex Cells Test"));
    f.setPixelSize(13);
    SetViewFont(f);
    for (int style = 0; style < 4; ++style) {
      TFontMetricsArray& t = *FontMetrics->Widths[static_cast<size_t>(style)];
      if (t.Get(u'0') == kCell) continue;
      for (uint32_t c = 1; c < 0x10000; ++c) t.Set(static_cast<char16_t>(c), kCell);
    }
  }
  std::vector<TDrawCall> Calls;
  void DrawTextWidths(TPoint Origin, TPoint Size, const std::u16string& S, TColor TextColor, TColor BackColor,
                      TTextStyle Style, int32_t CharWidth) override {
    Calls.push_back({Origin, Size, S, TextColor, BackColor, false});
    TKVEditorView::DrawTextWidths(Origin, Size, S, TextColor, BackColor, Style, CharWidth);
  }
  void FillRect(const TRect& Rect, TColor Color) override {
    Calls.push_back({{Rect.Left, Rect.Top}, {Rect.Width(), Rect.Height()}, u"", 0, Color, true});
    TKVEditorView::FillRect(Rect, Color);
  }
};

// The clipboard of the tests: what was written last, and what a paste reads.
class TFakeClipboard : public IKVEditorClipboard {
 public:
  std::unique_ptr<TKVEditorData> Data;  // editor data
  std::u16string Text;
  bool HoldsText = false;
  TEditorClipKind Kind = eckStream;
  bool Appended = false;
  void WriteEditorData(std::unique_ptr<TKVEditorData> AData, bool Append, TEditorClipKind AKind, uint8_t, int32_t,
                       const TTextFoldingParas&) override {
    Data = std::move(AData);
    Appended = Append;
    Kind = AKind;
    HoldsText = false;
  }
  bool HasText() override { return HoldsText; }
  std::u16string ReadTextLineBreaks(TKVEditorLineBreakStyle) override { return Text; }
  bool HasEditorData() override { return Data != nullptr; }
  std::unique_ptr<TKVEditorData> ReadEditorData(TKVEditorLineBreakStyle, bool) override {
    return Data ? Data->CopyRange(0, Data->Size) : nullptr;
  }
  bool HasClip() override { return false; }
  std::unique_ptr<TEditorClip> ReadClip(int32_t, const std::u16string&) override { return nullptr; }
  bool HasWholeLines() override { return false; }
  bool HasColumnSelection() override { return false; }
  int32_t ColumnSelectionWidth() override { return 0; }
  bool HasFolding() override { return false; }
  TTextFoldingParas ReadFoldingParas() override { return {}; }
  void SetText(const std::u16string& S) {
    Data.reset();
    Text = S;
    HoldsText = true;
  }
};

inline TBytes BytesOf(const std::string& S) { return TBytes(S.begin(), S.end()); }

inline TBytes Counting(int32_t N) {
  TBytes b;
  for (int32_t i = 0; i < N; ++i) b.push_back(static_cast<uint8_t>(i));
  return b;
}

class HexEditorTest : public QtApplicationTest {
 protected:
  TUndoBase undo;
  std::unique_ptr<TKVEditorData> data;
  std::unique_ptr<THexTestView> view;
  std::unique_ptr<THexTestView> view2;
  TKVEditorHex* E = nullptr;
  TFakeClipboard clipboard;
  IKVEditorClipboard* oldClipboard = nullptr;

  void SetUp() override { oldClipboard = SetEditorClipboard(&clipboard); }
  void TearDown() override {
    TearDownViews();
    SetEditorClipboard(oldClipboard);
  }
  void TearDownViews() {
    if (E && view2) E->AttachAlternateView(nullptr, false, false);
    view2.reset();
    view.reset();
    E = nullptr;
  }

  // A view Cells characters wide and Rows rows high over Bytes; Fixed bytes
  // per row (0: automatic).
  void Make(int32_t Cells, int32_t Rows, const TBytes& Bytes, int32_t Fixed = 0) {
    TearDownViews();
    undo.Clear();
    data = TKVEditorDataBuffered::CreateFromBytes(Bytes, 0, static_cast<int32_t>(Bytes.size()), encBytes);
    view = std::make_unique<THexTestView>();
    view->resize(100, 100);
    view->show();
    view->SetEditor(std::make_unique<TKVEditorHex>(view.get()));
    E = static_cast<TKVEditorHex*>(view->Editor);
    E->Undo = &undo;
    E->FixedBytesPerRow = Fixed;
    E->FontChanged();
    Resize(*view, Cells, Rows);
    E->SetData(data.get());
    view->Calls.clear();
  }

  void Resize(THexTestView& V, int32_t Cells, int32_t Rows) {
    V.resize(Cells * THexTestView::kCell, Rows * E->RowPitch());
    QCoreApplication::processEvents();
    ASSERT_EQ(V.viewport()->width(), Cells * THexTestView::kCell);
  }

  void AttachSecondView(int32_t Cells, int32_t Rows) {
    view2 = std::make_unique<THexTestView>();
    view2->AV = avAlternate;
    view2->Editor = E;
    view2->resize(100, 100);
    view2->show();
    Resize(*view2, Cells, Rows);
    E->AttachAlternateView(view2.get(), false, false);
  }

  TBytes Bytes() { return data->GetBytes(0, data->Size); }
  int32_t Caret() { return E->GetCaretOffset(); }
  THexCaretPos& CaretPos() { return E->ActiveCaret(); }
  std::pair<int32_t, int32_t> Sel() { return {E->GetSelectionFrom(), E->GetSelectionTo()}; }

  // The centre of a character cell of row Row (cells counted from the left of
  // the text rectangle, no horizontal scroll).
  TPoint CellCentre(int32_t Row, int32_t Cell) {
    return {Cell * THexTestView::kCell + THexTestView::kCell / 2,
            (Row - E->TopLine[avMain]) * E->RowPitch() + E->LineHeight / 2};
  }

  // Paints the whole view now and keeps only that paint's calls.
  void PaintAll(THexTestView& V) {
    V.Calls.clear();
    E->PaintRows(E->TopLine[V.AV], E->TopLine[V.AV] + E->RowsPerPage[V.AV], V.AV);
  }

  // The text runs drawn on row Row, laid out into a line of cells.
  std::u16string RowCells(THexTestView& V, int32_t Row) {
    std::u16string line(static_cast<size_t>(E->CharsPerRow[V.AV]), u'\0');
    const int32_t y = (Row - E->TopLine[V.AV]) * E->RowPitch();
    for (const TDrawCall& c : V.Calls) {
      if (c.Fill || c.Origin.Y != y) continue;
      const int32_t cell = c.Origin.X / THexTestView::kCell + E->HorScrollChars[V.AV];
      for (size_t i = 0; i < c.Text.size(); ++i)
        if (cell + static_cast<int32_t>(i) < static_cast<int32_t>(line.size()))
          line[static_cast<size_t>(cell) + i] = c.Text[i];
    }
    // Blanks between the digit runs are filled, not written.
    std::replace(line.begin(), line.end(), u'\0', u' ');
    return line;
  }

  // The background a text run or fill gave to cell Cell of row Row (the last call wins).
  TColor CellBack(THexTestView& V, int32_t Row, int32_t Cell) {
    const int32_t y = (Row - E->TopLine[V.AV]) * E->RowPitch();
    const int32_t x = Cell * THexTestView::kCell + THexTestView::kCell / 2;
    TColor back = 0xFFFFFFFF;
    for (const TDrawCall& c : V.Calls) {
      if (c.Origin.Y > y || c.Origin.Y + c.Size.Y <= y) continue;
      if (x < c.Origin.X || x >= c.Origin.X + c.Size.X) continue;
      back = c.BackColor;
    }
    return back;
  }
  TColor CellText(THexTestView& V, int32_t Row, int32_t Cell) {
    const int32_t y = (Row - E->TopLine[V.AV]) * E->RowPitch();
    const int32_t x = Cell * THexTestView::kCell + THexTestView::kCell / 2;
    TColor text = 0xFFFFFFFF;
    for (const TDrawCall& c : V.Calls)
      if (!c.Fill && c.Origin.Y == y && x >= c.Origin.X && x < c.Origin.X + c.Size.X) text = c.TextColor;
    return text;
  }
  // The rows a paint drew (by the offset runs it wrote).
  std::vector<int32_t> PaintedRows(THexTestView& V) {
    std::vector<int32_t> rows;
    for (const TDrawCall& c : V.Calls)
      if (!c.Fill && c.Origin.X == -E->HorScrollChars[V.AV] * THexTestView::kCell &&
          static_cast<int32_t>(c.Text.size()) == E->OffsetDigits + 2)
        rows.push_back(c.Origin.Y / E->RowPitch() + E->TopLine[V.AV]);
    return rows;
  }
};

}  // namespace vtq::test
