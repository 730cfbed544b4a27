#pragma once
// What the Create panel's insert dialogs share: OK, Cancel and Help buttons
// (Enter confirms, Escape cancels, F1 presses Help), and UTF-16 text as Qt
// text.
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

// The Help button of a dialog runs its OnHelp (nothing when unset); F1
// anywhere in the dialog presses it.
void ConnectHelpButton(QDialog* Dialog, QPushButton* BtnHelp, const std::function<void()>& OnHelp);

class TInsertDialog : public QDialog {
 public:
  explicit TInsertDialog(QWidget* Parent = nullptr);

  // The Help button (nothing when unset).
  std::function<void()> OnHelp;
  QDialogButtonBox* Buttons = nullptr;
  QPushButton *BtnOk = nullptr, *BtnCancel = nullptr, *BtnHelp = nullptr;
};

}  // namespace vtq
