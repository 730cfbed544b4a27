// The program's file dialogs: a save dialog that gives a name typed without
// extension the default one, and the run of a dialog from a proposed name.
#pragma once

#include <QFileDialog>
#include <QFileInfo>
#include <string>

#include "app/qt_text.h"

namespace vtq {

// A name typed without extension gets the default one before the dialog
// checks it, so that the question before overwriting is asked about the
// file that is written.
class TDefaultSuffixFileDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

 protected:
  void accept() override {
    const QStringList files = selectedFiles();
    if (acceptMode() == AcceptSave && files.size() == 1 && !defaultSuffix().isEmpty()) {
      const QFileInfo typed(files.front());
      if (!typed.isDir() && typed.suffix().isEmpty()) selectFile(files.front() + QLatin1Char('.') + defaultSuffix());
    }
    QFileDialog::accept();
  }
};

// Runs Dialog in the folder of Proposed with its name selected (when one is
// proposed); the chosen file, or nothing when the dialog is cancelled.
inline std::u16string ExecFileDialog(QFileDialog& Dialog, const std::u16string& Proposed = {}) {
  if (!Proposed.empty()) {
    const QFileInfo proposed(ToQString(Proposed));
    Dialog.setDirectory(proposed.absolutePath());
    Dialog.selectFile(proposed.fileName());
  }
  if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty()) return {};
  return Dialog.selectedFiles().front().toStdU16String();
}

}  // namespace vtq
