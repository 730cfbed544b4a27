// Builds of the results text: reuse of the earlier build's file blocks, the
// memory budget during a build, the queries from runs back to the results,
// totals, notes, the summary text and relative paths.
#include <gtest/gtest.h>

#include "filesearch/results/result_strings.h"
#include "filesearch/results/results_layout.h"
#include "platform/format.h"
#include "platform/locale.h"
#include "results_fixture.h"

namespace vtq::test {
namespace {

class ResultsBuildTest : public ResultsFixture {
 protected:
  // The index of the first run whose text is Text and whose colour is Color
  // (any colour when -1), from run From on.
  static int32_t RunOf(TBrontavelData& D, const std::u16string& Text, int32_t Color = -1, int32_t From = 0) {
    for (int32_t i = From; i < D.RunCount; ++i) {
      const TSyntax& run = D.SyntaxData->GetSyntax(i);
      const int32_t end = i + 1 < D.RunCount ? D.SyntaxData->GetSyntax(i + 1).Start : D.Size;
      if ((Color < 0 || run.ColorIndex == Color) && D.GetText(run.Start, end) == Text) return i;
    }
    ADD_FAILURE() << "no run " << Utf16ToUtf8(Text);
    return -1;
  }
  static std::u16string Text(TBrontavelData& D) { return D.GetText(0, D.Size); }
};

// ---- Incremental builds ----

TEST_F(ResultsBuildTest, ASecondBuildCopiesEveryUnchangedBlock) {
  BuildStandardRun();
  auto first = BuildDocument(*R, MainViewOptions());
  // Rendering anew would show the changed context; a copied block keeps it.
  A->GetContext(1)->Text = u"BAZ foo";
  auto second = BuildDocument(*R, MainViewOptions(), first.get());
  EXPECT_EQ(Dump(*second), Dump(*first));
  EXPECT_EQ(Text(*second).find(u"BAZ"), std::u16string::npos);
  ASSERT_EQ(second->RunCount, first->RunCount);
  for (int32_t i = 0; i < first->RunCount; ++i) EXPECT_EQ(second->RunObject(i), first->RunObject(i)) << i;
  ASSERT_EQ(second->FilePositions.size(), first->FilePositions.size());
  for (size_t i = 0; i < first->FilePositions.size(); ++i) {
    EXPECT_EQ(second->FilePositions[i].File, first->FilePositions[i].File);
    EXPECT_EQ(second->FilePositions[i].FirstRun, first->FilePositions[i].FirstRun);
  }
  // Built from scratch, the change shows.
  auto fresh = BuildDocument(*R, MainViewOptions());
  EXPECT_NE(Text(*fresh).find(u"BAZ"), std::u16string::npos);
}

TEST_F(ResultsBuildTest, AFileWhoseTargetChangedIsRenderedAnew) {
  BuildStandardRun();
  auto first = BuildDocument(*R, MainViewOptions());
  auto target = std::make_unique<TResultsFileTarget>();
  target->Path = u"/out/b.txt";
  target->Source = B;
  R->AddResultsFile(std::move(target), 0);
  R->Flush();
  ASSERT_TRUE(B->HasTarget());
  auto second = BuildDocument(*R, MainViewOptions(), first.get());
  EXPECT_NE(Text(*second).find(u"TARGET:   /out/b.txt"), std::u16string::npos);
  EXPECT_EQ(Dump(*second), Dump(*BuildDocument(*R, MainViewOptions())));
}

TEST_F(ResultsBuildTest, AnEmptyBlockStaysEmptyWithoutRendering) {
  BuildStandardRun();
  auto first = BuildDocument(*R, MainViewOptions());
  // empty.txt wrote nothing; were it rendered again it would show a match now.
  TResultsContext* c = Context(*Empty, 1, u"late match");
  Match(*Empty, c, 1, u"late");
  auto second = BuildDocument(*R, MainViewOptions(), first.get());
  EXPECT_EQ(Text(*second), Text(*first));
  EXPECT_NE(Text(*BuildDocument(*R, MainViewOptions())).find(u"late match"), std::u16string::npos);
}

TEST_F(ResultsBuildTest, NewFilesBetweenOldOnesAreRenderedAndTheRestCopied) {
  BuildStandardRun();
  auto first = BuildDocument(*R, MainViewOptions());
  auto late = Source("data/b0.txt");  // sorts between a.txt and c.bin
  TResultsContext* c = Context(*late, 2, u"foo here");
  Match(*late, c, 1, u"foo");
  Hand(std::move(late));
  auto second = BuildDocument(*R, MainViewOptions(), first.get());
  EXPECT_EQ(Dump(*second), Dump(*BuildDocument(*R, MainViewOptions())));
  EXPECT_NE(Text(*second).find(u"/data/b0.txt"), std::u16string::npos);
}

TEST_F(ResultsBuildTest, OnceTheBudgetIsFullFilesAreWrittenBriefly) {
  BuildStandardRun();
  R->AddMemory(1048576 - 262144 - 400);
  auto d = std::make_unique<TBrontavelData>();
  d->Results = R.get();
  d->Options = MainViewOptions();
  d->Settings.ResultsMemoryUsage = 1;
  d->Build(nullptr);
  const std::u16string text = Text(*d);
  const std::u16string note = ResultStrings().TooManyMatchesNote;
  const size_t at = text.find(note);
  ASSERT_NE(at, std::u16string::npos);
  EXPECT_EQ(text.find(note, at + 1), std::u16string::npos);  // once
  // After the note: path lines and count lines only, no numbered lines.
  const std::u16string rest = text.substr(at + note.size());
  EXPECT_NE(rest.find(u"/data/sub/deep/b.txt"), std::u16string::npos);
  EXPECT_EQ(rest.find(u"alpha"), std::u16string::npos);
  EXPECT_TRUE(d->MemoryFull);
}

TEST_F(ResultsBuildTest, AnAbortedBuildWritesNoMoreDetail) {
  BuildStandardRun();
  auto d = std::make_unique<TBrontavelData>();
  d->Results = R.get();
  d->Options = MainViewOptions();
  d->Aborted = true;
  d->Build(nullptr);
  const std::u16string text = Text(*d);
  EXPECT_NE(text.find(u"/data/sub/deep/b.txt"), std::u16string::npos);  // the file loop goes on
  EXPECT_EQ(text.find(u"foo"), std::u16string::npos);
  EXPECT_EQ(text.find(u"alpha"), std::u16string::npos);
}

// ---- Navigation ----

TEST_F(ResultsBuildTest, FileAtRunAndMatchNearRun) {
  BuildStandardRun();
  auto d = BuildDocument(*R, MainViewOptions());
  // The two spaces after line 12's number: no object; the nearest earlier
  // run with one is the number, whose context belongs to a.txt.
  const int32_t number = RunOf(*d, u"12", rcLineNumber);
  EXPECT_EQ(d->FileAtRun(number + 1, false), A);
  EXPECT_EQ(d->FileAtRun(number + 1, true), nullptr);
  // A replacement run of a match with a target leads to the target; the
  // matched text to the source.
  const int32_t qux = RunOf(*d, u"qux", rcReplacement);
  EXPECT_EQ(d->FileAtRun(qux, true), TargetA);
  EXPECT_EQ(d->FileAtRun(qux - 1, true), A);
  EXPECT_EQ(d->FileAtRun(RunOf(*d, u"/out/a.txt"), true), TargetA);

  // MatchNearRun: the path line gives the file's first match, the line end
  // after its last match the last match, never another file's.
  const int32_t pathA = RunOf(*d, u"/data/a.txt", rcSourcePath);
  EXPECT_EQ(d->MatchNearRun(pathA), A->GetMatches(0));
  const int32_t lastQux = RunOf(*d, u"qux", rcReplacement, RunOf(*d, u"15", rcLineNumber));
  EXPECT_EQ(d->MatchNearRun(lastQux + 1), A->GetMatches(2));
  const int32_t pathB = RunOf(*d, u"/data/sub/deep/b.txt", rcSourcePath);
  EXPECT_EQ(d->MatchNearRun(pathB), B->GetMatches(0));
  EXPECT_EQ(d->MatchNearRun(d->RunCount + 5), B->GetMatches(0));
  // With the void grouping, empty.txt has a block of its own and no match.
  TResultsOptions o = MainViewOptions();
  o.Grouping = TResultsGrouping::FileVoid;
  auto v = BuildDocument(*R, o);
  EXPECT_EQ(v->MatchNearRun(RunOf(*v, u"/data/empty.txt", rcSourcePath)), nullptr);
  int32_t run = 0;
  EXPECT_EQ(v->FountainIndexAt(run, v->Size), 0);  // no fountain slot is filled
  EXPECT_EQ(run, v->RunCount);
  // A marked match: the lowest slot that holds it, for the line it is on.
  R->Fountains[6] = A->GetMatches(1);
  R->Fountains[3] = A->GetMatches(1);
  run = RunOf(*d, u"12", rcLineNumber);
  const int32_t lineEnd = d->SyntaxData->GetSyntax(RunOf(*d, u"15", rcLineNumber)).Start;
  EXPECT_EQ(d->FountainIndexAt(run, lineEnd), 4);
  EXPECT_EQ(d->FountainIndexAt(run, d->Size), 0);
}

TEST_F(ResultsBuildTest, ItemAtALine) {
  BuildStandardRun();
  auto d = BuildDocument(*R, MainViewOptions());
  EXPECT_EQ(d->ItemAt(0), nullptr);  // TOTAL
  EXPECT_EQ(d->ItemAt(1), A);        // count text and path
  EXPECT_EQ(d->ItemAt(2), TargetA);
  EXPECT_EQ(d->ItemAt(4), A->GetContext(0));
  EXPECT_EQ(d->ItemAt(10000), nullptr);
}

// ---- Totals and notes ----

TEST_F(ResultsBuildTest, TotalsOfTheRun) {
  const TBrontavelResultStrings& s = ResultStrings();
  auto x = Source("x.txt");
  Match(*x, Context(*x, 1, u"foo"), 1, u"foo");
  Hand(std::move(x));
  TResultsOptions o = MainViewOptions();
  o.Display = TResultsDisplay::None;
  EXPECT_EQ(Text(*BuildDocument(*R, o)), u"TOTAL:    " + s.OneMatchInOneFile + u"\r\n");

  // 5 matches in 2 of 4 files, 1 filtered out: the two unlisted files are one
  // filtered, one without matches.
  auto y = Source("y.txt");
  TResultsContext* c = Context(*y, 1, u"foo foo foo foo");
  for (int i = 0; i < 4; ++i) Match(*y, c, 1 + 4 * i, u"foo");
  Hand(std::move(y));
  auto z = Source("z.txt");
  z->MarkSkipped();
  Hand(std::move(z));
  Hand(Source("w.txt"));
  TBrontavelData d;
  d.Results = R.get();
  d.Options = MainViewOptions();
  TResultsLayout layout(d);
  EXPECT_EQ(layout.TotalsText(true), Format(s.MatchesInFiles, {5, 2}) + u"  " + s.UnlistedTwoOneEach);
  EXPECT_EQ(layout.TotalsText(false), Format(s.MatchesInFiles, {5, 2}));
}

TEST_F(ResultsBuildTest, CollectMinimumNotes) {
  const TBrontavelResultStrings& s = ResultStrings();
  R->CollectMinimum = 3;
  auto f = Source("f.txt");
  f->MatchCount = 7;
  f->UniqueCount = 2;
  f->Matched = true;
  TResultsFileSource* file = Hand(std::move(f));
  struct TCase {
    int32_t DroppedMatches, DroppedUniques;
    std::u16string Note;
  } cases[] = {
      {1, 1, Format(s.NotListedOneMatch, {3})},
      {2, 1, Format(s.NotListedMatchesOneGroup, {2, 3})},
      {5, 3, Format(s.NotListedMatchesGroups, {5, 3, 3})},
      {0, 0, u""},
  };
  for (const auto& c : cases) {
    file->DroppedMatchCount = c.DroppedMatches;
    file->DroppedUniqueCount = c.DroppedUniques;
    TBrontavelData d;
    d.Results = R.get();
    TResultsLayout layout(d);
    layout.RenderFileTotal(*file, true, false);
    const std::u16string count = Format(s.FileMatchesGroups, {7, 2, file->Path});
    EXPECT_EQ(Text(d), c.Note.empty() ? count + u"\r\n" : count + u"\r\n" + c.Note + u"\r\n");
  }
  // A unique match below the minimum writes nothing.
  TResultsUniqueFileMatch unique;
  unique.Count = 2;
  unique.Text = u"rare";
  unique.File = file;
  TBrontavelData d;
  d.Results = R.get();
  TResultsLayout layout(d);
  layout.RenderUniqueMatch(unique, true, true, true);
  EXPECT_EQ(d.Size, 0);
  unique.Count = 3;
  layout.RenderUniqueMatch(unique, false, true, true);
  EXPECT_EQ(Text(d), u"rare\r\n");
}

TEST_F(ResultsBuildTest, RelativePaths) {
  BuildStandardRun();
  Add("data/")->Mark = TFSMark::Recurse;
  auto d = std::make_unique<TBrontavelData>();
  d->Results = R.get();
  d->Options = MainViewOptions();
  d->Settings.ResultsRelativePaths = true;
  d->Build(nullptr);
  TResultsLayout layout(*d);
  EXPECT_EQ(layout.FilePath(*A), u"a.txt");
  EXPECT_EQ(layout.FilePath(*B), u"sub/deep/b.txt");
  const std::u16string text = Text(*d);
  EXPECT_NE(text.find(u"TARGET:   a.txt\r\nBACKUP:   a.txt\r\n"), std::u16string::npos);
  EXPECT_EQ(d->GetText(d->SyntaxData->GetSyntax(RunOf(*d, u"sub/deep/b.txt", rcSourcePath)).Start,
                       d->SyntaxData->GetSyntax(RunOf(*d, u"sub/deep/b.txt", rcSourcePath) + 1).Start),
            u"sub/deep/b.txt");
}

// ---- Summary ----

TEST_F(ResultsBuildTest, SummaryOfFileErrors) {
  const TBrontavelResultStrings& s = ResultStrings();
  auto f = Source("conv.doc");
  f->ErrorType = bqeConvertTarget;
  TResultsFileSource* conv = Hand(std::move(f));
  auto d = BuildDocument(*R, MainViewOptions(), nullptr, true);
  EXPECT_EQ(Text(*d), conv->Path + u"\r\n" + s.ConvertBackFailed + u"\r\n\r\n" + s.ReplacementsNotSaved + u"\r\n");
  EXPECT_EQ(d->SyntaxData->GetSyntax(d->RunCount - 1).ColorIndex, rcError);
}

TEST_F(ResultsBuildTest, SummaryOfSkippedBinaryFiles) {
  const TBrontavelResultStrings& s = ResultStrings();
  for (const char* name : {"one.bin", "two.bin"}) {
    auto f = Source(name);
    f->SkippedBinary = true;
    Hand(std::move(f));
  }
  auto d = BuildDocument(*R, MainViewOptions(), nullptr, true);
  const std::u16string one = R->Files.GetFiles(0)->Path, two = R->Files.GetFiles(1)->Path;
  EXPECT_EQ(Text(*d), s.SkippedBinaryExplanation + u"\r\n" + Format(s.SkippedBinaryFile, {one}) + u"\r\n" +
                          Format(s.SkippedBinaryFile, {two}) + u"\r\n");
  ASSERT_EQ(d->RunCount, 3);
  EXPECT_EQ(d->SyntaxData->GetSyntax(0).ColorIndex, rcPlain);
  EXPECT_EQ(d->SyntaxData->GetSyntax(1).ColorIndex, rcWarning);
  EXPECT_EQ(d->SyntaxData->GetSyntax(2).ColorIndex, rcWarning);
  // Without the setting nothing is written.
  auto quiet = std::make_unique<TBrontavelData>();
  quiet->Results = R.get();
  quiet->Settings.ShowSkippedBinaryFiles = false;
  quiet->BuildSummary();
  EXPECT_EQ(quiet->Size, 0);
}

TEST_F(ResultsBuildTest, SummaryOfRunErrorsAndTheBudget) {
  const TBrontavelResultStrings& s = ResultStrings();
  R->AddError(bqeRegexCallInfiniteSearch, u"/x/y.txt", false);
  R->AddError(bqeRegexTooComplexSection, u"/x/z.txt", false);
  R->OverBudget = true;
  R->TotalMatchCount = 1234567;
  R->StoredMatchCount = 100000;
  const char16_t thousands = ThousandSeparator();
  SetThousandSeparator(u',');
  auto d = BuildDocument(*R, MainViewOptions(), nullptr, true);
  SetThousandSeparator(thousands);
  EXPECT_EQ(Text(*d), s.UnexpectedError + u"\r\n/x/y.txt\r\n" + Format(s.RegexTooComplexSection, {u"/x/z.txt"}) +
                          u"\r\n" + s.CatastrophicBacktracking + u"\r\n" + s.TooManyMatches + u"\r\n" +
                          Format(s.AllReplacedFirstShown, {1234567.0, 100000.0}) + u"\r\n" + s.QuickExecuteAdvice +
                          u"\r\n" + s.QuickExecuteNote + u"\r\n");
  EXPECT_NE(Text(*d).find(u"1,234,567"), std::u16string::npos);
  // A run that ran out of memory shows that alone, in the full text too.
  R->AddError(bqeOutOfMemory, u"", false);
  EXPECT_EQ(Text(*BuildDocument(*R, MainViewOptions())),
            s.OutOfMemory + u"\r\n" + s.QuickExecuteAdvice + u"\r\n" + s.QuickExecuteNote + u"\r\n");
}

}  // namespace
}  // namespace vtq::test
