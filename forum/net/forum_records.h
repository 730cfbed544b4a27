#pragma once
// The forum records as they travel: groups, conversations, messages,
// attachments, the user and the login. Every record reads itself from and
// writes itself to a TForumData, so the same code serves the wire and the
// local store. Fields are listed in wire order.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forum/net/forum_data.h"
#include "platform/persistent.h"

namespace vtq {

class TForumObject : public TPersistent {
 public:
  std::u16string ClassName() const override { return u"TForumObject"; }
  // Reads the fields (after asking the reader for the lines they take).
  virtual void ReadFrom(TForumData& reader) = 0;
  virtual void WriteTo(TForumData& writer) const = 0;

 protected:
  // The source of Assign as the record's own class; raises the assignment
  // error for any other.
  template <class T>
  const T& SourceAs(const TPersistent* source) const {
    const T* typed = dynamic_cast<const T*>(source);
    if (!typed) AssignError(source);
    return *typed;
  }
};

// A new record of class T read from `reader` (the record's CreateFrom).
template <class T>
std::unique_ptr<T> CreateForumObject(TForumData& reader) {
  auto object = std::make_unique<T>();
  object->ReadFrom(reader);
  return object;
}

// The "item class" of a list: builds one record from a reader.
using TForumObjectClass = std::function<std::unique_ptr<TForumObject>(TForumData&)>;

template <class T>
TForumObjectClass ForumClass() {
  return [](TForumData& reader) -> std::unique_ptr<TForumObject> { return CreateForumObject<T>(reader); };
}

class TForumGroup : public TForumObject {
 public:
  std::u16string ClassName() const override { return u"TForumGroup"; }
  static std::unique_ptr<TForumGroup> CreateFrom(TForumData& reader) { return CreateForumObject<TForumGroup>(reader); }
  void ReadFrom(TForumData& reader) override;
  void WriteTo(TForumData& writer) const override;
  // Copies Name and Status.
  void Assign(const TPersistent* source) override;

  int32_t Id = 0;
  std::u16string Name;
  char16_t Status = 0;
};

class TForumConversation : public TForumObject {
 public:
  std::u16string ClassName() const override { return u"TForumConversation"; }
  static std::unique_ptr<TForumConversation> CreateFrom(TForumData& reader) {
    return CreateForumObject<TForumConversation>(reader);
  }
  void ReadFrom(TForumData& reader) override;
  void WriteTo(TForumData& writer) const override;
  void Assign(const TPersistent* source) override;

  int32_t Id = 0;
  int32_t GroupId = 0;
  std::u16string ServerText;
  std::u16string Subject;
  std::u16string Topic;  // from version 2 on
  TDateTime Started = 0;
  TDateTime LastPost = 0;
  int32_t MessageCount = 0;
  char16_t Status = 0;
};

class TForumMessage : public TForumObject {
 public:
  std::u16string ClassName() const override { return u"TForumMessage"; }
  static std::unique_ptr<TForumMessage> CreateFrom(TForumData& reader) {
    return CreateForumObject<TForumMessage>(reader);
  }
  void ReadFrom(TForumData& reader) override;
  void WriteTo(TForumData& writer) const override;
  // Copies every field; Text and HasText only when the source has its text.
  void Assign(const TPersistent* source) override;
  // The body, which travels after the record.
  void ReadText(TForumData& reader);
  void WriteText(TForumData& writer) const;

  int32_t Id = 0;
  int32_t GroupId = 0;
  int32_t ConversationId = 0;
  std::u16string Author;
  bool Mine = false;
  int32_t ProductVersion = 0;
  TDateTime Posted = 0;
  TDateTime Edited = 0;  // from version 2 on; a version 1 reader takes Posted
  std::u16string Summary;
  int32_t ServerNumber = 0;
  char16_t Status = 0;
  std::u16string Text;
  bool HasText = false;
};

class TForumAttachment : public TForumObject {
 public:
  std::u16string ClassName() const override { return u"TForumAttachment"; }
  static std::unique_ptr<TForumAttachment> CreateFrom(TForumData& reader) {
    return CreateForumObject<TForumAttachment>(reader);
  }
  void ReadFrom(TForumData& reader) override;
  void WriteTo(TForumData& writer) const override;
  void Assign(const TPersistent* source) override;

  int32_t Id = 0;
  int32_t GroupId = 0;
  int32_t ConversationId = 0;
  int32_t MessageId = 0;
  std::u16string Details;
  std::u16string FileName;
  int32_t Size = 0;
  int32_t CompressedSize = 0;
  int32_t Kind = 0;
  char16_t Compression = 0;
  char16_t Status = 0;
};

class TForumUser : public TForumObject {
 public:
  std::u16string ClassName() const override { return u"TForumUser"; }
  static std::unique_ptr<TForumUser> CreateFrom(TForumData& reader) { return CreateForumObject<TForumUser>(reader); }
  void ReadFrom(TForumData& reader) override;
  void WriteTo(TForumData& writer) const override;

  int32_t Id = 0;
  std::u16string Name;
  std::u16string Email;
  char16_t Notify = 0;
  char16_t Reserved = 0;
  std::u16string Product;
  int32_t ProductVersion = 0;
};

class TForumLogin : public TForumObject {
 public:
  std::u16string ClassName() const override { return u"TForumLogin"; }
  static std::unique_ptr<TForumLogin> CreateFrom(TForumData& reader) { return CreateForumObject<TForumLogin>(reader); }
  void ReadFrom(TForumData& reader) override;
  void WriteTo(TForumData& writer) const override;

  int32_t LoginId = 0;
  TDateTime LoginTime = 0;
};

// An owning list of records: the count, then every record.
class TForumList : public TObject {
 public:
  std::u16string ClassName() const override { return u"TForumList"; }
  static std::unique_ptr<TForumList> CreateFrom(TForumData& reader, const TForumObjectClass& itemClass);
  virtual void WriteTo(TForumData& writer) const;

  int32_t Count() const { return static_cast<int32_t>(Items.size()); }
  template <class T>
  T* Item(int32_t index) const {
    return dynamic_cast<T*>(Items.at(static_cast<size_t>(index)).get());
  }
  void Add(std::unique_ptr<TForumObject> item) { Items.push_back(std::move(item)); }

  std::vector<std::unique_ptr<TForumObject>> Items;
};

// The item class of a message list: builds one message from a reader.
using TForumMessageClass = std::function<std::unique_ptr<TForumMessage>(TForumData&)>;

template <class T>
TForumMessageClass ForumMessageClass() {
  return [](TForumData& reader) -> std::unique_ptr<TForumMessage> { return CreateForumObject<T>(reader); };
}

// A list of messages, each followed by its text.
class TForumMessageList : public TForumList {
 public:
  std::u16string ClassName() const override { return u"TForumMessageList"; }
  static std::unique_ptr<TForumMessageList> CreateFrom(TForumData& reader, const TForumMessageClass& itemClass);
  void WriteTo(TForumData& writer) const override;
};

}  // namespace vtq
