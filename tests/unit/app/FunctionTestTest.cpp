#include "JournalFixture.h"

#include "device/Registers.h"
#include "journal/Operation.h"
#include "journal/TestCurve.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zor::test {
namespace {

using Stage = work::FunctionTest::Stage;

// The window's function test against a simulated "ZOR-12" for carbon
// monoxide (thresholds 20 and 100 млн-1, 90 % of a step after 10 s) whose
// test gas the test applies and removes as the technician would.
class FunctionTestTest : public JournalFixture {
protected:
    SimDetector& Open()
    {
        SimDetector& d = bus.add(SimModel::Zor12, 3).gas(24).limits(20, 100).zeroZone(2).responseTime(10000);
        d.serial(6100123);
        return Open(d, "150 ppm");
    }
    // The window on the detector d at address 3, read, with a cylinder of
    // conc and a technician set.
    SimDetector& Open(SimDetector& d, const char* conc)
    {
        MakeForm();
        form->Journal().Attach(store.get(), &clock);
        form->Journal().Settings.technician = "Петров П.П.";
        form->Journal().Settings.cylinderLot = "П-118";
        form->Journal().Settings.cylinderConc = conc;
        SearchUpTo(3);
        Select(3);
        ReadPanel();
        sent.clear();
        return d;
    }
    // The gas on until the reading settles, then off until the verdict.
    bool RunGas(SimDetector& d, uint16_t gas)
    {
        d.applyTestGas(gas);
        if (!loop.advanceUntil([&] { return form->Test().State() == Stage::RemoveGas; }, kSettleLimitMs))
            return false;
        d.clearAir();
        form->FunctionTestRemoved();
        return loop.advanceUntil([&] { return form->Test().State() == Stage::Done; }, kRecoveryLimitMs);
    }
    // "Пуск" once the read cycle has brought a reading of clean air.
    bool StartWhenClean(uint32_t withinMs = 10000)
    {
        return loop.advanceUntil([&] { return form->FunctionTestStart(); }, withinMs);
    }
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
    bool pass;
    const char* verdict;
};

class FunctionTestRuns : public FunctionTestTest, public testing::WithParamInterface<GasRun> { };

TEST_P(FunctionTestRuns, RunsOnTheReadCycleAndIsRecordedWithItsVerdict)
{
    const GasRun& run = GetParam();
    SimDetector& d = Open();
    ASSERT_TRUE(form->ActFunctionTestExecute());
    work::FunctionTest& t = form->Test();
    ASSERT_EQ(t.State(), Stage::Ready) << form->FunctionTestProblem();
    EXPECT_EQ(t.Plan().applied, 150);
    EXPECT_EQ(t.Plan().gasClass, GasClass::Toxic);

    EXPECT_TRUE(form->ReadCycle().TimerRead().enabled()) << "the test reads by the read cycle";
    ASSERT_TRUE(StartWhenClean());
    const uint32_t start = loop.tickCount();
    d.applyTestGas(run.atSensor);
    ASSERT_TRUE(loop.advanceUntil([&] { return t.State() == Stage::RemoveGas; }, kSettleLimitMs + 5000));
    if (run.airBack)
        d.clearAir();
    form->FunctionTestRemoved();
    ASSERT_TRUE(loop.advanceUntil([&] { return t.State() == Stage::Done; }, kRecoveryLimitMs + 5000));
    EXPECT_EQ(t.Result().pass, run.pass);
    EXPECT_EQ(t.Result().verdict.substr(0, std::string(run.verdict).size()), run.verdict) << t.Result().verdict;
    if (run.pass) {
        EXPECT_LT(loop.tickCount() - start, 120000u) << "a whole test within two minutes";
    }
    // Automatic reading, switched on for the test, goes on while the window
    // is open and goes off with it.
    EXPECT_TRUE(form->ReadCycle().TimerRead().enabled());
    form->FunctionTestClose();
    EXPECT_FALSE(form->ReadCycle().TimerRead().enabled());
    EXPECT_EQ(form->ReadCycle().BtRead.action(), &form->ReadCycle().ActRenew);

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
    for (const char* label : { "Допуск", "Показание", "Порог 1 через", "Порог 2 через", "Восстановление" })
        EXPECT_FALSE(details[label].empty()) << label;
    const auto curve = journal::ParseCurve(store->Curve(r.id));
    ASSERT_TRUE(curve);
    EXPECT_EQ(curve->points.size(), t.Samples().size());
    EXPECT_EQ(curve->removedMs, t.RemovedMs());
    EXPECT_EQ(curve->limit2, 100);
}

INSTANTIATE_TEST_SUITE_P(Sim, FunctionTestRuns,
    testing::Values(GasRun { "passes", 150, true, true, "Годен" },
        GasRun { "cylinder_nearly_empty", 100, true, false, "Не годен: показание 99 (-34 %)" },
        GasRun { "gas_left_on", 150, false, false, "Не годен: тревога не снялась" }),
    [](const testing::TestParamInfo<GasRun>& info) { return std::string(info.param.name); });

TEST_F(FunctionTestTest, TheThresholdsAreTimedFromTheGasAndTheReadingFollowsTheResponse)
{
    SimDetector& d = Open();
    ASSERT_TRUE(form->ActFunctionTestExecute());
    ASSERT_TRUE(StartWhenClean());
    d.applyTestGas(150);
    ASSERT_TRUE(loop.advanceUntil([&] { return form->Test().State() == Stage::RemoveGas; }, 60000));
    const TestResult& r = form->Test().Result();
    // 90 % of the step after 10 s: 20 of 150 after about 0.6 s, 100 after
    // about 4.8 s, half after 3 s; each seen with the first panel block
    // after it, within a read cycle (2 s) and the polling of its answer.
    constexpr uint32_t kSeenWithin = 2600;
    ASSERT_TRUE(r.t1 && r.t2 && r.t50 && r.t90);
    EXPECT_LE(*r.t1, 600 + kSeenWithin);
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
    const char* conc;
    GasClass expected;
    const char* alarmLine;
};

class FunctionTestClasses : public testing::TestWithParam<ClassCase> { };

TEST_P(FunctionTestClasses, TheGasDecidesTheAlarmTime)
{
    const ClassCase& c = GetParam();
    work::TestSubject subject { 3, {} };
    subject.device.Regs[RegGas] = static_cast<uint16_t>(c.gas);
    work::FunctionTest t;
    ASSERT_EQ(t.Prepare(subject, { "П-1", c.conc, {}, false }, {}, ','), "");
    EXPECT_EQ(t.Plan().gasClass, c.expected) << Gases[c.gas].Name;
    EXPECT_EQ(t.PlanLines()[2], c.alarmLine);
}

INSTANTIATE_TEST_SUITE_P(Gases, FunctionTestClasses,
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

TEST_F(FunctionTestTest, ReadingTheTechnicianHadOnStaysOnAndReadingTheTestStartedStopsWithTheWindow)
{
    SimDetector& d = Open();
    // The span offered after a test that failed goes on with the reading.
    ASSERT_TRUE(form->ActFunctionTestExecute());
    ASSERT_TRUE(StartWhenClean());
    loop.advance(5000);
    form->FunctionTestClose(true);
    EXPECT_TRUE(form->ReadCycle().TimerRead().enabled());
    form->ReadCycle().ActReadStopExecute();

    form->ReadCycle().ActRenewExecute();
    ASSERT_TRUE(form->ActFunctionTestExecute());
    ASSERT_TRUE(StartWhenClean());
    ASSERT_TRUE(RunGas(d, 150));
    form->FunctionTestClose();
    EXPECT_TRUE(form->ReadCycle().TimerRead().enabled());
    EXPECT_EQ(form->ReadCycle().BtRead.action(), &form->ReadCycle().ActReadStop);

    // Cut off: the window closes while the gas is on.
    form->ReadCycle().ActReadStopExecute();
    ASSERT_TRUE(form->ActFunctionTestExecute());
    EXPECT_TRUE(form->ReadCycle().TimerRead().enabled())
        << "on from the window's opening: the test starts from a fresh reading";
    ASSERT_TRUE(StartWhenClean());
    loop.advance(5000);
    ASSERT_TRUE(form->ReadCycle().TimerRead().enabled());
    form->FunctionTestClose();
    EXPECT_FALSE(form->ReadCycle().TimerRead().enabled());
    EXPECT_EQ(form->ReadCycle().BtRead.action(), &form->ReadCycle().ActRenew);
}

// Settled with both alarms, the test is cut off with the gas on: the window
// closed or the port lost.
class FunctionTestCutOff : public FunctionTestTest, public testing::WithParamInterface<bool> { };

TEST_P(FunctionTestCutOff, IsRecordedAsCutOffAndNotAsTheDetectorsFault)
{
    const bool portLost = GetParam();
    SimDetector& d = Open();
    ASSERT_TRUE(form->ActFunctionTestExecute());
    ASSERT_TRUE(StartWhenClean());
    d.applyTestGas(150);
    ASSERT_TRUE(loop.advanceUntil([&] { return form->Test().State() == Stage::RemoveGas; }, kSettleLimitMs));
    if (portLost) {
        wire.unplug();
        loop.advance(500);
        ASSERT_FALSE(form->Line().Link().Connected());
    } else {
        form->FunctionTestClose();
    }
    EXPECT_EQ(form->Test().State(), Stage::Done);
    EXPECT_TRUE(form->Test().Interrupted());
    const auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FALSE(records[0].success);
    EXPECT_FALSE(records[0].finished);
    EXPECT_EQ(records[0].result, "Проверка прервана: газ не снят");
    EXPECT_EQ(journal::OutcomeText(records[0]), "прервана");
    EXPECT_EQ(journal::ResultText(records[0]), "Проверка прервана: газ не снят");
    EXPECT_EQ(DetailsOf(records[0])["Восстановление"], "газ не снят");
    // Over as it was written: not shown as still running while this run
    // lasts, and on its way to the company's journal now.
    EXPECT_FALSE(store->BeingWritten(records[0]));
    const auto unsent = store->Unsent(10);
    ASSERT_EQ(unsent.size(), 1u);
    EXPECT_EQ(unsent[0].id, records[0].id);
}

INSTANTIATE_TEST_SUITE_P(By, FunctionTestCutOff, testing::Bool(),
    [](const testing::TestParamInfo<bool>& info) { return std::string(info.param ? "port_lost" : "window_closed"); });

// A detector in error, warming up or with its output fixed shows no
// concentration, whatever register 3 and the threshold bits hold.
class FunctionTestNotMeasuring : public testing::TestWithParam<uint16_t> { };

TEST_P(FunctionTestNotMeasuring, ItsReadingsAreNoReadings)
{
    work::TestSubject subject { 3, {} };
    subject.device.Serial = 6100123;
    subject.device.Regs[RegGas] = 24;
    subject.device.Regs[RegLimit1] = 20;
    subject.device.Regs[RegLimit2] = 100;
    work::FunctionTest t;
    ASSERT_EQ(t.Prepare(subject, { "П-1", "150 ppm", {}, false }, {}, ','), "");
    TDevice read = subject.device;
    read.Regs[RegState] = StateWorks;
    t.Reading(0, 3, read);
    ASSERT_TRUE(t.Start(0)) << t.StateText();
    for (uint32_t ms = 2000; ms <= 40000; ms += 2000) {
        if (ms == 30000)
            t.Removed(ms);
        const bool gas = ms < 30000;
        read.Regs[RegConc] = gas ? 150 : 0;
        read.Regs[RegState] = static_cast<uint16_t>(GetParam() | (gas ? StateLimit1 | StateLimit2 : 0));
        t.Reading(ms, 3, read);
    }
    EXPECT_FALSE(t.Result().pass) << t.Result().verdict;
    EXPECT_EQ(t.Result().criteria[0].value, "нет показаний");
    EXPECT_FALSE(t.Result().t1);
}

INSTANTIATE_TEST_SUITE_P(States, FunctionTestNotMeasuring,
    testing::Values(
        uint16_t { 0x0000 }, uint16_t { StateWorks | StateWarmUp }, uint16_t { StateWorks | StateCurrentFixed }),
    [](const testing::TestParamInfo<uint16_t>& info) { return std::to_string(info.param); });

TEST_F(FunctionTestTest, ACylinderInAnotherUnitOrNoneIsNamedAndTheTestCannotStart)
{
    Open();
    form->Journal().Settings.cylinderConc = "150";
    ASSERT_TRUE(form->ActFunctionTestExecute());
    EXPECT_EQ(form->Test().State(), Stage::Idle);
    EXPECT_TRUE(
        form->FunctionTestProblem().starts_with("Концентрация баллона \"150\" без единицы измерения: укажите её"))
        << form->FunctionTestProblem();
    form->Journal().Settings.cylinderConc = "2,2 %об.";
    EXPECT_EQ(form->FunctionTestPrepare(), "Концентрация баллона \"2,2 %об.\" не в единицах прибора (млн-1).");
    form->FunctionTestStart();
    EXPECT_EQ(form->Test().State(), Stage::Idle);
    form->Journal().Settings.cylinderLot.clear();
    EXPECT_NE(form->FunctionTestPrepare().find("Баллон ПГС не задан"), std::string::npos);
}

// The detector already reads the test gas when the window opens (the demo
// bus's own gas cycle, a valve left open): "Пуск" is refused with the
// reason and what to do, until a reading taken just now shows clean air
// with no threshold; the values before the test are that reading's.
TEST_F(FunctionTestTest, StartsOnlyFromAReadingOfCleanAirTakenJustNow)
{
    SimDetector& d = Open();
    d.applyTestGas(150);
    form->ReadCycle().ActRenewExecute();
    const auto state = [&] { return form->DevList().at(3)->Regs[RegState]; };
    const auto conc = [&] { return form->DevList().at(3)->Regs[RegConc]; };
    ASSERT_TRUE(loop.advanceUntil([&] { return (state() & StateLimit2) != 0; }, 30000));
    ASSERT_TRUE(form->ActFunctionTestExecute());
    work::FunctionTest& t = form->Test();
    ASSERT_EQ(t.State(), Stage::Ready);
    loop.advance(2500);
    EXPECT_FALSE(form->FunctionTestStart());
    EXPECT_EQ(t.State(), Stage::Ready);
    EXPECT_TRUE(t.StateText().starts_with("Прибор сообщает порог 2 (показание ")) << t.StateText();
    EXPECT_NE(t.StateText().find("Снимите газ, проветрите датчик и дождитесь, пока показание вернётся в нулевую зону"),
        std::string::npos)
        << t.StateText();

    // Below the thresholds, above the zero zone: not yet.
    d.clearAir();
    ASSERT_TRUE(loop.advanceUntil(
        [&] { return conc() > 2 && conc() < 20 && (state() & (StateLimit1 | StateLimit2)) == 0; }, 60000));
    EXPECT_FALSE(form->FunctionTestStart());
    EXPECT_NE(
        t.StateText().find(" вне нулевой зоны (до 2 млн-1): проверка начинается в чистом воздухе."), std::string::npos)
        << t.StateText();

    ASSERT_TRUE(loop.advanceUntil([&] { return conc() <= 2; }, 60000));
    EXPECT_EQ(t.StateText(),
        "Прибор в чистом воздухе (" + std::to_string(conc())
            + " млн-1). Нажмите «Пуск» и сразу подайте газ: время отсчитывается от нажатия.");
    const uint16_t before = conc();
    ASSERT_TRUE(form->FunctionTestStart());
    EXPECT_EQ(t.Before().Regs[RegConc], before);
    EXPECT_EQ(t.Before().Regs[RegState] & (StateLimit1 | StateLimit2), 0);

    // The clock runs from the press: the seconds before the valve opens
    // count against the detector.
    loop.advance(6000);
    d.applyTestGas(150);
    ASSERT_TRUE(loop.advanceUntil([&] { return t.State() == Stage::RemoveGas; }, kSettleLimitMs));
    ASSERT_TRUE(t.Result().t1);
    EXPECT_GE(*t.Result().t1, 6000u);
    d.clearAir();
    form->FunctionTestRemoved();
    ASSERT_TRUE(loop.advanceUntil([&] { return t.State() == Stage::Done; }, kRecoveryLimitMs));
    const auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    auto details = DetailsOf(records[0]);
    EXPECT_EQ(details["Отсчёт времени"], "от нажатия «Пуск», газ подан после него");
    EXPECT_EQ(
        details["Показание перед пуском"], std::to_string(before) + " млн-1 (чистый воздух, пороги не сработали)");
    const auto found = std::find_if(records[0].readings.begin(), records[0].readings.end(),
        [](const journal::Reading& x) { return x.name == "Концентрация"; });
    ASSERT_NE(found, records[0].readings.end());
    EXPECT_EQ(found->found, std::to_string(before));
}

// The valve opened just after a reading of clean air, the next cycles went
// unanswered, "Пуск" pressed while that reading was still fresh: the first
// reading after the press is already most of the way to the gas. Timed from
// the press, the thresholds would come "через 1 с" and pass; the test is cut
// off and recorded so, nothing judged.
TEST_F(FunctionTestTest, GasAppliedBeforeTheStartIsNotTimedFromThePress)
{
    SimDetector& d = Open();
    ASSERT_TRUE(form->ActFunctionTestExecute());
    work::FunctionTest& t = form->Test();
    ASSERT_TRUE(loop.advanceUntil([&] { return form->FunctionTestStartProblem().empty(); }, 10000));
    d.silent(true);
    d.applyTestGas(150);
    loop.advance(4500);
    d.silent(false);
    ASSERT_TRUE(form->FunctionTestStart()) << t.StateText();
    ASSERT_TRUE(loop.advanceUntil([&] { return t.State() == Stage::Done; }, 3000)) << t.StateText();
    EXPECT_FALSE(t.Result().pass);
    EXPECT_TRUE(t.Interrupted());
    EXPECT_TRUE(t.Result().verdict.starts_with("Проверка прервана: газ подан до нажатия «Пуск» (показание "))
        << t.Result().verdict;
    for (const Criterion& c : t.Result().criteria)
        EXPECT_TRUE(c.outcome == Outcome::Pending || c.outcome == Outcome::NotTested) << c.name << ": " << c.value;

    const auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FALSE(records[0].success);
    EXPECT_FALSE(records[0].finished);
    EXPECT_EQ(journal::OutcomeText(records[0]), "прервана");
    auto details = DetailsOf(records[0]);
    EXPECT_EQ(details["Отсчёт времени"], "от нажатия «Пуск»; газ дошёл до датчика раньше, времена не оценены");
    EXPECT_EQ(details["Порог 1 через"].find("норма"), std::string::npos) << details["Порог 1 через"];
}

// The port lost after a reading of clean air: that reading is still
// recent, but no reading of the test can follow it; "Пуск" waits for the
// next one.
TEST_F(FunctionTestTest, APortLostLeavesNoReadingToStartFrom)
{
    Open();
    ASSERT_TRUE(form->ActFunctionTestExecute());
    ASSERT_TRUE(loop.advanceUntil([&] { return form->FunctionTestStartProblem().empty(); }, 10000));
    wire.unplug();
    loop.advance(500);
    ASSERT_FALSE(form->Line().Link().Connected());
    EXPECT_FALSE(form->FunctionTestStart());
    EXPECT_EQ(form->Test().State(), Stage::Ready);
    EXPECT_TRUE(form->Test().StateText().starts_with("Ожидание показания прибора")) << form->Test().StateText();
    EXPECT_EQ(Records().size(), 0u);
}

// What keeps a prepared test from starting, judged on the reading the read
// cycle brought last (at 1 s) when "Пуск" is pressed.
struct StartCase {
    const char* name;
    int gas;
    const char* conc;
    uint16_t reading; // register units
    uint16_t state;
    uint32_t pressedMs; // 0: before any reading
    const char* problem; // its start; empty: it starts
};

class FunctionTestStartFrom : public testing::TestWithParam<StartCase> { };

TEST_P(FunctionTestStartFrom, TheReadingJustTakenInCleanAir)
{
    const StartCase& c = GetParam();
    work::TestSubject subject { 3, {} };
    subject.device.Serial = 6100123;
    subject.device.Regs[RegGas] = static_cast<uint16_t>(c.gas);
    subject.device.Regs[RegZeroZone] = c.gas == GasOxygen ? 50 : 2;
    subject.device.Regs[RegLimit1] = c.gas == GasOxygen ? 1800 : 20;
    subject.device.Regs[RegLimit2] = c.gas == GasOxygen ? 2300 : 100;
    work::FunctionTest t;
    ASSERT_EQ(t.Prepare(subject, { "П-1", c.conc, {}, false }, {}, ','), "");
    TDevice read = subject.device;
    read.Regs[RegConc] = c.reading;
    read.Regs[RegState] = c.state;
    if (c.pressedMs > 0)
        t.Reading(1000, 3, read);
    const std::string problem = t.StartProblem(c.pressedMs);
    EXPECT_TRUE(problem.starts_with(c.problem)) << problem;
    EXPECT_EQ(problem.empty(), std::string(c.problem).empty()) << problem;
    EXPECT_EQ(t.Start(c.pressedMs), problem.empty());
    EXPECT_EQ(t.State(), problem.empty() ? Stage::GasOn : Stage::Ready);
    if (!problem.empty()) {
        EXPECT_EQ(t.StateText(), problem) << "the window says why";
    }
}

INSTANTIATE_TEST_SUITE_P(Readings, FunctionTestStartFrom,
    testing::Values(StartCase { "clean", 24, "150 ppm", 0, StateWorks, 3000, "" },
        StartCase { "within_the_zero_zone", 24, "150 ppm", 2, StateWorks, 3000, "" },
        StartCase { "no_reading_yet", 24, "150 ppm", 0, StateWorks, 0, "Ожидание показания прибора" },
        StartCase { "reading_6_s_old", 24, "150 ppm", 0, StateWorks, 7000,
            "Последнее показание прибора прочитано 6 с назад: дождитесь нового чтения." },
        StartCase { "over_the_zero_zone", 24, "150 ppm", 5, StateWorks, 3000,
            "Показание 5 млн-1 вне нулевой зоны (до 2 млн-1)" },
        StartCase { "threshold_reported", 24, "150 ppm", 0, StateWorks | StateLimit1, 3000,
            "Прибор сообщает порог 1 (показание 0 млн-1)" },
        StartCase { "warming_up", 24, "150 ppm", 0, StateWorks | StateWarmUp, 3000, "Прибор не измеряет" },
        StartCase { "oxygen_in_air", GasOxygen, "15 %об.", 2090, StateWorks, 3000, "" },
        StartCase { "oxygen_still_low", GasOxygen, "15 %об.", 1950, StateWorks, 3000,
            "Показание 19,50 %об. — не чистый воздух (20,90 %об.)" }),
    [](const testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// A cylinder past its day: asked as before a span, "Нет" the default; the
// record of a test done anyway says so.
TEST_F(FunctionTestTest, AnExpiredCylinderIsAskedAboutAndNamedInTheResult)
{
    SimDetector& d = Open();
    form->Journal().Settings.cylinderExpiry = journal::Date { 2026, 6, 1 };
    ASSERT_TRUE(form->ActFunctionTestExecute());
    work::FunctionTest& t = form->Test();
    loop.advance(2500);
    dialogs.shown.clear();
    EXPECT_FALSE(form->FunctionTestStart()) << "the default answer";
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Срок годности баллона ПГС истёк (01.06.2026). Выполнить проверку газом?");
    EXPECT_EQ(dialogs.shown[0].buttons, forms::MessageButtons::YesNoDefaultNo);
    EXPECT_EQ(t.State(), Stage::Ready);
    EXPECT_EQ(t.StateText(), "Проверка не начата: срок годности баллона ПГС истёк.");
    EXPECT_EQ(Records().size(), 0u);

    dialogs.answers = { forms::Answer::Yes };
    ASSERT_TRUE(form->FunctionTestStart());
    ASSERT_TRUE(RunGas(d, 150));
    const auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].success);
    EXPECT_EQ(records[0].result, "Годен (баллоном ПГС с истёкшим сроком годности)");
    EXPECT_EQ(DetailsOf(records[0])["Баллон ПГС, годен до"], "01.06.2026 (срок истёк)");
}

// No technician set: asked once, before the first test can be recorded, as
// before the first write; the record names the one given.
TEST_F(FunctionTestTest, TheTechnicianIsAskedBeforeTheFirstTest)
{
    SimDetector& d = Open();
    form->Journal().Settings.technician.clear();
    dialogs.typed = { std::string("Иванов И.И.") };
    ASSERT_TRUE(form->ActFunctionTestExecute());
    ASSERT_EQ(dialogs.prompts.size(), 1u);
    EXPECT_TRUE(dialogs.prompts[0].starts_with("Кто выполняет работы?")) << dialogs.prompts[0];
    EXPECT_EQ(form->Journal().Settings.technician, "Иванов И.И.");
    ASSERT_TRUE(StartWhenClean());
    ASSERT_TRUE(RunGas(d, 150));
    form->FunctionTestClose();
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0].technician, "Иванов И.И.");
    // Once a run.
    ASSERT_TRUE(form->ActFunctionTestExecute());
    EXPECT_EQ(dialogs.prompts.size(), 1u);
}

// Closing the window of a test under way asks first, "Нет" the default;
// a test not started or over closes without a question.
TEST_F(FunctionTestTest, ClosingARunningTestAsksFirst)
{
    SimDetector& d = Open();
    ASSERT_TRUE(form->ActFunctionTestExecute());
    dialogs.shown.clear();
    EXPECT_TRUE(form->FunctionTestMayClose());
    EXPECT_TRUE(dialogs.shown.empty());
    ASSERT_TRUE(StartWhenClean());
    d.applyTestGas(150);
    loop.advance(4000);
    EXPECT_FALSE(form->FunctionTestMayClose());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(
        dialogs.shown[0].text, "Проверка газом не закончена. Прервать её? В журнал она будет записана как прерванная.");
    EXPECT_EQ(dialogs.shown[0].buttons, forms::MessageButtons::YesNoDefaultNo);
    EXPECT_TRUE(form->Test().Running());
    dialogs.answers = { forms::Answer::Yes };
    EXPECT_TRUE(form->FunctionTestMayClose());
}

// Oxygen falls under its test gas and comes back up: judged so, and said so.
TEST_F(FunctionTestTest, OxygenIsJudgedDownwardAndRecoversUpward)
{
    SimDetector& d = Open(bus.add(SimModel::Zor12, 3).gas(GasOxygen).responseTime(10000), "15,0 %об.");
    ASSERT_TRUE(form->ActFunctionTestExecute());
    work::FunctionTest& t = form->Test();
    ASSERT_EQ(t.Plan().gasClass, GasClass::Oxygen);
    ASSERT_TRUE(StartWhenClean());
    ASSERT_TRUE(RunGas(d, 1500));
    EXPECT_EQ(t.Result().verdict, "Годен");
    const Criterion& recovery = t.Result().criteria[3];
    EXPECT_TRUE(recovery.value.starts_with("выше порога 1 через ")) << recovery.value;
    EXPECT_NE(recovery.value.find(", к 20,90 %об. через "), std::string::npos) << recovery.value;
    EXPECT_EQ(recovery.limit, "выше порога 1 и к 20,90 %об. за 2 мин 00 с");
}

TEST_F(FunctionTestTest, AnUnreadDetectorIsRefusedAsForEveryCommand)
{
    bus.add(SimModel::Zor12, 3).gas(24);
    MakeForm();
    SearchUpTo(3);
    Select(3);
    EXPECT_FALSE(form->ActFunctionTestExecute());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Сначала прочитайте прибор!");
}

TEST_F(FunctionTestTest, AnOverdueFunctionTestMarksTheDetectorBesideItsCalibration)
{
    journal::JournalRecord old;
    old.unixTime = clock.now().unixTime - 150 * 86400;
    old.when = "x";
    old.model = "ZOR-12";
    old.serial = 6100123;
    for (journal::Operation op : { journal::Operation::Span, journal::Operation::FunctionTest }) {
        old.kind = static_cast<int>(op);
        old.success = true;
        store->Append(old);
    }
    Open();
    forms::TreeNode* node = DeviceNode(3);
    ASSERT_NE(node, nullptr);
    EXPECT_NE(node->hint().find("Проверка газом просрочена"), std::string::npos) << node->hint();
    EXPECT_EQ(node->hint().find("Калибровка"), std::string::npos) << node->hint();
}

} // namespace
} // namespace zor::test
