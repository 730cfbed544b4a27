#pragma once
// What a search run found in one file. TResultsFile is the base of a searched
// file (TResultsFileSource, here) and of a written file (TResultsFileTarget,
// results_target.h). A source keeps its matches (TResultsMatch) ordered by
// (start, end), the context records around them (TResultsContext) ordered by
// start within each (pass, section) scope, and, when matches are grouped, its
// distinct match texts (TResultsUniqueFileMatch).
//
// Positions are 32-bit offsets into the file's decoded text, or byte offsets
// when the file is searched as bytes (BinaryData).
//
// Unique matches are found through a hash of their keys while a file fills;
// UniqueAlpha is sorted only when it is read (GetUniqueMatchesAlpha and the
// count), by a sort of the newcomers merged into the part already sorted, so
// that collecting n distinct texts costs O(n log n). Texts are ordered by the
// user's collation (platform/user_collation.h), bytes by ByteStringCompare
// (ByteStringCompareText where case does not matter).
//
// One worker fills a source; after it hands the source to the run's results,
// only holders of the results lock touch it (brontavel_results.h).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "filesearch/model/vocabularies.h"
#include "pattern/block_pool.h"
#include "platform/exception.h"
#include "platform/file_state.h"
#include "platform/persistent.h"

namespace vtq {

class TFSFolder;
class TOffsetCorrector;
class TOffsetCorrectorMultiLinearToAfter;
class TResultsContext;
class TResultsFileSource;
class TResultsFileTarget;
class TResultsUniqueFileMatch;
class TResultsUniqueGlobalMatch;

// An index outside a list of the results.
VTQ_DECLARE_EXCEPTION(EListError, Exception);
[[noreturn]] void ResultsIndexError(int64_t Index);

class TResultsFile : public TObject {
 public:
  TResultsFile() = default;
  TResultsFile(const TResultsFile&) = delete;
  TResultsFile& operator=(const TResultsFile&) = delete;
  std::u16string ClassName() const override { return u"TResultsFile"; }

  // The file's node in the selection's tree; the node points back to this
  // object and clears this pointer when it goes.
  TFSFolder* FileNode = nullptr;
  // The full path of the file.
  std::u16string Path;
  // The file's results hold bytes (it was searched as bytes) instead of text.
  bool BinaryData = false;

  // Moves the stored positions through the changes of the replacements.
  virtual void CorrectOffsets(TOffsetCorrector& Corrector) = 0;
  virtual bool HasResults() const = 0;
  // The results as a searched file's, or nil (cheaper than asking the type).
  virtual TResultsFileSource* AsSource() { return nullptr; }
  virtual int32_t GetResultCount() const = 0;
  // Estimated bytes held, counted against the run's memory budget.
  virtual int64_t GetMemoryUsage() const = 0;
  // The date of the node when it is a file, else 0.
  TDateTime GetFileDate() const;
};

// Matches, contexts and the files searched are made by the hundred thousand
// in a run and freed together: they come from the block pool (block_pool.h),
// not the heap. Their constructors are written out ({} rather than none or
// "= default"): every field has its initialiser, and a constructor of one's
// own keeps make_unique<T>() from clearing the whole object before it runs.
class TResultsContext : public TObject {
 public:
  VTQ_BLOCK_POOL_OPERATORS
  TResultsContext() {}  // (not cleared first: see above)
  std::u16string ClassName() const override { return u"TResultsContext"; }
  TResultsFileSource* File = nullptr;
  int32_t StartPos = 0, EndPos = 0;
  std::u16string Text;
  std::string Bytes;
  int32_t TargetStart = 0, TargetEnd = 0;
  uint32_t LineNumber = 0;
  int32_t Section = 0, Pass = 0;

  void SetTargetRange(int32_t Start, int32_t End) {
    TargetStart = Start;
    TargetEnd = End;
  }

 private:
  friend class TResultsFileSource;
  int32_t walk_index_ = 0;  // place in the grouped order during a walk
};

class TResultsMatch : public TObject {
 public:
  VTQ_BLOCK_POOL_OPERATORS
  TResultsMatch() {}  // (not cleared first: see TResultsContext)
  std::u16string ClassName() const override { return u"TResultsMatch"; }
  TResultsFileSource* File = nullptr;
  int32_t StartPos = 0, EndPos = 0;
  TResultsFileTarget* Target = nullptr;
  int32_t TargetStart = 0, TargetEnd = 0;
  std::u16string Text;
  std::string Bytes;
  std::u16string ReplacementText;
  std::string ReplacementBytes;
  TResultsUniqueFileMatch* UniqueMatch = nullptr;
  uint32_t LineNumber = 0;
  int32_t ContextStart = 0, ContextEnd = 0;
  // (Here, beside the other 32-bit fields: the record then has no padding
  // inside and takes a smaller block of the pool.)
  int32_t TermIndex = 0;
  TResultsContext* FirstContext = nullptr;
  TResultsContext* LastContext = nullptr;
  TResultsContext* NextContext = nullptr;
  TResultsContext* AfterContext = nullptr;
  int32_t Section = 0, Pass = 0;
  int32_t Column = 0;
  bool ShowReplacement = false;

  void SetContext(TResultsContext* Context, int32_t Offset);
  void SetFirstContext(TResultsContext* Context, int32_t Offset);
  void SetLastContext(TResultsContext* Context, int32_t Offset);
  void SetFollowingContext(TResultsContext* Context) { NextContext = Context; }
  void SetAfterContext(TResultsContext* Context) { AfterContext = Context; }
  void SetReplacementText(std::u16string Value) { ReplacementText = std::move(Value); }
  void SetReplacementBytes(std::string Value) { ReplacementBytes = std::move(Value); }
  // Places the replacement in the target and files the match in the
  // target's replacement list.
  void AddToTarget(TResultsFileTarget* Target, int32_t Start, int32_t End, bool Show);
  void AddToTarget(TResultsFileTarget* Target, int32_t Start, int32_t End, std::u16string Replacement, bool Show);
  void AddToTarget(TResultsFileTarget* Target, int32_t Start, int32_t End, std::string Replacement, bool Show);
  // The display column of the start, tabs expanded to TabSize.
  void ComputeColumn(int32_t TabSize);
};

class TResultsUniqueMatch : public TObject {
 public:
  TResultsUniqueMatch() = default;
  TResultsUniqueMatch(const TResultsUniqueMatch&) = delete;
  TResultsUniqueMatch& operator=(const TResultsUniqueMatch&) = delete;
  std::u16string ClassName() const override { return u"TResultsUniqueMatch"; }
  std::u16string Text;
  std::string Bytes;
  TResultsFileTarget* Target = nullptr;
  int32_t TargetStart = 0, TargetEnd = 0;
  int32_t Count = 0;
  bool HasMatches = false;
  std::vector<TResultsMatch*> Matches;  // not owning

  void IncCount() { ++Count; }
  TResultsMatch* GetMatches(int32_t Index) const;
  // The target range through a forward mapper: start advancing, end not.
  void CorrectPositions(TOffsetCorrectorMultiLinearToAfter& Mapper);
};

class TResultsUniqueFileMatch : public TResultsUniqueMatch {
 public:
  std::u16string ClassName() const override { return u"TResultsUniqueFileMatch"; }
  TResultsFileSource* File = nullptr;
  TResultsUniqueGlobalMatch* GlobalMatch = nullptr;

  void AddMatch(TResultsMatch* Match);
};

// How the unique matches of a file or a run are keyed: text or bytes, with
// or without case. Keys equal under the rule are one unique match.
struct TUniqueKeyRule {
  bool Bytes = false;
  bool CaseSensitive = true;
  // The hash key of a text or of bytes under the rule.
  std::u16string TextKey(std::u16string_view Text) const;
  std::string BytesKey(std::string_view Bytes) const;
};

// The order of Items once Items[Sorted..] is sorted by key and merged into
// Items[..Sorted] (already in order): the old index of each place. Keys come
// from each item's Text or Bytes under the rule; they are distinct, so the
// order is total.
std::vector<size_t> UniqueSortOrder(const std::vector<const TResultsUniqueMatch*>& Items, size_t Sorted,
                                    const TUniqueKeyRule& Rule);

// Sorts Items[Sorted..] and merges them into the sorted front.
template <class P>
void SortUniqueTail(std::vector<P>& Items, size_t Sorted, const TUniqueKeyRule& Rule) {
  if (Sorted >= Items.size()) return;
  std::vector<const TResultsUniqueMatch*> view;
  view.reserve(Items.size());
  for (const auto& item : Items) view.push_back(&*item);
  const std::vector<size_t> order = UniqueSortOrder(view, Sorted, Rule);
  std::vector<P> sorted;
  sorted.reserve(Items.size());
  for (size_t i : order) sorted.push_back(std::move(Items[i]));
  Items.swap(sorted);
}

class TResultsFileSource : public TResultsFile {
 public:
  VTQ_BLOCK_POOL_OPERATORS  // one per file searched
  TResultsFileSource() {}    // (not cleared first: see TResultsContext)
  ~TResultsFileSource() override;
  std::u16string ClassName() const override { return u"TResultsFileSource"; }
  TResultsFileSource* AsSource() override { return this; }

  TResultsFileTarget* Target = nullptr;
  bool Skipped = false;
  bool Matched = false;
  // Match records, or, when matches are only counted into unique matches,
  // occurrences. 64-bit: a quick run counts past 2^31.
  int64_t MatchCount = 0;
  int32_t UniqueCount = 0;
  bool HasData = false;
  int32_t DroppedMatchCount = 0;
  int32_t DroppedUniqueCount = 0;
  int32_t MaxColumn = -1;
  std::vector<std::unique_ptr<TResultsContext>> Contexts;
  std::vector<std::unique_ptr<TResultsMatch>> Matches;
  bool UniqueStale = false;
  bool CountedStale = false;
  int32_t ScopeSection = -1;
  int32_t ScopePass = -1;
  int32_t ContextHint = -1;
  TBrontavelErrorType ErrorType = bqeNone;
  std::u16string ErrorDetail;
  bool SkippedBinary = false;

  TResultsMatch* AddMatch(int32_t Start, int32_t End, int32_t TermIndex, std::u16string Text, std::string Bytes,
                          int32_t Section, int32_t Pass);
  void AddUniqueMatch(std::u16string_view Text, bool CaseSensitive);
  void AddUniqueMatchBytes(std::string_view Bytes, bool CaseSensitive);
  void AddCount(int64_t N) { MatchCount += N; }
  void BuildUniqueMatches(bool CaseSensitive, bool UseReplacement);
  void PruneUniqueBelow(int32_t Minimum);
  // Removes and frees the listed matches (any order) and empties the list.
  void RemoveMatches(std::vector<TResultsMatch*>& List);
  void DropUnusedContexts();
  void Clear();
  void ClearAll();
  TResultsContext* InsertContext(int32_t Index, uint32_t LineNumber, std::u16string Text, std::string Bytes,
                                 int32_t Start, int32_t End);
  // The index at which a context starting at Position belongs, and the
  // context of the current scope that starts exactly there (or nil).
  int32_t FindContext(int32_t Position, TResultsContext*& Existing);
  int32_t IndexOfContext(const TResultsContext* Context) const;
  void SetContextScope(int32_t Section, int32_t Pass);
  void SetHasResults();
  void MarkSkipped() { Skipped = true; }
  void ComputeColumns(int32_t TabSize);
  bool HasTarget() const;
  bool TargetIsSameFile() const;

  TResultsContext* GetContext(int32_t Index) const;
  TResultsMatch* GetMatches(int32_t Index) const;
  int32_t GetContextCount() const { return int32_t(Contexts.size()); }
  int32_t GetMatchListCount() const { return int32_t(Matches.size()); }
  // The unique matches in key order (sorting the newcomers first).
  TResultsUniqueFileMatch* GetUniqueMatchesAlpha(int32_t Index);
  int32_t GetUniqueAlphaCount();
  // Ascending by count, equal counts in descending key order; current after
  // BuildUniqueMatches.
  TResultsUniqueFileMatch* GetUniqueMatchesCounted(int32_t Index) const;
  int32_t GetUniqueCountedCount() const { return int32_t(UniqueCounted.size()); }
  // Sorts the unique matches that arrived since the last sort.
  void SortUniqueAlpha();
  // Frees the unique matches (the run's merge keeps only their counts).
  void ReleaseUniqueMatches();
  // The key rule the unique list is kept under.
  const TUniqueKeyRule& UniqueRule() const { return unique_rule_; }
  // Owning access for the run's merge.
  std::vector<std::unique_ptr<TResultsUniqueFileMatch>>& UniqueAlphaItems() { return UniqueAlpha; }

  void CorrectOffsets(TOffsetCorrector& Corrector) override;
  bool HasResults() const override { return HasData && MatchCount > 0; }
  int32_t GetResultCount() const override;
  int64_t GetMemoryUsage() const override;
  // What GetMemoryUsage would answer after Contexts text contexts of
  // ContextUnits UTF-16 units in all and Matches text matches of MatchUnits
  // units (without bytes or replacements) were added one by one to the lists
  // as they are now.
  int64_t MemoryUsageWithTextRecords(int64_t Contexts, int64_t ContextUnits, int64_t Matches,
                                     int64_t MatchUnits) const;
  // The capacity a list of Size items and Capacity places reaches when
  // Added items are inserted into it one at a time (std::vector's growth).
  static size_t CapacityAfterInsertions(size_t Capacity, size_t Size, size_t Added);

 private:
  friend class TResultsFileTarget;
  std::vector<std::unique_ptr<TResultsUniqueFileMatch>> UniqueAlpha;
  std::vector<TResultsUniqueFileMatch*> UniqueCounted;
  TUniqueKeyRule unique_rule_;
  size_t unique_sorted_ = 0;  // UniqueAlpha[0 .. unique_sorted_) is in order
  std::unordered_map<std::u16string, TResultsUniqueFileMatch*> unique_by_text_;
  std::unordered_map<std::string, TResultsUniqueFileMatch*> unique_by_bytes_;

  TResultsUniqueFileMatch* FindOrAddUnique(std::u16string_view Text, std::string_view Bytes, bool& Added);
  void SetUniqueRule(bool Bytes, bool CaseSensitive);
  void RebuildUniqueIndex();
  void RebuildUniqueCounted();
  // The contexts grouped by (pass, section), each group in list order;
  // Scopes receives each group's (pass, section, begin, end) in Order.
  struct TScopeRange {
    int32_t Pass, Section;
    size_t Begin, End;
  };
  void GroupContextsByScope(std::vector<TResultsContext*>& Order, std::vector<TScopeRange>& Scopes) const;
};

}  // namespace vtq
