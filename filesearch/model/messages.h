#pragma once
// Texts of the file-search model.

namespace vtq::msg {

inline constexpr char16_t kHideBackupsDescription[] = u"隐藏所有文件和文件夹，看起来像备份副本或者工作副本。";
inline constexpr char16_t kHideVersionControlDescription[] = u"隐藏所有文件夹使用的版本控制系统。";
inline constexpr char16_t kHideAttributesDescription[] = u"此外隐藏所有文件和文件夹具有隐藏或系统属性集。";

}  // namespace vtq::msg
