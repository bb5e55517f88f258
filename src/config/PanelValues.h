#pragma once
// A configuration as the technician reads it: every setting by the name the
// panel gives it, with its value in the panel's units and texts. The
// comparison and the file's readable part are built from this one list.

#include "config/Configuration.h"

#include <string>
#include <vector>

namespace zor::config {

struct PanelValue {
    std::string Name; // "Порог №1"
    std::string Value; // "20,0 %НКПР"
    bool Secret = false; // a LoRa key: never shown, only said to differ
    // The holding register a settings write puts it in; none (-1) for what
    // the settings chain does not write (gas, unit, range, LoRa).
    int Register = -1;
};

// The text a secret value is shown as.
inline constexpr const char* MaskedText = "********";

// The value as it may be shown: a secret one masked.
std::string Shown(const PanelValue& v);

// Gas, unit, range, the line settings, the parameters, the relays (the
// diagnostic relay where the model has one), blocking; then the LoRa radio
// settings where the configuration has them and the keys where it keeps
// them. Numbers are written with the given decimal separator.
std::vector<PanelValue> PanelValues(const Configuration& c, char separator);

// A value in register units as the panel shows it: raw / 10^decimals of the
// configuration's gas, with exactly that many decimals, and the unit.
std::string ScaledText(const Configuration& c, uint16_t raw, char separator);

} // namespace zor::config
