#pragma once
// The certified concentration of a test-gas cylinder as the technician typed
// it for the journal ("2,20 %об. ±0,05", "50 ppm", "1.5"): its number, and
// its unit where one is named, to fill the span value with when the unit is
// the detector's.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zor {

struct CylinderConc {
    double value = 0;
    // A unit code of the device tables; 0 when the text names none, or one
    // the detectors do not know.
    uint8_t unit = 0;
    bool unitNamed = false;
};

// Nothing when the text does not start with a number.
std::optional<CylinderConc> ParseCylinderConc(std::string_view text);
// Why the text is no certified concentration: it does not start with a
// number, or names no unit the detectors know (a bare number is refused:
// the value alone says nothing of what it measures). Empty when it is one.
std::string CylinderConcProblem(std::string_view text);

} // namespace zor
