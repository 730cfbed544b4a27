#pragma once
// Reads the project's tab-separated data files in tests.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace vtq::test {

// Rows of a tab-separated file given relative to the source tree. Blank lines
// and lines starting with '#' are skipped, and so is the first line when
// hasHeader is set. Empty fields (also a trailing one) are kept.
inline std::vector<std::vector<std::string>> ReadTsv(const std::string& path, bool hasHeader = false) {
  std::ifstream in(std::string(VTQ_SOURCE_DIR) + "/" + path);
  EXPECT_TRUE(in.good()) << path;
  std::vector<std::vector<std::string>> rows;
  std::string line;
  if (hasHeader) std::getline(in, line);
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells;
    size_t start = 0;
    for (;;) {
      const size_t tab = line.find('\t', start);
      cells.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    rows.push_back(std::move(cells));
  }
  return rows;
}

}  // namespace vtq::test
