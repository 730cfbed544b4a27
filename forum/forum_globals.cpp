/*
 * Holds the forum client's shared state behind accessors built on function-local statics, so a
 * value is initialised at its accessor's first call and the order of static initialisation between
 * files does not matter. The accessors return references: callers read and replace the stored
 * pointer or number itself. The plain pointers have no lock here, while the atomics can be read
 * from several threads. The attachment list and the open-file hook each work under a mutex of
 * their own.
 */
#include "forum/forum_globals.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "platform/date_time.h"

namespace vtq {

TtdReadWriteSync*& ForumDataLock() {
  static TtdReadWriteSync* lock = nullptr;
  return lock;
}

TForumClientGroup*& CurrentForumGroup() {
  static TForumClientGroup* group = nullptr;
  return group;
}

TForumClientConversation*& CurrentForumConversation() {
  static TForumClientConversation* conversation = nullptr;
  return conversation;
}

TForumClientMessage*& CurrentForumMessage() {
  static TForumClientMessage* message = nullptr;
  return message;
}

TForumClientAttachment*& CurrentForumAttachment() {
  static TForumClientAttachment* attachment = nullptr;
  return attachment;
}

TForumClientUser*& ForumUser() {
  static TForumClientUser* user = nullptr;
  return user;
}

std::atomic<char16_t>& ForumUserRole() {
  static std::atomic<char16_t> role{0};
  return role;
}

std::atomic<double>& ForumServerTimeOffset() {
  static std::atomic<double> offset{0.0};
  return offset;
}

TDateTime ForumLocalNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  TDateTime result = 0;
  // tm_year counts from 1900 and tm_mon from 0. A leap second can give tm_sec 60, which is held to
  // 59 here.
  TryEncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                    std::min(local.tm_sec, 59), static_cast<int>(ms), result);
  return result;
}

IForumSlotNotifier*& ForumSlotNotifier() {
  static IForumSlotNotifier* notifier = nullptr;
  return notifier;
}

void TForumAttachmentList::Add(TForumClientAttachment* attachment) {
  std::lock_guard lock(mutex_);
  items_.push_back(attachment);
}

void TForumAttachmentList::Remove(TForumClientAttachment* attachment) {
  std::lock_guard lock(mutex_);
  // Add does not look for duplicates, so this drops every entry equal to the pointer; an unknown
  // pointer changes nothing.
  items_.erase(std::remove(items_.begin(), items_.end(), attachment), items_.end());
}

bool TForumAttachmentList::Contains(TForumClientAttachment* attachment) const {
  std::lock_guard lock(mutex_);
  return std::find(items_.begin(), items_.end(), attachment) != items_.end();
}

TForumClientAttachment* TForumAttachmentList::TakeFirst() {
  // Looking and removing share one lock, so two threads cannot take the same entry.
  std::lock_guard lock(mutex_);
  if (items_.empty()) return nullptr;
  TForumClientAttachment* first = items_.front();
  items_.erase(items_.begin());
  return first;
}

int TForumAttachmentList::Count() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(items_.size());
}

std::atomic<TForumAttachmentList*>& ForumAttachmentsToOpen() {
  static std::atomic<TForumAttachmentList*> list{nullptr};
  return list;
}

namespace {

std::mutex& OpenHookMutex() {
  static std::mutex mutex;
  return mutex;
}

TForumOpenFileHook& OpenHook() {
  static TForumOpenFileHook hook;
  return hook;
}

}  // namespace

void SetForumOpenFileHook(TForumOpenFileHook hook) {
  std::lock_guard lock(OpenHookMutex());
  OpenHook() = std::move(hook);
}

bool ForumOpenFile(const std::u16string& path, TForumOpenKind kind) {
  // The hook is copied under the mutex and called after it is released, so a hook may itself call
  // SetForumOpenFileHook without a deadlock.
  TForumOpenFileHook hook;
  {
    std::lock_guard lock(OpenHookMutex());
    hook = OpenHook();
  }
  return hook ? hook(path, kind) : false;
}

}  // namespace vtq
