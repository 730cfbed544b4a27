#pragma once
// TBrontavelData: the results text of a search run as the GREP panel's results
// view shows it, built in one pass from the run's results (TBrontavelResults).
// Beside its UTF-16LE text (a block store) it keeps
//   - one colour run per write in a static syntax data (the editor paints from
//     it), and for each run the results object it shows (a source or target
//     file, a context, a match, a unique match) or none;
//   - fold points (offset, level): line starts that the editor indents
//     virtually and folds under the lines before them;
//   - one folding range per file block, and where each file block starts, so
//     that the next build of the same run copies the blocks of the files that
//     did not change instead of rendering them again.
// Offsets are byte offsets into the text (two bytes per UTF-16 unit).
//
// TBrontavelDataBase holds the writing primitives; TBrontavelData adds the
// build (brontavel_build.cpp), the layout of files, matches and contexts
// (results_layout.cpp), the summary text (results_summary.cpp), the queries
// from a run back to the results, and the exports (results_export.cpp).
//
// A document is built once, on the build thread, and then only read (shown,
// queried, exported, or read as the earlier document of the next build).
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "buffer/block_store.h"
#include "editor/core/text_folding.h"
#include "filesearch/model/brontavel_results.h"
#include "platform/persistent.h"
#include "syntax/syntax_data.h"

namespace vtq {

class TSyntaxParser;

// What a results text shows, one byte a field; the value types and their
// identifiers are the file-search vocabularies.
struct TResultsOptions {
  TResultsDisplay Display = TResultsDisplay::MatchContextNumber;
  TResultsGrouping Grouping = TResultsGrouping::File;
  TResultsTotals Totals = TResultsTotals::Header;
  TResultsFileOrder FileOrder = TResultsFileOrder::AlphaInc;
  TResultsSortMatchesOption SortMatches = TResultsSortMatchesOption::None;
  TResultsReplacements Replacements = TResultsReplacements::Match;
  bool ShowBackups = false;
  bool operator==(const TResultsOptions&) const = default;
};

// Field by field.
inline bool SameResultsOptions(const TResultsOptions& A, const TResultsOptions& B) { return A == B; }

// The settings a build reads, taken from the file-search settings when the
// document is made (the build thread never reads the settings object).
struct TResultsSettings {
  int32_t ResultsMemoryUsage = 100;  // MiB
  bool ShowSkippedBinaryFiles = true;
  bool ResultsRelativePaths = false;
  bool ResultsFold = false;
  int32_t ResultsTabSize = 8;
  static TResultsSettings FromPrefs();
};

// Colour indexes of the results text.
enum TResultsColor : int32_t {
  rcPlain = 0,
  rcMatch = 1,
  rcMatchReplaced = 2,
  rcReplacement = 3,
  rcFountain1 = 4,
  rcError = 14,
  rcSourcePath = 15,
  rcTargetPath = 16,
  rcBackupPath = 17,
  rcLineNumber = 18,
  rcLineNumberAlt = 19,
  rcUniqueCount = 20,
  rcTotals = 21,
  rcWarning = 22,
  rcStepHeader = 23,
  rcColorCount = 24
};

class TBrontavelDataBase : public TKVEditorDataBuffered {
 public:
  TBrontavelDataBase();
  ~TBrontavelDataBase() override;

  int32_t RunCapacity = 0;
  int32_t RunCount = 0;
  std::vector<TObject*> RunObjects;  // not owned
  TSyntaxDataStatic* SyntaxData = nullptr;  // the colour runs; see OwnedSyntax
  int64_t MemoryEstimate = 0;
  bool MemoryFull = false;
  TResultsSettings Settings;

  void ClearData() override;
  // The start of a build: no text, no runs.
  void Reset();
  // One run: the text in colour Color, showing Object.
  void Append(std::u16string_view Text, int32_t Color, TObject* Object);
  // One run of Count spaces.
  void AppendSpaces(int32_t Count, int32_t Color, TObject* Object);
  // The syntax data the document made for itself; the view takes it over.
  std::unique_ptr<TSyntaxDataStatic> OwnedSyntax;

 protected:
  // The last character of the text; 0 when the text is empty.
  char16_t LastChar() const;
  // Units written straight to the end of the last block.
  void AppendUnits(const char16_t* Units, size_t Count);
  void AppendSpaceUnits(size_t Count);
  void AddRunObject(TObject* Object);
  bool OverBudget(bool Exceeds) const;
  // Where the last copy from an earlier document ended (CopyRuns).
  const TKVEditorData* copy_source_ = nullptr;
  PosKVEdit copy_cursor_{};
};

class TBrontavelData : public TBrontavelDataBase {
 public:
  struct TResultsFilePos {
    TResultsFile* File = nullptr;
    int32_t FirstRun = 0;
    bool HasTarget = false;
  };
  using TResultsFilePosArray = std::vector<TResultsFilePos>;
  struct TFoldPoint {
    int32_t Offset = 0;
    int32_t Level = 0;
  };

  TBrontavelData();
  ~TBrontavelData() override;

  int32_t AlignColumn = 0;
  int32_t Indent = 0;
  uint8_t HexCount = 0;
  uint8_t HexSegmentCount = 0;
  uint8_t HexBytes[16] = {};
  uint8_t HexSegmentStart[16] = {};
  int32_t HexSegmentColour[16] = {};
  TObject* HexSegmentObject[16] = {};
  bool HexFoldPending = false;
  bool SkippedHeadingShown = false;
  bool OutOfMemoryNoted = false;
  TResultsFilePosArray FilePositions;
  std::vector<TFoldPoint> FoldPoints;
  int32_t FoldPointCount = 0;
  int32_t ExportFoldCursor = 0;
  TTextFoldingChars FoldRanges;
  TBrontavelResults* Results = nullptr;  // not owned
  TResultsOptions Options;
  // Set by the owner of a build that is given up; read between items.
  std::atomic<bool> Aborted{false};

  void ClearData() override;

  // --- Primitives ---
  void AddFoldPoint(int32_t Level);
  void StartLine(bool Unnumbered, bool Numbered);
  void AppendLines(std::u16string_view Text, int32_t Color, TObject* Object, bool Unnumbered, bool LineStart,
                   bool Numbered);
  void EnsureLineBreak();
  void AppendLineNumber(int64_t Number, int32_t Color, TObject* Object);
  void AddHexBytes(std::string_view Bytes, int32_t Color, TObject* Object, bool Continuation);
  void FlushHexLine();
  // Copies runs [First, End) of Earlier with their text and fold points.
  void CopyRuns(TBrontavelData& Earlier, int32_t First, int32_t End);

  // --- Builds (on the build thread) ---
  void Build(TBrontavelData* Earlier);
  void BuildSummary();

  // --- Queries (on the thread that shows the document) ---
  int32_t FindFoldLevel(int32_t Offset) const;
  TObject* RunObject(int32_t Run) const;
  TResultsFile* FileAtRun(int32_t Run, bool Exact) const;
  TResultsMatch* MatchNearRun(int32_t Run) const;
  // The lowest fountain slot (1 to 10) of the run's results that holds the
  // object of a run from Run on that starts before EndOffset, else 0; Run
  // ends after those runs. The slots are empty in this system, so it is 0.
  int32_t FountainIndexAt(int32_t& Run, int32_t EndOffset) const;
  int32_t NextExportFoldLevel(int32_t Offset);
  // The results object at a line (0-based) of the text: the object of the
  // first run of the line that has one, or nullptr.
  virtual TObject* ItemAt(int32_t Line) const;

  // --- Exports (results_export.cpp) ---
  void ExportHTML(const std::u16string& FileName, TSyntaxParser& Parser, EncodingId Encoding);
  void ExportRTF(const std::u16string& FileName, TSyntaxParser& Parser, const std::u16string& FontName,
                 int32_t FontSize);
  void ExportText(const std::u16string& FileName, EncodingId Encoding);
  // The link of a run for the HTML export: a file URI for a path run.
  void ExportLinkAt(const TSyntax& Run, int32_t RunEnd, std::u16string& Link);

 private:
  friend class TResultsLayout;
  friend class TResultsSummary;
  void LockAndPrepare(bool Summary);
  void ReleaseLock();
  bool lock_write_ = false;
  bool lock_read_ = false;
};

// Which export a file name asks for, by its extension (ASCII case ignored):
// ".html" and ".htm" HTML, ".rtf" RTF, anything else plain text.
enum class TResultsExportKind : uint8_t { Text, Html, Rtf };
TResultsExportKind ResultsExportKindOf(std::u16string_view FileName);

// The link of a path shown in the results: an absolute path as a file URI,
// a relative one as a relative reference, percent-encoded either way.
std::u16string ResultsPathLink(std::u16string_view Path);

}  // namespace vtq
