// Posted messages of the file search: progress messages coalesce until the
// receiver handles them, the end of a run never does, and a change made
// while a message waits is seen when it is handled.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/posted_messages.h"

namespace vtq {
namespace {

class TRecordingReceiver : public TPostedMessageReceiver {
 public:
  std::vector<uint32_t> Received;
  std::deque<uint32_t> Queue;
  std::mutex Lock;
  std::condition_variable Wake;

 protected:
  void Enqueue(uint32_t Message) override {
    std::lock_guard<std::mutex> g(Lock);
    Received.push_back(Message);
    Queue.push_back(Message);
    Wake.notify_one();
  }
};

TEST(PostedMessages, ProgressCoalescesAndTheEndDoesNot) {
  TRecordingReceiver r;
  for (uint32_t m : {1034u, 1034u, 1035u, 1036u, 1035u, 1036u, 1034u}) r.Post(m);
  EXPECT_EQ(r.Received, (std::vector<uint32_t>{1034, 1035, 1036, 1036}));
  r.Handled(1034);
  r.Post(1035);
  r.Post(1034);
  r.Handled(1036);  // nothing to clear
  EXPECT_EQ(r.Received, (std::vector<uint32_t>{1034, 1035, 1036, 1036, 1034}));
}

TEST(PostedMessages, TheLastChangeIsAlwaysSeen) {
  TRecordingReceiver r;
  std::atomic<int> counter{0};
  std::atomic<bool> posting{true};
  int seen = -1;
  std::thread handler([&] {
    for (;;) {
      std::unique_lock<std::mutex> g(r.Lock);
      r.Wake.wait(g, [&] { return !r.Queue.empty() || !posting.load(); });
      if (r.Queue.empty()) return;
      const uint32_t m = r.Queue.front();
      r.Queue.pop_front();
      g.unlock();
      r.Handled(m);  // first, then read the fields
      seen = counter.load();
    }
  });
  std::vector<std::thread> posters;
  for (int t = 0; t < 4; ++t)
    posters.emplace_back([&] {
      for (int i = 0; i < 5000; ++i) {
        ++counter;
        r.Post(kMsgSearchStatus);
      }
    });
  for (auto& p : posters) p.join();
  {
    // Let the handler drain what waits, then stop it.
    std::unique_lock<std::mutex> g(r.Lock);
    posting = false;
    r.Wake.notify_one();
  }
  handler.join();
  EXPECT_EQ(seen, 20000);
  EXPECT_LT(r.Received.size(), 20000u);
}

}  // namespace
}  // namespace vtq
