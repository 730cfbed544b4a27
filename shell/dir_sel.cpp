/*
 * Runs a folder picker whose edit box and folder tree follow each other. A change of text moves
 * the tree's selection, a click in the tree rewrites the text, and busy_ keeps either handler from
 * setting off the other. SelectFolder builds one dialog on the first request and rereads its tree
 * on later ones.
 */
#include "shell/dir_sel.h"

#include <QFileInfo>
#include <QCoreApplication>
#include <QFileSystemModel>

#include "ui_dir_sel.h"

namespace vtq {
namespace {

// Kept from first use until the application object goes.
TFormDirSel*& Instance() {
  static TFormDirSel* form = nullptr;
  return form;
}

void FreeInstance() {
  delete Instance();
  Instance() = nullptr;
}

// The length test keeps the root: "/" stays as it is, while "/home//" becomes "/home".
QString WithoutTrailingDelimiter(QString Path) {
  while (Path.size() > 1 && Path.endsWith('/')) Path.chop(1);
  return Path;
}

}  // namespace

TFormDirSel::TFormDirSel(QWidget* Parent) : QDialog(Parent), Ui(std::make_unique<Ui::TFormDirSel>()) {
  Ui->setupUi(this);
  Folders = new QFileSystemModel(this);
  Folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  Folders->setRootPath("/");
  Ui->ShellTree->setModel(Folders);
  for (int column = 1; column < Folders->columnCount(); ++column) Ui->ShellTree->hideColumn(column);
  connect(Ui->Edit, &QLineEdit::textChanged, this, [this] { EditChange(); });
  connect(Ui->ShellTree, &QTreeView::clicked, this, [this] { TreeClick(); });
}

TFormDirSel::~TFormDirSel() = default;

std::u16string TFormDirSel::SelectedFolder() const {
  const QModelIndex index = Ui->ShellTree->currentIndex();
  return index.isValid() ? Folders->filePath(index).toStdU16String() : std::u16string();
}

void TFormDirSel::RefreshTree() {
  // The model ignores a root path equal to its current one, so the empty path in between makes the
  // second call count.
  Folders->setRootPath(QString());
  Folders->setRootPath("/");
}

void TFormDirSel::EditChange() {
  if (busy_) return;
  busy_ = true;
  QString path = WithoutTrailingDelimiter(Ui->Edit->text());
  bool found = !path.isEmpty();
  // With only "/home" present, "/home/a/b" climbs to "/home/a" and then "/home". A path that is
  // its own parent ends the climb without a match.
  while (found && !QFileInfo(path).isDir()) {
    const QString parent = WithoutTrailingDelimiter(QFileInfo(path).path());
    if (parent == path) found = false;
    path = parent;
  }
  if (found) {
    const QModelIndex index = Folders->index(path);
    if (index.isValid()) {
      Ui->ShellTree->setCurrentIndex(index);
      Ui->ShellTree->scrollTo(index);
    }
  }
  busy_ = false;
}

void TFormDirSel::TreeClick() {
  if (busy_) return;
  busy_ = true;
  Ui->Edit->setText(QString::fromStdU16String(SelectedFolder()));
  busy_ = false;
}

TFormDirSel* FormDirSel() { return Instance(); }

std::u16string SelectFolder(const std::u16string& Start) {
  if (!Instance()) {
    Instance() = new TFormDirSel();
    qAddPostRoutine(FreeInstance);
  } else {
    Instance()->RefreshTree();
  }
  TFormDirSel& form = *Instance();
  form.Ui->Edit->setText(QString::fromStdU16String(Start));
  // The result is the text of the edit box, not the tree's selection, so a typed path comes back
  // as it stands.
  if (form.exec() == QDialog::Accepted) return form.Ui->Edit->text().toStdU16String();
  return Start;
}

}  // namespace vtq
