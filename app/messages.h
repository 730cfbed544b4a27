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
