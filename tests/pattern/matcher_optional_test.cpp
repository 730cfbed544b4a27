// Optional zero-width assertions and lazy optional groups: an optional
// negative lookaround may always match zero times, and a lazy optional group
// that was skipped is still entered when the empty match it produced is
// refused or a longer match is looked for.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "matcher_builder.h"

namespace vtq {
namespace {

using namespace mtest;

using OptionalCase = FindAllCase;

// --- Optional negative lookarounds -----------------------------------------

class MatcherOptionalNegative : public ::testing::TestWithParam<OptionalCase> {};

TEST_P(MatcherOptionalNegative, FindsEveryMatch) { ExpectFindsAll(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Lookarounds, MatcherOptionalNegative,
    ::testing::Values(
        // The body matches at every position: the optional assertion is skipped.
        OptionalCase{"GreedyOptionalAheadBodyMatches",
                     [] { return Seq({Rep(Ahead(Ch(u'b'), true), 0, 1), Ch(u'b')}); }, u"abb",
                     {{1, 2}, {2, 3}}},
        OptionalCase{"GreedyStarAheadBodyMatches",
                     [] { return Seq({Rep(Ahead(Ch(u'b'), true), 0, kInf), Ch(u'b')}); }, u"bb",
                     {{0, 1}, {1, 2}}},
        OptionalCase{"GreedyOptionalAheadBeforeAny",
                     [] { return Seq({Rep(Ahead(Ch(u'a'), true), 0, 1), Any()}); }, u"ab",
                     {{0, 1}, {1, 2}}},
        OptionalCase{"GreedyOptionalBehindBodyMatches",
                     [] { return Seq({Rep(Behind(Ch(u'a'), 1, 1, true), 0, 1), Ch(u'b')}); },
                     u"abcb", {{1, 2}, {3, 4}}},
        OptionalCase{"LazyOptionalAheadBodyMatches",
                     [] { return Seq({Rep(Ahead(Ch(u'b'), true), 0, 1, true), Ch(u'b')}); }, u"bb",
                     {{0, 1}, {1, 2}}},
        // A mandatory negative lookahead still fails where its body matches.
        OptionalCase{"MandatoryAheadStillFails",
                     [] { return Seq({Ahead(Ch(u'b'), true), Any()}); }, u"bab", {{1, 2}}},
        OptionalCase{"MandatoryBehindStillFails",
                     [] { return Seq({Behind(Ch(u'a'), 1, 1, true), Ch(u'b')}); }, u"abcb",
                     {{3, 4}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A skipped optional negative lookahead leaves no capture of its body behind.
TEST(MatcherOptional, SkippedNegativeLookaheadLeavesNoCapture) {
  Engine e;
  TPatternGroup* g1 = e.NewGroup(1);
  e.Use(Seq({Rep(Ahead(Cap(g1, Ch(u'b')), true), 0, 1), Ch(u'b')}));
  ASSERT_TRUE(e.Find(u"b"));
  EXPECT_EQ(e.Span(), std::make_pair(0, 1));
  EXPECT_EQ(e.GroupText(1), u"<none>");
}

// --- Lazy optional groups when an empty match is refused ------------------

enum TEmptyRefusal : uint8_t { erSkipZeroLength, erNoAdvanceAfterEmpty, erLongestMatch };

struct LazyCase {
  const char* name;
  TEmptyRefusal mode;
  std::function<TPatternToken*()> build;
  std::u16string subject;
  Spans expected;
};
void PrintTo(const LazyCase& c, std::ostream* os) { *os << c.name; }

class MatcherLazyOptional : public ::testing::TestWithParam<LazyCase> {};

TEST_P(MatcherLazyOptional, EntersTheSkippedGroup) {
  const LazyCase& c = GetParam();
  ExpectFindsAll({c.name, c.build, c.subject, c.expected}, [&c](Engine& e) {
    switch (c.mode) {
      case erSkipZeroLength: e.P().SkipZeroLength = true; break;
      case erNoAdvanceAfterEmpty: e.P().AdvanceAfterEmpty = false; break;
      case erLongestMatch: e.P().LongestMatch = true; break;
    }
  });
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, MatcherLazyOptional,
    ::testing::Values(
        LazyCase{"SkipZeroLengthOptional", erSkipZeroLength,
                 [] { return Rep(Group(Ch(u'a')), 0, 1, true); }, u"bab", {{1, 2}}},
        LazyCase{"SkipZeroLengthStar", erSkipZeroLength,
                 [] { return Rep(Group(Text(u"ab")), 0, kInf, true); }, u"abxab",
                 {{0, 2}, {3, 5}}},
        LazyCase{"SkipZeroLengthStarThenChar", erSkipZeroLength,
                 [] { return Seq({Rep(Group(Ch(u'a')), 0, kInf, true), Rep(Ch(u'b'), 0, 1)}); },
                 u"aab", {{0, 1}, {1, 3}}},
        LazyCase{"NoAdvanceAfterEmptyStar", erNoAdvanceAfterEmpty,
                 [] { return Rep(Group(Ch(u'a')), 0, kInf, true); }, u"aa",
                 {{0, 0}, {0, 1}, {1, 2}}},
        LazyCase{"NoAdvanceAfterEmptyOptional", erNoAdvanceAfterEmpty,
                 [] { return Rep(Group(Ch(u'a')), 0, 1, true); }, u"ab", {{0, 0}, {0, 1}, {2, 2}}},
        LazyCase{"LongestMatchStar", erLongestMatch,
                 [] { return Rep(Group(Ch(u'a')), 0, kInf, true); }, u"aab",
                 {{0, 2}, {3, 3}}},
        LazyCase{"LongestMatchOptional", erLongestMatch,
                 [] { return Rep(Group(Text(u"ab")), 0, 1, true); }, u"abc", {{0, 2}, {3, 3}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The further iteration entered from a lazy group keeps the captures of the
// iterations before it intact.
TEST(MatcherOptional, LazyGroupEnteredLaterCapturesLastIteration) {
  for (TEmptyRefusal mode : {erSkipZeroLength, erLongestMatch}) {
    Engine e;
    TPatternGroup* g1 = e.NewGroup(1);
    e.Use(Rep(Cap(g1, Any()), 0, kInf, true));
    if (mode == erSkipZeroLength)
      e.P().SkipZeroLength = true;
    else
      e.P().LongestMatch = true;
    ASSERT_TRUE(e.Find(u"xyz")) << int(mode);
    int end = mode == erSkipZeroLength ? 1 : 3;
    EXPECT_EQ(e.Span(), std::make_pair(0, end)) << int(mode);
    EXPECT_EQ(e.GroupText(1), mode == erSkipZeroLength ? u"x" : u"z") << int(mode);
  }
}

}  // namespace
}  // namespace vtq
