#pragma once
// The timed loop of the character-stepping benchmarks: every character of a
// text in one encoding read through a big buffer, as the matcher and the
// searches read it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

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

}  // namespace vtq::bench
