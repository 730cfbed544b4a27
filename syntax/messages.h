#pragma once
// User-visible texts of the colourers and colour schemes.

namespace vtq {

inline constexpr char16_t kColorsIndexOutOfRange[] = u"TSyntaxColors.GetColors: Index out of range";
// Prefixes of the category names in the preferences' list (each followed by a blank).
inline constexpr char16_t kEditorPrefix[] = u"编辑器︰";
inline constexpr char16_t kSyntaxPrefix[] = u"语法︰";
inline constexpr char16_t kRegexPrefix[] = u"正则表达式︰";
inline constexpr char16_t kListSeparatorName[] = u"列表分隔符";

}  // namespace vtq
