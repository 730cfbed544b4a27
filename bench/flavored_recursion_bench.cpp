// Parse time of capturing groups nested 20, 40 and 80 deep around a
// whole-regex recursion in the flavor "pcre", whose parse checks every call
// for infinite recursion: beside the same parse with the check switched off
// by a flavor that does not run it (Perl 5.10), and beside PCRE2's compiler
// on the same pattern. The check must keep the parse close to both.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench/pcre2_compile_reference.h"
#include "buffer/unicode_string_data.h"
#include "flavors/regex_parser_flavored.h"

namespace {

using namespace vtq;

std::u16string Nested(int depth) {
  return std::u16string(depth, u'(') + u"a|(?R)" + std::u16string(depth, u')');
}

double Seconds(const std::chrono::steady_clock::time_point& t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double ParseSeconds(TRegexParserFlavored& parser, TRegexFlavor flavor, const std::u16string& regex, int times) {
  TKVEditorDataUnicodeString source(regex);
  TRegexTreeFlavored tree;
  tree.Flavor = flavor;
  tree.Options = std::make_unique<TRegexOptionsFlavored>();
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < times; ++i) {
    parser.Parse(&source, 0, source.Size, &tree);
    benchmark::DoNotOptimize(tree.Root.get());
  }
  return Seconds(t0);
}

using vtq::bench::Pcre2CompileSeconds;

void BM_NestedRecursionCheck(benchmark::State& state) {
  const std::u16string regex = Nested(int(state.range(0)));
  const TRegexFlavor pcre = RegexFlavorFromID(u"pcre");
  TRegexParserFlavored parser(false);
  double ours = 0;
  for (auto _ : state) ours += ParseSeconds(parser, pcre, regex, 1);
  const int n = int(state.iterations());
  const double unchecked = ParseSeconds(parser, rfPerl510, regex, n);
  state.counters["ratio_vs_unchecked"] = ours / unchecked;
  state.counters["ratio_vs_pcre2"] = ours / Pcre2CompileSeconds(regex, n);
  state.SetLabel("depth " + std::to_string(state.range(0)));
}
BENCHMARK(BM_NestedRecursionCheck)->Arg(20)->Arg(40)->Arg(80)->Unit(benchmark::kMicrosecond);

}  // namespace
