/*
 * Runs the gas function test of one detector as a stage machine: Idle, Ready, GasOn, RemoveGas,
 * Recovering, Done. Prepare builds the plan from the detector's registers and the cylinder and
 * moves to Ready only when the cylinder is usable. Start and Removed mark the technician's steps
 * by tick, and Reading adds one sample per decoded panel block. Every sample, and Finish, reruns
 * Judge over all samples, which moves the stage on. OnChange is called after every change, and
 * OnDone once on entering Done.
 */
#include "app/FunctionTest.h"

#include "commands/CylinderConc.h"
#include "device/Registers.h"
#include "runtime/NumberFormat.h"

#include <cmath>
#include <string_view>

namespace zor {

namespace {

// This gas code is classed toxic below whatever its unit, ahead of the unit rule.
constexpr int kCarbonDioxide = 4;

// The gases measured in %НКПР are flammable, and so are those in %об. but
// oxygen and carbon dioxide (methane, propane, hexane, hydrogen); the gases
// in млн-1 are toxic.
GasClass ClassOf(int gasCode, const stGas& gas)
{
    if (gasCode == GasOxygen)
        return GasClass::Oxygen;
    if (gasCode == kCarbonDioxide)
        return GasClass::Toxic;
    return gas.Unit1 == UnitLel || gas.Unit1 == UnitVol ? GasClass::Flammable : GasClass::Toxic;
}

// Clean air for the oxygen class; every other class starts from a clean reading of zero.
constexpr double kCleanOxygen = 20.9;

} // namespace

std::string FunctionTest::Prepare(
    const TestSubject& subject, const TestCylinder& cylinder, const BumpCriteria& criteria, char separator)
{
    // All per-test state is reset before any check, so a Prepare that returns a reason leaves the
    // stage Idle with no samples from an earlier test.
    stage_ = Stage::Idle;
    subject_ = subject;
    cylinder_ = cylinder;
    separator_ = separator;
    samples_.clear();
    removedMs_.reset();
    result_ = {};
    const TDevice& dev = subject.device;
    const int code = GasCode(dev);
    const stGas& gas = Gases[code];
    // The options bit picks the unit the detector shows: its second unit when set, else its first.
    const uint8_t unit = dev.Regs[RegOptions] & OptSecondUnit ? gas.Unit2 : gas.Unit1;
    unit_ = UnitText(unit);
    // Registers hold integers scaled by ten to the gas's decimals: with 1 decimal, a RegLimit1 of
    // 200 gives limit1 20.0.
    const double scale = std::pow(10.0, gas.Decimals);
    plan_ = {};
    plan_.gasClass = ClassOf(code, gas);
    plan_.clean = plan_.gasClass == GasClass::Oxygen ? kCleanOxygen : 0;
    plan_.limit1 = dev.Regs[RegLimit1] / scale;
    plan_.limit2 = dev.Regs[RegLimit2] / scale;
    plan_.zeroZone = dev.Regs[RegZeroZone] / scale;
    plan_.decimals = gas.Decimals;
    plan_.criteria = criteria;
    // The returns with a reason skip Changed, and the stage stays Idle.
    if (cylinder.lot.empty())
        return "Баллон ПГС не задан: укажите партию и аттестованную концентрацию (\"Баллон...\").";
    const std::optional<CylinderConc> conc = ParseCylinderConc(cylinder.conc);
    if (!conc || conc->value <= 0)
        return "Концентрация баллона \"" + cylinder.conc + "\" не начинается с числа.";
    // A number without its unit is not taken for the detector's.
    if (!conc->unitNamed)
        return "Концентрация баллона \"" + cylinder.conc + "\" без единицы: укажите её (" + unit_ + ").";
    // No unit conversion is made: the cylinder's unit must be the detector's own.
    if (conc->unit != unit)
        return "Концентрация баллона \"" + cylinder.conc + "\" не в единицах прибора (" + unit_ + ").";
    plan_.applied = conc->value;
    stage_ = Stage::Ready;
    Changed();
    return {};
}

void FunctionTest::Start(uint32_t tick)
{
    // A second press while GasOn or later does not restart the clock.
    if (stage_ != Stage::Ready)
        return;
    startTick_ = tick;
    stage_ = Stage::GasOn;
    Update(false);
}

void FunctionTest::Removed(uint32_t tick)
{
    // Removal is taken before the reading settles too. Both times are unsigned differences from
    // startTick_, so a tick counter wrapping past zero still gives the right interval.
    if (stage_ != Stage::GasOn && stage_ != Stage::RemoveGas)
        return;
    removedMs_ = tick - startTick_;
    stage_ = Stage::Recovering;
    Update(false);
}

void FunctionTest::Reading(uint32_t tick, uint8_t address, const TDevice& device)
{
    // Readings from another address, from another serial at that address, or outside the gas and
    // recovery stages are dropped.
    if (address != subject_.address || device.Serial != subject_.device.Serial
        || (stage_ != Stage::GasOn && stage_ != Stage::RemoveGas && stage_ != Stage::Recovering))
        return;
    const double scale = std::pow(10.0, plan_.decimals);
    const uint16_t conc = device.Regs[RegConc];
    const uint16_t state = device.Regs[RegState];
    // In error, warming up or with its output fixed the detector measures
    // nothing: register 3 and the threshold bits are no reading then.
    const bool measuring
        = (state & (StateWorks | StateRangeExceeded)) != 0 && (state & (StateWarmUp | StateCurrentFixed)) == 0;
    // An unusable reading is kept as NaN with both threshold flags false, so the time line stays
    // whole; Curve leaves such points out.
    if (!measuring || conc >= ConcInvalid)
        samples_.push_back({ tick - startTick_, NAN, false, false });
    else
        samples_.push_back({ tick - startTick_, conc / scale, (state & StateLimit1) != 0, (state & StateLimit2) != 0 });
    Update(false);
}

void FunctionTest::Finish()
{
    if (stage_ == Stage::Idle || stage_ == Stage::Ready || stage_ == Stage::Done)
        return;
    Update(true);
}

void FunctionTest::Cancel()
{
    stage_ = Stage::Idle;
    Changed();
}

void FunctionTest::Update(bool ended)
{
    // The result is rebuilt from all samples each time, not added to sample by sample.
    result_ = Judge(plan_, samples_, removedMs_, ended, separator_);
    // Only a cut-off test ends before its verdict is in; what it did not show
    // fails, and the verdict says the test was cut off.
    constexpr std::string_view kFailed = "Не годен: ";
    // The note goes after the prefix: "Не годен: X" becomes "Не годен: проверка прервана; X".
    if (ended && result_.verdict.starts_with(kFailed))
        result_.verdict.insert(kFailed.size(), "проверка прервана; ");
    // Only GasOn advances on settling; a test already Recovering stays there.
    if (stage_ == Stage::GasOn && result_.settled)
        stage_ = Stage::RemoveGas;
    // done is true only on the move into Done, so OnDone fires once.
    const bool done = result_.done && stage_ != Stage::Done;
    if (done)
        stage_ = Stage::Done;
    // Listeners see the final state through OnChange before OnDone runs.
    Changed();
    if (done && OnDone)
        OnDone();
}

void FunctionTest::Changed()
{
    if (OnChange)
        OnChange();
}

std::string FunctionTest::ValueText(double v) const
{
    return FormatFixed(v, 15, plan_.decimals, separator_) + " " + unit_;
}

std::vector<std::string> FunctionTest::PlanLines() const
{
    std::vector<std::string> lines;
    // With 50 applied and a 10 % tolerance, the accepted range is 45 to 55.
    lines.push_back("Подаётся: " + ValueText(plan_.applied) + " (" + std::string(GasClassText(plan_.gasClass)) + ")");
    lines.push_back("Допуск показания: ±" + FormatGeneral(plan_.criteria.tolerancePct, 6, separator_) + " % — от "
        + ValueText(plan_.applied * (1 - plan_.criteria.tolerancePct / 100)) + " до "
        + ValueText(plan_.applied * (1 + plan_.criteria.tolerancePct / 100)));
    lines.push_back("Срабатывание порогов: не более " + SecondsText(AlarmLimitMs(plan_)));
    const auto threshold = [&](int n, double limit, bool reaches) {
        const std::string k = std::to_string(n);
        if (limit <= 0)
            return "Порог " + k + ": выключен, не проверяется";
        if (reaches)
            return "Порог " + k + " (" + ValueText(limit) + "): проверяется";
        // For oxygen's first threshold the reason says the cylinder is above it; for every other
        // threshold, below.
        const bool below = plan_.gasClass == GasClass::Oxygen && n == 1;
        return "Порог " + k + " (" + ValueText(limit) + "): не проверяется — концентрация ПГС "
            + (below ? "выше" : "ниже") + " порога";
    };
    lines.push_back(threshold(1, plan_.limit1, Reaches1(plan_)));
    lines.push_back(threshold(2, plan_.limit2, Reaches2(plan_)));
    return lines;
}

std::string FunctionTest::StateText() const
{
    // Elapsed time is that of the last sample, so it moves only when readings arrive.
    const uint32_t elapsed = samples_.empty() ? 0 : samples_.back().ms;
    const std::string now = samples_.empty() || std::isnan(samples_.back().value)
        ? ""
        : ", показание " + ValueText(samples_.back().value);
    switch (stage_) {
    case Stage::Idle:
        return "";
    case Stage::Ready:
        return "Подайте газ и нажмите \"Газ подан\"";
    case Stage::GasOn:
        return "Газ подан " + SecondsText(elapsed) + " назад" + now;
    case Stage::RemoveGas:
        return "Показание установилось. Снимите газ и нажмите \"Газ снят\"" + now;
    case Stage::Recovering:
        return "Газ снят: восстановление" + now;
    case Stage::Done:
        return result_.verdict;
    }
    return {};
}

std::vector<journal::Detail> FunctionTest::Details() const
{
    std::vector<journal::Detail> d;
    d.push_back({ "Баллон ПГС, партия", cylinder_.lot });
    d.push_back({ "Баллон ПГС, аттестованная концентрация", cylinder_.conc });
    if (!cylinder_.expiry.empty())
        d.push_back({ "Баллон ПГС, годен до", cylinder_.expiry + (cylinder_.expired ? " (срок истёк)" : "") });
    d.push_back({ "Подано", ValueText(plan_.applied) });
    d.push_back({ "Пороги прибора", ValueText(plan_.limit1) + " / " + ValueText(plan_.limit2) });
    d.push_back({ "Допуск",
        "±" + FormatGeneral(plan_.criteria.tolerancePct, 6, separator_) + " % ("
            + std::string(GasClassText(plan_.gasClass)) + "; " + std::string(kCriteriaSource) + ")" });
    // A 50 % or 90 % time that was never reached is written as "не достигнуто".
    const auto at = [](const std::optional<uint32_t>& t) { return t ? SecondsText(*t) : std::string("не достигнуто"); };
    d.push_back({ "50 % / 90 % через", at(result_.t50) + " / " + at(result_.t90) });
    for (const Criterion& c : result_.criteria) {
        // The norm is added only to criteria judged pass or fail.
        const bool judged = c.outcome == Outcome::Pass || c.outcome == Outcome::Fail;
        d.push_back({ c.name, c.value + (judged ? " (норма: " + c.limit + ")" : "") });
    }
    d.push_back({ "Вердикт", result_.verdict });
    return d;
}

journal::TestCurve FunctionTest::Curve() const
{
    journal::TestCurve c;
    c.applied = plan_.applied;
    c.tolerancePct = plan_.criteria.tolerancePct;
    c.limit1 = plan_.limit1;
    c.limit2 = plan_.limit2;
    c.removedMs = removedMs_;
    c.decimals = plan_.decimals;
    c.unit = unit_;
    for (const BumpSample& s : samples_)
        if (!std::isnan(s.value))
            c.points.push_back({ s.ms, s.value });
    return c;
}

} // namespace zor
