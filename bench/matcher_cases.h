#pragma once
// What the matcher benchmarks share: the English corpus (the licence texts
// the system ships, repeated, read as Latin-1 into UTF-16), the set of
// cases as regex text, and the match counts of our matcher and of PCRE2's
// 16-bit interpreter (no UTF; its JIT on request) over it, compile time
// included.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <chrono>
#include <ctime>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "buffer/edit_data.h"
#include "pattern/pattern.h"
#include "pattern/pattern_matcher.h"
#include "regex/regex_search.h"

namespace vtq::bench {

inline constexpr size_t kChars = 16u << 20;  // 32 MiB of UTF-16

// Pieces drawn at random (a fixed linear congruential sequence from Seed)
// and joined until the text holds at least Chars units.
inline std::u16string TextFromPieces(std::initializer_list<std::u16string_view> Pieces, size_t Chars,
                                     uint32_t Seed) {
  const std::vector<std::u16string_view> pieces(Pieces);
  std::u16string all;
  uint32_t r = Seed;
  while (all.size() < Chars) {
    r = r * 1103515245u + 12345u;
    all += pieces[(r >> 16) % pieces.size()];
  }
  return all;
}

inline const std::u16string& Corpus() {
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

// Each pattern is written once, as regex text: our matcher gets it through
// the regex compiler (so the optimizer runs, as it does for users), PCRE2
// through pcre2_compile.
struct Case {
  const char* name;
  const char16_t* regex;
  bool caseless;
  // Our multi-line anchors and "." know every Unicode line break (CR, LF,
  // CR LF, VT, FF, NEL, LS, PS): PCRE2 is told the same.
  bool anyCrLf = false;
};

inline const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"Literal", u"software", false},
      {"FiveNames", u"Apache|Mozilla|Artistic|Lesser|General", false},
      {"CaselessLiteral", u"license", true},
      {"LetterRun", u"[A-Za-z]{8,13}", false},
      {"Words", u"\\b[A-Za-z0-9_]+\\b", false},
      {"Date", u"[0-9]{1,2} [A-Z][a-z]+ [0-9]{4}", false},
      {"Email", u"[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}", false},
      {"Lines", u"(?m)^.*$", false, true},
  };
  return cases;
}

inline int64_t CountOurs(const Case& c, TKVEditorData& data, bool fastPaths) {
  std::unique_ptr<TPatternMatcher> m = CreateRegexMatcher(c.regex, false, c.caseless, false);
  m->FastPaths = fastPaths;
  int64_t n = 0;
  for (bool ok = m->FindInData(&data); ok; ok = m->FindNext()) ++n;
  return n;
}

inline int64_t CountPcre(const Case& c, const std::u16string& text, bool jit = false) {
  int err = 0;
  PCRE2_SIZE errOffset = 0;
  std::u16string p = c.regex;
  pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
  if (c.anyCrLf) pcre2_set_newline(context, PCRE2_NEWLINE_ANY);
  // Multi-line, as our matchers here are (CreateRegexMatcher): ^ and $ mean
  // the same on both sides, whether or not the regex says (?m).
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(p.data()), p.size(),
                                   PCRE2_MULTILINE | (c.caseless ? PCRE2_CASELESS : 0), &err, &errOffset, context);
  pcre2_compile_context_free(context);
  if (code == nullptr) return -1;
  if (jit && pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) != 0) {
    pcre2_code_free(code);
    return -1;
  }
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

// The CPU time f takes on this thread: on a machine that other work keeps
// busy, wall time mostly measures the waits for a core.
inline double Seconds(const std::function<void()>& f) {
  auto now = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
  };
  const double t0 = now();
  f();
  return now() - t0;
}

}  // namespace vtq::bench
