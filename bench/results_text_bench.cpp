// The results text at scale: building the main view's text for 100,000 files
// with 1,000,000 matches (two per context line), and the incremental build
// after 1 % more files arrived, which copies the unchanged blocks. Each runs
// beside appending the same characters, piece by piece, to a std::u16string
// in the same run, and prints the ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "filesearch/model/brontavel_results.h"
#include "filesearch/results/brontavel_data.h"

namespace {

using namespace vtq;

double Seconds(const std::function<void()>& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Files of five context lines with two matches each.
void AddFiles(TBrontavelResults& Results, int32_t First, int32_t Count) {
  for (int32_t i = First; i < First + Count; ++i) {
    auto f = Results.CreateSourceFile(nullptr);
    const std::string path = "/data/folder" + std::to_string(i % 97) + "/file" + std::to_string(i) + ".txt";
    f->Path.assign(path.begin(), path.end());
    f->SetContextScope(0, 0);
    for (int32_t line = 0; line < 5; ++line) {
      TResultsContext* c =
          f->InsertContext(line, uint32_t(10 * line + 3), u"  value = compute(alpha, beta); // note", {}, 0, 0);
      for (int32_t k : {11, 25}) {
        const int32_t start = line * 100 + k;
        TResultsMatch* m = f->AddMatch(start, start + 5, 0, k == 11 ? u"compu" : u"beta)", {}, 0, 0);
        m->SetContext(c, k);
      }
    }
    f->MatchCount = 10;
    f->Matched = true;
    Results.AddResultsFile(std::move(f), 0);
  }
  Results.Flush();
}

TResultsOptions Options() {
  TResultsOptions o;
  o.FileOrder = TResultsFileOrder::None;  // arrival order: the text, not the sort, is measured
  return o;
}

std::unique_ptr<TBrontavelData> Build(TBrontavelResults& Results, TBrontavelData* Earlier) {
  auto d = std::make_unique<TBrontavelData>();
  d->Settings.ResultsMemoryUsage = 1 << 20;
  d->Results = &Results;
  d->Options = Options();
  d->Build(Earlier);
  return d;
}

// The reference: the document's pieces appended to a string one by one.
double AppendReference(TBrontavelData& D) {
  std::vector<std::u16string> pieces;
  pieces.reserve(size_t(D.RunCount));
  for (int32_t i = 0; i < D.RunCount; ++i) {
    const int32_t end = i + 1 < D.RunCount ? D.SyntaxData->GetSyntax(i + 1).Start : D.Size;
    pieces.push_back(D.GetText(D.SyntaxData->GetSyntax(i).Start, end));
  }
  return Seconds([&] {
    std::u16string text;
    for (const auto& p : pieces) text += p;
    benchmark::DoNotOptimize(text.data());
  });
}

void BM_ResultsTextBuild(benchmark::State& state) {
  const int32_t files = int32_t(state.range(0));
  TBrontavelResults results;
  AddFiles(results, 0, files);
  double ours = 0, reference = 0;
  for (auto _ : state) {
    std::unique_ptr<TBrontavelData> d;
    ours += Seconds([&] { d = Build(results, nullptr); });
    reference += AppendReference(*d);
  }
  state.counters["ratio_vs_u16string_append"] = ours / reference;
}
BENCHMARK(BM_ResultsTextBuild)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ResultsTextIncremental(benchmark::State& state) {
  const int32_t files = int32_t(state.range(0));
  TBrontavelResults results;
  AddFiles(results, 0, files);
  auto first = Build(results, nullptr);
  AddFiles(results, files, files / 100);
  double ours = 0, reference = 0;
  for (auto _ : state) {
    std::unique_ptr<TBrontavelData> d;
    ours += Seconds([&] { d = Build(results, first.get()); });
    reference += AppendReference(*d);
  }
  state.counters["ratio_vs_u16string_append"] = ours / reference;
}
BENCHMARK(BM_ResultsTextIncremental)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
