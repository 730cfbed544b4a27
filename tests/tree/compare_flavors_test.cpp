// The comparison of flavors: set-up, agreeing flavors, and the merge of
// explanations that differ in text or in shape.
#include <gtest/gtest.h>

#include "buffer/unicode_string_data.h"
#include "tree/compare_flavors.h"
#include "tree_test_util.h"

namespace vtq::testing {
namespace {

struct Compared {
  std::unique_ptr<TKVEditorDataUnicodeString> Text;
  std::unique_ptr<TCompareFlavorsRegex> Comparison;
  TVantoriqueTree Tree;
  bool Handled = false;
};

// Compares the regex in the flavors (the first is the current one), named
// A, B, C, ... and builds the normal tree when the comparison leaves it to
// the caller, as the Create panel does.
std::unique_ptr<Compared> Compare(std::initializer_list<int> flavors, const std::u16string& regex,
                                  bool detailed = false) {
  auto c = std::make_unique<Compared>();
  c->Text = std::make_unique<TKVEditorDataUnicodeString>(regex);
  c->Tree.Detailed = detailed;
  char16_t name = u'A';
  for (int f : flavors) {
    const std::u16string n(1, name++);
    if (!c->Comparison)
      c->Comparison = std::make_unique<TCompareFlavorsRegex>(TRegexFlavor(f), n);
    else
      c->Comparison->AddFlavor(TRegexFlavor(f), n);
  }
  TRegexOptionsFlavored options;
  c->Handled = c->Comparison->Run(c->Tree, *c->Text, options, rpMatch);
  if (!c->Handled) {
    auto parse = ParseFlavored(*flavors.begin(), regex);
    c->Tree.Build(parse.Tree.get(), rpMatch);
  }
  return c;
}


// Two flavors with \d whose detailed notes differ.
std::pair<int, int> DigitPair() {
  const int unicode = FirstFlavor({{4, 8}, {4, 9}}, {{4, 11}, {0, 38}});
  const int ascii = FirstFlavor({{4, 8}}, {{4, 9}, {4, 10}, {4, 11}, {0, 38}});
  EXPECT_GE(unicode, 0);
  EXPECT_GE(ascii, 0);
  return {unicode, ascii};
}

TEST(CompareFlavors, SameFlavorOnly) {
  auto c = Compare({rfKavrel5, rfKavrel5, rfKavrel5}, u"a");
  EXPECT_EQ(c->Comparison->Items.size(), 1u);
  EXPECT_EQ(c->Comparison->Items[0]->Name, u"A & B & C");
  EXPECT_FALSE(c->Handled);
  EXPECT_EQ(TopTexts(c->Tree), (Texts{u"A & B & C", u"所有选定的应用程序使用完全相同的正则表达式味道",
                                      u"比较他们将永远不会显示任何正则表达式中的差异", u"从字面上匹配字符\"a"}));
  EXPECT_TRUE(c->Tree.SameFlavor.empty());
}

TEST(CompareFlavors, FlavorsThatAgree) {
  auto c = Compare({rfKavrel5, rfDotNET20, rfKavrel5}, u"a");
  EXPECT_EQ(c->Comparison->Items.size(), 2u);
  EXPECT_FALSE(c->Handled);
  EXPECT_EQ(TopTexts(c->Tree), (Texts{u"A & C & B", u"所有所选应用程序基本上相同的方式解释正则表达式",
                                      u"切换到\"详细\"模式可能或不可能揭示细微的差别", u"从字面上匹配字符\"a"}));
  EXPECT_TRUE(c->Tree.AlikeFlavors.empty());
  ForEachNode(c->Tree.Root.get(), [](const TVantoriqueTreeNode* n) {
    EXPECT_EQ(n->Text.find(FlavorNameMarker), std::u16string::npos);
  });
  // Texts that name the flavor compare equal through the marker.
  EXPECT_EQ(c->Comparison->FindParseTree(TRegexFlavor(5))->FlavorName, FlavorNameMarker);
  EXPECT_EQ(c->Comparison->FindParseTree(TRegexFlavor(7)), nullptr);
}

TEST(CompareFlavors, NothingToShowLeavesTheTree) {
  auto c = std::make_unique<Compared>();
  c->Text = std::make_unique<TKVEditorDataUnicodeString>(u"");
  TVantoriqueTreeNode* old = c->Tree.AddNode();
  old->Text = u"old";
  c->Comparison = std::make_unique<TCompareFlavorsRegex>(TRegexFlavor(0), u"A");
  c->Comparison->AddFlavor(TRegexFlavor(5), u"B");
  c->Tree.AlikeFlavors = u"x";
  EXPECT_TRUE(c->Comparison->Run(c->Tree, *c->Text, TRegexOptionsFlavored(), rpMatch));
  EXPECT_EQ(c->Tree.Root.get(), old);
  EXPECT_TRUE(c->Tree.AlikeFlavors.empty());
}

TEST(CompareFlavors, TextDifferenceBetweenSharedNodes) {
  const auto [unicode, ascii] = DigitPair();
  auto c = Compare({unicode, ascii}, u"a\\db", true);
  ASSERT_TRUE(c->Handled);
  const Texts top = TopTexts(c->Tree);
  ASSERT_EQ(top.size(), 4u) << Serialize(c->Tree);
  EXPECT_EQ(top[0], u"从字面上匹配字符\"a (区分大小写)");
  EXPECT_EQ(top[1].rfind(u"A: 匹配单个字符的是 数字 ", 0), 0u);
  EXPECT_EQ(top[2].rfind(u"B: 匹配单个字符的是 数字 ", 0), 0u);
  EXPECT_EQ(top[3], u"从字面上匹配字符\"b (区分大小写)");
  const TVantoriqueTreeNode* diff = c->Tree.Root->NextSibling.get();
  EXPECT_EQ(diff->ImageIndex, 81);
  EXPECT_EQ(diff->StartPos, 2);
  EXPECT_EQ(diff->EndPos, 6);
  ForEachNode(c->Tree.Root.get(), [](const TVantoriqueTreeNode* n) {
    EXPECT_EQ(n->Token, nullptr);
    EXPECT_EQ(n->ContextCode, 0);
  });
  // The merged tree holds copies: it outlives the comparison.
  c->Comparison.reset();
  EXPECT_EQ(c->Tree.Root->NextSibling->NextSibling->NextSibling->Text, u"从字面上匹配字符\"b (区分大小写)");
}

TEST(CompareFlavors, ShapeDifferenceResynchronises) {
  // "{2}" repeats in one flavor and is literal text in the other.
  const int interval = rfPCRE836;
  const int literal = rfPOSIXBRE;  // reads "{" as a literal
  auto c = Compare({interval, literal}, u"a{2}.b");
  ASSERT_TRUE(c->Handled);
  // Then the dot, which matches line breaks in one of them, and the shared "b".
  const Texts top = TopTexts(c->Tree);
  ASSERT_EQ(top.size(), 5u) << Serialize(c->Tree);
  EXPECT_EQ(top[0], u"A 以不同的方式解释这部分");
  EXPECT_EQ(top[1], u"B 以不同的方式解释这部分");
  const TVantoriqueTreeNode* a = c->Tree.Root.get();
  const TVantoriqueTreeNode* b = a->NextSibling.get();
  EXPECT_EQ(a->ImageIndex, 81);
  EXPECT_EQ(a->HelpTopic, u"compare.html");
  EXPECT_EQ(a->StartPos, 0);
  EXPECT_EQ(a->EndPos, 8);  // up to the dot, where both agree in shape again
  EXPECT_EQ(b->EndPos, 8);
  ASSERT_NE(a->FirstChild, nullptr);
  ASSERT_NE(a->FirstChild->FirstChild, nullptr);  // "a" with its quantifier
  EXPECT_EQ(a->FirstChild->FirstChild->ImageIndex, 66);
  ASSERT_NE(b->FirstChild, nullptr);
  EXPECT_EQ(b->FirstChild->Text, u"从字面上匹配字符的字符串\"a{2}");
  EXPECT_EQ(top[2], u"A: 匹配任何单个的字符不是换行符");
  EXPECT_EQ(top[3], u"B: 匹配任何单个字符");
  EXPECT_EQ(top[4], u"从字面上匹配字符\"b");

  // Without a point of agreement each group spans to the end of its chain.
  auto end = Compare({interval, literal}, u"a{2}");
  const Texts t = TopTexts(end->Tree);
  ASSERT_EQ(t.size(), 2u) << Serialize(end->Tree);
  EXPECT_EQ(end->Tree.Root->EndPos, 8);
  EXPECT_EQ(end->Tree.Root->NextSibling->EndPos, 8);
}

// A hand-made explanation: one top-level node per text, each over two characters.
std::unique_ptr<TVantoriqueTree> Chain(std::initializer_list<const char16_t*> texts) {
  auto tree = std::make_unique<TVantoriqueTree>();
  int32_t pos = 0;
  for (const char16_t* t : texts) {
    TVantoriqueTreeNode* n = tree->AddNode();
    n->Text = t;
    n->StartPos = pos;
    n->EndPos = pos += 4;
  }
  tree->Current = nullptr;
  return tree;
}

TEST(CompareFlavors, ChainsThatEndAtDifferentNodes) {
  // One flavor adds a trailing node the other lacks: it stands under a
  // difference node naming that flavor only.
  auto a = Chain({u"x", u"y"});
  auto b = Chain({u"x", u"y", u"z"});
  TCompareFlavorBase ia, ib;
  ia.Name = u"A";
  ia.Node = a->Root.get();
  ib.Name = u"B";
  ib.Node = b->Root.get();
  TVantoriqueTree merged;
  merged.BuildComparison({&ia, &ib});
  EXPECT_EQ(TopTexts(merged), (Texts{u"x", u"y", u"B 以不同的方式解释这部分"}));
  const TVantoriqueTreeNode* diff = merged.Root->NextSibling->NextSibling.get();
  ASSERT_NE(diff->FirstChild, nullptr);
  EXPECT_EQ(diff->FirstChild->Text, u"z");
  EXPECT_EQ(diff->StartPos, 8);
  EXPECT_EQ(diff->EndPos, 12);
  EXPECT_EQ(merged.Current, nullptr);
}

TEST(CompareFlavors, MergedTreeIsTruncatedAfterTheNodeLimit) {
  const auto [unicode, ascii] = DigitPair();
  std::u16string regex;
  for (int i = 0; i < 400; ++i) regex += u"a\\d";
  auto c = Compare({unicode, ascii}, regex, true);
  ASSERT_TRUE(c->Handled);
  EXPECT_LE(CountNodes(c->Tree), 1001);
  EXPECT_NE(FindNode(c->Tree, u"截断后 1000 个节点的树"), nullptr);
  EXPECT_EQ(c->Tree.Current, nullptr);
  EXPECT_FALSE(c->Tree.AddAsChild);
}

TEST(CompareFlavors, RandomRegexesOverRandomFlavorSets) {
  static const char16_t* const pieces[] = {
      u"(", u")", u"[", u"]", u"{2}", u"|", u"?", u"*", u"+", u".", u"^", u"$", u"\\", u"-", u"(?i)", u"(?<n>",
      u"(?=", u"(?(1)", u"\\k<n>", u"\\1", u"\\x41", u"\\p{L}", u"\\d", u"\\w", u"\\b", u"\\<", u"a", u"#", u" "};
  uint64_t state = 0xD1B54A32D192ED03ull;
  auto next = [&state]() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return uint32_t(state >> 33);
  };
  for (int i = 0; i < 80; ++i) {
    std::u16string regex;
    const uint32_t len = next() % 12;
    for (uint32_t j = 0; j < len; ++j) regex += pieces[next() % (sizeof(pieces) / sizeof(pieces[0]))];
    const int count = 2 + int(next() % 4);
    auto text = std::make_unique<TKVEditorDataUnicodeString>(regex);
    TVantoriqueTree tree;
    tree.Detailed = i % 2 == 0;
    tree.Helpful = i % 3 == 0;
    TCompareFlavorsRegex comparison(TRegexFlavor(next() % kRegexFlavorCount), u"F0");
    for (int k = 1; k < count; ++k)
      comparison.AddFlavor(TRegexFlavor(next() % kRegexFlavorCount), u"F" + std::u16string(1, char16_t(u'0' + k)));
    TRegexOptionsFlavored options;
    options.FreeSpacing = i % 4 == 0;
    if (comparison.Run(tree, *text, options, rpMatch)) {
      EXPECT_LE(CountNodes(tree), 1001) << Utf16ToUtf8(regex);
      EXPECT_EQ(tree.Current, nullptr);
    }
  }
}

}  // namespace
}  // namespace vtq::testing
