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

namespace vtq {

// Refusals of the writing actions, each shown only to a user who lacks the permission.
inline constexpr char16_t kForumAnnouncementsOnly[] =
    u"本论坛仅为公告。你没有在它的邮件的权限。\r\n请在左上角的列表中选择一个讨论论坛来发布你的消息。";
inline constexpr char16_t kForumEditOthers[] = u"这则消息是由其他人发布的。您只能编辑您自己的邮件。";
inline constexpr char16_t kForumDeleteOthersMessage[] = u"这则消息是由其他人发布的。您只能删除自己的邮件。";
inline constexpr char16_t kForumDeleteOthersConversation[] =
    u"其他人参加了这次谈话。您只能删除没有其他人参加的对话。\r\n但是，您可以删除你自己对这次谈话的答复。";
inline constexpr char16_t kForumDeleteOthersAttachment[] = u"此附件被发表于别人。您只能删除您自己的附件。";
inline constexpr char16_t kForumAttachOthers[] = u"这则消息是由其他人发布的。您添加到您自己的邮件附件。";
inline constexpr char16_t kForumNeedSummary[] = u"请在消息列表中，键入电子邮件的简短摘要。";

}  // namespace vtq

namespace vtq {

// The question of a meta link whose topic has no conversation yet: %s is the subject.
inline constexpr char16_t kForumMetaCaption[] = u"找到你的方式对论坛";
inline constexpr char16_t kForumMetaQuestion[] =
    u"你点击一个链接来启动或加入谈话谈到\"%s\"。还有还没有关于这一问题的对话\r\n"
    u"如果你想，你可以在这个问题上开始对话。然后将向任何人将来点击相同的讨论链接会自动显示您的消息。只有当您的邮件是关乎显示您点击的链接的页，关于这一问题开始对话。\r\n"
    u"也可以在另一个问题开始对话。如果你要说不是 （非常） 相关的显示链接你点击的页，这样做。";

}  // namespace vtq
