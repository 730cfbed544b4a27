// Passing over the starts from which no path can match, under every flavor:
// a matcher that does so from its first start (with the visited bits or the
// start automaton) gives the find-next sequence
// of one that tries every start, for generated regexes compiled by each
// flavor (those it accepts), caseless or not, multi-line or not, with each
// choice of the line breaks the anchors know, over subjects with characters
// outside ASCII, surrogate pairs and every line break.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "buffer/unicode_string_data.h"
#include "flavored_compile_test_util.h"
#include "regex/match_sequence.h"
#include "regex/regex_generator.h"

namespace vtq {
namespace {

TEST(VisitedStartsFlavored, SkippingAgreesWithTryingEveryStartInEveryFlavor) {
  TRegexCompilerFlavored compiler(false);
  int compared = 0, differences = 0;
  for (int flavor = 0; flavor < kRegexFlavorCount; ++flavor) {
    testing::RegexGenerator gen(uint32_t(20261217 + flavor));
    std::mt19937 rng(uint32_t(flavor) * 7919u + 1u);
    for (int i = 0; i < 40; ++i) {
      int groups = 0;
      const std::u16string regex = gen.Next(groups);
      TRegexOptionsFlavored options = testing::PlainOptions();
      options.CaseInsensitive = rng() % 3 == 0;
      options.MultiLine = rng() % 3 == 0;
      options.DotAll = rng() % 4 == 0;
      options.MultiLineBreaks = TRegexOptionsMultiLineBreaks(rng() % kMultiLineBreaksCount);
      std::unique_ptr<TPattern> plainPattern = testing::CompileFlavored(compiler, flavor, regex, options);
      std::unique_ptr<TPattern> skippingPattern = testing::CompileFlavored(compiler, flavor, regex, options);
      std::unique_ptr<TPattern> automatonPattern = testing::CompileFlavored(compiler, flavor, regex, options);
      if (!plainPattern || !skippingPattern || !automatonPattern) continue;
      TPatternMatcher plain(std::move(plainPattern)), skipping(std::move(skippingPattern)),
          automaton(std::move(automatonPattern));
      plain.UseStartDfa = false;
      skipping.UseStartDfa = false;
      skipping.SkipDeadStartsAtOnce = true;
      automaton.StartDfaAtOnce = true;
      const std::u16string text = testing::RandomText(rng, int(rng() % 48));
      TKVEditorDataUnicodeString subject(text);
      const std::string want = testing::Matches(plain, subject, groups, 0, subject.Size, false);
      if (plain.Status == pmsCatastrophicBacktracking) continue;
      for (TPatternMatcher* m : {&skipping, &automaton}) {
        const std::string got = testing::Matches(*m, subject, groups, 0, subject.Size, false);
        ++compared;
        if (got != want && ++differences <= 20) {
          ADD_FAILURE() << "flavor " << flavor << ", line breaks " << int(options.MultiLineBreaks) << ", caseless "
                        << options.CaseInsensitive << ", multi-line " << options.MultiLine << ": regex \""
                        << testing::U8(regex) << "\" on \"" << testing::U8(text) << "\": "
                        << (m == &skipping ? "visited bits " : "automaton ") << got << ", every start " << want;
        }
      }
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
  EXPECT_GT(compared, 10 * kRegexFlavorCount);
}

}  // namespace
}  // namespace vtq
