/*
 * Checks the conversion between calendar dates and a TDateTime, a number of days with the time of
 * day as its fraction. The fraction counts forward even before day zero, so 6:00 on day -1 is
 * -1.25. Encoding reports bad input by its result.
 */
#include <gtest/gtest.h>

#include <array>

#include "platform/date_time.h"

namespace vtq {
namespace {

TEST(DateTime, DaysCountFrom30December1899) {
  const struct {
    int Y, M, D;
    double Days;
  } cases[] = {{1899, 12, 30, 0},      {1900, 1, 1, 2},       {2000, 1, 1, 36526},  {1601, 1, 1, -109205},
               {9999, 12, 31, 2958465}, {1, 1, 1, -693593},    {2016, 2, 29, 42429}, {1899, 12, 29, -1}};
  for (const auto& c : cases) {
    TDateTime d = 0.5;
    ASSERT_TRUE(TryEncodeDate(c.Y, c.M, c.D, d)) << c.Y << "-" << c.M << "-" << c.D;
    EXPECT_EQ(d, c.Days);
    const auto p = DecodeDateTime(d);
    EXPECT_EQ(p.Year * 10000 + p.Month * 100 + p.Day, c.Y * 10000 + c.M * 100 + c.D);
  }
  TDateTime d = 7;
  // A refused date leaves the 7 in d untouched.
  for (auto [y, m, dd] : {std::array{2015, 2, 29}, {2015, 2, 30}, {1900, 2, 29}, {0, 1, 1}, {2015, 13, 1}, {2015, 4, 31}})
    EXPECT_FALSE(TryEncodeDate(y, m, dd, d));
  EXPECT_EQ(d, 7);
}

TEST(DateTime, TimesAndMinutesAlongTheTimeLine) {
  TDateTime dt;
  ASSERT_TRUE(TryEncodeDateTime(1899, 12, 29, 6, 0, 0, 0, dt));
  EXPECT_DOUBLE_EQ(dt, -1.25);
  ASSERT_TRUE(TryEncodeDateTime(2015, 6, 1, 10, 0, 0, 0, dt));
  auto p = DecodeDateTime(IncMinute(dt, -60));
  EXPECT_EQ(p.Hour, 9);
  p = DecodeDateTime(IncMinute(dt, -14 * 60));
  EXPECT_EQ(p.Day * 100 + p.Hour, 3120);
  // Crossing 30 December 1899 backwards.
  ASSERT_TRUE(TryEncodeDateTime(1899, 12, 30, 3, 0, 0, 0, dt));
  // 3:00 on day zero is 0.125; going back 21 hours lands at 6:00 the day before, written -1.25,
  // while plain subtraction would give -0.75.
  EXPECT_DOUBLE_EQ(IncMinute(dt, -21 * 60), -1.25);
  p = DecodeDateTime(-1.25);
  EXPECT_EQ(p.Hour, 6);
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, dt));
  EXPECT_FALSE(TryEncodeTime(1, 60, 0, 0, dt));
}

}  // namespace
}  // namespace vtq
