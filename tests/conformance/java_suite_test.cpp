// The JDK's regex test table (java/TestCases.txt) run as Java 8: records of
// a pattern, an input and the expected result line, which is rebuilt from the
// first match as the JDK's own driver does ("true <match> <groupCount>" and the
// groups that took part, "false <groupCount>", or "error").
#include <gtest/gtest.h>

#include "platform/utf.h"
#include "suite_harness.h"

namespace vtq::conformance {
namespace {

// The driver's unescaping of every line: the two characters \n become a line
// break and \uXXXX the character.
std::u16string Unescape(const std::string& line) {
  const std::u16string s = Utf8ToUtf16(line);
  std::u16string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'\\' && i + 1 < s.size() && s[i + 1] == u'n') {
      out += u'\n';
      ++i;
    } else if (s[i] == u'\\' && i + 5 < s.size() && s[i + 1] == u'u' && HexDigit(s[i + 2]) >= 0 &&
               HexDigit(s[i + 3]) >= 0 && HexDigit(s[i + 4]) >= 0 && HexDigit(s[i + 5]) >= 0) {
      out += char16_t(HexDigit(s[i + 2]) << 12 | HexDigit(s[i + 3]) << 8 | HexDigit(s[i + 4]) << 4 | HexDigit(s[i + 5]));
      i += 5;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The result line the JDK's driver writes for a probe result.
std::u16string ResultLine(const TProbeResult& r, const std::u16string& subject) {
  if (!r.Compiled) return u"error";
  auto text = [&](TProbeSpan g) { return subject.substr(size_t(g.first), size_t(g.second - g.first)); };
  if (r.Matches.empty()) return u"false";
  const std::vector<TProbeSpan>& m = r.Matches[0];
  std::u16string line = u"true " + text(m[0]) + u" " + Utf8ToUtf16(std::to_string(m.size() - 1));
  for (size_t i = 1; i < m.size(); ++i)
    if (m[i].first >= 0) line += u" " + text(m[i]);
  return line;
}

TEST(JavaSuite, RunsAsListed) {
  if (ConformanceDir().empty()) GTEST_SKIP() << "the public conformance suites are not beside the source tree";
  const std::vector<std::string> lines = SplitLines(ReadSuiteFile("java/TestCases.txt"));
  std::vector<SuiteCase> cases;
  std::vector<std::string> record;
  size_t first = 0;
  auto take = [&] {
    const std::u16string regex = Unescape(record[0]), subject = Unescape(record[1]);
    const std::u16string want = Unescape(record[2]);
    SuiteCase c;
    c.Id = "TestCases.txt:" + std::to_string(first + 1);
    c.Probe.Flavor = u"java8";
    c.Probe.Regex = regex;
    c.Probe.Subject = subject;
    c.Check = [want, subject](const TProbeResult& r) -> std::string {
      std::u16string got = ResultLine(r, subject);
      // "false <groupCount>": the count is not compared, as the probe answers no groups without a match.
      if (got == want || (got == u"false" && want.rfind(u"false ", 0) == 0)) return "";
      if (!r.Compiled && want != u"error") return DescribeResult(r);
      return "want \"" + Printable(want) + "\", got \"" + Printable(got) + "\"";
    };
    cases.push_back(std::move(c));
    record.clear();
  };
  for (size_t ln = 0; ln < lines.size(); ++ln) {
    const std::string& line = lines[ln];
    if (line.rfind("//", 0) == 0) continue;
    if (line.empty()) {
      if (record.size() == 3) take();
      record.clear();
      continue;
    }
    if (record.empty()) first = ln;
    record.push_back(line);
    if (record.size() == 3) take();
  }
  ASSERT_GT(cases.size(), 250u);
  RunSuite("java/TestCases.txt", "java8-TestCases", "java8", cases, 0);
}

}  // namespace
}  // namespace vtq::conformance
