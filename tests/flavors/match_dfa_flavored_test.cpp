// The match automaton under every flavor: a matcher that finds its matches
// with it from the first start gives the find-next sequence of the
// backtracker alone, every group's whole capture stack included, for
// generated regexes compiled by each flavor (each has its own word
// characters, line breaks, case folding and empty-match rules), caseless or
// not, multi-line or not, with each choice of the line breaks the anchors
// know, over UTF-16, UTF-8 and single-byte subjects with characters outside
// ASCII, surrogate pairs and every line break.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "flavored_compile_test_util.h"
#include "regex/match_sequence.h"
#include "regex/regex_generator.h"
#include "regex/subject_stores.h"
#include "tests/pattern/matcher_builder.h"

namespace vtq {
namespace {

// The regex with every capturing group made non-capturing.
std::u16string NoGroups(const std::u16string& regex) {
  std::u16string out;
  for (size_t k = 0; k < regex.size(); ++k) {
    out += regex[k];
    if (regex[k] == u'\\' && k + 1 < regex.size()) {
      out += regex[++k];
    } else if (regex[k] == u'(' && (k + 1 >= regex.size() || regex[k + 1] != u'?')) {
      out += u"?:";
    }
  }
  return out;
}

TEST(MatchDfaFlavored, AgreesWithTheBacktrackerInEveryFlavor) {
  static const char16_t* const kChosen[] = {
      u"\\b\\w+\\b", u"(?m)^\\w*$",  u"a|ab",        u"\\s{2,}", u"(?i)k\\w*?x|K", u"[^a]*a",
      u"$",         u"\\B.",        u"(\\w+)\\s(\\w)", u"x*",     u"\\Z|\\z",      u"(?s).{2,3}?\\b"};
  TRegexCompilerFlavored compiler(false);
  int compared = 0, differences = 0, used = 0;
  for (int flavor = 0; flavor < kRegexFlavorCount; ++flavor) {
    testing::RegexGenerator gen(uint32_t(20261216 + flavor));
    std::mt19937 rng(uint32_t(flavor) * 7919u + 11u);
    for (int i = 0; i < 24; ++i) {
      int groups = 0;
      std::u16string regex = gen.Next(groups);
      if (i % 3 == 0) regex = kChosen[rng() % (sizeof(kChosen) / sizeof(kChosen[0]))];
      // The automaton serves the patterns without groups: most lose theirs.
      if (i % 4 != 3) regex = NoGroups(regex);
      TRegexOptionsFlavored options = testing::PlainOptions();
      options.CaseInsensitive = rng() % 3 == 0;
      options.MultiLine = rng() % 3 == 0;
      options.DotAll = rng() % 4 == 0;
      options.MultiLineBreaks = TRegexOptionsMultiLineBreaks(rng() % kMultiLineBreaksCount);
      std::unique_ptr<TPattern> plainPattern = testing::CompileFlavored(compiler, flavor, regex, options);
      std::unique_ptr<TPattern> dfaPattern = testing::CompileFlavored(compiler, flavor, regex, options);
      if (!plainPattern || !dfaPattern) continue;
      TPatternMatcher plain(std::move(plainPattern)), dfa(std::move(dfaPattern));
      plain.UseMatchDfa = false;
      dfa.MatchDfaMinUnits = 0;
      const std::u16string text = testing::RandomText(rng, int(rng() % 60));
      // One store per regex, each in turn.
      std::vector<testing::TSubjectStore> stores = testing::SubjectStores(text);
      {
        testing::TSubjectStore& store = stores[size_t(i) % stores.size()];
        TKVEditorData& subject = *store.Data;
        const std::string want = testing::CaptureStacks(plain, subject, 0, subject.Size, false);
        if (plain.Status == pmsCatastrophicBacktracking) continue;
        const std::string got = testing::CaptureStacks(dfa, subject, 0, subject.Size, false);
        if (TPatternMatcherProbe(dfa).MatchDfaOn()) ++used;
        ++compared;
        if (got != want && ++differences <= 20) {
          ADD_FAILURE() << store.Name << ", flavor " << flavor << ", line breaks " << int(options.MultiLineBreaks)
                        << ", caseless " << options.CaseInsensitive << ", multi-line " << options.MultiLine
                        << ": regex \"" << testing::U8(regex) << "\" on \"" << testing::U8(text)
                        << "\":\n automaton   " << got << "\n backtracker " << want;
        }
      }
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
  EXPECT_GT(compared, 12 * kRegexFlavorCount);
  EXPECT_GT(used, compared / 4);
}

}  // namespace
}  // namespace vtq
