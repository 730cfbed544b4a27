// The program runner under every flavor: backreference regexes compiled by
// each flavor (references to groups that did not take part, which some
// flavors let match the empty text and others fail; references to a group
// from inside it or before it; groups whose captures the flavor resets per
// iteration; named and relative references in the flavors that spell them
// so) give the backtracker's find-next sequence, every group's whole
// capture stack included, caseless or not, over subjects where they
// backtrack, with characters outside ASCII and a surrogate pair.
#include <gtest/gtest.h>

#include <string>

#include "buffer/unicode_string_data.h"
#include "flavored_compile_test_util.h"
#include "regex/match_sequence.h"
#include "tests/pattern/matcher_builder.h"

namespace vtq {
namespace {

TEST(ProgramRunnerFlavored, BackreferencesAgreeInEveryFlavor) {
  static const char16_t* const kRegexes[] = {
      u"(a)?b\\1",         u"(?:(a)|b)\\1c",    u"\\1(a)",            u"(a\\1?)+",          u"(?:(a)|(b))+\\1\\2",
      u"((a)|b)+x?\\2",    u"(\\w)(\\w)?\\2\\1", u"(?<q>[ab])\\k<q>", u"(?P<q>[ab])(?P=q)", u"(a)(b)\\g{-1}\\g{-2}",
      u"(a|ab)(c|bcd)?\\2", u"(?i)(k)\\1",       u"(\\S)\\1+?",        u"(?>(a+))\\1b",      u"(\u00E9)x?\\1",
      u"\\b(\\w+)\\s\\1\\b", u"(\U0001F600)\\1",  u"(a*)b\\1",          u"(?:(a)|x)*\\1",    u"(a)|b\\1",
  };
  static const char16_t* const kSubjects[] = {
      u"aba abb bab",     u"aab bbc bc ac",   u"aaab abab",         u"ab ab xy xy",       u"kK K\u212A k k",
      u"\u00E9\u00C9x\u00E9 \u00E9\u00E9", u"\U0001F600\U0001F600 \U0001F600", u"abcdbcd abcc abab",
      u"xaxa bxb aaxa",   u"",
  };
  TRegexCompilerFlavored compiler(false);
  int compared = 0, differences = 0;
  int64_t runs = 0;
  for (int flavor = 0; flavor < kRegexFlavorCount; ++flavor) {
    for (const char16_t* regex : kRegexes) {
      for (const bool caseless : {false, true}) {
        TRegexOptionsFlavored options = testing::PlainOptions();
        options.CaseInsensitive = caseless;
        std::unique_ptr<TPattern> plainPattern = testing::CompileFlavored(compiler, flavor, regex, options);
        std::unique_ptr<TPattern> runnerPattern = testing::CompileFlavored(compiler, flavor, regex, options);
        if (!plainPattern || !runnerPattern) continue;
        TPatternMatcher plain(std::move(plainPattern)), runner(std::move(runnerPattern));
        plain.UseProgramRunner = false;
        for (const char16_t* text : kSubjects) {
          TKVEditorDataUnicodeString subject(text);
          const std::string want = testing::CaptureStacks(plain, subject, 0, subject.Size, false);
          const std::string got = testing::CaptureStacks(runner, subject, 0, subject.Size, false);
          ++compared;
          if (got != want && ++differences <= 20) {
            ADD_FAILURE() << "flavor " << flavor << ", caseless " << caseless << ": regex \"" << testing::U8(regex)
                          << "\" on \"" << testing::U8(text) << "\":\n runner      " << got << "\n backtracker "
                          << want;
          }
        }
        runs += TPatternMatcherProbe(runner).RunnerRuns();
      }
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
  EXPECT_GT(compared, 100 * kRegexFlavorCount);
  EXPECT_GT(runs, 1000);
}

}  // namespace
}  // namespace vtq
