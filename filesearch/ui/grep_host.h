#pragma once
// IGREPHost: what the GREP panel needs of the main window, of the program's
// regex actions and of the preferences. The main window implements it; tests
// give a fake. Without a host the panel has no current regex action (a run
// cannot start) and uses the default preferences.
#include <memory>
#include <string>

namespace vtq {

class TKVEditorText;
class TKVEditorView;
class TKVFileEditorControl;
class TSyntaxColors;
class TVantoAction;

class IGREPHost {
 public:
  virtual ~IGREPHost() = default;

  // The current regex action of the program; nullptr when there is none.
  virtual const TVantoAction* CurrentAction() = 0;
  // The History list takes Action over; it becomes the current action.
  virtual void AddToHistory(std::unique_ptr<TVantoAction> Action) = 0;
  // The Test panel's subject editor (nullptr when there is none).
  virtual TKVFileEditorControl* SubjectEditor() = 0;
  virtual void ShowGREPPanel() = 0;
  // Shows the Test panel and makes it the active dock panel.
  virtual void ShowTestPanel() = 0;
  // The information dialogs of the file-search product and the text editor.
  virtual void ShowBrontavelAd() = 0;
  virtual void ShowPagruneProAd() = 0;
  // The folder of the program's executable, with a trailing "/".
  virtual std::u16string ProgramFolder() = 0;
  virtual bool PortableMode() = 0;
  // Shows the message of a failed command (a GREP file that cannot be read,
  // a folder that does not exist), as the program does for every error.
  virtual void ShowError(const std::u16string& Message) = 0;
  // The GREP file the command line names; empty when none.
  virtual std::u16string CommandLineGREPFile() = 0;

  // The preferences the panel reads.
  virtual bool PreserveGREP() = 0;
  virtual bool ShowBackupFiles() = 0;
  // Gives a results view and its editor object the layout, colours and view
  // options of the GREP results; without a host (or this) they keep theirs.
  virtual void ApplyToGREPResults(TKVEditorView&, TKVEditorText&) {}
  // The colour scheme of the GREP results; nullptr: the default scheme.
  virtual const TSyntaxColors* GREPColors() { return nullptr; }
};

}  // namespace vtq
