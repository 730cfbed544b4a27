// Number ranges still to list, re-list records, and the texts of dates and
// sizes.
#include <gtest/gtest.h>

#include "forum/forum_client_data.h"
#include "forum/forum_display.h"
#include "forum/forum_globals.h"
#include "forum/forum_store_data.h"
#include "platform/utf.h"

namespace vtq {
namespace {

// Exercises the forum client's data and display code directly, with no worker thread, server or
// data lock. The first tests fill a group's range lists by hand, call one method and compare the
// lists, which Pairs flattens into from/to pairs so that content and order are checked at once.
// The re-list tests follow a noted time and number from the pending pair into the set pair and out
// to the store or the wire. The display tests feed boundary values to the text functions.
std::vector<std::pair<int32_t, int32_t>> Pairs(const TForumItems<TForumClientRange>& ranges) {
  std::vector<std::pair<int32_t, int32_t>> pairs;
  for (const auto& range : ranges) pairs.emplace_back(range->From, range->To);
  return pairs;
}

// Equals 2147483647, the largest int32_t, so a number one above it cannot be represented.
constexpr int32_t kOpen = kForumOpenRangeEnd;

TEST(ForumRanges, PrepareListingPutsTheOpenRangeFirst) {
  TForumClientGroup group;
  group.ConversationRanges.clear();
  group.ConversationRanges.push_back(std::make_unique<TForumClientRange>(0, 40));
  // The higher of the two, 57, decides the start: the new open range begins at 58.
  for (int32_t number : {57, 12}) group.Conversations.push_back(std::make_unique<TForumClientConversation>(number, 1));
  group.HighestMessageId = 99;
  // A new group already has a message range starting at 0, so the list is emptied to let
  // PrepareListing supply the only one.
  group.MessageRanges.clear();
  group.AttachmentRanges.clear();
  group.AttachmentRanges.push_back(std::make_unique<TForumClientRange>(5, kOpen));
  group.PrepareListing();
  EXPECT_TRUE(group.ClearMarksPending);
  using P = std::vector<std::pair<int32_t, int32_t>>;
  // The older 0 to 40 gap is kept behind the new open range, not merged with it.
  EXPECT_EQ(Pairs(group.ConversationRanges), (P{{58, kOpen}, {0, 40}}));
  EXPECT_EQ(Pairs(group.MessageRanges), (P{{100, kOpen}}));
  EXPECT_EQ(Pairs(group.AttachmentRanges), (P{{5, kOpen}}));  // an open range already leads
}

TEST(ForumRanges, TheLargestNumberHasNoNextOne) {
  TForumClientGroup group;
  group.Conversations.push_back(std::make_unique<TForumClientConversation>(kOpen, 1));
  group.ConversationRanges.clear();
  group.HighestMessageId = kOpen;
  group.MessageRanges.clear();
  group.PrepareListing();
  // Adding 1 to 2147483647 would overflow, so the range starts at the number itself.
  EXPECT_EQ(group.ConversationRanges.front()->From, kOpen);
  EXPECT_EQ(group.MessageRanges.front()->From, kOpen);
}

TEST(ForumRanges, TakeAndPutWorkOnTheFront) {
  TForumClientGroup group;
  auto range = group.TakeMessageRange();
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(range->From, 0);
  EXPECT_FALSE(group.HasMessageRanges());
  // Taking removes the range from the list; an empty list gives null.
  EXPECT_EQ(group.TakeMessageRange(), nullptr);
  group.PutMessageRange(std::make_unique<TForumClientRange>(3, 9));
  group.PutMessageRange(std::make_unique<TForumClientRange>(10, 12));
  EXPECT_EQ(group.MessageRanges.front()->From, 10);
  struct Case {
    int32_t from, to;
    bool valid;
  };
  // A range of one number, 0 to 0, is valid. The pair 0, -1 is not, and list replies use it for
  // "nothing missing".
  for (const Case c : {Case{0, 0, true}, Case{0, -1, false}, Case{-1, 5, false}, Case{5, kOpen, true}})
    EXPECT_EQ(TForumClientRange(c.from, c.to).IsValid(), c.valid) << c.from << ".." << c.to;
}

TEST(ForumRelist, NoteKeepsTheEarliestTimeAndHighestNumber) {
  const TDateTime t0 = 45000.25, t1 = 45000.5;
  TForumClientRelist relist;
  relist.Note(t1, 50);
  // Time and number are judged apart: the earlier 45000.25 replaces 45000.5, while 50 stays
  // because 40 is lower.
  relist.Note(t0, 40);
  EXPECT_EQ(relist.PendingTime, t0);
  EXPECT_EQ(relist.PendingMaxId, 50);
  relist.Commit();
  EXPECT_EQ(relist.Time, t0);
  EXPECT_EQ(relist.MaxId, 50);
  EXPECT_EQ(relist.PendingTime, 0);
  EXPECT_EQ(relist.PendingMaxId, 0);
  EXPECT_TRUE(relist.IsSet());
  // A set record keeps its time and only raises its number.
  relist.Note(t1, 70);
  relist.Commit();
  EXPECT_EQ(relist.Time, t0);
  EXPECT_EQ(relist.MaxId, 70);
}

TEST(ForumRelist, CommitWithoutRealTimesChangesNothing) {
  TForumClientRelist relist;
  relist.Note(300, 9);  // no real time: before 1901
  relist.Commit();
  EXPECT_FALSE(relist.IsSet());
  // The number goes with its time: 9 is not taken over when the time is rejected.
  EXPECT_EQ(relist.MaxId, 0);
}

TEST(ForumRelist, StoreFormWritesWhatCommitWouldGive) {
  struct Case {
    TDateTime time;
    int32_t maxId;
    TDateTime pendingTime;
    int32_t pendingMaxId;
    TDateTime storedTime;
    int32_t storedMaxId;
  };
  const Case cases[] = {
      {45000, 10, 45100, 30, 45000, 30},  // the higher number with the set time
      {45000, 30, 45100, 10, 45000, 30},
      {0, 0, 45100, 30, 45100, 30},       // the pending pair when none is set
      {0, 0, 0, 0, 0, 0},
      {300, 10, 0, 0, 0, 0},              // no real time
  };
  for (const Case& c : cases) {
    TForumClientRelist relist;
    relist.Time = c.time;
    relist.MaxId = c.maxId;
    relist.PendingTime = c.pendingTime;
    relist.PendingMaxId = c.pendingMaxId;
    TForumStoreData store;
    // The target's type picks the form: the store gets the merged pair, the wire strings below the
    // set pair.
    relist.WriteTo(store);
    TForumClientRelist read;
    read.ReadFrom(store);
    EXPECT_EQ(read.Time, c.storedTime) << c.time << " " << c.maxId;
    EXPECT_EQ(read.MaxId, c.storedMaxId) << c.time << " " << c.maxId;
    // On the wire the record goes as it is.
    TForumDataStrings wire;
    relist.WriteTo(wire);
    // The first case shows the difference: the wire carries 10 where the store held 30.
    EXPECT_EQ(wire.Lines[1], Utf8ToUtf16(std::to_string(c.maxId)));
  }
}

TEST(ForumDisplay, RelativeTimeTexts) {
  const TDateTime now = 46000.5;
  struct Case {
    double secondsAgo;
    const char16_t* text;
  };
  const Case cases[] = {
      {-3600, u"这一分钟"},  // a future date
      {30, u"这一分钟"},       {90, u"一分钟前"},        {150, u"2 分钟前"},
      {3599, u"59 分钟前"},    {3601, u"一小时前"},       {3 * 3600, u"3 个小时前"},
      {86401, u"一天前"},      {5 * 86400, u"5 天前"},    {15 * 86400, u"2 个星期前"},
      {100 * 86400, u"3 个月前"}, {400 * 86400, u"一年前"}, {800 * 86400, u"2 年前"},
  };
  // Dates count in days, so 3 * 3600 seconds become 0.125. Units are cut, not rounded: 3599
  // seconds give 59 minutes.
  for (const Case& c : cases)
    EXPECT_EQ(RelativeTimeText(now, now - c.secondsAgo / 86400.0), c.text) << c.secondsAgo;
  EXPECT_EQ(RelativeTimeText(now, 0), u"");
  EXPECT_EQ(RelativeTimeText(now, -5), u"");
  // The server's clock runs an hour behind: its dates are an hour older.
  ForumServerTimeOffset() = 1.0 / 24;
  // The date lies three hours back on the local clock; the offset takes one hour off and leaves
  // two.
  EXPECT_EQ(RelativeTimeText(now, now - 2 * 3600 / 86400.0 - 1.0 / 24), u"2 个小时前");
  // The offset is global to the process and would shift the dates of later tests.
  ForumServerTimeOffset() = 0;
}

TEST(ForumDisplay, ByteSizeTexts) {
  struct Case {
    int32_t size;
    const char16_t* text;
  };
  // Sizes are cut to whole units, so one byte below a limit keeps the smaller unit: 1048575 is
  // 1023 kB, and 2147483647 is still 1 GB.
  const Case cases[] = {{0, u"0 个字节"},          {1023, u"1023 个字节"},    {1024, u"1 kB"},
                        {1048575, u"1023 kB"},     {1048576, u"1 MB"},        {1073741823, u"1023 MB"},
                        {1073741824, u"1 个 GB"}, {2147483647, u"1 个 GB"}};
  for (const Case& c : cases) EXPECT_EQ(ByteSizeText(c.size), c.text) << c.size;
}

}  // namespace
}  // namespace vtq
