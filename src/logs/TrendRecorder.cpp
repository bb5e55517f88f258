#include "logs/TrendRecorder.h"

#include "device/Device.h"
#include "device/Registers.h"
#include "device/Tables.h"
#include "journal/JournalRecord.h"

#include <chrono>
#include <cmath>

namespace zor::logs {

TrendRecorder::TrendRecorder(std::function<int64_t()> wallClockMs)
    : wallClock_(std::move(wallClockMs))
{
    if (!wallClock_)
        wallClock_ = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
        };
}

int64_t TrendRecorder::TimeOf(uint32_t tick)
{
    if (!started_) {
        started_ = true;
        baseMs_ = wallClock_();
        lastTick_ = tick;
    }
    // The tick count wraps every 49 days; the run's time does not.
    elapsedMs_ += static_cast<uint32_t>(tick - lastTick_);
    lastTick_ = tick;
    return baseMs_ + elapsedMs_;
}

void TrendRecorder::Add(int32_t serial, int64_t timeMs, float value)
{
    TrendBuffer& points = trends_[serial].points;
    if (points.Size() > 0) {
        // The tool did not read meanwhile; the detector may well have
        // answered.
        const TrendPoint last = points.At(points.Size() - 1);
        if (!last.notRead() && timeMs - last.timeMs > kPauseMs)
            points.Add(last.timeMs + 1, TrendPoint::kNotRead);
    }
    points.Add(timeMs, value);
    current_ = serial;
    if (observer_)
        observer_(serial);
}

void TrendRecorder::Reading(uint8_t address, uint32_t tick, const TDevice& device)
{
    const stGas& gas = Gases[GasCode(device)];
    const float scale = std::pow(10.0f, static_cast<float>(gas.Decimals));
    // The registers hold the unit in use; a trend is of one unit and one
    // scale, so a detector switched to another unit or gas starts anew.
    const std::string unit = UnitText(device.Regs[RegOptions] & OptSecondUnit ? gas.Unit2 : gas.Unit1);
    TrendOf& trend = trends_[device.Serial];
    const auto model = ClassifyModel(device.Serial);
    trend.detector = (model ? std::string(ModelNames[static_cast<size_t>(*model)]) + " " : std::string()) + "№ "
        + journal::SerialText(device.Serial) + ", адрес " + std::to_string(address);
    trend.gas = std::string(gas.Name) + " (" + std::string(gas.Formula) + ")";
    if (trend.unit != unit || trend.decimals != gas.Decimals) {
        trend.points = TrendBuffer();
        trend.unit = unit;
        trend.decimals = gas.Decimals;
    }
    trend.limit1 = static_cast<float>(device.Regs[RegLimit1]) / scale;
    trend.limit2 = static_cast<float>(device.Regs[RegLimit2]) / scale;
    const uint16_t conc = device.Regs[RegConc];
    // A reading the device marks as no concentration is no point of the line.
    const float value = conc < ConcInvalid ? static_cast<float>(conc) / scale : TrendPoint::kNoAnswer;
    Add(device.Serial, TimeOf(tick), value);
}

void TrendRecorder::Missed(int32_t serial, uint32_t tick)
{
    Add(serial, TimeOf(tick), TrendPoint::kNoAnswer);
}

const TrendOf* TrendRecorder::Of(int32_t serial) const
{
    const auto it = trends_.find(serial);
    return it == trends_.end() ? nullptr : &it->second;
}

} // namespace zor::logs
