// Qt's own texts in the program's language: the standard buttons of the
// program's dialogs, Qt's file dialog and message boxes read Chinese once the
// program has loaded Qt's catalogue.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "app/program.h"
#include "panels/unicode_dialogs_qt.h"
#include "tests/app/app_fixture.h"

namespace vtq {
namespace {

class QtTranslationsTest : public ::testing::Test, public TQtAppReady {
 protected:
  QTranslator* translator_ = nullptr;
  void SetUp() override {
    translator_ = InstallQtTranslations();
    ASSERT_NE(translator_, nullptr) << "Qt's Chinese catalogue (qt6-translations-l10n) is not installed";
  }
  // The application's state as the other tests of this process expect it.
  void TearDown() override {
    if (!translator_) return;
    QCoreApplication::removeTranslator(translator_);
    delete translator_;
  }
};

TEST_F(QtTranslationsTest, StandardButtonsOfTheProgramsDialogsReadChinese) {
  TFormUnicodeCategory dialog;
  EXPECT_EQ(dialog.BtnOk->text(), QStringLiteral("确定"));
  EXPECT_EQ(dialog.BtnCancel->text(), QStringLiteral("取消"));
  EXPECT_EQ(dialog.BtnHelp->text(), QStringLiteral("帮助"));
}

TEST_F(QtTranslationsTest, MessageBoxesAndFileDialogsReadChinese) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Vantorique"), QStringLiteral("?"),
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
  EXPECT_EQ(box.button(QMessageBox::Save)->text(), QStringLiteral("保存"));
  EXPECT_EQ(box.button(QMessageBox::Discard)->text(), QStringLiteral("丢弃"));
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));

  QFileDialog files(nullptr, QStringLiteral("Vantorique"));
  files.setOption(QFileDialog::DontUseNativeDialog);
  files.setAcceptMode(QFileDialog::AcceptOpen);
  auto* buttons = files.findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
  EXPECT_TRUE(buttons->button(QDialogButtonBox::Open)->text().startsWith(QStringLiteral("打开")))
      << buttons->button(QDialogButtonBox::Open)->text().toStdString();
}

}  // namespace
}  // namespace vtq
