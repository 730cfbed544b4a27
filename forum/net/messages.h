#pragma once
// User-visible texts of the forum's network layer, exactly as shown to the user.

namespace vtq::msg {

// --- Line lists of requests and replies ---
// A record, list or multi-line value needs more lines than the reply holds.
inline constexpr char16_t kForumNotEnoughData[] = u"服务器未发送足够的数据";
// The version line of a reply is not a version the client reads.
inline constexpr char16_t kForumBadVersion[] = u"服务器响应不正确的版本";
// Binary content was expected with the reply but none came.
inline constexpr char16_t kForumAttachmentMissing[] = u"Attachment is missing";
// A line that should hold a number or a date-time does not; %s is the line.
inline constexpr char16_t kInvalidInteger[] = u"'%s' 不是有效的整数值";
inline constexpr char16_t kInvalidDateTime[] = u"'%s' 不是有效的日期和时间";

// --- Transport ---
inline constexpr char16_t kForumEmptyReply[] = u"论坛服务器返回空响应。请检查您的互联网连接。";
inline constexpr char16_t kForumTruncatedReply[] = u"论坛服务器答复已被截断。请检查您的互联网连接。";
// The compressed part of a body is damaged; %s is the decompressor's reason.
inline constexpr char16_t kZlibDataError[] = u"压缩数据错误：%s";

// --- HTTP client ---
// A request failed below HTTP (connection, proxy handshake, ...); %s is the reason.
inline constexpr char16_t kHttpConnectError[] = u"HTTP 请求失败：%s";
// The server or the proxy answered with an error status: code and status line.
inline constexpr char16_t kHttpStatusError[] = u"HTTP/1.1 %d %s";
// The answer's body went beyond the client's limit; %d is the limit in bytes.
inline constexpr char16_t kHttpBodyTooLarge[] = u"答复超过 %d 字节的上限";
// The request was stopped because its thread is ending.
inline constexpr char16_t kHttpAborted[] = u"HTTP 请求已中止";

}  // namespace vtq::msg
