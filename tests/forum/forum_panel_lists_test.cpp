// What the forum panel's lists show: the filter, drafts in place of the
// messages they edit, the "消息" column, cut captions, sort orders, the
// selected new message, group icon words and progress rows.
#include <gtest/gtest.h>

#include <algorithm>

#include "forum/forum_panel_lists.h"

namespace vtq {
namespace {

// Builds conversations and messages in memory and compares what the panel's list functions return
// with expected rows, texts and orders. The fixture tests read one group through Subjects and
// Summaries, and both remove Beta's draft midway, so the lines after that step depend on it. The
// sort tests hand the two Before comparators to std::stable_sort, one mode at a time; the last
// tests check which message is selected and how progress rows close up. Message gives Posted and
// Edited the same date.
std::unique_ptr<TForumClientMessage> Message(int32_t id, std::u16string summary, char16_t status = 0,
                                             TDateTime posted = 45000, std::u16string author = u"Ann") {
  auto message = std::make_unique<TForumClientMessage>();
  message->Id = id;
  message->Summary = std::move(summary);
  message->Status = status;
  message->Posted = posted;
  message->Edited = posted;
  message->Author = std::move(author);
  return message;
}

std::unique_ptr<TForumClientConversation> Conversation(int32_t id, std::u16string subject, char16_t status = 0) {
  auto conversation = std::make_unique<TForumClientConversation>();
  conversation->Id = id;
  conversation->Subject = std::move(subject);
  conversation->Status = status;
  return conversation;
}

// Group 1000: "Alpha" (messages "one", "two" and a placeholder), "Beta"
// (message "three" and an edit draft of it), a placeholder conversation and
// a draft conversation.
class ForumPanelLists : public ::testing::Test {
 protected:
  // Beta is built second but goes in first, so index 0 is Beta and index 1 is Alpha in the tests
  // that use positions.
  void SetUp() override {
    auto alpha = Conversation(2, u"Alpha");
    alpha->Messages.push_back(Message(12, u"two"));
    alpha->Messages.push_back(Message(11, u"one"));
    alpha->Messages.push_back(Message(10, u"hidden", u'?'));
    auto beta = Conversation(3, u"Beta");
    beta->Messages.push_back(Message(13, u"three"));
    // The draft has the id of the posted message it edits, 13, and the mark E.
    beta->NewMessages.push_back(Message(13, u"three edited", u'E'));
    group_.Conversations.push_back(std::move(beta));
    group_.Conversations.push_back(std::move(alpha));
    group_.Conversations.push_back(Conversation(1, u"placeholder", u'?'));
    // Its empty subject is the empty string that heads the expected lists.
    group_.NewConversations.push_back(Conversation(0, u"", u'E'));
  }
  std::vector<std::u16string> Subjects(const std::u16string& filter) {
    std::vector<std::u16string> out;
    for (auto* c : ForumListedConversations(group_, filter)) out.push_back(c->Subject);
    return out;
  }
  std::vector<std::u16string> Summaries(int index, const std::u16string& filter) {
    std::vector<std::u16string> out;
    for (auto* m : ForumListedMessages(*group_.GetConversation(index), filter)) out.push_back(m->Summary);
    return out;
  }
  TForumClientGroup group_;
};

TEST_F(ForumPanelLists, FilterKeepsDraftsAndMatches) {
  struct Case {
    std::u16string filter;
    std::vector<std::u16string> subjects;
  };
  // For the filter one, Alpha stays through message 11 and Beta through its draft. Case does not
  // matter: alp finds Alpha and ann finds Ann.
  const Case cases[] = {
      {u"", {u"", u"Beta", u"Alpha"}},   // everything but the placeholder
      // Drafts and the conversations holding one (Beta) are always kept.
      {u"zzz", {u"", u"Beta"}},
      {u"alp", {u"", u"Beta", u"Alpha"}},  // the subject
      {u"one", {u"", u"Beta", u"Alpha"}},  // a message's summary
      {u"ann", {u"", u"Beta", u"Alpha"}},  // an author
  };
  for (const Case& c : cases) EXPECT_EQ(Subjects(c.filter), c.subjects) << std::string(c.filter.begin(), c.filter.end());
  // Without its draft Beta goes with a filter it does not match.
  group_.GetConversation(0)->NewMessages.clear();
  // With no draft left, Beta has to match by itself: alp drops it, and three brings it back
  // through message 13. The draft conversation heads the list either way.
  EXPECT_EQ(Subjects(u"alp"), (std::vector<std::u16string>{u"", u"Alpha"}));
  EXPECT_EQ(Subjects(u"three"), (std::vector<std::u16string>{u"", u"Beta"}));
}

TEST_F(ForumPanelLists, MessagesOfAConversation) {
  // Beta: the edit draft takes the place of the message it edits.
  EXPECT_EQ(Summaries(0, u""), (std::vector<std::u16string>{u"three edited"}));
  // Alpha: no placeholder; a subject match shows every message, else only matches.
  EXPECT_EQ(Summaries(1, u""), (std::vector<std::u16string>{u"two", u"one"}));
  // Neither summary contains alpha, so both rows come from the match on the subject.
  EXPECT_EQ(Summaries(1, u"alpha"), (std::vector<std::u16string>{u"two", u"one"}));
  EXPECT_EQ(Summaries(1, u"two"), (std::vector<std::u16string>{u"two"}));
  // Deleting the edit draft shows the posted message again.
  group_.GetConversation(0)->NewMessages.clear();
  EXPECT_EQ(Summaries(0, u""), (std::vector<std::u16string>{u"three"}));
}

TEST(ForumPanelTexts, MessageColumnAndCaptions) {
  struct Case {
    int own, drafts, count;
    std::u16string text;
  };
  // Zero parts are left out: no own messages drops the number before the +, no drafts drops the +
  // and its number, and with neither the slash goes too.
  for (const Case& c : {Case{2, 1, 5, u"2+1/5"}, Case{2, 0, 5, u"2/5"}, Case{0, 1, 5, u"+1/5"}, Case{0, 0, 5, u"5"}})
    EXPECT_EQ(ForumMessageCountText(c.own, c.drafts, c.count), c.text) << c.own << c.drafts;
  // The limit is 100 characters including the dots: 100 pass unchanged, while 101 are cut to 97
  // plus three dots, again 100.
  const std::u16string hundred(100, u'x'), hundredOne = std::u16string(101, u'y');
  EXPECT_EQ(ForumCutCaption(hundred), hundred);
  EXPECT_EQ(ForumCutCaption(hundredOne), std::u16string(97, u'y') + u"...");
  EXPECT_EQ(ForumCutCaption(hundredOne).size(), 100u);
}

TEST(ForumPanelTexts, GroupIconWords) {
  struct Case {
    std::u16string name;
    int icon;
  };
  // Matching is case-sensitive, and -1 means no word was found. A name with two known words gets
  // index 0 although the word for 1 stands earlier in it, so the position in the name does not
  // decide.
  for (const Case& c : {Case{u"Kavrel news", 0}, Case{u"Vantorique", 1}, Case{u"Marvisquel help", 2},
                        Case{u"Ostrevaline", 6}, Case{u"Vantorique and Kavrel", 0}, Case{u"vantorique", -1},
                        Case{u"Other", -1}})
    EXPECT_EQ(ForumGroupIconIndex(c.name), c.icon) << std::string(c.name.begin(), c.name.end());
}

TEST(ForumPanelSort, DraftsFirstAndStableTiesInEveryMode) {
  std::vector<std::unique_ptr<TForumClientMessage>> owned;
  owned.push_back(Message(1, u"b", 0, 45001, u"Zed"));
  owned.push_back(Message(2, u"a", 0, 45003, u"amy"));
  owned.push_back(Message(3, u"c", u'E', 45002, u"Bob"));
  owned.push_back(Message(4, u"B", 0, 45001, u"Cy"));  // same date as 1
  struct Case {
    int mode;
    std::vector<int32_t> ids;
  };
  // Even modes ascend and odd ones descend: 0 and 1 by date, 4 and 5 by summary, 8 and 9 by
  // author. Case is ignored, so b and B tie in mode 4 and stay in the order 1, 4, and amy comes
  // before Cy in mode 8.
  const Case cases[] = {{0, {3, 1, 4, 2}}, {1, {3, 2, 1, 4}}, {4, {3, 2, 1, 4}},
                        {5, {3, 1, 4, 2}}, {8, {3, 2, 4, 1}}, {9, {3, 1, 4, 2}}};
  for (const Case& c : cases) {
    // Refilled for each mode, because ties keep the order in which they enter the sort.
    std::vector<TForumClientMessage*> list;
    for (auto& m : owned) list.push_back(m.get());
    // The comparator has to turn the order itself: reversing a sorted list would put draft 3 last
    // and swap the tied 1 and 4.
    std::stable_sort(list.begin(), list.end(),
                     [&](auto* a, auto* b) { return ForumMessageBefore(*a, *b, c.mode); });
    std::vector<int32_t> ids;
    for (auto* m : list) ids.push_back(m->Id);
    EXPECT_EQ(ids, c.ids) << "mode " << c.mode;
  }
}

TEST(ForumPanelSort, ConversationModesAndColumns) {
  std::vector<std::unique_ptr<TForumClientConversation>> owned;
  for (int i = 0; i < 3; ++i) owned.push_back(Conversation(i, std::u16string(1, char16_t(u'a' + (i == 2 ? 0 : i)))));
  // By start the order is 2, 0, 1 and by last post 1, 0, 2, so a mode that took the wrong date
  // would come out reversed.
  owned[0]->Started = 45001, owned[0]->LastPost = 45005;
  owned[1]->Started = 45002, owned[1]->LastPost = 45004;
  owned[2]->Started = 45000, owned[2]->LastPost = 45006;  // subject "a" like 0
  owned[1]->Messages.push_back(Message(5, u"x"));
  // Only conversation 1 has a message of the user's own; modes 6 and 7 put it last and first.
  owned[1]->Messages.back()->Mine = true;
  struct Case {
    int mode;
    std::vector<int32_t> ids;
  };
  // Mode 4 lists 2 before 0 although both have the subject a and 0 enters first, so the comparator
  // settles that tie, not the stable sort.
  for (const Case& c : {Case{0, {2, 0, 1}}, Case{1, {1, 0, 2}}, Case{2, {1, 0, 2}}, Case{3, {2, 0, 1}},
                        Case{4, {2, 0, 1}}, Case{5, {1, 0, 2}}, Case{6, {2, 0, 1}}, Case{7, {1, 2, 0}}}) {
    std::vector<TForumClientConversation*> list;
    for (auto& m : owned) list.push_back(m.get());
    std::stable_sort(list.begin(), list.end(),
                     [&](auto* a, auto* b) { return ForumConversationBefore(*a, *b, c.mode); });
    std::vector<int32_t> ids;
    for (auto* m : list) ids.push_back(m->Id);
    EXPECT_EQ(ids, c.ids) << "mode " << c.mode;
  }
  // Column clicks: the second click on the same column turns the order.
  EXPECT_EQ(ForumConversationSortForColumn(2, 1), 0);
  // Coming from another column's mode, 3, conversation column 2 opens with the latest start first.
  // Message column 2 opens the other way, with mode 0, oldest first.
  EXPECT_EQ(ForumConversationSortForColumn(2, 3), 1);
  EXPECT_EQ(ForumConversationSortForColumn(0, 4), 5);
  EXPECT_EQ(ForumMessageSortForColumn(2, 0), 1);
  EXPECT_EQ(ForumMessageSortForColumn(2, 5), 0);
  EXPECT_EQ(ForumMessageSortForColumn(1, 8), 9);
}

TEST(ForumPanelSelect, TheOldestNewMessageInBothDateDirections) {
  std::vector<std::unique_ptr<TForumClientMessage>> owned;
  for (int i = 0; i < 4; ++i) owned.push_back(Message(i, u"m", i == 0 ? 0 : u'N', 45000 + i));
  std::vector<const TForumClientMessage*> oldestFirst, newestFirst;
  for (auto& m : owned) oldestFirst.push_back(m.get());
  newestFirst.assign(oldestFirst.rbegin(), oldestFirst.rend());
  EXPECT_EQ(oldestFirst[ForumMessageToSelect(oldestFirst, 0)]->Id, 1);
  // In mode 1 the rows run 3, 2, 1, 0, so the oldest new message is the last marked row, index 2.
  EXPECT_EQ(newestFirst[ForumMessageToSelect(newestFirst, 1)]->Id, 1);
  // An empty list gives -1, so a caller has to check the answer before using it as an index.
  EXPECT_EQ(ForumMessageToSelect({}, 0), -1);
  owned[3]->Status = u'E';
  // A draft wins over new messages, even older ones: 1 and 2 are still marked N.
  EXPECT_EQ(oldestFirst[ForumMessageToSelect(oldestFirst, 0)]->Id, 3);
  for (auto& m : owned) m->Status = 0;
  // With no marks left the answer is the top row.
  EXPECT_EQ(ForumMessageToSelect(newestFirst, 1), 0);
}

TEST(ForumPanelProgress, AnEndedSlotsRowGoesAndTheOthersKeepTheirPlaces) {
  TForumProgressRows rows;
  // The array is indexed by slot and holds the slot's row, with -1 for none, so it has to be
  // filled before the first add.
  rows.fill(-1);
  EXPECT_EQ(ForumAddProgressRow(rows, 0), 0);
  EXPECT_EQ(ForumAddProgressRow(rows, 2), 1);
  EXPECT_EQ(ForumAddProgressRow(rows, 5), 2);
  EXPECT_EQ(ForumAddProgressRow(rows, 2), 1);  // already has one
  // Answers the row that went, 1. Slot 5 moves up from row 2 to row 1, and slot 0 above it stays.
  EXPECT_EQ(ForumRemoveProgressRow(rows, 2), 1);
  EXPECT_EQ(rows[0], 0);
  EXPECT_EQ(rows[2], -1);
  EXPECT_EQ(rows[5], 1);
  EXPECT_EQ(ForumRemoveProgressRow(rows, 2), -1);
  // Slots 0 and 5 now take rows 0 and 1, so the new row goes below them.
  EXPECT_EQ(ForumAddProgressRow(rows, 7), 2);
}

}  // namespace
}  // namespace vtq
