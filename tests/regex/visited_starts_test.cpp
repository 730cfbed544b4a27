// Passing over the starts from which no path of the pattern can match: a
// matcher that does so from its first start (with the visited bits, or with
// the start automaton and a table small enough to be cleared often) gives
// the find-next sequences (every group's span and the final status) of one
// that tries every start,
// on generated and chosen regexes over UTF-16, UTF-8 and single-byte
// subjects with characters outside ASCII, surrogate pairs and every kind of
// line break; and the regexes whose failed runs backtrack exponentially end
// without running into the step limit, counting steps in proportion to the
// subject.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "buffer/contiguous_store.h"
#include "buffer/unicode_string_data.h"
#include "compiler_test_util.h"
#include "subject_stores.h"
#include "match_sequence.h"
#include "regex/regex_compiler.h"
#include "regex_generator.h"
#include "tests/pattern/matcher_builder.h"
#include "text/encoding_id.h"

namespace vtq {
namespace {

using testing::Matches;
using testing::RandomText;
using testing::RegexGenerator;

// Regexes beside the generated ones: repetitions of groups that backtrack
// much, literals and alternations of them, classes outside ASCII, line
// anchors, boundaries and lookarounds.
const char16_t* const kChosen[] = {
    u"(a|a)*b",        u"(a*)*b",           u"(a|aa)*c",         u"(a+)+x",          u"(?:a|b|ab)*1",
    u"(\\w+\\s?)*$",   u"(?m)^a+$",         u"(?m)^\\w*b$",      u"\\b\\w+(?=ing\\b)", u"(?:foo|bar|ba)+",
    u"a[^x]{2,5}b",    u"[ \\t]+$",         u"(?i)k[^\\n]*b",    u"\u00E9\\w*|\u4E2D", u"\\d{1,2}-\\d",
    u"(?:\\b\\w+\\b\\s*){2}", u"[\\x{1F600}]+|a\\Z", u"(?s).{3}\\z", u"\\R\\w",    u"(?<=a)b+|b(?!a)",
    u"(?>a+)b|a*+1",   u"^(?:a|ab)(?:c|bcd)(?:d*)$", u"\\Ba{2,}\\b", u"(a{1,3}){2}b", u"[[:alpha:]]+\\.",
};

TEST(VisitedStarts, SkippingAgreesWithTryingEveryStart) {
  const uint32_t seed = 20261216;
  RegexGenerator gen(seed);
  std::mt19937 rng(seed ^ 0x68e31da4u);
  TRegexCompiler compiler(false);
  int compared = 0, differences = 0;
  for (int i = 0; i < 900; ++i) {
    int groups = 0;
    std::u16string regex = gen.Next(groups);
    if (i % 3 == 0) {
      regex = kChosen[rng() % (sizeof(kChosen) / sizeof(kChosen[0]))];
      groups = 2;
    }
    const bool caseless = rng() % 3 == 0, multiLine = rng() % 3 == 0, dotAll = rng() % 4 == 0;
    TRegexOptions options(dotAll, caseless, false);
    options.MultiLine = multiLine;
    std::unique_ptr<TPattern> plainPattern = compiler.CompileWithOptions(regex, options);
    std::unique_ptr<TPattern> skippingPattern = compiler.CompileWithOptions(regex, options);
    std::unique_ptr<TPattern> automatonPattern = compiler.CompileWithOptions(regex, options);
    if (!plainPattern || !skippingPattern || !automatonPattern) continue;
    TPatternMatcher plain(std::move(plainPattern)), skipping(std::move(skippingPattern)),
        automaton(std::move(automatonPattern));
    plain.UseStartDfa = false;
    skipping.UseStartDfa = false;
    skipping.SkipDeadStartsAtOnce = true;
    automaton.StartDfaAtOnce = true;
    automaton.StartDfaMemoryCap = rng() % 2 == 0 ? 0 : TStartDfa::kDefaultMemoryCap;
    const std::u16string text = RandomText(rng, int(rng() % (i % 7 == 0 ? 300 : 40)));
    for (testing::TSubjectStore& store : testing::SubjectStores(text)) {
      TKVEditorData& subject = *store.Data;
      for (int s = 0; s < 2; ++s) {
        int32_t from = 0, to = subject.Size;
        if (s == 1) std::tie(from, to) = testing::RandomCharRange(subject, rng);
        const std::string want = Matches(plain, subject, groups, from, to, s == 1);
        // A search that the step limit stopped is not compared.
        if (plain.Status == pmsCatastrophicBacktracking) continue;
        for (TPatternMatcher* m : {&skipping, &automaton}) {
          m->FastPaths = rng() % 4 != 0;
          const std::string got = Matches(*m, subject, groups, from, to, s == 1);
          ++compared;
          if (got != want && ++differences <= 20) {
            ADD_FAILURE() << store.Name << ": regex \"" << testing::U8(regex) << "\" (caseless " << caseless
                          << ", multi-line " << multiLine << ", dot-all " << dotAll << ") on \""
                          << testing::U8(text) << "\" from " << from << " to " << to << ": "
                          << (m == &skipping ? "visited bits " : "automaton ") << got << ", every start " << want;
          }
        }
      }
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
  EXPECT_GT(compared, 8000);
}

// Regexes whose failed runs take exponential time: with no match anywhere
// the search ends without one (not at the step limit), with one at the end
// it finds it, and either way the steps counted grow with the subject, not
// with its square.
TEST(VisitedStarts, ExponentialFailuresEndLinearly) {
  struct TCase {
    const char16_t* Regex;
    const char16_t* Piece;
    const char16_t* Tail;  // appended once
    bool Found;            // a match of the whole subject
  };
  const TCase cases[] = {
      {u"(a|a)*b", u"a", u"", false},        {u"(a|a)*b", u"a", u"b", true},
      {u"(a*)*b", u"a", u"", false},         {u"(a*)*b", u"a", u"b", true},
      {u"(a|aa)*c", u"a", u"", false},       {u"(a|aa)*c", u"a", u"c", true},
      {u"(x+x+)+y", u"x", u"", false},       {u"(?:\\w+\\s?)*!", u"ab ", u"", false},
      {u"(a+)+\u00E9", u"a", u"b\u00E9", false}, {u"(a+)+\u00E9", u"a", u"\u00E9", true},
  };
  TRegexCompiler compiler(false);
  for (const TCase& c : cases) {
    for (const int repeats : {2000, 8000}) {
      std::u16string text;
      for (int k = 0; k < repeats; ++k) text += c.Piece;
      text += c.Tail;
      TPatternMatcher m(compiler.CompileWithOptions(c.Regex, TRegexOptions()));
      ASSERT_TRUE(m.Pattern) << testing::U8(c.Regex);
      TKVEditorDataUnicodeString subject(text);
      const bool found = m.FindInData(&subject);
      const int64_t steps = TPatternMatcherProbe(m).SearchBacktrackCount();
      EXPECT_EQ(m.Status.load(), pmsNone) << testing::U8(c.Regex) << " over " << repeats;
      ASSERT_EQ(found, c.Found) << testing::U8(c.Regex) << " over " << repeats;
      if (found) {
        EXPECT_EQ(m.MatchStart.Offset, 0) << testing::U8(c.Regex);
        EXPECT_EQ(m.MatchEnd.Offset, 2 * int32_t(text.size())) << testing::U8(c.Regex);
      }
      EXPECT_LT(steps, 64 * int64_t(text.size()) + 20000) << testing::U8(c.Regex) << " over " << repeats;
    }
  }
}

}  // namespace
}  // namespace vtq
