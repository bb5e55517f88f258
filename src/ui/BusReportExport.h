#pragma once
// "Отчёт по шине (PDF)..." and "Отчёт по шине (CSV)...": the detectors of
// the tree as a report, saved in the format of the entry chosen (or that
// of the extension typed, ".pdf" or ".csv").

#include "app/BusReport.h"
#include "forms/Dialogs.h"

namespace zor {
class TFormMain;
}

namespace zor::ui {

enum class ReportFormat { Pdf, Csv };

// The report of the tree now, with the bus it is on and the technician.
BusReport CurrentBusReport(TFormMain& form);
void ExportBusReport(TFormMain& form, forms::Dialogs& dialogs, ReportFormat format);

} // namespace zor::ui
