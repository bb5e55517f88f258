/*
 * Builds the records zor-cli prints for a detector from what the main form's panel and device list
 * hold after a search or a read. PanelNumber turns panel texts into JSON numbers where they parse,
 * ModelText names a model from a serial, and FoundRecord and PanelRecord put the fields together
 * in print order.
 */
#include "cli/Readings.h"

#include "device/StateText.h"
#include "device/Tables.h"
#include "journal/JournalRecord.h"

#include <charconv>

namespace zor::cli {

nlohmann::json PanelNumber(const std::string& text)
{
    if (text.empty())
        return nullptr;
    double v = 0;
    // from_chars must consume the whole text: "12.5" gives 12.5, while "1,5" stops at the comma
    // and is returned as the string.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec == std::errc() && end == text.data() + text.size())
        return v;
    return text;
}

std::string ModelText(int32_t serial)
{
    // A serial for which ClassifyModel gives no model yields an empty name.
    const std::optional<int32_t> model = ClassifyModel(serial);
    return model ? std::string(ModelNames[static_cast<size_t>(*model)]) : std::string();
}

Record FoundRecord(const TFormMain& form, const FoundDetector& found, bool read)
{
    // Gas and unit come from the panel only when the detector was read; otherwise they are null,
    // which Text prints as "-".
    const nlohmann::json gas = read ? nlohmann::json(form.Panel.CBoxGas.text()) : nlohmann::json(nullptr);
    const nlohmann::json unit = read ? nlohmann::json(form.Panel.CBoxUnit.text()) : nlohmann::json(nullptr);
    return { { "address", found.address }, { "model", ModelText(found.serial) },
        { "serial", journal::SerialText(found.serial) }, { "gas", gas }, { "unit", unit },
        { "line", work::LineCaption(found.line) } };
}

Record PanelRecord(const TFormMain& form, uint8_t address)
{
    const DevicePanel& p = form.Panel;
    // With no device at the address, state and options are 0, model, serial and state_text are
    // empty, and the concentration is null.
    const TDevice* dev = form.DevList().at(address);
    const uint16_t state = dev ? dev->Regs[RegState] : 0;
    const uint16_t options = dev ? dev->Regs[RegOptions] : 0;
    // A concentration register at or above ConcInvalid makes the concentration null, whatever the
    // panel shows.
    const bool concValid = dev && dev->Regs[RegConc] < ConcInvalid;
    return {
        { "address", address },
        { "model", dev ? ModelText(dev->Serial) : std::string() },
        { "serial", dev ? journal::SerialText(dev->Serial) : std::string() },
        { "gas", p.CBoxGas.text() },
        { "unit", p.CBoxUnit.text() },
        { "concentration", concValid ? PanelNumber(p.EditConc.text()) : nlohmann::json(nullptr) },
        { "range", PanelNumber(p.EditURV.text()) },
        { "temperature_c", PanelNumber(p.EditTemp.text()) },
        { "current_ma", PanelNumber(p.EditI.text()) },
        { "threshold1", p.EditLimit1.value() },
        { "threshold2", p.EditLimit2.value() },
        { "state", state },
        { "state_text", dev ? FullStateText(state, options, GasCode(*dev)) : std::string() },
    };
}

} // namespace zor::cli
