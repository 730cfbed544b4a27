#pragma once
// The technical-support form: the versions to quote in a request, a link
// that writes an e-mail to the support address, and the way to the forum.
#include <QDialog>
#include <string>

class QPlainTextEdit;
class QPushButton;

namespace vtq {

class TURLLabel;

// The support address the e-mail link writes to (a setting beside the
// products' web address; this is its default).
inline constexpr char16_t kSupportEmailDefault[] = u"support@kavrel.example";

class TFormTechSupport : public QDialog {
 public:
  // SystemName: the system's name as the support wants it (WindowsVersionName).
  explicit TFormTechSupport(QWidget* Parent, const std::u16string& SystemName,
                            const std::u16string& SupportEmail = kSupportEmailDefault);
  TURLLabel* LabelEmail = nullptr;
  QPlainTextEdit* Memo = nullptr;
  QPushButton* BtnForum = nullptr;  // the default: closes with OK, the caller opens the forum
  QPushButton* BtnClose = nullptr;  // closes with Cancel
};

}  // namespace vtq
