/*
 * Writes a TestCurve as one line of text and reads it back. The line has a space-separated head,
 * then '|' and the points as ms:value pairs, then, only when a band is set, '|' and the band's two
 * bounds. Both directions use the classic locale, so the decimal point is always '.'. ParseCurve
 * returns nothing as soon as any part fails to read.
 */
#include "journal/TestCurve.h"

#include <sstream>

namespace zor::journal {

std::string CurveText(const TestCurve& curve)
{
    // The C locale: a journal is read on machines set to other languages.
    std::ostringstream out;
    out.imbue(std::locale::classic());
    // Ten significant digits instead of the default six, so a value such as 1234.56789 is not
    // written as 1234.57.
    out.precision(10);
    // A missing removal time is written as -1; ParseCurve turns any negative value back into none.
    out << curve.applied << ' ' << curve.tolerancePct << ' ' << curve.limit1 << ' ' << curve.limit2 << ' '
        << (curve.removedMs ? static_cast<int64_t>(*curve.removedMs) : -1) << ' ' << curve.decimals << ' ' << curve.unit
        << '|';
    for (const CurvePoint& p : curve.points)
        out << ' ' << p.ms << ':' << p.value;
    if (curve.band)
        out << '|' << curve.band->lo << ' ' << curve.band->hi;
    return out.str();
}

std::optional<TestCurve> ParseCurve(const std::string& text)
{
    const size_t bar = text.find('|');
    if (bar == std::string::npos)
        return std::nullopt;
    std::istringstream head(text.substr(0, bar));
    head.imbue(std::locale::classic());
    TestCurve c;
    int64_t removed = -1;
    if (!(head >> c.applied >> c.tolerancePct >> c.limit1 >> c.limit2 >> removed >> c.decimals))
        return std::nullopt;
    // The unit is the rest of the head after decimals, spaces included.
    std::getline(head >> std::ws, c.unit);
    if (removed >= 0)
        c.removedMs = static_cast<uint32_t>(removed);
    const size_t bandBar = text.find('|', bar + 1);
    if (bandBar != std::string::npos) {
        std::istringstream band(text.substr(bandBar + 1));
        band.imbue(std::locale::classic());
        TestCurve::Band b;
        // Anything after the two bounds rejects the whole line.
        if (!(band >> b.lo >> b.hi) || !(band >> std::ws).eof())
            return std::nullopt;
        c.band = b;
    }
    // The points lie between the first and second bar, or run to the end of the text. For example,
    // in "…|0:1.5 500:2|1 3" they are "0:1.5 500:2".
    std::istringstream points(
        text.substr(bar + 1, bandBar == std::string::npos ? std::string::npos : bandBar - bar - 1));
    points.imbue(std::locale::classic());
    CurvePoint p;
    char colon = 0;
    while (points >> p.ms >> colon >> p.value) {
        if (colon != ':')
            return std::nullopt;
        c.points.push_back(p);
    }
    // Only running out of text ends the loop cleanly, so an empty points part gives no points,
    // while a leftover token fails.
    if (!points.eof())
        return std::nullopt;
    return c;
}

} // namespace zor::journal
