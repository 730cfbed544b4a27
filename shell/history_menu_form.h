#pragma once
// TFormHistoryMenu: the dialog in which the user reorders, removes and opens
// the entries of a history menu. The rows carry copies of the entries'
// objects; OK hands the rows back to the menu in their new order, Cancel
// changes nothing.
#include <QDialog>
#include <memory>
#include <vector>

#include "platform/persistent.h"

class QListWidgetItem;

namespace Ui {
class TFormHistoryMenu;
}

namespace vtq {

class TCustomHistoryMenu;

class TFormHistoryMenu : public QDialog {
  Q_OBJECT

 public:
  explicit TFormHistoryMenu(QWidget* Parent = nullptr);
  ~TFormHistoryMenu() override;

  std::unique_ptr<Ui::TFormHistoryMenu> Ui;
  // Whether several rows may be opened at once (callers set false).
  bool MultiOpen = false;

  // Shows the dialog for Menu; OK applies the rows to it.
  int Execute(TCustomHistoryMenu* Menu);

  // The buttons' work; ToEdge is Ctrl held (to the top, to the end).
  void Open();
  void Remove();
  void MoveUp(bool ToEdge);
  void MoveDown(bool ToEdge);
  // Moves the selected rows before Row (at the end when Row is past the last).
  void MoveSelectionBefore(int Row);
  void UpdateButtons();

 protected:
  // Fills a descendant's further columns; the base has none.
  virtual void FillSubItems(int Index, TObject* Object, QListWidgetItem* Row);
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  TObject* RowData(QListWidgetItem* Row) const;
  void FreeRowData(QListWidgetItem* Row);
  std::vector<int> SelectedRows() const;
  void Reinsert(const std::vector<int>& Rows, int At);
  void ClearRows();

  TCustomHistoryMenu* menu_ = nullptr;
  std::vector<std::unique_ptr<TObject>> data_;
};

}  // namespace vtq
