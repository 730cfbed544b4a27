// Category lookups over the whole Basic Multilingual Plane: our Unicode
// tables beside glibc's wide-character classification under a UTF-8 locale,
// on the same code units in the same run.
#include <benchmark/benchmark.h>

#include <clocale>
#include <cwctype>

#include "text/unicode.h"

namespace {

bool Utf8Locale() {
  static const bool ok = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
  return ok;
}

// Letters via a category-set test, as the pattern engine asks.
void BM_UnicodeTableIsLetter(benchmark::State& state) {
  const auto& cats = vtq::UnicodeCategoryTable();
  for (auto _ : state) {
    unsigned n = 0;
    for (uint32_t c = 0; c <= 0xFFFF; ++c)
      n += (vtq::UnicodeCategoryBit(cats[static_cast<char16_t>(c)]) & vtq::UnicodeGroupLetter) != 0;
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * 0x10000);
}
BENCHMARK(BM_UnicodeTableIsLetter);

void BM_GlibcIswalpha(benchmark::State& state) {
  if (!Utf8Locale()) {
    state.SkipWithError("C.UTF-8 locale not available");
    return;
  }
  for (auto _ : state) {
    unsigned n = 0;
    for (uint32_t c = 0; c <= 0xFFFF; ++c) n += std::iswalpha(static_cast<wint_t>(c)) != 0;
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * 0x10000);
}
BENCHMARK(BM_GlibcIswalpha);

// A full category read per unit (the table) against the three glibc tests
// that together approximate it.
void BM_UnicodeTableCategory(benchmark::State& state) {
  const auto& cats = vtq::UnicodeCategoryTable();
  for (auto _ : state) {
    unsigned sum = 0;
    for (uint32_t c = 0; c <= 0xFFFF; ++c) sum += cats[static_cast<char16_t>(c)];
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 0x10000);
}
BENCHMARK(BM_UnicodeTableCategory);

void BM_GlibcIswalphaDigitSpace(benchmark::State& state) {
  if (!Utf8Locale()) {
    state.SkipWithError("C.UTF-8 locale not available");
    return;
  }
  for (auto _ : state) {
    unsigned sum = 0;
    for (uint32_t c = 0; c <= 0xFFFF; ++c) {
      const auto w = static_cast<wint_t>(c);
      sum += std::iswalpha(w) ? 1 : std::iswdigit(w) ? 2 : std::iswspace(w) ? 3 : 0;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 0x10000);
}
BENCHMARK(BM_GlibcIswalphaDigitSpace);

// Simple upper-case mapping: our table against towupper.
void BM_UnicodeTableUpper(benchmark::State& state) {
  const auto& upper = vtq::UnicodeUpperTable();
  for (auto _ : state) {
    unsigned sum = 0;
    for (uint32_t c = 0; c <= 0xFFFF; ++c) sum += upper[static_cast<char16_t>(c)];
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 0x10000);
}
BENCHMARK(BM_UnicodeTableUpper);

void BM_GlibcTowupper(benchmark::State& state) {
  if (!Utf8Locale()) {
    state.SkipWithError("C.UTF-8 locale not available");
    return;
  }
  for (auto _ : state) {
    unsigned sum = 0;
    for (uint32_t c = 0; c <= 0xFFFF; ++c) sum += static_cast<unsigned>(std::towupper(static_cast<wint_t>(c)));
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 0x10000);
}
BENCHMARK(BM_GlibcTowupper);

}  // namespace
