#pragma once
// Calendar dates and times of day in TDateTime form (platform/file_state.h):
// whole days since 30 December 1899, the fraction the time of day. Days
// before that date are negative, with the time of day still counted forwards
// as the fraction's absolute value (-1.25 is 29 December 1899, 06:00).
// Proleptic Gregorian calendar, years 1 to 9999.
#include <cstdint>

#include "platform/file_state.h"

namespace vtq {

// False (Date untouched) for a day that does not exist.
bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Date);
// False (Time untouched) outside 0:00:00.000 to 23:59:59.999.
bool TryEncodeTime(int Hour, int Minute, int Second, int Millisecond, TDateTime& Time);
// Both together; False when either part is invalid.
bool TryEncodeDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second, int Millisecond,
                       TDateTime& DateTime);

struct TDateTimeParts {
  int Year, Month, Day, Hour, Minute, Second, Millisecond;
};
// The parts of a date-time, rounded to the millisecond.
TDateTimeParts DecodeDateTime(TDateTime DateTime);

// The date-time moved by a number of minutes along the time line.
TDateTime IncMinute(TDateTime DateTime, int64_t Minutes);

}  // namespace vtq
