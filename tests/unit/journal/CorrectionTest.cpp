// Records nobody rewrites: a correction is a new record of the same
// detector that names the one it corrects, the newest correction being how
// the original reads; it counts for nothing the original did not (no check
// due anew by it), and goes to the company's server once its original is
// there.

#include "journal/Correction.h"
#include "StoreFixture.h"
#include "journal/CalibrationDue.h"
#include "journal/JournalStore.h"
#include "journal/Operation.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zor::journal {
namespace {

constexpr int64_t kDaySeconds = 86400;
constexpr int64_t kToday = 1'765'450'000;

std::vector<std::pair<std::string, std::string>> DetailPairs(const JournalRecord& r)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const Detail& d : r.details)
        out.emplace_back(d.label, d.text);
    return out;
}

class CorrectionTest : public test::StoreFixture {
protected:
    CorrectionTest()
        : StoreFixture("zor-correction", kToday)
    {
    }

    // A record of this laptop, read back as the journal keeps it.
    JournalRecord Add(int32_t serial, Operation op, int64_t daysAgo, bool ok = true)
    {
        JournalRecord r;
        r.unixTime = kToday - daysAgo * kDaySeconds;
        r.when = "2025-12-11 11:46:40 +01:00";
        r.technician = "Иванов И.И.";
        r.site = "Котельная";
        r.model = "ZOR-12";
        r.serial = serial;
        r.operation = std::string(OperationText(op));
        r.kind = static_cast<int>(op);
        r.success = ok;
        r.details = { { "Концентрация ПГС, %НКПР", "50,0" } };
        r.readings = { { "Порог 1", "20,0", "25,0", "25,0" } };
        const int64_t id = store_->Append(r);
        EXPECT_GT(id, 0);
        return store_->Get(id).value_or(JournalRecord {});
    }
    int64_t Correct(const JournalRecord& current, const Corrected& fields, const std::string& reason)
    {
        return store_->Append(Correction(current, fields, reason, "2025-12-12 10:00:00 +01:00, Сидоров С.С."));
    }
};

TEST_F(CorrectionTest, ACorrectionIsANewRecordNamingTheOriginalAndTheNewestReadsForIt)
{
    const JournalRecord original = Add(7000123, Operation::Span, 1);
    EXPECT_FALSE(store_->NewestCorrection(original.uid));
    const int64_t first = Correct(original, { "Петров П.П.", "Котельная 2", "у входа" }, "указан не тот техник");
    ASSERT_GT(first, original.id);
    const JournalRecord c = *store_->Get(first);
    EXPECT_EQ(c.corrects, original.uid);
    EXPECT_FALSE(c.uid.empty());
    EXPECT_NE(c.uid, original.uid);
    EXPECT_EQ(c.technician, "Петров П.П.");
    EXPECT_EQ(c.site, "Котельная 2");
    // What was done, when, and what was measured stay the original's.
    EXPECT_EQ(c.unixTime, original.unixTime);
    EXPECT_EQ(c.when, original.when);
    EXPECT_EQ(c.kind, original.kind);
    EXPECT_EQ(c.success, original.success);
    EXPECT_EQ(c.serial, original.serial);
    ASSERT_EQ(c.readings.size(), 1u);
    EXPECT_EQ(c.readings[0].left, "25,0");
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(DetailPairs(c),
        (Pairs { { "Концентрация ПГС, %НКПР", "50,0" }, { "Примечание", "у входа" },
            { "Причина исправления", "указан не тот техник" },
            { "Исправление внесено", "2025-12-12 10:00:00 +01:00, Сидоров С.С." } }));
    EXPECT_EQ(store_->Get(original.id)->technician, "Иванов И.И.") << "the original stays as it was";
    EXPECT_EQ(store_->NewestCorrection(original.uid)->id, first);
    EXPECT_EQ(store_->ByUid(original.uid)->id, original.id);
    EXPECT_EQ(store_->ByUid(c.uid)->id, first);

    // Corrected again from the correction: the same original named, the
    // earlier note and reason not carried over.
    const int64_t second = Correct(c, { "Петров П.П.", "Котельная 2", "" }, "примечание лишнее");
    const JournalRecord again = *store_->Get(second);
    EXPECT_EQ(again.corrects, original.uid);
    EXPECT_EQ(DetailPairs(again),
        (Pairs { { "Концентрация ПГС, %НКПР", "50,0" }, { "Причина исправления", "примечание лишнее" },
            { "Исправление внесено", "2025-12-12 10:00:00 +01:00, Сидоров С.С." } }));
    EXPECT_EQ(CorrectedOf(again).note, "");
    EXPECT_EQ(CorrectedOf(c).note, "у входа");
    EXPECT_EQ(store_->NewestCorrection(original.uid)->id, second);
    EXPECT_FALSE(store_->NewestCorrection(c.uid)) << "corrections name the original only";
    EXPECT_NE(ContentHash(again), ContentHash(original));
}

TEST_F(CorrectionTest, ACorrectionCountsForNothingTheOriginalDidNot)
{
    // A function test failed, then one passed; the failed one corrected
    // later: the detector has not failed.
    const JournalRecord failed = Add(7000123, Operation::FunctionTest, 20, false);
    Add(7000123, Operation::FunctionTest, 10, true);
    ASSERT_GT(Correct(failed, { "Петров П.П.", "Котельная", "" }, "не тот техник"), 0);
    // A span long ago, then a recent one; the old one corrected later.
    const JournalRecord old = Add(7000456, Operation::Span, 300);
    Add(7000456, Operation::Span, 10);
    ASSERT_GT(Correct(old, { "Иванов И.И.", "Цех 5", "" }, "не тот объект"), 0);

    const WallTime now = clock_.now();
    const Due test = DueOfSerial(*store_, 7000123, now, kDefaultTestIntervalMonths, Operation::FunctionTest);
    EXPECT_EQ(test.state, DueState::Fine);
    EXPECT_TRUE(TestDueList(*store_, now, kDefaultTestIntervalMonths).empty());
    EXPECT_EQ(store_->LastSuccess(7000456, static_cast<int>(Operation::Span)), kToday - 10 * kDaySeconds);
    EXPECT_EQ(DueOfSerial(*store_, 7000456, now, kDefaultIntervalMonths).state, DueState::Fine);
    const std::vector<Due> due = DueList(*store_, now, kDefaultIntervalMonths);
    EXPECT_TRUE(std::none_of(due.begin(), due.end(), [](const Due& d) { return d.serial == 7000456; }));
}

TEST_F(CorrectionTest, ACorrectionGoesToTheServerOnlyOnceItsOriginalIsThere)
{
    const JournalRecord original = Add(7000123, Operation::Span, 1);
    const int64_t correction = Correct(original, { "Петров П.П.", "Котельная", "" }, "не тот техник");
    const auto unsent = [this] {
        std::vector<int64_t> ids;
        for (const JournalRecord& r : store_->Unsent(10))
            ids.push_back(r.id);
        return ids;
    };
    EXPECT_EQ(unsent(), std::vector<int64_t> { original.id });
    ASSERT_TRUE(store_->MarkSent({ { original.uid, ContentHash(original) } }));
    EXPECT_EQ(unsent(), std::vector<int64_t> { correction });

    // A colleague's record, there already: its correction goes at once.
    JournalRecord theirs = original;
    theirs.uid = "c0ffee00-0000-4000-8000-000000000001";
    theirs.sender = "petrov";
    ASSERT_EQ(store_->KeepCompany({ { 1, theirs } }, {}), 1);
    const int64_t ofTheirs = Correct(*store_->ByUid(theirs.uid), { "Петров П.П.", "Цех 5", "" }, "не тот объект");
    EXPECT_EQ(store_->Get(ofTheirs)->corrects, theirs.uid);
    EXPECT_EQ(unsent(), (std::vector<int64_t> { correction, ofTheirs }));
    EXPECT_EQ(store_->NewestCorrection(theirs.uid)->id, ofTheirs);
}

// A record of this laptop changed after it was sent (a failed write's end
// told when the lost port came back) is corrected as the server holds it:
// a correction repeating the change would be refused there.
TEST_F(CorrectionTest, ARecordChangedAfterItWasSentIsCorrectedAsTheServerHoldsIt)
{
    JournalRecord sent = Add(7000123, Operation::Span, 1, false);
    ASSERT_TRUE(store_->MarkSent({ { sent.uid, ContentHash(sent) } }));
    EXPECT_EQ(store_->AsTheServerHolds(sent.uid)->id, sent.id);

    JournalRecord changed = *store_->Get(sent.id);
    changed.result = "Ошибка записи! Порт закрыт после сбоя";
    ASSERT_TRUE(store_->Update(changed));
    EXPECT_FALSE(store_->AsTheServerHolds(sent.uid)) << "not come back from the server yet";

    JournalRecord back = sent;
    back.sender = "ivanov";
    ASSERT_EQ(store_->KeepCompany({ { 1, back } }, {}), 1);
    const std::optional<JournalRecord> held = store_->AsTheServerHolds(sent.uid);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->result, sent.result);
    const JournalRecord correction = Correction(*held, { "Петров П.П.", "Котельная", "" }, "не тот техник", "сейчас");
    EXPECT_EQ(correction.result, sent.result);
    EXPECT_EQ(correction.corrects, sent.uid);
}

// A record corrected before it was sent and then completed (a failed
// write's end told when the port came back): the correction, not sent
// either, repeats it as it now reads, so the server takes both.
TEST_F(CorrectionTest, ACorrectionNotSentYetFollowsItsOriginalCompletedLater)
{
    const JournalRecord original = Add(7000123, Operation::Span, 1, false);
    const int64_t id = Correct(original, { "Петров П.П.", "Котельная", "газ подан" }, "не тот техник");
    JournalRecord completed = original;
    completed.result = "Ошибка записи! Порт закрыт после сбоя";
    ASSERT_TRUE(store_->Update(completed));
    const JournalRecord correction = *store_->Get(id);
    EXPECT_EQ(correction.result, completed.result);
    EXPECT_EQ(correction.technician, "Петров П.П.");
    EXPECT_EQ(correction.corrects, original.uid);
    EXPECT_EQ(CorrectedOf(correction).note, "газ подан");
    EXPECT_EQ(DetailPairs(correction), DetailPairs(ReadsAs(*store_->Get(original.id), correction)));

    // One already sent stays what the server holds.
    ASSERT_TRUE(store_->MarkSent(
        { { original.uid, ContentHash(*store_->Get(original.id)) }, { correction.uid, ContentHash(correction) } }));
    completed.result = "ещё раз";
    ASSERT_TRUE(store_->Update(completed));
    EXPECT_EQ(store_->Get(id)->result, correction.result);
}

// A correction the server refused is how the record reads nowhere: a
// later one that came back from the server is the newest.
TEST_F(CorrectionTest, ARefusedCorrectionGivesWayToALaterOne)
{
    const JournalRecord original = Add(7000123, Operation::Span, 1);
    ASSERT_TRUE(store_->MarkSent({ { original.uid, ContentHash(original) } }));
    const JournalRecord refused = *store_->Get(Correct(original, { "Петров П.П.", "Цех 1", "" }, "первая"));
    ASSERT_TRUE(store_->MarkRefused(refused.uid, "исправление меняет то, что измерено"));
    JournalRecord later = *store_->Get(Correct(original, { "Сидоров С.С.", "Цех 2", "" }, "вторая"));
    ASSERT_TRUE(store_->MarkSent({ { later.uid, ContentHash(later) } }));
    later.sender = "ivanov";
    ASSERT_EQ(store_->KeepCompany({ { 5, later } }, {}), 1);
    const std::optional<JournalRecord> newest = store_->NewestCorrection(original.uid);
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->uid, later.uid);
    EXPECT_EQ(newest->site, "Цех 2");
    EXPECT_EQ(store_->Counts().refused, 1);
}

// A row that names a failed check and claims it passed (the company's
// server takes any row naming a record) reads as the failed check, with
// only who, where, the note and the reason taken from it.
TEST(CorrectionReadsAs, OnlyWhatACorrectionMayChange)
{
    JournalRecord original;
    original.serial = 7000123;
    original.success = false;
    original.result = "Не годен";
    original.technician = "Иванов И.И.";
    original.details = { { "Показание перед пуском", "0,0" } };
    JournalRecord forged = original;
    forged.success = true;
    forged.result = "Годен";
    forged.serial = 1;
    forged.technician = "Петров П.П.";
    forged.site = "Котельная";
    forged.details = { { "Показание перед пуском", "99" }, { std::string(kReasonLabel), "опечатка" } };
    const JournalRecord reads = ReadsAs(original, forged);
    EXPECT_FALSE(reads.success);
    EXPECT_EQ(reads.result, "Не годен");
    EXPECT_EQ(reads.serial, 7000123);
    EXPECT_EQ(reads.technician, "Петров П.П.");
    EXPECT_EQ(reads.site, "Котельная");
    ASSERT_EQ(reads.details.size(), 2u);
    EXPECT_EQ(reads.details[0].text, "0,0");
    EXPECT_EQ(reads.details[1].text, "опечатка");
}

} // namespace
} // namespace zor::journal
