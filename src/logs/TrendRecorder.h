#pragma once
// The trend of every detector read automatically: each panel block decoded
// while reading adds the concentration (in the unit the detector has in use) to the
// detector's buffer, each cycle that went unanswered adds a gap ("нет
// ответа"), and a pause of more than two cycles between readings (reading
// stopped, held for a command or a question, another detector read
// meanwhile) adds one of its own ("не читался"), so that no line joins
// readings across a time nothing was read. A trend is the detector's, by
// its serial number, whatever address it answers at. A buffer is made for a
// detector when it is first read, and made anew when the detector reports
// another unit in use or another gas: the points of one trend are always of
// one unit.
//
// Times come from the loop's tick clock, laid on the wall clock as it was at
// the first point: the trend keeps its spacing when the system clock is set.

#include "logs/TrendBuffer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace zor {
struct TDevice;
}

namespace zor::logs {

struct TrendOf {
    TrendBuffer points;
    // The detector as the tree names it, with its model and address at the
    // last reading ("ZOR-10 № 06000101, адрес 7"), and its gas.
    std::string detector;
    std::string gas;
    // As the device held them at its last reading, in its unit in use.
    float limit1 = 0;
    float limit2 = 0;
    int decimals = 0;
    std::string unit;
};

class TrendRecorder {
public:
    // A pause longer than this between two points is shown as a gap.
    static constexpr int64_t kPauseMs = 5000;

    // wallClockMs: the wall clock, milliseconds since the epoch (UTC).
    explicit TrendRecorder(std::function<int64_t()> wallClockMs = {});

    // The panel block of the device at address, just decoded while read
    // automatically; tick is the loop's tick count.
    void Reading(uint8_t address, uint32_t tick, const TDevice& device);
    // A read cycle of the detector with that serial number went unanswered.
    void Missed(int32_t serial, uint32_t tick);

    // The serial number of the detector that got the last point.
    int32_t Current() const { return current_; }
    // A detector's trend by its serial number, null for one never read.
    const TrendOf* Of(int32_t serial) const;

    // Called after every point with the detector's serial number.
    void SetObserver(std::function<void(int32_t serial)> fn) { observer_ = std::move(fn); }

private:
    int64_t TimeOf(uint32_t tick);
    void Add(int32_t serial, int64_t timeMs, float value);

    std::function<int64_t()> wallClock_;
    std::map<int32_t, TrendOf> trends_;
    bool started_ = false;
    int64_t baseMs_ = 0;
    uint32_t lastTick_ = 0;
    int64_t elapsedMs_ = 0;
    int32_t current_ = 0;
    std::function<void(int32_t)> observer_;
};

} // namespace zor::logs
