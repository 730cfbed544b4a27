// The tab strip and the page control: colours, state, geometry, hit codes,
// mouse and timer scrolling, close refusals, the tab menu and the pages.
#include "shell/tab_control.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include "shell_test.h"

namespace vtq {
namespace {

// Drives a tab strip and a page control through direct calls, synthetic mouse events and hand-made
// timer ticks, then reads back their state, hit codes and painted pixels. Each test starts with
// SetUp, which calls shell_test::App before a widget is built. Strip makes a control of known
// width with numbered tabs, and CentreOf turns a hit code into a point to click by probing
// HitTest, so the mouse tests need no fixed button positions. Handlers assigned to the control
// write into local variables, which show what was reported and in which order.
class TabControlTest : public ::testing::Test {
 protected:
  void SetUp() override { shell_test::App(); }
  // A control of Width pixels with Count tabs "Tab 1" ...
  static std::unique_ptr<TKVTabControl> Strip(int Width, int Count) {
    auto c = std::make_unique<TKVTabControl>();
    c->resize(Width, c->StripHeight());
    for (int i = 1; i <= Count; ++i) c->AddTab(u"Tab " + QString::number(i).toStdU16String());
    return c;
  }
  // Searches column by column from the left, so the first match lies on the target's left edge; 2
  // pixels further right on the strip's middle row is then inside a button. When nothing matches,
  // the test is marked failed and the null point (0, 0) comes back, so the caller still runs on.
  static QPoint CentreOf(const TKVTabControl& C, int Hit) {
    for (int x = 0; x < C.width(); ++x)
      for (int y = 0; y < C.height(); ++y)
        if (C.HitTest(x, y) == Hit) return QPoint(x + 2, C.StripRect().center().y());
    ADD_FAILURE() << "no point hits " << Hit;
    return {};
  }
};

TEST_F(TabControlTest, ColourVariantsAndFlags) {
  struct Case {
    QColor In, Light, Dark;
  };
  // Each channel moves by 40 and stops at the ends of its range: 215 lightens to 255 and 255 stays
  // there, while 41 darkens to 1 and 0 stays 0.
  const Case cases[] = {{QColor(100, 214, 215), QColor(140, 254, 255), QColor(60, 174, 175)},
                        {QColor(40, 41, 255), QColor(80, 81, 255), QColor(0, 1, 215)},
                        {QColor(0, 0, 0), QColor(40, 40, 40), QColor(0, 0, 0)}};
  for (const Case& c : cases) {
    EXPECT_EQ(TabLightColor(c.In), c.Light) << c.In.name().toStdString();
    EXPECT_EQ(TabDarkColor(c.In), c.Dark) << c.In.name().toStdString();
  }
  // Mixing averages each channel and drops the fraction: (1 + 2) / 2 gives 1, (10 + 21) / 2 gives
  // 15 and (255 + 0) / 2 gives 127.
  EXPECT_EQ(TabMixColors(QColor(1, 10, 255), QColor(2, 21, 0)), QColor(1, 15, 127));

  TKVTabColors colors;
  int changes = 0;
  colors.OnChange = [&] { ++changes; };
  EXPECT_TRUE(colors.DefaultColors());
  colors.Set(TKVTabColors::ciColorActive, QColor(10, 20, 30));
  EXPECT_FALSE(colors.DefaultColors());
  EXPECT_TRUE(colors.IsSet(TKVTabColors::ciColorActive));
  EXPECT_FALSE(colors.IsSet(TKVTabColors::ciColor));
  EXPECT_EQ(colors.Light(TKVTabColors::ciColorActive), QColor(50, 60, 70));
  EXPECT_EQ(colors.Dark(TKVTabColors::ciColorActive), QColor(0, 0, 0));
  EXPECT_EQ(changes, 1);
  // Going back to the defaults discards the colour set above and counts as the second change.
  colors.SetDefaultColors(true);
  EXPECT_FALSE(colors.IsSet(TKVTabColors::ciColorActive));
  const QColor face = QApplication::palette().color(QPalette::Button);
  // With nothing set, the active colour derives from the palette's button face, lightened twice,
  // so a channel rises by up to 80.
  EXPECT_EQ(colors.Get(TKVTabColors::ciColorActive), TabLightColor(TabLightColor(face)));
  EXPECT_EQ(colors.Get(TKVTabColors::ciButtonPressed), QColor(Qt::red));
  EXPECT_EQ(changes, 2);
  // The low colour mode swaps the derived colour for a fixed white without marking the set as
  // customised.
  colors.SetLowColorSystem(true);
  EXPECT_EQ(colors.Get(TKVTabColors::ciColorActive), QColor(Qt::white));
  EXPECT_TRUE(colors.DefaultColors());

  TKVTabColors copy;
  copy.Assign(&colors);
  EXPECT_EQ(copy.Get(TKVTabColors::ciColorActive), QColor(Qt::white));
  EXPECT_TRUE(copy.LowColorSystem());
  TPersistent other;
  try {
    other.Assign(&colors);
    ADD_FAILURE() << "a colour set assigned to another kind";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"Cannot convert TKVTabColors to any other type");
  }
}

TEST_F(TabControlTest, StateOfTheActiveTab) {
  auto c = Strip(600, 4);
  // A 1 pixel font and no vertical spacing leave almost nothing to measure, yet the tab stays 13
  // pixels high.
  QFont tiny = c->font();
  tiny.setPixelSize(1);
  c->setFont(tiny);
  c->SetTabSpaceVer(0);
  EXPECT_EQ(c->TabHeight(), 13);

  std::vector<std::string> log;
  for (int i = 0; i < 4; ++i) {
    c->GetTab(i)->OnActivate = [&log, i] { log.push_back("on" + std::to_string(i)); };
    c->GetTab(i)->OnDeactivate = [&log, i] { log.push_back("off" + std::to_string(i)); };
  }
  // An index past the end is clamped to the last tab, so 9 activates tab 3 and logs "on3".
  c->SetTabIndex(9);
  EXPECT_EQ(c->TabIndex(), 3);
  c->GetTab(1)->SetEnabled(false);
  // A disabled tab cannot become active: the index stays 3 and neither handler runs, which is why
  // the log below has no entry for this call.
  c->SetTabIndex(1);
  EXPECT_EQ(c->TabIndex(), 3);
  // The old tab is told before the new one, hence "off3" ahead of "on2".
  c->SetTabIndex(2);
  EXPECT_EQ(log, (std::vector<std::string>{"on3", "off3", "on2"}));
  // Disabling the active tab leaves the control with no active tab; no neighbour takes over.
  c->GetTab(2)->SetEnabled(false);
  EXPECT_EQ(c->TabIndex(), -1);
  c->SetTabIndex(3);
  // The active tab is followed by identity, not by number: removing tab 0 keeps the same object
  // active while its index drops from 3 to 2.
  TKVTab* active = c->ActiveTab();
  c->RemoveTab(0);
  EXPECT_EQ(c->ActiveTab(), active);
  EXPECT_EQ(c->TabIndex(), 2);

  auto other = Strip(300, 1);
  try {
    c->SetActiveTab(other->GetTab(0));
    ADD_FAILURE() << "a tab of another control became active";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"TKVTabControl.SetActiveTab: Tab not part of this tab control");
  }
  c->SetActiveTab(nullptr);
  EXPECT_EQ(c->TabIndex(), -1);

  // A user's choice can be refused.
  int changed = -5;
  c->OnChanging = [](int32_t Index, bool& Allow) { Allow = Index != 0; };
  c->OnChange = [&](int32_t Old) { changed = Old; };
  c->SelectTab(0);
  EXPECT_EQ(c->TabIndex(), -1);
  c->SelectTab(2);
  EXPECT_EQ(c->TabIndex(), 2);
  // OnChange receives the index that was active before, here -1 for none; the starting value of -5
  // would show that it had not run.
  EXPECT_EQ(changed, -1);
}

TEST_F(TabControlTest, ButtonsAreaAndHitCodes) {
  auto c = Strip(400, 2);
  c->SetShowCloseButton(tsbControl);
  EXPECT_FALSE(c->ScrollingNeeded());
  EXPECT_EQ(c->ButtonsAreaWidth(), 18);
  EXPECT_EQ(c->HitTest(400 - 9, c->StripRect().center().y()), kTabHitClose);
  for (int i = 0; i < 20; ++i) c->AddTab(u"Another tab");
  EXPECT_TRUE(c->ScrollingNeeded());
  // Once the tabs overflow, scroll left, scroll right and the menu join the close button: four
  // slots of 18 pixels plus a 5 pixel lead make 77.
  EXPECT_EQ(c->ButtonsAreaWidth(), 77);

  c->ShowSecondButton = true;
  c->ShowUnTabButton = true;
  c->SetShowCloseButton(tsbAllTabs);
  c->SetShowCloseButton(tsbControl);
  // Measured after both extra buttons are on, because the area grows with each button and the
  // positions below count from its left edge.
  const int area = c->width() - c->ButtonsAreaWidth();
  const int y = c->StripRect().center().y();
  struct Case {
    int X, Hit;
  };
  // Slots begin at 5 and follow every 18 pixels: 5, 23, 41, 59, 77, 95. Offset 2 is still in the
  // lead and hits nothing, while x = 10 lies on the first tab, whose code is its index 0.
  const Case cases[] = {{area + 2, kTabHitNone},          {area + 5, kTabHitScrollLeft},  {area + 23, kTabHitScrollRight},
                        {area + 41, kTabHitMenu},         {area + 59, kTabHitUnTab},      {area + 77, kTabHitSecond},
                        {area + 95, kTabHitClose},        {10, 0}};
  for (const Case& cs : cases) EXPECT_EQ(c->HitTest(cs.X, y), cs.Hit) << cs.X;
  const int middle = c->StripRect().top() + c->StripHeight() / 2;
  EXPECT_EQ(c->HitTest(area + 5, middle + 7), kTabHitScrollLeft);
  EXPECT_EQ(c->HitTest(area + 5, middle + 8), kTabHitNone);  // beyond 7 pixels from the middle
  // The cross of a tab: 13 to 6 pixels left of its right edge.
  c->SetShowCloseButton(tsbAllTabs);
  const TKVTab& t = *c->GetTab(1);
  const int right = t.Left + t.Width;
  bool cross = false;
  // A cross reports the tab's index plus kTabHitCross. The scan takes all rows at one column, so
  // it does not depend on the cross's height; 2 pixels from the edge the plain index comes back.
  for (int yy = 0; yy < c->StripHeight(); ++yy) cross = cross || c->HitTest(right - 10, yy) == 1 + kTabHitCross;
  EXPECT_TRUE(cross);
  EXPECT_EQ(c->HitTest(right - 2, y), 1);
}

TEST_F(TabControlTest, ScrollButtonsByClickCtrlClickAndRepeat) {
  auto c = Strip(300, 12);
  c->show();
  ASSERT_TRUE(c->ScrollingNeeded());
  const QPoint right = CentreOf(*c, kTabHitScrollRight);
  // A short click scrolls exactly one tab.
  QTest::mouseClick(c.get(), Qt::LeftButton, {}, right);
  // Scrolling by one tab puts the left edge of tab 1 at the start of the strip, so the offset
  // equals its Left.
  EXPECT_EQ(c->Offset(), c->GetTab(1)->Left);
  EXPECT_EQ(c->FirstVisible(), 1);
  // Ctrl+click jumps a whole width and stops at the end.
  const int end = c->TotalWidth() - c->AvailableWidth();
  QTest::mouseClick(c.get(), Qt::LeftButton, Qt::ControlModifier, right);
  EXPECT_EQ(c->Offset(), std::min(c->GetTab(1)->Left + c->AvailableWidth(), end));
  // More jumps than the strip needs, to show that the offset stays at the end instead of running
  // past it.
  for (int i = 0; i < 5; ++i) QTest::mouseClick(c.get(), Qt::LeftButton, Qt::ControlModifier, right);
  EXPECT_EQ(c->Offset(), end);
  EXPECT_FALSE(c->CanScrollRight());
  // Held: 400 ms, then every 40 ms by 20 pixels; the release adds nothing.
  const QPoint left = CentreOf(*c, kTabHitScrollLeft);
  QTest::mousePress(c.get(), Qt::LeftButton, {}, left);
  EXPECT_TRUE(c->Timer().isActive());
  EXPECT_EQ(c->Timer().interval(), 400);
  // The handler is called directly instead of waiting for the timer. The first tick scrolls and
  // shortens the interval, the second scrolls again: end - 20, then end - 40.
  c->TimerTick();
  EXPECT_EQ(c->Timer().interval(), 40);
  c->TimerTick();
  EXPECT_EQ(c->Offset(), end - 40);
  // A short click scrolls by a tab, but after repeated scrolling the release must only stop the
  // timer.
  QTest::mouseRelease(c.get(), Qt::LeftButton, {}, left);
  EXPECT_FALSE(c->Timer().isActive());
  EXPECT_EQ(c->Offset(), end - 40);
}

TEST_F(TabControlTest, RefusedClosingGreysAndIgnoresTheCrosses) {
  auto c = Strip(500, 3);
  c->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(c.get()));
  c->SetShowCloseButton(tsbAllTabs);
  c->SetTabIndex(0);
  std::vector<int> closed;
  c->OnCloseButtonClicked = [&](int32_t Index) { closed.push_back(Index); };
  bool allow = true;
  c->OnCanCloseTab = [&](int32_t) { return allow; };
  // Finds a clickable point on a tab's cross by trying the rows 10 pixels left of its right edge.
  auto crossOf = [&](int Index) {
    const TKVTab& t = *c->GetTab(Index);
    for (int y = 0; y < c->StripHeight(); ++y)
      if (c->HitTest(t.Left + t.Width - 10, y) == Index + kTabHitCross) return QPoint(t.Left + t.Width - 10, y);
    return QPoint();
  };
  // The handler only records the index. The control does not remove the tab itself, so index 2
  // still names the third tab below.
  QTest::mouseClick(c.get(), Qt::LeftButton, {}, crossOf(1));
  EXPECT_EQ(closed, std::vector<int>{1});
  allow = false;
  // Painting has to happen while OnCanCloseTab answers false, since the strip image is searched
  // below for the grey cross.
  c->grab();  // paints the strip
  QTest::mouseClick(c.get(), Qt::LeftButton, {}, crossOf(2));
  EXPECT_EQ(closed, std::vector<int>{1});
  // The cross is drawn in the disabled button colour.
  const QColor grey = c->GetTab(2)->Colors.Get(TKVTabColors::ciButtonDisabled);
  const TKVTab& t = *c->GetTab(2);
  bool greyCross = false;
  // Looks through the columns 13 to 6 pixels left of the edge; a single pixel of the exact colour
  // is enough.
  for (int y = 0; y < c->StripHeight(); ++y)
    for (int x = t.Left + t.Width - 13; x < t.Left + t.Width - 5; ++x)
      greyCross = greyCross || c->StripImage().pixelColor(x, y) == grey;
  EXPECT_TRUE(greyCross);
  // The close button at the strip's end refuses too.
  c->SetShowCloseButton(tsbControl);
  QTest::mouseClick(c.get(), Qt::LeftButton, {}, CentreOf(*c, kTabHitClose));
  EXPECT_EQ(closed, std::vector<int>{1});
  allow = true;
  // The button at the end of the strip closes the active tab, so the index reported is 0.
  QTest::mouseClick(c.get(), Qt::LeftButton, {}, CentreOf(*c, kTabHitClose));
  EXPECT_EQ(closed, (std::vector<int>{1, 0}));
}

TEST_F(TabControlTest, TabMenuCaptionsAndShortcuts) {
  struct Case {
    int Place;
    std::u16string Caption;
  };
  // Places 0 to 8 get the digits 1 to 9, place 9 gets 0, and 10 to 35 get A to Z. From 36 on the
  // keys have run out and two spaces stand in front.
  const Case cases[] = {{0, u"&1 x"}, {8, u"&9 x"}, {9, u"&0 x"}, {10, u"&A x"}, {35, u"&Z x"}, {36, u"  x"}, {40, u"  x"}};
  for (const Case& c : cases) EXPECT_EQ(TKVTabControl::MenuCaption(c.Place, u"x"), c.Caption) << c.Place;

  auto c = Strip(200, 25);
  QMenu* menu = c->TabMenu();
  std::vector<QAction*> items;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) items.push_back(a);
  ASSERT_EQ(items.size(), 21u);  // twenty tabs and the item that shows the following ones
  EXPECT_EQ(items[0]->text(), "&1 Tab 1");
  EXPECT_EQ(items[0]->shortcut(), QKeySequence(Qt::ALT | Qt::Key_1));
  EXPECT_EQ(items[9]->text(), "&0 Tab 10");
  EXPECT_EQ(items[9]->shortcut(), QKeySequence(Qt::ALT | Qt::Key_0));
  EXPECT_EQ(items[10]->text(), "&A Tab 11");
  // Alt shortcuts go with the ten digits; from the eleventh item on the letter is only a mnemonic
  // in the caption.
  EXPECT_TRUE(items[10]->shortcut().isEmpty());
  EXPECT_EQ(items[20]->text(), "出现以下选项卡");
  items[4]->trigger();
  EXPECT_EQ(c->TabIndex(), 4);
}

TEST_F(TabControlTest, PagesShowTheActiveSheetAndKeepTheirFocus) {
  QWidget form;
  auto* pages = new TKVPageControl(&form);
  pages->setGeometry(0, 0, 400, 200);
  TKVTabPage* one = pages->AddPage(u"One");
  TKVTabPage* two = pages->AddPage(u"Two");
  auto* editOne = new QLineEdit(one->Sheet());
  // A second field on the same sheet, so that returning focus to it proves the page remembered its
  // control and did not just pick the first.
  auto* editOneB = new QLineEdit(one->Sheet());
  editOneB->move(0, 30);
  auto* editTwo = new QLineEdit(two->Sheet());
  form.show();
  // Visibility and focus are tested below, so the window must really be on screen first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  pages->SetTabIndex(0);
  EXPECT_TRUE(one->Sheet()->isVisible());
  EXPECT_FALSE(two->Sheet()->isVisible());
  EXPECT_EQ(one->Sheet()->geometry(), pages->PageRect());
  editOneB->setFocus();
  QTest::mouseClick(pages, Qt::LeftButton, {}, QPoint(two->Left + 5, pages->StripRect().center().y()));
  EXPECT_EQ(pages->TabIndex(), 1);
  EXPECT_FALSE(one->Sheet()->isVisible());
  EXPECT_TRUE(two->Sheet()->isVisible());
  editTwo->setFocus();
  // Leaving a page and coming back restores the field that had the focus there, for each page
  // separately.
  pages->SelectTab(0);
  EXPECT_EQ(QApplication::focusWidget(), editOneB);
  pages->SelectTab(1);
  EXPECT_EQ(QApplication::focusWidget(), editTwo);
  (void)editOne;
}

TEST_F(TabControlTest, StripPicture) {
  QWidget form;
  form.resize(420, 80);
  std::vector<TKVTabControl*> strips;
  for (TKVTabPosition position : {tpTop, tpBottom}) {
    auto* c = new TKVTabControl(&form);
    c->setGeometry(0, position == tpTop ? 0 : 40, 420, 30);
    c->SetTabPosition(position);
    for (const char16_t* caption : {u"Regex", u"Test", u"Disabled", u"Closable", u"Use"}) c->AddTab(caption);
    // One strip shows several looks at once: tab 1 under the mouse, tab 2 disabled, tab 3 active
    // with a cross.
    c->GetTab(2)->SetEnabled(false);
    c->SetTabIndex(3);
    c->ShowSecondButton = true;
    c->SetShowCloseButton(tsbActiveTab);
    strips.push_back(c);
  }
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  for (TKVTabControl* c : strips) {
    const QPoint over(c->GetTab(1)->Left + 5, c->StripRect().center().y());
    // The move is built by hand and sent straight to the widget, so both strips can have a hot tab
    // at the same time, which one real pointer could not do.
    QMouseEvent move(QEvent::MouseMove, over, c->mapToGlobal(over), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(c, &move);
    EXPECT_EQ(c->HotIndex(), 1);
  }
  shell_test::Grab(form, "tab_strip");
}

}  // namespace
}  // namespace vtq
