// The matcher cases beside three other engines in one run: our matcher over
// the UTF-16 corpus (fast paths on), PCRE2's 16-bit interpreter and its JIT
// on the same code units, and RE2 and Boost.Regex on the same text as Latin-1 bytes.
// Every engine compiles its regex inside the timed run and counts every
// non-overlapping match; the best of three runs of each counts. The ratios
// are our throughput over theirs (above 1: ours is faster). RE2 and Boost
// have rules of their own (ASCII word boundaries in RE2, Boost's line
// separators), so their match counts are printed beside ours, not required
// to agree; PCRE2's must.
//
// BM_EnginesCatastrophic runs two regexes that backtrack exponentially on a
// subject without a match, (a+)+$ on a^28 b and (x+x+)+y on x^28, and prints
// the time to the answer and the answer: our matcher's status against
// PCRE2's result code (its match-limit error, -47, where it gives up).
//
// BM_EnginesPathological does the same for (a|a)*b, (a*)*b and (a|aa)*c
// over 100,000 characters, with and without the match at the end.
//
// BM_EnginesCompile times the compile of n nested groups and of n-word
// alternations beside pcre2_compile. BM_EnginesBroad runs 42 regexes of the
// usual benchmark categories over two corpora (English, and English with
// accented Latin, Greek and CJK letters) beside PCRE2's interpreter and JIT,
// medians of 5 rounds; BM_EnginesBroadSummary prints the geometric means.
//
// BM_EnginesKeystroke runs the broad set over the first 400 characters of
// each corpus (compile and count, many times), the cost of one search as a
// keystroke makes it, beside PCRE2's interpreter; BM_EnginesKeystrokeSummary
// prints the geometric mean.
//
// BM_EnginesCompileSmall times the compile of the broad set's regexes under
// 100 characters beside pcre2_compile; BM_EnginesCompileSmallSummary prints
// the geometric mean of the ratios. BM_EnginesCompileSmallExtra and its
// summary do the same for the regexes of VTQ_BROAD_EXTRA.
//
// BM_EnginesLiteralFind times std::u16string_view::find for the literal case
// over the same text, the floor of any literal search (BM_Engines prints the
// same ratio in the literal case's row).
//
// BM_EnginesUtf8File runs the same set over 100 MiB of UTF-8 text loaded
// lazily from a file into a block store (read block by block through the
// block cache), beside the same text as one UTF-16 string, and prints the
// ratio of the two throughputs, and the same through the store's own
// stepping (fast paths off), and each against PCRE2's interpreter over the
// text as UTF-16. The general path takes minutes; pick the cases with
// --benchmark_filter=BM_EnginesUtf8File/0 and so on. Its first search over
// the file starts with no block in memory; what it holds in memory is
// printed beside the block cache's limit (cache_limit_MiB): the rise of the
// peak resident memory (rss_growth_MiB), and the file blocks in the cache
// (cached_MiB) and in memory at all (resident_blocks_MiB) at its end.
// BM_EnginesFileBeyondCache does the same over a file twice the cache's
// limit, where the cache must let blocks go.
#include <benchmark/benchmark.h>
#include <boost/regex.hpp>
#include <re2/re2.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bench/matcher_cases.h"
#include "bench/pcre2_compile_reference.h"
#include "buffer/block_list.h"
#include "buffer/file_store.h"
#include "buffer/unicode_string_data.h"
#include "pattern/block_pool.h"

namespace {

using namespace vtq;
using namespace vtq::bench;

// The corpus as Latin-1 bytes (every unit of it is below 256).
const std::string& CorpusBytes() {
  static const std::string bytes = [] {
    std::string b;
    b.reserve(Corpus().size());
    for (char16_t u : Corpus()) b.push_back(char(uint8_t(u)));
    return b;
  }();
  return bytes;
}

std::string Narrow(const char16_t* s) {
  std::string r;
  for (; *s; ++s) r.push_back(char(uint8_t(*s)));
  return r;
}

int64_t CountRe2(const Case& c, const std::string& text) {
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingLatin1);
  options.set_case_sensitive(!c.caseless);
  options.set_log_errors(false);
  RE2 re(Narrow(c.regex), options);
  if (!re.ok()) return -1;
  const re2::StringPiece subject(text);
  size_t at = 0;
  int64_t n = 0;
  re2::StringPiece m;
  while (at <= text.size() && re.Match(subject, at, text.size(), RE2::UNANCHORED, &m, 1)) {
    ++n;
    const size_t start = size_t(m.data() - text.data());
    const size_t end = start + m.size();
    at = end > start ? end : end + 1;
  }
  return n;
}

int64_t CountBoost(const Case& c, const std::string& text) {
  boost::regex re(Narrow(c.regex), c.caseless ? boost::regex::perl | boost::regex::icase : boost::regex::perl);
  boost::sregex_iterator it(text.begin(), text.end(), re, boost::match_not_dot_newline), end;
  int64_t n = 0;
  for (; it != end; ++it) ++n;
  return n;
}

double Best(int rounds, const std::function<void()>& f) {
  double best = 1e9;
  for (int i = 0; i < rounds; ++i) best = std::min(best, Seconds(f));
  return best;
}

// The literal case's floor: std::u16string_view::find over the corpus,
// counting non-overlapping occurrences.
int64_t CountU16Find(const Case& c) {
  const std::u16string_view text(Corpus()), word(c.regex);
  int64_t found = 0;
  for (size_t at = text.find(word); at != text.npos; at = text.find(word, at + word.size())) ++found;
  return found;
}

void BM_Engines(benchmark::State& state) {
  const Case& c = Cases()[state.range(0)];
  const bool literal = state.range(0) == 0;
  state.SetLabel(c.name);
  TKVEditorDataUnicodeString data(Corpus());
  constexpr int kRounds = 3;
  int64_t ours = 0, pcre = 0, jit = 0, re2 = 0, boost = 0, u16find = 0;
  double ourSeconds = 0, pcreSeconds = 0, jitSeconds = 0, re2Seconds = 0, boostSeconds = 0, findSeconds = 0;
  for (auto _ : state) {
    pcreSeconds = Best(kRounds, [&] { pcre = CountPcre(c, Corpus()); });
    jitSeconds = Best(kRounds, [&] { jit = CountPcre(c, Corpus(), true); });
    ourSeconds = Best(kRounds, [&] { ours = CountOurs(c, data, true); });
    re2Seconds = Best(kRounds, [&] { re2 = CountRe2(c, CorpusBytes()); });
    boostSeconds = Best(kRounds, [&] { boost = CountBoost(c, CorpusBytes()); });
    if (literal) findSeconds = Best(kRounds, [&] { u16find = CountU16Find(c); });
  }
  if (ours != pcre) {
    state.SkipWithError(("match counts differ: ours " + std::to_string(ours) + ", PCRE2 " + std::to_string(pcre)).c_str());
    return;
  }
  if (literal && ours != u16find) {
    state.SkipWithError(("match counts differ: ours " + std::to_string(ours) + ", u16string_view::find " +
                         std::to_string(u16find)).c_str());
    return;
  }
  // The literal case against the floor of any literal search (the target:
  // at least 0.5).
  if (literal) state.counters["ratio_vs_u16find"] = findSeconds / ourSeconds;
  const double megabytes = double(Corpus().size() * 2) / 1e6;
  state.counters["matches"] = double(ours);
  state.counters["jit_matches"] = double(jit);
  state.counters["re2_matches"] = double(re2);
  state.counters["boost_matches"] = double(boost);
  state.counters["ours_MBps"] = megabytes / ourSeconds;
  state.counters["ratio_vs_pcre2"] = pcreSeconds / ourSeconds;
  state.counters["ratio_vs_pcre2_jit"] = jitSeconds / ourSeconds;
  state.counters["ratio_vs_re2"] = re2Seconds / ourSeconds;
  state.counters["ratio_vs_boost"] = boostSeconds / ourSeconds;
}
BENCHMARK(BM_Engines)->DenseRange(0, 7)->Iterations(1)->Unit(benchmark::kMillisecond);

struct CatastrophicCase {
  const char* name;
  const char16_t* regex;
  std::u16string subject;
};

const std::vector<CatastrophicCase>& CatastrophicCases() {
  static const std::vector<CatastrophicCase> cases = {
      {"NestedPlusDollar", u"(a+)+$", std::u16string(28, u'a') + u"b"},
      {"DoubledPlusY", u"(x+x+)+y", std::u16string(28, u'x')},
  };
  return cases;
}

// One search for the first match, compile included: ours (found, status)
// and PCRE2's interpreter (its result code), each timed.
struct FirstMatch {
  bool ourFound = false;
  int ourStatus = 0, pcreResult = 0;
  double ourSeconds = 0, pcreSeconds = 0;
};

FirstMatch TimeFirstMatch(const char16_t* regex, const std::u16string& subject) {
  FirstMatch r;
  TKVEditorDataUnicodeString data(subject);
  r.ourSeconds = Seconds([&] {
    std::unique_ptr<TPatternMatcher> m = CreateRegexMatcher(regex, false, false, false);
    r.ourFound = m->FindInData(&data);
    r.ourStatus = int(m->Status.load());
  });
  r.pcreSeconds = Seconds([&] {
    int err = 0;
    PCRE2_SIZE errOffset = 0;
    const std::u16string p = regex;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(p.data()), p.size(), 0, &err, &errOffset, nullptr);
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
    r.pcreResult =
        pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0, md, nullptr);
    pcre2_match_data_free(md);
    pcre2_code_free(code);
  });
  return r;
}

void PutFirstMatch(benchmark::State& state, const FirstMatch& r) {
  state.counters["ours_found"] = r.ourFound ? 1 : 0;
  state.counters["ours_status"] = r.ourStatus;
  state.counters["ours_ms"] = r.ourSeconds * 1e3;
  state.counters["pcre2_result"] = r.pcreResult;
  state.counters["pcre2_ms"] = r.pcreSeconds * 1e3;
}

void BM_EnginesCatastrophic(benchmark::State& state) {
  const CatastrophicCase& c = CatastrophicCases()[state.range(0)];
  state.SetLabel(c.name);
  FirstMatch r;
  for (auto _ : state) r = TimeFirstMatch(c.regex, c.subject);
  PutFirstMatch(state, r);
}
BENCHMARK(BM_EnginesCatastrophic)->DenseRange(0, 1)->Iterations(1)->Unit(benchmark::kMillisecond);

// Regexes whose failed runs backtrack exponentially or quadratically, over
// 100,000 characters: with the final character the match needs (the whole
// subject matches) and without it (no match at all). Printed: our time and
// answer (found, status) beside PCRE2's interpreter's (its result code; -47
// is its match limit).
struct PathologicalCase {
  const char* name;
  const char16_t* regex;
  char16_t piece;
  const char16_t* tail;
};

const std::vector<PathologicalCase>& PathologicalCases() {
  static const std::vector<PathologicalCase> cases = {
      {"AltSameStarB", u"(a|a)*b", u'a', u"b"},  {"AltSameStarNone", u"(a|a)*b", u'a', u""},
      {"StarStarB", u"(a*)*b", u'a', u"b"},      {"StarStarNone", u"(a*)*b", u'a', u""},
      {"AltShortLongC", u"(a|aa)*c", u'a', u"c"}, {"AltShortLongNone", u"(a|aa)*c", u'a', u""},
  };
  return cases;
}

void BM_EnginesPathological(benchmark::State& state) {
  const PathologicalCase& c = PathologicalCases()[state.range(0)];
  state.SetLabel(c.name);
  const std::u16string subject = std::u16string(100000, c.piece) + c.tail;
  FirstMatch r;
  for (auto _ : state) r = TimeFirstMatch(c.regex, subject);
  PutFirstMatch(state, r);
}
BENCHMARK(BM_EnginesPathological)->DenseRange(0, 5)->Iterations(1)->Unit(benchmark::kMillisecond);

// Compile time of large regexes beside pcre2_compile: n nested capturing
// groups around one letter, and alternations of n words (distinct words of
// four to seven letters). Printed: our median over 5 rounds and PCRE2's, in
// milliseconds, their ratio, and the memory our compiled pattern holds (heap
// and block pool).
std::u16string CompileCaseRegex(int kind, int n) {
  std::u16string r;
  if (kind == 0) {
    r.append(size_t(n), u'(');
    r += u'a';
    r.append(size_t(n), u')');
    return r;
  }
  uint32_t x = 12345;
  for (int i = 0; i < n; ++i) {
    if (i > 0) r += u'|';
    x = x * 1103515245u + 12345u;
    const int length = 4 + int((x >> 16) % 4);
    uint32_t v = uint32_t(i);
    for (int k = 0; k < length; ++k) {
      r += char16_t(u'a' + (k < 3 ? v % 26 : (x >> (k * 3)) % 26));
      v /= 26;
    }
  }
  return r;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_EnginesCompile(benchmark::State& state) {
  const int kind = int(state.range(0)), n = int(state.range(1));
  state.SetLabel(kind == 0 ? "NestedGroups" : "WordAlternation");
  const std::u16string regex = CompileCaseRegex(kind, n);
  std::vector<double> ours, pcre;
  double heapMiB = 0;
  for (auto _ : state) {
    for (int round = 0; round < 5; ++round) {
      const size_t before = mallinfo2().uordblks;
      const int64_t pooledBefore = BlockPoolBytesInUse();
      std::unique_ptr<TPatternMatcher> kept;
      ours.push_back(Seconds([&] { kept = CreateRegexMatcher(regex, false, false, false); }));
      heapMiB = (double(mallinfo2().uordblks) - double(before) + double(BlockPoolBytesInUse() - pooledBefore)) /
                (1024.0 * 1024.0);
      pcre.push_back(Seconds([&] { Pcre2CompileSeconds(regex, 1); }));
    }
  }
  state.counters["n"] = n;
  state.counters["ours_ms"] = Median(ours) * 1e3;
  state.counters["pcre2_ms"] = Median(pcre) * 1e3;
  state.counters["ratio_vs_pcre2"] = Median(pcre) / Median(ours);
  state.counters["heap_MiB"] = heapMiB;
}
BENCHMARK(BM_EnginesCompile)
    ->ArgsProduct({{0}, {10, 100, 1000, 4000}})
    ->ArgsProduct({{1}, {10, 100, 1000, 10000}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The broad set: regexes of the usual benchmark categories (literals, literal
// alternations of 5, 50 and 5,000 words, caseless ones, Unicode classes and
// properties, words and boundaries, bounded repeats, dates and addresses,
// line-anchored patterns, captures, backreferences, lookarounds, a
// pathological regex), each over two corpora of 4 MiB: the English corpus,
// and the same with about 5 % of its letters replaced by accented Latin,
// Greek and CJK characters. Per case and corpus: the median of 5 rounds of
// ours, PCRE2's interpreter and its JIT (compile and count every match), the
// ratios (above 1: ours is faster; ratio_vs_every_start: against ours with
// no start ruled out ahead; ratio_vs_no_automaton: against ours without the
// start automaton; ratio_vs_no_match_dfa: against ours without the match
// automaton), and both match counts (PCRE2 runs
// without UTF, so its \w and \b are ASCII-only and counts may differ on the
// second corpus). BM_EnginesBroadSummary prints the geometric means.
constexpr size_t kBroadChars = size_t(2) << 20;

const std::u16string& BroadCorpus(bool accented) {
  static const std::u16string plain = Corpus().substr(0, kBroadChars);
  static const std::u16string mixed = [] {
    static const char16_t replacements[] = {0x00E9, 0x00E8, 0x00FC, 0x00F1, 0x00E7, 0x03B1, 0x03B2,
                                            0x03BB, 0x03A9, 0x4E2D, 0x6587, 0x5B57, 0x00C5, 0x00F8};
    std::u16string t = plain;
    uint32_t r = 20261215;
    for (char16_t& u : t) {
      if (!((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z'))) continue;
      r = r * 1103515245u + 12345u;
      if ((r >> 16) % 20 == 0) u = replacements[(r >> 8) % (sizeof(replacements) / sizeof(replacements[0]))];
    }
    return t;
  }();
  return accented ? mixed : plain;
}

// Words of the corpus, distinct, of four letters and more, in order of
// first appearance.
std::u16string CorpusWordAlternation(size_t count, bool caseless) {
  std::vector<std::u16string> words;
  std::vector<std::u16string> seen;
  std::u16string w;
  auto flush = [&] {
    if (w.size() >= 4 && std::find(seen.begin(), seen.end(), w) == seen.end()) {
      seen.push_back(w);
      words.push_back(w);
    }
    w.clear();
  };
  for (char16_t u : Corpus()) {
    if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z'))
      w += u;
    else
      flush();
    if (words.size() >= count) break;
  }
  std::u16string r = caseless ? u"(?i)" : u"";
  for (size_t i = 0; i < words.size(); ++i) r += (i ? u"|" : u"") + words[i];
  return r;
}

struct BroadCase {
  const char* name;
  std::u16string regex;
  bool caseless = false;
  bool anyCrLf = false;
};

const std::vector<BroadCase>& BroadCases() {
  static const std::vector<BroadCase> cases = {
      {"Literal", u"software"},
      {"LiteralRare", u"infringement"},
      {"LiteralCaseless", u"license", true},
      {"Alt5", u"Apache|Mozilla|Artistic|Lesser|General"},
      {"Alt50", CorpusWordAlternation(50, false)},
      {"Alt5000", CorpusWordAlternation(5000, false)},
      {"Alt5Caseless", u"apache|mozilla|artistic|lesser|general", true},
      {"Alt50Caseless", CorpusWordAlternation(50, true)},
      {"UnicodeLetters", u"\\p{L}+"},
      {"UnicodeUpperLower", u"\\p{Lu}\\p{Ll}+"},
      {"UnicodeGreek", u"\\p{Greek}+"},
      {"NonAsciiRun", u"[^\\x00-\\x7F]+"},
      {"WordChars", u"\\w+"},
      {"Words", u"\\b\\w+\\b"},
      {"WordsEndingIng", u"\\b\\w+ing\\b"},
      {"CapitalWords", u"\\b[A-Z]\\w*\\b"},
      {"LetterRun", u"[A-Za-z]{8,13}"},
      {"BoundedNotX", u"a[^x]{20}b"},
      {"Phone", u"\\d{3}-\\d{4}"},
      {"Date", u"[0-9]{1,2} [A-Z][a-z]+ [0-9]{4}"},
      {"DateIso", u"\\d{4}-\\d{2}-\\d{2}"},
      {"Email", u"[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}"},
      {"Url", u"https?://[^\\s>)]+"},
      {"Lines", u"(?m)^.*$", false, true},
      {"LineStartCapital", u"(?m)^[A-Z][a-z]+", false, true},
      {"TrailingBlanks", u"(?m)[ \\t]+$", false, true},
      {"LineWithError", u"[^\\n]*error[^\\n]*", true},
      {"CaptureTwoWords", u"(\\w+)\\s+(\\w+)"},
      {"CaptureKeyValue", u"(\\w+)=(\\w+)"},
      {"RepeatedWord", u"\\b(\\w+)\\s+\\1\\b"},
      {"LookaheadIng", u"\\b\\w+(?=ing\\b)"},
      {"LookbehindThe", u"(?<=the )\\w+"},
      {"NegativeLookahead", u"\\b(?!the\\b)\\w{3}\\b"},
      {"ThreeWords", u"(?:\\b\\w+\\b\\s+){3}"},
      {"AltRepeat", u"(?:foo|bar|baz|qux)+"},
      {"Pathological", u"(a|a)*b"},
      {"Quoted", u"\"[^\"]*\""},
      {"Parenthesized", u"\\([^)]*\\)"},
      {"Sentence", u"[A-Z][^.!?]*[.!?]"},
      {"BlankRun", u"\\s{2,}"},
      {"LazyDotAll", u"(?s)G.{0,40}?e"},
      {"Version", u"\\d+\\.\\d+(?:\\.\\d+)?"},
  };
  return cases;
}

// Regexes to measure beside the broad set without listing them here: one
// per line of the file that VTQ_BROAD_EXTRA names (a line beginning "(?i)"
// runs caseless), run by BM_EnginesBroadExtra.
const std::vector<BroadCase>& ExtraBroadCases() {
  static const std::vector<BroadCase> cases = [] {
    std::vector<BroadCase> out;
    static std::deque<std::string> names;
    const char* path = std::getenv("VTQ_BROAD_EXTRA");
    if (path == nullptr) return out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty()) continue;
      std::u16string regex;
      for (const unsigned char ch : line) regex += char16_t(ch);
      names.push_back("Extra " + line);
      out.push_back({names.back().c_str(), regex, false, false});
    }
    return out;
  }();
  return cases;
}

struct BroadRatios {
  std::vector<double> vsPcre2, vsJit, noAutomatonVsPcre2, noPrefilterVsPcre2, noMatchDfaVsPcre2;
};
BroadRatios& BroadResults() {
  static BroadRatios r;
  return r;
}
BroadRatios& ExtraResults() {
  static BroadRatios r;
  return r;
}

void RunBroadCase(benchmark::State& state, const BroadCase& b, BroadRatios& results);

void BM_EnginesBroad(benchmark::State& state) {
  RunBroadCase(state, BroadCases()[size_t(state.range(0))], BroadResults());
}

void BM_EnginesBroadExtra(benchmark::State& state) {
  if (size_t(state.range(0)) >= ExtraBroadCases().size()) {
    state.SkipWithError("no such regex in VTQ_BROAD_EXTRA");
    return;
  }
  RunBroadCase(state, ExtraBroadCases()[size_t(state.range(0))], ExtraResults());
}

void RunBroadCase(benchmark::State& state, const BroadCase& b, BroadRatios& results) {
  const bool accented = state.range(1) != 0;
  state.SetLabel(std::string(b.name) + (accented ? "/accented" : "/english"));
  TKVEditorDataUnicodeString data(BroadCorpus(accented));
  // PCRE2 reads the very units our matcher reads in place (the store's own
  // copy, made for this case): the same memory, as old and as cached, for
  // both. (A scan as fast as the JIT's is bound by where its 4 MiB come
  // from.)
  const std::u16string& text = data.Text;
  const Case c{b.name, b.regex.c_str(), b.caseless, b.anyCrLf};
  int64_t ours = 0, everyStart = 0, noAutomaton = 0, noPrefilter = 0, noMatchDfa = 0, pcre = 0, jit = 0;
  std::vector<double> ourRounds, everyStartRounds, noAutomatonRounds, noPrefilterRounds, noMatchDfaRounds, pcreRounds,
      jitRounds;
  // Ours, and ours trying every start (no starts ruled out ahead).
  auto count = [&](bool skip, bool automaton = true, bool prefilter = true, bool matchDfa = true) {
    try {
      std::unique_ptr<TPatternMatcher> m = CreateRegexMatcher(c.regex, false, c.caseless, false);
      m->SkipDeadStarts = skip;
      m->UseStartDfa = automaton;
      m->UseLiteralPrefilter = prefilter;
      m->UseMatchDfa = matchDfa;
      int64_t n = 0;
      for (bool ok = m->FindInData(&data); ok; ok = m->FindNext()) ++n;
      return n;
    } catch (const std::exception&) {
      return int64_t(-1);
    }
  };
  for (auto _ : state) {
    for (int round = 0; round < 5; ++round) {
      ourRounds.push_back(Seconds([&] { ours = count(true); }));
      everyStartRounds.push_back(Seconds([&] { everyStart = count(false); }));
      noAutomatonRounds.push_back(Seconds([&] { noAutomaton = count(true, false); }));
      noPrefilterRounds.push_back(Seconds([&] { noPrefilter = count(true, true, false); }));
      noMatchDfaRounds.push_back(Seconds([&] { noMatchDfa = count(true, true, true, false); }));
      pcreRounds.push_back(Seconds([&] { pcre = CountPcre(c, text); }));
      jitRounds.push_back(Seconds([&] { jit = CountPcre(c, text, true); }));
    }
  }
  if (ours < 0 || pcre < 0) {
    state.SkipWithError("a regex did not compile");
    return;
  }
  if (ours != everyStart || ours != noAutomaton || ours != noPrefilter || ours != noMatchDfa) {
    state.SkipWithError(
        "match counts differ with every start tried, without the start automaton, the prefilter or the match "
        "automaton");
    return;
  }
  const double ourSeconds = Median(ourRounds);
  state.counters["matches"] = double(ours);
  state.counters["pcre2_matches"] = double(pcre);
  state.counters["ours_MBps"] = double(text.size() * 2) / 1e6 / ourSeconds;
  state.counters["ratio_vs_pcre2"] = Median(pcreRounds) / ourSeconds;
  state.counters["ratio_vs_pcre2_jit"] = Median(jitRounds) / ourSeconds;
  state.counters["ratio_vs_every_start"] = Median(everyStartRounds) / ourSeconds;
  state.counters["ratio_vs_no_automaton"] = Median(noAutomatonRounds) / ourSeconds;
  state.counters["ratio_vs_no_prefilter"] = Median(noPrefilterRounds) / ourSeconds;
  state.counters["ratio_vs_no_match_dfa"] = Median(noMatchDfaRounds) / ourSeconds;
  results.vsPcre2.push_back(Median(pcreRounds) / ourSeconds);
  results.noAutomatonVsPcre2.push_back(Median(pcreRounds) / Median(noAutomatonRounds));
  results.noPrefilterVsPcre2.push_back(Median(pcreRounds) / Median(noPrefilterRounds));
  results.noMatchDfaVsPcre2.push_back(Median(pcreRounds) / Median(noMatchDfaRounds));
  results.vsJit.push_back(Median(jitRounds) / ourSeconds);
}
BENCHMARK(BM_EnginesBroad)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 41, 1), {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnginesBroadExtra)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 15, 1), {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

double GeometricMean(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += std::log(x);
  return v.empty() ? 0 : std::exp(sum / double(v.size()));
}

void SummarizeBroad(benchmark::State& state, const BroadRatios& r) {
  for (auto _ : state) {
  }
  auto below1 = [](const std::vector<double>& v) { return double(std::count_if(v.begin(), v.end(), [](double x) { return x < 1; })); };
  state.counters["cases"] = double(r.vsPcre2.size());
  state.counters["geomean_vs_pcre2"] = GeometricMean(r.vsPcre2);
  state.counters["geomean_vs_pcre2_jit"] = GeometricMean(r.vsJit);
  state.counters["geomean_no_automaton_vs_pcre2"] = GeometricMean(r.noAutomatonVsPcre2);
  state.counters["geomean_no_prefilter_vs_pcre2"] = GeometricMean(r.noPrefilterVsPcre2);
  state.counters["geomean_no_match_dfa_vs_pcre2"] = GeometricMean(r.noMatchDfaVsPcre2);
  state.counters["min_vs_pcre2"] = r.vsPcre2.empty() ? 0 : *std::min_element(r.vsPcre2.begin(), r.vsPcre2.end());
  state.counters["min_no_prefilter_vs_pcre2"] =
      r.noPrefilterVsPcre2.empty() ? 0 : *std::min_element(r.noPrefilterVsPcre2.begin(), r.noPrefilterVsPcre2.end());
  state.counters["below_1x"] = below1(r.vsPcre2);
  state.counters["below_1x_no_prefilter"] = below1(r.noPrefilterVsPcre2);
  state.counters["below_1x_no_match_dfa"] = below1(r.noMatchDfaVsPcre2);
}

void BM_EnginesBroadSummary(benchmark::State& state) { SummarizeBroad(state, BroadResults()); }
BENCHMARK(BM_EnginesBroadSummary)->Iterations(1);

void BM_EnginesBroadExtraSummary(benchmark::State& state) { SummarizeBroad(state, ExtraResults()); }
BENCHMARK(BM_EnginesBroadExtraSummary)->Iterations(1);

// The broad set over a keystroke-sized subject: what one search costs when
// the regex box changes and the test text is a few lines. Per case and
// corpus: the first 400 characters of the broad corpus, compiled and
// counted kKeystrokeRepeats times per round (compile included, as every
// keystroke compiles), median of 5 rounds, beside PCRE2's interpreter
// doing the same. BM_EnginesKeystrokeSummary prints the geometric mean.
constexpr size_t kKeystrokeChars = 400;
constexpr int kKeystrokeRepeats = 200;

std::vector<double>& KeystrokeRatios() {
  static std::vector<double> r;
  return r;
}

void BM_EnginesKeystroke(benchmark::State& state) {
  const BroadCase& b = BroadCases()[size_t(state.range(0))];
  const bool accented = state.range(1) != 0;
  state.SetLabel(std::string(b.name) + (accented ? "/accented" : "/english"));
  const std::u16string text = BroadCorpus(accented).substr(0, kKeystrokeChars);
  TKVEditorDataUnicodeString data(text);
  const Case c{b.name, b.regex.c_str(), b.caseless, b.anyCrLf};
  int64_t ours = 0, pcre = 0;
  std::vector<double> ourRounds, pcreRounds;
  for (auto _ : state) {
    for (int round = 0; round < 5; ++round) {
      ourRounds.push_back(Seconds([&] {
        for (int i = 0; i < kKeystrokeRepeats; ++i) ours = CountOurs(c, data, true);
      }));
      pcreRounds.push_back(Seconds([&] {
        for (int i = 0; i < kKeystrokeRepeats; ++i) pcre = CountPcre(c, text);
      }));
    }
  }
  if (ours < 0 || pcre < 0) {
    state.SkipWithError("a regex did not compile");
    return;
  }
  const double ratio = Median(pcreRounds) / Median(ourRounds);
  state.counters["matches"] = double(ours);
  state.counters["pcre2_matches"] = double(pcre);
  state.counters["ours_us"] = Median(ourRounds) / kKeystrokeRepeats * 1e6;
  state.counters["pcre2_us"] = Median(pcreRounds) / kKeystrokeRepeats * 1e6;
  state.counters["ratio_vs_pcre2"] = ratio;
  KeystrokeRatios().push_back(ratio);
}
BENCHMARK(BM_EnginesKeystroke)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 41, 1), {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_EnginesKeystrokeSummary(benchmark::State& state) {
  for (auto _ : state) {
  }
  const std::vector<double>& r = KeystrokeRatios();
  state.counters["cases"] = double(r.size());
  state.counters["geomean_vs_pcre2"] = GeometricMean(r);
  state.counters["min_vs_pcre2"] = r.empty() ? 0 : *std::min_element(r.begin(), r.end());
}
BENCHMARK(BM_EnginesKeystrokeSummary)->Iterations(1);

// Compile time of the broad set's regexes under 100 characters beside
// pcre2_compile (the regex box compiles on every keystroke): per case the
// median of 5 rounds of kSmallCompiles compiles each, in microseconds, and
// the ratio (above 1: ours is faster); BM_EnginesCompileSmallSummary prints
// the geometric mean. Beside them, pattern_us times the compiler's pattern
// alone (made and freed, no matcher around it): ours_us - pattern_us is what
// making and freeing the matcher adds to every compile (matcher_share of
// ours_us).
constexpr int kSmallCompiles = 500;

struct TSmallCompiles {
  std::vector<double> Ratios, MatcherShares;
};
TSmallCompiles& SmallCompileResults() {
  static TSmallCompiles r;
  return r;
}
TSmallCompiles& ExtraSmallCompileResults() {
  static TSmallCompiles r;
  return r;
}

void RunSmallCompile(benchmark::State& state, const BroadCase& b, TSmallCompiles& results) {
  state.SetLabel(b.name);
  if (b.regex.size() >= 100) {
    state.SkipWithError("not a small regex");
    return;
  }
  std::vector<double> ours, pattern, pcre;
  for (auto _ : state) {
    for (int round = 0; round < 5; ++round) {
      ours.push_back(Seconds([&] {
        for (int i = 0; i < kSmallCompiles; ++i) CreateRegexMatcher(b.regex, false, b.caseless, false);
      }));
      pattern.push_back(Seconds([&] {
        for (int i = 0; i < kSmallCompiles; ++i) {
          TRegexCompiler* c = ThreadRegexCompiler();
          c->SharedGroupNames = false;
          c->CompileRegex(b.regex, false, b.caseless, false);
        }
      }));
      pcre.push_back(Seconds([&] {
        for (int i = 0; i < kSmallCompiles; ++i) {
          int error = 0;
          PCRE2_SIZE offset = 0;
          pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(b.regex.data()), b.regex.size(),
                                           b.caseless ? PCRE2_CASELESS : 0, &error, &offset, nullptr);
          if (code) pcre2_code_free(code);
        }
      }));
    }
  }
  state.counters["ours_us"] = Median(ours) / kSmallCompiles * 1e6;
  state.counters["pcre2_us"] = Median(pcre) / kSmallCompiles * 1e6;
  state.counters["pattern_us"] = Median(pattern) / kSmallCompiles * 1e6;
  state.counters["matcher_share"] = 1 - Median(pattern) / Median(ours);
  state.counters["ratio_vs_pcre2"] = Median(pcre) / Median(ours);
  results.Ratios.push_back(Median(pcre) / Median(ours));
  results.MatcherShares.push_back(1 - Median(pattern) / Median(ours));
}

void SummarizeSmallCompiles(benchmark::State& state, const TSmallCompiles& results) {
  for (auto _ : state) {
  }
  const std::vector<double>& r = results.Ratios;
  state.counters["cases"] = double(r.size());
  state.counters["geomean_vs_pcre2"] = GeometricMean(r);
  state.counters["min_vs_pcre2"] = r.empty() ? 0 : *std::min_element(r.begin(), r.end());
  if (!results.MatcherShares.empty()) state.counters["median_matcher_share"] = Median(results.MatcherShares);
}

void BM_EnginesCompileSmall(benchmark::State& state) {
  RunSmallCompile(state, BroadCases()[size_t(state.range(0))], SmallCompileResults());
}
BENCHMARK(BM_EnginesCompileSmall)->DenseRange(0, 41)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_EnginesCompileSmallSummary(benchmark::State& state) { SummarizeSmallCompiles(state, SmallCompileResults()); }
BENCHMARK(BM_EnginesCompileSmallSummary)->Iterations(1);

// The same for the regexes of the file VTQ_BROAD_EXTRA names.
void BM_EnginesCompileSmallExtra(benchmark::State& state) {
  if (size_t(state.range(0)) >= ExtraBroadCases().size()) {
    state.SkipWithError("no such regex in VTQ_BROAD_EXTRA");
    return;
  }
  RunSmallCompile(state, ExtraBroadCases()[size_t(state.range(0))], ExtraSmallCompileResults());
}
BENCHMARK(BM_EnginesCompileSmallExtra)->DenseRange(0, 15)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_EnginesCompileSmallExtraSummary(benchmark::State& state) {
  SummarizeSmallCompiles(state, ExtraSmallCompileResults());
}
BENCHMARK(BM_EnginesCompileSmallExtraSummary)->Iterations(1);

void BM_EnginesLiteralFind(benchmark::State& state) {
  const Case& c = Cases()[0];
  state.SetLabel(c.name);
  TKVEditorDataUnicodeString data(Corpus());
  int64_t ours = 0, found = 0;
  double ourSeconds = 0, findSeconds = 0;
  for (auto _ : state) {
    findSeconds = Best(3, [&] { found = CountU16Find(c); });
    ourSeconds = Best(3, [&] { ours = CountOurs(c, data, true); });
  }
  if (ours != found) state.SkipWithError("match counts differ");
  state.counters["matches"] = double(ours);
  state.counters["ratio_vs_u16find"] = findSeconds / ourSeconds;
}
BENCHMARK(BM_EnginesLiteralFind)->Iterations(1)->Unit(benchmark::kMillisecond);

// A UTF-16 text as UTF-8 (a surrogate pair as one four-byte character).
std::string Utf8Of(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (c < 0x80) {
      out.push_back(char(c));
    } else if (c < 0x800) {
      out.push_back(char(0xC0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(char(0xE0 | (c >> 12)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (c >> 18)));
      out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Text as UTF-8, repeated in whole lines up to Bytes bytes, written once per
// name into the temporary folder. The file is written under a name of its
// own and then renamed into place, so a store of another process that is
// reading the file keeps its bytes.
std::string Utf8TextFile(const std::string& Name, std::u16string_view Text, size_t Bytes) {
  static std::map<std::string, std::string> names;
  auto found = names.find(Name);
  if (found != names.end()) return found->second;
  std::string piece = Utf8Of(Text);
  // Whole lines only, so the file ends on a character boundary.
  piece.resize(piece.rfind('\n') + 1);
  const std::filesystem::path path = std::filesystem::temp_directory_path() / ("vtq_bench_utf8_" + Name + ".txt");
  const std::filesystem::path fresh = path.string() + "." + std::to_string(getpid());
  {
    std::ofstream f(fresh, std::ios::binary | std::ios::trunc);
    for (size_t written = 0; written < Bytes;) {
      const size_t n = std::min(piece.size(), Bytes - written);
      size_t cut = n;
      if (n < piece.size()) {
        cut = piece.rfind('\n', n);
        cut = cut == std::string::npos ? 0 : cut + 1;
        if (cut == 0) break;
      }
      f.write(piece.data(), std::streamsize(cut));
      written += cut;
      if (cut < piece.size()) break;
    }
  }
  std::filesystem::rename(fresh, path);
  return names[Name] = path.string();
}

// The corpus as UTF-8 (each unit from 128 up takes two bytes) up to Bytes bytes.
std::string Utf8FileName(size_t Bytes) {
  return Utf8TextFile(std::to_string(Bytes >> 20) + "mib", Corpus(), Bytes);
}

constexpr size_t kFileBytes = size_t(100) << 20;

// Resident memory of the process in bytes, from /proc/self/status: the
// current figure (VmRSS) and the peak (VmHWM) since the last ResetPeakMemory.
int64_t StatusBytes(const char* Field) {
  std::ifstream f("/proc/self/status");
  std::string line;
  const std::string key = std::string(Field) + ":";
  while (std::getline(f, line)) {
    if (line.compare(0, key.size(), key) == 0) return std::stoll(line.substr(key.size())) * 1024;
  }
  return -1;
}
// Starts a new peak (VmHWM := VmRSS); false where the kernel does not allow it.
bool ResetPeakMemory() {
  std::ofstream f("/proc/self/clear_refs");
  f << "5";
  f.flush();
  return bool(f);
}

constexpr double kMiB = 1024.0 * 1024.0;

// What a search over a lazily read file holds in memory, beside the block
// cache's limit: how far the peak resident memory rose during the search,
// the bytes of the blocks in the cache at its end, and those of the file
// blocks in memory (cached or still held by a reader).
struct FileMemory {
  double growthMiB = 0;
  double cachedMiB = 0;
  double residentMiB = 0;
  bool peakReset = false;
};

FileMemory MeasureSearchMemory(const std::function<void()>& search) {
  FileMemory m;
  ForgetReadCache();
  // Memory freed before (the blocks of an earlier store) goes back to the
  // system, so that the search cannot reuse it unseen.
  malloc_trim(0);
  m.peakReset = ResetPeakMemory();
  const int64_t before = StatusBytes("VmRSS");
  search();
  const int64_t peak = StatusBytes(m.peakReset ? "VmHWM" : "VmRSS");
  m.growthMiB = double(peak - before) / kMiB;
  m.cachedMiB = double(BlockCacheCount()) * MaxBlockSize / kMiB;
  m.residentMiB = double(ResidentFileBlocks()) * MaxBlockSize / kMiB;
  return m;
}

void PutMemory(benchmark::State& state, const FileMemory& m, double fileMiB) {
  state.counters["file_MiB"] = fileMiB;
  state.counters["cache_limit_MiB"] = double(BlockCacheLimit) * MaxBlockSize / kMiB;
  state.counters["rss_growth_MiB"] = m.growthMiB;
  state.counters["cached_MiB"] = m.cachedMiB;
  state.counters["resident_blocks_MiB"] = m.residentMiB;
  // 0: the kernel refused to reset the peak, and the growth is that of the
  // resident memory after the search.
  state.counters["peak_measured"] = m.peakReset ? 1 : 0;
}

void BM_EnginesUtf8File(benchmark::State& state) {
  const Case& c = Cases()[state.range(0)];
  state.SetLabel(c.name);
  const std::string path = Utf8FileName(kFileBytes);
  // The same text as one UTF-16 string, read by a store of its own that is
  // gone (with its cached blocks) before the file is searched.
  std::u16string text;
  {
    TKVEditorFile reader;
    reader.Open(std::u16string(path.begin(), path.end()), true, true, false, encUtf8);
    PosKVEdit from;
    from.Offset = 0;
    reader.LocatePos(from);
    text = reader.ReadText(from, reader.Size);
  }
  TKVEditorDataUnicodeString string(text);
  TKVEditorFile file;
  file.Open(std::u16string(path.begin(), path.end()), true, true, false, encUtf8);
  int64_t inCold = 0, inFile = 0, inString = 0, inGeneral = 0, inPcre = 0;
  double coldSeconds = 0, fileSeconds = 0, stringSeconds = 0, generalSeconds = 0, pcreSeconds = 0;
  FileMemory memory;
  for (auto _ : state) {
    // The first search reads every block from the file into the cache.
    memory = MeasureSearchMemory([&] { coldSeconds = Seconds([&] { inCold = CountOurs(c, file, true); }); });
    fileSeconds = Seconds([&] { inFile = CountOurs(c, file, true); });
    // The file through the store's own stepping (fast paths off).
    generalSeconds = Seconds([&] { inGeneral = CountOurs(c, file, false); });
    stringSeconds = Seconds([&] { inString = CountOurs(c, string, true); });
    pcreSeconds = Seconds([&] { inPcre = CountPcre(c, text); });
  }
  if (inFile != inString || inGeneral != inString || inCold != inString) {
    state.SkipWithError(("match counts differ: file " + std::to_string(inFile) + ", general " +
                         std::to_string(inGeneral) + ", string " + std::to_string(inString)).c_str());
    return;
  }
  state.counters["matches"] = double(inFile);
  // (PCRE2's own count, beside ours: at the text's end its rules for the
  // empty match of (?m)^.*$ differ.)
  state.counters["pcre2_matches"] = double(inPcre);
  state.counters["file_MBps"] = double(file.Size) / fileSeconds / 1e6;
  state.counters["file_cold_MBps"] = double(file.Size) / coldSeconds / 1e6;
  state.counters["string_MBps"] = double(file.Size) / stringSeconds / 1e6;
  // File throughput over string throughput, in characters per second: with
  // the fast paths, and through the store's own stepping.
  state.counters["file_vs_string"] = stringSeconds / fileSeconds;
  state.counters["file_general_vs_string"] = stringSeconds / generalSeconds;
  // Each against PCRE2's interpreter over the same text as UTF-16.
  state.counters["string_vs_pcre2"] = pcreSeconds / stringSeconds;
  state.counters["file_vs_pcre2"] = pcreSeconds / fileSeconds;
  PutMemory(state, memory, double(file.Size) / kMiB);
}
BENCHMARK(BM_EnginesUtf8File)->DenseRange(0, 7)->Iterations(1)->Unit(benchmark::kMillisecond);

// A file twice the block cache's limit, searched twice in a row: the cache
// keeps only its limit of blocks, so the second search reads the file again,
// and the memory the searches hold stays at the cache's limit however large
// the file. No string copy: the match count of the second search must equal
// the first's.
void BM_EnginesFileBeyondCache(benchmark::State& state) {
  const Case& c = Cases()[state.range(0)];
  state.SetLabel(c.name);
  const size_t bytes = size_t(2) * BlockCacheLimit * MaxBlockSize;
  const std::string path = Utf8FileName(bytes);
  TKVEditorFile file;
  file.Open(std::u16string(path.begin(), path.end()), true, true, false, encUtf8);
  int64_t first = 0, second = 0;
  double seconds = 0;
  FileMemory memory;
  for (auto _ : state) {
    memory = MeasureSearchMemory([&] {
      first = CountOurs(c, file, true);
      seconds = Seconds([&] { second = CountOurs(c, file, true); });
    });
  }
  if (first != second) {
    state.SkipWithError("match counts of the two searches differ");
    return;
  }
  state.counters["matches"] = double(second);
  state.counters["file_MBps"] = double(file.Size) / seconds / 1e6;
  PutMemory(state, memory, double(file.Size) / kMiB);
}
BENCHMARK(BM_EnginesFileBeyondCache)->Arg(0)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond);

// The broad set over 100 MiB of UTF-8 text in a block store: each corpus of
// the broad set (English, accented) as UTF-8, repeated in whole lines, read
// lazily from a file as BM_EnginesUtf8File reads it. Per case and corpus: one
// search of the file with no block in memory (its memory printed as there),
// then the best of 2 searches of the file and of 2 of the same text as one
// UTF-16 string (the slowest cases take seconds a search);
// file_vs_string is the ratio of the two throughputs (above 1: the file is
// faster). BM_EnginesBroadUtf8FileSummary prints the geometric mean, the
// lowest ratio and the cases below 0.8. The whole set takes about half an
// hour; --benchmark_filter=BM_EnginesBroadUtf8File/13/ picks one case.
std::vector<double>& BroadFileRatios() {
  static std::vector<double> r;
  return r;
}

// The file of a corpus and its text as UTF-16, read back by a store of its own
// that is gone (with its cached blocks) before the file is searched.
struct BroadFile {
  std::string path;
  std::u16string text;
};

const BroadFile& BroadUtf8File(bool accented) {
  static std::map<bool, BroadFile> files;
  auto found = files.find(accented);
  if (found != files.end()) return found->second;
  BroadFile f;
  f.path = Utf8TextFile(accented ? "broad_accented_100mib" : "broad_english_100mib", BroadCorpus(accented), kFileBytes);
  TKVEditorFile reader;
  reader.Open(std::u16string(f.path.begin(), f.path.end()), true, true, false, encUtf8);
  PosKVEdit from;
  from.Offset = 0;
  reader.LocatePos(from);
  f.text = reader.ReadText(from, reader.Size);
  return files[accented] = std::move(f);
}

void RunBroadFileCase(benchmark::State& state, const BroadCase& b, std::vector<double>& ratios);

void BM_EnginesBroadUtf8File(benchmark::State& state) {
  RunBroadFileCase(state, BroadCases()[size_t(state.range(0))], BroadFileRatios());
}

// The same over the regexes of VTQ_BROAD_EXTRA (see ExtraBroadCases).
void BM_EnginesBroadUtf8FileExtra(benchmark::State& state) {
  static std::vector<double> ratios;
  if (size_t(state.range(0)) >= ExtraBroadCases().size()) {
    state.SkipWithError("no such regex in VTQ_BROAD_EXTRA");
    return;
  }
  RunBroadFileCase(state, ExtraBroadCases()[size_t(state.range(0))], ratios);
}

void RunBroadFileCase(benchmark::State& state, const BroadCase& b, std::vector<double>& ratios) {
  const bool accented = state.range(1) != 0;
  state.SetLabel(std::string(b.name) + (accented ? "/accented" : "/english"));
  const BroadFile& source = BroadUtf8File(accented);
  TKVEditorDataUnicodeString string(source.text);
  TKVEditorFile file;
  file.Open(std::u16string(source.path.begin(), source.path.end()), true, true, false, encUtf8);
  const Case c{b.name, b.regex.c_str(), b.caseless, b.anyCrLf};
  int64_t inCold = 0, inFile = 0, inString = 0;
  std::vector<double> fileRounds, stringRounds;
  double coldSeconds = 0;
  FileMemory memory;
  for (auto _ : state) {
    memory = MeasureSearchMemory([&] { coldSeconds = Seconds([&] { inCold = CountOurs(c, file, true); }); });
    for (int round = 0; round < 2; ++round) {
      fileRounds.push_back(Seconds([&] { inFile = CountOurs(c, file, true); }));
      stringRounds.push_back(Seconds([&] { inString = CountOurs(c, string, true); }));
    }
  }
  if (inFile != inString || inCold != inString) {
    state.SkipWithError(("match counts differ: file " + std::to_string(inFile) + ", cold " + std::to_string(inCold) +
                         ", string " + std::to_string(inString)).c_str());
    return;
  }
  const double fileSeconds = *std::min_element(fileRounds.begin(), fileRounds.end());
  const double stringSeconds = *std::min_element(stringRounds.begin(), stringRounds.end());
  state.counters["matches"] = double(inFile);
  state.counters["file_MBps"] = double(file.Size) / fileSeconds / 1e6;
  state.counters["file_cold_MBps"] = double(file.Size) / coldSeconds / 1e6;
  state.counters["string_MBps"] = double(file.Size) / stringSeconds / 1e6;
  state.counters["file_vs_string"] = stringSeconds / fileSeconds;
  ratios.push_back(stringSeconds / fileSeconds);
  PutMemory(state, memory, double(file.Size) / kMiB);
}
BENCHMARK(BM_EnginesBroadUtf8File)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 41, 1), {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnginesBroadUtf8FileExtra)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 15, 1), {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_EnginesBroadUtf8FileSummary(benchmark::State& state) {
  for (auto _ : state) {
  }
  const std::vector<double>& r = BroadFileRatios();
  state.counters["cases"] = double(r.size());
  state.counters["geomean_file_vs_string"] = GeometricMean(r);
  state.counters["min_file_vs_string"] = r.empty() ? 0 : *std::min_element(r.begin(), r.end());
  state.counters["below_0_8"] = double(std::count_if(r.begin(), r.end(), [](double x) { return x < 0.8; }));
}
BENCHMARK(BM_EnginesBroadUtf8FileSummary)->Iterations(1);

}  // namespace
