/*
 * Converts between calendar fields and TDateTime values by way of a day number counted from 1
 * January 0001. Decoding and minute arithmetic first go through a linear millisecond count,
 * because before the epoch the fraction runs against the sign of the value and plain addition
 * would go wrong.
 */
#include "platform/date_time.h"

#include <cmath>

namespace vtq {
namespace {

constexpr int64_t kMsPerDay = 86400000;
// Days from 1 January 0001 (day 0) to 30 December 1899.
constexpr int64_t kDelphiEpoch = 693593;

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Days since 1 January 0001 of a valid date.
int64_t DayNumber(int y, int m, int d) {
  const int64_t py = y - 1;
  // Whole years before y with their leap days. For 1 January 1900, py is 1899 and n is 693135 +
  // 474 - 18 + 4 = 693595, two days after kDelphiEpoch.
  int64_t n = py * 365 + py / 4 - py / 100 + py / 400;
  for (int i = 1; i < m; ++i) n += DaysInMonth(y, i);
  return n + d - 1;
}

// Milliseconds along the time line from 30 December 1899, 00:00.
int64_t ToLinear(TDateTime dt) {
  const double day = std::trunc(dt);
  // For -1.25 the day is -1 and the time 21600000, which gives -64800000. A time rounded up to a
  // full day simply carries into the next one.
  const int64_t time = std::llround(std::fabs(dt - day) * kMsPerDay);
  return static_cast<int64_t>(day) * kMsPerDay + time;
}

TDateTime FromLinear(int64_t ms) {
  int64_t day = ms / kMsPerDay;
  int64_t time = ms % kMsPerDay;
  // The remainder has the sign of ms. For -64800000 the day is 0 and the time negative, which
  // becomes day -1 and 21600000, and so -1.25 again.
  if (time < 0) time += kMsPerDay, --day;
  const double fraction = static_cast<double>(time) / kMsPerDay;
  return day >= 0 ? static_cast<double>(day) + fraction : static_cast<double>(day) - fraction;
}

}  // namespace

bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Date) {
  // The month is checked before DaysInMonth uses it as a table index.
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > DaysInMonth(Year, Month)) return false;
  Date = static_cast<double>(DayNumber(Year, Month, Day) - kDelphiEpoch);
  return true;
}

bool TryEncodeTime(int Hour, int Minute, int Second, int Millisecond, TDateTime& Time) {
  if (Hour < 0 || Hour > 23 || Minute < 0 || Minute > 59 || Second < 0 || Second > 59 || Millisecond < 0 ||
      Millisecond > 999)
    return false;
  Time = static_cast<double>(((Hour * 60 + Minute) * 60 + Second) * 1000 + Millisecond) / kMsPerDay;
  return true;
}

bool TryEncodeDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second, int Millisecond,
                       TDateTime& DateTime) {
  TDateTime date, time;
  if (!TryEncodeDate(Year, Month, Day, date) || !TryEncodeTime(Hour, Minute, Second, Millisecond, time))
    return false;
  DateTime = date >= 0 ? date + time : date - time;
  return true;
}

TDateTimeParts DecodeDateTime(TDateTime DateTime) {
  const int64_t linear = ToLinear(DateTime);
  int64_t day = linear / kMsPerDay;
  int64_t time = linear % kMsPerDay;
  if (time < 0) time += kMsPerDay, --day;
  TDateTimeParts p{};
  int64_t n = day + kDelphiEpoch;  // days since 1 January 0001
  // Anything before 1 January 0001 is shown as that day, with its time of day kept.
  if (n < 0) n = 0;
  // 400-year cycles of 146,097 days, then centuries, 4-year cycles and years.
  int64_t y400 = n / 146097, r = n % 146097;
  int64_t y100 = r / 36524;
  // The last day of a 400-year cycle has r = 146096, and 146096 / 36524 is 4, though it still
  // belongs to the fourth century.
  if (y100 == 4) y100 = 3;
  r -= y100 * 36524;
  int64_t y4 = r / 1461;
  r %= 1461;
  int64_t y1 = r / 365;
  // Likewise day 1460 of a 4-year cycle is 31 December of its leap year, not the start of a fifth
  // year.
  if (y1 == 4) y1 = 3;
  r -= y1 * 365;
  p.Year = static_cast<int>(y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1);
  p.Month = 1;
  while (r >= DaysInMonth(p.Year, p.Month)) r -= DaysInMonth(p.Year, p.Month++);
  p.Day = static_cast<int>(r) + 1;
  p.Millisecond = static_cast<int>(time % 1000);
  time /= 1000;
  p.Second = static_cast<int>(time % 60);
  time /= 60;
  p.Minute = static_cast<int>(time % 60);
  p.Hour = static_cast<int>(time / 60);
  return p;
}

TDateTime IncMinute(TDateTime DateTime, int64_t Minutes) { return FromLinear(ToLinear(DateTime) + Minutes * 60000); }

}  // namespace vtq
