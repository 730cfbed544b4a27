// Regexes at the parser's limits, and references to groups that are not there.
#include <gtest/gtest.h>

#include "platform/format.h"
#include "tree_test_util.h"

namespace vtq::testing {
namespace {

std::u16string Nested(int groups, const std::u16string& prefix, const std::u16string& suffix) {
  return prefix + std::u16string(groups, u'(') + u"a" + std::u16string(groups, u')') + suffix;
}

// The most groups that fit the parser's token limit, found from the token
// count of a small regex of the same shape.
int MostGroups(int flavor, const std::u16string& prefix, const std::u16string& suffix) {
  auto small = ParseFlavored(flavor, Nested(10, prefix, suffix));
  const int fixed = small.Tree->TokenCount - 10;
  return TRegexTree::kMaxTokens - fixed;
}

TEST(ExplainLimits, DeepestNestingFinishesAndOneMoreIsTooLong) {
  const int f = FirstFlavor({{6, 138}, {6, 0}}, {});
  ASSERT_GE(f, 0);
  const std::pair<std::u16string, std::u16string> shapes[] = {{u"", u""}, {u"(?(DEFINE)", u")"}};
  for (const auto& [prefix, suffix] : shapes) {
    const int most = MostGroups(f, prefix, suffix);
    EXPECT_GT(most, 24900);
    for (bool detailed : {false, true}) {
      auto e = Explain(f, Nested(most, prefix, suffix), {detailed, true, rpMatch, {}});
      ASSERT_NE(e.Parse.Tree->Current, nullptr);
      EXPECT_NE(e.Parse.Tree->Current->TokenType, rttTooLong);
      ASSERT_NE(e.Tree->Root, nullptr);
      EXPECT_NE(e.Tree->Root->ImageIndex, 77);
      EXPECT_LE(CountNodes(*e.Tree), 1001);
    }
    auto over = Explain(f, Nested(most + 1, prefix, suffix));
    EXPECT_EQ(over.Parse.Tree->Current->TokenType, rttTooLong);
    EXPECT_EQ(CountNodes(*over.Tree), 1);
    EXPECT_EQ(over.Tree->Root->ImageIndex, 77);
  }
}

TEST(ExplainLimits, DefineWithDeeplyNestedDefinitions) {
  // The definition sits at the bottom of thousands of non-capturing groups.
  const int f = FirstFlavor({{6, 138}, {6, 30}}, {});
  ASSERT_GE(f, 0);
  std::u16string regex = u"(?(DEFINE)";
  for (int i = 0; i < 5000; ++i) regex += u"(?:";
  regex += u"(?<x>a)";
  regex += std::u16string(5000, u')') + u")";
  auto e = Explain(f, regex, {true, false, rpMatch, {}});
  ASSERT_NE(e.Tree->Root, nullptr);
  ASSERT_NE(e.Tree->Root->FirstChild, nullptr);
  EXPECT_EQ(e.Tree->Root->FirstChild->Text.rfind(u"定义一个名为\"x\"子例程", 0), 0u);
}

TEST(ExplainLimits, ReferencesToMissingGroupsAreNamedByTheirOwnReference) {
  // Tokens whose group the lookups cannot find must still be explained.
  const int f = FirstFlavor({{6, 104}, {6, 110}}, {});
  ASSERT_GE(f, 0);
  auto e = Explain(f, u"(a)(?1)(?-1)", {true, true, rpMatch, {}});
  TRegexTreeToken* call = e.Parse.Find(6, 104);
  TRegexTreeToken* relative = e.Parse.Find(6, 110);
  ASSERT_NE(call, nullptr);
  ASSERT_NE(relative, nullptr);
  call->GroupNumber = 7;                 // a number no group carries
  e.Parse.Tree->Root->Aspect = {6, 31};  // the group before the relative call no longer captures
  ASSERT_EQ(relative->FindGroupBackward(), nullptr);
  e.Tree->Build(e.Parse.Tree.get(), rpMatch);
  const Texts top = [&] {
    Texts t;
    for (const TVantoriqueTreeNode* n = e.Tree->Root.get(); n; n = n->NextSibling.get()) t.push_back(n->Text);
    return t;
  }();
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(top[1], u"匹配正则表达式内捕获组编号: 7 (子程序调用)");
  EXPECT_EQ(top[2], Format(u"匹配正则表达式内捕获组编号: %d (子程序调用)", {relative->GroupNumber}));
}

TEST(ExplainLimits, RelativeReferencesToMissingGroups) {
  const int f = FirstFlavor({{6, 19}, {6, 144}, {6, 0}, {6, 31}}, {});
  ASSERT_GE(f, 0);
  auto e = Explain(f, u"(a)\\g{-1}(?(-1)b|c)", {false, false, rpMatch, {}});
  TRegexTreeToken* backref = e.Parse.Find(6, 19);
  TRegexTreeToken* condition = e.Parse.Find(6, 144);
  ASSERT_NE(backref, nullptr) << f << e.Parse.Serialized();
  ASSERT_NE(condition, nullptr) << e.Parse.Serialized();
  e.Parse.Tree->Root->Aspect = {6, 31};  // the group no longer captures
  ASSERT_EQ(backref->FindGroupBackward(), nullptr);
  ASSERT_EQ(condition->FindGroupBackward(), nullptr);
  e.Tree->Build(e.Parse.Tree.get(), rpMatch);
  const Texts top = TopTexts(*e.Tree);
  ASSERT_EQ(top.size(), 3u) << Serialize(*e.Tree);
  EXPECT_EQ(top[1], Format(u"匹配相同的文本，这是最近由捕获组编号: %d", {backref->GroupNumber}));
  EXPECT_EQ(top[2], Format(u"检查是否捕获组编号: %d 匹配时，也是最后", {condition->GroupNumber}));
}

}  // namespace
}  // namespace vtq::testing
