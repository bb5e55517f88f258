/*
 * Tests the detector window's gas test end to end against a simulated detector on a simulated bus,
 * and also drives FunctionTest directly with hand-built register readings. The fixture opens the
 * window on a detector at address 3 and wires the journal and cylinder settings before the
 * detector is read. The expected order is ActGasTestExecute to prepare, GasTestStart, advancing
 * the loop until RemoveGas, GasTestRemoved, advancing until Done, then GasTestClose. Each finished
 * or cut-off test must leave exactly one journal record with its details and a stored curve.
 * Parameterised suites vary the gas reaching the sensor, the gas type, how a test is cut off and
 * the detector's state bits.
 */
#include "JournalFixture.h"

#include "device/Registers.h"
#include "journal/Operation.h"
#include "journal/TestCurve.h"

#include <gtest/gtest.h>

namespace zor::test {
namespace {

using Stage = FunctionTest::Stage;

// The window's function test against a simulated "ZOR-12" for carbon
// monoxide (thresholds 20 and 100 млн-1, 90 % of a step after 10 s) whose
// test gas the test applies and removes as the technician would.
class GasTestTest : public JournalFixture {
protected:
    // Builds the detector, form and journal, then searches, selects and reads the panel so the
    // detector counts as read. An unread detector is refused, as the test near the end shows.
    // Returns the simulated detector so a test can apply and remove gas on it.
    SimDetector& Open()
    {
        SimDetector& d = bus.add(SimModel::Zor12, 3).gas(24).limits(20, 100).zeroZone(2).responseTime(10000);
        // The serial is checked on the journal record and matched by the overdue test's old
        // records.
        d.serial(6100123);
        MakeForm();
        form->Journal().Attach(store.get(), &clock);
        form->Journal().Settings.technician = "Петров П.П.";
        form->Journal().Settings.cylinderLot = "П-118";
        // "150 ppm" becomes a plan with 150 applied and the detail "150 млн-1". A bare number or
        // %об. is refused by the units test.
        form->Journal().Settings.cylinderConc = "150 ppm";
        SearchUpTo(3);
        Select(3);
        ReadPanel();
        // Drops the frames of search and read so the read-only check sees only the test's own
        // traffic.
        sent.clear();
        return d;
    }
    // Only the last text is kept when labels repeat. Looking up a missing label with operator[]
    // gives an empty string, so an absent detail fails the non-empty checks.
    std::map<std::string, std::string> DetailsOf(const journal::JournalRecord& r)
    {
        std::map<std::string, std::string> out;
        for (const journal::Detail& d : r.details)
            out[d.label] = d.text;
        return out;
    }
};

struct GasRun {
    const char* name;
    uint16_t atSensor; // what reaches the sensor from the cylinder
    bool airBack; // the gas really goes away when removed
    // Expected Result().pass, which must also be the record's success flag.
    bool pass;
    // Only a prefix: the verdict must start with this text.
    const char* verdict;
};

class GasTestRuns : public GasTestTest, public testing::WithParamInterface<GasRun> { };

TEST_P(GasTestRuns, RunsOnTheReadCycleAndIsRecordedWithItsVerdict)
{
    const GasRun& run = GetParam();
    SimDetector& d = Open();
    ASSERT_TRUE(form->ActGasTestExecute());
    FunctionTest& t = form->GasTest();
    ASSERT_EQ(t.State(), Stage::Ready) << form->GasTestProblem();
    EXPECT_EQ(t.Plan().applied, 150);
    EXPECT_EQ(t.Plan().gasClass, GasClass::Toxic);

    // Ticks are counted from before the gas is applied, so the two-minute limit covers the whole
    // test.
    const uint32_t start = loop.tickCount();
    // Gas goes on before the start, so the very first reading can already see it.
    d.applyTestGas(run.atSensor);
    form->GasTestStart();
    EXPECT_TRUE(form->TimerRead().enabled()) << "the test reads by the read cycle";
    // The 5 s added to the settle limit is margin for the read cycle and polling.
    ASSERT_TRUE(loop.advanceUntil([&] { return t.State() == Stage::RemoveGas; }, kSettleLimitMs + 5000));
    // With airBack false the sensor keeps its gas, so recovery fails with "тревога не снялась".
    if (run.airBack)
        d.clearAir();
    form->GasTestRemoved();
    ASSERT_TRUE(loop.advanceUntil([&] { return t.State() == Stage::Done; }, kRecoveryLimitMs + 5000));
    EXPECT_EQ(t.Result().pass, run.pass);
    // Example for the nearly empty cylinder: 99 against 150 applied is (99 − 150) / 150 ≈ −34 %.
    EXPECT_EQ(t.Result().verdict.substr(0, std::string(run.verdict).size()), run.verdict) << t.Result().verdict;
    if (run.pass) {
        EXPECT_LT(loop.tickCount() - start, 120000u) << "a whole test within two minutes";
    }
    // Automatic reading, switched on for the test, goes on while the window
    // is open and goes off with it.
    EXPECT_TRUE(form->TimerRead().enabled());
    form->GasTestClose();
    // Reading was off before the test and the test started it, so closing stops it and the read
    // button returns to ActRenew.
    EXPECT_FALSE(form->TimerRead().enabled());
    EXPECT_EQ(form->BtRead.action(), &form->ActRenew);

    // Reading only: nothing was written to the detector.
    for (const Frame& f : sent)
        EXPECT_TRUE(f[1] == 3 || f[1] == 4) << "function " << int(f[1]);

    const auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    const journal::JournalRecord& r = records[0];
    EXPECT_EQ(r.kind, static_cast<int>(journal::Operation::FunctionTest));
    EXPECT_EQ(r.operation, "Проверка газом");
    EXPECT_EQ(r.success, run.pass);
    EXPECT_EQ(r.result, t.Result().verdict);
    EXPECT_EQ(r.serial, 6100123);
    EXPECT_EQ(r.technician, "Петров П.П.");
    auto details = DetailsOf(r);
    EXPECT_EQ(details["Подано"], "150 млн-1");
    EXPECT_EQ(details["Баллон ПГС, партия"], "П-118");
    EXPECT_EQ(details["Вердикт"], t.Result().verdict);
    // Each of these details must be filled whatever the verdict.
    for (const char* label : { "Допуск", "Показание", "Порог 1 через", "Порог 2 через", "Восстановление" })
        EXPECT_FALSE(details[label].empty()) << label;
    // The curve is stored apart, keyed by record id. It has one point per sample and keeps the
    // removal time and threshold 2.
    const auto curve = journal::ParseCurve(store->Curve(r.id));
    ASSERT_TRUE(curve);
    EXPECT_EQ(curve->points.size(), t.Samples().size());
    EXPECT_EQ(curve->removedMs, t.RemovedMs());
    EXPECT_EQ(curve->limit2, 100);
}

// A full 150 passes, 100 at the sensor fails on the reading, and gas left on fails on recovery.
// The lambda names each case by its name field.
INSTANTIATE_TEST_SUITE_P(Sim, GasTestRuns,
    testing::Values(GasRun { "passes", 150, true, true, "Годен" },
        GasRun { "cylinder_nearly_empty", 100, true, false, "Не годен: показание 99 (-34 %)" },
        GasRun { "gas_left_on", 150, false, false, "Не годен: тревога не снялась" }),
    [](const testing::TestParamInfo<GasRun>& info) { return std::string(info.param.name); });

TEST_F(GasTestTest, TheThresholdsAreTimedFromTheGasAndTheReadingFollowsTheResponse)
{
    SimDetector& d = Open();
    ASSERT_TRUE(form->ActGasTestExecute());
    d.applyTestGas(150);
    form->GasTestStart();
    ASSERT_TRUE(loop.advanceUntil([&] { return form->GasTest().State() == Stage::RemoveGas; }, 60000));
    const BumpResult& r = form->GasTest().Result();
    // 90 % of the step after 10 s: 20 of 150 after about 0.6 s, 100 after
    // about 4.8 s, half after 3 s; each seen with the first panel block
    // after it, within a read cycle (2 s) and the polling of its answer.
    constexpr uint32_t kSeenWithin = 2600;
    ASSERT_TRUE(r.t1 && r.t2 && r.t50 && r.t90);
    EXPECT_LE(*r.t1, 600 + kSeenWithin);
    // Lower bounds hold because a threshold cannot be seen before the reading crosses it. t1 has
    // none, as 600 ms is inside the first cycle.
    EXPECT_GE(*r.t2, 4800u);
    EXPECT_LE(*r.t2, 4800 + kSeenWithin);
    EXPECT_GE(*r.t50, 3000u);
    EXPECT_LE(*r.t50, 3000 + kSeenWithin);
    EXPECT_GE(*r.t90, 10000u);
    EXPECT_LE(*r.t90, 10000 + kSeenWithin);
}

// The alarm time allowed goes by what the gas is: methane, propane, hexane
// and hydrogen are flammable though measured in %об., carbon dioxide is not.
struct ClassCase {
    int gas;
    // Cylinder concentration text in the detector's style, with a decimal comma.
    const char* conc;
    GasClass expected;
    // Expected third line of PlanLines.
    const char* alarmLine;
};

class GasTestClasses : public testing::TestWithParam<ClassCase> { };

// No form or bus here: FunctionTest is prepared from a bare TestSubject, and an empty string from
// Prepare means no problem.
TEST_P(GasTestClasses, TheGasDecidesTheAlarmTime)
{
    const ClassCase& c = GetParam();
    TestSubject subject { 3, {} };
    subject.device.Regs[RegGas] = static_cast<uint16_t>(c.gas);
    FunctionTest t;
    ASSERT_EQ(t.Prepare(subject, { "П-1", c.conc, {}, false }, {}, ','), "");
    EXPECT_EQ(t.Plan().gasClass, c.expected) << Gases[c.gas].Name;
    EXPECT_EQ(t.PlanLines()[2], c.alarmLine);
}

// The unit does not decide the class. "2 %об." is flammable for gas 32 but toxic for gas 4. Names
// are the gas numbers.
INSTANTIATE_TEST_SUITE_P(Gases, GasTestClasses,
    testing::Values(ClassCase { 1, "2,2 %об.", GasClass::Flammable, "Срабатывание порогов: не более 45 с" },
        ClassCase { 0, "50 %об.", GasClass::Flammable, "Срабатывание порогов: не более 45 с" },
        ClassCase { 2, "0,85 %об.", GasClass::Flammable, "Срабатывание порогов: не более 45 с" },
        ClassCase { 3, "0,5 %об.", GasClass::Flammable, "Срабатывание порогов: не более 45 с" },
        ClassCase { 32, "2 %об.", GasClass::Flammable, "Срабатывание порогов: не более 45 с" },
        ClassCase { 6, "50 %НКПР", GasClass::Flammable, "Срабатывание порогов: не более 45 с" },
        ClassCase { 4, "2 %об.", GasClass::Toxic, "Срабатывание порогов: не более 1 мин 30 с" },
        ClassCase { 24, "150 ppm", GasClass::Toxic, "Срабатывание порогов: не более 1 мин 30 с" },
        ClassCase { 23, "15 %об.", GasClass::Oxygen, "Срабатывание порогов: не более 1 мин 00 с" }),
    [](const testing::TestParamInfo<ClassCase>& info) { return std::to_string(info.param.gas); });

TEST_F(GasTestTest, ReadingTheTechnicianHadOnStaysOnAndReadingTheTestStartedStopsWithTheWindow)
{
    SimDetector& d = Open();
    // The span offered after a test that failed goes on with the reading.
    ASSERT_TRUE(form->ActGasTestExecute());
    form->GasTestStart();
    loop.advance(5000);
    // Closing with true leaves reading on, as asserted next.
    form->GasTestClose(true);
    EXPECT_TRUE(form->TimerRead().enabled());
    form->ActReadStopExecute();

    // Unlike the first test, reading is renewed before this test. After a full run the close
    // leaves it on, with the button on ActReadStop.
    form->ActRenewExecute();
    ASSERT_TRUE(form->ActGasTestExecute());
    d.applyTestGas(150);
    form->GasTestStart();
    ASSERT_TRUE(loop.advanceUntil([&] { return form->GasTest().State() == Stage::RemoveGas; }, kSettleLimitMs));
    d.clearAir();
    form->GasTestRemoved();
    ASSERT_TRUE(loop.advanceUntil([&] { return form->GasTest().State() == Stage::Done; }, kRecoveryLimitMs));
    form->GasTestClose();
    EXPECT_TRUE(form->TimerRead().enabled());
    EXPECT_EQ(form->BtRead.action(), &form->ActReadStop);

    // Cut off: the window closes while the gas is on.
    form->ActReadStopExecute();
    ASSERT_TRUE(form->ActGasTestExecute());
    form->GasTestStart();
    loop.advance(5000);
    ASSERT_TRUE(form->TimerRead().enabled());
    form->GasTestClose();
    EXPECT_FALSE(form->TimerRead().enabled());
    EXPECT_EQ(form->BtRead.action(), &form->ActRenew);
}

// Settled with both alarms, the test is cut off with the gas on: the window
// closed or the port lost.
class GasTestCutOff : public GasTestTest, public testing::WithParamInterface<bool> { };

TEST_P(GasTestCutOff, IsRecordedAsCutOffAndNotAsTheDetectorsFault)
{
    const bool portLost = GetParam();
    SimDetector& d = Open();
    ASSERT_TRUE(form->ActGasTestExecute());
    d.applyTestGas(150);
    form->GasTestStart();
    ASSERT_TRUE(loop.advanceUntil([&] { return form->GasTest().State() == Stage::RemoveGas; }, kSettleLimitMs));
    if (portLost) {
        wire.unplug();
        // 500 ms lets the form notice the unplugged port before the checks.
        loop.advance(500);
        ASSERT_FALSE(form->VSModbus.Connected());
    } else {
        form->GasTestClose();
    }
    // Either way the test ends in Done with one failed record, not left hanging in RemoveGas.
    EXPECT_EQ(form->GasTest().State(), Stage::Done);
    const auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FALSE(records[0].success);
    EXPECT_EQ(records[0].result, "Не годен: проверка прервана; газ не снят");
    // The recovery norm given is back to zero within 2 min 00 s.
    EXPECT_EQ(DetailsOf(records[0])["Восстановление"], "газ не снят (норма: до нуля за 2 мин 00 с)");
}

INSTANTIATE_TEST_SUITE_P(By, GasTestCutOff, testing::Bool(),
    [](const testing::TestParamInfo<bool>& info) { return std::string(info.param ? "port_lost" : "window_closed"); });

// A detector in error, warming up or with its output fixed shows no
// concentration, whatever register 3 and the threshold bits hold.
class GasTestNotMeasuring : public testing::TestWithParam<uint16_t> { };

TEST_P(GasTestNotMeasuring, ItsReadingsAreNoReadings)
{
    TestSubject subject { 3, {} };
    subject.device.Serial = 6100123;
    subject.device.Regs[RegGas] = 24;
    subject.device.Regs[RegLimit1] = 20;
    subject.device.Regs[RegLimit2] = 100;
    FunctionTest t;
    ASSERT_EQ(t.Prepare(subject, { "П-1", "150 ppm", {}, false }, {}, ','), "");
    t.Start(0);
    TDevice read = subject.device;
    for (uint32_t ms = 2000; ms <= 40000; ms += 2000) {
        // Removal is signalled before the 30000 ms reading, so that reading and later ones count
        // as after removal.
        if (ms == 30000)
            t.Removed(ms);
        const bool gas = ms < 30000;
        read.Regs[RegConc] = gas ? 150 : 0;
        // The parameter lacks a measuring state, so neither 150 nor the threshold bits count. The
        // first criterion is "нет показаний" and t1 stays unset.
        read.Regs[RegState] = static_cast<uint16_t>(GetParam() | (gas ? StateLimit1 | StateLimit2 : 0));
        t.Reading(ms, 3, read);
    }
    EXPECT_FALSE(t.Result().pass) << t.Result().verdict;
    EXPECT_EQ(t.Result().criteria[0].value, "нет показаний");
    EXPECT_FALSE(t.Result().t1);
}

// 0x0000 has no StateWorks bit; the others add warm-up or a fixed output to it. Names are the
// numeric values.
INSTANTIATE_TEST_SUITE_P(States, GasTestNotMeasuring,
    testing::Values(
        uint16_t { 0x0000 }, uint16_t { StateWorks | StateWarmUp }, uint16_t { StateWorks | StateCurrentFixed }),
    [](const testing::TestParamInfo<uint16_t>& info) { return std::to_string(info.param); });

TEST_F(GasTestTest, ACylinderInAnotherUnitOrNoneIsNamedAndTheTestCannotStart)
{
    Open();
    // A number without its unit ("150" of what?) is not taken for the
    // detector's: the test would judge against a value that may be far off.
    const std::pair<const char*, const char*> cases[] {
        { "2,2 %об.", "Концентрация баллона \"2,2 %об.\" не в единицах прибора (млн-1)." },
        { "150", "Концентрация баллона \"150\" без единицы: укажите её (млн-1)." },
    };
    for (const auto& [conc, problem] : cases) {
        SCOPED_TRACE(conc);
        form->Journal().Settings.cylinderConc = conc;
        // The window still opens but stays Idle with the problem shown, and GasTestStart does
        // nothing.
        ASSERT_TRUE(form->ActGasTestExecute());
        EXPECT_EQ(form->GasTest().State(), Stage::Idle);
        EXPECT_EQ(form->GasTestProblem(), problem);
        form->GasTestStart();
        EXPECT_EQ(form->GasTest().State(), Stage::Idle);
    }
    form->Journal().Settings.cylinderLot.clear();
    // With no cylinder lot the preparation reports it, whatever the concentration.
    EXPECT_NE(form->GasTestPrepare().find("Баллон ПГС не задан"), std::string::npos);
}

TEST_F(GasTestTest, AnUnreadDetectorIsRefusedAsForEveryCommand)
{
    // No ReadPanel here, unlike Open, so the detector was never read.
    bus.add(SimModel::Zor12, 3).gas(24);
    MakeForm();
    SearchUpTo(3);
    Select(3);
    // Refused with exactly one dialog.
    EXPECT_FALSE(form->ActGasTestExecute());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Сначала прочитайте прибор!");
}

TEST_F(GasTestTest, AnOverdueFunctionTestMarksTheDetectorBesideItsCalibration)
{
    journal::JournalRecord old;
    // 150 days before now.
    old.unixTime = clock.now().unixTime - 150 * 86400;
    old.when = "x";
    old.model = "ZOR-12";
    old.serial = 6100123;
    // The same record is appended twice, once as a successful span and once as a successful
    // function test.
    for (journal::Operation op : { journal::Operation::Span, journal::Operation::FunctionTest }) {
        old.kind = static_cast<int>(op);
        old.success = true;
        store->Append(old);
    }
    // Opened after the history is stored, so the device node is built with it.
    Open();
    forms::TreeNode* node = DeviceNode(3);
    ASSERT_NE(node, nullptr);
    EXPECT_NE(node->hint().find("Проверка газом просрочена"), std::string::npos) << node->hint();
    // 150 days makes the function test overdue but not the calibration.
    EXPECT_EQ(node->hint().find("Калибровка"), std::string::npos) << node->hint();
}

} // namespace
} // namespace zor::test
