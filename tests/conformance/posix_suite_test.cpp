// The AT&T testregex files kept with Go's regexp package (basic, nullsubexpr,
// repetition), run as POSIX ERE and BRE: leftmost-longest, group 0 only.
// Lines marked as changed to Go's own semantics, lines inside { } blocks
// (optional features) and flags other than B, E, i and $ are skipped.
#include <gtest/gtest.h>

#include "platform/utf.h"
#include "suite_harness.h"

namespace vtq::conformance {
namespace {

// The C escapes of fields under the $ flag; bytes stay single characters.
std::u16string Field(const std::string& f, bool escapes) {
  std::u16string out;
  for (size_t i = 0; i < f.size(); ++i) {
    // Going through unsigned char keeps byte 0xE9 as U+00E9 instead of a sign-extended 0xFFE9.
    const char16_t c = static_cast<unsigned char>(f[i]);
    // Without the $ flag a backslash is ordinary text and is left for the regex compiler. A
    // backslash at the very end is kept in either case.
    if (!escapes || c != u'\\' || i + 1 >= f.size()) { out += c; continue; }
    switch (f[++i]) {
      case 'n': out += u'\n'; break;
      case 't': out += u'\t'; break;
      case 'r': out += u'\r'; break;
      case 'f': out += u'\f'; break;
      case 'v': out += u'\v'; break;
      case 'a': out += u'\a'; break;
      case 'e': out += u'\x1b'; break;
      // Takes as many hex digits as follow and keeps the low byte, so \x141 gives 0x41.
      case 'x': {
        uint32_t v = 0;
        while (i + 1 < f.size() && HexDigit(char16_t(f[i + 1])) >= 0) v = v * 16 + uint32_t(HexDigit(char16_t(f[++i])));
        out += char16_t(v & 0xFF);
        break;
      }
      // An unknown escape keeps its backslash, so \( still reaches the regex compiler as an
      // escaped bracket.
      default: out += u'\\'; out += char16_t(static_cast<unsigned char>(f[i]));
    }
  }
  return out;
}

TEST(PosixSuite, RunsAsListed) {
  if (ConformanceDir().empty()) GTEST_SKIP() << "the public conformance suites are not beside the source tree";
  // Both flavors read all three files, and each has its own cases, skipped count and list of
  // expected failures.
  for (const char* flavor : {"ere", "bre"}) {
    std::vector<SuiteCase> cases;
    int skipped = 0;
    for (const char* file : {"basic.dat", "nullsubexpr.dat", "repetition.dat"}) {
      const std::vector<std::string> lines = SplitLines(ReadSuiteFile(std::string("go/") + file));
      std::string previous;
      bool block = false;
      for (size_t ln = 0; ln < lines.size(); ++ln) {
        const std::string& line = lines[ln];
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f = SplitTabRuns(line);
        std::string flags = f[0];
        // For ":12:E" the second colon is at 3 and the flags become "E". Without a second colon,
        // npos + 1 wraps to 0 and the text stays whole.
        if (flags.rfind(":", 0) == 0) flags = flags.substr(flags.find(':', 1) + 1);  // a test label
        if (!flags.empty() && flags[0] == '{') { block = true; continue; }
        if (flags == "}") { block = false; continue; }
        if (f.size() < 4 || flags == "NOTE") continue;
        // Must come before the lines below that leave out a case: SAME refers to the pattern last
        // listed, even if that line was for the other flavor or inside a block.
        if (f[1] != "SAME") previous = f[1];
        const bool wanted = flags.find(std::string(flavor) == "ere" ? 'E' : 'B') != std::string::npos;
        if (!wanted) continue;
        const bool goNote = f.size() > 4 && f[4].find("RE2/Go") != std::string::npos;
        // Reached by lines of this flavor alone, so the skipped count does not include lines meant
        // for the other one.
        if (block || goNote || flags.find_first_not_of("BEi$") != std::string::npos) {
          ++skipped;
          continue;
        }
        const bool escapes = flags.find('$') != std::string::npos;
        TProbeCase probe;
        probe.Flavor = Utf8ToUtf16(flavor);
        probe.CaseInsensitive = flags.find('i') != std::string::npos;
        // previous holds the raw text, which is decoded with the flags of the present line, also
        // when SAME repeats it.
        probe.Regex = Field(previous, escapes);
        probe.Subject = f[2] == "NULL" ? u"" : Field(f[2], escapes);
        const std::string want = f[3];
        SuiteCase c;
        c.Id = std::string(file) + ":" + std::to_string(ln + 1);
        c.Probe = probe;
        if (want == "NOMATCH") {
          c.Check = [](const TProbeResult& r) { return ExpectNoMatch(r); };
        } else if (want[0] != '(') {
          // A result without an opening bracket names an error. Any compile error satisfies it;
          // the name itself is not compared.
          c.Check = [](const TProbeResult& r) { return ExpectError(r); };
        } else {
          int a = -1, b = -1;
          // Reads the first pair and ignores the rest, so "(0,3)(1,2)" gives 0 and 3. A pair that
          // is not numeric is skipped.
          if (std::sscanf(want.c_str(), "(%d,%d)", &a, &b) != 2) {
            ++skipped;
            continue;
          }
          c.Check = [a, b](const TProbeResult& r) -> std::string {
            if (!r.Compiled || r.Matches.empty()) return DescribeResult(r);
            // The first match's group 0, compared as offsets and not as text, so an equal text at
            // another place still fails.
            const TProbeSpan got = r.Matches[0][0];
            if (got == TProbeSpan{a, b}) return "";
            return "want (" + std::to_string(a) + "," + std::to_string(b) + "), got (" + std::to_string(got.first) +
                   "," + std::to_string(got.second) + ")";
          };
        }
        cases.push_back(std::move(c));
      }
    }
    // Returns from the whole test when it fails, so too few ERE cases also stop the BRE run.
    ASSERT_GT(cases.size(), 50u);
    RunSuite("go/*.dat", std::string(flavor) + "-testregex", flavor, cases, skipped);
  }
}

}  // namespace
}  // namespace vtq::conformance
