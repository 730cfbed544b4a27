/*
 * Keeps an editable combo box's items as a newest-first history. Loading, saving and adding all
 * work on the combo's own items, so there is no second list to keep in step. LoadHistory and
 * AddToHistory cut the tail to DropDownCount, then put back the edit text, which changing the
 * items can alter.
 */
#include "filesearch/ui/history_combo_box.h"

#include <QLineEdit>

#include "platform/mem_ini_file.h"

namespace vtq {

namespace {

std::u16string ItemKey(int32_t Index) { return u"Item" + std::u16string(QString::number(Index).toStdU16String()); }

}  // namespace

THistoryComboBox::THistoryComboBox(QWidget* Parent) : QComboBox(Parent) {
  setEditable(true);
  // The history changes only through AddToHistory, not by pressing Enter.
  setInsertPolicy(QComboBox::NoInsert);
}

void THistoryComboBox::TrimToDropDownCount() {
  while (count() > DropDownCount()) removeItem(DropDownCount());
}

void THistoryComboBox::LoadHistory(const TMemIniFile& Ini, const std::u16string& Section, bool Replace) {
  // clear() also empties the edit field, so the text is taken first and put back at the end.
  const QString text = currentText();
  if (Replace) clear();
  // Only the item keys the section holds below the count: a damaged count
  // costs nothing.
  const int32_t n = Ini.ReadInteger(Section, u"Count", 0);
  for (int32_t i : IndexedKeys(Ini, Section, u"Item", 0, n)) {
    const QString item = QString::fromStdU16String(Ini.ReadString(Section, ItemKey(i), u""));
    if (item.isEmpty()) continue;
    if (!Replace && findText(item, Qt::MatchFixedString) >= 0) continue;
    addItem(item);
  }
  TrimToDropDownCount();
  setEditText(text);
}

void THistoryComboBox::SaveHistory(TMemIniFile& Ini, const std::u16string& Section) const {
  Ini.EraseSection(Section);
  Ini.WriteInteger(Section, u"Count", count());
  for (int32_t i = 0; i < count(); ++i) Ini.WriteString(Section, ItemKey(i), itemText(i).toStdU16String());
}

void THistoryComboBox::AddToHistory() {
  const QString text = currentText();
  if (text.isEmpty()) return;
  // Read before the items change, because setEditText below drops the selection and moves the
  // cursor.
  QLineEdit* edit = lineEdit();
  const bool selected = edit->hasSelectedText();
  const int32_t start = selected ? edit->selectionStart() : edit->cursorPosition();
  const int32_t length = selected ? static_cast<int32_t>(edit->selectedText().size()) : 0;
  const int32_t i = findText(text, Qt::MatchFixedString);  // case ignored
  if (i < 0) {
    insertItem(0, text);
    TrimToDropDownCount();
  } else if (i > 0) {
    // The stored spelling wins: typing "FOO" when "foo" is at index 2 moves "foo" to index 0 and
    // shows "foo" in the field.
    const QString own = itemText(i);
    removeItem(i);
    insertItem(0, own);
  }
  setCurrentIndex(0);
  setEditText(itemText(0));
  if (length > 0) edit->setSelection(start, length);
  else edit->setCursorPosition(start);
}

}  // namespace vtq
