#pragma once
// Golden files: a test's serialized result compared line by line with a
// reviewed file; VTQ_UPDATE_GOLDEN=1 rewrites the file instead (review the
// difference before committing it). GoldenLines turns a text with CR LF line
// ends (an export, a document) into rows of such a file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace vtq::test {

inline void ExpectGoldenFile(const std::string& Path, const std::string& Actual) {
  if (std::getenv("VTQ_UPDATE_GOLDEN")) {
    std::ofstream(Path, std::ios::binary) << Actual;
    GTEST_SKIP() << "rewrote " << Path;
  }
  std::ifstream in(Path, std::ios::binary);
  ASSERT_TRUE(in) << Path;
  std::stringstream expected;
  expected << in.rdbuf();
  std::istringstream want(expected.str()), got(Actual);
  std::string w, g;
  int line = 0;
  while (std::getline(want, w)) {
    ++line;
    ASSERT_TRUE(std::getline(got, g)) << "line " << line;
    EXPECT_EQ(g, w) << "line " << line;
  }
  EXPECT_FALSE(std::getline(got, g)) << "more lines than the file holds";
}

// One row per line of Text, led by the case's name and a tab; CR LF ends a
// line, a lone CR or LF is written as \r or \n, and a last line without CR LF
// is marked "(no line break)".
inline std::string GoldenLines(const std::string& Case, const std::string& Text) {
  std::string out, line;
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text.compare(i, 2, "\r\n") == 0) {
      out += Case + "\t" + line + "\n";
      line.clear();
      ++i;
    } else if (Text[i] == '\r' || Text[i] == '\n') {
      line += Text[i] == '\r' ? "\\r" : "\\n";
    } else {
      line += Text[i];
    }
  }
  if (!line.empty()) out += Case + "\t" + line + "\t(no line break)\n";
  return out;
}

}  // namespace vtq::test
