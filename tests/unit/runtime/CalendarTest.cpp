// The system's calendar through the C library of each platform: dates and
// times of known moments in UTC, and the local time of a zone east of UTC
// (TZ=MSK-3, which glibc and Windows's C runtime read alike) with its
// offset.

#include "runtime/Calendar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace zor {
namespace {

struct Moment {
    std::time_t t;
    int year, month, day, hour, minute, second;
};

void ExpectFields(const std::tm& tm, const Moment& m)
{
    EXPECT_EQ(tm.tm_year + 1900, m.year);
    EXPECT_EQ(tm.tm_mon + 1, m.month);
    EXPECT_EQ(tm.tm_mday, m.day);
    EXPECT_EQ(tm.tm_hour, m.hour);
    EXPECT_EQ(tm.tm_min, m.minute);
    EXPECT_EQ(tm.tm_sec, m.second);
}

TEST(Calendar, KnownMomentsInUtc)
{
    const Moment moments[] = {
        { 0, 1970, 1, 1, 0, 0, 0 },
        { 951'782'400, 2000, 2, 29, 0, 0, 0 },
        { 1'765'450'000, 2025, 12, 11, 10, 46, 40 },
        { 1'767'225'599, 2025, 12, 31, 23, 59, 59 },
    };
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.t);
        ExpectFields(CalendarTime(m.t, true), m);
    }
}

// The computer's zone set for the test, and set back after it.
class InZone : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* tz = std::getenv("TZ"))
            was_ = std::string("TZ=") + tz;
        Set("TZ=MSK-3");
    }
    void TearDown() override { Set(was_ ? *was_ : std::string("TZ=")); }

private:
    static void Set(const std::string& assignment)
    {
        static std::string kept; // putenv keeps the very string
        kept = assignment;
        putenv(kept.data());
        tzset();
    }
    std::optional<std::string> was_;
};

TEST_F(InZone, TheLocalTimeAndTheOffsetOfAZoneEastOfUtc)
{
    const Moment moments[] = {
        { 1'765'450'000, 2025, 12, 11, 13, 46, 40 },
        { 1'767'214'800, 2026, 1, 1, 0, 0, 0 },
    };
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.t);
        ExpectFields(CalendarTime(m.t, false), m);
        EXPECT_EQ(UtcOffsetMinutes(m.t), 180);
    }
}

} // namespace
} // namespace zor
