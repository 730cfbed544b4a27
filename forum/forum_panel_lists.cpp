/*
 * Computes what the panel's lists show from the forum data, without changing that data. The
 * listing functions collect borrowed pointers, the "Before" functions order such rows, and the
 * column functions choose the mode number that those comparisons understand. Drafts lead in both
 * the listing and the sorting. The progress functions work apart from this on a table from slot to
 * row, whose used rows they keep numbered from 0 without gaps.
 */
#include "forum/forum_panel_lists.h"

#include <algorithm>

#include "text/case_conversion.h"

namespace vtq {

namespace {

// The product words of the group icons, in the order of the icons.
constexpr const char16_t* kGroupIconWords[kForumGroupIconCount - 1] = {
    u"Kavrel", u"Vantorique", u"Marvisquel", u"Brontavel", u"Pagrune", u"Snivrel", u"Ostrevaline"};

// Compares without case by lowering both texts first. The result is exactly -1, 0 or 1, so callers
// can reverse an order by negating it.
int CompareText(const std::u16string& a, const std::u16string& b) {
  const std::u16string la = UnicodeLowerCase(a), lb = UnicodeLowerCase(b);
  return la < lb ? -1 : (lb < la ? 1 : 0);
}

int CompareNumber(double a, double b) { return a < b ? -1 : (b < a ? 1 : 0); }

// -1, 0 or 1 for the draft rule: drafts first.
int CompareDraft(char16_t a, char16_t b) {
  // The flags are subtracted as 0 or 1: with a draft in a and a posted row in b this is 0 - 1 =
  // -1, so a goes first.
  return IsForumDraftRowStatus(b) - IsForumDraftRowStatus(a);
}

}  // namespace

bool IsForumDraftRowStatus(char16_t status) { return status == u'E' || status == u'R' || status == u'S'; }

std::vector<TForumClientConversation*> ForumListedConversations(const TForumClientGroup& group,
                                                                const std::u16string& filter) {
  // The pointers still belong to the group, so they hold only as long as the caller keeps the data
  // lock.
  std::vector<TForumClientConversation*> listed;
  const auto add = [&](TForumClientConversation* conversation) {
    if (filter.empty() || conversation->Matches(filter)) listed.push_back(conversation);
  };
  for (const auto& draft : group.NewConversations) add(draft.get());
  for (const auto& conversation : group.Conversations)
    if (conversation->Status != u'?') add(conversation.get());
  return listed;
}

std::vector<TForumClientMessage*> ForumListedMessages(const TForumClientConversation& conversation,
                                                      const std::u16string& filter) {
  // A filter that matches the subject keeps the whole conversation, so the messages are tested one
  // by one only when the subject fails.
  const bool each = !filter.empty() && !conversation.SubjectMatches(filter);
  std::vector<TForumClientMessage*> listed;
  const auto add = [&](TForumClientMessage* message) {
    if (!each || message->Matches(filter)) listed.push_back(message);
  };
  for (const auto& draft : conversation.NewMessages) add(draft.get());
  for (const auto& message : conversation.Messages) {
    if (message->Status == u'?') continue;
    // A draft with the number of a posted message is an edit of it. The draft is already listed,
    // so the posted version is left out and the message does not show twice.
    const bool edited = std::any_of(conversation.NewMessages.begin(), conversation.NewMessages.end(),
                                    [&](const auto& draft) { return draft->Id == message->Id; });
    if (!edited) add(message.get());
  }
  return listed;
}

// With 2 own messages, 1 draft and 10 in all the text is "2+1/10"; without own messages it is
// "+1/10", and with neither just "10".
std::u16string ForumMessageCountText(int32_t own, int32_t drafts, int32_t count) {
  const auto dec = [](int32_t n) {
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
  };
  std::u16string text;
  if (own > 0) text += dec(own);
  if (drafts > 0) text += u"+" + dec(drafts);
  if (!text.empty()) text += u"/";
  return text + dec(count);
}

std::u16string ForumMessageCountText(const TForumClientConversation& conversation) {
  return ForumMessageCountText(conversation.MineCount(), conversation.NewMessageCount(), conversation.MessageCount);
}

std::u16string ForumCutCaption(const std::u16string& caption) {
  if (caption.size() <= kForumCaptionMax) return caption;
  // A caption of 101 UTF-16 units becomes 97 units plus three dots, exactly 100; one of 100 units
  // is returned as it is.
  return caption.substr(0, kForumCaptionMax - 3) + u"...";
}

// The search minds case, and the order of the table decides, not the place in the name: if two
// words occur, the one earlier in the table wins.
int ForumGroupIconIndex(const std::u16string& name) {
  for (int i = 0; i < kForumGroupIconCount - 1; ++i)
    if (name.find(kGroupIconWords[i]) != std::u16string::npos) return i;
  return -1;
}

bool ForumConversationBefore(const TForumClientConversation& a, const TForumClientConversation& b, int mode) {
  // The draft rule is settled before the mode is looked at, so the descending modes do not move
  // drafts to the end.
  if (const int draft = CompareDraft(a.Status, b.Status)) return draft < 0;
  int c = 0;
  switch (mode) {
    case 0: c = CompareNumber(a.Started, b.Started); break;
    case 1: c = -CompareNumber(a.Started, b.Started); break;
    case 2: c = CompareNumber(a.LastPost, b.LastPost); break;
    case 3: c = -CompareNumber(a.LastPost, b.LastPost); break;
    case 4: c = CompareText(a.Subject, b.Subject); break;
    case 5: c = -CompareText(a.Subject, b.Subject); break;
    case 6:
    case 7:
      c = CompareNumber(a.MineCount(), b.MineCount());
      if (c == 0) c = CompareNumber(a.PostedMessageCount(), b.PostedMessageCount());
      // Negated after both comparisons, so mode 7 reverses the own count and the posted count
      // together. With 3 own messages in a and 1 in b, c goes from 1 to -1 and a comes first.
      if (mode == 7) c = -c;
      break;
    default: break;
  }
  // Equal by text or count: the later last reply first (in mode 5 the earlier).
  if (c == 0 && mode >= 4) c = mode == 5 ? CompareNumber(a.LastPost, b.LastPost) : -CompareNumber(a.LastPost, b.LastPost);
  return c < 0;
}

// Works like ForumConversationBefore, with modes 8 and 9 for the author. Modes 6 and 7 have no
// case here: c stays 0 and the rows fall to the posting time, earlier first.
bool ForumMessageBefore(const TForumClientMessage& a, const TForumClientMessage& b, int mode) {
  if (const int draft = CompareDraft(a.Status, b.Status)) return draft < 0;
  int c = 0;
  switch (mode) {
    case 0: c = CompareNumber(a.Posted, b.Posted); break;
    case 1: c = -CompareNumber(a.Posted, b.Posted); break;
    case 2: c = CompareNumber(a.Edited, b.Edited); break;
    case 3: c = -CompareNumber(a.Edited, b.Edited); break;
    case 4: c = CompareText(a.Summary, b.Summary); break;
    case 5: c = -CompareText(a.Summary, b.Summary); break;
    case 8: c = CompareText(a.Author, b.Author); break;
    case 9: c = -CompareText(a.Author, b.Author); break;
    default: break;
  }
  // Equal texts: the earlier posting first (in modes 5 and 9 the later).
  if (c == 0 && mode >= 4)
    c = (mode == 5 || mode == 9) ? -CompareNumber(a.Posted, b.Posted) : CompareNumber(a.Posted, b.Posted);
  return c < 0;
}

// A click on the column already in use flips its direction; a click on another column starts with
// that column's first mode. For column 2 that is 1, the latest start first, and a second click
// gives 0. An unknown column keeps the mode.
int ForumConversationSortForColumn(int column, int mode) {
  switch (column) {
    case 0: return mode == 4 ? 5 : 4;
    case 1: return mode == 7 ? 6 : 7;
    case 2: return mode == 1 ? 0 : 1;
    case 3: return mode == 3 ? 2 : 3;
    default: return mode;
  }
}

// Here the date columns start ascending, unlike in the conversation list: column 2 gives mode 0
// first and 1 on the next click.
int ForumMessageSortForColumn(int column, int mode) {
  switch (column) {
    case 0: return mode == 4 ? 5 : 4;
    case 1: return mode == 8 ? 9 : 8;
    case 2: return mode == 0 ? 1 : 0;
    case 3: return mode == 2 ? 3 : 2;
    default: return mode;
  }
}

int ForumMessageToSelect(const std::vector<const TForumClientMessage*>& listed, int mode) {
  if (listed.empty()) return -1;
  int chosen = -1;
  for (int i = 0; i < static_cast<int>(listed.size()); ++i) {
    const char16_t status = listed[i]->Status;
    if (IsForumDraftRowStatus(status)) return i;
    // Modes 1 and 3 list the latest first, so overwriting the choice ends at the earliest new
    // message. With rows plain, N, plain, U the result is 1 in mode 0 and 3 in mode 1. The loop
    // runs on after a hit because a draft further down still wins.
    if ((status == u'N' || status == u'U') && (chosen < 0 || mode == 1 || mode == 3)) chosen = i;
  }
  return chosen < 0 ? 0 : chosen;
}

int ForumRemoveProgressRow(TForumProgressRows& rows, int slot) {
  const int row = rows[slot];
  if (row < 0) return -1;
  // Cleared before the loop, and since row is at least 0, empty slots at -1 are not lowered. With
  // rows 0, 1 and 2 in use, removing row 1 turns 2 into 1. The slot must lie within the array; it
  // is not checked.
  rows[slot] = -1;
  for (int& other : rows)
    if (other > row) --other;
  return row;
}

int ForumAddProgressRow(TForumProgressRows& rows, int slot) {
  if (rows[slot] >= 0) return rows[slot];
  int next = 0;
  // The new row is one past the highest in use, or 0 when every slot holds -1. A slot that already
  // has a row keeps it.
  for (int other : rows) next = std::max(next, other + 1);
  rows[slot] = next;
  return next;
}

}  // namespace vtq
