/*
 * Converts between a device record's cached registers and a Configuration. FromDevice copies the
 * registers into named fields, and AsDevice writes them into a fresh record, so the tables and
 * gates that take a TDevice also work on saved configurations.
 */
#include "config/Configuration.h"

#include "device/Registers.h"

namespace zor::config {

Configuration FromDevice(
    const TDevice& device, const std::string& time, const std::optional<TLoraSettings>& lora, bool withKeys)
{
    Configuration c;
    c.Model = device.Model;
    c.Serial = device.Serial;
    c.Firmware = device.Regs[RegVersion];
    c.Gas = GasCode(device);
    c.Range = device.Regs[RegRange];
    c.Line = device.Regs[RegLine];
    c.Options = device.Regs[RegOptions];
    c.Magnet = device.Regs[RegMagnetConc];
    c.Limit1 = device.Regs[RegLimit1];
    c.Limit2 = device.Regs[RegLimit2];
    c.Relays = device.Regs[RegRelays];
    c.Hyster = device.Regs[RegHyster];
    c.ZeroZone = device.Regs[RegZeroZone];
    c.Time = time;
    c.Lora = lora;
    // Without a LoRa block, LoraKeys stays false even when withKeys is asked for.
    c.LoraKeys = lora && withKeys;
    // Clearing the keys means that configurations read without keys compare equal whatever keys
    // the devices actually hold.
    if (c.Lora && !withKeys) {
        c.Lora->AppSKey = {};
        c.Lora->NwkSKey = {};
    }
    return c;
}

TDevice AsDevice(const Configuration& c)
{
    TDevice d(c.Model, c.Serial);
    d.Regs[RegLine] = c.Line;
    d.Regs[RegOptions] = c.Options;
    d.Regs[RegRange] = c.Range;
    // The serial is split into 16-bit halves: 9400001 gives a low half of 28353 and a high half of
    // 143.
    d.Regs[RegSerialLo] = static_cast<uint16_t>(static_cast<uint32_t>(c.Serial) & 0xFFFF);
    d.Regs[RegSerialHi] = static_cast<uint16_t>(static_cast<uint32_t>(c.Serial) >> 16);
    d.Regs[RegMagnetConc] = c.Magnet;
    d.Regs[RegLimit1] = c.Limit1;
    d.Regs[RegLimit2] = c.Limit2;
    d.Regs[RegVersion] = c.Firmware;
    d.Regs[RegRelays] = c.Relays;
    d.Regs[RegHyster] = c.Hyster;
    d.Regs[RegZeroZone] = c.ZeroZone;
    d.Regs[RegGas] = static_cast<uint16_t>(c.Gas);
    return d;
}

const stGas& GasOf(const Configuration& c)
{
    // A gas outside the table falls back to row 1, the same row as Configuration's default Gas.
    return Gases[static_cast<size_t>(c.Gas >= 0 && c.Gas < GasCount ? c.Gas : 1)];
}

bool HasDiagnosticRelay(const Configuration& c)
{
    return c.Model != ModelZor10;
}

} // namespace zor::config
