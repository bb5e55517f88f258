#include "runtime/Calendar.h"

namespace zor {

std::tm CalendarTime(std::time_t t, bool utc)
{
    std::tm parts {};
    if (utc)
        gmtime_s(&parts, &t);
    else
        localtime_s(&parts, &t);
    return parts;
}

int UtcOffsetMinutes(std::time_t t)
{
    // The local calendar read back as if it were UTC is ahead of t by the
    // zone's offset (Windows's tm has no tm_gmtoff).
    std::tm local = CalendarTime(t, false);
    return static_cast<int>((_mkgmtime(&local) - t) / 60);
}

} // namespace zor
