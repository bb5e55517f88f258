// The report of a bus without Qt: each detector of the tree as a row with
// its settings and state as read (by the panel, or by the overview), its
// site, its last calibration and function test with their results and when
// each is due; twenty rows a page; the same rows as CSV.

#include "JournalFixture.h"

#include "app/BusReport.h"

#include "config/ConfigText.h"
#include "config/Configuration.h"
#include "journal/Operation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zor {
namespace {

// Seconds in a day; Record uses it to turn daysAgo into a time counted back from the fixture
// clock.
constexpr int64_t kDay = 86400;

// The journal fixture's store and clock; no window.
class BusReportTest : public test::JournalFixture {
protected:
    // A detector the panel has read: methane, thresholds 0,50 and 1,00.
    TDevice* AddRead(int address, int32_t serial)
    {
        // The model comes from the serial, and the result is dereferenced, so every serial given
        // must classify. Here 94… serials come out as ZOR-11 and 70… ones as ZOR-10, as the rows
        // and the CSV expect.
        TDevice* d = devices.create(address, *ClassifyModel(serial), serial);
        // The address goes in the high byte of the line register, so address 3 gives 0x0300.
        d->Regs[RegLine] = static_cast<uint16_t>(address << 8);
        // Register values show as hundredths in the report: 440 becomes 4,40 %об., 50 becomes
        // 0,50, 100 becomes 1,00 and 3 becomes 0,03.
        d->Regs[RegRange] = 440;
        d->Regs[RegLimit1] = 50;
        d->Regs[RegLimit2] = 100;
        d->Regs[RegHyster] = 0x0505;
        d->Regs[RegZeroZone] = 3;
        // Only relay 2 is flagged, yet the row lists three relay modes because a ZOR-11 also has
        // the diagnostic relay.
        d->Regs[RegRelays] = Relay2;
        d->Regs[RegVersion] = 204;
        // For a read detector the State column shows StateText, not these flags.
        d->Regs[RegState] = StateWorks | StateLimit1;
        d->StateText = "Превышен порог №1";
        return d;
    }
    // This laptop's record, or a colleague's (sender: his role) the
    // company's journal brought.
    void Record(int32_t serial, int kind, bool ok, int64_t daysAgo, const std::string& sender = {})
    {
        journal::JournalRecord r;
        r.unixTime = clock.now().unixTime - daysAgo * kDay;
        r.serial = serial;
        r.kind = kind;
        r.success = ok;
        // Without a sender the record is this laptop's own and goes through Append, which gives a
        // nonzero id when it succeeds.
        if (sender.empty()) {
            ASSERT_NE(store->Append(r), 0);
            return;
        }
        r.sender = sender;
        // The counter gives each colleague record its own uid, and adding 100'000'000'000 keeps
        // the last group at twelve digits.
        r.uid = "c0ffee00-0000-4000-8000-" + std::to_string(100'000'000'000 + ++colleagues_);
        // KeepCompany takes (id, record) pairs and must report exactly one of them kept.
        ASSERT_EQ(store->KeepCompany({ { colleagues_, r } }, {}), 1);
    }
    BusReport Build(const std::vector<work::OverviewRow>& overview = {})
    {
        // The pair {6, 4} sets how far due dates run: a span is due six months after its last good
        // calibration, and a function test four months after its last pass.
        return BuildBusReport(devices, overview, store.get(), clock.now(), { 6, 4 });
    }

    DeviceTable devices;

private:
    // Counts colleague records so that each one gets its own id and uid.
    int64_t colleagues_ = 0;
};

TEST_F(BusReportTest, RowsCarryTheSettingsAsReadByThePanelOrTheOverview)
{
    TDevice* kept = AddRead(3, 9400123);
    devices.create(1, ModelZor11, 9400001); // found, never read
    devices.create(5, ModelZor10, 7000555); // read by the overview only
    work::OverviewRow row;
    row.address = 5;
    row.model = ModelZor10;
    row.serial = 7000555;
    row.gas = 1;
    // Emplacing the register array marks row 5 as read by the overview. Its settings come from
    // here, since the table's device was never read.
    row.regs.emplace();
    (*row.regs)[RegLimit1] = 75;
    (*row.regs)[RegRange] = 440;
    (*row.regs)[RegVersion] = 204;
    (*row.regs)[RegRelays] = Relay1;
    // The site holds a semicolon, which the CSV test shows quoted.
    store->SetSite(9400123, "Котельная; насос 2");
    // The journal kept its settings with threshold 1 at 0,60.
    TDevice before = *kept;
    // Only threshold 1 differs from the panel's reading, so the journal column names one parameter
    // and gives both values.
    before.Regs[RegLimit1] = 60;
    journal::KeptConfig config;
    config.serial = 9400123;
    config.state = journal::KeptState::Left;
    config.text = config::ToText(config::FromDevice(before, "2026-12-01 10:00:00 +01:00"));
    ASSERT_NE(store->Keep(config), 0);

    const BusReport r = Build({ row });
    // Three devices give three rows, whether read by the panel, never read, or read only by the
    // overview.
    ASSERT_EQ(r.rows.size(), 3u);
    // The report's moment is the fixture clock, written as day.month.year hour:minute.
    EXPECT_EQ(r.when, "11.12.2026 12:00");
    // Address order.
    EXPECT_EQ(r.rows[0][RepAddress], "1");
    EXPECT_EQ(r.rows[0][RepModel], "ZOR-11");
    EXPECT_EQ(r.rows[0][RepSerial], "09400001");
    // A device read by neither source shows не прочитан and a dash in every setting, site and
    // journal column.
    EXPECT_EQ(r.rows[0][RepState], "не прочитан");
    EXPECT_EQ(r.rows[0][RepGas], "—");
    EXPECT_EQ(r.rows[0][RepLimit1], "—");
    EXPECT_EQ(r.rows[0][RepSite], "—");
    EXPECT_EQ(r.rows[0][RepJournal], "—");

    const auto& read = r.rows[1];
    EXPECT_EQ(read[RepAddress], "3");
    EXPECT_EQ(read[RepModel], "ZOR-11");
    EXPECT_EQ(read[RepSerial], "09400123");
    EXPECT_EQ(read[RepGas], "CH4");
    EXPECT_EQ(read[RepRange], "4,40 %об.");
    EXPECT_EQ(read[RepLimit1], "0,50");
    EXPECT_EQ(read[RepLimit2], "1,00");
    EXPECT_EQ(read[RepHyster], "0,05");
    EXPECT_EQ(read[RepZeroZone], "0,03");
    // The diagnostic relay of a "ZOR-11" too.
    EXPECT_EQ(read[RepRelays], "НР НЗ НР");
    EXPECT_EQ(read[RepState], "Превышен порог №1");
    EXPECT_EQ(read[RepSite], "Котельная; насос 2");
    EXPECT_EQ(read[RepJournal], "отличается: 1 параметр (Порог №1: 0,50 %об., в журнале 0,60 %об.)");

    EXPECT_EQ(r.rows[2][RepAddress], "5");
    EXPECT_EQ(r.rows[2][RepLimit1], "0,75");
    EXPECT_EQ(r.rows[2][RepGas], "CH4");
    // The firmware of this "ZOR-10" fixes its relay modes.
    EXPECT_EQ(r.rows[2][RepRelays], "НР НР");
    // Nothing is kept in the journal for this serial, unlike the detector at 3.
    EXPECT_EQ(r.rows[2][RepJournal], "нет сохранённых настроек");
}

TEST_F(BusReportTest, ChecksComeFromTheJournalWithTheirResultsAndDueDates)
{
    const int span = static_cast<int>(journal::Operation::Span);
    constexpr int test = 10; // function test with test gas
    struct Case {
        const char* name;
        struct Done {
            int kind;
            bool ok;
            int64_t daysAgo;
            const char* sender = ""; // a colleague's role; empty: this laptop's
        };
        std::vector<Done> records;
        const char* calibration;
        const char* calibrationDue;
        const char* functionTest;
        const char* functionTestDue;
    };
    // Due dates count from the fixture clock. A span thirty days back plus six months, and a test
    // thirty days back plus four, are still ahead. In the overdue case, a span 200 days back plus
    // six months and a pass 130 days back plus four have both already gone by.
    const Case cases[] {
        { "nothing recorded", {}, "нет записи", "—", "нет записи", "—" },
        { "a span and a test a month ago", { { span, true, 30 }, { test, true, 30 } }, "11.11.2026, успешно",
            "11.05.2027", "11.11.2026, Годен", "11.03.2027" },
        { "a test failed after one passed: the detector failed and is due at once",
            { { test, true, 30 }, { test, false, 2 } }, "нет записи", "—", "09.12.2026, Не годен",
            "не пройдена 09.12.2026" },
        { "a failed span after a good one: the due counts from the good one",
            { { span, true, 100 }, { span, false, 2 } }, "09.12.2026, ошибка", "02.03.2027", "нет записи", "—" },
        { "overdue", { { span, true, 200 }, { test, false, 150 }, { test, true, 130 } }, "25.05.2026, успешно",
            "просрочена с 25.11.2026", "03.08.2026, Годен", "просрочена с 03.12.2026" },
        { "a zero is no calibration of the span", { { static_cast<int>(journal::Operation::Zero), true, 1 } },
            "нет записи", "—", "нет записи", "—" },
        { "a colleague's span after ours, and his failed test: due here at once",
            { { span, true, 100 }, { span, true, 30, "petrov" }, { test, false, 10, "petrov" } },
            "11.11.2026, успешно, запись petrov", "11.05.2027", "01.12.2026, Не годен, запись petrov",
            "не пройдена 01.12.2026" },
        { "our pass after a colleague's failed test", { { test, false, 10, "petrov" }, { test, true, 5 } },
            "нет записи", "—", "06.12.2026, Годен", "06.04.2027" },
        { "our test after a colleague's", { { test, true, 130, "petrov" }, { test, true, 30 } }, "нет записи", "—",
            "11.11.2026, Годен", "11.03.2027" },
    };
    int32_t serial = 7000100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The store keeps earlier cases' records, so each case starts from an empty table and a
        // fresh serial that keeps those records out of its row.
        devices.freeAll();
        AddRead(2, ++serial);
        for (const auto& [kind, ok, days, sender] : c.records)
            Record(serial, kind, ok, days, sender);
        // at(0) fails loudly instead of reading past an empty report.
        const auto row = Build().rows.at(0);
        EXPECT_EQ(row[RepCalibration], c.calibration);
        EXPECT_EQ(row[RepCalibrationDue], c.calibrationDue);
        EXPECT_EQ(row[RepFunctionTest], c.functionTest);
        EXPECT_EQ(row[RepFunctionTestDue], c.functionTestDue);
    }
}

TEST_F(BusReportTest, WithoutAJournalEveryCheckIsUnrecorded)
{
    AddRead(1, 7000123);
    // With a null store there are no journal records and no site.
    const auto row = BuildBusReport(devices, {}, nullptr, clock.now(), { 6, 4 }).rows.at(0);
    EXPECT_EQ(row[RepCalibration], "нет записи");
    EXPECT_EQ(row[RepFunctionTest], "нет записи");
    EXPECT_EQ(row[RepSite], "—");
}

TEST_F(BusReportTest, TwentyDetectorsAPage)
{
    const struct {
        int detectors;
        size_t pages;
        size_t onLast;
    } cases[] { { 0, 1, 0 }, { 1, 1, 1 }, { 20, 1, 20 }, { 21, 2, 1 }, { 45, 3, 5 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.detectors);
        devices.freeAll();
        for (int a = 1; a <= c.detectors; ++a)
            devices.create(a, ModelZor10, 7000000 + a);
        const BusReport r = Build();
        ASSERT_EQ(r.Pages(), c.pages);
        EXPECT_EQ(r.PageRows(c.pages - 1).size(), c.onLast);
        size_t total = 0;
        for (size_t p = 0; p < r.Pages(); ++p)
            total += r.PageRows(p).size();
        EXPECT_EQ(total, static_cast<size_t>(c.detectors));
        if (c.detectors > 20) {
            // The second page begins with the 21st detector, whose address here is 21.
            EXPECT_EQ(r.PageRows(1).front()[RepAddress], "21");
        }
    }
}

TEST_F(BusReportTest, CsvHasTheHeadsAndALineADetector)
{
    AddRead(3, 7000123);
    AddRead(4, 7000124);
    store->SetSite(7000123, "Котельная; насос 2");
    const std::string csv = BusReportCsv(Build());
    // rfind at position 0 checks that the text starts with this three-byte prefix followed by the
    // first heads.
    ASSERT_EQ(csv.rfind("\xEF\xBB\xBF"
                        "Адр.;Модель;Зав. №;Газ;",
                  0),
        0u)
        << csv;
    // Serial 7000123 classifies as ZOR-10, so it has two relay modes; the settings columns follow
    // the state in the order shown.
    EXPECT_NE(
        csv.find("\r\n3;ZOR-10;07000123;CH4;4,40 %об.;Превышен порог №1;0,50;1,00;0,05;0,03;НР НР;"), std::string::npos)
        << csv;
    // The site containing a semicolon is quoted so it stays one field. Each row ends in CRLF, and
    // the next row starts with its address.
    EXPECT_NE(
        csv.find(";\"Котельная; насос 2\";нет записи;—;нет записи;—;нет сохранённых настроек\r\n4;"), std::string::npos)
        << csv;
    // The header and the two rows each end in CRLF, the last row included, which makes three.
    size_t lines = 0;
    for (size_t at = csv.find("\r\n"); at != std::string::npos; at = csv.find("\r\n", at + 2))
        ++lines;
    EXPECT_EQ(lines, 3u);
}

} // namespace
} // namespace zor
