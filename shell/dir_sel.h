#pragma once
// The folder picker: an edit box over a tree of folders. Typing a path
// selects the nearest existing folder in the tree; clicking a folder puts its
// path into the edit box.
#include <QDialog>
#include <memory>
#include <string>

class QFileSystemModel;

namespace Ui {
class TFormDirSel;
}

namespace vtq {

class TFormDirSel : public QDialog {
  Q_OBJECT

 public:
  explicit TFormDirSel(QWidget* Parent = nullptr);
  ~TFormDirSel() override;

  std::unique_ptr<Ui::TFormDirSel> Ui;
  QFileSystemModel* Folders = nullptr;

  // The folder selected in the tree ("" when none).
  std::u16string SelectedFolder() const;
  void RefreshTree();

 private:
  void EditChange();
  void TreeClick();

  bool busy_ = false;
};

// Shows the folder picker for Start; the chosen path on OK, else Start.
std::u16string SelectFolder(const std::u16string& Start);
// The picker SelectFolder shows, created on first use (nullptr before).
TFormDirSel* FormDirSel();

}  // namespace vtq
