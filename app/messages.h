#pragma once
// The main window's own texts.

namespace vtq {

inline constexpr char16_t kAppTitle[] = u"Vantorique";
inline constexpr char16_t kMainWindowClassName[] = u"TFormVantorique";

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
inline constexpr char16_t kTestScopeFile[] = u"整个文件";
inline constexpr char16_t kTestScopePage[] = u"页的页";
inline constexpr char16_t kTestScopeLine[] = u"逐行";
inline constexpr char16_t kConvertKeepComments[] = u"保留意见";
inline constexpr char16_t kConvertStripComments[] = u"条评论";

// The flavor-choice items of the options menu.
inline constexpr char16_t kFlavorChoiceDefault[] = u"默认风格";
inline constexpr const char16_t* kFlavorChoiceCaptions[] = {kFlavorChoiceDefault, u"&ECMAScript", u"&Basic",
                                                            u"E&xtended",          u"&Grep",       u"EG&rep",
                                                            u"&Awk"};

// The header row of the library's parameter grid.
inline constexpr char16_t kLibraryParamHeader[] = u"参数";
inline constexpr char16_t kLibraryParamDescription[] = u"描述";
inline constexpr char16_t kLibraryParamDefault[] = u"默认值";

// The captions of the menu bar's menus and of the View menu's own items.
inline constexpr char16_t kMenuRegex[] = u"正则表达式";
inline constexpr char16_t kMenuCopy[] = u"复制";
inline constexpr char16_t kMenuPaste[] = u"粘贴";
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

}  // namespace vtq
