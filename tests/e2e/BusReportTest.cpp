// "Отчёт по шине..." on the real Qt host, offscreen: chosen from the menu
// of "Журнал" and saved through the real save dialog as PDF (read back with
// pdftotext) or CSV; a bus of more than twenty detectors on more pages,
// the signature on the last.

#include "ToolFixture.h"

#include "app/BusReport.h"
#include "ui/BusReportPdf.h"

#include <QAction>
#include <QDate>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace zor::ui::e2e {
namespace {

QString Run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of one page, 1-based.
QString PageText(const QString& pdf, int page)
{
    return Run("pdftotext", { "-layout", "-f", QString::number(page), "-l", QString::number(page), pdf, "-" });
}

int PageCount(const QString& pdf)
{
    for (const QString& line : Run("pdfinfo", { pdf }).split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return -1;
}

class BusReportTest : public ToolFixture {
protected:
    // Chooses "Отчёт по шине (PDF)..." (or the entry named) and saves under
    // name in the test's folder.
    void Report(const char* name, const char* entry = "ActBusReport")
    {
        files_.file = dir.filePath(name);
        QAction* action = app.Main().findChild<QAction*>(entry);
        ASSERT_NE(action, nullptr);
        action->trigger();
    }

    // Detectors 1 and 2 found, detector 1 read by the panel: its settings
    // are in the report.
    void FindTwoReadFirst()
    {
        searchUpTo(2);
        press(deviceNode(1));
        QTest::mouseDClick(
            app.Main().tree()->viewport(), Qt::LeftButton, {}, app.Main().tree()->hitRect(deviceNode(1)).center());
        ASSERT_TRUE(WaitFor([&] { return form().Panel.DevPanel.text().find("#1 : ") == 0; }, 5000));
    }

    QTemporaryDir dir;
    FileAnswer files_;
};

TEST_F(BusReportTest, SavesTheDetectorsOfTheTreeAsPdfAndCsv)
{
    FindTwoReadFirst();

    Report("bus");
    const QString pdf = dir.filePath("bus.pdf");
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(PageCount(pdf), 1);
    const QString text = PageText(pdf, 1);
    EXPECT_TRUE(text.contains("Отчёт по шине")) << text.toStdString();
    EXPECT_TRUE(text.contains("Лист 1 из 1")) << text.toStdString();
    EXPECT_TRUE(text.contains("07000123")) << text.toStdString();
    EXPECT_TRUE(text.contains("07000456")) << text.toStdString();
    EXPECT_TRUE(text.contains("не прочитан")) << text.toStdString(); // detector 2
    EXPECT_TRUE(text.contains("нет записи")) << text.toStdString();
    EXPECT_TRUE(text.contains("Подпись")) << text.toStdString();

    Report("bus.csv");
    QFile csv(dir.filePath("bus.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(csv.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QString::fromUtf8("\xEF\xBB\xBF") + "Адр.;Модель;Зав. №;"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("1;ZOR-10;07000123;")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("2;ZOR-10;07000456;—;—;не прочитан;")) << lines[2].toStdString();
    EXPECT_TRUE(boxes.texts.empty());
}

// The report names the bus it was taken on, its one-word heads come out
// whole, the CSV is an entry of its own, and the save dialog proposes a
// name that says what and when.
TEST_F(BusReportTest, NamesTheBusKeepsHeadsWholeAndOffersCsvPlainly)
{
    FindTwoReadFirst();

    Report("bus");
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    EXPECT_EQ(files_.proposed,
        "Отчёт_по_шине_" + QFileInfo(QString::fromStdString(form().Line().Link().PortName())).fileName() + "_" + today
            + ".pdf");
    const QString text = PageText(dir.filePath("bus.pdf"), 1).simplified();
    EXPECT_TRUE(text.contains("Шина: " + QString::fromStdString(form().StatBar.text(0)))) << text.toStdString();
    // Words of the heads, whole (pdftotext runs a lone letter into the
    // word beside it, so those are left out).
    for (const std::string& head : BusReport::Heads()) {
        for (const QString& word : QString::fromStdString(head).split(' ')) {
            const QRegularExpression whole("(^|\\s)" + QRegularExpression::escape(word) + "(\\s|$)");
            if (word.size() > 2) {
                EXPECT_TRUE(text.contains(whole)) << word.toStdString();
            }
        }
    }

    Report("table", "ActBusReportCsv");
    EXPECT_EQ(files_.proposed.right(4), ".csv");
    QFile csv(dir.filePath("table.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(csv.readAll()).startsWith(QString::fromUtf8("\xEF\xBB\xBF") + "Адр.;"));
    EXPECT_FALSE(QFile::exists(dir.filePath("table.pdf")));
}

TEST_F(BusReportTest, WithAnEmptyTreeSaysSoAndSavesNothing)
{
    Report("empty");
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "В дереве нет приборов. Сначала найдите приборы на шине.");
    EXPECT_FALSE(QFile::exists(dir.filePath("empty.pdf")));
}

TEST(BusReportPdf, TwentyDetectorsAPageTheSignatureOnTheLast)
{
    DeviceTable devices;
    for (int a = 1; a <= 25; ++a)
        devices.create(a, ModelZor10, 7000100 + a);
    const BusReport report = BuildBusReport(devices, {}, nullptr, { 1'796'986'800, 60 }, { 6, 4 });
    QTemporaryDir dir;
    const QString pdf = dir.filePath("long.pdf");
    ASSERT_TRUE(WriteBusReportPdf(report, pdf));
    ASSERT_EQ(PageCount(pdf), 2);
    const QString first = PageText(pdf, 1);
    const QString second = PageText(pdf, 2);
    EXPECT_TRUE(first.contains("Лист 1 из 2"));
    EXPECT_TRUE(first.contains("07000120")) << first.toStdString();
    EXPECT_FALSE(first.contains("07000121"));
    EXPECT_FALSE(first.contains("Подпись"));
    EXPECT_TRUE(second.contains("Лист 2 из 2"));
    EXPECT_TRUE(second.contains("07000121")) << second.toStdString();
    EXPECT_TRUE(second.contains("07000125"));
    EXPECT_TRUE(second.contains("Подпись"));
    EXPECT_FALSE(WriteBusReportPdf(report, dir.filePath("no/such/folder/x.pdf")));
}

} // namespace
} // namespace zor::ui::e2e
