#pragma once
// The texts of the engine's target, backup and undo files.

namespace vtq::msg {

inline constexpr char16_t kCannotClearReadOnly[] = u"无法删除只读属性。";
inline constexpr char16_t kCannotCreateTargetFile[] = u"无法创建目标文件\"%s\"";
inline constexpr char16_t kCannotCreateTargetFolder[] = u"无法创建目标文件夹\"%s\"";
inline constexpr char16_t kCannotCreateBackupFolder[] = u"无法创建备份文件夹\"%s\"";
inline constexpr char16_t kCannotMoveTargetToBackup[] = u"无法重命名或将目标文件移到备份文件\"%s\"";
inline constexpr char16_t kTargetMayBeInUse[] = u"请确保目标文件未被另一应用程序使用";
// The "multi name" backups: the number, then the file name.
inline constexpr char16_t kBackupNumberedName[] = u"备份 %d 的";

}  // namespace vtq::msg
