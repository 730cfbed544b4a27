#pragma once
// User-visible texts of the editor components, the text-cursor and text-layout
// configurations and the colour button.

namespace vtq::msg {

// Name of a text-cursor configuration that the settings file left unnamed
// (followed by its number from 1), and of one the dialog adds.
inline constexpr char16_t kCaretUnnamed[] = u"Caret ";
inline constexpr char16_t kCaretNew[] = u"新光标配置";
// Name of a text layout that the settings file left unnamed (followed by its number from 1).
inline constexpr char16_t kTextLayoutUnnamed[] = u"Text Layout ";
// The sample text of the text-cursor dialog.
inline constexpr char16_t kCaretSample[] = u"Latin العربية";

// The colour popup's entries.
inline constexpr char16_t kColorMore[] = u"更多的颜色";
inline constexpr char16_t kColorDefault[] = u"默认";

// Captions of the text-cursor dialog.
inline constexpr char16_t kCaretFormTitle[] = u"光标配置";
inline constexpr char16_t kCaretFormNew[] = u"新建";
inline constexpr char16_t kCaretFormDelete[] = u"删除";
inline constexpr char16_t kCaretFormUp[] = u"上移";
inline constexpr char16_t kCaretFormDown[] = u"下移";
inline constexpr char16_t kCaretFormName[] = u"名称:";
inline constexpr char16_t kCaretFormShape[] = u"形状";
inline constexpr char16_t kCaretFormBlinking[] = u"闪烁";
inline constexpr char16_t kCaretFormWidth[] = u"宽度:";
inline constexpr char16_t kCaretFormHeight[] = u"高度:";
inline constexpr char16_t kCaretFormFlagSize[] = u"标志大小:";
inline constexpr char16_t kCaretFormColor[] = u"颜色";
inline constexpr char16_t kCaretFormColorAlternate[] = u"交替颜色";
inline constexpr char16_t kCaretFormColorGhost[] = u"拖放光标颜色";
// The seven shapes and the three blinking styles, in the order of their stored values.
inline constexpr char16_t kCaretShape0[] = u"标准 Windows 光标";
inline constexpr char16_t kCaretShape1[] = u"字符前的竖线";
inline constexpr char16_t kCaretShape2[] = u"带键盘方向标志的竖线";
inline constexpr char16_t kCaretShape3[] = u"带文本方向标志的竖线";
inline constexpr char16_t kCaretShape4[] = u"字符下的横线";
inline constexpr char16_t kCaretShape5[] = u"字符上的半块";
inline constexpr char16_t kCaretShape6[] = u"整个字符上的块";
inline constexpr char16_t kCaretBlinking0[] = u"从不闪烁";
inline constexpr char16_t kCaretBlinking1[] = u"闪烁";
inline constexpr char16_t kCaretBlinking2[] = u"交替两种颜色";

}  // namespace vtq::msg
