#pragma once
// A detector's configuration as read: who it is (model, serial, firmware),
// what it measures (gas, unit, range) and its settings registers with their
// raw values, the LoRa radio settings where it has a radio and, only when
// asked for, the LoRa session keys. Plain data, with no link to the bus or the
// window, so that any program can save, compare and restore it (the format is
// in docs/configuration-format.md).

#include "commands/TLoraSettings.h"
#include "device/Device.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zor::config {

struct Configuration {
    int32_t Model = ModelZor11; // index of ModelNames
    int32_t Serial = 0;
    uint16_t Firmware = 0; // register 14: major x 100 + minor
    int Gas = 1; // row of the gas table
    uint16_t Range = 0; // register 5

    // The settings registers, raw as read.
    uint16_t Line = 0; // register 0: address and line settings
    uint16_t Options = 0; // register 2: blocking, and the unit in use
    uint16_t Magnet = 0; // register 8
    uint16_t Limit1 = 0; // register 9
    uint16_t Limit2 = 0; // register 10
    uint16_t Relays = 0; // register 16, the diagnostic relay's bit included
    uint16_t Hyster = 0; // register 17
    uint16_t ZeroZone = 0; // register 18

    // When it was read, as the caller writes times ("2026-12-11 13:05:00
    // +01:00" in the tool).
    std::string Time;

    // Where the detector has a radio; the keys are kept only with LoraKeys.
    std::optional<TLoraSettings> Lora;
    bool LoraKeys = false;

    bool operator==(const Configuration&) const = default;
};

// The configuration a device record holds: its cached registers 0..19 as
// last read. The LoRa settings come from the LoRa window's block where the
// detector has a radio and it has been read; the keys are dropped unless
// withKeys.
Configuration FromDevice(const TDevice& device, const std::string& time,
    const std::optional<TLoraSettings>& lora = std::nullopt, bool withKeys = false);

// A device record with the configuration's registers in its cache, for the
// device tables and gates that work on records (version gates, gas).
TDevice AsDevice(const Configuration& c);

// The row of the gas table the configuration names.
const stGas& GasOf(const Configuration& c);

// The detector's own relay selector for the diagnostic relay: not on a
// "ZOR-10".
bool HasDiagnosticRelay(const Configuration& c);

} // namespace zor::config
