// The sorted views of result-file lists: counted, tree order and dated, their
// incremental updates and the order codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filesearch/model/results_file_list.h"
#include "filesearch/model/results_target.h"
#include "results_test_support.h"

namespace vtq {
namespace {

// Fills result-file lists from a small folder tree and reads them back through their order codes.
// Codes 0 and 1 concern arrival order, 2 and 3 tree order, 4 and 5 the match count, 6 and 7 the
// date, the odd code of a pair standing for the reverse. A sorted view covers only the files
// placed by its last update, so the tests call PrepareOrder or an Update method after adding files
// and before reading.
class ResultsFileListTest : public testing_support::ResultsTreeTest {
 protected:
  // A source on the node of Path with Count matches.
  TResultsFileSource* Source(const std::string& Path, int32_t Count = 0, TDateTime Date = 0) {
    // Returned as a raw pointer: a list constructed with true takes ownership, and with false the
    // caller has to keep the source and free it.
    auto* s = new TResultsFileSource();
    s->FileNode = Add(Path, Date);
    s->Path = s->FileNode->GetFullPath(false);
    s->HasData = true;
    s->MatchCount = Count;
    return s;
  }
  static std::vector<std::string> Names(const TResultsFileList<TResultsFileSource>& L, int32_t Order,
                                        bool ForView = false) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < L.GetCount(); ++i) {
      // The two getters differ for code 1, which only GetOrderedForView reads backwards.
      const TResultsFileSource* f = ForView ? L.GetOrderedForView(i, Order) : L.GetOrdered(i, Order);
      out.push_back(Utf16ToUtf8(f->FileNode->Name));
    }
    return out;
  }
};

using TNames = std::vector<std::string>;

TEST_F(ResultsFileListTest, CountedViewAscendsAndOrderFiveDescends) {
  TResultsFileList<TResultsFileSource> list(true);
  list.Add(Source("d/a", 5));
  list.Add(Source("d/b", 2));
  list.Add(Source("d/c", 5));
  list.PrepareOrder(4);
  EXPECT_EQ(Names(list, 4), (TNames{"b", "a", "c"}));
  // Order 5 is the ascending view read from its end. The files with 5 matches, a and c, stand in
  // arrival order in the view and so come out as c, a here.
  EXPECT_EQ(Names(list, 5), (TNames{"c", "a", "b"}));
  EXPECT_EQ(list.CountedDone, 3);
}

TEST_F(ResultsFileListTest, UpdatesPlaceOnlyTheNewcomers) {
  TResultsFileList<TResultsFileSource> list(true);
  TResultsFileSource* a = Source("d/m");
  list.Add(a);
  list.Add(Source("d/x"));
  list.UpdateAlpha();
  EXPECT_EQ(Names(list, 2), (TNames{"m", "x"}));
  // Renamed behind the view's back: the placed files are not compared again.
  a->FileNode->Name = u"z";
  list.Add(Source("d/n"));
  // Add leaves the view alone: two files are placed and the third waits for the update.
  EXPECT_EQ(list.AlphaDone, 2);
  list.UpdateAlpha();
  EXPECT_EQ(list.AlphaDone, 3);
  // "z" still stands before "x", where it was placed as "m". A full sort would have given n, x, z.
  EXPECT_EQ(Names(list, 2), (TNames{"n", "z", "x"}));
  EXPECT_EQ(Names(list, 3), (TNames{"x", "z", "n"}));
}

TEST_F(ResultsFileListTest, ArrivalOrderAndItsReverse) {
  TResultsFileList<TResultsFileSource> list(true);
  for (const char* p : {"d/b", "d/a", "d/c"}) list.Add(Source(p));
  for (int32_t order : {0, 1}) {
    EXPECT_EQ(Names(list, order), (TNames{"b", "a", "c"}));
  }
  EXPECT_EQ(Names(list, 0, true), (TNames{"b", "a", "c"}));
  EXPECT_EQ(Names(list, 1, true), (TNames{"c", "a", "b"}));
  EXPECT_EQ(list.IndexOf(list.GetFiles(2)), 2);
  EXPECT_EQ(list.IndexOf(nullptr), -1);
  // Valid indexes are 0 to 2 here, so 3 is the first one that throws.
  EXPECT_THROW(list.GetFiles(3), EListError);
  EXPECT_THROW(list.GetAlpha(0), EListError);  // the view was never brought up to date
}

TEST_F(ResultsFileListTest, DatedViewPutsNewcomersBeforeEqualDates) {
  TResultsFileList<TResultsFileSource> list(true);
  const TDateTime d1 = Day(2024, 1, 1), d2 = Day(2025, 1, 1);
  list.Add(Source("d/old", 0, d1));
  list.Add(Source("d/new", 0, d2));
  list.UpdateDated();
  list.Add(Source("d/same", 0, d1));
  // A folder's results: date 0.
  auto* folder = new TResultsFileSource();
  // The trailing slash makes this node a folder. Its date of 0 puts it after all dated files in
  // the newest-first view.
  folder->FileNode = Add("d/sub/");
  list.Add(folder);
  list.Add(Source("d/same2", 0, d1));
  list.UpdateDated();
  // Newcomers with an equal date go in front of "old", which was already placed, but keep their
  // arrival order among themselves: same, then same2.
  EXPECT_EQ(Names(list, 6), (TNames{"new", "same", "same2", "old", "sub"}));
  EXPECT_EQ(Names(list, 7), (TNames{"sub", "old", "same2", "same", "new"}));
}

TEST_F(ResultsFileListTest, TreeOrderPutsFilesBeforeFoldersAndDigitsByValue) {
  TResultsFileList<TResultsFileSource> list(true);
  for (const char* p : {"r/s/deep", "r/f10", "r/f9", "a/top", "r/F2"}) list.Add(Source(p));
  list.UpdateAlpha();
  std::vector<std::string> paths;
  for (int32_t i = 0; i < list.GetCount(); ++i) paths.push_back(Utf16ToUtf8(list.GetAlpha(i)->FileNode->GetRelativePath(Drive, false)));
  // Letter case is ignored and digits compare as numbers, so F2 comes before f9 and f9 before f10.
  // The files of r precede its subfolder s.
  EXPECT_EQ(paths, (TNames{"a/top", "r/F2", "r/f9", "r/f10", "r/s/deep"}));
}

TEST_F(ResultsFileListTest, ApplyOrderRewritesANonOwningList) {
  // Declared before the list so that it is destroyed after it; the list holds plain pointers to
  // these sources.
  std::vector<std::unique_ptr<TResultsFileSource>> owned;
  TResultsFileList<TResultsFileSource> list(false);
  for (const char* p : {"d/b", "d/c", "d/a"}) {
    owned.emplace_back(Source(p));
    list.Add(owned.back().get());
  }
  // Rewrites the arrival order itself to the reversed tree order, which is why code 0 then reads
  // c, b, a.
  list.ApplyOrder(3);
  EXPECT_EQ(Names(list, 0), (TNames{"c", "b", "a"}));
  // The views stay valid.
  EXPECT_EQ(Names(list, 2), (TNames{"a", "b", "c"}));
  list.ApplyOrder(1);  // no order of its own: unchanged
  EXPECT_EQ(Names(list, 0), (TNames{"c", "b", "a"}));
}

TEST_F(ResultsFileListTest, TargetsListByResultCount) {
  TResultsFileList<TResultsFileTarget> list(true);
  std::vector<std::unique_ptr<TResultsFileSource>> sources;
  std::vector<std::unique_ptr<TResultsMatch>> matches;
  for (int32_t n : {3, 1, 2}) {
    auto* t = new TResultsFileTarget();
    for (int32_t i = 0; i < n; ++i) {
      matches.push_back(std::make_unique<TResultsMatch>());
      // Each replacement adds one to the target's result count, so the targets hold 3, 1 and 2
      // results and order 5 has to list them as 3, 2, 1.
      t->AddReplacement(matches.back().get());
    }
    list.Add(t);
  }
  list.PrepareOrder(5);
  EXPECT_EQ(list.GetOrdered(0, 5)->GetResultCount(), 3);
  EXPECT_EQ(list.GetOrdered(2, 5)->GetResultCount(), 1);
}

}  // namespace
}  // namespace vtq
