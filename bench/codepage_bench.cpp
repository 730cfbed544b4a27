// Decoding and encoding 64 MiB through the single-byte code pages, beside glibc
// iconv(3) on the same bytes: Windows-1252 (the default code page) and MIK, a
// member whose encoder gives each character the lowest byte that holds it.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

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
  iconv_t cd = iconv_open("UTF-16LE", glibcName);
  for (unsigned b = 0; b < 256; ++b) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in = static_cast<char>(b), out[8];
    char *ip = &in, *op = out;
    size_t il = 1, ol = sizeof out;
    if (iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && op - out == 2) usable.push_back(uint8_t(b));
  }
  iconv_close(cd);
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

void Iconv(benchmark::State& state, const char* to, const char* from, const char* in, size_t inSize,
           size_t outSize) {
  std::vector<char> out(outSize);
  iconv_t cd = iconv_open(to, from);
  for (auto _ : state) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* ip = const_cast<char*>(in);
    char* op = out.data();
    size_t il = inSize, ol = outSize;
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0)
      state.SkipWithError("iconv failed");
    benchmark::DoNotOptimize(out.data());
  }
  iconv_close(cd);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

void DecodeIconv(benchmark::State& state, vtq::EncodingId id, const char* glibcName) {
  const TSample& s = Sample(id, glibcName);
  Iconv(state, "UTF-16LE", glibcName, reinterpret_cast<const char*>(s.Bytes.data()), kSize, 2 * kSize + 16);
}

void EncodeIconv(benchmark::State& state, vtq::EncodingId id, const char* glibcName) {
  const TSample& s = Sample(id, glibcName);
  Iconv(state, glibcName, "UTF-16LE", reinterpret_cast<const char*>(s.Units.data()), 2 * kSize, kSize + 16);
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
