/*
 * Splits a time into calendar fields with the reentrant gmtime_r or localtime_r; the offset comes
 * from tm_gmtoff.
 */
#include "runtime/Calendar.h"

namespace zor {

std::tm CalendarTime(std::time_t t, bool utc)
{
    std::tm parts {};
    if (utc)
        gmtime_r(&t, &parts);
    else
        localtime_r(&t, &parts);
    return parts;
}

int UtcOffsetMinutes(std::time_t t)
{
    return static_cast<int>(CalendarTime(t, false).tm_gmtoff / 60);
}

} // namespace zor
