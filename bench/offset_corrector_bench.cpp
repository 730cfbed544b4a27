// Mapping an ascending series of offsets through several passes of
// replacements (the file search re-mapping its earlier results): the
// multi-segment mappers with one moving cursor per pass, beside the plain
// baseline that maps each offset on its own through the range form. The
// counters give the time per offset and the ratio to the baseline.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "editor/offsets/offset_corrector.h"

namespace {

using namespace vtq;

double Seconds(const std::function<void()>& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Four passes of Changes replacements each over a text of 100 units per change.
void Fill(TOffsetCorrector& c, int32_t changes) {
  std::mt19937 rng(109);
  for (int pass = 0; pass < 4; ++pass) {
    c.StartSegment();
    int32_t at = 0;
    for (int32_t i = 0; i < changes; ++i) {
      at += 50 + int32_t(rng() % 50);
      c.AddReplacement(at, 5, int32_t(rng() % 10));
      at += 10;
    }
  }
  c.StartSegment();
}

void BM_OffsetCorrectorSeries(benchmark::State& state) {
  const int32_t changes = int32_t(state.range(0));
  TOffsetCorrector c;
  Fill(c, changes);
  const int32_t offsets = 10000, end = changes * 100;
  double ours = 0, baseline = 0;
  int64_t sum = 0;
  for (auto _ : state) {
    ours += Seconds([&] {
      TOffsetCorrectorMultiLinearToAfter toAfter(&c);
      TOffsetCorrectorMultiLinearToBefore toBefore(&c);
      for (int32_t i = 0; i < offsets; ++i) sum += toAfter.Correct(int32_t(int64_t(i) * end / offsets));
      for (int32_t i = 0; i < offsets; ++i) sum += toBefore.Correct(int32_t(int64_t(i) * end / offsets));
    });
    baseline += Seconds([&] {
      for (int32_t i = 0; i < offsets; ++i)
        sum += c.BeforeToAfterRange(int32_t(int64_t(i) * end / offsets), 0, c.ChangeCount());
      for (int32_t i = 0; i < offsets; ++i) sum += c.AfterToBefore(int32_t(int64_t(i) * end / offsets), c.ChangeCount(), 0);
    });
  }
  benchmark::DoNotOptimize(sum);
  state.counters["ns_per_offset"] = ours / double(state.iterations()) / double(2 * offsets) * 1e9;
  state.counters["ratio_vs_range_form"] = ours / baseline;
}
BENCHMARK(BM_OffsetCorrectorSeries)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
