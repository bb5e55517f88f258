/*
 * Builds one row of text cells per detector and turns the rows into pages or CSV. BuildBusReport
 * walks addresses 1 to DeviceTable::Size − 1 and calls Row for each device the table holds. Row
 * takes values from ReadValues (the panel's read if there is one, else a matching overview row)
 * and compares settings through JournalDifferences. It fills the two pairs of check cells through
 * CheckCells. Any cell with nothing to show keeps the dash.
 */
#include "app/BusReport.h"

#include "app/JournalReadings.h"
#include "config/Compare.h"
#include "config/ConfigText.h"
#include "config/Configuration.h"
#include "device/StateText.h"
#include "journal/CalibrationDue.h"
#include "journal/JournalCsv.h"
#include "journal/Operation.h"

#include <algorithm>
#include <optional>

namespace zor {

namespace {

constexpr const char* kNone = "—";

// The newest record of a kind for a serial number, successful or not, the
// laptop's own or a colleague's the company's journal brought; a correction
// repeats an older one under a later id, and is none.
std::optional<journal::JournalRecord> NewestOfKind(const journal::JournalStore& store, int32_t serial, int kind)
{
    journal::Filter filter;
    filter.serial = serial;
    std::optional<journal::JournalRecord> newest;
    // Only the first matching own record is taken, and only the first matching colleague's record.
    // The colleague's replaces the own one only when its unixTime is strictly later, so on a tie
    // the own record stays.
    for (int64_t id : store.Find(filter))
        if (auto r = store.Get(id); r && r->kind == kind && r->corrects.empty()) {
            newest = std::move(r);
            break;
        }
    for (journal::JournalRecord& r : store.Colleagues(filter))
        if (r.kind == kind && r.corrects.empty()) {
            if (!newest || r.unixTime > newest->unixTime)
                newest = std::move(r);
            break;
        }
    return newest;
}

// "02.12.2026, успешно" ("Не годен" for a function test failed; ", запись
// petrov" when a colleague's), or "нет записи"; and when the next one is
// due: "02.06.2027", "просрочена с 02.06.2027", "не пройдена 13.12.2026",
// or a dash without a success.
void CheckCells(const journal::JournalStore* store, int32_t serial, int kind, journal::WallTime now, int months,
    std::string& last, std::string& due)
{
    last = "нет записи";
    due = kNone;
    if (!store)
        return;
    if (const auto r = NewestOfKind(*store, serial, kind))
        last = journal::DateText(journal::LocalDate({ r->unixTime, now.offsetMinutes })) + ", "
            + journal::OutcomeText(*r) + (r->sender.empty() ? "" : ", запись " + r->sender);
    // The due cell is worked out even when the last cell reads "нет записи". Without a due date it
    // keeps the dash. A state other than Overdue or Failed gives the bare date.
    const journal::Due d = journal::DueOfSerial(*store, serial, now, months, static_cast<journal::Operation>(kind));
    if (d.due)
        due = (d.state == journal::DueState::Overdue         ? "просрочена с "
                      : d.state == journal::DueState::Failed ? "не пройдена "
                                                             : "")
            + journal::DateText(*d.due);
}

// The device's values as read last: the panel's, or else the overview's;
// none when neither read them.
std::optional<TDevice> ReadValues(
    const TDevice& device, uint8_t address, const std::vector<work::OverviewRow>& overview)
{
    // A non-empty StateText marks a device the panel has read, and its values take precedence over
    // the overview's.
    if (!device.StateText.empty())
        return device;
    // The overview row must match both address and serial, so a row left by another detector at
    // the same address is not used.
    const auto row = std::find_if(overview.begin(), overview.end(),
        [&](const work::OverviewRow& r) { return r.address == address && r.serial == device.Serial; });
    if (row == overview.end() || !row->gas || !row->regs)
        return std::nullopt;
    TDevice read = device;
    // The overview's registers are copied over the start of Regs. The gas reading then overwrites
    // RegGas, cut to 16 bits.
    std::copy(row->regs->begin(), row->regs->end(), read.Regs.begin());
    read.Regs[RegGas] = static_cast<uint16_t>(*row->gas);
    return read;
}

// The settings as read against those the journal kept last (as left by
// this tool, found changed outside it, or saved): "совпадает", or
// "отличается: 1 параметр (Порог 1: 25,0, в журнале 20,0)".
std::string JournalDifferences(const journal::JournalStore& store, const TDevice& read)
{
    using journal::KeptState;
    const auto kept = store.LastKept(read.Serial, { KeptState::Left, KeptState::Outside, KeptState::Saved });
    // No kept record and kept text that does not parse both end in OutcomeText(std::nullopt).
    const config::Parsed parsed = kept ? config::ParseText(kept->text) : config::Parsed {};
    if (!parsed.Config)
        return config::OutcomeText(std::nullopt);
    const auto differences = config::Compare(config::FromDevice(read, ""), *parsed.Config, ',');
    std::string text = config::OutcomeText(differences);
    // For two differences the text becomes the outcome, then " (A: x, в журнале y; B: u, в журнале
    // v)". The opening " (" comes before the first difference and "; " before each later one. The
    // closing bracket is added only when there was one.
    for (size_t i = 0; i < differences.size(); ++i)
        text += (i ? "; " : " (") + differences[i].Name + ": " + differences[i].First + ", в журнале "
            + differences[i].Second;
    return differences.empty() ? text : text + ")";
}

std::vector<std::string> Row(uint8_t address, const TDevice& device, const std::vector<work::OverviewRow>& overview,
    const journal::JournalStore* store, journal::WallTime now, ReportIntervals intervals)
{
    // Every cell starts as the dash. Identify runs first on the stored device for model and
    // serial, and again on the read values for gas, range and unit.
    std::vector<std::string> c(ReportColumns, kNone);
    journal::JournalRecord id;
    Identify(id, address, device);
    c[RepAddress] = std::to_string(address);
    c[RepModel] = id.model;
    c[RepSerial] = journal::SerialText(device.Serial);
    if (const auto read = ReadValues(device, address, overview)) {
        Identify(id, address, *read);
        const TDevice& d = *read;
        c[RepGas] = id.gas;
        c[RepRange] = id.range + " " + id.unit;
        c[RepState] = FullStateText(d.Regs[RegState], d.Regs[RegOptions], GasCode(d));
        c[RepLimit1] = Scaled(d, d.Regs[RegLimit1]);
        c[RepLimit2] = Scaled(d, d.Regs[RegLimit2]);
        // Only the low byte of the hysteresis register is scaled.
        c[RepHyster] = Scaled(d, d.Regs[RegHyster] & 0x00FF);
        c[RepZeroZone] = Scaled(d, d.Regs[RegZeroZone]);
        c[RepRelays] = work::RelayModesText(d.Model, d.Regs[RegVersion], d.Regs[RegRelays]);
        if (store)
            c[RepJournal] = JournalDifferences(*store, d);
    } else {
        c[RepState] = "не прочитан";
    }
    if (store) {
        // An empty site leaves the dash.
        const std::string site = store->Site(device.Serial);
        if (!site.empty())
            c[RepSite] = site;
    }
    CheckCells(store, device.Serial, static_cast<int>(journal::Operation::Span), now, intervals.calibrationMonths,
        c[RepCalibration], c[RepCalibrationDue]);
    CheckCells(store, device.Serial, static_cast<int>(journal::Operation::FunctionTest), now,
        intervals.functionTestMonths, c[RepFunctionTest], c[RepFunctionTestDue]);
    return c;
}

} // namespace

const std::vector<std::string>& BusReport::Heads()
{
    static const std::vector<std::string> heads { "Адр.", "Модель", "Зав. №", "Газ", "Диапазон", "Состояние", "Порог 1",
        "Порог 2", "Гистерезис", "Нулевая зона", "Реле 1 2 Д", "Объект", "Калибровка", "Калибровка до",
        "Проверка газом", "Проверка газом до", "Отличия от журнала" };
    return heads;
}

size_t BusReport::Pages() const
{
    // The page count rounds up: 41 rows give (41 + 19) / 20 = 3 pages. No rows still give 1.
    return std::max<size_t>(1, (rows.size() + kRowsPerPage - 1) / kRowsPerPage);
}

std::vector<std::vector<std::string>> BusReport::PageRows(size_t page) const
{
    // A page past the end clamps both bounds to rows.size() and yields no rows.
    const size_t first = std::min(rows.size(), page * kRowsPerPage);
    const size_t end = std::min(rows.size(), first + kRowsPerPage);
    return { rows.begin() + static_cast<std::ptrdiff_t>(first), rows.begin() + static_cast<std::ptrdiff_t>(end) };
}

BusReport BuildBusReport(const DeviceTable& devices, const std::vector<work::OverviewRow>& overview,
    const journal::JournalStore* store, journal::WallTime now, ReportIntervals intervals)
{
    BusReport report;
    // "13.12.2026 14:37".
    report.when = journal::DateText(journal::LocalDate(now)) + " " + journal::LocalText(now).substr(11, 5);
    // Address 0 is never looked at.
    for (int address = 1; address < DeviceTable::Size; ++address)
        if (const TDevice* device = devices.at(address))
            report.rows.push_back(Row(static_cast<uint8_t>(address), *device, overview, store, now, intervals));
    return report;
}

std::string BusReportCsv(const BusReport& report)
{
    // The journal's CSV start goes first, then the heads, then one line per row.
    std::string out = journal::kCsvStart;
    out += journal::CsvLine(BusReport::Heads());
    for (const auto& row : report.rows)
        out += journal::CsvLine(row);
    return out;
}

} // namespace zor
