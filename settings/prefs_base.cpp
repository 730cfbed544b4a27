/*
 * Keeps the file-search settings as plain fields and moves them to and from section [Prefs] of one
 * INI object. IniFile() creates that object on first use, after choosing the folder and clearing
 * leftovers, and Load and Save both go through it. Save changes the object in memory; the disk
 * file is written by FlushIniFile or FreeIniFile(true). LoadFromIniFile points ini_ at a caller's
 * object for the length of one Load, so the same Load serves both sources. The portable flag is
 * shared by the whole process and decides the folder, so it must be set before the first IniFile()
 * call.
 */
#include "settings/prefs_base.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "platform/file_replace.h"
#include "platform/files.h"
#include "platform/utf.h"
#include "settings/shell.h"
#include "settings/stream_ini_file.h"
#include "settings/system_folders.h"
#include "settings/system_info.h"

namespace vtq {

namespace {

constexpr char16_t kPrefs[] = u"Prefs";
// Where a settings file that could not be read was kept, for the next start.
constexpr char16_t kSettingsSection[] = u"Settings";
constexpr char16_t kDamagedCopyKey[] = u"DamagedCopy";

// A function-local static is initialised on the first call, so the flag can be used even while
// other files' globals are being constructed.
std::atomic<bool>& PortableFlag() {
  static std::atomic<bool> flag{false};
  return flag;
}

// Divides bytes by 2^20 before narrowing, so the 64-bit total is reduced first: 8 GiB gives 8192.
int32_t PhysicalMemoryMiB() { return static_cast<int32_t>(MachineInfo().PhysicalMemory / 1048576); }

// stat follows symbolic links, so a link to a folder counts as a folder. An empty path answers
// false without asking the system.
bool FolderExists(const std::u16string& path) {
  struct stat st;
  return !path.empty() && ::stat(Utf16ToUtf8(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// N comes from the array itself, so the range test follows the list when names are added. Negative
// values are refused before the cast, which would turn them into huge indexes.
template <size_t N>
std::u16string Identifier(const char16_t* const (&names)[N], int32_t value) {
  return value >= 0 && static_cast<size_t>(value) < N ? names[value] : u"";
}

}  // namespace

bool PortableMode() { return PortableFlag().load(); }
void SetPortableMode(bool Portable) { PortableFlag().store(Portable); }

std::u16string ProgramFolder() {
  char buf[4096];
  // readlink does not end the text with a zero, so the string is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return u"./";
  std::string path(buf, static_cast<size_t>(n));
  // Cuts after the last slash and keeps it, because callers append a file name directly:
  // "/opt/v/prog" becomes "/opt/v/".
  path.erase(path.rfind('/') + 1);
  return Utf8ToUtf16(path);
}

// Just looks for the file; the caller has to pass the answer to SetPortableMode for it to take
// effect.
bool DetectPortableMode() { return FileExists(ProgramFolder() + kSettingsFileName); }

std::u16string SettingsFolder() {
  if (PortableMode()) return ProgramFolder();
  return SystemFolders().AppData + u"Kavrel/Vantorique 4/";
}

// The position in the list is the number stored in the settings file, so the order must stay: 3
// gives "multi bak", 8 gives an empty string.
std::u16string BackupTypeIdentifier(int32_t BackupType) {
  static constexpr const char16_t* kNames[] = {u"none",      u"single bak", u"single tilde", u"multi bak",
                                               u"multi name", u"same",       u"placeholders", u"history"};
  return Identifier(kNames, BackupType);
}

std::u16string BackupDestIdentifier(int32_t BackupDest) {
  static constexpr const char16_t* kNames[] = {u"same folder", u"subfolder", u"single folder",
                                               u"folder tree", u"archive",   u"numbered archive"};
  return Identifier(kNames, BackupDest);
}

// Does not flush: changes still in memory need FlushIniFile or FreeIniFile(true) beforehand.
TBrontavelBasePrefs::~TBrontavelBasePrefs() = default;

std::u16string TBrontavelBasePrefs::IniFileFolder() const { return SettingsFolder(); }

TMemIniFile& TBrontavelBasePrefs::IniFile() {
  // Tests ini_ and not owned_ini_, so that during LoadFromIniFile this answers the caller's object
  // and does not open the settings file.
  if (!ini_) {
    const std::u16string folder = IniFileFolder();
    if (!PortableMode()) ForceFolders(folder);  // a failure shows when the file is written
    // What a killed run left of its file replacements goes first.
    RemoveStaleReplaceFiles(folder);
    owned_ini_ = std::make_unique<TMemIniFile>(folder + kSettingsFileName);
    ini_ = owned_ini_.get();
  }
  return *ini_;
}

// Expects ini_ to be set. It has to run before UpdateFile, so that the note about the kept copy is
// part of the file being written.
void TBrontavelBasePrefs::NoteDamagedFile() {
  if (ini_->Damaged()) ini_->WriteString(kSettingsSection, kDamagedCopyKey, ini_->DamagedCopyName());
}

std::u16string TBrontavelBasePrefs::TakeDamagedSettingsNotice() {
  TMemIniFile& ini = IniFile();
  const std::u16string kept = ini.ReadString(kSettingsSection, kDamagedCopyKey, u"");
  // Asks for the key itself, since a stored empty value reads the same as a missing one. The
  // removal happens in memory and reaches the disk with the next flush.
  if (ini.ValueExists(kSettingsSection, kDamagedCopyKey)) {
    ini.DeleteKey(kSettingsSection, kDamagedCopyKey);
    // The section goes too once its last key is gone, so no empty heading is left behind.
    if (ini.ReadSection(kSettingsSection).empty()) ini.EraseSection(kSettingsSection);
  }
  return kept;
}

void TBrontavelBasePrefs::FlushIniFile() {
  if (!ini_) return;
  NoteDamagedFile();
  ini_->UpdateFile();
}

void TBrontavelBasePrefs::FreeIniFile(bool Flush) {
  if (!ini_) return;
  // The destructor does the forgetting, so it runs on every way out, including an exception from
  // UpdateFile. ini_ is cleared as well because it would otherwise point at the freed object; the
  // next IniFile() call then creates a new one.
  struct TForget {
    TBrontavelBasePrefs& Prefs;
    ~TForget() {
      Prefs.ini_ = nullptr;
      Prefs.owned_ini_.reset();
    }
  } forget{*this};
  if (!Flush) return;
  NoteDamagedFile();
  ini_->UpdateFile();
}

void TBrontavelBasePrefs::LoadFromIniFile(TStreamIniFile& Ini) {
  // Unsaved changes in the own object are dropped here. The next IniFile() call after this method
  // reads the settings file again.
  owned_ini_.reset();
  ini_ = &Ini;
  // The protected values must be put aside before Load overwrites them, and both exits below put
  // them back. After a failed Load the other fields keep whatever had been read by then.
  KeepLocalSettings(false);
  try {
    Load();
  } catch (...) {
    KeepLocalSettings(true);
    ini_ = nullptr;
    throw;
  }
  KeepLocalSettings(true);
  ini_ = nullptr;
}

void TBrontavelBasePrefs::KeepLocalSettings(bool Restore) {
  if (!Restore) {
    // The values are matched to TLocal by position, so this order must equal its declaration
    // order. BackupType and BackupDest have the same type, and swapping them would compile
    // unnoticed.
    local_ = {TempFolder, UseTempFolder, BackupType, BackupDest, BackupLocation, UseRecycleBin, OverwriteReadOnly};
    return;
  }
  // Needs an earlier call with Restore false; without one, the initial values of local_ would
  // overwrite the settings.
  TempFolder = local_.TempFolder;
  UseTempFolder = local_.UseTempFolder;
  BackupType = local_.BackupType;
  BackupDest = local_.BackupDest;
  BackupLocation = local_.BackupLocation;
  UseRecycleBin = local_.UseRecycleBin;
  OverwriteReadOnly = local_.OverwriteReadOnly;
}

void TBrontavelBasePrefs::SetDefaults() {
  const TMachineInfo machine = MachineInfo();
  // At least one processor is assumed, so the thread count below cannot become 0.
  const int32_t n = std::max(1, machine.Processors);
  NetworkGlob = false;
  NetworkWorkgroup = true;
  PreserveFileDate = false;
  UseRecycleBin = true;
  OverwriteReadOnly = false;
  // Half the processors, but at least one: 8 gives 4, 3 gives 1, 1 gives 1.
  GrepThreadsMin = n > 1 ? n / 2 : n;
  GrepThreadsLocalDrives = true;
  GrepThreadsNetworkDrives = true;
  TempFolder = SystemFolders().Temp;
  UseTempFolder = false;
  // Dividing by 8 MiB gives an eighth of the memory, counted in MiB: 16 GiB gives 2048. That is
  // half of what MaxTempMemoryUsage allows.
  TempMemoryUsage = static_cast<int32_t>(machine.PhysicalMemory / 8388608);
  // A quarter of the memory in MiB, at most 1000: 2 GiB gives 512, 16 GiB would give 4096 and is
  // cut to 1000.
  ResultsMemoryUsage = static_cast<int32_t>(std::min<uint64_t>(machine.PhysicalMemory / 4194304, 1000));
  ContextLimit = 10000;
  ShowSkippedBinaryFiles = true;
  ShowBackupFiles = false;
  ResultsRelativePaths = false;
  ResultsFold = false;
  ResultsTabSize = 8;
  BackupType = 4;
  BackupDest = 0;
  BackupLocation.clear();
}

int32_t TBrontavelBasePrefs::MaxTempMemoryUsage() { return PhysicalMemoryMiB() / 4; }
int32_t TBrontavelBasePrefs::MaxResultsMemoryUsage() { return PhysicalMemoryMiB() / 2; }

// Each field is its own fallback, so a key missing from the file leaves the current value alone.
// Call SetDefaults first when missing keys should mean the defaults.
void TBrontavelBasePrefs::Load() {
  TMemIniFile& ini = IniFile();
  const int32_t n = std::max(1, MachineInfo().Processors);
  NetworkGlob = ini.ReadBool(kPrefs, u"NetworkGlob", NetworkGlob);
  NetworkWorkgroup = ini.ReadBool(kPrefs, u"NetworkWorkgroup", NetworkWorkgroup);
  PreserveFileDate = ini.ReadBool(kPrefs, u"PreserveFileDate", PreserveFileDate);
  UseRecycleBin = ini.ReadBool(kPrefs, u"UseRecycleBin", UseRecycleBin);
  OverwriteReadOnly = ini.ReadBool(kPrefs, u"OverwriteReadOnly", OverwriteReadOnly);
  // std::clamp requires the lower bound not to exceed the upper one, which the minimum of 1 for n
  // guarantees. A file from a larger machine is cut to this one's processors.
  GrepThreadsMin = std::clamp(ini.ReadInteger(kPrefs, u"GrepThreadsMin", GrepThreadsMin), 1, n);
  GrepThreadsLocalDrives = ini.ReadBool(kPrefs, u"GrepThreadsLocalDrives", GrepThreadsLocalDrives);
  GrepThreadsNetworkDrives = ini.ReadBool(kPrefs, u"GrepThreadsNetworkDrives", GrepThreadsNetworkDrives);
  TempFolder = ini.ReadString(kPrefs, u"TempFolder", TempFolder);
  // Must follow the reading of TempFolder, which it checks. If that folder is gone the option is
  // turned off, and a later Save stores it as off.
  UseTempFolder = ini.ReadBool(kPrefs, u"UseTempFolder", UseTempFolder) && FolderExists(TempFolder);
  // The lower limit is applied last and so wins. With 16 GiB the cap is 4096: a stored 9000
  // becomes 4096 and 10 becomes 100. With 256 MiB the cap is 64, yet the result is 100.
  TempMemoryUsage =
      std::max(std::min(ini.ReadInteger(kPrefs, u"TempMemoryUsage", TempMemoryUsage), MaxTempMemoryUsage()), 100);
  ResultsMemoryUsage = std::max(
      std::min(ini.ReadInteger(kPrefs, u"ResultsMemoryUsage", ResultsMemoryUsage), MaxResultsMemoryUsage()), 100);
  ContextLimit = ini.ReadInteger(kPrefs, u"ContextLimit", ContextLimit);
  ShowSkippedBinaryFiles = ini.ReadBool(kPrefs, u"ShowSkippedBinaryFiles", ShowSkippedBinaryFiles);
  ShowBackupFiles = ini.ReadBool(kPrefs, u"ShowBackupFiles", ShowBackupFiles);
  ResultsRelativePaths = ini.ReadBool(kPrefs, u"ResultsRelativePaths", ResultsRelativePaths);
  ResultsFold = ini.ReadBool(kPrefs, u"ResultsFold", ResultsFold);
  ResultsTabSize = ini.ReadInteger(kPrefs, u"ResultsTabSize", ResultsTabSize);
  // Keeps the low byte, so 256 becomes 0. Numbers beyond the known list are kept, and
  // BackupTypeIdentifier answers them with an empty string.
  BackupType = static_cast<uint8_t>(ini.ReadInteger(kPrefs, u"BackupType", BackupType) & 0xFF);
  BackupDest = static_cast<uint8_t>(ini.ReadInteger(kPrefs, u"BackupDest", BackupDest) & 0xFF);
  BackupLocation = ini.ReadString(kPrefs, u"BackupLocation", BackupLocation);
}

// Key names must match those in Load, or a setting falls back silently. A new setting needs a line
// in SetDefaults, Load, Save and AssignBase alike.
void TBrontavelBasePrefs::Save() {
  TMemIniFile& ini = IniFile();
  ini.WriteBool(kPrefs, u"NetworkGlob", NetworkGlob);
  ini.WriteBool(kPrefs, u"NetworkWorkgroup", NetworkWorkgroup);
  ini.WriteBool(kPrefs, u"PreserveFileDate", PreserveFileDate);
  ini.WriteBool(kPrefs, u"UseRecycleBin", UseRecycleBin);
  ini.WriteBool(kPrefs, u"OverwriteReadOnly", OverwriteReadOnly);
  ini.WriteInteger(kPrefs, u"GrepThreadsMin", GrepThreadsMin);
  ini.WriteBool(kPrefs, u"GrepThreadsLocalDrives", GrepThreadsLocalDrives);
  ini.WriteBool(kPrefs, u"GrepThreadsNetworkDrives", GrepThreadsNetworkDrives);
  ini.WriteString(kPrefs, u"TempFolder", TempFolder);
  ini.WriteBool(kPrefs, u"UseTempFolder", UseTempFolder);
  ini.WriteInteger(kPrefs, u"TempMemoryUsage", TempMemoryUsage);
  ini.WriteInteger(kPrefs, u"ResultsMemoryUsage", ResultsMemoryUsage);
  ini.WriteInteger(kPrefs, u"ContextLimit", ContextLimit);
  ini.WriteBool(kPrefs, u"ShowSkippedBinaryFiles", ShowSkippedBinaryFiles);
  ini.WriteBool(kPrefs, u"ShowBackupFiles", ShowBackupFiles);
  ini.WriteBool(kPrefs, u"ResultsRelativePaths", ResultsRelativePaths);
  ini.WriteBool(kPrefs, u"ResultsFold", ResultsFold);
  ini.WriteInteger(kPrefs, u"ResultsTabSize", ResultsTabSize);
  ini.WriteInteger(kPrefs, u"BackupType", BackupType);
  ini.WriteInteger(kPrefs, u"BackupDest", BackupDest);
  ini.WriteString(kPrefs, u"BackupLocation", BackupLocation);
}

// Copies the settings alone: the INI object and the values put aside in local_ stay with their
// owner.
void TBrontavelBasePrefs::AssignBase(const TBrontavelBasePrefs& Other) {
  NetworkGlob = Other.NetworkGlob;
  NetworkWorkgroup = Other.NetworkWorkgroup;
  PreserveFileDate = Other.PreserveFileDate;
  UseRecycleBin = Other.UseRecycleBin;
  OverwriteReadOnly = Other.OverwriteReadOnly;
  GrepThreadsMin = Other.GrepThreadsMin;
  GrepThreadsLocalDrives = Other.GrepThreadsLocalDrives;
  GrepThreadsNetworkDrives = Other.GrepThreadsNetworkDrives;
  TempFolder = Other.TempFolder;
  UseTempFolder = Other.UseTempFolder;
  TempMemoryUsage = Other.TempMemoryUsage;
  ResultsMemoryUsage = Other.ResultsMemoryUsage;
  ContextLimit = Other.ContextLimit;
  ShowSkippedBinaryFiles = Other.ShowSkippedBinaryFiles;
  ShowBackupFiles = Other.ShowBackupFiles;
  ResultsRelativePaths = Other.ResultsRelativePaths;
  ResultsFold = Other.ResultsFold;
  ResultsTabSize = Other.ResultsTabSize;
  BackupType = Other.BackupType;
  BackupDest = Other.BackupDest;
  BackupLocation = Other.BackupLocation;
}

void TBrontavelBasePrefs::StripBackupExtension(std::u16string& Name, std::u16string& Second) {
  const size_t dot = Name.rfind(u'.');
  if (dot == std::u16string::npos) return;
  // The search starts at the dot, so a separator found here means the dot belongs to a folder, as
  // in "a.bak/file".
  const size_t sep = Name.find_first_of(u"\\:/", dot);
  if (sep != std::u16string::npos) return;  // the last "." lies in a folder name
  const size_t length = Name.size() - dot;
  // Also guards the indexes 1 to 3 used below.
  if (length < 4) return;
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
  auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
  const std::u16string_view e(Name.data() + dot, length);
  // Accepts ".bak" in any case, or a longer form ending in a digit: "a.txt.BAK12" becomes "a.txt".
  const bool bak = lower(e[1]) == u'b' && lower(e[2]) == u'a' && lower(e[3]) == u'k' && (length == 4 || digit(e.back()));
  // Matches forms such as ".~1~", which turns "a.txt.~1~" into "a.txt".
  const bool tilde = e[1] == u'~' && digit(e[2]) && e.back() == u'~';
  if (!bak && !tilde) return;
  Name.resize(dot);
  // Second loses the same number of characters without its text being compared, and becomes empty
  // when it is shorter than that.
  Second.resize(Second.size() >= length ? Second.size() - length : 0);
}

}  // namespace vtq
