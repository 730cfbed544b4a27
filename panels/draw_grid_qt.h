#pragma once
// The grid of equal cells that the insert dialogs show characters in (the
// character maps, the POSIX class dialog's previews, the Unicode script and
// block dialogs): a number of columns and rows, the first few of each fixed (a
// header that does not scroll), and a current cell that the arrow keys, Home,
// End and the page keys move. The owner says what each cell shows (OnCell): a
// text (a header, a character) drawn centred at the row height less two, a
// cross (the cell's two diagonals) or nothing. Hovering a cell that names a
// code point shows the code in a hint; presses and double clicks go to the
// owner.
#include <QAbstractScrollArea>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

namespace vtq {

class TDrawGrid : public QAbstractScrollArea {
 public:
  // What one cell shows.
  struct TCell {
    enum TKind { ckEmpty, ckText, ckCross } Kind = ckEmpty;
    std::u16string Text;     // the header, or the character drawn
    int32_t Code = -1;       // the code point the hint names (-1: no hint)
    bool Highlight = false;  // on the highlight colours
    bool Control = false;    // drawn in the colour of the control codes
  };
  // A cell that shows a cross and names no code.
  static TCell CrossCell() { return TCell{TCell::ckCross, {}, -1, false, false}; }
  // A cell that shows a text (a header, a character).
  static TCell TextCell(std::u16string Text);
  // The header of column or row Index of sixteen: its hexadecimal digit.
  static TCell DigitHeaderCell(int Index);
  // The header of a row of code points: its first code as at least three
  // hexadecimal digits.
  static TCell CodeHeaderCell(uint32_t First);
  // A character's cell, its code in the hint: a cross for the categories Cc,
  // Cf, Cs, Co and Cn.
  static TCell CharCell(char16_t Ch, int32_t Code);
  // The text of the hint for a code point: "\u0041 (65)".
  static std::u16string HintText(int32_t Code);

  explicit TDrawGrid(QWidget* Parent = nullptr);

  int ColCount() const { return col_count_; }
  int RowCount() const { return row_count_; }
  int FixedCols() const { return fixed_cols_; }
  int FixedRows() const { return fixed_rows_; }
  // Rows may be as few as the fixed ones (an empty list under its header).
  void SetShape(int Cols, int Rows, int FixedCols, int FixedRows);
  void SetRowCount(int Rows) { SetShape(col_count_, Rows, fixed_cols_, fixed_rows_); }
  // The width of every column (the first fixed column may be wider) and the
  // height of every row.
  void SetCellSize(int Width, int Height, int FirstColWidth = 0);
  int CellWidth() const { return cell_width_; }
  int CellHeight() const { return cell_height_; }
  int ColWidth(int Col) const { return Col == 0 && first_width_ > 0 ? first_width_ : cell_width_; }
  // The width of the vertical scroll bar, for sizing the cells.
  int ScrollBarWidth() const;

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
  // The hint shown now (empty when hidden).
  const std::u16string& Hint() const { return hint_; }

  // What a cell shows; fixed cells are drawn as headers.
  std::function<TCell(int Col, int Row)> OnCell;
  // A press on a cell that is not fixed (or Space on the current cell).
  std::function<void(int Col, int Row)> OnMouseDown;
  std::function<void()> OnDblClick;
  // Sizes the cells when the grid is resized.
  std::function<void()> OnResize;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void DrawCell(QPainter& Painter, const QRect& Rect, const TCell& Cell, bool Fixed) const;
  void ShowHint(int32_t Code, const QPoint& GlobalPos);
  void UpdateScrollBars();
  int FixedWidth() const;
  int FixedHeight() const;
  int VisibleRows() const;
  int LastRow() const { return std::max(row_count_ - 1, fixed_rows_); }

  int col_count_ = 1, row_count_ = 1, fixed_cols_ = 0, fixed_rows_ = 0;
  int cell_width_ = 24, cell_height_ = 24, first_width_ = 0;
  int col_ = 0, row_ = 0;
  std::u16string hint_;
};

}  // namespace vtq
