#pragma once
// The timed loops of the character-stepping benchmarks: every character of a
// text in one encoding read through a big buffer, as the matcher and the
// searches read it (NextChar, PrevChar), or as long passes read it (a
// TCharReader).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "buffer/char_reader.h"
#include "buffer/contiguous_store.h"

namespace vtq::bench {

// Reads the text forwards with NextChar, or backwards with PrevChar.
inline void TimeCharStepping(benchmark::State& state, const std::string& bytes, EncodingId e, bool backward) {
  auto d = TKVEditorDataBigBuffer::CreateFromAnsiStringAs(bytes, e);
  std::vector<char16_t> out(bytes.size());
  for (auto _ : state) {
    PosKVEdit p = d->PosAt(backward ? d->Size : 0);
    size_t n = 0;
    if (backward) {
      while (p.Offset > 0) out[n++] = d->PrevChar(p);
    } else {
      while (p.Offset < d->Size) out[n++] = d->NextChar(p);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// Reads the text forwards through a TCharReader (a stretch decoded at a time).
inline void TimeCharReading(benchmark::State& state, const std::string& bytes, EncodingId e) {
  auto d = TKVEditorDataBigBuffer::CreateFromAnsiStringAs(bytes, e);
  std::vector<char16_t> out(bytes.size());
  for (auto _ : state) {
    TCharReader r(*d, d->PosAt(0));
    size_t n = 0;
    char16_t* o = out.data();
    r.ForEach([o, &n](char16_t c, int32_t) {
      o[n++] = c;
      return true;
    });
    benchmark::DoNotOptimize(out.data());
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

}  // namespace vtq::bench
