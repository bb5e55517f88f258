#pragma once
// The journal's tables, and the version its files carry: 2 since records
// are written as their operations go on (the columns finished and
// confirmed), 3 since detectors' configurations are kept (the table
// configurations, created in an older file when it is opened for writing). Setting the version is also the smallest
// write there is, the one that finds whether the file can be written.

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
CREATE TABLE IF NOT EXISTS sites (serial INTEGER PRIMARY KEY, site TEXT NOT NULL);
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

// What a journal of version 1 lacks: each column, and how it is added.
struct AddedColumn {
    const char* name;
    const char* add;
};
constexpr AddedColumn kUpgrade[] {
    { "finished", "ALTER TABLE records ADD COLUMN finished INTEGER NOT NULL DEFAULT 1" },
    { "confirmed", "ALTER TABLE records ADD COLUMN confirmed TEXT" },
};

inline bool HasColumn(sqlite3* db, const char* name)
{
    Statement column(db, "SELECT 1 FROM pragma_table_info('records') WHERE name = ?1");
    column.bind(1, std::string(name));
    return column.step() == SQLITE_ROW;
}

// Whether the records table has every column of this version.
inline bool HasEveryColumn(sqlite3* db)
{
    for (const AddedColumn& c : kUpgrade)
        if (!HasColumn(db, c.name))
            return false;
    return true;
}

constexpr const char* kSchemaVersion = "PRAGMA user_version = 3";

} // namespace zor::journal
