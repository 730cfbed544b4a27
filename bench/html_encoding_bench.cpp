// DetectHtmlEncoding on 32 MiB that begin with an html tag and declare
// nothing, and on 32 MiB of plain text (each also at 1 MiB), beside a 4 KiB
// page that declares its charset (the reference). The detection looks at a fixed window after
// the html tag, so the ratio to the small page stays near 1 however large
// the file is.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "buffer/contiguous_store.h"
#include "regex/html_encoding_detector.h"

namespace {

using namespace vtq;

constexpr size_t kLarge = size_t(32) << 20;

std::string Filled(std::string head, size_t size) {
  const std::string line = "the quick brown fox jumps over the lazy dog, 0123456789\n";
  while (head.size() + line.size() <= size) head += line;
  head.resize(size, ' ');
  return head;
}

const std::string& Input(int which) {
  static const std::string page = Filled("<html><head><meta charset=\"windows-1251\"></head><body>", 4096);
  static const std::string undeclaredSmall = Filled("<html><head><title>t</title></head>\n", size_t(1) << 20);
  static const std::string undeclared = Filled("<html><head><title>t</title></head>\n", kLarge);
  static const std::string plainSmall = Filled("", size_t(1) << 20);
  static const std::string plain = Filled("", kLarge);
  switch (which) {
    case 1: return undeclaredSmall;
    case 2: return undeclared;
    case 3: return plainSmall;
    case 4: return plain;
    default: return page;
  }
}

double DetectSeconds(int which, int times) {
  auto data = TKVEditorDataBigBuffer::CreateFromAnsiStringAs(Input(which), 10);
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < times; ++i) {
    data->SetEncoding(10);
    benchmark::DoNotOptimize(DetectHtmlEncoding(data.get(), false));
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / times;
}

// 0: the 4 KiB page; html without a declaration at 1 MiB (1) and 32 MiB (2);
// plain text at 1 MiB (3) and 32 MiB (4). Each size pair shows whether the
// time grows with the file.
void BM_DetectHtmlEncoding(benchmark::State& state) {
  const int which = int(state.range(0));
  DetectSeconds(0, 1);  // the thread's detector is created once, outside the measure
  const double reference = DetectSeconds(0, 20);
  double ours = 0;
  for (auto _ : state) ours = DetectSeconds(which, 5);
  state.counters["ms_per_detection"] = ours * 1e3;
  state.counters["MiB"] = double(Input(which).size()) / (1 << 20);
  state.counters["ratio_vs_4KiB_page"] = ours / reference;
}
BENCHMARK(BM_DetectHtmlEncoding)->DenseRange(0, 4)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
