// Typing one character at a time at random places in a 100 MiB document, and
// reading the document front to back (through NextChar, and through a
// TCharReader), in the editable block store beside a plain gap buffer (one
// array with a movable hole) holding the same bytes. The
// gap buffer is read twice: decoding UTF-8 by the same rules as the store, and
// as raw bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "buffer/block_store.h"
#include "buffer/char_reader.h"
#include "buffer/char_stepping.h"

namespace {

constexpr int32_t kSize = 100 << 20;

std::vector<uint8_t> Document() {
  std::vector<uint8_t> bytes(kSize);
  std::mt19937 rng(42);
  for (auto& b : bytes) b = static_cast<uint8_t>('a' + rng() % 26);
  return bytes;
}

// The baseline: a gap buffer. An insert moves the gap to the insertion point
// (moving the bytes in between) and writes into it.
class GapBuffer {
 public:
  explicit GapBuffer(const std::vector<uint8_t>& text) : bytes_(text.size() + kGrow) {
    std::memcpy(bytes_.data(), text.data(), text.size());
    gapStart_ = text.size();
    gapEnd_ = bytes_.size();
  }
  size_t Size() const { return bytes_.size() - (gapEnd_ - gapStart_); }
  void Insert(size_t at, uint8_t b) {
    MoveGap(at);
    if (gapStart_ == gapEnd_) Grow();
    bytes_[gapStart_++] = b;
  }
  uint8_t At(size_t i) const { return i < gapStart_ ? bytes_[i] : bytes_[i + (gapEnd_ - gapStart_)]; }

 private:
  static constexpr size_t kGrow = 1 << 20;
  void MoveGap(size_t at) {
    if (at < gapStart_) {
      const size_t n = gapStart_ - at;
      std::memmove(&bytes_[gapEnd_ - n], &bytes_[at], n);
      gapStart_ = at;
      gapEnd_ -= n;
    } else if (at > gapStart_) {
      const size_t n = at - gapStart_;
      std::memmove(&bytes_[gapStart_], &bytes_[gapEnd_], n);
      gapStart_ += n;
      gapEnd_ += n;
    }
  }
  void Grow() {
    const size_t tail = bytes_.size() - gapEnd_;
    bytes_.resize(bytes_.size() + kGrow);
    std::memmove(&bytes_[bytes_.size() - tail], &bytes_[gapEnd_], tail);
    gapEnd_ = bytes_.size() - tail;
  }
  std::vector<uint8_t> bytes_;
  size_t gapStart_ = 0, gapEnd_ = 0;
};

vtq::TKVEditorDataBuffered& Store() {
  static std::unique_ptr<vtq::TKVEditorDataBuffered> d = [] {
    const std::vector<uint8_t> doc = Document();
    return vtq::TKVEditorDataBuffered::CreateFromBytes(doc.data(), 0, kSize, 1);
  }();
  return *d;
}

GapBuffer& Gap() {
  static GapBuffer g(Document());
  return g;
}

void BM_TypeAtRandomPlaces_BlockStore(benchmark::State& state) {
  vtq::TKVEditorDataBuffered& d = Store();
  std::mt19937 rng(7);
  const vtq::TBytes ch{'x'};
  for (auto _ : state) {
    const int32_t at = static_cast<int32_t>(rng() % static_cast<uint32_t>(d.Size + 1));
    vtq::PosKVEdit p = d.PosAt(at);
    d.InsertBytesAt(p, ch, 0, 1);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_TypeAtRandomPlaces_GapBuffer(benchmark::State& state) {
  GapBuffer& g = Gap();
  std::mt19937 rng(7);
  for (auto _ : state) {
    const size_t at = rng() % (g.Size() + 1);
    g.Insert(at, 'x');
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ReadFrontToBack_BlockStore(benchmark::State& state) {
  vtq::TKVEditorDataBuffered& d = Store();
  for (auto _ : state) {
    vtq::PosKVEdit p = d.PosAt(0);
    uint32_t sum = 0;
    while (p.Offset < d.Size) sum += d.NextChar(p);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * d.Size);
}

// The same read through a TCharReader (a stretch of a block decoded at once).
void BM_ReadFrontToBack_BlockStoreReader(benchmark::State& state) {
  vtq::TKVEditorDataBuffered& d = Store();
  for (auto _ : state) {
    vtq::TCharReader r(d, d.PosAt(0));
    uint32_t sum = 0;
    r.ForEach([&sum](char16_t c, int32_t) {
      sum += c;
      return true;
    });
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * d.Size);
}

// The gap buffer's bytes decoded by the same UTF-8 rules as the store's.
struct GapReader {
  const GapBuffer* g;
  int32_t offset;
  int32_t size;
  int32_t Offset() const { return offset; }
  int32_t Size() const { return size; }
  uint8_t Next() { return g->At(size_t(offset++)); }
  uint8_t Prev() { return g->At(size_t(--offset)); }
};

void BM_ReadFrontToBack_GapBufferDecoded(benchmark::State& state) {
  GapBuffer& g = Gap();
  for (auto _ : state) {
    GapReader r{&g, 0, static_cast<int32_t>(g.Size())};
    uint32_t sum = 0;
    while (r.offset < r.size) sum += vtq::stepping::NextCharIn(r, 1);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g.Size()));
}

void BM_ReadFrontToBack_GapBuffer(benchmark::State& state) {
  GapBuffer& g = Gap();
  for (auto _ : state) {
    uint32_t sum = 0;
    const size_t n = g.Size();
    for (size_t i = 0; i < n; ++i) sum += g.At(i);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g.Size()));
}

BENCHMARK(BM_TypeAtRandomPlaces_BlockStore)->Iterations(20000);
BENCHMARK(BM_TypeAtRandomPlaces_GapBuffer)->Iterations(20000);
BENCHMARK(BM_ReadFrontToBack_BlockStore)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFrontToBack_BlockStoreReader)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFrontToBack_GapBufferDecoded)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFrontToBack_GapBuffer)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
