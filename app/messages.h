#pragma once
// The main window's own texts.

namespace vtq {

inline constexpr char16_t kAppTitle[] = u"Vantorique";
inline constexpr char16_t kMainWindowClassName[] = u"TFormVantorique";
// Said once at the start after a settings file that could not be read was
// kept aside; %s is where it now is.
inline constexpr char16_t kMsgSettingsDamaged[] =
    u"无法读取设置文件，程序已使用默认设置。原来的设置文件已保存为\"%s\"。";

// Captions of the ten dock panels.
inline constexpr char16_t kPanelRegexCaption[] = u"正则表达式";
inline constexpr char16_t kPanelHistoryCaption[] = u"历史";
inline constexpr char16_t kPanelCreateCaption[] = u"创建";
inline constexpr char16_t kPanelConvertCaption[] = u"转换";
inline constexpr char16_t kPanelTestCaption[] = u"测试";
inline constexpr char16_t kPanelDebugCaption[] = u"调试";
inline constexpr char16_t kPanelUseCaption[] = u"使用";
inline constexpr char16_t kPanelLibraryCaption[] = u"图书馆";
inline constexpr char16_t kPanelGREPCaption[] = u"GREP";
inline constexpr char16_t kPanelForumCaption[] = u"论坛";

inline constexpr char16_t kTestResultCaption[] = u"测试结果";

}  // namespace vtq

namespace vtq {

// The label of a history entry without a description.
inline constexpr char16_t kHistoryLabel[] = u"正则表达式 %d";

}  // namespace vtq

namespace vtq {

// The first item of every preset combo opens the preset dialog; its shortcut
// text follows the caption.
inline constexpr char16_t kFlavorMenuShortCut[] = u"Alt+F1";

// The items of the mode, detail, scope and convert combos.
inline constexpr char16_t kLooseHelpful[] = u"有益";
inline constexpr char16_t kLooseStrict[] = u"严格";
inline constexpr char16_t kCreateDetailSummary[] = u"简介";
inline constexpr char16_t kCreateDetailDetailed[] = u"详细";

// The Create panel's undo steps: the caption and hint of an inserted or
// edited token, %s its description.
inline constexpr char16_t kUndoInsertRegexTokenCaption[] = u"请插入 %s";
inline constexpr char16_t kUndoInsertRegexTokenHint[] = u"插入标记的正则表达式: %s";
inline constexpr char16_t kUndoEditRegexTokenCaption[] = u"编辑 %s";
inline constexpr char16_t kUndoEditRegexTokenHint[] = u"编辑的正则表达式标记: %s";
inline constexpr char16_t kUndoInsertReplaceTokenHint[] = u"插入替换令牌: %s";
inline constexpr char16_t kUndoEditReplaceTokenHint[] = u"编辑替换令牌: %s";
// A whole regex or replacement pasted over the old one.
inline constexpr char16_t kUndoPasteRegexCaption[] = u"粘贴的正则表达式";
inline constexpr char16_t kUndoPasteRegexHint[] = u"粘贴新的正则表达式";
inline constexpr char16_t kUndoPasteReplaceCaption[] = u"粘贴替换";
inline constexpr char16_t kUndoPasteReplaceHint[] = u"粘贴新的替换文本";

// The export of the regex tree: its actions, the file dialogs and the
// footer of an HTML page.
inline constexpr char16_t kActionExport[] = u"导出...";
inline constexpr char16_t kActionExportClipboard[] = u"导出到剪贴板...";
inline constexpr char16_t kDialogCreateExportTXT[] = u"导出正则表达式树";
inline constexpr char16_t kDialogCreateExportHTML[] = u"将正则表达式树导出为 HTML";
inline constexpr char16_t kFilterCreateExportTXT[] = u"Text Files (*.txt);;All Files (*)";
inline constexpr char16_t kFilterCreateExportHTML[] = u"HTML Files (*.htm *.html);;All Files (*)";
inline constexpr char16_t kExportOptionsHTML[] = u"选项";
inline constexpr char16_t kExportFooterHTML[] =
    u"用 <A HREF=\"https://www.kavrel.example/vantorique/\">Vantorique</A> 创建";

// The descriptions of the tokens the Create panel inserts and edits.
inline constexpr char16_t kInsText[] = u"文本";
inline constexpr char16_t kInsTab[] = u"选项卡";
inline constexpr char16_t kInsCR[] = u"回车";
inline constexpr char16_t kInsLF[] = u"换行符";
inline constexpr char16_t kInsBell[] = u"贝尔";
inline constexpr char16_t kInsBackspace[] = u"退格键";
inline constexpr char16_t kInsESC[] = u"逃生";
inline constexpr char16_t kInsFF[] = u"窗体饲料";
inline constexpr char16_t kInsVT[] = u"垂直制表符";
inline constexpr char16_t kInsCRLF[] = u"回车符和换行符";
inline constexpr char16_t kInsLineBreakAny[] = u"换行符";
inline constexpr char16_t kInsAnyChar[] = u"不换行";
inline constexpr char16_t kInsNonLF[] = u"任何字符";
inline constexpr char16_t kInsASCII[] = u"ASCII 字符";
inline constexpr char16_t kInsUnicode[] = u"Unicode 字符";
inline constexpr char16_t kInsUnicodeCategory[] = u"Unicode 类别";
inline constexpr char16_t kInsUnicodeScript[] = u"Unicode 脚本";
inline constexpr char16_t kInsUnicodeBlock[] = u"Unicode 块";
inline constexpr char16_t kInsUnicodeGrapheme[] = u"Unicode 字形";
inline constexpr char16_t kInsWord[] = u"单词字符";
inline constexpr char16_t kInsNonWord[] = u"非单词字符";
inline constexpr char16_t kInsDigit[] = u"数字";
inline constexpr char16_t kInsNonDigit[] = u"非数字";
inline constexpr char16_t kInsWhitespace[] = u"空白字符";
inline constexpr char16_t kInsNonWhitespace[] = u"非空白字符";
inline constexpr char16_t kInsHexDigit[] = u"十六进制数字";
inline constexpr char16_t kInsNonHexDigit[] = u"非十六进制数字";
inline constexpr char16_t kInsHorizontal[] = u"水平间距字符";
inline constexpr char16_t kInsNonHorizontal[] = u"非水平空格字符";
inline constexpr char16_t kInsVertical[] = u"垂直空格字符";
inline constexpr char16_t kInsNonVertical[] = u"非垂直空格字符";
inline constexpr char16_t kInsXMLInitial[] = u"在 XML 名称中的初始字符";
inline constexpr char16_t kInsNonXMLInitial[] = u"不在 XML 名称中的初始字符";
inline constexpr char16_t kInsXMLConsecutive[] = u"XML 名称中的连续字符";
inline constexpr char16_t kInsNonXMLConsecutive[] = u"XML 名称中不连续的字符";
inline constexpr char16_t kInsCharClass[] = u"字符类";
inline constexpr char16_t kInsPOSIX[] = u"POSIX 类";
inline constexpr char16_t kInsAnchorStart[] = u"开始的字符串锚";
inline constexpr char16_t kInsAnchorEnd[] = u"结束了字符串锚";
inline constexpr char16_t kInsCaret[] = u"行首锚点";
inline constexpr char16_t kInsDollar[] = u"行末锚点";
inline constexpr char16_t kInsWordBoundary[] = u"单词边界";
inline constexpr char16_t kInsNonWordBoundary[] = u"非字边界";
inline constexpr char16_t kInsAttemptStart[] = u"开始尝试锚";
inline constexpr char16_t kInsContinue[] = u"结束了最后一场比赛锚";
inline constexpr char16_t kInsAlternation[] = u"交替";
inline constexpr char16_t kInsQuantifier[] = u"限定符";
inline constexpr char16_t kInsNumberedGroup[] = u"捕获组";
inline constexpr char16_t kInsNamedGroup[] = u"命名捕获组";
inline constexpr char16_t kInsNonCapturingGroup[] = u"非捕获组";
inline constexpr char16_t kInsAtomicGroup[] = u"原子组";
inline constexpr char16_t kInsPositiveLookahead[] = u"正向预测先行";
inline constexpr char16_t kInsNegativeLookahead[] = u"负预测先行";
inline constexpr char16_t kInsPositiveLookbehind[] = u"积极的预测先行";
inline constexpr char16_t kInsNegativeLookbehind[] = u"负预测先行";
inline constexpr char16_t kInsBackreference[] = u"反向引用";
inline constexpr char16_t kInsRecurse[] = u"递归";
inline constexpr char16_t kInsCall[] = u"子程序调用";
inline constexpr char16_t kInsKeep[] = u"保持";
inline constexpr char16_t kInsComment[] = u"评论";
inline constexpr char16_t kInsModeModifier[] = u"模式修饰符";
inline constexpr char16_t kInsWholeMatch[] = u"整场比赛";
inline constexpr char16_t kInsHighestGroup[] = u"最后一个反向引用";
inline constexpr char16_t kInsSubjectLeft[] = u"除左";
inline constexpr char16_t kInsSubjectRight[] = u"有权";
inline constexpr char16_t kInsSubject[] = u"整个课题";
inline constexpr char16_t kInsLiteralChar[] = u"原义字符";
inline constexpr char16_t kInsIgnoredChar[] = u"忽略字符";
inline constexpr char16_t kInsBackslash[] = u"反斜杠";
inline constexpr char16_t kInsDollarSign[] = u"美元";

// The insert-token menus of the Create panel and their sub-menus.
inline constexpr char16_t kMenuInsertTokenRegex[] = u"插入标记";
inline constexpr char16_t kMenuInsertTokenReplace[] = u"插入替换标记";
inline constexpr char16_t kMenuInsertNonPrintable[] = u"非打印字符";
inline constexpr char16_t kMenuInsertUnicode[] = u"Unicode";
inline constexpr char16_t kMenuInsertShorthand[] = u"速记字符类";
inline constexpr char16_t kMenuInsertAnchors[] = u"锚";
inline constexpr char16_t kMenuInsertLookaround[] = u"环视";
inline constexpr char16_t kMenuInsertModes[] = u"模式修饰符";
// Captions that tell apart items whose descriptions are alike.
inline constexpr char16_t kCapInsertAnchorRealEnd[] = u"字符串的最末尾锚";
inline constexpr char16_t kCapInsertWordStart[] = u"单词开头";
inline constexpr char16_t kCapInsertWordEnd[] = u"单词结尾";
inline constexpr char16_t kCapInsertNegativeLookbehind[] = u"负向后顾";
inline constexpr char16_t kCapInsertModeOn[] = u"打开模式 %s";
inline constexpr char16_t kCapInsertModeOff[] = u"关闭模式 %s";
inline constexpr char16_t kTestScopeFile[] = u"整个文件";
inline constexpr char16_t kTestScopePage[] = u"页的页";
inline constexpr char16_t kTestScopeLine[] = u"逐行";
inline constexpr char16_t kConvertKeepComments[] = u"保留意见";
inline constexpr char16_t kConvertStripComments[] = u"条评论";
inline constexpr char16_t kConvertExactSpacing[] = u"精确间距";
inline constexpr char16_t kConvertFreeSpacing[] = u"无间距";

// The flavor-choice items of the options menu.
inline constexpr char16_t kFlavorChoiceDefault[] = u"默认风格";
inline constexpr const char16_t* kFlavorChoiceCaptions[] = {kFlavorChoiceDefault, u"&ECMAScript", u"&Basic",
                                                            u"E&xtended",          u"&Grep",       u"EG&rep",
                                                            u"&Awk"};

// The header row of the library's parameter grid.
inline constexpr char16_t kLibraryParamHeader[] = u"参数";
inline constexpr char16_t kLibraryParamDescription[] = u"描述";
inline constexpr char16_t kLibraryParamDefault[] = u"默认值";

// The Convert panel's messages.
inline constexpr char16_t kConvertCannotReplace[] = u"%s 不能搜索替换使用正则表达式";
inline constexpr char16_t kConvertCannotSplit[] = u"%s 不能拆分沿正则表达式匹配的字符串";
inline constexpr char16_t kConvertRegexErrors[] = u"转换是不正确的因为你原来的正则表达式包含以下错误︰";
inline constexpr char16_t kConvertRegexUnsupported[] = u"转换是不正确的因为目标应用程序的正则表达式风味没有某些功能︰";
inline constexpr char16_t kConvertRegexDifferences[] = u"转换成功，但正则表达式可能会发现不同的比赛，在目标应用程序︰";
inline constexpr char16_t kConvertReplaceErrors[] = u"转换是不正确的因为你原来的替换文本包含下列错误︰";
inline constexpr char16_t kConvertReplaceUnsupported[] = u"转换是不正确的因为目标应用程序的替代文本风味没有某些功能︰";
inline constexpr char16_t kConvertReplaceDifferences[] = u"转换成功，但替换文本可能会产生不同的替换目标应用程序中︰";
inline constexpr char16_t kConvertSuccess[] = u"转换成功。";
inline constexpr char16_t kConvertBlankRegex[] = u"转换后的正则表达式是空白的因为你原来的正则表达式不包含实际匹配任何内容的任何标记。";
inline constexpr char16_t kConvertBlankSkipsEmpty[] = u"空白的正则表达式不会找到任何匹配项。";
inline constexpr char16_t kConvertBlankFindsEmpty[] = u"空白的正则表达式将查找零长度匹配在每个字符串中的位置。";
// The beginnings of the message lines the Convert panel colours (warning, error, fatal).
inline constexpr char16_t kConvertWarningStart[] = u"转换成功，但";
inline constexpr char16_t kConvertErrorStart[] = u"转换不正确";
inline constexpr char16_t kConvertFatalStart[] = u"致命";
// Listed while the replacement is taken over as it is into another replacement flavor.
inline constexpr char16_t kConvertAcceptBeforeSending[] = u"你不得不接受转换之前您可以向 %s 发送编辑的正则表达式";
// The library commands' dialogs and messages (the file name goes between the
// two parts of a read message, after a write message).
// The Library panel's read-only box and lookup label.
inline constexpr char16_t kLibraryReadOnly[] = u"只读";
inline constexpr char16_t kLibraryLookup[] = u"查找(&L):";
inline constexpr char16_t kDialogLibraryOpen[] = u"打开 Vantorique 库";
inline constexpr char16_t kDialogLibrarySave[] = u"保存下一个新名称的完整 Vantorique 图书馆。";
inline constexpr char16_t kDialogLibraryExport[] = u"出口 Vantorique 图书馆没有测试科目";
inline constexpr char16_t kFilterLibraries[] = u"Vantorique Libraries|*.vql|All Files|*.*";
inline constexpr char16_t kMsgLibraryLoad1[] = u"无法从文件";
inline constexpr char16_t kMsgLibraryLoad2[] = u"加载 Vantorique 图书馆";
inline constexpr char16_t kMsgLibrarySave[] = u"无法将 Vantorique 库保存到文件";
inline constexpr char16_t kMsgLibraryMissing[] = u"%s 似乎并不存在任何更长";
inline constexpr char16_t kHistoryColumnLibraries[] = u"Vantorique 库";
// The path and query of the maker's version page, before the version.
inline constexpr char16_t kVersionPagePath[] = u"/cgi-bin/version.pl?ver=";

// The captions of the menu bar's menus and of the View menu's own items.
inline constexpr char16_t kMenuRegex[] = u"正则表达式";
inline constexpr char16_t kMenuCopy[] = u"复制";
inline constexpr char16_t kMenuPaste[] = u"粘贴";
inline constexpr char16_t kMenuCopyRegexAs[] = u"复制正则表达式为";
inline constexpr char16_t kMenuCopyReplaceAs[] = u"复制替换为";
inline constexpr char16_t kMenuPasteRegexFrom[] = u"粘贴正则表达式从";
inline constexpr char16_t kMenuPasteReplaceFrom[] = u"粘贴替换从";
// The quick copy and paste items end in the source of their style: the
// preset's or the Use panel's language.
inline constexpr char16_t kStyleLinkFlavor[] = u"（味）";
inline constexpr char16_t kStyleLinkUse[] = u"（使用）";

// The library history menu of the action data module.
inline constexpr char16_t kHistoryLibraryOpenItemHint[] = u"打开此 Vantorique 库";
inline constexpr char16_t kHistoryLibraryOpenClearHint[] = u"从最近打开 Vantorique 库列表中删除所有文件";
inline constexpr char16_t kHistoryLibraryOpenFreshenHint[] = u"从最近打开 Vantorique 库列表中删除不再存在的所有库";
inline constexpr char16_t kHistoryLibraryOpenMaintainHint[] = u"维护最近打开 Vantorique 库的列表";
inline constexpr char16_t kHistoryLibraryOpenEmpty[] = u"没有最近打开 Vantorique 图书馆";

// The undo object of the regex and replacement boxes.
inline constexpr char16_t kUndoNothing[] = u"< 无 >";
inline constexpr char16_t kUndoCaption[] = u"撤消 %s";
inline constexpr char16_t kRedoCaption[] = u"%S 的重做";
inline constexpr char16_t kUndoHintNoUndo[] = u"目前，还有什么可撤消";
inline constexpr char16_t kUndoHintNoRedo[] = u"目前没有撤消的操作，可重做";

// The context menus of the test subject, of the test result and of the Use
// panel's code box.
inline constexpr char16_t kItemSubjectUndo[] = u"撤消";
inline constexpr char16_t kItemSubjectRedo[] = u"重做";
inline constexpr char16_t kItemSubjectCut[] = u"剪切";
inline constexpr char16_t kItemSubjectCopy[] = u"复制";
inline constexpr char16_t kItemSubjectPaste[] = u"粘贴";
inline constexpr char16_t kItemSubjectDelete[] = u"删除";
inline constexpr char16_t kItemSubjectSelectAll[] = u"全选";
inline constexpr char16_t kItemSubjectEncoding[] = u"文本编码...";
inline constexpr char16_t kItemSubjectHex[] = u"十六进制";
inline constexpr char16_t kItemResultCopy[] = u"复制";
inline constexpr char16_t kItemResultCopyAppend[] = u"复制并追加到剪贴板";
inline constexpr char16_t kItemResultSelectAll[] = u"全选";

// Printing the regex tree without a printer.
inline constexpr char16_t kMsgNoPrinter[] =
    u"无法打印，因为没有安装在您的计算机上的打印机。\r\n请关闭 Vantorique，安装一台打印机，并再试一次。";

// The View menu's large-icons switch.
inline constexpr char16_t kViewLargeIcons[] = u"大图标";
inline constexpr char16_t kMenuHistory[] = u"历史";
inline constexpr char16_t kMenuCreate[] = u"创建";
inline constexpr char16_t kMenuConvert[] = u"转换";
inline constexpr char16_t kMenuTest[] = u"测试";
inline constexpr char16_t kMenuUse[] = u"使用";
inline constexpr char16_t kMenuLibrary[] = u"图书馆";
inline constexpr char16_t kMenuTools[] = u"工具";
inline constexpr char16_t kMenuView[] = u"视图";
inline constexpr char16_t kMenuHelp[] = u"帮助";
inline constexpr char16_t kViewRestore[] = u"默认布局";
inline constexpr char16_t kViewSideBySide[] = u"并排";
inline constexpr char16_t kViewDualMonitor[] = u"双显示器";
inline constexpr char16_t kViewDualMonitorSide[] = u"双显示器并排";
inline constexpr char16_t kViewOffice2003[] = u"Office 2003 外观";
inline constexpr char16_t kViewLockToolbars[] = u"锁定工具栏";
inline constexpr char16_t kViewLayouts[] = u"自定义布局";
inline constexpr char16_t kOptionFlavorChoice[] = u"风格";

}  // namespace vtq

namespace vtq {

// The Test commands.
inline constexpr char16_t kMsgTestNoFurtherMatch[] = u"没有进一步的匹配";
inline constexpr char16_t kMsgTestURLError[] = u"试图下载 web 页时出现错误︰";
// A page that arrived without a single byte.
inline constexpr char16_t kMsgTestURLEmpty[] = u"网页是空的。";
inline constexpr char16_t kMsgTestFileMissing[] = u"%s 似乎并不存在任何更长";
inline constexpr char16_t kDialogTestOpen[] = u"打开一个文件来测试正则表达式";
inline constexpr char16_t kDialogTestSave[] = u"将测试对象保存到一个文本文件中";
inline constexpr char16_t kDialogTestSaveResult[] = u"将测试结果保存到一个文本文件中";
// The save question before a file replaces a changed test subject.
inline constexpr char16_t kCapTestSubjectChanged[] = u"打开一个文件来测试正则表达式";
inline constexpr char16_t kTxtTestSubjectChanged[] = u"测试对象已被修改。";
inline constexpr char16_t kTxtTestSubjectSave[] = u"你想要保存它吗？";
inline constexpr char16_t kFilterAllFiles[] = u"All files (*)";
inline constexpr char16_t kFilterTextFiles[] = u"Text files (*.txt);;All files (*)";
// The group items of the List-all and Highlight drop-down menus:
// "<caption> <number>" and "<caption>"<name>"".
inline constexpr char16_t kListGroupItem[] = u"列出所有匹配的组";
inline constexpr char16_t kHighlightGroupItem[] = u"突出显示组";
// The first column of the history dialog.
inline constexpr char16_t kHistoryColumnFiles[] = u"文件";
inline constexpr char16_t kHistoryColumnURLs[] = u"网址";

// The regex options of the option bars: each two-state option's off and on
// texts, in the order of TTwoStateOption.
inline constexpr const char16_t* kOptionTexts[][2] = {
    {u"区分大小写", u"不区分大小写"},
    {u"精确间距", u"无间距"},
    {u"点不匹配换行符", u"点与匹配换行符"},
    {u"^ $ 不匹配在换行符", u"^ $ 匹配在换行符"},
    {u"^ $ 不匹配在换行符;点与匹配换行符", u"^ $ 匹配在换行符;点不匹配换行符"},
    {u"编号的捕获", u"只有命名的捕获"},
    {u"名称必须是唯一的", u"允许重复的名称"},
    {u"贪婪限定符", u"惰性限定符"},
    {u"允许零长度匹配", u"跳过零长度匹配"},
    {u"正则表达式语法只", u"支持字符串语法"},
    {u"无限制拆分", u"拆分与限制︰"},
    {u"不添加组", u"添加组"},
    {u"不添加空字符串", u"添加空字符串"},
};

// The grammars of the flavor-choice list after the default item.
inline constexpr char16_t kFlavorChoiceFormat[] = u"%s 的味道";

// The line-break modes of the multi-line anchors, default first.
inline constexpr const char16_t* kMultiLineBreaksTexts[] = {
    u"默认换行符", u"LF 只", u"仅回车符", u"只有 CRLF 对", u"回车符、 换行符或 CRLF", u"Unicode 换行符"};
inline constexpr char16_t kOptionMultiLineBreaks[] = u"换行符";

// The purpose buttons and the reset button.
inline constexpr char16_t kPurposeMatch[] = u"匹配";
inline constexpr char16_t kPurposeReplace[] = u"替换";
inline constexpr char16_t kPurposeSplit[] = u"拆分";
inline constexpr char16_t kOptionsReset[] = u"重置选项";

// The line-break combo of the test subject.
inline constexpr char16_t kLineBreaksNoteLineByLine[] = u"（正则表达式看到没有换行符）";
inline constexpr char16_t kLineBreaksNoteHex[] = u"（没有换行符在十六进制模式下）";
inline constexpr char16_t kLineBreaksAutomatic[] = u"自动换行符 (%s)";
inline constexpr char16_t kLineBreaksMixed[] = u"混合 (主要是 %s)";
inline constexpr char16_t kLineBreaksCRLF[] = u"CRLF 对";
inline constexpr char16_t kLineBreaksLF[] = u"LF 只";
inline constexpr char16_t kLineBreaksCR[] = u"仅回车符";
inline constexpr char16_t kLineBreaksNoChange[] = u"没有变化";

// The highlight pop-up of the Test panel without groups.
inline constexpr char16_t kNoHighlightGroups[] = u"没有可以突出显示的组";

// The texts of the test-file and web-page history menus.
inline constexpr char16_t kHistoryTestOpenItemHint[] = u"使用此文件作为测试对象";
inline constexpr char16_t kHistoryTestURLItemHint[] = u"下载此 web 页并将其用作测试主题";
inline constexpr char16_t kHistoryClear[] = u"删除所有";
inline constexpr char16_t kHistoryTestOpenClearHint[] = u"从最近打开的测试文件的列表中删除所有文件";
inline constexpr char16_t kHistoryTestURLClearHint[] = u"从最近打开的 web 页的列表中删除所有的 Url";
inline constexpr char16_t kHistoryFreshen[] = u"删除过时";
inline constexpr char16_t kHistoryTestOpenFreshenHint[] = u"从列表中最近打开的测试文件删除不再存在的所有文件";
inline constexpr char16_t kHistoryMaintain[] = u"保持列表...";
inline constexpr char16_t kHistoryTestOpenMaintainHint[] = u"维护测试最近打开的文件的列表";
inline constexpr char16_t kHistoryTestURLMaintainHint[] = u"维护最近打开的测试 web 页的列表";
inline constexpr char16_t kHistoryTestOpenEmpty[] = u"没有最近打开的测试文件";
inline constexpr char16_t kHistoryTestURLEmpty[] = u"没有最近打开的 Url";

// The GREP tool bar's button that edits a results file.
inline constexpr char16_t kBtnGREPEdit[] = u"编辑";

// The forum tool bar's filter box before the user types (search here).
inline constexpr char16_t kForumFilterHint[] = u"在这里搜索";

// The forum's attach menu and its items.
inline constexpr char16_t kForumAttachCaption[] = u"附加";
inline constexpr char16_t kForumAttachHint[] = u"添加附件 |将文件和 Vantorique 数据附加到你写邮件。";
inline constexpr char16_t kForumAttachAction[] = u"正则表达式";
inline constexpr char16_t kForumAttachActionHint[] = u"正则表达式 |附加与它的选项和替换文本的正则表达式。";
inline constexpr char16_t kForumAttachTest[] = u"测试主题";
inline constexpr char16_t kForumAttachTestHint[] = u"测试主题 |附加测试对象。";
inline constexpr char16_t kForumAttachLibrary[] = u"图书馆";
inline constexpr char16_t kForumAttachLibraryHint[] = u"图书馆 |附上您的正则表达式库。";
inline constexpr char16_t kForumAttachGREP[] = u"GREP";
inline constexpr char16_t kForumAttachGREPHint[] = u"GREP |附加的正则表达式和 GREP 选项。";
inline constexpr char16_t kForumAttachTemplate[] = u"源的代码模板";
inline constexpr char16_t kForumAttachTemplateHint[] = u"源的代码模板 |附加一个 Vantorique 来源代码模板，您创建或编辑。";

}  // namespace vtq

namespace vtq {

// The letters of the dialogs that introduce the companion products, a line
// break between paragraphs.
inline constexpr char16_t kMsgMarvisquelLetter[] =
    u"您好！\n\nVantorique 解释和测试正则表达式；Marvisquel 从您的示例文本中生成它们。"
    u"两者一起使用时，Marvisquel 生成的正则表达式可以直接在 Vantorique 中检查和调整。";
inline constexpr char16_t kMsgBrontavelLetter[] =
    u"您好！\n\nBrontavel 用您在 Vantorique 中写好的正则表达式搜索成千上万个文件，"
    u"并可以在替换之前预览每一处更改，也可以撤消整个操作。";
inline constexpr char16_t kMsgPagruneProLetter[] =
    u"您好！\n\nPagrune Pro 是一个文本编辑器，它的搜索和替换使用与 Vantorique 相同的正则表达式引擎，"
    u"因此您在这里测试过的正则表达式在那里的效果完全一样。";

}  // namespace vtq
