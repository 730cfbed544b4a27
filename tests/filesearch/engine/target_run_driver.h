#pragma once
// Writes targets the way a worker of a run does: the target's name, its
// backup (made before the target is touched), the new bytes through a
// temporary stream, the commit, and the facts the undo record needs.
#include <string>
#include <vector>

#include "filesearch/engine/brontavel_backup.h"
#include "filesearch/engine/brontavel_temp_storage.h"
#include "filesearch/engine/brontavel_undo.h"
#include "platform/utf.h"

namespace vtq::testing_support {

struct TDriverFile {
  std::string Path;
  std::string NewBytes;
};

// Replaces each file with its new bytes, keeping a backup of BackupType in
// the file's folder (none for TBackupType::None). Answers false at the first
// failure.
inline bool ReplaceFilesLikeAWorker(TUndoAction& Undo, TBrontavelTemp& Temp, const std::vector<TDriverFile>& Files,
                                    TBackupType BackupType) {
  TTargetFileHistory history;
  TSearchRootHistory roots;
  TNumberPlaceholderHistory numbers;
  TTargetControl target(TTargetType::Same, TTargetDest::SingleFolder, u"", &history, &roots, nullptr, &numbers,
                        nullptr, &Temp);
  TBackupControl backup(BackupType, TBackupDest::SameFolder, u"", &roots, nullptr, &numbers, nullptr);
  for (const TDriverFile& f : Files) {
    const std::u16string path = Utf8ToUtf16(f.Path);
    target.SetSearchRoot(path.substr(0, path.rfind(u'/')));
    target.MakeTargetName(path);
    TDateTime oldDate = 0, newDate = 0;
    int64_t oldSize = 0, newSize = 0;
    target.GetFileInfo(oldDate, oldSize);
    std::u16string backupName;
    bool backedUp = false;
    if (BackupType != TBackupType::None && target.TargetExists()) {
      backupName = backup.MakeBackupName(target, true);
      if (backup.MakeBackup(target) == 1) return false;
      backedUp = true;
    }
    auto streams = target.CreateTempStreams(false, true);
    streams.first->WriteBuffer(f.NewBytes.data(), static_cast<int64_t>(f.NewBytes.size()));
    if (!target.Commit(1, 0)) return false;
    target.GetFileInfo(newDate, newSize);
    Undo.AddFile(u"", target.FullPath, backupName, newDate, oldDate, newSize, oldSize, backedUp, true);
  }
  return true;
}

}  // namespace vtq::testing_support
