#pragma once
// Texts of the Test panel: its result listings and messages.

namespace vtq {

// The pane's message while a list is built.
inline constexpr char16_t kMsgTestGathering[] = u"聚会在测试对象的所有正则表达式匹配项的列表...";
inline constexpr char16_t kMsgTestNoMatch[] = u"正则表达式与测试对象不匹配";
// Follows kMsgTestNoMatch when the scope is "line" and the regex can match a line break.
inline constexpr char16_t kMsgTestLineScopeNote[] =
    u"因为您设置\"逐行\"将测试范围，Vantorique 不会找到任何正则表达式匹配，跨度跨线。";
inline constexpr char16_t kMsgTestAllLinesMatch[] = u"正则表达式匹配的所有行";
inline constexpr char16_t kMsgTestAllPagesMatch[] = u"正则表达式匹配的所有页面";
inline constexpr char16_t kMsgTestSplitEmpty[] = u"劈裂测试对象沿正则表达式匹配导致空数组";
// A group cell that took no part or matched nothing, with show-non-participating-groups on.
inline constexpr char16_t kMsgTestNotAvailable[] = u"n/a";
// Details listing: "匹配 <number>:", "组 <number>:" and "组"<name>":".
inline constexpr char16_t kMsgTestMatchLabel[] = u"匹配";
inline constexpr char16_t kMsgTestReplacementLabel[] = u"替换︰";
inline constexpr char16_t kMsgTestGroupLabel[] = u"组";
// "<number> 组没有参加这场比赛" and "组"<name>"没有参加这场比赛".
inline constexpr char16_t kMsgTestGroupAbsent[] = u"组没有参加这场比赛";
inline constexpr char16_t kMsgTestGroupAbsentNamed[] = u"没有参加这场比赛";
// The details of one match: its place among the highlighted matches, and a
// capture of a group's history.
inline constexpr char16_t kMsgTestMatchHeader[] = u"匹配 %d / %d";
inline constexpr char16_t kMsgTestIteration[] = u"   迭代 %d:";
// The two column headers of the details listing.
inline constexpr char16_t kMsgTestHeaderStart[] = u"开始";
inline constexpr char16_t kMsgTestHeaderLength[] = u"长度";

// The debugger's trace: labels after a token, the result of an attempt, its
// header, the scope notes and the closing texts (the multi-line ones are split
// into the trace's lines where they are read).
inline constexpr char16_t kMsgDebugBacktrack[] = u"回溯";
inline constexpr char16_t kMsgDebugOk[] = u"还行";
inline constexpr char16_t kMsgDebugFailed[] = u"比赛失败后 %d 个步骤";
inline constexpr char16_t kMsgDebugFound[] = u"在 %d 个步骤中找到匹配";
inline constexpr char16_t kMsgDebugZeroLength[] = u"零长度匹配后 %d 个步骤跳过";
inline constexpr char16_t kMsgDebugLineScope[] = u"匹配尝试无法继续超越换行符，因为您设置\"逐行\"将测试范围";
inline constexpr char16_t kMsgDebugPageScope[] = u"匹配尝试无法继续超越的分页符，因为你设置到\"页面\"时，由页测试范围";
inline constexpr char16_t kMsgDebugTooComplex[] = u"你的正则表达式是太复杂，若要继续调试。";
inline constexpr char16_t kMsgDebugAttempt[] = u"在 %d 个字符处开始匹配尝试";
inline constexpr char16_t kMsgDebugCatastrophic[] =
    u"你打算用它与正则表达式引擎可能不能处理它根本和崩溃。\r\n\r\n\"灾难性回溯\"在中查找帮助文件以了解如何避免这种情况。\r\n";
inline constexpr char16_t kMsgDebugStopped[] =
    u"调试器停止测试对象由于比赛所需的步骤数量年底前。\r\n使用调试直到结束命令继续调试测试对象的其余部分。";
inline constexpr char16_t kMsgDebugFirstToken[] =
    u"无法在测试选项卡上的光标的位置与匹配正则表达式中的第一个标记。\r\n这造成比赛尝试立即中止。\r\n"
    u"若要调试一场特定的比赛，请将光标置于立即之前或之内在测试选项卡上突出显示匹配。\r\n"
    u"若要调试的所有匹配项，请使用在测试选项卡上的下拉菜单中的调试按钮。";
inline constexpr char16_t kMsgDebugEmpty[] = u"使用测试面板上的调试按钮来调试您的正则表达式。\r\n调试输出将出现在这里。\r\n";
// The header row of the trace, over the attempt and the step numbers.
inline constexpr char16_t kMsgDebugAttemptHeader[] = u"尝试";
inline constexpr char16_t kMsgDebugStepHeader[] = u"一步";

}  // namespace vtq
