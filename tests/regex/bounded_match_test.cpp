// The matching runs with visited bits: a matcher that runs them from its
// first start gives the find-next sequences of the backtracker alone, every
// group's whole capture stack included, on generated and chosen regexes
// over UTF-16, UTF-8 and single-byte subjects with characters outside ASCII,
// surrogate pairs and every kind of line break; and a run that costs the
// backtracker many steps changes the search to them with the same answer.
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
#include "pattern/match_program.h"
#include "regex_generator.h"
#include "tests/pattern/matcher_builder.h"
#include "text/encoding_id.h"

namespace vtq {
namespace {

using testing::CaptureStacks;
using testing::RandomText;
using testing::RegexGenerator;

// Captures in repeated groups and alternatives, lazy and greedy, counted
// repetitions, anchors and boundaries, possessive repetitions and atomic
// groups, and (left to the backtracker)
// iterations that may be empty, lookarounds and backreferences.
const char16_t* const kChosen[] = {
    u"(a|a)*b",           u"(a|aa)*c",           u"((a)|b)+",            u"(?:(a)|(b))*?1",
    u"(a)?(b)??x?",       u"(\\w+?)(\\d*)",      u"(x)(?:(y)|z){2,3}",   u"^(a|ab)(c|bcd)(d*)$",
    u"(?m)^(\\w+)$",      u"\\b(\\w)(\\w)?\\b",  u"(a+?)+?b",            u"((a)(b)?)*",
    u"(?:(a)|b(c)?)+\\s", u"(a{1,3}){2}(b)",     u"(\\s|(k))+?\\w",      u"(?i)(K)+(\u00E9|A)*",
    u"(a*)*b",            u"(a?)+",              u"(a)(?=(b))",          u"(a)\\1",
    u"(.)(.)?\?(.)",       u"(?s)(.{2})+",        u"([^a]+)(a)",          u"(\\W)|(\\w\\w)",
    u"(a|ab)++c",         u"(?>(a)|ab)+c",       u"(\\w+?)*+\\s",       u"a*+(b)?",
    u"(?>(a+)|(\\w))*!",  u"((?>a|ab)(c)?)+",    u"\\d++\\.(\\d{1,2}+)", u"(?>x(?>(a)|ab)|\\w)+b",
};

TEST(BoundedMatch, AgreesWithTheBacktrackerCapturesIncluded) {
  const uint32_t seed = 20261218;
  RegexGenerator gen(seed);
  std::mt19937 rng(seed ^ 0x5bd1e995u);
  TRegexCompiler compiler(false);
  int compared = 0, differences = 0, bounded = 0;
  for (int i = 0; i < 900; ++i) {
    int groups = 0;
    std::u16string regex = gen.Next(groups);
    if (i % 3 == 0) regex = kChosen[rng() % (sizeof(kChosen) / sizeof(kChosen[0]))];
    const bool caseless = rng() % 3 == 0, multiLine = rng() % 3 == 0, dotAll = rng() % 4 == 0;
    TRegexOptions options(dotAll, caseless, false);
    options.MultiLine = multiLine;
    std::unique_ptr<TPattern> plainPattern = compiler.CompileWithOptions(regex, options);
    std::unique_ptr<TPattern> boundedPattern = compiler.CompileWithOptions(regex, options);
    if (!plainPattern || !boundedPattern) continue;
    TPatternMatcher plain(std::move(plainPattern)), visited(std::move(boundedPattern));
    plain.UseBoundedMatch = false;
    visited.BoundedMatchAtOnce = true;
    const std::u16string text = RandomText(rng, int(rng() % (i % 7 == 0 ? 300 : 40)));
    for (testing::TSubjectStore& store : testing::SubjectStores(text)) {
      TKVEditorData& subject = *store.Data;
      for (int s = 0; s < 2; ++s) {
        int32_t from = 0, to = subject.Size;
        if (s == 1) std::tie(from, to) = testing::RandomCharRange(subject, rng);
        const std::string want = CaptureStacks(plain, subject, from, to, s == 1);
        // A search that the step limit stopped is not compared.
        if (plain.Status == pmsCatastrophicBacktracking) continue;
        visited.FastPaths = rng() % 4 != 0;
        const std::string got = CaptureStacks(visited, subject, from, to, s == 1);
        if (TPatternMatcherProbe(visited).BoundedOn()) ++bounded;
        ++compared;
        if (got != want && ++differences <= 20) {
          ADD_FAILURE() << store.Name << ": regex \"" << testing::U8(regex) << "\" (caseless " << caseless
                        << ", multi-line " << multiLine << ", dot-all " << dotAll << ") on \"" << testing::U8(text)
                        << "\" from " << from << " to " << to << ":\n visited bits " << got << "\n backtracker  "
                        << want;
        }
      }
    }
  }
  EXPECT_EQ(differences, 0) << "of " << compared << " comparisons";
  EXPECT_GT(compared, 4000);
  // Many of the regexes have a match program.
  EXPECT_GT(bounded, compared / 4);
}

// Regexes whose runs cost the backtracker a step or more per character and
// a capture per iteration: the search changes to the visited bits and
// finds the match the backtracker finds, with the same capture stacks; and
// so does the match automaton, whose matches' groups the visited bits fill.
TEST(BoundedMatch, CostlyRunsChangeToTheVisitedBits) {
  struct TCase {
    const char16_t* Regex;
    const char16_t* Piece;
    const char16_t* Tail;
  };
  const TCase cases[] = {
      {u"(a|a)*b", u"a", u"b"},        {u"(a|aa)*c", u"a", u"c"},      {u"(a|aa)*?c", u"a", u"c"},
      {u"x|(?:(a)|(b))+!", u"ab", u"!"}, {u"(\\w+\\s?)*$", u"ab ", u""}, {u"((a)(a)?)+b", u"a", u"b"},
  };
  TRegexCompiler compiler(false);
  for (const TCase& c : cases) {
    std::u16string text;
    while (text.size() < 50000) text += c.Piece;
    text += c.Tail;
    TKVEditorDataUnicodeString subject(text);
    TPatternMatcher plain(compiler.CompileWithOptions(c.Regex, TRegexOptions()));
    ASSERT_TRUE(plain.Pattern) << testing::U8(c.Regex);
    plain.UseBoundedMatch = false;
    const std::string want = CaptureStacks(plain, subject, 0, subject.Size, false);
    for (const bool automaton : {false, true}) {
      TPatternMatcher m(compiler.CompileWithOptions(c.Regex, TRegexOptions()));
      ASSERT_TRUE(m.Pattern) << testing::U8(c.Regex);
      m.UseMatchDfa = automaton;
      const std::string got = CaptureStacks(m, subject, 0, subject.Size, false);
      if (!automaton) {
        EXPECT_TRUE(TPatternMatcherProbe(m).BoundedOn()) << testing::U8(c.Regex);
      }
      EXPECT_EQ(m.Status.load(), pmsNone) << testing::U8(c.Regex) << ", automaton " << automaton;
      EXPECT_TRUE(got == want) << testing::U8(c.Regex) << ", automaton " << automaton
                               << ": the capture stacks differ from the backtracker's (" << got.size() << " and "
                               << want.size() << " characters)";
    }
  }
}

// Which regexes get a match program: possessive repetitions and atomic
// groups do (through sub-programs), so do the regexes of the pathological
// kind and lookarounds of one character test without captures;
// backreferences, other lookarounds and groups that may iterate empty a
// varying number of times do not. A regex that loses its program falls back
// to the backtracker unseen, which only this table notices.
TEST(BoundedMatch, ProgramsCoverPossessiveAndAtomicParts) {
  struct TCase {
    const char16_t* Regex;
    bool HasProgram;
  };
  const TCase cases[] = {
      {u"(a|a)*b", true},        {u"(a|aa)*c", true},          {u"a*+b", true},
      {u"(\\w++)\\s", true},    {u"(a|ab)++c", true},         {u"(?>a|ab)c", true},
      {u"(?>(a)|(ab))*c", true}, {u"x(?>(a*)b|a)+", true},     {u"(a{1,2}+)+b", true},
      {u"(a)\\1", false},        {u"(a)(?=(b))", false},       {u"(?<=a)b", true},
      {u"(?<![ab])c(?!\\w)", true}, {u"(?<=ab)c", false},         {u"c(?!a|bc)", false},
      {u"(?<=(a))b", false},      {u"c(?=a+)", false},
      {u"(a?)*b", false},        {u"(?>a?)*b", false},         {u"(a|)+b", false},
  };
  TRegexCompiler compiler(false);
  for (const TCase& c : cases) {
    std::unique_ptr<TPattern> pattern = compiler.CompileWithOptions(c.Regex, TRegexOptions());
    ASSERT_TRUE(pattern) << testing::U8(c.Regex);
    EXPECT_EQ(TMatchProgram::Build(*pattern) != nullptr, c.HasProgram) << testing::U8(c.Regex);
  }
}

// Atomic parts whose sub-programs run from every position of a long
// subject, some of them failing: the same matches and captures as the
// backtracker, and the run stays with the visited bits. ("(?>a+|ab)c" over
// "aab..." finds no match: a run of the group from the last "a" must take
// "a+" again, although an earlier run passed its states, not "ab".)
TEST(BoundedMatch, AtomicPartsOverALongSubject) {
  struct TCase {
    const char16_t* Regex;
    const char16_t* Piece;
    const char16_t* Tail;
  };
  const TCase cases[] = {
      {u"(?>a*b|(a))*c", u"a", u"c"},   {u"((?>ab|a)|b)*!", u"ab", u"!"}, {u"(a|ab)++c", u"ab", u"c"},
      {u"(?:(a)|a++b)*x", u"a", u"x"}, {u"((?>a|aa)+)*c", u"a", u"c"}, {u"(?>a+|ab)c", u"aab", u"c"},
      {u"(?>(a+)|(a)b)(c)", u"aab", u"c"},
  };
  TRegexCompiler compiler(false);
  for (const TCase& c : cases) {
    std::u16string text;
    while (text.size() < 3000) text += c.Piece;
    text += c.Tail;
    TKVEditorDataUnicodeString subject(text);
    TPatternMatcher plain(compiler.CompileWithOptions(c.Regex, TRegexOptions()));
    TPatternMatcher m(compiler.CompileWithOptions(c.Regex, TRegexOptions()));
    ASSERT_TRUE(plain.Pattern && m.Pattern) << testing::U8(c.Regex);
    plain.UseBoundedMatch = false;
    m.BoundedMatchAtOnce = true;
    // Every start is run (the literal prefilter would go straight to the end).
    for (TPatternMatcher* x : {&plain, &m}) x->UseLiteralPrefilter = x->UseStartDfa = x->SkipDeadStarts = false;
    const std::string want = CaptureStacks(plain, subject, 0, subject.Size, false);
    const std::string got = CaptureStacks(m, subject, 0, subject.Size, false);
    EXPECT_TRUE(TPatternMatcherProbe(m).BoundedOn()) << testing::U8(c.Regex);
    EXPECT_TRUE(got == want) << testing::U8(c.Regex) << ": the capture stacks differ from the backtracker's ("
                             << got.size() << " and " << want.size() << " characters)";
  }
}

}  // namespace
}  // namespace vtq
