/*
 * Holds the Chinese texts for undo and redo commands, the caption and description of each kind of
 * undo item, and two error texts, all as UTF-16 constants. Texts with a placeholder are templates
 * to be filled in before display, and the others can be shown as they are. Rewording a template
 * must keep its placeholders, because the arguments are supplied elsewhere. Being inline, each
 * constant is one shared object however many sources include the header.
 */
#pragma once
// User-visible texts of the editor core.

namespace vtq::msg {

// --- Undo and redo actions ---
inline constexpr char16_t kUndoHintNoUndo[] = u"目前，还有什么可撤消";
// The counterpart for redo: it says that no undone operation is there to be redone.
inline constexpr char16_t kUndoHintNoRedo[] = u"目前没有撤消的操作，可重做";
inline constexpr char16_t kUndoNothing[] = u"< 无 >";
// The action's name goes in at the placeholder. Undo texts have it last and redo texts first, so a
// name cannot simply be appended to a fixed prefix.
inline constexpr char16_t kUndoCaption[] = u"撤消 %s";
inline constexpr char16_t kRedoCaption[] = u"%S 的重做";
// The caption, hint and long caption have equal wording at present but stay separate constants, so
// one can be reworded without touching the other two.
inline constexpr char16_t kUndoHint[] = u"撤消 %s";
inline constexpr char16_t kRedoHint[] = u"%S 的重做";
inline constexpr char16_t kUndoLongCaption[] = u"撤消 %s";
inline constexpr char16_t kRedoLongCaption[] = u"%S 的重做";

// --- Editor undo items: caption, description ---
inline constexpr char16_t kUndoCaretMoveCaption[] = u"光标移动";
// Caret moves, selections and focus changes alter no text, so their descriptions quote none and
// need no formatting.
inline constexpr char16_t kUndoCaretMoveDescription[] = u"文本光标的运动";
inline constexpr char16_t kUndoSelectionCaption[] = u"选择";
inline constexpr char16_t kUndoSelectionDescription[] = u"选择文本的一部分";
inline constexpr char16_t kUndoSetActiveViewCaption[] = u"重点编辑器";
inline constexpr char16_t kUndoSetActiveViewDescription[] = u"键盘焦点给其他编辑器";

inline constexpr char16_t kUndoDeleteSelectionCaption[] = u"删除所选内容";
// Descriptions of edits often quote the affected text between escaped quotation marks. The
// quotation marks belong to the template, so the argument is passed without them.
inline constexpr char16_t kUndoDeleteSelectionDescription[] = u"删除所选的文本\"%s\"";
inline constexpr char16_t kUndoTruncateLineCaption[] = u"截断线";
inline constexpr char16_t kUndoTruncateLineDescription[] = u"删除行读取\"%s\"的结尾";
inline constexpr char16_t kUndoTruncateWordCaption[] = u"截形的词";
inline constexpr char16_t kUndoTruncateWordDescription[] = u"删除读取\"%s\"的词的结尾";
inline constexpr char16_t kUndoBeheadLineCaption[] = u"开始删除行";
inline constexpr char16_t kUndoBeheadLineDescription[] = u"删除线开始\"%s\"";
inline constexpr char16_t kUndoBeheadWordCaption[] = u"删除词开始";
inline constexpr char16_t kUndoBeheadWordDescription[] = u"删除词开始\"%s\"";
inline constexpr char16_t kUndoDeleteLineCaption[] = u"删除线";
inline constexpr char16_t kUndoDeleteLineDescription[] = u"删除行\"%s\"";
inline constexpr char16_t kUndoPasteCaption[] = u"粘贴";
inline constexpr char16_t kUndoPasteDescription[] = u"粘贴\"%s\"";
inline constexpr char16_t kUndoPasteSwapCaption[] = u"换用剪贴板";
// Swapping with the clipboard involves two texts, so the placeholders carry the indexes 0 and 1.
// The other descriptions take one argument or none.
inline constexpr char16_t kUndoPasteSwapDescription[] = u"换用\"%0: s\"剪贴板中的文本与\"%1: s\"";
inline constexpr char16_t kUndoDuplicateLineCaption[] = u"重复的行";
inline constexpr char16_t kUndoDuplicateLineDescription[] = u"复制行\"%s\"";
inline constexpr char16_t kUndoTypingCaption[] = u"打字";
inline constexpr char16_t kUndoTypingDescription[] = u"键入\"%s\"";
inline constexpr char16_t kUndoBackspaceCaption[] = u"退格键";
inline constexpr char16_t kUndoBackspaceDescription[] = u"退格键，删除\"%s\"";
inline constexpr char16_t kUndoDeleteCaption[] = u"删除";
inline constexpr char16_t kUndoDeleteDescription[] = u"删除\"%s\"";
inline constexpr char16_t kUndoReplaceMatchCaption[] = u"替换";
// A fixed text without a placeholder: the replaced match is not quoted.
inline constexpr char16_t kUndoReplaceMatchDescription[] = u"替换搜索匹配";
inline constexpr char16_t kUndoCutAllCaption[] = u"切割与匹配";
inline constexpr char16_t kUndoReplaceAllCaption[] = u"全部替换";
// Cutting all and replacing all can touch many matches, so these two descriptions speak of all
// matches and quote none of them.
inline constexpr char16_t kUndoCutAllDescription[] = u"切割所有搜索匹配项";
inline constexpr char16_t kUndoReplaceAllDescription[] = u"替换所有搜索匹配项";
inline constexpr char16_t kUndoDragDropCaption[] = u"拖放";
inline constexpr char16_t kUndoDragDropDescription[] = u"拖动并删除\"%s\"";
inline constexpr char16_t kUndoDuplicateSelectionCaption[] = u"重复块";
inline constexpr char16_t kUndoDuplicateSelectionDescription[] = u"复制选定的文本";
inline constexpr char16_t kUndoMoveSelectionCaption[] = u"移动块";
inline constexpr char16_t kUndoMoveSelectionDescription[] = u"将选定的文本移动";
inline constexpr char16_t kUndoSwapSelectionsCaption[] = u"交换的选择";
inline constexpr char16_t kUndoSwapSelectionsDescription[] = u"这两个选项的内容，交换";
inline constexpr char16_t kUndoNewLineCaption[] = u"换行符";
inline constexpr char16_t kUndoNewLineDescription[] = u"插入一个换行符";
inline constexpr char16_t kUndoPageBreakCaption[] = u"分页符";
inline constexpr char16_t kUndoPageBreakDescription[] = u"插入分页符";
// The one undo item caption with a placeholder, so it has to be formatted like a description
// before it is shown.
inline constexpr char16_t kUndoInsertDataCaption[] = u"请插入 %s";
inline constexpr char16_t kUndoInsertDataDescription[] = u"从 %s 插入数据";
inline constexpr char16_t kUndoInsertFileCaption[] = u"插入文件";
// The file goes in without quotation marks, unlike the quoted document text in other descriptions.
inline constexpr char16_t kUndoInsertFileDescription[] = u"插入文件 %s";
inline constexpr char16_t kUndoUppercaseCaption[] = u"大写";
// The four case conversions each quote the selection in their description, so all four take one
// argument.
inline constexpr char16_t kUndoUppercaseDescription[] = u"将选择\"%s\"转换为大写";
inline constexpr char16_t kUndoLowercaseCaption[] = u"小写";
inline constexpr char16_t kUndoLowercaseDescription[] = u"选择\"%s\"转换为小写";
inline constexpr char16_t kUndoTitleCaseCaption[] = u"首字母大写";
inline constexpr char16_t kUndoTitleCaseDescription[] = u"选择\"%s\"转换成首字母大写 （标题）";
inline constexpr char16_t kUndoInvertCaseCaption[] = u"反转案例";
inline constexpr char16_t kUndoInvertCaseDescription[] = u"反转的一例选择\"%s\"";
inline constexpr char16_t kUndoMatchingBracketCaption[] = u"插入匹配的括号";
// The argument is the inserted bracket itself.
inline constexpr char16_t kUndoMatchingBracketDescription[] = u"插入匹配的括号\"%s\"";

// An operation that a kind of editor does not offer: class and operation.
inline constexpr char16_t kAbstractError[] = u"抽象错误 (%s.%s)";
// Complete as it stands, with no argument. It names the Windows GDI call that measures a string
// and is not translated.
inline constexpr char16_t kTextExtentFailed[] = u"GetTextExtentPoint32W failed twice";

}  // namespace vtq::msg
