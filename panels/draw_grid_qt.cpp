/*
 * Lays out, paints and steers a grid that stores no cell contents: painting and hovering ask
 * OnCell each time, and presses, double clicks and resizes go back to the owner through callbacks.
 * The scroll bar's value counts the rows scrolled away below the fixed ones, and TopRow, CellRect
 * and CellAt all derive from it, so drawing and hit testing agree. Changes of shape, cell size or
 * widget size must therefore be followed by UpdateScrollBars. Column 0 may have its own width,
 * which is why x positions are summed column by column.
 */
#include "panels/draw_grid_qt.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>

#include "panels/char_dialog_messages.h"
#include "panels/char_maps.h"
#include "platform/format.h"

namespace vtq {

namespace {

QString Q(const std::u16string& Text) { return QString::fromUtf16(Text.data(), qsizetype(Text.size())); }

}  // namespace

TDrawGrid::TCell TDrawGrid::TextCell(std::u16string Text) {
  TCell cell;
  cell.Kind = TCell::ckText;
  cell.Text = std::move(Text);
  return cell;
}

TDrawGrid::TCell TDrawGrid::DigitHeaderCell(int Index) { return TextCell(HexText(uint32_t(Index), 1)); }

TDrawGrid::TCell TDrawGrid::CodeHeaderCell(uint32_t First) {
  // Digits are added until the code fits: 0x41 gives three digits, 0x1F600 gives five. Stopping at
  // eight keeps the shift at 28 bits or less, within the 32-bit value.
  int digits = 3;
  while (digits < 8 && First >> (4 * digits)) ++digits;
  return TextCell(HexText(First, digits));
}

TDrawGrid::TCell TDrawGrid::CharCell(char16_t Ch, int32_t Code) {
  TCell cell;
  // The code is set before the cross is chosen, so a crossed cell still has a hint.
  cell.Code = Code;
  if (TUnicodeMapModel::IsCrossed(Ch)) {
    cell.Kind = TCell::ckCross;
  } else {
    cell.Kind = TCell::ckText;
    cell.Text = std::u16string(1, Ch);
  }
  return cell;
}

std::u16string TDrawGrid::HintText(int32_t Code) {
  return Format(kHintUnicodeCell, {HexText(uint32_t(Code), 4), int(Code)});
}

TDrawGrid::TDrawGrid(QWidget* Parent) : QAbstractScrollArea(Parent) {
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A bar that is always shown keeps the viewport width the same when the number of rows changes.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Without tracking, Qt sends move events only while a button is held, and hovering would show no
  // hint.
  viewport()->setMouseTracking(true);
  // Qt no longer clears the background, so paintEvent has to fill the whole viewport itself.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

// At least one column stays unfixed, but the rows may all be fixed. With 1 row and 1 fixed row
// LastRow() gives 1, a row that does not exist, so row_ must be checked against row_count_ before
// it is used as a cell.
void TDrawGrid::SetShape(int Cols, int Rows, int FixedCols, int FixedRows) {
  col_count_ = std::max(Cols, 1);
  fixed_cols_ = std::clamp(FixedCols, 0, col_count_ - 1);
  fixed_rows_ = std::max(FixedRows, 0);
  row_count_ = std::max(Rows, fixed_rows_);
  col_ = std::clamp(col_, fixed_cols_, col_count_ - 1);
  row_ = std::clamp(row_, fixed_rows_, LastRow());
  UpdateScrollBars();
  viewport()->update();
}

void TDrawGrid::SetCellSize(int Width, int Height, int FirstColWidth) {
  // The minimum also keeps the height from being zero, which CellAt divides by.
  cell_width_ = std::max(Width, 4);
  cell_height_ = std::max(Height, 4);
  first_width_ = FirstColWidth;
  UpdateScrollBars();
  viewport()->update();
}

int TDrawGrid::ScrollBarWidth() const { return verticalScrollBar()->sizeHint().width(); }

int TDrawGrid::FixedWidth() const {
  int width = 0;
  for (int c = 0; c < fixed_cols_; ++c) width += ColWidth(c);
  return width;
}

int TDrawGrid::FixedHeight() const { return fixed_rows_ * cell_height_; }

int TDrawGrid::VisibleRows() const {
  // Counts whole rows only: a viewport 250 high with one fixed row and cells of 24 gives 226 / 24
  // = 9. It is at least 1, so the page keys still move in a tiny window.
  return std::max(1, (viewport()->height() - FixedHeight()) / std::max(cell_height_, 1));
}

int TDrawGrid::TopRow() const { return fixed_rows_ + verticalScrollBar()->value(); }

void TDrawGrid::UpdateScrollBars() {
  const int scrolling = row_count_ - fixed_rows_;
  // With 17 rows, 1 fixed and 9 visible the range is 0 to 7; at 7 the top row is 8 and the last
  // whole row is 16.
  verticalScrollBar()->setRange(0, std::max(0, scrolling - VisibleRows()));
  verticalScrollBar()->setPageStep(VisibleRows());
  verticalScrollBar()->setSingleStep(1);
}

QRect TDrawGrid::CellRect(int Col, int Row) const {
  int x = 0;
  for (int c = 0; c < Col; ++c) x += ColWidth(c);
  // Fixed rows ignore the scroll position; a row scrolled off the top gets a y above the end of
  // the header.
  const int y = Row < fixed_rows_ ? Row * cell_height_ : FixedHeight() + (Row - TopRow()) * cell_height_;
  return QRect(x, y, ColWidth(Col), cell_height_);
}

// Col and Row hold a usable cell only when the result is true: they may be left unset, Col may be
// -1, or Row may lie past the last row.
bool TDrawGrid::CellAt(const QPoint& Pos, int& Col, int& Row) const {
  if (Pos.x() < 0 || Pos.y() < 0) return false;
  int x = 0;
  Col = -1;
  for (int c = 0; c < col_count_; ++c) {
    if (Pos.x() < x + ColWidth(c)) {
      Col = c;
      break;
    }
    x += ColWidth(c);
  }
  if (Col < 0) return false;
  Row = Pos.y() < FixedHeight() ? Pos.y() / cell_height_ : TopRow() + (Pos.y() - FixedHeight()) / cell_height_;
  return Row < row_count_;
}

// Scrolls no further than needed. With 1 fixed row, 9 visible and top row 1, going to row 12 sets
// the bar to 12 - 1 - 9 + 1 = 3, so rows 4 to 12 show.
void TDrawGrid::ScrollToRow(int Row) {
  const int top = TopRow();
  if (Row < top)
    verticalScrollBar()->setValue(Row - fixed_rows_);
  else if (Row >= top + VisibleRows())
    verticalScrollBar()->setValue(Row - fixed_rows_ - VisibleRows() + 1);
}

void TDrawGrid::SetCurrent(int Col, int Row) {
  col_ = std::clamp(Col, fixed_cols_, col_count_ - 1);
  row_ = std::clamp(Row, fixed_rows_, LastRow());
  ScrollToRow(row_);
  viewport()->update();
}

// Text centred at the row height less two; a cross inset from the cell's edges.
void TDrawGrid::DrawCell(QPainter& Painter, const QRect& Rect, const TCell& Cell, bool Fixed) const {
  const QPalette& pal = palette();
  QColor color = pal.color(QPalette::ButtonText);
  // Fixed cells are not filled here, as paintEvent has already given them the button colour.
  if (!Fixed) {
    Painter.fillRect(Rect, pal.color(Cell.Highlight ? QPalette::Highlight : QPalette::Base));
    color = pal.color(Cell.Highlight ? QPalette::HighlightedText : QPalette::Text);
    // This comes after the highlight choice, so a control code keeps its colour even when
    // highlighted.
    if (Cell.Control) color = pal.color(QPalette::Mid).darker(150);
  }
  Painter.setPen(color);
  if (Cell.Kind == TCell::ckText) {
    QFont font = this->font();
    font.setPixelSize(std::max(Rect.height() - 2, 4));
    Painter.setFont(font);
    Painter.drawText(Rect, Qt::AlignCenter, Q(Cell.Text));
  } else if (Cell.Kind == TCell::ckCross) {
    const QRect inner = Rect.adjusted(2, 2, -2, -2);
    Painter.drawLine(inner.topLeft(), inner.bottomRight());
    Painter.drawLine(inner.bottomLeft(), inner.topRight());
  }
}

void TDrawGrid::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), palette().color(QPalette::Window));
  // One row more than the whole ones, for the row cut off at the bottom edge.
  const int last = std::min(row_count_, TopRow() + VisibleRows() + 1);
  auto paint_row = [&](int row) {
    for (int col = 0; col < col_count_; ++col) {
      const QRect rect = CellRect(col, row);
      const bool fixed = col < fixed_cols_ || row < fixed_rows_;
      painter.save();
      // The clip keeps a wide character out of the neighbouring cells; restore() lifts it before
      // the grid lines are drawn.
      painter.setClipRect(rect);
      if (fixed) painter.fillRect(rect, palette().color(QPalette::Button));
      if (OnCell) DrawCell(painter, rect, OnCell(col, row), fixed);
      painter.restore();
      painter.setPen(palette().color(QPalette::Mid));
      painter.drawLine(rect.topRight(), rect.bottomRight());
      painter.drawLine(rect.bottomLeft(), rect.bottomRight());
      if (!fixed && col == col_ && row == row_ && hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Text), 1, Qt::DotLine));
        painter.drawRect(rect.adjusted(1, 1, -2, -2));
      }
    }
  };
  for (int row = TopRow(); row < last; ++row) paint_row(row);
  for (int row = 0; row < fixed_rows_; ++row) paint_row(row);
}

void TDrawGrid::mousePressEvent(QMouseEvent* Event) {
  int col, row;
  if (Event->button() != Qt::LeftButton || !CellAt(Event->position().toPoint(), col, row)) return;
  if (col < fixed_cols_ || row < fixed_rows_) return;
  // Set directly and not through SetCurrent, so a press on the cut-off bottom row does not scroll
  // the grid under the mouse. It precedes the callback, so the owner finds the new cell in Col()
  // and Row().
  col_ = col;
  row_ = row;
  if (OnMouseDown) OnMouseDown(col, row);
  viewport()->update();
}

// Qt sends the second press of a double click here and not to mousePressEvent, so OnMouseDown runs
// once, for the first press, which has already made the cell current.
void TDrawGrid::mouseDoubleClickEvent(QMouseEvent* Event) {
  int col, row;
  if (Event->button() != Qt::LeftButton || !CellAt(Event->position().toPoint(), col, row)) return;
  if (col < fixed_cols_ || row < fixed_rows_) return;
  if (OnDblClick) OnDblClick();
}

void TDrawGrid::ShowHint(int32_t Code, const QPoint& GlobalPos) {
  if (Code < 0) {
    hint_.clear();
    return QToolTip::hideText();
  }
  hint_ = HintText(Code);
  QToolTip::showText(GlobalPos + QPoint(20, 20), Q(hint_), this);
}

void TDrawGrid::mouseMoveEvent(QMouseEvent* Event) {
  int col, row;
  // The default Code of -1 stands when the mouse is over a header or outside the cells, and
  // ShowHint then hides the hint.
  TCell cell;
  if (OnCell && CellAt(Event->position().toPoint(), col, row) && col >= fixed_cols_ && row >= fixed_rows_)
    cell = OnCell(col, row);
  ShowHint(cell.Code, Event->globalPosition().toPoint());
}

void TDrawGrid::leaveEvent(QEvent* Event) {
  ShowHint(-1, QPoint());
  QAbstractScrollArea::leaveEvent(Event);
}

void TDrawGrid::keyPressEvent(QKeyEvent* Event) {
  // The moves work on copies that may leave the grid; SetCurrent clamps them, so Left in the first
  // column stays there and does not wrap to the row above.
  int col = col_, row = row_;
  switch (Event->key()) {
    case Qt::Key_Left: --col; break;
    case Qt::Key_Right: ++col; break;
    case Qt::Key_Up: --row; break;
    case Qt::Key_Down: ++row; break;
    case Qt::Key_PageUp: row -= VisibleRows(); break;
    case Qt::Key_PageDown: row += VisibleRows(); break;
    case Qt::Key_Home:
      if (Event->modifiers() & Qt::ControlModifier) row = fixed_rows_;
      col = fixed_cols_;
      break;
    case Qt::Key_End:
      if (Event->modifiers() & Qt::ControlModifier) row = LastRow();
      col = col_count_ - 1;
      break;
    case Qt::Key_Space:
      // The row test matters when there are only header rows, as row_ then points past the last
      // one.
      if (OnMouseDown && row_ < row_count_) OnMouseDown(col_, row_);
      viewport()->update();
      return;
    // The base class ignores keys it has no use for, which lets Enter and Escape reach the dialog.
    default: return QAbstractScrollArea::keyPressEvent(Event);
  }
  SetCurrent(col, row);
}

void TDrawGrid::resizeEvent(QResizeEvent* Event) {
  QAbstractScrollArea::resizeEvent(Event);
  // The owner may change the cell size here, and the scroll range depends on it, so the range is
  // worked out afterwards.
  if (OnResize) OnResize();
  UpdateScrollBars();
}

}  // namespace vtq
