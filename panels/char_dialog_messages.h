/*
 * Supplies the Chinese window titles, labels and button texts of the two character maps and the
 * character-class dialog as UTF-16 constants; there is no logic here. The map forms turn the
 * captions they show into a QString whose length comes from the text itself, so a caption can grow
 * or shrink freely. As inline constexpr variables they can be included from several source files
 * without a duplicate definition.
 */
#pragma once
// Texts of the character maps and the character-class dialog: captions of
// their windows and controls.

namespace vtq {

inline constexpr char16_t kCapFormASCII[] = u"ASCII 字符";
inline constexpr char16_t kCapFormUnicode[] = u"Unicode 字符";
// Label texts carry their own closing mark, because TCharMapForm::Layout hands them to the QLabel
// unchanged; a new label needs it written here.
inline constexpr char16_t kCapCodePage[] = u"代码页︰";
inline constexpr char16_t kCapMapView[] = u"显示︰";
// The two modes exclude one another: these caption the radio pair that both maps share.
inline constexpr char16_t kCapRadioSingle[] = u"单个字符";
inline constexpr char16_t kCapRadioMulti[] = u"字符列表";
inline constexpr char16_t kCapBtnFont[] = u"字体...";
inline constexpr char16_t kCapBtnOk[] = u"确定";
inline constexpr char16_t kCapBtnCancel[] = u"取消";
inline constexpr char16_t kCapBtnHelp[] = u"帮助";
// The hint over a cell of the Unicode map: "\u", four digits, " (", decimal, ")".
inline constexpr char16_t kHintUnicodeCell[] = u"\\u%s (%d)";

inline constexpr char16_t kCapFormCharClass[] = u"字符类";
inline constexpr char16_t kCapRadioMatch[] = u"匹配以下任一字符";
inline constexpr char16_t kCapRadioNegated[] = u"匹配不在以下之列的字符";
inline constexpr char16_t kCapLabelChars[] = u"文本字符︰";
inline constexpr char16_t kCapLabelRanges[] = u"范围︰";
inline constexpr char16_t kCapLabelRangeTo[] = u"到";
inline constexpr char16_t kCapLabelASCII[] = u"ASCII 字符 (十六进制)︰";
inline constexpr char16_t kCapLabelUnicode[] = u"Unicode 字符 (十六进制)︰";
inline constexpr char16_t kCapLabelUnicodeCategory[] = u"Unicode 类别︰";
inline constexpr char16_t kCapLabelUnicodeScript[] = u"Unicode 脚本︰";
inline constexpr char16_t kCapLabelUnicodeBlock[] = u"Unicode 块︰";
inline constexpr char16_t kCapLabelPOSIX[] = u"POSIX 类︰";
inline constexpr char16_t kCapCheckWord[] = u"单词字符";
inline constexpr char16_t kCapCheckDigit[] = u"数字";
inline constexpr char16_t kCapCheckWhitespace[] = u"空白字符";
inline constexpr char16_t kCapCheckTab[] = u"选项卡";
inline constexpr char16_t kCapCheckCR[] = u"回车";
inline constexpr char16_t kCapCheckLF[] = u"换行符";
inline constexpr char16_t kCapLabelOther[] = u"其他类项︰";
inline constexpr char16_t kCapRadioSubtract[] = u"减去";
inline constexpr char16_t kCapRadioIntersect[] = u"交集";
inline constexpr char16_t kCapLabelOperand[] = u"第二个类︰";
inline constexpr char16_t kCapBtnClear[] = u"清除";
inline constexpr char16_t kCapBtnPick[] = u"...";

}  // namespace vtq
