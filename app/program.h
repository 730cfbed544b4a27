#pragma once
// The program block: makes the data modules and the main window in their
// order and applies the start-up parameters.
#include <QStringList>
#include <QTranslator>
#include <functional>
#include <memory>

#include "app/automation_server.h"
#include "app/dm_create.h"
#include "app/dm_images.h"
#include "codegen/ui/dm_use.h"
#include "app/dm_vanto.h"
#include "app/form_vantorique.h"
#include "shell/dm_platform.h"
#include "editor/controls/clipboard_ext_qt.h"

namespace vtq {

struct TVantoProgram {
  // The one clipboard object every copy, cut and paste goes through,
  // installed for the editors and the data layer while the program runs.
  std::unique_ptr<TClipboardExt> ClipboardExt;
  std::unique_ptr<TDMUse> DMUse;
  std::unique_ptr<TDMImages> DMImages;
  std::unique_ptr<TDMPlatform> DMPlatform;
  std::unique_ptr<TDMVanto> DMVanto;
  std::unique_ptr<TDMCreate> DMCreate;
  // The automation server on the session bus (it answers for TDMVanto's caller).
  std::unique_ptr<TAutomationServer> Automation;
  std::unique_ptr<TFormVantorique> FormVantorique;
  ~TVantoProgram();
};

// Called with each step's name as it runs ("ParseCommandLine", "TDMImages",
// ...); tests record the order. nullptr: no recording.
void SetStartupRecorder(std::function<void(const char*)> Recorder);

// Chooses portable mode, fills the presets, reads the command line, makes
// the objects and the main window (not yet shown) and moves a normal window by (20, 20) when the first of Args (the
// parameters after the program name) is "/offset" in any case.
// False when a running instance took the command line's forum link: then
// nothing is made.
bool CreateProgram(TVantoProgram& Program, const QStringList& Args);

// Loads Qt's own Chinese texts (standard buttons, file dialogs, the line
// edits' context menus) into the running application, so that Qt's dialogs
// speak the program's language. The translator belongs to the application;
// nullptr when Qt's catalogue is not installed (the texts stay English).
QTranslator* InstallQtTranslations();

// The whole program block for main(): runs until the main window is closed.
int RunProgram(int argc, char** argv);

}  // namespace vtq
