// Differential tests: generated regexes and subjects run through a real
// engine of this machine (perl, python3, node, java, tclsh as one batch
// process each; libpcre2-16, glibc regcomp/regexec and libstdc++ std::regex
// in process) and through the flavor that emulates it; the first match's
// group spans must agree, and where the engine's language has them, the text
// after replacing every match and the items of a split. Differences that are
// known are listed with a reason in tests/conformance/expected/<list>.tsv, as
// for the suites.
//
// VTQ_DIFFERENTIAL_SEED and VTQ_DIFFERENTIAL_REGEXES give another seed and
// more regexes for a larger run (tools/probe/differential_run.sh); such a
// run reports new differences as unexpected failures.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <gtest/gtest.h>
#include <pcre2.h>
#include <regex.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>

#include "platform/utf.h"
#include "suite_harness.h"
#include "text/case_folding.h"

namespace vtq::conformance {
namespace {

// What a family of flavors can write; the generator uses nothing else.
struct TGrammar {
  std::vector<std::string> Atoms;       // single-position items
  std::vector<std::string> Assertions;  // zero-width items, never quantified
  std::vector<std::string> Quantifiers;
  std::string Open, Close;   // a capturing group
  std::string NonCapturing;  // "" when the family has none
  // Other groups the generator may open instead of a capturing one, each
  // closed by Close; those that start with "(?=", "(?!" or "(?<" take no quantifier.
  std::vector<std::string> OtherGroups;
  std::string Or;            // "" when the family has no alternation
  std::string BackRef;       // the back-reference prefix; "" when none
  bool AnchorsAtEndsOnly = false;  // ^ and $ only at the ends of the whole regex
  // The characters of the subjects (UTF-8 each); empty: the small ASCII alphabet.
  std::vector<std::string> SubjectChars;
};

TGrammar BacktrackingGrammar(const std::string& boundary) {
  TGrammar g;
  g.Atoms = {"a", "b", "c", "a", "b", ".", "[ab]", "[^a]", "\\d", "\\w", "\\s", "[a-c]"};
  g.Assertions = {"^", "$", boundary};
  g.Quantifiers = {"*", "+", "?", "{2}", "{1,2}", "{0,2}", "{2,}", "*?", "+?", "??", "{1,2}?"};
  g.Open = "(";
  g.Close = ")";
  g.NonCapturing = "(?:";
  g.Or = "|";
  g.BackRef = "\\";
  return g;
}

// PCRE's: Perl's syntax with possessive quantifiers, atomic groups and lookaround.
TGrammar PcreGrammar() {
  TGrammar g = BacktrackingGrammar("\\b");
  g.Assertions.insert(g.Assertions.end(), {"\\B", "\\A", "\\z", "\\Z"});
  g.Quantifiers.insert(g.Quantifiers.end(), {"*+", "++", "?+", "{1,2}+"});
  g.OtherGroups = {"(?>", "(?=", "(?!", "(?<=a", "(?<!b"};
  return g;
}

TGrammar EreGrammar() {
  TGrammar g;
  g.Atoms = {"a", "b", "c", "a", "b", ".", "[ab]", "[^a]", "[a-c]"};
  g.Quantifiers = {"*", "+", "?", "{2}", "{1,2}", "{0,2}", "{2,}"};
  g.Open = "(";
  g.Close = ")";
  g.Or = "|";
  g.AnchorsAtEndsOnly = true;
  return g;
}

TGrammar BreGrammar() {
  TGrammar g;
  g.Atoms = {"a", "b", "c", "a", "b", ".", "[ab]", "[^a]", "[a-c]"};
  g.Quantifiers = {"*", "\\{2\\}", "\\{1,2\\}", "\\{0,2\\}", "\\{2,\\}"};
  g.Open = "\\(";
  g.Close = "\\)";
  g.AnchorsAtEndsOnly = true;
  return g;
}

class TRegexGenerator {
 public:
  TRegexGenerator(const TGrammar& g, uint32_t seed, bool lineBreaks) : G(g), Random(seed), LineBreaks(lineBreaks) {}

  std::string Regex() {
    Opened = 0;
    Closed.clear();
    std::string r = Sequence(0);
    if (G.AnchorsAtEndsOnly) {
      if (Pick(4) == 0) r = "^" + r;
      if (Pick(4) == 0) r += "$";
    }
    return r;
  }

  // A subject over the atoms' alphabet, with now and then a digit, a space or a line break.
  std::string Subject() {
    static const char kChars[] = "aaabbbcab1 \n";
    std::string s;
    if (!G.SubjectChars.empty()) {
      for (int n = Pick(6); n > 0; --n) s += G.SubjectChars[size_t(Pick(int(G.SubjectChars.size())))];
      return s;
    }
    for (int n = Pick(8); n > 0; --n) s += kChars[Pick(int(sizeof kChars) - (LineBreaks ? 1 : 2))];
    return s;
  }

 private:
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(Random); }

  std::string Sequence(int depth) {
    std::string s;
    for (int n = 1 + Pick(3); n > 0; --n) s += Piece(depth);
    if (!G.Or.empty() && depth < 3 && Pick(5) == 0) s += G.Or + Sequence(depth + 1);
    return s;
  }

  std::string Piece(int depth) {
    const int kind = Pick(10);
    if (kind == 0 && !G.Assertions.empty()) return G.Assertions[size_t(Pick(int(G.Assertions.size())))];
    if (kind == 1 && !G.BackRef.empty() && !Closed.empty())
      return G.BackRef + std::to_string(Closed[size_t(Pick(int(Closed.size())))]);
    std::string item;
    if (kind <= 4 && depth < 3) {
      if (!G.OtherGroups.empty() && Pick(4) == 0) {
        const std::string& open = G.OtherGroups[size_t(Pick(int(G.OtherGroups.size())))];
        // A lookbehind holds only its fixed-length text.
        item = open + (open.rfind("(?<", 0) == 0 ? "" : Sequence(depth + 1)) + G.Close;
        if (open.rfind("(?=", 0) == 0 || open.rfind("(?!", 0) == 0 || open.rfind("(?<", 0) == 0) return item;
      } else if (!G.NonCapturing.empty() && Pick(3) == 0) {
        item = G.NonCapturing + Sequence(depth + 1) + G.Close;
      } else {
        const int number = ++Opened;
        item = G.Open + Sequence(depth + 1) + G.Close;
        if (number <= 9) Closed.push_back(number);
      }
    } else {
      item = G.Atoms[size_t(Pick(int(G.Atoms.size())))];
    }
    if (Pick(2) == 0) item += G.Quantifiers[size_t(Pick(int(G.Quantifiers.size())))];
    return item;
  }

  const TGrammar& G;
  std::mt19937 Random;
  const bool LineBreaks;
  int Opened = 0;
  std::vector<int> Closed;
};

uint32_t Seed() {
  const char* s = std::getenv("VTQ_DIFFERENTIAL_SEED");
  return s ? uint32_t(std::strtoul(s, nullptr, 10)) : 20261214u;
}

int RegexCount() {
  const char* s = std::getenv("VTQ_DIFFERENTIAL_REGEXES");
  return s ? std::max(1, std::atoi(s)) : 400;
}

struct TDiffCase {
  std::string Regex, Subject;  // UTF-8
  bool Caseless = false;       // the engine is asked with (?i) before the regex
  std::string Replace;         // a replacement text in the engine's syntax; "" when none is asked
  bool Split = false;          // whether the subject is also split
};

// The number of capturing groups of a generated regex: each "(" not escaped,
// not inside a bracket class and not followed by "?".
int CountGroups(const std::string& r) {
  int n = 0;
  for (size_t i = 0; i < r.size(); ++i) {
    if (r[i] == '\\') {
      ++i;
    } else if (r[i] == '[') {
      // A ']' first in the class (after a '^') is a member.
      size_t j = i + 1 + (i + 1 < r.size() && r[i + 1] == '^');
      i = r.find(']', j + 1);
      if (i == std::string::npos) break;
    } else if (r[i] == '(' && (i + 1 >= r.size() || r[i + 1] != '?')) {
      ++n;
    }
  }
  return n;
}

// What else the engine's language is asked besides the first match.
struct TAlsoAsk {
  std::string ReplaceWithGroup;  // a replacement that inserts group 1 and the whole match
  std::string ReplaceWhole;      // one that inserts the whole match, for regexes without groups
  bool Split = false;
};

void AskAlso(std::vector<TDiffCase>& cases, const TAlsoAsk& also) {
  for (TDiffCase& c : cases) {
    c.Replace = CountGroups(c.Regex) > 0 ? also.ReplaceWithGroup : also.ReplaceWhole;
    c.Split = also.Split;
  }
}

// Regexes worth a look whatever the seed: empty matches, nested and repeated
// groups, alternation order and length, back-references.
std::vector<std::string> CuratedRegexes(const std::string& family) {
  if (family == "bre")
    return {"a*", "\\(a*\\)*", "\\(a*\\)\\{2\\}", "\\(a\\|b\\)*", "\\(ab*\\)*b", "a\\{0\\}b", "\\(a\\)\\(b\\)*\\2",
            "^*a", "a**", "\\(^a\\)", "[]a]*", "[a-]*b"};
  if (family == "ere")
    return {"a*", "(a*)*", "(a*)+", "(a|ab)(c|bcd)?", "(a|ab|abc)*", "(ab|a)(bc|c)*", "a{0}b", "(a|b)*c", "x*",
            "()", "(a*)(b*)*", "[]a]*", "[a-]*b", "a|ab|abc"};
  const std::vector<std::string> common = {
      "a*", "(a*)*", "(a*)+", "(a|ab)(c|bcd)?", "(a|ab|abc)*", "((a)|b)+", "(a)|b", "(?:(a)|b)*", "(a*?)*b",
      "(a|b)*?c", "^(a+)+$", "a{0}b", "(a)\\1", "(a?)*\\1", "x*", "\\b\\w+\\b", "()", "(a*)(b*)*"};
  return common;
}

// Regexes with the subject that showed a difference in a larger run, kept
// whatever the seed: a line anchor after the last line break, the captures of
// a bounded repeat whose iterations may be empty, nested lazy repeats that
// need a few hundred thousand steps to fail, and captures of a group left by
// an alternative that failed inside a repeat.
std::vector<std::pair<std::string, std::string>> CuratedCases(const std::string& family) {
  if (family != "backtracking") return {};
  return {{"(?m)^", "a\n"},
          {"([a-c]*?){0,2}", "aa"},
          {"([a-c]*?){0,2}(?=$)", "ab"},
          {"(?:(c?(\\w{0,2})?\?){1,2}[a-c])+?(?:[^a]c+?){0,2}\\d{1,2}?", "baaaa"},
          {"b?((b*)[^a]|\\2\\w){1,2}[^a]", "ba1"},
          {"(?:.(b??.*?)|\\1(\\1a?){1,2}?)+[^a]", "abba"}};
}

// `leftOut`: curated regexes the engine cannot answer (it never returns).
std::vector<TDiffCase> GenerateCases(const TGrammar& g, const std::string& family,
                                     const std::vector<std::string>& leftOut = {}, bool lineBreaks = true) {
  TRegexGenerator gen(g, Seed(), lineBreaks);
  std::vector<TDiffCase> cases;
  const std::vector<std::string> subjects = {"", "a", "ab", "aab", "abc", "abcd", "ba", "aaa", "bbbc", "a b1"};
  for (const std::string& r : CuratedRegexes(family)) {
    if (std::find(leftOut.begin(), leftOut.end(), r) != leftOut.end()) continue;
    for (const std::string& s : subjects) cases.push_back({r, s, false, "", false});
  }
  for (const auto& [r, s] : CuratedCases(family))
    if (std::find(leftOut.begin(), leftOut.end(), r) == leftOut.end() && (lineBreaks || s.find('\n') == s.npos))
      cases.push_back({r, s, false, "", false});
  for (int n = RegexCount(); n > 0; --n) {
    const std::string r = gen.Regex();
    for (int k = 0; k < 5; ++k) cases.push_back({r, gen.Subject(), false, "", false});
  }
  return cases;
}

// An engine's answer to one case.
struct TOracleAnswer {
  char Kind = '?';  // 'E' rejected, 'N' no match, 'M' a match, '?' no answer (the engine gave up)
  std::vector<TProbeSpan> Groups;
  char ReplaceKind = 0;  // 'R' replaced, 'E' failed, '?' no answer, 0 not asked
  std::string Replaced;  // UTF-8
  char SplitKind = 0;    // 'S' split, 'E' failed, 0 not asked
  std::vector<std::string> SplitItems;
};

std::string FromHex(const std::string& h) {
  std::string s;
  for (size_t i = 0; i + 1 < h.size(); i += 2) s += char(HexDigit(char16_t(h[i])) * 16 + HexDigit(char16_t(h[i + 1])));
  return s;
}

// One line of an oracle program (tests/conformance/oracle/README.md).
TOracleAnswer ParseAnswer(const std::string& line) {
  TOracleAnswer a;
  std::vector<std::string> fields;
  for (size_t p = 0;;) {
    const size_t tab = line.find('\t', p);
    fields.push_back(line.substr(p, tab == std::string::npos ? std::string::npos : tab - p));
    if (tab == std::string::npos) break;
    p = tab + 1;
  }
  const std::string& match = fields[0];
  if (match.empty()) return a;
  if (match[0] == 'E' || match[0] == 'N') a.Kind = match[0];
  if (match[0] == 'M') {
    a.Kind = 'M';
    std::istringstream in(match.substr(1));
    int x = 0, y = 0;
    while (in >> x >> y) a.Groups.emplace_back(x, y);
  }
  for (size_t f = 1; f < fields.size(); ++f) {
    const std::string& field = fields[f];
    if (field.empty()) continue;
    if (field[0] == 'R') {
      a.ReplaceKind = field == "RE" ? 'E' : 'R';
      if (a.ReplaceKind == 'R') a.Replaced = FromHex(field.substr(1));
    } else if (field[0] == 'S') {
      a.SplitKind = field == "SE" ? 'E' : 'S';
      const size_t colon = field.find(':');
      if (a.SplitKind == 'E' || colon == std::string::npos) continue;
      const int count = std::atoi(field.c_str() + 1);
      for (size_t p = colon + 1; int(a.SplitItems.size()) < count;) {
        const size_t comma = std::min(field.find(',', p), field.size());
        a.SplitItems.push_back(FromHex(field.substr(p, comma - p)));
        p = comma + 1;
      }
    }
  }
  return a;
}

std::string Hex(const std::string& s) {
  static const char kDigits[] = "0123456789abcdef";
  std::string h;
  for (unsigned char c : s) {
    h += kDigits[c >> 4];
    h += kDigits[c & 15];
  }
  return h;
}

bool HasProgram(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs one engine's program once over all the cases; answers one line per case,
// or nothing when the program failed.
// `caseless` is the mode group a caseless case starts with in the engine's
// language.
std::vector<TOracleAnswer> RunOracleProgram(const std::string& command, const std::vector<TDiffCase>& cases,
                                            const std::string& caseless = "(?i)") {
  const std::string dir = std::filesystem::temp_directory_path().string();
  const std::string path = dir + "/vtq_oracle_" + std::to_string(getpid()) + "_" +
                           std::to_string(std::hash<std::string>()(command)) + ".txt";
  {
    std::ofstream out(path, std::ios::binary);
    for (const TDiffCase& c : cases)
      out << Hex(c.Caseless ? caseless + c.Regex : c.Regex) << '\t' << Hex(c.Subject) << '\t' << Hex(c.Replace) << '\t' << (c.Split ? "31" : "")
          << '\n';
  }
  std::vector<TOracleAnswer> answers;
  // The engines' own sanitizer-free runs: the test's ASan settings stay out of them.
  // A time limit keeps an engine that never returns from holding up the tests.
  FILE* p = popen(("env -u LD_PRELOAD -u ASAN_OPTIONS timeout 300 " + command + " " + path).c_str(), "r");
  if (p) {
    std::string line;
    for (int c; (c = std::fgetc(p)) != EOF;) {
      if (c != '\n') {
        line += char(c);
        continue;
      }
      answers.push_back(ParseAnswer(line));
      line.clear();
    }
    const int status = pclose(p);
    if (status != 0) answers.clear();
  }
  if (!std::getenv("VTQ_DIFFERENTIAL_KEEP")) std::remove(path.c_str());
  return answers;
}

// glibc's regcomp/regexec, in this process.
std::vector<TOracleAnswer> RunGlibc(int cflags, const std::vector<TDiffCase>& cases) {
  std::vector<TOracleAnswer> answers;
  for (const TDiffCase& c : cases) {
    TOracleAnswer a;
    regex_t re;
    if (regcomp(&re, c.Regex.c_str(), cflags) != 0) {
      a.Kind = 'E';
    } else {
      std::vector<regmatch_t> m(re.re_nsub + 1);
      if (regexec(&re, c.Subject.c_str(), m.size(), m.data(), 0) != 0) {
        a.Kind = 'N';
      } else {
        a.Kind = 'M';
        for (const regmatch_t& g : m) a.Groups.emplace_back(int32_t(g.rm_so), int32_t(g.rm_eo));
      }
      regfree(&re);
    }
    answers.push_back(a);
  }
  return answers;
}

// libstdc++'s std::regex, in this process.
std::vector<TOracleAnswer> RunStdRegex(std::regex_constants::syntax_option_type syntax,
                                       const std::vector<TDiffCase>& cases) {
  std::vector<TOracleAnswer> answers;
  for (const TDiffCase& c : cases) {
    TOracleAnswer a;
    try {
      const std::regex re(c.Regex, syntax);
      std::smatch m;
      if (!std::regex_search(c.Subject, m, re)) {
        a.Kind = 'N';
      } else {
        a.Kind = 'M';
        for (size_t i = 0; i < m.size(); ++i) {
          if (m[i].matched)
            a.Groups.emplace_back(int32_t(m[i].first - c.Subject.begin()), int32_t(m[i].second - c.Subject.begin()));
          else
            a.Groups.emplace_back(-1, -1);
        }
      }
    } catch (const std::regex_error& e) {
      a.Kind = e.code() == std::regex_constants::error_complexity || e.code() == std::regex_constants::error_stack
                   ? '?'
                   : 'E';
    }
    answers.push_back(a);
  }
  return answers;
}

// libpcre2-16 (no UTF, no JIT), in this process: the first match and the
// text after pcre2_substitute replaced every match.
// `options` are the compile options (PCRE2_UTF for the hard cases).
std::vector<TOracleAnswer> RunPcre2(const std::vector<TDiffCase>& cases, uint32_t options = 0) {
  std::vector<TOracleAnswer> answers;
  for (const TDiffCase& c : cases) {
    TOracleAnswer a;
    const std::u16string regex = Utf8ToUtf16((c.Caseless ? "(?i)" : "") + c.Regex), subject = Utf8ToUtf16(c.Subject);
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(regex.data()), regex.size(), options, &error, &offset, nullptr);
    if (!code) {
      a.Kind = 'E';
      answers.push_back(a);
      continue;
    }
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
    const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0, md, nullptr);
    if (rc == PCRE2_ERROR_NOMATCH) {
      a.Kind = 'N';
    } else if (rc > 0) {
      a.Kind = 'M';
      const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
      uint32_t groups = 0;
      pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups);
      for (uint32_t g = 0; g <= groups; ++g) {
        if (int(g) < rc && ov[2 * g] != PCRE2_UNSET)
          a.Groups.emplace_back(int32_t(ov[2 * g]), int32_t(ov[2 * g + 1]));
        else
          a.Groups.emplace_back(-1, -1);
      }
    }  // else a match limit or another failure: no answer
    if (!c.Replace.empty()) {
      const std::u16string replace = Utf8ToUtf16(c.Replace);
      std::u16string out(subject.size() * 4 + 64, u'\0');
      PCRE2_SIZE length = out.size();
      const int n = pcre2_substitute(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0,
                                     PCRE2_SUBSTITUTE_GLOBAL, md, nullptr, reinterpret_cast<PCRE2_SPTR>(replace.data()),
                                     replace.size(), reinterpret_cast<PCRE2_UCHAR*>(out.data()), &length);
      // This library reports an unset group as an error unless told to insert
      // nothing; the version emulated is not asked about it.
      if (n >= 0) {
        a.ReplaceKind = 'R';
        a.Replaced = Utf16ToUtf8(out.substr(0, length));
      } else {
        a.ReplaceKind = n == PCRE2_ERROR_UNSET || n == PCRE2_ERROR_NOMEMORY ? '?' : 'E';
      }
    }
    pcre2_match_data_free(md);
    pcre2_code_free(code);
    answers.push_back(a);
  }
  return answers;
}

std::string Show(const std::vector<TProbeSpan>& groups) {
  std::string s;
  for (auto [a, b] : groups) s += "(" + std::to_string(a) + "," + std::to_string(b) + ")";
  return s;
}

std::string ShowItems(const std::vector<std::string>& items) {
  std::string s = std::to_string(items.size()) + "[";
  for (size_t i = 0; i < items.size(); ++i) s += (i ? "|" : "") + Printable(Utf8ToUtf16(items[i]));
  return s + "]";
}

// The engines compared allow a search millions of steps before they give up
// (PCRE2's match limit is ten million), and some regexes of the generator
// need several hundred thousand of ours to fail everywhere: a difference here
// must not be the suites' lower allowance.
constexpr int64_t kDifferentialStepBase = 2000000;

SuiteCase ProbeOf(const std::string& flavor, const TDiffCase& d, const char* what) {
  SuiteCase c;
  c.Probe.StepBase = kDifferentialStepBase;
  c.Probe.Flavor = Utf8ToUtf16(flavor);
  c.Probe.Regex = Utf8ToUtf16(d.Regex);
  c.Probe.Subject = Utf8ToUtf16(d.Subject);
  if (d.Caseless) c.Probe.CaseInsensitive = true;
  c.Id = "/" + Printable(c.Probe.Regex) + "/" + (d.Caseless ? "i" : "") + " \"" + Printable(c.Probe.Subject) + "\"" +
         what;
  return c;
}

// The first match: `groupZeroOnly` for the POSIX engines, whose subexpression
// rules are not compared.
std::string CheckMatch(const TOracleAnswer& want, bool groupZeroOnly, const TProbeResult& r) {
  if (want.Kind == 'E') return r.Compiled ? "compiles where the engine rejects it: " + DescribeResult(r) : "";
  if (!r.Compiled) return DescribeResult(r) + " where the engine compiles it";
  if (want.Kind == 'N') return r.Matches.empty() && r.Status.empty() ? "" : "want no match, got " + DescribeResult(r);
  if (r.Matches.empty()) return "want " + Show(want.Groups) + ", got " + DescribeResult(r);
  std::vector<TProbeSpan> got = r.Matches[0];
  std::vector<TProbeSpan> wanted = want.Groups;
  if (groupZeroOnly) {
    got.resize(1);
    wanted.resize(1);
  }
  return got == wanted ? "" : "want " + Show(wanted) + ", got " + Show(got);
}

// UTF-8 as the oracles write it, where a lone surrogate is its own three bytes.
std::u16string OracleText(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const auto b = [&](size_t k) { return uint8_t(s[i + k]); };
    if (b(0) == 0xED && i + 2 < s.size() && b(1) >= 0xA0) {
      out += char16_t(((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F));
      i += 3;
      continue;
    }
    size_t n = b(0) < 0x80 ? 1 : b(0) < 0xE0 ? 2 : b(0) < 0xF0 ? 3 : 4;
    n = std::min(n, s.size() - i);
    out += Utf8ToUtf16(s.substr(i, n));
    i += n;
  }
  return out;
}

std::string CheckReplace(const TOracleAnswer& want, const TProbeResult& r) {
  if (!r.Compiled) return DescribeResult(r) + " where the engine compiles it";
  if (want.ReplaceKind == 'E') return r.Replaced ? "replaces where the engine fails: \"" + Printable(*r.Replaced) + "\"" : "";
  if (!r.Replaced) return "replacement error: " + Utf16ToUtf8(r.Error);
  if (!r.Status.empty()) return "search stopped: " + Utf16ToUtf8(r.Status);
  const std::u16string wanted = OracleText(want.Replaced);
  return *r.Replaced == wanted ? "" : "want \"" + Printable(wanted) + "\", got \"" + Printable(*r.Replaced) + "\"";
}

std::string CheckSplit(const TOracleAnswer& want, const TProbeResult& r) {
  if (!r.Compiled) return DescribeResult(r) + " where the engine compiles it";
  if (want.SplitKind == 'E') return r.SplitItems ? "splits where the engine fails" : "";
  if (!r.SplitItems) return "split stopped: " + Utf16ToUtf8(r.SplitStatus);
  std::vector<std::u16string> wanted;
  for (const std::string& item : want.SplitItems) wanted.push_back(OracleText(item));
  if (*r.SplitItems == wanted) return "";
  std::vector<std::string> got;
  for (const std::u16string& item : *r.SplitItems) got.push_back(Utf16ToUtf8(item));
  return "want " + ShowItems(want.SplitItems) + ", got " + ShowItems(got);
}

// The agreement goals of a family with a real engine: 99.5% of the generated
// cases, 98% of the hard ones, once version differences, the flavor's own
// rules and the engine's own readings are set apart (AgreementOf). Left out:
// libstdc++, which stands in for the Visual C++ library the std::regex
// flavors emulate (its figure is printed all the same).
void ExpectAgreement(const SuiteFigures& f, const std::string& family) {
  const bool hard = family.ends_with("-hard");
  const double goal = hard ? 98.0 : 99.5, agreement = AgreementOf(f);
  const bool held = family != "stdregex";
  std::printf("%s (%s): agreement %.1f%%, goal %.1f%%%s\n", f.Suite.c_str(), f.Flavor.c_str(), agreement, goal,
              held ? "" : " (not held)");
  if (held) {
    EXPECT_GE(agreement, goal) << f.Suite << " (" << f.Flavor << ")";
  }
}

// Compares the flavor with the engine's answers: the first match, and the
// replacement and split where the engine was asked for them, each as a suite
// of its own (the lists <flavor>-oracle-<family>[-replace|-split]).
void CompareWithEngine(const std::string& engine, const std::string& flavor, const std::string& family,
                       const std::vector<TDiffCase>& cases, const std::vector<TOracleAnswer>& answers,
                       bool groupZeroOnly) {
  ASSERT_EQ(answers.size(), cases.size()) << engine << " gave no answer for every case";
  std::vector<SuiteCase> matches, replaces, splits;
  int skipped = 0, replaceSkipped = 0;
  for (size_t k = 0; k < cases.size(); ++k) {
    const TOracleAnswer& want = answers[k];
    if (want.Kind == '?') {
      ++skipped;
      continue;
    }
    SuiteCase c = ProbeOf(flavor, cases[k], "");
    c.Check = [want, groupZeroOnly](const TProbeResult& r) { return CheckMatch(want, groupZeroOnly, r); };
    matches.push_back(std::move(c));
    if (want.Kind == 'E') continue;  // compared above
    if (want.ReplaceKind == '?') ++replaceSkipped;
    if (want.ReplaceKind == 'R' || want.ReplaceKind == 'E') {
      SuiteCase rc = ProbeOf(flavor, cases[k], " replace");
      rc.Probe.Replace = Utf8ToUtf16(cases[k].Replace);
      rc.Id += " \"" + Printable(*rc.Probe.Replace) + "\"";
      rc.Check = [want](const TProbeResult& r) { return CheckReplace(want, r); };
      replaces.push_back(std::move(rc));
    }
    if (want.SplitKind) {
      SuiteCase sc = ProbeOf(flavor, cases[k], " split");
      sc.Probe.Split = true;
      sc.Check = [want](const TProbeResult& r) { return CheckSplit(want, r); };
      splits.push_back(std::move(sc));
    }
  }
  const std::string list = flavor + "-oracle-" + family;
  ExpectAgreement(RunSuite("differential: " + engine, list, flavor, matches, skipped), family);
  if (!replaces.empty())
    ExpectAgreement(
        RunSuite("differential: " + engine + " replace", list + "-replace", flavor, replaces, replaceSkipped), family);
  if (!splits.empty())
    ExpectAgreement(RunSuite("differential: " + engine + " split", list + "-split", flavor, splits, 0), family);
}

std::string Script(const std::string& name) { return std::string(VTQ_SOURCE_DIR) + "/tests/conformance/oracle/" + name; }

struct TProgramEngine {
  const char* Program;   // must be on the PATH
  std::string Command;   // the whole command line before the case file
  const char* Engine;    // the name the figures show
  const char* Flavor;
  const char* Family;    // names the expected-failure list
  TGrammar Grammar;
  const char* CuratedFamily;
  std::vector<std::string> LeftOut = {};
  TAlsoAsk Also = {};
};

// The hard cases: letters whose case classes differ between the engines
// (the sigmas, the long s, the Kelvin and Angstrom signs, the micro sign, the
// dotted and dotless i, a Greek letter with iota subscript), a character
// beyond U+FFFF, line breaks at the ends and empty subjects, found, replaced
// and split, half of them caseless.
TGrammar HardGrammar() {
  TGrammar g = BacktrackingGrammar("\\b");
  g.Atoms = {"\u03c3", "\u03a3", "\u03c2", "s", "\u017f", "k", "\u212a", "\u00b5", "\u03bc", "i", "I", "\u0131",
             "\u0130", "\u00e5", "\u212b", "\u1f80", "\u1f88", ".", "[a-z]", "[^a]", "\\w", "\\s", "x"};
  g.SubjectChars = {"\u03c3", "\u03a3", "\u03c2", "s", "S", "\u017f", "k", "K", "\u212a", "\u00b5", "\u03bc", "\u039c",
                    "i", "I", "\u0131", "\u0130", "\u00e5", "\u00c5", "\u212b", "\u1f80", "\u1f88", "a",
                    "\U0001F600", "\n", " "};
  return g;
}

std::vector<TDiffCase> GenerateHardCases(const std::string& engine) {
  const TGrammar grammar = HardGrammar();
  TRegexGenerator gen(grammar, Seed() + 75, true);
  std::vector<TDiffCase> cases;
  // The shapes at the ends whatever the seed: empty subjects, a line break
  // that ends the subject, a character beyond U+FFFF.
  for (const char* r : {"x", "x*", "^", "$", "(?m)^", "(?m)$", "\\b", ".", "^.$", "(a)|b"})
    for (const char* s : {"", "a\n", "\U0001F600", "ab"}) {
      // JavaScript has no inline mode group.
      if (engine == "node" && std::string(r).rfind("(?m)", 0) == 0) continue;
      cases.push_back({r, s, false, "", false});
    }
  for (int n = RegexCount() * 2; n > 0; --n) {
    const std::string r = gen.Regex();
    const bool caseless = n % 2 == 0;
    for (int k = 0; k < 5; ++k) cases.push_back({r, gen.Subject(), caseless, "", false});
  }
  return cases;
}

void RunProgramEngine(const TProgramEngine& e) {
  if (!HasProgram(e.Program)) GTEST_SKIP() << e.Program << " is not installed";
  std::vector<TDiffCase> cases = GenerateCases(e.Grammar, e.CuratedFamily, e.LeftOut);
  AskAlso(cases, e.Also);
  const std::vector<TOracleAnswer> answers = RunOracleProgram(e.Command, cases);
  ASSERT_FALSE(answers.empty()) << e.Command << " failed";
  CompareWithEngine(e.Engine, e.Flavor, e.Family, cases, answers, std::string(e.CuratedFamily) != "backtracking");
}

// The hard cases against the engines whose languages read them alike.
void RunHardCases(const TProgramEngine& e) {
  if (!HasProgram(e.Program)) GTEST_SKIP() << e.Program << " is not installed";
  std::vector<TDiffCase> cases = GenerateHardCases(e.Program);
  AskAlso(cases, e.Also);
  // Java folds beyond ASCII only with UNICODE_CASE, as the flavor's caseless mode does.
  const std::vector<TOracleAnswer> answers =
      RunOracleProgram(e.Command, cases, std::string(e.Program) == "java" ? "(?iu)" : "(?i)");
  ASSERT_FALSE(answers.empty()) << e.Command << " failed";
  CompareWithEngine(std::string(e.Engine) + " hard cases", e.Flavor, std::string(e.Family) + "-hard", cases, answers,
                    false);
}

TEST(Differential, HardCasesPerl) {
  RunHardCases({"perl", "perl " + Script("oracle.pl"), "perl", "perl522", "perl", {}, "", {}, {"<$1|$&>", "<$&>", true}});
}

TEST(Differential, HardCasesPython) {
  RunHardCases({"python3", "python3 " + Script("oracle.py"), "python3 re", "python35", "python", {}, "", {},
                {"<\\1|\\g<0>>", "<\\g<0>>", true}});
}

TEST(Differential, HardCasesJavaScript) {
  RunHardCases({"node", "node " + Script("oracle.js"), "node", "chrome", "node", {}, "", {}, {"<$1|$&>", "<$&>", true}});
}

TEST(Differential, HardCasesJava) {
  if (!HasProgram("javac")) GTEST_SKIP() << "no JDK";
  RunHardCases({"java", "java -Xss8m " + Script("Oracle.java"), "java", "java8", "java", {}, "", {},
                {"<$1|$0>", "<$0>", true}});
}

TEST(Differential, HardCasesPcre2) {
  // libpcre2-16 in UTF mode, as the flavor reads non-ASCII letters.
  std::vector<TDiffCase> cases = GenerateHardCases("pcre2");
  AskAlso(cases, {"<$1|$0>", "<$0>", false});
  CompareWithEngine("libpcre2-16 hard cases", "pcre1020", "pcre2-hard", cases, RunPcre2(cases, PCRE2_UTF), false);
}

// Characters beyond U+FFFF against libpcre2-16 in UTF mode, for the flavors
// whose PCRE reads code points (the PCRE versions, R, Delphi): the dot,
// classes, shorthands and grapheme clusters take a pair whole, and no match
// (an empty one included) starts or ends inside it, in the first match and
// through a whole replace.
TEST(Differential, SupplementaryCharactersPcre2) {
  const std::vector<std::string> shapes = {
      ".", "^.$", "[^a]", "\\W", "\\S+", "\\D??", "\\X", "x*", ".{2}", "(.)(.)", "[^a]+?$", "(?<=.)", "\\B",
      ".\\b", "(?:.|a)*", "[^\\d\\s]{2}", "\\W\\w"};
  const std::vector<std::string> subjects = {"\U0001F600", "a\U0001F600b", "\U0001F600\U0001F600",
                                             "\U0001F600\u0301", "\U00010400a", "\U0001F600\n"};
  std::vector<TDiffCase> cases;
  for (const std::string& shape : shapes)
    for (const std::string& subject : subjects)
      // PCRE2 10.42 reads two emoji in a row as one grapheme cluster, by
      // Unicode's newer rules.
      if (shape != "\\X" || subject != "\U0001F600\U0001F600") cases.push_back({shape, subject, false, "<$0>", false});
  const std::vector<TOracleAnswer> answers = RunPcre2(cases, PCRE2_UTF);
  for (const char* flavor : {"pcre1020", "pcre836", "r3013", "delphixe7"}) {
    SCOPED_TRACE(flavor);
    int differences = 0;
    for (size_t k = 0; k < cases.size(); ++k) {
      SuiteCase c = ProbeOf(flavor, cases[k], "");
      std::string d = CheckMatch(answers[k], false, RunProbeCase(c.Probe));
      if (d.empty() && answers[k].ReplaceKind == 'R' && std::string(flavor) == "pcre1020") {
        c.Probe.Replace = Utf8ToUtf16(cases[k].Replace);
        d = CheckReplace(answers[k], RunProbeCase(c.Probe));
      }
      EXPECT_EQ(d, "") << c.Id;
      if (!d.empty() && ++differences > 20) FAIL() << "more than 20 differences";
    }
  }
}

TEST(Differential, Perl) {
  RunProgramEngine({"perl", "perl " + Script("oracle.pl"), "perl", "perl522", "perl", BacktrackingGrammar("\\b"),
                    "backtracking", {}, {"<$1|$&>", "<$&>", true}});
}

TEST(Differential, Python) {
  RunProgramEngine({"python3", "python3 " + Script("oracle.py"), "python3 re", "python35", "python",
                    BacktrackingGrammar("\\b"), "backtracking", {}, {"<\\1|\\g<0>>", "<\\g<0>>", true}});
}

TEST(Differential, JavaScript) {
  RunProgramEngine({"node", "node " + Script("oracle.js"), "node", "chrome", "node", BacktrackingGrammar("\\b"),
                    "backtracking", {}, {"<$1|$&>", "<$&>", true}});
}

TEST(Differential, Java) {
  // Single-file source launch needs the compiler of a JDK.
  if (!HasProgram("javac")) GTEST_SKIP() << "no JDK";
  RunProgramEngine({"java", "java -Xss8m " + Script("Oracle.java"), "java", "java8", "java",
                    BacktrackingGrammar("\\b"), "backtracking", {}, {"<$1|$0>", "<$0>", true}});
}

TEST(Differential, TclAre) {
  RunProgramEngine({"tclsh", "tclsh " + Script("oracle.tcl"), "tclsh ARE", "tcl86", "tcl",
                    BacktrackingGrammar("\\y"), "backtracking",
                    // Tcl 8.6 loops for ever on a back-reference to an empty-matching starred group.
                    {"(a?)*\\1"}});
}

// Tcl matches a caseless letter by its lower and upper case only, a literal
// as a class member, whatever the line mode: every letter whose case class is
// larger (the Kelvin and Angstrom signs, the long s, the sigmas, the micro
// sign, the dotted and dotless i) alone, in a class, repeated and in text,
// over subjects of each.
TEST(Differential, TclCaselessLettersInEveryLineMode) {
  if (!HasProgram("tclsh")) GTEST_SKIP() << "tclsh is not installed";
  const std::vector<std::string> letters = {"k", "K", "\u212a", "s", "S", "\u017f", "\u03c3", "\u03c2", "\u03a3",
                                            "\u00b5", "\u03bc", "i", "I", "\u0130", "\u0131", "\u00e5", "\u212b"};
  const std::vector<std::string> subjects = {"k", "K", "\u212a", "s", "S", "\u017f", "\u03c3", "\u03c2", "\u03a3",
                                             "\u00b5", "\u03bc", "\u039c", "i", "I", "\u0130", "\u0131",
                                             "\u00e5", "\u00c5", "\u212b"};
  std::vector<TDiffCase> cases;
  for (const char* mode : {"(?i)", "(?in)", "(?iw)", "(?ip)", "(?ix)"})
    for (const std::string& l : letters)
      for (const std::string& shape : {l, "[" + l + "]", "a[^" + l + "]", l + "+", "a" + l, "(x|" + l + ")"})
        for (const std::string& subject : subjects)
          cases.push_back({mode + shape, "a" + subject, false, "", false});
  const std::vector<TOracleAnswer> answers = RunOracleProgram("tclsh " + Script("oracle.tcl"), cases);
  ASSERT_EQ(answers.size(), cases.size()) << "tclsh failed";
  int differences = 0;
  for (size_t k = 0; k < cases.size(); ++k) {
    SuiteCase c = ProbeOf("tcl86", cases[k], "");
    const std::string d = CheckMatch(answers[k], false, RunProbeCase(c.Probe));
    EXPECT_EQ(d, "") << c.Id;
    if (!d.empty() && ++differences > 20) FAIL() << "more than 20 differences";
  }
}

// Perl and Ruby fold a caseless character to several where its full case
// folding does (the sharp s to "ss", the ligatures, a Greek letter with iota
// subscript, the dotted capital I to i and a combining dot): the letters and
// runs that fold to several, and those they fold to, as literals, in text,
// repeated, in classes plain, negated and with another member, in
// alternatives, and across a comment, free-spacing white space, a group edge
// or an escape, over subjects of each (replaced too where the oracle
// replaces: a match never ends inside a character's folding). Perl 5.36 lets
// a class of s and a member that folds to several match one character whose
// folding only starts with a member's (the sharp s, the st ligatures); that
// is not modelled, and Perl's classes with another member meet subjects of
// characters that fold to one only.
void RunFoldsToSeveral(const std::string& command, const std::string& flavor, const std::string& replace) {
  const auto foldsToOne = [](const std::string& subject) {
    for (char16_t c : Utf8ToUtf16(subject))
      if (FoldsToSeveral(c)) return false;
    return true;
  };
  const std::vector<std::string> letters = {"\u00df", "ss", "SS", "s\u017f", "\ufb00", "ff", "\ufb03", "ffi",
                                            "f\ufb01", "\ufb00i", "\u0149", "\u02bcn", "\u1fb3", "\u03b1\u03b9",
                                            "\u1fbc", "\u0130", "i\u0307", "\u0390", "\ufb05", "st", "s", "f"};
  const std::vector<std::string> subjects = {
      "\u00df", "ss", "SS", "S\u017f", "\ufb00", "ff", "FF", "\ufb03", "ffi", "\ufb00i", "f\ufb01",
      "\u0149", "\u02bcN", "\u1fb3", "\u1fbc", "\u0391\u0399", "\u0130", "i\u0307", "i", "\u0390",
      "\u03b9\u0308\u0301", "\ufb06", "st", "sss", "\u00dfs"};
  // A letter run with a comment after its first character, and spaced out
  // under free-spacing: the engines join the text across both.
  const auto split = [](const std::string& l, const std::string& between) {
    const std::u16string w = Utf8ToUtf16(l);
    return w.size() < 2 ? l : Utf16ToUtf8(w.substr(0, 1)) + between + Utf16ToUtf8(w.substr(1));
  };
  // The run with its first character alone in a group, the rest in one,
  // and its second character written as an escape where that is ASCII:
  // Perl joins the text across plain groups and escapes, Ruby does not.
  const auto grouped = [](const std::string& l, bool rest) {
    const std::u16string w = Utf8ToUtf16(l);
    if (w.size() < 2) return "(?:" + l + ")";
    const std::string head = Utf16ToUtf8(w.substr(0, 1)), tail = Utf16ToUtf8(w.substr(1));
    return rest ? head + "(?:" + tail + ")" : "(?:" + head + ")" + tail;
  };
  const auto escaped = [](const std::string& l) {
    const std::u16string w = Utf8ToUtf16(l);
    if (w.size() < 2 || w[1] >= 0x80) return l;
    char hex[16];
    std::snprintf(hex, sizeof hex, "\\x%02x", unsigned(w[1]));
    return Utf16ToUtf8(w.substr(0, 1)) + hex + Utf16ToUtf8(w.substr(2));
  };
  std::vector<TDiffCase> cases;
  for (const std::string& l : letters)
    for (const std::string& shape : {l, "^a" + l + "$", "[" + l + "]", "^a[^" + l + "]", "^a(?:" + l + ")+$",
                                     "a" + l, "(x|" + l + ")", "^a[a-z" + l + "]$", "a[" + l + "]+$",
                                     "^a([s" + l + "])", "a" + split(l, "(?#c)"), "(?x)a " + split(l, " "),
                                     "a" + grouped(l, true), "^a" + grouped(l, false) + "$", "a" + escaped(l),
                                     "a(?:" + l + "){2}"})
      for (const std::string& subject : subjects)
        if (flavor != "perl522" || shape.rfind("^a([s", 0) != 0 || foldsToOne(subject))
          cases.push_back({"(?i)" + shape, "a" + subject, false, replace, false});
  const std::vector<TOracleAnswer> answers = RunOracleProgram(command, cases);
  ASSERT_EQ(answers.size(), cases.size()) << command << " failed";
  int differences = 0;
  for (size_t k = 0; k < cases.size(); ++k) {
    SuiteCase c = ProbeOf(flavor, cases[k], "");
    std::string d = CheckMatch(answers[k], false, RunProbeCase(c.Probe));
    if (d.empty() && answers[k].ReplaceKind == 'R') {
      c.Probe.Replace = Utf8ToUtf16(cases[k].Replace);
      d = CheckReplace(answers[k], RunProbeCase(c.Probe));
    }
    EXPECT_EQ(d, "") << c.Id;
    if (!d.empty() && ++differences > 20) FAIL() << "more than 20 differences";
  }
}

TEST(Differential, PerlFoldsToSeveralCharacters) {
  if (!HasProgram("perl")) GTEST_SKIP() << "perl is not installed";
  RunFoldsToSeveral("perl " + Script("oracle.pl"), "perl522", "<$&>");
}

// Ruby's engine matches a run of a literal with one character that folds to
// it only where the run is whole characters of the literal (the ff ligature
// and i do not match the ffi ligature), tries a class's single characters
// first, and writes a literal that an exact count repeats out as text
// ("(?:s){2}" matches the sharp s).
TEST(Differential, RubyFoldsToSeveralCharacters) {
  if (!HasProgram("ruby")) GTEST_SKIP() << "ruby is not installed";
  RunFoldsToSeveral("ruby " + Script("oracle.rb"), "ruby22", "");
}

TEST(Differential, TclEre) {
  RunProgramEngine({"tclsh", "tclsh " + Script("oracle.tcl") + " ere", "tclsh ERE", "tclere86", "tcl", EreGrammar(),
                    "ere"});
}

TEST(Differential, TclBre) {
  RunProgramEngine({"tclsh", "tclsh " + Script("oracle.tcl") + " bre", "tclsh BRE", "tclbre86", "tcl", BreGrammar(),
                    "bre"});
}

TEST(Differential, Pcre2) {
  // PCRE 8.36 has no replacement of its own (the flavor has no replacement
  // flavor): only PCRE2 10.20's pcre2_substitute is compared.
  for (const char* flavor : {"pcre1020", "pcre836"}) {
    std::vector<TDiffCase> cases = GenerateCases(PcreGrammar(), "backtracking");
    if (std::string(flavor) == "pcre1020") AskAlso(cases, {"<$1|$0>", "<$0>", false});
    CompareWithEngine("libpcre2-16", flavor, "pcre2", cases, RunPcre2(cases), false);
  }
}

TEST(Differential, GlibcPosix) {
  struct {
    const char* Flavor;
    int Flags;
    const char* Family;
  } const runs[] = {{"gnuere", REG_EXTENDED, "ere"}, {"ere", REG_EXTENDED, "ere"}, {"gnubre", 0, "bre"}, {"bre", 0, "bre"}};
  for (const auto& run : runs) {
    const std::vector<TDiffCase> cases =
        GenerateCases(std::string(run.Family) == "ere" ? EreGrammar() : BreGrammar(), run.Family);
    CompareWithEngine("glibc regexec", run.Flavor, "glibc", cases, RunGlibc(run.Flags, cases), true);
  }
}

TEST(Differential, StdRegex) {
  namespace rc = std::regex_constants;
  struct {
    const char* Flavor;
    rc::syntax_option_type Syntax;
    const char* Family;
  } const runs[] = {{"stdreecmaansivc2015", rc::ECMAScript, "backtracking"},
                    {"stdreereansivc2015", rc::extended, "ere"},
                    {"stdreegrepansivc2015", rc::egrep, "ere"},
                    {"stdreawkansivc2015", rc::awk, "ere"},
                    {"stdrebreansivc2015", rc::basic, "bre"},
                    {"stdregrepansivc2015", rc::grep, "bre"}};
  for (const auto& run : runs) {
    const std::string family = run.Family;
    const TGrammar g = family == "backtracking" ? BacktrackingGrammar("\\b") : family == "ere" ? EreGrammar() : BreGrammar();
    // libstdc++ stands in for the libraries these flavors emulate (Visual C++,
    // C++Builder), which treat line breaks otherwise: '.' never matches one and
    // '^' and '$' match beside one. The subjects here have none.
    const std::vector<TDiffCase> cases = GenerateCases(g, family, {}, false);
    CompareWithEngine("libstdc++ std::regex", run.Flavor, "stdregex", cases, RunStdRegex(run.Syntax, cases),
                      family != "backtracking");
  }
}

}  // namespace
}  // namespace vtq::conformance
