#pragma once
// The judgement of a function test with test gas: the readings of a detector
// from the moment the gas was applied, through its removal, judged against
// what the gas should show. The reading must come within a tolerance of the
// applied value, each threshold the gas can reach must be reported within
// the time allowed for the gas's class, and the detector must come back to
// clean air. Times are milliseconds since the gas was applied; values are in
// the unit the detector has in use.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zor {

enum class GasClass { Flammable, Toxic, Oxygen };

// "горючий газ", "токсичный газ", "кислород".
std::string_view GasClassText(GasClass c);

// What a site judges by; the defaults are the usual figures for fixed gas
// warning equipment: the reading within ±20 % of the test gas, the alarm
// within 45 s for flammable gas, 90 s for toxic gas and 60 s for oxygen.
struct TestCriteria {
    double tolerancePct = 20;
    std::array<uint32_t, 3> alarmSec { 45, 90, 60 }; // by GasClass
};
// Where the default figures come from, named in the window and the record.
constexpr std::string_view kCriteriaSource = "DGUV T 023, рекомендации изготовителей";

struct TestPlan {
    GasClass gasClass = GasClass::Flammable;
    double applied = 0; // the test gas, in the detector's unit
    double clean = 0; // the reading in clean air (20.9 for oxygen)
    double limit1 = 0; // 0: the threshold is switched off
    double limit2 = 0;
    double zeroZone = 0;
    int decimals = 0;
    TestCriteria criteria {};
};

// Whether the test gas can trip threshold 1 (2): a gas below a threshold
// (for oxygen, above threshold 1) cannot test it.
bool Reaches1(const TestPlan& plan);
bool Reaches2(const TestPlan& plan);
uint32_t AlarmLimitMs(const TestPlan& plan);

// A reading of clean air: for oxygen within 2 % of 20.9 %об., for the
// other gases within the zero zone.
bool CleanAir(const TestPlan& plan, double value);

// The readings that pass under the test gas: the gas ± the tolerance, taken
// of the step from clean air to the gas. For oxygen the band stops at
// threshold 1 when the gas reaches it: a reading that stays on the clean
// side of the alarm cannot pass.
struct ToleranceBand {
    double lo = 0;
    double hi = 0;
};
ToleranceBand BandOf(const TestPlan& plan);

struct TestSample {
    uint32_t ms = 0;
    double value = 0;
    bool alarm1 = false; // register 1 bit 8 (for oxygen: below threshold 1)
    bool alarm2 = false; // register 1 bit 9
};

enum class Outcome { Pending, Pass, Fail, NotTested };

struct Criterion {
    std::string name; // "Показание", "Порог 1 через", "Порог 2 через", "Восстановление"
    std::string value;
    std::string limit;
    Outcome outcome = Outcome::Pending;
    std::string brief {}; // what the verdict says of it when it fails
};

struct TestResult {
    std::optional<uint32_t> t50, t90; // to 50 % and 90 % of the step
    std::optional<uint32_t> t1, t2; // thresholds reported
    std::optional<double> reading; // the reading judged: the last while gas was on
    // The reading has settled: within the tolerance and no longer moving
    // for a few readings, no longer moving outside it, or at the time limit.
    bool settled = false;
    std::optional<uint32_t> below1, zero; // after the removal
    // The reading, threshold 1, threshold 2, the recovery.
    std::vector<Criterion> criteria;
    bool done = false; // nothing pending
    bool pass = false;
    std::string verdict; // "Годен", "Не годен: …"; empty until done
};

// How many readings in a row make the reading steady.
constexpr size_t kSteadyReadings = 3;
// The longest the gas is left on, and the recovery waited for.
constexpr uint32_t kSettleLimitMs = 120000;
constexpr uint32_t kRecoveryLimitMs = 120000;

// The gas applied after "Пуск" cannot bring the reading half way to it
// within this long (a read cycle and its answer): a reading that has gone
// so far so soon shows gas that reached the sensor before the press.
constexpr uint32_t kGasBeforeStartMs = 2500;
// That reading, none when there is none.
std::optional<TestSample> RoseBeforeStart(const TestPlan& plan, const std::vector<TestSample>& samples);

// The briefs of the criteria that failed, "; " between them.
std::string FailedText(const std::vector<Criterion>& criteria);

// samples: in time order; removedMs: when the gas was removed, none while
// it is on; ended: the test is over, so what is still pending fails.
TestResult Judge(const TestPlan& plan, const std::vector<TestSample>& samples, std::optional<uint32_t> removedMs,
    bool ended, char separator = ',');

// "12 с", "1 мин 05 с".
std::string SecondsText(uint32_t ms);

} // namespace zor
