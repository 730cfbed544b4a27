#pragma once
// User-visible texts of the flavor converter, exactly as shown to the user.
// "%s" takes a flavor's display name; "%0:s" a flavor's name and "%1:s" a
// token as written.

namespace vtq::msg {

inline constexpr char16_t kTooLong[] = u"你的正则表达式是太长";
inline constexpr char16_t kZeroAfterPrevious[] = u"%s 允许零长度匹配在上一个匹配结束的位置。";
inline constexpr char16_t kNoZeroAfterPrevious[] = u"%s 不允许零长度匹配在上一个匹配结束的位置。";
inline constexpr char16_t kZeroSkipBacktrack[] = u"%s 跳过零长度匹配，通过回溯，导致剩下的选择正则表达式来找到在同一位置的非零长度匹配";
inline constexpr char16_t kZeroSkipAdvance[] = u"%s 通过没有尝试任何剩余的替代品，在正则表达式的字符串，通过推进跳过零长度匹配";
inline constexpr char16_t kZeroAdvanceOne[] = u"%s 之前尝试下一场比赛，如果上一场比赛是长度为零的进展通过字符串的一个字符。";
inline constexpr char16_t kZeroSamePosition[] = u"%s 尝试下一场比赛中的相同位置前一个匹配，如果它是零长度，可能会发现在同一位置的非零长度匹配。";
inline constexpr char16_t kZeroEndSkipAfterBefore[] = u"%s 跳过零长度匹配字符串的末尾，如果前面的匹配是一个零长度匹配字符串的结尾之前的一个位置。";
inline constexpr char16_t kZeroEndFindAfterBefore[] = u"%s 发现零长度匹配在字符串的末尾，即使前面的匹配是一个零长度匹配字符串的结尾之前的一个位置。";
inline constexpr char16_t kZeroEndSkipAfterEnd[] = u"%s 跳过零长度匹配字符串的末尾，如果前面匹配字符串的末尾结束。";
inline constexpr char16_t kZeroEndFindAfterEnd[] = u"%s 发现在字符串末尾的零长度匹配，即使前面匹配字符串的末尾结束。";
inline constexpr char16_t kLongestQuantifiers[] = u"%s 尝试所有组合的所有量词和返回的最左边的最长匹配。";
inline constexpr char16_t kEagerQuantifiers[] = u"%s 是渴望和停止尽快找到有效的匹配，回溯量词，只有在必要时以查找匹配项。";
inline constexpr char16_t kSkipZeroOption[] = u"%s 提供了零长度匹配是否应跳过选项";
inline constexpr char16_t kSkipZeroAlways[] = u"%s 总是跳过零长度匹配";
inline constexpr char16_t kSkipZeroNever[] = u"%s 从来没有跳过零长度匹配，对待他们像任何其他比赛";
inline constexpr char16_t kImpliesAnchors[] = u"%s 意味着锚周围正则表达式，因此总是匹配整个字符串或根本没有。";
inline constexpr char16_t kNoWayToAnchor[] = u"%s 没有锚定到的开始和结束字符串的正则表达式匹配方法";
inline constexpr char16_t kMatchesPart[] = u"%s 可以匹配字符串的一部分。";
inline constexpr char16_t kCaseOffMissing[] = u"%s 没有一个模式修饰符来关闭区分大小写的匹配。";
inline constexpr char16_t kCaseOnMissing[] = u"%s 没有一个模式修饰符来打开区分大小写的匹配。";
inline constexpr char16_t kCaseAsciiOnly[] = u"%s 不区分仅适用于 ASCII 字母。";
inline constexpr char16_t kCaseAllUnicode[] = u"%s 适用于所有 Unicode 字母不区分。";
inline constexpr char16_t kEscapeCaseSensitive[] = u"当正则表达式是大小写不敏感，%s 匹配字符转义字符类大小写敏感甚至外面。";
inline constexpr char16_t kEscapeCaseInsensitive[] = u"当正则表达式是大小写不敏感，%s 厚脸皮地匹配字符转义符大小写。";
inline constexpr char16_t kLongestAlternation[] = u"%s 尝试所有的替代方案，处理变更时，返回的最左边的最长匹配。";
inline constexpr char16_t kEagerAlternation[] = u"%s 是热切的处理变更从左到右和停止尽快可以匹配的替代。";
inline constexpr char16_t kNoEmptyAlternative[] = u"%s 不允许空的选择";
inline constexpr char16_t kNoAlternation[] = u"%s 不支持交替";
inline constexpr char16_t kNoGroupAlternation[] = u"%s 不支持内部组交替";
inline constexpr char16_t kLookbehindSameLength[] = u"%s 要求追溯，具有相同的长度内所有的替代方案";
inline constexpr char16_t kLookbehindFixedAlternatives[] = u"%s 允许内部预测先行，有不同的长度的替代品，但要求每个替代方案是固定长度";
inline constexpr char16_t kLookbehindLeftToRight[] = u"%s 同时通过主题字符串从右到左从最小到追溯的最大可能长度计算从左到右的追溯。";
inline constexpr char16_t kLookbehindRightToLeft[] = u"%s 的计算结果一次从右到左的追溯";
inline constexpr char16_t kLookbehindGroupsDiffer[] = u"这可以导致不同匹配的捕获组内预测先行。";
inline constexpr char16_t kDotMatchesLineFeedCROnly[] = u"%s 匹配换行符带点当线中断模式设置为\"仅回车符\"。";
inline constexpr char16_t kNegatedClassLineBreaks[] = u"%s 不匹配与否定字符换行字符时点匹配换行符的选项处于关闭状态。";
inline constexpr char16_t kNoCrLfUnit[] = u"%s 没有匹配 CRLF 作为一个单元同时匹配任何风格的换行方式";
inline constexpr char16_t kNoOctalAbove177[] = u"%s 不支持八进制字符之外 0177";
inline constexpr char16_t kNoOctalAbove377[] = u"%s 不支持八进制字符之外 0377";
inline constexpr char16_t kQuoteInClassWrong[] = u"%s 不能正确处理 \\Q...\\E 转义序列在字符类中";
inline constexpr char16_t kNoQuote[] = u"%s 不支持 \\Q...\\E 转义序列";
inline constexpr char16_t kNoHVShorthand[] = u"%s 不支持 \\h 和 \\v 速记的字符类匹配的水平和垂直空白";
inline constexpr char16_t kNoCollating[] = u"%s 不支持 POSIX 整理序列";
inline constexpr char16_t kNoCollatingAsciiNames[] = u"%s 不支持 POSIX 排序序列中的 ASCII 字符的 POSIX 名称";
inline constexpr char16_t kNoEquivalents[] = u"%s 不支持 POSIX 字符等价物";
inline constexpr char16_t kNoEquivalentAsciiNames[] = u"在 POSIX 字符等效项 %s 不支持 POSIX 名称对于 ASCII 字符";
inline constexpr char16_t kWordBoundaryAttemptFirst[] = u"%s 的计算结果不同的匹配尝试; 开头的单词边界一个字边界匹配尝试的开始时，如果第一个字符为单词字符;字符之前尝试的开始将被忽略。";
inline constexpr char16_t kWordBoundaryAttemptUsual[] = u"%s 的计算结果通常开头匹配尝试，考虑在比赛中的第一个字符，尝试和字符之前比赛尝试考虑单词边界。";
inline constexpr char16_t kCaretOnlyAtEdge[] = u"%s 只待插入符号作为锚开头的正则表达式、 一组或交替;任何其他符号的文本。";
inline constexpr char16_t kDollarOnlyAtEdge[] = u"%s 只将美元视为锚开头的正则表达式、 一组或交替;任何其他美元是文本。";
inline constexpr char16_t kNoLineAnchors[] = u"%s 不能匹配的开始和结束的一条线的 ^ 和 $";
inline constexpr char16_t kNoMultiLineOff[] = u"%s 没有一个模式修饰符来关闭多线匹配";
inline constexpr char16_t kAlwaysAnchored[] = u"%s 总是意味着锚和不支持的标记 ^，$，\\A 和 \\Z \\z";
inline constexpr char16_t kEndBeforeFinalBreak[] = u"%0:s 匹配 %1:s 前最后换行符和在字符串结束。";
inline constexpr char16_t kEndOnlyAtEnd[] = u"%0:s 匹配 %1:s 仅字符串的末尾。";
inline constexpr char16_t kNoWordBoundaries[] = u"%s 不支持单词边界";
inline constexpr char16_t kNoAttemptStartG[] = u"%s 不支持 \\G 开始的匹配尝试锚";
inline constexpr char16_t kNoPreviousEndG[] = u"%s 不支持 \\G 结束的上一匹配项锚";
inline constexpr char16_t kAnchorsAttemptStart[] = u"%0:s 使用 %1:s 来锚定在匹配尝试开始匹配。";
inline constexpr char16_t kAnchorsPreviousEnd[] = u"%0:s 使用 %1:s 锚定在上一个匹配结束比赛。";
inline constexpr char16_t kZeroLengthMatters[] = u"这种区分很重要当正则表达式找到了零长度匹配。";
inline constexpr char16_t kBoundaryUnicode[] = u"%s 匹配单词边界 Unicode 单词字符和 Unicode 非单词字符之间。";
inline constexpr char16_t kBoundaryCodePage[] = u"%s 匹配单词边界是单词字符的系统代码页中的字符和不在系统代码页中的单词字符的字符之间。";
inline constexpr char16_t kBoundaryAscii[] = u"%s 匹配单词边界之间 ASCII 单词字符和不是 ASCII 单词字符的任何字符。";
inline constexpr char16_t kWordShorthandUnicode[] = u"%0:s 匹配与速记字符类 \\%1:s 的 Unicode 字符。";
inline constexpr char16_t kWordShorthandCodePage[] = u"%0:s 匹配只有在与速记字符类 \\%1:s 的系统代码页的字符。";
inline constexpr char16_t kWordShorthandAscii[] = u"%0:s 匹配只速记字符类 \\%1:s 的 ASCII 字符。";
inline constexpr char16_t kAnchorsNeverInCrLf[] = u"%0:s 匹配线锚点的开始和结束后和前但从来没有在 CR LF 成对。";
inline constexpr char16_t kAnchorsInCrLf[] = u"%0:s 匹配的开始和结束线锚之后和之前和在 CR LF 对。";
inline constexpr char16_t kLineBreakModeIntro[] = u"由于活动线中断模式下，";

// Groups, lookaround, other tokens and quantifiers.
inline constexpr char16_t kNoNamedCapture[] = u"%s 不支持命名的捕获";
inline constexpr char16_t kNoAtomicGroups[] = u"%s 不支持原子分组";
inline constexpr char16_t kAtomicCapturesBacktrack[] = u"%s 回溯回溯原子组经过原子组已匹配但包含原子组的构造失败时捕获组内原子组。";
inline constexpr char16_t kAtomicCapturesNoBacktrack[] = u"%s 不回溯捕获组内原子组后原子组已匹配。";
inline constexpr char16_t kNoLookaround[] = u"%s 不支持四处走走";
inline constexpr char16_t kNoLookbehind[] = u"%s 不支持预测先行";
inline constexpr char16_t kNoNestedLookbehind[] = u"%s 不支持嵌套在另一个追溯追溯";
inline constexpr char16_t kNoLookaheadInLookbehind[] = u"%s 不支持内部追溯预测先行";
inline constexpr char16_t kNegativeLookaroundBacktracks[] = u"%s 回溯捕获组内负四处走走，在里面到处看看正则表达式匹配并且因此失败时负四处走走。";
inline constexpr char16_t kNegativeLookaroundNoBacktrack[] = u"%s 不会回溯捕获组内负四处走走后里面到处看看正则表达式具有匹配即使导致消极的四处走走，到不能倒。";
inline constexpr char16_t kLookaroundBacktracks[] = u"%s 回溯回溯饭前后到处看看已匹配但构造包含到处看看失败时捕获组内四处走走。";
inline constexpr char16_t kLookaroundNoBacktrack[] = u"%s 不回溯后四处走走组已匹配捕获组内四处走走。";
inline constexpr char16_t kNoUnboundedInLookbehind[] = u"%s 不支持无限重复内追溯";
inline constexpr char16_t kVariableInLookbehindWrong[] = u"%s 不能正确处理内部预测先行变量重复";
inline constexpr char16_t kNoVariableInLookbehind[] = u"%s 不支持变量重复内追溯";
inline constexpr char16_t kNoKeep[] = u"%s 不支持 \\K 以保持匹配到目前为止从整体的正则表达式匹配的文本";
inline constexpr char16_t kNoCallouts[] = u"%s 不支持标注";
inline constexpr char16_t kHexBraceOnly[] = u"十六进制数字只获准在 \\x{FFFF} 转义";
inline constexpr char16_t kHexBraceNeverMatches[] = u"无效的 \\x{} 越狱总是无法匹配";
inline constexpr char16_t kLazyWithLongest[] = u"%s 是它处理交替的正则表达式中的惰性限定符，因为它试图匹配最长的替代，而不是被渴望和接受与相匹配的第一选择的方式不一致";
inline constexpr char16_t kNoLazy[] = u"%s 不支持懒惰量词";
inline constexpr char16_t kNoPossessiveInterval[] = u"%s 不支持占有量词使用大括号，治疗 {n，m} + 作为两个限定符 {n，m} 的组合和 +";
inline constexpr char16_t kNoPossessive[] = u"%s 不支持占有量词";
inline constexpr char16_t kPossessiveCapturesBacktrack[] = u"%s 回溯占有欲强的捕获组与捕获组内占有欲组时回溯过去占有欲组后占有欲组已匹配但包含失败的占有欲强组的构造。";
inline constexpr char16_t kPossessiveCapturesNoBacktrack[] = u"%s 不回溯占有欲强的捕获组或捕获组内占有欲组后占有欲组已匹配。";
inline constexpr char16_t kOptionalBackreference[] = u"%s 无法正确处理可选反向引用时引用的组不参加了这场比赛";
inline constexpr char16_t kLookaroundQuantifierTried[] = u"%s 允许量词上四处走走，使到处看看可选的但仍将尝试匹配四处走走。";
inline constexpr char16_t kLookaroundQuantifierIgnored[] = u"%s 忽略限定符上四处走走。";
inline constexpr char16_t kLookaroundQuantifierSkips[] = u"%s 跳过任何到处看看，由可选限定符。";
inline constexpr char16_t kNoLookaroundQuantifier[] = u"%s 不允许量词上四处走走。";

}  // namespace vtq::msg
