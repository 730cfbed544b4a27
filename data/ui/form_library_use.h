#pragma once
// The dialog that asks for the values of a library entry's %NAME% parameters,
// shows the resulting regex and replacement while they are typed, and gives
// back a new action with the placeholders replaced.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>

class QDialogButtonBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace vtq {

class TKVStringEditorControl;
class TSyntaxParser;
class TVantoAction;

class TFormLibraryUse : public QDialog {
 public:
  static constexpr int32_t kHelpContext = 5100;

  explicit TFormLibraryUse(QWidget* Parent = nullptr);
  ~TFormLibraryUse() override;

  // The user's regex-editor settings, given to both result editors.
  std::function<void(TKVStringEditorControl& Editor)> ApplyEditorSettings;
  // The colouring of the main regex box, which the resulting regex shares; not owned.
  TSyntaxParser* RegexSyntaxParser = nullptr;
  std::function<void(int32_t Context)> OnHelp;

  // Shows the dialog modally for an entry with parameters: a new action on
  // OK, nothing on Cancel.
  std::unique_ptr<TVantoAction> Execute(const TVantoAction& Action);
  // The steps of Execute before and after the modal loop (tests drive the
  // dialog between them).
  void Prepare(const TVantoAction& Action);
  std::unique_ptr<TVantoAction> Result(bool Accepted);
  void UpdatePreview();

  QLabel* LabelParam = nullptr;
  QTableWidget* GridParam = nullptr;
  QLabel* LabelRegex = nullptr;
  TKVStringEditorControl* EditRegex = nullptr;
  QLabel* LabelReplace = nullptr;
  TKVStringEditorControl* EditReplace = nullptr;
  QDialogButtonBox* Buttons = nullptr;
  QPushButton* BtnOk = nullptr;
  QPushButton* BtnCancel = nullptr;
  QPushButton* BtnHelp = nullptr;

 protected:
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void FormResize();
  void SetupEditor(TKVStringEditorControl& Editor);
  const TVantoAction* action_ = nullptr;  // while shown; not owned
  bool filling_ = false;
};

// Every occurrence of Name in Text replaced by Value, the name compared
// without regard to case.
std::u16string ReplaceParameter(const std::u16string& Text, const std::u16string& Name, const std::u16string& Value);

}  // namespace vtq
