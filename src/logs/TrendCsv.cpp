/*
 * Formats trend times and builds the spreadsheet text. It writes header rows for the detector,
 * gas, unit and period, then a column-heading row, then one row per point read through At. Each
 * point's time appears once in local time and once in UTC.
 */
#include "logs/TrendCsv.h"

#include "runtime/Calendar.h"
#include "runtime/NumberFormat.h"

#include <algorithm>
#include <ctime>

namespace zor::logs {

std::string TimeText(int64_t timeMs, bool utc)
{
    // Whole seconds, rounded down also before 1970.
    const std::time_t seconds = static_cast<std::time_t>(timeMs >= 0 ? timeMs / 1000 : (timeMs - 999) / 1000);
    const std::tm parts = CalendarTime(seconds, utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

std::string TrendPeriod(const TrendOf& trend, size_t first, size_t last)
{
    last = std::min(last, trend.points.Size());
    if (first >= last)
        return {};
    return TimeText(trend.points.At(first).timeMs, false) + " — " + TimeText(trend.points.At(last - 1).timeMs, false);
}

std::string TrendCsv(const TrendOf& trend, size_t first, size_t last, char separator)
{
    std::string csv = "\xEF\xBB\xBF";
    csv += "Прибор;" + trend.detector + "\r\n";
    csv += "Газ;" + trend.gas + "\r\n";
    csv += "Единица;" + trend.unit + "\r\n";
    csv += "Период;" + TrendPeriod(trend, first, last) + "\r\n";
    csv += "\r\n";
    csv += "Местное время;Время UTC;Концентрация, " + trend.unit + ";Примечание\r\n";
    for (size_t i = first; i < last && i < trend.points.Size(); ++i) {
        const TrendPoint p = trend.points.At(i);
        csv += TimeText(p.timeMs, false) + ";" + TimeText(p.timeMs, true) + ";";
        // Every row has four cells. A gap leaves the concentration cell empty and puts its note in
        // the last cell; a reading fills the concentration and leaves the note cell empty.
        csv += p.notRead() ? std::string(";не читался")
            : p.gap()      ? std::string(";нет ответа")
                           : FormatFixed(p.value, 7, trend.decimals, separator) + ";";
        csv += "\r\n";
    }
    return csv;
}

} // namespace zor::logs
