#pragma once
// Where the files a run writes go. TFileControl holds the file-name logic
// that targets, backups (brontavel_backup.h) and undo (brontavel_undo.h)
// share: a path cut into folder and name, folders made on demand, the
// read-only attribute, the number placeholder "%N%", and copying or moving a
// file into place. TTargetControl adds the target rules: one target per
// source file from the action's target type, destination and location, the
// run-wide histories that keep names consistent across threads, and the
// commit of a target's temporary stream.
//
// Every file is put in place through the platform's replace primitives
// (platform/files.h): a target holds its old bytes or its new ones at every
// moment, keeps its mode, owner and links, and a hard link kept elsewhere (a
// backup) keeps the old file.
//
// Paths are POSIX paths: Folder ends with "/". Paths are compared exactly
// (names differ by case here). Nothing of a run writes into archives: a
// target of the archive destinations is refused per file.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "filesearch/model/path_extracter.h"
#include "filesearch/model/vocabularies.h"
#include "platform/file_state.h"
#include "platform/files.h"

namespace vtq {

class TBrontavelFileSelection;
class TBrontavelTemp;
class TBrontavelTempFile;

// The number placeholder of target and backup paths (any case).
inline constexpr char16_t kNumberPlaceholder[] = u"%N%";

// The targets a run has produced; a second source mapping to one of them is
// refused.
class TTargetFileHistory {
 public:
  // Raises EBrontavelCoreException (bqeTargetDuplicate, the path) when the
  // path is there already.
  void Add(const std::u16string& Path);
  void Clear();

 private:
  std::mutex lock_;
  std::set<std::u16string> paths_;
};

// Two values per search root, computed once per run: the first thread to
// meet a root computes them while the others wait.
class TSearchRootHistory {
 public:
  using TValues = std::pair<std::u16string, std::u16string>;
  // The values stored for Root, or those Compute gives, stored for later
  // calls. The lock is held during Compute and released on every path (an
  // exception from Compute stores nothing).
  TValues LookupOrAdd(const std::u16string& Root, const std::function<TValues()>& Compute);
  void Clear();

 private:
  std::mutex lock_;
  std::vector<std::pair<std::u16string, TValues>> roots_;  // sorted by root
};

// The paths chosen for the number placeholder during a run.
class TNumberPlaceholderHistory {
 public:
  // Path with "%N%" replaced by the first number n from 1 whose path was
  // chosen earlier in this run or does not exist on disk (then remembered).
  std::u16string Resolve(const std::u16string& Path);
  void Clear();

 private:
  std::mutex lock_;
  std::set<std::u16string> chosen_;
};

// The position of the number placeholder in Text (any case), or npos.
size_t FindNumberPlaceholder(std::u16string_view Text);

// A valid target path here: "/" followed by components separated by "/",
// none empty, none "." or "..", none holding "\", "*", "?", '"', "<", ">",
// "|", CR, LF or NUL.
bool IsValidTargetPath(std::u16string_view Path);

class TFileControl {
 public:
  TFileControl(TSearchRootHistory* SearchRootHistory, TNumberPlaceholderHistory* SpareNumberHistory,
               TNumberPlaceholderHistory* NumberHistory, TBrontavelFileSelection* FileSelection);
  virtual ~TFileControl();
  TFileControl(const TFileControl&) = delete;
  TFileControl& operator=(const TFileControl&) = delete;

  std::function<void(int32_t Step)> OnProgress;
  std::u16string LastError;
  TSearchRootHistory* SearchRootHistory;
  TNumberPlaceholderHistory* SpareNumberHistory;
  TNumberPlaceholderHistory* NumberHistory;
  TBrontavelFileSelection* FileSelection;
  bool ReadOnly = false;
  std::u16string SourceFile;
  std::u16string Folder;  // with its trailing "/"
  std::u16string ArchivePath;
  std::u16string FileName;
  std::u16string FullPath;
  bool FolderReady = false;
  uint8_t ExistsState = 0;  // 0 unknown, 1 absent, 2 a file, 3 a folder
  std::u16string LastCreatedFolder;
  TPathExtracter PathExtracter;

  void SetFullPath(const std::u16string& Path);
  bool IsValidPath(std::u16string_view Path) const { return IsValidTargetPath(Path); }
  bool IsValidPathData(std::u16string_view Text) const { return IsValidTargetPath(Text); }
  bool ExistsInFolder(const std::u16string& Name) const;
  bool TargetExists();
  bool EnsureFolder();
  // ReadOnly := the file at FullPath has the read-only attribute; raises
  // EBrontavelCoreException (bqeReadOnlyAttr) when it has and the setting
  // OverwriteReadOnly is off.
  void CheckReadOnly();
  bool ClearReadOnly();
  void RestoreReadOnly();
  // Puts SourceFile at FullPath (moved or copied, what is there replaced,
  // the file's own mode and time kept). False with LastError.
  bool CopyOrMove(bool Move);
  // The last-write time (local) and size of the file at FullPath; 0 and 0
  // when there is none.
  virtual void GetFileInfo(TDateTime& Date, int64_t& Size);
  std::u16string ReplaceNumberInPath(const std::u16string& Path) const;
  std::u16string ReplaceNumberInName(const std::u16string& Name) const;
};

class TTargetControl : public TFileControl {
 public:
  TTargetControl(TTargetType TargetType, TTargetDest TargetDest, std::u16string TargetLocation,
                 TTargetFileHistory* TargetFileHistory, TSearchRootHistory* SearchRootHistory,
                 TNumberPlaceholderHistory* SpareNumberHistory, TNumberPlaceholderHistory* NumberHistory,
                 TBrontavelFileSelection* FileSelection, TBrontavelTemp* Temp);
  ~TTargetControl() override;

  TTargetType TargetType;
  TTargetDest TargetDest;
  std::u16string TargetLocation;
  std::u16string SearchRoot;
  std::u16string TargetBase;  // with its trailing "/"
  std::u16string TargetArchive;
  std::shared_ptr<TBrontavelTempFile> TempStream1, TempStream2;
  std::u16string TargetDisplayName;
  TTargetFileHistory* TargetFileHistory;
  TBrontavelTemp* Temp;  // not owned

  void SetSearchRoot(const std::u16string& Root);
  // The target of Source, registered in TargetFileHistory. Raises
  // EBrontavelCoreException: bqeInvalidTargetPlaceholders for a placeholder
  // path that is no valid absolute path, bqeTargetDuplicate, bqeReadOnlyAttr,
  // and bqeTargetFail for the archive destinations (nothing is written there).
  std::u16string MakeTargetName(const std::u16string& Source);
  void SetPaths(const std::u16string& Source, const std::u16string& Target);
  using TStreamPair = std::pair<std::shared_ptr<TBrontavelTempFile>, std::shared_ptr<TBrontavelTempFile>>;
  // One or two streams for writing the target; they spill into the target's
  // own folder, so the commit renames within it.
  TStreamPair CreateTempStreams(bool Two, bool Assign);
  TStreamPair CreatePreviewStreams(bool Two, const std::u16string& DisplayName);
  void SetStreams(const TStreamPair& Pair);
  void FreeStreams();
  // Puts stream 1 or 2 at FullPath for good and, with a Date above 0, gives
  // the file that date. False with LastError. Frees both streams.
  bool Commit(int32_t StreamIndex, TDateTime Date);
};

}  // namespace vtq
