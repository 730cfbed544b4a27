#pragma once
// TSaveDataFormatDialog: the save dialog for text files with the program's
// own encodings listed beside the file name: the 117 encodings the editors
// edit directly, then the 8 converted ones. The list is filled on the first
// Execute, which preselects the default ANSI encoding; later runs keep the
// user's last choice.
#include <QFileDialog>
#include <cstdint>
#include <string>

#include "text/encoding_id.h"

class QComboBox;
class QLabel;

namespace vtq {

class TSaveDataFormatDialog : public QFileDialog {
  Q_OBJECT

 public:
  explicit TSaveDataFormatDialog(QWidget* Parent = nullptr);

  // The encoding list beside the file name and the chosen entry.
  QComboBox* Encodings = nullptr;
  int32_t EncodingIndex = 0;

  // Fills the list (once) and runs the dialog; true when confirmed.
  bool Execute();
  bool Execute(QWidget* ParentWindow);
  void FillEncodings();
  // The encoding of the chosen entry.
  EncodingId GetEncoding() const;
  // The chosen file.
  std::u16string FileName() const;

 private:
  QLabel* label_ = nullptr;
};

}  // namespace vtq
