#pragma once
// THistoryComboBox: an editable combo box whose drop-down list is the
// history of what was entered, newest first, kept in a section of the
// settings file ("Count", then "Item0", "Item1", ...). The history holds at
// most DropDownCount entries (the number of items the list shows, so the
// list never scrolls).
#include <QComboBox>
#include <cstdint>
#include <string>

namespace vtq {

class TMemIniFile;

class THistoryComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit THistoryComboBox(QWidget* Parent = nullptr);

  int32_t DropDownCount() const { return maxVisibleItems(); }
  void SetDropDownCount(int32_t Value) { setMaxVisibleItems(Value); }

  // Reads the history of Section into the items; with Replace the items go
  // first, else an entry already there (case ignored) is not added again.
  // Empty entries are skipped; the oldest beyond DropDownCount are dropped.
  void LoadHistory(const TMemIniFile& Ini, const std::u16string& Section, bool Replace);
  // Writes the items into Section, erasing what the section held.
  void SaveHistory(TMemIniFile& Ini, const std::u16string& Section) const;
  // Puts the current text at the top of the history: an entry equal to it
  // but for case moves up with its own text; the edit field keeps its
  // selection.
  void AddToHistory();

  std::u16string Text() const { return currentText().toStdU16String(); }
  void SetText(const std::u16string& Value) { setEditText(QString::fromStdU16String(Value)); }

 private:
  void TrimToDropDownCount();
};

}  // namespace vtq
