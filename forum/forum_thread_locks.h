#pragma once
// ForumDataLock for a block, as reader or as writer; nothing while the lock
// has not been made (no login yet).
#include "filesearch/model/read_write_sync.h"
#include "forum/forum_globals.h"

namespace vtq {

class TForumDataRead {
 public:
  TForumDataRead() : lock_(ForumDataLock()) {
    if (lock_) lock_->StartRead();
  }
  ~TForumDataRead() {
    if (lock_) lock_->EndRead();
  }
  TForumDataRead(const TForumDataRead&) = delete;
  TForumDataRead& operator=(const TForumDataRead&) = delete;

 private:
  TtdReadWriteSync* lock_;
};

class TForumDataWrite {
 public:
  TForumDataWrite() : lock_(ForumDataLock()) {
    if (lock_) lock_->StartWrite();
  }
  ~TForumDataWrite() {
    if (lock_) lock_->EndWrite();
  }
  TForumDataWrite(const TForumDataWrite&) = delete;
  TForumDataWrite& operator=(const TForumDataWrite&) = delete;

 private:
  TtdReadWriteSync* lock_;
};

}  // namespace vtq
