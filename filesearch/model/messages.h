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

// Configuration names and descriptions.
inline constexpr char16_t kConfigUnused[] = u"（未使用）";
inline constexpr char16_t kDataFormatsDefaultName[] = u"通用自动检测";
inline constexpr char16_t kDataFormatsDescription[] = u"执行所有文本自动编码检测方法上的所有文件。";
inline constexpr char16_t kConvertFormatsDescription[] =
    u"不会检查是否任何文件需要转换。将所有文件视为纯文本或作为原始二进制文件。";
inline constexpr char16_t kHideBackupsDescription[] = u"隐藏所有文件和文件夹，看起来像备份副本或者工作副本。";
inline constexpr char16_t kHideVersionControlDescription[] = u"隐藏所有文件夹使用的版本控制系统。";
inline constexpr char16_t kHideAttributesDescription[] = u"此外隐藏所有文件和文件夹具有隐藏或系统属性集。";
inline constexpr char16_t kArchiveFormatsDescription[] = u"不检查任何文件是否存档格式。将所有档案视为原始二进制文件。";

}  // namespace vtq::msg

namespace vtq::msg {

// Import lists.
inline constexpr char16_t kImportFileMissing[] = u"%s 不存在。";
inline constexpr char16_t kImportRegexMissing[] = u"请指定的正则表达式使用搜索路径。";
inline constexpr char16_t kImportSplitRegexMissing[] = u"请指定的正则表达式使用拆分路径的文件列表。";
inline constexpr char16_t kImportNoPaths[] = u"可以在文件列表中发现没有路径";

}  // namespace vtq::msg

namespace vtq::msg {

// The name of the network node of a selection.
inline constexpr char16_t kNetworkNodeName[] = u"网络";

}  // namespace vtq::msg
