#include "runtime/AxisTicks.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace zor {

namespace {

// A quotient a hair off a whole number (0.3 / 0.1) counts as that number.
constexpr double kSlack = 1e-9;

} // namespace

AxisTicks NiceTicks(double lo, double hi, int most)
{
    most = std::max(most, 2);
    if (!std::isfinite(lo) || !std::isfinite(hi)) {
        lo = 0;
        hi = 1;
    }
    if (hi < lo)
        std::swap(lo, hi);
    if (hi == lo) {
        const double half = lo == 0 ? 0.5 : std::abs(lo) / 10;
        lo -= half;
        hi += half;
    }
    const double raw = (hi - lo) / (most - 1);
    // Too narrow to have steps of its own (a range within a denormal's
    // width), or too wide for a double.
    if (!std::isnormal(raw) || raw < std::numeric_limits<double>::min() * 1e6 || !std::isfinite(hi - lo))
        return NiceTicks(0, 1, most);
    // From the decade below the plain step up: 1, 2, 5, 10, 20 ... times it,
    // up to a step as large as the range's ends, which needs the fewest
    // marks there can be (three for a range across zero).
    const double reach = std::max(std::abs(lo), std::abs(hi));
    double decade = std::pow(10.0, std::floor(std::log10(raw)));
    for (;;) {
        for (const double m : { 1.0, 2.0, 5.0 }) {
            const double step = m * decade;
            const double first = std::floor(lo / step + kSlack);
            const double last = std::ceil(hi / step - kSlack);
            if (last - first + 1 <= most || step >= reach)
                return { first * step, step, static_cast<int>(last - first) + 1 };
        }
        decade *= 10;
    }
}

AxisTicks TimeTicks(double fromMs, double toMs, int most, double offsetMs)
{
    constexpr double s = 1000, min = 60 * s, h = 60 * min;
    static constexpr double kSteps[] = { s, 2 * s, 5 * s, 10 * s, 15 * s, 30 * s, min, 2 * min, 5 * min, 10 * min,
        15 * min, 30 * min, h, 2 * h, 3 * h, 6 * h, 12 * h, 24 * h };
    AxisTicks ticks;
    for (const double step : kSteps) {
        const double first = std::ceil((fromMs + offsetMs) / step) * step - offsetMs;
        const double last = std::floor((toMs + offsetMs) / step) * step - offsetMs;
        ticks = { first, step, last >= first ? static_cast<int>(std::llround((last - first) / step)) + 1 : 0 };
        if (ticks.count <= most)
            break;
    }
    return ticks;
}

} // namespace zor
