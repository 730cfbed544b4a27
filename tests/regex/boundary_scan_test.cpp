// The scan for a word boundary that begins a pattern passes over the
// boundaries where the token that must take the next character refuses it
// (the token after the boundary, inside groups entered at least once and
// without alternatives, past lookarounds, anchors and other boundaries).
// Over every store, with and without the fast paths, the find-next
// sequences (every group's span, the status and where the last find made
// its last attempt) are those of a matcher that tries every boundary; and
// the tokens that do not have to take that character (optional, repeated
// from zero, behind alternatives) keep their starts.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>

#include "buffer/unicode_string_data.h"
#include "compiler_test_util.h"
#include "match_sequence.h"
#include "regex/regex_compiler.h"
#include "subject_stores.h"

namespace vtq {
namespace {

struct TBoundaryRegex {
  std::u16string Regex;
  int Groups = 0;
};

// A boundary (with tests that take no character after it), then a
// single-character token inside some groups, then what follows it (a backreference to the group, a lookaround, another boundary).
TBoundaryRegex NextBoundaryRegex(std::mt19937& rng) {
  struct TWrap {
    const char16_t* Open;
    const char16_t* Close;
    int Groups;
  };
  const char16_t* const boundaries[] = {u"\\b", u"\\b",         u"\\B",         u"\\b(?!b\\b)",
                                       u"\\b(?=\\w*a)", u"\\b(?<!a)", u"\\b\\b",         u"\\b(?=(a))\\B",
                                       u"\\b^"};
  const TWrap wraps[] = {
      {u"", u"", 0},       {u"(", u")", 1},      {u"(?:", u")", 0},    {u"((", u"))", 2},
      {u"(?>", u")", 0},   {u"(?<n>", u")", 1},  {u"(", u")?", 1},     {u"(?:", u"){0,2}", 0},
      {u"(", u"|1)", 1},   {u"(?=", u")", 0},    {u"(?:(", u")+)", 1}, {u"(?:", u"|)", 0},
  };
  const char16_t* const tokens[] = {u"\\w+", u"\\w{3}", u"[a-c]+", u"\\d",   u"[^ ]+?", u"a",
                                    u"k",    u"\\p{L}+", u".",     u"\\W+", u"\u00E9", u"\\w*"};
  const char16_t* const rests[] = {u"",         u"\\s+\\1\\b", u"(?=ing\\b)", u"(?!b\\b)\\w*", u"\\b",
                                   u"x|b",      u" \\w",       u"(?<=a)",     u"\\1",          u"\\s*(\\w)"};
  const TWrap& w = wraps[rng() % (sizeof(wraps) / sizeof(wraps[0]))];
  TBoundaryRegex r;
  r.Regex = std::u16string(boundaries[rng() % (sizeof(boundaries) / sizeof(boundaries[0]))]) + w.Open +
            tokens[rng() % 12] + w.Close;
  r.Groups = w.Groups;
  std::u16string rest = rests[rng() % 10];
  if (rest.find(u"\\1") != std::u16string::npos && w.Groups == 0) rest = u"a";
  if (rest.find(u'(') != std::u16string::npos) ++r.Groups;
  r.Regex += rest;
  return r;
}

TEST(BoundaryScan, PassingOverRefusedStartsKeepsEveryMatch) {
  std::mt19937 rng(20261216);
  TRegexCompiler compiler(false);
  int compared = 0, differences = 0;
  // Words the regexes above look for, between the random characters.
  const char16_t* const words[] = {u"ab ", u"ab ab", u"ing ", u"b ", u"\u00E9t\u00E9 ", u"the ", u"11 "};
  for (int i = 0; i < 700; ++i) {
    const TBoundaryRegex g = NextBoundaryRegex(rng);
    const bool caseless = rng() % 4 == 0;
    TRegexOptions options(false, caseless, false);
    std::unique_ptr<TPattern> everyPattern = compiler.CompileWithOptions(g.Regex, options);
    std::unique_ptr<TPattern> passingPattern = compiler.CompileWithOptions(g.Regex, options);
    ASSERT_TRUE(everyPattern && passingPattern) << testing::U8(g.Regex);
    TPatternMatcher every(std::move(everyPattern)), passing(std::move(passingPattern));
    every.BoundaryScanTestsNext = false;
    std::u16string text;
    while (text.size() < 40) {
      if (rng() % 2 == 0)
        text += words[rng() % (sizeof(words) / sizeof(words[0]))];
      else
        text += testing::RandomText(rng, 3);
    }
    for (testing::TSubjectStore& store : testing::SubjectStores(text)) {
      TKVEditorData& subject = *store.Data;
      for (int s = 0; s < 3; ++s) {
        int32_t from = 0, to = subject.Size;
        if (s > 0) std::tie(from, to) = testing::RandomCharRange(subject, rng);
        every.FastPaths = passing.FastPaths = rng() % 3 != 0;
        const std::string want = testing::Matches(every, subject, g.Groups, from, to, s == 2);
        if (every.Status == pmsCatastrophicBacktracking) continue;
        const std::string got = testing::Matches(passing, subject, g.Groups, from, to, s == 2);
        ++compared;
        if (got != want && ++differences <= 20) {
          ADD_FAILURE() << store.Name << ": regex \"" << testing::U8(g.Regex) << "\" (caseless " << caseless
                        << ", fast paths " << passing.FastPaths << ") on \"" << testing::U8(text) << "\" from "
                        << from << " to " << to << ": passing over " << got << ", every boundary " << want;
        }
      }
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
  EXPECT_GT(compared, 5000);
}

}  // namespace
}  // namespace vtq
