// The Create panel's commands of the action data module: help on the
// selected explanation node and printing the regex tree.
#include <QAction>
#include <QPrinterInfo>

#include "app/dm_create.h"
#include "app/dm_vanto.h"
#include "app/messages.h"
#include "shell/dm_platform.h"
#include "platform/exception.h"

namespace vtq {

void TDMVanto::BindCreateActions() {
  PrinterInstalled = [] { return !QPrinterInfo::availablePrinterNames().isEmpty(); };
  if (QAction* explain = FindAction(u"ActionCreateExplain"))
    connect(explain, &QAction::triggered, this, &TDMVanto::ActionCreateExplainExecute);
  if (QAction* print = FindAction(u"ActionCreatePrint"))
    connect(print, &QAction::triggered, this, &TDMVanto::ActionCreatePrintExecute);
  AddUpdateHandler([this] {
    const TDMCreate* create = DMCreate();
    if (QAction* explain = FindAction(u"ActionCreateExplain"))
      explain->setEnabled(create && !create->SelectedHelpTopic(FReplaceFocusedLast).empty());
    if (QAction* print = FindAction(u"ActionCreatePrint")) print->setEnabled(!FCurrentAction->Regex.empty());
  });
}

void TDMVanto::ActionCreateExplainExecute() {
  const TDMCreate* create = DMCreate();
  const std::u16string topic = create ? create->SelectedHelpTopic(FReplaceFocusedLast) : std::u16string();
  if (!topic.empty() && OnHelpTopic) OnHelpTopic(topic);
}

// Without a printer the user is told so and the command ends; otherwise the
// user names the printed tree.
void TDMVanto::ActionCreatePrintExecute() {
  if (FCurrentAction->Regex.empty()) return;
  TDMPlatform& platform = Platform();
  if (PrinterInstalled && !PrinterInstalled()) {
    platform.MsgError.Execute(kMsgNoPrinter);
    return;
  }
  TMessenger& prompt = platform.MsgCreatePrint;
  prompt.Edit.SetText(FCurrentAction->GetCaption());
  if (prompt.Execute() != mrOk) return;
  if (OnPrintTree) OnPrintTree(prompt.Edit.GetText());
}

}  // namespace vtq
