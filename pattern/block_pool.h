#pragma once
// Small fixed-size blocks for the objects a regex compile makes by the ten
// thousand and frees together (pattern tokens, parse-tree tokens).
//
// Blocks are carved from one address range reserved once for the process,
// in chunks that each thread takes for itself; a freed block goes on a list
// of its size in the freeing thread and is the next block of that size the
// thread hands out. A compile after the first thus reuses the pages of the
// one before instead of faulting in fresh ones (the heap gives its top back
// to the system when a large pattern is freed), and neither takes a lock nor
// walks the heap's bins. The range's pages are touched only as blocks are
// first used; what was once used stays with the process for later compiles.
//
// A block freed in another thread than the one that made it is fine (it
// joins the freeing thread's lists). A thread that ends hands its lists to
// the process; a block freed after its thread's lists are gone also goes
// there. Blocks larger than kPoolMaxBlock, blocks asked for once the range is
// used up, and every block while the pool is switched off come from the
// heap; BlockPoolFree tells the two apart by address.
//
// Builds with the address sanitizer start with the pool switched off, so
// that the sanitizer sees every token's lifetime; its own tests switch it on,
// and so does VTQ_BLOCK_POOL=1 in the environment (0 switches it off).
#include <atomic>
#include <cstddef>
#include <cstdint>

// The address sanitizer as gcc and clang tell of it: a freed block is wiped
// and poisoned, a block handed out unpoisoned.
#if defined(__SANITIZE_ADDRESS__)
#define VTQ_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VTQ_POOL_ASAN 1
#endif
#endif
#if defined(VTQ_POOL_ASAN)
#include <sanitizer/asan_interface.h>

#include <cstring>
#define VTQ_POOL_POISON(p, n) (std::memset(p, 0, n), ASAN_POISON_MEMORY_REGION(p, n))
#define VTQ_POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define VTQ_POOL_POISON(p, n) ((void)(p), (void)(n))
#define VTQ_POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace vtq {

constexpr size_t kPoolMaxBlock = 512;

// What the two calls of every pooled object (below) read without a call of
// their own; the rest of the pool lives in block_pool.cpp.
namespace pool_detail {

constexpr size_t kGrain = 16;
constexpr size_t kClasses = kPoolMaxBlock / kGrain;
constexpr size_t kChunk = size_t(64) << 10;
// A block freed into the chunk its thread is carving from stays counted in
// the chunk (which the thread keeps anyway) and waits on a short stack of
// its size, the first block that thread hands out next: a compile after
// the first then takes and gives back its blocks without an atomic step.
// The stack goes back to the chunk when the thread leaves it.
constexpr uint32_t kHotBlocks = 128;

constexpr size_t ClassOf(size_t size) { return size == 0 ? 0 : (size - 1) / kGrain; }
constexpr size_t BlockBytes(size_t cls) { return (cls + 1) * kGrain; }

// One thread's short stacks and carving state, constant-initialised and
// trivially destroyed (a block freed by a thread_local object's destructor
// after the thread handed its blocks over still finds it: its stacks are
// gone and its Bump cleared then).
struct THotState {
  // The blocks freed into the chunk of Bump (kHotBlocks places, made on
  // first use); nil once the thread's blocks went to the process.
  void** Blocks[kClasses];
  uint32_t Count[kClasses];
  // The next block the thread carves of each class; nil without a chunk.
  char* Bump[kClasses];
  // Bytes of the pool's blocks this thread holds in use (read by other
  // threads through BlockPoolBytesInUse).
  std::atomic<int64_t> InUse;
};
extern constinit thread_local THotState Hot;
extern std::atomic<bool> Enabled;

void* AllocateFurther(size_t size);
void FreeFurther(void* block, size_t size) noexcept;

}  // namespace pool_detail

// A block of at least `size` bytes, aligned to 16. (Inline: the short stack
// of the block's size in a few steps, with the size class fixed where the
// size is; anything else in block_pool.cpp. A stack holds blocks only while
// the thread is registered and has not handed its blocks over.)
inline void* BlockPoolAllocate(size_t size) {
  using namespace pool_detail;
  if (size <= kPoolMaxBlock) {
    const size_t cls = ClassOf(size);
    THotState& h = Hot;
    if (h.Count[cls] != 0 && Enabled.load(std::memory_order_relaxed)) {
      void* block = h.Blocks[cls][--h.Count[cls]];
      VTQ_POOL_UNPOISON(block, BlockBytes(cls));
      h.InUse.store(h.InUse.load(std::memory_order_relaxed) + int64_t(BlockBytes(cls)), std::memory_order_relaxed);
      return block;
    }
  }
  return AllocateFurther(size);
}

// Frees a block of BlockPoolAllocate; `size` is the size it was asked for.
inline void BlockPoolFree(void* block, size_t size) noexcept {
  using namespace pool_detail;
  if (size <= kPoolMaxBlock) {
    const size_t cls = ClassOf(size);
    THotState& h = Hot;
    // Chunks are aligned to their size: a block in the same aligned 64 KiB
    // as the last block carved (Bump - 1, inside the chunk the thread is
    // carving from whenever Bump is set) is in that chunk, and so in the
    // pool. (Without a chunk, Bump - 1 is all ones and never matches.)
    const uintptr_t carving = reinterpret_cast<uintptr_t>(h.Bump[cls]) - 1;
    if (((reinterpret_cast<uintptr_t>(block) ^ carving) & ~uintptr_t(kChunk - 1)) == 0 && h.Blocks[cls] &&
        h.Count[cls] < kHotBlocks) {
      VTQ_POOL_POISON(block, BlockBytes(cls));
      h.InUse.store(h.InUse.load(std::memory_order_relaxed) - int64_t(BlockBytes(cls)), std::memory_order_relaxed);
      h.Blocks[cls][h.Count[cls]++] = block;
      return;
    }
  }
  FreeFurther(block, size);
}

// Bytes in blocks of the pool that are not free (the blocks' rounded sizes),
// summed over all threads; blocks from the heap are not counted.
int64_t BlockPoolBytesInUse();
// Bytes of the reserved range handed to threads so far.
size_t BlockPoolBytesTaken();
// Entries on the calling thread's stacks of free blocks, those of chunks that
// went back since included: what the pool keeps to find freed blocks again.
size_t BlockPoolFreeEntries();
// Whether new blocks come from the pool; answers the previous setting.
bool SetBlockPoolEnabled(bool enabled);
bool BlockPoolEnabled();
// Whether the block lies in the pool's range.
bool InBlockPool(const void* block);

// An allocator of standard containers whose storage comes from the pool
// (what BlockPoolAllocate hands out: the pool's blocks up to kPoolMaxBlock,
// the heap beyond), for the small vectors a compile makes and frees by the
// thousand. Every instance is interchangeable with every other.
template <class T>
struct TBlockPoolAllocator {
  using value_type = T;
  TBlockPoolAllocator() noexcept = default;
  template <class U>
  TBlockPoolAllocator(const TBlockPoolAllocator<U>&) noexcept {}
  T* allocate(size_t n) { return static_cast<T*>(BlockPoolAllocate(n * sizeof(T))); }
  void deallocate(T* p, size_t n) noexcept { BlockPoolFree(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const TBlockPoolAllocator<U>&) const noexcept {
    return true;
  }
};

// The class-scope allocation functions of a type whose objects come from the
// pool (sized delete: a class with a virtual destructor frees with the size
// of the object's own class).
#define VTQ_BLOCK_POOL_OPERATORS                                                                    \
  static void* operator new(size_t size) { return ::vtq::BlockPoolAllocate(size); }                 \
  static void operator delete(void* block, size_t size) noexcept { ::vtq::BlockPoolFree(block, size); }

}  // namespace vtq
