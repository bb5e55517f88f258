/*
 * Runs one console command against the bus and returns the one-line reply. An empty or blank line
 * gives an empty reply. "plug" passes the rest of the line to addDetectorLine with
 * AddressUse::Shared and then makes the serial number unique. The other commands need an address
 * with a detector on it.
 */
#include "sim/SimConsole.h"

#include "sim/SimBus.h"
#include "sim/SimBusFile.h"
#include "sim/SimDetector.h"

#include <sstream>

namespace zor {

namespace {

constexpr const char* kUsage
    = "usage: gas ADDRESS VALUE | air ADDRESS | plug MODEL address=N [KEY=VALUE]... | unplug ADDRESS";

// True when any detector other than except carries the serial number.
bool HasSerial(SimBus& bus, const SimDetector& except, uint32_t serial)
{
    for (size_t i = 0; i < bus.size(); ++i)
        if (&bus.at(i) != &except && bus.at(i).serialNumber() == serial)
            return true;
    return false;
}

std::string Plug(SimBus& bus, const std::string& description)
{
    SimDetector* d = nullptr;
    try {
        // Shared lets a plugged detector join at an address already taken. A bad description comes
        // back as the reply rather than being thrown.
        d = &addDetectorLine(bus, description, "plug", AddressUse::Shared);
    } catch (const SimBusFileError& e) {
        return e.what();
    }
    // Two detectors with one serial number do not leave a factory.
    if (description.find("serial=") == std::string::npos)
        for (uint32_t serial = d->serialNumber(); HasSerial(bus, *d, serial);)
            d->serial(++serial);
    const size_t sharing = bus.countAt(d->address());
    return "detector " + std::to_string(d->address()) + ": plugged in, serial " + std::to_string(d->serialNumber())
        + (sharing > 1 ? " (" + std::to_string(sharing) + " detectors at this address)" : "");
}

} // namespace

std::string RunConsoleLine(SimBus& bus, const std::string& line)
{
    std::istringstream in(line);
    std::string word;
    if (!(in >> word))
        return {};
    if (word == "plug") {
        std::string rest;
        std::getline(in, rest);
        // "plug" with nothing after it, or only blanks, gets the usage line.
        return rest.find_first_not_of(" \t\r") == std::string::npos ? kUsage : Plug(bus, rest);
    }
    unsigned address = 0;
    unsigned value = 0;
    const bool gas = word == "gas";
    // "gas" needs an address and a value; "air" and "unplug" need an address only, and their value
    // stays 0. Any word left over or a value above 65535 gives the usage line.
    if ((!gas && word != "air" && word != "unplug") || !(in >> address) || (gas && !(in >> value)) || value > 0xFFFF
        || !(in >> std::ws).eof())
        return kUsage;
    // Addresses above 255 count as having no detector, rather than being truncated to eight bits.
    SimDetector* d = address <= 0xFF ? bus.find(static_cast<uint8_t>(address)) : nullptr;
    if (!d)
        return "no detector at address " + std::to_string(address);
    if (word == "unplug") {
        // find() only proved a detector is there; unplug removes the one connected last, which may
        // not be the one find() returned.
        bus.unplug(static_cast<uint8_t>(address));
        return "detector " + std::to_string(address) + ": unplugged";
    }
    if (gas) {
        d->applyTestGas(static_cast<uint16_t>(value));
        return "detector " + std::to_string(address) + ": test gas " + std::to_string(value);
    }
    d->clearAir();
    return "detector " + std::to_string(address) + ": clean air";
}

} // namespace zor
