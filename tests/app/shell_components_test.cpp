// The shell components in the main window: the regex undo object with its
// drop-downs and actions, the history menus, the sizes kept with a layout,
// large icons and the applied preferences.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QEventLoop>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include "app/program.h"
#include "shell/docking_layout_menu.h"
#include "app/vanto_files.h"
#include "app/vanto_prefs.h"
#include "editor/controls/editor_control_qt.h"
#include "editor/controls/print_job_qt.h"
#include "editor/controls/print_preview_qt.h"
#include "editor/controls/text_layout_config.h"
#include "panels/test_result_pane_qt.h"
#include "platform/mem_ini_file.h"
#include "platform/utf.h"
#include "settings/prefs_base.h"
#include "tests/app/app_fixture.h"
#include "tests/editor/controls/pdf_pages.h"

namespace vtq {
namespace {

// SetUp deletes the whole settings folder, so a test begins without saved settings. A test that
// starts the program twice in its body therefore reads back just what its own first run, or the
// test itself, wrote.
class ShellComponentsTest : public ::testing::Test, public TQtAppReady {
 protected:
  void SetUp() override {
    SetPortableMode(false);
    QDir(QString::fromStdU16String(SettingsFolder())).removeRecursively();
  }
  // Builds a fresh program on each call. Tests that check persistence let the first one go out of
  // scope before calling this again, so the second must take its state from the files.
  static std::unique_ptr<TVantoProgram> Start() {
    auto program = std::make_unique<TVantoProgram>();
    CreateProgram(*program, {});
    SetPortableMode(false);
    return program;
  }
  static std::u16string SettingsFile() { return SettingsFolder() + u"Vantorique4.ini"; }
  // Waits in order for the window to be exposed and the layout to be ready, then handles the
  // events still pending, so that sizes, visibility and focus can be checked. A failed ASSERT
  // leaves just this helper; the calling test goes on.
  static void ShowReady(TFormVantorique& Form) {
    Form.resize(1000, 600);
    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form.LayoutIsReady(); }));
    QCoreApplication::processEvents();
  }
  // Emits aboutToShow by hand, so the handlers that fill a menu as it drops down run without a
  // popup being opened. Separators are left out and a disabled item gets " (off)" at its end, so
  // one list comparison checks order, captions and enabled state together.
  static std::vector<std::string> Texts(QMenu* Menu) {
    emit Menu->aboutToShow();
    std::vector<std::string> texts;
    for (QAction* item : Menu->actions())
      if (!item->isSeparator()) texts.push_back(item->text().toStdString() + (item->isEnabled() ? "" : " (off)"));
    return texts;
  }
};

TEST_F(ShellComponentsTest, RegexUndoStepsThroughBothBoxesAndListsItsSteps) {
  auto program = Start();
  TFormVantorique& form = *program->FormVantorique;
  TDMVanto& vanto = *program->DMVanto;
  ShowReady(form);
  QAction* undo = vanto.FindAction(u"ActionRegexUndo");
  QAction* redo = vanto.FindAction(u"ActionRegexRedo");
  vanto.UpdateRegexUndoActions();
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_EQ(undo->text(), QStringLiteral("撤消 < 无 >"));
  EXPECT_EQ(redo->text(), QStringLiteral("< 无 > 的重做"));
  // With nothing to undo the drop-down is not empty: it holds one disabled item with the caption
  // of the action.
  EXPECT_EQ(Texts(form.PopupRegexUndo()), (std::vector<std::string>{"撤消 < 无 > (off)"}));
  EXPECT_EQ(Texts(form.PopupRegexRedo()), (std::vector<std::string>{"< 无 > 的重做 (off)"}));
  EXPECT_EQ(form.PopupRegexRedo()->actions().front()->toolTip(), QStringLiteral("目前没有撤消的操作，可重做"));

  // Typing in either box is a step of the one undo object.
  form.EditRegex()->setFocus();
  QTest::keyClicks(form.EditRegex(), QStringLiteral("ab"));
  form.EditReplace()->setFocus();
  QTest::keyClicks(form.EditReplace(), QStringLiteral("x"));
  EXPECT_EQ(vanto.CurrentAction().Regex, u"ab");
  EXPECT_EQ(vanto.CurrentAction().Replace, u"x");
  // How typing is grouped into steps is left open. At least one step per box is required, and the
  // real count is then compared with the number of items in the drop-down.
  const int32_t steps = form.UndoRegex().UndoCount();
  ASSERT_GE(steps, 2);
  vanto.UpdateRegexUndoActions();
  EXPECT_TRUE(undo->isEnabled());
  EXPECT_TRUE(undo->text().startsWith(QStringLiteral("撤消 ")));
  EXPECT_EQ(static_cast<int32_t>(Texts(form.PopupRegexUndo()).size()), steps);

  // The newest step is the "x" typed last, so the replacement empties while the regex keeps "ab".
  undo->trigger();
  EXPECT_EQ(vanto.CurrentAction().Replace, u"");
  EXPECT_EQ(vanto.CurrentAction().Regex, u"ab");
  // UpdateRegexUndoActions is not called after the trigger, so undoing must itself have refreshed
  // the state and caption of redo.
  EXPECT_TRUE(redo->isEnabled());
  EXPECT_TRUE(redo->text().endsWith(QStringLiteral(" 的重做")));
  redo->trigger();
  EXPECT_EQ(vanto.CurrentAction().Replace, u"x");
  // The oldest item of the drop-down undoes every step back to it.
  form.PopupRegexUndo()->actions().back()->trigger();
  EXPECT_EQ(form.UndoRegex().UndoCount(), 0);
  EXPECT_EQ(vanto.CurrentAction().Regex, u"");
  EXPECT_EQ(vanto.CurrentAction().Replace, u"");
}

// Checks the three menus empty, fills them, closes the window, and then reads the lists back
// twice: directly from the settings file and through a second program.
TEST_F(ShellComponentsTest, TheHistoryMenusDropDownAndComeBack) {
  {
    // The inner block destroys the first program before its settings file is read and before the
    // second one starts.
    auto program = Start();
    TFormVantorique& form = *program->FormVantorique;
    TDMVanto& vanto = *program->DMVanto;
    struct TRow {
      TCustomHistoryMenu* Menu;
      const char* Popup;
      const char* Empty;
      int32_t MaxSaved;
    };
    const TRow rows[] = {
        {&vanto.HistoryTestOpen(), "PopupTestOpen", "没有最近打开的测试文件", 100},
        {&vanto.HistoryTestURL(), "PopupTestURL", "没有最近打开的 Url", 16},
        {&vanto.HistoryLibraryOpen(), "PopupLibraryOpen", "没有最近打开 Vantorique 图书馆", 16},
    };
    for (const TRow& row : rows) {
      // Names the row in the message when a check inside the loop fails.
      SCOPED_TRACE(row.Popup);
      QMenu* popup = form.findChild<QMenu*>(QString::fromLatin1(row.Popup));
      ASSERT_NE(popup, nullptr);
      EXPECT_EQ(row.Menu->PopupMenu(), popup);
      EXPECT_EQ(row.Menu->MaxSavedCount, row.MaxSaved);
      // No list has been saved yet, so each popup holds its one disabled "nothing opened recently"
      // line.
      EXPECT_EQ(Texts(popup), (std::vector<std::string>{std::string(row.Empty) + " (off)"}));
    }
    EXPECT_EQ(vanto.HistoryLibraryOpen().SFreshen, u"删除过时");
    EXPECT_EQ(vanto.HistoryLibraryOpen().SItemHint, u"打开此 Vantorique 库");
    EXPECT_TRUE(vanto.HistoryTestURL().SFreshen.empty());

    // An ampersand marks a shortcut letter in a Qt menu text. The path has one so that the check
    // of the file below shows it is stored as given, without the escaping a caption would need.
    vanto.HistoryTestOpen().AddItem(u"/tmp/a&b.txt");
    vanto.HistoryLibraryOpen().AddItem(u"/tmp/lib1.vql");
    // Added after lib1, so it comes first: it is item &0 in the menu and Item0 in the file, while
    // lib1 moves to index 1.
    vanto.HistoryLibraryOpen().AddItem(u"/tmp/lib2.vql");
    vanto.HistoryTestURL().AddItem(u"https://example.invalid/page");
    EXPECT_EQ(Texts(form.findChild<QMenu*>(QStringLiteral("PopupLibraryOpen"))),
              (std::vector<std::string>{"&0 /tmp/lib2.vql", "&1 /tmp/lib1.vql", "保持列表...", "删除过时", "删除所有"}));
    // Closing the window is what saves the lists, so it must come before the file is read below.
    form.close();
  }
  TMemIniFile ini(SettingsFile());
  EXPECT_EQ(ini.ReadInteger(u"HistoryLibraryOpen", u"Count", 0), 2);
  EXPECT_EQ(ini.ReadString(u"HistoryLibraryOpen", u"Item0", u""), u"/tmp/lib2.vql");
  EXPECT_EQ(ini.ReadString(u"HistoryTestOpen", u"Item0", u""), u"/tmp/a&b.txt");
  EXPECT_EQ(ini.ReadString(u"HistoryTestURL", u"Item0", u""), u"https://example.invalid/page");
  auto program = Start();
  TDMVanto& vanto = *program->DMVanto;
  // An ASSERT, because the next line reads index 1 and needs two items.
  ASSERT_EQ(vanto.HistoryLibraryOpen().GetCount(), 2);
  EXPECT_EQ(vanto.HistoryLibraryOpen().GetItem(1), u"/tmp/lib1.vql");
  EXPECT_EQ(vanto.HistoryTestOpen().GetCount(), 1);
  EXPECT_EQ(vanto.HistoryTestURL().GetCount(), 1);
}

// The eight sizes a layout keeps: read from "Form" at start, written back
// there at close, and written into a saved layout's section in the order
// of the golden file.
// The window's own keys of a layout section (the forum panel writes its own beside them).
std::vector<std::u16string> WindowKeys(const std::vector<std::u16string>& Lines) {
  // These are compared as prefixes, since some keys carry a column number: ListConvColWidth also
  // covers ListConvColWidth0. A new window key that begins with one of these names would be
  // dropped from the comparison too.
  static const std::u16string kForumKeys[] = {u"ListGroupsHeight", u"ListMessagesHeight", u"PanelExtraHeight",
                                              u"ListProgressHeight", u"PanelSubjectsWidth", u"ListConvColWidth",
                                              u"ListMsgColWidth", u"ListAttColWidth", u"ListProgressColWidth"};
  std::vector<std::u16string> kept;
  for (const std::u16string& line : Lines) {
    bool forum = false;
    // rfind with position 0 tests just the start of the line, so a name further along, for
    // instance in the value, does not count.
    for (const std::u16string& key : kForumKeys) forum = forum || line.rfind(key, 0) == 0;
    if (!forum) kept.push_back(line);
  }
  return kept;
}

// The golden lines are seeded into "Form", read by a first run, saved into a layout section and
// written back at close. A second run then loads another layout section that holds a single size.
TEST_F(ShellComponentsTest, TheExtraSizesRoundTripThroughFormAndALayoutSection) {
  const std::u16string golden = Utf8ToUtf16(VTQ_SOURCE_DIR "/tests/app/data/extra_sizes_golden.ini");
  TMemIniFile expected(golden);
  const std::vector<std::u16string> lines = expected.ReadSectionValues(u"DockingLayout3");
  ASSERT_EQ(lines.size(), 8u);
  {
    // SetUp removed the folder, so it has to be made again before a file can be written into it.
    QDir().mkpath(QString::fromStdU16String(SettingsFolder()));
    TMemIniFile ini(SettingsFile());
    for (const std::u16string& line : lines) {
      // Splits at the first equals sign: "Key=50" gives the name "Key" and the value "50".
      const size_t eq = line.find(u'=');
      ini.WriteString(u"Form", line.substr(0, eq), line.substr(eq + 1));
    }
    // The values must be on disk before Start, because the program opens the file for itself.
    ini.UpdateFile();
  }
  {
    auto program = Start();
    TFormVantorique& form = *program->FormVantorique;
    ShowReady(form);
    // A match action hides the replacement box, which keeps the size read.
    EXPECT_EQ(form.ExtraSize(TFormVantorique::esEditReplaceHeight), 50);
    EXPECT_EQ(form.ExtraSize(TFormVantorique::esTestResultHeight), 130);
    EXPECT_EQ(form.ExtraSize(TFormVantorique::esLibraryListWidth), 210);
    // The Test panel, once shown, gives its result view the height read.
    form.ShowPanel(TFormVantorique::pTest);
    // Lets the pending layout work run, so that height() gives the final size of the view.
    QCoreApplication::processEvents();
    EXPECT_EQ(form.TestResultView()->height(), 130);

    // The saved section is compared as a list of whole lines, so the order of the keys must match
    // the golden file as well as their values.
    form.DockingLayoutMenuExtraSave(u"DockingLayout3");
    // The forum panel's layout keys follow the window's own.
    EXPECT_EQ(WindowKeys(form.Prefs().IniFile().ReadSectionValues(u"DockingLayout3")), lines);
    EXPECT_TRUE(form.Prefs().IniFile().ValueExists(u"DockingLayout3", u"PanelSubjectsWidth"));
    EXPECT_TRUE(form.Prefs().IniFile().ValueExists(u"DockingLayout3", u"ListConvColWidth0"));
    form.close();
  }
  TMemIniFile ini(SettingsFile());
  EXPECT_EQ(WindowKeys(ini.ReadSectionValues(u"DockingLayout3")), lines);
  // "Form" is looked up key by key, so here the values count and the order does not.
  for (const std::u16string& line : lines) {
    const size_t eq = line.find(u'=');
    EXPECT_EQ(ini.ReadString(u"Form", line.substr(0, eq), u""), line.substr(eq + 1)) << Utf16ToUtf8(line);
  }

  // Loading a saved layout gives the boxes its sizes.
  auto program = Start();
  TFormVantorique& form = *program->FormVantorique;
  ShowReady(form);
  // A match action would hide the replacement box, so the purpose is changed first and the real
  // height of the box can be measured.
  program->DMVanto->CurrentActionRef().SetPurpose(rpReplace);
  form.UpdatePurpose();
  QCoreApplication::processEvents();
  // This section holds one size, so the box must take 47 while the library test height, which the
  // section lacks, must still read 75 after the load.
  form.Prefs().IniFile().WriteInteger(u"DockingLayout5", u"EditReplaceHeight", 47);
  form.DockingLayoutMenuExtraLoad(u"DockingLayout5");
  EXPECT_EQ(form.EditReplace()->height(), 47);
  EXPECT_EQ(form.ExtraSize(TFormVantorique::esLibraryTestHeight), 75);
}

// Switches to large icons in a first run and expects the second to come up with them, then
// switches back: 24 pixels when large, 16 when small, on each tool bar of the window.
TEST_F(ShellComponentsTest, LargeIconsFollowTheButtonAndTheToolBarFile) {
  {
    auto program = Start();
    TFormVantorique& form = *program->FormVantorique;
    // The offscreen screen has 96 dots per inch: small icons.
    EXPECT_FALSE(form.BtnViewLargeIcons()->isChecked());
    form.BtnViewLargeIcons()->trigger();
    for (QToolBar* bar : form.findChildren<QToolBar*>()) EXPECT_EQ(bar->iconSize(), QSize(24, 24));
    form.ItemViewLockToolbars()->trigger();  // unlocked: the tool-bar file is kept
    form.close();
  }
  // The icon size is kept in the tool-bar file, not in the settings file the other tests read.
  EXPECT_TRUE(TMemIniFile(BarsFileName()).ReadBool(u"Layout", u"LargeIcons", false));
  auto program = Start();
  TFormVantorique& form = *program->FormVantorique;
  EXPECT_TRUE(form.LargeIcons());
  form.BtnViewLargeIcons()->trigger();
  for (QToolBar* bar : form.findChildren<QToolBar*>()) EXPECT_EQ(bar->iconSize(), QSize(16, 16));
}

TEST_F(ShellComponentsTest, ApplySettingsShowsTheStatusBarAsThePreferencesSay) {
  auto program = Start();
  TFormVantorique& form = *program->FormVantorique;
  ShowReady(form);
  // A widget counts as visible only in a shown window. Checking this first proves that the later
  // false comes from the preference.
  EXPECT_TRUE(form.statusBar()->isVisible());
  form.Prefs().ShowStatusBar = false;
  form.ApplySettings();
  EXPECT_FALSE(form.statusBar()->isVisible());
}

// The library item's boxes follow the preferences like the boxes they stand
// for: description and regex summary the regex layout, test data the test one.
TEST_F(ShellComponentsTest, ApplySettingsGivesTheLibraryBoxesTheirLayouts) {
  auto program = Start();
  TFormVantorique& form = *program->FormVantorique;
  TVantoriquePrefs& prefs = form.Prefs();
  // Layouts 0 and 1 are changed below, so the test stops here if the list is shorter.
  ASSERT_GE(prefs.TextLayouts->Count(), 2);
  prefs.RegexTextLayout = 0;
  prefs.TestTextLayout = 1;
  // Two different sizes tell the layouts apart: a box at 21 follows the regex layout, one at 17
  // the test layout.
  prefs.TextLayouts->GetLayouts(0)->FontSize = 21;
  prefs.TextLayouts->GetLayouts(1)->FontSize = 17;
  form.ApplySettings();
  const auto points = [](TKVEditorBaseView* Box) { return Box->ViewFont().pointSize(); };
  EXPECT_EQ(points(form.EditRegex()), 21);
  EXPECT_EQ(points(form.EditLibraryDescription()), 21);
  EXPECT_EQ(points(form.EditLibraryRegex()), 21);
  EXPECT_EQ(points(form.EditTestSubject()), 17);
  EXPECT_EQ(points(form.EditLibraryTest()), 17);
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

// Help on the selected node follows the box entered last; printing asks for
// a title, or says that there is no printer.
TEST_F(ShellComponentsTest, TheCreateCommandsExplainAndPrint) {
  auto program = Start();
  TFormVantorique& form = *program->FormVantorique;
  TDMVanto& vanto = *program->DMVanto;
  ShowReady(form);
  QAction* explain = vanto.FindAction(u"ActionCreateExplain");
  QAction* print = vanto.FindAction(u"ActionCreatePrint");
  vanto.UpdateActions();
  EXPECT_FALSE(explain->isEnabled());
  EXPECT_FALSE(print->isEnabled());

  // The box entered last decides which tree the commands work on, so the regex box gets the focus
  // before its text is set.
  form.EditRegex()->setFocus();
  form.EditRegex()->SetText(u"a+");
  program->DMCreate->UpdateTrees(true);
  QTreeWidget* tree = form.TreeCreate();
  ASSERT_GT(tree->topLevelItemCount(), 0);
  // Explain needs a selected node to have a topic.
  tree->setCurrentItem(tree->topLevelItem(0));
  // The commands follow at the next idle moment, as they do in the menu
  // (an event loop that waits; QTest::qWait never blocks).
  QEventLoop idle;
  QTimer::singleShot(50, &idle, &QEventLoop::quit);
  idle.exec();
  // False asks for the topic of the regex tree, true for that of the replacement tree. The topic
  // is read beforehand to be compared with the one the command passes on.
  const std::u16string topic = program->DMCreate->SelectedHelpTopic(false);
  EXPECT_FALSE(topic.empty());
  EXPECT_TRUE(explain->isEnabled());
  EXPECT_TRUE(print->isEnabled());
  std::u16string opened;
  vanto.OnHelpTopic = [&](const std::u16string& Topic) { opened = Topic; };
  explain->trigger();
  EXPECT_EQ(opened, topic);
  // The replacement box entered last: its tree (empty) decides.
  form.EditReplace()->show();
  // A hidden widget gets the focus only once it is shown, and a match action hides this box, hence
  // the show() before.
  form.EditReplace()->setFocus();
  QCoreApplication::processEvents();
  EXPECT_TRUE(vanto.FReplaceFocusedLast);
  EXPECT_TRUE(program->DMCreate->SelectedHelpTopic(true).empty());

  std::vector<std::u16string> shown;
  std::u16string printed;
  vanto.OnPrintTree = [&](const std::u16string& Title) { printed = Title; };
  // Both boxes share one handler, which notes the lines shown and confirms the box. The call to
  // done is queued, so it runs in the box's own event loop after OnShow has returned.
  for (TMessenger* box : {&program->DMPlatform->MsgError, &program->DMPlatform->MsgCreatePrint})
    box->OnShow = [&](TMessenger* Sender, TMessengerForm* Box) {
      shown = Sender->Lines;
      QMetaObject::invokeMethod(Box, [Box] { Box->done(mrOk); }, Qt::QueuedConnection);
    };
  // Without a printer the command must stop at the error box, so the printing hook is not called
  // and the title stays empty.
  vanto.PrinterInstalled = [] { return false; };
  print->trigger();
  EXPECT_EQ(shown, (std::vector<std::u16string>{u"无法打印，因为没有安装在您的计算机上的打印机。",
                                                u"请关闭 Vantorique，安装一台打印机，并再试一次。"}));
  EXPECT_TRUE(printed.empty());
  vanto.PrinterInstalled = [] { return true; };
  print->trigger();
  // The handler overwrites the list each time, so it now holds the lines of the title prompt and
  // no longer those of the error.
  EXPECT_EQ(shown, (std::vector<std::u16string>{u"此正则表达式的标题︰"}));
  // The prompt is confirmed without typing, so the title is the caption it offered.
  EXPECT_EQ(printed, vanto.CurrentAction().GetCaption());
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

// The Print command of the Create panel prints the regex tree through the
// print preview; printing every page closes it and keeps its settings.
TEST_F(ShellComponentsTest, TheCreatePrintCommandPrintsTheTreeThroughThePreview) {
  test::TOracleFolder folder;
  const std::string pdf = folder.Path + "/tree.pdf";
  // A PDF printer puts the output in a file that can be read back, and needs no real printer.
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdf));
  printer.setResolution(600);
  SetApplicationPrinter(&printer);
  auto program = Start();
  TFormVantorique& form = *program->FormVantorique;
  TDMVanto& vanto = *program->DMVanto;
  ShowReady(form);
  form.EditRegex()->SetText(u"a+b");
  program->DMCreate->UpdateTrees(true);
  vanto.PrinterInstalled = [] { return true; };
  vanto.UpdateActions();
  program->DMPlatform->MsgCreatePrint.OnShow = [&](TMessenger*, TMessengerForm* Box) {
    QMetaObject::invokeMethod(Box, [Box] { Box->done(mrOk); }, Qt::QueuedConnection);
  };
  // Stays -1 if the preview never appears, which then fails the page check below.
  int pages = -1;
  // The preview is modal: a timer finds it once it shows and prints every page.
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    // The title prompt is modal too and comes first. The cast gives null for it, so the timer
    // keeps polling until the preview is up.
    auto* preview = dynamic_cast<TKVEditorPrintPreview*>(QApplication::activeModalWidget());
    if (!preview || !preview->isVisible()) return;
    // Stopped before the click, so that events handled during printing cannot run this a second
    // time. The page count is read first as well, because printing closes the preview.
    poll.stop();
    pages = preview->EditorPrinter->PageCount();
    QTest::mouseClick(preview->BtnPrint, Qt::LeftButton);
  });
  poll.start();
  // Blocks until the preview is closed, which is why the timer has to be running already.
  vanto.FindAction(u"ActionCreatePrint")->trigger();
  // Taken back before the local printer is destroyed, so that later tests do not print through it.
  SetApplicationPrinter(nullptr);
  EXPECT_EQ(pages, 1);
  // The text of the page is checked only where Poppler is available; the page count above is
  // checked regardless.
  if (test::HasPoppler()) {
    const std::vector<std::string> texts = test::PdfPageTexts(pdf);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("a+b"), std::string::npos) << texts[0];
  }
  // The window has not been closed here, so the print settings must have been written when the
  // preview ended.
  TMemIniFile ini(SettingsFile());
  // Which of the three zoom forms is kept is left open. The defaults make each part false when its
  // key is missing, so at least one must have been written.
  EXPECT_TRUE(ini.ReadBool(u"Print", u"ZoomFull", false) || ini.ReadBool(u"Print", u"ZoomWidth", false) ||
              ini.ReadInteger(u"Print", u"Zoom", 0) > 0);
  EXPECT_EQ(ini.ReadInteger(u"Print", u"PrintTextLayoutCount", 0), 8);
}

}  // namespace
}  // namespace vtq
