#pragma once
// The mosaic artwork of the About box and the product dialogs: a grid of
// small coloured squares, each blending two colours by a smoothed random
// value, painted at the screen's resolution, with vector glyphs filled with
// mosaic texture or a gradient and pictures laid on top.
#include <QColor>
#include <QImage>
#include <QPointF>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QPainterPath;

namespace vtq {

// The cell size for a screen resolution: (dpi / 32, a half rounded to the
// even neighbour) × 6; 18 at 96 dpi, 24 at 120 and 144 dpi, 36 at 192 dpi.
int32_t MosaicCellSize(int32_t PixelsPerInch);

// Point types of a glyph outline, as the path encoding of the platform's
// vector graphics: a start, a line or a Bézier point, and a flag that closes
// the subpath after the point.
enum TMosaicPointType : uint8_t { mptStart = 0, mptLine = 1, mptBezier = 3, mptCloseSubpath = 0x80 };

class TKavrelineMosaic {
 public:
  static constexpr int32_t kMaxCells = 200;

  // Random numbers in [0, 2) for FillGrid; a fixed generator makes pictures repeat.
  using TRandom = std::function<float()>;

  // A grid of Columns × Rows cells (each at most 200) at a screen resolution.
  void CreateGrid(int32_t Columns, int32_t Rows, int32_t PixelsPerInch, TRandom Random);
  // CreateGrid, then every cell painted in the base colours.
  void Create(int32_t Columns, int32_t Rows, int32_t PixelsPerInch, TRandom Random);
  void FillGrid(int32_t FirstColumn, int32_t FirstRow, int32_t LastColumn, int32_t LastRow);
  // Cells outside the mosaic are left out.
  void PaintCells(QColor Background, QColor First, QColor Second, int32_t FirstColumn, int32_t FirstRow,
                  int32_t LastColumn, int32_t LastRow);
  void PaintRect(QColor Background, QColor First, QColor Second, const QRect& Rect);
  void DarkenRect(const QRect& Rect);
  // A glyph outline (points in line units) filled with mosaic texture, or
  // with a vertical gradient, over a drop shadow and inside an outline.
  void DrawTexturedPath(QColor Background, QColor First, QColor Second, QColor Outline, const std::vector<QPointF>& Points,
                        const std::vector<uint8_t>& Types, double Scale, double X, double Y);
  void DrawGradientPath(QColor Top, QColor Bottom, QColor Outline, const std::vector<QPointF>& Points,
                        const std::vector<uint8_t>& Types, double Scale, double X, double Y);
  // A picture laid out at DesignResolution, scaled to the mosaic's resolution.
  void DrawImage(const QImage& Picture, double DesignResolution, int32_t X, int32_t Y);

  QImage& Image() { return image_; }
  const QImage& Image() const { return image_; }
  float Value(int32_t Column, int32_t Row) const { return grid_[static_cast<size_t>(Column)][static_cast<size_t>(Row)]; }
  void SetValue(int32_t Column, int32_t Row, float V) { grid_[static_cast<size_t>(Column)][static_cast<size_t>(Row)] = V; }
  int32_t CellSize() const { return cellSize_; }
  int32_t Gap() const { return gap_; }
  int32_t Columns() const { return columns_; }
  int32_t Rows() const { return rows_; }
  double Resolution() const { return resolution_; }
  double LineUnit() const { return lineUnit_; }
  double ShadowOffset() const { return shadowOffset_; }
  QColor Background() const { return background_; }  // invalid until the first painting

  static const QColor kBaseBackground, kBaseFirst, kBaseSecond, kDarkBackground, kDarkFirst, kDarkSecond;

 private:
  QPainterPath PathOf(const std::vector<QPointF>& Points, const std::vector<uint8_t>& Types, double Scale, double X,
                      double Y) const;
  std::vector<std::array<float, kMaxCells>> grid_ = std::vector<std::array<float, kMaxCells>>(kMaxCells);
  QImage image_;
  TRandom random_;
  int32_t pixelsPerInch_ = 96;
  double resolution_ = 96;
  int32_t gap_ = 1, cellSize_ = 18, halfCell_ = 9, thirdCell_ = 6;
  int32_t columns_ = 0, rows_ = 0;
  double shadowOffset_ = 3.6, lineUnit_ = 1;
  QColor background_, first_, second_;
};

}  // namespace vtq
