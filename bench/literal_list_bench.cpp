// Literal lists at sizes where a walk that is not linear shows: building the
// trie of 10,000 to 80,000 strings beside sorting the same strings, and
// searching one 5,000-character term over 50,000 to 400,000 "a"s beside the
// standard library's Boyer-Moore-Horspool search over the same characters
// (linear on this input: every window fails at its last character). The counters
// give the time per string (or per character) and the ratio to the plain
// baseline, which stays flat as the size doubles when both are linear.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "buffer/unicode_string_data.h"
#include "pattern/literal_list.h"

namespace {

using namespace vtq;

double Seconds(const std::function<void()>& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Distinct strings with long shared prefixes: "term" and the number.
std::vector<std::u16string> Strings(int64_t n) {
  std::vector<std::u16string> list;
  list.reserve(size_t(n));
  for (int64_t i = 0; i < n; ++i) {
    std::string s = "term" + std::to_string(i * 7919 % n);
    list.emplace_back(s.begin(), s.end());
  }
  return list;
}

void BM_LiteralListBuild(benchmark::State& state) {
  const std::vector<std::u16string> list = Strings(state.range(0));
  double ours = 0, baseline = 0;
  for (auto _ : state) {
    ours += Seconds([&] {
      TPatternStrings s(list, int32_t(list.size()) - 1, false, false, false, false);
      benchmark::DoNotOptimize(s.NodeCount);
    });
    baseline += Seconds([&] {
      std::vector<std::u16string> copy = list;
      std::sort(copy.begin(), copy.end());
      benchmark::DoNotOptimize(copy.data());
    });
  }
  state.counters["ns_per_string"] = ours / double(state.iterations()) / double(list.size()) * 1e9;
  state.counters["ratio_vs_sort"] = ours / baseline;
}
BENCHMARK(BM_LiteralListBuild)->RangeMultiplier(2)->Range(10000, 80000)->Unit(benchmark::kMillisecond);

void BM_LiteralListSearchLongTerm(benchmark::State& state) {
  const std::u16string text(size_t(state.range(0)), u'a');
  const std::u16string term = std::u16string(4999, u'a') + u"b";  // never completes
  TKVEditorDataUnicodeString data(text);
  TPatternStrings s({term}, 0, false, false, false, false);
  double ours = 0, baseline = 0;
  for (auto _ : state) {
    int32_t found = 0;
    ours += Seconds([&] { found = s.FindFirst(data.PosAt(0), data.Size, &data); });
    bool plain = false;
    baseline += Seconds([&] {
      plain = std::search(text.begin(), text.end(), std::boyer_moore_horspool_searcher(term.begin(), term.end())) !=
              text.end();
    });
    if ((found >= 0) != plain) state.SkipWithError("the two searches disagree");
  }
  state.counters["ns_per_char"] = ours / double(state.iterations()) / double(text.size()) * 1e9;
  state.counters["ratio_vs_horspool"] = ours / baseline;
}
BENCHMARK(BM_LiteralListSearchLongTerm)->RangeMultiplier(2)->Range(50000, 400000)->Unit(benchmark::kMillisecond);

}  // namespace
