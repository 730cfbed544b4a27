/*
 * Supplies the Chinese wording for errors in regexes and replacement texts as UTF-16 constants;
 * nothing here runs or keeps state. A text with a placeholder ties the code that formats it to an
 * argument of that kind, a string for %s and an integer for %d, so changing a placeholder means
 * changing that code too.
 */
#pragma once
// User-visible texts of this folder, exactly as shown to the user.

namespace vtq::msg {

// --- Error texts of parse-tree tokens ---
// %s and %d are filled with vtq::Format; "%0: d" stands for argument 0 as a
// decimal number wherever it occurs.
inline constexpr char16_t kAfterSubtraction[] = u"减法必须在字符类中的最后一个元素";
inline constexpr char16_t kRegexTooLong[] = u"你的正则表达式是太长";
inline constexpr char16_t kReplacementTooLong[] = u"你替换文本过长";
inline constexpr char16_t kUnknownRegexToken[] = u"未知的正则表达式标记 %s";
inline constexpr char16_t kIncompleteAtRegexEnd[] = u"不完整的正则表达式标记的正则表达式末尾";
inline constexpr char16_t kNotInClassN[] = u"在字符类中不使用 \\N";
inline constexpr char16_t kNoAlternationInDefine[] = u"现在允许直接内部定义组交替操作员";
// One alternation splits a conditional into its two branches, met and not met; a|b|c would leave c
// without a role. With no alternation, CloseNesting adds an empty else branch.
inline constexpr char16_t kOneAlternationInConditional[] = u"只有一个选择操作符允许内部条件";
inline constexpr char16_t kQuoteEndOnlyInQuote[] = u"\\E 只允许作为 \\Q...\\E 序列的一部分";
// Example: {5,2} has a minimum of 5 above its maximum of 2, while {3,3} is in order.
inline constexpr char16_t kQuantifierMaxBelowMin[] = u"重复的最大数目小于在量词 %s 的最小重复的次数";
inline constexpr char16_t kQuantifierNeedsRepeatable[] = u"量词只可以用于可重复令牌后";
inline constexpr char16_t kClassNotClosed[] = u"字符类缺少其右括号";
inline constexpr char16_t kInvalidPosixClass[] = u"%s\"不是有效的 POSIX 字符类";
inline constexpr char16_t kWordBoundaryInClass[] = u"单词边界内字符类不能使用";
inline constexpr char16_t kAnchorInClass[] = u"不能在字符类内部使用锚点";
inline constexpr char16_t kGroupNotClosed[] = u"左括号没有对应的右括号";
inline constexpr char16_t kBackrefToGroupZero[] = u"无效的组数零的反向引用";
inline constexpr char16_t kRelativeBackrefTooFar[] = u"反向引用使用超过前面捕获组数目相对数";
inline constexpr char16_t kCallToUndefinedNumberedGroup[] = u"定义编号的捕获组 %d 个子程序调用";
// Example: -3 with only two capturing groups before the call counts back past the first one.
inline constexpr char16_t kCallRelativeNegativeTooFar[] = u"子程序调用使用一个相对的负数，超出前捕获组数目";
inline constexpr char16_t kCallRelativePositiveTooFar[] = u"子程序调用使用一个相对的正数，超过以下的捕获组的数目";
inline constexpr char16_t kCallRelativeZero[] = u"子程序调用使用零作为相对数";
inline constexpr char16_t kCallToUndefinedNamedGroup[] = u"子程序调用未定义命名的捕获组\"%s";
inline constexpr char16_t kCallNamesNoGroup[] = u"子程序调用没有指定的名称或编号的捕获组";
inline constexpr char16_t kBackrefToUndefinedNumberedGroup[] = u"反向引用到未定义编号的捕获组 %d";
inline constexpr char16_t kBackrefNamesNoGroup[] = u"反向引用未指定捕获组的名称";
inline constexpr char16_t kBackrefToUndefinedNamedGroup[] = u"反向引用到未定义命名捕获组\"%s";
inline constexpr char16_t kBalancingToUndefinedGroup[] = u"平衡组引用未定义捕获组\"%s";
inline constexpr char16_t kConditionOnUndefinedNumberedGroup[] = u"有条件的引用未定义编号的捕获组 %d";
inline constexpr char16_t kConditionRelativeNegativeTooFar[] = u"使用一个相对的负数，超出前捕获组数目的条件";
inline constexpr char16_t kConditionRelativePositiveTooFar[] = u"使用一个相对的正数，超过下列捕获组数目的条件";
inline constexpr char16_t kConditionRelativeZero[] = u"使用相对数为零的条件";
inline constexpr char16_t kConditionOnUndefinedNamedGroup[] = u"有条件引用未定义命名捕获组\"%s";
inline constexpr char16_t kModeLettersAfterReset[] = u"模式修饰符 ^ 后模式修饰符单组内其他模式修饰符不能使用 （重置）";
inline constexpr char16_t kGraphemeInClass[] = u"不能将 Unicode 字母添加到字符类";
inline constexpr char16_t kInvalidUnicodeProperty[] = u"%s\"不是一个有效的 Unicode 属性";
inline constexpr char16_t kOctalEscapeForm[] = u"八进制转义必须写成 \\o{777}";
// Alternatives are tried from left to right, so in a||b the empty one succeeds at any position
// where a fails, and b is never reached.
inline constexpr char16_t kEmptyAlternative[] = u"空替代有效截断正则表达式作为这一点因为它总是会找到一个零长度匹配";
inline constexpr char16_t kCloseWithoutOpen[] = u"右括号没有对应的左括号";
// The doubled backslash keeps the escape visible; with a single one the compiler would put the
// character U+10FFFF itself into the text.
inline constexpr char16_t kUnsupportedLongUnicodeEscape[] = u"不支持的 \\U0010FFFF Unicode 转义符";
inline constexpr char16_t kPosixClassNameLowerCase[] = u"POSIX 字符类名称必须为小写";
inline constexpr char16_t kUnsupportedCollatingSequence[] = u"不支持 POSIX 排序序列";
inline constexpr char16_t kUnsupportedCharacterEquivalent[] = u"不支持 POSIX 字符等价物";
// One argument fills both places: 2 appears in the \k form and again in the P= form.
inline constexpr char16_t kRelativeBackrefSyntax[] = u"使用 \\k < %0: d > 而不是 （？P = %0: d) 为相对反向引用";
inline constexpr char16_t kGroupNameLettersDigits[] = u"捕获组的名称只能包含字母和数字";
// Alternatives of a branch reset group reuse the same group numbers, so differing names would
// compete for one group.
inline constexpr char16_t kBranchResetNamesDiffer[] = u"内部分支重置组捕获组名必须是相同的在每个选择";
inline constexpr char16_t kCallInLookbehind[] = u"子程序调用不能用内追溯";
inline constexpr char16_t kDefineInLookbehind[] = u"不能在追溯内部定义子程序";
inline constexpr char16_t kAmpersandCallNamedOnly[] = u"子程序调用使用 (？ 名称) 语法只能引用命名捕获组;使用 (？ 1) 或 (？-1) 没有 & 符来电编号或相对的组";
inline constexpr char16_t kUnknownModeModifier[] = u"未知的模式修饰符\"%s";
// An empty name could not be looked up later: FindGroupByName answers null for it without
// searching.
inline constexpr char16_t kNamedGroupNeedsName[] = u"已命名的捕获组必须具有名称";
inline constexpr char16_t kCalloutsUnsupported[] = u"不支持标注";

}  // namespace vtq::msg
