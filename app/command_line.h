#pragma once
// The command line's results: what other programs asked for when they
// started this one (a regex, presets, files to open, a conversion, the
// calling application), and the start-up steps that read them. Parsing, the
// running-object registration and the start-up action come with the command
// line and automation; until then the globals stay empty and the steps do
// nothing.
#include <QStringList>
#include <memory>
#include <string>

#include "data/vanto_action.h"
#include "data/vanto_flavor.h"

namespace vtq {

struct TCommandLine {
  bool CmdGetFromClipboard = false;
  bool CmdPutOnClipboard = false;
  bool CmdTestClipboard = false;
  bool CmdHelpful = false;
  bool CmdHelpfulGiven = false;
  bool CmdConvert = false;
  bool CmdConvertFreeSpacing = false;
  bool CmdConvertExactSpacing = false;
  bool CmdConvertStripComments = false;
  std::u16string CmdClipboardDelimiter;
  TVantoFlavor CmdAppFlavor;
  bool CmdAppFlavorGiven = false;
  TVantoFlavor CmdConvertTarget;
  std::u16string CmdActionFile;
  std::u16string CmdTestFile;
  std::u16string CmdLibraryFile;
  std::u16string CmdGrepFile;
  intptr_t CmdActivateWindow = 0;
  std::u16string CmdAppName;
  std::u16string CmdRotName;
  // A caller waits for the regex: the Send command is shown.
  bool ClientWaiting = false;
};

// The process's command-line globals.
TCommandLine& CommandLine();

// Fills the globals from the process's parameters.
void ParseCommandLine();
// The same from the parameters after the program's name.
void ParseCommandLineArgs(const QStringList& Params);
// A "vantorique:" argument (any case) gives PendingForumLink the text after
// it and after "forum/" (any case) when that follows.
void TakeForumLinkArgument(const QStringList& Args);
// Registers the automation object for a caller that named one, or sets up
// the Send command for a caller that waits.
void RegisterRunningObject();
// The action the command line describes, owned by the caller; nullptr for
// none. Current is the data module's current action, which copies start
// from (without it, a new action of the default preset).
std::unique_ptr<TVantoAction> ActionFromCommandLine(const TVantoAction& Current);
std::unique_ptr<TVantoAction> ActionFromCommandLine();
// The action of a caller's clipboard text: the regex, then (after the
// delimiter) the option keywords or, after a second delimiter, the replacement.
std::unique_ptr<TVantoAction> ActionFromClipboardText(const TVantoAction& Current, const std::u16string& Text);
// Offers PendingForumLink to a running instance whose main window has the
// class name; true when one took it (and this one should end).
bool FindRunningInstance(const std::u16string& ClassName);

}  // namespace vtq
