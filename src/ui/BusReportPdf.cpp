/*
 * Renders the bus report to a landscape A4 PDF one page at a time. BusReportPageHtml builds the
 * HTML of one page: the bus, the date, "Лист N из M", the rows PageRows gives for that page, a
 * note on the values, and the signature block on the last page. WriteBusReportPdf first checks
 * that the path opens for writing, then sets up the writer. For each page it lays out a new
 * QTextDocument at the writer's size and paints it with the one painter.
 */
#include "ui/BusReportPdf.h"
#include "ui/Fonts.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <QTextOption>

namespace zor::ui {

namespace {

QString HtmlText(const std::string& s)
{
    // Escaping keeps "<", "&" and quotes in names and values from breaking the markup.
    return QString::fromStdString(s).toHtmlEscaped();
}

// A head keeps a one-character word on the line of the word before it:
// "Порог 1" and "Реле 1 2 Д" never leave a lone "1" or "Д" below.
QString HeadHtml(const std::string& head)
{
    // Splitting always returns at least one element, even for an empty head, so takeFirst always
    // has a word to take.
    QStringList words = QString::fromStdString(head).split(' ');
    QString html = words.takeFirst().toHtmlEscaped();
    for (const QString& word : words)
        html += (word.size() == 1 ? "&nbsp;" : " ") + word.toHtmlEscaped();
    return html;
}

} // namespace

QString BusReportPageHtml(const BusReport& report, size_t page)
{
    QString html = "<html><head><style>h2 { font-size: 12pt; margin: 0 } td, th { padding: 2px }</style></head>"
                   "<body style='font-family: "
        + QString(kDocumentFace) + "; font-size: 7pt'>";
    html += "<h2 align='center'>Отчёт по шине</h2>";
    html += QString("<table width='100%'><tr><td>Шина: %1</td><td align='right'>Дата: %2</td>"
                    "<td align='right'>Лист %3 из %4</td></tr></table>")
                .arg(HtmlText(report.bus.empty() ? std::string("—") : report.bus), HtmlText(report.when))
                .arg(page + 1)
                .arg(report.Pages());
    const auto rows = report.PageRows(page);
    // With no detectors at all, a sentence replaces the table; the header and note are still
    // written.
    if (report.rows.empty()) {
        html += "<p>В дереве нет приборов.</p>";
    } else {
        html += "<table width='100%' cellspacing='0' cellpadding='2' border='1'><tr>";
        for (const std::string& head : BusReport::Heads())
            html += "<th align='left'>" + HeadHtml(head) + "</th>";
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
    // The signature block goes only on the page whose number equals Pages().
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
    // Opening write-only truncates the file. An unwritable path thus returns false before any page
    // is drawn.
    if (!probe.open(QIODevice::WriteOnly))
        return false;
    probe.close();
    QPdfWriter writer(path);
    writer.setPageLayout(QPageLayout(
        QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(15, 12, 12, 12), QPageLayout::Millimeter));
    // At 300 dpi, the page size and fonts below are in the writer's device pixels.
    writer.setResolution(300);
    writer.setTitle("Отчёт по шине");
    writer.setCreator("ZOR Tool");
    QPainter painter(&writer);
    // Each page laid out on its own: a detector's row never runs over
    // onto the next sheet.
    for (size_t page = 0; page < report.Pages(); ++page) {
        // Every page after the first starts a new sheet; the first is already open once the
        // painter begins.
        if (page > 0)
            writer.newPage();
        QTextDocument doc;
        // Words break between them only: the document's own default breaks
        // them anywhere, and a narrow column split "Гистерезис" in two.
        QTextOption wrap = doc.defaultTextOption();
        wrap.setWrapMode(QTextOption::WordWrap);
        doc.setDefaultTextOption(wrap);
        // Laying out against the writer makes point sizes convert at its resolution, not the
        // screen's.
        doc.documentLayout()->setPaintDevice(&writer);
        // The writer's width and height are its paintable area inside the margins, so one document
        // fills one sheet.
        doc.setPageSize(QSizeF(writer.width(), writer.height()));
        doc.setHtml(BusReportPageHtml(report, page));
        doc.drawContents(&painter);
    }
    // The result of ending the painter is the function's result.
    return painter.end();
}

} // namespace zor::ui
