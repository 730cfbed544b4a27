#pragma once
// TVantoGREPAction: carries the GREP panel's settings to the panel and back,
// to and from GREP files, and into the file-search engine before a run.
// Loading a file gives the program a new current regex action (through the
// panel's host) and the settings to the panel; the panel changes only after
// a complete, successful read.
#include <memory>
#include <string>

#include "filesearch/ui/grep_file.h"

namespace vtq {

class TBrontavelCore;
class TBrontavelFileSelection;
class TBrontavelTemp;
class TFrameGREP;
class TStream;
class TVantoAction;

class TVantoGREPAction : public TGREPSettings {
 public:
  explicit TVantoGREPAction(TFrameGREP& Panel);
  ~TVantoGREPAction();
  TVantoGREPAction(const TVantoGREPAction&) = delete;
  TVantoGREPAction& operator=(const TVantoGREPAction&) = delete;

  // Filled by ConfigureEngine; the engine searches it.
  std::unique_ptr<TBrontavelFileSelection> FileSelection;

  // Copies the panel into the fields (its four history boxes remember their
  // texts) and answers the current regex action, nullptr when none.
  const TVantoAction* FromPanel();
  void ToPanel();

  void LoadFromFileName(const std::u16string& FileName);
  void LoadFromFile(TStream& Stream);
  void SaveToFileName(const std::u16string& FileName);
  // FromPanel, then the XML form. Raises when there is no current action.
  void SaveToFile(TStream& Stream);

  // Fills Engine for a run of RegexAction with the fields: file selection,
  // action, flavors and options. Raises "文件夹 %s 不存在" for a folder
  // item that begins with "." or is not a folder.
  void ConfigureEngine(TBrontavelCore& Engine, const TVantoAction& RegexAction);

 private:
  TFrameGREP& panel_;
};

// Whether the drive of a location exists: a path beginning with "/" lies on
// the drive (mount point) that holds it; any other has no drive.
bool LocationDriveExists(const std::u16string& Location);

// The process-wide engine of the GREP panel, made on first use and kept
// until the process ends; GREPEngineIfMade answers nullptr before.
TBrontavelCore& GREPEngine();
TBrontavelCore* GREPEngineIfMade();
// The temporary storage of the file search, made with the engine (its Temp)
// and prepared from the file-search settings then; nullptr before.
TBrontavelTemp* GREPTempIfMade();

}  // namespace vtq
