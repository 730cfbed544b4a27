#pragma once
// TBrontavelFileSelection says which files a file-search run visits: the
// marked drives, folders and files of its file-system trees (fs_tree.h), the
// file and folder masks, the size and date filters and the hide
// configuration. The trees read their settings from here.
//
// OptionA bit 0 (set by default) keeps complete folder listings, reused
// until the drive's watcher sees a change (watching needs a lock); OptionB
// bit 0 inverts the date filter and bit 1 restricts the search to the files
// with results of the previous run. ValueA is the minimum size, ValueB the
// maximum size (below 1: none).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "filesearch/model/data_formats.h"
#include "filesearch/model/fs_tree.h"
#include "filesearch/model/hide_formats.h"
#include "filesearch/model/read_write_sync.h"
#include "platform/file_state.h"

namespace vtq {

inline constexpr uint8_t kOptionCompleteListings = 1;  // OptionA
inline constexpr uint8_t kOptionInvertDate = 1;        // OptionB
inline constexpr uint8_t kOptionOnlyResults = 2;       // OptionB

enum TFSDateFilter : uint8_t {
  dfNone = 0, dfSince = 1, dfBetween = 2, dfHours = 3, dfDays = 4, dfWeeks = 5, dfMonths = 6, dfYears = 7,
};

class TBrontavelAction;
class TBrontavelImportFileList;

class TBrontavelFileSelection : public TObject {
 public:
  // With a lock: the trees are shared with threads; drives get their own
  // locks too.
  explicit TBrontavelFileSelection(bool WithLock);
  // A copy for a run or an undo record: the settings, the configurations and
  // each drive's tree copied with CopyMode (a drive whose copy is empty is
  // left out). Scanned is kept only for copy modes 0, 1 and 3.
  TBrontavelFileSelection(TBrontavelFileSelection& Source, TFSCopyType CopyMode, bool Force, bool WithLock);
  ~TBrontavelFileSelection() override;
  TBrontavelFileSelection(const TBrontavelFileSelection&) = delete;
  TBrontavelFileSelection& operator=(const TBrontavelFileSelection&) = delete;
  std::u16string ClassName() const override { return u"TBrontavelFileSelection"; }

  std::u16string IncludeFileMasks, ExcludeFileMasks, IncludeFolderMasks, ExcludeFolderMasks;
  bool MasksAreRegex = false;
  bool MasksPerFolder = false;
  uint8_t OptionA = kOptionCompleteListings;
  uint8_t OptionB = 0;
  int64_t ValueA = 0;
  int64_t ValueB = 0;
  std::vector<std::unique_ptr<TFSDrive>> Drives;  // sorted by CompareLogical of the name
  std::unique_ptr<TFSNetwork> Network;
  // Lists of paths that the next run marks before it lists the drives.
  std::unique_ptr<TBrontavelImportFileList> ImportFileList;
  std::unique_ptr<TtdReadWriteSync> Lock;
  bool UseDriveLocks = false;
  bool UseDriveLocksInCopies = false;
  std::u16string ConvertFormatsName, ArchiveFormatsName, DataFormatsName, HideFormatsName;
  std::unique_ptr<TConfigConvertFormats> ConvertFormats;
  std::unique_ptr<TConfigArchiveFormats> ArchiveFormats;
  // Shared with the threads' compiled masks, which point into its formats.
  std::shared_ptr<TConfigDataFormats> DataFormats;
  std::unique_ptr<TConfigHideFormats> HideFormats;
  TFSDateFilter DateFilter = dfNone;
  TDateTime DateFrom = 0;
  TDateTime DateTo = 0;
  // The earliest date a relative date filter passes (the caller computes it).
  TDateTime DateThreshold = 0;
  bool IncludeBinaryFiles = true;
  bool ReuseScan = false;
  bool Scanned = false;
  bool IncludeFileItems = false;
  bool IncludeFolderItems = false;
  bool FileNameItems = false;
  // The tree carries the results of the previous run.
  bool CarriesResults = false;

  // Before a folder is listed (its path without trailing "/"; set Skip to
  // leave it as it is), after a folder is counted, on an error while
  // refreshing a folder. They run on the refreshing thread under the drive's
  // lock.
  std::function<void(const std::u16string& Path, bool& Skip)> OnBeforeScan;
  std::function<void(bool FolderItem, bool FoldersCounted, int32_t IncludedFiles, int32_t TotalFiles,
                     int64_t IncludedBytes)>
      OnFolderCounted;
  std::function<void(const std::u16string& Path, const std::u16string& Message)> OnScanError;

  // --- What the trees read ---
  bool SelectionWideMasks() const { return !MasksPerFolder; }
  bool IncludeFiles() const { return IncludeFileItems; }
  bool IncludeFolders() const { return IncludeFolderItems; }
  bool KeepCompleteListings() const { return (OptionA & kOptionCompleteListings) != 0; }
  bool WatchForChanges() const { return KeepCompleteListings() && Lock != nullptr; }
  bool OnlyResults() const { return (OptionB & kOptionOnlyResults) != 0 && CarriesResults; }
  bool InvertDate() const { return (OptionB & kOptionInvertDate) != 0; }
  // Whether a file of this size and date passes the size and date filters.
  bool PassesSize(int64_t Size) const;
  bool PassesDate(TDateTime Date) const;
  bool IsHiddenFile(const std::u16string& FullPath, const std::u16string& Name);
  bool IsHiddenFolder(const std::u16string& FullPath, const std::u16string& Name);
  // IsHiddenFile of the entry Name of the folder FolderPath (with its
  // trailing separator), without making its full path where no mask reads it.
  bool IsHiddenFileIn(const std::u16string& FolderPath, const std::u16string& Name);
  // Lets go of the calling thread's mask caches (its hidden-entry masks go
  // back to the compiled masks kept for the next thread that asks the same).
  static void FreeThreadFileMasks();

  // --- Operations ---
  // Brings this selection to Source's state, keeping its own drive objects
  // for drives in both; the item flags stay.
  void AssignSelection(TBrontavelFileSelection& Source, TFSCopyType CopyMode);
  // Masks, configurations, marks and scan results back to the start.
  void Clear();
  void ResetConfigs();
  // The item flags for an action; true when one changed.
  bool AdaptToAction(const TBrontavelAction& Action);
  // False when the configuration equals the one held (only the name is
  // stored then).
  bool SetDataFormats(const std::u16string& Name, const TConfigDataFormats& Config);
  // The data format a file is read with, by the data configuration's masks.
  TDataFormatRecord GetDataFormat(const std::u16string& FullPath, const std::u16string& Name);
  // Whether the data format depends on the file's path and name (the data
  // configuration has masks); when not, GetDataFormat answers the default
  // for any path.
  bool DataFormatsUseMasks();
  // Whether a target file gets a byte-order mark.
  bool GetFormatFlag(const std::u16string& FullPath, bool OwnValue, bool HasBuffer);
  void ClearMasks();
  void SetMasks(const std::u16string& IncludeFiles, const std::u16string& ExcludeFiles,
                const std::u16string& IncludeFolders, const std::u16string& ExcludeFolders, bool Regex,
                bool NewMasksPerFolder, bool AlreadyLocked);
  void SetHideFormats(const std::u16string& Name, const TConfigHideFormats& Config);
  void SetHideFormats(const TConfigHideFormats& Config) { SetHideFormats(HideFormatsName, Config); }
  void ClearMarks(bool Marked, bool Unmarked, bool AlreadyLocked);
  void RecalculateIncluded(bool AlreadyLocked);
  void ResetScan();
  // Every listing is to be read again (the drives take their own locks);
  // unlike ResetScan, Scanned stays.
  void ReleaseScan();
  // Re-reads the drives of the provider; true when one was added or removed.
  bool RefreshDrives();
  int32_t GetDriveCount() const { return static_cast<int32_t>(Drives.size()); }
  TFSDrive* GetDrives(int32_t I) const { return Drives[I].get(); }
  // The node of a full path: a path beginning with "\\\\" goes to the
  // network node, one beginning with "/" to its drive
  // (the drive of the longest mount path); a bare mount path gives the drive
  // only with ReturnDrive. With UseWriteLock, missing drives and nodes are
  // created (the flags go to FindOrAddPath).
  TFSFolder* FindNode(const std::u16string& Path, bool ReturnDrive, bool ScanNew, bool UseWriteLock,
                      bool OnlyExisting, bool AllowFolder);

 private:
  TFSDrive* DriveNamed(const std::u16string& Name, int32_t& Index) const;
  TDataFormatMasks& ThreadDataFormatMasks();
  // The calling thread's compiled hide masks of this selection.
  THideMasks& ThreadHideMasks();
  // Change counters of the configurations, which the threads' caches check.
  uint64_t hide_stamp_ = 0;
  uint64_t data_stamp_ = 0;
};

}  // namespace vtq
