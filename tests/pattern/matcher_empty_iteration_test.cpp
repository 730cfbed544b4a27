// An iteration of a repeated group that matches empty: where the repetition
// ends, fails or goes on, seen through a backreference to the group itself,
// which an empty iteration makes match the empty string.
#include <gtest/gtest.h>

#include "matcher_builder.h"

namespace vtq::mtest {
namespace {

// (\1b|){min,max} over "bb": group 1 refers to itself, so the first
// iteration can only take the empty alternative, and a further one could
// then take "b".
TEST(MatcherEmptyIteration, SelfReferenceShowsWhereTheRepetitionStops) {
  struct Case {
    int32_t min, max;
    bool lazy, failEmpty;
    std::pair<int, int> span;
    std::u16string group;
  };
  const Case cases[] = {
      // Unbounded: an empty iteration that completes the minimum ends it.
      {1, kInf, false, false, {0, 0}, u""},
      {0, kInf, false, false, {0, 0}, u""},
      {2, kInf, false, false, {0, 1}, u""},
      // Bounded: only an empty iteration past the minimum ends it.
      {1, 3, false, false, {0, 1}, u""},
      {0, 3, false, false, {0, 0}, u""},
      // With FailEmptyIteration the iteration that completes the minimum
      // goes on; one past it fails, and the repetition ends before it.
      {1, kInf, false, true, {0, 1}, u"b"},
      {1, 3, false, true, {0, 1}, u"b"},
  };
  for (const Case& c : cases) {
    Engine e;
    TPatternGroup* g1 = e.NewGroup(1);
    e.P().FailEmptyIteration = c.failEmpty;
    e.Use(Rep(Cap(g1, Alt({Seq({TPatternToken::CreateBackref(g1, 0), Ch(u'b')}), TPatternToken::CreateEmpty()})),
              c.min, c.max, c.lazy));
    const std::string what = "{" + std::to_string(c.min) + "," + std::to_string(c.max) + "} failEmpty " +
                             std::to_string(c.failEmpty);
    ASSERT_TRUE(e.Find(u"bb")) << what;
    EXPECT_EQ(e.Span(), c.span) << what;
    EXPECT_EQ(e.GroupText(1), c.group) << what;
  }
}

// The lazy form followed by "x": after an empty iteration no further
// iteration is offered, so the match starts where the empty group is
// directly followed by "x".
TEST(MatcherEmptyIteration, LazyRepetitionOffersNoIterationAfterAnEmptyOne) {
  Engine e;
  TPatternGroup* g1 = e.NewGroup(1);
  e.Use(Seq({Rep(Cap(g1, Alt({Seq({TPatternToken::CreateBackref(g1, 0), Ch(u'b')}), TPatternToken::CreateEmpty()})),
                 1, kInf, true),
             Ch(u'x')}));
  ASSERT_TRUE(e.Find(u"bbx"));
  EXPECT_EQ(e.Span(), std::make_pair(2, 3));
  EXPECT_EQ(e.GroupText(1), u"");
}

}  // namespace
}  // namespace vtq::mtest
