// The forum panel's search filter: the conversation list follows the typed
// filter once the filter timer has ticked six times without a change.
#include <gtest/gtest.h>

#include <QTest>

#include "forum/forum_client_data.h"
#include "forum/ui/frame_forum_uni.h"
#include "support/qt_application.h"

namespace vtq {
namespace {

// A frame that counts the refreshes of its conversation list.
class TCountingFrame : public TFrameForumUni {
 public:
  void UpdateMessageTools() override {}
  void RefreshConversations(bool EditCaption) override {
    ++Refreshes;
    LastEditCaption = EditCaption;
  }
  int Refreshes = 0;
  bool LastEditCaption = true;
};

class ForumFilter : public test::QtApplicationTest {
 protected:
  void SetUp() override { CurrentForumGroup() = &group_; }
  void TearDown() override { CurrentForumGroup() = nullptr; }
  TForumClientGroup group_;
  TCountingFrame frame_;
};

TEST_F(ForumFilter, TheListFollowsAtTheSixthTickAfterTheLastChange) {
  EXPECT_EQ(frame_.TimerFilter.interval(), 50);
  frame_.SetSearchFilter(u" Ab ");
  EXPECT_EQ(frame_.SearchFilter(), u"ab");
  ASSERT_TRUE(frame_.TimerFilter.isActive());
  for (int tick = 1; tick <= 5; ++tick) frame_.TimerFilterTimer();
  EXPECT_EQ(frame_.Refreshes, 0);
  // A further change starts the count again.
  frame_.SetSearchFilter(u"abc");
  EXPECT_EQ(frame_.FilterTicks, 0);
  for (int tick = 1; tick <= 5; ++tick) frame_.TimerFilterTimer();
  EXPECT_EQ(frame_.Refreshes, 0);
  frame_.TimerFilterTimer();
  EXPECT_EQ(frame_.Refreshes, 1);
  EXPECT_FALSE(frame_.LastEditCaption);
  EXPECT_FALSE(frame_.TimerFilter.isActive());
  // The same filter once more (after trimming and lower-casing) changes nothing.
  frame_.SetSearchFilter(u"ABC ");
  EXPECT_FALSE(frame_.TimerFilter.isActive());
}

TEST_F(ForumFilter, TheRunningTimerRefreshesOnce) {
  frame_.SetSearchFilter(u"x");
  ASSERT_TRUE(QTest::qWaitFor([&] { return frame_.Refreshes > 0; }, 5000));
  QTest::qWait(200);
  EXPECT_EQ(frame_.Refreshes, 1);
  EXPECT_FALSE(frame_.TimerFilter.isActive());
}

TEST_F(ForumFilter, WithoutACurrentGroupNothingIsRefreshed) {
  CurrentForumGroup() = nullptr;
  frame_.SetSearchFilter(u"x");
  EXPECT_EQ(frame_.SearchFilter(), u"x");
  EXPECT_FALSE(frame_.TimerFilter.isActive());
  // A group that goes while the timer runs: the tick stops it, no refresh.
  CurrentForumGroup() = &group_;
  frame_.SetSearchFilter(u"y");
  ASSERT_TRUE(frame_.TimerFilter.isActive());
  CurrentForumGroup() = nullptr;
  for (int tick = 1; tick <= 6; ++tick) frame_.TimerFilterTimer();
  EXPECT_FALSE(frame_.TimerFilter.isActive());
  EXPECT_EQ(frame_.Refreshes, 0);
}

}  // namespace
}  // namespace vtq
