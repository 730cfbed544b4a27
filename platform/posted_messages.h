#pragma once
// Messages that worker threads post to a window of the main thread: the
// stand-in for posted window messages. The poster never waits; the receiver
// hands each message to its own thread (a Qt receiver posts a QEvent of the
// message's number, a test records it).
//
// Posting coalesces the progress messages: at most one 1034 and one 1035
// wait per receiver; a later post of the same number is dropped until the
// receiver has handled the waiting one. Such a message carries nothing: the
// receiver reads the poster's fields when it handles it, after calling
// Handled, so that a change made meanwhile posts anew. 1036 (and any other
// number) is never coalesced.
#include <atomic>
#include <cstdint>

namespace vtq {

inline constexpr uint32_t kMsgSearchStatus = 1034;    // progress or stage changed
inline constexpr uint32_t kMsgSearchFileDone = 1035;  // a file reached the results
inline constexpr uint32_t kMsgSearchFinished = 1036;  // the run ended

class TPostedMessageReceiver {
 public:
  virtual ~TPostedMessageReceiver() = default;

  // From any thread.
  void Post(uint32_t Message);
  // On the receiver's thread, first thing when it handles Message.
  void Handled(uint32_t Message);

 protected:
  // Hands Message to the receiver's thread; must not block.
  virtual void Enqueue(uint32_t Message) = 0;

 private:
  std::atomic<bool>* WaitFlag(uint32_t Message);
  std::atomic<bool> status_waiting_{false};
  std::atomic<bool> file_waiting_{false};
};

}  // namespace vtq
