#include "buffer/edit_data_threads.h"

#include <algorithm>

namespace vtq {

// --- The buffer's side of the protocol ---

void TKVEditorData::BeginModify(int32_t Position) {
  AwaitWholeData();
  TThreadKVEditDataList* list = Threads.load();
  if (!list) {
    if (ModifyLevel.fetch_add(1) == 0) modify_thread_.store(std::this_thread::get_id());
    return;
  }
  list->Lock.lock();
  ++modify_locks_;
  const int32_t level = ModifyLevel.fetch_add(1) + 1;
  if (level == 1) modify_thread_.store(std::this_thread::get_id());
  if (level != 1 || list->Items.empty()) return;

  const bool onMain = IsMainThread();
  std::vector<TThreadKVEditData*> pending;
  for (TThreadKVEditData* t : list->Items) {
    std::lock_guard<std::mutex> guard(t->pause_mutex_);
    // A thread waiting for the main thread in Synchronize cannot pause.
    if (onMain && t->InSynchronize.load()) continue;
    t->PausePosition.store(Position);
    if (!t->Terminated()) t->PauseRequested.store(true);
  }
  for (TThreadKVEditData* t : list->Items) {
    std::lock_guard<std::mutex> guard(t->pause_mutex_);
    if (t->Paused.load() || t->Terminated() || (onMain && t->InSynchronize.load())) continue;
    pending.push_back(t);
  }
  // Wait until every collected thread has paused or ended. A thread that
  // enters Synchronize meanwhile waits for this (main) thread and reads
  // nothing, so it is no longer waited for.
  while (!pending.empty()) {
    pending.erase(std::remove_if(pending.begin(), pending.end(),
                                 [&](TThreadKVEditData* t) {
                                   return t->PausedEvent.IsSignalled() || (onMain && t->InSynchronize.load());
                                 }),
                  pending.end());
    if (pending.empty()) break;
    pending.front()->PausedEvent.WaitFor(onMain ? 5u : 50u);
  }
}

void TKVEditorData::EndModify(int32_t Delta) {
  const int32_t noted = ModifyLevel.fetch_sub(1);
  TThreadKVEditDataList* list = Threads.load();
  if (!list) {
    modify_locks_ = 0;
    return;
  }
  auto release = [&] {
    for (TThreadKVEditData* t : list->Items) {
      t->PausedEvent.ResetEvent();
      if (!t->Terminated()) t->DataModified(Delta);
      std::lock_guard<std::mutex> guard(t->pause_mutex_);
      // A request the thread never acted on belongs to the change just ended.
      t->PauseRequested.store(false);
      if (t->WaitingForResume.load()) {
        t->Paused.store(false);
        t->WaitingForResume.store(false);
        t->ResumeEvent.SetEvent();
      }
    }
  };
  if (modify_locks_ == 0) {
    // The list appeared during the change on another thread: this thread
    // holds no lock of it.
    if (noted == 1) {
      std::lock_guard<TCriticalSection> guard(list->Lock);
      release();
    }
    return;
  }
  struct Unlock {
    TKVEditorData* self;
    TThreadKVEditDataList* list;
    ~Unlock() {
      --self->modify_locks_;
      list->Lock.unlock();
    }
  } unlock{this, list};
  if (noted == 1) release();
}

void TKVEditorData::StopThreads() {
  TThreadKVEditDataList* list = Threads.load();
  if (!list) return;
  std::lock_guard<TCriticalSection> guard(list->Lock);
  // Threads ending meanwhile find no list and do not wait for this lock.
  Threads.store(nullptr);
  const std::vector<TThreadKVEditData*> items = list->Items;
  for (TThreadKVEditData* t : items) t->SetFreeOnTerminate(false);
  struct Restore {
    TKVEditorData* self;
    TThreadKVEditDataList* list;
    ~Restore() {
      list->Items.clear();
      self->Threads.store(list);
    }
  } restore{this, list};
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    TThreadKVEditData* t = *it;
    t->Terminate();
    t->RequestPause(0);
    TThread::Free(t);
  }
}

// --- The thread's side ---

TThreadKVEditData::TThreadKVEditData(TKVEditorData* data) : Data(data) {
  TThreadKVEditDataList* list = Data->Threads.load();
  bool created = false;
  if (!list) {
    auto* fresh = new TThreadKVEditDataList;
    if (Data->Threads.compare_exchange_strong(list, fresh)) {
      list = fresh;
      created = true;
    } else {
      delete fresh;  // another thread attached first; list holds its list
    }
  }
  list->Lock.lock();
  list->Items.push_back(this);
  const int32_t level = Data->ModifyLevel.load();
  if (created && level > 0 && Data->modify_thread_.load() == std::this_thread::get_id()) {
    // A change is open on this thread and its EndModify calls will release
    // the list's lock once per level: hold it that many times.
    for (int32_t i = 1; i < level; ++i) list->Lock.lock();
    Data->modify_locks_ += level;
    return;
  }
  list->Lock.unlock();
}

void TThreadKVEditData::RequestPause(int32_t Position) {
  std::lock_guard<std::mutex> guard(pause_mutex_);
  PausePosition.store(Position);
  if (!Terminated()) PauseRequested.store(true);
}

void TThreadKVEditData::Synchronize(const std::function<void()>& method) {
  {
    std::lock_guard<std::mutex> guard(pause_mutex_);
    InSynchronize.store(true);
  }
  struct Clear {
    TThreadKVEditData* self;
    ~Clear() {
      std::lock_guard<std::mutex> guard(self->pause_mutex_);
      self->InSynchronize.store(false);
    }
  } clear{this};
  TThread::Synchronize(method);
}

TPausePointAction TThreadKVEditData::Pause() {
  {
    std::lock_guard<std::mutex> guard(pause_mutex_);
    if (!PauseRequested.load()) return Terminated() ? ppStop : ppGoOn;
    ResumeEvent.ResetEvent();
    Paused.store(true);
    WaitingForResume.store(true);
    PauseRequested.store(false);
    PausedEvent.SetEvent();
  }
  ResumeEvent.WaitFor();
  return Terminated() ? ppStop : ppGoOn;
}

TPausePointAction TThreadKVEditData::PausePoint(int32_t CurrentPosition) {
  if (Terminated()) return ppStop;
  if (!PauseRequested.load()) return ppGoOn;
  if (CurrentPosition >= PausePosition.load()) return ppAbandon;
  return Pause();
}

TPausePointAction TThreadKVEditData::PausePoint() {
  if (Terminated()) return ppStop;
  if (!PauseRequested.load()) return ppGoOn;
  return Pause();
}

void TThreadKVEditData::Destroy() {
  {
    std::lock_guard<std::mutex> guard(pause_mutex_);
    if (Paused.load()) {
      Paused.store(false);
      WaitingForResume.store(false);
      ResumeEvent.SetEvent();
    }
  }
  TThread::Destroy();
}

void TThreadKVEditData::DoTerminate() {
  {
    std::lock_guard<std::mutex> guard(pause_mutex_);
    Terminate();
    if (PauseRequested.load()) {
      PauseRequested.store(false);
      Paused.store(false);
      WaitingForResume.store(false);
      PausedEvent.SetEvent();
    }
  }
  // Leave the list. A change or ClearData may hold its lock; poll so that
  // ClearData, which clears the list's pointer before it waits for this
  // thread, is never waited for in return.
  for (;;) {
    TThreadKVEditDataList* list = Data->Threads.load();
    if (!list) break;
    if (list->Lock.try_lock()) {
      if (Data->Threads.load() == list) {
        auto& items = list->Items;
        items.erase(std::remove(items.begin(), items.end(), this), items.end());
      }
      list->Lock.unlock();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Paused.store(false);
  TThread::DoTerminate();
}

}  // namespace vtq
