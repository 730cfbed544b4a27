// The Test panel's highlight pass over a 32 MiB subject (UTF-16): search,
// record every match and emit the colour runs, beside the bare matcher loop
// (FindInRange, then FindNext to the end) over the same buffer. The ratio
// is what recording and colouring cost on top of finding the matches.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/matcher_cases.h"
#include "buffer/unicode_string_data.h"
#include "panels/test_highlighter.h"
#include "regex/regex_compiler.h"

namespace {

using namespace vtq;

constexpr size_t kChars = 16u << 20;  // 32 MiB of UTF-16

// The text is built on first use and then shared, so both benchmarks and both sides of each ratio
// read the same characters.
const std::u16string& Subject() {
  static const std::u16string text = [] {
    std::u16string all = bench::TextFromPieces({u"order 12-345 shipped ", u"from 2024-01 to 2025-12\r\n", u"item x ",
                                                u"total: 99 units, ", u"ref 7-7-7 "},
                                               kChars, 17);
    // Fixes the length at exactly kChars, whatever length the helper returned.
    all.resize(kChars);
    return all;
  }();
  return text;
}

// The caller owns the pattern. Run compiles the expression twice, as the bare matcher and the
// parser each take ownership of one.
std::unique_ptr<TPattern> Compile(const char16_t* Regex) {
  TRegexCompiler C(false);
  return C.CompileRegex(Regex, false, false, false);
}

// Returns the number of matches. The matcher is used again in the next round, so it is cleared
// once the search has run out.
int64_t BareLoop(TPatternMatcher& M, TKVEditorDataUnicodeString& Text) {
  int64_t n = 0;
  PosKVEdit S = Text.PosAt(0), E = Text.PosAt(Text.Size);
  for (bool f = M.FindInRange(S, E, 0, Text.Size, &Text, false, false); f; f = M.FindNext()) ++n;
  M.Clear();
  return n;
}

// Each call makes new syntax data, so nothing recorded in an earlier round is counted again.
// Returns the number of colour runs and puts the number of matches in Matches.
int32_t HighlightPass(TSyntaxParserVantoTest& P, TKVEditorDataUnicodeString& Text, int32_t& Matches) {
  auto Data = P.CreateSyntaxData();
  P.Prepare(Data.get(), &Text);
  Data->BeginParse(0, Text.Size, nullptr, 0);
  int32_t From = 0, To = Text.Size, A = 0, B = 0;
  P.ParseRange(From, To, 0, Text.Size, false, false);
  Data->EndParse(From, To, A, B);
  // Data is freed on return, so the parser is given nulls in its place first.
  P.Prepare(nullptr, nullptr);
  // The cast relies on this parser's CreateSyntaxData making a TSyntaxDataVantoTest.
  Matches = static_cast<TSyntaxDataVantoTest*>(Data.get())->MatchCount();
  return Data->RunCount();
}

void Run(benchmark::State& state, const char16_t* Regex, int32_t Group) {
  TKVEditorDataUnicodeString Text(Subject());
  TPatternMatcher Bare(Compile(Regex));
  TSyntaxParserVantoTest P;
  P.SetPatternOwned(Compile(Regex), nullptr, false);
  P.HighlightGroupNumber = Group;
  // The start values are larger than any real time, so the first round replaces them; after that
  // the faster round counts.
  double bareSeconds = 1e9, passSeconds = 1e9;
  int64_t found = 0;
  int32_t runs = 0, recorded = 0;
  for (auto _ : state) {
    for (int round = 0; round < 2; ++round) {
      bareSeconds = std::min(bareSeconds, bench::Seconds([&] { found = BareLoop(Bare, Text); }));
      passSeconds = std::min(passSeconds, bench::Seconds([&] { runs = HighlightPass(P, Text, recorded); }));
    }
  }
  state.counters["matches"] = double(found);
  state.counters["recorded"] = double(recorded);
  state.counters["runs"] = double(runs);
  state.counters["bare_MBps"] = Subject().size() * 2 / bareSeconds / 1e6;
  state.counters["pass_MBps"] = Subject().size() * 2 / passSeconds / 1e6;
  // Below 1 the pass is slower: 0.2 s bare against 0.25 s for the pass gives 0.8.
  state.counters["ratio_vs_bare"] = bareSeconds / passSeconds;
}

void BM_TestHighlightWords(benchmark::State& state) { Run(state, u"\\w+", 0); }
// Group 2 is the number after the hyphen: 345 in "12-345". "7-7-7" matches once, as the "-7" left
// over has no digit before its hyphen.
void BM_TestHighlightRanges(benchmark::State& state) { Run(state, u"(\\d+)-(\\d+)", 2); }
BENCHMARK(BM_TestHighlightWords)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TestHighlightRanges)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
