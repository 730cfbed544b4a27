// Row layout, positions from points, caret rectangles and hex text.
#include <random>

#include "hex_editor_fixture.h"

namespace vtq::test {
namespace {

using HexLayout = HexEditorTest;

TEST_F(HexLayout, BytesPerRowFollowTheWidthOrTheFixedCount) {
  struct Case {
    int32_t Cells, Fixed, Bytes, Hex, Chars, MaxHor;
  };
  // A row takes 10 cells for the offset (8 digits and 2 blanks), 3 per byte plus 1 per started
  // group of 8, then 1 per byte of text. For 16 bytes that is 10 + 50 + 16 = 76, so 76 cells hold
  // 16 bytes and 75 fall back to 8. At 30 cells the row keeps 8 bytes, and the missing 43 - 30 =
  // 13 cells become the scroll range.
  for (const Case& c : std::vector<Case>{{43, 0, 8, 25, 43, 0},
                                         {76, 0, 16, 50, 76, 0},
                                         {75, 0, 8, 25, 43, 0},
                                         {30, 0, 8, 25, 43, 13},
                                         {60, 10, 10, 32, 52, 0},
                                         {40, 10, 10, 32, 52, 12}}) {
    SCOPED_TRACE(testing::Message() << c.Cells << " cells, fixed " << c.Fixed);
    Make(c.Cells, 4, Counting(40), c.Fixed);
    EXPECT_EQ(E->BytesPerRow[avMain], c.Bytes);
    EXPECT_EQ(E->HexChars[avMain], c.Hex);
    EXPECT_EQ(E->CharsPerRow[avMain], c.Chars);
    EXPECT_EQ(E->MaxHorScrollChars[avMain], c.MaxHor);
    EXPECT_EQ(E->RowsPerPage[avMain], 4);
  }
  // A narrow view scrolls horizontally up to its maximum and no further.
  Make(30, 4, Counting(40));
  E->ScrollHorizontal(100, avMain);
  EXPECT_EQ(E->HorScrollChars[avMain], 13);
}

TEST_F(HexLayout, TheRowOfTheDataSizeIsTheLastRow) {
  Make(76, 4, Counting(16));
  // Offset 16 is one past the last byte, where a caret may still stand; row 0 is full, so it falls
  // on 16 / 16 = row 1.
  E->SetCaretOffset(16);
  uint8_t d;
  const TRect caret = E->CaretRectFromPosition(E->GetCaret(), avMain, d);
  EXPECT_EQ(caret.Top, E->RowPitch());  // row 1, alone
  TScrollInfo info;
  int32_t scale;
  E->GetScrollInfo(true, info, scale, avMain);
  EXPECT_EQ(info.Max, 1);
  EXPECT_EQ(scale, 1);
  // 10 full rows in a view of 4: the empty last row counts.
  Make(76, 4, Counting(160));
  // The bytes fill rows 0 to 9 and offset 160 stands on row 10, so the top row can reach 11 - 4 =
  // 7.
  EXPECT_EQ(E->HighestTopRow(avMain), 7);
  E->Scroll(8, avMain, false, true, 0);
  EXPECT_EQ(E->TopLine[avMain], 7);
  // A whole page down at the end leaves the top row and answers False.
  EXPECT_FALSE(E->Scroll(8, avMain, true, false, 0));
  EXPECT_EQ(E->TopLine[avMain], 7);
  EXPECT_TRUE(E->Scroll(4, avMain, true, false, 0));
  EXPECT_EQ(E->TopLine[avMain], 3);
}

TEST_F(HexLayout, NarrowViewsScrollToTheCaret) {
  Make(30, 4, Counting(40));
  E->SetCaretSide(true);
  EXPECT_TRUE(E->ScrollCaretIntoView(avMain));
  EXPECT_EQ(E->HorScrollChars[avMain], 0);
  E->SetCaretSide(false);
  E->SetCaretOffset(5);  // text column: cell 10 + 25 + 5 = 40, beyond the 30 cells
  EXPECT_TRUE(E->ScrollCaretIntoView(avMain));
  // A scroll of 11 would already bring cell 40 into the 30 visible ones, but the view goes to its
  // limit of 43 - 30 = 13.
  EXPECT_EQ(E->HorScrollChars[avMain], 13);
  uint8_t d;
  const TRect r = E->CaretRectFromPosition(E->GetCaret(), avMain, d);
  EXPECT_EQ(r.Left, (40 - 13) * 8);
  // Rows below the view scroll it down.
  E->SetCaretOffset(39);
  EXPECT_TRUE(E->ScrollCaretIntoView(avMain));
  // Byte 39 is on row 39 / 8 = 4, just below rows 0 to 3, so the top moves by one row. Repeating
  // the call finds nothing left to move and answers False.
  EXPECT_EQ(E->TopLine[avMain], 1);
  EXPECT_FALSE(E->ScrollCaretIntoView(avMain));
}

TEST_F(HexLayout, ScrollBarValuesFitSixteenBits) {
  Make(43, 4, TBytes(2000000, 0x55));
  E->SetTopLine(avMain, 100000);
  TScrollInfo info;
  int32_t scale;
  E->GetScrollInfo(true, info, scale, avMain);
  // 2000000 bytes at 8 per row give 250000 full rows. 250000 / 32768 is 7, so the scale is 8, the
  // maximum 31250 and the position 12500.
  EXPECT_EQ(scale, 250000 / 32768 + 1);
  EXPECT_EQ(info.Max, (250000 + scale - 1) / scale);
  EXPECT_EQ(info.Pos, 100000 / scale);
  EXPECT_LE(info.Max, 32767);
  E->GetScrollInfo(false, info, scale, avMain);
  EXPECT_EQ(scale, 1);
  // Horizontally the range is the 43 cells of a row, counted from 0, and needs no scaling.
  EXPECT_EQ(info.Max, 42);
  EXPECT_EQ(info.Page, 43);
}

TEST_F(HexLayout, CaretRectanglesStandOnTheirCells) {
  Make(76, 6, Counting(40));
  // The offsets sit on both sides of the group gap and of the row end: byte 7 starts at cell 10 +
  // 21 = 31, byte 8 at 10 + 24 + 1 = 35.
  for (int32_t offset : {0, 3, 7, 8, 9, 15, 16, 39}) {
    const int32_t c = offset % 16, row = offset / 16;
    for (int digit = 0; digit < 3; ++digit) {
      // digit 0 and 1 are the two hex digits of the byte; 2 is its cell in the text column.
      const THexCaretPos pos(offset, digit < 2, digit == 1);
      // Starting from 9 shows that the call really writes the 0 expected below.
      uint8_t d = 9;
      const TRect r = E->CaretRectFromPosition(&pos, avMain, d);
      const int32_t cell = digit < 2 ? 8 + 2 + 3 * c + c / 8 + digit : 8 + 2 + E->HexChars[avMain] + c;
      EXPECT_EQ(r.Left, cell * 8) << offset << " " << digit;
      EXPECT_EQ(r.Top, row * E->RowPitch());
      EXPECT_EQ(r.Right, r.Left + 7);
      EXPECT_EQ(r.Bottom, r.Top + E->LineHeight - 1);
      EXPECT_EQ(d, 0);
    }
  }
}

// Every digit cell and text cell of every row maps to its byte and back, for
// row widths 8, 16 and a fixed 10.
TEST_F(HexLayout, PointsAndCaretRectanglesAgreeOnEveryCell) {
  // The fixed seed gives the same sizes on each run.
  std::mt19937 rng(49);
  struct Case {
    int32_t Cells, Fixed;
  };
  for (const Case& c : std::vector<Case>{{43, 0}, {76, 0}, {60, 10}}) {
    // At most 79 bytes, which is 10 rows of 8, so every byte lies within the 12 visible rows and
    // can be hit without scrolling.
    const int32_t size = 20 + static_cast<int32_t>(rng() % 60);
    Make(c.Cells, 12, Counting(size), c.Fixed);
    const int32_t n = E->BytesPerRow[avMain];
    SCOPED_TRACE(testing::Message() << n << " bytes per row, size " << size);
    for (int32_t offset = 0; offset < size; ++offset) {
      const int32_t row = offset / n, col = offset % n;
      struct Cell {
        int32_t Index;
        bool InHex, Second;
      };
      // col / 8 skips the blank between groups: in a row of 10, byte 9 has its first digit at cell
      // 10 + 27 + 1 = 38.
      for (const Cell& cell : {Cell{10 + 3 * col + col / 8, true, false}, Cell{11 + 3 * col + col / 8, true, true},
                               Cell{10 + E->HexChars[avMain] + col, false, false}}) {
        const TPoint p = CellCentre(row, cell.Index);
        auto pos = E->PositionFromPoint(p.X, p.Y, avMain, true, false);
        auto* hex = dynamic_cast<THexCaretPos*>(pos.get());
        ASSERT_NE(hex, nullptr) << offset << " cell " << cell.Index;
        EXPECT_EQ(hex->Offset, offset);
        EXPECT_EQ(hex->InHex, cell.InHex);
        EXPECT_EQ(hex->SecondDigit, cell.Second);
        uint8_t d;
        const TRect r = E->CaretRectFromPosition(hex, avMain, d);
        EXPECT_EQ(r.Left, cell.Index * 8);
        EXPECT_EQ(r.Top, row * E->RowPitch());
      }
    }
  }
}

TEST_F(HexLayout, PointsBetweenAndBeyondTheBytes) {
  Make(43, 6, Counting(13));
  // Takes over the position as a THexCaretPos; a null result passes through, so callers can test
  // for it.
  auto at = [&](int32_t Row, int32_t Cell, bool Exact) {
    const TPoint p = CellCentre(Row, Cell);
    return std::unique_ptr<THexCaretPos>(
        static_cast<THexCaretPos*>(E->PositionFromPoint(p.X, p.Y, avMain, Exact, false).release()));
  };
  // The blank after the last byte of the hex column: the next row's first byte.
  auto p = at(0, 10 + 23, true);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Offset, 8);
  EXPECT_TRUE(p->InHex);
  EXPECT_FALSE(p->SecondDigit);
  // A blank between two bytes selects the next one.
  p = at(0, 10 + 2, true);
  EXPECT_EQ(p->Offset, 1);
  // Past the data: the data size, or nothing when exact.
  EXPECT_EQ(at(1, 10 + 3 * 6, true), nullptr);
  // Column 6 of row 1 would be offset 14, beyond the 13 bytes.
  p = at(1, 10 + 3 * 6, false);
  EXPECT_EQ(p->Offset, 13);
  EXPECT_TRUE(p->InHex);
  EXPECT_EQ(at(4, 12, true), nullptr);
  // Cell 12 is the blank before the second byte, so the column is 1, and row 4 becomes row 1: 8 +
  // 1 = 9.
  EXPECT_EQ(at(4, 12, false)->Offset, 9);  // clamped to the last row
  // Left of the hex column.
  EXPECT_EQ(at(0, 3, true), nullptr);
  EXPECT_EQ(at(0, 3, false)->Offset, 0);
  // Clicking: the same decoding, always clamped.
  const TPoint click = CellCentre(1, 10 + 25 + 2);
  E->CaretToPoint(click.X, click.Y);
  EXPECT_EQ(Caret(), 10);
  EXPECT_FALSE(CaretPos().InHex);
}

TEST_F(HexLayout, SelectionRectangleSpansTheCaretsColumnOverSeveralRows) {
  Make(43, 6, Counting(40));
  E->SelectOffsets(2, 5, false);
  TRect r = E->GetSelectionRect(avMain);
  // Within one row the rectangle runs from byte 2 in the hex column to the right edge of a caret
  // at offset 5 in the text column.
  EXPECT_EQ(r.Left, (10 + 6) * 8);
  EXPECT_EQ(r.Right, (10 + 25 + 5) * 8 + 7);
  E->SelectOffsets(2, 20, false);
  E->SetCaretSide(true);
  r = E->GetSelectionRect(avMain);
  // Over several rows the first and last bytes no longer bound the sides, so the whole hex column
  // counts, from cell 10 to 35.
  EXPECT_EQ(r.Left, 10 * 8);
  EXPECT_EQ(r.Right, (10 + 25) * 8);
  EXPECT_EQ(r.Bottom, 2 * E->RowPitch() + E->LineHeight - 1);
}

TEST_F(HexLayout, HexTextInsertsItsBytes) {
  struct Case {
    std::u16string Text;
    bool Strict, Ok;
    std::string Bytes;
  };
  // Both paths refuse an odd digit count and a blank inside a pair. Only the lenient one accepts
  // tabs, text without digits, and a control character between the two digits. The last literal is
  // split so that the A does not become part of the hex escape.
  for (const Case& c : std::vector<Case>{
           {u"0A 1b\r\nFF", true, true, "\x0A\x1B\xFF"},
           {u"0A 1b\r\nFF", false, true, "\x0A\x1B\xFF"},
           {u"0A1", true, false, ""},
           {u"0A 1G", false, false, ""},
           {u"0A\t1b", true, false, ""},
           {u"0A\t1b", false, true, "\x0A\x1B"},
           {u" \r\n ", false, true, ""},
           {u" \r\n ", true, false, ""},
           {u"", false, true, ""},
           {u"0 A", false, false, ""},
           {u"0 A", true, false, ""},
           {u"0\x01" u"A", false, true, "\x0A"},
       }) {
    SCOPED_TRACE(Utf16ToUtf8(c.Text));
    Make(43, 4, BytesOf("xyz"));
    int32_t pos = 1;
    bool ok;
    if (c.Strict) {
      auto text = TKVEditorDataBuffered::CreateFromString(c.Text, encUtf8);
      ok = E->InsertHexData(*text, pos, false);
    } else {
      ok = E->InsertHexString(c.Text, pos, false);
    }
    EXPECT_EQ(ok, c.Ok);
    // For refused text Bytes is empty, so this also checks that a failure leaves the data and the
    // position untouched.
    EXPECT_EQ(Bytes(), BytesOf("x" + c.Bytes + "yz"));
    EXPECT_EQ(pos, 1 + static_cast<int32_t>(c.Bytes.size()));
  }
  // Typed over: bytes beyond the end extend the data.
  Make(43, 4, BytesOf("xyz"));
  int32_t pos = 2;
  EXPECT_TRUE(E->InsertHexString(u"41 42 43", pos, true));
  // The first byte replaces the z at offset 2; the other two are appended.
  EXPECT_EQ(Bytes(), BytesOf("xyABC"));
}

// Random hex text: digit pairs separated by random blanks and line breaks.
TEST_F(HexLayout, RandomHexTextGivesItsBytes) {
  std::mt19937 rng(4949);
  for (int round = 0; round < 30; ++round) {
    TBytes want;
    std::u16string text;
    // Separators go only between pairs, since a blank between two digits would make the text
    // invalid.
    const char16_t* separators[] = {u"", u" ", u"  ", u"\r\n", u"\n", u" \n "};
    // A round may have no pairs at all; the text is then only blanks or empty, which
    // InsertHexString accepts.
    for (int i = static_cast<int>(rng() % 40); i > 0; --i) {
      const auto b = static_cast<uint8_t>(rng());
      want.push_back(b);
      const char16_t* digits = rng() % 2 ? u"0123456789abcdef" : u"0123456789ABCDEF";
      text += separators[rng() % 6];
      text += digits[b >> 4];
      text += digits[b & 15];
    }
    text += separators[rng() % 6];
    Make(43, 4, {});
    int32_t pos = 0;
    ASSERT_TRUE(E->InsertHexString(text, pos, false));
    EXPECT_EQ(Bytes(), want);
  }
}

}  // namespace
}  // namespace vtq::test
