/*
 * Serves small requests from the heap and large ones from mappings of their own, trimmed to start
 * on a 2 MiB boundary. The byte count alone decides which way a block went, so FreeLarge needs the
 * same count as AllocateLarge.
 */
#include "platform/large_pages.h"

#include <sys/mman.h>

#include <algorithm>

namespace vtq {

namespace {

size_t MappedBytes(size_t Bytes) { return (Bytes + kLargePageBytes - 1) / kLargePageBytes * kLargePageBytes; }

}  // namespace

void* AllocateLarge(size_t Bytes) {
  if (Bytes < kLargePageBytes) return ::operator new(Bytes == 0 ? 1 : Bytes);
  const size_t size = MappedBytes(Bytes);
  // Rounding up wraps round for counts near SIZE_MAX, which shows as a size below Bytes; the
  // second test keeps the span from wrapping.
  if (size < Bytes || size > SIZE_MAX - kLargePageBytes) throw std::bad_alloc();
  // Mapped one huge page longer, then trimmed to a run that starts on a 2 MiB boundary.
  const size_t span = size + kLargePageBytes;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<uintptr_t>(raw);
  // A mapping at 3 MiB gives 4 MiB here: the 1 MiB before it and the 1 MiB left behind the run are
  // returned.
  const uintptr_t aligned = (start + kLargePageBytes - 1) & ~uintptr_t{kLargePageBytes - 1};
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t tail = aligned + size, end = start + span;
  if (end > tail) munmap(reinterpret_cast<void*>(tail), end - tail);
  void* memory = reinterpret_cast<void*>(aligned);
  // Only advice: without transparent huge pages the run stays in small pages.
  madvise(memory, size, MADV_HUGEPAGE);
  return memory;
}

void FreeLarge(void* Memory, size_t Bytes) noexcept {
  if (!Memory) return;
  if (Bytes < kLargePageBytes) {
    ::operator delete(Memory);
    return;
  }
  munmap(Memory, MappedBytes(Bytes));
}

std::shared_ptr<uint8_t[]> NewLargeBytes(size_t Bytes) {
  auto* memory = static_cast<uint8_t*>(AllocateLarge(Bytes));
  // Heap memory arrives uncleared, while a fresh anonymous mapping is already zero.
  if (Bytes < kLargePageBytes) std::fill(memory, memory + Bytes, uint8_t{0});
  try {
    return std::shared_ptr<uint8_t[]>(memory, [Bytes](uint8_t* p) { FreeLarge(p, Bytes); });
  } catch (...) {
    FreeLarge(memory, Bytes);
    throw;
  }
}

}  // namespace vtq
