// The walk over a regex: empty and too-long regexes, alternatives and their
// notices, quantifiers, implicit anchoring and the zero-length notice.
#include <gtest/gtest.h>

#include "tree_test_util.h"

namespace vtq::testing {
namespace {

// The first flag is Detailed and the second Helpful, followed by the purpose and an empty
// SetOptions callback, which leaves the flavor's default options as they are.
const ExplainOptions kSummary{false, false, rpMatch, {}};
const ExplainOptions kDetailed{true, false, rpMatch, {}};
const ExplainOptions kDetailedHelpful{true, true, rpMatch, {}};

// Each pair is a capability kind and a bit. Looking the flavor up by what it has and lacks keeps
// the tests free of fixed flavor numbers. When nothing fits, the expectation fails but 0 is
// returned, so the caller still has a usable flavor index.
int Flavor(std::initializer_list<std::pair<int, int>> with, std::initializer_list<std::pair<int, int>> without = {}) {
  const int f = FirstFlavor(with, without);
  EXPECT_GE(f, 0) << "no flavor with that combination of capabilities";
  return f < 0 ? 0 : f;
}

// Returns the first match in the order ForEachNode visits, or nullptr when no node carries the
// code. The pointer belongs to the tree, so calls on a temporary tree may only compare the result
// with null within the same expression.
const TVantoriqueTreeNode* NodeWithCode(const TVantoriqueTree& tree, uint8_t code) {
  const TVantoriqueTreeNode* found = nullptr;
  ForEachNode(tree.Root.get(), [&](const TVantoriqueTreeNode* n) {
    if (!found && n->ContextCode == code) found = n;
  });
  return found;
}

TEST(ExplainWalk, EmptyRegexGivesAnEmptyTree) {
  for (const ExplainOptions& o : {kSummary, kDetailed}) {
    auto e = Explain(0, u"", o);
    EXPECT_EQ(e.Tree->Root, nullptr);
    EXPECT_EQ(e.Tree->NodeCount, 0);
  }
  // Build must also accept a null parse tree, which gives the same empty result as an empty regex.
  TVantoriqueTree tree;
  tree.Build(nullptr, rpMatch);
  EXPECT_EQ(tree.Root, nullptr);
}

TEST(ExplainWalk, TooLongRegexGivesOneErrorNode) {
  std::u16string regex;
  // Two characters per round make a regex of 25200 characters, enough for the parser to stop with
  // rttTooLong.
  for (int i = 0; i < 12600; ++i) regex += u"a.";
  auto e = Explain(0, regex, kDetailed);
  ASSERT_EQ(e.Parse.Tree->Current->TokenType, rttTooLong);
  // The error replaces the whole explanation: no nodes for the characters before it, just one node
  // with the parser's own message.
  EXPECT_EQ(CountNodes(*e.Tree), 1);
  EXPECT_EQ(e.Tree->Root->ImageIndex, 77);
  EXPECT_EQ(e.Tree->Root->Text, e.Parse.Tree->Current->ErrorMessage(*e.Parse.Tree));
}

TEST(ExplainWalk, EmptyAlternativeAtTheTopLevel) {
  const char16_t kTruncates[] = u"空替代有效截断正则表达式作为这一点因为它总是会找到一个零长度匹配";
  // Neither the longest-match alternation nor bit 10: the hint with code 3.
  {
    // The second alternative begins at the second operator (an error node in
    // flavors that reject empty alternatives); the hint is its child.
    auto e = Explain(Flavor({}, {{1, 15}, {1, 10}}), u"a||b", kDetailed);
    // Top-level alternatives are siblings, so the root node is the first alternative and its next
    // sibling the second, empty one.
    const TVantoriqueTreeNode* second = e.Tree->Root->NextSibling.get();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second->FirstChild, nullptr);
    EXPECT_EQ(second->FirstChild->Text, kTruncates);
    EXPECT_EQ(second->FirstChild->ContextCode, 3);
    EXPECT_EQ(second->FirstChild->ImageIndex, 79);
    EXPECT_EQ(second->FirstChild->StartPos, 4);  // the end of the first "|"
    // Positions advance by two per UTF-16 character: "a" covers 0 to 2 and the first "|" 2 to 4.
    // Equal start and end mark a notice that covers no text of the regex.
    EXPECT_EQ(second->FirstChild->EndPos, 4);
    EXPECT_EQ(second->FirstChild->HelpTopic, u"alternation.html");
    // Helpful mode, or summary mode: no notice.
    EXPECT_EQ(NodeWithCode(*Explain(Flavor({}, {{1, 15}, {1, 10}}), u"a||b", kDetailedHelpful).Tree, 3), nullptr);
    EXPECT_EQ(NodeWithCode(*Explain(Flavor({}, {{1, 15}, {1, 10}}), u"a||b", kSummary).Tree, 3), nullptr);
  }
  {
    // With bit 10 of kind 1 the truncation hint must stay away, although the regex and the
    // detailed mode are the same as above.
    auto e = Explain(Flavor({{1, 10}}), u"a||b", kDetailed);
    EXPECT_EQ(NodeWithCode(*e.Tree, 3), nullptr);
    EXPECT_EQ(NodeWithCode(*e.Tree, 3), nullptr);
  }
  {
    // Under longest-match alternation an empty alternative does not cut off the ones after it, so
    // the notice only speaks of zero-length matches and has another image.
    auto e = Explain(Flavor({{1, 15}}), u"a||b", kDetailed);
    const TVantoriqueTreeNode* second = e.Tree->Root->NextSibling.get();
    ASSERT_NE(second->FirstChild, nullptr);
    EXPECT_EQ(second->FirstChild->Text, u"空替代允许零长度匹配");
    EXPECT_EQ(second->FirstChild->ImageIndex, 69);
    EXPECT_EQ(second->Text, u"或匹配此替代方法 （尝试各种备选方案和保持最长匹配）");
  }
}

TEST(ExplainWalk, EmptyAlternativeInAGroup) {
  const std::u16string optional = u"空替代有效地使组可选";
  const std::u16string backtrack = u" （以下的替代品将受审如果正则表达式回溯到组）";
  for (bool longest : {false, true}) {
    // Both runs need a flavor with capturing groups (kind 6, bit 0) and differ in bit 15 of kind
    // 1, which selects the wording of the alternatives.
    const int f = longest ? Flavor({{1, 15}, {6, 0}}) : Flavor({{6, 0}}, {{1, 15}});
    auto e = Explain(f, u"(a|)", kDetailed);
    const TVantoriqueTreeNode* group = e.Tree->Root.get();
    ASSERT_NE(group->FirstChild, nullptr);
    const TVantoriqueTreeNode* second = group->FirstChild->NextSibling.get();
    ASSERT_NE(second, nullptr);
    // In "(a|)" the operator ends at 6 and the closing parenthesis starts there, so the empty
    // alternative has zero length at that point.
    EXPECT_EQ(second->StartPos, 6);
    EXPECT_EQ(second->EndPos, 6);
    ASSERT_NE(second->FirstChild, nullptr);
    // The part about backtracking into the group is added only where alternatives are tried in
    // order; with longest-match alternation it is left out.
    EXPECT_EQ(second->FirstChild->Text, longest ? optional : optional + backtrack);
    EXPECT_EQ(second->FirstChild->ImageIndex, 69);
    EXPECT_EQ(group->FirstChild->Text, longest ? u"匹配此替代方法 （尝试各种备选方案和保持最长匹配）"
                                               : u"匹配此替代方法 （只有这一个失败，尝试下一个替代）");
    EXPECT_EQ(group->FirstChild->HelpTopic, u"alternation.html");
    EXPECT_EQ(group->FirstChild->EndPos, 4);  // up to the operator
  }
}

TEST(ExplainWalk, ImplicitAnchoringAndTheZeroLengthNotice) {
  const int anchored = Flavor({{0, 38}});
  // Although "a*" can match nothing, the implicit anchors at both ends replace the zero-length
  // notice: code 9 must be absent from this tree.
  auto e = Explain(anchored, u"a*", kDetailed);
  const TVantoriqueTreeNode* first = e.Tree->Root.get();
  EXPECT_EQ(first->Text, u"正则表达式匹配必须总是从字符串的开头");
  EXPECT_EQ(first->ImageIndex, 65);
  EXPECT_EQ(first->HelpTopic, u"xml.html");
  const TVantoriqueTreeNode* last = first;
  while (last->NextSibling) last = last->NextSibling.get();
  EXPECT_EQ(last->Text, u"正则表达式匹配必须总是结束在字符串的末尾");
  EXPECT_EQ(last->StartPos, 4);
  EXPECT_EQ(last->EndPos, 4);
  EXPECT_EQ(NodeWithCode(*e.Tree, 9), nullptr);
  // The summary drops both anchor nodes. What remains is the literal and its quantifier, hence
  // two.
  EXPECT_EQ(CountNodes(*Explain(anchored, u"a*", kSummary).Tree), 2);

  const int plain = Flavor({}, {{0, 38}});
  auto z = Explain(plain, u"a*", kDetailed);
  const TVantoriqueTreeNode* notice = NodeWithCode(*z.Tree, 9);
  ASSERT_NE(notice, nullptr);
  // The notice concerns the whole regex, so it stands at the top level, at the end of "a*"
  // (position 4), and not under the token.
  EXPECT_EQ(notice->Parent, nullptr);
  EXPECT_EQ(notice->StartPos, 4);
  // Three conditions must hold together for the notice, and each of these lines removes one: the
  // match purpose, the detailed mode, and a regex that can match zero characters.
  EXPECT_EQ(NodeWithCode(*Explain(plain, u"a*", {true, false, rpReplace, {}}).Tree, 9), nullptr);
  EXPECT_EQ(NodeWithCode(*Explain(plain, u"a*", kSummary).Tree, 9), nullptr);
  EXPECT_EQ(NodeWithCode(*Explain(plain, u"a", kDetailed).Tree, 9), nullptr);
}

TEST(ExplainWalk, QuantifierWordings) {
  struct Case {
    const char16_t* Regex;
    ExplainOptions Options;
    const char16_t* Text;
  };
  // The remarks on a pointless {1} and on {0} making its token ignored appear in detailed mode
  // only, which is why {1} is listed in both modes.
  const Case cases[] = {
      {u"a+", kSummary, u"之间 一个 和 无限 次, 尽可能的许多倍，回馈根据需要 （贪婪）"},
      {u"a{2,}?", kSummary, u"之间 2 和 无限 次, 尽可能的几倍，扩大所需 （懒惰）"},
      {u"a{0,1}", kSummary, u"之间 零 和 一个 次, 尽可能的许多倍，回馈根据需要 （贪婪）"},
      {u"a{3}", kSummary, u"确切地 3 次, 尽可能的许多倍，回馈根据需要 （贪婪）"},
      {u"a{1}", kDetailed, u"一次, 尽可能的许多倍，回馈根据需要 （贪婪） （毫无意义的量词）"},
      {u"a{1}", kSummary, u"一次, 尽可能的许多倍，回馈根据需要 （贪婪）"},
      {u"a{0}", kDetailed, u"确切地 0 次, 尽可能的许多倍，回馈根据需要 （贪婪） （导致要被忽略的正则表达式标记）"},
  };
  const int f = Flavor({{3, 14}}, {{1, 15}});
  for (const Case& c : cases) {
    auto e = Explain(f, c.Regex, c.Options);
    const TVantoriqueTreeNode* a = e.Tree->Root.get();
    ASSERT_NE(a->FirstChild, nullptr) << Utf16ToUtf8(c.Regex);
    EXPECT_EQ(a->FirstChild->Text, c.Text) << Utf16ToUtf8(c.Regex);
    EXPECT_EQ(a->FirstChild->ImageIndex, 66);
    // Adding the quantifier stretches the repeated token's node to the quantifier's end. For
    // "a{3}" the quantifier covers 2 to 8 and the node of "a" then ends at 8, which is also the
    // source size.
    EXPECT_EQ(a->EndPos, a->FirstChild->EndPos);
    EXPECT_EQ(a->FirstChild->EndPos, e.Parse.Source->Size);
    EXPECT_EQ(a->FirstChild->StartPos, 2);
  }
  // Possessive; a quantifier after a quantifier.
  auto p = Explain(f, u"a++", kSummary);
  EXPECT_EQ(p.Tree->Root->FirstChild->Text, u"之间 一个 和 无限 次, 尽可能的许多倍，没有给后面 （占有）");
  // Ungreedy in effect: the lazy suffix reads greedy, the plain one lazy.
  auto u = Explain(f, u"a{2,}?b*", {false, false, rpMatch, [](TRegexOptionsFlavored& o) { o.Ungreedy = true; }});
  // Ungreedy swaps the two meanings, so the text must follow the effective behaviour and not the
  // suffix as written.
  EXPECT_EQ(u.Tree->Root->FirstChild->Text, u"之间 2 和 无限 次, 尽可能的许多倍，回馈根据需要 （贪婪）");
  EXPECT_EQ(u.Tree->Root->NextSibling->FirstChild->Text, u"之间 零 和 无限 次, 尽可能的几倍，扩大所需 （懒惰）");
}

TEST(ExplainWalk, QuantifierNodeIsAChildOfTheRepeatedToken) {
  auto e = Explain(0, u"ab+c", kSummary);
  const TVantoriqueTreeNode* a = e.Tree->Root.get();
  // Only the token directly before the quantifier gets the child; "a" stays without one and "b"
  // covers "b+", 2 to 6.
  EXPECT_EQ(a->FirstChild, nullptr);
  const TVantoriqueTreeNode* b = a->NextSibling.get();
  ASSERT_NE(b->FirstChild, nullptr);
  EXPECT_EQ(b->FirstChild->ImageIndex, 66);
  EXPECT_EQ(b->StartPos, 2);
  EXPECT_EQ(b->EndPos, 6);
  ASSERT_NE(b->NextSibling, nullptr);  // Current went back to b's node
  EXPECT_EQ(b->NextSibling->Text, u"从字面上匹配字符\"c");
}

TEST(ExplainWalk, RepeatedCapturingGroupHints) {
  const int withNonCapturing = Flavor({{6, 0}, {6, 31}});
  auto e = Explain(withNonCapturing, u"(a)+", kDetailedHelpful);
  const TVantoriqueTreeNode* hint5 = NodeWithCode(*e.Tree, 5);
  ASSERT_NE(hint5, nullptr);
  EXPECT_EQ(hint5->Text, u"你重复捕获组本身。组将捕获只有最后一次迭代。把周围要捕获所有迭代的重复组的捕获组。");
  EXPECT_EQ(hint5->HelpTopic, u"captureall.html");
  // This hint covers the "+" itself (6 to 8) and hangs under the quantifier node, whereas the hint
  // with code 6 is an empty stretch after it.
  EXPECT_EQ(hint5->StartPos, 6);
  EXPECT_EQ(hint5->EndPos, 8);
  EXPECT_EQ(hint5->Parent->ImageIndex, 66);
  const TVantoriqueTreeNode* hint6 = NodeWithCode(*e.Tree, 6);
  ASSERT_NE(hint6, nullptr);
  EXPECT_EQ(hint6->StartPos, 8);
  EXPECT_EQ(hint6->EndPos, 8);

  const int withoutNonCapturing = Flavor({{6, 0}}, {{6, 31}});
  auto w = Explain(withoutNonCapturing, u"(a)+", kDetailedHelpful);
  EXPECT_NE(NodeWithCode(*w.Tree, 5), nullptr);
  // The second hint depends on kind 6, bit 31, so a flavor without that bit gets only the first.
  EXPECT_EQ(NodeWithCode(*w.Tree, 6), nullptr);

  auto inner = Explain(withNonCapturing, u"((a)+)", kDetailedHelpful);
  // The outer group already captures all iterations of the inner one, so neither hint applies.
  EXPECT_EQ(NodeWithCode(*inner.Tree, 5), nullptr);
  EXPECT_EQ(NodeWithCode(*inner.Tree, 6), nullptr);
  EXPECT_EQ(NodeWithCode(*Explain(withNonCapturing, u"(a)+", kDetailed).Tree, 5), nullptr);
  // A group repeated exactly once loses no iteration, so there is nothing to warn about.
  EXPECT_EQ(NodeWithCode(*Explain(withNonCapturing, u"(a){1}", kDetailedHelpful).Tree, 5), nullptr);
}

TEST(ExplainWalk, SplitErrorAnchorCarriesBothCodes) {
  const int f = Flavor({}, {{5, 6}, {5, 7}});
  // One token that the flavor lacks yields two sibling error nodes, with code 1 first and code 2
  // after it.
  auto e = Explain(f, u"\\`", kDetailedHelpful);
  ASSERT_NE(e.Tree->Root, nullptr);
  EXPECT_EQ(e.Tree->Root->ContextCode, 1);
  EXPECT_EQ(e.Tree->Root->ImageIndex, 79);
  ASSERT_NE(e.Tree->Root->NextSibling, nullptr);
  EXPECT_EQ(e.Tree->Root->NextSibling->ContextCode, 2);
}

TEST(ExplainWalk, LineBreakWordings) {
  auto unicode = [](TRegexOptionsFlavored& o) { o.MultiLineBreaks = romlbUnicode; };
  auto dot = Explain(0, u".", {true, false, rpMatch, unicode});
  EXPECT_EQ(dot.Tree->Root->Text,
            u"匹配任何单个的字符不是换行符 (换行符, 回车, 窗体饲料, 垂直制表符, 下一行, 行分隔符, 段落分隔符)");
  // The anchors' line breaks by the flavor's bits 14 to 19 of kind 5.
  auto multiLine = [](TRegexOptionsFlavored& o) { o.MultiLine = true; };
  const std::u16string start = u"断言开头的行的位置 （在开头的字符串或换行符之后） ";
  struct Case {
    std::initializer_list<std::pair<int, int>> With, Without;
    const char16_t* Breaks;
  };
  const Case cases[] = {
      {{}, {{5, 14}, {5, 15}, {5, 16}, {5, 17}, {5, 18}, {5, 19}}, u"(换行符)"},
      {{{5, 15}, {5, 19}}, {{5, 14}, {5, 16}, {5, 17}, {5, 18}}, u"(换行符, 回车, 行分隔符, 段落分隔符)"},
      {{{5, 14}, {5, 15}, {5, 16}, {5, 17}}, {{5, 18}, {5, 19}}, u"(回车符和换行符, 窗体饲料, 垂直制表符)"},
      {{{5, 14}, {5, 15}}, {{5, 16}, {5, 17}, {5, 18}, {5, 19}}, u"（回车和换行饲料双、 鞋底线饲料，或唯一回车）"},
      {{{5, 14}, {5, 15}, {5, 16}, {5, 17}, {5, 18}, {5, 19}}, {},
       u"（回车和换行饲料双、 唯一换行符，回车符唯一、 垂直制表符、 饲料的窗体下, 一行，行分隔符或段落分隔符）"},
  };
  for (const Case& c : cases) {
    // The list is copied to a vector because one more exclusion, common to all cases, has to be
    // appended, and an initializer_list cannot grow.
    std::vector<std::pair<int, int>> without(c.Without);
    without.push_back({6, 180});
    int f = -1;
    for (int i = 0; i < kRegexFlavorCount && f < 0; ++i) {
      bool ok = true;
      // A flavor qualifies when it has every bit of With and none of the exclusions; the f < 0
      // condition ends the search at the first such flavor.
      for (auto [k, b] : c.With) ok = ok && RegexFlavorHas(i, k, b);
      for (auto [k, b] : without) ok = ok && !RegexFlavorHas(i, k, b);
      if (ok) f = i;
    }
    ASSERT_GE(f, 0);
    auto e = Explain(f, u"^", {true, false, rpMatch, multiLine});
    EXPECT_EQ(e.Tree->Root->Text, start + c.Breaks) << f;
  }
  auto lf = Explain(0, u"^", {true, false, rpMatch, [](TRegexOptionsFlavored& o) {
                                o.MultiLine = true;
                                // An explicit line break option decides the wording here: only the
                                // carriage return is named.
                                o.MultiLineBreaks = romlbCR;
                              }});
  EXPECT_EQ(lf.Tree->Root->Text, start + u"(回车)");
}

}  // namespace
}  // namespace vtq::testing
