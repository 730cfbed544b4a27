#include "pattern/grow_array.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "pattern/pattern_token.h"

namespace vtq {
namespace {

struct TEntry {
  int64_t A = 7;
  int32_t B = -1;
};

// Every element holds what was written, through growth on the heap, the
// step to a mapping of its own and growth of that mapping by remapping.
TEST(GrowArray, KeepsItsElementsAcrossEveryKindOfGrowth) {
  TGrowArray<TEntry> a;
  const size_t n = std::max(3 * TGrowArray<TEntry>::kMapBytes, size_t(6) << 20) / sizeof(TEntry) + 5;
  for (size_t i = 0; i < n; ++i) a.push_back(TEntry{int64_t(i) * 3, int32_t(i)});
  ASSERT_EQ(a.size(), n);
  for (size_t i = 0; i < n; i += 997) {
    EXPECT_EQ(a[i].A, int64_t(i) * 3);
    EXPECT_EQ(a[i].B, int32_t(i));
  }
  EXPECT_EQ(a.back().B, int32_t(n - 1));
}

// The backtrack stack writes into reserved room without resizing: what
// that room holds survives every growth, the step to a mapping included.
TEST(GrowArray, ReservedRoomKeepsItsElementsAcrossGrowth) {
  TGrowArray<TEntry> a;
  const size_t mapped = TGrowArray<TEntry>::kMapBytes / sizeof(TEntry);
  size_t written = 0;
  for (size_t room = 64; room <= 4 * mapped; room *= 2) {
    a.Reserve(room);
    for (; written < room; ++written) a[written] = TEntry{int64_t(written), int32_t(written % 7)};
  }
  EXPECT_EQ(a.size(), 0u);
  for (size_t i = 0; i < written; i += 331) {
    ASSERT_EQ(a[i].A, int64_t(i)) << i;
    ASSERT_EQ(a[i].B, int32_t(i % 7)) << i;
  }
}

// resize value-initializes what it adds, as a vector does, also after a
// shrink and over a mapped block.
TEST(GrowArray, ResizeInitializesNewElements) {
  for (const size_t big : {size_t(100), TGrowArray<TEntry>::kMapBytes / sizeof(TEntry) * 2}) {
    TGrowArray<TEntry> a;
    a.resize(big);
    for (size_t i = 0; i < big; ++i) a[i].B = 5;
    a.resize(3);
    a.resize(big);
    EXPECT_EQ(a[2].B, 5) << big;
    EXPECT_EQ(a[3].B, -1) << big;
    EXPECT_EQ(a[big - 1].A, 7) << big;
  }
}

TEST(GrowArray, CopiesAreDeepAndMovesTakeTheBlock) {
  for (const size_t n : {size_t(0), size_t(10), TGrowArray<TEntry>::kMapBytes / sizeof(TEntry) + 1}) {
    TGrowArray<TEntry> a;
    for (size_t i = 0; i < n; ++i) a.push_back(TEntry{int64_t(i), 0});
    TGrowArray<TEntry> b(a);
    ASSERT_EQ(b.size(), n);
    if (n > 0) {
      b[n - 1].A = -5;
      EXPECT_EQ(a[n - 1].A, int64_t(n - 1));
    }
    TGrowArray<TEntry> c(std::move(b));
    EXPECT_EQ(c.size(), n);
    if (n > 0) {
      EXPECT_EQ(c[n - 1].A, -5);
    }
    a = c;
    EXPECT_EQ(a.size(), n);
    a = TGrowArray<TEntry>();
    EXPECT_TRUE(a.empty());
  }
}

// The mapping of an array that goes is kept for the next array that needs
// one: a run over a long subject per search then finds its pages written.
// Whatever path the room came by (a fresh mapping, a kept one, a mapped
// array moved onto a kept one), the elements written stay and resize
// still value-initializes over a kept mapping's old contents; the kept
// mappings never add up to more than kKeptMappingBytes.
TEST(GrowArray, MappingsOfArraysThatWentServeTheNextOnes) {
  const size_t mapped = TGrowArray<TEntry>::kMapBytes / sizeof(TEntry);
  const size_t mib = (size_t(1) << 20) / sizeof(TEntry);
  // The arrays of earlier tests may have left mappings: take them all.
  std::vector<TGrowArray<TEntry>> drain;
  while (KeptMappingBytes() > 0) {
    drain.emplace_back();
    drain.back().resize(mapped);
  }
  {
    TGrowArray<TEntry> big;
    big.resize(6 * mib);
    for (size_t i = 0; i < big.size(); ++i) big[i] = TEntry{-3, -3};
  }
  const size_t keptBig = KeptMappingBytes();
  EXPECT_GE(keptBig, 6 * mib * sizeof(TEntry));
  {
    // A small mapped array takes the big one, grows inside it without a
    // copy and without the kept bytes changing.
    TGrowArray<TEntry> next;
    next.resize(mapped);
    EXPECT_EQ(KeptMappingBytes(), 0u);
    EXPECT_EQ(next[0].A, 7);
    EXPECT_EQ(next[mapped - 1].B, -1);
    for (size_t i = mapped; i < 6 * mib; ++i) next.push_back(TEntry{int64_t(i), int32_t(i % 5)});
    EXPECT_EQ(KeptMappingBytes(), 0u);
    ASSERT_EQ(next.size(), 6 * mib);
    EXPECT_EQ(next[mapped].A, int64_t(mapped));
    EXPECT_EQ(next[6 * mib - 1].B, int32_t((6 * mib - 1) % 5));
  }
  EXPECT_EQ(KeptMappingBytes(), keptBig);
  {
    // (Leaves a larger mapping kept beside the first.)
    TGrowArray<TEntry> grower;
    for (size_t i = 0; i < 2 * mib; ++i) grower.push_back(TEntry{int64_t(i), 1});
    TGrowArray<TEntry> other;
    other.resize(20 * mib);
  }
  {
    // A mapped array that outgrows its room moves onto a kept mapping; what
    // it wrote on the heap and in its first mapping stays.
    TGrowArray<TEntry> grower;
    for (size_t i = 0; i < 2 * mib; ++i) grower.push_back(TEntry{int64_t(i), 1});
    const size_t before = KeptMappingBytes();
    for (size_t i = 2 * mib; i < 12 * mib; ++i) grower.push_back(TEntry{int64_t(i), 2});
    EXPECT_LT(KeptMappingBytes(), before);
    for (size_t i = 0; i < grower.size(); i += 101) {
      ASSERT_EQ(grower[i].A, int64_t(i)) << i;
      ASSERT_EQ(grower[i].B, i < 2 * mib ? 1 : 2) << i;
    }
  }
  // Many arrays that go at once: the largest mappings stay, up to the cap.
  {
    std::vector<TGrowArray<TEntry>> many(12);
    for (size_t k = 0; k < many.size(); ++k) many[k].resize((k % 4 + 1) * mib);
  }
  EXPECT_LE(KeptMappingBytes(), kKeptMappingBytes);
  EXPECT_GE(KeptMappingBytes(), kKeptMappingBytes / 2);
  {
    // A mapping larger than the cap is not kept.
    const size_t before = KeptMappingBytes();
    TGrowArray<char> huge;
    huge.resize(kKeptMappingBytes + 1);
    huge[kKeptMappingBytes] = 'x';
    const size_t taken = before - KeptMappingBytes();
    huge = TGrowArray<char>();
    EXPECT_EQ(KeptMappingBytes(), before - taken);
  }
}

// The backtrack stack holds one entry per resumption point: it stays at 32
// bytes an entry.
TEST(GrowArray, BacktrackEntriesTakeThirtyTwoBytes) { EXPECT_EQ(sizeof(TBackTrackInfo), 32u); }

}  // namespace
}  // namespace vtq
