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
#include <cstddef>
#include <cstdint>

namespace vtq {

constexpr size_t kPoolMaxBlock = 512;

// A block of at least `size` bytes, aligned to 16.
void* BlockPoolAllocate(size_t size);
// Frees a block of BlockPoolAllocate; `size` is the size it was asked for.
void BlockPoolFree(void* block, size_t size) noexcept;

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
