// The fast paths that skip whole runs over a UTF-16 string store (a run after
// a possessive first run that failed, a start where every alternative of a
// list of literals fails at once) must leave every observable result as the
// general path leaves it: the find-next sequence with its spans, the status,
// where a failed search made its last attempt, and the steps each find
// counted against the search's allowance, so that a search that runs out of
// it stops at the same place either way. The start automaton is off here:
// it passes over starts that the fast paths' own scans count, so with it
// the two paths count different steps for the same spans.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "buffer/unicode_string_data.h"
#include "compiler_test_util.h"
#include "regex/regex_compiler.h"
#include "subject_stores.h"
#include "tests/pattern/matcher_builder.h"

namespace vtq {
namespace {

// Every find of a find-next loop: group 0's span and the steps the find
// counted; then the status and where the last find made its last attempt.
std::string Trace(TPatternMatcher& m, TKVEditorData& subject, int32_t from, int32_t to, bool limit) {
  std::string out;
  int n = 0;
  bool ok = m.FindFrom(from, to, &subject, limit);
  for (;; ok = m.FindNext(), ++n) {
    out += "steps " + std::to_string(TPatternMatcherProbe(m).SearchBacktrackCount()) + " ";
    if (!ok || n >= 64) break;
    TPatternGroup* g = m.GroupByNumber(0);
    out += "(" + std::to_string(g->GetStart().Offset) + "," + std::to_string(g->GetStop().Offset) + ");";
  }
  return out + "status " + std::to_string(int(m.Status.load())) + " last attempt " + std::to_string(m.FoundOffset);
}

struct Generated {
  std::u16string Regex;
  bool Caseless;
};

// Lists of literals over a small alphabet, so that many starts agree with
// some alternative in the first unit or two and fail later; some with a
// group, a class or a capture after the first character, some caseless; and
// patterns that begin with a repeated class followed by what the class does
// not hold.
Generated Next(std::mt19937& rng) {
  auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
  const char16_t letters[] = {u'a', u'b', u'c', u'A', u'k'};
  auto word = [&](int minLength) {
    std::u16string w;
    const int length = minLength + pick(4);
    for (int i = 0; i < length; ++i) w += letters[pick(5)];
    return w;
  };
  Generated g{u"", pick(4) == 0};
  if (pick(3) != 0) {
    const int count = 2 + pick(4);
    for (int i = 0; i < count; ++i) {
      if (i > 0) g.Regex += u"|";
      std::u16string w = word(1);
      switch (pick(6)) {
        case 0: w += u"(?:b|ca)"; break;
        case 1: w += u"[bc]"; break;
        case 2: w = w.substr(0, 1) + u"(" + w.substr(1) + u"b)"; break;
        case 3: w += u"+"; break;
        default: break;
      }
      g.Regex += w;
    }
    if (pick(5) == 0) g.Regex = u"(?:" + g.Regex + u")" + word(1);
  } else {
    const char16_t* const firsts[] = {u"[ab]+", u"[a-c]++", u"[abk]*", u"a+", u"[^ c]+", u"\\w+", u"[ab]{2,}"};
    const char16_t* const rests[] = {u"c", u"@b", u"c[ab]+b", u"(c)", u"\\b", u"$", u" ?c", u"(?=c)", u"c|b"};
    g.Regex = std::u16string(firsts[pick(7)]) + rests[pick(9)];
  }
  return g;
}

TEST(FastPathSteps, SkippedRunsLeaveResultsStatusAndStepsAsTheGeneralPath) {
  std::mt19937 rng(20261214);
  const char16_t alphabet[] = {u'a', u'b', u'c', u'A', u'k', 0x212A, u' ', u'@', u'\n'};
  TRegexCompiler compiler(false);
  int compared = 0, differences = 0;
  for (int i = 0; i < 1500; ++i) {
    const Generated g = Next(rng);
    TRegexOptions options(false, g.Caseless, false);
    std::unique_ptr<TPattern> fastPattern = compiler.CompileWithOptions(g.Regex, options);
    std::unique_ptr<TPattern> generalPattern = compiler.CompileWithOptions(g.Regex, options);
    ASSERT_TRUE(fastPattern && generalPattern) << testing::U8(g.Regex);
    TPatternMatcher fast(std::move(fastPattern)), general(std::move(generalPattern));
    general.FastPaths = false;
    fast.UseStartDfa = general.UseStartDfa = false;
    // Every third case has a small allowance, which long subjects run out of.
    if (i % 3 == 0) fast.SearchStepBase = general.SearchStepBase = int64_t(rng() % 40);
    for (int s = 0; s < 3; ++s) {
      std::u16string text;
      const int length = int(rng() % 60);
      for (int k = 0; k < length; ++k) text += alphabet[rng() % (sizeof(alphabet) / sizeof(alphabet[0]))];
      TKVEditorDataUnicodeString subject(text);
      int32_t from = 0, to = subject.Size;
      if (s > 0 && length > 0) {
        from = 2 * int32_t(rng() % uint32_t(length + 1));
        to = from + 2 * int32_t(rng() % uint32_t(length - from / 2 + 1));
      }
      const std::string want = Trace(general, subject, from, to, s == 2);
      const std::string got = Trace(fast, subject, from, to, s == 2);
      ++compared;
      if (got != want && ++differences <= 20) {
        ADD_FAILURE() << "regex \"" << testing::U8(g.Regex) << "\" (caseless " << g.Caseless << ") on \""
                      << testing::U8(text) << "\" from " << from << " to " << to << ": fast " << got
                      << ", general " << want;
      }
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
}

// A possessive first run inside groups entered once (a capture around the
// first token, say), followed by tokens that count steps before they fail
// (captures, alternatives, lazy and optional repeats): the starts inside a
// failed run are passed over with the steps their runs would count, so
// spans, statuses, last attempts and steps stay as the general path's, also
// where the allowance runs out among them.
TEST(FastPathSteps, StartsInsideAFailedFirstRunInGroupsCountTheirSteps) {
  std::mt19937 rng(20261217);
  const char16_t* const firsts[] = {u"[ab]+", u"\\w+", u"[^ c]{2,}", u"a+", u"[abk]{2,5}", u"[^ @]{3,}"};
  const char16_t* const opens[] = {u"(", u"(?:", u"((", u"(?>", u"(?<n>"};
  const char16_t* const closes[] = {u")", u")", u"))", u")", u")"};
  const char16_t* const rests[] = {u"=(\\w+)", u"(?:c|b@)", u"(?:c|bb)a", u"\\s+(c)", u"c*?@", u"(?=c)c",
                                   u" ?(c|@)", u"(@|k)+c", u" (\\w)\\w*c"};
  const char16_t alphabet[] = {u'a', u'b', u'c', u'k', u'A', u' ', u'@', u'=', 0x212A};
  TRegexCompiler compiler(false);
  int compared = 0, differences = 0;
  for (int i = 0; i < 600; ++i) {
    const size_t group = rng() % 5;
    const std::u16string regex = std::u16string(opens[group]) + firsts[rng() % 6] + closes[group] + rests[rng() % 9];
    const bool caseless = rng() % 4 == 0;
    const int64_t base = i % 3 == 0 ? int64_t(rng() % 60) : kSearchStepBase;
    for (int s = 0; s < 3; ++s) {
      std::u16string text;
      const int length = int(rng() % 120);
      for (int k = 0; k < length; ++k) {
        // Runs of word letters between a few others.
        const uint32_t r = rng() % 16;
        text += r < 10 ? alphabet[r % 5] : alphabet[r % 9];
      }
      std::string results[2];
      for (int fastPaths = 0; fastPaths < 2; ++fastPaths) {
        TPatternMatcher m(compiler.CompileWithOptions(regex, TRegexOptions(false, caseless, false)));
        ASSERT_TRUE(m.Pattern) << testing::U8(regex);
        m.FastPaths = fastPaths == 1;
        m.UseStartDfa = false;
        m.SearchStepBase = base;
        TKVEditorDataUnicodeString subject(text);
        results[fastPaths] = Trace(m, subject, 0, subject.Size, false);
      }
      ++compared;
      if (results[1] != results[0] && ++differences <= 20)
        ADD_FAILURE() << "regex \"" << testing::U8(regex) << "\" (caseless " << caseless << ") on \""
                      << testing::U8(text) << "\": fast " << results[1] << ", general " << results[0];
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
}

// Lists of alternatives tried in order, as the regex parser's grammars are:
// members that begin with a character, a class, a text, a line break or an
// anchor, some nested, some with the limit nearly spent. The ones that fail
// on the first unit are passed over without the stack; steps, spans and
// statuses must stay as the general path counts them.
TEST(FastPathSteps, AlternativesFailingOnTheirFirstUnitArePassedOverExactly) {
  std::mt19937 rng(20261215);
  const char16_t* const members[] = {u"a", u"b+", u"[bc]", u"[^a]", u"\\R", u"\\n", u"abc", u"(?i:ka)", u"k{2}",
                                     u"$", u"\\b", u"(b)", u"(?:c|a)b", u"\\s", u".", u"a*", u"(?=c)b", u"@"};
  const char16_t alphabet[] = {u'a', u'b', u'c', u'k', u'K', u' ', u'@', u'\n', u'\r'};
  TRegexCompiler compiler(false);
  int differences = 0;
  for (int i = 0; i < 800; ++i) {
    std::u16string regex;
    const int count = 2 + int(rng() % 6);
    for (int k = 0; k < count; ++k) {
      if (k > 0) regex += u"|";
      regex += members[rng() % (sizeof(members) / sizeof(members[0]))];
    }
    if (rng() % 3 == 0) regex = u"(?:" + regex + u")+c?";
    std::u16string text;
    const int length = int(rng() % 40);
    for (int k = 0; k < length; ++k) text += alphabet[rng() % (sizeof(alphabet) / sizeof(alphabet[0]))];
    std::string results[2];
    const int64_t base = i % 2 == 0 ? int64_t(rng() % 30) : kSearchStepBase;
    for (int fastPaths = 0; fastPaths < 2; ++fastPaths) {
      TPatternMatcher m(compiler.CompileWithOptions(regex, TRegexOptions()));
      ASSERT_TRUE(m.Pattern) << testing::U8(regex);
      m.FastPaths = fastPaths == 1;
      m.UseStartDfa = false;
      m.SearchStepBase = base;
      TKVEditorDataUnicodeString subject(text);
      results[fastPaths] = Trace(m, subject, 0, subject.Size, false);
    }
    if (results[1] != results[0] && ++differences <= 20)
      ADD_FAILURE() << "regex \"" << testing::U8(regex) << "\" on \"" << testing::U8(text) << "\": fast "
                    << results[1] << ", general " << results[0];
  }
  EXPECT_EQ(differences, 0);
}

// A matcher whose pattern never changes (a grammar's) keeps what it learnt
// about its lists from search to search: one such matcher runs the same list
// over several subjects, with the allowance nearly spent in some, and must
// trace each as a fresh matcher on the general path does.
TEST(FastPathSteps, AFixedPatternPassesOverAlternativesAlikeInLaterSearches) {
  std::mt19937 rng(20261216);
  const char16_t* const members[] = {u"a", u"b+", u"[bc]", u"[^a]", u"\\R", u"abc", u"(?i:ka)", u"k{2}",
                                     u"$", u"(b)", u"(?:c|a)b", u"\\s", u"a*", u"@", u"\\x{100}"};
  const char16_t alphabet[] = {u'a', u'b', u'c', u'k', u'K', u' ', u'@', u'\n', 0x100, 0x212A};
  TRegexCompiler compiler(false);
  int differences = 0;
  for (int i = 0; i < 300; ++i) {
    std::u16string regex;
    const int count = 2 + int(rng() % 10);
    for (int k = 0; k < count; ++k) {
      if (k > 0) regex += u"|";
      regex += members[rng() % (sizeof(members) / sizeof(members[0]))];
    }
    if (rng() % 3 == 0) regex = u"(?:" + regex + u")+c?";
    TPatternMatcher fixed(compiler.CompileWithOptions(regex, TRegexOptions()));
    ASSERT_TRUE(fixed.Pattern) << testing::U8(regex);
    fixed.FixedPattern = true;
    fixed.UseStartDfa = false;
    for (int s = 0; s < 4; ++s) {
      std::u16string text;
      const int length = int(rng() % 60);
      for (int k = 0; k < length; ++k) text += alphabet[rng() % (sizeof(alphabet) / sizeof(alphabet[0]))];
      const int64_t base = s % 2 == 1 ? int64_t(rng() % 40) : kSearchStepBase;
      TPatternMatcher general(compiler.CompileWithOptions(regex, TRegexOptions()));
      general.FastPaths = false;
      general.UseStartDfa = false;
      general.SearchStepBase = fixed.SearchStepBase = base;
      TKVEditorDataUnicodeString subject(text);
      const std::string want = Trace(general, subject, 0, subject.Size, false);
      const std::string got = Trace(fixed, subject, 0, subject.Size, false);
      if (got != want && ++differences <= 20)
        ADD_FAILURE() << "regex \"" << testing::U8(regex) << "\" on \"" << testing::U8(text) << "\" (search " << s
                      << "): fixed " << got << ", general " << want;
    }
  }
  EXPECT_EQ(differences, 0);
}

// The cases the skips are for, on subjects long enough to skip many runs.
TEST(FastPathSteps, EmailAndNameListsOverLongerText) {
  const char16_t* const regexes[] = {
      u"[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}",
      u"Apache|Mozilla|Artistic|Lesser|General",
      u"(?i)apache|mozilla|artistic|lesser|general",
      u"Ab|Ac|Ad(?:e|f)",
  };
  std::u16string text;
  for (int i = 0; i < 200; ++i)
    text += u"GNU Lesser General Public License, Mozilla Public License, Apache Ad Adf ab@cd.ef "
            u"a.b@c, Adelaide Acme AB-Ab someone@example.org\n";
  TRegexCompiler compiler(false);
  for (const char16_t* regex : regexes) {
    for (const int64_t base : {int64_t(100000000), int64_t(500)}) {
      std::string results[2];
      for (int fastPaths = 0; fastPaths < 2; ++fastPaths) {
        TPatternMatcher m(compiler.CompileWithOptions(regex, TRegexOptions()));
        m.FastPaths = fastPaths == 1;
        m.UseStartDfa = false;
      m.UseStartDfa = false;
        m.SearchStepBase = base;
        TKVEditorDataUnicodeString subject(text);
        results[fastPaths] = Trace(m, subject, 0, subject.Size, false);
      }
      EXPECT_EQ(results[1], results[0]) << testing::U8(regex) << " with an allowance of " << base;
    }
  }
}

// Lookaheads whose body begins with a character, a class, a text or a line
// break are decided from the unit at the position where that token refuses
// it, without entering them; some may not be (an alternative in the body, a
// capture, an optional first token, a repeated or lazy lookahead). Over each
// kind of store, some with the allowance nearly spent, the spans, statuses,
// last attempts and steps must stay as the general path's.
TEST(FastPathSteps, LookaheadsRefusedByTheirFirstUnitAreDecidedExactly) {
  std::mt19937 rng(20261218);
  const char16_t* const befores[] = {u"\\b", u"", u"\\w", u"a+", u"(?:b|c)", u"(\\w)", u"k"};
  const char16_t* const looks[] = {u"(?!the\\b)", u"(?=c)", u"(?!a)", u"(?=[bc]k)", u"(?!ab|c)", u"(?!(b))",
                                   u"(?=\\s)", u"(?!k*c)", u"(?i:(?!ka))", u"(?=a\\b)", u"(?!\\R)", u"(?!b)(?=c)",
                                   u"(?!\\x{100})", u"(?=(?:a|b)c)", u"(?!@)(?=[^ ])"};
  const char16_t* const afters[] = {u"\\w{3}\\b", u"\\w+", u"c", u"", u"(a)", u"a|b", u"\\s*@", u"[abc]+?k"};
  const char16_t alphabet[] = {u'a', u'b', u'c', u'k', u'K', u't', u'h', u'e', u' ', u'@', u'\n', 0x100};
  TRegexCompiler compiler(false);
  int compared = 0, differences = 0;
  for (int i = 0; i < 500; ++i) {
    const std::u16string regex = std::u16string(befores[rng() % 7]) + looks[rng() % 15] + afters[rng() % 8];
    const bool caseless = rng() % 5 == 0;
    // Every third search may take only this many steps in all (the
    // allowance also grows by 64 per character of the subject), so that it
    // runs out at every kind of step, a lookahead's entry among them.
    const int64_t spend = i % 3 == 0 ? int64_t(rng() % 60) : -1;
    std::u16string text;
    const int length = int(rng() % 70);
    for (int k = 0; k < length; ++k) text += alphabet[rng() % (sizeof(alphabet) / sizeof(alphabet[0]))];
    for (testing::TSubjectStore& store : testing::SubjectStores(text)) {
      const int64_t chars = store.Data->Size / std::max<int32_t>(store.Data->MinCharBytes, 1);
      const int64_t base = spend >= 0 ? spend - 64 * chars : kSearchStepBase;
      std::string results[2];
      for (int fastPaths = 0; fastPaths < 2; ++fastPaths) {
        TPatternMatcher m(compiler.CompileWithOptions(regex, TRegexOptions(false, caseless, false)));
        ASSERT_TRUE(m.Pattern) << testing::U8(regex);
        m.FastPaths = fastPaths == 1;
        m.UseStartDfa = false;
        m.SearchStepBase = base;
        results[fastPaths] = Trace(m, *store.Data, 0, store.Data->Size, false);
      }
      ++compared;
      if (results[1] != results[0] && ++differences <= 20)
        ADD_FAILURE() << "regex \"" << testing::U8(regex) << "\" (caseless " << caseless << ") on \""
                      << testing::U8(text) << "\" in the " << store.Name << " store: fast " << results[1]
                      << ", general " << results[0];
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
}

// The answers kept per lookahead for a search tell the subject's end from
// the unit U+0000 and from every other unit: greedy runs that reach the end
// and give characters back test the same lookahead at the end first and at
// the units before it after.
TEST(FastPathSteps, LookaheadAnswersKeptForASearchTellTheEndFromEveryUnit) {
  const char16_t* const regexes[] = {u"a.*(?=[^b]\\x00?)", u"a\\w*(?![^b]\\x00?)", u"a[^x]*(?=\\x00b?)",
                                     u"a.*(?!\\x00a?|$)", u"(?s)a.*(?=[^b]a?)x?"};
  const std::u16string subjects[] = {std::u16string(u"a") + u'\0', std::u16string(u"xa") + u'\0' + u"b",
                                     std::u16string(u"a\0\0", 3), u"ab", u"a", std::u16string(u"a\0a") + u'\0'};
  TRegexCompiler compiler(false);
  for (const char16_t* regex : regexes) {
    for (const std::u16string& text : subjects) {
      for (testing::TSubjectStore& store : testing::SubjectStores(text)) {
        std::string results[2];
        for (int fastPaths = 0; fastPaths < 2; ++fastPaths) {
          TPatternMatcher m(compiler.CompileWithOptions(regex, TRegexOptions()));
          ASSERT_TRUE(m.Pattern) << testing::U8(regex);
          m.FastPaths = fastPaths == 1;
          // (The backtracker's run: the match automaton takes lookaheads of fixed width.)
          m.UseStartDfa = m.UseMatchDfa = false;
          results[fastPaths] = Trace(m, *store.Data, 0, store.Data->Size, false);
        }
        EXPECT_EQ(results[1], results[0]) << testing::U8(regex) << " over " << text.size() << " units in the "
                                          << store.Name << " store";
      }
    }
  }
}

// What a caller may change between two finds of a search over a UTF-16
// string (the text, its length, the bounds, the fast paths): the next find
// must see it, as the general path does, and never read the units where the
// string held them before.
TEST(FastPathSteps, ANextFindSeesWhatChangedSinceTheLast) {
  struct Change {
    const char* Name;
    void (*Apply)(TPatternMatcher& m, TKVEditorDataUnicodeString& s);
  };
  const Change changes[] = {
      {"nothing", [](TPatternMatcher&, TKVEditorDataUnicodeString&) {}},
      {"a longer text", [](TPatternMatcher&, TKVEditorDataUnicodeString& s) {
         s.SetText(s.Text + std::u16string(300, u'x') + u" Tail end");
       }},
      {"a shorter text", [](TPatternMatcher& m, TKVEditorDataUnicodeString& s) {
         s.SetText(s.Text.substr(0, 30));
         m.SearchEnd.Offset = m.SubjectEnd = s.Size;
       }},
      {"the text moved to a larger block", [](TPatternMatcher&, TKVEditorDataUnicodeString& s) {
         s.Text.reserve(4 * s.Text.capacity() + 64);
       }},
      {"units replaced in place", [](TPatternMatcher&, TKVEditorDataUnicodeString& s) {
         PosKVEdit at;
         at.Offset = 40;
         s.ReplaceStringAt(at, 50, u"QQ Q!Q");
       }},
      {"the search's end moved back", [](TPatternMatcher& m, TKVEditorDataUnicodeString&) { m.SearchEnd.Offset = 60; }},
      {"the search's end odd", [](TPatternMatcher& m, TKVEditorDataUnicodeString&) { m.SearchEnd.Offset = 61; }},
      {"the subject's end moved back", [](TPatternMatcher& m, TKVEditorDataUnicodeString&) { m.SubjectEnd = 70; }},
      {"the subject's start moved on", [](TPatternMatcher& m, TKVEditorDataUnicodeString&) { m.SubjectStart = 24; }},
      {"the last match's end odd", [](TPatternMatcher& m, TKVEditorDataUnicodeString&) { m.MatchEnd.Offset |= 1; }},
      {"fast paths off", [](TPatternMatcher& m, TKVEditorDataUnicodeString&) { m.FastPaths = false; }},
  };
  const char16_t* const regexes[] = {u"\\w+", u"\\b[A-Z]\\w*\\b", u"[^ ]+", u"Ta|il", u"\\b(?!is\\b)\\w\\w\\b"};
  const std::u16string text = u"This is A line of Text, with Words and more words. Is it? Then another Line";
  TRegexCompiler compiler(false);
  for (const Change& change : changes) {
    for (const char16_t* regex : regexes) {
      std::string results[2];
      for (int fastPaths = 0; fastPaths < 2; ++fastPaths) {
        TPatternMatcher m(compiler.CompileWithOptions(regex, TRegexOptions()));
        ASSERT_TRUE(m.Pattern) << testing::U8(regex);
        m.FastPaths = fastPaths == 1;
        TKVEditorDataUnicodeString subject(text);
        std::string& out = results[fastPaths];
        bool ok = m.FindInData(&subject);
        for (int n = 0; ok && n < 40; ++n) {
          out += "(" + std::to_string(m.MatchStart.Offset) + "," + std::to_string(m.MatchEnd.Offset) + ")";
          if (n == 1) change.Apply(m, subject);
          ok = m.FindNext();
        }
        out += " status " + std::to_string(int(m.Status.load()));
      }
      EXPECT_EQ(results[1], results[0]) << change.Name << ", regex " << testing::U8(regex);
    }
  }
}

}  // namespace
}  // namespace vtq
