/*
 * Draws a scrolling grid that stores no cell contents: painting and hovering ask OnCell for a cell
 * whenever they need it, so a change in the data needs just a repaint of the viewport. SetRowCount
 * and a resize recompute the scroll range, which counts whole rows. The scroll bar's value then
 * links a line on screen to a row, and paintEvent and CellAt must use the same mapping, or the
 * hint would name another character than the one drawn.
 */
#include "panels/char_grid_qt.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <cstdio>
#include <cstring>

#include "text/unicode.h"

namespace vtq {

namespace {

QString Q(const std::u16string& Text) { return QString::fromUtf16(Text.data(), qsizetype(Text.size())); }

constexpr TUnicodeCategorySet kCrossed =
    UnicodeCategoryBit(ugcCc) | UnicodeCategoryBit(ugcCf) | UnicodeCategoryBit(ugcCs) | UnicodeCategoryBit(ugcCo) |
    UnicodeCategoryBit(ugcCn);

}  // namespace

TCharGrid::TCharGrid(QWidget* Parent) : QAbstractScrollArea(Parent) {
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
}

std::u16string TCharGrid::HintText(int32_t Code) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "\\u%04X (%d)", unsigned(Code), int(Code));
  return std::u16string(buffer, buffer + std::strlen(buffer));
}

TCharGrid::TCell TCharGrid::CharCell(char16_t Ch, int32_t Code) {
  TCell cell;
  // The code is kept for a crossed cell too, so hovering it still shows a hint.
  cell.Code = Code;
  if (UnicodeCategoryBit(UnicodeCategoryTable()[Ch]) & kCrossed) {
    cell.Kind = TCell::ckCross;
  } else {
    cell.Kind = TCell::ckChar;
    cell.Text = std::u16string(1, Ch);
  }
  return cell;
}

void TCharGrid::SetRowCount(int Rows) {
  rows_ = Rows;
  UpdateScrollBar();
  viewport()->update();
}

void TCharGrid::UpdateScrollBar() {
  // A viewport 250 high with cells of 24 shows 10 whole rows, so 100 rows scroll from 0 to 90. The
  // inner maximum avoids a division by zero.
  const int visible = std::max(1, viewport()->height() / std::max(1, CellSize));
  verticalScrollBar()->setRange(0, std::max(0, rows_ - visible));
  verticalScrollBar()->setPageStep(visible);
}

int TCharGrid::ColLeft(int Col) const {
  if (FixedCol) return Col == 0 ? 0 : FixedColWidth + (Col - 1) * CellSize;
  return Col * CellSize;
}

int TCharGrid::ColWidth(int Col) const { return FixedCol && Col == 0 ? FixedColWidth : CellSize; }

bool TCharGrid::CellAt(const QPoint& P, int& Col, int& Row) const {
  if (P.x() < 0 || P.y() < 0) return false;
  Col = -1;
  for (int c = 0; c < ColCount; ++c)
    if (P.x() >= ColLeft(c) && P.x() < ColLeft(c) + ColWidth(c)) Col = c;
  if (Col < 0) return false;
  const int line = P.y() / std::max(1, CellSize);
  // The fixed header row stays on top; the other rows scroll under it.
  if (FixedRow && line == 0)
    Row = 0;
  else
    Row = line + verticalScrollBar()->value();
  return Row < rows_;
}

void TCharGrid::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const QPalette& pal = palette();
  painter.fillRect(viewport()->rect(), pal.base());
  QFont font = this->font();
  font.setPixelSize(std::max(4, CellSize - 2));
  painter.setFont(font);
  const int first = verticalScrollBar()->value();
  const int lines = viewport()->height() / std::max(1, CellSize) + 1;
  for (int line = 0; line < lines; ++line) {
    const int row = FixedRow && line == 0 ? 0 : line + first;
    if (row >= rows_) break;
    for (int col = 0; col < ColCount; ++col) {
      const QRect r(ColLeft(col), line * CellSize, ColWidth(col), CellSize);
      const TCell cell = OnCell ? OnCell(col, row) : TCell{};
      if (cell.Kind == TCell::ckHeader) {
        painter.fillRect(r, pal.button());
        painter.setPen(pal.buttonText().color());
        painter.drawText(r, Qt::AlignCenter, Q(cell.Text));
      } else {
        if (cell.Highlight) painter.fillRect(r, pal.highlight());
        painter.setPen(cell.Highlight ? pal.highlightedText().color() : pal.text().color());
        if (cell.Kind == TCell::ckChar) {
          painter.drawText(r, Qt::AlignCenter, Q(cell.Text));
        } else if (cell.Kind == TCell::ckCross || cell.Kind == TCell::ckEmpty) {
          painter.drawLine(r.topLeft(), r.bottomRight());
          painter.drawLine(r.topRight(), r.bottomLeft());
        }
      }
      painter.setPen(pal.mid().color());
      // drawRect with a one-pixel pen reaches one pixel past the rectangle's width and height,
      // hence the smaller rectangle.
      painter.drawRect(r.adjusted(0, 0, -1, -1));
    }
  }
}

void TCharGrid::resizeEvent(QResizeEvent* Event) {
  QAbstractScrollArea::resizeEvent(Event);
  // OnResize may change CellSize, from which the scroll range is worked out, so it runs first.
  if (OnResize) OnResize(*this, verticalScrollBar()->sizeHint().width());
  UpdateScrollBar();
}

void TCharGrid::mouseMoveEvent(QMouseEvent* Event) {
  int col = 0, row = 0;
  const QPoint p = Event->position().toPoint();
  TCell cell;
  if (CellAt(p, col, row) && OnCell) cell = OnCell(col, row);
  if (cell.Kind != TCell::ckHeader && cell.Code >= 0) {
    hint_ = HintText(cell.Code);
    QToolTip::showText(viewport()->mapToGlobal(p + QPoint(20, 20)), Q(hint_), this);
  } else {
    hint_.clear();
    QToolTip::hideText();
  }
}

void TCharGrid::leaveEvent(QEvent* Event) {
  hint_.clear();
  QToolTip::hideText();
  QAbstractScrollArea::leaveEvent(Event);
}

}  // namespace vtq
