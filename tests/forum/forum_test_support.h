#pragma once
// Shared pieces of the forum client's tests: replies built from record
// lines, a recorder of the thread-slot notifications, and a private
// application-data and temporary folder for the whole test process.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "forum/forum_client_data.h"
#include "forum/forum_globals.h"
#include "forum/net/forum_data.h"
#include "platform/utf.h"

namespace vtq::test {

// The process's folders ($XDG_CONFIG_HOME, $TMPDIR) point into one private
// folder made before anything asks for them; it goes at the end of the run.
class ForumTestFolders {
 public:
  static const std::string& Root() {
    static ForumTestFolders folders;
    return folders.root_;
  }

 private:
  ForumTestFolders() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vtq-forum-data-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) root_ = pattern;
    std::filesystem::create_directories(root_ + "/config");
    std::filesystem::create_directories(root_ + "/tmp");
    setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    setenv("TMPDIR", (root_ + "/tmp/").c_str(), 1);
  }
  ~ForumTestFolders() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  std::string root_;
};

// Made during static initialisation, before anything asks for the folders.
inline const std::string& kForumTestRoot = ForumTestFolders::Root();

// Record lines in wire order (version 2).
struct ConversationLines {
  int32_t Id;
  std::string Status;  // "" for #0
  std::string LastPost = "2024-01-02 03:04:05";
  int32_t GroupId = 1;
  std::string Subject = "subject";
  std::vector<std::string> Lines() const {
    return {std::to_string(Id), std::to_string(GroupId), "", Subject, "topic", "2024-01-01 00:00:00", LastPost, "1",
            Status};
  }
};

struct MessageLines {
  int32_t Id;
  int32_t ConversationId;
  std::string Status;
  int32_t GroupId = 1;
  std::vector<std::string> Lines() const {
    return {std::to_string(Id), std::to_string(GroupId), std::to_string(ConversationId), "author", "0", "450",
            "2024-01-01 00:00:00", "2024-01-01 00:00:00", "summary", "0", Status};
  }
};

struct AttachmentLines {
  int32_t Id;
  int32_t ConversationId;
  int32_t MessageId;
  std::string Status;
  std::vector<std::string> Lines() const {
    return {std::to_string(Id), "1", std::to_string(ConversationId), std::to_string(MessageId), "", "a.txt", "5", "0",
            "1", "", Status};
  }
};

// A version 2 reply holding `lines` from its first line on.
inline void FillReply(TForumDataStrings& reply, const std::vector<std::string>& lines) {
  reply.Clear();
  reply.Version = 2;
  for (const auto& line : lines) reply.Lines.push_back(Utf8ToUtf16(line));
  reply.Position = 0;
}

// A list of records: the count, then each record's lines.
template <class Record>
std::vector<std::string> ListLines(const std::vector<Record>& records) {
  std::vector<std::string> lines{std::to_string(records.size())};
  for (const auto& record : records)
    for (const auto& line : record.Lines()) lines.push_back(line);
  return lines;
}

// Records what Release tells the thread slots.
class RecordingSlots : public IForumSlotNotifier {
 public:
  RecordingSlots() { ForumSlotNotifier() = this; }
  ~RecordingSlots() override { ForumSlotNotifier() = nullptr; }
  void CancelConversation(TForumClientConversation* conversation) override { Conversations.push_back(conversation); }
  void CancelMessage(TForumClientMessage* message) override { Messages.push_back(message); }
  void CancelAttachment(TForumClientAttachment* attachment) override { Attachments.push_back(attachment); }
  void WakeListThreads() override { ++Wakes; }
  std::vector<const void*> Conversations, Messages, Attachments;
  int Wakes = 0;
};

// The numbers of a list's items, in list order.
template <class T>
std::vector<int32_t> Numbers(const TForumItems<T>& items) {
  std::vector<int32_t> numbers;
  for (const auto& item : items) numbers.push_back(item->Id);
  return numbers;
}

template <class T>
std::u16string Statuses(const TForumItems<T>& items) {
  std::u16string statuses;
  for (const auto& item : items) statuses.push_back(item->Status ? item->Status : u'0');
  return statuses;
}

}  // namespace vtq::test
