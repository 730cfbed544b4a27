#pragma once
// The texts of the source-code templates and of code generation.
namespace vtq {

// After the path of a file that is not a template (or is a damaged one).
inline constexpr char16_t kTemplateNotValid[] = u" is not a valid Vantorique Source Code Template";
// After the path of a template written by a newer version.
inline constexpr char16_t kTemplateTooNew[] = u" was created with a more recent version of Vantorique";

// The warnings put as comments above generated code.
inline constexpr char16_t kWarnNoAnchorStart[] = u"无法生成字符串的开始部分锚，迫使正则表达式来匹配整个字符串";
inline constexpr char16_t kWarnNoAnchorEnd[] = u"无法生成字符串的结尾锚，迫使正则表达式来匹配整个字符串";
inline constexpr char16_t kWarnNoModifiers[] = u"无法生成需要设置所有匹配模式的模式修饰符";

}  // namespace vtq
