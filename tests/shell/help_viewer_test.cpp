// The program's help window: a topic opens its page (at its anchor), a
// missing page or a missing help folder is said plainly, and a window opened
// from a modal dialog takes the user's input while the dialog is open.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QWindow>
#include <string>

#include "shell/help_viewer.h"
#include "shell/messages.h"
#include "platform/format.h"
#include "shell_test.h"

namespace vtq {
namespace {

using shell_test::App;
using shell_test::Grab;
using shell_test::Later;

void WritePage(const QString& Path, const char* Body) {
  QFile file(Path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray("<html><body>") + Body + "</body></html>");
}

TEST(HelpViewer, AHelpContextOpensThePageNamedAfterIt) {
  EXPECT_EQ(HelpContextTopic(1130), u"1130.html");
  EXPECT_EQ(HelpContextTopic(31000), u"31000.html");
}

TEST(HelpViewer, ShowsTheTopicsPageOrSaysWhyItCannot) {
  App();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  WritePage(folder.filePath(QStringLiteral("alternation.html")), "<p>Alternation page</p><a name=\"x\">X</a>");
  const std::u16string installed = folder.path().toStdU16String();
  const std::u16string missing = installed + u"/not-here";
  struct Case {
    std::u16string Folder, Topic;
    bool Found;
    const char* Shows;  // a piece of the window's text
    QString Fragment;
  } const cases[] = {
      {installed, u"alternation.html", true, "Alternation page", QString()},
      {installed, u"alternation.html#x", true, "Alternation page", QStringLiteral("x")},
      {installed, u"unicode.html#codepoint", false, nullptr, QString()},
      {installed, u"", false, nullptr, QString()},
      {missing, u"alternation.html", false, nullptr, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromStdU16String(c.Folder + u" " + c.Topic).toStdString());
    THelpViewer help(c.Folder);
    EXPECT_EQ(help.Window(), nullptr);
    help.ShowTopic(c.Topic);
    QTextBrowser* window = help.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle().toStdU16String(), kHelpCaption);
    EXPECT_EQ(help.Topic(), c.Topic);
    EXPECT_EQ(help.Found(), c.Found);
    const QString text = window->toPlainText();
    if (c.Found) {
      EXPECT_TRUE(text.contains(QString::fromUtf8(c.Shows))) << text.toStdString();
      EXPECT_EQ(window->source().fragment(), c.Fragment);
    } else {
      const bool there = QDir(QString::fromStdU16String(c.Folder)).exists();
      EXPECT_EQ(text.toStdU16String(), Format(there ? kHelpNotFound : kHelpNotInstalled, {c.Topic, c.Folder}));
    }
    Grab(*window, "help_" + std::to_string(&c - cases));
    // The window never keeps the program running by itself.
    EXPECT_FALSE(window->testAttribute(Qt::WA_QuitOnClose));
  }
}

// The help window opened from inside a modal dialog belongs to it: keys
// reach the window while the dialog waits, and a second topic reuses it.
TEST(HelpViewer, AWindowOpenedFromAModalDialogTakesInput) {
  App();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  WritePage(folder.filePath(QStringLiteral("a.html")), "<p>Some text to select</p>");
  THelpViewer help(folder.path().toStdU16String());
  QDialog dialog;
  bool selected = false;
  QTextBrowser* first = nullptr;
  Later([&] {
    help.ShowTopic(u"a.html");
    first = help.Window();
    ASSERT_NE(first, nullptr);
    first->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first));
    QTest::keyClick(first->windowHandle(), Qt::Key_A, Qt::ControlModifier);
    selected = first->textCursor().hasSelection();
    help.ShowTopic(u"b.html");
    dialog.reject();
  });
  dialog.exec();
  EXPECT_TRUE(selected);
  EXPECT_EQ(help.Window(), first);
  EXPECT_FALSE(help.Found());
}

}  // namespace
}  // namespace vtq
