/*
 * Moves each forum record between its fields and a TForumData, value by value in a fixed order
 * that ReadFrom and WriteTo of a record must share, since the values carry no names or tags.
 * ReadFrom first asks the reader through Need for the number of values it will take. Conversations
 * and messages take one more value from a version 2 reader than from a version 1 reader, while
 * writing doesn't look at the version. The lists put a count in front and build their records
 * through the item class passed in; a message list also moves each message's text right behind its
 * record.
 */
#include "forum/net/forum_records.h"

namespace vtq {

namespace {

// Lines a record takes for the reader's version.
int32_t ByVersion(TForumData& reader, int32_t version1, int32_t version2) {
  // Versions below 2, 0 included, get the version 1 count. A conversation asks for 8 values from a
  // version 1 reader and 9 from a version 2 reader, the extra one being Topic.
  return reader.GetVersion() >= 2 ? version2 : version1;
}

}  // namespace

// --- TForumGroup ---

void TForumGroup::ReadFrom(TForumData& reader) {
  // Asking first means that too few values raise before a field has changed. Need checks the
  // number of values only: text that is no valid number still raises midway, with the earlier
  // fields already replaced.
  reader.Need(3);
  Id = reader.ReadInteger();
  Name = reader.ReadString();
  Status = reader.ReadChar();
}

void TForumGroup::WriteTo(TForumData& writer) const {
  writer.WriteInteger(Id);
  writer.WriteString(Name);
  writer.WriteChar(Status);
}

// Id isn't copied, so the target keeps its own identity. A source of another class raises before
// anything is changed.
void TForumGroup::Assign(const TPersistent* source) {
  const TForumGroup& other = SourceAs<TForumGroup>(source);
  Name = other.Name;
  Status = other.Status;
}

// --- TForumConversation ---

void TForumConversation::ReadFrom(TForumData& reader) {
  reader.Need(ByVersion(reader, 8, 9));
  Id = reader.ReadInteger();
  GroupId = reader.ReadInteger();
  ServerText = reader.ReadString();
  Subject = reader.ReadString();
  // A record read a second time, now from a version 1 reader, would otherwise keep its old Topic.
  Topic.clear();
  if (reader.GetVersion() >= 2) Topic = reader.ReadString();
  Started = reader.ReadDateTime();
  LastPost = reader.ReadDateTime();
  MessageCount = reader.ReadInteger();
  Status = reader.ReadChar();
}

void TForumConversation::WriteTo(TForumData& writer) const {
  writer.WriteInteger(Id);
  writer.WriteInteger(GroupId);
  writer.WriteString(ServerText);
  writer.WriteString(Subject);
  // Written whatever the writer's version, so the output has the nine values of version 2.
  writer.WriteString(Topic);
  writer.WriteDateTime(Started);
  writer.WriteDateTime(LastPost);
  writer.WriteInteger(MessageCount);
  writer.WriteChar(Status);
}

void TForumConversation::Assign(const TPersistent* source) {
  const TForumConversation& other = SourceAs<TForumConversation>(source);
  Id = other.Id;
  GroupId = other.GroupId;
  ServerText = other.ServerText;
  Subject = other.Subject;
  Topic = other.Topic;
  Started = other.Started;
  LastPost = other.LastPost;
  MessageCount = other.MessageCount;
  Status = other.Status;
}

// --- TForumMessage ---

void TForumMessage::ReadFrom(TForumData& reader) {
  // The eleventh value is Edited, which sits between Posted and Summary.
  reader.Need(ByVersion(reader, 10, 11));
  Id = reader.ReadInteger();
  GroupId = reader.ReadInteger();
  ConversationId = reader.ReadInteger();
  Author = reader.ReadString();
  Mine = reader.ReadBool();
  ProductVersion = reader.ReadInteger();
  Posted = reader.ReadDateTime();
  Edited = reader.GetVersion() >= 2 ? reader.ReadDateTime() : Posted;
  Summary = reader.ReadString();
  ServerNumber = reader.ReadInteger();
  Status = reader.ReadChar();
}

void TForumMessage::WriteTo(TForumData& writer) const {
  writer.WriteInteger(Id);
  writer.WriteInteger(GroupId);
  writer.WriteInteger(ConversationId);
  writer.WriteString(Author);
  writer.WriteBool(Mine);
  writer.WriteInteger(ProductVersion);
  writer.WriteDateTime(Posted);
  writer.WriteDateTime(Edited);
  writer.WriteString(Summary);
  writer.WriteInteger(ServerNumber);
  writer.WriteChar(Status);
}

void TForumMessage::Assign(const TPersistent* source) {
  const TForumMessage& other = SourceAs<TForumMessage>(source);
  Id = other.Id;
  GroupId = other.GroupId;
  ConversationId = other.ConversationId;
  Author = other.Author;
  Mine = other.Mine;
  ProductVersion = other.ProductVersion;
  Posted = other.Posted;
  Edited = other.Edited;
  Summary = other.Summary;
  ServerNumber = other.ServerNumber;
  Status = other.Status;
  // A source without text leaves the target's Text and HasText as they were, so copying a bare
  // record over a message doesn't lose a body already read.
  if (other.HasText) {
    Text = other.Text;
    HasText = true;
  }
}

// Must follow ReadFrom directly, as the text comes next in the data. HasText becomes true even for
// an empty text, which tells it from one never read.
void TForumMessage::ReadText(TForumData& reader) {
  Text = reader.ReadText();
  HasText = true;
}

// Any style of line break is accepted: "a\nb\r\n" goes out as the two lines "a" and "b".
void TForumMessage::WriteText(TForumData& writer) const { writer.WriteStrings(SplitForumText(Text)); }

// --- TForumAttachment ---

void TForumAttachment::ReadFrom(TForumData& reader) {
  // This layout is the same for both versions, so the count is fixed.
  reader.Need(11);
  Id = reader.ReadInteger();
  GroupId = reader.ReadInteger();
  ConversationId = reader.ReadInteger();
  MessageId = reader.ReadInteger();
  Details = reader.ReadString();
  FileName = reader.ReadString();
  Size = reader.ReadInteger();
  CompressedSize = reader.ReadInteger();
  Kind = reader.ReadInteger();
  Compression = reader.ReadChar();
  Status = reader.ReadChar();
}

void TForumAttachment::WriteTo(TForumData& writer) const {
  writer.WriteInteger(Id);
  writer.WriteInteger(GroupId);
  writer.WriteInteger(ConversationId);
  writer.WriteInteger(MessageId);
  writer.WriteString(Details);
  writer.WriteString(FileName);
  writer.WriteInteger(Size);
  writer.WriteInteger(CompressedSize);
  writer.WriteInteger(Kind);
  writer.WriteChar(Compression);
  writer.WriteChar(Status);
}

void TForumAttachment::Assign(const TPersistent* source) {
  const TForumAttachment& other = SourceAs<TForumAttachment>(source);
  Id = other.Id;
  GroupId = other.GroupId;
  ConversationId = other.ConversationId;
  MessageId = other.MessageId;
  Details = other.Details;
  FileName = other.FileName;
  Size = other.Size;
  CompressedSize = other.CompressedSize;
  Kind = other.Kind;
  Compression = other.Compression;
  Status = other.Status;
}

// --- TForumUser ---

void TForumUser::ReadFrom(TForumData& reader) {
  reader.Need(7);
  Id = reader.ReadInteger();
  Name = reader.ReadString();
  Email = reader.ReadString();
  Notify = reader.ReadChar();
  Reserved = reader.ReadChar();
  Product = reader.ReadString();
  ProductVersion = reader.ReadInteger();
}

void TForumUser::WriteTo(TForumData& writer) const {
  writer.WriteInteger(Id);
  writer.WriteString(Name);
  writer.WriteString(Email);
  writer.WriteChar(Notify);
  writer.WriteChar(Reserved);
  writer.WriteString(Product);
  writer.WriteInteger(ProductVersion);
}

// --- TForumLogin ---

void TForumLogin::ReadFrom(TForumData& reader) {
  reader.Need(2);
  LoginId = reader.ReadInteger();
  LoginTime = reader.ReadDateTime();
}

void TForumLogin::WriteTo(TForumData& writer) const {
  writer.WriteInteger(LoginId);
  writer.WriteDateTime(LoginTime);
}

// --- Lists ---

std::unique_ptr<TForumList> TForumList::CreateFrom(TForumData& reader, const TForumObjectClass& itemClass) {
  auto list = std::make_unique<TForumList>();
  reader.Need(1);
  const int32_t count = reader.ReadInteger();
  // A zero or negative count gives an empty list. Nothing is reserved for the announced count;
  // with ForumClass items, a count beyond the data raises in the Need of the first record that
  // lacks values, and the partial list is freed.
  for (int32_t i = 0; i < count; ++i) list->Add(itemClass(reader));
  return list;
}

void TForumList::WriteTo(TForumData& writer) const {
  writer.WriteInteger(Count());
  for (const auto& item : Items) item->WriteTo(writer);
}

std::unique_ptr<TForumMessageList> TForumMessageList::CreateFrom(TForumData& reader,
                                                                 const TForumMessageClass& itemClass) {
  auto list = std::make_unique<TForumMessageList>();
  reader.Need(1);
  const int32_t count = reader.ReadInteger();
  for (int32_t i = 0; i < count; ++i) {
    std::unique_ptr<TForumMessage> message = itemClass(reader);
    // Skipping this would make the next message take its fields from this one's text.
    message->ReadText(reader);
    list->Add(std::move(message));
  }
  return list;
}

// Overrides the plain list because that one would leave out the texts CreateFrom expects. The cast
// is unchecked, so every item added must be a TForumMessage or derived from it.
void TForumMessageList::WriteTo(TForumData& writer) const {
  writer.WriteInteger(Count());
  for (const auto& item : Items) {
    const auto& message = static_cast<const TForumMessage&>(*item);
    message.WriteTo(writer);
    message.WriteText(writer);
  }
}

}  // namespace vtq
