/*
 * Plans the restore of a saved configuration onto a detector. RestorePlan first checks scale
 * refusals (model, gas, unit) and then the per-value bounds, and returns with only the refusal
 * text at the first one it finds. Otherwise it adds notes for a different serial or firmware. It
 * then lists the parameter writes in a fixed order: magnet concentration, thresholds, hysteresis,
 * zero zone, the relays when the detector lets them change, and blocking. The line word is carried
 * only on request, and LoRa settings only produce a note.
 */
#include "config/RestorePlan.h"

#include "config/Compare.h"
#include "config/PanelValues.h"
#include "device/Registers.h"
#include "journal/JournalRecord.h"

#include <algorithm>

namespace zor::config {

namespace {

std::string ModelName(const Configuration& c)
{
    // The model is used directly as an index into ModelNames, with no range check here.
    return std::string(ModelNames[static_cast<size_t>(c.Model)]);
}

std::string GasName(const Configuration& c)
{
    const stGas& gas = GasOf(c);
    return std::string(gas.Name) + " (" + std::string(gas.Formula) + ")";
}

std::string ScaleRefusal(const Configuration& device, const Configuration& file)
{
    if (device.Model != file.Model)
        return "Другая модель: в файле " + ModelName(file) + ", выбран прибор " + ModelName(device) + ".";
    // A differing gas code or formula refuses: thresholds stored in one gas's scale would mean
    // other concentrations in another.
    if (GasOf(device).Formula != GasOf(file).Formula || device.Gas != file.Gas)
        return "Другой газ: в файле " + GasName(file) + ", прибор измеряет " + GasName(device)
            + ". Пороги были бы записаны в другой шкале.";
    // Only the second-unit option bit is compared; other option bits may differ without refusal.
    if ((device.Options & OptSecondUnit) != (file.Options & OptSecondUnit))
        return "Другая единица измерения. Пороги были бы записаны в другой шкале.";
    return {};
}

// A value the panel would not take: above the detector's range (and above
// what it holds now, which the panel always shows).
std::string BoundRefusal(const Configuration& device, const Configuration& file, char separator)
{
    struct Bounded {
        const char* name;
        uint16_t file;
        uint16_t held;
        uint16_t registerMax;
    };
    const Bounded values[] = {
        { "Концентрация для магнитной градуировки", file.Magnet, device.Magnet, UINT16_MAX },
        { "Порог №1", file.Limit1, device.Limit1, UINT16_MAX },
        { "Порог №2", file.Limit2, device.Limit2, UINT16_MAX },
        { "Гистерезис", static_cast<uint16_t>(file.Hyster & 0x00FF), static_cast<uint16_t>(device.Hyster & 0x00FF),
            0x00FF },
        { "Нулевая зона", file.ZeroZone, device.ZeroZone, UINT16_MAX },
    };
    for (const Bounded& v : values) {
        // The bound is the range, capped at what the register can hold, then raised to the held
        // value. With Range 1000, the hysteresis bound is 255. A device already holding Limit1
        // 1200 lets 1200 through.
        const uint16_t max = std::max(std::min(device.Range, v.registerMax), v.held);
        if (v.file > max)
            return std::string(v.name) + " в файле (" + ScaledText(file, v.file, separator)
                + ") выше верхней границы прибора (" + ScaledText(device, max, separator) + ").";
    }
    // The threshold order is checked only after every value has passed its bound, so a bound
    // refusal is reported first.
    if (file.Limit1 > file.Limit2)
        return "Порог 1 > Порога 2";
    return {};
}

uint16_t RelayMask(const Configuration& device)
{
    // Only relay bits the detector has are written; the diagnostic bit is masked off for models
    // without that relay.
    return static_cast<uint16_t>(Relay1 | Relay2 | (HasDiagnosticRelay(device) ? RelayDiag : 0));
}

} // namespace

Restore RestorePlan(const Configuration& device, const Configuration& file, bool withLine, char separator)
{
    Restore r;
    r.Refusal = ScaleRefusal(device, file);
    // Bounds are checked only when the scales match, so values are compared in one scale. Only the
    // first refusal is kept.
    if (r.Refusal.empty())
        r.Refusal = BoundRefusal(device, file, separator);
    if (!r.Refusal.empty())
        return r;

    if (device.Serial != file.Serial)
        r.Notes.push_back("Настройки прибора № " + journal::SerialText(file.Serial) + " будут записаны в прибор № "
            + journal::SerialText(device.Serial) + ".");
    if (device.Firmware != file.Firmware)
        r.Notes.push_back(
            "Версия в файле " + FirmwareText(file.Firmware) + ", у прибора " + FirmwareText(device.Firmware) + ".");
    const auto writeParam = [&](uint16_t reg, uint16_t value) { r.Writes.push_back({ reg, value }); };
    writeParam(RegMagnetConc, file.Magnet);
    writeParam(RegLimit1, file.Limit1);
    writeParam(RegLimit2, file.Limit2);
    // The hysteresis byte goes into both halves: multiplying by 257 copies it, so 0x12 is written
    // as 0x1212.
    writeParam(RegHyster, static_cast<uint16_t>((file.Hyster & 0x00FF) * 257));
    writeParam(RegZeroZone, file.ZeroZone);
    const TDevice held = AsDevice(device);
    // FixedRelayModes works on a TDevice, so the read configuration is converted first. With fixed
    // modes nothing is written for the relays, and a note is added only if relay 1 or 2 differs.
    if (!FixedRelayModes(held))
        writeParam(RegRelays, static_cast<uint16_t>(file.Relays & RelayMask(device)));
    else if ((file.Relays ^ device.Relays) & (Relay1 | Relay2))
        r.Notes.push_back("Режимы реле у этого прибора не меняются: они не записываются.");
    // Only the blocking bit is written; the unit bit is left alone, and a unit mismatch has
    // already been refused.
    writeParam(RegOptions, static_cast<uint16_t>(file.Options & OptBlock));

    // The line word is planned only with withLine; otherwise a differing line only adds a note.
    if (withLine)
        r.Line = file.Line;
    else if (file.Line != device.Line)
        r.Notes.push_back("Адрес и настройки связи не записываются.");
    if (file.Lora)
        r.Notes.push_back("Настройки LoRa не восстанавливаются: их пишет окно \"Настройки LoRa\".");
    return r;
}

} // namespace zor::config
