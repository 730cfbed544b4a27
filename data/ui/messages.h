#pragma once
// User-visible texts of the library and preset dialogs, exactly as shown.

namespace vtq::msg {

// the parameter form's caption
inline constexpr char16_t kLibraryUseCaption[] = u"图书馆正则表达式中的替代参数";
// label above the grid
inline constexpr char16_t kLibraryUseParams[] = u"参数︰";
// label above the resulting regex
inline constexpr char16_t kLibraryUseRegex[] = u"由此产生的正则表达式︰";
// label above the resulting replacement
inline constexpr char16_t kLibraryUseReplace[] = u"由此产生的替换文本︰";
// grid header
inline constexpr char16_t kLibraryUseColParam[] = u"参数";
// grid header
inline constexpr char16_t kLibraryUseColDescription[] = u"描述";
// grid header
inline constexpr char16_t kLibraryUseColValue[] = u"价值";
// the presets dialog's caption
inline constexpr char16_t kFlavorsCaption[] = u"选择目标应用程序为您的正则表达式";
// label above the list
inline constexpr char16_t kFlavorsList[] = u"应用程序和编程语言 （刻度线收藏夹）︰";
// BtnAdd
inline constexpr char16_t kFlavorsAdd[] = u"新增功能";
// BtnDel
inline constexpr char16_t kFlavorsDelete[] = u"删除";
// BtnUncheck
inline constexpr char16_t kFlavorsUncheck[] = u"取消全部选中";
// LabelCaption
inline constexpr char16_t kFlavorsCaptionLabel[] = u"标题︰";
// LabelExists
inline constexpr char16_t kFlavorsExists[] = u"（已存在）";
// LabelBuiltIn
inline constexpr char16_t kFlavorsBuiltIn[] = u"（不能编辑内置的应用程序）";
// LabelRegexFlavor
inline constexpr char16_t kFlavorsRegexFlavor[] = u"正则表达式的味道︰";
// LabelStringStyle
inline constexpr char16_t kFlavorsStringStyle[] = u"复制和粘贴的文本字符串样式︰";
// BtnTemplate
inline constexpr char16_t kFlavorsTemplateEdit[] = u"编辑";
// LabelTemplate
inline constexpr char16_t kFlavorsTemplate[] = u"源的代码片段的的模板︰";
// ComboTemplate item 0
inline constexpr char16_t kFlavorsNoTemplate[] = u"（无; 禁用使用面板）";
// replacement radio button
inline constexpr char16_t kFlavorsReplaceNo[] = u"应用程序无法搜索和替换";
// replacement radio button
inline constexpr char16_t kFlavorsReplaceCompatible[] = u"从 regex 风味与对应的置换文本口味选择";
// replacement radio button
inline constexpr char16_t kFlavorsReplaceAny[] = u"从所有的置换文本口味选择";
// split radio button
inline constexpr char16_t kFlavorsSplitNo[] = u"应用程序不能拆分字符串";
// split radio button
inline constexpr char16_t kFlavorsSplitCompatible[] = u"从拆分口味对应正则表达式口味选择";
// split radio button
inline constexpr char16_t kFlavorsSplitAny[] = u"从所有拆分口味选择";
// the comparison dialog's caption
inline constexpr char16_t kCompareCaption[] = u"选择要比较应用程序";
// its list label
inline constexpr char16_t kCompareList[] = u"应用程序和编程语言进行比较︰";
// The string-style list, indexed by TStringStyle.
inline constexpr const char16_t* kStringStyleItems[26] = {
    u"正如",
    u"基本的字符串",
    u"C 字符串",
    u"C 宽字符串",
    u"C + + 11 原始字符串",
    u"C + + 11 宽原始字符串",
    u"C# 字符串",
    u"Delphi 字符串",
    u"特尔斐棱镜字符串",
    u"Groovy 的字符串",
    u"Java 字符串",
    u"JavaScript 的字符串",
    u"JavaScript / / 运算符",
    u"Perl 的字符串",
    u"Perl / / 运算符",
    u"PHP 额日格字符串",
    u"PHP 浸 / / 运算符",
    u"PostgreSQL 字符串",
    u"PowerShell 字符串",
    u"Python 字符串",
    u"R 字符串",
    u"红宝石 / / 运算符",
    u"Scala 的字符串",
    u"SQL 字符串",
    u"Tcl 字符串",
    u"XML",
};

}  // namespace vtq::msg
