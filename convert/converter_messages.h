/*
 * Supplies the sentences with which the converter tells a user what a flavor cannot express and
 * where two flavors would act differently, for regexes, replacement texts and splits. Nothing here
 * has state: a text is picked as a constant, as a cell of the two category tables or by number,
 * and its placeholders are filled in afterwards. Differences are worded as opposing statements,
 * one for each flavor, in places led in by an introduction that names no flavor. Some sentences
 * occur twice, as a constant or table cell and again under another name or number, so a change of
 * wording has to reach both copies.
 */
#pragma once
// User-visible texts of the flavor converter, exactly as shown to the user.
// "%s" takes a flavor's display name; "%0:s" a flavor's name and "%1:s" a
// token as written.

namespace vtq::msg {

inline constexpr char16_t kTooLong[] = u"你的正则表达式是太长";
// With a* on "ab" the first match takes "a" and ends at offset 1. This text fits a flavor that
// accepts the empty match at offset 1, the next one a flavor that refuses it.
inline constexpr char16_t kZeroAfterPrevious[] = u"%s 允许零长度匹配在上一个匹配结束的位置。";
inline constexpr char16_t kNoZeroAfterPrevious[] = u"%s 不允许零长度匹配在上一个匹配结束的位置。";
// Two ways of skipping an empty match, with different results. For x*|a on "a", x* matches nothing
// at offset 0; backtracking into the second alternative still finds "a", whereas moving on to
// offset 1, as the next text describes, misses it.
inline constexpr char16_t kZeroSkipBacktrack[] = u"%s 跳过零长度匹配，通过回溯，导致剩下的选择正则表达式来找到在同一位置的非零长度匹配";
inline constexpr char16_t kZeroSkipAdvance[] = u"%s 通过没有尝试任何剩余的替代品，在正则表达式的字符串，通过推进跳过零长度匹配";
// This pair is about where the attempt after an empty match begins, not about skipping. For x*|a
// on "a" the flavor described here goes on at offset 1; the one in the next text tries offset 0
// again and can find "a" there.
inline constexpr char16_t kZeroAdvanceOne[] = u"%s 之前尝试下一场比赛，如果上一场比赛是长度为零的进展通过字符串的一个字符。";
inline constexpr char16_t kZeroSamePosition[] = u"%s 尝试下一场比赛中的相同位置前一个匹配，如果它是零长度，可能会发现在同一位置的非零长度匹配。";
// The four end-of-string texts form two pairs that differ in the preceding match. Here it was
// empty and one position before the end, as with x* on "a" at offset 0.
inline constexpr char16_t kZeroEndSkipAfterBefore[] = u"%s 跳过零长度匹配字符串的末尾，如果前面的匹配是一个零长度匹配字符串的结尾之前的一个位置。";
inline constexpr char16_t kZeroEndFindAfterBefore[] = u"%s 发现零长度匹配在字符串的末尾，即使前面的匹配是一个零长度匹配字符串的结尾之前的一个位置。";
// Here the preceding match itself reached the end: a* on "a" takes the whole string, and the
// question is whether an empty match at offset 1 follows.
inline constexpr char16_t kZeroEndSkipAfterEnd[] = u"%s 跳过零长度匹配字符串的末尾，如果前面匹配字符串的末尾结束。";
inline constexpr char16_t kZeroEndFindAfterEnd[] = u"%s 发现在字符串末尾的零长度匹配，即使前面匹配字符串的末尾结束。";
// For a?(?:ab)? on "ab", trying all combinations gives "ab", because a? can match nothing. The
// eager flavor of the next text lets a? take "a", finds no "ab" after it and stops with "a".
inline constexpr char16_t kLongestQuantifiers[] = u"%s 尝试所有组合的所有量词和返回的最左边的最长匹配。";
inline constexpr char16_t kEagerQuantifiers[] = u"%s 是渴望和停止尽快找到有效的匹配，回溯量词，只有在必要时以查找匹配项。";
// One of three exclusive cases: the flavor leaves skipping to an option, skips in all cases, or
// treats empty matches like other matches.
inline constexpr char16_t kSkipZeroOption[] = u"%s 提供了零长度匹配是否应跳过选项";
inline constexpr char16_t kSkipZeroAlways[] = u"%s 总是跳过零长度匹配";
inline constexpr char16_t kSkipZeroNever[] = u"%s 从来没有跳过零长度匹配，对待他们像任何其他比赛";
// The regex b finds nothing in "abc" in such a flavor, since the whole string has to match; a
// flavor that can match part of the string finds it at offset 1.
inline constexpr char16_t kImpliesAnchors[] = u"%s 意味着锚周围正则表达式，因此总是匹配整个字符串或根本没有。";
inline constexpr char16_t kNoWayToAnchor[] = u"%s 没有锚定到的开始和结束字符串的正则表达式匹配方法";
inline constexpr char16_t kMatchesPart[] = u"%s 可以匹配字符串的一部分。";
inline constexpr char16_t kCaseOffMissing[] = u"%s 没有一个模式修饰符来关闭区分大小写的匹配。";
inline constexpr char16_t kCaseOnMissing[] = u"%s 没有一个模式修饰符来打开区分大小写的匹配。";
inline constexpr char16_t kCaseAsciiOnly[] = u"%s 不区分仅适用于 ASCII 字母。";
inline constexpr char16_t kCaseAllUnicode[] = u"%s 适用于所有 Unicode 字母不区分。";
// For the escape \x41 in a regex that ignores case, this flavor matches only "A", and the flavor
// of the next text matches "a" as well.
inline constexpr char16_t kEscapeCaseSensitive[] = u"当正则表达式是大小写不敏感，%s 匹配字符转义字符类大小写敏感甚至外面。";
inline constexpr char16_t kEscapeCaseInsensitive[] = u"当正则表达式是大小写不敏感，%s 厚脸皮地匹配字符转义符大小写。";
// For a|ab on "ab" this flavor returns "ab", the longest result; the eager flavor of the next text
// returns "a", because the first alternative that works ends the search.
inline constexpr char16_t kLongestAlternation[] = u"%s 尝试所有的替代方案，处理变更时，返回的最左边的最长匹配。";
inline constexpr char16_t kEagerAlternation[] = u"%s 是热切的处理变更从左到右和停止尽快可以匹配的替代。";
inline constexpr char16_t kNoEmptyAlternative[] = u"%s 不允许空的选择";
// The wider restriction of two: here a|b is already impossible, while the next text leaves a|b
// alone and rules out only an alternation inside a group, as in (a|b).
inline constexpr char16_t kNoAlternation[] = u"%s 不支持交替";
inline constexpr char16_t kNoGroupAlternation[] = u"%s 不支持内部组交替";
// Stricter than the next text. (?<=ab|cd) satisfies both rules; (?<=a|bc) breaks this one but
// satisfies the next, where each alternative needs a fixed length of its own.
inline constexpr char16_t kLookbehindSameLength[] = u"%s 要求追溯，具有相同的长度内所有的替代方案";
inline constexpr char16_t kLookbehindFixedAlternatives[] = u"%s 允许内部预测先行，有不同的长度的替代品，但要求每个替代方案是固定长度";
// The direction decides what groups capture. For (?<=(\d+)(\d+)) at the end of "1234", going left
// to right from the shortest length of 2 tests "34" first and captures "3" and "4"; going right to
// left lets the second group take "234" and leaves "1" to the first.
inline constexpr char16_t kLookbehindLeftToRight[] = u"%s 同时通过主题字符串从右到左从最小到追溯的最大可能长度计算从左到右的追溯。";
inline constexpr char16_t kLookbehindRightToLeft[] = u"%s 的计算结果一次从右到左的追溯";
// Names no flavor: it states the consequence of the two sentences above it, so it makes sense only
// after them.
inline constexpr char16_t kLookbehindGroupsDiffer[] = u"这可以导致不同匹配的捕获组内预测先行。";
inline constexpr char16_t kDotMatchesLineFeedCROnly[] = u"%s 匹配换行符带点当线中断模式设置为\"仅回车符\"。";
// Concerns a class such as [^a] meeting a line feed while dot does not match line breaks.
// kNegatedClassMatchesLineBreaks further down describes the opposite behavior.
inline constexpr char16_t kNegatedClassLineBreaks[] = u"%s 不匹配与否定字符换行字符时点匹配换行符的选项处于关闭状态。";
inline constexpr char16_t kNoCrLfUnit[] = u"%s 没有匹配 CRLF 作为一个单元同时匹配任何风格的换行方式";
// The limits in this text and the next are octal: 0177 is 64 + 56 + 7 = 127, the end of ASCII, and
// 0377 is 192 + 56 + 7 = 255, the largest single byte.
inline constexpr char16_t kNoOctalAbove177[] = u"%s 不支持八进制字符之外 0177";
inline constexpr char16_t kNoOctalAbove377[] = u"%s 不支持八进制字符之外 0377";
// Each doubled backslash in these literals is one backslash on the screen, so the user reads
// \Q...\E. The same holds for the other tokens written out in this file.
inline constexpr char16_t kQuoteInClassWrong[] = u"%s 不能正确处理 \\Q...\\E 转义序列在字符类中";
inline constexpr char16_t kNoQuote[] = u"%s 不支持 \\Q...\\E 转义序列";
inline constexpr char16_t kNoHVShorthand[] = u"%s 不支持 \\h 和 \\v 速记的字符类匹配的水平和垂直空白";
inline constexpr char16_t kNoCollating[] = u"%s 不支持 POSIX 整理序列";
inline constexpr char16_t kNoCollatingAsciiNames[] = u"%s 不支持 POSIX 排序序列中的 ASCII 字符的 POSIX 名称";
inline constexpr char16_t kNoEquivalents[] = u"%s 不支持 POSIX 字符等价物";
inline constexpr char16_t kNoEquivalentAsciiNames[] = u"在 POSIX 字符等效项 %s 不支持 POSIX 名称对于 ASCII 字符";
// For \b\w on "ab", the second attempt starts at offset 1. A flavor that ignores the character
// before the attempt sees a word boundary before "b"; the flavor of the next text also looks at
// "a" and sees none.
inline constexpr char16_t kWordBoundaryAttemptFirst[] = u"%s 的计算结果不同的匹配尝试; 开头的单词边界一个字边界匹配尝试的开始时，如果第一个字符为单词字符;字符之前尝试的开始将被忽略。";
inline constexpr char16_t kWordBoundaryAttemptUsual[] = u"%s 的计算结果通常开头匹配尝试，考虑在比赛中的第一个字符，尝试和字符之前比赛尝试考虑单词边界。";
// In such a flavor the caret in a^b is plain text, because it does not stand at the start of the
// regex, a group or an alternative. The next text says the same of the dollar sign.
inline constexpr char16_t kCaretOnlyAtEdge[] = u"%s 只待插入符号作为锚开头的正则表达式、 一组或交替;任何其他符号的文本。";
inline constexpr char16_t kDollarOnlyAtEdge[] = u"%s 只将美元视为锚开头的正则表达式、 一组或交替;任何其他美元是文本。";
inline constexpr char16_t kNoLineAnchors[] = u"%s 不能匹配的开始和结束的一条线的 ^ 和 $";
inline constexpr char16_t kNoMultiLineOff[] = u"%s 没有一个模式修饰符来关闭多线匹配";
inline constexpr char16_t kAlwaysAnchored[] = u"%s 总是意味着锚和不支持的标记 ^，$，\\A 和 \\Z \\z";
// For "abc" followed by a line feed, the token passed as the second argument matches at offsets 3
// and 4 in this flavor, but only at offset 4 in the flavor of the next text.
inline constexpr char16_t kEndBeforeFinalBreak[] = u"%0:s 匹配 %1:s 前最后换行符和在字符串结束。";
inline constexpr char16_t kEndOnlyAtEnd[] = u"%0:s 匹配 %1:s 仅字符串的末尾。";
inline constexpr char16_t kNoWordBoundaries[] = u"%s 不支持单词边界";
inline constexpr char16_t kNoAttemptStartG[] = u"%s 不支持 \\G 开始的匹配尝试锚";
inline constexpr char16_t kNoPreviousEndG[] = u"%s 不支持 \\G 结束的上一匹配项锚";
// This text and the next describe one token with two meanings. They agree as long as an attempt
// begins where the previous match ended.
inline constexpr char16_t kAnchorsAttemptStart[] = u"%0:s 使用 %1:s 来锚定在匹配尝试开始匹配。";
inline constexpr char16_t kAnchorsPreviousEnd[] = u"%0:s 使用 %1:s 锚定在上一个匹配结束比赛。";
// Gives the reason the two meanings above can differ: after an empty match at offset 2 a flavor
// may start the next attempt at offset 3, while the previous match still ended at 2.
inline constexpr char16_t kZeroLengthMatters[] = u"这种区分很重要当正则表达式找到了零长度匹配。";
inline constexpr char16_t kBoundaryUnicode[] = u"%s 匹配单词边界 Unicode 单词字符和 Unicode 非单词字符之间。";
inline constexpr char16_t kBoundaryCodePage[] = u"%s 匹配单词边界是单词字符的系统代码页中的字符和不在系统代码页中的单词字符的字符之间。";
inline constexpr char16_t kBoundaryAscii[] = u"%s 匹配单词边界之间 ASCII 单词字符和不是 ASCII 单词字符的任何字符。";
// The backslash is part of the text, so the second argument is the bare letter: "w" is shown as
// \w. Passing the token with its own backslash would show two.
inline constexpr char16_t kWordShorthandUnicode[] = u"%0:s 匹配与速记字符类 \\%1:s 的 Unicode 字符。";
inline constexpr char16_t kWordShorthandCodePage[] = u"%0:s 匹配只有在与速记字符类 \\%1:s 的系统代码页的字符。";
inline constexpr char16_t kWordShorthandAscii[] = u"%0:s 匹配只速记字符类 \\%1:s 的 ASCII 字符。";
// In "a", CR, LF, "b" the disputed position is offset 2, between CR and LF. This flavor finds no
// line anchor there; the flavor of the next text does.
inline constexpr char16_t kAnchorsNeverInCrLf[] = u"%0:s 匹配线锚点的开始和结束后和前但从来没有在 CR LF 成对。";
inline constexpr char16_t kAnchorsInCrLf[] = u"%0:s 匹配的开始和结束线锚之后和之前和在 CR LF 对。";
// Ends in a comma and has no placeholder, because it opens a sentence that another text has to
// complete.
inline constexpr char16_t kLineBreakModeIntro[] = u"由于活动线中断模式下，";

// Groups, lookaround, other tokens and quantifiers.
inline constexpr char16_t kNoNamedCapture[] = u"%s 不支持命名的捕获";
inline constexpr char16_t kNoAtomicGroups[] = u"%s 不支持原子分组";
// For (?:(?>(a))b|a)c on "ac", the first alternative captures "a" and then fails at b. Here group
// 1 is unset again when the second alternative matches; in a flavor described by the next text it
// still holds "a". The lookaround and possessive pairs below draw the same distinction.
inline constexpr char16_t kAtomicCapturesBacktrack[] = u"%s 回溯回溯原子组经过原子组已匹配但包含原子组的构造失败时捕获组内原子组。";
inline constexpr char16_t kAtomicCapturesNoBacktrack[] = u"%s 不回溯捕获组内原子组后原子组已匹配。";
inline constexpr char16_t kNoLookaround[] = u"%s 不支持四处走走";
inline constexpr char16_t kNoLookbehind[] = u"%s 不支持预测先行";
inline constexpr char16_t kNoNestedLookbehind[] = u"%s 不支持嵌套在另一个追溯追溯";
inline constexpr char16_t kNoLookaheadInLookbehind[] = u"%s 不支持内部追溯预测先行";
// A negative lookaround fails exactly when its content matches, so this pair is about captures
// made on the way to that failure. For (?!(a))b|a on "a", group 1 ends up unset here and holds "a"
// under the next text.
inline constexpr char16_t kNegativeLookaroundBacktracks[] = u"%s 回溯捕获组内负四处走走，在里面到处看看正则表达式匹配并且因此失败时负四处走走。";
inline constexpr char16_t kNegativeLookaroundNoBacktrack[] = u"%s 不会回溯捕获组内负四处走走后里面到处看看正则表达式具有匹配即使导致消极的四处走走，到不能倒。";
inline constexpr char16_t kLookaroundBacktracks[] = u"%s 回溯回溯饭前后到处看看已匹配但构造包含到处看看失败时捕获组内四处走走。";
inline constexpr char16_t kLookaroundNoBacktrack[] = u"%s 不回溯后四处走走组已匹配捕获组内四处走走。";
// Narrower than kNoVariableInLookbehind: this rules out (?<=a+) but says nothing against
// (?<=a{1,3}), which has an upper bound.
inline constexpr char16_t kNoUnboundedInLookbehind[] = u"%s 不支持无限重复内追溯";
inline constexpr char16_t kVariableInLookbehindWrong[] = u"%s 不能正确处理内部预测先行变量重复";
inline constexpr char16_t kNoVariableInLookbehind[] = u"%s 不支持变量重复内追溯";
// For example, a\Kb on "ab" reports only "b" as the match, although "a" was required in front of
// it.
inline constexpr char16_t kNoKeep[] = u"%s 不支持 \\K 以保持匹配到目前为止从整体的正则表达式匹配的文本";
inline constexpr char16_t kNoCallouts[] = u"%s 不支持标注";
inline constexpr char16_t kHexBraceOnly[] = u"十六进制数字只获准在 \\x{FFFF} 转义";
inline constexpr char16_t kHexBraceNeverMatches[] = u"无效的 \\x{} 越狱总是无法匹配";
inline constexpr char16_t kLazyWithLongest[] = u"%s 是它处理交替的正则表达式中的惰性限定符，因为它试图匹配最长的替代，而不是被渴望和接受与相匹配的第一选择的方式不一致";
inline constexpr char16_t kNoLazy[] = u"%s 不支持懒惰量词";
// The difference shows on six letters a: possessive a{2,3}+ takes three of them, but read as a
// repeated a{2,3} it takes all six.
inline constexpr char16_t kNoPossessiveInterval[] = u"%s 不支持占有量词使用大括号，治疗 {n，m} + 作为两个限定符 {n，m} 的组合和 +";
inline constexpr char16_t kNoPossessive[] = u"%s 不支持占有量词";
inline constexpr char16_t kPossessiveCapturesBacktrack[] = u"%s 回溯占有欲强的捕获组与捕获组内占有欲组时回溯过去占有欲组后占有欲组已匹配但包含失败的占有欲强组的构造。";
inline constexpr char16_t kPossessiveCapturesNoBacktrack[] = u"%s 不回溯占有欲强的捕获组或捕获组内占有欲组后占有欲组已匹配。";
inline constexpr char16_t kOptionalBackreference[] = u"%s 无法正确处理可选反向引用时引用的组不参加了这场比赛";
// Four ways to treat (?=a)?, from here on: optional but still attempted, required because the
// quantifier is ignored, not attempted at all, or not allowed.
inline constexpr char16_t kLookaroundQuantifierTried[] = u"%s 允许量词上四处走走，使到处看看可选的但仍将尝试匹配四处走走。";
inline constexpr char16_t kLookaroundQuantifierIgnored[] = u"%s 忽略限定符上四处走走。";
inline constexpr char16_t kLookaroundQuantifierSkips[] = u"%s 跳过任何到处看看，由可选限定符。";
inline constexpr char16_t kNoLookaroundQuantifier[] = u"%s 不允许量词上四处走走。";

// References, calls, conditionals, branch resets and group names.
inline constexpr char16_t kDuplicateGroupName[] = u"%s 不允许两个命名捕获组具有相同的名称";
// In such a flavor (a)(?1) is accepted and (?1)(a) is not, since the call must come after the
// opening parenthesis of its group.
inline constexpr char16_t kCallBeforeGroup[] = u"%s 要求捕获组要打开任何子例程调用之前到组";
inline constexpr char16_t kNamedConditionBeforeGroup[] = u"%s 要求命名捕获组将被打开之前任何命名的条件可以引用的组";
inline constexpr char16_t kEmptyGroupReference[] = u"%s 不允许空组因此到空的反向引用捕获组不能转换";
// Unlike in the texts above, the second argument here is a flavor too, not a token. The first is
// the flavor that drops the optional lookaround, the second the one that keeps it; swapping them
// reverses the statement.
inline constexpr char16_t kDroppedLookbehindReference[] = u"%0:s 完全忽略可选饭前的正则表达式。%1:s 并不因此饭前免去转换后的正则表达式。因而不能转换到捕获组内删除饭前的反向引用。";
inline constexpr char16_t kLookaroundGroupReference[] = u"%0:s 支持捕获组内四处走走。%1:s 对待所有群体内预测先行作为非捕获组。因而不能转换到捕获组内四处走走 regex 中的逆向引用。";
// Again two flavors, but the roles are the other way round from kDroppedLookbehindReference: the
// second argument is the one that ignores the reference. The case is (a\1), a group that refers to
// itself.
inline constexpr char16_t kNestedReferenceIgnored[] = u"%0:s 允许使用反向引用，用于引用在组内。%1:s 忽略这种嵌套的引用。";
// Argument order as in the text above; the case is \1(a), where the reference comes before its
// group is opened.
inline constexpr char16_t kForwardReferenceIgnored[] = u"%0:s 允许使用反向引用之前打开它们引用组使用。%1:s 忽略这种前向引用。";
inline constexpr char16_t kNoBackreferences[] = u"%s 不支持反向引用";
inline constexpr char16_t kNoRecursionLevel[] = u"%s 不支持指定递归级别的反向引用";
inline constexpr char16_t kOnlyNineBackreferences[] = u"%s 只支持到捕获组的第一次 9 反向引用";
inline constexpr char16_t kGroupsTenBefore[] = u"%s 要求捕获组 10 和超越，在反向引用到组前开";
// Starts with a semicolon and names no flavor because it continues kGroupsTenBefore. Read as
// octal, \10 is the character with code 8.
inline constexpr char16_t kTenOctal[] = u";另有 \\10 和超越被视为八进制";
// The other continuation of kGroupsTenBefore: here \10 becomes a reference to group 1 followed by
// the digit 0.
inline constexpr char16_t kTenLiteral[] = u";另有 \\10 和超越被视为文字数字和个位数反向引用";
// Stricter than the next text, which only needs the group to be open: (a\1) breaks this rule but
// not the next, and \1(a) breaks both.
inline constexpr char16_t kNestedReferenceNotAllowed[] = u"%s 要求捕获组完全关闭之前任何反向引用到组";
inline constexpr char16_t kForwardReferenceNotAllowed[] = u"%s 要求捕获组打开之前任何反向引用到组";
// For (a)?b\1 on "b", group 1 takes no part. Ignoring the reference lets the regex match "b"; a
// flavor that backtracks instead, as in the next text, finds no match.
inline constexpr char16_t kIgnoresUnsetGroups[] = u"%s 忽略反向引用到捕获组的 （尚未） 参加了这场比赛。";
inline constexpr char16_t kBacktracksUnsetGroups[] = u"%s 回溯时遇到捕获组的 （尚未） 参加了这场比赛的反向引用。";
inline constexpr char16_t kSelfReferenceAtomic[] = u"%s 对待包含反向引用到自己作为原子组的捕获组。";
inline constexpr char16_t kSelfReferenceBacktracks[] = u"%s 可以回溯到捕获组包含自己的反向引用。";
// For (?:(a)|b\1)+ on "aba", the second repetition needs the "a" captured by the first. With
// groups cleared at each repetition it is gone and the match ends after the first "a"; with groups
// kept the whole string matches.
inline constexpr char16_t kRepeatClearsGroups[] = u"%s 清除嵌套捕获组在每个重复组，从以前的重复这些组隔离反向引用的开始";
inline constexpr char16_t kRepeatKeepsGroups[] = u"%s 更改存储由捕获组，只有当组实际上参与在匹配的过程中，允许反向引用匹配由每组最近捕获的文本的文本";
// For (b|a+)(?1)a on "baaa", the call first takes all three letters a. Treated as atomic it cannot
// give one back and the regex fails; the flavor of the next text gives one back and matches.
inline constexpr char16_t kCallAtomic[] = u"%s 永远不会回溯到子程序调用或递归，治疗呼叫，就好像它被包裹在一个原子组。";
inline constexpr char16_t kCallBacktracks[] = u"%s 回溯到子程序调用或递归调用或递归后的正则表达式的其余部分未能匹配时。";
// For (a|b)(?1) on "ab", group 1 ends up with "b" here, and with "a" in the flavor of the next
// text, where the call leaves the group alone.
inline constexpr char16_t kCallStoresMatch[] = u"%s 将匹配的子功能调用存储在称为捕获组。";
inline constexpr char16_t kCallKeepsGroup[] = u"%s 不会改变存储由捕获组制作对它调用子例程时的文本。";
inline constexpr char16_t kCallIsolates[] = u"%s 隔离捕获组和子程序调用或从捕获组和反向引用外部调用递归的反向引用。";
inline constexpr char16_t kCallRestores[] = u"%s 时留下一个子程序调用递归到捕获组已经匹配调用之前恢复所有的捕获组。";
inline constexpr char16_t kCallNeither[] = u"%s 不隔离或还原中子程序调用或递归的捕获组。";
inline constexpr char16_t kSharedNameReferences[] = u"%s 无法正确处理命名反向引用时使用该名称的多个捕获组";
inline constexpr char16_t kDuplicateNamesIntro[] = u"正则表达式具有捕获组具有相同的名称。反向引用到这些命名的组将不相同的行为方式在转换后的正则表达式。";
inline constexpr char16_t kDuplicateNamesSequenceIntro[] = u"正则表达式具有捕获组具有相同名称，在序列或重复的组中。反向引用到这些命名的组将不相同的行为方式在转换后的正则表达式。";
// Four readings of one name. In (?<n>a)?(?<n>b)(?<n>c)\k<n> on a subject starting with "bc", the
// reference stands for "c" (latest capture), for "b" (leftmost group that took part), for "c" and
// then "b" (right to left), or for the first group although it is unset.
inline constexpr char16_t kDuplicateNamesOneGroup[] = u"%s 将具有相同名称的捕获组视为同一个组。反向引用始终匹配组最近捕获的文本。";
inline constexpr char16_t kDuplicateNamesLeftmostParticipating[] = u"%s 视为不同的捕获组具有相同的名称。反向引用指向在参加这场比赛的正则表达式中最左侧的组。";
inline constexpr char16_t kDuplicateNamesAllRightToLeft[] = u"%s 视为不同的捕获组具有相同的名称。反向引用指向与该名称的正则表达式的所有上述组从右到左。";
inline constexpr char16_t kDuplicateNamesLeftmost[] = u"%s 视为不同的捕获组具有相同的名称。反向引用指向同名，无论它是否参加这场比赛的正则表达式中最左侧的组。";
// The second argument appears twice and is a group name; numbering the placeholders lets one
// argument fill both places.
inline constexpr char16_t kRecursionTestName[] = u"%0:s 不能使用 (？ (%1:s) 是 | 没有) 来测试递归当正则表达式中包含一个名为的捕获组\"%1:s";
// The single argument is the name of the undefined group, not of a flavor.
inline constexpr char16_t kUndefinedNamedGroup[] = u"反向引用到未定义命名捕获组\"%s";
inline constexpr char16_t kRelativeBeyond[] = u"反向引用使用超过前面捕获组数目相对数";
// Takes the group's number as an integer, and no flavor name.
inline constexpr char16_t kUndefinedNumberedGroup[] = u"反向引用到未定义编号的捕获组 %d";
inline constexpr char16_t kGroupZero[] = u"无效的组数零的反向引用";
inline constexpr char16_t kNoDefinitionGroups[] = u"%s 不支持子程序定义组";
inline constexpr char16_t kNoConditionals[] = u"%s 不支持条件";
inline constexpr char16_t kNoLookaroundConditions[] = u"%s 不支持条件语句使用四处走走";
// This pair covers the same contrast of directions as kLookbehindRightToLeft and
// kLookbehindLeftToRight, worded as how the lookbehind is evaluated: right to left, or by first
// stepping back and then matching forward.
inline constexpr char16_t kLookbehindRightToLeft2[] = u"%s 通过匹配正则表达式内部追溯从右到左计算预测先行。";
inline constexpr char16_t kLookbehindAheadFirst[] = u"%s 评价预测先行通过主题字符串的第一个踩背尽可能多的字符，作为预期通过预测先行，然后匹配正则表达式内部追溯从左到右。";
inline constexpr char16_t kNoRecursionConditions[] = u"%s 不支持递归检查的条件";
// Leads, with the text after it, to the per-flavor sentences kZeroLengthMovesOn,
// kZeroLengthBacktracks and kZeroLengthInconsistent below. Neither introduction takes an argument.
// A group of this kind is (a*)+.
inline constexpr char16_t kZeroLengthGroupsIntro[] = u"你的正则表达式包含一个或多个组与变量可以查找零长度匹配的限定符。";
inline constexpr char16_t kZeroLengthGroupsDisagree[] = u"这两种口味不符在试图回溯零长度匹配的这类群体。";
inline constexpr char16_t kNamedClosedBefore[] = u"%s 要求命名捕获组完全关闭之前任何命名的反向引用到组;带编号的反向引用并没有这种限制";
inline constexpr char16_t kNoBackrefInLookbehind[] = u"%s 不支持反向引用内部预测先行";
inline constexpr char16_t kNoBackrefSameLookbehind[] = u"%s 不支持反向引用到捕获组内相同的预测先行";
inline constexpr char16_t kNoCalls[] = u"%s 不支持正则表达式的子例程调用";
inline constexpr char16_t kNoRecursion[] = u"%s 不支持正则表达式递归";
inline constexpr char16_t kNamedCallShared[] = u"%s 不允许命名的子例程调用时使用该名称的多个捕获组";
inline constexpr char16_t kCallZeroRepeat[] = u"%s 不允许捕获组重复零次子程序调用";
// With one group before the call, (?-2) counts back too far. The next text is the forward case:
// (?+2) with only one group after it. The two condition texts below make the same split.
inline constexpr char16_t kCallRelativeBeyond[] = u"子程序调用使用一个相对的负数，超出前捕获组数目";
inline constexpr char16_t kCallForwardBeyond[] = u"子程序调用使用一个相对的正数，超过以下的捕获组的数目";
inline constexpr char16_t kNoGroupRecursionConditions[] = u"%s 不支持递归的特定的捕获组的检查的条件";
inline constexpr char16_t kConditionRelativeBeyond[] = u"使用一个相对的负数，超出前捕获组数目的条件";
inline constexpr char16_t kConditionForwardBeyond[] = u"使用一个相对的正数，超过下列捕获组数目的条件";
inline constexpr char16_t kNoBalancingGroups[] = u"%s 不支持平衡组";
inline constexpr char16_t kNoBranchReset[] = u"%s 不支持分支重置组";
// Concerns regexes such as (?R)?a, which can call themselves again without consuming a character.
// The flavor rejects them here, may crash the application in the next text, and gives up the match
// attempt in the one after.
inline constexpr char16_t kNoInfiniteRecursion[] = u"%s 不允许正则表达式与潜在的无限递归";
inline constexpr char16_t kInfiniteRecursionCrashes[] = u"%s 允许正则表达式与潜在的无限递归，无限递归发生时可能损坏应用程序。";
inline constexpr char16_t kInfiniteRecursionAborts[] = u"%s 允许正则表达式与潜在的无限递归，无限递归发生时中止匹配尝试。";
inline constexpr char16_t kZeroLengthMovesOn[] = u"%s 超过最小数目的重复后找到这类群体的零长度匹配后着手下一个正则表达式标记。";
inline constexpr char16_t kZeroLengthBacktracks[] = u"%s 超过最小数目的重复后回溯零长度匹配的这类群体。";
inline constexpr char16_t kZeroLengthInconsistent[] = u"%s 是在试图回溯零长度匹配的这类群体不一致。";

// Shorthands and character classes.
inline constexpr char16_t kNegatedShorthandMishandled[] = u"%s 不正确没有否定句柄速记时还包含其他内容的字符类的内部使用";
inline constexpr char16_t kPosixAsciiOnly[] = u"%s 匹配与 POSIX 字符类中的，只有 ASCII 字符。";
inline constexpr char16_t kNoNegatedShorthandInClass[] = u"%s 不允许内部字符类否定的速记";
inline constexpr char16_t kNoUnicode[] = u"%s 不支持 Unicode";
inline constexpr char16_t kNoDigitShorthand[] = u"%s 不支持 \\d 速记字符类";
inline constexpr char16_t kNoShorthands[] = u"%s 不支持任何速记字符类";
inline constexpr char16_t kDigitCodePage[] = u"%s 匹配十进制值与速记 \\d 系统代码中的所有字符。";
inline constexpr char16_t kDigitAscii[] = u"%s 匹配只有 ASCII 数字 0 到 9 与速记 \\d。";
inline constexpr char16_t kNegatesCodePage[] = u"%s 只否定否定的速记字符类中的系统代码页中的字符。";
inline constexpr char16_t kNegatesAscii[] = u"%s 只否定否定的速记字符类中字符的 ASCII 范围中的字符。";
inline constexpr char16_t kNoPosixWord[] = u"%s 不支持\"词\"字符类";
inline constexpr char16_t kHNoZeroWidthSpace[] = u"%s 不匹配与速记字符类 \\h\"零宽度空格\"字符 (U + 200B)。";
// Also a cell of kSpaceMemberTexts, so it must stay declared above that table, and rewording it
// changes the table too.
inline constexpr char16_t kPosixBlankZeroWidthSpace[] = u"%s 与 POSIX 字符类\"空白\"和\"空间\"匹配\"零宽度空格\"字符 (U + 200B)。";
inline constexpr char16_t kPosixBlankAsciiOnly[] = u"%s 匹配只有 ASCII 空间和 POSIX 字符类\"空白\"选项卡。";
inline constexpr char16_t kOnlyNdForDigits[] = u"%s 只可以使用 Unicode 类别\"第二届\"来匹配十进制数。";
// Serves as the "does not match" shorthand cell in the last row of kSpaceMemberTexts; it has to be
// declared before the table.
inline constexpr char16_t kSNoZeroWidthSpace[] = u"%s 与速记字符类 \\s 不匹配\"零宽度空格\"字符 (U + 200B)。";
// kCategoryZZeroWidthSpace repeats this sentence word for word; keep the two alike.
inline constexpr char16_t kZMatchesZeroWidthSpace[] = u"%s 与 Unicode 类别\"Z\"或\"分隔符\"匹配\"零宽度空格\"字符 (U + 200B)。";
inline constexpr char16_t kZsMatchesZeroWidthSpace[] = u"%s 匹配\"零宽度的空格\"字符 (U + 200B) 与 Unicode 类别\"Zs\"或\"空间分隔符\"。";
inline constexpr char16_t kDigitAllUnicode[] = u"%s 匹配所有 Unicode 字符与速记 \\d 与一个十进制值。";
inline constexpr char16_t kDigitNdAndCodePage[] = u"%s 加一个十进制值与速记 \\d 系统代码中的所有字符匹配只有十进制数字 （Unicode 类别\"第二届\"）。";
inline constexpr char16_t kDigitNd[] = u"%s 匹配与速记 \\d 只有十进制数字 （Unicode 类别\"第二届\"）。";
inline constexpr char16_t kNegatesAll[] = u"%s 否定否定的速记字符类中的所有字符。";
inline constexpr char16_t kEmptyClassNeverMatches[] = u"%s 将始终无法与空的字符类匹配。";
inline constexpr char16_t kNoNeverMatchToken[] = u"%s 没有始终未能匹配正则表达式标记。";
inline constexpr char16_t kNegatedClassMatchesLineBreaks[] = u"%s 匹配与否定字符换行字符，除非换行字符添加到否定的字符类。";
inline constexpr char16_t kNoEmptyClass[] = u"%s 不允许空的字符类";
inline constexpr char16_t kNestedClassIntro[] = u"你的正则表达式具有否定的字符字符类包含嵌套的字符类。";
// For [^a[b]], negating first gives everything except "a", and adding "b" changes nothing, so "b"
// matches. Under the next text "a" and "b" are joined before negation, so "b" does not match.
inline constexpr char16_t kNestedNegatedFirst[] = u"%s，否定之前只嵌套的字符类的部分，然后加入该嵌套的类。";
inline constexpr char16_t kNestedAddedFirst[] = u"%s 第一次加入的嵌套的字符类，然后否定相结合。";
inline constexpr char16_t kNoClassUnion[] = u"%s 不支持字符类联盟";
inline constexpr char16_t kNoClassSubtraction[] = u"%s 不支持字符类减法";
// Takes no argument, since the statement holds whatever the flavor: the intersection of a and b,
// for instance, leaves no character to match.
inline constexpr char16_t kEmptyIntersection[] = u"在始终无法匹配的字符类空交集结果";
inline constexpr char16_t kNoClassIntersection[] = u"%s 不支持字符类交叉口";
// Per \w category bit 15 to 21: shorthand matches, shorthand does not, POSIX "word" matches, POSIX does not.
inline constexpr const char16_t* kWordCategoryTexts[7][4] = {
    {u"%s 匹配字符在 Unicode 类\"Lm\"或\"修饰字母\"的速记 \\w。", u"%s 不匹配字符在 Unicode 类\"Lm\"或\"修饰字母\"的速记 \\w。", u"%s 匹配字符在 Unicode 类\"Lm\"或\"修饰字母\"的 POSIX 字符类\"词\"。", u"%s 与 Unicode 类别\"Lm\"或\"修饰字母\"与\"词\"的 POSIX 字符类的字符不匹配。"},
    {u"%s 匹配字符在 Unicode 类\"M\"或\"标记\"的速记 \\w。", u"%s 不匹配字符在 Unicode 类\"M\"或\"标记\"的速记 \\w。", u"%s 与 Unicode 类别\"M\"或\"标记\"与\"词\"的 POSIX 字符类中的字符匹配。", u"%s 与 Unicode 类别\"M\"或\"标记\"与\"词\"的 POSIX 字符类的字符不匹配。"},
    {u"%s 匹配字符在 Unicode 类\"Nl\"或\"字母数字\"的速记 \\w。", u"%s 不匹配字符在 Unicode 类\"Nl\"或\"字母数字\"的速记 \\w。", u"%s 匹配在 Unicode 类别\"Nl\"或\"字母数字\"与\"词\"的 POSIX 字符类的字符。", u"%s 与 Unicode 类别\"Nl\"或\"字母数字\"与\"词\"的 POSIX 字符类的字符不匹配。"},
    {u"%s 匹配字符的 Unicode 类别\"不\"或\"其他数\"与速记 \\w。", u"%s 不匹配字符在 Unicode 类别\"不\"或\"其他数\"与速记 \\w。", u"%s 匹配字符的 Unicode 类别\"不\"或者\"其他数\"与 POSIX 字符类\"词\"。", u"%s 不匹配字符在 Unicode 类别\"不\"或者\"其他数\"与 POSIX 字符类\"词\"。"},
    {u"%s 匹配字符的 Unicode 类别\"Pc\"或\"连接符标点\"与速记 \\w。", u"%s 不匹配字符在 Unicode 类\"Pc\"或\"连接符标点\"的速记 \\w。", u"%s 匹配在 Unicode 类别\"Pc\"或\"连接符标点\"与\"词\"的 POSIX 字符类的字符。", u"%s 与 Unicode 类别\"Pc\"或\"连接符标点\"与\"词\"的 POSIX 字符类的字符不匹配。"},
    {u"%s 匹配字符的 Unicode 类别\"P\"或\"标点符号\"与速记 \\w。", u"%s 不匹配字符在 Unicode 类\"P\"或\"标点符号\"的速记 \\w。", u"%s 匹配在 Unicode 类别\"P\"或\"标点符号\"与\"词\"的 POSIX 字符类的字符。", u"%s 与 Unicode 类别\"P\"或\"标点符号\"与\"词\"的 POSIX 字符类的字符不匹配。"},
    {u"%s 匹配字符的 Unicode 类别\"S\"或\"符号\"与速记 \\w。", u"%s 不匹配字符在 Unicode 类\"S\"或\"符号\"的速记 \\w。", u"%s 与 Unicode 类别\"S\"或\"符号\"与\"词\"的 POSIX 字符类中的字符匹配。", u"%s 与 Unicode 类别\"S\"或\"符号\"与\"词\"的 POSIX 字符类的字符不匹配。"},
};
// Per \s member bit 25 to 28: shorthand matches, shorthand does not, POSIX "space" matches, POSIX does not.
inline constexpr const char16_t* kSpaceMemberTexts[4][4] = {
    {u"%s 与速记字符类 \\s 匹配垂直制表符 (0x0B)。", u"%s 与速记字符类 \\s 不匹配垂直制表符 (0x0B)。", u"%s 匹配垂直制表符 (0x0B) 与 POSIX 字符类\"空间\"。", u"%s 不匹配垂直制表符 (0x0B) 与 POSIX 字符类\"空间\"。"},
    {u"%s 匹配饲料的形式 (0x0c) 与速记字符类 \\s。", u"%s 与饲料的形式不匹配 (0x0c) 与速记字符类 \\s。", u"%s 匹配饲料的形式 (0x0c) 与 POSIX 字符类\"空间\"。", u"%s 与饲料的形式不匹配 (0x0c) 与 POSIX 字符类\"空间\"。"},
    {u"%s 匹配\"下线\"控制字符 (U + 0085) 与速记字符类 \\s。", u"%s 不匹配\"下线\"控制字符 (U + 0085) 与速记字符类 \\s。", u"%s 匹配\"下线\"控制字符 (U + 0085) 与 POSIX 字符类\"空间\"。", u"%s 不匹配\"下线\"控制字符 (U + 0085) 与 POSIX 字符类\"空间\"。"},
    {u"%s 与速记字符类 \\s 匹配\"零宽度空格\"字符 (U + 200B)。", kSNoZeroWidthSpace, kPosixBlankZeroWidthSpace, u"%s 与 POSIX 字符类\"空白\"和\"空间\"不匹配\"零宽度空格\"字符 (U + 200B)。"},
};

// The POSIX "digit" class by reach.
inline constexpr char16_t kDigitClassAllUnicode[] = u"%s 匹配所有 Unicode 字符十进制值与 POSIX 字符类\"位数\"。";
// Together with the neighbouring texts this mirrors the reaches listed for \d above; the wording
// is separate because the user must see which of the two constructs is meant.
inline constexpr char16_t kDigitClassCodePage[] = u"%s 匹配带有一个十进制值与 POSIX 字符类\"位数\"的系统代码中的所有字符。";
inline constexpr char16_t kDigitClassNd[] = u"%s 与 POSIX 字符类\"位数\"匹配只有十进制数字 （Unicode 类别\"第二届\"）。";
inline constexpr char16_t kDigitClassNdAndCodePage[] = u"%s 匹配只有十进制数字 （Unicode 类别\"第二届\"） 再加上带有一个十进制值与 POSIX 字符类\"位数\"的系统代码中的所有字符。";
inline constexpr char16_t kDigitClassAscii[] = u"%s 匹配只有 ASCII 数字 0 到 9 与 POSIX 字符类\"位数\"。";

// Unicode properties.
inline constexpr char16_t kNoGraphemes[] = u"%s 不支持 \\X 以匹配 Unicode 字形";
inline constexpr char16_t kNoCategories[] = u"%s 不支持 Unicode 类别";
// Inside a class, a negated property that covers everything contributes no characters; standing
// alone it fails on each character, which is the next text. The second argument goes between the
// braces, so it is the bare name.
inline constexpr char16_t kNegatedAnyAddsNothing[] = u"%0:s 不添加任何字符类与 \\P{%1:s}";
inline constexpr char16_t kNegatedAnyNeverMatches[] = u"%0:s 始终未能匹配每个字符与 \\P{%1:s}。";
inline constexpr char16_t kNegatedCaseCategoryWrong[] = u"%0:s 无法正确处理否定\"%1:s\"Unicode 类别当正则表达式是大小写不敏感;\\P{%1:s} 将匹配任何字符";
inline constexpr char16_t kNegatedCaseCategoryInClassWrong[] = u"%0:s 不能正确处理\"%1:s\"Unicode 类别中的否定字符类，当正则表达式是大小写不敏感，导致字符类匹配任意字符";
inline constexpr char16_t kLowerOneCase[] = u"%s 匹配只有小写字符的 Unicode 类别\"小写字母\"，即使\"不区分大小写\"正则表达式选项打开了。";
// Has the same wording as kCategoryLlBothCases, and kUpperBothCases the same as
// kCategoryLuBothCases; edit them in pairs.
inline constexpr char16_t kLowerBothCases[] = u"%s 匹配大写和小写字符的 Unicode 类别\"小写字母\"当\"不区分大小写\"正则表达式选项打开。";
inline constexpr char16_t kUpperOneCase[] = u"%s 匹配只有大写字符的 Unicode 类别\"大写字母\"，即使\"不区分大小写\"正则表达式选项打开了。";
inline constexpr char16_t kUpperBothCases[] = u"%s 匹配大写和小写字符的 Unicode 类别\"大写字母\"当\"不区分大小写\"正则表达式选项打开。";
inline constexpr char16_t kNoPiPf[] = u"%s 不支持的 Pi （初始标点） 和 Pf （最后标点） Unicode 类别";
inline constexpr char16_t kNoScripts[] = u"%s 不支持 Unicode 脚本";
inline constexpr char16_t kNoHyphenBlocks[] = u"%s 不支持在所有在其名称中包含连字符的 Unicode 块";
inline constexpr char16_t kNoBlocks[] = u"%s 不支持 Unicode 块";

// POSIX classes.
inline constexpr char16_t kNoPosixClasses[] = u"%s 不支持 POSIX 字符类";

// POSIX classes: their reach, case-insensitive lower and upper, what a target lacks.
inline constexpr char16_t kPosixUnicode[] = u"%s 与 Unicode 字符与 POSIX 字符类匹配。";
inline constexpr char16_t kPosixCodePage[] = u"%s 与只与 POSIX 字符类的系统代码页中的字符匹配。";
inline constexpr char16_t kLowerOnlyLower[] = u"%s 与 POSIX 类\"较低\"，只有小写字符相匹配，即使\"不区分大小写\"正则表达式选项打开了。";
inline constexpr char16_t kUpperOnlyUpper[] = u"%s 匹配只有大写字符 POSIX 类\"上层\"，即使\"不区分大小写\"正则表达式选项打开了。";
inline constexpr char16_t kLowerBothCasesPosix[] = u"%s 匹配大写和小写字符的 POSIX 类\"较低\"，当\"不区分大小写\"正则表达式选项打开。";
inline constexpr char16_t kUpperBothCasesPosix[] = u"%s 匹配大写和小写字符的 POSIX 类\"上层\"，当\"不区分大小写\"正则表达式选项打开。";
// The colon after the last placeholder is plain text that closes the POSIX notation, so the
// argument is the class name without brackets or colons.
inline constexpr char16_t kPosixCaselessAddsNothing[] = u"%0:s 不能正确处理\"%1:s\"POSIX 类当正则表达式是大小写不敏感;[: %1:s:] 都将没有字符添加到包含它的字符类";
inline constexpr char16_t kNoPosixAscii[] = u"%s 不支持\"ASCII\"字符类";
inline constexpr char16_t kNoPosixOneLetter[] = u"%s 不支持的\"d\"，\"s\"，或者\"w\"缩写 POSIX 字符类";
inline constexpr char16_t kNoNegatedPosix[] = u"%s 不支持否定的 POSIX 字符类";
inline constexpr char16_t kLowerRangeCaseless[] = u"[z] 将匹配大写字母，因为\"不区分大小写\"正则表达式选项打开。";
inline constexpr char16_t kUpperRangeCaseless[] = u"[A-Z] 将匹配小写字母，因为\"不区分大小写\"正则表达式选项打开。";

// POSIX class members by message label number, for the comparisons.
inline constexpr const char16_t* kPosixMemberText(int N) {
  // The numbers are fixed labels, not indexes: 49 and 57 to 61 have no text, and opposite
  // statements need not be neighbours. Numbers 11 to 18 repeat the POSIX columns of
  // kSpaceMemberTexts: row r gives 11 + 2r for "matches" and 12 + 2r for "does not".
  switch (N) {
    // The "does not match" partner of case 40. It breaks the pattern of the word categories below,
    // because 41 already has another meaning.
    case 10: return u"%s 与 Unicode 类别\"S\"或\"符号\"与\"词\"的 POSIX 字符类的字符不匹配。";
    case 11: return u"%s 匹配垂直制表符 (0x0B) 与 POSIX 字符类\"空间\"。";
    case 12: return u"%s 不匹配垂直制表符 (0x0B) 与 POSIX 字符类\"空间\"。";
    case 13: return u"%s 匹配饲料的形式 (0x0c) 与 POSIX 字符类\"空间\"。";
    case 14: return u"%s 与饲料的形式不匹配 (0x0c) 与 POSIX 字符类\"空间\"。";
    case 15: return u"%s 匹配\"下线\"控制字符 (U + 0085) 与 POSIX 字符类\"空间\"。";
    case 16: return u"%s 不匹配\"下线\"控制字符 (U + 0085) 与 POSIX 字符类\"空间\"。";
    case 17: return u"%s 与 POSIX 字符类\"空白\"和\"空间\"匹配\"零宽度空格\"字符 (U + 200B)。";
    case 18: return u"%s 与 POSIX 字符类\"空白\"和\"空间\"不匹配\"零宽度空格\"字符 (U + 200B)。";
    case 19: return u"%s 匹配垂直空白与 POSIX 字符类\"空白\"。";
    case 20: return u"%s 不匹配垂直空白与 POSIX 字符类\"空白\"。";
    // Cases 21 to 24 are grouped by outcome, not by range: ASCII pairs 21 with 23, and Latin-1
    // pairs 22 with 24.
    case 21: return u"%s 匹配 ASCII 控制字符 0x00 到 0x1F 与 POSIX 字符类\"控件\"。";
    case 22: return u"%s 匹配的拉丁语-1 控制字符 0x80 到 0x9F 与 POSIX 字符类\"控件\"。";
    case 23: return u"%s 不匹配 ASCII 控制字符 0x00 到 0x1F 与 POSIX 字符类\"控件\"。";
    case 24: return u"%s 与拉丁语-1 控制字符 0x80 到 0x9F 与 POSIX 字符类\"控件\"不匹配。";
    // Partner of case 56, the "matches" text for the same category in the same two classes.
    case 25: return u"%s 不匹配字符在 Unicode 类\"Nl\"或\"字母数字\"的 POSIX 字符类\"阿尔法\"和\"文字数字式\"。";
    case 26: return u"%s 匹配字符的 Unicode 类别\"不\"或者\"其他数\"与 POSIX 字符类\"文字数字式\"。";
    case 27: return u"%s 不匹配字符在 Unicode 类别\"不\"或者\"其他数\"与 POSIX 字符类\"文字数字式\"。";
    // From here to 40 the numbers repeat the POSIX columns of kWordCategoryTexts: row r gives 28 +
    // 2r for "matches" and 29 + 2r for "does not". Row 3 gives 34 and 35. The last row, 6, gives
    // 40, but its negative is case 10.
    case 28: return u"%s 匹配字符在 Unicode 类\"Lm\"或\"修饰字母\"的 POSIX 字符类\"词\"。";
    case 29: return u"%s 与 Unicode 类别\"Lm\"或\"修饰字母\"与\"词\"的 POSIX 字符类的字符不匹配。";
    case 30: return u"%s 与 Unicode 类别\"M\"或\"标记\"与\"词\"的 POSIX 字符类中的字符匹配。";
    case 31: return u"%s 与 Unicode 类别\"M\"或\"标记\"与\"词\"的 POSIX 字符类的字符不匹配。";
    case 32: return u"%s 匹配在 Unicode 类别\"Nl\"或\"字母数字\"与\"词\"的 POSIX 字符类的字符。";
    case 33: return u"%s 与 Unicode 类别\"Nl\"或\"字母数字\"与\"词\"的 POSIX 字符类的字符不匹配。";
    case 34: return u"%s 匹配字符的 Unicode 类别\"不\"或者\"其他数\"与 POSIX 字符类\"词\"。";
    case 35: return u"%s 不匹配字符在 Unicode 类别\"不\"或者\"其他数\"与 POSIX 字符类\"词\"。";
    case 36: return u"%s 匹配在 Unicode 类别\"Pc\"或\"连接符标点\"与\"词\"的 POSIX 字符类的字符。";
    case 37: return u"%s 与 Unicode 类别\"Pc\"或\"连接符标点\"与\"词\"的 POSIX 字符类的字符不匹配。";
    case 38: return u"%s 匹配在 Unicode 类别\"P\"或\"标点符号\"与\"词\"的 POSIX 字符类的字符。";
    case 39: return u"%s 与 Unicode 类别\"P\"或\"标点符号\"与\"词\"的 POSIX 字符类的字符不匹配。";
    case 40: return u"%s 与 Unicode 类别\"S\"或\"符号\"与\"词\"的 POSIX 字符类中的字符匹配。";
    // Partner of case 72, which says that the line and paragraph separators do match.
    case 41: return u"%s 不匹配 Unicode 行和段落分隔符与 POSIX 字符类\"打印\"。";
    // Cases 42 to 44 are three growing reaches for punctuation, and 45 to 48 four for symbols,
    // starting with none; each set describes one property, so one text from each fits a flavor.
    case 42: return u"%s 匹配只有 ASCII 标点符号与 POSIX 字符类\"标点符号\"。";
    case 43: return u"%s 匹配只与 POSIX 字符类\"标点符号\"的系统代码页中的标点。";
    case 44: return u"%s 匹配所有 Unicode 标点与 POSIX 字符类\"标点符号\"。";
    case 45: return u"%s 不匹配与 POSIX 字符类\"标点符号\"符号。";
    case 46: return u"%s 匹配 ASCII 符号与 POSIX 字符类\"标点符号\"。";
    case 47: return u"%s 匹配与 POSIX 字符类\"标点符号\"的系统代码页中的所有符号。";
    case 48: return u"%s 匹配所有 Unicode 符号与 POSIX 字符类\"标点符号\"。";
    case 50: return u"%s 匹配字符的 Unicode 类别\"Lm\"或\"修饰字母\"与 POSIX 字符类\"阿尔法\"和\"文字数字式\"。";
    case 51: return u"%s 不匹配字符在 Unicode 类\"Lm\"或\"修饰字母\"的 POSIX 字符类\"阿尔法\"和\"文字数字式\"。";
    case 52: return u"%s 匹配字符的 Unicode 类别\"罗湖\"或\"其他字母\"与 POSIX 字符类\"阿尔法\"和\"文字数字式\"。";
    case 53: return u"%s 不匹配字符在 Unicode 类\"罗湖\"或\"其他的信\"的 POSIX 字符类\"阿尔法\"和\"文字数字式\"。";
    case 54: return u"%s 匹配字符的 Unicode 类别\"M\"或\"标记\"与 POSIX 字符类\"阿尔法\"和\"文字数字式\"。";
    case 55: return u"%s 不匹配字符在 Unicode 类\"M\"或\"标记\"的 POSIX 字符类\"阿尔法\"和\"文字数字式\"。";
    case 56: return u"%s 匹配字符的 Unicode 类别\"Nl\"或\"字母数字\"与 POSIX 字符类\"阿尔法\"和\"文字数字式\"。";
    case 62: return u"%s 匹配与 POSIX 字符类\"打印\"选项卡上的字符。";
    case 63: return u"%s 不匹配制表符字符与 POSIX 字符类\"打印\"。";
    case 64: return u"%s 匹配 ASCII 换行符与 POSIX 字符类\"打印\"。";
    case 65: return u"%s 不匹配任何 ASCII 换行符与 POSIX 字符类\"打印\"。";
    case 66: return u"%s 匹配\"下线\"控制字符 (U + 0085) 与 POSIX 字符类\"打印\"。";
    case 67: return u"%s 不匹配\"下线\"控制字符 (U + 0085) 与 POSIX 字符类\"打印\"。";
    case 68: return u"%s 匹配字符的 Unicode 类别\"M\"或\"标记\"与 POSIX 字符类中\"打印\"。";
    case 69: return u"%s 不匹配字符的 Unicode 类别\"M\"或\"标记\"与 POSIX 字符类中\"打印\"。";
    // Not a yes and no pair: a flavor either matches the whole category of space separators here
    // or, in case 71, just the ASCII space.
    case 70: return u"%s 匹配所有的字符的 Unicode 类别\"Zs\"或者\"空白分隔符\"与 POSIX 字符类\"打印\"。";
    case 71: return u"%s 匹配只有 ASCII 空间与 POSIX 字符类\"打印\"。";
    case 72: return u"%s 匹配 Unicode 行和段落分隔符与 POSIX 字符类\"打印\"。";
    // An unassigned number gives an empty text and not a null pointer, so the result can be read
    // as a string for any N.
    default: return u"";
  }
}

// POSIX classes written as Unicode categories.
inline constexpr char16_t kCategoryLlBothCases[] = u"%s 匹配大写和小写字符的 Unicode 类别\"小写字母\"当\"不区分大小写\"正则表达式选项打开。";
inline constexpr char16_t kCategoryLuBothCases[] = u"%s 匹配大写和小写字符的 Unicode 类别\"大写字母\"当\"不区分大小写\"正则表达式选项打开。";
inline constexpr char16_t kCategoryZZeroWidthSpace[] = u"%s 与 Unicode 类别\"Z\"或\"分隔符\"匹配\"零宽度空格\"字符 (U + 200B)。";
inline constexpr char16_t kCategoryPNoSymbols[] = u"%s 不匹配与 Unicode 类别\"P\"或\"标点符号\"符号。";
// The POSIX counterpart of kNegatedCaseCategoryInClassWrong, with the same argument order: flavor
// first, then the class name.
inline constexpr char16_t kPosixNegatedCaselessWrong[] = u"%0:s 不能正确处理\"%1:s\"POSIX 类在否定字符类，当正则表达式是大小写不敏感，导致字符类匹配任意字符";

// The replacement converter.
inline constexpr char16_t kReplaceCannotEscape[] = u"%0:s 没有办法摆脱 %1:s 字符来抑制其特殊的意义 （在与其他字符的组合） 在替换文本";
inline constexpr char16_t kReplaceNoCaseControl[] = u"%s 没有控制的更换中的逆向引用案例的方式";
// The advice has a side effect on numbered references: a group around the whole regex becomes
// group 1, so the former group 1 becomes group 2.
inline constexpr char16_t kReplaceNoWholeMatch[] = u"%s 没有一个令牌来插入更换整个正则表达式匹配。改用周围整个正则表达式捕获的组。";
inline constexpr char16_t kReplaceOptionalGroupFails[] = u"%s 将失败更换，如果这个反向引用指向可选的组不能参加一些正则表达式匹配";
// From "1AB" this flavor makes "1Ab", since it looks for the first letter. The flavor of the next
// text looks only at the first character, finds a digit and makes "1ab".
inline constexpr char16_t kReplaceFirstLetterUpper[] = u"%0:s 使用 %1:s 要插入的反向引用的第一个字母用大写 （即使的第一个字母不是第一个字符） 和其他字母小写。";
inline constexpr char16_t kReplaceFirstCharUpper[] = u"%0:s 使用 %1:s 要插入的第一个字符的反向引用 （如果它是一封信） 在大写，其他字母小写。";
inline constexpr char16_t kReplaceNoInitialCaps[] = u"%s 没有与大写每个单词的第一个字母的方式插入反向引用";
// Takes two arguments in this order, the flavor's name and the group number as an integer. With
// ten or more groups, a reference to group 1 followed by the digit 0 can be read as group 10.
inline constexpr char16_t kReplaceNoDigitAfterGroup[] = u"%s 没有插入 %d 后紧接着按字面数字的正则表达式中有 10 个或更多捕获组时的反向引用的方法";
inline constexpr char16_t kReplaceOnlyNineGroups[] = u"%s 只可以插入由捕获组插入更换后的第一次 9 匹配的文本";
// From "Hello" this form would give "hELLO". The two after it leave the remaining characters as
// captured: "hELLO" becomes "HELLO" with the first raised, and "HELLO" becomes "hELLO" with it
// lowered.
inline constexpr char16_t kReplaceNoLowerFirstUpperRest[] = u"%s 没有插入反向引用的第一个字符的小写和大写形式中的其余字符的方式";
inline constexpr char16_t kReplaceNoUpperFirstKeepRest[] = u"%s 没有插入反向引用的第一个字符大写的方式，其余的字符保持不变";
inline constexpr char16_t kReplaceNoLowerFirstKeepRest[] = u"%s 没有用小写字母插入反向引用的第一个字符的方式，其余的字符保持不变";
// The highest group that took part need not be the last one: in (a)|(b) matching "a" it is group
// 1.
inline constexpr char16_t kReplaceNoParticipatedHighest[] = u"%s 没有要插入由实际上参加了这场比赛的最高编号的捕获组匹配的文本替换文本标记";
inline constexpr char16_t kReplaceNoHighestGroup[] = u"不能引用最高的捕获组，如没有捕获的组";
inline constexpr char16_t kReplaceNoSubject[] = u"%s 没有要插入整个主题字符串替换文本标记";
inline constexpr char16_t kReplaceNoSubjectBefore[] = u"%s 没有替换文本标记插入到左边的这场比赛的主题字符串的一部分";
inline constexpr char16_t kReplaceNoSubjectAfter[] = u"%s 没有替换文本标记插入右边的这场比赛的主题字符串的一部分";
inline constexpr char16_t kReplaceNoSentenceCase[] = u"%s 没有插入反向引用的第一个字母大写，其他字母小写的方式";
inline constexpr char16_t kReplaceZeroLengthError[] = u"%s 在搜索和替换零长度匹配视为错误。";
inline constexpr char16_t kReplaceZeroLengthInserted[] = u"%s 在哪里找到零长度匹配的位置插入的替换文本。";
inline constexpr char16_t kReplaceZeroAfterPrevious[] = u"%s 替换零长度匹配项，即使在相同的位置上一场比赛结束。";
inline constexpr char16_t kReplaceLooksBackIntro[] = u"你的正则表达式包含锚点或回头看看紧接匹配尝试字符的追溯。";
// For (?<=a)a on "aaa" with replacement "b", a changed subject reads "aba" after the first
// replacement, so the last "a" no longer follows an "a" and the result is "aba". With a separate
// result string, as in the next text, both matches stand and the result is "abb".
inline constexpr char16_t kReplaceModifiesSubject[] = u"%s 在搜索和替换过程中修改主题字符串，使回看前面的比赛，可能会产生不同的比赛，比搜索而无需替换的更换下一匹配尝试就会发现。";
inline constexpr char16_t kReplaceNewResultString[] = u"%s 不会修改主题字符串搜索替换过程中，发现所有相同匹配作为搜索没有换掉，并在一个新的结果字符串中进行替换时。";

// The split-option comparison.
inline constexpr char16_t kSplitRequiresLimit[] = u"%s 要求限制指定拆分时。";
inline constexpr char16_t kSplitNoLimitAllowed[] = u"%s 不允许限制指定拆分时。";
// Still allows a limit of -1; the next text rules out negative limits altogether.
inline constexpr char16_t kSplitNoNegativeBelowMinusOne[] = u"%s 不允许低于-1 指定拆分时的消极限制。";
inline constexpr char16_t kSplitNoNegativeLimit[] = u"%s 不允许指定拆分时消极限制。";
inline constexpr char16_t kSplitLimitInterpreted[] = u"你为拆分字符串指定的限制将被以不同的方式解释。";
inline constexpr char16_t kSplitStartIntro[] = u"如果你的正则表达式找到匹配字符串的开始，然后拆分字符串将产生不同的结果。";
// Splitting "-a" at "-" gives an empty string and "a" here, and just "a" in the flavor of the next
// text.
inline constexpr char16_t kSplitAddsStart[] = u"%s 添加到返回的数组的起始位置为空字符串。";
inline constexpr char16_t kSplitNoStart[] = u"%s 不向返回的数组的开头添加一个空的字符串。";
inline constexpr char16_t kSplitAdjacentIntro[] = u"如果你的正则表达式发现相邻匹配项的字符串中，然后通过拆分沿这些匹配字符串将产生不同的结果。";
// The case is "a--b" split at "-": this flavor returns an empty string between "a" and "b", the
// next one does not.
inline constexpr char16_t kSplitAddsAdjacent[] = u"%s 对于每个相邻的匹配，给该数组添加一个空的字符串。";
inline constexpr char16_t kSplitNoAdjacent[] = u"%s 不添加空字符串数组为相邻匹配项。";
inline constexpr char16_t kSplitEndIntro[] = u"如果你正则表达式找到字符串的最后一场比赛，然后拆分字符串将产生不同的结果。";
inline constexpr char16_t kSplitEmptyOption[] = u"%s 提供了一个选项控制是否拆分字符串时，返回的数组可能包含空字符串。";
inline constexpr char16_t kSplitAlwaysEmpty[] = u"%s 将空字符串添加到返回的数组，在某些情况下，拆分字符串，而不提供选项以排除那些空字符串时。";
inline constexpr char16_t kSplitNeverEmpty[] = u"%s 时将字符串拆分，永远不会空字符串添加到返回的数组。";
inline constexpr char16_t kSplitZeroLengthIntro[] = u"你的正则表达式可能可以查找零长度匹配。";
inline constexpr char16_t kSplitZeroStartIntro[] = u"如果你的正则表达式找到了零长度匹配字符串的开始，然后拆分字符串将产生不同的结果。";
inline constexpr char16_t kSplitZeroAdjacentIntro[] = u"如果你的正则表达式找到了零长度匹配相邻的另一场比赛，然后分裂将会产生不同的结果。";
inline constexpr char16_t kSplitZeroEndIntro[] = u"如果你的正则表达式找到了零长度匹配在字符串的最后，然后拆分字符串将产生不同的结果。";
inline constexpr char16_t kSplitZeroInsideIntro[] = u"如果你正则表达式找到零长度匹配的字符串中，然后通过拆分字符串将产生不同的结果。";
inline constexpr char16_t kSplitGroupsIntro[] = u"你的正则表达式具有捕获组。分裂与捕获组使用一个正则表达式的字符串将产生不同的结果。";
// Says that the option is being turned off, while kSplitGroupsOptionOn says that it is being
// turned on. The choice must agree with the setting in the converted result, since the user reads
// it as a fact.
inline constexpr char16_t kSplitGroupsOptionOff[] = u"%s 允许您选择是否由捕获组匹配文本应添加到返回的数组。关闭该选项。";
inline constexpr char16_t kSplitGroupsAlways[] = u"%s 总是添加文本匹配的捕获组到返回的数组。";
inline constexpr char16_t kSplitGroupsOptionOn[] = u"%s 允许您选择是否由捕获组匹配文本应添加到返回的数组。您打开该选项。";
inline constexpr char16_t kSplitGroupsNever[] = u"%s 将永远不会由捕获到返回的数组组匹配文本。";
// If groups 1 and 3 took part in a match, only the text of group 3 is added here; the next text
// describes a flavor that adds the text of all groups.
inline constexpr char16_t kSplitHighestGroupOnly[] = u"%s 添加只由实际参加比赛到返回的数组中的最高编号的捕获组匹配的文本。";
inline constexpr char16_t kSplitAllGroups[] = u"%s 添加到返回的数组的所有捕获组与匹配的文本。";
inline constexpr char16_t kSplitEmptyGroupsIntro[] = u"你的正则表达式已捕获组，可能会发现其中一些团体捕获一个空的字符串匹配。";
inline constexpr char16_t kSplitEmptyGroupsSecondIntro[] = u"如果你正则表达式找到有组捕获一个空的字符串匹配，然后拆分字符串沿这些比赛将产生不同的结果。";
inline constexpr char16_t kSplitAddsEmptyGroups[] = u"%s 将一个空字符串添加到每个组的捕获一个空的字符串数组。";
inline constexpr char16_t kSplitNoEmptyGroups[] = u"%s 不添加每个组的捕获一个空的字符串数组。";
inline constexpr char16_t kSplitEmptyFirstGroupIntro[] = u"如果你的正则表达式找到匹配字符串的开始和第一组捕获一个空字符串，然后通过拆分字符串将产生不同的结果。";
inline constexpr char16_t kSplitEmptyLastGroupIntro[] = u"如果你正则表达式找到字符串的最后一场比赛，最后一组捕获一个空字符串，然后通过拆分字符串将产生不同的结果。";
inline constexpr char16_t kSplitUnsetGroupsIntro[] = u"你的正则表达式捕获组也可能会发现并不是所有的捕获组参加比赛。";
inline constexpr char16_t kSplitUnsetGroupsSecondIntro[] = u"如果你正则表达式找到匹配项有非参与的捕获组，然后通过拆分沿这些匹配字符串将产生不同的结果。";
inline constexpr char16_t kSplitAddsUnsetGroups[] = u"%s 给该数组添加一个空的字符串，每个捕获组，没有参加。";
inline constexpr char16_t kSplitNoUnsetGroups[] = u"%s 不会添加任何东西到的数组，每个捕获组，没有参加会议。";
inline constexpr char16_t kSplitUnsetFirstGroupIntro[] = u"如果你的正则表达式找到了匹配的字符串中的第一个捕获组不能参加，然后拆分字符串将产生不同的结果从一开始。";
inline constexpr char16_t kSplitUnsetLastGroupIntro[] = u"如果你的正则表达式找到匹配非常末尾的字符串中的最后一个捕获组不能参加，然后拆分字符串将产生不同的结果。";
inline constexpr char16_t kSplitAddsEnd[] = u"%s 向返回的数组的末尾添加一个空的字符串。";
inline constexpr char16_t kSplitNoEnd[] = u"%s 不到返回的数组的末尾添加一个空的字符串。";
// From here on the rule for a trailing empty string is split by limit: none, positive, zero and
// negative, with a yes and no text for each. The pair above states it without regard to a limit.
inline constexpr char16_t kSplitAddsEndNoLimit[] = u"%s 不指定的限制时返回的数组的末端添加一个空的字符串。";
inline constexpr char16_t kSplitNoEndNoLimit[] = u"不指定的限制时 %s 不到返回的数组的末尾添加一个空字符串。";
inline constexpr char16_t kSplitAddsEndPositive[] = u"%s 指定一个正数为限时返回的数组的末端添加一个空的字符串。";
inline constexpr char16_t kSplitNoEndPositive[] = u"指定一个正数为限时 %s 不到返回的数组的末尾添加一个空字符串。";
inline constexpr char16_t kSplitAddsEndZero[] = u"%s 指定零作为极限时返回的数组的末端添加一个空的字符串。";
inline constexpr char16_t kSplitNoEndZero[] = u"当您指定零作为限制 %s 不到返回的数组的末尾添加空字符串。";
inline constexpr char16_t kSplitAddsEndNegative[] = u"%s 添加返回数组的结尾的空字符串，当您指定一个负数作为限制。";
inline constexpr char16_t kSplitNoEndNegative[] = u"当您指定一个负数作为限制 %s 不到返回的数组的末尾添加一个空字符串。";
// Three readings of a limit of 2 for "a,b,c,d" split at the comma. This one counts strings and
// gives "a" and "b,c,d"; the next counts splits and gives "a", "b" and "c,d"; the third gives "a"
// and "b" and drops the rest.
inline constexpr char16_t kSplitPositiveCountsStrings[] = u"%s 将解释为返回的数组应该有，最多一次小于限制通过拆分字符串的字符串的最大数目的限制。";
inline constexpr char16_t kSplitPositiveCountsSplits[] = u"%s 将限制解释为字符串应拆分，返回数组与比限制在最多一项的最大次数。";
inline constexpr char16_t kSplitPositiveDropsRest[] = u"%s 将解释为返回的数组应该有，最极限的许多倍拆分字符串和删除任何拆分的其余的字符串的最大数目的限制。";
// For a limit of 0 there are three outcomes: no bound, the string left unsplit, or an empty array.
// The last two differ in length, one element against none.
inline constexpr char16_t kSplitZeroUnbounded[] = u"%s 将拆分字符串作为尽可能多次指定 0 为限时。";
inline constexpr char16_t kSplitZeroNoSplit[] = u"%s 不将字符串拆分根本当您指定 0 作为限制。";
inline constexpr char16_t kSplitZeroEmptyArray[] = u"%s 指定 0 为限制时将返回空数组。";
inline constexpr char16_t kSplitNegativeUnbounded[] = u"%s 将拆分字符串作为尽可能多次当您指定一个负数作为限制。";
// Narrower than the text above: only -1 stands for no bound here, and other negative values are
// not covered.
inline constexpr char16_t kSplitMinusOneUnbounded[] = u"%s 拆分字符串作为尽可能多次当您指定-1 为限。";
inline constexpr char16_t kSplitNegativeNoSplit[] = u"%s 不拆分字符串根本当您指定一个负数作为限制。";
inline constexpr char16_t kSplitNoNegativeAllowed[] = u"%s 不允许您指定一个负数作为限制。";
inline constexpr char16_t kSplitGroupsCount[] = u"%s 计数捕获组走向极限，再也没有回到具有更多的字符串的数组，您指定的限制。";
// Like the text above, groups use up the limit, but the array can be one element longer than asked
// for: five elements for a limit of 4.
inline constexpr char16_t kSplitGroupsCountFault[] = u"%s 计数捕获组对限制，但是有可能会导致它返回一个数组包含一个元素比您指定的限制更多 bug。";
// The bound stated is the limit times one more than the number of groups: a limit of 3 with two
// groups allows up to 3 * (2 + 1) = 9 elements.
inline constexpr char16_t kSplitGroupsDoNotCount[] = u"%s 算不上捕获组走向极限，返回一个数组，它可能有尽可能多的元素，当你指定的限制一比的捕获在正则表达式中的组数的乘积。";
inline constexpr char16_t kSplitZeroLengthSplits[] = u"%s 将拆分字符串长度为零的匹配。";
inline constexpr char16_t kSplitZeroLengthAborts[] = u"%s 中止错误时你的正则表达式找到了零长度匹配。";
inline constexpr char16_t kSplitZeroLengthIgnored[] = u"在分裂时，%s 忽略零长度匹配的字符串。";
// One unset group also hides those after it: if group 1 takes no part and group 2 captures "y",
// nothing is added for either. kSplitNoUnsetGroups, by contrast, speaks only of the unset group
// itself.
inline constexpr char16_t kSplitUnsetStops[] = u"%s 不到返回的数组中添加非参与的捕获组，并且不添加任何要么遵循非参加组的捕获组。";


}  // namespace vtq::msg
