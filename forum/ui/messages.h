#pragma once
// The forum panel's texts.

namespace vtq {

// The delete-message button's caption while no message is being edited.
inline constexpr char16_t kForumMessageDelete[] = u"删除";

}  // namespace vtq

namespace vtq {

// The delete-message button's caption while the current message is being edited.
inline constexpr char16_t kForumMessageCancel[] = u"取消";
// The store is held by another instance: %0 is the product's name.
inline constexpr char16_t kForumStoreHeld[] =
    u"论坛不能被打开。请注意，虽然您可以运行多个实例的 %0: s，只能有一个实例可以连接到论坛在同一时间。";

}  // namespace vtq
