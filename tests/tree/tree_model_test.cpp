// The node model and the node helpers that every explanation builder shares.
#include <gtest/gtest.h>

#include "platform/exception.h"
#include "tree_test_util.h"

namespace vtq::testing {
namespace {

// A base tree with public access to its build frame.
class TestTree : public TVantoriqueTreeBase {
 public:
  using TVantoriqueTreeBase::ClearNodes;
  using TVantoriqueTreeBase::EndBuild;
};

// Builds a single-character literal token by hand, so the node helpers can run without a parser.
// Positions count two per character, so an EndPos of 4 closes a stretch two characters in. The
// caller owns the token and must keep it alive while the raw pointer is in use.
std::unique_ptr<TRegexTreeToken> CharToken(char16_t c) {
  auto t = std::make_unique<TRegexTreeToken>();
  t->Char = c;
  t->Text = std::u16string(1, c);
  t->TokenType = rttToken;
  t->Aspect = {2, 4};
  t->EndPos = 4;
  return t;
}

TEST(TreeModel, TheThousandAndFirstNodeTruncatesUnderTheTopLevelNode) {
  TestTree tree;
  TVantoriqueTreeNode* first = tree.AddNode();
  first->EndPos = 40;
  tree.AddAsChild = true;
  // 998 more nodes, which with the first makes 999. They go below the first node because
  // AddAsChild was set just before; EndChildren then climbs back, so the 1000th lands on the top
  // level.
  for (int i = 1; i < 999; ++i) tree.AddNode();
  TVantoriqueTreeNode* second = nullptr;
  tree.EndChildren();
  second = tree.AddNode();  // the 1000th node, a top-level sibling
  second->EndPos = 80;
  tree.AddAsChild = true;
  EXPECT_EQ(tree.NodeCount, 1000);
  // The call that would pass the limit throws, yet the count still rises to 1001 because the
  // notice is itself a node. It sits at the EndPos of its parent as an empty stretch, 80 to 80.
  EXPECT_THROW(tree.AddNode(), EAbort);
  EXPECT_EQ(tree.NodeCount, 1001);
  // The notice is the last child of the top-level node that held Current.
  const TVantoriqueTreeNode* notice = second->LastChild();
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->Text, u"截断后 1000 个节点的树");
  EXPECT_EQ(notice->ImageIndex, 77);
  EXPECT_EQ(notice->StartPos, 80);
  EXPECT_EQ(notice->EndPos, 80);
  // The earlier top-level node must stay untouched: its last child is still an ordinary node
  // without text.
  EXPECT_EQ(first->LastChild()->Text, u"");
}

TEST(TreeModel, BuildEndsSilentlyAfterTheNodeLimit) {
  // 1001 literal tokens separated by dots, explained one node each.
  std::u16string regex;
  // 600 repeats give 1200 alternating characters, comfortably past the limit, and no two letters
  // touch that could be joined into one literal.
  for (int i = 0; i < 600; ++i) regex += u"a.";
  auto e = Explain(0, regex);
  // 1000 nodes plus the notice. Build returns normally here, so the abort must not escape it, and
  // the three checks below show that its working state is reset on this path too.
  EXPECT_EQ(CountNodes(*e.Tree), 1001);
  EXPECT_EQ(e.Tree->ParseTree, nullptr);
  EXPECT_EQ(e.Tree->Current, nullptr);
  EXPECT_FALSE(e.Tree->AddAsChild);
  const TVantoriqueTreeNode* last = e.Tree->Root.get();
  while (last->NextSibling) last = last->NextSibling.get();
  ASSERT_NE(last->FirstChild, nullptr);
  EXPECT_EQ(last->FirstChild->Text, u"截断后 1000 个节点的树");
}

TEST(TreeModel, EndChildrenWithoutAChildLeavesCurrent) {
  TestTree tree;
  TVantoriqueTreeNode* a = tree.AddNode();
  tree.AddAsChild = true;
  // No child was added since the flag was set, so Current is still the would-be parent.
  // EndChildren may then only clear the flag; climbing as well would lose the place in the tree.
  tree.EndChildren();
  EXPECT_EQ(tree.Current, a);
  EXPECT_FALSE(tree.AddAsChild);
  tree.AddAsChild = true;
  TVantoriqueTreeNode* child = tree.AddNode();
  EXPECT_EQ(child->Parent, a);
  // This time Current is the child, so the same call has to climb one level.
  tree.EndChildren();
  EXPECT_EQ(tree.Current, a);
}

TEST(TreeModel, EqualityOfExplanations) {
  // Appends the texts as top-level siblings. The stretch is the same for every node, which leaves
  // text, help topic and number of nodes as the differences between the trees.
  auto chain = [](TestTree& t, std::initializer_list<const char16_t*> texts, const char16_t* topic) {
    for (const char16_t* s : texts) {
      TVantoriqueTreeNode* n = t.AddNode();
      n->Text = s;
      n->HelpTopic = topic;
      n->StartPos = 0;
      n->EndPos = 2;
    }
  };
  TestTree a, b, c;
  chain(a, {u"x", u"y"}, u"one.html");
  chain(b, {u"x", u"y"}, u"two.html");
  chain(c, {u"x", u"y", u"z"}, u"one.html");
  // Different help topics do not make explanations differ.
  EXPECT_TRUE(TVantoriqueTreeNode::SameExplanation(a.Root.get(), b.Root.get()));
  // A longer chain must be noticed from either side, so the comparison is run in both orders;
  // stopping at the end of the first chain would let one of them pass.
  EXPECT_FALSE(TVantoriqueTreeNode::SameExplanation(a.Root.get(), c.Root.get()));
  EXPECT_FALSE(TVantoriqueTreeNode::SameExplanation(c.Root.get(), a.Root.get()));

  TVantoriqueTreeNode* y = a.Root->NextSibling.get();
  const TVantoriqueTreeNode* x2 = b.Root.get();
  EXPECT_FALSE(y->ShapeDiffers(*x2));  // childless, same stretch, other text
  EXPECT_TRUE(y->TextDiffers(*x2));
  // Current is still y, the last node the chain added, so the new node becomes its child.
  a.AddAsChild = true;
  a.AddNode();
  EXPECT_TRUE(y->ShapeDiffers(*b.Root->NextSibling));  // only one has children
  EXPECT_FALSE(TVantoriqueTreeNode::SameExplanation(a.Root.get(), b.Root.get()));
}

TEST(TreeModel, CharacterNodes) {
  TestTree tree;
  auto tab = CharToken(u'\t');
  // A tab has no visible form, so the text uses its name from CharacterName; the letter below has
  // no name and is shown as itself.
  TVantoriqueTreeNode* n = tree.AddCharacterNode(tab.get(), false, false, false, false);
  EXPECT_EQ(n->Text, u"与 选项卡 的字符匹配");
  EXPECT_EQ(n->ImageIndex, 60);
  auto a = CharToken(u'a');
  n = tree.AddCharacterNode(a.get(), true, true, true, false);
  EXPECT_EQ(n->Text, u"匹配任何字符，不是\"a");
  EXPECT_EQ(n->ImageIndex, 83);
  // Only the last two flags are swapped from the call before, which turns "any character except"
  // into "must also be" and icon 83 into 87.
  n = tree.AddCharacterNode(a.get(), true, true, false, true);
  EXPECT_EQ(n->Text, u"字符也必须是原义字符\"a");
  EXPECT_EQ(n->ImageIndex, 87);
  n = tree.AddCharacterSetNode(a.get(), u"数字", true, false, false, false);
  EXPECT_EQ(n->Text, u"数字 字符");
  EXPECT_EQ(n->ImageIndex, 85);
  EXPECT_EQ(TVantoriqueTreeBase::CharacterName(0x2029), u"段落分隔符");
  EXPECT_EQ(TVantoriqueTreeBase::CharacterName(u'a'), u"");
}

TEST(TreeModel, CaseConversionNodes) {
  TestTree tree;
  const std::pair<char16_t, const char16_t*> cases[] = {
      {u'L', u"直到下一个 \\U 或 \\E 的所有文本都转换为小写"}, {u'U', u"直到下一 \\L 或 \\E 的所有文本都转换为大写"},
      {u'l', u"将下一个字符转换为小写"}, {u'u', u"将下一个字符转换为大写"}, {u'E', u"停止将转换为大写或小写的文本"}};
  for (auto [c, text] : cases) {
    auto t = CharToken(c);
    EXPECT_EQ(tree.AddCaseConversionNode(t.get())->Text, text);
    // Adding a node makes it Current, so the icon can be read there without keeping the returned
    // pointer.
    EXPECT_EQ(tree.Current->ImageIndex, 62);
  }
}

// The code of the notice comes first, then those of its direct children in order; deeper levels
// are not visited. The notice must not be null.
std::vector<uint8_t> Codes(const TVantoriqueTreeNode* notice) {
  std::vector<uint8_t> codes{notice->ContextCode};
  for (const TVantoriqueTreeNode* c = notice->FirstChild.get(); c; c = c->NextSibling.get())
    codes.push_back(c->ContextCode);
  return codes;
}

TEST(TreeModel, ZeroLengthNotice) {
  {
    TestTree tree;
    // With these flags the heading says that zero-length matches are skipped, and a single child
    // with code 15 remains.
    tree.AddZeroLengthNotice(true, false, false, true, true, true, 10, u"F");
    EXPECT_EQ(tree.Root->Text, u"零长度匹配将被跳过");
    EXPECT_EQ(Codes(tree.Root.get()), (std::vector<uint8_t>{9, 15}));
    EXPECT_EQ(tree.Root->FirstChild->Text,
              u"F 跳过零长度匹配，通过回溯，导致剩下的选择正则表达式来找到在同一位置的非零长度匹配");
  }
  {
    TestTree tree;
    tree.AddZeroLengthNotice(false, true, true, true, true, false, 10, u"F");
    EXPECT_EQ(Codes(tree.Root.get()), (std::vector<uint8_t>{9, 10, 11, 13, 14}));
    // The walk covers the heading and its children, so all of them share the empty stretch at 10,
    // the help topic and the icon.
    ForEachNode(tree.Root.get(), [](const TVantoriqueTreeNode* n) {
      EXPECT_EQ(n->StartPos, 10);
      EXPECT_EQ(n->EndPos, 10);
      EXPECT_EQ(n->HelpTopic, u"zerolength.html");
      EXPECT_EQ(n->ImageIndex, 79);
    });
    EXPECT_EQ(tree.Root->FirstChild->Text, u"F 允许零长度匹配在上一个匹配结束的位置。");
    // Current is back on the heading, so a node added next becomes its sibling and not another
    // child.
    EXPECT_EQ(tree.Current, tree.Root.get());
  }
  {
    TestTree tree;
    tree.AddZeroLengthNotice(false, false, false, false, false, false, 0, u"F");
    EXPECT_EQ(Codes(tree.Root.get()), (std::vector<uint8_t>{9, 10, 11, 15}));
    EXPECT_EQ(tree.Root->Text, u"你的正则表达式可查找零长度匹配");
  }
}

TEST(TreeModel, ComparisonSummaryNodes) {
  for (bool detailed : {false, true}) {
    TestTree tree;
    tree.Detailed = detailed;
    tree.AlikeFlavors = u"A & B";
    tree.AddAlikeNodes(u"one", u"two", u"detail");
    // Detailed gives the heading and one combined node, 2 in all; otherwise the heading is
    // followed by both separate texts, 3 in all.
    EXPECT_EQ(tree.NodeCount, detailed ? 2 : 3);
    // The pending flavor list is used up by the heading, so it cannot be announced a second time.
    EXPECT_TRUE(tree.AlikeFlavors.empty());
    EXPECT_EQ(tree.Root->Text, u"A & B");
    EXPECT_EQ(tree.Root->NextSibling->Text, detailed ? u"detail" : u"one");
    EXPECT_EQ(tree.Root->HelpTopic, u"compare.html");
  }
  TestTree tree;
  tree.SameFlavor = u"A & B";
  tree.AddSameFlavorNodes(u"one", u"two");
  EXPECT_EQ(tree.NodeCount, 3);
  EXPECT_TRUE(tree.SameFlavor.empty());
  EXPECT_EQ(tree.Root->Text, u"A & B");
  EXPECT_EQ(tree.Root->NextSibling->NextSibling->ImageIndex, 80);
}

TEST(TreeModel, SplitErrorNodeCarriesBothCodes) {
  // An anchor the flavor lacks has a two-sentence error message.
  const int flavor = FirstFlavor({}, {{5, 6}, {5, 7}});
  ASSERT_GE(flavor, 0);
  auto parse = ParseFlavored(flavor, u"\\`", true);
  TRegexTreeToken* anchor = parse.Find(5, 6);
  ASSERT_NE(anchor, nullptr);
  ASSERT_TRUE(anchor->IsError());
  const std::u16string message = anchor->ErrorMessage(*parse.Tree);
  const size_t split = message.find(u".  ");
  ASSERT_NE(split, std::u16string::npos);
  TestTree tree;
  // Build is not run here, so the parse tree that the error message is read from has to be set by
  // hand, and parse must outlive its use.
  tree.ParseTree = parse.Tree.get();
  tree.AddSplitErrorNode(anchor, 1, 2);
  const TVantoriqueTreeNode* a = tree.Root.get();
  const TVantoriqueTreeNode* b = a->NextSibling.get();
  ASSERT_NE(b, nullptr);
  // The first part keeps its period and the two spaces are dropped. For "One.  Two" split is 3, so
  // the parts are characters 0 to 3 and everything from 6.
  EXPECT_EQ(a->Text, message.substr(0, split + 1));
  EXPECT_EQ(a->ImageIndex, 79);
  EXPECT_EQ(a->ContextCode, 1);
  // The first node marks only a position, while the second reaches to the end of the anchor.
  EXPECT_EQ(a->EndPos, a->StartPos);
  EXPECT_EQ(b->Text, message.substr(split + 3));
  EXPECT_EQ(b->ImageIndex, 77);
  EXPECT_EQ(b->ContextCode, 2);
  EXPECT_EQ(b->EndPos, anchor->EndPos);
}

}  // namespace
}  // namespace vtq::testing
