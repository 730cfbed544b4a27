// Parse time of capturing groups nested n deep, "(" n times, "a", ")" n
// times, in every flavor: the slowest flavor's time beside the base
// parser's on the same regex (which walks nothing per group) and PCRE2's
// compiler. At 3,000 and 24,000 groups the regex parses; at 100,000 it is
// refused as too long. The slowest flavor must stay close to the base
// parser at every depth (a walk up the tree at each group makes the ratio
// grow with the depth) and within a second.
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <string>

#include "bench/pcre2_compile_reference.h"
#include "buffer/unicode_string_data.h"
#include "flavors/flavor_catalogue.h"
#include "flavors/regex_parser_flavored.h"
#include "regex/regex_parser.h"

namespace {

using namespace vtq;

std::u16string NestedGroups(int depth) { return std::u16string(depth, u'(') + u"a" + std::u16string(depth, u')'); }

// Thread CPU time: a machine busy with other work disturbs the figures less.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double FlavoredParseSeconds(TRegexFlavor flavor, const std::u16string& regex) {
  TKVEditorDataUnicodeString source(regex);
  TRegexTreeFlavored tree;
  tree.Flavor = flavor;
  tree.Options = std::make_unique<TRegexOptionsFlavored>();
  TRegexParserFlavored parser(false);
  const double t0 = CpuSeconds();
  parser.Parse(&source, 0, source.Size, &tree);
  benchmark::DoNotOptimize(tree.Root.get());
  return CpuSeconds() - t0;
}

double BaseParseSeconds(const std::u16string& regex) {
  TKVEditorDataUnicodeString source(regex);
  TRegexTree tree(true);
  tree.Options = std::make_unique<TRegexOptions>();
  TRegexParser parser(false);
  const double t0 = CpuSeconds();
  parser.Parse(&source, 0, source.Size, &tree);
  benchmark::DoNotOptimize(tree.Root.get());
  return CpuSeconds() - t0;
}

void BM_NestedGroupsEveryFlavor(benchmark::State& state) {
  const std::u16string regex = NestedGroups(int(state.range(0)));
  double worst = 0, base = 0;
  int worstFlavor = 0;
  for (auto _ : state) {
    worst = 0;
    for (int f = 0; f < kRegexFlavorCount; ++f) {
      const double s = FlavoredParseSeconds(TRegexFlavor(f), regex);
      if (s > worst) {
        worst = s;
        worstFlavor = f;
      }
    }
    base = BaseParseSeconds(regex);
  }
  state.counters["slowest_flavor_s"] = worst;
  state.counters["ratio_vs_base_parser"] = worst / base;
  state.counters["ratio_vs_pcre2"] = worst / vtq::bench::Pcre2CompileSeconds(regex, 1);  // wall time
  state.SetLabel("depth " + std::to_string(state.range(0)) + ", slowest " + RegexFlavorIDsUTF8[worstFlavor]);
}
BENCHMARK(BM_NestedGroupsEveryFlavor)->Arg(3000)->Arg(24000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
