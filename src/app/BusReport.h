#pragma once
// The report of a bus: every detector of the tree as one row, with its
// settings and state as last read, its site, its last calibration and last
// function test from the journal with their results and when each is due
// next, and how its settings differ from those the journal kept last. The same rows go to the PDF (up to kRowsPerPage a
// page) and to CSV.

#include "device/DeviceTable.h"
#include "journal/JournalStore.h"
#include "journal/WallClock.h"
#include "work/BusOverview.h"

#include <cstddef>
#include <string>
#include <vector>

namespace zor {

// The columns of a report row.
enum ReportColumn {
    RepAddress,
    RepModel,
    RepSerial,
    RepGas,
    RepRange,
    RepState,
    RepLimit1,
    RepLimit2,
    RepHyster,
    RepZeroZone,
    RepRelays,
    RepSite,
    RepCalibration,
    RepCalibrationDue,
    RepFunctionTest,
    RepFunctionTestDue,
    RepJournal, // the settings against those the journal kept last
    ReportColumns
};

// How many months after a successful check the next one is due.
struct ReportIntervals {
    int calibrationMonths = 0;
    int functionTestMonths = 0;
};

struct BusReport {
    static constexpr size_t kRowsPerPage = 20;
    static const std::vector<std::string>& Heads();

    std::string when; // "13.12.2026 14:30"
    std::string technician;
    // The bus as the status bar names it: the port and its line settings.
    std::string bus;
    // One row per detector in address order, ReportColumns cells each.
    std::vector<std::vector<std::string>> rows;

    // At least one page, also for an empty tree (the page says so).
    size_t Pages() const;
    // The rows of a page, 0-based.
    std::vector<std::vector<std::string>> PageRows(size_t page) const;
};

// The report of the detectors in devices, their values as the panel read
// them last, or the overview where the panel did not; store null: no
// journal, and every check reads "нет записи".
BusReport BuildBusReport(const DeviceTable& devices, const std::vector<work::OverviewRow>& overview,
    const journal::JournalStore* store, journal::WallTime now, ReportIntervals intervals);
// The report as CSV for spreadsheet programs with Russian settings.
std::string BusReportCsv(const BusReport& report);

} // namespace zor
