#pragma once
// A grid of equal cells whose owner paints every cell: a number of columns
// and rows, the first few of each fixed (a header that does not scroll), a
// current cell that the arrow keys, Home, End and the page keys move, and
// the mouse and keyboard reported to the owner. The character maps and the
// class previews draw their characters in it.
#include <QAbstractScrollArea>
#include <functional>

namespace vtq {

class TDrawGrid : public QAbstractScrollArea {
 public:
  explicit TDrawGrid(QWidget* Parent = nullptr);

  int ColCount() const { return col_count_; }
  int RowCount() const { return row_count_; }
  int FixedCols() const { return fixed_cols_; }
  int FixedRows() const { return fixed_rows_; }
  void SetShape(int Cols, int Rows, int FixedCols, int FixedRows);
  // The width of every column (the first fixed column may be wider) and the
  // height of every row.
  void SetCellSize(int Width, int Height, int FirstColWidth = 0);
  int CellWidth() const { return cell_width_; }
  int CellHeight() const { return cell_height_; }
  int ColWidth(int Col) const { return Col == 0 && first_width_ > 0 ? first_width_ : cell_width_; }

  int Col() const { return col_; }
  int Row() const { return row_; }
  // Moves the current cell (kept out of the fixed cells) and scrolls it into view.
  void SetCurrent(int Col, int Row);
  // The cell under a point of the viewport; false outside every cell.
  bool CellAt(const QPoint& Pos, int& Col, int& Row) const;
  // The rectangle of a cell in the viewport.
  QRect CellRect(int Col, int Row) const;
  void ScrollToRow(int Row);
  int TopRow() const;

  // Paints one cell; Fixed for the header cells.
  std::function<void(QPainter& Painter, const QRect& Rect, int Col, int Row, bool Fixed)> OnDrawCell;
  // A press on a cell that is not fixed (or Space on the current cell).
  std::function<void(int Col, int Row)> OnMouseDown;
  std::function<void()> OnDblClick;
  // The mouse over a cell (Col, Row -1 when over none) and leaving the grid.
  std::function<void(int Col, int Row, const QPoint& GlobalPos)> OnMouseMove;
  std::function<void()> OnMouseLeave;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void UpdateScrollBars();
  int FixedWidth() const;
  int FixedHeight() const;
  int VisibleRows() const;

  int col_count_ = 1, row_count_ = 1, fixed_cols_ = 0, fixed_rows_ = 0;
  int cell_width_ = 24, cell_height_ = 24, first_width_ = 0;
  int col_ = 0, row_ = 0;
};

}  // namespace vtq
