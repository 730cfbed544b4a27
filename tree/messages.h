/*
 * Holds the user-visible strings of the explanation tree as UTF-16 arrays. Fixed sentences go
 * straight into a node's text, while texts with placeholders pass through Format or FormatStored.
 * Numbered placeholders such as %0: s and %1: d pick an argument by position, so a sentence may
 * use its arguments out of order or twice. Longer explanations are joined at run time from a
 * sentence, a space and a note, which is why many notes carry their own parentheses and none
 * starts with a space. Changing the number, type or order of placeholders here means changing the
 * argument lists in the code that formats them.
 */
#pragma once
// User-visible texts of the explanation tree, exactly as shown to the user.
// The wording tables chosen by a token's context live in tree_tables.inc.

namespace vtq::msg {

// --- Tree model ---
inline constexpr char16_t kTreeTruncated[] = u"截断后 %d 个节点的树";
// The doubled backslash puts one backslash on screen. A single one before U would make the
// compiler read a universal character name and reject the literal. A running conversion names the
// opposite conversion or \E as its end: lower case runs to \U, upper case to \L.
inline constexpr char16_t kConvertLowerUntilEnd[] = u"直到下一个 \\U 或 \\E 的所有文本都转换为小写";
inline constexpr char16_t kConvertUpperUntilEnd[] = u"直到下一 \\L 或 \\E 的所有文本都转换为大写";
// Covers one character, so unlike the two running conversions above it names no terminator.
inline constexpr char16_t kConvertNextLower[] = u"将下一个字符转换为小写";
inline constexpr char16_t kConvertNextUpper[] = u"将下一个字符转换为大写";
inline constexpr char16_t kConvertStop[] = u"停止将转换为大写或小写的文本";
inline constexpr char16_t kZeroLengthSkipped[] = u"零长度匹配将被跳过";
inline constexpr char16_t kZeroLengthFound[] = u"你的正则表达式可查找零长度匹配";
// The %s is the subject of the sentence here and in the zero-length texts that follow, so it needs
// a name that can open a sentence.
inline constexpr char16_t kZeroLengthAtPreviousEnd[] = u"%s 允许零长度匹配在上一个匹配结束的位置。";
inline constexpr char16_t kZeroLengthNotAtPreviousEnd[] = u"%s 不允许零长度匹配在上一个匹配结束的位置。";
// Says that the next attempt moves on one character after a zero-length match: after an empty
// match at offset 3 it starts at offset 4.
inline constexpr char16_t kZeroLengthAdvances[] =
    u"%s 之前尝试下一场比赛，如果上一场比赛是长度为零的进展通过字符串的一个字符。";
// The counterpart of kZeroLengthAdvances: after an empty match at offset 3 the next attempt starts
// at 3 again, where it may still find a match that is not empty.
inline constexpr char16_t kZeroLengthSamePosition[] =
    u"%s 尝试下一场比赛中的相同位置前一个匹配，如果它是零长度，可能会发现在同一位置的非零长度匹配。";
// Concerns a previous match that stopped at the end of the string: with \d* on "12", the match
// from 0 to 2 is followed by an empty match at 2, and that second one is skipped.
inline constexpr char16_t kZeroLengthSkipsAtEndAfterEnd[] =
    u"%s 跳过零长度匹配字符串的末尾，如果前面匹配字符串的末尾结束。";
// The narrower case, in which the previous match was itself zero-length and lay one position
// before the end of the string.
inline constexpr char16_t kZeroLengthSkipsAtEndAfterZeroLength[] =
    u"%s 跳过零长度匹配字符串的末尾，如果前面的匹配是一个零长度匹配字符串的结尾之前的一个位置。";
// Backtracking lets the remaining alternatives look for a longer match at the same position;
// kZeroLengthSkipsByAdvancing states the opposite, that they are not tried and the search moves
// on.
inline constexpr char16_t kZeroLengthSkipsByBacktracking[] =
    u"%s 跳过零长度匹配，通过回溯，导致剩下的选择正则表达式来找到在同一位置的非零长度匹配";
inline constexpr char16_t kZeroLengthSkipsByAdvancing[] =
    u"%s 通过没有尝试任何剩余的替代品，在正则表达式的字符串，通过推进跳过零长度匹配";

// --- Build ---
inline constexpr char16_t kAlikeText1[] = u"所有所选应用程序基本上相同的方式解释正则表达式";
// Tells the user to switch to detailed mode, so it makes sense only while that mode is off. It
// mentions neither regex nor replacement text, and the replacement section has no counterpart of
// its own.
inline constexpr char16_t kAlikeText2[] = u"切换到\"详细\"模式可能或不可能揭示细微的差别";
inline constexpr char16_t kAlikeDetailed[] = u"所有选定的应用程序相同的方式处理你的正则表达式";
// Stronger than the kAlike texts: the flavor is identical, so the second sentence can promise that
// a comparison will never show a difference.
inline constexpr char16_t kSameFlavorText1[] = u"所有选定的应用程序使用完全相同的正则表达式味道";
inline constexpr char16_t kSameFlavorText2[] = u"比较他们将永远不会显示任何正则表达式中的差异";
inline constexpr char16_t kAnchoredAtStart[] = u"正则表达式匹配必须总是从字符串的开头";
inline constexpr char16_t kAnchoredAtEnd[] = u"正则表达式匹配必须总是结束在字符串的末尾";

// --- Alternation ---
inline constexpr char16_t kFirstAlternative[] = u"匹配此替代方法";
inline constexpr char16_t kOtherAlternative[] = u"或匹配此替代方法";
// For engines that try all alternatives and keep the longest match, where the order of the
// alternatives does not decide. The next three notes describe ordered alternatives instead.
inline constexpr char16_t kAlternativesLongest[] = u"（尝试各种备选方案和保持最长匹配）";
inline constexpr char16_t kAlternativeTryNext[] = u"（只有这一个失败，尝试下一个替代）";
// For an alternative after which the group has nothing left to try. kAlternativeMatchFails says
// the same where the whole match attempt fails rather than a group.
inline constexpr char16_t kAlternativeGroupFails[] = u"（如果这一未能匹配失败的整个组）";
inline constexpr char16_t kAlternativeMatchFails[] = u"（整个匹配尝试失败如果这一不匹配）";
inline constexpr char16_t kEmptyBranchZeroLength[] = u"在这种情况下找到一个零长度匹配";
// An empty alternative matches without consuming text, so (a|) behaves like an optional a.
inline constexpr char16_t kEmptyAlternativeOptional[] = u"空替代有效地使组可选";
// Alternatives behind an empty one are reached only by backtracking into the group, because the
// empty one succeeds first.
inline constexpr char16_t kEmptyAlternativeBacktrack[] = u"（以下的替代品将受审如果正则表达式回溯到组）";
inline constexpr char16_t kEmptyAlternativeAllowed[] = u"空替代允许零长度匹配";
// Outside a group nothing can fail after the empty alternative, so what follows is never tried: in
// a||b the b is unreachable.
inline constexpr char16_t kEmptyAlternativeTruncates[] =
    u"空替代有效截断正则表达式作为这一点因为它总是会找到一个零长度匹配";

// --- Quantifiers ---
inline constexpr char16_t kInvalidQuantifierIgnored[] = u"忽略无效的限定符";
inline constexpr char16_t kTokenIgnored[] = u"（导致要被忽略的正则表达式标记）";
// Words for the counts 0 and 1 and for a missing upper limit, for use where a number would
// otherwise stand.
inline constexpr char16_t kCountZero[] = u"零";
inline constexpr char16_t kCountOne[] = u"一个";
inline constexpr char16_t kCountUnlimited[] = u"无限";
// Possessive repetition gives nothing back once it has matched. The two texts below qualify what
// happens to captured text when the engine backtracks past it.
inline constexpr char16_t kPossessive[] = u"尽可能的许多倍，没有给后面 （占有）";
inline constexpr char16_t kPossessiveKeepsCapture[] = u"但保持时回溯超越它由捕获组匹配的文本";
inline constexpr char16_t kPossessiveRestoresNested[] = u"回溯超越重复组的还原嵌套捕获组";
// For longest-match engines: the number of repetitions follows from the longest overall match
// together with the other quantifiers and alternatives, so neither greedy nor lazy describes it.
inline constexpr char16_t kGreedyLongest[] = u"尽可能少或多倍需要找到最长匹配与其他量词或替代品的组合";
// Greedy starts high and gives back, lazy starts low and expands: on "aaaa", a{2,4} first takes
// four characters and can shrink to two, while a{2,4}? first takes two and can grow to four.
inline constexpr char16_t kGreedy[] = u"尽可能的许多倍，回馈根据需要 （贪婪）";
inline constexpr char16_t kLazy[] = u"尽可能的几倍，扩大所需 （懒惰）";
inline constexpr char16_t kRepeatedModeModifier[] = u"（重复以前的模式修饰符标记）";
// Repeating the group itself overwrites its capture in each round: (a|b)+ on "ab" leaves "b". The
// advice is to put a capturing group around the repeated group, as in ((?:a|b)+), which holds
// "ab".
inline constexpr char16_t kRepeatedCaptureHint[] =
    u"你重复捕获组本身。组将捕获只有最后一次迭代。把周围要捕获所有迭代的重复组的捕获组。";
// Opens with the word for "or", so it reads correctly only after kRepeatedCaptureHint.
inline constexpr char16_t kRepeatedCaptureNonCapturingHint[] =
    u"或者，如果你不想要捕获任何东西，替换捕获组与非捕获组，使你的正则表达式更有效率。";
// The two readings of a quantifier behind a quoted sequence: for \Qab\E+ the whole-sequence
// reading matches "abab", the last-character reading matches "abb".
inline constexpr char16_t kQuoteRepeatedWhole[] = u"\\Q...\\E 序列重复作为一个整体";
inline constexpr char16_t kQuoteRepeatedLast[] = u"只有 \\Q...\\E 序列中的最后一个字符被重复";

// --- Case and line breaks ---
// The case-insensitive and the case-sensitive text read alike as stored.
inline constexpr char16_t kCaseInsensitive[] = u"区分大小写";
inline constexpr char16_t kCaseInsensitiveAscii[] = u"区分大小写的 A 到 Z";
inline constexpr char16_t kCaseSensitive[] = u"区分大小写";
inline constexpr char16_t kLineFeed[] = u"换行符";
inline constexpr char16_t kCarriageReturn[] = u"回车";
inline constexpr char16_t kFormFeed[] = u"窗体饲料";
inline constexpr char16_t kVerticalTab[] = u"垂直制表符";
inline constexpr char16_t kNextLine[] = u"下一行";
inline constexpr char16_t kLineSeparator[] = u"行分隔符";
inline constexpr char16_t kParagraphSeparator[] = u"段落分隔符";
// Used as a name, not a sentence: ExplainLiteral passes it on as the character name when the
// literal is exactly a carriage return and a line feed.
inline constexpr char16_t kCRLFPair[] = u"回车符和换行符";
// The three notes widen step by step: the pair only, then also a lone line feed or carriage
// return, then also vertical tab, form feed, next line and the line and paragraph separators.
inline constexpr char16_t kAnchorBreaksCRLFOnly[] = u"（回车和换行饲料，只能作为一对）";
inline constexpr char16_t kAnchorBreaksCRLF[] = u"（回车和换行饲料双、 鞋底线饲料，或唯一回车）";
// Lists the same breaks that IsLineBreak in tree_characters.cpp accepts, plus the CRLF pair.
inline constexpr char16_t kAnchorBreaksUnicode[] =
    u"（回车和换行饲料双、 唯一换行符，回车符唯一、 垂直制表符、 饲料的窗体下, 一行，行分隔符或段落分隔符）";

// --- Characters ---
inline constexpr char16_t kLineBreakEscape[] = u"匹配一个换行符";
// The %s receives the flavor name at the token. The notice replaces the usual start or end text
// when the quote token stands in a class of such a flavor.
inline constexpr char16_t kQuoteInClassUnsupported[] = u"%s 不能正确处理 \\Q...\\E 转义序列在字符类中";
inline constexpr char16_t kQuoteEnd[] = u"结束了 \\Q...\\E 转义序列";
inline constexpr char16_t kQuoteStart[] = u"开始 \\Q...\\E 转义序列";
// Octal 0377 is 255, the largest 8-bit value, and 0177 is 127, the largest 7-bit value.
inline constexpr char16_t kOctalBeyond0377[] = u"%s 不支持八进制字符之外 0377";
inline constexpr char16_t kOctalBeyond0177[] = u"%s 不支持八进制字符之外 0177";
// The kNamed texts take one argument, the name returned by CharacterName. A list entry has no
// excluded form, because the node of the surrounding class already states the exclusion.
inline constexpr char16_t kNamedListEntry[] = u"%S 字符";
inline constexpr char16_t kNamedSentence[] = u"与 %s 的字符匹配";
inline constexpr char16_t kNamedSentenceExcluded[] = u"匹配不是 %s 字符的任何字符";
inline constexpr char16_t kNamedOperand[] = u"字符也必须为 %s 的字符";
inline constexpr char16_t kNamedOperandExcluded[] = u"除了 %s 字符";
// The same five contexts as the kNamed texts, used when CharacterName returns nothing. The
// argument is then the description built by DescribeCharCode.
inline constexpr char16_t kCodeListEntry[] = u"%S";
inline constexpr char16_t kCodeSentence[] = u"匹配的 %s";
inline constexpr char16_t kCodeSentenceExcluded[] = u"匹配任何字符，不是 %s";
inline constexpr char16_t kCodeOperand[] = u"字符也必须是 %s";
inline constexpr char16_t kCodeOperandExcluded[] = u"除了 %s";
// %0 is the letter 64 places above the control code and %1 the code itself: character 1 gives A
// and 1.
inline constexpr char16_t kCharControl[] = u"ASCII 控制字符 Ctrl + %0: s (%1: d 十进制)";
inline constexpr char16_t kCharControlHex[] = u"ASCII 控制字符 0x%0: s (%1: d 十进制)";
// The glyph comes first in the sentence but is the second argument, so for A the list is 0041,
// then A. Without numbered placeholders the two would change places.
inline constexpr char16_t kCharCodePointPrintable[] = u"字符\"%1: s\"占 Unicode 代码点 U + %0: s";
inline constexpr char16_t kCharCodePoint[] = u"Unicode 字符的代码点 U + %0: s";
// Arguments are the hexadecimal code, the decimal code and the glyph: 41, 65 and A for the letter
// A.
inline constexpr char16_t kCharPositionPrintable[] = u"字符\"%2: s\"占地位置 0x%0: s (%1: d 十进制) 在字符设置";
inline constexpr char16_t kCharPosition[] = u"字符位置为 0 以 x %0: s (%1: d 十进制) 在字符设置";
// Arguments are octal, decimal, hexadecimal and glyph. The glyph is last, so kCharOctal can leave
// it out without renumbering the others.
inline constexpr char16_t kCharOctalPrintable[] =
    u"字符\"%3: s\"占八进制索引 %0: s 字符集中的字符 (%1: d 十进制或 %2: s 十六进制)";
inline constexpr char16_t kCharOctal[] = u"字符以八进制索引 %0: s 字符集中的字符 (%1: d 十进制或 %2: s 十六进制)";
inline constexpr char16_t kInsertCharacter[] = u"插入 %s 字符";

// --- Dot and anchors ---
inline constexpr char16_t kDotAll[] = u"匹配任何单个字符";
inline constexpr char16_t kDotNoLineBreak[] = u"匹配任何单个的字符不是换行符";
// Added after the anchor's sentence in detailed mode only; the caller supplies the space in
// between.
inline constexpr char16_t kAnchorLineStartNote[] = u"（在开头的字符串或换行符之后）";
inline constexpr char16_t kAnchorLineEndNote[] = u"（在字符串的结尾或换行符之前）";
// Covers the first attempt, when no earlier match exists and the position is therefore the start
// of the string.
inline constexpr char16_t kAnchorAttemptNote[] = u"（第一次尝试的字符串的开始）";
// The %s stays open when ExplainAnchor appends this note and is filled afterwards with one of the
// kWordChars texts. The other three boundary notes work the same way, so each needs exactly one
// %s.
inline constexpr char16_t kBoundaryNote[] = u"(之前或之后的位置 — — 不是两个 — — 由 %s)";
inline constexpr char16_t kNotBoundaryNote[] = u"(两个开头并后跟的位置 — — 或两者都不之前和不遵循 — — 由 %s)";
inline constexpr char16_t kWordStartNote[] = u"（后面跟有但前面没有 %s 的位置）";
inline constexpr char16_t kWordEndNote[] = u"（位置之前，但不是遵循由 %s）";
// ExplainAnchor prefers the Unicode text, then the code page text, and falls back to ASCII.
inline constexpr char16_t kWordCharsUnicode[] = u"Unicode 字母、 数字或下划线";
inline constexpr char16_t kWordCharsCodePage[] = u"字母、 数字或下划线在活动代码页";
inline constexpr char16_t kWordCharsAscii[] = u"ASCII 字母、 数字或下划线";
inline constexpr char16_t kNotBoundaryAtAttempt[] = u"在匹配尝试开始，相反位置不跟着 %s，忽略前面的字符，如果有的话";
inline constexpr char16_t kWordEndNotAtAttempt[] = u"此外断言位置并不匹配尝试开头";

// --- Classes ---
inline constexpr char16_t kEmptyClassNegated[] = u"否定的空字符类匹配任何字符";
inline constexpr char16_t kEmptyClass[] = u"空的字符类永远不匹配任何";
// For an intersection operand without items, as after the && in [a&&]. No character can be in an
// empty set, so the class can never match.
inline constexpr char16_t kEmptyIntersection[] = u"在始终无法匹配的字符类空交集结果";
// States two exclusions at once, the listed characters and line breaks, so it cannot be folded
// into the sentence of a single item.
inline constexpr char16_t kClassNoLineBreaks[] = u"匹配任何单个字符，不是在下面的列表中并不是换行符";
inline constexpr char16_t kClassOperand[] = u"字符必须也会出现在下面的子列表中";
inline constexpr char16_t kClassOperandExcluded[] = u"除了下面的子列表中的任何字符";
// Nested classes begin with the word for "or" because the items of a class are alternatives to
// each other.
inline constexpr char16_t kClassNested[] = u"或在下面的列表中的单个字符";
inline constexpr char16_t kClassNestedExcluded[] = u"或任何单个的字符在下面的列表中不存在";
inline constexpr char16_t kClass[] = u"匹配单个字符出现在下面的列表中";
inline constexpr char16_t kClassExcluded[] = u"匹配任何单个的字符在下面的列表中不存在";
// Heads the extra level for a negated class with nested classes, where the negation covers the
// class's own items and not the nested ones.
inline constexpr char16_t kClassOwnItemsExcluded[] = u"任何单个字符下面的列表中不存在";
inline constexpr char16_t kBoundaryInClass[] = u"单词边界内字符类不能使用";
inline constexpr char16_t kAnchorInClass[] = u"不能在字符类内部使用锚点";

// --- Comments and other syntax ---
inline constexpr char16_t kComment[] = u"评论";
inline constexpr char16_t kKeepText[] = u"保持匹配到目前为止从整体的正则表达式匹配的文本";
inline constexpr char16_t kCallout[] = u"PCRE 标注";
// Joined with the next text by a semicolon, so neither of the two ends in punctuation.
inline constexpr char16_t kHexBraceOnly[] = u"十六进制数字只获准在 \\x{FFFF} 转义";
inline constexpr char16_t kHexBraceNeverMatches[] = u"无效的 \\x{} 越狱总是无法匹配";

// --- Shorthands ---
inline constexpr char16_t kSetXmlNameChars[] = u"连续 XML 字符的名称";
inline constexpr char16_t kSetDigits[] = u"数字";
inline constexpr char16_t kSetXmlInitialChars[] = u"初始 XML 名称字符";
inline constexpr char16_t kSetWhitespace[] = u"空白字符";
inline constexpr char16_t kSetVerticalSpace[] = u"垂直空格字符";
inline constexpr char16_t kSetWordChars[] = u"单词字符";
inline constexpr char16_t kSetHexDigits[] = u"十六进制数字";
inline constexpr char16_t kSetHorizontalSpace[] = u"hortizonal 空格字符";
inline constexpr char16_t kShorthandOperand[] = u"字符也必须是 %s";
inline constexpr char16_t kShorthandOperandExcluded[] = u"除外的任何字符，这就是 %s";
inline constexpr char16_t kShorthandSentence[] = u"匹配单个字符的是 %s";
inline constexpr char16_t kShorthandSentenceExcluded[] = u"匹配单个字符，不是 %s";
inline constexpr char16_t kShorthandListNegated[] = u"不是 %s 的任何字符";
// Digits, dot and hyphen are allowed inside an XML name but not as its first character, which is
// why kXmlInitialCharsNote is shorter.
inline constexpr char16_t kXmlNameCharsNote[] = u"（Unicode 字母或数字，或 ASCII 点、 下划线、 连字符或冒号）";
inline constexpr char16_t kXmlInitialCharsNote[] = u"（Unicode 字母，或 ASCII 下划线或冒号）";
inline constexpr char16_t kHexDigitsNote[] = u"(ASCII 0-9，a f 至 F)";
inline constexpr char16_t kHorizontalSpaceNote[] = u"（选项卡或任何 Unicode 空间分隔符）";

// --- Detailed notes on sets ---
inline constexpr char16_t kDigitAnyDecimal[] = u"（十进制值在任何 Unicode 脚本中的任何符号）";
inline constexpr char16_t kDigitUnicodeCodePage[] = u"（任何十进制数在任何 Unicode 脚本，再加上任何符号活动代码页中的十进制值）";
inline constexpr char16_t kDigitUnicode[] = u"（任何任何 Unicode 脚本中的十进制数）";
inline constexpr char16_t kDigitCodePage[] = u"（任何与活动代码页中的十进制值的符号）";
inline constexpr char16_t kDigitAscii[] = u"(只对 ASCII 0-9)";
// From here to kWordAnySymbol the texts are bare fragments for building a list. Unlike the digit
// notes they bring no parentheses, so the code that joins them has to add those.
inline constexpr char16_t kSpaceUnicode[] = u"任何 Unicode 分隔符";
inline constexpr char16_t kSpaceCodePage[] = u"任何活动代码页中的空间";
inline constexpr char16_t kSpaceAscii[] = u"ASCII 空间";
inline constexpr char16_t kTab[] = u"选项卡";
inline constexpr char16_t kZeroWidthSpace[] = u"零宽度空间";
inline constexpr char16_t kUnicode[] = u"Unicode";
inline constexpr char16_t kWordAnyLetter[] = u"任何字母或表意字符";
inline constexpr char16_t kWordLetterNoModifier[] = u"任何字母或表意字符除外修饰符字母";
inline constexpr char16_t kWordAnyMark[] = u"任何标记";
// The wide form covers any number; the next two name narrower groups, decimal digits and letter
// numbers.
inline constexpr char16_t kWordAnyNumber[] = u"任何数";
inline constexpr char16_t kWordDigits[] = u"数字";
inline constexpr char16_t kWordLetterNumbers[] = u"字母数字";
inline constexpr char16_t kWordAnyPunctuation[] = u"任何标点";
// Connector punctuation includes the underscore, so this and kWordUnderscore are the wide and the
// narrow form of one entry.
inline constexpr char16_t kWordConnector[] = u"连接符标点";
inline constexpr char16_t kWordUnderscore[] = u"下划线";
inline constexpr char16_t kWordAnySymbol[] = u"任何符号";
inline constexpr char16_t kWordCodePage[] = u"（字母、 数字或下划线在活动代码页）";
inline constexpr char16_t kWordAscii[] = u"（ASCII 字母、 数字或下划线只）";
// The two notes state different limits for characters beyond the system code page: here negation
// does not take them in, in the next one they are not matched at all.
inline constexpr char16_t kCodePageNotNegated[] = u"（并不否定超出系统代码页的字符）";
inline constexpr char16_t kCodePageNoneBeyond[] = u"（匹配没有超出系统代码页的字符）";

// --- POSIX classes ---
inline constexpr char16_t kPosixEquivalence[] = u"POSIX 等价类\"%s";
inline constexpr char16_t kPosixCollating[] = u"POSIX 排序规则类\"%s";
inline constexpr char16_t kPosixClass[] = u"POSIX 字符类\"%s";
inline constexpr char16_t kPosixCaseInsensitiveNote[] = u"（不区分更改\"%s\"）";
inline constexpr char16_t kPosixUpperOrLower[] = u"POSIX 字符类\"上限\"或\"低";
// The cased, upper and lower groups each offer a Unicode, a code page and an ASCII text. The cased
// group accepts both cases.
inline constexpr char16_t kPosixCasedUnicode[] = u"（任何 Unicode 大写或小写字母）";
inline constexpr char16_t kPosixCasedCodePage[] = u"（活动代码页任何大写或小写的字母）";
inline constexpr char16_t kPosixCasedAscii[] = u"（ASCII A – Z 或 a – z 只）";
inline constexpr char16_t kPosixUpperUnicode[] = u"（任何 Unicode 字母大写）";
inline constexpr char16_t kPosixUpperCodePage[] = u"（在活动代码页中的任何大写字母）";
inline constexpr char16_t kPosixUpperAscii[] = u"（ASCII 只大写 A – Z）";
inline constexpr char16_t kPosixLowerUnicode[] = u"（任何 Unicode 小写字母）";
inline constexpr char16_t kPosixLowerCodePage[] = u"（在活动代码页中的任何小写字母）";
inline constexpr char16_t kPosixLowerAscii[] = u"(ASCII 小写 a – z 只)";
inline constexpr char16_t kPosixUpperOrLowerLetters[] = u"大写或小写字母";
inline constexpr char16_t kPosixOtherNumbers[] = u"其他的数字";
inline constexpr char16_t kPosixAlnumCodePage[] = u"（任何大写字母、 小写字母或数字在活动代码页）";
inline constexpr char16_t kPosixAlnumAscii[] = u"(ASCII A – Z，a-z 或 0-9 只)";
inline constexpr char16_t kPosixBlankAscii[] = u"（ASCII 空格或制表符只）";
// Differs from kPosixBlankUnicode by the zero-width space, which needs its own mention because
// Unicode classes U+200B as a format character, not as a space separator.
inline constexpr char16_t kPosixBlankUnicodeZeroWidth[] = u"（选项卡或任何 Unicode 空白分隔符或零宽度的空格）";
inline constexpr char16_t kPosixBlankUnicode[] = u"（选项卡或任何 Unicode 空间分隔符）";
inline constexpr char16_t kPosixBlankCodePage[] = u"（选项卡或任何活动代码页中的空间）";
inline constexpr char16_t kPosixGraphUnicode[] = u"任何图形的 Unicode 字符";
inline constexpr char16_t kPosixGraphCodePage[] = u"活动代码页中的任何图形字符";
inline constexpr char16_t kPosixGraphAscii[] = u"任何图形的 ASCII 字符";
// Any separator includes the line and paragraph separators U+2028 and U+2029;
// kPosixPrintUnicodeSpaces leaves those out.
inline constexpr char16_t kPosixPrintUnicodeSeparators[] = u"任何 Unicode 分隔符";
inline constexpr char16_t kPosixPrintUnicodeSpaces[] = u"任何 Unicode 空白分隔符";
inline constexpr char16_t kPosixPrintAscii[] = u"任何图形的 ASCII 字符，ASCII 空格";
// The union of the ranges in the two texts below, 0x00-0x1F and 0x80-0x9F.
inline constexpr char16_t kPosixCntrlAsciiIso[] = u"（所有的 ASCII 和 ISO 8859 控制字符 0x00-0x1F 和 0x80-0x9F）";
inline constexpr char16_t kPosixCntrlAscii[] = u"（ASCII 控制字符 0x00-0x1F 只）";
inline constexpr char16_t kPosixCntrlIso[] = u"（ISO 8859 控制字符 0x80-0x9F 只）";
// The punctuation texts combine two scopes, with the one for punctuation first in the name and the
// one for symbols second. The symbol scope is never wider than the punctuation scope, and names
// without Symbols cover punctuation alone.
inline constexpr char16_t kPosixPunctUnicodeSymbols[] = u"（ASCII 和 Unicode 的标点和 ASCII 和 Unicode 符号）";
inline constexpr char16_t kPosixPunctUnicodeCodePageSymbols[] = u"（ASCII 和 Unicode 的标点和符号在活动代码页）";
inline constexpr char16_t kPosixPunctUnicodeAsciiSymbols[] = u"（ASCII 和 Unicode 的标点和 ASCII 符号）";
inline constexpr char16_t kPosixPunctUnicode[] = u"（ASCII 和 Unicode 标点）";
inline constexpr char16_t kPosixPunctCodePageSymbols[] = u"（标点和符号在活动代码页）";
inline constexpr char16_t kPosixPunctCodePageAsciiSymbols[] = u"（在活动代码页和 ASCII 符号标点符号）";
inline constexpr char16_t kPosixPunctCodePage[] = u"（在活动代码页中的标点）";
inline constexpr char16_t kPosixPunctAsciiSymbols[] = u"（ASCII 标点符号和 ASCII 符号）";
inline constexpr char16_t kPosixPunctAscii[] = u"（只有 ASCII 标点符号）";
// An 8-bit code page has 256 positions; kPosixAscii7 covers the lower 128.
inline constexpr char16_t kPosixWholeCodePage[] = u"（整个 8 位代码页）";
inline constexpr char16_t kPosixAscii7[] = u"（7 位 ASCII 字符 0x00-0x7F）";

// --- Unicode tokens ---
inline constexpr char16_t kGrapheme[] = u"匹配任何单个的 Unicode 字形";
inline constexpr char16_t kUnicodeCategory[] = u"Unicode 类别\"%s";
inline constexpr char16_t kUnicodeScript[] = u"Unicode 脚本\"%s";
inline constexpr char16_t kUnicodeBlock[] = u"Unicode 块\"%s";

// --- Mode modifiers ---
inline constexpr char16_t kModeWholeRegex[] = u"这些选项用于整个正则表达式";
inline constexpr char16_t kModeRestOfGroup[] = u"组的其余部分使用这些选项";
inline constexpr char16_t kModeRestOfRegex[] = u"正则表达式的其余部分使用这些选项";
// Explains the minus sign: in (?i-s) the i is switched on and the s behind the hyphen is switched
// off.
inline constexpr char16_t kModeHyphen[] = u"（连字符反转按照字母的含义）";

// --- Groups ---
inline constexpr char16_t kGroupNumbered[] = u"下面的正则表达式匹配和捕获其匹配到反向引用编号: %d";
inline constexpr char16_t kGroupPlain[] = u"下面的正则表达式匹配";
// The two reasons why a plain group does not capture: explicit capture mode, or the presence of
// named groups in the regex.
inline constexpr char16_t kGroupNoCaptureExplicit[] = u"（无名团体不会捕获在显式捕获模式下）";
inline constexpr char16_t kGroupNoCaptureNamed[] = u"（无名团体不捕获如果正则表达式已命名组）";
inline constexpr char16_t kGroupNamed[] = u"下面的正则表达式匹配和捕获其匹配到反向引用名为\"%s";
// An addition to kGroupNamed for named groups that also have a number.
inline constexpr char16_t kGroupAlsoNumber[] = u"（也反向引用编号为 %d）";
// Numbering restarts in each alternative, so in (?|(a)|(b)) both inner groups are number 1.
inline constexpr char16_t kGroupBranchReset[] = u"匹配以下，重置为每个选择的捕获组数字正则表达式";
inline constexpr char16_t kGroupNoCaptureInLookaround[] = u"（无名团体不会捕获内四处走走）";
inline constexpr char16_t kCondNumber[] = u"检查是否捕获组编号: %d 匹配时，也是最后";
// A condition on a group that does not exist has two opposite readings, failed here and matched in
// the next text; swapping them would name the wrong branch.
inline constexpr char16_t kCondNeverFails[] = u"（该集团一直被视为失败，因为它不存在）";
inline constexpr char16_t kCondNeverMatches[] = u"（该集团一直被视为匹配，因为它不存在）";
inline constexpr char16_t kCondName[] = u"检查是否命名的捕获组匹配时，也是最后的\"%s";
// For a conditional with two alternatives; kCondTest is for one with a single part, which is
// attempted only if the test succeeds.
inline constexpr char16_t kCondTestAlternatives[] = u"做一个测试，然后根据文本的结果的两个选项之一";
inline constexpr char16_t kCondTest[] = u"做一个测试，并成功进行了测试才进行下面的正则表达式";
inline constexpr char16_t kGroupNoCaptureAfterCondition[] = u"（第一无名集团后与显式到处看看条件不会捕获）";
inline constexpr char16_t kCondRecursion[] = u"检查是否被正则表达式 recursed 成";
inline constexpr char16_t kCondRecursionNumber[] = u"检查政府是否捕获组编号: %d recursed 成";
inline constexpr char16_t kCondRecursionMissing[] = u"（组是永远不会被视为正在进入 recursed，因为它不存在）";
inline constexpr char16_t kCondRecursionName[] = u"检查是否被命名的捕获组\"%s\"recursed 成";
inline constexpr char16_t kCondVersion[] = u"检查正在使用的 PCRE2 库的版本";
inline constexpr char16_t kGroupModes[] = u"匹配以下这些选项与正则表达式";
inline constexpr char16_t kCaptureCleared[] = u"（清除在每次迭代的父组的反向引用）";
inline constexpr char16_t kCaptureZeroLengthIteration[] = u"（回溯超过最小长度为零的迭代）";
inline constexpr char16_t kMixedGroupsHint[] =
    u"建议不要混合命名和编号的捕获组。命名组的编号是 regex 口味之间不一致的。给此组的名称，或使它非捕获。";
// The balancing texts are pieces of one sentence: first the restore, then what is matched and
// captured, then the failure rule. The later pieces start with a semicolon and cannot stand alone.
inline constexpr char16_t kBalanceRestoreName[] = u"恢复到其以前的比赛的反向引用\"%s";
inline constexpr char16_t kBalanceRestoreNumber[] = u"还原到其前一个匹配的反向引用 %d";
inline constexpr char16_t kBalanceCaptureName[] = u";然后匹配下面的正则表达式并捕获其匹配到反向引用\"%s";
inline constexpr char16_t kBalanceNoCapture[] = u";然后与下面的正则表达式匹配不捕获其匹配";
inline constexpr char16_t kBalanceCaptureNumber[] = u";然后匹配下面的正则表达式并捕获其匹配到反向引用 %d";
inline constexpr char16_t kBalanceFailName[] = u";如果反向引用\"%s\"已经没有以前的比赛，要恢复到，失败";
inline constexpr char16_t kBalanceFailNumber[] = u";如果反向引用 %d 已没有以前的比赛，要恢复到，失败";
inline constexpr char16_t kAtomic[] = u"不要尝试进一步排列的这组如果整体的正则表达式失败";
inline constexpr char16_t kAtomicKeepsCapture[] = u"但保持时回溯超越它由捕获组匹配的文本";
inline constexpr char16_t kAtomicKeepsNested[] = u"但保持由匹配文本嵌套捕获组时回溯超越此组";
inline constexpr char16_t kAtomicByBackreference[] = u"（原子集团由于嵌套反向引用）";
inline constexpr char16_t kAtomicGroup[] = u"（原子组）";

// --- Lookaround ---
inline constexpr char16_t kLookaroundOptional[] = u"断言什么 （忽略可选四处走走）";
inline constexpr char16_t kLookaroundEmptyPositive[] = u"空积极四处走走总是找到了零长度匹配";
inline constexpr char16_t kLookaroundEmptyNegative[] = u"空负到处看看总是不匹配";
inline constexpr char16_t kLookahead[] = u"断言可以匹配 regex 下面，开始在此位置 （正向预测先行）";
inline constexpr char16_t kNegativeLookahead[] = u"断言它是不可能以匹配正则表达式，下面开始在此位置 （负预测先行）";
// Two ways to describe lookbehind: matching backwards from the position, or finding a match that
// ends there. The negative forms below are split in the same way.
inline constexpr char16_t kLookbehindBackwards[] = u"断言，下面的正则表达式可以在此位置 （正回顾） 倒退匹配";
inline constexpr char16_t kLookbehind[] = u"断言可以匹配下面的正则表达式，这场比赛，结束了在此位置 （正回顾）";
inline constexpr char16_t kNegativeLookbehindBackwards[] =
    u"断言，它不可能在这个位置 （负预测先行） 倒退匹配下面的正则表达式";
inline constexpr char16_t kNegativeLookbehind[] =
    u"断言它是不可能的下面的正则表达式配合比赛结束在此位置 （负预测先行）";
inline constexpr char16_t kLookaroundKeepsCaptures[] = u"保持与匹配文本嵌套捕获组，当超出 lookround 回溯";

// --- DEFINE ---
inline constexpr char16_t kDefine[] = u"定义子程序";
// The group is skipped where it stands; its contents take effect only when called as subroutines.
inline constexpr char16_t kDefineNote[] =
    u"（跳过这一组; 匹配时作为子例程调用此组内的命名和编号组; 忽略一切在此组中）";
inline constexpr char16_t kDefineNamed[] = u"定义一个名为\"%s\"子例程";
inline constexpr char16_t kDefineAlsoNumber[] = u"（还子程序编号为 %d）";
inline constexpr char16_t kDefineNumbered[] = u"定义子程序编号: %d";

// --- Backreferences ---
inline constexpr char16_t kBackrefLevel0Name[] =
    u"匹配匹配由命名捕获组\"%s\"，当这是同一级别的递归，因为这个反向引用是现在的文本相同";
inline constexpr char16_t kBackrefLevel0Number[] =
    u"匹配匹配通过捕获组编号: %d 时这是同一级别的递归，因为这个反向引用是现在的文本相同";
inline constexpr char16_t kBackrefLevelDeeperName[] =
    u"匹配匹配由命名捕获组\"%s\"，当它 recursed 到一个级别这个反向引用比现在更深层次的文本相同";
inline constexpr char16_t kBackrefLevelDeeperNumber[] =
    u"匹配由捕获组编号: %d，当它 recursed 进入一个深层的比现在这个反向引用匹配的文本相同";
inline constexpr char16_t kBackrefLevelShallowerName[] =
    u"匹配匹配由命名捕获组\"%s\"，当它 recursed 到现已较少深比这个反向引用的一个级别的文本相同";
inline constexpr char16_t kBackrefLevelShallowerNumber[] =
    u"匹配匹配通过捕获组编号: %d，当它 recursed 进少深比这个反向引用现在是一个级别的文本相同";
inline constexpr char16_t kBackrefLevelsDeeperName[] =
    u"匹配由命名的捕获组匹配的文本相同\"%0: s\"当它 recursed 到 %1︰ 水平比这个反向引用是现在的更深";
inline constexpr char16_t kBackrefLevelsDeeperNumber[] =
    u"匹配相同的文本，这是由捕获组编号 %0: d 当它 recursed 到 %1︰ 水平比这个反向引用是现在的更深";
// %0 is the group's name and %1 the number of levels; the numbered variant keeps that order with a
// number as %0.
inline constexpr char16_t kBackrefLevelsShallowerName[] =
    u"匹配由命名的捕获组匹配的文本相同\"%0: s\"当它 recursed 到 %1: d 各级少深比现在这个反向引用";
inline constexpr char16_t kBackrefLevelsShallowerNumber[] =
    u"匹配相同的文本，这是由捕获组编号 %0: d 当它 recursed 到 %1: d 各级少深比现在这个反向引用";
inline constexpr char16_t kBackrefDuplicateFirst[] = u"匹配最近由名为\"%s\"的第一个捕获组匹配的文本相同";
inline constexpr char16_t kBackrefDuplicateFirstParticipating[] =
    u"匹配最近由具有名称\"%s\"，到目前为止参加这场比赛的第一个捕获组匹配的文本相同";
inline constexpr char16_t kBackrefDuplicateAny[] = u"匹配任何最近由任何与之前此反向引用的名称\"%s\"的捕获组匹配的文本";
inline constexpr char16_t kBackrefName[] = u"匹配相同的文本，这是最近由命名捕获组\"%s";
inline constexpr char16_t kBackrefNumber[] = u"匹配相同的文本，这是最近由捕获组编号: %d";
// Opposite outcomes for a backreference to a group that has not taken part in the match: ignored
// here, a failure in the next text.
inline constexpr char16_t kBackrefIgnoredIfNotParticipated[] = u"忽略，如果集团没有参加这场比赛到目前为止";
inline constexpr char16_t kBackrefFailsIfNotParticipated[] = u"如果集团没有参加这场比赛到目前为止，失败";

// --- Recursion and calls ---
inline constexpr char16_t kRecursionWhole[] = u"整个正则表达式匹配";
inline constexpr char16_t kRecursion[] = u"递归";
inline constexpr char16_t kSubroutineCall[] = u"子程序调用";
inline constexpr char16_t kCallIsolatesCaptures[] = u"隔离的捕获组";
inline constexpr char16_t kCallRestoresCaptures[] = u"还原在退出时捕获组";
inline constexpr char16_t kRecursionAtomic[] = u"不要尝试进一步排列递归的如果整体的正则表达式失败";
// %0 appears twice, so one argument supplies both the group that is called and the backreference
// that receives the match.
inline constexpr char16_t kCallNameCapturing[] = u"匹配正则表达式内名为的捕获组\"%0: s\"和捕获匹配到的反向引用名为\"%0: s";
inline constexpr char16_t kCallName[] = u"匹配正则表达式捕获的组名为\"%s\"内";
inline constexpr char16_t kCallNumberCapturing[] = u"匹配正则表达式内捕获组编号 %0: d 和捕获匹配到反向引用编号 %0: d";
inline constexpr char16_t kCallNumber[] = u"匹配正则表达式内捕获组编号: %d";
inline constexpr char16_t kCallAtomic[] = u"不要尝试调用的进一步排列如果整体的正则表达式失败";

// --- Replacement text ---
inline constexpr char16_t kReplaceAlikeText1[] = u"所有所选应用程序基本上相同的方式来解释替换文本";
inline constexpr char16_t kReplaceAlikeDetailed[] = u"所有选定的应用程序相同的方式处理您替换文本";
inline constexpr char16_t kReplaceSameFlavorText1[] = u"所有所选应用程序使用完全相同的置换文本味道";
inline constexpr char16_t kReplaceSameFlavorText2[] = u"比较他们将永远不会显示的替换文本中的任何差异";
inline constexpr char16_t kReplaceZeroLengthError[] = u"%s 在搜索和替换零长度匹配视为错误。";
inline constexpr char16_t kInvalidReferenceAsText[] = u"（无效后向引用被当作文本）";
inline constexpr char16_t kInsertNamedGroup[] = u"插入最后由命名捕获组\"%s\"匹配的文本";
inline constexpr char16_t kInsertNumberedGroup[] = u"插入最后通过捕获组编号: %d 匹配的文本";
inline constexpr char16_t kConvertedUpper[] = u"转换为大写";
inline constexpr char16_t kConvertedLower[] = u"转换为小写";
// First character and first letter differ when the text starts with a digit: "2ND CAR" becomes
// "2nd car" here and "2Nd car" with kConvertedFirstLetterUpper.
inline constexpr char16_t kConvertedFirstUpper[] = u"第一个字符转换为大写，其余为小写";
inline constexpr char16_t kConvertedFirstLetterUpper[] = u"与第一个字母转换为大写，其余为小写";
inline constexpr char16_t kConvertedWordsUpper[] = u"与每个单词的首字母转换为大写，其余为小写";
inline constexpr char16_t kInsertEscapedCharacter[] = u"请插入 %s";
// Limited to the text inserted by backreferences; kConvertLowerUntilEnd is the form that covers
// all text.
inline constexpr char16_t kBackrefsToLower[] = u"将所有反向引用直到下一个 \\U 或 \\E 转换为小写";
inline constexpr char16_t kBackrefsToUpper[] = u"将所有反向引用直到下一个 \\L 或 \\E 转换为大写";
inline constexpr char16_t kBackrefsStopConversion[] = u"停止将转换为大写或小写的反向引用";
inline constexpr char16_t kInsertLiteralCharacter[] = u"从字面上插入字符\"%s";
inline constexpr char16_t kInsertWholeMatch[] = u"插入整个正则表达式匹配";
inline constexpr char16_t kIgnoredBackslash[] = u"忽略非转义反斜杠";
inline constexpr char16_t kIgnoredDollar[] = u"忽略非转义的美元符号";
inline constexpr char16_t kIgnoredInterpolation[] = u"忽略 $+ {...}";
inline constexpr char16_t kInterpolationNote[] = u"（触发器变量插值时在源代码中使用）";
// Names the highest-numbered group that captured something. kInsertHighestGroup takes the highest
// number regardless, and kHighestGroupNote spells out that this group may have captured nothing.
inline constexpr char16_t kInsertHighestCapturing[] = u"插入最后由捕获什么的最高编号的捕获组匹配的文本";
inline constexpr char16_t kInsertHighestGroup[] = u"插入最后由最高编号的捕获组匹配的文本";
inline constexpr char16_t kHighestGroupNote[] = u"（即使这组没有不捕获任何东西）";
inline constexpr char16_t kIgnoredUndefinedName[] = u"忽略反向引用到未定义捕获组\"%s";
inline constexpr char16_t kIgnoredUndefinedNumber[] = u"忽略反向引用到未定义捕获组编号: %d";
inline constexpr char16_t kInsertLeftContext[] = u"插入到左边的正则表达式匹配的主题字符串的一部分";
inline constexpr char16_t kInsertRightContext[] = u"插入到正则表达式匹配的右主题字符串的一部分";
inline constexpr char16_t kInsertSubject[] = u"插入整个主题字符串";
inline constexpr char16_t kInsertLiteralString[] = u"从字面上插入字符的字符串\"%s";

// --- Flavor comparison ---
inline constexpr char16_t kDifferentReading[] = u"%s 以不同的方式解释这部分";

// --- Exports ---
inline constexpr char16_t kExportOptions[] = u"选项";
// Ends in an open parenthesis, so the caller has to append the link target and the closing
// parenthesis. kExportFooter is complete as it stands.
inline constexpr char16_t kExportFooterLinked[] = u"创建与 [Vantorique] (";
inline constexpr char16_t kExportFooter[] = u"用 Vantorique 创建";

}  // namespace vtq::msg
