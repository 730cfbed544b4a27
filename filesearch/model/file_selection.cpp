#include "filesearch/model/file_selection.h"

#include <atomic>
#include <ctime>

#include "filesearch/model/file_search_prefs.h"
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

// The hidden-entry masks of one thread, rebuilt when the thread asks another
// selection or a changed configuration.
struct THideMaskCache {
  const TBrontavelFileSelection* Selection = nullptr;
  uint64_t Stamp = 0;
  std::unique_ptr<THideMasks> Masks;
};
thread_local THideMaskCache t_hide_masks;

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
  HideFormats = std::make_unique<TConfigHideFormats>();
  hide_stamp_ = NextHideStamp();
  RefreshDrives();
}

TBrontavelFileSelection::~TBrontavelFileSelection() {
  UseDriveLocks = false;
  Drives.clear();
  if (t_hide_masks.Selection == this) t_hide_masks = THideMaskCache();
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

bool TBrontavelFileSelection::IsHiddenFile(const std::u16string& FullPath, const std::u16string& Name) {
  THideMaskCache& cache = t_hide_masks;
  if (cache.Selection != this || cache.Stamp != hide_stamp_ || !cache.Masks) {
    cache.Masks = std::make_unique<THideMasks>(*HideFormats);
    cache.Selection = this;
    cache.Stamp = hide_stamp_;
  }
  return cache.Masks->HidesFile(FullPath, Name);
}

bool TBrontavelFileSelection::IsHiddenFolder(const std::u16string& FullPath, const std::u16string& Name) {
  THideMaskCache& cache = t_hide_masks;
  if (cache.Selection != this || cache.Stamp != hide_stamp_ || !cache.Masks) {
    cache.Masks = std::make_unique<THideMasks>(*HideFormats);
    cache.Selection = this;
    cache.Stamp = hide_stamp_;
  }
  return cache.Masks->HidesFolder(FullPath, Name);
}

void TBrontavelFileSelection::FreeThreadFileMasks() { t_hide_masks = THideMaskCache(); }

void TBrontavelFileSelection::SetHideFormats(const TConfigHideFormats& Config) {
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
  if (Lock && !AlreadyLocked) Lock->EndWrite();
  if (!AlreadyLocked) RecalculateIncluded(false);
}

void TBrontavelFileSelection::RecalculateIncluded(bool AlreadyLocked) {
  if (Lock && !AlreadyLocked) Lock->StartWrite();
  for (auto it = Drives.rbegin(); it != Drives.rend(); ++it) {
    if (MasksPerFolder) (*it)->ResetMasks(true, false);
    (*it)->UpdateTotals(false, true, false);
  }
  if (Lock && !AlreadyLocked) Lock->EndWrite();
}

void TBrontavelFileSelection::ResetScan() {
  if (Lock) Lock->StartWrite();
  for (auto& d : Drives) {
    TtdReadWriteSync* l = d->Lock.get();
    if (l) l->StartWrite();
    d->Folders.clear();
    d->Files.clear();
    d->ListingComplete = false;
    if (l) l->EndWrite();
  }
  Scanned = false;
  if (Lock) Lock->EndWrite();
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
