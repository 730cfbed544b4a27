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

}  // namespace vtq
