/*
 * Keeps the client's copy of the forum as a tree of groups, conversations, messages and
 * attachments, and folds server replies and local drafts into it. Numbered items sit in lists
 * sorted by Id from the highest down, while drafts wait in the New lists until they are posted and
 * moved across. The same ReadFrom and WriteTo methods serve server and store, with child lists,
 * ranges and relist marks added in the store form. PrepareListing readies a refresh, and the Merge
 * methods note the time and highest number that the next PrepareListing commits. Parents own their
 * children, while globals point at the current ones, so items are released before being freed.
 */
#include "forum/forum_client_data.h"

#include <algorithm>

#include "forum/forum_globals.h"
#include "forum/forum_store_data.h"
#include "text/case_conversion.h"

namespace vtq {

namespace {

// Null for a reader or writer that is not the store, which is how the methods below choose between
// the plain form and the longer store form.
TForumStoreData* AsStore(TForumData& data) { return dynamic_cast<TForumStoreData*>(&data); }

// 'E' is set on the drafts made here, and 'R' on a conversation that holds drafts beside other
// messages.
bool IsDraftStatus(char16_t status) { return status == u'E' || status == u'R'; }

// The text is lower-cased here but the filter is not, so callers must pass a filter already in
// lower case. An empty filter is found in every text.
bool ContainsLower(const std::u16string& text, const std::u16string& filter) {
  return UnicodeLowerCase(text).find(filter) != std::u16string::npos;
}

// The position of the first item whose number is not above `number` (lists
// run from the highest number down).
template <class T>
size_t FirstNotAbove(const TForumItems<T>& items, int32_t number) {
  // With the numbers 9, 7, 4 in the list, 7 gives position 1, 5 gives 2 and 1 gives 3, the end.
  // Callers must therefore check the position against the size before comparing numbers.
  size_t position = 0;
  while (position < items.size() && items[position]->Id > number) ++position;
  return position;
}

// From the lowest number up: the item with `number`, nullptr when absent.
template <class T>
T* FindFromLowest(const TForumItems<T>& items, int32_t number) {
  for (auto it = items.rbegin(); it != items.rend(); ++it)
    if ((*it)->Id == number) return it->get();
  return nullptr;
}

// Compares addresses without reading through `item`, so a null or foreign pointer simply gives
// false.
template <class T>
bool Holds(const TForumItems<T>& items, const T* item) {
  return std::any_of(items.begin(), items.end(), [item](const auto& own) { return own.get() == item; });
}

// Takes `item` out of `items` without freeing it; nullptr when not there.
template <class T>
std::unique_ptr<T> Detach(TForumItems<T>& items, const T* item) {
  for (auto it = items.begin(); it != items.end(); ++it) {
    if (it->get() == item) {
      // Ownership has to leave the slot before the erase, which would otherwise destroy the item.
      // The object keeps its address, so raw pointers to it stay valid.
      std::unique_ptr<T> taken = std::move(*it);
      items.erase(it);
      return taken;
    }
  }
  return nullptr;
}

// Releases the item at `position` and frees it.
template <class T>
void ReleaseAt(TForumItems<T>& items, size_t position) {
  // Release compares the item's address with the globals and cancels its slots, so it must run
  // while the item still exists.
  items[position]->Release();
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(position));
}

// Releases and frees `item` when `items` holds it.
template <class T>
void ReleaseAndRemove(TForumItems<T>& items, T* item) {
  // The search goes by address, so a pointer that is not in this list changes nothing.
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].get() == item) {
      ReleaseAt(items, i);
      return;
    }
  }
}

template <class T>
void InsertByNumber(TForumItems<T>& items, std::unique_ptr<T> item) {
  // The position is worked out first because the insert moves `item` away. An equal number already
  // in the list ends up behind the new item.
  const size_t position = FirstNotAbove(items, item->Id);
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(position), std::move(item));
}

// A list in its store form: the count, then every item (the store does not
// know the item classes, so the list is read here).
template <class T>
void ReadItems(TForumData& reader, TForumItems<T>& items) {
  reader.Need(1);
  const int32_t count = reader.ReadInteger();
  // The old content goes even when the count is zero, so reading an empty list empties this one.
  items.clear();
  for (int32_t i = 0; i < count; ++i) {
    auto item = std::make_unique<T>();
    item->ReadFrom(reader);
    // Items are appended as they come, with no sorting: the descending order that the searches
    // rely on has to be in the data already.
    items.push_back(std::move(item));
  }
}

template <class T>
void WriteItems(TForumData& writer, const TForumItems<T>& items) {
  writer.WriteInteger(static_cast<int32_t>(items.size()));
  for (const auto& item : items) item->WriteTo(writer);
}

// Messages with their texts (the message list's form).
void ReadMessageItems(TForumData& reader, TForumItems<TForumClientMessage>& items) {
  reader.Need(1);
  const int32_t count = reader.ReadInteger();
  items.clear();
  for (int32_t i = 0; i < count; ++i) {
    auto message = std::make_unique<TForumClientMessage>();
    message->ReadFrom(reader);
    // ReadFrom does not take in the text, so ReadText must follow directly for each message,
    // matching the pairs that WriteMessageItems writes.
    message->ReadText(reader);
    items.push_back(std::move(message));
  }
}

void WriteMessageItems(TForumData& writer, const TForumItems<TForumClientMessage>& items) {
  writer.WriteInteger(static_cast<int32_t>(items.size()));
  for (const auto& message : items) {
    message->WriteTo(writer);
    message->WriteText(writer);
  }
}

// The number after `number`; the largest number has none beyond it.
int32_t NextNumber(int32_t number) { return number < kForumOpenRangeEnd ? number + 1 : kForumOpenRangeEnd; }

// Step 2 of the refresh: the open range from `from` leads the list.
void EnsureOpenRange(TForumItems<TForumClientRange>& ranges, int32_t from) {
  // If the front range ends at 50 and `from` is 81, a new range from 81 to kForumOpenRangeEnd goes
  // in front and the older one stays behind it. A front range that is already open is left alone,
  // whatever its start.
  if (ranges.empty() || ranges.front()->To < kForumOpenRangeEnd)
    ranges.insert(ranges.begin(), std::make_unique<TForumClientRange>(from, kForumOpenRangeEnd));
}

// What the store read of a re-list lowers the first range's start to.
void LowerToRelist(TForumItems<TForumClientRange>& ranges, const TForumClientRelist& relist) {
  if (ranges.empty()) return;
  // The sum is done in 64 bits so that the largest MaxId cannot overflow. The cast back loses
  // nothing, because it happens when the result is below an existing 32-bit start.
  const int64_t from = int64_t{relist.MaxId} + 1;
  if (from < ranges.front()->From) ranges.front()->From = static_cast<int32_t>(from);
}

// The caller becomes the owner of the range, which is no longer in the list until PutFirst returns
// it. An empty list gives nullptr.
std::unique_ptr<TForumClientRange> TakeFirst(TForumItems<TForumClientRange>& ranges) {
  if (ranges.empty()) return nullptr;
  std::unique_ptr<TForumClientRange> first = std::move(ranges.front());
  ranges.erase(ranges.begin());
  return first;
}

void PutFirst(TForumItems<TForumClientRange>& ranges, std::unique_ptr<TForumClientRange> range) {
  // A null range is ignored, so the result of TakeFirst on an empty list can be put back without a
  // check.
  if (range) ranges.insert(ranges.begin(), std::move(range));
}

}  // namespace

// --- TForumClientUser ---

void TForumClientUser::LoadFromIni(const TMemIniFile& ini) {
  // The present values serve as defaults, so a missing key leaves the field as it was.
  Name = ini.ReadString(u"Forum", u"Name", Name);
  Email = ini.ReadString(u"Forum", u"Email", Email);
  const std::u16string notify = ini.ReadString(u"Forum", u"Notify", u"");
  // One character is kept: "yes" would give 'y'. An empty entry keeps the present value, and 'n'
  // fills in when there is none.
  if (!notify.empty()) Notify = notify[0];
  if (Notify == 0) Notify = u'n';
}

void TForumClientUser::SaveToIni(TMemIniFile& ini) const {
  ini.WriteString(u"Forum", u"Name", Name);
  ini.WriteString(u"Forum", u"Email", Email);
  ini.WriteString(u"Forum", u"Notify", Notify ? std::u16string(1, Notify) : std::u16string());
}

// --- TForumClientRange ---

void TForumClientRange::ReadFrom(TForumData& reader) {
  reader.Need(2);
  From = reader.ReadInteger();
  To = reader.ReadInteger();
}

void TForumClientRange::WriteTo(TForumData& writer) const {
  writer.WriteInteger(From);
  writer.WriteInteger(To);
}

// --- TForumClientRelist ---

void TForumClientRelist::ReadFrom(TForumData& reader) {
  reader.Need(2);
  Time = reader.ReadDateTime();
  MaxId = reader.ReadInteger();
  // Pending values are not part of the stored form, since WriteTo folds them in. They are reset so
  // that earlier ones do not mix with what was just read.
  PendingTime = 0;
  PendingMaxId = 0;
}

void TForumClientRelist::WriteTo(TForumData& writer) const {
  TDateTime time = Time;
  int32_t maxId = MaxId;
  // The store gets the values that Commit would produce, worked out in locals so that this object
  // stays unchanged. Other writers get Time and MaxId as they stand.
  if (AsStore(writer)) {
    if (Time > kForumNoRealTime && MaxId >= 1) {
      // The committed time stays and the number can rise: with MaxId 40 and PendingMaxId 55, the
      // store receives the old Time and 55.
      maxId = std::max(MaxId, PendingMaxId);
    } else if (PendingTime > kForumNoRealTime && PendingMaxId > 0) {
      time = PendingTime;
      maxId = PendingMaxId;
    } else {
      // Half a pair is of no use, so without a complete one both values are written as zero.
      time = 0;
      maxId = 0;
    }
  }
  writer.WriteDateTime(time);
  writer.WriteInteger(maxId);
}

bool TForumClientRelist::IsSet() const { return Time >= kForumNoRealTime && MaxId > 0; }

void TForumClientRelist::Note(TDateTime time, int32_t number) {
  // The earliest time and the highest number are kept, even from different calls. With real times,
  // noting (10, 40) and then (8, 35) leaves 8 and 40. A PendingTime not above kForumNoRealTime
  // counts as unset and is replaced.
  PendingTime = PendingTime <= kForumNoRealTime ? time : std::min(PendingTime, time);
  if (number > PendingMaxId) PendingMaxId = number;
}

// Moves the pending pair into the committed one. Once a committed time exists it is kept and MaxId
// can rise but not fall; otherwise the pending pair is taken whole. The pending values are cleared
// in either case, so a second call changes nothing.
void TForumClientRelist::Commit() {
  if (Time > kForumNoRealTime && MaxId > 0) {
    MaxId = std::max(MaxId, PendingMaxId);
  } else if (PendingTime > kForumNoRealTime && PendingMaxId > 0) {
    Time = PendingTime;
    MaxId = PendingMaxId;
  }
  PendingTime = 0;
  PendingMaxId = 0;
}

// --- TForumClientMessage ---

TForumClientMessage::TForumClientMessage(int32_t id, int32_t groupId, int32_t conversationId) {
  Id = id;
  GroupId = groupId;
  ConversationId = conversationId;
  // '?' marks an entry known by number alone. The first Assign whose result has no status turns it
  // into 'N'.
  Status = u'?';
}

void TForumClientMessage::ReadFrom(TForumData& reader) {
  TForumMessage::ReadFrom(reader);
  // Outside the store form, attachments do not come with the message; MergeAttachments brings them
  // in separately.
  if (!AsStore(reader)) return;
  ReadItems(reader, Attachments);
  ReadItems(reader, NewAttachments);
}

void TForumClientMessage::WriteTo(TForumData& writer) const {
  TForumMessage::WriteTo(writer);
  if (!AsStore(writer)) return;
  WriteItems(writer, Attachments);
  WriteItems(writer, NewAttachments);
}

void TForumClientMessage::Assign(const TPersistent* source) {
  // The status is saved because the base Assign may overwrite it. If the result has none, a
  // placeholder becomes 'N' and another entry keeps its former mark.
  const char16_t own = Status;
  TForumMessage::Assign(source);
  if (Status == 0) Status = own == u'?' ? u'N' : own;
}

bool TForumClientMessage::IsNewAttachment(const TForumClientAttachment* attachment) const {
  return Holds(NewAttachments, attachment);
}

bool TForumClientMessage::Contains(const TForumClientAttachment* attachment) const {
  return Holds(Attachments, attachment) || Holds(NewAttachments, attachment);
}

// Takes ownership in every case. A 'd' entry removes the local attachment with that number, or is
// dropped when there is none; a known number is updated in place, so pointers to the local object
// stay valid; an unknown one is inserted in order.
void TForumClientMessage::MergeAttachment(std::unique_ptr<TForumClientAttachment> attachment) {
  const size_t position = FirstNotAbove(Attachments, attachment->Id);
  const bool same = position < Attachments.size() && Attachments[position]->Id == attachment->Id;
  if (attachment->Status == u'd') {
    if (same) ReleaseAt(Attachments, position);
    return;
  }
  if (same) {
    Attachments[position]->Assign(attachment.get());
    return;
  }
  // A status that came with the attachment, such as 'a', is kept; 'N' is for those without one.
  if (attachment->Status == 0) attachment->Status = u'N';
  Attachments.insert(Attachments.begin() + static_cast<std::ptrdiff_t>(position), std::move(attachment));
}

// Moves the attachments rather than copying them, so `source` is left without them. They are
// appended in their order, which keeps the list sorted when the receiver's list was empty.
void TForumClientMessage::TakeAttachments(TForumClientMessage& source, bool withNew) {
  for (auto& attachment : source.Attachments) Attachments.push_back(std::move(attachment));
  // The moves leave null pointers behind, and the other methods read through every entry, so the
  // list must be emptied.
  source.Attachments.clear();
  if (!withNew) return;
  for (auto& attachment : source.NewAttachments) NewAttachments.push_back(std::move(attachment));
  source.NewAttachments.clear();
}

TForumClientAttachment* TForumClientMessage::NewAttachment() {
  auto attachment = std::make_unique<TForumClientAttachment>();
  attachment->GroupId = GroupId;
  attachment->ConversationId = ConversationId;
  attachment->MessageId = Id;
  attachment->Status = u'E';
  TForumClientAttachment* made = attachment.get();
  // The global is a plain pointer; ownership goes to NewAttachments.
  CurrentForumAttachment() = made;
  NewAttachments.push_back(std::move(attachment));
  return made;
}

// The attachment must carry its final number by now, since that decides its place in Attachments.
// An attachment not among the new ones is ignored.
void TForumClientMessage::AttachmentPosted(TForumClientAttachment* attachment) {
  std::unique_ptr<TForumClientAttachment> posted = Detach(NewAttachments, attachment);
  if (!posted) return;
  posted->Status = 0;
  InsertByNumber(Attachments, std::move(posted));
}

void TForumClientMessage::RemoveAttachment(TForumClientAttachment* attachment) {
  ReleaseAndRemove(Attachments, attachment);
}

void TForumClientMessage::RemoveNewAttachment(TForumClientAttachment* attachment) {
  ReleaseAndRemove(NewAttachments, attachment);
}

void TForumClientMessage::MarkAll(char16_t status) {
  Status = status;
  // New attachments are left out and keep their draft status.
  for (auto& attachment : Attachments) attachment->Status = status;
}

void TForumClientMessage::MarkArchived() { MarkAll(u'a'); }
void TForumClientMessage::MarkDeleted() { MarkAll(u'd'); }

void TForumClientMessage::ClearNewMarks() {
  // Other marks, such as 'a', 'd' or 'E', survive.
  if (Status == u'N' || Status == u'U') Status = 0;
  for (auto& attachment : Attachments) attachment->ClearNewMarks();
}

// Drafts match whatever the filter is, so filtering does not hide unfinished work. The filter must
// be in lower case.
bool TForumClientMessage::Matches(const std::u16string& filter) const {
  return IsDraftStatus(Status) || ContainsLower(Summary, filter) || ContainsLower(Author, filter) ||
         ContainsLower(Text, filter);
}

// Lets go of everything that refers to this message before it is freed: the attachments first,
// then the current-message global if it points here, then the slots.
void TForumClientMessage::Release() {
  for (auto& attachment : NewAttachments) attachment->Release();
  for (auto& attachment : Attachments) attachment->Release();
  if (CurrentForumMessage() == this) CurrentForumMessage() = nullptr;
  if (IForumSlotNotifier* slots = ForumSlotNotifier()) slots->CancelMessage(this);
}

// --- TForumClientConversation ---

TForumClientConversation::TForumClientConversation(int32_t id, int32_t groupId) {
  Id = id;
  GroupId = groupId;
  Status = u'?';
}

void TForumClientConversation::ReadFrom(TForumData& reader) {
  TForumConversation::ReadFrom(reader);
  // The order of these reads must match WriteTo exactly, and drafts are part of the stored data
  // too.
  if (!AsStore(reader)) return;
  ReadMessageItems(reader, Messages);
  ReadMessageItems(reader, NewMessages);
  DownloadTime = reader.ReadDateTime();
}

void TForumClientConversation::WriteTo(TForumData& writer) const {
  TForumConversation::WriteTo(writer);
  if (!AsStore(writer)) return;
  WriteMessageItems(writer, Messages);
  WriteMessageItems(writer, NewMessages);
  writer.WriteDateTime(DownloadTime);
}

void TForumClientConversation::Assign(const TPersistent* source) {
  const char16_t own = Status;
  // The old date is needed after the base Assign has run, to tell whether the conversation has
  // gained a post.
  const TDateTime ownLastPost = LastPost;
  TForumConversation::Assign(source);
  if (Status != 0) return;
  // A placeholder becomes 'N'. Otherwise, if LastPost went from day 10 to day 12 the mark is 'U',
  // and if it stayed at 10 the former mark remains.
  if (own == u'?')
    Status = u'N';
  else
    Status = LastPost > ownLastPost ? u'U' : own;
}

bool TForumClientConversation::IsNewMessage(const TForumClientMessage* message) const {
  return Holds(NewMessages, message);
}

bool TForumClientConversation::Contains(const TForumClientMessage* message) const {
  return Holds(Messages, message) || Holds(NewMessages, message);
}

TForumClientMessage* TForumClientConversation::FindMessage(int32_t number) const {
  return FindFromLowest(Messages, number);
}

size_t TForumClientConversation::PositionOf(int32_t number) const { return FirstNotAbove(Messages, number); }

void TForumClientConversation::InsertInOrder(std::unique_ptr<TForumClientMessage> message) {
  InsertByNumber(Messages, std::move(message));
}

// Works on one message without touching the others, so replies may list just the changes. Deleted
// entries remove their local counterpart, and known ones are updated in place, keeping their
// address and attachments.
void TForumClientConversation::MergeMessage(std::unique_ptr<TForumClientMessage> message) {
  const size_t position = PositionOf(message->Id);
  const bool same = position < Messages.size() && Messages[position]->Id == message->Id;
  if (message->Status == u'd') {
    if (same) ReleaseAt(Messages, position);
    return;
  }
  if (same) {
    Messages[position]->Assign(message.get());
    return;
  }
  message->Status = u'N';
  Messages.insert(Messages.begin() + static_cast<std::ptrdiff_t>(position), std::move(message));
}

bool TForumClientConversation::MergeAttachment(std::unique_ptr<TForumClientAttachment> attachment,
                                               const TForumClientMessage* current) {
  const size_t position = PositionOf(attachment->MessageId);
  if (position < Messages.size() && Messages[position]->Id == attachment->MessageId) {
    TForumClientMessage* message = Messages[position].get();
    message->MergeAttachment(std::move(attachment));
    // Tells the caller that the message on display was touched, including when an attachment was
    // removed from it.
    return message == current;
  }
  // This test comes before the placeholder is made, so a deletion for an unknown message does not
  // create an empty entry.
  if (attachment->Status == u'd') return false;
  // Attachments can arrive before their message. The '?' entry holds the place until the message
  // itself is merged. The raw pointer is taken before the move and stays valid, since the object
  // does not move.
  auto placeholder = std::make_unique<TForumClientMessage>(attachment->MessageId, GroupId, Id);
  TForumClientMessage* message = placeholder.get();
  Messages.insert(Messages.begin() + static_cast<std::ptrdiff_t>(position), std::move(placeholder));
  message->MergeAttachment(std::move(attachment));
  return false;
}

// Walks the reply and the local list side by side, both from the highest number down, so the reply
// must be sorted that way. With 9, 7, 5 here and 9, 5 in the reply, 9 is updated, 7 is released
// and 5 is updated. Whatever is left after the last entry is released, so a count of zero empties
// the list. Drafts in NewMessages are not touched.
void TForumClientConversation::ReadMessages(TForumData& reply) {
  reply.Need(2);
  DownloadTime = reply.ReadDateTime();
  const int32_t count = reply.ReadInteger();
  size_t position = 0;
  for (int32_t i = 0; i < count; ++i) {
    auto message = std::make_unique<TForumClientMessage>();
    message->ReadFrom(reply);
    message->ReadText(reply);
    // The reply lists every message there is: a local one it passed over is gone.
    while (position < Messages.size() && Messages[position]->Id > message->Id) ReleaseAt(Messages, position);
    const bool same = position < Messages.size() && Messages[position]->Id == message->Id;
    if (message->Status == u'd') {
      // The position stays put, because the erase has moved the next local message into it.
      if (same) ReleaseAt(Messages, position);
      continue;
    }
    if (same) {
      Messages[position]->Assign(message.get());
    } else {
      message->Status = u'N';
      Messages.insert(Messages.begin() + static_cast<std::ptrdiff_t>(position), std::move(message));
    }
    // Steps past the entry just handled; without this the next, lower number would release it as
    // passed over.
    ++position;
  }
  while (position < Messages.size()) ReleaseAt(Messages, position);
}

// The server's clock now: the offset is the local clock minus the server's,
// so that the lists, which take the offset off a server date, show a draft
// written now as written now.
static TDateTime ServerNow() { return ForumLocalNow() - ForumServerTimeOffset().load(); }

TForumClientMessage* TForumClientConversation::NewMessage() {
  // The new draft has no attachments yet, so no attachment can be current.
  CurrentForumAttachment() = nullptr;
  auto message = std::make_unique<TForumClientMessage>(0, GroupId, Id);
  TForumClientMessage* made = message.get();
  CurrentForumMessage() = made;
  if (const TForumClientUser* user = ForumUser()) {
    made->Author = user->Name;
    made->ProductVersion = user->ProductVersion;
  }
  made->Mine = true;
  made->Posted = ServerNow();
  // The text is written locally, so there is nothing to fetch.
  made->HasText = true;
  made->Status = u'E';
  // Started is still zero in a conversation without a date, so the draft supplies both dates.
  if (Started == 0) {
    Started = made->Posted;
    LastPost = made->Posted;
  }
  // Must look at MessageCount before it is raised: the first draft of a new conversation finds 0
  // and gives 'E', a draft added to 3 messages gives 'R' and makes the count 4.
  Status = MessageCount != 0 ? u'R' : u'E';
  ++MessageCount;
  NewMessages.insert(NewMessages.begin(), std::move(message));
  return made;
}

// Puts a draft copy under the same number into NewMessages and leaves the original in Messages.
// MessageCount does not change, as no message is added. `message` is read directly and must not be
// null.
TForumClientMessage* TForumClientConversation::BeginEdit(TForumClientMessage* message) {
  auto copy = std::make_unique<TForumClientMessage>(message->Id, GroupId, Id);
  copy->Assign(message);
  copy->Posted = ServerNow();
  copy->Status = u'E';
  // The original has no attachments while it is being edited. DiscardNewMessage hands the posted
  // ones back.
  copy->TakeAttachments(*message, true);
  TForumClientMessage* made = copy.get();
  NewMessages.insert(NewMessages.begin(), std::move(copy));
  return made;
}

void TForumClientConversation::DiscardNewMessage(TForumClientMessage* message) {
  if (!Holds(NewMessages, message)) return;
  // Finding the number among the posted messages means that this draft is an edit. A newly written
  // draft has number 0.
  TForumClientMessage* posted = FindMessage(message->Id);
  // Must come before the release, or the posted attachments would be freed with the draft. New
  // attachments are not handed back and go with it.
  if (posted) posted->TakeAttachments(*message, false);
  ReleaseAndRemove(NewMessages, message);
  // Undoes the increment made by NewMessage; BeginEdit made none.
  if (!posted) --MessageCount;
  if (NewMessages.empty()) Status = 0;
}

// Hands the draft over without releasing it, so globals and slots that refer to it stay as they
// are. Gives nullptr when it is not a draft of this conversation.
std::unique_ptr<TForumClientMessage> TForumClientConversation::TakeNewMessage(TForumClientMessage* message) {
  return Detach(NewMessages, message);
}

// Moves a draft to the posted messages by its number, which must be set before the call. The
// object stays the same, so pointers to it remain valid.
void TForumClientConversation::MessagePosted(TForumClientMessage* message) {
  std::unique_ptr<TForumClientMessage> posted = TakeNewMessage(message);
  if (!posted) return;
  posted->Status = 0;
  InsertInOrder(std::move(posted));
  // 'R' stays while other drafts are waiting.
  Status = NewMessages.empty() ? 0 : u'R';
}

// Completes an edit: removes the original, found by `oldNumber` because the draft may carry
// another number by now, and then files the draft as posted.
void TForumClientConversation::ReplaceMessage(TForumClientMessage* message, int32_t oldNumber) {
  for (size_t i = Messages.size(); i-- > 0;) {
    // Going from the back the numbers rise, so once one is above `oldNumber` the original cannot
    // follow.
    if (Messages[i]->Id > oldNumber) break;
    if (Messages[i]->Id == oldNumber && Messages[i].get() != message) {
      ReleaseAt(Messages, i);
      break;
    }
  }
  MessagePosted(message);
}

void TForumClientConversation::RemoveMessage(TForumClientMessage* message) { ReleaseAndRemove(Messages, message); }

void TForumClientConversation::MarkAll(char16_t status) {
  Status = status;
  // Each message passes the mark on to its attachments. Drafts in NewMessages are skipped.
  for (auto& message : Messages) {
    if (status == u'a')
      message->MarkArchived();
    else
      message->MarkDeleted();
  }
}

void TForumClientConversation::MarkArchived() { MarkAll(u'a'); }
void TForumClientConversation::MarkDeleted() { MarkAll(u'd'); }

// Unlike MarkDeleted, leaves the messages' own marks alone. With DownloadTime equal to LastPost, a
// comparison of the two finds nothing newer to fetch.
void TForumClientConversation::MarkDeletedUpToDate() {
  Status = u'd';
  DownloadTime = LastPost;
}

void TForumClientConversation::ClearNewMarks() {
  if (Status == u'N' || Status == u'U') Status = 0;
  for (auto& message : Messages) message->ClearNewMarks();
}

// Children go first, drafts included, so that each clears its own references before the
// conversation that owns them is freed.
void TForumClientConversation::Release() {
  for (auto& message : NewMessages) message->Release();
  for (auto& message : Messages) message->Release();
  if (CurrentForumConversation() == this) CurrentForumConversation() = nullptr;
  if (IForumSlotNotifier* slots = ForumSlotNotifier()) slots->CancelConversation(this);
}

// Deleted messages do not count, and neither do drafts, which are in NewMessages.
bool TForumClientConversation::HasOthersMessages() const {
  return std::any_of(Messages.begin(), Messages.end(),
                     [](const auto& message) { return !message->Mine && message->Status != u'd'; });
}

int32_t TForumClientConversation::MineCount() const {
  return static_cast<int32_t>(std::count_if(Messages.begin(), Messages.end(), [](const auto& message) {
    return message->Mine && message->Status != u'd';
  }));
}

bool TForumClientConversation::SubjectMatches(const std::u16string& filter) const {
  return IsDraftStatus(Status) || ContainsLower(Subject, filter);
}

bool TForumClientConversation::Matches(const std::u16string& filter) const {
  // The subject is tried first, which spares the search through the message texts when it already
  // matches.
  if (SubjectMatches(filter)) return true;
  const auto matches = [&filter](const auto& message) { return message->Matches(filter); };
  return std::any_of(Messages.begin(), Messages.end(), matches) ||
         std::any_of(NewMessages.begin(), NewMessages.end(), matches);
}

// --- TForumClientGroup ---

TForumClientGroup::TForumClientGroup() {
  // A new group starts with one range covering all numbers in each list, so that everything gets
  // listed.
  ConversationRanges.push_back(std::make_unique<TForumClientRange>(0, kForumOpenRangeEnd));
  MessageRanges.push_back(std::make_unique<TForumClientRange>(0, kForumOpenRangeEnd));
  AttachmentRanges.push_back(std::make_unique<TForumClientRange>(0, kForumOpenRangeEnd));
}

// The reads follow WriteTo step by step. Each open range depends on a highest number, so that is
// read before it, and the relist mark can then lower the start. With 80 as the highest message and
// no open range the start is 81; a relist MaxId of 60 lowers it to 61.
void TForumClientGroup::ReadFrom(TForumData& reader) {
  TForumGroup::ReadFrom(reader);
  if (!AsStore(reader)) return;
  // Marks that come from the store are from an earlier run, so the next ClearNewMarksOnce must
  // clear them.
  ClearMarksPending = true;
  ReadItems(reader, Conversations);
  ReadItems(reader, ConversationRanges);
  EnsureOpenRange(ConversationRanges, Conversations.empty() ? 0 : NextNumber(Conversations.front()->Id));
  ConversationRelist.ReadFrom(reader);
  LowerToRelist(ConversationRanges, ConversationRelist);
  HighestMessageId = reader.ReadInteger();
  ReadItems(reader, MessageRanges);
  EnsureOpenRange(MessageRanges, NextNumber(HighestMessageId));
  MessageRelist.ReadFrom(reader);
  LowerToRelist(MessageRanges, MessageRelist);
  HighestAttachmentId = reader.ReadInteger();
  ReadItems(reader, AttachmentRanges);
  EnsureOpenRange(AttachmentRanges, NextNumber(HighestAttachmentId));
  AttachmentRelist.ReadFrom(reader);
  LowerToRelist(AttachmentRanges, AttachmentRelist);
  ReadItems(reader, NewConversations);
}

void TForumClientGroup::WriteTo(TForumData& writer) const {
  TForumGroup::WriteTo(writer);
  if (!AsStore(writer)) return;
  WriteItems(writer, Conversations);
  WriteItems(writer, ConversationRanges);
  ConversationRelist.WriteTo(writer);
  writer.WriteInteger(HighestMessageId);
  WriteItems(writer, MessageRanges);
  MessageRelist.WriteTo(writer);
  writer.WriteInteger(HighestAttachmentId);
  WriteItems(writer, AttachmentRanges);
  AttachmentRelist.WriteTo(writer);
  // New conversations come last here and in ReadFrom; changing the order on one side alone would
  // break the reading of stored data.
  WriteItems(writer, NewConversations);
}

bool TForumClientGroup::IsNewConversation(const TForumClientConversation* conversation) const {
  return Holds(NewConversations, conversation);
}

bool TForumClientGroup::Contains(const TForumClientConversation* conversation) const {
  return Holds(Conversations, conversation) || Holds(NewConversations, conversation);
}

TForumClientConversation* TForumClientGroup::FindConversation(int32_t number) const {
  return FindFromLowest(Conversations, number);
}

// Gives the match with the lowest number, or nullptr.
TForumClientConversation* TForumClientGroup::FindConversationByTopic(const std::u16string& topic) const {
  const auto sameText = [](const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      // Folds the letters A to Z and nothing else: 'A' (65) becomes 'a' (97), while accented
      // letters must match exactly.
      const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
      if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
  };
  for (auto it = Conversations.rbegin(); it != Conversations.rend(); ++it) {
    if (IsLastingStatus((*it)->Status)) continue;
    if (sameText((*it)->Topic, topic)) return it->get();
  }
  return nullptr;
}

// Whoever takes a range owns it and can put it back at the front with the matching Put method, for
// instance when a listing did not finish.
std::unique_ptr<TForumClientRange> TForumClientGroup::TakeConversationRange() { return TakeFirst(ConversationRanges); }
std::unique_ptr<TForumClientRange> TForumClientGroup::TakeMessageRange() { return TakeFirst(MessageRanges); }
std::unique_ptr<TForumClientRange> TForumClientGroup::TakeAttachmentRange() { return TakeFirst(AttachmentRanges); }

void TForumClientGroup::PutConversationRange(std::unique_ptr<TForumClientRange> range) {
  PutFirst(ConversationRanges, std::move(range));
}
void TForumClientGroup::PutMessageRange(std::unique_ptr<TForumClientRange> range) {
  PutFirst(MessageRanges, std::move(range));
}
void TForumClientGroup::PutAttachmentRange(std::unique_ptr<TForumClientRange> range) {
  PutFirst(AttachmentRanges, std::move(range));
}

size_t TForumClientGroup::PositionOf(int32_t number) const { return FirstNotAbove(Conversations, number); }

void TForumClientGroup::InsertInOrder(std::unique_ptr<TForumClientConversation> conversation) {
  InsertByNumber(Conversations, std::move(conversation));
}

// Both lists are walked once from the highest number down, so the reply must be sorted that way.
// In contrast to ReadMessages, local conversations that the reply passes over stay, so it may
// cover just a part.
void TForumClientGroup::MergeConversations(TForumData& reply, TDateTime listTime) {
  reply.Need(1);
  const int32_t count = reply.ReadInteger();
  size_t position = 0;
  for (int32_t i = 0; i < count; ++i) {
    auto conversation = std::make_unique<TForumClientConversation>();
    conversation->ReadFrom(reply);
    while (position < Conversations.size() && Conversations[position]->Id > conversation->Id) ++position;
    const bool same = position < Conversations.size() && Conversations[position]->Id == conversation->Id;
    if (conversation->Status == u'd') {
      if (same) ReleaseAt(Conversations, position);
      continue;
    }
    if (same) {
      Conversations[position]->Assign(conversation.get());
      continue;
    }
    // An archived conversation that is not here yet is added for role 'j' and skipped for others.
    // One already here is updated above for any role.
    if (conversation->Status != u'a' || ForumUserRole().load() == u'j') {
      if (conversation->Status == 0) conversation->Status = u'N';
      Conversations.insert(Conversations.begin() + static_cast<std::ptrdiff_t>(position), std::move(conversation));
      // Keeps the position behind the new entry, ready for the next, lower number.
      ++position;
    }
  }
  // The front entry has the highest number. It stays pending until the next PrepareListing commits
  // it.
  if (listTime > kForumNoRealTime && !Conversations.empty())
    ConversationRelist.Note(listTime, Conversations.front()->Id);
}

// Each message is looked up on its own, so the reply needs no particular order. The result is true
// when a message was merged into `current`; a null `current` gives false.
bool TForumClientGroup::MergeMessages(TForumData& reply, TDateTime listTime,
                                      const TForumClientConversation* current) {
  reply.Need(1);
  const int32_t count = reply.ReadInteger();
  bool changed = false;
  for (int32_t i = 0; i < count; ++i) {
    auto message = std::make_unique<TForumClientMessage>();
    message->ReadFrom(reply);
    // Counted before the deleted and archived ones are skipped, so that the next open range starts
    // beyond those numbers too.
    HighestMessageId = std::max(HighestMessageId, message->Id);
    const size_t position = PositionOf(message->ConversationId);
    if (position < Conversations.size() && Conversations[position]->Id == message->ConversationId) {
      TForumClientConversation* conversation = Conversations[position].get();
      conversation->MergeMessage(std::move(message));
      if (conversation == current) changed = true;
      continue;
    }
    if (message->Status == u'd') continue;
    if (message->Status == u'a' && ForumUserRole().load() != u'j') continue;
    // A message may arrive before its conversation. The placeholder keeps its place in the order,
    // and MergeConversations later fills it in and turns '?' into 'N'.
    auto placeholder = std::make_unique<TForumClientConversation>(message->ConversationId, Id);
    TForumClientConversation* conversation = placeholder.get();
    Conversations.insert(Conversations.begin() + static_cast<std::ptrdiff_t>(position), std::move(placeholder));
    conversation->MergeMessage(std::move(message));
  }
  if (listTime > kForumNoRealTime && HighestMessageId > 0) MessageRelist.Note(listTime, HighestMessageId);
  return changed;
}

// Works like MergeMessages one level down: a missing conversation gets a placeholder, in which
// MergeAttachment then makes one for the message.
bool TForumClientGroup::MergeAttachments(TForumData& reply, TDateTime listTime, const TForumClientMessage* current) {
  reply.Need(1);
  const int32_t count = reply.ReadInteger();
  bool changed = false;
  for (int32_t i = 0; i < count; ++i) {
    auto attachment = std::make_unique<TForumClientAttachment>();
    attachment->ReadFrom(reply);
    HighestAttachmentId = std::max(HighestAttachmentId, attachment->Id);
    const size_t position = PositionOf(attachment->ConversationId);
    if (position < Conversations.size() && Conversations[position]->Id == attachment->ConversationId) {
      // The merge must run for every attachment, so it is called first and not skipped once
      // `changed` is true.
      if (Conversations[position]->MergeAttachment(std::move(attachment), current)) changed = true;
      continue;
    }
    if (attachment->Status == u'd') continue;
    if (attachment->Status == u'a' && ForumUserRole().load() != u'j') continue;
    auto placeholder = std::make_unique<TForumClientConversation>(attachment->ConversationId, Id);
    TForumClientConversation* conversation = placeholder.get();
    Conversations.insert(Conversations.begin() + static_cast<std::ptrdiff_t>(position), std::move(placeholder));
    conversation->MergeAttachment(std::move(attachment), current);
  }
  if (listTime > kForumNoRealTime && HighestAttachmentId > 0) AttachmentRelist.Note(listTime, HighestAttachmentId);
  return changed;
}

// Clears the marks on the first call after a store read or PrepareListing. Later calls do nothing,
// so marks set by merges in the same refresh survive.
void TForumClientGroup::ClearNewMarksOnce() {
  if (!ClearMarksPending) return;
  ClearMarksPending = false;
  for (auto& conversation : Conversations) conversation->ClearNewMarks();
}

// To be called before a refresh: it makes sure each list has an open range to ask for and commits
// what the previous refresh noted. With 120 as the highest conversation and no open range, the new
// one starts at 121; with no conversations it starts at 0.
void TForumClientGroup::PrepareListing() {
  ClearMarksPending = true;
  EnsureOpenRange(ConversationRanges, Conversations.empty() ? 0 : NextNumber(Conversations.front()->Id));
  ConversationRelist.Commit();
  EnsureOpenRange(MessageRanges, NextNumber(HighestMessageId));
  MessageRelist.Commit();
  EnsureOpenRange(AttachmentRanges, NextNumber(HighestAttachmentId));
  AttachmentRelist.Commit();
}

TForumClientConversation* TForumClientGroup::NewConversation() {
  auto conversation = std::make_unique<TForumClientConversation>(0, Id);
  TForumClientConversation* made = conversation.get();
  CurrentForumConversation() = made;
  // Gives the conversation its first draft, which becomes the current message, so a new
  // conversation does not start out empty.
  made->NewMessage();
  NewConversations.insert(NewConversations.begin(), std::move(conversation));
  return made;
}

// Also serves a reply in a conversation that is already listed: nothing is detached then, and just
// the message is moved. Both numbers must be set beforehand, as they decide the places in the
// lists.
void TForumClientGroup::ConversationPosted(TForumClientConversation* conversation, TForumClientMessage* message) {
  if (std::unique_ptr<TForumClientConversation> posted = Detach(NewConversations, conversation))
    InsertInOrder(std::move(posted));
  conversation->MessagePosted(message);
}

// Frees the conversation with its messages and drafts, so the pointer must not be used afterwards.
void TForumClientGroup::RemoveConversation(TForumClientConversation* conversation) {
  ReleaseAndRemove(Conversations, conversation);
}

void TForumClientGroup::RemoveNewConversation(TForumClientConversation* conversation) {
  ReleaseAndRemove(NewConversations, conversation);
}

}  // namespace vtq
