// The configurations the journal keeps per serial number.

#include "journal/JournalStore.h"
#include "journal/Statement.h"

#include <sqlite3.h>

namespace zor::journal {

namespace {

// The columns Row reads, in its order: Row's indexes 0..7 follow this list, so the two change
// together.
constexpr const char* kColumns = "id, serial, unix_time, local_text, state, record, text, file";

// Reads one row of kColumns; a NULL record column becomes 0, which KeptConfig takes as no record,
// and the state is taken back from the number Keep stored.
KeptConfig Row(const Statement& q)
{
    KeptConfig c;
    c.id = q.integer(0);
    c.serial = static_cast<int32_t>(q.integer(1));
    c.unixTime = q.integer(2);
    c.when = q.text(3);
    c.state = static_cast<KeptState>(q.integer(4));
    c.record = q.null(5) ? 0 : q.integer(5);
    c.text = q.text(6);
    c.file = q.text(7);
    return c;
}

// Builds the inside of an SQL IN (...) from the states' numbers: {Left, Outside} gives "2, 4".
// Only enum numbers enter the query text, and an empty list gives IN (), which SQLite takes as
// matching no row.
std::string StatesIn(std::initializer_list<KeptState> states)
{
    std::string in;
    for (KeptState s : states)
        in += (in.empty() ? "" : ", ") + std::to_string(static_cast<int>(s));
    return in;
}

} // namespace

int64_t JournalStore::Keep(const KeptConfig& c)
{
    // Refused before any statement is made, with SQLite's own wording for such a write.
    if (ReadOnly()) {
        error_ = "attempt to write a readonly database";
        return 0;
    }
    Statement q(db_,
        "INSERT INTO configurations (serial, unix_time, local_text, state, record, text, file) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    q.bind(1, int64_t { c.serial })
        .bind(2, c.unixTime)
        .bind(3, c.when)
        .bind(4, int64_t { static_cast<int>(c.state) })
        .bind(6, c.text)
        .bind(7, c.file);
    // Parameter 5 stays unbound when there is no record, and SQLite reads an unbound parameter as
    // NULL, which Row turns back into 0.
    if (c.record != 0)
        q.bind(5, c.record);
    // Wrote records the outcome for Problem; the rowid returned is the id column, the table's
    // INTEGER PRIMARY KEY.
    if (!Wrote(q.step() == SQLITE_DONE))
        return 0;
    return sqlite3_last_insert_rowid(db_);
}

std::optional<KeptConfig> JournalStore::LastKept(int32_t serial, std::initializer_list<KeptState> states) const
{
    std::optional<KeptConfig> newest = LastKeptHere(serial, states);
    if (!sync_)
        return newest;
    // A colleague's later one, brought by the company's journal, is what the
    // detector was last left as (the laptop's own come back from the server
    // too: they are its own).
    const std::string company = "SELECT 0, serial, unix_time, local_text, state, NULL, text, '', sender FROM "
                                "company_configurations c WHERE serial = ?1 AND state IN ("
        + StatesIn(states)
        + ") AND NOT EXISTS (SELECT 1 FROM configurations k WHERE k.uid = c.uid) ORDER BY unix_time DESC LIMIT 1";
    Statement c(db_, company.c_str());
    c.bind(1, int64_t { serial });
    // The company's row wins only when strictly newer by unix_time. It reads id 0, no record and
    // no file, because the query selects those as constants.
    if (c.step() == SQLITE_ROW && (!newest || c.integer(2) > newest->unixTime)) {
        newest = Row(c);
        newest->by = c.text(8);
    }
    return newest;
}

std::optional<KeptConfig> JournalStore::LastKeptHere(int32_t serial, std::initializer_list<KeptState> states) const
{
    // Newest by id, the order of insertion, not by unix_time as the company's query orders.
    const std::string sql = std::string("SELECT ") + kColumns + " FROM configurations WHERE serial = ?1 AND state IN ("
        + StatesIn(states) + ") ORDER BY id DESC LIMIT 1";
    Statement q(db_, sql.c_str());
    q.bind(1, int64_t { serial });
    if (q.step() == SQLITE_ROW)
        return Row(q);
    return std::nullopt;
}

std::vector<KeptConfig> JournalStore::Kept(int32_t serial) const
{
    const std::string sql
        = std::string("SELECT ") + kColumns + " FROM configurations WHERE serial = ?1 ORDER BY id DESC";
    Statement q(db_, sql.c_str());
    q.bind(1, int64_t { serial });
    std::vector<KeptConfig> out;
    while (q.step() == SQLITE_ROW)
        out.push_back(Row(q));
    return out;
}

} // namespace zor::journal
