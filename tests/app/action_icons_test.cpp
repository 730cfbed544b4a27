// The images of the actions: every row names an action of the program, the
// theme's icon comes first, the drawn picture stands in for a missing one,
// and the main window's tool bars and menus show them.
#include "app/action_icons.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <set>

#include "app/dm_create.h"
#include "app/form_vantorique.h"
#include "tests/app/main_window_fixture.h"

namespace vtq {
namespace {

class ActionIconsTest : public TMainWindowTest {};

TEST_F(ActionIconsTest, EveryRowNamesAnActionAndEveryActionHasItsImage) {
  std::set<std::string> seen;
  for (const TActionIconRow& row : ActionIconRows()) {
    EXPECT_TRUE(seen.insert(row.Action).second) << "twice: " << row.Action;
    QAction* action = vanto().FindAction(QString::fromLatin1(row.Action));
    if (!action) action = DMCreate()->FindAction(row.Action);
    ASSERT_NE(action, nullptr) << row.Action;
    EXPECT_FALSE(action->icon().isNull()) << row.Action;
    EXPECT_FALSE(action->icon().pixmap(16, 16).isNull()) << row.Action;
  }
}

TEST_F(ActionIconsTest, TheThemeComesFirstAndTheDrawnPictureStandsIn) {
  InstallIconTheme();
  EXPECT_FALSE(QIcon::fallbackThemeName().isEmpty());
  const TActionIconRow missing{"ActionNone", "vantorique-no-such-icon", u"Q", 0xff3b8c3b};
  const QImage drawn = ActionIcon(missing).pixmap(24, 24).toImage();
  ASSERT_EQ(drawn.size(), QSize(24, 24));
  // The corner stays clear, the square's edge has the colour, the mark is white.
  EXPECT_EQ(qAlpha(drawn.pixel(0, 0)), 0);
  EXPECT_EQ(QColor(drawn.pixel(12, 2)).rgb(), QColor(0x3b, 0x8c, 0x3b).rgb());
  int white = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) white += QColor(drawn.pixel(x, y)) == QColor(Qt::white);
  EXPECT_GT(white, 8);
  // A badge in the lower right corner tells a variant from its command.
  TActionIconRow variant = missing;
  variant.Badge = u"T";
  const QImage badged = ActionIcon(variant).pixmap(24, 24).toImage();
  EXPECT_EQ(badged.pixel(2, 2), drawn.pixel(2, 2));
  EXPECT_NE(badged.copy(12, 12, 12, 12), drawn.copy(12, 12, 12, 12));
  // A name the theme (or Adwaita, Debian's fallback theme) has is taken from it.
  if (!QIcon::hasThemeIcon(QStringLiteral("edit-copy"))) GTEST_SKIP() << "no icon theme with edit-copy";
  const TActionIconRow copy{"ActionCopy", "edit-copy", u"Q", 0xff3b8c3b};
  EXPECT_EQ(ActionIcon(copy).name(), QStringLiteral("edit-copy"));
  EXPECT_NE(ActionIcon(copy).pixmap(24, 24).toImage(), drawn);
}

TEST_F(ActionIconsTest, TheToolBarsAndMenusShowTheImages) {
  for (const char* name : {"BarHistory", "BarTest", "BarLibrary", "BarConvert", "BarUse", "BarCreate"}) {
    QToolBar* bar = form().findChild<QToolBar*>(QString::fromLatin1(name));
    ASSERT_NE(bar, nullptr) << name;
    int buttons = 0;
    for (QAction* action : bar->actions()) {
      if (action->isSeparator() || qobject_cast<QWidgetAction*>(action)) continue;
      ++buttons;
      EXPECT_FALSE(action->icon().isNull()) << name << " " << action->objectName().toStdString();
    }
    EXPECT_GT(buttons, 0) << name;
  }
  QAction* about = vanto().FindAction(u"ActionHelpAbout");
  ASSERT_NE(about, nullptr);
  EXPECT_FALSE(about->icon().isNull());
  EXPECT_TRUE(about->isIconVisibleInMenu());
  Grab(form(), "main_window_icons");
}

}  // namespace
}  // namespace vtq
