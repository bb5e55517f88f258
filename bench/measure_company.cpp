// The company's journal at scale, against the real server the script
// scripts/measure-company.sh starts (its connection strings in argv): the
// push of 10,000 records, and the company's due list over 1,000,000 records
// at 5,000 detectors; beside each, the same work in the laptop's journal.
//   measure_company ADMIN_CONNINFO TECHNICIAN_CONNINFO

#include "JournalSample.h"
#include "company/Schema.h"
#include "company/ServerRecords.h"
#include "company/Sync.h"
#include "journal/CalibrationDue.h"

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

    // The laptop's journal with as many records and detectors.
    const std::string big = bench::MakeJournal(kRecords);
    {
        auto store = journal::JournalStore::Open(big, clock).store;
        const double localDue = BestMs(3, [&] { listed = journal::DueList(*store, { 1'765'450'000, 60 }, 6).size(); });
        std::printf("local journal: due list of %zu detectors over %lld records in %.1f ms\n", listed,
            static_cast<long long>(store->Count()), localDue);
    }
    std::filesystem::remove_all(std::filesystem::path(big).parent_path());
    std::filesystem::remove_all(dir);
    return 0;
}
