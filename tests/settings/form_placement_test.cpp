/*
 * Checks how a form's position is saved to and restored from an ini section, and how a form too
 * big for its work area is cut down. The tests run against a fake form that keeps bounds, window
 * state, constraints, anchors and monitors in plain public fields: a test sets them, calls the
 * placement functions and compares the fields afterwards. Ini data stays in memory and is written
 * either by the save function or key by key. Rectangles in the tables are given as left, top,
 * width and height, while TRect itself stores the right and bottom edges.
 */
#include <gtest/gtest.h>

#include "platform/mem_ini_file.h"
#include "settings/form_placement.h"

namespace vtq {
namespace {

// A form on a screen of two monitors side by side, 1920 x 1080 each, with
// a 40-pixel panel at the bottom of each work area.
class FakeForm : public IPlacementForm {
 public:
  // The centre is at x = 500, so an untouched form counts as being on monitor 0. Cases that expect
  // no move compare with these same numbers.
  TRect bounds = Bounds(100, 100, 800, 600);
  TWindowState state = wsNormal;
  TSizeConstraints constraints;
  std::vector<TMonitor> monitors = {
      {Bounds(0, 0, 1920, 1080), Bounds(0, 0, 1920, 1040)},
      {Bounds(1920, 0, 1920, 1080), Bounds(1920, 0, 1920, 1040)},
  };
  std::vector<TAnchors> anchors;
  // Only ever switched on, by SetPositionAsDesigned, so it tells whether the restoring code took
  // over the position.
  bool designed = false;
  bool autoScroll = false;

  TRect BoundsRect() const override { return bounds; }
  // Stores the rectangle as given and does not apply the constraints, so a minimum width seen in a
  // result was applied by the code under test.
  void SetBoundsRect(const TRect& r) override { bounds = r; }
  TWindowState WindowState() const override { return state; }
  void SetWindowState(TWindowState s) override { state = s; }
  TSizeConstraints Constraints() const override { return constraints; }
  void SetConstraints(const TSizeConstraints& c) override { constraints = c; }
  std::vector<TMonitor> Monitors() const override { return monitors; }
  // The horizontal centre alone picks the monitor, and the right edge is exclusive: x = 1919 is
  // monitor 0, x = 1920 is monitor 1. A centre outside them all counts as monitor 0.
  int32_t MonitorNum() const override {
    const int32_t cx = (bounds.Left + bounds.Right) / 2;
    for (size_t i = 0; i < monitors.size(); ++i)
      if (cx >= monitors[i].Bounds.Left && cx < monitors[i].Bounds.Right) return static_cast<int32_t>(i);
    return 0;
  }
  // Joins the full monitor bounds, not the work areas, so the panels are included: 0, 0 to 3840,
  // 1080 with the default monitors.
  TRect DesktopRect() const override {
    TRect d = monitors[0].Bounds;
    for (const TMonitor& m : monitors) {
      d.Left = std::min(d.Left, m.Bounds.Left), d.Top = std::min(d.Top, m.Bounds.Top);
      d.Right = std::max(d.Right, m.Bounds.Right), d.Bottom = std::max(d.Bottom, m.Bounds.Bottom);
    }
    return d;
  }
  void SetPositionAsDesigned() override { designed = true; }
  int32_t ChildCount() const override { return static_cast<int32_t>(anchors.size()); }
  TAnchors ChildAnchors(int32_t i) const override { return anchors[i]; }
  void SetChildAnchors(int32_t i, TAnchors a) override { anchors[i] = a; }
  void SetAutoScroll(bool on) override { autoScroll = on; }
  int32_t VerticalScrollBarWidth() const override { return 17; }
  int32_t HorizontalScrollBarHeight() const override { return 15; }
};

TEST(FormPlacement, SavingWritesBoundsOrTheMonitor) {
  TMemIniFile ini(u"");
  FakeForm form;
  form.bounds = Bounds(-5, 20, 640, 480);
  SaveFormSizeToIni(ini, u"Form", form);
  EXPECT_EQ(ini.GetText(), u"[Form]\r\nMax=0\r\nLeft=-5\r\nTop=20\r\nWidth=640\r\nHeight=480\r\n");
  form.state = wsMaximized;
  // Left 2000 and right 3920 give a centre of 2960, hence Monitor=1. The maximized rectangle must
  // not reach the file, or the normal size to go back to would be lost.
  form.bounds = Bounds(2000, 0, 1920, 1040);
  SaveFormSizeToIni(ini, u"Form", form);  // earlier bounds stay
  EXPECT_EQ(ini.GetText(), u"[Form]\r\nMax=1\r\nLeft=-5\r\nTop=20\r\nWidth=640\r\nHeight=480\r\nMonitor=1\r\n");
}

// No bounds are stored here, so the expected ones come from the form's default rectangle. A move
// keeps the offset inside the monitor: 100 on the first becomes 1920 + 100 = 2020 on the second. A
// number without a matching monitor leaves the form where it is, but it is still maximized.
TEST(FormPlacement, MaximizedWindowsReturnToTheirMonitor) {
  struct Case {
    const char16_t* monitor;  // stored Monitor, nullptr: none
    TRect bounds;             // expected bounds before maximizing
    bool designed;
  } cases[] = {
      {u"1", Bounds(2020, 100, 800, 600), true},   // moved onto the second monitor
      {u"0", Bounds(100, 100, 800, 600), false},   // already there
      {u"2", Bounds(100, 100, 800, 600), false},   // no longer exists
      {u"-7", Bounds(100, 100, 800, 600), false},
      {nullptr, Bounds(100, 100, 800, 600), false},
  };
  for (const Case& c : cases) {
    TMemIniFile ini(u"");
    ini.WriteBool(u"Form", u"Max", true);
    if (c.monitor) ini.WriteString(u"Form", u"Monitor", c.monitor);
    FakeForm form;
    EXPECT_TRUE(RestoreFormSize(ini, u"Form", form));
    EXPECT_EQ(form.state, wsMaximized);
    EXPECT_EQ(form.bounds, c.bounds) << (c.monitor ? "stored" : "none");
    EXPECT_EQ(form.designed, c.designed);
  }
}

// The desktop is 3840 x 1080. A form past the right edge is pulled back until the edges meet, 3840
// - 800 = 3040, and likewise at the bottom, 1080 - 600 = 480. A form that is too wide shrinks to
// 3840 and starts at 0. With a minimum width of 4000 it stays wider than the desktop and its right
// edge still ends at 3840, so its left is 3840 - 4000 = -160.
TEST(FormPlacement, StoredBoundsComeBackOntoTheDesktop) {
  struct Case {
    TRect stored;
    int32_t minWidth;
    TRect expected;
  } cases[] = {
      {Bounds(300, 200, 1000, 700), 0, Bounds(300, 200, 1000, 700)},
      {Bounds(5000, 100, 800, 600), 0, Bounds(3040, 100, 800, 600)},    // right of the desktop
      {Bounds(-900, -50, 800, 600), 0, Bounds(0, 0, 800, 600)},         // left of and above it
      {Bounds(3500, 900, 800, 600), 0, Bounds(3040, 480, 800, 600)},    // hanging over the corner
      {Bounds(10, 10, 5000, 600), 0, Bounds(0, 10, 3840, 600)},         // wider than the desktop
      {Bounds(10, 10, 5000, 600), 4000, Bounds(-160, 10, 4000, 600)},   // the minimum width wins
      {Bounds(0, 0, 800, 3000), 0, Bounds(0, 0, 800, 1080)},
  };
  for (const Case& c : cases) {
    TMemIniFile ini(u"");
    ini.WriteInteger(u"Form", u"Left", c.stored.Left);
    ini.WriteInteger(u"Form", u"Top", c.stored.Top);
    ini.WriteInteger(u"Form", u"Width", c.stored.Width());
    ini.WriteInteger(u"Form", u"Height", c.stored.Height());
    FakeForm form;
    form.constraints.MinWidth = c.minWidth;
    EXPECT_TRUE(RestoreFormSize(ini, u"Form", form));
    EXPECT_TRUE(form.designed);
    // No Max key was written, and its absence has to count as a normal window.
    EXPECT_EQ(form.state, wsNormal);
    const TRect& r = form.bounds;
    EXPECT_EQ(form.bounds, c.expected) << c.stored.Left << "," << c.stored.Top << " -> " << r.Left << "," << r.Top
                                       << " " << r.Width() << "x" << r.Height();
  }

  // An empty section, or the form's own bounds: nothing changes.
  for (const bool own : {false, true}) {
    TMemIniFile ini(u"");
    FakeForm form;
    // Saving first makes the stored bounds equal to the current ones, which must be reported as
    // false just like an empty section.
    if (own) SaveFormSizeToIni(ini, u"Form", form);
    EXPECT_FALSE(RestoreFormSize(ini, u"Form", form));
    EXPECT_EQ(form.bounds, Bounds(100, 100, 800, 600));
    EXPECT_FALSE(form.designed);
  }
}

// Cutting the height makes room for a vertical scroll bar: 600 + 17 = 617. The widened form is
// capped too: 1910 + 17 = 1927 becomes 1920, and it then counts as cut in both directions. Cutting
// only the width adds the other bar to the height: 500 + 15 = 515.
TEST(FormPlacement, TallDialogsFitTheWorkAreaAndScroll) {
  const TAnchors leftTop{akLeft, akTop};
  const TAnchors rightBottom{akRight, akBottom};
  const TAnchors all{akLeft, akTop, akRight, akBottom};
  struct Case {
    TRect bounds;
    int32_t workHeight;
    TRect expected;
    // An anchor to an edge that was cut is swapped for the opposite one: bottom becomes top, right
    // becomes left. A child still anchored there would move or be squeezed along with the
    // shrinking form instead of being reached by scrolling.
    TAnchors rightBottomBecomes, allBecomes;
    bool scrolls;
  } cases[] = {
      // 1000 high on 768: as high as the work area, a scroll bar wider.
      {Bounds(0, 0, 600, 1000), 768, Bounds(0, 0, 617, 768), TAnchors{akRight, akTop}, TAnchors{akLeft, akTop, akRight},
       true},
      // As wide as the work area after adding the scroll bar: no right anchors either.
      {Bounds(0, 0, 1910, 1000), 768, Bounds(0, 0, 1920, 768), leftTop, leftTop, true},
      // Too wide only: as wide as the work area, a scroll bar higher.
      {Bounds(0, 0, 2500, 500), 1040, Bounds(0, 0, 1920, 515), TAnchors{akLeft, akBottom},
       TAnchors{akLeft, akTop, akBottom}, true},
      // Fits: nothing happens.
      {Bounds(0, 0, 600, 700), 768, Bounds(0, 0, 600, 700), rightBottom, all, false},
  };
  for (const Case& c : cases) {
    FakeForm form;
    form.monitors[0].WorkArea = Bounds(0, 0, 1920, c.workHeight);
    form.bounds = c.bounds;
    // Minimums larger than the work area would keep the form from shrinking, so they come down to
    // 1920 and the work height, even in the case where the bounds already fit.
    form.constraints = {3000, 2000, 0, 0};
    form.anchors = {leftTop, rightBottom, all};
    FitFormToWorkArea(form);
    EXPECT_EQ(form.bounds, c.expected) << form.bounds.Width() << "x" << form.bounds.Height();
    EXPECT_EQ(form.constraints.MinWidth, 1920);
    EXPECT_EQ(form.constraints.MinHeight, c.workHeight);
    EXPECT_TRUE(form.anchors[0] == leftTop);
    EXPECT_TRUE(form.anchors[1] == c.rightBottomBecomes);
    EXPECT_TRUE(form.anchors[2] == c.allBecomes);
    EXPECT_EQ(form.autoScroll, c.scrolls);
  }
}

}  // namespace
}  // namespace vtq
