#pragma once
// The worker-thread tests: a fake forum server of their own on 127.0.0.1
// answering from a script, a panel that records what the threads post and
// show, and the forum's globals set up and put back around each test.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "filesearch/model/read_write_sync.h"
#include "forum/forum_database.h"
#include "forum/forum_threads.h"
#include "forum/net/local_servers.h"
#include "forum_test_support.h"
#include "platform/threads.h"
#include "platform/utf.h"

namespace vtq::test {

class RecordingPanel : public IForumPanel {
 public:
  bool WindowExists() override { return Window; }
  void PostPanelMessage(int message, int wParam) override {
    // A thread's end is told with the slot emptied: its state is then -1.
    int state = -1;
    if (message == kForumMsgThreadState && !EndOfThread(wParam)) state = ForumSlotStates()[wParam].load();
    std::lock_guard lock(mutex_);
    Messages.push_back({message, wParam, state});
  }
  // The end of a thread is posted while the thread holds the slot lock with
  // its slot emptied; a try (no waiting, no lock order) sees that.
  static bool EndOfThread(int slot) {
    std::unique_lock lock(ForumThreadSlotsLock(), std::try_to_lock);
    return lock.owns_lock() && ForumThreadSlots()[slot] == nullptr;
  }
  void ApplyProxySettings(THttpClient& client) override {
    client.ConnectTimeout = 5000;
    client.RequestTimeout = 60;
  }
  TForumUser UserRecord() override { return User; }
  bool AllGroups() override { return AllGroupsOn; }
  std::u16string ProductName() override { return u"Vantorique"; }
  std::u16string ProductAddress() override { return u"https://vantorique.example"; }
  std::u16string ServerAddress() override { return Server; }
  bool ForumLinkWaiting() override { return LinkWaiting; }
  bool ErrorBoxShowing() override { return box_open_; }
  void AddToErrorBox(const std::vector<std::u16string>& lines) override {
    for (const auto& line : lines) Errors.back() += u"\r\n" + line;
  }
  void ShowErrorBox(const std::u16string& text) override {
    Errors.push_back(text);
    box_open_ = true;
    // Runs once, for the first box.
    const std::function<void()> whileOpen = std::move(WhileErrorBoxOpen);
    WhileErrorBoxOpen = nullptr;
    if (whileOpen) whileOpen();
    box_open_ = false;
  }
  void ShowInfoBox(const std::u16string& text) override { Infos.push_back(text); }

  struct Posted {
    int Message, WParam, State;
  };
  std::vector<Posted> Snapshot() {
    std::lock_guard lock(mutex_);
    return Messages;
  }
  int Count(int message, int wParam = -1) {
    int n = 0;
    for (const Posted& p : Snapshot())
      if (p.Message == message && (wParam < 0 || p.WParam == wParam)) ++n;
    return n;
  }
  bool SawState(int slot, TForumThreadState state) {
    for (const Posted& p : Snapshot())
      if (p.Message == kForumMsgThreadState && p.WParam == slot && p.State == state) return true;
    return false;
  }

  bool Window = true;
  bool AllGroupsOn = false;
  bool LinkWaiting = false;
  TForumUser User;
  std::u16string Server;
  std::vector<std::u16string> Errors, Infos;  // main thread only
  std::function<void()> WhileErrorBoxOpen;

 private:
  std::mutex mutex_;
  std::vector<Posted> Messages;
  bool box_open_ = false;
};

// An answer of the script: a reply's lines, an HTTP failure, or a reply
// held until a file appears.
inline std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

inline std::string Reply(const std::vector<std::string>& lines, const std::string& attachmentHex = "") {
  std::string out = "{\"lines\": [";
  for (size_t i = 0; i < lines.size(); ++i) out += (i ? ", " : "") + JsonString(lines[i]);
  return out + "], \"attachment\": \"" + attachmentHex + "\"}";
}
inline std::string Failure() { return "{\"status\": 500}"; }
inline std::string HeldUntil(const std::string& file, const std::string& then) {
  return "{\"wait\": " + JsonString(file) + ", \"then\": " + then + "}";
}

class FakeForumServer {
 public:
  FakeForumServer()
      : process_({"python3", std::string(VTQ_SOURCE_DIR) + "/tests/forum/fake_forum_server.py", folder_.Path()}) {
    for (int attempt = 0; attempt < 500 && port_ == 0; ++attempt) {
      const std::string text = ReadFileBytes(folder_.File("port"));
      if (!text.empty())
        port_ = std::atoi(text.c_str());
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (port_ != 0 && !WaitForPort(port_)) port_ = 0;
  }
  int Port() const { return port_; }
  std::u16string Address() const { return Utf8ToUtf16("http://127.0.0.1:" + std::to_string(port_)); }

  // command -> answers
  void Script(const std::map<std::string, std::vector<std::string>>& script) {
    std::string json = "{";
    bool first = true;
    for (const auto& [command, answers] : script) {
      json += (first ? "" : ", ") + JsonString(command) + ": [";
      for (size_t i = 0; i < answers.size(); ++i) json += (i ? ", " : "") + answers[i];
      json += "]";
      first = false;
    }
    WriteFileBytes(folder_.File("script.json.tmp"), json + "}");
    std::rename(folder_.File("script.json.tmp").c_str(), folder_.File("script.json").c_str());
  }
  void Release(const std::string& file) { WriteFileBytes(folder_.File(file), "go"); }
  // Forgets the requests and the files that released held answers.
  void Reset() {
    WriteFileBytes(folder_.File("requests.txt"), "");
    Script({});
    for (const char* file : {"go", "now", "never"}) std::remove(folder_.File(file).c_str());
  }

  // Every request so far: its lines, and its attachment in hexadecimal last.
  std::vector<std::vector<std::string>> Requests() const {
    std::vector<std::vector<std::string>> requests;
    std::istringstream in(ReadFileBytes(folder_.File("requests.txt")));
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> fields;
      std::string field;
      for (size_t i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == '\t') {
          fields.push_back(field);
          field.clear();
        } else if (line[i] == '\\' && i + 1 < line.size()) {
          field += line[++i] == 't' ? '\t' : line[i];
        } else {
          field += line[i];
        }
      }
      requests.push_back(fields);
    }
    return requests;
  }
  // The requests of one command (lines only).
  std::vector<std::vector<std::string>> RequestsOf(const std::string& command) const {
    std::vector<std::vector<std::string>> found;
    for (auto request : Requests()) {
      if (request.size() > 1 && request[1] == command) {
        request.pop_back();
        found.push_back(request);
      }
    }
    return found;
  }

 private:
  TempFolder folder_;
  ChildProcess process_;
  int port_ = 0;
};

// Runs the main thread's queued calls until `done` holds (at most 20 s).
inline bool WaitUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    CheckSynchronize();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  CheckSynchronize();
  return true;
}

inline bool SlotEmpty(int slot) {
  std::lock_guard lock(ForumThreadSlotsLock());
  return ForumThreadSlots()[slot] == nullptr;
}

inline TForumThreadState SlotState(int slot) {
  std::lock_guard lock(ForumThreadSlotsLock());
  TForumThread* thread = ForumThreadSlots()[slot];
  return thread ? thread->State() : ftsIdle;
}

// The data lock for a block of a fixture (none before SetUp made it).
class TForumDataWriteScope {
 public:
  TForumDataWriteScope() : lock_(ForumDataLock()) {
    if (lock_) lock_->StartWrite();
  }
  ~TForumDataWriteScope() {
    if (lock_) lock_->EndWrite();
  }

 private:
  TtdReadWriteSync* lock_;
};

class ForumThreads : public ::testing::Test {
 protected:
  // One server for a suite: starting Python costs more than a test.
  static void SetUpTestSuite() { shared_server_ = new FakeForumServer(); }
  static void TearDownTestSuite() {
    delete shared_server_;
    shared_server_ = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(server_.Port(), 0);
    server_.Reset();
    panel_.Server = server_.Address();
    panel_.User.Id = 5;
    panel_.User.Name = u"Tester";
    panel_.User.Email = u"t@example.com";
    panel_.User.Notify = u'c';
    panel_.User.Product = u"vtq";
    panel_.User.ProductVersion = 450;
    ForumPanel() = &panel_;
    ForumDataLock() = &lock_;
    ForumRetryPause() = 50;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::remove_all(kForumTestRoot + "/config/Threads/" + info->name());
    database_ = std::make_unique<TForumDataBase>(u"Threads\\" + Utf8ToUtf16(info->name()));
    ASSERT_TRUE(database_->Open());
    ForumDatabase() = database_.get();
    InstallForumSlotNotifier();
  }

  void TearDown() override {
    {
      std::lock_guard lock(ForumThreadSlotsLock());
      for (TForumThread* thread : ForumThreadSlots())
        if (thread) thread->Stop();
    }
    for (int slot = 0; slot < kForumSlotCount; ++slot) EXPECT_TRUE(WaitUntil([slot] { return SlotEmpty(slot); }));
    // A thread past its slot may still be ending: wait until every one is gone.
    EXPECT_TRUE(WaitUntil([] { return ForumThreadsAlive().load() == 0; }));
    CurrentForumLogin().reset();
    ForumGroupsListed() = false;
    ForumUserRole() = 0;
    ForumServerTimeOffset() = 0;
    CurrentForumGroup() = nullptr;
    CurrentForumConversation() = nullptr;
    CurrentForumMessage() = nullptr;
    CurrentForumAttachment() = nullptr;
    ForumPanel() = nullptr;
    ForumDatabase() = nullptr;
    database_.reset();
    ForumDataLock() = nullptr;
    ForumRetryPause() = kForumRetryPause;
  }

  static void LogIn(int32_t id = 77) {
    std::lock_guard lock(ForumLoginLock());
    CurrentForumLogin() = std::make_unique<TForumLogin>();
    CurrentForumLogin()->LoginId = id;
    CurrentForumLogin()->LoginTime = 45658.5;  // 2025-01-01 12:00:00
  }
  static bool LoggedIn() {
    std::lock_guard lock(ForumLoginLock());
    return CurrentForumLogin() != nullptr;
  }

  // A group of the store with conversations of the given numbers (up to
  // date unless listed in `stale`).
  TForumClientGroup* AddGroup(int32_t id, std::vector<int32_t> conversations = {}, std::vector<int32_t> stale = {}) {
    TForumDataWriteScope write;
    auto group = std::make_unique<TForumClientGroup>();
    group->Id = id;
    group->Name = u"group";
    group->ConversationRanges.clear();
    group->MessageRanges.clear();
    group->AttachmentRanges.clear();
    for (int32_t number : conversations) {
      auto conversation = std::make_unique<TForumClientConversation>(number, id);
      conversation->Status = 0;
      conversation->LastPost = 45000;
      conversation->DownloadTime = std::find(stale.begin(), stale.end(), number) == stale.end() ? 45000 : 0;
      group->Conversations.push_back(std::move(conversation));
    }
    TForumClientGroup* made = group.get();
    database_->Groups->push_back(std::move(group));
    return made;
  }

  template <class T>
  T* MakeThread() {
    std::lock_guard lock(ForumThreadSlotsLock());
    return CreateForumThreadInSlot<T>();
  }

  template <class T>
  T* Slot(int slot) {
    std::lock_guard lock(ForumThreadSlotsLock());
    return dynamic_cast<T*>(ForumThreadSlots()[slot]);
  }

  size_t RequestCount(const std::string& command) const { return server_.RequestsOf(command).size(); }

  static inline FakeForumServer* shared_server_ = nullptr;
  FakeForumServer& server_ = *shared_server_;
  RecordingPanel panel_;
  TtdReadWriteSync lock_;
  std::unique_ptr<TForumDataBase> database_;
};

// The login lines every request repeats after its command.
inline const std::vector<std::string> kLoginLines{"77", "2025-01-01 12:00:00"};

inline std::vector<std::string> Head(const std::string& command) {
  std::vector<std::string> lines{"2", command};
  lines.insert(lines.end(), kLoginLines.begin(), kLoginLines.end());
  return lines;
}

inline std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace vtq::test

namespace vtq::test {

// The data lock for a block of a test.
class TForumTestRead {
 public:
  TForumTestRead() { ForumDataLock()->StartRead(); }
  ~TForumTestRead() { ForumDataLock()->EndRead(); }
};
class TForumTestWrite {
 public:
  TForumTestWrite() { ForumDataLock()->StartWrite(); }
  ~TForumTestWrite() { ForumDataLock()->EndWrite(); }
};

}  // namespace vtq::test
