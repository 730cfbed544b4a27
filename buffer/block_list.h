#pragma once
// Blocks of the editable block store and the process-wide block cache.
//
// A TKVDataBuffer holds at most MaxBlockSize bytes of a document. It is in one
// of three states:
// - memory block: FileOffset -1, the bytes in Bytes belong to the block alone;
// - unloaded file block: FileOffset >= 0, Capacity 0, no bytes; its bytes are
//   Length bytes of the source stream from FileOffset on;
// - cached file block: FileOffset >= 0, Capacity > 0, the bytes in memory and
//   equal to those stream bytes; the block is in the block cache.
//
// Ownership: a block store owns the chain of its blocks, First to Last, and
// nothing else owns a block. A block is made linked into a chain (the
// constructor's After), moves between chains and stores only by relinking
// (insertion of another store's blocks, Split, RemoveRange), and is deleted
// only by the store whose chain holds it, never while a cursor of that store's
// readers still names it; its destructor takes it out of the cache and out of
// its chain. The links are raw pointers, not owners, because a block sits in
// two intrusive lists at once (its chain and the cache) and whole blocks move
// from one store to another without copying.
//
// The block cache is one most-recently-used list of at most BlockCacheLimit
// cached blocks, shared by every data object; reading a further block unloads
// the least recently used one, whichever data object it belongs to.
//
// Threads: readers may load and read blocks of a data object from background
// threads while other data objects' readers evict blocks. The byte array of a
// block is reference-counted, and a reader holds a reference (TBlockBytes) for
// as long as it reads a file block, so eviction never frees bytes that are
// being read: it only drops the block's own reference. Capacity, FileOffset,
// Bytes and the cache links of a file block change only under BlockCacheLock;
// loading from a stream runs inside the stream's monitor
// (platform/stream_monitor.h), and BlockCacheLock is always taken inside a
// stream monitor, never the reverse.
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/streams.h"
#include "platform/threads.h"

namespace vtq {

inline constexpr int32_t MaxBlockSize = 65536;
inline constexpr int32_t BlockCacheLimit = 2048;

// A reference-counted byte array of a block.
using TBlockBytes = std::shared_ptr<uint8_t[]>;

class TKVDataBuffer {
 public:
  // Create: a new block linked after After (nullptr: unlinked), starting at
  // After's end offset, with Capacity bytes allocated when positive.
  TKVDataBuffer(TKVDataBuffer* After, int32_t Capacity, int32_t FileOffset);
  TKVDataBuffer(const TKVDataBuffer&) = delete;
  TKVDataBuffer& operator=(const TKVDataBuffer&) = delete;
  // Destroy: a cached block leaves the cache first (MakePermanent); then the
  // block is unlinked from its neighbours.
  ~TKVDataBuffer();

  std::atomic<int32_t> Capacity{0};  // bytes allocated; 0 while a file block is not loaded
  int32_t Length = 0;                // bytes of the document in this block
  int32_t StartOffset = 0;           // document offset of the first byte
  std::atomic<int32_t> FileOffset{-1};  // -1 for a memory block
  TKVDataBuffer* Prev = nullptr;
  TKVDataBuffer* Next = nullptr;
  TKVDataBuffer* CachePrev = nullptr;  // toward the most recently used end
  TKVDataBuffer* CacheNext = nullptr;  // toward the least recently used end
  TBlockBytes Bytes;

  // Set while a load still reads the block's bytes in the background
  // (TKVEditorDataBuffered::LoadFromStream); cleared once they are there.
  std::atomic<bool> Pending{false};

  // The bytes of a memory block, or of a file block the caller has pinned;
  // waits for the bytes of a block the load has not read yet.
  uint8_t* Data() const {
    if (Pending.load(std::memory_order_acquire)) [[unlikely]]
      AwaitBytes();
    return Bytes.get();
  }
  void AwaitBytes() const;
  int32_t EndOffset() const { return StartOffset + Length; }
  bool IsFileBlock() const { return FileOffset.load() >= 0; }

  // Unlinks the block and links it after After (nullptr: stays unlinked).
  void MoveAfter(TKVDataBuffer* After);
  // Unlinks the block from its list.
  void Unlink();
  // A new block after After holding Source's bytes: with KeepFileReference and
  // a Source file block, an unloaded file block with the same FileOffset;
  // otherwise a memory block of at least Capacity bytes holding a copy.
  static TKVDataBuffer* CloneAfter(TKVDataBuffer& Source, TKVDataBuffer* After, int32_t Capacity,
                                   bool KeepFileReference, TStream* Stream = nullptr, bool Seek = true);
  // Inserts bytes From..To-1 of this block into Target at At (Target's tail
  // moves up, its Length grows; its StartOffset stays).
  void InsertRangeInto(int32_t From, int32_t To, TKVDataBuffer& Target, int32_t At);
  // Copies bytes From..To-1 over Target's bytes at At.
  void CopyRangeInto(int32_t From, int32_t To, TKVDataBuffer& Target, int32_t At);
  // Removes bytes From..To-1; a cut at the front of a file block moves its
  // FileOffset on, so that the remaining bytes still match the stream.
  void DeleteRange(int32_t From, int32_t To);
  void InsertBytes(int32_t At, const uint8_t* Source, int32_t Count);
  void OverwriteBytes(int32_t At, const uint8_t* Source, int32_t Count);
  void SetCapacity(int32_t NewCapacity);
  // Cuts the block at At; the tail becomes a new block after this one (a
  // memory block of at least LeastCapacity bytes, or an unloaded file block).
  TKVDataBuffer* Split(int32_t At, int32_t LeastCapacity);

  // Brings the bytes into memory. Seek: read at FileOffset (else read the
  // stream in order). Cache: keep it a cached file block (a reader); without,
  // it becomes a memory block of its own (a writer).
  void LoadBlock(TStream* Stream, bool Seek, bool Cache);
  // A reader's load: the block's bytes, held for the caller so that eviction
  // cannot free them. For a memory block the result owns nothing extra.
  TBlockBytes AcquireBytes(TStream* Stream, bool Seek);
  // Drops a cached block's bytes and takes it out of the cache.
  void UnloadBlock();
  // Moves a cached block to the head of the cache.
  void TouchBlock();
  // Takes a cached block out of the cache and makes it a memory block.
  void MakePermanent();
  // Binds the block to an offset of a (new) stream.
  void SetFileOffset(int32_t Offset, bool Cache);

 private:
  // Under BlockCacheLock: whether the block is in the cache list.
  bool InCacheLocked() const { return FileOffset.load() >= 0 && Capacity.load() > 0; }
  void CacheUnlinkLocked();
  void CachePushHeadLocked();
};

// Free bytes of a block (negative for an unloaded file block).
inline int32_t Room(const TKVDataBuffer* b) { return b->Capacity.load() - b->Length; }

// The block cache (one per process).
struct TBlockCache {
  TKVDataBuffer* Head = nullptr;  // most recently used
  TKVDataBuffer* Tail = nullptr;  // least recently used
  int32_t Count = 0;
  TCriticalSection Lock;  // BlockCacheLock
};

TBlockCache& BlockCache();
// Changes whenever a block may stop matching the bytes a reader holds for it:
// a block is deleted, cut, resized, bound to or taken from a stream, loaded
// for writing, or loses bytes at its front. A reader's remembered block bytes
// (ReadCacheBytes) are good only while this is unchanged.
std::atomic<uint64_t>& BlockGeneration();
inline void BumpBlockGeneration() { BlockGeneration().fetch_add(1, std::memory_order_acq_rel); }
// The bytes of file block Block for the calling thread's reader: the thread
// remembers the last file block it read with its bytes pinned, so stepping
// through a block takes the cache lock once per block, not once per byte.
// The result stays valid until this thread's next call.
const TBlockBytes& ReadCacheBytes(TKVDataBuffer* Block, TStream* Stream, bool Seek);
// Drops the calling thread's remembered block bytes.
void ForgetReadCache();
// The number of cached blocks, read under the lock.
int32_t BlockCacheCount();
// The byte arrays read from a stream into the cache that are still in
// memory: those of cached blocks, and those that readers (a thread's
// remembered block, a span, TBlockPins) still hold after their block was
// evicted. This, not BlockCacheCount, is what reading a file costs in memory.
int32_t ResidentFileBlocks();

}  // namespace vtq
