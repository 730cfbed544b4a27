/*
 * Builds a fixed group of check boxes from a table that holds, per mode, an object name, a caption
 * and a placeholder. The dialog itself writes nothing: OK and Cancel only set its result, and the
 * caller asks ModeListText afterwards for the text of the ticked boxes. The table, the Checks
 * array and the loops share one index, so a box and its placeholder belong together by position
 * alone.
 */
#include "codegen/ui/template_editor_modes_qt.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "codegen/ui/messages.h"
#include "shell/messages.h"

namespace vtq {
namespace {

struct TModeChoice {
  const char* ObjectName;
  const char16_t* Caption;
  const char16_t* Placeholder;
};

// The row order is the order of Checks and of the placeholders in ModeListText. A row added here
// needs kModeListChoiceCount raised with it, since both loops run to that count.
const TModeChoice kModeChoices[kModeListChoiceCount] = {
    {"CheckFlavorChoice", u"风格选择", u"%FLAVORCHOICE%"},
    {"CheckCaseless", u"不区分大小写", u"%CASELESS%"},
    {"CheckFreeSpacing", u"自由格式", u"%FREESPACING%"},
    {"CheckDotAll", u"点匹配换行符", u"%DOTALL%"},
    {"CheckMultiLine", u"^$ 匹配换行处", u"%MULTILINE%"},
    {"CheckLineBreak", u"换行符", u"%LINEBREAK%"},
    {"CheckExplicitCapture", u"显式捕获", u"%EXPLICITCAPTURE%"},
    {"CheckNamedDuplicate", u"重复的名称", u"%NAMEDDUPLICATE%"},
    {"CheckUngreedy", u"懒惰量词", u"%UNGREEDY%"},
    {"CheckSkipZeroLength", u"跳过零长度匹配", u"%SKIPZEROLENGTH%"},
    {"CheckSplitCapture", u"拆分时加入捕获组", u"%SPLITCAPTURE%"},
    {"CheckSplitEmpty", u"拆分时加入空字符串", u"%SPLITEMPTY%"},
};

QString Q(const char16_t* Text) { return QString::fromUtf16(Text); }

}  // namespace

TFormTemplateEditorModes::TFormTemplateEditorModes(QWidget* Parent) : QDialog(Parent) {
  setObjectName(QStringLiteral("FormTemplateEditorModes"));
  setWindowTitle(Q(kCapTemplateModes));
  GroupList = new QGroupBox(this);
  GroupList->setObjectName(QStringLiteral("GroupList"));
  auto* checks = new QVBoxLayout(GroupList);
  for (int i = 0; i < kModeListChoiceCount; ++i) {
    Checks[static_cast<size_t>(i)] = new QCheckBox(Q(kModeChoices[i].Caption), GroupList);
    Checks[static_cast<size_t>(i)]->setObjectName(QString::fromLatin1(kModeChoices[i].ObjectName));
    checks->addWidget(Checks[static_cast<size_t>(i)]);
  }
  BtnOk = new QPushButton(Q(kBtnOK), this);
  BtnOk->setObjectName(QStringLiteral("BtnOk"));
  BtnOk->setDefault(true);
  BtnCancel = new QPushButton(Q(kBtnCancel), this);
  BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
  BtnHelp = new QPushButton(Q(kBtnHelp), this);
  BtnHelp->setObjectName(QStringLiteral("BtnHelp"));
  connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BtnOk);
  buttons->addWidget(BtnCancel);
  buttons->addWidget(BtnHelp);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(7, 7, 7, 7);
  layout->addWidget(GroupList);
  layout->addLayout(buttons);
}

std::u16string TFormTemplateEditorModes::ModeListText() const {
  std::u16string text;
  for (int i = 0; i < kModeListChoiceCount; ++i)
    if (Checks[static_cast<size_t>(i)]->isChecked()) text += kModeChoices[i].Placeholder;
  // The two markers go around a non-empty list only. With the second and fourth boxes ticked the
  // result is "%BEGINMODELIST%%CASELESS%%DOTALL%%ENDMODELIST%"; with none ticked it is the empty
  // text, which lets the caller insert nothing.
  return text.empty() ? text : u"%BEGINMODELIST%" + text + u"%ENDMODELIST%";
}

}  // namespace vtq
