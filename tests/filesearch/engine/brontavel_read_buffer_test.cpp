// The mapped runs that read buffers let go and take again: which run a
// buffer gets, which are kept, and that a taken run is whole.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "filesearch/engine/brontavel_read_buffer.h"

namespace vtq {
namespace {

constexpr size_t kMiB = size_t(1) << 20;

// Each test with a list of its own (the process's takes what the engine's
// workers let go).
class BrontavelReadBufferTest : public ::testing::Test {
 protected:
  // Buffers grown to each of Bytes (fresh runs, all held at once), their
  // ends written, then let go in that order.
  void GrowAndDrop(const std::vector<size_t>& Bytes) {
    std::vector<std::unique_ptr<TBrontavelReadBuffer>> held;
    for (size_t n : Bytes) {
      held.push_back(std::make_unique<TBrontavelReadBuffer>(Runs));
      held.back()->Reserve(n);
      held.back()->data()[0] = held.back()->data()[n - 1] = 'x';
    }
    for (auto& b : held) b.reset();
  }
  TKeptReadRuns Runs;
};

TEST_F(BrontavelReadBufferTest, ABufferTakesTheTightestKeptRunThatHoldsIt) {
  struct TCase {
    std::vector<size_t> Dropped;  // MiB, let go in this order
    size_t Asked;                 // bytes
    size_t Got;                   // the capacity after Reserve
    size_t KeptAfter;             // MiB left in the list
  };
  const TCase cases[] = {
      {{}, 3 * kMiB, 3 * kMiB, 0},                            // none kept: a fresh run
      {{4}, 3 * kMiB, 4 * kMiB, 0},                           // a larger run taken whole
      {{4}, 4 * kMiB, 4 * kMiB, 0},                           // exactly
      {{4}, 4 * kMiB + 1, 4 * kMiB + 1, 4},                   // too small: left kept
      {{8, 3, 5}, 4 * kMiB, 5 * kMiB, 11},                    // the tightest of three
      {{8, 3, 5}, 9 * kMiB, 9 * kMiB, 16},                    // none holds it
      {{1}, 1 * kMiB, 1 * kMiB, 0},                           // below a huge page: never kept
      {{6}, kMiB / 2, kMiB / 2, 6},                           // a small buffer comes from the heap
      {{300}, 100 * kMiB, 100 * kMiB, 0},                     // above the list's size: freed
      {{200, 100}, 90 * kMiB, 200 * kMiB, 0},                 // 300 MiB: the smaller went at once
      {{60, 100, 100}, 150 * kMiB, 150 * kMiB, 200},          // 260 MiB: the 60 went
  };
  for (const TCase& c : cases) {
    Runs.FreeAll();
    std::vector<size_t> dropped;
    for (size_t mib : c.Dropped) dropped.push_back(mib * kMiB);
    GrowAndDrop(dropped);
    TBrontavelReadBuffer b(Runs);
    b.Reserve(c.Asked);
    EXPECT_EQ(b.capacity(), c.Got) << c.Asked;
    EXPECT_EQ(Runs.Bytes(), c.KeptAfter * kMiB) << c.Asked;
    // Both ends of what it holds can be written and read back.
    b.data()[0] = 0x5A;
    b.data()[b.capacity() - 1] = 0x5B;
    EXPECT_EQ(b.data()[0] + b.data()[b.capacity() - 1], 0x5A + 0x5B) << c.Asked;
  }
}

TEST_F(BrontavelReadBufferTest, AGrowingBufferKeepsWhatItOutgrew) {
  TBrontavelReadBuffer b(Runs);
  b.Reserve(3 * kMiB);
  b.Reserve(3 * kMiB - 10);  // holds it already
  EXPECT_EQ(Runs.Bytes(), 0u);
  b.Reserve(5 * kMiB);
  EXPECT_EQ(b.capacity(), 5 * kMiB);
  EXPECT_EQ(Runs.Bytes(), 3 * kMiB);
  // A second buffer takes the run the first outgrew, with what it held.
  std::memset(b.data(), 'a', b.capacity());
  TBrontavelReadBuffer c(Runs);
  c.Reserve(2 * kMiB);
  EXPECT_EQ(c.capacity(), 3 * kMiB);
  EXPECT_EQ(Runs.Bytes(), 0u);
  std::memset(c.data(), 'c', c.capacity());
  EXPECT_EQ(b.data()[0], 'a');  // two runs, not one
}

}  // namespace
}  // namespace vtq
