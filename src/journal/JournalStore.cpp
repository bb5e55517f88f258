#include "journal/JournalStore.h"

#include "journal/Correction.h"

#include "journal/RecordRows.h"
#include "journal/Schema.h"
#include "journal/Statement.h"

#include <sqlite3.h>

#include <algorithm>

namespace zor::journal {

namespace {

// The details and readings of a record are kept in one column each, fields
// apart by the unit separator and rows by the record separator; texts the
// tool writes never hold either.
constexpr char kField = '\x1F';
constexpr char kRow = '\x1E';

std::string Clean(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != kField && c != kRow)
            out += c;
    return out;
}

std::string EncodeRows(const std::vector<std::vector<const std::string*>>& rows)
{
    std::string out;
    for (const auto& row : rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            if (i)
                out += kField;
            out += Clean(*row[i]);
        }
        out += kRow;
    }
    return out;
}

std::vector<std::vector<std::string>> DecodeRows(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row(1);
    for (char c : text) {
        if (c == kField) {
            row.emplace_back();
        } else if (c == kRow) {
            rows.push_back(std::move(row));
            row.assign(1, std::string());
        } else {
            row.back() += c;
        }
    }
    return rows;
}

// Contains as an SQL function: zor_contains(column, part); a NULL column
// holds nothing.
void ContainsFunction(sqlite3_context* context, int, sqlite3_value** values)
{
    const unsigned char* text = sqlite3_value_text(values[0]);
    const unsigned char* part = sqlite3_value_text(values[1]);
    sqlite3_result_int(
        context, text && part && Contains(reinterpret_cast<const char*>(text), reinterpret_cast<const char*>(part)));
}

} // namespace

std::string FilterWhere(const Filter& filter, bool company)
{
    std::string where;
    const auto add
        = [&where](const char* condition) { where += (where.empty() ? "" : " AND ") + std::string(condition); };
    if (filter.serial)
        add("serial = ?1");
    if (!filter.text.empty())
        add("zor_contains(search, ?2)");
    if (!filter.site.empty())
        add("zor_contains(site, ?3)");
    if (!filter.technician.empty())
        add(company ? "(zor_contains(technician, ?4) OR zor_contains(sender, ?4))" : "zor_contains(technician, ?4)");
    return where;
}

void BindFilter(Statement& q, const Filter& filter)
{
    if (filter.serial)
        q.bind(1, int64_t { *filter.serial });
    const std::pair<int, const std::string*> parts[] { { 2, &filter.text }, { 3, &filter.site },
        { 4, &filter.technician } };
    for (const auto& [index, part] : parts)
        if (!part->empty())
            q.bind(index, *part);
}

bool Matches(const Filter& filter, const JournalRecord& r)
{
    // A colleague's record is also found by the role that sent it; the
    // laptop's own have none.
    return (!filter.serial || r.serial == *filter.serial)
        && (filter.text.empty() || Contains(SearchText(r), filter.text))
        && (filter.site.empty() || Contains(r.site, filter.site))
        && (filter.technician.empty() || Contains(r.technician, filter.technician)
            || Contains(r.sender, filter.technician));
}

std::string SearchText(const JournalRecord& r)
{
    std::string s = r.when + ' ' + r.technician + ' ' + r.site + ' ' + r.model + ' ' + SerialText(r.serial) + ' '
        + r.gas + ' ' + r.operation + ' ' + OutcomeText(r) + ' ' + r.result + ' ' + r.stoppedAt + ' ' + r.confirmed;
    for (const Detail& d : r.details)
        s += ' ' + d.text;
    return FoldCase(s);
}

std::string FoldCase(const std::string& text)
{
    std::string out = text;
    for (size_t i = 0; i < out.size(); ++i) {
        auto c = static_cast<unsigned char>(out[i]);
        if (c >= 'A' && c <= 'Z') {
            out[i] = static_cast<char>(c + 32);
        } else if (c == 0xD0 && i + 1 < out.size()) {
            auto n = static_cast<unsigned char>(out[i + 1]);
            if (n >= 0x90 && n <= 0x9F) { // А..П
                out[i + 1] = static_cast<char>(n + 0x20);
            } else if (n >= 0xA0 && n <= 0xAF) { // Р..Я
                out[i] = static_cast<char>(0xD1);
                out[i + 1] = static_cast<char>(n - 0x20);
            } else if (n == 0x81) { // Ё
                out[i] = static_cast<char>(0xD1);
                out[i + 1] = static_cast<char>(0x91);
            }
            ++i;
        } else if (c >= 0xC0) {
            ++i; // another two-byte letter, kept
        }
    }
    return out;
}

bool Contains(const std::string& text, const std::string& part)
{
    return FoldCase(text).find(FoldCase(part)) != std::string::npos;
}

JournalStore::JournalStore(sqlite3* db, std::string path, WriteProblem problem)
    : db_(db)
    , path_(std::move(path))
    , problem_(std::move(problem))
{
    sqlite3_create_function_v2(db_, "zor_contains", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, ContainsFunction,
        nullptr, nullptr, nullptr);
    progress_ = HasColumns(db_, kProgressColumns);
    sync_ = HasColumns(db_, kSyncColumns);
    runs_ = HasColumns(db_, kRunColumns);
    corrections_ = HasColumns(db_, kCorrectionColumns);
}

JournalStore::~JournalStore()
{
    sqlite3_close(db_);
}

bool JournalStore::Wrote(bool ok)
{
    if (ok) {
        problem_ = {};
        return true;
    }
    // The cause is taken before a rollback can overwrite it.
    error_ = sqlite3_errmsg(db_);
    problem_ = ProblemOf(sqlite3_extended_errcode(db_), sqlite3_system_errno(db_), path_, error_, false);
    if (!sqlite3_get_autocommit(db_))
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

bool JournalStore::ReadOnly() const
{
    return !problem_.empty() && (sqlite3_db_readonly(db_, "main") == 1 || !progress_);
}

bool JournalStore::Store(const char* sql, const JournalRecord& r)
{
    if (ReadOnly()) {
        error_ = "attempt to write a readonly database";
        return false;
    }
    // An unfinished record names the run writing it, made when the first
    // one is written; a finished one names none.
    if (!r.finished && runs_ && !run_)
        run_ = std::make_unique<RunLock>(path_);
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return Wrote(false);
    Statement q(db_, sql);
    // An insert has no ?22: SQLite refuses that bind, and the row gets a new id.
    BindRecord(q, 1, r).bind(22, r.id);
    if (runs_)
        q.bind(23, r.finished || !run_ ? std::string() : run_->Name());
    // Only an insert names the record it corrects.
    if (corrections_)
        q.bind(24, r.corrects);
    if (q.step() != SQLITE_DONE)
        return Wrote(false);
    if (sqlite3_changes(db_) != 1) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        error_ = "no record " + std::to_string(r.id);
        return false;
    }
    return Wrote(sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK);
}

int64_t JournalStore::Append(const JournalRecord& r)
{
    // A file not yet upgraded (its disk was full at the open) has no writer.
    const std::string sql
        = std::string("INSERT INTO records (unix_time, local_text, technician, site, model, serial, firmware, "
                      "address, gas, unit, range_text, operation, kind, success, result, stopped_at, details, "
                      "readings, search, finished, confirmed")
        + (runs_ ? ", writer" : "") + (corrections_ ? ", corrects" : "")
        + ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21"
        + (runs_ ? ", NULLIF(?23, '')" : "") + (corrections_ ? ", NULLIF(?24, '')" : "") + ")";
    return Store(sql.c_str(), r) ? sqlite3_last_insert_rowid(db_) : 0;
}

bool JournalStore::Update(const JournalRecord& r)
{
    const std::string sql
        = std::string("UPDATE records SET unix_time = ?1, local_text = ?2, technician = ?3, site = ?4, model = ?5, "
                      "serial = ?6, firmware = ?7, address = ?8, gas = ?9, unit = ?10, range_text = ?11, "
                      "operation = ?12, kind = ?13, success = ?14, result = ?15, stopped_at = ?16, details = ?17, "
                      "readings = ?18, search = ?19, finished = ?20, confirmed = ?21")
        + (runs_ ? ", writer = NULLIF(?23, '')" : "") + " WHERE id = ?22";
    if (!Store(sql.c_str(), r))
        return false;
    if (!corrections_ || !r.finished)
        return true;
    // A correction not sent yet repeats its original as it reads now (a
    // failure's end told after the correction was made): the server takes
    // none that differs from the original it holds. Most records have
    // none: one lookup along the corrections' index finds that.
    std::vector<int64_t> ids;
    {
        Statement q(db_,
            "SELECT c.id FROM records o JOIN records c ON c.corrects = o.uid WHERE o.id = ?1 AND "
            "c.sent_hash IS NULL AND c.refused IS NULL");
        q.bind(1, r.id);
        while (q.step() == SQLITE_ROW)
            ids.push_back(q.integer(0));
    }
    if (ids.empty())
        return true;
    const std::optional<JournalRecord> original = Get(r.id);
    for (int64_t id : ids) {
        const std::optional<JournalRecord> c = Get(id);
        if (!original || !c)
            continue;
        JournalRecord repeated = ReadsAs(*original, *c);
        repeated.id = c->id;
        if (!Store(sql.c_str(), repeated))
            return false;
    }
    return true;
}

bool JournalStore::Probe()
{
    if (ReadOnly())
        return false;
    return Wrote(sqlite3_exec(db_, kSchemaVersion, nullptr, nullptr, nullptr) == SQLITE_OK);
}

std::optional<JournalRecord> JournalStore::Get(int64_t id) const
{
    // An older journal read as it is: every record in it was finished.
    const std::string sql = std::string("SELECT ") + kRecordColumns + ", "
        + (progress_ ? "finished, confirmed" : "1, ''") + (sync_ ? ", uid, sent_hash" : ", '', ''")
        + (runs_ ? ", writer" : ", ''") + (corrections_ ? ", corrects, refused" : ", '', ''")
        + " FROM records WHERE id = ?1";
    Statement q(db_, sql.c_str());
    q.bind(1, id);
    if (q.step() != SQLITE_ROW)
        return std::nullopt;
    JournalRecord r = ReadRecord(q);
    r.id = id;
    r.uid = q.text(20);
    r.sentHash = q.text(21);
    r.writer = q.text(22);
    r.corrects = q.text(23);
    r.refused = q.text(24);
    return r;
}

JournalRecord ReadRecord(const Statement& q)
{
    JournalRecord r;
    r.unixTime = q.integer(0);
    r.when = q.text(1);
    r.technician = q.text(2);
    r.site = q.text(3);
    r.model = q.text(4);
    r.serial = static_cast<int32_t>(q.integer(5));
    r.firmware = q.text(6);
    r.address = static_cast<int>(q.integer(7));
    r.gas = q.text(8);
    r.unit = q.text(9);
    r.range = q.text(10);
    r.operation = q.text(11);
    r.kind = static_cast<int>(q.integer(12));
    r.success = q.integer(13) != 0;
    r.result = q.text(14);
    r.stoppedAt = q.text(15);
    DecodeInto(r, q.text(16), q.text(17));
    r.finished = q.integer(18) != 0;
    r.confirmed = q.text(19);
    return r;
}

void DecodeInto(JournalRecord& r, const std::string& details, const std::string& readings)
{
    for (auto& row : DecodeRows(details))
        if (row.size() == 2)
            r.details.push_back({ row[0], row[1] });
    // Records of older programs have no target.
    for (auto& row : DecodeRows(readings))
        if (row.size() == 3 || row.size() == 4)
            r.readings.push_back({ row[0], row[1], row[2], row.size() == 4 ? row[3] : std::string() });
}

Statement& BindRecord(Statement& q, int first, const JournalRecord& r)
{
    return q.bind(first, r.unixTime)
        .bind(first + 1, r.when)
        .bind(first + 2, r.technician)
        .bind(first + 3, r.site)
        .bind(first + 4, r.model)
        .bind(first + 5, int64_t { r.serial })
        .bind(first + 6, r.firmware)
        .bind(first + 7, int64_t { r.address })
        .bind(first + 8, r.gas)
        .bind(first + 9, r.unit)
        .bind(first + 10, r.range)
        .bind(first + 11, r.operation)
        .bind(first + 12, int64_t { r.kind })
        .bind(first + 13, int64_t { r.success })
        .bind(first + 14, r.result)
        .bind(first + 15, r.stoppedAt)
        .bind(first + 16, EncodedDetails(r))
        .bind(first + 17, EncodedReadings(r))
        .bind(first + 18, SearchText(r))
        .bind(first + 19, int64_t { r.finished })
        .bind(first + 20, r.confirmed);
}

std::string EncodedDetails(const JournalRecord& r)
{
    std::vector<std::vector<const std::string*>> details;
    for (const Detail& d : r.details)
        details.push_back({ &d.label, &d.text });
    return EncodeRows(details);
}

std::string EncodedReadings(const JournalRecord& r)
{
    std::vector<std::vector<const std::string*>> readings;
    for (const Reading& x : r.readings)
        readings.push_back({ &x.name, &x.found, &x.left, &x.target });
    return EncodeRows(readings);
}

std::vector<int64_t> JournalStore::Find(const Filter& filter) const
{
    std::vector<int64_t> ids;
    const std::string where = FilterWhere(filter, false);
    // Without a condition the records need not be read at all: the ids come
    // from the serial index, a small fraction of the file.
    const std::string sql = where.empty() ? "SELECT id FROM records INDEXED BY records_serial ORDER BY id DESC"
                                          : "SELECT id FROM records WHERE " + where + " ORDER BY id DESC";
    Statement q(db_, sql.c_str());
    BindFilter(q, filter);
    while (q.step() == SQLITE_ROW)
        ids.push_back(q.integer(0));
    return ids;
}

std::vector<FoundRecord> JournalStore::FindTimed(const Filter& filter) const
{
    std::vector<FoundRecord> out;
    const std::string where = FilterWhere(filter, false);
    const std::string sql
        = "SELECT id, unix_time FROM records" + (where.empty() ? "" : " WHERE " + where) + " ORDER BY id DESC";
    Statement q(db_, sql.c_str());
    BindFilter(q, filter);
    while (q.step() == SQLITE_ROW)
        out.push_back({ q.integer(0), q.integer(1) });
    return out;
}

int64_t JournalStore::Count() const
{
    Statement q(db_, "SELECT COUNT(*) FROM records");
    return q.step() == SQLITE_ROW ? q.integer(0) : 0;
}

std::string JournalStore::Site(int32_t serial) const
{
    Statement q(db_, "SELECT site FROM sites WHERE serial = ?1");
    q.bind(1, int64_t { serial });
    return q.step() == SQLITE_ROW ? q.text(0) : std::string();
}

void JournalStore::SetSite(int32_t serial, const std::string& site)
{
    Statement q(db_,
        site.empty() ? "DELETE FROM sites WHERE serial = ?1"
                     : "INSERT INTO sites (serial, site) VALUES (?1, ?2) ON CONFLICT(serial) DO UPDATE SET site = ?2");
    q.bind(1, int64_t { serial });
    if (!site.empty())
        q.bind(2, site);
    if (q.step() != SQLITE_DONE)
        error_ = sqlite3_errmsg(db_);
}

bool JournalStore::SetCurve(int64_t record, const std::string& points)
{
    Statement q(db_, "INSERT OR REPLACE INTO test_curves (record, points) VALUES (?1, ?2)");
    q.bind(1, record).bind(2, points);
    return Wrote(q.step() == SQLITE_DONE);
}

std::string JournalStore::Curve(int64_t record) const
{
    // A journal of an older program, opened for reading only, has no table.
    Statement q(db_, "SELECT points FROM test_curves WHERE record = ?1");
    q.bind(1, record);
    return q.step() == SQLITE_ROW ? q.text(0) : std::string();
}

int JournalStore::CountWithoutSite(int32_t serial) const
{
    Statement q(db_, "SELECT COUNT(*) FROM records WHERE serial = ?1 AND (site IS NULL OR site = '')");
    q.bind(1, int64_t { serial });
    return q.step() == SQLITE_ROW ? static_cast<int>(q.integer(0)) : 0;
}

bool JournalStore::FillSite(int32_t serial, const std::string& site)
{
    if (ReadOnly())
        return false;
    Statement q(db_, "UPDATE records SET site = ?2 WHERE serial = ?1 AND (site IS NULL OR site = '')");
    q.bind(1, int64_t { serial });
    q.bind(2, site);
    return Wrote(q.step() == SQLITE_DONE);
}

namespace {

// The time of the newest successful record of a kind of a detector, the
// laptop's (along records_serial, in the order they were made) and among
// the company's kept here (company_records_checks holds it whole), for the
// serial and kind given as SQL. A correction of the laptop's repeats an
// older record under a later id: it is none (corrections: the file has
// their column; the company's keep their time).
std::string OwnSuccess(const std::string& serial, const std::string& kind, bool corrections)
{
    return "(SELECT unix_time FROM records WHERE serial = " + serial + " AND kind = " + kind + " AND success = 1"
        + (corrections ? " AND corrects IS NULL" : "") + " ORDER BY id DESC LIMIT 1)";
}

// The time of the newest finished check of a kind and outcome among the
// company's records kept here. A colleague's correction is no check (the
// server takes any row that names a record: one that claims another
// outcome must not clear a failure); the laptop's own records the server
// sent back are counted as the laptop's, in the order they were made (with
// the clock set back, the newer of two has the earlier time).
std::string CompanyCheck(const std::string& serial, const std::string& kind, const char* success, bool corrections)
{
    return "(SELECT unix_time FROM company_records c WHERE serial = " + serial + " AND kind = " + kind
        + " AND success = " + success + " AND finished = 1" + (corrections ? " AND corrects IS NULL" : "")
        + " AND NOT EXISTS (SELECT 1 FROM records r WHERE r.uid = c.uid) ORDER BY unix_time DESC LIMIT 1)";
}

// The later of two times, either of which may be missing.
std::optional<int64_t> Later(const Statement& q, int a, int b)
{
    if (q.null(a))
        return q.null(b) ? std::nullopt : std::optional<int64_t>(q.integer(b));
    return q.null(b) ? q.integer(a) : std::max(q.integer(a), q.integer(b));
}

} // namespace

std::optional<int64_t> JournalStore::LastSuccess(int32_t serial, int kind) const
{
    // The laptop's newest, or a colleague's later one the company's
    // journal brought.
    const std::string sql = "SELECT " + OwnSuccess("?1", "?2", corrections_) + ", "
        + (sync_ ? CompanyCheck("?1", "?2", "1", corrections_) : std::string("NULL"));
    Statement q(db_, sql.c_str());
    q.bind(1, int64_t { serial }).bind(2, int64_t { kind });
    return q.step() == SQLITE_ROW ? Later(q, 0, 1) : std::nullopt;
}

std::optional<int64_t> JournalStore::LastFailure(int32_t serial, int kind) const
{
    // The laptop's newest check of the kind is the later of its newest
    // failure and its newest success (each one step along records_serial:
    // a detector never checked costs nothing); the company's, of theirs by
    // time. The newest of all counts: a colleague's failure after the last
    // check here counts here, a check passed here later clears it.
    struct Check {
        int64_t time;
        bool passed;
        int rank; // at the same time: the laptop's own, then a failure
    };
    std::optional<Check> newest;
    const auto take = [&newest](const Check& c) {
        if (!newest || c.time > newest->time || (c.time == newest->time && c.rank > newest->rank))
            newest = c;
    };
    // A correction repeats an older check under a later id: it is none.
    const auto own = [this](const char* success) {
        return std::string("(SELECT id FROM records WHERE serial = ?1 AND kind = ?2 AND success = ") + success
            + " AND finished = 1" + (corrections_ ? " AND corrects IS NULL" : "") + " ORDER BY id DESC LIMIT 1)";
    };
    const std::string sql = "SELECT unix_time, success FROM records WHERE id = MAX(COALESCE(" + own("0")
        + ", 0), COALESCE(" + own("1") + ", 0))";
    Statement here(db_, sql.c_str());
    here.bind(1, int64_t { serial }).bind(2, int64_t { kind });
    if (here.step() == SQLITE_ROW)
        take({ here.integer(0), here.integer(1) != 0, 2 });
    if (sync_) {
        const std::string company = "SELECT " + CompanyCheck("?1", "?2", "0", corrections_) + ", "
            + CompanyCheck("?1", "?2", "1", corrections_);
        Statement q(db_, company.c_str());
        q.bind(1, int64_t { serial }).bind(2, int64_t { kind });
        if (q.step() == SQLITE_ROW) {
            if (!q.null(0))
                take({ q.integer(0), false, 1 });
            if (!q.null(1))
                take({ q.integer(1), true, 0 });
        }
    }
    if (newest && !newest->passed)
        return newest->time;
    return std::nullopt;
}

std::vector<LastSpan> JournalStore::LastOfKind(int kind) const
{
    // Each serial number once, found by a step from one to the next along
    // an index rather than by reading every record; the laptop's and the
    // company's kept here alike. The newest record of each names its model
    // (the laptop's before a colleague's), the newest successful one of the
    // kind gives the time.
    const auto serials = [](const char* table) {
        return std::string(table) + "_serials(serial) AS (SELECT MIN(serial) FROM " + table
            + " UNION ALL SELECT (SELECT MIN(serial) FROM " + table + " WHERE serial > s.serial) FROM " + table
            + "_serials s WHERE s.serial IS NOT NULL)";
    };
    const std::string sql = "WITH RECURSIVE " + serials("records")
        + (sync_ ? ", " + serials("company_records") : std::string())
        + ", every(serial) AS (SELECT serial FROM records_serials WHERE serial IS NOT NULL"
        + (sync_ ? " UNION SELECT serial FROM company_records_serials WHERE serial IS NOT NULL" : "")
        + ") SELECT e.serial, "
        + (sync_ ? "COALESCE((SELECT model FROM records WHERE serial = e.serial ORDER BY id DESC LIMIT 1), (SELECT "
                   "model FROM company_records WHERE serial = e.serial ORDER BY unix_time DESC LIMIT 1))"
                 : "(SELECT model FROM records WHERE serial = e.serial ORDER BY id DESC LIMIT 1)")
        + ", " + OwnSuccess("e.serial", "?1", corrections_) + ", "
        + (sync_ ? CompanyCheck("e.serial", "?1", "1", corrections_) : std::string("NULL"))
        + " FROM every e ORDER BY e.serial";
    Statement q(db_, sql.c_str());
    q.bind(1, int64_t { kind });
    std::vector<LastSpan> out;
    while (q.step() == SQLITE_ROW)
        out.push_back({ static_cast<int32_t>(q.integer(0)), q.text(1), Later(q, 2, 3) });
    return out;
}

std::optional<JournalRecord> JournalStore::Newest(int32_t serial) const
{
    Statement q(db_, "SELECT id FROM records WHERE serial = ?1 ORDER BY id DESC LIMIT 1");
    q.bind(1, int64_t { serial });
    return q.step() == SQLITE_ROW ? Get(q.integer(0)) : std::nullopt;
}

} // namespace zor::journal
