#pragma once
// When each detector is next to be calibrated: a fixed number of months after
// its last successful span, as the journal holds it; and when it is next to
// be tested with test gas, counted the same way from its last function test
// passed.

#include "journal/JournalStore.h"
#include "journal/Operation.h"
#include "journal/WallClock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zor::journal {

constexpr int kDefaultIntervalMonths = 6;
constexpr int kDefaultTestIntervalMonths = 4;

enum class DueState {
    Unknown, // no successful span recorded
    Overdue,
    Failed, // the newest function test failed: due since (due)
    Soon, // within the days asked for
    Fine,
};

struct Due {
    int32_t serial = 0;
    std::string model;
    std::optional<Date> last;
    std::optional<Date> due;
    DueState state = DueState::Unknown;
    // Which check is due: the calibration (Span) or the function test.
    Operation check = Operation::Span;
};

// The state of one detector whose last successful span was at lastSpan.
Due DueOf(std::optional<int64_t> lastSpan, WallTime now, int intervalMonths, int soonDays = 30);
// A detector found on the bus: its serial number and model.
struct Present {
    int32_t serial = 0;
    std::string model;
};
// Every detector the journal knows, and every one present, that is overdue,
// unknown or due within soonDays, soonest first (unknown last).
std::vector<Due> DueList(const JournalStore& store, WallTime now, int intervalMonths,
    const std::vector<Present>& present = {}, int soonDays = 30);
// The same over the newest spans of each detector from elsewhere (the
// company's server).
std::vector<Due> DueList(const std::vector<LastSpan>& spans, WallTime now, int intervalMonths,
    const std::vector<Present>& present = {}, int soonDays = 30);
// The detectors whose newest function test failed (here, or a colleague's
// the company's journal brought), and those whose last function test passed
// is overdue or due within soonDays, soonest first.
// One never tested is not listed: the function test is the site's to
// introduce.
std::vector<Due> TestDueList(const JournalStore& store, WallTime now, int intervalMonths, int soonDays = 30);
// The state of one serial number.
Due DueOfSerial(
    const JournalStore& store, int32_t serial, WallTime now, int intervalMonths, Operation check = Operation::Span);
// "Калибровка просрочена с 11.06.2026", "Калибровка не записана в журнале",
// "Проверка газом просрочена с 11.06.2026", "Проверка газом не пройдена
// 13.12.2026"; empty when it is not yet due.
std::string DueHint(const Due& due);

} // namespace zor::journal
