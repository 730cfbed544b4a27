#include "filesearch/model/file_selection.h"

#include <atomic>
#include <ctime>
#include <mutex>
#include <utility>
#include <vector>

#include "filesearch/model/brontavel_action.h"
#include "filesearch/model/file_search_prefs.h"
#include "filesearch/model/import_file_list.h"
#include "filesearch/model/messages.h"
#include "platform/date_time.h"
#include "platform/drives.h"
#include "text/logical_compare.h"

namespace vtq {

namespace {

TDateTime TodayAt(int Hour, int Minute, int Second) {
  const time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  TDateTime date = 0;
  TryEncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, Hour, Minute, Second, 0, date);
  return date;
}

// What hidden-entry masks are compiled from.
struct THideMaskSource {
  bool HideHidden = false;
  bool RegexMasks = false;
  std::u16string FileMasks, FolderMasks;
  explicit THideMaskSource(const TConfigHideFormats& Config)
      : HideHidden(Config.HideHidden), RegexMasks(Config.RegexMasks), FileMasks(Config.FileMasks),
        FolderMasks(Config.FolderMasks) {}
  bool operator==(const THideMaskSource&) const = default;
};

// Compiled hidden-entry masks that no thread uses now, by what they were
// compiled from. Every run lists its drives on threads of its own, and
// compiling the default masks costs as much as listing some hundreds of
// files; a thread takes the masks (a match keeps state: one thread at a time)
// and gives them back when it ends or asks other masks. A few are kept.
class THideMaskPool {
 public:
  std::unique_ptr<THideMasks> Take(const THideMaskSource& Source) {
    std::lock_guard<std::mutex> g(lock_);
    for (size_t i = kept_.size(); i-- > 0;)
      if (kept_[i].first == Source) {
        std::unique_ptr<THideMasks> masks = std::move(kept_[i].second);
        kept_.erase(kept_.begin() + std::ptrdiff_t(i));
        return masks;
      }
    return nullptr;
  }
  void Give(THideMaskSource Source, std::unique_ptr<THideMasks> Masks) {
    std::lock_guard<std::mutex> g(lock_);
    if (kept_.size() >= kKept) kept_.erase(kept_.begin());
    kept_.emplace_back(std::move(Source), std::move(Masks));
  }

 private:
  static constexpr size_t kKept = 8;
  std::mutex lock_;
  std::vector<std::pair<THideMaskSource, std::unique_ptr<THideMasks>>> kept_;
};

THideMaskPool& HideMaskPool() {
  // Never destroyed: threads give their masks back as they end, the main
  // thread's after the statics are gone.
  static THideMaskPool* pool = new THideMaskPool;
  return *pool;
}

// The hidden-entry masks of one thread, taken anew when the thread asks
// another selection or a changed configuration.
struct THideMaskCache {
  const TBrontavelFileSelection* Selection = nullptr;
  uint64_t Stamp = 0;
  std::unique_ptr<THideMaskSource> Source;
  std::unique_ptr<THideMasks> Masks;
  THideMaskCache() = default;
  THideMaskCache(const THideMaskCache&) = delete;
  THideMaskCache& operator=(const THideMaskCache&) = delete;
  ~THideMaskCache() { Release(); }
  // The masks go back to the pool; the cache is empty.
  void Release() {
    if (Masks && Source) HideMaskPool().Give(std::move(*Source), std::move(Masks));
    Masks.reset();
    Source.reset();
    Selection = nullptr;
    Stamp = 0;
  }
};
thread_local THideMaskCache t_hide_masks;

struct TDataMaskCache {
  const TBrontavelFileSelection* Selection = nullptr;
  uint64_t Stamp = 0;
  // The masks are bound to the configuration's formats: it goes after them.
  std::shared_ptr<TConfigDataFormats> Config;
  std::unique_ptr<TDataFormatMasks> Masks;

  void Reset() {
    Masks.reset();
    Config.reset();
    Selection = nullptr;
    Stamp = 0;
  }
};
thread_local TDataMaskCache t_data_masks;

uint64_t NextHideStamp() {
  static std::atomic<uint64_t> counter{0};
  return ++counter;
}

}  // namespace

TBrontavelFileSelection::TBrontavelFileSelection(bool WithLock) {
  if (WithLock) {
    Lock = std::make_unique<TtdReadWriteSync>();
    UseDriveLocks = true;
  }
  DateFrom = TodayAt(0, 0, 0);
  DateTo = DateFrom;
  UseDriveLocksInCopies = UseDriveLocks;
  Network = std::make_unique<TFSNetwork>(this);
  ImportFileList = std::make_unique<TBrontavelImportFileList>();
  ResetConfigs();
  RefreshDrives();
}

TBrontavelFileSelection::TBrontavelFileSelection(TBrontavelFileSelection& Source, TFSCopyType CopyMode, bool Force,
                                                 bool WithLock) {
  if (WithLock) {
    Lock = std::make_unique<TtdReadWriteSync>();
    UseDriveLocks = Source.UseDriveLocksInCopies;
  }
  Network = std::make_unique<TFSNetwork>(this);
  if (Source.Lock) Source.Lock->StartRead();
  IncludeFileMasks = Source.IncludeFileMasks;
  ExcludeFileMasks = Source.ExcludeFileMasks;
  IncludeFolderMasks = Source.IncludeFolderMasks;
  ExcludeFolderMasks = Source.ExcludeFolderMasks;
  MasksAreRegex = Source.MasksAreRegex;
  MasksPerFolder = Source.MasksPerFolder;
  OptionB = Source.OptionB;
  DateFilter = Source.DateFilter;
  OptionA = Source.OptionA;
  DateFrom = Source.DateFrom;
  DateTo = Source.DateTo;
  DateThreshold = Source.DateThreshold;
  ValueA = Source.ValueA;
  ValueB = Source.ValueB;
  ConvertFormatsName = Source.ConvertFormatsName;
  ConvertFormats = TConfigConvertFormats::Clone(*Source.ConvertFormats);
  ArchiveFormatsName = Source.ArchiveFormatsName;
  ArchiveFormats = TConfigArchiveFormats::Clone(*Source.ArchiveFormats);
  DataFormatsName = Source.DataFormatsName;
  DataFormats = std::shared_ptr<TConfigDataFormats>(TConfigDataFormats::Clone(*Source.DataFormats));
  data_stamp_ = NextHideStamp();
  HideFormatsName = Source.HideFormatsName;
  HideFormats = TConfigHideFormats::Clone(*Source.HideFormats);
  hide_stamp_ = NextHideStamp();
  ImportFileList = std::make_unique<TBrontavelImportFileList>(*Source.ImportFileList);
  IncludeBinaryFiles = Source.IncludeBinaryFiles;
  ReuseScan = Source.ReuseScan;
  Scanned = Source.Scanned && (CopyMode == fctAll || CopyMode == fctMoveResults || CopyMode == fctResults);
  IncludeFileItems = Source.IncludeFileItems;
  IncludeFolderItems = Source.IncludeFolderItems;
  FileNameItems = Source.FileNameItems;
  CarriesResults = Source.CarriesResults;
  for (auto& d : Source.Drives)
    if (auto copy = d->CopyDrive(this, CopyMode, Force)) Drives.push_back(std::move(copy));
  Source.Network->CopyChildren(*Network, CopyMode, Force);
  Network->CopyState(*Source.Network, CopyMode);
  UseDriveLocksInCopies = Source.UseDriveLocksInCopies;
  if (Source.Lock) Source.Lock->EndRead();
}

TBrontavelFileSelection::~TBrontavelFileSelection() {
  UseDriveLocks = false;
  Network.reset();
  Drives.clear();
  if (t_hide_masks.Selection == this) t_hide_masks.Release();
  if (t_data_masks.Selection == this) t_data_masks.Reset();
}

void TBrontavelFileSelection::ResetConfigs() {
  ConvertFormatsName = msg::kConfigUnused;
  ConvertFormats = std::make_unique<TConfigConvertFormats>();
  ArchiveFormatsName = msg::kConfigUnused;
  ArchiveFormats = TConfigArchiveFormats::CreateDefault();
  SetDataFormats(msg::kDataFormatsDefaultName, TConfigDataFormats());
  if (!DataFormats) DataFormats = std::make_shared<TConfigDataFormats>();
  SetHideFormats(u"", *TConfigHideFormats::CreateDefault());
}

bool TBrontavelFileSelection::SetDataFormats(const std::u16string& Name, const TConfigDataFormats& Config) {
  DataFormatsName = Name;
  if (DataFormats && DataFormats->Equals(Config)) return false;
  DataFormats = std::shared_ptr<TConfigDataFormats>(TConfigDataFormats::Clone(Config));
  DataFormats->BuiltIn = Config.BuiltIn;
  data_stamp_ = NextHideStamp();
  return true;
}

TDataFormatMasks& TBrontavelFileSelection::ThreadDataFormatMasks() {
  TDataMaskCache& cache = t_data_masks;
  if (cache.Selection != this || cache.Stamp != data_stamp_ || !cache.Masks) {
    cache.Masks.reset();
    cache.Config = DataFormats;
    cache.Masks = std::make_unique<TDataFormatMasks>(*DataFormats);
    cache.Selection = this;
    cache.Stamp = data_stamp_;
  }
  return *cache.Masks;
}

TDataFormatRecord TBrontavelFileSelection::GetDataFormat(const std::u16string& FullPath, const std::u16string& Name) {
  return ThreadDataFormatMasks().FormatOf(FullPath, Name);
}

bool TBrontavelFileSelection::DataFormatsUseMasks() { return ThreadDataFormatMasks().HasMasks(); }

bool TBrontavelFileSelection::GetFormatFlag(const std::u16string& FullPath, bool OwnValue, bool HasBuffer) {
  return ThreadDataFormatMasks().FormatFlag(FullPath, OwnValue, HasBuffer);
}

bool TBrontavelFileSelection::AdaptToAction(const TBrontavelAction& Action) {
  bool files = true, folders = false, names = false;
  if (Action.IsFileNameAction()) {
    switch (Action.PathPart) {
      case TPathPart::Name:
      case TPathPart::Relative:
      case TPathPart::Full:
        files = true, folders = false, names = true;
        break;
      case TPathPart::Foldername:
      case TPathPart::Folderrelative:
      case TPathPart::Folderfull:
        files = false, folders = true, names = false;
        break;
      case TPathPart::Anyname:
      case TPathPart::Anyrelative:
      case TPathPart::Anyfull:
        files = true, folders = true, names = true;
        break;
    }
  }
  const bool changed = files != IncludeFileItems || folders != IncludeFolderItems || names != FileNameItems;
  IncludeFileItems = files;
  IncludeFolderItems = folders;
  FileNameItems = names;
  return changed;
}

void TBrontavelFileSelection::Clear() {
  if (Lock) Lock->StartWrite();
  // Drives take their own locks; the selection's is held.
  ImportFileList->Files.clear();
  ClearMasks();
  ResetConfigs();
  for (auto& d : Drives) d->ResetAll();
  Network->ResetAll();
  ReuseScan = false;
  Scanned = false;
  if (Lock) Lock->EndWrite();
}

void TBrontavelFileSelection::AssignSelection(TBrontavelFileSelection& Source, TFSCopyType CopyMode) {
  if (&Source == this) return;
  if (Source.Lock) Source.Lock->StartRead();
  if (Lock) Lock->StartWrite();
  std::vector<std::unique_ptr<TFSDrive>> merged;
  size_t i = 0, j = 0;
  while (i < Drives.size() || j < Source.Drives.size()) {
    const int32_t c = i >= Drives.size()          ? 1
                      : j >= Source.Drives.size() ? -1
                                                  : CompareLogical(Drives[i]->Name, Source.Drives[j]->Name);
    if (c < 0) {
      Drives[i]->ResetAll();
      merged.push_back(std::move(Drives[i++]));
    } else if (c > 0) {
      if (auto copy = Source.Drives[j]->CopyDrive(this, CopyMode, true)) merged.push_back(std::move(copy));
      ++j;
    } else {
      Drives[i]->MergeFrom(*Source.Drives[j], CopyMode);
      Drives[i]->Label = Source.Drives[j]->Label;
      Drives[i]->Exists = Source.Drives[j]->Exists;
      merged.push_back(std::move(Drives[i++]));
      ++j;
    }
  }
  Drives = std::move(merged);
  Network->MergeFrom(*Source.Network, CopyMode);
  DateFilter = Source.DateFilter;
  DateFrom = Source.DateFrom;
  DateTo = Source.DateTo;
  DateThreshold = Source.DateThreshold;
  OptionB = Source.OptionB;
  OptionA = Source.OptionA;
  ValueA = Source.ValueA;
  ValueB = Source.ValueB;
  IncludeBinaryFiles = Source.IncludeBinaryFiles;
  ReuseScan = Source.ReuseScan;
  Scanned = Source.Scanned && (CopyMode == fctAll || CopyMode == fctMoveResults || CopyMode == fctResults);
  ImportFileList->Assign(*Source.ImportFileList);
  ConvertFormatsName = Source.ConvertFormatsName;
  ConvertFormats->Assign(*Source.ConvertFormats);
  ArchiveFormatsName = Source.ArchiveFormatsName;
  ArchiveFormats->Assign(*Source.ArchiveFormats);
  SetDataFormats(Source.DataFormatsName, *Source.DataFormats);
  SetHideFormats(Source.HideFormatsName, *Source.HideFormats);
  SetMasks(Source.IncludeFileMasks, Source.ExcludeFileMasks, Source.IncludeFolderMasks, Source.ExcludeFolderMasks,
           Source.MasksAreRegex, Source.MasksPerFolder, true);
  if (Lock) Lock->EndWrite();
  if (Source.Lock) Source.Lock->EndRead();
}

bool TBrontavelFileSelection::PassesSize(int64_t Size) const {
  if (Size < ValueA) return false;
  return ValueB < 1 || Size <= ValueB;
}

bool TBrontavelFileSelection::PassesDate(TDateTime Date) const {
  bool pass = true;
  switch (DateFilter) {
    case dfNone:
      return true;
    case dfSince:
      pass = Date >= DateFrom;
      break;
    case dfBetween:
      pass = Date >= DateFrom && Date <= DateTo;
      break;
    case dfHours:
    case dfDays:
    case dfWeeks:
    case dfMonths:
    case dfYears:
      pass = Date >= DateThreshold;
      break;
  }
  return InvertDate() ? !pass : pass;
}

THideMasks& TBrontavelFileSelection::ThreadHideMasks() {
  THideMaskCache& cache = t_hide_masks;
  if (cache.Selection != this || cache.Stamp != hide_stamp_ || !cache.Masks) {
    cache.Release();
    auto source = std::make_unique<THideMaskSource>(*HideFormats);
    cache.Masks = HideMaskPool().Take(*source);
    if (!cache.Masks) cache.Masks = std::make_unique<THideMasks>(*HideFormats);
    cache.Source = std::move(source);
    cache.Selection = this;
    cache.Stamp = hide_stamp_;
  }
  return *cache.Masks;
}

bool TBrontavelFileSelection::IsHiddenFile(const std::u16string& FullPath, const std::u16string& Name) {
  return ThreadHideMasks().HidesFile(FullPath, Name);
}

bool TBrontavelFileSelection::IsHiddenFileIn(const std::u16string& FolderPath, const std::u16string& Name) {
  return ThreadHideMasks().HidesFileIn(FolderPath, Name);
}

bool TBrontavelFileSelection::IsHiddenFolder(const std::u16string& FullPath, const std::u16string& Name) {
  return ThreadHideMasks().HidesFolder(FullPath, Name);
}

void TBrontavelFileSelection::FreeThreadFileMasks() {
  t_hide_masks.Release();
  t_data_masks.Reset();
}

void TBrontavelFileSelection::SetHideFormats(const std::u16string& Name, const TConfigHideFormats& Config) {
  HideFormatsName = Name;
  HideFormats = TConfigHideFormats::Clone(Config);
  hide_stamp_ = NextHideStamp();
}

void TBrontavelFileSelection::ClearMasks() {
  IncludeFileMasks.clear();
  ExcludeFileMasks.clear();
  IncludeFolderMasks.clear();
  ExcludeFolderMasks.clear();
  MasksAreRegex = false;
  MasksPerFolder = true;
  OptionB = 0;
  DateFilter = dfNone;
  OptionA = kOptionCompleteListings;
  DateFrom = TodayAt(0, 0, 0);
  DateTo = TodayAt(23, 59, 59);
  ValueA = 0;
  ValueB = 0;
}

void TBrontavelFileSelection::SetMasks(const std::u16string& IncludeFiles, const std::u16string& ExcludeFiles,
                                       const std::u16string& IncludeFolders, const std::u16string& ExcludeFolders,
                                       bool Regex, bool NewMasksPerFolder, bool AlreadyLocked) {
  if (Lock && !AlreadyLocked) Lock->StartWrite();
  IncludeFileMasks = IncludeFiles;
  ExcludeFileMasks = ExcludeFiles;
  IncludeFolderMasks = IncludeFolders;
  ExcludeFolderMasks = ExcludeFolders;
  MasksAreRegex = Regex;
  if (NewMasksPerFolder)
    for (auto& d : Drives) d->ResetMasks(true, !MasksPerFolder);
  MasksPerFolder = NewMasksPerFolder;
  if (Lock && !AlreadyLocked) Lock->EndWrite();
}

void TBrontavelFileSelection::ClearMarks(bool Marked, bool Unmarked, bool AlreadyLocked) {
  if (Lock && !AlreadyLocked) Lock->StartWrite();
  for (auto it = Drives.rbegin(); it != Drives.rend(); ++it) (*it)->ClearMarks(Marked, Unmarked, true);
  Network->ClearMarks(Marked, Unmarked, true);
  if (Lock && !AlreadyLocked) Lock->EndWrite();
  if (!AlreadyLocked) RecalculateIncluded(false);
}

void TBrontavelFileSelection::RecalculateIncluded(bool AlreadyLocked) {
  if (Lock && !AlreadyLocked) Lock->StartWrite();
  for (auto it = Drives.rbegin(); it != Drives.rend(); ++it) {
    if (MasksPerFolder) (*it)->ResetMasks(true, false);
    (*it)->UpdateTotals(false, true, false);
  }
  // The network's lock is the selection's, which is held here.
  if (MasksPerFolder) Network->ResetMasks(true, true);
  Network->UpdateTotals(false, true, true);
  if (Lock && !AlreadyLocked) Lock->EndWrite();
}

void TBrontavelFileSelection::ResetScan() {
  if (Lock) Lock->StartWrite();
  // Listings are read again; the nodes keep their marks.
  for (auto& d : Drives) d->InvalidateListings(true);
  Network->InvalidateListings(true);
  Scanned = false;
  if (Lock) Lock->EndWrite();
}

void TBrontavelFileSelection::ReleaseScan() {
  for (auto& d : Drives) d->InvalidateListings(true);
  std::unique_ptr<TWriteSyncScope> write;
  if (Lock) write = std::make_unique<TWriteSyncScope>(*Lock);
  Network->InvalidateListings(true);
}

TFSDrive* TBrontavelFileSelection::DriveNamed(const std::u16string& Name, int32_t& Index) const {
  int32_t lo = 0, hi = static_cast<int32_t>(Drives.size()) - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const int32_t c = CompareLogical(Drives[mid]->Name, Name);
    if (c == 0) {
      Index = mid;
      return Drives[mid].get();
    }
    if (c < 0) lo = mid + 1;
    else hi = mid - 1;
  }
  Index = lo;
  return nullptr;
}

bool TBrontavelFileSelection::RefreshDrives() {
  if (Lock) Lock->StartWrite();
  IDriveProvider& provider = DriveProvider();
  std::vector<bool> present(Drives.size(), false);
  bool changed = false;
  for (const TDriveInfo& info : provider.Drives()) {
    int32_t index = 0;
    TFSDrive* drive = DriveNamed(info.Root, index);
    if (!drive) {
      auto d = TFSDrive::CreateRoot(this, info.Root);
      drive = d.get();
      Drives.insert(Drives.begin() + index, std::move(d));
      present.insert(present.begin() + index, false);
      changed = true;
    }
    present[index] = true;
    drive->Exists = true;
    drive->Label = info.Label;
    drive->Unwatchable = drive->Unwatchable || info.Remote;
  }
  for (size_t i = Drives.size(); i-- > 0;) {
    if (present[i]) continue;
    if (Drives[i]->MarksBelow) {
      Drives[i]->ResetAll();
      Drives[i]->Exists = false;
    } else {
      Drives.erase(Drives.begin() + i);
      changed = true;
    }
  }
  if (Lock) Lock->EndWrite();
  return changed;
}

TFSFolder* TBrontavelFileSelection::FindNode(const std::u16string& Path, bool ReturnDrive, bool ScanNew,
                                             bool UseWriteLock, bool OnlyExisting, bool AllowFolder) {
  if (Path.size() >= 2 && Path[0] == u'\\' && Path[1] == u'\\')
    return Network->FindOrAddPath(Path, AllowFolder, OnlyExisting, UseWriteLock, ScanNew, false, false);
  if (Path.empty() || Path[0] != u'/') return nullptr;
  if (Lock) {
    if (UseWriteLock) Lock->StartWrite();
    else Lock->StartRead();
  }
  auto unlock = [&] {
    if (!Lock) return;
    if (UseWriteLock) Lock->EndWrite();
    else Lock->EndRead();
  };
  // The drive of the longest mount path that holds the path by components.
  TFSDrive* drive = nullptr;
  for (auto& d : Drives) {
    const std::u16string& root = d->Name;
    const bool holds = root == u"/" || (Path.compare(0, root.size(), root) == 0 &&
                                        (Path.size() == root.size() || Path[root.size()] == u'/'));
    if (holds && (!drive || root.size() > drive->Name.size())) drive = d.get();
  }
  if (!drive) {
    unlock();
    return nullptr;
  }
  std::u16string_view rest = std::u16string_view(Path).substr(drive->Name == u"/" ? 1 : drive->Name.size());
  while (!rest.empty() && rest[0] == u'/') rest.remove_prefix(1);
  if (rest.empty()) {
    unlock();
    return ReturnDrive ? drive : nullptr;
  }
  unlock();
  return drive->FindOrAddPath(rest, AllowFolder, OnlyExisting, UseWriteLock, ScanNew, false, false);
}

}  // namespace vtq
