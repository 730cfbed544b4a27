#include "platform/large_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vtq {
namespace {

// Sizes on both sides of the point where runs leave the heap.
TEST(LargePages, RunsAreZeroedWritableAndAlignedWhenLarge) {
  for (size_t bytes : {size_t{1}, size_t{4096}, kLargePageBytes - 1, kLargePageBytes, kLargePageBytes + 1,
                       3 * kLargePageBytes + 12345}) {
    SCOPED_TRACE(bytes);
    std::shared_ptr<uint8_t[]> run = NewLargeBytes(bytes);
    ASSERT_TRUE(run);
    uint8_t* p = run.get();
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[bytes / 2], 0);
    EXPECT_EQ(p[bytes - 1], 0);
    p[bytes - 1] = 2;
    p[0] = 1;
    EXPECT_EQ(p[0], 1);
    EXPECT_EQ(p[bytes - 1], bytes == 1 ? 1 : 2);
    if (bytes >= kLargePageBytes) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % kLargePageBytes, 0u);
    }
  }
}

// A vector that grows from heap memory into mapped runs and back keeps its elements.
TEST(LargePages, AllocatorKeepsElementsAcrossGrowthAndShrinking) {
  std::vector<uint64_t, TLargePageAllocator<uint64_t>> v;
  const size_t count = 3 * kLargePageBytes / sizeof(uint64_t) + 7;
  for (size_t i = 0; i < count; ++i) v.push_back(i * 2654435761u);
  ASSERT_GE(v.capacity() * sizeof(uint64_t), kLargePageBytes);
  for (size_t i = 0; i < count; i += 997) ASSERT_EQ(v[i], i * 2654435761u) << i;
  EXPECT_EQ(v.back(), (count - 1) * 2654435761u);
  v.resize(100);
  v.shrink_to_fit();
  for (size_t i = 0; i < 100; ++i) ASSERT_EQ(v[i], i * 2654435761u) << i;
  std::vector<uint64_t, TLargePageAllocator<uint64_t>> w(count, 5);
  w.swap(v);
  EXPECT_EQ(v.size(), count);
  EXPECT_EQ(w.size(), 100u);
}

}  // namespace
}  // namespace vtq
