/*
 * Polls the detectors of the device table in turn, holding one OverviewRow each and a cursor to
 * the row whose turn it is. The caller takes the request from Next(), sends it, and reports the
 * outcome with Answered() or Missed(). Those move the cursor on, except a gas answer, which leaves
 * it so the same row's panel block is asked next. Sync() rebuilds the rows and keeps the cursor
 * near its address. Texts() turns a row into cells and a mark, and every change of the rows calls
 * the observer.
 */
#include "work/BusOverview.h"

#include "device/Device.h"
#include "device/StateText.h"
#include "device/Tables.h"
#include "journal/JournalRecord.h"
#include "logs/TrendCsv.h"
#include "runtime/NumberFormat.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace zor::work {

namespace {

std::string RelayMode(uint16_t relays, uint16_t bit)
{
    // A set bit reads as "НЗ", a clear one as "НР".
    return (relays & bit) ? "НЗ" : "НР";
}

RowMark MarkOf(uint16_t state)
{
    // A fault is checked first, so it outranks any threshold. Range exceeded is marked like
    // threshold 2.
    if (InError(state))
        return RowMark::Fault;
    if (state & (StateLimit2 | StateRangeExceeded))
        return RowMark::Limit2;
    if (state & StateLimit1)
        return RowMark::Limit1;
    return RowMark::None;
}

} // namespace

std::string RelayModesText(int32_t model, uint16_t version, uint16_t relays)
{
    // A throwaway device record carrying only the version register, so VersionMatch can be asked.
    TDevice device(model, 0);
    device.Regs[RegVersion] = version;
    const bool zor10 = model == ModelZor10;
    const bool fixedModes = zor10 && (VersionMatch(device, 3, 120) || VersionMatch(device, 4, 230));
    // For ZOR-10 with either matching version the relay bits are ignored and every relay reads as
    // "НР".
    const uint16_t modes = fixedModes ? 0 : relays;
    std::string text = RelayMode(modes, Relay1) + " " + RelayMode(modes, Relay2);
    if (!zor10)
        text += " " + RelayMode(modes, RelayDiag);
    return text;
}

BusOverview::BusOverview(std::function<int64_t()> wallClockMs)
    : wallClock_(std::move(wallClockMs))
{
    // Without a clock given, the system clock in ms since the epoch is used.
    if (!wallClock_)
        wallClock_ = [] {
            using namespace std::chrono;
            return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
        };
}

void BusOverview::Sync(const DeviceTable& devices)
{
    // The address whose turn it was, or 0 when there is no valid cursor.
    const uint8_t at = cursor_ < rows_.size() ? rows_[cursor_].address : 0;
    std::vector<OverviewRow> rows;
    // Address 0 is never given a row.
    for (int address = 1; address < DeviceTable::Size; ++address) {
        const TDevice* device = devices.at(address);
        if (!device)
            continue;
        const OverviewRow* kept = RowAt(static_cast<uint8_t>(address));
        // The same detector at the same address keeps its row, with its gas, readings and misses.
        // Anything else gets a fresh row, whose gas is read first.
        if (kept && kept->serial == device->Serial && kept->model == device->Model) {
            rows.push_back(*kept);
            continue;
        }
        OverviewRow row;
        row.address = static_cast<uint8_t>(address);
        row.model = device->Model;
        row.serial = device->Serial;
        rows.push_back(row);
    }
    rows_ = std::move(rows);
    // The turn stays with the detector it was at, or the one after it.
    cursor_ = 0;
    // Cursor to the first row at or after the old address. With rows at 3, 5 and 9 and the turn at
    // a removed 4, it lands on 5. Past the last row it wraps to 0.
    while (cursor_ < rows_.size() && rows_[cursor_].address < at)
        ++cursor_;
    if (cursor_ == rows_.size())
        cursor_ = 0;
    Changed();
}

OverviewRow* BusOverview::RowAt(uint8_t address)
{
    for (OverviewRow& row : rows_)
        if (row.address == address)
            return &row;
    return nullptr;
}

std::optional<BusOverview::Ask> BusOverview::Next() const
{
    if (rows_.empty())
        return std::nullopt;
    // cursor_ stays below rows_.size() whenever rows exist, through Sync() and Advance().
    const OverviewRow& row = rows_[cursor_];
    return Ask { row.address, row.gasDue };
}

void BusOverview::Advance()
{
    if (!rows_.empty())
        cursor_ = (cursor_ + 1) % rows_.size();
}

void BusOverview::Answered(const Ask& ask, const uint16_t* values, int count)
{
    OverviewRow* row = RowAt(ask.address);
    // An answer for a row that Sync() removed meanwhile is dropped.
    if (!row)
        return;
    if (ask.gas) {
        if (count < 1)
            return;
        int code = values[0] & GasCodeMask;
        // A code without a row reads as methane, as on the panel.
        if (code > 32)
            code = 1;
        // Registers of another gas would be shown in its units.
        if (row->gas != code)
            row->regs.reset();
        row->gas = code;
        row->gasDue = false;
    } else {
        // A short panel answer changes nothing: the turn does not advance and the miss count
        // stays.
        if (count < static_cast<int>(PanelBlock.count))
            return;
        std::array<uint16_t, PanelBlock.count> regs {};
        std::copy(values, values + PanelBlock.count, regs.begin());
        // Another detector at the address: its readings are not this row's,
        // and its gas is read again.
        const int32_t serial = SerialNumber(regs[RegSerialLo], regs[RegSerialHi]);
        // The serial lies in the answered registers themselves, so a swapped detector shows at
        // once.
        if (serial != row->serial) {
            row->stranger = serial;
            row->regs.reset();
            row->gasDue = true;
        } else {
            row->stranger.reset();
            row->regs = regs;
        }
        Advance();
    }
    // Only an answer that was used resets the misses and stamps the time.
    row->missed = 0;
    row->answeredAtMs = wallClock_();
    Changed();
}

void BusOverview::Missed(const Ask& ask)
{
    OverviewRow* row = RowAt(ask.address);
    if (!row)
        return;
    // On the second miss in a row (kSilentAfter) the gas is read again at the row's next answered
    // turn. The turn advances whether or not the row is silent.
    if (++row->missed >= kSilentAfter)
        row->gasDue = true;
    Advance();
    Changed();
}

RowTexts BusOverview::Texts(const OverviewRow& row, char separator) const
{
    RowTexts texts;
    auto& c = texts.cells;
    c[ColAddress] = std::to_string(row.address);
    // A model outside ModelNames leaves the cell empty.
    c[ColModel] = row.model >= 0 && row.model < static_cast<int>(ModelNames.size())
        ? std::string(ModelNames[static_cast<size_t>(row.model)])
        : std::string();
    // As the tree writes it.
    c[ColSerial] = journal::SerialText(row.serial);
    if (row.answeredAtMs)
        c[ColAnswered] = logs::TimeText(*row.answeredAtMs, false).substr(11);
    const bool silent = row.missed >= kSilentAfter;
    // What the detector said last stays in view, marked old.
    if (row.gas && row.regs) {
        const stGas& gas = Gases[static_cast<size_t>(*row.gas)];
        const auto& regs = *row.regs;
        // Raw registers are fixed-point: with 2 decimals, 1234 shows as 12.34.
        const double scale = std::pow(10.0, gas.Decimals);
        auto value = [&](uint16_t v) { return FormatFixed(v / scale, 4, gas.Decimals, separator); };
        const std::string unit = UnitText((regs[RegOptions] & OptSecondUnit) ? gas.Unit2 : gas.Unit1);
        c[ColGas] = std::string(gas.Formula);
        // A raw value from ConcInvalid up shows as a dash, not a number.
        c[ColConc] = regs[RegConc] < ConcInvalid ? value(regs[RegConc]) + " " + unit : std::string("—");
        c[ColState] = FullStateText(regs[RegState], regs[RegOptions], *row.gas);
        c[ColLimit1] = value(regs[RegLimit1]);
        c[ColLimit2] = value(regs[RegLimit2]);
        c[ColRelays] = RelayModesText(row.model, regs[RegVersion], regs[RegRelays]);
        texts.mark = MarkOf(regs[RegState]);
    } else if (row.gas) {
        c[ColGas] = std::string(Gases[static_cast<size_t>(*row.gas)].Formula);
    }
    // A stranger overrides the state text and marks the row as a fault.
    if (row.stranger) {
        c[ColState]
            = "Другой прибор по адресу (зав. № " + journal::SerialText(*row.stranger) + "): найдите приборы заново";
        texts.mark = RowMark::Fault;
    }
    if (silent) {
        // Set last, so silence replaces any other mark; the former state is kept in brackets.
        c[ColState] = "Нет ответа" + (c[ColState].empty() ? std::string() : " (было: " + c[ColState] + ")");
        texts.mark = RowMark::Silent;
    }
    return texts;
}

void BusOverview::Unheard()
{
    for (OverviewRow& row : rows_) {
        // Counts already higher are kept. Each row reads its gas again once it answers.
        row.missed = std::max(row.missed, kSilentAfter);
        row.gasDue = true;
    }
    Changed();
}

void BusOverview::Changed() const
{
    if (observer_)
        observer_();
}

} // namespace zor::work
