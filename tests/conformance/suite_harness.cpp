/*
 * Finds and splits the public test files, runs the cases built from them through the regex engine
 * and weighs the results against a list of known failures. A case pairs a probe with a check, and
 * a check answers with a text: empty means agreement, anything else is the difference to report.
 * RunSuite lets several threads fill one difference per case, then sorts them on the calling
 * thread into passed, expected and unexpected. Its figures can be turned into a percentage, and
 * environment variables make it rewrite the list or append a JSON line.
 */
#include "suite_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>

#include "platform/exception.h"
#include "platform/utf.h"
#include "regex/regex_features.h"
#include "support/tsv.h"

namespace vtq::conformance {

// The first directory holding a README.md wins, so the environment variable goes before the
// built-in path. An empty answer tells the tests to skip themselves.
std::string ConformanceDir() {
  std::vector<std::string> dirs;
  if (const char* env = std::getenv("VTQ_CONFORMANCE_DIR")) dirs.push_back(env);
  dirs.push_back(VTQ_CONFORMANCE_DIR);
  // A worktree lies one level deeper than the main checkout.
  dirs.push_back(std::string(VTQ_SOURCE_DIR) + "/../../shared/conformance");
  for (const std::string& d : dirs)
    if (std::ifstream(d + "/README.md")) return d;
  return "";
}

std::string ReadSuiteFile(const std::string& relative) {
  const std::string path = ConformanceDir() + "/" + relative;
  // Binary mode keeps the bytes as they are, so files with CRLF line ends leave a \r at the end of
  // each line for the readers to deal with.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Exception(U16("cannot read " + path));
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Blank lines are kept, so index + 1 is the line number used in the ids. "a\n\nb\n" gives "a", ""
// and "b"; the final newline does not open another line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t p = 0;
  while (p < text.size()) {
    size_t e = text.find('\n', p);
    if (e == std::string::npos) e = text.size();
    lines.push_back(text.substr(p, e - p));
    p = e + 1;
  }
  return lines;
}

// Several tabs in a row part two fields once, since the tables use them for alignment. "a\t\tb"
// gives two fields, and a tab at the end adds an empty one. The result has at least one field,
// even for an empty line.
std::vector<std::string> SplitTabRuns(const std::string& line) {
  std::vector<std::string> f;
  size_t p = 0;
  for (;;) {
    const size_t e = line.find('\t', p);
    f.push_back(line.substr(p, e == std::string::npos ? std::string::npos : e - p));
    if (e == std::string::npos) break;
    p = e + 1;
    while (p < line.size() && line[p] == '\t') ++p;
  }
  return f;
}

// Answers -1 for anything that is not a hex digit, which callers use as the end of a number.
int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

void AppendCodePoint(std::u16string& out, uint32_t cp) {
  if (cp >= 0x10000) {
    // Splits the value into a surrogate pair. U+1F600 leaves 0xF600; its upper bits 0x3D give
    // 0xD83D and its lower ten bits 0x200 give 0xDC00 + 0x200 = 0xDE00.
    cp -= 0x10000;
    out += char16_t(0xD800 + (cp >> 10));
    out += char16_t(0xDC00 + (cp & 0x3FF));
  } else {
    out += char16_t(cp);
  }
}

std::string Printable(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF)) {
      char buf[8];
      std::snprintf(buf, sizeof buf, c < 0x80 ? "\\x%02x" : "\\x{%x}", unsigned(c));
      out += buf;
    } else {
      // Surrogates do not get here, so the unit is a whole code point and can be encoded alone.
      AppendUtf8(out, c);
    }
  }
  return out;
}

// Describes the outcome in one line: the compile error, the absence of a match with its status, or
// the spans. Two matches of a pattern with one group read like "[(0,3)(1,2)][(4,7)(5,6)]".
std::string DescribeResult(const TProbeResult& r) {
  if (!r.Compiled) {
    // The reason's meaning where the compiler gives one, else the token's.
    const char* meaning =
        r.ReasonAspectKind >= 0
            ? RegexAspectMeaning(TRegexAspect{uint8_t(r.ReasonAspectKind), uint8_t(r.ReasonAspectIndex)})
            : RegexAspectMeaning(TRegexAspect{uint8_t(r.ErrorAspectKind), uint8_t(r.ErrorAspectIndex)});
    return "compile error: " + Utf16ToUtf8(r.Error) + (meaning ? std::string(" (") + meaning + ")" : std::string());
  }
  if (r.Matches.empty()) return r.Status.empty() ? "no match" : "no match (" + Utf16ToUtf8(r.Status) + ")";
  std::string s;
  for (const auto& m : r.Matches) {
    s += "[";
    for (auto [a, b] : m) s += "(" + std::to_string(a) + "," + std::to_string(b) + ")";
    s += "]";
  }
  return s;
}

// Any compile error will do; which one it was is not compared.
std::string ExpectError(const TProbeResult& r) {
  return r.Compiled ? "compiles where the suite expects an error, " + DescribeResult(r) : "";
}

std::string ExpectNoMatch(const TProbeResult& r) {
  // A pattern that fails to compile also finds nothing, but that must not pass as "no match".
  if (!r.Compiled) return DescribeResult(r);
  // A search that stopped (runaway backtracking) has not answered "no match".
  if (r.Matches.empty()) return r.Status.empty() ? "" : DescribeResult(r);
  return "matches where the suite expects none: " + DescribeResult(r);
}

// Compares match by match, over as many matches as the suite lists. The texts are cut out of the
// subject by their offsets, so subject must be the very one that was run.
std::string ExpectGroupTexts(const TProbeResult& r, const std::u16string& subject,
                             const std::vector<std::vector<std::optional<std::u16string>>>& want) {
  if (!r.Compiled || r.Matches.empty()) return DescribeResult(r);
  auto show = [](const std::vector<std::optional<std::u16string>>& g) {
    std::string s;
    for (const auto& t : g) s += t ? "\"" + Printable(*t) + "\" " : "<unset> ";
    return s;
  };
  for (size_t i = 0; i < want.size(); ++i) {
    if (i >= r.Matches.size()) return "match " + std::to_string(i) + " missing";
    // Unset groups at the end are dropped until got is as long as the wanted list, because the
    // list may leave them out. With "ab" wanted, "ab" plus an unset group agrees; a set group too
    // many still differs.
    std::vector<std::optional<std::u16string>> got;
    for (auto [a, b] : r.Matches[i]) {
      if (a < 0) got.emplace_back();
      else got.emplace_back(subject.substr(size_t(a), size_t(b - a)));
    }
    while (!got.empty() && !got.back() && got.size() > want[i].size()) got.pop_back();
    if (got != want[i]) return "match " + std::to_string(i) + ": want " + show(want[i]) + "got " + show(got);
  }
  return "";
}

namespace {

// A runaway case stops after a few hundred thousand steps instead of a hundred
// million: the suites' cases need far fewer, and CI time matters.
constexpr int64_t kSuiteStepBase = 200000;

// id -> reason; a third column, when present, shows the case's regex for
// the reader.
std::map<std::string, std::string> ReadExpectedList(const std::string& listName) {
  // An id listed twice keeps its last reason, and a row without a second column gets an empty one.
  std::map<std::string, std::string> list;
  for (const auto& row : test::ReadTsv("tests/conformance/expected/" + listName + ".tsv"))
    list[row[0]] = row.size() > 1 ? row[1] : "";
  return list;
}

std::string JsonText(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    // Quotes and backslashes get a backslash in front, while control characters are left out. The
    // text therefore stays on one line, as the report needs.
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) continue;
    out += c;
  }
  return out + "\"";
}

}  // namespace

// The first stage runs the cases in parallel and fills diffs; the second, after the threads have
// joined, counts and reports in the order of the cases. An unexpected failure fails the test, but
// the figures are still written and returned.
SuiteFigures RunSuite(const std::string& suite, const std::string& listName, const std::string& flavor,
                      const std::vector<SuiteCase>& cases, int skipped) {
  SuiteFigures f;
  f.Suite = suite;
  f.Flavor = flavor;
  f.Skipped = skipped;
  const std::map<std::string, std::string> listed = ReadExpectedList(listName);
  // Points into cases, which the caller keeps alive and unchanged during the call.
  std::vector<std::pair<const SuiteCase*, std::string>> failures;  // case, difference
  std::vector<std::string> unexpected, nowPassing;
  std::map<std::string, int> reasons;
  // The cases are independent: a few threads share them out (each keeps its
  // own compiler and matcher).
  std::vector<std::string> diffs(cases.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    // Runs of neighbouring cases share their regex (and so a thread's last
    // compiled pattern): the threads take the cases in chunks.
    constexpr size_t kChunk = 16;
    // fetch_add hands each chunk to one thread, so no two write the same element of diffs and no
    // lock is needed. With 40 cases the chunks start at 0, 16 and 32, the last ending at 40; a
    // thread that draws 48 is done.
    for (size_t from = next.fetch_add(kChunk); from < cases.size(); from = next.fetch_add(kChunk))
    for (size_t k = from; k < std::min(from + kChunk, cases.size()); ++k) {
      try {
        // A copy, because the cases are shared and constant. A step base set by the case itself is
        // kept.
        TProbeCase probe = cases[k].Probe;
        if (probe.StepBase == 0) probe.StepBase = kSuiteStepBase;
        const auto t0 = std::chrono::steady_clock::now();
        diffs[k] = cases[k].Check(RunProbeCase(probe));
        if (std::getenv("VTQ_CONFORMANCE_TIMES"))
          std::cerr << "TIME " << std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count()
                    << " " << cases[k].Id << "\n";
      } catch (const Exception& e) {
        // An exception leaving a thread would end the whole program, so it becomes the difference
        // of this one case.
        diffs[k] = std::string("fault: ") + e.what();
      }
    }
  };
  {
    std::vector<std::thread> threads;
    // hardware_concurrency may answer 0 when the count is unknown; the clamp makes that 1.
    const unsigned n = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    // Starts at 1 because the calling thread takes a share as well: n = 4 starts three threads.
    for (unsigned t = 1; t < n; ++t) threads.emplace_back(work);
    work();
    // The differences may be read only after all threads have finished.
    for (std::thread& t : threads) t.join();
  }
  for (size_t k = 0; k < cases.size(); ++k) {
    const SuiteCase& c = cases[k];
    const std::string& diff = diffs[k];
    ++f.Cases;
    const auto it = listed.find(c.Id);
    if (diff.empty()) {
      ++f.Passed;
      if (it != listed.end()) nowPassing.push_back(c.Id);
      continue;
    }
    failures.emplace_back(&c, diff);
    if (it != listed.end()) {
      ++f.ExpectedFailures;
      // The reason's lead (up to the first ':') groups the figures.
      ++reasons[it->second.substr(0, it->second.find(':'))];
    } else {
      unexpected.push_back(c.Id + " /" + Printable(c.Probe.Regex) + "/ on \"" + Printable(c.Probe.Subject) +
                           "\": " + diff);
    }
  }
  f.Unexpected = int(unexpected.size());
  f.NowPassing = int(nowPassing.size());
  f.Reasons = reasons;

  std::string report;
  for (const std::string& u : unexpected) report += "  " + u + "\n";
  // EXPECT and not ASSERT, so the summary, the new list and the report are still produced after a
  // failure.
  EXPECT_TRUE(unexpected.empty()) << suite << " (" << flavor << "): " << unexpected.size()
                                  << " unexpected failures:\n" << report;
  // A listed case that passes is just printed and does not fail the test, so the list can be
  // trimmed later.
  if (!nowPassing.empty()) {
    std::cout << suite << " (" << flavor << "): " << nowPassing.size()
              << " cases now pass but are still listed in " << listName << ".tsv:";
    for (const std::string& id : nowPassing) std::cout << ' ' << id;
    std::cout << '\n';
  }
  std::cout << suite << " (" << flavor << "): " << f.Cases << " cases, " << f.Passed << " passed, "
            << f.ExpectedFailures << " expected failures, " << f.Unexpected << " unexpected, " << f.Skipped
            << " skipped\n";

  // Writes the current failures as a new list, which drops the cases that pass now. Writing over
  // the list in use is possible, since it was read into memory at the start.
  if (const char* dir = std::getenv("VTQ_CONFORMANCE_WRITE")) {
    std::ofstream out(std::string(dir) + "/" + listName + ".tsv");
    out << "# " << suite << " as " << flavor
        << ": cases that fail today, each with a one-line reason (case id, tab, reason, tab, regex).\n";
    for (const auto& [c, diff] : failures) {
      const auto it = listed.find(c->Id);
      // A reason already written by hand stays; a new failure, or one with an empty reason, gets
      // its difference as a first text.
      out << c->Id << '\t' << (it != listed.end() && !it->second.empty() ? it->second : diff) << "\t/"
          << Printable(c->Probe.Regex.substr(0, 80)) << "/\n";
    }
  }
  if (const char* path = std::getenv("VTQ_CONFORMANCE_REPORT")) {
    // Append mode lets the runs of several suites and flavors gather in one file, one JSON object
    // per line.
    std::ofstream out(path, std::ios::app);
    out << "{\"suite\":" << JsonText(suite) << ",\"flavor\":" << JsonText(flavor) << ",\"cases\":" << f.Cases
        << ",\"passed\":" << f.Passed << ",\"expected_failures\":" << f.ExpectedFailures
        << ",\"unexpected\":" << f.Unexpected << ",\"skipped\":" << f.Skipped << ",\"reasons\":{";
    bool first = true;
    for (const auto& [reason, n] : reasons) {
      out << (first ? "" : ",") << JsonText(reason) << ':' << n;
      first = false;
    }
    out << "}}\n";
  }
  return f;
}

// The share of passed cases among those that can be compared, in percent. Listed failures with the
// reasons tested here are taken out of the total: with 1000 cases, 950 passed and 30 set apart it
// is 950 of 970, about 97.9. Unexpected failures stay in the total.
double AgreementOf(const SuiteFigures& f) {
  int apart = 0;
  for (const auto& [reason, n] : f.Reasons)
    if (reason.rfind("newer ", 0) == 0 || reason == "rule" || reason == "engine") apart += n;
  const int compared = f.Cases - apart;
  // With nothing left to compare the answer is 100, which also avoids a division by zero.
  return compared > 0 ? 100.0 * f.Passed / compared : 100.0;
}

}  // namespace vtq::conformance
