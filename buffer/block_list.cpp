/*
 * Keeps a document's bytes in a chain of blocks, each holding its own bytes or standing for a
 * range of a source stream that is read on demand. Readers go through AcquireBytes, or through
 * ReadCacheBytes with its one remembered block per thread, and reach LoadBlock when the bytes are
 * absent. Stream blocks loaded for readers join one process-wide list ordered by use, whose tail
 * is evicted past the limit. One lock guards that list, and some methods take it again while
 * holding it, so it must be re-entrant. Edits bump a shared generation, which makes remembered
 * bytes stale.
 */
#include "buffer/block_list.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "buffer/messages.h"
#include "buffer/edit_data.h"
#include "platform/stream_monitor.h"

namespace vtq {

namespace {

TBlockBytes NewBytes(int32_t count) { return TBlockBytes(new uint8_t[static_cast<size_t>(count)]()); }
// Bytes the caller writes every one of: not zeroed first.
TBlockBytes NewRawBytes(int32_t count) { return TBlockBytes(new uint8_t[static_cast<size_t>(count)]); }

std::atomic<int32_t>& ResidentCount() {
  static std::atomic<int32_t> count{0};
  return count;
}

// The bytes of a block read for the cache: counted while they live.
TBlockBytes NewCachedBytes(int32_t count) {
  ResidentCount().fetch_add(1, std::memory_order_relaxed);
  // The deleter runs when the last reference goes, which may be long after eviction and on another
  // thread, so the count follows the memory and not the cache list.
  return TBlockBytes(new uint8_t[static_cast<size_t>(count)], [](uint8_t* p) {
    delete[] p;
    ResidentCount().fetch_sub(1, std::memory_order_relaxed);
  });
}

struct TReadCache {
  const TKVDataBuffer* Block = nullptr;
  uint64_t Generation = 0;
  TBlockBytes Bytes;
};
thread_local TReadCache ReadCache;

}  // namespace

TBlockCache& BlockCache() {
  // Never destroyed: blocks of static data objects may leave the cache late.
  static auto* cache = new TBlockCache();
  return *cache;
}

std::atomic<uint64_t>& BlockGeneration() {
  static std::atomic<uint64_t> generation{1};
  return generation;
}

const TBlockBytes& ReadCacheBytes(TKVDataBuffer* Block, TStream* Stream, bool Seek) {
  TReadCache& r = ReadCache;
  // Read before the bytes are acquired, so a change during the load leaves the entry stale instead
  // of wrongly fresh. With generation 5, a load that bumps it to 6 stores 5; the next call misses
  // once, finds the block cached and stores 6.
  const uint64_t g = BlockGeneration().load(std::memory_order_acquire);
  if (r.Block == Block && r.Generation == g && r.Bytes) return r.Bytes;
  r.Bytes = Block->AcquireBytes(Stream, Seek);
  r.Block = Block;
  r.Generation = g;
  return r.Bytes;
}

void ForgetReadCache() {
  ReadCache.Block = nullptr;
  ReadCache.Bytes.reset();
}

int32_t BlockCacheCount() {
  TBlockCache& c = BlockCache();
  std::lock_guard<TCriticalSection> hold(c.Lock);
  return c.Count;
}

int32_t ResidentFileBlocks() { return ResidentCount().load(std::memory_order_relaxed); }

TKVDataBuffer::TKVDataBuffer(TKVDataBuffer* After, int32_t capacity, int32_t fileOffset) {
  FileOffset = fileOffset;
  if (capacity > 0) {
    Bytes = NewBytes(capacity);
    Capacity = capacity;
  }
  if (After) {
    StartOffset = After->EndOffset();
    MoveAfter(After);
  }
}

// Whoever clears Pending must also notify, or a thread sleeping here may not wake.
void TKVDataBuffer::AwaitBytes() const {
  while (Pending.load(std::memory_order_acquire)) Pending.wait(true, std::memory_order_acquire);
}

TKVDataBuffer::~TKVDataBuffer() {
  // Remembered blocks are compared by address, so without the bump a new block at this address
  // could be given the old block's bytes.
  BumpBlockGeneration();
  if (FileOffset.load() >= 0) MakePermanent();
  Unlink();
}

void TKVDataBuffer::Unlink() {
  if (Prev) Prev->Next = Next;
  if (Next) Next->Prev = Prev;
  Prev = nullptr;
  Next = nullptr;
}

void TKVDataBuffer::MoveAfter(TKVDataBuffer* After) {
  Unlink();
  if (!After) return;
  Prev = After;
  Next = After->Next;
  if (Next) Next->Prev = this;
  After->Next = this;
}

TKVDataBuffer* TKVDataBuffer::CloneAfter(TKVDataBuffer& Source, TKVDataBuffer* After, int32_t capacity,
                                         bool KeepFileReference, TStream* Stream, bool Seek) {
  const int32_t fo = Source.FileOffset.load();
  if (KeepFileReference && fo >= 0) {
    auto* b = new TKVDataBuffer(After, 0, fo);
    b->Length = Source.Length;
    return b;
  }
  auto* b = new TKVDataBuffer(After, std::max(capacity, Source.Length), -1);
  if (Source.Length > 0) {
    // The pin keeps a file block's bytes alive through the copy even if another thread evicts the
    // block.
    TBlockBytes pin = Source.IsFileBlock() ? Source.AcquireBytes(Stream, Seek) : TBlockBytes();
    const uint8_t* src = pin ? pin.get() : Source.Data();
    std::memcpy(b->Data(), src, static_cast<size_t>(Source.Length));
  }
  b->Length = Source.Length;
  return b;
}

// Target must already have room for the added bytes; nothing here checks or grows it.
void TKVDataBuffer::InsertRangeInto(int32_t From, int32_t To, TKVDataBuffer& Target, int32_t At) {
  const int32_t n = To - From;
  if (n <= 0) return;
  uint8_t* t = Target.Data();
  std::memmove(t + At + n, t + At, static_cast<size_t>(Target.Length - At));
  std::memmove(t + At, Data() + From, static_cast<size_t>(n));
  Target.Length += n;
}

void TKVDataBuffer::CopyRangeInto(int32_t From, int32_t To, TKVDataBuffer& Target, int32_t At) {
  if (To > From) std::memmove(Target.Data() + At, Data() + From, static_cast<size_t>(To - From));
}

void TKVDataBuffer::DeleteRange(int32_t From, int32_t To) {
  if (To <= From) return;
  BumpBlockGeneration();
  // A cached block may be evicted by another thread meanwhile: hold its bytes.
  TBlockBytes pin;
  if (IsFileBlock()) {
    std::lock_guard<TCriticalSection> hold(BlockCache().Lock);
    pin = Bytes;
  } else {
    pin = Bytes;
  }
  if (pin && To < Length) {
    std::memmove(pin.get() + From, pin.get() + To, static_cast<size_t>(Length - To));
  }
  // The stream offset follows a cut at the front: offset 1000 and length 500 become 1100 and 400
  // after DeleteRange(0, 100). StartOffset is left to the caller.
  if (From == 0 && FileOffset.load() >= 0) FileOffset += To;
  Length -= To - From;
}

void TKVDataBuffer::InsertBytes(int32_t At, const uint8_t* Source, int32_t Count) {
  if (Count <= 0) return;
  uint8_t* t = Data();
  std::memmove(t + At + Count, t + At, static_cast<size_t>(Length - At));
  std::memcpy(t + At, Source, static_cast<size_t>(Count));
  Length += Count;
}

void TKVDataBuffer::OverwriteBytes(int32_t At, const uint8_t* Source, int32_t Count) {
  if (Count <= 0) return;
  std::memmove(Data() + At, Source, static_cast<size_t>(Count));
  // Length grows only when the write passes the end: with Length 10, five bytes at 8 give 13,
  // while five at 2 leave 10.
  Length = std::max(Length, At + Count);
}

void TKVDataBuffer::SetCapacity(int32_t NewCapacity) {
  if (NewCapacity == Capacity.load()) return;
  BumpBlockGeneration();
  if (Length == 0) Bytes.reset();  // nothing to keep: no copy
  TBlockBytes fresh = NewBytes(std::max(NewCapacity, 1));
  if (Bytes && Length > 0) std::memcpy(fresh.get(), Bytes.get(), static_cast<size_t>(std::min(Length, NewCapacity)));
  Bytes = std::move(fresh);
  Capacity = NewCapacity;
}

TKVDataBuffer* TKVDataBuffer::Split(int32_t At, int32_t LeastCapacity) {
  BumpBlockGeneration();
  TKVDataBuffer* tail;
  const int32_t fo = FileOffset.load();
  if (fo >= 0) {
    // The tail needs no bytes, only its place in the stream: offset 4096 and length 1000 split at
    // 300 give a tail at 4396 with length 700.
    tail = new TKVDataBuffer(this, 0, fo + At);
  } else {
    tail = new TKVDataBuffer(this, std::max(LeastCapacity, Length - At), -1);
    if (Length > At) std::memcpy(tail->Data(), Data() + At, static_cast<size_t>(Length - At));
  }
  tail->Length = Length - At;
  // The constructor took the start from this block's uncut end, so it is set again here.
  tail->StartOffset = StartOffset + At;
  Length = At;
  return tail;
}

// --- Cache list, under BlockCacheLock ---

void TKVDataBuffer::CacheUnlinkLocked() {
  TBlockCache& c = BlockCache();
  if (CachePrev) CachePrev->CacheNext = CacheNext;
  else if (c.Head == this) c.Head = CacheNext;
  if (CacheNext) CacheNext->CachePrev = CachePrev;
  else if (c.Tail == this) c.Tail = CachePrev;
  CachePrev = nullptr;
  CacheNext = nullptr;
  --c.Count;
}

void TKVDataBuffer::CachePushHeadLocked() {
  TBlockCache& c = BlockCache();
  CachePrev = nullptr;
  CacheNext = c.Head;
  if (c.Head) c.Head->CachePrev = this;
  c.Head = this;
  if (!c.Tail) c.Tail = this;
  ++c.Count;
}

void TKVDataBuffer::UnloadBlock() {
  std::lock_guard<TCriticalSection> hold(BlockCache().Lock);
  // Membership is no flag but follows from FileOffset and Capacity. The block must therefore be
  // unlinked before either is changed, within the same hold of the lock.
  if (!InCacheLocked()) return;
  CacheUnlinkLocked();
  Capacity = 0;
  Bytes.reset();  // readers that hold the bytes keep them alive
}

void TKVDataBuffer::TouchBlock() {
  TBlockCache& c = BlockCache();
  std::lock_guard<TCriticalSection> hold(c.Lock);
  if (!InCacheLocked() || c.Head == this) return;
  CacheUnlinkLocked();
  CachePushHeadLocked();
}

void TKVDataBuffer::MakePermanent() {
  BumpBlockGeneration();
  std::lock_guard<TCriticalSection> hold(BlockCache().Lock);
  if (InCacheLocked()) CacheUnlinkLocked();
  FileOffset = -1;
}

void TKVDataBuffer::SetFileOffset(int32_t Offset, bool Cache) {
  BumpBlockGeneration();
  TBlockCache& c = BlockCache();
  std::lock_guard<TCriticalSection> hold(c.Lock);
  if (FileOffset.load() >= 0) {
    FileOffset = Offset;
    return;
  }
  if (!Cache) return;
  FileOffset = Offset;
  // An already bound block only changed its offset above; from here on, a memory block is becoming
  // a file block.
  if (Capacity.load() <= 0) return;  // no bytes: it is an unloaded file block
  if (c.Count < BlockCacheLimit) {
    CachePushHeadLocked();
  } else {
    Capacity = 0;
    Bytes.reset();
  }
}

void TKVDataBuffer::LoadBlock(TStream* Stream, bool Seek, bool Cache) {
  TBlockCache& c = BlockCache();
  // Answers true when no read is needed. Bytes already present are kept either way: a reader moves
  // the block to the head, a writer takes it out of the cache as a memory block.
  auto settled = [&]() {
    std::lock_guard<TCriticalSection> hold(c.Lock);
    if (FileOffset.load() < 0) return true;
    if (Capacity.load() > 0) {
      if (Cache) {
        TouchBlock();
      } else {
        BumpBlockGeneration();
        CacheUnlinkLocked();
        FileOffset = -1;
      }
      return true;
    }
    return false;
  };
  if (settled()) return;
  // Taken only after settled has released the cache lock, which keeps the order of monitor first,
  // cache lock second.
  std::lock_guard<TCriticalSection> monitor(StreamMonitor(Stream));
  // Another thread may have loaded the block meanwhile.
  if (settled()) return;
  if (!Stream) throw EKVEditorDataError(msg::kBlockWithoutStream);
  if (Seek) {
    Stream->SetPosition(FileOffset.load());
  } else if (Stream->Position() < FileOffset.load() && Prev) {
    // Without seeking, earlier blocks must be read first. For blocks at 0, 100 and 200 with the
    // stream at 0, loading the third recurses to the first, then reads all three in order.
    Prev->LoadBlock(Stream, false, false);
  }
  // Bytes the stream does not deliver are zero.
  TBlockBytes bytes = Seek && Cache && Length > 0 ? NewCachedBytes(Length) : NewRawBytes(std::max(Length, 1));
  // A negative result counts as 0. If 60 of 100 bytes arrive, the next line zeroes the last 40.
  const int64_t got = Length > 0 ? std::clamp<int64_t>(Stream->Read(bytes.get(), Length), 0, Length) : 0;
  std::memset(bytes.get() + got, 0, static_cast<size_t>(std::max(Length, 1) - got));
  std::lock_guard<TCriticalSection> hold(c.Lock);
  BumpBlockGeneration();
  Bytes = std::move(bytes);
  if (Seek && Cache && Length > 0) {
    Capacity = Length;
    CachePushHeadLocked();
    // This block is at the head by now, so the tail that goes is the one unused for longest.
    if (c.Count > BlockCacheLimit && c.Tail && c.Tail != this) c.Tail->UnloadBlock();
  } else {
    Capacity = Length;
    // An empty block also ends here, as a memory block, which lets the loop in AcquireBytes
    // finish.
    FileOffset = -1;
  }
}

TBlockBytes TKVDataBuffer::AcquireBytes(TStream* Stream, bool Seek) {
  for (;;) {
    {
      TBlockCache& c = BlockCache();
      std::lock_guard<TCriticalSection> hold(c.Lock);
      if (FileOffset.load() < 0 || Capacity.load() > 0) {
        if (InCacheLocked() && c.Head != this) {
          CacheUnlinkLocked();
          CachePushHeadLocked();
        }
        // The reference is copied while the lock is held, so eviction cannot come between the
        // check and the copy.
        return Bytes;
      }
    }
    // Loading may be undone by eviction before the bytes are taken; retry.
    LoadBlock(Stream, Seek, true);
  }
}

}  // namespace vtq
