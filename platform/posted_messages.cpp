/*
 * Limits each coalesced message number to one waiting message, using an atomic flag that Post sets
 * and Handled clears.
 */
#include "platform/posted_messages.h"

namespace vtq {

std::atomic<bool>* TPostedMessageReceiver::WaitFlag(uint32_t Message) {
  if (Message == kMsgSearchStatus) return &status_waiting_;
  if (Message == kMsgSearchFileDone) return &file_waiting_;
  return nullptr;
}

void TPostedMessageReceiver::Post(uint32_t Message) {
  // exchange answers the old value, so when several threads post at once, just the one that found
  // false goes on to enqueue.
  if (std::atomic<bool>* waiting = WaitFlag(Message))
    if (waiting->exchange(true, std::memory_order_acq_rel)) return;
  Enqueue(Message);
}

void TPostedMessageReceiver::Handled(uint32_t Message) {
  if (std::atomic<bool>* waiting = WaitFlag(Message)) waiting->store(false, std::memory_order_release);
}

}  // namespace vtq
