#pragma once
// Writes the contexts of recorded matches as text, so that a table of cases
// reads as the expected output: per match its first, last, next and after
// context, each as number:'text' (line breaks as \n, \r), "-" for none.
#include <string>
#include <vector>

#include "filesearch/model/results_file.h"
#include "platform/utf.h"

namespace vtq::test {

inline std::string ContextText(const TResultsContext* C) {
  if (!C) return "-";
  std::string text = C->Bytes.empty() ? Utf16ToUtf8(C->Text) : C->Bytes;
  std::string out = std::to_string(C->LineNumber) + ":'";
  for (char c : text) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out + "'";
}

// "F<first> L<last> N<next> A<after>"; the last context only when it is
// another than the first.
inline std::string DescribeMatch(const TResultsMatch& M) {
  std::string out = "F" + ContextText(M.FirstContext);
  if (M.LastContext != M.FirstContext) out += " L" + ContextText(M.LastContext);
  out += " N" + ContextText(M.NextContext) + " A" + ContextText(M.AfterContext);
  return out;
}

inline std::vector<std::string> DescribeMatches(const TResultsFileSource& S) {
  std::vector<std::string> out;
  for (const auto& m : S.Matches) out.push_back(DescribeMatch(*m));
  return out;
}

// Every context of the file, in list order.
inline std::vector<std::string> DescribeContexts(const TResultsFileSource& S) {
  std::vector<std::string> out;
  for (const auto& c : S.Contexts) out.push_back(ContextText(c.get()));
  return out;
}

}  // namespace vtq::test
