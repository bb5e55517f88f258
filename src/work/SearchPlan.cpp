/*
 * Works out the timing and captions of a search plan. ShortestProbeMs sets the least time per
 * address from the line settings, and both FastProbeMs and Bounded hold to it. PlanMs runs Bounded
 * once per line setting to try and adds up each pass. LineChoices builds the settings to try, and
 * MostAnswered picks the setting that found the most detectors.
 */
#include "work/SearchPlan.h"

#include "device/Tables.h"

#include <algorithm>

namespace zor::work {

namespace {

constexpr uint32_t kProbeCharacters = 8;
constexpr uint32_t kAnswerCharacters = 9;
constexpr uint32_t kProbeMarginMs = 10;
constexpr uint16_t kFastestPollingMs = 5;

} // namespace

uint32_t ShortestProbeMs(const LineSettings& line)
{
    // The answer must also be taken in by the fast polling before the next
    // step is due.
    return CharactersMs(kProbeCharacters + kAnswerCharacters, line) + kProbeMarginMs + FastPollingMs(line);
}

uint16_t FastPollingMs(const LineSettings& line)
{
    // The polling time is never below 5 ms; at slow rates two characters' time is longer and wins.
    return static_cast<uint16_t>(std::max<uint32_t>(kFastestPollingMs, CharactersMs(2, line)));
}

uint32_t FastProbeMs(const LineSettings& line, std::optional<int> latencyMs)
{
    const uint32_t shortest = ShortestProbeMs(line);
    if (!latencyMs)
        return std::max(kFastProbeMs, shortest);
    // With a 16 ms latency the step is 18 + 2·16 = 50 ms unless the shortest step is longer. A
    // negative latency counts as 0.
    return std::max(shortest, 18 + 2 * static_cast<uint32_t>(std::max(0, *latencyMs)));
}

std::string FastProbeReason(const LineSettings& line, std::optional<int> latencyMs)
{
    // No reason is given when the adapter has no latency timer.
    if (!latencyMs)
        return {};
    std::string text = "Задержка передачи адаптера (latency_timer) " + std::to_string(*latencyMs) + " мс: шаг "
        + std::to_string(FastProbeMs(line, latencyMs)) + " мс.";
    if (*latencyMs > 1)
        text += " С задержкой 1 мс (правило udev из пакета программы ставит её адаптерам FTDI) поиск быстрее.";
    return text;
}

SearchPlan Bounded(SearchPlan plan, const LineSettings& line)
{
    // Addresses are kept within 1..247, and last is never below first. For example, first 20 and
    // last 10 become 20..20. A probeMs of 0 means the standard step and is left as it is.
    plan.first = std::clamp<uint8_t>(plan.first, 1, 247);
    plan.last = std::clamp<uint8_t>(plan.last, plan.first, 247);
    if (plan.probeMs != 0)
        plan.probeMs = std::max(plan.probeMs, ShortestProbeMs(line));
    return plan;
}

uint64_t PlanMs(const SearchPlan& plan, const LineSettings& bus)
{
    const auto passMs = [&](const LineSettings& line) {
        const SearchPlan pass = Bounded(plan, line);
        const uint64_t step = pass.probeMs != 0 ? pass.probeMs : kStandardStepMs;
        // The pass covers the addresses plus two steps: 1..247 with a 50 ms step gives 248 × 50 =
        // 12400 ms. The 64-bit sum cannot overflow.
        return (uint64_t { pass.last } - pass.first + 2) * step;
    };
    if (plan.lines.empty())
        return passMs(bus);
    uint64_t total = 0;
    for (const LineChoice& choice : plan.lines) {
        LineSettings line = bus;
        line.baud = choice.baud;
        line.dataBits = 8;
        // Each choice keeps the bus's other settings and always uses 8 data bits. Any parity other
        // than pNone is counted as even.
        line.parity = choice.parity == TParity::pNone ? ParityKind::None : ParityKind::Even;
        line.stopBits = choice.stopBits == TStopBits::sb2 ? StopBitsKind::Two : StopBitsKind::One;
        total += passMs(line);
    }
    return total;
}

std::vector<uint32_t> SweepRates()
{
    std::vector<uint32_t> rates;
    // Entries of BaudRates that are zero or negative are left out.
    for (int32_t rate : BaudRates)
        if (rate > 0)
            rates.push_back(static_cast<uint32_t>(rate));
    return rates;
}

std::vector<LineChoice> LineChoices(
    const std::vector<uint32_t>& rates, const std::vector<TParity>& parities, const std::vector<TStopBits>& stopBits)
{
    std::vector<LineChoice> choices;
    for (uint32_t baud : rates)
        for (TParity parity : parities)
            for (TStopBits stop : stopBits)
                choices.push_back({ baud, parity, stop });
    return choices;
}

std::optional<LineChoice> MostAnswered(const std::vector<FoundAt>& found, std::optional<LineChoice> preferred)
{
    const auto count = [&](const LineChoice& line) {
        std::vector<uint8_t> addresses;
        for (const FoundAt& f : found)
            if (f.line == line && std::find(addresses.begin(), addresses.end(), f.address) == addresses.end())
                addresses.push_back(f.address);
        return addresses.size();
    };
    std::optional<LineChoice> best;
    size_t most = 0;
    for (const FoundAt& f : found)
        if (const size_t n = count(f.line); n > most) {
            most = n;
            best = f.line;
        }
    // The preferred setting wins a tie for most answers. When nothing was found, the result is
    // empty even if a preferred setting is given.
    if (best && preferred && count(*preferred) == most)
        return preferred;
    return best;
}

std::string LineCaption(uint32_t baud, int dataBits, int parity, int stopBits)
{
    const auto pick = [](const auto& table, int i) {
        // An index outside the table shows as "?".
        return i >= 0 && i < static_cast<int>(table.size()) ? std::string(table[static_cast<size_t>(i)])
                                                            : std::string("?");
    };
    return std::to_string(baud) + " / " + std::to_string(dataBits) + "-" + pick(ParityNames, parity) + "-"
        + pick(StopBitNames, stopBits);
}

std::string LineCaption(const LineChoice& line)
{
    return LineCaption(line.baud, 8, static_cast<int>(line.parity), static_cast<int>(line.stopBits));
}

std::string PlanText(const SearchPlan& plan)
{
    std::string text = "Параметры поиска: адреса " + std::to_string(plan.first) + ".." + std::to_string(plan.last)
        + ", " + (plan.probeMs != 0 ? std::to_string(plan.probeMs) + " мс на адрес" : std::string("обычный шаг"));
    if (!plan.lines.empty())
        text += ", настроек линии: " + std::to_string(plan.lines.size());
    return text;
}

} // namespace zor::work
