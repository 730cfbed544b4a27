#include "text/logical_compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/utf.h"

namespace vtq {
namespace {

int32_t Cmp(const char* a, const char* b) { return CompareLogical(Utf8ToUtf16(a), Utf8ToUtf16(b)); }

TEST(CompareLogical, OrdersPairs) {
  struct Case {
    const char* Lower;
    const char* Higher;
  };
  const Case cases[] = {
      {"Perl 5.8", "Perl 5.10"},
      {"PHP preg 5.2.4", "PHP preg 5.2.14–5.2.17"},
      {"VBscript", "Visual Basic 6"},  // case ignored: "vb" before "vi"
      {"abc", "ABD"},
      {"a2", "a10"},
      {"a", "a1"},                      // the shorter text first
      {"a1", "ab"},                     // a digit before a letter
      {"file 007", "file 8"},           // leading zeros ignored
      {"Ä", "ä"},                       // equal after lower-casing: plain code units decide
      {"ABC", "abc"},
      {"99999999999999999999", "100000000000000000000"},  // longer than any integer type
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Lower) + " < " + c.Higher);
    EXPECT_LT(Cmp(c.Lower, c.Higher), 0);
    EXPECT_GT(Cmp(c.Higher, c.Lower), 0);
  }
  EXPECT_EQ(Cmp("Perl 5.10", "Perl 5.10"), 0);
  EXPECT_EQ(Cmp("", ""), 0);
  EXPECT_LT(Cmp("", "a"), 0);
}

TEST(CompareLogical, EqualValuesPutTheShorterRunFirstBeforeLaterText) {
  // "x1b" and "x01a": the runs are equal in value, so the later letters decide.
  EXPECT_LT(Cmp("x01a", "x1b"), 0);
  // Equal everywhere but in the run's length: the shorter run first.
  EXPECT_LT(Cmp("x1a", "x01a"), 0);
  EXPECT_LT(Cmp("x1", "x01"), 0);
}

TEST(CompareLogical, IsATotalOrderOnASample) {
  std::vector<std::u16string> names;
  for (const char* s : {"a", "A", "a1", "a01", "a001", "a2", "a10", "b", "B1", "b01", "", "1", "01", "001", "10"})
    names.push_back(Utf8ToUtf16(s));
  for (const auto& x : names)
    for (const auto& y : names) {
      EXPECT_EQ(CompareLogical(x, y) == 0, x == y);
      EXPECT_EQ(CompareLogical(x, y) < 0, CompareLogical(y, x) > 0);
      for (const auto& z : names)
        if (CompareLogical(x, y) < 0 && CompareLogical(y, z) < 0) {
          EXPECT_LT(CompareLogical(x, z), 0);
        }
    }
}

}  // namespace
}  // namespace vtq
