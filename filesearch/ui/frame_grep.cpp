#include "filesearch/ui/frame_grep.h"

#include <algorithm>

#include "app/shell/messages.h"
#include "editor/controls/editor_control_qt.h"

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
