#pragma once
// Helpers of the debugger tests: a regex compiled by the debug compiler and
// run over a subject held in a UTF-16 string, and a trace written out as
// text (regex and subject places in characters).
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "buffer/unicode_string_data.h"
#include "flavors/flavor_catalogue.h"
#include "flavors/regex_options_flavored.h"
#include "panels/debug_regex_compiler.h"
#include "panels/pattern_debugger.h"
#include "platform/utf.h"

namespace vtq::test {

struct DebugRun {
  TDebugRegexCompiler Compiler;
  TRegexOptionsFlavored Options;
  std::unique_ptr<TKVEditorDataUnicodeString> Subject;
  std::unique_ptr<TPatternDebugger> Debugger;
};

struct DebugArgs {
  int32_t Start = 0;  // in characters
  bool UntilEnd = false;
  TTestScope Scope = tsFile;
  int32_t SearchStart = -1;  // in characters; -1: Start
  int32_t PrevMatchEnd = 0;  // in characters
  bool RejectEmpty = false;
  const char16_t* Flavor = u"pcre";
};

inline std::unique_ptr<DebugRun> RunDebugger(const std::u16string& Regex, const std::u16string& Subject,
                                             const DebugArgs& A = {}) {
  auto r = std::make_unique<DebugRun>();
  const TRegexFlavor flavor = RegexFlavorFromID(A.Flavor);
  r->Options.SetFlavorDefaults(flavor);
  r->Compiler.Flavor = flavor;
  r->Debugger = r->Compiler.Compile(Regex, r->Options);
  r->Subject = std::make_unique<TKVEditorDataUnicodeString>(Subject);
  if (r->Debugger->Pattern)
    r->Debugger->Run(r->Subject.get(), A.Scope, 2 * A.Start, 2 * (A.SearchStart < 0 ? A.Start : A.SearchStart),
                     2 * A.PrevMatchEnd, A.RejectEmpty, A.UntilEnd);
  return r;
}

inline std::string EntryText(const TDebuggerMatch& M) {
  std::ostringstream o;
  o << "r" << M.RegexStart / 2 << "-" << M.RegexEnd / 2 << ":s" << M.SubjectStart / 2 << "-" << M.SubjectStop / 2
    << "@" << M.ColumnStart << "-" << M.ColumnEnd;
  return o.str();
}

inline const char* OutcomeText(const TDebuggerAttempt& A) {
  if (A.ZeroLengthSkipped) return "zero-length";
  if (A.Status == pmsInfiniteRecursion) return "recursion";
  if (A.Status == pmsCatastrophicBacktracking) return "catastrophic";
  return A.Matched ? "match" : "fail";
}

// One line per attempt and one per step: the step's line, its kind (M
// matched, B backtrack), the stack from the bottom up and the failed token.
inline std::string TraceText(const TPatternDebugger& D) {
  std::ostringstream o;
  std::vector<const TDebuggerMatch*> entries;
  for (const TDebuggerAttempt& A : D.Attempts) {
    o << "attempt at " << A.Offset / 2 << " (char " << A.CharIndex << "): " << OutcomeText(A) << ", lines "
      << A.FirstLine << "/" << A.ResultLine << "/" << A.NextLine << (A.ScopeBoundary ? ", scope boundary" : "")
      << "\n";
    for (const TDebuggerStep& S : A.Steps) {
      StackEntries(S, entries);
      o << "  " << S.Line << " " << (S.Kind == dskMatch ? "M" : "B");
      for (const TDebuggerMatch* e : entries) o << " " << EntryText(*e);
      if (S.Failure) o << " x " << EntryText(*S.Failure);
      o << "\n";
    }
  }
  return o.str();
}

}  // namespace vtq::test
