#pragma once
// The Create panel's dialogs for tokens that refer to other parts of the
// regex: the quantifier (its edits of the regex are computed here and made
// by the caller as one undo step), the backreference with its replacement
// and call variants (a group picked by number, by name or with the caret in
// a read-only copy of the regex), and the behaviour of a recursion.
#include <string>
#include <vector>

#include "panels/backreference_choice.h"
#include "panels/insert_dialog_qt.h"
#include "panels/quantifier_choice.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QRadioButton;
class QSpinBox;

namespace vtq {

class TKVStringEditorControl;
class TRegexOptionsFlavored;

class TFormQuantifier : public TInsertDialog {
 public:
  explicit TFormQuantifier(QWidget* Parent = nullptr);

  // True on OK, with the edits that put the quantifier in and the stretch of
  // the new quantifier in SelStart/SelEnd.
  bool Execute(TRegexGenerator& Generator, TRegexTreeToken* Context, int32_t& SelStart, int32_t& SelEnd,
               std::vector<TQuantifierChoice::TEdit>& Edits);

  TQuantifierChoice Choice;
  QSpinBox *EditMin = nullptr, *EditMax = nullptr;
  QCheckBox* CheckUnlimited = nullptr;
  QRadioButton *RadioGreedy = nullptr, *RadioLazy = nullptr, *RadioPossessive = nullptr;

  void Refresh();
};

class TFormBackreference : public TInsertDialog {
 public:
  explicit TFormBackreference(QWidget* Parent = nullptr) : TFormBackreference(TBackreferenceChoice::bkRegex, Parent) {}
  ~TFormBackreference() override;

  // True on OK, the reference appended to the writer. Number <= 0 and an
  // empty Name preset nothing.
  bool Execute(const std::u16string& Regex, const TRegexOptionsFlavored* Options, TRegexFlavor Flavor,
               TRegexGenerator& Generator, int32_t Number, const std::u16string& Name);
  // The halves of Execute around the modal loop.
  void Prepare(const std::u16string& Regex, const TRegexOptionsFlavored* Options, TRegexFlavor Flavor,
               TRegexGeneratorBase& Writer, TRegexGenerator* RegexWriter, int32_t Number, const std::u16string& Name,
               uint8_t CaseMode, uint8_t CallAspect);
  bool Finish(bool Accepted);

  TBackreferenceChoice Choice;
  TKVStringEditorControl* EditRegex = nullptr;
  QGroupBox* GroupBackreference = nullptr;
  QRadioButton *RadioNumber = nullptr, *RadioNamed = nullptr;
  QSpinBox* EditNumber = nullptr;
  QComboBox* ComboName = nullptr;
  // The replacement's case conversions (modes 0..9; 5 is not offered).
  QGroupBox* GroupCase = nullptr;
  std::array<QRadioButton*, 10> RadioCase{};
  // The call's behaviour.
  QGroupBox *GroupAtomic = nullptr, *GroupCapture = nullptr;
  QRadioButton *RadioBacktrack = nullptr, *RadioAtomic = nullptr;
  std::array<QRadioButton*, 4> RadioCapture{};  // TCallBehavior::TCapture order

  void Refresh();
  void EditRegexCaretMoved();

 protected:
  TFormBackreference(TBackreferenceChoice::TKind Kind, QWidget* Parent);

 private:
  void ShowGroup(const TRegexTreeToken* Group);
  bool updating_ = false;
};

class TFormBackreferenceReplace : public TFormBackreference {
 public:
  explicit TFormBackreferenceReplace(QWidget* Parent = nullptr)
      : TFormBackreference(TBackreferenceChoice::bkReplace, Parent) {}
  bool Execute(const std::u16string& Regex, const TRegexOptionsFlavored* Options, TRegexFlavor Flavor,
               TRegexReplaceGenerator& ReplaceGenerator, int32_t Number, const std::u16string& Name,
               uint8_t CaseMode);
};

class TFormCall : public TFormBackreference {
 public:
  explicit TFormCall(QWidget* Parent = nullptr) : TFormBackreference(TBackreferenceChoice::bkCall, Parent) {}
  bool Execute(const std::u16string& Regex, const TRegexOptionsFlavored* Options, TRegexFlavor Flavor,
               TRegexGenerator& Generator, int32_t Number, const std::u16string& Name, uint8_t CallAspect);
};

class TFormRecurse : public TInsertDialog {
 public:
  explicit TFormRecurse(QWidget* Parent = nullptr);

  TRegexGenerator* Generator = nullptr;  // set by the caller before showing; not owned
  TCallBehavior Behavior;
  QGroupBox *GroupCapture = nullptr, *GroupAtomic = nullptr;
  QRadioButton *RadioNoCapture = nullptr, *RadioIsolated = nullptr, *RadioPopCapture = nullptr;
  QRadioButton *RadioBacktrack = nullptr, *RadioAtomic = nullptr;

  void RadioBacktrackClick(bool FromAtomicChoice);
  void Refresh();

 protected:
  void showEvent(QShowEvent* Event) override;
};

}  // namespace vtq
