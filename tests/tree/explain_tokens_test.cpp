// The token families: characters and classes, shorthands, POSIX and Unicode
// classes, groups, references and calls.
#include <gtest/gtest.h>

#include "text/case_folding.h"
#include "tree/tree_tables.h"
#include "tree/vantorique_tree_replace.h"
#include "tree_test_util.h"

namespace vtq::testing {
namespace {

// Checks the wording, image numbers and stretches that single token families get in the
// explanation tree. A typical test picks a flavor by its capabilities, explains a short regex in
// summary or detailed mode, and compares the texts of the top nodes or of one node's children.
// Some tests go below that path: they describe hand-made tokens directly, or change a parsed token
// and build the tree again. Stretches read from the nodes count two units per character, while the
// serialized form used at the end counts characters.
const ExplainOptions kSummary{false, false, rpMatch, {}};
// The fields are given by position: detailed, helpful, purpose, and a callback that sets parse
// options, left empty here.
const ExplainOptions kDetailed{true, false, rpMatch, {}};
const ExplainOptions kDetailedHelpful{true, true, rpMatch, {}};

// The option is set through the callback because it belongs to the parse; the tree then words its
// texts by the parsed result.
ExplainOptions CaseInsensitive(bool detailed) {
  return {detailed, false, rpMatch, [](TRegexOptionsFlavored& o) { o.CaseInsensitive = true; }};
}

// Tests name capabilities instead of flavors, so they do not depend on the flavor order. A missing
// combination is recorded as a failure and flavor 0 is returned to keep the index valid; ASSERT_GE
// cannot be used in a function that returns a value. Further failures in such a test may then come
// from flavor 0 merely lacking the capability.
int Flavor(std::initializer_list<std::pair<int, int>> with, std::initializer_list<std::pair<int, int>> without = {}) {
  const int f = FirstFlavor(with, without);
  EXPECT_GE(f, 0) << "no flavor with that combination of capabilities";
  return f < 0 ? 0 : f;
}

// Lists direct children only, in tree order. A node without children gives an empty list, but n
// itself must not be null.
std::vector<std::u16string> ChildTexts(const TVantoriqueTreeNode* n) {
  std::vector<std::u16string> texts;
  for (const TVantoriqueTreeNode* c = n->FirstChild.get(); c; c = c->NextSibling.get()) texts.push_back(c->Text);
  return texts;
}


// --- Characters and classes ---

TEST(ExplainClasses, SingleItemClassesSpeakForTheClass) {
  // Capability {4, 3} has to be absent: with it a negated class also excludes line breaks and [^a]
  // becomes a list node, as NegatedClassesThatExcludeLineBreaks shows.
  const int f = Flavor({}, {{4, 3}});
  struct Case {
    const char16_t* Regex;
    const char16_t* Text;
    int Image;
  };
  // Two rows are less obvious than the rest: [aab] lists each character once, as "ab", and [^\D]
  // negates twice, so it gets the same text as [\d].
  const Case cases[] = {
      {u"[a]", u"从字面上匹配字符\"a", 83},
      {u"[^a]", u"匹配任何字符，不是\"a", 83},
      {u"[a-z]", u"匹配在范围之间的单个字符\"a\"和\"z", 86},
      {u"[^a-z]", u"匹配任何单个字符不在范围之间\"a\"和\"z", 86},
      {u"[aab]", u"匹配单个字符从列表\"ab", 84},
      {u"[^ab]", u"匹配任何单个字符\"ab\"列表中不存在", 84},
      {u"[\\d]", u"匹配单个字符的是 数字", 85},
      {u"[^\\d]", u"匹配单个字符，不是 数字", 85},
      {u"[^\\D]", u"匹配单个字符的是 数字", 85},
  };
  for (const Case& c : cases) {
    auto e = Explain(f, c.Regex, kSummary);
    // A single node means the class has no list below it. The count is asserted first because the
    // checks that follow read only the root.
    ASSERT_EQ(CountNodes(*e.Tree), 1) << Utf16ToUtf8(c.Regex);
    EXPECT_EQ(e.Tree->Root->Text, c.Text) << Utf16ToUtf8(c.Regex);
    EXPECT_EQ(e.Tree->Root->ImageIndex, c.Image) << Utf16ToUtf8(c.Regex);
    EXPECT_EQ(e.Tree->Root->StartPos, 0);
    EXPECT_EQ(e.Tree->Root->EndPos, e.Parse.Source->Size);
  }
}

TEST(ExplainClasses, ClassNodeWithListEntries) {
  auto e = Explain(Flavor({}, {{4, 3}}), u"[a-z0\\w\\W\\n]", kSummary);
  EXPECT_EQ(TopTexts(*e.Tree), Texts{u"匹配单个字符出现在下面的列表中"});
  EXPECT_EQ(e.Tree->Root->ImageIndex, 82);
  // One child is expected per class item, in the order written: the range, the 0, the two
  // shorthands and the line feed.
  EXPECT_EQ(ChildTexts(e.Tree->Root.get()), (Texts{u"在范围之间的字符\"a\"和\"z", u"原义字符\"0", u"单词字符",
                                                   u"不是 单词字符 的任何字符", u"换行符 字符"}));
  auto n = Explain(Flavor({}, {{4, 3}}), u"[^ab0-9]", kSummary);
  EXPECT_EQ(n.Tree->Root->Text, u"匹配任何单个的字符在下面的列表中不存在");
  EXPECT_EQ(n.Tree->Root->EndPos, n.Parse.Source->Size);
}

TEST(ExplainClasses, NegatedClassesThatExcludeLineBreaks) {
  const int f = Flavor({{4, 3}});
  auto e = Explain(f, u"[^a]", kSummary);
  EXPECT_EQ(e.Tree->Root->Text, u"匹配任何单个字符，不是在下面的列表中并不是换行符");
  EXPECT_EQ(e.Tree->Root->ImageIndex, 82);
  EXPECT_EQ(ChildTexts(e.Tree->Root.get()), Texts{u"原义字符\"a"});
  auto d = Explain(f, u"[^a]", kDetailed);
  // rfind with position 0 tests for a prefix. Only the opening bracket of the detailed note is
  // fixed, not its wording.
  EXPECT_EQ(d.Tree->Root->Text.rfind(u"匹配任何单个字符，不是在下面的列表中并不是换行符 (", 0), 0u);
  auto all = Explain(f, u"[^a]", {false, false, rpMatch, [](TRegexOptionsFlavored& o) { o.DotAll = true; }});
  // Not every flavor need honor the DotAll option, so the parse tree is asked first. Where it
  // holds, line breaks are no longer excluded and the class falls back to the short single-item
  // wording.
  if (all.Parse.Tree->DotAllAt(all.Parse.Tree->Root.get())) {
    EXPECT_EQ(all.Tree->Root->Text, u"匹配任何字符，不是\"a");
  }
}

TEST(ExplainClasses, EmptyIntersection) {
  const int f = Flavor({{4, 140}}, {{4, 142}});
  auto e = Explain(f, u"[a&&]", kSummary);
  EXPECT_EQ(e.Tree->Root->ImageIndex, 89);
  const TVantoriqueTreeNode* last = e.Tree->Root->LastChild();
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->Text, u"在始终无法匹配的字符类空交集结果");
  EXPECT_EQ(last->ImageIndex, 89);
  // The node covers just the operator: in [a&&] the && is characters 2 to 4, which is 4 to 8 at
  // two units each.
  EXPECT_EQ(last->StartPos, 4);
  EXPECT_EQ(last->EndPos, 8);
  // A negated class after && reads as an exception, so [^b] becomes "except b" and not a nested
  // class.
  auto op = Explain(f, u"[a-z&&[^b]]", kSummary);
  EXPECT_EQ(ChildTexts(op.Tree->Root.get()), (Texts{u"在范围之间的字符\"a\"和\"z", u"除了原义字符\"b"}));
}

TEST(ExplainClasses, BackspaceInAClass) {
  // Between brackets \b stands for a character and not for a word boundary, in flavors with
  // capability {4, 6}. As the only item it speaks for the whole class.
  auto e = Explain(Flavor({{4, 6}}), u"[\\b]", kSummary);
  EXPECT_EQ(e.Tree->Root->Text, u"与 \b 的字符匹配");
  EXPECT_EQ(e.Tree->Root->ImageIndex, 85);
}

TEST(ExplainCharacters, CharactersGivenByCode) {
  auto e = Explain(Flavor({{2, 32}}), u"\\cA", kSummary);
  EXPECT_EQ(e.Tree->Root->Text, u"匹配的 ASCII 控制字符 Ctrl + A (1 十进制)");
  EXPECT_EQ(e.Tree->Root->ImageIndex, 61);
  struct Case {
    int Index;
    char16_t Char;
    const char16_t* Text;
  };
  // A printable character is quoted and others are given by number alone, as with 0x200B. The
  // octal rows show all three bases: 101 octal is 64 + 1 = 65, or 41 hexadecimal. An index that is
  // not a character code, such as 4, gives an empty text.
  const Case cases[] = {
      {32, 1, u"ASCII 控制字符 Ctrl + A (1 十进制)"},
      {34, 1, u"ASCII 控制字符 0x01 (1 十进制)"},
      {43, u'é', u"字符\"é\"占 Unicode 代码点 U + 00E9"},
      {43, 0x200B, u"Unicode 字符的代码点 U + 200B"},
      {35, u'A', u"字符\"A\"占地位置 0x41 (65 十进制) 在字符设置"},
      {35, 0x7F, u"字符位置为 0 以 x 7F (127 十进制) 在字符设置"},
      {71, u'A', u"字符\"A\"占八进制索引 101 字符集中的字符 (65 十进制或 41 十六进制)"},
      {71, 7, u"字符以八进制索引 7 字符集中的字符 (7 十进制或 07 十六进制)"},
      {4, u'a', u""},
  };
  for (const Case& c : cases) {
    // DescribeCharCode is static and needs no tree, so a token with only its aspect and character
    // filled in is enough.
    TRegexTreeToken t;
    t.Aspect = {2, uint8_t(c.Index)};
    t.Char = c.Char;
    EXPECT_EQ(TVantoriqueTree::DescribeCharCode(&t), c.Text) << c.Index;
  }
}

TEST(ExplainCharacters, LiteralsAndNamedCharacters) {
  auto e = Explain(0, u"abc\\t", kDetailed);
  EXPECT_EQ(TopTexts(*e.Tree), (Texts{u"从字面上匹配字符的字符串\"abc (区分大小写)", u"与 选项卡 的字符匹配"}));
  EXPECT_EQ(e.Tree->Root->ImageIndex, 59);
  std::u16string dup = u"aab";
  TVantoriqueTree::RemoveDuplicateChars(dup);
  EXPECT_EQ(dup, u"ab");
  // Capability {1, 12} decides the note for the same regex and option: without it the note is
  // limited to A to Z.
  auto ci = Explain(Flavor({{1, 12}}), u"a", CaseInsensitive(true));
  EXPECT_EQ(ci.Tree->Root->Text, u"从字面上匹配字符\"a (区分大小写)");
  auto ascii = Explain(Flavor({}, {{1, 12}}), u"a", CaseInsensitive(true));
  EXPECT_EQ(ascii.Tree->Root->Text, u"从字面上匹配字符\"a (区分大小写的 A 到 Z)");
}

// Which wording each case mode of the parse tree gets: the case-class modes
// fold beyond ASCII, so they read as insensitive, not as sensitive.
TEST(ExplainCharacters, CaseSensitivityOfEveryCaseMode) {
  using T = TVantoriqueTree;
  // The last two rows pass bare numbers, 3 and 19, and expect both to count as sensitive.
  const struct {
    uint8_t Mode;
    T::TCaseSensitivity Want;
  } cases[] = {{cmExact, T::csvSensitive},          {cmUnicode, T::csvInsensitive},   {cmAscii, T::csvInsensitiveAscii},
               {cmFoldSimple, T::csvInsensitive},   {cmFoldLowerUpper, T::csvInsensitive},
               {cmFoldUpper, T::csvInsensitive},    {3, T::csvSensitive},             {19, T::csvSensitive}};
  for (const auto& c : cases) EXPECT_EQ(T::CaseSensitivityOf(c.Mode), c.Want) << int(c.Mode);
  EXPECT_EQ(T::CaseSensitivityText(cmFoldSimple), T::CaseSensitivityText(cmUnicode));
  EXPECT_EQ(T::CaseSensitivityText(cmAscii), u"区分大小写的 A 到 Z");
}

TEST(ExplainCharacters, CommentsReadComment) {
  const int f = Flavor({{0, 3}, {8, 0}});
  // The first comment holds only blanks and further # signs, so no text is left to show and its
  // node has the bare label; the second keeps its x. The line break and the blanks between tokens
  // give no nodes.
  auto e = Explain(f, u"a#  ##\nb # x", {false, false, rpMatch, [](TRegexOptionsFlavored& o) { o.FreeSpacing = true; }});
  EXPECT_EQ(TopTexts(*e.Tree), (Texts{u"从字面上匹配字符\"a", u"评论", u"从字面上匹配字符\"b", u"评论: x"}));
  EXPECT_EQ(e.Tree->Root->NextSibling->ImageIndex, 78);
}

TEST(ExplainAnchors, AnchorsAndBoundaries) {
  auto e = Explain(0, u"^$\\b\\B", kSummary);
  EXPECT_EQ(TopTexts(*e.Tree), (Texts{u"断言的字符串的开始位置", u"如果任何，断言结尾的字符串，或在字符串的末尾，换行符之前的位置",
                                      u"断言在单词边界位置", u"断言不在单词边界位置"}));
  // The extra child with image 65 needs both capabilities and detailed mode. The checks below take
  // away one condition at a time: first the mode, then {5, 35}.
  const int ignoresBefore = Flavor({{5, 35}, {5, 20}});
  auto d = Explain(ignoresBefore, u"\\b", kDetailed);
  ASSERT_NE(d.Tree->Root->FirstChild, nullptr);
  EXPECT_EQ(d.Tree->Root->FirstChild->ImageIndex, 65);
  EXPECT_EQ(Explain(ignoresBefore, u"\\b", kSummary).Tree->Root->FirstChild, nullptr);
  const int looksBefore = Flavor({{5, 20}}, {{5, 35}});
  EXPECT_EQ(Explain(looksBefore, u"\\b", kDetailed).Tree->Root->FirstChild, nullptr);
}

// --- Shorthands, POSIX and Unicode ---

TEST(ExplainSets, Shorthands) {
  auto d = Explain(0, u"\\d\\D", kSummary);
  EXPECT_EQ(TopTexts(*d.Tree), (Texts{u"匹配单个字符的是 数字", u"匹配单个字符，不是 数字"}));
  // In detailed mode \D mentions the system code page unless the flavor has {4, 34}. Searching for
  // that phrase alone keeps the rest of the wording free to change.
  const int noNote = Flavor({{4, 34}});
  const int withNote = Flavor({}, {{4, 34}});
  auto a = Explain(noNote, u"\\D", kDetailed);
  auto b = Explain(withNote, u"\\D", kDetailed);
  EXPECT_EQ(a.Tree->Root->Text.find(u"系统代码页"), std::u16string::npos);
  EXPECT_NE(b.Tree->Root->Text.find(u"系统代码页"), std::u16string::npos);
}

TEST(ExplainSets, PosixCaseClassesUnderCaseInsensitivity) {
  // Case-insensitive [:upper:] has three wordings. With {4, 108} the class is shown as alnum with
  // a remark naming upper; with {4, 50} and {4, 51} but not {4, 108} two classes are named; with
  // none of the three it stays upper.
  const int alnum = Flavor({{4, 37}, {4, 108}});
  auto a = Explain(alnum, u"[[:upper:]]", CaseInsensitive(false));
  EXPECT_EQ(a.Tree->Root->Text, u"匹配一个字符从 POSIX 字符类\"alnum （不区分更改\"upper\"）");
  const int both = Flavor({{4, 37}, {4, 50}, {4, 51}}, {{4, 108}});
  EXPECT_EQ(Explain(both, u"[[:upper:]]", CaseInsensitive(false)).Tree->Root->Text,
            u"匹配一个字符从 POSIX 字符类\"上限\"或\"低");
  const int upper = Flavor({{4, 37}}, {{4, 50}, {4, 51}, {4, 108}});
  EXPECT_EQ(Explain(upper, u"[[:upper:]]", CaseInsensitive(false)).Tree->Root->Text,
            u"匹配一个字符从 POSIX 字符类\"upper");
  // The flavor with {4, 108} must still say upper when case matters, so the change above comes
  // from the option and not from the flavor alone.
  EXPECT_EQ(Explain(alnum, u"[[:upper:]]", kSummary).Tree->Root->Text, u"匹配一个字符从 POSIX 字符类\"upper");
}

TEST(ExplainSets, PosixClassesNegatedInsideTheirBrackets) {
  // [:^name:] reads like the class negated from outside.
  const int f = Flavor({{4, 37}, {7, 5}});
  // Two explanations are compared with each other instead of with a fixed text, so rewording the
  // negated form does not break the test.
  EXPECT_EQ(Explain(f, u"[[:^alpha:]]", kSummary).Tree->Root->Text,
            Explain(f, u"[^[:alpha:]]", kSummary).Tree->Root->Text);
  EXPECT_EQ(Explain(f, u"[^[:^digit:]]", kSummary).Tree->Root->Text,
            Explain(f, u"[[:digit:]]", kSummary).Tree->Root->Text);
  // In a list the negation has to show in the item itself, since the class around it is not
  // negated. Both lists start with a, so the second entries are compared.
  auto list = Explain(f, u"[a[:^digit:]]", kSummary);
  auto plain = Explain(f, u"[a[:digit:]]", kSummary);
  const Texts negated = ChildTexts(list.Tree->Root.get()), positive = ChildTexts(plain.Tree->Root.get());
  ASSERT_EQ(negated.size(), 2u);
  ASSERT_EQ(positive.size(), 2u);
  EXPECT_NE(negated[1], positive[1]);
  // A collating item named after the caret stays what it is.
  const int collating = Flavor({{4, 109}});
  auto c = Explain(collating, u"[[.circumflex.]]", kSummary);
  // The searched character is the "not" of the negated wordings, so finding it would mean that the
  // c of circumflex had been read as a negating caret.
  EXPECT_EQ(c.Tree->Root->Text.find(u"不"), std::u16string::npos) << Utf16ToUtf8(c.Tree->Root->Text);
}

TEST(ExplainSets, EquivalenceAndCollatingClassesHaveNoNote) {
  const int f = Flavor({{4, 113}, {4, 109}});
  auto e = Explain(f, u"[[=a=]][[.a.]]", kDetailed);
  // The texts are compared in full, so a bracketed note added by detailed mode would fail here.
  EXPECT_EQ(TopTexts(*e.Tree), (Texts{u"匹配一个字符从 POSIX 等价类\"a", u"匹配一个字符从 POSIX 排序规则类\"a"}));
}

TEST(ExplainSets, UnicodeTokens) {
  // With {7, 58}, ignoring case turns \p{Lu} into the wider category of letters that have case
  // variants, so the text no longer names upper case.
  const int widening = Flavor({{7, 58}, {1, 12}});
  auto w = Explain(widening, u"\\p{Lu}", CaseInsensitive(true));
  EXPECT_EQ(w.Tree->Root->Text, u"匹配一个字符从 Unicode 类别\"信与案例 (一封信中小写和大写的变种存在)");
  EXPECT_EQ(Explain(widening, u"\\p{Lu}", CaseInsensitive(false)).Tree->Root->Text,
            u"匹配一个字符从 Unicode 类别\"信与案例");
  const int java = rfJava8;  // blocks, categories and POSIX classes in property syntax
  // Three top nodes are expected: a block, a POSIX class written as a property, and a bracketed
  // list whose two children show \p and \P side by side.
  auto j = Explain(java, u"\\p{InBasicLatin}\\p{Alpha}[\\p{Lu}\\P{Lu}]", kDetailed);
  const Texts top = TopTexts(*j.Tree);
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(top[0], u"匹配一个字符从 Unicode 块\"Basic Latin (U+0000–U+007F)");
  EXPECT_EQ(top[1].rfind(u"匹配一个字符从 POSIX 字符类\"alpha", 0), 0u);
  EXPECT_EQ(ChildTexts(j.Tree->Root->NextSibling->NextSibling.get()),
            (Texts{u"Unicode 类别\"大写字母 的字符 (具有 variant 类型的小写的字母是大写)",
                   u"任何不在 Unicode 类别\"大写字母 中的字符 (具有 variant 类型的小写的字母是大写)"}));
}

TEST(ExplainSets, EveryCategorySetRow) {
  // One category token, its set replaced by each row's set in turn.
  auto e = Explain(0, u"\\p{Lu}", kDetailed);
  ASSERT_NE(e.Parse.Tree->Root, nullptr);
  // The set is overwritten in the loop, so the token must really be a category token; a zero set
  // would mean that it is not.
  ASSERT_NE(e.Parse.Tree->Root->Categories, 0u);
  int rows = 0;
  for (const TCategorySetRow& row : kCategorySets) {
    // The AnyOther row stands for sets without a row of their own, so 0x3 is used as a sample in
    // place of its Set and must lead to that row's name.
    e.Parse.Tree->Root->Categories = row.AnyOther ? 0x3 : row.Set;
    e.Tree->Build(e.Parse.Tree.get(), rpMatch);
    EXPECT_EQ(e.Tree->Root->Text, u"匹配一个字符从 Unicode 类别\"" + std::u16string(row.Name) + u" (" +
                                      row.Description + u")");
    ++rows;
  }
  // The fixed count keeps an empty or shortened table from passing unnoticed. Adding a row to
  // kCategorySets means changing it too.
  EXPECT_EQ(rows, 40);
}

// --- Groups and references ---

TEST(ExplainGroups, NonCapturingNumberedGroupNotes) {
  // In explicit capture mode the plain (a) stops capturing while the named group still does.
  // Detailed mode gives the reason in a note; summary mode keeps the bare text.
  const int explicitCapture = Flavor({{0, 18}});
  auto e = Explain(explicitCapture, u"(a)(?<n>b)",
                   {true, false, rpMatch, [](TRegexOptionsFlavored& o) { o.ExplicitCapture = true; }});
  EXPECT_EQ(e.Tree->Root->Text, u"下面的正则表达式匹配 （无名团体不会捕获在显式捕获模式下）");
  EXPECT_EQ(e.Tree->Root->ImageIndex, 71);
  auto s = Explain(explicitCapture, u"(a)(?<n>b)",
                   {false, false, rpMatch, [](TRegexOptionsFlavored& o) { o.ExplicitCapture = true; }});
  EXPECT_EQ(s.Tree->Root->Text, u"下面的正则表达式匹配");
}

TEST(ExplainGroups, MixingHintUnderTheNumberedGroupOnly) {
  const int f = Flavor({{6, 0}, {6, 32}});
  auto e = Explain(f, u"(?<n>a)(b)", kDetailedHelpful);
  const TVantoriqueTreeNode* named = e.Tree->Root.get();
  const TVantoriqueTreeNode* numbered = named->NextSibling.get();
  ASSERT_NE(numbered, nullptr);
  // The hint has context code 4 and belongs under the plain group only, so the named group's first
  // child must have another code.
  EXPECT_NE(named->FirstChild->ContextCode, 4);
  ASSERT_NE(numbered->FirstChild, nullptr);
  EXPECT_EQ(numbered->FirstChild->ContextCode, 4);
  EXPECT_EQ(numbered->FirstChild->HelpTopic, u"named.html");
  // (?<n>a) takes 7 characters, so the second group starts at 14, and the hint covers just its
  // opening parenthesis, 14 to 16.
  EXPECT_EQ(numbered->FirstChild->StartPos, 14);
  EXPECT_EQ(numbered->FirstChild->EndPos, 16);
  EXPECT_EQ(ChildTexts(numbered).size(), 2u);  // the hint, then the content
  // Without the helpful flag there is no hint, and the first child is the group's content with
  // code 0.
  EXPECT_EQ(Explain(f, u"(?<n>a)(b)", kDetailed).Tree->Root->NextSibling->FirstChild->ContextCode, 0);
}

TEST(ExplainGroups, ModeModifierLetters) {
  const int f = Flavor({{6, 160}, {6, 165}, {6, 163}, {6, 167}});
  auto d = Explain(f, u"a(?i-s)b", kDetailed);
  const TVantoriqueTreeNode* mode = d.Tree->Root->NextSibling.get();
  EXPECT_EQ(mode->Text, u"正则表达式的其余部分使用这些选项");
  EXPECT_EQ(mode->ImageIndex, 63);
  // The hyphen has an entry of its own in detailed mode, and s after it is explained as switched
  // off. Summary mode drops the hyphen entry but keeps the reversed meaning.
  EXPECT_EQ(ChildTexts(mode), (Texts{u"区分大小写", u"（连字符反转按照字母的含义）", u"点不匹配换行符"}));
  auto s = Explain(f, u"a(?i-s)b", kSummary);
  EXPECT_EQ(ChildTexts(s.Tree->Root->NextSibling.get()), (Texts{u"区分大小写", u"点不匹配换行符"}));
}

TEST(ExplainGroups, BalancingGroupRestoringWithoutCapture) {
  // (?<-2>c) takes group 2 back to its earlier match, then matches c without storing it, and fails
  // if there is no earlier match to return to. It shares image 71 with the non-capturing group.
  auto e = Explain(Flavor({{6, 70}, {6, 71}}), u"(a)(b)(?<-2>c)", kSummary);
  const Texts top = TopTexts(*e.Tree);
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(top[2], u"还原到其前一个匹配的反向引用 2;然后与下面的正则表达式匹配不捕获其匹配;如果反向引用 2 "
                    u"已没有以前的比赛，要恢复到，失败");
  EXPECT_EQ(e.Tree->Root->NextSibling->NextSibling->ImageIndex, 71);
}

TEST(ExplainGroups, Lookaround) {
  const int f = Flavor({{6, 74}, {6, 75}});
  // Empty lookarounds have fixed results: nothing can be found anywhere, so (?=) holds at each
  // position and (?!) at none.
  EXPECT_EQ(TopTexts(*Explain(f, u"(?=)(?!)", kSummary).Tree),
            (Texts{u"空积极四处走走总是找到了零长度匹配", u"空负到处看看总是不匹配"}));
  const int optional = Flavor({{3, 37}, {6, 74}}, {{3, 35}, {3, 36}});
  auto o = Explain(optional, u"(?=a){3,37}b", kSummary);
  EXPECT_EQ(o.Tree->Root->Text, u"断言什么 （忽略可选四处走走）");
  EXPECT_EQ(o.Tree->Root->ImageIndex, 69);
  // (?=a) has 5 characters and {3,37} has 6, so 11 characters make 22. The quantifier is absorbed
  // into this node, and the walk below checks that no node with image 66 is left.
  EXPECT_EQ(o.Tree->Root->EndPos, 22);  // over the quantifier
  ForEachNode(o.Tree->Root.get(), [](const TVantoriqueTreeNode* n) { EXPECT_NE(n->ImageIndex, 66); });
  EXPECT_EQ(o.Tree->Root->NextSibling->Text, u"从字面上匹配字符\"b");
}

TEST(ExplainGroups, BackreferencesWithRecursionLevels) {
  // The sign gives the direction, deeper or less deep, and an offset of 1 has a wording of its own
  // while 3 is stated as a number. Both offsets are tried with both signs.
  auto e = Explain(Flavor({{6, 48}, {6, 32}}), u"(?<n>a)\\k<n+1>\\k<n+3>\\k<n-3>\\k<n-1>", kSummary);
  const Texts top = TopTexts(*e.Tree);
  ASSERT_EQ(top.size(), 5u);
  EXPECT_EQ(top[1], u"匹配匹配由命名捕获组\"n\"，当它 recursed 到一个级别这个反向引用比现在更深层次的文本相同");
  EXPECT_EQ(top[2], u"匹配由命名的捕获组匹配的文本相同\"n\"当它 recursed 到 3 水平比这个反向引用是现在的更深");
  EXPECT_EQ(top[3], u"匹配由命名的捕获组匹配的文本相同\"n\"当它 recursed 到 3 各级少深比现在这个反向引用");
  EXPECT_EQ(top[4], u"匹配匹配由命名捕获组\"n\"，当它 recursed 到现已较少深比这个反向引用的一个级别的文本相同");
}

TEST(ExplainGroups, RecursionAndSubroutineCalls) {
  const int f = Flavor({{6, 104}, {6, 0}});
  auto e = Explain(f, u"(a(?1)?)(?1)", kSummary);
  ASSERT_NE(e.Tree->Root->FirstChild, nullptr);
  // The first child is the literal a, so its sibling is the inner call. Inside group 1 the call
  // (?1) is a recursion; the same call after the group is a subroutine call.
  const TVantoriqueTreeNode* inner = e.Tree->Root->FirstChild->NextSibling.get();
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->ImageIndex, 68);
  EXPECT_NE(inner->Text.find(u" (递归"), std::u16string::npos);
  EXPECT_NE(e.Tree->Root->NextSibling->Text.find(u" (子程序调用"), std::u16string::npos);
}

TEST(ExplainGroups, DefineListsSubroutineDefinitionsOnly) {
  const int f = Flavor({{6, 138}});
  // Only groups that can be called are listed: a+ is left out, and (?:...) adds no node of its own
  // but is searched for the named group inside it.
  auto e = Explain(f, u"(?(DEFINE)a+(?:(?<x>a))(b))", kSummary);
  const TVantoriqueTreeNode* define = e.Tree->Root.get();
  EXPECT_EQ(define->Text, u"定义子程序");
  EXPECT_EQ(define->ImageIndex, 69);
  const Texts children = ChildTexts(define);
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(children[0], u"定义一个名为\"x\"子例程");
  // Only the start of the text is checked, which leaves the number given to (b) open.
  EXPECT_EQ(children[1].rfind(u"定义子程序编号: ", 0), 0u);
  EXPECT_EQ(define->FirstChild->ImageIndex, 72);
  ForEachNode(define, [](const TVantoriqueTreeNode* n) { EXPECT_NE(n->ImageIndex, 66); });
}

}  // namespace
}  // namespace vtq::testing

namespace vtq::testing {
namespace {

// "$01" in the JavaScript replacement flavors is group 1, as node reads it.
TEST(ExplainReplaceReferences, JavaScriptLeadingZeroIsAGroup) {
  for (int flavor : {int(rrfJavaScriptChrome), int(rrfJavaScriptFirefox)}) {
    // The parsed regex serves twice: the replacement parser checks its references against these
    // two groups, and Build explains the result against the same tree.
    Explained g = Explain(rfJavaScriptChrome, u"(a)(b)");
    TRegexReplaceParserFlavored parser(false);
    ReplaceParse p = ParseReplaceFlavored(parser, flavor, u"$01-$1", g.Parse.Tree.get());
    TVantoriqueTreeReplace t;
    t.Build(g.Parse.Tree.get(), p.Tree.get());
    // The third column is in characters: $01 covers 0 to 3, the hyphen 3 to 4 and $1 4 to 6. If
    // the zero were read separately, the first row would have a shorter stretch or another text.
    EXPECT_EQ(Serialize(t),
              "0\t67\t0-3\t0\treplacebackref.html\t插入最后通过捕获组编号: 1 匹配的文本\n"
              "0\t58\t3-4\t0\tcharacters.html\t从字面上插入字符\"-\n"
              "0\t67\t4-6\t0\treplacebackref.html\t插入最后通过捕获组编号: 1 匹配的文本\n")
        << flavor;
  }
}

}  // namespace
}  // namespace vtq::testing
