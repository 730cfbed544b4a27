#pragma once
// Forum links: "<scheme>:forum/" and a forum path, either a view path
// ("view/<group>[/<conversation>[/<message>]]") or a meta path
// ("meta/<group>/<key>/<subject>", key and subject URL-encoded without "/").
// The words "view" and "meta" match without case.
#include <cstdint>
#include <string>

namespace vtq {

struct TForumLinkParts {
  int32_t GroupId = 0;         // 0: none
  int32_t ConversationId = 0;  // 0: none
  int32_t MessageId = 0;       // 0: none
  std::u16string Meta;         // URL-decoded; empty: no meta key
  std::u16string MetaSubject;  // URL-decoded
};

// False (Parts untouched) for a path of neither form, or with a number
// beyond the forum's numbers.
bool ParseForumLink(const std::u16string& Path, TForumLinkParts& Parts);

// "<scheme>:forum/view/<group>/<conversation>" and the message's link, which
// adds "/<message>".
std::u16string ForumConversationLink(const std::u16string& Scheme, int32_t GroupId, int32_t ConversationId);
std::u16string ForumMessageLink(const std::u16string& Scheme, int32_t GroupId, int32_t ConversationId,
                                int32_t MessageId);

}  // namespace vtq
