// The generated tables of the explanation against the values the system
// defines for them.
#include <gtest/gtest.h>

#include "tree/tree_tables.h"
#include "tree/vantorique_tree.h"

namespace vtq {
namespace {

TEST(TreeTables, CharacterNames) {
  EXPECT_EQ(std::size(kCharacterNames), 13u);
  const std::pair<char16_t, const char16_t*> names[] = {
      {0, u"NULL"}, {7, u"贝尔"}, {27, u"逃生"}, {92, u"反斜杠"}, {0x85, u"下一行"}, {0x2028, u"行分隔符"}};
  // The cast makes a failure print the code as a number.
  for (auto [code, name] : names) EXPECT_EQ(TVantoriqueTreeBase::CharacterName(code), name) << int(code);
  // A character without a name yields an empty string, not an error.
  EXPECT_EQ(TVantoriqueTreeBase::CharacterName(0x2030), u"");
}

TEST(TreeTables, CategorySets) {
  ASSERT_EQ(std::size(kCategorySets), 40u);
  struct Row {
    size_t Index;
    TUnicodeCategorySet Set;
    const char16_t* Name;
  };
  // Masks hold one bit per category, and a group row is the union of its members: 0x7 is bits 0 to
  // 2, 0x1F bits 0 to 4. Rows 6, 10, 14, 22, 27, 31 and 38 together cover bits 0 to 29 without
  // overlap, while row 36 is everything except bit 29, which row 37 holds alone.
  const Row rows[] = {{0, 0x1, u"大写字母"},          {3, 0x7, u"信与案例"},        {6, 0x1F, u"信"},
                      {10, 0xE0, u"马克"},            {14, 0x700, u"数量"},         {22, 0x3F800, u"标点"},
                      {27, 0x3C0000, u"符号"},        {31, 0x1C00000, u"分隔符"},   {36, 0x1FFFFFFF, u"分配"},
                      {37, 0x20000000, u"未分配"},    {38, 0x3E000000, u"其他"}};
  for (const Row& r : rows) {
    EXPECT_EQ(kCategorySets[r.Index].Set, r.Set) << r.Index;
    EXPECT_EQ(std::u16string(kCategorySets[r.Index].Name), r.Name) << r.Index;
    EXPECT_FALSE(kCategorySets[r.Index].AnyOther);
  }
  // The last row is told apart by its flag, so its mask is not compared.
  EXPECT_TRUE(kCategorySets[39].AnyOther);
  EXPECT_EQ(std::u16string(kCategorySets[39].Name), u"任何");
  EXPECT_EQ(std::u16string(kCategorySets[29].Description), u"行分隔符字符 U + 2028");
}

TEST(TreeTables, ModeLettersAndReferences) {
  ASSERT_EQ(std::size(kModeLetters), 19u);
  // Finds the first row whose set holds the index, else the last row. That row has an empty set,
  // so it is reachable only as the fallback, and an index lost from the table shows up as a wrong
  // text instead of a null pointer.
  auto row = [](int index) {
    for (const TModeLetterRow& r : kModeLetters)
      if (r.Indexes.Contains(index)) return &r;
    return &kModeLetters[18];
  };
  EXPECT_EQ(std::u16string(row(177)->On), u"只有命名的捕获");
  EXPECT_EQ(std::u16string(row(177)->Off), u"编号的捕获");
  EXPECT_EQ(std::u16string(row(172)->Off), u"换行符敏感 (点跳过换行符; ^ 和 $ 匹配在换行符)");
  EXPECT_EQ(std::u16string(row(170)->On), u"点与匹配换行符");
  EXPECT_EQ(std::u16string(row(185)->On), u"将所有选项重都置为它们的默认值");
  EXPECT_TRUE(kModeLetters[18].Indexes.Empty());

  ASSERT_EQ(std::size(kBackreferenceErrors), 9u);
  EXPECT_TRUE(kBackreferenceErrors[8].Indexes.Contains(89));
  EXPECT_EQ(kBackreferenceErrors[8].ImageIndex, 70);
  // This row has a wording for numbered groups only; the name variant is empty.
  EXPECT_EQ(std::u16string(kBackreferenceErrors[2].WithName), u"");
  EXPECT_EQ(std::u16string(kBackreferenceErrors[2].WithNumber), u"忽视对捕获组编号: %d，因为它使用该组内的反向引用");
}

TEST(TreeTables, Kind6IndexSets) {
  // A count reveals an added or dropped index but not one exchanged for another, so the smaller
  // sets further down are compared in full.
  EXPECT_EQ(kCapturingGroupIndexes.Count(), 8);
  EXPECT_EQ(kGroupIndexes.Count(), 53);
  EXPECT_EQ(kBackreferenceIndexes.Count(), 37);
  EXPECT_EQ(kRelativeBackreferenceIndexes.Count(), 8);
  EXPECT_EQ(kLevelBackreferenceIndexes.Count(), 6);
  EXPECT_EQ(kCallIndexes.Count(), 25);
  EXPECT_EQ(kWholeRegexRecursionIndexes.Count(), 6);
  EXPECT_EQ(kBackwardCallIndexes, TAspectSet6::Range(110, 114));
  EXPECT_EQ(kForwardCallIndexes, TAspectSet6::Range(115, 119));
  EXPECT_EQ(kWholeRegexModeIndexes, (TAspectSet6{158, 159}));
  EXPECT_EQ(kModeLetterIndexes, TAspectSet6::Range(162, 185));
  // 161 belongs to the groups but its neighbor 160 does not, so the set must not be widened into
  // one unbroken range.
  EXPECT_TRUE(kGroupIndexes.Contains(161));
  EXPECT_FALSE(kGroupIndexes.Contains(160));
}

TEST(TreeTables, Wordings) {
  // The comparisons are exact, placeholders included: %s, %S and %d have to survive any rewording,
  // and %S is not interchangeable with %s.
  EXPECT_EQ(std::u16string(kLiteralWordings[lwSentenceExcluded][0]), u"匹配任何单个字符\"%s\"列表中不存在");
  EXPECT_EQ(std::u16string(kLiteralWordings[lwListEntry][1]), u"原义字符\"%s");
  EXPECT_EQ(std::u16string(kRangeWordings[rwOperandExcluded][1]), u"两个字除了之间这些范围中的任何单个字符");
  EXPECT_EQ(std::u16string(kClassContextWordings[ccwListEntry][0]), u"%S 的字符");
  EXPECT_EQ(std::u16string(kConditionalBranches[cbVersion][1]), u"如果版本以外使用 %s，然后匹配下面的正则表达式");
  EXPECT_EQ(std::u16string(kQuantifierCounts[qcExactly][1]), u"进一步多次准确 %d");
  EXPECT_EQ(std::u16string(kAnchorTexts[arWordEnd]), u"断言一个单词的结尾位置");
  EXPECT_EQ(std::size(kClassItemTexts), 8u);
  EXPECT_EQ(kClassItemTexts[0].Index, 52);
  EXPECT_EQ(kClassItemTexts[0].ImageIndex, 85);
  // The eighth and last row carries -1 where the first carries a real index.
  EXPECT_EQ(kClassItemTexts[7].Index, -1);
}

TEST(TreeTables, ReplacementTokenSets) {
  EXPECT_EQ(kReplaceInvalidReferenceAsText, (TAspectSet9{44, 53}));
  EXPECT_EQ(kReplaceGroupReference.Count(), 16);
  // The sum spells out four groups, 40 in total, and holds only while no index is in two of them.
  EXPECT_EQ(kReplaceCharacterEscape.Count(), 6 + 6 + 16 + 12);
  EXPECT_EQ(kReplaceLiteralEscape, TAspectSet9::Range(16, 19));
  EXPECT_EQ(kReplaceWholeMatch, (TAspectSet9{20, 21, 22, 23, 24, 38}));
  EXPECT_EQ(kReplaceNullCharacter, (TAspectSet9{76, 77, 84, 85, 86, 87}));
  ASSERT_EQ(std::size(kReplaceInsertCharacters), 8u);
  // Two indexes share one row, so both insert the character under the same name.
  EXPECT_EQ(kReplaceInsertCharacters[4].Indexes, (TAspectSet9{65, 105}));
  EXPECT_EQ(std::u16string(kReplaceInsertCharacters[4].Name), u"换行符");
  EXPECT_EQ(std::u16string(kReplaceInsertCharacters[7].Name), u"垂直制表符");
}

}  // namespace
}  // namespace vtq
