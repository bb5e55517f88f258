/*
 * Judges a gas function test from timed readings. Judge splits the readings at the moment the gas
 * was removed, dropping NaN values. It times the reading's rise to 50 % and 90 % of the step and
 * the first alarm of each threshold. It then builds four criteria in order: reading, threshold 1,
 * threshold 2 and recovery. A criterion still Pending leaves the test unfinished; once none is
 * pending, any Fail joins the verdict through its brief text.
 */
#include "device/FunctionTestVerdict.h"

#include "runtime/NumberFormat.h"

#include <algorithm>
#include <cmath>

namespace zor {

namespace {

// The readings of a series before and after the removal of the gas.
struct Phases {
    std::vector<TestSample> on;
    std::vector<TestSample> off;
};

Phases Split(const std::vector<TestSample>& samples, std::optional<uint32_t> removedMs)
{
    Phases p;
    for (const TestSample& s : samples) {
        if (std::isnan(s.value))
            continue;
        (removedMs && s.ms >= *removedMs ? p.off : p.on).push_back(s);
    }
    return p;
}

bool Within(const TestPlan& plan, double v)
{
    const ToleranceBand band = BandOf(plan);
    // The 1e-9 slack keeps a reading exactly on the band's edge inside despite rounding.
    return v >= band.lo - 1e-9 && v <= band.hi + 1e-9;
}

// How far a reading has gone from clean air toward the test gas, 0..1.
double Progress(const TestPlan& plan, double v)
{
    const double step = plan.applied - plan.clean;
    // With clean 0 and applied 50, a reading of 25 gives 0.5. For oxygen the step is negative, so
    // a falling reading still gives rising progress.
    return step == 0 ? 0 : (v - plan.clean) / step;
}

// The last n readings differ by no more than 2 % of the step: the reading
// has stopped moving.
bool Still(const TestPlan& plan, const std::vector<TestSample>& on, size_t n)
{
    if (on.size() < n)
        return false;
    const auto [lo, hi] = std::minmax_element(
        on.end() - n, on.end(), [](const TestSample& a, const TestSample& b) { return a.value < b.value; });
    // The spread of the last n readings is compared with 2 % of the step: a step of 50 allows a
    // spread of 1.
    return hi->value - lo->value <= 0.02 * std::abs(plan.applied - plan.clean) + 1e-9;
}

bool Steady(const TestPlan& plan, const std::vector<TestSample>& on)
{
    if (on.empty())
        return false;
    // Once the last reading is at or past kSettleLimitMs, the reading counts as settled whatever
    // it shows.
    if (on.back().ms >= kSettleLimitMs)
        return true;
    // Within the tolerance and no longer moving: a reading passing through
    // the tolerance on its way elsewhere has not settled.
    if (Still(plan, on, kSteadyReadings) && std::all_of(on.end() - kSteadyReadings, on.end(), [&](const TestSample& s) {
            return Within(plan, s.value);
        }))
        return true;
    // A reading that rose and stopped outside the tolerance will not come
    // into it by waiting.
    constexpr size_t kStill = 5;
    // Past halfway and flat over the last five readings counts as settled, so the reading is
    // judged instead of waited on.
    return Progress(plan, on.back().value) >= 0.5 && Still(plan, on, kStill);
}

std::optional<uint32_t> FirstWhen(const std::vector<TestSample>& series, uint32_t from, auto&& test)
{
    for (const TestSample& s : series)
        if (test(s))
            return s.ms - from;
    return std::nullopt;
}

bool Reaches(const TestPlan& plan, double limit, bool below)
{
    // A limit of zero or less means the threshold is off. For oxygen's first threshold the gas
    // must be at or below the limit.
    return limit > 0 && (below ? plan.applied <= limit : plan.applied >= limit);
}

Criterion ThresholdCriterion(
    const TestPlan& plan, int n, bool reaches, double limit, std::optional<uint32_t> t, const Phases& p, bool over)
{
    const std::string k = std::to_string(n);
    Criterion c { "Порог " + k + " через", {}, "не более " + SecondsText(AlarmLimitMs(plan)) };
    c.brief = "порог " + k + " ";
    // Order matters: a switched-off threshold is NotTested first, then a gas that cannot reach it,
    // then a measured alarm time.
    if (limit <= 0) {
        c.value = "порог выключен";
        c.outcome = Outcome::NotTested;
    } else if (!reaches) {
        const bool below = plan.gasClass == GasClass::Oxygen && n == 1;
        c.value = std::string("не проверяется: ПГС ") + (below ? "выше" : "ниже") + " порога " + k;
        c.outcome = Outcome::NotTested;
    } else if (t) {
        c.value = SecondsText(*t);
        c.brief += "через " + c.value;
        c.outcome = *t <= AlarmLimitMs(plan) ? Outcome::Pass : Outcome::Fail;
    } else {
        c.value = "не сработал";
        c.brief += c.value;
        const bool late = !p.on.empty() && p.on.back().ms > AlarmLimitMs(plan);
        // With no alarm yet, the result stays Pending until the test is over or the readings have
        // passed the alarm limit.
        c.outcome = over || late ? Outcome::Fail : Outcome::Pending;
    }
    return c;
}

std::string Number(const TestPlan& plan, double v, char separator)
{
    return FormatFixed(v, 15, plan.decimals, separator);
}

} // namespace

std::string_view GasClassText(GasClass c)
{
    switch (c) {
    case GasClass::Flammable:
        return "горючий газ";
    case GasClass::Toxic:
        return "токсичный газ";
    case GasClass::Oxygen:
        return "кислород";
    }
    return {};
}

bool Reaches1(const TestPlan& plan)
{
    return Reaches(plan, plan.limit1, plan.gasClass == GasClass::Oxygen);
}

bool Reaches2(const TestPlan& plan)
{
    return Reaches(plan, plan.limit2, false);
}

uint32_t AlarmLimitMs(const TestPlan& plan)
{
    // alarmSec is indexed by the gas class's value and turned from seconds into milliseconds.
    return plan.criteria.alarmSec[static_cast<size_t>(plan.gasClass)] * 1000;
}

bool CleanAir(const TestPlan& plan, double value)
{
    if (plan.gasClass == GasClass::Oxygen)
        return std::abs(value - plan.clean) <= 0.02 * plan.clean + 1e-9;
    return value <= plan.zeroZone + 1e-9;
}

ToleranceBand BandOf(const TestPlan& plan)
{
    // With clean 0, applied 50 and 10 %, the band is 45 to 55. Oxygen that reaches threshold 1 has
    // its top capped at that limit.
    const double tolerance = std::abs(plan.applied - plan.clean) * plan.criteria.tolerancePct / 100;
    // No reading is below nothing.
    ToleranceBand band { std::max(0.0, plan.applied - tolerance), plan.applied + tolerance };
    if (plan.gasClass == GasClass::Oxygen && Reaches1(plan))
        band.hi = std::min(band.hi, plan.limit1);
    return band;
}

std::optional<TestSample> RoseBeforeStart(const TestPlan& plan, const std::vector<TestSample>& samples)
{
    for (const TestSample& s : samples) {
        // Only readings up to kGasBeforeStartMs are checked; the first one past halfway is
        // returned.
        if (s.ms > kGasBeforeStartMs)
            break;
        if (!std::isnan(s.value) && Progress(plan, s.value) >= 0.5)
            return s;
    }
    return std::nullopt;
}

std::string FailedText(const std::vector<Criterion>& criteria)
{
    std::string failed;
    for (const Criterion& c : criteria)
        if (c.outcome == Outcome::Fail)
            failed += (failed.empty() ? "" : "; ") + c.brief;
    return failed;
}

std::string SecondsText(uint32_t ms)
{
    // Rounds to the nearest second: 59500 ms becomes 60 s and reads "1 мин 00 с".
    const uint32_t s = (ms + 500) / 1000;
    if (s < 60)
        return std::to_string(s) + " с";
    const uint32_t rest = s % 60;
    return std::to_string(s / 60) + " мин " + (rest < 10 ? "0" : "") + std::to_string(rest) + " с";
}

TestResult Judge(const TestPlan& plan, const std::vector<TestSample>& samples, std::optional<uint32_t> removedMs,
    bool ended, char separator)
{
    TestResult r;
    const Phases p = Split(samples, removedMs);
    r.t50 = FirstWhen(p.on, 0, [&](const TestSample& s) { return Progress(plan, s.value) >= 0.5; });
    r.t90 = FirstWhen(p.on, 0, [&](const TestSample& s) { return Progress(plan, s.value) >= 0.9; });
    r.t1 = FirstWhen(p.on, 0, [](const TestSample& s) { return s.alarm1; });
    r.t2 = FirstWhen(p.on, 0, [](const TestSample& s) { return s.alarm2; });
    if (!p.on.empty())
        r.reading = p.on.back().value;
    // Removing the gas also ends settling, so the last reading under gas is judged then.
    r.settled = removedMs || Steady(plan, p.on);
    const bool over = ended || removedMs.has_value();

    const bool oxygen = plan.gasClass == GasClass::Oxygen;
    const ToleranceBand band = BandOf(plan);
    // Oxygen's band is not symmetric about the gas once it meets threshold 1.
    Criterion reading { "Показание", "нет показаний",
        oxygen ? "от " + Number(plan, band.lo, separator) + " до " + Number(plan, band.hi, separator)
               : Number(plan, plan.applied, separator) + " ± " + FormatGeneral(plan.criteria.tolerancePct, 6, separator)
                + " %" };
    if (r.reading) {
        const double step = std::abs(plan.applied - plan.clean);
        // A reading of 55 for applied 50 from clean 0 is +10 % of the step.
        const double off = step == 0 ? 0 : (*r.reading - plan.applied) / step * 100;
        reading.value = Number(plan, *r.reading, separator) + " (" + (off > 0 ? "+" : "")
            + FormatFixed(off, 15, 0, separator) + " %)";
    }
    reading.brief = r.reading ? "показание " + reading.value : "нет показаний под газом";
    // The reading is judged only once it has settled or the test has ended; before that its
    // outcome is left as constructed.
    if (r.settled || ended)
        reading.outcome = r.reading && Within(plan, *r.reading) ? Outcome::Pass : Outcome::Fail;
    r.criteria.push_back(reading);
    r.criteria.push_back(ThresholdCriterion(plan, 1, Reaches1(plan), plan.limit1, r.t1, p, over));
    r.criteria.push_back(ThresholdCriterion(plan, 2, Reaches2(plan), plan.limit2, r.t2, p, over));

    // Oxygen recovers upward: back above its low alarm and to clean air.
    const std::string air = oxygen ? "к " + Number(plan, plan.clean, separator) + " %об." : std::string("к нулю");
    Criterion recovery { "Восстановление", "газ не снят",
        (oxygen ? "выше порога 1 и " + air : std::string("до нуля")) + " за " + SecondsText(kRecoveryLimitMs) };
    if (removedMs) {
        const uint32_t from = *removedMs;
        r.below1 = FirstWhen(p.off, from, [](const TestSample& s) { return !s.alarm1 && !s.alarm2; });
        r.zero = FirstWhen(p.off, from, [&](const TestSample& s) { return CleanAir(plan, s.value); });
        recovery.value = (r.below1 ? std::string(oxygen ? "выше" : "ниже") + " порога 1 через " + SecondsText(*r.below1)
                                   : std::string("тревога не снялась"))
            + (r.zero ? ", " + air + " через " + SecondsText(*r.zero) : ", не вернулся " + air);
        // Clean air with an alarm still held is no recovery.
        if (r.zero && r.below1)
            recovery.outcome = std::max(*r.zero, *r.below1) <= kRecoveryLimitMs ? Outcome::Pass : Outcome::Fail;
        else if (ended || (!p.off.empty() && p.off.back().ms - from > kRecoveryLimitMs))
            recovery.outcome = Outcome::Fail;
    } else if (ended) {
        recovery.outcome = Outcome::Fail;
    }
    recovery.brief = recovery.value;
    r.criteria.push_back(recovery);

    // The test is done only when no criterion is still pending; the verdict is built only then.
    r.done = std::none_of(
        r.criteria.begin(), r.criteria.end(), [](const Criterion& c) { return c.outcome == Outcome::Pending; });
    if (!r.done)
        return r;
    const std::string failed = FailedText(r.criteria);
    r.pass = failed.empty();
    r.verdict = r.pass ? "Годен" : "Не годен: " + failed;
    return r;
}

} // namespace zor
