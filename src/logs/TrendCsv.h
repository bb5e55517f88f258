#pragma once
// The shown period of a detector's trend as a table for a spreadsheet:
// UTF-8 with a byte-order mark (so that a spreadsheet reads the Cyrillic
// heads right), ";" between cells, CR LF line ends. It opens with the
// detector (model, serial number, address), its gas and unit and the period,
// then one row a point with its local time and UTC, the concentration with
// the gas's decimals and the user's decimal separator, "нет ответа" where
// the detector did not answer and "не читался" where the tool did not read
// it.

#include "logs/TrendRecorder.h"

#include <cstddef>
#include <string>

namespace zor::logs {

// Points [first, last) of the trend.
std::string TrendCsv(const TrendOf& trend, size_t first, size_t last, char separator);

// A time as "YYYY-MM-DD HH:MM:SS", in the local time zone or in UTC.
std::string TimeText(int64_t timeMs, bool utc);

// The period of points [first, last), local time: "2025-12-11 11:00:00 —
// 2025-12-11 11:10:00"; empty without points.
std::string TrendPeriod(const TrendOf& trend, size_t first, size_t last);

} // namespace zor::logs
