// Counting every non-overlapping match over 32 MiB of UTF-16 English text
// (the licence texts the system ships, repeated): our matcher with patterns
// compiled from regex text beside PCRE2's 16-bit interpreter (no JIT, no
// UTF) on the same code units. Each of our runs checks that the two match
// counts agree and reports the throughput ratio (the best of three runs of
// each, compile time included). A second pair compiles
// regexes of about 1 kB and 25 kB with our regex compiler and with
// pcre2_compile and reports the compile-time ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/matcher_cases.h"
#include "buffer/unicode_string_data.h"
#include "pattern/pattern.h"
#include "pattern/pattern_char.h"
#include "pattern/pattern_matcher.h"
#include "regex/regex_search.h"

namespace {

using namespace vtq;
using namespace vtq::bench;

// state.range(1): 1 with the matcher's fast paths, 0 with the general path
// that every other store takes.
void BM_Matcher(benchmark::State& state) {
  const Case& c = Cases()[state.range(0)];
  const bool fastPaths = state.range(1) != 0;
  state.SetLabel(c.name);
  TKVEditorDataUnicodeString data(Corpus());
  // Both sides run kRounds times, taking turns, and the fastest run of each
  // counts, so that a busy machine disturbs the ratio less.
  constexpr int kRounds = 3;
  int64_t reference = 0, ours = 0;
  double pcreSeconds = 1e9, ourSeconds = 1e9;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      pcreSeconds = std::min(pcreSeconds, Seconds([&] { reference = CountPcre(c, Corpus()); }));
      ourSeconds = std::min(ourSeconds, Seconds([&] { ours = CountOurs(c, data, fastPaths); }));
    }
  }
  if (ours != reference) {
    state.SkipWithError(("match counts differ: ours " + std::to_string(ours) + ", PCRE2 " +
                         std::to_string(reference)).c_str());
    return;
  }
  state.counters["matches"] = double(ours);
  state.counters["pcre2_MBps"] = Corpus().size() * 2 / pcreSeconds / 1e6;
  state.counters["ratio_vs_pcre2"] = pcreSeconds / ourSeconds;
  state.counters["ours_MBps"] = Corpus().size() * 2 / ourSeconds / 1e6;
}
BENCHMARK(BM_Matcher)->ArgsProduct({benchmark::CreateDenseRange(0, 7, 1), {1, 0}})->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Pcre2Interpreter(benchmark::State& state) {
  const Case& c = Cases()[state.range(0)];
  state.SetLabel(c.name);
  int64_t n = 0;
  for (auto _ : state) n = CountPcre(c, Corpus());
  state.counters["matches"] = double(n);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Corpus().size() * 2));
}
BENCHMARK(BM_Pcre2Interpreter)->DenseRange(0, 7)->Iterations(1)->Unit(benchmark::kMillisecond);

// Regex text of about `size` characters: "words" is an alternation of
// words of the corpus, "mixed" repeats pieces with classes, groups,
// quantifiers and alternation.
std::u16string BigRegex(size_t size, bool mixed) {
  std::u16string r;
  const std::u16string& text = Corpus();
  size_t at = 0;
  int n = 0;
  while (r.size() < size) {
    if (!r.empty()) r += u"|";
    if (mixed) {
      const int k = n++ % 4;
      const std::u16string digit(1, char16_t(u'0' + n % 10));
      if (k == 0) r += u"[A-Z][a-z]+\\s+\\d{1," + digit + u"}";
      if (k == 1) r += u"(?:foo" + digit + u"|bar)+?baz";
      if (k == 2) r += u"(\\w+)@(?:[a-z0-9-]+\\.)+[a-z]{2,}" + digit;
      if (k == 3) r += u"x" + digit + u"(?=[^a-f]*\\b)";
    } else {
      // the next word of the corpus
      auto letter = [&](size_t i) {
        return (text[i] >= u'a' && text[i] <= u'z') || (text[i] >= u'A' && text[i] <= u'Z');
      };
      while (at < text.size() && !letter(at)) ++at;
      const size_t from = at;
      while (at < text.size() && letter(at)) ++at;
      r += text.substr(from, at - from);
    }
  }
  return r;
}

const std::u16string& CompileCase(int64_t index) {
  static const std::u16string cases[] = {BigRegex(1000, false), BigRegex(25000, false), BigRegex(1000, true),
                                         BigRegex(25000, true)};
  return cases[index];
}
const char* const kCompileCaseNames[] = {"Words1kB", "Words25kB", "Mixed1kB", "Mixed25kB"};

double PcreCompileSeconds(const std::u16string& regex, int runs) {
  return Seconds([&] {
    for (int i = 0; i < runs; ++i) {
      int err = 0;
      PCRE2_SIZE errOffset = 0;
      pcre2_code* code =
          pcre2_compile(reinterpret_cast<PCRE2_SPTR>(regex.data()), regex.size(), 0, &err, &errOffset, nullptr);
      pcre2_code_free(code);
    }
  });
}

void BM_CompileRegexText(benchmark::State& state) {
  const std::u16string& regex = CompileCase(state.range(0));
  state.SetLabel(kCompileCaseNames[state.range(0)]);
  TRegexCompiler* compiler = ThreadRegexCompiler();
  double ourSeconds = 0;
  for (auto _ : state) {
    ourSeconds += Seconds([&] {
      std::unique_ptr<TPattern> p = compiler->CompileRegex(regex, false, false, false);
      if (!p) state.SkipWithError("the regex did not compile");
    });
  }
  const double pcreSeconds = PcreCompileSeconds(regex, int(state.iterations()));
  state.counters["regex_chars"] = double(regex.size());
  state.counters["ratio_vs_pcre2"] = pcreSeconds / ourSeconds;
}
BENCHMARK(BM_CompileRegexText)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_CompileRegexTextPcre2(benchmark::State& state) {
  const std::u16string& regex = CompileCase(state.range(0));
  state.SetLabel(kCompileCaseNames[state.range(0)]);
  for (auto _ : state) {
    int err = 0;
    PCRE2_SIZE errOffset = 0;
    pcre2_code* code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(regex.data()), regex.size(), 0, &err, &errOffset, nullptr);
    pcre2_code_free(code);
  }
  state.counters["regex_chars"] = double(regex.size());
}
BENCHMARK(BM_CompileRegexTextPcre2)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
