// The matching runs with visited bits under every flavor: a matcher that
// runs them from its first start gives the find-next sequence of the
// backtracker alone, every group's whole capture stack included (the
// flavors differ in how repeated groups capture: inner captures reset per
// iteration, empty iterations), for generated regexes compiled by each
// flavor, caseless or not, multi-line or not, with each choice of the line
// breaks the anchors know, over subjects with characters outside ASCII,
// surrogate pairs and every line break.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "buffer/unicode_string_data.h"
#include "flavored_compile_test_util.h"
#include "regex/match_sequence.h"
#include "regex/regex_generator.h"

namespace vtq {
namespace {

TEST(BoundedMatchFlavored, AgreesWithTheBacktrackerInEveryFlavor) {
  static const char16_t* const kChosen[] = {u"((a)|b)+",  u"(?:(a)|b(c)?)+?x", u"(a|ab)(c|bcd)?(d*)",
                                            u"((a)(b)?)*", u"(k+?)(k)",         u"(\\w)(?:(\\d)|\\s)*"};
  TRegexCompilerFlavored compiler(false);
  int compared = 0, differences = 0;
  for (int flavor = 0; flavor < kRegexFlavorCount; ++flavor) {
    testing::RegexGenerator gen(uint32_t(20261219 + flavor));
    std::mt19937 rng(uint32_t(flavor) * 7919u + 3u);
    for (int i = 0; i < 24; ++i) {
      int groups = 0;
      std::u16string regex = gen.Next(groups);
      if (i % 4 == 0) regex = kChosen[rng() % (sizeof(kChosen) / sizeof(kChosen[0]))];
      TRegexOptionsFlavored options = testing::PlainOptions();
      options.CaseInsensitive = rng() % 3 == 0;
      options.MultiLine = rng() % 3 == 0;
      options.DotAll = rng() % 4 == 0;
      options.MultiLineBreaks = TRegexOptionsMultiLineBreaks(rng() % kMultiLineBreaksCount);
      std::unique_ptr<TPattern> plainPattern = testing::CompileFlavored(compiler, flavor, regex, options);
      std::unique_ptr<TPattern> boundedPattern = testing::CompileFlavored(compiler, flavor, regex, options);
      if (!plainPattern || !boundedPattern) continue;
      TPatternMatcher plain(std::move(plainPattern)), visited(std::move(boundedPattern));
      plain.UseBoundedMatch = false;
      visited.BoundedMatchAtOnce = true;
      const std::u16string text = testing::RandomText(rng, int(rng() % 48));
      TKVEditorDataUnicodeString subject(text);
      const std::string want = testing::CaptureStacks(plain, subject, 0, subject.Size, false);
      if (plain.Status == pmsCatastrophicBacktracking) continue;
      const std::string got = testing::CaptureStacks(visited, subject, 0, subject.Size, false);
      ++compared;
      if (got != want && ++differences <= 20) {
        ADD_FAILURE() << "flavor " << flavor << ", line breaks " << int(options.MultiLineBreaks) << ", caseless "
                      << options.CaseInsensitive << ", multi-line " << options.MultiLine << ": regex \""
                      << testing::U8(regex) << "\" on \"" << testing::U8(text) << "\":\n visited bits " << got
                      << "\n backtracker  " << want;
      }
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
  EXPECT_GT(compared, 5 * kRegexFlavorCount);
}

// Chosen regexes whose captures follow each flavor's own rules (a skipped
// optional group unset, iterations that keep their inner captures, empty
// iterations ending or failing a repetition) or that take a match program
// only through newer kinds of instruction (possessive and atomic parts),
// over subjects where they backtrack, in every flavor.
TEST(BoundedMatchFlavored, ChosenRegexesAgreeInEveryFlavor) {
  static const char16_t* const kRegexes[] = {
      u"(?:(a)?b)*c",      u"(a)?(?:b(a)?)*",  u"(?:(a)|(b))*ab",    u"((a)|(b)){2,}b",   u"(?:(a)|b)*?ab",
      u"(a?)*b",           u"(a*)+c",          u"(a|)*b",            u"(\\b|a)*x",      u"(?:a*?)*b",
      u"(a?){2,3}b",       u"((a)?)*x",        u"(a*)*?b",           u"(?:(a)|(b)?)+c",   u"((a)|b?)+?c",
      u"a*+b",             u"(a|ab)++c",       u"(?>a|ab)c",         u"(a)*+a",           u"\\w++\\s",
      u"(?>(a)|(ab))c",    u"(a+?)++b",        u"(?:(a)|ab)*+c",     u"x(?>(a*)b|a)*",    u"(a{1,2}+)+b",
      u"(?:b|(a))*a",      u"(?:c|(a)(b))*ab", u"(?:x|(a))*?a",      u"((?:b|(a))*)a",    u"(?:b|(a)){2,}a",
  };
  static const char16_t* const kSubjects[] = {u"aabab",  u"abbabc", u"aaab",  u"ab ac abc", u"xaaaxbx",
                                              u"abcabc", u"bbc",    u"aaabac", u"xabaab",   u""};
  TRegexCompilerFlavored compiler(false);
  int compared = 0, differences = 0;
  for (int flavor = 0; flavor < kRegexFlavorCount; ++flavor) {
    for (const char16_t* regex : kRegexes) {
      const TRegexOptionsFlavored options = testing::PlainOptions();
      std::unique_ptr<TPattern> plainPattern = testing::CompileFlavored(compiler, flavor, regex, options);
      std::unique_ptr<TPattern> boundedPattern = testing::CompileFlavored(compiler, flavor, regex, options);
      if (!plainPattern || !boundedPattern) continue;
      TPatternMatcher plain(std::move(plainPattern)), visited(std::move(boundedPattern));
      plain.UseBoundedMatch = false;
      visited.BoundedMatchAtOnce = true;
      for (const char16_t* text : kSubjects) {
        TKVEditorDataUnicodeString subject(text);
        const std::string want = testing::CaptureStacks(plain, subject, 0, subject.Size, false);
        if (plain.Status == pmsCatastrophicBacktracking) continue;
        const std::string got = testing::CaptureStacks(visited, subject, 0, subject.Size, false);
        ++compared;
        if (got != want && ++differences <= 20) {
          ADD_FAILURE() << "flavor " << flavor << ": regex \"" << testing::U8(regex) << "\" on \""
                        << testing::U8(text) << "\":\n visited bits " << got << "\n backtracker  " << want;
        }
      }
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
  EXPECT_GT(compared, 100 * kRegexFlavorCount);
}

}  // namespace
}  // namespace vtq
