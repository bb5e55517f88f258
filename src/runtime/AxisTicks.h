#pragma once
// The marks along a chart's axis, at round values so that their labels read
// at a glance: numbers in steps of 1, 2 or 5 times a power of ten, times in
// the steps of a clock (seconds, minutes, hours) on the round times of the
// local day.

namespace zor {

// count marks: first, first + step, ...
struct AxisTicks {
    double first = 0;
    double step = 1;
    int count = 0;
    double at(int i) const { return first + i * step; }
    double last() const { return at(count - 1); }
};

// The marks of a value axis widened to round values: from the last mark at
// or below lo to the first at or above hi, at the smallest step of 1, 2 or 5
// x 10^n that needs at most `most` marks (2 at least; a range across zero
// needs 3 whatever the step). A range of no width
// is widened around its value (by a tenth of it, or 0.5 about 0), one that
// is not finite taken as 0 to 1.
AxisTicks NiceTicks(double lo, double hi, int most);

// The marks of a time axis within [fromMs, toMs], at the smallest clock step
// (1, 2, 5, 10, 15, 30 s; 1, 2, 5, 10, 15, 30 min; 1, 2, 3, 6, 12 h; a day)
// that needs at most `most` marks, or a day's; they fall on round times of
// a clock that is offsetMs ahead of the times given (local time's offset from
// UTC; 0 for a duration).
AxisTicks TimeTicks(double fromMs, double toMs, int most, double offsetMs);

} // namespace zor
