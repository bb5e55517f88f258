// The service journal on the real Qt host, offscreen: the "Журнал" window
// lists, filters and exports (a certificate as PDF, read back with Debian's
// pdftotext, and a selection as CSV), an interrupted record told as such;
// the cylinder window reached from the concentration dialog; a damaged
// journal told at start, one that cannot be written marked in the status
// bar; a detector without a recorded calibration marked in the tree.

#include "FaultyDisk.h"
#include "InterruptedRecord.h"
#include "ToolFixture.h"

#include "journal/Operation.h"
#include "ui/ConcDialog.h"
#include "ui/CorrectionDialog.h"
#include "ui/CylinderDialog.h"
#include "ui/JournalWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>

#include <tuple>

namespace zor::ui::e2e {
namespace {

class JournalWindowTest : public ToolFixture {
protected:
    void SetUp() override
    {
        ToolFixture::SetUp();
        app.OpenJournal(dir.filePath("journal.sqlite").toStdString(), false);
        ASSERT_NE(form().Journal().Store(), nullptr);
    }
    int64_t Add(int32_t serial, journal::Operation op, bool ok, const std::string& when)
    {
        return form().Journal().Store()->Append({ .unixTime = form().Journal().Clock()->now().unixTime - 86400,
            .when = when,
            .technician = "Сидоров С.С.",
            .site = "",
            .model = "ZOR-10",
            .serial = serial,
            .firmware = "2.04",
            .address = 2,
            .gas = "CH4",
            .unit = "%НКПР",
            .range = "100,0",
            .operation = std::string(journal::OperationText(op)),
            .kind = static_cast<int>(op),
            .success = ok,
            .result = ok ? "Градуировка произведена" : "Ошибка записи параметров!",
            .stoppedAt = "",
            .details = { { "Концентрация ПГС, %НКПР", "50,0" }, { "Баллон ПГС, партия", "П-117" } },
            .readings = { { "Концентрация", "48,7", "50,0" }, { "Порог 1", "20,0", "20,0" } } });
    }

    // Finds detector 1 and reads it with a double click, as a technician
    // does before a command.
    void ReadFirst()
    {
        searchUpTo(1);
        press(deviceNode(1));
        QTest::mouseDClick(
            app.Main().tree()->viewport(), Qt::LeftButton, {}, app.Main().tree()->hitRect(deviceNode(1)).center());
        ASSERT_TRUE(WaitFor([&] { return form().Panel.DevPanel.text().find("#1 : ") == 0; }, 5000));
    }
    // Opens the "Журнал" window from its button, runs act in it and closes
    // it.
    void InJournalWindow(const std::function<void(JournalWindow&)>& act)
    {
        auto script = WhenModal<JournalWindow>(
            [&](JournalWindow& w) {
                act(w);
                w.findChild<QPushButton*>("BtClose")->click();
            },
            10000);
        click("BtJournal");
        ASSERT_TRUE(WaitFor([&] { return script->done(); }, 12000));
    }
    // Presses an export button of the window and saves in the test's folder
    // under name, through the real save dialog.
    void Export(JournalWindow& w, const char* button, const char* name)
    {
        files_.file = dir.filePath(name);
        w.findChild<QPushButton*>(button)->click();
    }

    QTemporaryDir dir;
    FileAnswer files_;
};

// The text of the first page.
QString PdfText(const QString& path)
{
    QProcess p;
    p.start("pdftotext", { "-layout", "-l", "1", path, "-" });
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(JournalWindowTest, ListsNewestFirstFiltersAndExportsACertificateAndCsv)
{
    Add(7000123, journal::Operation::Zero, true, "2026-12-01 09:00:00 +01:00");
    const int64_t span = Add(7000456, journal::Operation::Span, true, "2026-12-02 10:30:00 +01:00");
    Add(7000123, journal::Operation::Options, false, "2026-12-03 11:15:00 +01:00");

    std::vector<int64_t> listed;
    int filtered = -1;
    InJournalWindow([&](JournalWindow& w) {
        JournalListModel* m = w.model();
        for (int i = 0; i < m->rowCount(); ++i)
            listed.push_back(m->idAt(i));
        w.findChild<QComboBox*>("CBoxFilter")->setCurrentIndex(1);
        w.findChild<QLineEdit*>("EditFilter")->setText("7000456");
        filtered = m->rowCount();
        // The one record is chosen: its certificate.
        Export(w, "BtCertificate", "protocol");
        // All three, as a table.
        w.findChild<QLineEdit*>("EditFilter")->clear();
        w.findChild<QComboBox*>("CBoxFilter")->setCurrentIndex(0);
        w.findChild<QTableView*>("JournalList")->selectAll();
        Export(w, "BtCsv", "journal");
    });
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[1], span);
    EXPECT_GT(listed[0], listed[1]);
    EXPECT_GT(listed[1], listed[2]);
    EXPECT_EQ(filtered, 1);
    EXPECT_TRUE(boxes.texts.empty());

    const QString text = PdfText(dir.filePath("protocol.pdf"));
    for (const char* expected : { "Протокол калибровки газоанализатора", "Градуировка по ПГС (Град.)", "07000456",
             "Сидоров С.С.", "Следующая калибровка до", "Концентрация ПГС, %НКПР", "П-117", "48,7", "50,0", "Подпись",
             "2026-12-02 10:30:00 +01:00" })
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();

    QFile csv(dir.filePath("journal.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray bytes = csv.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(bytes.count("\r\n"), 4); // the header and three records
    // The serial as the tree writes it.
    EXPECT_TRUE(bytes.contains(";07000456;"));
}

// The window writes numbers as the main window's panel does (its separator
// is "." here): a record's "48,7" reads "48.7", while the certificate keeps
// the comma of a Russian document. The save dialogs propose what the file
// holds, whose it is and when.
TEST_F(JournalWindowTest, ShowsNumbersWithThePanelsSeparatorAndProposesFileNames)
{
    Add(7000456, journal::Operation::Span, true, "2026-12-02 10:30:00 +01:00");
    QStringList cells;
    QString header;
    QString certificate;
    QString table;
    InJournalWindow([&](JournalWindow& w) {
        w.findChild<QTableView*>("JournalList")->selectRow(0);
        const auto* values = w.findChild<QTableWidget*>("RecordValues");
        for (int r = 0; r < values->rowCount(); ++r)
            for (int c = 0; c < values->columnCount(); ++c)
                cells << values->item(r, c)->text();
        header = w.findChild<QLabel*>("RecordHeader")->text();
        Export(w, "BtCertificate", "protocol");
        certificate = files_.proposed;
        Export(w, "BtCsv", "journal");
        table = files_.proposed;
    });
    EXPECT_TRUE(cells.contains("48.7")) << cells.join(" | ").toStdString();
    EXPECT_TRUE(cells.contains("50.0")) << cells.join(" | ").toStdString();
    const QRegularExpression comma("\\d,\\d");
    EXPECT_FALSE(cells.join(" ").contains(comma)) << cells.join(" | ").toStdString();
    EXPECT_TRUE(header.contains("%НКПР: 50.0")) << header.toStdString();
    EXPECT_FALSE(header.contains(comma)) << header.toStdString();
    EXPECT_TRUE(PdfText(dir.filePath("protocol.pdf")).contains("48,7"));

    const QString recorded = QDate::currentDate().addDays(-1).toString("yyyy-MM-dd");
    EXPECT_TRUE(certificate.startsWith("Протокол_")) << certificate.toStdString();
    EXPECT_TRUE(certificate.contains("_ZOR-10_07000456_")) << certificate.toStdString();
    EXPECT_TRUE(certificate.endsWith(recorded + ".pdf")) << certificate.toStdString();
    EXPECT_EQ(table, "Журнал_ZOR-10_07000456_" + QDate::currentDate().toString("yyyy-MM-dd") + ".csv");
}

// Beside the text filter, filters by site and by technician (a
// colleague's by his name or by his role); the colleagues' records the
// company's journal brought merged with the laptop's own by time.
TEST_F(JournalWindowTest, FiltersBySiteAndTechnicianAndMergesTheColleaguesRecordsByTime)
{
    journal::JournalStore& store = *form().Journal().Store();
    const auto record = [](int hour, const char* technician, const char* site, int32_t serial) {
        journal::JournalRecord r;
        r.unixTime = 1'796'990'400 + hour * 3600;
        r.when = "2026-12-11 " + std::to_string(10 + hour) + ":00:00 +01:00";
        r.technician = technician;
        r.site = site;
        r.model = "ZOR-10";
        r.serial = serial;
        r.operation = std::string(journal::OperationText(journal::Operation::Span));
        r.kind = static_cast<int>(journal::Operation::Span);
        r.success = true;
        r.result = "Градуировка произведена";
        return r;
    };
    ASSERT_NE(store.Append(record(1, "Сидоров С.С.", "Котельная", 7000123)), 0);
    ASSERT_NE(store.Append(record(3, "Сидоров С.С.", "Цех 2", 7000456)), 0);
    std::vector<std::pair<int64_t, journal::JournalRecord>> theirs;
    for (const auto& [hour, site, serial] : { std::tuple { 2, "Котельная", 7000123 }, { 4, "Цех 2", 7000789 } }) {
        journal::JournalRecord r = record(hour, "Петров П.П.", site, serial);
        r.uid = "5e1f0c2a-0000-4000-8000-00000000000" + std::to_string(hour);
        r.sender = "petrov";
        r.received = "2026-12-11 12:00:00";
        theirs.emplace_back(hour, r);
    }
    ASSERT_EQ(store.KeepCompany(theirs, {}), 2);

    struct Case {
        int kind; // the filter's kind as listed
        const char* text;
        std::vector<QString> rows; // serial and whose, in the order listed
    };
    const Case cases[] {
        { 0, "",
            { "07000789 запись petrov", "07000456 не отправлена", "07000123 запись petrov",
                "07000123 не отправлена" } },
        { 2, "котельная", { "07000123 запись petrov", "07000123 не отправлена" } },
        { 3, "петров", { "07000789 запись petrov", "07000123 запись petrov" } },
        { 3, "PETROV", { "07000789 запись petrov", "07000123 запись petrov" } },
        { 3, "Сидоров", { "07000456 не отправлена", "07000123 не отправлена" } },
        { 1, "7000123", { "07000123 запись petrov", "07000123 не отправлена" } },
    };
    std::vector<QString> kinds;
    InJournalWindow([&](JournalWindow& w) {
        auto* kind = w.findChild<QComboBox*>("CBoxFilter");
        for (int i = 0; i < kind->count(); ++i)
            kinds.push_back(kind->itemText(i));
        w.findChild<QCheckBox*>("CheckColleagues")->setChecked(true);
        for (const Case& c : cases) {
            kind->setCurrentIndex(c.kind);
            w.findChild<QLineEdit*>("EditFilter")->setText(c.text);
            std::vector<QString> rows;
            for (int row = 0; row < w.model()->rowCount(); ++row)
                rows.push_back(
                    w.model()->index(row, 1).data().toString() + " " + w.model()->index(row, 6).data().toString());
            EXPECT_EQ(rows, c.rows) << c.kind << " " << c.text;
        }
    });
    EXPECT_EQ(kinds, (std::vector<QString> { "Текст", "Зав. номер", "Объект", "Техник" }));
}

// A site remembered for a detector after its work was recorded is offered
// to its records that name none; "Нет" leaves them as they are.
TEST_F(JournalWindowTest, ASiteRememberedLaterIsOfferedToTheEarlierRecords)
{
    const int64_t first = Add(7000123, journal::Operation::Zero, true, "2026-12-01 09:00:00 +01:00");
    const int64_t second = Add(7000123, journal::Operation::Options, true, "2026-12-02 09:00:00 +01:00");
    const int64_t other = Add(7000456, journal::Operation::Zero, true, "2026-12-03 09:00:00 +01:00");
    const journal::JournalStore& store = *form().Journal().Store();
    for (const char* press : { "Нет", "Да" }) {
        SCOPED_TRACE(press);
        boxes.texts.clear();
        boxes.answers = { QString::fromUtf8(press) };
        InJournalWindow([&](JournalWindow& w) {
            w.findChild<QComboBox*>("CBoxFilter")->setCurrentIndex(1);
            w.findChild<QLineEdit*>("EditFilter")->setText("7000123");
            w.findChild<QLineEdit*>("EditSite")->setText("Цех 2, поз. 14");
            w.findChild<QPushButton*>("BtSite")->click();
        });
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(
            boxes.texts[0], "Указать объект «Цех 2, поз. 14» и в записях прибора № 07000123, сделанных без него (2)?");
        const bool yes = std::string(press) == "Да";
        EXPECT_EQ(store.Get(first)->site, yes ? "Цех 2, поз. 14" : "");
        EXPECT_EQ(store.Get(second)->site, yes ? "Цех 2, поз. 14" : "");
        EXPECT_EQ(store.Get(other)->site, "");
        EXPECT_EQ(store.Site(7000123), "Цех 2, поз. 14");
    }
}

// The cylinder entered through its window fills the span value in the
// concentration dialog, which says so; another value typed is asked about,
// and "Нет" leaves the dialog open with nothing sent.
TEST_F(JournalWindowTest, TheCylinderFillsTheSpanValueAndAnotherValueIsAskedAbout)
{
    app.Bus()->detector(1).applyTestGas(500);
    ASSERT_NO_FATAL_FAILURE(ReadFirst());
    form().Journal().Settings.technician = "Сидоров С.С.";
    click("BtClbConc");
    ASSERT_TRUE(app.Conc().isVisible());
    auto script = WhenModal<CylinderDialog>([](CylinderDialog& w) {
        w.findChild<QLineEdit*>("EditLot")->setText("П-204");
        w.findChild<QLineEdit*>("EditCertified")->setText("40,0 %НКПР");
        w.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    auto* button = app.Conc().findChild<QPushButton*>("BtCylinder");
    Later([button] { button->click(); });
    ASSERT_TRUE(WaitFor([&] { return script->done(); }, 6000));
    auto* value = app.Conc().findChild<QDoubleSpinBox*>("EditConc");
    auto* note = app.Conc().findChild<QLabel*>("LCylinder");
    ASSERT_TRUE(value && note);
    EXPECT_DOUBLE_EQ(value->value(), 40.0);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text().toStdString(), "Из баллона ПГС: 40,0 %НКПР");

    value->setValue(45.0);
    boxes.answers = { "Нет" };
    QTest::mouseClick(app.Conc().findChild<QPushButton*>("BtOk"), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !boxes.texts.empty(); }, 3000));
    EXPECT_EQ(boxes.texts[0],
        "Концентрация ПГС 45,0 %НКПР не совпадает с аттестованной концентрацией баллона ПГС (40,0 %НКПР). "
        "Выполнить градуировку?");
    WaitFor([] { return false; }, 1500);
    EXPECT_TRUE(app.Conc().isVisible());
    EXPECT_TRUE(form().Journal().Store()->Find({}).empty());
}

TEST_F(JournalWindowTest, CylinderFromTheConcentrationDialogIsKept)
{
    auto script = WhenModal<CylinderDialog>([](CylinderDialog& w) {
        w.findChild<QLineEdit*>("EditLot")->setText("П-204");
        w.findChild<QLineEdit*>("EditCertified")->setText("2,20 %об.");
        w.findChild<QCheckBox*>("ChBoxExpiry")->setChecked(true);
        w.findChild<QDateEdit*>("EditExpiry")->setDate(QDate(2027, 3, 31));
        w.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    auto* button = app.Conc().findChild<QPushButton*>("BtCylinder");
    ASSERT_NE(button, nullptr);
    Later([button] { button->click(); });
    ASSERT_TRUE(WaitFor([&] { return script->done(); }, 6000));
    const JournalSettings& s = form().Journal().Settings;
    EXPECT_EQ(s.cylinderLot, "П-204");
    EXPECT_EQ(s.cylinderConc, "2,20 %об.");
    ASSERT_TRUE(s.cylinderExpiry);
    EXPECT_EQ(*s.cylinderExpiry, (journal::Date { 2027, 3, 31 }));
}

TEST_F(JournalWindowTest, ADamagedJournalIsToldAndANewOneTakesRecords)
{
    const QString path = dir.filePath("old.sqlite");
    QFile garbage(path);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(8192, '\x3C'));
    garbage.close();
    app.OpenJournal(path.toStdString(), false);
    app.Show();
    ASSERT_TRUE(WaitFor([&] { return !boxes.texts.empty(); }, 3000));
    EXPECT_NE(boxes.texts[0].find("повреждён и перенесён в " + path.toStdString() + ".damaged-"), std::string::npos)
        << boxes.texts[0];
    EXPECT_NE(form().Log.Text().find("Начат новый журнал."), std::string::npos);
    EXPECT_GT(Add(7000123, journal::Operation::Zero, true, "2026-12-01 09:00:00 +01:00"), 0);
}

TEST_F(JournalWindowTest, ADetectorWithoutARecordedCalibrationIsMarkedInTheTree)
{
    // A span of detector 1 yesterday; none of detector 2.
    Add(7000123, journal::Operation::Span, true, "2026-12-10 09:00:00 +01:00");
    searchUpTo(2);
    QTreeWidgetItem* marked = app.Main().tree()->itemOf(deviceNode(2));
    QTreeWidgetItem* fine = app.Main().tree()->itemOf(deviceNode(1));
    ASSERT_TRUE(marked && fine);
    EXPECT_EQ(marked->toolTip(0), "Калибровка не записана в журнале");
    EXPECT_EQ(fine->toolTip(0), "");
    // The mark is drawn over the image.
    EXPECT_NE(marked->icon(0).pixmap(24, 24).toImage(), fine->icon(0).pixmap(24, 24).toImage());
    // The journal's list of calibrations due names it too, with the serial
    // as the tree writes it, though the journal holds nothing of it.
    std::string serial = deviceNode(2)->text(); // "#2 : 0…"
    serial = serial.substr(serial.find(" : ") + 3);
    serial = serial.substr(0, serial.find(' '));
    QStringList due;
    InJournalWindow([&](JournalWindow& w) {
        auto* list = w.findChild<QListWidget*>("DueList");
        for (int i = 0; i < list->count(); ++i)
            due << list->item(i)->text();
    });
    ASSERT_EQ(due.size(), 1) << due.join("\n").toStdString();
    EXPECT_TRUE(due[0].endsWith(QString::fromStdString(" № " + serial + " — Калибровка не записана в журнале")))
        << due[0].toStdString();
}

TEST_F(JournalWindowTest, AnOverdueFunctionTestIsListedByItsOwnIntervalSetBesideTheCalibrations)
{
    // Both calibrated yesterday; detector 1 last tested with gas 150 days ago.
    Add(7000123, journal::Operation::Span, true, "2026-12-10 09:00:00 +01:00");
    Add(7000456, journal::Operation::Span, true, "2026-12-10 09:00:00 +01:00");
    journal::JournalRecord test = *form().Journal().Store()->Get(
        Add(7000123, journal::Operation::FunctionTest, true, "2026-07-14 09:00:00 +01:00"));
    test.unixTime -= 149 * 86400;
    ASSERT_TRUE(form().Journal().Store()->Update(test));
    const auto listed = [](JournalWindow& w) {
        QStringList due;
        auto* list = w.findChild<QListWidget*>("DueList");
        for (int i = 0; i < list->count(); ++i)
            due << list->item(i)->text();
        return due;
    };
    InJournalWindow([&](JournalWindow& w) {
        const QStringList due = listed(w);
        ASSERT_EQ(due.size(), 1) << due.join("\n").toStdString();
        EXPECT_TRUE(due[0].startsWith("ZOR-10 № 07000123 — Проверка газом просрочена с ")) << due[0].toStdString();
        auto* interval = w.findChild<QSpinBox*>("EditTestInterval");
        ASSERT_NE(interval, nullptr);
        EXPECT_EQ(interval->value(), 4);
        interval->setValue(6);
        EXPECT_EQ(listed(w), QStringList { "Нет" });
    });
    EXPECT_EQ(form().Journal().Settings.testIntervalMonths, 6);
}

// A detector whose function test failed yesterday reads "Не годен" in the
// list and is due at once, whatever its last pass.
TEST_F(JournalWindowTest, AFailedFunctionTestIsListedAsDue)
{
    Add(7000123, journal::Operation::Span, true, "2026-12-10 09:00:00 +01:00");
    Add(7000123, journal::Operation::FunctionTest, true, "2026-12-01 09:00:00 +01:00");
    Add(7000123, journal::Operation::FunctionTest, false, "2026-12-10 09:30:00 +01:00");
    InJournalWindow([&](JournalWindow& w) {
        EXPECT_EQ(w.model()->data(w.model()->index(0, 5), Qt::DisplayRole).toString(), "Не годен");
        auto* list = w.findChild<QListWidget*>("DueList");
        ASSERT_EQ(list->count(), 1);
        EXPECT_TRUE(list->item(0)->text().startsWith("ZOR-10 № 07000123 — Проверка газом не пройдена "))
            << list->item(0)->text().toStdString();
    });
}

TEST_F(JournalWindowTest, AnExpiredCylinderIsAskedAboutAndTheSpanDoneAnywayRecorded)
{
    app.Bus()->detector(1).applyTestGas(500);
    ASSERT_NO_FATAL_FAILURE(ReadFirst());
    JournalSettings& s = form().Journal().Settings;
    s.cylinderLot = "П-117";
    s.cylinderExpiry = journal::Date { 2020, 1, 31 };
    click("BtClbConc");
    ASSERT_TRUE(app.Conc().isVisible());
    boxes.answers = { "Да" };
    // No technician set: the first operation asks who does the work.
    s.technician.clear();
    boxes.typed = { "Сидоров С.С." };
    QTest::mouseClick(app.Conc().findChild<QPushButton*>("BtOk"), Qt::LeftButton);
    // The record is there from the start, finished at the end.
    ASSERT_TRUE(WaitFor(
        [&] {
            const auto ids = form().Journal().Store()->Find({});
            return ids.size() == 1 && form().Journal().Store()->Get(ids[0])->finished;
        },
        12000));
    ASSERT_GE(boxes.texts.size(), 2u) << (boxes.texts.empty() ? "" : boxes.texts[0]);
    EXPECT_EQ(boxes.texts[0], "Срок годности баллона ПГС истёк (31.01.2020). Выполнить градуировку?");
    EXPECT_EQ(boxes.texts[1], "Градуировка произведена");
    const auto r = form().Journal().Store()->Get(form().Journal().Store()->Find({}).front());
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->success);
    EXPECT_EQ(r->operation, "Градуировка по ПГС (Град.)");
    EXPECT_EQ(r->result, "Градуировка произведена (баллоном ПГС с истёкшим сроком годности)");
    ASSERT_EQ(boxes.prompts.size(), 1u);
    EXPECT_EQ(r->technician, "Сидоров С.С.");
}

// A record is corrected by a new one that names it: "Исправить запись..."
// asks what may change (not the values) and why, "ОК" only once something
// changed and the reason is given; the list tells each of the two as such,
// and the original's certificate reads as corrected and says so.
TEST_F(JournalWindowTest, ARecordIsCorrectedByANewRecordThatNamesIt)
{
    const int64_t original = Add(7000456, journal::Operation::Span, true, "2026-12-02 10:30:00 +01:00");
    form().Journal().Settings.technician = "Иванов И.И.";
    bool okUnchanged = true;
    bool okWithoutReason = true;
    QString heading;
    QStringList operations;
    InJournalWindow([&](JournalWindow& w) {
        auto* list = w.findChild<QTableView*>("JournalList");
        auto script = WhenModal<CorrectionDialog>(
            [&](CorrectionDialog& d) {
                heading = d.findChild<QLabel*>("LabelRecord")->text();
                auto* ok = d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
                auto* technician = d.findChild<QLineEdit*>("EditTechnician");
                EXPECT_EQ(technician->text(), "Сидоров С.С.");
                d.findChild<QLineEdit*>("EditReason")->setText("указан не тот техник");
                okUnchanged = ok->isEnabled();
                d.findChild<QLineEdit*>("EditReason")->clear();
                technician->setText("Петров П.П.");
                d.findChild<QLineEdit*>("EditNote")->setText("прибор у входа");
                okWithoutReason = ok->isEnabled();
                d.findChild<QLineEdit*>("EditReason")->setText("указан не тот техник");
                ok->click();
            },
            10000);
        w.findChild<QPushButton*>("BtCorrect")->click();
        EXPECT_TRUE(script->done());
        for (int row = 0; row < w.model()->rowCount(); ++row)
            operations << w.model()->index(row, 4).data().toString();
        // The original: its certificate.
        list->selectRow(1);
        Export(w, "BtCertificate", "corrected");
    });
    EXPECT_FALSE(okUnchanged);
    EXPECT_FALSE(okWithoutReason);
    EXPECT_EQ(
        heading, "Запись №" + QString::number(original) + ": Градуировка по ПГС (Град.), 2026-12-02 10:30:00 +01:00");
    const int64_t correction = original + 1;
    EXPECT_EQ(operations,
        (QStringList { "Градуировка по ПГС (Град.) — исправление записи №" + QString::number(original),
            "Градуировка по ПГС (Град.) — исправлена записью №" + QString::number(correction) }));
    const auto kept = form().Journal().Store()->Get(correction);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->technician, "Петров П.П.");
    EXPECT_EQ(kept->corrects, form().Journal().Store()->Get(original)->uid);
    EXPECT_EQ(form().Journal().Store()->Get(original)->technician, "Сидоров С.С.");

    const QString text = PdfText(dir.filePath("corrected.pdf")).simplified();
    for (const QString& expected : { QString("№ %1 от").arg(original), QString("Выполнил: Петров П.П."),
             QString("Примечание прибор у входа"), QString("Причина исправления указан не тот техник"),
             QString("Запись исправлена записью №%1").arg(correction), QString("Иванов И.И.") })
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains("Сидоров С.С.")) << text.toStdString();
}

// The company's journal: a record changed here after it was sent (a failed
// write's end told later) is corrected only as the server holds it, and is
// not while its copy has not come back; one the server refused says so in
// the list and in its header, with the server's words.
TEST_F(JournalWindowTest, ACorrectionWaitsForTheServersCopyAndARefusalIsShown)
{
    journal::JournalStore& store = *form().Journal().Store();
    const int64_t refused = Add(7000123, journal::Operation::Span, true, "2026-12-02 10:00:00 +01:00");
    const int64_t changed = Add(7000456, journal::Operation::Span, false, "2026-12-02 10:30:00 +01:00");
    ASSERT_TRUE(store.MarkRefused(store.Get(refused)->uid, "исправление меняет то, что измерено (не тот техник)"));
    journal::JournalRecord sent = *store.Get(changed);
    ASSERT_TRUE(store.MarkSent({ { sent.uid, journal::ContentHash(sent) } }));
    sent.result = "Ошибка записи параметров! Порт закрыт после сбоя";
    ASSERT_TRUE(store.Update(sent));
    boxes.texts.clear();
    QString state;
    QString header;
    bool dialogShown = false;
    InJournalWindow([&](JournalWindow& w) {
        auto* list = w.findChild<QTableView*>("JournalList");
        ShowWatcher<CorrectionDialog> watch([&](CorrectionDialog* d) {
            dialogShown = true;
            d->reject();
        });
        list->selectRow(0);
        w.findChild<QPushButton*>("BtCorrect")->click();
        list->selectRow(1);
        state = w.model()->index(1, 6).data().toString();
        header = w.findChild<QLabel*>("RecordHeader")->text();
    });
    EXPECT_FALSE(dialogShown);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0],
        "Запись изменена после отправки в журнал предприятия, а её копия с сервера ещё не получена. Исправить её "
        "можно будет после синхронизации.");
    EXPECT_EQ(store.Count(), 2);
    EXPECT_EQ(state, "отклонена сервером");
    EXPECT_TRUE(header.contains("Журнал предприятия не принял запись: исправление меняет то, что измерено"))
        << header.toStdString();
}

// A record its program never finished (killed, or the power gone) reads
// "прервано" with the last step the detector confirmed, in the list, its
// header, the certificate and the CSV; what it was to write stands in a
// column of its own. One another program on the same journal is still
// writing is no interrupted one.
TEST_F(JournalWindowTest, AnInterruptedRecordIsToldAsSuchEverywhere)
{
    Add(7000123, journal::Operation::Zero, true, "2026-12-01 09:00:00 +01:00");
    const std::string path = form().Journal().Store()->Path();
    const journal::WallClock& clock = *form().Journal().Clock();
    // Another program on the same journal, at work on a detector now.
    auto other = journal::JournalStore::Open(path, clock).store;
    ASSERT_GT(other->Append(InterruptedWrite(7000789, clock.now())), 0);
    {
        // A program that ended in the middle of its write.
        auto ended = journal::JournalStore::Open(path, clock).store;
        ASSERT_GT(ended->Append(InterruptedWrite(7000456, clock.now())), 0);
    }

    QString outcome, header, othersOutcome;
    QStringList titles, row;
    InJournalWindow([&](JournalWindow& w) {
        othersOutcome = w.model()->data(w.model()->index(1, 5), Qt::DisplayRole).toString();
        // Newest first: the interrupted record is chosen.
        outcome = w.model()->data(w.model()->index(0, 5), Qt::DisplayRole).toString();
        header = w.findChild<QLabel*>("RecordHeader")->text();
        auto* values = w.findChild<QTableWidget*>("RecordValues");
        for (int c = 0; c < values->columnCount(); ++c) {
            titles << values->horizontalHeaderItem(c)->text();
            row << values->item(1, c)->text();
        }
        Export(w, "BtCertificate", "interrupted");
        Export(w, "BtCsv", "interrupted");
    });
    EXPECT_EQ(outcome, "прервано");
    EXPECT_EQ(othersOutcome, "не завершено");
    EXPECT_TRUE(header.contains("прервано")) << header.toStdString();
    EXPECT_TRUE(header.contains("Прервано — последний подтверждённый шаг: Запись порога №1..."))
        << header.toStdString();
    EXPECT_TRUE(header.contains("(шаг без подтверждения: Запись порога №2...)")) << header.toStdString();
    EXPECT_EQ(titles, (QStringList { "Величина", "До", "Задано", "После" }));
    // The window's numbers as the main window writes them (".", here).
    EXPECT_EQ(row, (QStringList { "Порог 1", "20.0", "25.0", "—" }));

    // Lines the table wraps read as one.
    const QString text = PdfText(dir.filePath("interrupted.pdf")).simplified();
    for (const char* expected : { "Прервано — последний подтверждённый шаг: Запись порога №1...",
             "Остановлено на шаге Запись порога №2...", "Задано", "Порог 1 20,0 25,0 —", "7000456" })
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    QFile csv(dir.filePath("interrupted.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(csv.readAll()).contains(";прервано;"));
}

// A journal that cannot be written: its history is still there, the status
// bar says it is not kept (why, in the mark's tooltip), no box comes by
// itself, and a write asks first with "Нет" the button Enter presses.
TEST_F(JournalWindowTest, AJournalThatCannotBeWrittenIsMarkedAndAWriteAsksFirst)
{
    test::FaultyDisk disk;
    const std::string path = dir.filePath("kept.sqlite").toStdString();
    app.OpenJournal(path, false);
    Add(7000123, journal::Operation::Zero, true, "2026-12-01 09:00:00 +01:00");
    auto* mark = app.Main().findChild<QLabel*>("JournalMark");
    ASSERT_NE(mark, nullptr);
    EXPECT_FALSE(mark->isVisible());
    disk.fault = test::FaultyDisk::Fault::ReadOnly;
    app.OpenJournal(path, false);
    EXPECT_TRUE(mark->isVisible());
    EXPECT_EQ(mark->text(), "Журнал не ведётся");
    EXPECT_TRUE(mark->toolTip().startsWith(QString::fromStdString("Нет прав на запись в журнал " + path)))
        << mark->toolTip().toStdString();
    EXPECT_NE(form().Log.Text().find("Журнал: Нет прав на запись в журнал"), std::string::npos);
    EXPECT_EQ(form().Journal().Store()->Count(), 1);

    ASSERT_NO_FATAL_FAILURE(ReadFirst());
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts[0];
    const uint16_t limit1 = app.Bus()->detector(1).holding(9);
    form().Panel.EditLimit1.setValue(form().Panel.EditLimit1.value() + 1);
    form().ActWriteOptExecute();
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(
        boxes.texts[0], "Журнал не ведётся (нет прав на запись в журнал). Записать в прибор без записи в журнал?");
    QTest::qWait(2000);
    EXPECT_EQ(boxes.texts.size(), 1u); // no "Параметры изменены!"
    EXPECT_EQ(app.Bus()->detector(1).holding(9), limit1);
    EXPECT_FALSE(app.Bus()->detector(1).writePermission());

    // Writable again while the tool runs: the next operation finds it so,
    // goes out without the question and is recorded.
    disk.fault = test::FaultyDisk::Fault::None;
    boxes.texts.clear();
    form().ActWriteOptExecute();
    ASSERT_TRUE(WaitFor([&] { return !boxes.texts.empty(); }, 8000));
    EXPECT_EQ(boxes.texts[0], "Параметры изменены!");
    EXPECT_FALSE(mark->isVisible());
    EXPECT_EQ(form().Journal().Store()->Count(), 2);
    EXPECT_NE(app.Bus()->detector(1).holding(9), limit1);

    // Writable again, at the next start: the mark goes.
    disk.fault = test::FaultyDisk::Fault::None;
    app.OpenJournal(path, false);
    EXPECT_FALSE(mark->isVisible());
    app.OpenJournal(dir.filePath("other.sqlite").toStdString(), false);
}

} // namespace
} // namespace zor::ui::e2e
