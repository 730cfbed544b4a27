#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vtq {

class TSyntaxDataStatic {
 public:
  std::vector<std::pair<int32_t, int32_t>> Runs;  // colour, start
  int Clears = 0;
};

namespace test {
// The runs as "colour@start" items.
inline std::string RunsOf(const TSyntaxDataStatic& d) {
  std::string s;
  for (auto [c, p] : d.Runs) s += (s.empty() ? "" : " ") + std::to_string(c) + "@" + std::to_string(p);
  return s;
}
}  // namespace test

}  // namespace vtq
