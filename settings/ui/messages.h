/*
 * Holds the Chinese texts that the scheme download puts before the user: error messages,
 * description labels and the words for a scheme's state.
 */
#pragma once
// Texts of the scheme download.

namespace vtq::msg {

inline constexpr char16_t kSchemeDownloadCaption[] = u"下载自定义的语法着色方案";
inline constexpr char16_t kSchemeNoConnection[] =
    u"无法连接到互联网服务器管理的自定义的语法着色方案列表。\r\n请确保您已连接到互联网。\r\n"
    u"如果您的 Internet 连接需要一个代理服务器，请单击设置按钮来配置它。";
inline constexpr char16_t kSchemeNoAnswer[] = u"管理自定义的语法着色方案列表的互联网服务器未返回任何答案。";
inline constexpr char16_t kSchemeUnexpectedAnswer[] =
    u"管理自定义的语法着色方案列表的互联网服务器返回一个意想不到的回答。";
inline constexpr char16_t kSchemeBadList[] = u"方案列表不完整或含有无效的数字。";
inline constexpr char16_t kSchemeAuthor[] = u"作者︰";
inline constexpr char16_t kSchemeAuthorWeb[] = u"作者的 web 站点︰";
inline constexpr char16_t kSchemeAuthorEmail[] = u"作者的电子邮件地址︰";
inline constexpr char16_t kSchemeFileTypeWeb[] = u"文件类型 web 站点︰";
// These three state words are also values: TSchemeDownload stores them in States and ButtonsFor
// compares them by content, so they must stay different from one another.
inline constexpr char16_t kSchemeInstalled[] = u"是的";
inline constexpr char16_t kSchemeUpdated[] = u"更新";
inline constexpr char16_t kSchemeNotInstalled[] = u"没有";

}  // namespace vtq::msg
