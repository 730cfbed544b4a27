#pragma once
// Reads the project's flavor data files for tests that compare the compiled
// tables with the rows they were generated from.
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/tsv.h"

namespace vtq::testdata {

using Row = std::map<std::string, std::string>;

// Rows of flavors/data/<name>, keyed by the names of the header line.
inline std::vector<Row> ReadTsv(const std::string& name) {
  const auto lines = test::ReadTsv("flavors/data/" + name);
  if (lines.empty()) throw std::runtime_error("cannot read " + name);
  const auto& header = lines[0];
  std::vector<Row> rows;
  for (size_t n = 1; n < lines.size(); ++n) {
    Row r;
    for (size_t i = 0; i < header.size(); ++i) r[header[i]] = i < lines[n].size() ? lines[n][i] : std::string();
    rows.push_back(r);
  }
  return rows;
}

// "0-4 6 9" -> {0,1,2,3,4,6,9}; "-" and "" are empty; commas are ignored.
inline std::set<int> Bits(const std::string& text) {
  std::set<int> out;
  std::stringstream ss(text);
  std::string tok;
  while (ss >> tok) {
    if (!tok.empty() && tok.back() == ',') tok.pop_back();
    if (tok == "-" || tok.empty()) continue;
    const auto dash = tok.find('-');
    if (dash == std::string::npos) {
      out.insert(std::stoi(tok));
    } else {
      const int a = std::stoi(tok.substr(0, dash)), b = std::stoi(tok.substr(dash + 1));
      for (int i = a; i <= b; ++i) out.insert(i);
    }
  }
  return out;
}

}  // namespace vtq::testdata
