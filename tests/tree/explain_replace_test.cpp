// The explanation of replacement texts.
#include <gtest/gtest.h>

#include "flavors/replace_parser_flavored.h"
#include "regex/regex_replace_parser.h"
#include "tree/vantorique_tree_replace.h"
#include "tree_test_util.h"

namespace vtq::testing {
namespace {

// Checks how replacement texts become explanation trees, starting either from hand-made tokens or
// from text run through the replacement parsers. In the hand-made cases a list of token specs is
// linked into a token tree and given straight to Build, so a rare token can be tested alone. The
// regex tree handed to Build may be null; tests supply one where its groups or its zero-length
// matches matter. Several tests build again with the same explanation object, so they also check
// that nothing of an earlier build shows in the next. The golden test compares whole trees for a
// range of flavors with a stored file.
struct TokenSpec {
  uint8_t Type;
  uint8_t Index;
  char16_t Char = 0;
  std::u16string Text = {};
  int32_t Number = 0;
  std::u16string Name = {};
};

// A replacement tree made of the given tokens, each over two characters.
std::unique_ptr<TRegexTreeReplaceFlavored> ReplaceTree(std::initializer_list<TokenSpec> tokens, int flavor = 0) {
  auto tree = std::make_unique<TRegexTreeReplaceFlavored>();
  tree->ReplaceFlavor = TRegexReplaceFlavor(flavor);
  tree->FlavorName = u"R";
  tree->Options = std::make_unique<TRegexOptionsFlavored>();
  TRegexTreeToken* t = nullptr;
  int32_t pos = 0;
  for (const TokenSpec& s : tokens) {
    // The first spec makes the root token and each later one is linked behind its predecessor, so
    // the token order is the order of the list.
    t = t ? t->AddSibling() : tree->NewRootToken();
    t->TokenType = s.Type;
    // Literals get family 0 and all other types, rttTooLong included, get family 9, which is why
    // the specs carry only an index.
    t->Aspect = {uint8_t(s.Type == rttLiteral ? 0 : 9), s.Index};
    t->Char = s.Char;
    t->Text = s.Text;
    t->GroupNumber = s.Number;
    t->GroupName = s.Name;
    t->StartPos = pos;
    // The sum is stored after pos has moved on, so tokens touch without gaps: the first covers 0
    // to 4, the second 4 to 8. ZeroLengthNotice depends on that 4.
    t->EndPos = pos += 4;
  }
  // Current ends on the last token, so a list that closes with rttTooLong leaves Current on it.
  tree->Current = t;
  return tree;
}


TEST(ExplainReplace, ParsedReplacement) {
  auto regex = ParseFlavored(0, u"(a)");
  TKVEditorDataUnicodeString text(u"$1x\r\n");
  TRegexTreeReplaceFlavored tree;
  tree.FlavorName = u"R";
  tree.Options = std::make_unique<TRegexOptionsFlavored>();
  TRegexReplaceParser parser(false);
  const TRegexTree* groups = regex.Tree.get();
  // The callback has to be set before Parse so that $1 can be checked against the groups of the
  // regex. It holds a plain pointer, which stays valid because regex lives to the end of the test.
  parser.OnCheckBackRef = [groups](int32_t n, const std::u16string& name, bool replacement) {
    return groups->CheckBackRef(n, name, replacement);
  };
  parser.Parse(&text, 0, text.Size, &tree);
  TVantoriqueTreeReplace explained;
  explained.Build(regex.Tree.get(), &tree);
  // The letter and the line break after $1 form one literal, so two nodes are expected, not three.
  EXPECT_EQ(TopTexts(explained),
            (Texts{u"插入最后通过捕获组编号: 1 匹配的文本", u"从字面上插入字符的字符串\"x\r\n"}));
  EXPECT_EQ(explained.Root->ImageIndex, 67);
  EXPECT_EQ(explained.Current, nullptr);
}

TEST(ExplainReplace, TokenTable) {
  struct Case {
    TokenSpec Token;
    const char16_t* Text;
    int Image;
  };
  const Case cases[] = {
      {{rttToken, 25, 0, u"", 1, u""}, u"插入最后通过捕获组编号: 1 匹配的文本", 67},
      {{rttToken, 33, 0, u"", 0, u"n"}, u"插入最后由命名捕获组\"n\"匹配的文本 转换为大写", 67},
      {{rttLiteral, 0, 0, u"x"}, u"从字面上插入字符\"x", 58},
      {{rttLiteral, 0, 0, u"\r\n"}, u"插入 回车符和换行符 字符", 59},
      {{rttLiteral, 0, 0, u"\t"}, u"插入 选项卡 字符", 58},
      {{rttToken, 52, 0, u"", 3, u""}, u"忽略反向引用到未定义捕获组编号: 3", 69},
      {{rttToken, 69, u'\t'}, u"请插入 选项卡", 61},
      {{rttToken, 71, u'é'}, u"请插入 字符\"é\"占 Unicode 代码点 U + 00E9", 61},
      {{rttToken, 61}, u"插入 贝尔 字符", 61},
      {{rttToken, 106}, u"插入 回车 字符", 61},
      {{rttToken, 76}, u"插入 NULL 字符", 61},
      {{rttToken, 16, u'$'}, u"从字面上插入字符\"$", 60},
      {{rttToken, 20}, u"插入整个正则表达式匹配", 67},
      {{rttToken, 9}, u"忽略非转义反斜杠", 69},
      {{rttToken, 57}, u"插入到正则表达式匹配的右主题字符串的一部分", 67},
      {{rttToken, 121, u'U'}, u"将所有反向引用直到下一个 \\L 或 \\E 转换为大写", 62},
      {{rttToken, 44, 0, u"$9"}, u"从字面上插入字符的字符串\"$9", 59},
  };
  // Each row is built alone, in summary mode and without a regex, so its text depends on that one
  // token. The three literal rows share index 0 in a failure message and can be told apart only by
  // their text.
  for (const Case& c : cases) {
    auto tree = ReplaceTree({c.Token});
    TVantoriqueTreeReplace explained;
    explained.Build(nullptr, tree.get());
    ASSERT_NE(explained.Root, nullptr);
    EXPECT_EQ(explained.Root->Text, c.Text) << int(c.Token.Index);
    EXPECT_EQ(explained.Root->ImageIndex, c.Image) << int(c.Token.Index);
  }
  // Detailed mode adds remarks in brackets: token 44 with $9 reads without one in the table above
  // and with one here.
  auto notes = ReplaceTree({{rttToken, 46}, {rttToken, 49}, {rttToken, 44, 0, u"$9"}});
  TVantoriqueTreeReplace detailed;
  detailed.Detailed = true;
  detailed.Build(nullptr, notes.get());
  EXPECT_EQ(TopTexts(detailed), (Texts{u"忽略 $+ {...} （触发器变量插值时在源代码中使用）",
                                       u"插入最后由最高编号的捕获组匹配的文本 （即使这组没有不捕获任何东西）",
                                       u"从字面上插入字符的字符串\"$9 （无效后向引用被当作文本）"}));
}

TEST(ExplainReplace, QuotingAndCaseConversion) {
  auto quoted = ReplaceTree({{rttToken, 120, u'Q'}, {rttLiteral, 0, 0, u"a"}, {rttToken, 120, u'E'}});
  TVantoriqueTreeReplace t;
  t.Build(nullptr, quoted.get());
  EXPECT_EQ(TopTexts(t), (Texts{u"开始 \\Q...\\E 转义序列", u"从字面上插入字符\"a", u"结束了 \\Q...\\E 转义序列"}));
  // Index 120 with the letter E has two readings. After an opening Q it ends the quoted stretch;
  // here no quote is open, so it stops the case conversion. Building with the same object also
  // shows that the earlier quote is forgotten.
  auto plain = ReplaceTree({{rttToken, 120, u'E'}, {rttToken, 120, u'U'}});
  t.Build(nullptr, plain.get());
  EXPECT_EQ(TopTexts(t), (Texts{u"停止将转换为大写或小写的文本", u"直到下一 \\L 或 \\E 的所有文本都转换为大写"}));
}

TEST(ExplainReplace, ZeroLengthNotice) {
  auto regex = ParseFlavored(0, u"a*");
  // The test takes the first flavor that has capability 4 and the first that lacks it; -1 means
  // none was found, and the assertions below stop the test before it is used as a flavor.
  int errors = -1, other = -1;
  for (int f = 0; f < kRegexReplaceFlavorCount; ++f) {
    if (ReplaceFlavorHas(f, 4) && errors < 0) errors = f;
    if (!ReplaceFlavorHas(f, 4) && other < 0) other = f;
  }
  ASSERT_GE(errors, 0);
  ASSERT_GE(other, 0);
  {
    auto tree = ReplaceTree({{rttLiteral, 0, 0, u"x"}}, errors);
    TVantoriqueTreeReplace t;
    t.Detailed = true;
    t.Build(regex.Tree.get(), tree.get());
    const TVantoriqueTreeNode* notice = t.Root->NextSibling.get();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->Text, u"你的正则表达式可查找零长度匹配");
    EXPECT_EQ(notice->ContextCode, 9);
    // The notice has an empty stretch right behind the only token, which covers 0 to 4.
    EXPECT_EQ(notice->StartPos, 4);
    EXPECT_EQ(notice->EndPos, 4);
    ASSERT_NE(notice->FirstChild, nullptr);
    // The leading R is the FlavorName that ReplaceTree puts into the tree.
    EXPECT_EQ(notice->FirstChild->Text, u"R 在搜索和替换零长度匹配视为错误。");
    EXPECT_EQ(notice->FirstChild->ContextCode, 16);
    EXPECT_EQ(notice->FirstChild->NextSibling, nullptr);
    t.Detailed = false;
    t.Build(regex.Tree.get(), tree.get());
    EXPECT_EQ(t.Root->NextSibling, nullptr);
  }
  {
    auto tree = ReplaceTree({{rttLiteral, 0, 0, u"x"}}, other);
    TVantoriqueTreeReplace t;
    t.Detailed = true;
    t.Build(regex.Tree.get(), tree.get());
    ASSERT_NE(t.Root->NextSibling, nullptr);
    EXPECT_EQ(t.Root->NextSibling->ContextCode, 9);
    // An empty regex gets no notice, even in detailed mode with the same replacement, whereas a*
    // gets one.
    auto empty = ParseFlavored(0, u"");
    t.Build(empty.Tree.get(), tree.get());
    EXPECT_EQ(t.Root->NextSibling, nullptr);
  }
}

TEST(ExplainReplace, EmptyAndTooLong) {
  TVantoriqueTreeReplace t;
  t.AlikeFlavors = u"A & B";
  // A null replacement tree yields no nodes, yet Build still clears the flavor names set for it.
  t.Build(nullptr, nullptr);
  EXPECT_EQ(t.Root, nullptr);
  EXPECT_TRUE(t.AlikeFlavors.empty());
  // The literal before the too-long token is not explained: the result is a single node with image
  // 77.
  auto tooLong = ReplaceTree({{rttLiteral, 0, 0, u"x"}, {rttTooLong, 0}});
  t.SameFlavor = u"A";
  t.Build(nullptr, tooLong.get());
  EXPECT_EQ(TopTexts(t).size(), 1u);
  EXPECT_EQ(t.Root->ImageIndex, 77);
  EXPECT_EQ(t.Current, nullptr);
  EXPECT_TRUE(t.SameFlavor.empty());
  // A normal build after the too-long one must work again, with no leftover node or flavor name.
  auto one = ReplaceTree({{rttLiteral, 0, 0, u"y"}});
  t.Build(nullptr, one.get());
  EXPECT_EQ(TopTexts(t), Texts{u"从字面上插入字符\"y"});
}

TEST(ExplainReplace, Summaries) {
  auto tree = ReplaceTree({{rttLiteral, 0, 0, u"x"}});
  TVantoriqueTreeReplace t;
  t.AlikeFlavors = u"A & B";
  t.Build(nullptr, tree.get());
  EXPECT_EQ(TopTexts(t), (Texts{u"A & B", u"所有所选应用程序基本上相同的方式来解释替换文本",
                                u"切换到\"详细\"模式可能或不可能揭示细微的差别", u"从字面上插入字符\"x"}));
  // Only SameFlavor is set this time. The expected list has no "A & B" row, so the name given for
  // the first build must not come back.
  t.SameFlavor = u"A";
  t.Build(nullptr, tree.get());
  EXPECT_EQ(TopTexts(t), (Texts{u"A", u"所有所选应用程序使用完全相同的置换文本味道",
                                u"比较他们将永远不会显示的替换文本中的任何差异", u"从字面上插入字符\"x"}));
}

TEST(ExplainReplace, GoldenTreesPerReplacementFlavor) {
  // Each line: replacement flavor identifier, mode, replacement text, then
  // one node of its tree, explained against the groups of one regex that can
  // match an empty string. VTQ_UPDATE_GOLDEN=1 rewrites the file.
  const int flavors[] = {rrfKavrel5, rrfDelphiXE, rrfDotNET11, rrfJava7, rrfPerl522, rrfPCRE1010,
                         rrfJavaScriptChrome, rrfVBScript, rrfPython35, rrfRuby19, rrfTcl86, rrfPHPereg4303,
                         rrfREALbasic, rrfPostgres, rrfXPath, rrfStdReEcmaAnsiVC2015};
  const std::vector<const char16_t*> replacements = {
      u"$1x\r\n",
      u"${n}\\t\\x41$+{n}\\a",
      u"\\U$1\\E-\\u$2\\L\\Qa$\\E\\E",
      u"$0$&$`$'$_$$\\\\$",
      u"\\1\\g<n>\\k<n>$9$3\\",
      u"%1\\0\\n\\101\\o{101}\\x{263A}\\cA",
  };
  auto regex = ParseFlavored(rfPCRE1010, u"(a)?(?<n>b)*");
  // The groups must parse without error, because all rows are explained against this one regex.
  ASSERT_EQ(regex.Tree->FirstError(), nullptr);
  TRegexReplaceParserFlavored parser(false);
  std::string actual = "# flavor\tmode\treplacement\tdepth\timage\tstretch\tcode\ttopic\ttext\n";
  // The loops give 16 flavors x 6 replacements x 2 modes = 192 trees. Their order fixes the order
  // of rows in the golden file, so reordering a list changes the file.
  for (int f : flavors)
    for (const char16_t* replacement : replacements)
      for (bool detailed : {false, true}) {
        ReplaceParse r = ParseReplaceFlavored(parser, f, replacement, regex.Tree.get(), detailed);
        TVantoriqueTreeReplace t;
        t.Detailed = detailed;
        t.Helpful = detailed;
        t.Build(regex.Tree.get(), r.Tree.get());
        EXPECT_EQ(t.Current, nullptr);
        // The first replacement holds a real line break, which would split a row of the
        // tab-separated file if it were not escaped.
        actual += GoldenRows(Utf16ToUtf8(RegexReplaceFlavorID(f)) + "\t" + (detailed ? "detailed" : "summary") +
                                 "\t" + EscapeLineBreaks(Utf16ToUtf8(replacement)),
                             t);
      }
  ExpectGolden("replace_golden.tsv", actual);
}

}  // namespace
}  // namespace vtq::testing
