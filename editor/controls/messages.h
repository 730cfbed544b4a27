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

// The print preview. The page label takes the current page and the page
// count; each pair of messages for a page the filter leaves out takes the
// page number in both lines.
inline constexpr char16_t kPreviewTitle[] = u"打印预览";
inline constexpr char16_t kPreviewFirstPage[] = u"第一页";
inline constexpr char16_t kPreviewPreviousPage[] = u"上一页";
inline constexpr char16_t kPreviewNextPage[] = u"下一页";
inline constexpr char16_t kPreviewLastPage[] = u"最后一页";
inline constexpr char16_t kPreviewZoomIn[] = u"放大";
inline constexpr char16_t kPreviewZoomOut[] = u"缩小";
inline constexpr char16_t kPreviewPrinter[] = u"打印机...";
inline constexpr char16_t kPreviewFrom[] = u"从:";
inline constexpr char16_t kPreviewTo[] = u"到:";
inline constexpr char16_t kPreviewAllPages[] = u"所有页面";
inline constexpr char16_t kPreviewOddPages[] = u"奇数页";
inline constexpr char16_t kPreviewEvenPages[] = u"偶数页";
inline constexpr char16_t kPreviewReversed[] = u"倒序打印";
inline constexpr char16_t kPreviewSelectionOnly[] = u"仅打印选定内容";
inline constexpr char16_t kPreviewPrint[] = u"打印";
inline constexpr char16_t kPreviewTextLayout[] = u"文本布局...";
inline constexpr char16_t kPreviewClose[] = u"关闭";
inline constexpr char16_t kPreviewPage[] = u"页 %1 / %2";
inline constexpr char16_t kPreviewOddOnly1[] = u"您选择只打印奇数页，并只打印页面%1。";
inline constexpr char16_t kPreviewOddOnly2[] = u"由于第%1是偶数，什么都不会被打印。";
inline constexpr char16_t kPreviewEvenOnly1[] = u"您选择只打印偶数页，并只打印页面%1。";
inline constexpr char16_t kPreviewEvenOnly2[] = u"由于页面%1是奇数，没有什么将被打印。";

// The text layout dialog.
inline constexpr char16_t kLayoutNew[] = u"新的文本布局配置";
inline constexpr char16_t kLayoutFormTitle[] = u"文本布局";
inline constexpr char16_t kLayoutFormName[] = u"名称:";
inline constexpr char16_t kLayoutFormNew[] = u"新建";
inline constexpr char16_t kLayoutFormDelete[] = u"删除";
inline constexpr char16_t kLayoutFormUp[] = u"上移";
inline constexpr char16_t kLayoutFormDown[] = u"下移";
inline constexpr char16_t kLayoutFormAdd[] = u"添加";
inline constexpr char16_t kLayoutFormEngine[] = u"布局和方向";
inline constexpr char16_t kLayoutFormUniscribeLTR[] = u"复杂脚本从左到右";
inline constexpr char16_t kLayoutFormUniscribeRTL[] = u"复杂脚本从右向左";
inline constexpr char16_t kLayoutFormLTR[] = u"左到右";
inline constexpr char16_t kLayoutFormLTRMono[] = u"等宽左到右";
inline constexpr char16_t kLayoutFormFullWidth[] = u"ASCII 字符与表意字符同宽";
inline constexpr char16_t kLayoutFormExtraHeight[] = u"额外字体高度:";
inline constexpr char16_t kLayoutFormExtraLineSpacing[] = u"额外行距:";
inline constexpr char16_t kLayoutFormExtraWidth[] = u"额外字符宽度:";
inline constexpr char16_t kLayoutFormPixels[] = u"像素";
inline constexpr char16_t kLayoutFormCaretMovement[] = u"光标移动";
inline constexpr char16_t kLayoutFormCaretMonoDi[] = u"左箭头键总是向左移动";
inline constexpr char16_t kLayoutFormCaretBiDi[] = u"双向光标移动";
inline constexpr char16_t kLayoutFormWordChars[] = u"单词字符";
inline constexpr char16_t kLayoutFormWordCharsWord[] = u"字母、数字和下划线";
inline constexpr char16_t kLayoutFormWordCharsSymbol[] = u"字母、数字、下划线和符号";
inline constexpr char16_t kLayoutFormWordCharsGraph[] = u"除空白以外的所有字符";
inline constexpr char16_t kLayoutFormCaretComplex[] = u"按复杂脚本分析单词";
inline constexpr char16_t kLayoutFormSelectWord[] = u"选择单词";
inline constexpr char16_t kLayoutFormSelectWordOnly[] = u"只选择单词";
inline constexpr char16_t kLayoutFormSelectTillNext[] = u"选择到下一个单词";
inline constexpr char16_t kLayoutFormFont[] = u"字体";
inline constexpr char16_t kLayoutFormBitmapFonts[] = u"允许位图字体";
inline constexpr char16_t kLayoutFormSize[] = u"大小:";
inline constexpr char16_t kLayoutFormBold[] = u"粗体";
inline constexpr char16_t kLayoutFormItalic[] = u"斜体";
inline constexpr char16_t kLayoutFormFallback[] = u"后备字体";
inline constexpr char16_t kLayoutFormCarets[] = u"文本光标";
inline constexpr char16_t kLayoutFormCaretInsert[] = u"插入模式:";
inline constexpr char16_t kLayoutFormCaretOverwrite[] = u"改写模式:";
// Shown in the font box for a layout whose font is not installed.
inline constexpr char16_t kLayoutFormMissingFont[] = u"Segoe UI";

}  // namespace vtq::msg
