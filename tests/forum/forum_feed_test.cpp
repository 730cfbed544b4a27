// The forum feed's addresses and the login field its server checks.
#include "forum/forum_feed.h"

#include <gtest/gtest.h>

#include "platform/date_time.h"
#include "platform/utf.h"

namespace vtq {
namespace {

// Compares login fields, packed dates and times and whole feed addresses with fixed text and
// numbers, so a change in the packing or in the order of the query parts fails here. At turns
// calendar parts into a TDateTime with zero milliseconds, and both tests feed its results to the
// functions they check. If an encoding fails, the failure is recorded but the test runs on.
TDateTime At(int year, int month, int day, int hour, int minute, int second) {
  TDateTime time = 0;
  EXPECT_TRUE(TryEncodeDateTime(year, month, day, hour, minute, second, 0, time));
  return time;
}

// The packing the feed server reads: pinned here and nowhere else.
TEST(ForumFeed, LoginFieldPacking) {
  struct Case {
    int32_t id;
    TDateTime time;
    const char* field;
  };
  // The id goes out in hex without padding, then five hex digits of date and five of time. For id
  // 0x2A that is 2A, 03267 (12903) and 0E149 (57673). 23:59:59 gives 98043, or 17EFB, which needs
  // the fifth digit.
  const Case cases[] = {
      {0x2A, At(2025, 3, 7, 14, 5, 9), "2A032670E149"},       // 25*512+3*32+7 = 12903, 14*4096+5*64+9 = 57673
      {1, At(2000, 1, 1, 0, 0, 0), "10002100000"},
      {255, At(2047, 12, 31, 23, 59, 59), "FF05F9F17EFB"},
      {7, At(4047, 12, 31, 23, 59, 59), "7FFF9F17EFB"},        // the last year five digits hold
  };
  for (const Case& c : cases) EXPECT_EQ(Utf16ToUtf8(ForumFeedLoginField(c.id, c.time)), c.field) << c.field;
  EXPECT_EQ(ForumFeedPackedDate(At(2025, 3, 7, 0, 0, 0)), 12903u);
  EXPECT_EQ(ForumFeedPackedTime(At(2025, 3, 7, 14, 5, 9)), 57673u);
}

TEST(ForumFeed, AddressesFollowTheChoices) {
  TForumFeedInputs inputs;
  inputs.Host = u"https://forum.vantorique.example/";
  inputs.LoginId = 0x2A;
  inputs.LoginTime = At(2025, 3, 7, 14, 5, 9);
  inputs.GroupId = 12;
  inputs.ConversationId = 345;
  // The field for this id and time is 2A032670E149; an address carries it with a 1 in front.
  const std::string login = "&login=12A032670E149";
  struct Case {
    int conversations, items;
    bool allGroups;
    std::string address;
  };
  // AllGroups adds all=1 only to some choices: the rows for ffcSelectedGroup and
  // ffcSelectedConversation set it too, and their addresses go without.
  const Case cases[] = {
      {ffcAllGroups, ffiConversationTexts, false, "forum.vantorique.example/cgi-bin/ForumFeed?group=all&item=convtext"},
      {ffcAllGroups, ffiConversationTexts, true, "forum.vantorique.example/cgi-bin/ForumFeed?group=all&all=1&item=convtext"},
      {ffcSelectedGroup, ffiGroup, true, "forum.vantorique.example/cgi-bin/ForumFeed?group=12&item=group"},
      {ffcTookPart, ffiConversation, true, "forum.vantorique.example/cgi-bin/ForumFeed?conv=reply&all=1&item=conv"},
      {ffcStarted, ffiConversationMessages, true,
       "forum.vantorique.example/cgi-bin/ForumFeed?conv=start&all=1&item=convmsg"},
      {ffcSelectedConversation, ffiMessageTexts, true,
       "forum.vantorique.example/cgi-bin/ForumFeed?group=12&conv=345&item=msgtext"},
  };
  for (const Case& c : cases) {
    inputs.AllGroups = c.allGroups;
    EXPECT_EQ(Utf16ToUtf8(ForumFeedAddress(inputs, c.conversations, c.items)), c.address + login) << c.address;
  }
}

}  // namespace
}  // namespace vtq
