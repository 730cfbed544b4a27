#pragma once
// A hand-built run for the results-text tests: files with and without
// matches, a target with a backup, a match over three lines, a binary file,
// a filtered file and a file that failed to open, on a drive built in memory.
// Dump() writes a document as one row per run (colour, kind of object, text)
// and one per fold point, for the golden files.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "filesearch/model/brontavel_results.h"
#include "filesearch/model/results_test_support.h"
#include "filesearch/results/brontavel_data.h"
#include "platform/utf.h"

namespace vtq::test {

class ResultsFixture : public testing_support::ResultsTreeTest {
 public:
  void SetUp() override {
    ResultsTreeTest::SetUp();
    R = std::make_unique<TBrontavelResults>();
    R->ActionType = TActionType::Replace;
    R->TargetType = TTargetType::Same;
  }
  void TearDown() override {
    R.reset();
    ResultsTreeTest::TearDown();
  }

  // A source for a path below the drive; not yet handed to the results.
  std::unique_ptr<TResultsFileSource> Source(const std::string& Path) { return R->CreateSourceFile(Add(Path)); }
  TResultsFileSource* Hand(std::unique_ptr<TResultsFileSource> File) {
    TResultsFileSource* f = File.get();
    R->AddResultsFile(std::move(File), 0);
    R->Flush();
    return f;
  }
  static TResultsContext* Context(TResultsFileSource& F, uint32_t Line, const std::u16string& Text) {
    F.SetContextScope(0, 0);
    return F.InsertContext(F.GetContextCount(), Line, Text, {}, 0, 0);
  }
  static TResultsContext* ByteContext(TResultsFileSource& F, uint32_t Line, const std::string& Bytes) {
    F.SetContextScope(0, 0);
    return F.InsertContext(F.GetContextCount(), Line, {}, Bytes, 0, 0);
  }
  // A match of Text at the 1-based position Offset of a context.
  static TResultsMatch* Match(TResultsFileSource& F, TResultsContext* C, int32_t Offset, const std::u16string& Text,
                              const std::u16string& Replacement = {}) {
    const int32_t start = int32_t(F.Matches.size()) * 100 + Offset;
    TResultsMatch* m = F.AddMatch(start, start + int32_t(Text.size()), 0, Text, {}, 0, 0);
    m->SetContext(C, Offset);
    if (!Replacement.empty()) {
      m->SetReplacementText(Replacement);
      m->ShowReplacement = true;
    }
    F.MatchCount = int64_t(F.Matches.size());
    F.Matched = true;
    return m;
  }

  // The standard run: see the file's comment.
  void BuildStandardRun();

  TResultsFileSource* A = nullptr;       // data/a.txt: 3 matches on lines 12 and 15, a target and a backup
  TResultsFileSource* B = nullptr;       // data/sub/deep/b.txt: one match over lines 3 to 5
  TResultsFileSource* Bin = nullptr;     // data/c.bin: a 20-byte match, as bytes
  TResultsFileSource* Empty = nullptr;   // data/empty.txt: searched, no match
  TResultsFileSource* Filtered = nullptr;  // data/filtered.txt: filtered out
  TResultsFileSource* Failed = nullptr;  // data/locked.txt: could not be opened
  TResultsFileTarget* TargetA = nullptr;
  std::unique_ptr<TBrontavelResults> R;
};

// The main view's options.
inline TResultsOptions MainViewOptions() {
  TResultsOptions o;
  o.Display = TResultsDisplay::MatchContextNumber;
  o.Grouping = TResultsGrouping::File;
  o.Totals = TResultsTotals::Header;
  o.FileOrder = TResultsFileOrder::AlphaInc;
  o.SortMatches = TResultsSortMatchesOption::None;
  o.Replacements = TResultsReplacements::Inline;
  o.ShowBackups = true;
  return o;
}

// A document of the run with the options, built from scratch or on Earlier.
inline std::unique_ptr<TBrontavelData> BuildDocument(TBrontavelResults& Results, const TResultsOptions& Options,
                                                     TBrontavelData* Earlier = nullptr, bool Summary = false) {
  auto d = std::make_unique<TBrontavelData>();
  d->Results = &Results;
  d->Options = Options;
  if (Summary) d->BuildSummary();
  else d->Build(Earlier);
  return d;
}

std::string ObjectKind(const TObject* Object);
// One row per run: its colour, the kind of its object and its text (CR, LF
// and tabs escaped); one row per fold point: "fold", its character offset and
// its level; then the folding ranges.
std::string Dump(TBrontavelData& D);

}  // namespace vtq::test
