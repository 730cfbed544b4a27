#pragma once
// What the forum client's data shares with the forum panel and the worker
// threads: the items the panel shows, the user and the role the login gave,
// the server's clock offset, the attachments waiting to be opened, the
// notifications that let the threads forget a released item, and the hook
// that hands a file to the desktop.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/file_state.h"

namespace vtq {

class TForumClientGroup;
class TForumClientConversation;
class TForumClientMessage;
class TForumClientAttachment;
class TForumClientUser;
class TtdReadWriteSync;

// The lock of all forum client data (nullptr until the panel's first login
// makes it): readers share it, changes take it alone.
TtdReadWriteSync*& ForumDataLock();

// What the panel shows (not owned; nullptr: none). Set on the main thread;
// the data layer clears them when it releases the item.
TForumClientGroup*& CurrentForumGroup();
TForumClientConversation*& CurrentForumConversation();
TForumClientMessage*& CurrentForumMessage();
TForumClientAttachment*& CurrentForumAttachment();

// The panel's user record (not owned; nullptr: none): the author of new
// messages.
TForumClientUser*& ForumUser();

// The user's role letter from the last login ("m" moderates, "j" sees
// archived conversations).
std::atomic<char16_t>& ForumUserRole();

// The local clock minus the server's, in days.
std::atomic<double>& ForumServerTimeOffset();

// The local time now as a date-time (days since 30 December 1899).
TDateTime ForumLocalNow();

// The thread slots as the data layer sees them: Release lets every occupied
// slot drop its references to an item; the refresh wakes the list threads.
class IForumSlotNotifier {
 public:
  virtual ~IForumSlotNotifier() = default;
  // Each call takes the slot lock and passes the item to every occupied slot.
  virtual void CancelConversation(TForumClientConversation* conversation) = 0;
  virtual void CancelMessage(TForumClientMessage* message) = 0;
  virtual void CancelAttachment(TForumClientAttachment* attachment) = 0;
  // Wakes the list threads of conversations, messages and attachments that exist.
  virtual void WakeListThreads() = 0;
};

// The notifier the threads install (nullptr: no threads, nothing to tell).
IForumSlotNotifier*& ForumSlotNotifier();

// A list of attachments with a lock of its own (does not own them).
class TForumAttachmentList {
 public:
  void Add(TForumClientAttachment* attachment);
  void Remove(TForumClientAttachment* attachment);
  bool Contains(TForumClientAttachment* attachment) const;
  // The oldest attachment, taken out of the list; nullptr when empty.
  TForumClientAttachment* TakeFirst();
  int Count() const;

 private:
  mutable std::mutex mutex_;
  std::vector<TForumClientAttachment*> items_;
};

// Attachments downloaded to be opened; made and freed by the attachment
// download thread (nullptr while it does not run).
std::atomic<TForumAttachmentList*>& ForumAttachmentsToOpen();

// How a file is handed to the desktop: opened with its default application,
// or shown in its folder (for a file that could run as a program).
enum class TForumOpenKind { Open, ShowInFolder };
// The hook gets the full path; it answers false when the desktop refused.
using TForumOpenFileHook = std::function<bool(const std::u16string& path, TForumOpenKind kind)>;
// Installed by the forum panel's library; an empty hook refuses.
void SetForumOpenFileHook(TForumOpenFileHook hook);
bool ForumOpenFile(const std::u16string& path, TForumOpenKind kind);

}  // namespace vtq
