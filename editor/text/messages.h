/*
 * Supplies the Chinese captions and longer descriptions of undo steps (tab replacement, line-break
 * conversion, prefixing, indenting) as UTF-16 constants, inline so that several source files can
 * include them without duplicate definitions.
 */
#pragma once
// The texts of the text editor object that users see.

namespace vtq::msg {

// An array, not a pointer: its size counts the closing zero, so a length taken from it is one unit
// more than the text.
inline constexpr char16_t kUndoTabsToSpacesCaption[] = u"选项卡-> 空间";
inline constexpr char16_t kUndoTabsToSpacesDescription[] = u"所有制表符都替换为适当的空格数";
inline constexpr char16_t kUndoLineBreaksWindowsCaption[] = u"将转换为 Windows";
inline constexpr char16_t kUndoLineBreaksUnixCaption[] = u"转换为 UNIX";
inline constexpr char16_t kUndoLineBreaksMacintoshCaption[] = u"转换为 Macintosh";
inline constexpr char16_t kUndoLineBreaksWindowsDescription[] = u"转换线分成 DOS 和 Windows 格式 (CR LF)";
inline constexpr char16_t kUndoLineBreaksUnixDescription[] = u"转换线分成 UNIX/Linux 格式 (LF 只)";
inline constexpr char16_t kUndoLineBreaksMacintoshDescription[] = u"转换线分成 Macintosh 格式 （仅回车符）";

}  // namespace vtq::msg

namespace vtq::msg {

// The one step here with a caption but no description to pair with it.
inline constexpr char16_t kUndoPrefixSelectionCaption[] = u"前缀块";

}  // namespace vtq::msg

namespace vtq::msg {

inline constexpr char16_t kUndoIndentSelectionCaption[] = u"缩进";
inline constexpr char16_t kUndoIndentSelectionDescription[] = u"缩进选定的文本";
inline constexpr char16_t kUndoOutdentSelectionCaption[] = u"升级";
inline constexpr char16_t kUndoOutdentSelectionDescription[] = u"升级所选的文本";

}  // namespace vtq::msg
