// The folder-change watcher: which folder a change reports, and a prompt end.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/folder_watcher.h"
#include "platform/utf.h"

namespace vtq {
namespace {

namespace fs = std::filesystem;

class TTempTree {
 public:
  TTempTree() {
    std::string pattern = (fs::temp_directory_path() / "vtq_watch_XXXXXX").string();
    Root = mkdtemp(pattern.data());
  }
  ~TTempTree() { fs::remove_all(Root); }
  std::string Root;
};

// Collects the reported folders in order.
class TReports {
 public:
  void Add(const std::u16string& Folder) {
    std::lock_guard<std::mutex> lock(mutex_);
    folders_.push_back(Utf16ToUtf8(Folder));
    changed_.notify_all();
  }
  // Waits until Sentinel was reported (the bound is only against a hang) and
  // answers the other folders reported before it, each once, in order of
  // their first report. One change may be reported more than once (inotify
  // hands events over in several reads), so every step ends with a change in
  // a sentinel folder of its own, whose leftovers the next step ignores.
  std::vector<std::string> Until(const std::string& Sentinel, const std::vector<std::string>& Ignored) {
    std::unique_lock<std::mutex> lock(mutex_);
    const bool seen = changed_.wait_for(lock, std::chrono::seconds(30), [&] {
      return std::find(folders_.begin(), folders_.end(), Sentinel) != folders_.end();
    });
    EXPECT_TRUE(seen) << Sentinel;
    std::vector<std::string> out;
    size_t used = 0;
    for (; used < folders_.size() && folders_[used] != Sentinel; ++used) {
      const std::string& f = folders_[used];
      if (std::find(Ignored.begin(), Ignored.end(), f) == Ignored.end() &&
          std::find(out.begin(), out.end(), f) == out.end())
        out.push_back(f);
    }
    folders_.erase(folders_.begin(), folders_.begin() + static_cast<ptrdiff_t>(used));
    return out;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> folders_;
};

void Touch(const std::string& Path) { std::ofstream(Path) << "x"; }

TEST(FolderWatcher, AChangeReportsOnlyItsOwnFolder) {
  TTempTree tree;
  const std::string a = tree.Root + "/a", b = tree.Root + "/a/b", c = tree.Root + "/c";
  std::vector<std::string> sentinels;
  for (int i = 1; i <= 3; ++i) sentinels.push_back(tree.Root + "/s" + std::to_string(i));
  fs::create_directories(b);
  fs::create_directories(c);
  for (const std::string& s : sentinels) fs::create_directories(s);
  TReports reports;
  TFolderChangeWatcher watcher([&](const std::u16string& f) { reports.Add(f); }, nullptr);
  ASSERT_TRUE(watcher.Valid());
  for (const std::string& folder : {tree.Root, a, b, c}) ASSERT_TRUE(watcher.AddFolder(Utf8ToUtf16(folder)));
  for (const std::string& s : sentinels) ASSERT_TRUE(watcher.AddFolder(Utf8ToUtf16(s)));

  Touch(b + "/new.txt");
  Touch(sentinels[0] + "/x");
  EXPECT_EQ(reports.Until(sentinels[0], sentinels), (std::vector<std::string>{b}));

  Touch(tree.Root + "/top.txt");
  Touch(sentinels[1] + "/x");
  EXPECT_EQ(reports.Until(sentinels[1], sentinels), (std::vector<std::string>{tree.Root}));

  fs::remove(b + "/new.txt");
  fs::rename(a + "/b", tree.Root + "/moved");
  Touch(sentinels[2] + "/x");
  EXPECT_EQ(reports.Until(sentinels[2], sentinels), (std::vector<std::string>{b, a, tree.Root}));
}

TEST(FolderWatcher, FoldersThatCannotBeWatched) {
  TTempTree tree;
  TFolderChangeWatcher watcher(nullptr, nullptr);
  EXPECT_FALSE(watcher.AddFolder(Utf8ToUtf16(tree.Root + "/missing")));
  Touch(tree.Root + "/file");
  EXPECT_FALSE(watcher.AddFolder(Utf8ToUtf16(tree.Root + "/file")));
  EXPECT_TRUE(watcher.AddFolder(Utf8ToUtf16(tree.Root)));
}

TEST(FolderWatcher, DestroyingEndsTheThreadWithoutAnyChange) {
  TTempTree tree;
  for (int i = 0; i < 20; ++i) {
    TFolderChangeWatcher watcher([](const std::u16string&) {}, [] {});
    ASSERT_TRUE(watcher.AddFolder(Utf8ToUtf16(tree.Root)));
  }
}

}  // namespace
}  // namespace vtq
