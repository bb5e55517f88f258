#include "work/CommissionProbe.h"

#include <algorithm>

namespace zor::work {

AddressFinding JudgeProbes(const std::vector<ProbeHeard>& probes)
{
    std::set<int32_t> serials;
    bool garbled = false;
    for (const ProbeHeard& p : probes) {
        if (p.serial)
            serials.insert(*p.serial);
        garbled = garbled || p.garbled > 0 || p.stray > 0;
    }
    // Garbled answers from an address where one detector answered cleanly
    // before may be noise; the detector is still not written to, since one
    // more answering at the same moment looks just so.
    if (serials.size() > 1 || garbled)
        return { AtAddress::Several, 0 };
    if (serials.empty())
        return { AtAddress::Nobody, 0 };
    return { AtAddress::One, *serials.begin() };
}

std::optional<uint8_t> NextFreeAddress(
    const DeviceTable& devices, uint8_t factory, uint8_t from, const std::set<uint8_t>& excluded)
{
    for (int a = std::max<int>(from, 1); a < DeviceTable::Size; ++a)
        if (a != factory && !devices.at(a) && !excluded.count(static_cast<uint8_t>(a)))
            return static_cast<uint8_t>(a);
    return std::nullopt;
}

} // namespace zor::work
