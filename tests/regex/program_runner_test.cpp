// The program runner: a matcher whose backreference regexes run through the
// depth-first run of their match program gives the find-next sequences of
// the backtracker alone, every group's whole capture stack included, on
// generated backreference regexes (numbered, named and relative references,
// references to groups that did not take part or come later, references
// inside their own group, caseless) over UTF-16, UTF-8 and single-byte
// subjects with characters outside ASCII, surrogate pairs and repeated
// stretches; and a start that costs the run too many steps is the
// backtracker's, with its statuses.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "buffer/unicode_string_data.h"
#include "compiler_test_util.h"
#include "match_sequence.h"
#include "regex/regex_compiler.h"
#include "regex/regex_search.h"
#include "subject_stores.h"
#include "tests/pattern/matcher_builder.h"

namespace vtq {
namespace {

using testing::CaptureStacks;

// Regexes of groups, references to them and the tests around them.
class BackrefRegexGenerator {
 public:
  explicit BackrefRegexGenerator(uint32_t seed) : Rng(seed) {}

  std::u16string Next() {
    Groups = 0;
    std::u16string r;
    const int n = 2 + Pick(4);
    for (int i = 0; i < n; ++i) r += Item(0);
    if (Pick(6) == 0) r += u"|" + Item(0) + Item(0);
    return r;
  }

 private:
  std::mt19937 Rng;
  int Groups = 0;

  int Pick(int n) { return int(Rng() % uint32_t(n)); }
  template <size_t N>
  const char16_t* PickOf(const char16_t* const (&items)[N]) {
    return items[Pick(int(N))];
  }
  static std::u16string Digit(int n) { return std::u16string(1, char16_t(u'0' + n)); }

  std::u16string Body(int depth) {
    static const char16_t* const bodies[] = {
        u"a",   u"b+",   u"\\w",  u"\\w+", u"\\w+?", u"[ab]*", u"k",  u"\u00E9", u".",  u"a|bb", u"\\d?",
        u"\\s", u"[^a]", u"\\S+", u"a*?",  u"\\p{L}", u"K",    u"ab", u"(?:a|)",  u"\\W"};
    std::u16string b = PickOf(bodies);
    if (depth < 2 && Pick(4) == 0) b += Item(depth + 1);
    return b;
  }

  // A reference to a group made so far (or, now and then, to one made
  // later or that does not exist yet): by number, by name or relative.
  std::u16string Reference() {
    if (Groups == 0 || Pick(8) == 0) return u"\\" + Digit(1 + Pick(3));
    const int g = 1 + Pick(Groups);
    switch (Pick(4)) {
      case 0: return u"\\k<n" + Digit(g) + u">";
      case 1: return u"\\g{-" + Digit(1 + Groups - g) + u"}";
      default: return u"\\" + Digit(g);
    }
  }

  std::u16string Item(int depth) {
    static const char16_t* const quantifiers[] = {u"?", u"*", u"+", u"{2}", u"??", u"{1,2}", u"+?"};
    switch (Pick(depth > 0 ? 6 : 9)) {
      case 0:
      case 1:
      case 2: {
        if (Groups >= 6) return Reference();
        const int g = ++Groups;
        std::u16string r = u"(?<n" + Digit(g) + u">" + Body(depth) + u")";
        if (Pick(3) == 0) r += PickOf(quantifiers);
        return r;
      }
      case 3:
      case 4: {
        std::u16string r = u"(?:" + Reference() + u")";
        // A repeated reference stays with the backtracker; so does one in
        // a lookahead.
        if (Pick(8) == 0) r += PickOf(quantifiers);
        if (Pick(12) == 0) r = u"(?=" + Reference() + u")";
        return r;
      }
      case 5: {
        static const char16_t* const tests[] = {u"\\b", u"\\B", u"^", u"$", u"\\s+", u"\\W*", u" ", u"(?!a)"};
        return PickOf(tests);
      }
      case 6: return u"(?:" + Item(depth + 1) + u"|" + Item(depth + 1) + u")" + (Pick(3) == 0 ? u"*" : u"");
      case 7: return u"(?>" + Item(depth + 1) + Item(depth + 1) + u")";
      default: return Body(depth);
    }
  }
};

// Text with repeated stretches (a piece of it again, next to itself or a
// little later, in the other case now and then) for the references to find.
std::u16string RepeatingText(std::mt19937& rng, int length) {
  std::u16string text = testing::RandomText(rng, length);
  for (int k = int(rng() % 4); k > 0 && !text.empty(); --k) {
    const size_t at = rng() % text.size();
    std::u16string piece = text.substr(at, 1 + rng() % 4);
    if (rng() % 3 == 0)
      for (char16_t& u : piece)
        if (u >= u'a' && u <= u'z') u = char16_t(u - 32);
    const std::u16string between = rng() % 2 ? u"" : (rng() % 2 ? u" " : u"x ");
    text.insert(std::min(text.size(), at + piece.size()), between + piece);
  }
  return text;
}

TEST(ProgramRunner, AgreesWithTheBacktrackerCapturesIncluded) {
  const uint32_t seed = 20261217;
  BackrefRegexGenerator gen(seed);
  std::mt19937 rng(seed ^ 0x9e3779b9u);
  TRegexCompiler compiler(false);
  int compared = 0, differences = 0, ran = 0;
  for (int i = 0; i < 700; ++i) {
    const std::u16string regex = gen.Next();
    const bool caseless = rng() % 3 == 0, multiLine = rng() % 3 == 0, dotAll = rng() % 4 == 0;
    TRegexOptions options(dotAll, caseless, false);
    options.MultiLine = multiLine;
    std::unique_ptr<TPattern> plainPattern = compiler.CompileWithOptions(regex, options);
    std::unique_ptr<TPattern> runnerPattern = compiler.CompileWithOptions(regex, options);
    if (!plainPattern || !runnerPattern) continue;
    TPatternMatcher plain(std::move(plainPattern)), runner(std::move(runnerPattern));
    plain.UseProgramRunner = false;
    const std::u16string text = RepeatingText(rng, int(rng() % (i % 9 == 0 ? 400 : 40)));
    for (testing::TSubjectStore& store : testing::SubjectStores(text)) {
      TKVEditorData& subject = *store.Data;
      // The whole subject, a range whose matches end inside it, and one
      // whose matches may run on past its end.
      for (int s = 0; s < 3; ++s) {
        int32_t from = 0, to = subject.Size;
        if (s > 0) std::tie(from, to) = testing::RandomCharRange(subject, rng);
        plain.FastPaths = rng() % 4 != 0;
        runner.FastPaths = rng() % 4 != 0;
        const std::string want = CaptureStacks(plain, subject, from, to, s == 1);
        const int64_t runsBefore = TPatternMatcherProbe(runner).RunnerRuns();
        const std::string got = CaptureStacks(runner, subject, from, to, s == 1);
        if (TPatternMatcherProbe(runner).RunnerRuns() > runsBefore) ++ran;
        ++compared;
        if (got != want && ++differences <= 20) {
          ADD_FAILURE() << store.Name << ": regex \"" << testing::U8(regex) << "\" (caseless " << caseless
                        << ", multi-line " << multiLine << ", dot-all " << dotAll << ") on \"" << testing::U8(text)
                        << "\" from " << from << " to " << to << ":\n runner      " << got << "\n backtracker " << want;
        }
      }
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
  EXPECT_GT(compared, 3000);
  // Many of the regexes run through the runner (repeated references,
  // references in lookarounds and groups that may iterate empty a varying
  // number of times stay with the backtracker).
  EXPECT_GT(ran, compared / 5) << "of " << compared;
}

// Regexes of the kinds people search with: each runs through the runner
// (a regex that lost it would fall back to the backtracker unseen) and
// gives the backtracker's matches over a text where they match, caseless
// or not.
TEST(ProgramRunner, CommonBackreferenceRegexesRunAndAgree) {
  static const char16_t* const kRegexes[] = {
      u"\\b(\\w+)\\s+\\1\\b", u"(\\w)\\1",          u"(\\w+)\\s\\1",        u"\\b(\\w)\\w*\\1\\b",
      u"\\b\\w*(\\w)\\1\\w*\\b", u"([\"'])[^\"']*\\1", u"<(\\w+)>[^<]*</\\1>", u"\\b(?<w>\\w{2,})\\W+\\k<w>\\b",
      u"(\\d)\\d*\\1",        u"(a|ab)(c|bcd)\\2",  u"(?>(\\w+))\\s\\1",    u"(\\w)(\\w)?\\2\\1",
  };
  const std::u16string text =
      u"the the cat  sat on on the mat; 'quoted' and \"dq\" <b>bold</b> <i>x</y> 1231 44 "
      u"\u00C9t\u00E9 \u00E9t\u00E9 \U0001F600\U0001F600 abcdbcd abba noon K\u212A kk aa";
  TRegexCompiler compiler(false);
  for (const char16_t* regex : kRegexes) {
    for (const bool caseless : {false, true}) {
      TRegexOptions options(false, caseless, false);
      TPatternMatcher plain(compiler.CompileWithOptions(regex, options));
      TPatternMatcher runner(compiler.CompileWithOptions(regex, options));
      ASSERT_TRUE(plain.Pattern && runner.Pattern) << testing::U8(regex);
      plain.UseProgramRunner = false;
      for (testing::TSubjectStore& store : testing::SubjectStores(text)) {
        const std::string want = CaptureStacks(plain, *store.Data, 0, store.Data->Size, false);
        const std::string got = CaptureStacks(runner, *store.Data, 0, store.Data->Size, false);
        EXPECT_EQ(got, want) << store.Name << ": " << testing::U8(regex) << ", caseless " << caseless;
        EXPECT_NE(want.find(';'), std::string::npos) << "no match: " << testing::U8(regex);
      }
      EXPECT_GT(TPatternMatcherProbe(runner).RunnerRuns(), 0) << testing::U8(regex);
    }
  }
}

// A start whose run takes more steps than the runner's budget is run again
// by the backtracker, and so is the rest of the search: where the
// backtracker's per-start or per-search limit stops it, the runner's
// search stops the same way, and where it does not, both give the same
// matches.
TEST(ProgramRunner, CostlyStartsAreTheBacktrackers) {
  struct TCase {
    const char16_t* Regex;
    const char16_t* Piece;
    int Count;
    const char16_t* Tail;
  };
  // (Each subject holds the characters every match needs: a search that
  // lacks one ends before any run.)
  const TCase cases[] = {
      {u"(\\w+)x\\1", u"a", 20000, u"x"},      {u"(\\w+)x\\1", u"a", 3000, u"xa"},
      {u"(a|ab)*c\\1", u"ab", 3000, u"c"},       {u"(\\w+)\\s\\1", u"ab ", 5000, u""},
      {u"((a+)+)b\\2", u"a", 40, u"bc"},         {u"(a*)*b\\1", u"a", 3000, u"ba"},
  };
  TRegexCompiler compiler(false);
  for (const TCase& c : cases) {
    std::u16string text;
    for (int i = 0; i < c.Count; ++i) text += c.Piece;
    text += c.Tail;
    TKVEditorDataUnicodeString subject(text);
    TPatternMatcher plain(compiler.CompileWithOptions(c.Regex, TRegexOptions()));
    TPatternMatcher runner(compiler.CompileWithOptions(c.Regex, TRegexOptions()));
    ASSERT_TRUE(plain.Pattern && runner.Pattern) << testing::U8(c.Regex);
    plain.UseProgramRunner = false;
    // (A smaller allowance per search: the searches the limit stops stop
    // sooner, the same way.)
    plain.SearchStepBase = runner.SearchStepBase = 1000000;
    std::string want = testing::Matches(plain, subject, 2, 0, subject.Size, false);
    std::string got = testing::Matches(runner, subject, 2, 0, subject.Size, false);
    if (plain.Status == pmsCatastrophicBacktracking) {
      // A search that the limit of the whole search stopped: the runs the
      // runner made before it handed the search over counted no steps, so
      // the backtracker may stop it a start or two later; the matches and
      // the status are the same.
      want.resize(want.find(" last attempt"));
      got.resize(std::min(got.size(), got.find(" last attempt")));
    }
    EXPECT_EQ(got, want) << testing::U8(c.Regex) << " over " << c.Count << " times \"" << testing::U8(c.Piece)
                         << "\"";
  }
}

}  // namespace
}  // namespace vtq
