#pragma once
// The system's calendar for a moment: its date and time of day in the
// computer's time zone or in UTC, and the zone's offset then. One file per
// platform (CalendarPosix.cpp, CalendarWin32.cpp): the C library's
// thread-safe forms differ.

#include <ctime>

namespace zor {

std::tm CalendarTime(std::time_t t, bool utc);

// East of UTC positive: the local time at t less UTC, in minutes.
int UtcOffsetMinutes(std::time_t t);

} // namespace zor
