#pragma once
// "Отчёт по шине...": the detectors of the tree as a report, saved as PDF
// or, when the name chosen ends in ".csv", as CSV.

#include "forms/Dialogs.h"

namespace zor {
class TFormMain;
}

namespace zor::ui {

void ExportBusReport(TFormMain& form, forms::Dialogs& dialogs);

} // namespace zor::ui
