/*
 * Runs a dialog for rearranging, opening and removing the entries of a history menu. Execute
 * copies the entries into list rows, the buttons, keys and drops change only those rows, and the
 * menu is refilled from them on acceptance; otherwise its list stays as it was. A row holds just
 * the address of its cloned object while data_ owns the clone, so both must go together. Moves by
 * button and by drag all end in Reinsert.
 */
#include "shell/history_menu_form.h"

#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <algorithm>

#include "shell/history_menus.h"
#include "ui_history_menu_form.h"

namespace vtq {

TFormHistoryMenu::TFormHistoryMenu(QWidget* Parent) : QDialog(Parent), Ui(std::make_unique<Ui::TFormHistoryMenu>()) {
  Ui->setupUi(this);
  // Read at the moment of the click: with Ctrl held, the rows go to the top or bottom instead of
  // one step.
  auto ctrl = [] { return (QApplication::keyboardModifiers() & Qt::ControlModifier) != 0; };
  connect(Ui->List, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
  connect(Ui->List, &QListWidget::itemDoubleClicked, this, [this] {
    if (Ui->BtnOpen->isEnabled()) Ui->BtnOpen->click();
  });
  connect(Ui->BtnOpen, &QPushButton::clicked, this, [this] { Open(); });
  connect(Ui->BtnRemove, &QPushButton::clicked, this, [this] { Remove(); });
  connect(Ui->BtnUp, &QPushButton::clicked, this, [this, ctrl] { MoveUp(ctrl()); });
  connect(Ui->BtnDown, &QPushButton::clicked, this, [this, ctrl] { MoveDown(ctrl()); });
  // Key presses arrive at the list itself but drops at its viewport, so the filter watches both.
  Ui->List->installEventFilter(this);
  Ui->List->viewport()->installEventFilter(this);
}

TFormHistoryMenu::~TFormHistoryMenu() = default;

// The address is stored as an integer, and 0 gives null for a row without an object.
TObject* TFormHistoryMenu::RowData(QListWidgetItem* Row) const {
  return reinterpret_cast<TObject*>(Row->data(Qt::UserRole).value<quintptr>());
}

// The row still holds the old address afterwards, so callers delete it at once.
void TFormHistoryMenu::FreeRowData(QListWidgetItem* Row) {
  TObject* data = RowData(Row);
  if (!data) return;
  std::erase_if(data_, [data](const std::unique_ptr<TObject>& p) { return p.get() == data; });
}

void TFormHistoryMenu::ClearRows() {
  Ui->List->clear();
  data_.clear();
}

// Does nothing here. Execute calls it for each new row with the entry's index, its clone (null
// when there is none) and the row.
void TFormHistoryMenu::FillSubItems(int, TObject*, QListWidgetItem*) {}

int TFormHistoryMenu::Execute(TCustomHistoryMenu* Menu) {
  menu_ = Menu;
  ClearRows();
  UpdateButtons();
  for (int32_t i = 0; i < Menu->GetCount(); ++i) {
    auto* row = new QListWidgetItem(QString::fromStdU16String(Menu->GetItem(i)), Ui->List);
    int32_t image = -1;
    if (Menu->OnGetImageIndex) Menu->OnGetImageIndex(Menu, i, image);
    row->setData(Qt::UserRole + 1, image);
    std::unique_ptr<TObject> copy;
    // Without this handler the copy stays null, and the accepted entries go back without objects.
    if (Menu->OnMaintainCloneObject) Menu->OnMaintainCloneObject(Menu, Menu->GetObject(i), copy);
    // The address must be read before the move below, which empties copy.
    row->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(copy.get())));
    if (copy) data_.push_back(std::move(copy));
    FillSubItems(i, RowData(row), row);
  }
  const int result = exec();
  if (result == QDialog::Accepted) {
    Menu->Clear();
    // Goes from the bottom up, so the top row is the last one added.
    for (int r = Ui->List->count() - 1; r >= 0; --r) {
      QListWidgetItem* row = Ui->List->item(r);
      TObject* data = RowData(row);
      std::unique_ptr<TObject> owned;
      auto it = std::find_if(data_.begin(), data_.end(), [data](const auto& p) { return p.get() == data; });
      if (data && it != data_.end()) {
        // Ownership passes from data_ to the menu, so ClearRows below does not free the object.
        owned = std::move(*it);
        data_.erase(it);
      }
      Menu->AddItemObject(row->text().toStdU16String(), std::move(owned));
    }
  }
  ClearRows();
  menu_ = nullptr;
  return result;
}

// The rows come in ascending order, which the removing and moving methods depend on.
std::vector<int> TFormHistoryMenu::SelectedRows() const {
  std::vector<int> rows;
  for (int r = 0; r < Ui->List->count(); ++r)
    if (Ui->List->item(r)->isSelected()) rows.push_back(r);
  return rows;
}

void TFormHistoryMenu::UpdateButtons() {
  const size_t selected = SelectedRows().size();
  Ui->BtnRemove->setEnabled(selected > 0);
  Ui->BtnUp->setEnabled(selected > 0);
  Ui->BtnDown->setEnabled(selected > 0);
  Ui->BtnOpen->setEnabled((selected == 1 || (selected > 1 && MultiOpen)) && menu_ && menu_->OnMaintainOpen);
}

void TFormHistoryMenu::Open() {
  if (!menu_ || !menu_->OnMaintainOpen) return;
  const std::vector<int> rows = SelectedRows();
  std::vector<std::pair<std::u16string, TObject*>> items;
  for (int r : rows) items.emplace_back(Ui->List->item(r)->text().toStdU16String(), RowData(Ui->List->item(r)));
  // The handler gets plain pointers to clones that data_ still owns. With DeleteAfterOpen they are
  // freed right after it returns.
  menu_->OnMaintainOpen(menu_, items);
  if (menu_->DeleteAfterOpen)
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
      QListWidgetItem* row = Ui->List->takeItem(*it);
      FreeRowData(row);
      delete row;
    }
  raise();
  activateWindow();
  UpdateButtons();
}

void TFormHistoryMenu::Remove() {
  const std::vector<int> rows = SelectedRows();
  // Taking a row shifts those below it, so the highest index goes first. The list gives up a taken
  // row, which must then be deleted here.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    QListWidgetItem* row = Ui->List->takeItem(*it);
    FreeRowData(row);
    delete row;
  }
  UpdateButtons();
}

// At counts in the list as it is once the rows are out. In A B C D, moving rows 1 and 3 to 0 gives
// B D A C.
void TFormHistoryMenu::Reinsert(const std::vector<int>& Rows, int At) {
  std::vector<QListWidgetItem*> taken;
  for (auto it = Rows.rbegin(); it != Rows.rend(); ++it) taken.insert(taken.begin(), Ui->List->takeItem(*it));
  At = std::clamp(At, 0, Ui->List->count());
  for (QListWidgetItem* row : taken) Ui->List->insertItem(At++, row);
  Ui->List->clearSelection();
  for (QListWidgetItem* row : taken) row->setSelected(true);
  UpdateButtons();
}

// Scattered rows close up into one block that starts a place above the first: rows 2 and 4 become
// 1 and 2.
void TFormHistoryMenu::MoveUp(bool ToEdge) {
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  // The selected rows from the first selected one on.
  Reinsert(rows, ToEdge ? 0 : std::max(rows.front() - 1, 0));
}

void TFormHistoryMenu::MoveDown(bool ToEdge) {
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  const int remaining = Ui->List->count() - static_cast<int>(rows.size());
  // The last selected row lands one place lower, with the others closed up above it. Of six rows,
  // 1 and 3 give 3 - 2 + 2 = 3 and become 3 and 4. The minimum stops the block at the end.
  Reinsert(rows, ToEdge ? remaining : std::min(rows.back() - static_cast<int>(rows.size()) + 2, remaining));
}

void TFormHistoryMenu::MoveSelectionBefore(int Row) {
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  if (Row >= Ui->List->count()) {
    Reinsert(rows, Ui->List->count());
    return;
  }
  // Row counts in the full list, so the selected rows above it are subtracted. Dropping rows 0 and
  // 1 on row 4 gives 2, just before the old row 4.
  const int above = static_cast<int>(std::count_if(rows.begin(), rows.end(), [Row](int r) { return r < Row; }));
  Reinsert(rows, Row - above);
}

bool TFormHistoryMenu::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == Ui->List && Event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Delete) {
    // Goes through the button, so nothing happens while it is disabled.
    Ui->BtnRemove->click();
    return true;
  }
  if (Watched == Ui->List->viewport() && Event->type() == QEvent::Drop) {
    auto* drop = static_cast<QDropEvent*>(Event);
    if (drop->source() != Ui->List) {
      drop->ignore();
      return true;
    }
    QListWidgetItem* under = Ui->List->itemAt(drop->position().toPoint());
    MoveSelectionBefore(under ? Ui->List->row(under) : Ui->List->count());
    // The rows have been moved already. Reporting a move would make the list, as the source of the
    // drag, remove the selected rows.
    drop->setDropAction(Qt::IgnoreAction);
    drop->accept();
    return true;
  }
  return QDialog::eventFilter(Watched, Event);
}

}  // namespace vtq
