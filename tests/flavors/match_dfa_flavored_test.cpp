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

// Searches Store with the regex compiled in the flavor, once with the
// backtracker alone and once with the match automaton taking every subject,
// and reports a difference (the first 20 of Differences). Seen is called
// with the automaton's matcher after its search. False where the regex did
// not compile or the backtracker gave up.
template <class TSeen>
bool CompareWithTheBacktracker(TRegexCompilerFlavored& compiler, int flavor, const std::u16string& regex,
                               const TRegexOptionsFlavored& options, testing::TSubjectStore& store,
                               const std::u16string& text, int& differences, TSeen seen) {
  std::unique_ptr<TPattern> plainPattern = testing::CompileFlavored(compiler, flavor, regex, options);
  std::unique_ptr<TPattern> dfaPattern = testing::CompileFlavored(compiler, flavor, regex, options);
  if (!plainPattern || !dfaPattern) return false;
  TPatternMatcher plain(std::move(plainPattern)), dfa(std::move(dfaPattern));
  plain.UseMatchDfa = false;
  dfa.MatchDfaMinUnits = 0;
  TKVEditorData& subject = *store.Data;
  const std::string want = testing::CaptureStacks(plain, subject, 0, subject.Size, false);
  if (plain.Status == pmsCatastrophicBacktracking) return false;
  const std::string got = testing::CaptureStacks(dfa, subject, 0, subject.Size, false);
  seen(dfa);
  if (got != want && ++differences <= 20) {
    ADD_FAILURE() << store.Name << ", flavor " << flavor << ", line breaks " << int(options.MultiLineBreaks)
                  << ", caseless " << options.CaseInsensitive << ", multi-line " << options.MultiLine
                  << ": regex \"" << testing::U8(regex) << "\" on \"" << testing::U8(text)
                  << "\":\n automaton   " << got << "\n backtracker " << want;
  }
  return true;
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
      const std::u16string text = testing::RandomText(rng, int(rng() % 60));
      // One store per regex, each in turn.
      std::vector<testing::TSubjectStore> stores = testing::SubjectStores(text);
      if (CompareWithTheBacktracker(compiler, flavor, regex, options, stores[size_t(i) % stores.size()], text,
                                    differences,
                                    [&](TPatternMatcher& dfa) { used += TPatternMatcherProbe(dfa).MatchDfaOn(); }))
        ++compared;
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
  EXPECT_GT(compared, 12 * kRegexFlavorCount);
  EXPECT_GT(used, compared / 4);
}

// Lines of random text joined by every kind of line break, CR LF and LF CR
// among them, with empty lines and breaks at both ends now and then.
std::u16string LinesText(std::mt19937& rng) {
  static const char16_t* const kBreaks[] = {u"\n", u"\r", u"\r\n", u"\n\r", u"\u0085", u"\u2028",
                                            u"\u2029", u"\v",  u"\f",     u"\r\r\n"};
  std::u16string text;
  const int lines = int(rng() % 8);
  for (int k = 0; k <= lines; ++k) {
    if (k > 0 || rng() % 4 == 0) text += kBreaks[rng() % (sizeof(kBreaks) / sizeof(kBreaks[0]))];
    text += testing::RandomText(rng, int(rng() % 12));
  }
  return text;
}

// Regexes that may start only at a line start: their starts are found by
// the unit (or byte) before each (a line break of the flavor's choice) and
// the one at it, which must give the backtracker's matches under every
// choice of line breaks, every flavor, every store, and on the subject's
// first and last positions.
TEST(MatchDfaFlavored, LineStartsFoundByTheUnitBeforeAgree) {
  static const char16_t* const kLineAnchored[] = {
      u"^[^a-z\\n]+$", u"^\\s+$",  u"^.{2,}$",       u"^\\w+:?", u"^[A-Z ]{2,}$", u"^a",
      u"^\\s*\\d+\\.?", u"^[^\\r]", u"^(?:ab|a)\\b", u"^.",     u"^\\S*$",       u"^[\\s\\S]b"};
  TRegexCompilerFlavored compiler(false);
  int compared = 0, differences = 0, around = 0;
  for (int flavor = 0; flavor < kRegexFlavorCount; ++flavor) {
    testing::RegexGenerator gen(uint32_t(20261217 + flavor));
    std::mt19937 rng(uint32_t(flavor) * 104729u + 3u);
    for (int i = 0; i < 48; ++i) {
      int groups = 0;
      std::u16string regex = i % 2 == 0 ? std::u16string(kLineAnchored[size_t(i / 2) % std::size(kLineAnchored)])
                                        : u"^" + NoGroups(gen.Next(groups));
      TRegexOptionsFlavored options = testing::PlainOptions();
      options.MultiLine = true;
      options.CaseInsensitive = rng() % 4 == 0;
      options.DotAll = rng() % 4 == 0;
      options.MultiLineBreaks = TRegexOptionsMultiLineBreaks(i % kMultiLineBreaksCount);
      const std::u16string text = LinesText(rng);
      // The UTF-16 string store and, in turn, the UTF-8 and the single-byte
      // one: over units and over bytes the starts are found this way.
      std::vector<testing::TSubjectStore> stores = testing::SubjectStores(text);
      for (testing::TSubjectStore* store : {&stores[0], &stores[1 + size_t(i) % 2]}) {
        if (CompareWithTheBacktracker(compiler, flavor, regex, options, *store, text, differences,
                                      [&](TPatternMatcher& dfa) {
                                        const TPatternMatcherProbe probe(dfa);
                                        around += probe.MatchDfaOn() && probe.MatchDfaAroundOn();
                                      }))
          ++compared;
      }
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
  EXPECT_GT(compared, 2 * 24 * kRegexFlavorCount);
  // Most of them are searched this way.
  EXPECT_GT(around, compared / 3);
}

// Lookarounds of several characters whose tests take line breaks, any
// character and word characters (each flavor reads them its own way, under
// each choice of line breaks), before, inside and after anchored and
// repeated parts, over lines joined by every kind of line break, on every
// store.
TEST(MatchDfaFlavored, LookaroundsOfSeveralCharactersAgree) {
  static const char16_t* const kLooks[] = {
      u"(?<=\\n.)\\w+",     u"(?<=\\r\\n)[^\\n]*$", u"\\w+(?=\\r\\n)",   u"(?<!\\n\\n)^.+", u"(?<=.\\s)\\S\\w*",
      u"(?<=[.!?] )[A-Z]", u"\\w+(?!.\\n)",       u"^.(?=..$)",       u"(?<=\\W\\W)\\w", u"(?<=ab)\\s*$",
      u"\\S+(?= \\S$)",     u"(?<!\\r)\\n\\w{2}",  u"(?<=a\u2028)b",   u"(?<=\\d{2})\\D", u"(?!\\s\\s)\\s"};
  TRegexCompilerFlavored compiler(false);
  int compared = 0, differences = 0, used = 0;
  for (int flavor = 0; flavor < kRegexFlavorCount; ++flavor) {
    std::mt19937 rng(uint32_t(flavor) * 15485863u + 7u);
    for (int i = 0; i < 30; ++i) {
      const std::u16string regex = kLooks[size_t(i + flavor) % std::size(kLooks)];
      TRegexOptionsFlavored options = testing::PlainOptions();
      options.MultiLine = rng() % 4 != 0;
      options.CaseInsensitive = rng() % 4 == 0;
      options.DotAll = rng() % 4 == 0;
      options.MultiLineBreaks = TRegexOptionsMultiLineBreaks(i % kMultiLineBreaksCount);
      const std::u16string text = LinesText(rng) + LinesText(rng);
      std::vector<testing::TSubjectStore> stores = testing::SubjectStores(text);
      if (CompareWithTheBacktracker(compiler, flavor, regex, options, stores[size_t(i) % stores.size()], text,
                                    differences,
                                    [&](TPatternMatcher& dfa) { used += TPatternMatcherProbe(dfa).MatchDfaOn(); }))
        ++compared;
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
  EXPECT_GT(compared, 10 * kRegexFlavorCount);
  EXPECT_GT(used, compared / 4);
}

}  // namespace
}  // namespace vtq
