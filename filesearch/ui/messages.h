#pragma once
// The GREP panel's texts.

namespace vtq {

// The target choices, by the purpose of the current action.
inline constexpr char16_t kLabelGREPTarget[] = u"目标︰";
inline constexpr char16_t kTargetTypeHint[] = u"选择要进行替换，在原始的文件中，或在该文件的副本。";
inline constexpr char16_t kTargetNoFile[] = u"不保存结果文件";
inline constexpr char16_t kTargetSingleFile[] = u"将结果保存到一个单独的文件";
inline constexpr char16_t kTargetFilePerFile[] = u"保存一个文件为每个搜索的文件";
inline constexpr char16_t kTargetModifyOriginal[] = u"修改原始文件";
inline constexpr char16_t kTargetCopyModified[] = u"只复制修改的文件";
inline constexpr char16_t kTargetCopyAll[] = u"将所有搜索的文件复制";

// The run, undo and backup actions: caption, and the hint as short hint,
// "|", long hint.
inline constexpr char16_t kActionPreview[] = u"预览";
inline constexpr char16_t kActionPreviewHint[] = u"预览 |Grep 而无需修改任何文件。";
inline constexpr char16_t kActionExecute[] = u"执行";
inline constexpr char16_t kActionExecuteHint[] = u"执行 |执行 grep 操作。";
inline constexpr char16_t kActionQuickExecute[] = u"快速执行";
inline constexpr char16_t kActionQuickExecuteHint[] = u"快速执行 |执行 grep 却没有列出单个匹配结果中。";
inline constexpr char16_t kActionUndo[] = u"撤消";
inline constexpr char16_t kActionUndoHint[] = u"撤消 |从他们的备份中还原所有已修改的文件。删除创建的所有文件。";
inline constexpr char16_t kActionWipeBackups[] = u"删除备份文件";
inline constexpr char16_t kActionWipeBackupsHint[] = u"删除备份文件 |删除所有的备份文件。删除备份后，此操作不能撤消。";

// The external editors' drop-down when there is nothing to edit.
inline constexpr char16_t kNoFilesToEdit[] = u"没有要编辑的文件";

}  // namespace vtq
