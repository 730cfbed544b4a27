// The program block, the main window's panels, its saved state and its key
// dispatcher, on the offscreen platform with a settings folder of its own.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QComboBox>
#include <QDockWidget>
#include <QListWidget>
#include <QTableWidget>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QWidgetAction>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <vector>
#include <iterator>
#include <fstream>
#include <map>
#include <set>

#include "app/dm_vanto.h"
#include "app/program.h"
#include "app/vanto_actions.h"
#include "app/size_rules.h"
#include "app/vanto_files.h"
#include "filesearch/ui/frame_grep.h"
#include "filesearch/ui/history_combo_box.h"
#include "buffer/file_store.h"
#include "panels/test_result_pane_qt.h"
#include "pattern/file_masks.h"
#include "editor/controls/editor_control_qt.h"
#include "platform/files.h"
#include "platform/mem_ini_file.h"
#include "platform/utf.h"
#include "settings/prefs_base.h"
#include "shell/messenger.h"
#include "tests/app/app_fixture.h"

namespace vtq {
namespace {

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    SetPortableMode(false);
    // Every test starts without settings.
    QDir(QString::fromStdU16String(SettingsFolder())).removeRecursively();
  }
  std::unique_ptr<TVantoProgram> Start(const QStringList& Args = {}) {
    auto program = std::make_unique<TVantoProgram>();
    CreateProgram(*program, Args);
    SetPortableMode(false);
    return program;
  }
  static void ShowAndActivate(TFormVantorique& Form) {
    Form.resize(1000, 600);
    Form.show();
    Form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
    QCoreApplication::processEvents();
  }
  static void Key(TFormVantorique& Form, Qt::Key K, Qt::KeyboardModifiers Mods) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : &Form, K, Mods);
  }
};

// --- The action list ---

TEST(ActionList, CountsCategoriesAndRowsAsTheTablesState) {
  const auto rows = VantoActionRows();
  ASSERT_EQ(rows.size(), 174u);
  std::map<std::u16string_view, int> per_category;
  std::set<std::u16string_view> names;
  for (const TVantoActionRow& row : rows) {
    ++per_category[row.Category];
    EXPECT_TRUE(names.insert(row.Name).second) << Utf16ToUtf8(row.Name);
  }
  EXPECT_EQ(per_category.size(), 11u);
  EXPECT_EQ(per_category[u"Copy"] + per_category[u"Paste"], 92);
  for (const TVantoActionRow& row : rows) {
    if (row.Category == u"Copy" || row.Category == u"Paste") {
      EXPECT_EQ(row.HelpContext, row.Name == u"ActionMainCopyReplaceR" ? 0 : 4100) << Utf16ToUtf8(row.Name);
    }
  }

  struct TExpect {
    std::u16string_view Name, Category, Caption, ShortCut;
    bool Visible;
    int32_t HelpContext;
  };
  const TExpect expected[] = {
      {u"ActionTestOpen", u"Test", u"开放测试主题", u"Ctrl+O", true, 0},
      {u"ActionTestFindFirst", u"Test", u"先找到", u"Alt+F", false, 0},
      {u"ActionHistoryDown", u"History", u"向下移动", u"Shift+Ctrl+F2", true, 0},
      {u"ActionHelpTutorial", u"Help", u"正则表达式教程", u"", true, 30000},
      {u"ActionHelpTools", u"Help", u"工具和语言", u"", true, 33000},
      {u"ActionTestPasteScala", u"Test", u"从 Scala 字符串粘贴主题", u"", false, 0},
      {u"ActionMainCopyRegexScala", u"Copy", u"将正则表达式作为一个 Scala 字符串复制", u"", false, 4100},
      {u"ActionMainPasteReplaceXML", u"Paste", u"XML 粘贴的替换", u"", true, 4100},
      {u"ActionConvertAccept", u"Convert", u"接受转换", u"", true, 0},
  };
  for (const TExpect& e : expected) {
    const TVantoActionRow* found = nullptr;
    for (const TVantoActionRow& row : rows)
      if (row.Name == e.Name) found = &row;
    ASSERT_NE(found, nullptr) << Utf16ToUtf8(e.Name);
    EXPECT_EQ(found->Category, e.Category);
    EXPECT_EQ(found->Caption, e.Caption);
    EXPECT_EQ(found->ShortCut, e.ShortCut);
    EXPECT_EQ(found->Visible, e.Visible);
    EXPECT_EQ(found->HelpContext, e.HelpContext);
  }
  // Four shortcuts are shared by two actions each.
  std::map<std::u16string_view, int> per_shortcut;
  for (const TVantoActionRow& row : rows)
    if (!row.ShortCut.empty()) ++per_shortcut[row.ShortCut];
  std::set<std::u16string_view> shared;
  for (const auto& [shortcut, count] : per_shortcut)
    if (count > 1) shared.insert(shortcut);
  EXPECT_EQ(shared, (std::set<std::u16string_view>{u"Ctrl+O", u"Ctrl+S", u"Shift+Ctrl+S", u"Alt+N"}));
}

TEST_F(MainWindowTest, ActionsAreQActionsWithoutQtShortcuts) {
  auto program = Start();
  const auto& actions = program->DMVanto->Actions();
  ASSERT_EQ(actions.size(), 174u);
  for (QAction* action : actions) EXPECT_TRUE(action->shortcut().isEmpty()) << action->objectName().toStdString();
  QAction* history_down = program->DMVanto->FindAction(u"ActionHistoryDown");
  ASSERT_NE(history_down, nullptr);
  EXPECT_EQ(TDMVanto::ActionShortCut(history_down), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F2));
  EXPECT_EQ(history_down->toolTip(), QStringLiteral("向下移动"));
  // The last of two actions with one shortcut wins.
  EXPECT_EQ(program->DMVanto->FindActionByShortCut(QKeyCombination(Qt::CTRL, Qt::Key_O))->objectName(),
            QStringLiteral("ActionLibraryOpen"));
  EXPECT_EQ(program->DMVanto->FindActionByShortCut(QKeyCombination(Qt::ALT, Qt::Key_N))->objectName(),
            QStringLiteral("ActionTestShowNext"));
}

// An enabled action nobody listens to would be a dead menu item, button or
// shortcut (actions that carry a widget or a submenu are not commands).
TEST_F(MainWindowTest, EveryActionHasAHandler) {
  auto program = Start();
  // QObject::receivers is protected; a pointer to it taken through a derived
  // class may be called on any object.
  struct TPeek : QObject {
    static auto Receivers() { return &TPeek::receivers; }
  };
  std::vector<std::string> dead;
  auto check = [&](const QList<QAction*>& Actions) {
    for (QAction* action : Actions) {
      if (!action->isEnabled() || action->isSeparator() || action->menu() || qobject_cast<QWidgetAction*>(action))
        continue;
      if ((action->*TPeek::Receivers())(SIGNAL(triggered(bool))) == 0 &&
          (action->*TPeek::Receivers())(SIGNAL(toggled(bool))) == 0)
        dead.push_back(action->objectName().toStdString() + " " + action->text().toStdString());
    }
  };
  check(program->DMVanto->findChildren<QAction*>());
  check(program->DMCreate->findChildren<QAction*>());
  check(program->FormVantorique->findChildren<QAction*>());
  std::string list;
  for (const std::string& name : dead) list += name + "\n";
  EXPECT_TRUE(dead.empty()) << list;
}

// --- Start-up and the window ---

TEST_F(MainWindowTest, StartMakesTheObjectsInOrderAndTenNamedPanels) {
  std::vector<std::string> order;
  SetStartupRecorder([&](const char* Name) { order.emplace_back(Name); });
  auto program = Start();
  SetStartupRecorder(nullptr);
  EXPECT_EQ(order, (std::vector<std::string>{"TVantoFlavors", "ParseCommandLine", "FindRunningInstance", "TDMUse",
                                              "TDMImages", "TDMPlatform", "TDMVanto", "TDMCreate", "TFormVantorique"}));
  // Regex file masks compile once the program has started.
  TFileMasks masks(u"\\.txt$", true);
  EXPECT_TRUE(masks.Valid) << Utf16ToUtf8(masks.ErrorText);
  EXPECT_TRUE(masks.Matches(u"/d/a.txt", u"a.txt"));
  EXPECT_FALSE(masks.Matches(u"/d/a.doc", u"a.doc"));

  TFormVantorique& form = *program->FormVantorique;
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Vantorique"));
  EXPECT_EQ(form.objectName(), QStringLiteral("TFormVantorique"));
  const char* names[] = {"PanelRegex", "PanelHistory", "PanelCreate", "PanelConvert", "PanelTest",
                         "PanelDebug", "PanelUse",     "PanelLibrary", "PanelGREP",   "PanelForum"};
  const char* captions[] = {"正则表达式", "历史", "创建", "转换", "测试", "调试", "使用", "图书馆", "GREP", "论坛"};
  ShowAndActivate(form);
  for (int i = 0; i < TFormVantorique::kPanelCount; ++i) {
    QDockWidget* dock = form.findChild<QDockWidget*>(QString::fromLatin1(names[i]));
    ASSERT_NE(dock, nullptr) << names[i];
    EXPECT_EQ(dock, form.Panel(static_cast<TFormVantorique::TPanel>(i)));
    EXPECT_EQ(dock->windowTitle(), QString::fromUtf8(captions[i]));
    EXPECT_TRUE(dock->isVisible()) << names[i];
  }
  EXPECT_FALSE(form.centralWidget()->isVisible());
  // Default layout: Regex and History on top, Create's tab group below.
  EXPECT_LT(form.Panel(TFormVantorique::pRegex)->y(), form.Panel(TFormVantorique::pCreate)->y());
  EXPECT_LT(form.Panel(TFormVantorique::pRegex)->x(), form.Panel(TFormVantorique::pHistory)->x());
  EXPECT_EQ(form.tabifiedDockWidgets(form.Panel(TFormVantorique::pCreate)).size(), 7);
  EXPECT_GT(form.Panel(TFormVantorique::pRegex)->width(), form.Panel(TFormVantorique::pHistory)->width());
  // FormShow activates the Regex panel.
  EXPECT_EQ(form.ActivePanel(), form.Panel(TFormVantorique::pRegex));
  Grab(form, "main_window");
}

TEST_F(MainWindowTest, OffsetParameterMovesANormalWindowOnly) {
  struct TCase {
    QStringList Args;
    int Moved;
  };
  const TCase cases[] = {{{"/offset"}, 20}, {{"/OFFSET"}, 20}, {{"x", "/offset"}, 0}, {{}, 0}};
  for (const TCase& c : cases) {
    auto plain = Start();
    const QPoint base = plain->FormVantorique->pos();
    plain.reset();
    auto program = Start(c.Args);
    EXPECT_EQ(program->FormVantorique->pos(), base + QPoint(c.Moved, c.Moved)) << c.Args.join(' ').toStdString();
  }
}

// --- Saved state ---

TEST_F(MainWindowTest, StateRoundTripsThroughTheSettingsAndDockFiles) {
  {
    auto program = Start();
    TFormVantorique& form = *program->FormVantorique;
    ShowAndActivate(form);
    form.resize(900, 650);
    form.Panel(TFormVantorique::pForum)->hide();
    form.Panel(TFormVantorique::pGREP)->setFloating(true);
    form.close();
  }
  const std::u16string folder = SettingsFolder();
  EXPECT_EQ(folder, Utf8ToUtf16(std::getenv("XDG_CONFIG_HOME")) + u"/Kavrel/Vantorique 4/");
  ASSERT_TRUE(FileExists(folder + u"Vantorique4.ini"));
  ASSERT_TRUE(FileExists(folder + u"Dock.ini"));
  EXPECT_FALSE(FileExists(folder + u"Bars.ini"));  // tool bars as designed
  {
    TMemIniFile ini(folder + u"Vantorique4.ini");
    EXPECT_EQ(ini.ReadInteger(u"State", u"ToolbarVersion", 0), 400);
    EXPECT_EQ(ini.ReadInteger(u"State", u"DockingVersion", 0), 400);
    EXPECT_EQ(ini.ReadInteger(u"State", u"ToolbarState", -1), 0);
    TMemIniFile dock(folder + u"Dock.ini");
    const std::u16string hex = dock.ReadString(u"Layout", u"State", u"");
    ASSERT_FALSE(hex.empty());
    for (char16_t c : hex) EXPECT_TRUE((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'));
  }
  auto program = Start();
  TFormVantorique& form = *program->FormVantorique;
  ShowAndActivate(form);
  EXPECT_FALSE(form.Panel(TFormVantorique::pForum)->isVisible());
  EXPECT_TRUE(form.Panel(TFormVantorique::pGREP)->isFloating());
  EXPECT_TRUE(form.Panel(TFormVantorique::pTest)->isVisible());

  // A docking file of another version is not read.
  form.close();
  program.reset();
  {
    TMemIniFile ini(folder + u"Vantorique4.ini");
    ini.WriteInteger(u"State", u"DockingVersion", 399);
    ini.UpdateFile();
  }
  program = Start();
  EXPECT_FALSE(program->FormVantorique->Panel(TFormVantorique::pGREP)->isFloating());
}

// Every count of the settings file at 2,000,000,000 (beside a few entries):
// the program starts, shows its window and closes, reading and writing only
// what the file holds (a loop on such a count runs for minutes, which the
// test's time-out catches), and the counts it writes are its own.
TEST_F(MainWindowTest, SettingsWithEveryCountHugeStartAndClose) {
  const std::u16string folder = SettingsFolder();
  ASSERT_TRUE(QDir().mkpath(QString::fromStdU16String(folder)));
  {
    TMemIniFile ini(folder + u"Vantorique4.ini");
    for (const char16_t* section : {u"History", u"HistoryTestOpen", u"HistoryTestURL", u"HistoryLibraryOpen",
                                    u"HistoryGREPOpen", u"GREPFolders", u"GREPMasks", u"GREPTargetLocation",
                                    u"GREPBackupLocation", u"DockingLayouts", u"Flavors"})
      ini.WriteInteger(section, u"Count", 2000000000);
    ini.WriteString(u"HistoryTestOpen", u"Item1999999999", u"/tmp/far.txt");
    ini.WriteString(u"GREPMasks", u"Item1999999999", u"*.far");
    ini.WriteInteger(u"Prefs", u"TextLayoutCount", 2000000000);
    ini.WriteInteger(u"Prefs", u"CaretCount", 2000000000);
    ini.WriteInteger(u"TextLayout1999999999", u"FallbackCount", 2000000000);
    ini.UpdateFile();
  }
  {
    auto program = Start();
    ShowAndActivate(*program->FormVantorique);
    program->FormVantorique->close();
  }
  TMemIniFile after(folder + u"Vantorique4.ini");
  for (const char16_t* section : {u"History", u"HistoryTestOpen", u"HistoryTestURL", u"HistoryLibraryOpen",
                                  u"HistoryGREPOpen", u"GREPFolders", u"GREPMasks", u"DockingLayouts"}) {
    SCOPED_TRACE(Utf16ToUtf8(section));
    EXPECT_LT(after.ReadInteger(section, u"Count", 0), 1000);
    EXPECT_LT(after.ReadSection(section).size(), 1000u);
  }
  // (The layout and caret lists are written by the preferences dialog only:
  // their counts stay as they were, and cost nothing at the next start.)
}

// A settings file the program cannot read is kept aside when the settings
// are first written; the next start says once, in a message box, where it is.
TEST_F(MainWindowTest, ADamagedSettingsFileIsKeptAndToldOnceAtTheNextStart) {
  const std::u16string folder = SettingsFolder();
  ASSERT_TRUE(QDir().mkpath(QString::fromStdU16String(folder)));
  const std::string damaged = "[State]\r\nOffice11=1\r\n\xFF\xFE\x00garbage";  // no BOM: unreadable
  std::ofstream(Utf16ToUtf8(folder + u"Vantorique4.ini"), std::ios::binary) << damaged;
  const std::u16string kept = folder + u"Vantorique4.ini.damaged";
  std::vector<std::u16string> shown;
  auto start = [&] {
    auto program = Start();
    // The notice is queued for the event loop of the started program.
    program->DMVanto->Platform().MsgError.OnShow = [&shown](TMessenger* Sender, TMessengerForm* Form) {
      shown.push_back(Sender->GetLinesText());
      QMetaObject::invokeMethod(Form, [Form] { Form->done(mrOk); }, Qt::QueuedConnection);
    };
    program->FormVantorique->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(program->FormVantorique.get()));
    QTest::qWait(50);
    return program;
  };
  {
    auto program = start();
    EXPECT_TRUE(shown.empty());  // the file was only read
    program->FormVantorique->close();
  }
  ASSERT_TRUE(FileExists(kept));
  {
    std::ifstream in(Utf16ToUtf8(kept), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged);
  }
  {
    auto program = start();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], u"无法读取设置文件，程序已使用默认设置。原来的设置文件已保存为\"" + kept + u"\"。");
    program->FormVantorique->close();
  }
  // Told once: the third start is silent, and the kept file stays.
  {
    auto program = start();
    EXPECT_EQ(shown.size(), 1u);
    program->FormVantorique->close();
  }
  EXPECT_TRUE(FileExists(kept));
}

// A damaged docking or tool-bar file (no hex, a state cut short, bytes that
// are no state, a file that is no INI text) is not taken: the program starts
// with its panels as designed and writes a sound file again at the close.
TEST_F(MainWindowTest, ADamagedDockingFileStartsWithTheDesignedPanels) {
  const std::u16string folder = SettingsFolder();
  {
    auto program = Start();
    ShowAndActivate(*program->FormVantorique);
    program->FormVantorique->close();
  }
  const std::u16string dockFile = folder + u"Dock.ini";
  const std::u16string sound = TMemIniFile(dockFile).ReadString(u"Layout", u"State", u"");
  ASSERT_GT(sound.size(), 64u);
  const std::string half = Utf16ToUtf8(sound.substr(0, sound.size() / 2));
  const struct {
    const char* Case;
    std::string File;
  } cases[] = {
      {"no hex", "[Layout]\r\nState=zz!!-not-hex\r\n"},
      {"cut short", "[Layout]\r\nState=" + half + "\r\n"},
      {"odd length", "[Layout]\r\nState=" + half + "A\r\n"},
      {"no state", "[Layout]\r\nState=" + std::string(4000, 'F') + "\r\n"},
      {"no INI text", std::string("\xFF\xFE[\x00L\x00\r\x00", 9) + std::string(300, '\x01')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    std::ofstream(Utf16ToUtf8(dockFile), std::ios::binary | std::ios::trunc) << c.File;
    auto program = Start();
    TFormVantorique& form = *program->FormVantorique;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.Panel(TFormVantorique::pTest)->isVisible());
    EXPECT_FALSE(form.Panel(TFormVantorique::pGREP)->isFloating());
    form.close();
    program.reset();
    const std::u16string written = TMemIniFile(dockFile).ReadString(u"Layout", u"State", u"");
    EXPECT_GT(written.size(), 64u);
    for (char16_t ch : written) ASSERT_TRUE((ch >= u'0' && ch <= u'9') || (ch >= u'A' && ch <= u'F'));
  }
  // The same for the tool bars' file, read when the bars were saved.
  const std::u16string barsFile = folder + u"Bars.ini";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("bars: ") + c.Case);
    {
      TMemIniFile ini(folder + u"Vantorique4.ini");
      ini.WriteInteger(u"State", u"ToolbarState", 1);
      ini.UpdateFile();
    }
    std::ofstream(Utf16ToUtf8(barsFile), std::ios::binary | std::ios::trunc) << c.File;
    auto program = Start();
    TFormVantorique& form = *program->FormVantorique;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.Panel(TFormVantorique::pTest)->isVisible());
    form.close();
    program.reset();
    EXPECT_GT(TMemIniFile(barsFile).ReadString(u"Layout", u"State", u"").size(), 64u);
  }
}

TEST_F(MainWindowTest, SavedWindowSizeComesBack) {
  {
    auto program = Start();
    program->FormVantorique->show();
    program->FormVantorique->resize(720, 520);
    program->FormVantorique->close();
  }
  auto program = Start();
  EXPECT_EQ(program->FormVantorique->size(), QSize(720, 520));
}

TEST(VantoFiles, PortableAndNormalNames) {
  struct TCase {
    std::u16string_view Program;
    bool Portable;
    std::u16string_view Bars, Dock, Test;
  };
  const TCase cases[] = {
      {u"/opt/v/vantorique", true, u"/opt/v/vantoriqueBars.ini", u"/opt/v/vantoriqueDock.ini", u"/opt/v/Test.txt"},
      {u"/opt/v.d/vantorique.bin", true, u"/opt/v.d/vantoriqueBars.ini", u"/opt/v.d/vantoriqueDock.ini",
       u"/opt/v.d/Test.txt"},
      {u"/opt/v/vantorique", false, u"/cfg/Kavrel/Vantorique 4/Bars.ini", u"/cfg/Kavrel/Vantorique 4/Dock.ini",
       u"/cfg/Kavrel/Vantorique 4/Test.txt"},
  };
  const std::u16string folder = u"/cfg/Kavrel/Vantorique 4/";
  for (const TCase& c : cases) {
    EXPECT_EQ(SideFileName(c.Program, folder, c.Portable, kBarsFileSuffix), c.Bars);
    EXPECT_EQ(SideFileName(c.Program, folder, c.Portable, kDockFileSuffix), c.Dock);
    EXPECT_EQ(TestFileNameFor(c.Program, folder, c.Portable), c.Test);
  }
}

// --- Keys ---

TEST_F(MainWindowTest, KeyDispatcherFollowsThePanelTableAndTheActionList) {
  auto program = Start();
  TFormVantorique& form = *program->FormVantorique;
  TDMVanto& vanto = *program->DMVanto;
  ShowAndActivate(form);
  auto spy = [&](const char16_t* Name) { return std::make_unique<QSignalSpy>(vanto.FindAction(Name), &QAction::triggered); };

  Key(form, Qt::Key_5, Qt::AltModifier);
  EXPECT_EQ(form.ActivePanel(), form.Panel(TFormVantorique::pTest));
  EXPECT_TRUE(form.Panel(TFormVantorique::pTest)->isVisible());
  EXPECT_TRUE(form.Panel(TFormVantorique::pTest)->isAncestorOf(QApplication::focusWidget()));

  // The open command's file dialog is answered with a cancel.
  vanto.OnTestFileDialog = [](TDMVanto::TTestFileDialog, const std::u16string&) { return std::u16string(); };
  // A regex and a subject, so that the Test commands are enabled.
  form.TestSubjectData().SetText(u"a1");
  form.EditRegex()->SetText(u"\\d");
  vanto.UpdateActions();
  auto test_open = spy(u"ActionTestOpen");
  auto library_open = spy(u"ActionLibraryOpen");
  // The file dialogs are cancelled.
  vanto.OnTestFileDialog = [](TDMVanto::TTestFileDialog, const std::u16string&) { return std::u16string(); };
  vanto.OnLibraryFileDialog = [](TDMVanto::TLibraryFileDialog, const std::u16string&) { return std::u16string(); };
  Key(form, Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(test_open->count(), 1);
  EXPECT_EQ(library_open->count(), 0);

  Key(form, Qt::Key_8, Qt::AltModifier);
  EXPECT_EQ(form.ActivePanel(), form.Panel(TFormVantorique::pLibrary));
  Key(form, Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(test_open->count(), 1);
  EXPECT_EQ(library_open->count(), 1);

  // Ctrl+S in the Regex panel is swallowed: neither save runs.
  auto test_save = spy(u"ActionTestSave");
  auto library_save = spy(u"ActionLibrarySave");
  Key(form, Qt::Key_1, Qt::AltModifier);
  EXPECT_EQ(form.ActivePanel(), form.Panel(TFormVantorique::pRegex));
  Key(form, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(test_save->count() + library_save->count(), 0);

  // Keys outside the tables reach the action with that shortcut.
  auto history_add = spy(u"ActionHistoryAdd");
  Key(form, Qt::Key_F2, Qt::NoModifier);
  EXPECT_EQ(history_add->count(), 1);
  auto show_next = spy(u"ActionTestShowNext");
  // Show next needs a highlighted subject.
  form.EditRegex()->SetText(u"a");
  vanto.SetTestSubjectText(u"aaa");
  vanto.UpdateActions();
  Key(form, Qt::Key_N, Qt::AltModifier);
  EXPECT_EQ(show_next->count(), 1);

  // Alt+0 is the forum panel.
  Key(form, Qt::Key_0, Qt::AltModifier);
  EXPECT_EQ(form.ActivePanel(), form.Panel(TFormVantorique::pForum));

  // In the GREP panel Ctrl+N clears it, Ctrl+O opens a GREP file, Ctrl+S
  // exports the results (only when there are any) and Ctrl+Shift+S saves a
  // GREP file.
  Key(form, Qt::Key_9, Qt::AltModifier);
  ASSERT_EQ(form.ActivePanel(), form.Panel(TFormVantorique::pGREP));
  TFrameGREP& grep = *form.FrameGREP();
  grep.ComboGREPFolders->SetText(u"/tmp");
  Key(form, Qt::Key_N, Qt::ControlModifier);
  EXPECT_TRUE(grep.ComboGREPFolders->currentText().isEmpty());
  QSignalSpy grep_open(grep.ActionOpen, &QAction::triggered), grep_save(grep.ActionSave, &QAction::triggered),
      grep_export(grep.ActionExport, &QAction::triggered);
  const auto cancelDialog = [] {
    QTimer::singleShot(0, [] {
      if (QWidget* dialog = QApplication::activeModalWidget()) QTest::keyClick(dialog, Qt::Key_Escape);
    });
  };
  cancelDialog();
  Key(form, Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(grep_open.count(), 1);
  // The offscreen platform leaves the focus in the closed dialog: the keys
  // go to the window itself.
  QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(grep_export.count(), 0);  // no results to export
  cancelDialog();
  QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(grep_save.count(), 1);
  EXPECT_EQ(test_open->count(), 1);
}

TEST_F(MainWindowTest, AFirstStartShowsTheDefaultsAndFocusesTheRegexBox) {
  auto program = Start();
  TFormVantorique& form = *program->FormVantorique;
  ShowAndActivate(form);
  EXPECT_EQ(form.LibraryIndex(), -1);
  EXPECT_EQ(QApplication::focusWidget(), form.EditRegex());
  ASSERT_EQ(form.ListHistory()->count(), 1);
  EXPECT_EQ(form.ListHistory()->item(0)->text(), QStringLiteral("正则表达式 1"));
  EXPECT_EQ(form.ListHistory()->currentRow(), 0);
  QComboBox* flavor = form.Combo("ComboFlavor");
  EXPECT_EQ(flavor->itemText(0), QStringLiteral("»»» 更多应用程序和语言…   Alt+F1   "));
  EXPECT_EQ(flavor->currentText().toStdU16String(), VantoFlavors().GetDefault().Caption);
  auto* grid = form.findChild<QTableWidget*>(QStringLiteral("GridLibraryParam"));
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->columnCount(), 3);
  EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), QStringLiteral("参数"));
  EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), QStringLiteral("描述"));
  EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), QStringLiteral("默认值"));
  EXPECT_EQ(form.Combo("ComboTestScope")->currentIndex(), 0);
  EXPECT_TRUE(form.ItemViewLockToolbars()->isChecked());
  Grab(form, "first_start");
}

TEST_F(MainWindowTest, TheLayoutCommandsGiveTheirProportions) {
  auto program = Start();
  TFormVantorique& form = *program->FormVantorique;
  ShowAndActivate(form);
  form.BtnViewRestoreClick();
  QCoreApplication::processEvents();
  // A fifth of the height for the regex row, four fifths of the width for the Regex panel.
  EXPECT_EQ(form.Panel(TFormVantorique::pRegex)->height(), 120);
  EXPECT_EQ(form.Panel(TFormVantorique::pRegex)->width(), 800);
  EXPECT_EQ(form.Panel(TFormVantorique::pHistory)->height(), 120);
  EXPECT_EQ(form.tabifiedDockWidgets(form.Panel(TFormVantorique::pCreate)).size(), 7);
  EXPECT_EQ(QApplication::focusWidget(), form.EditRegex());
  Grab(form, "layout_restore");

  form.BtnViewSideBySideClick();
  QCoreApplication::processEvents();
  QDockWidget* create = form.Panel(TFormVantorique::pCreate);
  QDockWidget* test = form.Panel(TFormVantorique::pTest);
  EXPECT_EQ(create->width(), 500);
  EXPECT_LT(create->x(), test->x());
  EXPECT_EQ(form.tabifiedDockWidgets(test).size(), 2);
  EXPECT_EQ(form.tabifiedDockWidgets(create).size(), 4);
  EXPECT_EQ(form.Panel(TFormVantorique::pRegex)->height(), 120);
  Grab(form, "layout_side_by_side");

  // With one screen the two dual-monitor layouts are disabled.
  for (QAction* item : form.MenuView()->actions())
    if (item->objectName().startsWith(QStringLiteral("BtnViewDualMonitor"))) {
      EXPECT_FALSE(item->isEnabled());
    }
}

TEST_F(MainWindowTest, TheComboRowsOfTheKeyTable) {
  auto program = Start();
  TFormVantorique& form = *program->FormVantorique;
  TDMVanto& vanto = *program->DMVanto;
  ShowAndActivate(form);
  auto dropped = [&](const char* Name) {
    QComboBox* combo = form.Combo(Name);
    const bool open = combo->view()->isVisible();
    combo->hidePopup();
    QCoreApplication::processEvents();
    return open;
  };
  // Alt+F drops the preset combo, unless the Test panel shows Find first.
  Key(form, Qt::Key_F, Qt::AltModifier);
  EXPECT_TRUE(dropped("ComboFlavor"));
  Key(form, Qt::Key_5, Qt::AltModifier);
  form.TestSubjectData().SetText(u"a1");
  form.EditRegex()->SetText(u"\\d");
  vanto.UpdateActions();
  QAction* find_first = vanto.FindAction(u"ActionTestFindFirst");
  find_first->setVisible(true);
  // Find first needs a regex and a subject.
  form.EditRegex()->SetText(u"a");
  vanto.SetTestSubjectText(u"aaa");
  vanto.UpdateActions();
  QSignalSpy find(find_first, &QAction::triggered);
  Key(form, Qt::Key_F, Qt::AltModifier);
  EXPECT_EQ(find.count(), 1);
  EXPECT_FALSE(dropped("ComboFlavor"));

  // Alt+U passes on while the Library panel is active, else drops the Use functions.
  Key(form, Qt::Key_8, Qt::AltModifier);
  EXPECT_FALSE(form.BarManagerCheckShortCut(QKeyCombination(Qt::AltModifier, Qt::Key_U)));
  Key(form, Qt::Key_1, Qt::AltModifier);
  form.Combo("ComboUseFunction")->addItem(QStringLiteral("function"));
  EXPECT_TRUE(form.BarManagerCheckShortCut(QKeyCombination(Qt::AltModifier, Qt::Key_U)));
  EXPECT_EQ(form.ActivePanel(), form.Panel(TFormVantorique::pUse));
  EXPECT_TRUE(dropped("ComboUseFunction"));

  struct TCycle {
    Qt::Key K;
    Qt::KeyboardModifiers Mods;
    const char* Combo;
    TFormVantorique::TPanel Active;
  };
  const TCycle cycles[] = {
      {Qt::Key_F3, Qt::NoModifier, "ComboLoose", TFormVantorique::pUse},
      {Qt::Key_F3, Qt::ShiftModifier, "ComboCreateDetail", TFormVantorique::pUse},
      {Qt::Key_F4, Qt::ShiftModifier, "ComboConvertComments", TFormVantorique::pConvert},
      {Qt::Key_F5, Qt::ShiftModifier, "ComboTestScope", TFormVantorique::pTest},
  };
  for (const TCycle& c : cycles) {
    QComboBox* combo = form.Combo(c.Combo);
    ASSERT_GE(combo->count(), 2) << c.Combo;
    combo->setCurrentIndex(combo->count() - 1);
    EXPECT_TRUE(form.BarManagerCheckShortCut(QKeyCombination(c.Mods, c.K)));
    EXPECT_EQ(combo->currentIndex(), 0) << c.Combo;
    EXPECT_TRUE(form.BarManagerCheckShortCut(QKeyCombination(c.Mods, c.K)));
    EXPECT_EQ(combo->currentIndex(), 1) << c.Combo;
    EXPECT_EQ(form.ActivePanel(), form.Panel(c.Active)) << c.Combo;
  }
  // Any other F3 is swallowed.
  EXPECT_TRUE(form.BarManagerCheckShortCut(QKeyCombination(Qt::AltModifier | Qt::ShiftModifier, Qt::Key_F3)));

  // Alt+V and Alt+P drop the convert and compare combos; Ctrl+Alt+F4 the convert flavor choice.
  EXPECT_TRUE(form.BarManagerCheckShortCut(QKeyCombination(Qt::AltModifier, Qt::Key_V)));
  EXPECT_EQ(form.ActivePanel(), form.Panel(TFormVantorique::pConvert));
  EXPECT_TRUE(dropped("ComboConvert"));
  EXPECT_TRUE(form.BarManagerCheckShortCut(QKeyCombination(Qt::AltModifier, Qt::Key_P)));
  EXPECT_EQ(form.ActivePanel(), form.Panel(TFormVantorique::pCreate));
  EXPECT_TRUE(dropped("ComboCompare"));
  EXPECT_TRUE(form.BarManagerCheckShortCut(QKeyCombination(Qt::AltModifier | Qt::ControlModifier, Qt::Key_F4)));
  EXPECT_TRUE(dropped("ComboConvertFlavorChoice"));

  // Alt+O opens the options at the regex box.
  EXPECT_TRUE(form.BarManagerCheckShortCut(QKeyCombination(Qt::AltModifier, Qt::Key_O)));
  EXPECT_TRUE(form.PopupOptions()->isVisible());
  EXPECT_EQ(form.PopupOptions()->pos(), form.EditRegex()->mapToGlobal(QPoint(0, 0)));
  form.PopupOptions()->hide();
}

TEST_F(MainWindowTest, TheHistoryListFollowsTheDataModule) {
  auto program = Start();
  TFormVantorique& form = *program->FormVantorique;
  TDMVanto& vanto = *program->DMVanto;
  ShowAndActivate(form);
  form.EditRegex()->SetText(u"first");
  vanto.CurrentActionRef().Regex = u"first";
  Key(form, Qt::Key_F2, Qt::NoModifier);
  ASSERT_EQ(form.ListHistory()->count(), 2);
  EXPECT_EQ(form.ListHistory()->item(1)->text(), QStringLiteral("正则表达式 2"));
  EXPECT_EQ(form.ListHistory()->currentRow(), 1);

  // Selecting an item makes its action current and shows it.
  vanto.CurrentActionRef().Regex = u"second";
  form.ListHistory()->setCurrentRow(0);
  EXPECT_EQ(vanto.GetHistoryIndex(), 0);
  EXPECT_EQ(form.EditRegex()->GetText(), u"first");
  form.ListHistory()->setCurrentRow(1);
  EXPECT_EQ(form.EditRegex()->GetText(), u"second");

  // An edited caption relabels the entry; the list is refilled by the posted message.
  QListWidgetItem* edited = form.ListHistory()->item(0);
  edited->setText(QStringLiteral("Dates"));
  EXPECT_EQ(vanto.GetHistoryActionLabel(0), u"Dates");
  EXPECT_EQ(vanto.GetHistoryAction(0).Description, u"Dates");
  // Not refilled while the edit is still on its item.
  QListWidgetItem* before = form.ListHistory()->item(0);
  EXPECT_EQ(before, edited);
  QCoreApplication::sendPostedEvents(&form, kHistoryRefreshEvent);
  EXPECT_NE(form.ListHistory()->item(0), before);
  EXPECT_EQ(form.ListHistory()->item(0)->text(), QStringLiteral("Dates"));
}

TEST_F(MainWindowTest, TheHistoryAndTheTestSwitchesSurviveARestart) {
  {
    auto program = Start();
    TFormVantorique& form = *program->FormVantorique;
    TDMVanto& vanto = *program->DMVanto;
    ShowAndActivate(form);
    vanto.CurrentActionRef().Regex = u"a+";
    vanto.ActionHistoryAdd();
    vanto.CurrentActionRef().Regex = u"b+";
    vanto.SelectHistoryAction(0);
    vanto.SetTestScope(tsLine);
    vanto.SetAutoLineBreaks(false);
    form.Combo("ComboCreateDetail")->setCurrentIndex(1);
    form.close();
  }
  auto program = Start();
  TFormVantorique& form = *program->FormVantorique;
  TDMVanto& vanto = *program->DMVanto;
  ASSERT_EQ(vanto.GetHistoryCount(), 2);
  EXPECT_EQ(vanto.GetHistoryIndex(), 0);
  EXPECT_EQ(vanto.GetHistoryAction(1).Regex, u"b+");
  EXPECT_EQ(vanto.TestScope(), tsLine);
  EXPECT_FALSE(vanto.AutoLineBreaks());
  EXPECT_EQ(form.Combo("ComboCreateDetail")->currentIndex(), 1);
  EXPECT_EQ(form.ListHistory()->count(), 2);
  ShowAndActivate(form);
  EXPECT_EQ(form.EditRegex()->GetText(), u"a+");
  EXPECT_EQ(form.Combo("ComboTestScope")->currentIndex(), 2);
}

TEST_F(MainWindowTest, WithoutStateTheToolBarsAreLockedAndUnlockingKeepsTheirArrangement) {
  auto program = Start();
  TFormVantorique& form = *program->FormVantorique;
  EXPECT_EQ(form.ToolbarState(), 0);
  EXPECT_FALSE(form.Bar("BarView")->isMovable());
  form.ItemViewLockToolbars()->trigger();
  EXPECT_TRUE(form.Bar("BarView")->isMovable());
  EXPECT_EQ(form.ToolbarState(), 1);
  form.close();
  EXPECT_TRUE(FileExists(SettingsFolder() + u"Bars.ini"));
  program = Start();
  EXPECT_EQ(program->FormVantorique->ToolbarState(), 1);
  // A tool-bar file of another version is ignored.
  program->FormVantorique->close();
  program.reset();
  {
    TMemIniFile ini(SettingsFolder() + u"Vantorique4.ini");
    ini.WriteInteger(u"State", u"ToolbarVersion", 399);
    ini.UpdateFile();
  }
  program = Start();
  EXPECT_EQ(program->FormVantorique->ToolbarState(), 0);
  // The layout commands reset the tool bars.
  program->FormVantorique->ItemViewLockToolbars()->trigger();
  program->FormVantorique->BtnViewRestoreClick();
  EXPECT_EQ(program->FormVantorique->ToolbarState(), 0);
  EXPECT_TRUE(program->FormVantorique->ItemViewLockToolbars()->isChecked());
}

TEST(SizeRules, BothPartsStayUsable) {
  // Rule A: R = H - S - B.
  EXPECT_EQ(SizeRuleA(200, 4, 30, 100, 120, 50), 83);   // R 166 < 200: R div 2
  EXPECT_EQ(SizeRuleA(400, 4, 30, 100, 120, 250), 266);  // top 120 < M + B = 130: R - M
  EXPECT_EQ(SizeRuleA(400, 4, 30, 100, 200, 90), 266);   // lower 90 < M - S = 96: R - M
  EXPECT_EQ(SizeRuleA(400, 4, 30, 100, 200, 166), -1);   // both parts big enough
  EXPECT_EQ(SizeRuleA(20, 4, 30, 100, 0, 0), 0);         // no room at all
  // Rule B: R = H - S.
  EXPECT_EQ(SizeRuleB(80, 4, 45, 30), 38);    // R 76 < 90: R div 2
  EXPECT_EQ(SizeRuleB(200, 4, 45, 30), 45);   // lower below M: M
  EXPECT_EQ(SizeRuleB(200, 4, 45, 160), 151); // upper 36 below M: R - M
  EXPECT_EQ(SizeRuleB(200, 4, 45, 100), -1);
}

TEST(SizeRules, TheRightColumnsLabelsEndAtOneX) {
  const TUseParamColumns columns = UseParamColumns(8, 60, 72, 501);
  EXPECT_EQ(columns.ComboWidth, 250 - 72);
  EXPECT_EQ(columns.RightComboLeft, 250 + 72);
  for (int32_t width : {10, 37, 60}) EXPECT_EQ(columns.RightLabelLeft(width) + width, 8 + 60 + 250);
}

TEST_F(MainWindowTest, TheRegexPanelKeepsBothBoxesUsable) {
  auto program = Start();
  TFormVantorique& form = *program->FormVantorique;
  ShowAndActivate(form);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.LayoutIsReady(); }));
  // The replacement box shows in a replace action only.
  form.Vanto().CurrentActionRef().SetPurpose(rpReplace);
  form.UpdatePurpose();
  QCoreApplication::processEvents();
  QSplitter* split = form.SplitRegex();
  const int total = split->sizes()[0] + split->sizes()[1];
  split->setSizes({total - 5, 5});
  form.PanelRegexResize();
  EXPECT_EQ(split->sizes()[1], TFormVantorique::kSplitRegexMin);
  split->setSizes({5, total - 5});
  form.PanelRegexResize();
  EXPECT_EQ(split->sizes()[0], TFormVantorique::kSplitRegexMin);
}

TEST_F(MainWindowTest, TheTestSubjectIsKeptInItsFileOrInTestTxt) {
  const std::u16string folder = SettingsFolder();
  const std::u16string test_txt = folder + u"Test.txt";
  auto write_file = [&](const std::u16string& Name, std::string_view Bytes) {
    QDir().mkpath(QString::fromStdU16String(folder));
    WriteFileReplacing(Name, Bytes);
  };
  auto ini_value = [&](const char16_t* Key) {
    TMemIniFile ini(folder + u"Vantorique4.ini");
    return ini.ReadString(u"Test", Key, u"?");
  };
  {
    auto program = Start();
    TFormVantorique& form = *program->FormVantorique;
    EXPECT_EQ(form.TestSubjectData().Size, 0);
    EXPECT_EQ(form.TestSubjectData().Encoding, encUtf16le);
    ShowAndActivate(form);
    form.ShowPanel(TFormVantorique::pTest);
    QCoreApplication::processEvents();
    // The subject above the result view, which starts 100 pixels high.
    EXPECT_LT(form.EditTestSubject()->y(), form.TestResultView()->y());
    EXPECT_EQ(form.TestResultView()->height(), 100);
    write_file(test_txt, "old");
    form.close();
  }
  // An empty subject: no Test.txt, and no file named.
  EXPECT_FALSE(FileExists(test_txt));
  EXPECT_EQ(ini_value(u"Filename"), u"");
  EXPECT_EQ(ini_value(u"DataFormat"), u"");

  // A changed subject goes to Test.txt and comes back from it.
  {
    auto program = Start();
    program->FormVantorique->TestSubjectData().SetText(u"subject text");
    program->FormVantorique->TestSubjectData().Modified = true;
    program->FormVantorique->close();
  }
  EXPECT_TRUE(FileExists(test_txt));
  EXPECT_EQ(QFileInfo(QString::fromStdU16String(test_txt)).size(), 24);
  EXPECT_EQ(ini_value(u"Filename"), test_txt);
  EXPECT_EQ(ini_value(u"DataFormat"), u"utf16le");

  // An unchanged file subject is named with its encoding; Test.txt goes.
  const std::u16string own = folder + u"own.txt";
  write_file(own, "abc");
  {
    auto program = Start();
    EXPECT_EQ(program->FormVantorique->TestSubjectData().Size, 12 * 2);
    program->FormVantorique->TestSubjectData().Open(own, false, false, true, encUtf8);
    program->FormVantorique->close();
  }
  EXPECT_FALSE(FileExists(test_txt));
  EXPECT_EQ(ini_value(u"Filename"), own);
  EXPECT_EQ(ini_value(u"DataFormat"), u"utf8");
  auto program = Start();
  EXPECT_EQ(program->FormVantorique->TestSubjectData().FileName, own);
  EXPECT_EQ(program->FormVantorique->TestSubjectData().Size, 3);
}

}  // namespace
}  // namespace vtq
