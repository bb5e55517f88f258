/*
 * Parses a test-gas cylinder's certified concentration as typed, e.g. "2,20 %об. ±0,05".
 * ParseCylinderConc skips leading spaces and reads a number that may use a comma or a dot as its
 * decimal point. It then takes the text up to a tolerance sign, folds it and matches it against
 * the known unit spellings, folded the same way. CylinderConcProblem turns that result into the
 * message shown, or into an empty string.
 */
#include "commands/CylinderConc.h"

#include "device/Tables.h"

#include <array>
#include <cctype>
#include <charconv>
#include <string>
#include <utility>

namespace zor {

namespace {

// The ways a unit is written on a cylinder's certificate, lower case,
// without dots and spaces.
constexpr std::array<std::pair<std::string_view, uint8_t>, 9> kUnits { {
    { "%об", UnitVol },
    { "%vol", UnitVol },
    { "%нкпр", UnitLel },
    { "%lel", UnitLel },
    { "ppm", UnitPpm },
    { "млн-1", UnitPpm },
    { "мг/м3", UnitMgM3 },
    { "мгм/м3", UnitMgM3 },
    { "мг/м³", UnitMgM3 },
} };

// Lower case (ASCII and Cyrillic, UTF-8), dots and spaces left out.
std::string Folded(std::string_view text)
{
    // Only Cyrillic А..Я and Ё are lowered by hand, as two-byte UTF-8 pairs; std::tolower sees
    // each byte alone. Every other byte is copied unchanged unless it is a dot or a space.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (c == 0xD0 && next >= 0x90 && next <= 0x9F) { // А..П
            out += static_cast<char>(0xD0);
            out += static_cast<char>(next + 0x20);
            ++i;
        } else if (c == 0xD0 && next >= 0xA0 && next <= 0xAF) { // Р..Я
            out += static_cast<char>(0xD1);
            out += static_cast<char>(next - 0x20);
            ++i;
        } else if (c == 0xD0 && next == 0x81) { // Ё
            out += "ё";
            ++i;
        } else if (c != '.' && c != ' ') {
            out += static_cast<char>(std::tolower(c));
        }
    }
    return out;
}

} // namespace

std::optional<CylinderConc> ParseCylinderConc(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    std::string number;
    for (; i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == ',' || text[i] == '.');
         ++i)
        number += text[i] == ',' ? '.' : text[i];
    double value = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    // A text such as "1.2.3" is refused: from_chars stops at the second dot, so end falls short of
    // the gathered digits.
    if (number.empty() || ec != std::errc() || end != number.data() + number.size())
        return std::nullopt;
    CylinderConc out;
    out.value = value;
    // The unit is what follows, up to a tolerance or the end.
    std::string_view rest = text.substr(i);
    // If neither sign is found, both finds give npos, and the whole rest is kept. For the example,
    // " %об. ±0,05" is cut to " %об. ", which folds to "%об" and gives UnitVol.
    rest = rest.substr(0, std::min(rest.find("±"), rest.find("+-")));
    const std::string unit = Folded(rest);
    // A unit that is written but matches no spelling leaves unitNamed true and unit at 0.
    // CylinderConcProblem tells these two cases apart.
    out.unitNamed = !unit.empty();
    for (const auto& [name, code] : kUnits)
        if (unit == Folded(name))
            out.unit = code;
    return out;
}

std::string CylinderConcProblem(std::string_view text)
{
    const std::string quoted = "Концентрация баллона \"" + std::string(text) + "\"";
    const std::optional<CylinderConc> conc = ParseCylinderConc(text);
    if (!conc)
        return quoted + " не начинается с числа.";
    // This local list, used only in the messages, hides the spelling table inside this function.
    constexpr std::string_view kUnits = "%об., %НКПР, млн-1 (ppm) или мг/м3";
    if (!conc->unitNamed)
        return quoted + " без единицы измерения: укажите её (" + std::string(kUnits) + ").";
    if (conc->unit == 0)
        return quoted + ": единица не известна, укажите " + std::string(kUnits) + ".";
    return {};
}

} // namespace zor
