// The mosaic artwork: its geometry by screen resolution, the cell colours,
// the frame a later background leaves, the smoothed grid, and glyph paths.
#include "shell/mosaic.h"

#include <gtest/gtest.h>

#include <QPainter>

#include "shell_test.h"

namespace vtq {
namespace {

class MosaicTest : public ::testing::Test {
 protected:
  void SetUp() override { shell_test::App(); }
  // Random numbers that repeat: 0.0, 0.1, ... 1.9, 0.0, ...
  static TKavrelineMosaic::TRandom Fixed() {
    auto n = std::make_shared<int>(0);
    return [n] { return static_cast<float>((*n)++ % 20) / 10.0f; };
  }
};

TEST_F(MosaicTest, GeometryFollowsTheScreenResolution) {
  struct Case {
    int Dpi, Cell, Gap, Width, Height;
  };
  const Case cases[] = {{96, 18, 1, 901, 451},
                        {120, 24, 1, 50 * 24 + 1, 25 * 24 + 1},
                        {144, 24, 1, 50 * 24 + 1, 25 * 24 + 1},  // 4.5 rounds to 4
                        {192, 36, 2, 50 * 36 + 2, 25 * 36 + 2}};
  for (const Case& c : cases) {
    TKavrelineMosaic m;
    m.Create(50, 25, c.Dpi, Fixed());
    EXPECT_EQ(m.CellSize(), c.Cell) << c.Dpi;
    EXPECT_EQ(m.Gap(), c.Gap) << c.Dpi;
    EXPECT_EQ(m.Image().size(), QSize(c.Width, c.Height)) << c.Dpi;
    EXPECT_DOUBLE_EQ(m.Resolution(), c.Cell / 18.0 * 96);
  }
  // At most 200 cells each way.
  TKavrelineMosaic big;
  big.Create(500, 250, 96, Fixed());
  EXPECT_EQ(big.Columns(), 200);
  EXPECT_EQ(big.Rows(), 200);
  EXPECT_EQ(big.Image().width(), 200 * 18 + 1);
}

TEST_F(MosaicTest, GridValuesAverageTheirNeighbours) {
  TKavrelineMosaic m;
  m.CreateGrid(3, 2, 96, Fixed());
  // Column by column: (v + left + above + above-left) / 5, 0.5 outside.
  std::vector<float> v{0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
  const float c00 = (v[0] + 0.5f + 0.5f + 0.5f) / 5, c01 = (v[1] + 0.5f + c00 + 0.5f) / 5;
  const float c10 = (v[2] + c00 + 0.5f + 0.5f) / 5, c11 = (v[3] + c01 + c10 + c00) / 5;
  EXPECT_FLOAT_EQ(m.Value(0, 0), c00);
  EXPECT_FLOAT_EQ(m.Value(0, 1), c01);
  EXPECT_FLOAT_EQ(m.Value(1, 0), c10);
  EXPECT_FLOAT_EQ(m.Value(1, 1), c11);
}

TEST_F(MosaicTest, CellsBlendTheirColoursAndLaterBackgroundsLeaveAFrame) {
  TKavrelineMosaic m;
  m.CreateGrid(6, 4, 96, Fixed());
  for (int c = 0; c < 6; ++c)
    for (int r = 0; r < 4; ++r) m.SetValue(c, r, 0.5f);
  m.PaintCells(TKavrelineMosaic::kBaseBackground, QColor(0, 100, 200), QColor(200, 0, 100), 0, 0, 5, 3);
  EXPECT_EQ(m.Image().pixelColor(9, 9), QColor(100, 50, 150));                // the midpoint
  EXPECT_EQ(m.Image().pixelColor(0, 0), TKavrelineMosaic::kBaseBackground);  // the gap
  EXPECT_EQ(m.Background(), TKavrelineMosaic::kBaseBackground);
  // Darkening the pixels 36..71 × 18..53 takes cells 2..4 × 1..3 (the right and bottom
  // edges' cells count): a frame of the averaged backgrounds, the new background inside.
  m.DarkenRect(QRect(QPoint(36, 18), QPoint(71, 53)));
  const QColor average((64 + 32) >> 1, (40 + 12) >> 1, 0);
  EXPECT_EQ(m.Image().pixelColor(36, 18), average);
  EXPECT_EQ(m.Image().pixelColor(5 * 18, 40), average);  // the frame's right edge
  EXPECT_EQ(m.Image().pixelColor(4 * 18, 40), TKavrelineMosaic::kDarkBackground);  // a gap inside
  EXPECT_EQ(m.Image().pixelColor(5 * 18 + 1, 40), QColor(100, 50, 150));  // the next cell keeps its colour
  EXPECT_EQ(m.Image().pixelColor(40, 22), QColor(96, 60, 0));  // a dark cell: mid of (64,24,0) and (128,96,0)
  EXPECT_EQ(m.Background(), TKavrelineMosaic::kBaseBackground);  // fixed by the first painting
  EXPECT_EQ(m.Image().pixelColor(9, 9), QColor(100, 50, 150));   // cells outside stay
  // A range beyond the mosaic is clipped to it.
  m.PaintCells(TKavrelineMosaic::kDarkBackground, Qt::black, Qt::white, 4, 2, 400, 400);
  EXPECT_EQ(m.Image().pixelColor(5 * 18 + 9, 3 * 18 + 9), QColor(127, 127, 127));
}

TEST_F(MosaicTest, GlyphPathsOverTheMosaic) {
  TKavrelineMosaic m;
  m.Create(20, 10, 96, Fixed());
  // A square and a triangle inside it (the odd-even rule leaves a hole).
  const std::vector<QPointF> points{{20, 20}, {160, 20}, {160, 160}, {20, 160}, {60, 60}, {120, 60}, {90, 120}};
  const std::vector<uint8_t> types{mptStart, mptLine, mptLine, mptLine | mptCloseSubpath, mptStart, mptLine,
                                   mptLine | mptCloseSubpath};
  m.DrawTexturedPath(QColor(48, 96, 32), QColor(96, 192, 48), QColor(255, 255, 128), QColor(24, 48, 16), points, types,
                     m.LineUnit(), 0, 0);
  m.DrawGradientPath(Qt::white, QColor(192, 192, 192), m.Background(), points, types, m.LineUnit(), 190, 0);
  const QColor inTextured = m.Image().pixelColor(40, 40);
  EXPECT_GT(inTextured.green(), inTextured.red());  // green texture
  const QColor hole = m.Image().pixelColor(90, 80);
  EXPECT_GT(hole.red(), hole.green() - 100);  // the base mosaic shows through the hole
  // The gradient runs from white at the top to silver at the bottom.
  EXPECT_GT(m.Image().pixelColor(230, 23).red(), 245);
  EXPECT_LT(m.Image().pixelColor(230, 155).red(), 205);
  QImage logo(40, 40, QImage::Format_ARGB32);
  logo.fill(Qt::blue);
  m.DrawImage(logo, 192, 300, 100);  // half size at 96 dpi
  EXPECT_EQ(m.Image().pixelColor(310, 110), QColor(Qt::blue));
  EXPECT_NE(m.Image().pixelColor(330, 130), QColor(Qt::blue));
  if (const char* dir = std::getenv("VTQ_UI_GRABS")) m.Image().save(QString(dir) + "/mosaic.png");
}

}  // namespace
}  // namespace vtq
