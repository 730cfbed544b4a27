// PCRE2's own test files 1 (Perl-compatible, no UTF) and 4 (UTF and Unicode
// properties), read from their output files, which repeat each pattern and
// subject and show the expected groups, run as the PCRE2 10.20 and PCRE 8.36
// flavors.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/utf.h"
#include "suite_harness.h"

namespace vtq::conformance {
namespace {

// A subject line as the test program reads it: its escapes resolved. Answers
// false for what the harness cannot express (modifiers after "\=").
bool DecodeSubject(const std::string& line, bool utf, std::u16string& out) {
  // Blanks are trimmed before the escapes are resolved, so a space written as \x20 at either end
  // stays in the subject.
  std::string s = line;
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.erase(0, 1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
  // Without UTF each byte becomes one code unit. Where char is signed, a byte such as 0xE9 widens
  // to 0xFFE9, and the cast to unsigned char in the loop brings it back to 0xE9.
  const std::u16string text = utf ? Utf8ToUtf16(s) : std::u16string(s.begin(), s.end());
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (!utf && c > 0x7F) c = char16_t(static_cast<unsigned char>(c));
    if (c != u'\\') { out += c; continue; }
    // A lone backslash at the end has nothing to escape, so the subject is refused and the caller
    // counts it as skipped.
    if (++i >= text.size()) return false;
    const char16_t e = text[i];
    // Reads up to maxDigits hex digits and leaves j on the first character not taken. The test for
    // values below 0x80 keeps wider characters away from HexDigit. With no digit at all the value
    // is 0.
    auto hex = [&](size_t& j, size_t maxDigits) {
      uint32_t v = 0;
      size_t n = 0;
      while (j < text.size() && n < maxDigits && text[j] < 0x80 && HexDigit(text[j]) >= 0) {
        v = v * 16 + uint32_t(HexDigit(text[j++]));
        ++n;
      }
      return v;
    };
    switch (e) {
      case u'a': out += u'\a'; break;
      case u'b': out += u'\b'; break;
      case u'e': out += u'\x1b'; break;
      case u'f': out += u'\f'; break;
      case u'n': out += u'\n'; break;
      case u'r': out += u'\r'; break;
      case u't': out += u'\t'; break;
      case u'v': out += u'\v'; break;
      case u'=': return false;
      case u'x': {
        size_t j = i + 1;
        if (j < text.size() && text[j] == u'{') {
          ++j;
          // The closing brace must follow the digits directly, so a ninth digit or a stray
          // character refuses the subject. Afterwards i rests on the brace and the loop's ++i
          // steps past it.
          const uint32_t v = hex(j, 8);
          if (j >= text.size() || text[j] != u'}') return false;
          AppendCodePoint(out, v);
          i = j;
        } else {
          // Here j is already one past the last digit, so i goes back by one to make up for the
          // loop's ++i. For \x41b the value is 0x41 and b is read next as plain text.
          out += char16_t(hex(j, 2));
          i = j - 1;
        }
        break;
      }
      case u'o': return false;
      default:
        if (e >= u'0' && e <= u'7') {
          uint32_t v = 0;
          // Starts at i, not i + 1, because e is itself the first octal digit. \101 gives 1, then
          // 8, then 65, the letter A; a fourth digit would be plain text.
          size_t j = i;
          for (int n = 0; n < 3 && j < text.size() && text[j] >= u'0' && text[j] <= u'7'; ++n) v = v * 8 + (text[j++] - u'0');
          out += char16_t(v);
          i = j - 1;
        } else if ((e >= u'A' && e <= u'Z') || (e >= u'a' && e <= u'z') || (e >= u'0' && e <= u'9')) {
          return false;  // an escape of the test program that the harness does not know
        } else {
          out += e;
        }
    }
  }
  return true;
}

// A group text as the test program prints it.
std::u16string DecodeShown(const std::string& shown, bool utf) {
  // Undoes the printed escapes so that the text can be compared with a piece of the decoded
  // subject. Anything that is not a complete escape is copied as it stands, backslash included.
  std::u16string out;
  const std::u16string text = Utf8ToUtf16(shown);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\\' && i + 2 < text.size() && text[i + 1] == u'x') {
      if (text[i + 2] == u'{') {
        const size_t close = text.find(u'}', i + 3);
        if (close != std::u16string::npos) {
          uint32_t v = 0;
          // Empty braces are no escape. On a bad digit h is -1 and v becomes meaningless, but ok
          // is then false and v is dropped.
          bool ok = close > i + 3;
          for (size_t j = i + 3; j < close && ok; ++j) {
            const int h = text[j] < 0x80 ? HexDigit(text[j]) : -1;
            ok = h >= 0;
            v = v * 16 + uint32_t(h);
          }
          if (ok) { AppendCodePoint(out, v); i = close; continue; }
        }
      } else if (!utf && i + 3 < text.size() && text[i + 2] < 0x80 && text[i + 3] < 0x80 &&
                 HexDigit(text[i + 2]) >= 0 && HexDigit(text[i + 3]) >= 0) {
        // The two-digit form is read without UTF alone; in UTF mode \x41 in the output stays four
        // literal characters.
        out += char16_t(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3]));
        i += 3;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// What one output file yields for one flavor. Skipped counts subjects, not patterns, so a pattern
// with unsupported modifiers adds one for each of its subjects.
struct ParsedSuite {
  std::vector<SuiteCase> Cases;
  int Skipped = 0;
};

// Walks the file with a single index i: find a pattern, read its modifiers, then pair each subject
// with the result lines below it. Every inner loop moves i forward, which is what ends the outer
// one.
ParsedSuite ParsePcre2Output(const std::string& file, const std::string& flavor) {
  ParsedSuite p;
  const std::vector<std::string> lines = SplitLines(ReadSuiteFile("pcre2/" + file));
  size_t i = 0;
  while (i < lines.size()) {
    // A block starts at a line whose first character is a slash; all other lines between blocks
    // are passed over.
    if (lines[i].empty() || lines[i][0] != '/') { ++i; continue; }
    // The pattern runs to the first unescaped '/', perhaps over several lines.
    const size_t patternLine = i + 1;
    std::string text = lines[i].substr(1);
    size_t close = std::string::npos;
    for (;;) {
      // The search restarts at the front each time a line is joined. A backslash that ended the
      // former text then skips the added newline, as any escaped character is skipped.
      for (size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '\\') { ++k; continue; }
        if (text[k] == '/') { close = k; break; }
      }
      if (close != std::string::npos || i + 1 >= lines.size()) break;
      text += "\n" + lines[++i];
    }
    ++i;
    // The file ended before the pattern was closed, so there is nothing to run.
    if (close == std::string::npos) continue;
    const std::string regex = text.substr(0, close);
    std::string mods = text.substr(close + 1);
    while (!mods.empty() && (mods.back() == ' ' || mods.back() == '\r')) mods.pop_back();
    TProbeCase base;
    base.Flavor = Utf8ToUtf16(flavor);
    bool utf = false, supported = true;
    size_t m = 0;
    // Splits the modifiers at commas. For "i,utf" the parts are "i" and "utf"; after the last part
    // m lies beyond the end and stops the loop.
    while (m < mods.size()) {
      size_t e = mods.find(',', m);
      if (e == std::string::npos) e = mods.size();
      const std::string mod = mods.substr(m, e - m);
      m = e + 1;
      if (mod == "utf") { utf = true; continue; }
      // These do not change the groups that are compared. The extra lines some of them print are
      // dropped further down, where a result line must be a number followed by a colon.
      if (mod == "aftertext" || mod == "mark" || mod == "no_start_optimize" || mod == "no_auto_possess") continue;
      // What remains is read as a bundle of single letters, so "im" sets two options. A long name
      // such as "dotall" meets an unknown letter and marks the whole pattern as unsupported.
      for (char c : mod) {
        if (c == 'i') base.CaseInsensitive = true;
        else if (c == 'm') base.MultiLine = true;
        else if (c == 's') base.DotAll = true;
        else if (c == 'x') base.FreeSpacing = true;
        else if (c == 'g') base.All = true;
        else supported = false;
      }
      if (mod.find_first_not_of("imsxg") != std::string::npos) supported = false;
    }
    // The same widening of bytes as for subjects; the mask below removes a sign extension. Pattern
    // and subject must be widened alike or bytes above 0x7F would not match each other.
    base.Regex = utf ? Utf8ToUtf16(regex) : std::u16string(regex.begin(), regex.end());
    if (!utf)
      for (char16_t& c : base.Regex) c = char16_t(c & 0xFF);
    // Subjects and their results, up to the blank line that ends the block.
    int subjectNo = 0;
    while (i < lines.size() && !lines[i].empty() && lines[i] != "\r" && lines[i][0] != '/') {
      const std::string& line = lines[i];
      if (line.rfind("    ", 0) != 0) { ++i; continue; }  // "\= Expect no match" and the like
      // Kept one-based and taken before i moves on, because it becomes part of the case's id.
      const size_t subjectLine = i + 1;
      ++subjectNo;
      ++i;
      std::vector<std::vector<std::optional<std::u16string>>> want;
      bool noMatch = false, failed = false;
      // The results of a subject end at the next subject, a blank line, a new pattern or a line
      // starting with a backslash.
      while (i < lines.size() && !lines[i].empty() && lines[i].rfind("    ", 0) != 0 && lines[i][0] != '/' &&
             lines[i][0] != '\\') {
        const std::string& r = lines[i++];
        int n = -1;
        char sep = 0;
        if (r == "No match") { noMatch = true; continue; }
        if (r.rfind("Failed", 0) == 0 || r.rfind("Error", 0) == 0) { failed = true; continue; }
        if (std::sscanf(r.c_str(), "%d%c", &n, &sep) != 2 || sep != ':' || n < 0) continue;  // "0+", "MK:"
        const size_t colon = r.find(':');
        const std::string shown = colon + 2 <= r.size() ? r.substr(colon + 2) : "";
        // Group 0 opens a new match, so under the g modifier want gets one entry per match.
        // Numbered lines before the first group 0 have no match to belong to and are ignored.
        if (n == 0) want.emplace_back();
        if (want.empty()) continue;
        auto& groups = want.back();
        // Groups that the output leaves out in between stay without a value, the same as
        // "<unset>". That differs from a group that matched the empty string.
        groups.resize(size_t(n) + 1);
        if (shown != "<unset>") groups[size_t(n)] = DecodeShown(shown, utf);
      }
      TProbeCase probe = base;
      // DecodeSubject also fills probe.Subject here. A subject with neither groups nor "No match"
      // below it has no expectation to test, so it counts as skipped too.
      if (!supported || failed || !DecodeSubject(line, utf, probe.Subject) || (!noMatch && want.empty())) {
        ++p.Skipped;
        continue;
      }
      SuiteCase c;
      // The id is the key in the list of expected failures, so it has to stay the same from run to
      // run.
      c.Id = file + ":" + std::to_string(subjectLine);
      (void)patternLine;
      c.Probe = probe;
      // The check runs later, after this function has returned, so it holds its own copies of the
      // subject and the wanted groups.
      const std::u16string subject = probe.Subject;
      if (noMatch)
        c.Check = [](const TProbeResult& r) { return ExpectNoMatch(r); };
      else
        c.Check = [want, subject](const TProbeResult& r) { return ExpectGroupTexts(r, subject, want); };
      p.Cases.push_back(std::move(c));
    }
  }
  return p;
}

// The parameter is the number of the output file and the flavor that runs it.
class Pcre2Suite : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(Pcre2Suite, RunsAsListed) {
  if (ConformanceDir().empty()) GTEST_SKIP() << "the public conformance suites are not beside the source tree";
  const auto [file, flavor] = GetParam();
  const std::string input = std::string("testoutput") + file;
  ParsedSuite p = ParsePcre2Output(input, flavor);
  // Guards against a reader that finds hardly any cases and would let the suite pass empty.
  ASSERT_GT(p.Cases.size(), 100u);
  RunSuite("pcre2/" + input, std::string(flavor) + "-" + input, flavor, p.Cases, p.Skipped);
}

INSTANTIATE_TEST_SUITE_P(Files, Pcre2Suite,
                         ::testing::Values(std::make_pair("1", "pcre1020"), std::make_pair("4", "pcre1020"),
                                           std::make_pair("1", "pcre836"), std::make_pair("4", "pcre836")),
                         [](const auto& info) {
                           // GoogleTest allows letters, digits and underscores in these names,
                           // giving for example pcre1020_1.
                           return std::string(info.param.second) + "_" + info.param.first;
                         });

}  // namespace
}  // namespace vtq::conformance
