#pragma once
// The character-class dialog: builds one class from its parts (see
// panels/char_class.h) and writes it through the regex writer the caller
// hands in; the caller puts the writer's text into the regex. Made once and
// kept, so its parts stay between uses; only editing an existing class reads
// them back from the regex first. The operand of a subtraction or
// intersection is edited in a second dialog of the same kind.
#include <QDialog>
#include <QPointer>
#include <array>
#include <functional>
#include <string>

#include "panels/char_class.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace vtq {

class TFormASCII;
class TFormUnicode;
class TRegexTreeFlavored;

class TFormCharClass : public QDialog {
 public:
  explicit TFormCharClass(QWidget* Parent = nullptr);
  ~TFormCharClass() override;

  // Shows the dialog; on OK appends the class to the writer's output and
  // answers true. With ClassToken the class is read back from RegexData
  // first; KeepOperator writes a class-operator token as its operator and
  // nested class.
  bool Execute(TRegexTreeFlavored* Tree, TRegexTreeToken* ClassToken, TRegexGenerator& Generator,
               TKVEditorData& RegexData, bool KeepOperator);

  // The character maps (made by the dialog itself when unset).
  std::function<TFormASCII&()> AsciiMap;
  std::function<TFormUnicode&()> UnicodeMap;
  // The dialogs of the Unicode property and POSIX parts: given the part's
  // text and the writer, they write the new text into the writer and answer
  // true, or answer false when cancelled. Without one the part's button is
  // disabled (the part can still be typed). What they write goes inside this
  // class, which they may not negate: the categories (which replace the
  // part) in a class, not negatable; the chosen script or block (appended to
  // the part) not negated; the POSIX classes (replacing the part) in a class,
  // not negatable.
  using TPartDialog = std::function<bool(const std::u16string& Text, TRegexGenerator& Writer)>;
  TPartDialog OnUnicodeCategory, OnUnicodeScript, OnUnicodeBlock, OnPOSIX;
  std::function<void()> OnHelp;

  // The parts as the controls hold them, and back.
  TCharClassParts Parts() const;
  void SetParts(const TCharClassParts& Parts);
  // The operand dialog (nullptr before the first use).
  TFormCharClass* OperandForm() const { return operand_form_; }
  TRegexTreeToken* OperatorToken = nullptr;

  // Controls, named as the form names them.
  QRadioButton *RadioMatch = nullptr, *RadioNegated = nullptr;
  QLineEdit* EditChars = nullptr;
  std::array<QLineEdit*, 4> EditRangeFrom{}, EditRangeTo{};
  QLineEdit *EditASCII = nullptr, *EditUnicode = nullptr;
  QPushButton *BtnASCII = nullptr, *BtnUnicode = nullptr;
  QLabel *LabelUnicodeCategory = nullptr, *LabelUnicodeScript = nullptr, *LabelUnicodeBlock = nullptr,
         *LabelPOSIX = nullptr;
  QLineEdit *EditUnicodeCategory = nullptr, *EditUnicodeScript = nullptr, *EditUnicodeBlock = nullptr,
            *EditPOSIX = nullptr;
  QPushButton *BtnUnicodeCategory = nullptr, *BtnUnicodeScript = nullptr, *BtnUnicodeBlock = nullptr,
              *BtnPOSIX = nullptr;
  QCheckBox *CheckWord = nullptr, *CheckDigit = nullptr, *CheckWhitespace = nullptr;
  QCheckBox *CheckTab = nullptr, *CheckCR = nullptr, *CheckLF = nullptr;
  QLineEdit* EditOther = nullptr;
  QRadioButton *RadioSubtract = nullptr, *RadioIntersect = nullptr;
  QLineEdit* EditSubtract = nullptr;
  QPushButton *BtnSubtract = nullptr, *BtnClear = nullptr;
  QPushButton *BtnOk = nullptr, *BtnCancel = nullptr, *BtnHelp = nullptr;

  // The handlers.
  void FormShow();
  void BtnASCIIClick();
  void BtnUnicodeClick();
  void BtnUnicodeCategoryClick();
  void BtnUnicodeScriptClick();
  void BtnUnicodeBlockClick();
  void BtnPOSIXClick();
  void BtnSubtractClick();
  void BtnClearClick();
  void CheckWordClick();
  void CheckDigitClick();
  void CheckWhitespaceClick();
  void CheckTabClick(QCheckBox* Box);

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void Build();
  void BuildNegation(QVBoxLayout* Layout);
  void BuildParts(QVBoxLayout* Layout);
  void BuildShorthands(QVBoxLayout* Layout);
  void BuildOperator(QVBoxLayout* Layout);
  void BuildButtons(QVBoxLayout* Layout);
  void SetTabOrder();
  void ConnectHandlers();
  TFormASCII& Ascii();
  TFormUnicode& Unicode();
  // Runs a part's dialog: the part's edit is replaced by (or, Append, gets)
  // what the dialog wrote.
  void RunPartDialog(const TPartDialog& Dialog, QLineEdit* Edit, bool Append);

  TRegexTreeFlavored* tree_ = nullptr;
  TRegexTreeToken* class_token_ = nullptr;
  TRegexGenerator* generator_ = nullptr;
  TKVEditorData* regex_data_ = nullptr;
  bool updating_ = false;
  QPointer<TFormCharClass> operand_form_;
  QPointer<TFormASCII> ascii_;
  QPointer<TFormUnicode> unicode_;
};

}  // namespace vtq
