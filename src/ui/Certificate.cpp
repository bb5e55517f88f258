/*
 * Turns one journal record into a certificate and prints it as a PDF on A4. CertificateHtml picks
 * the title by operation kind: calibration for zero, span or reset, a gas check for a function
 * test, otherwise maintenance. It then writes tables for the detector and for the operation with
 * its result and details, an optional curve image, before-and-after readings for every kind but a
 * test, and a signature block. WriteCertificate checks that the path is writable. It registers the
 * curve image under kCurveImage when one is given, so the page's img tag finds it, and then prints
 * the document.
 */
#include "ui/Certificate.h"
#include "ui/Fonts.h"

#include "journal/JournalRecord.h"
#include "journal/Operation.h"
#include "ui/TestCurveView.h"

#include <QFile>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>

namespace zor::ui {

namespace {

QString Esc(const std::string& s)
{
    return QString::fromStdString(s).toHtmlEscaped();
}

QString Row(const QString& label, const QString& value)
{
    // The label goes in unescaped and the value in bold. Callers escape whatever came from the
    // record.
    return "<tr><td width='45%'>" + label + "</td><td><b>" + value + "</b></td></tr>";
}

bool IsCalibration(int kind)
{
    using journal::Operation;
    // The record keeps the kind as a plain int; only three operations count as calibration.
    const auto op = static_cast<Operation>(kind);
    return op == Operation::Zero || op == Operation::Span || op == Operation::Reset;
}

} // namespace

QString CertificateHtml(const journal::JournalRecord& r, const std::optional<std::string>& nextDue, bool withCurve)
{
    // This flag selects the title, the result wording, the details skipped, the next-due label and
    // whether the readings table appears.
    const bool test = r.kind == static_cast<int>(journal::Operation::FunctionTest);
    // Sized to stay on one A4 page with every value of the detector.
    QString html = "<html><head><style>h2 { font-size: 13pt; margin: 0 } h3 { font-size: 9pt; margin-top: 8px; "
                   "margin-bottom: 2px } td, th { padding: 2px }</style></head>"
                   "<body style='font-family: "
        + QString(kDocumentFace) + "; font-size: 8pt'>";
    html += QString("<h2 align='center'>%1</h2>")
                .arg(IsCalibration(r.kind) ? "Протокол калибровки газоанализатора"
                        : test ? "Протокол проверки газоанализатора газом"
                               : "Протокол обслуживания газоанализатора");
    // The record's id serves as the certificate number, next to its date and time.
    html += QString("<p align='center'>№ %1 от %2</p>").arg(r.id).arg(Esc(r.when));
    html += "<h3>Прибор</h3><table width='100%' cellspacing='0' cellpadding='2' border='1'>";
    html += Row("Модель", Esc(r.model));
    // The serial is formatted by SerialText and goes in unescaped.
    html += Row("Заводской номер", QString::fromStdString(journal::SerialText(r.serial)));
    html += Row("Версия ПО", Esc(r.firmware));
    html += Row("Адрес на шине", QString::number(r.address));
    html += Row("Газ", Esc(r.gas));
    html += Row("Единица измерения", Esc(r.unit));
    html += Row("Диапазон измерений", Esc(r.range + " " + r.unit));
    // An empty site shows as "—".
    html += Row("Объект / позиция", r.site.empty() ? QString("—") : Esc(r.site));
    html += "</table><h3>Операция</h3><table width='100%' cellspacing='0' cellpadding='2' border='1'>";
    html += Row("Операция", Esc(r.operation));
    html += Row("Дата и время", Esc(r.when));
    // A function test's result is its verdict ("Годен", "Не годен: …", or
    // where it was cut off): it is no operation done or not done.
    html += Row("Результат",
        test || !r.finished ? Esc(journal::ResultText(r))
            : r.success     ? QString("Выполнено: ") + Esc(r.result)
                            : QString("Не выполнено: ") + Esc(r.result));
    // The step where the operation stopped appears only when one was recorded.
    if (!r.stoppedAt.empty())
        html += Row("Остановлено на шаге", Esc(r.stoppedAt));
    // The last confirmed step is shown only for a finished operation that failed and recorded one.
    if (r.finished && !r.success && !r.confirmed.empty())
        html += Row("Последний подтверждённый шаг", Esc(r.confirmed));
    // A function test's verdict is its result, said once.
    for (const journal::Detail& d : r.details)
        if (!(test && d.label == "Вердикт"))
            html += Row(Esc(d.label), Esc(d.text));
    // There is no due row without nextDue; its label follows the operation kind.
    if (nextDue)
        html += Row(test ? "Следующая проверка газом до" : "Следующая калибровка до", Esc(*nextDue));
    // The tag asks for 520×150, a third of the 1560×450 image drawn in WriteCertificate, so the
    // aspect is kept and the image is sharp at 300 dpi.
    if (withCurve)
        html += QString("</table><h3>Показание во время проверки</h3><table width='100%'><tr><td>"
                        "<img src='%1' width='520' height='150'></td></tr>")
                    .arg(kCurveImage);
    // A test closes the open table here; every other kind closes it as it opens the readings
    // table.
    if (test) {
        // The check wrote nothing; the settings it was judged by are among
        // its details, the others in the journal.
        html += "</table>";
    } else {
        // What the operation was to write, in a column of its own where it said.
        const bool targets = std::any_of(
            r.readings.begin(), r.readings.end(), [](const journal::Reading& x) { return !x.target.empty(); });
        // With a "Задано" column, the name column narrows from 40% to 34% to make room.
        html += QString("</table><h3>Показания прибора</h3>"
                        "<table width='100%' cellspacing='0' cellpadding='2' border='1'>"
                        "<tr><th align='left' width='%1%'>Величина</th><th align='left'>До операции</th>%2"
                        "<th align='left'>После операции</th></tr>")
                    .arg(targets ? 34 : 40)
                    .arg(targets ? "<th align='left'>Задано</th>" : "");
        // An empty value prints as "—", meaning not read.
        const auto cell = [](const std::string& s) { return s.empty() ? QString("—") : Esc(s); };
        // A value the operation was to change stands out.
        const auto target = [](const journal::Reading& x) {
            // The target is bold only when it differs from the value found. Found "5" and target
            // "10" gives a bold 10; target "5" stays plain.
            const bool change = !x.target.empty() && x.target != x.found;
            return "<td>" + (change ? "<b>" + Esc(x.target) + "</b>" : Esc(x.target)) + "</td>";
        };
        for (const journal::Reading& x : r.readings) {
            // MarkedChanged decides both the yellow row and the asterisk after the "after" value,
            // so the two always agree.
            const QString mark = journal::MarkedChanged(r, x) ? " style='background-color: #ffe9a8'" : "";
            html += QString("<tr%1><td>%2</td><td>%3</td>%4<td>%5%6</td></tr>")
                        .arg(mark, Esc(x.name), cell(x.found), targets ? target(x) : QString(), cell(x.left),
                            journal::MarkedChanged(r, x) ? QString(" *") : QString());
        }
        // The footnote explains the asterisk and the dash used in the readings table.
        html += "</table><p style='font-size: 8pt'>* — значение изменилось; «—» — не прочитано.</p>";
    }
    // No name in the journal: a line to write it on.
    html += "<br><table width='100%'><tr><td>Выполнил: "
        + (r.technician.empty() ? QString("____________________") : Esc(r.technician))
        + "</td><td align='right'>Подпись: ____________________</td></tr>"
          "<tr><td></td><td align='right'>Дата: ____________________</td></tr></table>";
    // The HTML is complete here and is returned as one string.
    html += "</body></html>";
    return html;
}

bool WriteCertificate(const journal::JournalRecord& record, const std::optional<std::string>& nextDue,
    const QString& path, const journal::TestCurve* curve)
{
    QFile probe(path);
    // Opening write-only truncates the file; failing to open it is the only case that returns
    // false.
    if (!probe.open(QIODevice::WriteOnly))
        return false;
    probe.close();
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // The margins are in millimetres: 18 on the left and 15 on the others.
    writer.setPageMargins(QMarginsF(18, 15, 15, 15), QPageLayout::Millimeter);
    writer.setResolution(300);
    writer.setTitle("Протокол");
    writer.setCreator("ZOR Tool");
    QTextDocument doc;
    if (curve)
        doc.addResource(QTextDocument::ImageResource, QUrl(kCurveImage), TestCurveImage(*curve, QSize(1560, 450), ','));
    // The curve is drawn only when a curve was given, so the tag never points at a missing
    // resource.
    doc.setHtml(CertificateHtml(record, nextDue, curve != nullptr));
    // Printing paginates the document onto the writer's pages.
    doc.print(&writer);
    return true;
}

} // namespace zor::ui
