#pragma once
// Two configurations compared as the technician reads them: the settings
// whose panel texts differ, and the outcome in words.

#include "config/Configuration.h"
#include "config/PanelValues.h"

#include <optional>
#include <string>
#include <vector>

namespace zor::config {

struct Difference {
    std::string Name; // the panel's name of the setting
    std::string First; // in the first configuration (a key masked)
    std::string Second; // in the second
    int Register = -1; // where a settings write puts it (PanelValue)
};

// The address and the line settings tell where and how a detector answers,
// not how it works: a clone keeps its own, and an outcome names them apart.
bool IsLineSetting(const Difference& d);

// The settings that differ, in the order of PanelValues. A setting only one
// of them has (the LoRa radio, the keys, the diagnostic relay) is compared
// only when both have it. Identity (model, serial, firmware) is not
// compared: see Identity below.
std::vector<Difference> Compare(const Configuration& first, const Configuration& second, char separator);

// "совпадает", "отличается: 3 параметра"; with nothing to compare with,
// "нет сохранённых настроек". The address and line settings are not counted
// but named after: "совпадает; адрес и настройки связи отличаются: Адрес".
std::string OutcomeText(const std::optional<std::vector<Difference>>& differences);

// "параметр", "параметра" or "параметров", as the count asks.
std::string ParametersWord(size_t n);

// What tells the two detectors apart: the model, the serial, the firmware
// ("Серийный номер", "09400001", "09400002"); empty for one and the same.
std::vector<Difference> Identity(const Configuration& first, const Configuration& second);

// "1.5": the firmware register as the panel's caption shows it.
std::string FirmwareText(uint16_t firmware);

} // namespace zor::config
