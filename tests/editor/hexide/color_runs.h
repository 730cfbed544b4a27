#pragma once
// The colour runs of a navigator's syntax data, for comparing.
#include <string>

#include "syntax/syntax_data.h"

namespace vtq::test {

// The runs as "colour@start" items.
inline std::string RunsOf(const TSyntaxData& d) {
  std::string s;
  for (int32_t i = 0; i < d.RunCount(); ++i)
    s += (s.empty() ? "" : " ") + std::to_string(d.GetSyntax(i).ColorIndex) + "@" + std::to_string(d.GetSyntax(i).Start);
  return s;
}

}  // namespace vtq::test
