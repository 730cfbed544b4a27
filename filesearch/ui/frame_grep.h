#pragma once
// TFrameGREP: the GREP panel's frame. So far it holds the error display of
// the search text that the main window's compile step uses (the span of the
// error is selected in the regex or replacement box, the box takes the
// focus, and the message is shown with a Help button for its topic), the
// target-type choice, the run, undo and backup actions, the results view
// and the external editors' drop-down that the main window's buttons use.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "shell/messenger.h"
#include "filesearch/engine/brontavel_run_mode.h"
#include "pattern/regex_purposes.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;

namespace vtq {

class TKVCustomEditorControl;
class TBrontavelResultsView;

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

  // The target choice: its three items follow the current action's purpose
  // (item 0 writes no target file unless the action replaces).
  QLabel* LabelGREPTarget = nullptr;
  QComboBox* ComboTargetType = nullptr;
  // Refills the target choice for a purpose and selects its first item.
  void PurposeChanged(TRegexPurpose Purpose);

  // The run actions and the undo and backup actions of the last execution.
  // A run needs the folders to search, which the panel does not offer yet,
  // and there is no execution to undo: all five start disabled.
  QAction* ActionPreview = nullptr;
  QAction* ActionExecute = nullptr;
  QAction* ActionQuickExecute = nullptr;
  QAction* ActionUndo = nullptr;
  QAction* ActionWipeBackups = nullptr;
  // Where a run goes; nothing while the search engine is not there.
  std::function<void(TBrontavelRunMode Mode)> OnRunGREP;
  void RunGREP(TBrontavelRunMode Mode);

  // The results of the last run.
  TBrontavelResultsView* ResultsView = nullptr;
  // A new drop-down that opens the results' files in other editors, owned by
  // the panel. Before it opens it lists what there is to edit.
  QMenu* CreateExternalEditorsPopup();

 private:
  TKVCustomEditorControl* regex_ = nullptr;
  TKVCustomEditorControl* replace_ = nullptr;
};

}  // namespace vtq
