#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "pattern/block_pool.h"
#include "pattern/pattern_char.h"
#include "pattern/pattern_token.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace vtq {
namespace {

// Switches the pool on for one test (builds with the address sanitizer
// start with it off).
class BlockPoolTest : public ::testing::Test {
 protected:
  void SetUp() override { Was = SetBlockPoolEnabled(true); }
  void TearDown() override { SetBlockPoolEnabled(Was); }
  bool Was = false;
};

struct TBlock {
  void* Address;
  size_t Size;
};

void Fill(const TBlock& b, uint8_t seed) { std::memset(b.Address, seed, b.Size); }
bool Holds(const TBlock& b, uint8_t seed) {
  const auto* p = static_cast<const uint8_t*>(b.Address);
  return std::all_of(p, p + b.Size, [seed](uint8_t x) { return x == seed; });
}

TEST_F(BlockPoolTest, SizesUpToTheLimitComeFromThePoolAligned) {
  struct Case {
    size_t size;
    bool pooled;
  };
  const Case cases[] = {{1, true},   {15, true},  {16, true},  {17, true},  {216, true},
                        {232, true}, {511, true}, {512, true}, {513, false}, {4096, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const int64_t before = BlockPoolBytesInUse();
    void* p = BlockPoolAllocate(c.size);
    EXPECT_EQ(InBlockPool(p), c.pooled);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    std::memset(p, 0xA5, c.size);  // the whole size is usable
    const int64_t rounded = int64_t((c.size + 15) / 16 * 16);
    EXPECT_EQ(BlockPoolBytesInUse() - before, c.pooled ? rounded : 0);
    BlockPoolFree(p, c.size);
    EXPECT_EQ(BlockPoolBytesInUse(), before);
  }
}

TEST_F(BlockPoolTest, SwitchedOffBlocksComeFromTheHeapAndEitherKindFreesAnyTime) {
  void* pooled = BlockPoolAllocate(100);
  SetBlockPoolEnabled(false);
  void* heap = BlockPoolAllocate(100);
  EXPECT_TRUE(InBlockPool(pooled));
  EXPECT_FALSE(InBlockPool(heap));
  BlockPoolFree(pooled, 100);  // freed while switched off
  SetBlockPoolEnabled(true);
  BlockPoolFree(heap, 100);  // a heap block freed while switched on
}

// The pattern of compile after compile: many blocks made, then all freed.
// The second round gets the same memory back, in address order, and the
// pool takes no more of its range however many rounds follow.
TEST_F(BlockPoolTest, BlocksFreedTogetherComeBackInAddressOrder) {
  constexpr size_t kSize = sizeof(TPatternToken);
  constexpr int kCount = 5000;
  std::vector<void*> first;
  for (int i = 0; i < kCount; ++i) first.push_back(BlockPoolAllocate(kSize));
  for (void* p : first) BlockPoolFree(p, kSize);
  const size_t taken = BlockPoolBytesTaken();
  for (int round = 0; round < 20; ++round) {
    std::vector<void*> again;
    for (int i = 0; i < kCount; ++i) again.push_back(BlockPoolAllocate(kSize));
    if (round == 0) {
      // Each chunk hands out its blocks one after another.
      int ascending = 0;
      for (int i = 1; i < kCount; ++i) ascending += again[size_t(i)] > again[size_t(i) - 1];
      EXPECT_GT(ascending, kCount * 9 / 10);
      // The same blocks (but for the last chunk of the first round, which
      // the thread keeps carving from).
      const std::set<void*> before(first.begin(), first.end());
      const auto reused = std::count_if(again.begin(), again.end(), [&](void* p) { return before.count(p) > 0; });
      EXPECT_GE(reused, kCount - int((size_t(64) << 10) / kSize));
    }
    // Freed in another order than made.
    std::reverse(again.begin(), again.end());
    for (void* p : again) BlockPoolFree(p, kSize);
  }
  EXPECT_EQ(BlockPoolBytesTaken(), taken);
}

// Blocks freed while others of their chunk live are handed out again, and
// the live ones keep their contents.
TEST_F(BlockPoolTest, FreedBlocksAmongLiveOnesAreReusedWithoutTouchingTheLiveOnes) {
  constexpr size_t kSize = 48;
  std::vector<TBlock> blocks;
  for (int i = 0; i < 3000; ++i) {
    blocks.push_back({BlockPoolAllocate(kSize), kSize});
    Fill(blocks.back(), uint8_t(i));
  }
  std::set<void*> freed;
  for (size_t i = 0; i < blocks.size(); i += 2) {
    freed.insert(blocks[i].Address);
    BlockPoolFree(blocks[i].Address, kSize);
  }
  std::vector<TBlock> fresh;
  for (size_t i = 0; i < freed.size(); ++i) {
    fresh.push_back({BlockPoolAllocate(kSize), kSize});
    EXPECT_TRUE(freed.count(fresh.back().Address)) << i;
    Fill(fresh.back(), 0xEE);
  }
  for (size_t i = 1; i < blocks.size(); i += 2) {
    EXPECT_TRUE(Holds(blocks[i], uint8_t(i))) << i;
    BlockPoolFree(blocks[i].Address, kSize);
  }
  for (const TBlock& b : fresh) BlockPoolFree(b.Address, kSize);
}

// A pattern made in one thread and freed in another, and blocks that
// outlive the thread that made them.
TEST_F(BlockPoolTest, BlocksMayBeFreedByOtherThreadsAndAfterTheirThreadEnds) {
  const int64_t before = BlockPoolBytesInUse();
  std::vector<TBlock> made;
  std::thread maker([&] {
    for (int i = 0; i < 2000; ++i) {
      const size_t size = size_t(16 + (i % 7) * 40);
      made.push_back({BlockPoolAllocate(size), size});
      Fill(made.back(), uint8_t(i));
    }
    // Half freed by the thread itself: its free blocks go to the process
    // when it ends.
    for (size_t i = 0; i < made.size(); i += 2) BlockPoolFree(made[i].Address, made[i].Size);
  });
  maker.join();
  for (size_t i = 1; i < made.size(); i += 2) {
    EXPECT_TRUE(Holds(made[i], uint8_t(i))) << i;
    BlockPoolFree(made[i].Address, made[i].Size);
  }
  EXPECT_EQ(BlockPoolBytesInUse(), before);
  // Threads at work side by side keep their blocks apart.
  std::vector<std::thread> workers;
  std::vector<int> bad(4, 0);
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([w, &bad] {
      for (int round = 0; round < 20; ++round) {
        std::vector<TBlock> mine;
        for (int i = 0; i < 500; ++i) {
          mine.push_back({BlockPoolAllocate(size_t(24 + w * 64)), size_t(24 + w * 64)});
          Fill(mine.back(), uint8_t(w * 50 + round));
        }
        for (const TBlock& b : mine) {
          bad[size_t(w)] += !Holds(b, uint8_t(w * 50 + round));
          BlockPoolFree(b.Address, b.Size);
        }
      }
    });
  }
  for (std::thread& t : workers) t.join();
  EXPECT_EQ(bad, std::vector<int>(4, 0));
  EXPECT_EQ(BlockPoolBytesInUse(), before);
}

// A thread that frees what other threads made, run after run (the results of
// one search after another), and makes nothing of that size itself: the
// entries of its free blocks go stale as the makers' chunks go back, and the
// stacks keep no more of them than the blocks of one run.
TEST_F(BlockPoolTest, FreeingOtherThreadsBlocksRunAfterRunKeepsTheStacksBounded) {
  const int64_t before = BlockPoolBytesInUse();
  constexpr size_t kSize = 176;  // a size this thread makes nothing of
  constexpr int kPerRun = 3000;  // eight chunks' worth
  size_t most = 0;
  for (int run = 0; run < 40; ++run) {
    std::vector<TBlock> made;
    std::thread maker([&] {
      for (int i = 0; i < kPerRun; ++i) {
        made.push_back({BlockPoolAllocate(kSize), kSize});
        Fill(made.back(), uint8_t(run + i));
      }
    });
    maker.join();
    for (size_t i = 0; i < made.size(); ++i) {
      ASSERT_TRUE(Holds(made[i], uint8_t(run + int(i)))) << run << " " << i;
      BlockPoolFree(made[i].Address, made[i].Size);
    }
    most = std::max(most, BlockPoolFreeEntries());
  }
  EXPECT_LE(most, size_t(4 * kPerRun));
  EXPECT_EQ(BlockPoolBytesInUse(), before);
  // The entries still alive are handed out again: blocks of the size come
  // back to this thread and are sound.
  std::vector<TBlock> again;
  for (int i = 0; i < kPerRun; ++i) {
    again.push_back({BlockPoolAllocate(kSize), kSize});
    Fill(again.back(), uint8_t(i));
  }
  for (size_t i = 0; i < again.size(); ++i) {
    EXPECT_TRUE(Holds(again[i], uint8_t(i))) << i;
    BlockPoolFree(again[i].Address, again[i].Size);
  }
  EXPECT_EQ(BlockPoolBytesInUse(), before);
}

// Chunks start at multiples of their size: no block lies across a 64 KiB
// boundary, and the aligned 64 KiB around a block is in the pool. Blocks of
// a chunk freed while the thread carves another chunk of their size let
// their chunk go back whole.
TEST_F(BlockPoolTest, ChunksAreAlignedToTheirSize) {
  constexpr uintptr_t kChunkBytes = uintptr_t(64) << 10;
  for (size_t size : {size_t(16), size_t(208), size_t(496)}) {
    std::vector<void*> blocks;
    for (size_t i = 0; i < 3 * kChunkBytes / size; ++i) blocks.push_back(BlockPoolAllocate(size));
    for (void* p : blocks) {
      const auto at = reinterpret_cast<uintptr_t>(p);
      ASSERT_TRUE(InBlockPool(p));
      EXPECT_EQ(at / kChunkBytes, (at + size - 1) / kChunkBytes) << size;
      EXPECT_TRUE(InBlockPool(reinterpret_cast<void*>(at & ~(kChunkBytes - 1)))) << size;
    }
    for (void* p : blocks) BlockPoolFree(p, size);
  }
  // Two chunks of one size: the first freed while the thread carves the
  // second goes back, and the next chunk taken is that one again.
  constexpr size_t kSize = 496;
  constexpr size_t kPerChunk = kChunkBytes / kSize;
  const size_t taken = BlockPoolBytesTaken();
  for (int round = 0; round < 8; ++round) {
    std::vector<void*> blocks;
    for (size_t i = 0; i < kPerChunk + 4; ++i) blocks.push_back(BlockPoolAllocate(kSize));
    std::vector<void*> first, second;
    const uintptr_t carving = reinterpret_cast<uintptr_t>(blocks.back()) & ~(kChunkBytes - 1);
    for (void* p : blocks)
      ((reinterpret_cast<uintptr_t>(p) & ~(kChunkBytes - 1)) == carving ? second : first).push_back(p);
    for (void* p : first) BlockPoolFree(p, kSize);
    for (void* p : second) BlockPoolFree(p, kSize);
  }
  EXPECT_LE(BlockPoolBytesTaken(), taken + 2 * kChunkBytes);
}

TEST_F(BlockPoolTest, PatternTokensComeFromThePool) {
  const int64_t before = BlockPoolBytesInUse();
  TPatternToken* chain = LinkTokens({TPatternToken::CreateChar(u'a', 0), TPatternToken::CreateText(u"bc", 0)});
  EXPECT_TRUE(InBlockPool(chain));
  EXPECT_TRUE(InBlockPool(chain->Next));
  EXPECT_GE(BlockPoolBytesInUse() - before, int64_t(2 * sizeof(TPatternToken)));
  chain->FreeChain();
  EXPECT_EQ(BlockPoolBytesInUse(), before);
}

// A class's character set and its map come from the pool while they are
// small: a map larger than a pool block comes from the heap. Each set keeps
// its members through the operations that grow, copy and replace its map,
// and every byte goes back when the sets are freed.
TEST_F(BlockPoolTest, CharacterSetsAndTheirMapsComeFromThePool) {
  struct Case {
    const char* Name;
    TPatternChar* (*Make)();
    bool MapPooled;  // a map of at most 512 bytes: units of a span under 4,096
    std::u16string In, Out;
  };
  const Case cases[] = {
      {"one unit", [] { return TPatternChar::CreateChar(u'q'); }, true, u"q", u"pr"},
      {"ASCII range", [] { return TPatternChar::CreateRange(u'a', u'z'); }, true, u"amz", u"A`{"},
      {"covering then filled",
       [] {
         TPatternChar* s = TPatternChar::CreateCovering(u'0', u'9');
         s->IncludeRange(u'2', u'4');
         return s;
       },
       true, u"234", u"159"},
      {"grown past a word",
       [] {
         TPatternChar* s = TPatternChar::CreateChar(u'a');
         s->Include(u'\x3B1');  // alpha: the map grows to cover 'a'..alpha
         return s;
       },
       true, u"a\x3B1", u"b\x3B0"},
      {"merged",
       [] {
         TPatternChar* digits = TPatternChar::CreateRange(u'0', u'9');
         TPatternChar* s = TPatternChar::CreateChar(u'x')->Merge(digits);
         delete digits;  // (never freed by the merge)
         return s;
       },
       true, u"x05", u"wy:"},
      {"inverted within ASCII", [] { return TPatternChar::CreateRange(u'A', u'z')->InvertAscii(); }, true, u"@{\0",
       u"AMz\x80"},
      {"whole BMP", [] { return TPatternChar::CreateRange(u'\0', u'\xFFFF'); }, false, u"a\xFFFF\0", u""},
      {"wide range", [] { return TPatternChar::CreateRange(u'a', u'\x3000'); }, false, u"a\x3000", u"`\x3001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const int64_t before = BlockPoolBytesInUse();
    TPatternChar* set = c.Make();
    EXPECT_TRUE(InBlockPool(set));
    ASSERT_FALSE(set->Map.empty());
    EXPECT_EQ(InBlockPool(set->Map.data()), c.MapPooled);
    for (char16_t u : c.In) EXPECT_TRUE(set->Contains(u)) << int(u);
    for (char16_t u : c.Out) EXPECT_FALSE(set->Contains(u)) << int(u);
    TPatternChar* copy = set->Clone();
    EXPECT_TRUE(copy->Equals(set));
    delete copy;
    delete set;
    EXPECT_EQ(BlockPoolBytesInUse(), before);
  }
}

#if defined(__SANITIZE_ADDRESS__)
TEST_F(BlockPoolTest, FreeBlocksArePoisoned) {
  void* keep = BlockPoolAllocate(64);  // keeps the chunk in use
  void* p = BlockPoolAllocate(64);
  BlockPoolFree(p, 64);
  EXPECT_TRUE(__asan_address_is_poisoned(p));
  void* q = BlockPoolAllocate(64);
  EXPECT_EQ(q, p);
  EXPECT_FALSE(__asan_address_is_poisoned(q));
  BlockPoolFree(q, 64);
  BlockPoolFree(keep, 64);
}
#endif

}  // namespace
}  // namespace vtq
