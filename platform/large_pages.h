#pragma once
// Large runs of memory on huge pages.
//
// The first touch of each fresh 4 KiB page costs a fault; reading a text of
// 100 MiB into fresh memory pays about 25,600 of them, and under a hypervisor
// each one costs tens of microseconds (2-3 s for the 100 MiB against about
// 40 ms for the copy itself). Runs of kLargePageBytes and more are therefore
// mapped on their own, aligned to 2 MiB and marked for transparent huge pages,
// so that they fault in 2 MiB at a time. Smaller runs come from the heap.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace vtq {

inline constexpr size_t kLargePageBytes = size_t{2} << 20;

// At least Bytes zeroed bytes; throws std::bad_alloc. FreeLarge takes the same
// Bytes back.
void* AllocateLarge(size_t Bytes);
void FreeLarge(void* Memory, size_t Bytes) noexcept;

// Bytes zeroed bytes, shared (a block of a text may point into them through
// the aliasing constructor of std::shared_ptr).
std::shared_ptr<uint8_t[]> NewLargeBytes(size_t Bytes);

// A standard allocator whose arrays of kLargePageBytes and more go through
// AllocateLarge.
template <class T>
struct TLargePageAllocator {
  using value_type = T;
  TLargePageAllocator() noexcept = default;
  template <class U>
  TLargePageAllocator(const TLargePageAllocator<U>&) noexcept {}

  T* allocate(size_t Count) {
    if (Count > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    const size_t bytes = Count * sizeof(T);
    if (bytes >= kLargePageBytes) return static_cast<T*>(AllocateLarge(bytes));
    return std::allocator<T>().allocate(Count);
  }
  void deallocate(T* Memory, size_t Count) noexcept {
    const size_t bytes = Count * sizeof(T);
    if (bytes >= kLargePageBytes) FreeLarge(Memory, bytes);
    else std::allocator<T>().deallocate(Memory, Count);
  }
  template <class U>
  bool operator==(const TLargePageAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace vtq
