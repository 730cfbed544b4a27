#pragma once
// TFrameGREP: the GREP panel's frame. So far it holds the error display of
// the search text that the main window's compile step uses: the span of the
// error is selected in the regex or replacement box, the box takes the
// focus, and the message is shown with a Help button for its topic.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "app/shell/messenger.h"

namespace vtq {

class TKVCustomEditorControl;

class TFrameGREP : public QWidget {
  Q_OBJECT

 public:
  explicit TFrameGREP(QWidget* Parent = nullptr);
  ~TFrameGREP() override;

  // The main window's regex and replacement boxes.
  void SetSearchTextBoxes(TKVCustomEditorControl* Regex, TKVCustomEditorControl* Replace);
  // Position is the error's offset in the box's text, Length the number of
  // code units it spans; InReplace names the replacement box.
  void ShowSearchTextError(const std::u16string& Message, const std::u16string& HelpTopic, int32_t Position,
                           int32_t Length, bool InReplace);

  // The message box of the error display.
  TMessenger MsgSearchTextError;
  // Opens the program's help at a topic; nothing while there is no help.
  std::function<void(const std::u16string& Topic)> OnHelpTopic;

 private:
  TKVCustomEditorControl* regex_ = nullptr;
  TKVCustomEditorControl* replace_ = nullptr;
};

}  // namespace vtq
