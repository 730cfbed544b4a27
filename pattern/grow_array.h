#pragma once
// TGrowArray: a vector of trivially copyable elements for the matcher's
// deep structures (the backtrack stack, a group's capture lists), which a
// long repetition grows by one entry or more per character.
//
// A small array lives on the heap. From kMapBytes on it is a mapping of its
// own that grows by remapping its pages (never by copying them) and asks
// for huge pages: a run over 100,000 characters then costs a few page
// faults instead of tens of thousands and no copies. Elements are kept as a
// vector keeps them: resize value-initializes the new ones.
//
// The mapping of an array that goes is kept (up to kKeptMappingBytes in
// all, see grow_array.cpp) for the next array that needs one: a search
// that makes a matcher of its own then finds its pages written already,
// where fresh huge pages cost a fault each and, on a machine short of free
// huge pages, a wait while the system compacts memory for them (hundreds of
// milliseconds were seen under load). Room taken from a kept mapping holds
// what its last array left there, not zeros.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace vtq {

// The mappings of arrays that went (grow_array.cpp). TakeKeptMapping
// answers the smallest kept one of at least bytes and its size in got, or
// nullptr; KeepMapping keeps one (a whole number of huge pages at a
// multiple of their size) or unmaps it, and unmaps the smallest kept ones
// while they add up to more than kKeptMappingBytes.
inline constexpr size_t kKeptMappingBytes = size_t(32) << 20;
void* TakeKeptMapping(size_t bytes, size_t& got);
void KeepMapping(void* mapping, size_t bytes);
// The bytes kept now (for the tests).
size_t KeptMappingBytes();

template <typename T>
class TGrowArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                "TGrowArray moves its elements as bytes");

 public:
  TGrowArray() = default;
  TGrowArray(const TGrowArray& other) { *this = other; }
  TGrowArray& operator=(const TGrowArray& other) {
    if (this == &other) return *this;
    Count = 0;
    Reserve(other.Count);
    if (other.Count > 0) std::memcpy(static_cast<void*>(Items), other.Items, other.Count * sizeof(T));
    Count = other.Count;
    return *this;
  }
  TGrowArray(TGrowArray&& other) noexcept { Swap(other); }
  TGrowArray& operator=(TGrowArray&& other) noexcept {
    Swap(other);
    return *this;
  }
  ~TGrowArray() { Release(); }

  // Arrays of this many bytes and more are mappings of their own. (From
  // 128 KiB on, not 1 MiB: the heap's blocks between the two came from
  // fresh pages at every search, half of the page faults of a run over
  // 100,000 characters, and were copied at each growth.)
  static constexpr size_t kMapBytes = size_t(128) << 10;

  size_t size() const { return Count; }
  bool empty() const { return Count == 0; }
  T* data() { return Items; }
  const T* data() const { return Items; }
  T* begin() { return Items; }
  T* end() { return Items + Count; }
  const T* begin() const { return Items; }
  const T* end() const { return Items + Count; }
  T& operator[](size_t i) { return Items[i]; }
  const T& operator[](size_t i) const { return Items[i]; }
  T& back() { return Items[Count - 1]; }
  void clear() { Count = 0; }
  void push_back(const T& value) {
    if (Count == Capacity) Reserve(Capacity < 8 ? 8 : Capacity * 2);
    Items[Count++] = value;
  }
  void pop_back() { --Count; }
  void resize(size_t n) {
    if (n > Capacity) Reserve(n);
    for (size_t i = Count; i < n; ++i) new (Items + i) T{};
    Count = n;
  }
  // Size n without writing the new elements: they hold whatever the room
  // held (zeros in fresh pages, anything in kept ones). For arrays whose own count says which
  // entries were written (a group's capture lists): a fresh mapping's pages
  // are then touched only as entries are written.
  void GrowUnset(size_t n) {
    if (n > Capacity) Reserve(n);
    Count = n;
  }
  // Room for n elements; whatever the old room held (up to its capacity,
  // not only size()) stays where it was.
  void Reserve(size_t n) {
    if (n <= Capacity) return;
    if (n * sizeof(T) < kMapBytes) {
      void* grown = std::realloc(static_cast<void*>(Items), n * sizeof(T));
      if (grown == nullptr) throw std::bad_alloc();
      Items = static_cast<T*>(grown);
      Capacity = n;
      return;
    }
    // Whole huge pages, at an address that is a multiple of their size:
    // only there does the system back the range with huge pages, and a
    // range of 4 KiB pages costs a page fault per 4 KiB written (on a
    // virtual machine about 13 ms for 8 MiB against 1 ms).
    const size_t bytes = (n * sizeof(T) + kHugePage - 1) & ~(kHugePage - 1);
    void* grown = MAP_FAILED;
    size_t got = 0;
    void* kept = TakeKeptMapping(bytes, got);
    if (kept != nullptr && Mapped) {
      // The pages move (their tables, not their contents) to the start of
      // the kept mapping, whose pages after them are written already.
      grown = mremap(static_cast<void*>(Items), MappedBytes, MappedBytes, MREMAP_MAYMOVE | MREMAP_FIXED, kept);
      if (grown == MAP_FAILED) {
        munmap(kept, got);
        kept = nullptr;
      }
    } else if (kept != nullptr) {
      grown = kept;
    }
    if (kept == nullptr) {
      got = bytes;
      if (Mapped) {
        // In place where the pages after the mapping are free; else the
        // pages move to a new aligned range.
        grown = mremap(static_cast<void*>(Items), MappedBytes, bytes, 0);
        if (grown == MAP_FAILED) {
          void* to = MapAligned(bytes);
          if (to != MAP_FAILED) {
            grown = mremap(static_cast<void*>(Items), MappedBytes, MappedBytes, MREMAP_MAYMOVE | MREMAP_FIXED, to);
            if (grown == MAP_FAILED) munmap(to, bytes);
          }
        }
      } else {
        grown = MapAligned(bytes);
      }
    }
    if (!Mapped && grown != MAP_FAILED) {
      // The whole old block, as realloc and mremap keep it: room reserved
      // beyond size() may hold elements too (the backtrack stack's).
      if (Capacity > 0) std::memcpy(grown, static_cast<const void*>(Items), Capacity * sizeof(T));
      std::free(Items);
    }
    if (grown == MAP_FAILED) throw std::bad_alloc();
    // A hint (for the room a mapping grew by in place): where the system
    // keeps no huge pages it changes nothing.
    if (kept == nullptr) madvise(grown, got, MADV_HUGEPAGE);
    Items = static_cast<T*>(grown);
    Mapped = true;
    MappedBytes = got;
    Capacity = got / sizeof(T);
  }

 private:
  static constexpr size_t kHugePage = size_t(2) << 20;
  T* Items = nullptr;
  size_t Count = 0;
  size_t Capacity = 0;
  bool Mapped = false;
  size_t MappedBytes = 0;

  // A fresh mapping of bytes (whole huge pages) that starts at a multiple
  // of the huge page size.
  static void* MapAligned(size_t bytes) {
    void* raw = mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return MAP_FAILED;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    if (aligned > start) munmap(raw, aligned - start);
    const size_t after = kHugePage - (aligned - start);
    if (after > 0) munmap(reinterpret_cast<void*>(aligned + bytes), after);
    // Before anything is written: a range written once in 4 KiB pages keeps them.
    madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
  }
  void Swap(TGrowArray& other) noexcept {
    std::swap(Items, other.Items);
    std::swap(Count, other.Count);
    std::swap(Capacity, other.Capacity);
    std::swap(Mapped, other.Mapped);
    std::swap(MappedBytes, other.MappedBytes);
  }
  void Release() {
    if (Mapped)
      KeepMapping(static_cast<void*>(Items), MappedBytes);
    else if (Items != nullptr)  // (most arrays freed were never filled)
      std::free(Items);
    Items = nullptr;
    Count = Capacity = MappedBytes = 0;
    Mapped = false;
  }
};

}  // namespace vtq
