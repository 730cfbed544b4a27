#include "filesearch/engine/batch_file_reader.h"

#include <fcntl.h>
#include <linux/io_uring.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace vtq {

namespace {

std::atomic<bool> batch_reads_allowed{true};
std::atomic<int64_t> batch_files_read{0};

// Three steps a file, and room for all of a batch's at once.
constexpr unsigned kRingEntries = 64;
static_assert(3 * TBatchFileReader::kMaxFiles <= int32_t(kRingEntries));

int RingSetup(unsigned Entries, io_uring_params& Params) {
  return int(::syscall(__NR_io_uring_setup, Entries, &Params));
}

int RingEnter(int Ring, unsigned Submit, unsigned Complete, unsigned Flags) {
  return int(::syscall(__NR_io_uring_enter, Ring, Submit, Complete, Flags, nullptr, size_t(0)));
}

int RingRegister(int Ring, unsigned Opcode, const void* Arg, unsigned Count) {
  return int(::syscall(__NR_io_uring_register, Ring, Opcode, Arg, Count));
}

template <typename T>
T* At(void* Base, uint32_t Offset) {
  return reinterpret_cast<T*>(static_cast<char*>(Base) + Offset);
}

}  // namespace

void SetBatchFileReads(bool Allowed) { batch_reads_allowed.store(Allowed); }
bool BatchFileReadsAllowed() { return batch_reads_allowed.load(); }
int64_t BatchFilesRead() { return batch_files_read.load(); }

TBatchFileReader::~TBatchFileReader() { Release(); }

bool TBatchFileReader::Usable() {
  if (!BatchFileReadsAllowed()) return false;
  if (state_ == 0) state_ = Setup() ? 1 : -1;
  return state_ > 0;
}

bool TBatchFileReader::Setup() {
  io_uring_params params{};
  // One thread submits (the worker that made it), and nothing needs the
  // answers before that thread asks for them.
  params.flags = IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_COOP_TASKRUN;
  ring_ = RingSetup(kRingEntries, params);
  if (ring_ < 0 && errno == EINVAL) {
    params = io_uring_params{};
    ring_ = RingSetup(kRingEntries, params);
  }
  if (ring_ < 0) return false;
  sq_map_bytes_ = params.sq_off.array + params.sq_entries * sizeof(unsigned);
  cq_map_bytes_ = params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe);
  const bool single = (params.features & IORING_FEAT_SINGLE_MMAP) != 0;
  if (single) sq_map_bytes_ = cq_map_bytes_ = std::max(sq_map_bytes_, cq_map_bytes_);
  sq_map_ = ::mmap(nullptr, sq_map_bytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, ring_,
                   IORING_OFF_SQ_RING);
  if (sq_map_ == MAP_FAILED) {
    sq_map_ = nullptr;
    Release();
    return false;
  }
  if (single) {
    cq_map_ = sq_map_;
  } else {
    cq_map_ = ::mmap(nullptr, cq_map_bytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, ring_,
                     IORING_OFF_CQ_RING);
    if (cq_map_ == MAP_FAILED) {
      cq_map_ = nullptr;
      Release();
      return false;
    }
  }
  sqes_map_bytes_ = params.sq_entries * sizeof(io_uring_sqe);
  sqes_map_ = ::mmap(nullptr, sqes_map_bytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, ring_,
                     IORING_OFF_SQES);
  if (sqes_map_ == MAP_FAILED) {
    sqes_map_ = nullptr;
    Release();
    return false;
  }
  sq_head_ = At<unsigned>(sq_map_, params.sq_off.head);
  sq_tail_ = At<unsigned>(sq_map_, params.sq_off.tail);
  sq_mask_ = *At<unsigned>(sq_map_, params.sq_off.ring_mask);
  sq_array_ = At<unsigned>(sq_map_, params.sq_off.array);
  cq_head_ = At<unsigned>(cq_map_, params.cq_off.head);
  cq_tail_ = At<unsigned>(cq_map_, params.cq_off.tail);
  cq_mask_ = *At<unsigned>(cq_map_, params.cq_off.ring_mask);
  cqes_ = At<io_uring_cqe>(cq_map_, params.cq_off.cqes);
  sqes_ = sqes_map_;
  // Each entry of the submission queue names the entry of the same place.
  for (unsigned i = 0; i < params.sq_entries; ++i) sq_array_[i] = i;
  // The file table: a slot for each file of a batch, all empty.
  int slots[kMaxFiles];
  for (int& s : slots) s = -1;
  if (RingRegister(ring_, IORING_REGISTER_FILES, slots, kMaxFiles) < 0) {
    Release();
    return false;
  }
  // The opcodes used must be known to the kernel (an old one answers each
  // with EINVAL, which would read as files that fail).
  constexpr unsigned kProbed = 64;
  alignas(io_uring_probe) unsigned char raw[sizeof(io_uring_probe) + kProbed * sizeof(io_uring_probe_op)] = {};
  auto* probe = reinterpret_cast<io_uring_probe*>(raw);
  if (RingRegister(ring_, IORING_REGISTER_PROBE, probe, kProbed) < 0) {
    Release();
    return false;
  }
  for (unsigned op : {unsigned(IORING_OP_OPENAT), unsigned(IORING_OP_READ), unsigned(IORING_OP_CLOSE)})
    if (op > probe->last_op || !(probe->ops[op].flags & IO_URING_OP_SUPPORTED)) {
      Release();
      return false;
    }
  return true;
}

void TBatchFileReader::Release() {
  if (sqes_map_) ::munmap(sqes_map_, sqes_map_bytes_);
  if (cq_map_ && cq_map_ != sq_map_) ::munmap(cq_map_, cq_map_bytes_);
  if (sq_map_) ::munmap(sq_map_, sq_map_bytes_);
  sqes_map_ = cq_map_ = sq_map_ = nullptr;
  if (ring_ >= 0) ::close(ring_);
  ring_ = -1;
}

bool TBatchFileReader::Add(int Folder, std::string Name, uint8_t* Buffer, uint32_t Want) {
  if (count_ >= kMaxFiles) return false;
  TFile& f = files_[count_++];
  f.Folder = Folder;
  f.Name = std::move(Name);
  f.Buffer = Buffer;
  f.Want = Want;
  f.Got = -1;
  f.Open = f.Read = -EINPROGRESS;
  return true;
}

void TBatchFileReader::Run() {
  if (run_ >= count_) return;
  if (state_ <= 0) {
    run_ = count_;
    return;
  }
  auto* sqes = static_cast<io_uring_sqe*>(sqes_);
  auto* cqes = static_cast<io_uring_cqe*>(cqes_);
  // The ring is empty between runs: every step queued is waited for.
  unsigned tail = *sq_tail_;
  auto queue = [&](const io_uring_sqe& Step) {
    sqes[tail & sq_mask_] = Step;
    ++tail;
  };
  for (int32_t i = run_; i < count_; ++i) {
    const TFile& f = files_[i];
    const uint64_t tag = uint64_t(i) << 2;
    io_uring_sqe open{};
    open.opcode = IORING_OP_OPENAT;
    open.flags = IOSQE_IO_HARDLINK;
    open.fd = f.Folder;
    open.addr = uint64_t(uintptr_t(f.Name.c_str()));
    // (A file in a slot is no descriptor: nothing to close on exec, and the
    // kernel refuses O_CLOEXEC there.)
    open.open_flags = O_RDONLY;
    open.file_index = uint32_t(i) + 1;  // into slot i
    open.user_data = tag;
    queue(open);
    io_uring_sqe read{};
    read.opcode = IORING_OP_READ;
    read.flags = IOSQE_FIXED_FILE | IOSQE_IO_HARDLINK;
    read.fd = i;
    read.addr = uint64_t(uintptr_t(f.Buffer));
    read.len = f.Want;
    read.off = 0;
    read.user_data = tag | 1;
    queue(read);
    io_uring_sqe close{};
    close.opcode = IORING_OP_CLOSE;
    close.file_index = uint32_t(i) + 1;
    close.user_data = tag | 2;
    queue(close);
  }
  __atomic_store_n(sq_tail_, tail, __ATOMIC_RELEASE);
  unsigned submit = unsigned(3 * (count_ - run_));
  unsigned waiting = submit;
  while (waiting > 0) {
    const int entered = RingEnter(ring_, submit, waiting, IORING_ENTER_GETEVENTS);
    if (entered < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EBUSY) continue;
      // (A ring that refuses its own steps: the files left are read by the
      // caller, now and from here on.)
      state_ = -1;
      break;
    }
    if (submit > 0) submit -= std::min(submit, unsigned(entered));
    unsigned head = *cq_head_;
    const unsigned ready = __atomic_load_n(cq_tail_, __ATOMIC_ACQUIRE);
    for (; head != ready; ++head) {
      const io_uring_cqe& c = cqes[head & cq_mask_];
      const int32_t file = int32_t(c.user_data >> 2);
      const unsigned step = unsigned(c.user_data & 3);
      if (file >= 0 && file < count_) {
        if (step == 0) files_[file].Open = c.res;
        if (step == 1) files_[file].Read = c.res;
      }
      if (waiting > 0) --waiting;
    }
    __atomic_store_n(cq_head_, head, __ATOMIC_RELEASE);
  }
  int64_t read = 0;
  for (int32_t i = run_; i < count_; ++i) {
    TFile& f = files_[i];
    f.Got = f.Open == 0 && f.Read >= 0 ? f.Read : -1;
    read += f.Got >= 0 ? 1 : 0;
  }
  batch_files_read.fetch_add(read, std::memory_order_relaxed);
  run_ = count_;
}

}  // namespace vtq
