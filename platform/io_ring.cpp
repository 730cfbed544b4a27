/*
 * Builds an io_uring with direct system calls: Setup makes the ring, maps the queues it shares
 * with the kernel and checks the opcodes, Queue fills entries behind a tail only this object
 * knows, and Run publishes that tail and collects the answers. The order is Setup, then rounds of
 * Queue and Run; Release ends it and also clears up after a Setup that stops halfway. The switch
 * and the answer counter are atomics because the rings of the whole process share them.
 */
#include "platform/io_ring.h"

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <vector>

namespace vtq {

namespace {

std::atomic<bool> io_rings_allowed{true};
std::atomic<int64_t> io_ring_steps_answered{0};

template <typename T>
T* At(void* Base, uint32_t Offset) {
  return reinterpret_cast<T*>(static_cast<char*>(Base) + Offset);
}

int RingRegister(int Ring, unsigned Opcode, const void* Arg, unsigned Count) {
  return int(::syscall(__NR_io_uring_register, Ring, Opcode, Arg, Count));
}

void* MapRing(int Ring, size_t Bytes, off_t What) {
  void* m = ::mmap(nullptr, Bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, Ring, What);
  return m == MAP_FAILED ? nullptr : m;
}

}  // namespace

void SetIoRingsAllowed(bool Allowed) { io_rings_allowed.store(Allowed); }
bool IoRingsAllowed() { return io_rings_allowed.load(); }
int64_t IoRingStepsAnswered() { return io_ring_steps_answered.load(); }

bool TIoRing::Setup(unsigned Entries, unsigned FixedFiles, std::initializer_list<unsigned> Ops) {
  Release();
  if (!IoRingsAllowed()) return false;
  io_uring_params params{};
  // One thread hands steps over (the one that made it), and nothing needs
  // the answers before that thread asks for them.
  params.flags = IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_COOP_TASKRUN;
  ring_ = int(::syscall(__NR_io_uring_setup, Entries, &params));
  // A kernel that does not know the two flags refuses them with EINVAL, so a second attempt is
  // made with cleared parameters.
  if (ring_ < 0 && errno == EINVAL) {
    params = io_uring_params{};
    ring_ = int(::syscall(__NR_io_uring_setup, Entries, &params));
  }
  if (ring_ < 0) return false;
  // The kernel rounds the size up to a power of two, so 5 asked for gives 8; its figure counts
  // from here on.
  entries_ = params.sq_entries;
  sq_map_bytes_ = params.sq_off.array + params.sq_entries * sizeof(unsigned);
  cq_map_bytes_ = params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe);
  const bool single = (params.features & IORING_FEAT_SINGLE_MMAP) != 0;
  // One mapping that serves both rings must span the longer one, and Release must unmap it only
  // once.
  if (single) sq_map_bytes_ = cq_map_bytes_ = std::max(sq_map_bytes_, cq_map_bytes_);
  sq_map_ = MapRing(ring_, sq_map_bytes_, IORING_OFF_SQ_RING);
  cq_map_ = single ? sq_map_ : MapRing(ring_, cq_map_bytes_, IORING_OFF_CQ_RING);
  sqes_map_bytes_ = params.sq_entries * sizeof(io_uring_sqe);
  sqes_map_ = MapRing(ring_, sqes_map_bytes_, IORING_OFF_SQES);
  if (!sq_map_ || !cq_map_ || !sqes_map_) {
    Release();
    return false;
  }
  sq_tail_ = At<unsigned>(sq_map_, params.sq_off.tail);
  sq_mask_ = *At<unsigned>(sq_map_, params.sq_off.ring_mask);
  cq_head_ = At<unsigned>(cq_map_, params.cq_off.head);
  cq_tail_ = At<unsigned>(cq_map_, params.cq_off.tail);
  cq_mask_ = *At<unsigned>(cq_map_, params.cq_off.ring_mask);
  cqes_ = At<io_uring_cqe>(cq_map_, params.cq_off.cqes);
  sqes_ = static_cast<io_uring_sqe*>(sqes_map_);
  tail_ = *sq_tail_;
  // Each entry of the submission queue names the step of the same place.
  unsigned* array = At<unsigned>(sq_map_, params.sq_off.array);
  for (unsigned i = 0; i < params.sq_entries; ++i) array[i] = i;
  if (FixedFiles > 0) {
    // The file table, its slots empty.
    std::vector<int> slots(FixedFiles, -1);
    if (RingRegister(ring_, IORING_REGISTER_FILES, slots.data(), FixedFiles) < 0) {
      Release();
      return false;
    }
  }
  // An old kernel would answer each unknown step with EINVAL, which would
  // read as calls that failed.
  constexpr unsigned kProbed = 64;
  alignas(io_uring_probe) unsigned char raw[sizeof(io_uring_probe) + kProbed * sizeof(io_uring_probe_op)] = {};
  auto* probe = reinterpret_cast<io_uring_probe*>(raw);
  if (RingRegister(ring_, IORING_REGISTER_PROBE, probe, kProbed) < 0) {
    Release();
    return false;
  }
  // The bounds are tested before the lookup, so an opcode past the 64 probed entries counts as
  // unknown and is not read beyond the buffer.
  for (unsigned op : Ops)
    if (op > probe->last_op || op >= kProbed || !(probe->ops[op].flags & IO_URING_OP_SUPPORTED)) {
      Release();
      return false;
    }
  return true;
}

void TIoRing::Release() {
  if (sqes_map_) ::munmap(sqes_map_, sqes_map_bytes_);
  if (cq_map_ && cq_map_ != sq_map_) ::munmap(cq_map_, cq_map_bytes_);
  if (sq_map_) ::munmap(sq_map_, sq_map_bytes_);
  sqes_map_ = cq_map_ = sq_map_ = nullptr;
  if (ring_ >= 0) ::close(ring_);
  ring_ = -1;
  entries_ = queued_ = 0;
}

io_uring_sqe* TIoRing::Queue() {
  if (ring_ < 0 || queued_ >= entries_) return nullptr;
  // tail_ runs on from round to round and the mask picks the place: with 8 entries the mask is 7,
  // and tail 10 lands in entry 2.
  io_uring_sqe* step = &sqes_[tail_ & sq_mask_];
  *step = io_uring_sqe{};
  ++tail_;
  ++queued_;
  return step;
}

bool TIoRing::Run(const std::function<void(uint64_t, int32_t)>& Done) {
  if (queued_ == 0) return ring_ >= 0;
  // The release store makes the filled entries visible to the kernel before the tail that
  // announces them.
  __atomic_store_n(sq_tail_, tail_, __ATOMIC_RELEASE);
  unsigned submit = queued_, waiting = queued_;
  queued_ = 0;
  while (waiting > 0) {
    const int entered =
        int(::syscall(__NR_io_uring_enter, ring_, submit, waiting, IORING_ENTER_GETEVENTS, nullptr, size_t(0)));
    if (entered < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EBUSY) continue;
      return false;
    }
    // The kernel may take fewer steps than offered: 5 taken of 8 leaves 3 for the next round,
    // while waiting counts the missing answers.
    submit -= std::min(submit, unsigned(entered));
    unsigned head = *cq_head_;
    const unsigned ready = __atomic_load_n(cq_tail_, __ATOMIC_ACQUIRE);
    for (; head != ready; ++head) {
      const io_uring_cqe& c = cqes_[head & cq_mask_];
      // The shared head moves only after this loop, so Done must not start another Run with queued
      // steps on this ring: it would read the same entries again.
      Done(c.user_data, c.res);
      io_ring_steps_answered.fetch_add(1, std::memory_order_relaxed);
      if (waiting > 0) --waiting;
    }
    __atomic_store_n(cq_head_, head, __ATOMIC_RELEASE);
  }
  return true;
}

}  // namespace vtq
