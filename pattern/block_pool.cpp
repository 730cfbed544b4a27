#include "pattern/block_pool.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

// (The address sanitizer's poisoning is block_pool.h's.)
#if defined(VTQ_POOL_ASAN)
#include <sanitizer/lsan_interface.h>
// Every chunk the pool takes is a root region of the leak checker: what a
// live block points to (the heap storage of a set that a pooled object
// holds, kept to the end) is reachable, and a freed block (wiped before it
// is poisoned) keeps no stale pointer that would hide a leak.
#define VTQ_POOL_ROOT(p, n) __lsan_register_root_region(p, n)
constexpr bool kPoolStartsEnabled = false;
#else
#define VTQ_POOL_ROOT(p, n) ((void)(p), (void)(n))
constexpr bool kPoolStartsEnabled = true;
#endif

namespace vtq {

namespace pool_detail {

std::atomic<bool> Enabled{kPoolStartsEnabled};
constinit thread_local THotState Hot{};

}  // namespace pool_detail

namespace {

using pool_detail::kGrain;
using pool_detail::kClasses;
using pool_detail::kChunk;
using pool_detail::kHotBlocks;
using pool_detail::ClassOf;
using pool_detail::BlockBytes;
using pool_detail::Enabled;
using pool_detail::Hot;
using pool_detail::THotState;

// How the pool works. The range is cut into chunks; a thread takes a chunk
// for one block size at a time and hands out its blocks in address order.
// Every chunk counts its blocks in use, plus one while a thread still hands
// out blocks from it. A chunk whose count falls to zero goes back whole to
// the free chunks (and the next compile again hands out its blocks in
// address order, which keeps the walks over a new pattern's tokens in step
// with the memory). A block freed while its chunk still holds others goes
// on the freeing thread's stack of its size, tagged with its chunk's
// generation; the generation changes when the chunk goes back, so that a
// stack entry of a chunk that was taken again is passed over. (The sizes,
// the classes and the short stacks are block_pool.h's.)
// Address space reserved for the pool; only pages that blocks use are ever
// touched.
constexpr size_t kRangeBytes = size_t(512) << 20;
constexpr size_t kChunks = kRangeBytes / kChunk;
// Free chunks kept with their pages; the pages of further free chunks go
// back to the system (the chunks stay usable).
constexpr size_t kKeptFreeChunks = (size_t(48) << 20) / kChunk;
// The count of a chunk that is free.
constexpr int32_t kChunkFree = -1;
std::atomic<char*> RangeBase{nullptr};
// VTQ_BLOCK_POOL=1 or 0 overrides the build's choice (a sanitizer run with the
// pool on checks the pooled types' own frees).
const bool EnabledFromEnvironment = [] {
  if (const char* e = std::getenv("VTQ_BLOCK_POOL")) Enabled.store(e[0] == '1');
  return true;
}();

std::atomic<int32_t> ChunkLive[kChunks];
// Whether the shared stack of a class may hold blocks (read without the lock).
std::atomic<bool> HasFree[kClasses];
std::atomic<uint32_t> ChunkGeneration[kChunks];

size_t ChunkOf(const void* block) {
  return size_t(static_cast<const char*>(block) - RangeBase.load(std::memory_order_relaxed)) / kChunk;
}

// A free block: its offset in the range (in grains) and its chunk's
// generation when it was freed.
uint64_t Entry(const void* block, uint32_t generation) {
  const size_t offset = size_t(static_cast<const char*>(block) - RangeBase.load(std::memory_order_relaxed));
  return (uint64_t(generation) << 32) | uint64_t(offset / kGrain);
}

// A stack of free-block entries (the addresses, not a list through the
// blocks: handing one out then reads no block memory that has long left
// the caches).
struct TFreeStack {
  uint64_t* Items;
  uint32_t Count;
  uint32_t Capacity;

  void Push(uint64_t entry) {
    if (Count == Capacity) {
      if (Capacity > 0) DropStale();
      if (Capacity == 0 || Count * 2 > Capacity) {
        const uint32_t grown = Capacity ? Capacity * 2 : 256;
        auto* items = static_cast<uint64_t*>(std::realloc(static_cast<void*>(Items), grown * sizeof(uint64_t)));
        if (!items) std::abort();
        Items = items;
        Capacity = grown;
      }
    }
    Items[Count++] = entry;
  }
  // Drops the entries of chunks that went back since (their blocks are no
  // longer free blocks of this stack's to hand out). Without it a thread that
  // frees the blocks of other threads' chunks, and seldom takes blocks of
  // their size, would keep one dead entry per block it ever freed. A full
  // stack grows only when at least half of it is live, so the pass costs a
  // constant per entry pushed.
  void DropStale();
  void Take(TFreeStack& from) {
    for (uint32_t i = 0; i < from.Count; ++i) Push(from.Items[i]);
    std::free(static_cast<void*>(from.Items));
    from = TFreeStack{};
  }
};

bool EntryLive(uint64_t entry) {
  const size_t chunk = size_t(uint32_t(entry)) * kGrain / kChunk;
  return ChunkGeneration[chunk].load(std::memory_order_relaxed) == uint32_t(entry >> 32);
}

void TFreeStack::DropStale() {
  uint32_t kept = 0;
  for (uint32_t i = 0; i < Count; ++i)
    if (EntryLive(Items[i])) Items[kept++] = Items[i];
  Count = kept;
}

struct TThreadLists;

// What the threads share: the range, the free chunks, the free blocks of
// ended threads.
struct TShared {
  std::once_flag Reserved;
  std::mutex Lock;
  size_t Taken = 0;  // chunks of the range handed out at least once
  std::vector<uint32_t> FreeChunks;
  TFreeStack Free[kClasses] = {};
  int64_t EndedInUse = 0;
  std::vector<THotState*> Threads;  // (each thread's in-use count lives there)
};

TShared& Shared() {
  static TShared* shared = new TShared;  // never freed: blocks may be freed at any time
  return *shared;
}

void Reserve() {
  // One chunk more than the range, so that the range can start at a
  // multiple of the chunk size: a chunk is then the aligned 64 KiB around
  // any of its addresses (see BlockPoolFree).
  void* p = mmap(nullptr, kRangeBytes + kChunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                 -1, 0);
  if (p == MAP_FAILED) return;  // every block then comes from the heap
  const uintptr_t aligned = (reinterpret_cast<uintptr_t>(p) + kChunk - 1) & ~uintptr_t(kChunk - 1);
  RangeBase.store(reinterpret_cast<char*>(aligned), std::memory_order_release);
}

// One thread's state, trivially destroyed: a block freed by a thread_local
// object's destructor after the thread handed its blocks over still finds
// it (Ended then sends the block to the shared stacks).
// (Its short stacks, carving positions and in-use count are the THotState
// of block_pool.h, Hot.)
struct TThreadLists {
  TFreeStack Free[kClasses];
  char* BumpEnd[kClasses];
  bool Registered;
  bool Ended;
};
constinit thread_local TThreadLists Lists{};

// A chunk whose count fell to zero goes back to the free chunks.
void ReleaseChunk(size_t chunk) {
  int32_t zero = 0;
  if (!ChunkLive[chunk].compare_exchange_strong(zero, kChunkFree)) return;
  ChunkGeneration[chunk].fetch_add(1);
  TShared& s = Shared();
  std::lock_guard<std::mutex> g(s.Lock);
  if (s.FreeChunks.size() >= kKeptFreeChunks)
    madvise(RangeBase.load(std::memory_order_relaxed) + chunk * kChunk, kChunk, MADV_DONTNEED);
  s.FreeChunks.push_back(uint32_t(chunk));
}

void DropCount(size_t chunk) {
  if (ChunkLive[chunk].fetch_sub(1) == 1) ReleaseChunk(chunk);
}

// Ends the thread's use of its chunk of the class; the blocks waiting on
// its short stack go on the free stack of their size.
void LeaveChunk(size_t cls) {
  if (!Hot.Bump[cls]) return;
  const size_t chunk = ChunkOf(Hot.Bump[cls] - 1);
  for (uint32_t i = 0; i < Hot.Count[cls]; ++i) {
    // (The thread's own count keeps the chunk from going back here.)
    Lists.Free[cls].Push(Entry(Hot.Blocks[cls][i], ChunkGeneration[chunk].load()));
    ChunkLive[chunk].fetch_sub(1);
  }
  Hot.Count[cls] = 0;
  Hot.Bump[cls] = Lists.BumpEnd[cls] = nullptr;
  DropCount(chunk);
}

void HandOver() {
  for (size_t c = 0; c < kClasses; ++c) LeaveChunk(c);
  TShared& s = Shared();
  std::lock_guard<std::mutex> g(s.Lock);
  for (size_t c = 0; c < kClasses; ++c) {
    if (Lists.Free[c].Count > 0) HasFree[c].store(true, std::memory_order_relaxed);
    s.Free[c].Take(Lists.Free[c]);
  }
  s.EndedInUse += Hot.InUse.load(std::memory_order_relaxed);
  Hot.InUse.store(0, std::memory_order_relaxed);
  Lists.Ended = true;
  for (size_t c = 0; c < kClasses; ++c) {
    std::free(static_cast<void*>(Hot.Blocks[c]));
    Hot.Blocks[c] = nullptr;
  }
  std::erase(s.Threads, &Hot);
}

// Registers the thread's state on first use; its destructor hands it over.
struct TThreadEnd {
  TThreadEnd() {
    TShared& s = Shared();
    std::lock_guard<std::mutex> g(s.Lock);
    s.Threads.push_back(&Hot);
  }
  ~TThreadEnd() { HandOver(); }
};

void Register() {
  thread_local TThreadEnd end;
  Lists.Registered = true;
}

void AddInUse(int64_t bytes) {
  Hot.InUse.store(Hot.InUse.load(std::memory_order_relaxed) + bytes, std::memory_order_relaxed);
}

// A block of a stack entry whose chunk is still the one the entry was made
// in, now counted in use; nil for a stale entry.
void* Revive(uint64_t entry) {
  const size_t offset = size_t(uint32_t(entry)) * kGrain;
  const size_t chunk = offset / kChunk;
  const uint32_t generation = uint32_t(entry >> 32);
  if (ChunkGeneration[chunk].load() != generation) return nullptr;
  int32_t live = ChunkLive[chunk].load();
  do {
    if (live <= 0) return nullptr;
  } while (!ChunkLive[chunk].compare_exchange_weak(live, live + 1));
  // The chunk may have gone back and been taken again between the two
  // reads; then the block belongs to its new user.
  if (ChunkGeneration[chunk].load() != generation) {
    DropCount(chunk);
    return nullptr;
  }
  return RangeBase.load(std::memory_order_relaxed) + offset;
}

// Takes the shared free blocks of the class, if any.
bool TakeShared(size_t cls) {
  if (!HasFree[cls].load(std::memory_order_relaxed)) return false;
  TShared& s = Shared();
  std::lock_guard<std::mutex> g(s.Lock);
  HasFree[cls].store(false, std::memory_order_relaxed);
  if (s.Free[cls].Count == 0) return false;
  Lists.Free[cls].Take(s.Free[cls]);
  return true;
}

void* FromStack(size_t cls) {
  TFreeStack& free = Lists.Free[cls];
  while (free.Count > 0 || TakeShared(cls)) {
    if (void* p = Revive(free.Items[--free.Count])) return p;
  }
  return nullptr;
}

// A block of the class from the thread's chunk, taking a new chunk when it
// is used up; nil when the range is used up or was never reserved.
void* Carve(size_t cls) {
  const size_t bytes = BlockBytes(cls);
  if (size_t(Lists.BumpEnd[cls] - Hot.Bump[cls]) < bytes) {
    TShared& s = Shared();
    std::call_once(s.Reserved, Reserve);
    char* base = RangeBase.load(std::memory_order_acquire);
    if (!base) return nullptr;
    LeaveChunk(cls);
    size_t chunk;
    {
      std::lock_guard<std::mutex> g(s.Lock);
      if (!s.FreeChunks.empty()) {
        chunk = s.FreeChunks.back();
        s.FreeChunks.pop_back();
      } else if (s.Taken < kChunks) {
        chunk = s.Taken++;
        VTQ_POOL_ROOT(base + chunk * kChunk, kChunk);
      } else {
        return nullptr;
      }
    }
    ChunkLive[chunk].store(1);  // the thread's own count while it carves
    Hot.Bump[cls] = base + chunk * kChunk;
    Lists.BumpEnd[cls] = Hot.Bump[cls] + kChunk / bytes * bytes;
  }
  void* p = Hot.Bump[cls];
  Hot.Bump[cls] += bytes;
  ChunkLive[ChunkOf(p)].fetch_add(1);
  return p;
}

}  // namespace

namespace {

// A block of the class from the thread's short stack; nullptr when it is empty.
inline void* FromHot(size_t cls) {
  if (Hot.Count[cls] == 0) return nullptr;
  void* hot = Hot.Blocks[cls][--Hot.Count[cls]];
  VTQ_POOL_UNPOISON(hot, BlockBytes(cls));
  AddInUse(int64_t(BlockBytes(cls)));
  return hot;
}

}  // namespace

namespace pool_detail {

// What BlockPoolAllocate does when the thread has no block of the size on
// its short stack (or the pool is off).
void* AllocateFurther(size_t size) {
  if (size > kPoolMaxBlock || !Enabled.load(std::memory_order_relaxed) || Lists.Ended) return ::operator new(size);
  if (!Lists.Registered) Register();
  const size_t cls = ClassOf(size);
  if (void* hot = FromHot(cls)) return hot;
  void* p = FromStack(cls);
  if (!p) p = Carve(cls);
  if (!p) return ::operator new(size);
  VTQ_POOL_UNPOISON(p, BlockBytes(cls));
  AddInUse(int64_t(BlockBytes(cls)));
  return p;
}

// What BlockPoolFree does with a block that does not go on the thread's
// short stack.
void FreeFurther(void* block, size_t size) noexcept {
  if (!InBlockPool(block)) {
    ::operator delete(block);  // unsized: not every compiler declares the sized form
    return;
  }
  const size_t cls = ClassOf(size);
  VTQ_POOL_POISON(block, BlockBytes(cls));
  const size_t chunk = ChunkOf(block);
  if (Lists.Registered && !Lists.Ended && Hot.Bump[cls] && chunk == ChunkOf(Hot.Bump[cls] - 1) &&
      Hot.Count[cls] < kHotBlocks) {
    if (!Hot.Blocks[cls]) Hot.Blocks[cls] = static_cast<void**>(std::malloc(kHotBlocks * sizeof(void*)));
    if (Hot.Blocks[cls]) {
      AddInUse(-int64_t(BlockBytes(cls)));
      Hot.Blocks[cls][Hot.Count[cls]++] = block;
      return;
    }
  }
  // The generation is read before the count drops: once it has dropped the
  // chunk may go back at any time.
  const uint64_t entry = Entry(block, ChunkGeneration[chunk].load());
  if (!Lists.Registered && !Lists.Ended) Register();
  if (Lists.Ended) {
    TShared& s = Shared();
    std::lock_guard<std::mutex> g(s.Lock);
    s.EndedInUse -= int64_t(BlockBytes(cls));
  } else {
    AddInUse(-int64_t(BlockBytes(cls)));
  }
  if (ChunkLive[chunk].fetch_sub(1) == 1) {
    ReleaseChunk(chunk);
    return;
  }
  if (Lists.Ended) {
    // A thread that handed its blocks over: the shared stacks take it.
    TShared& s = Shared();
    std::lock_guard<std::mutex> g(s.Lock);
    s.Free[cls].Push(entry);
    HasFree[cls].store(true, std::memory_order_relaxed);
    return;
  }
  Lists.Free[cls].Push(entry);
}

}  // namespace pool_detail

int64_t BlockPoolBytesInUse() {
  TShared& s = Shared();
  std::lock_guard<std::mutex> g(s.Lock);
  int64_t n = s.EndedInUse;
  for (const THotState* t : s.Threads) n += t->InUse.load(std::memory_order_relaxed);
  return n;
}

size_t BlockPoolBytesTaken() {
  TShared& s = Shared();
  std::lock_guard<std::mutex> g(s.Lock);
  return s.Taken * kChunk;
}

size_t BlockPoolFreeEntries() {
  size_t n = 0;
  for (const TFreeStack& stack : Lists.Free) n += stack.Count;
  return n;
}

bool SetBlockPoolEnabled(bool enabled) { return Enabled.exchange(enabled); }
bool BlockPoolEnabled() { return Enabled.load(std::memory_order_relaxed); }

bool InBlockPool(const void* block) {
  const char* p = static_cast<const char*>(block);
  const char* base = RangeBase.load(std::memory_order_acquire);
  return base && p >= base && p < base + kRangeBytes;
}

}  // namespace vtq
