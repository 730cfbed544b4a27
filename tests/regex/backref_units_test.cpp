// Backreferences over a UTF-16 string compare a case-sensitive capture with
// the units in place: the find-next sequences (every group's span, the
// status, the last attempt) are those of the general path, for captures
// that are empty, that hold surrogate pairs, that are longer than what is
// left of the subject or of a limited search, repeated backreferences, and
// those the fast path leaves to the general one (caseless, backwards).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "buffer/unicode_string_data.h"
#include "compiler_test_util.h"
#include "match_sequence.h"
#include "regex/regex_compiler.h"

namespace vtq {
namespace {

TEST(BackrefUnits, InPlaceComparisonAgreesWithTheGeneralPath) {
  struct TCase {
    const char16_t* Regex;
    int Groups;
    const char16_t* Piece;
  };
  static const TCase cases[] = {
      {u"\\b(\\w+)\\s+\\1\\b", 1, u"the the cat cat ca caT a a\u00E9 \u00E9 "},
      {u"(a|ab)\\1", 1, u"abab aa aba b"},
      {u"(\\w)\\1{2,}", 1, u"aaa bbbb abba \u4E2D\u4E2D\u4E2D "},
      {u"(?i)(\\w+) \\1", 1, u"Ab aB k \u212A ab ab "},
      {u"(x*)\\1y", 1, u"y xxy xxxy xy "},
      {u"(\U0001F600|a)\\1", 1, u"\U0001F600\U0001F600 a\U0001F600 aa \U0001F600a"},
      {u"(ab)\\1", 1, u"ab aba abab"},
      {u"(?<=(a)\\1)b", 1, u"aab ab b aaab"},
      {u"(.)(?=.\\1)", 1, u"aba abc \U0001F600x\U0001F600"},
      {u"(\\w+)(?:,\\1)*;", 1, u"a,a,a; ab,ab,a; b,b;"},
  };
  std::mt19937 rng(20261216);
  TRegexCompiler compiler(false);
  int compared = 0, differences = 0;
  for (const TCase& c : cases) {
    TPatternMatcher fast(compiler.CompileWithOptions(c.Regex, TRegexOptions()));
    TPatternMatcher general(compiler.CompileWithOptions(c.Regex, TRegexOptions()));
    ASSERT_TRUE(fast.Pattern && general.Pattern) << testing::U8(c.Regex);
    general.FastPaths = false;
    for (const int repeats : {1, 3, 40}) {
      std::u16string text;
      for (int k = 0; k < repeats; ++k) text += c.Piece;
      TKVEditorDataUnicodeString subject(text);
      for (int s = 0; s < 12; ++s) {
        int32_t from = 0, to = subject.Size;
        if (s > 0) {
          from = 2 * int32_t(rng() % (text.size() + 1));
          to = from + 2 * int32_t(rng() % (text.size() - size_t(from / 2) + 1));
        }
        const bool limit = s % 2 == 1;
        const std::string want = testing::Matches(general, subject, c.Groups, from, to, limit);
        const std::string got = testing::Matches(fast, subject, c.Groups, from, to, limit);
        ++compared;
        if (got != want && ++differences <= 20) {
          ADD_FAILURE() << "regex \"" << testing::U8(c.Regex) << "\" on \"" << testing::U8(text) << "\" from "
                        << from << " to " << to << (limit ? " (limited)" : "") << ": fast " << got << ", general "
                        << want;
        }
      }
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
}

}  // namespace
}  // namespace vtq
