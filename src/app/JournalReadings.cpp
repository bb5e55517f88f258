/*
 * Turns a detector's registers and LoRa settings into journal text: its identity fields, and one
 * reading per row holding the value as found, as left and as to be written. A static table pairs
 * each register with a formatter. Gas-dependent values are divided by ten to the gas's decimals
 * and printed with a comma. RegisterReadings overlays the write plan on a copy of the found block,
 * so planned values are formatted with the found gas and scale.
 */
#include "app/JournalReadings.h"

#include "device/StateText.h"
#include "device/Tables.h"
#include "device/ValueText.h"
#include "runtime/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace zor {

namespace {

// Every number written here uses a comma before its decimals.
constexpr char kSeparator = ',';

std::string Hex(uint16_t v)
{
    char buf[8];
    // Always four upper-case hex digits: 255 gives "0x00FF".
    std::snprintf(buf, sizeof buf, "0x%04X", v);
    return buf;
}

std::string Version(uint16_t v)
{
    char buf[16];
    // Hundreds are the major version and the rest the minor, padded: 123 gives "1.23", 105 gives
    // "1.05".
    std::snprintf(buf, sizeof buf, "%u.%02u", v / 100u, v % 100u);
    return buf;
}

// The range in the unit the device measures in now.
std::string Range(const TDevice& device)
{
    return RangeText(Gases[GasCode(device)], UnitInUse(device), device.Regs[RegRange], kSeparator);
}

std::string Fixed(double x, int digits)
{
    return FormatFixed(x, 15, digits, kSeparator);
}

struct RegisterRow {
    const char* name;
    uint16_t reg;
    std::function<std::string(const TDevice&)> text;
};

// Built once on first call. Its order is the order of the readings in every record.
const std::vector<RegisterRow>& Rows()
{
    // Makes a formatter bound to one register, so each gas-scaled row reads its own register
    // through Scaled.
    const auto scaled = [](uint16_t reg) { return [reg](const TDevice& d) { return Scaled(d, d.Regs[reg]); }; };
    // Current is in hundredths of a milliampere, so 1234 gives "12,34". Hysteresis is scaled from
    // its low byte only.
    static const std::vector<RegisterRow> rows {
        { "Адрес и настройки линии", RegLine,
            [](const TDevice& d) {
                const uint16_t w = d.Regs[RegLine];
                // A baud code past the end of BaudRates leaves the rate out; the address and the
                // raw word in hex are still shown.
                const auto baud = static_cast<size_t>(LineBaudCode(w));
                return "адрес " + std::to_string(LineAddress(w))
                    + (baud < BaudRates.size() ? ", " + std::to_string(BaudRates[baud]) + " бит/с" : std::string())
                    + " (" + Hex(w) + ")";
            } },
        { "Состояние", RegState,
            [](const TDevice& d) {
                return FullStateText(d.Regs[RegState], d.Regs[RegOptions], GasCode(d)) + " (" + Hex(d.Regs[RegState])
                    + ")";
            } },
        { "Параметры", RegOptions, [](const TDevice& d) { return Hex(d.Regs[RegOptions]); } },
        { "Концентрация", RegConc, scaled(RegConc) },
        { "Температура, °C", RegTemp,
            [](const TDevice& d) { return TemperatureText(d, Gases[GasCode(d)], d.Regs[RegTemp], kSeparator); } },
        { "Диапазон", RegRange, [](const TDevice& d) { return Range(d); } },
        { "Концентрация магнитной калибровки", RegMagnetConc, scaled(RegMagnetConc) },
        { "Порог 1", RegLimit1, scaled(RegLimit1) },
        { "Порог 2", RegLimit2, scaled(RegLimit2) },
        { "Ток, мА", RegCurrent, [](const TDevice& d) { return Fixed(d.Regs[RegCurrent] / 100.0, 2); } },
        { "Версия", RegVersion, [](const TDevice& d) { return Version(d.Regs[RegVersion]); } },
        { "Реле", RegRelays, [](const TDevice& d) { return Hex(d.Regs[RegRelays]); } },
        { "Гистерезис", RegHyster, [](const TDevice& d) { return Scaled(d, d.Regs[RegHyster] & 0x00FF); } },
        { "Нулевая зона", RegZeroZone, scaled(RegZeroZone) },
    };
    return rows;
}

} // namespace

uint8_t UnitInUse(const TDevice& device)
{
    const stGas& gas = Gases[GasCode(device)];
    // The OptSecondUnit bit of the options register picks the gas's second unit, otherwise its
    // first.
    return (device.Regs[RegOptions] & OptSecondUnit) ? gas.Unit2 : gas.Unit1;
}

std::string Scaled(const TDevice& device, uint16_t raw)
{
    const int decimals = Gases[GasCode(device)].Decimals;
    // With 1 decimal, raw 125 becomes 12.5 and prints "12,5"; with 0 decimals the raw value prints
    // as it is.
    return Fixed(raw / std::pow(10.0, decimals), decimals);
}

void Identify(journal::JournalRecord& record, uint8_t address, const TDevice& device)
{
    // A negative model or one past ModelNames leaves the model empty rather than indexing out of
    // range.
    record.model = device.Model >= 0 && static_cast<size_t>(device.Model) < ModelNames.size()
        ? std::string(ModelNames[static_cast<size_t>(device.Model)])
        : std::string();
    record.serial = device.Serial;
    record.firmware = Version(device.Regs[RegVersion]);
    record.address = address;
    record.gas = std::string(Gases[GasCode(device)].Formula);
    record.unit = UnitText(UnitInUse(device));
    record.range = Range(device);
}

std::vector<journal::Reading> RegisterReadings(
    const TDevice& found, const TDevice* left, const std::vector<RegisterWrite>& plan)
{
    // What is to be written reads as the device would show it then: its
    // other registers (the gas and its scale) as found.
    TDevice target = found;
    for (const RegisterWrite& w : plan)
        if (w.reg < target.Regs.size())
            target.Regs[w.reg] = w.value;
    std::vector<journal::Reading> out;
    for (const RegisterRow& row : Rows()) {
        // A row counts as planned if any write in the plan hits its register; duplicate writes
        // leave the last value in target.
        const bool planned
            = std::any_of(plan.begin(), plan.end(), [&row](const RegisterWrite& w) { return w.reg == row.reg; });
        // What goes to the state register is a command word, not a state.
        const std::string set = !planned ? std::string()
            : row.reg == RegState        ? Hex(target.Regs[RegState])
                                         : row.text(target);
        // Each row gives name, found, left (empty when left is null) and the planned value (empty
        // when the row is not planned).
        out.push_back({ row.name, row.text(found), left ? row.text(*left) : std::string(), set });
    }
    return out;
}

std::vector<journal::Reading> LoraReadings(
    const TLoraSettings* found, const TLoraSettings* left, const TLoraSettings* target)
{
    struct Row {
        const char* name;
        std::function<uint32_t(const TLoraSettings&)> value;
    };
    static const Row rows[] {
        { "LoRa: адрес", [](const TLoraSettings& s) { return s.DevAddr; } },
        { "LoRa: ширина канала (индекс)", [](const TLoraSettings& s) { return uint32_t { s.BandWidth }; } },
        { "LoRa: кодирование (индекс)", [](const TLoraSettings& s) { return uint32_t { s.CodingRate }; } },
        { "LoRa: мощность (индекс)", [](const TLoraSettings& s) { return uint32_t { s.Power }; } },
        { "LoRa: spreading factor (индекс)", [](const TLoraSettings& s) { return uint32_t { s.SFactor }; } },
        { "LoRa: период, с", [](const TLoraSettings& s) { return uint32_t { s.Period }; } },
        { "LoRa: канал 1, Гц", [](const TLoraSettings& s) { return s.Chan1; } },
        { "LoRa: канал 2, Гц", [](const TLoraSettings& s) { return s.Chan2; } },
        { "LoRa: канал 3, Гц", [](const TLoraSettings& s) { return s.Chan3; } },
    };
    std::vector<journal::Reading> out;
    for (const Row& row : rows)
        out.push_back({ row.name, found ? std::to_string(row.value(*found)) : std::string(),
            left ? std::to_string(row.value(*left)) : std::string(),
            target ? std::to_string(row.value(*target)) : std::string() });
    return out;
}

} // namespace zor
