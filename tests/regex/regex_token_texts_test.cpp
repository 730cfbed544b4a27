// Error texts and help topics of parse-tree tokens.
#include <gtest/gtest.h>

#include "pattern/replacement.h"
#include "platform/utf.h"
#include "regex/regex_tree.h"
#include "regex_tree_test_util.h"

namespace vtq {
namespace {

using testing::Append;

// Describes one token for the error tests. It is an aggregate filled by position, so a row may
// stop after the last field it needs, and moving a field changes what the rows mean. The default
// extent of 0 to 2 bytes is one UTF-16 character.
struct TokenSpec {
  uint8_t type;
  TRegexAspect aspect;
  int32_t start = 0, end = 2;
  std::u16string text = u"";
  char16_t ch = 0;
  // May be negative: a row with -3 is a relative call that reaches back past the first group.
  int32_t number = 0;
  std::u16string name = u"";
  std::u16string other = u"";
  // A nonzero open with a zero close stands for a bracket that was never closed, as in the rows
  // {4, 0} and {6, 0} of the error table.
  int32_t open = 0, close = 0;
  TRegexAspect reason{};
};

// Append sets type, aspect and extent; the remaining fields are copied here. The tree owns the
// token, so the returned pointer is good only while the tree lives. A null parent puts the token
// at the top level.
TRegexTreeToken* Make(TRegexTree& tree, TRegexTreeToken* parent, const TokenSpec& s) {
  TRegexTreeToken* t = Append(tree, parent, s.type, s.aspect, s.start, s.end);
  t->Text = s.text;
  t->Char = s.ch;
  t->GroupNumber = s.number;
  t->GroupName = s.name;
  t->OtherGroupName = s.other;
  t->OpenLength = s.open;
  t->CloseLength = s.close;
  t->ReasonAspect = s.reason;
  return t;
}

// The tree is local, so the message is converted to UTF-8 while the token still exists. The token
// stands alone, without parent or siblings, which matters for messages that depend on the context.
std::string ErrorText(const TokenSpec& s, bool isRegex = true) {
  TRegexTree tree(isRegex);
  return Utf16ToUtf8(Make(tree, nullptr, s)->ErrorMessage(tree));
}

TEST(RegexTokenTextsTest, ErrorTextsByTypeAndAspect) {
  // Type and aspect alone do not settle the text. Aspect {3, 3} with "{3,2}" reports a maximum
  // below the minimum, but without text it reports a quantifier that has nothing to repeat. For
  // {6, 111} the number decides: 0 is refused as a relative number, while -3 goes back too far.
  // Where a row has both number and name, as {9, 25} with 4 and "g", the message uses the name.
  const struct {
    TokenSpec token;
    const char* expected;
  } cases[] = {
      {{rttIncomplete, {3, 3}, 0, 10, u"{3,2}"}, "重复的最大数目小于在量词 {3,2} 的最小重复的次数"},
      {{rttIncomplete, {3, 3}}, "量词只可以用于可重复令牌后"},
      {{rttUnknown, {2, 9}, 4, 4}, "不完整的正则表达式标记的正则表达式末尾"},
      {{rttUnknown, {2, 9}, 4, 8, u"\\q"}, "未知的正则表达式标记 \\q"},
      {{rttAfterSubtraction, {4, 0}}, "减法必须在字符类中的最后一个元素"},
      {{rttIncomplete, {4, 37}, 0, 2, u"alpah"}, "alpah\"不是有效的 POSIX 字符类"},
      {{rttIncomplete, {4, 0}, 0, 2, u"", 0, 0, u"", u"", 1, 0}, "字符类缺少其右括号"},
      {{rttIncomplete, {6, 0}, 0, 2, u"", 0, 0, u"", u"", 1, 0}, "左括号没有对应的右括号"},
      {{rttIncomplete, {6, 104}, 0, 2, u"", 0, 5}, "定义编号的捕获组 5 个子程序调用"},
      {{rttIncomplete, {6, 111}, 0, 2, u"", 0, 0}, "子程序调用使用零作为相对数"},
      {{rttIncomplete, {6, 111}, 0, 2, u"", 0, -3}, "子程序调用使用一个相对的负数，超出前捕获组数目"},
      {{rttIncomplete, {6, 117}, 0, 2, u"", 0, 3}, "子程序调用使用一个相对的正数，超过以下的捕获组的数目"},
      {{rttIncomplete, {6, 121}, 0, 2, u"", 0, 0, u"nm"}, "子程序调用未定义命名的捕获组\"nm"},
      {{rttIncomplete, {6, 121}}, "子程序调用没有指定的名称或编号的捕获组"},
      {{rttIncomplete, {6, 28}, 0, 2, u"", 0, 9}, "反向引用到未定义编号的捕获组 9"},
      {{rttIncomplete, {6, 60}, 0, 2, u"", 0, 0, u"who"}, "反向引用到未定义命名捕获组\"who"},
      {{rttIncomplete, {6, 71}, 0, 2, u"", 0, 0, u"", u"other"}, "平衡组引用未定义捕获组\"other"},
      {{rttIncomplete, {6, 145}, 0, 2, u"", 0, 2}, "使用一个相对的正数，超过下列捕获组数目的条件"},
      {{rttIncomplete, {6, 144}, 0, 2, u"", 0, 0}, "使用相对数为零的条件"},
      {{rttIncomplete, {6, 185}}, "模式修饰符 ^ 后模式修饰符单组内其他模式修饰符不能使用 （重置）"},
      {{rttIncomplete, {7, 0}}, "不能将 Unicode 字母添加到字符类"},
      {{rttIncomplete, {7, 3}, 0, 2, u"Foo"}, "Foo\"不是一个有效的 Unicode 属性"},
      {{rttIncomplete, {8, 4}, 0, 2, u"", 0, 4}, "反向引用到未定义编号的捕获组 4"},
      {{rttIncomplete, {9, 25}, 0, 2, u"", 0, 4, u"g"}, "反向引用到未定义命名捕获组\"g"},
      {{rttIncomplete, {5, 23}}, "单词边界内字符类不能使用"},
      {{rttIncomplete, {5, 4}}, "不能在字符类内部使用锚点"},
      {{rttIncomplete, {1, 6}}, "在字符类中不使用 \\N"},
      {{rttIncomplete, {1, 7}}, "只有一个选择操作符允许内部条件"},
      {{rttIncomplete, {2, 14}}, "\\E 只允许作为 \\Q...\\E 序列的一部分"},
      {{rttInvalid, {0, 33}}, "八进制转义必须写成 \\o{777}"},
      {{rttInvalid, {1, 13}}, "空替代有效截断正则表达式作为这一点因为它总是会找到一个零长度匹配"},
      {{rttInvalid, {2, 2}}, "右括号没有对应的左括号"},
      {{rttInvalid, {2, 13}, 0, 2, u"", u'j'}, "未知的正则表达式标记 \\j"},
      {{rttInvalid, {2, 57}}, "不支持的 \\U0010FFFF Unicode 转义符"},
      {{rttInvalid, {2, 80}}, "八进制转义必须写成 \\o{777}"},
      {{rttInvalid, {4, 39}}, "POSIX 字符类名称必须为小写"},
      {{rttInvalid, {4, 109}}, "不支持 POSIX 排序序列"},
      {{rttInvalid, {4, 154}}, "未知的正则表达式标记 \\g"},
      {{rttInvalid, {4, 113}}, "不支持 POSIX 字符等价物"},
      {{rttInvalid, {6, 20}, 0, 2, u"", 0, -2}, "使用 \\k < -2 > 而不是 （？P = -2) 为相对反向引用"},
      {{rttInvalid, {6, 116}}, "子程序调用使用 (？ 名称) 语法只能引用命名捕获组;使用 (？ 1) 或 (？-1) 没有 & 符来电编号或相对的组"},
      {{rttInvalid, {6, 162}, 0, 2, u"", u'q'}, "未知的模式修饰符\"q"},
      {{rttInvalid, {6, 33}}, "已命名的捕获组必须具有名称"},
      {{rttInvalid, {8, 16}}, "未知的正则表达式标记 \\E"},
      {{rttInvalid, {8, 21}}, "未知的正则表达式标记 \\L"},
      {{rttInvalid, {8, 28}}, "未知的正则表达式标记 \\x"},
      {{rttInvalid, {8, 22}}, "不支持标注"},
      {{rttInvalid, {8, 4}}, "不支持标注"},
      {{rttInvalid, {3, 0}, 0, 2, u"", 0, 3}, "反向引用到未定义编号的捕获组 3"},
      {{rttInvalid, {7, 9}, 0, 2, u"", 0, 3, u"x"}, "反向引用到未定义命名捕获组\"x"},
      {{rttInvalidPlaceholder, {9, 0}, 0, 2, u"", 0, 2}, "反向引用到未定义编号的捕获组 2"},
      {{rttInvalidPlaceholder, {9, 0}, 0, 2, u"", 0, 0, u"p"}, "反向引用到未定义命名捕获组\"p"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorText(c.token), c.expected);
  }
}

TEST(RegexTokenTextsTest, TooLongDependsOnTheTree) {
  // An empty token at offset 6 goes into both kinds of tree, and the tree's kind alone picks
  // between the regex wording and the replacement wording.
  const TokenSpec t{rttTooLong, {2, 9}, 6, 6};
  EXPECT_EQ(ErrorText(t, true), "你的正则表达式是太长");
  EXPECT_EQ(ErrorText(t, false), "你替换文本过长");
}

TEST(RegexTokenTextsTest, AlternationInsideDefine) {
  TRegexTree tree(true);
  TRegexTreeToken* define = Append(tree, nullptr, rttToken, {6, 138});
  // The message depends on the parent. Under {6, 138} an alternation gets its own text, while the
  // same type and aspect without a parent, in the error table, gives the message about a
  // conditional allowing only one alternation.
  TRegexTreeToken* alt = Append(tree, define, rttIncomplete, {1, 7});
  EXPECT_EQ(Utf16ToUtf8(alt->ErrorMessage(tree)), "现在允许直接内部定义组交替操作员");
}

TEST(RegexTokenTextsTest, UnresolvedPlaceholderFallsBackToItsObjectsText) {
  TRegexTree tree(true);
  // The steps below go up in precedence: no text at all, then the text of the placeholder object,
  // then the group reference.
  TRegexTreeToken* t = Append(tree, nullptr, rttInvalidPlaceholder, {9, 0}, 0, 10);
  EXPECT_EQ(t->ErrorMessage(tree), u"");  // no object: no text, and no crash
  // The object lives on the stack, so the token only borrows it. The text given here, %x%, comes
  // back at the start of the message.
  TPatternPlaceholderInvalid invalid(u"%x%");
  t->Placeholder = &invalid;
  EXPECT_EQ(Utf16ToUtf8(t->ErrorMessage(tree)), "%x% 不是有效的占位符");
  t->GroupNumber = 3;  // a group reference takes precedence
  EXPECT_EQ(Utf16ToUtf8(t->ErrorMessage(tree)), "反向引用到未定义编号的捕获组 3");
}

TEST(RegexTokenTextsTest, HelpTopics) {
  // Some types settle the topic by themselves: a literal leads to characters.html even with aspect
  // {6, 0}, and an unknown token to index.html. For rttToken the aspect decides, at times with
  // further fields: {6, 2} gives balancing.html with reason {6, 70} but brackets.html with {6,
  // 31}. Under {7, 3} categories win over a script, and with no category, script or block the page
  // has no anchor. The last two rows have no page and expect an empty topic.
  const struct {
    uint8_t type;
    TRegexAspect aspect, reason;
    uint32_t categories;
    uint8_t script, block;
    const char16_t* topic;
  } cases[] = {
      {rttLiteral, {6, 0}, {}, 0, 0, 0, u"characters.html"},
      {rttClassLiteral, {2, 9}, {}, 0, 0, 0, u"characters.html"},
      {rttWhitespace, {8, 0}, {}, 0, 0, 0, u"freespacing.html"},
      {rttUnknown, {6, 0}, {}, 0, 0, 0, u"index.html"},
      {rttAfterSubtraction, {4, 0}, {}, 0, 0, 0, u"charclasssubtract.html"},
      {rttPlaceholder, {9, 0}, {}, 0, 0, 0, u"placeholders.html"},
      {rttInvalidPlaceholder, {9, 0}, {}, 0, 0, 0, u"placeholders.html"},
      {rttToken, {6, 2}, {6, 70}, 0, 0, 0, u"balancing.html"},
      {rttToken, {6, 2}, {6, 31}, 0, 0, 0, u"brackets.html"},
      {rttIncomplete, {6, 32}, {}, 0, 0, 0, u"named.html"},
      {rttIncomplete, {6, 77}, {}, 0, 0, 0, u"lookaround.html"},
      {rttToken, {5, 24}, {}, 0, 0, 0, u"wordboundaries.html#tcl"},
      {rttToken, {5, 1}, {}, 0, 0, 0, u"anchors.html"},
      {rttToken, {5, 12}, {}, 0, 0, 0, u"anchors.html#az"},
      {rttToken, {7, 0}, {}, 0, 0, 0, u"unicode.html#grapheme"},
      {rttToken, {7, 3}, {}, 0, 5, 0, u"unicode.html#script"},
      {rttToken, {7, 3}, {}, 1, 5, 0, u"unicode.html#category"},
      {rttToken, {7, 3}, {}, 0, 0, 9, u"unicode.html#block"},
      {rttToken, {7, 3}, {}, 0, 0, 0, u"unicode.html"},
      {rttToken, {0, 32}, {}, 0, 0, 0, u"nonprint.html#octal"},
      {rttToken, {1, 0}, {}, 0, 0, 0, u"dot.html"},
      {rttToken, {1, 7}, {}, 0, 0, 0, u"alternation.html"},
      {rttToken, {2, 55}, {}, 0, 0, 0, u"unicode.html#codepoint"},
      {rttToken, {2, 59}, {}, 0, 0, 0, u"nonprint.html#stringsyntax"},
      {rttToken, {2, 4}, {}, 0, 0, 0, u"characters.html#special"},
      {rttToken, {2, 23}, {}, 0, 0, 0, u"nonprint.html"},
      {rttToken, {3, 14}, {}, 0, 0, 0, u"possessive.html"},
      {rttToken, {3, 8}, {}, 0, 0, 0, u"optional.html"},
      {rttToken, {3, 12}, {}, 0, 0, 0, u"repeat.html#limit"},
      {rttToken, {3, 0}, {}, 0, 0, 0, u"repeat.html"},
      {rttClassItem, {4, 22}, {}, 0, 0, 0, u"shorthand.html"},
      {rttClassItem, {4, 150}, {}, 0, 0, 0, u"charclassintersect.html"},
      {rttClassItem, {4, 110}, {}, 0, 0, 0, u"posixbrackets.html"},
      {rttClassItem, {4, 2}, {}, 0, 0, 0, u"charclass.html"},
      {rttToken, {6, 138}, {}, 0, 0, 0, u"subroutine.html#define"},
      {rttToken, {6, 185}, {}, 0, 0, 0, u"modifiers.html"},
      {rttToken, {6, 89}, {}, 0, 0, 0, u"backref2.html"},
      {rttToken, {8, 3}, {}, 0, 0, 0, u"keep.html"},
      {rttToken, {8, 34}, {}, 0, 0, 0, u"unicode.html#codepoint"},
      {rttToken, {8, 1}, {}, 0, 0, 0, u"freespacing.html#parenscomment"},
      {rttToken, {9, 121}, {}, 0, 0, 0, u"replacecase.html#r"},
      {rttToken, {9, 105}, {}, 0, 0, 0, u"replacenonprint.html#stringsyntax"},
      {rttToken, {9, 122}, {}, 0, 0, 0, u"replacecase.html"},
      {rttTooLong, {10, 0}, {}, 0, 0, 0, u""},
      {rttOther, {255, 0}, {}, 0, 0, 0, u""},
  };
  for (const auto& c : cases) {
    // The tree is here to own the token; unlike ErrorMessage, HelpTopic is not passed it.
    TRegexTree tree(true);
    TRegexTreeToken* t = Append(tree, nullptr, c.type, c.aspect);
    t->ReasonAspect = c.reason;
    t->Categories = c.categories;
    t->Script = c.script;
    t->Block = c.block;
    // The casts make the stream print numbers, since a uint8_t would come out as a character.
    EXPECT_EQ(t->HelpTopic(), c.topic) << int(c.type) << " {" << int(c.aspect.Kind) << "," << int(c.aspect.Index) << "}";
  }
}

}  // namespace
}  // namespace vtq
