// Workers hand finished files to the run's results while a reader reads them
// and builds the unique lists; afterwards every total is the sum over the
// files. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "filesearch/model/brontavel_results.h"
#include "results_test_support.h"

namespace vtq {
namespace {

// Eight threads hand 400 file results each to one TBrontavelResults while a reader thread
// repeatedly checks it. The reader first takes the lock shared to compare the match total with the
// listed files, then exclusively to rebuild the unique list and the sorted orders. When all
// threads have ended, Flush brings in what is still pending, and the totals are compared with the
// files and with the workers' own count.
class ResultsConcurrencyTest : public testing_support::ResultsTreeTest {};

TEST_F(ResultsConcurrencyTest, WorkersNeverWaitAndNothingIsLost) {
  constexpr int kWorkers = 8;
  constexpr int kFilesEach = 400;
  // The nodes exist before the run, as the globbing threads make them.
  std::vector<std::vector<TFSFolder*>> nodes(kWorkers);
  for (int w = 0; w < kWorkers; ++w)
    for (int i = 0; i < kFilesEach; ++i)
      nodes[size_t(w)].push_back(Add("w" + std::to_string(w) + "/f" + std::to_string(i), Day(2024, 1, 1 + i % 28)));

  TBrontavelResults r;
  r.GroupMatches = true;
  r.CaseSensitive = true;
  r.ResultsMemoryUsage = 1 << 20;
  std::atomic<int> done{0};
  std::atomic<int64_t> expectedMatches{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w)
    workers.emplace_back([&, w] {
      for (int i = 0; i < kFilesEach; ++i) {
        std::unique_ptr<TResultsFileSource> s;
        {
          // Nodes are read under their drive's lock, as the workers do.
          s = std::make_unique<TResultsFileSource>();
          s->FileNode = nodes[size_t(w)][size_t(i)];
        }
        const int n = (i + w) % 4;
        for (int k = 0; k < n; ++k) {
          // Yields one of the texts "a" to "e": i = 4 and k = 2 give 6 % 5 = 1, so "b". This is
          // why the unique list ends with exactly 5 entries.
          const char16_t text[] = {char16_t(u'a' + (i + k) % 5), 0};
          s->AddMatch(k * 3, k * 3 + 1, 0, text, {}, 0, 0);
        }
        if (n > 0) {
          s->Matched = true;
          s->HasData = true;
        }
        // Only files without matches are skipped, so skipping never takes anything from
        // expectedMatches.
        if (i % 7 == 0 && n == 0) s->MarkSkipped();
        expectedMatches += n;
        r.AddResultsFile(std::move(s), 0);
      }
      ++done;
    });
  std::thread reader([&] {
    int rounds = 0;
    // The minimum of three rounds keeps the checks from being passed over when the workers finish
    // first.
    while (done.load() < kWorkers || rounds < 3) {
      {
        TReadSyncScope read(r.Lock);
        int64_t sum = 0;
        for (TResultsFileSource* f : r.Files)
          if (f->Matched && !f->Skipped) sum += f->MatchCount;
        // Holds in the middle of the run too: a file must enter the list and the total under the
        // same lock, and a pending one counts in neither.
        EXPECT_EQ(sum, r.TotalMatchCount);
      }
      {
        TWriteSyncScope write(r.Lock);
        r.BuildGlobalUnique(true, false);
        r.Files.PrepareOrder(2);
        r.Files.PrepareOrder(5);
        r.Files.PrepareOrder(6);
        // Turns the write lock into a read lock without letting go, so no file can be added
        // between building the lists and checking them.
        write.ToRead();
        int64_t total = 0;
        for (int32_t i = 0; i < r.GetUniqueAlphaCount(); ++i) total += r.GetUniqueMatchesAlpha(i)->Count;
        EXPECT_EQ(total, r.TotalMatchCount);
        for (int32_t i = 0; i < r.Files.GetCount(); ++i) EXPECT_NE(r.Files.GetOrdered(i, 2), nullptr);
      }
      ++rounds;
    }
  });
  for (auto& t : workers) t.join();
  reader.join();
  // Files may still be pending after the last worker has ended, so the final counts are valid only
  // after this call.
  r.Flush();
  EXPECT_EQ(r.PendingCount(), 0u);
  ASSERT_EQ(r.Files.GetCount(), kWorkers * kFilesEach);
  int32_t withResults = 0, skipped = 0;
  int64_t matches = 0;
  for (TResultsFileSource* f : r.Files) {
    if (f->Skipped) ++skipped;
    else if (f->Matched) {
      ++withResults;
      matches += f->MatchCount;
    }
  }
  EXPECT_EQ(r.FileWithResultsCount, withResults);
  EXPECT_EQ(r.SkippedFileCount, skipped);
  EXPECT_EQ(r.TotalMatchCount, matches);
  EXPECT_EQ(r.TotalMatchCount, expectedMatches.load());
  EXPECT_EQ(r.StoredMatchCount, matches);
  r.BuildGlobalUnique(true, false);
  int64_t total = 0;
  for (int32_t i = 0; i < r.GetUniqueAlphaCount(); ++i) total += r.GetUniqueMatchesAlpha(i)->Count;
  EXPECT_EQ(total, matches);
  EXPECT_EQ(r.GetUniqueAlphaCount(), 5);
  r.Files.PrepareOrder(2);
  // Strictly less, so the check also fails if one node appears twice in the tree order.
  for (int32_t i = 1; i < r.Files.GetCount(); ++i)
    EXPECT_LT(CompareResultNodes(r.Files.GetAlpha(i - 1), r.Files.GetAlpha(i)), 0);
}

}  // namespace
}  // namespace vtq
