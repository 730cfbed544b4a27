/*
 * Turns inotify events into callbacks that name the changed folder. The constructor opens an
 * inotify instance and an eventfd and starts a thread; Run sleeps in poll on both, and ReadEvents
 * drains the queue and maps watch descriptors back to paths. AddFolder fills that map from the
 * caller's thread, so a mutex guards it.
 */
#include "platform/folder_watcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdint>

#include "platform/utf.h"

namespace vtq {

namespace {

// Names, folders, attributes, sizes and write times.
constexpr uint32_t kWatchMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE;

}  // namespace

TFolderChangeWatcher::TFolderChangeWatcher(TChangeEvent OnChange, TOverflowEvent OnOverflow)
    : on_change_(std::move(OnChange)), on_overflow_(std::move(OnOverflow)) {
  inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // Without both descriptors no thread starts and Valid() answers false; the destructor still
  // closes whichever one was opened.
  if (inotify_ < 0 || wake_ < 0) return;
  thread_ = std::thread([this] { Run(); });
}

TFolderChangeWatcher::~TFolderChangeWatcher() {
  if (thread_.joinable()) {
    const uint64_t one = 1;
    // The thread polls the eventfd; a failed write can only mean the
    // counter is full, which wakes it too.
    [[maybe_unused]] const ssize_t written = write(wake_, &one, sizeof one);
    thread_.join();
  }
  // Closed only after the join, since the thread uses both descriptors until it ends.
  if (inotify_ >= 0) close(inotify_);
  if (wake_ >= 0) close(wake_);
}

bool TFolderChangeWatcher::AddFolder(const std::u16string& Path) {
  if (inotify_ < 0) return false;
  const int watch = inotify_add_watch(inotify_, Utf16ToUtf8(Path).c_str(), kWatchMask | IN_ONLYDIR);
  if (watch < 0) return false;
  std::lock_guard<std::mutex> lock(watches_lock_);
  watches_[watch] = Path;
  return true;
}

// Returns a copy, so the lock is free again before the callback runs and a callback may call
// AddFolder. Empty for an unknown watch.
std::u16string TFolderChangeWatcher::FolderOf(int Watch) {
  std::lock_guard<std::mutex> lock(watches_lock_);
  const auto it = watches_.find(Watch);
  return it == watches_.end() ? std::u16string() : it->second;
}

void TFolderChangeWatcher::Run() {
  for (;;) {
    pollfd fds[2] = {{wake_, POLLIN, 0}, {inotify_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents) return;
    if (fds[1].revents & POLLIN) ReadEvents();
  }
}

void TFolderChangeWatcher::ReadEvents() {
  alignas(inotify_event) char buffer[16384];
  int previous = -1;
  for (;;) {
    const ssize_t length = read(inotify_, buffer, sizeof buffer);
    // The descriptor is non-blocking: once the queue is drained, read fails instead of waiting,
    // and control goes back to poll.
    if (length <= 0) return;
    for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (event->mask & IN_Q_OVERFLOW) {
        previous = -1;
        if (on_overflow_) on_overflow_();
        continue;
      }
      if (event->mask & IN_IGNORED) {
        std::lock_guard<std::mutex> lock(watches_lock_);
        watches_.erase(event->wd);
        continue;
      }
      // Only neighbours are merged: events of folders A, A, B, A report A, B, A.
      if (event->wd == previous) continue;
      previous = event->wd;
      const std::u16string folder = FolderOf(event->wd);
      if (!folder.empty() && on_change_) on_change_(folder);
    }
  }
}

}  // namespace vtq
