// Flavor behaviour that the suites and the differential tests found wrong
// once, each checked against the engine the flavor emulates: every match of
// the regex over the subject (group 0), or a compile error.
#include <gtest/gtest.h>

#include "platform/utf.h"
#include "suite_harness.h"

namespace vtq::conformance {
namespace {

struct TFaultCase {
  const char* Flavor;
  const char16_t* Regex;
  const char16_t* Subject;
  const char* Matches;  // the spans of group 0, "a-b a-b ...", or "error"
};

std::string AllMatches(const TFaultCase& c) {
  TProbeCase p;
  p.Flavor = U16(c.Flavor);
  p.Regex = c.Regex;
  p.Subject = c.Subject;
  p.All = true;
  const TProbeResult r = RunProbeCase(p);
  if (!r.Compiled) return "error";
  std::string s;
  for (const auto& m : r.Matches) s += (s.empty() ? "" : " ") + std::to_string(m[0].first) + "-" + std::to_string(m[0].second);
  return s;
}

void Check(std::initializer_list<TFaultCase> cases) {
  for (const TFaultCase& c : cases)
    EXPECT_EQ(AllMatches(c), c.Matches) << c.Flavor << " /" << Utf16ToUtf8(c.Regex) << "/ over \""
                                        << Utf16ToUtf8(c.Subject) << "\"";
}

// Tcl's word boundaries treat the search start as an edge (each search of
// regexp -all starts afresh), but the end of the subject is an edge only when
// the search starts there: \M and \y hold at the end after a word character.
TEST(FlavorFaults, TclWordBoundariesAtTheSubjectEnd) {
  Check({
      {"tcl86", u"\\M", u"b", "1-1"},
      {"tcl86", u"\\M", u"bb b", "2-2 4-4"},
      {"tcl86", u"\\y", u"bb b", "0-0 1-1 3-3"},
      {"tcl86", u"\\y", u"b", "0-0"},
      {"tcl86", u"$\\y", u"cb", "2-2"},
      {"tcl86", u"x?\\M", u"b", "1-1"},
      {"tcl86", u"\\Y", u"bb b", "1-1 2-2"},
  });
}

// Perl, PCRE and Oniguruma negate a POSIX class with a caret after its colon,
// as they negate a property (\p{^L}); Tcl and the POSIX engines have no such form.
TEST(FlavorFaults, NegatedPosixClassesInBrackets) {
  Check({
      {"pcre1020", u"[[:^alpha:]]+|[x[:^digit:]]", u"ab12;c", "0-1 1-2 2-5 5-6"},
      {"pcre836", u"[^[:^digit:]]+", u"a12b", "1-3"},
      {"perl522", u"[[:^ascii:]]+b", u"a\u00e9\u00e9b", "1-4"},
      {"ruby22", u"[[:^upper:]]+", u"ABcdE", "2-4"},
      {"perl522", u"[[:^foo:]]", u"a", "error"},
      {"tcl86", u"[[:^alpha:]]", u"1", "error"},
  });
}

// Java and Oniguruma chain intersections: after "&&" any operand may follow,
// also when a nested class came before it.
TEST(FlavorFaults, IntersectionsAfterANestedClass) {
  Check({
      {"java8", u"[a-d&&[c]&&c]", u"abcde", "2-3"},
      {"java8", u"[[[a-d]&&[c-f]]&&[c]&&c]", u"abcde", "2-3"},
      {"java8", u"[[[a-d]&&[c-f]]&&[c]&&c&&[cde]]", u"abcde", "2-3"},
      {"java8", u"[a-d&&cd]", u"abcde", "2-3 3-4"},
      {"ruby22", u"[a-d&&[c]&&c]", u"abcde", "2-3"},
  });
}

}  // namespace
}  // namespace vtq::conformance
