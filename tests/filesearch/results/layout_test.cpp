// The layout of the results text: the hand-built run under several option
// sets, compared with reviewed golden files (text, colour runs with the kind
// of object behind each, fold points and folding ranges).
#include <gtest/gtest.h>

#include "results_fixture.h"
#include "support/golden.h"

namespace vtq::test {
namespace {

// The folder hangs off the source tree's root, so the comparison reads the golden files kept
// beside the tests and not copies in a build folder.
const std::string kData = std::string(VTQ_SOURCE_DIR) + "/tests/filesearch/results/data";

class ResultsLayoutTest : public ResultsFixture {};

struct TLayoutCase {
  const char* Golden;
  TResultsOptions Options;
  // True makes BuildDocument call BuildSummary in place of Build; the options are handed over in
  // both cases.
  bool Summary;
};

// Starts from the main view's options and overrides five of them. File order and match sorting
// keep the main view's values, and ShowBackups becomes false unless asked for, although the main
// view has it on.
TResultsOptions With(TResultsDisplay Display, TResultsGrouping Grouping, TResultsTotals Totals,
                     TResultsReplacements Replacements, bool ShowBackups = false) {
  TResultsOptions o = MainViewOptions();
  o.Display = Display;
  o.Grouping = Grouping;
  o.Totals = Totals;
  o.Replacements = Replacements;
  o.ShowBackups = ShowBackups;
  return o;
}

TEST_F(ResultsLayoutTest, MatchesTheReviewedGoldenFiles) {
  BuildStandardRun();
  const TLayoutCase cases[] = {
      {"main_view", MainViewOptions(), false},
      {"summary", MainViewOptions(), true},
      {"match_number_void_separate",
       With(TResultsDisplay::MatchNumber, TResultsGrouping::FileVoid, TResultsTotals::BeforeAfter,
            TResultsReplacements::Separate),
       false},
      {"context_replace_before",
       With(TResultsDisplay::MatchContextNumber, TResultsGrouping::File, TResultsTotals::Before,
            TResultsReplacements::Replace),
       false},
      {"unique_match_file_group_totals",
       With(TResultsDisplay::MatchContextNumber, TResultsGrouping::MatchFile, TResultsTotals::HeaderGroup,
            TResultsReplacements::Match),
       false},
      {"aligned_inline",
       With(TResultsDisplay::AlignMatchContextNumber, TResultsGrouping::File, TResultsTotals::After,
            TResultsReplacements::Inline),
       false},
      {"sorted_matches_without_grouping",
       [] {
         // With() has no parameter for the match order, so this row sets SortMatches on the result
         // inside a lambda that is called on the spot.
         TResultsOptions o = With(TResultsDisplay::MatchNumber, TResultsGrouping::None, TResultsTotals::None,
                                  TResultsReplacements::Replace);
         o.SortMatches = TResultsSortMatchesOption::AlphaDec;
         return o;
       }(),
       false},
      {"file_target", With(TResultsDisplay::FileTarget, TResultsGrouping::File, TResultsTotals::Header,
                           TResultsReplacements::Match, true),
       false},
  };
  // Each row lays out the same run R afresh, without an earlier document to build on, so no row
  // depends on the one before. The row "main_view" is compared with main_view_golden.tsv, and the
  // trace names the row when a comparison fails.
  for (const TLayoutCase& c : cases) {
    SCOPED_TRACE(c.Golden);
    auto d = BuildDocument(*R, c.Options, nullptr, c.Summary);
    ExpectGoldenFile(kData + "/" + c.Golden + "_golden.tsv", Dump(*d));
  }
}

}  // namespace
}  // namespace vtq::test
