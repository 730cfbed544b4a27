#pragma once
// Running a public conformance suite through the probe: each case is a probe
// case plus a check of its result. Cases that fail today are listed with a
// reason in tests/conformance/expected/<suite>.tsv; the harness fails on a
// failure that is not listed and prints the listed cases that now pass.
//
// Environment:
//   VTQ_CONFORMANCE_DIR     where the public suites are (default: the shared
//                           folder beside the source tree)
//   VTQ_CONFORMANCE_REPORT  a file to which each suite appends one JSON line
//                           of figures (tools/gen_conformance_doc.py reads it)
//   VTQ_CONFORMANCE_WRITE   a folder into which each suite writes its list of
//                           today's failures (kept reasons stay; new ones get
//                           the observed difference as their reason)
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/probe/probe_case.h"

namespace vtq::conformance {

struct SuiteCase {
  std::string Id;  // file:line[:n], stable while the suite file is unchanged
  TProbeCase Probe;
  // Empty when the result is right; otherwise what differs.
  std::function<std::string(const TProbeResult&)> Check;
};

struct SuiteFigures {
  std::string Suite;   // e.g. "pcre2/testinput1"
  std::string Flavor;  // the flavor identifier run
  int Cases = 0;
  int Passed = 0;
  int ExpectedFailures = 0;
  int Unexpected = 0;
  int NowPassing = 0;  // listed but passing
  int Skipped = 0;     // cases the harness cannot express
  // Expected failures by the lead of their reason (up to the first ':').
  std::map<std::string, int> Reasons;
};

// The percentage of the compared cases that agree: the expected failures
// that are no fault of the flavor are set apart first, those whose reasons
// lead with "newer " (the machine's engine is newer than the one emulated),
// "rule" (a rule the flavor holds on purpose) or "engine" (the real engine's
// own reading); 100 when nothing is left to compare.
double AgreementOf(const SuiteFigures& f);

// The folder of the public suites, or "" when it cannot be found.
std::string ConformanceDir();
// The whole file; raises vtq::Exception when it cannot be read.
std::string ReadSuiteFile(const std::string& relative);
std::vector<std::string> SplitLines(const std::string& text);
// Fields separated by runs of tabs (the suites pad their columns with tabs).
std::vector<std::string> SplitTabRuns(const std::string& line);
// The value of a hexadecimal digit, -1 for any other character.
int HexDigit(char16_t c);
// Appends a code point as UTF-16.
void AppendCodePoint(std::u16string& out, uint32_t cp);

// Runs the cases, reports through GoogleTest, and answers the figures.
// `listName` names the expected-failure list (tests/conformance/expected/).
SuiteFigures RunSuite(const std::string& suite, const std::string& listName, const std::string& flavor,
                      const std::vector<SuiteCase>& cases, int skipped);

// Helpers for checks.
std::string Printable(const std::u16string& s);  // UTF-8, control characters as \xhh
std::string DescribeResult(const TProbeResult& r);
// The common checks: a compile error, no match, or group spans.
std::string ExpectError(const TProbeResult& r);
std::string ExpectNoMatch(const TProbeResult& r);
// Group texts; trailing groups that took no part may be left out of `want`.
std::string ExpectGroupTexts(const TProbeResult& r, const std::u16string& subject,
                             const std::vector<std::vector<std::optional<std::u16string>>>& want);

}  // namespace vtq::conformance
