#include "sim/SimConsole.h"

#include "sim/SimBus.h"
#include "sim/SimDetector.h"

#include <sstream>

namespace zor {

std::string RunConsoleLine(SimBus& bus, const std::string& line)
{
    std::istringstream in(line);
    std::string word;
    if (!(in >> word))
        return {};
    unsigned address = 0;
    unsigned value = 0;
    const bool gas = word == "gas";
    if ((!gas && word != "air") || !(in >> address) || (gas && !(in >> value)) || value > 0xFFFF
        || !(in >> std::ws).eof())
        return "usage: gas ADDRESS VALUE | air ADDRESS";
    SimDetector* d = address <= 0xFF ? bus.find(static_cast<uint8_t>(address)) : nullptr;
    if (!d)
        return "no detector at address " + std::to_string(address);
    if (gas) {
        d->applyTestGas(static_cast<uint16_t>(value));
        return "detector " + std::to_string(address) + ": test gas " + std::to_string(value);
    }
    d->clearAir();
    return "detector " + std::to_string(address) + ": clean air";
}

} // namespace zor
