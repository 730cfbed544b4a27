#pragma once
// The file-search model's texts.

namespace vtq::msg {

// Summary of an action part's options; each item is followed by "; ".
inline constexpr char16_t kSummaryNonOverlapping[] = u"非重叠";
inline constexpr char16_t kSummaryCaseSensitive[] = u"区分大小写";
inline constexpr char16_t kSummaryAdaptCase[] = u"适应情况";
inline constexpr char16_t kSummaryWholeWords[] = u"全字匹配";
inline constexpr char16_t kSummaryDotAll[] = u"点与匹配换行符";
inline constexpr char16_t kSummaryRequiresAllTerms[] = u"列出仅匹配的所有搜索条件的文件";
inline constexpr char16_t kSummaryGroupMatches[] = u"相同的组匹配";
inline constexpr char16_t kSummaryGroupFiles[] = u"所有文件组结果";
inline constexpr char16_t kSummarySeparator[] = u"; ";

}  // namespace vtq::msg
