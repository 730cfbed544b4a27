// Decoding and encoding text through the double-byte and EUC code pages, one
// character at a time as the text buffers do, beside glibc iconv(3) converting
// the same text in one call: Windows-932, Windows-936 and EUC-JP.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench/iconv_reference.h"
#include "text/codepages.h"
#include "text/dbcs.h"

namespace {

// 8,388,608 UTF-16 units per sample. The four benchmarks report this count as items per iteration,
// so their rates are characters per second and compare directly.
constexpr size_t kUnits = 8u << 20;

struct TSample {
  std::vector<char16_t> Units;  // mostly ASCII with a third of two-byte characters
  std::vector<uint8_t> Bytes;   // the same text in the code page
};

// The characters both sides write with the same bytes, so both convert one text.
std::vector<char16_t> Shared(vtq::EncodingId id, const char* glibcName) {
  std::vector<char16_t> shared;
  vtq::bench::TIconvReference cd(glibcName, "UTF-16LE");
  // ASCII is left out because Sample draws it separately. Surrogates are skipped since half a pair
  // is no character on its own.
  for (uint32_t u = 0x80; u < 0x10000; ++u) {
    if (u >= 0xD800 && u <= 0xDFFF) continue;
    uint8_t ours[vtq::MultiByteMaxBytes];
    // Cleared before each call, so that the test below speaks of this character alone.
    vtq::ConversionLost = false;
    const int32_t n = vtq::UnicodeToMultiByte(id, static_cast<char16_t>(u), ours);
    // Only two-byte characters stay: single-byte ones and longer EUC forms are dropped along with
    // those the code page cannot hold.
    if (vtq::ConversionLost || n != 2) continue;
    char16_t unit = static_cast<char16_t>(u);
    char out[8];
    if (cd.ConvertInto(&unit, 2, out, sizeof out) == 2 && uint8_t(out[0]) == ours[0] && uint8_t(out[1]) == ours[1])
      shared.push_back(unit);
  }
  // The last character probed may have left the flag set.
  vtq::ConversionLost = false;
  return shared;
}

// Builds the text on the first call for an id, outside the timed loops, and returns the cached one
// afterwards. The lookup goes by id alone, so an id must come with the same glibcName each time. A
// returned reference holds only until a call with a new id, because growing the vector moves its
// elements.
const TSample& Sample(vtq::EncodingId id, const char* glibcName) {
  static std::vector<std::pair<int, TSample>> cache;
  for (auto& [cid, s] : cache)
    if (cid == id) return s;
  const std::vector<char16_t> shared = Shared(id, glibcName);
  TSample s;
  s.Units.resize(kUnits);
  // The fixed seed gives the same draws in every run.
  std::mt19937 rng(932);
  for (size_t i = 0; i < kUnits; ++i) {
    const uint32_t r = rng();
    // The remainder by 3 picks the kind and the bits above the low eight pick the character: r =
    // 768 takes shared[3], while r = 769 gives 0x20 + 3, '#'. The ASCII range is 0x20 to 0x7E.
    // shared must not be empty, or the modulo divides by zero.
    s.Units[i] = r % 3 == 0 ? shared[(r >> 8) % shared.size()] : char16_t(0x20 + (r >> 8) % 0x5F);
  }
  for (char16_t u : s.Units) {
    uint8_t b[vtq::MultiByteMaxBytes];
    const int32_t n = vtq::UnicodeToMultiByte(id, u, b);
    s.Bytes.insert(s.Bytes.end(), b, b + n);
  }
  cache.emplace_back(id, std::move(s));
  return cache.back().second;
}

void DecodeOwn(benchmark::State& state, vtq::EncodingId id, const char* glibcName) {
  const TSample& s = Sample(id, glibcName);
  std::vector<char16_t> out(kUnits);
  for (auto _ : state) {
    size_t pos = 0, k = 0;
    while (pos < s.Bytes.size()) {
      int32_t used = 0;
      // One unit comes out per character, and used says how many bytes it took, which moves pos to
      // the next lead byte.
      out[k++] = vtq::MultiByteToUnicode(id, s.Bytes.data() + pos, s.Bytes.size() - pos, used);
      pos += static_cast<size_t>(used);
    }
    // This comparison is part of each timed iteration.
    if (k != kUnits || out != s.Units) state.SkipWithError("decoding differs");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kUnits));
}

void EncodeOwn(benchmark::State& state, vtq::EncodingId id, const char* glibcName) {
  const TSample& s = Sample(id, glibcName);
  // The spare bytes leave room for a longest sequence written at the very end.
  std::vector<uint8_t> out(s.Bytes.size() + vtq::MultiByteMaxBytes);
  for (auto _ : state) {
    vtq::ConversionLost = false;
    size_t pos = 0;
    for (char16_t u : s.Units) pos += static_cast<size_t>(vtq::UnicodeToMultiByte(id, u, out.data() + pos));
    // Only the length is compared; s.Bytes came from the same function.
    if (vtq::ConversionLost || pos != s.Bytes.size()) state.SkipWithError("encoding differs");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kUnits));
}

void DecodeIconv(benchmark::State& state, vtq::EncodingId id, const char* glibcName) {
  const TSample& s = Sample(id, glibcName);
  // The target encoding comes first, as in iconv_open. The output takes two bytes per unit, plus
  // 16 spare.
  vtq::bench::TimeIconv(state, "UTF-16LE", glibcName, s.Bytes.data(), s.Bytes.size(), 2 * kUnits + 16);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kUnits));
}

void EncodeIconv(benchmark::State& state, vtq::EncodingId id, const char* glibcName) {
  const TSample& s = Sample(id, glibcName);
  vtq::bench::TimeIconv(state, glibcName, "UTF-16LE", s.Units.data(), 2 * kUnits, s.Bytes.size() + 16);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kUnits));
}

// The number and the glibc name must mean the same code page, since Shared keeps only characters
// both encode alike.
BENCHMARK_CAPTURE(DecodeOwn, Win932, 100, "CP932")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeIconv, Win932, 100, "CP932")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EncodeOwn, Win932, 100, "CP932")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EncodeIconv, Win932, 100, "CP932")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeOwn, Win936, 102, "CP936")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeIconv, Win936, 102, "CP936")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EncodeOwn, Win936, 102, "CP936")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EncodeIconv, Win936, 102, "CP936")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeOwn, EucJp, 104, "EUC-JP")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeIconv, EucJp, 104, "EUC-JP")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EncodeOwn, EucJp, 104, "EUC-JP")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EncodeIconv, EucJp, 104, "EUC-JP")->Unit(benchmark::kMillisecond);

}  // namespace
