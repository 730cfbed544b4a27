/*
 * Saves a dialog's place to an in-memory ini, restores it into a new dialog and checks the
 * geometry, then fits an oversized dialog into the screen's work area. The ini section is the only
 * link between the saved and the restored dialog. Expected positions are worked out from the
 * screens Qt reports, and the placement test needs exactly two of them.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "platform/mem_ini_file.h"
#include "support/qt_application.h"
#include "settings/ui/form_placement_qt.h"

namespace vtq {
namespace {

class QtPlacement : public test::QtApplicationTest {};

std::unique_ptr<QDialog> MakeDialog(int height) {
  auto dialog = std::make_unique<QDialog>();
  auto* layout = new QVBoxLayout(dialog.get());
  auto* label = new QLabel(QStringLiteral("Settings"));
  // The 60 pixels taken off leave room for the button and the layout's margins, so the whole
  // dialog needs roughly the given height.
  label->setMinimumHeight(height - 60);
  layout->addWidget(label);
  layout->addWidget(new QPushButton(QStringLiteral("OK")));
  return dialog;
}

TEST_F(QtPlacement, ADialogReopensWhereItWasLeft) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  ASSERT_EQ(screens.size(), 2);  // the offscreen platform's configuration
  EXPECT_EQ(screens[1]->geometry(), QRect(1280, 0, 1024, 768));
  TMemIniFile ini(u"");
  {
    // The block destroys the first dialog, so what the second one gets can only come from the ini.
    auto dialog = MakeDialog(200);
    dialog->setGeometry(300, 150, 420, 260);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    SaveFormSizeToIni(ini, u"Dialog", dialog.get());
  }
  // Each default differs from the expected value, so a key that was never written fails the check.
  EXPECT_EQ(ini.ReadInteger(u"Dialog", u"Left", 0), 300);
  EXPECT_EQ(ini.ReadInteger(u"Dialog", u"Width", 0), 420);
  EXPECT_FALSE(ini.ReadBool(u"Dialog", u"Max", true));

  auto again = MakeDialog(200);
  // A different starting place, so that the restore has something to change and returns true.
  again->setGeometry(10, 10, 300, 250);
  EXPECT_TRUE(RestoreFormSize(ini, u"Dialog", again.get()));
  again->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(again.get()));
  EXPECT_EQ(again->geometry(), QRect(300, 150, 420, 260));
  EXPECT_FALSE(RestoreFormSize(ini, u"Dialog", again.get()));  // already there

  // Far off to the right: back onto the desktop, width kept.
  const QRect desktop = screens.first()->virtualGeometry();
  // Only Left is changed. With the second screen's right edge at 2303 as the desktop's, the stored
  // 2803 is pulled back until a 420 wide window starts at 1884, since QRect::right() is left +
  // width - 1.
  ini.WriteInteger(u"Dialog", u"Left", desktop.right() + 500);
  EXPECT_TRUE(RestoreFormSize(ini, u"Dialog", again.get()));
  EXPECT_EQ(again->geometry().right(), desktop.right());
  EXPECT_EQ(again->width(), 420);

  // Maximized on the last monitor.
  const int last = static_cast<int>(screens.size()) - 1;
  ini.WriteBool(u"Max", u"Max", true);
  ini.WriteInteger(u"Max", u"Monitor", last);
  auto big = MakeDialog(200);
  // Starts on the first screen, so ending up on the last one proves that the Monitor key was used.
  // The section holds no position or size at all.
  big->setGeometry(screens.first()->geometry().x() + 50, 50, 400, 300);
  EXPECT_TRUE(RestoreFormSize(ini, u"Max", big.get()));
  EXPECT_TRUE(big->windowState() & Qt::WindowMaximized);
  EXPECT_TRUE(screens[last]->geometry().contains(big->geometry().center()));
  big->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(big.get()));
  // A fresh ini keeps the values written by hand above from passing for saved ones.
  TMemIniFile saved(u"");
  SaveFormSizeToIni(saved, u"Max", big.get());
  EXPECT_TRUE(saved.ReadBool(u"Max", u"Max", false));
  EXPECT_EQ(saved.ReadInteger(u"Max", u"Monitor", -1), last);
}

TEST_F(QtPlacement, ATallDialogFitsTheWorkAreaAndScrolls) {
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect work = screen->availableGeometry();
  auto dialog = MakeDialog(work.height() + 300);
  dialog->setGeometry(work.x(), work.y(), 400, work.height() + 300);
  FitFormToWorkArea(dialog.get());
  const int bar = dialog->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, dialog.get());
  EXPECT_EQ(dialog->height(), work.height());
  // The width grows by the scroll bar's extent so that the bar takes no room from the contents,
  // but never beyond the work area.
  EXPECT_EQ(dialog->width(), std::min(400 + bar, work.width()));
  QScrollArea* scroll = TQtPlacementForm::ScrollArea(dialog.get());
  ASSERT_NE(scroll, nullptr);
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
  EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);  // opens at the top
  EXPECT_NE(scroll->widget()->findChild<QPushButton*>(), nullptr);  // the contents moved into it
  // The picture is written only when the environment names a folder for it.
  const char* png = std::getenv("VTQ_UI_GRABS");
  if (png) dialog->grab().save(QString::fromUtf8(png) + QStringLiteral("/fitted_dialog.png"));
}

}  // namespace
}  // namespace vtq
