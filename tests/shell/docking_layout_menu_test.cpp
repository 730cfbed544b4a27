/*
 * Drives the menu of saved window layouts through saving, loading, deleting and its settings. The
 * fixture plugs callbacks into the menu object that write and read real files in a scratch folder
 * and note each call in written, loaded and extra, which the tests compare in order. Prompts are
 * modal, so the answer is queued with Later before the call that opens the prompt; that call
 * returns only once the prompt is closed. A layout is stored as name:number, and the number names
 * its files and its settings section.
 */
#include "shell/docking_layout_menu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDockWidget>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <filesystem>

#include "shell/messages.h"
#include "platform/utf.h"
#include "settings/system_folders.h"
#include "shell_test.h"
#include "ui_docking_layout_menu.h"

namespace vtq {
namespace {

using shell_test::App;
using shell_test::Later;

// Flattens a menu into strings, with "-" for a separator and a suffix for a disabled item, so that
// one comparison covers order, text and state.
std::vector<std::string> Captions(QMenu& Menu) {
  std::vector<std::string> captions;
  for (QAction* a : Menu.actions())
    captions.push_back(a->isSeparator() ? "-" : a->text().toStdString() + (a->isEnabled() ? "" : " (disabled)"));
  return captions;
}

// Answers the messenger on screen: Text into its edit box, then the button
// with that modal result.
void Answer(TMessenger& Box, int Result, const QString& Text = QString()) {
  TMessengerForm* form = Box.Form();
  ASSERT_NE(form, nullptr);
  // A null text leaves the edit box alone, while an empty one clears it; SaveAs("") relies on that
  // difference.
  if (!Text.isNull()) form->Edit->setText(Text);
  for (auto& [button, source] : form->Buttons)
    if (source->ModalResult == Result) {
      QTest::mouseClick(button, Qt::LeftButton);
      return;
    }
  ADD_FAILURE() << "no button with result " << Result;
}

class DockingLayouts : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    layouts.Folder = u"Kavrel/Vantorique 4";
    // The returned path ends in a slash, so a file name can be appended directly, as Exists does.
    folder = Utf16ToUtf8(layouts.GetLayoutFolder());
    // Files left by an earlier run would satisfy Exists. The folder is made again because QFile
    // does not create directories when it opens a file.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    window.addDockWidget(Qt::LeftDockWidgetArea, dock);
    // saveState and restoreState recognise docks and tool bars by object name, so both need one.
    dock->setObjectName("DockTest");
    window.addToolBar(bar);
    bar->setObjectName("BarTest");
    // The owner's arrangement in the numbered files.
    layouts.SaveBarsToFile = [this](const std::u16string& file) { Write(file, "bars"); };
    layouts.SaveDockToFile = [this](const std::u16string& file) { Write(file, window.saveState().toHex()); };
    layouts.LoadBarsFromFile = [this](const std::u16string& file) { loaded.push_back(Name(file)); };
    layouts.LoadDockFromFile = [this](const std::u16string& file) {
      // Noted before the file is opened, so a load that fails is listed too.
      loaded.push_back(Name(file));
      QFile f(QString::fromStdU16String(file));
      if (!f.open(QIODevice::ReadOnly)) throw Exception(u"missing " + file);
      window.restoreState(QByteArray::fromHex(f.readAll()));
    };
    layouts.OnExtraSave = [this](TDockingLayoutMenu*, const std::u16string& section) { extra.push_back("save " + Utf16ToUtf8(section)); };
    layouts.OnExtraLoad = [this](TDockingLayoutMenu*, const std::u16string& section) { extra.push_back("load " + Utf16ToUtf8(section)); };
    layouts.OnLayoutLoaded = [this](TDockingLayoutMenu*) { extra.push_back("loaded"); };
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  static std::string Name(const std::u16string& file) {
    return std::filesystem::path(Utf16ToUtf8(file)).filename().string();
  }
  void Write(const std::u16string& file, const QByteArray& content) {
    written.push_back(Name(file));
    QFile f(QString::fromStdU16String(file));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
  bool Exists(const std::string& name) { return std::filesystem::exists(folder + name); }
  // Loads settings from ini text; the false asks for the layout files to be kept.
  void Load(const char16_t* text) {
    TMemIniFile ini(u"");
    ini.SetText(text);
    layouts.LoadSettings(ini, false);
  }
  // Saves under Name; Then answers what follows the name prompt.
  void SaveAs(const QString& name, std::function<void()> then = nullptr) {
    Later([this, name, then] {
      // Queued before the answer is given, because the click may open the next prompt, and then
      // has to run inside that prompt's event loop.
      if (then) Later(then);
      Answer(layouts.Dialog().MsgAdd, mrOk, name);
    });
    layouts.SaveLayout();
  }

  // The window comes first because dock and bar take it as parent, which also makes it their
  // owner. The menu precedes layouts, so it still exists when layouts is destroyed.
  QMainWindow window;
  QDockWidget* dock = new QDockWidget("Dock", &window);
  QToolBar* bar = new QToolBar("Bar", &window);
  QMenu menu;
  TDockingLayoutMenu layouts;
  std::string folder;
  std::vector<std::string> written, loaded, extra;
};

TEST_F(DockingLayouts, TheFolderIsTheSettingsFolder) {
  EXPECT_EQ(folder, shell_test::ConfigHome() + "/Kavrel/Vantorique 4/");
}

TEST_F(DockingLayouts, MenuWithAndWithoutLayouts) {
  layouts.SetMenu(&menu);
  EXPECT_EQ(Captions(menu), (std::vector<std::string>{"没有已保存的布局 (disabled)", "-", "保存布局..."}));
  // The number follows the last colon, so a:b:12 is the layout "a:b" with number 12. x:0 has no
  // positive number and :5 no name, so both are dropped; the rest is sorted without regard to
  // case.
  Load(u"[DockingLayouts]\r\nCount=5\r\nDL0=zeta:2\r\nDL1=a:b:12\r\nDL2=x:0\r\nDL3=:5\r\nDL4=Beta:7\r\n");
  EXPECT_EQ(layouts.Layouts(), (std::vector<std::u16string>{u"a:b:12", u"Beta:7", u"zeta:2"}));
  EXPECT_EQ(layouts.HighestNumber, 12);
  EXPECT_EQ(Captions(menu), (std::vector<std::string>{"a:b", "Beta", "zeta", "-", "保存布局...", "删除布局..."}));
  // The action carries the layout's number, not its place in the menu.
  EXPECT_EQ(menu.actions()[0]->data().toInt(), 12);
}

TEST_F(DockingLayouts, ARepeatedEntryIsSkippedAndTheRestLoad) {
  // CODING:3 differs from coding:3 only in case and is dropped; the first spelling stays.
  Load(u"[DockingLayouts]\r\nCount=4\r\nDL0=coding:3\r\nDL1=CODING:3\r\nDL2=review:4\r\nDL3=zz:9\r\n");
  EXPECT_EQ(layouts.Layouts(), (std::vector<std::u16string>{u"coding:3", u"review:4", u"zz:9"}));
}

// A damaged count costs nothing: only the entries the section holds load.
TEST_F(DockingLayouts, AHugeCountReadsOnlyTheEntriesThere) {
  // Indexes run from 0 to Count - 1, so DL1999999999 loads and DL2000000000 does not. Keys match
  // in any case, but DL07 with its leading zero is no entry. The skipped d:4 and e:5 do not raise
  // HighestNumber either.
  Load(u"[DockingLayouts]\r\nCount=2000000000\r\nDL1999999999=b:2\r\nDL0=a:1\r\ndl5=c:3\r\nDL07=d:4\r\n"
       u"DL2000000000=e:5\r\n");
  EXPECT_EQ(layouts.Layouts(), (std::vector<std::u16string>{u"a:1", u"b:2", u"c:3"}));
  EXPECT_EQ(layouts.HighestNumber, 3);
}

TEST_F(DockingLayouts, SavingANewNameTakesTheNextNumber) {
  layouts.SetMenu(&menu);
  Load(u"[DockingLayouts]\r\nCount=1\r\nDL0=coding:7\r\n");
  SaveAs("Review");
  EXPECT_EQ(written, (std::vector<std::string>{"Bars8.ini", "Dock8.ini"}));
  EXPECT_EQ(extra, std::vector<std::string>{"save DockingLayout8"});
  EXPECT_EQ(layouts.Layouts(), (std::vector<std::u16string>{u"coding:7", u"Review:8"}));
  EXPECT_TRUE(Exists("Bars8.ini"));
  EXPECT_TRUE(Exists("Dock8.ini"));
  EXPECT_EQ(Captions(menu)[1], "Review");
  // Without tool bars only the dock file is written.
  layouts.SaveBars = false;
  written.clear();
  SaveAs("Debug");
  EXPECT_EQ(written, std::vector<std::string>{"Dock9.ini"});
  // An empty name or Cancel saves nothing.
  written.clear();
  SaveAs("");
  Later([this] { Answer(layouts.Dialog().MsgAdd, mrCancel); });
  layouts.SaveLayout();
  EXPECT_TRUE(written.empty());
  // The abandoned saves use up no number: 9 is still the one "Debug" took.
  EXPECT_EQ(layouts.HighestNumber, 9);
}

TEST_F(DockingLayouts, AnExistingNameIsOverwrittenOnYes) {
  Load(u"[DockingLayouts]\r\nCount=2\r\nDL0=coding:3\r\nDL1=other:5\r\n");
  SaveAs("Coding", [this] {
    TMessenger& ask = layouts.Dialog().MsgOverwrite;
    // The question quotes the name as typed, while the stored entry keeps its old spelling and its
    // number 3.
    EXPECT_EQ(ask.GetLinesText(), u"布局\"Coding\"已经存在。你想要替换的新布局？");
    Answer(ask, mrYes);
  });
  EXPECT_EQ(written, (std::vector<std::string>{"Bars3.ini", "Dock3.ini"}));
  EXPECT_EQ(layouts.Layouts(), (std::vector<std::u16string>{u"coding:3", u"other:5"}));
  EXPECT_EQ(layouts.HighestNumber, 5);
  // No asks for another name; Cancel ends.
  written.clear();
  SaveAs("OTHER", [this] {
    // Each level queues the answer to the next prompt before giving its own: No reopens the name
    // prompt, "coding" matches again, and Cancel ends the second question.
    Later([this] {
      Later([this] { Answer(layouts.Dialog().MsgOverwrite, mrCancel); });
      Answer(layouts.Dialog().MsgAdd, mrOk, "coding");
    });
    Answer(layouts.Dialog().MsgOverwrite, mrNo);
  });
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(layouts.Layouts().size(), 2u);
}

TEST_F(DockingLayouts, LoadingALayoutRestoresTheWindow) {
  layouts.SetMenu(&menu);
  window.show();
  SaveAs("left");
  window.removeDockWidget(dock);
  window.addDockWidget(Qt::RightDockWidgetArea, dock);
  // removeDockWidget hides the dock, so it has to be shown again.
  dock->show();
  ASSERT_EQ(window.dockWidgetArea(dock), Qt::RightDockWidgetArea);
  // Saving has already noted "save DockingLayout1" here.
  extra.clear();
  layouts.DefaultBarCount = 1;
  std::vector<int> freed;
  layouts.FreeToolBars = [&](int from) { freed.push_back(from); };
  menu.actions()[0]->trigger();
  EXPECT_EQ(window.dockWidgetArea(dock), Qt::LeftDockWidgetArea);
  EXPECT_EQ(loaded, (std::vector<std::string>{"Bars1.ini", "Dock1.ini"}));
  EXPECT_EQ(extra, (std::vector<std::string>{"load DockingLayout1", "loaded"}));
  // FreeToolBars receives DefaultBarCount, here 1.
  EXPECT_EQ(freed, std::vector<int>{1});
  EXPECT_FALSE(layouts.Loading);
  EXPECT_EQ(Captions(menu).size(), 4u);
  // A failure half-way still reports the load and rebuilds the menu.
  std::filesystem::remove(folder + "Dock1.ini");
  extra.clear();
  EXPECT_THROW(layouts.LoadLayout(1), Exception);
  // The missing dock file throws before the extra load is reached, so only "loaded" is noted.
  EXPECT_EQ(extra, std::vector<std::string>{"loaded"});
  EXPECT_FALSE(layouts.Loading);
  EXPECT_EQ(Captions(menu).size(), 4u);
}

TEST_F(DockingLayouts, DeletingLayoutsRemovesEntriesAndFiles) {
  layouts.SetMenu(&menu);
  SaveAs("one");
  SaveAs("two");
  SaveAs("three");
  Later([this] {
    QListWidget& list = *layouts.Dialog().Ui->List;
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.item(0)->text(), "one");
    // The list is sorted by name, not by number: one, three, two.
    list.item(0)->setSelected(true);  // one:1
    list.item(1)->setSelected(true);  // three:3
    QTest::mouseClick(layouts.Dialog().Ui->BtnDelete, Qt::LeftButton);
  });
  layouts.DeleteLayouts();
  EXPECT_EQ(layouts.Layouts(), std::vector<std::u16string>{u"two:2"});
  for (const char* gone : {"Bars1.ini", "Dock1.ini", "Bars3.ini", "Dock3.ini"}) EXPECT_FALSE(Exists(gone)) << gone;
  EXPECT_TRUE(Exists("Dock2.ini"));
  // The numbers are not given again while the program runs.
  written.clear();
  SaveAs("four");
  // Number 3 was deleted, yet the next save takes 4, because HighestNumber does not go down.
  EXPECT_EQ(written, (std::vector<std::string>{"Bars4.ini", "Dock4.ini"}));
  // Cancel deletes nothing.
  Later([this] {
    layouts.Dialog().Ui->List->item(0)->setSelected(true);
    QTest::mouseClick(layouts.Dialog().Ui->BtnCancel, Qt::LeftButton);
  });
  layouts.DeleteLayouts();
  EXPECT_EQ(layouts.Layouts().size(), 2u);
}

TEST_F(DockingLayouts, SettingsRoundTrip) {
  SaveAs("one");
  layouts.SaveBars = false;
  SaveAs("Two");
  TMemIniFile ini(u"");
  layouts.SaveSettings(ini);
  EXPECT_EQ(ini.GetText(), u"[DockingLayouts]\r\nSaveBars=0\r\nCount=2\r\nDL0=one:1\r\nDL1=Two:2\r\n");
  TDockingLayoutMenu next;
  next.Folder = layouts.Folder;
  next.LoadSettings(ini, false);
  EXPECT_FALSE(next.SaveBars);
  EXPECT_EQ(next.Layouts(), layouts.Layouts());
  layouts.SaveBars = true;
  layouts.SaveSettings(ini);
  next.LoadSettings(ini, false);
  // The first load left SaveBars off in next, so this load has to turn it on again.
  EXPECT_TRUE(next.SaveBars);
  // Asked to delete, the files go and the layouts are forgotten.
  TDockingLayoutMenu dropped;
  dropped.Folder = layouts.Folder;
  dropped.LoadSettings(ini, true);
  EXPECT_TRUE(dropped.Layouts().empty());
  // The layouts are gone, but their highest number is still remembered. "Two" was saved without
  // tool bars, so there is no Bars2.ini to look for below.
  EXPECT_EQ(dropped.HighestNumber, 2);
  for (const char* gone : {"Bars1.ini", "Dock1.ini", "Dock2.ini"}) EXPECT_FALSE(Exists(gone)) << gone;
}

}  // namespace
}  // namespace vtq
