#pragma once
// Background threads bound to one text buffer, and the protocol that makes
// them hold still while the buffer changes.
//
// Every modifying store operation brackets its change with
// TKVEditorData::BeginModify(Position) and EndModify(Delta). The outermost
// BeginModify asks each attached thread to pause at Position and waits until
// each has paused or ended; the outermost EndModify passes every thread the
// byte delta (DataModified) and lets the paused ones go on. A thread body
// calls PausePoint() between units of work:
//
//   for (;;) {
//     switch (PausePoint(position)) {
//       case ppGoOn: break;            // go on (offsets already moved)
//       case ppAbandon: restart pass;  // the change lies at or before us
//       case ppStop: return;           // terminated
//     }
//     ... one unit of work ...
//   }
//
// Creation attaches the thread to its buffer; call Start() right after
// constructing it, and destroy it with TThread::Free (or let the buffer's
// ClearData free it).
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "buffer/edit_data.h"
#include "platform/threads.h"

namespace vtq {

enum TPausePointAction : uint8_t { ppGoOn, ppAbandon, ppStop };

class TThreadKVEditData : public TThread {
 public:
  explicit TThreadKVEditData(TKVEditorData* Data);

  TKVEditorData* const Data;
  std::atomic<bool> InSynchronize{false};
  std::atomic<bool> PauseRequested{false};
  std::atomic<bool> Paused{false};
  std::atomic<bool> WaitingForResume{false};
  TEvent PausedEvent;
  TEvent ResumeEvent;
  std::atomic<int32_t> PausePosition{0};

  // Remembers Position; requests the pause unless the thread is terminated.
  virtual void RequestPause(int32_t Position);
  // The buffer changed by Delta bytes at PausePosition; runs on the changing
  // thread while this thread holds still.
  virtual void DataModified(int32_t Delta) = 0;

  void Synchronize(const std::function<void()>& method) override;

  // The pause point of a body whose work lies at CurrentPosition: pauses when
  // that lies before the pending change, abandons otherwise.
  TPausePointAction PausePoint(int32_t CurrentPosition);
  // The pause point of a body that keeps no position: pauses wherever it is.
  TPausePointAction PausePoint();

 protected:
  void Destroy() override;
  void DoTerminate() override;

 private:
  friend class TKVEditorData;
  TPausePointAction Pause();
  // Guards the transitions of the pause flags between the two sides.
  std::mutex pause_mutex_;
};

}  // namespace vtq
