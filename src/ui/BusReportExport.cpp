#include "ui/BusReportExport.h"

#include "app/BusReport.h"
#include "app/FileReplace.h"
#include "app/TFormMain.h"
#include "ui/BusReportPdf.h"

#include <QString>

namespace zor::ui {

namespace {

bool EndsWithCsv(const std::string& path)
{
    return QString::fromStdString(path).endsWith(".csv", Qt::CaseInsensitive);
}

} // namespace

void ExportBusReport(TFormMain& form, forms::Dialogs& dialogs)
{
    const auto tell = [&dialogs](forms::MessageKind kind, const std::string& text) {
        dialogs.message(forms::DialogOwner::Main, kind, text, forms::MessageButtons::Ok);
    };
    if (form.DevList().count() == 0) {
        tell(forms::MessageKind::Information, "В дереве нет приборов. Сначала найдите приборы на шине.");
        return;
    }
    ServiceJournal& journal = form.Journal();
    const journal::SystemClock system;
    const journal::WallClock& clock = journal.Clock() ? *journal.Clock() : system;
    BusReport report = BuildBusReport(form.DevList(), form.Overview.Rows(), journal.Store(), clock.now(),
        { journal.Settings.intervalMonths, journal.Settings.testIntervalMonths });
    report.technician = journal.Settings.technician;
    const auto path
        = dialogs.saveFileName("Документ PDF (*.pdf)|*.pdf|Таблица CSV (*.csv)|*.csv|Все файлы (*.*)|*.*", "pdf");
    if (!path)
        return;
    if (EndsWithCsv(*path)) {
        const std::string csv = BusReportCsv(report);
        const std::string error = ReplaceFile(*path, [&csv](const ByteSink& sink) { sink(csv); });
        if (!error.empty())
            tell(forms::MessageKind::Error, error);
    } else if (!WriteBusReportPdf(report, QString::fromStdString(*path))) {
        tell(forms::MessageKind::Error, "Не удалось записать файл " + *path);
    }
}

} // namespace zor::ui
