/*
 * Collects the bus report from the main form's state and saves it as CSV or PDF at a path the user
 * picks. CurrentBusReport builds it from the detector list, the turns overview rows, the journal
 * store, the journal's clock and its intervals, then adds the technician and bus label.
 * ExportBusReport refuses an empty tree, proposes a dated file name and chooses the writer by the
 * path's extension. Failures are shown as error messages.
 */
#include "ui/BusReportExport.h"

#include "app/BusReport.h"
#include "app/TFormMain.h"
#include "logs/FileNames.h"
#include "logs/FileReplace.h"
#include "ui/BusReportPdf.h"

#include <QString>

namespace zor::ui {

namespace {

bool EndsWith(const std::string& path, const char* ext)
{
    // The comparison ignores case, so "Отчёт.PDF" matches ".pdf".
    return QString::fromStdString(path).endsWith(ext, Qt::CaseInsensitive);
}

} // namespace

BusReport CurrentBusReport(TFormMain& form)
{
    ServiceJournal& journal = form.Journal();
    BusReport report = BuildBusReport(form.DevList(), form.Turns().Overview.Rows(), journal.Store(), journal.Now(),
        { journal.Settings.intervalMonths, journal.Settings.testIntervalMonths });
    report.technician = journal.Settings.technician;
    // The bus label is the text of the status bar's first section.
    report.bus = form.StatBar.text(0);
    return report;
}

void ExportBusReport(TFormMain& form, forms::Dialogs& dialogs, ReportFormat format)
{
    const auto tell = [&dialogs](forms::MessageKind kind, const std::string& text) {
        dialogs.message(forms::DialogOwner::Main, kind, text, forms::MessageButtons::Ok);
    };
    if (form.DevList().count() == 0) {
        tell(forms::MessageKind::Information, "В дереве нет приборов. Сначала найдите приборы на шине.");
        return;
    }
    const BusReport report = CurrentBusReport(form);
    const bool csvChosen = format == ReportFormat::Csv;
    const char* ext = csvChosen ? "csv" : "pdf";
    const auto path = dialogs.saveFileName(
        csvChosen ? "Таблица CSV (*.csv)|*.csv|Все файлы (*.*)|*.*" : "Документ PDF (*.pdf)|*.pdf|Все файлы (*.*)|*.*",
        ext,
        logs::ProposedFileName({ "Отчёт_по_шине", logs::PortForFileName(form.Line().Link().PortName()) },
            form.Journal().Now(), false, ext));
    if (!path)
        return;
    // A typed extension wins over the entry chosen. "a.csv" under the PDF entry gives CSV. "a.txt"
    // under the CSV entry gives CSV, while the same name under the PDF entry gives PDF.
    if (EndsWith(*path, ".csv") || (csvChosen && !EndsWith(*path, ".pdf"))) {
        const std::string csv = BusReportCsv(report);
        // An empty string from ReplaceFile means success; any other string is the error text,
        // shown as it stands.
        const std::string error = logs::ReplaceFile(*path, [&csv](const logs::ByteSink& sink) { sink(csv); });
        if (!error.empty())
            tell(forms::MessageKind::Error, error);
    } else if (!WriteBusReportPdf(report, QString::fromStdString(*path))) {
        // The PDF writer returns only success or failure, so the message names just the path.
        tell(forms::MessageKind::Error, "Не удалось записать файл " + *path);
    }
}

} // namespace zor::ui
