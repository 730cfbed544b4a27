#pragma once
// The forum panel's texts.

namespace vtq {

// The delete-message button's caption while no message is being edited.
inline constexpr char16_t kForumMessageDelete[] = u"删除";

}  // namespace vtq
