#pragma once
// The readings of a function test over its time, kept with its record so
// that the certificate can draw them: the applied value and its tolerance,
// the thresholds, when the gas was removed, and each reading. Kept as one
// line of text: "applied tolerance limit1 limit2 removedMs decimals unit|ms:value ...|lo hi",
// the last part (the band of readings that pass) missing in curves kept
// before it was.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zor::journal {

struct CurvePoint {
    uint32_t ms = 0; // since the gas was applied
    double value = 0;
};

struct TestCurve {
    double applied = 0;
    double tolerancePct = 0;
    double limit1 = 0;
    double limit2 = 0;
    std::optional<uint32_t> removedMs;
    int decimals = 0;
    std::string unit;
    std::vector<CurvePoint> points;
    // The readings that pass; none: the applied value ± the tolerance.
    struct Band {
        double lo = 0;
        double hi = 0;
    };
    std::optional<Band> band;
};

std::string CurveText(const TestCurve& curve);
// Nothing when the text is not a curve.
std::optional<TestCurve> ParseCurve(const std::string& text);

} // namespace zor::journal
