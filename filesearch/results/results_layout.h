#pragma once
// TResultsLayout: what the builds of a results text (TBrontavelData) write,
// line by line, for every file, target, match, context, unique match, total,
// error and warning, with the colour and the results object of each piece.
// The file blocks and totals are in results_layout.cpp, matches and contexts
// in results_matches.cpp, the summary text in results_summary.cpp.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "filesearch/results/brontavel_data.h"

namespace vtq {

class TResultsLayout {
 public:
  explicit TResultsLayout(TBrontavelData& Document);

  // --- Value sets of the options ---
  bool NumberedDisplay() const;
  bool NumberedContextDisplay() const;
  bool AlignedDisplay() const;
  bool ContextDisplay() const;
  bool TotalsBefore() const;
  bool TotalsAfter() const;
  bool HeaderTotals() const;
  bool BeforeTotals() const;
  bool GroupTotals() const;
  bool VoidGrouping() const;
  bool UniqueGrouping() const;
  bool FilesWithoutDetail() const;
  // The action neither replaces nor collects ("simple", "search").
  bool WithoutReplacements() const;

  // --- Paths and headers ---
  std::u16string FilePath(const TResultsFileSource& File) const;
  std::u16string TargetPath(const std::u16string& Path) const;
  void RenderFileHeader(TResultsFileSource& File);
  void RenderTargetHeader(TResultsFileTarget& Target);
  void RenderFileTotal(TResultsFileSource& File, bool GroupCounts, bool OnPathLine);
  void RenderTargetTotal(TResultsFileTarget& Target, bool OnPathLine);
  void RenderFileBrief(TResultsFileSource& File, bool ShowAlways);
  bool RenderFile(TResultsFileSource& File, bool ShowEmpty, bool WithHeader, bool GroupCounts);
  void RenderFiles(bool Void, bool Fold, TBrontavelData* Earlier);
  void RenderTarget(TResultsFileTarget& Target);
  void RenderTargetFiles(TBrontavelData* Earlier);

  // --- Matches and contexts (results_matches.cpp) ---
  int32_t MatchColor(const TResultsMatch& Match) const;
  // The replacement shown for a match: its replacement text, or for a split
  // action without one the path of the target that received it.
  std::u16string ReplacementOf(const TResultsMatch& Match) const;
  void RenderMatchLine(TResultsMatch& Match, bool Bytes);
  bool ContextLineNumber(TResultsContext& Context);
  void RenderContextLine(TResultsContext& Context);
  void RenderMatchInContext(TResultsMatch& Match);
  void RenderContexts(TResultsFileSource& File);
  void RenderUniqueMatch(TResultsUniqueFileMatch& Unique, bool ShowFile, bool ShowMatch, bool CountsOnly);
  void RenderGlobalUniqueMatch(TResultsUniqueGlobalMatch& Unique);
  void ListUniqueMatchFiles(TResultsUniqueGlobalMatch& Unique, bool ShowFile, bool ShowMatch);
  void RenderGlobalUniqueMatches();

  // --- Totals and notes ---
  std::u16string TotalsText(bool NotListedNote) const;
  void AppendTotalLine(bool NotListedNote);
  void AppendMemoryAdvice();
  void AppendOutOfMemoryNote();

  // --- Summary (results_summary.cpp) ---
  std::u16string RunErrorText(TBrontavelErrorType Type, const std::u16string& Detail) const;
  void AppendOverBudget();
  void RenderFileErrors(TResultsFileSource& File);
  void AppendSkippedBinary(TResultsFileSource& File);
  std::u16string FileErrorSuffix() const;

 private:
  TBrontavelData& D;
  TBrontavelResults& R;
  const TResultsOptions& O;

  bool Stopped() const { return D.MemoryFull || D.Aborted.load(std::memory_order_relaxed); }
  TActionType Action() const { return R.ActionType; }
  // The unique-match text of a line (or its bytes as hex, or an empty line).
  void UniqueMatchLine(TResultsUniqueMatch& Unique);

  // The pieces of a context line (text or bytes) and how they end.
  struct TLineWriter;
  // RenderContexts: the position of each context of the file in its list.
  std::unordered_map<const TResultsContext*, int32_t> context_index_;
  int32_t ContextIndex(const TResultsContext* Context) const;
  void ContextFoundLine(TResultsFileSource& File, TResultsContext& X, const std::vector<TResultsMatch*>& Starting,
                        std::vector<TResultsMatch*>& Pending, bool& Written, bool& Numbered);
  void ContextReplacedLine(TResultsFileSource& File, TResultsContext& X, const std::vector<TResultsMatch*>& Starting,
                           std::vector<TResultsMatch*>& Pending, bool FoundWritten, bool FoundNumbered);
  void MatchInTextContext(TResultsMatch& Match);
  void MatchInByteContext(TResultsMatch& Match);
};

// The substring of a 1-based stretch [From, To) of a text or byte string,
// clamped to the string.
template <class S>
S Piece(const S& Text, int64_t From, int64_t To) {
  const int64_t n = static_cast<int64_t>(Text.size());
  From = From < 1 ? 1 : From;
  To = To > n + 1 ? n + 1 : To;
  if (From > n || To <= From) return S();
  return Text.substr(static_cast<size_t>(From - 1), static_cast<size_t>(To - From));
}

}  // namespace vtq
