#pragma once
// "Проверка газом": the function test of one detector with test gas from a
// cylinder. Prepared for the selected detector as last read (what the gas
// can test, in the detector's unit, and by which criteria), it starts its
// clock when the technician has applied the gas, takes every reading
// automatic reading brings, asks for the gas to be removed once the reading
// has settled, follows the recovery and ends with the verdict. Nothing is
// sent to the detector for it: the readings are those of the read cycle.

#include "device/BumpVerdict.h"
#include "device/Device.h"
#include "journal/JournalRecord.h"
#include "journal/TestCurve.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zor {

// What the test needs of the detector: its values as last read.
struct TestSubject {
    uint8_t address = 0;
    TDevice device;
};

// The cylinder the gas comes from, as the journal remembers it.
struct TestCylinder {
    std::string lot;
    std::string conc; // as on its certificate: "50 %НКПР", "2,2 %об"
    std::string expiry; // "11.06.2027"; empty: not given
    bool expired = false;
};

class FunctionTest {
public:
    enum class Stage { Idle, Ready, GasOn, RemoveGas, Recovering, Done };

    // Sets the test up; the reason it cannot be run (no cylinder, a
    // concentration in another unit), empty when it is Ready.
    std::string Prepare(
        const TestSubject& subject, const TestCylinder& cylinder, const BumpCriteria& criteria, char separator);
    // The gas has been applied: the clock starts at tick.
    void Start(uint32_t tick);
    // The gas has been removed: the recovery is followed from tick.
    void Removed(uint32_t tick);
    // A panel block of the detector at address, decoded at tick.
    void Reading(uint32_t tick, uint8_t address, const TDevice& device);
    // Cuts the test off now: what has not been shown fails, gas not removed
    // included, and the verdict says the test was cut off.
    void Finish();
    // Drops the test (the window closed before it started).
    void Cancel();

    Stage State() const { return stage_; }
    uint8_t Address() const { return subject_.address; }
    const TDevice& Device() const { return subject_.device; }
    const BumpPlan& Plan() const { return plan_; }
    const BumpResult& Result() const { return result_; }
    const std::vector<BumpSample>& Samples() const { return samples_; }
    std::optional<uint32_t> RemovedMs() const { return removedMs_; }
    const std::string& Unit() const { return unit_; }
    const TestCylinder& Cylinder() const { return cylinder_; }
    // What will be judged, one line each: the applied value, the tolerance,
    // the alarm time, whether each threshold can be tested.
    std::vector<std::string> PlanLines() const;
    // What the technician is to do or see now.
    std::string StateText() const;
    // A value in the detector's unit, as the window shows it.
    std::string ValueText(double v) const;

    // The record's details and curve, once Done.
    std::vector<journal::Detail> Details() const;
    journal::TestCurve Curve() const;

    // Told after every change of stage or reading.
    std::function<void()> OnChange;
    // Told once when the test has ended with its verdict.
    std::function<void()> OnDone;

private:
    void Update(bool ended);
    void Changed();

    Stage stage_ = Stage::Idle;
    TestSubject subject_;
    TestCylinder cylinder_;
    BumpPlan plan_;
    BumpResult result_;
    std::string unit_;
    char separator_ = ',';
    uint32_t startTick_ = 0;
    std::vector<BumpSample> samples_;
    std::optional<uint32_t> removedMs_;
};

} // namespace zor
