#include "device/FunctionTestVerdict.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zor;

namespace {

// A detector's readings, one a second as the read cycle brings them: a
// first-order response toward gain x the test gas, the gas removed at
// removeMs, the thresholds reported as the detector reports them (for
// oxygen threshold 1 below its level), threshold 2 held back by alarm2Lag.
struct Series {
    double gain = 1;
    uint32_t t90Ms = 10000;
    uint32_t removeMs = 30000;
    uint32_t endMs = 60000;
    double stuckAt = NAN; // after the removal the reading stays here
    uint32_t alarm2Lag = 0;
};

std::vector<TestSample> Record(const TestPlan& plan, const Series& s)
{
    std::vector<TestSample> out;
    const double k = std::log(10.0) / s.t90Ms;
    const double top = plan.clean + (plan.applied - plan.clean) * s.gain;
    double atRemoval = plan.clean;
    std::optional<uint32_t> over2;
    for (uint32_t ms = 1000; ms <= s.endMs; ms += 1000) {
        double v;
        if (ms < s.removeMs) {
            v = top + (plan.clean - top) * std::exp(-k * ms);
            atRemoval = v;
        } else {
            v = !std::isnan(s.stuckAt) ? s.stuckAt
                                       : plan.clean + (atRemoval - plan.clean) * std::exp(-k * (ms - s.removeMs));
        }
        v = std::round(v * 10) / 10;
        if (plan.gasClass != GasClass::Oxygen && v <= plan.zeroZone)
            v = 0;
        const bool a1 = plan.limit1 > 0 && (plan.gasClass == GasClass::Oxygen ? v <= plan.limit1 : v >= plan.limit1);
        const bool reached2 = plan.limit2 > 0 && v >= plan.limit2;
        if (reached2 && !over2)
            over2 = ms;
        if (!reached2)
            over2.reset();
        out.push_back({ ms, v, a1, over2 && ms >= *over2 + s.alarm2Lag });
    }
    return out;
}

// A flammable gas in %НКПР, oxygen in %об., carbon monoxide in млн-1.
TestPlan Methane()
{
    return { .gasClass = GasClass::Flammable, .applied = 50, .limit1 = 10, .limit2 = 20, .zeroZone = 1, .decimals = 1 };
}

TestPlan Oxygen()
{
    return { .gasClass = GasClass::Oxygen,
        .applied = 15,
        .clean = 20.9,
        .limit1 = 18,
        .limit2 = 23,
        .zeroZone = 0.5,
        .decimals = 1 };
}

TestPlan CarbonMonoxide(double applied)
{
    return { .gasClass = GasClass::Toxic, .applied = applied, .limit1 = 20, .limit2 = 100, .zeroZone = 2 };
}

struct Case {
    const char* name;
    TestPlan plan;
    Series series;
    std::array<Outcome, 4> outcomes; // reading, threshold 1, threshold 2, recovery
    const char* verdict;
};

constexpr Outcome P = Outcome::Pass;
constexpr Outcome F = Outcome::Fail;
constexpr Outcome N = Outcome::NotTested;

class VerdictCases : public testing::TestWithParam<Case> { };

TEST_P(VerdictCases, JudgesTheRecordedSeries)
{
    const Case& c = GetParam();
    const TestResult r = Judge(c.plan, Record(c.plan, c.series), c.series.removeMs, true);
    ASSERT_EQ(r.criteria.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(r.criteria[i].outcome, c.outcomes[i]) << r.criteria[i].name << ": " << r.criteria[i].value;
    EXPECT_TRUE(r.done);
    EXPECT_EQ(r.pass, std::string(c.verdict) == "Годен");
    EXPECT_EQ(r.verdict, c.verdict);
}

INSTANTIATE_TEST_SUITE_P(Series, VerdictCases,
    testing::Values(Case { "passes", Methane(), {}, { P, P, P, P }, "Годен" },
        Case { "reading_low_by_25_percent", Methane(), { .gain = 0.75 }, { F, P, P, P },
            "Не годен: показание 37,5 (-25 %)" },
        Case { "threshold_2_late", Methane(), { .removeMs = 60000, .endMs = 90000, .alarm2Lag = 50000 }, { P, P, F, P },
            "Не годен: порог 2 через 53 с" },
        Case { "never_recovers", Methane(), { .stuckAt = 12 }, { P, P, P, F },
            "Не годен: тревога не снялась, не вернулся к нулю" },
        Case { "oxygen_lowered_by_the_gas", Oxygen(), {}, { P, P, N, P }, "Годен" },
        Case { "test_gas_below_threshold_2", CarbonMonoxide(50), {}, { P, P, N, P }, "Годен" },
        Case { "test_gas_below_both_thresholds", CarbonMonoxide(15), {}, { P, N, N, P }, "Годен" },
        Case { "slow_sensor", CarbonMonoxide(50), { .t90Ms = 500000, .removeMs = 100000, .endMs = 200000 },
            { F, F, N, F },
            "Не годен: показание 18 (-63 %); порог 1 не сработал; ниже порога 1 через 0 с, не вернулся к нулю" }),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(FunctionTestVerdict, WaitsUntilTheReadingSettlesAndTheAlarmsHadTheirTime)
{
    const TestPlan plan = Methane();
    const std::vector<TestSample> all = Record(plan, { .removeMs = 100000 });
    const std::vector<TestSample> first(all.begin(), all.begin() + 4);
    const TestResult rising = Judge(plan, first, std::nullopt, false);
    EXPECT_FALSE(rising.settled);
    EXPECT_EQ(rising.criteria[0].outcome, Outcome::Pending);
    EXPECT_EQ(rising.criteria[2].outcome, Outcome::Pass); // 20 %НКПР reached within 4 s
    EXPECT_FALSE(rising.done);
    EXPECT_TRUE(rising.verdict.empty());

    // 80 % of 50 after 7 s, but still rising; three readings within ±20 %
    // and within 1 of each other: settled at 15 s.
    size_t n = 4;
    while (!Judge(plan, { all.begin(), all.begin() + static_cast<long>(n) }, std::nullopt, false).settled)
        ++n;
    EXPECT_EQ(all[n - 1].ms, 15000u);
    const TestResult settled = Judge(plan, { all.begin(), all.begin() + static_cast<long>(n) }, std::nullopt, false);
    EXPECT_EQ(settled.t50, 4000u);
    EXPECT_EQ(settled.t90, 10000u);
    EXPECT_EQ(settled.criteria[3].outcome, Outcome::Pending); // the gas is still on
}

// The technician removes the gas once told the reading has settled: the
// reading judged is then the one the detector settles at, not one met on
// its way through the tolerance.
struct SettleCase {
    const char* name;
    double gain;
    Outcome reading;
};

class TestSettles : public testing::TestWithParam<SettleCase> { };

TEST_P(TestSettles, TheReadingJudgedIsTheSettledOne)
{
    const SettleCase& c = GetParam();
    const TestPlan plan = Methane();
    const std::vector<TestSample> all = Record(plan, { .gain = c.gain, .removeMs = 200000, .endMs = 200000 });
    size_t n = 1;
    while (n < all.size()
        && !Judge(plan, { all.begin(), all.begin() + static_cast<long>(n) }, std::nullopt, false).settled)
        ++n;
    const TestResult r = Judge(plan, { all.begin(), all.begin() + static_cast<long>(n) }, std::nullopt, false);
    ASSERT_TRUE(r.settled);
    ASSERT_TRUE(r.reading);
    // Within a quarter of the tolerance of where the reading ends.
    EXPECT_NEAR(*r.reading, plan.applied * c.gain, 0.05 * plan.applied * c.gain) << "settled at " << all[n - 1].ms;
    EXPECT_EQ(r.criteria[0].outcome, c.reading) << r.criteria[0].value;
}

INSTANTIATE_TEST_SUITE_P(Gains, TestSettles,
    testing::Values(SettleCase { "right", 1.0, Outcome::Pass }, SettleCase { "low_by_15_percent", 0.85, Outcome::Pass },
        SettleCase { "high_by_25_percent", 1.25, Outcome::Fail },
        SettleCase { "high_by_40_percent", 1.4, Outcome::Fail }),
    [](const testing::TestParamInfo<SettleCase>& info) { return std::string(info.param.name); });

TEST(FunctionTestVerdict, AReadingStuckBelowTheToleranceSettlesWithoutWaitingForTheLimit)
{
    const TestPlan plan = Methane();
    std::vector<TestSample> flat;
    for (uint32_t ms = 1000; ms <= 40000; ms += 1000)
        flat.push_back({ ms, ms < 5000 ? ms / 200.0 : 30.0, true, true });
    EXPECT_TRUE(Judge(plan, flat, std::nullopt, false).settled);
    flat.resize(6); // still rising when cut
    EXPECT_FALSE(Judge(plan, flat, std::nullopt, false).settled);
}

TEST(FunctionTestVerdict, ThresholdsSwitchedOffOrOutOfReachAreNamedNotFailed)
{
    TestPlan plan = CarbonMonoxide(50);
    plan.limit1 = 0;
    const TestResult r = Judge(plan, Record(plan, {}), 30000u, true);
    EXPECT_EQ(r.criteria[1].value, "порог выключен");
    EXPECT_EQ(r.criteria[2].value, "не проверяется: ПГС ниже порога 2");
    const TestPlan oxygen = Oxygen();
    TestPlan enriched = oxygen;
    enriched.applied = 19;
    EXPECT_EQ(Judge(enriched, {}, std::nullopt, true).criteria[1].value, "не проверяется: ПГС выше порога 1");
    EXPECT_FALSE(Reaches2(oxygen));
}

// Oxygen's tolerance is taken of the step from clean air (nitrogen, 0 %об.,
// is a test gas too) and its band stops at threshold 1: a reading that
// stays on the clean side of the alarm does not pass.
struct OxygenBandCase {
    const char* name;
    double applied;
    double reading;
    Outcome outcome;
    const char* limit;
};

class OxygenBand : public testing::TestWithParam<OxygenBandCase> { };

TEST_P(OxygenBand, TheReadingIsJudgedOnTheAlarmSide)
{
    const OxygenBandCase& c = GetParam();
    TestPlan plan = Oxygen();
    plan.applied = c.applied;
    std::vector<TestSample> flat;
    for (uint32_t ms = 1000; ms <= 10000; ms += 1000)
        flat.push_back({ ms, c.reading, c.reading <= plan.limit1, false });
    const TestResult r = Judge(plan, flat, 10000u, false);
    EXPECT_EQ(r.criteria[0].outcome, c.outcome) << r.criteria[0].value;
    EXPECT_EQ(r.criteria[0].limit, c.limit);
}

INSTANTIATE_TEST_SUITE_P(Readings, OxygenBand,
    testing::Values(OxygenBandCase { "at_the_gas", 15, 15.2, Outcome::Pass, "от 13,8 до 16,2" },
        OxygenBandCase { "off_by_a_third_of_the_step", 15, 17, Outcome::Fail, "от 13,8 до 16,2" },
        OxygenBandCase { "gas_by_threshold_1_read_above_it", 17.5, 18.1, Outcome::Fail, "от 16,8 до 18,0" },
        OxygenBandCase { "gas_by_threshold_1_read_at_it", 17.5, 17.9, Outcome::Pass, "от 16,8 до 18,0" },
        OxygenBandCase { "nitrogen", 0, 0.4, Outcome::Pass, "от 0,0 до 4,2" }),
    [](const testing::TestParamInfo<OxygenBandCase>& info) { return std::string(info.param.name); });

TEST(FunctionTestVerdict, OxygenRecoversUpwardAndSaysSo)
{
    const TestPlan plan = Oxygen();
    const TestResult r = Judge(plan, Record(plan, {}), 30000u, true);
    const Criterion& recovery = r.criteria[3];
    EXPECT_EQ(recovery.outcome, Outcome::Pass) << recovery.value;
    EXPECT_TRUE(recovery.value.starts_with("выше порога 1 через ")) << recovery.value;
    EXPECT_NE(recovery.value.find(", к 20,9 %об. через "), std::string::npos) << recovery.value;
    EXPECT_EQ(recovery.limit, "выше порога 1 и к 20,9 %об. за 2 мин 00 с");
    // Stuck low: not back to clean air, and said in oxygen's words.
    const TestResult stuck = Judge(plan, Record(plan, { .stuckAt = 19 }), 30000u, true);
    EXPECT_EQ(stuck.criteria[3].outcome, Outcome::Fail);
    EXPECT_EQ(stuck.criteria[3].value.substr(stuck.criteria[3].value.find(", ")), ", не вернулся к 20,9 %об.");
}

// The gas applied after "Пуск" cannot bring the reading half way to it
// within the first read cycle; gas that reached the sensor before the press
// (a reading of clean air taken before the valve opened, cycles missed
// since) can.
struct EarlyCase {
    const char* name;
    TestPlan plan;
    uint32_t gasOnMs; // how long before the press the gas reached the sensor
    uint32_t firstMs; // the first reading after the press
    std::optional<uint32_t> found; // the reading that gives it away
};

class GasBeforeStart : public testing::TestWithParam<EarlyCase> { };

TEST_P(GasBeforeStart, IsSeenInTheFirstReadingsAfterThePress)
{
    const EarlyCase& c = GetParam();
    std::vector<TestSample> readings;
    for (const TestSample& s : Record(c.plan, { .removeMs = 60000 + c.gasOnMs, .endMs = 60000 + c.gasOnMs }))
        if (s.ms >= c.gasOnMs + c.firstMs && (s.ms - c.gasOnMs - c.firstMs) % 2000 == 0)
            readings.push_back({ s.ms - c.gasOnMs, s.value, s.alarm1, s.alarm2 });
    const std::optional<TestSample> early = RoseBeforeStart(c.plan, readings);
    EXPECT_EQ(early.has_value(), c.found.has_value());
    if (early && c.found) {
        EXPECT_EQ(early->ms, *c.found);
    }
}

INSTANTIATE_TEST_SUITE_P(Readings, GasBeforeStart,
    testing::Values(EarlyCase { "gas_after_the_press", Methane(), 0, 1000, std::nullopt },
        EarlyCase { "gas_after_the_press_read_late", Methane(), 0, 2000, std::nullopt },
        EarlyCase { "gas_4_s_before", Methane(), 4000, 1000, 1000u },
        EarlyCase { "gas_5_s_before_read_late", Methane(), 5000, 2000, 2000u },
        EarlyCase { "oxygen_gas_4_s_before", Oxygen(), 4000, 1000, 1000u },
        EarlyCase { "oxygen_gas_after_the_press", Oxygen(), 0, 2000, std::nullopt },
        EarlyCase { "first_reading_after_a_pause", Methane(), 0, 5000, std::nullopt }),
    [](const testing::TestParamInfo<EarlyCase>& info) { return std::string(info.param.name); });

TEST(FunctionTestVerdict, CleanAirIsTheZeroZoneOrOxygensOwnLevel)
{
    EXPECT_TRUE(CleanAir(Methane(), 1));
    EXPECT_FALSE(CleanAir(Methane(), 1.1));
    EXPECT_TRUE(CleanAir(Oxygen(), 20.6));
    EXPECT_TRUE(CleanAir(Oxygen(), 21.2));
    EXPECT_FALSE(CleanAir(Oxygen(), 20.4));
    EXPECT_FALSE(CleanAir(Oxygen(), 0));
}

TEST(FunctionTestVerdict, SecondsAreWrittenAsTheWindowShowsThem)
{
    EXPECT_EQ(SecondsText(0), "0 с");
    EXPECT_EQ(SecondsText(44600), "45 с");
    EXPECT_EQ(SecondsText(65000), "1 мин 05 с");
    EXPECT_EQ(SecondsText(120000), "2 мин 00 с");
}

} // namespace
