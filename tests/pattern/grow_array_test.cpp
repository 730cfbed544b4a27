#include "pattern/grow_array.h"

#include <gtest/gtest.h>

#include <cstdint>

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
  const size_t n = 3 * TGrowArray<TEntry>::kMapBytes / sizeof(TEntry) + 5;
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

// The backtrack stack holds one entry per resumption point: it stays at 32
// bytes an entry.
TEST(GrowArray, BacktrackEntriesTakeThirtyTwoBytes) { EXPECT_EQ(sizeof(TBackTrackInfo), 32u); }

}  // namespace
}  // namespace vtq
