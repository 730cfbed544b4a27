#pragma once
// The Unicode property dialogs of the Create panel: general categories as
// check boxes with negation (the dialog writes them itself), one script from
// a list and one block from the blocks the flavor can name (the caller writes
// those). Each is made once and keeps its choices between uses.
#include <QStatusBar>
#include <array>
#include <vector>

#include "panels/draw_grid_qt.h"
#include "panels/insert_dialog_qt.h"
#include "panels/unicode_category_choice.h"

class QCheckBox;
class QFontDialog;
class QListWidget;
class QRadioButton;

namespace vtq {

class TRegexGenerator;

class TFormUnicodeCategory : public TInsertDialog {
 public:
  explicit TFormUnicodeCategory(QWidget* Parent = nullptr);

  TUnicodeCategoryChoice Choice;
  // The flags of the choice, as the callers set them.
  bool& InClass = Choice.InClass;
  bool& CanNegateClass = Choice.CanNegateClass;
  void ShowCategory(TUnicodeCategorySet Set);
  void LoadFromText(const std::u16string& Text);
  // After OK: writes the checked categories; false when none is checked.
  bool WriteRegex(TRegexGenerator& Writer);

  std::array<QCheckBox*, cbCount> Checks{};
  QRadioButton *RadioMatch = nullptr, *RadioNegated = nullptr;
  QStatusBar* StatusBar = nullptr;

  // The boxes and radio buttons show the choice.
  void Refresh();
  void RadioNegatedClick();

 protected:
  void showEvent(QShowEvent* Event) override;
  bool event(QEvent* Event) override;
};

class TFormUnicodeScript : public TInsertDialog {
 public:
  explicit TFormUnicodeScript(QWidget* Parent = nullptr);

  uint8_t Script = 1;  // 1 "Common" .. 45
  std::vector<char16_t> ScriptChars;
  QListWidget* List = nullptr;
  TDrawGrid* Grid = nullptr;
  QPushButton* BtnFont = nullptr;

  void ListClick();
  void FillGrid();

 protected:
  void showEvent(QShowEvent* Event) override;
};

class TFormUnicodeBlock : public TInsertDialog {
 public:
  explicit TFormUnicodeBlock(QWidget* Parent = nullptr);

  uint8_t Block = 1;  // 1 "Basic Latin" .. 105
  TRegexGenerator* Generator = nullptr;  // set by the caller; not owned
  std::vector<uint8_t> ListBlocks;       // the block of each list entry
  QListWidget* List = nullptr;
  TDrawGrid* Grid = nullptr;
  QPushButton* BtnFont = nullptr;

  // The list of the blocks the writer can name, the current one selected.
  void FillList();
  void ListClick();

 protected:
  void showEvent(QShowEvent* Event) override;
};

}  // namespace vtq
