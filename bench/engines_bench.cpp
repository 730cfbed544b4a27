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
// BM_EnginesLiteralFind times std::u16string_view::find for the literal case
// over the same text, the floor of any literal search.
//
// BM_EnginesUtf8File runs the same set over 100 MiB of UTF-8 text loaded
// lazily from a file into a block store (read block by block through the
// block cache), beside the same text as one UTF-16 string, and prints the
// ratio of the two throughputs, and the same through the store's own
// stepping (fast paths off), and each against PCRE2's interpreter over the
// text as UTF-16. The general path takes minutes; pick the cases with
// --benchmark_filter=BM_EnginesUtf8File/0 and so on.
#include <benchmark/benchmark.h>
#include <boost/regex.hpp>
#include <re2/re2.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/matcher_cases.h"
#include "buffer/file_store.h"
#include "buffer/unicode_string_data.h"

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

void BM_Engines(benchmark::State& state) {
  const Case& c = Cases()[state.range(0)];
  state.SetLabel(c.name);
  TKVEditorDataUnicodeString data(Corpus());
  constexpr int kRounds = 3;
  int64_t ours = 0, pcre = 0, jit = 0, re2 = 0, boost = 0;
  double ourSeconds = 0, pcreSeconds = 0, jitSeconds = 0, re2Seconds = 0, boostSeconds = 0;
  for (auto _ : state) {
    pcreSeconds = Best(kRounds, [&] { pcre = CountPcre(c, Corpus()); });
    jitSeconds = Best(kRounds, [&] { jit = CountPcre(c, Corpus(), true); });
    ourSeconds = Best(kRounds, [&] { ours = CountOurs(c, data, true); });
    re2Seconds = Best(kRounds, [&] { re2 = CountRe2(c, CorpusBytes()); });
    boostSeconds = Best(kRounds, [&] { boost = CountBoost(c, CorpusBytes()); });
  }
  if (ours != pcre) {
    state.SkipWithError(("match counts differ: ours " + std::to_string(ours) + ", PCRE2 " + std::to_string(pcre)).c_str());
    return;
  }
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

void BM_EnginesCatastrophic(benchmark::State& state) {
  const CatastrophicCase& c = CatastrophicCases()[state.range(0)];
  state.SetLabel(c.name);
  TKVEditorDataUnicodeString data(c.subject);
  bool ourFound = false;
  int ourStatus = 0, pcreResult = 0;
  double ourSeconds = 0, pcreSeconds = 0;
  for (auto _ : state) {
    ourSeconds = Seconds([&] {
      std::unique_ptr<TPatternMatcher> m = CreateRegexMatcher(c.regex, false, false, false);
      ourFound = m->FindInData(&data);
      ourStatus = int(m->Status.load());
    });
    pcreSeconds = Seconds([&] {
      int err = 0;
      PCRE2_SIZE errOffset = 0;
      const std::u16string p = c.regex;
      pcre2_code* code =
          pcre2_compile(reinterpret_cast<PCRE2_SPTR>(p.data()), p.size(), 0, &err, &errOffset, nullptr);
      pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
      pcreResult = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(c.subject.data()), c.subject.size(), 0, 0, md,
                               nullptr);
      pcre2_match_data_free(md);
      pcre2_code_free(code);
    });
  }
  state.counters["ours_found"] = ourFound ? 1 : 0;
  state.counters["ours_status"] = ourStatus;
  state.counters["ours_ms"] = ourSeconds * 1e3;
  state.counters["pcre2_result"] = pcreResult;
  state.counters["pcre2_ms"] = pcreSeconds * 1e3;
}
BENCHMARK(BM_EnginesCatastrophic)->DenseRange(0, 1)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_EnginesLiteralFind(benchmark::State& state) {
  const Case& c = Cases()[0];
  state.SetLabel(c.name);
  TKVEditorDataUnicodeString data(Corpus());
  int64_t ours = 0, found = 0;
  double ourSeconds = 0, findSeconds = 0;
  for (auto _ : state) {
    findSeconds = Best(3, [&] {
      const std::u16string_view text(Corpus()), word(c.regex);
      found = 0;
      for (size_t at = text.find(word); at != text.npos; at = text.find(word, at + word.size())) ++found;
    });
    ourSeconds = Best(3, [&] { ours = CountOurs(c, data, true); });
  }
  if (ours != found) state.SkipWithError("match counts differ");
  state.counters["matches"] = double(ours);
  state.counters["ratio_vs_u16find"] = findSeconds / ourSeconds;
}
BENCHMARK(BM_EnginesLiteralFind)->Iterations(1)->Unit(benchmark::kMillisecond);

// 100 MiB of the corpus as UTF-8 (each unit from 128 up takes two bytes),
// written once into the temporary folder.
constexpr size_t kFileBytes = size_t(100) << 20;

const std::string& Utf8FileName() {
  static const std::string name = [] {
    std::string piece;
    for (char16_t u : Corpus()) {
      if (u < 0x80) {
        piece.push_back(char(u));
      } else {
        piece.push_back(char(0xC0 | (u >> 6)));
        piece.push_back(char(0x80 | (u & 0x3F)));
      }
    }
    // Whole lines only, so the file ends on a character boundary.
    piece.resize(piece.rfind('\n') + 1);
    const std::string path = (std::filesystem::temp_directory_path() / "vtq_bench_utf8_100mib.txt").string();
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    for (size_t written = 0; written < kFileBytes;) {
      const size_t n = std::min(piece.size(), kFileBytes - written);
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
    return path;
  }();
  return name;
}

void BM_EnginesUtf8File(benchmark::State& state) {
  const Case& c = Cases()[state.range(0)];
  state.SetLabel(c.name);
  const std::string path = Utf8FileName();
  TKVEditorFile file;
  file.Open(std::u16string(path.begin(), path.end()), true, true, false, encUtf8);
  // The same text as one UTF-16 string.
  std::u16string text;
  {
    PosKVEdit from;
    from.Offset = 0;
    file.LocatePos(from);
    text = file.ReadText(from, file.Size);
  }
  TKVEditorDataUnicodeString string(text);
  int64_t inFile = 0, inString = 0, inGeneral = 0, inPcre = 0;
  double fileSeconds = 0, stringSeconds = 0, generalSeconds = 0, pcreSeconds = 0;
  for (auto _ : state) {
    fileSeconds = Seconds([&] { inFile = CountOurs(c, file, true); });
    // The file through the store's own stepping (fast paths off).
    generalSeconds = Seconds([&] { inGeneral = CountOurs(c, file, false); });
    stringSeconds = Seconds([&] { inString = CountOurs(c, string, true); });
    pcreSeconds = Seconds([&] { inPcre = CountPcre(c, text); });
  }
  if (inFile != inString || inGeneral != inString || inPcre != inString) {
    state.SkipWithError(("match counts differ: file " + std::to_string(inFile) + ", general " +
                         std::to_string(inGeneral) + ", string " + std::to_string(inString) + ", PCRE2 " +
                         std::to_string(inPcre)).c_str());
    return;
  }
  state.counters["matches"] = double(inFile);
  state.counters["file_MBps"] = double(file.Size) / fileSeconds / 1e6;
  state.counters["string_MBps"] = double(file.Size) / stringSeconds / 1e6;
  // File throughput over string throughput, in characters per second: with
  // the fast paths, and through the store's own stepping.
  state.counters["file_vs_string"] = stringSeconds / fileSeconds;
  state.counters["file_general_vs_string"] = stringSeconds / generalSeconds;
  // Each against PCRE2's interpreter over the same text as UTF-16.
  state.counters["string_vs_pcre2"] = pcreSeconds / stringSeconds;
  state.counters["file_vs_pcre2"] = pcreSeconds / fileSeconds;
}
BENCHMARK(BM_EnginesUtf8File)->DenseRange(0, 7)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
