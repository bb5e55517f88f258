// The journal's side of the company's journal: what is waiting to be sent,
// what the server acknowledged, and the company's records kept here for
// showing them without the server.

#include "journal/JournalStore.h"
#include "journal/RecordRows.h"
#include "journal/Statement.h"

#include <sqlite3.h>

#include <functional>

namespace zor::journal {

namespace {

const std::string kReadOnly = "attempt to write a readonly database";

} // namespace

// Returns up to limit finished or left-open records never sent, in id order, skipping the row
// whose id is hold. Each id is reread through Get, and one Get cannot read is dropped, so a batch
// may be shorter than limit. With the corrections column, refused records are left out.
std::vector<JournalRecord> JournalStore::Unsent(int limit, int64_t hold) const
{
    std::vector<JournalRecord> out;
    if (!sync_)
        return out;
    // A correction goes once the server holds the record it corrects (its
    // reference must find it there): after it, in a later batch.
    const std::string sql = std::string("SELECT id FROM records r WHERE sent_hash IS NULL AND (finished = 1 OR "
                                        "left_open = 1) AND id != ?2")
        + (corrections_ ? " AND refused IS NULL AND (corrects IS NULL OR EXISTS (SELECT 1 FROM records o WHERE o.uid = "
                          "r.corrects AND "
                          "o.sent_hash IS NOT NULL) OR EXISTS (SELECT 1 FROM company_records c WHERE c.uid = "
                          "r.corrects))"
                        : "")
        + " ORDER BY id LIMIT ?1";
    Statement q(db_, sql.c_str());
    q.bind(1, int64_t { limit }).bind(2, hold);
    while (q.step() == SQLITE_ROW)
        if (std::optional<JournalRecord> r = Get(q.integer(0)))
            out.push_back(std::move(*r));
    return out;
}

// Sets aside a record the server refused, keeping the reason. Only an unsent row is touched. From
// then on Counts reports it as refused, and Unsent no longer offers it.
bool JournalStore::MarkRefused(const std::string& uid, const std::string& reason)
{
    if (ReadOnly() || !sync_ || !corrections_) {
        error_ = kReadOnly;
        return false;
    }
    Statement q(db_, "UPDATE records SET refused = ?2 WHERE uid = ?1 AND sent_hash IS NULL");
    q.bind(1, uid).bind(2, reason);
    return Wrote(q.step() == SQLITE_DONE);
}

// Each pair is a uid and the content hash it was sent with; all are written in one immediate
// transaction. Counts later compares this hash with ContentHash to find records changed since they
// were sent.
bool JournalStore::MarkSent(const std::vector<std::pair<std::string, std::string>>& held)
{
    if (ReadOnly() || !sync_) {
        error_ = kReadOnly;
        return false;
    }
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return Wrote(false);
    for (const auto& [uid, hash] : held) {
        Statement q(db_, "UPDATE records SET sent_hash = ?2 WHERE uid = ?1");
        q.bind(1, uid).bind(2, hash);
        if (q.step() != SQLITE_DONE)
            return Wrote(false);
    }
    return Wrote(sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK);
}

// Gathers the unfinished records not yet left open whose writer's run is no longer alive, then
// marks them through LeaveOpen. The block closes the reading statement before LeaveOpen begins its
// transaction.
bool JournalStore::MarkLeftOpen()
{
    if (ReadOnly() || !sync_)
        return false;
    // A record of a run still going on (another window on this file) is
    // left as it is; one whose run is over (or of a program that named
    // none) was interrupted. One finished meanwhile stays finished.
    std::vector<int64_t> over;
    {
        Statement q(db_,
            runs_ ? "SELECT id, writer FROM records WHERE finished = 0 AND left_open = 0"
                  : "SELECT id, '' FROM records WHERE finished = 0 AND left_open = 0");
        while (q.step() == SQLITE_ROW)
            if (!RunLock::Running(path_, q.text(1)))
                over.push_back(q.integer(0));
    }
    return LeaveOpen(over);
}

// Marks the single record id as left open. A record already finished is kept as it is by
// LeaveOpen's finished = 0 condition.
bool JournalStore::MarkOver(int64_t id)
{
    if (ReadOnly() || !sync_)
        return false;
    return LeaveOpen({ id });
}

// Sets left_open on each id in one immediate transaction. With the run column it also clears
// writer, so BeingWritten stops reporting the record. An empty list writes nothing and returns
// true.
bool JournalStore::LeaveOpen(const std::vector<int64_t>& ids)
{
    if (ids.empty())
        return true;
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return Wrote(false);
    for (int64_t id : ids) {
        Statement q(db_,
            runs_ ? "UPDATE records SET left_open = 1, writer = NULL WHERE id = ?1 AND finished = 0"
                  : "UPDATE records SET left_open = 1 WHERE id = ?1 AND finished = 0");
        q.bind(1, id);
        if (q.step() != SQLITE_DONE)
            return Wrote(false);
    }
    return Wrote(sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK);
}

// True only for an unfinished record whose writer names a run still alive on this file.
bool JournalStore::BeingWritten(const JournalRecord& r) const
{
    return !r.finished && !r.writer.empty() && RunLock::Running(path_, r.writer);
}

// Fills the tallies. unsent holds records, configurations and curves still waiting; refused holds
// the records set aside; sent counts each record with a hash; changed lists the ids of sent
// records whose content hash no longer matches. With sync off every tally keeps its default.
JournalStore::SyncCounts JournalStore::Counts() const
{
    SyncCounts c;
    if (!sync_)
        return c;
    // Records the server refused are set aside, not waiting.
    const std::string unsent = std::string("SELECT COUNT(*) FROM records WHERE sent_hash IS NULL AND (finished = 1 OR "
                                           "left_open = 1)")
        + (corrections_ ? " AND refused IS NULL" : "");
    // Column 0 adds the three waiting counts, for example 3 records, 1 configuration and 2 curves
    // giving 6. Column 1 is the refused count, or 0 without the corrections column.
    const std::string waitingSql = "SELECT (" + unsent
        + ") + (SELECT COUNT(*) FROM configurations WHERE sent = 0) + (SELECT COUNT(*) FROM test_curves WHERE sent = "
          "0), "
        + (corrections_ ? "(SELECT COUNT(*) FROM records WHERE refused IS NOT NULL)" : "0");
    Statement waiting(db_, waitingSql.c_str());
    if (waiting.step() == SQLITE_ROW) {
        c.unsent = waiting.integer(0);
        c.refused = waiting.integer(1);
    }
    // A sent record is read whole to find whether it still is what was sent.
    Statement sent(db_, "SELECT id FROM records WHERE sent_hash IS NOT NULL ORDER BY id");
    while (sent.step() == SQLITE_ROW) {
        ++c.sent;
        if (std::optional<JournalRecord> r = Get(sent.integer(0)); r && ContentHash(*r) != r->sentHash)
            c.changed.push_back(r->id);
    }
    return c;
}

// Returns up to limit unsent configurations in id order, each with its own uid and its record's
// uid. That record uid is empty when the configuration belongs to no record.
std::vector<JournalStore::UnsentConfig> JournalStore::UnsentConfigs(int limit) const
{
    std::vector<UnsentConfig> out;
    if (!sync_)
        return out;
    // One of a record goes after its record: the server refers to it.
    Statement q(db_,
        "SELECT c.uid, COALESCE(r.uid, ''), c.id, c.serial, c.unix_time, c.local_text, c.state, c.text, c.file "
        "FROM configurations c LEFT JOIN records r ON r.id = c.record "
        "WHERE c.sent = 0 AND (c.record IS NULL OR r.sent_hash IS NOT NULL) ORDER BY c.id LIMIT ?1");
    q.bind(1, int64_t { limit });
    while (q.step() == SQLITE_ROW) {
        KeptConfig k { q.integer(2), static_cast<int32_t>(q.integer(3)), q.integer(4), q.text(5),
            static_cast<KeptState>(q.integer(6)), 0, q.text(7), q.text(8), {} };
        out.push_back({ q.text(0), q.text(1), std::move(k) });
    }
    return out;
}

// Returns up to limit unsent curves ordered by record id, each as its uid, its record's uid and
// its points text.
std::vector<JournalStore::UnsentCurve> JournalStore::UnsentCurves(int limit) const
{
    std::vector<UnsentCurve> out;
    if (!sync_)
        return out;
    // A curve goes after its record: the server refers to the record.
    Statement q(db_,
        "SELECT c.uid, r.uid, c.points FROM test_curves c JOIN records r ON r.id = c.record "
        "WHERE c.sent = 0 AND r.sent_hash IS NOT NULL ORDER BY c.record LIMIT ?1");
    q.bind(1, int64_t { limit });
    while (q.step() == SQLITE_ROW)
        out.push_back({ q.text(0), q.text(1), q.text(2) });
    return out;
}

namespace {

// Runs sql, whose one parameter is a uid, once for each uid inside one immediate transaction. It
// returns false as soon as the begin, a step or the commit fails.
bool MarkUids(sqlite3* db, const char* sql, const std::vector<std::string>& uids)
{
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    for (const std::string& uid : uids) {
        Statement q(db, sql);
        q.bind(1, uid);
        if (q.step() != SQLITE_DONE)
            return false;
    }
    return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace

bool JournalStore::MarkConfigsSent(const std::vector<std::string>& uids)
{
    if (ReadOnly() || !sync_)
        return false;
    return Wrote(MarkUids(db_, "UPDATE configurations SET sent = 1 WHERE uid = ?1", uids));
}

bool JournalStore::MarkCurvesSent(const std::vector<std::string>& uids)
{
    if (ReadOnly() || !sync_)
        return false;
    return Wrote(MarkUids(db_, "UPDATE test_curves SET sent = 1 WHERE uid = ?1", uids));
}

// A missing key, like sync being off, gives an empty string.
std::string JournalStore::CompanyValue(const std::string& key) const
{
    if (!sync_)
        return {};
    Statement q(db_, "SELECT value FROM company WHERE key = ?1");
    q.bind(1, key);
    return q.step() == SQLITE_ROW ? q.text(0) : std::string();
}

// An empty value deletes the key, so an empty answer from CompanyValue always means unset. Only ?1
// is bound for the delete, since its text has no ?2.
bool JournalStore::SetCompanyValue(const std::string& key, const std::string& value)
{
    if (ReadOnly() || !sync_)
        return false;
    Statement q(db_,
        value.empty() ? "DELETE FROM company WHERE key = ?1"
                      : "INSERT INTO company (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = ?2");
    q.bind(1, key);
    if (!value.empty())
        q.bind(2, value);
    return Wrote(q.step() == SQLITE_DONE);
}

// Keeps rows fetched from the company's server, each with its seq, in one immediate transaction.
// It returns how many rows were new, or -1 when it cannot write. CompanySeq later reads the
// highest seq kept.
int64_t JournalStore::KeepCompany(
    const std::vector<std::pair<int64_t, JournalRecord>>& records, const std::vector<CompanyConfig>& configs)
{
    if (ReadOnly() || !sync_)
        return -1;
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return Wrote(false) ? 0 : -1;
    // The server never changes a row it holds: one kept here stays as it is.
    int64_t kept = 0;
    for (const auto& [seq, r] : records) {
        // received takes ?25 so the record's own columns can run from ?4 to ?24, starting at
        // BindRecord's index 4. corrects takes ?26, and NULLIF turns an empty string into NULL.
        const std::string sql
            = std::string("INSERT OR IGNORE INTO company_records (uid, seq, sender, received, unix_time, local_text, "
                          "technician, site, model, serial, firmware, address, gas, unit, range_text, operation, "
                          "kind, success, result, stopped_at, details, readings, search, finished, confirmed")
            + (corrections_ ? ", corrects" : "")
            + ") VALUES (?1, ?2, ?3, ?25, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, "
              "?20, ?21, ?22, ?23, ?24"
            + (corrections_ ? ", NULLIF(?26, ''))" : ")");
        Statement q(db_, sql.c_str());
        q.bind(1, r.uid).bind(2, seq).bind(3, r.sender);
        BindRecord(q, 4, r).bind(25, r.received).bind(26, r.corrects);
        if (q.step() != SQLITE_DONE)
            return Wrote(false) ? 0 : -1;
        // sqlite3_changes is 1 for a new row and 0 when INSERT OR IGNORE skipped an existing one.
        // So 5 records of which 2 were already kept add 3.
        kept += sqlite3_changes(db_);
    }
    for (const CompanyConfig& c : configs) {
        Statement q(db_,
            "INSERT OR IGNORE INTO company_configurations (uid, seq, sender, serial, unix_time, local_text, state, "
            "text) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        q.bind(1, c.uid)
            .bind(2, c.seq)
            .bind(3, c.sender)
            .bind(4, int64_t { c.config.serial })
            .bind(5, c.config.unixTime)
            .bind(6, c.config.when)
            .bind(7, int64_t { static_cast<int>(c.config.state) })
            .bind(8, c.config.text);
        if (q.step() != SQLITE_DONE)
            return Wrote(false) ? 0 : -1;
        kept += sqlite3_changes(db_);
    }
    return Wrote(sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) ? kept : -1;
}

// The highest seq over both company tables; 0 with sync off.
int64_t JournalStore::CompanySeq() const
{
    if (!sync_)
        return 0;
    Statement q(db_,
        "SELECT MAX(seq) FROM (SELECT seq FROM company_records UNION ALL SELECT seq FROM "
        "company_configurations)");
    return q.step() == SQLITE_ROW ? q.integer(0) : 0;
}

// UNION drops duplicate serials, and ORDER BY 1 sorts the combined list ascending.
std::vector<int32_t> JournalStore::OwnSerials() const
{
    std::vector<int32_t> out;
    Statement q(db_, "SELECT serial FROM records UNION SELECT serial FROM configurations ORDER BY 1");
    while (q.step() == SQLITE_ROW)
        out.push_back(static_cast<int32_t>(q.integer(0)));
    return out;
}

std::vector<std::string> JournalStore::OwnSites() const
{
    std::vector<std::string> out;
    Statement q(db_, "SELECT site FROM records WHERE site <> '' UNION SELECT site FROM sites ORDER BY 1");
    while (q.step() == SQLITE_ROW)
        out.push_back(q.text(0));
    return out;
}

namespace {

// The company's records kept here on a condition (its values bound by
// bind), in an order; corrections: the file has their column.
std::vector<JournalRecord> CompanyRows(sqlite3* db, bool corrections, const std::string& where,
    const std::function<void(Statement&)>& bind, const char* order)
{
    std::vector<JournalRecord> out;
    // kRecordColumns, finished and confirmed come first for ReadRecord, so the company fields
    // follow at columns 20 to 23. Without the corrections column, corrects reads as empty.
    const std::string sql = std::string("SELECT ") + kRecordColumns + ", finished, confirmed, uid, sender, received, "
        + (corrections ? "corrects" : "''") + " FROM company_records c WHERE " + where + " ORDER BY " + order;
    Statement q(db, sql.c_str());
    bind(q);
    while (q.step() == SQLITE_ROW) {
        JournalRecord r = ReadRecord(q);
        r.uid = q.text(20);
        r.sender = q.text(21);
        r.received = q.text(22);
        r.corrects = q.text(23);
        out.push_back(std::move(r));
    }
    return out;
}

} // namespace

// Company records matching filter, newest first by time and then by seq.
std::vector<JournalRecord> JournalStore::Colleagues(const Filter& filter) const
{
    if (!sync_)
        return {};
    // The laptop's own records come back from the server too: they are
    // shown once, as its own.
    const std::string where = FilterWhere(filter, true);
    return CompanyRows(
        db_, corrections_,
        "NOT EXISTS (SELECT 1 FROM records r WHERE r.uid = c.uid)" + (where.empty() ? "" : " AND " + where),
        [&filter](Statement& q) { BindFilter(q, filter); }, "unix_time DESC, seq DESC");
}

// Own records are searched first, so an own record wins over a company copy with the same uid. An
// empty uid or sync off gives none.
std::optional<JournalRecord> JournalStore::ByUid(const std::string& uid) const
{
    if (!sync_ || uid.empty())
        return std::nullopt;
    Statement own(db_, "SELECT id FROM records WHERE uid = ?1");
    own.bind(1, uid);
    if (own.step() == SQLITE_ROW)
        return Get(own.integer(0));
    return CompanyByUid(uid);
}

std::optional<JournalRecord> JournalStore::CompanyByUid(const std::string& uid) const
{
    std::vector<JournalRecord> kept = CompanyRows(
        db_, corrections_, "uid = ?1", [&uid](Statement& q) { q.bind(1, uid); }, "seq");
    if (kept.empty())
        return std::nullopt;
    return std::move(kept.front());
}

// Only an own record (empty sender) that was sent and has changed since then is replaced by the
// company copy. That copy may be absent if it has not come back yet. Any other record is returned
// as ByUid found it.
std::optional<JournalRecord> JournalStore::AsTheServerHolds(const std::string& uid) const
{
    std::optional<JournalRecord> r = ByUid(uid);
    if (!r || !r->sender.empty() || r->sentHash.empty() || ContentHash(*r) == r->sentHash)
        return r;
    return CompanyByUid(uid);
}

// Each candidate gets a key: its company seq, or the largest int64 for an own correction the
// server has not returned yet. Ties go to the highest own id, with company-only rows at 0.
// Example: own A with seq 7, company B with seq 9, and own C unreturned with id 12 picks C.
std::optional<JournalRecord> JournalStore::NewestCorrection(const std::string& uid) const
{
    if (!corrections_ || uid.empty())
        return std::nullopt;
    // The server's order holds the laptop's own once they came back; one
    // not yet there is newer than any that is. One the server refused is
    // none: it is not how the record reads anywhere else.
    Statement q(db_,
        "SELECT uid FROM (SELECT r.uid AS uid, COALESCE(c.seq, 9223372036854775807) AS k, r.id AS n FROM records r "
        "LEFT JOIN company_records c ON c.uid = r.uid WHERE r.corrects = ?1 AND r.refused IS NULL UNION ALL SELECT "
        "c.uid, c.seq, 0 FROM "
        "company_records c WHERE c.corrects = ?1 AND NOT EXISTS (SELECT 1 FROM records r WHERE r.uid = c.uid)) "
        "ORDER BY k DESC, n DESC LIMIT 1");
    q.bind(1, uid);
    if (q.step() != SQLITE_ROW)
        return std::nullopt;
    return ByUid(q.text(0));
}

} // namespace zor::journal
