// The history combo box and the save dialog with encodings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTimer>
#include <QtTest/QTest>

#include "filesearch/ui/history_combo_box.h"
#include "filesearch/ui/save_data_format_dialog.h"
#include "platform/mem_ini_file.h"
#include "tests/support/qt_application.h"
#include "text/encodings.h"

namespace vtq {
namespace {

class HistoryControlsTest : public test::QtApplicationTest {};

QStringList Items(const QComboBox& Box) {
  QStringList items;
  for (int i = 0; i < Box.count(); ++i) items << Box.itemText(i);
  return items;
}

void SetSection(TMemIniFile& Ini, const std::vector<std::pair<std::u16string, std::u16string>>& Keys) {
  for (const auto& [key, value] : Keys) Ini.WriteString(u"S", key, value);
}

TEST_F(HistoryControlsTest, LoadHistory) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<std::u16string, std::u16string>> Keys;
    QStringList Before;
    bool Replace;
    int DropDownCount;
    QStringList After;
  };
  const TCase cases[] = {
      {"an empty item is skipped", {{u"Count", u"3"}, {u"Item0", u"a"}, {u"Item1", u""}, {u"Item2", u"c"}}, {}, true, 8,
       {"a", "c"}},
      {"missing items and count", {{u"Item0", u"a"}}, {"x"}, true, 8, {}},
      {"replace keeps duplicates", {{u"Count", u"3"}, {u"Item0", u"a"}, {u"Item1", u"A"}, {u"Item2", u"a"}}, {"x"}, true,
       8, {"a", "A", "a"}},
      {"merging skips entries already there, case ignored",
       {{u"Count", u"3"}, {u"Item0", u"A"}, {u"Item1", u"b"}, {u"Item2", u"x"}}, {"a", "c"}, false, 8,
       {"a", "c", "b", "x"}},
      {"cut to the drop-down count", {{u"Count", u"4"}, {u"Item0", u"1"}, {u"Item1", u"2"}, {u"Item2", u"3"}, {u"Item3", u"4"}},
       {}, true, 3, {"1", "2", "3"}},
      // A damaged count costs no more than the items the section holds.
      {"a huge count reads the items there",
       {{u"Count", u"2000000000"}, {u"Item1999999999", u"z"}, {u"Item7", u"m"}, {u"Item0", u"a"}}, {}, true, 8,
       {"a", "m", "z"}},
      {"items of another case, not leading zeros",
       {{u"Count", u"3"}, {u"item1", u"b"}, {u"Item01", u"x"}, {u"ITEM2", u"c"}}, {}, true, 8, {"b", "c"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMemIniFile ini(u"");
    SetSection(ini, c.Keys);
    THistoryComboBox box;
    box.SetDropDownCount(c.DropDownCount);
    box.addItems(c.Before);
    box.SetText(u"typed");
    box.LoadHistory(ini, u"S", c.Replace);
    EXPECT_EQ(Items(box), c.After);
    EXPECT_EQ(box.Text(), u"typed");
  }
}

TEST_F(HistoryControlsTest, SaveHistoryReplacesTheSection) {
  TMemIniFile ini(u"");
  SetSection(ini, {{u"Count", u"2"}, {u"Item0", u"old"}, {u"Item1", u"older"}, {u"Other", u"x"}});
  THistoryComboBox box;
  box.SaveHistory(ini, u"S");
  EXPECT_EQ(ini.ReadSection(u"S"), std::vector<std::u16string>{u"Count"});
  EXPECT_EQ(ini.ReadInteger(u"S", u"Count", -1), 0);

  box.addItems({"a", "b"});
  box.SaveHistory(ini, u"S");
  EXPECT_EQ(ini.ReadSectionValues(u"S"), (std::vector<std::u16string>{u"Count=2", u"Item0=a", u"Item1=b"}));
  THistoryComboBox back;
  back.LoadHistory(ini, u"S", true);
  EXPECT_EQ(Items(back), QStringList({"a", "b"}));
}

TEST_F(HistoryControlsTest, AddToHistory) {
  THistoryComboBox box;
  box.SetDropDownCount(5);
  box.addItems({"one", "two", "three", "Four", "five"});
  // A text equal to item 3 but for case: item 3 moves up with its own text
  // and the edit field keeps its selection.
  box.SetText(u"four");
  box.lineEdit()->setSelection(1, 2);
  box.AddToHistory();
  EXPECT_EQ(Items(box), QStringList({"Four", "one", "two", "three", "five"}));
  EXPECT_EQ(box.Text(), u"Four");
  EXPECT_EQ(box.lineEdit()->selectionStart(), 1);
  EXPECT_EQ(box.lineEdit()->selectedText(), QStringLiteral("ou"));
  // A new text in a full history drops the last entry.
  box.SetText(u"six");
  box.lineEdit()->setCursorPosition(2);
  box.AddToHistory();
  EXPECT_EQ(Items(box), QStringList({"six", "Four", "one", "two", "three"}));
  EXPECT_EQ(box.lineEdit()->cursorPosition(), 2);
  // The top entry again, and an empty text: nothing moves.
  box.AddToHistory();
  box.SetText(u"");
  box.AddToHistory();
  EXPECT_EQ(Items(box), QStringList({"six", "Four", "one", "two", "three"}));
  // Typing and Enter do not add to the history by themselves.
  box.SetText(u"");
  QTest::keyClicks(&box, QStringLiteral("typed"));
  QTest::keyClick(&box, Qt::Key_Return);
  EXPECT_EQ(box.count(), 5);
  EXPECT_EQ(box.Text(), u"typed");
}

TEST_F(HistoryControlsTest, SaveDialogListsTheEncodings) {
  TSaveDataFormatDialog dialog;
  EXPECT_EQ(dialog.Encodings->count(), 0);
  // The first run fills the list and preselects the default ANSI encoding;
  // the user picks the first stateful encoding.
  QTimer::singleShot(0, &dialog, [&dialog] {
    EXPECT_EQ(dialog.Encodings->currentIndex(), dialog.EncodingIndex);
    // The list stands in the dialog beside the file name.
    EXPECT_TRUE(dialog.Encodings->isVisible());
    dialog.grab().save(QDir::tempPath() + QStringLiteral("/vtq_grep_export_dialog.png"));
    dialog.Encodings->setCurrentIndex(117);
    dialog.selectFile(QStringLiteral("/tmp/vtq-export-test.txt"));
    QMetaObject::invokeMethod(&dialog, "accept");
  });
  QTimer::singleShot(10000, &dialog, &QDialog::reject);
  ASSERT_TRUE(dialog.Execute());
  ASSERT_EQ(dialog.Encodings->count(), 125);
  EXPECT_EQ(dialog.GetEncoding(), 200);
  EXPECT_EQ(dialog.FileName(), u"/tmp/vtq-export-test.txt");
  // Part one in its order (spot checks), the default ANSI encoding's entry
  // preselected at first.
  EXPECT_EQ(dialog.Encodings->itemText(0).toStdU16String(), EncodingDisplayName(1));
  EXPECT_EQ(dialog.Encodings->itemText(5).toStdU16String(), EncodingDisplayName(140));
  EXPECT_EQ(dialog.Encodings->itemText(116).toStdU16String(), EncodingDisplayName(186));
  EXPECT_EQ(dialog.Encodings->itemText(124).toStdU16String(), EncodingDisplayName(230));
  // A later run keeps the last choice; cancelling keeps it too.
  QTimer::singleShot(0, &dialog, [&dialog] {
    EXPECT_EQ(dialog.Encodings->currentIndex(), 117);
    dialog.Encodings->setCurrentIndex(3);
    QMetaObject::invokeMethod(&dialog, "reject");
  });
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.EncodingIndex, 117);
  dialog.EncodingIndex = 0;
  EXPECT_EQ(dialog.GetEncoding(), 1);
}

TEST_F(HistoryControlsTest, SaveDialogPreselectsTheDefaultAnsiEncoding) {
  TSaveDataFormatDialog dialog;
  dialog.FillEncodings();
  const auto editable = EditableEncodings();
  ASSERT_EQ(editable.size(), 117u);
  const EncodingId ansi = DefaultAnsiEncoding();
  const auto at = std::find(editable.begin(), editable.end(), ansi);
  EXPECT_EQ(dialog.EncodingIndex, at == editable.end() ? 0 : int(at - editable.begin()));
  EXPECT_EQ(dialog.GetEncoding(), at == editable.end() ? editable[0] : ansi);
}

}  // namespace
}  // namespace vtq
