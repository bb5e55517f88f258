/*
 * Compares two configurations by their panel values and turns the differences into the words the
 * window shows. Compare pairs settings by panel name, Identity checks model, serial and firmware
 * on their own, and OutcomeText counts Compare's result apart from the line settings, which
 * IsLineSetting picks out by register.
 */
#include "config/Compare.h"
#include "device/Registers.h"
#include "journal/JournalRecord.h"

#include <algorithm>

namespace zor::config {

std::vector<Difference> Compare(const Configuration& first, const Configuration& second, char separator)
{
    const std::vector<PanelValue> a = PanelValues(first, separator);
    const std::vector<PanelValue> b = PanelValues(second, separator);
    std::vector<Difference> out;
    for (const PanelValue& va : a) {
        // A linear search by name: a setting present in only one list is skipped, so the result
        // follows the order of the first list.
        const auto vb = std::find_if(b.begin(), b.end(), [&](const PanelValue& v) { return v.Name == va.Name; });
        if (vb != b.end() && vb->Value != va.Value)
            out.push_back({ va.Name, Shown(va), Shown(*vb), va.Register });
    }
    return out;
}

std::string ParametersWord(size_t n)
{
    const size_t tens = n % 100;
    const size_t ones = n % 10;
    // The Russian plural goes by the last two digits: 1, 21 and 101 take the singular, but 11 and
    // 111 do not.
    if (ones == 1 && tens != 11)
        return "параметр";
    // A last digit of 2..4 takes this form except in 12..14: 22 gives "параметра", while 12 and
    // 112 give "параметров".
    if (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14))
        return "параметра";
    return "параметров";
}

bool IsLineSetting(const Difference& d)
{
    return d.Register == RegLine;
}

std::string OutcomeText(const std::optional<std::vector<Difference>>& differences)
{
    if (!differences)
        return "нет сохранённых настроек";
    std::string line;
    for (const Difference& d : *differences)
        if (IsLineSetting(d))
            line += (line.empty() ? "" : ", ") + d.Name;
    // Line settings are named, not counted: an address difference plus two others gives
    // "отличается: 2 параметра; адрес и настройки связи отличаются: Адрес".
    const size_t n = differences->size()
        - static_cast<size_t>(std::count_if(
            differences->begin(), differences->end(), [](const Difference& d) { return IsLineSetting(d); }));
    const std::string settings = n == 0 ? "совпадает" : "отличается: " + std::to_string(n) + " " + ParametersWord(n);
    return line.empty() ? settings : settings + "; адрес и настройки связи отличаются: " + line;
}

std::string FirmwareText(uint16_t firmware)
{
    // Major is the hundreds and minor the rest, unpadded: 105 gives "1.5" and 150 gives "1.50".
    return std::to_string(firmware / 100) + "." + std::to_string(firmware % 100);
}

std::vector<Difference> Identity(const Configuration& first, const Configuration& second)
{
    std::vector<Difference> out;
    // Model indexes ModelNames directly, so both models must be valid indices. These entries keep
    // Register at -1.
    if (first.Model != second.Model)
        out.push_back({ "Модель", std::string(ModelNames[static_cast<size_t>(first.Model)]),
            std::string(ModelNames[static_cast<size_t>(second.Model)]) });
    if (first.Serial != second.Serial)
        out.push_back({ "Серийный номер", journal::SerialText(first.Serial), journal::SerialText(second.Serial) });
    if (first.Firmware != second.Firmware)
        out.push_back({ "Версия", FirmwareText(first.Firmware), FirmwareText(second.Firmware) });
    return out;
}

} // namespace zor::config
