// Reading 4 MiB of double-byte and EUC text character by character through the
// contiguous store, forward (NextChar) and backward (PrevChar), beside glibc
// iconv(3) converting the same bytes to UTF-16 in one call. The text is
// Chinese or Japanese in lines of about 60 characters with some ASCII, so
// backward reading in the Windows code pages scans runs of lead bytes of
// realistic length.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench/char_stepping.h"
#include "bench/iconv_reference.h"
#include "buffer/contiguous_store.h"

namespace {

constexpr size_t kCharacters = 2u << 20;

// Han characters of the unified block's first part (in GBK, Shift JIS's
// level-1 and -2 rows hold many of them), ASCII and line breaks.
std::string SampleUtf32() {
  std::string out;
  std::mt19937 rng(4);
  for (size_t i = 0; i < kCharacters; ++i) {
    const uint32_t r = rng();
    uint32_t cp;
    if (i % 60 == 59) {
      cp = '\n';
    } else if ((r & 7) == 0) {
      cp = 0x20 + (r >> 8) % 0x5F;
    } else {
      cp = 0x4E00 + (r >> 8) % 0x1000;
    }
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<char>((cp >> (8 * b)) & 0xFF));
  }
  return out;
}

// The sample in `name`, characters glibc cannot write left out.
std::string Encode(const char* name) {
  static const std::string utf32 = SampleUtf32();
  vtq::bench::TIconvReference cd(name, "UTF-32LE");
  std::string out;
  cd.ConvertSkipping(utf32, 4, out);
  return out;
}

const std::string& Sample(const char* name) {
  static std::vector<std::pair<std::string, std::string>> cache;
  for (auto& [n, s] : cache)
    if (n == name) return s;
  cache.emplace_back(name, Encode(name));
  return cache.back().second;
}

void StepForward(benchmark::State& state, const char* name, vtq::EncodingId e) {
  vtq::bench::TimeCharStepping(state, Sample(name), e, false);
}

void StepBackward(benchmark::State& state, const char* name, vtq::EncodingId e) {
  vtq::bench::TimeCharStepping(state, Sample(name), e, true);
}

void ConvertGlibc(benchmark::State& state, const char* name, vtq::EncodingId) {
  const std::string& bytes = Sample(name);
  vtq::bench::TimeIconv(state, "UTF-16LE", name, bytes.data(), bytes.size(), bytes.size() * 2 + 16);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

using vtq::encEucJp212;
using vtq::encWin932;
using vtq::encWin936;

BENCHMARK_CAPTURE(StepForward, Gbk, "CP936", encWin936)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StepBackward, Gbk, "CP936", encWin936)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ConvertGlibc, Gbk, "CP936", encWin936)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StepForward, ShiftJis, "CP932", encWin932)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StepBackward, ShiftJis, "CP932", encWin932)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ConvertGlibc, ShiftJis, "CP932", encWin932)->Unit(benchmark::kMillisecond);
// glibc's EUC-JP writes JIS X 0212 too: the stepping reads it as EUC-JP-212.
BENCHMARK_CAPTURE(StepForward, EucJp, "EUC-JP", encEucJp212)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StepBackward, EucJp, "EUC-JP", encEucJp212)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ConvertGlibc, EucJp, "EUC-JP", encEucJp212)->Unit(benchmark::kMillisecond);

}  // namespace
