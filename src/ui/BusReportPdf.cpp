#include "ui/BusReportPdf.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

namespace zor::ui {

namespace {

QString HtmlText(const std::string& s)
{
    return QString::fromStdString(s).toHtmlEscaped();
}

} // namespace

QString BusReportPageHtml(const BusReport& report, size_t page)
{
    QString html = "<html><head><style>h2 { font-size: 12pt; margin: 0 } td, th { padding: 2px }</style></head>"
                   "<body style='font-family: DejaVu Sans; font-size: 7pt'>";
    html += "<h2 align='center'>Отчёт по шине</h2>";
    html += QString("<table width='100%'><tr><td>Дата: %1</td><td align='right'>Лист %2 из %3</td></tr></table>")
                .arg(HtmlText(report.when))
                .arg(page + 1)
                .arg(report.Pages());
    const auto rows = report.PageRows(page);
    if (report.rows.empty()) {
        html += "<p>В дереве нет приборов.</p>";
    } else {
        html += "<table width='100%' cellspacing='0' cellpadding='2' border='1'><tr>";
        for (const std::string& head : BusReport::Heads())
            html += "<th align='left'>" + HtmlText(head) + "</th>";
        html += "</tr>";
        for (const auto& row : rows) {
            html += "<tr>";
            for (const std::string& cell : row)
                html += "<td>" + HtmlText(cell) + "</td>";
            html += "</tr>";
        }
        html += "</table>";
    }
    html += "<p>Значения — как прочитаны последними этой программой; «—» — не прочитано; даты проверок — по журналу "
            "обслуживания.</p>";
    if (page + 1 == report.Pages())
        html += "<br><table width='100%'><tr><td>Выполнил: " + HtmlText(report.technician)
            + "</td><td align='right'>Подпись: ____________________</td></tr>"
              "<tr><td></td><td align='right'>Дата: ____________________</td></tr></table>";
    html += "</body></html>";
    return html;
}

bool WriteBusReportPdf(const BusReport& report, const QString& path)
{
    QFile probe(path);
    if (!probe.open(QIODevice::WriteOnly))
        return false;
    probe.close();
    QPdfWriter writer(path);
    writer.setPageLayout(QPageLayout(
        QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(15, 12, 12, 12), QPageLayout::Millimeter));
    writer.setResolution(300);
    writer.setTitle("Отчёт по шине");
    writer.setCreator("ZOR Tool");
    QPainter painter(&writer);
    // Each page laid out on its own: a detector's row never runs over
    // onto the next sheet.
    for (size_t page = 0; page < report.Pages(); ++page) {
        if (page > 0)
            writer.newPage();
        QTextDocument doc;
        doc.documentLayout()->setPaintDevice(&writer);
        doc.setPageSize(QSizeF(writer.width(), writer.height()));
        doc.setHtml(BusReportPageHtml(report, page));
        doc.drawContents(&painter);
    }
    return painter.end();
}

} // namespace zor::ui
