#pragma once
// The records zor-cli prints of a detector: as a search found it, and its
// panel's values as the window shows them after a read.

#include "app/TFormMain.h"
#include "cli/Output.h"
#include "cli/Session.h"

namespace zor::cli {

// A number the panel shows as text (a point for the decimals), as a JSON
// number; the text itself when it is none, null when it is empty.
nlohmann::json PanelNumber(const std::string& text);

// address, model, serial, gas, unit, line; gas and unit null when the
// detector was not read.
Record FoundRecord(const TFormMain& form, const FoundDetector& found, bool read);

// The panel of the detector at address, read just now: address, model,
// serial, gas, unit, concentration, range, temperature_c, current_ma,
// threshold1, threshold2, state (register 1), state_text.
Record PanelRecord(const TFormMain& form, uint8_t address);

// "ZOR-11" for a serial number, "" for one of no model.
std::string ModelText(int32_t serial);

} // namespace zor::cli
