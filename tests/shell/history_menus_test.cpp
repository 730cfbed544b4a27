/*
 * Checks a most-recently-used list and what is built on it: the menu items, the ini section, the
 * removal of vanished files, and the dialog that edits the list. New texts go to the front, a
 * repeated one moves there instead, and the list owns the object attached to each entry. Tracked
 * counts living objects, which lets the tests prove that each path frees what it drops. The dialog
 * works on copies of the entries and hands them over only on OK; its actions are queued with Later
 * before Execute, which runs until the dialog closes.
 */
#include "shell/history_menus.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "shell/history_menu_form.h"
#include "platform/utf.h"
#include "shell_test.h"
#include "ui_history_menu_form.h"

namespace vtq {
namespace {

using shell_test::App;
using shell_test::Later;

// An entry object that counts the live ones.
struct Tracked : TObject {
  // Shared by the whole program, so a test that compares it sets it to 0 first.
  static inline int Live = 0;
  // Only this constructor counts. A copy has to be built from Value, as the clone callback below
  // does, because the implicit copy constructor would leave Live unchanged.
  explicit Tracked(int v) : Value(v) { ++Live; }
  ~Tracked() override { --Live; }
  int Value;
};

std::vector<std::u16string> Items(const TCustomHistoryMenu& m) {
  std::vector<std::u16string> items;
  for (int i = 0; i < m.GetCount(); ++i) items.push_back(m.GetItem(i));
  return items;
}

std::vector<std::string> Captions(QMenu& Menu) {
  std::vector<std::string> captions;
  for (QAction* a : Menu.actions())
    captions.push_back(a->isSeparator() ? "-" : a->text().toStdString() + (a->isEnabled() ? "" : " (disabled)"));
  return captions;
}

TEST(HistoryMenu, AddingPutsTheTextFirst) {
  THistoryMenu m;
  for (const char16_t* t : {u"/tmp/c.txt", u"/tmp/B.txt", u"/tmp/a.txt"}) m.AddItem(t);
  ASSERT_EQ(Items(m), (std::vector<std::u16string>{u"/tmp/a.txt", u"/tmp/B.txt", u"/tmp/c.txt"}));
  // The first entry again, in other case: nothing changes, not even its text.
  m.AddItem(u"/TMP/A.TXT");
  EXPECT_EQ(Items(m), (std::vector<std::u16string>{u"/tmp/a.txt", u"/tmp/B.txt", u"/tmp/c.txt"}));
  // The third in other case moves first with its old text.
  m.AddItem(u"/tmp/C.TXT");
  EXPECT_EQ(Items(m), (std::vector<std::u16string>{u"/tmp/c.txt", u"/tmp/a.txt", u"/tmp/B.txt"}));
  // With case, it is a new entry.
  m.SetCaseSensitive(true);
  m.AddItem(u"/tmp/b.txt");
  EXPECT_EQ(m.GetCount(), 4);
  // With case the new text no longer matches /tmp/B.txt, so the list holds both.
  EXPECT_EQ(m.GetItem(0), u"/tmp/b.txt");
}

TEST(HistoryMenu, AFullListDropsTheOldestAndFreesItsObject) {
  Tracked::Live = 0;
  {
    THistoryMenu m;
    for (int i = 0; i < 16; ++i) m.AddItemObject(u"e" + Utf8ToUtf16(std::to_string(i)), std::make_unique<Tracked>(i));
    EXPECT_EQ(Tracked::Live, 16);
    // The seventeenth entry pushes out e0, the oldest. One object is added and one freed, so Live
    // stays at 16.
    m.AddItemObject(u"new", std::make_unique<Tracked>(99));
    EXPECT_EQ(m.GetCount(), 16);
    EXPECT_EQ(Tracked::Live, 16);
    EXPECT_EQ(m.GetItem(0), u"new");
    EXPECT_EQ(m.GetItem(15), u"e1");  // e0 went
    // A match by text keeps the text and takes the new object.
    m.AddItemObject(u"E5", std::make_unique<Tracked>(55));
    EXPECT_EQ(m.GetItem(0), u"e5");
    EXPECT_EQ(static_cast<Tracked*>(m.GetObject(0))->Value, 55);
    EXPECT_EQ(Tracked::Live, 16);
    // With OnCompare the objects decide.
    m.OnCompare = [](TCustomHistoryMenu*, TObject* a, TObject* b, bool& same) {
      // Compares the last two digits and treats a missing object as no match. The new object's 103
      // gives 3, like that of e3, so e3 moves to the front although the new text is different.
      same = a && b && static_cast<Tracked*>(a)->Value % 100 == static_cast<Tracked*>(b)->Value % 100;
    };
    m.AddItemObject(u"other text", std::make_unique<Tracked>(103));
    EXPECT_EQ(m.GetItem(0), u"e3");
    m.Delete(0);
    EXPECT_EQ(Tracked::Live, 15);
    m.Clear();
    EXPECT_EQ(Tracked::Live, 0);
    // Left in the list on purpose: the check after the block shows that the destructor frees it.
    m.AddItemObject(u"kept", std::make_unique<Tracked>(1));
  }
  EXPECT_EQ(Tracked::Live, 0);
}

TEST(HistoryMenu, Captions) {
  // Indexes 0 to 9 get a digit as shortcut, 10 to 35 a letter (12 is C, 35 is Z) and 36 onwards
  // none. A literal & is doubled, tab and newline are dropped. The text with \x1F is written in
  // two pieces, because a hex escape would otherwise swallow the following c.
  struct Case {
    std::u16string text;
    int index;
    bool keepEnd;
    std::u16string caption;
  } cases[] = {
      {u"/tmp/x&y.txt", 0, true, u"&0 /tmp/x&&y.txt"},
      {u"/tmp/x.txt", 9, true, u"&9 /tmp/x.txt"},
      {u"/tmp/x.txt", 10, true, u"&A /tmp/x.txt"},
      {u"/tmp/x.txt", 12, true, u"&C /tmp/x.txt"},
      {u"/tmp/x.txt", 35, true, u"&Z /tmp/x.txt"},
      {u"/tmp/x.txt", 36, true, u"/tmp/x.txt"},
      {u"a\tb\x1F" u"c\nd", 40, true, u"ab\x1F" u"cd"},
      {std::u16string(20, u'a') + std::u16string(80, u'b'), 40, true, u"..." + std::u16string(80, u'b')},
      {std::u16string(80, u'a') + std::u16string(20, u'b'), 40, false, std::u16string(80, u'a') + u"..."},
      {std::u16string(80, u'a'), 40, true, std::u16string(80, u'a')},
  };
  // The limit of 80 counts the text without the dots: 100 characters become 80 plus "...", and
  // exactly 80 stay whole. keepEnd decides which end survives.
  for (const Case& c : cases)
    EXPECT_EQ(MakeHistoryCaption(c.text, c.index, 80, c.keepEnd), c.caption) << Utf16ToUtf8(c.text);
}

TEST(HistoryMenu, BuildsTheMenuBehindItsOwnItems) {
  App();
  QMenu menu;
  QAction* own = menu.addAction("Open...");
  TFileHistoryMenu m;
  // One item of the menu's own stays in front, and the history part starts behind a separator.
  m.MinMenuCount = 1;
  m.SEmpty = u"(none)";
  m.SClear = u"Clear";
  m.SMaintain = u"Maintain...";
  m.SFreshen = u"Freshen";
  m.SetPopupMenu(&menu);
  // The history items are rebuilt when the menu is about to show; sending the signal by hand does
  // that without opening a popup.
  emit menu.aboutToShow();
  EXPECT_EQ(Captions(menu), (std::vector<std::string>{"Open...", "-", "(none) (disabled)"}));
  m.AddItem(u"/tmp/b.txt");
  m.AddItem(u"/tmp/a&b.txt");
  m.SItemHint = u"Open %s";
  emit menu.aboutToShow();
  EXPECT_EQ(Captions(menu), (std::vector<std::string>{"Open...", "-", "&0 /tmp/a&&b.txt", "&1 /tmp/b.txt", "-",
                                                      "Maintain...", "Freshen", "Clear"}));
  EXPECT_EQ(menu.actions()[0], own);
  // The hint takes the plain text, without the doubled & of the caption.
  EXPECT_EQ(menu.actions()[2]->toolTip(), "Open /tmp/a&b.txt");
  // Without a maintain command the freshen command begins the group.
  m.SMaintain.clear();
  // Limits what the menu shows, not what the list holds: the second entry is still there after the
  // first is chosen.
  m.MaxMenuCount = 1;
  emit menu.aboutToShow();
  EXPECT_EQ(Captions(menu), (std::vector<std::string>{"Open...", "-", "&0 /tmp/a&&b.txt", "-", "Freshen", "Clear"}));
  // Choosing an entry.
  std::vector<int> chosen;
  m.OnHistory = [&](TCustomHistoryMenu*, int index) { chosen.push_back(index); };
  m.DeleteAfterOpen = true;
  // Position 2 is the first entry, behind the own item and the separator. The handler gets index
  // 0, and DeleteAfterOpen then removes that entry.
  menu.actions()[2]->trigger();
  EXPECT_EQ(chosen, std::vector<int>{0});
  EXPECT_EQ(Items(m), std::vector<std::u16string>{u"/tmp/b.txt"});
  emit menu.aboutToShow();
  menu.actions().back()->trigger();  // Clear
  EXPECT_EQ(m.GetCount(), 0);
  // A long file name keeps its end.
  const std::u16string longName = u"/" + std::u16string(59, u'p') + u"/" + std::u16string(35, u'f') + u".txt";
  // 1 + 59 + 1 + 35 + 4 = 100 characters, 20 over the limit, so the caption starts at position 20.
  ASSERT_EQ(longName.size(), 100u);
  m.AddItem(longName);
  emit menu.aboutToShow();
  EXPECT_EQ(menu.actions()[2]->text().toStdU16String(), u"&0 ..." + longName.substr(20));
  m.Clear();
  // Unlinking takes the history items away.
  m.SetPopupMenu(nullptr);
  EXPECT_EQ(Captions(menu), std::vector<std::string>{"Open..."});
}

TEST(HistoryMenu, StoresItsEntriesInASection) {
  TMemIniFile ini(u"");
  ini.SetText(u"[H]\r\nCount=5\r\nItem0=a\r\nItem1=b\r\nItem2=c\r\nItem3=d\r\nItem4=e\r\n[Other]\r\nx=1\r\n");
  THistoryMenu m;
  for (const char16_t* t : {u"z", u"y", u"x"}) m.AddItem(t);
  std::vector<int> erased;
  m.OnEraseObjectFromIni = [&](TMemIniFile&, const std::u16string&, int index) { erased.push_back(index); };
  // Three entries replace five: Item0 to Item2 are overwritten, Item3 and Item4 erased, each with
  // a call to the erase handler. The other section keeps its content.
  m.SaveHistory(ini, u"H");
  EXPECT_EQ(ini.GetText(), u"[H]\r\nCount=3\r\nItem0=x\r\nItem1=y\r\nItem2=z\r\n\r\n[Other]\r\nx=1\r\n");
  EXPECT_EQ(erased, (std::vector<int>{3, 4}));

  // Loading: empty texts are skipped, and never more than MaxSavedCount.
  ini.SetText(u"[H]\r\nCount=6\r\nItem0=a\r\nItem1=\r\nItem2=c\r\nItem3=d\r\nItem4=e\r\nItem5=f\r\n");
  // The limit counts stored positions, not loaded entries. Positions 0 to 3 are read and the empty
  // one is skipped, so three entries load and e and f are not reached.
  m.MaxSavedCount = 4;
  std::vector<int> asked;
  m.OnLoadObjectFromIni = [&](TMemIniFile&, const std::u16string&, int index, std::unique_ptr<TObject>& object) {
    asked.push_back(index);
    object = std::make_unique<Tracked>(index);
  };
  m.LoadHistory(ini, u"H");
  EXPECT_EQ(Items(m), (std::vector<std::u16string>{u"a", u"c", u"d"}));
  EXPECT_EQ(asked, (std::vector<int>{0, 2, 3}));
  // The handler receives the index from the ini, so the second entry in the list has the object
  // made for Item2.
  EXPECT_EQ(static_cast<Tracked*>(m.GetObject(1))->Value, 2);
  ini.SetText(u"");
  // Loading replaces the list even when the section is missing, which leaves it empty.
  m.LoadHistory(ini, u"H");
  EXPECT_EQ(m.GetCount(), 0);
}

// A damaged count costs nothing: saving erases only the entries the section
// holds, loading reads only those there.
TEST(HistoryMenu, AHugeCountTouchesOnlyTheEntriesThere) {
  TMemIniFile ini(u"");
  ini.SetText(u"[H]\r\nCount=2000000000\r\nItem0=a\r\nItem1999999999=far\r\nItem7=g\r\n");
  THistoryMenu m;
  // Raised to the same height as the count, so that this limit does not shorten the work.
  m.MaxSavedCount = 2000000000;
  m.LoadHistory(ini, u"H");
  // Entries load by index, not by their order in the text, so Item7 comes before Item1999999999.
  EXPECT_EQ(Items(m), (std::vector<std::u16string>{u"a", u"g", u"far"}));
  m.Clear();
  m.AddItem(u"x");
  std::vector<int> erased;
  m.OnEraseObjectFromIni = [&](TMemIniFile&, const std::u16string&, int index) { erased.push_back(index); };
  m.SaveHistory(ini, u"H");
  EXPECT_EQ(ini.GetText(), u"[H]\r\nCount=1\r\nItem0=x\r\n");
  EXPECT_EQ(erased, (std::vector<int>{7, 1999999999}));
}

TEST(HistoryMenu, ReplacesPrefixes) {
  THistoryMenu m;
  for (const char16_t* t : {u"/media/OLD/a", u"/media/other/b", u"/Media/old/c"}) m.AddItem(t);
  // The prefix matches in any case, the rest of each path stays, and the order does not change.
  // /media/other/b shares only the first letters and is left alone.
  m.ReplacePrefix(u"/media/old/", u"/mnt/new/");
  EXPECT_EQ(Items(m), (std::vector<std::u16string>{u"/mnt/new/c", u"/media/other/b", u"/mnt/new/a"}));
}

TEST(FileHistoryMenu, DriveParts) {
  struct Case {
    const char16_t* path;
    const char16_t* drive;
  } cases[] = {
      {u"/media/usb/a/b.txt", u"/media/usb"}, {u"/home/ann/x.txt", u"/home/ann"},
      {u"/home/ann/p/q/r.txt", u"/home/ann"}, {u"//server/share/dir/f.txt", u"//server/share"},
      {u"//server/share/f.txt", u"//server/share"}, {u"/x.txt", u"/"}, {u"/etc/x.conf", u"/etc"},
  };
  // The drive is at most the first two directories, and the file name is not counted: /etc/x.conf
  // gives /etc, /x.txt gives only the root. A path with two leading slashes gives server and
  // share.
  for (const Case& c : cases) EXPECT_EQ(TFileHistoryMenu::DrivePart(c.path), c.drive) << Utf16ToUtf8(c.path);
}

// Counts the probes of drives.
class ProbedHistory : public TFileHistoryMenu {
 public:
  std::vector<std::u16string> Probes;

 protected:
  bool DriveExists(const std::u16string& Drive) override {
    Probes.push_back(Drive);
    // Passes on the real answer, so that Freshen decides as it would without the recording.
    return TFileHistoryMenu::DriveExists(Drive);
  }
};

TEST(FileHistoryMenu, FreshenProbesEachDriveOnce) {
  App();
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vtq_history_freshen";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "sub");
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // Freshen looks for it.
  std::ofstream(dir / "sub" / "kept.txt") << "x";
  const std::u16string base = Utf8ToUtf16(dir.string());
  ProbedHistory m;
  m.AddItem(u"/nonexistent-vtq-share/a/one.txt");
  m.AddItem(base + u"/sub/kept.txt");
  m.AddItem(u"/nonexistent-vtq-share/a/two.txt");
  m.AddItem(base + u"/sub/gone.txt");
  m.AddItem(u"/nonexistent-vtq-share/a/b/three.txt");
  m.Freshen();
  EXPECT_EQ(Items(m), std::vector<std::u16string>{base + u"/sub/kept.txt"});
  EXPECT_EQ(std::count(m.Probes.begin(), m.Probes.end(), u"/nonexistent-vtq-share/a"), 1);
  // Five entries lie on two drives, hence two probes. On the missing drive all three entries go;
  // on the other one gone.txt goes because the file itself is absent.
  EXPECT_EQ(m.Probes.size(), 2u);
  std::filesystem::remove_all(dir);
}

// --- The maintain dialog ---

class MaintainDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    // Added in reverse, because each new text goes to the front; the list reads a to e.
    for (const char16_t* t : {u"e", u"d", u"c", u"b", u"a"}) menu.AddItem(t);
  }
  // Gives the rows from top to bottom, with * behind a selected one.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (int r = 0; r < form.Ui->List->count(); ++r)
      rows.push_back(form.Ui->List->item(r)->text().toStdString() + (form.Ui->List->item(r)->isSelected() ? "*" : ""));
    return rows;
  }
  void Select(std::initializer_list<int> rows) {
    form.Ui->List->clearSelection();
    for (int r : rows) form.Ui->List->item(r)->setSelected(true);
  }
  THistoryMenu menu;
  TFormHistoryMenu form;
};

TEST_F(MaintainDialog, MovesRowsAndAppliesThemOnOk) {
  Later([&] {
    EXPECT_EQ(Rows(), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_FALSE(form.Ui->BtnUp->isEnabled());
    Select({0});
    EXPECT_TRUE(form.Ui->BtnUp->isEnabled());
    EXPECT_FALSE(form.Ui->BtnOpen->isEnabled());  // no OnMaintainOpen
    QTest::mouseClick(form.Ui->BtnUp, Qt::LeftButton);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"a*", "b", "c", "d", "e"}));
    Select({2, 4});
    // A move gathers the selection into one block. From rows 2 and 4 it lands one place above the
    // first of them, at row 1; with true it goes right to the top or the bottom.
    form.MoveUp(false);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"a", "c*", "e*", "b", "d"}));
    form.MoveUp(true);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"c*", "e*", "a", "b", "d"}));
    form.MoveDown(false);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"a", "c*", "e*", "b", "d"}));
    form.MoveDown(true);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"a", "b", "d", "c*", "e*"}));
    form.MoveDown(false);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"a", "b", "d", "c*", "e*"}));
    Select({0});
    // The target row is counted before the selection is taken out: a goes in front of c, which
    // stood at row 3, and ends at row 2.
    form.MoveSelectionBefore(3);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"b", "d", "a*", "c", "e"}));
    QTest::keyClick(form.Ui->List, Qt::Key_Delete);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"b", "d", "c", "e"}));
    shell_test::Grab(form, "history_maintain");
    QTest::mouseClick(form.Ui->BtnOk, Qt::LeftButton);
  });
  EXPECT_EQ(form.Execute(&menu), QDialog::Accepted);
  EXPECT_EQ(Items(menu), (std::vector<std::u16string>{u"b", u"d", u"c", u"e"}));
}

TEST_F(MaintainDialog, CtrlUpMovesTheSelectionToTheTop) {
  Later([&] {
    Select({3});
    // Ctrl turns the click into a move to the top, the same as MoveUp(true).
    QTest::mouseClick(form.Ui->BtnUp, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"d*", "a", "b", "c", "e"}));
    QTest::mouseClick(form.Ui->BtnOk, Qt::LeftButton);
  });
  form.Execute(&menu);
  EXPECT_EQ(menu.GetItem(0), u"d");
}

TEST_F(MaintainDialog, CancelChangesNothing) {
  Tracked::Live = 0;
  THistoryMenu objects;
  objects.AddItemObject(u"one", std::make_unique<Tracked>(1));
  objects.AddItemObject(u"two", std::make_unique<Tracked>(2));
  // The dialog needs its own object for each row, since removing a row frees its copy while the
  // list still holds the original.
  objects.OnMaintainCloneObject = [](TCustomHistoryMenu*, TObject* source, std::unique_ptr<TObject>& target) {
    target = std::make_unique<Tracked>(static_cast<Tracked*>(source)->Value);
  };
  std::vector<std::u16string> opened;
  objects.OnMaintainOpen = [&](TCustomHistoryMenu*, const std::vector<std::pair<std::u16string, TObject*>>& items) {
    for (auto& [text, object] : items) opened.push_back(text + Utf8ToUtf16(std::to_string(static_cast<Tracked*>(object)->Value)));
  };
  Later([&] {
    // Two originals in the list and two copies in the dialog.
    EXPECT_EQ(Tracked::Live, 4);  // the copies of the rows
    Select({1});
    EXPECT_TRUE(form.Ui->BtnOpen->isEnabled());
    form.Ui->BtnOpen->click();
    form.Remove();
    EXPECT_EQ(Tracked::Live, 3);
    QTest::mouseClick(form.Ui->BtnCancel, Qt::LeftButton);
  });
  EXPECT_EQ(form.Execute(&objects), QDialog::Rejected);
  EXPECT_EQ(opened, std::vector<std::u16string>{u"one1"});
  EXPECT_EQ(Items(objects), (std::vector<std::u16string>{u"two", u"one"}));
  // Cancel frees the remaining copy, and the list still has both originals, even of the row
  // removed in the dialog.
  EXPECT_EQ(Tracked::Live, 2);
  // OK hands the copies over in the rows' order.
  Later([&] {
    Select({1});
    form.MoveUp(false);
    form.Ui->BtnOk->click();
  });
  form.Execute(&objects);
  EXPECT_EQ(Items(objects), (std::vector<std::u16string>{u"one", u"two"}));
  EXPECT_EQ(static_cast<Tracked*>(objects.GetObject(0))->Value, 1);
  // The copies now belong to the list, and the originals they replaced are freed.
  EXPECT_EQ(Tracked::Live, 2);
  // With DeleteAfterOpen the opened rows leave the list; several at once
  // only when the dialog allows it.
  objects.DeleteAfterOpen = true;
  opened.clear();
  Later([&] {
    Select({0, 1});
    EXPECT_FALSE(form.Ui->BtnOpen->isEnabled());
    form.MultiOpen = true;
    // Setting MultiOpen does not refresh the button by itself in this test; UpdateButtons works
    // out its state again.
    form.UpdateButtons();
    EXPECT_TRUE(form.Ui->BtnOpen->isEnabled());
    form.Ui->BtnOpen->click();
    EXPECT_EQ(form.Ui->List->count(), 0);
    form.Ui->BtnOk->click();
  });
  form.Execute(&objects);
  EXPECT_EQ(opened, (std::vector<std::u16string>{u"one1", u"two2"}));
  EXPECT_EQ(objects.GetCount(), 0);
  // Opening removed both rows, so OK hands over an empty list and the last originals are freed.
  EXPECT_EQ(Tracked::Live, 0);
}

}  // namespace
}  // namespace vtq
