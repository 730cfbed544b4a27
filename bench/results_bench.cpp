// The file-search results at scale: collecting a million distinct unique
// matches in one file, the unique matches over 10,000 files that share
// 100,000 texts, and the three sorted views over a million result files
// updated in steps of 10,000 as a run adds them. Each case runs beside
// std::sort of the same keys with the same comparison in the same run and
// prints the ratio; the ratio stays flat when the size grows tenfold.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "filesearch/model/brontavel_results.h"
#include "filesearch/model/file_selection.h"
#include "filesearch/model/fs_tree.h"
#include "filesearch/model/results_file.h"
#include "filesearch/model/results_file_list.h"
#include "platform/drives.h"
#include "platform/user_collation.h"

namespace {

using namespace vtq;

double Seconds(const std::function<void()>& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Distinct texts "w" + a number, shuffled.
std::vector<std::u16string> Texts(int64_t N, uint32_t Seed) {
  std::vector<std::u16string> texts;
  texts.reserve(size_t(N));
  for (int64_t i = 0; i < N; ++i) {
    const std::string s = "w" + std::to_string(i * 7919 % N);
    texts.emplace_back(s.begin(), s.end());
  }
  std::shuffle(texts.begin(), texts.end(), std::mt19937(Seed));
  return texts;
}

// The reference: the same texts sorted by the same collation keys.
double ReferenceSort(const std::vector<std::u16string>& Texts) {
  return Seconds([&] {
    std::vector<std::wstring> keys;
    keys.reserve(Texts.size());
    for (const auto& t : Texts) keys.push_back(UserCollationKey(t, true));
    std::sort(keys.begin(), keys.end(),
              [](const std::wstring& a, const std::wstring& b) { return CompareUserCollationKeys(a, b) < 0; });
    benchmark::DoNotOptimize(keys.data());
  });
}

void BM_ResultsFileUnique(benchmark::State& state) {
  SetUserCollation("C.UTF-8");
  const auto texts = Texts(state.range(0), 1);
  double ours = 0, reference = 0;
  for (auto _ : state) {
    ours += Seconds([&] {
      TResultsFileSource f;
      for (const auto& t : texts) f.AddUniqueMatch(t, true);
      f.BuildUniqueMatches(true, false);
      benchmark::DoNotOptimize(f.GetUniqueMatchesCounted(0));
    });
    reference += ReferenceSort(texts);
  }
  state.counters["ns_per_text"] = ours / double(state.iterations()) / double(texts.size()) * 1e9;
  state.counters["ratio_vs_std_sort"] = ours / reference;
}
BENCHMARK(BM_ResultsFileUnique)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Files files, each holding 10 texts of a pool of Pool shared texts.
void BM_ResultsGlobalUnique(benchmark::State& state) {
  SetUserCollation("C.UTF-8");
  const int64_t files = state.range(0), pool = state.range(1);
  const auto texts = Texts(pool, 2);
  std::vector<std::u16string> perFile;
  double ours = 0, reference = 0;
  for (auto _ : state) {
    std::mt19937 rng(3);
    ours += Seconds([&] {
      TBrontavelResults r;
      r.GroupMatches = true;
      r.CaseSensitive = true;
      for (int64_t i = 0; i < files; ++i) {
        auto s = std::make_unique<TResultsFileSource>();
        for (int k = 0; k < 10; ++k) {
          const auto& t = texts[size_t(rng() % uint32_t(pool))];
          s->AddMatch(k * 10, k * 10 + 5, 0, t, {}, 0, 0);
        }
        s->Matched = true;
        r.AddResultsFile(std::move(s), 0);
      }
      r.BuildGlobalUnique(true, false);
      benchmark::DoNotOptimize(r.GetUniqueMatchesCounted(0));
    });
    std::vector<std::u16string> all;
    for (int64_t i = 0; i < files * 10; ++i) all.push_back(texts[size_t(i % pool)]);
    reference += ReferenceSort(all);
  }
  state.counters["ratio_vs_std_sort"] = ours / reference;
}
BENCHMARK(BM_ResultsGlobalUnique)
    ->Args({1000, 10000})
    ->Args({10000, 100000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// N files in 1,000 folders, their results arriving in steps of 10,000 with
// the three views brought up to date after each step.
void BM_ResultsFileViews(benchmark::State& state) {
  const int64_t n = state.range(0);
  TMountTableDrives drives{std::vector<TMountEntry>{}};
  SetDriveProvider(&drives);
  double ours = 0, reference = 0;
  for (auto _ : state) {
    auto sel = std::make_unique<TBrontavelFileSelection>(true);
    TFSFolder* drive = sel->GetDrives(0);
    std::vector<TFSFolder*> nodes;
    nodes.reserve(size_t(n));
    const int64_t perFolder = n / 1000;
    for (int64_t d = 0; d < 1000; ++d) {
      auto folder = std::make_unique<TFSFolder>(drive, sel.get());
      const std::string name = "d" + std::to_string(d);
      folder->Name.assign(name.begin(), name.end());
      TFSFolder* f = drive->InsertSorted(std::move(folder));
      for (int64_t i = 0; i < perFolder; ++i) {
        auto file = std::make_unique<TFSFile>(f, sel.get());
        const std::string fn = "f" + std::to_string(i);
        file->Name.assign(fn.begin(), fn.end());
        file->FileDate = double((d * 7 + i * 13) % 5000);
        nodes.push_back(f->InsertSorted(std::move(file)));
      }
    }
    std::shuffle(nodes.begin(), nodes.end(), std::mt19937(4));
    std::vector<std::unique_ptr<TResultsFileSource>> sources;
    for (size_t i = 0; i < nodes.size(); ++i) {
      sources.push_back(std::make_unique<TResultsFileSource>());
      sources.back()->FileNode = nodes[i];
      sources.back()->MatchCount = int64_t(i * 31 % 1000);
    }
    ours += Seconds([&] {
      TResultsFileList<TResultsFileSource> list(false);
      for (size_t i = 0; i < sources.size(); ++i) {
        list.Add(sources[i].get());
        if ((i + 1) % 10000 == 0 || i + 1 == sources.size()) {
          list.UpdateAlpha();
          list.UpdateCounted();
          list.UpdateDated();
        }
      }
      benchmark::DoNotOptimize(list.GetAlpha(0));
    });
    reference += Seconds([&] {
      std::vector<TResultsFileSource*> keys;
      for (const auto& s : sources) keys.push_back(s.get());
      auto a = keys, c = keys, d = keys;
      std::sort(a.begin(), a.end(), [](const TResultsFile* x, const TResultsFile* y) { return CompareResultNodes(x, y) < 0; });
      std::sort(c.begin(), c.end(), [](const TResultsFile* x, const TResultsFile* y) { return x->GetResultCount() < y->GetResultCount(); });
      std::sort(d.begin(), d.end(), [](const TResultsFile* x, const TResultsFile* y) { return x->GetFileDate() > y->GetFileDate(); });
      benchmark::DoNotOptimize(a.data());
    });
    sources.clear();
    sel.reset();
  }
  SetDriveProvider(nullptr);
  state.counters["ratio_vs_std_sort"] = ours / reference;
}
BENCHMARK(BM_ResultsFileViews)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
