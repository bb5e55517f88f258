#pragma once
// What a restore of a saved configuration onto a detector writes, or why it
// must not: the registers and values of the settings write chain, the
// refusals (another model, another gas or unit: thresholds in another scale;
// a value beyond the detector's bounds) and what is only to be said (another
// serial: a clone; another firmware).

#include "config/Configuration.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zor::config {

struct RestoreWrite {
    uint16_t Register;
    uint16_t Value;
    bool operator==(const RestoreWrite&) const = default;
};

struct Restore {
    std::string Refusal; // why nothing may be written; empty when it may
    std::vector<std::string> Notes; // said before asking, not refused
    // The parameters' chain ("Записать" of "Параметры"): magnet
    // concentration, thresholds, hysteresis (its byte in both halves), zero
    // zone, the relays where the detector lets them change, blocking. The
    // chain orders the thresholds itself.
    std::vector<RestoreWrite> Writes;
    // The line word, written by the interface chain after the parameters;
    // only when asked for, since it moves the detector.
    std::optional<uint16_t> Line;
};

// The plan for writing `file` to the detector whose configuration as read
// is `device`; the line settings only with `withLine`. Numbers in the texts
// are written with the given separator.
Restore RestorePlan(const Configuration& device, const Configuration& file, bool withLine, char separator);

} // namespace zor::config
