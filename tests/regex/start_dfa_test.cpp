// The start automaton: which patterns get one, and that what it passes over
// never changes a result when its table is cleared again and again, when it
// gives up (too many live starts), and on the regexes whose failed runs
// backtrack exponentially, which it answers with one pass over the subject.
// The differential tests beside the visited bits (visited_starts_test.cpp,
// and under every flavor) compare it on generated regexes and every store.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "buffer/unicode_string_data.h"
#include "compiler_test_util.h"
#include "match_sequence.h"
#include "regex/regex_compiler.h"
#include "tests/pattern/matcher_builder.h"

namespace vtq {
namespace {

std::unique_ptr<TPatternMatcher> Matcher(const std::u16string& regex, bool automaton, int64_t cap) {
  TRegexCompiler compiler(false);
  auto m = std::make_unique<TPatternMatcher>(compiler.CompileWithOptions(regex, TRegexOptions()));
  m->UseStartDfa = automaton;
  m->StartDfaAtOnce = automaton;
  m->StartDfaMemoryCap = cap;
  // The search for a required literal ("=" in "(\w+)=(\w+)") would pass
  // over the starts the automaton is here to pass over.
  m->UseLiteralPrefilter = false;
  return m;
}

TEST(StartDfa, PatternsItCannotReadKeepTheBacktrackerAlone) {
  const struct {
    const char16_t* Regex;
    bool Automaton;
  } cases[] = {
      {u"abc", true},          {u"\\b\\w+ing\\b", true}, {u"(?i)stra\u00DFe|\u4E2D", true},
      {u"(?<=a)b+(?!c)", true}, {u"(?m)^[ \\t]+$", true}, {u"(\\w)\\1", false},
      {u"a\\Rb", false},       {u"^abc", true},
  };
  TKVEditorDataUnicodeString subject(u"xx abc ding\r\nab  \n");
  for (const auto& c : cases) {
    std::unique_ptr<TPatternMatcher> m = Matcher(c.Regex, true, TStartDfa::kDefaultMemoryCap);
    ASSERT_TRUE(m->Pattern) << testing::U8(c.Regex);
    m->FindInData(&subject);
    TPatternMatcherProbe probe(*m);
    EXPECT_EQ(probe.StartDfa() != nullptr, c.Automaton) << testing::U8(c.Regex);
  }
}

// Regexes with many automaton states (the unit nine places before a "c"
// decides), with many live starts, and words, over long random subjects:
// a table of the smallest size is cleared many times or given up, and the
// matches are those of a matcher without the automaton.
TEST(StartDfa, ClearedOrAbandonedTablesKeepEveryMatch) {
  std::mt19937 rng(20261215);
  const char16_t* const regexes[] = {u"[ab]*a[ab]{8}c", u"a(?:a|b){6}c|b{3,}c", u"a[^c]{70}c",
                                     u"\\b[ab]{2,5}c\\b", u"(?:ab|ba)+c"};
  const char16_t alphabet[] = {u'a', u'b', u'a', u'b', u'c', u' '};
  std::u16string text;
  for (int k = 0; k < 60000; ++k) text += alphabet[rng() % 6];
  TKVEditorDataUnicodeString subject(text);
  int cleared = 0;
  for (const char16_t* regex : regexes) {
    std::unique_ptr<TPatternMatcher> plain = Matcher(regex, false, 0);
    const std::string want = testing::Matches(*plain, subject, 0, 0, subject.Size, false);
    for (const int64_t cap : {int64_t(0), TStartDfa::kDefaultMemoryCap}) {
      std::unique_ptr<TPatternMatcher> m = Matcher(regex, true, cap);
      EXPECT_EQ(testing::Matches(*m, subject, 0, 0, subject.Size, false), want) << testing::U8(regex) << " cap " << cap;
      TPatternMatcherProbe probe(*m);
      if (probe.StartDfa() != nullptr && probe.StartDfa()->Clears() > 0) ++cleared;
    }
  }
  EXPECT_GT(cleared, 0);
  // Every "a" of a long run is a live start of its own: too many to follow.
  std::unique_ptr<TPatternMatcher> m = Matcher(u"a[^x]{100}b", true, TStartDfa::kDefaultMemoryCap);
  TKVEditorDataUnicodeString run(std::u16string(300, u'a') + u"b");
  ASSERT_TRUE(m->FindInData(&run));
  EXPECT_EQ(m->MatchStart.Offset, 2 * 199);
  EXPECT_FALSE(TPatternMatcherProbe(*m).StartDfaInUse());
}

// With no match anywhere, the backtracker never runs; with one at the end,
// it runs once, from the first start. A matcher that switches the automaton
// on only once failed runs cost answers the same without the step limit.
TEST(StartDfa, ExponentialRegexesTakeOnePass) {
  const struct {
    const char16_t* Regex;
    const char16_t* Tail;
    bool Found;
  } cases[] = {
      {u"(a|a)*b", u"", false},  {u"(a|a)*b", u"b", true},   {u"(a*)*b", u"", false},
      {u"(a*)*b", u"b", true},   {u"(a|aa)*c", u"", false},  {u"(a|aa)*c", u"c", true},
  };
  for (const auto& c : cases) {
    const std::u16string text = std::u16string(100000, u'a') + c.Tail;
    std::unique_ptr<TPatternMatcher> m = Matcher(c.Regex, true, TStartDfa::kDefaultMemoryCap);
    TKVEditorDataUnicodeString subject(text);
    const bool found = m->FindInData(&subject);
    EXPECT_EQ(m->Status.load(), pmsNone) << testing::U8(c.Regex);
    ASSERT_EQ(found, c.Found) << testing::U8(c.Regex) << " then " << testing::U8(c.Tail);
    const int64_t steps = TPatternMatcherProbe(*m).SearchBacktrackCount();
    if (found) {
      EXPECT_EQ(m->MatchStart.Offset, 0);
      EXPECT_EQ(m->MatchEnd.Offset, 2 * int32_t(text.size()));
      EXPECT_LT(steps, 8 * int64_t(text.size())) << testing::U8(c.Regex);
    } else {
      EXPECT_EQ(steps, 0) << testing::U8(c.Regex);
    }
    // Switched on by the cost of the first failed runs, it answers the same.
    std::unique_ptr<TPatternMatcher> later = Matcher(c.Regex, true, TStartDfa::kDefaultMemoryCap);
    later->StartDfaAtOnce = false;
    EXPECT_EQ(later->FindInData(&subject), c.Found) << testing::U8(c.Regex);
    EXPECT_EQ(later->Status.load(), pmsNone) << testing::U8(c.Regex);
  }
}

// The automaton comes in by itself once failed runs have cost more than it
// would: also where each run fails after a step or two but there are many of
// them (a blank not at a line's end, a word without "=" after it), since
// every run costs more than its steps. Where every run matches the
// backtracker keeps the search alone, and where matches follow close
// together after the automaton came in, it goes out again. Either way the
// matches are those of a matcher without the automaton.
TEST(StartDfa, ManyCheapFailedRunsBringTheAutomatonIn) {
  std::mt19937 rng(20261216);
  std::u16string words;
  for (int k = 0; k < 3000; ++k) {
    for (int n = 1 + int(rng() % 7); n > 0; --n) words += char16_t(u'a' + rng() % 26);
    words += k % 400 == 399 ? u"  \n" : u" ";
  }
  // One "=" at the end: without any the search ends at once (every match
  // needs one).
  const std::u16string oneSign = words + u"x=y";
  std::u16string pairs = words;
  for (int k = 0; k < 300; ++k) pairs += u"key" + std::u16string(1, char16_t(u'a' + k % 26)) + u"=v ";
  const struct {
    const char16_t* Regex;
    const std::u16string& Text;
    bool Built;  // the automaton came in
    bool On;     // and is in use at the end
  } cases[] = {
      {u"(?m)[ \\t]+$", words, true, true}, {u"(\\w+)=(\\w*)", oneSign, true, true},
      {u"(\\w+)=(\\w*)", pairs, true, false}, {u"\\w+", words, false, false},
      {u"\\b\\w+\\b", words, false, false},
      // A chain, whose runs the chain runner makes (capturing groups around
      // repetitions), has no failed run charged beyond its steps, which
      // here are one per start.
      {u"(\\w+)=(\\w+)", oneSign, false, false},
  };
  auto spans = [](TPatternMatcher& m, TKVEditorDataUnicodeString& subject) {
    std::string out;
    for (bool ok = m.FindInData(&subject); ok; ok = m.FindNext())
      out += std::to_string(m.MatchStart.Offset) + "-" + std::to_string(m.MatchEnd.Offset) + ";";
    return out + "status " + std::to_string(int(m.Status.load()));
  };
  for (const auto& c : cases) {
    TKVEditorDataUnicodeString subject(c.Text);
    std::unique_ptr<TPatternMatcher> m = Matcher(c.Regex, true, TStartDfa::kDefaultMemoryCap);
    m->StartDfaAtOnce = false;
    // (The match automaton would rule the failed starts out before any run.)
    m->UseMatchDfa = false;
    std::unique_ptr<TPatternMatcher> plain = Matcher(c.Regex, false, TStartDfa::kDefaultMemoryCap);
    EXPECT_EQ(spans(*m, subject), spans(*plain, subject)) << testing::U8(c.Regex);
    TPatternMatcherProbe probe(*m);
    EXPECT_EQ(probe.StartDfa() != nullptr, c.Built) << testing::U8(c.Regex);
    EXPECT_EQ(probe.StartDfaOn(), c.On) << testing::U8(c.Regex);
  }
}

}  // namespace
}  // namespace vtq
