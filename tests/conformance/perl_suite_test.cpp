// Perl's table of regex tests (re_tests), run as the Perl 5.22 flavor. Each
// line is a pattern, a subject, y/n/c, an expression over the match and its
// expected value; the expressions read here are $&, $1.., ${n}, $-[n], $+[n],
// $` and $'. Lines with other expressions, Perl variables in the subject,
// modifiers other than i, m, s and x, or result letters beyond y/n/c are
// skipped.
#include <gtest/gtest.h>

#include "platform/utf.h"
#include "suite_harness.h"

namespace vtq::conformance {
namespace {

// A Perl double-quoted string without variables; false when it holds one or
// an escape not read here.
bool PerlString(const std::string& s, std::u16string& out) {
  // Decodes the whole string or gives up; after a false result out may hold a part of it, so
  // callers must not use it.
  const std::u16string t = Utf8ToUtf16(s);
  out.clear();
  for (size_t i = 0; i < t.size(); ++i) {
    const char16_t c = t[i];
    // A sigil counts as a variable when a letter, digit, underscore or opening brace follows. A
    // dollar sign at the end or before a bracket is plain text.
    if ((c == u'$' || c == u'@') && i + 1 < t.size() &&
        (t[i + 1] == u'{' || t[i + 1] == u'_' || (t[i + 1] < 0x80 && std::isalnum(int(t[i + 1])))))
      return false;
    if (c != u'\\') { out += c; continue; }
    if (++i >= t.size()) return false;
    const char16_t e = t[i];
    switch (e) {
      case u'n': out += u'\n'; break;
      case u't': out += u'\t'; break;
      case u'r': out += u'\r'; break;
      case u'f': out += u'\f'; break;
      case u'e': out += u'\x1b'; break;
      case u'a': out += u'\a'; break;
      case u'x': {
        uint32_t v = 0;
        if (i + 1 < t.size() && t[i + 1] == u'{') {
          // Reads up to the closing brace with no limit on digits; an unclosed brace or a non-hex
          // character fails the string. i is then left on the brace for the loop to step over.
          size_t j = i + 2;
          while (j < t.size() && t[j] != u'}') {
            const int h = t[j] < 0x80 ? HexDigit(t[j]) : -1;
            if (h < 0) return false;
            v = v * 16 + uint32_t(h);
            ++j;
          }
          if (j >= t.size()) return false;
          i = j;
        } else {
          // Looks one ahead and moves i with each digit taken, so i ends on the last digit and
          // needs no correction.
          for (int n = 0; n < 2 && i + 1 < t.size() && t[i + 1] < 0x80 && HexDigit(t[i + 1]) >= 0; ++n)
            v = v * 16 + uint32_t(HexDigit(t[++i]));
        }
        AppendCodePoint(out, v);
        break;
      }
      default:
        if (e >= u'0' && e <= u'7') {
          // The first digit is already in e, so at most two more follow. \377 runs through 3, 31
          // and 255.
          uint32_t v = e - u'0';
          for (int n = 0; n < 2 && i + 1 < t.size() && t[i + 1] >= u'0' && t[i + 1] <= u'7'; ++n)
            v = v * 8 + (t[++i] - u'0');
          AppendCodePoint(out, v);
        } else if (e < 0x80 && std::isalnum(int(e))) {
          return false;  // \N{...}, \c.. and the like
        } else {
          out += e;
        }
    }
  }
  return true;
}

// The code-point offset of a UTF-16 offset (Perl counts characters).
int32_t CodePoints(const std::u16string& s, int32_t units) {
  // Counts the units before the offset that are not low surrogates, so a pair counts once. In "a",
  // U+1F600, "b" the offset 3 lies before b and gives 2. An offset past the end counts up to the
  // end.
  int32_t n = 0;
  for (int32_t i = 0; i < units && i < int32_t(s.size()); ++i)
    if (!(s[size_t(i)] >= 0xDC00 && s[size_t(i)] <= 0xDFFF)) ++n;
  return n;
}

// Evaluates the expression over the first match; false for an expression
// not read here.
bool Evaluate(const std::string& expr, const std::u16string& subject, const std::vector<TProbeSpan>& spans,
              std::u16string& out, bool& readable) {
  // readable goes false exactly where the function returns false, so a caller may test either one.
  readable = true;
  out.clear();
  // A group that does not exist or took no part in the match reads as empty text, as an undefined
  // value does in a Perl string.
  auto group = [&](size_t n) -> std::u16string {
    if (n >= spans.size() || spans[n].first < 0) return u"";
    return subject.substr(size_t(spans[n].first), size_t(spans[n].second - spans[n].first));
  };
  const std::u16string e = Utf8ToUtf16(expr);
  for (size_t i = 0; i < e.size(); ++i) {
    // The next character is taken literally, so \$ does not start a variable.
    if (e[i] == u'\\' && i + 1 < e.size()) {
      out += e[++i];
      continue;
    }
    if (e[i] != u'$') {
      if (e[i] == u'@') { readable = false; return false; }
      out += e[i];
      continue;
    }
    if (i + 1 >= e.size()) { out += u'$'; continue; }
    const char16_t k = e[i + 1];
    if (k == u'&') { out += group(0); ++i; continue; }
    // This and the next case read spans[0] unchecked, so the caller must pass at least the span of
    // group 0.
    if (k == u'`') { out += subject.substr(0, size_t(std::max(0, spans[0].first))); ++i; continue; }
    if (k == u'\'') { out += subject.substr(size_t(std::max(0, spans[0].second))); ++i; continue; }
    if ((k == u'-' || k == u'+') && i + 2 < e.size() && e[i + 2] == u'[') {
      size_t j = i + 3;
      size_t n = 0;
      while (j < e.size() && e[j] >= u'0' && e[j] <= u'9') n = n * 10 + (e[j++] - u'0');
      // Fails for a missing bracket or a missing number; j equal to i + 3 means no digit was read.
      if (j >= e.size() || e[j] != u']' || j == i + 3) { readable = false; return false; }
      // The offsets are UTF-16 units and are turned into characters to agree with Perl's figures.
      // An unset group adds nothing.
      if (n < spans.size() && spans[n].first >= 0)
        out += Utf8ToUtf16(std::to_string(CodePoints(subject, k == u'-' ? spans[n].first : spans[n].second)));
      i = j;
      continue;
    }
    size_t j = i + 1;
    const bool braced = k == u'{';
    if (braced) ++j;
    size_t n = 0;
    const size_t digits = j;
    while (j < e.size() && e[j] >= u'0' && e[j] <= u'9') n = n * 10 + (e[j++] - u'0');
    // No digits means a named variable or another special one, which is not read here. An open
    // brace must also be closed right after the number.
    if (j == digits || (braced && (j >= e.size() || e[j] != u'}'))) { readable = false; return false; }
    out += group(n);
    // In the braced form j is on the closing brace, else on the first character after the digits.
    // For $12 at 0, j is 3 and i becomes 2, so the loop goes on at 3.
    i = braced ? j : j - 1;
  }
  return true;
}

TEST(PerlSuite, RunsAsListed) {
  if (ConformanceDir().empty()) GTEST_SKIP() << "the public conformance suites are not beside the source tree";
  const std::vector<std::string> lines = SplitLines(ReadSuiteFile("perl/re_tests"));
  std::vector<SuiteCase> cases;
  int skipped = 0;
  // Everything up to the __END__ line is preface and is neither run nor counted.
  bool body = false;
  for (size_t ln = 0; ln < lines.size(); ++ln) {
    const std::string& line = lines[ln];
    if (!body) { body = line == "__END__"; continue; }
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = SplitTabRuns(line);
    // Text in a sixth field rules the line out. The result must be exactly one of the three
    // letters, so a "y" with anything attached is skipped.
    if (f.size() < 5 || (f.size() > 5 && !f[5].empty()) || f[2].find_first_not_of("ync") != std::string::npos ||
        f[2].size() != 1) {
      ++skipped;
      continue;
    }
    std::string pat = f[0];
    std::string mods;
    if (!pat.empty() && (pat[0] == '\'' || pat[0] == '/')) {
      // The last delimiter closes the pattern, so the same character may occur inside it. Position
      // 0 means that just the opening one was found. A pattern without delimiters is used whole.
      const size_t close = pat.rfind(pat[0]);
      if (close == 0) { ++skipped; continue; }
      mods = pat.substr(close + 1);
      // A slash pattern interpolates: one with variables is skipped.
      if (pat[0] == '/') {
        std::u16string ignored;
        const std::string inner = pat.substr(1, close - 1);
        bool vars = false;
        for (size_t k = 0; k + 1 < inner.size(); ++k)
          if ((inner[k] == '$' || inner[k] == '@') && (std::isalnum(static_cast<unsigned char>(inner[k + 1])) ||
                                                        inner[k + 1] == '{' || inner[k + 1] == '_'))
            vars = true;
        if (vars) { ++skipped; continue; }
      }
      pat = pat.substr(1, close - 1);
    } else if (!pat.empty() && pat[0] == ':') {
      ++skipped;
      continue;
    }
    TProbeCase probe;
    probe.Flavor = u"perl522";
    bool ok = true;
    for (char m : mods) {
      if (m == 'i') probe.CaseInsensitive = true;
      else if (m == 'm') probe.MultiLine = true;
      else if (m == 's') probe.DotAll = true;
      else if (m == 'x') probe.FreeSpacing = true;
      else ok = false;
    }
    // The loop above takes a doubled x for a single one, so it has to be turned away separately.
    if (mods.find("xx") != std::string::npos) ok = false;
    std::u16string subject, expected;
    // The expected value is decoded for "y" lines alone; on other lines an odd fifth field does
    // not cost the case.
    if (!ok || !PerlString(f[1], subject) || (f[2] == "y" && !PerlString(f[4], expected))) {
      ++skipped;
      continue;
    }
    // The expression must be one this harness reads.
    if (f[2] == "y") {
      if (f[3].find("pos") != std::string::npos) { ++skipped; continue; }  // Perl's pos()
      std::u16string ignored;
      bool readable = true;
      // A dry run on an empty subject with group 0 at (0,0). Its text is thrown away; it shows
      // before the case is built whether the expression can be read.
      Evaluate(f[3], u"", {{0, 0}}, ignored, readable);
      if (!readable) { ++skipped; continue; }
    }
    probe.Regex = Utf8ToUtf16(pat);
    probe.Subject = subject;
    SuiteCase c;
    // Counted from the top of the file, preface included, so the number is the line's place in
    // re_tests.
    c.Id = "re_tests:" + std::to_string(ln + 1);
    c.Probe = probe;
    const std::string kind = f[2], expr = f[3];
    // Captures by value because the check outlives this loop round. The return type is spelled out
    // since the branches return both string literals and strings.
    c.Check = [kind, expr, expected, subject](const TProbeResult& r) -> std::string {
      if (kind == "c") return ExpectError(r);
      if (kind == "n") return ExpectNoMatch(r);
      // A "y" line needs a match; without one the description of the result becomes the
      // difference.
      if (!r.Compiled || r.Matches.empty()) return DescribeResult(r);
      std::u16string got;
      // Already settled by the dry run, so the flag is not looked at again. Only the first match
      // is evaluated.
      bool readable = true;
      Evaluate(expr, subject, r.Matches[0], got, readable);
      if (got == expected) return "";
      return expr + " is \"" + Printable(got) + "\", want \"" + Printable(expected) + "\"";
    };
    cases.push_back(std::move(c));
  }
  // A misread table would leave few cases, and this stops the run before such a list is reported
  // as a pass.
  ASSERT_GT(cases.size(), 500u);
  RunSuite("perl/re_tests", "perl522-re_tests", "perl522", cases, skipped);
}

}  // namespace
}  // namespace vtq::conformance
