/*
 * Tests three small shell components: the undo lists with their drop-down menus, a label that
 * opens an address, and the folder picker. Menus are filled by emitting aboutToShow, as opening
 * them would, and then their actions are triggered. Opened addresses are caught by a recorder
 * registered as URL handler, so no browser or mail program starts. The modal folder picker is
 * driven by actions queued with Later before SelectFolder is called.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDesktopServices>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <filesystem>

#include "shell/dir_sel.h"
#include "shell/messages.h"
#include "shell/undo_dx.h"
#include "shell/url_label.h"
#include "platform/format.h"
#include "platform/utf.h"
#include "shell_test.h"
#include "ui_dir_sel.h"

namespace vtq {
namespace {

using shell_test::App;
using shell_test::Later;

// A step that records its undoing on a shared counter.
class Step : public TUndoItem {
 public:
  // Keeps a reference to the counter, so the counter has to outlive the undo object that owns the
  // steps. The test declares it first for that reason.
  Step(int n, int& done) : n_(n), done_(done) {}
  std::u16string GetDescription() override { return u"键入 " + Utf8ToUtf16(std::to_string(n_)); }
  void Undo() override { --done_; }
  void Redo() override { ++done_; }

 private:
  int n_;
  int& done_;
};

// Expected texts below depend on these: the undo caption puts its word before the step's
// description, the redo caption puts it after.
void SetMainWindowTexts(TUndo& u) {
  u.Nothing = kUndoNothing;
  u.UndoCaption = u.UndoHint = u.UndoLongCaption = kUndoCaption;
  u.RedoCaption = u.RedoHint = u.RedoLongCaption = kRedoCaption;
  u.HintNoUndo = kHintNoUndo;
  u.HintNoRedo = kHintNoRedo;
}

TEST(Undo, DropDownsListTheLatestSteps) {
  App();
  int done = 0;
  TUndo u;
  SetMainWindowTexts(u);
  QMenu undoMenu, redoMenu;
  u.SetPopupUndo(&undoMenu);
  u.SetPopupRedo(&redoMenu);
  for (int i = 1; i <= 20; ++i) {
    u.AddUndoItem(std::make_unique<Step>(i, done));
    // Adding a step does not run it, so the test counts it as done itself.
    ++done;
  }
  emit undoMenu.aboutToShow();
  const QList<QAction*> items = undoMenu.actions();
  // Of the 20 steps only the latest 16 are listed, newest first: 20 down to 5.
  ASSERT_EQ(items.size(), 16);
  EXPECT_EQ(items.front()->text().toStdU16String(), u"撤消 键入 20");
  EXPECT_EQ(items.back()->text().toStdU16String(), u"撤消 键入 5");
  // An action's data is the number of steps that stay on the list after it is chosen. Undoing back
  // through step 5 leaves steps 1 to 4.
  EXPECT_EQ(items.back()->data().toInt(), 4);
  EXPECT_EQ(items.back()->toolTip().toStdU16String(), u"撤消 键入 5");
  // Clicking step 5 undoes it and every later step.
  items.back()->trigger();
  EXPECT_EQ(u.UndoCount(), 4);
  EXPECT_EQ(u.RedoCount(), 16);
  EXPECT_EQ(done, 4);
  emit redoMenu.aboutToShow();
  ASSERT_EQ(redoMenu.actions().size(), 16);
  EXPECT_EQ(redoMenu.actions().front()->text().toStdU16String(), u"键入 5 的重做");
  // The 16 redo items carry 15 down to 0, so index 13 carries 2. Fourteen steps are redone, and 4
  // + 14 = 18 are done.
  redoMenu.actions()[13]->trigger();  // tag 2: two steps stay undone
  EXPECT_EQ(u.RedoCount(), 2);
  EXPECT_EQ(done, 18);
  // Disabled undo objects list disabled steps.
  u.Enabled = false;
  // The menu is refilled each time it opens, which is when the changed Enabled takes effect.
  emit undoMenu.aboutToShow();
  EXPECT_FALSE(undoMenu.actions().front()->isEnabled());
}

TEST(Undo, EmptyListsShowOneDisabledItem) {
  App();
  TUndo u;
  SetMainWindowTexts(u);
  QMenu redoMenu;
  u.SetPopupRedo(&redoMenu);
  emit redoMenu.aboutToShow();
  ASSERT_EQ(redoMenu.actions().size(), 1);
  QAction* item = redoMenu.actions().front();
  EXPECT_EQ(item->text().toStdU16String(), u"< 无 > 的重做");
  EXPECT_EQ(item->toolTip().toStdU16String(), kHintNoRedo);
  EXPECT_FALSE(item->isEnabled());
  // Another menu takes over; the old one is emptied and no longer filled.
  QMenu other;
  u.SetPopupRedo(&other);
  EXPECT_TRUE(redoMenu.actions().isEmpty());
  emit redoMenu.aboutToShow();
  EXPECT_TRUE(redoMenu.actions().isEmpty());
  {
    QMenu gone;
    u.SetPopupUndo(&gone);
  }
  // Destroying an attached menu clears the property, so no dangling pointer is left behind.
  EXPECT_EQ(u.PopupUndo(), nullptr);
}

// Records the addresses handed to the desktop.
class UrlRecorder : public QObject {
  Q_OBJECT

 public:
  UrlRecorder() {
    // Qt finds the slot by its name at run time. Renaming Open without changing this string still
    // compiles but records nothing.
    for (const char* scheme : {"http", "https", "mailto"}) QDesktopServices::setUrlHandler(scheme, this, "Open");
  }
  ~UrlRecorder() override {
    // The handlers are global to the process, so they are removed together with the recorder.
    for (const char* scheme : {"http", "https", "mailto"}) QDesktopServices::unsetUrlHandler(scheme);
  }
  std::vector<std::string> Opened;

 public slots:
  void Open(const QUrl& url) { Opened.push_back(url.toString().toStdString()); }
};

TEST(URLLabel, OpensOnAReleaseInsideAfterAPress) {
  App();
  UrlRecorder recorder;
  TURLLabel label;
  label.setText("https://www.example.org/caption");
  // The fixed width makes x = 5 lie inside and x = 250 outside, whatever the caption's length.
  label.resize(200, 20);
  label.show();
  const QColor normal = label.FontColor();
  // Pressed inside, released outside: nothing opens, the colour returns.
  QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(label.FontColor(), QColor(Qt::red));
  QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(250, 5));
  EXPECT_TRUE(recorder.Opened.empty());
  EXPECT_EQ(label.FontColor(), normal);
  EXPECT_FALSE(label.Pressed());
  // Inside: the caption when there is no address.
  QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(recorder.Opened, std::vector<std::string>{"https://www.example.org/caption"});
  EXPECT_EQ(label.FontColor(), QColor(Qt::blue));
  // Once set, URL takes precedence over the caption.
  label.URL = u"mailto:support@example.org";
  QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(recorder.Opened.back(), "mailto:support@example.org");
  // A release without a press opens nothing.
  QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(recorder.Opened.size(), 2u);
}

TEST(SelectFolder, TypingSelectsTheNearestExistingFolder) {
  App();
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vtq_select_folder" / "exists";
  std::filesystem::create_directories(dir);
  const QString existing = QString::fromStdString(dir.string());
  const std::u16string start = u"/tmp";
  const QString typed = existing + "/missing/also-missing";
  // Runs inside the picker's event loop, as SelectFolder returns only after a button is clicked.
  Later([&] {
    TFormDirSel& form = *FormDirSel();
    EXPECT_EQ(form.Ui->Edit->text().toStdU16String(), start);
    form.Ui->Edit->setText(typed);
    // The last two parts do not exist, so the selection climbs to the nearest parent that does,
    // while the typed text stays unchanged.
    EXPECT_EQ(form.SelectedFolder(), existing.toStdU16String());
    EXPECT_EQ(form.Ui->Edit->text(), typed);
    form.Ui->Edit->setText(existing + "/");
    EXPECT_EQ(form.SelectedFolder(), existing.toStdU16String());
    form.Ui->Edit->setText(typed);
    shell_test::Grab(form, "select_folder");
    QTest::mouseClick(form.Ui->BtnOK, Qt::LeftButton);
  });
  // OK answers the text of the edit box and not the selected folder, so a path that does not exist
  // yet can be returned.
  EXPECT_EQ(SelectFolder(start), typed.toStdU16String());
  // Cancel answers the start path, also after typing.
  Later([&] {
    TFormDirSel& form = *FormDirSel();
    form.Ui->Edit->setText(existing);
    // Clicking a folder in the tree puts its path into the edit box.
    form.Ui->ShellTree->setCurrentIndex(form.Folders->index(QString::fromStdString(dir.parent_path().string())));
    // Changing the current index does not emit clicked, so the signal is sent by hand.
    emit form.Ui->ShellTree->clicked(form.Ui->ShellTree->currentIndex());
    EXPECT_EQ(form.Ui->Edit->text().toStdString(), dir.parent_path().string());
    QTest::mouseClick(form.Ui->BtnCancel, Qt::LeftButton);
  });
  EXPECT_EQ(SelectFolder(start), start);
  std::filesystem::remove_all(dir.parent_path());
}

}  // namespace
}  // namespace vtq

#include "small_components_test.moc"
