/*
 * Runs the gas function test of one detector from the readings it is handed, without sending
 * anything to the detector. Prepare builds the plan from the detector's registers and the
 * cylinder's certified concentration, and the stage becomes Ready only when every check passes.
 * While Ready, each Reading replaces the baseline. Start then checks that this baseline is fresh
 * and shows clean air. While the test runs, each Reading adds a sample and Update re-judges the
 * whole series. The stage moves from GasOn to RemoveGas once the reading settles, and to Done when
 * the verdict is in. Removed marks when the gas came off, and Finish cuts the test short.
 */
#include "work/FunctionTest.h"

#include "commands/CylinderConc.h"
#include "device/Registers.h"
#include "runtime/NumberFormat.h"

#include <cmath>
#include <string_view>

namespace zor::work {

namespace {

constexpr int kCarbonDioxide = 4;

// The gases measured in %НКПР are flammable, and so are those in %об. but
// oxygen and carbon dioxide (methane, propane, hexane, hydrogen); the gases
// in млн-1 are toxic.
GasClass ClassOf(int gasCode, const stGas& gas)
{
    // Oxygen is checked first, then code 4, then the unit. For example, code 4 in %об is Toxic
    // because it is caught before the unit test, while any other gas in %об or %НКПР is Flammable.
    if (gasCode == GasOxygen)
        return GasClass::Oxygen;
    if (gasCode == kCarbonDioxide)
        return GasClass::Toxic;
    return gas.Unit1 == UnitLel || gas.Unit1 == UnitVol ? GasClass::Flammable : GasClass::Toxic;
}

// Clean air for an oxygen detector reads this value; every other class starts from zero.
constexpr double kCleanOxygen = 20.9;

} // namespace

std::string FunctionTest::Prepare(
    const TestSubject& subject, const TestCylinder& cylinder, const TestCriteria& criteria, char separator)
{
    // Every per-run value is reset, and the stage stays Idle until all checks pass. A refused
    // preparation therefore leaves the test not Ready and never calls Changed.
    stage_ = Stage::Idle;
    subject_ = subject;
    cylinder_ = cylinder;
    separator_ = separator;
    samples_.clear();
    removedMs_.reset();
    baseline_.reset();
    declined_.clear();
    interrupted_ = false;
    gasBeforeStart_ = false;
    result_ = {};
    const TDevice& dev = subject.device;
    const int code = GasCode(dev);
    const stGas& gas = Gases[code];
    // The option bit chooses between the gas's two units. The cylinder must be in the unit chosen
    // here.
    const uint8_t unit = dev.Regs[RegOptions] & OptSecondUnit ? gas.Unit2 : gas.Unit1;
    unit_ = UnitText(unit);
    // Registers hold whole steps of 10^-Decimals: with Decimals 1, a register value of 250 becomes
    // 25.0.
    const double scale = std::pow(10.0, gas.Decimals);
    plan_ = {};
    plan_.gasClass = ClassOf(code, gas);
    plan_.clean = plan_.gasClass == GasClass::Oxygen ? kCleanOxygen : 0;
    plan_.limit1 = dev.Regs[RegLimit1] / scale;
    plan_.limit2 = dev.Regs[RegLimit2] / scale;
    plan_.zeroZone = dev.Regs[RegZeroZone] / scale;
    plan_.decimals = gas.Decimals;
    plan_.criteria = criteria;
    // The plan is filled before these checks, so ValueText and PlanLines have the unit and
    // decimals even when preparation is refused.
    if (cylinder.lot.empty())
        return "Баллон ПГС не задан: укажите партию и аттестованную концентрацию (\"Баллон...\").";
    if (const std::string why = CylinderConcProblem(cylinder.conc); !why.empty())
        return why;
    // The text is parsed only after CylinderConcProblem found nothing wrong with it.
    const CylinderConc conc = *ParseCylinderConc(cylinder.conc);
    // No conversion is done. A cylinder in %об for a detector showing %НКПР is refused.
    if (conc.unit != unit)
        return "Концентрация баллона \"" + cylinder.conc + "\" не в единицах прибора (" + unit_ + ").";
    // Oxygen is tested with nitrogen too; any other gas needs some of it.
    if (conc.value <= 0 && plan_.gasClass != GasClass::Oxygen)
        return "Концентрация баллона \"" + cylinder.conc + "\" — ноль: таким газом прибор не проверить.";
    plan_.applied = conc.value;
    stage_ = Stage::Ready;
    Changed();
    return {};
}

std::string FunctionTest::StartProblem(uint32_t tick) const
{
    if (stage_ != Stage::Ready)
        return "Проверка не подготовлена.";
    if (!baseline_)
        return "Ожидание показания прибора: проверка начинается с показания в чистом воздухе.";
    // The unsigned difference stays correct across a tick wrap. With tick 7000 and a baseline at
    // 1000, the age is 6000 > 5000, so the start is refused.
    if (tick - baseline_->tick > kFreshReadingMs)
        return "Последнее показание прибора прочитано " + SecondsText(tick - baseline_->tick)
            + " назад: дождитесь нового чтения.";
    return BaselineProblem();
}

std::string FunctionTest::BaselineProblem() const
{
    const std::optional<TestSample>& s = baseline_->sample;
    const std::string& state = baseline_->device.StateText;
    // No sample means the detector is not measuring. Its state text is added in brackets when it
    // has one.
    if (!s)
        return "Прибор не измеряет" + (state.empty() ? std::string() : " (" + state + ")")
            + ": дождитесь, пока он начнёт измерять.";
    const bool oxygen = plan_.gasClass == GasClass::Oxygen;
    const std::string what = ": проверка начинается в чистом воздухе. Снимите газ, проветрите датчик и дождитесь, пока "
        + std::string(oxygen ? "показание вернётся к " + ValueText(plan_.clean) : "показание вернётся в нулевую зону")
        + " и пороги снимутся.";
    // Threshold 2 is named when both are reported.
    if (s->alarm1 || s->alarm2)
        return std::string("Прибор сообщает порог ") + (s->alarm2 ? "2" : "1") + " (показание " + ValueText(s->value)
            + ")" + what;
    if (!CleanAir(plan_, s->value))
        return "Показание " + ValueText(s->value)
            + (oxygen ? " — не чистый воздух (" + ValueText(plan_.clean) + ")"
                      : " вне нулевой зоны (до " + ValueText(plan_.zeroZone) + ")")
            + what;
    return {};
}

bool FunctionTest::Start(uint32_t tick)
{
    if (stage_ != Stage::Ready)
        return false;
    // The reason is kept in declined_ so StateText shows it until the next reading clears it.
    declined_ = StartProblem(tick);
    if (!declined_.empty()) {
        Changed();
        return false;
    }
    // The clean-air reading is copied here because later readings replace nothing of it; Details
    // and Before report it.
    before_ = baseline_->device;
    beforeValue_ = baseline_->sample->value;
    startTick_ = tick;
    stage_ = Stage::GasOn;
    // Judges the still empty series and notifies the view of the new stage.
    Update(false);
    return true;
}

void FunctionTest::Declined(std::string why)
{
    declined_ = std::move(why);
    Changed();
}

void FunctionTest::Removed(uint32_t tick)
{
    // Only the first press counts: once Recovering or Done, the removal time stays as it was. The
    // time is measured from the start press.
    if (stage_ != Stage::GasOn && stage_ != Stage::RemoveGas)
        return;
    removedMs_ = tick - startTick_;
    stage_ = Stage::Recovering;
    Update(false);
}

std::optional<TestSample> FunctionTest::SampleOf(uint32_t ms, const TDevice& device) const
{
    const double scale = std::pow(10.0, plan_.decimals);
    const uint16_t conc = device.Regs[RegConc];
    const uint16_t state = device.Regs[RegState];
    // In error, warming up or with its output fixed the detector measures
    // nothing: register 3 and the threshold bits are no reading then.
    const bool measuring
        = (state & (StateWorks | StateRangeExceeded)) != 0 && (state & (StateWarmUp | StateCurrentFixed)) == 0;
    // A concentration at or above ConcInvalid carries no value.
    if (!measuring || conc >= ConcInvalid)
        return std::nullopt;
    return TestSample { ms, conc / scale, (state & StateLimit1) != 0, (state & StateLimit2) != 0 };
}

void FunctionTest::Reading(uint32_t tick, uint8_t address, const TDevice& device)
{
    // Both address and serial must match, so a different detector answering at the same address is
    // ignored.
    if (address != subject_.address || device.Serial != subject_.device.Serial)
        return;
    if (stage_ == Stage::Ready) {
        // While Ready, the newest reading becomes the baseline and clears any declined reason.
        baseline_ = Baseline { tick, device, SampleOf(0, device) };
        declined_.clear();
        Changed();
        return;
    }
    if (!Running())
        return;
    const uint32_t ms = tick - startTick_;
    // A reading with no value is kept as NaN, so the series keeps its timing. Curve leaves these
    // samples out.
    samples_.push_back(SampleOf(ms, device).value_or(TestSample { ms, NAN, false, false }));
    Update(false);
}

void FunctionTest::Finish()
{
    if (Running()) {
        Update(true);
    } else if (stage_ == Stage::Ready && baseline_) {
        // No reading follows the last one: it is none to start from.
        baseline_.reset();
        declined_.clear();
        Changed();
    }
}

void FunctionTest::Cancel()
{
    stage_ = Stage::Idle;
    Changed();
}

void FunctionTest::Update(bool cutOff)
{
    // The verdict is recomputed from all samples each time; nothing from the previous result_
    // survives.
    result_ = Judge(plan_, samples_, removedMs_, false, separator_);
    // Gas seen before the start overrides a cut-off, because the timings are then worthless.
    if (const std::optional<TestSample> early = RoseBeforeStart(plan_, samples_))
        GasBeforeStart(*early);
    else if (cutOff && !result_.done)
        CutOff();
    // Settling moves only GasOn forward. RemoveGas becomes Recovering through Removed.
    if (stage_ == Stage::GasOn && result_.settled)
        stage_ = Stage::RemoveGas;
    // Checking that the stage is not yet Done makes the expired-cylinder note and OnDone happen
    // once. After Done, Running is false, so Reading and Finish call Update no more.
    const bool done = result_.done && stage_ != Stage::Done;
    if (done && cylinder_.expired)
        result_.verdict += journal::kExpiredCylinderNote;
    if (done)
        stage_ = Stage::Done;
    Changed();
    // OnDone is told after OnChange, so the view already shows the final state.
    if (done && OnDone)
        OnDone();
}

void FunctionTest::CutOff()
{
    // What has failed already is the detector's; what it had no time to
    // show is not held against it.
    const std::string failed = FailedText(result_.criteria);
    result_.done = true;
    result_.pass = false;
    if (!failed.empty()) {
        result_.verdict = "Не годен: " + failed + "; проверка прервана";
        return;
    }
    interrupted_ = true;
    // The verdict names the stage where the test stopped.
    result_.verdict = std::string("Проверка прервана: ")
        + (stage_ == Stage::GasOn            ? "показание под газом не установилось"
                : stage_ == Stage::RemoveGas ? "газ не снят"
                                             : "восстановление не закончилось");
}

void FunctionTest::GasBeforeStart(const TestSample& early)
{
    // Timed from the press, gas already on would pass what it never showed:
    // nothing is judged.
    for (Criterion& c : result_.criteria)
        if (c.outcome != Outcome::NotTested)
            c.outcome = Outcome::Pending;
    result_.done = true;
    result_.pass = false;
    interrupted_ = true;
    gasBeforeStart_ = true;
    result_.verdict = "Проверка прервана: газ подан до нажатия «Пуск» (показание " + ValueText(early.value)
        + " уже через " + SecondsText(early.ms) + ")";
}

void FunctionTest::Changed()
{
    if (OnChange)
        OnChange();
}

std::string FunctionTest::ValueText(double v) const
{
    // The value has plan_.decimals digits after separator_, followed by the unit.
    return FormatFixed(v, 15, plan_.decimals, separator_) + " " + unit_;
}

std::vector<std::string> FunctionTest::PlanLines() const
{
    std::vector<std::string> lines;
    lines.push_back("Подаётся: " + ValueText(plan_.applied) + " (" + std::string(GasClassText(plan_.gasClass)) + ")");
    const ToleranceBand band = BandOf(plan_);
    lines.push_back("Допуск показания: ±" + FormatGeneral(plan_.criteria.tolerancePct, 6, separator_) + " % — от "
        + ValueText(band.lo) + " до " + ValueText(band.hi));
    lines.push_back("Срабатывание порогов: не более " + SecondsText(AlarmLimitMs(plan_)));
    // A threshold at zero or below is off. An unreached threshold is explained by the cylinder's
    // side of it: above for oxygen threshold 1, below otherwise.
    const auto threshold = [&](int n, double limit, bool reaches) {
        const std::string k = std::to_string(n);
        if (limit <= 0)
            return "Порог " + k + ": выключен, не проверяется";
        if (reaches)
            return "Порог " + k + " (" + ValueText(limit) + "): проверяется";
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
    // Elapsed time is the last sample's time, or 0 before any sample.
    const uint32_t elapsed = samples_.empty() ? 0 : samples_.back().ms;
    const std::string now = samples_.empty() || std::isnan(samples_.back().value)
        ? ""
        : ", показание " + ValueText(samples_.back().value);
    switch (stage_) {
    case Stage::Idle:
        return "";
    case Stage::Ready: {
        // The order is: a declined reason, then no reading yet, then a baseline problem, then the
        // invitation to press «Пуск».
        if (!declined_.empty())
            return declined_;
        if (!baseline_)
            return "Ожидание показания прибора…";
        const std::string why = BaselineProblem();
        return !why.empty() ? why
                            : "Прибор в чистом воздухе (" + ValueText(baseline_->sample->value)
                + "). Нажмите «Пуск» и сразу подайте газ: время отсчитывается от нажатия.";
    }
    case Stage::GasOn:
        return "Подайте газ. Отсчёт от нажатия «Пуск»: " + SecondsText(elapsed) + now;
    case Stage::RemoveGas:
        return "Показание установилось. Снимите газ и нажмите «Газ снят»" + now;
    case Stage::Recovering:
        return "Газ снят: восстановление" + now;
    case Stage::Done:
        return result_.verdict
            + (gasBeforeStart_
                    ? ". Снимите газ и проведите проверку заново: в чистом воздухе нажмите «Пуск», затем подайте газ."
                    : "");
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
    d.push_back({ "Показание перед пуском", ValueText(beforeValue_) + " (чистый воздух, пороги не сработали)" });
    d.push_back({ "Отсчёт времени",
        gasBeforeStart_ ? "от нажатия «Пуск»; газ дошёл до датчика раньше, времена не оценены"
                        : "от нажатия «Пуск», газ подан после него" });
    d.push_back({ "Пороги прибора", ValueText(plan_.limit1) + " / " + ValueText(plan_.limit2) });
    d.push_back({ "Допуск",
        "±" + FormatGeneral(plan_.criteria.tolerancePct, 6, separator_) + " % ("
            + std::string(GasClassText(plan_.gasClass)) + "; " + std::string(kCriteriaSource) + ")" });
    // A 50 % or 90 % time that was never reached is shown as "не достигнуто".
    const auto at = [](const std::optional<uint32_t>& t) { return t ? SecondsText(*t) : std::string("не достигнуто"); };
    d.push_back({ "50 % / 90 % через", at(result_.t50) + " / " + at(result_.t90) });
    for (const Criterion& c : result_.criteria) {
        // The norm is shown only for criteria that passed or failed; pending and untested ones
        // show their value alone.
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
    const ToleranceBand band = BandOf(plan_);
    c.band = journal::TestCurve::Band { band.lo, band.hi };
    // NaN samples (no reading) are left off the curve.
    for (const TestSample& s : samples_)
        if (!std::isnan(s.value))
            c.points.push_back({ s.ms, s.value });
    return c;
}

} // namespace zor::work
