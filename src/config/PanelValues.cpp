/*
 * Builds the list of named settings the panel shows for a saved or read configuration, each value
 * already worded in the panel's texts and units. PanelValues lays out fixed rows for gas, unit,
 * range, the line word, the parameters and the relays. It then adds the diagnostic relay row only
 * for models with one, and always the blocking row. LoRa rows follow only when the configuration
 * holds LoRa settings, and the two keys only when it keeps them; keys are marked Secret so Shown
 * masks them. Every numeric parameter goes through ScaledText, which uses the decimals and unit of
 * the configuration's own gas.
 */
#include "config/PanelValues.h"

#include "device/Registers.h"
#include "device/ValueText.h"
#include "runtime/NumberFormat.h"

#include <cmath>

namespace zor::config {

namespace {

constexpr const char* kRelayModes[] = { "Нормально разомкнутое", "Нормально замкнутое" };
constexpr const char* kParities[] = { "Нет", "Нечет", "Чет" };

std::string CodeText(int code)
{
    return "код " + std::to_string(code);
}

std::string BaudText(int code)
{
    // Baud codes index BaudRates from 1, so code 0 and any code at or past the table's size read
    // as "код N" instead.
    return code >= 1 && code < static_cast<int>(BaudRates.size()) ? std::to_string(BaudRates[static_cast<size_t>(code)])
                                                                  : CodeText(code);
}

std::string ParityText(int code)
{
    // Only parity codes 0 to 2 have texts; code 3, for example, reads "код 3".
    return code >= 0 && code < 3 ? kParities[code] : CodeText(code);
}

std::string StopText(int code)
{
    // Stop bits are shown as a number only for 1 or 2; any other code reads as its raw code.
    return code == 1 || code == 2 ? std::to_string(code) : CodeText(code);
}

std::string RelayText(uint16_t relays, uint16_t bit)
{
    // A set bit picks the second mode text and a clear bit the first, so a relay's mode depends
    // only on its own bit in the relay word.
    return kRelayModes[(relays & bit) ? 1 : 0];
}

std::string UnitOf(const Configuration& c)
{
    const stGas& gas = GasOf(c);
    // The OptSecondUnit option bit chooses between the gas's two units, the same choice
    // PanelValues makes for the range.
    return UnitText((c.Options & OptSecondUnit) ? gas.Unit2 : gas.Unit1);
}

void AddLora(std::vector<PanelValue>& out, const Configuration& c)
{
    // Dereferences c.Lora without a check; PanelValues calls this only when c.Lora is set.
    const TLoraSettings& l = *c.Lora;
    const auto add = [&](const char* name, uint32_t v) {
        out.push_back({ std::string("LoRa: ") + name, std::to_string(v) });
    };
    out.push_back({ "LoRa: состояние", LoraStateText(l.State) });
    add("адрес", l.DevAddr);
    add("канал 1, Гц", l.Chan1);
    add("канал 2, Гц", l.Chan2);
    add("канал 3, Гц", l.Chan3);
    add("полоса (номер)", l.BandWidth);
    add("кодирование (номер)", l.CodingRate);
    add("мощность (номер)", l.Power);
    add("SF (номер)", l.SFactor);
    add("период, с", l.Period);
    // The keys are listed only when the configuration keeps them, and then as secret rows that
    // Shown masks.
    if (!c.LoraKeys)
        return;
    out.push_back({ "LoRa: AppSKey", KeyHex(l.AppSKey), true });
    out.push_back({ "LoRa: NwkSKey", KeyHex(l.NwkSKey), true });
}

} // namespace

std::string Shown(const PanelValue& v)
{
    return v.Secret ? MaskedText : v.Value;
}

std::string ScaledText(const Configuration& c, uint16_t raw, char separator)
{
    const int d = GasOf(c).Decimals;
    // Divides by 10 to the gas's decimals and keeps exactly that many places: raw 200 with 1
    // decimal gives 20.0, written with the given separator, then a space and the unit.
    return FormatFixed(raw / std::pow(10.0, d), 15, d, separator) + " " + UnitOf(c);
}

std::vector<PanelValue> PanelValues(const Configuration& c, char separator)
{
    const stGas& gas = GasOf(c);
    // The same unit choice as UnitOf, passed as a code because RangeText needs it to word the
    // range.
    const uint8_t unit = (c.Options & OptSecondUnit) ? gas.Unit2 : gas.Unit1;
    std::vector<PanelValue> out {
        { "Газ", std::string(gas.Name) + " (" + std::string(gas.Formula) + ")" },
        { "Ед. измерения", UnitOf(c) },
        { "Диапазон", RangeText(gas, unit, c.Range, separator) + " " + UnitOf(c) },
        { "Адрес", std::to_string(LineAddress(c.Line)), false, RegLine },
        { "Скорость", BaudText(LineBaudCode(c.Line)), false, RegLine },
        { "Четность", ParityText(LineParityCode(c.Line)), false, RegLine },
        { "Стоп-бит", StopText(LineStopCode(c.Line)), false, RegLine },
        { "Концентрация для магнитной градуировки", ScaledText(c, c.Magnet, separator), false, RegMagnetConc },
        { "Порог №1", ScaledText(c, c.Limit1, separator), false, RegLimit1 },
        { "Порог №2", ScaledText(c, c.Limit2, separator), false, RegLimit2 },
        // One byte: the high half is not shown and a write repeats the low.
        { "Гистерезис", ScaledText(c, c.Hyster & 0x00FF, separator), false, RegHyster },
        { "Нулевая зона", ScaledText(c, c.ZeroZone, separator), false, RegZeroZone },
        { "Реле №1", RelayText(c.Relays, Relay1), false, RegRelays },
        { "Реле №2", RelayText(c.Relays, Relay2), false, RegRelays },
    };
    // The diagnostic relay row is added only when the configuration's model has that relay.
    if (HasDiagnosticRelay(c))
        out.push_back({ "Реле диаг.", RelayText(c.Relays, RelayDiag), false, RegRelays });
    out.push_back(
        { "Блокировать показания при превышении порогов", (c.Options & OptBlock) ? "да" : "нет", false, RegOptions });
    // LoRa rows are added only when the configuration holds LoRa settings, because AddLora
    // dereferences them.
    if (c.Lora)
        AddLora(out, c);
    return out;
}

} // namespace zor::config
