// Decoding and encoding 64 MiB through the single-byte code pages, beside glibc
// iconv(3) on the same bytes: Windows-1252 (the default code page) and MIK, a
// member whose encoder gives each character the lowest byte that holds it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench/iconv_reference.h"
#include "text/codepages.h"

namespace {

constexpr size_t kSize = 64u << 20;

struct TSample {
  std::vector<uint8_t> Bytes;     // only bytes that glibc decodes as well
  std::vector<char16_t> Units;    // the same text decoded
};

const TSample& Sample(vtq::EncodingId id, const char* glibcName) {
  static std::vector<std::pair<int, TSample>> cache;
  for (auto& [cid, s] : cache)
    if (cid == id) return s;
  // The bytes glibc decodes, so that both sides convert the same text.
  std::vector<uint8_t> usable;
  vtq::bench::TIconvReference cd("UTF-16LE", glibcName);
  for (unsigned b = 0; b < 256; ++b) {
    const char in = static_cast<char>(b);
    char out[8];
    if (cd.ConvertInto(&in, 1, out, sizeof out) == 2) usable.push_back(uint8_t(b));
  }
  // Mostly ASCII text with a share of upper-half bytes, as real documents are.
  TSample s;
  s.Bytes.resize(kSize);
  std::mt19937 rng(1234);
  std::vector<uint8_t> upper;
  for (uint8_t b : usable)
    if (b >= 0x80) upper.push_back(b);
  for (size_t i = 0; i < kSize; ++i) {
    const uint32_t r = rng();
    s.Bytes[i] = (r & 7) == 0 ? upper[(r >> 8) % upper.size()] : uint8_t(0x20 + (r >> 8) % 0x5F);
  }
  s.Units.resize(kSize);
  const vtq::TSingleByteCodePage& m = vtq::SingleByteCodePage(id);
  for (size_t i = 0; i < kSize; ++i) s.Units[i] = m.Table[s.Bytes[i] & m.Mask];
  cache.emplace_back(id, std::move(s));
  return cache.back().second;
}

void DecodeOwn(benchmark::State& state, vtq::EncodingId id, const char* glibcName) {
  const TSample& s = Sample(id, glibcName);
  std::vector<char16_t> out(kSize);
  for (auto _ : state) {
    const vtq::TSingleByteCodePage& m = vtq::SingleByteCodePage(id);
    for (size_t i = 0; i < kSize; ++i) out[i] = m.Table[s.Bytes[i] & m.Mask];
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

void EncodeOwn(benchmark::State& state, vtq::EncodingId id, const char* glibcName) {
  const TSample& s = Sample(id, glibcName);
  std::vector<uint8_t> out(kSize);
  for (auto _ : state) {
    vtq::ConversionLost = false;
    uint8_t (*encode)(char16_t) = vtq::SingleByteCodePage(id).Encode;
    for (size_t i = 0; i < kSize; ++i) out[i] = encode(s.Units[i]);
    if (vtq::ConversionLost || out != s.Bytes) state.SkipWithError("round trip failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

void DecodeIconv(benchmark::State& state, vtq::EncodingId id, const char* glibcName) {
  const TSample& s = Sample(id, glibcName);
  vtq::bench::TimeIconv(state, "UTF-16LE", glibcName, s.Bytes.data(), kSize, 2 * kSize + 16);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

void EncodeIconv(benchmark::State& state, vtq::EncodingId id, const char* glibcName) {
  const TSample& s = Sample(id, glibcName);
  vtq::bench::TimeIconv(state, glibcName, "UTF-16LE", s.Units.data(), 2 * kSize, kSize + 16);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

BENCHMARK_CAPTURE(DecodeOwn, Win1252, 10, "CP1252")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeIconv, Win1252, 10, "CP1252")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EncodeOwn, Win1252, 10, "CP1252")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EncodeIconv, Win1252, 10, "CP1252")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeOwn, Mik, 69, "MIK")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeIconv, Mik, 69, "MIK")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EncodeOwn, Mik, 69, "MIK")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EncodeIconv, Mik, 69, "MIK")->Unit(benchmark::kMillisecond);

}  // namespace
