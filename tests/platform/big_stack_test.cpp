#include "platform/big_stack.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace vtq {
namespace {

// Deep enough to overflow an ordinary 8 MiB stack many times over.
int Depth(int N, volatile char* Prev) {
  volatile char frame[256];
  frame[0] = Prev ? Prev[0] : 1;
  return N == 0 ? frame[0] : 1 + Depth(N - 1, frame);
}

TEST(BigStack, RunsDeepRecursionAndWaits) {
  int result = 0;
  std::thread::id worker;
  RunOnBigStack([&] {
    worker = std::this_thread::get_id();
    result = Depth(100000, nullptr);
  });
  EXPECT_EQ(result, 100001);
  EXPECT_NE(worker, std::this_thread::get_id());
}

TEST(BigStack, RethrowsInTheCaller) {
  EXPECT_THROW(RunOnBigStack([] { throw std::runtime_error("x"); }), std::runtime_error);
}

}  // namespace
}  // namespace vtq
