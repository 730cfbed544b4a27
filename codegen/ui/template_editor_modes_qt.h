#pragma once
// TFormTemplateEditorModes: the dialog in which the template editor's user
// ticks the modes of a mode list of their own choice.
#include <QDialog>
#include <array>
#include <string>

class QCheckBox;
class QGroupBox;
class QPushButton;

namespace vtq {

inline constexpr int kModeListChoiceCount = 12;

class TFormTemplateEditorModes : public QDialog {
  Q_OBJECT

 public:
  explicit TFormTemplateEditorModes(QWidget* Parent = nullptr);

  QGroupBox* GroupList = nullptr;
  // CheckFlavorChoice, CheckCaseless, CheckFreeSpacing, CheckDotAll,
  // CheckMultiLine, CheckLineBreak, CheckExplicitCapture,
  // CheckNamedDuplicate, CheckUngreedy, CheckSkipZeroLength,
  // CheckSplitCapture, CheckSplitEmpty, in this order.
  std::array<QCheckBox*, kModeListChoiceCount> Checks{};
  QPushButton* BtnOk = nullptr;
  QPushButton* BtnCancel = nullptr;
  QPushButton* BtnHelp = nullptr;

  // "%BEGINMODELIST%", the placeholders of the ticked modes in box order and
  // "%ENDMODELIST%"; empty when nothing is ticked.
  std::u16string ModeListText() const;
};

}  // namespace vtq
