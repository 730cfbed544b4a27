#pragma once
// TResultsFileTarget: what landed in one written file (a file replaced in
// place, a copy, a merge or a collection): the replacements written into it
// and the collected items, both ascending by (TargetStart, TargetEnd), and the
// source file or files that feed it. Matches belong to their sources and
// collected items to the unique lists that made them: a target frees neither.
//
// TDuplicateTextList and TDuplicateBytesList are the sets with which a worker
// recognises a text it has seen before ("delete duplicate"): hashed, so a
// million distinct values cost O(n).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "filesearch/model/results_file.h"
#include "filesearch/model/results_file_list.h"

namespace vtq {

class TResultsFileTarget : public TResultsFile {
 public:
  TResultsFileTarget() = default;
  ~TResultsFileTarget() override;
  std::u16string ClassName() const override { return u"TResultsFileTarget"; }

  // The single source that feeds the target; empty once several do.
  TResultsFileSource* Source = nullptr;
  std::u16string BackupName;
  // The sources when several feed the target; made on demand, not owning.
  std::unique_ptr<TResultsFileList<TResultsFileSource>> Sources;
  std::vector<TResultsMatch*> Replacements;      // not owning
  std::vector<TResultsUniqueMatch*> Collected;   // not owning
  // The outcome of converting the written text back into the file's format:
  // 0 ok, 1 some unadjusted, 2 all unadjusted, 3 failed, 4 forced.
  uint8_t ConvertStatus = 0;
  std::u16string ConvertMessage;

  // The target's node: points back here, and (unless it is its own source's
  // node) leaves the selection; its ancestors get ResultsBelow.
  void SetFile(TFSFolder* Node);
  void AddReplacement(TResultsMatch* Match);
  void AddCollected(TResultsUniqueMatch* Item);
  void RemoveReplacements(const std::vector<TResultsMatch*>& List);
  // Appends File to Sources; the first call makes the list with Source (when
  // set) and File (when it differs), and empties Source.
  void AddSourceFile(TResultsFileSource* File);
  // Moves Other's replacements (or, without any, its collected items) here,
  // shifted by Offset; with TakeSources Other's source joins the sources.
  // Both targets' Source become empty.
  void AppendFrom(TResultsFileTarget& Other, int32_t Offset, bool TakeSources);
  void ClearPositions();
  void ClearLists();
  // Maps the target ranges of the source's contexts of every (pass, section)
  // scope before the current one: passes 0 .. PassCount - 1 with sections
  // 0 .. SectionCount, then pass PassCount with sections 0 .. Section.
  void CorrectContexts(TOffsetCorrector& Corrector, int32_t Section, int32_t PassCount, int32_t SectionCount);
  // Maps the target ranges of the replacements of earlier passes or sections.
  void CorrectReplacements(TOffsetCorrector& Corrector, int32_t Pass, int32_t Section);

  TResultsMatch* GetReplacements(int32_t Index) const;
  TResultsUniqueMatch* GetCollected(int32_t Index) const;
  int32_t GetReplacementsCount() const { return int32_t(Replacements.size()); }
  int32_t GetCollectedCount() const { return int32_t(Collected.size()); }

  void CorrectOffsets(TOffsetCorrector& Corrector) override;
  bool HasResults() const override { return !Replacements.empty() || !Collected.empty(); }
  int32_t GetResultCount() const override { return int32_t(Replacements.size() + Collected.size()); }
  int64_t GetMemoryUsage() const override {
    return 8 * int64_t(Replacements.capacity() + Collected.capacity() + 8);
  }
};

// A set of texts; IsDuplicate answers whether a text was seen and adds it.
class TDuplicateTextList {
 public:
  bool CaseSensitive = true;
  // True when Text (or, without case, a text equal but for case) is in the
  // set; otherwise adds it and answers false.
  bool IsDuplicate(std::u16string_view Text);
  int32_t GetCount() const { return int32_t(seen_.size()); }
  void Clear() { seen_.clear(); }

 private:
  std::unordered_set<std::u16string> seen_;
};

// The same for byte strings; without case only a-z and A-Z are folded.
class TDuplicateBytesList {
 public:
  bool CaseSensitive = true;
  bool IsDuplicate(std::string_view Bytes);
  int32_t GetCount() const { return int32_t(seen_.size()); }
  void Clear() { seen_.clear(); }

 private:
  std::unordered_set<std::string> seen_;
};

}  // namespace vtq
