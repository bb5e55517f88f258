#include "company/Sync.h"

#include "company/Schema.h"
#include "company/ServerRecords.h"

#include <limits>
#include <map>

namespace zor::company {

namespace {

// The uids as a PostgreSQL array literal ('{a,b}'): uids are hex and dashes.
std::string UidArray(const std::vector<std::string>& uids)
{
    std::string out = "{";
    for (const std::string& u : uids)
        out += (out.size() > 1 ? "," : "") + u;
    return out + "}";
}

bool SendRecords(
    Server& server, journal::JournalStore& store, const std::vector<journal::JournalRecord>& batch, SyncReport& report);

// A batch the server refused by a rule of its schema, sent again record by
// record: the one it refuses is set aside here with its reason, the rest
// go; one record refused never holds back the others.
bool SendApart(Server& server, journal::JournalStore& store, const std::vector<journal::JournalRecord>& batch,
    const std::string& refusal, SyncReport& report)
{
    if (batch.size() > 1) {
        for (const journal::JournalRecord& r : batch)
            if (!SendRecords(server, store, { r }, report))
                return false;
        return true;
    }
    if (!store.MarkRefused(batch.front().uid, refusal)) {
        report.reason = "журнал на этом компьютере не записывается: " + store.LastError();
        return false;
    }
    ++report.refused;
    report.refusal = refusal;
    report.reason.clear();
    return true;
}

// One batch in one transaction: inserted where new, then what the server
// holds for each uid, committed before anything is marked here. A
// connection cut anywhere in it leaves the server as it was.
bool SendRecords(
    Server& server, journal::JournalStore& store, const std::vector<journal::JournalRecord>& batch, SyncReport& report)
{
    std::vector<std::optional<std::string>> params;
    std::vector<std::string> uids;
    std::map<std::string, std::string> hashes;
    for (const journal::JournalRecord& r : batch) {
        const std::string hash = journal::ContentHash(r);
        for (auto& p : RecordParams(r, hash))
            params.push_back(std::move(p));
        uids.push_back(r.uid);
        hashes[r.uid] = hash;
    }
    if (!server.Run("BEGIN")) {
        report.reason = server.Reason();
        return false;
    }
    Result held;
    if (!server.Run(InsertRecords(static_cast<int>(batch.size())), params)
        || !(held = server.Query(
                 "SELECT uid::text, content_hash FROM zor.records WHERE uid = ANY($1::uuid[])", { UidArray(uids) }))
        || !server.Run("COMMIT")) {
        const std::string why = server.Reason();
        const std::string refusal = server.Refusal();
        server.Run("ROLLBACK");
        report.reason = why;
        return !refusal.empty() && SendApart(server, store, batch, refusal, report);
    }
    std::vector<std::pair<std::string, std::string>> marks;
    for (int i = 0; i < Rows(held); ++i) {
        const std::string uid = Text(held, i, 0);
        const std::string hash = Text(held, i, 1);
        if (hashes[uid] != hash)
            ++report.differing;
        marks.emplace_back(uid, hash);
    }
    report.sent += Rows(held);
    if (!store.MarkSent(marks)) {
        report.reason = "журнал на этом компьютере не записывается: " + store.LastError();
        return false;
    }
    return true;
}

// Configurations or curves: each in the batch's one transaction, inserted
// where new; marked here once the server has committed them.
template <class Fetch, class Insert, class Mark>
bool SendEach(Server& server, journal::JournalStore& store, Fetch fetch, Insert insert, Mark mark, SyncReport& report)
{
    for (;;) {
        const auto items = fetch();
        if (items.empty())
            return true;
        std::vector<std::string> uids;
        bool ok = server.Run("BEGIN");
        for (const auto& item : items) {
            uids.push_back(item.uid);
            ok = ok && insert(item);
        }
        if (!ok || !server.Run("COMMIT")) {
            report.reason = server.Reason();
            server.Run("ROLLBACK");
            return false;
        }
        report.sent += static_cast<int64_t>(uids.size());
        if (!mark(uids)) {
            report.reason = "журнал на этом компьютере не записывается: " + store.LastError();
            return false;
        }
    }
}

bool SendConfigs(Server& server, journal::JournalStore& store, int batch, SyncReport& report)
{
    return SendEach(
        server, store, [&] { return store.UnsentConfigs(batch); },
        [&](const journal::JournalStore::UnsentConfig& c) { return server.Run(kInsertConfig, ConfigParams(c)); },
        [&](const std::vector<std::string>& uids) { return store.MarkConfigsSent(uids); }, report);
}

bool SendCurves(Server& server, journal::JournalStore& store, int batch, SyncReport& report)
{
    return SendEach(
        server, store, [&] { return store.UnsentCurves(batch); },
        [&](const journal::JournalStore::UnsentCurve& c) {
            return server.Run("INSERT INTO zor.test_curves (uid, record, sender, received, points) "
                              "VALUES ($1, $2, '', now(), $3) ON CONFLICT (uid) DO NOTHING",
                { c.uid, c.recordUid, c.points });
        },
        [&](const std::vector<std::string>& uids) { return store.MarkCurvesSent(uids); }, report);
}

} // namespace

void SetScope(const journal::JournalStore& store, SyncOptions& options)
{
    if (store.CompanyValue("pull") == "all") {
        options.serials.clear();
        options.sites.clear();
        return;
    }
    options.serials = store.OwnSerials();
    options.sites = store.OwnSites();
    // A laptop with nothing of its own yet takes nothing rather than all.
    if (options.serials.empty() && options.sites.empty())
        options.serials = { -1 };
}

SyncReport Push(Server& server, journal::JournalStore& store, const SyncOptions& options)
{
    SyncReport report;
    if (!server.Connected()) {
        report.reason = server.Reason();
        return report;
    }
    // The server's rules for what it takes (a correction changes nothing
    // measured) come with its schema: records wait for a server that has
    // them.
    const int version = ServerVersion(server);
    if (version < KnownVersion()) {
        report.reason = version < 0 ? server.Reason()
            : version == 0          ? "журнал предприятия на сервере не создан (администратору: zor-cli company init)"
                                    : "схема журнала предприятия на сервере устарела (версия " + std::to_string(version)
                + ", нужна " + std::to_string(KnownVersion()) + "; администратору: zor-cli company init)";
        return report;
    }
    for (;;) {
        const std::vector<journal::JournalRecord> batch = store.Unsent(options.batch, options.hold);
        if (batch.empty())
            break;
        if (!SendRecords(server, store, batch, report))
            return report;
    }
    report.ok = SendConfigs(server, store, options.batch, report) && SendCurves(server, store, options.batch, report);
    return report;
}

SyncReport Pull(Server& server, journal::JournalStore& store, const SyncOptions& options)
{
    SyncReport report;
    // Rows of a transaction still running are not pulled past (see
    // FetchRecords); for what slips between a place taken and a
    // transaction id given, the pull starts a little behind the newest it
    // kept (the rows are kept by uid, so none twice).
    constexpr int64_t kOverlap = 1000;
    // A scope that grew (a detector or site new here) takes its older
    // records too: from the start.
    std::string scope;
    for (int32_t s : options.serials)
        scope += std::to_string(s) + ',';
    for (const std::string& s : options.sites)
        scope += '\n' + s;
    const bool grew = store.CompanyValue("pulled_scope") != scope;
    int64_t from = grew ? 0 : std::max<int64_t>(0, store.CompanySeq() - kOverlap);
    for (;;) {
        std::vector<std::pair<int64_t, journal::JournalRecord>> records;
        std::vector<journal::JournalStore::CompanyConfig> configs;
        if (!FetchRecords(server, from, options, records) || !FetchConfigs(server, from, options, configs)) {
            report.reason = server.Reason();
            return report;
        }
        if (records.empty() && configs.empty())
            break;
        const int64_t kept = store.KeepCompany(records, configs);
        if (kept < 0) {
            report.reason = "журнал на этом компьютере не записывается: " + store.LastError();
            return report;
        }
        report.received += kept;
        // The next page starts where both are complete: a full page of one
        // ends at its last row, the other's may have reached further.
        int64_t complete = std::numeric_limits<int64_t>::max();
        if (records.size() == static_cast<size_t>(kFetchPage))
            complete = records.back().first;
        if (configs.size() == static_cast<size_t>(kFetchPage))
            complete = std::min(complete, configs.back().seq);
        if (complete == std::numeric_limits<int64_t>::max())
            break;
        from = complete;
    }
    if (grew && !store.SetCompanyValue("pulled_scope", scope)) {
        report.reason = "журнал на этом компьютере не записывается: " + store.LastError();
        return report;
    }
    report.ok = true;
    return report;
}

SyncReport Exchange(Server& server, journal::JournalStore& store, const SyncOptions& options)
{
    SyncReport report = Push(server, store, options);
    if (!report.ok)
        return report;
    const SyncReport pulled = Pull(server, store, options);
    report.ok = pulled.ok;
    report.reason = pulled.reason;
    report.received = pulled.received;
    return report;
}

SyncReport Sync(const std::string& conninfo, const std::string& journalPath, const journal::WallClock& clock,
    const SyncOptions& options, const Server::AskPassword& ask)
{
    journal::JournalStore::Opened opened = journal::JournalStore::Open(journalPath, clock);
    SyncReport report;
    if (!opened.store) {
        report.reason = "журнал на этом компьютере не открыт";
        return report;
    }
    Server server(conninfo, ask);
    return Exchange(server, *opened.store, options);
}

namespace {

// The form of a Russian word that goes with n: one (1, 21), few (2..4,
// 22..24) or many (0, 5..20, 25...).
const char* CountForm(int64_t n, const char* one, const char* few, const char* many)
{
    const int64_t tens = n % 100;
    const int64_t ones = n % 10;
    if (tens >= 11 && tens <= 14)
        return many;
    return ones == 1 ? one : ones >= 2 && ones <= 4 ? few : many;
}

} // namespace

std::string RecordsText(int64_t n)
{
    return std::to_string(n) + " " + CountForm(n, "запись", "записи", "записей");
}

std::string StatusWord(const SyncReport& last, int64_t unsent, int64_t refused)
{
    if (!last.ok)
        return "Журнал предприятия недоступен: " + last.reason;
    std::string word;
    if (unsent > 0)
        word = RecordsText(unsent) + " " + CountForm(unsent, "не отправлена", "не отправлены", "не отправлено");
    if (refused > 0)
        word += (word.empty() ? "" : ", ") + RecordsText(refused) + " "
            + CountForm(refused, "отклонена", "отклонены", "отклонено") + " сервером";
    return word.empty() ? "Журнал предприятия синхронизирован" : "Журнал предприятия: " + word;
}

} // namespace zor::company
