/*
 * Builds the SQL and parameter lists that send journal records and configurations to the zor
 * tables, and reads rows back into journal types. RecordParams, the types table and InsertRecords'
 * column list must share one order, and kReadColumns' order is the index order ReadRow uses. The
 * fetches page by seq after a given place, limited to the options' scope and to settled rows.
 */
#include "company/ServerRecords.h"

#include "journal/RecordRows.h"

#include <string>

namespace zor::company {

namespace {

// This must equal the number of values RecordParams gives and the entries of types. A batch of n
// records uses n × 23 placeholders.
constexpr int kRecordParams = 23;

// The columns a record is read back with, in ReadRow's order.
constexpr const char* kReadColumns
    = "seq, uid::text, sender, to_char(received AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS'), unix_time, local_text, "
      "technician, site, model, serial, firmware, address, gas, unit, range_text, operation, kind, success, "
      "result, stopped_at, details, readings, finished, confirmed, corrects::text";

std::string Bool(bool b)
{
    // These are PostgreSQL's text forms of a boolean.
    return b ? "t" : "f";
}

int64_t Integer(const Result& r, int row, int col)
{
    const std::string t = Text(r, row, col);
    // NULL or empty text gives 0. Any other text must be a number, because std::stoll throws
    // otherwise.
    return t.empty() ? 0 : std::stoll(t);
}

journal::JournalRecord ReadRow(const Result& q, int i)
{
    journal::JournalRecord r;
    // Column 0 is seq, which FetchRecords reads itself.
    r.uid = Text(q, i, 1);
    r.sender = Text(q, i, 2);
    r.received = Text(q, i, 3);
    r.unixTime = Integer(q, i, 4);
    r.when = Text(q, i, 5);
    r.technician = Text(q, i, 6);
    r.site = Text(q, i, 7);
    r.model = Text(q, i, 8);
    r.serial = static_cast<int32_t>(Integer(q, i, 9));
    r.firmware = Text(q, i, 10);
    r.address = static_cast<int>(Integer(q, i, 11));
    r.gas = Text(q, i, 12);
    r.unit = Text(q, i, 13);
    r.range = Text(q, i, 14);
    r.operation = Text(q, i, 15);
    r.kind = static_cast<int>(Integer(q, i, 16));
    r.success = Text(q, i, 17) == "t";
    r.result = Text(q, i, 18);
    r.stoppedAt = Text(q, i, 19);
    // Details and readings are decoded together by DecodeInto.
    journal::DecodeInto(r, Text(q, i, 20), Text(q, i, 21));
    r.finished = Text(q, i, 22) == "t";
    r.confirmed = Text(q, i, 23);
    r.corrects = Text(q, i, 24);
    return r;
}

// The serial numbers and sites as array literals; a site is quoted.
std::string SerialArray(const std::vector<int32_t>& serials)
{
    std::string out = "{";
    for (int32_t s : serials)
        out += (out.size() > 1 ? "," : "") + std::to_string(s);
    return out + "}";
}

std::string SiteArray(const std::vector<std::string>& sites)
{
    std::string out = "{";
    for (const std::string& s : sites) {
        out += out.size() > 1 ? ",\"" : "\"";
        for (char c : s) {
            // A quote or backslash in a site is escaped with a backslash, as array literals need:
            // a"b gives {"a\"b"}.
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        out += '"';
    }
    return out + "}";
}

// The condition of the options' scope on a table with serial (and site),
// its parameters numbered from $2.
std::string Scope(const SyncOptions& o, bool hasSite, std::vector<std::optional<std::string>>& params)
{
    // With no serials and no sites the scope is everything, and no condition is added.
    if (o.serials.empty() && o.sites.empty())
        return {};
    // The serial array is bound even when empty. '{}' then matches no serial, leaving the sites to
    // decide. Numbering starts at $2 because $1 is the place to read after.
    params.push_back(SerialArray(o.serials));
    std::string cond = " AND (serial = ANY($2::integer[])";
    if (hasSite) {
        params.push_back(SiteArray(o.sites));
        cond += " OR site = ANY($3::text[])";
    }
    return cond + ")";
}

// Rows of transactions that may commit after a later one took its place in
// the order wait for the next pull: only rows inserted by transactions older
// than every one still running (their xmin before the snapshot's, age
// counting around the transaction ids' wraparound).
constexpr const char* kSettled
    = " AND age(xmin) > age((pg_snapshot_xmin(pg_current_snapshot())::text::bigint % 4294967296)::text::xid)";

} // namespace

std::vector<std::optional<std::string>> RecordParams(const journal::JournalRecord& r, const std::string& hash)
{
    // Values are in the order of the types in InsertRecords. Empty corrects is sent as NULL,
    // because the uuid cast would reject an empty string.
    return { r.uid, hash, std::to_string(r.unixTime), r.when, r.technician, r.site, r.model, std::to_string(r.serial),
        r.firmware, std::to_string(r.address), r.gas, r.unit, r.range, r.operation, std::to_string(r.kind),
        Bool(r.success), r.result, r.stoppedAt, journal::EncodedDetails(r), journal::EncodedReadings(r),
        Bool(r.finished), r.confirmed, r.corrects.empty() ? std::nullopt : std::optional<std::string>(r.corrects) };
}

std::string InsertRecords(int n)
{
    // The sender and the time received are the server's: its trigger sets
    // them whatever is sent.
    std::string sql = "INSERT INTO zor.records (uid, content_hash, unix_time, local_text, technician, site, model, "
                      "serial, firmware, address, gas, unit, range_text, operation, kind, success, result, "
                      "stopped_at, details, readings, finished, confirmed, corrects, sender, received) VALUES ";
    // Entry k is the cast of the k-th parameter of every record row.
    static const char* const types[kRecordParams] { "uuid", "text", "bigint", "text", "text", "text", "text", "integer",
        "text", "integer", "text", "text", "text", "text", "integer", "boolean", "text", "text", "text", "text",
        "boolean", "text", "uuid" };
    for (int i = 0; i < n; ++i) {
        sql += i ? ", (" : "(";
        for (int k = 0; k < kRecordParams; ++k)
            sql += "$" + std::to_string(i * kRecordParams + k + 1) + "::" + types[k] + ", ";
        sql += "'', now())";
    }
    // A uid the server already holds is skipped and left as it is there.
    return sql + " ON CONFLICT (uid) DO NOTHING";
}

// Takes eight parameters in ConfigParams' order.
const char* const kInsertConfig
    = "INSERT INTO zor.configurations (uid, record, serial, unix_time, local_text, state, text, file, sender, "
      "received) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, '', now()) ON CONFLICT (uid) DO NOTHING";

std::vector<std::optional<std::string>> ConfigParams(const journal::JournalStore::UnsentConfig& c)
{
    // An empty record uid is sent as NULL, and the state is sent as its integer value.
    return { c.uid, c.recordUid.empty() ? std::nullopt : std::optional<std::string>(c.recordUid),
        std::to_string(c.config.serial), std::to_string(c.config.unixTime), c.config.when,
        std::to_string(static_cast<int>(c.config.state)), c.config.text, c.config.file };
}

bool FetchRecords(Server& server, int64_t from, const SyncOptions& options,
    std::vector<std::pair<int64_t, journal::JournalRecord>>& out)
{
    std::vector<std::optional<std::string>> params { std::to_string(from) };
    const std::string scope = Scope(options, true, params);
    // Ordered by seq and cut at kFetchPage, so the last seq of a full page is where the next read
    // starts.
    Result q = server.Query(std::string("SELECT ") + kReadColumns + " FROM zor.records WHERE seq > $1" + scope
            + kSettled + " ORDER BY seq LIMIT " + std::to_string(kFetchPage),
        params);
    if (!q)
        return false;
    for (int i = 0; i < Rows(q); ++i)
        out.emplace_back(Integer(q, i, 0), ReadRow(q, i));
    return true;
}

bool FetchConfigs(
    Server& server, int64_t from, const SyncOptions& options, std::vector<journal::JournalStore::CompanyConfig>& out)
{
    std::vector<std::optional<std::string>> params { std::to_string(from) };
    const std::string scope = Scope(options, false, params);
    Result q = server.Query("SELECT seq, uid::text, sender, serial, unix_time, local_text, state, text FROM "
                            "zor.configurations WHERE seq > $1"
            + scope + kSettled + " ORDER BY seq LIMIT " + std::to_string(kFetchPage),
        params);
    if (!q)
        return false;
    for (int i = 0; i < Rows(q); ++i) {
        // Fields the server does not send stay zero or empty. The uid, seq and sender travel in
        // the CompanyConfig beside it.
        journal::KeptConfig k { 0, static_cast<int32_t>(Integer(q, i, 3)), Integer(q, i, 4), Text(q, i, 5),
            static_cast<journal::KeptState>(Integer(q, i, 6)), 0, Text(q, i, 7), {}, {} };
        out.push_back({ Text(q, i, 1), Integer(q, i, 0), Text(q, i, 2), std::move(k) });
    }
    return true;
}

std::optional<std::vector<journal::JournalRecord>> CompanyRecords(Server& server, std::optional<int32_t> serial)
{
    std::vector<std::optional<std::string>> params;
    std::string where;
    if (serial) {
        params.push_back(std::to_string(*serial));
        where = " WHERE serial = $1";
    }
    Result q = server.Query(
        std::string("SELECT ") + kReadColumns + " FROM zor.records" + where + " ORDER BY unix_time, seq", params);
    if (!q)
        return std::nullopt;
    std::vector<journal::JournalRecord> out;
    out.reserve(static_cast<size_t>(Rows(q)));
    for (int i = 0; i < Rows(q); ++i)
        out.push_back(ReadRow(q, i));
    return out;
}

std::optional<std::vector<journal::LastSpan>> CompanyLastOfKind(Server& server, int kind)
{
    // The LEFT JOIN lists a detector even when it has no success of that kind. Its time is then
    // NULL and stays nullopt below.
    Result q = server.Query("SELECT d.serial, d.model, l.unix_time FROM zor.detectors d LEFT JOIN zor.last_success l "
                            "ON l.serial = d.serial AND l.kind = $1 ORDER BY d.serial",
        { std::to_string(kind) });
    if (!q)
        return std::nullopt;
    std::vector<journal::LastSpan> out;
    out.reserve(static_cast<size_t>(Rows(q)));
    for (int i = 0; i < Rows(q); ++i) {
        journal::LastSpan s { static_cast<int32_t>(Integer(q, i, 0)), Text(q, i, 1), std::nullopt };
        // Empty text here is a NULL time.
        if (!Text(q, i, 2).empty())
            s.unixTime = Integer(q, i, 2);
        out.push_back(std::move(s));
    }
    return out;
}

} // namespace zor::company
