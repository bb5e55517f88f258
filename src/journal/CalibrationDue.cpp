/*
 * Works out when each detector's next calibration or function test is due from the journal's last
 * records, and builds the lists of those due soon, overdue, failed or unrecorded, sorted by date.
 * DueOf is the core step: it takes the time of the last record and the current wall time and gives
 * the dates and the state. The list builders feed it the journal's last record per serial. They
 * fold in detectors present on the bus, or a failed newest test, and drop those that are fine.
 * DueHint turns a single result into the text shown to the user.
 */
#include "journal/CalibrationDue.h"

#include "journal/Operation.h"

#include <algorithm>

namespace zor::journal {

namespace {
// Soonest first; those with no date last.
void SortByDue(std::vector<Due>& list)
{
    // stable_sort keeps the journal's order among entries with equal dates and among the undated
    // ones.
    std::stable_sort(list.begin(), list.end(), [](const Due& a, const Due& b) {
        if (a.due && b.due)
            return *a.due < *b.due;
        // An entry with a date sorts before one without, and two undated entries count as equal.
        return a.due.has_value() && !b.due.has_value();
    });
}
} // namespace

// With no last record this returns a default Due that has no dates. Otherwise it counts whole
// local days from today to the due date. For example, a last record on 10 Jan with a 12-month
// interval is due on 10 Jan of the next year. On 5 Jan of that year, with soonDays 30, there are 5
// days left, so the state is Soon. On the due day itself it is still Soon, and on 11 Jan it is
// Overdue.
Due DueOf(std::optional<int64_t> lastSpan, WallTime now, int intervalMonths, int soonDays)
{
    Due d;
    if (!lastSpan)
        return d;
    // The stored time is turned into a local date using the current offset.
    d.last = LocalDate({ *lastSpan, now.offsetMinutes });
    d.due = AddMonths(*d.last, intervalMonths);
    const int64_t left = DaysBetween(LocalDate(now), *d.due);
    d.state = left < 0 ? DueState::Overdue : left <= soonDays ? DueState::Soon : DueState::Fine;
    return d;
}

std::vector<Due> DueList(
    const JournalStore& store, WallTime now, int intervalMonths, const std::vector<Present>& present, int soonDays)
{
    return DueList(store.LastOfKind(static_cast<int>(Operation::Span)), now, intervalMonths, present, soonDays);
}

std::vector<Due> DueList(const std::vector<LastSpan>& spans, WallTime now, int intervalMonths,
    const std::vector<Present>& present, int soonDays)
{
    std::vector<Due> out;
    std::vector<int32_t> known;
    // A fine detector is still added to known, so the bus loop below does not list it as
    // unrecorded.
    for (const LastSpan& s : spans) {
        known.push_back(s.serial);
        Due d = DueOf(s.unixTime, now, intervalMonths, soonDays);
        if (d.state == DueState::Fine)
            continue;
        d.serial = s.serial;
        d.model = s.model;
        out.push_back(std::move(d));
    }
    // A detector on the bus the journal has no record of has no calibration
    // recorded either.
    for (const Present& p : present) {
        if (std::find(known.begin(), known.end(), p.serial) != known.end())
            continue;
        // Adding the serial here also means a detector listed twice in present gives only one
        // entry.
        known.push_back(p.serial);
        Due d;
        d.serial = p.serial;
        d.model = p.model;
        out.push_back(std::move(d));
    }
    SortByDue(out);
    return out;
}

namespace {
// A detector whose newest function test failed is due again at once,
// whenever it last passed.
void MarkFailed(const JournalStore& store, int32_t serial, WallTime now, Due& d)
{
    // The newest failure replaces both the state and the due date, even when the detector would
    // otherwise be overdue or fine.
    if (const auto failed = store.LastFailure(serial, static_cast<int>(Operation::FunctionTest))) {
        d.state = DueState::Failed;
        d.due = LocalDate({ *failed, now.offsetMinutes });
    }
}
} // namespace

std::vector<Due> TestDueList(const JournalStore& store, WallTime now, int intervalMonths, int soonDays)
{
    std::vector<Due> out;
    for (const LastSpan& s : store.LastOfKind(static_cast<int>(Operation::FunctionTest))) {
        Due d = DueOf(s.unixTime, now, intervalMonths, soonDays);
        MarkFailed(store, s.serial, now, d);
        // MarkFailed runs before this check, so a detector marked as failed is kept even when its
        // date alone gave no state.
        if (d.state == DueState::Fine || d.state == DueState::Unknown)
            continue;
        d.serial = s.serial;
        d.model = s.model;
        d.check = Operation::FunctionTest;
        out.push_back(std::move(d));
    }
    SortByDue(out);
    return out;
}

Due DueOfSerial(const JournalStore& store, int32_t serial, WallTime now, int intervalMonths, Operation check)
{
    // This looks only at the last successful record and uses the default soonDays. Unlike the
    // lists, it returns fine and unrecorded results too.
    Due d = DueOf(store.LastSuccess(serial, static_cast<int>(check)), now, intervalMonths);
    d.serial = serial;
    d.check = check;
    if (check == Operation::FunctionTest)
        MarkFailed(store, serial, now, d);
    return d;
}

std::string DueHint(const Due& due)
{
    const std::string check = due.check == Operation::FunctionTest ? "Проверка газом" : "Калибровка";
    switch (due.state) {
    case DueState::Unknown:
        return check + " не записана в журнале";
    case DueState::Overdue:
        return check + " просрочена с " + DateText(*due.due);
    case DueState::Failed:
        return check + " не пройдена " + DateText(*due.due);
    case DueState::Soon:
        return check + " до " + DateText(*due.due);
    case DueState::Fine:
        break;
    }
    // Fine needs no hint and gives an empty text.
    return {};
}

} // namespace zor::journal
