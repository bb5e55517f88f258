// The company's journal at scale, against the real server the script
// scripts/measure-company.sh starts (its connection strings in argv): the
// push of 10,000 records, and the company's due list over 1,000,000 records
// at 5,000 detectors; beside each, the same work in the laptop's journal
// (and the time it takes to open a journal of that size).
//   measure_company ADMIN_CONNINFO TECHNICIAN_CONNINFO

#include "JournalSample.h"
#include "company/Schema.h"
#include "company/ServerRecords.h"
#include "company/Sync.h"
#include "journal/CalibrationDue.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(const std::function<void()>& work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The best of a few runs of a short query, in milliseconds.
double BestMs(int runs, const std::function<void()>& work)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, Seconds(work) * 1000);
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: measure_company ADMIN_CONNINFO TECHNICIAN_CONNINFO\n");
        return 2;
    }
    using namespace zor;
    journal::FixedClock clock({ 1'765'450'000, 60 });
    company::Server admin(argv[1]);
    std::string told;
    if (!admin.Connected() || !admin.Script("DROP SCHEMA IF EXISTS zor CASCADE") || !company::InitSchema(admin, told)
        || !admin.Script("GRANT zor_technician TO ivanov")) {
        std::fprintf(stderr, "server: %s %s\n", admin.Reason().c_str(), told.c_str());
        return 1;
    }

    // 10,000 records: written one by one into the laptop's journal (each its
    // own synchronous transaction, as the program writes them), then pushed.
    constexpr int kPushed = 10'000;
    char tmpl[] = "/tmp/zor-measure-company-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const std::string path = dir + "/journal.sqlite";
    {
        auto store = journal::JournalStore::Open(path, clock).store;
        const double local = Seconds([&] {
            for (int i = 0; i < kPushed; ++i)
                store->Append(bench::SampleRecord(i));
        });
        std::printf(
            "local journal: %d records appended in %.2f s (%.2f ms each)\n", kPushed, local, local * 1000 / kPushed);
    }
    company::SyncReport pushed;
    const double push = Seconds([&] { pushed = company::Sync(argv[2], path, clock, {}); });
    std::printf("company server: %lld records pushed in %.2f s (%.0f records/s)%s%s\n",
        static_cast<long long>(pushed.sent), push, static_cast<double>(pushed.sent) / push,
        pushed.ok ? "" : ", failed: ", pushed.reason.c_str());
    company::SyncReport again;
    const double resend = Seconds([&] { again = company::Sync(argv[2], path, clock, {}); });
    std::printf("company server: a sync with nothing to send in %.3f s\n", resend);

    // 1,000,000 records at 5,000 detectors, made by the server itself (the
    // summary kept by its trigger as for records sent), every fourth a span.
    constexpr int kRecords = 1'000'000;
    constexpr int kDetectors = 5'000;
    const double fill = Seconds([&] {
        admin.Script("INSERT INTO zor.records (uid, content_hash, unix_time, local_text, technician, site, model, "
                     "serial, operation, kind, success, finished, details, readings, sender, received) "
                     "SELECT gen_random_uuid(), 'x', 1700000000 + i * 60, '', 'Иванов', 'Объект ' || (i % 50), "
                     "'ZOR-10', 7000000 + i % "
            + std::to_string(kDetectors) + ", 'Градуировка по ПГС (Град.)', CASE WHEN i % 4 = 0 THEN 4 ELSE 1 END, "
            + "true, true, '', '', '', now() FROM generate_series(1, " + std::to_string(kRecords) + ") i");
        admin.Script("ANALYZE zor.records");
    });
    std::printf("company server: %d records at %d detectors made in %.1f s%s%s\n", kRecords, kDetectors, fill,
        admin.Reason().empty() ? "" : ", failed: ", admin.Reason().c_str());
    company::Server technician(argv[2]);
    size_t listed = 0;
    const double due = BestMs(5, [&] {
        const auto spans = company::CompanyLastOfKind(technician, 4);
        listed = journal::DueList(spans.value_or(std::vector<journal::LastSpan> {}), { 1'765'450'000, 60 }, 6).size();
    });
    std::printf("company server: due list of %zu detectors (of %d) in %.1f ms\n", listed, kDetectors, due);
    // The same answer straight from the records, without the summary.
    const double raw = BestMs(3, [&] {
        technician.Query("SELECT serial, max(unix_time) FILTER (WHERE kind = 4 AND success) FROM zor.records "
                         "GROUP BY serial");
    });
    std::printf("company server: the same from the records themselves in %.1f ms\n", raw);

    // The laptop's journal with as many records and detectors: every fourth
    // a span, every fourth a function test (one in ten of those failed), the
    // rest parameter writes; as a program before its indexes of the newest
    // records left it.
    const std::string big = bench::MakeJournal(kRecords, kDetectors);
    {
        sqlite3* db = nullptr;
        sqlite3_open(big.c_str(), &db);
        sqlite3_exec(db,
            "UPDATE records SET kind = CASE id % 4 WHEN 0 THEN 4 WHEN 1 THEN 10 ELSE 1 END, success = id % 40 <> 1; "
            "DROP INDEX IF EXISTS records_newest",
            nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    const auto open = [&] { return journal::JournalStore::Open(big, clock).store; };
    std::unique_ptr<journal::JournalStore> store;
    const double upgrade = Seconds([&] { store = open(); });
    store.reset();
    double reopen = 1e9;
    for (int i = 0; i < 3; ++i) {
        store.reset();
        reopen = std::min(reopen, Seconds([&] { store = open(); }) * 1000);
    }
    std::printf("local journal: %lld records opened in %.2f s the first time (the file brought up to date), "
                "%.1f ms after\n",
        static_cast<long long>(store->Count()), upgrade, reopen);
    const journal::WallTime now { 1'765'450'000, 60 };
    const double localDue = BestMs(3, [&] { listed = journal::DueList(*store, now, 6).size(); });
    std::printf("local journal: due list of %zu detectors (of %d) over %lld records in %.1f ms\n", listed, kDetectors,
        static_cast<long long>(store->Count()), localDue);
    const double testDue = BestMs(3, [&] { listed = journal::TestDueList(*store, now, 4).size(); });
    std::printf("local journal: function tests due: %zu detectors in %.1f ms\n", listed, testDue);
    store.reset();

    // The same laptop taking all of the company's records back: as many
    // again, a colleague's, of the same detectors.
    const double pulled = Seconds([&] {
        sqlite3* db = nullptr;
        sqlite3_open(big.c_str(), &db);
        sqlite3_exec(db,
            "INSERT INTO company_records (uid, seq, sender, received, unix_time, local_text, technician, site, model, "
            "serial, firmware, address, gas, unit, range_text, operation, kind, success, result, stopped_at, details, "
            "readings, search, finished, confirmed) SELECT lower(hex(randomblob(16))), id, 'petrov', "
            "'2025-12-11 10:00:00', unix_time + 30, local_text, technician, site, model, serial, firmware, address, "
            "gas, unit, range_text, operation, kind, 1 - success, result, stopped_at, details, readings, search, 1, "
            "'' FROM records",
            nullptr, nullptr, nullptr);
        sqlite3_close(db);
    });
    store = open();
    std::printf("local journal: %d of the company's records kept beside them in %.1f s\n", kRecords, pulled);
    const double withCompany = BestMs(3, [&] { listed = journal::DueList(*store, now, 6).size(); });
    std::printf("local journal with the company's: due list of %zu detectors in %.1f ms\n", listed, withCompany);
    const double testWithCompany = BestMs(3, [&] { listed = journal::TestDueList(*store, now, 4).size(); });
    std::printf(
        "local journal with the company's: function tests due: %zu detectors in %.1f ms\n", listed, testWithCompany);
    store.reset();
    std::filesystem::remove_all(std::filesystem::path(big).parent_path());
    std::filesystem::remove_all(dir);
    return 0;
}
