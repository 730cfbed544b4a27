/*
 * Builds a picture of small coloured squares in image_ and draws glyph outlines and pictures onto
 * it. CreateGrid comes first: it derives the pixel measures from the cell size, allocates the
 * image and fills grid_ with smoothed random values. PaintCells turns those values into colours,
 * and its first run after CreateGrid also floods the whole image with the background. The drawing
 * methods paint over the result, so a later PaintCells on the same cells covers their work.
 */
#include "shell/mosaic.h"

#include <QBrush>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace vtq {

const QColor TKavrelineMosaic::kBaseBackground{64, 40, 0};
const QColor TKavrelineMosaic::kBaseFirst{128, 48, 0};
const QColor TKavrelineMosaic::kBaseSecond{255, 192, 0};
const QColor TKavrelineMosaic::kDarkBackground{32, 12, 0};
const QColor TKavrelineMosaic::kDarkFirst{64, 24, 0};
const QColor TKavrelineMosaic::kDarkSecond{128, 96, 0};

int32_t MosaicCellSize(int32_t PixelsPerInch) {
  return static_cast<int32_t>(std::nearbyint(PixelsPerInch / 32.0)) * 6;
}

void TKavrelineMosaic::CreateGrid(int32_t Columns, int32_t Rows, int32_t PixelsPerInch, TRandom Random) {
  random_ = std::move(Random);
  pixelsPerInch_ = PixelsPerInch;
  // A very low resolution rounds to a cell size of 0, at 16 dpi for instance; the floor of 6 keeps
  // PaintRect from dividing by zero.
  cellSize_ = std::max(MosaicCellSize(PixelsPerInch), 6);
  gap_ = cellSize_ / 18;
  halfCell_ = cellSize_ / 2;
  thirdCell_ = cellSize_ / 3;
  // The measures follow the cell, not the exact dpi: 120 dpi gives 24-pixel cells and so a
  // resolution of 24 / 18 × 96 = 128.
  resolution_ = cellSize_ / 18.0 * 96.0;
  shadowOffset_ = cellSize_ / 5.0;
  lineUnit_ = cellSize_ / 18.0;
  // The grid holds 200 × 200 cells.
  columns_ = std::clamp(Columns, 1, kMaxCells);
  rows_ = std::clamp(Rows, 1, kMaxCells);
  // The extra gap_ closes the right and bottom edges: 10 columns of 18 pixels with a gap of 1 make
  // 181 pixels.
  image_ = QImage(columns_ * cellSize_ + gap_, rows_ * cellSize_ + gap_, QImage::Format_ARGB32_Premultiplied);
  image_.fill(Qt::black);
  FillGrid(0, 0, columns_ - 1, rows_ - 1);
  background_ = QColor();
}

void TKavrelineMosaic::Create(int32_t Columns, int32_t Rows, int32_t PixelsPerInch, TRandom Random) {
  CreateGrid(Columns, Rows, PixelsPerInch, std::move(Random));
  PaintCells(kBaseBackground, kBaseFirst, kBaseSecond, 0, 0, columns_ - 1, rows_ - 1);
}

// A cell is a fifth of the sum of a random number and its left, upper and upper-left neighbours,
// with 0.5 standing in beyond the edge. Going down the columns from the left has these neighbours
// ready in time. A random 1 gives the corner cell (1 + 1.5) / 5 = 0.5.
void TKavrelineMosaic::FillGrid(int32_t FirstColumn, int32_t FirstRow, int32_t LastColumn, int32_t LastRow) {
  FirstColumn = std::max(FirstColumn, 0);
  FirstRow = std::max(FirstRow, 0);
  LastColumn = std::min(LastColumn, kMaxCells - 1);
  LastRow = std::min(LastRow, kMaxCells - 1);
  for (int32_t c = FirstColumn; c <= LastColumn; ++c)
    for (int32_t r = FirstRow; r <= LastRow; ++r) {
      float v = random_ ? random_() : 1.0f;
      v += c > 0 ? Value(c - 1, r) : 0.5f;
      v += r > 0 ? Value(c, r - 1) : 0.5f;
      v += c > 0 && r > 0 ? Value(c - 1, r - 1) : 0.5f;
      SetValue(c, r, v / 5);
    }
}

void TKavrelineMosaic::PaintCells(QColor Background, QColor First, QColor Second, int32_t FirstColumn,
                                  int32_t FirstRow, int32_t LastColumn, int32_t LastRow) {
  // Only the mosaic's own cells are painted.
  FirstColumn = std::max(FirstColumn, 0);
  FirstRow = std::max(FirstRow, 0);
  LastColumn = std::min(LastColumn, columns_ - 1);
  LastRow = std::min(LastRow, rows_ - 1);
  QPainter p(&image_);
  if (!background_.isValid()) {
    background_ = Background;
    first_ = First;
    second_ = Second;
    image_.fill(Background);
  } else if (FirstColumn <= LastColumn && FirstRow <= LastRow) {
    // The outermost gap lines of a repainted block also border cells outside it, so they get the
    // average of the two backgrounds; the gaps inside get the new one. background_ stays that of
    // the first painting.
    const QRect outer(QPoint(FirstColumn * cellSize_, FirstRow * cellSize_),
                      QPoint((LastColumn + 1) * cellSize_ + gap_ - 1, (LastRow + 1) * cellSize_ + gap_ - 1));
    const QColor frame((background_.red() + Background.red()) >> 1, (background_.green() + Background.green()) >> 1,
                       (background_.blue() + Background.blue()) >> 1);
    p.fillRect(outer, frame);
    p.fillRect(outer.adjusted(gap_, gap_, -gap_, -gap_), Background);
  }
  for (int32_t c = FirstColumn; c <= LastColumn; ++c)
    for (int32_t r = FirstRow; r <= LastRow; ++r) {
      // w is the share of First in 256ths: a value of 0.5 gives 128, and red 128 mixed with red
      // 255 becomes (128 × 128 + 128 × 255) >> 8 = 191.
      const int w = static_cast<int>(Value(c, r) * 256);
      auto mix = [w](int A, int B) { return (w * A + (256 - w) * B) >> 8; };
      const QColor colour(std::clamp(mix(First.red(), Second.red()), 0, 255),
                          std::clamp(mix(First.green(), Second.green()), 0, 255),
                          std::clamp(mix(First.blue(), Second.blue()), 0, 255));
      p.fillRect(QRect(QPoint(c * cellSize_ + gap_, r * cellSize_ + gap_),
                       QPoint((c + 1) * cellSize_ - 1, (r + 1) * cellSize_ - 1)),
                 colour);
    }
}

// The last cell is taken from the pixel after the rectangle, so x 0 to 17 with 18-pixel cells
// reaches columns 0 and 1.
void TKavrelineMosaic::PaintRect(QColor Background, QColor First, QColor Second, const QRect& Rect) {
  PaintCells(Background, First, Second, Rect.left() / cellSize_, Rect.top() / cellSize_,
             (Rect.right() + 1) / cellSize_, (Rect.bottom() + 1) / cellSize_);
}

void TKavrelineMosaic::DarkenRect(const QRect& Rect) { PaintRect(kDarkBackground, kDarkFirst, kDarkSecond, Rect); }

QPainterPath TKavrelineMosaic::PathOf(const std::vector<QPointF>& Points, const std::vector<uint8_t>& Types,
                                      double Scale, double X, double Y) const {
  QPainterPath path;
  path.setFillRule(Qt::OddEvenFill);
  const size_t n = std::min(Points.size(), Types.size());
  for (size_t i = 0; i < n; ++i) {
    const QPointF p(X + Points[i].x() * Scale, Y + Points[i].y() * Scale);
    const uint8_t kind = Types[i] & 0x07;
    if (kind == mptStart || path.elementCount() == 0) {
      path.moveTo(p);
    } else if (kind == mptBezier && i + 2 < n) {
      // A curve uses up three points, and the close flag is read from the last of them. With fewer
      // than three points left, the point is joined by a line instead.
      const QPointF b(X + Points[i + 1].x() * Scale, Y + Points[i + 1].y() * Scale);
      const QPointF c(X + Points[i + 2].x() * Scale, Y + Points[i + 2].y() * Scale);
      path.cubicTo(p, b, c);
      i += 2;
      if (Types[i] & mptCloseSubpath) path.closeSubpath();
      continue;
    } else {
      path.lineTo(p);
    }
    if (Types[i] & mptCloseSubpath) path.closeSubpath();
  }
  return path;
}

void TKavrelineMosaic::DrawTexturedPath(QColor Background, QColor First, QColor Second, QColor Outline,
                                        const std::vector<QPointF>& Points, const std::vector<uint8_t>& Types,
                                        double Scale, double X, double Y) {
  const QPainterPath path = PathOf(Points, Types, Scale, X, Y);
  QPainter p(&image_);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(path.translated(shadowOffset_, shadowOffset_), QColor(0, 0, 0, 0x60));
  // The pen is centred on the path and the fill below covers its inner half, so 1.5 line units of
  // outline stay visible.
  p.setPen(QPen(Outline, 3 * lineUnit_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(path);
  TKavrelineMosaic texture;
  // The texture has this mosaic's size and resolution and starts at the same origin, so the
  // squares inside the glyph line up with those around it.
  texture.CreateGrid(columns_, rows_, pixelsPerInch_, random_);
  texture.PaintCells(Background, First, Second, 0, 0, columns_ - 1, rows_ - 1);
  p.fillPath(path, QBrush(texture.Image()));
}

void TKavrelineMosaic::DrawGradientPath(QColor Top, QColor Bottom, QColor Outline, const std::vector<QPointF>& Points,
                                        const std::vector<uint8_t>& Types, double Scale, double X, double Y) {
  const QPainterPath path = PathOf(Points, Types, Scale, X, Y);
  QPainter p(&image_);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(path.translated(shadowOffset_, shadowOffset_), QColor(0, 0, 0, 0x60));
  p.setPen(QPen(Outline, 2 * lineUnit_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(path);
  const QRectF bounds = path.boundingRect();
  QLinearGradient g(QPointF(0, bounds.top()), QPointF(0, bounds.bottom()));
  g.setColorAt(0, Top);
  if (bounds.height() > 0) {
    // The top colour holds down to one cell below the picture's top edge.
    const double hold = std::clamp((cellSize_ - bounds.top()) / bounds.height(), 0.0, 1.0);
    // With 18-pixel cells, a path from y 8 to 48 holds the top colour for (18 - 8) / 40 = 0.25 of
    // its height.
    g.setColorAt(hold, Top);
  }
  g.setColorAt(1, Bottom);
  p.fillPath(path, g);
}

void TKavrelineMosaic::DrawImage(const QImage& Picture, double DesignResolution, int32_t X, int32_t Y) {
  if (Picture.isNull() || DesignResolution <= 0) return;
  QPainter p(&image_);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const double f = resolution_ / DesignResolution;
  p.drawImage(QRectF(X, Y, Picture.width() * f, Picture.height() * f), Picture);
}

}  // namespace vtq
