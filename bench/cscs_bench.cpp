// Colouring a generated C-like source of 10 MB (UTF-16) with the custom
// colouring scheme of the colourer tests, beside PCRE2's 16-bit interpreter
// finding every match of the same combined alternation of the main
// scheme's elements in the same text. The colourer does more (subschemes,
// runs, actions), so the ratio is an upper bound of what matching costs it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>

#include "bench/matcher_cases.h"
#include "buffer/unicode_string_data.h"
#include "platform/utf.h"
#include "syntax/cscs_parser.h"

namespace {

using namespace vtq;

constexpr size_t kChars = 5u << 20;  // 10 MiB of UTF-16

const std::u16string& Source() {
  static const std::u16string text =
      bench::TextFromPieces({u"int main(void) {\r\n", u"  return 42; /* see http://a.org/x */\r\n",
                             u"  char *s = \"a\\\"b\";\r\n", u"#include <stdio.h>\r\n", u"}\r\n",
                             u"/* long\r\n comment */ x = (y) + f(1, 2);\r\n", u"  for (i = 0; i < 10; i++)\r\n"},
                            kChars, 39);
  return text;
}

// The main scheme's elements as one alternation, as the colourer combines them.
const char16_t kAlternation[] =
    u"/\\*|//.*|\"|\\b(?:int|char|void|return|if|else|while|for|struct)\\b|\\b[0-9]+\\b|"
    u"\\#include[ \\t]*<[^>\\r\\n]*>|(\\()|(\\))|(\\{)|(\\})|https?://[A-Za-z0-9./_-]+";

int64_t CountPcre(const std::u16string& text) {
  return bench::CountPcre(bench::Case{"SchemeAlternation", kAlternation, false}, text);
}

int32_t ColourOurs(TCSCSParser& parser, TKVEditorDataUnicodeString& text) {
  auto data = parser.CreateSyntaxData();
  parser.Prepare(data.get(), &text);
  data->BeginParse(0, text.Size, nullptr, 0);
  int32_t from = 0, to = text.Size;
  parser.ParseRange(from, to, 0, text.Size, false, false);
  int32_t changedFrom = 0, changedTo = 0;
  data->EndParse(from, to, changedFrom, changedTo);
  parser.Prepare(nullptr, nullptr);
  return data->RunCount();
}

using bench::Seconds;

void BM_CustomSchemeColouring(benchmark::State& state) {
  TCSCSParser parser;
  parser.LoadScheme(Utf8ToUtf16(VTQ_SOURCE_DIR "/tests/syntax/data/c_like.kvcscs"));
  TKVEditorDataUnicodeString text(Source());
  double pcreSeconds = 1e9, ourSeconds = 1e9;
  int64_t matches = 0;
  int32_t runs = 0;
  for (auto _ : state) {
    for (int round = 0; round < 2; ++round) {
      pcreSeconds = std::min(pcreSeconds, Seconds([&] { matches = CountPcre(Source()); }));
      ourSeconds = std::min(ourSeconds, Seconds([&] { runs = ColourOurs(parser, text); }));
    }
  }
  state.counters["pcre2_matches"] = double(matches);
  state.counters["runs"] = double(runs);
  state.counters["pcre2_MBps"] = Source().size() * 2 / pcreSeconds / 1e6;
  state.counters["ours_MBps"] = Source().size() * 2 / ourSeconds / 1e6;
  state.counters["ratio_vs_pcre2"] = pcreSeconds / ourSeconds;
}
BENCHMARK(BM_CustomSchemeColouring)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
