#pragma once
// The dialog that edits a list of text-cursor configurations on clones, with
// a live sample; the list takes the edited clones over only on OK.
#include <QDialog>
#include <array>

#include "editor/controls/caret_config.h"

class QButtonGroup;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace vtq {

class TColorCombButton;
class TKVStringEditorControl;

class TFormCaret : public QDialog {
 public:
  explicit TFormCaret(QWidget* Parent = nullptr);
  ~TFormCaret() override;

  // Edits List (names and configurations) starting at entry Index; true on
  // OK, with List holding the edited entries and Index the selected one.
  bool Execute(TCaretConfigList& List, int32_t& Index);
  // The two halves of Execute around the modal loop.
  void Fill(const TCaretConfigList& List, int32_t Index);
  void Finish(bool Accepted, TCaretConfigList& List, int32_t& Index);

  // The entries being edited (names and clones), in list order.
  const TCaretConfigList& Entries() const { return entries_; }
  TCaretConfig* Current() const { return current_; }
  int32_t Selected() const;
  void Select(int32_t Index);

  // Controls, named as the form names them.
  QListWidget* ListCarets = nullptr;
  QPushButton *BtnNew = nullptr, *BtnDelete = nullptr, *BtnUp = nullptr, *BtnDown = nullptr;
  QLineEdit* EditName = nullptr;
  TKVStringEditorControl* EditSample = nullptr;
  QGroupBox *RadioShape = nullptr, *RadioBlinking = nullptr;
  QButtonGroup *ShapeGroup = nullptr, *BlinkingGroup = nullptr;
  QLineEdit *EditWidth = nullptr, *EditHeight = nullptr, *EditFlagSize = nullptr;
  QLabel *LabelWidth = nullptr, *LabelHeight = nullptr, *LabelFlagSize = nullptr;
  // The up-down pairs: 0 up, 1 down.
  std::array<QToolButton*, 2> UpDownWidth{}, UpDownHeight{}, UpDownFlagSize{};
  TColorCombButton *BtnColor = nullptr, *BtnColorAlternate = nullptr, *BtnColorGhost = nullptr;
  QDialogButtonBox* Buttons = nullptr;

  void BtnNewClick();
  void BtnDeleteClick();
  void BtnUpClick();
  void BtnDownClick();

 private:
  // The parts of the dialog the constructor puts together.
  QLayout* CreateListColumn();
  QLayout* CreateChoiceGroups();  // shape and blinking
  QLayout* CreateSizeRows();
  QLayout* CreateColorButtons();
  void ConnectControls();
  void ListCaretsClick();
  void ApplySample();
  void ShapeClick();
  void BlinkingClick();
  void UpdateEnabled();
  void NumberChanged(QLineEdit* Edit, int32_t TCaretConfig::*Field);
  void UpDownClick(QLineEdit* Edit, int32_t TCaretConfig::*Field, int Delta);
  void RefreshList(int32_t Select);

  TCaretConfigList entries_;
  TCaretConfig* current_ = nullptr;
  bool loading_ = false;
};

}  // namespace vtq
