/*
 * Tests function-test records in the journal. They check that a test curve is stored as text
 * beside its record and comes back unchanged even when written under a decimal-comma locale. They
 * check that calibration and function tests each fall due by their own interval, and that the
 * newest function test, local or from the company journal, decides whether a detector failed. They
 * also check how each record's outcome reads. The fixture opens a store at the fixed time kNow,
 * and Add appends a minimal record of one operation for a serial and returns its id.
 */
#include "StoreFixture.h"
#include "journal/CalibrationDue.h"
#include "journal/JournalRecord.h"
#include "journal/JournalStore.h"
#include "journal/Operation.h"
#include "journal/TestCurve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>

namespace zor::journal {
namespace {

// Seconds in a day; record times are set whole days before kNow.
constexpr int64_t kDay = 86400;
constexpr int64_t kNow = 1'765'450'000; // 2025-12-11

class FunctionTestRecord : public test::StoreFixture {
protected:
    // The fixture is built with kNow, and later tests read the current time back through clock_.
    FunctionTestRecord()
        : StoreFixture("zor-bump", kNow)
    {
    }

    // Fills only what due dates read: time, serial, operation text, kind and success. `when` and
    // model are fixed placeholders. kind holds the Operation's integer value, and the result is
    // the id Append returns.
    int64_t Add(int32_t serial, Operation op, int64_t unixTime, bool ok = true)
    {
        JournalRecord r;
        r.unixTime = unixTime;
        r.when = "x";
        r.model = "ZOR-12";
        r.serial = serial;
        r.operation = std::string(OperationText(op));
        r.kind = static_cast<int>(op);
        r.success = ok;
        return store_->Append(r);
    }
};

TEST_F(FunctionTestRecord, TheCurveComesBackWithItsRecordAndItsNumbersInAnyLocale)
{
    TestCurve c;
    c.applied = 50;
    c.tolerancePct = 20;
    c.limit1 = 10;
    c.limit2 = 20;
    c.removedMs = 18000;
    c.decimals = 1;
    c.unit = "% НКПР";
    c.points = { { 2000, 9.5 }, { 4000, 31.25 }, { 20000, 0 } };
    // A locale that writes a decimal comma must not change the text.
    std::setlocale(LC_NUMERIC, "ru_RU.UTF-8");
    const int64_t id = Add(6000101, Operation::FunctionTest, kNow);
    ASSERT_TRUE(store_->SetCurve(id, CurveText(c)));
    // The curve is parsed back under "C", so the check is on text that was written under the comma
    // locale.
    std::setlocale(LC_NUMERIC, "C");
    const auto back = ParseCurve(store_->Curve(id));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->applied, 50);
    EXPECT_EQ(back->removedMs, 18000u);
    EXPECT_EQ(back->unit, "% НКПР");
    ASSERT_EQ(back->points.size(), 3u);
    EXPECT_EQ(back->points[1].ms, 4000u);
    EXPECT_EQ(back->points[1].value, 31.25);
    // A record with no curve reads back as an empty string; id + 1 names no record here.
    EXPECT_EQ(store_->Curve(id + 1), "");
    // Malformed text makes ParseCurve return nothing rather than a partly filled curve.
    EXPECT_FALSE(ParseCurve("50 20 10 20 -1 1 ppm| 1000;3"));
    EXPECT_FALSE(ParseCurve("no curve"));
    // removedMs is optional: written unset, it parses back unset, not as zero.
    c.removedMs.reset();
    EXPECT_FALSE(ParseCurve(CurveText(c))->removedMs);
    // The band of readings that pass, where it was kept.
    EXPECT_FALSE(back->band);
    // Adding a band must leave the three points parsed as before.
    c.band = TestCurve::Band { 13.82, 18 };
    const auto banded = ParseCurve(CurveText(c));
    ASSERT_TRUE(banded && banded->band);
    EXPECT_EQ(banded->band->lo, 13.82);
    EXPECT_EQ(banded->band->hi, 18);
    EXPECT_EQ(banded->points.size(), 3u);
    // Anything trailing the text makes parsing fail, so the parser must consume the whole text.
    EXPECT_FALSE(ParseCurve(CurveText(c) + "x"));
}

TEST_F(FunctionTestRecord, EachCheckIsDueByItsOwnIntervalAndNamedInTheHint)
{
    // Calibrated 160 days ago (due in 6 months), tested then too (due in 4):
    // only the function test is overdue.
    Add(6000101, Operation::Span, kNow - 160 * kDay);
    // The Span and FunctionTest records share a date, but each check is judged against its own
    // interval.
    Add(6000101, Operation::FunctionTest, kNow - 160 * kDay);
    // Passed 100 days ago, failed today: due again at once, whatever the
    // interval.
    Add(6000102, Operation::FunctionTest, kNow - 100 * kDay);
    // A failing test today outweighs the pass 100 days ago, whatever the interval.
    Add(6000102, Operation::FunctionTest, kNow, false);
    // Failed, then passed: due by the pass.
    Add(6000104, Operation::FunctionTest, kNow - 110 * kDay, false);
    Add(6000104, Operation::FunctionTest, kNow - 100 * kDay);
    // Never tested: not in the list of function tests due.
    Add(6000103, Operation::Span, kNow);

    const WallTime now = clock_.now();
    // Calibration uses the default check and kDefaultIntervalMonths; the test due names
    // Operation::FunctionTest with its own interval.
    const Due calibration = DueOfSerial(*store_, 6000101, now, kDefaultIntervalMonths);
    const Due test = DueOfSerial(*store_, 6000101, now, kDefaultTestIntervalMonths, Operation::FunctionTest);
    // Span 160 days ago against a six-month interval is not yet late, only Soon.
    EXPECT_EQ(calibration.state, DueState::Soon);
    EXPECT_EQ(test.state, DueState::Overdue);
    EXPECT_EQ(DueHint(test), "Проверка газом просрочена с " + DateText(*test.due));
    EXPECT_EQ(DueHint(calibration), "Калибровка до " + DateText(*calibration.due));
    // Serial 6000103 has only a Span record, so the function-test hint reports no record at all.
    EXPECT_EQ(DueHint(DueOfSerial(*store_, 6000103, now, 4, Operation::FunctionTest)),
        "Проверка газом не записана в журнале");
    const Due failed = DueOfSerial(*store_, 6000102, now, kDefaultTestIntervalMonths, Operation::FunctionTest);
    EXPECT_EQ(failed.state, DueState::Failed);
    // A failure's hint gives the failing test's local date, here today.
    EXPECT_EQ(DueHint(failed), "Проверка газом не пройдена " + DateText(LocalDate(now)));

    // The list holds the overdue 6000101, the failed 6000102 and 6000104, whose pass 100 days ago
    // is near its four-month due. The never-tested 6000103 is left out.
    const std::vector<Due> due = TestDueList(*store_, now, kDefaultTestIntervalMonths);
    ASSERT_EQ(due.size(), 3u);
    EXPECT_EQ(due[0].serial, 6000101);
    EXPECT_EQ(due[1].serial, 6000102);
    EXPECT_EQ(due[1].state, DueState::Failed);
    EXPECT_EQ(due[2].serial, 6000104);
    for (const Due& d : due)
        EXPECT_EQ(d.check, Operation::FunctionTest);
    // With a 12-month interval the passes 160 and 100 days ago are far from due; only the failure
    // stays, since a failure is due at once.
    const std::vector<Due> yearly = TestDueList(*store_, now, 12);
    ASSERT_EQ(yearly.size(), 1u);
    EXPECT_EQ(yearly[0].serial, 6000102);
}

// A colleague's function test the company's journal brought counts as one
// done here: the newest test, wherever it was done, says whether the
// detector failed.
TEST_F(FunctionTestRecord, TheNewestFunctionTestHereOrAColleaguesSaysWhetherItFailed)
{
    struct Test {
        bool here; // else a colleague's, from the company's journal
        int64_t daysAgo;
        bool passed;
        bool finished = true;
        bool sentBack = false; // the laptop's own, also come back from the server
    };
    // Records are added in list order within each case. In the last case the laptop's own failure
    // is written after its pass but dated earlier, and the expected failure still stands.
    const struct {
        const char* name;
        std::vector<Test> tests;
        // The day of the failure the detector should show, or nullopt when it should not read as
        // failed.
        std::optional<int64_t> failedDaysAgo;
    } cases[] {
        { "a colleague's failure after a pass here", { { true, 100, true }, { false, 10, false } }, 10 },
        { "a pass here after a colleague's failure", { { false, 10, false }, { true, 5, true } }, std::nullopt },
        { "a colleague's pass after a failure here", { { true, 10, false }, { false, 5, true } }, std::nullopt },
        { "only a colleague's failure", { { false, 20, false } }, 20 },
        { "a colleague's test cut off after a failure here", { { true, 20, false }, { false, 5, false, false } }, 20 },
        { "the same moment: the laptop's own stands", { { false, 3, false }, { true, 3, true } }, std::nullopt },
        { "colleagues' pass and failure at one moment: the failure stands", { { false, 3, true }, { false, 3, false } },
            3 },
        { "a failure here after a pass here, the clock set back, both come back from the server",
            { { true, 5, true, true, true }, { true, 10, false, true, true } }, 10 },
    };
    // Each case takes a fresh serial, because all cases share one store and earlier records would
    // otherwise count.
    int32_t serial = 6000200;
    // Numbers the company-journal entries and makes each colleague's uid distinct.
    int64_t seq = 0;
    const WallTime now = clock_.now();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++serial;
        for (const Test& t : c.tests) {
            JournalRecord r;
            r.unixTime = kNow - t.daysAgo * kDay;
            r.when = "x";
            r.model = "ZOR-12";
            r.serial = serial;
            r.operation = std::string(OperationText(Operation::FunctionTest));
            r.kind = static_cast<int>(Operation::FunctionTest);
            r.success = t.passed;
            r.finished = t.finished;
            if (t.here) {
                const int64_t id = store_->Append(r);
                ASSERT_NE(id, 0);
                if (!t.sentBack)
                    continue;
                // The laptop's own record is read back so the copy returned through KeepCompany
                // carries what the store gave it; 1 means one entry was taken.
                r = *store_->Get(id);
                r.sender = "ivanov";
                ASSERT_EQ(store_->KeepCompany({ { ++seq, r } }, {}), 1);
                continue;
            }
            r.sender = "petrov";
            // A colleague's record gets a uid of its own, built from seq, so it is never taken for
            // a local one.
            r.uid = "c0ffee00-0000-4000-8000-" + std::to_string(100'000'000'000 + ++seq);
            ASSERT_EQ(store_->KeepCompany({ { seq, r } }, {}), 1);
        }
        const Due due = DueOfSerial(*store_, serial, now, kDefaultTestIntervalMonths, Operation::FunctionTest);
        const std::vector<Due> list = TestDueList(*store_, now, kDefaultTestIntervalMonths);
        const auto listed = std::find_if(list.begin(), list.end(), [&](const Due& d) { return d.serial == serial; });
        if (c.failedDaysAgo) {
            // The expected date uses the same UTC offset as now, so DateText matches the hint's
            // date.
            const std::string day = DateText(LocalDate({ kNow - *c.failedDaysAgo * kDay, now.offsetMinutes }));
            EXPECT_EQ(due.state, DueState::Failed);
            EXPECT_EQ(DueHint(due), "Проверка газом не пройдена " + day);
            ASSERT_NE(listed, list.end());
            EXPECT_EQ(DueHint(*listed), "Проверка газом не пройдена " + day);
            // The listed entry carries the model from the records.
            EXPECT_EQ(listed->model, "ZOR-12");
        } else {
            EXPECT_NE(due.state, DueState::Failed);
            EXPECT_EQ(listed, list.end());
        }
    }
}

// How a record's outcome reads in the list, the bus report and the
// certificate: a function test judges the detector, an operation is done.
struct OutcomeCase {
    Operation op;
    bool finished;
    bool success;
    const char* outcome;
};

// Runs ReadsAsWhatItWas once per OutcomeCase below.
class RecordOutcome : public testing::TestWithParam<OutcomeCase> { };

TEST_P(RecordOutcome, ReadsAsWhatItWas)
{
    const OutcomeCase& c = GetParam();
    JournalRecord r;
    r.kind = static_cast<int>(c.op);
    r.finished = c.finished;
    r.success = c.success;
    // The same interruption text is set on every case; for a function test ResultText must return
    // it unchanged.
    r.result = "Проверка прервана: газ не снят";
    EXPECT_EQ(OutcomeText(r), c.outcome);
    if (c.op == Operation::FunctionTest) {
        EXPECT_EQ(ResultText(r), r.result);
    }
}

// Function tests read as a verdict (Годен, Не годен, прервана); other operations read as done,
// failed or interrupted (успешно, ошибка, прервано).
INSTANTIATE_TEST_SUITE_P(Records, RecordOutcome,
    testing::Values(OutcomeCase { Operation::FunctionTest, true, true, "Годен" },
        OutcomeCase { Operation::FunctionTest, true, false, "Не годен" },
        OutcomeCase { Operation::FunctionTest, false, false, "прервана" },
        OutcomeCase { Operation::Span, true, true, "успешно" }, OutcomeCase { Operation::Span, true, false, "ошибка" },
        OutcomeCase { Operation::Span, false, false, "прервано" }));

} // namespace
} // namespace zor::journal
