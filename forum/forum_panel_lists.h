#pragma once
// What the forum panel's lists show, without the widgets: which conversations
// and messages a filter keeps, the texts of the "消息" column and of a cut
// caption, the order of the sort modes, the icon word of a group and the
// rows of the progress list. Callers hold ForumDataLock as readers.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "forum/forum_client_data.h"

namespace vtq {

// A status that sorts first and that a filter always keeps ("E", "R", "S").
bool IsForumDraftRowStatus(char16_t status);

// The group's drafts in their order, then its conversations but the
// placeholders; with a filter (lower case) only those that match it.
std::vector<TForumClientConversation*> ForumListedConversations(const TForumClientGroup& group,
                                                                const std::u16string& filter);
// The conversation's drafts, then its messages but the placeholders and the
// messages a draft edits; with a filter that the conversation itself does
// not match, only the matching ones.
std::vector<TForumClientMessage*> ForumListedMessages(const TForumClientConversation& conversation,
                                                      const std::u16string& filter);

// "a+b/n", "a/n", "+b/n" or "n": own messages, drafts and the message count.
std::u16string ForumMessageCountText(int32_t own, int32_t drafts, int32_t count);
std::u16string ForumMessageCountText(const TForumClientConversation& conversation);

// A caption longer than kForumCaptionMax keeps its first 97 characters and "...".
inline constexpr size_t kForumCaptionMax = 100;
std::u16string ForumCutCaption(const std::u16string& caption);

// The index of the first icon word that occurs in the group's name, -1 for none.
int ForumGroupIconIndex(const std::u16string& name);
inline constexpr int kForumGroupIconCount = 8;

// Sort orders: true when `a` goes before `b` (drafts first, then the mode;
// equal items are not before each other, so a stable sort keeps their order).
bool ForumConversationBefore(const TForumClientConversation& a, const TForumClientConversation& b, int mode);
bool ForumMessageBefore(const TForumClientMessage& a, const TForumClientMessage& b, int mode);
// The mode a click on a column selects, given the current one.
int ForumConversationSortForColumn(int column, int mode);
int ForumMessageSortForColumn(int column, int mode);

// The message the message list selects among the listed ones (list order):
// the first draft row; else the first new or updated one, in modes 1 and 3
// the last of them; else the first; -1 for an empty list.
int ForumMessageToSelect(const std::vector<const TForumClientMessage*>& listed, int mode);

// The rows of the progress list, one per slot (-1: none). Removing a slot's
// row lowers the rows below it; adding one appends it. Both answer the row.
using TForumProgressRows = std::array<int, 13>;
int ForumRemoveProgressRow(TForumProgressRows& rows, int slot);
int ForumAddProgressRow(TForumProgressRows& rows, int slot);

}  // namespace vtq
