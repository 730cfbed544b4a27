/*
 * Works out where the old copy of a target goes and puts it there. SetSearchRoot turns the
 * location into a base folder or an archive path, MakeBackupName combines that with the target
 * into Folder, FileName and FullPath, and MakeBackup then acts on those fields. They are shared
 * state, so the name must be made for a target before its backup is. Placement comes before
 * naming, because the numbered schemes look for a name that is still free in the chosen folder.
 */
#include "filesearch/engine/brontavel_backup.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "filesearch/engine/brontavel_file_messages.h"
#include "platform/file_replace.h"
#include "platform/files.h"
#include "platform/folder_listing.h"
#include "platform/format.h"
#include "platform/utf.h"

namespace vtq {

namespace {

std::u16string WithTrailingSlash(std::u16string Path) {
  if (Path.empty() || Path.back() != u'/') Path += u'/';
  return Path;
}

// The folder part of a path, with its trailing "/" (empty for a bare name).
std::u16string FolderPartOf(const std::u16string& Path) {
  const size_t slash = Path.rfind(u'/');
  return slash == std::u16string::npos ? std::u16string() : Path.substr(0, slash + 1);
}

std::u16string NamePartOf(const std::u16string& Path) {
  const size_t slash = Path.rfind(u'/');
  return slash == std::u16string::npos ? Path : Path.substr(slash + 1);
}

std::u16string Number(int64_t N) { return Utf8ToUtf16(std::to_string(N)); }

// The number of a history backup's name ("a.txt.~7~" after Name): -1 when
// what stands between ".~" and "~" is no decimal number.
int64_t HistoryNumber(const std::u16string& Entry, const std::u16string& Name) {
  // The 4 stands for ".~", at least one digit and "~": for "a.txt" the shortest entry has 9
  // characters, such as "a.txt.~7~", and the digits are what remains after taking off the name and
  // 3 marks.
  if (Entry.size() < Name.size() + 4 || Entry.compare(0, Name.size(), Name) != 0) return -1;
  if (Entry.compare(Name.size(), 2, u".~") != 0 || Entry.back() != u'~') return -1;
  const std::u16string digits = Entry.substr(Name.size() + 2, Entry.size() - Name.size() - 3);
  // Twelve digits at most keep n far from overflowing int64_t; a longer number counts as no
  // history backup.
  if (digits.empty() || digits.size() > 12) return -1;
  int64_t n = 0;
  for (char16_t c : digits) {
    if (c < u'0' || c > u'9') return -1;
    n = n * 10 + (c - u'0');
  }
  return n;
}

}  // namespace

TBackupControl::TBackupControl(TBackupType BackupType, TBackupDest BackupDest, std::u16string BackupLocation,
                               TSearchRootHistory* SearchRootHistory, TNumberPlaceholderHistory* SpareNumberHistory,
                               TNumberPlaceholderHistory* NumberHistory, TBrontavelFileSelection* FileSelection)
    : TFileControl(SearchRootHistory, SpareNumberHistory, NumberHistory, FileSelection),
      BackupType(BackupType),
      BackupDest(BackupDest),
      BackupLocation(std::move(BackupLocation)) {}

// Placeholders are filled in from the root path here, not from each file's path.
// PlaceByDestination reads BackupBase or BackupArchive for the folder, tree and archive
// destinations, so for those this must run first; SameFolder and Subfolder need neither.
void TBackupControl::SetSearchRoot(const std::u16string& Root) {
  SearchRoot = Root;
  PathExtracter.SetPath(Root);
  switch (BackupDest) {
    case TBackupDest::SingleFolder:
    case TBackupDest::FolderTree:
      BackupBase = WithTrailingSlash(PathExtracter.ReplacePlaceholders(BackupLocation, true, true));
      break;
    case TBackupDest::Archive:
      BackupArchive = PathExtracter.ReplacePlaceholders(BackupLocation, true, true);
      break;
    case TBackupDest::NumberedArchive: {
      BackupBase.clear();
      BackupArchive.clear();
      auto compute = [&]() -> TSearchRootHistory::TValues {
        const std::u16string archive = PathExtracter.ReplacePlaceholders(BackupLocation, true, true);
        // A temporary target control, given the archive path as its location, picks the numbered
        // archive. With a SearchRootHistory the result is looked up by root, so that backups of
        // one root can share an archive.
        TTargetControl numbering(TTargetType::Same, TTargetDest::NumberedArchive, archive, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr);
        numbering.SetSearchRoot(Root);
        return {std::u16string(), numbering.TargetArchive};
      };
      const TSearchRootHistory::TValues values =
          SearchRootHistory ? SearchRootHistory->LookupOrAdd(Root, compute) : compute();
      BackupBase = values.first;
      BackupArchive = values.second;
      break;
    }
    case TBackupDest::SameFolder:
    case TBackupDest::Subfolder:
      break;
  }
}

std::u16string TBackupControl::BackupFileName(const std::u16string& Name) const {
  switch (BackupType) {
    case TBackupType::SingleBak:
      return Name + u".bak";
    case TBackupType::SingleTilde: {
      const size_t dot = Name.rfind(u'.');
      // "a.txt" becomes "a.~txt"; a name without a dot, or with one only at its end, has no
      // extension to mark and gets ".~" appended, so "README" becomes "README.~".
      if (dot == std::u16string::npos || dot + 1 == Name.size()) return Name + u".~";
      return Name.substr(0, dot + 1) + u"~" + Name.substr(dot + 1);
    }
    case TBackupType::MultiBak:
      for (int64_t n = 1;; ++n) {
        // The first candidate carries no number: "a.txt.bak", then "a.txt.bak2", "a.txt.bak3" and
        // so on until one does not exist.
        const std::u16string candidate = Name + u".bak" + (n == 1 ? std::u16string() : Number(n));
        if (!ExistsInFolder(candidate)) return candidate;
      }
    case TBackupType::MultiName:
      for (int64_t n = 1;; ++n) {
        const std::u16string candidate = Format(msg::kBackupNumberedName, {static_cast<long long>(n)}) + Name;
        if (!ExistsInFolder(candidate)) return candidate;
      }
    case TBackupType::None:
    case TBackupType::Same:
    case TBackupType::Placeholders:
    case TBackupType::History:
      break;
  }
  return Name;
}

void TBackupControl::PlaceByDestination(const TTargetControl& Target, std::u16string& SubPath) {
  SubPath.clear();
  // Only SameFolder sets this to true again, since there the backup goes into the target's own
  // folder; the other destinations may name a folder that has yet to be made.
  FolderReady = false;
  switch (BackupDest) {
    case TBackupDest::SameFolder:
      Folder = Target.Folder;
      ArchivePath = Target.ArchivePath;
      SubPath = FolderPartOf(Target.FileName);
      FolderReady = true;
      break;
    case TBackupDest::Subfolder: {
      std::u16string sub = BackupLocation;
      for (char16_t& c : sub)
        if (c == u'\\') c = u'/';
      // The location is appended to a folder that already ends in "/", so a leading slash is
      // dropped: "\old" becomes "old/", and a target in "/src/" is backed up to "/src/old/".
      if (!sub.empty() && sub.front() == u'/') sub.erase(0, 1);
      sub = WithTrailingSlash(sub);
      if (!Target.ArchivePath.empty()) {
        ArchivePath = Target.ArchivePath;
        SubPath = FolderPartOf(Target.FileName) + sub;
        Folder.clear();
      } else {
        ArchivePath.clear();
        Folder = Target.Folder + sub;
      }
      break;
    }
    case TBackupDest::SingleFolder:
      Folder = BackupBase;
      ArchivePath.clear();
      break;
    case TBackupDest::FolderTree: {
      // The tree below this root is repeated under BackupBase: with root "/src/", base "/bak/" and
      // a target in "/src/a/b/", the backup goes to "/bak/a/b/". A path outside the root yields an
      // empty remainder, which puts the backup directly into the base.
      const std::u16string root =
          Target.TargetType != TTargetType::Same ? WithTrailingSlash(Target.TargetLocation) : WithTrailingSlash(SearchRoot);
      auto below = [&](const std::u16string& Path) {
        return Path.rfind(root, 0) == 0 ? Path.substr(root.size()) : std::u16string();
      };
      if (!Target.ArchivePath.empty()) {
        ArchivePath = BackupBase + below(Target.ArchivePath);
        Folder.clear();
        SubPath = FolderPartOf(Target.FileName);
      } else {
        Folder = BackupBase + below(Target.Folder);
        ArchivePath.clear();
      }
      break;
    }
    case TBackupDest::Archive:
    case TBackupDest::NumberedArchive:
      Folder.clear();
      ArchivePath = BackupArchive;
      SubPath = FolderPartOf(Target.FileName);
      break;
  }
}

std::u16string TBackupControl::MakeBackupName(TTargetControl& Target, bool SetRoot) {
  if (SetRoot) {
    const std::u16string root = !Target.ArchivePath.empty() ? FolderPartOf(Target.ArchivePath) : Target.Folder;
    SetSearchRoot(root);
  }
  // Called for its effect on Target.ExistsState, which the return statement reads to tell a folder
  // (3) from a file.
  Target.TargetExists();
  if (BackupType == TBackupType::Placeholders) {
    PathExtracter.SetPath(Target.FullPath);
    SetFullPath(PathExtracter.ReplacePlaceholders(BackupLocation, true, true));
    if (ArchivePath.empty()) {
      // Number placeholders are resolved only outside archives, and FullPath has to be put
      // together again afterwards because both of its parts may have changed.
      if (NumberHistory) Folder = NumberHistory->Resolve(Folder);
      FileName = ReplaceNumberInName(FileName);
      FullPath = Folder + FileName;
    }
    FolderReady = false;
  } else if (BackupType == TBackupType::History) {
    if (Target.ArchivePath.empty()) {
      Folder = Target.Folder + kBackupHistoryFolder + u"/";
      FileName = Target.FileName;
      ArchivePath.clear();
      std::vector<TFolderEntry> entries;
      // Starting at 0 outweighs the -1 of unrelated entries, so the first backup, or one whose
      // folder cannot be listed, gets number 1. With 3 and 7 present the next is 8: gaps are not
      // filled, and the highest number is the latest backup.
      int64_t highest = 0;
      if (ListFolder(Folder, entries))
        for (const TFolderEntry& e : entries) highest = std::max(highest, HistoryNumber(e.Name, FileName));
      FileName += u".~" + Number(highest + 1) + u"~";
      FullPath = Folder + FileName;
      FolderReady = false;
    }
  } else {
    std::u16string subPath;
    PlaceByDestination(Target, subPath);
    // Only the last part of the name goes through the naming scheme; the folder part kept in
    // subPath is put back in front, so an entry inside an archive stays in its inner folder.
    FileName = subPath + BackupFileName(NamePartOf(Target.FileName));
    FullPath = Folder + FileName;
  }
  // The path has just changed, so an existence state found for an earlier one must not carry over.
  ExistsState = 0;
  return Target.ExistsState == 3 ? WithTrailingSlash(FullPath) : FullPath;
}

int TBackupControl::MakeBackup(TTargetControl& Target) {
  BackupError.clear();
  // TargetExists has to run before ExistsState is read, an order that && guarantees.
  MovedFolder = Target.TargetExists() && Target.ExistsState == 3;
  // Leaving before EnsureFolder means that no folder is created for a backup that will not be
  // made.
  if (!Target.ArchivePath.empty() || !ArchivePath.empty()) return 1;
  if (!EnsureFolder()) {
    BackupError = Format(msg::kCannotCreateBackupFolder, {Folder});
    return 1;
  }
  if (MovedFolder) {
    if (!MoveFolderTo(Target.FullPath, FullPath)) {
      BackupError = Format(msg::kCannotCreateBackupFolder, {FullPath});
      return 1;
    }
    return 3;
  }
  // A backup named as the target itself would keep nothing.
  if (ResolveFileLinks(FullPath) == ResolveFileLinks(Target.FullPath) || !KeepFileAs(Target.FullPath, FullPath)) {
    BackupError = Format(msg::kCannotMoveTargetToBackup, {FullPath}) + u"\r\n" + msg::kTargetMayBeInUse;
    return 1;
  }
  return 2;
}

void TBackupControl::GetFileInfo(TDateTime& Date, int64_t& Size) {
  if (MovedFolder) {
    Date = 0;
    Size = 0;
    return;
  }
  TFileControl::GetFileInfo(Date, Size);
}

}  // namespace vtq
