// The results of a run: hand-over through the queue, the memory budget, the
// unique matches over all files, quick mode, errors and targets.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "filesearch/model/brontavel_action.h"
#include "filesearch/model/brontavel_results.h"
#include "results_test_support.h"

namespace vtq {
namespace {

// Builds finished sources for the tests. Counted fills the list of unique matches and Recorded
// adds match records, which lets a test choose the form in which results reach the hand-over.
// Global turns the merged matches into one line of text for comparison.
class BrontavelResultsTest : public testing_support::ResultsTreeTest {
 protected:
  // A finished source with unique matches counted from Texts.
  std::unique_ptr<TResultsFileSource> Counted(TBrontavelResults& R, const std::string& Path,
                                              const std::vector<std::u16string>& Texts) {
    auto s = R.CreateSourceFile(Add(Path));
    for (const auto& t : Texts) s->AddUniqueMatch(t, true);
    // Folds the added texts into counted entries before the source is handed over: x, x, y becomes
    // x with 2 and y with 1.
    s->BuildUniqueMatches(true, false);
    // A source without texts is still a valid file to hand over, but it must not count among the
    // files with results.
    if (!Texts.empty()) s->SetHasResults();
    return s;
  }
  // A finished source with one match record per text.
  std::unique_ptr<TResultsFileSource> Recorded(TBrontavelResults& R, const std::string& Path,
                                               const std::vector<std::u16string>& Texts) {
    auto s = R.CreateSourceFile(Add(Path));
    int32_t pos = 0;
    for (const auto& t : Texts) {
      s->AddMatch(pos, pos + int32_t(t.size()), 0, t, {}, 0, 0);
      // Matches start ten positions apart, at 0, 10, 20, so the short texts used here do not
      // overlap.
      pos += 10;
    }
    if (!Texts.empty()) s->SetHasResults();
    return s;
  }
  static std::string Global(const TBrontavelResults& R, bool Counted) {
    std::string out;
    // Both orders hold the same entries, so the alphabetical count serves as the limit for either.
    // An entry is its text followed directly by its count, as in "x5 y1".
    for (int32_t i = 0; i < R.GetUniqueAlphaCount(); ++i) {
      const TResultsUniqueGlobalMatch* g = Counted ? R.GetUniqueMatchesCounted(i) : R.GetUniqueMatchesAlpha(i);
      if (!out.empty()) out += ' ';
      out += Utf16ToUtf8(g->Text) + std::to_string(g->Count);
    }
    return out;
  }
};

TEST_F(BrontavelResultsTest, SourcesPointAtTheirNodes) {
  TBrontavelResults r;
  TFSFolder* node = Add("dir/f.txt");
  auto s = r.CreateSourceFile(node);
  EXPECT_EQ(node->SourceResults, s.get());
  EXPECT_EQ(s->Path, node->GetFullPath(false));
  auto folder = r.CreateSourceFile(Add("dir/"));
  EXPECT_EQ(folder->Path.back(), u'/');
  // The node outlives its source, so destroying the source has to clear the link or the tree would
  // keep a pointer to freed memory.
  s.reset();
  EXPECT_EQ(node->SourceResults, nullptr);
}

TEST_F(BrontavelResultsTest, AFileHandedOverWhileReadWaitsInTheQueue) {
  TBrontavelResults r;
  // The read lock is held by this same thread, so the hand-over may not wait for write access or
  // the test would hang. It puts the file in the queue and returns.
  r.Lock.StartRead();
  r.AddResultsFile(Recorded(r, "a", {u"x"}), 0);
  r.AddResultsFile(Recorded(r, "b", {u"y", u"z"}), 0);
  EXPECT_EQ(r.PendingCount(), 2u);
  EXPECT_EQ(r.Files.GetCount(), 0);
  r.Lock.EndRead();
  // With the lock free, this call first adds the two waiting files and then its own, which keeps
  // the order a, b, c. The file c has no matches: it is listed but not counted as one with
  // results.
  r.AddResultsFile(Recorded(r, "c", {}), 0);
  EXPECT_EQ(r.PendingCount(), 0u);
  ASSERT_EQ(r.Files.GetCount(), 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(r.Files.GetFiles(i)->FileNode->Name, std::u16string(1, char16_t(u'a' + i)));
  EXPECT_EQ(r.FileWithResultsCount, 2);
  EXPECT_EQ(r.TotalMatchCount, 3);
  EXPECT_EQ(r.StoredMatchCount, 3);

  // Flush adds what is left.
  r.Lock.StartRead();
  r.AddResultsFile(Recorded(r, "d", {u"w"}), 0);
  r.Lock.EndRead();
  // Set by hand to show that Flush works the flag out again instead of leaving it.
  r.OverBudget = true;
  r.Flush();
  EXPECT_EQ(r.Files.GetCount(), 4);
  EXPECT_FALSE(r.OverBudget);  // every counted match has its record
}

TEST_F(BrontavelResultsTest, TheBudgetCountsHalfMegabytes) {
  struct TCase {
    int64_t Bytes;
    bool Over;
  } cases[] = {{52953087, false}, {52953088, true}, {0, false}};
  // A half megabyte is 524288 bytes, and 101 of them make 52953088. With a limit of 100 that is
  // the first amount over it; one byte less is still 100 full units and within the budget.
  for (const TCase& c : cases) {
    TBrontavelResults r;
    r.ResultsMemoryUsage = 100;
    EXPECT_EQ(r.AddMemory(c.Bytes), c.Over) << c.Bytes;
    EXPECT_EQ(r.OverBudget.load(), c.Over) << c.Bytes;
  }
  // The limit is not set here, and the default gives the same border. The amounts of separate
  // calls add up, so the single last byte tips it over.
  TBrontavelResults r;
  EXPECT_FALSE(r.AddMemory(52953087));
  EXPECT_TRUE(r.AddMemory(1));
  EXPECT_EQ(r.MemoryUsed(), 52953088);
}

TEST_F(BrontavelResultsTest, HandOverCountsMemoryExceptWhereNothingIsKept) {
  struct TCase {
    TActionType Type;
    uint8_t RunMode;
    bool Counted;
  } cases[] = {{TActionType::Search, 0, true},   {TActionType::Search, 2, false},
               {TActionType::Find, 0, false},    {TActionType::Findname, 1, false},
               {TActionType::Merge, 1, false},   {TActionType::Replace, 1, true}};
  for (const TCase& c : cases) {
    TBrontavelResults r;
    r.ActionType = c.Type;
    r.RunMode = c.RunMode;
    auto s = Recorded(r, "m.txt", {u"abc"});
    // Measured before the source is moved away. The 100 passed to the hand-over is subtracted from
    // the usage, so only the rest is added; where nothing is kept the total stays 0.
    const int64_t usage = s->GetMemoryUsage();
    r.AddResultsFile(std::move(s), 100);
    EXPECT_EQ(r.MemoryUsed(), c.Counted ? usage - 100 : 0) << int(c.Type);
  }
}

TEST_F(BrontavelResultsTest, GroupedFilesMergeIntoTheGlobalList) {
  TBrontavelResults r;
  r.GroupMatches = r.GroupFiles = true;
  r.CaseSensitive = true;
  r.AddResultsFile(Counted(r, "1", {u"x", u"x", u"y"}), 0);
  r.AddResultsFile(Counted(r, "2", {u"x", u"x", u"x"}), 0);
  r.BuildGlobalUnique(true, true);
  // The files contribute x2 y1 and x3, which gives x5 y1 and a total of 6 matches.
  EXPECT_EQ(Global(r, false), "x5 y1");
  EXPECT_EQ(r.UniqueCount, 2);
  EXPECT_EQ(r.TotalMatchCount, 6);
  // Only the global counts remain.
  EXPECT_EQ(r.Files.GetFiles(0)->GetUniqueAlphaCount(), 0);
  // The entry y has one match, below the minimum of 2, so it goes. Its match moves from the total
  // to the dropped count: 6 becomes 5 and 1.
  r.PruneGlobalBelow(2);
  EXPECT_EQ(Global(r, false), "x5");
  EXPECT_EQ(r.TotalMatchCount, 5);
  EXPECT_EQ(r.DroppedMatchCount, 1);
  EXPECT_EQ(r.DroppedUniqueCount, 1);
  EXPECT_EQ(r.UniqueCount, 1);
}

TEST_F(BrontavelResultsTest, GlobalCountedOrderKeepsKeyOrderAmongEqualCounts) {
  TBrontavelResults r;
  r.GroupMatches = r.GroupFiles = true;
  r.CaseSensitive = true;
  // The texts d and b occur 200 times each and d is added first, so neither the input order nor
  // the count can put b ahead of d; only the key can.
  std::vector<std::u16string> texts{u"a", u"c"};
  for (int i = 0; i < 200; ++i) {
    texts.push_back(u"d");
    texts.push_back(u"b");
  }
  r.AddResultsFile(Counted(r, "f", texts), 0);
  r.BuildGlobalUnique(true, true);
  EXPECT_EQ(Global(r, true), "a1 c1 b200 d200");
}

TEST_F(BrontavelResultsTest, BuildingFromRecordsGivesEachGlobalMatchItsFiles) {
  TBrontavelResults r;
  r.GroupMatches = true;  // files not grouped: built on demand
  r.CaseSensitive = true;
  // Names and dates are chosen so that the orders disagree: the older file is handed over first
  // but comes last by path, by date with the newest first, and by count.
  TFSFolder* old = Add("z/old.txt", Day(2020, 1, 1));
  TFSFolder* fresh = Add("a/new.txt", Day(2024, 1, 1));
  auto s1 = r.CreateSourceFile(old);
  s1->AddMatch(0, 1, 0, u"k", {}, 0, 0);
  s1->AddMatch(2, 3, 0, u"k", {}, 0, 0);
  s1->SetHasResults();
  auto s2 = r.CreateSourceFile(fresh);
  s2->AddMatch(0, 1, 0, u"k", {}, 0, 0);
  s2->AddMatch(5, 6, 0, u"j", {}, 0, 0);
  s2->SetHasResults();
  r.AddResultsFile(std::move(s1), 0);
  r.AddResultsFile(std::move(s2), 0);
  // The hand-over only marks the global list as out of date. It has to be built before the getters
  // below can be used.
  EXPECT_TRUE(r.GlobalStale);
  r.BuildGlobalUnique(true, false);
  EXPECT_EQ(Global(r, false), "j1 k3");
  // Index 1, because j sorts before k. The three matches of k are two from the old file and one
  // from the new.
  const TResultsUniqueGlobalMatch* k = r.GetUniqueMatchesAlpha(1);
  ASSERT_EQ(k->FileCount, 2);
  EXPECT_TRUE(k->HasMatches);
  EXPECT_EQ(k->Matches.size(), 3u);
  EXPECT_EQ(k->GetFiles(0)->File->FileNode, old);
  EXPECT_EQ(k->GetFilesAlpha(0)->File->FileNode, fresh);  // a/ before z/
  EXPECT_EQ(k->GetFilesDated(0)->File->FileNode, fresh);
  EXPECT_EQ(k->GetFilesCounted(0)->File->FileNode, fresh);  // 1 before 2
  EXPECT_EQ(k->GetFilesCounted(0)->GlobalMatch, k);
}

TEST_F(BrontavelResultsTest, QuickModeKeepsOnlyTheCounts) {
  TBrontavelResults r;
  r.RunMode = 2;
  auto s = Recorded(r, "q", {u"a", u"b"});
  s->SetContextScope(0, 0);
  s->InsertContext(0, 1, u"ab", {}, 0, 2);
  // The pointer stays usable after the move because the results keep the source. The context added
  // above gives the hand-over something to discard besides the records.
  TResultsFileSource* raw = s.get();
  r.AddResultsFile(std::move(s), 0);
  EXPECT_TRUE(raw->Matches.empty());
  EXPECT_EQ(raw->GetContextCount(), 0);
  EXPECT_EQ(raw->MatchCount, 2);
  EXPECT_EQ(r.TotalMatchCount, 2);
  EXPECT_EQ(r.MemoryUsed(), 0);
}

TEST_F(BrontavelResultsTest, SkippedFilesCountApart) {
  TBrontavelResults r;
  auto s = Recorded(r, "s", {u"a"});
  // The source already has a match and is flagged as having results, yet once skipped it adds to
  // neither count.
  s->MarkSkipped();
  r.AddResultsFile(std::move(s), 0);
  EXPECT_EQ(r.SkippedFileCount, 1);
  EXPECT_EQ(r.FileWithResultsCount, 0);
  EXPECT_EQ(r.TotalMatchCount, 0);
}

TEST_F(BrontavelResultsTest, ErrorsKeepTheirOrderAndTheLockAsTold) {
  TBrontavelResults r;
  r.AddError(bqeFileOpen, u"one", false);
  r.Lock.StartWrite();
  r.AddError(bqeFileRead, u"two", true);  // the caller holds the lock
  // Shows that AddError did not release the lock: the caller who said it holds the lock still
  // does. With false, as in the first call, AddError has to see to the locking itself.
  EXPECT_FALSE(r.Lock.TryStartWrite());
  r.Lock.EndWrite();
  ASSERT_EQ(r.GetErrorCount(), 2);
  EXPECT_EQ(r.GetErrorTypes(1), bqeFileRead);
  EXPECT_EQ(r.GetErrorDetails(0), u"one");
  EXPECT_THROW(r.GetErrorTypes(2), EListError);
}

TEST_F(BrontavelResultsTest, AddTargetPointsEverythingAtTheTarget) {
  for (TActionType type : {TActionType::Replace, TActionType::Merge}) {
    TBrontavelResults r;
    r.ActionType = type;
    auto single = Recorded(r, "one", {u"a"});
    auto other = Recorded(r, "two", {u"b"});
    TResultsFileSource* s1 = single.get();
    TResultsFileSource* s2 = other.get();
    auto t = std::make_unique<TResultsFileTarget>();
    s1->GetMatches(0)->AddToTarget(t.get(), 0, 1, false);
    TResultsUniqueMatch item;
    t->AddCollected(&item);
    TResultsFileTarget* raw = t.get();
    auto merged = std::make_unique<TResultsFileTarget>();
    merged->AddSourceFile(s1);
    merged->AddSourceFile(s2);
    TResultsFileTarget* mergedRaw = merged.get();
    // Links the target to s2 as its source, while its match comes from s1 and its collected item
    // is a local. The three checks after the hand-over cover these three ways of reaching a
    // target.
    t->Source = s2;
    r.AddResultsFile(std::move(single), 0);
    r.AddResultsFile(std::move(other), 0);
    r.AddResultsFile(std::move(t), 0);
    EXPECT_EQ(s2->Target, raw);
    EXPECT_EQ(s1->GetMatches(0)->Target, raw);
    EXPECT_EQ(item.Target, raw);
    r.AddResultsFile(std::move(merged), 0);
    EXPECT_EQ(r.Targets.GetCount(), 2);
    // Files listed in a target as its sources are pointed at it only by a merge. For a replace s1
    // keeps no target of its own, even though its match has one.
    EXPECT_EQ(s1->Target, type == TActionType::Merge ? mergedRaw : nullptr);
  }
}

TEST_F(BrontavelResultsTest, ConfigureReadsTheAction) {
  struct TCase {
    TActionType Type;
    bool Group;
    TContextType Context;
    TSectionType Section;
    bool Numbering;
    TSearchType Search;
    bool LineNumbers, GroupMatches, Hex;
    int32_t Minimum;
  } cases[] = {
      {TActionType::Search, false, TContextType::Line, TSectionType::WholeFile, true, TSearchType::Literal, true, false, false, 0},
      {TActionType::Search, true, TContextType::Line, TSectionType::WholeFile, true, TSearchType::Hex, false, true, true, 3},
      {TActionType::Find, true, TContextType::Line, TSectionType::WholeFile, true, TSearchType::HexList, false, false, true, 0},
      {TActionType::Replace, false, TContextType::Record, TSectionType::Line, true, TSearchType::Regex, false, false, false, 0},
      {TActionType::Replace, false, TContextType::Section, TSectionType::LineBreaks, true, TSearchType::Regex, true, false, false, 0},
      {TActionType::Simple, false, TContextType::None, TSectionType::WholeFile, false, TSearchType::Regex, false, false, false, 0},
  };
  // Every action asks for a minimum of 3, but only the grouped search takes it over; a find
  // ignores grouping altogether. Grouping the search also turns line numbers off. The record
  // context has none either, while a section context over line breaks does. Both Hex and HexList
  // count as a hex search.
  for (const TCase& c : cases) {
    TBrontavelAction a;
    a.ActionType = c.Type;
    a.GroupMatches = c.Group;
    a.CollectMinimum = 3;
    a.Context.ContextType = c.Context;
    a.Context.Numbering = c.Numbering;
    a.Section.SectionType = c.Section;
    a.SearchType = c.Search;
    TBrontavelResults r;
    r.Configure(a);
    EXPECT_EQ(r.LineNumbers, c.LineNumbers) << int(c.Type);
    EXPECT_EQ(r.GroupMatches, c.GroupMatches) << int(c.Type);
    EXPECT_EQ(r.HexSearch, c.Hex) << int(c.Type);
    EXPECT_EQ(r.CollectMinimum, c.Minimum) << int(c.Type);
  }
}

}  // namespace
}  // namespace vtq
