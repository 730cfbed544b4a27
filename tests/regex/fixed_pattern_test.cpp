// A matcher whose pattern is fixed (a file search's worker searching file
// after file) keeps what it made from the pattern alone from one search to
// the next: the literal prefilter's literal and its byte tables, the chain's
// steps, the match automaton with the states it has found. Whatever it
// searched before, each search must find what a fresh matcher finds.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "compiler_test_util.h"
#include "match_sequence.h"
#include "regex/regex_compiler.h"
#include "subject_stores.h"

namespace vtq {
namespace {

// Words that the patterns below find or nearly find, with letters outside
// ASCII that take two bytes in UTF-8 and one in Windows-1252, so that tables
// made for one encoding would find the wrong bytes in the other.
std::u16string RandomWords(std::mt19937& rng) {
  const char16_t* const words[] = {u"Walking", u"walking", u"String", u"ing",   u"n\u00E9bula", u"N\u00C9ON",
                                   u"ne",      u"a@b.com", u"x@y.org", u"foo", u"b\u00E4r7",    u"bar7",
                                   u"x12y",    u"xy",      u"abbak",   u"bak",  u"caf\u00E9",   u"\u4E2D"};
  const char16_t* const gaps[] = {u" ", u"\n", u", ", u"_", u"  "};
  std::u16string text;
  const int count = int(rng() % 24);
  for (int i = 0; i < count; ++i) {
    text += words[rng() % (sizeof(words) / sizeof(words[0]))];
    text += gaps[rng() % (sizeof(gaps) / sizeof(gaps[0]))];
  }
  return text;
}

TEST(FixedPattern, LaterSearchesOverOtherStoresFindWhatAFreshMatcherFinds) {
  // A required literal after a class run, one outside ASCII without case,
  // one in the middle; chains of single-unit runs; an automaton's pattern;
  // a set of literals that begin every match; a group. Matches that begin
  // with a letter outside ASCII (a character, a class, one without case):
  // their scans pass over bytes by filters that differ between UTF-8 and
  // Windows-1252.
  const char16_t* const regexes[] = {u"[A-Z][a-z]+ing", u"(?i)n\u00E9[a-z]*", u"\\w+@\\w+\\.com", u"[a-z]{3,6}",
                                     u"\\b\\w+\\b",      u"(?:ab|ba)+k",        u"foo|b\u00E4r\\d",  u"x(\\d+)y",
                                     u"(?i)caf\u00C9",     u"\u00E9[a-z]+",      u"[\u00E4\u00E9]\\w", u"(?i)\u00C9o"};
  TRegexCompiler compiler(false);
  std::mt19937 rng(20261216);
  int differences = 0;
  for (const char16_t* regex : regexes) {
    TPatternMatcher fixed(compiler.CompileWithOptions(regex, TRegexOptions()));
    ASSERT_TRUE(fixed.Pattern) << testing::U8(regex);
    fixed.FixedPattern = true;
    // Short subjects take the prefilter and the automaton too.
    fixed.LiteralPrefilterMinUnits = fixed.MatchDfaMinUnits = 0;
    for (int round = 0; round < 40; ++round) {
      std::vector<testing::TSubjectStore> stores = testing::SubjectStores(RandomWords(rng));
      // The stores in a new order each round: each search follows one over
      // another kind of store or another encoding.
      std::shuffle(stores.begin(), stores.end(), rng);
      for (testing::TSubjectStore& store : stores) {
        TKVEditorData& subject = *store.Data;
        const auto [from, to] = round % 2 == 0 ? std::pair<int32_t, int32_t>(0, subject.Size)
                                               : testing::RandomCharRange(subject, rng);
        TPatternMatcher fresh(compiler.CompileWithOptions(regex, TRegexOptions()));
        fresh.LiteralPrefilterMinUnits = fresh.MatchDfaMinUnits = 0;
        const std::string want = testing::Matches(fresh, subject, 1, from, to, false);
        const std::string got = testing::Matches(fixed, subject, 1, from, to, false);
        if (got != want && ++differences <= 10)
          ADD_FAILURE() << testing::U8(regex) << " over the " << store.Name << " store, round " << round
                        << ": fixed " << got << ", fresh " << want;
      }
    }
  }
  EXPECT_EQ(differences, 0);
}

}  // namespace
}  // namespace vtq
