// Henry Spencer's regex tests as kept with Tcl (tcl/reg.test), run as Tcl
// 8.6 ARE, ERE and BRE: the one-line expectMatch, expectNomatch, expectError
// and expectIndices calls. Tests marked knownBug, partial-match tests, and
// flags the probe cannot express (match-time ^ and $ controls, the fake
// collating elements, the advanced-features bit, incomplete-match reporting,
// the tester's own s and ! controls)
// are skipped. A literal regex (flag q) is run as the flavor's escaped text.
#include <gtest/gtest.h>

#include "flavors/flavor_catalogue.h"
#include "flavors/literal_escaping.h"
#include "platform/utf.h"
#include "suite_harness.h"

namespace vtq::conformance {
namespace {

// Backslash substitution as Tcl does it in quoted and bare words.
std::u16string TclBackslashes(const std::u16string& s) {
  // Copies plain characters and turns each backslash sequence into the character it stands for.
  // `++i` steps onto the character after the backslash, so an escaped backslash is used up as a
  // pair and cannot start another sequence.
  std::u16string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A backslash that ends the string has nothing to escape and is copied as it is.
    if (s[i] != u'\\' || i + 1 >= s.size()) {
      out += s[i];
      continue;
    }
    const char16_t c = s[++i];
    switch (c) {
      case u'a': out += u'\a'; break;
      case u'b': out += u'\b'; break;
      case u'f': out += u'\f'; break;
      case u'n': out += u'\n'; break;
      case u'r': out += u'\r'; break;
      case u't': out += u'\t'; break;
      case u'v': out += u'\v'; break;
      case u'x':
      case u'u': {
        const size_t most = c == u'x' ? 2 : 4;
        uint32_t v = 0;
        size_t n = 0;
        while (n < most && i + 1 < s.size() && HexDigit(s[i + 1]) >= 0) v = v * 16 + uint32_t(HexDigit(s[++i])), ++n;
        // Without a single hexadecimal digit only the backslash goes: "\xg" becomes "xg".
        if (n == 0) out += c;
        else AppendCodePoint(out, v);
        break;
      }
      default:
        // Up to three octal digits, the first already in `c`: "\101" runs 1, 8, 65 and gives "A".
        // The largest, "\777", is 511 and fits one UTF-16 unit.
        if (c >= u'0' && c <= u'7') {
          uint32_t v = uint32_t(c - u'0');
          for (int n = 1; n < 3 && i + 1 < s.size() && s[i + 1] >= u'0' && s[i + 1] <= u'7'; ++n)
            v = v * 8 + uint32_t(s[++i] - u'0');
          out += char16_t(v);
        } else {
          out += c;
        }
    }
  }
  return out;
}

// The words of a one-line Tcl command; false when a word needs a substitution
// other than backslashes (a variable or a command).
bool TclWords(const std::u16string& line, std::vector<std::u16string>& words) {
  // `i` rests just after the last word taken. On false, `words` may already hold the words before
  // the refused one, so the result has to be tested before they are used.
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == u' ' || line[i] == u'\t')) ++i;
    if (i >= line.size()) break;
    std::u16string raw;
    if (line[i] == u'{') {
      // A braced word is literal in Tcl: it skips TclBackslashes, and `$` and `[` are ordinary in
      // it. Inner braces are counted and kept, so {a{2}b} yields a{2}b.
      int depth = 1;
      size_t j = i + 1;
      for (; j < line.size() && depth > 0; ++j) {
        // An escaped brace does not change the depth, and the backslash stays in the word: {a\}b}
        // yields a\}b.
        if (line[j] == u'\\' && j + 1 < line.size()) {
          raw += line[j];
          raw += line[++j];
          continue;
        }
        if (line[j] == u'{') ++depth;
        // Only the brace that brings the depth to 0 breaks out, leaving `j` on it and out of
        // `raw`; an inner closing brace falls through and is appended.
        if (line[j] == u'}' && --depth == 0) break;
        raw += line[j];
      }
      // The braces do not close on this line, so the command goes on below and cannot be read as
      // one line.
      if (depth != 0) return false;
      words.push_back(raw);
      i = j + 1;
      continue;
    }
    const bool quoted = line[i] == u'"';
    size_t j = quoted ? i + 1 : i;
    for (; j < line.size(); ++j) {
      const char16_t c = line[j];
      // Escape pairs are kept raw here, so an escaped quote, space, `$` or `[` neither ends the
      // word nor refuses it. The substitution follows once the whole word is known.
      if (c == u'\\' && j + 1 < line.size()) {
        raw += c;
        raw += line[++j];
        continue;
      }
      if (quoted ? c == u'"' : (c == u' ' || c == u'\t')) break;
      if (c == u'$' || c == u'[') return false;
      raw += c;
    }
    words.push_back(TclBackslashes(raw));
    i = quoted ? j + 1 : j;
  }
  return true;
}

// Each expect line is split into words, its flags choose the syntaxes and options, and its command
// chooses the check. The cases are gathered into one list per syntax and run only after the whole
// file is read.
TEST(TclSuite, RunsAsListed) {
  if (ConformanceDir().empty()) GTEST_SKIP() << "the public conformance suites are not beside the source tree";
  const std::vector<std::string> lines = SplitLines(ReadSuiteFile("tcl/reg.test"));
  std::vector<SuiteCase> are, ere, bre;
  int skippedAre = 0, skippedEre = 0, skippedBre = 0;
  for (size_t ln = 0; ln < lines.size(); ++ln) {
    const std::string& line = lines[ln];
    if (line.rfind("expect", 0) != 0) continue;  // knownBug lines and the free-form tests too
    std::vector<std::u16string> w;
    // Word 0 is the command, 2 the flags, 3 the regex, and from 4 on the subject and expected
    // results; word 1 is not used. Four words are the least that makes w[2] and w[3] readable.
    const bool parsed = TclWords(Utf8ToUtf16(line), w) && w.size() >= 4;
    const std::string command = parsed ? Utf16ToUtf8(w[0]) : "";
    const std::string flags = parsed ? Utf16ToUtf8(w[2]) : "";
    const bool asBre = flags.find('b') != std::string::npos, asEre = flags.find('e') != std::string::npos;
    const bool both = flags.find('&') != std::string::npos;
    // Counts the line against the same lists that `add` would put it in, so both sets of
    // conditions must change together. A line that did not parse has empty flags and counts as a
    // skipped ARE.
    auto skip = [&] {
      if (both || (!asBre && !asEre)) ++skippedAre;
      if (both || asBre) ++skippedBre;
      if (asEre) ++skippedEre;
    };
    if (!parsed || command == "expectPartial" || flags.find_first_of("^$+ats!") != std::string::npos ||
        (flags.find('q') != std::string::npos && (asBre || asEre || both))) {
      skip();
      continue;
    }
    TProbeCase base;
    base.Regex = w[3];
    if (flags.find('q') != std::string::npos)
      base.Regex = EscapeRegexLiteral(base.Regex, RegexFlavorFromID(u"tcl86"), false, false);
    if (flags.find('i') != std::string::npos) base.CaseInsensitive = true;
    if (flags.find('x') != std::string::npos) base.FreeSpacing = true;
    // Newline sensitivity: p keeps . and [^ off line breaks, w makes ^ and $ see them, n both.
    const bool n = flags.find('n') != std::string::npos;
    // DotAll keeps the probe case's own default unless n or p clears it, whereas MultiLine is set
    // either way.
    if (n || flags.find('p') != std::string::npos) base.DotAll = false;
    if (n || flags.find('w') != std::string::npos) base.MultiLine = true;
    else base.MultiLine = false;
    const bool groupZeroOnly = flags.find('o') != std::string::npos;
    std::function<std::string(const TProbeResult&)> check;
    if (command == "expectError") {
      check = [](const TProbeResult& r) { return ExpectError(r); };
    } else if (command == "expectNomatch" && w.size() >= 5) {
      base.Subject = w[4];
      check = [](const TProbeResult& r) { return ExpectNoMatch(r); };
    } else if (command == "expectMatch" && w.size() >= 6) {
      base.Subject = w[4];
      // Tcl reports a group that took no part as an empty string.
      std::vector<std::u16string> want(w.begin() + 5, w.end());
      // The check runs later, inside RunSuite, when `base` is gone, so it captures its own copy of
      // the subject to cut the group texts from.
      const std::u16string subject = base.Subject;
      check = [want, subject, groupZeroOnly](const TProbeResult& r) -> std::string {
        if (!r.Compiled || r.Matches.empty()) return DescribeResult(r);
        const std::vector<TProbeSpan>& m = r.Matches[0];
        // Both sizes include the whole match as group 0, hence the minus one in the message. With
        // flag o the number of groups is not compared.
        if (!groupZeroOnly && m.size() != want.size())
          return "want " + std::to_string(want.size() - 1) + " groups, got " + std::to_string(m.size() - 1);
        for (size_t g = 0; g < (groupZeroOnly ? 1 : want.size()); ++g) {
          const std::u16string got =
              m[g].first < 0 ? u"" : subject.substr(size_t(m[g].first), size_t(m[g].second - m[g].first));
          if (got != want[g])
            return "group " + std::to_string(g) + ": want \"" + Printable(want[g]) + "\", got \"" + Printable(got) + "\"";
        }
        return "";
      };
    } else if (command == "expectIndices" && w.size() >= 6) {
      base.Subject = w[4];
      std::vector<TProbeSpan> want;
      bool ok = true;
      for (size_t k = 5; k < w.size(); ++k) {
        int a = 0, b = 0;
        ok = ok && std::sscanf(Utf16ToUtf8(w[k]).c_str(), "%d %d", &a, &b) == 2;
        // Tcl gives the index of the last character, the probe the one after it: "0 2" becomes
        // (0,3), and the empty match "0 -1" becomes (0,0). A group that took no part, "-1 -1",
        // stays (-1,-1).
        want.emplace_back(a, a < 0 ? -1 : b + 1);
      }
      // One unreadable pair skips the whole case, so the placeholder zeros pushed for it are never
      // compared.
      if (!ok) {
        skip();
        continue;
      }
      check = [want, groupZeroOnly](const TProbeResult& r) -> std::string {
        if (!r.Compiled || r.Matches.empty()) return DescribeResult(r);
        std::vector<TProbeSpan> got = r.Matches[0];
        std::vector<TProbeSpan> wanted = want;
        if (groupZeroOnly) got.resize(1), wanted.resize(1);
        // Unlike the text check, this tells an empty group from one that took no part, and it also
        // fails on a differing number of groups.
        if (got == wanted) return "";
        std::string s = "want ";
        for (auto [a, b] : wanted) s += "(" + std::to_string(a) + "," + std::to_string(b) + ")";
        s += ", got ";
        for (auto [a, b] : got) s += "(" + std::to_string(a) + "," + std::to_string(b) + ")";
        return s;
      };
    } else {
      skip();
      continue;
    }
    // Works on a copy of `base`, so a line with flag & can enter two lists under different
    // flavors. Both copies carry the same Id, the line number counted from 1.
    auto add = [&](std::vector<SuiteCase>& list, const char16_t* flavor) {
      SuiteCase c;
      c.Id = "reg.test:" + std::to_string(ln + 1);
      c.Probe = base;
      c.Probe.Flavor = flavor;
      c.Check = check;
      list.push_back(std::move(c));
    };
    if (both || (!asBre && !asEre)) add(are, u"tcl86");
    if (both || asBre) add(bre, u"tclbre86");
    if (asEre) add(ere, u"tclere86");
  }
  // Without this floor, a change in the file's format or a fault in the word splitting could leave
  // almost no cases and still pass.
  ASSERT_GT(are.size(), 300u);
  RunSuite("tcl/reg.test", "tcl86-reg", "tcl86", are, skippedAre);
  RunSuite("tcl/reg.test", "tclere86-reg", "tclere86", ere, skippedEre);
  RunSuite("tcl/reg.test", "tclbre86-reg", "tclbre86", bre, skippedBre);
}

}  // namespace
}  // namespace vtq::conformance
