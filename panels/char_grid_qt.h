#pragma once
// A grid of character cells drawn on demand, for the insert dialogs that show
// the characters of a script, a block or a class: a number of columns, an
// optional fixed header row and first column, square cells, a vertical
// scroll bar. What each cell shows comes from OnCell; a cell whose code
// point is a control, format, surrogate, private-use or unassigned character
// is drawn as a cross. Hovering a cell shows its code in a hint window.
#include <QAbstractScrollArea>
#include <functional>
#include <string>

namespace vtq {

class TCharGrid : public QAbstractScrollArea {
 public:
  // What one cell shows: a header text, a character, or a cross.
  struct TCell {
    enum TKind { ckEmpty, ckHeader, ckChar, ckCross } Kind = ckEmpty;
    std::u16string Text;  // the header, or the character drawn
    int32_t Code = -1;    // the code point the cell stands for (-1: none)
    bool Highlight = false;
  };

  explicit TCharGrid(QWidget* Parent = nullptr);

  int ColCount = 16;
  bool FixedRow = false, FixedCol = false;
  // Cell width and height; the fixed first column is FixedColWidth wide.
  int CellSize = 24, FixedColWidth = 48;
  std::function<TCell(int Col, int Row)> OnCell;
  // Sizes the cells when the grid is resized (ScrollBar: the vertical scroll
  // bar's width).
  std::function<void(TCharGrid& Grid, int ScrollBar)> OnResize;
  // The text of the hint for a code point: "\u0041 (65)".
  static std::u16string HintText(int32_t Code);
  // The cell a character shows as: the cross for the categories Cc, Cf, Cs,
  // Co and Cn.
  static TCell CharCell(char16_t Ch, int32_t Code);

  void SetRowCount(int Rows);
  int RowCount() const { return rows_; }
  // The cell at a point of the viewport; false outside the cells.
  bool CellAt(const QPoint& P, int& Col, int& Row) const;
  // The hint shown now (empty when hidden).
  const std::u16string& Hint() const { return hint_; }
  void UpdateScrollBar();

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void leaveEvent(QEvent* Event) override;

 private:
  int ColLeft(int Col) const;
  int ColWidth(int Col) const;
  int rows_ = 0;
  std::u16string hint_;
};

}  // namespace vtq
