/*
 * Builds the address of a forum feed from the host, the choice of conversations, the detail per
 * item and a login field. The login field packs the number, date and time into hex digits.
 */
#include "forum/forum_feed.h"

#include <algorithm>
#include <cstdio>

#include "platform/date_time.h"
#include "platform/utf.h"

namespace vtq {

namespace {

// Digits is a minimum width: shorter values get leading zeros, longer ones aren't cut.
std::u16string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return Utf8ToUtf16(text);
}

std::u16string Decimal(int32_t value) { return Utf8ToUtf16(std::to_string(value)); }

// Drops the scheme and trailing slashes, as the path added later starts with its own slash.
std::u16string BareHost(std::u16string host) {
  const size_t scheme = host.find(u"://");
  if (scheme != std::u16string::npos) host.erase(0, scheme + 3);
  while (!host.empty() && host.back() == u'/') host.pop_back();
  return host;
}

}  // namespace

// Day takes 5 bits, month 4 and the year from 2000 the rest. 15 March 2024 gives 12288 + 96 + 15 =
// 12399, hex 306F. The clamp keeps the result within five hex digits.
uint32_t ForumFeedPackedDate(TDateTime time) {
  const TDateTimeParts parts = DecodeDateTime(time);
  const int year = std::clamp(parts.Year, 2000, 4047);
  return static_cast<uint32_t>((year - 2000) * 512 + parts.Month * 32 + parts.Day);
}

// 13:45:30 gives 53248 + 2880 + 30 = 56158, hex DB5E.
uint32_t ForumFeedPackedTime(TDateTime time) {
  const TDateTimeParts parts = DecodeDateTime(time);
  return static_cast<uint32_t>(parts.Hour * 4096 + parts.Minute * 64 + parts.Second);
}

// Only the number varies in width, so the last ten digits are always date and time: login 26 at
// the moments above gives 1A0306F0DB5E.
std::u16string ForumFeedLoginField(int32_t loginId, TDateTime loginTime) {
  return Hex(static_cast<uint32_t>(loginId), 1) + Hex(ForumFeedPackedDate(loginTime), 5) +
         Hex(ForumFeedPackedTime(loginTime), 5);
}

std::u16string ForumFeedAddress(const TForumFeedInputs& inputs, int conversations, int items) {
  std::u16string address = BareHost(inputs.Host) + u"/cgi-bin/ForumFeed?";
  switch (conversations) {
    case ffcAllGroups: address += u"group=all"; break;
    case ffcSelectedGroup: address += u"group=" + Decimal(inputs.GroupId); break;
    case ffcTookPart: address += u"conv=reply"; break;
    case ffcStarted: address += u"conv=start"; break;
    // Any other value selects a single conversation within its group.
    default:
      address += u"group=" + Decimal(inputs.GroupId) + u"&conv=" + Decimal(inputs.ConversationId);
      break;
  }
  // Added only for choices that name no group.
  if (inputs.AllGroups && (conversations == ffcAllGroups || conversations == ffcTookPart || conversations == ffcStarted))
    address += u"&all=1";
  static constexpr const char16_t* kItems[] = {u"group", u"conv", u"convmsg", u"convtext", u"msgtext"};
  address += u"&item=";
  address += kItems[std::clamp(items, 0, 4)];
  return address + u"&login=1" + ForumFeedLoginField(inputs.LoginId, inputs.LoginTime);
}

}  // namespace vtq
