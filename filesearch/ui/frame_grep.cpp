#include "filesearch/ui/frame_grep.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>
#include <algorithm>

#include "shell/messages.h"
#include "editor/controls/editor_control_qt.h"
#include "filesearch/ui/brontavel_results_view.h"
#include "filesearch/ui/messages.h"

namespace vtq {

TFrameGREP::TFrameGREP(QWidget* Parent) : QWidget(Parent), MsgSearchTextError(this) {
  setObjectName(QStringLiteral("FrameGREP"));
  MsgSearchTextError.Caption = kCapOops;
  MsgSearchTextError.BitmapType = btError;
  TMessengerButton& ok = MsgSearchTextError.Button1();
  ok.Caption = kBtnOK;
  ok.Kind = bkOK;
  ok.ModalResult = mrOk;
  ok.Default = true;
  ok.Cancel = true;
  ok.Visible = true;
  TMessengerButton& help = MsgSearchTextError.Button2();
  help.Caption = kBtnHelp;
  help.Kind = bkHelp;
  help.ModalResult = mrHelp;
  help.Visible = true;

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* target_row = new QHBoxLayout;
  LabelGREPTarget = new QLabel(QString::fromStdU16String(kLabelGREPTarget), this);
  LabelGREPTarget->setObjectName(QStringLiteral("LabelGREPTarget"));
  ComboTargetType = new QComboBox(this);
  ComboTargetType->setObjectName(QStringLiteral("ComboTargetType"));
  ComboTargetType->setToolTip(QString::fromStdU16String(kTargetTypeHint));
  LabelGREPTarget->setBuddy(ComboTargetType);
  target_row->addWidget(LabelGREPTarget);
  target_row->addWidget(ComboTargetType, 1);
  layout->addLayout(target_row);
  ResultsView = new TBrontavelResultsView(this);
  ResultsView->setObjectName(QStringLiteral("ResultsView"));
  layout->addWidget(ResultsView, 1);
  PurposeChanged(rpMatch);

  struct TActionRow {
    QAction*& Action;
    const char* Name;
    const char16_t* Caption;
    const char16_t* Hint;
  };
  const TActionRow rows[] = {
      {ActionPreview, "ActionPreview", kActionPreview, kActionPreviewHint},
      {ActionExecute, "ActionExecute", kActionExecute, kActionExecuteHint},
      {ActionQuickExecute, "ActionQuickExecute", kActionQuickExecute, kActionQuickExecuteHint},
      {ActionUndo, "ActionUndo", kActionUndo, kActionUndoHint},
      {ActionWipeBackups, "ActionWipeBackups", kActionWipeBackups, kActionWipeBackupsHint},
  };
  for (const TActionRow& row : rows) {
    row.Action = new QAction(QString::fromStdU16String(row.Caption), this);
    row.Action->setObjectName(QString::fromLatin1(row.Name));
    // The hint: the short part before "|", the long part after it.
    const QString hint = QString::fromStdU16String(row.Hint);
    const qsizetype bar = hint.indexOf(u'|');
    row.Action->setToolTip(hint.left(bar).trimmed());
    row.Action->setStatusTip(hint.mid(bar + 1));
    row.Action->setEnabled(false);
  }
  connect(ActionPreview, &QAction::triggered, this, [this] { RunGREP(brmPreview); });
  connect(ActionExecute, &QAction::triggered, this, [this] { RunGREP(brmExecute); });
  connect(ActionQuickExecute, &QAction::triggered, this, [this] { RunGREP(brmQuickExecute); });
}

void TFrameGREP::PurposeChanged(TRegexPurpose Purpose) {
  ComboTargetType->clear();
  const bool replace = Purpose == rpReplace;
  for (const char16_t* item : {replace ? kTargetModifyOriginal : kTargetNoFile,
                               replace ? kTargetCopyModified : kTargetSingleFile,
                               replace ? kTargetCopyAll : kTargetFilePerFile})
    ComboTargetType->addItem(QString::fromStdU16String(item));
  ComboTargetType->setCurrentIndex(0);
}

void TFrameGREP::RunGREP(TBrontavelRunMode Mode) {
  if (OnRunGREP) OnRunGREP(Mode);
}

// Until runs have results there are no files to edit.
QMenu* TFrameGREP::CreateExternalEditorsPopup() {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("PopupExternalEditors"));
  connect(menu, &QMenu::aboutToShow, menu, [menu] {
    menu->clear();
    menu->addAction(QString::fromStdU16String(kNoFilesToEdit))->setEnabled(false);
  });
  return menu;
}

TFrameGREP::~TFrameGREP() = default;

void TFrameGREP::SetSearchTextBoxes(TKVCustomEditorControl* Regex, TKVCustomEditorControl* Replace) {
  regex_ = Regex;
  replace_ = Replace;
}

void TFrameGREP::ShowSearchTextError(const std::u16string& Message, const std::u16string& HelpTopic,
                                     int32_t Position, int32_t Length, bool InReplace) {
  if (TKVCustomEditorControl* box = InReplace ? replace_ : regex_) {
    const int32_t from = std::max(0, Position);
    box->SelectOffsets(from, from + std::max(0, Length), false);
    if (box->isVisible()) box->setFocus(Qt::OtherFocusReason);
  }
  MsgSearchTextError.Button2().Visible = !HelpTopic.empty();
  MsgSearchTextError.Lines.assign(1, Message);
  if (MsgSearchTextError.Execute() == mrHelp && OnHelpTopic) OnHelpTopic(HelpTopic);
}

}  // namespace vtq
