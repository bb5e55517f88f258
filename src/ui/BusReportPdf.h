#pragma once
// The report of a bus as a PDF: A4 across, up to twenty detectors a page,
// each page headed with the date and its number, the signature line on the
// last.

#include "app/BusReport.h"

#include <QString>

#include <cstddef>

namespace zor::ui {

// A page's text as HTML, 0-based.
QString BusReportPageHtml(const BusReport& report, size_t page);
// Writes the report to path; false when the file could not be written.
bool WriteBusReportPdf(const BusReport& report, const QString& path);

} // namespace zor::ui
