// Reading 16 MiB of text character by character through the contiguous store's
// NextChar (the path of the matcher and the searches) and through a
// TCharReader (the path of long passes), beside glibc iconv(3)
// converting the same bytes to UTF-16 in one call: UTF-8 with a share of
// two-, three- and four-byte characters, UTF-16LE and Windows-1252.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench/char_stepping.h"
#include "bench/iconv_reference.h"
#include "buffer/contiguous_store.h"
#include "platform/utf.h"

namespace {

constexpr size_t kCodePoints = 16u << 20;

// Mostly ASCII, as real documents are, with every UTF-8 length present.
std::vector<uint32_t> SampleText() {
  std::vector<uint32_t> cps(kCodePoints);
  std::mt19937 rng(99);
  for (auto& cp : cps) {
    const uint32_t r = rng();
    switch (r & 15) {
      case 0: cp = 0xA0 + (r >> 8) % 0x500; break;
      case 1: cp = 0x4E00 + (r >> 8) % 0x5000; break;
      case 2: cp = 0x1F600 + (r >> 8) % 0x40; break;
      default: cp = 0x20 + (r >> 8) % 0x5F; break;
    }
  }
  return cps;
}

std::string Encode(const std::vector<uint32_t>& cps, vtq::EncodingId e) {
  std::string out;
  for (uint32_t cp : cps) {
    if (e == 10) {
      out.push_back(static_cast<char>(cp < 0x80 ? cp : 0xE9));
    } else if (e == 6) {
      auto unit = [&out](uint32_t u) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
      };
      if (cp >= 0x10000) {
        unit(0xD800 + ((cp - 0x10000) >> 10));
        unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        unit(cp);
      }
    } else {
      vtq::AppendUtf8(out, cp);
    }
  }
  return out;
}

const std::string& Sample(vtq::EncodingId e) {
  static const std::vector<uint32_t> text = SampleText();
  static std::vector<std::pair<int, std::string>> cache;
  for (auto& [id, s] : cache)
    if (id == e) return s;
  cache.emplace_back(e, Encode(text, e));
  return cache.back().second;
}

void StepOwn(benchmark::State& state, vtq::EncodingId e) { vtq::bench::TimeCharStepping(state, Sample(e), e, false); }
void ReadOwn(benchmark::State& state, vtq::EncodingId e) { vtq::bench::TimeCharReading(state, Sample(e), e); }

void ConvertGlibc(benchmark::State& state, const char* from, vtq::EncodingId e) {
  const std::string& bytes = Sample(e);
  vtq::bench::TimeIconv(state, "UTF-16LE", from, bytes.data(), bytes.size(), bytes.size() * 2 + 16);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

BENCHMARK_CAPTURE(StepOwn, Utf8, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadOwn, Utf8, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ConvertGlibc, Utf8, "UTF-8", 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StepOwn, Utf16le, 6)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadOwn, Utf16le, 6)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ConvertGlibc, Utf16le, "UTF-16LE", 6)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StepOwn, Win1252, 10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadOwn, Win1252, 10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ConvertGlibc, Win1252, "CP1252", 10)->Unit(benchmark::kMillisecond);

}  // namespace
