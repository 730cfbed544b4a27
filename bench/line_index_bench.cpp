// One keystroke's move of the line starts after it in the paragraph index of a
// file of 100 MiB in lines of about 80 characters (2.24 million entries):
// the index's pending move beside the reference, the same move entry by entry
// in a plain array. Each iteration types at one place; every 64th jumps
// elsewhere. Prints the microseconds per key of both and their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "editor/text/line_index.h"

namespace vtq {
namespace {

constexpr int32_t kEntries = 2240000;

TKVEditorLineBreakArray Starts() {
  TKVEditorLineBreakArray a;
  a.reserve(kEntries);
  for (int32_t k = 0; k < kEntries; ++k) a.push_back({k * 47, lbLF});
  return a;
}

void BM_LineStartsMoveAfterAKey(benchmark::State& state) {
  TKVEditorLineBreakArray plain = Starts();
  TLineIndex index(Starts());
  double ours = 0, reference = 0;
  int64_t keys = 0;
  uint32_t seed = 5;
  size_t place = kEntries / 2;
  for (auto _ : state) {
    if (keys % 64 == 0) {
      seed = seed * 1103515245u + 12345u;
      place = (seed >> 8) % kEntries;
    }
    const auto t0 = std::chrono::steady_clock::now();
    index.ShiftFrom(place, 1);
    const auto t1 = std::chrono::steady_clock::now();
    for (size_t k = place; k < plain.size(); ++k) plain[k].offset += 1;
    const auto t2 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(plain.data());
    benchmark::DoNotOptimize(index[kEntries - 1]);
    ours += std::chrono::duration<double, std::micro>(t1 - t0).count();
    reference += std::chrono::duration<double, std::micro>(t2 - t1).count();
    ++keys;
  }
  if (index[kEntries - 1] != plain[kEntries - 1]) state.SkipWithError("the index and the plain array differ");
  state.counters["key_us"] = ours / static_cast<double>(keys);
  state.counters["plain_key_us"] = reference / static_cast<double>(keys);
  state.counters["ratio"] = reference > 0 ? ours / reference : 0;
}

BENCHMARK(BM_LineStartsMoveAfterAKey)->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vtq
