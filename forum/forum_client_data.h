#pragma once
// The forum client's tree of what it knows: groups, their conversations, the
// conversations' messages and the messages' attachments, each a client form
// of its wire record with its children, its unsent children and a status
// letter. Listing replies merge into the tree; number ranges and re-list
// records let the client ask only for what it lacks or what changed.
//
// Status letters: #0 nothing special; "?" placeholder for children whose
// parent was not listed yet; "N" new; "U" updated; "E" being written;
// "R" conversation with a reply being written; "S" attachment being sent;
// "D" attachment to download to a file; "O" attachment to open; "d" deleted
// or deletion asked; "a" archived; "h" group no longer listed; "p" group
// taking new conversations. Upper-case letters and "?" pass, lower-case
// letters last.
//
// Everything here runs under the forum data lock: merges, unsent items,
// marks and removals as writer; finds, counts and matches as reader.
// Release tells the thread slots (ForumSlotNotifier) after the data lock,
// so the lock order is data, then slots.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "forum/net/forum_data.h"
#include "forum/net/forum_records.h"
#include "platform/mem_ini_file.h"
#include "platform/streams.h"

namespace vtq {

class TForumDataStrings;

// The status letter is one that lasts ("a" to "z").
inline bool IsLastingStatus(char16_t status) { return status >= u'a' && status <= u'z'; }

// The largest item number: the open range ends there.
inline constexpr int32_t kForumOpenRangeEnd = 2147483647;

// Date-times up to this (30 December 1900) are no real times.
inline constexpr TDateTime kForumNoRealTime = 365;

template <class T>
using TForumItems = std::vector<std::unique_ptr<T>>;

// The user's own record, kept in the "Forum" section of the settings.
class TForumClientUser : public TForumUser {
 public:
  std::u16string ClassName() const override { return u"TForumClientUser"; }
  void LoadFromIni(const TMemIniFile& ini);
  void SaveToIni(TMemIniFile& ini) const;
};

// A range of item numbers still to be listed; To = kForumOpenRangeEnd marks
// everything newer than what is known.
class TForumClientRange : public TForumObject {
 public:
  TForumClientRange() = default;
  TForumClientRange(int32_t from, int32_t to) : From(from), To(to) {}
  std::u16string ClassName() const override { return u"TForumClientRange"; }
  void ReadFrom(TForumData& reader) override;
  void WriteTo(TForumData& writer) const override;
  bool IsValid() const { return From >= 0 && To >= From; }

  int32_t From = 0;
  int32_t To = 0;
};

// The client has listed every item up to MaxId as the server saw them at
// Time; the pending pair collects what the listings since the last Commit saw.
class TForumClientRelist : public TForumObject {
 public:
  std::u16string ClassName() const override { return u"TForumClientRelist"; }
  void ReadFrom(TForumData& reader) override;
  // On the wire Time and MaxId; in the store the pair that Commit would give.
  void WriteTo(TForumData& writer) const override;
  bool IsSet() const;
  void Note(TDateTime time, int32_t number);
  void Commit();

  TDateTime Time = 0;
  TDateTime PendingTime = 0;
  int32_t MaxId = 0;
  int32_t PendingMaxId = 0;
};

class TForumClientMessage;
class TForumClientConversation;

class TForumClientAttachment : public TForumAttachment {
 public:
  TForumClientAttachment() = default;
  ~TForumClientAttachment() override;  // deletes TempFile (failures ignored)
  std::u16string ClassName() const override { return u"TForumClientAttachment"; }
  void ReadFrom(TForumData& reader) override;
  void WriteTo(TForumData& writer) const override;
  // The record's fields; then the incoming status unless it is #0, else the
  // own status with "?" becoming "N".
  void Assign(const TPersistent* source) override;

  // Data takes the stream and Size its size. A file name without extension
  // gets the kind's; a name beyond 100 characters is cut to 100, keeping
  // its extension.
  void SetData(std::unique_ptr<TMemoryStream> stream, const std::u16string& fileName, int32_t kind,
               const std::u16string& details);
  // The file's name and bytes; the kind follows its extension.
  void LoadFromFile(const std::u16string& path);
  // Writes the record to the request and attaches the content, compressed
  // ("z") when that makes it smaller; a screenshot (kind 3) goes as it is.
  void WriteForPost(TForumDataStrings& request);
  // Takes the reply's attachment as the content, inflating a "z" one.
  void TakeData(TForumDataStrings& reply, int64_t maxSize = int64_t{256} << 20);
  bool HasData() const { return Data != nullptr; }
  // The content, rewound (nullptr without content); resets a passing status.
  TMemoryStream* GetData();
  void SaveToFile(const std::u16string& fileName);
  // Writes the content to a temporary file and hands it to the desktop.
  void Open();
  std::u16string KindExtension() const;
  std::u16string KindDescription() const;
  void ClearNewMarks();
  // Lets go of the attachment everywhere: the list to open, the panel's
  // current attachment, every thread slot.
  void Release();

  // A file name without the characters 0-31 and " * / : < > ? \ |.
  static std::u16string CleanFileName(const std::u16string& text);

  std::unique_ptr<TMemoryStream> Data;
  std::u16string TempFile;

 private:
  void ResetPassingStatus();
  std::u16string TemporaryName() const;
};

class TForumClientMessage : public TForumMessage {
 public:
  TForumClientMessage() = default;
  // A placeholder ("?").
  TForumClientMessage(int32_t id, int32_t groupId, int32_t conversationId);
  std::u16string ClassName() const override { return u"TForumClientMessage"; }
  void ReadFrom(TForumData& reader) override;
  void WriteTo(TForumData& writer) const override;
  void Assign(const TPersistent* source) override;

  TForumClientAttachment* GetAttachment(int32_t index) const { return Attachments.at(index).get(); }
  TForumClientAttachment* GetNewAttachment(int32_t index) const { return NewAttachments.at(index).get(); }
  int32_t AttachmentCount() const { return static_cast<int32_t>(Attachments.size()); }
  int32_t NewAttachmentCount() const { return static_cast<int32_t>(NewAttachments.size()); }
  bool IsNewAttachment(const TForumClientAttachment* attachment) const;
  bool Contains(const TForumClientAttachment* attachment) const;

  // Folds a listed attachment in (taking it over or discarding it).
  void MergeAttachment(std::unique_ptr<TForumClientAttachment> attachment);
  // Appends the source's attachments (and, withNew, its unsent ones).
  void TakeAttachments(TForumClientMessage& source, bool withNew);
  TForumClientAttachment* NewAttachment();
  void AttachmentPosted(TForumClientAttachment* attachment);
  void RemoveAttachment(TForumClientAttachment* attachment);
  void RemoveNewAttachment(TForumClientAttachment* attachment);

  void MarkArchived();
  void MarkDeleted();
  void ClearNewMarks();
  // The filter is in lower case.
  bool Matches(const std::u16string& filter) const;
  void Release();

  TForumItems<TForumClientAttachment> Attachments;     // highest number first
  TForumItems<TForumClientAttachment> NewAttachments;  // oldest first

 private:
  void MarkAll(char16_t status);
};

class TForumClientConversation : public TForumConversation {
 public:
  TForumClientConversation() = default;
  // A placeholder ("?").
  TForumClientConversation(int32_t id, int32_t groupId);
  std::u16string ClassName() const override { return u"TForumClientConversation"; }
  void ReadFrom(TForumData& reader) override;
  void WriteTo(TForumData& writer) const override;
  // The record's fields; then the incoming status unless it is #0, else the
  // own one with "?" becoming "N" and any other "U" when LastPost is later.
  void Assign(const TPersistent* source) override;

  TForumClientMessage* GetMessage(int32_t index) const { return Messages.at(index).get(); }
  TForumClientMessage* GetNewMessage(int32_t index) const { return NewMessages.at(index).get(); }
  int32_t PostedMessageCount() const { return static_cast<int32_t>(Messages.size()); }
  int32_t NewMessageCount() const { return static_cast<int32_t>(NewMessages.size()); }
  bool IsNewMessage(const TForumClientMessage* message) const;
  bool Contains(const TForumClientMessage* message) const;
  TForumClientMessage* FindMessage(int32_t number) const;

  void MergeMessage(std::unique_ptr<TForumClientMessage> message);
  // True when the attachment's message is `current`.
  bool MergeAttachment(std::unique_ptr<TForumClientAttachment> attachment, const TForumClientMessage* current);
  // The content of a conversation download: its time, then every message
  // with its text, highest first.
  void ReadMessages(TForumData& reply);

  TForumClientMessage* NewMessage();
  TForumClientMessage* BeginEdit(TForumClientMessage* message);
  void DiscardNewMessage(TForumClientMessage* message);
  void MessagePosted(TForumClientMessage* message);
  void ReplaceMessage(TForumClientMessage* message, int32_t oldNumber);
  void RemoveMessage(TForumClientMessage* message);

  void MarkArchived();
  void MarkDeleted();
  void MarkDeletedUpToDate();
  void ClearNewMarks();
  void Release();

  bool IsUpToDate() const { return DownloadTime >= LastPost; }
  bool HasOthersMessages() const;
  int32_t MineCount() const;
  bool Matches(const std::u16string& filter) const;
  bool SubjectMatches(const std::u16string& filter) const;

  TForumItems<TForumClientMessage> Messages;     // highest number first
  TForumItems<TForumClientMessage> NewMessages;  // newest first
  TDateTime DownloadTime = 0;

 private:
  // The position of the first message whose number is not above `number`.
  size_t PositionOf(int32_t number) const;
  // Takes a message out of NewMessages without freeing it.
  std::unique_ptr<TForumClientMessage> TakeNewMessage(TForumClientMessage* message);
  void InsertInOrder(std::unique_ptr<TForumClientMessage> message);
  void MarkAll(char16_t status);
};

class TForumClientGroup : public TForumGroup {
 public:
  TForumClientGroup();
  std::u16string ClassName() const override { return u"TForumClientGroup"; }
  void ReadFrom(TForumData& reader) override;
  void WriteTo(TForumData& writer) const override;

  TForumClientConversation* GetConversation(int32_t index) const { return Conversations.at(index).get(); }
  TForumClientConversation* GetNewConversation(int32_t index) const { return NewConversations.at(index).get(); }
  int32_t ConversationCount() const { return static_cast<int32_t>(Conversations.size()); }
  int32_t NewConversationCount() const { return static_cast<int32_t>(NewConversations.size()); }
  bool IsNewConversation(const TForumClientConversation* conversation) const;
  bool Contains(const TForumClientConversation* conversation) const;
  TForumClientConversation* FindConversation(int32_t number) const;
  TForumClientConversation* FindConversationByTopic(const std::u16string& topic) const;

  bool HasConversationRanges() const { return !ConversationRanges.empty(); }
  bool HasMessageRanges() const { return !MessageRanges.empty(); }
  bool HasAttachmentRanges() const { return !AttachmentRanges.empty(); }
  std::unique_ptr<TForumClientRange> TakeConversationRange();
  std::unique_ptr<TForumClientRange> TakeMessageRange();
  std::unique_ptr<TForumClientRange> TakeAttachmentRange();
  void PutConversationRange(std::unique_ptr<TForumClientRange> range);
  void PutMessageRange(std::unique_ptr<TForumClientRange> range);
  void PutAttachmentRange(std::unique_ptr<TForumClientRange> range);

  void MergeConversations(TForumData& reply, TDateTime listTime);
  bool MergeMessages(TForumData& reply, TDateTime listTime, const TForumClientConversation* current);
  bool MergeAttachments(TForumData& reply, TDateTime listTime, const TForumClientMessage* current);
  void ClearNewMarksOnce();
  void PrepareListing();

  TForumClientConversation* NewConversation();
  void ConversationPosted(TForumClientConversation* conversation, TForumClientMessage* message);
  void RemoveConversation(TForumClientConversation* conversation);
  void RemoveNewConversation(TForumClientConversation* conversation);

  TForumItems<TForumClientConversation> Conversations;     // highest number first
  TForumItems<TForumClientConversation> NewConversations;  // newest first
  TForumItems<TForumClientRange> ConversationRanges;
  TForumClientRelist ConversationRelist;
  int32_t HighestMessageId = 0;
  TForumItems<TForumClientRange> MessageRanges;
  TForumClientRelist MessageRelist;
  int32_t HighestAttachmentId = 0;
  TForumItems<TForumClientRange> AttachmentRanges;
  TForumClientRelist AttachmentRelist;
  bool ClearMarksPending = false;

 private:
  // The conversation with `number`, or the position where it would go.
  size_t PositionOf(int32_t number) const;
  void InsertInOrder(std::unique_ptr<TForumClientConversation> conversation);
};

// The kind's extension without the dot (empty when it has none) and its
// description; the kind a file extension (with its dot, any case) selects.
std::u16string ForumKindExtension(int32_t kind);
std::u16string ForumKindDescription(int32_t kind);
int32_t ForumKindOfExtension(const std::u16string& extension);

}  // namespace vtq
