#pragma once
// The addresses of the forum's RSS feed for the logged-in user. The feed
// server checks the login field: the login's number in upper-case
// hexadecimal, then its date packed as (year - 2000) * 512 + month * 32 + day
// and its time of day as hour * 4096 + minute * 64 + second, each in
// upper-case hexadecimal of at least five digits.
#include <cstdint>
#include <string>

#include "platform/file_state.h"

namespace vtq {

// Which conversations the feed holds (the dialog's first radio group).
enum TForumFeedConversations : int {
  ffcAllGroups,       // all conversations in all groups
  ffcSelectedGroup,   // all conversations of the selected group
  ffcTookPart,        // the conversations the user took part in
  ffcStarted,         // the conversations the user started
  ffcSelectedConversation,
};

// What one item of the feed is (the second radio group).
enum TForumFeedItems : int { ffiGroup, ffiConversation, ffiConversationMessages, ffiConversationTexts, ffiMessageTexts };

struct TForumFeedInputs {
  std::u16string Host;  // the forum's web host; a scheme and a final "/" are dropped
  int32_t LoginId = 0;
  TDateTime LoginTime = 0;
  int32_t GroupId = 0;
  int32_t ConversationId = 0;
  bool AllGroups = false;
};

// The packed date and time of the login field. Years are held to 2000-4047,
// the range five hexadecimal digits carry.
uint32_t ForumFeedPackedDate(TDateTime time);
uint32_t ForumFeedPackedTime(TDateTime time);
// The login number, date and time as the feed server reads them.
std::u16string ForumFeedLoginField(int32_t loginId, TDateTime loginTime);

// The address after the scheme: host, "/cgi-bin/ForumFeed?", the choices and
// the login field.
std::u16string ForumFeedAddress(const TForumFeedInputs& inputs, int conversations, int items);

}  // namespace vtq
