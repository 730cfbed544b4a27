// The per-flavor texts of invalid and incomplete tokens. Each row picks the
// first flavor whose capability bits meet a condition, builds one token and
// compares the exact text; "FL" is the flavor name the tree carries.
#include <functional>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "flavored_parser_test_util.h"
#include "flavors/flavor_capabilities.h"
#include "flavors/flavor_lookups.h"
#include "flavors/flavored_token_messages.h"
#include "flavors/regex_options_flavored.h"
#include "flavors/regex_tree_flavored.h"
#include "platform/utf.h"

namespace vtq {
namespace {

// A condition on a flavor's bits, terms separated by blanks, all of which
// must hold: "k:i" has bit i of kind k; "!k:i" lacks it; "k:a-b" has one of
// a..b; "!k:a-b" has none of them; "k:i|k:j" has one of the two. Kind 9 is
// the replacement table. The empty condition takes the first flavor.
bool HasBit(int flavor, int kind, int index) {
  // For kind 9 the flavor number is a replacement ordinal, for the other kinds a regex ordinal.
  // One condition must therefore not mix kind 9 with other kinds, or the same number would be
  // looked up in two unrelated tables.
  return kind == 9 ? ReplaceFlavorHas(flavor, index) : RegexFlavorHas(flavor, kind, index);
}

// Evaluates one blank-free term by recursion. The "!" is taken off before the term is split at
// "|", so it negates the whole alternative: "!2:38|2:39" holds only when both bits are missing.
// The term must not be empty, which extraction from a stream guarantees.
bool TermHolds(int flavor, const std::string& term) {
  if (term[0] == '!') return !TermHolds(flavor, term.substr(1));
  const size_t bar = term.find('|');
  // Only the first bar is split here; the recursion on the right part deals with further ones.
  if (bar != std::string::npos) return TermHolds(flavor, term.substr(0, bar)) || TermHolds(flavor, term.substr(bar + 1));
  int kind = 0, first = 0, last = -1;
  char colon = 0, dash = 0;
  std::istringstream in(term);
  in >> kind >> colon >> first;
  // For "2:71-89" the stream yields kind 2, first 71, the dash, then last 89. For "2:48" reading
  // the dash fails at the end of the term, and the range shrinks to the single bit 48.
  if (in >> dash) in >> last;
  else last = first;
  // Both ends are included, and one set bit is enough. Under "!" the same loop therefore means
  // that no bit of the range is set.
  for (int i = first; i <= last; ++i) if (HasBit(flavor, kind, i)) return true;
  return false;
}

// Returns the lowest ordinal for which all terms hold, or -1. An empty condition has no terms, so
// it gives flavor 0. The flag chooses which table's size limits the search and should agree with
// the kinds used in the condition.
int FindFlavor(const std::string& condition, bool replace) {
  const int count = replace ? kRegexReplaceFlavorCount : kRegexFlavorCount;
  for (int f = 0; f < count; ++f) {
    // Reading uses up the stream, so a new one is needed for the next flavor.
    std::istringstream terms(condition);
    std::string term;
    bool all = true;
    while (all && terms >> term) all = TermHolds(f, term);
    if (all) return f;
  }
  return -1;
}

// One expected text: the condition picks the flavor, kind and index form the token's aspect, and
// setup fills in the fields the text depends on. The expected text is a borrowed pointer and must
// stay valid until the rows have been checked.
struct Row {
  const char* condition;
  uint8_t kind, index;
  std::function<void(TRegexTreeToken&)> setup;
  const char16_t* expected;
};

// Rows need a callable here, since calling an empty std::function would throw.
void Nothing(TRegexTreeToken&) {}
// Captured by value, because the returned function outlives this call.
std::function<void(TRegexTreeToken&)> Ch(char16_t c) { return [c](TRegexTreeToken& t) { t.Char = c; }; }
// Captures only the pointer, so the text has to outlive the row; string literals do.
std::function<void(TRegexTreeToken&)> Txt(const char16_t* s) { return [s](TRegexTreeToken& t) { t.Text = s; }; }
std::function<void(TRegexTreeToken&)> Num(int n) { return [n](TRegexTreeToken& t) { t.GroupNumber = n; }; }
// Sets the second aspect, which can select between texts for the same aspect: {3,13} reads
// differently for the reasons {1,15} and {1,14}.
std::function<void(TRegexTreeToken&)> Reason(uint8_t k, uint8_t i) {
  return [k, i](TRegexTreeToken& t) { t.ReasonAspect = {k, i}; };
}

// The two overloads hide the differing flavor field and options class, so that CheckRows can be
// written once for both trees. They also create Options, which has to happen before StringSyntax
// is set.
void SetFlavor(TRegexTreeFlavored& tree, int f) {
  tree.Flavor = TRegexFlavor(f);
  tree.Options = std::make_unique<TRegexOptionsFlavored>();
}
void SetFlavor(TRegexTreeReplaceFlavored& tree, int f) {
  tree.ReplaceFlavor = TRegexReplaceFlavor(f);
  tree.Options = std::make_unique<TRegexOptions>();
}

// Builds a new tree with one token for each row and compares its message. Whether the regex or the
// replacement table is searched follows from the tree type, so the two cannot disagree.
template <class Tree>
void CheckRows(const std::vector<Row>& rows, uint8_t tokenType, bool stringSyntax) {
  constexpr bool replace = std::is_same_v<Tree, TRegexTreeReplaceFlavored>;
  for (const auto& r : rows) {
    const int f = FindFlavor(r.condition, replace);
    // Fatal because -1 would otherwise be cast to a flavor. It leaves only this function, so a
    // test that calls it twice still runs its second set of rows.
    ASSERT_GE(f, 0) << "no flavor with " << r.condition;
    Tree tree;
    SetFlavor(tree, f);
    // A fixed name keeps the expected texts independent of which real flavor the search finds.
    tree.FlavorName = u"FL";
    tree.Options->StringSyntax = stringSyntax;
    TRegexTreeToken& t = *tree.NewRootToken()->NewChild();
    t.TokenType = static_cast<TRegexTreeTokenType>(tokenType);
    t.Aspect = {r.kind, r.index};
    // Runs after the type and aspect are set and before the message is asked for, so the text sees
    // the fields that the row supplies.
    r.setup(t);
    // Both sides are converted to UTF-8 so that a failure prints readable text.
    EXPECT_EQ(Utf16ToUtf8(t.ErrorMessage(tree)), Utf16ToUtf8(r.expected))
        << "{" << int(r.kind) << "," << int(r.index) << "} " << r.condition << " flavor " << f;
  }
}

void CheckRegexRows(const std::vector<Row>& rows, bool stringSyntax = false) {
  CheckRows<TRegexTreeFlavored>(rows, rttInvalid, stringSyntax);
}
// Replacement rows check invalid tokens unless told otherwise; the incomplete ones pass their own
// type.
void CheckReplaceRows(const std::vector<Row>& rows, uint8_t tokenType = rttInvalid) {
  CheckRows<TRegexTreeReplaceFlavored>(rows, tokenType, false);
}

// The texts are compared character by character, including their uneven wording and spacing, so a
// change to a stored message must be repeated here exactly.
TEST(FlavoredTokenMessages, CharactersAndQuantifiers) {
  // Several aspects appear more than once because the flavor's bits or the character change the
  // text. Aspect {2,80} shows the order of choices: no octal bits gives "unsupported", then
  // \o{...} where 2:71 is set, then the limits 0177 and 0377, then a plain escape. U+0100 is octal
  // 400 and so exceeds both limits, while 0x41 is written \101. Code points after \U are padded to
  // eight digits: 0x263A becomes 0000263A.
  CheckRegexRows({
      {"", 0, 7, Nothing, u"FL 不支持 \\0 NULL 字符进行匹配"},
      {"", 1, 11, Nothing, u"FL 忽略包含的第一个字符作为文本换行符组"},
      {"", 1, 13, Nothing, u"空替代有效截断正则表达式作为这一点因为它总是会找到一个零长度匹配"},
      {"", 1, 20, Nothing, u"FL 不使用 \\N 匹配除换行符之外的任何字符"},
      {"", 2, 6, Nothing, u"右括号没有对应的左括号"},
      {"", 2, 22, Nothing, u"FL 不使用 \\f 匹配\"窗体饲料\"字符"},
      {"2:33", 2, 32, Nothing, u"FL 要求 \\c 应遵循由一个大写的字母 A 到 Z 来匹配一个控制字符的 ASCII 代码 1 到 26"},
      {"!2:33", 2, 32, Nothing, u"FL 不支持控制字符转义符"},
      {"2:32", 2, 36, Nothing, u"FL 要求 \\c 应遵循由字母 A 到 Z 来匹配一个控制字符的 ASCII 代码 1 到 26"},
      {"2:34|2:35", 2, 40, Nothing, u"FL 要求 \\c 应遵循由 ASCII 字符"},
      {"2:38|2:39", 2, 44, Nothing, u"FL 要求 \\c 应遵循由一个字符从活动代码页"},
      {"!2:38 !2:39 !2:34 !2:35 !2:32 !2:33", 2, 45, Nothing, u"FL 不支持控制字符转义符"},
      {"!2:47-49 !2:52-58", 2, 48, Nothing, u"FL 不支持十六进制字符转义符"},
      {"2:48", 2, 47, Nothing, u"FL 要求 \\xFF 字节转义两个十六进制字符"},
      {"2:48", 2, 48, Nothing, u"FL 不允许 \\x 应遵循由大于 FF 的十六进制数字"},
      {"2:52 !2:49", 2, 49, Nothing, u"FL 不支持 \\xFFFF 来匹配 Unicode 代码点"},
      {"2:48", 2, 53, Nothing, u"FL 不支持 \\uFFFF 来匹配 Unicode 代码点"},
      {"2:57", 2, 58, Ch(0x263A), u"FL 需要 \\U0000263A，用八个十六进制的数字相匹配的 Unicode 代码点指定"},
      {"!2:57 2:48", 2, 58, Ch(0x263A), u"FL 不支持 \\U0010FFFF 来匹配 Unicode 代码点"},
      // octal escapes, step by step
      {"!2:71-89", 2, 80, Ch(0x41), u"FL 不支持八进制字符转义符"},
      {"2:71", 2, 80, Ch(0x100), u"FL 使用 \\o{400} 为八进制字符转义"},
      {"2:71-89 !2:71 !2:75 !2:84", 2, 80, Ch(0x100), u"FL 不支持八进制字符之外 0177"},
      {"2:75|2:84 !2:71 !2:72 !2:81", 2, 80, Ch(0x100), u"FL 不支持八进制字符之外 0377"},
      {"2:78 !2:71 2:75|2:84", 2, 80, Ch(0x7F), u"FL 使用 \\0177 为八进制字符转义"},
      {"2:71-89 !2:71 !2:78", 2, 80, Ch(0x41), u"FL 使用 \\101 为八进制字符转义"},
      {"", 3, 12, [](TRegexTreeToken& t) { t.RepeatMax = 7; }, u"FL 需要 \\{,7\\} 指定为 \\{0,7\\}"},
      {"", 3, 13, Reason(1, 15),
       u"FL 是它处理交替的正则表达式中的惰性限定符，因为它试图匹配最长的替代，而不是被渴望和接受与相匹配的第一选择的方式不一致"},
      {"", 3, 13, Reason(1, 14), u"FL 不支持懒惰量词"},
      {"", 3, 38, Nothing, u"FL 不能正确处理量词在子例程调用到已命名的组或一组包含此类调用"},
      {"", 3, 40, Nothing, u"FL 不允许量词之间的空白和吗？或 + 使限定符懒惰或名词所有格"},
  });
  // String-literal syntax reads the second row of the hexadecimal escapes.
  CheckRegexRows({
      {"!2:59-61 !2:64-70 2:48", 2, 60, Nothing, u"FL 不支持十六进制字符转义符"},
      {"2:60", 2, 60, Nothing, u"FL 不允许 \\x 应遵循由大于 FF 的十六进制数字"},
  }, true);
}

TEST(FlavoredTokenMessages, ClassesAndAnchors) {
  // The class name in Text is recased to the suggested form: "xdigit" becomes XDigit, "alpha"
  // becomes IsAlpha and "ALPHA" becomes alpha. The two rows for {4,122} differ only in bit 4:4,
  // which decides whether escaping the hyphen is offered. The anchor rows that require 2:9 expect
  // the longer text, which also advises removing the backslash.
  CheckRegexRows({
      {"4:8 4:12", 4, 35, Reason(4, 8), u"FL 不允许内部字符类否定的速记"},
      {"!4:8 !4:12 !4:22 !4:29-32", 4, 29, Nothing, u"FL 不支持任何速记字符类"},
      {"4:12 !4:8", 4, 8, Nothing, u"FL 不支持 \\d 速记字符类"},
      {"4:8", 4, 30, Nothing, u"FL 不支持 \\h 和 \\v 速记的字符类匹配的水平和垂直空白"},
      {"4:55", 4, 37, Txt(u"xdigit"), u"FL 使用 \\p{XDigit} 为 POSIX 字符类"},
      {"4:37 !4:55", 4, 37, Txt(u"alpha"), u"FL 使用 \\p{IsAlpha} 为 POSIX 字符类"},
      {"!4:37 !4:55 !4:67", 4, 48, Nothing, u"FL 不支持 POSIX 字符类"},
      {"", 4, 39, Txt(u"ALPHA"), u"FL 使用 [[: alpha:]] 的 POSIX 字符类 （区分大小写）"},
      {"4:37 !4:67", 4, 55, Txt(u"alnum"), u"FL 使用 [[: alnum:]] 的 POSIX 字符类"},
      {"4:69", 4, 57, Nothing, u"FL 使用 \\p{IsASCII} 为 POSIX 字符类"},
      {"", 4, 53, Txt(u"upper"), u"FL 不能正确处理\"upper\"POSIX 类当正则表达式是大小写不敏感;[: upper:] 都将没有字符添加到包含它的字符类"},
      {"4:109", 4, 110, Nothing, u"FL 不支持 POSIX 排序序列中的 ASCII 字符的 POSIX 名称"},
      {"!4:113", 4, 114, Nothing, u"FL 不支持 POSIX 字符等价物"},
      {"!4:126", 4, 126, Nothing, u"FL 要求字面的连字符，在要转义的字符类中"},
      {"4:122 4:4", 4, 122, Nothing, u"原义连字符在字符类中的应放置在开始或结束了清晰的类"},
      {"4:122 !4:4", 4, 122, Nothing, u"原义连字符在字符类中的应该使用反斜杠转义或放在开头或结尾的类的清晰度"},
      {"4:141", 4, 140, Nothing, u"FL 要求遵循与一对方括号括的分割的字符类"},
      {"", 4, 155, Nothing, u"FL 对待\"\\N\"作为一个语法错误"},
      {"", 4, 1, Nothing, u"FL 不允许空的字符类，并且不把] 作为一个文字字符类的开头"},
      {"!5:6", 5, 10, Nothing, u"FL 不支持 \\A 和 \\Z \\z 锚"},
      {"5:4 2:9", 5, 13, Nothing,
       u"FL 使用 \\A 和 \\Z 匹配的开始或结束的主题字符串.  若要匹配文本的报价单，请删除反斜杠。报价不是元字符。  对它们进行转义是毫无意义."},
      {"5:10|5:11", 5, 12, Nothing, u"FL 不支持 \\z 定位点"},
      {"5:20 !5:28 !5:31", 5, 26, Nothing, u"FL 以 \\b \\B 匹配位置在或不在单词边界;它 不支持专门在开始或结束一个词的匹配的单词边界"},
      {"5:26 2:9", 5, 28, Nothing,
       u"FL 不解释 \\ < 和 \\ > 作为查询词边界;它 使用 \\m 和 \\M 匹配的开始或结尾的词.  "
       u"若要匹配文本的尖括号，请删除反斜杠。尖括号不是元字符。  对它们进行转义是毫无意义."},
      {"", 5, 40, Nothing, u"FL 不支持 \\G 开始的匹配尝试锚"},
  });
}

TEST(FlavoredTokenMessages, WordBoundariesNameThePosixForm) {
  // A flavor whose only word boundaries are "[[:<:]]" and "[[:>:]]" ({5,31})
  // says so, rather than that it has no word boundaries at all.
  const std::u16string posix = u"使用 [[: <:]] 和 [[: >:]] 以匹配的开始或结尾的词";
  // The rows keep only the c_str() pointers of these strings, so they are named locals that live
  // until the check returns; a temporary would leave the pointer dangling.
  const std::u16string angles = u"FL 不解释 \\ < 和 \\ > 作为查询词边界;它 " + posix +
                                u".  若要匹配文本的尖括号，请删除反斜杠。尖括号不是元字符。  对它们进行转义是毫无意义.";
  const std::u16string plain = u"FL " + posix;
  // The first three rows ask about different boundary aspects and expect the same sentence. The
  // last row excludes 5:31 as well, which shows that the general refusal is kept for flavors
  // without any of these bits.
  CheckRegexRows({
      {"5:31 !5:20 !5:24 !5:28", 5, 20, Nothing, plain.c_str()},
      {"5:31 !5:20 !5:24 !5:28", 5, 25, Nothing, plain.c_str()},
      {"5:31 !5:28", 5, 26, Nothing, plain.c_str()},
      {"5:31 !5:26 2:9", 5, 28, Nothing, angles.c_str()},
      {"!5:20 !5:24 !5:28 !5:31", 5, 20, Nothing, u"FL 不支持单词边界"},
  });
}

TEST(FlavoredTokenMessages, GroupsReferencesCallsAndConditionals) {
  // Group numbers are printed with their sign, so 12 gives \g{12} and -2 gives \g{-2}. For {6,99}
  // a flavor with 6:102 is pointed to one recursion syntax or another depending on 6:98. Aspect
  // {6,146} changes its text through the reason {6,60}, whatever the flavor. The modifier rows
  // name a letter fixed by the aspect, except {6,162}, which takes it from Char.
  CheckRegexRows({
      {"6:39", 6, 7, Num(1), u"FL 不允许组数字在语法中命名的反向引用"},
      {"!6:3-4 !6:7-12 !6:15-20 !6:39-49", 6, 10, Num(1), u"FL 不支持反向引用"},
      {"6:3 !6:42", 6, 11, Num(12), u"FL 使用语法不是 \\g{12} 为反向引用"},
      {"6:3 !6:15-20 !6:46-47", 6, 16, Num(-1), u"FL 不支持相对反向引用"},
      {"6:15", 6, 19, Num(-2), u"FL 使用语法不是 \\g{-2} 为相对反向引用"},
      {"", 6, 13, Nothing, u"无效的组数零的反向引用"},
      {"6:56", 6, 24, Nothing, u"FL 要求捕获组完全关闭之前任何编号的反向引用到组;命名后向引用并没有这种限制"},
      {"6:32", 6, 34, Reason(0, 22), u"FL 不允许两个命名捕获组具有相同的名称"},
      {"!6:32 !6:34 !6:37", 6, 32, Reason(0, 22), u"FL 不支持命名的捕获"},
      {"6:32", 6, 40, Nothing, u"FL 不支持使用引号，而不是为尖括号。网式命名捕获"},
      {"6:32", 6, 41, [](TRegexTreeToken& t) { t.GroupName = u"name"; }, u"FL 使用语法不是 \\k{name} 为反向引用"},
      {"", 6, 78, [](TRegexTreeToken& t) { t.HasAlternation = true; }, u"FL 要求追溯，具有相同的长度内所有的替代方案"},
      {"6:102 !6:98", 6, 99, Nothing, u"FL 为正则表达式递归使用 \\g < 0 >"},
      {"6:98 6:102", 6, 99, Nothing, u"FL 使用 （？。R） 的正则表达式递归"},
      {"!6:98-103", 6, 98, Nothing, u"FL 不支持正则表达式递归"},
      {"6:104 !6:105-108 !6:110-123", 6, 121, Nothing, u"FL 只支持 (？ 1) 子例程调用语法"},
      {"6:120", 6, 111, Nothing, u"FL 不允许编号的引用中使用的子程序调用 (？ 名称) 语法;使用 (？ 1) 相反"},
      {"6:139 !6:147 !6:148", 6, 146, Nothing, u"FL 只可以在条件中使用编号的捕获组"},
      {"", 6, 146, Reason(6, 60), u"FL 要求命名捕获组将被打开之前任何命名的条件可以引用的组"},
      {"6:152", 6, 153, Nothing, u"FL 使用 (？ (R)...|…)而不是 (？ (R0)...|…)要检查递归"},
      {"", 6, 157, Nothing, u"只有 PCRE2 支持版本 > = 10.00 版本检查"},
      {"", 6, 162, Ch(u'Q'), u"FL 不支持模式修饰符\"Q"},
      {"", 6, 168, Nothing, u"FL 不支持模式修饰符\"s"},
      {"", 6, 177, Nothing, u"FL 不支持模式修饰符\"n"},
      {"", 6, 183, Nothing, u"FL 不支持模式修饰符\"q"},
      {"", 6, 185, Nothing, u"FL 不支持模式修饰符 ^ （重置）"},
  });
}

TEST(FlavoredTokenMessages, PropertiesAndOtherSyntax) {
  // Where Categories is set, the suggested name comes from that bit and Text is quoted as the
  // spelling to replace: bit 8 gives DecimalNumber and bit 29 NotAssigned. Otherwise the
  // suggestion is built from Text with its first letter raised, so "l" gives \p{L} and "isletter"
  // gives \p{Isletter}, set against the doubled form \p{IsIsletter}.
  CheckRegexRows({
      {"7:1", 7, 1, Txt(u"l"), u"FL 使用 \\p{L} 而不是 \\pL 为 Unicode 类别"},
      {"7:1", 7, 11, Txt(u"isletter"), u"FL 使用 \\p{Isletter} 而不是 \\p{IsIsletter} 为 Unicode 类别"},
      {"7:1", 7, 14, [](TRegexTreeToken& t) { t.Text = u"DecimalDigitNumber"; t.Categories = 1u << 8; },
       u"FL 使用 \\p{DecimalNumber} 而不是 DecimalDigitNumber 为 Unicode 类别"},
      {"", 7, 15, [](TRegexTreeToken& t) { t.Text = u"x"; t.Categories = 1u << 29; },
       u"FL 使用 \\p{NotAssigned} 而不是 x 为 Unicode 类别"},
      // The garbled placeholder of the stored text is mended.
      {"", 7, 17, Txt(u"LC"), u"FL 而不是 \\p{LC} 使用 [\\p{Ll}\\p{Lu}\\p{Lt}] 可匹配任何 Unicode 大小写的字母"},
      {"", 7, 36, Nothing, u"FL 不允许 Unicode 脚本的名称在单词之间的空格"},
      {"7:44", 7, 43, Nothing, u"FL 不支持在所有在其名称中包含连字符的 Unicode 块"},
      {"!7:0-63 !2:49-58 !2:61-70", 7, 33, Nothing, u"FL 不支持 Unicode"},
      {"2:49-58 !7:1-6", 7, 33, Nothing, u"FL 不支持 Unicode 属性"},
      {"7:29", 7, 30, Nothing, u"FL 使用 \\p{Assigned} 而不是 \\p{IsAssigned} 可匹配任何分配 Unicode 代码点"},
      {"7:27 7:1", 7, 31, Nothing, u"FL 使用 \\p{Any} 而不是 \\p{Unicode} 以匹配任何 Unicode 代码点"},
      {"7:1 !7:33 !7:34", 7, 34, Nothing, u"FL 不支持 Unicode 脚本"},
      {"7:1 7:40", 7, 39, Nothing, u"FL 使用 \\p{InBlock} 为 Unicode 块"},
      {"7:1 7:10", 7, 8, Nothing, u"FL 使用 \\p{Category} 没有\"是\"为 Unicode 类别"},
      {"8:0 !8:1", 8, 2, Nothing, u"FL 中无间距模式仅支持评论"},
      {"", 8, 19, Nothing, u"FL 对待\"\\k\"作为一个语法错误"},
      {"", 8, 33, Nothing, u"FL 对待\"\\x{\"作为一个语法错误"},
      {"", 8, 22, Nothing, u"FL 不支持 \\K 以保持匹配到目前为止从整体的正则表达式匹配的文本"},
  });
}

TEST(FlavoredTokenMessages, ReplacementTokens) {
  // The conditions use kind 9 only, as the search runs over replacement flavors. Two rows for
  // {9,39} share one condition and differ in the group number: 10 is beyond the single-digit
  // references and gets the text about the range 1 to 9, while 1 gets the text about the \1
  // syntax.
  CheckReplaceRows({
      {"9:17", 9, 12, Nothing, u"FL 要求要使用一个反斜线进行转义的置换文本中的文字美元符号"},
      {"9:24 !9:20-23 !9:38", 9, 21, Nothing, u"FL 只支持 $0 语法来替换文本中插入整个正则表达式匹配"},
      {"9:21 9:23 9:24 !9:20 !9:22 !9:38 !9:40", 9, 38, Nothing, u"FL 只支持 $，$0 和 \\0 将整个正则表达式匹配替换文本插入"},
      {"", 9, 25, Num(3), u"FL 仅支持 $3 插入到替换文本由捕获组匹配的文本"},
      {"9:25 !9:26-28 !9:39 !9:42 !9:45 !9:40", 9, 39, Num(10), u"FL 只支持到捕获组 1 9 通过反向引用"},
      {"9:25 !9:26-28 !9:39 !9:42 !9:45 !9:40", 9, 39, Num(1), u"FL 只支持 \\1 插入到替换文本由捕获组匹配的文本"},
      {"9:40", 9, 39, Num(4), u"FL 仅支持命名的反向引用使用 \\g < 名称 > 语法;使用 \\4 或 $4 为编号的反向引用"},
      {"9:42", 9, 45, Num(2), u"FL 使用 ${2} 而不是 $+ {2} 为编号的反向引用"},
      {"", 9, 67, Nothing, u"FL 不使用 \\t 插入\"选项卡\"字符"},
      {"9:82|9:118", 9, 83, Ch(0x1F), u"FL 需要 \\U0000001F，用八个十六进制的数字，要插入的 Unicode 代码点指定"},
      {"!9:69-74 !9:78-83 !9:82", 9, 74, Nothing, u"FL 不支持 ASCII 或 Unicode 字符转义"},
      {"!9:88-103", 9, 95, Ch(0x41), u"FL 不支持八进制字符转义符"},
  });
}

TEST(FlavoredTokenMessages, IncompleteTokens) {
  // None of these texts names the flavor, and the empty conditions all select flavor 0. Aspect
  // {8,5} depends on the case of Char, with U and u giving different sentences, and {2,65} simply
  // returns the token's own Text.
  const std::vector<Row> rows = {
      {"", 0, 33, Nothing, u"八进制数字只获准在 \\o{777} 转义; 无效的 \\o {} 转义符匹配一个空字符"},
      {"", 0, 37, Nothing, u"十六进制数字只获准在 \\x{FFFF} 转义; 无效的 \\x{whatever} 转义符匹配一个空字符"},
      {"", 2, 65, Txt(u"\\u12"), u"\\u12"},
      {"", 4, 110, Txt(u"[.Space.]"), u"POSIX 排序规则类用不正确的情况下指定的\"[.Space.]"},
      {"", 6, 157, Nothing, u"PCRE2 版本检查条件要求的 10.00 形式的版本号"},
      {"", 8, 5, Ch(u'U'), u"\\l\\you 和 \\u\\L，\\L...\\E 和 \\U...\\E 序列内的误差"},
      {"", 8, 5, Ch(u'u'), u"\\l 和 \\you 有没有里面 \\L...\\E 和 \\U...\\E 序列的影响"},
      {"", 8, 6, Nothing, u"Vantorique 还不支持回溯控制动词"},
      {"", 9, 86, Nothing, u"八进制数字只获准在 \\o{777} 转义; 用 NULL 字符替换无效 \\o {} 转义符"},
  };
  // Regex aspects run through the replacement tree here as well, so one set of rows serves for all
  // of the incomplete texts.
  CheckReplaceRows(rows, rttIncomplete);
}

// A kind this override does not list gives exactly the plain token's text.
TEST(FlavoredTokenMessages, IncompleteFallsBackToPlainText) {
  // Compares a token made by a flavored tree with a free-standing one whose fields are the same,
  // so any difference in text can come only from the flavored token's own handling.
  TRegexTreeFlavored tree;
  tree.FlavorName = u"FL";
  TRegexTreeToken& flavored = *tree.NewRootToken()->NewChild();
  TRegexTreeToken plain;
  for (TRegexTreeToken* t : {&flavored, &plain}) {
    t->TokenType = rttIncomplete;
    t->Aspect = {3, 3};
    t->Text = u"{3,2}";
  }
  EXPECT_EQ(flavored.ErrorMessage(tree), plain.ErrorMessage(tree));
  // Without this check, two empty messages would count as a match.
  EXPECT_FALSE(flavored.ErrorMessage(tree).empty());
}

// A token in the tree's own flavor is named with the tree's name; one after a
// Tcl mode letter that switches the grammar with the catalogue name of that
// grammar's flavor.
TEST(FlavoredTokenMessages, NamesTheFlavorInEffect) {
  // Both regexes are really parsed, since the flavor in effect is a result of parsing; "(?b)" is
  // the mode letter that switches the grammar.
  auto own = testing::ParseFlavored(rfTcl86, u"a");
  auto switched = testing::ParseFlavored(rfTcl86, u"(?b)a");
  // Replaces the catalogue name that ParseFlavored stored. With a name no catalogue entry
  // supplies, the message shows which of the two sources it used.
  own.Tree->FlavorName = switched.Tree->FlavorName = u"My Tcl";
  TRegexTreeToken* first = own.Tree->Root.get();
  // The root of the second tree is followed by the token that comes after the mode switch, which
  // is the one to test.
  TRegexTreeToken* after = switched.Tree->Root->Next.get();
  ASSERT_NE(after, nullptr);
  // Only the type and aspect are overwritten. What parsing recorded about the grammar stays in
  // place, so the two messages can differ in the flavor name alone.
  for (TRegexTreeToken* t : {first, after}) {
    t->TokenType = rttInvalid;
    t->Aspect = {3, 14};
  }
  EXPECT_EQ(first->ErrorMessage(*own.Tree), u"My Tcl 不支持占有量词");
  // The tree is called "My Tcl", yet the expected name is the catalogue name of the flavor that
  // TclBREFlavorOf gives for rfTcl86.
  EXPECT_EQ(after->ErrorMessage(*switched.Tree), RegexFlavorName(TclBREFlavorOf(rfTcl86)) + u" 不支持占有量词");
}

}  // namespace
}  // namespace vtq
