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
