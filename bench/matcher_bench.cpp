// Counting every non-overlapping match over 32 MiB of UTF-16 English text
// (the licence texts the system ships, repeated): our matcher with
// hand-built patterns beside PCRE2's 16-bit interpreter (no JIT, no UTF) on
// the same code units. Each of our runs checks that the two match counts
// agree and reports the throughput ratio.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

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

#include "buffer/unicode_string_data.h"
#include "pattern/pattern.h"
#include "pattern/pattern_char.h"
#include "pattern/pattern_matcher.h"

namespace {

using namespace vtq;

constexpr size_t kChars = 16u << 20;  // 32 MiB of UTF-16

const std::u16string& Corpus() {
  static const std::u16string text = [] {
    std::string bytes;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/share/common-licenses")) {
      if (!entry.is_regular_file()) continue;
      std::ifstream f(entry.path(), std::ios::binary);
      std::stringstream ss;
      ss << f.rdbuf();
      bytes += ss.str();
    }
    std::u16string one;
    one.reserve(bytes.size());
    for (unsigned char c : bytes) one.push_back(char16_t(c));  // read as Latin-1
    std::u16string all;
    all.reserve(kChars);
    while (!one.empty() && all.size() < kChars) all.append(one, 0, std::min(one.size(), kChars - all.size()));
    return all;
  }();
  return text;
}

TPatternChar* WordSet() {
  TPatternChar* s = TPatternChar::CreateRange(u'a', u'z');
  s->IncludeRange(u'A', u'Z');
  s->IncludeRange(u'0', u'9');
  s->Include(u'_');
  return s;
}

TPatternToken* Link(std::initializer_list<TPatternToken*> tokens) {
  TPatternToken* first = nullptr;
  TPatternToken* last = nullptr;
  for (TPatternToken* t : tokens) {
    if (last)
      last->Next = t;
    else
      first = t;
    last = t;
  }
  return first;
}

TPatternToken* Rep(TPatternToken* t, int32_t min, int32_t max) {
  t->SetRepeat(min, max, false, false);
  return t;
}

TPatternToken* Digits(int32_t min, int32_t max) {
  return Rep(TPatternToken::CreateCharClass(TPatternChar::CreateRange(u'0', u'9'), false), min, max);
}

struct Case {
  const char* name;
  const char16_t* pcre;  // the same pattern in PCRE2 syntax
  uint32_t pcreOptions;
  std::function<TPatternToken*()> build;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"Literal", u"software", 0, [] { return TPatternToken::CreateText(u"software", 0); }},
      {"FiveNames", u"Apache|Mozilla|Artistic|Lesser|General", 0,
       [] {
         TPatternToken* first = nullptr;
         TPatternToken* last = nullptr;
         for (const char16_t* n : {u"Apache", u"Mozilla", u"Artistic", u"Lesser", u"General"}) {
           TPatternToken* t = TPatternToken::CreateText(n, 0);
           if (last)
             last->Alternative = t;
           else
             first = t;
           last = t;
         }
         return first;
       }},
      {"CaselessLiteral", u"license", PCRE2_CASELESS,
       [] { return TPatternToken::CreateText(u"license", 1); }},
      {"LetterRun", u"[A-Za-z]{8,13}", 0,
       [] {
         TPatternChar* s = TPatternChar::CreateRange(u'A', u'Z');
         s->IncludeRange(u'a', u'z');
         return Rep(TPatternToken::CreateCharClass(s, false), 8, 13);
       }},
      {"Words", u"\\b\\w+\\b", 0,
       [] {
         return Link({TPatternToken::CreateWordBoundary(5, WordSet()),
                      Rep(TPatternToken::CreateCharClass(WordSet(), false), 1, kPatternUnbounded),
                      TPatternToken::CreateWordBoundary(5, WordSet())});
       }},
      {"Date", u"[0-9]{1,2} [A-Z][a-z]+ [0-9]{4}", 0,
       [] {
         return Link({Digits(1, 2), TPatternToken::CreateChar(u' ', 0),
                      TPatternToken::CreateCharClass(TPatternChar::CreateRange(u'A', u'Z'), false),
                      Rep(TPatternToken::CreateCharClass(TPatternChar::CreateRange(u'a', u'z'), false), 1,
                          kPatternUnbounded),
                      TPatternToken::CreateChar(u' ', 0), Digits(4, 4)});
       }},
  };
  return cases;
}

int64_t CountOurs(const Case& c, TKVEditorDataUnicodeString& data) {
  TPatternMatcher m;
  m.Pattern = std::make_unique<TPattern>();
  m.Pattern->Start = c.build();
  int64_t n = 0;
  for (bool ok = m.FindInData(&data); ok; ok = m.FindNext()) ++n;
  return n;
}

int64_t CountPcre(const Case& c, const std::u16string& text) {
  int err = 0;
  PCRE2_SIZE errOffset = 0;
  std::u16string p = c.pcre;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(p.data()), p.size(), c.pcreOptions,
                                   &err, &errOffset, nullptr);
  if (code == nullptr) return -1;
  pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
  auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
  PCRE2_SIZE at = 0;
  int64_t n = 0;
  while (at <= text.size()) {
    int rc = pcre2_match(code, subject, text.size(), at, 0, md, nullptr);
    if (rc < 0) break;
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
    ++n;
    at = ov[1] > ov[0] ? ov[1] : ov[1] + 1;
  }
  pcre2_match_data_free(md);
  pcre2_code_free(code);
  return n;
}

double Seconds(const std::function<void()>& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_Matcher(benchmark::State& state) {
  const Case& c = Cases()[state.range(0)];
  state.SetLabel(c.name);
  TKVEditorDataUnicodeString data(Corpus());
  int64_t reference = 0;
  double pcreSeconds = Seconds([&] { reference = CountPcre(c, Corpus()); });
  int64_t ours = 0;
  double ourSeconds = 0;
  for (auto _ : state) ourSeconds += Seconds([&] { ours = CountOurs(c, data); });
  if (ours != reference) {
    state.SkipWithError(("match counts differ: ours " + std::to_string(ours) + ", PCRE2 " +
                         std::to_string(reference)).c_str());
    return;
  }
  state.counters["matches"] = double(ours);
  state.counters["pcre2_MBps"] = Corpus().size() * 2 / pcreSeconds / 1e6;
  state.counters["ratio_vs_pcre2"] = (pcreSeconds * state.iterations()) / ourSeconds;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Corpus().size() * 2));
}
BENCHMARK(BM_Matcher)->DenseRange(0, 5)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Pcre2Interpreter(benchmark::State& state) {
  const Case& c = Cases()[state.range(0)];
  state.SetLabel(c.name);
  int64_t n = 0;
  for (auto _ : state) n = CountPcre(c, Corpus());
  state.counters["matches"] = double(n);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Corpus().size() * 2));
}
BENCHMARK(BM_Pcre2Interpreter)->DenseRange(0, 5)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
