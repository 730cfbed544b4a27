// Painting: the cells of every row, the colours of caret, selection and search
// range, repaint ranges, and a picture of the view.
#include <QDir>
#include <QPixmap>
#include <random>

#include "hex_editor_fixture.h"
#include "platform/utf.h"

namespace vtq::test {
namespace {

using HexPainting = HexEditorTest;

int DigitValue(char16_t C) { return C <= u'9' ? C - u'0' : C - u'A' + 10; }

// Decoding the digit cells of every painted row gives the data back, and the
// offset cells give the row's first offset.
TEST_F(HexPainting, PaintedRowsDecodeToTheData) {
  std::mt19937 rng(4901);
  struct Case {
    int32_t Cells, Fixed;
  };
  for (const Case& c : std::vector<Case>{{43, 0}, {76, 0}, {60, 10}}) {
    TBytes bytes(20 + rng() % 100);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
    Make(c.Cells, 14, bytes, c.Fixed);
    const int32_t n = E->BytesPerRow[avMain], size = static_cast<int32_t>(bytes.size());
    SCOPED_TRACE(testing::Message() << n << " bytes per row");
    TBytes decoded;
    for (int32_t top = 0; top <= E->LastRow(avMain); top += E->RowsPerPage[avMain]) {
      E->SetTopLine(avMain, top);
      PaintAll(*view);
      for (int32_t row = top; row <= std::min(top + E->RowsPerPage[avMain] - 1, E->LastRow(avMain)); ++row) {
        const std::u16string cells = RowCells(*view, row);
        uint32_t offset = 0;
        for (int d = 0; d < 8; ++d) offset = offset * 16 + static_cast<uint32_t>(DigitValue(cells[static_cast<size_t>(d)]));
        EXPECT_EQ(offset, static_cast<uint32_t>(row * n));
        for (int32_t i = 0; i < n && row * n + i < size; ++i) {
          const size_t cell = static_cast<size_t>(10 + 3 * i + i / 8);
          decoded.push_back(static_cast<uint8_t>(DigitValue(cells[cell]) * 16 + DigitValue(cells[cell + 1])));
        }
        // Bytes the row does not have stay blank in both columns.
        for (int32_t i = std::max(size - row * n, 0); i < n; ++i) {
          EXPECT_EQ(cells[static_cast<size_t>(10 + 3 * i + i / 8)], u' ');
          EXPECT_EQ(cells[static_cast<size_t>(10 + E->HexChars[avMain] + i)], u' ');
        }
      }
    }
    EXPECT_EQ(decoded, bytes);
  }
}

TEST_F(HexPainting, TextColumnShowsControlBytesAsDots) {
  Make(43, 4, BytesOf(std::string("\x0A\x41\xE9\x80z", 5)));
  PaintAll(*view);
  const std::u16string cells = RowCells(*view, 0);
  EXPECT_EQ(cells.substr(10, 14), u"0A 41 E9 80 7A");
  EXPECT_EQ(cells.substr(35, 5), u"\u00B7A\u00E9\u20ACz");
}

TEST_F(HexPainting, CaretByteTakesTheBracketColours) {
  Make(43, 4, Counting(20));
  E->SetCaretOffset(3);
  PaintAll(*view);
  for (int32_t cell : {19, 20, 38}) {
    EXPECT_EQ(CellBack(*view, 0, cell), view->BracketBackColors[0]) << cell;
    EXPECT_EQ(CellText(*view, 0, cell), view->BracketTextColors[0]) << cell;
  }
  EXPECT_EQ(CellBack(*view, 0, 16), view->ViewColor);
  EXPECT_EQ(CellBack(*view, 0, 37), view->ViewColor);
}

TEST_F(HexPainting, SelectionColoursItsBytesAndTheBlanksBetweenThem) {
  Make(43, 4, Counting(20));
  E->SetCaretOffset(12);
  E->SelectOffsets(2, 6, false);
  PaintAll(*view);
  const TColor sel = view->SelectionBackColor, plain = view->ViewColor;
  // Bytes 2 to 5: digits at 16..17, 19..20, 22..23, 25..26 and the blanks between.
  for (int32_t cell = 16; cell <= 26; ++cell) EXPECT_EQ(CellBack(*view, 0, cell), sel) << cell;
  EXPECT_EQ(CellBack(*view, 0, 15), plain);  // the blank before byte 2
  EXPECT_EQ(CellBack(*view, 0, 27), plain);  // the blank after byte 5
  for (int32_t cell = 37; cell <= 40; ++cell) EXPECT_EQ(CellBack(*view, 0, cell), sel) << cell;
  EXPECT_EQ(CellBack(*view, 0, 36), plain);
  EXPECT_EQ(CellBack(*view, 0, 41), plain);
  // The search range has its own colours (the selection wins where both are).
  E->SelectOffsets(12, 12, false);
  E->SearchRange->From = 9;
  E->SearchRange->To = 11;
  PaintAll(*view);
  EXPECT_EQ(CellBack(*view, 1, 13), view->MarkBackColor);
  EXPECT_EQ(CellBack(*view, 1, 37), view->MarkBackColor);
  EXPECT_EQ(CellBack(*view, 1, 10), plain);
}

TEST_F(HexPainting, LastPartialRowLeavesMissingBytesBlank) {
  Make(43, 4, Counting(13));
  PaintAll(*view);
  const std::u16string cells = RowCells(*view, 1);
  EXPECT_EQ(cells.substr(10, 15), u"08 09 0A 0B 0C ");
  EXPECT_EQ(cells.substr(25, 8), std::u16string(8, u' '));
  EXPECT_EQ(cells.substr(35 + 5, 3), u"   ");
  // Below the last row everything is the view's background.
  bool filled = false;
  for (const TDrawCall& c : view->Calls)
    if (c.Fill && c.Origin.Y == 2 * E->RowPitch() && c.BackColor == view->ViewColor) filled = true;
  EXPECT_TRUE(filled);
}

TEST_F(HexPainting, SelectionAndCaretChangesRepaintOnlyTheirRows) {
  Make(43, 6, Counting(40));
  E->SetCaretOffset(12);
  E->SelectOffsets(4, 10, false);
  view->Calls.clear();
  E->SelectOffsets(4, 12, false);
  EXPECT_EQ(PaintedRows(*view), (std::vector<int32_t>{1}));
  view->Calls.clear();
  E->SelectOffsets(4, 30, false);
  EXPECT_EQ(PaintedRows(*view), (std::vector<int32_t>{1, 2, 3}));
  view->Calls.clear();
  E->SetCaretOffset(35);
  EXPECT_EQ(PaintedRows(*view), (std::vector<int32_t>{1, 4}));
  // Inside an update the rows collect and are painted once at its end.
  view->Calls.clear();
  E->BeginUpdate();
  E->SelectOffsets(4, 20, false);
  E->SelectOffsets(4, 16, false);
  EXPECT_TRUE(PaintedRows(*view).empty());
  E->EndUpdate();
  EXPECT_EQ(PaintedRows(*view), (std::vector<int32_t>{2, 3}));
}

TEST_F(HexPainting, ViewPicture) {
  Make(76, 5, BytesOf("Hex editor rows: offset, digit pairs and characters.\n\t\x01\x02 end"));
  E->SetCaretSide(true);
  E->SetCaretOffset(21);
  E->SelectOffsets(4, 10, false);
  E->SearchRange->From = 40;
  E->SearchRange->To = 50;
  view->Calls.clear();
  E->Paint(view->ClientArea, avMain);
  ASSERT_FALSE(view->Calls.empty());
  const QImage image = view->viewport()->grab().toImage();
  if (const char* dir = std::getenv("VTQ_UI_GRABS")) image.save(QDir(dir).filePath("hex_view.png"));
  // The caret byte's cell is drawn in the bracket colour.
  const QColor bracket = view->Resolve(view->BracketBackColors[0], false);
  uint8_t d;
  const TRect r = E->CaretRectFromPosition(E->GetCaret(), avMain, d);
  EXPECT_EQ(image.pixelColor(r.Left + 1, r.Top + 1), bracket);
  const THexCaretPos text(21, false, false);
  const TRect t = E->CaretRectFromPosition(&text, avMain, d);
  EXPECT_EQ(image.pixelColor(t.Left + 1, t.Top + 1), bracket);
}

}  // namespace
}  // namespace vtq::test
