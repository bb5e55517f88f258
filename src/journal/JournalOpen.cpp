// Opening the journal's file: as the program keeps it when it can; moved
// aside and started anew only when SQLite finds it damaged; kept where it is
// and read as well as it can be when it cannot be written.

#include "journal/JournalStore.h"

#include "runtime/Utf8Path.h"

#include "journal/Schema.h"
#include "journal/Statement.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

namespace zor::journal {

namespace {

// How a file is opened: as the program keeps it; with the write-ahead log's
// index in the process's own memory (a full disk cannot give the index file
// its size); read-only; or read as a file nothing changes (a read-only
// disk, where not even the index file can be made).
enum class Way { Shared, Exclusive, ReadOnly, Immutable };

enum class Found { Writable, Readable, Damaged, Failed };

struct Attempt {
    sqlite3* db = nullptr;
    Found found = Found::Failed;
    int code = SQLITE_OK;
    int systemErrno = 0;
    std::string message;
};

bool Run(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The columns an older journal lacks are added all together or not at all,
// each one only where it is missing: a file whose upgrade stopped half-way
// (a program killed, a disk full) is upgraded whole the next time. An
// upgraded file needs no write here: its triggers give the rows even an
// older program inserts their ids.
bool Upgraded(sqlite3* db)
{
    if (HasEveryColumn(db))
        return true;
    if (!Run(db, "BEGIN IMMEDIATE"))
        return false;
    bool ok = true;
    const auto add = [&ok, db](const auto& columns) {
        for (const AddedColumn& c : columns)
            ok = ok && (HasColumn(db, c.table, c.name) || Run(db, c.add));
    };
    add(kProgressColumns);
    add(kSyncColumns);
    add(kRunColumns);
    ok = ok && Run(db, kSyncSchema);
    add(kCorrectionColumns);
    ok = ok && Run(db, kCorrectionSchema);
    if (ok && Run(db, "COMMIT"))
        return true;
    Run(db, "ROLLBACK");
    return false;
}

// The path as an SQLite URI, its reserved characters escaped.
std::string Uri(const std::string& path)
{
    std::string out = "file:";
    for (char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "?immutable=1";
}

Attempt Try(const std::string& path, Way way)
{
    Attempt a;
    const auto note = [&a] {
        a.code = sqlite3_extended_errcode(a.db);
        a.systemErrno = sqlite3_system_errno(a.db);
        a.message = a.db ? sqlite3_errmsg(a.db) : "out of memory";
    };
    const auto fail = [&](Found found) {
        if (found == Found::Damaged && a.code == SQLITE_OK)
            a.code = SQLITE_CORRUPT;
        a.found = found;
        // A statement of the caller may still be open on it: the connection
        // goes once that statement is finalized.
        sqlite3_close_v2(a.db);
        a.db = nullptr;
        return a;
    };
    const bool writing = way == Way::Shared || way == Way::Exclusive;
    const int flags = (writing ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_URI;
    if (sqlite3_open_v2(way == Way::Immutable ? Uri(path).c_str() : path.c_str(), &a.db, flags, nullptr) != SQLITE_OK) {
        note();
        return fail(Found::Failed);
    }
    sqlite3_busy_timeout(a.db, 2000);
    if (way == Way::Exclusive && !Run(a.db, "PRAGMA locking_mode=EXCLUSIVE")) {
        note();
        return fail(Found::Failed);
    }
    // Read first: only SQLite's own verdict makes a file damaged.
    {
        Statement check(a.db, "PRAGMA quick_check");
        const int rc = check.step();
        if (rc == SQLITE_ROW && check.text(0) != "ok")
            return fail(Found::Damaged);
        if (rc != SQLITE_ROW) {
            note();
            const int primary = a.code & 0xFF;
            return fail(primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB ? Found::Damaged : Found::Failed);
        }
    }
    // Then write: WAL, full sync at each commit, the tables, the version.
    if (writing && Run(a.db, "PRAGMA journal_mode=WAL") && Run(a.db, "PRAGMA synchronous=FULL") && Run(a.db, kSchema)
        && Upgraded(a.db) && Run(a.db, kSchemaVersion)) {
        a.found = Found::Writable;
        return a;
    }
    note();
    if (!writing)
        a.code = SQLITE_READONLY;
    // Read-only, a journal is what it holds: a file without the records
    // table is none.
    Statement table(a.db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'records'");
    if (table.step() != SQLITE_ROW)
        return fail(Found::Failed);
    a.found = Found::Readable;
    return a;
}

std::string AsideName(const std::string& path, const WallClock& clock)
{
    const WallTime t = clock.now();
    const Date d = LocalDate(t);
    const int64_t secs = ((t.unixTime + int64_t { t.offsetMinutes } * 60) % 86400 + 86400) % 86400;
    char buf[40];
    std::snprintf(buf, sizeof buf, ".damaged-%04d%02d%02d-%02d%02d%02d", d.year, d.month, d.day,
        static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60), static_cast<int>(secs % 60));
    return path + buf;
}

// Whether the write-ahead log beside path holds anything: an immutable read
// would miss its records.
bool LogHolds(const std::string& path)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(Utf8Path(path + "-wal"), ec);
    return !ec && size > 0;
}

} // namespace

JournalStore::Opened JournalStore::Open(const std::string& path, const WallClock& clock)
{
    std::error_code ec;
    std::filesystem::create_directories(Utf8Path(path).parent_path(), ec);
    const auto make = [&path](Attempt& a, const WriteProblem& problem) {
        return std::unique_ptr<JournalStore>(new JournalStore(std::exchange(a.db, nullptr), path, problem));
    };
    Attempt first = Try(path, Way::Shared);
    if (first.found == Found::Writable)
        return { make(first, {}), {}, {} };
    bool damaged = first.found == Found::Damaged;
    if (!damaged) {
        // Not written now, and never moved: read as well as it can be.
        const WriteProblem problem = ProblemOf(first.code, first.systemErrno, path, first.message, true);
        if (first.found == Found::Readable)
            return { make(first, problem), {}, problem };
        for (Way way : { Way::Exclusive, Way::ReadOnly, Way::Immutable }) {
            if (way == Way::Immutable && LogHolds(path))
                continue;
            Attempt a = Try(path, way);
            if (a.found == Found::Writable)
                return { make(a, {}), {}, {} };
            if (a.found == Found::Readable)
                return { make(a, problem), {}, problem };
            damaged = a.found == Found::Damaged;
            if (damaged)
                break;
        }
        if (!damaged)
            return { nullptr, {}, problem };
    }
    // Damaged: moved aside whole (with its write-ahead log), never deleted,
    // and a new one started.
    const std::string aside = AsideName(path, clock);
    std::filesystem::rename(Utf8Path(path), Utf8Path(aside), ec);
    const bool moved = !ec;
    for (const char* part : { "-wal", "-shm" })
        std::filesystem::rename(Utf8Path(path + part), Utf8Path(aside + part), ec);
    Attempt renewed = Try(path, Way::Shared);
    if (renewed.found == Found::Writable) {
        return { make(renewed, {}),
            moved ? "Файл журнала повреждён и перенесён в " + aside + ". Начат новый журнал." : std::string(), {} };
    }
    sqlite3_close(renewed.db);
    return { nullptr, moved ? "Файл журнала повреждён и перенесён в " + aside + "." : std::string(),
        ProblemOf(renewed.code, renewed.systemErrno, path, renewed.message, true) };
}

} // namespace zor::journal
