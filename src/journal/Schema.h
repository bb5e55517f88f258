#pragma once
// The journal's tables, and the version its files carry: 2 since records
// are written as their operations go on (the columns finished and
// confirmed), 3 since detectors' configurations are kept (the table
// configurations, created in an older file when it is opened for
// writing), 4 since the journal is sent to the company's server (each
// record, configuration and curve given a unique id when it is made, those
// of older files theirs at the upgrade; the content hash the server
// acknowledged; the company's records kept for showing offline), 5 since
// an unfinished record names the run writing it (RunLock) and a
// correction the record it corrects (journal/Correction.h). The indexes of
// each detector's newest records (records_newest: its records in the order
// they were made; company_records_newest: by the laptops' time;
// company_records_checks: the newest success or failure of each kind) let
// the due list read a few rows per detector; an older file gets them when
// it is opened for writing. Setting
// the version is also the smallest write there is, the one that finds
// whether the file can be written.

#include "journal/Statement.h"

#include <string>

namespace zor::journal {

constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS records (
  id INTEGER PRIMARY KEY,
  unix_time INTEGER NOT NULL,
  local_text TEXT NOT NULL,
  technician TEXT, site TEXT, model TEXT,
  serial INTEGER NOT NULL,
  firmware TEXT, address INTEGER, gas TEXT, unit TEXT, range_text TEXT,
  operation TEXT NOT NULL, kind INTEGER NOT NULL,
  success INTEGER NOT NULL, result TEXT, stopped_at TEXT,
  details TEXT, readings TEXT, search TEXT,
  finished INTEGER NOT NULL DEFAULT 1, confirmed TEXT);
CREATE INDEX IF NOT EXISTS records_serial ON records(serial, kind, success);
CREATE INDEX IF NOT EXISTS records_newest ON records(serial);
CREATE TABLE IF NOT EXISTS sites (serial INTEGER PRIMARY KEY, site TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS test_curves (record INTEGER PRIMARY KEY, points TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS configurations (
  id INTEGER PRIMARY KEY,
  serial INTEGER NOT NULL,
  unix_time INTEGER NOT NULL,
  local_text TEXT NOT NULL,
  state INTEGER NOT NULL,
  record INTEGER,
  text TEXT NOT NULL,
  file TEXT);
CREATE INDEX IF NOT EXISTS configurations_serial ON configurations(serial, state);
)";

// What an older journal lacks: each column, its table, and how it is added.
struct AddedColumn {
    const char* table;
    const char* name;
    const char* add;
};
// The columns of records written as they go (version 2).
constexpr AddedColumn kProgressColumns[] {
    { "records", "finished", "ALTER TABLE records ADD COLUMN finished INTEGER NOT NULL DEFAULT 1" },
    { "records", "confirmed", "ALTER TABLE records ADD COLUMN confirmed TEXT" },
};
// The columns of the company's journal (version 4): the unique id, and what
// the server acknowledged (the record's content hash; 1 for a configuration
// or a curve, which never change); left_open marks a record found
// unfinished at a start of the program, so interrupted, to be sent as it is.
constexpr AddedColumn kSyncColumns[] {
    { "records", "uid", "ALTER TABLE records ADD COLUMN uid TEXT" },
    { "records", "sent_hash", "ALTER TABLE records ADD COLUMN sent_hash TEXT" },
    { "records", "left_open", "ALTER TABLE records ADD COLUMN left_open INTEGER NOT NULL DEFAULT 0" },
    { "configurations", "uid", "ALTER TABLE configurations ADD COLUMN uid TEXT" },
    { "configurations", "sent", "ALTER TABLE configurations ADD COLUMN sent INTEGER NOT NULL DEFAULT 0" },
    { "test_curves", "uid", "ALTER TABLE test_curves ADD COLUMN uid TEXT" },
    { "test_curves", "sent", "ALTER TABLE test_curves ADD COLUMN sent INTEGER NOT NULL DEFAULT 0" },
};

// The run writing an unfinished record (version 5): a start of the program
// marks left open only the records of runs that are over, not those of
// another program at work on the same file.
constexpr AddedColumn kRunColumns[] {
    { "records", "writer", "ALTER TABLE records ADD COLUMN writer TEXT" },
};

// The record a correction corrects, by its uid (version 5), in the
// laptop's records and in the company's kept here, and why the server
// refused one of the laptop's (journal/JournalRecord.h); added once the
// company's table is there (a new file makes it with the column), and
// indexed for the few rows that have one.
constexpr AddedColumn kCorrectionColumns[] {
    { "records", "corrects", "ALTER TABLE records ADD COLUMN corrects TEXT" },
    { "company_records", "corrects", "ALTER TABLE company_records ADD COLUMN corrects TEXT" },
    { "records", "refused", "ALTER TABLE records ADD COLUMN refused TEXT" },
};
constexpr const char* kCorrectionSchema
    = "CREATE INDEX IF NOT EXISTS records_corrects ON records(corrects) WHERE corrects IS NOT NULL;"
      "CREATE INDEX IF NOT EXISTS company_records_corrects ON company_records(corrects) WHERE corrects IS NOT NULL;";

// A random (version 4) UUID as SQLite makes one, evaluated anew per row.
#define ZOR_SQL_UUID                                                                                                   \
    "lower(hex(randomblob(4)) || '-' || hex(randomblob(2)) || '-4' || substr(hex(randomblob(2)), 2) || '-' || "        \
    "substr('89ab', 1 + (abs(random()) % 4), 1) || substr(hex(randomblob(2)), 2) || '-' || hex(randomblob(6)))"

// After the columns: older rows get their ids, new rows get theirs as they
// are inserted (by whichever program inserts them), and the company's
// records seen by this laptop are kept apart from its own.
constexpr const char* kSyncSchema = "UPDATE records SET uid = " ZOR_SQL_UUID " WHERE uid IS NULL;"
                                    "UPDATE configurations SET uid = " ZOR_SQL_UUID " WHERE uid IS NULL;"
                                    "UPDATE test_curves SET uid = " ZOR_SQL_UUID " WHERE uid IS NULL;"
                                    R"(
CREATE UNIQUE INDEX IF NOT EXISTS records_uid ON records(uid);
CREATE INDEX IF NOT EXISTS records_unsent ON records(sent_hash, finished, left_open);
CREATE TRIGGER IF NOT EXISTS records_uid AFTER INSERT ON records WHEN NEW.uid IS NULL BEGIN
  UPDATE records SET uid = )" ZOR_SQL_UUID R"( WHERE id = NEW.id; END;
CREATE TRIGGER IF NOT EXISTS configurations_uid AFTER INSERT ON configurations WHEN NEW.uid IS NULL BEGIN
  UPDATE configurations SET uid = )" ZOR_SQL_UUID R"( WHERE id = NEW.id; END;
CREATE TRIGGER IF NOT EXISTS test_curves_uid AFTER INSERT ON test_curves WHEN NEW.uid IS NULL BEGIN
  UPDATE test_curves SET uid = )" ZOR_SQL_UUID R"( WHERE record = NEW.record; END;
CREATE TABLE IF NOT EXISTS company_records (
  uid TEXT PRIMARY KEY,
  seq INTEGER NOT NULL,
  sender TEXT NOT NULL,
  received TEXT NOT NULL,
  unix_time INTEGER NOT NULL,
  local_text TEXT NOT NULL,
  technician TEXT, site TEXT, model TEXT,
  serial INTEGER NOT NULL,
  firmware TEXT, address INTEGER, gas TEXT, unit TEXT, range_text TEXT,
  operation TEXT NOT NULL, kind INTEGER NOT NULL,
  success INTEGER NOT NULL, result TEXT, stopped_at TEXT,
  details TEXT, readings TEXT, search TEXT,
  finished INTEGER NOT NULL, confirmed TEXT, corrects TEXT);
CREATE INDEX IF NOT EXISTS company_records_serial ON company_records(serial, kind, success);
CREATE INDEX IF NOT EXISTS company_records_newest ON company_records(serial, unix_time);
CREATE INDEX IF NOT EXISTS company_records_checks ON company_records(serial, kind, success, finished, unix_time);
CREATE TABLE IF NOT EXISTS company_configurations (
  uid TEXT PRIMARY KEY, seq INTEGER NOT NULL, sender TEXT NOT NULL, serial INTEGER NOT NULL,
  unix_time INTEGER NOT NULL, local_text TEXT NOT NULL, state INTEGER NOT NULL, text TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS company_configurations_serial ON company_configurations(serial, state);
CREATE TABLE IF NOT EXISTS company (key TEXT PRIMARY KEY, value TEXT NOT NULL);
)";
#undef ZOR_SQL_UUID

inline bool HasColumn(sqlite3* db, const char* table, const char* name)
{
    Statement column(db, "SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2");
    column.bind(1, std::string(table)).bind(2, std::string(name));
    return column.step() == SQLITE_ROW;
}

template <size_t N> bool HasColumns(sqlite3* db, const AddedColumn (&columns)[N])
{
    for (const AddedColumn& c : columns)
        if (!HasColumn(db, c.table, c.name))
            return false;
    return true;
}

// Whether the tables have every column of this version.
inline bool HasEveryColumn(sqlite3* db)
{
    return HasColumns(db, kProgressColumns) && HasColumns(db, kSyncColumns) && HasColumns(db, kRunColumns)
        && HasColumns(db, kCorrectionColumns);
}

constexpr const char* kSchemaVersion = "PRAGMA user_version = 5";

} // namespace zor::journal
