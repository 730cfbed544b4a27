#pragma once
// User-visible texts of the platform's file and stream layer.

namespace vtq::msg {

inline constexpr char16_t kCannotCreateFile[] = u"无法创建文件\"%s\"。%s";
inline constexpr char16_t kCannotOpenFile[] = u"无法打开文件\"%s\"。%s";
inline constexpr char16_t kStreamReadError[] = u"流读取错误";
inline constexpr char16_t kStreamWriteError[] = u"流写入错误";

// Long paths.
inline constexpr char16_t kRelativePathTooLong[] =
    u"永远不能超过 260 个字符相对路径。路径\"%s\"超出此限制。";
inline constexpr char16_t kLongPathsDisabled[] =
    u"已禁用路径长度超过 260 个字符的支持。路径\"%s\"超出此限制。";

}  // namespace vtq::msg
