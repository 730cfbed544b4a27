#pragma once
// TIoRing: a small io_uring ring of one thread's own, for many calls into the
// system handed over with one call (on this kind of machine every call costs
// over a microsecond before it does anything). The caller fills the steps
// (io_uring_sqe) it wants, and Run hands them over and waits for all of them,
// passing each one's answer on.
//
// Setup fails where the system offers no ring (an old kernel, a sandbox
// that forbids it, one of the steps' opcodes unknown): the caller then makes
// the calls one by one. SetIoRingsAllowed(false) makes every later Setup
// fail (tests of both ways; a way out where rings misbehave).
#include <linux/io_uring.h>

#include <cstdint>
#include <functional>
#include <initializer_list>

namespace vtq {

void SetIoRingsAllowed(bool Allowed);
bool IoRingsAllowed();
// The steps the rings of the process have answered so far, for tests that
// make sure calls went this way.
int64_t IoRingStepsAnswered();

class TIoRing {
 public:
  TIoRing() = default;
  TIoRing(const TIoRing&) = delete;
  TIoRing& operator=(const TIoRing&) = delete;
  ~TIoRing() { Release(); }

  // A ring for Entries steps at once (a power of two), with a table of
  // FixedFiles empty slots (0: none), whose kernel knows every opcode of
  // Ops. False when no such ring can be had.
  bool Setup(unsigned Entries, unsigned FixedFiles, std::initializer_list<unsigned> Ops);
  bool Ready() const { return ring_ >= 0; }
  // Room for the steps of one Run.
  unsigned Capacity() const { return entries_; }
  // The next step, cleared, to be filled in; nil when Capacity() are queued.
  io_uring_sqe* Queue();
  // Hands the steps queued over and waits for every one; Done(UserData,
  // Result) for each as it comes. False, with the steps' answers not all
  // given, when the ring refuses the steps (it is not to be used again).
  bool Run(const std::function<void(uint64_t, int32_t)>& Done);
  void Release();

 private:
  int ring_ = -1;
  unsigned entries_ = 0;
  unsigned queued_ = 0;
  unsigned tail_ = 0;
  void* sq_map_ = nullptr;
  void* cq_map_ = nullptr;
  void* sqes_map_ = nullptr;
  size_t sq_map_bytes_ = 0, cq_map_bytes_ = 0, sqes_map_bytes_ = 0;
  unsigned* sq_tail_ = nullptr;
  unsigned sq_mask_ = 0;
  unsigned* cq_head_ = nullptr;
  unsigned* cq_tail_ = nullptr;
  unsigned cq_mask_ = 0;
  io_uring_cqe* cqes_ = nullptr;
  io_uring_sqe* sqes_ = nullptr;
};

}  // namespace vtq
