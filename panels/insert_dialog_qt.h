#pragma once
// What the Create panel's insert dialogs share: OK, Cancel and Help buttons
// (Enter confirms, Escape cancels), and UTF-16 text as Qt text.
#include <QDialog>
#include <QString>
#include <functional>
#include <string>
#include <string_view>

class QDialogButtonBox;
class QPushButton;

namespace vtq {

inline QString InsertDialogText(std::u16string_view Text) {
  return QString::fromUtf16(Text.data(), static_cast<qsizetype>(Text.size()));
}

class TInsertDialog : public QDialog {
 public:
  explicit TInsertDialog(QWidget* Parent = nullptr);

  // The Help button (nothing when unset).
  std::function<void()> OnHelp;
  QDialogButtonBox* Buttons = nullptr;
  QPushButton *BtnOk = nullptr, *BtnCancel = nullptr, *BtnHelp = nullptr;
};

}  // namespace vtq
