#pragma once
// TBrontavelResults: everything one file-search run produced: the searched
// files and the target files in arrival order with their sorted views, the
// run's totals and errors, the memory budget, and, when matches are grouped,
// the unique matches over all files (TResultsUniqueGlobalMatch).
//
// Locking: Lock guards everything but the hand-over queue (QueueLock) and the
// memory counter (MemoryLock). Workers hand files over with AddResultsFile,
// which never waits for Lock: when a reader or writer holds it the file waits
// in the queue and arrives, in arrival order, with the next successful
// hand-over or with Flush. QueueLock is taken only inside the write lock or
// with no results lock at all; MemoryLock alone.
//
// The unique lists over all files are found by hash while files arrive and
// sorted when built (BuildGlobalUnique, under the write lock); readers read
// them after a build, as they read the views after PrepareOrder.
//
// Totals that a large run can push past 2^31 are 64-bit.
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "filesearch/model/read_write_sync.h"
#include "filesearch/model/results_file.h"
#include "filesearch/model/results_file_list.h"
#include "filesearch/model/results_target.h"
#include "filesearch/model/vocabularies.h"

namespace vtq {

class TBrontavelAction;

class TResultsUniqueGlobalMatch : public TResultsUniqueMatch {
 public:
  std::u16string ClassName() const override { return u"TResultsUniqueGlobalMatch"; }
  int32_t FileCount = 0;
  bool FilesCreated = false;
  std::vector<TResultsUniqueFileMatch*> Files;  // arrival order; not owning

  void AddFile(TResultsUniqueFileMatch* Match);
  // Places the files added since the last update in the three views: a
  // newcomer goes before every equal file already placed.
  void UpdateFileViews();
  TResultsUniqueFileMatch* GetFiles(int32_t Index) const;
  TResultsUniqueFileMatch* GetFilesAlpha(int32_t Index) const;
  TResultsUniqueFileMatch* GetFilesCounted(int32_t Index) const;
  TResultsUniqueFileMatch* GetFilesDated(int32_t Index) const;
  // Appends the text (or the bytes, into a byte buffer) to Buffer and keeps
  // its place there, offset by BaseOffset.
  void WriteTo(std::u16string& Buffer, int32_t BaseOffset);
  void WriteTo(std::string& Buffer, int32_t BaseOffset);

 private:
  std::vector<TResultsUniqueFileMatch*> files_alpha_, files_counted_, files_dated_;
  size_t views_done_ = 0;
};

class TBrontavelResults {
 public:
  TBrontavelResults();
  ~TBrontavelResults();
  TBrontavelResults(const TBrontavelResults&) = delete;
  TBrontavelResults& operator=(const TBrontavelResults&) = delete;

  TtdReadWriteSync Lock;
  TResultsFileList<TResultsFileSource> Files{true};
  TResultsFileList<TResultsFileTarget> Targets{true};
  int32_t SkippedFileCount = 0;
  int32_t FileWithResultsCount = 0;
  int64_t TotalMatchCount = 0;
  int32_t UniqueCount = 0;
  int64_t DroppedMatchCount = 0;
  int32_t DroppedUniqueCount = 0;
  int64_t StoredMatchCount = 0;
  // Read by workers without the lock.
  std::atomic<bool> OverBudget{false};
  std::vector<TBrontavelErrorType> ErrorTypes;
  std::vector<std::u16string> ErrorDetails;
  bool GlobalStale = false;
  bool GlobalCountedStale = false;

  TActionType ActionType = TActionType::Simple;
  bool CaseSensitive = false;
  bool GroupMatches = false;
  bool GroupFiles = false;
  TResultsSortMatchesOption SortMatches = TResultsSortMatchesOption::None;
  int32_t CollectMinimum = 0;
  TTargetType TargetType = TTargetType::Same;
  bool HexSearch = false;
  bool LineNumbers = false;
  uint8_t RunMode = 0;  // 0 preview, 1 execute, 2 quick execute
  // Ten marked results objects (slots 1 to 10), which the results text shows
  // in the fountain colours; nothing fills them yet, so they stay empty.
  std::array<TObject*, 10> Fountains{};
  // The budget in half-megabyte units: the settings' ResultsMemoryUsage
  // when the results are made.
  int32_t ResultsMemoryUsage = 100;

  void Configure(const TBrontavelAction& Action);
  // A new source for a node (its full path, a folder's with a trailing
  // separator); the node points to it. Not yet added.
  std::unique_ptr<TResultsFileSource> CreateSourceFile(TFSFolder* Node);
  // The same with the node's full path made by the caller (a worker makes
  // each file's from its folder's).
  std::unique_ptr<TResultsFileSource> CreateSourceFile(TFSFolder* Node, std::u16string Path);
  // Hands over a finished source or target (ownership passes here).
  // Reported is what the worker already counted against the budget.
  void AddResultsFile(std::unique_ptr<TResultsFile> File, int64_t Reported);
  void Flush();
  void AddError(TBrontavelErrorType Type, std::u16string Detail, bool AlreadyLocked);
  int32_t GetErrorCount() const { return int32_t(ErrorTypes.size()); }
  TBrontavelErrorType GetErrorTypes(int32_t Index) const;
  const std::u16string& GetErrorDetails(int32_t Index) const;
  // Adds to the memory used; true (and OverBudget set) beyond the budget.
  bool AddMemory(int64_t Delta);
  int64_t MemoryUsed() const;
  // The bytes AddMemory can still add before the budget is over.
  int64_t MemoryLeft() const;
  int32_t GetMaxColumn(int32_t TabSize);
  void BuildGlobalUnique(bool CaseSensitive, bool UseReplacement);
  void PruneGlobalBelow(int32_t Minimum);
  void ClearGlobalUnique();
  // Valid after BuildGlobalUnique.
  TResultsUniqueGlobalMatch* GetUniqueMatchesAlpha(int32_t Index) const;
  TResultsUniqueGlobalMatch* GetUniqueMatchesCounted(int32_t Index) const;
  int32_t GetUniqueAlphaCount() const { return int32_t(UniqueAlpha.size()); }
  // Files waiting in the hand-over queue (tests).
  size_t PendingCount();

 private:
  std::vector<std::unique_ptr<TResultsUniqueGlobalMatch>> UniqueAlpha;
  std::vector<TResultsUniqueGlobalMatch*> UniqueCounted;
  std::deque<std::unique_ptr<TResultsFile>> PendingFiles;
  std::mutex QueueLock;
  mutable std::mutex MemoryLock;
  int64_t memory_used_ = 0;
  TUniqueKeyRule global_rule_;
  size_t global_sorted_ = 0;
  std::unordered_map<std::u16string, TResultsUniqueGlobalMatch*> global_by_text_;
  std::unordered_map<std::string, TResultsUniqueGlobalMatch*> global_by_bytes_;

  void AddOne(std::unique_ptr<TResultsFile> File);
  void AddSource(std::unique_ptr<TResultsFileSource> Source);
  void AddTarget(std::unique_ptr<TResultsFileTarget> Target);
  void MergeUnique(TResultsFileSource& Source);
  void SetGlobalRule(bool Bytes, bool CaseSensitive);
  // The global item of a file's unique match, made when absent.
  TResultsUniqueGlobalMatch* GlobalFor(const TResultsFileSource& File, const TResultsUniqueFileMatch& Item,
                                       bool& Added);
};

}  // namespace vtq
