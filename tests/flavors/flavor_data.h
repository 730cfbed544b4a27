#pragma once
// Reads the project's flavor data files for tests that compare the compiled
// tables with the rows they were generated from.
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vtq::testdata {

using Row = std::map<std::string, std::string>;

inline std::vector<Row> ReadTsv(const std::string& name) {
  std::ifstream in(std::string(VTQ_SOURCE_DIR) + "/flavors/data/" + name);
  if (!in) throw std::runtime_error("cannot read " + name);
  std::string line;
  std::getline(in, line);
  auto split = [](const std::string& s) {
    std::vector<std::string> cells;
    std::stringstream ss(s);
    std::string cell;
    while (std::getline(ss, cell, '\t')) cells.push_back(cell);
    if (!s.empty() && s.back() == '\t') cells.push_back("");
    return cells;
  };
  const auto header = split(line);
  std::vector<Row> rows;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    auto cells = split(line);
    cells.resize(header.size());
    Row r;
    for (size_t i = 0; i < header.size(); ++i) r[header[i]] = cells[i];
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
