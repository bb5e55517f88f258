#pragma once
// "Проверка газом": the function test of one detector with test gas from a
// cylinder. Prepared for the selected detector as last read (what the gas
// can test, in the detector's unit, and by which criteria), it watches the
// readings until one taken just now shows clean air with no threshold
// reported; only then may the technician start it. The press starts the
// clock and the gas is applied after it, so the valve's seconds count
// against the detector, never for it. It takes every reading automatic
// reading brings, asks for the gas to be removed once the reading has
// settled, follows the recovery and ends with the verdict. Nothing is sent
// to the detector for it: the readings are those of the read cycle.

#include "device/Device.h"
#include "device/FunctionTestVerdict.h"
#include "journal/JournalRecord.h"
#include "journal/TestCurve.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zor::work {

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
        const TestSubject& subject, const TestCylinder& cylinder, const TestCriteria& criteria, char separator);
    // Why the test cannot start at tick: no reading taken within
    // kFreshReadingMs, or one that is not of clean air or reports a
    // threshold; what to do is said with it. Empty when it can.
    std::string StartProblem(uint32_t tick) const;
    // The clock starts at tick, the gas to be applied next; false (and
    // StateText saying why) when StartProblem is not empty.
    bool Start(uint32_t tick);
    // The technician declined to start, for this reason (StateText says it
    // until the next reading).
    void Declined(std::string why);
    // The gas has been removed: the recovery is followed from tick.
    void Removed(uint32_t tick);
    // A panel block of the detector at address, decoded at tick.
    void Reading(uint32_t tick, uint8_t address, const TDevice& device);
    // Cuts the test off now. A criterion already failed makes the detector
    // fail; otherwise the test was not finished (Interrupted) and the
    // verdict says where it stopped. Before the start (the link lost), the
    // reading it would start from is dropped: no reading can follow it.
    void Finish();
    // Drops the test (the window closed before it started).
    void Cancel();

    Stage State() const { return stage_; }
    uint8_t Address() const { return subject_.address; }
    const TDevice& Device() const { return subject_.device; }
    // The detector as read in clean air just before the start: the values
    // before the test.
    const TDevice& Before() const { return before_; }
    bool Running() const { return stage_ == Stage::GasOn || stage_ == Stage::RemoveGas || stage_ == Stage::Recovering; }
    // Cut off before its verdict was in.
    bool Interrupted() const { return interrupted_; }
    const TestPlan& Plan() const { return plan_; }
    const TestResult& Result() const { return result_; }
    const std::vector<TestSample>& Samples() const { return samples_; }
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

    // How recent the reading the test starts from must be: a read cycle
    // and the answer's way back, with room for one late answer.
    static constexpr uint32_t kFreshReadingMs = 5000;

private:
    struct Baseline {
        uint32_t tick = 0;
        TDevice device;
        std::optional<TestSample> sample; // none: not measuring
    };
    void Update(bool cutOff);
    void CutOff();
    // The reading early shows the gas was on before the press.
    void GasBeforeStart(const TestSample& early);
    void Changed();
    // The reading's value and thresholds, none when the detector measures
    // nothing (in error, warming up, output fixed).
    std::optional<TestSample> SampleOf(uint32_t ms, const TDevice& device) const;
    // What is wrong with the reading to start from; empty when clean.
    std::string BaselineProblem() const;

    Stage stage_ = Stage::Idle;
    TestSubject subject_;
    TestCylinder cylinder_;
    TestPlan plan_;
    TestResult result_;
    std::string unit_;
    char separator_ = ',';
    uint32_t startTick_ = 0;
    std::vector<TestSample> samples_;
    std::optional<uint32_t> removedMs_;
    std::optional<Baseline> baseline_;
    TDevice before_;
    double beforeValue_ = 0;
    std::string declined_;
    bool interrupted_ = false;
    bool gasBeforeStart_ = false;
};

} // namespace zor::work
