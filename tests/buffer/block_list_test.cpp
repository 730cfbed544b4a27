/*
 * Checks how a store cuts its data into a linked list of blocks and how blocks tied to a stream
 * pass through the cache that the stores share. A block with a FileOffset of 0 or more can drop
 * its bytes and read them again from the stream at that offset, while -1 marks one that no longer
 * depends on the stream. Reading puts a file block at the head of the cache and may push out the
 * least recently used one; loading it for writing unties it. The tests therefore look at
 * FileOffset, Capacity and cache membership together, then compare the bytes with the generated
 * pattern.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "buffer/block_list.h"
#include "buffer/block_store.h"
#include "buffer/block_test_support.h"

namespace vtq {
namespace {

using namespace testing_support;

// Walks the list from the most recent block along CacheNext. The lock is held for the whole walk
// because other threads may relink the list while reading.
bool InCache(const TKVDataBuffer* b) {
  std::lock_guard<TCriticalSection> hold(BlockCache().Lock);
  for (const TKVDataBuffer* c = BlockCache().Head; c; c = c->CacheNext) {
    if (c == b) return true;
  }
  return false;
}

TEST(BlockList, LoadingCutsTheStreamIntoFullBlocks) {
  struct Case {
    int32_t size;
    bool keep;
    std::vector<int32_t> lengths;
  };
  // One byte over 65536 gives a second block of length 1, and an empty stream gives no block at
  // all, so First is null in that case.
  const Case cases[] = {
      {65536, false, {65536}}, {65537, false, {65536, 1}}, {65536, true, {65536}}, {65537, true, {65536, 1}},
      {0, true, {}},
  };
  for (const Case& c : cases) {
    const TBytes bytes = PatternBytes(c.size);
    TKVEditorDataBuffered d;
    d.LoadFromStream(StreamOf(bytes).release(), c.keep, true, true, 0);
    EXPECT_EQ(BlockLengths(d), c.lengths) << c.size << " keep " << c.keep;
    EXPECT_EQ(d.Size, c.size);
    EXPECT_BLOCKS_OK(d);
    EXPECT_EQ(AllBytes(d), bytes);
    if (c.keep && d.First) {
      EXPECT_EQ(d.First->FileOffset.load(), 0);
      if (d.First->Next) {
        EXPECT_EQ(d.First->Next->FileOffset.load(), 65536);
      }
    }
  }
}

TEST(BlockList, LocatePosFindsTheBlockThatStartsAtTheOffset) {
  auto d = LazyStore(PatternBytes(131072));
  struct Case {
    int32_t offset;
    int block;  // 0 first, 1 second
    int32_t blockOffset;
  };
  // An offset on a block boundary belongs to the block that starts there: 65536 is offset 0 of the
  // second block. Only the end of the data, 131072, has no following block and stays at offset
  // 65536 of the last one.
  for (const Case& c : {Case{0, 0, 0}, Case{65535, 0, 65535}, Case{65536, 1, 0}, Case{65537, 1, 1},
                        Case{131072, 1, 65536}, Case{100, 0, 100}, Case{131000, 1, 65464}}) {
    PosKVEdit p;
    p.Offset = c.offset;
    d->LocatePos(p);
    EXPECT_EQ(p.Block, c.block == 0 ? d->First : d->Last) << c.offset;
    EXPECT_EQ(p.BlockOffset, c.blockOffset) << c.offset;
    EXPECT_TRUE(d->IsValidPos(p));
    // RelocatePos from the other block lands on the same place.
    PosKVEdit q = p;
    // Only the block is made wrong; Offset still holds the true place, from which RelocatePos must
    // recover.
    q.Block = c.block == 0 ? d->Last : d->First;
    d->RelocatePos(q);
    EXPECT_EQ(q.Block, p.Block);
    EXPECT_EQ(q.BlockOffset, p.BlockOffset);
  }
  TKVEditorDataBuffered empty;
  PosKVEdit e;
  empty.LocatePos(e);
  EXPECT_EQ(e.Block, nullptr);
  EXPECT_TRUE(empty.IsValidPos(e));
}

// Small file blocks of one stream, laid out by hand.
std::unique_ptr<TKVEditorDataBuffered> ManySmallFileBlocks(TMemoryStream*& stream, int32_t count, int32_t len) {
  auto s = StreamOf(PatternBytes(count * len));
  // The pointer is taken before the move below hands the stream over, and stays a plain observer.
  stream = s.get();
  return SmallFileBlocks(std::move(s), len, 0);
}

TEST(BlockList, TheCacheKeepsTheMostRecent2048Blocks) {
  TMemoryStream* stream = nullptr;
  auto d = ManySmallFileBlocks(stream, BlockCacheLimit + 1, 16);
  EXPECT_BLOCKS_OK(*d);
  // Reading 2049 blocks in order leaves the last at the head of the cache and pushes out the
  // first.
  for (TKVDataBuffer* b = d->First; b; b = b->Next) d->LoadForReading(b);
  EXPECT_EQ(BlockCacheCount(), BlockCacheLimit);
  // The first block read was the least recently used: it went.
  EXPECT_EQ(d->First->Capacity.load(), 0);
  EXPECT_FALSE(InCache(d->First));
  EXPECT_EQ(d->First->FileOffset.load(), 0);
  EXPECT_TRUE(InCache(d->Last));
  EXPECT_EQ(BlockCache().Head, d->Last);
  // Touching it reads it again from the stream, and the next oldest goes.
  TKVDataBuffer* second = d->First->Next;
  EXPECT_EQ(d->ReadBytes(d->PosAt(0), 16), PatternBytes(16));
  EXPECT_TRUE(InCache(d->First));
  EXPECT_FALSE(InCache(second));
  EXPECT_EQ(BlockCacheCount(), BlockCacheLimit);
  EXPECT_EQ(AllBytes(*d), PatternBytes((BlockCacheLimit + 1) * 16));
  d.reset();
  // The cache is shared, so zero also requires that no other living store has blocks in it.
  EXPECT_EQ(BlockCacheCount(), 0);
}

TEST(BlockList, EvictionDoesNotFreeBytesAReaderHolds) {
  TMemoryStream* stream = nullptr;
  auto d = ManySmallFileBlocks(stream, BlockCacheLimit + 1, 16);
  TBlockBytes held = d->First->AcquireBytes(d->Stream, true);
  // Another thread reads every other block, which evicts the first one.
  std::thread reader([&] {
    for (TKVDataBuffer* b = d->First->Next; b; b = b->Next) d->LoadForReading(b);
  });
  reader.join();
  // A capacity of zero shows that the block itself gave up its bytes; only the handle in held
  // keeps them alive.
  EXPECT_EQ(d->First->Capacity.load(), 0);
  // The bytes the first reader holds are still there and unchanged.
  EXPECT_EQ(TBytes(held.get(), held.get() + 16), PatternBytes(16));
}

TEST(BlockList, ReadersOfTwoStoresEvictEachOthersBlocksSafely) {
  // Together the two stores have more blocks than the cache holds, so each
  // reader keeps dropping the other's blocks while that one reads them.
  TMemoryStream* s1 = nullptr;
  TMemoryStream* s2 = nullptr;
  // Each store alone fits in the cache, but 1100 + 1100 = 2200 blocks exceed the limit of 2048.
  auto a = ManySmallFileBlocks(s1, 1100, 16);
  auto b = ManySmallFileBlocks(s2, 1100, 16);
  const TBytes expected = PatternBytes(1100 * 16);
  std::atomic<int> wrong{0};
  auto readAll = [&](TKVEditorDataBuffered* d) {
    for (int round = 0; round < 4; ++round) {
      PosKVEdit p = d->PosAt(0);
      for (int32_t i = 0; i < d->Size; ++i) {
        if (d->ReadNextByte(p) != expected[size_t(i)]) ++wrong;
      }
    }
  };
  std::thread t1(readAll, a.get());
  std::thread t2(readAll, b.get());
  t1.join();
  t2.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_LE(BlockCacheCount(), BlockCacheLimit);
}

TEST(BlockList, CutsAndSplitsOfCachedBlocksKeepThemMatchingTheStream) {
  auto d = LazyStore(PatternBytes(3 * 65536));
  TKVDataBuffer* b = d->First->Next;
  d->LoadForReading(b);
  ASSERT_TRUE(InCache(b));
  // A front cut moves the file offset along, to 65636, while the end cut below changes only the
  // length, to 65386.
  b->DeleteRange(0, 100);  // a cut at the front
  EXPECT_TRUE(InCache(b));
  EXPECT_EQ(b->FileOffset.load(), 65536 + 100);
  b->DeleteRange(b->Length - 50, b->Length);  // a cut at the end
  EXPECT_EQ(b->FileOffset.load(), 65536 + 100);
  EXPECT_EQ(b->Length, 65536 - 150);
  const TBytes source = PatternBytes(3 * 65536);
  EXPECT_EQ(TBytes(b->Data(), b->Data() + 4), TBytes(source.begin() + 65636, source.begin() + 65640));

  // The tail starts 1000 bytes further on, at 66636, and keeps 64386 bytes. It has none of them in
  // memory yet, as it can read them from the stream.
  TKVDataBuffer* tail = b->Split(1000, MaxBlockSize);
  EXPECT_TRUE(InCache(b));
  EXPECT_EQ(b->Length, 1000);
  EXPECT_EQ(tail->Capacity.load(), 0);
  EXPECT_EQ(tail->FileOffset.load(), 65536 + 1100);
  EXPECT_EQ(tail->Length, 65536 - 1150);
  if (d->Last == b) d->Last = tail;

  // A writer's load takes the block out of the cache for good.
  d->LoadForWriting(b);
  EXPECT_FALSE(InCache(b));
  // With the offset gone the bytes can't be fetched again, so a later read must not put the block
  // back into the cache, where it could be evicted.
  EXPECT_EQ(b->FileOffset.load(), -1);
  d->LoadForReading(b);
  EXPECT_FALSE(InCache(b));
}

TEST(BlockList, WithoutRandomAccessEarlierBlocksAreReadFirst) {
  const TBytes bytes = PatternBytes(2 * 65536 + 5);
  TKVEditorDataBuffered d;
  d.LoadFromStream(StreamOf(bytes).release(), true, false, true, 0);
  const int32_t cached = BlockCacheCount();
  // Asking for the last five bytes makes the store read both full blocks before them, and all
  // three end up untied from the stream.
  EXPECT_EQ(d.GetBytes(2 * 65536, 2 * 65536 + 5), TBytes(bytes.end() - 5, bytes.end()));
  for (TKVDataBuffer* b = d.First; b; b = b->Next) {
    EXPECT_EQ(b->FileOffset.load(), -1);
    EXPECT_FALSE(InCache(b));
  }
  EXPECT_EQ(BlockCacheCount(), cached);
  EXPECT_EQ(AllBytes(d), bytes);
}

TEST(BlockList, ReleasingTheStreamLoadsTheBorrowersToo) {
  const TBytes bytes = PatternBytes(4 * 65536 + 7);
  auto d = LazyStore(bytes);
  auto copy = d->CopyRange(10, 3 * 65536);
  auto* lazy = static_cast<TKVEditorDataBuffered*>(copy.get());
  ASSERT_EQ(lazy->Stream, d->Stream);
  ASSERT_EQ(lazy->StreamOwner, d.get());
  // The copy borrows the stream of d, so its blocks must be read in before the stream goes away.
  EXPECT_FALSE(d->ReleaseStream(true));
  EXPECT_EQ(d->Stream, nullptr);
  EXPECT_EQ(lazy->Stream, nullptr);
  EXPECT_TRUE(d->StreamSharers.empty());
  for (auto* x : {d.get(), lazy}) {
    for (TKVDataBuffer* b = x->First; b; b = b->Next) EXPECT_EQ(b->FileOffset.load(), -1);
  }
  EXPECT_EQ(AllBytes(*d), bytes);
  EXPECT_EQ(AllBytes(*lazy), TBytes(bytes.begin() + 10, bytes.begin() + 3 * 65536));
}

TEST(BlockList, RebindingToAWrittenStreamMakesFileBlocks) {
  const TBytes bytes = PatternBytes(2 * 65536 + 3);
  auto d = TKVEditorDataBuffered::CreateFromBytes(bytes, 0, static_cast<int32_t>(bytes.size()), 0);
  auto* target = new TMemoryStream();
  d->SaveToStream(target, false, true, true, true);
  EXPECT_EQ(target->Data(), bytes);
  EXPECT_EQ(d->Stream, target);
  for (TKVDataBuffer* b = d->First; b; b = b->Next) {
    // The whole data was written from the start of the stream, so each block's file offset equals
    // its document offset.
    EXPECT_EQ(b->FileOffset.load(), b->StartOffset);
    EXPECT_TRUE(InCache(b));
  }
  // An edit loads its block as a writer; the others stay bound.
  d->InsertBytes(5, Bytes({1, 2, 3}));
  EXPECT_EQ(d->First->FileOffset.load(), -1);
  EXPECT_BLOCKS_OK(*d);
  TBytes expected = bytes;
  expected.insert(expected.begin() + 5, {1, 2, 3});
  EXPECT_EQ(AllBytes(*d), expected);
}

}  // namespace
}  // namespace vtq
