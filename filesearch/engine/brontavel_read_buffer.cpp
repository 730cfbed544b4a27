// The mapped runs that read buffers let go, kept for the next buffer that
// needs one (see brontavel_read_buffer.h). The workers of a run and of the
// runs after it share them.
#include "filesearch/engine/brontavel_read_buffer.h"

#include <sys/mman.h>

namespace vtq {

namespace {

// The whole huge pages of a run (AllocateLarge maps whole ones).
size_t MappedBytes(size_t Bytes) { return (Bytes + kLargePageBytes - 1) / kLargePageBytes * kLargePageBytes; }

}  // namespace

TKeptReadRuns& TKeptReadRuns::Process() {
  static TKeptReadRuns* runs = new TKeptReadRuns;
  return *runs;
}

void* TKeptReadRuns::Take(size_t Bytes, size_t& Got) {
  std::lock_guard<std::mutex> hold(lock_);
  const auto it = std::find_if(runs_.begin(), runs_.end(), [Bytes](const TRun& r) { return r.Bytes >= Bytes; });
  if (it == runs_.end()) return nullptr;
  void* memory = it->Memory;
  Got = it->Bytes;
  bytes_ -= Got;
  runs_.erase(it);
  return memory;
}

void TKeptReadRuns::Keep(void* Memory, size_t Bytes) noexcept {
  if (!Memory) return;
  if (Bytes < kLargePageBytes || Bytes > kKeptReadBufferBytes) {
    FreeLarge(Memory, Bytes);
    return;
  }
  // Its pages may be taken back from here on; written again, they stay.
  madvise(Memory, MappedBytes(Bytes), MADV_FREE);
  std::lock_guard<std::mutex> hold(lock_);
  try {
    const auto at = std::find_if(runs_.begin(), runs_.end(), [Bytes](const TRun& r) { return r.Bytes >= Bytes; });
    runs_.insert(at, {Memory, Bytes});
  } catch (...) {
    // (No room to note it: the run goes as it would have without the list.)
    FreeLarge(Memory, Bytes);
    return;
  }
  bytes_ += Bytes;
  // The smallest go first: a large one saves the most.
  size_t drop = 0;
  while (bytes_ > kKeptReadBufferBytes) {
    bytes_ -= runs_[drop].Bytes;
    FreeLarge(runs_[drop].Memory, runs_[drop].Bytes);
    ++drop;
  }
  runs_.erase(runs_.begin(), runs_.begin() + std::ptrdiff_t(drop));
}

size_t TKeptReadRuns::Bytes() {
  std::lock_guard<std::mutex> hold(lock_);
  return bytes_;
}

void TKeptReadRuns::FreeAll() {
  std::lock_guard<std::mutex> hold(lock_);
  for (const TRun& r : runs_) FreeLarge(r.Memory, r.Bytes);
  runs_.clear();
  bytes_ = 0;
}

}  // namespace vtq
