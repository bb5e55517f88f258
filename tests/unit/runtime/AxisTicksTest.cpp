#include "runtime/AxisTicks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using zor::AxisTicks;
using zor::NiceTicks;
using zor::TimeTicks;

namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct NiceRow {
    double lo, hi;
    int most;
    double first, step;
    int count;
};

// Whether step is 1, 2 or 5 times a power of ten.
bool Round(double step)
{
    const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    for (double m : { 1.0, 2.0, 5.0 })
        if (std::abs(mantissa - m) < 1e-9)
            return true;
    return false;
}

// The next smaller round step: 5 -> 2, 2 -> 1, 1 -> 0.5.
double Smaller(double step)
{
    const double decade = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    const double m = step / decade;
    return m > 4 ? 2 * decade : m > 1.5 ? decade : decade / 2;
}

} // namespace

TEST(AxisTicks, NiceTicksOverRangesAChartMeets)
{
    const NiceRow rows[] = {
        { 0, 1.1, 5, 0, 0.5, 4 }, // an empty trend: 0 .. 1 and a tenth
        { 0, 22, 4, 0, 10, 4 }, // thresholds 10 and 20, clean air
        { 0, 46.53, 4, 0, 20, 4 }, // test gas at 42.3 % LEL
        { 0, 46.53, 8, 0, 10, 6 }, // more room: a finer step
        { 0, 194.4, 5, 0, 50, 5 }, // a function test at 150 ppm with 20 % tolerance
        { -3.2, 7.9, 6, -5, 5, 4 }, // below zero (oxygen drift, a sensor fault)
        { 20.5, 20.9, 5, 20.5, 0.1, 5 }, // oxygen near 20.9 % vol
        { 0.001, 0.0012, 5, 0.001, 5e-5, 5 }, // a tiny span
        { 1e6, 3.5e6, 4, 1e6, 1e6, 4 }, // a big one
        { 7.9, -3.2, 6, -5, 5, 4 }, // given the wrong way round
        { 5, 5, 5, 4.5, 0.5, 3 }, // a constant stands in the middle
        { -40, -40, 5, -44, 2, 5 }, // below zero: a tenth either side
        { 0, 0, 5, -0.5, 0.5, 3 }, // zero: a half either side
        { kNan, 3, 5, 0, 0.5, 3 }, // nothing known: 0 .. 1
        { 0, kInf, 5, 0, 0.5, 3 }, // nor beyond a double
        { 0, 1, 1, 0, 1, 2 }, // two marks at least
        { -0.3, 0.36, 2, -0.5, 0.5, 3 }, // and three across zero
    };
    for (const NiceRow& r : rows) {
        const AxisTicks t = NiceTicks(r.lo, r.hi, r.most);
        EXPECT_NEAR(t.first, r.first, 1e-12 * std::max(1.0, std::abs(r.first))) << r.lo << " .. " << r.hi;
        EXPECT_NEAR(t.step, r.step, 1e-12 * r.step) << r.lo << " .. " << r.hi;
        EXPECT_EQ(t.count, r.count) << r.lo << " .. " << r.hi;
    }
}

// Over a sweep of ranges: the marks cover the range, are no more than asked,
// step by a round number, and the next smaller round step would need more.
TEST(AxisTicks, NiceTicksCoverTheRangeWithTheFinestRoundStepThatFits)
{
    int checked = 0;
    for (double scale : { 1e-4, 0.3, 1.0, 7.0, 1e3, 2.5e7 })
        for (double lo : { -9.7, -1.0, 0.0, 0.25, 3.0, 41.0 })
            for (double width : { 0.013, 0.5, 1.0, 2.2, 9.99, 10.0, 77.0 })
                for (int most : { 2, 3, 4, 5, 7, 10 }) {
                    const double a = lo * scale, b = (lo + width) * scale;
                    const AxisTicks t = NiceTicks(a, b, most);
                    const double slack = 1e-9 * t.step;
                    SCOPED_TRACE(testing::Message() << a << " .. " << b << ", " << most);
                    ASSERT_GE(t.count, 2);
                    EXPECT_LE(t.count, std::max(most, a < 0 && b > 0 ? 3 : 2));
                    EXPECT_LE(t.first, a + slack);
                    EXPECT_GE(t.last(), b - slack);
                    EXPECT_TRUE(Round(t.step)) << t.step;
                    const double finer = Smaller(t.step);
                    EXPECT_GT(std::ceil(b / finer - 1e-9) - std::floor(a / finer + 1e-9) + 1, most) << finer;
                    ++checked;
                }
    EXPECT_GT(checked, 1000);
}

TEST(AxisTicks, TimeTicksFallOnRoundTimesOfTheLocalClock)
{
    constexpr double s = 1000, min = 60 * s, h = 60 * min;
    constexpr double t0 = 1'765'440'000'000; // 2025-12-11 08:00:00 UTC, 11:00 in Moscow
    const struct {
        double from, to;
        int most;
        double offset;
        double first, step;
        int count;
    } rows[] = {
        // The last minute of a trend, four labels' room: every 15 s.
        { t0 + 7 * s, t0 + 67 * s, 4, 3 * h, t0 + 15 * s, 15 * s, 4 },
        { t0 + 7 * s, t0 + 67 * s, 7, 3 * h, t0 + 10 * s, 10 * s, 6 },
        // Ten minutes: every 2 min, on the even minutes.
        { t0 + 30 * s, t0 + 10 * min + 30 * s, 5, 3 * h, t0 + 2 * min, 2 * min, 5 },
        // An hour in India (UTC+5:30): local whole hours are UTC half hours.
        { t0, t0 + 4 * h, 5, 5.5 * h, t0 + 30 * min, h, 4 },
        // A day in Moscow (UTC+3) up to 15:00: local 18, 00, 06 and 12 h,
        // which are 15, 21, 03 and 09 h UTC.
        { t0 - 20 * h, t0 + 4 * h, 5, 3 * h, t0 - 17 * h, 6 * h, 4 },
        // A function test's seconds: every 5 s of 30, every 15 s of 100.
        { 0, 30 * s, 8, 0, 0, 5 * s, 7 },
        { 0, 100 * s, 8, 0, 0, 15 * s, 7 },
        // Shorter than a second: one mark, at its start.
        { 0, 500, 5, 0, 0, s, 1 },
        // Longer than any step allows: a day's step all the same, at
        // midnight.
        { t0, t0 + 30 * 24 * h, 5, 0, t0 + 16 * h, 24 * h, 30 },
    };
    for (const auto& r : rows) {
        const AxisTicks t = TimeTicks(r.from, r.to, r.most, r.offset);
        SCOPED_TRACE(testing::Message() << (r.from - t0) / s << " s .. " << (r.to - t0) / s << " s, " << r.most);
        EXPECT_EQ(t.first, r.first);
        EXPECT_EQ(t.step, r.step);
        EXPECT_EQ(t.count, r.count);
        EXPECT_GE(t.first, r.from);
        EXPECT_LE(t.last(), r.to);
    }
}
