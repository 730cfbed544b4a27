#pragma once
// TBackupControl: before a run replaces a file that exists at a target path
// it keeps the old file as a backup, named and placed by the action's
// backup type, destination and location.
//
// A backup is made without removing the target: a second name of the file
// (a hard link) where the file system allows, else a copy with the file's
// bytes, time and mode; a target that is a symbolic link is backed up from
// the file it leads to. The backup is on disk before the call returns, so at
// every moment of a run the target holds its old or its new bytes and,
// whenever it holds the new ones, its backup holds the old. A backup that
// must replace an older one is made beside it and renamed over it.
//
// Backups inside archives are never written: MakeBackup answers 1 without a
// message, and the worker then leaves the target alone.
#include <cstdint>
#include <string>

#include "filesearch/engine/brontavel_targets.h"

namespace vtq {

// The folder the "history" backups go to, beside the target.
inline constexpr char16_t kBackupHistoryFolder[] = u"__history";

class TBackupControl : public TFileControl {
 public:
  TBackupControl(TBackupType BackupType, TBackupDest BackupDest, std::u16string BackupLocation,
                 TSearchRootHistory* SearchRootHistory, TNumberPlaceholderHistory* SpareNumberHistory,
                 TNumberPlaceholderHistory* NumberHistory, TBrontavelFileSelection* FileSelection);

  std::u16string BackupError;
  TBackupType BackupType;
  TBackupDest BackupDest;
  std::u16string BackupLocation;
  std::u16string SearchRoot;
  std::u16string BackupBase;  // with its trailing "/"
  std::u16string BackupArchive;
  bool MovedFolder = false;

  void SetSearchRoot(const std::u16string& Root);
  // The backup path for Target's current file (a trailing "/" when the
  // target is a folder). With SetRoot, SetSearchRoot of the target's folder
  // first.
  std::u16string MakeBackupName(TTargetControl& Target, bool SetRoot);
  // 1: no backup made (BackupError tells why; empty inside archives);
  // 2: the file was kept under the backup name, the target untouched;
  // 3: the target, a folder, was moved to the backup path.
  int MakeBackup(TTargetControl& Target);
  // 0 and 0 after a folder was moved.
  void GetFileInfo(TDateTime& Date, int64_t& Size) override;

 private:
  std::u16string BackupFileName(const std::u16string& Name) const;
  void PlaceByDestination(const TTargetControl& Target, std::u16string& SubPath);
};

}  // namespace vtq
