// Converted regexes against the real engines of this machine: a regex runs
// in perl as written, and its silent conversion runs in python3 and node;
// the first match and the spans of the groups (through the group list) must
// agree. Skipped where an interpreter is missing.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/convert/converter_test_util.h"

namespace vtq::testing {
namespace {

// The shell's own "command -v" exits with 0 when it finds the name, and its output is discarded.
bool HasProgram(const char* Name) {
  return std::system((std::string("command -v ") + Name + " >/dev/null 2>&1").c_str()) == 0;
}

// Hex keeps tabs and line breaks in a regex or subject from breaking the tab-separated lines:
// "a\nc" becomes 610a63. It also carries bytes of UTF-8 through the shell redirection unchanged.
std::string Hex(const std::string& S) {
  static const char* const digits = "0123456789abcdef";
  std::string h;
  // The unsigned type matters for bytes from 0x80 up: 0xC2 has to give the indexes 12 and 2, where
  // a signed char could give a negative one.
  for (unsigned char c : S) {
    h += digits[c >> 4];
    h += digits[c & 15];
  }
  return h;
}

// Each input line: the regex and the subject, hex-encoded UTF-8, separated
// by a tab. Each output line: "-" for no match, "E" for a compile error,
// else the start and end of every group in characters (-1 -1 when unset).
const char* const kPerlScript = R"(
use strict; use utf8; binmode STDOUT;
while (my $line = <STDIN>) {
  chomp $line; my ($r, $s) = split /\t/, $line, -1;
  $r = pack('H*', $r); $s = pack('H*', $s); utf8::decode($r); utf8::decode($s);
  my $re = eval { qr/$r/ };
  if (!defined $re) { print "E\n"; next; }
  if ($s =~ $re) {
    my @out;
    for my $i (0 .. $#-) { push @out, defined $-[$i] ? ($-[$i], $+[$i]) : (-1, -1); }
    print join(' ', @out), "\n";
  } else { print "-\n"; }
}
)";

// Every path prints exactly one line, since the results are matched to the cases by position.
// Python's span already returns -1, -1 for a group that took no part, so unset groups need no
// special case.
const char* const kPythonScript = R"(
import re, sys
for line in sys.stdin:
    r, s = line.rstrip('\n').split('\t')
    r = bytes.fromhex(r).decode(); s = bytes.fromhex(s).decode()
    try:
        m = re.search(r, s)
    except re.error:
        print('E'); continue
    if not m:
        print('-'); continue
    print(' '.join('%d %d' % m.span(i) for i in range(m.re.groups + 1)))
)";

// The d flag makes exec supply the indices, where an unset group is undefined and has to be turned
// into -1 -1. The offsets are UTF-16 units, which equal characters for the subjects used here. The
// filter drops the empty piece after the last line break.
const char* const kNodeScript = R"(
const lines = require('fs').readFileSync(0, 'utf8').split('\n').filter(l => l.length);
for (const line of lines) {
  const [r, s] = line.split('\t').map(h => Buffer.from(h, 'hex').toString('utf8'));
  let re;
  try { re = new RegExp(r, 'd'); } catch (e) { console.log('E'); continue; }
  const m = re.exec(s);
  if (!m) { console.log('-'); continue; }
  console.log(m.indices.map(p => p ? p[0] + ' ' + p[1] : '-1 -1').join(' '));
}
)";

// Runs the script over the cases; one output line per case.
std::vector<std::string> RunScript(const char* Program, const char* Script, const std::string& Ext,
                             const std::vector<std::pair<std::string, std::string>>& Cases) {
  // The process number in the name keeps test processes that run at the same time out of each
  // other's files.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("vtq_convert_engines_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path script = dir / ("run" + Ext), in = dir / "in.txt", out = dir / "out.txt";
  // The unnamed stream is destroyed at the end of the statement, so the script is flushed and
  // closed before the interpreter opens it.
  std::ofstream(script) << Script;
  {
    // The block around this stream closes it before the command reads the file; without it the
    // interpreter could see a truncated input.
    std::ofstream f(in);
    for (const auto& [r, s] : Cases) f << Hex(r) << '\t' << Hex(s) << '\n';
  }
  const std::string command = std::string(Program) + " " + script.string() + " < " + in.string() + " > " +
                              out.string() + " 2>/dev/null";
  std::vector<std::string> lines;
  // If the interpreter ends with an error, no lines are read and the result is empty, which the
  // callers notice by comparing its size with the number of cases.
  if (std::system(command.c_str()) == 0) {
    std::ifstream f(out);
    for (std::string l; std::getline(f, l);) lines.push_back(l);
  }
  std::filesystem::remove_all(dir);
  return lines;
}

// Reading stops at the first thing that is not a number, so "0 3 -1 -1" gives four values, while
// "-" and "E" give none.
std::vector<long> Numbers(const std::string& Line) {
  std::vector<long> v;
  std::istringstream s(Line);
  for (long n; s >> n;) v.push_back(n);
  return v;
}

TEST(ConverterRealEngines, SilentConversionsAgreeWithTheEngines) {
  if (!HasProgram("perl") || !HasProgram("python3") || !HasProgram("node")) GTEST_SKIP() << "an interpreter is missing";
  const char* const regexes[] = {
      "(a)(b)\\g{-1}",  "(?<n>a)x\\k<n>", "(a|ab)(c|bcd)(d*)", "[\\w-]+",        "\\d+\\s?",       "[^\\s]+",
      "(?i)[a-f]+",     "(x)?(?(1)y|z)",  "[a-c[x]]+",         "(\\w)\\1",        "\\bfoo\\B",      "(?<y>\\d)(?&y)",
      "[^a-c]+",        "a.c",            "(?:ab)+?b",         "[\\W\\d]",        "x*+y",           "(?=a)\\w{2}",
      "(?<=a)b+",       "(a)(?:(b)|c)\\2", "[[:alpha:]]+",    "\\x41\\x{42}",    "a{2,3}?",
      // Possessive and atomic forms, anchors at the ends, line breaks, mode
      // spans and comments (not \Q: perl quotes in the string, never in a
      // regex read from a file).
      "a++b",           "(?>a+)b",           "a|",              "\\Aab",         "b\\z",
      "b\\Z",          "(?i:ab)c",       "(?<=ab{2})c",       "\\R",            "(?s)a.",         "(?m)^b",
      "(?#c)a\\x{41}+", "a^b|ab$",        "\\Ga",
  };
  // Each silent regex is run on all of these, so the list multiplies the number of cases.
  const char* const subjects[] = {"aabb", "abcd", "abbcd", "foo bar_1-x", "12 34", "ya", "xy z", "AbCf", "abab",
                                  "aa1", "fooo", "x9 9", "dab", "a\nc", "ababb", "xxy", "zz", "a.bb", "AB",
                                  "a.ba.b", "x\r\nb\n", "abbc", "aAA"};
  TRegexConverter c;
  for (const int target : {kPython, kJavaScript}) {
    // These vectors, with maps and shown below, run in parallel: index i is one regex on one
    // subject in all of them, and also the output line i of both scripts. Anything added to one
    // has to be added to the others.
    std::vector<std::pair<std::string, std::string>> sourceCases, targetCases;
    // Per converted regex: the source group number of each target group.
    std::vector<std::vector<std::pair<int, int>>> maps;
    std::vector<std::string> shown;
    for (const char* regex : regexes) {
      c.SetSourceFlavor(TRegexFlavor(kPerl));
      c.SetTargetFlavor(TRegexFlavor(target));
      TRegexOptionsFlavored so, to;
      so.SetFlavorDefaults(TRegexFlavor(kPerl));
      to.SetFlavorDefaults(TRegexFlavor(target));
      // The scripts pass no matching modes to the engines, so the options given to the converter
      // have to be off as well. Modes then come only from the regex itself, as in (?i)[a-f]+.
      so.MultiLine = to.MultiLine = so.FreeSpacing = to.FreeSpacing = so.DotAll = to.DotAll = false;
      so.CaseInsensitive = to.CaseInsensitive = false;
      TRegexConverterGroupList groups;
      const std::string converted = Utf16ToUtf8(c.Convert(Utf8ToUtf16(regex), so, to, groups));
      if (!c.Errors.Empty() || !c.Unsupported.Empty() || !c.Differences.Empty()) continue;
      std::vector<std::pair<int, int>> map;
      // The map belongs to the regex, and is copied below for each subject so that it can be
      // looked up by case number.
      for (int n = 1; n <= c.Tree.GroupCount; ++n)
        if (const TRegexConverterGroup* g = groups.FindBySourceNumber(n); g && g->Number > 0) map.push_back({n, g->Number});
      for (const char* subject : subjects) {
        sourceCases.push_back({regex, subject});
        targetCases.push_back({converted, subject});
        maps.push_back(map);
        shown.push_back(std::string(regex) + " => " + converted + " on \"" + subject + "\"");
      }
    }
    // With 23 subjects per regex, four silent conversions give 92 cases and five give 115, so at
    // least five regexes have to convert silently for each target.
    ASSERT_GT(sourceCases.size(), 100u);
    // Perl runs once per target, because the regexes that convert silently can differ between
    // Python and JavaScript.
    const std::vector<std::string> want = RunScript("perl", kPerlScript, ".pl", sourceCases);
    const std::vector<std::string> got =
        target == kPython ? RunScript("python3", kPythonScript, ".py", targetCases) : RunScript("node", kNodeScript, ".js", targetCases);
    // These checks come before the loop because results are paired by index, and a script that
    // failed returns no lines at all.
    ASSERT_EQ(want.size(), sourceCases.size());
    ASSERT_EQ(got.size(), targetCases.size());
    for (size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE(shown[i] + (target == kPython ? " (python3)" : " (node)"));
      // Perl runs the regex as it was written, so an error here means that the list holds a regex
      // Perl does not accept, and the test stops.
      ASSERT_NE(want[i], "E");
      EXPECT_NE(got[i], "E");
      // When either side has no match there are no offsets to compare, and the lines agree only if
      // both are "-".
      if (want[i] == "-" || got[i] == "-") {
        EXPECT_EQ(want[i], got[i]);
        continue;
      }
      const std::vector<long> w = Numbers(want[i]), g = Numbers(got[i]);
      ASSERT_GE(w.size(), 2u);
      ASSERT_GE(g.size(), 2u);
      EXPECT_EQ(w[0], g[0]);
      EXPECT_EQ(w[1], g[1]);
      for (auto [from, into] : maps[i]) {
        // Each group takes two numbers, so group 2 has its start at index 4 and its end at index
        // 5.
        const size_t a = size_t(from) * 2, b = size_t(into) * 2;
        // Perl's @- ends at the last group that matched, so its line can be shorter than the
        // number of groups. For (x)?(?(1)y|z) on "zz" it prints only "0 1"; group 1 would be at
        // indexes 2 and 3, and the pair is skipped.
        if (a + 1 < w.size() && b + 1 < g.size()) {
          EXPECT_EQ(w[a], g[b]) << "group " << from;
          EXPECT_EQ(w[a + 1], g[b + 1]) << "group " << from;
        }
      }
    }
  }
}

// JavaScript takes case-insensitivity as a flag of the RegExp constructor, hence a second script
// with "di". It prints only the whole match, which is all that the caseless test compares.
const char* const kNodeCaselessScript = R"(
const lines = require('fs').readFileSync(0, 'utf8').split('\n').filter(l => l.length);
for (const line of lines) {
  const [r, s] = line.split('\t').map(h => Buffer.from(h, 'hex').toString('utf8'));
  let re;
  try { re = new RegExp(r, 'di'); } catch (e) { console.log('E'); continue; }
  const m = re.exec(s);
  console.log(m ? m.indices[0][0] + ' ' + m.indices[0][1] : '-');
}
)";

// Case-insensitive letters the engines fold with units beyond ASCII (the
// Kelvin sign, the long s, the dotted and dotless i, the sigmas, the micro
// sign): a silent conversion out of Perl must find the same first match in
// python3 and node.
TEST(ConverterRealEngines, CaselessLettersAgreeWithTheEngines) {
  if (!HasProgram("perl") || !HasProgram("python3") || !HasProgram("node")) GTEST_SKIP() << "an interpreter is missing";
  const char* const regexes[] = {"k", "s", "ask+", "[ks_]+", "[^k_]", "i", "\xC2\xB5", "\xCF\x83+", "[a-z]+", "K"};
  // Offsets count characters and not bytes: the Kelvin sign takes three bytes in UTF-8, yet a
  // match of it alone is reported as 0 1.
  const char* const subjects[] = {"\xE2\x84\xAA", "\xC5\xBF", "-K", "ak\xE2\x84\xAAk", "I\xC4\xB0\xC4\xB1",
                                  "\xCE\xA3\xCF\x82", "\xC2\xB5\xCE\xBC", "x_"};
  TRegexConverter c;
  // Counts regexes and not cases, and only for JavaScript; at least five of the ten have to
  // convert silently.
  int silentIntoNode = 0;
  for (const int target : {kPython, kJavaScript}) {
    std::vector<std::pair<std::string, std::string>> sourceCases, targetCases;
    std::vector<std::string> shown;
    for (const char* regex : regexes) {
      c.SetSourceFlavor(TRegexFlavor(kPerl));
      c.SetTargetFlavor(TRegexFlavor(target));
      TRegexOptionsFlavored so, to;
      so.SetFlavorDefaults(TRegexFlavor(kPerl));
      to.SetFlavorDefaults(TRegexFlavor(target));
      so.MultiLine = to.MultiLine = so.FreeSpacing = to.FreeSpacing = so.DotAll = to.DotAll = false;
      // The converter learns of case-insensitivity through the options alone, while the regex it
      // sees carries no mode modifier.
      so.CaseInsensitive = to.CaseInsensitive = true;
      TRegexConverterGroupList groups;
      const std::string converted = Utf16ToUtf8(c.Convert(Utf8ToUtf16(regex), so, to, groups));
      if (!c.Errors.Empty() || !c.Unsupported.Empty() || !c.Differences.Empty()) continue;
      if (target == kJavaScript) ++silentIntoNode;
      for (const char* subject : subjects) {
        // The engines need the mode that the converter got as an option, so it is written in front
        // of the regex for Perl and Python. For node the script sets the flag instead.
        sourceCases.push_back({std::string("(?i)") + regex, subject});
        targetCases.push_back({target == kPython ? "(?i)" + converted : converted, subject});
        shown.push_back(std::string(regex) + " => " + converted + " on \"" + subject + "\"");
      }
    }
    const std::vector<std::string> want = RunScript("perl", kPerlScript, ".pl", sourceCases);
    const std::vector<std::string> got = target == kPython ? RunScript("python3", kPythonScript, ".py", targetCases)
                                                           : RunScript("node", kNodeCaselessScript, ".js", targetCases);
    ASSERT_EQ(want.size(), sourceCases.size());
    ASSERT_EQ(got.size(), targetCases.size());
    for (size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE(shown[i] + (target == kPython ? " (python3)" : " (node)"));
      const std::vector<long> w = Numbers(want[i]), g = Numbers(got[i]);
      // First both sides have to agree on whether there is a match at all; the offsets are
      // compared only when both lines hold numbers.
      EXPECT_EQ(want[i] == "-", got[i] == "-");
      if (w.size() >= 2 && g.size() >= 2) {
        EXPECT_EQ(w[0], g[0]);
        EXPECT_EQ(w[1], g[1]);
      }
    }
  }
  // The Kelvin sign and the long s written beside k and s keep these silent.
  EXPECT_GE(silentIntoNode, 5);
}

}  // namespace
}  // namespace vtq::testing
