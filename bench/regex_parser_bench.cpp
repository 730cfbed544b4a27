// Parse time of long regexes (literal runs with spaces and escapes, groups
// nested two deep, long alternations, unclosed openings) at 1 k, 25 k and
// 250 k characters:
// our grammar-driven parser beside PCRE2's compiler on the same pattern.
// Each run reports the time per character (which stays flat when parsing is
// linear in the length of the regex) and the ratio to PCRE2's compile time.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "buffer/unicode_string_data.h"
#include "regex/regex_parser.h"

namespace {

using namespace vtq;

// A unit of about 100 characters of each shape, repeated to the length.
const char16_t* const kUnits[] = {
    u"the quick brown fox jumps over the lazy dog \\. then 0123456789 again, and again and again.. ",
    u"(quick brown fox jumps over (the lazy dog) and away) then \\w+ more words, here and there and everywhere, ",
    u"alpha beta gamma delta epsilon zeta eta theta|iota kappa lambda mu nu xi omicron pi rho|",
    // Openings whose closing character never comes, and literal # signs:
    // each must not make the parser scan the rest of the text again.
    u"#(?<y\\k<z(?P<q\\g<w#\\x{1(?'x",
    // Groups nested as deep as the token limit lets them, under a mode
    // modifier that every opening must look up.
    u"( a",
};
const char* const kShapes[] = {"literal", "groups", "alternation", "unclosed", "nested"};
const char16_t* const kPrefixes[] = {u"", u"", u"", u"", u"(?x)"};
const int kLengths[] = {1000, 25000, 250000};

// Whole units only, so that the regex is valid; an alternation does not
// end with its operator.
std::u16string Regex(int shape, int length) {
  const std::u16string unit = kUnits[shape];
  std::u16string s = kPrefixes[shape];
  do s += unit;
  while (s.size() + unit.size() <= size_t(length));
  if (s.back() == u'|') s.pop_back();
  return s;
}

double Seconds(const std::chrono::steady_clock::time_point& t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Pcre2CompileSeconds(const std::u16string& regex, int times) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < times; ++i) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(regex.data()), regex.size(), 0, &error,
                                     &offset, nullptr);
    if (code) pcre2_code_free(code);
  }
  return Seconds(t0);
}

void BM_RegexParse(benchmark::State& state) {
  const int shape = int(state.range(0));
  const int length = kLengths[state.range(1)];
  const std::u16string regex = Regex(shape, length);
  TKVEditorDataUnicodeString source(regex);
  TRegexTree tree(true);
  tree.Options = std::make_unique<TRegexOptions>();
  TRegexParser parser(false);
  double ours = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    parser.Parse(&source, 0, source.Size, &tree);
    ours += Seconds(t0);
    benchmark::DoNotOptimize(tree.Root.get());
  }
  const int64_t n = int64_t(state.iterations());
  const double pcre = Pcre2CompileSeconds(regex, int(n));
  state.SetLabel(std::string(kShapes[shape]) + " " + std::to_string(regex.size()) + " chars, " +
                 std::to_string(tree.TokenCount) + " tokens" + (tree.FirstError() ? ", ERROR" : ""));
  state.counters["ns_per_char"] = ours * 1e9 / double(n) / double(regex.size());
  state.counters["ratio_vs_pcre2"] = ours / pcre;
  state.SetBytesProcessed(n * int64_t(regex.size() * 2));
}
BENCHMARK(BM_RegexParse)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

void BM_Pcre2Compile(benchmark::State& state) {
  const std::u16string regex = Regex(int(state.range(0)), kLengths[state.range(1)]);
  for (auto _ : state) benchmark::DoNotOptimize(Pcre2CompileSeconds(regex, 1));
  state.SetLabel(std::string(kShapes[state.range(0)]) + " " + std::to_string(regex.size()) + " chars");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(regex.size() * 2));
}
BENCHMARK(BM_Pcre2Compile)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

}  // namespace
