// One keystroke's move of the line starts after it in the paragraph index of a
// file of 100 MiB in lines of about 80 characters (2.24 million entries):
// the index's pending move beside the reference, the same move entry by entry
// in a plain array. Each iteration types at one place; every 64th jumps
// elsewhere. Prints the microseconds per key of both and their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>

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


// One keystroke that adds or removes a line in the same file: the editor
// moves the tail of the index after the edit (its count of entries in use
// inside a larger array), puts the new entries in and moves the offsets
// after them. The index beside the reference, the same on a plain array
// (a memmove of the tail). Typing goes on in one place; every 64th key
// jumps elsewhere. Prints the microseconds per key of both and their ratio.
void BM_LineEditInTheIndex(benchmark::State& state) {
  TKVEditorLineBreakArray plain = Starts();
  plain.resize(kEntries + 4096);
  TLineIndex index(plain);
  size_t count = kEntries;
  double ours = 0, reference = 0;
  int64_t keys = 0;
  uint32_t seed = 7;
  size_t place = kEntries / 2;
  for (auto _ : state) {
    if (keys % 64 == 0) {
      seed = seed * 1103515245u + 12345u;
      place = (seed >> 8) % (count - 2);
    }
    // Enter, then Backspace: one entry in, one out.
    const bool enter = keys % 2 == 0;
    const size_t tailFrom = enter ? place + 1 : place + 2, tailTo = enter ? place + 2 : place + 1;
    const TKVEditorLineBreak fresh{index.Offset(place) + 1, lbLF};
    const int32_t delta = enter ? 1 : -1;
    const auto t0 = std::chrono::steady_clock::now();
    index.MoveEntries(tailFrom, count, tailTo);
    if (enter) index.CopyIn(place + 1, &fresh, 1);
    index.ShiftFrom(tailTo, delta);
    const auto t1 = std::chrono::steady_clock::now();
    std::memmove(static_cast<void*>(plain.data() + tailTo), plain.data() + tailFrom,
                 (count - tailFrom) * sizeof(TKVEditorLineBreak));
    if (enter) plain[place + 1] = fresh;
    for (size_t k = tailTo; k < plain.size(); ++k) plain[k].offset += delta;
    const auto t2 = std::chrono::steady_clock::now();
    count = enter ? count + 1 : count - 1;
    benchmark::DoNotOptimize(plain.data());
    benchmark::DoNotOptimize(index[count - 1]);
    ours += std::chrono::duration<double, std::micro>(t1 - t0).count();
    reference += std::chrono::duration<double, std::micro>(t2 - t1).count();
    ++keys;
  }
  for (size_t k = 0; k < count; k += 997)
    if (index[k] != plain[k]) state.SkipWithError("the index and the plain array differ");
  if (index[count - 1] != plain[count - 1]) state.SkipWithError("the index and the plain array differ");
  state.counters["key_us"] = ours / static_cast<double>(keys);
  state.counters["plain_key_us"] = reference / static_cast<double>(keys);
  state.counters["ratio"] = reference > 0 ? ours / reference : 0;
}

BENCHMARK(BM_LineEditInTheIndex)->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vtq
