// The comparison of flavors for a replacement text: set-up, agreeing
// flavors, the merge of explanations that differ in text or in shape, and
// the groups each item's replacement is checked against.
#include <gtest/gtest.h>

#include "buffer/unicode_string_data.h"
#include "tree/compare_flavors.h"
#include "tree_test_util.h"

namespace vtq::testing {
namespace {

// One application: its regex flavor and its replacement flavor.
struct Preset {
  int Regex;
  int Replace;
};

struct ComparedReplace {
  std::unique_ptr<TKVEditorDataUnicodeString> RegexText, Text;
  std::unique_ptr<TRegexTreeFlavored> MainRegex;  // the regex read with the first preset's flavor
  TVantoriqueTree RegexTree;
  std::unique_ptr<TCompareFlavorsRegex> RegexComparison;
  std::unique_ptr<TCompareFlavorsReplace> Comparison;
  ReplaceParse Normal;  // the current pair's parse when the caller builds the tree
  TVantoriqueTreeReplace Tree;
  bool Handled = false;
};

// Compares the replacement for the presets (the first is the current one),
// named A, B, C, ..., after comparing the regex for them, and builds the
// normal tree when the comparison leaves it to the caller, as the Create
// panel does.
std::unique_ptr<ComparedReplace> CompareReplace(std::initializer_list<Preset> presets, const std::u16string& regex,
                                                const std::u16string& replacement, bool detailed = false) {
  auto c = std::make_unique<ComparedReplace>();
  const Preset first = *presets.begin();
  FlavoredParse main = ParseFlavored(first.Regex, regex);
  c->RegexText = std::move(main.Source);
  c->MainRegex = std::move(main.Tree);
  c->Text = std::make_unique<TKVEditorDataUnicodeString>(replacement);
  c->Tree.Detailed = detailed;
  char16_t name = u'A';
  for (const Preset& p : presets) {
    const std::u16string n(1, name++);
    if (!c->Comparison) {
      c->RegexComparison = std::make_unique<TCompareFlavorsRegex>(TRegexFlavor(p.Regex), n);
      c->Comparison = std::make_unique<TCompareFlavorsReplace>(c->RegexComparison.get(), c->MainRegex.get(),
                                                               TRegexReplaceFlavor(p.Replace), n);
    } else {
      c->RegexComparison->AddFlavor(TRegexFlavor(p.Regex), n);
      c->Comparison->AddFlavor(TRegexFlavor(p.Regex), TRegexReplaceFlavor(p.Replace), n);
    }
  }
  TRegexOptionsFlavored options;
  c->RegexComparison->Run(c->RegexTree, *c->RegexText, options, rpMatch);
  c->Handled = c->Comparison->Run(c->Tree, *c->Text, options);
  if (!c->Handled) {
    TRegexReplaceParserFlavored parser(false);
    c->Normal = ParseReplaceFlavored(parser, first.Replace, replacement, c->MainRegex.get());
    c->Tree.Build(c->MainRegex.get(), c->Normal.Tree.get());
  }
  return c;
}

// Replacement flavors picked by capability: 25 reads "$1", 67 reads "\t",
// 9 ignores a backslash that escapes nothing.
struct Picked {
  int DollarAndTab = FirstReplaceFlavorWith({25, 67}, {});
  int InsertsBackslash = FirstReplaceFlavorWith({25}, {9, 67});
  int TabNoDollar = FirstReplaceFlavorWith({67}, {}, ReplaceDollarSyntax);
  Picked() {
    EXPECT_GE(DollarAndTab, 0);
    EXPECT_GE(InsertsBackslash, 0);
    EXPECT_GE(TabNoDollar, 0);
  }
};

TEST(CompareFlavorsReplace, SameFlavorsOnly) {
  const Picked p;
  auto c = CompareReplace({{rfPCRE1010, p.DollarAndTab}, {rfPCRE1010, p.DollarAndTab}, {rfPCRE1010, p.DollarAndTab}},
                          u"(a)", u"$1x");
  ASSERT_EQ(c->Comparison->Items.size(), 1u);
  EXPECT_EQ(c->Comparison->Items[0]->Name, u"A & B & C");
  EXPECT_EQ(c->Comparison->Items[0]->RegexTree, c->MainRegex.get());
  EXPECT_FALSE(c->Handled);
  EXPECT_EQ(TopTexts(c->Tree), (Texts{u"A & B & C", u"所有所选应用程序使用完全相同的置换文本味道",
                                      u"比较他们将永远不会显示的替换文本中的任何差异",
                                      u"插入最后通过捕获组编号: 1 匹配的文本", u"从字面上插入字符\"x"}));
  EXPECT_TRUE(c->Tree.SameFlavor.empty());

  // A preset with another regex flavor but the same replacement flavor is an item of its own.
  auto two = CompareReplace({{rfPCRE1010, p.DollarAndTab}, {rfJava8, p.DollarAndTab}}, u"(a)", u"$1");
  ASSERT_EQ(two->Comparison->Items.size(), 2u);
  EXPECT_EQ(two->Comparison->Items[1]->RegexTree, two->RegexComparison->FindParseTree(rfJava8));
}

TEST(CompareFlavorsReplace, FlavorsThatAgree) {
  const Picked p;
  // "\t" between two references reads the same wherever both are syntax.
  int second = -1;
  for (int f = p.DollarAndTab + 1; f < kRegexReplaceFlavorCount && second < 0; ++f)
    if (ReplaceFlavorHas(f, 25) && ReplaceFlavorHas(f, 67)) second = f;
  ASSERT_GE(second, 0);
  auto c = CompareReplace({{rfPCRE1010, p.DollarAndTab}, {rfPCRE1010, second}}, u"(a)", u"$1\\t");
  EXPECT_EQ(c->Comparison->Items.size(), 2u);
  EXPECT_FALSE(c->Handled) << Serialize(c->Tree);
  EXPECT_EQ(TopTexts(c->Tree), (Texts{u"A & B", u"所有所选应用程序基本上相同的方式来解释替换文本",
                                      u"切换到\"详细\"模式可能或不可能揭示细微的差别",
                                      u"插入最后通过捕获组编号: 1 匹配的文本", u"插入 选项卡 字符"}));
  EXPECT_TRUE(c->Tree.AlikeFlavors.empty());
  for (const auto& item : c->Comparison->Items) EXPECT_EQ(item->ReplaceTree->FlavorName, FlavorNameMarker);
}

TEST(CompareFlavorsReplace, NothingToShowLeavesTheTree) {
  const Picked p;
  auto regex = ParseFlavored(rfPCRE1010, u"(a)");
  TKVEditorDataUnicodeString text(u"");
  TVantoriqueTreeReplace tree;
  TVantoriqueTreeNode* old = tree.AddNode();
  old->Text = u"old";
  TCompareFlavorsRegex regexComparison(rfPCRE1010, u"A");
  TCompareFlavorsReplace c(&regexComparison, regex.Tree.get(), TRegexReplaceFlavor(p.DollarAndTab), u"A");
  c.AddFlavor(rfPCRE1010, TRegexReplaceFlavor(p.InsertsBackslash), u"B");
  tree.SameFlavor = u"x";
  EXPECT_TRUE(c.Run(tree, text, TRegexOptionsFlavored()));
  EXPECT_EQ(tree.Root.get(), old);
  EXPECT_TRUE(tree.SameFlavor.empty());
}

TEST(CompareFlavorsReplace, TextDifferenceBetweenSharedNodes) {
  // The backslash of "\t" is ignored in one flavor and inserted in the
  // other; the references and the "t" read alike.
  const Picked p;
  ASSERT_TRUE(ReplaceFlavorHas(rrfJava7, 9));
  ASSERT_FALSE(ReplaceFlavorHas(p.InsertsBackslash, 9));
  auto c = CompareReplace({{rfJava8, rrfJava7}, {rfJava8, p.InsertsBackslash}}, u"(a)", u"$1\\t$1");
  ASSERT_TRUE(c->Handled);
  EXPECT_EQ(TopTexts(c->Tree), (Texts{u"插入最后通过捕获组编号: 1 匹配的文本", u"A: 忽略非转义反斜杠", u"B: 插入 反斜杠 字符",
                                      u"从字面上插入字符\"t", u"插入最后通过捕获组编号: 1 匹配的文本"}))
      << Serialize(c->Tree);
  const TVantoriqueTreeNode* a = c->Tree.Root->NextSibling.get();
  EXPECT_EQ(a->ImageIndex, 81);
  EXPECT_EQ(a->StartPos, 4);
  EXPECT_EQ(a->EndPos, 6);
  ForEachNode(c->Tree.Root.get(), [](const TVantoriqueTreeNode* n) {
    EXPECT_EQ(n->Token, nullptr);
    EXPECT_EQ(n->ContextCode, 0);
  });
  // The merged tree holds copies: it outlives both comparisons.
  c->Comparison.reset();
  c->RegexComparison.reset();
  EXPECT_EQ(TopTexts(c->Tree).back(), u"插入最后通过捕获组编号: 1 匹配的文本");

  // A text naming the flavor gets the group's names in its place.
  auto named = CompareReplace({{rfPCRE1010, p.DollarAndTab}, {rfPCRE1010, rrfXPath}}, u"(a)", u"$1\\t");
  EXPECT_EQ(TopTexts(named->Tree), (Texts{u"插入最后通过捕获组编号: 1 匹配的文本", u"A: 插入 选项卡 字符",
                                          u"B 不使用 \\t 插入\"选项卡\"字符"}))
      << Serialize(named->Tree);
}

TEST(CompareFlavorsReplace, ShapeDifferenceResynchronises) {
  // "$1x" is a reference and a letter in one flavor, two literal texts
  // split after the "$" in the other; both read "\t" as a tab again.
  const Picked p;
  auto c = CompareReplace({{rfPCRE1010, p.DollarAndTab}, {rfPCRE1010, p.TabNoDollar}}, u"(a)", u"$1x\\ty");
  ASSERT_TRUE(c->Handled);
  EXPECT_EQ(TopTexts(c->Tree), (Texts{u"A 以不同的方式解释这部分", u"B 以不同的方式解释这部分", u"插入 选项卡 字符",
                                      u"从字面上插入字符\"y"}))
      << Serialize(c->Tree);
  const TVantoriqueTreeNode* a = c->Tree.Root.get();
  const TVantoriqueTreeNode* b = a->NextSibling.get();
  EXPECT_EQ(a->ImageIndex, 81);
  EXPECT_EQ(a->HelpTopic, u"compare.html");
  EXPECT_EQ(a->StartPos, 0);
  EXPECT_EQ(a->EndPos, 6);  // up to the tab, where both agree in shape again
  EXPECT_EQ(b->EndPos, 6);
  ASSERT_NE(a->FirstChild, nullptr);
  EXPECT_EQ(a->FirstChild->Text, u"插入最后通过捕获组编号: 1 匹配的文本");
  ASSERT_NE(b->FirstChild, nullptr);
  ASSERT_NE(b->FirstChild->NextSibling, nullptr);
  EXPECT_EQ(b->FirstChild->NextSibling->Text, u"从字面上插入字符的字符串\"1x");

  // Without a point of agreement each group spans to the end of its chain.
  auto end = CompareReplace({{rfPCRE1010, p.DollarAndTab}, {rfPCRE1010, p.TabNoDollar}}, u"(a)", u"$1x");
  EXPECT_EQ(TopTexts(end->Tree), (Texts{u"A 以不同的方式解释这部分", u"B 以不同的方式解释这部分"}))
      << Serialize(end->Tree);
  EXPECT_EQ(end->Tree.Root->EndPos, 6);
  EXPECT_EQ(end->Tree.Root->NextSibling->EndPos, 6);
}

TEST(CompareFlavorsReplace, EachItemChecksTheGroupsOfItsRegexFlavor) {
  // "\(a\)" is a group in POSIX BRE and literal parentheses in PCRE, so "$1"
  // refers to a group in one regex flavor only.
  const Picked p;
  auto c = CompareReplace({{rfPCRE1010, p.DollarAndTab}, {rfPOSIXBRE, p.DollarAndTab}}, u"\\(a\\)", u"$1");
  ASSERT_EQ(c->Comparison->Items.size(), 2u);
  EXPECT_EQ(c->Comparison->Items[1]->RegexTree, c->RegexComparison->FindParseTree(rfPOSIXBRE));
  ASSERT_TRUE(c->Handled) << Serialize(c->Tree);
  const Texts top = TopTexts(c->Tree);
  ASSERT_EQ(top.size(), 2u) << Serialize(c->Tree);
  EXPECT_EQ(top[0].rfind(u"A: ", 0), 0u);
  EXPECT_EQ(top[1], u"B: 插入最后通过捕获组编号: 1 匹配的文本");
}

TEST(CompareFlavorsReplace, PresetWithoutAParseTreeOfItsRegexFlavor) {
  // No regex comparison (the Create panel makes none for an empty regex):
  // with an empty main regex every preset is compared against it; with a
  // non-empty one a preset of another regex flavor is left out.
  const Picked p;
  auto empty = ParseFlavored(rfPCRE1010, u"");
  TCompareFlavorsReplace c(nullptr, empty.Tree.get(), TRegexReplaceFlavor(p.DollarAndTab), u"A");
  c.AddFlavor(rfJava8, TRegexReplaceFlavor(p.InsertsBackslash), u"B");
  ASSERT_EQ(c.Items.size(), 2u);
  EXPECT_EQ(c.Items[1]->RegexTree, empty.Tree.get());
  EXPECT_TRUE(c.Items[1]->SameFlavors(rfJava8, TRegexReplaceFlavor(p.InsertsBackslash)));
  TKVEditorDataUnicodeString text(u"\\t");
  TVantoriqueTreeReplace tree;
  EXPECT_TRUE(c.Run(tree, text, TRegexOptionsFlavored()));
  EXPECT_EQ(TopTexts(tree), (Texts{u"A 以不同的方式解释这部分", u"B 以不同的方式解释这部分"})) << Serialize(tree);

  auto regex = ParseFlavored(rfPCRE1010, u"(a)");
  TCompareFlavorsReplace d(nullptr, regex.Tree.get(), TRegexReplaceFlavor(p.DollarAndTab), u"A");
  d.AddFlavor(rfJava8, TRegexReplaceFlavor(p.InsertsBackslash), u"B");
  d.AddFlavor(rfPCRE1010, TRegexReplaceFlavor(p.InsertsBackslash), u"C");
  ASSERT_EQ(d.Items.size(), 2u);
  EXPECT_EQ(d.Items[1]->Name, u"C");
  // A regex comparison without that flavor leaves it out too.
  TCompareFlavorsRegex regexComparison(rfPCRE1010, u"A");
  TCompareFlavorsReplace e(&regexComparison, regex.Tree.get(), TRegexReplaceFlavor(p.DollarAndTab), u"A");
  e.AddFlavor(rfJava8, TRegexReplaceFlavor(p.InsertsBackslash), u"B");
  EXPECT_EQ(e.Items.size(), 1u);
}

TEST(CompareFlavorsReplace, ZeroLengthNoticeOfOneFlavorOnly) {
  // In detailed mode a flavor that treats zero-length matches as an error
  // adds its notice; the notice shows under that flavor's difference node.
  const int errors = FirstReplaceFlavorWith({4}, {});
  const int other = FirstReplaceFlavorWith({}, {4});
  ASSERT_GE(errors, 0);
  ASSERT_GE(other, 0);
  auto c = CompareReplace({{rfPCRE1010, errors}, {rfPCRE1010, other}}, u"(a)*", u"x", true);
  ASSERT_TRUE(c->Handled);
  const TVantoriqueTreeNode* notice = FindNode(c->Tree, u"你的正则表达式可查找零长度匹配");
  ASSERT_NE(notice, nullptr) << Serialize(c->Tree);
  EXPECT_EQ(notice->ContextCode, 0);
  ASSERT_NE(notice->FirstChild, nullptr);
  EXPECT_NE(notice->FirstChild->Text.find(u"A 在搜索和替换零长度匹配视为错误。"), std::u16string::npos)
      << Serialize(c->Tree);
  EXPECT_EQ(c->Tree.Current, nullptr);
}

TEST(CompareFlavorsReplace, RandomReplacementsOverRandomFlavorSets) {
  static const char16_t* const pieces[] = {
      u"$", u"\\", u"$1", u"$2", u"${n}", u"$+{n}", u"$<n>", u"\\g<n>", u"\\k<n>", u"$&", u"$0", u"$`", u"$'",
      u"$_", u"$+", u"$$", u"\\\\", u"\\1", u"\\0", u"\\t", u"\\n", u"\\x41", u"\\x{263A}", u"\\u0041", u"\\101",
      u"\\o{101}", u"\\cA", u"\\U", u"\\L", u"\\E", u"\\Q", u"\\u", u"\\l", u"%1", u"&", u"{", u"}", u"a", u"\r\n"};
  static const char16_t* const regexes[] = {u"", u"(a)", u"(a)?(?<n>b)*", u"\\(a\\)|x*", u"(?:a)"};
  uint64_t state = 0xA0761D6478BD642Full;
  auto next = [&state]() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return uint32_t(state >> 33);
  };
  for (int i = 0; i < 80; ++i) {
    std::u16string replacement;
    const uint32_t len = next() % 10;
    for (uint32_t j = 0; j < len; ++j) replacement += pieces[next() % (sizeof(pieces) / sizeof(pieces[0]))];
    const std::u16string regex = regexes[next() % (sizeof(regexes) / sizeof(regexes[0]))];
    const int count = 2 + int(next() % 4);
    FlavoredParse main = ParseFlavored(int(next() % kRegexFlavorCount), regex);
    TVantoriqueTree regexTree;
    TCompareFlavorsRegex regexComparison(main.Tree->Flavor, u"F0");
    TCompareFlavorsReplace comparison(&regexComparison, main.Tree.get(),
                                      TRegexReplaceFlavor(next() % kRegexReplaceFlavorCount), u"F0");
    for (int k = 1; k < count; ++k) {
      const std::u16string name = u"F" + std::u16string(1, char16_t(u'0' + k));
      const TRegexFlavor flavor = TRegexFlavor(next() % kRegexFlavorCount);
      regexComparison.AddFlavor(flavor, name);
      comparison.AddFlavor(flavor, TRegexReplaceFlavor(next() % kRegexReplaceFlavorCount), name);
    }
    TRegexOptionsFlavored options;
    regexComparison.Run(regexTree, *main.Source, options, rpMatch);
    auto text = std::make_unique<TKVEditorDataUnicodeString>(replacement);
    TVantoriqueTreeReplace tree;
    tree.Detailed = i % 2 == 0;
    tree.Helpful = i % 3 == 0;
    if (comparison.Run(tree, *text, options)) {
      EXPECT_LE(CountNodes(tree), 1001) << Utf16ToUtf8(replacement);
      ForEachNode(tree.Root.get(), [&](const TVantoriqueTreeNode* n) {
        EXPECT_TRUE(n->StartPos >= 0 && n->StartPos <= n->EndPos && n->EndPos <= text->Size)
            << Utf16ToUtf8(replacement);
      });
    }
    EXPECT_EQ(tree.Current, nullptr);
  }
}

}  // namespace
}  // namespace vtq::testing
