/*
 * Adds an encoding list to a save dialog and turns the chosen row into an encoding id. The rows
 * are the editable encodings followed by the converted ones, and GetEncoding relies on that same
 * order. EncodingIndex holds the choice between runs and changes only when the dialog is accepted.
 */
#include "filesearch/ui/save_data_format_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

#include "filesearch/ui/messages.h"
#include "text/encodings.h"

namespace vtq {

namespace {

int32_t EncodingCount() {
  return static_cast<int32_t>(EditableEncodings().size() + ConvertedEncodings().size());
}

}  // namespace

TSaveDataFormatDialog::TSaveDataFormatDialog(QWidget* Parent) : QFileDialog(Parent) {
  // The grid used below belongs to Qt's own dialog; a native one would not show the added row.
  setOption(QFileDialog::DontUseNativeDialog, true);
  setAcceptMode(QFileDialog::AcceptSave);
  setFileMode(QFileDialog::AnyFile);
  Encodings = new QComboBox(this);
  Encodings->setObjectName(QStringLiteral("Encodings"));
  label_ = new QLabel(QString::fromStdU16String(kLabelEncoding), this);
  label_->setBuddy(Encodings);
  // The non-native dialog lays out its controls on a grid: the encoding
  // goes on a row of its own below the file name and the file type.
  if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
    const int row = grid->rowCount();
    grid->addWidget(label_, row, 0);
    grid->addWidget(Encodings, row, 1, 1, grid->columnCount() > 2 ? grid->columnCount() - 1 : 1);
  }
}

void TSaveDataFormatDialog::FillEncodings() {
  // A full list is left alone, so the last choice survives; only a refill goes back to the default
  // ANSI encoding.
  if (Encodings->count() == EncodingCount()) return;
  Encodings->setUpdatesEnabled(false);
  Encodings->clear();
  int32_t ansi = 0;
  const EncodingId defaultAnsi = DefaultAnsiEncoding();
  for (EncodingId id : EditableEncodings()) {
    if (id == defaultAnsi) ansi = Encodings->count();
    Encodings->addItem(QString::fromStdU16String(EncodingDisplayName(id)));
  }
  for (EncodingId id : ConvertedEncodings()) Encodings->addItem(QString::fromStdU16String(EncodingDisplayName(id)));
  Encodings->setUpdatesEnabled(true);
  EncodingIndex = ansi;
}

bool TSaveDataFormatDialog::Execute() {
  FillEncodings();
  Encodings->setCurrentIndex(EncodingIndex);
  const bool ok = exec() == QDialog::Accepted;
  if (ok) EncodingIndex = Encodings->currentIndex();
  return ok;
}

bool TSaveDataFormatDialog::Execute(QWidget* ParentWindow) {
  // The flags are passed on because setParent without them would make the dialog a plain child
  // widget.
  if (ParentWindow && ParentWindow != parentWidget()) setParent(ParentWindow, windowFlags());
  return Execute();
}

EncodingId TSaveDataFormatDialog::GetEncoding() const {
  const auto editable = EditableEncodings();
  const auto converted = ConvertedEncodings();
  // With 5 editable and 3 converted encodings, index 6 gives converted[1], index 8 falls back to
  // editable[0], and a negative index counts as 0.
  const size_t k = static_cast<size_t>(std::max(0, EncodingIndex));
  if (k < editable.size()) return editable[k];
  if (k - editable.size() < converted.size()) return converted[k - editable.size()];
  return editable[0];
}

std::u16string TSaveDataFormatDialog::FileName() const {
  const QStringList files = selectedFiles();
  return files.isEmpty() ? std::u16string() : files.front().toStdU16String();
}

}  // namespace vtq
