// Caret components, checked by the pixels they leave on an image canvas.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <string>
#include <vector>

#include "editor/core/caret_qt.h"
#include "support/qt_application.h"

namespace vtq {
namespace {

// The box of non-white pixels: left, top, right and bottom (exclusive).
TRect Covered(const QImage& img) {
  // The box starts inside out, so the first non-white pixel sets all four edges; a lone pixel at
  // (9, 5) gives 9, 5, 10, 6.
  TRect box{img.width(), img.height(), -1, -1};
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixelColor(x, y) != QColor(Qt::white)) {
        box.Left = std::min(box.Left, x);
        box.Top = std::min(box.Top, y);
        box.Right = std::max(box.Right, x + 1);
        box.Bottom = std::max(box.Bottom, y + 1);
      }
  // Right stays -1 when all pixels are white; the empty TRect returned then is what the tests
  // compare with for "nothing drawn".
  return box.Right < 0 ? TRect{} : box;
}

class CaretTest : public test::QtApplicationTest {
 protected:
  void SetUp() override {
    canvas.fill(Qt::white);
  }
  // Canvas and cell go in before the caret turns visible, so the first drawing has its place and a
  // RepaintHandler set earlier counts no repaint.
  void Show(TKVCaretPainted& caret, const TRect& cell, bool rtl = false) {
    caret.SetCanvas(&canvas);
    caret.SetRect(cell, rtl);
    caret.SetVisible(true);
  }
  QImage canvas{48, 40, QImage::Format_RGB32};
};

TEST_F(CaretTest, ShapesCoverTheirRows) {
  // Each case builds its own caret, so that the width or Below can be set before the first
  // drawing. An empty textBounds cuts nothing; with 10 as the left bound the block at 6 to 14
  // keeps only 10 to 14, while the bar may still reach out to 9.
  struct Case {
    const char* name;
    std::function<std::unique_ptr<TKVCaretPainted>()> make;
    TRect textBounds, cell;
    bool rtl;
    TRect covered;
  } cases[] = {
      {"bar at the first column is drawn whole", [] { return std::make_unique<TKVCaretBar>(); },
       {10, 0, 40, 40}, {10, 5, 18, 20}, false, {9, 5, 11, 20}},
      {"block there is clipped", [] { return std::make_unique<TKVCaretSquare>(); },
       {10, 0, 40, 40}, {6, 5, 14, 20}, false, {10, 5, 14, 20}},
      {"3-pixel bar", [] {
         auto c = std::make_unique<TKVCaretBar>();
         // The bar starts half its width, rounded down, before the cell's edge: 20 - 1 = 19, and
         // 19 + 3 = 22.
         c->SetWidth(3);
         return c;
       },
       {}, {20, 5, 28, 20}, false, {19, 5, 22, 20}},
      {"3-pixel bar in right-to-left text", [] {
         auto c = std::make_unique<TKVCaretBar>();
         // In right-to-left text the edge is the cell's right one: 28 - 1 = 27, and 27 + 3 = 30.
         c->SetWidth(3);
         return c;
       },
       {}, {20, 5, 28, 20}, true, {27, 5, 30, 20}},
      {"half block", [] { return std::make_unique<TKVCaretHalf>(); }, {}, {4, 0, 12, 15}, false, {4, 7, 12, 15}},
      {"underline", [] { return std::make_unique<TKVCaretBottom>(); }, {}, {4, 6, 12, 20}, false, {4, 18, 12, 20}},
      {"underline below", [] {
         auto c = std::make_unique<TKVCaretBottom>();
         // Below moves the two-row line down by one row, from 18..20 to 19..21, so its lower row
         // lies under the cell.
         c->SetBelow(true);
         return c;
       },
       {}, {4, 6, 12, 20}, false, {4, 19, 12, 21}},
      {"outside the text draws nothing", [] { return std::make_unique<TKVCaretSquare>(); },
       {10, 0, 40, 40}, {0, 5, 8, 20}, false, {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    canvas.fill(Qt::white);
    auto caret = c.make();
    // Showing draws at once, so the bounds must be in place before Show.
    caret->TextBounds = c.textBounds;
    Show(*caret, c.cell, c.rtl);
    EXPECT_EQ(Covered(canvas), c.covered);
    caret->SetVisible(false);
    EXPECT_EQ(Covered(canvas), TRect{}) << "hiding restores the pixels";
  }
}

TEST_F(CaretTest, FlagDirection) {
  // The expected direction is keyboardRtl if flagKeyboard is set and textRtl otherwise. The text
  // direction alone decides at which edge of the cell the bar stands.
  struct Case {
    bool flagKeyboard, keyboardRtl, textRtl, pointsLeft;
  } cases[] = {
      {true, true, false, true},    // the keyboard wins while FlagKeyboard
      {true, false, false, false},
      {false, true, false, false},  // without it the text decides
      {false, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.flagKeyboard) + std::to_string(c.keyboardRtl) + std::to_string(c.textRtl));
    canvas.fill(Qt::white);
    TKVCaretFlag flag;
    flag.FlagKeyboard = c.flagKeyboard;
    flag.SetKeyboardRightToLeft(c.keyboardRtl);
    Show(flag, {20, 10, 28, 30}, c.textRtl);
    const int x = c.textRtl ? 28 : 20;
    const TRect box = Covered(canvas);
    EXPECT_EQ(box.Top, 10);
    EXPECT_EQ(box.Bottom, 30);
    if (c.pointsLeft) {
      // With x = 28 the box runs from 23 to 29: 4 pixels of flag, then the 2-pixel bar from 27.
      EXPECT_EQ(box.Left, x - 1 - 4) << "a flag of 4 pixels to the left of the bar";
      EXPECT_EQ(box.Right, x + 1);
    } else {
      EXPECT_EQ(box.Left, x - 1);
      EXPECT_EQ(box.Right, x + 1 + 4);
    }
    EXPECT_EQ(flag.FlagPointsLeft(), c.pointsLeft);
  }
}

TEST_F(CaretTest, FlagIsCutToALowCell) {
  TKVCaretFlag flag;
  Show(flag, {20, 10, 28, 13});
  const TRect box = Covered(canvas);
  EXPECT_EQ(box.Top, 10);
  EXPECT_EQ(box.Bottom, 13) << "the triangle stops at the cell's bottom";
  // Only an upper limit: the bar ends at 21, and a flag cut to three rows need not reach its full
  // 4 pixels.
  EXPECT_LE(box.Right, 19 + 2 + 4);
}

TEST_F(CaretTest, BlinkingCaretMovedInItsOffPhaseShowsAtOnce) {
  TKVCaretBlinkingBar caret;
  Show(caret, {10, 5, 18, 20});
  EXPECT_TRUE(caret.Shown);
  EXPECT_TRUE(caret.Timer->isActive());
  // The tick is called by hand, so the phase changes without waiting for the timer.
  caret.BlinkTick();
  EXPECT_FALSE(caret.Shown);
  EXPECT_EQ(Covered(canvas), TRect{});
  caret.SetRect({30, 5, 38, 20}, false);
  EXPECT_TRUE(caret.Shown);
  EXPECT_EQ(Covered(canvas), (TRect{29, 5, 31, 20}));
  EXPECT_TRUE(caret.Timer->isActive()) << "restarted: the next hide comes a full interval later";
  caret.SetVisible(false);
  EXPECT_FALSE(caret.Timer->isActive());
  caret.BlinkTick();
  EXPECT_FALSE(caret.Shown) << "an invisible caret does not blink";
}

TEST_F(CaretTest, AlternatingCaretSwitchesPhaseAlsoWhenHidden) {
  TKVCaretAlternatingSquare caret;
  EXPECT_TRUE(caret.Timer->isActive());
  EXPECT_EQ(caret.BlinkInterval(), 500u);
  // The phase flips while the caret is still hidden, so Show draws in red straight away and the
  // next tick goes back to black.
  caret.AlternateTick();
  EXPECT_TRUE(caret.AlternatePhase);
  Show(caret, {10, 5, 18, 20});
  EXPECT_EQ(canvas.pixelColor(12, 10), QColor(Qt::red)) << "drawn in the phase's colour";
  caret.AlternateTick();
  EXPECT_EQ(canvas.pixelColor(12, 10), QColor(Qt::black));
  // The same colour again still redraws.
  canvas.setPixelColor(12, 10, Qt::green);
  // The green pixel turns black only if the caret really draws again. SetWidth differs: it skips
  // an unchanged value.
  caret.SetColor(caret.Color());
  EXPECT_EQ(canvas.pixelColor(12, 10), QColor(Qt::black));
}

TEST_F(CaretTest, WritersRedrawOnlyOnChange) {
  TKVCaretBar caret;
  int repaints = 0;
  caret.RepaintHandler = [&](TKVCaretPainted*, const TRect&) { ++repaints; };
  Show(caret, {10, 5, 18, 20});
  // A new bar is already 2 pixels wide.
  caret.SetWidth(2);
  EXPECT_EQ(repaints, 0) << "the same width does not redraw";
  caret.SetWidth(4);
  EXPECT_EQ(repaints, 1);
  // Half of 4 is 2, so the bar now runs from 10 - 2 = 8 to 12.
  EXPECT_EQ(caret.SavedRect, (TRect{8, 5, 12, 20}));
}

TEST_F(CaretTest, PaintBracket) {
  TKVCaretBar invisible;
  invisible.SetCanvas(&canvas);
  invisible.BeginPaint();
  invisible.EndPaint();
  EXPECT_FALSE(invisible.Visible);

  TKVCaretBar caret;
  int repaints = 0;
  caret.RepaintHandler = [&](TKVCaretPainted*, const TRect&) { ++repaints; };
  Show(caret, {10, 5, 18, 20});
  caret.BeginPaint();
  EXPECT_TRUE(caret.Visible);
  canvas.fill(Qt::white);  // the view paints over the caret
  caret.EndPaint();
  // EndPaint draws the caret without going through RepaintHandler, so painting the view does not
  // ask for yet another repaint.
  EXPECT_EQ(repaints, 0);
  EXPECT_EQ(Covered(canvas), (TRect{9, 5, 11, 20})) << "drawn again after the paint";
}

// Logs each call as text, so one comparison checks the calls, their arguments and their order.
struct FakeCaretView : ICaretView {
  std::vector<std::string> log;
  void CreateSystemCaret(int32_t w, int32_t h) override {
    log.push_back("create " + std::to_string(w) + "x" + std::to_string(h));
  }
  void SetSystemCaretPos(int32_t x, int32_t y) override {
    log.push_back("pos " + std::to_string(x) + "," + std::to_string(y));
  }
  void ShowSystemCaret() override { log.push_back("show"); }
  void DestroySystemCaret() override { log.push_back("destroy"); }
};

TEST_F(CaretTest, SystemCaret) {
  // Declared before the caret, so the view outlives the caret that points to it.
  FakeCaretView view;
  TKVCaretWindows caret;
  caret.SetView(&view);
  caret.SetRect({10, 5, 18, 20}, false);
  caret.SetVisible(true);
  EXPECT_EQ(view.log, (std::vector<std::string>{"create 2x15", "pos 9,5", "show"}));
  view.log.clear();
  caret.SetRect({30, 25, 38, 40}, false);
  EXPECT_EQ(view.log, (std::vector<std::string>{"pos 29,25"})) << "the same height only moves it";
  view.log.clear();
  caret.SetRect({30, 25, 38, 30}, true);
  // The height falls from 15 to 5, so the caret is destroyed and created anew. Its x is the right
  // edge less one: 38 - 1 = 37.
  EXPECT_EQ(view.log, (std::vector<std::string>{"destroy", "create 2x5", "pos 37,25", "show"}));
  view.log.clear();
  caret.Detach();
  EXPECT_EQ(view.log, (std::vector<std::string>{"destroy"}));
  EXPECT_EQ(caret.View, nullptr);
}

TEST_F(CaretTest, PaintedCaretKeepsTheSystemCaretInStep) {
  FakeCaretView view;
  TKVCaretBar caret;
  caret.SetView(&view);
  caret.SetCanvas(&canvas);
  caret.SetRect({10, 5, 18, 20}, false);
  caret.SetVisible(true);
  caret.SetRect({20, 5, 28, 20}, true);
  // No "show" is logged, since the visible bar is the one painted on the canvas. The x is the
  // cell's right edge itself, 28, without the shift by one that TKVCaretWindows makes.
  EXPECT_EQ(view.log, (std::vector<std::string>{"create 1x15", "pos 28,5"}));
  EXPECT_TRUE(caret.SelfPainted);
  EXPECT_TRUE(caret.BetweenChars);
  EXPECT_FALSE(TKVCaretHalf().BetweenChars);
}

}  // namespace
}  // namespace vtq
