#pragma once
// TBrontavelBasePrefs: the base of the settings object. It owns the settings
// INI object (the one settings file every component loads and saves its
// sections in) and the file-search settings shared with the file-search
// core, kept in section [Prefs].
#include <cstdint>
#include <memory>
#include <string>

#include "platform/mem_ini_file.h"
#include "platform/persistent.h"

namespace vtq {

class TStreamIniFile;

// The settings file's name, and the folder beside the program that holds it
// in portable mode.
inline constexpr char16_t kSettingsFileName[] = u"Vantorique4.ini";

// Portable mode keeps the settings beside the program. The flag is fixed
// before the settings are first touched.
bool PortableMode();
void SetPortableMode(bool Portable);
// The program's own folder, ending in "/".
std::u16string ProgramFolder();
// True when the settings file lies beside the program.
bool DetectPortableMode();
// The folder of the settings files, ending in "/": the program's folder in
// portable mode, else AppData + "Kavrel/Vantorique 4/".
std::u16string SettingsFolder();

// Backup styles (BackupType) and places (BackupDest) as the settings file
// numbers them, and the identifiers the file-search actions give them; the
// identifier of a number outside the list is empty.
std::u16string BackupTypeIdentifier(int32_t BackupType);
std::u16string BackupDestIdentifier(int32_t BackupDest);

class TBrontavelBasePrefs : public TObject {
 public:
  TBrontavelBasePrefs() = default;
  ~TBrontavelBasePrefs() override;
  TBrontavelBasePrefs(const TBrontavelBasePrefs&) = delete;
  TBrontavelBasePrefs& operator=(const TBrontavelBasePrefs&) = delete;
  std::u16string ClassName() const override { return u"TBrontavelBasePrefs"; }

  bool NetworkGlob = false;
  bool NetworkWorkgroup = true;
  bool PreserveFileDate = false;
  bool UseRecycleBin = true;
  bool OverwriteReadOnly = false;
  int32_t GrepThreadsMin = 1;
  bool GrepThreadsLocalDrives = true;
  bool GrepThreadsNetworkDrives = true;
  std::u16string TempFolder;
  bool UseTempFolder = false;
  int32_t TempMemoryUsage = 100;     // MiB
  int32_t ResultsMemoryUsage = 100;  // MiB
  int32_t ContextLimit = 10000;
  bool ShowSkippedBinaryFiles = true;
  bool ShowBackupFiles = false;
  bool ResultsRelativePaths = false;
  bool ResultsFold = false;
  int32_t ResultsTabSize = 8;
  uint8_t BackupType = 4;
  uint8_t BackupDest = 0;
  std::u16string BackupLocation;

  // The settings INI object, created (and the settings file read) on the
  // first call.
  TMemIniFile& IniFile();
  // A settings file that could not be read is kept beside the new one when
  // the settings are first written (TMemIniFile::Damaged), and the written
  // file notes where. This answers that place once (empty when there is
  // none) and forgets it, so the start that follows can say so.
  std::u16string TakeDamagedSettingsNotice();
  // Writes the INI object to its file when it exists. A write failure raises
  // the file error; the old file then stays whole.
  void FlushIniFile();
  // Writes the INI object first when Flush is true, then frees it (also when
  // the write raises, which is passed on).
  void FreeIniFile(bool Flush);
  // Frees the INI object without writing it, loads the settings from Ini
  // (owned by the caller) and forgets Ini again, also when Load raises. The
  // settings that choose where files are written and whether they may be
  // overwritten keep their values (see KeepLocalSettings).
  void LoadFromIniFile(TStreamIniFile& Ini);

  void SetDefaults();
  virtual void Load();
  virtual void Save();
  void AssignBase(const TBrontavelBasePrefs& Other);

  // Total physical memory in MiB div 4, and div 2; queried at every call.
  static int32_t MaxTempMemoryUsage();
  static int32_t MaxResultsMemoryUsage();

  // Removes a backup extension (".bak", ".bak" + digit..., ".~" digit ... "~")
  // from Name and as many characters from the end of Second.
  static void StripBackupExtension(std::u16string& Name, std::u16string& Second);

 protected:
  // The folder of the settings file; SettingsFolder() unless a descendant
  // says otherwise.
  virtual std::u16string IniFileFolder() const;
  // Settings text from elsewhere (LoadFromIniFile) must not change where
  // files are written or whether they may be overwritten: with Restore false
  // the current values are put aside, with Restore true they are put back.
  // A descendant with more such settings overrides both and calls this.
  virtual void KeepLocalSettings(bool Restore);

 private:
  void NoteDamagedFile();

  std::unique_ptr<TMemIniFile> owned_ini_;
  TMemIniFile* ini_ = nullptr;
  struct TLocal {
    std::u16string TempFolder;
    bool UseTempFolder = false;
    uint8_t BackupType = 0;
    uint8_t BackupDest = 0;
    std::u16string BackupLocation;
    bool UseRecycleBin = true;
    bool OverwriteReadOnly = false;
  } local_;
};

}  // namespace vtq
