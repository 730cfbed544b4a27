#pragma once
// TFolderChangeWatcher reports the folders in which something changed (a
// file or folder created, deleted, renamed, written or its attributes
// changed), through inotify on one thread of its own. Each watched folder is
// added on its own (inotify does not watch subtrees); a change directly in a
// watched folder reports that folder's path. Changes of one folder that
// follow each other are reported once. When the kernel's queue overflowed,
// OnOverflow is called instead: any folder may have changed.
//
// The callbacks run on the watcher's thread. The destructor wakes the thread
// through an eventfd and waits for it, whether or not a change ever came.
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace vtq {

class TFolderChangeWatcher {
 public:
  using TChangeEvent = std::function<void(const std::u16string& Folder)>;
  using TOverflowEvent = std::function<void()>;

  TFolderChangeWatcher(TChangeEvent OnChange, TOverflowEvent OnOverflow);
  ~TFolderChangeWatcher();
  TFolderChangeWatcher(const TFolderChangeWatcher&) = delete;
  TFolderChangeWatcher& operator=(const TFolderChangeWatcher&) = delete;

  // The inotify instance and the thread exist.
  bool Valid() const { return thread_.joinable(); }
  // Watches one folder; false when it cannot be watched (it does not exist,
  // or the per-user limit of watches is reached).
  bool AddFolder(const std::u16string& Path);

 private:
  void Run();
  void ReadEvents();
  std::u16string FolderOf(int Watch);

  TChangeEvent on_change_;
  TOverflowEvent on_overflow_;
  int inotify_ = -1;
  int wake_ = -1;
  std::mutex watches_lock_;
  std::map<int, std::u16string> watches_;
  std::thread thread_;
};

}  // namespace vtq
