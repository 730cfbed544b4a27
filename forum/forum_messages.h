#pragma once
// User-visible texts of the forum client's data and store.

namespace vtq::msg {

// The local store's content is cut short or holds a length beyond its end.
inline constexpr char16_t kForumStoreDamaged[] = u"论坛数据文件已损坏";

// Display texts of sizes; %d is the size in its unit.
inline constexpr char16_t kForumSizeBytes[] = u"%d 个字节";
inline constexpr char16_t kForumSizeKB[] = u"%d kB";
inline constexpr char16_t kForumSizeMB[] = u"%d MB";
inline constexpr char16_t kForumSizeGB[] = u"%d 个 GB";

}  // namespace vtq::msg

namespace vtq::msg {

// An attachment's content is larger than the forum carries.
inline constexpr char16_t kForumAttachmentTooLarge[] = u"附件太大";
// The temporary copy of an attachment cannot be made: %s the file, %s the reason.
inline constexpr char16_t kForumTempFileFailed[] = u"无法创建临时文件 %s：%s";

}  // namespace vtq::msg

namespace vtq::msg {

// The login's notices; argument 0 is the product's name, 1 its web address.
inline constexpr char16_t kForumUpgradeAvailable[] =
    u"一个新的免费小更新是可供您在 %1:s/download.html。如果你遇到什么困难与 %0: s，请尝试最新的版本之前要求的技术支持。你所看到的问题可能已经修复的最新版本。";
inline constexpr char16_t kForumUpgradeNeeded[] =
    u"版本的 %0: s 您使用的是过时。请下载最新免费小小的升级在 %1:s/download.html 和安装它。然后，你将能够连接到论坛。";
// A download's file cannot be written: the thread's title comes first.
inline constexpr char16_t kForumDownloadFailed[] = u"下载附件时出现异常";

}  // namespace vtq::msg
