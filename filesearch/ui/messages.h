/*
 * Holds the GREP panel's user-visible texts as UTF-16 constants, so the code that builds menus and
 * dialogs carries no wording of its own. Some texts are shown as they are; others are patterns
 * whose places are filled at run time, "%s" in order and "%0:s" or "%1:s" by argument index. A
 * translation may move the indexed places about, but their numbers must go on matching the
 * argument order at the call. Being inline constexpr, the constants can be included from several
 * source files without clashing definitions.
 */
#pragma once
// The GREP panel's texts.

namespace vtq {

// The target choices, by the purpose of the current action.
inline constexpr char16_t kLabelGREPTarget[] = u"目标︰";
inline constexpr char16_t kTargetTypeHint[] = u"选择要进行替换，在原始的文件中，或在该文件的副本。";
// This choice and the next two speak of where found results are saved.
inline constexpr char16_t kTargetNoFile[] = u"不保存结果文件";
inline constexpr char16_t kTargetSingleFile[] = u"将结果保存到一个单独的文件";
inline constexpr char16_t kTargetFilePerFile[] = u"保存一个文件为每个搜索的文件";
// From here the choices speak of replacing: in the original files, in copies of the changed files
// only, or in copies of every searched file.
inline constexpr char16_t kTargetModifyOriginal[] = u"修改原始文件";
inline constexpr char16_t kTargetCopyModified[] = u"只复制修改的文件";
inline constexpr char16_t kTargetCopyAll[] = u"将所有搜索的文件复制";

// The run, undo and backup actions: caption, and the hint as short hint,
// "|", long hint.
inline constexpr char16_t kActionPreview[] = u"预览";
// Split at the bar, this gives the short hint "预览 " with its trailing space, and the long hint
// after it. A second bar in the text would make the split ambiguous.
inline constexpr char16_t kActionPreviewHint[] = u"预览 |Grep 而无需修改任何文件。";
inline constexpr char16_t kActionExecute[] = u"执行";
inline constexpr char16_t kActionExecuteHint[] = u"执行 |执行 grep 操作。";
inline constexpr char16_t kActionQuickExecute[] = u"快速执行";
// The long hint tells how this differs from the plain run: the single matches are not listed.
inline constexpr char16_t kActionQuickExecuteHint[] = u"快速执行 |执行 grep 却没有列出单个匹配结果中。";
inline constexpr char16_t kActionUndo[] = u"撤消";
// As the text tells the user, undoing restores modified files from their backups and deletes
// created files, so it depends on the backups still being there.
inline constexpr char16_t kActionUndoHint[] = u"撤消 |从他们的备份中还原所有已修改的文件。删除创建的所有文件。";
inline constexpr char16_t kActionWipeBackups[] = u"删除备份文件";
// The warning belongs with the undo text above: once the backups are deleted, the operation can no
// longer be undone.
inline constexpr char16_t kActionWipeBackupsHint[] = u"删除备份文件 |删除所有的备份文件。删除备份后，此操作不能撤消。";

// The external editors' drop-down when there is nothing to edit.
inline constexpr char16_t kNoFilesToEdit[] = u"没有要编辑的文件";

// The panel's labels, check boxes, buttons and hints.
inline constexpr char16_t kLabelGREPFolders[] = u"文件夹︰";
inline constexpr char16_t kLabelGREPMasks[] = u"文件掩码︰";
inline constexpr char16_t kLabelGREPBackup[] = u"备份︰";
inline constexpr char16_t kFoldersHint[] = u"要搜索的文件夹的列表。";
inline constexpr char16_t kMasksHint[] = u"文件掩码来选择要搜索的文件的列表。";
inline constexpr char16_t kBrowseHint[] = u"选择要搜索的文件夹。";
inline constexpr char16_t kTargetLocationHint[] = u"要存储在目标文件的文件夹。";
inline constexpr char16_t kBtnTargetLocationHint[] = u"选择要存储在目标文件的文件夹。";
inline constexpr char16_t kBtnBackupLocationHint[] = u"选择要存储备份文件的文件夹。";
inline constexpr char16_t kBackupLocationHint[] = u"要存储备份文件的文件夹。";
inline constexpr char16_t kCheckRecurse[] = u"递归子文件夹";
inline constexpr char16_t kCheckRecurseHint[] = u"搜索指定文件夹的子文件夹中的文件。";
inline constexpr char16_t kCheckMaskInvert[] = u"反相蒙版";
inline constexpr char16_t kCheckMaskInvertHint[] = u"搜索不匹配的文件掩码，而不是由它们匹配的文件的文件。";
inline constexpr char16_t kCheckBinary[] = u"包含二进制文件";
inline constexpr char16_t kCheckBinaryHint[] = u"搜索通过二进制文件和文本文件。";
inline constexpr char16_t kCheckLines[] = u"基于行的";
inline constexpr char16_t kCheckLinesHint[] = u"过程线，而不是一次通过整个文件搜索的每个文件。";
inline constexpr char16_t kCheckInvert[] = u"反演结果";
inline constexpr char16_t kCheckInvertHint[] = u"显示行不匹配正则表达式的相反显示正则表达式的匹配。";

// The backup choices, by item index.
inline constexpr const char16_t* kBackupItems[7] = {
    u"没有备份", u"单 *.bak", u"单 *.~ *", u"多.bak，.bak2，......", u"多\"备份 N 的......\"", u"相同的文件名",
    u"隐藏的历史"};

// The other actions.
inline constexpr char16_t kActionAbort[] = u"中止";
inline constexpr char16_t kActionAbortHint[] = u"中止 |中止 grep 操作。";
inline constexpr char16_t kActionClear[] = u"明确";
inline constexpr char16_t kActionClearHint[] = u"明确 |清除的 grep 行动和结果。";
inline constexpr char16_t kActionOpen[] = u"开放";
// Here the short hint is not the caption ("打开行动" against "开放"), so hints cannot be built from
// captions; the save and export actions differ in the same way.
inline constexpr char16_t kActionOpenHint[] = u"打开行动 |打开 Vantorique grep 操作文件。";
inline constexpr char16_t kActionSave[] = u"保存";
inline constexpr char16_t kActionSaveHint[] = u"拯救行动 |Grep 将设置保存到 Vantorique grep 操作文件。";
inline constexpr char16_t kActionExport[] = u"出口";
inline constexpr char16_t kActionExportHint[] = u"导出结果 |将 grep 结果保存到文本文件或 HTML 文件。";
inline constexpr char16_t kActionBrontavel[] = u"Brontavel";
inline constexpr char16_t kActionBrontavelHint[] = u"开始 Brontavel |与 Brontavel 使用正则表达式。";

// The dialogs: titles and filters.
inline constexpr char16_t kDialogGREPOpenTitle[] = u"打开 GREP 行动";
inline constexpr char16_t kDialogGREPSaveTitle[] = u"保存 GREP 行动";
// Description and pattern alternate between the bars, so this is two filters: "*.vqg" files, then
// all files.
inline constexpr char16_t kDialogGREPFilter[] = u"Vantorique grep actions|*.vqg|All Files|*.*";
inline constexpr char16_t kDialogGREPTargetTitle[] = u"要收集搜索匹配的目标文件";
inline constexpr char16_t kDialogGREPTargetFilter[] = u"Text files|*.txt|All files|*.*";
inline constexpr char16_t kDialogExportTitle[] = u"将结果导出到文本、 HTML 或 RTF 文件";
inline constexpr char16_t kDialogExportFilter[] =
    u"文本文件 | *.txt |HTML 文件 | *.html; *.htm |RTF 文件 | *.rtf |所有文件 | *.*";
// TSaveDataFormatDialog puts this beside its list of encodings.
inline constexpr char16_t kLabelEncoding[] = u"编码︰";

// The message boxes.
inline constexpr char16_t kMsgReopenCaption[] = u"重新打开文件";
// The place comes first because the sentence opens with the file it speaks of.
inline constexpr char16_t kFileGone[] = u"%s 似乎并不存在任何更长";
inline constexpr char16_t kMsgErrorRegexCaption[] = u"无效的正则表达式";
// The buttons "取消", "重试" and "还行" are the shell's.
inline constexpr char16_t kBtnTutorial[] = u"教程";
inline constexpr char16_t kHistoryGREPColumn[] = u"Vantorique GREP 行动";

// Progress.
inline constexpr char16_t kPreparing[] = u"正在准备...";
inline constexpr char16_t kGlobbedText[] = u"Globbed %%文件 （到 grep 的 %）";
inline constexpr char16_t kGreppedText[] = u"Grepped %%%%文件，";
// Starts with a semicolon because it reads as the tail of a longer progress line.
inline constexpr char16_t kStillGlobbingText[] = u";仍然是通配符";
inline constexpr char16_t kStageAddingFiles[] = u"将文件添加到结果...";
inline constexpr char16_t kStageTrimming[] = u"修剪匹配所需的最小次数少于...";
inline constexpr char16_t kStageSavingTargets[] = u"正在保存目标文件...";
inline constexpr char16_t kStageUpdatingSelection[] = u"正在更新文件选择器...";
inline constexpr char16_t kScanningFolders[] =
    u"扫描的驱动器和文件夹标记在文件选择器来获取需要通过搜索的文件的列表...";
inline constexpr char16_t kActionUndone[] = u"行动已撤消";

// GREP files and the engine set-up.
inline constexpr char16_t kNotAGREPFile[] = u"您选择的文件不是一个 Vantorique GREP 文件";
inline constexpr char16_t kGREPFileNewer[] =
    u"您选择 Vantorique GREP 文件是使用较新版本的 vantorique 时创建的。请升级您的 Vantorique 在 %s 的副本";
inline constexpr char16_t kFolderMissing[] = u"文件夹 %s 不存在";

// The external editors' drop-down.
inline constexpr char16_t kOpenWith[] = u"打开 %0:s 与 %1:s";
inline constexpr char16_t kOpenWithHint[] = u"打开文件 %0:s 与 %1:s 是默认应用程序打开这种文件在您的计算机上。";
// Takes the same two arguments as the open caption, with the editing program as 1.
inline constexpr char16_t kEditWith[] = u"编辑 %0:s 与 %1:s";
inline constexpr char16_t kEditWithHint[] = u"编辑文件 %0:s 与 %1:s 即为编辑这种文件在您的计算机上的默认应用程序。";
// Only the file's name is filled in; the editor's name is part of the wording. The hint below
// takes both, the editor's name as 1.
inline constexpr char16_t kEditInPagrune[] = u"与 Pagrune 编辑 %s";
inline constexpr char16_t kEditInPagruneHint[] = u"编辑文件 %0:s 与 %1:s。";
// Used without formatting, so a place put in here would show as typed. The hint below is formatted
// and gets kPagrune.
inline constexpr char16_t kEditMatchedFiles[] = u"编辑与 Pagrune 匹配的文件";
inline constexpr char16_t kEditMatchedFilesHint[] =
    u"使用 %s 来编辑当前显示在结果面板的 Brontavel 行动中找到匹配项，其中搜索的所有文件。";
inline constexpr char16_t kEditTargetFiles[] = u"编辑目标文件与 Pagrune";
inline constexpr char16_t kEditTargetFilesHint[] =
    u"使用 %s 来编辑创建或覆盖在 Brontavel 行动目前显示在结果面板中的所有文件。";
// Filled with the parent folder's own name, not its full path; the name is empty when the file's
// node has no parent.
inline constexpr char16_t kBrowseFolder[] = u"浏览文件夹 %s";
inline constexpr char16_t kBrowseFolderHint[] = u"在 Windows 资源管理器中打开文件夹 %s";
inline constexpr char16_t kEditInVantorique[] = u"在 Vantorique 中编辑 %s";
inline constexpr char16_t kEditInVantoriqueHint[] = u"测试面板在 Vantorique 上装载 %s";
// Display text only: it fills the hints above. The socket and executable names used to reach the
// editor are written out separately, so changing this does not affect them.
inline constexpr char16_t kPagrune[] = u"Pagrune";

}  // namespace vtq
