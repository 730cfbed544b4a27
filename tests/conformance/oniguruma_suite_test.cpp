// Oniguruma's UTF-8 test table (oniguruma/test_utf8.c) run as Ruby 2.2:
// the one-line x2 (match span), x3 (a group's span), n (no match) and e
// (compile error) calls. The table's byte offsets are turned into UTF-16
// offsets; calls over several lines and subjects that are not UTF-8 are skipped.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "platform/utf.h"
#include "suite_harness.h"

namespace vtq::conformance {
namespace {

// Reads one C string literal at `i` (at its opening quote); false when there is none.
bool CString(const std::string& s, size_t& i, std::string& out) {
  while (i < s.size() && (s[i] == ' ' || s[i] == ',')) ++i;
  // The loop above has passed the comma between arguments, so a second call with the same `i`
  // reads the next argument.
  if (i >= s.size() || s[i] != '"') return false;
  for (++i; i < s.size() && s[i] != '"'; ++i) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      out += s[i];
      continue;
    }
    const char c = s[++i];
    switch (c) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'f': out += '\f'; break;
      case 'v': out += '\v'; break;
      case 'a': out += '\a'; break;
      case 'b': out += '\b'; break;
      case 'e': out += '\x1b'; break;
      // As in C, \x takes every hex digit that follows, and the low byte is kept: \xE3 gives one
      // byte, and the next backslash ends the number.
      case 'x': {
        unsigned v = 0;
        while (i + 1 < s.size() && HexDigit(char16_t(s[i + 1])) >= 0) v = v * 16 + unsigned(HexDigit(char16_t(s[++i])));
        out += char(v & 0xFF);
        break;
      }
      default:
        // An octal escape has one to three digits. The first is already in v, so the loop starts
        // at 1: \101 gives 1, 8, then 65, the letter A.
        if (c >= '0' && c <= '7') {
          unsigned v = unsigned(c - '0');
          for (int n = 1; n < 3 && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '7'; ++n)
            v = v * 8 + unsigned(s[++i] - '0');
          out += char(v & 0xFF);
        } else {
          // An escaped quote or backslash stands for itself. Taking it here keeps an escaped quote
          // from ending the literal.
          out += c;
        }
    }
  }
  if (i >= s.size()) return false;
  ++i;
  // Adjacent literals join.
  size_t j = i;
  while (j < s.size() && s[j] == ' ') ++j;
  // Only spaces were skipped, not commas, so the next argument is never joined to this one. The
  // recursion appends to the same `out`, and an unclosed second literal fails the whole read.
  if (j < s.size() && s[j] == '"') {
    i = j;
    return CString(s, i, out);
  }
  return true;
}

// UTF-8 to UTF-16 with the UTF-16 offset of every byte offset; false for bytes that are not UTF-8.
bool Utf8WithOffsets(const std::string& s, std::u16string& out, std::vector<int32_t>& offsets) {
  // Bytes inside a character keep -1, and one extra entry stands for the end. An "a" followed by a
  // three-byte character gives 0, 1, -1, -1, 2.
  offsets.assign(s.size() + 1, -1);
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The high bits of the lead byte give the length; 0 marks a byte that cannot start a
    // character, such as a continuation byte.
    const int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + size_t(n) > s.size()) return false;
    // The mask drops the length bits. For E3 81 82 it leaves 3, and the two continuation bytes
    // make that 0xC1 and then 0x3042.
    uint32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (int k = 1; k < n; ++k) {
      const unsigned char d = static_cast<unsigned char>(s[i + size_t(k)]);
      if ((d & 0xC0) != 0x80) return false;
      cp = cp << 6 | (d & 0x3F);
    }
    // The offset is taken before the append, so it points at the first unit even when the
    // character becomes a surrogate pair.
    offsets[i] = int32_t(out.size());
    AppendCodePoint(out, cp);
    i += size_t(n);
  }
  // A match that ends at the subject's end looks up this entry.
  offsets[s.size()] = int32_t(out.size());
  return true;
}

TEST(OnigurumaSuite, RunsAsListed) {
  if (ConformanceDir().empty()) GTEST_SKIP() << "the public conformance suites are not beside the source tree";
  const std::vector<std::string> lines = SplitLines(ReadSuiteFile("oniguruma/test_utf8.c"));
  std::vector<SuiteCase> cases;
  int skipped = 0;
  for (size_t ln = 0; ln < lines.size(); ++ln) {
    const std::string& line = lines[ln];
    const size_t at = line.find_first_not_of(' ');
    if (at == std::string::npos) continue;
    std::string call;
    // The name must be the first thing on the line, with its bracket, so a definition that starts
    // with a return type is not taken for a call.
    for (const char* name : {"x2(", "x3(", "n(", "e("})
      if (line.compare(at, std::strlen(name), name) == 0) call = name;
    if (call.empty()) continue;
    size_t i = at + call.size();
    std::string regex, subject;
    std::u16string regex16, subject16;
    std::vector<int32_t> regexOffsets, offsets;
    // The order matters: each CString call moves `i` on, which leaves it behind the subject for
    // the number scan. The regex offsets are not used afterwards.
    if (line.find(");") == std::string::npos || !CString(line, i, regex) || !CString(line, i, subject) ||
        !Utf8WithOffsets(regex, regex16, regexOffsets) || !Utf8WithOffsets(subject, subject16, offsets)) {
      ++skipped;
      continue;
    }
    long n0 = -1, n1 = -1, n2 = -1;
    const int numbers = std::sscanf(line.c_str() + i, " , %ld , %ld , %ld", &n0, &n1, &n2);
    SuiteCase c;
    c.Id = "test_utf8.c:" + std::to_string(ln + 1);
    c.Probe.Flavor = u"ruby22";
    c.Probe.Regex = regex16;
    c.Probe.Subject = subject16;
    if (call == "n(") {
      c.Check = [](const TProbeResult& r) { return ExpectNoMatch(r); };
    } else if (call == "e(") {
      c.Check = [](const TProbeResult& r) { return ExpectError(r); };
    } else {
      // x2 gives the start and end of the match; x3 adds the number of the group they belong to.
      const int need = call == "x2(" ? 2 : 3;
      // The bounds are tested before `offsets` is indexed. A byte offset inside a character has no
      // UTF-16 counterpart, so its case is skipped.
      if (numbers < need || n0 < 0 || n1 < 0 || size_t(n0) > subject.size() || size_t(n1) > subject.size() ||
          offsets[size_t(n0)] < 0 || offsets[size_t(n1)] < 0 || (need == 3 && n2 < 0)) {
        ++skipped;
        continue;
      }
      const TProbeSpan want{offsets[size_t(n0)], offsets[size_t(n1)]};
      const size_t group = call == "x2(" ? 0 : size_t(n2);
      // The span and group are captured by value because the check runs from RunSuite, after this
      // iteration's locals are gone.
      c.Check = [want, group](const TProbeResult& r) -> std::string {
        if (!r.Compiled || r.Matches.empty()) return DescribeResult(r);
        if (group >= r.Matches[0].size()) return "no group " + std::to_string(group);
        const TProbeSpan got = r.Matches[0][group];
        if (got == want) return "";
        return "group " + std::to_string(group) + ": want (" + std::to_string(want.first) + "," +
               std::to_string(want.second) + "), got (" + std::to_string(got.first) + "," +
               std::to_string(got.second) + ")";
      };
    }
    cases.push_back(std::move(c));
  }
  // Without this floor, a table that the line scan no longer recognizes would pass with hardly a
  // case run.
  ASSERT_GT(cases.size(), 1000u);
  RunSuite("oniguruma/test_utf8.c", "ruby22-test_utf8", "ruby22", cases, skipped);
}

}  // namespace
}  // namespace vtq::conformance
