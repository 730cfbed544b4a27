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

// Captions of the text-encoding dialog.
inline constexpr char16_t kDataFormatTitle[] = u"文本编码";
inline constexpr char16_t kDataFormatOriginal[] = u"原始文本:";
inline constexpr char16_t kDataFormatCurrent[] = u"当前编码:";
inline constexpr char16_t kDataFormatFont[] = u"字体...";
inline constexpr char16_t kDataFormatMethod[] = u"方法";
inline constexpr char16_t kDataFormatInterpret[] = u"将数据解释为另一种编码（数据保持不变，只改变显示）";
inline constexpr char16_t kDataFormatEncode[] = u"将数据编码为另一种编码（新编码无法表示的字符将变为问号）";
inline constexpr char16_t kDataFormatList[] = u"编码:";
inline constexpr char16_t kDataFormatResult[] = u"结果:";
inline constexpr char16_t kDataFormatUnconverted[] = u"某些字符无法以此编码表示，已替换为问号。";
// The three captions shown for an encoding that is converted for editing:
// argument 0 the program's name and 1 the encoding's short name; argument 0
// the encoding's short name.
inline constexpr char16_t kDataFormatConversion1[] = u"%0: s 不能使用编辑文件 %1: s 直接编码。";
inline constexpr char16_t kDataFormatConversion2[] = u"此文件将转换为 Unicode 进行编辑。";
inline constexpr char16_t kDataFormatConversion3[] = u"它将被转换回 %0: s 当您保存该文件。";

// The printers' errors.
inline constexpr char16_t kNoPrinterFound[] = u"No printer found";
inline constexpr char16_t kCannotPrintEmptyText[] = u"Cannot print empty text";
inline constexpr char16_t kPageTooSmall[] = u"Page too small to print text";
inline constexpr char16_t kPrinterStartFailed[] = u"The printer could not start the print job";

}  // namespace vtq::msg
