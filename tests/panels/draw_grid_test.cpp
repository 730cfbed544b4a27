// The cell grid of the character dialogs: the cells its owner describes, the
// code hint over a character cell, and a list with no rows.
#include "panels/draw_grid_qt.h"

#include <gtest/gtest.h>

#include <QTest>

#include "platform/utf.h"
#include "support/qt_application.h"

namespace vtq {
namespace {

TEST(DrawGridCells, CharactersOfTheOtherCategoriesAreCrossedAndRowsNamedByTheirFirstCode) {
  EXPECT_EQ(TDrawGrid::CharCell(u'A', 0x41).Kind, TDrawGrid::TCell::ckText);
  EXPECT_EQ(TDrawGrid::CharCell(u'A', 0x41).Text, u"A");
  for (char16_t crossed : {char16_t(0x0007), char16_t(0x200E), char16_t(0xD800), char16_t(0xE000), char16_t(0x0378)})
    EXPECT_EQ(TDrawGrid::CharCell(crossed, crossed).Kind, TDrawGrid::TCell::ckCross) << int(crossed);
  // A picture of a control code is a symbol, shown as such.
  EXPECT_EQ(TDrawGrid::CharCell(0x263A, 1).Kind, TDrawGrid::TCell::ckText);
  const struct {
    uint32_t First;
    const char16_t* Header;
  } rows[] = {{0, u"000"}, {0x370, u"370"}, {0xFFF0, u"FFF0"}};
  for (const auto& r : rows) EXPECT_EQ(TDrawGrid::CodeHeaderCell(r.First).Text, r.Header) << r.First;
  EXPECT_EQ(TDrawGrid::DigitHeaderCell(10).Text, u"A");
  EXPECT_EQ(Utf16ToUtf8(TDrawGrid::HintText(0xFFFF)), "\\uFFFF (65535)");
}

class DrawGridTest : public test::QtApplicationTest {};

TEST_F(DrawGridTest, TheHintNamesTheCodeOfACharacterCellOnly) {
  TDrawGrid grid;
  grid.resize(300, 200);
  grid.SetShape(3, 3, 1, 1);
  grid.SetCellSize(20, 20);
  grid.OnCell = [](int Col, int Row) {
    if (Col == 0 || Row == 0) return TDrawGrid::DigitHeaderCell(Col + Row);
    return Col == 1 ? TDrawGrid::CharCell(u'a', 0x61) : TDrawGrid::CrossCell();
  };
  grid.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
  QTest::mouseMove(grid.viewport(), grid.CellRect(1, 1).center());
  EXPECT_EQ(Utf16ToUtf8(grid.Hint()), "\\u0061 (97)");
  // A header, a cell that names no code and a point beside the cells hide it.
  for (const QPoint at : {grid.CellRect(1, 0).center(), grid.CellRect(2, 1).center(), QPoint(250, 10)}) {
    QTest::mouseMove(grid.viewport(), grid.CellRect(1, 2).center());
    ASSERT_FALSE(grid.Hint().empty());
    QTest::mouseMove(grid.viewport(), at);
    EXPECT_TRUE(grid.Hint().empty()) << at.x() << "," << at.y();
  }
}

TEST_F(DrawGridTest, AnEmptyListHasNoRowsAndIgnoresTheKeys) {
  TDrawGrid grid;
  grid.resize(200, 100);
  grid.SetShape(16, 0, 0, 0);
  int presses = 0;
  grid.OnMouseDown = [&presses](int, int) { ++presses; };
  grid.OnCell = [](int, int) { return TDrawGrid::CrossCell(); };
  grid.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
  EXPECT_EQ(grid.RowCount(), 0);
  int col = 0, row = 0;
  EXPECT_FALSE(grid.CellAt(QPoint(5, 5), col, row));
  for (Qt::Key key : {Qt::Key_Down, Qt::Key_End, Qt::Key_PageDown, Qt::Key_Space}) QTest::keyClick(&grid, key);
  QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(presses, 0);
  // Rows come back with the list; the header of a grid with one stays fixed.
  grid.SetRowCount(2);
  EXPECT_EQ(grid.RowCount(), 2);
  grid.SetShape(17, 1, 1, 1);
  grid.SetRowCount(5);
  EXPECT_EQ(grid.FixedRows(), 1);
  EXPECT_EQ(grid.FixedCols(), 1);
  QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(grid.Row(), 4);
}

}  // namespace
}  // namespace vtq
