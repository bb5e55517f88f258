#pragma once
// What the probes of one address heard, judged: nobody there, one detector,
// or more than one answering at once (their answers garbled on the line, or
// different serial numbers from one address). A new detector is written to
// only when exactly one answers, every time.

#include "device/DeviceTable.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zor::work {

// One probe of the serial number: the serial number answered, if any, and
// the bytes and frames the line brought that were no answer to it.
struct ProbeHeard {
    std::optional<int32_t> serial;
    uint32_t garbled = 0;
    uint32_t stray = 0;
};

enum class AtAddress { Nobody, One, Several };

struct AddressFinding {
    AtAddress what = AtAddress::Nobody;
    int32_t serial = 0; // with One
};

AddressFinding JudgeProbes(const std::vector<ProbeHeard>& probes);

// The lowest bus address from `from` on that no detector of the tree has,
// that is not the factory's, nor taken or heard answering; none when all
// are.
std::optional<uint8_t> NextFreeAddress(
    const DeviceTable& devices, uint8_t factory, uint8_t from, const std::set<uint8_t>& excluded);

} // namespace zor::work
