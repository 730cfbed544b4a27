/*
 * Moves one set of GREP settings between the panel's controls, a GREP file and the search engine.
 * Saving reads the panel first, so the file gets what is on screen. Loading parses the file to the
 * end, then replaces the fields, hands the new regex action to the host and fills the panel last.
 * ConfigureEngine works from the fields alone, so FromPanel has to run before it if recent edits
 * are to count. The engine and its temporary storage live in one function-local static that is
 * filled on first request.
 */
#include "filesearch/ui/vanto_grep_action.h"

#include <QCheckBox>
#include <QComboBox>
#include <filesystem>

#include "data/vanto_action.h"
#include "filesearch/engine/brontavel_core.h"
#include "filesearch/engine/brontavel_temp_storage.h"
#include "filesearch/model/file_search_prefs.h"
#include "filesearch/model/file_selection.h"
#include "filesearch/model/fs_tree.h"
#include "filesearch/ui/frame_grep.h"
#include "filesearch/ui/grep_host.h"
#include "filesearch/ui/history_combo_box.h"
#include "filesearch/ui/messages.h"
#include "platform/drives.h"
#include "platform/format.h"
#include "platform/streams.h"
#include "platform/utf.h"

namespace vtq {

namespace {

// The error_code overload makes a path that cannot be queried answer false instead of throwing.
bool FolderExists(const std::u16string& Path) {
  std::error_code error;
  return std::filesystem::is_directory(std::filesystem::path(Utf16ToUtf8(Path)), error);
}

// The engine and its temporary storage; the engine goes first.
struct TGREPEngineHolder {
  // Members are destroyed in reverse order, so Temp stands first: the engine, which holds a plain
  // pointer to the storage, is gone before the storage is.
  std::unique_ptr<TBrontavelTemp> Temp;
  std::unique_ptr<TBrontavelCore> Engine;
};

TGREPEngineHolder& EngineHolder() {
  static TGREPEngineHolder holder;
  return holder;
}

}  // namespace

bool LocationDriveExists(const std::u16string& Location) {
  if (Location.empty() || Location[0] != u'/') return false;
  // An empty drive name means that no listed drive holds the path. The folder test then also rules
  // out a drive that is listed but cannot be reached at the moment.
  const std::u16string drive = DriveOfPath(DriveProvider().Drives(), Location);
  return !drive.empty() && FolderExists(drive);
}

TBrontavelCore& GREPEngine() {
  TGREPEngineHolder& holder = EngineHolder();
  if (!holder.Engine) {
    // Tested apart from the engine: storage left by an earlier call whose engine could not be made
    // is kept, not replaced.
    if (!holder.Temp) {
      holder.Temp = std::make_unique<TBrontavelTemp>();
      holder.Temp->Prepare(FileSearchPrefs());
    }
    holder.Engine = std::make_unique<TBrontavelCore>();
    holder.Engine->Temp = holder.Temp.get();
  }
  return *holder.Engine;
}

// Reads the holder without filling it, so asking never creates an engine.
TBrontavelCore* GREPEngineIfMade() { return EngineHolder().Engine.get(); }

TBrontavelTemp* GREPTempIfMade() { return EngineHolder().Temp.get(); }

TVantoGREPAction::TVantoGREPAction(TFrameGREP& Panel)
    : FileSelection(std::make_unique<TBrontavelFileSelection>(true)), panel_(Panel) {}

// Defaulted here and not in the header, because the unique_ptr member needs the complete
// TBrontavelFileSelection type to delete it.
TVantoGREPAction::~TVantoGREPAction() = default;

// Folders and masks are stored trimmed, the two locations exactly as typed.
const TVantoAction* TVantoGREPAction::FromPanel() {
  TFrameGREP& p = panel_;
  Folders = TrimBlanks(p.ComboGREPFolders->Text());
  p.ComboGREPFolders->AddToHistory();
  Masks = TrimBlanks(p.ComboGREPMasks->Text());
  p.ComboGREPMasks->AddToHistory();
  TargetType = p.GetTargetType();
  TargetLocation = p.ComboTargetLocation->Text();
  p.ComboTargetLocation->AddToHistory();
  BackupType = p.GetBackupType();
  BackupLocation = p.ComboBackupLocation->Text();
  p.ComboBackupLocation->AddToHistory();
  Recurse = p.CheckGREPRecurse->isChecked();
  InvertMasks = p.CheckGREPMaskInvert->isChecked();
  Binary = p.CheckGREPBinary->isChecked();
  Lines = p.CheckGREPLines->isChecked();
  InvertResults = p.CheckGREPInvert->isChecked();
  return p.Host() ? p.Host()->CurrentAction() : nullptr;
}

// For target and backup alike the type is selected first, then its change handler runs, and the
// location text is set last, so the stored text is what remains whatever the handler does to that
// box.
void TVantoGREPAction::ToPanel() {
  TFrameGREP& p = panel_;
  p.ComboGREPFolders->SetText(Folders);
  p.ComboGREPMasks->SetText(Masks);
  const TVantoAction* current = p.Host() ? p.Host()->CurrentAction() : nullptr;
  const bool replace = current && current->Purpose == rpReplace;
  // The row follows the purpose of the current action, since the same list position means another
  // type when replacing: CopyModified is entry 2 for a search and entry 1 for a replace. A type
  // that is not in the row, such as Single during a replace, leaves the selection as it was.
  const TTargetType items[2][3] = {{TTargetType::None, TTargetType::Single, TTargetType::CopyModified},
                                   {TTargetType::Same, TTargetType::CopyModified, TTargetType::CopyAll}};
  for (int i = 0; i < 3; ++i)
    if (items[replace][i] == TargetType) p.ComboTargetType->setCurrentIndex(i);
  p.ComboTargetTypeChange();
  p.ComboTargetLocation->SetText(TargetLocation);
  // Ordinals 0 to 5 are also the positions in the box. History, when its ordinal lies above 5,
  // takes position 6; any other type leaves the selection alone.
  const int backup = static_cast<int>(BackupType);
  if (backup <= 5) p.ComboBackupType->setCurrentIndex(backup);
  else if (BackupType == TBackupType::History) p.ComboBackupType->setCurrentIndex(6);
  p.ComboBackupTypeChange();
  p.ComboBackupLocation->SetText(BackupLocation);
  p.CheckGREPRecurse->setChecked(Recurse);
  p.CheckGREPMaskInvert->setChecked(InvertMasks);
  p.CheckGREPBinary->setChecked(Binary);
  p.CheckGREPLines->setChecked(Lines);
  p.CheckGREPInvert->setChecked(InvertResults);
}

void TVantoGREPAction::LoadFromFileName(const std::u16string& FileName) {
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromFile(stream);
}

void TVantoGREPAction::LoadFromFile(TStream& Stream) {
  // The file is read into a local copy, so an exception from ReadGREPFile leaves the fields and
  // the host's action untouched too.
  TGREPSettings settings;
  std::unique_ptr<TVantoAction> action = ReadGREPFile(Stream, settings);
  // The cast assigns the settings base alone; FileSelection and the panel reference stay as they
  // are.
  static_cast<TGREPSettings&>(*this) = std::move(settings);
  // The host must get the action before ToPanel runs, because ToPanel asks the host's current
  // action whether a replace is under way. Without a host the loaded action is discarded and only
  // the settings are kept.
  if (IGREPHost* host = panel_.Host()) host->AddToHistory(std::move(action));
  ToPanel();
}

void TVantoGREPAction::SaveToFileName(const std::u16string& FileName) {
  TFileStream stream(FileName, fmCreate);
  SaveToFile(stream);
}

void TVantoGREPAction::SaveToFile(TStream& Stream) {
  const TVantoAction* action = FromPanel();
  if (action) {
    WriteGREPFile(Stream, *this, *action);
  } else {
    // With no current action an empty one is passed on, which leaves the refusal to WriteGREPFile.
    const TVantoAction empty;
    WriteGREPFile(Stream, *this, empty);
  }
}

void TVantoGREPAction::ConfigureEngine(TBrontavelCore& Engine, const TVantoAction& RegexAction) {
  TBrontavelFileSelection& selection = *FileSelection;
  // The same selection object serves run after run, so the folders marked for an earlier one have
  // to go first.
  selection.Clear();
  selection.IncludeBinaryFiles = Binary;
  // A GREP run searches the contents of files.
  selection.IncludeFileItems = true;
  selection.IncludeFolderItems = false;
  selection.FileNameItems = false;
  // The one mask text goes to either side: "*.bak" with InvertMasks gives an empty include text
  // and "*.bak" as the exclude text.
  const std::u16string include = InvertMasks ? u"" : Masks, exclude = InvertMasks ? Masks : u"";
  selection.SetMasks(include, exclude, u"", u"", false, true, false);
  for (const std::u16string& item : SplitFolderList(Folders)) {
    // An item such as "./src" is refused even when the folder exists. The throw comes before any
    // engine setting changes, but the selection has already been cleared. Reading item[0] relies
    // on SplitFolderList giving no empty items.
    if (item[0] == u'.' || !FolderExists(item)) throw Exception(Format(kFolderMissing, {item}));
    const std::u16string path = item.back() == u'/' ? item : item + u"/";
    if (TFSFolder* node = selection.FindNode(path, true, false, true, false, true)) {
      node->Mark = Recurse ? TFSMark::Recurse : TFSMark::Marked;
      // Each marked folder governs the files below it with its own masks.
      node->SetMasks(include, exclude, u"", u"", false, true, false);
      node->UpdateTotals(true, false, false);
    }
  }
  Engine.SetFileSelection(&selection);

  TBrontavelAction& a = Engine.Action;
  // Clearing keeps values of an earlier run, such as a backup location, from surviving in fields
  // that are not set below.
  a.Clear();
  Engine.CompileOptions.RegexFlavor = RegexAction.Flavor.RegexFlavor;
  if (RegexAction.Purpose == rpReplace) {
    a.ActionType = TActionType::Replace;
    Engine.CompileOptions.ReplaceFlavor = RegexAction.Flavor.ReplaceFlavor;
  } else {
    a.ActionType = TActionType::Search;
  }
  // The options are dereferenced without a test, so RegexAction must carry an options object.
  const TRegexOptionsFlavored& o = *RegexAction.Options;
  Engine.CompileOptions.RegexOptions.Assign(o);
  a.SearchType = o.FreeSpacing ? TSearchType::RegexFree : TSearchType::Regex;
  a.SearchText = RegexAction.Regex;
  a.CaseSensitive = !o.CaseInsensitive;
  a.DotAll = o.DotAll;
  a.ReplacementText = a.ActionType == TActionType::Replace ? RegexAction.Replace : std::u16string();
  a.TargetType = TargetType;
  a.TargetDest = TTargetDest::FolderTree;
  a.TargetLocation = TargetLocation;
  a.BackupType = BackupType;
  // A relative location such as "backup", or a path on a drive that is gone, falls back to
  // SameFolder without an error.
  if (!BackupLocation.empty() && LocationDriveExists(TrimBlanks(BackupLocation))) {
    a.BackupDest = TBackupDest::SingleFolder;
    a.BackupLocation = BackupLocation;
  } else {
    a.BackupDest = TBackupDest::SameFolder;
  }
  // InvertResults reaches the engine only in line mode; for whole files the setting has no effect
  // here.
  if (Lines) {
    a.Section.SectionType = TSectionType::Line;
    a.Section.InvertResults = InvertResults;
  } else {
    a.Section.SectionType = TSectionType::WholeFile;
  }
}

}  // namespace vtq
