#pragma once
// glibc iconv(3), the reference of the conversion benchmarks, through the
// tests' descriptor class: the timed whole-text conversion.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "tests/support/iconv.h"

namespace vtq::bench {

using TIconvReference = testing_support::TIconv;

// The timed loop of a reference conversion of InSize bytes at In into a
// buffer of OutSize bytes; the caller sets what one iteration processed.
inline void TimeIconv(benchmark::State& state, const char* To, const char* From, const void* In, size_t InSize,
                      size_t OutSize) {
  TIconvReference cd(To, From);
  std::vector<char> out(OutSize);
  for (auto _ : state) {
    if (cd.ConvertInto(In, InSize, out.data(), out.size()) < 0) state.SkipWithError("iconv failed");
    benchmark::DoNotOptimize(out.data());
  }
}

}  // namespace vtq::bench
